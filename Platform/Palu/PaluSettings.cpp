// Process-wide settings of the platform.
#include "Platform/Palu/Palu.h"

#include <atomic>

namespace
{

std::atomic<int> sgbExpansion{1};

} // namespace

int PaluIsExpansion()
{
    return sgbExpansion.load(std::memory_order_relaxed);
}

void PaluSetExpansion(int bExpansion)
{
    // Any nonzero argument is stored as 1, so -1 reads back as 1; relaxed order publishes no other
    // data.
    sgbExpansion.store(bExpansion != 0 ? 1 : 0, std::memory_order_relaxed);
}
