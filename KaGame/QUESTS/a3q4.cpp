// Quest 18 of act 3: the first unique placed in the act while the quest
// waits becomes its target, and its death drops the figurine "j34". The old
// scholar (264) gilds it into "g34", the fortune teller (254) takes that and
// gives "xyz" at the reward talk; the harbor captain (245) has two talks
// about the figurines. The chain then hands on to quest 16.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// Item codes are four characters, so the three-letter names carry a trailing space. The first two
// mark quest progress: carrying one of them decides an unfinished player's texts and status.
constexpr uint32_t sgcFigurine = KaCode("j34 ");
constexpr uint32_t sgcGilded = KaCode("g34 ");
constexpr uint32_t sgcPotion = KaCode("xyz ");
constexpr uint16_t sgcEventFigurine = 72;

// State of the quest for the whole game, shared by the callbacks below. Progress of a single
// player is kept in that player's quest flags instead.
struct SA3Q4DATA
{
    // Set when the fortune teller's hand-in talk closes. While it is set she offers no text to
    // players who have not completed the quest; A3Q4ClearNpcSignal lifts that.
    uint8_t bNpcSignal;
    // A target is wanted. Cleared when a unique is linked, set again if that unique is stored away
    // or its drop fails.
    uint8_t bArmed;
    uint8_t bTargetLinked;
    // Kept as an id, not a unit pointer, and compared only while bTargetLinked is set.
    uint32_t dwTargetId;
    // The pending marks are set when a talk's message arrives and used up when that talk closes,
    // so the status broadcast waits for the end of the conversation.
    uint8_t bTalkTellerPending;
    uint8_t bTalkCaptainFirstPending;
    uint8_t bTalkCaptainGildedPending;
    uint8_t bTalkScholarPending;
    // Stays set until the figurine has dropped or a starting player settles the matter. Unlike
    // bArmed it does not change when a target is linked.
    uint8_t bAwaiting;
    // Counts quest items in play, starting at the drop and not at the pickup. Gilding leaves it as
    // it is; the hand-in and a leaving carrier lower it.
    int32_t nCarriers;
    uint8_t bItemDropped;
    // Remembers that the last carrier left, so that the next one to join restores the status.
    uint8_t bItemLost;
    int32_t nCreditFlag;
};

// A3Q4NpcActivate picks rows by position, so their order must not change, and the number closing
// each row must match its entries. Rows 0 and 7 hold the same texts and differ only in the
// captain's last value, 1 against 2. The message numbers come back as nArg2 in A3Q4NpcMessage,
// which compares them as plain numbers, so both places must change together.
constexpr std::array<SQUESTNPCTEXTROW, 9> sgcTexts = {{
    {{{MONSTER_HARBOR_CAPTAIN, 527, 1}, {MONSTER_DOCK_MASTER, 528, 2}}, 2},
    {{{MONSTER_OLD_SCHOLAR, 529, 1}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 531, 2},
      {MONSTER_FORTUNE_TELLER, 534, 1},
      {MONSTER_BOG_ELDER, 530, 2},
      {MONSTER_HARBOR_SMITH, 532, 2},
      {MONSTER_DOCK_MASTER, 533, 2}},
     5},
    {{{MONSTER_HARBOR_CAPTAIN, 531, 1}, {MONSTER_HARBOR_SMITH, 532, 2}, {MONSTER_DOCK_MASTER, 533, 2}}, 3},
    {{{MONSTER_FORTUNE_TELLER, 534, 2},
      {MONSTER_REED_SHAMAN, 535, 2},
      {MONSTER_HARBOR_SMITH, 536, 2},
      {MONSTER_BOG_ELDER, 537, 2}},
     4},
    {{{MONSTER_FORTUNE_TELLER, 538, 1},
      {MONSTER_OLD_SCHOLAR, 539, 2},
      {MONSTER_HARBOR_CAPTAIN, 540, 2},
      {MONSTER_REED_SHAMAN, 541, 2}},
     4},
    {{{MONSTER_FORTUNE_TELLER, 538, 2},
      {MONSTER_OLD_SCHOLAR, 539, 2},
      {MONSTER_HARBOR_CAPTAIN, 540, 2},
      {MONSTER_REED_SHAMAN, 541, 2},
      {MONSTER_BOG_ELDER, 542, 2}},
     5},
    {{{MONSTER_HARBOR_CAPTAIN, 527, 2}, {MONSTER_DOCK_MASTER, 528, 2}}, 2},
    {{}, 0},
}};

SA3Q4DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA3Q4DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE, nFlag);
}

// A null player counts as carrying nothing, which A3Q4PlayerJoined relies on, as it makes no check
// of its own.
bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    return hPlayer != nullptr && ITEMSFindPlayerItemByCode(ptGame, hPlayer, dwCode) != nullptr;
}

// Quest 18 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A3_FIGURINE);
}

void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QuestsSetStatusForAll<QUESTID_A3_FIGURINE, QUESTINDEX_A3_FIGURINE>(pQuest, bStatus, bIterate);
}

// Declared early because sInstallDeactivate, placed before the definition, needs its address.
void A3Q4NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam);

// The callback is not set in A3Q4Init but by the talks that leave a pending mark. Installing it
// again is harmless, since it just stores the same pointer.
void sInstallDeactivate(SQUESTINFO* pQuest)
{
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A3Q4NpcDeactivate;
}

// Works out the status one player sees. Flags and carried items come before the game's own status,
// so a player with the gilded figurine sees 3 or 4 even if the game stands at 1. The order of the
// tests matters: a reward still due wins over completion, and the gilded item over the plain one.
uint8_t A3Q4StatusFilter(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD*, SQUESTRECORD* hRecord,
                         uint8_t* pbStatus)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    // With no record every flag reads as unset, so the first test below already ends in status 0.
    const auto fnFlag = [&](int32_t nIndex, int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0; };
    if (!fnFlag(QUESTINDEX_A2_TRAVEL, QUESTFLAG_COMPLETED))
    {
        *pbStatus = 0;
    }
    else if (fnFlag(QUESTINDEX_A3_FIGURINE, QUESTFLAG_REWARD_DUE))
    {
        *pbStatus = 5;
    }
    else if (fnFlag(QUESTINDEX_A3_FIGURINE, QUESTFLAG_COMPLETED))
    {
        *pbStatus = fnFlag(QUESTINDEX_A3_FIGURINE, QUESTFLAG_CREDITED) ? 13 : 11;
    }
    else if (sCarries(ptGame, hPlayer, sgcGilded))
    {
        *pbStatus = fnFlag(QUESTINDEX_A3_FIGURINE, QUESTFLAG_A3_FIGURINE_HEARD_GILDED) ? 4 : 3;
    }
    else if (sCarries(ptGame, hPlayer, sgcFigurine))
    {
        *pbStatus = fnFlag(QUESTINDEX_A3_FIGURINE, QUESTFLAG_A3_FIGURINE_HEARD_FIRST) ? 2 : 1;
    }
    else if (pQuest->bInGame == 0)
    {
        // Nothing personal to show and the quest is not running: pbStatus is left unwritten, and
        // the zero result tells the caller so.
        return 0;
    }
    else
    {
        *pbStatus = pQuest->bStatus <= 5 ? pQuest->bStatus : ptGame->bGameType != 3 ? 7 : 6;
    }
    return 1;
}

// Answers 1 when the NPC has a next step for this player. The captain counts only until the talk
// that belongs to the carried item has been heard; the scholar and the teller count as long as the
// player holds what they take.
uint8_t A3Q4ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    if (hRecord == nullptr || QuestRecordGetFlag(hRecord, QUESTINDEX_A3_FIGURINE, QUESTFLAG_COMPLETED) ||
        QuestRecordGetFlag(hRecord, QUESTINDEX_A3_FIGURINE, QUESTFLAG_REWARD_DUE))
    {
        return 0;
    }
    const bool bFigurine = sCarries(ptGame, hPlayer, sgcFigurine);
    const bool bGilded = sCarries(ptGame, hPlayer, sgcGilded);
    switch (nNpcClass)
    {
    case MONSTER_FORTUNE_TELLER:
        return bGilded ? 1 : 0;
    case MONSTER_HARBOR_CAPTAIN:
        return (bFigurine &&
                !QuestRecordGetFlag(hRecord, QUESTINDEX_A3_FIGURINE, QUESTFLAG_A3_FIGURINE_HEARD_FIRST)) ||
                       (bGilded && !QuestRecordGetFlag(hRecord, QUESTINDEX_A3_FIGURINE,
                                                       QUESTFLAG_A3_FIGURINE_HEARD_GILDED))
                   ? 1
                   : 0;
    case MONSTER_OLD_SCHOLAR:
        return bFigurine ? 1 : 0;
    default:
        return 0;
    }
}

// Holds the chain at this quest while it is in the game and short of state 5. Past that, or when
// it is not in the game, the call goes on to the following quest.
uint8_t A3Q4Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState != 5 && pQuest->bInGame == 1)
    {
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

// Chooses the text row for the NPC the player has opened. Completion is tested first, then the
// reward due, then the gilded item, then the plain one, and at most one row is registered.
void A3Q4NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || pqParam->hUnit == nullptr)
    {
        return;
    }
    const int32_t nNpc = UnitGetClass(pqParam->hUnit);
    const auto fnRegister = [&](int32_t nRow)
    { QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, nNpc, nRow); };
    if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        // The closing texts are only for players on the quest's list. sReward adds them, and
        // A3Q4ChangedLevel takes them off again.
        if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
        {
            fnRegister(6);
        }
        return;
    }
    if (nNpc == MONSTER_FORTUNE_TELLER && sData(pQuest)->bNpcSignal != 0)
    {
        return;
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        fnRegister(5);
        return;
    }
    // Row 3 is the captain's first talk about the gilded figurine. Once heard, he falls back to
    // row 2 like everyone else, where his entry has 2 in place of 1.
    if (sCarries(ptGame, hPlayer, sgcGilded))
    {
        fnRegister(nNpc == MONSTER_HARBOR_CAPTAIN &&
                           !sFlag(ptGame, hPlayer, QUESTFLAG_A3_FIGURINE_HEARD_GILDED)
                       ? 3
                       : 2);
        return;
    }
    if (sCarries(ptGame, hPlayer, sgcFigurine))
    {
        const bool bCaptainOrDock = nNpc == MONSTER_HARBOR_CAPTAIN || nNpc == MONSTER_DOCK_MASTER;
        // Row 1 has an entry for the scholar alone. The captain and the dock master use row 0
        // before the first talk is heard and row 7 after it.
        if (!bCaptainOrDock)
        {
            fnRegister(1);
        }
        else
        {
            fnRegister(sFlag(ptGame, hPlayer, QUESTFLAG_A3_FIGURINE_HEARD_FIRST) ? 7 : 0);
        }
    }
}

// Runs when a talk closes and sends out the status that the talk earned. Each pending mark is
// cleared afterwards, so closing a later, unrelated talk broadcasts nothing.
void A3Q4NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA3Q4DATA* ptData = sData(pQuest);
    const int32_t nNpc = pqParam->hUnit != nullptr ? UnitGetClass(pqParam->hUnit) : -1;
    if (nNpc == MONSTER_FORTUNE_TELLER && ptData->bTalkTellerPending != 0)
    {
        sBroadcast(pQuest, 5, 1);
        ptData->bTalkTellerPending = 0;
        ptData->bNpcSignal = 1;
    }
    else if (nNpc == MONSTER_HARBOR_CAPTAIN)
    {
        // If both marks are set, 2 goes out before 4, so the later stage is the one that stands.
        if (ptData->bTalkCaptainFirstPending != 0)
        {
            sBroadcast(pQuest, 2, 1);
        }
        if (ptData->bTalkCaptainGildedPending != 0)
        {
            sBroadcast(pQuest, 4, 1);
        }
        ptData->bTalkCaptainFirstPending = 0;
        ptData->bTalkCaptainGildedPending = 0;
    }
    else if (nNpc == MONSTER_OLD_SCHOLAR && ptData->bTalkScholarPending != 0)
    {
        sBroadcast(pQuest, 3, 1);
        ptData->bTalkScholarPending = 0;
    }
}

// The flag the talk gave goes to the player's party members still open to
// the quest.
void sCreditParty(SQUESTINFO* pQuest, HUNIT hPlayer, int nFlag)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    sData(pQuest)->nCreditFlag = nFlag;
    QuestsForEachPartyMember(ptGame, hPlayer,
                             [&](HUNIT hMember)
                             {
                                 if (QuestsIsOpenFor(ptGame, hMember, QUESTINDEX_A3_FIGURINE))
                                 {
                                     QuestsSetFlag(ptGame, hMember, QUESTINDEX_A3_FIGURINE, nFlag);
                                 }
                             });
}

// Pays out in the first half and moves the chain in the second. The due flag is cleared as the
// reward is given, so a second call cannot create another potion.
void sReward(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE, QUESTFLAG_REWARD_DUE);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE, QUESTFLAG_COMPLETED);
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE, QUESTFLAG_CREDITED);
        if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
        {
            QuestRecordResetQuest(hRecord, QUESTINDEX_A3_FIGURINE);
        }
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE, QUESTFLAG_A3_FIGURINE_REWARDED);
        if (pQuest->bInGame != 0)
        {
            QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcPotion, 0, ITEMQUALITY_NORMAL, 1);
        }
        QUESTSSendPlayerRecord(ptGame, hPlayer);
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
    }
    if (sFlag(ptGame, hPlayer, QUESTFLAG_CREDITED))
    {
        QUESTSGameRecordSetFlag(ptGame, QUESTINDEX_A3_FIGURINE, QUESTFLAG_CREDITED);
        // The chain moves on once the quest is done in the game.
        if (pQuest->bInGame != 0 && pQuest->bState != 5)
        {
            QUESTSSetState(pQuest, 5, __FILE__, __LINE__);
        }
        pQuest->pSequence(pQuest);
    }
}

// Handles the message the player has just heard; nArg1 is the NPC class and nArg2 the message
// number. Item exchanges check again that the player carries the item, since the texts were
// registered earlier.
void A3Q4NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA3Q4DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        return;
    }
    const int32_t nNpc = pqParam->nArg1;
    const int32_t nWord = pqParam->nArg2;
    if (nNpc == MONSTER_HARBOR_CAPTAIN && nWord == 527)
    {
        // The speaker's own flag is set directly, without depending on the party walk in
        // sCreditParty.
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE, QUESTFLAG_A3_FIGURINE_HEARD_FIRST);
        // Only state 1 advances. If the game is already further on, the player still gets the
        // flag, but state and status are left alone.
        if (pQuest->bState == 1)
        {
            QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
            ptData->bTalkCaptainFirstPending = 1;
            sInstallDeactivate(pQuest);
        }
        sCreditParty(pQuest, hPlayer, QUESTFLAG_A3_FIGURINE_HEARD_FIRST);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
    else if (nNpc == MONSTER_HARBOR_CAPTAIN && nWord == 531)
    {
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE, QUESTFLAG_A3_FIGURINE_HEARD_GILDED);
        ptData->bTalkCaptainGildedPending = 1;
        sInstallDeactivate(pQuest);
        sCreditParty(pQuest, hPlayer, QUESTFLAG_A3_FIGURINE_HEARD_GILDED);
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
    }
    else if (nNpc == MONSTER_OLD_SCHOLAR && nWord == 529 && sCarries(ptGame, hPlayer, sgcFigurine))
    {
        sInstallDeactivate(pQuest);
        QUESTSRemovePlayerItem(ptGame, hPlayer, sgcFigurine);
        // The player still carries a quest item after the exchange: the
        // count changes only when the gilded one could not be made.
        if (QUESTSCreateItemForPlayer(ptGame, hPlayer, sgcGilded, 0, ITEMQUALITY_NORMAL, 1) != nullptr)
        {
            ptData->bTalkScholarPending = 1;
        }
        else if (ptData->nCarriers > 0)
        {
            --ptData->nCarriers;
        }
    }
    else if (nNpc == MONSTER_FORTUNE_TELLER && nWord == 534 && sCarries(ptGame, hPlayer, sgcGilded) &&
             !sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        QUESTSRemovePlayerItem(ptGame, hPlayer, sgcGilded);
        if (ptData->nCarriers > 0)
        {
            --ptData->nCarriers;
        }
        QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE, QUESTFLAG_REWARD_DUE);
        ptData->bTalkTellerPending = 1;
        sInstallDeactivate(pQuest);
        // Open party members become due as well, so each can collect a reward in a talk of their
        // own.
        sCreditParty(pQuest, hPlayer, QUESTFLAG_REWARD_DUE);
    }
    else if (nNpc == MONSTER_FORTUNE_TELLER && nWord == 538)
    {
        sReward(pQuest, hPlayer);
    }
}

void A3Q4ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg1 == LEVEL_MOSSPORT)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
    }
}

// Drops the figurine from the linked unique and closes the hunt. If no item could be made, the
// quest is armed again, and as bAwaiting and this callback are still in place, the next unique
// placed can become the target.
void A3Q4MonsterKilled(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA3Q4DATA* ptData = sData(pQuest);
    const HUNIT hTarget = pqParam->hUnit;
    PaluWriteLog("killed boss for quest\n");
    if (hTarget == nullptr)
    {
        return;
    }
    // The code is on the unit only for the length of the drop call and is cleared straight after,
    // whether or not an item came out.
    hTarget->dwDropCode = sgcFigurine;
    int32_t nLevel = 0;
    const HUNIT hItem =
        ITEMSDropItemFromUnit(pQuest->ptGame, hTarget, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 0);
    hTarget->dwDropCode = 0;
    ptData->bTargetLinked = 0;
    if (hItem == nullptr)
    {
        ptData->bArmed = 1;
        return;
    }
    // With the callback gone, no later kill can drop a second figurine through this quest.
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = nullptr;
    ++ptData->nCarriers;
    ptData->bAwaiting = 0;
    ptData->bItemDropped = 1;
    // Moves forward from zero only, so a quest that is already further along is not set back.
    if (pQuest->bState == 0)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
    }
    if (pQuest->bStatus == 0)
    {
        sBroadcast(pQuest, 1, 1);
    }
}

void A3Q4ItemPickedUp(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || pqParam->hUnit == nullptr ||
        !QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE))
    {
        return;
    }
    const uint32_t dwCode = ITEMSGetCode(pqParam->hUnit);
    if (dwCode == sgcGilded)
    {
        sBroadcast(pQuest, 3, 1);
    }
    else if (dwCode == sgcFigurine)
    {
        sBroadcast(pQuest, 1, 1);
        // The status goes out on every pickup, but the flag limits the event to a player's first
        // one, so dropping the figurine and taking it up again does not repeat it.
        if (!sFlag(ptGame, hPlayer, QUESTFLAG_A3_FIGURINE_PICKED_UP))
        {
            QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE, QUESTFLAG_A3_FIGURINE_PICKED_UP);
            SUnitQueueEventCode(hPlayer, sgcEventFigurine, hPlayer);
        }
    }
}

// Lowers the count when a carrier drops out of the game. With two carriers the first departure
// gives 1 and changes nothing more; the second gives 0, marks the item lost and broadcasts 6.
void A3Q4CarrierLeaves(SQUESTINFO* pQuest, SQUESTPARAM*)
{
    SA3Q4DATA* ptData = sData(pQuest);
    if (ptData->nCarriers <= 0)
    {
        return;
    }
    --ptData->nCarriers;
    if (ptData->nCarriers == 0 && pQuest->bInGame != 0 && pQuest->bState != 4)
    {
        ptData->bItemLost = 1;
        sBroadcast(pQuest, 6, 1);
    }
}

// The counterpart of A3Q4CarrierLeaves. Each joining carrier raises the count by one, even with
// both items, but only the step from 0 to 1 after a loss brings back status 3 or 1.
void A3Q4PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA3Q4DATA* ptData = sData(pQuest);
    const bool bGilded = sCarries(ptGame, pqParam->hPlayer, sgcGilded);
    if (!bGilded && !sCarries(ptGame, pqParam->hPlayer, sgcFigurine))
    {
        return;
    }
    ++ptData->nCarriers;
    if (ptData->nCarriers == 1 && ptData->bItemLost != 0)
    {
        ptData->bItemLost = 0;
        sBroadcast(pQuest, bGilded ? 3 : 1, 1);
    }
}

// Fits the game's state to the starting player. A carrier needs no target, so the hunt is switched
// off; a player with neither item leaves the values from A3Q4Init standing, and the quest goes on
// waiting for a unique.
void A3Q4PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    SA3Q4DATA* ptData = sData(pQuest);
    if (hPlayer == nullptr)
    {
        return;
    }
    // A player for whom the quest is not open takes it out of the game. A3Q4UniquePlaced then
    // refuses every monster.
    if (!QuestsIsOpenFor(ptGame, hPlayer, QUESTINDEX_A3_FIGURINE))
    {
        pQuest->bInGame = 0;
        ptData->bArmed = 0;
        ptData->bAwaiting = 0;
        return;
    }
    if (sCarries(ptGame, hPlayer, sgcGilded))
    {
        ptData->bArmed = 0;
        ptData->bAwaiting = 0;
        pQuest->bState = 3;
        pQuest->bStatus = sFlag(ptGame, hPlayer, QUESTFLAG_A3_FIGURINE_HEARD_GILDED) ? 4 : 3;
    }
    else if (sCarries(ptGame, hPlayer, sgcFigurine))
    {
        ptData->bArmed = 0;
        ptData->bAwaiting = 0;
        const bool bHeard = sFlag(ptGame, hPlayer, QUESTFLAG_A3_FIGURINE_HEARD_FIRST);
        // State and status move together here: a figurine whose first talk was heard gives 2 and
        // 2, otherwise 1 and 1.
        pQuest->bState = bHeard ? 2 : 1;
        pQuest->bStatus = bHeard ? 2 : 1;
    }
}

} // namespace

// Offers a newly placed unique to the quest and returns 1 if it became the target. Disarming at
// once means that further uniques are refused while this one is linked.
BOOL A3Q4UniquePlaced(SQUESTINFO* pQuest, HUNIT hMonster)
{
    if (pQuest == nullptr || pQuest->pData == nullptr || hMonster == nullptr || pQuest->bInGame == 0)
    {
        return 0;
    }
    SA3Q4DATA* ptData = sData(pQuest);
    // Uniques placed while A3Q3IsSpawningBoss answers true are passed over, so the two quests do
    // not claim the same monster.
    if (ptData->bAwaiting == 0 || ptData->bArmed == 0 || A3Q3IsSpawningBoss(pQuest->ptGame))
    {
        return 0;
    }
    QUESTSAttachUnitToQuest(pQuest->ptGame, hMonster, QUESTID_A3_FIGURINE);
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A3Q4MonsterKilled;
    ptData->bArmed = 0;
    ptData->bTargetLinked = 1;
    ptData->dwTargetId = UnitGetId(hMonster);
    return 1;
}

// If the linked target is stored before it dies, the link is dropped and the quest armed again, so
// that another unique can take its place. Other units are ignored.
void A3Q4UnitStored(SQUESTINFO* pQuest, HUNIT hUnit)
{
    if (pQuest == nullptr || pQuest->pData == nullptr || hUnit == nullptr)
    {
        return;
    }
    SA3Q4DATA* ptData = sData(pQuest);
    if (ptData->bTargetLinked != 0 && UnitGetId(hUnit) == ptData->dwTargetId)
    {
        ptData->bTargetLinked = 0;
        ptData->bArmed = 1;
    }
}

// Answers 0 when the quest is absent, so callers need not check for it first.
BOOL A3Q4TestNpcSignal(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    return pQuest != nullptr && sData(pQuest)->bNpcSignal != 0 ? 1 : 0;
}

void A3Q4ClearNpcSignal(SGAMEDATA* ptGame)
{
    if (SQUESTINFO* pQuest = sQuest(ptGame))
    {
        sData(pQuest)->bNpcSignal = 0;
    }
}

void A3Q4Init(SQUESTINFO* pQuest)
{
    // Clearing the table first leaves the kill and talk-closing callbacks empty; they are filled
    // in once a target is linked or a talk needs them.
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A3Q4NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A3Q4ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_ITEMPICKEDUP] = A3Q4ItemPickedUp;
    pQuest->pCallback[QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM] = A3Q4CarrierLeaves;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A3Q4NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A3Q4PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A3Q4PlayerJoined;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemoveDonePlayer;
    QUESTSListClear(&pQuest->tPlayers);
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->bState = 0;
    pQuest->eFilter = QUESTINDEX_A3_FIGURINE;
    pQuest->pActiveFilter = A3Q4ActiveFilter;
    pQuest->pStatusFilter = A3Q4StatusFilter;
    pQuest->bDoneState = 0;
    pQuest->pSequence = A3Q4Sequence;
    pQuest->nNextQuest = QUESTID_A3_ITEMS;
    SA3Q4DATA* ptData = QuestsAllocData<SA3Q4DATA>(pQuest);
    // Both must be set for A3Q4UniquePlaced to accept a monster. The other fields are not set here
    // although nCarriers and the marks are read before any write, so the code depends on the block
    // starting zeroed.
    ptData->bAwaiting = 1;
    ptData->bArmed = 1;
}
