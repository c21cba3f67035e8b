// The skills and skill descriptions tables: class lists, the passive-state
// list, pet type lists, range codes, formula code files, the row limit and
// the bundled rows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "support/BundledTables.h"
#include "support/PoolLeak.h"
#include "support/TableFolder.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsTestLocal
{

namespace
{

// Codes are numbered from 0 in the order they are added, and the tests below rely on these
// numbers. The caller owns the table; FreeLinks releases the ones stored in sgtDataTables.
HPALULINK sCodeLink(std::initializer_list<const char*> tCodes)
{
    HPALULINK hLink = PaluCreateLinkTable(__FILE__, __LINE__);
    for (const char* szCode : tCodes)
    {
        PaluAddLinkCode(hLink, PaluMakeCode(szCode));
    }
    return hLink;
}

// Does the same for names: in the state list, "none" becomes 0, "guarded" 1 and "hastened" 2.
HPALULINK sNameLink(std::initializer_list<const char*> tNames)
{
    HPALULINK hLink = PaluCreateLinkTable(__FILE__, __LINE__);
    for (const char* szName : tNames)
    {
        PaluAddLinkName(hLink, szName);
    }
    return hLink;
}

// Copies nCount entries, so that a raw list can be compared by value with an expected vector. The
// list must hold at least that many.
std::vector<uint16_t> sList(const uint16_t* pwList, int nCount)
{
    return std::vector<uint16_t>(pwList, pwList + nCount);
}

// Tables of a scratch data folder, translated and loaded back as a host does.
class SkillsTest : public katest::TableFolderTest
{
protected:
    void SetUp() override
    {
        TableFolderTest::SetUp();
        // These tables give the skills columns something to refer to. A name resolves to its row
        // number: golem is monster 1 but pet type 2, beast is pet type 1, and "second" is
        // description 1. Only the description "first" has a formula.
        WriteTable("monstats", "Id\nwolf\ngolem\n");
        WriteTable("skilldesc", "skilldesc\tdesccalca1\nfirst\tlvl * 2\nsecond\t\n");
        WriteTable("pettype", "pet type\nnone\nbeast\ngolem\n");
    }

    // Runs even when an ASSERT ended the test early, so tables loaded in either mode are released
    // and the next test starts in normal mode.
    void TearDown() override
    {
        FreeTables();
        DataTablesSetCompileMode(1);
    }

    // The link tables that the skills columns look names and codes up in,
    // as the code lists and earlier tables fill them in compile mode.
    static void CreateLinks()
    {
        // The order fixes the class numbers: ran is 0, tem is 3 and shd is 6.
        sgtDataTables.hPlayerClassLink = sCodeLink({"ran", "mag", "wlk", "tem", "war", "sha", "shd"});
        // The order fixes the parameter numbers that compiled formulas carry: ln12 is 0, dm12 is 1
        // and lvl is 2.
        sgtDataTables.hSkillCalcLink = sCodeLink({"ln12", "dm12", "lvl"});
        // Here "none" is an ordinary state with number 0, not the absence of one.
        sgtDataTables.hStateStatsLink = sNameLink({"none", "guarded", "hastened"});
    }

    static void FreeLinks()
    {
        for (HPALULINK* phLink :
             {&sgtDataTables.hPlayerClassLink, &sgtDataTables.hSkillCalcLink, &sgtDataTables.hStateStatsLink})
        {
            // The loop goes through the addresses of the fields so that each handle can be set to
            // null once released. FreeTables may run several times in a test, and a handle left in
            // place would be released twice.
            PaluFreeLinkTable(*phLink);
            *phLink = nullptr;
        }
    }

    // Compile mode, then a fresh normal-mode load of the compiled files.
    void LoadCompiledThenNormal()
    {
        // Mode 0 translates the text tables into compiled files, and only this pass needs the link
        // tables made by hand.
        DataTablesSetCompileMode(0);
        CreateLinks();
        // Pet types come first, because loading the skills looks up the pettype column there and
        // fills the skill lists inside the pet type rows.
        DataTablesLoadPetTypes(nullptr);
        DataTablesLoadSkills(nullptr);
        FreeTables();
        FreeLinks();
        // The hand-made links are gone by now, so class, state and formula numbers seen after this
        // load must have come from the compiled files.
        DataTablesSetCompileMode(1);
        DataTablesLoadPetTypes(nullptr);
        DataTablesLoadSkills(nullptr);
    }

    static void FreeTables()
    {
        // The null checks let a test free the tables itself and TearDown call this again.
        if (sgtDataTables.ptSkillStats != nullptr)
        {
            DataTablesFreeSkills();
        }
        if (sgtDataTables.ptPetTypeStats != nullptr)
        {
            DataTablesFreePetTypes();
            // The fields are reset here by hand, so that the check above sees null on the next
            // call. DataTablesFreeSkills clears its own fields, as a test below verifies.
            sgtDataTables.ptPetTypeStats = nullptr;
            sgtDataTables.hPetTypeStatsLink = nullptr;
            sgtDataTables.nPetTypeStats = 0;
        }
        FreeLinks();
    }
};

TEST_F(SkillsTest, ClassListsKeepTableOrderPerClass)
{
    // Skills 0 and 1 belong to class 0, skill 2 to class 3 and skill 5 to class 6. Skill 3 has an
    // empty cell and skill 4 a word that is no class code.
    WriteTable("skills", "skill\tcharclass\n"
                         "a\tran\n"
                         "b\tran\n"
                         "c\ttem\n"
                         "d\t\n"
                         "e\tnone\n"
                         "f\tshd\n");
    LoadCompiledThenNormal();

    ASSERT_EQ(6, sgtDataTables.nSkillStats);
    const int32_t anExpected[NUM_CHARACTER_CLASSES] = {2, 0, 0, 1, 0, 0, 1};
    for (int nClass = 0; nClass < NUM_CHARACTER_CLASSES; ++nClass)
    {
        EXPECT_EQ(anExpected[nClass], sgtDataTables.pnClassSkillCount[nClass]) << nClass;
        EXPECT_EQ(anExpected[nClass], DataTablesGetClassSkillCount(nClass)) << nClass;
    }
    // The list size is the largest number of skills in one class, here 2 for class 0, and it is
    // the width of every class's block in the flat list.
    ASSERT_EQ(2, sgtDataTables.nClassSkillListSize);
    // A class's block starts at class * 2: class 3 at entry 6, which holds skill 2, and class 6 at
    // entry 12, which holds skill 5. Unused entries are 0 and look just like skill 0, so only the
    // class count tells which entries are real.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 5, 0}),
              sList(sgtDataTables.pwClassSkillList, NUM_CHARACTER_CLASSES * 2));
    EXPECT_EQ(-1, sgtDataTables.ptSkillStats[3].nCharClass);
    EXPECT_EQ(-1, sgtDataTables.ptSkillStats[4].nCharClass);

    const struct
    {
        // The pair 3, 1 is the telling one: entry 3 * 2 + 1 = 7 exists and holds 0, yet the answer
        // must be -1, because class 3 has a single skill. Reading the entry without checking the
        // count would report skill 0. The pair 7, 0 lies past the last class, and the negative
        // values check the lower ends.
        int nClass;
        int nIndex;
        int nSkill;
    } kCases[] = {{0, 0, 0}, {0, 1, 1},  {0, 2, -1},  {3, 0, 2},  {3, 1, -1},
                  {6, 0, 5}, {7, 0, -1}, {-1, 0, -1}, {0, -1, -1}};
    for (const auto& tCase : kCases)
    {
        EXPECT_EQ(tCase.nSkill, DataTablesGetClassSkill(tCase.nClass, tCase.nIndex))
            << tCase.nClass << " " << tCase.nIndex;
    }
}

TEST_F(SkillsTest, NoClassSkillsGiveAnEmptyListSize)
{
    WriteTable("skills", "skill\tcharclass\na\t\nb\t\n");
    LoadCompiledThenNormal();
    EXPECT_EQ(0, sgtDataTables.nClassSkillListSize);
    // The list is still allocated when no skill has a class, so a null pointer means that the
    // skills are not loaded, not that the list is empty.
    ASSERT_NE(nullptr, sgtDataTables.pwClassSkillList);
    EXPECT_EQ(0, DataTablesGetClassSkillCount(0));
}

TEST_F(SkillsTest, PassiveStateListHoldsSkillsWithAState)
{
    WriteTable("skills", "skill\tpassivestate\n"
                         "a\t\n"
                         "b\tnone\n"
                         "c\tunknown\n"
                         "d\thastened\n"
                         "e\tguarded\n");
    LoadCompiledThenNormal();
    EXPECT_EQ(3, sgtDataTables.nPassiveStateSkills);
    // "none" is state 0 and counts, so skill 1 is in the list. The empty cell and the unknown name
    // leave skills 0 and 2 out; a test for states above 0 instead of at least 0 would lose skill
    // 1.
    EXPECT_EQ((std::vector<uint16_t>{1, 3, 4}),
              sList(sgtDataTables.pwPassiveStateSkills, sgtDataTables.nPassiveStateSkills));
    EXPECT_EQ(2, sgtDataTables.ptSkillStats[3].nPassiveState);
    EXPECT_EQ(-1, sgtDataTables.ptSkillStats[2].nPassiveState);
}

TEST_F(SkillsTest, PetTypeListsKeepTheFirstFifteenSkills)
{
    std::string sSkills = "skill\tpettype\n";
    // Sixteen beasts fill rows 0 to 15, one more than a pet type can list. The rows after them are
    // golem 16, loner 17 and stray 18.
    for (int nSkill = 0; nSkill < 16; ++nSkill)
    {
        sSkills += "beast" + std::to_string(nSkill) + "\tbeast\n";
    }
    sSkills += "golem\tgolem\nloner\t\nstray\tunknown\n";
    WriteTable("skills", sSkills);
    LoadCompiledThenNormal();

    ASSERT_EQ(3, sgtDataTables.nPetTypeStats);
    const SPETTYPESTATS& tBeast = sgtDataTables.ptPetTypeStats[1];
    // The count stops at the limit and the first fifteen stay in table order, so skill 15 is
    // dropped without disturbing the others.
    EXPECT_EQ(PET_TYPE_MAX_SKILLS, tBeast.nSkillCount);
    for (int nEntry = 0; nEntry < PET_TYPE_MAX_SKILLS; ++nEntry)
    {
        EXPECT_EQ(nEntry, tBeast.wSkills[nEntry]);
    }
    EXPECT_EQ(1, sgtDataTables.ptPetTypeStats[2].nSkillCount);
    EXPECT_EQ(16, sgtDataTables.ptPetTypeStats[2].wSkills[0]);
    // An empty or unknown pet type is -1 and does not fall back to row 0, so the "none" pet type
    // lists nothing.
    EXPECT_EQ(0, sgtDataTables.ptPetTypeStats[0].nSkillCount);
    EXPECT_EQ(-1, sgtDataTables.ptSkillStats[17].nPetType);
    EXPECT_EQ(-1, sgtDataTables.ptSkillStats[18].nPetType);
}

TEST_F(SkillsTest, PetTypeListsStartEmptyWhateverThePetTypeRowsHold)
{
    WriteTable("skills", "skill\tpettype\na\tbeast\n");
    LoadCompiledThenNormal();
    // The compiled files stay on disk and the mode is still normal, so the loads below read the
    // same rows again. That leaves room to alter a pet type row between the two loads.
    FreeTables();

    // A pettype row whose count field is out of range must not let the list
    // grow past its 15 entries.
    DataTablesLoadPetTypes(nullptr);
    // Appending at this count would write far outside the fifteen entries, so the skills load has
    // to reset the count before it adds anything.
    sgtDataTables.ptPetTypeStats[1].nSkillCount = 1000;
    // A leftover in an entry that the single beast skill never reaches; it must be back at 0 after
    // the load, which shows that the whole list is cleared and not only the count.
    sgtDataTables.ptPetTypeStats[1].wSkills[3] = 77;
    DataTablesLoadSkills(nullptr);
    EXPECT_EQ(1, sgtDataTables.ptPetTypeStats[1].nSkillCount);
    EXPECT_EQ(0, sgtDataTables.ptPetTypeStats[1].wSkills[0]);
    EXPECT_EQ(0, sgtDataTables.ptPetTypeStats[1].wSkills[3]);
}

TEST_F(SkillsTest, RangeCodesAreLookedUpAmongTheFive)
{
    WriteTable("skills", "skill\trange\n"
                         "a\tnone\n"
                         "b\th2h\n"
                         "c\trng\n"
                         "d\tboth\n"
                         "e\tloc\n"
                         "f\tfar\n"
                         "g\t\n");
    LoadCompiledThenNormal();
    // The word "none" is a range of its own, while an unknown word and an empty cell give -1. Code
    // that asks for no range must keep the two apart.
    const int8_t anExpected[] = {
        SKILLRANGE_NONE, SKILLRANGE_H2H, SKILLRANGE_RNG, SKILLRANGE_BOTH, SKILLRANGE_LOC, -1, -1};
    // Also guards the loop below, which reads one row per expected value.
    ASSERT_EQ(static_cast<int>(std::size(anExpected)), sgtDataTables.nSkillStats);
    for (size_t nSkill = 0; nSkill < std::size(anExpected); ++nSkill)
    {
        EXPECT_EQ(anExpected[nSkill], sgtDataTables.ptSkillStats[nSkill].nRange) << nSkill;
    }
}

TEST_F(SkillsTest, KeysAndFlagsFillTheirFields)
{
    WriteTable("skills", "skill\tsummon\tskilldesc\tpassive\twarp\tSearchOpenXY\tParam8\tcost add\n"
                         "a\tgolem\tsecond\t1\t1\t0\t-5\t9\n"
                         "b\tnobody\tnothing\t0\t0\t1\t0\t0\n");
    LoadCompiledThenNormal();
    const SSKILLSTATS& tFirst = sgtDataTables.ptSkillStats[0];
    const SSKILLSTATS& tSecond = sgtDataTables.ptSkillStats[1];
    EXPECT_EQ(0, tFirst.wSkillId);
    EXPECT_EQ(1, tSecond.wSkillId);
    // "golem" is row 1 of monstats. A name that is not found gives -1, not 0, since 0 is the wolf.
    EXPECT_EQ(1, tFirst.nSummon);
    EXPECT_EQ(-1, tSecond.nSummon);
    EXPECT_EQ(1, tFirst.nSkillDesc);
    EXPECT_EQ(-1, tSecond.nSkillDesc);
    EXPECT_EQ(1, DataTablesTestSkillFlag(0, SKILLFLAG_PASSIVE));
    EXPECT_EQ(1, DataTablesTestSkillFlag(0, SKILLFLAG_WARP));
    EXPECT_EQ(0, DataTablesTestSkillFlag(0, SKILLFLAG_SEARCHOPENXY));
    EXPECT_EQ(1, DataTablesTestSkillFlag(1, SKILLFLAG_SEARCHOPENXY));
    // The flags are spread over 32-bit words. Passive sits in the first word, and no other bit of
    // it may be set for this row.
    EXPECT_EQ(0u, tFirst.dwFlags[0] & ~((1u << SKILLFLAG_PASSIVE)));
    // Warp has a number of 32 or more, so its bit is the number minus 32 in the second word.
    EXPECT_EQ(1u << (SKILLFLAG_WARP - 32), tFirst.dwFlags[1]);
    // The column names count from 1 and the array from 0, so Param8 lands in entry 7. A negative
    // value keeps its sign.
    EXPECT_EQ(-5, tFirst.nParam[7]);
    EXPECT_EQ(9, tFirst.nCostAdd);
    // The table has rows 0 and 1 only. A skill past the end and a flag number past the last one
    // both answer 0, so callers need no check of their own first.
    EXPECT_EQ(0, DataTablesTestSkillFlag(2, SKILLFLAG_PASSIVE));
    EXPECT_EQ(0, DataTablesTestSkillFlag(0, NUM_SKILL_FLAGS));
    EXPECT_EQ(nullptr, DataTablesGetSkillStats(2));
    EXPECT_EQ(nullptr, DataTablesGetSkillStats(-1));
    EXPECT_EQ(&tSecond, DataTablesGetSkillStats(1));
    EXPECT_EQ(nullptr, DataTablesGetSkillDescStats(2));
    ASSERT_NE(nullptr, DataTablesGetSkillDescStats(1));
    EXPECT_EQ(1, DataTablesGetSkillDescStats(1)->wSkillDesc);
}

// Formula callbacks see the parameter numbers and function arguments as compiled.
int32_t sParam(int32_t nParam, void*)
{
    // The offset makes a parameter tell its number: ln12 gives 100 and lvl gives 102, and neither
    // can be mistaken for a constant of the formula.
    return 100 + nParam;
}

int32_t sSkillFunction(const int32_t* pnArgs, void*)
{
    // Packs both arguments into one number, so a swapped or wrong argument changes the result.
    return pnArgs[0] * 1000 + pnArgs[1];
}

int32_t sOther(const int32_t*, void*)
{
    // None of the expected results is -7 or built from it, so a call that reaches the wrong
    // function is noticed.
    return -7;
}

TEST_F(SkillsTest, FormulaColumnsAreCompiledWrittenAndReadBack)
{
    // Each column tries a different case: Alpha has a parameter with a constant and a product,
    // Beta a call that names another skill and a formula that breaks off after the plus sign. The
    // remaining cells are empty.
    WriteTable("skills", "skill\tcalc1\tcalc2\tdelay\tpassivecalc5\n"
                         "Alpha\tln12 + 3\t\tlvl * 2\t\n"
                         "Beta\tskill('Alpha'.dm12)\t1 +\t\tlvl\n");
    DataTablesSetCompileMode(0);
    CreateLinks();
    DataTablesLoadPetTypes(nullptr);
    DataTablesLoadSkills(nullptr);

    const SSKILLSTATS* ptRows = sgtDataTables.ptSkillStats;
    // The first formula compiled starts at position 0, so 0 is a valid position. Absence is marked
    // with SKILL_FORMULA_NONE and must not be tested as zero.
    EXPECT_EQ(0, ptRows[0].nCalc[0]);
    EXPECT_EQ(SKILL_FORMULA_NONE, ptRows[0].nCalc[1]);
    EXPECT_EQ(SKILL_FORMULA_NONE, ptRows[1].nCalc[1]); // does not compile
    EXPECT_EQ(SKILL_FORMULA_NONE, ptRows[0].nPassiveCalc[4]);
    // Earlier formulas already fill the start of the shared buffer, so this one has to begin
    // later.
    EXPECT_GT(ptRows[1].nPassiveCalc[4], 0);
    // Only the broken formula is logged; an empty cell is no error.
    EXPECT_EQ(1u, m_tLog.Count("Formula error"));

    // The code files hold exactly the used bytes of each buffer.
    const std::vector<uint8_t> vCode(sgtDataTables.pSkillsCode,
                                     sgtDataTables.pSkillsCode + sgtDataTables.nSkillsCodeSize);
    // Both buffers are copied because FreeTables releases them before the comparison with the
    // reloaded code.
    const std::vector<uint8_t> vDescCode(sgtDataTables.pSkillDescCode,
                                         sgtDataTables.pSkillDescCode + sgtDataTables.nSkillDescCodeSize);
    ASSERT_FALSE(vCode.empty());
    ASSERT_FALSE(vDescCode.empty());
    const std::filesystem::path tFolder = m_tOut.Path() / "DATA/GLOBAL/EXCEL";
    EXPECT_EQ(vCode.size(), std::filesystem::file_size(tFolder / "skillscode.bin"));
    EXPECT_EQ(vDescCode.size(), std::filesystem::file_size(tFolder / "skilldesccode.bin"));

    FreeTables();
    DataTablesSetCompileMode(1);
    DataTablesLoadPetTypes(nullptr);
    DataTablesLoadSkills(nullptr);
    ASSERT_EQ(static_cast<int32_t>(vCode.size()), sgtDataTables.nSkillsCodeSize);
    // A buffer read from its file has no spare room, so capacity and size are equal.
    EXPECT_EQ(sgtDataTables.nSkillsCodeSize, sgtDataTables.nSkillsCodeCapacity);
    EXPECT_EQ(vCode,
              std::vector<uint8_t>(sgtDataTables.pSkillsCode, sgtDataTables.pSkillsCode + vCode.size()));
    ASSERT_EQ(static_cast<int32_t>(vDescCode.size()), sgtDataTables.nSkillDescCodeSize);

    // A compiled call picks its function by index, and skill() is expected at index 3. The second
    // number is how many arguments the function takes. The other entries all point to sOther, so a
    // call through a wrong index cannot give the expected value.
    const SFORMULAFUNCTION atFunctions[] = {{&sOther, 2}, {&sOther, 2}, {&sOther, 2}, {&sSkillFunction, 2},
                                            {&sOther, 2}, {&sOther, 2}, {&sOther, 3}};
    // The lambda reads the buffer from sgtDataTables when it is called, so it evaluates the
    // reloaded code and not the copy made earlier.
    const auto sEvaluate = [&](int32_t nPosition)
    {
        return DataTablesEvaluateFormula(sgtDataTables.pSkillsCode, sgtDataTables.nSkillsCodeSize, nPosition,
                                         &sParam, atFunctions, static_cast<int>(std::size(atFunctions)),
                                         nullptr);
    };
    // The pointer must be fetched again, as the rows it pointed to were freed before the reload.
    ptRows = sgtDataTables.ptSkillStats;
    EXPECT_EQ(100 + 0 + 3, sEvaluate(ptRows[0].nCalc[0]));  // ln12 is calc code 0
    EXPECT_EQ((100 + 2) * 2, sEvaluate(ptRows[0].nDelay));  // lvl is calc code 2 here
    EXPECT_EQ(0 * 1000 + 1, sEvaluate(ptRows[1].nCalc[0])); // skill 0, calc code 1
    // A position of SKILL_FORMULA_NONE evaluates to 0, so callers can evaluate an empty column
    // without a check.
    EXPECT_EQ(0, sEvaluate(ptRows[0].nCalc[1]));
    const int32_t nDescPosition = sgtDataTables.ptSkillDescStats[0].nDescCalcA[0];
    // Description formulas live in a buffer of their own, and their positions are valid only
    // together with it. The text lvl * 2 gives (100 + 2) * 2 = 204.
    EXPECT_EQ((100 + 2) * 2,
              DataTablesEvaluateFormula(sgtDataTables.pSkillDescCode, sgtDataTables.nSkillDescCodeSize,
                                        nDescPosition, &sParam, atFunctions, 7, nullptr));
}

TEST_F(SkillsTest, FreeClearsEverythingAndLeavesNothingAllocated)
{
    // These columns put an entry into the class list, the passive-state list and the formula code,
    // so that each of those blocks holds something when it is freed.
    WriteTable("skills", "skill\tcharclass\tpassivestate\tcalc1\na\tran\tnone\tlvl\n");
    // Taken after the text tables are written and before any load. Both passes, compile and
    // normal, must therefore release all they allocate.
    const katest::PoolBlocks tHeap = katest::HeapBlocks();
    LoadCompiledThenNormal();
    FreeTables();
    EXPECT_TRUE(tHeap.Unchanged());
    EXPECT_EQ(nullptr, sgtDataTables.ptSkillStats);
    EXPECT_EQ(nullptr, sgtDataTables.ptSkillDescStats);
    EXPECT_EQ(nullptr, sgtDataTables.hSkillStatsLink);
    EXPECT_EQ(nullptr, sgtDataTables.hSkillDescStatsLink);
    EXPECT_EQ(nullptr, sgtDataTables.pnClassSkillCount);
    EXPECT_EQ(nullptr, sgtDataTables.pwClassSkillList);
    EXPECT_EQ(nullptr, sgtDataTables.pwPassiveStateSkills);
    EXPECT_EQ(nullptr, sgtDataTables.pSkillsCode);
    EXPECT_EQ(nullptr, sgtDataTables.pSkillDescCode);
    // The sizes must fall back to 0 along with the pointers, since they are what bounds the
    // lookups and the formula reader.
    for (const int32_t nValue :
         {sgtDataTables.nSkillStats, sgtDataTables.nSkillDescStats, sgtDataTables.nClassSkillListSize,
          sgtDataTables.nPassiveStateSkills, sgtDataTables.nSkillsCodeSize, sgtDataTables.nSkillsCodeCapacity,
          sgtDataTables.nSkillDescCodeSize, sgtDataTables.nSkillDescCodeCapacity})
    {
        EXPECT_EQ(0, nValue);
    }
}

// A compiled table of n zero-filled rows, written as the translation would.
void sWriteZeroRows(const std::filesystem::path& tFolder, const char* szTable, int nRows, size_t nRowSize)
{
    std::filesystem::create_directories(tFolder);
    // Binary mode keeps the bytes as they are; text mode could alter line-end bytes on some
    // platforms.
    std::ofstream tFile(tFolder / (std::string(szTable) + ".bin"), std::ios::binary);
    // The file starts with the row count as a 32-bit integer, followed directly by the rows. The
    // copy fixes the width that is written, whatever the size of int.
    const int32_t nCount = nRows;
    tFile.write(reinterpret_cast<const char*>(&nCount), sizeof(nCount));
    const std::vector<char> vRows(static_cast<size_t>(nRows) * nRowSize, 0);
    tFile.write(vRows.data(), static_cast<std::streamsize>(vRows.size()));
}

TEST_F(SkillsTest, TablesOfMaximumSizeOnlyWarn)
{
    const struct
    {
        int nRows;
        size_t nWarnings;
    } kCases[] = {{MAX_SKILL_ROWS - 1, 0}, {MAX_SKILL_ROWS, 1}};
    const std::filesystem::path tFolder = m_tData.Path() / "DATA/GLOBAL/EXCEL";
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.nRows);
        // The row size has to be that of the struct, as the loader takes the bytes as finished
        // rows. No text table is translated in this test.
        sWriteZeroRows(tFolder, "skills", tCase.nRows, sizeof(SSKILLSTATS));
        sWriteZeroRows(tFolder, "skilldesc", tCase.nRows, sizeof(SSKILLDESCSTATS));
        // Drops the messages of the previous pass, so the counts below belong to this size alone.
        m_tLog.Clear();
        // Pet types are not loaded here, although each zero row names pet type 0, so the skills
        // load has to work without that table.
        DataTablesLoadSkills(nullptr);
        EXPECT_EQ(tCase.nRows, sgtDataTables.nSkillStats);
        EXPECT_EQ(tCase.nRows, sgtDataTables.nSkillDescStats);
        EXPECT_EQ(tCase.nWarnings, m_tLog.Count("Skills table exceeded maximum number of entries."));
        EXPECT_EQ(tCase.nWarnings, m_tLog.Count("SkillDesc table exceeded maximum number of entries."));
        // Zero rows are class 0 skills with passive state 0.
        EXPECT_EQ(tCase.nRows, sgtDataTables.nClassSkillListSize);
        // A state of 0 counts as a state, so every row is listed.
        EXPECT_EQ(tCase.nRows, sgtDataTables.nPassiveStateSkills);
        // No code files: logged, the buffers stay empty.
        EXPECT_EQ(nullptr, sgtDataTables.pSkillsCode);
        EXPECT_EQ(1u, m_tLog.Count("skillscode.bin"));
        // Frees this pass's tables before the next size is loaded over the same global fields.
        FreeTables();
    }
}

// The bundled tables, translated by load-all and loaded back in normal mode.
class BundledSkillsTest : public ::testing::Test
{
protected:
    // Gives the row number of a skill by its name, and needs the skills link table of a finished
    // load.
    static int FindSkill(const char* szName)
    {
        return PaluFindLinkName(sgtDataTables.hSkillStatsLink, szName, 0);
    }

    // Nothing is loaded up front, because the test has to choose the mode before each load.
    // Members are built in this order and destroyed in reverse, so the log capture exists only
    // while the tables do.
    katest::BundledTables m_tTables{katest::BundledTables::Load::Nothing};
    katest::LogCapture m_tLog;
};

TEST_F(BundledSkillsTest, TablesLoadInBothModes)
{
    DataTablesSetCompileMode(0);
    DataTablesLoadAll(nullptr, 0, 0);
    // The row count and the code bytes are kept for the comparison after the second load;
    // DataTablesFreeAll releases the originals.
    const int nSkills = sgtDataTables.nSkillStats;
    const std::vector<uint8_t> vCode(sgtDataTables.pSkillsCode,
                                     sgtDataTables.pSkillsCode + sgtDataTables.nSkillsCodeSize);
    // Named rows sit at the numbers the rules use.
    const struct
    {
        const char* szName;
        int nSkill;
    } kNamed[] = {{"Plain Blow", 0},    {"Kick", 1},           {"Hurl", 2},
                  {"Dismiss Ally", 3},  {"Offhand Hurl", 4},   {"Offhand Sweep", 5},
                  {"Brittle Sign", 66}, {"Cowering Sign", 71}, {"Anvil Hulk", 90}};
    for (const auto& tNamed : kNamed)
    {
        EXPECT_EQ(tNamed.nSkill, FindSkill(tNamed.szName)) << tNamed.szName;
    }
    // No formula of the bundled tables may fail to compile and no name may stay unresolved. This
    // can only be seen in compile mode, where the text is translated.
    EXPECT_EQ(0u, m_tLog.Count("Formula error"));
    EXPECT_EQ(0u, m_tLog.Count("Couldn't find link"));
    DataTablesFreeAll();

    DataTablesSetCompileMode(1);
    DataTablesLoadAll(nullptr, 0, 0);
    ASSERT_EQ(nSkills, sgtDataTables.nSkillStats);
    // A lower bound, so that added skills do not break the test as long as the named rows keep
    // their places.
    EXPECT_GE(nSkills, 319);
    // The code read back must match the compiled code byte for byte, because the rows hold
    // positions into it.
    EXPECT_EQ(vCode, std::vector<uint8_t>(sgtDataTables.pSkillsCode,
                                          sgtDataTables.pSkillsCode + sgtDataTables.nSkillsCodeSize));
    EXPECT_GT(sgtDataTables.nSkillDescCodeSize, 0);

    const SSKILLSTATS* ptRows = sgtDataTables.ptSkillStats;
    EXPECT_EQ(-1, ptRows[0].nCharClass);
    EXPECT_EQ(SKILLRANGE_BOTH, ptRows[0].nRange);
    EXPECT_EQ(1, DataTablesTestSkillFlag(1, SKILLFLAG_KICK));
    EXPECT_EQ(SKILLRANGE_RNG, ptRows[2].nRange);
    // A value of 0 or more shows that the state name was found.
    EXPECT_GE(ptRows[66].nAuraTargetState, 0);
    // Position 0 would be valid too, hence the comparison with at least 0.
    EXPECT_GE(ptRows[66].nAuraLenCalc, 0);
    EXPECT_GE(ptRows[71].nAuraTargetState, 0);
    // Row 90 belongs to pet type 3, whose skill list is checked below to have entries.
    EXPECT_EQ(3, ptRows[90].nPetType);
    for (int nClass = 0; nClass < NUM_CHARACTER_CLASSES; ++nClass)
    {
        EXPECT_GE(DataTablesGetClassSkillCount(nClass), 25) << nClass;
    }
    EXPECT_GT(sgtDataTables.nPassiveStateSkills, 0);
    EXPECT_GT(sgtDataTables.ptPetTypeStats[3].nSkillCount, 0);

    // An assertion, because the rows are read through the pointer right after it.
    ASSERT_EQ(NUM_CHARSTATS_CLASSES, sgtDataTables.nCharStats);
    const SCHARSTATS* ptRanger = DataTablesGetCharStatsTable();
    EXPECT_STREQ("Ranger", ptRanger->szClass);
    // The class table names its skills, and the name must have resolved to the row number that the
    // skills table gives "Kick".
    EXPECT_EQ(1, ptRanger->nSkill[0]); // "Kick"
    EXPECT_EQ(PaluMakeCode("hth"), ptRanger->dwBaseWClass);
    EXPECT_EQ(NUM_DIFFICULTY_LEVELS, sgtDataTables.nNumDifficultyLevels);
    EXPECT_EQ(99, DataTablesGetMaxLevel(CHARCLASS_SHADE));
    // The largest experience value must stop at the maximum level of 99 and not run past the
    // experience table; no experience at all is level 1, not 0.
    EXPECT_EQ(99, DataTablesGetLevelFromExperience(CHARCLASS_MAGE, 0xFFFFFFFFu));
    EXPECT_EQ(1, DataTablesGetLevelFromExperience(CHARCLASS_MAGE, 0));
    DataTablesFreeAll();
}

} // namespace

} // namespace SkillsTestLocal
