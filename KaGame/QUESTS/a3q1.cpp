// Quest 15 of act 3: the scholar (254) asks for the book "bbb", which a chest
// drops once per game. The players' statuses follow who carries the book;
// the first hand-in credits every player in act 3 and gives five points of
// stat 4 to each player whose reward is due. The chain then hands on to
// quest 19.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// Runs the book quest as one game-wide state that events push forward: entering the wilds gives 1,
// the scholar's request 2, an open player's move from town 3, picking up the book 4 and the
// hand-in 5. Opening the chest also leads to 3, and dropping the book returns there. The status
// filter works out each player's view from his record, the book's carriers and that state. The
// first hand-in credits the players, after which the sequence may go on to the next quest.
constexpr int32_t sgcAct = 2;
constexpr int32_t sgcWordAsk = 549;
constexpr int32_t sgcWordHandIn = 564;
// The code is padded with a blank to four characters; item codes are compared as whole numbers, so
// the blank matters.
constexpr uint32_t sgcBook = KaCode("bbb ");
constexpr int32_t sgcRewardPoints = 5;
constexpr uint16_t sgcEventRefused = 19;
constexpr uint16_t sgcEventRewarded = 67;

// Facts about the one book of this game, shared by the handlers. nCarriers goes up when the chest
// drops the book or a player arrives holding it, and down when a carrier leaves; picking the book
// up or dropping it does not change the count. bCreditPending starts at 1 and falls to 0 with the
// first hand-in.
struct SA3Q1DATA
{
    uint8_t bCreditPending;
    uint8_t bBookInGame;
    uint8_t bPartyCarrier;
    uint8_t bLossReported;
    int32_t nCarriers;
    uint8_t bRewardPending;
    uint32_t dwRewardedId;
    int32_t nChestMode;
};

// Rows 0 to 2 belong to states 1 to 3, row 3 to a player holding the book and row 4 to one who is
// done. The row constants and sgcRowByState index this table, so its order is fixed.
constexpr std::array<SQUESTNPCTEXTROW, 6> sgcTexts = {{
    {{{MONSTER_FORTUNE_TELLER, 549, 1}}, 1},
    {{{MONSTER_FORTUNE_TELLER, 550, 2},
      {MONSTER_REED_SHAMAN, 551, 2},
      {MONSTER_OLD_SCHOLAR, 552, 2},
      {MONSTER_DOCK_MASTER, 553, 2},
      {MONSTER_HARBOR_SMITH, 554, 2},
      {MONSTER_HARBOR_CAPTAIN, 555, 2},
      {MONSTER_BOG_ELDER, 556, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 557, 2},
      {MONSTER_REED_SHAMAN, 558, 2},
      {MONSTER_OLD_SCHOLAR, 559, 2},
      {MONSTER_DOCK_MASTER, 560, 2},
      {MONSTER_HARBOR_SMITH, 561, 2},
      {MONSTER_HARBOR_CAPTAIN, 562, 2},
      {MONSTER_BOG_ELDER, 563, 2}},
     7},
    {{{MONSTER_FORTUNE_TELLER, 564, 1},
      {MONSTER_REED_SHAMAN, 565, 2},
      {MONSTER_OLD_SCHOLAR, 566, 2},
      {MONSTER_DOCK_MASTER, 567, 2},
      {MONSTER_HARBOR_SMITH, 568, 2},
      {MONSTER_HARBOR_CAPTAIN, 569, 2},
      {MONSTER_BOG_ELDER, 570, 2}},
     7},
    {{{MONSTER_HARBOR_CAPTAIN, 569, 2}, {MONSTER_BOG_ELDER, 570, 2}}, 2},
    {{}, 0},
}};
constexpr int32_t sgcRowCarrier = 3;
constexpr int32_t sgcRowDone = 4;

// The text row of each state (-1: none).
constexpr std::array<int32_t, 4> sgcRowByState = {-1, 0, 1, 2};

SA3Q1DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA3Q1DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_BOOK, nFlag);
}

// Searches the player's items at each call, so the answer is current right after a pickup or
// removal. A null player carries nothing, which lets callers pass one unchecked.
bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return hPlayer != nullptr && ITEMSFindPlayerItemByCode(ptGame, hPlayer, sgcBook) != nullptr;
}

// Quest 15 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A3_BOOK);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QuestsSetStatusForAll<QUESTID_A3_BOOK, QUESTINDEX_A3_BOOK>(pQuest, bStatus, bIterate);
}

// Flag 2 for every player still open to the quest while it runs.
void sUpdateRecords(SQUESTINFO* pQuest)
{
    // Works on the state already set, so callers must change the state first; called in state 1 it
    // would mark nobody.
    if (pQuest->bState != 2 && pQuest->bState != 3)
    {
        return;
    }
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A3_BOOK))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_BOOK, QUESTFLAG_A3_BOOK_RUNNING);
                            }
                        });
}

// Tests run from the player's own record to the game as a whole, and the first match wins. The
// status goes out through pbStatus and the return value is 1 in every case. A null record reads as
// having no flags and so ends at status 0.
uint8_t A3Q1StatusFilter(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD*, SQUESTRECORD* hRecord,
                         uint8_t* pbStatus)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA3Q1DATA* ptData = sData(pQuest);
    const auto fnFlag = [&](int32_t nIndex, int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0; };
    uint8_t bStatus = 0;
    // Reset at each call, because the block is shared and would otherwise keep the answer found
    // for the previous player's party.
    ptData->bPartyCarrier = 0;
    if (!fnFlag(QUESTINDEX_A2_TRAVEL, QUESTFLAG_COMPLETED))
    {
        bStatus = 0;
    }
    else if (fnFlag(QUESTINDEX_A3_BOOK, QUESTFLAG_COMPLETED))
    {
        // The hand-in sets COMPLETED and CREDITED together, giving 13. COMPLETED alone gives 11.
        bStatus = fnFlag(QUESTINDEX_A3_BOOK, QUESTFLAG_CREDITED) ? 13 : 11;
    }
    else if (sCarries(ptGame, hPlayer))
    {
        bStatus = 2;
    }
    else
    {
        QuestsForEachPartyMember(ptGame, hPlayer,
                                 [&](HUNIT hMember)
                                 {
                                     if (sCarries(ptGame, hMember))
                                     {
                                         ptData->bPartyCarrier = 1;
                                     }
                                 });
        if (ptData->bPartyCarrier != 0)
        {
            bStatus = 2;
        }
        else if (pQuest->bInGame == 0)
        {
            bStatus = 0;
        }
        else if (pQuest->bState < 5 && ptData->bBookInGame != 0 && ptData->nCarriers == 0)
        {
            // The book left the game with its last carrier before the
            // hand-in (also after it was first picked up).
            bStatus = ptGame->bGameType == 3 ? 8 : 9;
        }
        else if (pQuest->bState <= 3)
        {
            bStatus = 1;
        }
        else
        {
            // Reached from state 4 on, when neither the player nor his party holds the book. With
            // state 4 and one carrier elsewhere, a player in act 3 gets 1 and a player in another
            // act gets 12. sgcAct is 2 because acts count from 0.
            bStatus = QuestsUnitAct(hPlayer) == sgcAct && ptData->nCarriers != 0 ? 1 : 12;
        }
    }
    *pbStatus = bStatus;
    return 1;
}

uint8_t A3Q1ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    if (nNpcClass != MONSTER_FORTUNE_TELLER)
    {
        return 0;
    }
    // Holding the book is enough, whatever the state or the player's flags. Without it the scholar
    // is active only in state 1, so the first player to hear the request ends this for all the
    // others too.
    if (sCarries(pQuest->ptGame, hPlayer))
    {
        return 1;
    }
    return pQuest->bState == 1 && hRecord != nullptr &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A3_BOOK, QUESTFLAG_COMPLETED) &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A3_BOOK, QUESTFLAG_CLOSED)
               ? 1
               : 0;
}

uint8_t A3Q1Sequence(SQUESTINFO* pQuest)
{
    // Holds the chain here while the quest is in the game and unfinished. State 5 lets it pass,
    // and so does a quest that is not in this game, which would otherwise block the ones behind
    // it.
    if (pQuest->bState != 5 && pQuest->bInGame == 1)
    {
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

void A3Q1NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    const bool bDone = sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED);
    // Completed but not credited: this quest adds no words for such a player, not even if he holds
    // the book.
    if (bDone && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        return;
    }
    // Comes before the test for a finished player, so a credited player who holds a book still
    // gets the carrier's row.
    if (sCarries(ptGame, hPlayer))
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowCarrier);
    }
    else if (bDone)
    {
        if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
        {
            QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowDone);
        }
    }
    else if (pQuest->bInGame != 0 && pQuest->bState <= 3)
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowByState[pQuest->bState]);
    }
}

// Queues the reward event when the talk closes, and only for the player whose id was stored at the
// hand-in. Classes 5 and 6 get no event, but the pending mark is cleared for them as well, so it
// does not fire at a later talk.
void A3Q1NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA3Q1DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_FORTUNE_TELLER ||
        ptData->bRewardPending == 0 || hPlayer == nullptr || UnitGetId(hPlayer) != ptData->dwRewardedId)
    {
        return;
    }
    const int32_t nClass = UnitGetClass(hPlayer);
    if (nClass != 5 && nClass != 6)
    {
        SUnitQueueEventCode(hPlayer, sgcEventRewarded, hPlayer);
    }
    ptData->bRewardPending = 0;
}

// The first hand-in of the game: every player in act 3 still open to the
// quest is credited, and each player whose reward is due gets it at once
// (the flag goes with the points, so nobody is paid twice).
void sCreditAll(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    // The three passes depend on their order. This one sets REWARD_DUE, which the second pays out,
    // and completes the players in act 3 before the third looks for those still open.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsUnitAct(hPlayer) == sgcAct &&
                                QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A3_BOOK))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_BOOK, QUESTFLAG_CREDITED);
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_BOOK, QUESTFLAG_COMPLETED);
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_BOOK, QUESTFLAG_REWARD_DUE);
                                QUESTSSendPlayerRecord(ptGame, hPlayer);
                            }
                        });
    // From here on the hand-in word is accepted without the book, and A3Q1NpcMessage does not call
    // this function again.
    sData(pQuest)->bCreditPending = 0;
    // No test for the act here: a player whose REWARD_DUE was set before this hand-in is paid too,
    // wherever he is.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
                            {
                                StatsAddUnitStat(hPlayer, STAT_UNSPENT_STAT_POINTS, sgcRewardPoints, 0);
                                QUESTSSendQuestUpdate(hPlayer, QUESTID_A3_BOOK);
                                QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A3_BOOK, QUESTFLAG_REWARD_DUE);
                            }
                        });
    // Marks those the first pass left out, such as players who are in another act at this moment.
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A3_BOOK))
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_BOOK, QUESTFLAG_SAW_COMPLETED);
                            }
                        });
}

void A3Q1NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA3Q1DATA* ptData = sData(pQuest);
    if (pqParam->nArg1 != MONSTER_FORTUNE_TELLER || hPlayer == nullptr ||
        sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        return;
    }
    if (pqParam->nArg2 == sgcWordAsk)
    {
        // The state has to be set before sUpdateRecords, which does nothing outside states 2 and
        // 3.
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        sBroadcast(pQuest, 1, 1);
        sUpdateRecords(pQuest);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        return;
    }
    if (pqParam->nArg2 != sgcWordHandIn)
    {
        return;
    }
    QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        return;
    }
    // Read before the book is removed below; asking again afterwards could answer false for the
    // player who has just handed it in.
    const bool bHandedIn = sCarries(ptGame, hPlayer);
    // The word comes from the client: before the first hand-in it does
    // nothing without the book in hand.
    if (ptData->bCreditPending != 0 && !bHandedIn)
    {
        return;
    }
    if (bHandedIn)
    {
        QUESTSRemovePlayerItem(ptGame, hPlayer, sgcBook);
        ptData->bRewardPending = 1;
        ptData->dwRewardedId = UnitGetId(hPlayer);
        // Installed only now, since Init leaves this slot null and there is no reward event to
        // deliver before a hand-in.
        pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A3Q1NpcDeactivate;
    }
    if (ptData->bCreditPending != 0)
    {
        sCreditAll(pQuest);
    }
    sBroadcast(pQuest, 13, 0);
    QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
    // Checked after sCreditAll, so a speaker credited a moment ago passes. One who was not
    // credited leaves the game flag and the state as they are.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED) && pQuest->bInGame != 0)
    {
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A3_BOOK, QUESTFLAG_CREDITED);
        if (pQuest->bState != 5)
        {
            // State 5 must come before the call, because A3Q1Sequence returns at once in any other
            // state while the quest is in the game. The test above keeps the hand-over from
            // running twice.
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            pQuest->pSequence(pQuest);
        }
    }
}

void A3Q1ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    const HUNIT hPlayer = pqParam->hPlayer;
    // Only state 0 moves to 1, so a later visit to this level cannot throw a running quest back.
    if (pqParam->nArg2 == LEVEL_THORNMAW_BRAKE && pQuest->bInGame != 0 && pQuest->bState == 0)
    {
        pQuest->bState = 1;
    }
    if (pqParam->nArg1 != LEVEL_MOSSPORT)
    {
        return;
    }
    QUESTSQuestRemovePlayer(pQuest, pqParam);
    // The first open player to make this move takes the whole game from 2 to 3. For the next one
    // the state is already 3 and the block is skipped.
    if (pQuest->bState == 2 && hPlayer != nullptr &&
        QuestsIsOpenFor(pQuest->ptGame, hPlayer, QUESTINDEX_A3_BOOK))
    {
        if (pQuest->bStatus != 1)
        {
            sBroadcast(pQuest, 1, 1);
        }
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        sUpdateRecords(pQuest);
    }
}

// State 4 is above the limit in A3Q1NpcActivate, so players without the book get no state row
// while somebody has it. nCarriers stays as it is, because the chest counted the book when it
// dropped.
void A3Q1ItemPickedUp(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pQuest->bInGame == 0 || pqParam->hUnit == nullptr || ITEMSGetCode(pqParam->hUnit) != sgcBook)
    {
        return;
    }
    PaluWriteLog("tome acquired\n");
    sBroadcast(pQuest, 2, 1);
    QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
}

void A3Q1ItemDropped(SQUESTINFO* pQuest, SQUESTPARAM*)
{
    if (pQuest->bInGame == 0)
    {
        return;
    }
    // Back in state 3 the row for that state is offered again, and the next pickup raises the
    // state to 4 once more.
    QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
    sBroadcast(pQuest, 1, 1);
}

void A3Q1CarrierLeaves(SQUESTINFO* pQuest, SQUESTPARAM*)
{
    SA3Q1DATA* ptData = sData(pQuest);
    // A count never goes below none, whatever the leaving player held.
    if (ptData->nCarriers <= 0)
    {
        return;
    }
    --ptData->nCarriers;
    // Only the last carrier's departure counts as a loss. With two carriers the count falls to 1
    // and nothing is sent; with one it falls to 0 and status 8 goes out. In state 5 the hand-in is
    // over, so no loss is reported.
    if (ptData->nCarriers == 0 && pQuest->bInGame != 0 && ptData->bBookInGame != 0 && pQuest->bState < 5)
    {
        ptData->bLossReported = 1;
        sBroadcast(pQuest, 8, 1);
    }
}

void A3Q1PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA3Q1DATA* ptData = sData(pQuest);
    if (!sCarries(pQuest->ptGame, pqParam->hPlayer))
    {
        return;
    }
    ++ptData->nCarriers;
    // Takes back a reported loss: the count goes from 0 to 1, the mark is cleared and status 2
    // goes out. Without an earlier report, a joining carrier is only counted.
    if (ptData->nCarriers == 1 && pQuest->bInGame != 0 && ptData->bLossReported != 0)
    {
        ptData->bLossReported = 0;
        sBroadcast(pQuest, 2, 1);
    }
}

void A3Q1PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA3Q1DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr)
    {
        return;
    }
    // Brings the game up to the point the arriving player has reached. The most advanced case is
    // tested first, so a player with both the state 3 and the running flag gives state 3 and not
    // 2. A completed player sets only the game's flag and leaves the state alone.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A3_BOOK, QUESTFLAG_CREDITED);
    }
    else if (sCarries(ptGame, hPlayer))
    {
        pQuest->bState = 4;
        pQuest->bStatus = 2;
        ptData->bBookInGame = 1;
        ++ptData->nCarriers;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A3_BOOK_REACHED_STATE3))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A3_BOOK_RUNNING))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 1;
    }
}

} // namespace

void A3Q1ChestInit(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam)
{
    const HUNIT hChest = ptParam->hObject;
    if (pQuest == nullptr || pQuest->pData == nullptr || hChest == nullptr)
    {
        return;
    }
    // A chest initialised again after its drop takes the stored mode and stays open. When the
    // quest is not in this game it is shown opened, and the operate function then refuses it.
    const int32_t nMode = pQuest->bInGame == 0 ? OBJECTMODE_OPENED : sData(pQuest)->nChestMode;
    if (UnitGetMode(hChest) != nMode)
    {
        UnitSetMode(hChest, nMode);
    }
}

int32_t A3Q1ObjOperateFunc28(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = sQuest(ptGame);
    const HUNIT hChest = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    // A player's touch answers 1 in every case: 0 would drop him as a cheat.
    const int32_t nAnswer = hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER ? 1 : 0;
    if (pQuest == nullptr || pQuest->bInGame == 0 || hChest == nullptr ||
        UnitGetMode(hChest) != OBJECTMODE_NEUTRAL)
    {
        return nAnswer;
    }
    // A player who is already done gets only the refusal event. The chest stays closed, so others
    // can still get the book from it.
    if (hPlayer != nullptr && sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, hPlayer);
        return nAnswer;
    }
    // Set on the chest for this one drop and cleared right after it, also when the drop fails, so
    // the code does not stay behind on the unit.
    hChest->dwDropCode = sgcBook;
    int32_t nLevel = 0;
    const HUNIT hBook = ITEMSDropItemFromUnit(ptGame, hChest, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0);
    hChest->dwDropCode = 0;
    // Nothing has been changed yet at this point: the chest is still neutral and can be tried
    // again.
    if (hBook == nullptr)
    {
        return nAnswer;
    }
    SA3Q1DATA* ptData = sData(pQuest);
    UnitSetMode(hChest, OBJECTMODE_OPENED);
    ptData->nChestMode = OBJECTMODE_OPENED;
    ptData->bBookInGame = 1;
    // Counted at the drop, so a book still lying on the ground already stands as one carrier and
    // the status filter does not take it for lost.
    ++ptData->nCarriers;
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A3Q1NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A3Q1NpcMessage;
    // Applies from any other state, so a chest opened before the scholar was ever asked also
    // brings the quest to 3.
    if (pQuest->bState != 3)
    {
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
    }
    if (pQuest->bStatus != 1)
    {
        sBroadcast(pQuest, 1, 0);
    }
    return nAnswer;
}

void A3Q1Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A3Q1NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A3Q1ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_ITEMPICKEDUP] = A3Q1ItemPickedUp;
    pQuest->pCallback[QUESTCALLBACK_ITEMDROPPED] = A3Q1ItemDropped;
    pQuest->pCallback[QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM] = A3Q1CarrierLeaves;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A3Q1NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A3Q1PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A3Q1PlayerJoined;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemoveDonePlayer;
    pQuest->bState = 0;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->eFilter = QUESTINDEX_A3_BOOK;
    pQuest->bDoneState = 4;
    pQuest->pStatusFilter = A3Q1StatusFilter;
    pQuest->pActiveFilter = A3Q1ActiveFilter;
    pQuest->pSequence = A3Q1Sequence;
    pQuest->nNextQuest = QUESTID_A3_HUNT;
    // Without this 1 the first hand-in would skip sCreditAll and nobody would be credited or paid.
    QuestsAllocData<SA3Q1DATA>(pQuest)->bCreditPending = 1;
}
