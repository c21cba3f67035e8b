// The tests' pool-leak checks: a block left behind fails the test with the
// pool's name and both counts; a pool given everything back passes.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/PoolLeak.h"

namespace
{

// A null pool takes the block from the general heap. A caller that drops the result leaves the
// block held, as the leak tests do on purpose.
void* sTake(HPALUPOOL hPool)
{
    return PaluAllocPoolMemory(hPool, 16, __FILE__, __LINE__);
}

TEST(PoolLeakTest, ATestPoolLeftHoldingBlocksFailsNamingThePoolAndTheCount)
{
    // The inner braces end the pool's life inside the macro, so the failure raised there is
    // caught: two blocks taken, none given back.
    EXPECT_NONFATAL_FAILURE(
        {
            katest::TestPool tPool("leaky pool");
            sTake(tPool.Get());
            sTake(tPool.Get());
        },
        "pool \"leaky pool\" holds 2 blocks, expected 0");
}

TEST(PoolLeakTest, AnEmptiedOrExemptTestPoolPasses)
{
    {
        katest::TestPool tPool("tidy pool");
        void* pBlock = sTake(tPool.Get());
        EXPECT_TRUE(tPool.Holds(1));
        PaluFreePoolMemory(tPool.Get(), pBlock, __FILE__, __LINE__);
    }
    katest::TestPool tPool("kept pool");
    sTake(tPool.Get());
    // One block is still held here, so this must come before the pool goes out of scope.
    tPool.AllowBlocksLeft();
}

TEST(PoolLeakTest, ACountComparesWhatWasTakenSince)
{
    katest::TestPool tPool("counted pool");
    sTake(tPool.Get());
    // The count starts from one held block: the next take makes two, which is growth of 1, and
    // freeing it returns to the start.
    const katest::PoolBlocks tBlocks = tPool.Count();
    EXPECT_TRUE(tBlocks.Unchanged());
    void* pBlock = sTake(tPool.Get());
    EXPECT_TRUE(tBlocks.Grew(1));
    const ::testing::AssertionResult tResult = tBlocks.Unchanged();
    EXPECT_FALSE(tResult);
    EXPECT_STREQ(tResult.message(), "pool \"counted pool\" holds 2 blocks, expected 1");
    PaluFreePoolMemory(tPool.Get(), pBlock, __FILE__, __LINE__);
    EXPECT_TRUE(tBlocks.Unchanged());
    tPool.AllowBlocksLeft();

    const katest::PoolBlocks tHeap = katest::HeapBlocks();
    void* pHeapBlock = sTake(nullptr);
    // Only the start of the message is matched, as the heap's totals depend on what else the
    // program holds.
    EXPECT_THAT(tHeap.Unchanged().message(), ::testing::HasSubstr("pool \"general heap\" holds "));
    PaluFreePoolMemory(nullptr, pHeapBlock, __FILE__, __LINE__);
    EXPECT_TRUE(tHeap.Unchanged());
}

} // namespace
