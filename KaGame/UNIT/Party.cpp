// Parties of a game (see Party.h).
#include "KaGame/UNIT/Party.h"

#include <algorithm>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/UNIT/Friendly.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Keeps a game's parties as a linked list reached through ptGame->hParty, each party owning a list
// of nodes that hold unit ids rather than unit handles. PartySystemCreate has to run before
// parties are created, joined or looked up, because sGetSystem asserts that the system exists. A
// player's party id is found by searching these lists, so a list is changed before clients are
// told about it. Walks resolve each id to a unit again and pass over ids that no longer resolve.
// Gold sharing takes its head count from the level walk and pays each purse through sPartyFitGold.
void sAssertPlayer(HUNIT hPlayer, int nLine)
{
    if (hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        PaluAssertFail("UnitGetType (hPlayer) == UNIT_PLAYER", __FILE__, nLine);
    }
}

// Takes the caller's line number, so a failed assertion reports the call site instead of this
// helper.
SPARTYSYSTEM* sGetSystem(SGAMEDATA* ptGame, int nLine)
{
    if (ptGame == nullptr)
    {
        PaluAssertFail("ptGame", __FILE__, nLine);
    }
    if (ptGame->hParty == nullptr)
    {
        PaluAssertFail("ptSystem", __FILE__, nLine);
    }
    return ptGame->hParty;
}

SPARTY* sFindParty(SPARTYSYSTEM* ptSystem, uint16_t wPartyId)
{
    for (SPARTY* ptParty = ptSystem->ptParties; ptParty != nullptr; ptParty = ptParty->ptNext)
    {
        if (ptParty->wPartyId == wPartyId)
        {
            return ptParty;
        }
    }
    return nullptr;
}

// The link that points at the member's node, or null when he is not one.
SPARTYNODE** sFindMemberLink(SPARTY* ptParty, uint32_t dwUnitId)
{
    // Steps over the pointers to the nodes, not the nodes themselves, so a caller can unlink the
    // head or a middle node with the same single write.
    for (SPARTYNODE** pptLink = &ptParty->ptMembers; *pptLink != nullptr; pptLink = &(*pptLink)->ptNext)
    {
        if ((*pptLink)->dwUnitId == dwUnitId)
        {
            return pptLink;
        }
    }
    return nullptr;
}

HUNIT sFindMember(SGAMEDATA* ptGame, const SPARTYNODE* ptNode)
{
    return SUnitFindUnit(ptGame, UNIT_PLAYER, ptNode->dwUnitId);
}

void sFreeMembers(SGAMEDATA* ptGame, SPARTY* ptParty)
{
    SPARTYNODE* ptNode = ptParty->ptMembers;
    while (ptNode != nullptr)
    {
        // The next pointer is read first because the node's memory is gone after the free.
        SPARTYNODE* ptNext = ptNode->ptNext;
        SrvFreeGameMemory(ptGame, ptNode, __LINE__);
        ptNode = ptNext;
    }
    ptParty->ptMembers = nullptr;
}

// The player's own party id is sent to his client, and his party screen
// relations are refreshed.
void sTellPartyLeft(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    PartyScreenRefreshRelations(ptGame, hPlayer);
    // The id is looked up at this moment, so callers unlink the player or his party first;
    // otherwise the lookup would still find the old party and send its id.
    SCmdSendPartyId(hPlayer, UnitGetId(hPlayer), PartyGetPartyId(ptGame, hPlayer));
}

// Ends a party in a fixed order: unlink it, tell the remaining members, then free the nodes and
// the party. The members' id lookups search the system's list, so they miss this party only once
// it is unlinked, and the nodes must outlive the loop that reads them.
void sDissolveParty(SGAMEDATA* ptGame, SPARTYSYSTEM* ptSystem, SPARTY* ptParty)
{
    for (SPARTY** pptLink = &ptSystem->ptParties; *pptLink != nullptr; pptLink = &(*pptLink)->ptNext)
    {
        if (*pptLink == ptParty)
        {
            *pptLink = ptParty->ptNext;
            break;
        }
    }
    for (const SPARTYNODE* ptNode = ptParty->ptMembers; ptNode != nullptr; ptNode = ptNode->ptNext)
    {
        HUNIT hMember = sFindMember(ptGame, ptNode);
        if (hMember == nullptr)
        {
            PaluAssertWarn("hUnit", __FILE__, __LINE__);
            continue;
        }
        sTellPartyLeft(ptGame, hMember);
    }
    sFreeMembers(ptGame, ptParty);
    SrvFreeGameMemory(ptGame, ptParty, __LINE__);
}

bool sInLevel(HUNIT hUnit, LEVELID nLevelId)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonGetRoomLevelId(hRoom) == nLevelId;
}

// The part of the amount that fits the unit's purse (stat 14, 0 .. its gold
// limit), added to it; answers the rest. A purse never goes past its limit
// or below 0, and gold a purse already holds beyond its limit stays there.
int32_t sPartyFitGold(HUNIT hUnit, int32_t nAmount, bool bPlayerTrade)
{
    // Worked in 64 bits so the differences cannot overflow. With a limit of 1000 and 950 held,
    // adding 80 gives 50 and answers 30; with 50 held, taking 70 gives -50 and answers -20. A
    // purse holding 1200 has its room raised from -200 to 0, so nothing is given.
    const int64_t nLimit = UnitGetInventoryGoldLimit(hUnit);
    const int64_t nGold = StatsGetUnitStat(hUnit, STAT_GOLD, 0);
    const int64_t nGive = nAmount >= 0 ? std::min<int64_t>(nAmount, std::max<int64_t>(nLimit - nGold, 0))
                                       : std::max<int64_t>(nAmount, -std::max<int64_t>(nGold, 0));
    // Reached only when the stat was already negative, since the amount taken is capped at the
    // gold held. A stat of -5 given 3 would end at -2 and is set to 0 instead.
    if (nGold + nGive < 0)
    {
        StatsSetUnitStat(hUnit, STAT_GOLD, 0, 0);
    }
    else if (bPlayerTrade)
    {
        PlayerTradeAddGold(hUnit, STAT_GOLD, static_cast<int32_t>(nGive));
    }
    else
    {
        StatsAddUnitStat(hUnit, STAT_GOLD, static_cast<int32_t>(nGive), 0);
    }
    return static_cast<int32_t>(nAmount - nGive);
}

} // namespace

void PartySystemCreate(SGAMEDATA* ptGame)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    // A second create would overwrite the pointer to the first system and lose its parties, so the
    // slot has to be empty.
    PALU_ASSERT_TEXT(ptGame->hParty == nullptr, "!ptGame->hParty");
    auto* ptSystem = static_cast<SPARTYSYSTEM*>(SrvAllocGameMemory(ptGame, sizeof(SPARTYSYSTEM), __LINE__));
    PALU_ASSERT_TEXT(ptSystem != nullptr, "ptSystem");
    *ptSystem = SPARTYSYSTEM{PARTY_FIRST_ID, 0, nullptr};
    ptGame->hParty = ptSystem;
}

// Frees from the inside out: each party's nodes, the party, then the system. Unlike sDissolveParty
// it tells no client. A game without a system is accepted.
void PartySystemFree(SGAMEDATA* ptGame)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    SPARTYSYSTEM* ptSystem = ptGame->hParty;
    if (ptSystem == nullptr)
    {
        return;
    }
    SPARTY* ptParty = ptSystem->ptParties;
    while (ptParty != nullptr)
    {
        SPARTY* ptNext = ptParty->ptNext;
        sFreeMembers(ptGame, ptParty);
        SrvFreeGameMemory(ptGame, ptParty, __LINE__);
        ptParty = ptNext;
    }
    SrvFreeGameMemory(ptGame, ptSystem, __LINE__);
    // Cleared so that a repeated call returns early and PartySystemCreate's check for an empty
    // slot holds again.
    ptGame->hParty = nullptr;
}

uint16_t PartyCreateParty(SGAMEDATA* ptGame)
{
    SPARTYSYSTEM* ptSystem = sGetSystem(ptGame, __LINE__);
    auto* ptParty = static_cast<SPARTY*>(SrvAllocGameMemory(ptGame, sizeof(SPARTY), __LINE__));
    PALU_ASSERT_TEXT(ptParty != nullptr, "ptParty");
    // The search passes over 0, 1 and 2 and over the id that means no party.
    const auto sUsableId = [](uint16_t wId)
    { return wId < PARTY_FIRST_ID || wId == PARTY_NONE ? PARTY_FIRST_ID : wId; };
    // The search resumes after the last id handed out, so a freed id is not reused until the
    // counter comes round. After 0xFFFE the stored value is 0xFFFF, which sUsableId turns into 3
    // on the next call; ids still held by a party are stepped over.
    uint16_t wId = sUsableId(ptSystem->wNextPartyId);
    while (sFindParty(ptSystem, wId) != nullptr)
    {
        wId = sUsableId(static_cast<uint16_t>(wId + 1));
    }
    ptSystem->wNextPartyId = static_cast<uint16_t>(wId + 1);
    *ptParty = SPARTY{wId, 0, nullptr, ptSystem->ptParties};
    ptSystem->ptParties = ptParty;
    return wId;
}

int32_t PartyAddMember(SGAMEDATA* ptGame, uint16_t wPartyId, HUNIT hPlayer)
{
    sAssertPlayer(hPlayer, __LINE__);
    SPARTY* ptParty = sFindParty(sGetSystem(ptGame, __LINE__), wPartyId);
    PALU_ASSERT_TEXT(ptParty != nullptr, "ptParty");
    const uint32_t dwUnitId = UnitGetId(hPlayer);
    // Joining twice is answered as success without a second node, broadcast or change of
    // relations.
    if (sFindMemberLink(ptParty, dwUnitId) != nullptr)
    {
        return 1;
    }
    auto* ptNode = static_cast<SPARTYNODE*>(SrvAllocGameMemory(ptGame, sizeof(SPARTYNODE), __LINE__));
    PALU_ASSERT_TEXT(ptNode != nullptr, "ptNode");
    *ptNode = SPARTYNODE{dwUnitId, ptParty->ptMembers};
    ptParty->ptMembers = ptNode;
    SCmdBroadcastPartyId(ptGame, dwUnitId, wPartyId);
    // The new node is at the head, so starting at its successor visits just the earlier members
    // and never pairs the player with himself.
    for (const SPARTYNODE* ptMember = ptNode->ptNext; ptMember != nullptr; ptMember = ptMember->ptNext)
    {
        HUNIT hMember = sFindMember(ptGame, ptMember);
        if (hMember != nullptr)
        {
            FriendlyClearHostile(ptGame, hPlayer, hMember);
            FriendlyClearHostile(ptGame, hMember, hPlayer);
        }
    }
    return 1;
}

// Unlinks and frees the player's node before telling him, so that his lookup no longer finds this
// party. A player in no party is left alone.
void PartyRemoveMember(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    const uint16_t wPartyId = PartyGetPartyId(ptGame, hPlayer);
    if (wPartyId == PARTY_NONE)
    {
        return;
    }
    SPARTYSYSTEM* ptSystem = sGetSystem(ptGame, __LINE__);
    SPARTY* ptParty = sFindParty(ptSystem, wPartyId);
    PALU_ASSERT_TEXT(ptParty != nullptr, "ptParty");
    SPARTYNODE** pptLink = sFindMemberLink(ptParty, UnitGetId(hPlayer));
    if (pptLink != nullptr)
    {
        SPARTYNODE* ptNode = *pptLink;
        *pptLink = ptNode->ptNext;
        SrvFreeGameMemory(ptGame, ptNode, __LINE__);
        sTellPartyLeft(ptGame, hPlayer);
    }
    // Checked after the removal: when one of two members leaves, a single node remains and the
    // dissolve tells that last member too.
    if (ptParty->ptMembers == nullptr || ptParty->ptMembers->ptNext == nullptr)
    {
        sDissolveParty(ptGame, ptSystem, ptParty);
    }
}

// Searches the member lists of the parties one after another. It asserts that the unit is a
// player, whereas SUnitGetPartyId answers PARTY_NONE for other units.
uint16_t PartyGetPartyId(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    sAssertPlayer(hPlayer, __LINE__);
    SPARTYSYSTEM* ptSystem = sGetSystem(ptGame, __LINE__);
    // The inventory's owner: for a player his own id.
    const uint32_t dwId = hPlayer->ptInventory != nullptr
                              ? static_cast<uint32_t>(INVENTORYGetOwnerId(hPlayer->ptInventory))
                              : UnitGetId(hPlayer);
    for (SPARTY* ptParty = ptSystem->ptParties; ptParty != nullptr; ptParty = ptParty->ptNext)
    {
        if (sFindMemberLink(ptParty, dwId) != nullptr)
        {
            return ptParty->wPartyId;
        }
    }
    return PARTY_NONE;
}

void PartyForEachMember(SGAMEDATA* ptGame, uint16_t wPartyId, PFNPARTYMEMBER pfn, void* pData)
{
    SPARTY* ptParty = sFindParty(sGetSystem(ptGame, __LINE__), wPartyId);
    for (const SPARTYNODE* ptNode = ptParty != nullptr ? ptParty->ptMembers : nullptr; ptNode != nullptr;
         ptNode = ptNode->ptNext)
    {
        HUNIT hMember = sFindMember(ptGame, ptNode);
        if (hMember != nullptr)
        {
            // The loop reads the node's next pointer after this call, so the callback must not
            // remove the visited member, which would free that node.
            pfn(ptGame, hMember, pData);
        }
    }
}

void PartyIterateMembersInLevel(SGAMEDATA* ptGame, HUNIT hPlayer, PFNPARTYMEMBER pfn, void* pData)
{
    const HROOM hRoom = UnitGetRoom(hPlayer);
    const uint16_t wPartyId = SUnitGetPartyId(hPlayer);
    // Because the player is visited alone here, a count above 1 from PartyCountMembersInLevel
    // implies that he has both a room and a party.
    if (hRoom == nullptr || wPartyId == PARTY_NONE)
    {
        pfn(ptGame, hPlayer, pData);
        return;
    }
    SPARTY* ptParty = sFindParty(sGetSystem(ptGame, __LINE__), wPartyId);
    const LEVELID nLevelId = DungeonGetRoomLevelId(hRoom);
    for (const SPARTYNODE* ptNode = ptParty != nullptr ? ptParty->ptMembers : nullptr; ptNode != nullptr;
         ptNode = ptNode->ptNext)
    {
        HUNIT hMember = sFindMember(ptGame, ptNode);
        if (hMember != nullptr && sInLevel(hMember, nLevelId))
        {
            pfn(ptGame, hMember, pData);
        }
    }
}

int32_t PartyCountMembersInLevel(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    int32_t nCount = 0;
    // A lambda without captures is needed to convert to the plain function pointer, so the counter
    // travels through pData. Dead members are visited by the walk and dropped here.
    PartyIterateMembersInLevel(
        ptGame, hPlayer,
        [](SGAMEDATA*, HUNIT hMember, void* pData)
        {
            if (!SUnitIsDead(hMember))
            {
                ++*static_cast<int32_t*>(pData);
            }
        },
        &nCount);
    return nCount;
}

int32_t PartyShareGold(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAmount)
{
    if (hPlayer == nullptr)
    {
        return nAmount;
    }
    const int32_t nMembers = PartyCountMembersInLevel(ptGame, hPlayer);
    // More than one living member also guarantees a nonzero divisor and a room for the level
    // lookup below.
    SPARTY* ptParty =
        nMembers > 1 ? sFindParty(sGetSystem(ptGame, __LINE__), SUnitGetPartyId(hPlayer)) : nullptr;
    if (ptParty == nullptr)
    {
        return sPartyFitGold(hPlayer, nAmount, false);
    }
    // The division drops the remainder, which stays in nAmount for the player: 100 gold among 3
    // gives shares of 33 and leaves him 34.
    const int32_t nShare = nAmount / nMembers;
    const LEVELID nLevelId = DungeonGetRoomLevelId(UnitGetRoom(hPlayer));
    for (const SPARTYNODE* ptNode = ptParty->ptMembers; ptNode != nullptr; ptNode = ptNode->ptNext)
    {
        HUNIT hMember = sFindMember(ptGame, ptNode);
        if (hMember == nullptr || hMember == hPlayer || !sInLevel(hMember, nLevelId) ||
            UnitGetMode(hMember) == PMODE_DEATH || UnitGetMode(hMember) == PMODE_DEAD)
        {
            continue;
        }
        // Through the trade's gold change, so that a member who trades keeps
        // the share when the trade rolls back.
        const int32_t nOver = sPartyFitGold(hMember, nShare, true);
        // Subtracts only what the member really took. If he had room for 10 of his 33, nOver is 23
        // and 100 becomes 90, so the unplaced part goes on to the player.
        nAmount += nOver - nShare;
    }
    // The player comes last because his part is whatever the others left; what his own purse
    // cannot hold is the answer.
    return sPartyFitGold(hPlayer, nAmount, true);
}

// Works one way: the player's client hears about the others, and their clients are sent nothing
// about him.
void PartySendMemberUpdates(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    const uint16_t wPartyId = SUnitGetPartyId(hPlayer);
    SPARTY* ptParty = wPartyId != PARTY_NONE ? sFindParty(sGetSystem(ptGame, __LINE__), wPartyId) : nullptr;
    if (ptParty == nullptr)
    {
        return;
    }
    // A player without a client (one leaving, or kept by the game) has
    // nobody to tell.
    SCLIENT* ptClient = SCmdGetPlayerClient(hPlayer);
    if (ptClient == nullptr)
    {
        return;
    }
    for (const SPARTYNODE* ptNode = ptParty->ptMembers; ptNode != nullptr; ptNode = ptNode->ptNext)
    {
        HUNIT hMember = sFindMember(ptGame, ptNode);
        if (hMember != nullptr && hMember != hPlayer)
        {
            SCmdSendPartyMemberUpdate(ptClient, hMember, 1);
        }
    }
}
