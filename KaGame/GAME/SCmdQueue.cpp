// The send queue of a client, the position block and the direct sends.
#include "KaGame/GAME/SCmdQueue.h"

#include <cstring>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmdWire.h"
#include "Platform/KaNet/KaNet.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

// The head holds the command id at 0, a 16-bit length at 1 and the entry count at 3, so the first
// entry starts at byte 4.
constexpr int UNIT_UPDATE_HEAD = 4;
constexpr int GAME_LIST_NAME_OFFSET = 1;
// Bytes before this offset that the name copy does not reach stay zero from the array's
// initialiser.
constexpr int GAME_LIST_COUNT_OFFSET = 49;
constexpr int GAME_LIST_ID_OFFSET = 51;

// Prefers the buffer spared last over a new one from the pool, so a client that keeps sending
// reuses its own buffers.
SPACKETBUFFER* sTakeSpareOrNew(SCLIENT* ptClient)
{
    SPACKETBUFFER* ptBuffer = ptClient->ptBufferSpare;
    if (ptBuffer != nullptr)
    {
        ptClient->ptBufferSpare = ptBuffer->ptNext;
        // The spare head must have moved on before this, because the wipe also clears ptNext.
        std::memset(ptBuffer, 0, sizeof(*ptBuffer));
        return ptBuffer;
    }
    ptBuffer =
        static_cast<SPACKETBUFFER*>(PaluAllocPoolMemory(nullptr, sizeof(SPACKETBUFFER), __FILE__, __LINE__));
    PALU_ASSERT(ptBuffer != nullptr);
    return ptBuffer;
}

void sFreeChain(SPACKETBUFFER* ptBuffer)
{
    while (ptBuffer != nullptr)
    {
        // The link is read first, since the buffer's memory is gone after the free.
        SPACKETBUFFER* ptNext = ptBuffer->ptNext;
        PaluFreePoolMemory(nullptr, ptBuffer, __FILE__, __LINE__);
        ptBuffer = ptNext;
    }
}

// A kept player of the position block: its distance and entry.
struct SNEARPLAYER
{
    int32_t nDistance;
    SCLIENTUPDATE tEntry;
};

// Keeps the nearest nLimit players in ascending distance; a later player at
// an equal distance goes before the earlier ones.
void sKeepNearest(SNEARPLAYER* ptKept, int* pnKept, int nLimit, const SNEARPLAYER& tNew)
{
    // nLimit must be at least 1, or the full test would read index -1. On a full list a newcomer
    // as far as the last one is refused, so the tie rule holds only for those that get in. With
    // limit 3 and distances 2, 5, 7, a new 7 is dropped, while a new 5 gives 2, 5 (new), 5.
    if (*pnKept == nLimit)
    {
        if (tNew.nDistance >= ptKept[*pnKept - 1].nDistance)
        {
            return;
        }
        // Drops the farthest player by count alone; the shift or the store below overwrites its
        // slot.
        --*pnKept;
    }
    int nAt = *pnKept;
    while (nAt > 0 && ptKept[nAt - 1].nDistance >= tNew.nDistance)
    {
        ptKept[nAt] = ptKept[nAt - 1];
        --nAt;
    }
    ptKept[nAt] = tNew;
    ++*pnKept;
}

} // namespace

// Appends at the tail without walking the chain. A null tail stands for an empty chain, so head
// and tail must become null together.
void ClientQueueBuffer(SCLIENT* ptClient, SPACKETBUFFER* ptBuffer)
{
    ptBuffer->ptNext = nullptr;
    if (ptClient->ptBufferTail == nullptr)
    {
        ptClient->ptBufferHead = ptBuffer;
    }
    else
    {
        ptClient->ptBufferTail->ptNext = ptBuffer;
    }
    ptClient->ptBufferTail = ptBuffer;
}

// Unlinks the oldest buffer and hands it to the caller, who must spare it, push it back or free
// it, since no list of the client holds it any more.
SPACKETBUFFER* ClientPopBuffer(SCLIENT* ptClient)
{
    SPACKETBUFFER* ptBuffer = ptClient->ptBufferHead;
    if (ptBuffer == nullptr)
    {
        return nullptr;
    }
    ptClient->ptBufferHead = ptBuffer->ptNext;
    // With a stale tail, the next SCmdQueuePacket would write into the buffer just popped.
    if (ptClient->ptBufferHead == nullptr)
    {
        ptClient->ptBufferTail = nullptr;
    }
    ptBuffer->ptNext = nullptr;
    return ptBuffer;
}

// Leaves dwUsed and the data alone, so a popped buffer can go back in front and keep its place in
// the sending order.
void ClientPushBufferFront(SCLIENT* ptClient, SPACKETBUFFER* ptBuffer)
{
    ptBuffer->ptNext = ptClient->ptBufferHead;
    ptClient->ptBufferHead = ptBuffer;
    if (ptClient->ptBufferTail == nullptr)
    {
        ptClient->ptBufferTail = ptBuffer;
    }
}

SPACKETBUFFER* ClientGetFirstBuffer(SCLIENT* ptClient)
{
    return ptClient->ptBufferHead;
}

SPACKETBUFFER* ClientGetLastBuffer(SCLIENT* ptClient)
{
    return ptClient->ptBufferTail;
}

// The buffer must already be off the queue, because its link is reused for the spare list. Its
// bytes are wiped later, when sTakeSpareOrNew takes it again.
void ClientSpareBuffer(SCLIENT* ptClient, SPACKETBUFFER* ptBuffer)
{
    ptBuffer->dwUsed = 0;
    ptBuffer->ptNext = ptClient->ptBufferSpare;
    ptClient->ptBufferSpare = ptBuffer;
}

// Clearing all three pointers makes a second call harmless and lets the queue start afresh.
void ClientFreeBuffers(SCLIENT* ptClient)
{
    sFreeChain(ptClient->ptBufferHead);
    sFreeChain(ptClient->ptBufferSpare);
    ptClient->ptBufferHead = nullptr;
    ptClient->ptBufferTail = nullptr;
    ptClient->ptBufferSpare = nullptr;
}

// Looks at the tail alone, so packets keep their order and gaps in earlier buffers stay unused.
// With 500 bytes used, a 12-byte packet still fits exactly, while one of 13 opens a new buffer.
void SCmdQueuePacket(SCLIENT* ptClient, const void* pData, int nLen)
{
    if (ptClient == nullptr || nLen <= 0)
    {
        return;
    }
    // A packet never spans two buffers.
    PALU_ASSERT(nLen <= PACKET_BUFFER_SIZE);
    SPACKETBUFFER* ptBuffer = ptClient->ptBufferTail;
    if (ptBuffer == nullptr || ptBuffer->dwUsed + static_cast<uint32_t>(nLen) > PACKET_BUFFER_SIZE)
    {
        ptBuffer = sTakeSpareOrNew(ptClient);
        ClientQueueBuffer(ptClient, ptBuffer);
    }
    std::memcpy(ptBuffer->bData + ptBuffer->dwUsed, pData, static_cast<size_t>(nLen));
    ptBuffer->dwUsed += static_cast<uint32_t>(nLen);
}

void SCmdQueueFixed(SCLIENT* ptClient, const uint8_t* pPacket, int nLen)
{
    PALU_ASSERT(nLen == SCmdFixedLength(pPacket[0]));
    SCmdQueuePacket(ptClient, pPacket, nLen);
}

void SCmdSendSysByte(SCLIENT* ptClient, uint8_t bCommand)
{
    SCmdQueuePacket(ptClient, &bCommand, 1);
}

// Counts whole entries that fit beside the 13 bytes of overhead. An empty queue gives 499 / 9 =
// 55, a head with 400 bytes used gives 99 / 9 = 11, and one with 495 used gives 0.
int ClientGetUpdateRoom(SCLIENT* ptClient)
{
    const SPACKETBUFFER* ptHead = ptClient->ptBufferHead;
    const int nUsed = ptHead != nullptr ? static_cast<int>(ptHead->dwUsed) : 0;
    const int nRoom = UNIT_UPDATE_ROOM - nUsed;
    return nRoom > 0 ? nRoom / UNIT_UPDATE_ENTRY_SIZE : 0;
}

// Fills tUpdates and nUpdates for SCmdWriteUnitUpdates, so it has to run first. nUpdateSize is a
// number of entries, the unit that ClientGetUpdateRoom returns.
void ClientSelectNearbyPlayers(SCLIENT* ptClient, int nUpdateSize)
{
    HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    if (hPlayer == nullptr)
    {
        return;
    }
    PALU_ASSERT_TEXT(ptClient->hRoom != nullptr, "ptClient->hRoom");
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(ptClient->hRoom, &phRooms, &nRooms);
    PALU_ASSERT_TEXT(phRooms != nullptr, "phRoom");
    const int32_t nX = UnitGetPosX(hPlayer);
    const int32_t nY = UnitGetPosY(hPlayer);
    SNEARPLAYER tKept[MAX_UPDATES];
    const int nLimit = nUpdateSize < MAX_UPDATES ? nUpdateSize : MAX_UPDATES;
    int nKept = 0;
    // The nLimit test keeps sKeepNearest from being called with no room for even one player.
    for (int32_t nRoom = 0; nRoom < nRooms && nLimit > 0; ++nRoom)
    {
        for (SUNIT* ptUnit = phRooms[nRoom] != nullptr ? phRooms[nRoom]->ptUnitFirst : nullptr;
             ptUnit != nullptr; ptUnit = ptUnit->ptRoomNext)
        {
            if (ptUnit->eType != UNIT_PLAYER)
            {
                continue;
            }
            const int32_t nUnitX = UnitGetPosX(ptUnit);
            const int32_t nUnitY = UnitGetPosY(ptUnit);
            // The distance is the sum of both axis differences, without a square root: from (100,
            // 100) to (103, 96) it is 3 + 4 = 7.
            const int32_t nDx = nUnitX > nX ? nUnitX - nX : nX - nUnitX;
            const int32_t nDy = nUnitY > nY ? nUnitY - nY : nY - nUnitY;
            const SNEARPLAYER tNear = {nDx + nDy,
                                       {static_cast<uint8_t>(ptUnit->eType), ptUnit->dwUnitId,
                                        static_cast<uint16_t>(nUnitX), static_cast<uint16_t>(nUnitY)}};
            sKeepNearest(tKept, &nKept, nLimit, tNear);
        }
    }
    for (int nEntry = 0; nEntry < nKept; ++nEntry)
    {
        ptClient->tUpdates[nEntry] = tKept[nEntry].tEntry;
    }
    ptClient->nUpdates = nKept;
}

// Writes into the head buffer, not the tail, so it bypasses SCmdQueuePacket. The selection must
// have been sized for the head as it stands now, or the assert ends the call.
void SCmdWriteUnitUpdates(SCLIENT* ptClient)
{
    SPACKETBUFFER* ptHead = ptClient->ptBufferHead;
    const int nEntries = ptClient->nUpdates;
    if (ptHead == nullptr || nEntries <= 0)
    {
        return;
    }
    // Two entries give 13 + 18 = 31 bytes, trailing zeros included.
    const int nLength = UNIT_UPDATE_OVERHEAD + UNIT_UPDATE_ENTRY_SIZE * nEntries;
    PALU_ASSERT(ptHead->dwUsed + static_cast<uint32_t>(nLength) <= PACKET_BUFFER_SIZE);
    uint8_t* pbAt = ptHead->bData + ptHead->dwUsed;
    std::memset(pbAt, 0, static_cast<size_t>(nLength));
    SCmdPutByte(pbAt, 0, SCMD_UNIT_UPDATES);
    SCmdPutWord(pbAt, 1, static_cast<uint32_t>(nLength));
    SCmdPutByte(pbAt, 3, static_cast<uint32_t>(nEntries));
    for (int nEntry = 0; nEntry < nEntries; ++nEntry)
    {
        const SCLIENTUPDATE& tEntry = ptClient->tUpdates[nEntry];
        // An entry is a 5-byte unit reference and two words, so entry 1 starts at 4 + 9 = 13.
        const int nAt = UNIT_UPDATE_HEAD + UNIT_UPDATE_ENTRY_SIZE * nEntry;
        SCmdPutUnitRef(pbAt, nAt, tEntry.bUnitType, tEntry.dwUnitId);
        SCmdPutWord(pbAt, nAt + 5, tEntry.wX);
        SCmdPutWord(pbAt, nAt + 7, tEntry.wY);
    }
    ptHead->dwUsed += static_cast<uint32_t>(nLength);
}

// Goes straight to the transport by client id, so it needs no SCLIENT and no queue. A null name is
// sent as an empty one.
void SCmdSendGameListEntry(uint32_t dwClientId, uint16_t wGameId, uint16_t wClientCount,
                           const char* szGameName)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_GAME_LIST_ENTRY>] = {SCMD_GAME_LIST_ENTRY};
    TesselCopyString(reinterpret_cast<char*>(bPacket + GAME_LIST_NAME_OFFSET),
                     szGameName != nullptr ? szGameName : "", CLIENT_NAME_SIZE);
    SCmdPutWord(bPacket, GAME_LIST_COUNT_OFFSET, wClientCount);
    SCmdPutWord(bPacket, GAME_LIST_ID_OFFSET, wGameId);
    KaNetSendToClient(KANET_CHANNEL_SYSTEM, dwClientId, bPacket, sizeof(bPacket));
}

void SCmdSendConnectionEnd(uint32_t dwClientId)
{
    const uint8_t bPacket = SCMD_CONNECTION_END;
    KaNetSendToClient(KANET_CHANNEL_SYSTEM, dwClientId, &bPacket, 1);
}

// Does not wait behind packets still in the client's queue, unlike a system byte sent with
// SCmdSendSysByte.
void SCmdSendGameExitDirect(uint32_t dwClientId)
{
    const uint8_t bPacket = SCMD_GAME_EXIT;
    KaNetSendToClient(KANET_CHANNEL_GAME, dwClientId, &bPacket, 1);
}

void SCmdSendJoinError(uint32_t dwClientId, uint32_t dwErrorCode)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_JOIN_ERROR>] = {SCMD_JOIN_ERROR};
    SCmdPutDword(bPacket, 1, dwErrorCode);
    KaNetSendToClient(KANET_CHANNEL_SYSTEM, dwClientId, bPacket, sizeof(bPacket));
}
