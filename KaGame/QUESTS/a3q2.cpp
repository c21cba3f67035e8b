// Quest 16 of act 3: the harbor captain (245) talks about five items: the
// parts "qey", "qbr" and "qhr", the flail "qf1" and the restored flail
// "qf2" that the cube makes of the others. Three chests drop the parts, a
// lever opens a linked door, and a warp object takes its player through the
// tiles of its room. The quest counts the carriers of each item game-wide.
// The chain then hands on to quest 15.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// Hangs together through callbacks that A3Q2Init hooks into the quest record, plus exported
// functions for objects and items. Three sources decide what a player gets: the items he carries
// at that moment, the talk flags on his own record, and the one quest state of the whole game. The
// captain's handlers pick a text row from these, and the message handler then sets the flag that
// keeps a first talk from coming twice. The object functions and item counts share the SA3Q2DATA
// block, which A3Q2Init must have allocated before a handler runs.
constexpr uint32_t sgcEye = KaCode("qey ");
constexpr uint32_t sgcBrain = KaCode("qbr ");
constexpr uint32_t sgcHeart = KaCode("qhr ");
constexpr uint32_t sgcFlail = KaCode("qf1 ");
constexpr uint32_t sgcRestored = KaCode("qf2 ");
constexpr uint32_t sgcGold = KaCode("gld ");
constexpr uint8_t sgcNoticeLever = 9;
constexpr int32_t sgcLeverEventDelay = 30;

// One block for the whole game, shared by its players. What a single player has heard or finished
// is kept in his record flags instead.
struct SA3Q2DATA
{
    // Set once A3Q2ObjInitFunc41 has met the linked object. Until then dwLinkedId means nothing,
    // and both the lever and A3Q2LinkedRestore hold back.
    uint8_t bLinkedSeen;
    // Raised by message 543 and lowered when the captain's talk closes, which is the moment the
    // status is broadcast.
    uint8_t bTalkPending;
    uint32_t dwLinkedId;
    // The mode the linked object takes at its next set-up, so an opening is remembered even while
    // the object itself is not about.
    int32_t nLinkedMode;
    // Working count of one chest opening; sOperateChest starts it again from 0.
    int32_t nPlayersNeeding;
    // The five counts feed A3Q2CarrierCount. Chest drops raise the first three,
    // A3Q2FirstItemDropped raises the flail's, and A3Q2ItemTransmuted takes one from each of these
    // four and adds one to nRestoredCount.
    int32_t nEyeCount;
    int32_t nBrainCount;
    int32_t nHeartCount;
    int32_t nFlailCount;
    int32_t nRestoredCount;
    uint8_t bEyeDropped;
    uint8_t bBrainDropped;
    uint8_t bHeartDropped;
    uint8_t bFlailDropped;
};

// Rows 0 to 5 are the first talks. Rows 6 to 11 hold the same six messages in the same order with
// 2 as the third value, so the repeat of row n is row n + 6: message 545 stands in row 1 and again
// in row 7. The row numbers are written out in sFirstItemRow and A3Q2NpcActivate, so a row moved
// here must be changed there too.
constexpr std::array<SQUESTNPCTEXTROW, 13> sgcTexts = {{
    {{{MONSTER_HARBOR_CAPTAIN, 543, 1}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 545, 1}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 544, 1}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 546, 1}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 547, 1}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 548, 1}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 543, 2}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 545, 2}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 544, 2}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 546, 2}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 547, 2}}, 1},
    {{{MONSTER_HARBOR_CAPTAIN, 548, 2}}, 1},
    {{}, 0},
}};

SA3Q2DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA3Q2DATA>(pQuest);
}

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A3_ITEMS, nFlag);
}

// Searches the player's items afresh at each call, so the answer follows what he has at that
// moment. A null player carries nothing.
bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    return hPlayer != nullptr && ITEMSFindPlayerItemByCode(ptGame, hPlayer, dwCode) != nullptr;
}

// Quest 16 of this script's making (a record without the data block is not).
SQUESTINFO* sQuest(SGAMEDATA* ptGame)
{
    return QuestsGetScriptQuest(ptGame, QUESTID_A3_ITEMS);
}

// The restored flail still has a use: the gate of quest 19 is shut (or
// there is no such quest).
bool sRestoredUseful(SGAMEDATA* ptGame)
{
    return A3Q5IsGateOpen(ptGame) == 0;
}

// The player is shown this quest's status unless he is done with it or it
// is closed for him.
int32_t A3Q2StatusTest(SGAMEDATA* ptGame, HUNIT hPlayer, void*)
{
    if (!sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) && !sFlag(ptGame, hPlayer, QUESTFLAG_CLOSED))
    {
        QUESTSSendQuestStatus(ptGame, hPlayer, QUESTID_A3_ITEMS);
    }
    return 0;
}

// Names no single player; A3Q2StatusTest decides, for each player it is called with, whether he is
// told.
void sBroadcast(SQUESTINFO* pQuest, uint8_t bStatus, BOOL bIterate)
{
    QUESTSSetStatus(pQuest, bStatus, nullptr, A3Q2StatusTest, bIterate);
}

// The four parts a player carries at one moment. The restored flail is not among them, so callers
// have to ask for it separately.
struct SA3Q2PARTS
{
    bool bEye;
    bool bBrain;
    bool bHeart;
    bool bFlail;
    int32_t Count() const { return int32_t{bEye} + int32_t{bBrain} + int32_t{bHeart} + int32_t{bFlail}; }
};
SA3Q2PARTS sParts(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    return {sCarries(ptGame, hPlayer, sgcEye), sCarries(ptGame, hPlayer, sgcBrain),
            sCarries(ptGame, hPlayer, sgcHeart), sCarries(ptGame, hPlayer, sgcFlail)};
}

// Takes the first case that fits. Without the completed act 2 travel quest the status is 0
// whatever he carries, and the restored flail outranks the loose parts. The result leaves through
// pbStatus; the return value is 1 on every path.
uint8_t A3Q2StatusFilter(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD*, SQUESTRECORD* hRecord,
                         uint8_t* pbStatus)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const auto fnFlag = [&](int32_t nIndex, int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0; };
    const SA3Q2PARTS tParts = sParts(ptGame, hPlayer);
    uint8_t bStatus = 0;
    if (!fnFlag(QUESTINDEX_A2_TRAVEL, QUESTFLAG_COMPLETED))
    {
        bStatus = 0;
    }
    else if (sCarries(ptGame, hPlayer, sgcRestored))
    {
        bStatus = sRestoredUseful(ptGame) ? 6 : 12;
    }
    else if (tParts.Count() == 4)
    {
        bStatus = fnFlag(QUESTINDEX_A3_ITEMS, QUESTFLAG_A3_ITEMS_FLAIL_TALKED) ? 5 : 7;
    }
    else if (tParts.Count() > 0)
    {
        // With one to three parts the status tells the first one missing, asked in the order eye
        // (1), brain (2), heart (4), flail (3). Eye and heart alone stop at the brain and give 2.
        // Eye, brain and heart together reach the last value, 3, since only the flail can be
        // missing then.
        bStatus = !tParts.bEye ? 1 : !tParts.bBrain ? 2 : !tParts.bHeart ? 4 : 3;
    }
    else
    {
        // With no item he sees 1 if he heard the captain himself, or if the game's state has
        // passed 1, which another player's talk can bring about.
        bStatus = fnFlag(QUESTINDEX_A3_ITEMS, QUESTFLAG_A3_ITEMS_TALKED) || pQuest->bState > 1 ? 1 : 0;
    }
    *pbStatus = bStatus;
    return 1;
}

// The row of the first talk about an item the player carries, -1 for none.
int32_t sFirstItemRow(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // The restored flail goes before the parts, but only while it has a use and was not talked
    // about; otherwise the search goes on below.
    if (sCarries(ptGame, hPlayer, sgcRestored) &&
        !sFlag(ptGame, hPlayer, QUESTFLAG_A3_ITEMS_RESTORED_TALKED) && sRestoredUseful(ptGame))
    {
        return 5;
    }
    struct SITEM
    {
        uint32_t dwCode;
        int nFlag;
        int32_t nRow;
    };
    // The order of this table is the order of the talks. With an eye and a heart not yet talked
    // about, the first activation gives row 1; message 545 then sets the eye's flag, and the next
    // activation gives row 2.
    constexpr std::array<SITEM, 4> tItems = {{
        {sgcFlail, QUESTFLAG_A3_ITEMS_FLAIL_TALKED, 4},
        {sgcEye, QUESTFLAG_A3_ITEMS_EYE_TALKED, 1},
        {sgcHeart, QUESTFLAG_A3_ITEMS_HEART_TALKED, 2},
        {sgcBrain, QUESTFLAG_A3_ITEMS_BRAIN_TALKED, 3},
    }};
    for (const SITEM& tItem : tItems)
    {
        if (sCarries(ptGame, hPlayer, tItem.dwCode) && !sFlag(ptGame, hPlayer, tItem.nFlag))
        {
            return tItem.nRow;
        }
    }
    return -1;
}

// Answers whether the captain has news for this player. The tests run parallel to A3Q2NpcActivate,
// first the opening talk and then an unheard item, so a change to one has to be made in the other
// or the two will disagree.
uint8_t A3Q2ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    if (nNpcClass != MONSTER_HARBOR_CAPTAIN || hRecord == nullptr)
    {
        return 0;
    }
    if (pQuest->bState != 0 && !QuestRecordGetFlag(hRecord, QUESTINDEX_A3_ITEMS, QUESTFLAG_A3_ITEMS_TALKED))
    {
        return 1;
    }
    if (sFirstItemRow(ptGame, hPlayer) >= 0)
    {
        return 1;
    }
    return sParts(ptGame, hPlayer).Count() == 4 &&
                   !QuestRecordGetFlag(hRecord, QUESTINDEX_A3_ITEMS, QUESTFLAG_A3_ITEMS_FLAIL_TALKED)
               ? 1
               : 0;
}

// Raising state 0 to 1 is what makes the captain's opening talk available, since his handlers
// offer it only in a state other than 0.
uint8_t A3Q2Sequence(SQUESTINFO* pQuest)
{
    if (pQuest->bState != 5 && pQuest->bInGame == 1)
    {
        if (pQuest->bState == 0)
        {
            pQuest->bState = 1;
        }
        return 1;
    }
    return QUESTSSequenceFollow(pQuest);
}

// Registers at most one row and returns as soon as one fits: the opening talk, then an unheard
// item talk, then a repeat chosen by what the player carries now.
void A3Q2NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || pqParam->hUnit == nullptr ||
        UnitGetClass(pqParam->hUnit) != MONSTER_HARBOR_CAPTAIN)
    {
        return;
    }
    const auto fnRegister = [&](int32_t nRow)
    { QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_HARBOR_CAPTAIN, nRow); };
    if (pQuest->bState != 0 && !sFlag(ptGame, hPlayer, QUESTFLAG_A3_ITEMS_TALKED))
    {
        fnRegister(0);
        return;
    }
    if (const int32_t nRow = sFirstItemRow(ptGame, hPlayer); nRow >= 0)
    {
        fnRegister(nRow);
        return;
    }
    const SA3Q2PARTS tParts = sParts(ptGame, hPlayer);
    // Without any of the four parts, a carrier of the restored flail hears row 11, a player who
    // had the opening talk hears row 6, and anyone else gets no text.
    if (tParts.Count() == 0)
    {
        if (sCarries(ptGame, hPlayer, sgcRestored))
        {
            fnRegister(11);
        }
        else if (sFlag(ptGame, hPlayer, QUESTFLAG_A3_ITEMS_TALKED))
        {
            fnRegister(6);
        }
        return;
    }
    // Repeats rank flail, heart, eye, brain, which differs from the order of the first talks. A
    // player with heart and eye, both already talked about, gets row 8.
    fnRegister(tParts.bFlail ? 10 : tParts.bHeart ? 8 : tParts.bEye ? 7 : tParts.bBrain ? 9 : 6);
}

// Holds the broadcast back until the captain's talk closes, so the new status does not go out in
// the middle of it.
void A3Q2NpcDeactivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SA3Q2DATA* ptData = sData(pQuest);
    if (pqParam->hUnit == nullptr || UnitGetClass(pqParam->hUnit) != MONSTER_HARBOR_CAPTAIN ||
        ptData->bTalkPending == 0)
    {
        return;
    }
    sBroadcast(pQuest, 1, 1);
    ptData->bTalkPending = 0;
    // Unhooks itself once the news is out. Message 543 hooks it again together with bTalkPending,
    // so the two have to be set as a pair.
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = nullptr;
}

// Turns a message number into the flag that ends its first talk. The numbers are those of
// sgcTexts, so a text renumbered there needs its case changed here.
void A3Q2NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || pqParam->nArg1 != MONSTER_HARBOR_CAPTAIN)
    {
        return;
    }
    const auto fnSet = [&](int nFlag) { QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A3_ITEMS, nFlag); };
    switch (pqParam->nArg2)
    {
    case 543:
        // The state moves for the whole game while the talked flag is set for this player alone,
        // so others are still offered the opening talk.
        QUESTSSetState(pQuest, 2, __FILE__, __LINE__);
        fnSet(QUESTFLAG_A3_ITEMS_TALKED);
        sData(pQuest)->bTalkPending = 1;
        pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A3Q2NpcDeactivate;
        break;
    // 544 belongs to the heart and 545 to the eye, although the eye's row comes first in sgcTexts.
    case 544:
        fnSet(QUESTFLAG_A3_ITEMS_HEART_TALKED);
        break;
    case 545:
        fnSet(QUESTFLAG_A3_ITEMS_EYE_TALKED);
        break;
    case 546:
        fnSet(QUESTFLAG_A3_ITEMS_BRAIN_TALKED);
        break;
    case 547:
        fnSet(QUESTFLAG_A3_ITEMS_FLAIL_TALKED);
        break;
    case 548:
        fnSet(QUESTFLAG_A3_ITEMS_RESTORED_TALKED);
        break;
    default:
        break;
    }
}

void A3Q2ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->nArg2 == LEVEL_WEBBED_COPSE && pQuest->bInGame != 0 && pQuest->bState < 3)
    {
        QUESTSSetState(pQuest, 1, __FILE__, __LINE__);
    }
}

// The status an item picked up shows to its new carrier alone (0: none).
uint8_t sPickedUpStatus(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    const SA3Q2PARTS tParts = sParts(ptGame, hPlayer);
    // Each case leaves the item just picked up out of its tests, so the result does not depend on
    // whether the inventory search already finds it. The values for a missing part match the
    // status filter: 1 eye, 2 brain, 4 heart, 3 flail. A brain picked up by a player with only the
    // eye finds no heart and gives 4.
    switch (dwCode)
    {
    case sgcFlail:
        if (!tParts.bEye)
        {
            return 1;
        }
        if (!tParts.bBrain)
        {
            return 2;
        }
        if (!tParts.bHeart)
        {
            return 4;
        }
        return sFlag(ptGame, hPlayer, QUESTFLAG_A3_ITEMS_FLAIL_TALKED) ? 7 : 5;
    case sgcBrain:
        return !tParts.bHeart ? 4 : !tParts.bFlail ? 3 : !tParts.bEye ? 1 : 7;
    case sgcHeart:
        return !tParts.bBrain ? 2 : !tParts.bFlail ? 3 : tParts.bEye ? 7 : 1;
    case sgcEye:
        return !tParts.bBrain ? 2 : !tParts.bFlail ? 3 : tParts.bHeart ? 7 : 4;
    default:
        return 0;
    }
}

void A3Q2ItemPickedUp(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || pqParam->hUnit == nullptr ||
        !QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_TRAVEL, QUESTFLAG_COMPLETED) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        return;
    }
    const uint32_t dwCode = ITEMSGetCode(pqParam->hUnit);
    if (dwCode == sgcRestored)
    {
        // The restored flail changes the status of the quest itself and sends no notice from here.
        // A status of 0 stays 0.
        if (pQuest->bStatus != 0)
        {
            pQuest->bStatus = 7;
        }
        return;
    }
    const uint8_t bStatus = sPickedUpStatus(ptGame, hPlayer, dwCode);
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    // A status of 0 marks an item that is none of the four parts, so nothing is sent for ordinary
    // loot.
    if (bStatus == 0 || ptClient == nullptr)
    {
        return;
    }
    // Sent to the carrier's client directly instead of through sBroadcast, because the status was
    // worked out from his items and need not hold for anyone else.
    uint8_t bPacket[SCMD_LENGTH<SCMD_QUESTNOTICE>] = {SCMD_QUESTNOTICE};
    SCmdPutByte(bPacket, 1, static_cast<uint32_t>(QUESTID_A3_ITEMS));
    SCmdPutByte(bPacket, 2, pQuest->bNotice);
    SCmdPutByte(bPacket, 3, bStatus);
    SCmdPutWord(bPacket, 4, 0);
    SCmdSendQuestNotice(ptClient, bPacket);
}

void A3Q2PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (hPlayer == nullptr || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        return;
    }
    // Lifts the game's state to what this player's record shows, writing the fields directly with
    // no broadcast from here. State 2 also opens the captain's first talk to players who have not
    // heard it.
    if (sFlag(ptGame, hPlayer, QUESTFLAG_A3_ITEMS_RESTORED_TALKED) ||
        sFlag(ptGame, hPlayer, QUESTFLAG_A3_ITEMS_TALKED))
    {
        pQuest->bState = 2;
        pQuest->bStatus = 7;
    }
}

// A chest of one part: gold, the part for each player who carries neither
// it nor the restored flail, and the chest's own treasure.
int32_t sOperateChest(SOBJECTPARAM* ptParam, uint32_t dwCode)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hChest = ptParam->hObject;
    // A player's touch answers 1 in every case: 0 would drop him as a cheat.
    const int32_t nAnswer =
        ptParam->hPlayer != nullptr && UnitGetType(ptParam->hPlayer) == UNIT_PLAYER ? 1 : 0;
    // An object that QUESTSOpenObject turns down gives nothing, so gold, parts and treasure all
    // depend on an opening that worked.
    if (hChest == nullptr || !QUESTSOpenObject(ptParam))
    {
        return nAnswer;
    }
    // Gives five to nine drops of gold: a seed value of 13 leaves a remainder of 3, and 3 + 5
    // makes 8.
    const uint32_t dwGold = SeedGetLow(QUESTSGetSeed(ptGame)) % 5 + 5;
    for (uint32_t i = 0; i < dwGold; ++i)
    {
        ObjModeDropItem(ptGame, hChest, sgcGold, ITEMQUALITY_NORMAL);
    }
    // Without the quest record no part falls, but the gold above and the treasure below still do.
    if (SQUESTINFO* pQuest = sQuest(ptGame))
    {
        SA3Q2DATA* ptData = sData(pQuest);
        // Any code other than the eye's or the brain's lands on the heart's count and flag, so a
        // chest for a further item would need its own branch here and below.
        int32_t* pnCount = dwCode == sgcEye     ? &ptData->nEyeCount
                           : dwCode == sgcBrain ? &ptData->nBrainCount
                                                : &ptData->nHeartCount;
        uint8_t* pbDropped = dwCode == sgcEye     ? &ptData->bEyeDropped
                             : dwCode == sgcBrain ? &ptData->bBrainDropped
                                                  : &ptData->bHeartDropped;
        // The drop call takes no item code; the chest carries it in dwDropCode.
        hChest->dwDropCode = dwCode;
        ptData->nPlayersNeeding = 0;
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (!sCarries(ptGame, hPlayer, dwCode) &&
                                    !sCarries(ptGame, hPlayer, sgcRestored))
                                {
                                    ++ptData->nPlayersNeeding;
                                }
                            });
        // The need is settled before the first drop and covers the players in the game, not just
        // the opener. Of three players, one with the part and one with the restored flail, a need
        // of 1 is left. A drop that fails raises neither the flag nor the count.
        for (int32_t i = 0; i < ptData->nPlayersNeeding; ++i)
        {
            int32_t nLevel = 0;
            if (ITEMSDropItemFromUnit(ptGame, hChest, ITEMQUALITY_NORMAL, &nLevel, nullptr, -1, 1) != nullptr)
            {
                *pbDropped = 1;
                ++*pnCount;
            }
        }
    }
    // The chest's own treasure must not repeat the part.
    hChest->dwDropCode = 0;
    ObjModeDropTreasure(ptParam, 4);
    return nAnswer;
}

} // namespace

void A3Q2FirstItemDropped(SGAMEDATA* ptGame, int32_t nCount)
{
    if (SQUESTINFO* pQuest = sQuest(ptGame))
    {
        sData(pQuest)->bFlailDropped = 1;
        sData(pQuest)->nFlailCount += nCount;
    }
}

// A game without the quest and a code outside the five items also answer 0, so the caller cannot
// tell them from a true count of 0.
int32_t A3Q2CarrierCount(SGAMEDATA* ptGame, uint32_t dwCode)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return 0;
    }
    const SA3Q2DATA* ptData = sData(pQuest);
    switch (dwCode)
    {
    case sgcEye:
        return ptData->nEyeCount;
    case sgcBrain:
        return ptData->nBrainCount;
    case sgcHeart:
        return ptData->nHeartCount;
    case sgcFlail:
        return ptData->nFlailCount;
    case sgcRestored:
        return ptData->nRestoredCount;
    default:
        return 0;
    }
}

void A3Q2ItemTransmuted(SGAMEDATA* ptGame, HUNIT)
{
    SQUESTINFO* pQuest = sQuest(ptGame);
    if (pQuest == nullptr)
    {
        return;
    }
    SA3Q2DATA* ptData = sData(pQuest);
    // Takes one of each part, whoever did the transmuting. Counts of 2 eyes, 1 heart, 0 brains and
    // 3 flails become 1, 0, 0 and 2, and nRestoredCount still goes up by one.
    for (int32_t* pnCount :
         {&ptData->nEyeCount, &ptData->nHeartCount, &ptData->nBrainCount, &ptData->nFlailCount})
    {
        // A count never goes below none, whatever the cube took.
        if (*pnCount > 0)
        {
            --*pnCount;
        }
    }
    ++ptData->nRestoredCount;
}

void A3Q2LinkedRestore(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT)
{
    // The record comes from the caller and not through sQuest, so the data block has to be checked
    // here.
    if (pQuest == nullptr || pQuest->pData == nullptr)
    {
        return;
    }
    SA3Q2DATA* ptData = sData(pQuest);
    if (ptData->bLinkedSeen == 0)
    {
        return;
    }
    const HUNIT hLinked = SUnitFindUnit(ptGame, UNIT_OBJECT, ptData->dwLinkedId);
    // With the object not about, the opening is only noted; A3Q2ObjInitFunc41 applies it at the
    // next set-up.
    if (hLinked == nullptr)
    {
        ptData->nLinkedMode = OBJECTMODE_OPENED;
        return;
    }
    UnitSetMode(hLinked, ptData->nLinkedMode);
    // An object not yet saved as opened is put in its saved mode first and operated from there.
    // Saving the opened mode beforehand means a second call only sets the mode and does not
    // operate it again.
    if (ptData->nLinkedMode != OBJECTMODE_OPENED)
    {
        ptData->nLinkedMode = OBJECTMODE_OPENED;
        QuestsOperateObject(ptGame, hLinked);
    }
}

void A3Q2ObjInitFunc41(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest == nullptr || ptParam->hObject == nullptr)
    {
        return;
    }
    SA3Q2DATA* ptData = sData(pQuest);
    // The id is taken anew at each set-up, because the lever and A3Q2LinkedRestore find the object
    // by it. With the quest out of the game the saved mode is passed over and the object stands
    // open.
    ptData->bLinkedSeen = 1;
    ptData->dwLinkedId = UnitGetId(ptParam->hObject);
    UnitSetMode(ptParam->hObject, pQuest->bInGame != 0 ? ptData->nLinkedMode : OBJECTMODE_OPENED);
}

void A3Q2ObjInitFunc42(SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = sQuest(ptParam->ptGame);
    if (pQuest != nullptr && pQuest->bInGame == 0 && ptParam->hObject != nullptr)
    {
        UnitSetMode(ptParam->hObject, OBJECTMODE_OPENED);
    }
}

int32_t A3Q2ObjOperateFunc44(SOBJECTPARAM* ptParam)
{
    // The warp needs the object in opened mode. The answer below does not tell whether the warp
    // took place.
    if (ptParam->hObject != nullptr && UnitGetMode(ptParam->hObject) == OBJECTMODE_OPENED)
    {
        QUESTSWarpThroughRoomTile(ptParam);
    }
    return ptParam->hPlayer != nullptr && UnitGetType(ptParam->hPlayer) == UNIT_PLAYER ? 1 : 0;
}

int32_t A3Q2ObjOperateFunc45(SOBJECTPARAM* ptParam)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hLever = ptParam->hObject;
    const int32_t nAnswer =
        ptParam->hPlayer != nullptr && UnitGetType(ptParam->hPlayer) == UNIT_PLAYER ? 1 : 0;
    SQUESTINFO* pQuest = sQuest(ptGame);
    // All conditions are checked before the lever is operated, so a pull while the linked object
    // is not about leaves the lever neutral, and it can be tried again.
    if (hLever == nullptr || pQuest == nullptr || UnitGetMode(hLever) != OBJECTMODE_NEUTRAL ||
        sData(pQuest)->bLinkedSeen == 0 ||
        SUnitFindUnit(ptGame, UNIT_OBJECT, sData(pQuest)->dwLinkedId) == nullptr)
    {
        return nAnswer;
    }
    QuestsOperateObject(ptGame, hLever);
    // Saved before the event on the lever comes due, so a linked object set up in the meantime
    // already comes up open.
    sData(pQuest)->nLinkedMode = OBJECTMODE_OPENED;
    QuestsScheduleEvent(ptGame, hLever, QUESTS_OBJECT_EVENT_QUEST, sgcLeverEventDelay);
    QUESTSBroadcastNotice(ptGame, sgcNoticeLever);
    return nAnswer;
}

int32_t A3Q2ObjOperateFunc57(SOBJECTPARAM* ptParam)
{
    return sOperateChest(ptParam, sgcHeart);
}

int32_t A3Q2ObjOperateFunc58(SOBJECTPARAM* ptParam)
{
    return sOperateChest(ptParam, sgcEye);
}

int32_t A3Q2ObjOperateFunc59(SOBJECTPARAM* ptParam)
{
    return sOperateChest(ptParam, sgcBrain);
}

void A3Q2Init(SQUESTINFO* pQuest)
{
    // Emptying the table first leaves no earlier handler in place for an event that is not named
    // below.
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A3Q2NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_NPCDEACTIVATE] = A3Q2NpcDeactivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A3Q2ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_ITEMPICKEDUP] = A3Q2ItemPickedUp;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A3Q2NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A3Q2PlayerStarted;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    pQuest->bStatus = 1;
    pQuest->bState = 0;
    pQuest->eFilter = QUESTINDEX_A3_ITEMS;
    pQuest->bDoneState = 0;
    pQuest->pStatusFilter = A3Q2StatusFilter;
    pQuest->pActiveFilter = A3Q2ActiveFilter;
    pQuest->pSequence = A3Q2Sequence;
    pQuest->nNextQuest = QUESTID_A3_BOOK;
    // The callbacks read this block through sData without a check, and sQuest answers only for a
    // record that has it, so it must exist before the first event or object call.
    QuestsAllocData<SA3Q2DATA>(pQuest);
}
