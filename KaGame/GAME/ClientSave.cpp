// Character save transfer: chunked uploads into the client record and the
// chunked download of a finished save to the client.
#include "KaGame/GAME/ClientSave.h"

#include <cstring>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "Platform/KaNet/KaNet.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Carries character saves through one buffer in the client record, for uploads and downloads
// alike. An upload fills the buffer chunk by chunk under the id-table lock and computes the
// checksum when the last byte is in. For a download the buffer is set, ClientBeginSaveSend raises
// the sending flag, and repeated SrvSendSaveChunk calls drain it. Both directions share nOpenSize:
// bytes received so far for the one, length to send for the other. ClientFreeSaveBuffer ends
// either transfer, and since ClientSetSaveBuffer calls it, the buffer must be set before the send
// begins.
constexpr int SRVLOG_LEVEL_LOAD = 7;
constexpr int32_t SAVE_SEND_REFUSALS = 3;

void sCheckClient(SCLIENT* ptClient)
{
    PALU_ASSERT_TEXT(ptClient != nullptr, "ptClient");
}

} // namespace

// A return of 0 does not tell a dropped chunk from an accepted one that leaves the save
// incomplete.
BOOL ClientAppendSaveData(uint32_t dwClientId, const void* pData, int32_t nSize, int32_t nTotalSize,
                          BOOL bUnlock)
{
    if (!ClientTablesReady() || (pData == nullptr && nSize != 0) || nSize < 0 || nTotalSize <= 0 ||
        nTotalSize > CHARACTER_SAVE_LARGEST)
    {
        return 0;
    }
    const CCriticalSectionGuard tGuard(ClientGetIdTableLock());
    SCLIENT* ptClient = ClientFindInIdTable(dwClientId);
    if (ptClient == nullptr)
    {
        return 0;
    }
    // The first chunk of an upload, empty or not, sets its total.
    if (ptClient->nSaveTotal == 0)
    {
        // Resets nOpenSize as well, so the first chunk lands at offset 0 whatever the record held
        // before.
        ClientFreeSaveBuffer(ptClient);
        ptClient->pSaveData = static_cast<uint8_t*>(
            SrvAllocGameMemory(ptClient->ptGame, static_cast<size_t>(nTotalSize), __LINE__));
        ptClient->nSaveTotal = nTotalSize;
    }
    // A chunk of another upload, or one that would run past the total, is dropped.
    if (ptClient->pSaveData == nullptr || nTotalSize != ptClient->nSaveTotal ||
        nSize > ptClient->nSaveTotal - ptClient->nOpenSize)
    {
        // With a total of 1000 and 900 bytes held, a chunk of 100 fits and one of 101 is dropped.
        // The total stays set after completion, so another upload can start only after
        // ClientFreeSaveBuffer.
        return 0;
    }
    if (nSize > 0)
    {
        memcpy(ptClient->pSaveData + ptClient->nOpenSize, pData, static_cast<size_t>(nSize));
    }
    // The count is also the write offset of the next chunk; chunks carry no position and must
    // arrive in order.
    ptClient->nOpenSize += nSize;
    ptClient->dwUnlockOnLeave = static_cast<uint32_t>(bUnlock);
    if (ptClient->nOpenSize < ptClient->nSaveTotal)
    {
        return 0;
    }
    ptClient->dwStateFlags |= CLIENTSTATEFLAG_UPLOAD_DONE;
    ptClient->dwSaveChecksum = PLAYERSAVEChecksum(ptClient->pSaveData, ptClient->nOpenSize);
    SrvLog(SRVLOG_LEVEL_LOAD, "[LOAD]   CKSUM:%08X len:%-4d %s", ptClient->dwSaveChecksum,
           ptClient->nOpenSize, ptClient->szName);
    return 1;
}

uint8_t* ClientGetSaveBuffer(SCLIENT* ptClient)
{
    sCheckClient(ptClient);
    return ptClient->pSaveData;
}

int32_t ClientGetSaveSize(SCLIENT* ptClient)
{
    sCheckClient(ptClient);
    return ptClient->nOpenSize;
}

void ClientSetSaveBuffer(SCLIENT* ptClient, const void* pData, int32_t nLen)
{
    sCheckClient(ptClient);
    // The old buffer goes before the copy, so pData must not point into it. The checksum is left
    // as it was.
    ClientFreeSaveBuffer(ptClient);
    if (nLen <= 0)
    {
        return;
    }
    ptClient->pSaveData =
        static_cast<uint8_t*>(SrvAllocGameMemory(ptClient->ptGame, static_cast<size_t>(nLen), __LINE__));
    memcpy(ptClient->pSaveData, pData, static_cast<size_t>(nLen));
    ptClient->nOpenSize = nLen;
    ptClient->nSaveTotal = nLen;
}

uint32_t ClientGetSaveChecksum(SCLIENT* ptClient)
{
    sCheckClient(ptClient);
    return ptClient->dwSaveChecksum;
}

void ClientSetSaveChecksum(SCLIENT* ptClient, uint32_t dwChecksum)
{
    sCheckClient(ptClient);
    ptClient->dwSaveChecksum = dwChecksum;
}

void ClientBeginSaveSend(SCLIENT* ptClient)
{
    sCheckClient(ptClient);
    ptClient->nSendDelay = CLIENT_SAVE_SEND_DELAY;
    ptClient->nSendOffset = 0;
    ptClient->dwStateFlags |= CLIENTSTATEFLAG_SENDING_SAVE;
}

BOOL ClientIsSendingSave(SCLIENT* ptClient)
{
    // Both are needed: a send begun without a buffer counts as no send at all.
    return (ptClient->dwStateFlags & CLIENTSTATEFLAG_SENDING_SAVE) != 0 && ptClient->pSaveData != nullptr;
}

void ClientFreeSaveBuffer(SCLIENT* ptClient)
{
    sCheckClient(ptClient);
    if (ptClient->pSaveData != nullptr)
    {
        SrvFreeGameMemory(ptClient->ptGame, ptClient->pSaveData, __LINE__);
        ptClient->pSaveData = nullptr;
    }
    ptClient->nOpenSize = 0;
    ptClient->nSaveTotal = 0;
    ptClient->nSendOffset = 0;
    ptClient->nSendDelay = 0;
    ptClient->dwStateFlags &= ~CLIENTSTATEFLAG_SENDING_SAVE;
}

BOOL SrvSendSaveChunk(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    if (ptClient == nullptr || !ClientIsSendingSave(ptClient))
    {
        return 1;
    }
    if (ptClient->nSendDelay > 0)
    {
        --ptClient->nSendDelay;
        return 1;
    }
    // Set before the send, so a refused chunk also waits five calls before the same bytes are
    // tried again.
    ptClient->nSendDelay = CLIENT_SAVE_SEND_DELAY;
    const int32_t nLeft = ptClient->nOpenSize - ptClient->nSendOffset;
    if (nLeft <= 0)
    {
        // Nothing left to send: the transfer is over.
        ClientFreeSaveBuffer(ptClient);
        return 1;
    }
    // A save of 600 bytes goes out as 255, 255 and 90.
    const int32_t nChunk = nLeft < CLIENT_SAVE_CHUNK_MAX ? nLeft : CLIENT_SAVE_CHUNK_MAX;
    uint8_t bPacket[CLIENT_SAVE_CHUNK_HEADER + CLIENT_SAVE_CHUNK_MAX] = {SCMD_SAVE_CHUNK};
    SCmdPutByte(bPacket, 1, static_cast<uint32_t>(nChunk));
    SCmdPutByte(bPacket, 2, ptClient->nSendOffset == 0 ? 1 : 0);
    SCmdPutDword(bPacket, 3, static_cast<uint32_t>(ptClient->nOpenSize));
    memcpy(bPacket + CLIENT_SAVE_CHUNK_HEADER, ptClient->pSaveData + ptClient->nSendOffset,
           static_cast<size_t>(nChunk));
    if (KaNetSendToClient(KANET_CHANNEL_SYSTEM, ptClient->dwClientId, bPacket,
                          CLIENT_SAVE_CHUNK_HEADER + nChunk) > 0)
    {
        ptClient->nSendOffset += nChunk;
        if (ptClient->nSendOffset >= ptClient->nOpenSize)
        {
            ClientFreeSaveBuffer(ptClient);
        }
        ptClient->nSendFailures = 0;
        return 1;
    }
    if (++ptClient->nSendFailures < SAVE_SEND_REFUSALS)
    {
        return 1;
    }
    // Freed while the record still exists; the disconnect frees the record itself.
    ClientFreeSaveBuffer(ptClient);
    SrvDisconnectClient(ptGame, ptClient, 0);
    return 0;
}

BOOL SrvSendWholeSave(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    // Runs through the delay steps too, without waiting: six calls per chunk. A failed step must
    // return before the condition reads the freed record.
    while (ClientIsSendingSave(ptClient))
    {
        if (!SrvSendSaveChunk(ptGame, ptClient))
        {
            return 0;
        }
    }
    return 1;
}
