// Quest 22 of act 4: the town's captain (367) sends the players out; it
// starts when a player leaves the town (103) and ends with the death of the
// monster linked to the quest at its spawn. A freed spirit (406) appears
// where it died, and the captain rewards each player who took part with two
// unspent skill points. The chain then hands on to quest 24.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"

namespace
{

constexpr int32_t sgcAct = 3;
// These three words also stand in sgcTexts. A4Q1NpcMessage recognises a talk by comparing nArg2
// with them, so a word changed in the table must change here too or its branch no longer runs.
constexpr int32_t sgcWordAccept = 670;
constexpr int32_t sgcWordReward = 676;
constexpr int32_t sgcWordSpirit = 675;
constexpr int32_t sgcTimerInterval = 3;
constexpr int32_t sgcSkillPoints = 2;
constexpr int32_t sgcLeaveDistance = 5;
constexpr uint16_t sgcEventSpiritLeaves = 74;

// State shared by the callbacks for one game. The kill handler leaves the spawn point and
// bSpawnPending for the timer, the accept talk leaves bIntroPending for the handler that runs when
// the talk closes, and bSpiritTold gates the spirit's departure.
struct SA4Q1DATA
{
    int32_t nSpawnX;
    int32_t nSpawnY;
    uint8_t bStartAtFour;
    uint8_t bTimerArmed;
    uint8_t bSpawnPending;
    uint8_t bIntroPending;
    uint8_t bSpiritTold;
};

constexpr std::array<SQUESTNPCTEXTROW, 6> sgcTexts = {{
    {{{MONSTER_GATE_KEEPER, 670, 1}}, 1},
    {{{MONSTER_GATE_KEEPER, 671, 2}, {MONSTER_SKY_WARDEN, 672, 2}}, 2},
    {{{MONSTER_GATE_KEEPER, 673, 2}, {MONSTER_SKY_WARDEN, 674, 2}}, 2},
    {{{MONSTER_GATE_KEEPER, 676, 1}, {MONSTER_SKY_WARDEN, 677, 2}, {MONSTER_FREED_SPIRIT, 675, 1}}, 3},
    {{{MONSTER_GATE_KEEPER, 676, 2}, {MONSTER_SKY_WARDEN, 677, 2}}, 2},
    {{}, 0},
}};

// The text row each state offers (-1: none).
constexpr std::array<int32_t, 6> sgcRowByState = {-1, 0, 1, 2, 3, 4};

SA4Q1DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA4Q1DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN, nFlag);
}

// Quest 22 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A4_CAPTAIN);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QuestsSetStatusForAll<QUESTID_A4_CAPTAIN, QUESTINDEX_A4_CAPTAIN>(pQuest, bStatus, bIterate);
}

// Flag 2 while the quest runs (state 2), flag 3 or 4 once the town was left
// (state 3) for every player not done with it.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const int nProgress =
        sData(pQuest)->bStartAtFour != 0 ? QUESTFLAG_MARK_ENDED_OTHER : QUESTFLAG_MARK_ENDED_STATUS1;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
                            {
                                return;
                            }
                            if (pQuest->bState == 2)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN, QUESTFLAG_MARK_RUNNING);
                            }
                            else if (pQuest->bState == 3)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN, nProgress);
                            }
                        });
}

// CREDITED and REWARD_DUE are set together: the first marks a player who took part and lets the
// credit spread to his party, the second opens the captain's reward branch, which clears it again.
// With bReset the quest's record is also reset, if the player has one.
void sCredit(SGAMEDATA* ptGame, HUNIT hPlayer, bool bReset)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN, QUESTFLAG_REWARD_DUE);
    if (SQUESTRECORD* hRecord = bReset ? QUESTSGetPlayerRecord(ptGame, hPlayer) : nullptr)
    {
        QuestRecordResetQuest(hRecord, QUESTINDEX_A4_CAPTAIN);
    }
}

// Answers 1 for the captain while the quest waits in state 1 or this player's reward is due, and
// for the spirit until this player has heard it. In state 2 without a due reward the captain gives
// 0. A completed or missing record gives 0 for every class.
uint8_t A4Q1ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    if (pQuest->bInGame == 0 || hRecord == nullptr ||
        QuestRecordGetFlag(hRecord, QUESTINDEX_A4_CAPTAIN, QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    if (nNpcClass == MONSTER_GATE_KEEPER)
    {
        return QuestRecordGetFlag(hRecord, QUESTINDEX_A4_CAPTAIN, QUESTFLAG_REWARD_DUE) || pQuest->bState == 1
                   ? 1
                   : 0;
    }
    if (nNpcClass == MONSTER_FREED_SPIRIT)
    {
        return QuestRecordGetFlag(hRecord, QUESTINDEX_A4_CAPTAIN, QUESTFLAG_A4_CAPTAIN_TOLD) ? 0 : 1;
    }
    return 0;
}

// While the quest is in the game and not in state 5, it holds the chain by answering 1. Otherwise
// it passes on to QUESTSSequenceFollow, so A4Q1NpcMessage must set state 5 before it calls
// pSequence.
uint8_t A4Q1Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState != 5 && pQuest->bInGame == 1)
    {
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

void A4Q1NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA4Q1DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr)
    {
        return;
    }
    if (pqParam->nArg1 == MONSTER_GATE_KEEPER && pqParam->nArg2 == sgcWordAccept)
    {
        ptData->bIntroPending = 1;
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
    else if (pqParam->nArg1 == MONSTER_GATE_KEEPER && pqParam->nArg2 == sgcWordReward &&
             sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        // A credited player's claim finishes the quest for the game. The inner state test makes
        // the step to 5, the sequence call and the broadcast of status 13 happen with the first
        // claim only; a second credited player just collects his points.
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
        {
            if (pQuest->bState != 5)
            {
                QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
                PALU_ASSERT_TEXT(pQuest->pSequence != nullptr, "pQuestInfo->pSequence");
                pQuest->pSequence(pQuest);
                sBroadcast(pQuest, 13, 0);
            }
            pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
            QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A4_CAPTAIN, QUESTFLAG_CREDITED);
        }
        // The points go with flag 1: this branch runs once per player.
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN, QUESTFLAG_COMPLETED);
        // The outer condition tests this flag, so clearing it is what keeps a repeated message
        // from paying the two points again.
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN, QUESTFLAG_REWARD_DUE);
        if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
        {
            QuestRecordResetQuest(hRecord, QUESTINDEX_A4_CAPTAIN);
        }
        StatsAddUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, sgcSkillPoints, 0);
        QUESTSSendQuestUpdate(hPlayer, QUESTID_A4_CAPTAIN);
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
    else if (pqParam->nArg1 == MONSTER_FREED_SPIRIT && pqParam->nArg2 == sgcWordSpirit)
    {
        // bSpiritTold holds for the whole game, so one listener is enough to let the spirit leave.
        // The flag set next is the player's own and decides whether the spirit still offers him
        // row 3.
        ptData->bSpiritTold = 1;
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN, QUESTFLAG_A4_CAPTAIN_TOLD);
        if (pQuest->bStatus != 4)
        {
            sBroadcast(pQuest, 4, 1);
        }
    }
}

void A4Q1NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    // A pending talk wins over the state of the game: someone with a due reward is offered row 3
    // even when another player's claim has already moved the quest to state 5, for which the table
    // would give row 4.
    if ((nNpc == MONSTER_FREED_SPIRIT && !sFlag(ptGame, hPlayer, QUESTFLAG_A4_CAPTAIN_TOLD)) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        return;
    }
    // This test must precede the one for QUESTFLAG_COMPLETED. A rewarded player carries that flag
    // and would otherwise get no text at all.
    if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 4);
        return;
    }
    // From state 4 on only credited players get a text by state. The size test keeps a state of 6
    // or more from indexing past the six entries of sgcRowByState; state 3, for example, passes
    // and gives row 2.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        (pQuest->bState >= 4 && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED)) || pQuest->bInGame == 0 ||
        pQuest->bState >= sgcRowByState.size())
    {
        return;
    }
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowByState[pQuest->bState]);
}

// Raises the status to 1 once, when the talk in which the quest was accepted closes. Other
// speakers, or a captain's talk without the accept word, return early and leave the callback in
// place; after the broadcast the handler removes itself.
void A4Q1NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA4Q1DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_GATE_KEEPER ||
        ptData->bIntroPending == 0)
    {
        return;
    }
    sBroadcast(pQuest, 1, 1);
    ptData->bIntroPending = 0;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
}

void A4Q1ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 != LEVEL_ASHEN_GATE)
    {
        return;
    }
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    if (pQuest->bState == 2 && pqParam->hPlayer != nullptr &&
        !sFlag(pQuest->ptGame, pqParam->hPlayer, QUESTFLAG_COMPLETED))
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
        if (pQuest->bStatus == 0)
        {
            sBroadcast(pQuest, 1, 0);
        }
    }
}

// One run does everything the kill left over and then clears bTimerArmed. The status goes to 3
// unless the spirit's talk (4) or the reward (13) came first during the wait, since a broadcast
// here would put it back.
uint8_t A4Q1Timer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA4Q1DATA* ptData = sData(pQuest);
    if (pQuest->bState == 4 && pQuest->bStatus != 4 && pQuest->bStatus != 13)
    {
        sBroadcast(pQuest, 3, 1);
    }
    if (ptData->bSpawnPending != 0)
    {
        // Cleared before the attempt, so a spawn is tried in one run only. The room is looked up
        // again from the stored point because the kill handler keeps coordinates, not a room.
        ptData->bSpawnPending = 0;
        SACT* ptAct = ptGame->ptAct[sgcAct];
        const HROOM hRoom =
            ptAct != nullptr ? DungeonFindRoomInAct(ptAct, ptData->nSpawnX, ptData->nSpawnY) : nullptr;
        if (hRoom != nullptr)
        {
            for (const int32_t nSpread : {-1, 3, 5})
            {
                if (MonSpawnAt(ptGame, hRoom, ptData->nSpawnX, ptData->nSpawnY, MONSTER_FREED_SPIRIT,
                               MONMODE_SKILL1, nSpread, 0) != nullptr)
                {
                    break;
                }
            }
        }
    }
    ptData->bTimerArmed = 0;
    return 1;
}

// Moves the quest to state 4, hands out credit and leaves the spirit and status 3 to the timer.
// The talk-closing callback is emptied too, so a captain's talk closed afterwards cannot set the
// status back to 1.
void A4Q1MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA4Q1DATA* ptData = sData(pQuest);
    const HUNIT hMonster = pqParam->hUnit;
    PaluWriteLog("Finished quest\n");
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    // Only the first linked death of a game counts.
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = nullptr;

    if (pQuest->bInGame != 0 && hMonster != nullptr)
    {
        const HUNIT hCredited = pqParam->hPlayer;
        // Credit goes out in a fixed order: the killer wherever he stands, then players in or near
        // the monster's room, then party members in act 4. The party pass reads
        // QUESTFLAG_CREDITED, so it must follow the other two. A member elsewhere in the act is
        // credited; one in another act is not.
        if (hCredited != nullptr && QuestsIsOpenFor(ptGame, hCredited, QUESTINDEX_A4_CAPTAIN))
        {
            sCredit(ptGame, hCredited, true);
        }
        ptData->bSpawnPending = 1;
        SUNITPOINT tAt{};
        UnitGetCoords(hMonster, &tAt);
        ptData->nSpawnX = tAt.nX;
        ptData->nSpawnY = tAt.nY;
        // Nothing reads the room after this call, so it is not kept. A
        // player without a room (joining, changing act) is not near.
        const HROOM hKillRoom = UnitGetRoom(hMonster);
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (QuestsInOrNearRoom(hPlayer, hKillRoom) &&
                                    QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN))
                                {
                                    sCredit(ptGame, hPlayer, false);
                                }
                            });
        QuestsForEachPlayer(ptGame,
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
                                        if (QuestsIsOpenFor(ptGame, hMember, QUESTINDEX_A4_CAPTAIN) &&
                                            QuestsUnitAct(hMember) == sgcAct)
                                        {
                                            sCredit(ptGame, hMember, true);
                                        }
                                    });
                            });
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN))
                                {
                                    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A4_CAPTAIN,
                                                  QUESTFLAG_SAW_COMPLETED);
                                    QUESTSSendQuestDone(hPlayer, QUESTID_A4_CAPTAIN, 0);
                                }
                            });
    }
    // Stands outside the bInGame test, so the timer also runs for a quest not in the game; with
    // bSpawnPending unset it then only settles the status.
    if (ptData->bTimerArmed == 0)
    {
        ptData->bTimerArmed = 1;
        QUESTSAddTimer(pQuest, A4Q1Timer, sgcTimerInterval);
    }
}

// Rebuilds the game's state from a starting player's record, testing the furthest progress first,
// since a record may hold an earlier mark besides a later one. QUESTFLAG_MARK_ENDED_OTHER gives
// state 3 and status 2, QUESTFLAG_MARK_ENDED_STATUS1 state 3 and status 1, QUESTFLAG_MARK_RUNNING
// state 2 and status 1. The fields are written directly, without a broadcast.
void A4Q1PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_ENDED_OTHER))
    {
        sData(pQuest)->bStartAtFour = 1;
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

} // namespace

// Only lifts the status: 0 or 1 becomes 2, while 3, 4 and 13 from the kill, the spirit and the
// reward stay.
void A4Q1AiRaiseStatus(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest != nullptr && pQuest->bInGame != 0 && pQuest->bStatus < 2)
    {
        sBroadcast(pQuest, 2, 1);
    }
}

BOOL A4Q1CanNpcLeave(SGAMEDATA* ptGame, HUNIT hNpc)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr || hNpc == nullptr || sData(pQuest)->bSpiritTold == 0)
    {
        return 0;
    }
    return QuestsLivePlayerWithin(ptGame, hNpc, sgcLeaveDistance) ? 0 : 1;
}

void A4Q1NotifyNpcLeave(SGAMEDATA* ptGame)
{
    if (sQuest(ptGame) != nullptr)
    {
        QuestsQueueEventOnCredited(ptGame, QUESTINDEX_A4_CAPTAIN, sgcEventSpiritLeaves);
    }
}

// State 1 makes the captain offer row 0 from the start. The data block is allocated here because
// the callbacks use sData without a null test, so none of them may run before this returns.
void A4Q1Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A4Q1NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A4Q1NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A4Q1ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A4Q1MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemovePlayer;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A4Q1NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A4Q1PlayerStarted;
    pQuest->bActive = 1;
    pQuest->bState = 1;
    pQuest->bStatus = 0;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->eFilter = QUESTINDEX_A4_CAPTAIN;
    pQuest->bDoneState = 4;
    pQuest->pStatusFilter = nullptr;
    pQuest->pActiveFilter = A4Q1ActiveFilter;
    pQuest->pSequence = A4Q1Sequence;
    pQuest->nNextQuest = QUESTID_A4_STONE;
    QuestsAllocData<SA4Q1DATA>(pQuest);
}
