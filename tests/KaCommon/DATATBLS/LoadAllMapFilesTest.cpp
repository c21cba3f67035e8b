// Load-all with the load-map-files flag and with the tile-substitution flag on
// the bundled data: every map file that lvlprest and lvlsub name parses, and
// free-all gives the general heap back.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "support/BundledTables.h"

namespace
{

// Loads the bundled tables once for each pair of flags that has at least one set, then walks the
// preset rows and the substitution rows to check the files behind them. SetUp first translates
// everything in compile mode, frees it and switches to normal mode, so the measured loads start
// from compiled files that already exist. Each pass ends with a free-all, after which no preset
// file may stay cached and the heap must be back at the usage read before the load.
class LoadAllMapFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataTablesSetCompileMode(0);
        DataTablesLoadAll(nullptr, 0, 0);
        DataTablesFreeAll();
        DataTablesSetCompileMode(1);
    }

    katest::BundledTables m_tTables{katest::BundledTables::Load::Nothing};
};

// Rules every edit of the bundled tables must keep (ctest -L rules).
using LoadAllMapFilesRules = LoadAllMapFilesTest;

TEST_F(LoadAllMapFilesRules, EveryNamedMapFileParsesWithEitherFlag)
{
    const struct
    {
        int bLoadMaps;
        int bTileSubs;
    } atCases[] = {{1, 0}, {0, 1}, {1, 1}};
    for (const auto& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << "maps " << tCase.bLoadMaps << " subs " << tCase.bTileSubs);
        const size_t nHeapBefore = PaluGetPoolUsage(nullptr);
        DataTablesLoadAll(nullptr, tCase.bLoadMaps, tCase.bTileSubs);
        // This pointer follows the map flag alone: it is set for {0, 1} and null for {1, 0} and
        // {1, 1}.
        EXPECT_EQ(gptSubsFilesCS != nullptr, tCase.bLoadMaps == 0);
        int nPresetFiles = 0;
        // A null row ends the walk. Without the map flag the loop never starts, so nPresetFiles
        // stays 0.
        for (int32_t nRow = 0; tCase.bLoadMaps && DataTablesGetLevelPreset(nRow) != nullptr; ++nRow)
        {
            const SPRESETDEF* ptRow = DataTablesGetLevelPreset(nRow);
            // A classic game skips the files of rows marked for the expansion.
            for (int32_t nFile = 0; nFile < ptRow->nFiles && (PaluIsExpansion() || ptRow->nExpansion == 0);
                 ++nFile)
            {
                const SDRLGFILE* ptFile = DataTablesGetLevelPresetFile(nRow, nFile);
                ASSERT_TRUE(PresetFileIsLoaded(ptFile)) << ptRow->szFile[nFile];
                EXPECT_EQ(ptFile->nSizeX, ptRow->nSizeX) << ptRow->szFile[nFile];
                EXPECT_EQ(ptFile->nSizeY, ptRow->nSizeY) << ptRow->szFile[nFile];
                ++nPresetFiles;
            }
        }
        EXPECT_EQ(nPresetFiles > 0, tCase.bLoadMaps != 0);
        int nSubsFiles = 0;
        for (int32_t nRow = 0; nRow < DataTablesGetTileSubCount(); ++nRow)
        {
            const SDRLGFILE* ptFile = DataTablesGetTileSubFile(nRow);
            if (ptFile == nullptr)
            {
                continue; // an expansion row of a classic game
            }
            EXPECT_GT(ptFile->nClusters, 0) << "row " << nRow;
            EXPECT_NE(ptFile->pdwTag, nullptr) << "row " << nRow;
            ++nSubsFiles;
        }
        // Expected in all three cases, so {1, 0} must also bring in substitution files.
        EXPECT_GT(nSubsFiles, 0);
        DataTablesFreeAll();
        EXPECT_EQ(PresetGetCachedFileCount(), 0);
        EXPECT_EQ(PaluGetPoolUsage(nullptr), nHeapBefore);
    }
}

} // namespace
