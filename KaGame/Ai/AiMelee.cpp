// The plain melee thinks: walk up to the target and hit it, with at most a
// second attack mode, a circle or a pause, plus the steps every think shares
// (chances on the monster's seed, the attack-mode choice, the numbered skills
// of the monster's class and the run bonus).
#include <algorithm>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"

namespace
{

// Monsters of row 3 standing on this level always run at their target.

} // namespace

// ---------------------------------------------------------------------------
// Shared steps
// ---------------------------------------------------------------------------

BOOL AIChance(HUNIT hUnit, int32_t nPercent)
{
    // The comparison is strict: with 30, a roll of 29 succeeds and a roll of 30 fails. Each call
    // makes a new roll, so two chances in a row are independent.
    return AIRoll(hUnit) < nPercent;
}

// The aip value named by nParam is the chance of the first attack mode. With 70, a roll of 69
// gives the first attack and a roll of 70 the second.
void AIAttackByAip(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, int32_t nParam)
{
    const int32_t eMode =
        AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, nParam) ? MONMODE_ATTACK2 : MONMODE_ATTACK1;
    AIDoModeAtUnit(ptGame, hUnit, eMode, ptParms->hTarget);
}

// Slots count from 1, while the table's array counts from 0. The answer is -1 without a monster
// row or for a slot out of range; otherwise the table's value is passed on unchanged.
int32_t AIGetClassSkill(const SAIPARMS* ptParms, int32_t nSlot)
{
    if (ptParms->ptMonsterStats == nullptr || nSlot < 1 || nSlot > NUM_MONSTER_SKILLS)
    {
        return -1;
    }
    return ptParms->ptMonsterStats->nSkill[nSlot - 1];
}

// Callers must have seen a skill in this slot through AIGetClassSkill, because the mode column is
// read here without a check of the row or the slot. Without a target the skill is aimed at the
// monster's own position.
BOOL AIUseClassSkill(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, int32_t nSlot, HUNIT hTarget)
{
    const int32_t nSkill = AIGetClassSkill(ptParms, nSlot);
    const int32_t eMode = ptParms->ptMonsterStats->nSkillMode[nSlot - 1];
    const int32_t nX = hTarget != nullptr ? UnitGetPosX(hTarget) : UnitGetPosX(hUnit);
    const int32_t nY = hTarget != nullptr ? UnitGetPosY(hTarget) : UnitGetPosY(hUnit);
    return AIDoSkill(ptGame, hUnit, eMode, nSkill, hTarget, nX, nY);
}

// How much faster the monster runs than it walks, in percent, from 0 to 120. A velocity of 5 and a
// run of 8 give 160 and so a bonus of 60. A velocity of 4 and a run of 12 give 300, which is held
// at 120.
int32_t AIGetRunBonus(const SMONSTERSTATS* ptStats)
{
    // Also keeps the division below from dividing by zero.
    if (ptStats == nullptr || ptStats->nVelocity <= 0)
    {
        return 0;
    }
    const int32_t nQuotient = ptStats->nRun * 100 / ptStats->nVelocity;
    if (nQuotient <= 100)
    {
        return 0;
    }
    return nQuotient >= 220 ? 120 : nQuotient - 100;
}

// Ends a think that tried an action. When nothing started, the idle makes sure that the monster
// thinks again after nFrames. The result tells the caller whether the action started.
BOOL AIOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nStarted, int32_t nFrames)
{
    if (nStarted == 0)
    {
        AIIdle(ptGame, hUnit, nFrames);
        return 0;
    }
    return 1;
}

// This and the next three helpers pair one action with a wait of 10 frames for the case that it
// does not start, so a think may return right after calling them.
void AIModeOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eMode, HUNIT hTarget)
{
    AIOrWait(ptGame, hUnit, AIDoModeAtUnit(ptGame, hUnit, eMode, hTarget), 10);
}

void AIWalkToOrWait(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nFlags)
{
    AIOrWait(ptGame, hUnit, AIWalkToUnit(ptGame, hUnit, hTarget, nFlags), 10);
}

void AICircleOrWait(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nDistance)
{
    AIOrWait(ptGame, hUnit, AICircleTarget(ptGame, hUnit, hTarget, nDistance, 0), 10);
}

void AIWanderOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius)
{
    AIOrWait(ptGame, hUnit, AIWander(ptGame, hUnit, nRadius), 10);
}

// A NULL unit is answered with false, so callers need no test of their own.
BOOL AIIsMonster(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER;
}

// Leaves out the square root, so results must be compared with squared ranges: offsets 3 and 4
// give 25, and a range of 25 becomes 625.
int32_t AIGetSquaredDistance(HUNIT hA, HUNIT hB)
{
    // The squares are summed in 64 bits. An offset of 50000 alone gives 2500000000, too much for
    // 32 bits. The cap at AI_NO_DISTANCE brings the sum back into range before the cast.
    const int64_t nDX = UnitGetPosX(hA) - UnitGetPosX(hB);
    const int64_t nDY = UnitGetPosY(hA) - UnitGetPosY(hB);
    return static_cast<int32_t>(std::min<int64_t>(nDX * nDX + nDY * nDY, AI_NO_DISTANCE));
}

// Gives -1 for a class without a row in the monster table.
int32_t AIGetBaseId(HUNIT hUnit)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    return ptRow != nullptr ? ptRow->nBaseId : -1;
}

// The result says whether the class has a skill in the slot, not whether the skill started. No
// wait is scheduled here in either case.
BOOL AITrySkill(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, int32_t nSlot, HUNIT hTarget)
{
    if (AIGetClassSkill(ptParms, nSlot) < 0)
    {
        return 0;
    }
    AIUseClassSkill(ptGame, hUnit, ptParms, nSlot, hTarget);
    return 1;
}

// Level 0 stands both for an invalid skill number and for a skill the monster does not have.
int32_t AIGetOwnSkillLevel(HUNIT hUnit, int32_t nSkill)
{
    if (nSkill < 0)
    {
        return 0;
    }
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkill, 0xFFFFFFFF);
    return hSkill != nullptr ? SkillsGetLevel(hUnit, hSkill, 1) : 0;
}

// ---------------------------------------------------------------------------
// The thinks
// ---------------------------------------------------------------------------

// Row 2: walks up to its target and strikes with either attack, idling between blows by chance.
void AIThinkRow2(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (ptParms->bInRange)
    {
        // aip3 is the chance to strike at all, and aip4, used below, then splits the blows between
        // the two attack modes. A failed strike and a failed walk both idle for aip2 frames.
        if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 3))
        {
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
            return;
        }
        AIAttackByAip(ptGame, hUnit, ptParms, 4);
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
}

// Row 3: strikes in range; otherwise wanders, or runs at its target when near, hit or on level 17.
void AIThinkRow3(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (ptParms->bInRange)
    {
        AIAttackByAip(ptGame, hUnit, ptParms, 4);
        return;
    }
    // A monster that was just hit skips the distance test and the roll and goes straight to the
    // run below.
    if (!AIWasJustHit(hUnit))
    {
        // The roll is made only for a target nearer than aip2, so a distant target draws nothing
        // from the seed.
        const BOOL bRun = ptParms->nDistance < AIGetAip(ptGame, ptParms, 2) &&
                          AIChance(hUnit, AIGetAip(ptGame, ptParms, 1));
        HROOM hRoom = UnitGetRoom(hUnit);
        // On this level a failed roll or a distant target still ends in a run. A monster without a
        // room is treated as standing on another level and wanders.
        if (!bRun && (hRoom == nullptr || DungeonGetRoomLevelId(hRoom) != LEVEL_DROWNED_CATACOMBS))
        {
            AIWander(ptGame, hUnit, 3);
            return;
        }
    }
    // Set before the run starts, so that the run is made with these path values.
    AISetPathParams(hUnit, 0, 100, 0);
    AIRunToUnitPlain(ptGame, hUnit, ptParms->hTarget);
}

// Row 9: strikes in range, or closes in on its target up to 12 subtiles at a time.
void AIThinkRow9(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // A failed roll in either branch falls through to the shared idle at the end, so the pause is
    // aip2 frames in and out of reach alike.
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
            return;
        }
    }
    else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIWalkKeepDistance(ptGame, hUnit, ptParms->hTarget, 12, 0);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
}

// Rows 12 and 19: the plain fighter: walks up to its target and strikes, idling by chance.
void AIThinkRow12(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // Built like row 9, with aip3 as the chance to strike and aip1 as the chance to approach, but
    // it walks right up to the target instead of closing in by limited steps.
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
            return;
        }
    }
    else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
}

// Row 38: walks up and strikes, pausing after every blow.
void AIThinkRow38(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    if (ptParms->bInRange)
    {
        // nParam1 is 1 right after a blow. The next think in reach then skips the roll, clears the
        // mark and pauses, so two blows never follow each other without a pause between them.
        if (ptAi->nParam1 == 0 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            ptAi->nParam1 = 1;
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
            return;
        }
        ptAi->nParam1 = 0;
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    // Leaving reach clears the mark too, so a monster that has just walked up may strike without
    // pausing first.
    ptAi->nParam1 = 0;
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 1);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
}

// Row 39: walks up and strikes with its first two skills or its attack, pausing between blows.
void AIThinkRow39(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    if (!ptParms->bInRange)
    {
        // Forgets earlier blows once the target is out of reach, so the first think back in reach
        // strikes without a roll.
        ptAi->nParam1 = 0;
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
        return;
    }
    // Only blows after the first depend on aip1. The mark stays set after a pause, so every later
    // think in reach rolls again.
    if (ptAi->nParam1 != 0 && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 1))
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    ptAi->nParam1 = 1;
    // The rolls are made one after the other. With aip5 at 30 and aip6 at 50, the first skill gets
    // 30 percent, the second half of the remaining 70, so 35, and the plain attack the last 35. A
    // missing skill leaves its share to the later choices.
    if (AIGetClassSkill(ptParms, 1) >= 0 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 5)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, ptParms->hTarget);
        return;
    }
    if (AIGetClassSkill(ptParms, 2) >= 0 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 6)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 2, ptParms->hTarget);
        return;
    }
    AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
}

// Row 47: strikes or circles its target in range; closes in or walks up from afar.
void AIThinkRow47(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
            return;
        }
        // Rolled only after the strike roll failed, so aip4 is a share of what aip2 leaves over.
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
        {
            AICircleTarget(ptGame, hUnit, ptParms->hTarget, 2, 0);
            return;
        }
    }
    else
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIWalkKeepDistance(ptGame, hUnit, ptParms->hTarget, 8, 1);
            return;
        }
        // Rolls against aip1 a second time. With 60, the monster closes in with 60 percent, walks
        // right up with 60 percent of the remaining 40, so 24, and idles with the last 16.
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7);
            return;
        }
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
}

// Row 69: waits a moment after each change of state, then walks up and strikes.
void AIThinkRow69(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    // The mark is never cleared here, so the five frames are waited once for as long as the AI
    // control keeps its value.
    if (ptAi->nParam1 == 0)
    {
        ptAi->nParam1 = 1;
        AIIdle(ptGame, hUnit, 5);
        return;
    }
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    // aip3 is the chance to approach. A failed roll waits a fixed 10 frames, while a failed strike
    // above waits aip2 frames.
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7);
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

// Row 72: follows its target on a following path and strikes.
void AIThinkRow72(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    // Strike and approach have separate pauses in this row: aip2 after a failed strike roll, aip4
    // after a failed approach roll.
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        AIWalkToUnitType13(ptGame, hUnit, ptParms->hTarget, 7);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
}

// Row 87: stands still and strikes only what comes into range.
void AIThinkRow87(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // No walk is ever started. The range is simply looked at again every 40 frames, which is also
    // the longest a target can stand in reach unnoticed by this branch.
    if (!ptParms->bInRange)
    {
        AIIdle(ptGame, hUnit, 40);
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
}

// Row 97: strikes once, then only pauses until its state changes.
void AIThinkRow97(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // The mark is tested before the range, so after the blow it no longer matters where the target
    // is.
    if (ptParms->ptAi->nParam1 != 0)
    {
        AIIdle(ptGame, hUnit, 50);
        return;
    }
    if (!ptParms->bInRange)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    // Set before the attack starts, so the very next think already finds the blow spent.
    ptParms->ptAi->nParam1 = 1;
    AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
}

// Row 98: walks up and strikes; the more it is hurt, the faster it walks.
void AIThinkRow98(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (ptParms->bInRange)
    {
        AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
        return;
    }
    // The clamp keeps the value passed below between 0 and 50, even if the life percentage lies
    // outside 0 to 100. At 40 percent life it is 30, at full life 0.
    const int32_t nLife = std::clamp(AIGetLifePercent(hUnit), 0, 100);
    AISetPathParams(hUnit, 0, (100 - nLife) / 2, 0);
    AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 7);
}

// Walks to its target, and once in reach starts a countdown that ends in its own death mode.
// nParam1 holds the frame at which the countdown ends, and 0 means that it has not begun.
void AIThinkState15(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    const uint32_t dwNow = ptGame->dwFrame;
    if (ptAi->nParam1 != 0)
    {
        // Strictly later than the stored frame: a countdown begun at frame 1000 with aip5 at 50
        // ends at the first think after frame 1050. Until then the monster only idles, even if the
        // target moves away.
        if (static_cast<uint32_t>(ptAi->nParam1) < dwNow)
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_DEATH, ptParms->hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    if (ptParms->bInRange)
    {
        // Only the end frame is stored here. The following thinks, aip2 frames apart, watch for
        // it, so the death can come up to about one such pause late.
        ptAi->nParam1 = static_cast<int32_t>(dwNow + static_cast<uint32_t>(AIGetAip(ptGame, ptParms, 5)));
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 0);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
}

// Row 123: attacks in place now and then, whether or not a target is near.
void AIThinkRow123(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // The target is passed as NULL on purpose, since the range is never looked at. The roll
    // against aip1 alone decides between an attack and a wait of 15 frames.
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, nullptr);
        return;
    }
    AIIdle(ptGame, hUnit, 15);
}

// Row 125: walks up and strikes, or fires its first skill in its second attack mode.
void AIThinkRow125(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (ptParms->bInRange)
    {
        // aip1 decides whether anything is done in reach, and aip3 then chooses the skill over the
        // plain attack. With 80 and 25, the skill comes in 20 percent of the thinks and the attack
        // in 60.
        if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 1))
        {
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
            return;
        }
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            HUNIT hTarget = ptParms->hTarget;
            // Calls AIDoSkill directly because the mode is fixed to the second attack here, where
            // AIUseClassSkill would take it from the class's mode column.
            AIDoSkill(ptGame, hUnit, MONMODE_ATTACK2, AIGetClassSkill(ptParms, 1), hTarget,
                      UnitGetPosX(hTarget), UnitGetPosY(hTarget));
            return;
        }
        AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK1, ptParms->hTarget);
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        AIWalkToUnitPlain(ptGame, hUnit, ptParms->hTarget);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
}

// Uses fixed chances instead of the class's aip values: 95 percent to strike with the second
// attack mode in reach, 89 percent to walk closer otherwise. Either failed roll ends in the same
// wait of 10 frames.
void AIThinkState14(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, 95))
        {
            AIDoModeAtUnit(ptGame, hUnit, MONMODE_ATTACK2, ptParms->hTarget);
            return;
        }
    }
    else if (AIChance(hUnit, 89))
    {
        AIWalkToUnit(ptGame, hUnit, ptParms->hTarget, 0);
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}
