// The bundled levels place the quest objects: generating the level (for
// several seeds, so that every map and every side the level may draw is met)
// puts the preset units of each object class into its rooms, as many as the
// quest needs, and a level of the same type (drawing from the same shared
// maps) holds none of them.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"

namespace
{

// One row of kPlaces. The last two fields have defaults, so a row for a plain object ends at
// pszWhat and only monster rows go on.
struct SQUESTOBJECTPLACE
{
    LEVELID eLevelId;
    // How this is read depends on the last two fields: an object class, a monster class, or, with
    // bSuperUnique set, a row that must be converted before it can be compared with a preset unit.
    int32_t nClass;
    // An exact count, not a minimum: a level that places one unit too many fails as well.
    int32_t nCount;
    // Looked up in the act that was built for eLevelId, so it has to be a level of that same act.
    LEVELID eSameTypeLevel; // a level of the same type that holds none (0: none checked)
    const char* pszWhat;
    int32_t eUnitType = UNIT_OBJECT;
    bool bSuperUnique = false; // nClass is a superunique row
};

// Each row gets an act of its own, so the order of rows does not matter and a level may appear in
// several. A class may also stand in two levels: 488 is in both 131 and 132, so those rows check
// for its absence in 130 and 127 and not in each other.
constexpr SQUESTOBJECTPLACE kPlaces[] = {
    {1, 22, 1, 0, "the anvil holding the smith's hammer"},
    {1, 25, 1, 0, "the spot the freed scout walks to"},
    {8, 30, 1, 9, "the scroll stand, in the exit room"},
    {17, 17, 1, 7, "the first ring stone, the portal's anchor"},
    {17, 18, 1, 7, "the second ring stone"},
    {17, 19, 1, 7, "the third ring stone"},
    {17, 20, 1, 7, "the fourth ring stone"},
    {17, 21, 1, 7, "the fifth ring stone"},
    {17, 61, 1, 7, "the portal the stones open"},
    {20, 23, 1, 21, "the warden's tome that opens quest 5"},
    {25, 371, 3, 24, "the ward stones the guard fires at"},
    {38, 26, 1, 37, "the cage of the captive"},
    {25, 6, 1, 24, "the superunique amid the ward stones", UNIT_MONSTER, true},
    {37, 156, 1, 36, "the boss of the act's last quest", UNIT_MONSTER},
    {102, 342, 1, 101, "the gate to the next act, the first object the last kill opens"},
    {123, 400, 1, 124, "the waypoint, in the exit room"},
    {48, 355, 1, 47, "the scroll chest"},
    {49, 354, 1, 47, "the box chest"},
    {49, 229, 1, 47, "the monster linked to the physician's quest", UNIT_MONSTER},
    {65, 356, 1, 47, "the shaft chest"},
    {75, 343, 1, 0, "the harbor smith's early spot"},
    {75, 344, 1, 0, "the harbor smith's late spot"},
    {75, 351, 1, 0, "the door the reed shaman walks to"},
    {75, 372, 1, 0, "the bog elder's spot"},
    {86, 345, 1, 87, "the book chest"},
    {86, 373, 1, 87, "the walker's spot, outside town"},
    {88, 349, 1, 89, "the altar that calls up the reed chieftain"},
    {88, 350, 1, 89, "the chieftain's boss point"},
    {90, 346, 1, 91, "the heart chest"},
    {93, 347, 1, 92, "the eye chest"},
    {94, 348, 1, 95, "the brain chest"},
    {94, 367, 1, 95, "the lever of the sealed warp"},
    {94, 353, 1, 95, "the sealed warp the lever opens, in the exit room"},
    {99, 368, 1, 98, "the gate to level 100"},
    {99, 369, 1, 98, "the gate guardian's spot"},
    {102, 370, 1, 101, "a door that stands open"},
    {102, 341, 1, 101, "the second object the last kill opens"},
    {40, 361, 1, 0, "the caravan guide's early spot"},
    {40, 122, 1, 0, "the passage marker, where the passage guide stands"},
    {40, 377, 1, 0, "the desert wanderer, who gives hints", UNIT_MONSTER},
    {40, 378, 1, 0, "the palace scribe, who gives a hint", UNIT_MONSTER},
    {57, 357, 1, 56, "the chest that ends the special cycle"},
    {73, 360, 1, 47, "the servant's portal object"},
    {73, 211, 1, 47, "the monster linked to the last quest", UNIT_MONSTER},
    {73, 251, 1, 47, "the servant", UNIT_MONSTER},
    {74, 364, 1, 47, "the end object of the passage quest"},
    {74, 363, 1, 47, "the warp to level 54"},
    {74, 250, 1, 47, "the monster linked to the keeper's quest", UNIT_MONSTER},
    {54, 363, 1, 52, "the warp back to level 74, in the ring's first room"},
    {110, 42, 1, 0, "the superunique of the runesmith's hunt", UNIT_MONSTER, true},
    {111, 477, 3, 112, "the captive pens, one in each prison"},
    {111, 434, 3, 112, "the jailers beside the pens", UNIT_MONSTER},
    {114, 478, 1, 116, "the prison of the frozen prisoner, in the single room"},
    {120, 474, 1, 121, "the north altar"},
    {120, 475, 1, 121, "the west altar"},
    {120, 476, 1, 121, "the east altar"},
    {120, 481, 1, 121, "the ritual stone"},
    {120, 482, 1, 121, "the banner"},
    {120, 484, 1, 121, "the ritual door, in the exit room"},
    {120, 483, 1, 121, "the ritual passage, in the exit room"},
    {121, 479, 1, 122, "the mark where the portal's boss comes"},
    {131, 488, 1, 130, "the summit gate to level 132"},
    {131, 563, 1, 130, "the way mark beside the gate"},
    {131, 543, 1, 130, "the summit herald, whose waves end in the way mark", UNIT_MONSTER},
    {132, 485, 1, 127, "the throne"},
    {132, 486, 1, 127, "the final warp"},
    {132, 487, 1, 127, "the zoo mark"},
    {132, 488, 1, 127, "the gate back to level 131"},
    {132, 544, 1, 127, "the last boss", UNIT_MONSTER},
};

// The tombs 66 to 72: the chosen one holds the socket, the way marker and the
// chamber, each other one a tomb preset (class 582) in its way room.
struct STOMBOBJECT
{
    int32_t nClass;
    int32_t nInChosen;
    int32_t nInFalse;
};

// The zeros are checked as strictly as the ones: a chosen tomb that also held class 582 would
// fail, and so would another tomb holding class 152.
constexpr STOMBOBJECT kTombObjects[] = {{152, 1, 0}, {358, 1, 0}, {359, 1, 0}, {582, 0, 1}};

class DrlgQuestObjectsTest : public katest::DrlgActFixture
{
protected:
    // The preset units of the type and class in the level's rooms.
    static int32_t CountUnits(SDRLGLEVEL* ptLevel, int32_t eType, int32_t nClass)
    {
        int32_t nFound = 0;
        // A level without rooms gives 0, which an absence check would take for success. Callers
        // therefore make sure that the level has been generated first.
        for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            // The room is activated before its list is walked, so that units added by the
            // activation are counted too.
            DrlgEnsureActiveRoom(ptRoom);
            for (const SPRESETUNIT* ptUnit = ptRoom->ptPresetUnitFirst; ptUnit != nullptr;
                 ptUnit = ptUnit->ptNext)
            {
                // Type and class must both match, because the same number can name an object class
                // and an unrelated monster class.
                nFound += ptUnit->eType == eType && ptUnit->nClass == nClass ? 1 : 0;
            }
        }
        return nFound;
    }
};

// Rules every edit of the bundled tables must keep (ctest -L rules).
using DrlgQuestObjectsRules = DrlgQuestObjectsTest;

// The alias gives this test a suite name of its own on the same fixture class, so it can be
// selected apart from the tomb test.
TEST_F(DrlgQuestObjectsRules, EachQuestObjectIsPlacedInItsLevelAndNotBesideItForEverySeed)
{
    // Fixed seeds keep a failure repeatable; the trace below names the seed that caused it.
    for (const uint32_t dwSeed : {3u, 11u, 12u, 13u, 14u, 977u, 2000u, 2001u})
    {
        for (const SQUESTOBJECTPLACE& tPlace : kPlaces)
        {
            SCOPED_TRACE(testing::Message()
                         << "level " << tPlace.eLevelId << ", " << tPlace.pszWhat << ", seed " << dwSeed);
            // A fresh act for each row and seed keeps levels generated for one row out of the
            // next. The row's level is passed in here and not generated explicitly below; if it
            // had no rooms, the count would be 0 and the row would fail, as every nCount is at
            // least 1.
            SACT* ptAct = DungeonAllocAct(DrlgGetActNum(tPlace.eLevelId), dwSeed, 0, nullptr, 0, m_hPool,
                                          tPlace.eLevelId, nullptr, nullptr);
            // Stored before the first ASSERT, which returns from the test on failure and would
            // otherwise lose the pointer.
            m_vActs.push_back(ptAct);
            SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), tPlace.eLevelId);
            ASSERT_NE(ptLevel, nullptr);
            // Superunique rows are compared by their combined monster index, so row 6 of level 25
            // is not mistaken for monster class 6.
            const int32_t nClass =
                tPlace.bSuperUnique ? DataTablesGetCombinedMonsterIndex(MONPRESET_SUPERUNIQUE, tPlace.nClass)
                                    : tPlace.nClass;
            EXPECT_EQ(CountUnits(ptLevel, tPlace.eUnitType, nClass), tPlace.nCount);
            if (tPlace.eSameTypeLevel != 0)
            {
                SDRLGLEVEL* ptOther = DrlgGetLevel(DungeonGetActDrlg(ptAct), tPlace.eSameTypeLevel);
                ASSERT_NE(ptOther, nullptr);
                // Generates only when there are no rooms yet, so a level is not built twice;
                // without this step the expected 0 would prove nothing.
                if (ptOther->ptRoomFirst == nullptr)
                {
                    DrlgGenerateLevel(ptOther);
                }
                EXPECT_EQ(CountUnits(ptOther, tPlace.eUnitType, nClass), 0)
                    << "in level " << tPlace.eSameTypeLevel;
            }
        }
    }
}

TEST_F(DrlgQuestObjectsTest, TheChosenTombHoldsTheSocketAndEachFalseTombItsSign)
{
    for (const uint32_t dwSeed : {3u, 11u, 12u, 13u, 14u, 977u, 2000u, 2001u})
    {
        SACT* ptAct = DungeonAllocAct(1, dwSeed, 0, nullptr, 0, m_hPool, 66, nullptr, nullptr);
        m_vActs.push_back(ptAct);
        // The choice is asked of the act, so the test checks that the placed objects agree with it
        // for each seed.
        const LEVELID eChosen = DungeonGetChosenTombLevel(ptAct);
        // With a value outside 66 to 72 no level would equal eChosen, and all seven would be
        // judged as false tombs.
        ASSERT_GE(eChosen, 66);
        ASSERT_LE(eChosen, 72);
        for (LEVELID eLevelId = 66; eLevelId <= 72; ++eLevelId)
        {
            SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), eLevelId);
            ASSERT_NE(ptLevel, nullptr);
            if (ptLevel->ptRoomFirst == nullptr)
            {
                DrlgGenerateLevel(ptLevel);
            }
            for (const STOMBOBJECT& rtObject : kTombObjects)
            {
                // If eChosen were 69, level 69 would need 1, 1, 1, 0 of classes 152, 358, 359 and
                // 582, and level 70 would need 0, 0, 0, 1.
                EXPECT_EQ(CountUnits(ptLevel, UNIT_OBJECT, rtObject.nClass),
                          eLevelId == eChosen ? rtObject.nInChosen : rtObject.nInFalse)
                    << "seed " << dwSeed << ", level " << eLevelId << ", class " << rtObject.nClass;
            }
        }
    }
}

} // namespace
