// Quest 9 of act 2: follows the quest items of the act through the game: the
// scroll "tr1", the three parts "box", "vip" and "msf", and "hst" that the
// cube makes of the parts. The oasis keeper (244) talks about each item once
// per player; three chests drop the scroll and two of the parts. The quest
// counts who carries which item and tells quest 13 when a part or the made
// item left the game. It has no states: each player's status comes from the
// items he carries and his flags.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsHelpers.h"
#include "KaGame/QUESTS/QuestsAct2.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// The scroll and the gold are the two codes here that sCountOf does not count, so the loss of
// either one is never reported to quest 13.
constexpr uint32_t sgcScroll = KaCode("tr1 ");
constexpr uint32_t sgcBox = KaCode("box ");
constexpr uint32_t sgcAmulet = KaCode("vip ");
constexpr uint32_t sgcShaft = KaCode("msf ");
constexpr uint32_t sgcStaff = KaCode("hst ");
constexpr uint32_t sgcGold = KaCode("gld ");
// Stands for "no text row" in SA2Q2TALK. It must stay outside the row numbers of sgcTexts, which
// run from 0 to 10.
constexpr uint8_t sgcNoRow = 0xFF;

// Rows are addressed by position, through the constants below and the numbers in sItemTalk, so a
// row put in the middle would shift them. Rows 0 to 4 hold the first talks (scroll, amulet, shaft,
// box, staff) and rows 5 to 9 the repeats, beginning with the staff. A2Q2NpcMessage switches on
// the same text numbers, 335 to 339.
constexpr std::array<SQUESTNPCTEXTROW, 11> sgcTexts = {{
    {{{MONSTER_OASIS_KEEPER, 335, 0}}, 1},
    {{{MONSTER_OASIS_KEEPER, 336, 0}}, 1},
    {{{MONSTER_OASIS_KEEPER, 337, 0}}, 1},
    {{{MONSTER_OASIS_KEEPER, 338, 0}}, 1},
    {{{MONSTER_OASIS_KEEPER, 339, 0}}, 1},
    {{{MONSTER_OASIS_KEEPER, 339, 2}}, 1},
    {{{MONSTER_OASIS_KEEPER, 335, 2}}, 1},
    {{{MONSTER_OASIS_KEEPER, 336, 2}}, 1},
    {{{MONSTER_OASIS_KEEPER, 337, 2}}, 1},
    {{{MONSTER_OASIS_KEEPER, 338, 2}}, 1},
    {{}, 0},
}};

// The rows of the first talk and of the repeat about each item.
constexpr int32_t sgcRowStaff = 4;
constexpr int32_t sgcRowStaffAgain = 5;
constexpr int32_t sgcRowScrollAgain = 6;

bool sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int nFlag)
{
    return QuestsFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, nFlag);
}

// A null player counts as carrying nothing. sCountPlayerItems relies on this, because
// A2Q2PlayerJoined and A2Q2PlayerStarted hand it the player before any null test.
bool sCarries(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    return hPlayer != nullptr && ITEMSFindPlayerItemByCode(ptGame, hPlayer, dwCode) != nullptr;
}

// The counts and marks in this block are shared by the callbacks, the three chests and, through
// A2Q2GetData, the chest of quest 10. A2Q2Init allocates it.
SA2Q2DATA* sData(SQUESTINFO* pQuest)
{
    return QuestsData<SA2Q2DATA>(pQuest);
}

// The count of the code's carriers; null for the codes not counted.
int32_t* sCountOf(SA2Q2DATA* ptData, uint32_t dwCode)
{
    // Handing out the counter's address lets callers raise or lower it in place. They must test
    // for null, which is the answer for the scroll and for items foreign to the quest.
    switch (dwCode)
    {
    case sgcShaft:
        return &ptData->nShaftCount;
    case sgcStaff:
        return &ptData->nStaffCount;
    case sgcBox:
        return &ptData->nBoxCount;
    case sgcAmulet:
        return &ptData->nAmuletCount;
    default:
        return nullptr;
    }
}

// Adds one per kind of item to the running counts and does not rebuild them, so a second call for
// the same player would count his items twice. A player with a box and an amulet raises nBoxCount
// and nAmuletCount by 1 each, even if he holds two boxes.
void sCountPlayerItems(SQUESTINFO* pQuest, HUNIT hPlayer)
{
    for (const uint32_t dwCode : {sgcShaft, sgcAmulet, sgcBox, sgcStaff})
    {
        int32_t* pnCount = sCountOf(sData(pQuest), dwCode);
        if (pnCount != nullptr && sCarries(pQuest->ptGame, hPlayer, dwCode))
        {
            ++*pnCount;
        }
    }
}

bool sQuest13Present(SGAMEDATA* ptGame)
{
    // Both tests are needed: the quest may have no entry at all, or have one without being in this
    // game's set.
    const SQUESTINFO* pNext = QUESTSGetQuestInfo(ptGame, QUESTID_A2_LAST);
    return pNext != nullptr && pNext->bInGame == 1;
}

// Quest 13 when it is in this game's set and "hst" is not in its socket yet:
// only then does it hear of lost items.
bool sQuest13Listens(SGAMEDATA* ptGame)
{
    return sQuest13Present(ptGame) && !A2Q6IsItemPlaced(ptGame);
}

// A part that left the game with its last carrier (the made item being gone
// too): the first clause of the lost-item condition is left to the caller.
bool sPartLost(SQUESTINFO* pQuest)
{
    // A zero count alone proves nothing, since the counts may be zero before a chest was opened.
    // The box and the shaft therefore need their dropped mark, and for the amulet the opened chest
    // of quest 10 serves as that mark. With bBoxDropped at 1, nBoxCount going from 1 to 0 means
    // lost; with bBoxDropped at 0 the same count does not.
    const SA2Q2DATA* ptData = sData(pQuest);
    return (ptData->bBoxDropped != 0 && ptData->nBoxCount == 0) ||
           (ptData->nAmuletCount == 0 && A2Q3IsChestOpened(pQuest->ptGame)) ||
           (ptData->bShaftDropped != 0 && ptData->nShaftCount == 0);
}

bool sItemLost(SQUESTINFO* pQuest)
{
    // A single counted staff outweighs missing parts, because the parts are needed just to make
    // it.
    return sData(pQuest)->nStaffCount == 0 && sPartLost(pQuest);
}

// Whether the keeper has a first talk for the player about an item he
// carries, and the row: the first talk's, or the last repeat found.
struct SA2Q2TALK
{
    // True means the row has not been heard yet. A2Q2ActiveFilter uses this mark alone and ignores
    // the row.
    bool bFirst;
    // May be sgcNoRow when bFirst is false, so test it before registering a text.
    uint8_t bRow;
};
// The staff is looked at first and hides the parts: while he carries it, no talk about a part is
// offered. Otherwise the table below is walked, and the first item not yet talked about ends the
// search. With a box already talked about and a new amulet, the box sets row 9, the scroll is
// skipped and the amulet returns row 1 as a first talk.
SA2Q2TALK sItemTalk(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (sCarries(ptGame, hPlayer, sgcStaff))
    {
        return sFlag(ptGame, hPlayer, QUESTFLAG_A2_ITEMS_STAFF_TALKED) ? SA2Q2TALK{false, sgcRowStaffAgain}
                                                                       : SA2Q2TALK{true, sgcRowStaff};
    }
    struct SITEM
    {
        uint32_t dwCode;
        int nFlag;
        uint8_t bFirstRow;
        uint8_t bAgainRow;
    };
    // The order is the priority of the first talks: box, scroll, amulet, shaft. In each row the
    // repeat is the first talk's row plus 6, matching the layout of sgcTexts.
    constexpr std::array<SITEM, 4> tItems = {{
        {sgcBox, QUESTFLAG_A2_ITEMS_BOX_TALKED, 3, 9},
        {sgcScroll, QUESTFLAG_A2_ITEMS_SCROLL_TALKED, 0, 6},
        {sgcAmulet, QUESTFLAG_A2_ITEMS_AMULET_TALKED, 1, 7},
        {sgcShaft, QUESTFLAG_A2_ITEMS_SHAFT_TALKED, 2, 8},
    }};
    uint8_t bRow = sgcNoRow;
    for (const SITEM& tItem : tItems)
    {
        if (!sCarries(ptGame, hPlayer, tItem.dwCode))
        {
            continue;
        }
        if (!sFlag(ptGame, hPlayer, tItem.nFlag))
        {
            return {true, tItem.bFirstRow};
        }
        // Later items overwrite earlier ones, so the repeat belongs to the last item carried: box
        // and shaft, both talked about, end with row 8.
        bRow = tItem.bAgainRow;
    }
    return {false, bRow};
}

// Works out the status for one player from the second record, his items and the game's counts. The
// branches run from the most final condition to the weakest, so their order decides when several
// hold. A player with all three parts and a staff, for example, is judged by the parts.
uint8_t A2Q2StatusFilter(SQUESTINFO* pQuest, HUNIT hPlayer, SQUESTRECORD*, SQUESTRECORD* hRecord,
                         uint8_t* pbStatus)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    // Without a record each flag reads as unset, so the first test below fails and the status is
    // 0.
    const auto fnFlag = [&](int32_t nIndex, int nFlag)
    { return hRecord != nullptr && QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0; };
    const auto fnCarries = [&](uint32_t dwCode) { return sCarries(ptGame, hPlayer, dwCode); };
    uint8_t bStatus = 0;
    if (!fnFlag(QUESTINDEX_A1_TRAVEL, QUESTFLAG_COMPLETED))
    {
        bStatus = 0;
    }
    else if (fnFlag(QUESTINDEX_A2_ITEMS, QUESTFLAG_COMPLETED) ||
             fnFlag(QUESTINDEX_A2_ITEMS, QUESTFLAG_REWARD_DUE))
    {
        // Once this quest is completed or its reward is due, the items no longer matter. Until
        // quest 13 is completed the staff talk chooses between 5 and 6, afterwards the credit
        // chooses between 13 and 11.
        if (!fnFlag(QUESTINDEX_A2_LAST, QUESTFLAG_COMPLETED))
        {
            bStatus = fnFlag(QUESTINDEX_A2_ITEMS, QUESTFLAG_A2_ITEMS_STAFF_TALKED) ? 5 : 6;
        }
        else
        {
            bStatus = fnFlag(QUESTINDEX_A2_ITEMS, QUESTFLAG_CREDITED) ? 13 : 11;
        }
    }
    else if (fnCarries(sgcShaft) && fnCarries(sgcBox) && fnCarries(sgcAmulet))
    {
        // The box talk outranks the scroll talk: with both flags set the status is 3, with the
        // scroll flag alone 2, with neither 4.
        bStatus = fnFlag(QUESTINDEX_A2_ITEMS, QUESTFLAG_A2_ITEMS_BOX_TALKED)      ? 3
                  : fnFlag(QUESTINDEX_A2_ITEMS, QUESTFLAG_A2_ITEMS_SCROLL_TALKED) ? 2
                                                                                  : 4;
    }
    else if (fnCarries(sgcStaff))
    {
        bStatus = fnFlag(QUESTINDEX_A2_ITEMS, QUESTFLAG_A2_ITEMS_STAFF_TALKED) ? 5 : 6;
    }
    else if (fnCarries(sgcScroll) && !fnFlag(QUESTINDEX_A2_ITEMS, QUESTFLAG_A2_ITEMS_SCROLL_TALKED))
    {
        bStatus = 1;
    }
    else
    {
        // The 9 for a lost part is a fallback. It remains just for a player who has not had the
        // scroll talk and carries none of the parts, since the tests below replace it with 2 or 4.
        bStatus = sPartLost(pQuest) ? 9 : 0;
        if (fnFlag(QUESTINDEX_A2_ITEMS, QUESTFLAG_A2_ITEMS_SCROLL_TALKED))
        {
            bStatus = 2;
        }
        else if (fnCarries(sgcAmulet) || fnCarries(sgcShaft) || fnCarries(sgcBox))
        {
            bStatus = 4;
        }
    }
    *pbStatus = bStatus;
    return 1;
}

uint8_t A2Q2ActiveFilter(SQUESTINFO* pQuest, int32_t nNpcClass, HUNIT hPlayer, SQUESTRECORD* hRecord, HUNIT)
{
    if (nNpcClass != MONSTER_OASIS_KEEPER || hRecord == nullptr)
    {
        return 0;
    }
    // The keeper is marked for a due reward or an unheard talk. Repeats do not mark him, although
    // A2Q2NpcActivate still offers them.
    return QuestRecordGetFlag(hRecord, QUESTINDEX_A2_ITEMS, QUESTFLAG_REWARD_DUE) ||
                   sItemTalk(pQuest->ptGame, hPlayer).bFirst
               ? 1
               : 0;
}

// Picks at most one text row, strongest reason first: due reward, first talk about a carried item,
// staff repeat for a listed player, nothing for a completed one, then the repeats. Moving the
// completed test up would silence first talks for players who finished the quest.
void A2Q2NpcActivate(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr ||
        UnitGetClass(pqParam->hUnit) != MONSTER_OASIS_KEEPER)
    {
        return;
    }
    const auto fnRegister = [&](int32_t nRow)
    { QUESTSRegisterNpcTexts(pQuest, pqParam->ptTexts, MONSTER_OASIS_KEEPER, nRow); };
    if (sFlag(ptGame, hPlayer, QUESTFLAG_REWARD_DUE))
    {
        // The reward talk does not depend on the items: the player gets it even if he no longer
        // has the staff.
        fnRegister(sgcRowStaff);
        return;
    }
    const SA2Q2TALK tTalk = sItemTalk(ptGame, hPlayer);
    if (tTalk.bFirst && tTalk.bRow != sgcNoRow)
    {
        fnRegister(tTalk.bRow);
    }
    else if (QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)))
    {
        // A2Q2NpcMessage puts the player on the quest's list when he hears text 339, so this
        // repeat also works without the staff in his hands.
        fnRegister(sgcRowStaffAgain);
    }
    else if (sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED))
    {
        return;
    }
    else if (tTalk.bRow == sgcNoRow)
    {
        // Text 335 takes the scroll away, so afterwards the flag is the one trace of it. A player
        // with no quest item and no such flag gets no text.
        if (sFlag(ptGame, hPlayer, QUESTFLAG_A2_ITEMS_SCROLL_TALKED))
        {
            fnRegister(sgcRowScrollAgain);
        }
    }
    else
    {
        fnRegister(tTalk.bRow);
    }
}

// Records what the player has heard; nArg1 is the character's class and nArg2 the text number. The
// flags set here turn the first talks of sItemTalk into repeats.
void A2Q2NpcMessage(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    if (pqParam->nArg1 != MONSTER_OASIS_KEEPER || hPlayer == nullptr)
    {
        return;
    }
    const auto fnSet = [&](int nFlag) { QuestsSetFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, nFlag); };
    switch (pqParam->nArg2)
    {
    case 335:
        QUESTSRemovePlayerItem(ptGame, hPlayer, sgcScroll);
        // The flag takes over from the scroll just removed: the scroll chest no longer counts this
        // player and the status filter can answer 2.
        fnSet(QUESTFLAG_A2_ITEMS_SCROLL_TALKED);
        break;
    case 336:
    case 337:
    case 338:
        pQuest->bNotice = 0;
        fnSet(pqParam->nArg2 == 336   ? QUESTFLAG_A2_ITEMS_AMULET_TALKED
              : pqParam->nArg2 == 337 ? QUESTFLAG_A2_ITEMS_SHAFT_TALKED
                                      : QUESTFLAG_A2_ITEMS_BOX_TALKED);
        // A part can be shown before the scroll was found. Marking the scroll talk as well keeps
        // the scroll from being offered as news later. Text 337, for example, sets the shaft flag
        // and the scroll flag.
        fnSet(QUESTFLAG_A2_ITEMS_SCROLL_TALKED);
        break;
    case 339:
        QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, QUESTFLAG_REWARD_DUE);
        fnSet(QUESTFLAG_A2_ITEMS_SCROLL_TALKED);
        QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
        // The staff talk settles the talks about its parts too, so a part still carried yields a
        // repeat and not a first talk.
        for (const int nFlag : {QUESTFLAG_A2_ITEMS_STAFF_TALKED, QUESTFLAG_A2_ITEMS_AMULET_TALKED,
                                QUESTFLAG_A2_ITEMS_BOX_TALKED, QUESTFLAG_A2_ITEMS_SHAFT_TALKED})
        {
            fnSet(nFlag);
        }
        QUESTSNpcTalk(ptGame, hPlayer, pqParam->hUnit);
        break;
    default:
        break;
    }
}

// No monster is linked to this quest.
void A2Q2MonsterKilled(SQUESTINFO*, SQUESTPARAM*) {}

void A2Q2ChangedLevel(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    // nArg1 is the level being left. Once the player leaves town he comes off the list, and with
    // that ends the staff repeat that A2Q2NpcActivate gives to listed players.
    if (pqParam->nArg1 == LEVEL_SANDREACH)
    {
        QUESTSQuestRemovePlayer(pQuest, pqParam);
    }
}

// Sets the quest's status and then runs the status step for the finder alone. The carrier counts
// stay as they are: the chests already counted the item when it dropped, and A2Q2ItemDropped does
// not lower them for an item on the ground.
void A2Q2ItemPickedUp(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    pQuest->bNotice = 0;
    if (pqParam->hUnit == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const uint32_t dwCode = ITEMSGetCode(pqParam->hUnit);
    const bool bScrollTalked = sFlag(ptGame, hPlayer, QUESTFLAG_A2_ITEMS_SCROLL_TALKED);
    if (dwCode == sgcScroll && !bScrollTalked)
    {
        pQuest->bStatus = 1;
    }
    else if (dwCode == sgcAmulet || dwCode == sgcBox || dwCode == sgcShaft)
    {
        // A part found before the scroll talk gives 6, after it 2. The status has to be set before
        // the step below is called.
        pQuest->bStatus = bScrollTalked ? 2 : 6;
    }
    else
    {
        return;
    }
    QuestsStatusStep<QUESTID_A2_ITEMS, QUESTINDEX_A2_ITEMS>(ptGame, hPlayer, nullptr);
}

// Forgets the talk about a dropped part, so whoever drops it and picks it up again gets the first
// talk anew. The scroll and the staff are left out and keep their flags.
void A2Q2ItemDropped(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    if (pqParam->hUnit == nullptr || pqParam->hPlayer == nullptr)
    {
        return;
    }
    const uint32_t dwCode = ITEMSGetCode(pqParam->hUnit);
    const int nFlag = dwCode == sgcAmulet  ? QUESTFLAG_A2_ITEMS_AMULET_TALKED
                      : dwCode == sgcBox   ? QUESTFLAG_A2_ITEMS_BOX_TALKED
                      : dwCode == sgcShaft ? QUESTFLAG_A2_ITEMS_SHAFT_TALKED
                                           : -1;
    // -1 marks an item without a talk to forget; a flag numbered 0 would still pass.
    if (nFlag >= 0)
    {
        QuestsClearFlag(pQuest->ptGame, pqParam->hPlayer, QUESTINDEX_A2_ITEMS, nFlag);
    }
}

// Here hUnit is the item that leaves with its carrier. If the one counted box goes, nBoxCount
// falls from 1 to 0, and with bBoxDropped set and no staff counted sItemLost becomes true.
void A2Q2CarrierLeaves(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA2Q2DATA* ptData = sData(pQuest);
    if (pqParam->hUnit != nullptr)
    {
        // A count never goes below none, whatever the leaving player held.
        int32_t* pnCount = sCountOf(ptData, ITEMSGetCode(pqParam->hUnit));
        if (pnCount != nullptr && *pnCount > 0)
        {
            --*pnCount;
        }
    }
    if (ptData->bLostSignalled != 0 || !sItemLost(pQuest))
    {
        return;
    }
    // Reported once per game: a second loss after a recovery goes untold.
    ptData->bLostSignalled = 1;
    // The mark above is set even when quest 13 does not listen, so such a loss uses up the single
    // report as well.
    if (sQuest13Listens(ptGame))
    {
        A2Q6SetItemLost(ptGame, 1, ptGame->bGameType == 3 ? 8 : 9);
    }
}

void A2Q2PlayerJoined(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    SA2Q2DATA* ptData = sData(pQuest);
    // The newcomer's items must be counted first, since he may be the one bringing the lost item
    // back.
    sCountPlayerItems(pQuest, pqParam->hPlayer);
    // The loss is undone by a staff, or by all three parts together even when different players
    // hold them. Two parts are not enough.
    const bool bBack = ptData->nStaffCount > 0 ||
                       (ptData->nBoxCount > 0 && ptData->nAmuletCount > 0 && ptData->nShaftCount > 0);
    if (ptData->bLostSignalled != 0 && bBack && sQuest13Listens(ptGame))
    {
        A2Q6SetItemLost(ptGame, 0, 0);
    }
}

void A2Q2PlayerStarted(SQUESTINFO* pQuest, SQUESTPARAM* pqParam)
{
    SGAMEDATA* ptGame = pQuest->ptGame;
    const HUNIT hPlayer = pqParam->hPlayer;
    sCountPlayerItems(pQuest, hPlayer);
    // Nothing is forgotten for a player who completed the quest or holds the staff, nor when quest
    // 13 is absent or its way is already made.
    if (hPlayer == nullptr || sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) || !sQuest13Present(ptGame) ||
        A2Q6IsWayMade(ptGame) || sCarries(ptGame, hPlayer, sgcStaff))
    {
        return;
    }
    // The parts he no longer carries are talked about again.
    const std::array<std::pair<uint32_t, int>, 3> tParts = {{{sgcShaft, QUESTFLAG_A2_ITEMS_SHAFT_TALKED},
                                                             {sgcBox, QUESTFLAG_A2_ITEMS_BOX_TALKED},
                                                             {sgcAmulet, QUESTFLAG_A2_ITEMS_AMULET_TALKED}}};
    for (const auto& [dwCode, nFlag] : tParts)
    {
        // With just the shaft in his possession, the box and amulet flags are cleared and the
        // shaft flag stays.
        if (!sCarries(ptGame, hPlayer, dwCode))
        {
            QuestsClearFlag(ptGame, hPlayer, QUESTINDEX_A2_ITEMS, nFlag);
        }
    }
}

// ---------------------------------------------------------------------------
// The chests
// ---------------------------------------------------------------------------

enum class EA2Q2CHEST
{
    Box,
    Scroll,
    Shaft,
};

// Each chest has its own rule. The box looks at carrying alone. The scroll looks at flags alone,
// so a player who holds the scroll unread still counts. The shaft wants the quest unfinished and
// neither shaft nor staff carried.
bool sNeedsChestItem(SGAMEDATA* ptGame, HUNIT hPlayer, EA2Q2CHEST eChest)
{
    switch (eChest)
    {
    case EA2Q2CHEST::Box:
        return !sCarries(ptGame, hPlayer, sgcBox);
    case EA2Q2CHEST::Scroll:
        return !sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) &&
               !sFlag(ptGame, hPlayer, QUESTFLAG_A2_ITEMS_SCROLL_TALKED);
    case EA2Q2CHEST::Shaft:
        return !sFlag(ptGame, hPlayer, QUESTFLAG_COMPLETED) && !sCarries(ptGame, hPlayer, sgcShaft) &&
               !sCarries(ptGame, hPlayer, sgcStaff);
    }
    // The three cases all return above; this answers for a value outside the enumeration.
    return false;
}

// Opens the chest, drops one quest item for each player in the game who needs it, then adds the
// ordinary treasure and gold. Without quest data the item part is skipped, but the chest still
// opens and pays out.
int32_t sOperateChest(SOBJECTPARAM* ptParam, EA2Q2CHEST eChest)
{
    SGAMEDATA* ptGame = ptParam->ptGame;
    const HUNIT hChest = ptParam->hObject;
    if (hChest == nullptr || !QUESTSOpenObject(ptParam))
    {
        return 0;
    }
    const uint32_t dwCode = eChest == EA2Q2CHEST::Box      ? sgcBox
                            : eChest == EA2Q2CHEST::Scroll ? sgcScroll
                                                           : sgcShaft;
    const int32_t nQuality = eChest == EA2Q2CHEST::Box ? ITEMQUALITY_NORMAL : ITEMQUALITY_UNIQUE;
    // The drop call below is given no item code; the code set on the chest selects what falls.
    hChest->dwDropCode = dwCode;
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A2_ITEMS);
    if (pQuest != nullptr && pQuest->pData != nullptr)
    {
        SA2Q2DATA* ptData = sData(pQuest);
        // The three chests share this scratch count, so it starts afresh at each opening.
        ptData->nPlayersNeeding = 0;
        QuestsForEachPlayer(ptGame,
                            [&](HUNIT hPlayer)
                            {
                                if (sNeedsChestItem(ptGame, hPlayer, eChest))
                                {
                                    ++ptData->nPlayersNeeding;
                                }
                            });
        for (int32_t i = 0; i < ptData->nPlayersNeeding; ++i)
        {
            int32_t nLevel = 0;
            const HUNIT hItem = ITEMSDropItemFromUnit(ptGame, hChest, nQuality, &nLevel, nullptr, -1, 1);
            if (hItem == nullptr)
            {
                // A failed drop is passed over before the marks and counts change, so these match
                // the items really dropped.
                continue;
            }
            if (eChest == EA2Q2CHEST::Box)
            {
                ptData->bBoxDropped = 1;
                ++ptData->nBoxCount;
            }
            else if (eChest == EA2Q2CHEST::Shaft)
            {
                ITEMSSetItemFlag(hItem, 0x10, 1);
                ptData->bShaftDropped = 1;
                ++ptData->nShaftCount;
            }
        }
    }
    // The chest's own treasure must not repeat the quest item.
    hChest->dwDropCode = 0;
    ObjModeDropTreasure(ptParam, 4);
    // Gives 5 to 9 gold drops: a draw of 13 leaves 3 after the division and makes 8.
    const uint32_t dwGold = SeedNextRandom(QUESTSGetSeed(ptGame)) % 5 + 5;
    for (uint32_t i = 0; i < dwGold; ++i)
    {
        ObjModeDropItem(ptGame, hChest, sgcGold, 2);
    }
    return 1;
}

} // namespace

// The chests answer 1 when they opened: 0 would tell the interaction that the
// player cheated.
int32_t A2Q2ObjOperateFunc39(SOBJECTPARAM* ptParam)
{
    return sOperateChest(ptParam, EA2Q2CHEST::Box);
}

int32_t A2Q2ObjOperateFunc40(SOBJECTPARAM* ptParam)
{
    return sOperateChest(ptParam, EA2Q2CHEST::Scroll);
}

int32_t A2Q2ObjOperateFunc41(SOBJECTPARAM* ptParam)
{
    return sOperateChest(ptParam, EA2Q2CHEST::Shaft);
}

// Lets quest 10 add the amulets from its chest to nAmuletCount. Callers must expect null, both
// when the quest is missing and when it has no data.
SA2Q2DATA* A2Q2GetData(SGAMEDATA* ptGame)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A2_ITEMS);
    return pQuest != nullptr ? static_cast<SA2Q2DATA*>(pQuest->pData) : nullptr;
}

void A2Q2Init(SQUESTINFO* pQuest)
{
    // Emptying the table first leaves null in the slots of events this quest does not handle; the
    // entries must follow it.
    pQuest->pCallback.fill(nullptr);
    pQuest->pCallback[QUESTCALLBACK_NPCACTIVATE] = A2Q2NpcActivate;
    pQuest->pCallback[QUESTCALLBACK_CHANGEDLEVEL] = A2Q2ChangedLevel;
    pQuest->pCallback[QUESTCALLBACK_ITEMPICKEDUP] = A2Q2ItemPickedUp;
    pQuest->pCallback[QUESTCALLBACK_ITEMDROPPED] = A2Q2ItemDropped;
    pQuest->pCallback[QUESTCALLBACK_MONSTERKILLED] = A2Q2MonsterKilled;
    pQuest->pCallback[QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM] = A2Q2CarrierLeaves;
    pQuest->pCallback[QUESTCALLBACK_PLAYERLEAVINGGAME] = QUESTSLeaveRemoveDonePlayer;
    pQuest->pCallback[QUESTCALLBACK_NPCMESSAGE] = A2Q2NpcMessage;
    pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME] = A2Q2PlayerStarted;
    pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME] = A2Q2PlayerJoined;
    pQuest->pNpcTexts = sgcTexts;
    pQuest->bActive = 1;
    QuestsAllocData<SA2Q2DATA>(pQuest);
    pQuest->eFilter = QUESTINDEX_A2_ITEMS;
    // The status is worked out per player from items and flags, whereas quest 10 sets no such
    // filter and broadcasts its status.
    pQuest->pStatusFilter = A2Q2StatusFilter;
    pQuest->pActiveFilter = A2Q2ActiveFilter;
    pQuest->bDoneState = 0;
    pQuest->bStatus = 13;
}
