#pragma once
// Character save transfer: a save arrives in chunks (from the host or from
// the client itself) and is collected in the client record until complete;
// in the games that keep characters on the client, a finished save goes back
// to the client in chunks of at most 255 bytes on the system channel.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

constexpr int32_t CLIENT_SAVE_CHUNK_MAX = 255;
constexpr int CLIENT_SAVE_CHUNK_HEADER = 7;
// Send steps skipped between two chunks.
constexpr int32_t CLIENT_SAVE_SEND_DELAY = 5;

// Appends a chunk under the id-table lock; TRUE when it completed the save.
// The first chunk (even an empty one) fixes the upload's total; a chunk that
// announces another total or does not fit in it is dropped (FALSE), as is a
// total outside 1..CHARACTER_SAVE_LARGEST.
BOOL ClientAppendSaveData(uint32_t dwClientId, const void* pData, int32_t nSize, int32_t nTotalSize,
                          BOOL bUnlock);
uint8_t* ClientGetSaveBuffer(SCLIENT* ptClient);
int32_t ClientGetSaveSize(SCLIENT* ptClient);
// Replaces the save data by a copy of the bytes.
void ClientSetSaveBuffer(SCLIENT* ptClient, const void* pData, int32_t nLen);
uint32_t ClientGetSaveChecksum(SCLIENT* ptClient);
void ClientSetSaveChecksum(SCLIENT* ptClient, uint32_t dwChecksum);
void ClientBeginSaveSend(SCLIENT* ptClient);
BOOL ClientIsSendingSave(SCLIENT* ptClient);
void ClientFreeSaveBuffer(SCLIENT* ptClient);
// One step of the download: a chunk every sixth call; three refused chunks
// in a row end the transfer and disconnect the client. FALSE when the client
// was disconnected: its record is freed and the caller must not touch it.
BOOL SrvSendSaveChunk(SGAMEDATA* ptGame, SCLIENT* ptClient);
// Sends the rest of the client's save at once; FALSE when the client was
// disconnected on the way (its record freed).
BOOL SrvSendWholeSave(SGAMEDATA* ptGame, SCLIENT* ptClient);
