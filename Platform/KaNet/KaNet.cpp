// The network transport over in-process queues, guarded by one lock. While
// the TCP side runs (KaNetTcp.cpp), sends, keys and removals reach its
// connections and its network thread fills the same receive queues.
#include "Platform/KaNet/KaNet.h"

#include <cstring>
#include <algorithm>
#include <thread>

#include "Platform/KaNet/KaNetState.h"
#include "Platform/KaNet/KaNetTcp.h"

SKANETSTATE& KaNetGetState()
{
    static SKANETSTATE stState;
    return stState;
}

namespace
{

SKANETSTATE& sState()
{
    return KaNetGetState();
}

int sReceive(int nChannel, void* pBuffer, int nSize)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    auto& tQueue = tState.tIncoming[nChannel];
    if (tQueue.empty() || pBuffer == nullptr || nSize <= 0)
    {
        return -1;
    }
    const std::vector<uint8_t> vMessage = std::move(tQueue.front());
    tQueue.pop_front();
    if (tState.ptTcp != nullptr && vMessage.size() >= 4)
    {
        uint32_t dwClientId = 0;
        std::memcpy(&dwClientId, vMessage.data(), sizeof(dwClientId));
        KaNetTcpMessageTakenLocked(tState, dwClientId);
    }
    // A message longer than the buffer is cut, never written past it.
    const int nLength = std::min(static_cast<int>(vMessage.size()), nSize);
    std::memcpy(pBuffer, vMessage.data(), static_cast<size_t>(nLength));
    return nLength;
}

bool sValidChannel(int nChannel)
{
    return nChannel >= 0 && nChannel < KANET_NUM_CHANNELS;
}

} // namespace

int KaNetReceiveSystemMessage(void* pBuffer, int nSize)
{
    return sReceive(KANET_CHANNEL_SYSTEM, pBuffer, nSize);
}

int KaNetReceiveGameMessage(void* pBuffer, int nSize)
{
    return sReceive(KANET_CHANNEL_GAME, pBuffer, nSize);
}

int KaNetReceiveMonitorMessage(void* pBuffer, int nSize)
{
    return sReceive(KANET_CHANNEL_MONITOR, pBuffer, nSize);
}

int KaNetSendToClient(int nChannel, uint32_t dwClientId, const void* pData, int nLength)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    if (!sValidChannel(nChannel) || pData == nullptr || nLength <= 0)
    {
        return 0;
    }
    if (tState.ptTcp != nullptr)
    {
        return KaNetTcpSendLocked(tState, nChannel, dwClientId, pData, nLength);
    }
    if (tState.tRemoved.count(dwClientId) != 0)
    {
        return 0;
    }
    if (tState.nRefuseSends > 0)
    {
        --tState.nRefuseSends;
        return 0;
    }
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    tState.tOutboxes[{nChannel, dwClientId}].emplace_back(pBytes, pBytes + nLength);
    return nLength;
}

void KaNetReportSendFailure()
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    ++tState.nSendFailures;
}

void KaNetSetClientGameKey(uint32_t dwClientId, uint32_t dwGameKey)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    if (tState.ptTcp != nullptr)
    {
        KaNetTcpSetGameKeyLocked(tState, dwClientId, dwGameKey);
        return;
    }
    tState.tGameKeys[dwClientId] = dwGameKey;
}

uint32_t KaNetGetClientGameKey(uint32_t dwClientId)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    if (tState.ptTcp != nullptr)
    {
        return KaNetTcpGetGameKeyLocked(tState, dwClientId);
    }
    const auto tFound = tState.tGameKeys.find(dwClientId);
    return tFound == tState.tGameKeys.end() ? 0 : tFound->second;
}

void KaNetRemoveClient(uint32_t dwClientId, const char*, int)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    if (tState.ptTcp != nullptr)
    {
        KaNetTcpRemoveLocked(tState, dwClientId);
        return;
    }
    tState.tRemoved.insert(dwClientId);
    tState.tGameKeys.erase(dwClientId);
}

void KaNetCloseClient(uint32_t dwClientId)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    if (tState.ptTcp != nullptr)
    {
        KaNetTcpCloseLocked(tState, dwClientId);
        return;
    }
    tState.tClosed.insert(dwClientId);
}

void KaNetSetRemoveClientCallback(PFNKANETREMOVECLIENT pfnCallback)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    tState.pfnRemoveClient = pfnCallback;
}

void KaNetGetClientInfo(uint32_t, void* pBuffer, int nSize)
{
    if (pBuffer != nullptr && nSize > 0)
    {
        std::memset(pBuffer, 0, static_cast<size_t>(nSize));
    }
}

void KaNetQueueIncoming(int nChannel, uint32_t dwClientId, const void* pData, int nLength)
{
    if (!sValidChannel(nChannel) || nLength < 0 || nLength + 4 > KANET_MAX_MESSAGE)
    {
        return;
    }
    std::vector<uint8_t> vMessage(4 + static_cast<size_t>(nLength));
    std::memcpy(vMessage.data(), &dwClientId, 4);
    if (nLength > 0)
    {
        std::memcpy(vMessage.data() + 4, pData, static_cast<size_t>(nLength));
    }
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    tState.tIncoming[nChannel].push_back(std::move(vMessage));
    tState.tArrived.notify_all();
}

bool KaNetTakeOutgoing(int nChannel, uint32_t dwClientId, std::vector<uint8_t>* pvMessage)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    const auto tFound = tState.tOutboxes.find({nChannel, dwClientId});
    if (tFound == tState.tOutboxes.end() || tFound->second.empty())
    {
        return false;
    }
    *pvMessage = std::move(tFound->second.front());
    tFound->second.pop_front();
    return true;
}

void KaNetRefuseSends(int nCount)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    tState.nRefuseSends = nCount;
}

int KaNetGetSendFailureCount()
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    return tState.nSendFailures;
}

bool KaNetIsClientClosed(uint32_t dwClientId)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    return tState.tClosed.count(dwClientId) != 0;
}

bool KaNetIsClientRemoved(uint32_t dwClientId)
{
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    return tState.tRemoved.count(dwClientId) != 0;
}

void KaNetDropClient(uint32_t dwClientId, const char* szFile, int nLine)
{
    PFNKANETREMOVECLIENT pfnCallback = nullptr;
    {
        SKANETSTATE& tState = sState();
        const std::lock_guard tLock(tState.tMutex);
        pfnCallback = tState.pfnRemoveClient;
    }
    // The callback runs on the transport's own thread, never the caller's.
    std::thread tThread(
        [=]
        {
            if (pfnCallback != nullptr)
            {
                pfnCallback(dwClientId, szFile, nLine);
            }
            else
            {
                KaNetRemoveClient(dwClientId, szFile, nLine);
            }
        });
    tThread.join();
}

bool KaNetWaitForMessage(uint32_t dwTimeoutMs)
{
    SKANETSTATE& tState = sState();
    std::unique_lock tLock(tState.tMutex);
    return tState.tArrived.wait_for(tLock, std::chrono::milliseconds(dwTimeoutMs),
                                    [&tState]
                                    {
                                        return std::any_of(
                                            std::begin(tState.tIncoming), std::end(tState.tIncoming),
                                            [](const auto& tQueue) { return !tQueue.empty(); });
                                    });
}

void KaNetReset()
{
    KaNetTcpStop();
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tMutex);
    for (auto& tQueue : tState.tIncoming)
    {
        tQueue.clear();
    }
    tState.tOutboxes.clear();
    tState.tGameKeys.clear();
    tState.tClosed.clear();
    tState.tRemoved.clear();
    tState.nRefuseSends = 0;
    tState.nSendFailures = 0;
    tState.pfnRemoveClient = nullptr;
}
