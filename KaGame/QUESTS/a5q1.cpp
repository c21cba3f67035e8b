// Quest 31 of act 5: the first hunt. Its giver (511) is made by an object
// and walks the script of a preset object; the quest moves on when players
// leave the town (109) or reach levels 110 to 112, and ends with the death
// of the superunique linked to it. The giver's socket service is the
// reward; the service clears the right to it.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct5.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"

namespace
{

// Acts count from zero in this comparison, so 4 stands for act 5. A5Q1MonsterKilled passes credit
// on just to party members whose act gives this number.
constexpr int32_t sgcAct = 4;
// This id and the next must match the runesmith's entries in rows 0 and 3 of sgcTexts.
// A5Q1NpcMessage recognises a speech by its text id, so changing the table alone would stop the
// quest from moving on.
constexpr int32_t sgcWordIntro = 20077;
constexpr int32_t sgcWordReward = 20090;
constexpr uint32_t sgcQuestUnitFlags = 0x01000000 | 0x02000000;
constexpr uint16_t sgcEventCredited = 80;
constexpr uint8_t sgcNoticeKilled = 15;

struct SA5Q1DATA
{
    SPRESETPATH* ptPath; // the giver's walk, until it is handed to him
    // This mark and bRewardPending are set by A5Q1NpcMessage and spent by A5Q1NpcDeactivate, so
    // statuses 1 and 4 go out when the talk with the giver ends. They belong to the quest as a
    // whole, not to one player.
    uint8_t bIntroPending;
    // An id is kept instead of a handle; sHandPath looks the unit up at the time of use and copes
    // with a giver it cannot find.
    uint32_t dwNpcId;
    uint8_t bNpcCreated;
    uint8_t bRewardPending;
    // Tells a walk already given away from one that never arrived. Without it a later preset could
    // be copied and handed over a second time.
    uint8_t bPathHanded;
};

// Each row holds up to six entries of speaker class, text id and a third number, then the count of
// entries in use, which must be kept in step by hand. Rows 3 and 4 have the same texts and differ
// just in the runesmith's third number, 0 against 2.
constexpr std::array<SQUESTNPCTEXTROW, 8> sgcTexts = {{
    {{{MONSTER_RUNESMITH, 20077, 0}}, 1},
    {{{MONSTER_RUNESMITH, 20078, 2},
      {MONSTER_HOLD_STEWARD, 20079, 2},
      {MONSTER_CHRONICLER, 20080, 2},
      {MONSTER_MOUNTAIN_HEALER, 20081, 2},
      {MONSTER_PEDDLER, 20082, 2},
      {MONSTER_SHIELD_MARSHAL, 20083, 2}},
     6},
    {{{MONSTER_RUNESMITH, 20084, 2},
      {MONSTER_HOLD_STEWARD, 20085, 2},
      {MONSTER_CHRONICLER, 20086, 2},
      {MONSTER_MOUNTAIN_HEALER, 20087, 2},
      {MONSTER_PEDDLER, 20088, 2},
      {MONSTER_SHIELD_MARSHAL, 20089, 2}},
     6},
    {{{MONSTER_RUNESMITH, 20090, 0},
      {MONSTER_HOLD_STEWARD, 20091, 2},
      {MONSTER_CHRONICLER, 20092, 2},
      {MONSTER_MOUNTAIN_HEALER, 20093, 2},
      {MONSTER_PEDDLER, 20094, 2},
      {MONSTER_SHIELD_MARSHAL, 20095, 2}},
     6},
    {{{MONSTER_RUNESMITH, 20090, 2},
      {MONSTER_HOLD_STEWARD, 20091, 2},
      {MONSTER_CHRONICLER, 20092, 2},
      {MONSTER_MOUNTAIN_HEALER, 20093, 2},
      {MONSTER_PEDDLER, 20094, 2},
      {MONSTER_SHIELD_MARSHAL, 20095, 2}},
     6},
    {{}, 0},
    {{}, 0},
    {{}, 0},
}};

// Indexed by the quest's state and giving a row of sgcTexts; -1 means nothing is said. State 3,
// for example, gives row 2, texts 20084 to 20089. A new state needs an entry here, or
// A5Q1NpcActivate stays silent for it.
constexpr std::array<int32_t, 6> sgcRowByState = {-1, 0, 1, 2, 3, 4};

// Valid only after A5Q1Init has allocated the block, and only for this quest: the cast does not
// check which quest it is given.
SA5Q1DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA5Q1DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A5_HUNT, nFlag);
}

// Quest 31 of this script's making.
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A5_HUNT, QUESTINDEX_A5_HUNT);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus)
{
    QuestsSetStatusForAll<QUESTID_A5_HUNT, QUESTINDEX_A5_HUNT>(pQuest, bStatus, 1);
}

// Stores the quest's progress in the records of players still open for it, so that
// A5Q1PlayerStarted can rebuild state and status from them. It reads bState and bStatus, so call
// it after both have been changed. The running mark is not cleared when an ended mark is added, so
// the reader must test the ended marks first.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_HUNT))
                            {
                                return;
                            }
                            if (pQuest->bState == 2)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_HUNT, QUESTFLAG_MARK_RUNNING);
                            }
                            else if (pQuest->bState == 3)
                            {
                                // The mark keeps the status as well as the state: status 2 comes
                                // back as state 3 with status 2, anything else as state 3 with
                                // status 1.
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_HUNT,
                                              pQuest->bStatus == 2 ? QUESTFLAG_MARK_ENDED_OTHER
                                                                   : QUESTFLAG_MARK_ENDED_STATUS1);
                            }
                        });
}

// Moves the walk into the giver's script slot once, when it has steps.
void sHandPath(SGAMEDATA* ptGame, SA5Q1DATA* ptData)
{
    // The giver and his walk can turn up in either order, so both A5Q1ObjInitFunc71 and
    // A5Q1PresetPlaced call this and the later of the two succeeds. Returning early changes
    // nothing, which leaves a later call free to try again.
    if (ptData->ptPath == nullptr || ptData->ptPath->nSteps == 0 || ptData->bPathHanded != 0)
    {
        return;
    }
    const HUNIT hNpc = SUnitFindUnit(ptGame, UNIT_MONSTER, ptData->dwNpcId);
    SPRESETPATH** pptSlot = hNpc != nullptr ? AIGetNpcScriptSlot(hNpc) : nullptr;
    if (pptSlot == nullptr)
    {
        return;
    }
    PresetTakeList(&ptData->ptPath, pptSlot);
    ptData->bPathHanded = 1;
}

// Works out the status one player is shown, which can differ from the quest's own. A missing
// record reads as no flags set, so such a player gets the quest's status while the quest is in the
// game and below state 5.
uint8_t A5Q1StatusFilter(SQUESTINFO* pQuest, HUNIT, SQUESTRECORD*, SQUESTRECORD* hRecord, uint8_t* pbStatus)
{
    const auto fnFlag = [&](int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, QUESTINDEX_A5_HUNT, nFlag) != 0; };
    *pbStatus = 0;
    // The credit is tested as well as the reward because A5Q1Deactivate clears the first flag and
    // leaves the second; testing the reward alone would drop such a player to the branch below.
    if (fnFlag(QUESTFLAG_REWARD_DUE) || fnFlag(QUESTFLAG_CREDITED))
    {
        *pbStatus = fnFlag(QUESTFLAG_A5_HUNT_REWARD_ASKED) ? 4 : 3;
    }
    else if (pQuest->bInGame != 0 && !fnFlag(QUESTFLAG_COMPLETED))
    {
        if (fnFlag(QUESTFLAG_SAW_COMPLETED))
        {
            *pbStatus = QUESTSTATUS_COMPLETED;
        }
        else if (pQuest->bState < 5)
        {
            *pbStatus = pQuest->bStatus;
        }
    }
    return 1;
}

// Says whether the giver has business with this player: a reward not yet asked for, or the
// introduction while the quest is in state 1. Once A5Q1NpcMessage has moved the quest to state 2
// or marked the reward as asked, the answer falls back to 0.
uint8_t A5Q1ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    if (nNpcClass != MONSTER_RUNESMITH || hRecord == nullptr)
    {
        return 0;
    }
    const auto fnFlag = [&](int nFlag)
    { return QuestRecordGetFlag(hRecord, QUESTINDEX_A5_HUNT, nFlag) != 0; };
    if (fnFlag(QUESTFLAG_REWARD_DUE) && !fnFlag(QUESTFLAG_A5_HUNT_REWARD_ASKED))
    {
        return 1;
    }
    return pQuest->bInGame != 0 && pQuest->bState == 1 && !fnFlag(QUESTFLAG_COMPLETED) &&
                   !fnFlag(QUESTFLAG_REWARD_DUE)
               ? 1
               : 0;
}

// Holds the chain at this quest, by returning 1, while it is in the game and short of state 5.
// Otherwise the call goes on to QUESTSSequenceFollow.
uint8_t A5Q1Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState != 5 && pQuest->bInGame != 0)
    {
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

// Reacts to two of the giver's speeches, told apart by text id. The introduction starts the quest;
// the reward speech records that the player has asked, but leaves the right to the service
// standing until A5Q1Deactivate takes it away.
void A5Q1NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA5Q1DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr || pqParam->nArg1 != MONSTER_RUNESMITH)
    {
        return;
    }
    if (pqParam->nArg2 == sgcWordIntro)
    {
        ptData->bIntroPending = 1;
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
    else if (pqParam->nArg2 == sgcWordReward && sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        ptData->bRewardPending = 1;
        if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
        {
            QuestRecordResetQuest(hRecord, QUESTINDEX_A5_HUNT);
        }
        // The mark is set after the reset, so the reset cannot wipe it. A5Q1NpcActivate and both
        // filters rely on it to know that the offer has been made.
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_HUNT, QUESTFLAG_A5_HUNT_REWARD_ASKED);
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED) && pQuest->bState != 5)
        {
            // State 5 has to be set before pSequence runs, because A5Q1Sequence would otherwise
            // return 1 and not follow on. The test for state 5 above keeps later claimants from
            // repeating the step and the broadcast.
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            PALU_ASSERT_TEXT(pQuest->pSequence != nullptr, "pQuestInfo->pSequence");
            pQuest->pSequence(pQuest);
            sBroadcast(pQuest, 13);
        }
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
    }
}

// Offers the speaker's lines for this player. A due reward comes before the state table, so it
// gets row 3 in whatever state the quest is, and nothing once the player has asked.
void A5Q1NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        if (!sFlag(ptGame, hPlayer, QUESTFLAG_A5_HUNT_REWARD_ASKED))
        {
            QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        }
        return;
    }
    // From state 4 on, just credited players still hear something. The size test must stand before
    // the lookup, since bState would otherwise index past the table's six entries.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        (pQuest->bState >= 4 && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED)) || pQuest->bInGame == 0 ||
        pQuest->bState >= sgcRowByState.size() || sgcRowByState[pQuest->bState] < 0)
    {
        return;
    }
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowByState[pQuest->bState]);
}

void A5Q1NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA5Q1DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_RUNESMITH)
    {
        return;
    }
    if (ptData->bIntroPending != 0)
    {
        sBroadcast(pQuest, 1);
        ptData->bIntroPending = 0;
    }
    if (ptData->bRewardPending != 0)
    {
        sBroadcast(pQuest, 4);
        ptData->bRewardPending = 0;
    }
}

// nArg1 is the level left and nArg2 the level entered. Either reaching the hunting grounds or
// leaving the town brings the quest to state 3.
void A5Q1ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const int32_t nTo = pqParam->nArg2;
    // The range test needs these level ids to stay consecutive. States 1 and 2 move up and later
    // ones stay, so going back and forth never lowers the state.
    if (nTo >= LEVEL_SCARRED_PASS && nTo <= LEVEL_ICEFLOE_ROAD)
    {
        if (pQuest->bInGame != 0 && (pQuest->bState == 1 || pQuest->bState == 2))
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
            sUpdateRecords(pQuest);
        }
        return;
    }
    if (pqParam->nArg1 != LEVEL_FROSTHOLD)
    {
        return;
    }
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    if (pQuest->bState == 2 && pqParam->hPlayer != nullptr &&
        QuestsIsOpenFor(ptGame, pqParam->hPlayer, QUESTINDEX_A5_HUNT))
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        // Status 0 here means the quest was left without the talk's end having sent status 1. It
        // is sent before the records are written, because sUpdateRecords picks its mark by status.
        if (pQuest->bStatus == 0)
        {
            sBroadcast(pQuest, 1);
        }
        sUpdateRecords(pQuest);
    }
}

// The linked superunique died. The callback stays: a second death credits
// and announces again, and flag 0 keeps a rewarded player from a second
// reward.
void A5Q1MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HROOM hKillRoom = pqParam->hUnit != nullptr ? UnitGetRoom(pqParam->hUnit) : nullptr;
    if (pQuest->bInGame == 0 || hKillRoom == nullptr)
    {
        return;
    }
    const auto fnCredit = [&](HUNIT hPlayer)
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_HUNT, QUESTFLAG_REWARD_DUE);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_HUNT, QUESTFLAG_CREDITED);
    };
    const auto fnUntouched = [&](HUNIT hPlayer)
    {
        return QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A5_HUNT) &&
               !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED);
    };
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
                                QuestsInOrNearRoom(hPlayer, hKillRoom))
                            {
                                fnCredit(hPlayer);
                            }
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // Starts from players already credited and reaches members who are
                            // open for the quest and in the act, wherever in the act they stand.
                            if (!sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                return;
                            }
                            QuestsForEachPartyMember(ptGame, hPlayer,
                                                     [&](HUNIT hMember)
                                                     {
                                                         if (fnUntouched(hMember) &&
                                                             QuestsUnitAct(hMember) == sgcAct)
                                                         {
                                                             fnCredit(hMember);
                                                         }
                                                     });
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (fnUntouched(hPlayer))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_HUNT, QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, QUESTID_A5_HUNT, 0);
                            }
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                SUnitQueueEventCode(hPlayer, sgcEventCredited, hPlayer);
                            }
                        });
    QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A5_HUNT, QUESTFLAG_CREDITED);
    QUESTSBroadcastNotice(ptGame, sgcNoticeKilled);
    // A second death must not pull the status back, for example from 4, after the reward talk, to
    // 3.
    if (pQuest->bStatus < 3)
    {
        sBroadcast(pQuest, 3);
    }
}

// Rebuilds the game's state from the starting player's record, most advanced mark first, since
// older marks can still be set beside newer ones. It writes the fields directly, without a
// broadcast. With no mark, a passed PlayerIntroTest moves the quest from state 0 to 1.
void A5Q1PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        pQuest->bStatus = 5;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_ENDED_OTHER))
    {
        pQuest->bStatus = 2;
        pQuest->bState = 3;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_ENDED_STATUS1))
    {
        pQuest->bStatus = 1;
        pQuest->bState = 3;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_RUNNING))
    {
        pQuest->bStatus = 1;
        pQuest->bState = 2;
    }
    else if (PlayerIntroTest(ptGame, hPlayer, MONSTER_MOUNTAIN_HEALER) && pQuest->bState == 0 &&
             pQuest->bInGame != 0)
    {
        pQuest->bState = 1;
    }
}

} // namespace

// Ends the quest for one player. With the completed flag set, A5Q1NpcActivate offers him nothing
// more and a later kill does not credit him again.
void A5Q1Deactivate(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame == nullptr || hPlayer == nullptr)
    {
        return;
    }
    // Flag 1 is the socket service's right: clearing it here makes a second
    // service find none.
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A5_HUNT, QUESTFLAG_COMPLETED);
    QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A5_HUNT, QUESTFLAG_REWARD_DUE);
}

// Raises the status to 2 when the unit is the quest's superunique. The row's nHcIdx is compared,
// not the row number, and a unit with a negative id is not looked up. Status 2 or higher is left
// alone, so repeated calls send nothing more.
void A5Q1AiRaiseStatus(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hUnit == nullptr || pQuest->bInGame == 0 || pQuest->bStatus >= 2)
    {
        return;
    }
    const int32_t nRow = MonsterGetSuperUniqueIdIfSet(hUnit);
    const SSUPERUNIQUESTATS* ptRow = nRow >= 0 ? DataTablesGetSuperUnique(nRow) : nullptr;
    if (ptRow != nullptr && ptRow->nHcIdx == SUPERUNIQUE_WARDEN_42)
    {
        sBroadcast(pQuest, 2);
    }
}

// Spawns the giver at a free spot around the object, once per quest.
void A5Q1ObjInitFunc71(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA5Q1DATA* ptData = sData(pQuest);
    if (ptData->bNpcCreated != 0)
    {
        return;
    }
    SUNITPOINT tSpot = {ptParam->nX, ptParam->nY};
    HROOM hRoom = nullptr;
    QUESTSFindFreeSpot(ptParam->hRoom, &tSpot, 2, 0x100, &hRoom);
    if (hRoom == nullptr)
    {
        return;
    }
    const HUNIT hNpc =
        MonSpawnAt(ptParam->ptGame, hRoom, tSpot.nX, tSpot.nY, MONSTER_RUNESMITH, MONMODE_NEUTRAL, 5, 0);
    if (hNpc == nullptr)
    {
        return;
    }
    // Set after the spawn has succeeded, so an object that found no room or got no unit leaves the
    // way open for another attempt. The id must be stored before sHandPath, which finds the giver
    // by it.
    ptData->bNpcCreated = 1;
    ptData->dwNpcId = UnitGetId(hNpc);
    UnitChangeFlags(hNpc, sgcQuestUnitFlags, 1);
    sHandPath(ptParam->ptGame, ptData);
}

void A5Q1PresetPlaced(SGAMEDATA* ptGame, SPRESETPATH* ptScript)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA5Q1DATA* ptData = sData(pQuest);
    // The quest keeps its own copy of the first script it is given; later ones are ignored,
    // whether that copy is still waiting or already handed over.
    if (ptScript != nullptr && ptData->ptPath == nullptr && ptData->bPathHanded == 0)
    {
        ptData->ptPath = PresetCopyUnitList(ptGame->hMemPool, ptScript);
    }
    if (ptData->bNpcCreated != 0)
    {
        sHandPath(ptGame, ptData);
    }
}

// Clears the callback table before filling it, so events this quest does not handle stay null. The
// data block must exist before a callback runs, as several read it through sData without a check.
void A5Q1Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A5Q1NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A5Q1NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A5Q1ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A5Q1MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A5Q1NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A5Q1PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemovePlayer;
    pQuest->bState = 0;
    pQuest->bActive = 1;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->eFilter = QUESTINDEX_A5_HUNT;
    pQuest->pStatusFilter = A5Q1StatusFilter;
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A5Q1ActiveFilter;
    pQuest->pSequence = A5Q1Sequence;
    pQuest->nNextQuest = QUESTID_A5_CAPTIVES;
    QuestsAllocData<SA5Q1DATA>(pQuest);
}
