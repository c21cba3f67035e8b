// The players talking to a monster (its interaction list) and the monster's
// one pending AI command. A node names its player by unit id, never by
// pointer: a player freed while a node still names it leaves nothing behind
// that could be read after the free.
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/MONSTER/MonsterServices.h"

#include <array>
#include <cstring>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Text/Text.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

// Tracks which players are talking to a monster and holds the monster's one pending AI command
// with its argument. MonsterAINpcInteractStart puts an OPENED node at the head of the list,
// MonsterAIInteractBegin moves it to ACTIVE and MonsterAIInteractSetDone to DONE;
// MonsterAINpcInteractEnd or MonsterAIReleaseInteractions takes it out. The list is reached
// through a separately allocated head cell, which some functions receive and others read from the
// monster's data. Lookups share one walk that yields the link to a node, so unlinking needs no
// previous pointer. The command functions work on the monster's data alone and do not touch the
// list.
struct SMONSTERINTERACT
{
    uint32_t dwPlayerId; // the unit id of the player talking to the monster
    int32_t nState;      // MONINTERACT_OPENED, _ACTIVE or _DONE
    SMONSTERINTERACT* ptNext;
};

namespace
{

// An id that stands for no player; MonsterAIInteractCount leaves nodes carrying it out of the
// count.
constexpr uint32_t sgcNoPlayer = 0xFFFFFFFF;
constexpr int32_t sgcNpcTextListSize = 40;
constexpr int32_t sgcNumAiCommands = 5;
constexpr uint8_t sgcQuestDataKindNpc = 1;

// The type is tested before uTypeData is read, so a player or item is never read as monster data.
// Callers take null as "nothing to do".
SMONSTERDATA* sMonsterData(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER ? hUnit->uTypeData.ptMonsterData : nullptr;
}

// Returns the address of the head cell, not the first node, so callers can relink the list. Null
// covers both a non-monster and a monster without a list, and sFindLink accepts it.
SMONSTERINTERACT** sListOf(HUNIT hNpc)
{
    SMONSTERDATA* ptData = sMonsterData(hNpc);
    return ptData != nullptr ? ptData->pptInteractList : nullptr;
}

// Ids are compared only once the unit is known to be a player, so a monster with the same number
// does not match.
bool sIsNodeOf(const SMONSTERINTERACT* ptNode, HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER && ptNode->dwPlayerId == UnitGetId(hUnit);
}

// The link that points at the unit's node, or null without one.
SMONSTERINTERACT** sFindLink(SMONSTERINTERACT** pptHead, HUNIT hUnit)
{
    if (pptHead == nullptr || hUnit == nullptr)
    {
        return nullptr;
    }
    // Walks the links rather than the nodes. With A -> B in the list, a search for A returns
    // pptHead itself and a search for B returns &A->ptNext; writing through either drops the node
    // with no special case for the head.
    for (SMONSTERINTERACT** pptLink = pptHead; *pptLink != nullptr; pptLink = &(*pptLink)->ptNext)
    {
        if (sIsNodeOf(*pptLink, hUnit))
        {
            return pptLink;
        }
    }
    return nullptr;
}

SMONSTERINTERACT* sFindNode(SMONSTERINTERACT** pptHead, HUNIT hUnit)
{
    SMONSTERINTERACT** pptLink = sFindLink(pptHead, hUnit);
    return pptLink != nullptr ? *pptLink : nullptr;
}

// Unlinks the node the link points at and gives it back to the pool.
void sUnlinkAndFree(SGAMEDATA* ptGame, SMONSTERINTERACT** pptLink)
{
    // The node is kept in a local because the link is overwritten next, and it is freed last
    // because its ptNext is still needed for the relink.
    SMONSTERINTERACT* ptNode = *pptLink;
    *pptLink = ptNode->ptNext;
    SrvFreeGameMemory(ptGame, ptNode, __LINE__);
}

// Clears the player's interaction record when it is busy with a monster.
void sClearMonsterInteract(HUNIT hPlayer)
{
    int32_t eType = 0;
    uint32_t dwId = 0;
    // The type test keeps an interaction with another kind of unit untouched when a monster talk
    // ends.
    if (SUnitGetInteract(hPlayer, &eType, &dwId) != 0 && eType == UNIT_MONSTER)
    {
        SUnitClearInteract(hPlayer);
    }
}

// The null test has to come first, as the mode of hNpc is read in the same condition. A player
// already interacting with a unit is refused, so one player holds one talk at a time.
bool sMayTalkTo(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc)
{
    if (hNpc == nullptr || SUnitGetInteractUnit(ptGame, hPlayer) != nullptr || hNpc->nMode == MONMODE_DEATH ||
        hNpc->nMode == MONMODE_DEAD || PlayerIsBusy(hPlayer) != 0)
    {
        return false;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hNpc));
    if (ptRow == nullptr || !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTERACT))
    {
        return false;
    }
    // The quest is asked only for MONSTER_BOUND_CAPTIVE; the short circuit lets other classes talk
    // whatever the quest's state.
    return UnitGetClass(hNpc) != MONSTER_BOUND_CAPTIVE || A1Q4BlocksNpcTalk(ptGame) == 0;
}

// The NPC's talk texts, as the quests add them, to the player's client.
void sSendNpcTexts(SGAMEDATA* ptGame, SCLIENT* ptClient, HUNIT hPlayer, HUNIT hNpc)
{
    STEXTLIST* ptTexts = TextAllocList(ptGame->hMemPool);
    // Must run before TextFillMessageList, which packs what the quests put into ptTexts.
    QUESTSNpcActivate(ptClient, hPlayer, hNpc, ptTexts);
    // Layout: byte 0 is the message id, byte 1 the unit type, bytes 2 to 5 the unit id, and the
    // message list starts at byte 6.
    std::array<uint8_t, sgcNpcTextListSize> abPacket{};
    SCmdPutByte(abPacket.data(), 0, SCMD_NPCTEXTLIST);
    SCmdPutByte(abPacket.data(), 1, static_cast<uint8_t>(UnitGetType(hNpc)));
    SCmdPutDword(abPacket.data(), 2, UnitGetId(hNpc));
    STEXTMSGLIST tMessages{};
    TextFillMessageList(ptTexts, &tMessages);
    // Ties the hand-written offsets to the struct: 6 + 34 = 40. A change in the size of
    // STEXTMSGLIST stops the build instead of overrunning the packet.
    static_assert(6 + sizeof(STEXTMSGLIST) == sgcNpcTextListSize);
    std::memcpy(abPacket.data() + 6, &tMessages, sizeof(tMessages));
    TextFreeList(ptTexts);
    SCmdSendNpcTextList(ptClient, abPacket.data());
}

} // namespace

// Allocates only the cell that holds the first-node pointer. Its address stays the same while
// nodes come and go, so it can be kept; MonsterAIInteractFreeList releases it. It is set to null
// because the walks stop at a null link.
SMONSTERINTERACT** MonsterAIInteractAllocList(SGAMEDATA* ptGame)
{
    auto* pptHead =
        static_cast<SMONSTERINTERACT**>(SrvAllocGameMemory(ptGame, sizeof(SMONSTERINTERACT*), __LINE__));
    PALU_ASSERT(pptHead != nullptr);
    *pptHead = nullptr;
    return pptHead;
}

// Frees the nodes and then the cell, so pptHead must not be used afterwards. Players are not told
// and their interaction records stay as they are; MonsterAIReleaseInteractions does that part.
void MonsterAIInteractFreeList(SGAMEDATA* ptGame, SMONSTERINTERACT** pptHead)
{
    if (pptHead == nullptr)
    {
        return;
    }
    // Passing the head cell as the link makes each pass move *pptHead on to the next node, which
    // ends the loop.
    while (*pptHead != nullptr)
    {
        sUnlinkAndFree(ptGame, pptHead);
    }
    SrvFreeGameMemory(ptGame, pptHead, __LINE__);
}

int32_t MonsterAIInteractCount(SMONSTERINTERACT** pptHead)
{
    int32_t nCount = 0;
    for (const SMONSTERINTERACT* ptNode = pptHead != nullptr ? *pptHead : nullptr; ptNode != nullptr;
         ptNode = ptNode->ptNext)
    {
        nCount += ptNode->dwPlayerId != sgcNoPlayer ? 1 : 0;
    }
    return nCount;
}

// Goes through the count rather than testing the head, so a list with nothing but sgcNoPlayer
// nodes gives 0.
BOOL MonsterAIInteractAny(SMONSTERINTERACT** pptHead)
{
    return MonsterAIInteractCount(pptHead) > 0 ? 1 : 0;
}

BOOL MonsterAIInteractContains(SMONSTERINTERACT** pptHead, HUNIT hUnit)
{
    return sFindNode(pptHead, hUnit) != nullptr ? 1 : 0;
}

// Takes out the node only: the quests are not told and the player's interaction record is kept,
// unlike MonsterAINpcInteractEnd. A unit without a node changes nothing.
void MonsterAIInteractRemove(SGAMEDATA* ptGame, HUNIT hUnit, SMONSTERINTERACT** pptHead)
{
    if (SMONSTERINTERACT** pptLink = sFindLink(pptHead, hUnit))
    {
        sUnlinkAndFree(ptGame, pptLink);
    }
}

void MonsterAIInteractBegin(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, SMONSTERINTERACT** pptHead)
{
    SMONSTERINTERACT* ptNode = sFindNode(pptHead, hPlayer);
    // Only OPENED moves on, so a repeated begin for the same node does not call NpcInteractBegin
    // again.
    if (ptNode != nullptr && ptNode->nState == MONINTERACT_OPENED)
    {
        ptNode->nState = MONINTERACT_ACTIVE;
        NpcInteractBegin(ptGame, hPlayer, hNpc);
    }
}

void MonsterAIInteractSetDone(HUNIT hNpc, HUNIT hPlayer)
{
    SMONSTERINTERACT* ptNode = sFindNode(sListOf(hNpc), hPlayer);
    // A talk still in OPENED cannot skip to DONE; it has to pass through MonsterAIInteractBegin
    // first.
    if (ptNode != nullptr && ptNode->nState == MONINTERACT_ACTIVE)
    {
        ptNode->nState = MONINTERACT_DONE;
    }
}

BOOL MonsterAIInteractIsDone(HUNIT hNpc, HUNIT hPlayer)
{
    const SMONSTERINTERACT* ptNode = sFindNode(sListOf(hNpc), hPlayer);
    return ptNode != nullptr && ptNode->nState == MONINTERACT_DONE ? 1 : 0;
}

BOOL MonsterAIInteractIsActive(HUNIT hNpc, HUNIT hPlayer)
{
    SMONSTERINTERACT** pptHead = sListOf(hNpc);
    if (pptHead == nullptr)
    {
        return 0;
    }
    const SMONSTERINTERACT* ptNode = sFindNode(pptHead, hPlayer);
    // A player without a node counts as active as long as the monster has a list, while a node
    // still below ACTIVE gives 0. The comparison relies on the numeric order of the states, so
    // DONE counts as active too if it stays above ACTIVE.
    return ptNode == nullptr || ptNode->nState >= MONINTERACT_ACTIVE ? 1 : 0;
}

void MonsterAINpcInteractStart(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, SMONSTERINTERACT** pptHead,
                               int32_t nFlag)
{
    // The player's type is checked before sMayTalkTo uses the unit, and the final lookup keeps the
    // list to one node per player.
    if (hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER || pptHead == nullptr ||
        !sMayTalkTo(ptGame, hPlayer, hNpc) || sFindNode(pptHead, hPlayer) != nullptr)
    {
        return;
    }
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    auto* ptNode =
        static_cast<SMONSTERINTERACT*>(SrvAllocGameMemory(ptGame, sizeof(SMONSTERINTERACT), __LINE__));
    PALU_ASSERT(ptNode != nullptr);
    // Read before the new node is linked, as the list is never empty after that. The first player
    // to talk passes 1 to NpcSendHireList, a second one joining passes 0.
    const bool bWasEmpty = *pptHead == nullptr;
    ptNode->dwPlayerId = UnitGetId(hPlayer);
    ptNode->nState = MONINTERACT_OPENED;
    ptNode->ptNext = *pptHead;
    *pptHead = ptNode;
    if (ptClient != nullptr)
    {
        NpcSendHireList(ClientGetGame(ptClient), ptClient, hNpc, bWasEmpty ? 1 : 0);
    }
    // Set even for a player without a client; only the messages below depend on one.
    SUnitSetInteract(hPlayer, UNIT_MONSTER, UnitGetId(hNpc));
    if (ptClient == nullptr)
    {
        return;
    }
    sSendNpcTexts(ptGame, ptClient, hPlayer, hNpc);
    QUESTSSendGameRecord(ptGame, ptClient);
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // bDifficulty indexes the record array, so it is bounded first; out of range or without player
    // info, a null record is passed on.
    SQUESTRECORD* ptRecord = ptInfo != nullptr && ptGame->bDifficulty < NUM_PLAYER_DIFFICULTIES
                                 ? ptInfo->ptQuestRecord[ptGame->bDifficulty]
                                 : nullptr;
    SCmdSendQuestData(ptClient, sgcQuestDataKindNpc, UnitGetId(hNpc), static_cast<uint8_t>(nFlag), ptRecord);
}

void MonsterAINpcInteractEnd(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, SMONSTERINTERACT** pptHead)
{
    // The quests are told even when the player has no node in this list.
    QUESTSNpcDeactivate(ptGame, hPlayer, hNpc);
    SMONSTERINTERACT** pptLink = sFindLink(pptHead, hPlayer);
    if (pptLink == nullptr)
    {
        return;
    }
    // Only a talk the client has begun leaves a store behind to drop.
    const bool bBegun = (*pptLink)->nState >= MONINTERACT_ACTIVE;
    sClearMonsterInteract(hPlayer);
    sUnlinkAndFree(ptGame, pptLink);
    // bBegun was read before the node was freed. The items go only when the list is now empty:
    // with two players talking, the first to leave keeps them for the other.
    if (bBegun && *pptHead == nullptr)
    {
        ProxyFreeNpcItems(ptGame, hNpc, hPlayer);
    }
}

void MonsterAIReleaseInteractions(SGAMEDATA* ptGame, HUNIT hNpc, PFNNPCRELEASE pfnOnRelease)
{
    SMONSTERINTERACT** pptHead = sListOf(hNpc);
    if (pptHead == nullptr)
    {
        return;
    }
    // The head is read afresh on each pass, so nodes added or removed by the callback are taken
    // into account.
    while (*pptHead != nullptr)
    {
        // The node leaves the list before the callback runs, so a callback
        // that ends interactions itself finds a consistent list.
        const uint32_t dwPlayerId = (*pptHead)->dwPlayerId;
        sUnlinkAndFree(ptGame, pptHead);
        HUNIT hPlayer = SUnitFindUnit(ptGame, UNIT_PLAYER, dwPlayerId);
        // The player no longer exists; the node is already freed, so there is nobody to notify.
        if (hPlayer == nullptr)
        {
            continue;
        }
        SCmdSendInteractEnd(UnitGetClient(hPlayer, __FILE__, __LINE__), UNIT_MONSTER, UnitGetId(hNpc));
        SUnitClearInteract(hPlayer);
        if (pfnOnRelease != nullptr)
        {
            pfnOnRelease(hPlayer);
        }
    }
}

BOOL MonsterAISetCommand(HUNIT hUnit, int32_t nCommand, int32_t nArg)
{
    SMONSTERDATA* ptData = sMonsterData(hUnit);
    // The row is looked up only when ptData is set, so the check on ptRow also covers the writes
    // to ptData below.
    const SMONSTERSTATS* ptRow = ptData != nullptr ? DataTablesGetMonStats(UnitGetClass(hUnit)) : nullptr;
    if (ptRow == nullptr || !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_SWITCHAI) || nCommand < 0 ||
        nCommand >= sgcNumAiCommands)
    {
        return 0;
    }
    // Replaces a command still pending; there is no queue. A refused call returns 0 above and
    // leaves the old command in place.
    ptData->nAiCommand = nCommand;
    ptData->nAiCommandArg = nArg;
    return 1;
}

int32_t MonsterAIGetCommand(HUNIT hUnit)
{
    const SMONSTERDATA* ptData = sMonsterData(hUnit);
    // 0 is also what MonsterAIClearCommand stores and a valid command number, so the result alone
    // does not tell these cases apart.
    return ptData != nullptr ? ptData->nAiCommand : 0;
}

int32_t MonsterAIGetCommandArg(HUNIT hUnit)
{
    const SMONSTERDATA* ptData = sMonsterData(hUnit);
    return ptData != nullptr ? ptData->nAiCommandArg : 0;
}

void MonsterAIClearCommand(HUNIT hUnit)
{
    if (SMONSTERDATA* ptData = sMonsterData(hUnit))
    {
        ptData->nAiCommand = 0;
        ptData->nAiCommandArg = 0;
    }
}
