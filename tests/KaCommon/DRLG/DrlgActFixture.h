#pragma once
// A fixture with the bundled tables and acts of the test's own pool, freed
// after each test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "support/DeathTests.h"
#include "support/BundledTables.h"
#include "support/PoolLeak.h"

namespace katest
{

// The first two rooms of the level whose tile rectangles overlap, as text;
// empty when every pair lies apart (touching is apart).
inline std::string FirstRoomOverlap(const SDRLGLEVEL* ptLevel)
{
    for (const SDRLGROOM* ptA = ptLevel->ptRoomFirst; ptA != nullptr; ptA = ptA->ptNextRoom)
    {
        for (const SDRLGROOM* ptB = ptA->ptNextRoom; ptB != nullptr; ptB = ptB->ptNextRoom)
        {
            if (!DrlgTestRectsApart(&ptA->tTileRect, &ptB->tTileRect, 0))
            {
                const auto fnRect = [](const SDRLGRECT& rtRect)
                {
                    return "(" + std::to_string(rtRect.nX) + ", " + std::to_string(rtRect.nY) + ", " +
                           std::to_string(rtRect.nWidth) + " x " + std::to_string(rtRect.nHeight) + ")";
                };
                return "level " + std::to_string(ptLevel->eLevelId) + ": room " + fnRect(ptA->tTileRect) +
                       " overlaps room " + fnRect(ptB->tTileRect);
            }
        }
    }
    return "";
}

class DrlgActFixture : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    static void SetUpTestSuite() { sm_pTables = std::make_unique<BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void TearDown() override
    {
        for (SACT* ptAct : m_vActs)
        {
            DungeonFreeAct(ptAct);
        }
    }

    // A server act starts with its town generated; a client act with nothing.
    SACT* Act(BOOL bClient) { return Act(bClient, bClient ? LEVEL_ID_NONE : LEVEL_HEARTHOLD); }
    // An act that starts with the given level generated (none for 0).
    SACT* Act(BOOL bClient, LEVELID eStart)
    {
        SACT* ptAct = DungeonAllocAct(0, 77, bClient, nullptr, 0, m_hPool, eStart, nullptr, nullptr);
        m_vActs.push_back(ptAct);
        return ptAct;
    }

    static inline std::unique_ptr<BundledTables> sm_pTables;
    katest::TestPool m_tPool{"DrlgTests"};
    HPALUPOOL m_hPool = m_tPool.Get();
    std::vector<SACT*> m_vActs;
};

} // namespace katest
