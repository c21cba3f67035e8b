// Quest 5 of act 1: kill, guard, report. A quest object opens it; the death
// of its monster credits the players in level 25, who then report to a town
// character; a guard appears where the monster died and fires at each of
// the quest's target objects.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

namespace
{

constexpr uint16_t sgcObjectText = 127;
// The report texts run from 140 to 145, the same numbers that sets 2 and 3 of sgcTexts hold.
// A1Q5NpcMessage takes a text in this range as a report, so a new report row needs a number inside
// it or a wider range.
constexpr int32_t sgcFirstReport = 140;
constexpr int32_t sgcLastReport = 145;
constexpr uint16_t sgcEventCredited = 37;
constexpr uint16_t sgcGuardFlags = 8;
constexpr int32_t sgcGuardOffset = 5;
constexpr int32_t sgcRetryFrames = 10;
constexpr uint16_t sgcReportedMax = 12;
constexpr uint16_t sgcToReportMax = 12;
constexpr uint16_t sgcTargetsMax = 8;

// Working data of one running quest, allocated by A1Q5Init and reached through sData. The lists
// hold unit ids, not handles, and only the first wReported, wToReport or wTargets entries count. A
// credited player's id starts in anToReport, moves to anReported on reporting, and is dropped when
// the player moves on from town or leaves the game.
struct SA1Q5DATA
{
    uint32_t anReported[sgcReportedMax];
    uint16_t wReported;
    uint32_t anToReport[sgcToReportMax];
    uint16_t wToReport;
    uint32_t anTargets[sgcTargetsMax];
    uint16_t wTargets;
    // Where the monster died, written by A1Q5MonsterKilled. A1Q5SpawnGuard reads the point only
    // after bGuardReady is set.
    int32_t nGuardX;
    int32_t nGuardY;
    uint8_t bGuardReady;
    // Set as soon as a guard exists, whether or not its missiles could be created. It ends both
    // the spawning and the retry events.
    uint8_t bGuardSpawned;
    // Raised by the kill and cleared by the first credited player's report, so the quest sequence
    // is started by one report only.
    uint8_t bReportPending;
    // Set when the object is operated while the status is still 0. A1Q5NpcMessage needs it before
    // the object's text may change the status.
    uint8_t bObjectRead;
};

// The index is the text set that A1Q5NpcActivate asks for: sets 0 and 1 serve states 2 and 3, set
// 2 players who still have to report, set 3 those who have. Sets 2 and 3 use the same texts and
// differ only in the last column. The number after the rows is how many are filled and must change
// with them.
constexpr std::array<SQUESTNPCTEXTROW, 5> sgcTexts = {{
    {{{MONSTER_FREED_SCOUT, 131, 2},
      {MONSTER_TOWN_SMITH, 129, 2},
      {MONSTER_HERBWIFE, 130, 2},
      {MONSTER_VILLAGE_ELDER, 132, 2},
      {MONSTER_WATCH_CAPTAIN, 133, 2},
      {MONSTER_TRINKET_SELLER, 128, 2}},
     6},
    {{{MONSTER_WATCH_CAPTAIN, 134, 2},
      {MONSTER_VILLAGE_ELDER, 136, 2},
      {MONSTER_TOWN_SMITH, 137, 2},
      {MONSTER_HERBWIFE, 138, 2},
      {MONSTER_FREED_SCOUT, 135, 2},
      {MONSTER_TRINKET_SELLER, 139, 2}},
     6},
    {{{MONSTER_WATCH_CAPTAIN, 140, 0},
      {MONSTER_VILLAGE_ELDER, 141, 0},
      {MONSTER_FREED_SCOUT, 145, 0},
      {MONSTER_TOWN_SMITH, 144, 0},
      {MONSTER_HERBWIFE, 143, 0},
      {MONSTER_TRINKET_SELLER, 142, 0}},
     6},
    {{{MONSTER_WATCH_CAPTAIN, 140, 2},
      {MONSTER_VILLAGE_ELDER, 141, 2},
      {MONSTER_FREED_SCOUT, 145, 2},
      {MONSTER_TOWN_SMITH, 144, 2},
      {MONSTER_HERBWIFE, 143, 2},
      {MONSTER_TRINKET_SELLER, 142, 2}},
     6},
    {{}, 0},
}};

SA1Q5DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA1Q5DATA>(pQuest);
}

// The capped id lists: a full list records nothing more.
void A1Q5ListAdd(uint32_t* pdwIds, uint16_t* pwCount, uint16_t wMax, uint32_t dwId)
{
    // The caller gets no sign that an id was dropped, and duplicates are not looked for.
    // A1Q5InitTargetObject therefore checks with A1ArrayHas before adding.
    if (*pwCount < wMax)
    {
        pdwIds[(*pwCount)++] = dwId;
    }
}
bool A1Q5ListRemove(uint32_t* pdwIds, uint16_t* pwCount, uint32_t dwId)
{
    for (uint16_t i = 0; i < *pwCount; ++i)
    {
        if (pdwIds[i] == dwId)
        {
            // The last id fills the hole, so the order is not kept: removing 7 from 7, 9, 4 leaves
            // 4, 9 with a count of 2. Removing the last entry just copies it onto itself.
            pdwIds[i] = pdwIds[--(*pwCount)];
            return true;
        }
    }
    return false;
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_GUARD, nFlag);
}

// Run for the players by QUESTSSetStatus. The one case left out is a player who completed the
// quest without credit and without the saw-completed flag.
int32_t A1Q5UpdatePlayerStatus(SGAMEDATA* ptGame, HUNIT hPlayer, void*)
{
    if (!sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_SAW_COMPLETED))
    {
        QUESTSSendQuestStatus(ptGame, hPlayer, QUESTID_A1_GUARD);
    }
    return 0;
}

void sUpdateAll(SQUESTINFO* pQuest, uint8_t bStatus)
{
    pQuest->bNotice = 0;
    QUESTSSetStatus(pQuest, bStatus, nullptr, A1Q5UpdatePlayerStatus, 1);
}

// Stores the quest's progress in the flags of each player for whom it is open, from where
// A1Q5PlayerStarted can resume it. It reads both state and status, so callers set those first. In
// state 3 the flag is counted from STATUS1: status 3 gives STATUS1 + 2, which needs the four
// status flags to be consecutive.
void A1Q5SetProgressFlags(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_GUARD))
                            {
                                return;
                            }
                            if (pQuest->bState == 2)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_GUARD,
                                              QUESTFLAG_A1_GUARD_RUNNING);
                            }
                            else if (pQuest->bState == 3 && pQuest->bStatus >= 1 && pQuest->bStatus <= 4)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_GUARD,
                                              QUESTFLAG_A1_GUARD_STATUS1 + pQuest->bStatus - 1);
                            }
                        });
}

bool sIsTownNpc(int32_t nClass)
{
    for (const int32_t nNpc : QUESTSGetNpcList(0))
    {
        if (nNpc == nClass)
        {
            return true;
        }
    }
    return false;
}

void A1Q5NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA1Q5DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    // nArg2 is the text number and nArg1 the class of the speaker. The object's own text moves the
    // quest's opening along; the report texts are handled further down.
    if (pqParam->nArg2 == sgcObjectText && pQuest->bInGame)
    {
        bool bStatusSet = false;
        if (ptData->bObjectRead == 1)
        {
            if (pQuest->bStatus == 0)
            {
                sUpdateAll(pQuest, 1);
                bStatusSet = true;
            }
            if (pQuest->bStatus == 3)
            {
                sUpdateAll(pQuest, 2);
                bStatusSet = true;
                if (pQuest->bState < 3)
                {
                    QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
                }
            }
        }
        // A1Q5OperateObject has normally set state 2 already, so the usual path is the second
        // branch: status goes from 0 to 1, bStatusSet is true, and the running flag is stored.
        // With neither a new state nor a new status there is nothing to store.
        if (pQuest->bState < 2)
        {
            QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
            A1Q5SetProgressFlags(pQuest);
        }
        else if (bStatusSet)
        {
            A1Q5SetProgressFlags(pQuest);
        }
    }
    if (!sIsTownNpc(pqParam->nArg1) || pqParam->nArg2 < sgcFirstReport || pqParam->nArg2 > sgcLastReport)
    {
        return;
    }
    // State 5 has to be set before the sequence is called, because A1Q5Sequence holds back in any
    // other state while the quest is in the game. Clearing bReportPending first keeps later
    // reporters from starting it again.
    if (sFlag(pQuest->ptGame, hPlayer, QUESTFLAG_CREDITED) && ptData->bReportPending == 1)
    {
        ptData->bReportPending = 0;
        QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
        PALU_ASSERT_TEXT(pQuest->pSequence != nullptr, "pQuestInfo->pSequence");
        pQuest->pSequence(pQuest);
    }
    // Only a player still waiting to report is moved, so hearing a report text twice cannot enter
    // the same id twice.
    if (A1Q5ListRemove(ptData->anToReport, &ptData->wToReport, UnitGetId(hPlayer)))
    {
        A1Q5ListAdd(ptData->anReported, &ptData->wReported, sgcReportedMax, UnitGetId(hPlayer));
    }
}

// Chooses the text set for one player and one character. The player's own place in the lists goes
// before the quest state, since after the kill players in the same game can be at different
// points.
void A1Q5NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q5DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr || !pQuest->bInGame)
    {
        return;
    }
    const bool bDone = sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED);
    const bool bCredited = sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED);
    if (bDone && !bCredited)
    {
        return;
    }
    const uint32_t dwId = UnitGetId(hPlayer);
    const bool bToReport = A1ArrayHas(ptData->anToReport, ptData->wToReport, dwId);
    const bool bReported = A1ArrayHas(ptData->anReported, ptData->wReported, dwId);
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    // After the kill only listed players get texts. Party members credited from outside the level
    // are on neither list, so they stop here.
    if (pQuest->bState >= 4 && !bToReport && !bReported)
    {
        return;
    }
    if (bToReport)
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 2);
        return;
    }
    if (bDone && bCredited)
    {
        if (bReported)
        {
            QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        }
        return;
    }
    if (pQuest->bState >= 2 && pQuest->bState <= 5)
    {
        // States map straight to sets: state 2 gives set 0, state 3 gives set 1. Below state 2 the
        // quest has no text to offer.
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, pQuest->bState - 2);
    }
}

// Answers 1 for a player whose report is due, except at the elder and the trinket seller. Those
// two still have report rows in set 2, so a player can report to them all the same.
uint8_t A1Q5ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD*, HUNIT)
{
    const SA1Q5DATA* ptData = sData(pQuest);
    return hPlayer != nullptr && A1ArrayHas(ptData->anToReport, ptData->wToReport, UnitGetId(hPlayer)) &&
                   nNpcClass != MONSTER_VILLAGE_ELDER && nNpcClass != MONSTER_TRINKET_SELLER
               ? 1
               : 0;
}

void A1Q5ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA1Q5DATA* ptData = sData(pQuest);
    if (pQuest->bInGame && pqParam->nArg2 == LEVEL_DROWNED_CATACOMBS_LEVEL_4)
    {
        // Arriving before the quest was opened starts it at state 2 with status 3. If it was
        // opened already and has status 1, only the status changes, to 4.
        if (pQuest->bState == 0)
        {
            QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
            sUpdateAll(pQuest, 3);
            A1Q5SetProgressFlags(pQuest);
        }
        else if (pQuest->bState <= 3 && pQuest->bStatus == 1)
        {
            sUpdateAll(pQuest, 4);
            A1Q5SetProgressFlags(pQuest);
        }
        return;
    }
    if (pQuest->bInGame && pqParam->nArg2 == LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2)
    {
        // The test on status 2 makes this a single step: later arrivals find it set and change
        // nothing. State 4 and above are left alone so that the quest cannot fall back after the
        // kill.
        if (pQuest->bState < 4 && pQuest->bStatus != 2)
        {
            if (pQuest->bState != 3)
            {
                QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
            }
            sUpdateAll(pQuest, 2);
            A1Q5SetProgressFlags(pQuest);
        }
        return;
    }
    if (pqParam->nArg1 != LEVEL_HEARTHOLD || pqParam->hPlayer == nullptr)
    {
        return;
    }
    if (pQuest->bState == 2 &&
        !QuestsFlag(pQuest->ptGame, pqParam->hPlayer, pQuest->eFilter, QUESTFLAG_COMPLETED))
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
    }
    else if (pQuest->bState == 5 && pQuest->bInGame &&
             A1Q5ListRemove(ptData->anReported, &ptData->wReported, UnitGetId(pqParam->hPlayer)) &&
             ptData->wReported == 0 && ptData->wToReport == 0)
    {
        pQuest->bActive = 0;
    }
}

uint8_t A1Q5EndTimer(SGAMEDATA*, SQUESTINFO* pQuest)
{
    // The timer is started by the kill and runs later, so the state is checked again before status
    // 13 is sent out.
    if (pQuest->bState == 5)
    {
        sUpdateAll(pQuest, 13);
    }
    return 1;
}

// The guard at the dead monster's point (else beside the object), firing at
// every target object; nothing until the quest ended or once it exists.
void A1Q5SpawnGuard(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q5DATA* ptData = sData(pQuest);
    if (ptData->bGuardReady != 1 || ptData->bGuardSpawned != 0)
    {
        return;
    }
    HUNIT hGuard = nullptr;
    for (uint16_t i = 0; i < ptData->wTargets; ++i)
    {
        const HUNIT hObject = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->anTargets[i]);
        if (hObject == nullptr)
        {
            continue;
        }
        SUNITPOINT tObject{};
        UnitGetCoords(hObject, &tObject);
        // One guard serves all targets: the first target found places it, and later rounds only
        // add a missile. With three targets of which the second is not found, the result is one
        // guard and two missiles.
        if (hGuard == nullptr)
        {
            const HROOM hObjectRoom = UnitGetRoom(hObject);
            HROOM hRoom = QuestsRoomHolding(hObjectRoom, ptData->nGuardX, ptData->nGuardY);
            if (hRoom != nullptr)
            {
                hGuard = MonSpawnAt(ptGame, hRoom, ptData->nGuardX, ptData->nGuardY, MONSTER_VAULT_GUARDIAN,
                                    MONMODE_DEAD, -1, sgcGuardFlags);
            }
            if (hGuard == nullptr)
            {
                // Used when the death point lies in no room reachable from the object's room, or
                // when spawning there failed. The guard then goes 5 units off on both axes, so an
                // object at 100, 200 gives 105, 205.
                const int32_t nX = tObject.nX + sgcGuardOffset;
                const int32_t nY = tObject.nY + sgcGuardOffset;
                hRoom = QuestsRoomHolding(hObjectRoom, nX, nY);
                hGuard = MonSpawnAt(ptGame, hRoom, nX, nY, MONSTER_VAULT_GUARDIAN, MONMODE_DEAD, -1,
                                    sgcGuardFlags);
            }
            if (hGuard == nullptr)
            {
                // With no guard at this target the next one gets its own try. If all fail,
                // bGuardSpawned stays 0 and the callers schedule another attempt.
                continue;
            }
        }
        ptData->bGuardSpawned = 1;
        const HUNIT hMissile =
            SkillsCreateMissileAtTarget(ptGame, hGuard, 0, 1, MISSILE_WARD_GOLD, tObject.nX, tObject.nY);
        if (hMissile != nullptr)
        {
            // The missile carries the id of the object it was fired at, not a handle.
            MissileSetParam(hMissile, static_cast<int32_t>(UnitGetId(hObject)));
            MissileSetCounter(hMissile, 0);
            if (const HROOM hMissileRoom = UnitGetRoom(hMissile))
            {
                DungeonSetRoomReleaseFlag(hMissileRoom, 0);
            }
        }
    }
}

// Ends the quest's fight in three passes over the players: credit those in the level, extend
// credit to their parties, then notify the rest. Say A is in the level, B is in A's party in town
// and C is alone in town. A is credited and must report, B is credited without a report, and C
// gets only the saw-completed flag and the done message.
void A1Q5MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q5DATA* ptData = sData(pQuest);
    // The point is saved before anything else, because A1Q5SpawnGuard at the end of this function
    // needs it.
    if (pqParam->hUnit != nullptr)
    {
        SUNITPOINT tPoint{};
        UnitGetCoords(pqParam->hUnit, &tPoint);
        ptData->nGuardX = tPoint.nX;
        ptData->nGuardY = tPoint.nY;
    }
    if (pQuest->bInGame)
    {
        QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
        ptData->bReportPending = 1;
        QuestsForEachPlayer(
            ptGame,
            [&](HUNIT hPlayer)
            {
                if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || UnitGetRoom(hPlayer) == nullptr)
                {
                    return;
                }
                if (QuestsUnitLevel(hPlayer) != LEVEL_BLEAK_KEEP_VAULTS_LEVEL_2)
                {
                    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_GUARD, QUESTFLAG_SAW_COMPLETED);
                    return;
                }
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_GUARD, QUESTFLAG_CREDITED);
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_GUARD, QUESTFLAG_COMPLETED);
                QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A1_GUARD, QUESTFLAG_REWARD_DUE);
                SUnitQueueEventCode(hPlayer, sgcEventCredited, nullptr);
                A1Q5ListAdd(ptData->anToReport, &ptData->wToReport, sgcToReportMax, UnitGetId(hPlayer));
            });
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A1_GUARD, QUESTFLAG_CREDITED);
        // If nobody earned a report, no later report or departure from town would end the quest,
        // so it goes inactive here.
        if (ptData->wToReport == 0)
        {
            pQuest->bActive = 0;
        }
        ptData->bGuardReady = 1;
        // The handler removes itself, so a second death cannot give credit or start the timer
        // again.
        pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = nullptr;
        // This pass needs the credit flags of the first one. Members who had not completed the
        // quest and are in this act get both flags, but they do not join anToReport.
        QuestsForEachPlayer(
            ptGame,
            [&](HUNIT hPlayer)
            {
                if (!sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                {
                    return;
                }
                QuestsForEachPartyMember(
                    ptGame, hPlayer,
                    [&](HUNIT hMember)
                    {
                        if (!sFlag(ptGame, hMember, QUESTFLAG_COMPLETED) && QuestsUnitAct(hMember) == 0)
                        {
                            QuestsSetFlag(ptGame, hMember, QUESTINDEX_A1_GUARD, QUESTFLAG_CREDITED);
                            QuestsSetFlag(ptGame, hMember, QUESTINDEX_A1_GUARD, QUESTFLAG_COMPLETED);
                        }
                    });
            });
        // Must come after the party pass, or party members about to be credited would be told that
        // the quest was done without them.
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (!sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
                                {
                                    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_GUARD,
                                                  QUESTFLAG_SAW_COMPLETED);
                                    QUESTSSendQuestDone(hPlayer, QUESTID_A1_GUARD, 0);
                                }
                            });
        QUESTSAddTimer(pQuest, A1Q5EndTimer, 7);
    }
    A1Q5SpawnGuard(pQuest);
    // The guard cannot appear while no target object is listed or found. The dead monster then
    // carries an event that tries again after 10 frames.
    if (ptData->bGuardSpawned == 0 && pqParam->hUnit != nullptr)
    {
        QuestsScheduleEvent(ptGame, pqParam->hUnit, QUESTS_OBJECT_EVENT_QUEST, sgcRetryFrames);
    }
}

// A departed player's id must leave both lists, since A1Q5ChangedLevel ends the quest only when
// both counts are 0.
void A1Q5PlayerLeaving(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA1Q5DATA* ptData = sData(pQuest);
    if (pqParam->hPlayer == nullptr)
    {
        return;
    }
    const uint32_t dwId = UnitGetId(pqParam->hPlayer);
    A1Q5ListRemove(ptData->anToReport, &ptData->wToReport, dwId);
    A1Q5ListRemove(ptData->anReported, &ptData->wReported, dwId);
}

// Resumes the quest from the flags of a player who has neither completed nor closed it. State and
// status are written directly, so nothing is sent to players from here, and a later player with a
// matching flag overwrites what an earlier one set.
void A1Q5PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        return;
    }
    struct SRESUME
    {
        int nFlag;
        uint8_t bState;
        uint8_t bStatus;
    };
    // Each row is flag, state, status, and the first flag found wins, so the row order is a
    // priority. A player with flags 2 and 5 resumes at state 2 with status 3, because 5 is tested
    // before 2.
    static constexpr std::array<SRESUME, 5> sgcResume = {
        {{4, 3, 1}, {6, 3, 4}, {5, 2, 3}, {3, 3, 1}, {2, 2, 1}}};
    for (const SRESUME& tResume : sgcResume)
    {
        if (sFlag(ptGame, hPlayer, tResume.nFlag))
        {
            pQuest->bState = tResume.bState;
            pQuest->bStatus = tResume.bStatus;
            return;
        }
    }
}

// Holds the quest chain until the kill has brought state 5. A quest that is not in the game does
// not hold it and is passed through at once.
uint8_t A1Q5Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bInGame && pQuest->bState != 5)
    {
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

} // namespace

void A1Q5Init(SQUESTINFO* pQuest)
{
    // Clearing comes first so that callback slots not set below stay empty.
    pQuest->pCallback.fill(nullptr);
    pQuest->bStatus = 0;
    pQuest->bState = 0;
    pQuest->pStatusFilter = nullptr;
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A1Q5NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A1Q5ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A1Q5MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = A1Q5PlayerLeaving;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A1Q5NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A1Q5PlayerStarted;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->eFilter = QUESTINDEX_A1_GUARD;
    pQuest->bActive = 1;
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A1Q5ActiveFilter;
    pQuest->pSequence = A1Q5Sequence;
    pQuest->nNextQuest = QUESTID_A1_RETURNED_ITEM;
    // The other functions read this block through sData without a null check, so it must exist
    // before any callback or object function runs.
    QuestsAllocData<SA1Q5DATA>(pQuest);
}

int32_t A1Q5OperateObject(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hObject = ptParam->hObject;
    if (hObject == nullptr)
    {
        return 0;
    }
    // The object itself opens even when the quest is absent or not in the game; only the text and
    // the quest steps depend on the checks below.
    if (UnitGetMode(hObject) == OBJECTMODE_NEUTRAL)
    {
        QuestsOperateObject(ptGame, hObject);
    }
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A1_GUARD);
    if (pQuest == nullptr || !pQuest->bInGame || ptParam->hPlayer == nullptr)
    {
        return 0;
    }
    QUESTSSendObjectText(ptParam->hPlayer, hObject, sgcObjectText);
    // Only an unopened quest moves to state 2. The progress flags are not stored here; that
    // happens when text 127 reaches A1Q5NpcMessage, which also raises the status.
    if (pQuest->bState == 0 || pQuest->bState == 1)
    {
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        if (pQuest->bStatus == 0)
        {
            sData(pQuest)->bObjectRead = 1;
        }
    }
    return 0;
}

void A1Q5InitObject(SOBJECTINITPARAM* ptParam)
{
    // Without quest 5 the object keeps its default mode.
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptParam->ptGame, QUESTID_A1_GUARD);
    if (pQuest != nullptr && !pQuest->bInGame)
    {
        UnitSetMode(ptParam->hObject, OBJECTMODE_SPECIAL1);
    }
}

void A1Q5InitTargetObject(SOBJECTINITPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A1_GUARD);
    if (pQuest == nullptr || ptParam->hObject == nullptr)
    {
        return;
    }
    SA1Q5DATA* ptData = sData(pQuest);
    const uint32_t dwId = UnitGetId(ptParam->hObject);
    // An object set up a second time is already listed. Adding it again would take up another of
    // the 8 places and draw a second missile.
    if (A1ArrayHas(ptData->anTargets, ptData->wTargets, dwId))
    {
        return;
    }
    A1Q5ListAdd(ptData->anTargets, &ptData->wTargets, sgcTargetsMax, dwId);
    // The target may be set up after the monster died, so the guard is tried at once. Before the
    // kill bGuardReady is 0, and the call does nothing.
    A1Q5SpawnGuard(pQuest);
    if (ptData->bGuardReady == 1 && ptData->bGuardSpawned == 0)
    {
        QuestsScheduleEvent(ptGame, ptParam->hObject, QUESTS_OBJECT_EVENT_QUEST, sgcRetryFrames);
    }
}

// The retry itself: it schedules the next event on the same object every 10 frames until a guard
// exists, and then the chain ends by itself.
void A1Q5TargetObjectEvent(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject)
{
    SA1Q5DATA* ptData = sData(pQuest);
    A1Q5SpawnGuard(pQuest);
    if (ptData->bGuardReady == 1 && ptData->bGuardSpawned == 0)
    {
        QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, sgcRetryFrames);
    }
}

void A1Q5ObjInitFunc04(SOBJECTINITPARAM* ptParam)
{
    A1Q5InitObject(ptParam);
}

void A1Q5ObjInitFunc47(SOBJECTINITPARAM* ptParam)
{
    A1Q5InitTargetObject(ptParam);
}

int32_t A1Q5ObjOperateFunc06(SOBJECTPARAM* ptParam)
{
    // The quest answers a refusal with an event code; the operation itself
    // was a lawful one (0 would tell the interaction the player cheated).
    A1Q5OperateObject(ptParam);
    return 1;
}
