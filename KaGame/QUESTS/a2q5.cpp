// Quest 12 of act 2: a monster's think starts it when the monster meets the
// players; the death of the monster linked to the quest credits the players
// near it and their party members in the act, and any of the act's town
// characters gives the reward talk. The quest hands on to no other.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"

namespace
{

// The act number counts from zero here, so 1 is act 2. It limits which party members share the
// credit for the kill.
constexpr int32_t sgcAct = 1;
// These bounds cover the text numbers of rows 1 and 2 in sgcTexts. Row 0 uses 408 to 418, so
// hearing one of those talks never gets past the range test in A2Q5NpcMessage. A new reward text
// needs a number inside the bounds, or they must move with it.
constexpr int32_t sgcWordFirst = 419;
constexpr int32_t sgcWordLast = 429;
constexpr int32_t sgcTimerInterval = 3;
constexpr uint16_t sgcEventKilled = 51;
constexpr uint8_t sgcNoticeKilled = 7;

struct SA2Q5DATA
{
    // Set while a status timer is pending, so that another kill does not add a second one; the
    // timer's last run clears it.
    uint8_t bTimerArmed;
    uint8_t bSecondRun; // the timer has done its first run
};

// Each row ends with its count of entries, so adding a character means raising the 11 as well.
// Rows 1 and 2 carry the same text numbers and differ only in the last field. Callers pick a row
// by its index, which makes the row order part of the contract.
constexpr std::array<SQUESTNPCTEXTROW, 4> sgcTexts = {{
    {{{MONSTER_FIELD_PHYSICIAN, 414, 2},
      {MONSTER_DESERT_WARDEN, 413, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 408, 2},
      {MONSTER_DICE_MERCHANT, 417, 2},
      {MONSTER_APOTHECARY, 410, 2},
      {MONSTER_SPICE_TRADER, 411, 2},
      {MONSTER_OASIS_KEEPER, 418, 2},
      {MONSTER_PALACE_GUARD, 412, 2},
      {MONSTER_CARAVAN_GUIDE, 409, 2},
      {MONSTER_CARAVAN_MASTER, 415, 2},
      {MONSTER_CARAVAN_SMITH, 416, 2}},
     11},
    {{{MONSTER_FIELD_PHYSICIAN, 427, 1},
      {MONSTER_DESERT_WARDEN, 424, 1},
      {MONSTER_SELLSWORD_CAPTAIN, 419, 1},
      {MONSTER_DICE_MERCHANT, 423, 1},
      {MONSTER_APOTHECARY, 422, 1},
      {MONSTER_SPICE_TRADER, 426, 1},
      {MONSTER_OASIS_KEEPER, 429, 1},
      {MONSTER_PALACE_GUARD, 425, 1},
      {MONSTER_CARAVAN_GUIDE, 421, 1},
      {MONSTER_CARAVAN_MASTER, 420, 1},
      {MONSTER_CARAVAN_SMITH, 428, 1}},
     11},
    {{{MONSTER_FIELD_PHYSICIAN, 427, 2},
      {MONSTER_DESERT_WARDEN, 424, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 419, 2},
      {MONSTER_DICE_MERCHANT, 423, 2},
      {MONSTER_APOTHECARY, 422, 2},
      {MONSTER_SPICE_TRADER, 426, 2},
      {MONSTER_OASIS_KEEPER, 429, 2},
      {MONSTER_PALACE_GUARD, 425, 2},
      {MONSTER_CARAVAN_GUIDE, 421, 2},
      {MONSTER_CARAVAN_MASTER, 420, 2},
      {MONSTER_CARAVAN_SMITH, 428, 2}},
     11},
    {{}, 0},
}};

// The text row each state offers (-1: none).
constexpr std::array<int32_t, 4> sgcRowByState = {-1, 0, 1, 2};

// The town characters the reward talk marks (198 offers it unmarked).
constexpr std::array<int32_t, 10> sgcMarkingNpcs = {
    MONSTER_DESERT_WARDEN, MONSTER_FIELD_PHYSICIAN, MONSTER_APOTHECARY,    MONSTER_CARAVAN_SMITH,
    MONSTER_DICE_MERCHANT, MONSTER_CARAVAN_MASTER,  MONSTER_CARAVAN_GUIDE, MONSTER_SPICE_TRADER,
    MONSTER_PALACE_GUARD,  MONSTER_OASIS_KEEPER};

// Valid only once A2Q5Init has allocated the block.
SA2Q5DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA2Q5DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_TOMB, nFlag);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QUESTSSetStatus(pQuest, bStatus, nullptr, QuestsStatusStep<QUESTID_A2_TOMB, QUESTINDEX_A2_TOMB>,
                    bIterate);
}

// The two flags part ways later: the reward talk clears REWARD_DUE, while nothing in this script
// clears CREDITED, which therefore still tells who took part in the kill.
void sCredit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_TOMB, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_TOMB, QUESTFLAG_REWARD_DUE);
}

// Yields 1 only for a listed class and a record with the reward due. The null test must stay ahead
// of the flag read. MONSTER_SELLSWORD_CAPTAIN has texts in each filled row but is not in the list,
// so it yields 0.
uint8_t A2Q5ActiveFilter(SQUESTINFO*, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    const bool bMarking =
        std::find(sgcMarkingNpcs.begin(), sgcMarkingNpcs.end(), nNpcClass) != sgcMarkingNpcs.end();
    return bMarking && hRecord != nullptr &&
                   QuestRecordGetFlag(hRecord, QUESTINDEX_A2_TOMB, QUESTFLAG_REWARD_DUE)
               ? 1
               : 0;
}

// The tests run from the most personal to the most general: a reward due wins, then a place in the
// quest's player list, and only then does the quest state choose the row.
void A2Q5NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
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
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 1);
        return;
    }
    if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 2);
        return;
    }
    const bool bCredited = sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED);
    // State 0 leaves here before its -1 could be used as a row, and the size test keeps the lookup
    // below in bounds. From state 2 on, only credited players get a text. For example, at state 2
    // an uncredited player hears nothing, while a credited one with no reward due and no place in
    // the list gets row 1.
    if (!pQuest->bInGame || pQuest->bState == 0 ||
        (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) && !bCredited) || (pQuest->bState >= 2 && !bCredited) ||
        pQuest->bState >= sgcRowByState.size())
    {
        return;
    }
    QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowByState[pQuest->bState]);
}

void A2Q5NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->nArg2 < sgcWordFirst || pqParam->nArg2 > sgcWordLast || hPlayer == nullptr)
    {
        return;
    }
    // REWARD_DUE makes the reward a one-time step: it is cleared at the end of this block, so
    // hearing the talk again only reaches QUESTSNpcTalk.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        // A player with the reward due but without CREDITED still completes their own record, yet
        // does not move the quest's status or state for the game.
        if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
        {
            sBroadcast(pQuest, 13, 1);
            QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_TOMB, QUESTFLAG_CREDITED);
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        }
        // With REWARD_DUE gone, the list entry is what makes A2Q5NpcActivate offer row 2 to this
        // player.
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_TOMB, QUESTFLAG_COMPLETED);
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A2_TOMB, QUESTFLAG_REWARD_DUE);
    }
    QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
}

// Once off the list, the player is again judged by the quest state in A2Q5NpcActivate.
void A2Q5ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pQuest->bInGame && pqParam->nArg1 == LEVEL_SANDREACH && pqParam->nArg2 >= LEVEL_SANDREACH)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
    }
}

// First run: the credited players in the tomb level hear of the death; the
// second, three ticks later, shows the end.
uint8_t A2Q5StatusTimer(SGAMEDATA* ptGame, SQUESTINFO* pQuest)
{
    SA2Q5DATA* ptData = sData(pQuest);
    if (ptData->bSecondRun == 0)
    {
        ptData->bSecondRun = 1;
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED) &&
                                    QuestsUnitLevel(hPlayer) == LEVEL_HOLLOW_THRONE)
                                {
                                    SUnitQueueEventCode(hPlayer, sgcEventKilled, hPlayer);
                                }
                            });
        // Zero keeps the timer for its second run; the 1 at the end finishes it.
        return 0;
    }
    sBroadcast(pQuest, 4, 1);
    // Lets a later kill arm a new timer.
    ptData->bTimerArmed = 0;
    return 1;
}

void A2Q5MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    if (pQuest->bInGame)
    {
        SA2Q5DATA* ptData = sData(pQuest);
        const HUNIT hMonster = pqParam->hUnit;
        PaluWriteLog("Quest 12: linked monster of class %d killed\n",
                     hMonster != nullptr ? UnitGetClass(hMonster) : -1);
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        if (ptData->bTimerArmed == 0)
        {
            ptData->bTimerArmed = 1;
            QUESTSAddTimer(pQuest, A2Q5StatusTimer, sgcTimerInterval);
        }
        // Reset even when a timer is already pending: a kill between the two runs sends that timer
        // back to its first step, so the event goes out again before the status changes.
        ptData->bSecondRun = 0;
        // Nothing reads the room after this call, so it is not kept.
        const HROOM hKillRoom = hMonster != nullptr ? UnitGetRoom(hMonster) : nullptr;
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (QuestsInOrNearRoom(hPlayer, hKillRoom) &&
                                    QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A2_TOMB))
                                {
                                    sCredit(ptGame, hPlayer);
                                }
                            });
        // Needs the room pass to be finished, since it starts from the CREDITED flags set there.
        // Party members get the same two flags without having to be near the kill.
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                                {
                                    QuestsForEachOpenPartyMember(ptGame, hPlayer, QUESTINDEX_A2_TOMB, sgcAct,
                                                                 [&](HUNIT hMember)
                                                                 { sCredit(ptGame, hMember); });
                                }
                            });
        QuestsSendSawDone(ptGame, QUESTINDEX_A2_TOMB, QUESTID_A2_TOMB);
    }
    // Stands outside the bInGame test, so the notice goes out even when the quest is not in the
    // game.
    QUESTSBroadcastNotice(ptGame, sgcNoticeKilled);
}

// Resumes a started quest from the flag that A2Q5AiRaiseStatus left on the player. State 1 makes
// the townsfolk offer row 0, and status 2 makes a later A2Q5AiRaiseStatus stop early. Both are
// written directly, without a broadcast.
void A2Q5PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_TOMB_STARTED))
    {
        pQuest->bStatus = 2;
        pQuest->bState = 1;
    }
}

} // namespace

void A2Q5AiRaiseStatus(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A2_TOMB);
    // A record of another making (no data block) is not this script's.
    if (pQuest == nullptr || pQuest->pData == nullptr || !pQuest->bInGame)
    {
        return;
    }
    // Raised only from 0, so a quest already at state 2 or 3 is not pulled back.
    if (pQuest->bState == 0)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
    }
    // The caller is a monster's think and may come here repeatedly; once the status has passed 1,
    // the broadcast and the flags are not repeated.
    if (pQuest->bStatus > 1)
    {
        return;
    }
    sBroadcast(pQuest, 2, 1);
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // The state test keeps the started flag from being handed out after
                            // the kill has moved the quest on.
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A2_TOMB) && pQuest->bState == 1)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_TOMB, QUESTFLAG_A2_TOMB_STARTED);
                            }
                        });
}

void A2Q5Init(SQUESTINFO* pQuest)
{
    // Must come before the assignments below, which it would otherwise wipe; events without a
    // handler here stay null.
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A2Q5NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A2Q5ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A2Q5MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A2Q5NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A2Q5PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemoveDonePlayer;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->bState = 0;
    // A2Q5AiRaiseStatus takes a non-null data block as the sign that the record belongs to this
    // script.
    QuestsAllocData<SA2Q5DATA>(pQuest);
    pQuest->eFilter = QUESTINDEX_A2_TOMB;
    pQuest->pStatusFilter = nullptr;
    // Matches the state that A2Q5MonsterKilled sets.
    pQuest->bDoneState = 2;
    pQuest->pActiveFilter = A2Q5ActiveFilter;
}
