// Room unit lists: adding and removing units, the changed-unit list, the
// depth sort and the room's count of player units.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "KaCommon/UNITS/Units.h"
#include "KaCommon/Stats/StatsFixture.h"
#include "support/KaWorld.h"

namespace
{

// The room's rectangle: x 10..24, y 20..29.
constexpr int32_t kRoomX = 10;
constexpr int32_t kRoomY = 20;
constexpr int32_t kRoomWidth = 15;
constexpr int32_t kRoomHeight = 10;

// Units created with Make are recorded in m_vUnits and belong to the fixture: TearDown frees each
// of them, so a test that freed one itself would have it released twice.
class UnitRoomListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hPool = PaluCreatePool("room list test");
        m_pRoom = std::make_unique<katest::TestRoom>(m_hPool, kRoomX, kRoomY, kRoomWidth, kRoomHeight);
    }
    void TearDown() override
    {
        // The units go first, while the room their paths name still exists. The room is then reset
        // by hand, because member destructors run only after TearDown, when the pool it was built
        // on is already gone.
        for (const HUNIT hUnit : m_vUnits)
        {
            katest::FreeUnit(hUnit);
        }
        m_pRoom.reset();
        PaluFreePool(m_hPool);
    }

    // A unit positioned at (x, y) in the room, not yet in its list.
    HUNIT Make(int32_t eType, int32_t nX, int32_t nY)
    {
        const HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        // Static types keep their position in ptStaticPath and the others in hPath, so the helper
        // has to match the type. The position already names the room, but the unit is linked only
        // when a test calls UnitAddToRoom.
        if (UnitIsStaticType(eType))
        {
            katest::GiveStaticPath(hUnit, Room(), nX, nY);
        }
        else
        {
            katest::GivePath(hUnit, Room(), nX, nY);
        }
        m_vUnits.push_back(hUnit);
        return hUnit;
    }
    HROOM Room() { return m_pRoom->Room(); }
    std::vector<HUNIT> Listed()
    {
        std::vector<HUNIT> vUnits;
        // Follows the ptRoomNext chain from the head, so a comparison with the result checks order
        // as well as membership.
        for (SUNIT* ptUnit = Room()->ptUnitFirst; ptUnit != nullptr; ptUnit = ptUnit->ptRoomNext)
        {
            vUnits.push_back(ptUnit);
        }
        return vUnits;
    }

    HPALUPOOL m_hPool = nullptr;
    std::unique_ptr<katest::TestRoom> m_pRoom;
    std::vector<HUNIT> m_vUnits;
};

TEST_F(UnitRoomListTest, AddingNeedsAPositionInsideTheRoom)
{
    // Two opposite corners, (10, 20) and (24, 29): the last tile on each axis is still inside.
    const std::pair<int32_t, int32_t> atInside[] = {{kRoomX, kRoomY},
                                                    {kRoomX + kRoomWidth - 1, kRoomY + kRoomHeight - 1}};
    for (const auto& [nX, nY] : atInside)
    {
        const HUNIT hUnit = Make(UNIT_ITEM, nX, nY);
        EXPECT_EQ(UnitAddToRoom(hUnit, Room()), 1);
        EXPECT_TRUE(UnitIsInRoomList(Room(), hUnit));
    }
    // One tile beyond each side: x 9, x 25, y 19 and y 30. The origin is inclusive, and origin
    // plus size is already outside.
    const std::pair<int32_t, int32_t> atOutside[] = {{kRoomX - 1, kRoomY},
                                                     {kRoomX + kRoomWidth, kRoomY},
                                                     {kRoomX, kRoomY - 1},
                                                     {kRoomX, kRoomY + kRoomHeight}};
    for (const auto& [nX, nY] : atOutside)
    {
        const HUNIT hUnit = Make(UNIT_MONSTER, nX, nY);
        // EXPECT_EXIT runs the call in a child process, so the failed add leaves this process's
        // room and unit untouched. The text is a regular expression matched against stderr, hence
        // the escaped brackets.
        EXPECT_EXIT(UnitAddToRoomChecked(hUnit, Room(), 0), ::testing::ExitedWithCode(255),
                    "DungeonTestRoomGame \\( hRoom, nX, nY\\)")
            << nX << "," << nY;
    }
    // The first item was added at (10, 20) above and is still listed, so a second add has to stop
    // the program instead of linking it twice.
    EXPECT_EXIT(UnitAddToRoom(m_vUnits[0], Room()), ::testing::ExitedWithCode(255),
                "Unit being added to a room it is already in");
}

TEST_F(UnitRoomListTest, ChangedListHoldsEachUnitOnce)
{
    const HUNIT hFirst = Make(UNIT_PLAYER, 12, 22);
    const HUNIT hSecond = Make(UNIT_OBJECT, 13, 22);
    UnitAddToRoom(hFirst, Room());
    UnitAddToRoom(hSecond, Room());
    // Adding is enough to put a unit on the changed list and to raise the act's flag; nothing has
    // been marked explicitly yet.
    EXPECT_TRUE(m_pRoom->Act()->bChangedUnits);
    // hFirst is already listed behind hSecond, and marking it again must not move it. Linking it
    // at the head a second time would make the two units point at each other in a loop.
    UnitMarkChanged(hFirst);
    EXPECT_EQ(Room()->ptChangedUnitFirst, hSecond);
    EXPECT_EQ(hSecond->ptChangedNext, hFirst);
    EXPECT_EQ(hFirst->ptChangedNext, nullptr);

    // Clearing has to reset the flag and the link of each unit as well as the head. A flag left
    // set would make the next UnitMarkChanged take the unit for listed and skip it.
    UnitClearChangedList(Room());
    EXPECT_EQ(Room()->ptChangedUnitFirst, nullptr);
    for (const HUNIT hUnit : {hFirst, hSecond})
    {
        EXPECT_EQ(hUnit->dwFlags & UNITFLAG_ONCHANGEDLIST, 0u);
        EXPECT_EQ(hUnit->ptChangedNext, nullptr);
    }
    UnitMarkChanged(hFirst);
    EXPECT_EQ(Room()->ptChangedUnitFirst, hFirst);

    // This call only unlinks the unit. UnitRemoveFromRoom, tested below, also clears the flag.
    UnitRemoveFromChangedList(hFirst);
    EXPECT_EQ(Room()->ptChangedUnitFirst, nullptr);
    EXPECT_NE(hFirst->dwFlags & UNITFLAG_ONCHANGEDLIST, 0u); // the caller's to clear
}

TEST_F(UnitRoomListTest, RoomWithoutUpdatesNeverListsChangedUnits)
{
    // The flag must be set before the unit is added, because the add itself would otherwise list
    // the unit as changed.
    Room()->dwFlags |= ROOM_FLAG_NOUPDATES;
    const HUNIT hUnit = Make(UNIT_MONSTER, 15, 25);
    UnitAddToRoom(hUnit, Room());
    UnitMarkChanged(hUnit);
    // Setting the update flags is another way onto the changed list, so it has to respect the
    // room's flag too.
    UnitSetUpdateFlags(hUnit, 1);
    EXPECT_EQ(Room()->ptChangedUnitFirst, nullptr);
    EXPECT_EQ(hUnit->dwFlags & UNITFLAG_ONCHANGEDLIST, 0u);
    EXPECT_FALSE(m_pRoom->Act()->bChangedUnits);
}

TEST_F(UnitRoomListTest, RemovingUnlinksAndLeavesTheRoom)
{
    const HUNIT hFirst = Make(UNIT_MONSTER, 12, 22);
    const HUNIT hSecond = Make(UNIT_ITEM, 13, 23);
    const HUNIT hThird = Make(UNIT_PLAYER, 14, 24);
    for (const HUNIT hUnit : {hFirst, hSecond, hThird})
    {
        UnitAddToRoom(hUnit, Room());
    }
    // The list is hThird, hSecond, hFirst, so this takes a unit out of the middle. The room list
    // and the changed list must both close the gap, and the unit's position must stop naming the
    // room.
    UnitRemoveFromRoom(hSecond);
    EXPECT_EQ(Listed(), (std::vector<HUNIT>{hThird, hFirst}));
    EXPECT_EQ(hSecond->ptRoomNext, nullptr);
    EXPECT_EQ(UnitGetRoom(hSecond), nullptr);
    EXPECT_EQ(hSecond->dwFlags & UNITFLAG_ONCHANGEDLIST, 0u);
    EXPECT_EQ(Room()->ptChangedUnitFirst, hThird);
    EXPECT_EQ(hThird->ptChangedNext, hFirst);
    // Only hThird is a player; the monster left in the room does not count.
    EXPECT_EQ(DungeonGetPlayerUnits(Room()), 1);

    // A unit whose position names a room that does not list it.
    const HUNIT hStray = Make(UNIT_MONSTER, 16, 26);
    // Marking finds the room through the unit's position, so the stray reaches the changed list
    // without being in the room list. Removal takes it off the changed list again but leaves its
    // position alone, since the room never listed it.
    UnitMarkChanged(hStray);
    UnitRemoveFromRoom(hStray);
    EXPECT_EQ(hStray->dwFlags & UNITFLAG_ONCHANGEDLIST, 0u);
    EXPECT_EQ(Room()->ptChangedUnitFirst, hThird);
    EXPECT_EQ(UnitGetRoom(hStray), Room());

    UnitRemoveFromRoom(hThird);
    UnitRemoveFromRoom(hFirst);
    EXPECT_EQ(Room()->ptUnitFirst, nullptr);
    EXPECT_EQ(DungeonGetPlayerUnits(Room()), 0);
    EXPECT_FALSE(UnitIsInRoomList(nullptr, hFirst));

    // Without a room the unit must be linked nowhere.
    hFirst->ptRoomNext = hSecond;
    // hFirst lost its room in the removal above, so this call takes the path for a unit without a
    // room, which asserts that the link is null.
    EXPECT_EXIT(UnitRemoveFromRoom(hFirst), ::testing::ExitedWithCode(255), "! ptUnit->ptRoomNext");
    // The assertion fired in the child process, so the link made by hand still exists here and is
    // undone before TearDown frees the units.
    hFirst->ptRoomNext = nullptr;
}

TEST_F(UnitRoomListTest, SortOrdersByScreenYAndKeepsTies)
{
    const int32_t anScreenY[] = {50, 30, 50, 10, 30};
    std::vector<HUNIT> vUnits;
    for (const int32_t nScreenY : anScreenY)
    {
        const HUNIT hUnit = Make(UNIT_OBJECT, 12, 22);
        // All units share one tile and differ only in the screen y written here, so nothing else
        // about their position can decide the order.
        hUnit->ptStaticPath->nScreenY = nScreenY;
        UnitAddToRoom(hUnit, Room());
        vUnits.push_back(hUnit);
    }
    // Listed newest first: 30 (4), 10 (3), 50 (2), 30 (1), 50 (0).
    UnitSortRoomUnits(Room());
    // The result reads 10 (3), 30 (4), 30 (1), 50 (2), 50 (0). Equal values keep their order from
    // before the sort, so 4 stays ahead of 1 and 2 ahead of 0.
    EXPECT_EQ(Listed(), (std::vector<HUNIT>{vUnits[3], vUnits[4], vUnits[1], vUnits[2], vUnits[0]}));
}

// The room's list of units but missiles holds the others in the order of
// the full list, through adds, removals and the depth sort.
TEST_F(UnitRoomListTest, TheSolidListFollowsTheFullListWithoutMissiles)
{
    auto tSolid = [this]
    {
        std::vector<HUNIT> vUnits;
        for (SUNIT* ptUnit = Room()->ptSolidFirst; ptUnit != nullptr; ptUnit = ptUnit->ptRoomSolidNext)
        {
            vUnits.push_back(ptUnit);
        }
        return vUnits;
    };
    // The expected order is derived from the full list on each call, so the checks hold whatever
    // order adds and the sort produce. Erasing the missiles does not reorder the rest.
    auto tExpected = [this]
    {
        std::vector<HUNIT> vUnits = Listed();
        std::erase_if(vUnits, [](HUNIT hUnit) { return hUnit->eType == UNIT_MISSILE; });
        return vUnits;
    };
    // Missiles sit at indices 1, 3, 4, 6 and 9, which leaves the five solid units counted below.
    // Two of them are neighbours, and the last one ends up at the head of the full list.
    const int32_t aeTypes[] = {UNIT_MONSTER, UNIT_MISSILE, UNIT_PLAYER,  UNIT_MISSILE, UNIT_MISSILE,
                               UNIT_MONSTER, UNIT_MISSILE, UNIT_MONSTER, UNIT_PLAYER,  UNIT_MISSILE};
    std::vector<HUNIT> vUnits;
    int32_t nIndex = 0;
    for (const int32_t eType : aeTypes)
    {
        const HUNIT hUnit = Make(eType, 12 + nIndex % 5, 22 + nIndex % 3);
        // Screen y cycles through 50, 43, 36 and 29, so the later sort has to move units and also
        // meets ties. None of these types is static, so hPath is the right record to write.
        hUnit->hPath->nScreenY = 50 - 7 * (nIndex % 4);
        ASSERT_EQ(UnitAddToRoom(hUnit, Room()), 1);
        vUnits.push_back(hUnit);
        ++nIndex;
    }
    EXPECT_EQ(tSolid(), tExpected());
    EXPECT_EQ(tSolid().size(), 5u);
    // Unit 0 is the tail of both lists. Unit 3 is a missile in the middle, 8 is the head of the
    // solid list standing behind missile 9, and 9 is the head of the full list.
    for (const size_t nGone : {0u, 3u, 8u, 9u})
    {
        UnitRemoveFromRoom(vUnits[nGone]);
        EXPECT_EQ(tSolid(), tExpected()) << "after unit " << nGone;
    }
    UnitSortRoomUnits(Room());
    EXPECT_EQ(tSolid(), tExpected()) << "after the sort";
    for (const size_t nBack : {0u, 3u})
    {
        // Removal cleared the room from the path, so it must be named again before the add. One
        // monster and one missile return, and only the monster may reappear in the solid list.
        PathSetRoom(vUnits[nBack]->hPath, Room());
        UnitAddToRoom(vUnits[nBack], Room());
    }
    EXPECT_EQ(tSolid(), tExpected());
    // Listed() returns a separate vector, so unlinking units does not disturb the loop.
    for (const HUNIT hUnit : Listed())
    {
        UnitRemoveFromRoom(hUnit);
    }
    EXPECT_EQ(Room()->ptSolidFirst, nullptr);
}

// Units leave the list in any order, after a sort and beside a unit linked
// by hand at the head, and the others keep their places.
TEST_F(UnitRoomListTest, RemovingInAnyOrderKeepsTheOthersInPlace)
{
    // The numbers are creation indices. The sort lists the units as 3, 1, 2, 0, 4, so the first
    // order starts in the middle of the chain and ends with its head, while the second starts at
    // its tail.
    const std::vector<std::vector<size_t>> vOrders = {{2, 0, 4, 1, 3}, {4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}};
    for (const std::vector<size_t>& vOrder : vOrders)
    {
        std::vector<HUNIT> vUnits;
        for (const int32_t nScreenY : {40, 20, 30, 10, 50})
        {
            const HUNIT hUnit = Make(UNIT_OBJECT, 12, 22);
            hUnit->ptStaticPath->nScreenY = nScreenY;
            UnitAddToRoom(hUnit, Room());
            vUnits.push_back(hUnit);
        }
        UnitSortRoomUnits(Room());
        const HUNIT hByHand = Make(UNIT_OBJECT, 13, 23);
        // The old head is saved in the link before the head is replaced; the other way round the
        // unit would point at itself and the rest would be lost. UnitAddToRoom is bypassed, so
        // only the chain knows this unit.
        hByHand->ptRoomNext = Room()->ptUnitFirst;
        Room()->ptUnitFirst = hByHand;
        // Taken after the manual link, so hByHand is expected to stay at the head through each
        // removal.
        std::vector<HUNIT> vLeft = Listed();
        for (const size_t nIndex : vOrder)
        {
            UnitRemoveFromRoom(vUnits[nIndex]);
            std::erase(vLeft, vUnits[nIndex]);
            EXPECT_EQ(Listed(), vLeft) << "after unit " << nIndex;
            EXPECT_FALSE(UnitIsInRoomList(Room(), vUnits[nIndex]));
        }
        // The unit linked by hand leaves through the normal call as well, which empties the room
        // for the next order.
        UnitRemoveFromRoom(hByHand);
        EXPECT_EQ(Room()->ptUnitFirst, nullptr);
    }
}

// The room's player count follows the alignment of the monsters standing in it.
class UnitRoomPlayerCountTest : public statstest::StatsTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, because the room is built on its m_hPool.
        StatsTest::SetUp();
        m_pRoom = std::make_unique<katest::TestRoom>(m_hPool, kRoomX, kRoomY, kRoomWidth, kRoomHeight);
    }
    void TearDown() override
    {
        // The paths were attached by this fixture's tests, so they are freed here, before their
        // room. Nulling hPath keeps the base teardown from meeting a freed path.
        for (const HUNIT hUnit : m_vUnits)
        {
            PathFree(m_hPool, hUnit->hPath);
            hUnit->hPath = nullptr;
        }
        m_pRoom.reset();
        StatsTest::TearDown();
    }

    // The path comes before the add, since UnitAddToRoom checks the unit's position against the
    // room.
    HUNIT Enter(UNITTYPE eType)
    {
        const HUNIT hUnit = MakeUnit(eType);
        katest::GivePath(hUnit, m_pRoom->Room(), 12, 22);
        UnitAddToRoom(hUnit, m_pRoom->Room());
        return hUnit;
    }
    // The list is returned unattached, so a test decides when the alignment takes effect: before
    // the unit enters or while it stands in the room.
    SSTATLIST* AlignmentList(HUNIT hUnit, int32_t nAlignment)
    {
        SSTATLIST* ptList = StatsAllocList(m_hPool, 0, 0, hUnit->eType, hUnit->dwUnitId);
        StatsSetListState(ptList, STATE_ALIGNMENT);
        StatsSetListStat(ptList, STAT_ALIGNMENT, nAlignment, 0);
        return ptList;
    }
    int32_t Count() { return DungeonGetPlayerUnits(m_pRoom->Room()); }

    std::unique_ptr<katest::TestRoom> m_pRoom;
};

TEST_F(UnitRoomPlayerCountTest, CountStaysTrueThroughAlignmentChangesAndRemoval)
{
    const HUNIT hPlayer = Enter(UNIT_PLAYER);
    EXPECT_EQ(Count(), 1);

    // A monster on the players' side counts; it turns hostile while it stands in the room.
    const HUNIT hGood = MakeUnit(UNIT_MONSTER);
    SSTATLIST* ptGoodList = AlignmentList(hGood, ALIGNMENT_GOOD);
    // The list is attached before the unit enters, so the add itself must count the monster. Enter
    // would add it too early for that.
    StatsAttachList(hGood, ptGoodList, 1);
    katest::GivePath(hGood, m_pRoom->Room(), 13, 23);
    UnitAddToRoom(hGood, m_pRoom->Room());
    EXPECT_EQ(Count(), 2);
    // Changing a value in an attached list must reach the room's count, which drops from 2 to 1.
    StatsSetListStat(ptGoodList, STAT_ALIGNMENT, ALIGNMENT_EVIL, 0);
    EXPECT_EQ(Count(), 1);
    UnitRemoveFromRoom(hGood); // takes away nothing it no longer adds
    EXPECT_EQ(Count(), 1);

    // A hostile monster joins the players' side in the room, and leaves it again.
    const HUNIT hEvil = Enter(UNIT_MONSTER);
    // A monster without an alignment list does not count.
    EXPECT_EQ(Count(), 1);
    SSTATLIST* ptEvilList = AlignmentList(hEvil, ALIGNMENT_GOOD);
    StatsAttachList(hEvil, ptEvilList, 1);
    EXPECT_EQ(Count(), 2);
    StatsDetachList(hEvil, ptEvilList);
    EXPECT_EQ(Count(), 1);
    StatsAttachList(hEvil, ptEvilList, 1);
    StatsAddListStat(ptEvilList, STAT_ALIGNMENT, -1, 0); // neutral
    EXPECT_EQ(Count(), 1);
    StatsAddListStat(ptEvilList, STAT_ALIGNMENT, 1, 0);
    EXPECT_EQ(Count(), 2);

    // hEvil is on the players' side again, so its removal takes the count from 2 to 1, and the
    // player's takes it to 0.
    UnitRemoveFromRoom(hEvil);
    UnitRemoveFromRoom(hPlayer);
    EXPECT_EQ(Count(), 0);
}

} // namespace
