// Quest 23 of act 4: five switches (object classes 392 to 396) in level 108;
// three of them also place a marker (class 131) that calls up a superunique
// (fixed indexes 36 to 38). Once all switches are operated and the three are
// dead, the level's hostile monsters die, spawning there stops and, ten
// timer runs later, the boss (243) comes at the spawn point. Its death
// credits the players near it and their parties and saves everyone 75 s
// later; a game without the expansion then ends: trade locks at once, the
// players are swept to town at 90 s and the game ends at 95 s (carried out
// by the frame after the timer walk). In an expansion game the captain
// (367) opens a portal to level 109 instead.
#include <array>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct4.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "Platform/Win32/Win32.h"

namespace
{

constexpr int32_t sgcAct = 3;
constexpr int32_t sgcSwitches = 5;
constexpr int32_t sgcMarkers = 3;
constexpr int32_t sgcSpawnRuns = 10;
constexpr int32_t sgcMarkerRetry = 10;
// All three count from the boss's death. The end step finishes the timer, so sgcEndMs has to stay
// the largest, or the steps after it would never run.
constexpr uint32_t sgcSaveMs = 75000;
constexpr uint32_t sgcSweepMs = 90000;
constexpr uint32_t sgcEndMs = 95000;
constexpr uint16_t sgcEventRefused = 19;
constexpr uint16_t sgcEventDone = 75;
constexpr uint8_t sgcNoticeCleared = 12;
constexpr uint8_t sgcNoticeBossDead = 13;
constexpr uint32_t sgcQuestUnitFlags = 0x01000000 | 0x02000000;
constexpr int32_t sgcMonsterAlignmentHostile = 0;

constexpr int32_t sgcWordIntro = 681;
constexpr int32_t sgcWordCaptainClose = 684;
constexpr int32_t sgcWordSmithClose = 685;
constexpr int32_t sgcWordPortal = 20000;
constexpr int32_t sgcWordSmithNext = 20001;

struct SA4Q2POINT
{
    int32_t nX;
    int32_t nY;
};

// State shared by callbacks, objects and timer for one game. The timer has two jobs, waiting to
// spawn the boss and running the end, chosen by bSpawnMode and bEndSequence. dwClock serves both
// in different units, so each start has to set it afresh. bTimerArmed keeps the two from
// overlapping.
struct SA4Q2DATA
{
    uint8_t bIntroPending;
    uint8_t bTimerArmed;
    uint8_t bSpawnMode;
    uint8_t bEndSequence;
    uint8_t bEndDue;
    uint8_t bSweepDue;
    uint8_t bSpawnPointKnown;
    uint32_t dwSpawnObjectId;
    std::array<uint8_t, sgcSwitches> bSwitchOperated;
    uint8_t bBossSpawned;
    uint8_t bLevelCleared;
    uint8_t bGameOver;
    uint8_t bSaved;
    uint32_t dwClock; // tick of the boss's death, or spawn-mode runs
    // The exact spot of each placed marker. A4Q2MarkerHook finds out which superunique a marker
    // calls by comparing coordinates with these, so they must hold the final spot, not the wanted
    // one.
    std::array<SA4Q2POINT, sgcMarkers> tMarkers;
    int32_t nPortalState;
    uint8_t bPortalMade;
    int32_t nLinkedKills;
    uint8_t bSuperUniquesDead; // a bit per fixed index 36 to 38
};

constexpr uint8_t sgcAllSuperUniques = (1u << sgcMarkers) - 1;

// Rows 0 and 1 belong to states 1 and 2. Rows 2 and 3 are the closing talks without the expansion,
// rows 4 and 5 those with it; in each pair the first row is for the speaker whose own talk is
// still pending. The number closing a row counts its entries.
constexpr std::array<SQUESTNPCTEXTROW, 7> sgcTexts = {{
    {{{MONSTER_GATE_KEEPER, 681, 1}}, 1},
    {{{MONSTER_GATE_KEEPER, 683, 2}, {MONSTER_SKY_WARDEN, 682, 2}}, 2},
    {{{MONSTER_GATE_KEEPER, 684, 1}, {MONSTER_SKY_WARDEN, 685, 1}}, 2},
    {{{MONSTER_GATE_KEEPER, 684, 2}, {MONSTER_SKY_WARDEN, 685, 2}}, 2},
    {{{MONSTER_GATE_KEEPER, 20000, 1}, {MONSTER_SKY_WARDEN, 20001, 1}}, 2},
    {{{MONSTER_GATE_KEEPER, 20000, 2}, {MONSTER_SKY_WARDEN, 20001, 2}}, 2},
    {{}, 0},
}};

// The marker offsets from their switch and the free-spot sizes.
constexpr std::array<SA4Q2POINT, sgcMarkers> sgcMarkerOffsets = {{{-12, -52}, {-39, 33}, {32, 16}}};

SA4Q2DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA4Q2DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, nFlag);
}

bool sExpansion(const SGAMEDATA* ptGame)
{
    return ptGame->dwExpansion != 0;
}

// Quest 23 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A4_LAST);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QuestsSetStatusForAll<QUESTID_A4_LAST, QUESTINDEX_A4_LAST>(pQuest, bStatus, bIterate);
}

void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
                            {
                                return;
                            }
                            // In state 3 the flag depends on the status: 1 gives
                            // QUESTFLAG_MARK_ENDED_STATUS1, anything else
                            // QUESTFLAG_MARK_ENDED_OTHER. A caller that moves both state and
                            // status must therefore set both before calling.
                            if (pQuest->bState == 2)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_MARK_RUNNING);
                            }
                            else if (pQuest->bState == 3)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST,
                                              pQuest->bStatus == 1 ? QUESTFLAG_MARK_ENDED_STATUS1
                                                                   : QUESTFLAG_MARK_ENDED_OTHER);
                            }
                        });
}

// Credits and completes in one step, so no reward has to be collected. Without the expansion it
// also sets the two talk flags, which make the captain and MONSTER_SKY_WARDEN offer their closing
// texts, and updates the progress if the player has a client.
void sComplete(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_COMPLETED);
    if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
    {
        QuestRecordResetQuest(hRecord, QUESTINDEX_A4_LAST);
    }
    if (sExpansion(ptGame))
    {
        return;
    }
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_A4_LAST_SMITH_TALK);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_A4_LAST_CAPTAIN_TALK);
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        ClientUpdateProgress(ptClient, 4, ptGame->bDifficulty);
    }
}

// ---------------------------------------------------------------------------
// The level clearing and the boss
// ---------------------------------------------------------------------------

uint8_t A4Q2Timer(SGAMEDATA* ptGame, SQUESTINFO* pQuest);

void sClearLevel(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA4Q2DATA* ptData = sData(pQuest);
    if (ptData->bLevelCleared != 0)
    {
        return;
    }
    // Set before any monster dies: a death that comes back through A4Q2MonsterKilled to
    // sTestLevelDone while the loop runs then finds the level cleared and does not start again.
    // The same flag blocks spawning through A4Q2IsSpawnBlocked.
    ptData->bLevelCleared = 1;
    QUESTSBroadcastNotice(ptGame, sgcNoticeCleared);
    SACT* ptAct = ptGame->ptAct[sgcAct];
    for (HROOM hRoom = ptAct != nullptr ? DungeonGetFirstRoom(ptAct) : nullptr; hRoom != nullptr;
         hRoom = hRoom->ptNextRoom)
    {
        if (DungeonGetRoomLevelId(hRoom) != LEVEL_ASH_THRONE)
        {
            continue;
        }
        // The next unit is taken first: a dying monster may leave the list.
        for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr;)
        {
            const HUNIT hNext = hUnit->ptRoomNext;
            if (UnitGetType(hUnit) == UNIT_MONSTER && UnitGetClass(hUnit) != MONSTER_ASH_LORD &&
                !SUnitIsDead(hUnit) && StatsGetAlignment(hUnit) == sgcMonsterAlignmentHostile)
            {
                SMONSTERMODEPARAM tParam{};
                if (MonModeInitParam(hUnit, MONMODE_DEATH, &tParam))
                {
                    MonModeSetMode(ptGame, &tParam, 0);
                }
            }
            hUnit = hNext;
        }
    }
}

void sStartSpawnMode(SQUESTINFO* pQuest)
{
    SA4Q2DATA* ptData = sData(pQuest);
    ptData->dwClock = 0;
    ptData->bSpawnMode = 1;
    ptData->bEndSequence = 0;
    ptData->bTimerArmed = 1;
    QUESTSAddTimer(pQuest, A4Q2Timer, 1);
}

// The level clears once all switches are operated and the three
// superuniques are dead, whatever else was linked to the quest and died.
void sTestLevelDone(SQUESTINFO* pQuest)
{
    SA4Q2DATA* ptData = sData(pQuest);
    for (const uint8_t bOperated : ptData->bSwitchOperated)
    {
        if (bOperated == 0)
        {
            return;
        }
    }
    // The kill mask must equal 7: the deaths of indexes 36 and 38 alone give 1 | 4 = 5 and return
    // here. The check on bLevelCleared makes later calls, from a switch, a kill or an object's
    // init, do nothing.
    if (ptData->bSuperUniquesDead != sgcAllSuperUniques || ptData->bLevelCleared != 0)
    {
        return;
    }
    sClearLevel(pQuest);
    // At this point the spawn mode has never been started, so an armed timer belongs to the end
    // sequence, and starting here would overwrite the tick it keeps in dwClock.
    if (ptData->bTimerArmed == 0)
    {
        sStartSpawnMode(pQuest);
    }
}

// Answers 0 as long as the boss is not there, so each failure, be it an unknown spawn point, an
// object without a room or a spawn that finds no place, is tried again on the next run.
uint8_t sSpawnBoss(SGAMEDATA* ptGame, SA4Q2DATA* ptData)
{
    // Counted before the test: runs 1 to 9 return, and run 10 is the first that can spawn. Runs go
    // on counting while the spawn point is unknown, so no new wait starts once it is found.
    ++ptData->dwClock;
    if (ptData->dwClock < sgcSpawnRuns || ptData->bSpawnPointKnown == 0)
    {
        return 0;
    }
    const HUNIT hSpot = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwSpawnObjectId);
    const HROOM hRoom = hSpot != nullptr ? UnitGetRoom(hSpot) : nullptr;
    if (hRoom == nullptr)
    {
        return 0;
    }
    HUNIT hBoss = nullptr;
    for (const int32_t nSpread : {-1, 5, 10})
    {
        hBoss = MonSpawnAt(ptGame, hRoom, UnitGetPosX(hSpot), UnitGetPosY(hSpot), MONSTER_ASH_LORD,
                           MONMODE_NEUTRAL, nSpread, 0);
        if (hBoss != nullptr)
        {
            break;
        }
    }
    if (hBoss == nullptr)
    {
        return 0;
    }
    UnitChangeFlags(hBoss, sgcQuestUnitFlags, 1);
    // bBossSpawned stops A4Q2ObjInitFunc55 from taking a new spawn point. bTimerArmed has to drop
    // to 0, because sBossKilled starts the end sequence only with an idle timer; otherwise the
    // save, the sweep and the end would not come.
    ptData->bBossSpawned = 1;
    ptData->bSpawnMode = 0;
    ptData->bTimerArmed = 0;
    return 1;
}

// Everyone is taken out of his interaction and marked busy first. Credited players then go to town
// and get a notice; the others are not moved and are sent the quest message instead. Without a
// client both the move and the message are left out.
void sSweepPlayer(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    PlayerEndInteraction(ptGame, hPlayer);
    if (SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer))
    {
        ptInfo->bBusy = 1;
    }
    // Moving a player needs his client (a player without one is leaving).
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        if (ptClient != nullptr)
        {
            LevelWarpPlayer(ptGame, hPlayer, LEVEL_ASHEN_GATE, 0);
        }
        QUESTSSendQuestNotice(hPlayer, QUESTID_A4_LAST, 1);
        return;
    }
    if (ptClient != nullptr)
    {
        // Byte 0 is the command, followed by the quest id with its low byte first.
        std::array<uint8_t, SCMD_LENGTH<SCMD_QUESTSPECIAL>> bMessage{SCMD_QUESTSPECIAL};
        bMessage[1] = static_cast<uint8_t>(QUESTID_A4_LAST & 0xFF);
        bMessage[2] = static_cast<uint8_t>(QUESTID_A4_LAST >> 8);
        SCmdSendQuestSpecial(ptClient, bMessage.data());
    }
}

uint8_t A4Q2Timer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA4Q2DATA* ptData = sData(pQuest);
    if (ptData->bSpawnMode != 0)
    {
        return sSpawnBoss(ptGame, ptData);
    }
    if (ptData->bEndSequence == 0)
    {
        return 1;
    }
    // Each step runs once its time has come, also when a slow run skipped
    // the time of an earlier one: the save is never lost.
    const uint32_t dwElapsed = TickElapsed(GetTickCount(), ptData->dwClock);
    // The comparisons are strict: at exactly 75000 ms nothing is saved yet. A run at 92000 ms that
    // follows a long gap does the save and the sweep together and leaves the end for a run past
    // 95000.
    if (dwElapsed > sgcSaveMs && ptData->bSaved == 0)
    {
        ptData->bSaved = 1;
        QUESTSRequestGameAction(ptGame, QUEST_REQUEST_SAVE_ALL);
    }
    if (dwElapsed > sgcSweepMs && ptData->bSweepDue != 0)
    {
        ptData->bSweepDue = 0;
        if (!sExpansion(ptGame))
        {
            QuestsForEachPlayer(ptGame, [&](HUNIT hPlayer) { sSweepPlayer(ptGame, hPlayer); });
        }
    }
    // In an expansion game the sequence runs through all the same, but only the save has an
    // effect: the sweep and the request to end the game are skipped. The marks are cleared in both
    // cases, which frees the timer.
    if (dwElapsed > sgcEndMs && ptData->bEndDue != 0)
    {
        ptData->bTimerArmed = 0;
        ptData->bEndSequence = 0;
        ptData->bEndDue = 0;
        if (!sExpansion(ptGame))
        {
            QUESTSRequestGameAction(ptGame, QUEST_REQUEST_END_GAME);
        }
        return 1;
    }
    return 0;
}

void sBossKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA4Q2DATA* ptData = sData(pQuest);
    if (!sExpansion(ptGame))
    {
        QUESTSBroadcastNotice(ptGame, sgcNoticeBossDead);
    }
    // Set ahead of every early return, so that the trade lock holds from the death on even if no
    // credit is given.
    ptData->bGameOver = 1;
    // The room is read here only, so it is not kept.
    const HROOM hBossRoom = UnitGetRoom(pqParam->hUnit);
    if (hBossRoom == nullptr)
    {
        return;
    }
    // Needs a killer and an idle timer. From here dwClock holds the tick of the death instead of a
    // run count, and the marks are set afresh so that each later step happens once.
    if (pqParam->hPlayer != nullptr && ptData->bTimerArmed == 0)
    {
        ptData->bSpawnMode = 0;
        ptData->bEndSequence = 1;
        ptData->bEndDue = 1;
        ptData->bSweepDue = 1;
        ptData->bSaved = 0;
        ptData->bTimerArmed = 1;
        ptData->dwClock = GetTickCount();
        QUESTSAddTimer(pQuest, A4Q2Timer, 1);
    }
    if (pQuest->bInGame == 0)
    {
        return;
    }
    QUESTSSetStatus(pQuest, 13, nullptr, (QuestsStatusStep<QUESTID_A4_LAST, QUESTINDEX_A4_LAST>), 1);
    // Four passes whose order counts: players near the boss complete the quest, then their party
    // members in act 4, then whoever is still uncompleted is told that it is done, and last the
    // credited get their notice and event. The third must follow both credit passes, or it would
    // catch members about to be completed.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A4_LAST) &&
                                QuestsInOrNearRoom(hPlayer, hBossRoom))
                            {
                                sComplete(ptGame, hPlayer);
                            }
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                return;
                            }
                            QuestsForEachPartyMember(ptGame, hPlayer,
                                                     [&](HUNIT hMember)
                                                     {
                                                         if (!sFlag(ptGame, hMember, QUESTFLAG_COMPLETED) &&
                                                             QuestsUnitAct(hMember) == sgcAct)
                                                         {
                                                             sComplete(ptGame, hMember);
                                                         }
                                                     });
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, QUESTID_A4_LAST, 0);
                            }
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                QUESTSSendQuestNotice(hPlayer, QUESTID_A4_LAST, 2);
                                SUnitQueueEventCode(hPlayer, sgcEventDone, hPlayer);
                            }
                        });
}

void A4Q2MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hMonster = pqParam->hUnit;
    if (hMonster == nullptr)
    {
        return;
    }
    if (UnitGetClass(hMonster) == MONSTER_ASH_LORD)
    {
        sBossKilled(pQuest, pqParam);
        return;
    }
    SA4Q2DATA* ptData = sData(pQuest);
    ++ptData->nLinkedKills;
    // The unit gives a table row, which is turned into the fixed index before the first index is
    // subtracted. Index 36 gives bit 0 and 38 gives bit 2; a monster that is no superunique gets
    // -1 and sets nothing. A bit set twice changes nothing, so repeated deaths of one superunique
    // cannot stand in for another.
    const int32_t nRow = MonsterGetSuperUniqueIdIfSet(hMonster);
    const SSUPERUNIQUESTATS* ptRow = nRow >= 0 ? DataTablesGetSuperUnique(nRow) : nullptr;
    const int32_t nBit = ptRow != nullptr ? ptRow->nHcIdx - SUPERUNIQUE_CINDER_HERALD : -1;
    if (nBit >= 0 && nBit < sgcMarkers)
    {
        ptData->bSuperUniquesDead = static_cast<uint8_t>(ptData->bSuperUniquesDead | (1u << nBit));
    }
    sTestLevelDone(pQuest);
}

// ---------------------------------------------------------------------------
// Talks and records
// ---------------------------------------------------------------------------

uint8_t A4Q2ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    if (hRecord == nullptr)
    {
        return 0;
    }
    const auto fnFlag = [&](int nFlag)
    { return QuestRecordGetFlag(hRecord, QUESTINDEX_A4_LAST, nFlag) != 0; };
    // The two kinds of game use flags of opposite sense. Without the expansion sComplete sets a
    // TALK flag that the talk clears, so a set flag means a talk is pending; with it the talk sets
    // a HEARD flag, so a clear one does.
    const bool bExpansion = sExpansion(pQuest->ptGame);
    if (nNpcClass == MONSTER_GATE_KEEPER)
    {
        if (!fnFlag(QUESTFLAG_COMPLETED) && !fnFlag(QUESTFLAG_CLOSED) && pQuest->bState == 1)
        {
            return 1;
        }
        if (!bExpansion)
        {
            return fnFlag(QUESTFLAG_COMPLETED) && fnFlag(QUESTFLAG_A4_LAST_CAPTAIN_TALK) ? 1 : 0;
        }
        return fnFlag(QUESTFLAG_COMPLETED) && !fnFlag(QUESTFLAG_A4_LAST_HEARD_CAPTAIN) ? 1 : 0;
    }
    if (nNpcClass == MONSTER_SKY_WARDEN)
    {
        if (!bExpansion)
        {
            return fnFlag(QUESTFLAG_COMPLETED) && fnFlag(QUESTFLAG_A4_LAST_SMITH_TALK) ? 1 : 0;
        }
        return fnFlag(QUESTFLAG_COMPLETED) && !fnFlag(QUESTFLAG_A4_LAST_HEARD_SMITH) ? 1 : 0;
    }
    return 0;
}

// The quest starts in state 0, where the captain offers no intro, and moves to 1 when the chain
// calls this with the quest in the game. In any later state the call changes nothing.
uint8_t A4Q2Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState == 0 && pQuest->bInGame != 0)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
    }
    return 1;
}

// The portal to level 109 beside the captain.
void sMakePortal(SGAMEDATA* ptGame, SA4Q2DATA* ptData, HUNIT hNpc)
{
    if (hNpc == nullptr)
    {
        return;
    }
    SUNITPOINT tPoint{};
    UnitGetCoords(hNpc, &tPoint);
    // Five units to the side keeps the search from starting on the captain himself.
    // QUESTSFindFreeSpot works on tPoint and hands back the room; a null room means no portal this
    // time.
    tPoint.nX += 5;
    HROOM hRoom = nullptr;
    QUESTSFindFreeSpot(UnitGetRoom(hNpc), &tPoint, 2, 0x400, &hRoom);
    if (hRoom == nullptr)
    {
        return;
    }
    const HUNIT hPortal = SUnitAllocUnit(UNIT_OBJECT, OBJECT_ASH_PORTAL, tPoint.nX, tPoint.nY, ptGame, hRoom,
                                         SUNIT_ALLOC_PLACE, OBJECTMODE_OPERATING, 0);
    if (hPortal != nullptr)
    {
        // Set only when the object exists, so a failed try is repeated the next time a player
        // hears word 20000.
        ptData->bPortalMade = 1;
        UnitChangeFlags(hPortal, sgcQuestUnitFlags, 1);
    }
}

void A4Q2NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA4Q2DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr)
    {
        return;
    }
    if (pqParam->nArg1 == MONSTER_GATE_KEEPER)
    {
        switch (pqParam->nArg2)
        {
        case sgcWordIntro:
            ptData->bIntroPending = 1;
            QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
            sUpdateRecords(pQuest);
            QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
            break;
        case sgcWordCaptainClose:
            QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_A4_LAST_CAPTAIN_TALK);
            break;
        case sgcWordPortal:
            if (sExpansion(ptGame))
            {
                // The flag is the player's, bPortalMade the game's: every player who hears the
                // word is marked, but one portal serves all.
                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_A4_LAST_HEARD_CAPTAIN);
                if (ptData->bPortalMade == 0)
                {
                    sMakePortal(ptGame, ptData, pqParam->hUnit);
                }
            }
            break;
        default:
            break;
        }
    }
    else if (pqParam->nArg1 == MONSTER_SKY_WARDEN && pqParam->nArg2 == sgcWordSmithClose)
    {
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_A4_LAST_SMITH_TALK);
    }
    else if (pqParam->nArg1 == MONSTER_SKY_WARDEN && pqParam->nArg2 == sgcWordSmithNext)
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_A4_LAST_HEARD_SMITH);
    }
}

void A4Q2NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    const auto fnRegister = [&](int32_t nRow)
    { QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow); };
    const bool bExpansion = sExpansion(ptGame);
    if (!bExpansion)
    {
        // After completion both flags are set and each speaker offers row 2. Once the player has
        // heard the captain, the captain gives row 3 while MONSTER_SKY_WARDEN still gives row 2.
        // With both cleared, the test for a completed player below returns without a text.
        const bool bCaptainTalk = sFlag(ptGame, hPlayer, QUESTFLAG_A4_LAST_CAPTAIN_TALK);
        const bool bSmithTalk = sFlag(ptGame, hPlayer, QUESTFLAG_A4_LAST_SMITH_TALK);
        if ((bCaptainTalk && nNpc == MONSTER_GATE_KEEPER) || (bSmithTalk && nNpc == MONSTER_SKY_WARDEN))
        {
            fnRegister(2);
            return;
        }
        if (bCaptainTalk)
        {
            if (nNpc == MONSTER_SKY_WARDEN)
            {
                fnRegister(3);
            }
            return;
        }
        if (bSmithTalk)
        {
            if (nNpc == MONSTER_GATE_KEEPER)
            {
                fnRegister(3);
            }
            return;
        }
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        if (!bExpansion)
        {
            return;
        }
        // Row 4 goes to the speaker whose own talk is still unheard, row 5 to the other one. When
        // both HEARD flags are set nothing is registered.
        if (!sFlag(ptGame, hPlayer, QUESTFLAG_A4_LAST_HEARD_CAPTAIN))
        {
            fnRegister(nNpc == MONSTER_GATE_KEEPER ? 4 : 5);
        }
        if (!sFlag(ptGame, hPlayer, QUESTFLAG_A4_LAST_HEARD_SMITH))
        {
            fnRegister(nNpc == MONSTER_SKY_WARDEN ? 4 : 5);
        }
        return;
    }
    if ((pQuest->bState >= 4 && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED)) || pQuest->bInGame == 0 ||
        pQuest->bState == 0)
    {
        return;
    }
    // State 1 gives row 0 and state 2 row 1. State 3 offers none, since rows 2 and above are for
    // players who have completed the quest.
    if (pQuest->bState == 1 || pQuest->bState == 2)
    {
        fnRegister(pQuest->bState - 1);
    }
}

void A4Q2NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA4Q2DATA* ptData = sData(pQuest);
    if (pqParam->hUnit != nullptr && UnitGetClass(pqParam->hUnit) == MONSTER_GATE_KEEPER &&
        ptData->bIntroPending != 0)
    {
        sBroadcast(pQuest, 1, 1);
        ptData->bIntroPending = 0;
    }
}

// There are two ways into state 3: leaving the town in state 2, or entering level 108 from any
// lower state, even without the captain's talk. nArg1 is the level left and nArg2 the one entered.
// The status is raised before sUpdateRecords, which in state 3 picks its flag from the status.
void A4Q2ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->nArg1 == LEVEL_ASHEN_GATE && pQuest->bState == 2)
    {
        if (hPlayer != nullptr && sFlag(pQuest->ptGame, hPlayer, QUESTFLAG_COMPLETED))
        {
            return;
        }
        if (pQuest->bState < 3)
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        }
        if (pQuest->bStatus < 1)
        {
            sBroadcast(pQuest, 1, 0);
        }
        sUpdateRecords(pQuest);
    }
    if (pqParam->nArg2 == LEVEL_ASH_THRONE && pQuest->bInGame != 0)
    {
        if (pQuest->bState < 3)
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        }
        if (pQuest->bStatus < 1)
        {
            sBroadcast(pQuest, 1, 1);
        }
        sUpdateRecords(pQuest);
    }
}

// A player who has not travelled on yet hears the expansion talk again.
void sRenewExpansionTalk(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    if (sExpansion(ptGame) && hPlayer != nullptr && sFlag(ptGame, hPlayer, QUESTFLAG_A4_LAST_HEARD_CAPTAIN) &&
        !QuestsFlag(ptGame, hPlayer, QUESTINDEX_A4_TRAVEL, QUESTFLAG_COMPLETED))
    {
        // The portal belongs to one game, so a player back in a new game needs word 20000 again to
        // get it made. Clearing the flag makes the captain offer row 4, which holds that word.
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_A4_LAST_HEARD_CAPTAIN);
    }
}

void A4Q2PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    // Comes before the early return: the players this concerns have completed the quest and would
    // leave there.
    sRenewExpansionTalk(pQuest, hPlayer);
    if (hPlayer == nullptr || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_ENDED_OTHER))
    {
        pQuest->bStatus = 2;
        pQuest->bState = 3;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_ENDED_STATUS1))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_RUNNING))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 1;
    }
}

void A4Q2PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    sRenewExpansionTalk(pQuest, pqParam->hPlayer);
}

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------

int32_t sOperateSwitch(SOBJECTPARAM* ptParam)
{
    const HUNIT hObject = ptParam->hObject;
    // A switch acts once: after a press its mode is no longer neutral and further presses return
    // here. The mode changes before the quest is looked up, so the switch moves even without one.
    if (hObject == nullptr || UnitGetMode(hObject) != OBJECTMODE_NEUTRAL)
    {
        return 1;
    }
    UnitSetMode(hObject, OBJECTMODE_OPERATING);
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hObject);
    // The delay is the row's frame count shifted right by 7, so a count of 2560 would give 20;
    // without a row the event is scheduled with 0.
    QuestsScheduleEvent(ptParam->ptGame, hObject, QUESTS_OBJECT_EVENT_END_OPERATE,
                        ptRow != nullptr ? ptRow->nFrameCnt[OBJECTMODE_OPERATING] >> 7 : 0);
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return 1;
    }
    // Classes 392 to 396 become 0 to 4. The range test keeps an object of another class from
    // writing outside the array.
    const int32_t nSwitch = UnitGetClass(hObject) - OBJECT_ASH_SEAL_1;
    if (nSwitch >= 0 && nSwitch < sgcSwitches)
    {
        sData(pQuest)->bSwitchOperated[static_cast<size_t>(nSwitch)] = 1;
    }
    sTestLevelDone(pQuest);
    return 1;
}

int32_t sOperateMarkerSwitch(SOBJECTPARAM* ptParam, int32_t nMarker)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hObject = ptParam->hObject;
    SQUESTINFO* pQuest = sQuest(ptGame);
    // The mode is tested here as well as in sOperateSwitch, because a repeated press would
    // otherwise place a second marker before that test is reached.
    if (hObject == nullptr || UnitGetMode(hObject) != OBJECTMODE_NEUTRAL || pQuest == nullptr)
    {
        return 1;
    }
    SA4Q2POINT& tMarker = sData(pQuest)->tMarkers[static_cast<size_t>(nMarker)];
    const SA4Q2POINT& tOffset = sgcMarkerOffsets[static_cast<size_t>(nMarker)];
    // For marker 0 and a switch at (1000, 2000) the wanted spot is (988, 1948).
    SUNITPOINT tPoint = {UnitGetPosX(hObject) + tOffset.nX, UnitGetPosY(hObject) + tOffset.nY};
    tMarker = {tPoint.nX, tPoint.nY};
    const HROOM hHolder = QuestsRoomHolding(UnitGetRoom(hObject), tPoint.nX, tPoint.nY);
    if (hHolder == nullptr)
    {
        // A spot that no room holds is dropped, and so is the switch press.
        return 1;
    }
    HROOM hRoom = nullptr;
    QUESTSFindFreeSpot(hHolder, &tPoint, 3, 0x3F11, &hRoom);
    // The free spot may differ from the wanted one, and the marker's hook compares coordinates
    // exactly. They are stored before the object is allocated, so the hook finds its match
    // whenever it runs.
    tMarker = {tPoint.nX, tPoint.nY};
    if (hRoom != nullptr && SUnitAllocUnit(UNIT_OBJECT, OBJECT_ASH_MARKER, tPoint.nX, tPoint.nY, ptGame,
                                           hRoom, SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0) != nullptr)
    {
        DungeonSetRoomReleaseFlag(hRoom, 0);
    }
    return sOperateSwitch(ptParam);
}

} // namespace

BOOL A4Q2IsSpawnBlocked(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->bLevelCleared != 0 ? 1 : 0;
}

// Only a game without the expansion can be locked. There a missing quest record counts as locked,
// the opposite of A4Q2IsGameOver, which then answers 0.
BOOL A4Q2TestTradeLock(SGAMEDATA* ptGame, HUNIT)
{
    if (ptGame == nullptr || sExpansion(ptGame))
    {
        return 0;
    }
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest == nullptr || sData(pQuest)->bGameOver != 0 ? 1 : 0;
}

BOOL A4Q2IsGameOver(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->bGameOver != 0 ? 1 : 0;
}

// Turns a marker into its superunique: the position selects the entry k, k selects the fixed
// index, and the lookup table gives the row to spawn. An object at any other spot is ignored.
void A4Q2MarkerHook(SGAMEDATA* ptGame, SQUESTINFO*, HUNIT hObject)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hObject == nullptr)
    {
        return;
    }
    const int32_t nX = UnitGetPosX(hObject);
    const int32_t nY = UnitGetPosY(hObject);
    const auto& tMarkers = sData(pQuest)->tMarkers;
    for (int32_t k = 0; k < sgcMarkers; ++k)
    {
        const SA4Q2POINT& tMarker = tMarkers[static_cast<size_t>(k)];
        if (tMarker.nX != nX || tMarker.nY != nY)
        {
            continue;
        }
        // The superunique of fixed index 36 + k, by its row.
        const int32_t nRow =
            sgtDataTables.pwSuperUniqueLookup[static_cast<size_t>(SUPERUNIQUE_CINDER_HERALD + k)];
        const SQUESTSPAWNAT tRowAt = {nX, nY, MONPRESET_SUPERUNIQUE, nRow};
        // A missing row or a failed spawn schedules another quest event on the marker instead of
        // giving up.
        if (nRow == SUPERUNIQUE_NONE || QUESTSSpawnMonsterAt(ptGame, hObject, tRowAt) == nullptr)
        {
            QuestsScheduleEvent(ptGame, hObject, QUESTS_OBJECT_EVENT_QUEST, sgcMarkerRetry);
        }
        return;
    }
}

int32_t A4Q2ObjOperateFunc52(SOBJECTPARAM* ptParam)
{
    return ptParam != nullptr ? sOperateSwitch(ptParam) : 1;
}

// The number passed picks the offset, the slot in tMarkers and, through the marker's position, the
// superunique: 0, 1 and 2 lead to fixed indexes 36, 37 and 38, so the three must stay in step.
int32_t A4Q2ObjOperateFunc54(SOBJECTPARAM* ptParam)
{
    return ptParam != nullptr ? sOperateMarkerSwitch(ptParam, 0) : 1;
}

int32_t A4Q2ObjOperateFunc55(SOBJECTPARAM* ptParam)
{
    return ptParam != nullptr ? sOperateMarkerSwitch(ptParam, 1) : 1;
}

int32_t A4Q2ObjOperateFunc56(SOBJECTPARAM* ptParam)
{
    return ptParam != nullptr ? sOperateMarkerSwitch(ptParam, 2) : 1;
}

void A4Q2ObjInitFunc55(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA4Q2DATA* ptData = sData(pQuest);
    // Until the boss is out, the latest such object to be initialised is the spawn point. Only its
    // id is kept, and sSpawnBoss looks the object up anew on each try.
    if (ptData->bBossSpawned == 0)
    {
        ptData->bSpawnPointKnown = 1;
        ptData->dwSpawnObjectId = ptParam->hObject != nullptr ? UnitGetId(ptParam->hObject) : 0xFFFFFFFF;
    }
    sTestLevelDone(pQuest);
}

void A4Q2ObjInitFunc78(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (ptParam->hObject == nullptr)
    {
        return;
    }
    // The first init of a game sets the portal to operating. nPortalState 2 then makes every later
    // init show it already open, as does an init without the quest.
    if (pQuest != nullptr && sData(pQuest)->nPortalState != 2)
    {
        sData(pQuest)->nPortalState = 2;
        UnitSetMode(ptParam->hObject, OBJECTMODE_OPERATING);
        return;
    }
    UnitSetMode(ptParam->hObject, OBJECTMODE_OPENED);
}

int32_t A4Q2ObjOperateFunc73(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam != nullptr ? ptParam->ptGame : nullptr;
    const HUNIT hPlayer = ptParam != nullptr ? ptParam->hPlayer : nullptr;
    if (ptGame == nullptr || hPlayer == nullptr || !sExpansion(ptGame))
    {
        return 1;
    }
    if (!sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, hPlayer);
        return 1;
    }
    if (QuestsUnitAct(hPlayer) == sgcAct)
    {
        if (!QuestsFlag(ptGame, hPlayer, QUESTINDEX_A4_TRAVEL, QUESTFLAG_COMPLETED))
        {
            // sRenewExpansionTalk tests this same flag, so from here on the captain's talk is no
            // longer renewed for this player.
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_TRAVEL, QUESTFLAG_COMPLETED);
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_TRAVEL, QUESTFLAG_CREDITED);
        }
        SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
        SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
        if (ptClient != nullptr && ptInfo != nullptr && !PlayerIsBusy(hPlayer))
        {
            SUnitClearInteract(hPlayer);
            ptInfo->bBusy = 1;
            QUESTSSendQuestNotice(hPlayer, QUESTID_A4_LAST, 2);
            SCmdSendQuestUiCode(ptClient, 5);
        }
    }
    // Moving a player to another act needs his client.
    if (UnitGetClient(hPlayer, __FILE__, __LINE__) != nullptr)
    {
        PlayerWarpToLevel(ptGame, hPlayer, LEVEL_FROSTHOLD, 5);
    }
    QUESTSSendPlayerRecord(ptGame, hPlayer);
    uint16_t wWaypoint = 0;
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    if (ptInfo != nullptr && WaypointGetFromLevel(static_cast<LEVELID>(LEVEL_FROSTHOLD), &wWaypoint) &&
        ptGame->bDifficulty < NUM_PLAYER_DIFFICULTIES)
    {
        WaypointSet(ptInfo->ptWaypointHistory[ptGame->bDifficulty], wWaypoint);
    }
    return 1;
}

void A4Q2Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A4Q2NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A4Q2NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A4Q2ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A4Q2MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A4Q2NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A4Q2PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A4Q2PlayerJoined;
    // Unlike quest 22 this one starts at 0, so the captain offers no intro until A4Q2Sequence
    // lifts it to 1. The data block must be allocated before any callback runs, as they read it
    // without a null test.
    pQuest->bState = 0;
    pQuest->pStatusFilter = nullptr;
    pQuest->bActive = 1;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->eFilter = QUESTINDEX_A4_LAST;
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A4Q2ActiveFilter;
    pQuest->pSequence = A4Q2Sequence;
    QuestsAllocData<SA4Q2DATA>(pQuest);
}
