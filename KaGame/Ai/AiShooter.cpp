// Monsters that fight mainly at a distance: stationary casters that fire at
// random points or along the map's axes, casters that sweep their aim toward
// the target, monsters that keep a distance band, debuffers that pick one of
// four curses by the target's condition, burst shooters with separate
// rhythms for skill and attack, and a tactician whose volleys follow its life.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

constexpr uint32_t sgcUnitFlagCorpse = 0x02;
constexpr uint32_t sgcUnitFlagTargetable = 0x04;
constexpr uint32_t sgcLineMask = 0x4;
constexpr uint32_t sgcCursedListFlag = 32;
// Compared with a squared distance, so hostiles count up to 32 units away (32 * 32 = 1024).
constexpr int32_t sgcHostileReach = 1024;
// Also a squared distance: allies and guardians count up to 50 units away.
constexpr int32_t sgcAllyReach = 2500;
// A life percentage. AISearchWoundedAlly uses it as a filter, and row 85 also uses it as the
// starting record to beat.
constexpr int32_t sgcWoundedLimit = 75;
// The component byte row 74 tests before its first skill.
constexpr int32_t sgcRow74Component = 10;
// Component values 0 to 3 let row 74 use its first skill; 4 and above withhold it.
constexpr int32_t sgcRow74ComponentBelow = 4;
// Levels past this one draw their shooters' attack choice.
// The missile column of the first skill mode ("MissS1").
constexpr int32_t sgcMissileSkill1 = 2;

// Facing of row 63 by quadrant of the direction to its facing point.
constexpr std::array<int32_t, 4> sgcTurretFacing = {31, 49, 0, 17};
// Row 85's ring offsets around the target.
constexpr std::array<std::array<int32_t, 2>, 4> sgcRingOffsets = {{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}};
// Row 94's aim vectors by aim index, and the next aim index by the target's
// direction class (rows) and the previous aim index (columns).
constexpr std::array<std::array<int32_t, 2>, 8> sgcAimVectors = {
    {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}}};
// Each entry moves the aim by at most one of the eight steps, wrapping between 7 and 0, and an aim
// that already equals the class stays put. With class 4 and a starting aim of 0, successive
// lookups give 1, 2, 3, 4 and then stay at 4.
constexpr std::array<std::array<int32_t, 8>, 8> sgcAimStep = {{
    {0, 0, 1, 2, 5, 6, 7, 0},
    {1, 1, 1, 2, 3, 6, 7, 0},
    {1, 2, 2, 2, 3, 4, 7, 0},
    {1, 2, 3, 3, 3, 4, 5, 6},
    {1, 2, 3, 4, 4, 4, 5, 6},
    {7, 2, 3, 4, 5, 5, 5, 6},
    {7, 0, 3, 4, 5, 6, 6, 6},
    {7, 0, 1, 4, 5, 6, 7, 7},
}};

// Slots count from 1 and a negative row means an empty slot. Skill row 0 passes here but not in
// sHasPositiveSkill, so the two tests are not interchangeable.
bool sHasSkill(const SAIPARMS* ptParms, int32_t nSlot)
{
    return AIGetClassSkill(ptParms, nSlot) >= 0;
}

bool sHasPositiveSkill(const SAIPARMS* ptParms, int32_t nSlot)
{
    return AIGetClassSkill(ptParms, nSlot) > 0;
}

// Casts with no target unit, only a point. The slot counts from 1 while nSkillMode counts from 0,
// hence the minus one. The caller must have checked that the slot holds a skill.
void sSkillAtPoint(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, int32_t nSlot, int32_t nX,
                   int32_t nY)
{
    AIDoSkill(ptGame, hUnit, ptParms->ptMonsterStats->nSkillMode[nSlot - 1], AIGetClassSkill(ptParms, nSlot),
              nullptr, nX, nY);
}

// When nobody is found, the distance is put back to AI_NO_DISTANCE, whatever the search left in
// it. Callers rely on this, because rows 64 and 119 go on comparing the distance even when the
// returned unit is null.
HUNIT sNearestEnemy(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnDistance)
{
    *pnDistance = AI_NO_DISTANCE;
    HUNIT hNear = AIFindTargetNear(ptGame, hUnit, pnDistance, nullptr);
    if (hNear == nullptr)
    {
        *pnDistance = AI_NO_DISTANCE;
    }
    return hNear;
}

// The curse choice of rows 118 and 119; TRUE when one was cast.
bool sCurse(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    // A target that already carries a list with this flag is not cursed again. The chance is
    // rolled last, so it is spent only on a target that is free of such a list and nearer than
    // parameter 4.
    if (StatsGetListByFlags(hTarget, sgcCursedListFlag) != nullptr ||
        ptParms->nDistance >= AIGetAip(ptGame, ptParms, 4) || !AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        return false;
    }
    const bool bPlayer = UnitGetType(hTarget) == UNIT_PLAYER;
    // The first matching case wins, so the order is the priority. Take parameters 7 and 8 as 60
    // and 50, a player at 40% life with 300 maximum mana and 200 maximum life, and a caster at
    // 90%: slot 1 fails on the target's life, slot 2 on the caster's, slot 3 on the mana, and slot
    // 4 is cast if it is filled.
    int32_t nSlot = 0;
    if (sHasPositiveSkill(ptParms, 1) && AIGetLifePercent(hTarget) >= AIGetAip(ptGame, ptParms, 7))
    {
        nSlot = 1;
    }
    else if (sHasPositiveSkill(ptParms, 2) && AIGetLifePercent(hUnit) <= AIGetAip(ptGame, ptParms, 8))
    {
        nSlot = 2;
    }
    else if (sHasPositiveSkill(ptParms, 3) &&
             (StatsGetMaxMana(hTarget) < StatsGetMaxLife(hTarget) || !bPlayer))
    {
        nSlot = 3;
    }
    else if (sHasPositiveSkill(ptParms, 4) && bPlayer)
    {
        nSlot = 4;
    }
    if (nSlot == 0)
    {
        // No slot fits, so the caller still has its turn to spend.
        return false;
    }
    AIUseClassSkill(ptGame, hUnit, ptParms, nSlot, hTarget);
    // Reports the turn as spent without looking at how the skill start went; callers must not give
    // another order after TRUE.
    return true;
}

// Rows 78 and 79 fire when lined up on one axis.
void sLinedUpShooter(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms, bool bOnX)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // The band includes both ends: a distance equal to parameter 1 or parameter 2 may still fire.
    if (ptParms->nDistance < AIGetAip(ptGame, ptParms, 1) ||
        ptParms->nDistance > AIGetAip(ptGame, ptParms, 2))
    {
        AIIdle(ptGame, hUnit, 40);
        return;
    }
    SUNITPOINT tOwn{};
    SUNITPOINT tOther{};
    UnitGetCoords(hUnit, &tOwn);
    UnitGetCoords(hTarget, &tOther);
    // Only the gap on the chosen axis counts. With bOnX, a shooter at (100, 50) and a target at
    // (102, 80) are 2 apart and lined up; on y the gap of 30 would rule the shot out.
    const int32_t nApart = bOnX ? std::abs(tOwn.nX - tOther.nX) : std::abs(tOwn.nY - tOther.nY);
    if (nApart <= 2 && ptAi->nParam1 < AINow(ptGame))
    {
        // nParam1 holds the time that must have passed before the next shot. It is set before the
        // attack is chosen, so a skill that then fails to start still costs the full pause.
        ptAi->nParam1 = AINow(ptGame) + AIGetAip(ptGame, ptParms, 3);
        // Without a room there is no region to ask, and the choice stays 0, the plain attack.
        HROOM hRoom = UnitGetRoom(hUnit);
        const int32_t nLevel = hRoom != nullptr ? DungeonGetRoomLevelId(hRoom) : 0;
        SREGIONSTATS* ptRegion = hRoom != nullptr ? MonRegionGet(ptGame->ptMonsterRegions, nLevel) : nullptr;
        int32_t nChoice = 0;
        if (ptRegion != nullptr)
        {
            // A negative value means not drawn yet. The draw is stored in the region, so shooters
            // that get the same region share one choice instead of each drawing its own.
            if (ptRegion->nAttackChoice < 0)
            {
                ptRegion->nAttackChoice = nLevel > LEVEL_EMBER_CELLAR ? AIDraw(hUnit, 3) : 0;
            }
            nChoice = ptRegion->nAttackChoice;
        }
        // Only choice 1 leads to the skill; every other value attacks.
        if (nChoice != 1)
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        if (AITrySkill(ptGame, hUnit, ptParms, 1, hTarget))
        {
            return;
        }
    }
    // Reached when the target is out of line, the pause still runs or the skill did not start.
    AIIdle(ptGame, hUnit, 30);
}

} // namespace

// ---------------------------------------------------------------------------
// Searches and helpers
// ---------------------------------------------------------------------------

void AIInitTimerParams(SGAMEDATA* ptGame, HUNIT, SAIPARMS* ptParms)
{
    // The three nParam fields carry a think's state from one call to the next, and each row gives
    // them its own meaning. With nParam1 at the current time, a test such as nParam1 < now fails
    // on this tick and passes from the next one.
    ptParms->ptAi->nParam1 = AINow(ptGame);
    ptParms->ptAi->nParam2 = 0;
}

// Search callback that keeps the hostile with the least life in the record. The result travels
// through pUserData alone; the return value is null in every case. The caller must seed nBest
// above any life it wants accepted.
HUNIT AISearchHostiles(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHNEAREST*>(pUserData);
    // The cheap tests first: most units of a crowded room set are far or friends.
    if (hCandidate == hSearcher || hCandidate == nullptr ||
        (hCandidate->dwFlags & sgcUnitFlagTargetable) == 0 ||
        AIGetSquaredDistance(hSearcher, hCandidate) > sgcHostileReach || SUnitIsDead(hCandidate) ||
        !SUnitAreHostile(ptGame, hSearcher, hCandidate))
    {
        return nullptr;
    }
    // Life is stored with eight fractional bits, and the shift drops them: 2600 becomes 10. This
    // compares absolute life, not a percentage, so a small healthy unit can count as weaker than a
    // large wounded one.
    const int32_t nLife = StatsGetUnitStat(hCandidate, STAT_LIFE, 0) >> 8;
    // The first of equally weak ones stays.
    if (nLife < ptRecord->nBest)
    {
        ptRecord->hBest = hCandidate;
        ptRecord->nBest = nLife;
    }
    return nullptr;
}

// Search callback for row 74. It keeps the nearest living monster that has the expected base id,
// flag and alignment. Here nBest is a squared distance, so the seed must be one too, or a larger
// sentinel.
HUNIT AISearchGuardian(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHNEAREST*>(pUserData);
    if (hCandidate == hSearcher || !AIIsMonster(hCandidate) || MonsterIsDead(hCandidate) != 0 ||
        (hCandidate->dwFlags & sgcUnitFlagCorpse) == 0 || AIGetBaseId(hCandidate) != MONSTER_RESERVED310 ||
        StatsIsSameAlignment(hSearcher, hCandidate) == 0 || StatsGetAlignment(hCandidate) != 0)
    {
        return nullptr;
    }
    const int32_t nSquared = AIGetSquaredDistance(hSearcher, hCandidate);
    // The reach includes exactly 50 units; of two equally near guardians the first one seen stays.
    if (nSquared <= sgcAllyReach && nSquared < ptRecord->nBest)
    {
        ptRecord->hBest = hCandidate;
        ptRecord->nBest = nSquared;
    }
    return nullptr;
}

// Search callback that keeps the ally with the lowest life percentage. Here nBest is a percentage,
// not a distance, although the record type is the same.
HUNIT AISearchWoundedAlly(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHNEAREST*>(pUserData);
    // The searcher itself may be the one most in need.
    if (!AIIsMonster(hCandidate) || MonsterIsDead(hCandidate) != 0 ||
        StatsIsSameAlignment(hSearcher, hCandidate) == 0 || StatsGetAlignment(hCandidate) != 0 ||
        AIGetSquaredDistance(hSearcher, hCandidate) > sgcAllyReach)
    {
        return nullptr;
    }
    const int32_t nLife = UnitGetLifePercent(hCandidate);
    // The record must be beaten, not matched. Seeded with 75 as in row 85, allies at 80, 75, 60,
    // 60 and 30 percent leave the first 60 in place until the 30 replaces it; the one at exactly
    // 75 is not taken.
    if (nLife <= sgcWoundedLimit && nLife < ptRecord->nBest)
    {
        ptRecord->hBest = hCandidate;
        ptRecord->nBest = nLife;
    }
    return nullptr;
}

// Here pUserData points to a plain counter instead of a search record, and the caller must set it
// to zero first. The searcher is left out, and the callback tests no distance itself, so the
// extent of the search decides which kin count.
HUNIT AICountKin(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* pnCount = static_cast<int32_t*>(pUserData);
    if (hCandidate != hSearcher && AIIsMonster(hCandidate) && MonsterIsDead(hCandidate) == 0 &&
        (AIGetBaseId(hCandidate) == MONSTER_SHIFTING_HUSK ||
         AIGetBaseId(hCandidate) == MONSTER_RESERVED461) &&
        StatsGetAlignment(hCandidate) == 0)
    {
        ++*pnCount;
    }
    return nullptr;
}

// Parameter 2 is the chance to switch to the weakest hostile; otherwise, or when none is found,
// the given target is kept. The search runs before the roll, so its cost is paid on every call.
HUNIT AIChooseWeakestHostile(SGAMEDATA* ptGame, HUNIT hUnit, const SAIPARMS* ptParms, HUNIT hTarget)
{
    SAISEARCHNEAREST tRecord{nullptr, AI_NO_DISTANCE};
    const SAISEARCH tSearch{&tRecord, AISearchHostiles, 1};
    AISearchUnits(ptGame, hUnit, &tSearch);
    if (tRecord.hBest != nullptr && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        return tRecord.hBest;
    }
    return hTarget;
}

// Turns one roll into a slot number by cutting it into shares of 100 / nSkills. With four skills a
// share is 25: rolls 0 to 49 give slot 4, 50 to 74 give slot 2 and the rest slot 1. On hard, below
// distance 15, rolls 0 to 24 give slot 5 instead. The result can exceed nSkills, so the slot may
// be empty.
int32_t AIChooseVolleySkill(int32_t nSkills, int32_t nRoll, BOOL bHard, BOOL bBlocked, int32_t nDistance)
{
    // The lower limit of 1 prevents a division by zero when there are no skills.
    const int32_t nShare = 100 / std::max(1, nSkills);
    // Tested before any share, so on hard a blocked line or a distance of 31 or more gives slot 6
    // whatever the roll.
    if (bHard && (bBlocked || nDistance >= 31))
    {
        return 6;
    }
    if (nDistance < 15 && nRoll < nShare && bHard)
    {
        return 5;
    }
    if (nRoll < 2 * nShare)
    {
        return 4;
    }
    // Slot 3 is not among the results; row 50 uses it on its own in the close phase.
    return nRoll < 3 * nShare ? 2 : 1;
}

// Snaps one of 64 directions to one of four facings. Each quadrant spans 16 directions, and the
// first wraps around zero: 57 to 63 and 0 to 8 give 31, 9 to 24 give 49, 25 to 40 give 0, and 41
// to 56 give 17.
int32_t AIGetTurretFacing(int32_t nDirection)
{
    // The mask also brings negative or larger directions into 0 to 63; -4 becomes 60.
    const int32_t nDir = nDirection & 63;
    const int32_t nQuadrant = nDir <= 8 || nDir >= 57 ? 0 : nDir <= 24 ? 1 : nDir <= 40 ? 2 : 3;
    return sgcTurretFacing[nQuadrant];
}

// Moves the aim one step toward the class. The masks keep both indices inside the 8 by 8 table, so
// any integer may be passed.
int32_t AIGetNextAim(int32_t nClass, int32_t nAim)
{
    return sgcAimStep[nClass & 7][nAim & 7];
}

// ---------------------------------------------------------------------------
// The thinks
// ---------------------------------------------------------------------------

// Row 33: stands still and casts at random points around itself.
void AIThinkRow33(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (sHasSkill(ptParms, 1) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        // Subtracting the spread puts the offset on both sides of the unit's own position. A
        // spread of zero or less skips the draw and casts at the unit itself.
        const int32_t nSpread = AIGetAip(ptGame, ptParms, 3);
        const int32_t nDX = nSpread > 0 ? AIDraw(hUnit, 2 * nSpread) - nSpread : 0;
        const int32_t nDY = nSpread > 0 ? AIDraw(hUnit, 2 * nSpread) - nSpread : 0;
        sSkillAtPoint(ptGame, hUnit, ptParms, 1, UnitGetPosX(hUnit) + nDX, UnitGetPosY(hUnit) + nDY);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
}

// Row 50: a tactician that changes its skills and volleys as its life falls.
void AIThinkRow50(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // nParam1 counts the turns left in a volley, nParam2 tells whether the next volley turn moves
    // (0) or casts, and nParam3 holds 2 while a volley is to be resumed, otherwise 0.
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nDistance = ptParms->nDistance;
    const int32_t nLife = AIGetLifePercent(hUnit);
    // Grows from 0 at full life to 10 at half life and 20 at none. It shifts several thresholds
    // below; the lower limit keeps it at 0 if the percentage ever exceeds 100.
    const int32_t nFear = std::max(0, (100 - nLife) / 5);
    const auto sVolleyLength = [&] { ptAi->nParam1 = 3 + AIDraw(hUnit, 3); };
    int32_t nPhase = 0;
    // Being in range and being far away are both tested before nParam3, so either one interrupts a
    // running volley.
    if (ptParms->bInRange)
    {
        if (AIRoll(hUnit) > AIGetAip(ptGame, ptParms, 1))
        {
            nPhase = 3;
        }
        else
        {
            // In range, each choice of the volley phase draws a fresh length, while the resume
            // case below keeps the count that is running.
            sVolleyLength();
            nPhase = 2;
        }
    }
    else if (nDistance >= 21)
    {
        // Phase 4 closes in on the target; it needs a distance of 21 or more.
        nPhase = 4;
    }
    else if (ptAi->nParam3 == 2)
    {
        nPhase = 2;
    }
    else if (nLife <= 20 && nDistance <= 4 && AIRoll(hUnit) < 40)
    {
        // Phase 1 is the retreat, for a unit at 20% life or less with the target within 4.
        nPhase = 1;
    }
    else if (AIRoll(hUnit) < nFear + 50)
    {
        // A wounded unit starts volleys more readily: rolls below 50 do it at full life, below 68
        // at 10% life.
        sVolleyLength();
        nPhase = 2;
    }
    int32_t nResume = nPhase;
    if (nPhase == 1)
    {
        AISetPathParams(hUnit, 0, 50, 0);
        if (AIStepFromUnit(ptGame, hUnit, hTarget, 8, 1) != 0)
        {
            ptAi->nParam3 = 0;
            return;
        }
        // With no way to step back, the unit takes a single volley turn. Clearing nResume makes
        // the next think choose its phase afresh.
        nPhase = 2;
        nResume = 0;
    }
    switch (nPhase)
    {
    case 2:
    {
        // The old value is tested, so a length of 3 is seen as 3, 2 and 1, and the third turn is
        // the last. Movement turns use up the count as well.
        if (ptAi->nParam1-- == 1)
        {
            nResume = 0;
        }
        // A zero makes this turn a sidestep. The value 2 set here is not counted down; it only has
        // to differ from zero so that the next volley turn casts.
        if (ptAi->nParam2 == 0)
        {
            ptAi->nParam2 = 2;
            if (AICircleTarget(ptGame, hUnit, hTarget, 3, 1) == 0)
            {
                AIWanderOrWait(ptGame, hUnit, 12);
            }
            ptAi->nParam3 = nResume;
            return;
        }
        ++ptAi->nParam2;
        HUNIT hVictim = AIChooseWeakestHostile(ptGame, hUnit, ptParms, hTarget);
        int32_t nSkills = 0;
        // Stops at the first empty slot, so a skill behind a gap is not counted. The limit is
        // tested first and keeps the slot number within the table.
        while (nSkills < NUM_MONSTER_SKILLS && AIGetClassSkill(ptParms, nSkills + 1) >= 0)
        {
            ++nSkills;
        }
        if (nSkills == 0)
        {
            AIWanderOrWait(ptGame, hUnit, 6);
        }
        else
        {
            const BOOL bBlocked = UnitTestLineBetween(hUnit, hVictim, sgcLineMask);
            const int32_t nSlot =
                AIChooseVolleySkill(nSkills, AIRoll(hUnit), ptGame->bDifficulty != 0, bBlocked, nDistance);
            // An empty column takes the skill start's failure path.
            AIUseClassSkill(ptGame, hUnit, ptParms, nSlot, hVictim);
        }
        // A healthy unit moves between casts more often: at full life rolls below 50 bring a
        // sidestep next, at 10% life only rolls below 32.
        if (AIRoll(hUnit) < 50 - nFear)
        {
            ptAi->nParam2 = 0;
        }
        ptAi->nParam3 = nResume;
        return;
    }
    case 3:
        // Each test rolls anew. At full life, rolls from 80 up circle the target, and then rolls
        // below 80 attack while the rest use slot 3. At 10% life these limits are 98 and 62, so
        // the unit circles less and uses its skill more.
        if (AIRoll(hUnit) >= nFear + 80)
        {
            AISetPathParams(hUnit, 0, 50, 0);
            if (AICircleTarget(ptGame, hUnit, hTarget, 3, 1) == 0)
            {
                AIWanderOrWait(ptGame, hUnit, 12);
            }
        }
        else if (AIRoll(hUnit) < 80 - nFear)
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        }
        else
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 3, hTarget);
        }
        ptAi->nParam3 = 0;
        return;
    case 4:
        AISetPathParams(hUnit, 0, 50, 0);
        if (AIWanderNear(ptGame, hUnit, hTarget, 6) != 0)
        {
            ptAi->nParam3 = 0;
            return;
        }
        // The wander did not start, so AI events still set for the unit are removed before the
        // second attempt at moving.
        EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
        if (AIWalkKeepDistance(ptGame, hUnit, hTarget, 12, 6) == 0)
        {
            AIWanderOrWait(ptGame, hUnit, 12);
        }
        ptAi->nParam3 = 0;
        return;
    default:
        break;
    }
    // Phase 0, the filler turn. The second test makes its own roll, and beyond distance 5 it
    // circles in any case, so the direct walk happens only close to the target.
    if (AIRoll(hUnit) > 64)
    {
        AIIdle(ptGame, hUnit, 10);
    }
    else if (AIRoll(hUnit) < 65 || nDistance > 5)
    {
        AICircleOrWait(ptGame, hUnit, hTarget, 4);
    }
    else
    {
        AISetPathParams(hUnit, 0, 0, 4);
        AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
    }
    ptAi->nParam3 = 0;
}

// Row 63: a turret that faces along the axes and fires at targets lined up with it.
void AIThinkRow63(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // nParam1 holds the recovery left by the last shot. It is turned into one idle period and
    // cleared, so the think after that may aim again.
    if (ptAi->nParam1 >= 1)
    {
        AIIdle(ptGame, hUnit, ptAi->nParam1);
        ptAi->nParam1 = 0;
        return;
    }
    UnitSetTargetUnit(hUnit, hTarget);
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    const int32_t nDX = UnitGetPosX(hTarget) - nX;
    const int32_t nDY = UnitGetPosY(hTarget) - nY;
    // Picks the axis with the larger gap and faces a point straight along it. From (10, 10) with a
    // target at (13, 30) the point is (10, 30). Equal gaps count as along x.
    const bool bAlongY = std::abs(nDX) < std::abs(nDY);
    const int32_t nDirection = UnitGetDirectionToPoint(hUnit, bAlongY ? nX : UnitGetPosX(hTarget),
                                                       bAlongY ? UnitGetPosY(hTarget) : nY);
    if (hUnit->hPath != nullptr)
    {
        PathSetDirection(hUnit->hPath, AIGetTurretFacing(nDirection));
    }
    // A gap of at most 5 on either axis counts as lined up, even though the facing follows the
    // larger gap.
    if ((std::abs(nDX) < 6 || std::abs(nDY) < 6) && sHasSkill(ptParms, 1) &&
        ptParms->nDistance < AIGetAip(ptGame, ptParms, 1) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
        // Not a time but a duration; the next think spends it as idling.
        ptAi->nParam1 = AIGetAip(ptGame, ptParms, 3);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
}

// Row 64: keeps a distance band around the nearest foe.
void AIThinkRow64(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    int32_t nNear = AI_NO_DISTANCE;
    HUNIT hNear = sNearestEnemy(ptGame, hUnit, &nNear);
    // The outer edge of the band. The comparisons use the full value, while the walk range below
    // is cut to one byte.
    const int32_t nFar = AIGetAip(ptGame, ptParms, 2);
    const auto sApproach = [&](HUNIT hOn)
    {
        AISetPathParams(hUnit, 0, 10, 0);
        AIOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, hOn, nFar & 0xFF), 10);
    };
    if (hNear != nullptr)
    {
        // The order matters: closing in from beyond the band comes first, then stepping away, then
        // attacking. A failed roll falls through to the next test.
        if (nNear > nFar && AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            sApproach(hNear);
            return;
        }
        if (nNear <= AIGetAip(ptGame, ptParms, 4) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 5)))
        {
            AISetPathParams(hUnit, 0, 25, 0);
            // When the step away cannot be made, the turn goes to an attack instead of being lost.
            if (AIStepFromUnit(ptGame, hUnit, hNear, 5, 1) == 0)
            {
                AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            }
            return;
        }
        if (nNear < AIGetAip(ptGame, ptParms, 6) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hNear);
            return;
        }
    }
    // With no foe found nNear is still AI_NO_DISTANCE, so the unit can head for its given target.
    // With a foe beyond the band this is a second roll after the one above failed, and it leads to
    // hTarget rather than to hNear.
    if (nNear > nFar && AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        sApproach(hTarget);
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 7)))
    {
        AICircleOrWait(ptGame, hUnit, hTarget, 4);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 8));
}

// Row 74: a caster that stays near its guardian.
void AIThinkRow74(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nNow = AINow(ptGame);
    // The guardian is looked up on every think and not remembered, so a dead or distant one simply
    // drops out.
    SAISEARCHNEAREST tGuardian{nullptr, AI_NO_DISTANCE};
    const SAISEARCH tSearch{&tGuardian, AISearchGuardian, 1};
    AISearchUnits(ptGame, hUnit, &tSearch);
    const int32_t nDistance = ptParms->nDistance;
    // The target is too close. In order, the unit tries slot 4, a walk to the guardian, a step
    // away and slot 3; if none of these takes the turn, it goes on to the ordinary choices below.
    if (nDistance < AIGetAip(ptGame, ptParms, 1))
    {
        if (sHasPositiveSkill(ptParms, 4))
        {
            const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(AIGetClassSkill(ptParms, 4));
            // The state named in the skill's row tells whether the target is already affected;
            // without such a state, or with the target already in it, the skill is passed over.
            if (ptSkill != nullptr && ptSkill->nAuraTargetState > 0 &&
                StatsGetState(hTarget, ptSkill->nAuraTargetState) == 0)
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, 4, hTarget);
                // Slot 4 does not wait for this timer itself, but starting it holds back slot 6
                // further down.
                ptAi->nParam1 = nNow + AIGetAip(ptGame, ptParms, 3);
                return;
            }
        }
        // The guardian is worth reaching only if it stands farther from the target than this unit
        // does: at distance 6, a guardian 7 away gives 49 > 36. The product is formed in 64 bits
        // because the square of a large distance would overflow 32.
        if (tGuardian.hBest != nullptr &&
            static_cast<int64_t>(AIGetSquaredDistance(tGuardian.hBest, hTarget)) >
                static_cast<int64_t>(nDistance) * nDistance)
        {
            if (AIWalkToUnit(ptGame, hUnit, tGuardian.hBest, 4) != 0)
            {
                return;
            }
        }
        AISetPathParams(hUnit, 2, 50, 0);
        if (AIStepFromUnit(ptGame, hUnit, hTarget, 10, 1) != 0)
        {
            return;
        }
        if (AITrySkill(ptGame, hUnit, ptParms, 3, hTarget))
        {
            return;
        }
    }
    int32_t nNear = AI_NO_DISTANCE;
    HUNIT hNear = sNearestEnemy(ptGame, hUnit, &nNear);
    if (hNear != nullptr && nNear < AIGetAip(ptGame, ptParms, 2))
    {
        // nParam1 is the earliest time for slot 6, shared with slot 4 above. The roll comes last,
        // so it is made only when the skill is present and ready.
        if (sHasPositiveSkill(ptParms, 6) && ptAi->nParam1 < nNow &&
            AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 6, hTarget);
            ptAi->nParam1 = nNow + AIGetAip(ptGame, ptParms, 3);
            return;
        }
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 5)))
        {
            if (sHasSkill(ptParms, 3) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 6)))
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, 3, hNear);
                return;
            }
            // The first skill also depends on a component of the monster's data; without that data
            // the skill is passed over.
            const SMONSTERDATA* ptData = hUnit->uTypeData.ptMonsterData;
            if (sHasSkill(ptParms, 1) && ptData != nullptr &&
                ptData->abComponents[sgcRow74Component] < sgcRow74ComponentBelow)
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, 1, hNear);
                return;
            }
        }
    }
    if (nDistance > AIGetAip(ptGame, ptParms, 8) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 7)))
    {
        AIOrWait(ptGame, hUnit, AIWanderNear(ptGame, hUnit, hTarget, 6), 10);
        return;
    }
    if (AIRoll(hUnit) > 69)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    AICircleOrWait(ptGame, hUnit, hTarget, 3);
}

// Row 78: fires when its target is lined up with it on x.
void AIThinkRow78(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    sLinedUpShooter(ptGame, hUnit, ptParms, true);
}

// Row 79: fires when its target is lined up with it on y.
void AIThinkRow79(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    sLinedUpShooter(ptGame, hUnit, ptParms, false);
}

// Row 85: a two-phase fighter that heals allies and casts at a ring point.
void AIThinkRow85(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // nParam1 is the phase, 0 for keeping away and 1 for close fighting. nParam2 is one timer
    // shared by the healing and the ring cast, so either of them delays both.
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nNow = AINow(ptGame);
    const int32_t nDistance = ptParms->nDistance;
    if (ptAi->nParam1 == 0)
    {
        // Each path in this block ends the turn, so the far phase continues below only for a unit
        // out of range.
        if (ptParms->bInRange)
        {
            if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
            {
                // An attack made in range moves the fighter to the close phase for its next think.
                ptAi->nParam1 = 1;
                AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
                return;
            }
            AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 6, 1), 10);
            return;
        }
        if (sHasSkill(ptParms, 2) && ptAi->nParam2 < nNow && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            SAISEARCHNEAREST tRecord{nullptr, sgcWoundedLimit};
            const SAISEARCH tSearch{&tRecord, AISearchWoundedAlly, 1};
            AISearchUnits(ptGame, hUnit, &tSearch);
            if (tRecord.hBest != nullptr)
            {
                // The timer starts only when an ally was found; an empty search leaves the turn
                // free for the choices below.
                ptAi->nParam2 = nNow + AIGetAip(ptGame, ptParms, 3);
                AIUseClassSkill(ptGame, hUnit, ptParms, 2, tRecord.hBest);
                return;
            }
        }
        if (sHasSkill(ptParms, 1) && ptAi->nParam2 < nNow && nDistance < AIGetAip(ptGame, ptParms, 8) &&
            AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
        {
            // The mask limits the step to the four offsets. For a target at (40, 60), index 1
            // gives the point (45, 55).
            const auto& anOffset = sgcRingOffsets[AISeedStep(hUnit) & 3];
            AIDoSkill(ptGame, hUnit, ptParms->ptMonsterStats->nSkillMode[0], AIGetClassSkill(ptParms, 1),
                      hTarget, UnitGetPosX(hTarget) + anOffset[0], UnitGetPosY(hTarget) + anOffset[1]);
            ptAi->nParam2 = nNow + 100;
            return;
        }
        const int32_t nMissile = ptParms->ptMonsterStats->nMissile[sgcMissileSkill1];
        // A missing or unknown missile yields a null pointer, which rules the shot out below. With
        // a range of 20 the target must be nearer than 18, which leaves a margin of 2.
        const SMISSILESTATS* ptMissile = nMissile > 0 ? DataTablesGetMissileStats(nMissile) : nullptr;
        if (AIGetAip(ptGame, ptParms, 5) > 0 && ptMissile != nullptr && nDistance < ptMissile->nRange - 2 &&
            AIChance(hUnit, AIGetAip(ptGame, ptParms, 5)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_SKILL1, hTarget);
            return;
        }
        // Rolls below 80 spend the turn on moving and keep phase 0. The others fall through, and
        // the unit enters the close phase in this same think.
        if (AIRoll(hUnit) < 80)
        {
            if (nDistance > AIGetAip(ptGame, ptParms, 8))
            {
                AIOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, hTarget, 6), 10);
            }
            else
            {
                AICircleOrWait(ptGame, hUnit, hTarget, 3);
            }
            return;
        }
    }
    ptAi->nParam1 = 1;
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 7)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_SKILL1, hTarget);
        }
        else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 6)))
        {
            AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 6, 1), 10);
            // Backing off returns the fighter to the far phase.
            ptAi->nParam1 = 0;
        }
        else if (AIRoll(hUnit) < 90)
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        }
        else
        {
            AIIdle(ptGame, hUnit, 10);
        }
        return;
    }
    if (nDistance < 6 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 7)))
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_SKILL1, hTarget);
    }
    else if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 6))
    {
        if (AIRoll(hUnit) > 69)
        {
            AIWanderOrWait(ptGame, hUnit, 12);
        }
        else
        {
            AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
        }
    }
    else
    {
        ptAi->nParam1 = 0;
        AIIdle(ptGame, hUnit, 10);
    }
}

// Row 93: alternates bursts of its skill and of its attack.
void AIThinkRow93(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    // nParam1 tells which burst runs (0 skill, 1 attack), nParam2 how many shots it still has, and
    // nParam3 the earliest time of the next shot.
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nNow = AINow(ptGame);
    // A count of zero marks a burst that has not been loaded yet, as on a first think with cleared
    // fields.
    if (ptAi->nParam2 == 0)
    {
        ptAi->nParam2 = AIGetAip(ptGame, ptParms, 1);
    }
    if (nNow < ptAi->nParam3)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    // Without a skill both bursts fire the attack, whatever nParam1 says.
    const bool bAttack = !sHasSkill(ptParms, 1) || ptAi->nParam1 != 0;
    if (bAttack)
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
    }
    else
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
    }
    // The old count is tested: a burst of 3 sees 3, 2 and 1, so the first two shots set the short
    // gap within the burst and the third goes on to the switch below.
    if (ptAi->nParam2-- >= 2)
    {
        ptAi->nParam3 = nNow + AIGetAip(ptGame, ptParms, bAttack ? 6 : 2);
        return;
    }
    // The skill burst is over. The attack burst is loaded with its own length, after the pause in
    // parameter 3.
    if (!bAttack)
    {
        ptAi->nParam1 = 1;
        ptAi->nParam2 = AIGetAip(ptGame, ptParms, 4);
        ptAi->nParam3 = nNow + AIGetAip(ptGame, ptParms, 3);
        return;
    }
    // The attack burst is over, and the skill's length and the pause in parameter 5 take their
    // turn.
    ptAi->nParam1 = 0;
    ptAi->nParam2 = AIGetAip(ptGame, ptParms, 1);
    ptAi->nParam3 = nNow + AIGetAip(ptGame, ptParms, 5);
}

// Row 94: a caster that sweeps its aim toward its target.
void AIThinkRow94(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nNow = AINow(ptGame);
    // nParam1 at zero means the unit has not started yet. This opening cast happens once, as
    // nParam1 then holds the current time; afterwards it is the earliest time of the next cast.
    if (sHasSkill(ptParms, 1) && ptAi->nParam1 == 0)
    {
        sSkillAtPoint(ptGame, hUnit, ptParms, 1, 0, 0);
        ptAi->nParam3 = 0;
        ptAi->nParam1 = nNow;
        return;
    }
    if (nNow < ptAi->nParam1)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    if (ptParms->nDistance > AIGetAip(ptGame, ptParms, 4))
    {
        // nParam2 counts casts toward the long pause. Each turn without a cast takes one off,
        // never going below zero, so idle turns put the long pause off.
        ptAi->nParam2 = std::max(0, ptAi->nParam2 - 1);
        AIIdle(ptGame, hUnit, 15);
        return;
    }
    const int32_t nDirection = UnitGetDirectionToPoint(hUnit, UnitGetPosX(hTarget), UnitGetPosY(hTarget));
    const int32_t nClass = MonsterGetDirectionTableB(nDirection) % 8;
    // The aim advances by at most one step per think and is stored even if the cast below is
    // refused, so the sweep catches up with the target over several turns.
    ptAi->nParam3 = AIGetNextAim(nClass, ptAi->nParam3);
    const auto& anAim = sgcAimVectors[ptAi->nParam3 & 7];
    UnitSetTargetUnit(hUnit, hTarget);
    if (sHasSkill(ptParms, 1))
    {
        // The reach scales the aim vector on each axis. With reach 10 and aim 2 the point lies at
        // (-10, +10) from the unit, so diagonal casts land farther out than straight ones.
        const int32_t nReach = AIGetAip(ptGame, ptParms, 5);
        const int32_t nX = UnitGetPosX(hUnit) + nReach * anAim[0];
        const int32_t nY = UnitGetPosY(hUnit) + nReach * anAim[1];
        const int32_t nSkill = AIGetClassSkill(ptParms, 1);
        const SMONSTERSKILLUSE tAtPoint{nSkill, hTarget, nX, nY};
        const SMONSTERSKILLUSE tAtTarget{nSkill, hTarget, UnitGetPosX(hTarget), UnitGetPosY(hTarget)};
        // Both the swept point and the target's own position must be usable, although the cast
        // goes only to the swept point.
        if (MonsterCheckSkillUse(ptGame, hUnit, &tAtPoint) != 0 &&
            MonsterCheckSkillUse(ptGame, hUnit, &tAtTarget) != 0)
        {
            sSkillAtPoint(ptGame, hUnit, ptParms, 1, nX, nY);
            if (hUnit->hPath != nullptr)
            {
                PathSetTargetPos(hUnit->hPath, nX, nY);
            }
            // With parameter 2 at 3, casts one to three are followed by the short wait of
            // parameter 1, and the fourth by the long pause of parameter 3, which also restarts
            // the count.
            if (++ptAi->nParam2 > AIGetAip(ptGame, ptParms, 2))
            {
                ptAi->nParam1 = nNow + AIGetAip(ptGame, ptParms, 3);
                ptAi->nParam2 = 0;
            }
            else
            {
                ptAi->nParam1 = nNow + AIGetAip(ptGame, ptParms, 1);
            }
            return;
        }
    }
    ptAi->nParam2 = std::max(0, ptAi->nParam2 - 1);
    AIIdle(ptGame, hUnit, 10);
}

// Row 118: a debuffer that curses its target.
void AIThinkRow118(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    // The curse has first call on the turn; the rest runs only when none was cast.
    if (sCurse(ptGame, hUnit, ptParms))
    {
        return;
    }
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
        return;
    }
    // Parameter 8 is read twice: sCurse takes it as the caster's life limit for slot 2, and here
    // it is the chance for slot 5. Zero skips the search for a foe altogether.
    if (sHasPositiveSkill(ptParms, 5) && AIGetAip(ptGame, ptParms, 8) > 0)
    {
        int32_t nNear = AI_NO_DISTANCE;
        HUNIT hNear = sNearestEnemy(ptGame, hUnit, &nNear);
        if (hNear != nullptr && AIChance(hUnit, AIGetAip(ptGame, ptParms, 8)))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 5, hNear);
            return;
        }
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 6));
}

// Row 119: a debuffer that backs off after cursing.
void AIThinkRow119(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    // The step length is cut to one byte, while the distance tests here and in sCurse use the full
    // parameter.
    const int32_t nStep = AIGetAip(ptGame, ptParms, 4) & 0xFF;
    if (sCurse(ptGame, hUnit, ptParms))
    {
        return;
    }
    if (ptParms->bInRange)
    {
        // Parameter 3 serves as the chance to curse and the chance to step back. A failed roll or
        // a step that cannot be made leaves the turn to the attack.
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)) &&
            AIStepFromUnit(ptGame, hUnit, hTarget, nStep, 1) != 0)
        {
            return;
        }
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 6));
        return;
    }
    int32_t nDistance = ptParms->nDistance;
    if (sHasSkill(ptParms, 5) && AIGetAip(ptGame, ptParms, 8) > 0 &&
        AIChance(hUnit, AIGetAip(ptGame, ptParms, 5)))
    {
        int32_t nNear = AI_NO_DISTANCE;
        HUNIT hNear = sNearestEnemy(ptGame, hUnit, &nNear);
        // From here on the distance is that of the nearest foe, even if the cast below does not
        // happen. With no foe it is AI_NO_DISTANCE, which the step-back test below then compares.
        nDistance = nNear;
        if (hNear != nullptr && AIChance(hUnit, AIGetAip(ptGame, ptParms, 8)))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 5, hNear);
            return;
        }
    }
    if (nDistance < AIGetAip(ptGame, ptParms, 4) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)) &&
        AIStepFromUnit(ptGame, hUnit, hTarget, nStep, 1) != 0)
    {
        return;
    }
    // A monster with slot 5 empty plays its second skill mode at the nearest foe instead, with the
    // chance in parameter 5.
    if (!sHasSkill(ptParms, 5))
    {
        int32_t nNear = AI_NO_DISTANCE;
        HUNIT hNear = sNearestEnemy(ptGame, hUnit, &nNear);
        if (hNear != nullptr && AIChance(hUnit, AIGetAip(ptGame, ptParms, 5)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_SKILL2, hNear);
            return;
        }
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        return;
    }
    // The circling is tried only on rolls up to 49; a higher roll or a failed circle ends in
    // idling, so the turn is always given some order.
    if (AIRoll(hUnit) > 49 || AICircleTarget(ptGame, hUnit, hTarget, 6, 1) == 0)
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 6));
    }
}

// Row 121: a caster with a limited number of casts that holds back while many kin are near.
void AIThinkRow121(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    // nParam2 counts the casts made. Once it reaches parameter 1, the think returns without giving
    // any order, not even an idle.
    if (ptAi->nParam2 >= AIGetAip(ptGame, ptParms, 1))
    {
        return;
    }
    const int32_t nNow = AINow(ptGame);
    // Parameter 2 has two uses in this row: the length of the idle here and the number of kin that
    // stops a cast below. Changing it alters both.
    if (ptParms->nDistance > AIGetAip(ptGame, ptParms, 4) || nNow < ptAi->nParam1)
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
        return;
    }
    int32_t nKin = 0;
    const SAISEARCH tSearch{&nKin, AICountKin, 1};
    AISearchUnits(ptGame, hUnit, &tSearch);
    // The kin count must be below the limit: with parameter 2 at 5, four kin still allow a cast
    // and five do not.
    if (sHasSkill(ptParms, 1) && nKin < AIGetAip(ptGame, ptParms, 2))
    {
        // The timer and the count are updated before the skill starts, so a cast that fails to
        // start still uses up one of the limited number.
        ptAi->nParam1 = nNow + AIGetAip(ptGame, ptParms, 3);
        ++ptAi->nParam2;
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, ptParms->hTarget);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
}
