#pragma once
// The transport's state, shared by the queue operations and the TCP side.
// Locks, taken in this order and never the other way:
//   the table    in shards by client id: a shard held shared keeps its
//                clients' records, and the TCP side and its connection table;
//                a shard is held exclusively to add a client record, every
//                shard to add or forget a connection or to start or stop TCP;
//   a record's own mutex (in-process client or TCP connection);
//   tInMutex     the receive queues, or tTcpMutex, the TCP side's lists (never both).
// So workers sending to clients of different games never wait for each other.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Platform/KaNet/KaNet.h"

struct SKANETTCP;

// One message on a receive queue: the client id, then what the client sent.
struct SKANETMESSAGE
{
    uint32_t nLength;
    uint8_t bData[KANET_MAX_MESSAGE];
};

// A receive queue: a ring of fixed-size records that grows by doubling, so
// queueing and taking a message allocate nothing once it has grown.
struct SKANETRING
{
    std::vector<SKANETMESSAGE> vSlots;
    size_t nHead = 0;
    size_t nCount = 0;
};

// Queues the bytes of a client's message (at most KANET_MAX_MESSAGE - 4).
void KaNetRingPush(SKANETRING& tRing, uint32_t dwClientId, const uint8_t* pbMessage, size_t nLength);
// The oldest message, or null when the ring is empty.
const SKANETMESSAGE* KaNetRingFront(const SKANETRING& tRing);
void KaNetRingPop(SKANETRING& tRing);
// Forgets every message of the client, keeping the order of the others.
void KaNetRingDropClient(SKANETRING& tRing, uint32_t dwClientId);
// Forgets every message and gives back the ring's slots.
void KaNetRingClear(SKANETRING& tRing);

// What the server sent a client on one channel and nobody took yet: each
// message as its length (4 bytes) and its bytes, one after another in one
// buffer that keeps its capacity, so that a send allocates nothing once the
// buffer has grown (and the reader frees nothing the sender made).
struct SKANETOUTBOX
{
    std::vector<uint8_t> vBytes;
    size_t nRead = 0; // where the oldest message not taken starts
};

// Appends one message of nLength bytes.
void KaNetOutboxPush(SKANETOUTBOX& tOutbox, const uint8_t* pbMessage, size_t nLength);
// Takes the oldest message into *pvMessage; false when there is none.
bool KaNetOutboxTake(SKANETOUTBOX& tOutbox, std::vector<uint8_t>* pvMessage);

// An in-process client: what the server sent it, its key and its flags.
struct SKANETCLIENT
{
    std::mutex tMutex;
    SKANETOUTBOX tOutbox[KANET_NUM_CHANNELS];
    uint32_t dwGameKey = 0;
    bool bClosed = false;
    bool bRemoved = false;
};

// A shard's in-process clients by id: open addressing over a power-of-two
// array of (id, record) slots, so that finding a client reads one slot and
// its record (a node-based map reads a bucket, a node and the record, each
// likely cold when thousands of clients are served).
class CKaNetClientTable
{
public:
    // The client's record, or null.
    SKANETCLIENT* Find(uint32_t dwClientId) const;
    // The client's record, made when it has none.
    SKANETCLIENT& FindOrMake(uint32_t dwClientId);
    void Erase(uint32_t dwClientId);
    void Clear();
    bool Empty() const { return m_nCount == 0; }

private:
    struct SSLOT
    {
        uint32_t dwClientId = 0;
        std::unique_ptr<SKANETCLIENT> ptClient; // null: the slot is free
    };
    size_t Home(uint32_t dwClientId) const;
    void Grow();

    std::vector<SSLOT> m_vSlots;
    size_t m_nCount = 0;
};

// Few enough that holding them all stays within what lock checkers follow (64 held locks).
constexpr uint32_t KANET_TABLE_SHARDS = 16;

// A shard of the table on its own cache line, so that operations on clients
// of different shards share no memory.
struct alignas(64) SKANETSHARD
{
    std::shared_mutex tMutex;
    CKaNetClientTable tClients;
};

struct SKANETSTATE
{
    SKANETSHARD tShards[KANET_TABLE_SHARDS];
    // The TCP side while it runs; the operations then reach its connections.
    SKANETTCP* ptTcp = nullptr;

    // The TCP side's lists, counters and wake-ups (KaNetTcp.cpp); taken last.
    std::mutex tTcpMutex;
    std::condition_variable tNoClients;
    // The TCP side a waiter may still read, under tTcpMutex.
    SKANETTCP* ptTcpLive = nullptr;

    std::mutex tInMutex;
    // Signalled when a receive queue gets a message.
    std::condition_variable tArrived;
    SKANETRING tIncoming[KANET_NUM_CHANNELS];

    std::atomic<int> nRefuseSends{0};
    std::atomic<int> nSendFailures{0};
    std::atomic<PFNKANETREMOVECLIENT> pfnRemoveClient{nullptr};
};

SKANETSTATE& KaNetGetState();

inline SKANETSHARD& KaNetShardOf(SKANETSTATE& tState, uint32_t dwClientId)
{
    return tState.tShards[dwClientId % KANET_TABLE_SHARDS];
}

// Holds every shard of the table exclusively.
class KaNetWholeTable
{
public:
    explicit KaNetWholeTable(SKANETSTATE& tState) : m_tState(tState)
    {
        for (SKANETSHARD& tShard : m_tState.tShards)
        {
            tShard.tMutex.lock();
        }
    }
    ~KaNetWholeTable()
    {
        for (uint32_t nShard = KANET_TABLE_SHARDS; nShard-- > 0;)
        {
            m_tState.tShards[nShard].tMutex.unlock();
        }
    }
    KaNetWholeTable(const KaNetWholeTable&) = delete;
    KaNetWholeTable& operator=(const KaNetWholeTable&) = delete;

private:
    SKANETSTATE& m_tState;
};

// Forgets the client's messages still waiting in the receive queues.
void KaNetDropQueuedMessages(SKANETSTATE& tState, uint32_t dwClientId);

// The TCP side of the operations, each called with the client's shard held and ptTcp set.
int KaNetTcpSend(SKANETSTATE& tState, int nChannel, uint32_t dwClientId, const void* pData, int nLength);
void KaNetTcpRemove(SKANETSTATE& tState, uint32_t dwClientId);
void KaNetTcpClose(SKANETSTATE& tState, uint32_t dwClientId);
void KaNetTcpSetGameKey(SKANETSTATE& tState, uint32_t dwClientId, uint32_t dwGameKey);
uint32_t KaNetTcpGetGameKey(SKANETSTATE& tState, uint32_t dwClientId);
// The pump took one of the client's messages off a receive queue.
void KaNetTcpMessageTaken(SKANETSTATE& tState, uint32_t dwClientId);
