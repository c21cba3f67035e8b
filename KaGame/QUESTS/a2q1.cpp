// Quest 8 of act 2: the field physician (176) sends the players after a
// monster linked to the quest. It advances when a player leaves the act's
// town or when the monster's think in level 49 raises it; the monster's death
// credits the players near it, drops one book "ass" per player who earned it
// and still lacks one, and the physician rewards them. The chain then hands
// on to quest 13.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// Moves one quest through bState 1 to 5: the physician's word leads to 2, setting out or the
// monster's think to 3, the death to 4, and the first credited player's reward to 5, which lets
// the sequence go on. Flags on the player's record, not the state, decide who is rewarded, so a
// reward still due can be collected in a game that leaves the quest out. A2Q1AiRaiseStatus is
// called from outside, while the other steps arrive through callbacks set in A2Q1Init. The small
// data block carries what one handler leaves for another.
constexpr int32_t sgcWordAccept = 304;
constexpr int32_t sgcWordReward = 334;
constexpr int32_t sgcTimerInterval = 12;
constexpr uint16_t sgcEventKilled = 50;
constexpr uint32_t sgcBookCode = KaCode("ass ");

struct SA2Q1DATA
{
    // Set by word 304 and cleared when the physician's talk closes, which is when status 1 goes
    // out.
    uint8_t bTalkPending;
    // Lets A2Q1AiRaiseStatus ask for the iterating broadcast the first time and not again.
    uint8_t bFirstBroadcastDone;
    // Keeps a second death from arming another status timer while one is running; the timer clears
    // it.
    uint8_t bTimerArmed;
    // Books to drop for the latest death, counted afresh each time.
    int32_t nBookCount;
    // Set when a player joins with the quest closed but his reward still due. His reward then
    // starts the next quest's sequence.
    uint8_t bPassOn;
};

// Rows 0 to 2 serve states 1 to 3, row 3 a player whose reward is due, and row 4 one already
// rewarded. Row 3 has no entry for the desert warden and row 4 none for the spice trader.
constexpr std::array<SQUESTNPCTEXTROW, 9> sgcTexts = {{
    {{{MONSTER_FIELD_PHYSICIAN, 304, 0}}, 1},
    {{{MONSTER_FIELD_PHYSICIAN, 310, 2},
      {MONSTER_DESERT_WARDEN, 307, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 305, 2},
      {MONSTER_DICE_MERCHANT, 306, 2},
      {MONSTER_APOTHECARY, 312, 2},
      {MONSTER_SPICE_TRADER, 313, 2},
      {MONSTER_OASIS_KEEPER, 314, 2},
      {MONSTER_PALACE_GUARD, 311, 2},
      {MONSTER_CARAVAN_MASTER, 308, 2},
      {MONSTER_CARAVAN_SMITH, 309, 2}},
     10},
    {{{MONSTER_FIELD_PHYSICIAN, 317, 2},
      {MONSTER_DESERT_WARDEN, 315, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 318, 2},
      {MONSTER_DICE_MERCHANT, 320, 2},
      {MONSTER_APOTHECARY, 322, 2},
      {MONSTER_SPICE_TRADER, 321, 2},
      {MONSTER_OASIS_KEEPER, 324, 2},
      {MONSTER_PALACE_GUARD, 316, 2},
      {MONSTER_CARAVAN_MASTER, 319, 2},
      {MONSTER_CARAVAN_SMITH, 323, 2}},
     10},
    {{{MONSTER_FIELD_PHYSICIAN, 334, 1},
      {MONSTER_SELLSWORD_CAPTAIN, 325, 2},
      {MONSTER_DICE_MERCHANT, 330, 2},
      {MONSTER_APOTHECARY, 326, 2},
      {MONSTER_SPICE_TRADER, 327, 2},
      {MONSTER_OASIS_KEEPER, 333, 2},
      {MONSTER_PALACE_GUARD, 328, 2},
      {MONSTER_CARAVAN_MASTER, 329, 2},
      {MONSTER_CARAVAN_SMITH, 332, 2}},
     9},
    {{{MONSTER_DESERT_WARDEN, 331, 2},
      {MONSTER_FIELD_PHYSICIAN, 334, 2},
      {MONSTER_SELLSWORD_CAPTAIN, 325, 2},
      {MONSTER_DICE_MERCHANT, 330, 2},
      {MONSTER_APOTHECARY, 326, 2},
      {MONSTER_OASIS_KEEPER, 333, 2},
      {MONSTER_PALACE_GUARD, 328, 2},
      {MONSTER_CARAVAN_MASTER, 329, 2},
      {MONSTER_CARAVAN_SMITH, 332, 2}},
     9},
    {{}, 0},
    {{}, 0},
    {{}, 0},
    {{}, 0},
}};

// The text row each state offers (-1: none).
constexpr std::array<int32_t, 7> sgcRowByState = {-1, 0, 1, 2, 3, 4, 0};

SA2Q1DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA2Q1DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_BOOK, nFlag);
}

bool sCarriesBook(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return ITEMSFindPlayerItemByCode(ptGame, hPlayer, sgcBookCode) != nullptr;
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QuestsSetStatusForAll<QUESTID_A2_BOOK, QUESTINDEX_A2_BOOK>(pQuest, bStatus, bIterate);
}

void sUpdateRecords(SQUESTINFO* pQuest)
{
    QuestsSetProgressFlags(pQuest, QUESTINDEX_A2_BOOK);
}

uint8_t A2Q1ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT, SQUESTRECORD* hRecord, HUNIT)
{
    // A completed player is ruled out first, so the reward flag below counts for unfinished
    // players alone.
    if (nNpcClass != MONSTER_FIELD_PHYSICIAN || hRecord == nullptr ||
        QuestRecordGetFlag(hRecord, QUESTINDEX_A2_BOOK, QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    if (pQuest->bInGame == 1 && pQuest->bState == 1 &&
        !QuestRecordGetFlag(hRecord, QUESTINDEX_A2_BOOK, QUESTFLAG_CLOSED))
    {
        return 1;
    }
    // Does not ask for bInGame, so the physician is also marked for a reward brought from an
    // earlier game.
    return QuestRecordGetFlag(hRecord, QUESTINDEX_A2_BOOK, QUESTFLAG_REWARD_DUE) ? 1 : 0;
}

void A2Q1NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    // Comes before the state tests, because a joining player can have set the state to 0 while
    // this one still has a reward to collect.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        return;
    }
    // Players rewarded in this game are in the list. They must be caught before the completed test
    // below, which would silence them.
    if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 4);
        return;
    }
    // The last test guards the table lookup: sgcRowByState has seven entries, so state 7 or above
    // would read past its end.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || pQuest->bState == 0 ||
        (pQuest->bState >= 4 && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED)) ||
        pQuest->bState >= sgcRowByState.size())
    {
        return;
    }
    // State 2 gives row 1 and state 3 gives row 2. From state 4 on, credited players alone get
    // this far.
    const int32_t nRow = sgcRowByState[pQuest->bState];
    if (nRow >= 0)
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow);
    }
}

void A2Q1NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA2Q1DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_FIELD_PHYSICIAN ||
        ptData->bTalkPending == 0)
    {
        return;
    }
    sBroadcast(pQuest, 1, 1);
    ptData->bTalkPending = 0;
    // Later talks with the physician have nothing left to announce.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
}

void A2Q1NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->nArg1 != MONSTER_FIELD_PHYSICIAN || hPlayer == nullptr)
    {
        return;
    }
    if (pqParam->nArg2 == sgcWordAccept)
    {
        sData(pQuest)->bTalkPending = 1;
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        return;
    }
    // The reward flag is the ticket: it is cleared below, so repeating word 334 brings nothing
    // more.
    if (pqParam->nArg2 != sgcWordReward || !sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        // The first credited player to report closes the quest for the game; later ones skip this
        // and just get their own flags.
        if (pQuest->bState != 5)
        {
            sBroadcast(pQuest, 13, 1);
            pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
            // Must come before the sequence call, since A2Q1Sequence goes no further while the
            // quest is in the game and its state is not 5.
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            PALU_ASSERT_TEXT(pQuest->pSequence != nullptr, "pQuestInfo->pSequence");
            pQuest->pSequence(pQuest);
        }
        if (pQuest->bInGame == 0)
        {
            QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_BOOK, QUESTFLAG_CREDITED);
        }
    }
    else if (sData(pQuest)->bPassOn != 0)
    {
        // This quest is not running here, so its own sequence is bypassed and the next quest is
        // started directly. A game without that quest is accepted.
        SQUESTINFO* pNext = QUESTSGetQuestInfo(ptGame, QUESTID_A2_LAST);
        if (pNext != nullptr)
        {
            PALU_ASSERT_TEXT(pNext->pSequence != nullptr, "pQuestInfo->pSequence");
            pNext->pSequence(pNext);
        }
    }
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_BOOK, QUESTFLAG_COMPLETED);
    QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A2_BOOK, QUESTFLAG_REWARD_DUE);
    QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
    QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
}

void A2Q1ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 != LEVEL_SANDREACH)
    {
        return;
    }
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    // Setting out counts from state 2 alone, so leaving town before the physician's word, or after
    // the kill, moves nothing.
    if (pQuest->bState == 2 && pqParam->hPlayer != nullptr &&
        QuestsIsOpenFor(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A2_BOOK))
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
    }
}

uint8_t A2Q1StatusTimer(SGAMEDATA*, SQUESTINFO* pQuest)
{
    // If someone was rewarded before the timer fired, the state is already 5 and status 13 must
    // stay.
    if (pQuest->bState == 4)
    {
        sBroadcast(pQuest, 3, 1);
    }
    sData(pQuest)->bTimerArmed = 0;
    return 1;
}

// Can run more than once for a player who is both near the death and in a credited player's party;
// setting the flags again changes nothing.
void sCredit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_BOOK, QUESTFLAG_CREDITED);
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_BOOK, QUESTFLAG_REWARD_DUE);
    // Read by the book count in A2Q1MonsterKilled and, in a later game, by A2Q1PlayerStarted.
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_BOOK, QUESTFLAG_A2_BOOK_EARNED_BOOK);
    QUESTSSendPlayerRecord(ptGame, hPlayer);
}

void A2Q1MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pQuest->bInGame == 0)
    {
        return;
    }
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA2Q1DATA* ptData = sData(pQuest);
    const HUNIT hMonster = pqParam->hUnit;
    PaluWriteLog("Quest 8: linked monster of class %d killed\n",
                 hMonster != nullptr ? UnitGetClass(hMonster) : -1);
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
    QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_BOOK, QUESTFLAG_CREDITED);
    // A physician's talk still open must not put the status back to 1 after the kill.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    // Nothing reads the room after this call, so it is not kept.
    const HROOM hKillRoom = hMonster != nullptr ? UnitGetRoom(hMonster) : nullptr;

    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // A player without a room (joining, changing act) is
                            // not near the death.
                            if (!QuestsInOrNearRoom(hPlayer, hKillRoom) ||
                                !QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A2_BOOK))
                            {
                                return;
                            }
                            sCredit(ptGame, hPlayer);
                            // Party members are credited through a player near the death.
                            QuestsForEachOpenPartyMember(ptGame, hPlayer, QUESTINDEX_A2_BOOK, 1,
                                                         [&](HUNIT hMember) { sCredit(ptGame, hMember); });
                        });
    QuestsSendSawDone(ptGame, QUESTINDEX_A2_BOOK, QUESTID_A2_BOOK);
    ptData->nBookCount = 0;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            // Uses the earned flag and not the credit of this kill, so the count
                            // comes after the crediting walk. With three earners, one of whom
                            // carries a book, two books drop.
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_BOOK_EARNED_BOOK) &&
                                !sCarriesBook(ptGame, hPlayer))
                            {
                                ++ptData->nBookCount;
                            }
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
                            {
                                SUnitQueueEventCode(hPlayer, sgcEventKilled, hPlayer);
                            }
                        });
    // The kill callback stays installed, so another linked death can come through here while the
    // timer is running.
    if (ptData->bTimerArmed == 0)
    {
        ptData->bTimerArmed = 1;
        QUESTSAddTimer(pQuest, A2Q1StatusTimer, sgcTimerInterval);
    }
    // Without a monster unit there is no place to drop from; the credits above still stand.
    if (ptData->nBookCount > 0 && hMonster != nullptr)
    {
        // The monster's own drop afterwards must not repeat the book.
        const uint32_t dwOldCode = hMonster->dwDropCode;
        // The drop call takes its item from this field, so it is set for the loop and put back
        // afterwards.
        hMonster->dwDropCode = sgcBookCode;
        for (int32_t i = 0; i < ptData->nBookCount; ++i)
        {
            int32_t nLevel = 0;
            ITEMSDropItemFromUnit(ptGame, hMonster, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0);
        }
        hMonster->dwDropCode = dwOldCode;
    }
}

void A2Q1PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    // The branch is chosen before the flags are cleared, so a player made ready for a later game
    // still takes the quest out of this one.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        // A rewarded player who lost his book may earn it again in a later
        // game; this game still leaves the quest out.
        if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_BOOK_EARNED_BOOK) && !sCarriesBook(ptGame, hPlayer))
        {
            for (const int nFlag :
                 {QUESTFLAG_COMPLETED, QUESTFLAG_REWARD_DUE, QUESTFLAG_CLOSED, QUESTFLAG_A2_BOOK_EARNED_BOOK})
            {
                QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A2_BOOK, nFlag);
            }
        }
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A2_BOOK, QUESTFLAG_CREDITED);
        // Held on the quest and not on the player, so one completed player turns it off for
        // everyone in the game.
        pQuest->bInGame = 0;
        pQuest->bState = 0;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
        {
            // Remembered for A2Q1NpcMessage, which has to start the next quest itself when this
            // player collects.
            sData(pQuest)->bPassOn = 1;
        }
        pQuest->bState = 0;
        pQuest->bInGame = 0;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_MARK_ENDED_OTHER))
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

uint8_t A2Q1Sequence(SQUESTINFO* pQuest)
{
    // Holds the chain here while the quest is in the game and unfinished. A finished quest, or one
    // left out of this game, passes straight on.
    if (pQuest->bState != 5 && pQuest->bInGame == 1)
    {
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

} // namespace

void A2Q1AiRaiseStatus(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A2_BOOK);
    // A record of another making (no data block) is not this script's.
    if (pQuest == nullptr || pQuest->pData == nullptr || pQuest->bInGame != 1 ||
        (pQuest->bState >= 3 && pQuest->bStatus >= 2) || QuestsUnitLevel(hUnit) != LEVEL_DRAINS_LEVEL_2)
    {
        return;
    }
    // From here the quest is past the physician's opening talk, whose closing would lower the
    // status to 1.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
    const bool bChanged = pQuest->bState < 3;
    if (bChanged)
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
    }
    // State and status are raised separately. From state 2, status 1, both move; after a player
    // has left town the state is already 3 and the status alone goes to 2. The records are updated
    // once in either case.
    if (pQuest->bStatus < 2)
    {
        SA2Q1DATA* ptData = sData(pQuest);
        sBroadcast(pQuest, 2, ptData->bFirstBroadcastDone == 0 ? 1 : 0);
        ptData->bFirstBroadcastDone = 1;
        sUpdateRecords(pQuest);
    }
    else if (bChanged)
    {
        sUpdateRecords(pQuest);
    }
}

void A2Q1Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A2Q1NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A2Q1NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A2Q1ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A2Q1MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemoveDonePlayer;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A2Q1NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A2Q1PlayerStarted;
    pQuest->bActive = 1;
    // Open from the start, with no timer before it; A2Q1PlayerStarted may then move it on or take
    // it out.
    pQuest->bState = 1;
    pQuest->nNextQuest = QUESTID_A2_LAST;
    pQuest->pSequence = A2Q1Sequence;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->eFilter = QUESTINDEX_A2_BOOK;
    pQuest->pStatusFilter = nullptr;
    pQuest->bDoneState = 4;
    pQuest->pActiveFilter = A2Q1ActiveFilter;
    // The handlers test the block's flags before any of them has written them, so they count on a
    // block that starts at zero.
    QuestsAllocData<SA2Q1DATA>(pQuest);
}
