// Monsters that act as groups: leaders that cry a charge their minions obey,
// followers of a leader's orders, monsters that flee when a comrade falls,
// regroup with their kin or seek help, healers and raisers of their side, and
// feeders on corpses. Orders name units by (type, id), each producer in its
// own argument order; a named unit that is gone is dropped.
#include <algorithm>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// The type written by sOrderCharge and AIOrderTimedAttack. Its arguments may be in either order,
// so a think must read them with the function that matches the sender.
constexpr int32_t sgcCommandCharge = 1;
// Sent by row 65 when it has picked a corpse; rows 30 and 96 walk to the unit it names.
constexpr int32_t sgcCommandGoToCorpse = 14;
// One past the last type an order may name: the readers accept 0 to 5 and take the rest as "no
// unit".
constexpr int32_t sgcNoUnitType = 6;
constexpr uint16_t sgcFearEventCode = 17;
// Tested as strictly less, so 14 counts as near and 15 does not. Row 6 uses it for the leader's
// charge as well.
constexpr int32_t sgcFearDistance = 15;
constexpr uint32_t sgcUnitFlagCorpse = 0x02;
constexpr uint32_t sgcUnitFlagEaten = 0x200;
// The monster-data flags of uniques and champions.
constexpr uint16_t sgcFlagUnique = MONFLAG_COUNTED_BOSS;
constexpr uint16_t sgcFlagChampion = MONFLAG_CHAMPION;

// A negative skill means an empty slot; skill 0 counts as present.
bool sHasSkill(const SAIPARMS* ptParms, int32_t nSlot)
{
    return AIGetClassSkill(ptParms, nSlot) >= 0;
}

// eFlag is a bit number and not a mask: 3 tests the value 8. A class without a row has no flags.
bool sRowFlag(HUNIT hUnit, int32_t eFlag)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    return ptRow != nullptr && (ptRow->dwFlags & (1u << eFlag)) != 0;
}

bool sIsBoss(HUNIT hUnit)
{
    return MonsterTestFlags(hUnit, sgcFlagUnique | sgcFlagChampion) != 0;
}

// The callbacks below return null for each candidate and leave what they found in pRecord, so the
// thinks read the record and ignore the returned unit.
HUNIT sSearch(SGAMEDATA* ptGame, HUNIT hUnit, void* pRecord, PFNAISEARCHCALLBACK pfnCallback)
{
    const SAISEARCH tSearch{pRecord, pfnCallback, 1};
    return AISearchUnits(ptGame, hUnit, &tSearch);
}

// The arguments start at zero, so a broadcast copies no stray values.
SAICOMMAND sCommand(int32_t eType)
{
    SAICOMMAND tCommand{};
    tCommand.eType = eType;
    return tCommand;
}

// The leader's charge: its group and itself get the order.
void sOrderCharge(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const SAICOMMAND tCommand = sCommand(sgcCommandCharge);
    AIBroadcastCommand(ptGame, hUnit, &tCommand);
    // The broadcast reaches the units on the list, which need not include the leader, so the
    // leader gets its copy here.
    AIPushCommand(ptGame, hUnit, &tCommand);
}

// hOn must be a unit, since its position is read even when the skill is negative. An empty slot
// then fails before the game is asked whether the skill can be used.
bool sCheckSkill(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, HUNIT hOn)
{
    const SMONSTERSKILLUSE tUse{nSkill, hOn, UnitGetPosX(hOn), UnitGetPosY(hOn)};
    return nSkill >= 0 && MonsterCheckSkillUse(ptGame, hUnit, &tUse) != 0;
}

void sSkillNow(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, HUNIT hOn)
{
    AIOrWait(ptGame, hUnit, AIDoSkillNow(ptGame, hUnit, nSkill, hOn, UnitGetPosX(hOn), UnitGetPosY(hOn)), 10);
}

// The reach of a skill by its level: at least 1.
int32_t sSkillReach(HUNIT hUnit, int32_t nSkill)
{
    // Row 65 wants a distance strictly below this, so at level 0 the skill can still be used at
    // distance 0, and at level 5 up to distance 4.
    return std::max(1, AIGetOwnSkillLevel(hUnit, nSkill));
}

} // namespace

// ---------------------------------------------------------------------------
// Orders that name a unit
// ---------------------------------------------------------------------------

void AIOrderNameIdType(SAICOMMAND* ptCommand, HUNIT hUnit)
{
    // Writes the id first and the type second. A null unit is written as id -1 with type 6, which
    // the reader turns back into null.
    ptCommand->anArgs[0] = hUnit != nullptr ? static_cast<int32_t>(UnitGetId(hUnit)) : -1;
    ptCommand->anArgs[1] = hUnit != nullptr ? static_cast<int32_t>(UnitGetType(hUnit)) : sgcNoUnitType;
}

// Reads what AIOrderNameIdType wrote. On an order written the other way round it would take an id
// for a type.
HUNIT AIOrderUnitIdType(SGAMEDATA* ptGame, const SAICOMMAND* ptCommand)
{
    const int32_t eType = ptCommand->anArgs[1];
    // Keeps "no unit" and stray values from reaching the lookup as a type.
    if (eType < 0 || eType >= sgcNoUnitType)
    {
        return nullptr;
    }
    return SUnitFindUnit(ptGame, eType, static_cast<uint32_t>(ptCommand->anArgs[0]));
}

// The same pair with the type first. Row 75 and the timed order write it; rows 14 and 116 read it.
void AIOrderNameTypeId(SAICOMMAND* ptCommand, HUNIT hUnit)
{
    ptCommand->anArgs[0] = hUnit != nullptr ? static_cast<int32_t>(UnitGetType(hUnit)) : sgcNoUnitType;
    ptCommand->anArgs[1] = hUnit != nullptr ? static_cast<int32_t>(UnitGetId(hUnit)) : -1;
}

HUNIT AIOrderUnitTypeId(SGAMEDATA* ptGame, const SAICOMMAND* ptCommand)
{
    const int32_t eType = ptCommand->anArgs[0];
    if (eType < 0 || eType >= sgcNoUnitType)
    {
        return nullptr;
    }
    return SUnitFindUnit(ptGame, eType, static_cast<uint32_t>(ptCommand->anArgs[1]));
}

// Clears the whole command, links included, so it must be given a free-standing template and not
// one already in a ring.
void AIOrderTimedAttack(SAICOMMAND* ptCommand, HUNIT hUnit, int32_t nLastFrame)
{
    *ptCommand = SAICOMMAND{};
    ptCommand->eType = sgcCommandCharge;
    AIOrderNameTypeId(ptCommand, hUnit);
    // Row 116 obeys while this is greater than the current frame, so an order with 500 holds
    // through frame 499.
    ptCommand->anArgs[2] = nLastFrame;
}

// ---------------------------------------------------------------------------
// Search callbacks
// ---------------------------------------------------------------------------

HUNIT AISearchNearestAlly(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    // Keeps the nearest living monster of alignment 0, whatever the alignment of the searcher. The
    // caller must start nBest high, at AI_NO_DISTANCE, or no candidate gets in.
    auto* ptRecord = static_cast<SAISEARCHNEAREST*>(pUserData);
    if (hCandidate != hSearcher && AIIsMonster(hCandidate) && StatsGetAlignment(hCandidate) == 0 &&
        MonsterIsDead(hCandidate) == 0)
    {
        const int32_t nSquared = AIGetSquaredDistance(hSearcher, hCandidate);
        // Distances are compared squared, and of two equally near the first one found stays.
        if (nSquared < ptRecord->nBest)
        {
            ptRecord->hBest = hCandidate;
            ptRecord->nBest = nSquared;
        }
    }
    return nullptr;
}

// Keeps the last match and its distance, not the nearest, and counts the matches. nMax is a
// squared distance.
HUNIT AISearchRaisableCorpse(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHDEADMINION*>(pUserData);
    if (hCandidate == hSearcher || !AIIsMonster(hCandidate))
    {
        return nullptr;
    }
    const int32_t nBase = AIGetBaseId(hCandidate);
    const int32_t nSquared = AIGetSquaredDistance(hSearcher, hCandidate);
    // The mode must be MONMODE_DEAD, so a monster still in its death animation is passed over.
    // Uniques and champions are left out too.
    if ((nBase == MONSTER_ECHO_WISP || nBase == MONSTER_RESERVED58) && StatsGetAlignment(hCandidate) == 0 &&
        (hCandidate->dwFlags & sgcUnitFlagCorpse) != 0 && StatsTestUdeadStates(hCandidate) == 0 &&
        UnitGetMode(hCandidate) == MONMODE_DEAD && StatsTestHideStates(hCandidate) == 0 &&
        !sIsBoss(hCandidate) && nSquared <= ptRecord->nMax)
    {
        ptRecord->hLast = hCandidate;
        ptRecord->nDistance = nSquared;
        ++ptRecord->nCount;
    }
    return nullptr;
}

// Kin means the same base id. Alignment is not looked at, which sets this apart from
// AISearchNearestAlly.
HUNIT AISearchNearestKin(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHNEAREST*>(pUserData);
    if (hCandidate != hSearcher && AIIsMonster(hCandidate) && MonsterIsDead(hCandidate) == 0 &&
        AIGetBaseId(hCandidate) == AIGetBaseId(hSearcher))
    {
        const int32_t nSquared = AIGetSquaredDistance(hSearcher, hCandidate);
        if (nSquared < ptRecord->nBest)
        {
            ptRecord->hBest = hCandidate;
            ptRecord->nBest = nSquared;
        }
    }
    return nullptr;
}

// One pass fills two results, a corpse to raise and a hurt monster to heal. In both the last match
// wins, and nMax is a squared distance.
HUNIT AISearchHealTarget(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHHEAL*>(pUserData);
    // sgcUnitFlagCorpse is asked of living candidates too, so here it does not tell the dead from
    // the living.
    if (hCandidate == hSearcher || !AIIsMonster(hCandidate) ||
        StatsIsSameAlignment(hSearcher, hCandidate) == 0 || StatsGetAlignment(hCandidate) == 2 ||
        (hCandidate->dwFlags & sgcUnitFlagCorpse) == 0 || StatsTestUdeadStates(hCandidate) != 0)
    {
        return nullptr;
    }
    // Two tests for undead: the broad one in undead mode, else a single flag in the class row.
    const bool bUndead =
        ptRecord->bUndeadMode ? MonsterIsUndead(hCandidate) != 0 : sRowFlag(hCandidate, MONSTATSFLAG_LUNDEAD);
    if (!bUndead || (!ptRecord->bUniquesAllowed && MonsterTestFlags(hCandidate, sgcFlagUnique) != 0) ||
        AIGetSquaredDistance(hSearcher, hCandidate) > ptRecord->nMax)
    {
        return nullptr;
    }
    // Counts whoever passed the filters, while nCount grows only for those that can be healed or
    // raised.
    ++ptRecord->nSeen;
    if (UnitGetMode(hCandidate) == MONMODE_DEAD)
    {
        if (StatsTestHideStates(hCandidate) == 0)
        {
            ptRecord->hCorpse = hCandidate;
            ++ptRecord->nCount;
        }
    }
    else if (StatsGetUnitStat(hCandidate, STAT_LIFE, 0) < StatsGetMaxLife(hCandidate) &&
             UnitGetMode(hCandidate) != MONMODE_DEATH)
    {
        // A monster in MONMODE_DEATH gets into neither result: it is past healing and not yet a
        // corpse.
        ptRecord->hHurt = hCandidate;
        ++ptRecord->nCount;
    }
    return nullptr;
}

// Finds the nearest corpse and the nearest living kin in one pass. nMode sets how strict it is: 0
// takes only units the searcher owns, 1 leaves out the skulkers, and 3 or more lets uniques and
// champions in.
HUNIT AISearchCorpseOrKin(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHCORPSEORKIN*>(pUserData);
    if (hCandidate == hSearcher || !AIIsMonster(hCandidate) ||
        (hCandidate->dwFlags & sgcUnitFlagCorpse) == 0 || StatsTestUdeadStates(hCandidate) != 0)
    {
        return nullptr;
    }
    if (ptRecord->nMode == 0 && AIGetOwner(hCandidate) != hSearcher)
    {
        return nullptr;
    }
    const int32_t nBase = AIGetBaseId(hCandidate);
    // Runts pass in each mode, skulkers in each but 1.
    if (nBase != MONSTER_HORDE_RUNT && (nBase != MONSTER_DUNE_SKULKER || ptRecord->nMode == 1))
    {
        return nullptr;
    }
    const int32_t nSquared = AIGetSquaredDistance(hSearcher, hCandidate);
    if (StatsGetAlignment(hCandidate) != 0 || (ptRecord->nMode < 3 && sIsBoss(hCandidate)) ||
        nSquared > ptRecord->nMax)
    {
        return nullptr;
    }
    if (UnitGetMode(hCandidate) == MONMODE_DEAD)
    {
        // Corpses and the living have a best distance each, so a near living monster does not hide
        // a corpse farther off. Both must start at AI_NO_DISTANCE.
        if (nSquared < ptRecord->nCorpse)
        {
            ptRecord->hCorpse = hCandidate;
            ptRecord->nCorpse = nSquared;
        }
        return nullptr;
    }
    ++ptRecord->nLiveCount;
    if (nSquared < ptRecord->nLive)
    {
        ptRecord->hLive = hCandidate;
        ptRecord->nLive = nSquared;
    }
    return nullptr;
}

// Finds the nearest corpse with the soft flag that has not been eaten. nDistance shrinks as better
// ones turn up, so the caller must start it at AI_NO_DISTANCE.
HUNIT AISearchSoftCorpse(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHDEADMINION*>(pUserData);
    if (hCandidate == hSearcher || !AIIsMonster(hCandidate) ||
        (hCandidate->dwFlags & sgcUnitFlagEaten) != 0 || (hCandidate->dwFlags & sgcUnitFlagCorpse) == 0 ||
        MonsterIsDead(hCandidate) == 0 || StatsTestUdeadStates(hCandidate) != 0 ||
        StatsGetAlignment(hCandidate) != 0)
    {
        return nullptr;
    }
    const SMONSTERSTATS2* ptRow2 = MonsterGetStats2Row(UnitGetClass(hCandidate));
    const int32_t nSquared = AIGetSquaredDistance(hSearcher, hCandidate);
    // A later candidate at the same distance wins.
    if (ptRow2 != nullptr && (ptRow2->dwFlags & (1u << MONSTATS2FLAG_SOFT)) != 0 &&
        nSquared <= ptRecord->nMax && nSquared <= ptRecord->nDistance)
    {
        ptRecord->hLast = hCandidate;
        ptRecord->nDistance = nSquared;
        // Counts the steps towards the nearest and not the corpses seen: squared distances 9, 4,
        // 16 give 2.
        ++ptRecord->nCount;
    }
    return nullptr;
}

// Looks for husks on the searcher's side without STATE_MENDED. It keeps the first match for each
// role, not the nearest, and one husk may fill both.
HUNIT AISearchSupportTargets(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHSUPPORT*>(pUserData);
    if (hCandidate == hSearcher || !AIIsMonster(hCandidate) || MonsterIsDead(hCandidate) != 0 ||
        AIGetBaseId(hCandidate) != MONSTER_SHIFTING_HUSK ||
        SUnitAreHostile(ptGame, hSearcher, hCandidate) != 0 || StatsGetState(hCandidate, STATE_MENDED) != 0)
    {
        return nullptr;
    }
    // Counts before the distance tests, so nCount may be above zero with both roles empty.
    ++ptRecord->nCount;
    const int32_t nSquared = AIGetSquaredDistance(hSearcher, hCandidate);
    if (ptRecord->hWeak == nullptr && nSquared <= ptRecord->nWeakMax &&
        AIGetLifePercent(hCandidate) < ptRecord->nLifeBelow)
    {
        ptRecord->hWeak = hCandidate;
    }
    // Uniques are refused for this role but accepted for the weak one.
    if (ptRecord->hCommon == nullptr && nSquared <= ptRecord->nCommonMax &&
        MonsterTestFlags(hCandidate, sgcFlagUnique) == 0)
    {
        ptRecord->hCommon = hCandidate;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The thinks
// ---------------------------------------------------------------------------

namespace
{

// Row 6's fear: a monster dying within 15 of it makes it step away. TRUE when
// the monster stepped (the think ends).
bool sFleeFromDying(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    // The rooms near the monster hold lists of corpse ids, which saves a search over the units.
    DungeonGetNearRooms(UnitGetRoom(hUnit), &phRooms, &nRooms);
    for (int32_t i = 0; i < nRooms; ++i)
    {
        HROOM hRoom = phRooms[i];
        if (hRoom == nullptr)
        {
            continue;
        }
        for (const uint32_t dwId : hRoom->dwCorpseIds)
        {
            HUNIT hDying = SUnitFindUnit(ptGame, UNIT_MONSTER, dwId);
            // Only a monster in the act of dying frightens. Once it lies in MONMODE_DEAD it has no
            // more effect.
            if (hDying == nullptr || UnitGetMode(hDying) != MONMODE_DEATH ||
                AIGetDistanceToPoint(hUnit, UnitGetPosX(hDying), UnitGetPosY(hDying)) >= sgcFearDistance)
            {
                continue;
            }
            // Remembered for row 6, where it lets the next strike in range go ahead without a
            // roll.
            ptParms->ptAi->nParam1 = 1;
            // Fear cancels the order the monster was following.
            AIPopCommand(ptGame, hUnit);
            AISetPathParams(hUnit, 0, 50, 0);
            // It steps away from its target, not from the dying monster. If it cannot, the search
            // ends here and the think goes on, with the mark set and the order gone.
            if (AIStepFromUnit(ptGame, hUnit, ptParms->hTarget, 12, 1) == 0)
            {
                return false;
            }
            // Sends the event on about one flight in 20.
            if (AISeedStep(hUnit) % 20 == 0)
            {
                SUnitQueueEventCode(hUnit, sgcFearEventCode, nullptr);
            }
            return true;
        }
    }
    return false;
}

} // namespace

// Row 6: flees when a comrade dies nearby; a leader cries its group into an attack.
void AIThinkRow6(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    if (hUnit == nullptr || UnitGetMode(hUnit) == MONMODE_DEATH || UnitGetMode(hUnit) == MONMODE_DEAD)
    {
        return;
    }
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    HUNIT hTarget = ptParms->hTarget;
    // Comes before the mode test below, so fear can break into an action that is still running.
    if (sFleeFromDying(ptGame, hUnit, ptParms))
    {
        return;
    }
    // Still busy with something else: look again later.
    if (UnitGetMode(hUnit) != MONMODE_NEUTRAL)
    {
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    if (const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit))
    {
        // This row obeys charges alone; another order is dropped and costs the monster this think.
        if (ptCommand->eType != sgcCommandCharge)
        {
            AIPopCommand(ptGame, hUnit);
            AIIdle(ptGame, hUnit, 10);
            return;
        }
        // The charge is not popped on the way or after a blow, so the following thinks come back
        // to this branch. It ends when no walk can be started or when fear strikes.
        if (!ptParms->bInRange)
        {
            if (AIWalkToUnit(ptGame, hUnit, hTarget, 0) == 0)
            {
                AIPopCommand(ptGame, hUnit);
                AIIdle(ptGame, hUnit, 10);
            }
            return;
        }
        if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 3))
        {
            AIIdle(ptGame, hUnit, 5);
            return;
        }
        AIAttackByAip(ptGame, hUnit, ptParms, 4);
        return;
    }
    if (!ptParms->bInRange && AIWasJustHit(hUnit))
    {
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        return;
    }
    // The owner test lets only a leader do this; its minions wait for the order.
    if (ptParms->nDistance < sgcFearDistance && AIGetOwner(hUnit) == hUnit &&
        AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        // Queued before the cry, so the leader's own next think finds the charge and follows it.
        sOrderCharge(ptGame, hUnit);
        AIModeOrWait(ptGame, hUnit, MONMODE_SKILL2, hTarget); // the cry
        return;
    }
    if (!ptParms->bInRange)
    {
        // Beyond parameter 2 the monster has not noticed its target, so it waits or wanders.
        if (ptParms->nDistance <= AIGetAip(ptGame, ptParms, 2))
        {
            AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
        }
        else if (AIRoll(hUnit) > 29)
        {
            AIIdle(ptGame, hUnit, 10);
        }
        else
        {
            AIWanderOrWait(ptGame, hUnit, 3);
        }
        return;
    }
    // After a fright nParam1 is 1 and the roll is skipped, so the monster strikes back for
    // certain.
    if (ptParms->ptAi->nParam1 == 0 && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 3))
    {
        if (AIRoll(hUnit) > 29)
        {
            AIIdle(ptGame, hUnit, 10);
        }
        else
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_SKILL2, hTarget); // the cry
        }
        return;
    }
    // The mark is good for one strike.
    ptParms->ptAi->nParam1 = 0;
    AIAttackByAip(ptGame, hUnit, ptParms, 4);
}

// Row 8: marks itself with a state after some thinks and seeks help when hurt.
void AIThinkRow8(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // nParam1 counts the thinks of a round, nParam2 tells whether the state is on, and nParam3
    // counts searches for help that found nobody. Parameter 5 is the length of the build-up.
    const int32_t nCycle = AIGetAip(ptGame, ptParms, 5);
    const bool bBlessed = AIGetAip(ptGame, ptParms, 6) == 1;
    // A new round starts by taking both states off, whichever one this monster uses.
    if (ptAi->nParam1 == 0)
    {
        StatsSetState(hUnit, STATE_POISED, 0);
        StatsSetState(hUnit, STATE_BRACED, 0);
        ptAi->nParam2 = 0;
    }
    ++ptAi->nParam1;
    // With a cycle of 10, the tenth think sets the stat and waits, and the eleventh turns the
    // state on.
    if (ptAi->nParam1 == nCycle)
    {
        UnitSetStateStat(hUnit, bBlessed ? 150 : 46, 0);
        // Difficulty is capped at 2 so that it stays a valid index, and the added 1 keeps a delay
        // of 0 from becoming no wait.
        AIIdle(ptGame, hUnit, ptParms->ptMonsterStats->nAiDel[std::min<int32_t>(ptGame->bDifficulty, 2)] + 1);
        return;
    }
    if (ptAi->nParam1 > nCycle)
    {
        StatsSetState(hUnit, bBlessed ? STATE_POISED : STATE_BRACED, 1);
        ptAi->nParam2 = 1;
    }
    // Below the life limit it runs to the nearest ally. After seven searches without one it stops
    // looking, as nothing in this think sets the count back.
    if (ptAi->nParam3 < 7 && AIGetLifePercent(hUnit) < AIGetAip(ptGame, ptParms, 1))
    {
        SAISEARCHNEAREST tRecord{nullptr, AI_NO_DISTANCE};
        sSearch(ptGame, hUnit, &tRecord, AISearchNearestAlly);
        if (tRecord.hBest != nullptr)
        {
            AIWalkToOrWait(ptGame, hUnit, tRecord.hBest, 0);
            return;
        }
        ++ptAi->nParam3;
    }
    // Circling belongs to the build-up; with the state on the monster closes in instead.
    if (ptParms->nDistance > 4 && ptAi->nParam2 == 0 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        AICircleOrWait(ptGame, hUnit, hTarget, 0);
        return;
    }
    if (ptParms->bInRange)
    {
        // The charged skill is spent on the first chance in range, and that starts the next round.
        if (ptAi->nParam2 == 1 && sHasSkill(ptParms, 1))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
            ptAi->nParam1 = 0;
            ptAi->nParam2 = 0;
            return;
        }
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
        {
            AIModeOrWait(ptGame, hUnit,
                         AIChance(hUnit, AIGetAip(ptGame, ptParms, 7)) ? MONMODE_ATTACK2 : MONMODE_ATTACK1,
                         hTarget);
            return;
        }
    }
    else if (ptAi->nParam2 != 0 || AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        return;
    }
    // Gives a round up that has found no use. A cycle of 10 ends after count 24 and one of 18 also
    // after 24, while a cycle of 30 ends after 36.
    if (ptAi->nParam1 > nCycle + (nCycle < 19 ? 24 - nCycle : 6))
    {
        ptAi->nParam1 = 0;
        ptAi->nParam2 = 0;
    }
    AIIdle(ptGame, hUnit, 15);
}

// Row 13: raises its dead and casts.
void AIThinkRow13(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    if (ptParms->bInRange && AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    const int32_t nReach = AIGetAip(ptGame, ptParms, 4);
    // The reach is squared because the searches compare squared distances.
    SAISEARCHDEADMINION tRecord{nullptr, 0, 0, nReach * nReach};
    const bool bUnique = MonsterTestFlags(hUnit, sgcFlagUnique) != 0;
    const bool bChampion = MonsterTestFlags(hUnit, sgcFlagChampion) != 0;
    // A unique that is no champion raises the two classes named in AISearchRaisableCorpse. The
    // others use the built-in search 9. Both leave their find in tRecord.
    if (!bUnique || bChampion)
    {
        const SAISEARCH tSearch{&tRecord, nullptr, 9};
        AISearchUnits(ptGame, hUnit, &tSearch);
    }
    else
    {
        sSearch(ptGame, hUnit, &tRecord, AISearchRaisableCorpse);
    }
    // The call to charge does not end the think, so the monster can still raise or cast. It gives
    // itself no order.
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        const SAICOMMAND tCommand = sCommand(sgcCommandCharge);
        AIBroadcastCommand(ptGame, hUnit, &tCommand);
    }
    const int32_t nRaise = AIGetClassSkill(ptParms, 1);
    // The null test must come first, as sCheckSkill reads the corpse's position. Parameter 1 is
    // rolled again here, apart from the roll for the charge.
    if (tRecord.hLast != nullptr && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)) &&
        sCheckSkill(ptGame, hUnit, nRaise, tRecord.hLast))
    {
        sSkillNow(ptGame, hUnit, nRaise, tRecord.hLast);
        return;
    }
    const int32_t nCastReach = AIGetAip(ptGame, ptParms, 5);
    // The given target comes first. If it is too far, the roll fails or the skill does not start,
    // the same is tried on the nearest target around.
    if (ptParms->nDistance < nCastReach && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) &&
        AITrySkill(ptGame, hUnit, ptParms, 2, hTarget))
    {
        return;
    }
    int32_t nNear = AI_NO_DISTANCE;
    // hNear may be null, so it is tested before nNear is trusted.
    HUNIT hNear = AIFindTargetNear(ptGame, hUnit, &nNear, nullptr);
    if (hNear != nullptr && nNear < nCastReach && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) &&
        AITrySkill(ptGame, hUnit, ptParms, 2, hNear))
    {
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        AICircleOrWait(ptGame, hUnit, hTarget, 3);
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

// Row 14: keeps a distance, and follows its leader's attack command.
void AIThinkRow14(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    if (const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit))
    {
        // The unit is looked up before the pop, which frees the command.
        const bool bNamed = AIOrderUnitTypeId(ptGame, ptCommand) != nullptr;
        AIPopCommand(ptGame, hUnit);
        // The named unit serves as a check that the order still has a purpose; the attack goes to
        // this monster's own target. An order whose unit is gone is dropped and the think goes on.
        if (bNamed)
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK2, hTarget);
            return;
        }
    }
    if (ptParms->bInRange)
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    // A monster hit from afar skips the retreat and answers with its second attack.
    if (!AIWasJustHit(hUnit))
    {
        // Parameter 4 is also the length of the retreat below, but for wandering it is raised to
        // at least 3.
        const int32_t nRadius = std::max(3, AIGetAip(ptGame, ptParms, 4));
        if (ptParms->nDistance >= AIGetAip(ptGame, ptParms, 1))
        {
            AIWanderOrWait(ptGame, hUnit, nRadius);
            return;
        }
        if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 2))
        {
            if (AIStepFromUnit(ptGame, hUnit, hTarget, AIGetAip(ptGame, ptParms, 4), 1) != 0)
            {
                return;
            }
            // The retreat was blocked. With room to spare it wanders, and at 3 or less it falls
            // through and attacks.
            if (ptParms->nDistance > 3)
            {
                AIWanderOrWait(ptGame, hUnit, nRadius);
                return;
            }
        }
    }
    AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK2, hTarget);
}

// Row 18: regroups with its kin, then walks up and strikes.
void AIThinkRow18(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
        return;
    }
    // The roll to advance comes before the look for kin, so a high parameter 1 makes it a loner.
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AISetPathParams(hUnit, 0, 75, 0);
        AIOrWait(ptGame, hUnit, AIWalkToUnitType13(ptGame, hUnit, hTarget, 7), 10);
        return;
    }
    SAISEARCHNEAREST tRecord{nullptr, AI_NO_DISTANCE};
    sSearch(ptGame, hUnit, &tRecord, AISearchNearestKin);
    const int32_t nApart = AIGetAip(ptGame, ptParms, 3);
    // nBest is squared, hence the square of the limit: at 5, kin at squared distance 26 draws it
    // back and 25 does not. With no kin found this is skipped.
    if (tRecord.hBest != nullptr && tRecord.nBest > nApart * nApart)
    {
        AISetPathParams(hUnit, 0, 75, 0);
        AIWalkToOrWait(ptGame, hUnit, tRecord.hBest, 7);
        return;
    }
    // Near its kin it mostly waits, and circles its target on a low roll.
    if (AIRoll(hUnit) > 24)
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
        return;
    }
    AICircleOrWait(ptGame, hUnit, hTarget, 3);
}

// Row 20: a leader that orders its group to charge.
void AIThinkRow20(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // A leader gives a new charge only when it has no order pending, so it does not repeat the
    // call at each think.
    if (AIGetCurrentCommand(hUnit) == nullptr)
    {
        if (!(ptParms->nDistance >= 20 || AIGetOwner(hUnit) != hUnit ||
              AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 5)))
        {
            sOrderCharge(ptGame, hUnit);
        }
    }
    // Fetched again because sOrderCharge may have just queued one. The leader then sets off in the
    // same think.
    if (const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit);
        ptCommand != nullptr && ptCommand->eType == sgcCommandCharge)
    {
        if (ptParms->bInRange)
        {
            // The charge has arrived: it ends with the skill, or the order
            // is dropped and the monster fights from where it stands.
            AIPopCommand(ptGame, hUnit);
            // Without the skill the code runs on to the fight in range below.
            if (sHasSkill(ptParms, 1))
            {
                AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
                return;
            }
        }
        else
        {
            AISetPathParams(hUnit, 2, 100, 0);
            // A charge that cannot move is dropped, or the monster would try it again at each
            // think.
            if (AIWalkToUnit(ptGame, hUnit, hTarget, 0) == 0)
            {
                AIPopCommand(ptGame, hUnit);
                AIIdle(ptGame, hUnit, 10);
            }
            return;
        }
    }
    if (ptParms->bInRange)
    {
        if (!AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
            return;
        }
        if (sHasSkill(ptParms, 1) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
            return;
        }
        AIModeOrWait(ptGame, hUnit,
                     AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) ? MONMODE_ATTACK1 : MONMODE_ATTACK2,
                     hTarget);
        return;
    }
    // nParam1 alternates between circling and closing in. Circling sets it, and the walk here
    // clears it on most rolls, so some approaches last another think.
    if (ptAi->nParam1 != 0)
    {
        AISetPathParams(hUnit, 2, 0, 4);
        AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
        if (AIRoll(hUnit) > 10)
        {
            ptAi->nParam1 = 0;
        }
        return;
    }
    AICircleOrWait(ptGame, hUnit, hTarget, 0);
    // Makes the next think out of range an approach.
    ptAi->nParam1 = 1;
}

// Row 22: heals hurt allies and raises fallen ones.
void AIThinkRow22(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    if (ptParms->bInRange && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    // Nearly in range is worth a second roll of the same parameter, this time for the other
    // attack.
    if (ptParms->nDistance < 5 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK2, hTarget);
        return;
    }
    const int32_t nReach = AIGetAip(ptGame, ptParms, 5);
    SAISEARCHHEAL tRecord{};
    tRecord.nMax = nReach * nReach;
    // One class heals wider and looser. With a parameter of 5 its limit is 15 squared, 225, where
    // others have 25, and on difficulty 0 it may treat uniques as well.
    if (UnitGetClass(hUnit) == MONSTER_SEWER_HIEROPHANT &&
        DataTablesGetMonStats(MONSTER_SEWER_HIEROPHANT) != nullptr)
    {
        A2Q1AiRaiseStatus(ptGame, hUnit);
        tRecord.bUndeadMode = 1;
        tRecord.nMax = (nReach + 10) * (nReach + 10);
        tRecord.bUniquesAllowed = ptGame->bDifficulty == 0 ? 1 : 0;
    }
    sSearch(ptGame, hUnit, &tRecord, AISearchHealTarget);
    // Healing is tried before raising, and at most one of the two happens in a think.
    if (sHasSkill(ptParms, 2) && tRecord.hHurt != nullptr && AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        // The monster is turned to its patient before the skill starts, as the think's own target
        // is someone else.
        UnitSetTargetUnit(hUnit, tRecord.hHurt);
        AIUseClassSkill(ptGame, hUnit, ptParms, 2, tRecord.hHurt);
        return;
    }
    const int32_t nRaise = AIGetClassSkill(ptParms, 1);
    // sCheckSkill also refuses an empty slot 1, so the skill needs no test of its own.
    if (tRecord.hCorpse != nullptr && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) &&
        sCheckSkill(ptGame, hUnit, nRaise, tRecord.hCorpse))
    {
        UnitSetTargetUnit(hUnit, tRecord.hCorpse);
        sSkillNow(ptGame, hUnit, nRaise, tRecord.hCorpse);
        return;
    }
    if (sHasSkill(ptParms, 3) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        if (HUNIT hNear = AIFindTargetNear(ptGame, hUnit, nullptr, nullptr))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 3, hNear);
            return;
        }
    }
    // Someone near could be treated but was not this time. It stays around instead of walking off
    // after its target.
    if (tRecord.nCount > 0)
    {
        if (AIRoll(hUnit) > 49)
        {
            AIIdle(ptGame, hUnit, 6);
            return;
        }
        AICircleOrWait(ptGame, hUnit, hTarget, 3);
        return;
    }
    // No patients near: it follows its target and stops at a range of 3.
    AISetPathParams(hUnit, 0, 50, 0);
    AIOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, hTarget, 3), 10);
}

// Row 30: follows its leader's commands in phases.
void AIThinkRow30(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    if (const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit))
    {
        // Only these two orders name a unit by id and type. Others count as naming nobody, and are
        // popped below without effect.
        HUNIT hNamed = ptCommand->eType == sgcCommandCharge || ptCommand->eType == sgcCommandGoToCorpse
                           ? AIOrderUnitIdType(ptGame, ptCommand)
                           : nullptr;
        // Comes after the lookup, since ptCommand is freed here.
        AIPopCommand(ptGame, hUnit);
        // Both orders mean "go to that unit" for this row. The fight starts over from phase 0, and
        // if the unit is gone the think goes on as usual.
        if (hNamed != nullptr)
        {
            ptAi->nParam1 = 0;
            ptAi->nParam2 = 0;
            AISetPathParams(hUnit, 13, 50, 0);
            AIWalkToOrWait(ptGame, hUnit, hNamed, 0);
            return;
        }
    }
    const int32_t nTargetLife = AIGetLifePercent(hTarget);
    // Shared by the first two phases: strike, or wait for as long as parameter 2 says.
    const auto sStrikeOrWait = [&]
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
    };
    // nParam1 is the phase, 0 approach, 1 fight, 2 fall back, and nParam2 counts the thinks within
    // it.
    switch (ptAi->nParam1)
    {
    case 0:
        if (ptParms->bInRange)
        {
            ptAi->nParam1 = 1;
            ptAi->nParam2 = 0;
            sStrikeOrWait();
            return;
        }
        break;
    case 1:
        ++ptAi->nParam2;
        // With parameters 3 and 4 at 4 and 50, the fifth think of the fight breaks off if the
        // target still has more than 50 percent life. Against a weaker target it keeps fighting.
        if (ptAi->nParam2 > AIGetAip(ptGame, ptParms, 3) && nTargetLife > AIGetAip(ptGame, ptParms, 4))
        {
            ptAi->nParam1 = 2;
            ptAi->nParam2 = 0;
            AISetPathParams(hUnit, 2, 50, 0);
            AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 14, 1), 10);
            return;
        }
        if (ptParms->bInRange)
        {
            sStrikeOrWait();
            return;
        }
        break;
    case 2:
        // Still too close, so it steps back again. If it is blocked it returns to phase 0 and so
        // to the fight.
        if (ptParms->nDistance < 13)
        {
            AISetPathParams(hUnit, 2, 50, 0);
            if (AIStepFromUnit(ptGame, hUnit, hTarget, 14, 1) != 0)
            {
                return;
            }
            ptAi->nParam1 = 0;
            ptAi->nParam2 = 0;
            AIIdle(ptGame, hUnit, 10);
            return;
        }
        // Far enough away: the second such think ends the pause and starts a new approach.
        if (++ptAi->nParam2 > 1)
        {
            ptAi->nParam1 = 0;
            ptAi->nParam2 = 0;
        }
        if (AIRoll(hUnit) < 20)
        {
            AICircleOrWait(ptGame, hUnit, hTarget, 4);
            return;
        }
        AIIdle(ptGame, hUnit, 10);
        return;
    // nParam1 can be set from outside through AISetParam, so a value that is no phase merely
    // waits.
    default:
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    // Reached from phases 0 and 1 when the target is out of range.
    AISetPathParams(hUnit, 13, 50, 0);
    AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
}

// Row 65: a leader that raises its kin and commands its group.
void AIThinkRow65(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    const int32_t nSkill1 = AIGetClassSkill(ptParms, 1);
    // The skill's level is its reach. While the state is on the skill is not used again, and the
    // think goes on to clear it.
    if (nSkill1 >= 0 && ptParms->nDistance < sSkillReach(hUnit, nSkill1) &&
        StatsGetState(hUnit, STATE_CHANNELING) == 0)
    {
        SAICOMMAND tCommand = sCommand(sgcCommandCharge);
        // Id first, then type, which is how rows 30 and 96 read it.
        AIOrderNameIdType(&tCommand, hTarget);
        AIBroadcastCommand(ptGame, hUnit, &tCommand);
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, hTarget);
        return;
    }
    // Taking the state off lets the next think use the skill again.
    if (StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        StatsSetState(hUnit, STATE_CHANNELING, 0);
    }
    const int32_t nReach = AIGetAip(ptGame, ptParms, 5);
    SAISEARCHCORPSEORKIN tRecord{};
    // The search keeps strictly nearer units, so a start at 0 would let none in.
    tRecord.nCorpse = AI_NO_DISTANCE;
    tRecord.nLive = AI_NO_DISTANCE;
    tRecord.nMax = nReach * nReach;
    // Parameter 2 is handed on as the search mode, so the data decides whose corpses are taken.
    tRecord.nMode = AIGetAip(ptGame, ptParms, 2);
    sSearch(ptGame, hUnit, &tRecord, AISearchCorpseOrKin);
    const int32_t nSkill3 = AIGetClassSkill(ptParms, 3);
    if (tRecord.hCorpse != nullptr && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)) &&
        sCheckSkill(ptGame, hUnit, nSkill3, tRecord.hCorpse))
    {
        SAICOMMAND tCommand = sCommand(sgcCommandGoToCorpse);
        AIOrderNameIdType(&tCommand, tRecord.hCorpse);
        // The group is sent to the corpse before the raising is settled, so its minions gather
        // there even while the leader is still on its way.
        AIBroadcastCommand(ptGame, hUnit, &tCommand);
        // nCorpse is squared and parameter 3 is used as it is: a value of 20 lets it raise from 4
        // away, which is 16, but not from 5, which is 25.
        if (tRecord.nCorpse > AIGetAip(ptGame, ptParms, 3))
        {
            AIOrWait(ptGame, hUnit, AIWanderNear(ptGame, hUnit, tRecord.hCorpse, 10), 10);
            return;
        }
        sSkillNow(ptGame, hUnit, nSkill3, tRecord.hCorpse);
        return;
    }
    if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        AICircleOrWait(ptGame, hUnit, hTarget, 4);
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

// Row 71: feeds on soft corpses.
void AIThinkRow71(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // Gives the corpse up: phase, corpse id and count go back to 0 and the monster wanders.
    const auto sReset = [&]
    {
        ptAi->nParam1 = 0;
        ptAi->nParam2 = 0;
        ptAi->nParam3 = 0;
        AIWanderOrWait(ptGame, hUnit, 8);
    };
    // The corpse is kept as an id in nParam2 between thinks, so it is looked up anew and must
    // still be in MONMODE_DEAD. It may have gone or been raised since.
    const auto sCorpse = [&]() -> HUNIT
    {
        HUNIT hCorpse = SUnitFindUnit(ptGame, UNIT_MONSTER, static_cast<uint32_t>(ptAi->nParam2));
        return hCorpse != nullptr && UnitGetMode(hCorpse) == MONMODE_DEAD ? hCorpse : nullptr;
    };
    // nParam1 is the phase: 2 walk to the corpse, 3 feed, 4 get clear and attack, 5 step away.
    // Other values go on to the search below.
    switch (ptAi->nParam1)
    {
    case 5:
        AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 16, 1), 10);
        ptAi->nParam1 = 0;
        return;
    case 2:
        if (HUNIT hCorpse = sCorpse())
        {
            // Squared, so this means within 2.
            if (AIGetSquaredDistance(hUnit, hCorpse) <= 4)
            {
                ptAi->nParam1 = 3;
                AIIdle(ptGame, hUnit, 8);
                return;
            }
            if (ptAi->nParam3 <= 5)
            {
                AIWalkToUnitRange(ptGame, hUnit, hCorpse, 1);
                ++ptAi->nParam3;
                // Moves on to feeding though the corpse was out of reach just now; the next think
                // uses the skill on it after this one walk.
                ptAi->nParam1 = 3;
                AIIdle(ptGame, hUnit, 8);
                return;
            }
        }
        sReset();
        return;
    case 3:
        if (HUNIT hCorpse = sCorpse(); hCorpse != nullptr && sHasSkill(ptParms, 1))
        {
            AIUseClassSkill(ptGame, hUnit, ptParms, 1, hCorpse);
            ptAi->nParam1 = 4;
            return;
        }
        sReset();
        return;
    case 4:
        // While the target is in range it backs off and stays in this phase. Once clear it attacks
        // and moves to phase 5.
        if (ptParms->bInRange)
        {
            AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 8, 1), 10);
            return;
        }
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK2, hTarget);
        ptAi->nParam1 = 5;
        return;
    default:
        break;
    }
    const int32_t nReach = AIGetAip(ptGame, ptParms, 6);
    // The distance starts at AI_NO_DISTANCE since AISearchSoftCorpse takes only corpses at least
    // as near as the last one.
    SAISEARCHDEADMINION tRecord{nullptr, 0, AI_NO_DISTANCE, nReach * nReach};
    sSearch(ptGame, hUnit, &tRecord, AISearchSoftCorpse);
    HUNIT hFound = tRecord.hLast;
    // Needs hFound to be a unit, as its id is read. Both callers have tested that.
    const auto sGoTo = [&]
    {
        AIOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, hFound, 1), 10);
        ptAi->nParam1 = 2;
        ptAi->nParam2 = static_cast<int32_t>(UnitGetId(hFound));
    };
    // In phase 1 a corpse is taken without a roll.
    if (ptAi->nParam1 == 1)
    {
        if (hFound != nullptr)
        {
            ptAi->nParam2 = static_cast<int32_t>(UnitGetId(hFound));
            // Squared distances 0 to 2 cover the corpse's own spot and those next to it, diagonals
            // included, so no walk is needed.
            if (tRecord.nDistance < 3)
            {
                AIIdle(ptGame, hUnit, 8);
                ptAi->nParam1 = 3;
            }
            else
            {
                AIOrWait(ptGame, hUnit, AIWalkToUnitRange(ptGame, hUnit, hFound, 1), 10);
                ptAi->nParam1 = 2;
            }
        }
        else if (AIRoll(hUnit) > 19)
        {
            AIWanderOrWait(ptGame, hUnit, 8);
        }
        else
        {
            ptAi->nParam1 = 0;
            ptAi->nParam2 = 0;
            AIIdle(ptGame, hUnit, 8);
        }
        ptAi->nParam3 = 0;
        return;
    }
    // A near corpse gets two chances, parameter 2 and then parameter 5; one farther off gets the
    // second alone.
    if (hFound != nullptr && ((tRecord.nDistance <= 8 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2))) ||
                              AIChance(hUnit, AIGetAip(ptGame, ptParms, 5))))
    {
        sGoTo();
    }
    else if (ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        }
        else
        {
            AIIdle(ptGame, hUnit, 15);
        }
        return;
    }
    else if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)))
    {
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
    }
    else if (hFound == nullptr || AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 4))
    {
        // The null test comes before the roll, so the last branch has a corpse to go to.
        AIIdle(ptGame, hUnit, 8);
    }
    else
    {
        sGoTo();
    }
    // A new walk starts with a fresh count of attempts.
    ptAi->nParam3 = 0;
}

// Row 75: calls its group to its attacker when hit, then walks up and strikes.
void AIThinkRow75(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    // A hit makes it act without a roll, while an unhurt monster must pass a roll to walk or
    // strike.
    if (AIWasJustHit(hUnit))
    {
        SAICOMMAND tCommand = sCommand(sgcCommandCharge);
        // Type first, then id: the form row 14 reads.
        AIOrderNameTypeId(&tCommand, hTarget);
        AIBroadcastCommand(ptGame, hUnit, &tCommand);
        if (!ptParms->bInRange)
        {
            AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
            return;
        }
        AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
        return;
    }
    if (!ptParms->bInRange)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AIWalkToOrWait(ptGame, hUnit, hTarget, 7);
            return;
        }
        // Waits by parameter 4 out of range and by parameter 3 in range.
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
        return;
    }
    if (AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 1))
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 3));
        return;
    }
    AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hTarget);
}

// Row 95: keeps near its kin and strikes what comes close.
void AIThinkRow95(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    int32_t nNear = AI_NO_DISTANCE;
    HUNIT hNear = AIFindTargetNear(ptGame, hUnit, &nNear, nullptr);
    // With nobody near, the tests below must see a distance out of reach, whatever the search left
    // in nNear.
    if (hNear == nullptr)
    {
        nNear = AI_NO_DISTANCE;
    }
    const int32_t nKeep = AIGetAip(ptGame, ptParms, 6);
    // Too close for comfort. It moves away from its given target, which need not be the unit that
    // came near.
    if (nNear < 8 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 4)))
    {
        AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, 16, 1), 10);
        return;
    }
    // With nKeep at 20 this starts at 15, so from 15 to 19 the monster may either drift to its
    // target or strike below. It also covers the case of nobody near.
    if (nNear > nKeep - 6 && AIChance(hUnit, AIGetAip(ptGame, ptParms, 1)))
    {
        AIOrWait(ptGame, hUnit, AIWanderNear(ptGame, hUnit, hTarget, 4), 10);
        return;
    }
    // Strikes whoever is nearest, not the given target.
    if (hNear != nullptr && nNear < nKeep)
    {
        if (AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hNear);
            return;
        }
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
        return;
    }
    SAISEARCHNEAREST tRecord{nullptr, AI_NO_DISTANCE};
    sSearch(ptGame, hUnit, &tRecord, AISearchNearestKin);
    // nBest is squared and parameter 3 is not squared here, unlike in row 18: a value of 100 means
    // ten away.
    if (tRecord.hBest != nullptr && tRecord.nBest > AIGetAip(ptGame, ptParms, 3))
    {
        AIWalkToOrWait(ptGame, hUnit, tRecord.hBest, 7);
        return;
    }
    AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 5));
}

// Row 96: follows its leader's commands with a fighting rhythm.
void AIThinkRow96(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    // Back to phase 0 with a fresh count.
    const auto sClear = [&]
    {
        ptAi->nParam1 = 0;
        ptAi->nParam2 = 0;
    };
    if (const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit))
    {
        // Type and unit are taken out before the pop frees the command.
        const int32_t eType = ptCommand->eType;
        HUNIT hNamed = AIOrderUnitIdType(ptGame, ptCommand);
        AIPopCommand(ptGame, hUnit);
        // A charge is an attack on the named unit at once, without a range test or a walk.
        if (hNamed != nullptr && eType == sgcCommandCharge)
        {
            sClear();
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hNamed);
            return;
        }
        if (hNamed != nullptr && eType == sgcCommandGoToCorpse)
        {
            sClear();
            AISetPathParams(hUnit, 13, 50, 0);
            AIWalkToOrWait(ptGame, hUnit, hNamed, 0);
            return;
        }
    }
    // Too far to fight: it drifts towards its target and the phase stays as it was.
    if (!ptParms->bInRange && ptParms->nDistance > AIGetAip(ptGame, ptParms, 1))
    {
        AISetPathParams(hUnit, 0, 50, 0);
        AIOrWait(ptGame, hUnit, AIWanderNear(ptGame, hUnit, hTarget, 6), 10);
        return;
    }
    // Pressed closely, it may switch to falling back from whatever phase it is in.
    if ((ptParms->bInRange || ptParms->nDistance <= 5) && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)))
    {
        ptAi->nParam1 = 2;
    }
    HUNIT hNear = AIFindTargetNear(ptGame, hUnit, nullptr, nullptr);
    switch (ptAi->nParam1)
    {
    case 0:
        // The limit is drawn anew at each think, from 3 to 5, so this phase lasts between four and
        // six thinks. The strike below still happens in the last of them.
        if (++ptAi->nParam2 > static_cast<int32_t>(AISeedStep(hUnit) % 3) + 3)
        {
            ptAi->nParam1 = 1;
            ptAi->nParam2 = 0;
        }
        if (hNear != nullptr)
        {
            AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hNear);
        }
        else
        {
            AICircleOrWait(ptGame, hUnit, hTarget, 4);
        }
        return;
    case 1:
        // Cleared before the move, so the next think is in phase 0 even if no way around the
        // target is found.
        sClear();
        AISetPathParams(hUnit, 0, 50, 0);
        if (AICircleTarget(ptGame, hUnit, hTarget, 6, 1) != 0)
        {
            return;
        }
        break;
    case 2:
        // Keeps stepping back while closer than 13. The phase lasts until it is clear or a step
        // fails.
        if (ptParms->nDistance < 13)
        {
            AISetPathParams(hUnit, 2, 50, 0);
            if (AIStepFromUnit(ptGame, hUnit, hTarget, 14, 1) != 0)
            {
                return;
            }
            // Cornered: it starts the rhythm over and strikes the nearest unit, if there is one.
            sClear();
            if (hNear != nullptr)
            {
                AIModeOrWait(ptGame, hUnit, MONMODE_ATTACK1, hNear);
                return;
            }
            break;
        }
        // Circling leaves the phase at 2; otherwise the monster returns to phase 0.
        if (AIRoll(hUnit) < 20 && AICircleTarget(ptGame, hUnit, hTarget, 4, 1) != 0)
        {
            return;
        }
        sClear();
        break;
    default:
        break;
    }
    AIIdle(ptGame, hUnit, 10);
}

// Row 116: a summoned creature that obeys the timed order of its summoner.
void AIThinkRow116(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    HUNIT hTarget = ptParms->hTarget;
    // Local copies, because an order may replace both the target and the range below.
    BOOL bInRange = ptParms->bInRange;
    bool bForced = false;
    if (const SAICOMMAND* ptCommand = AIGetCurrentCommand(hUnit))
    {
        // The order holds while its last frame is ahead: one for 500 is followed at 499 and
        // dropped at 500.
        HUNIT hNamed = ptCommand->eType == sgcCommandCharge &&
                               ptCommand->anArgs[2] > static_cast<int32_t>(ptGame->dwFrame)
                           ? AIOrderUnitTypeId(ptGame, ptCommand)
                           : nullptr;
        // An order that has run out, is of another type or names a dead or missing unit is
        // removed, and the think goes on with the monster's own target.
        if (hNamed == nullptr || SUnitIsDead(hNamed))
        {
            AIPopCommand(ptGame, hUnit);
        }
        else
        {
            // The order stays in the ring, so the next thinks follow it too until one of the
            // reasons above ends it.
            bForced = true;
            hTarget = hNamed;
            // The range in ptParms is that of the think's own target and would be wrong for the
            // named one.
            bInRange = UnitIsInAttackRange(hUnit, hNamed, 0);
        }
    }
    if (bInRange)
    {
        // Under an order the rolls to wait are skipped, here and for the walk below.
        if (!bForced && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 1))
        {
            AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 2));
            return;
        }
        AIModeOrWait(ptGame, hUnit,
                     AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) ? MONMODE_ATTACK2 : MONMODE_ATTACK1,
                     hTarget);
        return;
    }
    if (!bForced && AIRoll(hUnit) >= AIGetAip(ptGame, ptParms, 3))
    {
        AIIdle(ptGame, hUnit, AIGetAip(ptGame, ptParms, 4));
        return;
    }
    AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
}

// Row 120: a support caster among its kin of base class 453.
void AIThinkRow120(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    HUNIT hTarget = ptParms->hTarget;
    A5Q1AiRaiseStatus(ptGame, hUnit);
    const int32_t nNow = static_cast<int32_t>(ptGame->dwFrame);
    HUNIT hAttacker = AIGetLastAttacker(ptGame, hUnit);
    // nParam1 holds the frame up to which the counterstroke is barred. Used at frame 1000 with a
    // parameter of 100, it is ready again from 1101.
    if (sHasSkill(ptParms, 1) && AIWasJustHit(hUnit) && ptAi->nParam1 < nNow && hAttacker != nullptr &&
        AIMonsterHasSkill(hUnit, AIGetClassSkill(ptParms, 1)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 1, hAttacker);
        ptAi->nParam1 = nNow + AIGetAip(ptGame, ptParms, 1);
        return;
    }
    if (ptParms->bInRange && AIChance(hUnit, AIGetAip(ptGame, ptParms, 6)))
    {
        AIModeOrWait(ptGame, hUnit,
                     AIChance(hUnit, AIGetAip(ptGame, ptParms, 7)) ? MONMODE_ATTACK2 : MONMODE_ATTACK1,
                     hTarget);
        return;
    }
    // The limits are squared distances, 576 for 24 and 400 for 20, and 50 is the life percentage
    // below which a husk counts as weak.
    SAISEARCHSUPPORT tRecord{nullptr, nullptr, 0, 576, 400, 50};
    sSearch(ptGame, hUnit, &tRecord, AISearchSupportTargets);
    if (sHasSkill(ptParms, 2) && tRecord.hWeak != nullptr && AIChance(hUnit, AIGetAip(ptGame, ptParms, 2)) &&
        AIMonsterHasSkill(hUnit, AIGetClassSkill(ptParms, 2)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 2, tRecord.hWeak);
        return;
    }
    // Skill 0 is refused here as well, which sHasSkill alone would let through.
    if (AIGetClassSkill(ptParms, 3) != 0 && sHasSkill(ptParms, 3) && tRecord.hCommon != nullptr &&
        AIChance(hUnit, AIGetAip(ptGame, ptParms, 3)) && StatsGetAlignment(hUnit) != 2 &&
        AIMonsterHasSkill(hUnit, AIGetClassSkill(ptParms, 3)))
    {
        AIUseClassSkill(ptGame, hUnit, ptParms, 3, tRecord.hCommon);
        return;
    }
    const int32_t nBand = AIGetAip(ptGame, ptParms, 4);
    const int32_t nSlack = AIGetAip(ptGame, ptParms, 5);
    // With kin around it keeps to a band of distances. With a band of 15 and a slack of 3 it steps
    // away below 12, walks up beyond 18 and circles or waits between.
    if (tRecord.nCount > 0)
    {
        if (ptParms->nDistance < nBand - nSlack)
        {
            // Steps back by what is missing: at 10 with a band of 15, by 5.
            AIOrWait(ptGame, hUnit, AIStepFromUnit(ptGame, hUnit, hTarget, nBand - ptParms->nDistance, 0),
                     10);
            return;
        }
        if (ptParms->nDistance > nBand + nSlack)
        {
            AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
            return;
        }
        if (AIRoll(hUnit) < 50)
        {
            AICircleOrWait(ptGame, hUnit, hTarget, 5);
            return;
        }
    }
    else if (AIRoll(hUnit) < 60)
    {
        // Without kin to support it mostly goes for the target itself.
        AIWalkToOrWait(ptGame, hUnit, hTarget, 0);
        return;
    }
    AIIdle(ptGame, hUnit, 10);
}

// A loose watch over the target. A hit or a target closer than 4 puts the monster back into state
// 0, and until then it strolls or waits.
void AIThinkState2(SGAMEDATA* ptGame, HUNIT hUnit, SAIPARMS* ptParms)
{
    SAICONTROL* ptAi = ptParms->ptAi;
    if (AIWasJustHit(hUnit) || ptParms->nDistance < 4)
    {
        AISetState(ptGame, hUnit, ptAi, 0);
        AIIdle(ptGame, hUnit, 10);
        return;
    }
    // nParam1 allows one approach from afar; after it the monster keeps to its place until the
    // mark is cleared below.
    if (ptParms->nDistance > 10 && ptAi->nParam1 == 0)
    {
        ptAi->nParam1 = 1;
        AIOrWait(ptGame, hUnit, AIWanderNear(ptGame, hUnit, ptParms->hTarget, 12), 10);
        return;
    }
    if (AIDraw(hUnit, 256) < 77)
    {
        AIWanderOrWait(ptGame, hUnit, 4);
        return;
    }
    // A fresh draw, made when the first did not lead to a stroll. Clearing the mark lets it move
    // closer once more.
    if (AIDraw(hUnit, 256) < 26)
    {
        ptAi->nParam1 = 0;
    }
    AIIdle(ptGame, hUnit, 10);
}
