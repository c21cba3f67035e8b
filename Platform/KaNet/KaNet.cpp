// The network transport over in-process queues. Each client has its own record
// and lock, the receive queues another lock (KaNetState.h). While the TCP side
// runs (KaNetTcp.cpp), sends, keys and removals reach its connections and its
// network thread fills the same receive queues.
#include "Platform/KaNet/KaNet.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/KaNet/KaNetState.h"
#include "Platform/Palu/Palu.h"
#include "Platform/KaNet/KaNetTcp.h"

SKANETSTATE& KaNetGetState()
{
    static SKANETSTATE stState;
    return stState;
}

size_t CKaNetClientTable::Home(uint32_t dwClientId) const
{
    // The ids of a shard share their low bits, and a product's low bits come
    // from the factors' low bits alone: every bit of the id is mixed into
    // every bit of the home before the low ones are taken.
    uint32_t dwMixed = dwClientId;
    dwMixed ^= dwMixed >> 16;
    dwMixed *= 0x7FEB352Du;
    dwMixed ^= dwMixed >> 15;
    dwMixed *= 0x846CA68Bu;
    dwMixed ^= dwMixed >> 16;
    return dwMixed & (m_vSlots.size() - 1);
}

SKANETCLIENT* CKaNetClientTable::Find(uint32_t dwClientId) const
{
    if (m_nCount == 0)
    {
        return nullptr;
    }
    const size_t nMask = m_vSlots.size() - 1;
    for (size_t nAt = Home(dwClientId);; nAt = (nAt + 1) & nMask)
    {
        const SSLOT& tSlot = m_vSlots[nAt];
        if (tSlot.ptClient == nullptr)
        {
            return nullptr;
        }
        if (tSlot.dwClientId == dwClientId)
        {
            return tSlot.ptClient.get();
        }
    }
}

SKANETCLIENT& CKaNetClientTable::FindOrMake(uint32_t dwClientId)
{
    if (SKANETCLIENT* ptFound = Find(dwClientId); ptFound != nullptr)
    {
        return *ptFound;
    }
    // At most half the slots are used, so that a probe ends soon.
    if ((m_nCount + 1) * 2 > m_vSlots.size())
    {
        Grow();
    }
    const size_t nMask = m_vSlots.size() - 1;
    size_t nAt = Home(dwClientId);
    while (m_vSlots[nAt].ptClient != nullptr)
    {
        nAt = (nAt + 1) & nMask;
    }
    m_vSlots[nAt].dwClientId = dwClientId;
    m_vSlots[nAt].ptClient = std::make_unique<SKANETCLIENT>();
    ++m_nCount;
    return *m_vSlots[nAt].ptClient;
}

void CKaNetClientTable::Grow()
{
    std::vector<SSLOT> vOld(std::max<size_t>(16, m_vSlots.size() * 2));
    vOld.swap(m_vSlots);
    const size_t nMask = m_vSlots.size() - 1;
    for (SSLOT& tSlot : vOld)
    {
        if (tSlot.ptClient != nullptr)
        {
            size_t nAt = Home(tSlot.dwClientId);
            while (m_vSlots[nAt].ptClient != nullptr)
            {
                nAt = (nAt + 1) & nMask;
            }
            m_vSlots[nAt] = std::move(tSlot);
        }
    }
}

void CKaNetClientTable::Erase(uint32_t dwClientId)
{
    if (m_nCount == 0)
    {
        return;
    }
    const size_t nMask = m_vSlots.size() - 1;
    size_t nAt = Home(dwClientId);
    for (;; nAt = (nAt + 1) & nMask)
    {
        if (m_vSlots[nAt].ptClient == nullptr)
        {
            return;
        }
        if (m_vSlots[nAt].dwClientId == dwClientId)
        {
            break;
        }
    }
    m_vSlots[nAt].ptClient.reset();
    --m_nCount;
    // The slots after the freed one that probed past it move back, so that no
    // probe stops early at the gap.
    for (size_t nNext = (nAt + 1) & nMask; m_vSlots[nNext].ptClient != nullptr; nNext = (nNext + 1) & nMask)
    {
        const size_t nHome = Home(m_vSlots[nNext].dwClientId);
        // The slot stays when its home lies cyclically in (nAt, nNext].
        const bool bStays = nAt <= nNext ? (nAt < nHome && nHome <= nNext) : (nAt < nHome || nHome <= nNext);
        if (!bStays)
        {
            m_vSlots[nAt] = std::move(m_vSlots[nNext]);
            nAt = nNext;
        }
    }
}

void CKaNetClientTable::Clear()
{
    m_vSlots.clear();
    m_nCount = 0;
}

void KaNetRingPush(SKANETRING& tRing, uint32_t dwClientId, const uint8_t* pbMessage, size_t nLength)
{
    if (tRing.nCount == tRing.vSlots.size())
    {
        // Full: unroll into a ring twice the size.
        std::vector<SKANETMESSAGE> vGrown(std::max<size_t>(16, tRing.vSlots.size() * 2));
        for (size_t nAt = 0; nAt < tRing.nCount; ++nAt)
        {
            vGrown[nAt] = tRing.vSlots[(tRing.nHead + nAt) % tRing.vSlots.size()];
        }
        tRing.vSlots.swap(vGrown);
        tRing.nHead = 0;
    }
    SKANETMESSAGE& tSlot = tRing.vSlots[(tRing.nHead + tRing.nCount) % tRing.vSlots.size()];
    tSlot.nLength = static_cast<uint32_t>(4 + nLength);
    std::memcpy(tSlot.bData, &dwClientId, 4);
    if (nLength > 0)
    {
        std::memcpy(tSlot.bData + 4, pbMessage, nLength);
    }
    ++tRing.nCount;
}

const SKANETMESSAGE* KaNetRingFront(const SKANETRING& tRing)
{
    return tRing.nCount == 0 ? nullptr : &tRing.vSlots[tRing.nHead];
}

void KaNetRingPop(SKANETRING& tRing)
{
    if (tRing.nCount > 0)
    {
        tRing.nHead = (tRing.nHead + 1) % tRing.vSlots.size();
        --tRing.nCount;
    }
}

void KaNetRingDropClient(SKANETRING& tRing, uint32_t dwClientId)
{
    const size_t nSlots = tRing.vSlots.size();
    size_t nKept = 0;
    for (size_t nAt = 0; nAt < tRing.nCount; ++nAt)
    {
        SKANETMESSAGE& tSlot = tRing.vSlots[(tRing.nHead + nAt) % nSlots];
        uint32_t dwOwner = 0;
        std::memcpy(&dwOwner, tSlot.bData, 4);
        if (dwOwner == dwClientId)
        {
            continue;
        }
        if (nKept != nAt)
        {
            tRing.vSlots[(tRing.nHead + nKept) % nSlots] = tSlot;
        }
        ++nKept;
    }
    tRing.nCount = nKept;
}

void KaNetRingClear(SKANETRING& tRing)
{
    // A ring grows to the busiest pump it met.
    std::vector<SKANETMESSAGE>().swap(tRing.vSlots);
    tRing.nHead = 0;
    tRing.nCount = 0;
}

void KaNetOutboxPush(SKANETOUTBOX& tOutbox, const uint8_t* pbMessage, size_t nLength)
{
    std::vector<uint8_t>& vBytes = tOutbox.vBytes;
    if (tOutbox.nRead > 0 && tOutbox.nRead * 2 >= vBytes.size())
    {
        // Most of the buffer was taken: move the rest to the front.
        vBytes.erase(vBytes.begin(), vBytes.begin() + static_cast<std::ptrdiff_t>(tOutbox.nRead));
        tOutbox.nRead = 0;
    }
    const auto dwLength = static_cast<uint32_t>(nLength);
    uint8_t bLength[sizeof(dwLength)];
    std::memcpy(bLength, &dwLength, sizeof(dwLength));
    vBytes.insert(vBytes.end(), bLength, bLength + sizeof(bLength));
    vBytes.insert(vBytes.end(), pbMessage, pbMessage + nLength);
}

bool KaNetOutboxTake(SKANETOUTBOX& tOutbox, std::vector<uint8_t>* pvMessage)
{
    std::vector<uint8_t>& vBytes = tOutbox.vBytes;
    if (tOutbox.nRead >= vBytes.size())
    {
        return false;
    }
    uint32_t dwLength = 0;
    std::memcpy(&dwLength, vBytes.data() + tOutbox.nRead, sizeof(dwLength));
    const uint8_t* pbMessage = vBytes.data() + tOutbox.nRead + sizeof(dwLength);
    pvMessage->assign(pbMessage, pbMessage + dwLength);
    tOutbox.nRead += sizeof(dwLength) + dwLength;
    if (tOutbox.nRead == vBytes.size())
    {
        vBytes.clear();
        tOutbox.nRead = 0;
    }
    return true;
}

void KaNetDropQueuedMessages(SKANETSTATE& tState, uint32_t dwClientId)
{
    const std::lock_guard tLock(tState.tInMutex);
    for (SKANETRING& tRing : tState.tIncoming)
    {
        KaNetRingDropClient(tRing, dwClientId);
    }
}

namespace
{

SKANETSTATE& sState()
{
    return KaNetGetState();
}

int sReceive(int nChannel, void* pBuffer, int nSize)
{
    if (pBuffer == nullptr || nSize <= 0)
    {
        return -1;
    }
    SKANETSTATE& tState = sState();
    uint32_t dwClientId = 0;
    int nLength = 0;
    {
        const std::lock_guard tLock(tState.tInMutex);
        SKANETRING& tRing = tState.tIncoming[nChannel];
        const SKANETMESSAGE* ptMessage = KaNetRingFront(tRing);
        if (ptMessage == nullptr)
        {
            return -1;
        }
        // A message longer than the buffer is cut, never written past it.
        nLength = std::min(static_cast<int>(ptMessage->nLength), nSize);
        std::memcpy(pBuffer, ptMessage->bData, static_cast<size_t>(nLength));
        std::memcpy(&dwClientId, ptMessage->bData, sizeof(dwClientId));
        KaNetRingPop(tRing);
    }
    const std::shared_lock tTable(KaNetShardOf(tState, dwClientId).tMutex);
    if (tState.ptTcp != nullptr)
    {
        KaNetTcpMessageTaken(tState, dwClientId);
    }
    return nLength;
}

bool sValidChannel(int nChannel)
{
    return nChannel >= 0 && nChannel < KANET_NUM_CHANNELS;
}

// The client's record, or null when it has none (its shard held).
SKANETCLIENT* sFindClient(SKANETSHARD& tShard, uint32_t dwClientId)
{
    return tShard.tClients.Find(dwClientId);
}

// Runs fnTcp while the TCP side runs; else fnUse on the client's record under
// its lock, making the record when bMake is set and none exists.
template <typename FNTCP, typename FNUSE>
void sWithClient(uint32_t dwClientId, bool bMake, FNTCP fnTcp, FNUSE fnUse)
{
    SKANETSTATE& tState = sState();
    SKANETSHARD& tShard = KaNetShardOf(tState, dwClientId);
    {
        const std::shared_lock tTable(tShard.tMutex);
        if (tState.ptTcp != nullptr)
        {
            fnTcp(tState);
            return;
        }
        if (SKANETCLIENT* ptClient = sFindClient(tShard, dwClientId); ptClient != nullptr || !bMake)
        {
            if (ptClient != nullptr)
            {
                const std::lock_guard tLock(ptClient->tMutex);
                fnUse(*ptClient);
            }
            return;
        }
    }
    const std::unique_lock tTable(tShard.tMutex);
    if (tState.ptTcp != nullptr)
    {
        fnTcp(tState);
        return;
    }
    SKANETCLIENT& tClient = tShard.tClients.FindOrMake(dwClientId);
    const std::lock_guard tLock(tClient.tMutex);
    fnUse(tClient);
}

// Takes one of the refusals asked for by KaNetRefuseSends; false when none is left.
bool sTakeRefusal(SKANETSTATE& tState)
{
    int nLeft = tState.nRefuseSends.load(std::memory_order_relaxed);
    while (nLeft > 0)
    {
        if (tState.nRefuseSends.compare_exchange_weak(nLeft, nLeft - 1, std::memory_order_relaxed))
        {
            return true;
        }
    }
    return false;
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
    if (!sValidChannel(nChannel) || pData == nullptr || nLength <= 0)
    {
        return 0;
    }
    int nSent = 0;
    sWithClient(
        dwClientId, true,
        [&](SKANETSTATE& tState) { nSent = KaNetTcpSend(tState, nChannel, dwClientId, pData, nLength); },
        [&](SKANETCLIENT& tClient)
        {
            if (tClient.bRemoved || sTakeRefusal(sState()))
            {
                return;
            }
            KaNetOutboxPush(tClient.tOutbox[nChannel], static_cast<const uint8_t*>(pData),
                            static_cast<size_t>(nLength));
            nSent = nLength;
        });
    return nSent;
}

void KaNetReportSendFailure()
{
    sState().nSendFailures.fetch_add(1, std::memory_order_relaxed);
}

void KaNetSetClientGameKey(uint32_t dwClientId, uint32_t dwGameKey)
{
    sWithClient(
        dwClientId, true, [&](SKANETSTATE& tState) { KaNetTcpSetGameKey(tState, dwClientId, dwGameKey); },
        [&](SKANETCLIENT& tClient)
        {
            // A removed client's connection is gone: it belongs to no game.
            if (!tClient.bRemoved)
            {
                tClient.dwGameKey = dwGameKey;
            }
        });
}

uint32_t KaNetGetClientGameKey(uint32_t dwClientId)
{
    uint32_t dwGameKey = 0;
    sWithClient(
        dwClientId, false, [&](SKANETSTATE& tState) { dwGameKey = KaNetTcpGetGameKey(tState, dwClientId); },
        [&](SKANETCLIENT& tClient) { dwGameKey = tClient.dwGameKey; });
    return dwGameKey;
}

void KaNetRemoveClient(uint32_t dwClientId, const char*, int)
{
    sWithClient(
        dwClientId, true, [&](SKANETSTATE& tState) { KaNetTcpRemove(tState, dwClientId); },
        [&](SKANETCLIENT& tClient)
        {
            tClient.bRemoved = true;
            tClient.dwGameKey = 0;
            // What the client sent before it went is never taken after.
            KaNetDropQueuedMessages(sState(), dwClientId);
        });
}

void KaNetCloseClient(uint32_t dwClientId)
{
    sWithClient(
        dwClientId, true, [&](SKANETSTATE& tState) { KaNetTcpClose(tState, dwClientId); },
        [](SKANETCLIENT& tClient) { tClient.bClosed = true; });
}

void KaNetSetRemoveClientCallback(PFNKANETREMOVECLIENT pfnCallback)
{
    sState().pfnRemoveClient.store(pfnCallback);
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
    if (!sValidChannel(nChannel) || nLength < 0 || nLength + 4 > KANET_MAX_MESSAGE ||
        (pData == nullptr && nLength > 0))
    {
        return;
    }
    SKANETSTATE& tState = sState();
    const std::lock_guard tLock(tState.tInMutex);
    KaNetRingPush(tState.tIncoming[nChannel], dwClientId, static_cast<const uint8_t*>(pData),
                  static_cast<size_t>(nLength));
    tState.tArrived.notify_all();
}

bool KaNetTakeOutgoing(int nChannel, uint32_t dwClientId, std::vector<uint8_t>* pvMessage)
{
    if (!sValidChannel(nChannel))
    {
        return false;
    }
    bool bTaken = false;
    sWithClient(
        dwClientId, false, [](SKANETSTATE&) {},
        [&](SKANETCLIENT& tClient) { bTaken = KaNetOutboxTake(tClient.tOutbox[nChannel], pvMessage); });
    return bTaken;
}

void KaNetOpenClient(uint32_t dwClientId)
{
    SKANETSTATE& tState = sState();
    SKANETSHARD& tShard = KaNetShardOf(tState, dwClientId);
    const std::unique_lock tTable(tShard.tMutex);
    SKANETCLIENT* ptClient = tState.ptTcp == nullptr ? sFindClient(tShard, dwClientId) : nullptr;
    if (ptClient == nullptr)
    {
        return;
    }
    bool bGone = false;
    {
        const std::lock_guard tLock(ptClient->tMutex);
        bGone = ptClient->bRemoved || ptClient->bClosed;
    }
    if (bGone)
    {
        tShard.tClients.Erase(dwClientId);
    }
}

void KaNetRefuseSends(int nCount)
{
    sState().nRefuseSends.store(nCount);
}

int KaNetGetSendFailureCount()
{
    return sState().nSendFailures.load();
}

bool KaNetIsClientClosed(uint32_t dwClientId)
{
    bool bClosed = false;
    sWithClient(
        dwClientId, false, [](SKANETSTATE&) {}, [&](SKANETCLIENT& tClient) { bClosed = tClient.bClosed; });
    return bClosed;
}

bool KaNetIsClientRemoved(uint32_t dwClientId)
{
    bool bRemoved = false;
    sWithClient(
        dwClientId, false, [](SKANETSTATE&) {}, [&](SKANETCLIENT& tClient) { bRemoved = tClient.bRemoved; });
    return bRemoved;
}

namespace
{

// Runs the remove callback of a dropped connection, or removes the client
// when no callback is set.
void sRunDrop(PFNKANETREMOVECLIENT pfnCallback, uint32_t dwClientId, const char* szFile, int nLine)
{
    if (pfnCallback != nullptr)
    {
        pfnCallback(dwClientId, szFile, nLine);
    }
    else
    {
        KaNetRemoveClient(dwClientId, szFile, nLine);
    }
}

// The transport's own thread for remove callbacks, started at the first drop
// and kept for the process: a drop hands its call over and waits for it
// instead of starting and ending a thread every time.
class CDropThread
{
public:
    ~CDropThread()
    {
        {
            const std::lock_guard tLock(m_tMutex);
            m_bStop = true;
        }
        m_tWake.notify_all();
        if (m_tThread.joinable())
        {
            m_tThread.join();
        }
    }

    // Runs the drop on the thread and waits for it; false, with nothing run,
    // while the thread serves another drop (or is the caller).
    bool TryRun(PFNKANETREMOVECLIENT pfnCallback, uint32_t dwClientId, const char* szFile, int nLine)
    {
        std::unique_lock tCaller(m_tCallerMutex, std::try_to_lock);
        if (!tCaller.owns_lock())
        {
            return false;
        }
        std::unique_lock tLock(m_tMutex);
        if (!m_tThread.joinable())
        {
            m_tThread = std::thread(&CDropThread::sServe, this);
        }
        m_tJob = {pfnCallback, dwClientId, szFile, nLine};
        m_bPending = true;
        m_tWake.notify_all();
        m_tDone.wait(tLock, [this] { return !m_bPending; });
        return true;
    }

private:
    struct SJOB
    {
        PFNKANETREMOVECLIENT pfnCallback;
        uint32_t dwClientId;
        const char* szFile;
        int nLine;
    };

    static void sServe(CDropThread* ptSelf)
    {
        std::unique_lock tLock(ptSelf->m_tMutex);
        for (;;)
        {
            ptSelf->m_tWake.wait(tLock, [ptSelf] { return ptSelf->m_bPending || ptSelf->m_bStop; });
            if (!ptSelf->m_bPending)
            {
                return;
            }
            const SJOB tJob = ptSelf->m_tJob;
            tLock.unlock();
            sRunDrop(tJob.pfnCallback, tJob.dwClientId, tJob.szFile, tJob.nLine);
            tLock.lock();
            ptSelf->m_bPending = false;
            ptSelf->m_tDone.notify_all();
        }
    }

    std::mutex m_tCallerMutex;
    std::mutex m_tMutex;
    std::condition_variable m_tWake;
    std::condition_variable m_tDone;
    SJOB m_tJob{};
    bool m_bPending = false;
    bool m_bStop = false;
    std::thread m_tThread;
};

} // namespace

void KaNetDropClient(uint32_t dwClientId, const char* szFile, int nLine)
{
    const PFNKANETREMOVECLIENT pfnCallback = sState().pfnRemoveClient.load();
    // The connection is gone: what it sent and nobody took yet goes with it.
    KaNetDropQueuedMessages(sState(), dwClientId);
    // The callback runs on the transport's own thread, never the caller's; a
    // drop made while that thread is busy gets a thread of its own.
    static CDropThread stDropThread;
    if (stDropThread.TryRun(pfnCallback, dwClientId, szFile, nLine))
    {
        return;
    }
    std::thread tThread([=] { sRunDrop(pfnCallback, dwClientId, szFile, nLine); });
    tThread.join();
}

bool KaNetWaitForMessage(uint32_t dwTimeoutMs)
{
    SKANETSTATE& tState = sState();
    std::unique_lock tLock(tState.tInMutex);
    return tState.tArrived.wait_for(tLock, std::chrono::milliseconds(dwTimeoutMs),
                                    [&tState]
                                    {
                                        return std::any_of(
                                            std::begin(tState.tIncoming), std::end(tState.tIncoming),
                                            [](const SKANETRING& tRing) { return tRing.nCount > 0; });
                                    });
}

void KaNetReset()
{
    KaNetTcpStop();
    SKANETSTATE& tState = sState();
    bool bHadClients = false;
    {
        const KaNetWholeTable tTable(tState);
        for (SKANETSHARD& tShard : tState.tShards)
        {
            bHadClients = bHadClients || !tShard.tClients.Empty();
            tShard.tClients.Clear();
        }
    }
    {
        const std::lock_guard tLock(tState.tInMutex);
        for (SKANETRING& tRing : tState.tIncoming)
        {
            KaNetRingClear(tRing);
        }
    }
    tState.nRefuseSends.store(0);
    tState.nSendFailures.store(0);
    tState.pfnRemoveClient.store(nullptr);
    // The clients' records and buffers were the last of a session's memory:
    // their pages go back to the system.
    if (bHadClients)
    {
        PaluReturnFreeMemory(true);
    }
}
