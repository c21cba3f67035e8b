#pragma once
// Block counts of memory pools for the tests: a pool owned by a test that must
// hold no blocks when the test ends, and a count taken at one point to compare
// a pool with later, and pools that hand no address out twice for a while.
// Every failure names the pool and both counts. For the
// test programs only (it needs GoogleTest: link KaTestSupport).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Platform/Palu/Palu.h"

namespace katest
{

// The blocks a pool (the general heap for a null pool) holds when counted.
class PoolBlocks
{
public:
    PoolBlocks(HPALUPOOL hPool, std::string sName)
        : m_hPool(hPool), m_sName(std::move(sName)), m_nBlocks(PaluGetPoolBlockCount(hPool))
    {
    }

    // Whether the pool holds exactly nMore blocks more than when counted.
    ::testing::AssertionResult Grew(size_t nMore) const { return Check(m_hPool, m_sName, m_nBlocks + nMore); }
    // Whether everything taken since the count has gone back.
    ::testing::AssertionResult Unchanged() const { return Grew(0); }

    // Whether the pool holds exactly nBlocks blocks.
    static ::testing::AssertionResult Check(HPALUPOOL hPool, const std::string& sName, size_t nBlocks)
    {
        const size_t nHeld = PaluGetPoolBlockCount(hPool);
        if (nHeld == nBlocks)
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "pool \"" << sName << "\" holds " << nHeld << " blocks, expected " << nBlocks;
    }

private:
    HPALUPOOL m_hPool;
    std::string m_sName;
    size_t m_nBlocks;
};

// The blocks of the general heap now.
inline PoolBlocks HeapBlocks()
{
    return PoolBlocks(nullptr, "general heap");
}

// A pool made with the test. When the test ends it must hold no blocks (the
// test fails naming the pool and the count); then it is freed with whatever
// it still holds.
class TestPool
{
public:
    explicit TestPool(const char* szName) : m_hPool(PaluCreatePool(szName)), m_sName(szName) {}
    ~TestPool()
    {
        if (m_bCheckEmpty)
        {
            EXPECT_TRUE(Holds(0)) << "when the test ended";
        }
        PaluFreePool(m_hPool);
    }
    TestPool(const TestPool&) = delete;
    TestPool& operator=(const TestPool&) = delete;

    HPALUPOOL Get() const { return m_hPool; }
    // The blocks held now, to compare with later.
    PoolBlocks Count() const { return PoolBlocks(m_hPool, m_sName); }
    ::testing::AssertionResult Holds(size_t nBlocks) const
    {
        return PoolBlocks::Check(m_hPool, m_sName, nBlocks);
    }
    // For tests whose hand-made records stay in the pool until it is freed.
    void AllowBlocksLeft() { m_bCheckEmpty = false; }

private:
    HPALUPOOL m_hPool;
    std::string m_sName;
    bool m_bCheckEmpty = true;
};

// Pools that hand freed blocks out again, or not, for the holder's scope;
// the setting before is restored after.
class ScopedPoolReuse
{
public:
    explicit ScopedPoolReuse(bool bReuse) : m_bBefore(PaluGetPoolReuse()) { PaluSetPoolReuse(bReuse); }
    ~ScopedPoolReuse() { PaluSetPoolReuse(m_bBefore); }
    ScopedPoolReuse(const ScopedPoolReuse&) = delete;
    ScopedPoolReuse& operator=(const ScopedPoolReuse&) = delete;

private:
    bool m_bBefore;
};

} // namespace katest
