// The export table answers every ordinal built so far, once each.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "KaCommon/KaCommonExports.h"

namespace
{

// Every ordinal built so far with its name. Ordinals that share one body are
// listed with the same name in kSharedBodies.
const std::map<int, std::string> kExpected = {
    {10575, "DataTablesFreeAll"},       {10576, "DataTablesLoadAll"},
    {10578, "DataTablesLoadTable"},     {10579, "DataTablesFreeTable"},
    {10580, "DataTablesWriteBinFile"},  {10667, "DataTablesTransformStub"},
    {11242, "DataTablesSetCompileMode"},
    {10593, "DataTablesGetCharStatsTable"},
    {10628, "DataTablesGetExperienceForLevel"},
    {10629, "DataTablesGetMaxLevel"},
    {10630, "DataTablesGetLevelFromExperience"},
    {10655, "DataTablesGetDifficultyLevel"},
    {11249, "DataTablesGetExpRatio"},
    {11255, "DataTablesGetCompCode"},
};

// Groups of ordinals that are served by one function.
const std::vector<std::vector<int>> kSharedBodies = {};

TEST(KaCommonExports, TableIsSortedWithoutDuplicates)
{
    std::set<int> tSeen;
    int nPrevious = 0;
    for (const SKAEXPORT& tEntry : KaCommonGetExportTable())
    {
        EXPECT_GT(tEntry.nOrdinal, nPrevious) << tEntry.szName;
        EXPECT_TRUE(tSeen.insert(tEntry.nOrdinal).second) << tEntry.nOrdinal;
        EXPECT_NE(tEntry.pAddress, nullptr) << tEntry.szName;
        nPrevious = tEntry.nOrdinal;
    }
}

TEST(KaCommonExports, EveryBuiltOrdinalIsPresent)
{
    for (const auto& [nOrdinal, sName] : kExpected)
    {
        EXPECT_NE(KaCommonGetExport(nOrdinal), nullptr) << nOrdinal << " " << sName;
    }
    std::map<int, std::string> tActual;
    for (const SKAEXPORT& tEntry : KaCommonGetExportTable())
    {
        tActual[tEntry.nOrdinal] = tEntry.szName;
    }
    EXPECT_EQ(tActual, kExpected);
}

TEST(KaCommonExports, UnknownOrdinalsAnswerNull)
{
    for (const int nOrdinal : {0, -1, 10000, 10577, 99999})
    {
        EXPECT_EQ(KaCommonGetExport(nOrdinal), nullptr) << nOrdinal;
    }
}

TEST(KaCommonExports, SharedBodiesPointToOneFunction)
{
    for (const std::vector<int>& vGroup : kSharedBodies)
    {
        for (const int nOrdinal : vGroup)
        {
            EXPECT_EQ(KaCommonGetExport(nOrdinal), KaCommonGetExport(vGroup.front())) << nOrdinal;
        }
    }
}

} // namespace
