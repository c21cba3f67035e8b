// A game's inbox of client commands for the worker that runs the game.
#include "KaGame/GAME/SrvInbox.h"

#include <new>

#include "Platform/Palu/Palu.h"

namespace
{

// Room for the commands of a busy game's frame from the start.
constexpr size_t INBOX_FIRST_CAPACITY = 1024;

} // namespace

// The block comes from the Palu allocator and the object is built in it with placement new, so it
// must be released through SrvInboxFree and not with delete.
SGAMEINBOX* SrvInboxCreate()
{
    void* pMemory = PaluAllocMemory(sizeof(SGAMEINBOX), __FILE__, __LINE__);
    PALU_ASSERT(pMemory != nullptr);
    auto* ptInbox = new (pMemory) SGAMEINBOX();
    // Both buffers get the same room because SrvInboxDrain swaps them.
    ptInbox->vPending.reserve(INBOX_FIRST_CAPACITY);
    ptInbox->vBatch.reserve(INBOX_FIRST_CAPACITY);
    return ptInbox;
}

void SrvInboxFree(SGAMEINBOX* ptInbox)
{
    if (ptInbox == nullptr)
    {
        return;
    }
    // The destructor runs first: it releases the two vectors' own buffers, which the block alone
    // does not hold.
    ptInbox->~SGAMEINBOX();
    PaluFreeMemory(ptInbox, __FILE__, __LINE__);
}

bool SrvInboxPush(SGAMEINBOX* ptInbox, uint32_t dwClientId, uint32_t dwTick, const uint8_t* pbMessage,
                  int32_t nLength)
{
    // The head stores the length in 16 bits; 65536 would be kept as 0 and each later head would be
    // misread.
    if (nLength < 0 || nLength > UINT16_MAX)
    {
        return false;
    }
    const auto wLength = static_cast<uint16_t>(nLength);
    const std::lock_guard tGuard(ptInbox->tLock);
    std::vector<uint8_t>& vPending = ptInbox->vPending;
    const size_t nAt = vPending.size();
    // The head counts too: an empty inbox takes at most 65536 - 10 = 65526 message bytes, although
    // 65535 passes the check above.
    if (nAt + INBOX_HEAD_SIZE + wLength > INBOX_MAX_BYTES)
    {
        return false;
    }
    vPending.resize(nAt + INBOX_HEAD_SIZE + wLength);
    std::memcpy(vPending.data() + nAt, &dwClientId, 4);
    std::memcpy(vPending.data() + nAt + 4, &dwTick, 4);
    std::memcpy(vPending.data() + nAt + 8, &wLength, 2);
    if (wLength > 0)
    {
        std::memcpy(vPending.data() + nAt + INBOX_HEAD_SIZE, pbMessage, wLength);
    }
    return true;
}

size_t SrvInboxCount(SGAMEINBOX* ptInbox)
{
    const std::lock_guard tGuard(ptInbox->tLock);
    size_t nCount = 0;
    for (size_t nAt = 0; nAt + INBOX_HEAD_SIZE <= ptInbox->vPending.size(); ++nCount)
    {
        uint16_t wLength = 0;
        std::memcpy(&wLength, ptInbox->vPending.data() + nAt + 8, 2);
        nAt += INBOX_HEAD_SIZE + wLength;
    }
    return nCount;
}
