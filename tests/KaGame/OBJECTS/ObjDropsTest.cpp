// Objects that leave items: the treasure theme of a room and the object
// that opens with gold piles around it.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/UNIT/ServerUnitFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ObjDropsTestLocal
{

namespace
{

constexpr int32_t kTreasureThemeBit = 1 << 3;
constexpr int32_t kSeed = 4711; // the rooms' themes and drops are the same on every run

class ObjDropsTest : public katest::ServerUnitFixture
{
protected:
    ObjDropsTest()
        : ServerUnitFixture(2, 2, LEVEL_THORNFIELD, kSeed),
          m_ptLevel(DataTablesGetLevelData(LEVEL_THORNFIELD)), m_tLevel(*m_ptLevel),
          m_tTorch(sgtObjectDataTable.ptRows[OBJECT_TORCH])
    {
    }
    ~ObjDropsTest() override
    {
        *m_ptLevel = m_tLevel;
        sgtObjectDataTable.ptRows[OBJECT_TORCH] = m_tTorch;
    }

    // Units of the type standing in the rooms.
    int CountUnits(int32_t eType, bool bGoldOnly = false) const
    {
        int nCount = 0;
        for (const HROOM hRoom : m_vRooms)
        {
            for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
            {
                nCount +=
                    UnitGetType(hUnit) == eType && (!bGoldOnly || ITEMSIsA(hUnit, ITEMTYPE_GOLD)) ? 1 : 0;
            }
        }
        return nCount;
    }

    SLEVELDATA* m_ptLevel;
    SLEVELDATA m_tLevel;
    SOBJECTDATA m_tTorch;
};

TEST_F(ObjDropsTest, TreasureThemeLeavesItemsInsteadOfObjects)
{
    m_ptLevel->nThemes = kTreasureThemeBit;
    int nTreasureRooms = 0;
    for (int nRoom = 0; nRoom < 200; ++nRoom)
    {
        ObjectPopulateRoom(m_ptGame, Room(nRoom % 4));
        const int nItems = CountUnits(UNIT_ITEM);
        EXPECT_LE(nItems, 32);
        if (nItems > 0)
        {
            ++nTreasureRooms;
            EXPECT_EQ(CountUnits(UNIT_OBJECT), 0);
        }
        ObjectFreeAll(m_ptGame);
        ITEMSFreeAll(m_ptGame);
    }
    // About one room in eight gets a theme.
    EXPECT_GT(nTreasureRooms, 5);
    EXPECT_LT(nTreasureRooms, 60);
}

TEST_F(ObjDropsTest, GoldPileObjectOpensWithOneToNinePiles)
{
    sgtObjectDataTable.ptRows[OBJECT_TORCH].nInitFn = 28;
    sgtObjectDataTable.ptRows[OBJECT_TORCH].nPreOperate = 0;
    int nWithPiles = 0;
    for (int i = 0; i < 20; ++i)
    {
        HUNIT hObject = Place(UNIT_OBJECT, OBJECT_TORCH, 0, 0);
        ASSERT_NE(hObject, nullptr);
        EXPECT_EQ(hObject->nMode, OBJECTMODE_OPENED);
        const int nPiles = CountUnits(UNIT_ITEM, true);
        EXPECT_EQ(nPiles, CountUnits(UNIT_ITEM));
        EXPECT_LE(nPiles, 9);
        nWithPiles += nPiles > 0 ? 1 : 0;
        ObjectFreeAll(m_ptGame);
        ITEMSFreeAll(m_ptGame);
    }
    EXPECT_GT(nWithPiles, 10);
}

} // namespace

} // namespace ObjDropsTestLocal
