// The four handler charts: empty slot 0, sizes, every slot column of the
// bundled tables inside its chart, and the slots filled so far match the
// owners' index (each owner's slots are built together).
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/States.h"
#include "Platform/KaLang/KaLang.h"
#include "SkillsFixture.h"

namespace
{

// Expands a list such as "1-6, 65" into 1, 2, 3, 4, 5, 6, 65. Order and repeats are kept, so a
// caller can still notice a slot that is named twice.
std::vector<int32_t> Slots(const std::string& sList)
{
    std::vector<int32_t> vSlots;
    std::stringstream tIn(sList);
    std::string sPart;
    while (std::getline(tIn, sPart, ','))
    {
        const size_t nDash = sPart.find('-');
        // A part of nothing but blanks, as a trailing comma and space would leave, is passed over
        // because std::stoi throws when it finds no digits.
        if (sPart.find_first_not_of(' ') == std::string::npos)
        {
            continue;
        }
        // std::stoi skips the blank after a comma and substr clamps its length, so without a dash
        // the whole part is read. The first '-' is always taken as the range sign, so a negative
        // slot cannot be written in these lists.
        const int32_t nFirst = std::stoi(sPart.substr(0, nDash));
        const int32_t nLast = nDash == std::string::npos ? nFirst : std::stoi(sPart.substr(nDash + 1));
        // Both ends belong to the range: "7-10" gives four slots. A range written backwards gives
        // none.
        for (int32_t n = nFirst; n <= nLast; ++n)
        {
            vSlots.push_back(n);
        }
    }
    return vSlots;
}

// Who specifies which slots: start and do slots per owner.
struct Owner
{
    const char* szName;
    const char* szStart;
    const char* szDo;
};
// Together the rows must claim start slots 1 to 65 except 30, and do slots 1 to 152, each exactly
// once; TheFilledSlotsFollowTheIndex checks this. A source name may head several rows, because
// each row is a group that has to be filled as a whole. Moving a slot means taking it out of one
// row and adding it to another.
const Owner atOwners[] = {
    {"Skills: generic attack handlers", "1-6, 65", "1-5"},
    {"PLAYER: the empty start step of the player code", "18", ""},
    {"SkillItem: item skill events and casts", "", "113"},
    {"SkillMag: elemental spells", "11-14", "17-29, 144, 151"},
    {"SkillRan: bow, spear and javelin skills", "7-10, 22, 23, 37", "6-8, 10-16, 33-35"},
    {"SkillShd: melee strikes, kicks and release effects", "24, 27", "36-43, 46, 50, 52-54, 142, 143"},
    {"SkillWar: strikes, corpse skills, taunt and two summons", "32-34, 39", "9, 68-72, 74, 75, 114, 115"},
    {"SkillTem: auras and returned damage", "", "65, 66, 81, 82"},
    {"SkillShd: channelled missiles, summons, self states and control of monsters", "26, 28",
     "44, 45, 47-49, 51"},
    {"SkillWar: spinning run, leap attack and charge", "38, 40, 41", "76-78"},
    {"SkillTem: strikes, charge, missiles and conversion", "29, 31, 35, 36", "64, 67, 73, 79, 80, 150"},
    {"SkillShaman: shape-change, summoning and stacking skills", "56-60",
     "116-127, 130, 132, 134, 136-139, 141, 145, 146"},
    {"SkillMonst: monster blows, movement, summons and healing", "25, 42-45, 47-52, 54, 55, 64",
     "83, 84, 86, 87, 89-91, 94, 96-98, 100, 103, 104, 107-109, 111, 112"},
    {"SkillWlk: corpse and summon handlers", "15-17, 19-21", "31, 32, 55-58, 60, 62, 63"},
    {"SkillWlk: curses", "", "30, 59, 61"},
    {"SkillShaman: mounts, class changes and death spawns", "61-63", "128, 129, 131, 133, 135, 140, 147"},
    {"SkillMonst: monster missiles", "46, 53",
     "85, 88, 92, 93, 95, 99, 101, 102, 105, 106, 110, 148, 149, 152"},
};
struct EventOwner
{
    const char* szName;
    const char* szSlots;
};
// These rows must cover event slots 1 to 31 between them. The numbers index sgSkillEventFuncTable
// directly, so they have to stay below SKILL_EVENT_SLOTS.
const EventOwner atEventOwners[] = {
    {"SkillItem: item stat events", "6-21, 28-31"}, {"SkillMag: elemental spells", "24"},
    {"SkillTem: aura events", "1, 2, 3"},           {"SkillShaman: shape-change skills", "25"},
    {"SkillWlk: curses", "4, 5, 22, 23, 26, 27"},
};

// Passes when none or all of the listed slots hold a handler: for "1-5" a count of 0 or 5 is
// accepted and 3 fails under the owner's name. An empty list passes as 0 of 0. It is a template so
// that charts of different handler types can share it.
template <typename Chart>
void ExpectBuiltWhole(const Chart& tChart, const char* szOwner, const std::vector<int32_t>& vSlots)
{
    size_t nFilled = 0;
    for (const int32_t nSlot : vSlots)
    {
        // The chart is indexed without a bounds check, so a number past its end in an owner list
        // would read outside the array.
        nFilled += tChart[nSlot] != nullptr ? 1 : 0;
    }
    EXPECT_TRUE(nFilled == 0 || nFilled == vSlots.size()) << szOwner;
}

TEST(SkillsChartTest, SlotZeroIsEmptyAndTheSizesHold)
{
    EXPECT_EQ(sgSkillSrvStFuncTable[0], nullptr);
    EXPECT_EQ(sgSkillSrvDoFuncTable[0], nullptr);
    EXPECT_EQ(sgSkillEventFuncTable[0], nullptr);
    EXPECT_EQ(sgItemUseFuncTable[0].pfnA, nullptr);
    EXPECT_EQ(sgItemUseFuncTable[0].pfnB, nullptr);
    // Each pair of checks probes both sides of a chart's upper bound: the index equal to the size
    // gives null, the one below it a row.
    EXPECT_EQ(ChartGetRow(sgSkillSrvStFuncTable, SKILL_START_SLOTS), nullptr);
    EXPECT_NE(ChartGetRow(sgSkillSrvStFuncTable, SKILL_START_SLOTS - 1), nullptr);
    EXPECT_EQ(ChartGetRow(sgSkillSrvDoFuncTable, SKILL_DO_SLOTS), nullptr);
    EXPECT_NE(ChartGetRow(sgSkillSrvDoFuncTable, SKILL_DO_SLOTS - 1), nullptr);
    EXPECT_EQ(ChartGetRow(sgSkillEventFuncTable, SKILL_EVENT_SLOTS), nullptr);
    EXPECT_NE(ChartGetRow(sgSkillEventFuncTable, SKILL_EVENT_SLOTS - 1), nullptr);
    EXPECT_EQ(SkillsItemUseRow(SKILL_ITEMUSE_SLOTS), nullptr);
    // The row's address is tested here, not its handlers; the item-use rows from 12 on exist
    // although both of their handlers are null.
    EXPECT_NE(SkillsItemUseRow(SKILL_ITEMUSE_SLOTS - 1), nullptr);
    EXPECT_EQ(SkillsItemUseRow(-1), nullptr);
    // The bundled tables may hold -1 in several slot columns, so the lookup has to answer null for
    // it instead of indexing the chart.
    EXPECT_EQ(SkillsChartHandler(sgSkillSrvDoFuncTable, -1), nullptr);
    // Addresses are compared, so the getters must hand out the charts themselves and not copies.
    EXPECT_EQ(&SkillsGetStartChart(), &sgSkillSrvStFuncTable);
    EXPECT_EQ(&SkillsGetDoChart(), &sgSkillSrvDoFuncTable);
}

TEST(SkillsChartTest, TheFilledSlotsFollowTheIndex)
{
    std::set<int32_t> tStart;
    std::set<int32_t> tDo;
    for (const Owner& tOwner : atOwners)
    {
        const std::vector<int32_t> vStart = Slots(tOwner.szStart);
        const std::vector<int32_t> vDo = Slots(tOwner.szDo);
        std::vector<int32_t> vAll;
        ExpectBuiltWhole(sgSkillSrvStFuncTable, tOwner.szName, vStart);
        ExpectBuiltWhole(sgSkillSrvDoFuncTable, tOwner.szName, vDo);
        for (const int32_t n : vStart)
        {
            // insert reports false for a slot that an earlier row already claimed, so double
            // ownership fails here and prints the slot.
            EXPECT_TRUE(tStart.insert(n).second) << n;
        }
        for (const int32_t n : vDo)
        {
            EXPECT_TRUE(tDo.insert(n).second) << n;
        }
    }
    // The start slot of the player code is built; slot 64 shares slot 25's
    // handler.
    EXPECT_NE(sgSkillSrvStFuncTable[18], nullptr);
    EXPECT_EQ(sgSkillSrvStFuncTable[64], sgSkillSrvStFuncTable[25]);
    for (int32_t n = 0; n < SKILL_START_SLOTS; ++n)
    {
        // Comparing two truth values checks both directions: a slot missing from the index fails,
        // and so does one claimed outside the expected range. Slot 30 passes only while no owner
        // lists it.
        EXPECT_EQ(tStart.count(n) == 1, n >= 1 && n <= 65 && n != 30) << n;
    }
    for (int32_t n = 0; n < SKILL_DO_SLOTS; ++n)
    {
        EXPECT_EQ(tDo.count(n) == 1, n >= 1 && n <= 152) << n;
        // A do slot without an owner must be empty, so a handler put into a new slot also needs an
        // entry in atOwners.
        if (tDo.count(n) == 0)
        {
            EXPECT_EQ(sgSkillSrvDoFuncTable[n], nullptr) << n;
        }
    }
    std::set<int32_t> tEvents;
    for (const EventOwner& tOwner : atEventOwners)
    {
        const std::vector<int32_t> vSlots = Slots(tOwner.szSlots);
        ExpectBuiltWhole(sgSkillEventFuncTable, tOwner.szName, vSlots);
        tEvents.insert(vSlots.begin(), vSlots.end());
    }
    for (int32_t n = 0; n < SKILL_EVENT_SLOTS; ++n)
    {
        EXPECT_EQ(tEvents.count(n) == 1, n >= 1 && n <= 31) << n;
    }
    for (int32_t n = 12; n < SKILL_ITEMUSE_SLOTS; ++n)
    {
        EXPECT_EQ(sgItemUseFuncTable[n].pfnA, nullptr);
        EXPECT_EQ(sgItemUseFuncTable[n].pfnB, nullptr);
    }
}

// A separate fixture class gives these tests their own suite; GoogleTest does not let TEST and
// TEST_F share one suite name.
class SkillsChartDataTest : public katest::SkillsFixture
{
};

// Rules every edit of the bundled tables must keep (ctest -L rules).
using SkillsChartDataRules = SkillsChartDataTest;

TEST_F(SkillsChartDataRules, EverySlotColumnOfTheBundledTablesIsInRange)
{
    // Accepts -1 up to the last slot of the chart: for a size of 32 that is -1 to 31.
    const auto sInside = [](int32_t nSlot, int32_t nSize) { return nSlot >= -1 && nSlot < nSize; };
    for (int32_t n = 0; n < sgptDataTables->nSkillStats; ++n)
    {
        const SSKILLSTATS& tRow = sgptDataTables->ptSkillStats[n];
        // The start and do columns are held to a stricter rule than the rest: -1 is refused, and a
        // row without a handler names the empty slot 0.
        EXPECT_TRUE(tRow.nSrvStFunc >= 0 && tRow.nSrvStFunc < SKILL_START_SLOTS) << n;
        EXPECT_TRUE(tRow.nSrvDoFunc >= 0 && tRow.nSrvDoFunc < SKILL_DO_SLOTS) << n;
        EXPECT_TRUE(sInside(tRow.nItemEffect, SKILL_DO_SLOTS)) << n;
        for (const int16_t nSlot : tRow.nSrvPrgFunc)
        {
            EXPECT_TRUE(sInside(nSlot, SKILL_DO_SLOTS)) << n;
        }
        for (const int16_t nSlot : tRow.nAuraEventFunc)
        {
            EXPECT_TRUE(sInside(nSlot, SKILL_EVENT_SLOTS)) << n;
        }
        EXPECT_TRUE(sInside(tRow.nAuraTgtEventFunc, SKILL_EVENT_SLOTS)) << n;
        EXPECT_TRUE(sInside(tRow.nPassiveEventFunc, SKILL_EVENT_SLOTS)) << n;
    }
    for (int32_t n = 0; n < sgptDataTables->nStateStats; ++n)
    {
        // A state's active function is a slot of the do chart, so shrinking that chart affects the
        // state table as well as the skill table.
        EXPECT_TRUE(sInside(sgptDataTables->ptStateStats[n].nSrvActiveFunc, SKILL_DO_SLOTS)) << n;
    }
}

// Every class skill and every skill all units have names its description
// row, and the row names texts the string table holds: the name, the short
// and long descriptions, the alternative and mana texts, and the text of
// each description line it shows.
TEST_F(SkillsChartDataRules, EverySkillOfAPlayerHasACompleteDescription)
{
    constexpr int32_t kCommonSkills = 6;
    // Id 0 counts as no text and is not looked up; a null result or a string that ends at once
    // fails too.
    const auto sHolds = [](uint16_t wId)
    {
        const Unicode* pText = wId != 0 ? KaLangGetStringById(wId) : nullptr;
        return pText != nullptr && pText[0].wChar != 0;
    };
    int32_t nChecked = 0;
    for (int32_t n = 0; n < sgptDataTables->nSkillStats; ++n)
    {
        const SSKILLSTATS& tRow = sgptDataTables->ptSkillStats[n];
        // Rows 0 to 5 are checked whatever their class. Later rows count only with a valid class
        // index, so a row with class -1 is skipped.
        if (n >= kCommonSkills && (tRow.nCharClass < 0 || tRow.nCharClass >= NUM_CHARACTER_CLASSES))
        {
            continue;
        }
        const SSKILLDESCSTATS* ptDesc = DataTablesGetSkillDescStats(tRow.nSkillDesc);
        // This has to be an ASSERT, since the row is dereferenced right below.
        ASSERT_NE(ptDesc, nullptr) << n;
        for (const uint16_t wText :
             {ptDesc->wStrName, ptDesc->wStrShort, ptDesc->wStrLong, ptDesc->wStrAlt, ptDesc->wStrMana})
        {
            EXPECT_TRUE(sHolds(wText)) << n;
        }
        for (size_t i = 0; i < std::size(ptDesc->nDescLine); ++i)
        {
            // A line type of 0 shows nothing and needs no text; any other type needs the text at
            // the same index.
            EXPECT_TRUE(ptDesc->nDescLine[i] == 0 || sHolds(ptDesc->wDescTextA[i])) << n;
        }
        for (size_t i = 0; i < std::size(ptDesc->nDsc2Line); ++i)
        {
            EXPECT_TRUE(ptDesc->nDsc2Line[i] == 0 || sHolds(ptDesc->wDsc2TextA[i])) << n;
        }
        for (size_t i = 0; i < std::size(ptDesc->nDsc3Line); ++i)
        {
            EXPECT_TRUE(ptDesc->nDsc3Line[i] == 0 || sHolds(ptDesc->wDsc3TextA[i])) << n;
        }
        ++nChecked;
    }
    // The floor keeps the test from passing on an empty or badly filtered table, where the loop
    // would check nothing.
    EXPECT_GT(nChecked, 200);
}

// The skill rows someone uses in a game: class skills, the skills every unit
// has (rows 0 to 5), monster skills (rows with a monster animation) and the
// skills of monster classes and hirelings, the skills that summons are given
// and the skills cast from items and scrolls.
std::set<int32_t> UsedSkills()
{
    const SDATATABLES& tTables = *sgptDataTables;
    std::set<int32_t> tUsed{0, 1, 2, 3, 4, 5};
    for (int32_t n = 0; n < tTables.nSkillStats; ++n)
    {
        const SSKILLSTATS& tRow = tTables.ptSkillStats[n];
        if (tRow.nCharClass >= 0 || tRow.nMonAnim >= 0 || tRow.nItemEffect > 0 ||
            DataTablesTestSkillFlag(n, SKILLFLAG_SCROLL) != 0)
        {
            tUsed.insert(n);
        }
    }
    for (int32_t n = 0; n < tTables.nMonsterStats; ++n)
    {
        // The skill columns go in unfiltered, so the set may contain negative ids or ids without a
        // row; whoever walks it must test for both.
        tUsed.insert(std::begin(tTables.ptMonsterStats[n].nSkill),
                     std::end(tTables.ptMonsterStats[n].nSkill));
    }
    for (int32_t n = 0; n < tTables.nHirelingStats; ++n)
    {
        tUsed.insert(std::begin(tTables.ptHirelingStats[n].nSkill),
                     std::end(tTables.ptHirelingStats[n].nSkill));
    }
    // The walk runs over a copy because the body adds to tUsed. This follows exactly one step: if
    // skill 10 gives 200 and 200 gives 300, then 200 is added, but 300 only if something else uses
    // it.
    for (const int32_t n : std::set<int32_t>(tUsed))
    {
        const SSKILLSTATS* ptRow = n >= 0 ? DataTablesGetSkillStats(n) : nullptr;
        if (ptRow != nullptr)
        {
            tUsed.insert(std::begin(ptRow->nSumSkill), std::end(ptRow->nSumSkill));
        }
    }
    return tUsed;
}

// Every handler of the start, do and event charts runs in a game: a used
// skill row names it (do slots may be named by a state's tick as well, event
// slots by a stat's item event).
TEST_F(SkillsChartDataTest, EveryHandlerSlotIsNamedByAUsedRow)
{
    const SDATATABLES& tTables = *sgptDataTables;
    std::set<int32_t> tStart;
    std::set<int32_t> tDo;
    std::set<int32_t> tEvent;
    for (const int32_t n : UsedSkills())
    {
        const SSKILLSTATS* ptRow = n >= 0 ? DataTablesGetSkillStats(n) : nullptr;
        if (ptRow == nullptr)
        {
            continue;
        }
        tStart.insert(ptRow->nSrvStFunc);
        // Item effects and the program functions below share the do chart with the do step, so any
        // of these columns is enough to justify a do slot.
        tDo.insert({ptRow->nSrvDoFunc, ptRow->nItemEffect});
        tDo.insert(std::begin(ptRow->nSrvPrgFunc), std::end(ptRow->nSrvPrgFunc));
        tEvent.insert(std::begin(ptRow->nAuraEventFunc), std::end(ptRow->nAuraEventFunc));
        tEvent.insert({ptRow->nAuraTgtEventFunc, ptRow->nPassiveEventFunc});
    }
    for (int32_t n = 0; n < tTables.nStateStats; ++n)
    {
        // Every state row counts here, whether or not a used skill sets that state; the stat rows
        // below are treated the same way.
        tDo.insert(tTables.ptStateStats[n].nSrvActiveFunc);
    }
    for (int32_t n = 0; n < tTables.nNumStats; ++n)
    {
        tEvent.insert({tTables.ptStatsDesc[n].nItemEventFunc1, tTables.ptStatsDesc[n].nItemEventFunc2});
    }
    for (int32_t n = 1; n < SKILL_START_SLOTS; ++n)
    {
        // A filled slot that nobody names fails, while an empty one passes. Slots are judged by
        // number, not by handler: 64 and 25 share one, yet each must be named by a row. The loops
        // start at 1, so any 0 or -1 collected in the sets has no effect.
        EXPECT_TRUE(sgSkillSrvStFuncTable[n] == nullptr || tStart.count(n) != 0) << "start slot " << n;
    }
    for (int32_t n = 1; n < SKILL_DO_SLOTS; ++n)
    {
        EXPECT_TRUE(sgSkillSrvDoFuncTable[n] == nullptr || tDo.count(n) != 0) << "do slot " << n;
    }
    for (int32_t n = 1; n < SKILL_EVENT_SLOTS; ++n)
    {
        EXPECT_TRUE(sgSkillEventFuncTable[n] == nullptr || tEvent.count(n) != 0) << "event slot " << n;
    }
}

} // namespace
