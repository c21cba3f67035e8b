#pragma once
// A game's inbox: the client commands that arrived for a game run by a worker,
// kept in arrival order until the game's next frame takes them. The network
// pump appends without the game's lock (the inbox has a light lock of its
// own, taken for a copy and never while waiting for anything); the holder of
// the game's lock takes the whole batch at once. Both buffers are kept and
// swapped, so a steady stream of commands allocates nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

// Bytes one game's inbox may hold, the heads included; a command that does
// not fit drops its client.
constexpr size_t INBOX_MAX_BYTES = 64 * 1024;
// The head before each message: client id, arrival tick, length.
constexpr size_t INBOX_HEAD_SIZE = 10;

struct SGAMEINBOX
{
    std::mutex tLock;
    std::vector<uint8_t> vPending; // under tLock
    std::vector<uint8_t> vBatch;   // the batch being dispatched, under the game's lock
};

// One queued message as the batch hands it out.
struct SINBOXMESSAGE
{
    uint32_t dwClientId;
    uint32_t dwTick;
    const uint8_t* pbMessage;
    int32_t nLength;
};

SGAMEINBOX* SrvInboxCreate();
// Frees the inbox with whatever it still holds.
void SrvInboxFree(SGAMEINBOX* ptInbox);
// Appends a message; false, with nothing kept, when it would pass INBOX_MAX_BYTES.
bool SrvInboxPush(SGAMEINBOX* ptInbox, uint32_t dwClientId, uint32_t dwTick, const uint8_t* pbMessage,
                  int32_t nLength);
// Messages waiting now (for figures and tests).
size_t SrvInboxCount(SGAMEINBOX* ptInbox);

// Takes the messages queued so far and hands each to fn, oldest first; the
// caller holds the game's lock. Messages that come meanwhile wait for the next call.
template <typename FN> void SrvInboxDrain(SGAMEINBOX* ptInbox, FN&& fn)
{
    std::vector<uint8_t>& vBatch = ptInbox->vBatch;
    {
        const std::lock_guard tGuard(ptInbox->tLock);
        if (ptInbox->vPending.empty())
        {
            return;
        }
        vBatch.swap(ptInbox->vPending);
    }
    for (size_t nAt = 0; nAt + INBOX_HEAD_SIZE <= vBatch.size();)
    {
        SINBOXMESSAGE tMessage{};
        uint16_t wLength = 0;
        std::memcpy(&tMessage.dwClientId, vBatch.data() + nAt, 4);
        std::memcpy(&tMessage.dwTick, vBatch.data() + nAt + 4, 4);
        std::memcpy(&wLength, vBatch.data() + nAt + 8, 2);
        tMessage.pbMessage = vBatch.data() + nAt + INBOX_HEAD_SIZE;
        tMessage.nLength = wLength;
        nAt += INBOX_HEAD_SIZE + wLength;
        fn(tMessage);
    }
    vBatch.clear();
}
