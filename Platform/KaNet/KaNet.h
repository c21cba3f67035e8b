#pragma once
// The network transport as in-process queues: the host (or a test) plays the
// clients, fills the three receive queues and reads what the server sent to
// each client on each channel.
#include <cstdint>
#include <vector>

// Channels of KaNetSendToClient.
constexpr int KANET_CHANNEL_SYSTEM = 0;
constexpr int KANET_CHANNEL_GAME = 1;
constexpr int KANET_CHANNEL_MONITOR = 2;
constexpr int KANET_NUM_CHANNELS = 3;

// The largest message a receive takes, the client id included.
constexpr int KANET_MAX_MESSAGE = 512;

using PFNKANETREMOVECLIENT = void (*)(uint32_t dwClientId, const char* szFile, int nLine);

// Server side: the operations the games call.
int KaNetReceiveSystemMessage(void* pBuffer, int nSize);
int KaNetReceiveGameMessage(void* pBuffer, int nSize);
int KaNetReceiveMonitorMessage(void* pBuffer, int nSize);
// Bytes accepted, 0 when refused (the message stays with the caller).
int KaNetSendToClient(int nChannel, uint32_t dwClientId, const void* pData, int nLength);
void KaNetReportSendFailure();
void KaNetSetClientGameKey(uint32_t dwClientId, uint32_t dwGameKey);
uint32_t KaNetGetClientGameKey(uint32_t dwClientId);
void KaNetRemoveClient(uint32_t dwClientId, const char* szFile, int nLine);
void KaNetCloseClient(uint32_t dwClientId);
void KaNetSetRemoveClientCallback(PFNKANETREMOVECLIENT pfnCallback);
void KaNetGetClientInfo(uint32_t dwConnectionId, void* pBuffer, int nSize);

// Harness side: the scripted clients and the tests.
// A new connection under the id, as the TCP side gives every connection an
// id of its own: what an earlier connection under it left (removed or closed
// by the server, its key, its unread messages) is forgotten. A connection
// still open is kept as it is.
void KaNetOpenClient(uint32_t dwClientId);
// Queues a message from a client on a receive queue (a channel number above).
void KaNetQueueIncoming(int nChannel, uint32_t dwClientId, const void* pData, int nLength);
// Takes the oldest message sent to a client on a channel; false when none.
bool KaNetTakeOutgoing(int nChannel, uint32_t dwClientId, std::vector<uint8_t>* pvMessage);
// Refuses the next nCount sends.
void KaNetRefuseSends(int nCount);
int KaNetGetSendFailureCount();
bool KaNetIsClientClosed(uint32_t dwClientId);
bool KaNetIsClientRemoved(uint32_t dwClientId);
// Asks for a connection to go: calls the remove-client callback from another
// thread and waits for it, as the transport does when a connection drops.
void KaNetDropClient(uint32_t dwClientId, const char* szFile, int nLine);
// Forgets every queue, key, switch and the callback.
void KaNetReset();
