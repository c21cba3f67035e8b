// Town characters' services besides trade: the start and end of an
// interaction, talk actions, hireling names, hiring, resurrecting and
// restoring hirelings, healing, identifying, the item services and travel.
#include <algorithm>
#include <array>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/QuestRecord/QuestIds.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/NpcInternal.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// The pet type under which hirelings are looked up. In those lookups a last argument of 0 finds
// the living one, and 1 finds a dead one as well.
constexpr int32_t sgcPetHireling = 7;
// Stands for "no table id". NpcCreateHireling then picks the row by act and difficulty instead,
// and newly hired hirelings are set up with it too.
constexpr uint16_t sgcNoHirelingId = 0xFFFF;
// Removed on revival in addition to the frozen state.
constexpr std::array<int32_t, 2> sgcReviveStates = {STATE_NUMBED, STATE_LINGERING};
// The bit in dwFlags cleared when a resurrection is paid. It shares no bit with sgcRevivedFlags,
// so setting those later does not bring it back.
constexpr uint32_t sgcHirelingDeadFlag = 0x10000;
constexpr uint32_t sgcRevivedFlags = 0x402000E;
constexpr uint32_t sgcRevivedClearFlags2 = 0x40000;
constexpr uint16_t sgcHealEventCode = 10;
// First byte of the hire messages: 0x4F goes out alone and opens the list, then one 0x4E message
// follows for each name on offer.
constexpr uint8_t sgcHireListStart = 0x4F;
constexpr uint8_t sgcHireOffer = 0x4E;
constexpr uint8_t sgcQuestSpecial = 0x50;
constexpr uint8_t sgcObjectEvent = 0x58;
constexpr uint8_t sgcServiceDone = 6;
constexpr uint8_t sgcServiceRefused = 7;
// Gold for each unidentified item, so three items cost 300.
constexpr int32_t sgcIdentifyPrice = 100;
// Added to the creation flags of an improved item. The two sets share 0x20 and differ in the low
// bits, so exactly one of them is used, chosen by whether the old item was ethereal.
constexpr uint32_t sgcImproveFlags = 0x22;
constexpr uint32_t sgcImproveEtherealFlags = 0x24;
constexpr int32_t sgcQualityMagic = 4;
constexpr int32_t sgcQualityRare = 6;
// Set to Top is used as a closed range in sSocketItem, 5 to 9, so rare (6) lies inside it although
// it has its own constant.
constexpr int32_t sgcQualitySet = 5;
constexpr int32_t sgcQualityTop = 9;
// From this store level on the watch captain hires without the first act's boss quest.
constexpr int32_t sgcNoQuestGateLevel = 8;

// These heal for free as soon as the interaction begins, with no talk action needed.
constexpr std::array<int32_t, 6> sgcHealOnTalk = {MONSTER_HERBWIFE,       MONSTER_FIELD_PHYSICIAN,
                                                  MONSTER_CARAVAN_SMITH,  MONSTER_REED_SHAMAN,
                                                  MONSTER_PILGRIM_HEALER, MONSTER_MOUNTAIN_HEALER};
// Who answers talk action 1. A class missing here opens no store, whatever its tables say.
constexpr std::array<int32_t, 16> sgcTraders = {
    MONSTER_TRINKET_SELLER, MONSTER_HERBWIFE,       MONSTER_TOWN_SMITH,   MONSTER_APOTHECARY,
    MONSTER_CARAVAN_SMITH,  MONSTER_DICE_MERCHANT,  MONSTER_SPICE_TRADER, MONSTER_DOCK_MASTER,
    MONSTER_HARBOR_SMITH,   MONSTER_FORTUNE_TELLER, MONSTER_REED_SHAMAN,  MONSTER_FORGE_KEEPER,
    MONSTER_PILGRIM_HEALER, MONSTER_RUNESMITH,      MONSTER_CHRONICLER,   MONSTER_MOUNTAIN_HEALER};
// Who answers talk action 2. The list is separate from the traders because the peddler gambles but
// does not trade.
constexpr std::array<int32_t, 6> sgcGamblers = {MONSTER_TRINKET_SELLER, MONSTER_DICE_MERCHANT,
                                                MONSTER_FORTUNE_TELLER, MONSTER_PILGRIM_HEALER,
                                                MONSTER_CHRONICLER,     MONSTER_PEDDLER};
constexpr std::array<int32_t, 4> sgcHireSellers = {MONSTER_WATCH_CAPTAIN, MONSTER_SELLSWORD_CAPTAIN,
                                                   MONSTER_DOCK_MASTER, MONSTER_SHIELD_MARSHAL};
// Wider than the hire sellers: the gate keeper brings hirelings back but sells none.
constexpr std::array<int32_t, 5> sgcResurrecters = {MONSTER_WATCH_CAPTAIN, MONSTER_SELLSWORD_CAPTAIN,
                                                    MONSTER_DOCK_MASTER, MONSTER_GATE_KEEPER,
                                                    MONSTER_SHIELD_MARSHAL};
constexpr std::array<int32_t, 5> sgcIdentifiers = {MONSTER_OASIS_KEEPER, MONSTER_HARBOR_CAPTAIN,
                                                   MONSTER_SKY_WARDEN, MONSTER_FREED_SCOUT,
                                                   MONSTER_HOLD_STEWARD};

template <size_t N> bool sIn(const std::array<int32_t, N>& tList, int32_t nValue)
{
    return std::find(tList.begin(), tList.end(), nValue) != tList.end();
}

// A player without a quest record reads as flag 0, so each check built on this treats the quest as
// not done instead of failing.
int32_t sFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nQuest, int32_t nFlag)
{
    const HQUESTRECORD hRecord = sNpcQuestRecord(ptGame, hPlayer);
    return hRecord != nullptr ? QuestRecordGetFlag(hRecord, nQuest, nFlag) : 0;
}

// The default id is for answers that concern no unit; a successful hire or resurrection passes the
// hireling's id instead.
void sAnswer(HUNIT hPlayer, uint8_t bResult, uint32_t dwId = UINT32_MAX)
{
    NpcSendTransaction(hPlayer, NPCKIND_NONE, bResult, dwId);
}

// The quest services' answer (0x58) with the NPC's id.
void sServiceAnswer(HUNIT hPlayer, HUNIT hNpc, uint8_t bResult)
{
    SCLIENT* ptClient = SCmdGetPlayerClient(hPlayer);
    if (ptClient == nullptr)
    {
        return;
    }
    // Byte 0 is the message, 1 to 4 the NPC id with the low byte first, 5 the result, and 6 stays
    // zero. An id of 0x01020304 goes out as 04 03 02 01.
    uint8_t bPacket[7] = {sgcObjectEvent};
    const uint32_t dwId = UnitGetId(hNpc);
    for (int i = 0; i < 4; ++i)
    {
        bPacket[1 + i] = static_cast<uint8_t>(dwId >> (8 * i));
    }
    bPacket[5] = bResult;
    SCmdSendObjectEvent(ptClient, bPacket);
}

const SHIRELINGSTATS* sFirstSellerRow(SGAMEDATA* ptGame, int32_t nNpcClass, int32_t nDifficulty)
{
    return DataTablesGetNextHirelingBySeller(ptGame->dwExpansion != 0, nNpcClass, nDifficulty, nullptr);
}

// The names of a list: entries are filled from the first on.
int32_t sNameCount(const SNPCHIRENAME* ptNames)
{
    int32_t nCount = 0;
    // A name id of 0 ends the list. The bound comes first because a completely filled list has no
    // such end mark.
    while (nCount < NPC_HIRE_NAMES && ptNames[nCount].wNameId != 0)
    {
        ++nCount;
    }
    return nCount;
}

// A missing list counts as nothing on offer, just like one whose offered names are all hired.
bool sAnyOnOffer(const SNPCHIRENAME* ptNames)
{
    const int32_t nCount = ptNames != nullptr ? sNameCount(ptNames) : 0;
    for (int32_t i = 0; i < nCount; ++i)
    {
        if (ptNames[i].bOffered && !ptNames[i].bHired)
        {
            return true;
        }
    }
    return false;
}

// The list is used up: new names with new seeds.
void sRebuildHireNames(SGAMEDATA* ptGame, SNPCPROXY* ptEntry)
{
    // Both the pointer and the flag must be reset before building, since sNpcBuildHireNames
    // returns early on either of them. Pointers into the old list are dead after this, so callers
    // do it as their last step.
    NpcFreeHireNames(ptGame, &ptEntry->ptHireNames);
    ptEntry->bNamesBuilt = 0;
    sNpcBuildHireNames(ptGame, ptEntry->nClass, ptEntry);
}

// Marks the entry of a name hired (unless it is on offer).
void sMarkNameHired(SGAMEDATA* ptGame, int32_t nSellerClass, int32_t nNameId)
{
    // Seller class 0 means the row belongs to no seller, so there is no list to mark.
    SNPCPROXY* ptEntry = nSellerClass != 0 ? ProxyFindEntry(ptGame, nSellerClass, nullptr) : nullptr;
    if (ptEntry == nullptr || ptEntry->ptHireNames == nullptr)
    {
        return;
    }
    SNPCHIRENAME* ptNames = ptEntry->ptHireNames;
    for (int32_t i = 0; i < sNameCount(ptNames); ++i)
    {
        // An offered name keeps its state, so a hireling that comes back with its owner does not
        // take away an offer a player may be looking at.
        if (ptNames[i].wNameId == nNameId && !ptNames[i].bOffered)
        {
            ptNames[i].bHired = 1;
        }
    }
}

// Life (and for players mana and stamina) to the maximum, the poison,
// freeze and curable states removed; TRUE when anything changed.
bool sHealUnit(HUNIT hUnit, bool bPlayer)
{
    // Relies on the stat numbering: life, mana and stamina lie two apart and each maximum directly
    // follows its current value. With i = 1 this reads STAT_LIFE + 2 against STAT_LIFE + 3.
    // Renumbering the stats would make it fill the wrong ones.
    bool bChanged = false;
    const int32_t nStats = bPlayer ? 3 : 1;
    for (int32_t i = 0; i < nStats; ++i)
    {
        const int32_t nStat = STAT_LIFE + 2 * i;
        const int32_t nMax = StatsGetUnitStat(hUnit, nStat + 1, 0);
        // Only raises: a value already at or above its maximum is left as it is and does not count
        // as a change.
        if (StatsGetUnitStat(hUnit, nStat, 0) < nMax)
        {
            StatsSetUnitStat(hUnit, nStat, nMax, 0);
            if (bPlayer)
            {
                PlayerMsgSendStat(hUnit, nStat, nMax, hUnit);
            }
            bChanged = true;
        }
    }
    // The |= form runs all three removals even when something has changed already; a
    // short-circuiting || would skip the later ones.
    bChanged |= SUnitRemoveStateList(hUnit, STATE_POISONED);
    bChanged |= SUnitRemoveStateList(hUnit, STATE_FROZEN);
    bChanged |= SUnitRemoveCurableStates(hUnit) != 0;
    return bChanged;
}

// pData points to the caller's BOOL. It is set but not cleared here, so a healthy pet visited
// later cannot erase the change made by the player or an earlier pet.
void sNpcHealPetCallback(SGAMEDATA*, HUNIT, HUNIT hPet, void* pData)
{
    if (hPet != nullptr && sHealUnit(hPet, false))
    {
        *static_cast<BOOL*>(pData) = 1;
    }
}

void sNpcHealPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc)
{
    // Heals only while this NPC is the player's current partner, so the interaction must be
    // recorded before this is called.
    if (hNpc == nullptr || SUnitGetInteractUnit(ptGame, hPlayer) != hNpc)
    {
        return;
    }
    BOOL bChanged = sHealUnit(hPlayer, true) ? 1 : 0;
    PlayerPetsIterate(ptGame, hPlayer, sNpcHealPetCallback, &bChanged);
    // The NPC gets its event only if the player or a pet was really changed; talking in full
    // health stays without effect.
    if (bChanged)
    {
        SUnitQueueEventCode(hNpc, sgcHealEventCode, nullptr);
    }
}

// The made item into the player's grid, else onto the floor near him.
void sGiveServiceItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    // Takes over an item that lies in no inventory yet and finds it a place in three steps: the
    // player's own page 0, the floor near him, and last his cursor. On return the item is held by
    // one of them, so callers must not place it again.
    sNpcRepairItem(ptGame, hItem, hPlayer);
    ITEMSActivateItem(ptGame, hItem, hPlayer);
    if (sNpcPlaceInGrid(ptGame, hPlayer, nullptr, hItem, 0))
    {
        return;
    }
    UnitSetMode(hItem, ITEM_MODE_ONGROUND);
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    SCOLLISIONPOINT tSpot{};
    // Searches outward from the player's own position; the room returned is the one the spot lies
    // in, which is why it is passed on to the drop instead of the player's room.
    const HROOM hRoom = ITEMSFindDropPosition(UnitGetRoom(hPlayer), &tPoint, &tSpot, 1);
    if (hRoom == nullptr)
    {
        // No floor either: the item is not lost, it waits on the cursor.
        UnitSetMode(hItem, ITEM_MODE_ONCURSOR);
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        return;
    }
    ITEMSDropToFloor(ptGame, hPlayer, hItem, hRoom, tSpot.nX, tSpot.nY);
}

// The cursor item check of the item services: the cursor holds the item.
HUNIT sCursorItem(HUNIT hPlayer, uint32_t dwItemId)
{
    // The id sent with the request must match what the cursor holds now. A stale or foreign id
    // gives NULL, and so do an empty cursor and a missing inventory.
    HUNIT hCursor = hPlayer->ptInventory != nullptr ? INVENTORYGetCursorItem(hPlayer->ptInventory) : nullptr;
    return hCursor != nullptr && UnitGetId(hCursor) == dwItemId ? hCursor : nullptr;
}

void sRefuseService(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, HUNIT hCursor)
{
    // Reads the id of the cursor item, so it may be called only while that item still exists.
    sServiceAnswer(hPlayer, hNpc, sgcServiceRefused);
    ITEMSCursorToGround(ptGame, hPlayer, UnitGetId(hCursor));
}

void sImproveItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, HUNIT hCursor)
{
    // The quest's reward must still be due and the item must allow the upgrade. Both are checked
    // before anything is touched, so a refusal leaves the quest reward unspent.
    if (sFlag(ptGame, hPlayer, QUESTINDEX_A1_RETURNED_ITEM, QUESTFLAG_REWARD_DUE) == 0 ||
        !ITEMSCanUpgradeQuality(hCursor))
    {
        sRefuseService(ptGame, hPlayer, hNpc, hCursor);
        return;
    }
    SITEMCREATE tCreate{};
    // The new item is built from the old one's parameters, so they must be read before the old one
    // is destroyed. Quality, level, owner and mode are overwritten further down.
    ITEMSGetCreateParams(ptGame, &tCreate, hCursor);
    tCreate.dwCreateFlags |= ITEMSIsEthereal(hCursor) != 0 ? sgcImproveEtherealFlags : sgcImproveFlags;
    tCreate.wVersion = ptGame->dwExpansion != 0 ? 100 : 0;
    const bool bNamed = ITEMSCheckItemFlag(hCursor, ITEMFLAG_NAMED, __LINE__, __FILE__) != 0;
    char szName[16] = {};
    // Copied into a local buffer because the name is needed after the old item is gone. At most 15
    // characters are kept, the last byte being the terminator.
    if (bNamed && ITEMSGetOwnerName(hCursor) != nullptr)
    {
        std::snprintf(szName, sizeof(szName), "%s", ITEMSGetOwnerName(hCursor));
    }
    // The old item goes before the new one is made, so the two do not exist side by side. If it
    // cannot be removed, nothing has been created and the service is simply refused.
    if (!ITEMSDestroyCursorItem(ptGame, hPlayer, hCursor))
    {
        sRefuseService(ptGame, hPlayer, hNpc, hCursor);
        return;
    }
    tCreate.bKeepParams = 0;
    tCreate.nQuality = sgcQualityRare;
    const int32_t nLevel = ITEMSGetDropLevel(hPlayer, 0);
    // Drop levels above 5 get 4 more: 5 stays 5, while 6 becomes 10.
    tCreate.nItemLevel = nLevel > 5 ? nLevel + 4 : nLevel;
    tCreate.hOwner = hPlayer;
    tCreate.ptGame = ptGame;
    tCreate.hRoom = nullptr;
    tCreate.eMode = ITEM_MODE_ONCURSOR;
    HUNIT hItem = ITEMSCreateItem(ptGame, &tCreate, 0);
    if (hItem == nullptr)
    {
        sServiceAnswer(hPlayer, hNpc, sgcServiceRefused);
        return;
    }
    if (bNamed)
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_NAMED, 1);
        ITEMSSetOwnerName(hItem, szName);
    }
    sGiveServiceItem(ptGame, hPlayer, hItem);
    // Reached only when the item was delivered; each refusal above returns earlier and leaves the
    // quest as it was.
    A1Q3Deactivate(ptGame, hPlayer);
    sServiceAnswer(hPlayer, hNpc, sgcServiceDone);
}

void sSocketItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, HUNIT hCursor)
{
    if (sFlag(ptGame, hPlayer, QUESTINDEX_A5_HUNT, QUESTFLAG_REWARD_DUE) == 0 || !ITEMSCanAddSockets(hCursor))
    {
        sRefuseService(ptGame, hPlayer, hNpc, hCursor);
        return;
    }
    // Works on a copy, so the original stays on the cursor until the copy is known to exist.
    HUNIT hCopy = ITEMSCopyItem(ptGame, hCursor, 0, 1);
    if (hCopy == nullptr)
    {
        sRefuseService(ptGame, hPlayer, hNpc, hCursor);
        return;
    }
    if (!ITEMSDestroyCursorItem(ptGame, hPlayer, hCursor))
    {
        // The original is still there, so the copy has to be freed or the player would end up with
        // two items.
        SUnitFreeUnit(ptGame, hCopy);
        sRefuseService(ptGame, hPlayer, hNpc, hCursor);
        return;
    }
    ITEMSSetItemFlag(hCopy, ITEMFLAG_SOCKETED, 1);
    const int32_t nMax = ITEMSGetMaxSockets(hCopy);
    const int32_t nQuality = ITEMSGetItemQuality(hCopy);
    // The maximum holds for the qualities not handled below.
    int32_t nSockets = nMax;
    if (nQuality == sgcQualityMagic)
    {
        // Magic items get one or two. With a maximum of 1 the mask is 0 and the result 1; with 2
        // or more the mask is 1 and the item's own seed decides between 1 and 2. A maximum of 0 is
        // caught first, as the mask would otherwise be -1 and let the whole random number through.
        nSockets = nMax == 0 ? 1
                             : 1 + static_cast<int32_t>(SeedNextRandom(ITEMSGetSeed(hCopy)) &
                                                        static_cast<uint32_t>(std::min(nMax, 2) - 1));
    }
    else if (nQuality >= sgcQualitySet && nQuality <= sgcQualityTop)
    {
        // Set, rare and the other qualities up to 9 get a single socket, however many the item
        // could take.
        nSockets = nMax > 0 ? 1 : 0;
    }
    ITEMSSetSockets(hCopy, nSockets);
    sGiveServiceItem(ptGame, hPlayer, hCopy);
    A5Q1Deactivate(ptGame, hPlayer);
    sServiceAnswer(hPlayer, hNpc, sgcServiceDone);
}

void sNameItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, HUNIT hCursor)
{
    if (sFlag(ptGame, hPlayer, QUESTINDEX_A5_PORTAL, QUESTFLAG_REWARD_DUE) == 0 || !ITEMSIsNameable(hCursor))
    {
        sRefuseService(ptGame, hPlayer, hNpc, hCursor);
        return;
    }
    HUNIT hCopy = ITEMSCopyItem(ptGame, hCursor, 0, 1);
    // The order of the test matters: without a copy the original is not destroyed. If the copy
    // exists but the original cannot be removed, the copy is freed below so that only one item
    // remains.
    if (hCopy == nullptr || !ITEMSDestroyCursorItem(ptGame, hPlayer, hCursor))
    {
        if (hCopy != nullptr)
        {
            SUnitFreeUnit(ptGame, hCopy);
        }
        sRefuseService(ptGame, hPlayer, hNpc, hCursor);
        return;
    }
    sGiveServiceItem(ptGame, hPlayer, hCopy);
    ITEMSSetItemFlag(hCopy, ITEMFLAG_NAMED, 1);
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    ITEMSSetOwnerName(hCopy, ptInfo != nullptr ? ptInfo->szName : nullptr);
    A5Q4Deactivate(ptGame, hPlayer);
    sServiceAnswer(hPlayer, hNpc, sgcServiceDone);
}

// Used for the journeys on to the next act. The player is moved first, then the quests are told
// both ends of the trip, and last the waypoint of the arrival level is opened.
void sTravel(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, int32_t nLevel, int32_t nFromLevel)
{
    PlayerWarpToLevel(ptGame, hPlayer, nLevel, 0);
    QUESTSNpcActTravel(ptGame, hPlayer, hNpc, nLevel, nFromLevel);
    uint16_t wWaypoint = 0;
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // The difficulty indexes the waypoint history, so it is checked against the array's size
    // first. Levels without a waypoint skip this step.
    if (ptInfo != nullptr && ptGame->bDifficulty < NUM_PLAYER_DIFFICULTIES &&
        WaypointGetFromLevel(nLevel, &wWaypoint))
    {
        WaypointSet(ptInfo->ptWaypointHistory[ptGame->bDifficulty], wWaypoint);
    }
}

// The talk actions of the other kinds, by NPC class.
int32_t sOtherTalkAction(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, int32_t nKind, uint32_t dwItemId)
{
    // Returns 3 when an item service finds another item, or none, on the cursor, and 0 in all
    // other cases, including classes with no action here.
    const int32_t nClass = UnitGetClass(hNpc);
    // These three classes offer item services whatever the kind is. The class selects which of
    // three functions with the same signature is run, and that function sends its own answer.
    if (nClass == MONSTER_TOWN_SMITH || nClass == MONSTER_RUNESMITH || nClass == MONSTER_CHRONICLER)
    {
        HUNIT hCursor = sCursorItem(hPlayer, dwItemId);
        if (hCursor == nullptr)
        {
            return 3;
        }
        (nClass == MONSTER_TOWN_SMITH  ? sImproveItem
         : nClass == MONSTER_RUNESMITH ? sSocketItem
                                       : sNameItem)(ptGame, hPlayer, hNpc, hCursor);
        return 0;
    }
    switch (nClass)
    {
    case MONSTER_VILLAGE_ELDER:
        // The journey onward needs the act's last quest completed; without it nothing happens and
        // no answer is sent.
        if (sFlag(ptGame, hPlayer, QUESTINDEX_A1_LAST, QUESTFLAG_COMPLETED) != 0)
        {
            sTravel(ptGame, hPlayer, hNpc, LEVEL_SANDREACH, LEVEL_HEARTHOLD);
        }
        break;
    case MONSTER_PALACE_GUARD:
        if (nKind == 0 && sFlag(ptGame, hPlayer, QUESTINDEX_A2_LAST, QUESTFLAG_COMPLETED) != 0)
        {
            sTravel(ptGame, hPlayer, hNpc, LEVEL_MOSSPORT, LEVEL_SANDREACH);
        }
        break;
    case MONSTER_GATE_KEEPER:
        // The fifth act exists only in the expansion, so a classic game stops here even with the
        // quest completed.
        if (nKind == 0 && ptGame->dwExpansion != 0 &&
            sFlag(ptGame, hPlayer, QUESTINDEX_A4_LAST, QUESTFLAG_COMPLETED) != 0)
        {
            sTravel(ptGame, hPlayer, hNpc, LEVEL_FROSTHOLD, LEVEL_ASHEN_GATE);
        }
        break;
    case MONSTER_DESERT_WARDEN:
        // The ways back ask for no quest and warp directly, so unlike sTravel they neither tell
        // the quests nor open a waypoint.
        PlayerWarpToLevel(ptGame, hPlayer, LEVEL_HEARTHOLD, 5);
        break;
    case MONSTER_OLD_SCHOLAR:
        if (nKind == 0)
        {
            PlayerWarpToLevel(ptGame, hPlayer, LEVEL_SANDREACH, 5);
        }
        break;
    case MONSTER_HOLD_STEWARD:
        if (nKind == 0)
        {
            PlayerWarpToLevel(ptGame, hPlayer, LEVEL_ASHEN_GATE, 5);
        }
        break;
    default:
        break;
    }
    return 0;
}

// Runs in a fixed order: quest gate, offer check, price, placing, payment, marking, answers. Up to
// the placing, leaving early costs the player nothing and keeps the name on offer.
void sNpcHireHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, int32_t nNameId)
{
    const int32_t nClass = UnitGetClass(hNpc);
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    const int32_t nLevel = NpcGetStoreLevel(ptGame, hPlayer, ptEntry != nullptr ? ptEntry->bAct : -1, 0);
    // The marshal needs his quest at any level. The captain needs his only below store level 8: a
    // player at 7 without it is refused, one at 8 is served.
    if ((nClass == MONSTER_SHIELD_MARSHAL &&
         sFlag(ptGame, hPlayer, QUESTINDEX_A5_CAPTIVES, QUESTFLAG_COMPLETED) == 0) ||
        (nClass == MONSTER_WATCH_CAPTAIN && nLevel < sgcNoQuestGateLevel &&
         sFlag(ptGame, hPlayer, QUESTINDEX_A1_BOSS, QUESTFLAG_COMPLETED) == 0))
    {
        sAnswer(hPlayer, NPCRESULT_REQUIREMENT);
        return;
    }
    const SHIRELINGSTATS* ptRow = ptEntry != nullptr ? sFirstSellerRow(ptGame, nClass, 0) : nullptr;
    // Names are numbered without gaps, so the distance from the first one is the index in the
    // list: with a first name of 100, name 103 is entry 3. Without a row the index is -1, which
    // also keeps the following range test from reading ptRow.
    const int32_t nIndex = ptRow != nullptr ? nNameId - ptRow->wNameFirst : -1;
    SNPCHIRENAME* ptName = ptEntry != nullptr && ptEntry->ptHireNames != nullptr && nIndex >= 0 &&
                                   nNameId <= ptRow->wNameLast && nIndex < NPC_HIRE_NAMES
                               ? &ptEntry->ptHireNames[nIndex]
                               : nullptr;
    // The name comes from the request and may be out of date: it must match the entry and still be
    // offered and not hired. The id comparison also rejects unused entries behind the last name.
    if (ptName == nullptr || ptName->wNameId != nNameId || ptName->bHired || !ptName->bOffered)
    {
        sAnswer(hPlayer, NPCRESULT_REFUSED);
        return;
    }
    const int32_t bExpansion = ptGame->dwExpansion != 0;
    const int32_t nAct = MonsterGetHirelingAct(bExpansion, 0, nNameId);
    SHIRELINGOFFER tOffer{};
    // Rolled from the seed stored with the name, the same one NpcSendHireList sent, so price and
    // level belong to the listed offer.
    if (!MonsterPickRandomRow(bExpansion, hPlayer, ptName->dwSeed, nAct, ptGame->bDifficulty, &tOffer))
    {
        return;
    }
    if (!NpcCanAfford(hPlayer, tOffer.nGold))
    {
        sAnswer(hPlayer, NPCRESULT_NO_GOLD);
        return;
    }
    // Placed first and paid after: a hireling that finds no place costs
    // nothing.
    const SHIRELINGSTATS* ptHired = DataTablesGetHirelingStats(bExpansion, tOffer.nId, tOffer.nLevel);
    // The rolled hireling decides the monster class; the seller's first row is only the fallback.
    const int32_t nMonsterClass = ptHired != nullptr ? ptHired->nClass : ptRow->nClass;
    HUNIT hHireling = MonSpawnAtUnit(ptGame, hNpc, nMonsterClass, MONMODE_NEUTRAL, 4, 0);
    if (hHireling == nullptr)
    {
        // No place beside the NPC, so the surroundings of the player are tried before giving up.
        hHireling = MonSpawnAtUnit(ptGame, hPlayer, nMonsterClass, MONMODE_NEUTRAL, 4, 0);
    }
    if (hHireling == nullptr)
    {
        sAnswer(hPlayer, NPCRESULT_NO_PLACE);
        return;
    }
    NpcPayGold(hPlayer, tOffer.nGold);
    // Must come before the list is sent again, or the name just hired would still be shown as an
    // offer.
    ptName->bHired = 1;
    const SHIRELINGHIRE tHire{ptName->wNameId, ptName->dwSeed};
    MonsterAIHireling(ptGame, hPlayer, hHireling, sgcNoHirelingId, &tHire, 0);
    NpcSendHireList(ptGame, SCmdGetPlayerClient(hPlayer), hNpc, 0);
    sAnswer(hPlayer, NPCRESULT_HIRED, UnitGetId(hHireling));
    // Last, because a rebuild frees the list that ptName points into.
    if (!sAnyOnOffer(ptEntry->ptHireNames))
    {
        sRebuildHireNames(ptGame, ptEntry);
    }
}

} // namespace

void NpcFreeHireNames(SGAMEDATA* ptGame, SNPCHIRENAME** pptNames)
{
    // Takes the address of the pointer so that the owner's copy is cleared along with the memory;
    // a second call then does nothing.
    if (*pptNames != nullptr)
    {
        SrvFreeGameMemory(ptGame, *pptNames, __LINE__);
        *pptNames = nullptr;
    }
}

void sNpcBuildHireNames(SGAMEDATA* ptGame, int32_t nNpcClass, SNPCPROXY* ptEntry)
{
    if (ptEntry->bNamesBuilt)
    {
        return;
    }
    // Set before the table is read, so it also stays set when building fails. Later calls then
    // return at once until a caller clears the flag.
    ptEntry->bNamesBuilt = 1;
    if (ptEntry->ptHireNames != nullptr)
    {
        return;
    }
    const SHIRELINGSTATS* ptRow = sFirstSellerRow(ptGame, nNpcClass, 0);
    if (ptRow == nullptr)
    {
        // The tables name no hireling of this seller: it offers none.
        PaluAssertWarn("ptHireStats", __FILE__, __LINE__);
        return;
    }
    // Both ends count: names 100 to 105 are six. A longer range is cut to the size of the list.
    const int32_t nCount = std::min<int32_t>(ptRow->wNameLast - ptRow->wNameFirst + 1, NPC_HIRE_NAMES);
    // A first id of 0 cannot be used, because sNameCount takes 0 as the end of the list.
    if (nCount <= 0 || ptRow->wNameFirst == 0)
    {
        PaluAssertWarn("ptHireStats->wNameFirst", __FILE__, __LINE__);
        return;
    }
    auto* ptNames = static_cast<SNPCHIRENAME*>(
        SrvAllocGameMemory(ptGame, sizeof(SNPCHIRENAME) * NPC_HIRE_NAMES, __LINE__));
    PALU_ASSERT_TEXT(ptNames != nullptr, "ptHireNames");
    // Blanks the whole list, not just the names in use, so that the entries behind the last name
    // end the count.
    std::fill_n(ptNames, NPC_HIRE_NAMES, SNPCHIRENAME{});
    SSEED* ptSeed = ProxyGetSeed(ptGame);
    for (int32_t i = 0; i < nCount; ++i)
    {
        ptNames[i].wNameId = static_cast<uint16_t>(ptRow->wNameFirst + i);
        // Each name keeps its own seed, from which its offer is rolled later; showing and hiring
        // therefore agree without storing the offer itself.
        ptNames[i].dwSeed = SeedNextRandom(ptSeed);
    }
    for (int32_t nOffer = 0; nOffer < NPC_HIRE_OFFERS; ++nOffer)
    {
        // Picks a random start and walks on, wrapping at the end, to the next free name. With five
        // names and a start at 3 that is taken, it tries 4, then 0. A name can therefore not be
        // offered twice.
        const int32_t nStart = static_cast<int32_t>(SeedRandomRange(ptSeed, nCount));
        int32_t i = nStart;
        while (ptNames[i].bOffered || ptNames[i].bHired)
        {
            i = (i + 1) % nCount;
            // Back at the start means that all names are taken. The check after the loop then ends
            // the drawing, so a seller with few names makes fewer offers than NPC_HIRE_OFFERS.
            if (i == nStart)
            {
                break;
            }
        }
        if (ptNames[i].bOffered || ptNames[i].bHired)
        {
            break;
        }
        ptNames[i].bOffered = 1;
    }
    // Handed to the entry only when names and offers are complete.
    ptEntry->ptHireNames = ptNames;
}

void NpcInteractBegin(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc)
{
    // Call it after the NPC has become the player's interaction partner, since sNpcHealPlayer does
    // nothing otherwise.
    if (hNpc != nullptr && sIn(sgcHealOnTalk, UnitGetClass(hNpc)))
    {
        sNpcHealPlayer(ptGame, hPlayer, hNpc);
    }
}

// Dispatches on the kind: 1 trades, 2 gambles, 3 lists hirelings, and all others go on by NPC
// class. Only the last group can return something other than 0.
int32_t NpcProcessTalkAction(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nKind, uint32_t dwNpcId,
                             uint32_t dwItemId)
{
    HUNIT hNpc = SUnitFindUnit(ptGame, UNIT_MONSTER, dwNpcId);
    if (hNpc == nullptr || hPlayer == nullptr)
    {
        return 0;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hNpc));
    SMONSTERDATA* ptData = hNpc->uTypeData.ptMonsterData;
    // Monsters that cannot be talked to, or that have no list of partners, are ignored without an
    // answer.
    if (ptRow == nullptr || !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTERACT) || ptData == nullptr ||
        ptData->pptInteractList == nullptr)
    {
        return 0;
    }
    const int32_t nPartners = MonsterAIInteractCount(ptData->pptInteractList);
    const int32_t nClass = UnitGetClass(hNpc);
    switch (nKind)
    {
    case 1:
    case 2:
        if (nKind == 1 ? sIn(sgcTraders, nClass) : sIn(sgcGamblers, nClass))
        {
            MonsterAIInteractSetDone(hNpc, hPlayer);
            // The store is refilled only when there is a single partner, so the stock does not
            // change while another player is also dealing with this NPC.
            sNpcOpenStore(ptGame, hPlayer, hNpc, nPartners == 1, nKind == 2);
        }
        return 0;
    case 3:
        NpcSendHireList(ptGame, SCmdGetPlayerClient(hPlayer), hNpc, nPartners < 2);
        return 0;
    default:
        return sOtherTalkAction(ptGame, hPlayer, hNpc, nKind, dwItemId);
    }
}

// The last argument is not used: the list is the same however many players are talking to the
// seller.
void NpcSendHireList(SGAMEDATA* ptGame, SCLIENT* ptClient, HUNIT hNpc, BOOL)
{
    if (hNpc == nullptr || !sIn(sgcHireSellers, UnitGetClass(hNpc)))
    {
        return;
    }
    if (ptClient != nullptr)
    {
        // Sent before the entry is looked up, so a seller without offers still produces a list,
        // only an empty one.
        SCmdSendSysByte(ptClient, sgcHireListStart);
    }
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    if (ptEntry == nullptr)
    {
        return;
    }
    // Clearing the flag forces a new attempt, as an earlier failed build would otherwise block
    // this one. The list is built even without a client; only the sending is skipped.
    if (ptEntry->ptHireNames == nullptr)
    {
        ptEntry->bNamesBuilt = 0;
        sNpcBuildHireNames(ptGame, ptEntry->nClass, ptEntry);
    }
    const SNPCHIRENAME* ptNames = ptEntry->ptHireNames;
    for (int32_t i = 0; ptClient != nullptr && ptNames != nullptr && i < sNameCount(ptNames); ++i)
    {
        if (!ptNames[i].bOffered || ptNames[i].bHired)
        {
            continue;
        }
        // The name id takes bytes 1 and 2 and the seed bytes 3 to 6, low byte first: id 0x0123
        // goes out as 23 01.
        uint8_t bPacket[7] = {sgcHireOffer, static_cast<uint8_t>(ptNames[i].wNameId),
                              static_cast<uint8_t>(ptNames[i].wNameId >> 8)};
        for (int n = 0; n < 4; ++n)
        {
            bPacket[3 + n] = static_cast<uint8_t>(ptNames[i].dwSeed >> (8 * n));
        }
        SCmdSendNpcHire(ptClient, bPacket);
    }
}

void NpcHireHireling(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId, int32_t nNameId)
{
    HUNIT hNpc = sNpcGetPartner(ptGame, hPlayer, dwNpcId);
    if (hNpc == nullptr)
    {
        sAnswer(hPlayer, NPCRESULT_REFUSED);
        return;
    }
    sNpcHireHireling(ptGame, hPlayer, hNpc, nNameId);
}

void NpcResurrectHireling(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId)
{
    HUNIT hNpc = sNpcGetPartner(ptGame, hPlayer, dwNpcId);
    HUNIT hHireling = hNpc != nullptr && sIn(sgcResurrecters, UnitGetClass(hNpc))
                          ? PlayerPetGetFirstOfType(ptGame, hPlayer, sgcPetHireling, 1)
                          : nullptr;
    // The first lookup also finds dead hirelings, this one only living ones. If both give the same
    // unit it is alive, and there is nothing to resurrect.
    if (hHireling == nullptr || PlayerPetGetFirstOfType(ptGame, hPlayer, sgcPetHireling, 0) == hHireling)
    {
        sAnswer(hPlayer, NPCRESULT_REFUSED);
        return;
    }
    const int64_t nPrice = MonsterGetLevelCost(hHireling);
    if (!NpcCanAfford(hPlayer, nPrice))
    {
        sAnswer(hPlayer, NPCRESULT_NO_GOLD);
        return;
    }
    NpcPayGold(hPlayer, nPrice);
    // The flag, the mode and the life are restored before NpcReviveHireling, so to that function
    // the hireling already looks alive.
    hHireling->dwFlags &= ~sgcHirelingDeadFlag;
    UnitSetMode(hHireling, MONMODE_NEUTRAL);
    StatsSetUnitStat(hHireling, STAT_LIFE, StatsGetMaxLife(hHireling), 0);
    NpcReviveHireling(ptGame, hPlayer, hHireling);
    if (SCLIENT* ptClient = SCmdGetPlayerClient(hPlayer); ptClient != nullptr)
    {
        SCmdSendHirelingState(ptClient, 0xFFFF, 0);
    }
    sAnswer(hPlayer, NPCRESULT_HIRED, UnitGetId(hHireling));
}

void NpcReviveHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling)
{
    // A player keeps one living hireling, so another one is released first. The comparison
    // protects the unit being revived, which this lookup may return since its life was restored by
    // the caller.
    if (HUNIT hLiving = PlayerPetGetFirstOfType(ptGame, hPlayer, sgcPetHireling, 0);
        hLiving != nullptr && hLiving != hHireling)
    {
        // Taken off its owner, the pet list and the room first and freed last, because each of
        // these steps still needs the unit.
        AISetOwner(ptGame, hLiving, UINT32_MAX, 1, 0, 0);
        PlayerPetsRemovePet(ptGame, hPlayer, UnitGetId(hLiving), 0);
        if (const HROOM hRoom = UnitGetRoom(hLiving); hRoom != nullptr)
        {
            DungeonAddRoomEvent(hRoom, 1, hLiving);
        }
        SUnitFreeUnit(ptGame, hLiving);
    }
    UnitSetMode(hHireling, MONMODE_NEUTRAL);
    StatsSetUnitStat(hHireling, STAT_LIFE, StatsGetMaxLife(hHireling), 0);
    PlayerPetsOnPetRevive(ptGame, hPlayer, hHireling);
    TargetsAddTarget(ptGame, hHireling, 0, hPlayer->nTargetListNo);
    SUnitRemoveStateList(hHireling, STATE_FROZEN);
    for (const int32_t nState : sgcReviveStates)
    {
        SUnitRemoveStateList(hHireling, nState);
    }
    hHireling->dwFlags |= sgcRevivedFlags;
    hHireling->dwFlags2 &= ~sgcRevivedClearFlags2;
    // The hireling may have died far away, so it is brought to the owner once it counts as his pet
    // again.
    PlayerPetsFollowOwner(ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer));
    MonsterAISyncHirelingStats(ptGame, hPlayer, 0);
}

HUNIT NpcCreateHireling(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nNameId, uint32_t dwSeed,
                        uint16_t wHirelingId, int32_t nMonsterClass, BOOL bDead)
{
    // Returns NULL when the hireling cannot be restored; the caller then goes on without one.
    if (ptGame == nullptr || hPlayer == nullptr)
    {
        return nullptr;
    }
    const int32_t bExpansion = ptGame->dwExpansion != 0;
    const int32_t nAct = MonsterGetHirelingAct(bExpansion, 0, nNameId);
    SCLIENT* ptClient = SCmdGetPlayerClient(hPlayer);
    const HROOM hRoom = UnitGetRoom(hPlayer);
    // The act comes from the client, or from the player's room when there is no client, and is 0
    // when neither is known.
    const int32_t nPlayerAct = ptClient != nullptr ? ClientGetAct(ptClient)
                               : hRoom != nullptr  ? DrlgGetActNum(DungeonGetRoomLevelId(hRoom))
                                                   : 0;
    // In a classic game a hireling serves only in its own act: one of the second act is not
    // restored for a player standing in the third. The expansion has no such limit.
    if (!bExpansion && (nAct < 0 || nAct != nPlayerAct))
    {
        return nullptr;
    }
    // The id comes from a save: an unknown one loses the hireling, not the
    // character.
    const SHIRELINGSTATS* ptRow =
        wHirelingId != sgcNoHirelingId
            ? DataTablesGetHirelingStats(bExpansion, wHirelingId, 1)
            : DataTablesGetNextHirelingByActAndDifficulty(bExpansion, nAct, ptGame->bDifficulty, nullptr);
    if (ptRow == nullptr)
    {
        SrvLog(1, "[NpcCreateHireling] no hireling row %u for player %u", wHirelingId, UnitGetId(hPlayer));
        return nullptr;
    }
    // Class 0 leaves the choice to the table row.
    if (nMonsterClass == 0)
    {
        nMonsterClass = ptRow->nClass;
    }
    // A name outside the row's range becomes its first name: with names 100 to 105, id 200 turns
    // into 100.
    if (nNameId < ptRow->wNameFirst || nNameId > ptRow->wNameLast)
    {
        nNameId = ptRow->wNameFirst;
    }
    // Done with the corrected name, so that the seller's list marks the one really used.
    sMarkNameHired(ptGame, ptRow->nSeller, nNameId);
    HUNIT hHireling = SUnitAllocUnit(UNIT_MONSTER, nMonsterClass, 0, 0, ptGame, nullptr, 1,
                                     bDead ? MONMODE_DEAD : MONMODE_NEUTRAL, 0);
    if (hHireling == nullptr)
    {
        return nullptr;
    }
    const SHIRELINGHIRE tHire{static_cast<uint16_t>(nNameId), dwSeed};
    MonsterAIHireling(ptGame, hPlayer, hHireling, wHirelingId, &tHire, bDead);
    return hHireling;
}

void NpcMoveHirelingToOwner(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // Only a living hireling is moved; a dead one stays where it is.
    if (PlayerPetGetFirstOfType(ptGame, hPlayer, sgcPetHireling, 0) != nullptr)
    {
        PlayerPetsFollowOwner(ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer));
    }
}

void NpcSpawnQuestHireling(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nNpcClass)
{
    SNPCPROXY* ptEntry = ProxyFindEntry(ptGame, nNpcClass, nullptr);
    if (ptEntry == nullptr || ptEntry->ptHireNames == nullptr)
    {
        return;
    }
    // The expansion also counts a dead hireling, which can still be resurrected; a classic game
    // counts only a living one.
    const bool bHasOne = ptGame->dwExpansion != 0
                             ? PlayerPetGetFirstOfType(ptGame, hPlayer, sgcPetHireling, 1) != nullptr
                             : PlayerPetGetFirstOfType(ptGame, hPlayer, sgcPetHireling, 0) != nullptr;
    // An expansion player who has one gets no second either, but still reaches the check for a
    // used-up list at the end.
    if (bHasOne && ptGame->dwExpansion == 0)
    {
        return;
    }
    SNPCHIRENAME* ptNames = ptEntry->ptHireNames;
    const SHIRELINGSTATS* ptRow = sFirstSellerRow(ptGame, nNpcClass, ptGame->bDifficulty);
    if (!bHasOne && ptRow != nullptr)
    {
        for (int32_t i = 0; i < sNameCount(ptNames); ++i)
        {
            if (!ptNames[i].bOffered || ptNames[i].bHired)
            {
                continue;
            }
            if (SCLIENT* ptClient = SCmdGetPlayerClient(hPlayer); ptClient != nullptr)
            {
                uint8_t bPacket[15] = {sgcQuestSpecial, 2, 0, static_cast<uint8_t>(ptNames[i].wNameId),
                                       static_cast<uint8_t>(ptNames[i].wNameId >> 8)};
                SCmdSendQuestSpecial(ptClient, bPacket);
            }
            ptNames[i].bHired = 1;
            HUNIT hHireling = nullptr;
            // Tries the placements in turn and takes the first that finds room; 6 and 12 both keep
            // the bit of 4 and add one more.
            for (const uint16_t wOptions : {4, 6, 12})
            {
                hHireling = MonSpawnAtUnit(ptGame, hPlayer, ptRow->nClass, MONMODE_NEUTRAL, wOptions, 0);
                if (hHireling != nullptr)
                {
                    break;
                }
            }
            if (hHireling != nullptr)
            {
                const SHIRELINGHIRE tHire{ptNames[i].wNameId, ptNames[i].dwSeed};
                MonsterAIHireling(ptGame, hPlayer, hHireling, sgcNoHirelingId, &tHire, 0);
            }
            // One hireling for each call, so the search ends at the first free offer.
            break;
        }
    }
    if (!sAnyOnOffer(ptNames))
    {
        sRebuildHireNames(ptGame, ptEntry);
    }
}

void NpcHealForGold(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId)
{
    HUNIT hNpc = sNpcGetPartner(ptGame, hPlayer, dwNpcId);
    if (hNpc == nullptr)
    {
        return;
    }
    // At least 1 gold, even when the computed cost is 0. The amount is charged only if something
    // is missing.
    const int64_t nCost = std::max(UnitGetRestoreCost(hPlayer), 1);
    // Checked before the gold, so a player in full health is told so instead of being charged or
    // called too poor.
    if (StatsGetUnitStat(hPlayer, STAT_LIFE, 0) >= StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0) &&
        StatsGetUnitStat(hPlayer, STAT_MANA, 0) >= StatsGetUnitStat(hPlayer, STAT_MAX_MANA, 0) &&
        StatsGetUnitStat(hPlayer, STAT_STAMINA, 0) >= StatsGetUnitStat(hPlayer, STAT_MAX_STAMINA, 0))
    {
        sAnswer(hPlayer, NPCRESULT_NOTHING_TO_HEAL);
        return;
    }
    if (!NpcCanAfford(hPlayer, nCost))
    {
        sAnswer(hPlayer, NPCRESULT_NO_GOLD);
        return;
    }
    NpcPayGold(hPlayer, nCost);
    // Heals the pets too, at no extra price.
    sNpcHealPlayer(ptGame, hPlayer, hNpc);
    sAnswer(hPlayer, NPCRESULT_HEALED);
}

void NpcIdentifyItems(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId)
{
    HUNIT hNpc = sNpcGetPartner(ptGame, hPlayer, dwNpcId);
    if (hNpc == nullptr)
    {
        sAnswer(hPlayer, NPCRESULT_REFUSED);
        return;
    }
    if (!sIn(sgcIdentifiers, UnitGetClass(hNpc)) || hPlayer->ptInventory == nullptr)
    {
        return;
    }
    const int32_t nCount = ITEMSCountUnidentified(hPlayer);
    if (nCount <= 0)
    {
        sAnswer(hPlayer, NPCRESULT_REFUSED);
        return;
    }
    // Free once the quest is completed, and already while its reward is still due.
    if (sFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_COMPLETED) == 0 &&
        sFlag(ptGame, hPlayer, QUESTINDEX_A1_STONES, QUESTFLAG_REWARD_DUE) == 0)
    {
        // Multiplied in 64 bits so that a large count cannot overflow; four items make 400.
        const int64_t nCost = static_cast<int64_t>(sgcIdentifyPrice) * nCount;
        if (!NpcCanAfford(hPlayer, nCost))
        {
            sAnswer(hPlayer, NPCRESULT_NO_GOLD);
            return;
        }
        NpcPayGold(hPlayer, nCost);
    }
    for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        const uint8_t nPage = ITEMSGetInvPage(hItem);
        // Covers pages 0 and 3 and whatever is worn. Items on other pages are left unidentified.
        const bool bCarried = nPage == 0 || nPage == 3 || ITEMSGetBodyLocation(hItem) != 0;
        if (bCarried && ITEMSCheckItemFlag(hItem, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__) == 0)
        {
            ITEMSIdentifyItem(ptGame, hPlayer, hItem);
        }
    }
    sAnswer(hPlayer, NPCRESULT_IDENTIFIED);
}

void NpcIdentifyPendingItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // The request must name the very item remembered as pending. That id is not cleared here; a
    // repeated request finds the item identified and does nothing.
    if (ptInfo == nullptr || ptInfo->dwIdentifyItemId != dwItemId)
    {
        return;
    }
    HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId);
    // The pending id names the player's own purchase: it must still be his.
    if (hItem != nullptr && hPlayer->ptInventory != nullptr && ITEMSIsInInventory(hPlayer, hItem, nullptr) &&
        ITEMSCheckItemFlag(hItem, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__) == 0)
    {
        ITEMSIdentifyItem(ptGame, hPlayer, hItem);
    }
}

// Tells whether the item may be used in a deal with this NPC. An NPC without a proxy entry sets no
// limits, which is why that test comes before the one for missing units.
BOOL NpcCheckItemOperation(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, HUNIT hItem, BOOL bRemoval)
{
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    if (ptEntry == nullptr)
    {
        return 1;
    }
    if (hPlayer == nullptr || hItem == nullptr)
    {
        return 0;
    }
    // With this record value the item need not be identified. A removal is allowed at once;
    // otherwise the item must lie in the store kept for this very player.
    if (ProxyGetPlayerRecord(ptGame, ptEntry, hPlayer)->dwValue == 1)
    {
        if (bRemoval)
        {
            return 1;
        }
        SINVENTORY* ptStore = ProxyGetPlayerStore(ptGame, hPlayer, hNpc);
        return ptStore != nullptr && INVENTORYGetOwnedItem(ptStore, hItem) == hItem ? 1 : 0;
    }
    // In an ordinary deal only identified items are accepted.
    return ITEMSCheckItemFlag(hItem, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__) != 0 ? 1 : 0;
}
