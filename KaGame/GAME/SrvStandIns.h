#pragma once
// Stand-ins for the player and save services that joining, leaving and the
// network pump call: the character loader and saver, the client-command
// chart, and the character save transfer. Each keeps the name and arguments
// its callers use and does the least that lets clients join and leave
// without player units (documented per function).
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

// The character loader: no player unit is made yet; 0 (loaded) with *phUnit NULL.
int32_t PLAYERSAVELoadPlayer(SGAMEDATA* ptGame, SCLIENT* ptClient, const char* szName, HUNIT* phUnit);
// The character saver: without a player unit there is nothing to save (FALSE).
BOOL PLAYERSAVESaveCharacter(SGAMEDATA* ptGame, SCLIENT* ptClient, BOOL bSaveFlag);
// The client-command chart: no command is known yet; every message is taken (0).
int32_t PlayerMsgDispatch(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nLength);
// The save upload: appends a chunk to the client's save data under the
// id-table lock; TRUE when the chunk completed the save. The caller has
// checked that the chunk fits the upload's total.
BOOL ClientAppendSaveData(uint32_t dwClientId, const void* pData, int32_t nSize, int32_t nTotalSize,
                          BOOL bUnlock);
// The save download: no saver fills a save to send yet; nothing to do.
void SrvSendSaveChunk(SGAMEDATA* ptGame, SCLIENT* ptClient);
// Whether the client is sending its save: the flag and the data.
BOOL ClientIsSendingSave(SCLIENT* ptClient);
