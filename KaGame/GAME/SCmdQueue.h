#pragma once
// The send queue of a client: server commands are appended to a chain of
// 512-byte packet buffers that the send step hands whole to the transport;
// the position block written into the oldest buffer before it goes; and the
// few connection-level commands that go to the transport directly.
#include <cstddef>
#include <cstdint>

#include "KaGame/GAME/SCmdLengths.h"

#include "KaHeaders/KaTypes.h"

struct SCLIENT;

constexpr int PACKET_BUFFER_SIZE = 512;
// The position block adds a 4-byte head and 9 trailing zero bytes to its entries.
constexpr int UNIT_UPDATE_OVERHEAD = 13;
constexpr int UNIT_UPDATE_ENTRY_SIZE = 9;
constexpr int UNIT_UPDATE_ROOM = PACKET_BUFFER_SIZE - UNIT_UPDATE_OVERHEAD;

// Server command ids that this file builds.
constexpr uint8_t SCMD_UNIT_UPDATES = 0x16;
constexpr uint8_t SCMD_GAME_EXIT = 0x06;
constexpr uint8_t SCMD_CONNECTION_END = 0xAF;
constexpr uint8_t SCMD_GAME_LIST_ENTRY = 0xB1;
constexpr uint8_t SCMD_SAVE_CHUNK = 0xB2;
constexpr uint8_t SCMD_JOIN_ERROR = 0xB3;

// System bytes (one-byte server commands).
constexpr uint8_t SYSBYTE_GAME_INIT_DONE = 0x00;
constexpr uint8_t SYSBYTE_ACT_INIT_DONE = 0x02;
constexpr uint8_t SYSBYTE_IN_GAME = 0x04;
constexpr uint8_t SYSBYTE_GAME_END = 0x05;
constexpr uint8_t SYSBYTE_GAME_EXIT = 0x06;

// The game-list entry: a name of 16 bytes, then the client count and the game
// id; the list ends with this game id.
constexpr int GAME_LIST_ENTRY_SIZE = SCMD_LENGTH<SCMD_GAME_LIST_ENTRY>;
constexpr uint16_t GAME_LIST_END_ID = 0xFFFF;

struct SPACKETBUFFER
{
    uint32_t dwUsed;
    uint8_t bData[PACKET_BUFFER_SIZE];
    SPACKETBUFFER* ptNext;
};

// Appends a packet of at most 512 bytes (nothing for a NULL client).
void SCmdQueuePacket(SCLIENT* ptClient, const void* pData, int nLen);
// Appends a command whose id (byte 0) has a fixed length; the length given
// must be the table's, else the builder is at fault and the process ends.
void SCmdQueueFixed(SCLIENT* ptClient, const uint8_t* pPacket, int nLen);
template <size_t nSize> void SCmdQueueFixed(SCLIENT* ptClient, const uint8_t (&bPacket)[nSize])
{
    SCmdQueueFixed(ptClient, bPacket, static_cast<int>(nSize));
}
void ClientQueueBuffer(SCLIENT* ptClient, SPACKETBUFFER* ptBuffer);
SPACKETBUFFER* ClientPopBuffer(SCLIENT* ptClient);
void ClientPushBufferFront(SCLIENT* ptClient, SPACKETBUFFER* ptBuffer);
SPACKETBUFFER* ClientGetFirstBuffer(SCLIENT* ptClient);
SPACKETBUFFER* ClientGetLastBuffer(SCLIENT* ptClient);
// Puts a sent buffer at the head of the spare list, emptied.
void ClientSpareBuffer(SCLIENT* ptClient, SPACKETBUFFER* ptBuffer);
// Frees every buffer of the client, queued and spare (unsent packets are dropped).
void ClientFreeBuffers(SCLIENT* ptClient);

// The position block: the entries that fit the head buffer, the nearest
// players picked, and packet 0x16 written at the end of the head buffer.
int ClientGetUpdateRoom(SCLIENT* ptClient);
void ClientSelectNearbyPlayers(SCLIENT* ptClient, int nUpdateSize);
void SCmdWriteUnitUpdates(SCLIENT* ptClient);

// One-byte packet on the queue.
void SCmdSendSysByte(SCLIENT* ptClient, uint8_t bCommand);

// Direct sends: one transport call each, the result ignored.
void SCmdSendGameListEntry(uint32_t dwClientId, uint16_t wGameId, uint16_t wClientCount,
                           const char* szGameName);
void SCmdSendConnectionEnd(uint32_t dwClientId);
void SCmdSendGameExitDirect(uint32_t dwClientId);
void SCmdSendJoinError(uint32_t dwClientId, uint32_t dwErrorCode);
