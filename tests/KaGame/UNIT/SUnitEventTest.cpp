// Unit event handlers: order, one-shot handlers, removal while running.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "Platform/Palu/Palu.h"
#include "support/PoolLeak.h"

namespace
{

constexpr int32_t kHit = 3;
constexpr int32_t kKill = 4;
constexpr uint32_t kState = 1; // owner kind of a timed state
constexpr uint32_t kItem = 2;  // owner kind of an item

// What the callbacks saw, and what one of them does to the list.
struct SRUN
{
    std::vector<uint32_t> vCalls; // value A of each call
    HUNIT hUnit = nullptr;
    uint32_t dwRemoveOwnerId = 0;
};
SRUN* sgptRun = nullptr;

int32_t sRecord(SGAMEDATA*, int32_t, HUNIT, HUNIT, SDAMAGE*, uint32_t dwValueA, uint32_t dwValueB)
{
    sgptRun->vCalls.push_back(dwValueA);
    return static_cast<int32_t>(dwValueB);
}

int32_t sRemoveOwner(SGAMEDATA* ptGame, int32_t nKind, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwValueA, uint32_t dwValueB)
{
    SUnitEventRemoveHandler(nullptr, sgptRun->hUnit, kState, sgptRun->dwRemoveOwnerId);
    return sRecord(ptGame, nKind, hUnit, hOther, ptDamage, dwValueA, dwValueB);
}

int32_t sFreeAll(SGAMEDATA* ptGame, int32_t nKind, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                 uint32_t dwValueA, uint32_t dwValueB)
{
    SUnitEventFreeAll(nullptr, sgptRun->hUnit);
    return sRecord(ptGame, nKind, hUnit, hOther, ptDamage, dwValueA, dwValueB);
}

// Fires the same kind on the same unit from inside its call, once.
int32_t sFireAgain(SGAMEDATA* ptGame, int32_t nKind, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                   uint32_t dwValueA, uint32_t dwValueB)
{
    const int32_t nResult = sRecord(ptGame, nKind, hUnit, hOther, ptDamage, dwValueA, dwValueB);
    if (std::count(sgptRun->vCalls.begin(), sgptRun->vCalls.end(), dwValueA) == 1)
    {
        SUnitEventFire(ptGame, nKind, hUnit, hOther, ptDamage);
    }
    return nResult;
}

class UnitEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hUnit = UnitAllocRecord(m_hPool, UNIT_MONSTER);
        m_tRun.hUnit = m_hUnit;
        sgptRun = &m_tRun;
        m_tBlocks = m_tPool.Count();
    }
    void TearDown() override
    {
        SUnitEventFreeAll(nullptr, m_hUnit);
        EXPECT_EQ(m_hUnit->ptUnitEvents, nullptr);
        EXPECT_TRUE(m_tBlocks.Unchanged());
        UnitFreeRecord(m_hUnit);
        sgptRun = nullptr;
    }

    SUNITEVENT* Add(int32_t nKind, uint32_t dwValueA, uint32_t dwResult, uint32_t dwOwnerKind,
                    uint32_t dwOwnerId, PFNUNITEVENT pfn = &sRecord)
    {
        return SUnitEventAddHandler(nullptr, m_hUnit, nKind, dwValueA, dwResult, pfn, dwOwnerKind, dwOwnerId);
    }
    int Count() const
    {
        int nCount = 0;
        for (const SUNITEVENT* ptEvent = m_hUnit->ptUnitEvents; ptEvent != nullptr; ptEvent = ptEvent->ptNext)
        {
            ++nCount;
        }
        return nCount;
    }

    katest::TestPool m_tPool{"unit events"};
    HPALUPOOL m_hPool = m_tPool.Get();
    HUNIT m_hUnit = nullptr;
    SRUN m_tRun;
    katest::PoolBlocks m_tBlocks = m_tPool.Count();
};

TEST_F(UnitEventTest, TheLastAddedRunsFirstAndTheLastToRunGivesTheResult)
{
    Add(kHit, 1, 10, kState, 1);
    Add(kKill, 2, 20, kState, 2);
    Add(kHit, 3, 30, kItem, 3);
    EXPECT_EQ(SUnitEventFire(nullptr, kHit, m_hUnit, nullptr, nullptr), 10);
    EXPECT_EQ(m_tRun.vCalls, (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(Count(), 3);
}

TEST_F(UnitEventTest, AOneShotHandlerRunsOnceAndIsGone)
{
    Add(kHit, 1, 10, kState, 1);
    Add(kHit, 2, 20, UNITEVENT_OWNER_ONESHOT, 0);
    EXPECT_EQ(SUnitEventFire(nullptr, kHit, m_hUnit, nullptr, nullptr), 10);
    EXPECT_EQ(SUnitEventFire(nullptr, kHit, m_hUnit, nullptr, nullptr), 10);
    EXPECT_EQ(m_tRun.vCalls, (std::vector<uint32_t>{2, 1, 1}));
    EXPECT_EQ(Count(), 1);
}

TEST_F(UnitEventTest, AHandlerRemovingItselfFinishesAndTheWalkGoesOn)
{
    Add(kHit, 1, 10, kState, 1);
    Add(kHit, 2, 20, kState, 5, &sRemoveOwner); // removes owner 5: itself
    Add(kHit, 3, 30, kState, 3);
    m_tRun.dwRemoveOwnerId = 5;
    EXPECT_EQ(SUnitEventFire(nullptr, kHit, m_hUnit, nullptr, nullptr), 10);
    EXPECT_EQ(m_tRun.vCalls, (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(SUnitEventFindHandler(nullptr, m_hUnit, kState, 5, 2), nullptr);
}

TEST_F(UnitEventTest, AHandlerRemovingOneFurtherOnSkipsIt)
{
    Add(kHit, 1, 10, kState, 1);
    Add(kHit, 2, 20, kState, 2, &sRemoveOwner); // removes owner 1, not yet run
    m_tRun.dwRemoveOwnerId = 1;
    EXPECT_EQ(SUnitEventFire(nullptr, kHit, m_hUnit, nullptr, nullptr), 20);
    EXPECT_EQ(m_tRun.vCalls, (std::vector<uint32_t>{2}));
    EXPECT_EQ(Count(), 1);
}

// Freeing every handler from inside a callback ends the walk without touching
// freed handlers, and the running one goes once it returns.
TEST_F(UnitEventTest, AHandlerFreeingAllHandlersEndsTheWalk)
{
    Add(kHit, 1, 10, kState, 1);
    Add(kHit, 2, 20, kState, 2, &sFreeAll);
    Add(kHit, 3, 30, kState, 3);
    EXPECT_EQ(SUnitEventFire(nullptr, kHit, m_hUnit, nullptr, nullptr), 20);
    EXPECT_EQ(m_tRun.vCalls, (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(Count(), 0);
}

// A handler that fires its own kind again: the nested walk passes over the
// running handlers (the one-shot is freed once, after its call) and runs the
// others; the outer walk then goes on where it was.
TEST_F(UnitEventTest, ANestedFiringPassesOverTheRunningHandlers)
{
    for (const uint32_t dwOwnerKind : {UNITEVENT_OWNER_ONESHOT, kState})
    {
        m_tRun.vCalls.clear();
        SUnitEventFreeAll(nullptr, m_hUnit);
        Add(kHit, 1, 10, kState, 1);
        Add(kHit, 2, 20, dwOwnerKind, 2, &sFireAgain);
        Add(kHit, 3, 30, UNITEVENT_OWNER_ONESHOT, 0);
        EXPECT_EQ(SUnitEventFire(nullptr, kHit, m_hUnit, nullptr, nullptr), 10) << dwOwnerKind;
        // The outer walk: 3, then 2, which fires again: 1 (3 has gone); then 1.
        EXPECT_EQ(m_tRun.vCalls, (std::vector<uint32_t>{3, 2, 1, 1})) << dwOwnerKind;
        EXPECT_EQ(Count(), dwOwnerKind == UNITEVENT_OWNER_ONESHOT ? 1 : 2) << dwOwnerKind;
    }
}

TEST_F(UnitEventTest, RemovingAnOwnerTakesHandlersOfEveryKind)
{
    Add(kHit, 1, 0, kState, 7);
    Add(kKill, 2, 0, kState, 7);
    Add(kKill, 3, 0, kItem, 7);
    Add(kHit, 4, 0, kState, 8);
    SUnitEventRemoveHandler(nullptr, m_hUnit, kState, 7);
    EXPECT_EQ(Count(), 2);
    EXPECT_NE(SUnitEventFindHandler(nullptr, m_hUnit, kItem, 7, 3), nullptr);
    EXPECT_NE(SUnitEventFindHandler(nullptr, m_hUnit, kState, 8, 4), nullptr);
    EXPECT_EQ(SUnitEventFindHandler(nullptr, m_hUnit, kState, 8, 5), nullptr);
}

TEST_F(UnitEventTest, FiringAKindNoHandlerHasChangesNothing)
{
    const SUNITEVENT* ptEvent = Add(kHit, 1, 10, UNITEVENT_OWNER_ONESHOT, 0);
    EXPECT_EQ(SUnitEventFire(nullptr, kKill, m_hUnit, nullptr, nullptr), 0);
    EXPECT_EQ(SUnitEventFire(nullptr, kKill, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(m_tRun.vCalls.empty());
    EXPECT_EQ(m_hUnit->ptUnitEvents, ptEvent);
    EXPECT_EQ(SUnitEventAddHandler(nullptr, nullptr, kHit, 0, 0, &sRecord, kState, 1), nullptr);
    EXPECT_EQ(SUnitEventFindHandler(nullptr, nullptr, kState, 1, 0), nullptr);
}

} // namespace
