// Quest 3 of act 1: the returned item. NPC 154 asks for the item "hdm"; a
// quest object drops it for a player of character level 8 or more; the
// player who brings it back, and his party, are credited; the NPC's improve
// service is the reward and ends the quest for the player.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// Both numbers repeat the smith's entries in sgcTexts, 146 in row 0 and 163 in row 3, and must
// stay equal to them.
constexpr int32_t sgcWordAccept = 146;
constexpr int32_t sgcWordReport = 163;
// The level tests below are written in different ways but agree: < 8 refuses, while >= 8 and > 7
// admit, so level 8 is the first that qualifies.
constexpr int32_t sgcMinLevel = 8;
constexpr uint32_t sgcItemCode = KaCode("hdm ");
constexpr uint16_t sgcEventRefused = 19;
constexpr uint16_t sgcEventPickedUp = 36;

struct SA1Q3DATA
{
    uint8_t bObjectKnown;
    // This mark and the next are set during the smith's talk and used up when it closes, so the
    // status changes after the talk.
    uint8_t bTalkPending;
    uint8_t bRewardPending;
    uint32_t nObjectId;
    SQUESTGUIDLIST tReporters;
    // The mode A1Q3InitObject gives the object when it is set up, so one that was opened stays
    // opened.
    int32_t nObjectMode;
    // Count of the quest items in the game: raised by a drop from the object or by an arriving
    // carrier, lowered by a delivery or when a carrier drops out. Reaching zero in the last case
    // is what can bring status 3.
    int32_t nCarried;
    // Scratch result of A1Q3StatusFilter, worked out for one player at a time; it holds nothing
    // lasting.
    uint8_t bPartyHasItem;
    uint8_t bStartedWithItem;
};

// Rows 0, 1, 2 and 4 are reached by state through sgcRowOfState; row 3 is for a player who carries
// the item. The number closing each row counts its filled entries, so row 4, without the smith,
// has 5.
constexpr std::array<SQUESTNPCTEXTROW, 5> sgcTexts = {{
    {{{MONSTER_TOWN_SMITH, 146, 1}}, 1},
    {{{MONSTER_HERBWIFE, 148, 2},
      {MONSTER_WATCH_CAPTAIN, 149, 2},
      {MONSTER_FREED_SCOUT, 147, 2},
      {MONSTER_TOWN_SMITH, 150, 2},
      {MONSTER_TRINKET_SELLER, 151, 2},
      {MONSTER_VILLAGE_ELDER, 153, 2}},
     6},
    {{{MONSTER_WATCH_CAPTAIN, 156, 2},
      {MONSTER_VILLAGE_ELDER, 159, 2},
      {MONSTER_TOWN_SMITH, 157, 2},
      {MONSTER_FREED_SCOUT, 154, 2},
      {MONSTER_HERBWIFE, 155, 2},
      {MONSTER_TRINKET_SELLER, 158, 2}},
     6},
    {{{MONSTER_WATCH_CAPTAIN, 162, 2},
      {MONSTER_VILLAGE_ELDER, 165, 2},
      {MONSTER_TOWN_SMITH, 163, 0},
      {MONSTER_FREED_SCOUT, 160, 2},
      {MONSTER_HERBWIFE, 161, 2},
      {MONSTER_TRINKET_SELLER, 164, 2}},
     6},
    {{{MONSTER_WATCH_CAPTAIN, 162, 2},
      {MONSTER_VILLAGE_ELDER, 165, 2},
      {MONSTER_FREED_SCOUT, 160, 2},
      {MONSTER_HERBWIFE, 161, 2},
      {MONSTER_TRINKET_SELLER, 164, 2}},
     5},
}};

SA1Q3DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA1Q3DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM, nFlag);
}

// A null player counts as carrying nothing, which lets callers ask before they have checked the
// player.
bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return hPlayer != nullptr && ITEMSFindPlayerItemByCode(ptGame, hPlayer, sgcItemCode) != nullptr;
}

void sUpdateAll(SQUESTINFO* pQuest, uint8_t bStatus)
{
    QuestsSetStatusForAll<3, QUESTINDEX_A1_RETURNED_ITEM>(pQuest, bStatus, 1);
}

// Leaves in the record of each player with the quest open how far the game has got, which
// A1Q3PlayerStarted reads to rebuild the state. States other than 2, 3 and 4 write nothing, so the
// new state must be set before the call.
void A1Q3SetProgressFlags(SQUESTINFO* pQuest)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    QuestsForEachPlayer(ptGame,
                        [&](HUNIT hPlayer)
                        {
                            if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM))
                            {
                                return;
                            }
                            if (pQuest->bState == 2)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM,
                                              QUESTFLAG_A1_RETURNED_ITEM_RUNNING);
                            }
                            else if (pQuest->bState == 3 || pQuest->bState == 4)
                            {
                                QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM,
                                              QUESTFLAG_A1_RETURNED_ITEM_REACHED_STATE3);
                            }
                        });
}

void A1Q3NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 != MONSTER_TOWN_SMITH || pqParam->hPlayer == nullptr)
    {
        return;
    }
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q3DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->nArg2 == sgcWordAccept)
    {
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        ptData->bTalkPending = 1;
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        return;
    }
    if (pqParam->nArg2 != sgcWordReport || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        return;
    }
    QUESTSListAddGuid(&ptData->tReporters, UnitGetId(hPlayer));
    // Kept before the item is taken away, since the test for ending the quest further down needs
    // the answer from the time of the report.
    const bool bDelivered = sCarries(ptGame, hPlayer);
    if (bDelivered)
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_CREDITED);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_REWARD_DUE);
        QUESTSSendPlayerRecord(ptGame, hPlayer);
        QUESTSRemovePlayerItem(ptGame, hPlayer, sgcItemCode);
        --ptData->nCarried;
        QuestsForEachPartyMember(
            ptGame, hPlayer,
            [&](HUNIT hMember)
            {
                // A party member of level 7 gets nothing, one of level 8 with the quest open gets
                // both flags.
                if (QuestsIsOpenFor(ptGame, hMember, QUESTINDEX_A1_RETURNED_ITEM) &&
                    QuestsPlayerLevel(hMember) > sgcMinLevel - 1)
                {
                    QuestsSetFlag(ptGame, hMember, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_CREDITED);
                    QuestsSetFlag(ptGame, hMember, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_REWARD_DUE);
                }
            });
    }
    if (pQuest->bInGame)
    {
        // Only the delivery ends the quest: a report without the item
        // changes nothing.
        if (pQuest->bState == 4 && bDelivered)
        {
            // State 5 comes before pSequence, as in a running game A1Q3Sequence passes the chain
            // on only from that state. Status 13 is left to A1Q3NpcDeactivate by way of
            // bRewardPending.
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
            ptData->bRewardPending = 1;
            QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_CREDITED);
            pQuest->pSequence(pQuest);
            QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        }
        else if (pQuest->bState != 4 && ptData->bStartedWithItem)
        {
            // With an item brought into the game the object need not have been opened, so state 4
            // may not have been reached. The chain is followed directly, because A1Q3Sequence
            // would return 1 from a lower state without following it.
            QUESTSSequenceFollow(pQuest);
        }
    }
    QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
}

void A1Q3NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA1Q3DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_TOWN_SMITH)
    {
        return;
    }
    // One closing talk handles one mark, acceptance first. The progress flags come from state 2,
    // which the acceptance has set.
    if (ptData->bTalkPending)
    {
        A1Q3SetProgressFlags(pQuest);
        sUpdateAll(pQuest, 1);
        ptData->bTalkPending = 0;
    }
    else if (ptData->bRewardPending)
    {
        sUpdateAll(pQuest, 13);
        ptData->bRewardPending = 0;
    }
}

void A1Q3NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    const bool bDone = sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED);
    if (bDone && !sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        return;
    }
    // Carrying the item outranks the state: from level 8 the player gets row 3 with the report,
    // below it nothing is registered, and the row of the state is not offered in either case.
    if (sCarries(ptGame, hPlayer))
    {
        if (QuestsPlayerLevel(hPlayer) >= sgcMinLevel && !bDone)
        {
            QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, 3);
        }
        return;
    }
    if (bDone)
    {
        return;
    }
    // Indexed by state; -1 marks the states without a row of their own, 0 and 4. State 3 gives row
    // 2, state 5 gives row 4, and the size test below keeps higher states out of the array.
    static constexpr std::array<int32_t, 6> sgcRowOfState = {-1, 0, 1, 2, -1, 4};
    if (pQuest->bState < sgcRowOfState.size())
    {
        QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, sgcRowOfState[pQuest->bState]);
    }
}

uint8_t A1Q3ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    if (nNpcClass != MONSTER_TOWN_SMITH || hRecord == nullptr ||
        QuestRecordGetFlag(hRecord, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_COMPLETED))
    {
        return 0;
    }
    if (pQuest->bState == 1 &&
        !QuestRecordGetFlag(hRecord, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_REWARD_DUE))
    {
        return 1;
    }
    // Outside the opening case the smith is active for a player who can deliver: level 8 or more
    // and the item in hand. The conditional applies to the whole && expression.
    return QuestsPlayerLevel(hPlayer) > sgcMinLevel - 1 && sCarries(pQuest->ptGame, hPlayer) ? 1 : 0;
}

uint8_t A1Q3StatusFilter(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD* hGameRecord, SQUESTRECORD* hRecord,
                         uint8_t* pbStatus)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q3DATA* ptData = sData(pQuest);
    const auto fnFlag = [&](int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, QUESTINDEX_A1_RETURNED_ITEM, nFlag) != 0; };
    // The first test that holds decides, from the player's own due reward, through an item held by
    // him or his party, to the quest's presence in the game, his other flags and last the state of
    // the game.
    if (fnFlag(QUESTFLAG_REWARD_DUE))
    {
        *pbStatus = 10;
        return 1;
    }
    // Must be reset, since the block belongs to the quest and would still hold the answer for the
    // player asked about before.
    ptData->bPartyHasItem = 0;
    if (!sCarries(ptGame, hPlayer) && hPlayer != nullptr)
    {
        QuestsForEachPartyMember(ptGame, hPlayer,
                                 [&](HUNIT hMember)
                                 {
                                     if (sCarries(ptGame, hMember))
                                     {
                                         ptData->bPartyHasItem = 1;
                                     }
                                 });
    }
    if (sCarries(ptGame, hPlayer) || ptData->bPartyHasItem)
    {
        *pbStatus = fnFlag(QUESTFLAG_COMPLETED) ? 0 : 2;
        return 1;
    }
    if (!pQuest->bInGame)
    {
        *pbStatus = 0;
    }
    else if (fnFlag(QUESTFLAG_CREDITED))
    {
        *pbStatus = 13;
    }
    else if (fnFlag(QUESTFLAG_SAW_COMPLETED))
    {
        *pbStatus = 12;
    }
    else if (pQuest->bState < 5)
    {
        *pbStatus = pQuest->bStatus;
    }
    else if (hGameRecord != nullptr &&
             QuestRecordGetFlag(hGameRecord, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_CREDITED))
    {
        *pbStatus = QuestsPlayerLevel(hPlayer) >= sgcMinLevel ? 12 : 4;
    }
    else
    {
        *pbStatus = 0;
    }
    // The status is filled on every path. From state 5 on, a player with neither the credited nor
    // the saw-completed flag gets 12 at level 8 or more and 4 below it if the game record is
    // credited, and 0 if it is not.
    return 1;
}

void A1Q3ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (!pQuest->bInGame)
    {
        // The callback unhooks itself once it has nothing left to watch: here because the quest is
        // not in the game, below because the move from state 2 to 3 has been made.
        pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = nullptr;
        return;
    }
    if (pqParam->nArg1 == LEVEL_HEARTHOLD && pQuest->bState == 2 && pqParam->hPlayer != nullptr &&
        QuestsIsOpenFor(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A1_RETURNED_ITEM))
    {
        if (pQuest->bStatus != 1)
        {
            sUpdateAll(pQuest, 1);
        }
        QUESTSSetState(pQuest, 3, __FILE__, __LINE__);
        A1Q3SetProgressFlags(pQuest);
        pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = nullptr;
    }
}

void A1Q3ItemPickedUp(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    // The flag keeps the event to once per player, while status 2 goes out on each pickup that
    // arrives here.
    if (hPlayer != nullptr && !sFlag(ptGame, hPlayer, QUESTFLAG_A1_RETURNED_ITEM_PICKED_UP))
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_A1_RETURNED_ITEM_PICKED_UP);
        SUnitQueueEventCode(hPlayer, sgcEventPickedUp, nullptr);
    }
    sUpdateAll(pQuest, 2);
}

void A1Q3PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA1Q3DATA* ptData = sData(pQuest);
    if (!sCarries(pQuest->ptGame, pqParam->hPlayer) || !pQuest->bInGame || pQuest->bState == 5)
    {
        return;
    }
    // The increment is part of the test and happens whatever the rest yields. The old value is
    // compared, so the first carrier (0 to 1) can set status 2 and a second (1 to 2) is just
    // counted. An unopened object leaves the status alone.
    if (ptData->nCarried++ == 0 && ptData->bObjectKnown && ptData->nObjectMode == OBJECTMODE_OPENED)
    {
        pQuest->bStatus = 2;
    }
}

void A1Q3PlayerDroppedWithItem(SQUESTINFO* pQuest, SQUESTPARAM*)
{
    SA1Q3DATA* ptData = sData(pQuest);
    if (!pQuest->bInGame || pQuest->bState == 5)
    {
        return;
    }
    // Compares the new value, unlike the join: from 2 to 1 nothing more happens, while from 1 to 0
    // the last item is gone and status 3 goes out, provided the object has been opened.
    if (--ptData->nCarried == 0 && ptData->bObjectKnown && ptData->nObjectMode == OBJECTMODE_OPENED)
    {
        sUpdateAll(pQuest, 3);
    }
}

void A1Q3PlayerLeaving(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->hPlayer != nullptr)
    {
        QUESTSListRemoveGuid(&sData(pQuest)->tReporters, UnitGetId(pqParam->hPlayer));
    }
}

void A1Q3PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA1Q3DATA* ptData = sData(pQuest);
    const HUNIT hPlayer = pqParam->hPlayer;
    // Counted before the return below, so an item held by a player who has finished the quest is
    // in nCarried too.
    if (sCarries(ptGame, hPlayer))
    {
        ++ptData->nCarried;
        ptData->bStartedWithItem = 1;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A1_RETURNED_ITEM_RUNNING))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 1;
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_A1_RETURNED_ITEM_REACHED_STATE3))
    {
        pQuest->bState = 3;
        pQuest->bStatus = 1;
    }
}

uint8_t A1Q3Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState == 0 && pQuest->bInGame == 1)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
        return 1;
    }
    // The report sets state 5 and calls in here to hand the chain on; a quest that is not in the
    // game hands it on at once.
    if (pQuest->bState == 5 || pQuest->bInGame == 0)
    {
        return QUESTSSequenceFollow(pQuest);
    }
    return 1;
}

} // namespace

void A1Q3Init(SQUESTINFO* pQuest)
{
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A1Q3NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A1Q3NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A1Q3ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_ITEMPICKEDUP] = A1Q3ItemPickedUp;
    pQuest->pCallback[QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM] = A1Q3PlayerDroppedWithItem;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = A1Q3PlayerLeaving;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A1Q3NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A1Q3PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A1Q3PlayerJoined;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->eFilter = QUESTINDEX_A1_RETURNED_ITEM;
    QuestsAllocData<SA1Q3DATA>(pQuest);
    pQuest->bState = 0;
    pQuest->pStatusFilter = A1Q3StatusFilter;
    pQuest->bDoneState = 5;
    pQuest->pActiveFilter = A1Q3ActiveFilter;
    pQuest->nNextQuest = QUESTID_A1_LAST;
    pQuest->pSequence = A1Q3Sequence;
}

void A1Q3InitObject(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam)
{
    SA1Q3DATA* ptData = sData(pQuest);
    ptData->bObjectKnown = 1;
    ptData->nObjectId = UnitGetId(ptParam->hObject);
    if (!pQuest->bInGame)
    {
        // Without the quest in the game the object stands opened from the start, and
        // A1Q3OperateObject refuses whoever tries it.
        ptData->nObjectMode = OBJECTMODE_OPENED;
    }
    UnitSetMode(ptParam->hObject, ptData->nObjectMode);
}

int32_t A1Q3OperateObject(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A1_RETURNED_ITEM);
    const HUNIT hObject = ptParam->hObject;
    const HUNIT hPlayer = ptParam->hPlayer;
    if (pQuest == nullptr || hObject == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    if (!pQuest->bInGame)
    {
        UnitSetMode(hObject, OBJECTMODE_OPENED);
        SUnitQueueEventCode(hPlayer, sgcEventRefused, nullptr);
        return 0;
    }
    // Once a drop has set the object to opened, this test turns every later player away, so it
    // yields a single item.
    if (UnitGetMode(hObject) != OBJECTMODE_NEUTRAL ||
        !QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM))
    {
        return 0;
    }
    if (QuestsPlayerLevel(hPlayer) < sgcMinLevel)
    {
        SUnitQueueEventCode(hPlayer, sgcEventRefused, nullptr);
        return 0;
    }
    // The field names the item for the drop call. It goes back to 0 before the result is looked
    // at, so a failed drop leaves no code on the object either.
    hObject->dwDropCode = sgcItemCode;
    int32_t nLevel = 0;
    const HUNIT hItem = ITEMSDropItemFromUnit(ptGame, hObject, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0);
    hObject->dwDropCode = 0;
    // The object's mode and the count are untouched so far, so after a failed drop the object can
    // be operated again.
    if (hItem == nullptr)
    {
        return 0;
    }
    SA1Q3DATA* ptData = sData(pQuest);
    UnitSetMode(hObject, OBJECTMODE_OPENED);
    ptData->bObjectKnown = 1;
    ptData->nObjectMode = OBJECTMODE_OPENED;
    ptData->nObjectId = UnitGetId(hObject);
    // The item counts from the moment it drops, before anyone has picked it up.
    ++ptData->nCarried;
    if (pQuest->bState != 4)
    {
        QUESTSSetState(pQuest, 4, __FILE__, __LINE__);
        A1Q3SetProgressFlags(pQuest);
    }
    if (pQuest->bStatus != 1)
    {
        pQuest->bNotice = 0;
        QUESTSSetStatus(pQuest, 1, nullptr, nullptr, 0);
    }
    return 0;
}

int32_t A1Q3ObjOperateFunc21(SOBJECTPARAM* ptParam)
{
    // The quest answers a refusal with an event code; the operation itself
    // was a lawful one (0 would tell the interaction the player cheated).
    A1Q3OperateObject(ptParam);
    return 1;
}

void A1Q3Deactivate(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A1_RETURNED_ITEM);
    if (pQuest == nullptr || hPlayer == nullptr)
    {
        return;
    }
    // Flag 1 is the improve service's right: clearing it here makes a second
    // improve find none.
    QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_COMPLETED);
    QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_REWARD_DUE);
    if (!sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        pQuest->bActive = 0;
    }
    // Sent after both flags have changed, so one record carries the whole change.
    QUESTSSendPlayerRecord(ptGame, hPlayer);
}
