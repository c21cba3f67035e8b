// Game events reaching the quests: the raisers that fill a callback
// parameter and call one slot of all quests, of the quests of the player's
// act or of the quests linked to a unit; unit links; the entry and leave of
// players; the NPC marks and texts; the walk along an act's quest chain.
#include <vector>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Text/Text.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// The game type in which a kill without a killer counts for the first client.
constexpr uint8_t sgcGameTypeFirstClientKills = 3;
// Kills of these always reach their quests, active or not.
constexpr std::array<int32_t, 12> sgcForcedSuperUniques = {
    SUPERUNIQUE_BOG_SEER,   SUPERUNIQUE_REED_WARLOCK, SUPERUNIQUE_MIRE_SAGE, SUPERUNIQUE_CINDER_HERALD,
    SUPERUNIQUE_ASH_ORACLE, SUPERUNIQUE_SLAG_MARSHAL, SUPERUNIQUE_WARDEN_39, SUPERUNIQUE_WARDEN_42,
    SUPERUNIQUE_WARDEN_43,  SUPERUNIQUE_WARDEN_44,    SUPERUNIQUE_WARDEN_45, SUPERUNIQUE_WARDEN_60};
// These are matched against the unit class alone, so a monster listed here is forced whether or
// not it carries the superunique flag.
constexpr std::array<int32_t, 4> sgcForcedClasses = {MONSTER_RESERVED242, MONSTER_ASH_LORD,
                                                     MONSTER_HOARD_KEEPER, MONSTER_HORDE_CALLER};
// The monster flag that must be set before the superunique id in the monster data is read.
constexpr uint16_t sgcMonsterFlagSuperUnique = 2;
// The first quest of each act's chain, in the order they are asked.
constexpr std::array<int32_t, QUEST_NUM_ACTS> sgcChainStarts = {1, 8, 18, 22, 31};
// The id that stands for no unit: the start value of the owner lookup, and what a client sends
// when it answers an object's text instead of an NPC.
constexpr uint32_t sgcNoUnit = 0xFFFFFFFF;

// The slot of a quest for the raised event, checked; null when empty.
PFNQUESTCALLBACK sSlot(const SQUESTINFO* pQuest, QUESTCALLBACK eCallback, const char* szText)
{
    // The event number indexes the slot array directly and is not range-checked, so it must be a
    // real QUESTCALLBACK value.
    const PFNQUESTCALLBACK pfnCallback = pQuest->pCallback[static_cast<size_t>(eCallback)];
    // An empty slot means that the quest ignores the event. It skips the handler check, and the
    // callers skip the call.
    if (pfnCallback != nullptr)
    {
        ChartCheckHandler(pfnCallback, szText);
    }
    return pfnCallback;
}

// Calls the slot of every quest, or of the quests of one act (nAct -1: all),
// active ones only when asked.
void sRaiseAll(SGAMEDATA* ptGame, SQUESTPARAM* pqParam, int32_t nAct, bool bActiveOnly)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr)
    {
        return;
    }
    // pNext is read only after the slot has returned, so a slot must not free its own quest.
    for (SQUESTINFO* pQuest = ptHead->pQuestList; pQuest != nullptr; pQuest = pQuest->pNext)
    {
        // An act of 2 lets through only quests whose bAct is 2, while any negative act switches
        // this test off.
        if ((nAct >= 0 && pQuest->bAct != nAct) || (bActiveOnly && pQuest->bActive == 0))
        {
            continue;
        }
        if (const PFNQUESTCALLBACK pfnCallback =
                sSlot(pQuest, pqParam->eCallback, "pQuest->pCallback[pqParam->eCallback]"))
        {
            pfnCallback(pQuest, pqParam);
        }
    }
}

// Calls the slot of the quests linked to the unit. The quests are taken
// first: a callback may free the unit and its links.
void sRaiseLinked(HUNIT hUnit, SQUESTPARAM* pqParam, bool bForced)
{
    // One place per quest id is enough, because QUESTSAttachUnitToQuest refuses a second link to
    // the same quest. The loop still stops at the end of the array.
    std::array<SQUESTINFO*, NUM_QUEST_IDS> pQuests{};
    size_t nQuests = 0;
    for (const SQUESTUNITLINK* pHead = hUnit->ptQuestLinks; pHead != nullptr && nQuests < pQuests.size();
         pHead = pHead->pNext)
    {
        pQuests[nQuests++] = pHead->pQuest;
    }
    // From here on neither hUnit nor its links are touched by this function; only the copied quest
    // pointers are used.
    for (size_t i = 0; i < nQuests; ++i)
    {
        SQUESTINFO* pQuest = pQuests[i];
        // A forced event also reaches a quest that is not active; otherwise an inactive quest
        // misses it.
        if (!bForced && pQuest->bActive == 0)
        {
            continue;
        }
        if (const PFNQUESTCALLBACK pfnCallback =
                sSlot(pQuest, pqParam->eCallback, "pHead->pQuest->pCallback[pqParam->eCallback]"))
        {
            pfnCallback(pQuest, pqParam);
        }
    }
}

// Fills what the events have in common. The rest starts as zero, so slots see null texts and zero
// arguments unless the raiser sets them afterwards.
SQUESTPARAM sParam(SGAMEDATA* ptGame, QUESTCALLBACK eCallback, HUNIT hUnit, HUNIT hPlayer)
{
    SQUESTPARAM tParam{};
    tParam.ptGame = ptGame;
    tParam.eCallback = eCallback;
    tParam.hUnit = hUnit;
    tParam.hPlayer = hPlayer;
    return tParam;
}

// The player a kill counts for, null when none.
HUNIT sCreditedPlayer(SGAMEDATA* ptGame, HUNIT hKiller)
{
    // A missing killer is replaced only in this game type; in the others the kill is credited to
    // nobody. The first client may have no player unit, which again gives null.
    if (hKiller == nullptr && ptGame->bGameType == sgcGameTypeFirstClientKills)
    {
        SCLIENT* ptClient = ClientGetFirstOfGame(ptGame);
        hKiller = ptClient != nullptr ? ClientGetPlayerUnit(ptClient, 0) : nullptr;
    }
    if (hKiller == nullptr)
    {
        return nullptr;
    }
    if (UnitGetType(hKiller) == UNIT_PLAYER)
    {
        return hKiller;
    }
    // Beyond players only monsters can pass a kill on, namely to their owner. A killer of another
    // unit type is credited to nobody.
    if (UnitGetType(hKiller) != UNIT_MONSTER)
    {
        return nullptr;
    }
    // Both values start as "no owner", so a lookup that leaves them alone ends in null below.
    uint32_t dwOwnerId = sgcNoUnit;
    int32_t eOwnerType = NUM_UNITTYPE;
    AIGetOwnerId(hKiller, &dwOwnerId, &eOwnerType);
    return eOwnerType == UNIT_PLAYER && dwOwnerId != sgcNoUnit ? SUnitFindUnit(ptGame, UNIT_PLAYER, dwOwnerId)
                                                               : nullptr;
}

// A kill is forced in two ways: by the unit's class, or by the superunique row the monster was
// made from. Missing monster data, a cleared flag or an unknown row makes it an ordinary kill,
// which reaches active quests only.
bool sIsForcedKill(HUNIT hMonster)
{
    const int32_t nClass = UnitGetClass(hMonster);
    if (std::find(sgcForcedClasses.begin(), sgcForcedClasses.end(), nClass) != sgcForcedClasses.end())
    {
        return true;
    }
    // The monster member of uTypeData is taken only after the type test, since other unit types do
    // not keep monster data there.
    const SMONSTERDATA* ptData =
        UnitGetType(hMonster) == UNIT_MONSTER ? hMonster->uTypeData.ptMonsterData : nullptr;
    if (ptData == nullptr || MonsterTestFlags(hMonster, sgcMonsterFlagSuperUnique) == 0)
    {
        return false;
    }
    // The list is compared with nHcIdx from the row, not with the id stored in the monster, so the
    // row has to be looked up first.
    const SSUPERUNIQUESTATS* ptRow = DataTablesGetSuperUnique(ptData->wSuperUniqueId);
    return ptRow != nullptr && std::find(sgcForcedSuperUniques.begin(), sgcForcedSuperUniques.end(),
                                         ptRow->nHcIdx) != sgcForcedSuperUniques.end();
}

// The quest the item belongs to (its row's quest column holds the Id + 1), -1 for none.
int32_t sItemQuest(HUNIT hItem)
{
    // The item table is indexed by the unit class, which makes sense for items only; other units
    // count as having no quest. A column value of 5 gives quest 4, and 0 gives -1.
    const SITEMSTATS* ptRow =
        UnitGetType(hItem) == UNIT_ITEM ? DataTablesGetItemStats(UnitGetClass(hItem)) : nullptr;
    return ptRow != nullptr && ptRow->nQuest != 0 ? ptRow->nQuest - 1 : -1;
}

// Whether the NPC lists the player among those talking to it.
bool sNpcTalksTo(HUNIT hNpc, HUNIT hPlayer)
{
    // hNpc must be a monster, as the monster member is read without a type test. QUESTSNpcMessage
    // ensures this by searching among monsters only.
    const SMONSTERDATA* ptData = hNpc->uTypeData.ptMonsterData;
    return ptData != nullptr && MonsterAIInteractContains(ptData->pptInteractList, hPlayer) != 0;
}

} // namespace

// The act comes from the level of the room the player stands in. Without a player or a room the
// answer is -1, which sRaiseAll takes as every act.
int32_t QUESTSGetPlayerAct(HUNIT hPlayer)
{
    const HROOM hRoom = hPlayer != nullptr ? UnitGetRoom(hPlayer) : nullptr;
    return hRoom != nullptr ? DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) : -1;
}

// The text list stays the caller's: the slots may add to it, but it is neither sent nor freed
// here. QUESTSNpcTalk raises the same event and handles the list itself.
void QUESTSNpcActivate(SCLIENT* ptClient, HUNIT hPlayer, HUNIT hNpc, STEXTLIST* ptTextList)
{
    SGAMEDATA* ptGame = ClientGetGame(ptClient);
    SQUESTPARAM tParam = sParam(ptGame, QUESTCALLBACK_NPCACTIVATE, hNpc, hPlayer);
    tParam.ptTexts = ptTextList;
    sRaiseAll(ptGame, &tParam, QUESTSGetPlayerAct(hPlayer), false);
}

void QUESTSNpcDeactivate(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc)
{
    SQUESTPARAM tParam = sParam(ptGame, QUESTCALLBACK_NPCDEACTIVATE, hNpc, hPlayer);
    sRaiseAll(ptGame, &tParam, QUESTSGetPlayerAct(hPlayer), false);
}

// A change of level can lead from one act to another, so no act is picked and every quest with
// this slot hears of it. The old level travels in nArg1 and the new one in nArg2.
void QUESTSChangedLevel(SGAMEDATA* ptGame, int32_t nOldLevel, int32_t nNewLevel, HUNIT hPlayer)
{
    SQUESTPARAM tParam = sParam(ptGame, QUESTCALLBACK_CHANGEDLEVEL, nullptr, hPlayer);
    tParam.nArg1 = nOldLevel;
    tParam.nArg2 = nNewLevel;
    sRaiseAll(ptGame, &tParam, -1, false);
}

void QUESTSItemPickedUp(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    // An item without links concerns no quest, so the parameter is not even built.
    if (hItem == nullptr || hItem->ptQuestLinks == nullptr)
    {
        return;
    }
    SQUESTPARAM tParam = sParam(ptGame, QUESTCALLBACK_ITEMPICKEDUP, hItem, hPlayer);
    sRaiseLinked(hItem, &tParam, false);
}

void QUESTSItemDropped(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    if (hItem == nullptr || hItem->ptQuestLinks == nullptr)
    {
        return;
    }
    SQUESTPARAM tParam = sParam(ptGame, QUESTCALLBACK_ITEMDROPPED, hItem, hPlayer);
    // Not forced: a dropped item, like one picked up, is reported only to linked quests that are
    // active.
    sRaiseLinked(hItem, &tParam, false);
}

void QUESTSMonsterKilled(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT hKiller)
{
    if (hMonster == nullptr || hMonster->ptQuestLinks == nullptr)
    {
        return;
    }
    // The slot's hPlayer is the credited player, not the raw killer, and is null when nobody is
    // credited. Slots of this event have to expect that.
    SQUESTPARAM tParam =
        sParam(ptGame, QUESTCALLBACK_MONSTERKILLED, hMonster, sCreditedPlayer(ptGame, hKiller));
    sRaiseLinked(hMonster, &tParam, sIsForcedKill(hMonster));
}

// Works in two rounds: first the quest of each carried quest item is told about that item, then
// every quest is told that the player leaves. The items come first so that their slots still find
// them on the player.
void QUESTSPlayerLeaveGame(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (QUESTSGetHead(ptGame) == nullptr || hPlayer == nullptr)
    {
        return;
    }
    // The carried quest items by id: a slot may take an item away.
    std::vector<uint32_t> vItems;
    for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (sItemQuest(hItem) >= 0)
        {
            vItems.push_back(UnitGetId(hItem));
        }
    }
    for (const uint32_t dwItemId : vItems)
    {
        // The id is looked up again each time, because the slot for an earlier item may have
        // removed this one. Such an item is then skipped.
        HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId);
        const int32_t nQuest = hItem != nullptr ? sItemQuest(hItem) : -1;
        SQUESTINFO* pQuest = nQuest >= 0 ? QUESTSGetQuestInfo(ptGame, nQuest) : nullptr;
        if (pQuest == nullptr)
        {
            continue;
        }
        // The quest is reached through the item's row and not through unit links, and its active
        // state is not asked.
        if (const PFNQUESTCALLBACK pfnCallback =
                sSlot(pQuest, QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM,
                      "pQuestInfo->pCallback[QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM]"))
        {
            SQUESTPARAM tParam = sParam(ptGame, QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM, hItem, hPlayer);
            pfnCallback(pQuest, &tParam);
        }
    }
    SQUESTPARAM tParam = sParam(ptGame, QUESTCALLBACK_PLAYERLEAVINGGAME, nullptr, hPlayer);
    sRaiseAll(ptGame, &tParam, -1, false);
    QUESTSTakeObjectText(ptGame, hPlayer, TEXT_NOT_FOUND);
}

void QUESTSNpcMessage(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId, int32_t nMessage)
{
    if (hPlayer == nullptr)
    {
        return;
    }
    // The client names the NPC: only one talking to the player, or with no
    // NPC the last text an object showed the player, is answered.
    HUNIT hNpc = dwNpcId != sgcNoUnit ? SUnitFindUnit(ptGame, UNIT_MONSTER, dwNpcId) : nullptr;
    // The message is cut to 16 bits before use, so 0x10005 becomes 5. The object text test and the
    // slots both get the cut value.
    const uint16_t wMessage = static_cast<uint16_t>(nMessage);
    // An id that finds no monster leaves hNpc null and is treated like an answer to an object's
    // text, so it passes only if that text fits.
    const bool bAccepted =
        hNpc != nullptr ? sNpcTalksTo(hNpc, hPlayer) : QUESTSTakeObjectText(ptGame, hPlayer, wMessage) != 0;
    if (!bAccepted)
    {
        SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  QUESTSNpcMessage: message %u to unit %u dropped for player %u",
               wMessage, dwNpcId, UnitGetId(hPlayer));
        return;
    }
    SQUESTPARAM tParam = sParam(ptGame, QUESTCALLBACK_NPCMESSAGE, hNpc, hPlayer);
    // For an object's text the class argument is 0. A slot can tell this from an NPC of class 0 by
    // its hUnit, which is null here.
    tParam.nArg1 = hNpc != nullptr ? UnitGetClass(hNpc) : 0;
    tParam.nArg2 = wMessage;
    sRaiseAll(ptGame, &tParam, QUESTSGetPlayerAct(hPlayer), false);
}

// Runs a whole talk in a fixed order: the quests of the player's act fill a fresh list, the list
// is sent, then it is freed. Slots must not keep the list pointer beyond their call.
void QUESTSNpcTalk(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc)
{
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    STEXTLIST* ptTexts = TextAllocList(ptGame->hMemPool);
    SQUESTPARAM tParam = sParam(ptGame, QUESTCALLBACK_NPCACTIVATE, hNpc, hPlayer);
    tParam.ptTexts = ptTexts;
    sRaiseAll(ptGame, &tParam, QUESTSGetPlayerAct(hPlayer), false);
    QUESTSSendNpcTexts(ptClient, hNpc, ptTexts);
    TextFreeList(ptTexts);
    if (ptClient != nullptr)
    {
        QUESTSSendGameRecord(ptGame, ptClient);
    }
}

// Adds the texts one table row holds for this NPC class. A missing list or a row outside the table
// adds nothing, so callers need not test for either.
void QUESTSRegisterNpcTexts(SQUESTINFO* pQuest, STEXTLIST* ptTexts, int32_t nNpcClass, int32_t nRow)
{
    if (ptTexts == nullptr || nRow < 0 || static_cast<size_t>(nRow) >= pQuest->pNpcTexts.size())
    {
        return;
    }
    const SQUESTNPCTEXTROW& tRow = pQuest->pNpcTexts[static_cast<size_t>(nRow)];
    // The second bound keeps a count larger than the row's array from reading past its end.
    for (int32_t i = 0; i < tRow.nCount && i < QUEST_NPC_TEXTS_PER_ROW; ++i)
    {
        const SQUESTNPCTEXT& tEntry = tRow.tEntries[i];
        if (tEntry.nNpcClass == nNpcClass)
        {
            // Mode 1 is stored as 0 and other modes pass unchanged, so 2 stays 2. The loop goes on
            // after a match, so one NPC can get several texts from a row.
            TextAddEntry(ptTexts, tEntry.dwTextId, tEntry.nMode == 1 ? 0 : tEntry.nMode);
        }
    }
}

// Returns 1 only when a new link was made; a missing quest, a null unit and an existing link all
// give 0. A negative quest number is a caller's error and is asserted.
BOOL QUESTSAttachUnitToQuest(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nQuest)
{
    PALU_ASSERT_TEXT(nQuest >= 0, "nQuest >= 0");
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, nQuest);
    if (pQuest == nullptr || hUnit == nullptr)
    {
        PaluWriteLog("Invalid questinfo for item\n");
        return 0;
    }
    // This comes before the duplicate test, so the portal object is handed to its quest even if it
    // is already linked.
    if (nQuest == QUESTID_A1_STONES && UnitGetType(hUnit) == UNIT_OBJECT &&
        UnitGetClass(hUnit) == OBJECT_RING_PORTAL)
    {
        A1Q4AttachPortalObject(ptGame, hUnit);
    }
    for (const SQUESTUNITLINK* pLink = hUnit->ptQuestLinks; pLink != nullptr; pLink = pLink->pNext)
    {
        if (pLink->pQuest == pQuest)
        {
            return 0;
        }
    }
    auto* pLink = static_cast<SQUESTUNITLINK*>(SrvAllocGameMemory(ptGame, sizeof(SQUESTUNITLINK), __LINE__));
    PALU_ASSERT(pLink != nullptr);
    pLink->pQuest = pQuest;
    // The new link goes to the front, so sRaiseLinked calls the quest linked last first.
    pLink->pNext = hUnit->ptQuestLinks;
    hUnit->ptQuestLinks = pLink;
    return 1;
}

void QUESTSAttachUnitToLevelQuest(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom, BOOL)
{
    const SLEVELDATA* ptLevel =
        hRoom != nullptr ? DataTablesGetLevelData(DungeonGetRoomLevelId(hRoom)) : nullptr;
    // The level's quest column is used as the Id itself, with 0 for none. It is not shifted by one
    // as the item column is.
    if (ptLevel != nullptr && ptLevel->nQuest != 0)
    {
        QUESTSAttachUnitToQuest(ptGame, hUnit, ptLevel->nQuest);
    }
}

void QUESTSFreeUnitLinks(SGAMEDATA* ptGame, SQUESTUNITLINK* ptFirst)
{
    while (ptFirst != nullptr)
    {
        // The next pointer has to be read before the link is freed. The unit's own ptQuestLinks is
        // not reset here, so it must not be walked afterwards.
        SQUESTUNITLINK* ptNext = ptFirst->pNext;
        SrvFreeGameMemory(ptGame, ptFirst, __LINE__);
        ptFirst = ptNext;
    }
}

// The first player to enter starts the game's quests and later ones join. For the first, bNoStart
// leaves out the picked set and the started event, but the chains are still stepped; for a later
// player it changes nothing.
void QUESTSPlayerEnterGame(SGAMEDATA* ptGame, HUNIT hPlayer, BOOL bNoStart)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    if (ptHead == nullptr || hPlayer == nullptr)
    {
        return;
    }
    // The event is chosen before bPickedSet is set below. Chosen after it, even the first player
    // would count as joining.
    const QUESTCALLBACK eCallback =
        ptHead->bPickedSet == 0 ? QUESTCALLBACK_PLAYERSTARTEDGAME : QUESTCALLBACK_PLAYERJOINEDGAME;
    if (ptHead->bPickedSet == 0)
    {
        ptHead->bPickedSet = 1;
        if (bNoStart == 0)
        {
            QUESTSApplyPickedSet(ptGame, hPlayer);
        }
    }
    if (eCallback == QUESTCALLBACK_PLAYERJOINEDGAME || bNoStart == 0)
    {
        SQUESTPARAM tParam = sParam(ptGame, eCallback, nullptr, hPlayer);
        const char* szText = eCallback == QUESTCALLBACK_PLAYERSTARTEDGAME
                                 ? "pQuest->pCallback[QUESTCALLBACK_PLAYERSTARTEDGAME]"
                                 : "pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME]";
        for (SQUESTINFO* pQuest = ptHead->pQuestList; pQuest != nullptr; pQuest = pQuest->pNext)
        {
            if (const PFNQUESTCALLBACK pfnCallback = sSlot(pQuest, eCallback, szText))
            {
                pfnCallback(pQuest, &tParam);
            }
        }
    }
    // The chains are stepped once per game, after the started slots of all quests have run, so a
    // step can build on what those slots set up.
    if (eCallback == QUESTCALLBACK_PLAYERSTARTEDGAME)
    {
        for (const int32_t nId : sgcChainStarts)
        {
            QUESTSSequenceStep(ptGame, nId);
        }
    }
    // The sends come last so that they follow whatever the slots and chain steps changed for this
    // player.
    QUESTSSendInGameList(ptGame, hPlayer);
    QUESTSSendPlayerRecord(ptGame, hPlayer);
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        QUESTSSendGameRecord(ptGame, ptClient);
    }
    const SQUESTINFO* pFirst = QUESTSGetQuestInfo(ptGame, QUESTID_A1_CLEARING);
    // The entering player gets this notice only if the quest is in the game and its state is 4 or
    // higher.
    if (pFirst != nullptr && pFirst->bInGame == 1 && pFirst->bState > 3)
    {
        QUESTSSendNotice(hPlayer, 0);
    }
}

// Runs one quest's own step and returns its answer. The quest must exist and have a step function.
// If that step calls QUESTSSequenceFollow, the walk goes on to the next quest.
uint8_t QUESTSSequenceStep(SGAMEDATA* ptGame, int32_t nId)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, nId);
    PALU_ASSERT_TEXT(pQuest != nullptr && pQuest->pSequence != nullptr, "pQuestInfo->pSequence");
    return pQuest->pSequence(pQuest);
}

uint8_t QUESTSSequenceFollow(SQUESTINFO* pQuest)
{
    SQUESTHEAD* ptHead = QUESTSGetHead(pQuest->ptGame);
    // A negative nNextQuest marks the end of a chain. That, like a next quest the game does not
    // have, answers 0.
    SQUESTINFO* pNextQuest =
        pQuest->nNextQuest >= 0 ? QUESTSGetQuestInfo(pQuest->ptGame, pQuest->nNextQuest) : nullptr;
    if (ptHead == nullptr || pNextQuest == nullptr)
    {
        return 0;
    }
    PALU_ASSERT_TEXT(pNextQuest->pSequence != nullptr, "pQuestInfo->pSequence");
    // A chain may close on itself: the walk is cut after a bounded number of steps.
    if (ptHead->nSequenceDepth >= QUEST_SEQUENCE_MAX_STEPS)
    {
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  QUESTSSequenceFollow: the chain walk from quest %d was cut at quest %d", pQuest->Id,
               pNextQuest->Id);
        return 0;
    }
    // The depth is kept in the quest head because the follows nest through the step functions.
    // Each call takes back its own increment, so the count is 0 again when the walk ends and the
    // next walk has its full length.
    ++ptHead->nSequenceDepth;
    const uint8_t bAnswer = pNextQuest->pSequence(pNextQuest);
    --ptHead->nSequenceDepth;
    return bAnswer;
}

// Asks the quests of the client's act, in list order, whether this NPC has something for the
// player. The first yes sends one mark and ends the search, so several willing quests still give a
// single mark.
BOOL QUESTSCheckNpcActive(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc)
{
    PALU_ASSERT_TEXT(UnitGetType(hPlayer) == UNIT_PLAYER, "UnitGetType(hPlayer) == (WORD)UNIT_PLAYER");
    PALU_ASSERT_TEXT(UnitGetType(hNpc) == UNIT_MONSTER, "UnitGetType(hNPC) == (WORD)UNIT_MONSTER");
    const int32_t nClass = UnitGetClass(hNpc);
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    if (ptRow == nullptr || !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTERACT))
    {
        return 0;
    }
    SQUESTHEAD* ptHead = QUESTSGetHead(ptGame);
    // Before the first entry no player has a quest picture to mark.
    if (ptHead == nullptr || ptHead->bPickedSet == 0)
    {
        return 0;
    }
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (ptClient == nullptr)
    {
        return 0;
    }
    const int32_t nAct = ClientGetAct(ptClient);
    for (SQUESTINFO* pQuest = ptHead->pQuestList; pQuest != nullptr; pQuest = pQuest->pNext)
    {
        if (pQuest->bAct != nAct)
        {
            continue;
        }
        // Each quest of the act must have a filter: it is called without the skip that empty
        // callback slots get.
        ChartCheckHandler(pQuest->pActiveFilter, "pQuest->pActiveFilter != NULL");
        PALU_ASSERT_TEXT(UnitGetPlayerInfo(hPlayer) != nullptr, "UnitGetPlayerInfo(hPlayer) != NULL");
        SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer);
        PALU_ASSERT_TEXT(hRecord != nullptr, "hQuestRecord != NULL");
        if (pQuest->pActiveFilter(pQuest, nClass, hPlayer, hRecord, hNpc) != 0)
        {
            QUESTSSendNpcMark(hPlayer, hNpc);
            return 1;
        }
    }
    return 0;
}
