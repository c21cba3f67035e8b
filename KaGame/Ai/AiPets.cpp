// Summoned pets: charged and timed shooters, a shuttle, an owner's caster,
// a mimic of its owner's skills, a familiar that circles its owner, a warping pet, helper pets that poison
// or support, and a guardian. They stay near their owner through the moves
// of the follow code.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// The two classes whose casts in AISupportPetThink depend on a shortage: 426 waits until the
// owner's life is below its maximum, 427 until the mana is. Other classes skip that test.
constexpr int32_t sgcLifeHelper = 426;
constexpr int32_t sgcManaHelper = 427;

void sDropEvents(SGAMEDATA* ptGame, HUNIT hUnit)
{
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
}

// Death is started as a mode change through AIOrWait, like the other actions here, so a caller has
// to return right after it instead of choosing another action.
void sDie(SGAMEDATA* ptGame, HUNIT hUnit)
{
    AIOrWait(ptGame, hUnit, AIDoModeAtPoint(ptGame, hUnit, MONMODE_DEATH, 0, 0), 10);
}

// A unit without a room counts as outside town.
bool sInTown(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom) != 0;
}

// Slots count from 1 while the array counts from 0: slot 1 reads nSkill[0]. The monster stats must
// be present and nSlot at least 1.
int32_t sSkill(const SAIPARMS* ptParms, int32_t nSlot)
{
    return ptParms->ptMonsterStats->nSkill[nSlot - 1];
}

// Uses the same 1-based slots as sSkill, so one slot number gives a skill and the mode that
// belongs to it.
int32_t sSkillMode(const SAIPARMS* ptParms, int32_t nSlot)
{
    return ptParms->ptMonsterStats->nSkillMode[nSlot - 1];
}

// The pet's own skill of a skill column, NULL when the column names no skill
// row or the pet lacks it.
HSKILL sOwnSkill(HUNIT hUnit, int32_t nSkill)
{
    // The range and row tests come first so that the owner lookup runs only with a skill that
    // exists in the table. Callers may use the skill row without a further test once this returns
    // non-NULL.
    return nSkill >= 0 && DataTablesGetSkillStats(nSkill) != nullptr
               ? SkillsGetSkillByIdAndOwner(hUnit, nSkill, 0xFFFFFFFF)
               : nullptr;
}

// The target's position is read at the moment of the call. Without a target the point is 0, 0, so
// a cast at a spot on the ground has to call AIDoSkill itself.
BOOL sSkillAt(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, int32_t nSkill, HUNIT hTarget)
{
    return AIDoSkill(ptGame, hUnit, eMode, nSkill, hTarget, hTarget != nullptr ? UnitGetPosX(hTarget) : 0,
                     hTarget != nullptr ? UnitGetPosY(hTarget) : 0);
}

// Packs one follow request for the follow code. The result tells whether a move was started, and
// callers use it to pick a fallback.
BOOL sMove(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t eKind, BOOL bRun, int32_t nSpeed,
           int32_t nParam)
{
    return AIPetMoveNearOwner(ptGame, hOwner, {hPet, eKind, bRun, nSpeed, nParam});
}

// Ahead of a walking (or faster, a running) owner; FALSE when the owner
// stands or nothing was started.
BOOL sKeepUp(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet, int32_t nRunSpeed)
{
    // Any mode other than the two walks and the run ends at the final 0, and the caller then goes
    // on with its own choices. nRunSpeed counts for a running owner alone; a walking one passes 0.
    const int32_t eMode = UnitGetMode(hOwner);
    if (eMode == PMODE_WALK || eMode == PMODE_TOWNWALK)
    {
        return sMove(ptGame, hOwner, hPet, AIPETMOVE_AHEAD, 0, 0, 0);
    }
    if (eMode == PMODE_RUN)
    {
        return sMove(ptGame, hOwner, hPet, AIPETMOVE_AHEAD, 1, nRunSpeed, 0);
    }
    return 0;
}

// The owner's target as the pet sees it.
HUNIT sOwnersTarget(SGAMEDATA* ptGame, HUNIT hOwner, SAICONTROL* ptAi)
{
    int32_t nDistance = 0;
    BOOL bInRange = 0;
    // The search runs with the owner as the searching unit but with the pet's control data.
    // Distance and range therefore belong to the owner and are thrown away; callers measure again
    // from the pet before they use the target.
    return AIFindTarget(ptGame, hOwner, ptAi, &nDistance, &bInRange);
}

// Charges of rows 101 and 104: TRUE when the pet died.
BOOL sCheckCharges(SGAMEDATA* ptGame, HUNIT hPet, SAIPARMS* ptParms, BOOL bConsume)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hOwner = AIGetOwner(hPet);
    const HROOM hOwnerRoom = hOwner != nullptr ? UnitGetRoom(hOwner) : nullptr;
    // The pet does not outlive its owner's presence in the field: a missing owner, an owner
    // without a room and an owner in town all end it.
    if (hOwnerRoom == nullptr || DungeonIsRoomInTown(hOwnerRoom))
    {
        sDie(ptGame, hPet);
        return 1;
    }
    // A negative count means not worked out yet. The first call evaluates the skill's formula at
    // the pet's skill level and later calls count down from that.
    if (ptAi->nParam2 < 0)
    {
        const int32_t nSkill = sSkill(ptParms, 1);
        HSKILL hSkill = sOwnSkill(hPet, nSkill);
        if (hSkill == nullptr)
        {
            sDie(ptGame, hPet);
            return 1;
        }
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        ptAi->nParam2 = SkillsEvalCalc(hPet, ptSkill->nCalc[3], nSkill, SkillsGetLevel(hPet, hSkill, 1));
    }
    // With a formula result of 3, three paid shots take the count to 2, 1 and 0. The third still
    // goes off, because the test comes before the subtraction; the next check finds 0 and ends the
    // pet. A formula result of 0 or less ends it at once.
    if (ptAi->nParam2 > 0)
    {
        ptAi->nParam2 -= bConsume ? 1 : 0;
        return 0;
    }
    sDie(ptGame, hPet);
    return 1;
}

} // namespace

void AIChargedPetInit(SGAMEDATA* ptGame, HUNIT, SAIPARMS* ptParms)
{
    ptParms->ptAi->nParam1 = AINow(ptGame);
    // The value must be negative to make sCheckCharges evaluate the formula. A start at 0 would
    // read as all charges spent and kill the pet at its first think.
    ptParms->ptAi->nParam2 = -1;
}

void AIChargedShooterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // This first call looks at the owner and the count without paying, so a spent pet dies even
    // when there is nothing to shoot at.
    if (sCheckCharges(ptGame, hUnit, ptParms, 0))
    {
        return;
    }
    const int32_t nSkill = sSkill(ptParms, 1);
    HSKILL hSkill = sOwnSkill(hUnit, nSkill);
    if (hSkill == nullptr)
    {
        sDie(ptGame, hUnit);
        return;
    }
    // Cleared ahead of the target search, so the state also goes away on thinks that end in a
    // wait.
    if (StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        StatsSetState(hUnit, STATE_CHANNELING, 0);
    }
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetNear(ptGame, hUnit, &nDistance, &bInRange);
    // The limit itself is already too far: with a fourth parameter of 20, a target at 19 passes
    // and one at 20 leads to the wait.
    if (hTarget == nullptr || nDistance >= AIGetAip(ptGame, ptParms, 4))
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
        return;
    }
    if (!AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    // The charge is paid after the distance and chance tests, so a think that ends in a wait costs
    // nothing. It is paid before the skill starts, whatever the start returns.
    if (sCheckCharges(ptGame, hUnit, ptParms, 1))
    {
        return;
    }
    sDropEvents(ptGame, hUnit);
    sSkillAt(ptGame, hUnit, SkillsGetMode(hSkill), nSkill, hTarget);
}

// Prefers slot 1 on a corpse close to the target and falls back to slot 2 on the target itself.
// Either attack costs one charge; a think that does neither waits without paying.
void AICorpseShooterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (sCheckCharges(ptGame, hUnit, ptParms, 0))
    {
        return;
    }
    const int32_t nSkill = sSkill(ptParms, 1);
    HSKILL hSkill = sOwnSkill(hUnit, nSkill);
    // Level 0 stands for a missing skill here, so the one test below covers both a pet without the
    // skill and a skill without levels.
    const int32_t nLevel = hSkill != nullptr ? SkillsGetLevel(hUnit, hSkill, 1) : 0;
    if (nLevel < 1)
    {
        // Without its skill it has nothing to spend its charges on.
        sDie(ptGame, hUnit);
        return;
    }
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetNear(ptGame, hUnit, &nDistance, &bInRange);
    if (hTarget == nullptr)
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    SAICONTROL* ptAi = ptParms->ptAi;
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
    // Grows linearly with level and is then halved. With parameters 10 and 2 at level 4 it gives
    // (10 + 6) / 2 = 8, and the corpse has to be nearer to the target than that, so 7 passes and 8
    // does not.
    const int32_t nReach = (ptSkill->nParam[2] + (nLevel - 1) * ptSkill->nParam[3]) / 2;
    HUNIT hCorpse = SkillsFindTargetNear(hUnit, hTarget, nSkill, nLevel);
    // nParam1 holds the id of the last corpse used, which keeps the pet from choosing the same one
    // twice running. Just one id is kept, so an earlier corpse becomes eligible again after
    // another has been used.
    if (hCorpse != nullptr && static_cast<int32_t>(UnitGetId(hCorpse)) != ptAi->nParam1 &&
        UnitGetDistanceToUnit(hCorpse, hTarget) < nReach)
    {
        if (sCheckCharges(ptGame, hUnit, ptParms, 1))
        {
            return;
        }
        // Stored after the charge is paid, so a pet that dies in the check leaves the remembered
        // id alone.
        ptAi->nParam1 = static_cast<int32_t>(UnitGetId(hCorpse));
        sSkillAt(ptGame, hUnit, MONMODE_SKILL2, nSkill, hCorpse);
        return;
    }
    // Reached when no corpse qualified. The target must be closer than the fourth parameter and
    // the chance roll must succeed, otherwise the pet waits.
    if (nDistance < AIGetAip(ptGame, ptParms, 4) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        if (sCheckCharges(ptGame, hUnit, ptParms, 1))
        {
            return;
        }
        sSkillAt(ptGame, hUnit, 14, sSkill(ptParms, 2), hTarget);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
}

void AIShuttleInit(SGAMEDATA*, HUNIT, SAIPARMS* ptParms)
{
    // nParam1 is the end time, with -1 for not set. nParam2 names the leg being walked, starting
    // with the second point. nParam3 tells whether the missile step has run.
    ptParms->ptAi->nParam1 = -1;
    ptParms->ptAi->nParam2 = 1;
    ptParms->ptAi->nParam3 = 0;
}

// Walks back and forth between the two points of its current command until its time runs out. The
// lifetime and the one-time missile are settled before the command is looked at, so the pet also
// expires without a command.
void AIShuttleThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    const int32_t nSkill = sSkill(ptParms, 1);
    HSKILL hSkill = sOwnSkill(hUnit, nSkill);
    if (hSkill == nullptr)
    {
        sDie(ptGame, hUnit);
        return;
    }
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
    const int32_t nLevel = SkillsGetLevel(hUnit, hSkill, 1);
    // The end time is fixed once, at the first think. Starting at time 1000 with a formula result
    // of 250 gives 1250; the pet still acts at 1250 and dies at the first think after it, as the
    // comparison is strict.
    if (ptAi->nParam1 < 0)
    {
        ptAi->nParam1 = AINow(ptGame) + SkillsEvalCalc(hUnit, ptSkill->nCalc[3], nSkill, nLevel);
    }
    if (ptAi->nParam1 < AINow(ptGame))
    {
        sDie(ptGame, hUnit);
        return;
    }
    HUNIT hOwner = AIGetOwner(hUnit);
    if (ptAi->nParam3 == 0)
    {
        if (ptSkill->nSrvMissileA >= 0)
        {
            // The missile is created in the owner's name, or in the pet's own when there is no
            // owner, but at the pet's position.
            HUNIT hSource = hOwner != nullptr ? hOwner : hUnit;
            HUNIT hMissile =
                SkillsCreateMissileAtTarget(ptGame, hSource, nSkill, nLevel, ptSkill->nSrvMissileA,
                                            UnitGetPosX(hUnit), UnitGetPosY(hUnit));
            if (hMissile != nullptr)
            {
                // Handed to the pet after creation, so from here on the pet and not the creating
                // unit is the missile's owner.
                UnitSetOwner(hMissile, hUnit);
                // Both ratings are added on top of what the pet already has. Running this block at
                // every think would pile them up, which is what the nParam3 test prevents.
                StatsSetUnitStat(
                    hUnit, STAT_ATTACK_RATING,
                    StatsGetUnitStat(hUnit, STAT_ATTACK_RATING, 0) + UnitGetAttackRating(hSource), 0);
                StatsSetUnitStat(hUnit, STAT_ATTACK_RATING_PERCENT,
                                 StatsGetUnitStat(hUnit, STAT_ATTACK_RATING_PERCENT, 0) +
                                     StatsGetUnitStat(hSource, STAT_ATTACK_RATING_PERCENT, 0),
                                 0);
            }
        }
        // Once only, whether or not a missile was made.
        ptAi->nParam3 = 1;
    }
    const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit);
    if (ptCommand == nullptr)
    {
        AIIdle(ptGame, hUnit, 3);
        return;
    }
    AISetPathParams(hUnit, 15, 0, 20);
    // Maps the leg to its point in the command's arguments: leg 0 walks to the pair at 0 and 1,
    // leg 1 to the pair at 2 and 3.
    const auto sLeg = [&](int32_t nWhich)
    {
        return AIWalkToPointDrop(ptGame, hUnit, ptCommand->anArgs[nWhich != 0 ? 2 : 0],
                                 ptCommand->anArgs[nWhich != 0 ? 3 : 1]);
    };
    if (sLeg(ptAi->nParam2) != 0)
    {
        return;
    }
    // A walk that does not start is taken as the end of this leg, so the pet turns round at once.
    // The new leg stays stored even if its walk fails too, and the next think begins with it.
    ptAi->nParam2 = ptAi->nParam2 != 0 ? 0 : 1;
    if (sLeg(ptAi->nParam2) != 0)
    {
        return;
    }
    // Neither point could be walked to: it wanders near the owner and waits when that fails or
    // there is no owner.
    if (hOwner == nullptr || AIWanderNear(ptGame, hUnit, hOwner, 5) == 0)
    {
        AIIdle(ptGame, hUnit, 5);
    }
}

void AIOwnerCasterThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr)
    {
        // Nobody to cast around: it waits.
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    SAICONTROL* ptAi = ptParms->ptAi;
    const bool bOwnerRuns = UnitGetMode(hOwner) == PMODE_RUN;
    // A running owner halves the scatter, so the casts land closer to a fast mover: a parameter of
    // 8 becomes 4.
    const int32_t nSpread = bOwnerRuns ? AIGetAip(ptGame, ptParms, 1) / 2 : AIGetAip(ptGame, ptParms, 1);
    // The pause between casts holds only while the owner is not running and the pet was not just
    // hit; either one lets it cast before nParam1 is reached.
    if (ptAi->nParam1 >= AINow(ptGame) && !bOwnerRuns && !AIWasJustHit(hUnit))
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    // Drawing over twice the spread and subtracting the spread centres the offset on the owner.
    // With a spread of 8 a draw of 3 becomes -5 and a draw of 12 becomes 4.
    const int32_t nDX = AIDraw(hUnit, 2 * nSpread) - nSpread;
    const int32_t nDY = AIDraw(hUnit, 2 * nSpread) - nSpread;
    ptAi->nParam1 = AINow(ptGame) + AIGetAip(ptGame, ptParms, 2);
    // Cast at a point with no target unit, because the scattered position matters and not whoever
    // stands there.
    AIDoSkill(ptGame, hUnit, MONMODE_SKILL2, SKILL_WISP_SPARKS, nullptr, UnitGetPosX(hOwner) + nDX,
              UnitGetPosY(hOwner) + nDY);
}

void AIFamiliarInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // -1 marks the number of attacks as not set. 0 would mean spent and kill the familiar at its
    // first think.
    ptParms->ptAi->nParam1 = -1;
    ptParms->ptAi->nParam2 = AIGetAip(ptGame, ptParms, 3) + 1;
    // The lowest bit of the random step picks the side to circle on, so familiars do not all start
    // the same way round.
    ptParms->ptAi->nParam3 = static_cast<int32_t>(AISeedStep(hUnit) & 1);
}

// Distance to the owner comes first, then an attack, then keeping a ring around the owner. nParam1
// counts the attacks left, nParam2 is the time after which it may attack again, and nParam3 is the
// circling side.
void AIFamiliarThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr || ptParms->ptMonsterStats == nullptr)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    if (ptAi->nParam1 == -1)
    {
        // The 3 stays when slot 1 names no valid skill. With a valid skill the owner's level in it
        // decides instead.
        ptAi->nParam1 = 3;
        const int32_t nSkill = sSkill(ptParms, 1);
        if (nSkill >= 0 && DataTablesGetSkillStats(nSkill) != nullptr)
        {
            HSKILL hOwnerSkill = SkillsGetSkillByIdAndOwner(hOwner, nSkill, 0xFFFFFFFF);
            const int32_t nLevel = hOwnerSkill != nullptr ? SkillsGetLevel(hOwner, hOwnerSkill, 1) : 0;
            const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
            // With parameters 5 and 2 an owner at level 3 gives 5 + 2 * 2 = 9 attacks. An owner
            // without the skill gives 0, which ends the familiar right below.
            ptAi->nParam1 = nLevel >= 1 ? ptSkill->nParam[4] + (nLevel - 1) * ptSkill->nParam[5] : 0;
        }
    }
    if (ptAi->nParam1 == 0)
    {
        // Spent: it dies by its own hand (the driver frees it after the event).
        SUnitDmgKillUnit(ptGame, hUnit, hUnit, 1);
        return;
    }
    const int32_t nDistance = AIGetDistance(hUnit, hOwner);
    // Beyond 50 it teleports to the owner, from 29 to 50 it moves ahead of the owner with its
    // speed bonus, and at 28 or less it may fight or circle.
    if (nDistance > 50)
    {
        AIOrWait(ptGame, hUnit, sMove(ptGame, hOwner, hUnit, AIPETMOVE_TELEPORT, 0, 0, 0), 10);
        return;
    }
    if (nDistance > 28)
    {
        AIOrWait(
            ptGame, hUnit,
            sMove(ptGame, hOwner, hUnit, AIPETMOVE_AHEAD, 0, AIGetPetSpeedBonus(ptParms->ptMonsterStats), 0),
            10);
        return;
    }
    HUNIT hTarget = ptParms->hTarget;
    // All four tests must pass for it to leave the ring. The roll is drawn before the distance is
    // compared, so a target that is too far still uses up a random draw once the time test has
    // passed.
    if (hTarget != nullptr && ptAi->nParam2 < AINow(ptGame) &&
        AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)) && ptParms->nDistance < AIGetAip(ptGame, ptParms, 5))
    {
        if (ptParms->bInRange)
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            // With a third parameter of 5 the next attack has to wait until more than 50 time
            // units have passed. The time and the count change on an attack, not on the walk
            // towards the target.
            ptAi->nParam2 = AINow(ptGame) + 10 * AIGetAip(ptGame, ptParms, 3);
            --ptAi->nParam1;
            return;
        }
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        return;
    }
    const int32_t nFar = AIGetAip(ptGame, ptParms, 1);
    const int32_t nNear = AIGetAip(ptGame, ptParms, 2);
    // Halfway between the two ring limits, and the distance it returns to when outside them.
    // Limits of 10 and 4 give 7; at exactly 10 or 4 it still counts as inside and circles.
    const int32_t nMiddle = (nFar + nNear) / 2;
    if (nDistance > nFar || nDistance < nNear)
    {
        if (AIWalkToDistanceFrom(ptGame, hUnit, ptAi, hOwner, nMiddle) == 0)
        {
            AIOrWait(ptGame, hUnit, sMove(ptGame, hOwner, hUnit, AIPETMOVE_TRAIL, 0, 0, 0), 10);
        }
        return;
    }
    // The side selects the first path parameter, 5 or 6, and the walk is made relative to the
    // owner. The parameters must be set before each move, as the two sides differ in nothing else.
    const auto sCircle = [&](int32_t nSide)
    {
        AISetPathParams(hUnit, nSide != 0 ? 5 : 6, 0, 4);
        return AIMoveUnit(ptGame, hUnit, hOwner, MONMODE_WALK, 0, 0, 1, 0);
    };
    if (sCircle(ptAi->nParam3) != 0)
    {
        return;
    }
    // Something stopped the circling, so the other side is tried and remembered for later thinks.
    // If that fails as well it goes back to the middle of the ring, and trailing the owner is the
    // last resort.
    ptAi->nParam3 = ptAi->nParam3 != 0 ? 0 : 1;
    if (sCircle(ptAi->nParam3) != 0 || AIWalkToDistanceFrom(ptGame, hUnit, ptAi, hOwner, nMiddle) != 0)
    {
        return;
    }
    AIOrWait(ptGame, hUnit, sMove(ptGame, hOwner, hUnit, AIPETMOVE_TRAIL, 0, 0, 0), 10);
}

// Works down a list in which a failed step falls through to the next: back off from a close enemy,
// warp to a distant owner, keep up with a moving one, then the general follow move or a wait.
void AIWarpingPetThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetWithin(ptGame, hUnit, ptParms->ptAi, &nDistance, &bInRange, 24);
    if (hTarget != nullptr && bInRange && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)) &&
        AIStepFromUnit(ptGame, hUnit, hTarget, 6, 1) != 0)
    {
        return;
    }
    // Now and then the target is forgotten for this think, and the move choice at the end is then
    // made without one.
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        hTarget = nullptr;
    }
    const int32_t nEdge = UnitGetDistanceToUnit(hUnit, hOwner);
    // The warp is part of the condition: if the unit cannot be placed, the pet tries to follow by
    // ordinary movement instead.
    if (nEdge > AIGetAip(ptGame, ptParms, 3) &&
        SUnitWarpUnit(ptGame, hUnit, UnitGetRoom(hOwner), UnitGetPosX(hOwner), UnitGetPosY(hOwner), 0, 0))
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    if (nEdge > AIGetAip(ptGame, ptParms, 4) && sKeepUp(ptGame, hOwner, hUnit, 60))
    {
        return;
    }
    if (!AIPetChooseMove(ptGame, hUnit, hTarget, hOwner, bInRange, ptParms, 0, 6))
    {
        AIIdle(ptGame, hUnit, 25);
    }
}

void AIHelperPetInit(SGAMEDATA*, HUNIT, SAIPARMS* ptParms)
{
    ptParms->ptAi->nParam1 = 0;
}

namespace
{

// The shared start of rows 110 and 111: TRUE when the think is over.
bool sHelperFollows(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, HUNIT hOwner, int32_t nNoOwnerWait)
{
    if (hOwner == nullptr)
    {
        AIIdle(ptGame, hUnit, nNoOwnerWait);
        return true;
    }
    // Yields true only if the teleport really started. A pet that is too far away but cannot
    // teleport goes on with its normal think. After a false result the owner is known to be
    // non-NULL, which both callers rely on.
    return UnitGetDistanceToUnit(hUnit, hOwner) >= AIGetAip(ptGame, ptParms, 5) &&
           sMove(ptGame, hOwner, hUnit, AIPETMOVE_TELEPORT, 0, 0, 6);
}

} // namespace

void AIPoisonerPetThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hOwner = AIGetOwner(hUnit);
    if (sHelperFollows(ptGame, hUnit, ptParms, hOwner, 25))
    {
        return;
    }
    // In town it just follows: the branch returns before any target search, and the move choice
    // gets no target.
    if (sInTown(hUnit))
    {
        if (!AIPetChooseMove(ptGame, hUnit, nullptr, hOwner, 0, ptParms, 0, 6))
        {
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
        }
        return;
    }
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetNear(ptGame, hUnit, &nDistance, &bInRange);
    // The limit itself is excluded. Without a target the pet can still follow its owner below, but
    // it neither approaches nor casts.
    if (hTarget != nullptr && nDistance >= AIGetAip(ptGame, ptParms, 2))
    {
        hTarget = nullptr;
    }
    // Following takes precedence; the poison logic runs only when no follow move was chosen.
    if (AIPetChooseMove(ptGame, hUnit, hTarget, hOwner, bInRange, ptParms, 0, 6))
    {
        return;
    }
    if (hTarget == nullptr)
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
        return;
    }
    // Poison would be wasted on a target that already carries it or has a resistance of exactly
    // 100, so the pet backs away and saves its cast.
    if (StatsGetState(hTarget, STATE_POISONED) != 0 ||
        StatsGetUnitStat(hTarget, STAT_POISON_RESIST, 0) == 100)
    {
        AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, AIGetAip(ptGame, ptParms, 4), 0), 10);
        return;
    }
    if (!bInRange)
    {
        AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
        return;
    }
    SAICONTROL* ptAi = ptParms->ptAi;
    const int32_t nSkill = sSkill(ptParms, 1);
    // nParam2 is the time of the last cast. With a pause of 50 and a cast at 1000, the next one is
    // possible at 1051, since the comparison is strict.
    if (nSkill >= 0 && DataTablesGetSkillStats(nSkill) != nullptr &&
        AIGetAip(ptGame, ptParms, 1) + ptAi->nParam2 < AINow(ptGame))
    {
        sSkillAt(ptGame, hUnit, sSkillMode(ptParms, 1), nSkill, hTarget);
        ptAi->nParam2 = AINow(ptGame);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
}

// Handles two units: hTarget, the enemy it may back away from, and hHelped, the unit its skill is
// cast on. The helper skill has priority, then stepping back from the enemy, then walking to the
// helped unit.
void AISupportPetThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hOwner = AIGetOwner(hUnit);
    // Without an owner it waits rather than stopping for good.
    if (sHelperFollows(ptGame, hUnit, ptParms, hOwner, 25))
    {
        return;
    }
    // A dead target is treated as none, so the pet does not back away from a corpse.
    HUNIT hTarget =
        ptParms->hTarget != nullptr && !SUnitIsDead(ptParms->hTarget) ? ptParms->hTarget : nullptr;
    const int32_t nSkill = sSkill(ptParms, 1);
    HUNIT hHelped = nullptr;
    BOOL bReach = 0;
    if (nSkill > 0 && sOwnSkill(hUnit, nSkill) != nullptr)
    {
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        const int32_t nLevel = AIGetOwnSkillLevel(hUnit, nSkill);
        // The formula result is kept between 5 and 50: a result of 0 still searches 5, and 80
        // searches 50.
        const int32_t nRadius =
            std::clamp(SkillsEvalCalc(hUnit, ptSkill->nAuraRangeCalc, nSkill, nLevel), 5, 50);
        hHelped = SkillsFindTargetInRadius(ptGame, hUnit, hOwner, nRadius);
        if (hHelped != nullptr && UnitGetDistanceToUnit(hUnit, hHelped) >= AIGetAip(ptGame, ptParms, 2))
        {
            hHelped = nullptr;
        }
        // Measured for the helped unit, not taken from the think parameters, whose range flag
        // describes the enemy.
        bReach = hHelped != nullptr && UnitIsInAttackRange(hUnit, hHelped, 0);
    }
    if (AIPetChooseMove(ptGame, hUnit, hHelped, hOwner, bReach, ptParms, 0, 6))
    {
        return;
    }
    const int32_t nClass = UnitGetClass(hUnit);
    // The shortage is read from the owner, whichever unit hHelped turns out to be. At full life or
    // mana the matching helper keeps its cast.
    const bool bNeed =
        nClass == sgcLifeHelper   ? StatsGetUnitStat(hOwner, STAT_LIFE, 0) < StatsGetMaxLife(hOwner)
        : nClass == sgcManaHelper ? StatsGetUnitStat(hOwner, STAT_MANA, 0) < StatsGetMaxMana(hOwner)
                                  : true;
    SAICONTROL* ptAi = ptParms->ptAi;
    // Same pause rule as the poisoner's: the last cast time plus the first parameter must lie
    // strictly in the past.
    if (hHelped != nullptr && bReach && bNeed && AIGetAip(ptGame, ptParms, 1) + ptAi->nParam2 < AINow(ptGame))
    {
        sSkillAt(ptGame, hUnit, MONMODE_SKILL1, nSkill, hHelped);
        ptAi->nParam2 = AINow(ptGame);
        return;
    }
    // Reached on thinks without a cast, so backing away never replaces a cast that was ready.
    if (ptParms->bInRange && hTarget != nullptr && AIChance(hUnit, 25))
    {
        AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, AIGetAip(ptGame, ptParms, 4), 0), 10);
        return;
    }
    if (hHelped != nullptr)
    {
        AIWalkToOrWait(ptGame, hUnit, hHelped, 7);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
}

// Stays near its owner in steps of distance and fights what it or its owner can find. A lost owner
// is looked up again by the id kept in nParam3.
void AIGuardianPetThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr)
    {
        // 0 means no owner was ever stored. The id is looked up among players, so the pet can
        // return to its player even after the ownership link is gone.
        HUNIT hPlayer = ptAi->nParam3 != 0
                            ? SUnitFindUnit(ptGame, UNIT_PLAYER, static_cast<uint32_t>(ptAi->nParam3))
                            : nullptr;
        if (hPlayer == nullptr || !sMove(ptGame, hPlayer, hUnit, AIPETMOVE_TELEPORT, 0, 0, 0))
        {
            AIIdle(ptGame, hUnit, 10);
        }
        return;
    }
    // Refreshed on every think with an owner, so the fallback above has the latest id.
    ptAi->nParam3 = static_cast<int32_t>(UnitGetId(hOwner));
    const int32_t nDistance = AIGetDistance(hUnit, hOwner);
    // Beyond 50 it teleports, from 29 to 50 it moves ahead at speed 100, and from 19 to 28 it
    // keeps up only with a moving owner. If that does not start it may still fight.
    if (nDistance > 50)
    {
        AIOrWait(ptGame, hUnit, sMove(ptGame, hOwner, hUnit, AIPETMOVE_TELEPORT, 0, 0, 0), 10);
        return;
    }
    if (nDistance > 28)
    {
        AIOrWait(ptGame, hUnit, sMove(ptGame, hOwner, hUnit, AIPETMOVE_AHEAD, 0, 100, 0), 10);
        return;
    }
    if (nDistance > 18 && sKeepUp(ptGame, hOwner, hUnit, 100))
    {
        return;
    }
    int32_t nTargetDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetWithin(ptGame, hUnit, ptAi, &nTargetDistance, &bInRange, 28);
    if (hTarget == nullptr || !AIHasApproachLine(hUnit, hTarget))
    {
        // The pet's own find is missing or cannot be approached, so the owner's target is tried.
        // It must be less than 28 from the pet and approachable as well; otherwise the pet has no
        // target at all.
        HUNIT hOwnerTarget = sOwnersTarget(ptGame, hOwner, ptAi);
        hTarget = hOwnerTarget != nullptr && AIGetDistance(hUnit, hOwnerTarget) < 28 &&
                          AIHasApproachLine(hUnit, hOwnerTarget)
                      ? hOwnerTarget
                      : nullptr;
        // Worked out anew because the earlier flag belonged to the target that was just replaced.
        bInRange = hTarget != nullptr && UnitIsInAttackRange(hUnit, hTarget, 0);
    }
    if (hTarget == nullptr)
    {
        // With nothing to fight it rests within 16 of the owner and moves up to the owner from 17
        // on.
        if (nDistance <= 16)
        {
            AIIdle(ptGame, hUnit, 15);
            return;
        }
        AIOrWait(ptGame, hUnit, sMove(ptGame, hOwner, hUnit, AIPETMOVE_AHEAD, 0, 0, 0), 10);
        return;
    }
    if (bInRange)
    {
        // In range the roll decides between the skill of slot 1 and a plain attack. The extra
        // think after the first parameter's time is scheduled for the plain attack alone.
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIOrWait(ptGame, hUnit, AIDoSkillNow(ptGame, hUnit, sSkill(ptParms, 1), hTarget, 0, 0), 10);
            return;
        }
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 1));
        return;
    }
    // A successful roll gives the approach the pet speed bonus. The walk itself starts either way.
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        AISetPathParams(hUnit, 0, AIGetPetSpeedBonus(ptParms->ptMonsterStats), 40);
    }
    AIOrWait(ptGame, hUnit, AIWalkToUnitPlain(ptGame, hUnit, hTarget), 10);
}

namespace
{

constexpr int32_t sgcEventKindModeEnd = 0;

} // namespace

// Serves two kinds of pet. The loyal hound has its teleport in slot 1; the others have a corpse
// skill there and their teleport in slot 2. The hound also fights closer to its owner, while the
// others may break off to visit a corpse.
void AICompanionThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    const bool bMain = UnitGetClass(hUnit) == MONSTER_LOYAL_HOUND;
    const int32_t nTeleportSlot = bMain ? 1 : 2;
    const int32_t nTeleport = sSkill(ptParms, nTeleportSlot);
    const bool bCanTeleport = nTeleport >= 0 && DataTablesGetSkillStats(nTeleport) != nullptr;
    HUNIT hOwner = AIGetOwner(hUnit);
    // Casts at the player's position without a target unit, then queues a mode end event and the
    // next think. In each call the event delay is shorter than the wait, 6 against 8 or 4 or 2
    // against 10, so the mode end is due before the pet thinks again.
    const auto sTeleportTo = [&](HUNIT hPlayer, int32_t nEventDelay, int32_t nWait)
    {
        AIDoSkill(ptGame, hUnit, sSkillMode(ptParms, nTeleportSlot), nTeleport, nullptr, UnitGetPosX(hPlayer),
                  UnitGetPosY(hPlayer));
        EventAddUnitEvent(ptGame, hUnit, sgcEventKindModeEnd, AINow(ptGame) + nEventDelay, 0, 0);
        AIScheduleThink(ptGame, hUnit, nWait);
    };
    if (hOwner == nullptr)
    {
        HUNIT hPlayer = ptAi->nParam3 != 0
                            ? SUnitFindUnit(ptGame, UNIT_PLAYER, static_cast<uint32_t>(ptAi->nParam3))
                            : nullptr;
        // With no owner the stored id serves to find the player again. Teleporting is the one way
        // back, so a pet that cannot do it waits.
        if (hPlayer != nullptr && bCanTeleport)
        {
            sTeleportTo(hPlayer, 6, 8);
            return;
        }
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    ptAi->nParam3 = static_cast<int32_t>(UnitGetId(hOwner));
    if (sInTown(hUnit))
    {
        if (!AIPetChooseMove(ptGame, hUnit, nullptr, hOwner, 0, ptParms, 0, 6))
        {
            AIIdle(ptGame, hUnit, 33);
        }
        return;
    }
    const int32_t nReach = AIGetAip(ptGame, ptParms, 4);
    int32_t nDistance = AI_NO_DISTANCE;
    BOOL bInRange = 0;
    HUNIT hTarget = AIFindTargetWithin(ptGame, hUnit, ptAi, &nDistance, &bInRange, nReach);
    if (hTarget == nullptr || !AIHasApproachLine(hUnit, hTarget))
    {
        HUNIT hOwnerTarget = sOwnersTarget(ptGame, hOwner, ptAi);
        // The reach is measured from the hound itself, but for the other pets from their owner.
        const bool bTake =
            hOwnerTarget != nullptr &&
            (bMain ? AIGetDistance(hUnit, hOwnerTarget) < nReach && !AIHasApproachLine(hUnit, hOwnerTarget)
                   : AIGetDistance(hOwner, hOwnerTarget) < nReach && AIHasApproachLine(hUnit, hOwnerTarget));
        if (bTake)
        {
            hTarget = hOwnerTarget;
            bInRange = UnitIsInAttackRange(hUnit, hTarget, 0);
        }
    }
    // The other pets give up a target when both they and the target are out of the owner's reach.
    // If one of the two is still near, the fight goes on.
    if (!bMain && hTarget != nullptr && UnitGetDistanceToUnit(hOwner, hUnit) > nReach &&
        UnitGetDistanceToUnit(hOwner, hTarget) > nReach)
    {
        hTarget = nullptr;
    }
    const int32_t nOwnerEdge = UnitGetDistanceToUnit(hOwner, hUnit);
    if (bCanTeleport && nOwnerEdge > 50)
    {
        sTeleportTo(hOwner, bMain ? 4 : 2, 10);
        return;
    }
    // bTried tells a failed follow move from one that was not called for, since bMoved is 0 in
    // both cases.
    BOOL bMoved = 0;
    bool bTried = false;
    if (nOwnerEdge > AIGetAip(ptGame, ptParms, 5))
    {
        bMoved = sMove(ptGame, hOwner, hUnit, AIPETMOVE_AHEAD, 1, 100, 0);
        bTried = true;
    }
    else if (nOwnerEdge > (bMain ? AIGetAip(ptGame, ptParms, 3) : nReach))
    {
        const int32_t eMode = UnitGetMode(hOwner);
        if (eMode == PMODE_WALK || eMode == PMODE_TOWNWALK || eMode == PMODE_RUN)
        {
            bMoved = sKeepUp(ptGame, hOwner, hUnit, 100);
            bTried = true;
        }
    }
    // A started move ends the think for both kinds. After a failed one the hound goes on to fight,
    // while the others wait 10.
    if (bTried && (bMoved || !bMain))
    {
        if (!bMoved)
        {
            AIIdle(ptGame, hUnit, 10);
        }
        return;
    }
    if (AIPetChooseMove(ptGame, hUnit, hTarget, hOwner, bInRange, ptParms, 1, 6))
    {
        return;
    }
    const int32_t nCorpseSkill = sSkill(ptParms, 1);
    // A sated pet ignores corpses. Otherwise it looks for one on a lucky roll, when it has no
    // target, or when nParam1 says it is already on its way to one.
    if (!bMain && nCorpseSkill >= 0 && DataTablesGetSkillStats(nCorpseSkill) != nullptr &&
        StatsGetState(hUnit, STATE_SATED) == 0 &&
        (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)) || hTarget == nullptr || ptAi->nParam1 != 0))
    {
        HUNIT hCorpse = SkillsFindTargetInRadius(ptGame, hUnit, hOwner, 10);
        // Nearer than half the reach: with a reach of 20 a corpse at 9 is taken and one at 10 is
        // not.
        if (hCorpse != nullptr && UnitGetDistanceToUnit(hCorpse, hUnit) < nReach / 2)
        {
            if (UnitIsInAttackRange(hUnit, hCorpse, 0))
            {
                ptAi->nParam1 = 0;
                sSkillAt(ptGame, hUnit, sSkillMode(ptParms, 1), nCorpseSkill, hCorpse);
                return;
            }
            // An enemy in range keeps the pet in the fight. It runs to a corpse only when there is
            // nobody to hit from where it stands.
            if (hTarget == nullptr || !bInRange)
            {
                // Marks the trip as under way, so the next think looks for the corpse again
                // without needing the roll.
                ptAi->nParam1 = 1;
                ptAi->nParam2 = static_cast<int32_t>(UnitGetId(hCorpse));
                AIOrWait(ptGame, hUnit, AIRunToUnitPlain(ptGame, hUnit, hCorpse), 10);
                return;
            }
        }
    }
    // A think that gets this far made no use of a corpse, so the trip is dropped and the roll
    // counts again.
    ptAi->nParam1 = 0;
    if (hTarget == nullptr)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AIWanderOrWait(ptGame, hUnit, 10);
            return;
        }
        AIIdle(ptGame, hUnit, 15);
        return;
    }
    if (bInRange)
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        AIScheduleThink(ptGame, hUnit, AIGetAip(ptGame, ptParms, 1));
        return;
    }
    // The hound chases a target only within reach of the owner. The others need no such test,
    // having dropped distant targets above.
    if (!bMain || UnitGetDistanceToUnit(hOwner, hTarget) < nReach)
    {
        AISetPathParams(hUnit, 0, AIGetPetSpeedBonus(ptParms->ptMonsterStats), 0);
        AIOrWait(ptGame, hUnit, AIRunToUnitPlain(ptGame, hUnit, hTarget), 10);
        return;
    }
    // The hound leaves the target alone and closes up to its owner, or waits if it is already
    // within 10.
    if (nOwnerEdge > 10)
    {
        AIOrWait(ptGame, hUnit, AIWalkKeepDistance(ptGame, hUnit, hOwner, 8, 6), 15);
        return;
    }
    AIIdle(ptGame, hUnit, 15);
}

// ---------------------------------------------------------------------------
// The mimic: copies its owner's two active skills, with fatigue
// ---------------------------------------------------------------------------

namespace
{

constexpr int32_t sgcAiTypeBuff = 1;
constexpr int32_t sgcAiTypeCurse = 2;
constexpr int32_t sgcNormalDifficulty = 0;
constexpr int32_t sgcHardestDifficulty = NUM_DIFFICULTIES - 1;

// An aip column of a fixed difficulty, whatever the game's.
int32_t sAipAt(const SAIPARMS* ptParms, int32_t nParam, int32_t nDifficulty)
{
    // Parameters count from 1, as with the skill slots. Missing monster stats read as 0, which the
    // callers then clamp to a usable value.
    return ptParms->ptMonsterStats != nullptr ? ptParms->ptMonsterStats->nAiParam[nParam - 1][nDifficulty]
                                              : 0;
}

int32_t sFatigueScale(const SAIPARMS* ptParms)
{
    // The clamp keeps the fatigue ceilings built from it usable: a cell of 0 gives 1 and so
    // ceilings of 32 and 64, while 256 gives 8192 and 16384.
    return std::clamp(sAipAt(ptParms, 8, sgcHardestDifficulty), 1, 256);
}

bool sHasFlag(const SSKILLSTATS* ptSkill, int32_t eFlag)
{
    // The flags are spread over 32-bit words: flag 37 is bit 5 of word 1.
    return ((ptSkill->dwFlags[eFlag / 32] >> (eFlag % 32)) & 1) != 0;
}

bool sHasState(HUNIT hUnit, int32_t nState)
{
    // A NULL unit and a state of 0 or less both count as not having the state, so skill columns
    // can be passed in unchecked.
    return hUnit != nullptr && nState > 0 && StatsGetState(hUnit, nState) != 0;
}

// A charge-up skill whose state holds 3 or more charges has nothing to add.
bool sChargesFull(HUNIT hPet, const SSKILLSTATS* ptSkill)
{
    if (!sHasFlag(ptSkill, SKILLFLAG_PROGRESSIVE) || !sHasState(hPet, ptSkill->nAuraState))
    {
        return false;
    }
    // A missing list or an unset stat column counts as not full, so the skill stays available.
    SSTATLIST* ptList = StatsGetListByState(hPet, ptSkill->nAuraState);
    return ptList != nullptr && ptSkill->nAuraStat[0] >= 0 &&
           StatsGetListStat(ptList, ptSkill->nAuraStat[0], 0) >= 3;
}

// The pet's copy of the owner's skill at the mimic's level for it.
HSKILL sCopySkill(HUNIT hPet, HUNIT hOwner, HSKILL hOwnerSkill, int32_t nSummonLevel)
{
    const int32_t nSkill = SkillsGetType(hOwnerSkill, __FILE__, __LINE__);
    // Both shares are rounded down separately: summon level 10 and owner level 15 give 3 + 7 = 10.
    // Levels 1 and 1 give 0 + 0, which the lower bound raises to 1.
    const int32_t nLevel = std::max(1, nSummonLevel / 3 + SkillsGetLevel(hOwner, hOwnerSkill, 1) / 2);
    SkillsSetLevel(hPet, nSkill, nLevel, 0, __FILE__, __LINE__);
    return SkillsGetSkillByIdAndOwner(hPet, nSkill, 0xFFFFFFFF);
}

} // namespace

// Tells whether a pet may use a skill with regard to what it summons. Unknown skills are refused
// and skills without a summon are allowed; a summoning skill is refused without a pet to judge by
// or when it would make the pet's own class.
BOOL AIPetMayUseSummonSkill(SGAMEDATA*, HUNIT hOwner, HUNIT hPet, int32_t nSkill)
{
    const SSKILLSTATS* ptSkill = nSkill >= 0 ? DataTablesGetSkillStats(nSkill) : nullptr;
    if (ptSkill == nullptr)
    {
        return 0;
    }
    // An empty summon cell is read as -1: no summon either.
    if (ptSkill->nSummon <= 0)
    {
        return 1;
    }
    if (hPet == nullptr || ptSkill->nSummon == static_cast<int32_t>(UnitGetClass(hPet)))
    {
        return 0;
    }
    // Under a player the pet type counts too: a skill whose type is the one this pet is registered
    // under is refused, even if it summons another class. Other owners skip this test.
    if (ptSkill->nPetType >= 0 && DataTablesGetPetTypeStats(ptSkill->nPetType) != nullptr &&
        hOwner != nullptr && UnitGetType(hOwner) == UNIT_PLAYER)
    {
        return PlayerPetsGetPetType(hOwner, UnitGetId(hPet)) == ptSkill->nPetType ? 0 : 1;
    }
    return 1;
}

// The fixed conditions come first, then the random ones. A yes for anything but the plain blow
// also raises the fatigue in nParam2, so ask only when the skill will be used on a yes.
BOOL AIMimicCanUseSkill(SGAMEDATA* ptGame, HUNIT hPet, HUNIT hOwner, HSKILL hSkill, int32_t nSkill,
                        const SAIPARMS* ptParms)
{
    const SSKILLSTATS* ptSkill = nSkill >= 0 ? DataTablesGetSkillStats(nSkill) : nullptr;
    if (hSkill == nullptr || ptSkill == nullptr || hOwner == nullptr || ptParms == nullptr ||
        ptParms->ptAi == nullptr)
    {
        return 0;
    }
    // Only a character's own class skills are copied (a monster owner has none).
    if (UnitGetType(hOwner) != UNIT_PLAYER ||
        ptSkill->nCharClass != static_cast<int32_t>(UnitGetClass(hOwner)) ||
        !AIPetMayUseSummonSkill(ptGame, hOwner, hPet, nSkill))
    {
        return 0;
    }
    const int32_t eAiType = ptSkill->nAiType;
    const bool bMelee = eAiType == 4 || eAiType == 13;
    // Types 4 and 13 are accepted only with the target in range and the other types only with it
    // out of range, so the same skill can be usable on one think and refused on the next.
    if ((ptParms->bInRange != 0) != bMelee)
    {
        return 0;
    }
    const bool bHasAura = sHasState(hPet, ptSkill->nAuraState);
    if (eAiType == sgcAiTypeBuff && bHasAura)
    {
        return 0;
    }
    const bool bNeedsTarget =
        eAiType == 2 || eAiType == 4 || eAiType == 5 || eAiType == 11 || eAiType == 12 || eAiType == 13;
    if (ptParms->hTarget == nullptr && bNeedsTarget)
    {
        return 0;
    }
    // A curse is held back while the target already carries its state, or the pet itself has the
    // skill's aura state.
    if (eAiType == sgcAiTypeCurse && (bHasAura || sHasState(ptParms->hTarget, ptSkill->nAuraTargetState)))
    {
        return 0;
    }
    if (sChargesFull(hPet, ptSkill))
    {
        return 0;
    }
    // The plain blow is free of the mana, time and fatigue tests below and leaves the fatigue as
    // it is.
    if (nSkill == SKILL_PLAIN_BLOW)
    {
        return 1;
    }
    SAICONTROL* ptAi = ptParms->ptAi;
    const int32_t nMana = SkillsGetManaCost(nSkill, SkillsGetLevel(hPet, hSkill, 1));
    // Costly skills fail more often: a cost of 25 gives 40, so rolls above 60 are refused, and a
    // cost of 63 gives 100, so any roll above 0 is. nParam1 is the earliest time for the next
    // skill.
    if (AIRoll(hPet) > 100 - nMana * 160 / 100 || AINow(ptGame) < ptAi->nParam1)
    {
        return 0;
    }
    // Fatigue: every use makes the next less likely, costly skills more so.
    const int32_t nFloor = std::clamp(sAipAt(ptParms, 8, sgcNormalDifficulty), 1, 128);
    // Fatigue outside the allowed span starts again at the floor, also when it was too high: with
    // a scale of 4, a value of 129 exceeds 128 and falls back.
    if (ptAi->nParam2 < nFloor || ptAi->nParam2 > 32 * sFatigueScale(ptParms))
    {
        ptAi->nParam2 = nFloor;
    }
    const int32_t nDraw = ptAi->nParam2 > 0 ? AIDraw(hPet, ptAi->nParam2) : 0;
    if (nDraw > AIRoll(hPet))
    {
        return 0;
    }
    // The higher the summon level in nParam3, the slower fatigue grows. For a cost of 10, level 1
    // adds 319 * 10 / 101 = 31 and level 20 adds 300 * 10 / 120 = 25.
    ptAi->nParam2 += (320 - ptAi->nParam3) * nMana / std::max(1, ptAi->nParam3 + 100);
    return 1;
}

void AIMimicInit(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // Level 1 stands when the owner or the summon skill cannot be found. The value feeds the level
    // of the copied skills, the chance of a plain attack and the growth of fatigue.
    ptParms->ptAi->nParam3 = 1;
    HUNIT hOwner = AIGetOwner(hUnit);
    HSKILL hSummon = hOwner != nullptr ? sOwnSkill(hOwner, AIGetAip(ptGame, ptParms, 8)) : nullptr;
    if (hSummon != nullptr)
    {
        ptParms->ptAi->nParam3 = SkillsGetLevel(hOwner, hSummon, 1);
    }
}

void AIMimicThink(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    sDropEvents(ptGame, hUnit);
    HUNIT hOwner = AIGetOwner(hUnit);
    if (hOwner == nullptr)
    {
        AIIdle(ptGame, hUnit, 100);
        return;
    }
    // Fatigue wears off at each think with an owner. The added 1 makes it fall even when the
    // parameter is 0.
    ptAi->nParam2 -= AIGetAip(ptGame, ptParms, 4) + 1;
    if (ptAi->nParam2 < 0 || ptAi->nParam2 > 64 * sFatigueScale(ptParms))
    {
        ptAi->nParam2 = 0;
    }
    // A working copy, so the target can be dropped for this think without changing the caller's
    // parameters. The move choice and the skill test both get this copy.
    SAIPARMS tParms = *ptParms;
    // The target must lie within the first parameter of the pet and within the second of the
    // owner, which keeps the mimic from being drawn away.
    if (tParms.hTarget != nullptr &&
        (tParms.nDistance > AIGetAip(ptGame, ptParms, 1) ||
         UnitGetDistanceToUnit(tParms.hTarget, hOwner) > AIGetAip(ptGame, ptParms, 2)))
    {
        tParms.hTarget = nullptr;
        tParms.bInRange = 0;
    }
    HUNIT hTarget = tParms.hTarget;
    if (AIPetChooseMove(ptGame, hUnit, hTarget, hOwner, tParms.bInRange, &tParms, 0, 6))
    {
        return;
    }
    HSKILL hOwnerRight = UnitGetRightSkill(hOwner);
    HSKILL hOwnerLeft = UnitGetLeftSkill(hOwner);
    if (hTarget == nullptr || hOwnerRight == nullptr || hOwnerLeft == nullptr)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    // Both skills are copied again on each think that gets here, so the pet follows when its owner
    // selects other skills or gains levels.
    const std::array<HSKILL, 2> ahCopies{sCopySkill(hUnit, hOwner, hOwnerLeft, ptAi->nParam3),
                                         sCopySkill(hUnit, hOwner, hOwnerRight, ptAi->nParam3)};
    if (ahCopies[0] == nullptr || ahCopies[1] == nullptr)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    // 0 the left copy, 1 the right one, 2 the plain attack.
    int32_t nChoice = (AIRoll(hUnit) & 1) != 0 ? 0 : 1;
    const int32_t nAttackChance =
        std::clamp(AIGetAip(ptGame, ptParms, 3) - 2 * std::max(1, ptAi->nParam3), 5, 100);
    if (tParms.bInRange && AIChance(hUnit, nAttackChance))
    {
        nChoice = 2;
    }
    const auto sUsable = [&](int32_t nWhich)
    {
        HSKILL hSkill =
            nWhich == 2 ? SkillsGetSkillByIdAndOwner(hUnit, SKILL_PLAIN_BLOW, 0xFFFFFFFF) : ahCopies[nWhich];
        const int32_t nSkill = nWhich == 2 ? SKILL_PLAIN_BLOW : SkillsGetType(hSkill, __FILE__, __LINE__);
        return AIMimicCanUseSkill(ptGame, hUnit, hOwner, hSkill, nSkill, &tParms) != 0;
    };
    if (!sUsable(nChoice))
    {
        // One other choice is tried: a refused left copy leads to the right one, and a refused
        // right copy or plain attack to the left. If that is refused too, the plain attack is
        // taken without asking again.
        nChoice = nChoice == 0 ? 1 : 0;
        if (!sUsable(nChoice))
        {
            nChoice = 2;
        }
    }
    HSKILL hSkill = nChoice == 2 ? sOwnSkill(hUnit, SKILL_PLAIN_BLOW) : ahCopies[nChoice];
    if (hSkill == nullptr)
    {
        // A pet that lacks the plain attack is taught it at level 1 here, so the fallback normally
        // has something to use.
        SkillsSetLevel(hUnit, SKILL_PLAIN_BLOW, 1, 0, __FILE__, __LINE__);
        hSkill = sOwnSkill(hUnit, SKILL_PLAIN_BLOW);
    }
    if (hSkill == nullptr)
    {
        AIIdle(ptGame, hUnit, 25);
        return;
    }
    const int32_t nSkill = SkillsGetType(hSkill, __FILE__, __LINE__);
    // A hand-to-hand skill out of range turns into a run at the target, and nParam1 is left alone
    // because nothing was cast.
    if (SkillsGetRangeType(hUnit, hSkill) == SKILLRANGE_H2H && !tParms.bInRange)
    {
        AIOrWait(ptGame, hUnit, AIRunToUnitPlain(ptGame, hUnit, hTarget), 10);
        return;
    }
    if (!sSkillAt(ptGame, hUnit, SkillsGetMode(hSkill), nSkill, hTarget))
    {
        return;
    }
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
    const int32_t nLevel = std::max(1, SkillsGetLevel(hUnit, hSkill, 1));
    const int32_t nDelay =
        ptSkill->nDelay != SKILL_FORMULA_NONE ? SkillsEvalCalc(hUnit, ptSkill->nDelay, nSkill, nLevel) : 0;
    // The pause is 18 plus a third of the skill's own delay: a delay of 75 gives 18 + 25 = 43. It
    // is set after a plain attack too, but holds back only the copied skills.
    ptAi->nParam1 = AINow(ptGame) + 18 + nDelay / 3;
}
