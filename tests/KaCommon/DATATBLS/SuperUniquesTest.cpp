// Super uniques (the fixed index lookup and its checks), unique modifiers
// (the row limit) and the seeded draws of unique monster name parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemModTablesFixture.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/UNITS/Seed.h"

namespace
{

// Feeds generated tables to the loaders and checks what they store, log and draw. A step pairs a
// load function with its free function, and the fixture's Load runs the steps in the mode given by
// GetParam(). Strings and links set up beforehand let the loaders turn names into numbers, so they
// must exist before Load. The draws take their randomness from the seed in a unit, which the tests
// set themselves and check afterwards, as a draw must advance it in a known way.
const katest::STABLESTEP kSuperUniqueStep = {&DataTablesLoadSuperUniques, &DataTablesFreeSuperUniques};
const katest::STABLESTEP kMonUModStep = {&DataTablesLoadMonUMods, &DataTablesFreeMonUMods};
// The name loaders take a part number as well, which does not fit the shape of a step, so two
// lambdas without captures loop over the parts and make them load and free as one.
const katest::STABLESTEP kNameStep = {[](void* pArchive)
                                      {
                                          for (int ePart = 0; ePart < NUM_UNIQUENAME_PARTS; ++ePart)
                                          {
                                              DataTablesLoadUniqueNames(pArchive, ePart);
                                          }
                                      },
                                      []
                                      {
                                          for (int ePart = 0; ePart < NUM_UNIQUENAME_PARTS; ++ePart)
                                          {
                                              DataTablesFreeUniqueNames(ePart);
                                          }
                                      }};

// A superuniques table: one row per index given, named "su<row>".
std::string sSuperUniques(const std::vector<int>& vHcIdx)
{
    // Only hcIdx varies between rows. The other cells are fixed, so that a test can check their
    // conversion on whichever row it likes.
    std::string sText = "Superunique\tName\tClass\thcIdx\tMod1\tTC(H)\n";
    for (size_t nRow = 0; nRow < vHcIdx.size(); ++nRow)
    {
        sText += "su" + std::to_string(nRow) + "\tboss\tm1\t" + std::to_string(vHcIdx[nRow]) + "\t4\ttc1\n";
    }
    return sText;
}

// Gives 0 to 65 in order, so row n holds index n until a test changes the list. It is the smallest
// set that loads, since a missing index stops the load.
std::vector<int> sEveryIndex()
{
    std::vector<int> vHcIdx;
    for (int nHcIdx = 0; nHcIdx < NUM_SUPERUNIQUE_LOOKUP; ++nHcIdx)
    {
        vHcIdx.push_back(nHcIdx);
    }
    return vHcIdx;
}

// Supplies what the name cells resolve to: "boss" is string 300, while "m1" and "tc1" both stand
// second in their links and become 1. Index 0 is taken by another entry, so a resolved name cannot
// be mistaken for a zeroed field.
class SuperUniquesTest : public katest::ItemModTablesModeTest
{
protected:
    void SetUp() override
    {
        ItemModTablesModeTest::SetUp();
        UseStrings({{300, "boss"}, {301, "Grim"}, {302, "Dread"}});
        OwnNameLink(&sgtDataTables.hMonsterStatsLink, {"m0", "m1"});
        OwnNameLink(&sgtDataTables.hTreasureClassLink, {"", "tc1"});
    }
};

TEST_P(SuperUniquesTest, EveryIndexOnceLoadsSilently)
{
    // Rows in reverse order of their indexes.
    std::vector<int> vHcIdx = sEveryIndex();
    // Reversing makes row and index differ: row 0 holds index 65, and index 0 is found at row 65.
    // A lookup that merely stored the index would fail.
    std::reverse(vHcIdx.begin(), vHcIdx.end());
    WriteTable("superuniques", sSuperUniques(vHcIdx));
    Load({kSuperUniqueStep}, GetParam());
    ASSERT_EQ(DataTablesGetSuperUniqueCount(), NUM_SUPERUNIQUE_LOOKUP);
    for (int nHcIdx = 0; nHcIdx < NUM_SUPERUNIQUE_LOOKUP; ++nHcIdx)
    {
        EXPECT_EQ(sgtDataTables.pwSuperUniqueLookup[nHcIdx], NUM_SUPERUNIQUE_LOOKUP - 1 - nHcIdx);
    }
    const SSUPERUNIQUESTATS* ptRow = DataTablesGetSuperUnique(0);
    ASSERT_NE(ptRow, nullptr);
    EXPECT_EQ(ptRow->wName, 300);
    EXPECT_EQ(ptRow->nClass, 1);
    EXPECT_EQ(ptRow->nHcIdx, 65);
    EXPECT_EQ(ptRow->nMod[0], 4);
    // The text fills only TC(H), which is the third entry of nTC.
    EXPECT_EQ(ptRow->nTC[2], 1);
    // Names are registered while the text is translated.
    EXPECT_EQ(PaluFindLinkName(sgtDataTables.hSuperUniqueStatsLink, "su3", 0), GetParam() ? -1 : 3);
    // One step outside either end, -1 and 66, has to answer null.
    for (const int nRow : {-1, NUM_SUPERUNIQUE_LOOKUP})
    {
        EXPECT_EQ(DataTablesGetSuperUnique(nRow), nullptr) << nRow;
    }
    EXPECT_EQ(m_tLog.Count("hcIdx"), 0u);
}

TEST_P(SuperUniquesTest, DuplicatesKeepTheFirstAndOutOfRangeIsLeftOut)
{
    // The full set comes first because the load would otherwise stop. The added rows are 66, 67
    // and 68, holding a repeated 7, an index one past the end and a negative one.
    std::vector<int> vHcIdx = sEveryIndex();
    vHcIdx.push_back(7);
    vHcIdx.push_back(66);
    vHcIdx.push_back(-1);
    WriteTable("superuniques", sSuperUniques(vHcIdx));
    Load({kSuperUniqueStep}, GetParam());
    // Row 66 claims index 7 too, but the entry stays with row 7, which came first.
    EXPECT_EQ(sgtDataTables.pwSuperUniqueLookup[7], 7);
    // The messages come only while the text is translated.
    const size_t nExpected = GetParam() ? 0u : 1u;
    EXPECT_EQ(m_tLog.Count("Duplicate hcIdx (7) -- index must be unique."), nExpected);
    EXPECT_EQ(m_tLog.Count("Invalid hcIdx (66) -- value must be between 0 and 65."), nExpected);
    EXPECT_EQ(m_tLog.Count("Invalid hcIdx (-1) -- value must be between 0 and 65."), nExpected);
}

TEST_P(SuperUniquesTest, AMissingIndexStopsTheLoad)
{
    std::vector<int> vHcIdx = sEveryIndex();
    // Removing index 12 moves the later ones up, so row 12 exists and holds 13. The number in the
    // message is thus the missing index, not a row that is absent.
    vHcIdx.erase(vHcIdx.begin() + 12);
    WriteTable("superuniques", sSuperUniques(vHcIdx));
    // The load ends the process, so gtest runs this statement in a child process and matches its
    // exit code and error output.
    EXPECT_EXIT(Load({kSuperUniqueStep}, GetParam()), ::testing::ExitedWithCode(255),
                "Table 'superuniques' row 12: no row has hcIdx 12: every index from 0 to 65 needs a row");
}

TEST_P(SuperUniquesTest, MonUModsCountAtMost256)
{
    // One count lies below the limit and one above it, so 3 rows stay 3 and 300 become 256.
    for (const int nRows : {3, 300})
    {
        SCOPED_TRACE(nRows);
        std::string sText = "uniquemod\tversion\tcpick (N)\tupick (H)\tconstants\n";
        for (int nRow = 0; nRow < nRows; ++nRow)
        {
            sText += "mod" + std::to_string(nRow) + "\t100\t2\t3\t" + std::to_string(nRow) + "\n";
        }
        WriteTable("monumod", sText);
        m_tLog.Clear();
        Load({kMonUModStep}, GetParam());
        EXPECT_EQ(sgtDataTables.nMonUModStats, std::min(nRows, MAX_MONUMODS));
        EXPECT_EQ(m_tLog.Count("monumod.txt exceeded 256 entries"), nRows > MAX_MONUMODS ? 1u : 0u);
        // Row 2 is the last row of the small table and exists in both cases. Its constants cell
        // holds its row number, while (N) and (H) go to entries 1 and 2.
        const SMONUMODSTATS& tRow = sgtDataTables.ptMonUModStats[2];
        EXPECT_EQ(tRow.nVersion, 100);
        EXPECT_EQ(tRow.nCPick[1], 2);
        EXPECT_EQ(tRow.nUPick[2], 3);
        EXPECT_EQ(tRow.nConstants, 2);
        // Releases the tables before the next count loads over them.
        FreeSteps();
    }
}

// False loads by translating the text, which is when names are registered and bad indexes are
// logged; true is the normal mode.
INSTANTIATE_TEST_SUITE_P(BothModes, SuperUniquesTest, ::testing::Bool(), katest::ModeName);

// Reuses the parent's strings, where "Grim" is 301 and "Dread" is 302.
class UniqueNamesTest : public SuperUniquesTest
{
protected:
    // Each name table with its rows' keys (empty: no table rows).
    void LoadNames(const std::vector<std::vector<std::string>>& vTables)
    {
        // The order fixes the meaning of vTables: title, prefix, suffix, appellation. The caller
        // must pass four lists, as the index is not checked.
        const char* const aszTables[] = {"uniquetitle", "uniqueprefix", "uniquesuffix", "uniqueappellation"};
        for (size_t nTable = 0; nTable < std::size(aszTables); ++nTable)
        {
            std::string sText = "Name\n";
            for (const std::string& sKey : vTables[nTable])
            {
                sText += sKey + "\n";
            }
            WriteTable(aszTables[nTable], sText);
        }
        Load({kNameStep}, GetParam());
    }
};

TEST_P(UniqueNamesTest, DrawsMaskPowersOfTwoAndTakeOtherCountsModulo)
{
    LoadNames(
        {{"Grim", "Dread", "Grim", "Dread"}, {"Grim", "Dread", "Grim", "Dread", "Grim"}, {}, {"", "Grim"}});
    SUNIT tUnit{};
    const std::pair<uint32_t, uint32_t> atSeeds[] = {{1, 0}, {12345, 678}, {0xFFFFFFFF, 0xFFFFFFFF}, {7, 3}};
    for (const auto& [dwLow, dwHigh] : atSeeds)
    {
        for (int ePart : {UNIQUENAME_TITLE, UNIQUENAME_PREFIX})
        {
            // Seeding again for each part makes both draws start from the same state.
            SeedSet(&tUnit.tSeed, dwLow, dwHigh);
            // One step multiplies the low half in 64 bits and adds the high half; the result's
            // lower 32 bits become the new low half and its upper 32 bits the new high half. Seed
            // 1, 0 gives low 0x6AC690C5: masked with 3 this is title row 1, "Dread", while modulo
            // 5 it is prefix row 0, "Grim".
            const uint64_t qwNext = static_cast<uint64_t>(dwLow) * 0x6AC690C5u + dwHigh;
            const uint32_t dwNewLow = static_cast<uint32_t>(qwNext);
            const uint32_t dwRow = ePart == UNIQUENAME_TITLE ? (dwNewLow & 3) : (dwNewLow % 5);
            const Unicode* pText = ePart == UNIQUENAME_TITLE ? DataTablesGetUniqueTitle(&tUnit)
                                                             : DataTablesGetUniquePrefix(&tUnit);
            // Even rows hold "Grim" and odd rows "Dread". The pointers are compared, so the draw
            // must return the string table's own text.
            EXPECT_EQ(pText, KaLangGetStringById(dwRow % 2 == 0 ? 301 : 302)) << dwLow << " " << ePart;
            EXPECT_EQ(SeedGetLow(&tUnit.tSeed), dwNewLow);
            EXPECT_EQ(SeedGetHigh(&tUnit.tSeed), static_cast<uint32_t>(qwNext >> 32));
        }
    }
    // Repeated names count as rows of their own, which keeps the divisor at 5.
    EXPECT_EQ(DataTablesGetUniqueNameCount(UNIQUENAME_PREFIX), 5);
}

TEST_P(UniqueNamesTest, MissingPartsGiveTheEmptyText)
{
    LoadNames({{"Grim"}, {"Grim"}, {}, {"NoSuchKey"}});
    SUNIT tUnit{};
    SeedSet(&tUnit.tSeed, 5, 9);
    // An empty table draws nothing.
    const Unicode* pEmpty = DataTablesGetUniqueSuffix(&tUnit);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pEmpty[0], u'\0');
    // The low half is still 5, so a part without rows leaves later draws from this seed unchanged.
    EXPECT_EQ(SeedGetLow(&tUnit.tSeed), 5u);
    // A part without a text draws and answers the empty text.
    EXPECT_EQ(DataTablesGetUniqueAppellation(&tUnit), pEmpty);
    // Here the table has a row, so the seed advances although its key has no string: 5 *
    // 0x6AC690C5 + 9 leaves a low half of 367055842.
    EXPECT_NE(SeedGetLow(&tUnit.tSeed), 5u);
    // Without a unit there is no seed to draw from, and the empty text comes back although the
    // title table has a row. The next check shows that the same table does answer "Grim" for a
    // unit.
    EXPECT_EQ(DataTablesGetUniqueTitle(nullptr), pEmpty);
    EXPECT_EQ(DataTablesGetUniqueTitle(&tUnit), KaLangGetStringById(301));
}

// A derived fixture is a suite of its own in gtest and does not inherit the parent's
// instantiation, so without this line its tests would not run in either mode.
INSTANTIATE_TEST_SUITE_P(BothModes, UniqueNamesTest, ::testing::Bool(), katest::ModeName);

} // namespace
