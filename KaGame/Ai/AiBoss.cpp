// End bosses: every player of the act near the boss gets a threat score
// (toughness, damage, skills, wounds, whether the boss sees him and whether
// he keeps near the boss's home), the best one becomes the target, and one
// of a fixed set of actions is drawn by weights that depend on reach, sight,
// the boss's and the target's life and how far the fight strays from home.
// The boss may split off a weaker copy of itself; boss and copy know each
// other by id, and a copy whose boss is gone dies.
#include <algorithm>
#include <array>
#include <cstdint>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// Exclusive: a player at exactly 55 is already culled, and the units listed behind him are skipped
// with him.
constexpr int32_t sgcCullRange = 55;
// Used for scoring only. AIBossChooseAction compares with its own 75 and 100, so changing this
// value leaves the action weights alone.
constexpr int32_t sgcHomeRange = 75;
constexpr int32_t sgcAlternativeRange = 5;
constexpr int32_t sgcPathTypeTowardUnit = 2;
constexpr uint32_t sgcBlockedByBoss = 0x40;
constexpr int32_t sgcPatternBoss = 2;
constexpr int32_t sgcThinkEvery = 25;
constexpr int32_t sgcCloneScatter = 24;
constexpr uint32_t sgcCloneFlags = 0x04000000 | UNIT_MASK_SPAWNNOITEM;
constexpr uint16_t sgcEventCodeClone = 16;

bool sIsType(HUNIT hUnit, int32_t eType)
{
    return hUnit != nullptr && UnitGetType(hUnit) == eType;
}

int32_t sDifficulty(const SGAMEDATA* ptGame)
{
    // Anything above 2 is treated as 2, so the callers need to tell apart only 0, 1 and 2.
    return std::min<int32_t>(ptGame->bDifficulty, 2);
}

int32_t sStat(HUNIT hUnit, int32_t nStat)
{
    return StatsGetUnitStat(hUnit, nStat, 0);
}

// The attack rank of a skill times its level (0 for none).
int32_t sSkillRank(HUNIT hUnit, HSKILL hSkill)
{
    const SSKILLSTATS* ptSkill = hSkill != nullptr ? SkillsGetData(hSkill) : nullptr;
    // A skill of rank 3 at level 10 answers 30. A skill without a data row counts as none.
    return ptSkill != nullptr ? ptSkill->nAttackRank * SkillsGetLevel(hUnit, hSkill, 1) : 0;
}

// The point of the home command (FALSE without one).
BOOL sHomePoint(const SAICOMMAND* ptHome, int32_t* pnX, int32_t* pnY)
{
    if (ptHome == nullptr)
    {
        return 0;
    }
    *pnX = ptHome->anArgs[0];
    *pnY = ptHome->anArgs[1];
    return 1;
}

// Whether the target strays beyond nRange of the home point (never
// without a home command).
BOOL sFarFromHome(HUNIT hTarget, const SAICOMMAND* ptHome, int32_t nRange)
{
    int32_t nX = 0;
    int32_t nY = 0;
    return hTarget != nullptr && sHomePoint(ptHome, &nX, &nY) &&
           AIGetEdgeDistanceToPoint(hTarget, nX, nY) > nRange;
}

// The score is a weighted mean of seven parts, built so that a high value means an attractive
// target. A monster of low threat answers 0, and everything else answers at least 1. sOffer relies
// on that difference, since it accepts only scores above 0.
int32_t sScoreWithHome(HUNIT hBoss, HUNIT hTarget, const SAICOMMAND* ptHome, int32_t nHomeRange)
{
    if (sIsType(hTarget, UNIT_MONSTER))
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hTarget));
        // A score of 0 is still counted by sOffer but can never become the best, so such monsters
        // raise the candidate count without being chosen.
        if (ptRow == nullptr || ptRow->nThreat <= 1)
        {
            return 0;
        }
    }
    int32_t nHome = 0;
    int32_t nX = 0;
    int32_t nY = 0;
    // The bonus needs both halves: the boss is outside the range and the target inside it. It
    // favours targets that lead the boss back; without a home point it stays 0.
    if (sHomePoint(ptHome, &nX, &nY) && AIGetEdgeDistanceToPoint(hBoss, nX, nY) > nHomeRange &&
        AIGetEdgeDistanceToPoint(hTarget, nX, nY) < nHomeRange)
    {
        nHome = 100;
    }
    // The weights 4 + 8 + 1 + 1 + 1 add up to the divisor 15, so this is a mean. With 50 physical,
    // 10 magic and 75 in each of the other three: (200 + 80 + 225) / 15 = 33.
    const int32_t nArmour = (4 * sStat(hTarget, STAT_DAMAGE_RESIST_PERCENT) +
                             8 * sStat(hTarget, STAT_MAGIC_RESIST) + sStat(hTarget, STAT_FIRE_RESIST) +
                             sStat(hTarget, STAT_LIGHTNING_RESIST) + sStat(hTarget, STAT_COLD_RESIST)) /
                            15;
    // Only the poison figure is divided by 256, before it joins the sum. Maximum damage 60, fire
    // 20 and poison 2560 give (60 + 20 + 10) / 2 = 45.
    const int32_t nDamage =
        (sStat(hTarget, STAT_MAX_DAMAGE) + sStat(hTarget, STAT_FIRE_MAX_DAMAGE) +
         sStat(hTarget, STAT_LIGHTNING_MAX_DAMAGE) + sStat(hTarget, STAT_MAGIC_MAX_DAMAGE) +
         sStat(hTarget, STAT_COLD_MAX_DAMAGE) + sStat(hTarget, STAT_POISON_MAX_DAMAGE) / 256) /
        2;
    // A chilled target is slowed: it draws the boss.
    const int32_t nChilled = StatsGetState(hTarget, STATE_CHILLED) != 0 ? 100 : 0;
    const int32_t nWounded = AIGetLifePercent(hTarget) < 20 ? 100 : 0;
    // Reading the left and right skill asserts on a unit without a skill list, so every unit that
    // is scored must have one.
    const int32_t nSkills =
        (sSkillRank(hTarget, UnitGetLeftSkill(hTarget)) + sSkillRank(hTarget, UnitGetRightSkill(hTarget))) /
        4;
    // Reach is worth more than mere sight, and a target that is neither reachable nor seen gets
    // nothing here.
    int32_t nSight = 0;
    if (UnitIsInAttackRange(hBoss, hTarget, 0))
    {
        nSight = 100;
    }
    else if (AIHasLineOfSight(hBoss, hTarget))
    {
        nSight = 75;
    }
    // The weights 5 + 5 + 1 + 2 + 2 + 4 + 3 add up to 22. A wounded target in reach with armour
    // 30, damage 40 and skills 25, not chilled and without the home bonus, scores (500 + 30 + 80 +
    // 50 + 300) / 22 = 43.
    const int32_t nScore =
        (5 * (nHome + nSight) + nArmour + 2 * nDamage + 2 * nSkills + 4 * nChilled + 3 * nWounded) / 22;
    // Negative resistances can pull the sum below zero; the floor of 1 keeps such a target
    // eligible.
    return std::max(nScore, 1);
}

// Running result of one target search. The best score starts at 0, so a candidate has to score at
// least 1 to be taken, while the count includes every candidate offered.
struct SBOSSSEARCH
{
    HUNIT hBest = nullptr;
    int32_t nBest = 0;
    int32_t nCount = 0;
};

void sOffer(SBOSSSEARCH* ptSearch, HUNIT hCandidate, int32_t nScore)
{
    ++ptSearch->nCount;
    // Strictly greater, so on a tie the candidate offered first stays; the order in which the
    // lists are walked decides.
    if (nScore > ptSearch->nBest)
    {
        ptSearch->hBest = hCandidate;
        ptSearch->nBest = nScore;
    }
}

// Whether a path from the boss toward the unit has no steps (the path is
// left aimed at it).
BOOL sPathHasNoSteps(HUNIT hBoss, HUNIT hUnit)
{
    HPATH hPath = hBoss->hPath;
    // A boss without a path, or no unit to reach, counts as unreachable, which lets the caller
    // fall back on its alternative.
    if (hPath == nullptr || hUnit == nullptr)
    {
        return 1;
    }
    PathSetTargetUnit(hPath, hUnit);
    PathSetType(hPath, sgcPathTypeTowardUnit);
    return PathUpdate(hPath, hBoss, 0) <= 0 || PathGetNumSteps(hPath) <= 0;
}

// Draws an index with a chance proportional to its weight. For the weights {0, 50, 30} the sum is
// 80; a draw of 60 passes the running sums 0 and 50 and stops at 80, index 2. Zero and negative
// weights do not move the running sum, so they cannot win.
int32_t sWeightedChoice(HUNIT hUnit, const int32_t* pnWeights, int32_t nCount, int32_t nNone)
{
    int32_t nSum = 0;
    for (int32_t i = 0; i < nCount; ++i)
    {
        nSum += std::max(pnWeights[i], 0);
    }
    // When nothing has weight no random number is drawn. The running sum then stays at 0, never
    // exceeds the draw, and the loop falls through to nNone.
    const int32_t nDraw = nSum > 0 ? AIDraw(hUnit, nSum) : 0;
    int32_t nRunning = 0;
    for (int32_t i = 0; i < nCount; ++i)
    {
        nRunning += std::max(pnWeights[i], 0);
        if (nRunning > nDraw)
        {
            return i;
        }
    }
    return nNone;
}

BOOL sStandsOnBossBlock(HUNIT hBoss)
{
    HROOM hRoom = UnitGetRoom(hBoss);
    return hRoom != nullptr && CollisionIsBlockedWithPattern(hRoom, UnitGetPosX(hBoss), UnitGetPosY(hBoss),
                                                             sgcPatternBoss, sgcBlockedByBoss) != 0;
}

// nCount holds every candidate offered, not just players, so two or more settle it at once.
// Otherwise the player scaling at the boss's room must also report fewer than two players.
BOOL sAlone(SGAMEDATA* ptGame, HUNIT hBoss, int32_t nCount)
{
    if (nCount >= 2)
    {
        return 0;
    }
    SMONSTERSCALING tScaling{};
    MonsterGetPlayerScaling(ptGame, UnitGetRoom(hBoss), hBoss, &tScaling);
    return tScaling.nPlayerCount < 2;
}

// Looks for the room that contains a point, first the unit's own and then its near rooms. Null
// means that the unit is in no room or that the point lies outside all of these; both callers then
// give up on the point.
HROOM sRoomHolding(HUNIT hUnit, int32_t nX, int32_t nY)
{
    HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr || DungeonTestCoordsContain(&hRoom->tCoords, nX, nY))
    {
        return hRoom;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    DungeonGetNearRooms(hRoom, &phNear, &nNear);
    for (int32_t i = 0; i < nNear; ++i)
    {
        if (phNear[i] != nullptr && DungeonTestCoordsContain(&phNear[i]->tCoords, nX, nY))
        {
            return phNear[i];
        }
    }
    return nullptr;
}

// Makes a copy only while the boss has no other living minion and no other living owner. Whatever
// the outcome, the boss idles at the end, so the caller need not handle a failed attempt.
void sSpawnClone(SGAMEDATA* ptGame, HUNIT hBoss, SAICONTROL* ptAi)
{
    int32_t nMinions = 0;
    AIForEachMinion(hBoss, hBoss, &nMinions, AIBossCountOthers);
    HUNIT hOwner = SUnitGetOwner(ptGame, hBoss);
    // The boss is its own group owner once it has made a copy: only another
    // live owner holds it back.
    const BOOL bOwned = hOwner != nullptr && hOwner != hBoss && !SUnitIsDead(hOwner);
    if (nMinions == 0 && !bOwned && DataTablesGetMonStats(MONSTER_EMBERHULK_DOUBLE) != nullptr)
    {
        // The copy appears around the unit the boss's path is aimed at, or around the boss itself
        // when there is none. Subtracting half the scatter centres the drawn offset on that point.
        HUNIT hAim = hBoss->hPath != nullptr ? SUnitGetPathTarget(ptGame, hBoss) : nullptr;
        const int32_t nX = (hAim != nullptr ? UnitGetPosX(hAim) : UnitGetPosX(hBoss)) +
                           AIDraw(hBoss, sgcCloneScatter) - sgcCloneScatter / 2;
        const int32_t nY = (hAim != nullptr ? UnitGetPosY(hAim) : UnitGetPosY(hBoss)) +
                           AIDraw(hBoss, sgcCloneScatter) - sgcCloneScatter / 2;
        HROOM hRoom = sRoomHolding(hBoss, nX, nY);
        HUNIT hClone = hRoom != nullptr ? MonSpawnAt(ptGame, hRoom, nX, nY, MONSTER_EMBERHULK_DOUBLE,
                                                     MONMODE_NEUTRAL, -1, 0)
                                        : nullptr;
        if (hClone != nullptr)
        {
            hClone->dwFlags |= sgcCloneFlags;
            AIScheduleThink(ptGame, hClone, 15);
            // The boss becomes the owner of its own group before the copy joins it; both then
            // carry the boss's id as group owner.
            AISetOwner(ptGame, hBoss, UnitGetId(hBoss), UNIT_MONSTER, 1, 0);
            AIAddMinion(ptGame, hBoss, hClone);
            AISetOwner(ptGame, hClone, UnitGetId(hBoss), UNIT_MONSTER, 1, 0);
            // Maximum and current life are both cut to a third, so the copy starts with the boss's
            // wounds: 4500 of 9000 becomes 1500 of 3000.
            StatsSetUnitStat(hClone, STAT_MAX_LIFE, sStat(hBoss, STAT_MAX_LIFE) / 3, 0);
            StatsSetUnitStat(hClone, STAT_LIFE, sStat(hBoss, STAT_LIFE) / 3, 0);
            StatsSetUnitStat(hClone, STAT_LIFE_REGEN_PER_FRAME, 0, 0);
            // The two records name each other. AIBossCloneThink asks for the copy's owner to learn
            // whether its boss still lives, and the owner test above finds a living copy through
            // the boss's.
            UnitSetOwner(hClone, hBoss);
            UnitSetOwner(hBoss, hClone);
            SUnitQueueEventCode(hBoss, sgcEventCodeClone, nullptr);
            // Counts the copies made; AIBossChooseRangedAction lowers the weight of action 15 with
            // it.
            ++ptAi->nParam2;
        }
    }
    AIIdle(ptGame, hBoss, 5);
}

// nSlot counts from 1 while the row's arrays count from 0, so slot 5 uses index 4. Passing 0 would
// read before the arrays.
void sSkillColumn(SGAMEDATA* ptGame, HUNIT hBoss, const SMONSTERSTATS* ptRow, int32_t nSlot, HUNIT hTarget,
                  int32_t nX, int32_t nY)
{
    AIDoSkill(ptGame, hBoss, ptRow->nSkillMode[nSlot - 1], ptRow->nSkill[nSlot - 1], hTarget, nX, nY);
}

// Without a target the skill is aimed at the boss's own position, which makes a null target valid
// here.
void sAtTarget(SGAMEDATA* ptGame, HUNIT hBoss, int32_t eMode, int32_t nSkill, HUNIT hTarget)
{
    const int32_t nX = hTarget != nullptr ? UnitGetPosX(hTarget) : UnitGetPosX(hBoss);
    const int32_t nY = hTarget != nullptr ? UnitGetPosY(hTarget) : UnitGetPosY(hBoss);
    AIDoSkill(ptGame, hBoss, eMode, nSkill, hTarget, nX, nY);
}

// Action 14: a spot on the far side of the boss from the target.
BOOL sRetreat(SGAMEDATA* ptGame, HUNIT hBoss, const SMONSTERSTATS* ptRow, HUNIT hTarget)
{
    const int32_t nOwnX = UnitGetPosX(hBoss);
    const int32_t nOwnY = UnitGetPosY(hBoss);
    int32_t nDistance = UnitGetDistanceToUnit(hBoss, hTarget);
    // Units that touch can be at distance 0, which must not reach the divisions below.
    nDistance = nDistance == 0 ? 1 : nDistance;
    // Extends the line from target through boss. With the boss at x 100, the target at 90 and a
    // distance of 10, the spot is 100 + 10 * 25 / 10 = 125. Multiplying before dividing keeps the
    // fraction from being lost early.
    int32_t nX = nOwnX + (nOwnX - UnitGetPosX(hTarget)) * 25 / nDistance;
    int32_t nY = nOwnY + (nOwnY - UnitGetPosY(hTarget)) * 25 / nDistance;
    HROOM hRoom = sRoomHolding(hBoss, nX, nY);
    // The point goes in by address, so the skill is used at whatever spot the search leaves in nX
    // and nY.
    if (hRoom == nullptr || !MonSpawnFindPosition(ptGame, hRoom, nullptr, UnitGetClass(hBoss), &nX, &nY, 0))
    {
        return 0;
    }
    sSkillColumn(ptGame, hBoss, ptRow, 5, nullptr, nX, nY);
    return 1;
}

} // namespace

// Falls back on index 1 when no weight is positive, which AIBossDoAction carries out as idling.
int32_t AIWeightedChoice(HUNIT hUnit, const int32_t* pnWeights, int32_t nCount)
{
    return sWeightedChoice(hUnit, pnWeights, nCount, 1);
}

int32_t AIWeightedChoiceOr(HUNIT hUnit, const int32_t* pnWeights, int32_t nCount, int32_t nNone)
{
    return sWeightedChoice(hUnit, pnWeights, nCount, nNone);
}

BOOL AIBossCullTarget(HUNIT hBoss, HUNIT hTarget)
{
    // A missing boss or target is never scored.
    if (hBoss == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    return hTarget->bActNum == hBoss->bActNum &&
           AIGetDistanceToPoint(hTarget, UnitGetPosX(hBoss), UnitGetPosY(hBoss)) < sgcCullRange;
}

int32_t AIBossScoreTarget(HUNIT hBoss, HUNIT hTarget, const SAICOMMAND* ptHome)
{
    return sScoreWithHome(hBoss, hTarget, ptHome, sgcHomeRange);
}

int32_t AIBossScoreTargetWithin(HUNIT hBoss, HUNIT hTarget, const SAICOMMAND* ptHome, int32_t nHomeRange)
{
    return sScoreWithHome(hBoss, hTarget, ptHome, nHomeRange);
}

HUNIT AIBossChooseTargetBy(SGAMEDATA* ptGame, HUNIT hBoss, int32_t* pnScore, int32_t* pnCount,
                           const SAICOMMAND* ptHome, PFNAIBOSSCULL pfnCull, PFNAIBOSSSCORE pfnScore)
{
    SBOSSSEARCH tSearch;
    *pnScore = 0;
    *pnCount = 0;
    // Without a cull or a boss nobody may be scored.
    if (pfnCull == nullptr || pfnScore == nullptr || hBoss == nullptr)
    {
        return nullptr;
    }
    const uint8_t bAct = hBoss->bActNum;
    for (int32_t nList = 0; nList < TARGETS_PLAYER_LISTS; ++nList)
    {
        const STARGETNODE* ptNode = ptGame->ptTargetLists[nList];
        if (ptNode == nullptr)
        {
            continue;
        }
        // The head of a list speaks for the whole list: if it is culled, the units behind it are
        // skipped too. If it passes, they are scored without a cull of their own.
        HUNIT hPlayer = ptNode->hUnit;
        // A list headed by anything but a player is passed over.
        if (!sIsType(hPlayer, UNIT_PLAYER) || !pfnCull(hBoss, hPlayer))
        {
            continue;
        }
        const int32_t eMode = UnitGetMode(hPlayer);
        const BOOL bDead = eMode == PMODE_DEATH || eMode == PMODE_DEAD;
        // A dead player is offered with score 0, so he is counted but not chosen, and the units
        // behind him are still scored.
        sOffer(&tSearch, hPlayer, bDead ? 0 : pfnScore(hBoss, hPlayer, ptHome));
        for (ptNode = ptNode->ptNext; ptNode != nullptr; ptNode = ptNode->ptNext)
        {
            if (ptNode->hUnit != nullptr)
            {
                sOffer(&tSearch, ptNode->hUnit, pfnScore(hBoss, ptNode->hUnit, ptHome));
            }
        }
    }
    for (const STARGETNODE* ptNode = ptGame->ptTargetLists[TARGETS_LIST_PLAYERSIDE]; ptNode != nullptr;
         ptNode = ptNode->ptNext)
    {
        // Here only the act is compared; pfnCull and its distance limit are not applied.
        if (ptNode->hUnit != nullptr && ptNode->hUnit->bActNum == bAct)
        {
            sOffer(&tSearch, ptNode->hUnit, pfnScore(hBoss, ptNode->hUnit, ptHome));
        }
    }
    // Neutral units are kept apart from tSearch, so they neither raise the count nor compete with
    // the other candidates.
    HUNIT hAlternative = nullptr;
    int32_t nAlternative = 0;
    for (const STARGETNODE* ptNode = ptGame->ptTargetLists[TARGETS_LIST_NEUTRAL]; ptNode != nullptr;
         ptNode = ptNode->ptNext)
    {
        if (ptNode->hUnit != nullptr && ptNode->hUnit->bActNum == bAct)
        {
            const int32_t nScore = pfnScore(hBoss, ptNode->hUnit, ptHome);
            if (nScore > nAlternative)
            {
                hAlternative = ptNode->hUnit;
                nAlternative = nScore;
            }
        }
    }
    if (hAlternative != nullptr &&
        AIGetDistanceToPoint(hBoss, UnitGetPosX(hAlternative), UnitGetPosY(hAlternative)) <=
            sgcAlternativeRange &&
        (tSearch.hBest == nullptr ||
         (!UnitIsInAttackRange(hBoss, tSearch.hBest, 0) && sPathHasNoSteps(hBoss, tSearch.hBest))))
    {
        // Only the unit is replaced; the score and count handed back still describe the first two
        // passes.
        tSearch.hBest = hAlternative;
    }
    *pnScore = tSearch.nBest;
    *pnCount = tSearch.nCount;
    return tSearch.hBest;
}

HUNIT AIBossChooseTarget(SGAMEDATA* ptGame, HUNIT hBoss, int32_t* pnScore, int32_t* pnCount,
                         const SAICOMMAND* ptHome, PFNAIBOSSCULL pfnCull)
{
    return AIBossChooseTargetBy(ptGame, hBoss, pnScore, pnCount, ptHome, pfnCull, AIBossScoreTarget);
}

BOOL AIBossTargetHasEscapeSkill(HUNIT hTarget)
{
    for (HSKILL hSkill : {UnitGetRightSkill(hTarget), UnitGetLeftSkill(hTarget)})
    {
        if (hSkill == nullptr)
        {
            continue;
        }
        const int32_t nSkill = SkillsGetType(hSkill, __FILE__, __LINE__);
        const int32_t nLevel = SkillsGetLevel(hTarget, hSkill, 1);
        // The first two skills count at any level, the other two only from level 4 and level 8.
        // One match in either hand is enough.
        if (nSkill == SKILL_FOLD_STEP || nSkill == SKILL_RIME_COCOON ||
            (nSkill == SKILL_SOOT_SCREEN && nLevel >= 4) || (nSkill == SKILL_GUST_STRIDE && nLevel >= 8))
        {
            return 1;
        }
    }
    return 0;
}

// Callback for AIForEachMinion. pArgument is the unit to leave out, and the result is only added
// to, so the caller must start it at zero.
void AIBossCountOthers(HUNIT hMinion, void* pArgument, int32_t* pnResult)
{
    if (hMinion != nullptr && hMinion != pArgument)
    {
        const int32_t eMode = UnitGetMode(hMinion);
        if (eMode != MONMODE_DEATH && eMode != MONMODE_DEAD)
        {
            ++*pnResult;
        }
    }
}

// The first call fixes the home at the spot where the unit stands at that moment; later calls find
// the stored command, so the home does not move along with the unit.
SAICOMMAND* AIBossGetHome(SGAMEDATA* ptGame, HUNIT hBoss)
{
    SAICOMMAND* ptHome = AIFindCommand(hBoss, AI_COMMAND_HOME, 0);
    if (ptHome == nullptr)
    {
        SAICOMMAND tHome{};
        tHome.eType = AI_COMMAND_HOME;
        tHome.anArgs[0] = UnitGetPosX(hBoss);
        tHome.anArgs[1] = UnitGetPosY(hBoss);
        AIPushCommand(ptGame, hBoss, &tHome);
        // Looked up again because tHome is a local and must not be handed out. Should the lookup
        // still fail, the null answer is accepted by sHomePoint, which treats it as no home.
        ptHome = AIFindCommand(hBoss, AI_COMMAND_HOME, 0);
    }
    return ptHome;
}

int32_t AIBossChooseRangedAction(SGAMEDATA* ptGame, SAICONTROL* ptAi, HUNIT hBoss, HUNIT hTarget,
                                 int32_t nCount, BOOL bFar, BOOL bVeryFar, int32_t nScore)
{
    const int32_t nDifficulty = sDifficulty(ptGame);
    // The index is the action number that AIBossDoAction understands. Actions 0, 7 and 10 keep
    // weight 0 throughout, so they are not drawn at range.
    std::array<int32_t, 16> an{0, 0, 5, 5, 5, 0, 5, 0, 40, 40, 0, 70, 80, 60, 20, 0};
    // The more wounded the boss, the more often it idles: at 40 percent life the weight is 185 on
    // difficulty 0 and 160 above it, against 125 and 100 at full life.
    an[1] = (nDifficulty == 0 ? 125 : 100) + 100 - AIGetLifePercent(hBoss);
    if (nDifficulty == 0)
    {
        an[13] = 40;
    }
    // Gives 20 before the first copy, 10 after one and 0 from the second on.
    an[15] = std::max(0, (2 - ptAi->nParam2) * 10);
    const int32_t nDistance = AIGetDistance(hBoss, hTarget);
    // The distance steps build on each other: at 36 both this and the next block apply, so actions
    // 11 and 13 drop to 0 while 6 and 14 rise.
    if (nDistance > 35)
    {
        an[6] = 15;
        an[13] = 0;
    }
    if (nDistance > 25)
    {
        an[14] = 30;
        an[11] = 0;
    }
    if (nCount < 2)
    {
        // May leave -10 when the target is far away; sWeightedChoice reads a negative weight as 0.
        an[11] -= 10;
    }
    if (nCount > 3)
    {
        an[13] += 25;
    }
    if (nScore > 60)
    {
        an[8] = 70;
    }
    // Must follow the score test, since it overrides the 70 given there: a lone opponent never
    // draws action 8 from this table.
    if (sAlone(ptGame, hBoss, nCount))
    {
        an[8] = 0;
    }
    if (bFar)
    {
        an[2] = 0;
        an[3] = 25;
        an[6] += 25;
        an[14] += 35;
    }
    else if (AIBossTargetHasEscapeSkill(hTarget))
    {
        an[6] += 30;
        an[11] += 10;
        an[14] += 15;
    }
    if (bVeryFar)
    {
        // The only place where the walk home gets a weight in this table. Since 100 lies beyond
        // 75, bVeryFar implies bFar.
        an[5] = 60;
    }
    return AIWeightedChoice(hBoss, an.data(), static_cast<int32_t>(an.size()));
}

// Settles the cases in a fixed order: a forced action, no target, a target in reach, one in sight,
// and one out of sight. The last three each start from a weight table of their own and adjust it
// before the draw.
int32_t AIBossChooseAction(SGAMEDATA* ptGame, HUNIT hBoss, SAICONTROL* ptAi, HUNIT hTarget, int32_t nScore,
                           int32_t nCount, const SAICOMMAND* ptHome)
{
    // A nonzero nParam1 overrides everything, even a missing target. It is not checked here,
    // because AIBossDoAction idles on numbers it does not know.
    if (ptAi->nParam1 != 0)
    {
        return ptAi->nParam1;
    }
    if (hTarget == nullptr)
    {
        // Without a target the boss wanders off if it stands on such a block. Otherwise it either
        // uses the cleave on its own spot or idles.
        if (sStandsOnBossBlock(hBoss))
        {
            return 4;
        }
        return AIRoll(hBoss) < 8 ? 9 : 1;
    }
    const int32_t nDifficulty = sDifficulty(ptGame);
    const BOOL bFar = sFarFromHome(hTarget, ptHome, 75);
    const BOOL bVeryFar = sFarFromHome(hTarget, ptHome, 100);
    const BOOL bSight = AIHasLineOfSight(hBoss, hTarget);
    const BOOL bChilled = StatsGetState(hTarget, STATE_CHILLED) != 0;
    if (UnitIsInAttackRange(hBoss, hTarget, 0))
    {
        // Action 10, the plain attack, dominates: before any adjustment it holds 150 of a total of
        // 380, about 39 percent.
        std::array<int32_t, 16> an{0, 50, 0, 0, 0, 0, 0, 0, 20, 30, 150, 10, 10, 70, 40, 0};
        if (nDifficulty == 0)
        {
            an[1] = 75;
            an[13] = 45;
        }
        if (AIGetLifePercent(hTarget) < 33)
        {
            an[10] += 50;
        }
        an[1] += 100 - AIGetLifePercent(hBoss);
        if (bChilled)
        {
            an[8] = an[13] = an[11] = 0;
        }
        if (!bSight)
        {
            an[11] = an[13] = an[12] = 0;
        }
        return AIWeightedChoice(hBoss, an.data(), static_cast<int32_t>(an.size()));
    }
    if (bSight)
    {
        return AIBossChooseRangedAction(ptGame, ptAi, hBoss, hTarget, nCount, bFar, bVeryFar, nScore);
    }
    // Action 15 stays 0 here and in the table for reach, so unless nParam1 forces it, a copy comes
    // only from the ranged table.
    std::array<int32_t, 16> an{0, 100, 20, 20, 20, 0, 20, 0, 80, 70, 0, 0, 0, 0, 0, 0};
    if (nDifficulty == 0)
    {
        an[1] = 125;
    }
    if (nCount < 2)
    {
        an[2] = 45;
        an[10] = 25;
    }
    an[1] += 100 - AIGetLifePercent(hBoss);
    if (bFar)
    {
        an[2] = an[6] = 0;
        an[3] += 15;
        an[11] += 25;
        an[13] += 25;
    }
    else if (AIBossTargetHasEscapeSkill(hTarget))
    {
        // Actions 13 and 14 start at 0 in this table, so an escape skill alone is what brings in
        // the retreat here.
        an[13] += 50;
        an[14] += 50;
    }
    if (bVeryFar)
    {
        an[5] += 60;
    }
    return AIWeightedChoice(hBoss, an.data(), static_cast<int32_t>(an.size()));
}

void AIBossDoAction(SGAMEDATA* ptGame, HUNIT hBoss, const SAIBOSSACTION& tAction)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hBoss));
    // A class without a stats row does nothing at all; the think functions still schedule their
    // next turn.
    if (ptRow == nullptr)
    {
        return;
    }
    HUNIT hTarget = tAction.hTarget;
    const int32_t nDifficulty = sDifficulty(ptGame);
    switch (tAction.nAction)
    {
    case 1:
        // The pause shrinks with difficulty: 35, then 15, then 5.
        AIIdle(ptGame, hBoss, nDifficulty == 0 ? 35 : nDifficulty == 1 ? 15 : 5);
        return;
    case 2:
    case 6:
        AIOrWait(ptGame, hBoss, AIWalkKeepDistance(ptGame, hBoss, hTarget, 12, 0), 5);
        return;
    case 3:
        AIOrWait(ptGame, hBoss, AICircleTarget(ptGame, hBoss, hTarget, 6, 1), 5);
        return;
    case 4:
        AIOrWait(ptGame, hBoss, AIWander(ptGame, hBoss, 16), 5);
        return;
    case 5:
    {
        int32_t nX = 0;
        int32_t nY = 0;
        if (sHomePoint(tAction.ptHome, &nX, &nY))
        {
            AIOrWait(ptGame, hBoss, AIWalkToPoint(ptGame, hBoss, nX, nY), 5);
        }
        else
        {
            AIIdle(ptGame, hBoss, 5);
        }
        return;
    }
    case 8:
        // Index 5 serves targets that are not players and players with less maximum mana than
        // life, say 200 against 300. Other players get index 6, as do all players when index 5 is
        // empty.
        if (hTarget == nullptr)
        {
            AIIdle(ptGame, hBoss, 5);
        }
        else if (ptRow->nSkill[5] > 0 &&
                 (StatsGetUnitStat(hTarget, STAT_MAX_MANA, 0) < sStat(hTarget, STAT_MAX_LIFE) ||
                  !sIsType(hTarget, UNIT_PLAYER)))
        {
            sAtTarget(ptGame, hBoss, ptRow->nSkillMode[5], ptRow->nSkill[5], hTarget);
        }
        else if (ptRow->nSkill[6] >= 1 && sIsType(hTarget, UNIT_PLAYER))
        {
            sAtTarget(ptGame, hBoss, ptRow->nSkillMode[6], ptRow->nSkill[6], hTarget);
        }
        return;
    case 9:
        // Action 9 is also chosen when there is no target, so it has to go through sAtTarget,
        // which accepts null.
        sAtTarget(ptGame, hBoss, MONMODE_SKILL2, SKILL_WARLORD_CLEAVE, hTarget);
        return;
    case 10:
        AIOrWait(ptGame, hBoss, AIDoModeAtUnit(ptGame, hBoss, MONMODE_ATTACK2, hTarget), 5);
        return;
    case 11:
        // The skill is set to level 1 before the next line uses it.
        SkillsSetLevel(hBoss, SKILL_WARLORD_RALLY, 1, 0, __FILE__, __LINE__);
        sAtTarget(ptGame, hBoss, MONMODE_SKILL3, SKILL_WARLORD_RALLY, hTarget);
        return;
    case 12:
        sAtTarget(ptGame, hBoss, MONMODE_SKILL1, SKILL_WARLORD_QUAKE, hTarget);
        return;
    case 13:
        sAtTarget(ptGame, hBoss, MONMODE_ATTACK1, SKILL_WARLORD_SLAM, hTarget);
        return;
    case 14:
        // The null test must come first, because sRetreat reads the target's position. If no room
        // or free spot is found, the boss idles instead.
        if (hTarget == nullptr || !sRetreat(ptGame, hBoss, ptRow, hTarget))
        {
            AIIdle(ptGame, hBoss, 5);
        }
        return;
    case 15:
        sSpawnClone(ptGame, hBoss, tAction.ptAi);
        return;
    default:
        // Catches actions 0 and 7 and any forced number without a case of its own.
        AIIdle(ptGame, hBoss, 5);
        return;
    }
}

// One turn of the boss: choose a target, make sure a home point exists, draw an action and carry
// it out. The next turn is scheduled whatever the action did, so the boss keeps thinking even when
// an action fails to start.
void AIBossThink(SGAMEDATA* ptGame, HUNIT hBoss, SAIPARMS* ptParms)
{
    int32_t nScore = 0;
    int32_t nCount = 0;
    HUNIT hTarget = AIBossChooseTarget(ptGame, hBoss, &nScore, &nCount, nullptr, AIBossCullTarget);
    SAICOMMAND* ptHome = AIBossGetHome(ptGame, hBoss);
    const int32_t nAction = AIBossChooseAction(ptGame, hBoss, ptParms->ptAi, hTarget, nScore, nCount, ptHome);
    AIBossDoAction(ptGame, hBoss, {ptParms->ptAi, hTarget, nAction, ptHome});
    AIScheduleThink(ptGame, hBoss, sgcThinkEvery);
}

void AIBossCloneThink(SGAMEDATA* ptGame, HUNIT hClone, SAIPARMS* ptParms)
{
    HUNIT hOwner = AIGetOwner(hClone);
    HUNIT hUnitOwner = SUnitGetOwner(ptGame, hClone);
    // The group owner may be missing, but the record's owner may not: a copy without one dies, as
    // it does when either owner is dead.
    if ((hOwner != nullptr && SUnitIsDead(hOwner)) || hUnitOwner == nullptr || SUnitIsDead(hUnitOwner))
    {
        SUnitDmgKillUnit(ptGame, hClone, nullptr, 1);
        // If the kill did not take effect at once, the copy idles briefly and tries again on its
        // next turn.
        if (MonsterIsDead(hClone) == 0)
        {
            AIIdle(ptGame, hClone, 5);
        }
        return;
    }
    int32_t nScore = 0;
    int32_t nCount = 0;
    HUNIT hTarget = AIBossChooseTarget(ptGame, hClone, &nScore, &nCount, nullptr, AIBossCullTarget);
    SAICOMMAND* ptHome = AIBossGetHome(ptGame, hClone);
    // Unlike the boss, a copy without a target skips the draw altogether and just waits.
    if (hTarget == nullptr)
    {
        AIIdle(ptGame, hClone, 15);
        return;
    }
    int32_t nAction = AIBossChooseAction(ptGame, hClone, ptParms->ptAi, hTarget, nScore, nCount, ptHome);
    // The copy draws from the same tables as the boss, so actions it must not perform, among them
    // the retreat and making another copy, are turned into action 2 afterwards.
    if (nAction == 7 || nAction == 9 || nAction == 14 || nAction == 15)
    {
        nAction = 2;
    }
    AIBossDoAction(ptGame, hClone, {ptParms->ptAi, hTarget, nAction, ptHome});
    AIScheduleThink(ptGame, hClone, sgcThinkEvery);
}

void AIBossLeave(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // The coordinates are copied out before AISetState runs, because ptHome may no longer be valid
    // once the command list has changed.
    const SAICOMMAND* ptHome = AIFindCommand(hUnit, AI_COMMAND_HOME, 0);
    const BOOL bHadHome = ptHome != nullptr;
    const int32_t nX = bHadHome ? ptHome->anArgs[0] : 0;
    const int32_t nY = bHadHome ? ptHome->anArgs[1] : 0;
    if (StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        StatsSetState(hUnit, STATE_CHANNELING, 0);
    }
    AISetState(ptGame, hUnit, ptParms->ptAi, ptParms->ptAi->eState);
    // Pushed back only if the state change dropped it; otherwise the unit would carry two home
    // commands.
    if (bHadHome && AIFindCommand(hUnit, AI_COMMAND_HOME, 0) == nullptr)
    {
        SAICOMMAND tHome{};
        tHome.eType = AI_COMMAND_HOME;
        tHome.anArgs[0] = nX;
        tHome.anArgs[1] = nY;
        AIPushCommand(ptGame, hUnit, &tHome);
    }
    AIIdle(ptGame, hUnit, 1);
}
