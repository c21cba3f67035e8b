// Monsters that follow a player: where a summon or hireling stands relative
// to its owner (ahead of him, on his trail, idling near, out of a crowd of
// pets, teleported to him), the summoned fighter and caster, and the hireling
// with its fight decision, its skill choice from the hireling table and the
// orders its owner gives.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Decides one think of a follower: AIThinkState7 for a summon, AIThinkState4 for a hireling. A
// summon's think picks a target, lets AIPetChooseKind turn distances and the owner's mode into a
// kind of move, and fights or wanders when no move starts. A hireling's think takes orders first,
// then its own distance steps, then AIHirelingFight. Both reach the movers through sMoveNearOwner,
// where zero means nothing was started and the caller must still arrange what happens next.
// Between thinks SAICONTROL holds the state: nParam3 the owner's id for summons, nParam1 a value
// that summons and hirelings read differently.
constexpr int32_t sgcTeleportDistance = 51;
// Compared with >=, so a hireling 100 away still follows on foot and one 101 away is moved to its
// owner.
constexpr int32_t sgcHirelingTeleportDistance = 101;
constexpr int32_t sgcArrivalReach = 28;
// Upper limit for the distance at which a pet still counts as near its owner, however many pets he
// has.
constexpr int32_t sgcMaxPetSpread = 36;
// A summon with a target is left to fight up to 80 from its owner, well past the 51 that applies
// without one.
constexpr int32_t sgcFightTeleportDistance = 81;
// The class that measures a free spot next to the owner.
constexpr uint32_t sgcTeleportedFlag = 0x10000;
// Tested in dwFlags of the owner's target only; the pet's own target search does not look at it
// here.
constexpr uint32_t sgcUnitFlagIgnored = 0x40000000;
// Hireling classes.
constexpr std::array<int32_t, 8> sgcAheadPairs = {4, 3, 2, 1, 0, 7, 6, 5};

// Clears the unit's pending AI events. The movers call it between a failed try and the next one,
// so that an event left by the first does not stay beside the one the next try sets.
void sDropEvents(SGAMEDATA* ptGame, HUNIT hUnit)
{
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
}

int32_t sMode(HUNIT hUnit)
{
    return UnitGetMode(hUnit);
}

// Where the owner's current steps were computed from (his position when he
// has no path).
void sOwnerOrigin(HUNIT hOwner, int32_t* pnX, int32_t* pnY)
{
    if (hOwner->hPath != nullptr)
    {
        *pnX = PathGetOriginX(hOwner->hPath);
        *pnY = PathGetOriginY(hOwner->hPath);
        return;
    }
    *pnX = UnitGetPosX(hOwner);
    *pnY = UnitGetPosY(hOwner);
}

// A null owner and an owner that is no player both give nullptr, so callers need to test only the
// result.
SPLAYERINFO* sPlayerInfo(HUNIT hOwner)
{
    return hOwner != nullptr && UnitGetType(hOwner) == UNIT_PLAYER ? UnitGetPlayerInfo(hOwner) : nullptr;
}

int32_t sRegion(HUNIT hUnit)
{
    return AIGetLogicalRegionAt(UnitGetRoom(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit));
}

// A unit without a room counts as outside town, which leaves fighting allowed for it.
bool sInTown(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom) != 0;
}

// A skill in a mode at a unit (its position as the point).
void sSkillAt(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, int32_t nSkill, HUNIT hTarget)
{
    // Without a target the skill gets the point (0, 0), so a caller that passes null must use a
    // skill that needs no point.
    AIDoSkill(ptGame, hUnit, eMode, nSkill, hTarget, hTarget != nullptr ? UnitGetPosX(hTarget) : 0,
              hTarget != nullptr ? UnitGetPosY(hTarget) : 0);
}

// The division drops the half: 10 and 13 give 11.
int32_t sMid(int32_t nA, int32_t nB)
{
    return (nA + nB) / 2;
}

SMONMODEINFO* sModeInfo(HUNIT hUnit)
{
    return hUnit->uTypeData.ptMonsterData != nullptr ? hUnit->uTypeData.ptMonsterData->ptModeInfo : nullptr;
}

int32_t sMoveTo(SGAMEDATA* ptGame, HUNIT hUnit, BOOL bRun, int32_t nX, int32_t nY)
{
    return bRun ? AIRunToPointDrop(ptGame, hUnit, nX, nY) : AIWalkToPointDrop(ptGame, hUnit, nX, nY);
}

// Kind 0: to a point 8 ahead of the owner's steps, inside his region.
BOOL sAhead(SGAMEDATA* ptGame, HUNIT hOwner, const SAIPETMOVE& tMove, bool bHireling)
{
    HUNIT hPet = tMove.hPet;
    int32_t nGX = 0;
    int32_t nGY = 0;
    sOwnerOrigin(hOwner, &nGX, &nGY);
    // The search starts at the direction from the owner to his path origin and then goes round all
    // eight classes. Class 6, for example, tries the pairs 6, 5, 4, 3, 2, 1, 0, 7.
    int32_t nClass = MonsterGetDirectionTableB(UnitGetDirectionToPoint(hOwner, nGX, nGY)) % 8;
    const HROOM hOwnerRoom = UnitGetRoom(hOwner);
    const int32_t nRegion = sRegion(hOwner);
    for (int32_t nTry = 0; nTry < 8; ++nTry)
    {
        int32_t nDX = 0;
        int32_t nDY = 0;
        MonsterGetDirectionPair(sgcAheadPairs[nClass], &nDX, &nDY);
        // With an origin of (100, 200) and a pair of (1, -1) the point is (108, 192).
        const int32_t nX = nGX + 8 * nDX;
        const int32_t nY = nGY + 8 * nDY;
        // A point in another region than the owner's is passed over, so the pet is not sent out of
        // the region he stands in.
        if (AIGetLogicalRegionAt(hOwnerRoom, nX, nY) == nRegion)
        {
            AISetPathParams(hPet, 0, tMove.nSpeed, 40);
            // A hireling walks here even when bRun is set and gets one try for each direction. A
            // pet follows bRun and gets a second try at half the way, which may start when the
            // full way does not.
            if (bHireling)
            {
                if (AIWalkToPointDrop(ptGame, hPet, nX, nY) != 0)
                {
                    return 1;
                }
            }
            else if (sMoveTo(ptGame, hPet, tMove.bRun, nX, nY) != 0 ||
                     sMoveTo(ptGame, hPet, tMove.bRun, sMid(nX, UnitGetPosX(hPet)),
                             sMid(nY, UnitGetPosY(hPet))) != 0)
            {
                return 1;
            }
        }
        nClass = (nClass + 1) % 8;
    }
    // All eight directions failed, so their leftover events go before the fallbacks set new ones.
    sDropEvents(ptGame, hPet);
    if (bHireling)
    {
        // A wander that cannot start waits rather than leaving the hireling
        // without a next think.
        AIOrWait(ptGame, hPet, AIWanderIgnoring(ptGame, hPet, hOwner, 4), 10);
        return 1;
    }
    if (AIWanderIgnoring(ptGame, hPet, hOwner, 4) != 0)
    {
        return 1;
    }
    // A pet's fallbacks get simpler step by step: a wander, half the way to the owner at a run and
    // then at a walk, and last a plain walk to him.
    const int32_t nMidX = sMid(UnitGetPosX(hOwner), UnitGetPosX(hPet));
    const int32_t nMidY = sMid(UnitGetPosY(hOwner), UnitGetPosY(hPet));
    if ((tMove.bRun && AIRunToPointDrop(ptGame, hPet, nMidX, nMidY) != 0) ||
        AIWalkToPointDrop(ptGame, hPet, nMidX, nMidY) != 0)
    {
        return 1;
    }
    // Zero is passed up rather than turned into a wait: sThinkPetMelee waits through AIOrWait,
    // while AIPetChooseMove hands it to a think that goes on with its own choices.
    return AIWalkToPoint(ptGame, hPet, UnitGetPosX(hOwner), UnitGetPosY(hOwner)) != 0 ? 1 : 0;
}

// Kind 1: back along the owner's trail, newest point first.
BOOL sTrail(SGAMEDATA* ptGame, HUNIT hOwner, const SAIPETMOVE& tMove, bool bHireling)
{
    HUNIT hPet = tMove.hPet;
    int32_t nGX = 0;
    int32_t nGY = 0;
    sOwnerOrigin(hOwner, &nGX, &nGY);
    // Behind a walking owner the trail is not needed at first: the pet makes for his path origin.
    // A hireling ends here in any case, walking or waiting, while a pet that cannot start falls
    // through to the trail below.
    if (sMode(hOwner) == PMODE_WALK)
    {
        AISetPathParams(hPet, 0, 0, 100);
        if (bHireling)
        {
            AIOrWait(ptGame, hPet, AIWalkToPoint(ptGame, hPet, nGX, nGY), 10);
            return 1;
        }
        if (AIWalkToPointDrop(ptGame, hPet, nGX, nGY) != 0 ||
            AIWalkToPointDrop(ptGame, hPet, sMid(nGX, UnitGetPosX(hPet)), sMid(nGY, UnitGetPosY(hPet))) != 0)
        {
            return 1;
        }
    }
    int32_t nSpeed = tMove.nSpeed;
    // A speed of 0 asks for a drawn one, a base plus a random part, so followers sent with 0 do
    // not all keep the same pace.
    if (nSpeed == 0)
    {
        nSpeed = bHireling ? 50 + AIDraw(hPet, 15) : 40 + AIDraw(hPet, 40);
    }
    if (const SPLAYERINFO* ptInfo = sPlayerInfo(hOwner))
    {
        // The cursor belongs to the player code; read it inside the ring.
        int32_t nCursor = ptInfo->bWarpRingIndex % PLAYER_WARP_RING_SIZE;
        bool bFirst = true;
        for (int32_t i = 0; i < PLAYER_WARP_RING_SIZE; ++i)
        {
            // The cursor steps back before the read, so the search begins with the entry before
            // bWarpRingIndex and reaches the entry at the index last. From 0 it wraps to the last
            // slot of the ring.
            nCursor = nCursor == 0 ? PLAYER_WARP_RING_SIZE - 1 : nCursor - 1;
            const SPLAYERWARPPOINT& tPoint = ptInfo->tWarpRing[nCursor];
            // An unwritten point (0, 0) is no place to go, for hirelings too.
            if (tPoint.nX == 0 || tPoint.nY == 0 || AIGetPathDistanceToPoint(hPet, tPoint.nX, tPoint.nY) <= 5)
            {
                // One zero coordinate is enough to skip a point. A point within 5 is skipped as
                // well, since the pet is as good as there and going to it would not bring it
                // closer to the owner.
                continue;
            }
            AISetPathParams(hPet, 0, nSpeed, 100);
            // On the first try a hireling walks whatever bRun says; its run comes only with the
            // retry below.
            const int32_t nFirst = bHireling || !tMove.bRun
                                       ? AIWalkToPointDrop(ptGame, hPet, tPoint.nX, tPoint.nY)
                                       : AIRunToPoint(ptGame, hPet, tPoint.nX, tPoint.nY);
            if (nFirst != 0)
            {
                return 1;
            }
            // The retry changes the kind of order: a hireling with bRun now runs, and a pet
            // changes from AIRunToPoint to the dropping form that sMoveTo uses.
            const auto sAgain = [&]
            {
                return bHireling && tMove.bRun ? AIRunToPoint(ptGame, hPet, tPoint.nX, tPoint.nY)
                                               : sMoveTo(ptGame, hPet, tMove.bRun, tPoint.nX, tPoint.nY);
            };
            sDropEvents(ptGame, hPet);
            AISetPathParams(hPet, 15, nSpeed, 100);
            if (sAgain() != 0)
            {
                return 1;
            }
            // The third try, with the next mode info set beforehand, is made once in a call, for
            // the newest usable point that failed twice. Older points get two tries.
            if (bFirst)
            {
                bFirst = false;
                MonsterSetNextModeInfo(sModeInfo(hPet), 1, nSpeed, 100);
                if (sAgain() != 0)
                {
                    return 1;
                }
                if (bHireling)
                {
                    sDropEvents(ptGame, hPet);
                }
            }
        }
    }
    // Nothing on the trail could be reached, so the pet wanders instead. Both branches below come
    // to the same radius, a quarter of the distance but at least 4: a distance of 40 gives 10, one
    // of 12 gives 4.
    const int32_t nDistance = AIGetDistance(hPet, hOwner);
    AISetPathParams(hPet, 0, 15, 0);
    if (bHireling)
    {
        AIOrWait(ptGame, hPet, AIWanderIgnoring(ptGame, hPet, hOwner, std::max(nDistance / 4, 4)), 10);
        return 1;
    }
    return AIWanderIgnoring(ptGame, hPet, hOwner, nDistance > 15 ? nDistance / 4 : 4) != 0 ? 1 : 0;
}

// Kind 2: mostly a pause, else a short wander or a walk to the owner.
BOOL sIdleNear(SGAMEDATA* ptGame, HUNIT hOwner, const SAIPETMOVE& tMove, bool bHireling)
{
    HUNIT hPet = tMove.hPet;
    // A roll of 10 or more ends the think with a pause; 0 to 9 goes on to a move.
    if (AIRoll(hPet) > 9)
    {
        AIIdle(ptGame, hPet, 15);
        return 1;
    }
    const int32_t nRadius = 3 + AIDraw(hPet, 3);
    if (AIWanderIgnoring(ptGame, hPet, hOwner, nRadius) != 0)
    {
        return 1;
    }
    int32_t nGX = 0;
    int32_t nGY = 0;
    sOwnerOrigin(hOwner, &nGX, &nGY);
    sDropEvents(ptGame, hPet);
    AISetPathParams(hPet, 0, 0, 40);
    const int32_t nStarted =
        bHireling ? AIWalkToPoint(ptGame, hPet, nGX, nGY) : AIWalkToPointDrop(ptGame, hPet, nGX, nGY);
    AIOrWait(ptGame, hPet, nStarted, 15);
    // The result is 1 even if neither move started, because AIOrWait has already dealt with that
    // case. A caller that got 0 would add a second wait.
    return 1;
}

// Kind 3: a free spot in the owner's room or region, the pet moved there.
BOOL sTeleport(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet)
{
    const HROOM hRoom = UnitGetRoom(hOwner);
    if (hRoom == nullptr)
    {
        return 0;
    }
    const int32_t nOX = UnitGetPosX(hOwner);
    const int32_t nOY = UnitGetPosY(hOwner);
    // The region is looked up only when the owner's position has one; otherwise the spot is sought
    // with a null region.
    SLOGICALROOM* ptRegion =
        AIGetLogicalRegionAt(hRoom, nOX, nOY) != 0 ? DungeonGetLogicalInfo(hRoom, nOX, nOY) : nullptr;
    // The free spot is measured for this one class whatever the pet's own class is, so a change
    // here affects every pet that teleports. If the table has no such row, -1 is passed instead.
    const int32_t nClass =
        DataTablesGetMonStats(MONSTER_RAISED_THRALL) != nullptr ? MONSTER_RAISED_THRALL : -1;
    int32_t nX = 0;
    int32_t nY = 0;
    if (!MonSpawnFindPosition(ptGame, hRoom, ptRegion, nClass, &nX, &nY, 0))
    {
        return 0;
    }
    // The spot may lie outside the owner's room, but the warp needs the room that holds it. The
    // owner's room is tested first, then its near rooms until one contains the point.
    HROOM hTarget = DungeonTestCoordsContain(&hRoom->tCoords, nX, nY) ? hRoom : nullptr;
    if (hTarget == nullptr)
    {
        HROOM* phNear = nullptr;
        int32_t nNear = 0;
        DungeonGetNearRooms(hRoom, &phNear, &nNear);
        for (int32_t i = 0; i < nNear && hTarget == nullptr; ++i)
        {
            if (phNear[i] != nullptr && DungeonTestCoordsContain(&phNear[i]->tCoords, nX, nY))
            {
                hTarget = phNear[i];
            }
        }
    }
    // If no room holds the spot or the warp fails, the pet stays where it was and the caller has
    // to arrange its wait.
    if (hTarget == nullptr || !SUnitWarpUnit(ptGame, hPet, hTarget, nX, nY, 0, 0))
    {
        return 0;
    }
    // Reached only after a successful warp, so a failed one leaves the pet's flags alone. The
    // short idle brings the next think at the new place.
    UnitMarkChanged(hPet);
    hPet->dwFlags2 |= sgcTeleportedFlag;
    AIIdle(ptGame, hPet, 5);
    return 1;
}

// Kind 4: out of a crowd of the owner's other pets.
BOOL sUncrowd(SGAMEDATA* ptGame, HUNIT hOwner, const SAIPETMOVE& tMove)
{
    HUNIT hPet = tMove.hPet;
    SAICROWD tCrowd{hPet, nullptr, 0};
    // Only a player has a pet list to go through. For another owner the count stays 0 and the pet
    // pauses.
    if (UnitGetType(hOwner) == UNIT_PLAYER)
    {
        PlayerPetsIterate(ptGame, hOwner, AICountCrowdingPets, &tCrowd);
    }
    if (tCrowd.nCount == 0)
    {
        AIIdle(ptGame, hPet, 15);
        return 1;
    }
    sDropEvents(ptGame, hPet);
    // The step leads away from the owner, not from the pets that were counted; tCrowd only decides
    // whether to move at all.
    if (AIStepFromUnit(ptGame, hPet, hOwner, tMove.nParam, 1) != 0)
    {
        return 1;
    }
    sDropEvents(ptGame, hPet);
    const int32_t nStarted = AIWanderIgnoring(ptGame, hPet, hOwner, tMove.nParam);
    // The hireling's last fallback waits too: without it nothing would wake it.
    AIOrWait(ptGame, hPet, nStarted, 15);
    return 1;
}

// Kind 5: right next to the owner.
BOOL sStayClose(SGAMEDATA* ptGame, HUNIT hOwner, const SAIPETMOVE& tMove, bool bHireling)
{
    HUNIT hPet = tMove.hPet;
    AISetPathParams(hPet, 7, 0, 0);
    // The tries go from a wander near the owner, through a step away from him, to a walk to his
    // path origin.
    if (AIWanderNear(ptGame, hPet, hOwner, tMove.nParam) != 0)
    {
        return 1;
    }
    sDropEvents(ptGame, hPet);
    if (AIStepFromUnit(ptGame, hPet, hOwner, tMove.nParam, 1) != 0)
    {
        return 1;
    }
    int32_t nGX = 0;
    int32_t nGY = 0;
    sOwnerOrigin(hOwner, &nGX, &nGY);
    if (bHireling)
    {
        AIOrWait(ptGame, hPet, AIWalkToPoint(ptGame, hPet, nGX, nGY), 10);
        return 1;
    }
    AISetPathParams(hPet, 0, 0, 40);
    // Unlike the hireling above, a pet that cannot start this last walk reports 0 and is not put
    // to wait here.
    return AIWalkToPointDrop(ptGame, hPet, nGX, nGY) != 0 ? 1 : 0;
}

// Both public entry points end here and differ only in bHireling, which teleporting and leaving a
// crowd do not use. A null owner, a null pet or an unknown kind gives 0 without touching the pet.
BOOL sMoveNearOwner(SGAMEDATA* ptGame, HUNIT hOwner, const SAIPETMOVE& tMove, bool bHireling)
{
    if (hOwner == nullptr || tMove.hPet == nullptr)
    {
        return 0;
    }
    switch (tMove.eKind)
    {
    case AIPETMOVE_AHEAD:
        return sAhead(ptGame, hOwner, tMove, bHireling);
    case AIPETMOVE_TRAIL:
        return sTrail(ptGame, hOwner, tMove, bHireling);
    case AIPETMOVE_IDLE:
        return sIdleNear(ptGame, hOwner, tMove, bHireling);
    case AIPETMOVE_TELEPORT:
        return sTeleport(ptGame, hOwner, tMove.hPet);
    case AIPETMOVE_UNCROWD:
        return sUncrowd(ptGame, hOwner, tMove);
    case AIPETMOVE_CLOSE:
        return sStayClose(ptGame, hOwner, tMove, bHireling);
    default:
        return 0;
    }
}

// The owner's target as a pet sees it; a unit flagged as ignored is none.
HUNIT sOwnersTarget(SGAMEDATA* ptGame, HUNIT hOwner, SAICONTROL* ptAi)
{
    // The search runs from the owner's place, so the distance and range it reports are his and are
    // dropped. Callers measure the distance again from the pet.
    int32_t nDistance = 0;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTarget(ptGame, hOwner, ptAi, &nDistance, &bInRange);
    return hTarget != nullptr && (hTarget->dwFlags & sgcUnitFlagIgnored) == 0 ? hTarget : nullptr;
}

// Without its owner's unit a pet looks for him by the id it kept.
void sFindLostOwner(SGAMEDATA* ptGame, HUNIT hUnit, const SAICONTROL* ptAi)
{
    // An id of 0 means that no owner was ever noted. The id is stored in each think that still
    // finds the owner, before any move is chosen.
    HUNIT hPlayer = ptAi->nParam3 != 0
                        ? SUnitFindUnit(ptGame, UNIT_PLAYER, static_cast<uint32_t>(ptAi->nParam3))
                        : nullptr;
    // The teleport is tried at once, however near the player is. If it fails, the pet waits and
    // searches again in its next think.
    if (hPlayer == nullptr || !AIPetMoveNearOwner(ptGame, hPlayer, {hUnit, AIPETMOVE_TELEPORT, 0, 0, 0}))
    {
        AIIdle(ptGame, hUnit, 10);
    }
}

void sThinkPetMelee(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr)
    {
        sFindLostOwner(ptGame, hUnit, ptAi);
        return;
    }
    // Kept for sFindLostOwner, and stored before the early returns below so that a pet busy
    // following keeps it up to date too.
    ptAi->nParam3 = static_cast<int32_t>(UnitGetId(hOwner));
    const int32_t nOwnerDistance = AIGetDistance(hUnit, hOwner);
    if (nOwnerDistance >= sgcTeleportDistance)
    {
        AIOrWait(ptGame, hUnit, AIPetMoveNearOwner(ptGame, hOwner, {hUnit, AIPETMOVE_TELEPORT, 0, 0, 0}), 10);
        return;
    }
    // From 29 to 50 the pet drops any thought of fighting and catches up. It walks, since bRun is
    // 0, but with the speed raised by its run to walk ratio.
    if (nOwnerDistance >= 29)
    {
        const SAIPETMOVE tMove{hUnit, AIPETMOVE_AHEAD, 0, AIGetPetSpeedBonus(ptParms->ptMonsterStats), 0};
        AIOrWait(ptGame, hUnit, AIPetMoveNearOwner(ptGame, hOwner, tMove), 10);
        return;
    }
    HUNIT hOwnerTarget = sOwnersTarget(ptGame, hOwner, ptAi);
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetWithin(ptGame, hUnit, ptAi, &nDistance, &bInRange, 24);
    // A target of its own counts up to a distance of 6. With the nearest enemy at 10 the pet takes
    // the owner's target if that is within 35, and otherwise has none.
    if (hTarget == nullptr || nDistance > 6)
    {
        hTarget =
            hOwnerTarget != nullptr && AIGetDistance(hUnit, hOwnerTarget) <= 35 ? hOwnerTarget : nullptr;
    }
    // A target it cannot approach is dropped, so the pet follows its owner instead of standing
    // still for an enemy out of reach.
    if (hTarget != nullptr && !AIHasApproachLine(hUnit, hTarget))
    {
        hTarget = nullptr;
    }
    // A roll below 15 sets the flag, which does two things: AIPetChooseKind answers with no move
    // where it would have idled, and the spread starts from 8 instead of 7.
    const BOOL bFlag = AIRoll(hUnit) < 15 ? 1 : 0;
    if (AIPetChooseMove(ptGame, hUnit, hTarget, hOwner, bInRange, ptParms, bFlag, 7 + bFlag))
    {
        return;
    }
    // Reached when no follow move was needed or none could start. In town a target is ignored and
    // the pet only wanders.
    if (hTarget == nullptr || sInTown(hUnit))
    {
        AIOrWait(ptGame, hUnit, AIWanderIgnoring(ptGame, hUnit, hOwner, 4), 10);
        return;
    }
    if (bInRange)
    {
        // A roll above 79 makes the fighter pause between blows even with the enemy in range.
        if (AIRoll(hUnit) > 79)
        {
            AIIdle(ptGame, hUnit, 10);
            return;
        }
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    AISetPathParams(hUnit, 0, 0, 12);
    AIOrWait(ptGame, hUnit, AIWalkToUnitType13(ptGame, hUnit, hTarget, 7), 10);
}

// Hireling ---------------------------------------------------------------

bool sIsFighterClass(int32_t nClass)
{
    // These classes get the fixed attack chance and the lower chance to step off a blocked spot.
    // MONSTER_SHIELD_HIRELING is not among them, though AIHirelingChooseSkill gives it the plain
    // attack too.
    return nClass == MONSTER_SPEAR_HIRELING || nClass == MONSTER_GUARD_HIRELING ||
           nClass == MONSTER_WARDEN_HIRELING;
}

BOOL sHirelingMove(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hUnit, int32_t eKind, BOOL bRun, int32_t nSpeed,
                   int32_t nParam)
{
    return AIHirelingMoveNearOwner(ptGame, hOwner, {hUnit, eKind, bRun, nSpeed, nParam});
}

// A move that did nothing leaves the hireling waiting, never without a think.
void sHirelingMoveOrWait(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hUnit, int32_t eKind, BOOL bRun,
                         int32_t nSpeed, int32_t nParam)
{
    AIOrWait(ptGame, hUnit, sHirelingMove(ptGame, hOwner, hUnit, eKind, bRun, nSpeed, nParam), 10);
}

// The owner's orders: attack a unit (while it is found, alive and hostile),
// walk to a point. TRUE when an order gave the hireling something to do.
bool sObeyOrder(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, HUNIT hOwner)
{
    const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit);
    if (ptCommand == nullptr)
    {
        return false;
    }
    // The point is copied before the pop, because the command is not to be read once it has been
    // removed. The order gets a single try: if the walk cannot start, the think goes on as if
    // there had been none.
    if (ptCommand->eType == AI_COMMAND_HIRELING_MOVE)
    {
        const int32_t nX = ptCommand->anArgs[0];
        const int32_t nY = ptCommand->anArgs[1];
        AIPopCommand(ptGame, hUnit);
        return AIWalkToPointDrop(ptGame, hUnit, nX, nY) != 0;
    }
    // Commands of other kinds stay in place and do not stop the normal think.
    if (ptCommand->eType != AI_COMMAND_HIRELING_ATTACK)
    {
        return false;
    }
    // The type is checked before it goes into the unit search, so an order with a value outside
    // the known unit types is treated like one whose unit is gone.
    const int32_t eType = ptCommand->anArgs[1];
    HUNIT hTarget = eType >= UNIT_PLAYER && eType <= UNIT_MISSILE
                        ? SUnitFindUnit(ptGame, eType, static_cast<uint32_t>(ptCommand->anArgs[0]))
                        : nullptr;
    if (hTarget == nullptr || SUnitIsDead(hTarget) || !SUnitAreHostile(ptGame, hUnit, hTarget))
    {
        AIPopCommand(ptGame, hUnit);
        return false;
    }
    // The order stands until its unit is gone, dead or no longer an enemy.
    AIHirelingFight(ptGame, hUnit, UnitGetClass(hUnit), hOwner, hTarget, &hUnit->tSeed, ptParms);
    // True even when the fight only ended in a wait, so nothing after the order adds another
    // action to this think.
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Moves near the owner
// ---------------------------------------------------------------------------

BOOL AIPetMoveNearOwner(SGAMEDATA* ptGame, HUNIT hOwner, const SAIPETMOVE& tMove)
{
    return sMoveNearOwner(ptGame, hOwner, tMove, false);
}

// With the hireling flag every kind except the teleport ends in a move or a wait of its own. The
// teleport can still return 0, which is why sHirelingMoveOrWait wraps the call.
BOOL AIHirelingMoveNearOwner(SGAMEDATA* ptGame, HUNIT hOwner, const SAIPETMOVE& tMove)
{
    return sMoveNearOwner(ptGame, hOwner, tMove, true);
}

// Called once for each of the owner's pets, with pData pointing to the SAICROWD of the pet that
// asks. That pet is in the list as well and must be left out, or it would always find itself at
// distance 0.
void AICountCrowdingPets(SGAMEDATA*, HUNIT, HUNIT hPet, void* pData)
{
    auto* ptCrowd = static_cast<SAICROWD*>(pData);
    if (hPet != nullptr && hPet != ptCrowd->hPet && AIGetDistance(ptCrowd->hPet, hPet) <= 1)
    {
        ptCrowd->hLast = hPet;
        ++ptCrowd->nCount;
    }
}

// Gives how much faster the monster runs than it walks, in percent and at most 100. Walk 4 and run
// 6 give 150, so 50; walk 4 and run 10 give 250, so 100. A run slower than the walk gives a
// negative value, and a walk speed below 1 gives 100 without dividing.
int32_t AIGetPetSpeedBonus(const SMONSTERSTATS* ptStats)
{
    if (ptStats == nullptr || ptStats->nVelocity < 1)
    {
        return 100;
    }
    const int32_t nQuotient = ptStats->nRun * 100 / ptStats->nVelocity;
    return nQuotient > 199 ? 100 : nQuotient - 100;
}

// Checks in order of weight: a pet on top of a resting owner, then a target, then distance and
// region, then a recent warp. The spread is written before the first return, because
// AIPetChooseMove passes it on as the move's parameter whatever kind comes out.
int32_t AIPetChooseKind(SGAMEDATA*, HUNIT hPet, HUNIT hTarget, HUNIT hOwner, BOOL bInRange, BOOL bFlag,
                        int32_t nParam, int32_t* pnSpread)
{
    const int32_t nDistance = AIGetDistance(hPet, hOwner);
    // Half the number of pets widens the spread, so a large group needs less crowding around the
    // owner. From 7, ten pets give 12, while eighty would give 47 and are held at 36.
    const int32_t nPets = UnitGetType(hOwner) == UNIT_PLAYER ? PlayerPetsCount(hOwner) : 0;
    *pnSpread = std::min(nParam + nPets / 2, sgcMaxPetSpread);
    const int32_t eOwnerMode = sMode(hOwner);
    if (nDistance <= 1 && eOwnerMode == PMODE_NEUTRAL && !bInRange)
    {
        return AIPETMOVE_CLOSE;
    }
    // No kind here means that the caller may fight. In town a target does not count, and the pet
    // follows as if it had none.
    if (hTarget != nullptr && !sInTown(hPet))
    {
        return nDistance < sgcFightTeleportDistance ? AIPETMOVE_NONE : AIPETMOVE_TELEPORT;
    }
    int32_t eStill = eOwnerMode == PMODE_WALK || eOwnerMode == PMODE_RUN || eOwnerMode == PMODE_TOWNWALK
                         ? AIPETMOVE_AHEAD
                         : AIPETMOVE_IDLE;
    if (hOwner->hPath != nullptr && PathGetTargetX(hOwner->hPath) != PathGetOriginX(hOwner->hPath) &&
        PathGetTargetY(hOwner->hPath) != PathGetOriginY(hOwner->hPath))
    {
        eStill = AIPETMOVE_AHEAD;
    }
    int32_t eKind = AIPETMOVE_TRAIL;
    // With a spread of 12, a pet 10 away in the owner's region moves ahead or idles, one 10 away
    // in another region takes the trail, and one 60 away teleports.
    if (nDistance >= sgcTeleportDistance)
    {
        eKind = AIPETMOVE_TELEPORT;
    }
    else if (sRegion(hOwner) == sRegion(hPet) && *pnSpread >= nDistance)
    {
        eKind = eStill;
    }
    // Just after the owner warped, pets at his arrival point make room.
    const SPLAYERINFO* ptInfo = sPlayerInfo(hOwner);
    // Only idling and a short trail give way to making room. A pet that would move ahead or
    // teleport leaves the arrival point anyway.
    if (ptInfo != nullptr && ptInfo->bWarpPending != 0 &&
        AIGetPathDistanceToPoint(hPet, ptInfo->tPendingWarp.nX, ptInfo->tPendingWarp.nY) < sgcArrivalReach &&
        (eKind == AIPETMOVE_IDLE || (eKind == AIPETMOVE_TRAIL && nDistance < 30)))
    {
        eKind = AIPETMOVE_UNCROWD;
    }
    // Without a kind the caller carries on, so a flagged pet with no target wanders around its
    // owner instead of pausing.
    if (bFlag && eKind == AIPETMOVE_IDLE)
    {
        return AIPETMOVE_NONE;
    }
    return eKind;
}

// Zero covers two cases, no move wanted and a move that did not start, and in both the think goes
// on to its own action. The spread goes along as nParam, which only the uncrowd and close moves
// read.
BOOL AIPetChooseMove(SGAMEDATA* ptGame, HUNIT hPet, HUNIT hTarget, HUNIT hOwner, BOOL bInRange,
                     const SAIPARMS*, BOOL bFlag, int32_t nParam)
{
    if (hPet == nullptr || hOwner == nullptr)
    {
        return 0;
    }
    int32_t nSpread = 0;
    const int32_t eKind = AIPetChooseKind(ptGame, hPet, hTarget, hOwner, bInRange, bFlag, nParam, &nSpread);
    if (eKind == AIPETMOVE_NONE)
    {
        return 0;
    }
    return AIPetMoveNearOwner(ptGame, hOwner, {hPet, eKind, 0, 0, nSpread});
}

// ---------------------------------------------------------------------------
// Summoned fighter and caster
// ---------------------------------------------------------------------------

void AIThinkState7(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    sDropEvents(ptGame, hUnit);
    // nParam1 is 0 for the fighter; any other value makes this summon a caster.
    if (ptAi->nParam1 == 0)
    {
        sThinkPetMelee(ptGame, hUnit, ptParms);
        return;
    }
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr)
    {
        sFindLostOwner(ptGame, hUnit, ptAi);
        return;
    }
    ptAi->nParam3 = static_cast<int32_t>(UnitGetId(hOwner));
    // The caster has no distance steps of its own and leaves them to AIPetChooseKind. At 60 from
    // its owner it therefore keeps a target and fights on, where the fighter has already
    // teleported.
    HUNIT hOwnerTarget = sOwnersTarget(ptGame, hOwner, ptAi);
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetNear(ptGame, hUnit, &nDistance, &bInRange);
    // Its own target counts up to 15. The owner's stands in if it is within 19 and the line test
    // to it gives 0.
    if (hTarget == nullptr || nDistance > 15)
    {
        hTarget = hOwnerTarget != nullptr && UnitTestLineBetween(hUnit, hOwnerTarget, 4) == 0 &&
                          AIGetDistance(hUnit, hOwnerTarget) <= 19
                      ? hOwnerTarget
                      : nullptr;
    }
    const BOOL bFlag = AIRoll(hUnit) < 15 ? 1 : 0;
    if (AIPetChooseMove(ptGame, hUnit, hTarget, hOwner, bInRange, ptParms, bFlag, 7 + bFlag))
    {
        return;
    }
    if (hTarget == nullptr || sInTown(hUnit))
    {
        AIOrWait(ptGame, hUnit, AIWanderIgnoring(ptGame, hUnit, hOwner, 4), 10);
        return;
    }
    // Both the skill and its mode come from the first slot of the monster's own row.
    if (AIRoll(hUnit) < 80)
    {
        sSkillAt(ptGame, hUnit, ptParms->ptMonsterStats->nSkillMode[0], ptParms->ptMonsterStats->nSkill[0],
                 hTarget);
        return;
    }
    // A roll of 80 or more uses no skill: a draw above 74 circles the target, any other pauses.
    if (AIDraw(hUnit, 100) > 74)
    {
        AICircleOrWait(ptGame, hUnit, hTarget, 3);
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

// ---------------------------------------------------------------------------
// Hireling
// ---------------------------------------------------------------------------

void AIThinkState4(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hOwner = AIGetOwner(hUnit);
    const int32_t nClass = UnitGetClass(hUnit);
    // Without a player as owner the hireling changes to another state, 5 for the bow class and 6
    // for the rest. The idle lets the new state take the next think.
    if (hOwner == nullptr || UnitGetType(hOwner) != UNIT_PLAYER)
    {
        AISetState(ptGame, hUnit, ptParms->ptAi, nClass == MONSTER_BOW_HIRELING ? 5 : 6);
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    // Cleared before the checks that can return early, so the state does not outlast this think
    // even if the hireling is moving.
    if (StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        StatsSetState(hUnit, STATE_CHANNELING, 0);
    }
    const int32_t eOwnMode = sMode(hUnit);
    // A moving hireling thinks again when its move ends.
    if (eOwnMode == MONMODE_WALK || eOwnMode == MONMODE_RUN)
    {
        return;
    }
    // Orders come before the distance steps, so a standing attack order holds the hireling to its
    // target even when the owner is beyond teleport distance.
    if (sObeyOrder(ptGame, hUnit, ptParms, hOwner))
    {
        return;
    }
    // Values from 17 to 19 set the follow distance, and the other two come from it: 18 gives 18,
    // 36 and 9. Any other value gives 16, 24 and 5. AIHirelingFight writes its count of misses to
    // the same field.
    const int32_t nParam1 = ptParms->ptAi->nParam1;
    const bool bCustom = nParam1 >= 17 && nParam1 <= 19;
    const int32_t nFollow = bCustom ? nParam1 : 16;
    const int32_t nFar = bCustom ? 2 * nFollow : 24;
    const int32_t nClose = bCustom ? nFollow / 2 : 5;
    const int32_t nOwnerMode = sMode(hOwner);
    const int32_t nDistance = AIGetDistance(hUnit, hOwner);
    if (nDistance >= sgcHirelingTeleportDistance)
    {
        sHirelingMoveOrWait(ptGame, hOwner, hUnit, AIPETMOVE_TELEPORT, 0, 0, 0);
        return;
    }
    if (nDistance > nFar)
    {
        sHirelingMoveOrWait(ptGame, hOwner, hUnit, AIPETMOVE_TRAIL, 1, 60, 0);
        return;
    }
    // Between the follow distance and the far one the owner's mode decides. If he walks or runs,
    // the hireling goes ahead of him at his pace; if he stands, it stays free to fight or idle.
    if (nDistance > nFollow)
    {
        if (nOwnerMode == PMODE_WALK || nOwnerMode == PMODE_TOWNWALK)
        {
            sHirelingMoveOrWait(ptGame, hOwner, hUnit, AIPETMOVE_AHEAD, 0, 0, 0);
            return;
        }
        if (nOwnerMode == PMODE_RUN)
        {
            sHirelingMoveOrWait(ptGame, hOwner, hUnit, AIPETMOVE_AHEAD, 1, 60, 0);
            return;
        }
    }
    // In any mode but neutral the hireling waits briefly, so the choices below are made from rest.
    if (eOwnMode != MONMODE_NEUTRAL)
    {
        sDropEvents(ptGame, hUnit);
        AIIdle(ptGame, hUnit, 5);
        return;
    }
    const BOOL bBlocked =
        hUnit->hPath != nullptr &&
        CollisionIsBlockedWithPattern(UnitGetRoom(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                                      PathGetUnitCollisionPattern(hUnit), 0x40) != 0;
    if (bBlocked)
    {
        // The low seven bits give 0 to 127, so on a blocked spot about 5 in 100 thinks of a
        // fighter class and 9 in 100 of the others step aside before looking for an enemy.
        const uint32_t dwLow = AISeedStep(hUnit) & 0x7F;
        if (dwLow < (sIsFighterClass(nClass) ? 6u : 12u))
        {
            AIWanderOrWait(ptGame, hUnit, 5);
            return;
        }
    }
    if (!sInTown(hUnit))
    {
        int32_t nTargetDistance = AI_NO_DISTANCE;
        BOOL bInRange = 0;
        HUNIT hTarget = AIFindTargetNear(ptGame, hUnit, &nTargetDistance, &bInRange);
        if (hTarget != nullptr && nTargetDistance < 25)
        {
            AIHirelingFight(ptGame, hUnit, nClass, hOwner, hTarget, &hUnit->tSeed, ptParms);
            return;
        }
    }
    // With no enemy near, a blocked spot is left every time; with one near, the fight above comes
    // first.
    if (bBlocked)
    {
        AIWanderOrWait(ptGame, hUnit, 5);
        return;
    }
    // Near by distance is not enough: in another region the hireling still runs to rejoin its
    // owner.
    if (sRegion(hOwner) != sRegion(hUnit))
    {
        sHirelingMoveOrWait(ptGame, hOwner, hUnit, AIPETMOVE_AHEAD, 1, 60, 0);
        return;
    }
    // The reach passed on is one less than the close distance, so 4 by default and 8 for a follow
    // distance of 18.
    if (AIGetDistance(hUnit, hOwner) < 2)
    {
        sHirelingMoveOrWait(ptGame, hOwner, hUnit, AIPETMOVE_CLOSE, 0, 0, nClose - 1);
        return;
    }
    // A roll below 5 lets a resting hireling stroll within the follow distance; otherwise it looks
    // again after a short idle.
    if (AIRoll(hUnit) < 5)
    {
        AIOrWait(ptGame, hUnit, AIWanderNear(ptGame, hUnit, hOwner, nFollow), 5);
        return;
    }
    AIIdle(ptGame, hUnit, 5);
}

// Ends the channeling state, sets the state the control block already holds once more and asks for
// a think almost at once.
void AILeaveState4(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        StatsSetState(hUnit, STATE_CHANNELING, 0);
    }
    AISetState(ptGame, hUnit, ptParms->ptAi, ptParms->ptAi->eState);
    AIIdle(ptGame, hUnit, 1);
}

// Fighter classes have a fixed 98. For the others level and misses add up to at most 95: level 10
// gives 60, the same level with a miss count of 20 gives 80, and level 28 would give 96 and is
// held at 95.
int32_t AIHirelingAttackChance(HUNIT hHireling, int32_t nMisses)
{
    if (sIsFighterClass(UnitGetClass(hHireling)))
    {
        return 98;
    }
    const int32_t nChance = nMisses + 2 * StatsGetUnitStat(hHireling, STAT_LEVEL, 0) + 40;
    return nChance > 94 ? 95 : nChance;
}

void AIHirelingFight(SGAMEDATA* ptGame, HUNIT hHireling, int32_t nClass, HUNIT hOwner, HUNIT hTarget, SSEED*,
                     SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    // Must be read before nParam1 is changed below, since the misses so far are part of this
    // think's chance.
    const int32_t nChance = AIHirelingAttackChance(hHireling, ptAi->nParam1);
    const int32_t nDistance = AIGetDistance(hHireling, hTarget);
    // The pet record holds the hireling id that the skill table is searched by, so without a
    // record the hireling waits.
    const SPETRECORD* ptRecord = PlayerPetsGetPetRecord(ptGame, hOwner, UnitGetId(hHireling));
    if (ptRecord == nullptr)
    {
        AIIdle(ptGame, hHireling, 10);
        return;
    }
    const int32_t nHirelingId = ptRecord->nHirelingId;
    const bool bAttack = AIRoll(hHireling) < nChance;
    // Each failed roll adds 10 to the next chance and a success starts again from 0. The count
    // changes even if the think then only moves the hireling.
    ptAi->nParam1 = bAttack ? 0 : ptAi->nParam1 + 10;
    // A zero here marks a hireling that fights from a distance; any other value takes the melee
    // part below.
    if (AIGetAip(ptGame, ptParms, 1) == 0)
    {
        // With the enemy closer than 4, a roll below 50 makes it back off, first towards its owner
        // and then away from the target. If neither starts it uses a skill, even when the attack
        // roll failed.
        if (nDistance < 4 && AIRoll(hHireling) < 50)
        {
            if (AIWanderNear(ptGame, hHireling, hOwner, 4) != 0)
            {
                return;
            }
            sDropEvents(ptGame, hHireling);
            if (AIStepFromUnit(ptGame, hHireling, hTarget, 4, 1) != 0)
            {
                return;
            }
            AIHirelingChooseSkill(ptGame, hHireling, nClass, nHirelingId, hTarget, &hHireling->tSeed);
            return;
        }
        if (!bAttack)
        {
            AIIdle(ptGame, hHireling, 10);
            return;
        }
        AIHirelingChooseSkill(ptGame, hHireling, nClass, nHirelingId, hTarget, &hHireling->tSeed);
        return;
    }
    // Outside melee reach the hireling closes in whatever the attack roll said; the roll matters
    // only once it can strike.
    if (nDistance > 2 || !UnitIsInAttackRange(hHireling, hTarget, 0))
    {
        // The path takes its target range from the monster's melee range before the run is
        // ordered. Without a path or that row the range stays as it was.
        if (hHireling->hPath != nullptr && ptParms->ptMonsterStats2 != nullptr)
        {
            PathSetTargetRange(hHireling->hPath, ptParms->ptMonsterStats2->nMeleeRng);
        }
        AIOrWait(ptGame, hHireling, AIRunToUnit(ptGame, hHireling, hTarget, 1), 10);
        return;
    }
    if (!bAttack)
    {
        AIIdle(ptGame, hHireling, 10);
        return;
    }
    AIHirelingChooseSkill(ptGame, hHireling, nClass, nHirelingId, hTarget, &hHireling->tSeed);
}

void AIHirelingChooseSkill(SGAMEDATA* ptGame, HUNIT hHireling, int32_t nClass, int32_t nHirelingId,
                           HUNIT hTarget, SSEED*)
{
    const SMONSTERSTATS* ptStats = DataTablesGetMonStats(nClass);
    const int32_t nLevel = StatsGetUnitStat(hHireling, STAT_LEVEL, 0);
    const SHIRELINGSTATS* ptRow =
        ptStats != nullptr ? DataTablesGetHirelingStats(ptGame->dwExpansion != 0, nHirelingId, nLevel)
                           : nullptr;
    if (ptRow == nullptr)
    {
        // Nothing to choose from: the hireling waits instead of freezing.
        AIIdle(ptGame, hHireling, 10);
        return;
    }
    // Levels above the row's own raise the chances below. The floor of 0 keeps a hireling below
    // that level from getting less than the row's base.
    const int32_t nOver = std::max(0, nLevel - ptRow->nLevel);
    int32_t nBound = ptRow->nDefaultChance;
    std::array<int32_t, NUM_HIRELING_SKILLS> anBounds{};
    std::array<bool, NUM_HIRELING_SKILLS> abCandidate{};
    int32_t nExamined = 0;
    for (int32_t n = 0; n < NUM_HIRELING_SKILLS; ++n)
    {
        const int32_t nSkill = ptRow->nSkill[n];
        const SSKILLSTATS* ptSkill = nSkill > 0 ? DataTablesGetSkillStats(nSkill) : nullptr;
        if (ptSkill == nullptr)
        {
            // The first empty or unknown slot ends the list, so a skill placed after a gap in the
            // row is not looked at.
            break;
        }
        nExamined = n + 1;
        HSKILL hSkill = SkillsGetSkillByIdAndOwner(hHireling, nSkill, 0xFFFFFFFF);
        // The hireling must own the skill at level 1 or more; a row entry alone is not enough.
        bool bCandidate = hSkill != nullptr && SkillsGetLevel(hHireling, hSkill, 1) >= 1;
        // A skill of this kind is left out while its state is already on the hireling, so it is
        // not cast again before the state has ended.
        if (bCandidate && ptSkill->nAiType == 1 && ptSkill->nAuraState >= 0 &&
            DataTablesGetStateStats(ptSkill->nAuraState) != nullptr &&
            StatsGetState(hHireling, ptSkill->nAuraState) != 0)
        {
            bCandidate = false;
        }
        // The reach grows with the skill's level: at level 6 it is 6 / 2 + 4 = 7, and a target at
        // 8 rules the skill out.
        if (bCandidate && nSkill == SKILL_RIME_DART && hTarget != nullptr &&
            UnitGetDistanceToUnit(hHireling, hTarget) > SkillsGetLevel(hHireling, hSkill, 1) / 2 + 4)
        {
            bCandidate = false;
        }
        if (bCandidate)
        {
            // Bounds add up, so each candidate owns the stretch above the previous one. With a
            // default of 10, a chance of 20, 6 per level and 6 levels over, the first bound is 10
            // + 20 + 36 / 4 = 39; a flat 15 after it ends at 54.
            nBound += ptRow->nChance[n] + ptRow->nChancePerLvl[n] * nOver / 4;
            anBounds[n] = nBound;
            abCandidate[n] = true;
        }
    }
    const int32_t nDraw = AIDraw(hHireling, nBound + 1);
    // With bounds of 39 and 54 over a default of 10, a draw of 30 takes the first skill and 45 the
    // second, while 5 stays with the basic attack below. With no candidates the loop finds nothing
    // and also ends there.
    if (nDraw >= ptRow->nDefaultChance)
    {
        for (int32_t n = 0; n < nExamined; ++n)
        {
            // Only a candidate is ever used: a skipped skill (bound 0) would
            // otherwise win a draw of 0 when the default chance is 0.
            if (!abCandidate[n] || anBounds[n] < nDraw)
            {
                continue;
            }
            const int32_t nSkill = ptRow->nSkill[n];
            // An aura is not cast at the target but made the active skill, and the hireling then
            // waits.
            if (DataTablesTestSkillFlag(nSkill, SKILLFLAG_AURA))
            {
                SkillsSetActiveSkill(hHireling, 0, nSkill, 0xFFFFFFFF);
                AIIdle(ptGame, hHireling, 10);
                return;
            }
            sSkillAt(ptGame, hHireling, ptRow->nMode[n], nSkill, hTarget);
            return;
        }
    }
    // The basic attack, for a low draw or when no skill could be chosen. ptStats can be used
    // without a test, because a missing row would have left ptRow null and returned above.
    if (nClass == MONSTER_BOW_HIRELING)
    {
        sSkillAt(ptGame, hHireling, ptStats->nSkillMode[0], ptStats->nSkill[0], hTarget);
        return;
    }
    // The plain attack needs a target in range. Out of range, or for any other class, the hireling
    // waits for its next think.
    if ((nClass == MONSTER_SPEAR_HIRELING || nClass == MONSTER_SHIELD_HIRELING ||
         nClass == MONSTER_GUARD_HIRELING || nClass == MONSTER_WARDEN_HIRELING) &&
        hTarget != nullptr && UnitIsInAttackRange(hHireling, hTarget, 0))
    {
        AIModeOrWait(ptGame, hHireling, MONMODE_ATTACK1, hTarget);
        return;
    }
    AIIdle(ptGame, hHireling, 10);
}
