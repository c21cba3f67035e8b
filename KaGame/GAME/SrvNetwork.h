#pragma once
// The network pump: the client system messages (create, join, leave, upload,
// ping), the in-game client commands and the monitor requests.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

constexpr int NETPACKET_SIZE = 512;
constexpr int NETPACKET_HEAD = 4;

// The receive buffer: the sender's client id, then the message.
struct SNETPACKET
{
    uint32_t dwClientId;
    uint8_t bMessage[NETPACKET_SIZE - NETPACKET_HEAD];
};
static_assert(sizeof(SNETPACKET) == NETPACKET_SIZE);

// System message ids.
constexpr uint8_t KaCLTSYS_NEWGAME = 0x66;
constexpr uint8_t KaCLTSYS_JOINGAME = 0x67;
constexpr uint8_t KaCLTSYS_ENDGAME = 0x68;
constexpr uint8_t KaCLTSYS_JOINLIST = 0x69;
constexpr uint8_t KaCLTSYS_JOINACT = 0x6A;
constexpr uint8_t KaCLTSYS_OPENCHAR = 0x6B;
constexpr uint8_t KaCLTSYS_PING = 0x6C;
constexpr uint8_t KaCLTSYS_FORCEDISCONNECT = 0x6D;
constexpr uint8_t KaCLTSYS_IGNORED = 0x6E;
constexpr uint8_t KaCLTSYS_LEAVE = 0x6F;

// The smallest message of each layout, the id byte included.
constexpr int KaCLTSYS_NEWGAME_SIZE = 46;
constexpr int KaCLTSYS_JOINGAME_SIZE = 29;
constexpr int KaCLTSYS_OPENCHAR_SIZE = 6;
constexpr int KaCLTSYS_PING_SIZE = 9;

// Monitor requests and replies.
constexpr uint8_t MONITOR_STATISTICS = 1;
constexpr uint8_t MONITOR_STATISTICS_SHORT = 253;
constexpr uint8_t MONITOR_JOIN = 250;
constexpr uint8_t MONITOR_LEAVE = 251;
constexpr uint8_t MONITOR_INFO = 252;
constexpr int MONITOR_REPLY_SIZE = 16;
constexpr int MONITOR_STATISTICS_SIZE = 357;
constexpr int MONITOR_STATISTICS_SHORT_SIZE = 189;

void SrvPumpNetwork();
void ProcessCltSysMessage(const SNETPACKET* ptPacket, int nLength);
// A client command: dispatched under its game's lock, or, for a game run by the
// task queues, queued in the game's inbox for its next frame.
void ProcessClientMessage(const SNETPACKET* ptPacket, int nLength);
// Dispatches the commands queued in the game's inbox, oldest first (the game locked).
void SrvDispatchInbox(SGAMEDATA* ptGame);
void SrvProcessMonitorMessage(const SNETPACKET* ptPacket, int nLength);
void SrvProcessPing(uint32_t dwClientId, uint32_t dwTime1, uint32_t dwTime2);
void SrvSendGameList(uint32_t dwClientId);
// Monitors that joined and have not left.
int32_t SrvGetJoinedMonitors();
