// General heap and pools: zero fill, exact accounting, reallocation, release.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Platform/Palu/Palu.h"

namespace
{

bool sIsZero(const void* pBlock, size_t nBytes)
{
    const auto* pbBytes = static_cast<const uint8_t*>(pBlock);
    for (size_t n = 0; n < nBytes; ++n)
    {
        if (pbBytes[n] != 0)
        {
            return false;
        }
    }
    return true;
}

// Blocks of a pool made with a fill byte each, so that a block another one
// overwrote shows, and the pool's counts expected of them.
class CLiveBlocks
{
public:
    struct SBlock
    {
        uint8_t* pbBytes;
        size_t nBytes;
        uint8_t bFill;
    };

    CLiveBlocks(HPALUPOOL hPool, uint32_t dwSeed) : m_hPool(hPool), m_dwSeed(dwSeed) {}

    uint32_t Next() { return m_dwSeed = m_dwSeed * 1103515245u + 12345u, m_dwSeed >> 8; }

    // A new block, zero filled when made, then filled; null on failure.
    uint8_t* Make(size_t nBytes)
    {
        auto* pbBytes = static_cast<uint8_t*>(PaluAllocPoolMemory(m_hPool, nBytes, __FILE__, __LINE__));
        EXPECT_NE(pbBytes, nullptr);
        if (pbBytes == nullptr)
        {
            return nullptr;
        }
        EXPECT_TRUE(sIsZero(pbBytes, nBytes)) << nBytes << " bytes";
        const auto bFill = static_cast<uint8_t>(Next() % 255 + 1);
        std::memset(pbBytes, bFill, nBytes);
        m_vLive.push_back({pbBytes, nBytes, bFill});
        m_nUsage += nBytes;
        return pbBytes;
    }

    // Frees about one block in nOneIn, picked at random (all for 1).
    void FreeSome(unsigned nOneIn)
    {
        for (size_t i = 0; i < m_vLive.size();)
        {
            if (Next() % nOneIn == 0)
            {
                m_nUsage -= m_vLive[i].nBytes;
                PaluFreePoolMemory(m_hPool, m_vLive[i].pbBytes, __FILE__, __LINE__);
                m_vLive[i] = m_vLive.back();
                m_vLive.pop_back();
            }
            else
            {
                ++i;
            }
        }
    }

    // Every block keeps its fill, and the pool counts them exactly.
    void Check(int nRound) const
    {
        for (const SBlock& tBlock : m_vLive)
        {
            for (size_t n = 0; n < tBlock.nBytes; ++n)
            {
                ASSERT_EQ(tBlock.pbBytes[n], tBlock.bFill) << "a block was overwritten in round " << nRound;
            }
        }
        EXPECT_EQ(PaluGetPoolBlockCount(m_hPool), m_vLive.size());
        EXPECT_EQ(PaluGetPoolUsage(m_hPool), m_nUsage);
    }

    std::vector<SBlock>& Live() { return m_vLive; }
    void AddUsage(size_t nBytes) { m_nUsage += nBytes; }

private:
    HPALUPOOL m_hPool;
    uint32_t m_dwSeed;
    std::vector<SBlock> m_vLive;
    size_t m_nUsage = 0;
};

class PaluMemoryTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { m_hPool = GetParam() ? PaluCreatePool("test pool") : nullptr; }
    void TearDown() override { PaluFreePool(m_hPool); }
    HPALUPOOL m_hPool = nullptr;
};

TEST_P(PaluMemoryTest, BlocksAreZeroFilledAlignedAndCounted)
{
    const size_t nUsage = PaluGetPoolUsage(m_hPool);
    const size_t nBlocks = PaluGetPoolBlockCount(m_hPool);
    std::vector<void*> vBlocks;
    size_t nTotal = 0;
    for (const size_t nBytes : {1u, 7u, 16u, 100u, 4096u})
    {
        void* pBlock = PaluAllocPoolMemory(m_hPool, nBytes, __FILE__, __LINE__);
        ASSERT_NE(pBlock, nullptr);
        EXPECT_TRUE(sIsZero(pBlock, nBytes));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pBlock) % 16, 0u);
        std::memset(pBlock, 0xA5, nBytes);
        vBlocks.push_back(pBlock);
        nTotal += nBytes;
    }
    EXPECT_EQ(PaluGetPoolUsage(m_hPool), nUsage + nTotal);
    EXPECT_EQ(PaluGetPoolBlockCount(m_hPool), nBlocks + vBlocks.size());
    for (void* pBlock : vBlocks)
    {
        PaluFreePoolMemory(m_hPool, pBlock, __FILE__, __LINE__);
    }
    PaluFreePoolMemory(m_hPool, nullptr, __FILE__, __LINE__);
    EXPECT_EQ(PaluGetPoolUsage(m_hPool), nUsage);
    EXPECT_EQ(PaluGetPoolBlockCount(m_hPool), nBlocks);
}

TEST_P(PaluMemoryTest, ReallocKeepsContentsAndZeroFillsGrowth)
{
    const size_t nUsage = PaluGetPoolUsage(m_hPool);
    auto* pbBlock = static_cast<uint8_t*>(PaluReallocPoolMemory(m_hPool, nullptr, 8, __FILE__, __LINE__));
    ASSERT_NE(pbBlock, nullptr);
    for (int n = 0; n < 8; ++n)
    {
        pbBlock[n] = static_cast<uint8_t>(n + 1);
    }
    struct SStep
    {
        size_t nBytes;
        size_t nKept;
    };
    for (const SStep& tStep : {SStep{64, 8}, SStep{4, 4}, SStep{32, 4}})
    {
        pbBlock =
            static_cast<uint8_t*>(PaluReallocPoolMemory(m_hPool, pbBlock, tStep.nBytes, __FILE__, __LINE__));
        ASSERT_NE(pbBlock, nullptr);
        EXPECT_EQ(PaluGetPoolUsage(m_hPool), nUsage + tStep.nBytes);
        for (size_t n = 0; n < tStep.nKept; ++n)
        {
            EXPECT_EQ(pbBlock[n], n + 1) << "byte " << n << " after resizing to " << tStep.nBytes;
        }
        EXPECT_TRUE(sIsZero(pbBlock + tStep.nKept, tStep.nBytes - tStep.nKept));
    }
    EXPECT_EQ(PaluReallocPoolMemory(m_hPool, pbBlock, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(PaluGetPoolUsage(m_hPool), nUsage);
}

INSTANTIATE_TEST_SUITE_P(HeapAndPool, PaluMemoryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& tInfo)
                         { return tInfo.param ? std::string("Pool") : std::string("GeneralHeap"); });

// A pool hands small blocks it was given back out again: each comes zero
// filled whatever its last owner wrote, for any size of its class, and the
// counts stay exact.
TEST(PaluMemory, BlocksGivenBackComeOutZeroFilledWithExactCounts)
{
    HPALUPOOL hPool = PaluCreatePool("reuse");
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        std::vector<void*> vBlocks;
        size_t nTotal = 0;
        for (const size_t nBytes : {1u, 16u, 17u, 24u, 31u, 32u, 200u, 512u, 513u, 2000u})
        {
            const size_t nAsked = nBytes - static_cast<size_t>(nRound) % 2;
            void* pBlock = PaluAllocPoolMemory(hPool, nAsked, __FILE__, __LINE__);
            ASSERT_NE(pBlock, nullptr);
            EXPECT_TRUE(sIsZero(pBlock, nAsked)) << nAsked << " bytes in round " << nRound;
            std::memset(pBlock, 0x5A, nAsked);
            vBlocks.push_back(pBlock);
            nTotal += nAsked;
        }
        EXPECT_EQ(PaluGetPoolBlockCount(hPool), vBlocks.size());
        EXPECT_EQ(PaluGetPoolUsage(hPool), nTotal);
        for (void* pBlock : vBlocks)
        {
            PaluFreePoolMemory(hPool, pBlock, __FILE__, __LINE__);
        }
        EXPECT_EQ(PaluGetPoolBlockCount(hPool), 0u);
        EXPECT_EQ(PaluGetPoolUsage(hPool), 0u);
    }
    PaluFreePool(hPool);
}

// Under the address sanitizer pools hand every block to the process's
// allocator, so runs have no blocks of their own there
// and a freed block is not handed out again by the pool itself.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolsKeepBlocks = false;
#elif defined(__has_feature)
constexpr bool kPoolsKeepBlocks = !__has_feature(address_sanitizer);
#else
constexpr bool kPoolsKeepBlocks = true;
#endif

// With reuse off a pool never hands out an address it handed out before,
// for blocks of every size, in and out of runs, reallocated or not, while
// the counts stay exact; with reuse on again it does. Freeing the pool
// frees what it kept.
TEST(PaluMemory, WithoutReuseNoAddressComesOutTwice)
{
    HPALUPOOL hPool = PaluCreatePool("no reuse");
    PaluSetPoolReuse(false);
    std::vector<uint8_t*> vSeen;
    const auto fnCheckNew = [&vSeen](void* pBlock)
    {
        auto* pbBlock = static_cast<uint8_t*>(pBlock);
        EXPECT_EQ(std::count(vSeen.begin(), vSeen.end(), pbBlock), 0) << "an address came out twice";
        vSeen.push_back(pbBlock);
    };
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        std::vector<void*> vBlocks;
        for (const size_t nBytes : {1u, 16u, 17u, 200u, 1024u, 1025u, 5000u})
        {
            vBlocks.push_back(PaluAllocPoolMemory(hPool, nBytes, __FILE__, __LINE__));
            fnCheckNew(vBlocks.back());
        }
        {
            CPaluPoolRun tRun(hPool);
            for (const size_t nBytes : {40u, 90u})
            {
                vBlocks.push_back(PaluAllocPoolMemory(hPool, nBytes, __FILE__, __LINE__));
                fnCheckNew(vBlocks.back());
            }
        }
        vBlocks.front() = PaluReallocPoolMemory(hPool, vBlocks.front(), 300, __FILE__, __LINE__);
        fnCheckNew(vBlocks.front());
        EXPECT_EQ(PaluGetPoolBlockCount(hPool), vBlocks.size());
        for (void* pBlock : vBlocks)
        {
            PaluFreePoolMemory(hPool, pBlock, __FILE__, __LINE__);
        }
        EXPECT_EQ(PaluGetPoolBlockCount(hPool), 0u);
        EXPECT_EQ(PaluGetPoolUsage(hPool), 0u);
    }
    PaluSetPoolReuse(true);
    EXPECT_TRUE(PaluGetPoolReuse());
    void* pFirst = PaluAllocPoolMemory(hPool, 48, __FILE__, __LINE__);
    PaluFreePoolMemory(hPool, pFirst, __FILE__, __LINE__);
    void* pAgain = PaluAllocPoolMemory(hPool, 48, __FILE__, __LINE__);
    if (kPoolsKeepBlocks)
    {
        EXPECT_EQ(pAgain, pFirst) << "with reuse on, a block given back serves the next of its size";
    }
    PaluFreePool(hPool);
}

// Blocks of every small size, made and given back in a mixed order across
// many slabs, never overlap: each keeps what its owner wrote, and each block
// handed out again comes zero filled.
TEST(PaluMemory, MixedSizesMadeAndFreedNeverOverlap)
{
    HPALUPOOL hPool = PaluCreatePool("mixed");
    CLiveBlocks tBlocks(hPool, 12345);
    for (int nRound = 0; nRound < 4; ++nRound)
    {
        for (int n = 0; n < 1500; ++n)
        {
            ASSERT_NE(tBlocks.Make(tBlocks.Next() % 1100 + 1), nullptr) << "round " << nRound;
        }
        tBlocks.FreeSome(2); // about half, picked at random
        tBlocks.Check(nRound);
    }
    PaluFreePool(hPool);
}

// Records made in a run lie one after another in a few neighbouring lines;
// freed in any order, before or after the run ends, with blocks too large
// for the run's room, reallocations and nested runs among them, they never
// overlap, come back zero filled and keep the counts exact; once all of a
// run's blocks are freed its room serves the next run.
TEST(PaluMemory, RunsKeepTheirBlocksTogetherAndGiveThemBack)
{
    HPALUPOOL hPool = PaluCreatePool("runs");
    CLiveBlocks tBlocks(hPool, 777);

    // A missile's records: the first starts a cache line, each next one
    // lies right behind the one before (16 bytes of tag between).
    const uint8_t* pbFirstRun = nullptr;
    {
        const CPaluPoolRun tRun(hPool);
        const uint8_t* pbBefore = nullptr;
        size_t nBefore = 0;
        for (const size_t nBytes : {368u, 64u, 528u, 304u, 48u, 32u})
        {
            const uint8_t* pbBlock = tBlocks.Make(nBytes);
            if (kPoolsKeepBlocks && pbBefore != nullptr)
            {
                EXPECT_EQ(pbBlock, pbBefore + (nBefore + 15) / 16 * 16 + 16) << nBytes << " bytes";
            }
            if (kPoolsKeepBlocks && pbBefore == nullptr)
            {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(pbBlock) % 64, 0u)
                    << "the first block starts a cache line";
            }
            pbFirstRun = pbFirstRun != nullptr ? pbFirstRun : pbBlock;
            pbBefore = pbBlock;
            nBefore = nBytes;
        }
    }
    tBlocks.FreeSome(1);
    {
        const CPaluPoolRun tRun(hPool);
        const uint8_t* pbAgain = tBlocks.Make(200);
        if (kPoolsKeepBlocks)
        {
            EXPECT_EQ(pbAgain, pbFirstRun) << "a wholly freed run's room serves the next run";
        }
    }

    // Every block of an open run freed, then one more made in it: the run
    // still owns its room, which the next run must not hand out again.
    {
        const CPaluPoolRun tRun(hPool);
        tBlocks.Make(64);
        tBlocks.FreeSome(1);
        tBlocks.Make(64);
    }
    {
        const CPaluPoolRun tRun(hPool);
        tBlocks.Make(64);
    }
    tBlocks.Check(-1);
    tBlocks.FreeSome(1);

    for (int nRound = 0; nRound < 300; ++nRound)
    {
        {
            const CPaluPoolRun tRun(hPool);
            const int nBlocks = static_cast<int>(tBlocks.Next() % 9) + 1;
            for (int n = 0; n < nBlocks; ++n)
            {
                tBlocks.Make(tBlocks.Next() % 700 + 1);
                if (tBlocks.Next() % 5 == 0)
                {
                    const CPaluPoolRun tInner(hPool);
                    tBlocks.Make(tBlocks.Next() % 100 + 1);
                }
                if (tBlocks.Next() % 7 == 0)
                {
                    tBlocks.FreeSome(4); // some freed while their run is open
                }
            }
            if (tBlocks.Next() % 3 == 0 && !tBlocks.Live().empty())
            {
                // A block of the run grows: its contents move, the rest zero.
                CLiveBlocks::SBlock& tBlock = tBlocks.Live().back();
                const size_t nGrown = tBlock.nBytes + tBlocks.Next() % 300 + 1;
                auto* pbGrown = static_cast<uint8_t*>(
                    PaluReallocPoolMemory(hPool, tBlock.pbBytes, nGrown, __FILE__, __LINE__));
                ASSERT_NE(pbGrown, nullptr);
                for (size_t n = 0; n < tBlock.nBytes; ++n)
                {
                    ASSERT_EQ(pbGrown[n], tBlock.bFill);
                }
                ASSERT_TRUE(sIsZero(pbGrown + tBlock.nBytes, nGrown - tBlock.nBytes));
                std::memset(pbGrown, tBlock.bFill, nGrown);
                tBlocks.AddUsage(nGrown - tBlock.nBytes);
                tBlock = {pbGrown, nGrown, tBlock.bFill};
            }
        }
        tBlocks.Make(tBlocks.Next() % 1000 + 1); // outside any run
        tBlocks.FreeSome(3);
        tBlocks.Check(nRound);
        if (::testing::Test::HasFailure())
        {
            break;
        }
    }
    PaluFreePool(hPool); // with blocks of open and ended runs still live
}

TEST(PaluMemory, GeneralHeapEntryPointsShareTheNullPool)
{
    const size_t nBlocks = PaluGetPoolBlockCount(nullptr);
    void* pBlock = PaluAllocMemory(24, __FILE__, __LINE__);
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(PaluGetPoolBlockCount(nullptr), nBlocks + 1);
    PaluFreePoolMemory(nullptr, pBlock, __FILE__, __LINE__);
    EXPECT_EQ(PaluGetPoolBlockCount(nullptr), nBlocks);
    PaluFreeMemory(nullptr, __FILE__, __LINE__);
}

// Leak checking under the sanitizer proves that the blocks left behind are released.
TEST(PaluMemory, FreeingAPoolFreesWhatIsLeft)
{
    HPALUPOOL hPool = PaluCreatePool("left behind");
    const size_t nHeapBlocks = PaluGetPoolBlockCount(nullptr);
    for (size_t n = 1; n <= 50; ++n)
    {
        ASSERT_NE(PaluAllocPoolMemory(hPool, n * 3, __FILE__, __LINE__), nullptr);
    }
    EXPECT_EQ(PaluGetPoolBlockCount(hPool), 50u);
    EXPECT_EQ(PaluGetPoolUsage(hPool), 3u * 50 * 51 / 2);
    EXPECT_EQ(PaluGetPoolBlockCount(nullptr), nHeapBlocks);
    PaluFreePool(hPool);
    PaluFreePool(nullptr);
}

// Resident bytes of the process.
size_t sResidentBytes()
{
    FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (pFile == nullptr)
    {
        return 0;
    }
    unsigned long nSize = 0;
    unsigned long nResident = 0;
    const int nRead = std::fscanf(pFile, "%lu %lu", &nSize, &nResident);
    std::fclose(pFile);
    return nRead == 2 ? nResident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// A sanitizer's allocator keeps freed memory on purpose (g++ names the
// sanitizers with macros, clang answers feature queries).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedHeap = true;
#elif defined(__has_feature)
constexpr bool kSanitizedHeap = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitizedHeap = false;
#endif

TEST(PaluMemory, FreeingAPoolHandsItsPagesBackToTheSystem)
{
    if (kSanitizedHeap)
    {
        GTEST_SKIP() << "the sanitizer's allocator keeps freed memory on purpose";
    }
    // A game's pool and its clients' records on the general heap, filled on a
    // worker thread, with a block made after them that stays: their pages lie
    // below it and cannot simply be cut off the end of the allocator's heap.
    // The records go after the pool, as a session's last memory does.
    constexpr size_t nPoolBytes = size_t{96} << 20;
    constexpr size_t nRecordBytes = size_t{24} << 20;
    constexpr size_t nBlockBytes = 400;
    std::vector<void*> vRecords;
    vRecords.reserve(nRecordBytes / nBlockBytes + 1);
    const size_t nBefore = sResidentBytes();
    ASSERT_GT(nBefore, 0u);
    HPALUPOOL hPool = PaluCreatePool("a game");
    void* pStays = nullptr;
    std::thread tWorker(
        [&]
        {
            for (size_t nMade = 0; nMade < nPoolBytes; nMade += nBlockBytes)
            {
                ASSERT_NE(PaluAllocPoolMemory(hPool, nBlockBytes, __FILE__, __LINE__), nullptr);
            }
            for (size_t nMade = 0; nMade < nRecordBytes; nMade += nBlockBytes)
            {
                vRecords.push_back(PaluAllocMemory(nBlockBytes, __FILE__, __LINE__));
                ASSERT_NE(vRecords.back(), nullptr);
            }
            pStays = PaluAllocMemory(64, __FILE__, __LINE__);
        });
    tWorker.join();
    const size_t nFull = sResidentBytes();
    ASSERT_GT(nFull, nBefore + (nPoolBytes + nRecordBytes) / 2);
    PaluFreePool(hPool);
    // Enough came back from the pool for a trim when due; the records freed
    // after it go back only with the final trim.
    PaluReturnFreeMemory(false);
    for (void* pRecord : vRecords)
    {
        PaluFreeMemory(pRecord, __FILE__, __LINE__);
    }
    PaluReturnFreeMemory(true);
    const size_t nAfter = sResidentBytes();
    PaluFreeMemory(pStays, __FILE__, __LINE__);
    EXPECT_LT(nAfter, nBefore + (nFull - nBefore) / 10);
}

// Threads making and freeing blocks of the general heap, or of one pool at
// once (its slabs and lists under its lock), keep the counts exact and never
// hand one block to two of them.
TEST(PaluMemory, ConcurrentUseKeepsExactCountsAndBlocksApart)
{
    HPALUPOOL hShared = PaluCreatePool("shared");
    for (HPALUPOOL hPool : {static_cast<HPALUPOOL>(nullptr), hShared})
    {
        const size_t nBlocks = PaluGetPoolBlockCount(hPool);
        const size_t nUsage = PaluGetPoolUsage(hPool);
        std::vector<std::thread> vThreads;
        std::atomic<int> nOverwritten{0};
        for (int nThread = 0; nThread < 4; ++nThread)
        {
            vThreads.emplace_back(
                [hPool, nThread, &nOverwritten]
                {
                    const auto bFill = static_cast<uint8_t>(nThread + 1);
                    for (int nRound = 0; nRound < 20; ++nRound)
                    {
                        std::vector<std::pair<uint8_t*, size_t>> vBlocks;
                        for (int n = 0; n < 200; ++n)
                        {
                            const size_t nBytes = static_cast<size_t>((n * 37 + nThread) % 700 + 1);
                            auto* pbBlock =
                                static_cast<uint8_t*>(PaluAllocPoolMemory(hPool, nBytes, __FILE__, __LINE__));
                            std::memset(pbBlock, bFill, nBytes);
                            vBlocks.emplace_back(pbBlock, nBytes);
                        }
                        for (const auto& [pbBlock, nBytes] : vBlocks)
                        {
                            for (size_t i = 0; i < nBytes; ++i)
                            {
                                if (pbBlock[i] != bFill)
                                {
                                    ++nOverwritten;
                                    break;
                                }
                            }
                            PaluFreePoolMemory(hPool, pbBlock, __FILE__, __LINE__);
                        }
                    }
                });
        }
        for (std::thread& tThread : vThreads)
        {
            tThread.join();
        }
        EXPECT_EQ(nOverwritten.load(), 0) << (hPool != nullptr ? "pool" : "general heap");
        EXPECT_EQ(PaluGetPoolBlockCount(hPool), nBlocks);
        EXPECT_EQ(PaluGetPoolUsage(hPool), nUsage);
    }
    PaluFreePool(hShared);
}

TEST(PaluMemoryDeathTest, FreeingIntoTheWrongPoolAsserts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HPALUPOOL hPool = PaluCreatePool("owner");
            void* pBlock = PaluAllocPoolMemory(hPool, 16, __FILE__, __LINE__);
            PaluFreePoolMemory(nullptr, pBlock, __FILE__, __LINE__);
        },
        ::testing::ExitedWithCode(255), "Assertion failed: .*ptPool");
}

// Under the address sanitizer a block a pool keeps after its release (reuse
// off) is still reported when read.
TEST(PaluMemoryDeathTest, AKeptFreedBlockIsStillReportedWhenRead)
{
    if (kPoolsKeepBlocks)
    {
        GTEST_SKIP() << "only the address sanitizer reports the read";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            HPALUPOOL hPool = PaluCreatePool("kept");
            PaluSetPoolReuse(false);
            auto* pbBlock =
                static_cast<volatile uint8_t*>(PaluAllocPoolMemory(hPool, 64, __FILE__, __LINE__));
            PaluFreePoolMemory(hPool, const_cast<uint8_t*>(pbBlock), __FILE__, __LINE__);
            std::printf("%d\n", pbBlock[8]);
        },
        "use-after-poison");
}

} // namespace
