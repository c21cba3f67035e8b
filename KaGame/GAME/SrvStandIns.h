#pragma once
// Exports whose work belongs to the network pump and to joining and leaving
// games, which come later. Until then they keep their ordinals with the
// answers of a server that has no clients (documented per function).
#include <cstdint>

#include "Platform/Win32/Win32.h"

// Leaves every message in the transport's queues: the system, game and
// monitor messages are read by the pump of the client records.
void SrvPumpNetwork();
// No client waits for a character: every chunk is refused (0).
uint32_t SrvRecvDatabaseCharacter(uint32_t dwClientId, const void* pData, uint32_t dwChunkLength,
                                  uint32_t dwTotalSize, BOOL bFailed, uint32_t dwAssembler,
                                  void* pCharacterKey, uint32_t dwToken);
// No client is in a game: nothing to remove.
void SrvRemoveLeavingClient(uint32_t dwClientId);
// No client has the name: 0.
BOOL SrvDisconnectClientByName(const char* szCharName, uint8_t bReason);
