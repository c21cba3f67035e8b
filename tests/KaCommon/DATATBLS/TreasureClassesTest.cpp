// Treasure classes: class 0, the automatic item-type classes, the table's
// classes with their entries, starts, modifiers and groups, the refusal of a
// class that names itself, the chest table and the monitempercent table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemModTablesFixture.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/Npcs.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DATATBLS/TreasureClasses.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "support/BundledTables.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace TreasureClassesTestLocal
{

namespace
{

// Each step pairs a load with its free. LoadClasses lists them in order of need: items use the
// item types, unique and set items use the items, and treasure classes look up names in all of
// these.
const katest::STABLESTEP kItemTypeStep = {&DataTablesLoadItemTypes, &DataTablesFreeItemTypes};
const katest::STABLESTEP kItemStep = {&DataTablesLoadItems, &DataTablesFreeItems};
const katest::STABLESTEP kUniqueStep = {&DataTablesLoadUniqueItems, &DataTablesFreeUniqueItems};
const katest::STABLESTEP kSetStep = {&DataTablesLoadSets, &DataTablesFreeSets};
const katest::STABLESTEP kTreasureStep = {&DataTablesLoadAllTreasureClasses, &DataTablesFreeTreasureClasses};
const katest::STABLESTEP kPercentStep = {&DataTablesLoadMonItemPercent, &DataTablesFreeMonItemPercent};

// Nine tabs after the class name lead to item1, which is why most rows in the tests hold a run of
// nine. Cells missing at the end of a row count as blank.
const std::string kClassHeader = "treasure class\tgroup\tlevel\tpicks\tunique\tset\trare\tmagic\tnodrop\t"
                                 "item1\tprob1\titem2\tprob2\titem3\tprob3\n";

class TreasureClassesTest : public katest::ItemModTablesModeTest
{
protected:
    // Item types "misc" (no classes) and "pot" (automatic classes, rarity 3);
    // base items: "hax" (level 1), "pt1" (pot, level 3), "pt2" (pot, level 4,
    // expansion), "pq" (pot, quest), "pn" (pot, not spawnable); unique and
    // set items "Unique Zero" and "Set Zero" at index 0.
    void WriteItemTables()
    {
        // "pot" is the one type with treasureclass set, so the automatic classes all come from it.
        // Its rarity of 3 later shows up as the weight of its items.
        WriteTable("itemtypes", "code\tequiv1\ttreasureclass\trarity\n"
                                "none\n"
                                "misc\n"
                                "pot\tmisc\t1\t3\n");
        const std::string sHeader = "code\tversion\ttype\tlevel\tspawnable\tquest\n";
        WriteTable("weapons", sHeader + "hax\t0\tmisc\t1\t1\n");
        WriteTable("armor", sHeader);
        // "pq" and "pn" share level 3 with "pt1" and would land in the same class if quest items
        // and items that cannot spawn were let in. Keep their levels equal, or the check for a
        // single entry in "pot3" proves nothing.
        WriteTable("misc", sHeader + "pt1\t0\tpot\t3\t1\n"
                                     "pt2\t100\tpot\t4\t1\n"
                                     "pq\t0\tpot\t3\t1\t1\n"
                                     "pn\t0\tpot\t3\n");
        WriteTable("uniqueitems", "index\tcode\nUnique Zero\tpt1\nUnique One\thax\n");
        WriteTable("sets", "index\nThe Set\n");
        WriteTable("setitems", "index\titem\tset\nSet Zero\thax\tThe Set\n");
    }

    // Takes the rows below the header as text, writes the tables they refer to, and loads
    // everything in the mode given by the test parameter.
    void LoadClasses(const std::string& sRows)
    {
        WriteItemTables();
        WriteTable("treasureclassex", kClassHeader + sRows);
        Load({kItemTypeStep, kItemStep, kUniqueStep, kSetStep, kTreasureStep}, GetParam());
    }

    // A failed lookup is recorded with the class name and the null pointer is handed back, since
    // the ASSERT macros cannot be used in a function that returns a value.
    static const STREASURECLASSEX* Class(const char* szName)
    {
        const STREASURECLASSEX* ptClass = DataTablesGetTreasureClassByName(szName);
        EXPECT_NE(ptClass, nullptr) << szName;
        return ptClass;
    }

    // Works by pointer distance, so ptClass has to point into the loaded table.
    static int IndexOf(const STREASURECLASSEX* ptClass)
    {
        return static_cast<int>(ptClass - sgtDataTables.ptTreasureClassEx);
    }
};

TEST_P(TreasureClassesTest, ClassZeroIsEmptyAndIndexZeroIsRefused)
{
    LoadClasses("Plain\t\t\t\t\t\t\t\t\thax\t5\n");
    EXPECT_EQ(DataTablesGetTreasureClassByName(""), &sgtDataTables.ptTreasureClassEx[0]);
    const int nPlain = IndexOf(Class("Plain"));
    // Class 0 and the 32 classes of "pot" come first, so the single table row gets index 33, the
    // last of 34.
    EXPECT_EQ(nPlain, sgtDataTables.nTreasureClassExTbl - 1);
    // The index counts by its low 16 bits. 0x10000 therefore means 0 and is refused like 0 itself,
    // while 0x10000 + 33 below finds "Plain". The table size is the first index past the end.
    for (const int nIndex : {0, 0x10000, sgtDataTables.nTreasureClassExTbl})
    {
        EXPECT_EQ(DataTablesGetTreasureClassEx(nIndex, 1), nullptr) << nIndex;
    }
    EXPECT_EQ(DataTablesGetTreasureClassEx(0x10000 + nPlain, 1), Class("Plain"));
    EXPECT_EQ(DataTablesGetTreasureClassByName("Unknown"), nullptr);
}

TEST_P(TreasureClassesTest, ItemTypeClassesCoverLevelBands)
{
    LoadClasses("");
    // Class 0, then 32 classes of "pot": the only marked type.
    ASSERT_EQ(sgtDataTables.nTreasureClassExTbl, 33);
    // A class is named after the highest level of its band: band 0 is "pot3" with level 0, band 31
    // is "pot96" with level 93.
    for (int nBand = 0; nBand < 32; ++nBand)
    {
        const std::string sName = "pot" + std::to_string(3 * (nBand + 1));
        const STREASURECLASSEX* ptClass = Class(sName.c_str());
        ASSERT_NE(ptClass, nullptr);
        EXPECT_EQ(IndexOf(ptClass), nBand + 1);
        EXPECT_EQ(ptClass->nLevel, 3 * nBand);
        EXPECT_EQ(ptClass->nPicks, 1);
        EXPECT_EQ(ptClass->nGroup, 0);
    }
    // Level 3 falls in the first band only; level 4 (expansion) in the second.
    const STREASURECLASSEX* ptFirst = Class("pot3");
    ASSERT_EQ(ptFirst->nItems, 1);
    EXPECT_EQ(ptFirst->ptEntries[0].nIndex, DataTablesGetItemIndexByCode(PaluMakeCode("pt1")));
    EXPECT_EQ(ptFirst->ptEntries[0].nFlags, 0);
    // The weight is the rarity of the item type. "pt1" belongs to the classic game, so it counts
    // in both totals.
    EXPECT_EQ(ptFirst->nProb, 3);
    EXPECT_EQ(ptFirst->nProbClassic, 3);
    const STREASURECLASSEX* ptSecond = Class("pot6");
    ASSERT_EQ(ptSecond->nItems, 1);
    EXPECT_EQ(ptSecond->ptEntries[0].nFlags, TCITEM_EXPANSION);
    // The single entry is for the expansion, so nothing is left for the classic total.
    EXPECT_EQ(ptSecond->nProbClassic, 0);
    // This band covers levels 7 to 9, where no "pot" item lies. The class exists all the same,
    // without entries.
    EXPECT_EQ(Class("pot9")->nItems, 0);
}

TEST_P(TreasureClassesTest, EntriesResolveInOrderWithStartsAndModifiers)
{
    // The rows depend on their order: "Refs" may name the two classes above it, "Sets" names one
    // that follows, and the nameless row has to stand before "Ignored". The "Base" row also mixes
    // plain, quoted and modified item cells.
    LoadClasses("Base\t\t\t0\t1\t2\t3\t4\t7\thax,mul=1280,cu=5\t10\t\"pt1\"\t20\tpt2\t30\n"
                "Expansion Only\t\t\t2\t\t\t\t\t\tpt2\t4\n"
                "Refs\t\t\t\t\t\t\t\t\tBase\t6\tExpansion Only\t2\tUnique Zero\t1\n"
                "Sets\t\t\t\t\t\t\t\t\tSet Zero\t3\thax,bad=1\t4\tLater\t9\n"
                "Later\t\t\t\t\t\t\t\t\tNothing\t1\thax\t0\tLater\t5\n"
                "\t\t\t\t\t\t\t\t\thax\t1\n"
                "Ignored\t\t\t\t\t\t\t\t\thax\t1\n");
    const STREASURECLASSEX* ptBase = Class("Base");
    // The row gives 0 picks and the class gets 1.
    EXPECT_EQ(ptBase->nPicks, 1);
    EXPECT_EQ(ptBase->nNoDrop, 7);
    EXPECT_EQ(ptBase->nUnique, 1);
    EXPECT_EQ(ptBase->nSet, 2);
    EXPECT_EQ(ptBase->nRare, 3);
    EXPECT_EQ(ptBase->nMagic, 4);
    ASSERT_EQ(ptBase->nItems, 3);
    // The modifiers after the item code go to fields of the entry: mul=1280 to nIndexEx and cu=5
    // to nCu.
    EXPECT_EQ(ptBase->ptEntries[0].nIndexEx, 1280);
    EXPECT_EQ(ptBase->ptEntries[0].nCu, 5);
    // Starts in both totals: the expansion entry has no width in the classic one.
    const int anStart[] = {0, 10, 30};
    const int anStartClassic[] = {0, 10, 30};
    for (int nEntry = 0; nEntry < 3; ++nEntry)
    {
        EXPECT_EQ(ptBase->ptEntries[nEntry].nStart, anStart[nEntry]);
        EXPECT_EQ(ptBase->ptEntries[nEntry].nStartClassic, anStartClassic[nEntry]);
    }
    EXPECT_EQ(ptBase->nProb, 60);
    EXPECT_EQ(ptBase->nProbClassic, 30);
    EXPECT_EQ(ptBase->ptEntries[2].nFlags, TCITEM_EXPANSION);

    const STREASURECLASSEX* ptRefs = Class("Refs");
    ASSERT_EQ(ptRefs->nItems, 3);
    EXPECT_EQ(ptRefs->ptEntries[0].nFlags, TCITEM_TREASURE_CLASS);
    EXPECT_EQ(ptRefs->ptEntries[0].nIndex, IndexOf(ptBase));
    // "Expansion Only" holds nothing but the expansion item "pt2", so a reference to it is marked
    // as expansion too.
    EXPECT_EQ(ptRefs->ptEntries[1].nFlags, TCITEM_TREASURE_CLASS | TCITEM_EXPANSION);
    // The unique item at index 0 is accepted.
    EXPECT_EQ(ptRefs->ptEntries[2].nFlags, TCITEM_UNIQUE | TCITEM_EXPANSION);
    EXPECT_EQ(ptRefs->ptEntries[2].nIndexEx, 0);
    // A unique entry keeps two numbers: nIndexEx is the row of the unique item and nIndex the base
    // item it is made from.
    EXPECT_EQ(ptRefs->ptEntries[2].nIndex, DataTablesGetItemIndexByCode(PaluMakeCode("pt1")));
    // "Base" with weight 6 is the one entry without the expansion flag, so the classic total is 6,
    // while the full total is 6 + 2 + 1 = 9.
    EXPECT_EQ(ptRefs->nProbClassic, 6);
    EXPECT_EQ(ptRefs->nProb, 9);

    // A set item at index 0; a bad modifier keeps its entry; a class of a
    // later row is not known yet.
    const STREASURECLASSEX* ptSets = Class("Sets");
    ASSERT_EQ(ptSets->nItems, 2);
    EXPECT_EQ(ptSets->ptEntries[0].nFlags, TCITEM_SET | TCITEM_EXPANSION);
    EXPECT_EQ(ptSets->ptEntries[0].nIndexEx, 0);
    EXPECT_EQ(ptSets->ptEntries[1].nIndex, DataTablesGetItemIndexByCode(PaluMakeCode("hax")));
    EXPECT_EQ(m_tLog.Count("Couldn't parse treasure class modifier!  Table 'treasureclassex' row 3 (line 5) "
                           "column 'item2': 'bad=1' holds no modifier key=value list (mul, ma, mg, cu, cs, "
                           "cr, cm, ce, cg)"),
              1u);
    EXPECT_EQ(
        m_tLog.Count("Couldn't parse treasure class item!  Table 'treasureclassex' row 3 (line 5) column "
                     "'item3': 'Later' matches no row"),
        1u);

    // A weight of 0 is skipped; a class that names itself is refused.
    const STREASURECLASSEX* ptLater = Class("Later");
    // All three entries fall away: "Nothing" is unknown, "hax" has weight 0 and "Later" is the
    // class itself. The class stays in the table, empty.
    EXPECT_EQ(ptLater->nItems, 0);
    EXPECT_EQ(
        m_tLog.Count("Found a treasure class item with 0 chance!  Table 'treasureclassex' row 4 (line 6) "
                     "column 'prob2': '0' gives the item no chance; the item is skipped"),
        1u);
    EXPECT_EQ(m_tLog.Count("Treasure class names itself!  Table 'treasureclassex' row 4 (line 6) column "
                           "'item3': 'Later' is the row's own class"),
              1u);
    // The row with the empty name ends the table.
    EXPECT_EQ(DataTablesGetTreasureClassByName("Ignored"), nullptr);
}

TEST_P(TreasureClassesTest, GroupLevelsPickTheHighestReached)
{
    // Three classes of one group with levels 0, 20 and 40, and one class of another group to show
    // that the search stays inside a group.
    LoadClasses("G0\t1\t0\t\t\t\t\t\t\thax\t1\n"
                "G20\t1\t20\t\t\t\t\t\t\thax\t1\n"
                "G40\t1\t40\t\t\t\t\t\t\thax\t1\n"
                "Other\t2\t10\t\t\t\t\t\t\thax\t1\n");
    const int nFirst = IndexOf(Class("G0"));
    // The automatic classes took group 1, so the table's groups start at 2.
    EXPECT_EQ(Class("G0")->nGroup, 2);
    // The search starts at "G0" and goes up while the level is reached: 25 passes 20 but not 40
    // and gives "G20", 19 stays at "G0". A level below all of them, such as -5, also keeps the
    // starting class.
    const std::pair<int, const char*> atCases[] = {
        {25, "G20"}, {100, "G40"}, {0, "G0"}, {19, "G0"}, {-5, "G0"}};
    for (const auto& [nLevel, szName] : atCases)
    {
        EXPECT_EQ(DataTablesGetTreasureClassEx(nFirst, nLevel), Class(szName)) << nLevel;
    }
    // The top class of a group has nothing above it and answers for itself.
    EXPECT_EQ(DataTablesGetTreasureClassEx(IndexOf(Class("G40")), 100), Class("G40"));
    EXPECT_EQ(DataTablesGetTreasureClassEx(IndexOf(Class("Other")), 100), Class("Other"));
}

TEST_P(TreasureClassesTest, ChestTableIsFilledByNameAndClamped)
{
    // Two spellings of the hard act 5 chest are present. The table takes the one with "(H)" before
    // "Chest"; the other row must not displace it or the normal one.
    LoadClasses("Act 1 Chest A\t\t\t\t\t\t\t\t\thax\t1\n"
                "Act 5 Chest A (H)\t\t\t\t\t\t\t\t\thax\t1\n"
                "Act 5 Chest A\t\t\t\t\t\t\t\t\thax\t1\n"
                "Act 5 (H) Chest A\t\t\t\t\t\t\t\t\thax\t1\n"
                "Act 2 (N) Chest C\t\t\t\t\t\t\t\t\thax\t1\n");
    EXPECT_EQ(DataTablesGetChestTreasureClass(0, 0, 0), Class("Act 1 Chest A"));
    // The arguments are difficulty, act and chest letter, each from 0, so 1, 1, 2 asks for "Act 2
    // (N) Chest C".
    EXPECT_EQ(DataTablesGetChestTreasureClass(1, 1, 2), Class("Act 2 (N) Chest C"));
    EXPECT_EQ(DataTablesGetChestTreasureClass(2, 4, 0), Class("Act 5 (H) Chest A"));
    // Each argument is clamped by itself: 5, 9, -1 becomes 2, 4, 0, and -3, -1, -7 becomes 0, 0,
    // 0.
    EXPECT_EQ(DataTablesGetChestTreasureClass(5, 9, -1), Class("Act 5 (H) Chest A"));
    EXPECT_EQ(DataTablesGetChestTreasureClass(-3, -1, -7), Class("Act 1 Chest A"));
    // "Act 2 Chest A" is not among the rows. A missing class gives null and is not replaced by a
    // neighbour.
    EXPECT_EQ(DataTablesGetChestTreasureClass(0, 1, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothModes, TreasureClassesTest, ::testing::Bool(), katest::ModeName);

using MonItemPercentTest = katest::ItemModTablesModeTest;

TEST_P(MonItemPercentTest, RowsAnswerInsideTheTable)
{
    // This has to run before the load: without the table even index 0 ends the program, whereas
    // after it a bad index merely gives null.
    EXPECT_EXIT(DataTablesGetMonItemPercent(0), ::testing::ExitedWithCode(255),
                "sgtMonItemPercentDataTblDesc.ptPercent");
    WriteTable("monitempercent", "HeartPercent\tBodyPartPercent\tTreasureClassPercent\tComponentPercent\n"
                                 "1\t2\t3\t4\n"
                                 "5\t6\t7\t8\n");
    Load({kPercentStep}, GetParam());
    EXPECT_EQ(DataTablesGetMonItemPercentDesc()->nPercent, 2);
    const SMONITEMPERCENT* ptRow = DataTablesGetMonItemPercent(1);
    ASSERT_NE(ptRow, nullptr);
    EXPECT_EQ(ptRow->nHeartPercent, 5);
    EXPECT_EQ(ptRow->nComponentPercent, 8);
    // The nearest indices on either side of the two rows.
    for (const int nIndex : {-1, 2})
    {
        EXPECT_EQ(DataTablesGetMonItemPercent(nIndex), nullptr) << nIndex;
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, MonItemPercentTest, ::testing::Bool(), katest::ModeName);

} // namespace

namespace
{

// The bundled treasure classes, hirelings, npcs and special monsters load
// without a message, in compile mode and again from the compiled files.
class BundledMonsterTablesTest : public ::testing::TestWithParam<bool>
{
protected:
    // The members have already compiled the tables when this runs. For the second mode the log is
    // emptied first, so the checks then see just the messages of the load from compiled files.
    void SetUp() override
    {
        if (GetParam())
        {
            m_tLog.Clear();
            m_tTables.LoadCompiled();
        }
    }

    // Must stay above m_tTables: members are built in this order, and the log has to be listening
    // while the tables compile.
    katest::LogCapture m_tLog;
    katest::BundledTables m_tTables{katest::BundledTables::Load::CompileOnly};
};

TEST_P(BundledMonsterTablesTest, TablesLoadAndAnswer)
{
    EXPECT_EQ(m_tLog.Count("treasure class"), 0u);
    EXPECT_EQ(m_tLog.Count("hcIdx"), 0u);
    // Class 0, 2 x 32 automatic classes, then the table's classes.
    const STREASURECLASSEX* ptChest = DataTablesGetChestTreasureClass(0, 0, 0);
    ASSERT_NE(ptChest, nullptr);
    EXPECT_EQ(ptChest, DataTablesGetTreasureClassByName("Act 1 Chest A"));
    EXPECT_EQ(DataTablesGetChestTreasureClass(0, 1, 0), nullptr);
    // The last of the 32 bands of its type, 3 x 32 = 96, so finding it shows that the automatic
    // classes run to their end.
    EXPECT_NE(DataTablesGetTreasureClassByName("weap96"), nullptr);
    const STREASURECLASSEX* ptLord = DataTablesGetTreasureClassByName("Lord Drops");
    ASSERT_NE(ptLord, nullptr);
    const int nLord = static_cast<int>(ptLord - sgtDataTables.ptTreasureClassEx);
    // Level 45 lifts the class to the highest one of its group that the level reaches.
    EXPECT_EQ(DataTablesGetTreasureClassEx(nLord, 45), DataTablesGetTreasureClassByName("Lord Drops (H)"));
    EXPECT_EQ(DataTablesGetTreasureClassByName("Gold Heap")->ptEntries[0].nIndexEx, 1280);
    EXPECT_EQ(DataTablesGetTreasureClassByName("Act 1 Chest C")->nPicks, 1);
    EXPECT_EQ(DataTablesGetMonItemPercentDesc()->nPercent, 3);

    EXPECT_EQ(DataTablesGetSuperUniqueCount(), NUM_SUPERUNIQUE_LOOKUP);
    // The third entry is expected two rows after "Lord Drops", so this check breaks if other rows
    // are put between the classes of that group in the bundled table.
    EXPECT_EQ(DataTablesGetSuperUnique(0)->nTC[2], nLord + 2);
    EXPECT_EQ(sgtDataTables.nMonUModStats, 44); // a row for every modifier id the game handles
    // Each part of a random name needs at least one row to choose from.
    for (int ePart = 0; ePart < NUM_UNIQUENAME_PARTS; ++ePart)
    {
        EXPECT_GT(DataTablesGetUniqueNameCount(ePart), 0) << ePart;
    }
    const SHIRELINGSTATS* ptHireling = DataTablesGetHirelingStats(1, 1, 40);
    ASSERT_NE(ptHireling, nullptr);
    // Level 40 has no row of its own here; the row that starts at level 31 answers for it.
    EXPECT_EQ(ptHireling->nLevel, 31);
    // The two ids bound a range of names, and the range must hold more than one.
    EXPECT_GT(ptHireling->wNameLast, ptHireling->wNameFirst);
    EXPECT_NE(DataTablesGetHirelingStats(0, 0, 1), nullptr);
    EXPECT_NE(DataTablesFindNpcStats(MONSTER_KESTREL), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothModes, BundledMonsterTablesTest, ::testing::Bool(), katest::ModeName);

} // namespace

} // namespace TreasureClassesTestLocal
