#pragma once
// Stand-ins for the player and save services that joining, leaving and the
// network pump call: the character loader and saver, the client-command
// chart and the save checksum. Each keeps the name and arguments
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
// The save checksum: a stand-in sum over the bytes (each rotated in),
// until the character save format brings its own.
uint32_t PLAYERSAVEChecksum(const void* pData, int32_t nSize);
