// The life of a player unit outside its modes: what it owns from creation to
// release, its start in a new level, its items sent to a client, the busy and
// interaction rules, its town portal and the live player count of a game.
#include <atomic>

#include "KaCommon/INVENTORY/Inventory.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Written by the host between frames and read by every game thread.
std::atomic<int32_t> sgnMinPlayerCount{0};
constexpr int32_t sgcMaxMinPlayerCount = 8;

constexpr int32_t sgcPlayerAlignment = 2;
constexpr int32_t sgcRoomEventUnitGone = 1;
// PlayerRemovePortal makes no test for this value. It looks the id up like any other and leaves
// when no object is found.
constexpr uint32_t sgcNoPortal = 0xFFFFFFFF;
constexpr uint32_t sgcHostileFlag = 0x8;

// A corpse put back in place: a free spot of size 2 on rings 4 apart, state 7.
constexpr int32_t sgcCorpseSize = 2;
constexpr uint32_t sgcCorpseMask = 0x9C19;
constexpr int32_t sgcCorpseStep = 4;
constexpr int32_t sgcCorpseCancelledEvent = 4;
constexpr int32_t sgcNoOwnerId = -1;
constexpr int32_t sgcRegenDelay = 1;
constexpr int32_t sgcPartyRefreshDelay = 250;
constexpr uint32_t sgcBoxCode = 0x20786F62; // "box "

// Interaction partner types.
constexpr int32_t sgcPartnerPlayer = 0;
constexpr int32_t sgcPartnerMonster = 1;
constexpr int32_t sgcPartnerObject = 2;
constexpr int32_t sgcPartnerOther = 3;
constexpr int32_t sgcPartnerItem = 4;
constexpr int32_t sgcInteractNone = 6;

// Inventory node kinds that are sent.
constexpr int32_t sgcNodeOwnOnlyA = 1;
constexpr int32_t sgcNodeOwnOnlyB = 2;
constexpr int32_t sgcNodeEveryone = 3;

// Corpse nodes hold unit ids, not handles, so each one is looked up in the game first. A corpse
// whose unit no longer exists is skipped. The nodes themselves are not unlinked here.
void sFreeCorpses(SGAMEDATA* ptGame, SINVENTORY* ptInventory)
{
    for (SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(ptInventory); ptCorpse != nullptr;)
    {
        // The next node is read before the corpse is freed, so the walk never needs the current
        // node again afterwards.
        SCORPSE* ptNext = INVENTORYGetNextNode(ptCorpse);
        HUNIT hCorpse = SUnitFindUnit(ptGame, UNIT_PLAYER, ptCorpse->dwUnitId);
        if (hCorpse != nullptr)
        {
            if (HROOM hRoom = UnitGetRoom(hCorpse))
            {
                // The room must hear of the departure while the handle is still valid, so the
                // event comes before the free.
                DungeonAddRoomEvent(hRoom, sgcRoomEventUnitGone, hCorpse);
            }
            SUnitFreeUnit(ptGame, hCorpse);
        }
        ptCorpse = ptNext;
    }
}

// Visitor for PlayerCountInGame: pData is the caller's int32_t counter, which a dead player leaves
// unchanged.
void sCountLive(SGAMEDATA*, HUNIT hPlayer, void* pData)
{
    if (!SUnitIsDead(hPlayer))
    {
        ++*static_cast<int32_t*>(pData);
    }
}

// A player without a client is passed over silently, so callers need not check for one.
void sSendInteractEnd(HUNIT hPlayer, int32_t eType, uint32_t dwUnitId)
{
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCmdSendInteractEnd(ptClient, eType, dwUnitId);
    }
}

// The room is fetched first because the object cannot be asked for it once it is freed. The event
// goes out before the free and the release flag is set after it. An object outside any room is
// only freed.
void sRemovePortalObject(SGAMEDATA* ptGame, HUNIT hObject)
{
    const HROOM hRoom = UnitGetRoom(hObject);
    if (hRoom != nullptr)
    {
        DungeonAddRoomEvent(hRoom, sgcRoomEventUnitGone, hObject);
    }
    SUnitFreeUnit(ptGame, hObject);
    if (hRoom != nullptr)
    {
        DungeonSetRoomReleaseFlag(hRoom, 1);
    }
}

bool sIsBox(HUNIT hItem)
{
    return hItem != nullptr && ITEMSGetCode(hItem) == sgcBoxCode;
}

} // namespace

// Builds the unit in dependency order: the inventory and skill list come from the unit's own pool,
// which must already be set, and the player info must exist before its intro records and portal id
// can be filled in. The unit starts without a client. PlayerFreeUnit is the counterpart that takes
// these parts down again.
void PlayerInitUnit(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwUnitId)
{
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hUnit");
    hPlayer->dwUnitId = dwUnitId;
    hPlayer->dwFlags |= 0x2 | UNITFLAG_FINDCLASSA | UNITFLAG_FINDCLASSB;
    INVENTORYAlloc(hPlayer->hPool, hPlayer);
    hPlayer->ptSkillList = SkillsAllocList(hPlayer->hPool);
    SkillsInitClassSkills(hPlayer);
    StatsAllocUnitList(hPlayer, 0, ITEMSStatChangedCallback, ptGame);
    UnitAllocPlayerInfo(hPlayer);
    SPLAYERINFO* ptInfo = UnitGetPlayerInfoChecked(hPlayer);
    // The loop variable is a reference to the pointer, so each new record lands in the player info
    // itself.
    for (SPLAYERINTRO*& ptIntro : ptInfo->ptIntro)
    {
        ptIntro = PlayerIntroAlloc(ptGame);
    }
    ptInfo->dwIdentifyItemId = 0;
    ptInfo->dwPortalId = sgcNoPortal;
    PlayerPetsInit(ptGame, hPlayer);
    SUnitSetClient(hPlayer, nullptr);
    EventInitUnitEvents(ptGame, hPlayer);
    ArenaAllocUnit(ptGame, hPlayer);
    SUnitSetAlignment(hPlayer, sgcPlayerAlignment, 1);
}

// The trade is ended first, while the inventory and player info still exist, because items on
// offer have to return to their owners before this inventory is destroyed. The parts that may be
// absent (inventory, player info, overhead message) are each tested, so a unit lacking one of them
// still passes through.
void PlayerFreeUnit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    PlayerTradeFreeUnit(ptGame, hPlayer);
    PlayerListFree(ptGame, hPlayer);
    SUnitDmgFreeQueuedHits(ptGame, hPlayer);
    if (hPlayer->ptInventory != nullptr)
    {
        // The corpse list is reached through the inventory, so it has to be walked before the
        // inventory goes. The items follow, and the container is freed last.
        sFreeCorpses(ptGame, hPlayer->ptInventory);
        SUnitFreeInventory(ptGame, hPlayer);
        INVENTORYFree(hPlayer->ptInventory);
    }
    if (SPLAYERINFO* ptInfo = hPlayer->uTypeData.ptPlrInfo)
    {
        // The arena record, pets and intro records are released before the player info block,
        // since the intro pointers live inside that block.
        ArenaFreeUnit(ptGame, hPlayer);
        PlayerPetsFree(ptGame, hPlayer);
        for (SPLAYERINTRO*& ptIntro : ptInfo->ptIntro)
        {
            PlayerIntroFree(ptGame, ptIntro);
            ptIntro = nullptr;
        }
        UnitFreePlayerInfo(hPlayer->hPool, hPlayer);
    }
    if (hPlayer->ptOverheadMsg != nullptr)
    {
        ChatFreeMessage(hPlayer->hPool, hPlayer->ptOverheadMsg);
        hPlayer->ptOverheadMsg = nullptr;
    }
    EventFreeUnitEvents(ptGame, hPlayer);
}

// Removes both ends of the portal pair. The stored id is not reset, so a later call depends on the
// lookup and the class test to find nothing to do; the class test also keeps an id that names some
// other object from removing it.
void PlayerRemovePortal(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    HUNIT hPortal = SUnitFindUnit(ptGame, UNIT_OBJECT, PlayerGetPortalId(hPlayer));
    if (hPortal == nullptr || UnitGetClass(hPortal) != OBJECT_TOWN_PORTAL)
    {
        return;
    }
    A5Q5PortalRemoved(ptGame, hPortal);
    // The other end is found through this portal, so it must be fetched before this one is freed.
    // It may be null, and then only one end is removed.
    HUNIT hPartner = SUnitGetPortalPartner(ptGame, hPortal);
    sRemovePortalObject(ptGame, hPortal);
    if (hPartner != nullptr)
    {
        A5Q5PortalRemoved(ptGame, hPartner);
        sRemovePortalObject(ptGame, hPartner);
    }
}

void PlayerFreeAll(SGAMEDATA* ptGame)
{
    SUnitFreeAllOfType(ptGame, UNIT_PLAYER);
}

// The mode starts with no skill and with the skill checks skipped. Both timers are then set anew,
// whatever the mode start did.
void PlayerEnterNeutral(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY)
{
    StartModeXY(ptGame, hPlayer, 0, PMODE_NEUTRAL, nX, nY, 1);
    // A player moved again keeps one regeneration and one party tick.
    EventRemoveUnitEvents(ptGame, hPlayer, PLAYER_EVENT_REGENERATE, 0);
    EventRemoveUnitEvents(ptGame, hPlayer, PLAYER_EVENT_PARTY, 0);
    const auto nFrame = static_cast<int32_t>(ptGame->dwFrame);
    // Event times are absolute frames: at frame 1000 the regeneration is due at 1001 and the party
    // tick at 1250.
    EventAddUnitEvent(ptGame, hPlayer, PLAYER_EVENT_REGENERATE, nFrame + sgcRegenDelay, 0, 0);
    EventAddUnitEvent(ptGame, hPlayer, PLAYER_EVENT_PARTY, nFrame + sgcPartyRefreshDelay, 0, 0);
}

// What is sent depends on who is listening: the player's own client gets all three node kinds,
// while another player's client gets only those of kind 3. Nodes of other kinds are skipped for
// everyone.
void PlayerSendItems(HUNIT hPlayer, SCLIENT* ptClient)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    PALU_ASSERT_TEXT(ptInventory != nullptr, "hInventory");
    const bool bOwn = ClientGetPlayerUnit(ptClient, 0) == hPlayer;
    for (HUNIT hEntry = INVENTORYGetFirstItem(ptInventory); hEntry != nullptr;
         hEntry = INVENTORYGetNextItem(hEntry))
    {
        // The item handle serves the kind test and the messages, while the loop itself advances
        // from the list entry.
        const HUNIT hItem = INVENTORYUnitIsItem(hEntry);
        switch (INVENTORYGetItemNodeKind(hItem))
        {
        case sgcNodeEveryone:
            SCmdSendOwnedItemAction06(ptClient, hPlayer, hItem, 0);
            break;
        case sgcNodeOwnOnlyA:
            if (bOwn)
            {
                SCmdSendItemAction04(ptClient, hPlayer, ptClient, hItem, 0);
            }
            break;
        case sgcNodeOwnOnlyB:
            if (bOwn)
            {
                SCmdSendItemAction0E(ptClient, hPlayer, ptClient, hItem, 0);
            }
            break;
        default:
            break;
        }
    }
}

// Any one of three things makes a player busy: the interaction flag on the unit, an item on the
// cursor, or the busy flag in the player info. A null handle or a unit that is not a player counts
// as not busy.
BOOL PlayerIsBusy(HUNIT hPlayer)
{
    if (hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        return 0;
    }
    if (hPlayer->bInteractBusy != 0 ||
        (hPlayer->ptInventory != nullptr && INVENTORYGetCursorItem(hPlayer->ptInventory) != nullptr))
    {
        return 1;
    }
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    return ptInfo != nullptr && ptInfo->bBusy != 0;
}

// The busy flag of the player info is consulted only outside an interaction. Inside one, a monster
// partner decides by itself, without regard to the item, and every other partner type goes through
// the trade rules.
BOOL PlayerCheckItemAccess(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    int32_t eType = 0;
    uint32_t dwPartnerId = 0;
    if (SUnitGetInteract(hPlayer, &eType, &dwPartnerId) != 0)
    {
        const HUNIT hPartner = SUnitGetInteractUnit(ptGame, hPlayer);
        if (hPartner == nullptr)
        {
            // The interaction names a partner that no longer exists. It is cleared so that it does
            // not block later moves, but this move is still refused.
            SUnitClearInteract(hPlayer);
            return 0;
        }
        if (eType == sgcPartnerMonster)
        {
            return MonsterAIInteractIsActive(hPartner, hPlayer);
        }
        return PlayerTradeCheckItemMove(ptGame, hPlayer, hItem);
    }
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    if (ptInfo != nullptr && ptInfo->bBusy != 0)
    {
        return 0;
    }
    return PlayerTradeCheckItemMove(ptGame, hPlayer, hItem);
}

// Only the flag in the player info is cleared, and it must be set on entry. PlayerIsBusy can still
// answer yes afterwards because of a cursor item or the unit's interaction flag.
void PlayerClearBusy(HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfoChecked(hPlayer);
    PALU_ASSERT_TEXT(ptInfo->bBusy != 0, "ptPlayerInfo->bBusy != FALSE");
    ptInfo->bBusy = 0;
}

void PlayerEndInteraction(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    int32_t eType = 0;
    uint32_t dwPartnerId = 0;
    const bool bBusy = SUnitGetInteract(hPlayer, &eType, &dwPartnerId) != 0;
    HUNIT hPartner = bBusy ? SUnitGetInteractUnit(ptGame, hPlayer) : nullptr;
    if (hPartner == nullptr)
    {
        // Even with no interaction, or with a partner that is gone, the client gets an answer:
        // type 6 with id 0.
        sSendInteractEnd(hPlayer, sgcInteractNone, 0);
        return;
    }
    switch (eType)
    {
    case sgcPartnerPlayer:
        // No end message is sent from here for a trade; PlayerTradeCancel handles the whole case.
        PlayerTradeCancel(ptGame, hPlayer);
        break;
    case sgcPartnerMonster:
        NpcEndInteract(ptGame, hPlayer, hPartner);
        // The id is read after the interaction has ended, so the end functions must leave the
        // partner unit in existence. The object and box cases rely on the same.
        sSendInteractEnd(hPlayer, sgcPartnerMonster, UnitGetId(hPartner));
        break;
    case sgcPartnerObject:
        ObjModeEndInteraction(ptGame, hPlayer, hPartner);
        sSendInteractEnd(hPlayer, sgcPartnerObject, UnitGetId(hPartner));
        break;
    case sgcPartnerItem:
        // An item other than the box is ignored: nothing is closed and nothing is sent.
        if (sIsBox(hPartner))
        {
            PlayerTradeCloseBox(ptGame, hPlayer, hPartner);
            sSendInteractEnd(hPlayer, sgcPartnerItem, UnitGetId(hPartner));
        }
        break;
    case sgcPartnerOther:
        sSendInteractEnd(hPlayer, sgcInteractNone, 0);
        break;
    default:
        break;
    }
}

// Follows the same partner types as PlayerEndInteraction, but sends no end message from here and
// ends a trade with PlayerTradeEnd instead of PlayerTradeCancel.
void PlayerAbortInteraction(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    int32_t eType = 0;
    uint32_t dwPartnerId = 0;
    HUNIT hPartner = SUnitGetInteract(hPlayer, &eType, &dwPartnerId) != 0
                         ? SUnitGetInteractUnit(ptGame, hPlayer)
                         : nullptr;
    if (hPartner != nullptr)
    {
        switch (eType)
        {
        case sgcPartnerPlayer:
            PlayerTradeEnd(ptGame, hPlayer);
            break;
        case sgcPartnerMonster:
            NpcEndInteract(ptGame, hPlayer, hPartner);
            break;
        case sgcPartnerObject:
            ObjModeEndInteraction(ptGame, hPlayer, hPartner);
            break;
        case sgcPartnerItem:
            if (sIsBox(hPartner))
            {
                PlayerTradeCloseBox(ptGame, hPlayer, hPartner);
            }
            break;
        default:
            break;
        }
    }
    // Runs whether or not there was an interaction to end.
    A5Q5CheckLevelEmpty(ptGame, hPlayer);
}

void PlayerSetPortalId(HUNIT hPlayer, uint32_t dwObjectId)
{
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hPlayer");
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    PALU_ASSERT_TEXT(ptInfo != nullptr, "ptPlayerInfo");
    ptInfo->dwPortalId = dwObjectId;
}

uint32_t PlayerGetPortalId(HUNIT hPlayer)
{
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hPlayer");
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    PALU_ASSERT_TEXT(ptInfo != nullptr, "ptPlayerInfo");
    return ptInfo->dwPortalId;
}

BOOL PlayerSetSkillHotkey(HUNIT hPlayer, int32_t nHotkey, int32_t nSkill, int32_t nSide,
                          uint32_t dwOwnerItemId)
{
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    if (ptClient == nullptr)
    {
        return 0;
    }
    // The skill is narrowed to 16 bits and the side to 8 without a range check, so a side of 256
    // would be stored as 0. Callers must pass values that fit.
    ClientSetHotkey(ptClient, nHotkey, static_cast<int16_t>(nSkill), static_cast<uint8_t>(nSide),
                    dwOwnerItemId);
    return 1;
}

// The free spot is searched before the corpse is looked up, so ptPoint may be changed even when
// the corpse does not exist and nothing is placed.
void PlayerPlaceCorpse(SGAMEDATA* ptGame, HROOM hRoom, uint32_t dwCorpseId, SCOLLISIONPOINT* ptPoint)
{
    PALU_ASSERT_TEXT(hRoom != nullptr, "hRoom");
    const HROOM hFree =
        CollisionGetFreeCoordinateWithStep(hRoom, ptPoint, sgcCorpseSize, sgcCorpseMask, sgcCorpseStep);
    HUNIT hCorpse = SUnitFindUnit(ptGame, UNIT_PLAYER, dwCorpseId);
    if (hCorpse == nullptr)
    {
        return;
    }
    // Without a free spot the corpse still goes down, in the room the caller gave.
    PathMoveUnitTo(hCorpse->hPath, hCorpse, hFree != nullptr ? hFree : hRoom, ptPoint->nX, ptPoint->nY);
    hCorpse->dwFlags |= 0x2;
    UnitSetMode(hCorpse, PMODE_DEAD);
    // Takes back one of the two find flags that PlayerInitUnit gave the unit; the other stays.
    hCorpse->dwFlags &= ~UNITFLAG_FINDCLASSB;
    StatsSetState(hCorpse, STATE_CORPSE, 1);
    hCorpse->dwFlags |= 0x10;
    // A dead body must not regenerate or keep an overhead message, so those pending events are
    // dropped along with kind 4. The party event is not among them.
    for (const int32_t eKind : {PLAYER_EVENT_REGENERATE, sgcCorpseCancelledEvent, PLAYER_EVENT_OVERHEAD})
    {
        EventRemoveUnitEvents(ptGame, hCorpse, eKind, 0);
    }
    const int32_t nOwnerId =
        hCorpse->ptInventory != nullptr ? INVENTORYGetOwnerId(hCorpse->ptInventory) : sgcNoOwnerId;
    // A corpse without an inventory or an owner is placed but not announced. The test also keeps
    // -1 from being cast to an unsigned id.
    if (nOwnerId != sgcNoOwnerId)
    {
        SCmdBroadcastCorpse(ptGame, 1, static_cast<uint32_t>(nOwnerId), dwCorpseId);
    }
}

BOOL PlayerIsHostileToAnyone(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_PLAYER)
    {
        return 0;
    }
    struct SHOSTILITY
    {
        HUNIT hPlayer;
        bool bHostile;
    } tSearch{hUnit, false};
    // The visitor is a plain function pointer, so the lambda captures nothing and gets the asking
    // player and the result through pData.
    SUnitIterateLivePlayers(
        ptGame,
        [](SGAMEDATA*, HUNIT hOther, void* pData)
        {
            auto* ptSearch = static_cast<SHOSTILITY*>(pData);
            // Once a hostile player is found the result stays true: the iteration goes on, but no
            // further relation is looked up.
            ptSearch->bHostile =
                ptSearch->bHostile || PlayerListGetRelation(ptSearch->hPlayer, hOther, sgcHostileFlag) != 0;
        },
        &tSearch);
    return tSearch.bHostile ? 1 : 0;
}

void PlayerSetMinPlayerCount(int32_t nCount)
{
    // A value outside the range, such as -1 or 9, leaves the previous minimum in force.
    if (nCount >= 0 && nCount <= sgcMaxMinPlayerCount)
    {
        // Relaxed order is enough because the number stands alone: no other data is published
        // along with it.
        sgnMinPlayerCount.store(nCount, std::memory_order_relaxed);
    }
}

// The minimum only ever raises the count. With 3 live players and a minimum of 5, a game of type 2
// reports 5 and a game of type 0 reports 3; with 6 live players both report 6. In types 1 to 3
// even a game with nobody alive reports the minimum.
int32_t PlayerCountInGame(SGAMEDATA* ptGame)
{
    int32_t nCount = 0;
    SUnitIterateLivePlayers(ptGame, sCountLive, &nCount);
    const int32_t nMinimum = sgnMinPlayerCount.load(std::memory_order_relaxed);
    const uint8_t bType = ptGame->bGameType;
    if (bType >= 1 && bType <= 3 && nMinimum > nCount)
    {
        return nMinimum;
    }
    return nCount;
}
