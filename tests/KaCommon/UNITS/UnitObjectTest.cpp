// Object units: the queries on their objects rows and object data, and the
// sizes and collision masks that object and missile rows give units.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "support/DeathTests.h"
#include "support/BundledTables.h"
#include "support/KaWorld.h"

namespace
{

// Rows of our bundled objects table used here: the wooden chest (2 x 2), the
// oak door (BlocksVis; no collision in mode 1), the grate door (BlockMissile,
// Orientation 1), the curtain door (a door only), the pillar shrine (SubClass
// 4, NameOffset -60) and the stone wall (BlockMissile, SubClass 1, 3 x 1).

class UnitObjectTest : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // An object of the class with its object data.
    HUNIT Object(int32_t nClass, int32_t nMode = OBJECTMODE_NEUTRAL)
    {
        const HUNIT hObject = m_tUnits.Place(UNIT_OBJECT, nClass, 5, 5, nMode);
        m_vData.push_back(std::make_unique<SOBJECTUNITDATA>());
        m_vData.back()->ptObjectData = DataTablesGetObjectData(nClass);
        hObject->uTypeData.ptObjectData = m_vData.back().get();
        return hObject;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::UnitsInRoom m_tUnits{"unit object test", 0, 0, 20, 20};
    std::vector<std::unique_ptr<SOBJECTUNITDATA>> m_vData;
};

TEST_F(UnitObjectTest, QueriesReadTheObjectsRow)
{
    EXPECT_EQ(UnitIsDoor(Object(OBJECT_OAK_DOOR)), 1);
    EXPECT_EQ(UnitIsDoor(Object(OBJECT_WOODEN_CHEST)), 0);
    EXPECT_EQ(UnitTestObjectOrientation(Object(OBJECT_GRATE_DOOR)), 1);
    EXPECT_EQ(UnitTestObjectOrientation(Object(OBJECT_OAK_DOOR)), 0);
    EXPECT_EQ(UnitTestObjectSubClass1(Object(OBJECT_STONE_WALL)), 1);
    EXPECT_EQ(UnitTestObjectSubClass1(Object(OBJECT_PILLAR_SHRINE)), 0);
    EXPECT_EQ(UnitGetObjectNameOffset(Object(OBJECT_PILLAR_SHRINE)), -60);
    EXPECT_EQ(UnitHasModeCollision(Object(OBJECT_OAK_DOOR, 0)), 1);
    EXPECT_EQ(UnitHasModeCollision(Object(OBJECT_OAK_DOOR, 1)), 0);
    EXPECT_EQ(UnitGetObjectRow(Object(OBJECT_WOODEN_CHEST)), DataTablesGetObjectData(OBJECT_WOODEN_CHEST));
}

TEST_F(UnitObjectTest, FlagsAndShrineOfTheObjectData)
{
    const HUNIT hShrine = Object(OBJECT_PILLAR_SHRINE);
    UnitSetObjectFlags(hShrine, 0x5);
    EXPECT_EQ(UnitGetObjectFlags(hShrine), 0x5);
    EXPECT_EQ(UnitTestObjectFlags(hShrine, 0x4), 1);
    EXPECT_EQ(UnitTestObjectFlags(hShrine, 0x2), 0);
    EXPECT_EQ(UnitGetShrineData(hShrine), nullptr);
    UnitSetShrineData(hShrine, DataTablesGetShrineData(2));
    EXPECT_EQ(UnitGetShrineData(hShrine), DataTablesGetShrineData(2));
}

TEST_F(UnitObjectTest, OtherUnitsAnswerNeutralValuesOrEndTheProcess)
{
    const HUNIT hMonster = m_tUnits.Place(UNIT_MONSTER, 0, 1, 1);
    const HUNIT hItem = m_tUnits.Place(UNIT_ITEM, 0, 2, 2);
    EXPECT_EQ(UnitIsDoor(hMonster), 0);
    EXPECT_EQ(UnitGetObjectNameOffset(hMonster), 0);
    EXPECT_EQ(UnitTestObjectSubClass1(hMonster), 0);
    EXPECT_EQ(UnitHasModeCollision(hItem), 1);
    EXPECT_DEATH(UnitGetObjectRow(hMonster), "");
    EXPECT_DEATH(UnitGetShrineData(hItem), "");
    EXPECT_DEATH(UnitGetObjectFlags(hMonster), "ptUnit->eType == UNIT_OBJECT");
    EXPECT_DEATH(UnitIsDoor(nullptr), "ptUnit");
}

TEST_F(UnitObjectTest, ObjectAndMissileRowsGiveSizesAndMasks)
{
    const struct
    {
        int32_t eType;
        int32_t nClass;
        int32_t nSizeX;
        int32_t nSizeY;
        uint32_t dwMask; // 0: not tested (moving units take their path's bits)
    } atCases[] = {
        {UNIT_OBJECT, OBJECT_WOODEN_CHEST, 2, 2, 0x400},
        {UNIT_OBJECT, OBJECT_OAK_DOOR, 1, 3, 0x806},
        {UNIT_OBJECT, OBJECT_GRATE_DOOR, 1, 3, 0x804},
        {UNIT_OBJECT, OBJECT_CURTAIN_DOOR, 1, 2, 0x400},
        {UNIT_OBJECT, OBJECT_PILLAR_SHRINE, 2, 2, 0x8000},
        {UNIT_OBJECT, OBJECT_STONE_WALL, 3, 1, 0x404},
        {UNIT_OBJECT, 999, 0, 0, 0x400},
        {UNIT_MISSILE, 0, 1, 1, 0},
        {UNIT_MISSILE, 1, 3, 3, 0},
        {UNIT_MISSILE, 999, 0, 0, 0},
    };
    for (const auto& tCase : atCases)
    {
        const HUNIT hUnit = m_tUnits.Place(tCase.eType, tCase.nClass, 3, 3);
        EXPECT_EQ(UnitGetSizeX(hUnit), tCase.nSizeX) << tCase.eType << " " << tCase.nClass;
        EXPECT_EQ(UnitGetSizeY(hUnit), tCase.nSizeY) << tCase.eType << " " << tCase.nClass;
        if (tCase.dwMask != 0)
        {
            EXPECT_EQ(UnitGetCollisionMask(hUnit), tCase.dwMask) << tCase.nClass;
        }
    }
}

} // namespace
