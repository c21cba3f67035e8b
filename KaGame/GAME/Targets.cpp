// The game's target lists (see Targets.h).
#include "KaGame/GAME/Targets.h"

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"

namespace
{

bool sIsListable(HUNIT hUnit)
{
    return UnitGetType(hUnit) == UNIT_PLAYER || UnitGetType(hUnit) == UNIT_MONSTER;
}

// A new node for the unit on list nList; null without memory, and the unit
// then stays unlisted.
STARGETNODE* sNewNode(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nValue, int32_t nList)
{
    // The node comes from the game's own pool, so it must go back through SrvFreeGameMemory with
    // the same game.
    auto* ptNode = static_cast<STARGETNODE*>(SrvAllocGameMemory(ptGame, sizeof(STARGETNODE), __LINE__));
    if (ptNode != nullptr)
    {
        *ptNode = STARGETNODE{hUnit, nValue, nullptr, nullptr};
        // The unit is marked as listed before its node is linked, so the caller must link the
        // returned node into list nList.
        hUnit->nTargetListNo = nList;
    }
    return ptNode;
}

bool sCanAdd(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nList, int32_t nFirst, int32_t nLast)
{
    // The null tests come first because the later ones read the unit. Requiring no current list
    // keeps each unit on one list at most.
    return ptGame != nullptr && hUnit != nullptr && hUnit->nTargetListNo == UNIT_NO_TARGET_LIST &&
           nList >= nFirst && nList <= nLast && sIsListable(hUnit);
}

void sFreeList(SGAMEDATA* ptGame, int32_t nList)
{
    STARGETNODE* ptNode = ptGame->ptTargetLists[nList];
    while (ptNode != nullptr)
    {
        // The next pointer is read before the node is freed, as the node can't be read afterwards.
        STARGETNODE* ptNext = ptNode->ptNext;
        // Clearing the number lets units that stood behind the player be listed again.
        ptNode->hUnit->nTargetListNo = UNIT_NO_TARGET_LIST;
        SrvFreeGameMemory(ptGame, ptNode, __LINE__);
        ptNode = ptNext;
    }
    ptGame->ptTargetLists[nList] = nullptr;
}

} // namespace

void TargetsCreatePlayerList(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nValue)
{
    // A game with exactly TARGETS_MAX_CLIENTS clients still passes; one more and the player stays
    // unlisted.
    if (ptGame == nullptr || hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER ||
        hPlayer->nTargetListNo != UNIT_NO_TARGET_LIST || ptGame->nClients > TARGETS_MAX_CLIENTS)
    {
        return;
    }
    for (int32_t nList = 0; nList < TARGETS_PLAYER_LISTS; ++nList)
    {
        if (ptGame->ptTargetLists[nList] == nullptr)
        {
            // The new node is both head and sole entry. If the allocation fails, the slot stays
            // null and therefore free.
            ptGame->ptTargetLists[nList] = sNewNode(ptGame, hPlayer, nValue, nList);
            return;
        }
    }
}

void TargetsAddTarget(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nValue, int32_t nList)
{
    if (!sCanAdd(ptGame, hUnit, nList, 0, TARGETS_PLAYER_LISTS - 1))
    {
        return;
    }
    STARGETNODE* ptHead = ptGame->ptTargetLists[nList];
    // A regular list exists only through its player's node, so nothing is added to a list without
    // one.
    if (ptHead == nullptr || ptHead->hUnit == nullptr)
    {
        return;
    }
    STARGETNODE* ptNode = sNewNode(ptGame, hUnit, nValue, nList);
    if (ptNode == nullptr)
    {
        return;
    }
    // Links in directly behind the head, which stays the player: P, A becomes P, B, A when B is
    // added.
    ptNode->ptPrev = ptHead;
    ptNode->ptNext = ptHead->ptNext;
    if (ptHead->ptNext != nullptr)
    {
        ptHead->ptNext->ptPrev = ptNode;
    }
    ptHead->ptNext = ptNode;
}

void TargetsAddTargetEx(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nValue, int32_t nList)
{
    if (!sCanAdd(ptGame, hUnit, nList, TARGETS_LIST_PLAYERSIDE, TARGETS_LIST_NEUTRAL))
    {
        return;
    }
    STARGETNODE* ptNode = sNewNode(ptGame, hUnit, nValue, nList);
    if (ptNode == nullptr)
    {
        return;
    }
    // Unlike a regular list, this one may be empty; the new node then becomes its only entry.
    STARGETNODE* ptHead = ptGame->ptTargetLists[nList];
    ptNode->ptNext = ptHead;
    if (ptHead != nullptr)
    {
        ptHead->ptPrev = ptNode;
    }
    ptGame->ptTargetLists[nList] = ptNode;
}

void TargetsFreePlayerList(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // A unit listed behind another player only leaves that list: the list
    // stays its owner's.
    TargetsRemoveUnit(ptGame, hPlayer);
}

void TargetsRemoveUnit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // The range test keeps the list number from indexing outside ptTargetLists.
    if (ptGame == nullptr || hUnit == nullptr || !sIsListable(hUnit) || hUnit->nTargetListNo < 0 ||
        hUnit->nTargetListNo >= GAME_TARGET_LISTS)
    {
        return;
    }
    const int32_t nList = hUnit->nTargetListNo;
    STARGETNODE* ptHead = ptGame->ptTargetLists[nList];
    if (ptHead == nullptr)
    {
        return;
    }
    if (nList < TARGETS_PLAYER_LISTS && ptHead->hUnit == hUnit)
    {
        // The player's own node heads his list: the whole list goes with it,
        // so that no head is left pointing at a unit about to be freed.
        sFreeList(ptGame, nList);
        return;
    }
    // A regular list's head is its player, who is taken off only above.
    STARGETNODE* ptNode = nList < TARGETS_PLAYER_LISTS ? ptHead->ptNext : ptHead;
    while (ptNode != nullptr && ptNode->hUnit != hUnit)
    {
        ptNode = ptNode->ptNext;
    }
    if (ptNode != nullptr)
    {
        // Only the first node of list 8 or 9 has no predecessor here, since a regular list is
        // searched from behind its head. Taking B off B, A makes A the head and clears its ptPrev.
        if (ptNode->ptPrev != nullptr)
        {
            ptNode->ptPrev->ptNext = ptNode->ptNext;
        }
        else
        {
            ptGame->ptTargetLists[nList] = ptNode->ptNext;
        }
        if (ptNode->ptNext != nullptr)
        {
            ptNode->ptNext->ptPrev = ptNode->ptPrev;
        }
        // Only the node is freed, once its neighbours no longer point at it; the unit itself
        // remains.
        SrvFreeGameMemory(ptGame, ptNode, __LINE__);
    }
    hUnit->nTargetListNo = UNIT_NO_TARGET_LIST;
}
