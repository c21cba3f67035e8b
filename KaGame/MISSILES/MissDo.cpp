// The do table of missiles: what a missile does every frame besides flying
// (trails, homing, emitters, spirals, portals, auras, regeneration, bursts,
// wandering), and the lookups every missile handler shares.
#include <algorithm>

#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/QuestRecord/QuestIds.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/MISSILES/MissModeInternal.h"
#include "KaGame/MISSILES/MissTablesInternal.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Runs the extra work a missile does each frame. MissModeCallDoFunc picks a handler by slot
// number, and the handler acts first and then normally hands over to MissileStep, whose result it
// returns; an early MISSILE_DONE skips that step. Between frames a handler keeps its state in the
// missile's parameter, counter and seed, and the meaning of these differs from handler to handler,
// so a missile's creator must fill them to suit its slot. Settings come from the missile's row or,
// for some handlers, from formulas of its skill. The lookups at the end also serve the other
// missile tables.
constexpr uint32_t sgcMissileFootprint = 0x40;
constexpr uint32_t sgcHealAreaFlags = 0x3002;
// sDo20 writes this countdown back on each frame, so it has to stay high enough to outlast one
// MissileStep.
constexpr int32_t sgcBoundCountdown = 10;
// Both homing bounds are exclusive: sDo07 plans a new path at distances 4 to 24.
constexpr int32_t sgcHomingMinDistance = 3;
constexpr int32_t sgcHomingMaxDistance = 25;
constexpr uint16_t sgcContainerOpenedCode = 92;
constexpr uint16_t sgcExpansionItems = 100;
constexpr int32_t sgcSummonedTargetList = 9;

// The row of a missile whose frame function runs: every such missile has one.
const SMISSILESTATS& sRowOf(HUNIT hMissile)
{
    const SMISSILESTATS* ptRow = MissModeGetRow(hMissile);
    // Holds for handlers reached through MissModeCallDoFunc, which tests the row before the call.
    PALU_ASSERT(ptRow != nullptr);
    return *ptRow;
}

// Parameters are numbered from 1, as in the handlers' formulas, so n = 0 would read in front of
// the array.
int32_t sParam(const SMISSILESTATS& tRow, int32_t n)
{
    return tRow.nParam[n - 1];
}

// Also numbered from 1. Handlers differ in what they take as no sub-missile: some stop below 0,
// others at 0, so look at the handler's own test before changing a row.
int32_t sSub(const SMISSILESTATS& tRow, int32_t n)
{
    return tRow.nSubMissile[n - 1];
}

// The handlers treat this value as the frames flown so far, whatever the callee's name suggests,
// and read MissileGetCurrentFrame as the countdown to the end.
int32_t sFlown(HUNIT hMissile)
{
    return MissileGetRemainingFrames(hMissile);
}

// Every P frames flown (P below 1 takes the default).
bool sEvery(int32_t nValue, int32_t nPeriod, int32_t nDefault = 1)
{
    // Replacing a period below 1 also keeps the modulo from dividing by zero. A value of 0 counts
    // as due, so period 5 fires at 0, 5, 10 and so on.
    const int32_t nP = nPeriod < 1 ? nDefault : nPeriod;
    return nValue % nP == 0;
}

// A missile without a path counts as not moved, so handlers that drop something per moved frame
// drop nothing for it.
bool sMoved(HUNIT hMissile)
{
    return hMissile->hPath != nullptr && PathTestMoved(hMissile->hPath) != 0;
}

// Not the opposite of sMoved: this one looks at the velocity, and a missing path counts as
// standing.
bool sStandsStill(HUNIT hMissile)
{
    return hMissile->hPath == nullptr || PathGetVelocity(hMissile->hPath) == 0;
}

void sMarkFootprint(HUNIT hMissile)
{
    const HROOM hRoom = UnitGetRoom(hMissile);
    // A missile outside a room has no collision map to mark.
    if (hRoom != nullptr)
    {
        CollisionSetMask(hRoom, UnitGetPosX(hMissile), UnitGetPosY(hMissile), sgcMissileFootprint);
    }
}

// The target has to be set before PathUpdate, which plans the path from it. Both coordinates go
// through MissileKeepOnMap first, since callers add offsets that may lead past the edge.
void sRetarget(HUNIT hMissile, int32_t nX, int32_t nY)
{
    if (hMissile->hPath != nullptr)
    {
        PathSetTargetPos(hMissile->hPath, MissileKeepOnMap(nX), MissileKeepOnMap(nY));
        PathUpdate(hMissile->hPath, hMissile, 0);
    }
}

// A missile of the spawning missile's owner, skill and level at its own
// position (flags 0x1, with 0x20 for an aim at that same point).
HUNIT sCreateHere(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nMissile, uint32_t dwFlags, int32_t nLoops = 0)
{
    SMISSILEPARAM tParam = MissModeRequestFrom(ptGame, hMissile, nMissile, dwFlags);
    // The aim is the start point itself. It is filled in for all flags, so a caller chooses
    // through dwFlags whether it counts.
    tParam.nTargetX = tParam.nX;
    tParam.nTargetY = tParam.nY;
    tParam.nLoops = nLoops;
    return MissileCreate(ptGame, &tParam);
}

// Starts the sub-missile at the spawning missile's position, but in the owner's name and with the
// spawning missile's skill and level.
HUNIT sCreateAtTarget(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hOwner, int32_t nMissile)
{
    return SkillsCreateMissileAtTarget(ptGame, hOwner, MissileGetSkill(hMissile), MissileGetLevel(hMissile),
                                       nMissile, UnitGetPosX(hMissile), UnitGetPosY(hMissile));
}

int32_t sDo02(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    // Without a sub-missile this one simply flies on, where sDo06 and others would end the
    // missile.
    if (sSub(tRow, 1) >= 0)
    {
        // The trail's loop count is worked out anew on each frame, so it follows changes in
        // whatever the formula reads.
        const int32_t nLoops = MissileEvalCalc(hMissile, SUnitGetOwner(ptGame, hMissile), tRow.nSrvCalc1,
                                               MissileGetClass(hMissile), MissileGetLevel(hMissile));
        MissileCreateTrail(ptGame, hMissile, sSub(tRow, 1), 0, nLoops);
    }
    return MissileStep(ptGame, hMissile);
}

// Marks the ground just while the missile stands. In flight it leaves no footprint.
int32_t sDo03(SGAMEDATA* ptGame, HUNIT hMissile)
{
    if (sStandsStill(hMissile))
    {
        sMarkFootprint(hMissile);
    }
    return MissileStep(ptGame, hMissile);
}

// Animation loop between the row's sub-loop frames.
int32_t sDo05(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    const HROOM hRoom = UnitGetRoom(hMissile);
    if (hRoom != nullptr)
    {
        CollisionSetMaskWithSize(hRoom, UnitGetPosX(hMissile), UnitGetPosY(hMissile), UnitGetSizeX(hMissile),
                                 sgcMissileFootprint);
    }
    // The animation frame is fixed point with 8 fraction bits: 0x0780 is frame 7 and a half. The
    // shift keeps the whole frame, and the write below stores it back without the fraction.
    const int32_t nFrame = hMissile->nAnimFrame >> 8;
    const int32_t nStart = tRow.nSubStart;
    const int32_t nCountdown = MissileGetCurrentFrame(hMissile);
    int32_t nNew = nFrame;
    // This test comes first, so on the frame before the loop start the random jump wins over the
    // countdown cases.
    if (nFrame == nStart - 1)
    {
        // Jumps a random distance into the loop. With start 8 and stop 12, frame 7 moves on by 0
        // to 3 frames.
        nNew = nFrame + static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, tRow.nSubStop - nStart));
    }
    else if (nCountdown == nStart)
    {
        // Once the countdown equals the loop start, the animation leaves the loop a little before
        // it: start 8 sets frame 5.
        nNew = nStart - 3;
    }
    else if (nCountdown < nStart)
    {
        // For the rest of the countdown the animation is wound back two frames at a time and stops
        // at 0.
        nNew = std::max(0, nFrame - 2);
    }
    // A loop start below 3 would give a negative frame above, so the value is held at 0 before the
    // shift.
    hMissile->nAnimFrame = std::max(0, nNew) << 8;
    return MissileStep(ptGame, hMissile);
}

int32_t sDo06(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    // Ends the missile before any step if its owner is gone, since the sub-missiles are made in
    // the owner's name.
    if (SUnitGetOwner(ptGame, hMissile) == nullptr || sSub(tRow, 1) < 0)
    {
        return MISSILE_DONE;
    }
    // Tested before MissileStep, so a standing missile does not pile up sub-missiles on one point.
    if (sMoved(hMissile))
    {
        sCreateHere(ptGame, hMissile, sSub(tRow, 1), MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS);
    }
    return MissileStep(ptGame, hMissile);
}

// Homing toward the path target while the parameter asks for it.
int32_t sDo07(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const HROOM hRoom = UnitGetRoom(hMissile);
    // Ends at once when the owner is gone or dead, and also when the missile enters a room in
    // town.
    if (hOwner == nullptr || SUnitIsDead(hOwner) != 0 ||
        (hRoom != nullptr && DungeonIsRoomInTown(hRoom) != 0))
    {
        return MISSILE_DONE;
    }
    // Bit 0 of the parameter switches the homing on. Without it the missile keeps its first
    // course.
    if ((MissileGetParam(hMissile) & 0x1) != 0)
    {
        // The path target has to be refreshed before it is read on the next line.
        SUnitUpdatePathTarget(ptGame, hMissile);
        HUNIT hTarget = SUnitGetPathTarget(ptGame, hMissile);
        // A target that has died or is no longer hostile to the owner is left alone, and the
        // missile flies on along its old path. The period counts on the countdown and is 5 if the
        // row gives none.
        if (hTarget != nullptr && SUnitIsDead(hTarget) == 0 &&
            SUnitAreHostile(ptGame, hOwner, hTarget) != 0 &&
            sEvery(MissileGetCurrentFrame(hMissile), sParam(tRow, 1), 5))
        {
            const int32_t nDistance = UnitGetDistanceToUnit(hMissile, hTarget);
            // Too close, a new path gains nothing; too far, the target counts as lost. Either way
            // the old path stays in use.
            if (nDistance > sgcHomingMinDistance && nDistance < sgcHomingMaxDistance &&
                hMissile->hPath != nullptr)
            {
                PathUpdate(hMissile->hPath, hMissile, 0);
            }
        }
    }
    return MissileStep(ptGame, hMissile);
}

int32_t sDo08(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (sSub(tRow, 1) < 0)
    {
        return MISSILE_DONE;
    }
    // The level share moves both numbers in opposite directions. Level 12 with parameter 3 at 4
    // gives 3, so parameters 1 and 2 of 2 and 8 become 3 + 2 = 5 and 8 - 3 = 5. The floors of 2
    // and 3 apply at the ends, and the inner max avoids a division by zero.
    const int32_t nL = MissileGetLevel(hMissile) / std::max(1, sParam(tRow, 3));
    MissModeCreateNearby(ptGame, hMissile, std::max(2, nL) + sParam(tRow, 1),
                         std::max(3, sParam(tRow, 2) - nL), sSub(tRow, 1), 0x5);
    return MissileStep(ptGame, hMissile);
}

// Drops a sub-missile where the missile stands each moved frame; false
// without a sub-missile.
bool sDropWhenMoved(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (sSub(tRow, 1) < 0)
    {
        return false;
    }
    if (sMoved(hMissile))
    {
        // Without the target flag the drop has no aim point, unlike the one sDo06 makes.
        sCreateHere(ptGame, hMissile, sSub(tRow, 1), MISSILEPARAM_STARTPOS);
    }
    return true;
}

int32_t sDo09(SGAMEDATA* ptGame, HUNIT hMissile)
{
    // A false from the helper means there is no sub-missile to drop, which ends the missile.
    return sDropWhenMoved(ptGame, hMissile) ? MissileStep(ptGame, hMissile) : MISSILE_DONE;
}

// Takes both numbers for MissModeCreateNearby from the first two formulas of the skill, where
// sDo08 takes them from the row. The caller must have tested the sub-missile, and a missile
// without a skill row ends here.
int32_t sNearbyBySkill(SGAMEDATA* ptGame, HUNIT hMissile, uint32_t dwMask)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    if (ptSkill == nullptr)
    {
        return MISSILE_DONE;
    }
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    MissModeCreateNearby(ptGame, hMissile, MissModeSkillCalc(hMissile, hOwner, ptSkill->nCalc[0]),
                         MissModeSkillCalc(hMissile, hOwner, ptSkill->nCalc[1]), sSub(tRow, 1), dwMask);
    return MissileStep(ptGame, hMissile);
}

int32_t sDo10(SGAMEDATA* ptGame, HUNIT hMissile)
{
    // Differs from sDo25 in the mask and in its test: this one stops below 0, that one at 0.
    return sSub(sRowOf(hMissile), 1) < 0 ? MISSILE_DONE : sNearbyBySkill(ptGame, hMissile, 0x5);
}

// Steering: the target point moves a fixed step toward the target.
int32_t sDo11(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hTarget = SUnitGetPathTarget(ptGame, hMissile);
    // Falls back to whatever the owner is aiming at, so a missile started without a target can
    // still steer.
    if (hTarget == nullptr)
    {
        HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
        hTarget = hOwner != nullptr ? SUnitGetPathTarget(ptGame, hOwner) : nullptr;
    }
    // Parameter 1 is the period, 5 by default, and parameter 2 the greatest distance at which the
    // missile still steers.
    if (hTarget != nullptr && sEvery(MissileGetCurrentFrame(hMissile), sParam(tRow, 1), 5) &&
        UnitGetDistanceToUnit(hMissile, hTarget) <= sParam(tRow, 2))
    {
        // A step of 0 would put the target point on the missile itself, so it is at least 1.
        const int32_t nStep = std::max(1, sParam(tRow, 3));
        const auto sToward = [nStep](int32_t nFrom, int32_t nTo) {
            // Each axis is handled alone, so the course is one of eight directions. From (100, 50)
            // toward (110, 50) with step 3 the new target point is (103, 50).
            return nFrom + (nTo > nFrom ? nStep : nTo < nFrom ? -nStep : 0);
        };
        const int32_t nX = UnitGetPosX(hMissile);
        const int32_t nY = UnitGetPosY(hMissile);
        sRetarget(hMissile, sToward(nX, UnitGetPosX(hTarget)), sToward(nY, UnitGetPosY(hTarget)));
    }
    return MissileStep(ptGame, hMissile);
}

// Summoner: while it moves and its counter lasts, each step summons a pet of
// the owner's skill at its position and gives it to the monster whose id it
// carries as that monster's minion.
int32_t sDo13(SGAMEDATA* ptGame, HUNIT hMissile)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const int32_t nCounter = MissileGetCounter(hMissile);
    // The counter is the number of summons left, and reaching 0 ends the missile.
    if (hOwner == nullptr || nCounter == 0)
    {
        return MISSILE_DONE;
    }
    if (sMoved(hMissile))
    {
        const int32_t nSkill = MissileGetSkill(hMissile);
        const int32_t nLevel = MissileGetLevel(hMissile);
        int32_t nMode = 0;
        // The skill decides the monster class and the starting mode. A negative class means there
        // is nothing to summon.
        const int32_t nClass = SkillsGetSummonClass(hOwner, 0, nSkill, nLevel, &nMode, 0, 0);
        if (nClass < 0)
        {
            return 0;
        }
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        // A pet type without a row of its own falls back to 0.
        const int32_t nPetType = ptSkill != nullptr && DataTablesGetPetTypeStats(ptSkill->nPetType) != nullptr
                                     ? ptSkill->nPetType
                                     : 0;
        // The leader is looked up by id each time, because it may have gone since the missile
        // started. Without it nothing is summoned and the counter stays.
        HUNIT hLeader = SUnitFindUnit(ptGame, UNIT_MONSTER, static_cast<uint32_t>(MissileGetParam(hMissile)));
        if (hLeader != nullptr)
        {
            SSKILLSUMMONREQUEST tRequest{SUMMON_AT_POINT | SUMMON_NO_SECOND_TRY | SUMMON_NO_SUMMONED_FLAG,
                                         hOwner,
                                         nClass,
                                         0,
                                         nMode,
                                         UnitGetPosX(hMissile),
                                         UnitGetPosY(hMissile),
                                         nPetType,
                                         0};
            HUNIT hPet = SkillsSummonPet(ptGame, &tRequest);
            if (hPet != nullptr)
            {
                // The pet has two masters: its AI follows the leader as a minion, while the unit
                // itself belongs to the missile's owner.
                AISetOwner(ptGame, hPet, UnitGetId(hLeader), UNIT_MONSTER, 0, 0);
                AIAddMinion(ptGame, hLeader, hPet);
                MonUniqueAddModifier(ptGame, hPet, MONUMOD_OWNERBOUND, 0);
                SkillsInitPet(ptGame, hOwner, hPet, nSkill, nLevel, 0);
                UnitSetOwner(hPet, hOwner);
                TargetsAddTargetEx(ptGame, hPet, 0, sgcSummonedTargetList);
            }
            // Counts down even if the summon failed, so a blocked spot uses up one try and the
            // number of tries stays limited.
            MissileSetCounter(hMissile, nCounter - 1);
        }
    }
    return MissileStep(ptGame, hMissile);
}

int32_t sDo14(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    // Parameter 1 is the period and parameter 2 the number of the skill function to run. The skill
    // and level are checked on due frames alone.
    if (sEvery(sFlown(hMissile), sParam(tRow, 1)))
    {
        const int32_t nSkill = MissileGetSkill(hMissile);
        const int32_t nLevel = MissileGetLevel(hMissile);
        if (nSkill < 1 || nLevel < 1)
        {
            return MISSILE_DONE;
        }
        // The missile, not its owner, is the unit that performs the skill function.
        SkillsCallDoFunc(ptGame, hMissile, sParam(tRow, 2), nSkill, nLevel);
    }
    return MissileStep(ptGame, hMissile);
}

// Rotating emitter: one sub-missile toward the next point of the circle.
int32_t sDo15(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner == nullptr || sSub(tRow, 1) < 0)
    {
        return MISSILE_DONE;
    }
    if (sEvery(sFlown(hMissile), sParam(tRow, 1)))
    {
        // The parameter is the place on the circle. The remainder and abs keep it a valid index,
        // even if the creator stored a negative or large number.
        const int32_t nK = std::abs(MissileGetParam(hMissile) % MISSILE_CIRCLE_POINTS);
        const SMISSILEPOINT& tPoint = gcMissileCircle[static_cast<size_t>(nK)];
        MissModeCreateToward(ptGame, hMissile, hOwner, sSub(tRow, 1), MISSILEPARAM_TARGETOFFSET, tPoint.nX,
                             tPoint.nY);
        // Parameter 2 is how many points the emitter turns per shot, and the remainder wraps it
        // past the last point.
        MissileSetParam(hMissile, (nK + sParam(tRow, 2)) % MISSILE_CIRCLE_POINTS);
    }
    return MissileStep(ptGame, hMissile);
}

// Spiral: the offset turns by 45 degrees and halves its length each time.
int32_t sDo16(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    // The turning stops after parameter 1 frames, and from then on the missile keeps its last
    // course.
    if (sFlown(hMissile) < sParam(tRow, 1) && sEvery(sFlown(hMissile), sParam(tRow, 2)))
    {
        const int32_t nP = MissileGetParam(hMissile);
        const int32_t nC = MissileGetCounter(hMissile);
        // The offset (x, y) becomes ((x - y) / 2, (x + y) / 2). From (40, 0) it goes to (20, 20),
        // then (0, 20), then (-10, 10): 45 degrees each time, with the length cut by half over two
        // turns. Whole-number division lets it shrink to (0, 0) in the end.
        const int32_t nX = (nP - nC) / 2;
        const int32_t nY = (nP + nC) / 2;
        sRetarget(hMissile, UnitGetPosX(hMissile) + nX, UnitGetPosY(hMissile) + nY);
        // Parameter and counter carry the offset to the next turn, so the creator has to store the
        // first one there.
        MissileSetParam(hMissile, nX);
        MissileSetCounter(hMissile, nY);
    }
    return MissileStep(ptGame, hMissile);
}

int32_t sDo17(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    const int32_t nCountdown = MissileGetCurrentFrame(hMissile);
    // Nothing is emitted during the opening and closing parameter 1 frames. With range 100 and
    // parameter 1 at 20, it emits at countdowns 79 down to 21.
    if (sParam(tRow, 1) < nCountdown && nCountdown < tRow.nRange - sParam(tRow, 1) && sSub(tRow, 1) > 0)
    {
        MissModeCreateNearby(ptGame, hMissile, sParam(tRow, 3), sParam(tRow, 2), sSub(tRow, 1), 0x5);
    }
    const HROOM hRoom = UnitGetRoom(hMissile);
    // The parameter marks that the portal exists, so it is made once. A parameter 4 below 0 turns
    // the portal off, and without a room the attempt waits for a later frame.
    if (sParam(tRow, 4) >= 0 && MissileGetParam(hMissile) == 0 &&
        nCountdown <= sParam(tRow, 5) + sParam(tRow, 1) && hRoom != nullptr)
    {
        MissileSetParam(hMissile, 1);
        SkillsCreatePortal(ptGame, SUnitGetOwner(ptGame, hMissile), hRoom, UnitGetPosX(hMissile),
                           UnitGetPosY(hMissile), sParam(tRow, 4), nullptr, OBJECT_LASTING_PORTAL, 1);
        DungeonSetRoomReleaseFlag(hRoom, 1);
    }
    return MissileStep(ptGame, hMissile);
}

// One gold pile at a free spot drawn around the missile.
void sDropGoldAround(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nReach)
{
    // An odd spread centres the draw: reach 3 gives 7 values, 0 to 6, and taking off 3 leaves -3
    // to 3.
    const int32_t nSpread = 2 * nReach + 1;
    const int32_t nX =
        UnitGetPosX(hMissile) + static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, nSpread)) - nReach;
    const int32_t nY =
        UnitGetPosY(hMissile) + static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, nSpread)) - nReach;
    const SCOLLISIONPOINT tPoint{nX, nY};
    SCOLLISIONPOINT tSpot{};
    // The room returned is the one the free spot lies in, so the item level and the item's room
    // below come from it and not from the missile's room.
    const HROOM hRoom = ITEMSFindDropPosition(UnitGetRoom(hMissile), &tPoint, &tSpot, 1);
    const int32_t nGold = DataTablesGetItemIndexByCode(KaCode("gld "));
    // Nothing is dropped if no free spot was found or the item table has no gold. The two random
    // draws are used up all the same.
    if (hRoom == nullptr || nGold < 0)
    {
        return;
    }
    SITEMCREATE tCreate{};
    tCreate.hOwner = hMissile;
    tCreate.ptGame = ptGame;
    tCreate.nItemLevel = DataTablesGetLevelMonsterLevel(DungeonGetRoomLevelId(hRoom), ptGame->bDifficulty,
                                                        ptGame->dwExpansion != 0 ? 1 : 0);
    tCreate.nItemIndex = nGold;
    tCreate.eMode = ITEM_MODE_ONGROUND;
    tCreate.nX = tSpot.nX;
    tCreate.nY = tSpot.nY;
    tCreate.hRoom = hRoom;
    tCreate.wUnitFlags = 1;
    tCreate.wVersion = ptGame->dwExpansion != 0 ? sgcExpansionItems : 0;
    tCreate.nQuality = 2;
    ITEMSCreateItem(ptGame, &tCreate, 0);
}

// Opens the container whose id the missile holds and scatters gold while
// its counter is set.
int32_t sDo18(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    const int32_t nCountdown = MissileGetCurrentFrame(hMissile);
    const uint32_t dwObjectId = static_cast<uint32_t>(MissileGetParam(hMissile));
    // On the last frame the object gets its event code. It is searched by id again, because it may
    // have gone since it was opened.
    if (nCountdown == 1)
    {
        if (HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObjectId); hObject != nullptr)
        {
            SUnitQueueEventCode(hObject, sgcContainerOpenedCode, nullptr);
        }
    }
    // Opens the container parameter 1 frames into the flight: range 100 and parameter 1 at 20
    // means countdown 80.
    if (nCountdown == tRow.nRange - sParam(tRow, 1))
    {
        if (HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, dwObjectId); hObject != nullptr)
        {
            SOBJECTPARAM tParam{ptGame, hObject, nullptr, ObjRgnGetRoot(ptGame), hObject->nClass};
            ObjModeOpenByMissile(&tParam);
        }
        // Set even if the object was not found, so the gold falls either way.
        MissileSetCounter(hMissile, 1);
    }
    // Parameter 2 counts in units of 4 frames: a value of 3 drops gold at countdowns divisible by
    // 12. This test follows the opening, so gold can fall on that same frame.
    if (MissileGetCounter(hMissile) != 0 && sEvery(nCountdown, 4 * sParam(tRow, 2)))
    {
        sDropGoldAround(ptGame, hMissile, sParam(tRow, 3));
    }
    return MissileStep(ptGame, hMissile);
}

// The healing cloud's owner consumes a corpse at the missile's level: by
// chance while the cloud lasts, for certain on its last frame.
int32_t sHeal(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hUnit, BOOL bLast)
{
    // If the unit passed in is not a missile, it is the caster itself, and the level below is then
    // 1.
    HUNIT hCaster = UnitGetType(hMissile) == UNIT_MISSILE ? SUnitGetOwner(ptGame, hMissile) : hMissile;
    if (hCaster == nullptr)
    {
        return 0;
    }
    const int32_t nLevel = UnitGetType(hMissile) == UNIT_MISSILE ? MissileGetLevel(hMissile) : 1;
    return SkillsTryHealUnit(ptGame, hCaster, hUnit, SKILL_SALVING_LAMP, nLevel, bLast);
}

// One of two callbacks with the signature SkillsDoAreaEffect calls. They exist to carry the
// last-frame flag, which that signature has no place for.
int32_t sHealCallbackA(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hUnit, int32_t, int32_t)
{
    return sHeal(ptGame, hMissile, hUnit, 0);
}

int32_t sHealCallbackB(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hUnit, int32_t, int32_t)
{
    return sHeal(ptGame, hMissile, hUnit, 1);
}

int32_t sDo19(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const int32_t nCountdown = MissileGetCurrentFrame(hMissile);
    // The tries by chance fall in countdowns 24 to 2. Earlier in the flight the cloud does
    // nothing.
    if (nCountdown >= 2 && nCountdown <= 24)
    {
        SkillsDoAreaEffect(ptGame, sgcHealAreaFlags, UnitGetPosX(hMissile), UnitGetPosY(hMissile), hMissile,
                           SKILL_SALVING_LAMP, 1, sHealCallbackA);
    }
    else if (nCountdown == 1)
    {
        SkillsDoAreaEffect(ptGame, sgcHealAreaFlags, UnitGetPosX(hMissile), UnitGetPosY(hMissile), hMissile,
                           SKILL_SALVING_LAMP, 1, sHealCallbackB);
    }
    return MissileStep(ptGame, hMissile);
}

// Bound to the owner: follows it and never runs out while it lives.
int32_t sDo20(SGAMEDATA* ptGame, HUNIT hMissile)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    // Without a living owner the missile ends through MissModeHit, so its end effects run before
    // it is reported as done.
    if (hOwner == nullptr || SUnitIsDead(hOwner) != 0)
    {
        MissModeHit(ptGame, hMissile, nullptr, 1);
        return MISSILE_DONE;
    }
    if (hMissile->hPath != nullptr)
    {
        // Moves the missile straight to the owner instead of letting it fly there.
        PathPlaceUnit(hMissile->hPath, hMissile, UnitGetRoom(hOwner), UnitGetPosX(hOwner),
                      UnitGetPosY(hOwner));
    }
    // Has to come before MissileStep, which then works from a fresh countdown and does not run
    // out.
    MissileSetCurrentFrame(hMissile, sgcBoundCountdown);
    // The step's result is dropped on purpose: the owner's life alone decides when this missile
    // ends.
    MissileStep(ptGame, hMissile);
    return MISSILE_FLIES;
}

int32_t sDo21(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    // Checked before sDo20 places the missile at its owner, so the sub-missile appears where the
    // missile stood until now.
    if (sSub(tRow, 1) != 0 && sMoved(hMissile))
    {
        sCreateAtTarget(ptGame, hMissile, SUnitGetOwner(ptGame, hMissile), sSub(tRow, 1));
    }
    return sDo20(ptGame, hMissile);
}

// Side wake: two sub-missiles sideways of the flight each moved frame.
int32_t sDo22(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (sSub(tRow, 1) == 0)
    {
        return MISSILE_DONE;
    }
    const int32_t nX = UnitGetPosX(hMissile);
    const int32_t nY = UnitGetPosY(hMissile);
    // Stores the flight direction turned by 90 degrees: a target 10 to the right, (10, 0), gives
    // the sideways offset (0, 10). It is taken at the start because the distance to the target
    // shrinks during the flight, and the offset would shrink with it.
    if (sFlown(hMissile) < 2 && hMissile->hPath != nullptr)
    {
        MissileSetParam(hMissile, nY - PathGetTargetY(hMissile->hPath));
        MissileSetCounter(hMissile, PathGetTargetX(hMissile->hPath) - nX);
    }
    if (sMoved(hMissile))
    {
        HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
        // The two signs send one sub-missile to each side: (0, 10) and (0, -10).
        for (const int32_t nSign : {1, -1})
        {
            SMISSILEPARAM tParam =
                MissModeRequestFrom(ptGame, hMissile, sSub(tRow, 1),
                                    MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET | MISSILEPARAM_LOOPS);
            tParam.hOwner = hOwner;
            tParam.nTargetX = nSign * MissileGetParam(hMissile);
            tParam.nTargetY = nSign * MissileGetCounter(hMissile);
            tParam.nLoops = sParam(tRow, 1);
            MissileCreate(ptGame, &tParam);
        }
    }
    return MissileStep(ptGame, hMissile);
}

int32_t sDo23(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (sSub(tRow, 1) == 0)
    {
        return MISSILE_DONE;
    }
    if (sMoved(hMissile))
    {
        // The loop flag and the loop count go together. Without a positive parameter 1 the
        // sub-missile keeps its own default.
        const bool bLoops = sParam(tRow, 1) > 0;
        sCreateHere(ptGame, hMissile, sSub(tRow, 1),
                    MISSILEPARAM_STARTPOS | (bLoops ? MISSILEPARAM_LOOPS : 0), bLoops ? sParam(tRow, 1) : 0);
    }
    return MissileStep(ptGame, hMissile);
}

int32_t sDo25(SGAMEDATA* ptGame, HUNIT hMissile)
{
    return sSub(sRowOf(hMissile), 1) == 0 ? MISSILE_DONE : sNearbyBySkill(ptGame, hMissile, 0x45);
}

int32_t sDo26(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (sSub(tRow, 1) == 0)
    {
        return MISSILE_DONE;
    }
    // Launches by frames flown, whether the missile moves or stands, where sDo21 goes by movement.
    if (sEvery(sFlown(hMissile), sParam(tRow, 1)))
    {
        sCreateAtTarget(ptGame, hMissile, SUnitGetOwner(ptGame, hMissile), sSub(tRow, 1));
    }
    return MissileStep(ptGame, hMissile);
}

// A column, or the skill formula (at least 1) when the column is below 1.
int32_t sOrSkill(HUNIT hMissile, HUNIT hOwner, int32_t nColumn, const SSKILLSTATS* ptSkill,
                 int32_t SSKILLSTATS::*pnFormula)
{
    if (nColumn >= 1)
    {
        return nColumn;
    }
    // The floor of 1 keeps a radius positive even if the formula gives 0 or less. Without a skill
    // row the result is 1.
    return ptSkill != nullptr ? std::max(1, MissModeSkillCalc(hMissile, hOwner, ptSkill->*pnFormula)) : 1;
}

// The same rule as sOrSkill for the fourth skill formula. It needs a function of its own because a
// pointer to member cannot name one element of an array.
int32_t sCalc4(HUNIT hMissile, HUNIT hOwner, int32_t nColumn, const SSKILLSTATS* ptSkill)
{
    if (nColumn >= 1)
    {
        return nColumn;
    }
    return ptSkill != nullptr ? std::max(1, MissModeSkillCalc(hMissile, hOwner, ptSkill->nCalc[3])) : 1;
}

// Damage aura around the missile.
int32_t sDo27(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    // The pulse period comes from parameter 1 or else from the skill. It is at least 1, so
    // sEvery's own default is not needed.
    if (sEvery(sFlown(hMissile), sCalc4(hMissile, hOwner, sParam(tRow, 1), ptSkill)))
    {
        SDAMAGE tDamage{};
        // Rolled once per pulse and without a hit unit, since one record is handed over for the
        // whole area.
        MissileRollDamage(ptGame, hMissile, nullptr, &tDamage);
        // The row's flags are added to those the roll may already have set.
        tDamage.dwAttackFlags |= tRow.dwHitFlags;
        tDamage.wResultFlags |= static_cast<uint16_t>(tRow.nResultFlags);
        const int32_t nRadius =
            sOrSkill(hMissile, hOwner, sParam(tRow, 2), ptSkill, &SSKILLSTATS::nAuraRangeCalc);
        // Without a skill row the filter is 0.
        SkillsAreaDamage(ptGame, hMissile, UnitGetPosX(hMissile), UnitGetPosY(hMissile), nRadius, &tDamage,
                         ptSkill != nullptr ? static_cast<uint32_t>(ptSkill->nAuraFilter) : 0);
    }
    return MissileStep(ptGame, hMissile);
}

// Scatter: sub-missiles toward random points around the missile.
int32_t sDo28(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (sSub(tRow, 1) < 0)
    {
        return MISSILE_DONE;
    }
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const int32_t nFlown = sFlown(hMissile);
    // Both ends are exclusive: parameters 10 and 20 scatter on frames 11 to 19.
    if (hOwner != nullptr && sParam(tRow, 3) < nFlown && nFlown < sParam(tRow, 4))
    {
        const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
        const int32_t nR = sOrSkill(hMissile, hOwner, sParam(tRow, 2), ptSkill, &SSKILLSTATS::nAuraRangeCalc);
        if (sEvery(nFlown, sCalc4(hMissile, hOwner, sParam(tRow, 1), ptSkill)))
        {
            // The seed is set from the parameter before the draws and its low part stored back
            // after them. The points therefore form one chain that depends on the first parameter
            // and not on other draws from this seed. X has to be drawn before Y to keep the chain.
            SeedInit(&hMissile->tSeed, static_cast<uint32_t>(MissileGetParam(hMissile)));
            // With radius 5 the draw is 0 to 10, which gives an offset of -5 to 5.
            const int32_t nX = UnitGetPosX(hMissile) +
                               static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, 2 * nR + 1)) - nR;
            const int32_t nY = UnitGetPosY(hMissile) +
                               static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, 2 * nR + 1)) - nR;
            MissileSetParam(hMissile, static_cast<int32_t>(SeedGetLow(&hMissile->tSeed)));
            MissModeCreateToward(
                ptGame, hMissile, hOwner, sSub(tRow, 1),
                MISSILEPARAM_TARGETPOS | MISSILEPARAM_STARTFRAME | MISSILEPARAM_RANGETOTARGET, nX, nY);
        }
    }
    return MissileStep(ptGame, hMissile);
}

// Regeneration of the owner's life or mana at one frame of the flight.
int32_t sRegenerate(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nStat, int32_t (*pfnMax)(HUNIT))
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner == nullptr || SUnitIsDead(hOwner) != 0)
    {
        return MISSILE_DONE;
    }
    // Life and mana are stored with 8 fraction bits, so the shift leaves whole points.
    const int32_t nMax = pfnMax(hOwner) >> 8;
    const int32_t nNow = StatsGetUnitStat(hOwner, nStat, 0) >> 8;
    // Acts on the one frame that equals parameter 1. An owner already at the maximum gets neither
    // points nor the state below.
    if (sFlown(hMissile) == sParam(tRow, 1) && nNow < nMax)
    {
        const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
        const int32_t nPercent =
            ptSkill != nullptr ? MissModeSkillCalc(hMissile, hOwner, ptSkill->nCalc[0]) : 0;
        // Adds a percentage of the maximum, not of the current value: 150 of 200 with 20 percent
        // gives 190, and 40 percent stops at 200. The sum is 64-bit so that it cannot overflow
        // before the cap.
        const int64_t nNew =
            std::min<int64_t>(nNow + static_cast<int64_t>(MonsterMulDiv(nMax, nPercent, 100)), nMax);
        // A negative percentage cannot take the value below 0. The shift back to fixed point
        // leaves the fraction empty.
        StatsSetUnitStat(hOwner, nStat, static_cast<int32_t>(std::max<int64_t>(nNew, 0) << 8), 0);
        if (tRow.nProgOverlay > 0)
        {
            UnitSetStateStat(hOwner, tRow.nProgOverlay, 0);
        }
    }
    return MissileStep(ptGame, hMissile);
}

int32_t sDo29(SGAMEDATA* ptGame, HUNIT hMissile)
{
    return sRegenerate(ptGame, hMissile, STAT_LIFE, StatsGetMaxLife);
}

int32_t sDo33(SGAMEDATA* ptGame, HUNIT hMissile)
{
    return sRegenerate(ptGame, hMissile, STAT_MANA, StatsGetMaxMana);
}

// Bound emitter: rides on its owner and emits for the bound unit.
int32_t sDo30(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (sSub(tRow, 1) < 0)
    {
        return MISSILE_DONE;
    }
    // Here the parameter holds the bound unit's type and the counter its id.
    HUNIT hBound = MissModeFindUnit(ptGame, MissileGetParam(hMissile),
                                    static_cast<uint32_t>(MissileGetCounter(hMissile)));
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    // Any missing party ends the missile, and so does a countdown that has run below 0, because
    // the step's own result is ignored further down.
    if (hBound == nullptr || hOwner == nullptr || SUnitIsDead(hOwner) != 0 ||
        MissileGetCurrentFrame(hMissile) < 0)
    {
        MissModeHit(ptGame, hMissile, nullptr, 1);
        return MISSILE_DONE;
    }
    if (hMissile->hPath != nullptr)
    {
        PathPlaceUnit(hMissile->hPath, hMissile, UnitGetRoom(hOwner), UnitGetPosX(hOwner),
                      UnitGetPosY(hOwner));
    }
    if (sEvery(sFlown(hMissile), sParam(tRow, 1)))
    {
        const int32_t nR = sParam(tRow, 2);
        // Drawn from the bound unit's seed, not the missile's, so this emitter shifts that unit's
        // later rolls.
        const int32_t nX = static_cast<int32_t>(SeedRandomRange(&hBound->tSeed, 2 * nR + 1)) - nR;
        const int32_t nY = static_cast<int32_t>(SeedRandomRange(&hBound->tSeed, 2 * nR + 1)) - nR;
        // The bound unit is passed as the creator, although the missile rides on its owner.
        HUNIT hNew =
            MissModeCreateToward(ptGame, hMissile, hBound, sSub(tRow, 1), MISSILEPARAM_TARGETOFFSET, nX, nY);
        const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
        if (hNew != nullptr && ptSkill != nullptr && ptSkill->nAuraTargetState > 0)
        {
            // Gives the new missile the frame on which the owner's state expires. sDmg11 reads
            // that parameter to work out how much poison time is left.
            SSTATLIST* ptList = StatsGetListByState(hOwner, ptSkill->nAuraTargetState);
            if (ptList != nullptr)
            {
                MissileSetParam(hNew, StatsGetListExpireFrame(ptList));
            }
        }
    }
    MissileStep(ptGame, hMissile);
    // The checks at the top decide the end, so the missile is reported as flying whatever the step
    // returned. Unlike sDo20, the countdown is not refreshed.
    return MISSILE_FLIES;
}

int32_t sDo31(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (sSub(tRow, 1) < 0)
    {
        return MISSILE_DONE;
    }
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner == nullptr)
    {
        MissModeHit(ptGame, hMissile, nullptr, 0);
        return MISSILE_DONE;
    }
    if (sMoved(hMissile))
    {
        // Sends a pair to opposite sides like sDo22, but takes the offset as the creator stored it
        // in parameter and counter instead of working it out from the path.
        for (const int32_t nSign : {1, -1})
        {
            MissModeCreateToward(ptGame, hMissile, hOwner, sSub(tRow, 1), MISSILEPARAM_TARGETOFFSET,
                                 nSign * MissileGetParam(hMissile), nSign * MissileGetCounter(hMissile));
        }
    }
    return MissileStep(ptGame, hMissile);
}

int32_t sDo32(SGAMEDATA* ptGame, HUNIT hMissile)
{
    // The step is left to sDo07, so the missile still moves once per frame.
    return sDropWhenMoved(ptGame, hMissile) ? sDo07(ptGame, hMissile) : MISSILE_DONE;
}

// Random bursts: one of up to three sub-missiles explodes on the spot.
int32_t sDo34(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    int32_t nPairs = 0;
    // Sub-missile n belongs to the period in parameter n + 1. Counting stops at the first gap, so
    // a later pair behind an empty one is not used, and a counted period is above 0, which the
    // modulo below needs.
    while (nPairs < 3 && sSub(tRow, nPairs + 1) >= 0 && sParam(tRow, nPairs + 2) > 0)
    {
        ++nPairs;
    }
    if (nPairs == 0)
    {
        return MISSILE_DONE;
    }
    const int32_t nFlown = sFlown(hMissile);
    // Parameter 1 is the delay in frames before the first burst.
    if (nFlown >= sParam(tRow, 1))
    {
        // Seeding from the x position makes the pick depend on that alone: a missile that stands
        // still picks the same pair each frame and bursts with that pair's period.
        SeedInit(&hMissile->tSeed, static_cast<uint32_t>(UnitGetPosX(hMissile)));
        const int32_t nPair = static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, nPairs));
        if (nFlown % sParam(tRow, nPair + 2) == 0)
        {
            HUNIT hNew = sCreateHere(ptGame, hMissile, sSub(tRow, nPair + 1), 0);
            if (hNew != nullptr)
            {
                // The new missile is made to hit at once without a hit unit, so it bursts where it
                // was created instead of flying.
                MissModeHitNested(ptGame, hNew, nullptr, 1);
            }
        }
    }
    if (sStandsStill(hMissile))
    {
        sMarkFootprint(hMissile);
    }
    return MissileStep(ptGame, hMissile);
}

// Wander: the step vector turns a little left or right each period.
int32_t sDo35(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (sEvery(sFlown(hMissile), sParam(tRow, 1)))
    {
        // As in sDo28, the seed comes from the parameter and goes back into it, so the turns form
        // one repeatable chain.
        SeedInit(&hMissile->tSeed, static_cast<uint32_t>(MissileGetParam(hMissile)));
        const uint32_t dwVector = static_cast<uint32_t>(MissileGetCounter(hMissile));
        // The counter packs the step vector, x in the low and y in the high 16 bits. The int16_t
        // casts bring back the sign: 0xFFFF becomes -1.
        const int32_t nDX = static_cast<int16_t>(dwVector & 0xFFFF);
        const int32_t nDY = static_cast<int16_t>(dwVector >> 16);
        const bool bOdd = (SeedNextRandom(&hMissile->tSeed) & 1) != 0;
        // Adds a quarter of the vector turned by 90 degrees, a turn of about 14 degrees. From (40,
        // 0) an odd draw gives (40, 10) and an even one (40, -10). Each turn also lengthens the
        // vector by about 3 percent, so the clamp is needed.
        int32_t nX = bOdd ? (4 * nDX - nDY) / 4 : (4 * nDX + nDY) / 4;
        int32_t nY = bOdd ? (4 * nDY + nDX) / 4 : (4 * nDY - nDX) / 4;
        // A component stays within 16 bits and never becomes 0.
        nX = std::clamp(nX, INT16_MIN, INT16_MAX);
        nY = std::clamp(nY, INT16_MIN, INT16_MAX);
        // From (0, 0) both formulas give (0, 0) again, so the missile would be stuck without this.
        nX = nX == 0 ? 1 : nX;
        nY = nY == 0 ? 1 : nY;
        sRetarget(hMissile, UnitGetPosX(hMissile) + nX, UnitGetPosY(hMissile) + nY);
        MissileSetParam(hMissile, static_cast<int32_t>(SeedGetLow(&hMissile->tSeed)));
        // x is masked because a negative one would otherwise fill the upper half with ones and
        // destroy y.
        MissileSetCounter(hMissile, static_cast<int32_t>((static_cast<uint32_t>(nY) << 16) |
                                                         (static_cast<uint32_t>(nX) & 0xFFFF)));
    }
    return MissileStep(ptGame, hMissile);
}

int32_t sDo36(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const HROOM hRoom = UnitGetRoom(hMissile);
    // The parameter marks that this has been done. It waits until the countdown is at 100 or less
    // and the missile is in a room.
    if (MissileGetParam(hMissile) == 0 && MissileGetCurrentFrame(hMissile) <= 100 && hRoom != nullptr)
    {
        // Set before the quest is looked at, so a game without that quest does not ask again on
        // each frame.
        MissileSetParam(hMissile, 1);
        if (QUESTSIsQuestInGame(ptGame, QUESTID_A5_LAST) != 0)
        {
            A5Q6SpawnMonsterNear(ptGame, hRoom, hMissile);
        }
        DungeonSetRoomReleaseFlag(hRoom, 1);
    }
    return MissileStep(ptGame, hMissile);
}

int32_t sDo37(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    const int32_t nFlown = sFlown(hMissile);
    for (int32_t n = 1; n <= 3; ++n)
    {
        // Parameter n is the frame on which sub-missile n starts. The loop goes on after a match,
        // so two entries with the same frame both start.
        if (nFlown == sParam(tRow, n) && sSub(tRow, n) > 0)
        {
            sCreateAtTarget(ptGame, hMissile, SUnitGetOwner(ptGame, hMissile), sSub(tRow, n));
        }
    }
    return MissileStep(ptGame, hMissile);
}

// The position in the list is the slot number. Slot 1 flies without extra work, slots 12 and 24
// share the handlers of 6 and 23, and a null entry has no handler.
constexpr std::array<PFNMISSILEDO, MISSILE_DO_SLOTS> sgMissileSrvDoTable = {{
    /* 0 */ nullptr,
    /* 1 */ MissileStep,
    /* 2 */ sDo02,
    /* 3 */ sDo03,
    /* 4 */ nullptr,
    /* 5 */ sDo05,
    /* 6 */ sDo06,
    /* 7 */ sDo07,
    /* 8 */ sDo08,
    /* 9 */ sDo09,
    /* 10 */ sDo10,
    /* 11 */ sDo11,
    /* 12 */ sDo06,
    /* 13 */ sDo13,
    /* 14 */ sDo14,
    /* 15 */ sDo15,
    /* 16 */ sDo16,
    /* 17 */ sDo17,
    /* 18 */ sDo18,
    /* 19 */ sDo19,
    /* 20 */ sDo20,
    /* 21 */ sDo21,
    /* 22 */ sDo22,
    /* 23 */ sDo23,
    /* 24 */ sDo23,
    /* 25 */ sDo25,
    /* 26 */ sDo26,
    /* 27 */ sDo27,
    /* 28 */ sDo28,
    /* 29 */ sDo29,
    /* 30 */ sDo30,
    /* 31 */ sDo31,
    /* 32 */ sDo32,
    /* 33 */ sDo33,
    /* 34 */ sDo34,
    /* 35 */ sDo35,
    /* 36 */ sDo36,
    /* 37 */ sDo37,
    /* 38 */ nullptr,
    /* 39 */ nullptr,
    /* 40 */ nullptr,
    /* 41 */ nullptr,
    /* 42 */ nullptr,
    /* 43 */ nullptr,
    /* 44 */ nullptr,
    /* 45 */ nullptr,
    /* 46 */ nullptr,
    /* 47 */ nullptr,
    /* 48 */ nullptr,
    /* 49 */ nullptr,
    /* 50 */ nullptr,
    /* 51 */ nullptr,
    /* 52 */ nullptr,
}};
static_assert(sgMissileSrvDoTable.size() == MISSILE_DO_SLOTS);

} // namespace

// Accepts null and units of other types and answers null for both. The type comes first because
// another type's class number would pick an unrelated missile row.
const SMISSILESTATS* MissModeGetRow(HUNIT hMissile)
{
    return hMissile != nullptr && UnitGetType(hMissile) == UNIT_MISSILE
               ? DataTablesGetMissileStats(MissileGetClass(hMissile))
               : nullptr;
}

const SSKILLSTATS* MissModeGetSkillRow(HUNIT hMissile)
{
    const int32_t nSkill = MissileGetSkill(hMissile);
    // A negative skill number means the missile came from no skill.
    return nSkill >= 0 ? DataTablesGetSkillStats(nSkill) : nullptr;
}

// Evaluates a formula with the missile's skill and level but for its owner. Without a skill row
// the result is 0, so callers that need a positive number set their own floor.
int32_t MissModeSkillCalc(HUNIT hMissile, HUNIT hOwner, int32_t nFormula)
{
    return MissModeGetSkillRow(hMissile) != nullptr
               ? SkillsEvalCalc(hOwner, nFormula, MissileGetSkill(hMissile), MissileGetLevel(hMissile))
               : 0;
}

HUNIT MissModeFindUnit(SGAMEDATA* ptGame, int32_t eType, uint32_t dwUnitId)
{
    // The type may come from a missile's parameter, as in sDo30, so it is checked against the
    // range of unit types before the search.
    return eType >= UNIT_PLAYER && eType < NUM_UNITTYPE ? SUnitFindUnit(ptGame, eType, dwUnitId) : nullptr;
}

bool MissModeHasDoFunc(int32_t nSlot)
{
    return MissModeTableSlot(sgMissileSrvDoTable, nSlot) != nullptr;
}

// Has two ways to answer without running a handler: MISSILE_NO_HANDLER for an empty slot, and
// MISSILE_DONE for a missile without a row. The second keeps the assertion in sRowOf true.
int32_t MissModeCallDoFunc(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nSlot)
{
    const PFNMISSILEDO pfnDo = MissModeTableSlot(sgMissileSrvDoTable, nSlot);
    if (pfnDo == nullptr)
    {
        return MISSILE_NO_HANDLER;
    }
    return MissModeGetRow(hMissile) != nullptr ? pfnDo(ptGame, hMissile) : MISSILE_DONE;
}
