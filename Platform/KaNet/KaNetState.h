#pragma once
// The transport's state, shared by the queue operations and the TCP side.
// Everything in it is guarded by tMutex.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "Platform/KaNet/KaNet.h"

struct SKANETTCP;

struct SKANETSTATE
{
    std::mutex tMutex;
    // Signalled when a receive queue gets a message.
    std::condition_variable tArrived;
    std::deque<std::vector<uint8_t>> tIncoming[KANET_NUM_CHANNELS];
    std::map<std::pair<int, uint32_t>, std::deque<std::vector<uint8_t>>> tOutboxes;
    std::map<uint32_t, uint32_t> tGameKeys;
    std::set<uint32_t> tClosed;
    std::set<uint32_t> tRemoved;
    int nRefuseSends = 0;
    int nSendFailures = 0;
    PFNKANETREMOVECLIENT pfnRemoveClient = nullptr;
    // The TCP side while it runs; the operations then reach its connections.
    SKANETTCP* ptTcp = nullptr;
};

SKANETSTATE& KaNetGetState();

// The TCP side of the operations, each called with tMutex held and ptTcp set.
int KaNetTcpSendLocked(SKANETSTATE& tState, int nChannel, uint32_t dwClientId, const void* pData,
                       int nLength);
void KaNetTcpRemoveLocked(SKANETSTATE& tState, uint32_t dwClientId);
void KaNetTcpCloseLocked(SKANETSTATE& tState, uint32_t dwClientId);
void KaNetTcpSetGameKeyLocked(SKANETSTATE& tState, uint32_t dwClientId, uint32_t dwGameKey);
uint32_t KaNetTcpGetGameKeyLocked(SKANETSTATE& tState, uint32_t dwClientId);
// The pump took one of the client's messages off a receive queue.
void KaNetTcpMessageTakenLocked(SKANETSTATE& tState, uint32_t dwClientId);
