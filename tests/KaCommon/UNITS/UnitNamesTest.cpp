// Unit names for messages on the bundled tables: names by type, the generic
// fallbacks, the signed 16-bit class of the by-type form and short buffers.
#include <gtest/gtest.h>

#include <string>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/UNITS/UnitNames.h"
#include "KaCommon/UNITS/Units.h"
#include "support/BundledTables.h"
#include "support/ScopedRow.h"

namespace
{

// Checks the text that names a unit in messages, made from a unit record or from a type and class
// pair. The Name helpers go through DataTablesGetUnitName and NameByType goes through
// DataTablesGetUnitNameByType; they return a std::string, so the result outlives the local buffer.
// Where a row's wNameStr gives no localised name, or the class has no row, a monster or an item is
// named by its type and number. Tests adjust a few rows to reach these paths.
class UnitNamesTest : public ::testing::Test
{
protected:
    static std::string Name(const SUNIT* ptUnit)
    {
        char szBuffer[UNIT_NAME_BUFFER_SIZE];
        return DataTablesGetUnitName(ptUnit, szBuffer, sizeof(szBuffer));
    }
    static std::string Name(int32_t eType, int32_t nClass)
    {
        SUNIT tUnit{};
        tUnit.eType = static_cast<UNITTYPE>(eType);
        tUnit.nClass = nClass;
        return Name(&tUnit);
    }
    static std::string NameByType(int32_t eType, int32_t nClass)
    {
        char szBuffer[UNIT_NAME_BUFFER_SIZE];
        return DataTablesGetUnitNameByType(eType, nClass, szBuffer, sizeof(szBuffer));
    }

    katest::BundledTables m_tTables{katest::BundledTables::Load::CompileOnly};
};

TEST_F(UnitNamesTest, EachTypeIsNamedOrFallsBack)
{
    // With seven player classes, 9 and -2 both lie outside the table and must give the numbered
    // fallback.
    ASSERT_EQ(7, sgtDataTables.nCharStats);
    katest::ScopedRow tMonster(&sgtDataTables.ptMonsterStats[3]);
    tMonster->wNameStr = 3; // "→ north": narrowed to 8-bit text
    katest::ScopedRow tItem(DataTablesGetItemStats(0));
    tItem->wNameStr = 1;
    katest::ScopedRow tNameless(DataTablesGetItemStats(2));
    // A name index of 0 means no localised name, which gives "item 2" below.
    tNameless->wNameStr = 0;
    struct SCASE
    {
        int32_t eType;
        int32_t nClass;
        const char* szExpected;
    };
    const SCASE atCases[] = {
        {UNIT_PLAYER, 0, "Ranger"},
        {UNIT_PLAYER, 9, "player 9"},
        {UNIT_PLAYER, -2, "player -2"},
        {UNIT_MONSTER, 3, "? north"},
        {UNIT_MONSTER, 17, "monster 17"}, // no localised name
        {UNIT_MONSTER, 100000, "monster 100000"},
        {UNIT_OBJECT, 0, "ObjWoodenChest"},
        {UNIT_OBJECT, 100000, "object 100000"}, // outside the table: a fallback, not an assertion
        {UNIT_MISSILE, 4, "missile 4"},
        {UNIT_ITEM, 0, "Ranger of Wild Lands"},
        {UNIT_ITEM, 1, "Axe"},    // its bundled name
        {UNIT_ITEM, 2, "item 2"}, // no localised name
        {UNIT_ITEM, -1, "item -1"},
        {UNIT_TILE, 0, "Invalid Unit"},
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(tCase.szExpected, Name(tCase.eType, tCase.nClass)) << tCase.eType << " " << tCase.nClass;
    }
    EXPECT_EQ("NULL Unit", Name(nullptr));
}

TEST_F(UnitNamesTest, ByTypeTakesTheClassAsSigned16Bits)
{
    EXPECT_EQ("Ranger", NameByType(UNIT_PLAYER, 0x10000));
    EXPECT_EQ("player -1", NameByType(UNIT_PLAYER, 0xFFFF));
    // The low 16 bits of 0x18000 are 0x8000, which is -32768 as a signed value. In the same way
    // 0x10000 becomes 0 and 0xFFFF becomes -1.
    EXPECT_EQ("missile -32768", NameByType(UNIT_MISSILE, 0x18000));
    EXPECT_EQ("ObjWoodenChest", NameByType(UNIT_OBJECT, 0x10000));
    EXPECT_EQ("object -5", NameByType(UNIT_OBJECT, -5));
    // For a tile this form answers differently from the record form, which says "Invalid Unit".
    EXPECT_EQ("Invalid Unit Type", NameByType(UNIT_TILE, 0));
    EXPECT_EQ("Invalid Unit Type", NameByType(-1, 0));
}

TEST_F(UnitNamesTest, NamesAreCutToTheBuffer)
{
    katest::ScopedRow tMonster(&sgtDataTables.ptMonsterStats[3]);
    tMonster->wNameStr = 1;
    SUNIT tUnit{};
    tUnit.eType = UNIT_MONSTER;
    tUnit.nClass = 3;
    // Eight bytes hold seven characters and the terminator, so "Ranger of Wild Lands" is cut after
    // the space.
    char szBuffer[8] = "xxxxxxx";
    EXPECT_EQ(std::string("Ranger "), DataTablesGetUnitName(&tUnit, szBuffer, sizeof(szBuffer)));
    EXPECT_EQ(std::string("NUL"), DataTablesGetUnitName(nullptr, szBuffer, 4));
    tUnit.eType = UNIT_OBJECT;
    tUnit.nClass = 0;
    EXPECT_EQ(std::string("ObjW"), DataTablesGetUnitName(&tUnit, szBuffer, 5));
    // The expected text is left over from the call before, so these two checks must stay in this
    // order.
    EXPECT_EQ(std::string("ObjW"), DataTablesGetUnitName(&tUnit, szBuffer, 0)) << "no room: left alone";
}

} // namespace
