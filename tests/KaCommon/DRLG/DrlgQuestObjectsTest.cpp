// The bundled levels place the act-1 quest objects: generating the level (for
// several seeds, so that every map the level may draw is met) puts a preset
// unit of each object class into one of its rooms.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"

namespace
{

struct SQUESTOBJECTPLACE
{
    LEVELID eLevelId;
    int32_t nClass;
    const char* pszWhat;
};

constexpr SQUESTOBJECTPLACE kPlaces[] = {
    {1, 22, "the anvil holding the smith's hammer"},
    {1, 25, "the spot the freed scout walks to"},
};

class DrlgQuestObjectsTest : public katest::DrlgActFixture
{
protected:
    // The preset object units of the class in the level's rooms.
    static int32_t CountObjects(SDRLGLEVEL* ptLevel, int32_t nClass)
    {
        int32_t nFound = 0;
        for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            DrlgEnsureActiveRoom(ptRoom);
            for (const SPRESETUNIT* ptUnit = ptRoom->ptPresetUnitFirst; ptUnit != nullptr;
                 ptUnit = ptUnit->ptNext)
            {
                nFound += ptUnit->eType == UNIT_OBJECT && ptUnit->nClass == nClass ? 1 : 0;
            }
        }
        return nFound;
    }
};

TEST_F(DrlgQuestObjectsTest, EachQuestObjectIsPlacedOnceInItsLevelForEverySeed)
{
    for (const uint32_t dwSeed : {3u, 11u, 12u, 13u, 14u, 977u})
    {
        for (const SQUESTOBJECTPLACE& tPlace : kPlaces)
        {
            SCOPED_TRACE(testing::Message()
                         << "level " << tPlace.eLevelId << ", " << tPlace.pszWhat << ", seed " << dwSeed);
            SACT* ptAct =
                DungeonAllocAct(0, dwSeed, 0, nullptr, 0, m_hPool, tPlace.eLevelId, nullptr, nullptr);
            m_vActs.push_back(ptAct);
            SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), tPlace.eLevelId);
            ASSERT_NE(ptLevel, nullptr);
            EXPECT_EQ(CountObjects(ptLevel, tPlace.nClass), 1);
        }
    }
}

} // namespace
