// Quest 1 of act 1: clear level 8. NPC 148 gives it; the quest is done when
// every hostile monster of level 8 is dead and every room of the level was
// populated; the players who killed one, those standing with them in their
// party in act 1, are credited; NPC 148 then hands out one skill point.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// This is the herbwife's message in row 0 of sgcTexts, the row offered in state 1. The two numbers
// must match, or hearing her would not start the quest.
constexpr int32_t sgcWordAccept = 64;
// This is the herbwife's message in row 3, the row offered while a reward is due. A1Q1NpcMessage
// pays out on this number.
constexpr int32_t sgcWordReward = 76;
// The limit is inclusive: with 5 monsters left the notice goes out, with 6 it does not.
constexpr int32_t sgcFewLeft = 5;
constexpr uint8_t sgcNoticeFewLeft = 32;
constexpr uint16_t sgcEventCleared = 35;

struct SA1Q1DATA
{
    SQUESTGUIDLIST tKillers; // first: the shared leave handler clears it
    // Set when the accept message arrives and cleared when that talk closes, so the status change
    // waits for the end of the conversation.
    uint8_t bTalkPending;
    // Holds 1 from the moment A1Q1FinishTimer is queued until it runs, which prevents a second
    // timer.
    uint8_t bTimerArmed;
    // This is a snapshot taken in A1Q1MonsterKilled, not a live count: with 12 monsters counted
    // and 9 killed it holds 3 until the next kill is handled.
    int32_t nMonstersLeft;
};

// Rows 0 to 4 are picked by bState - 1, but row 3 also serves players with a reward due and row 4
// those who just collected. The herbwife is missing from row 4, so the reward message is not
// offered there again. Reordering rows breaks both uses.
constexpr std::array<SQUESTNPCTEXTROW, 5> sgcTexts = {{
    {{{MONSTER_HERBWIFE, 64, 0}}, 1},
    {{{MONSTER_HERBWIFE, 65, 2},
      {MONSTER_VILLAGE_ELDER, 70, 2},
      {MONSTER_TRINKET_SELLER, 69, 2},
      {MONSTER_WATCH_CAPTAIN, 66, 2},
      {MONSTER_TOWN_SMITH, 67, 2}},
     5},
    {{{MONSTER_WATCH_CAPTAIN, 72, 2},
      {MONSTER_VILLAGE_ELDER, 75, 2},
      {MONSTER_TOWN_SMITH, 73, 2},
      {MONSTER_HERBWIFE, 71, 2},
      {MONSTER_TRINKET_SELLER, 74, 2}},
     5},
    {{{MONSTER_WATCH_CAPTAIN, 77, 2},
      {MONSTER_VILLAGE_ELDER, 80, 2},
      {MONSTER_TOWN_SMITH, 78, 2},
      {MONSTER_HERBWIFE, 76, 0},
      {MONSTER_TRINKET_SELLER, 79, 2}},
     5},
    {{{MONSTER_VILLAGE_ELDER, 80, 2}, {MONSTER_TOWN_SMITH, 78, 2}, {MONSTER_TRINKET_SELLER, 79, 2}}, 3},
}};

SA1Q1DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA1Q1DATA>(pQuest);
}

bool sFlag(SQUESTINFO* pQuest, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(pQuest->ptGame, hPlayer, QUESTINDEX_A1_CLEARING, nFlag);
}

// The notice is stored before the status is sent on. Leaving out bNotice writes 0, so a notice
// from an earlier update does not carry over into this one.
void sUpdateAll(SQUESTINFO* pQuest, uint8_t bStatus, uint8_t bNotice = 0)
{
    pQuest->bNotice = bNotice;
    QUESTSSetStatus(pQuest, bStatus, nullptr, QuestsStatusStep<QUESTID_A1_CLEARING, QUESTINDEX_A1_CLEARING>,
                    1);
}

void A1Q1SetProgressFlags(SQUESTINFO* pQuest)
{
    QuestsSetProgressFlags(pQuest, QUESTINDEX_A1_CLEARING);
}

void A1Q1NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 != MONSTER_HERBWIFE || pqParam->hPlayer == nullptr)
    {
        return;
    }
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->nArg2 == sgcWordAccept)
    {
        // Only the state moves now. A1Q1NpcDeactivate sees this mark when the herbwife's talk
        // closes and then sets status 1.
        sData(pQuest)->bTalkPending = 1;
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        A1Q1SetProgressFlags(pQuest);
    }
    else if (pqParam->nArg2 == sgcWordReward && sFlag(pQuest, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        // Read the credit now, because the record is changed and reset further down.
        const bool bCredited = sFlag(pQuest, hPlayer, QUESTFLAG_CREDITED);
        // The first credited player to collect moves the quest to state 5; later ones skip this
        // block but still get their point. A player with a reward due but no credit leaves the
        // quest's state alone.
        if (bCredited && pQuest->bState != 5)
        {
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            // State 5 has to be set before this call, since A1Q1Sequence holds the chain back in
            // any other state while the quest is in the game.
            pQuest->pSequence(pQuest);
            pQuest->bNotice = 0;
            QUESTSSetStatus(pQuest, 13, nullptr, nullptr, 0);
        }
        if (bCredited)
        {
            pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
        }
        // Flag 1 goes first: the point is given once per player.
        SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer);
        QuestRecordSetFlag(hRecord, QUESTINDEX_A1_CLEARING, QUESTFLAG_COMPLETED);
        // With this flag gone a repeated reward message fails the test above, so no second point
        // is given.
        QuestRecordClearFlag(hRecord, QUESTINDEX_A1_CLEARING, QUESTFLAG_REWARD_DUE);
        QuestRecordResetQuest(hRecord, QUESTINDEX_A1_CLEARING);
        StatsAddUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 1, 0);
        // The list lets A1Q1NpcActivate offer row 4 to this player, whose completed flag would
        // otherwise end the choice with no text.
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
    }
    QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
}

// Closing a talk with the herbwife has an effect only after the accept message. The handler then
// removes itself, so the step to status 1 is made once.
void A1Q1NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA1Q1DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_HERBWIFE ||
        ptData->bTalkPending != 1)
    {
        return;
    }
    sUpdateAll(pQuest, 1);
    ptData->bTalkPending = 0;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
}

// The order of the tests decides the text. A due reward comes first, even when the quest is not in
// this game. The list of those who collected comes next, because they also carry the completed
// flag that makes the third test return.
void A1Q1NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    if (sFlag(pQuest, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        return;
    }
    if (QUESTSListHasGuid(&pQuest->tPlayers, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 4);
        return;
    }
    // From state 4 on, a player without credit gets no quest text, as the level was cleared
    // without him.
    if (sFlag(pQuest, hPlayer, QUESTFLAG_COMPLETED) ||
        (pQuest->bState >= 4 && !sFlag(pQuest, hPlayer, QUESTFLAG_CREDITED)) || pQuest->bInGame == 0)
    {
        return;
    }
    if (pQuest->bState >= 1 && pQuest->bState <= 5)
    {
        // State 1 gives row 0 and state 5 gives row 4; the range test above keeps the index inside
        // the five rows.
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, pQuest->bState - 1);
    }
}

uint8_t A1Q1ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    if (nNpcClass != MONSTER_HERBWIFE || hRecord == nullptr ||
        QuestRecordGetFlag(hRecord, QUESTINDEX_A1_CLEARING, QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    (void)hPlayer;
    // A due reward counts even if the quest is not in this game. Otherwise the result is 1 only in
    // state 1, so it drops to 0 as soon as somebody accepts and the state becomes 2.
    return QuestRecordGetFlag(hRecord, QUESTINDEX_A1_CLEARING, QUESTFLAG_REWARD_DUE) ||
                   (pQuest->bInGame && pQuest->bState == 1)
               ? 1
               : 0;
}

void A1Q1ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg2 == LEVEL_MURKWATER_MARSH)
    {
        if (pQuest->bInGame == 0)
        {
            return;
        }
        // Remember this before the state is overwritten, because the progress flags must still be
        // stored when the status is already 2 or higher.
        const bool bChanged = pQuest->bState == 1 || pQuest->bState == 2;
        if (bChanged)
        {
            QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        }
        if (pQuest->bStatus < 2)
        {
            sUpdateAll(pQuest, 2);
            // Without this, closing a talk that is still pending would set the status back from 2
            // to 1.
            pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
            A1Q1SetProgressFlags(pQuest);
        }
        else if (bChanged)
        {
            A1Q1SetProgressFlags(pQuest);
        }
        return;
    }
    if (pqParam->nArg1 != LEVEL_HEARTHOLD)
    {
        return;
    }
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    // One open player is enough to move an accepted quest from state 2 to 3. The status test
    // inside avoids repeating an update to 1 that the end of the talk already made.
    if (pQuest->bState == 2 && pqParam->hPlayer != nullptr &&
        QuestsIsOpenFor(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A1_CLEARING))
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        A1Q1SetProgressFlags(pQuest);
        if (pQuest->bStatus != 1)
        {
            sUpdateAll(pQuest, 1);
            pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
        }
    }
}

uint8_t A1Q1FinishTimer(SGAMEDATA*, SQUESTINFO* pQuest)
{
    // A player may collect the reward before the timer runs. The state is then 5 and the status 13
    // set by A1Q1NpcMessage must not be replaced by 5.
    if (pQuest->bState == 4)
    {
        sUpdateAll(pQuest, 5);
    }
    sData(pQuest)->bTimerArmed = 0;
    return 1;
}

void sLevelCleared(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q1DATA* ptData = sData(pQuest);
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    // Dropping the kill handler makes the clearing happen once; later kills on the level no longer
    // reach A1Q1MonsterKilled.
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = nullptr;
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A1_CLEARING, QUESTFLAG_CREDITED);
    // The killers are credited before A1CreditParties runs, which is given no list of killers.
    // Both calls must precede the loops below, since the second loop picks its players by the
    // credited flag.
    QUESTSCreditPlayers(ptGame, &ptData->tKillers, QUESTINDEX_A1_CLEARING, 0);
    A1CreditParties(ptGame, QUESTINDEX_A1_CLEARING);
    // Players for whom the quest is still open after the crediting are marked as having seen it
    // completed, and their changed record is sent to them.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_CLEARING))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_CLEARING,
                                              QUESTFLAG_SAW_COMPLETED);
                                QUESTSSendQuestDone(hPlayer, QUESTID_A1_CLEARING, 0);
                                QUESTSSendPlayerRecord(ptGame, hPlayer);
                            }
                        });
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_CLEARING, QUESTFLAG_CREDITED))
                            {
                                SUnitQueueEventCode(hPlayer, sgcEventCleared, nullptr);
                            }
                        });
    QUESTSBroadcastNotice(ptGame, 0);
    if (!ptData->bTimerArmed)
    {
        ptData->bTimerArmed = 1;
        QUESTSAddTimer(pQuest, A1Q1FinishTimer, 8);
    }
}

void A1Q1MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pQuest->bInGame == 0)
    {
        return;
    }
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q1DATA* ptData = sData(pQuest);
    // A level without its region record (no room of it was ever made) is
    // not cleared.
    const SREGIONSTATS* ptRegion = MonRegionGet(ptGame->ptMonsterRegions, LEVEL_MURKWATER_MARSH);
    SACT* ptAct = ptGame->ptAct[DrlgGetActNum(LEVEL_MURKWATER_MARSH)];
    if (ptRegion == nullptr || ptAct == nullptr)
    {
        return;
    }
    // Keep the count up to date on each kill that gets this far, including kills without a player,
    // which add nobody to the killers.
    ptData->nMonstersLeft = ptRegion->nLiveCount - ptRegion->nKillCount;
    if (pqParam->hPlayer != nullptr)
    {
        // The killer is added before the test for a cleared level, so the player who makes the
        // last kill is on the list when sLevelCleared credits it.
        QUESTSListAddGuid(&ptData->tKillers, UnitGetId(pqParam->hPlayer));
    }
    // The region counts every room it populated, the no-spawn rooms too (a
    // room learns it spawns nothing only once its tiles are built), so the
    // level is done when that count reaches all its rooms.
    const bool bAllRooms =
        DungeonCountAllLevelRooms(ptAct, LEVEL_MURKWATER_MARSH) <= ptRegion->nRoomsActivated;
    // Equal counts alone are not enough. With 37 monsters counted and 37 killed but 18 of 20 rooms
    // populated, the two remaining rooms may still bring more, so the quest goes on.
    if (bAllRooms && ptRegion->nKillCount == ptRegion->nLiveCount)
    {
        sLevelCleared(pQuest);
        return;
    }
    // A cleared level has returned above, so this covers 1 to 5 monsters left: 37 counted and 33
    // killed leaves 4. The notice is sent again with each further kill in that range.
    if (bAllRooms && ptData->nMonstersLeft <= sgcFewLeft)
    {
        sUpdateAll(pQuest, 4, sgcNoticeFewLeft);
        pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    }
    else if (pQuest->bStatus == 4 && ptData->nMonstersLeft > sgcFewLeft)
    {
        sUpdateAll(pQuest, 4, sgcNoticeFewLeft);
    }
}

// A joining player's stored marks set how far this game's quest has come. The first match wins and
// the furthest stage is tested first, so a player with several marks gets the most advanced one.
// With no mark, state and status stay as they are.
void A1Q1PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    const int32_t nIndex = pQuest->eFilter;
    if (QuestsFlag(ptGame, hPlayer, nIndex, QUESTFLAG_COMPLETED) ||
        QuestsFlag(ptGame, hPlayer, nIndex, QUESTFLAG_CLOSED))
    {
        return;
    }
    if (QuestsFlag(ptGame, hPlayer, nIndex, QUESTFLAG_MARK_ENDED_OTHER))
    {
        pQuest->bStatus = 2;
        pQuest->bState = 3;
    }
    else if (QuestsFlag(ptGame, hPlayer, nIndex, QUESTFLAG_MARK_ENDED_STATUS1))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
    else if (QuestsFlag(ptGame, hPlayer, nIndex, QUESTFLAG_MARK_RUNNING))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 1;
    }
}

// Returning 1 here keeps the chain at this quest while it is in the game and unrewarded. A quest
// that is not in the game is passed over at once.
uint8_t A1Q1Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState != 5 && pQuest->bInGame)
    {
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

} // namespace

void A1Q1Init(SQUESTINFO* pQuest)
{
    // Clear the slots first, so that those not assigned below are null.
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A1Q1NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A1Q1NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A1Q1ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A1Q1MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemovePlayerFromLists;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A1Q1NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A1Q1PlayerStarted;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->bState = 1;
    // The handlers read this block through sData without a null test, so it must exist before any
    // of them is called.
    QuestsAllocData<SA1Q1DATA>(pQuest);
    pQuest->eFilter = QUESTINDEX_A1_CLEARING;
    pQuest->pStatusFilter = nullptr;
    // This is the state that sLevelCleared sets, so the two numbers must change together.
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A1Q1ActiveFilter;
    pQuest->pSequence = A1Q1Sequence;
    pQuest->nNextQuest = QUESTID_A1_BOSS;
}

// A missing quest or missing data gives 0, the same value as a cleared level, so callers cannot
// tell these cases apart by the result.
int32_t A1Q1GetMonstersLeft(SQUESTINFO* pQuest)
{
    return pQuest != nullptr && pQuest->pData != nullptr ? sData(pQuest)->nMonstersLeft : 0;
}
