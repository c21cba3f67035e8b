// The whole table set of data/ in one call: load-all, free-all and load-all
// again in compile and in normal mode, with the general heap back where it
// started after each free-all, and no step of the sequence left without a
// function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/COMPOSIT/Appearance.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "support/BundledTables.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace LoadAllWholeSetTestLocal
{

namespace
{

// Counts of the record that every complete load fills.
constexpr int32_t SDATATABLES::*kCounts[] = {
    &SDATATABLES::nPropertyStats,       &SDATATABLES::nStateStats,       &SDATATABLES::nMonsterStats,
    &SDATATABLES::nMonsterStats2,       &SDATATABLES::nMissileStats,     &SDATATABLES::nSkillStats,
    &SDATATABLES::nSkillDescStats,      &SDATATABLES::nCharStats,        &SDATATABLES::nNumStats,
    &SDATATABLES::nItemTypeStats,       &SDATATABLES::nSetStats,         &SDATATABLES::nSetItemStats,
    &SDATATABLES::nUniqueItemStats,     &SDATATABLES::nMonTypeStats,     &SDATATABLES::nLevelData,
    &SDATATABLES::nOverlayStats,        &SDATATABLES::nPetTypeStats,     &SDATATABLES::nMonLevelStats,
    &SDATATABLES::nNumDifficultyLevels, &SDATATABLES::nHirelingStats,    &SDATATABLES::nNpcStats,
    &SDATATABLES::nTreasureClassExTbl,  &SDATATABLES::nSuperUniqueStats, &SDATATABLES::nMonUModStats,
};

struct SHEAP
{
    size_t nBytes;
    size_t nBlocks;
    bool operator==(const SHEAP&) const = default;
};

SHEAP sHeap()
{
    return SHEAP{PaluGetPoolUsage(nullptr), PaluGetPoolBlockCount(nullptr)};
}

std::vector<int32_t> sCounts()
{
    std::vector<int32_t> vCounts;
    for (const auto pnCount : kCounts)
    {
        vCounts.push_back(sgtDataTables.*pnCount);
    }
    vCounts.push_back(sgtItemStatsDataTblDesc.nItemStats);
    return vCounts;
}

class LoadAllWholeSetTest : public ::testing::Test
{
protected:
    katest::BundledTables m_tTables{katest::BundledTables::Load::Nothing};
};

TEST_F(LoadAllWholeSetTest, BothModesLoadFreeAndLoadAgainToTheSameHeap)
{
    std::vector<int32_t> vCompiled;
    for (const int bNormalMode : {0, 1})
    {
        SCOPED_TRACE(bNormalMode != 0 ? "normal mode" : "compile mode");
        DataTablesSetCompileMode(bNormalMode);
        const SHEAP tBefore = sHeap();
        for (int nRound = 0; nRound < 2; ++nRound)
        {
            DataTablesLoadAll(nullptr, 0, 0);
            const std::vector<int32_t> vCounts = sCounts();
            for (size_t nCount = 0; nCount < vCounts.size(); ++nCount)
            {
                EXPECT_GT(vCounts[nCount], 0) << "count " << nCount;
            }
            if (vCompiled.empty())
            {
                vCompiled = vCounts;
            }
            EXPECT_EQ(vCompiled, vCounts) << "the same rows in every load";
            EXPECT_NE(APPEARANCE_NONE, INVENTORYFindAppearanceToken(PaluMakeCode("hvy")));
            DataTablesFreeAll();
            EXPECT_EQ(APPEARANCE_NONE, INVENTORYFindAppearanceToken(PaluMakeCode("hvy")));
            const SHEAP tAfter = sHeap();
            EXPECT_EQ(tBefore.nBytes, tAfter.nBytes) << "round " << nRound;
            EXPECT_EQ(tBefore.nBlocks, tAfter.nBlocks) << "round " << nRound;
        }
    }
}

// Every step of load-all and free-all has its function.
TEST_F(LoadAllWholeSetTest, NoStepIsLeftEmpty)
{
    const char* aszEmpty[16] = {};
    const int nEmpty = DataTablesGetEmptySteps(aszEmpty, 16);
    ASSERT_LE(nEmpty, 16);
    for (int nStep = 0; nStep < nEmpty; ++nStep)
    {
        ADD_FAILURE() << aszEmpty[nStep] << " has no function";
    }
    EXPECT_EQ(nEmpty, 0);
}

} // namespace

} // namespace LoadAllWholeSetTestLocal
