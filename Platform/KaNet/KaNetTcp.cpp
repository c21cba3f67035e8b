// The transport over TCP: one network thread with epoll on non-blocking
// sockets. Only that thread adds or forgets connections, holding every shard
// of the table exclusively, so a sender holding its client's shard may use a
// connection, and the network thread reads the table without a lock. A connection's sends, queue
// and flags are under its own lock: senders to different connections never
// wait for each other.
#include "Platform/KaNet/KaNetTcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_map>

#include "Platform/KaNet/KaNetFrame.h"
#include "Platform/KaNet/KaNetState.h"
#include "Platform/Palu/Palu.h"

using KaNetClock = std::chrono::steady_clock;

// One client connection. The network thread makes and frees it with every shard held, so a pointer
// from sFind stays good while the caller holds the client's shard, or for as long as the network
// thread itself does not forget it.
struct SKANETCONN
{
    uint32_t dwId = 0;
    int nFd = -1;
    // Network thread only.
    uint8_t bPartial[KANET_MAX_CLIENT_FRAME] = {};
    // Bytes of bPartial in use: the start of a frame whose end has not arrived. The largest client
    // frame is 511 bytes, so at most 510 are kept.
    size_t nPartial = 0;
    KaNetClock::time_point tLastByte;
    // When the unfinished frame in bPartial began; read only while nPartial is above 0.
    KaNetClock::time_point tPartialSince;
    // The event mask epoll holds now, kept to spare a system call when nothing changes.
    uint32_t dwInterest = 0;
    // The rest under tMutex.
    std::mutex tMutex;
    uint32_t dwGameKey = 0;
    std::vector<uint8_t> vOut;
    // Where the unsent bytes of vOut start; what lies before it has been handed to the socket.
    size_t nOutAt = 0;
    // Messages of this client on the receive queues, over all channels together. It decides when
    // reading pauses and resumes.
    int nQueuedIn = 0;
    bool bReadPaused = false;
    // Set by KaNetTcpClose: new sends are refused, but what vOut holds is still written before the
    // connection ends.
    bool bClosing = false;
    KaNetClock::time_point tClosingSince;
    // Ended: sends are refused and the network thread forgets it.
    bool bGone = false;
    // True while the id stands in vDirty, so that many sends between two passes of the network
    // thread add it once.
    bool bDirty = false;
    uint64_t nFramesOut = 0;
    uint64_t nBytesOut = 0;
    uint64_t nRefusedSends = 0;
};

// Everything one run of the TCP side owns, from KaNetTcpStart to KaNetTcpStop. The fields fall
// into groups by what guards them: set before the thread starts, the table's shards, or tTcpMutex.
struct SKANETTCP
{
    SKANETTCPSETTINGS tSettings;
    int nListenFd = -1;
    int nEpollFd = -1;
    int nWakeFd = -1;
    // The port really bound, which differs from the setting when that asks for port 0.
    uint16_t wPort = 0;
    std::thread tThread;
    std::atomic<bool> bStop{false};
    // Changed with every shard of the table held exclusively.
    std::unordered_map<uint32_t, std::unique_ptr<SKANETCONN>> tConns;
    uint32_t dwNextId = 1;
    // Under the state's tTcpMutex.
    std::vector<uint32_t> vDirty;
    // Connections the server removed itself. They are forgotten without the callback, unlike those
    // that go through sEndConnection.
    std::vector<uint32_t> vEnded;
    bool bStopAccepting = false;
    bool bWakePending = false;
    // Follows the size of tConns, but under tTcpMutex, so that KaNetTcpWaitNoClients can wait on
    // it without holding a shard.
    int nOpen = 0;
    // The counters of the connections already forgotten included.
    SKANETTCPSTATS tStats{};
};

namespace
{

// The two tags lie above 32 bits, so in the epoll data they can never equal a connection id.
constexpr uint64_t TAG_LISTEN = uint64_t{1} << 32;
constexpr uint64_t TAG_WAKE = uint64_t{2} << 32;
constexpr int EPOLL_BATCH = 128;
constexpr int EPOLL_WAIT_MS = 20;
constexpr int TIMEOUT_CHECK_MS = 50;
constexpr size_t READ_CHUNK = 16384;
// With READ_CHUNK this bounds one event to 65536 bytes from a connection, after which the others
// get their turn; epoll is level-triggered and reports the rest again.
constexpr int READS_PER_EVENT = 4;
constexpr int LISTEN_BACKLOG = 1024;

// Serialises starting and stopping; the state's locks guard the rest.
std::mutex sgtLifeMutex;

// The reason of a connection whose client closed it: an ordinary end, not a drop.
constexpr const char* sgcszClosedByPeer = "closed by the peer";

// A connection to end, noted while locks are held or the table is being walked, and carried out
// afterwards by sEndConnection.
struct SDROP
{
    uint32_t dwId;
    // Null for a connection that ended as asked (closed after its last message).
    const char* szReason;
    int nLine;
};

// A whole frame read, pointing into the read buffer.
struct SREADFRAME
{
    int nChannel;
    const uint8_t* pbMessage;
    size_t nLength;
};

// tTcpMutex held.
void sWake(SKANETTCP& tTcp)
{
    // One write to the eventfd is enough until the network thread has woken, so further wakes cost
    // no system call. The caller puts its work on the lists before or under the same lock.
    if (!tTcp.bWakePending)
    {
        tTcp.bWakePending = true;
        const uint64_t qwOne = 1;
        [[maybe_unused]] const ssize_t nWritten = write(tTcp.nWakeFd, &qwOne, sizeof(qwOne));
    }
}

// The connection's lock held.
void sMarkDirty(SKANETTCP& tTcp, SKANETCONN& tConn)
{
    // Taken inside the connection's lock, which is the order KaNetState.h sets; tTcpMutex must not
    // already be held here.
    const std::lock_guard tLock(KaNetGetState().tTcpMutex);
    if (!tConn.bDirty)
    {
        tConn.bDirty = true;
        tTcp.vDirty.push_back(tConn.dwId);
    }
    sWake(tTcp);
}

// The table held (or the network thread).
SKANETCONN* sFind(SKANETTCP& tTcp, uint32_t dwId)
{
    const auto tFound = tTcp.tConns.find(dwId);
    return tFound == tTcp.tConns.end() ? nullptr : tFound->second.get();
}

size_t sPendingOut(const SKANETCONN& tConn)
{
    return tConn.vOut.size() - tConn.nOutAt;
}

// Writes what the socket takes now (the connection's lock held); false on a write error.
bool sFlush(SKANETCONN& tConn)
{
    // Sent bytes are skipped by moving nOutAt, not erased. With 10 bytes waiting and a socket that
    // takes 6, nOutAt becomes 6; the next send reports EAGAIN and the result is true with 4 bytes
    // left.
    while (sPendingOut(tConn) > 0)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process.
        const ssize_t nSent = send(tConn.nFd, tConn.vOut.data() + tConn.nOutAt, sPendingOut(tConn),
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (nSent < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            // A full socket is no error: the bytes stay in vOut, and the caller must look at
            // sPendingOut to learn whether all went out.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        tConn.nOutAt += static_cast<size_t>(nSent);
        tConn.nBytesOut += static_cast<uint64_t>(nSent);
    }
    // Clearing keeps the vector's capacity for the next sends.
    tConn.vOut.clear();
    tConn.nOutAt = 0;
    return true;
}

// Sets what epoll reports for the connection (network thread, its lock held).
void sUpdateInterest(SKANETTCP& tTcp, SKANETCONN& tConn)
{
    uint32_t dwInterest = 0;
    // Epoll is level-triggered, so leaving EPOLLIN set while reading is paused would wake the
    // thread again and again for bytes it will not read.
    if (!tConn.bReadPaused && !tConn.bClosing && !tConn.bGone)
    {
        dwInterest |= EPOLLIN;
    }
    // EPOLLOUT is asked for only with bytes waiting, since an idle socket is nearly always
    // writable and would be reported on every wait.
    if (sPendingOut(tConn) > 0 && !tConn.bGone)
    {
        dwInterest |= EPOLLOUT;
    }
    if (dwInterest != tConn.dwInterest)
    {
        epoll_event tEvent{};
        tEvent.events = dwInterest;
        tEvent.data.u64 = tConn.dwId;
        epoll_ctl(tTcp.nEpollFd, EPOLL_CTL_MOD, tConn.nFd, &tEvent);
        tConn.dwInterest = dwInterest;
    }
}

// Closes the socket and forgets the connection, keeping its counters
// (network thread, every shard held exclusively).
void sForget(SKANETTCP& tTcp, uint32_t dwId)
{
    const auto tFound = tTcp.tConns.find(dwId);
    if (tFound == tTcp.tConns.end())
    {
        return;
    }
    const SKANETCONN& tConn = *tFound->second;
    // After sEndConnection the socket has already left epoll and this call fails without effect;
    // it matters for connections that come from vEnded.
    epoll_ctl(tTcp.nEpollFd, EPOLL_CTL_DEL, tConn.nFd, nullptr);
    // Closed only with every shard held: the system may give the same descriptor number to the
    // next connection, and a sender still using the old one would write to the wrong client.
    close(tConn.nFd);
    SKANETSTATE& tState = KaNetGetState();
    const std::lock_guard tLock(tState.tTcpMutex);
    // Added and erased under the same hold of the table, so KaNetTcpGetStats counts a connection
    // either here or among the living, never twice.
    tTcp.tStats.nFramesOut += tConn.nFramesOut;
    tTcp.tStats.nBytesOut += tConn.nBytesOut;
    tTcp.tStats.nRefusedSends += tConn.nRefusedSends;
    tTcp.tConns.erase(tFound);
    // The waiters check nOpen under this same mutex, so the notification cannot slip between their
    // check and their wait.
    if (--tTcp.nOpen == 0)
    {
        tState.tNoClients.notify_all();
    }
}

// Ids run on from the last one given, so an id just freed is not soon reused. When the counter
// wraps, 4294967295 and 0 are passed over and 1 is tried next; an id still in the table is skipped
// too.
uint32_t sNextId(SKANETTCP& tTcp)
{
    for (;;)
    {
        const uint32_t dwId = tTcp.dwNextId++;
        if (dwId != 0 && dwId != UINT32_MAX && tTcp.tConns.count(dwId) == 0)
        {
            return dwId;
        }
    }
}

void sAccept(SKANETTCP& tTcp)
{
    SKANETSTATE& tState = KaNetGetState();
    // Takes every waiting connection until accept4 reports EAGAIN.
    for (;;)
    {
        sockaddr_in tPeer{};
        socklen_t nPeerSize = sizeof(tPeer);
        const int nFd = accept4(tTcp.nListenFd, reinterpret_cast<sockaddr*>(&tPeer), &nPeerSize,
                                SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (nFd < 0)
        {
            // These concern one attempt only, and further connections may still be waiting.
            if (errno == EINTR || errno == ECONNABORTED)
            {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK)
            {
                PaluWriteLog("[KANET]  accept failed: %s", std::strerror(errno));
                // Out of descriptors: give the others a moment to close.
                std::this_thread::sleep_for(std::chrono::milliseconds(EPOLL_WAIT_MS));
            }
            return;
        }
        char szPeer[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &tPeer.sin_addr, szPeer, sizeof(szPeer));
        // At the limit the connection is accepted and closed at once. Left in the backlog, it
        // would keep the listening socket readable and the thread awake.
        if (static_cast<int>(tTcp.tConns.size()) >= tTcp.tSettings.nMaxConnections)
        {
            close(nFd);
            {
                const std::lock_guard tLock(tState.tTcpMutex);
                ++tTcp.tStats.nRefusedAtAccept;
            }
            PaluWriteLog("[KANET]  connection from %s:%u refused at accept: %d connections at the limit",
                         szPeer, ntohs(tPeer.sin_port), tTcp.tSettings.nMaxConnections);
            continue;
        }
        const int nOne = 1;
        // Sends small frames at once instead of holding them back to join them with later ones.
        setsockopt(nFd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));
        if (tTcp.tSettings.nSocketBufferBytes > 0)
        {
            setsockopt(nFd, SOL_SOCKET, SO_SNDBUF, &tTcp.tSettings.nSocketBufferBytes,
                       sizeof(tTcp.tSettings.nSocketBufferBytes));
        }
        auto ptConn = std::make_unique<SKANETCONN>();
        ptConn->dwId = sNextId(tTcp);
        ptConn->nFd = nFd;
        ptConn->tLastByte = KaNetClock::now();
        ptConn->dwInterest = EPOLLIN;
        epoll_event tEvent{};
        tEvent.events = EPOLLIN;
        tEvent.data.u64 = ptConn->dwId;
        // The socket joins epoll before its record joins the table. That is harmless because this
        // same thread handles the events, and it does so only after the record is in. A failure
        // here needs only the descriptor closed.
        if (epoll_ctl(tTcp.nEpollFd, EPOLL_CTL_ADD, nFd, &tEvent) != 0)
        {
            PaluWriteLog("[KANET]  connection from %s refused: %s", szPeer, std::strerror(errno));
            close(nFd);
            continue;
        }
        // Held for the insertion alone, and taken before tTcpMutex as the lock order asks. Senders
        // to all clients wait meanwhile, so the socket calls are done beforehand.
        const KaNetWholeTable tTable(tState);
        const std::lock_guard tLock(tState.tTcpMutex);
        ++tTcp.tStats.nAccepted;
        ++tTcp.nOpen;
        tTcp.tConns.emplace(ptConn->dwId, std::move(ptConn));
    }
}

// Queues the connection's whole frames unless it is gone; true when its
// reading must pause (network thread). *pnQueued: its messages now waiting.
bool sQueueFrames(SKANETTCP& tTcp, SKANETCONN& tConn, const std::vector<SREADFRAME>& vFrames, int* pnQueued)
{
    SKANETSTATE& tState = KaNetGetState();
    // Held until nQueuedIn is raised: the pump may take a message as soon as it is queued, but
    // KaNetTcpMessageTaken needs this lock, so it cannot lower the count first. It also keeps a
    // removal from dropping the queued messages before these are added.
    const std::lock_guard tLock(tConn.tMutex);
    if (tConn.bGone)
    {
        return false;
    }
    if (!vFrames.empty())
    {
        // One hold of the queue lock for the whole read keeps the client's frames together and in
        // order.
        const std::lock_guard tIn(tState.tInMutex);
        for (const SREADFRAME& tFrame : vFrames)
        {
            KaNetRingPush(tState.tIncoming[tFrame.nChannel], tConn.dwId, tFrame.pbMessage, tFrame.nLength);
        }
        tState.tArrived.notify_all();
    }
    tConn.nQueuedIn += static_cast<int>(vFrames.size());
    *pnQueued = tConn.nQueuedIn;
    // The bound may be passed, since frames already read are all queued. With a bound of 100 and
    // 95 waiting, 10 more frames make 105 and reading pauses.
    if (tConn.nQueuedIn >= tTcp.tSettings.nReceiveQueueMessages)
    {
        tConn.bReadPaused = true;
        sUpdateInterest(tTcp, tConn);
    }
    return tConn.bReadPaused;
}

// Reads what the connection sent and queues its whole frames; the reason
// when the connection must go, else null.
const char* sRead(SKANETTCP& tTcp, SKANETCONN& tConn)
{
    SKANETSTATE& tState = KaNetGetState();
    // Room for the kept start of a frame and a full chunk behind it, so a frame split over two
    // reads lies in one piece for the parser. The pointers in stvFrames hold only until the next
    // turn of the loop overwrites this buffer.
    static thread_local uint8_t stbBuffer[KANET_MAX_CLIENT_FRAME + READ_CHUNK];
    static thread_local std::vector<SREADFRAME> stvFrames;
    for (int nRead = 0; nRead < READS_PER_EVENT; ++nRead)
    {
        std::memcpy(stbBuffer, tConn.bPartial, tConn.nPartial);
        const ssize_t nGot = recv(tConn.nFd, stbBuffer + tConn.nPartial, READ_CHUNK, MSG_DONTWAIT);
        if (nGot == 0)
        {
            // Zero bytes means the client has shut down its side; an unfinished frame in bPartial
            // is given up with the connection.
            return sgcszClosedByPeer;
        }
        if (nGot < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return errno == EAGAIN || errno == EWOULDBLOCK ? nullptr : "read error";
        }
        const auto tNow = KaNetClock::now();
        tConn.tLastByte = tNow;
        const size_t nSize = tConn.nPartial + static_cast<size_t>(nGot);
        size_t nAt = 0;
        stvFrames.clear();
        KaNetFrameResult eResult = KaNetFrameResult::Whole;
        for (;;)
        {
            SKANETFRAME tFrame{};
            size_t nUsed = 0;
            // Cuts off one frame after another until the parser finds none. With no bytes left it
            // answers Incomplete, which is how a read ending exactly on a frame's end leaves the
            // loop.
            eResult =
                KaNetParseFrame(stbBuffer + nAt, nSize - nAt, KANET_MAX_CLIENT_MESSAGE, &tFrame, &nUsed);
            if (eResult != KaNetFrameResult::Whole)
            {
                break;
            }
            stvFrames.push_back({tFrame.nChannel, tFrame.pbMessage, static_cast<size_t>(tFrame.nLength)});
            nAt += nUsed;
        }
        const size_t nLeft = nSize - nAt;
        // The frame time-out counts from the start of the frame left unfinished.
        if (nLeft > 0 && (tConn.nPartial == 0 || nAt > 0))
        {
            // Bytes that merely lengthen the same unfinished frame keep the earlier time. If 100
            // bytes of a 200-byte frame were kept and 50 more come, nAt is 0 and the clock runs
            // on, so a slow trickle does not put off the time-out.
            tConn.tPartialSince = tNow;
        }
        int nQueued = 0;
        // Runs even when a bad frame follows the whole ones; the connection's end then drops those
        // messages again if nobody took them.
        const bool bPaused = sQueueFrames(tTcp, tConn, stvFrames, &nQueued);
        {
            const std::lock_guard tLock(tState.tTcpMutex);
            tTcp.tStats.nBytesIn += static_cast<uint64_t>(nGot);
            tTcp.tStats.nFramesIn += stvFrames.size();
            tTcp.tStats.nPeakQueuedIn = std::max(tTcp.tStats.nPeakQueuedIn, nQueued);
        }
        // The loop above never ends on Whole, so anything but Incomplete is a bad frame. The
        // stream has no marker to find the next frame by, hence the connection must go.
        if (eResult != KaNetFrameResult::Incomplete)
        {
            return KaNetFrameResultText(eResult);
        }
        // An incomplete frame is never longer than the largest frame.
        std::memcpy(tConn.bPartial, stbBuffer + nAt, nLeft);
        tConn.nPartial = nLeft;
        // A short read means the socket had no more for now, which saves a recv that would only
        // report EAGAIN.
        if (bPaused || static_cast<size_t>(nGot) < READ_CHUNK)
        {
            return nullptr;
        }
    }
    return nullptr;
}

// Ends a connection: its socket stops and what it sent that nobody took yet
// is dropped, the callback (or the removal) runs with no lock held, then the
// connection is forgotten (network thread).
void sEndConnection(SKANETTCP& tTcp, const SDROP& tDrop)
{
    SKANETSTATE& tState = KaNetGetState();
    SKANETCONN* ptConn = sFind(tTcp, tDrop.dwId);
    if (ptConn == nullptr)
    {
        return;
    }
    {
        const std::lock_guard tLock(ptConn->tMutex);
        // Already removed by the server, perhaps since the drop was noted: its id is in vEnded and
        // sService forgets it, without the callback.
        if (ptConn->bGone)
        {
            return;
        }
        // Set in the same hold of the lock that drops the queued messages, so that sQueueFrames
        // and KaNetTcpSend refuse the connection from here on.
        ptConn->bGone = true;
        epoll_ctl(tTcp.nEpollFd, EPOLL_CTL_DEL, ptConn->nFd, nullptr);
        // Only shut down, not closed: the descriptor must stay reserved until sForget holds the
        // whole table.
        shutdown(ptConn->nFd, SHUT_RDWR);
        KaNetDropQueuedMessages(tState, tDrop.dwId);
    }
    // Compares the addresses, not the text, so sRead must return this very constant for the end to
    // count as the client's own.
    if (tDrop.szReason == sgcszClosedByPeer)
    {
        const std::lock_guard tLock(tState.tTcpMutex);
        ++tTcp.tStats.nClosedByPeer;
    }
    else if (tDrop.szReason != nullptr)
    {
        const std::lock_guard tLock(tState.tTcpMutex);
        ++tTcp.tStats.nDropped;
    }
    const PFNKANETREMOVECLIENT pfnCallback = tState.pfnRemoveClient.load();
    if (pfnCallback != nullptr)
    {
        // Called without locks because the callback may use the transport's operations, which take
        // them. The record is still in the table, so the client's game key can be read until the
        // server removes it.
        pfnCallback(tDrop.dwId, __FILE__, tDrop.nLine);
    }
    // Taken only now, as holding the shards during the callback would block its own calls. A
    // KaNetTcpRemove made in the callback finds bGone set and queues nothing, so the connection is
    // forgotten once.
    const KaNetWholeTable tTable(tState);
    sForget(tTcp, tDrop.dwId);
}

// Flushes the connections with bytes to write, resumes paused reading,
// closes what is closed and finds the time-outs (network thread).
void sService(SKANETTCP& tTcp, bool bCheckTimes, std::vector<SDROP>* pvDrops)
{
    SKANETSTATE& tState = KaNetGetState();
    std::vector<uint32_t> vEnded;
    std::vector<uint32_t> vDirty;
    bool bStopAccepting = false;
    {
        const std::lock_guard tLock(tState.tTcpMutex);
        // The lists are swapped out so that tTcpMutex is free during the work; it comes after the
        // shards and the connection's lock in the lock order, and both are taken below.
        vEnded.swap(tTcp.vEnded);
        vDirty.swap(tTcp.vDirty);
        bStopAccepting = tTcp.bStopAccepting;
    }
    if (!vEnded.empty())
    {
        const KaNetWholeTable tTable(tState);
        for (const uint32_t dwId : vEnded)
        {
            sForget(tTcp, dwId);
        }
    }
    for (const uint32_t dwId : vDirty)
    {
        SKANETCONN* ptConn = sFind(tTcp, dwId);
        if (ptConn == nullptr)
        {
            continue;
        }
        const std::lock_guard tLock(ptConn->tMutex);
        if (ptConn->bGone)
        {
            continue;
        }
        // Cleared before the flush, still under the connection's lock, so a send made after this
        // pass puts the id on the list again.
        ptConn->bDirty = false;
        if (!sFlush(*ptConn))
        {
            pvDrops->push_back({dwId, "write error", __LINE__});
            continue;
        }
        // Everything a closing connection had to say is with the socket; the null reason marks an
        // end as asked, which is neither logged nor counted as a drop.
        if (ptConn->bClosing && sPendingOut(*ptConn) == 0)
        {
            pvDrops->push_back({dwId, nullptr, __LINE__});
            continue;
        }
        // Sees what other threads changed: reading resumed by KaNetTcpMessageTaken, stopped by a
        // close, or bytes the socket did not take.
        sUpdateInterest(tTcp, *ptConn);
    }
    if (bStopAccepting && tTcp.nListenFd >= 0)
    {
        epoll_ctl(tTcp.nEpollFd, EPOLL_CTL_DEL, tTcp.nListenFd, nullptr);
        close(tTcp.nListenFd);
        // Marks the socket as closed for later passes and for KaNetTcpStop, which would otherwise
        // close the number a second time.
        tTcp.nListenFd = -1;
    }
    if (!bCheckTimes)
    {
        return;
    }
    const auto tNow = KaNetClock::now();
    const auto sElapsedMs = [&tNow](KaNetClock::time_point tSince)
    { return std::chrono::duration_cast<std::chrono::milliseconds>(tNow - tSince).count(); };
    // The time-outs are only noted here: ending a connection erases it from the map being walked
    // and needs the whole table and no connection lock.
    for (const auto& [dwId, ptConn] : tTcp.tConns)
    {
        const std::lock_guard tLock(ptConn->tMutex);
        if (ptConn->bGone)
        {
            continue;
        }
        // Counted from the call of KaNetTcpClose. It ends a client that does not read its last
        // messages, for whom vOut would never run empty.
        if (ptConn->bClosing && sElapsedMs(ptConn->tClosingSince) > tTcp.tSettings.dwCloseTimeoutMs)
        {
            pvDrops->push_back({dwId, "its last messages were not taken in time", __LINE__});
        }
        else if (ptConn->nPartial > 0 && !ptConn->bReadPaused &&
                 sElapsedMs(ptConn->tPartialSince) > tTcp.tSettings.dwFrameTimeoutMs)
        {
            pvDrops->push_back({dwId, "half a frame, then silence", __LINE__});
        }
        else if (!ptConn->bReadPaused && sElapsedMs(ptConn->tLastByte) > tTcp.tSettings.dwIdleTimeoutMs)
        {
            pvDrops->push_back({dwId, "idle time-out", __LINE__});
        }
    }
}

void sNetworkThread(SKANETTCP* ptTcp)
{
    SKANETTCP& tTcp = *ptTcp;
    SKANETSTATE& tState = KaNetGetState();
    epoll_event tEvents[EPOLL_BATCH];
    auto tLastCheck = KaNetClock::now();
    while (!tTcp.bStop.load())
    {
        // The time limit makes the loop look at bStop and the time-outs without any event. On an
        // error, such as an interrupting signal, nEvents is -1, the event loop is skipped and the
        // service below still runs.
        const int nEvents = epoll_wait(tTcp.nEpollFd, tEvents, EPOLL_BATCH, EPOLL_WAIT_MS);
        std::vector<SDROP> vDrops;
        for (int nEvent = 0; nEvent < nEvents; ++nEvent)
        {
            const epoll_event& tEvent = tEvents[nEvent];
            if (tEvent.data.u64 == TAG_LISTEN)
            {
                sAccept(tTcp);
                continue;
            }
            if (tEvent.data.u64 == TAG_WAKE)
            {
                uint64_t qwCount = 0;
                // Read before bWakePending is cleared. The other way round, a wake written in
                // between would be swallowed while the flag stayed set, and later wakes would
                // write nothing. One that comes before the clearing is still served, as sService
                // runs after this batch.
                [[maybe_unused]] const ssize_t nRead = read(tTcp.nWakeFd, &qwCount, sizeof(qwCount));
                const std::lock_guard tLock(tState.tTcpMutex);
                tTcp.bWakePending = false;
                continue;
            }
            const auto dwId = static_cast<uint32_t>(tEvent.data.u64);
            // Only this thread forgets connections, so the record stays while it reads.
            SKANETCONN* ptConn = sFind(tTcp, dwId);
            if (ptConn == nullptr)
            {
                continue;
            }
            {
                const std::lock_guard tLock(ptConn->tMutex);
                // Removed by the server but not forgotten yet, so its events no longer matter.
                if (ptConn->bGone)
                {
                    continue;
                }
                if ((tEvent.events & EPOLLOUT) != 0 && !sFlush(*ptConn))
                {
                    vDrops.push_back({dwId, "write error", __LINE__});
                    continue;
                }
                if ((tEvent.events & EPOLLOUT) != 0)
                {
                    // Lets sService drop EPOLLOUT from the interest once all is written, or end
                    // the connection if it was closing; both are decided there.
                    sMarkDirty(tTcp, *ptConn);
                }
            }
            // A hang-up or socket error is also taken to sRead, where recv tells whether the
            // client closed or the read failed. sRead takes the connection's lock itself, so it is
            // released first.
            const bool bReadable = (tEvent.events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0;
            const char* szReason = bReadable ? sRead(tTcp, *ptConn) : nullptr;
            if (szReason != nullptr)
            {
                vDrops.push_back({dwId, szReason, __LINE__});
            }
        }
        const auto tNow = KaNetClock::now();
        const bool bCheckTimes =
            std::chrono::duration_cast<std::chrono::milliseconds>(tNow - tLastCheck).count() >=
            TIMEOUT_CHECK_MS;
        if (bCheckTimes)
        {
            tLastCheck = tNow;
        }
        sService(tTcp, bCheckTimes, &vDrops);
        // Ends come after the batch and the service, so no event above meets a freed record. A
        // connection noted twice is ended by the first entry and no longer found by the second.
        for (const SDROP& tDrop : vDrops)
        {
            if (tDrop.szReason == sgcszClosedByPeer)
            {
                PaluWriteLog("[KANET]  connection %u closed by its client", tDrop.dwId);
            }
            else if (tDrop.szReason != nullptr)
            {
                PaluWriteLog("[KANET]  connection %u dropped: %s", tDrop.dwId, tDrop.szReason);
            }
            sEndConnection(tTcp, tDrop);
        }
    }
}

// Undoes a start that failed before the record was published and its thread started, so nobody
// else can hold ptTcp and no lock is needed. The system's error text is added only when errno is
// set.
bool sFail(std::string* psError, const std::string& sWhat, SKANETTCP* ptTcp)
{
    if (psError != nullptr)
    {
        *psError = sWhat + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    }
    for (const int nFd : {ptTcp->nListenFd, ptTcp->nEpollFd, ptTcp->nWakeFd})
    {
        if (nFd >= 0)
        {
            close(nFd);
        }
    }
    delete ptTcp;
    return false;
}

} // namespace

// Takes a dotted IPv4 address or exactly "localhost"; no other name is looked up. The result is in
// network byte order, as sockaddr_in wants it, and is written only on success.
bool KaNetTcpParseAddress(const std::string& sAddress, uint32_t* pdwAddress)
{
    in_addr tAddress{};
    if (inet_pton(AF_INET, sAddress == "localhost" ? "127.0.0.1" : sAddress.c_str(), &tAddress) != 1)
    {
        return false;
    }
    *pdwAddress = tAddress.s_addr;
    return true;
}

// Prepares the sockets on a record nobody else sees, publishes it, then starts the thread. False
// leaves no TCP side behind from this call.
bool KaNetTcpStart(const SKANETTCPSETTINGS& tSettings, std::string* psError)
{
    const std::lock_guard tLife(sgtLifeMutex);
    SKANETSTATE& tState = KaNetGetState();
    {
        // Shard 0 stands for the whole table: ptTcp changes only with every shard held
        // exclusively, so any one held shared keeps it steady. sgtLifeMutex keeps a second start
        // out between this check and the publishing.
        const std::shared_lock tTable(tState.tShards[0].tMutex);
        if (tState.ptTcp != nullptr)
        {
            errno = 0;
            if (psError != nullptr)
            {
                *psError = "the transport already runs";
            }
            return false;
        }
    }
    auto* ptTcp = new SKANETTCP;
    ptTcp->tSettings = tSettings;
    // A bad address sets no errno, so an old value would put an unrelated system error into the
    // message.
    errno = 0;
    sockaddr_in tAddress{};
    tAddress.sin_family = AF_INET;
    tAddress.sin_port = htons(tSettings.wPort);
    if (!KaNetTcpParseAddress(tSettings.sAddress, &tAddress.sin_addr.s_addr))
    {
        return sFail(psError, "not an IPv4 address or localhost: '" + tSettings.sAddress + "'", ptTcp);
    }
    ptTcp->nListenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (ptTcp->nListenFd < 0)
    {
        return sFail(psError, "socket", ptTcp);
    }
    const int nOne = 1;
    // Allows a restart on the same port while old connections still linger in TIME_WAIT.
    setsockopt(ptTcp->nListenFd, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof(nOne));
    if (bind(ptTcp->nListenFd, reinterpret_cast<const sockaddr*>(&tAddress), sizeof(tAddress)) != 0)
    {
        return sFail(psError, "cannot bind " + tSettings.sAddress + ":" + std::to_string(tSettings.wPort),
                     ptTcp);
    }
    if (listen(ptTcp->nListenFd, LISTEN_BACKLOG) != 0)
    {
        return sFail(psError, "listen", ptTcp);
    }
    socklen_t nSize = sizeof(tAddress);
    // Asks the system for the port, since a setting of 0 lets it choose one.
    getsockname(ptTcp->nListenFd, reinterpret_cast<sockaddr*>(&tAddress), &nSize);
    ptTcp->wPort = ntohs(tAddress.sin_port);
    ptTcp->nEpollFd = epoll_create1(EPOLL_CLOEXEC);
    ptTcp->nWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (ptTcp->nEpollFd < 0 || ptTcp->nWakeFd < 0)
    {
        return sFail(psError, "epoll", ptTcp);
    }
    epoll_event tEvent{};
    tEvent.events = EPOLLIN;
    tEvent.data.u64 = TAG_LISTEN;
    epoll_ctl(ptTcp->nEpollFd, EPOLL_CTL_ADD, ptTcp->nListenFd, &tEvent);
    tEvent.data.u64 = TAG_WAKE;
    epoll_ctl(ptTcp->nEpollFd, EPOLL_CTL_ADD, ptTcp->nWakeFd, &tEvent);
    {
        const KaNetWholeTable tTable(tState);
        const std::lock_guard tLock(tState.tTcpMutex);
        tState.ptTcp = ptTcp;
        tState.ptTcpLive = ptTcp;
    }
    // Started after the publishing, so operations called from a callback on this thread find ptTcp
    // set.
    ptTcp->tThread = std::thread(sNetworkThread, ptTcp);
    return true;
}

bool KaNetTcpIsRunning()
{
    SKANETSTATE& tState = KaNetGetState();
    const std::shared_lock tTable(tState.tShards[0].tMutex);
    return tState.ptTcp != nullptr;
}

uint16_t KaNetTcpGetPort()
{
    SKANETSTATE& tState = KaNetGetState();
    const std::shared_lock tTable(tState.tShards[0].tMutex);
    return tState.ptTcp != nullptr ? tState.ptTcp->wPort : 0;
}

// Only asks: the network thread closes the listening socket in its next sService, as it alone uses
// that descriptor while it runs. Open connections are kept.
void KaNetTcpStopAccepting()
{
    SKANETSTATE& tState = KaNetGetState();
    const std::shared_lock tTable(tState.tShards[0].tMutex);
    if (tState.ptTcp != nullptr)
    {
        const std::lock_guard tLock(tState.tTcpMutex);
        tState.ptTcp->bStopAccepting = true;
        sWake(*tState.ptTcp);
    }
}

// A snapshot: an id may be gone by the time the caller uses it. Connections still writing their
// last messages are included, since only bGone leaves one out.
std::vector<uint32_t> KaNetTcpListClients()
{
    SKANETSTATE& tState = KaNetGetState();
    const std::shared_lock tTable(tState.tShards[0].tMutex);
    std::vector<uint32_t> vIds;
    if (tState.ptTcp != nullptr)
    {
        for (const auto& [dwId, ptConn] : tState.ptTcp->tConns)
        {
            const std::lock_guard tLock(ptConn->tMutex);
            if (!ptConn->bGone)
            {
                vIds.push_back(dwId);
            }
        }
    }
    return vIds;
}

// Waits on tTcpMutex alone. Holding a shard here would keep the network thread from forgetting the
// very connections awaited. True at once when no TCP side runs, false when the time runs out
// first.
bool KaNetTcpWaitNoClients(uint32_t dwTimeoutMs)
{
    SKANETSTATE& tState = KaNetGetState();
    std::unique_lock tLock(tState.tTcpMutex);
    SKANETTCP* ptTcp = tState.ptTcpLive;
    if (ptTcp == nullptr)
    {
        return true;
    }
    // A stop clears ptTcpLive under the lock before the record goes.
    return tState.tNoClients.wait_for(tLock, std::chrono::milliseconds(dwTimeoutMs),
                                      [&tState, ptTcp]
                                      { return tState.ptTcpLive != ptTcp || ptTcp->nOpen == 0; });
}

// Ends the run without the remove-client callback for connections still open, and without writing
// what they have waiting. It must not be called from that callback, which runs on the thread
// joined here.
void KaNetTcpStop()
{
    const std::lock_guard tLife(sgtLifeMutex);
    SKANETSTATE& tState = KaNetGetState();
    SKANETTCP* ptTcp = nullptr;
    {
        const std::shared_lock tTable(tState.tShards[0].tMutex);
        ptTcp = tState.ptTcp;
        if (ptTcp == nullptr)
        {
            return;
        }
        ptTcp->bStop = true;
        const std::lock_guard tLock(tState.tTcpMutex);
        sWake(*ptTcp);
    }
    // Joined with the table released: the thread may be about to take every shard to end a
    // connection, and would wait forever for a shard held here. sgtLifeMutex keeps another stop
    // from deleting the record meanwhile.
    ptTcp->tThread.join();
    {
        const KaNetWholeTable tTable(tState);
        for (auto& [dwId, ptConn] : ptTcp->tConns)
        {
            close(ptConn->nFd);
        }
        ptTcp->tConns.clear();
        for (const int nFd : {ptTcp->nListenFd, ptTcp->nEpollFd, ptTcp->nWakeFd})
        {
            if (nFd >= 0)
            {
                close(nFd);
            }
        }
        tState.ptTcp = nullptr;
        // The waiters compare ptTcpLive first and do not touch the record once it differs, so
        // after this step it may be deleted.
        const std::lock_guard tLock(tState.tTcpMutex);
        tState.ptTcpLive = nullptr;
        tState.tNoClients.notify_all();
    }
    {
        // The messages of the closed connections go as well, or the pump would take them after the
        // stop. Every channel's ring is emptied, whoever queued its messages.
        const std::lock_guard tIn(tState.tInMutex);
        for (SKANETRING& tRing : tState.tIncoming)
        {
            KaNetRingClear(tRing);
        }
    }
    delete ptTcp;
}

// Totals of the forgotten connections plus the counters of the living ones. The shard held keeps
// connections from moving between the two sums.
SKANETTCPSTATS KaNetTcpGetStats()
{
    SKANETSTATE& tState = KaNetGetState();
    const std::shared_lock tTable(tState.tShards[0].tMutex);
    if (tState.ptTcp == nullptr)
    {
        return {};
    }
    SKANETTCP& tTcp = *tState.ptTcp;
    SKANETTCPSTATS tStats{};
    {
        const std::lock_guard tLock(tState.tTcpMutex);
        tStats = tTcp.tStats;
    }
    for (const auto& [dwId, ptConn] : tTcp.tConns)
    {
        const std::lock_guard tLock(ptConn->tMutex);
        tStats.nFramesOut += ptConn->nFramesOut;
        tStats.nBytesOut += ptConn->nBytesOut;
        tStats.nRefusedSends += ptConn->nRefusedSends;
    }
    tStats.nConnections = static_cast<int>(tTcp.tConns.size());
    return tStats;
}

int KaNetTcpSend(SKANETSTATE& tState, int nChannel, uint32_t dwClientId, const void* pData, int nLength)
{
    SKANETTCP& tTcp = *tState.ptTcp;
    SKANETCONN* ptConn = sFind(tTcp, dwClientId);
    // Checked before anything is queued, so a refused message leaves no part of a frame in the
    // stream.
    if (ptConn == nullptr || nLength > KANET_MAX_SERVER_MESSAGE)
    {
        return 0;
    }
    const std::lock_guard tLock(ptConn->tMutex);
    if (ptConn->bGone || ptConn->bClosing)
    {
        return 0;
    }
    const size_t nFrame = KANET_FRAME_HEAD + static_cast<size_t>(nLength);
    // The bound counts the frame head and only bytes the socket has not taken. With a bound of
    // 1000 and 900 waiting, a 97-byte message makes a 100-byte frame and fits; 98 bytes are
    // refused.
    if (sPendingOut(*ptConn) + nFrame > tTcp.tSettings.nSendQueueBytes)
    {
        ++ptConn->nRefusedSends;
        return 0;
    }
    // If bytes already wait, the socket was full at the last try; the new frame queues behind them
    // to keep the order, and no send is tried here.
    const bool bWasEmpty = sPendingOut(*ptConn) == 0;
    uint8_t bHead[KANET_FRAME_HEAD];
    KaNetWriteFrameHead(bHead, nChannel, nLength);
    const auto* pbData = static_cast<const uint8_t*>(pData);
    ptConn->vOut.insert(ptConn->vOut.end(), bHead, bHead + KANET_FRAME_HEAD);
    ptConn->vOut.insert(ptConn->vOut.end(), pbData, pbData + nLength);
    ++ptConn->nFramesOut;
    // An idle socket takes the frame at once; the network thread writes the rest.
    if (!bWasEmpty || !sFlush(*ptConn) || sPendingOut(*ptConn) > 0)
    {
        // Reached with bytes left over or after a write error. The caller cannot end a connection,
        // as that needs the network thread, so the error is left for that thread's own flush to
        // meet. The message still counts as accepted.
        sMarkDirty(tTcp, *ptConn);
    }
    return nLength;
}

// The server's own removal: unsent bytes are given up and no callback follows. The network thread
// closes the socket later, while sends are refused at once.
void KaNetTcpRemove(SKANETSTATE& tState, uint32_t dwClientId)
{
    SKANETTCP& tTcp = *tState.ptTcp;
    SKANETCONN* ptConn = sFind(tTcp, dwClientId);
    if (ptConn == nullptr)
    {
        return;
    }
    const std::lock_guard tLock(ptConn->tMutex);
    // Cleared even when the connection is already gone, as it is during the callback of
    // sEndConnection, because the record may still be asked for its key.
    ptConn->dwGameKey = 0;
    if (!ptConn->bGone)
    {
        ptConn->bGone = true;
        // What the client sent before it went is never taken after.
        KaNetDropQueuedMessages(tState, dwClientId);
        const std::lock_guard tTcpLock(tState.tTcpMutex);
        tTcp.vEnded.push_back(dwClientId);
        sWake(tTcp);
    }
}

// Lets the client have what was already accepted for it, then ends the connection. A second call
// changes nothing, so it cannot push back the close time-out.
void KaNetTcpClose(SKANETSTATE& tState, uint32_t dwClientId)
{
    SKANETTCP& tTcp = *tState.ptTcp;
    SKANETCONN* ptConn = sFind(tTcp, dwClientId);
    if (ptConn == nullptr)
    {
        return;
    }
    const std::lock_guard tLock(ptConn->tMutex);
    if (ptConn->bGone || ptConn->bClosing)
    {
        return;
    }
    ptConn->bClosing = true;
    ptConn->tClosingSince = KaNetClock::now();
    // Needed even with nothing to write: sService is where an empty closing connection is found
    // and ended.
    sMarkDirty(tTcp, *ptConn);
}

void KaNetTcpSetGameKey(SKANETSTATE& tState, uint32_t dwClientId, uint32_t dwGameKey)
{
    SKANETCONN* ptConn = sFind(*tState.ptTcp, dwClientId);
    if (ptConn != nullptr)
    {
        const std::lock_guard tLock(ptConn->tMutex);
        if (!ptConn->bGone)
        {
            ptConn->dwGameKey = dwGameKey;
        }
    }
}

// Gives 0 for an unknown id. A gone connection still answers with its key until KaNetTcpRemove
// clears it, so the callback can tell which game the client belonged to.
uint32_t KaNetTcpGetGameKey(SKANETSTATE& tState, uint32_t dwClientId)
{
    SKANETCONN* ptConn = sFind(*tState.ptTcp, dwClientId);
    if (ptConn == nullptr)
    {
        return 0;
    }
    const std::lock_guard tLock(ptConn->tMutex);
    return ptConn->dwGameKey;
}

void KaNetTcpMessageTaken(SKANETSTATE& tState, uint32_t dwClientId)
{
    SKANETTCP& tTcp = *tState.ptTcp;
    SKANETCONN* ptConn = sFind(tTcp, dwClientId);
    if (ptConn == nullptr)
    {
        return;
    }
    const std::lock_guard tLock(ptConn->tMutex);
    // The counterpart of the increase in sQueueFrames: without this call for each message taken, a
    // paused connection would never be read again.
    --ptConn->nQueuedIn;
    // Reading resumes once half the bound has been taken.
    if (ptConn->bReadPaused && ptConn->nQueuedIn <= tTcp.tSettings.nReceiveQueueMessages / 2)
    {
        // The gap between the two bounds avoids switching epoll for every message: with a bound of
        // 100, reading stops at 100 and resumes at 50. Only the network thread changes the epoll
        // interest, hence the mark.
        ptConn->bReadPaused = false;
        sMarkDirty(tTcp, *ptConn);
    }
}
