// Server units: ids, the game's unit lists, placement, the dead-collision
// rule, walks, freeing, preset units and the end-of-frame reset.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/DeathTests.h"
#include "support/BundledTables.h"
#include "support/PoolLeak.h"
#include "support/UnitGame.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SUnitTestLocal
{

namespace
{

constexpr int32_t kReserved = 26; // a monster row that is not enabled
// OBJECT_OAK_DOOR: an objects row whose mode 0 has collision, 1 x 3
constexpr int32_t kItemRow = 0;    // an items row
constexpr int32_t kMissileRow = 0; // a missiles row
constexpr uint32_t kPlace = SUNIT_ALLOC_PLACE;
// With SUNIT_ALLOC_GIVEN_ID the unit takes the id passed in dwId. Without it dwId has no effect
// and the game's counter for that unit type supplies the id.
constexpr uint32_t kPlaceWithId = SUNIT_ALLOC_PLACE | SUNIT_ALLOC_GIVEN_ID;

// Each test gets its own game through m_tGame, while the data tables are loaded once and shared by
// the suite. Units come from Make() or Monster() and land on one square of the first room unless a
// test says otherwise. Leak checks compare pool blocks before and after, so records that the game
// keeps for good must exist before the first count.
class ServerUnitsTest : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    // The tables outlive the single test, so a test that edits a row does it under a ScopedRow; a
    // change left behind would reach the tests after it.
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override
    {
        m_ptGame = m_tGame.Game();
        m_vRooms = m_tGame.Rooms();
        m_hRoom = m_vRooms[0];
    }

    void FreeAllUnits() { m_tGame.FreeAllUnits(); }
    // A player's periodic events and a monster's AI event give the event
    // wheel its first records, which it keeps for the game's life.
    void WarmEventWheel()
    {
        // The units are freed at once and just the wheel's records remain. A block count taken
        // after this call does not mistake those records for a leak.
        SUnitFreeUnit(m_ptGame, Make(UNIT_PLAYER, 0));
        SUnitFreeUnit(m_ptGame, Monster());
    }

    // Turns an offset inside the room into a game coordinate. Without an argument X() and Y() name
    // the square at offset 5, 5, where Make() puts its units.
    int32_t X(int32_t nDX = 5) const { return m_hRoom->tCoords.nX + nDX; }
    int32_t Y(int32_t nDY = 5) const { return m_hRoom->tCoords.nY + nDY; }

    // Returns what SUnitAllocUnit gives, which is null for a class that may not be made, so tests
    // of refused classes can use it too.
    HUNIT Make(int32_t eType, int32_t nClass, int32_t nMode = 1, uint32_t dwFlags = kPlace, uint32_t dwId = 0)
    {
        return SUnitAllocUnit(eType, nClass, X(), Y(), m_ptGame, m_hRoom, dwFlags, nMode, dwId);
    }
    HUNIT Monster(int32_t nMode = MONMODE_NEUTRAL, uint32_t dwFlags = kPlace, uint32_t dwId = 0)
    {
        return Make(UNIT_MONSTER, MONSTER_THRALL, nMode, dwFlags, dwId);
    }

    // Looks at the head of each bucket in each list. Warp tiles hang on a list of their own
    // outside ptUnitLists and need the separate check at the end.
    bool AllListsEmpty() const
    {
        for (const auto& ptBuckets : m_ptGame->ptUnitLists)
        {
            for (const SUNIT* ptHead : ptBuckets)
            {
                if (ptHead != nullptr)
                {
                    return false;
                }
            }
        }
        return m_ptGame->ptWarpTileList == nullptr;
    }

    // Counts by following the room's own chain, independent of the game's lists, so a unit missing
    // from one but left in the other shows up.
    static int RoomUnitCount(HROOM hRoom)
    {
        int nCount = 0;
        for (const SUNIT* ptUnit = hRoom->ptUnitFirst; ptUnit != nullptr; ptUnit = ptUnit->ptRoomNext)
        {
            ++nCount;
        }
        return nCount;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::UnitGame m_tGame{2, 1};
    // Borrowed from m_tGame, like the rooms below, and valid as long as that member lives.
    SGAMEDATA* m_ptGame = nullptr;
    std::vector<HROOM> m_vRooms;
    HROOM m_hRoom = nullptr;
};

TEST_F(ServerUnitsTest, IdsSkipMinusOneWrapToOneAndPassOverIdsInUse)
{
    // The counter holds the last id handed out. From 0xFFFFFFFD the next is 0xFFFFFFFE; after that
    // 0xFFFFFFFF and 0 are both passed over and the count goes on at 1.
    m_ptGame->dwNextUnitId[UNIT_MONSTER] = 0xFFFFFFFD;
    EXPECT_EQ(Monster()->dwUnitId, 0xFFFFFFFEu);
    EXPECT_EQ(Monster()->dwUnitId, 1u);
    // A monster made with its own id leaves the counter alone; the counter
    // then passes over that id.
    EXPECT_EQ(Monster(1, kPlaceWithId, 2)->dwUnitId, 2u);
    EXPECT_EQ(m_ptGame->dwNextUnitId[UNIT_MONSTER], 1u);
    // The counter still stands at 1. Id 2 is taken by the monster made with its own id, so the
    // search moves on to 3.
    EXPECT_EQ(Monster()->dwUnitId, 3u);
    // Each type counts on its own.
    EXPECT_EQ(Make(UNIT_OBJECT, OBJECT_OAK_DOOR, 0)->dwUnitId, 1u);
}

TEST_F(ServerUnitsTest, DuplicateIdIsFatal)
{
    // The first monster takes id 7 without trouble; the second one of the same type is what ends
    // the program.
    Monster(1, kPlaceWithId, 7);
    EXPECT_DEATH(Monster(1, kPlaceWithId, 7), "Tried to add a duplicate unit - Type:1 Class:2 Id:7");
}

TEST_F(ServerUnitsTest, ClassesThatMayNotBeMadeGiveNoUnit)
{
    // A refusal must come before anything is allocated or an id is drawn. The unchanged blocks and
    // the monster counter still at 0 check both.
    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
    EXPECT_EQ(Make(UNIT_PLAYER, 7), nullptr);
    EXPECT_EQ(Make(UNIT_PLAYER, -1), nullptr);
    // This row exists but is not enabled, while 100000 on the next line has no row at all. Both
    // must end in null.
    EXPECT_EQ(Make(UNIT_MONSTER, kReserved), nullptr);
    EXPECT_EQ(Make(UNIT_MONSTER, 100000), nullptr);
    EXPECT_TRUE(tBlocks.Unchanged());
    EXPECT_EQ(m_ptGame->dwNextUnitId[UNIT_MONSTER], 0u);
}

TEST_F(ServerUnitsTest, DeadMonstersLoseTheirCollisionUnlessTheirRowKeepsIt)
{
    struct SCASE
    {
        bool bDeadCol;
        int32_t nMode;
        bool bCorpse;
    };
    // A corpse needs both conditions: a dead or dying mode and a row without the flag. With the
    // flag set, MONMODE_DEAD keeps the mask 0x0100 of a living monster.
    const SCASE tCases[] = {
        {false, MONMODE_DEAD, true},     {false, MONMODE_DEATH, true},   {true, MONMODE_DEAD, false},
        {false, MONMODE_NEUTRAL, false}, {true, MONMODE_NEUTRAL, false},
    };
    auto* ptRow = const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL));
    ASSERT_NE(ptRow, nullptr);
    for (const SCASE& tCase : tCases)
    {
        // Made anew in each round, so each case starts from the untouched row and not from the
        // flag of the case before.
        const katest::ScopedRow<SMONSTERSTATS2> tRow(ptRow);
        const uint32_t dwBit = 1u << MONSTATS2FLAG_DEADCOL;
        // The bit is forced on or off, because the row's own setting is not known to suit the
        // case.
        tRow->dwFlags = tCase.bDeadCol ? tRow->dwFlags | dwBit : tRow->dwFlags & ~dwBit;
        const HUNIT hUnit = Monster(tCase.nMode);
        ASSERT_NE(hUnit, nullptr);
        EXPECT_EQ(PathGetCollisionMask(hUnit->hPath), tCase.bCorpse ? UNIT_CORPSE_MASK : 0x0100u)
            << tCase.bDeadCol << " " << tCase.nMode;
        EXPECT_EQ(PathGetUnitCollisionPattern(hUnit) == UNIT_CORPSE_PATTERN, tCase.bCorpse);
    }
}

TEST_F(ServerUnitsTest, ARestoredDeadMonsterAlwaysLosesItsCollision)
{
    auto* ptRow = const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL));
    const katest::ScopedRow<SMONSTERSTATS2> tRow(ptRow);
    tRow->dwFlags |= 1u << MONSTATS2FLAG_DEADCOL;
    const HUNIT hUnit = Monster(MONMODE_DEAD);
    // Confirms the starting point: with the flag set the dead monster still has its normal mask,
    // so the corpse mask seen later can only come from the restore.
    ASSERT_EQ(PathGetCollisionMask(hUnit->hPath), 0x0100u);

    UnitRemoveFromRoom(hUnit);
    // Parked by hand: the unit is out of its room but still allocated, which is the state the
    // restore starts from. The restore clears this mark itself.
    hUnit->dwFlags2 |= UNITFLAG2_PARKED;
    // A different room is used on purpose, so that the room checks below cannot pass on leftovers
    // from the first placement.
    SUnitRestoreToRoom(m_ptGame, hUnit, m_vRooms[1], m_vRooms[1]->tCoords.nX + 3,
                       m_vRooms[1]->tCoords.nY + 3);

    EXPECT_EQ(PathGetCollisionMask(hUnit->hPath), UNIT_CORPSE_MASK);
    EXPECT_EQ(PathGetUnitCollisionPattern(hUnit), UNIT_CORPSE_PATTERN);
    EXPECT_EQ(UnitGetRoom(hUnit), m_vRooms[1]);
    EXPECT_TRUE(UnitIsInRoomList(m_vRooms[1], hUnit));
    EXPECT_EQ(hUnit->dwFlags2 & UNITFLAG2_PARKED, 0u);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_MONSTER, hUnit->dwUnitId), hUnit);
}

TEST_F(ServerUnitsTest, UnitsOfEveryTypeAreFoundByTypeAndId)
{
    const HUNIT hUnits[] = {Make(UNIT_PLAYER, 0),
                            Monster(),
                            Make(UNIT_OBJECT, OBJECT_OAK_DOOR, 0),
                            Make(UNIT_MISSILE, kMissileRow),
                            Make(UNIT_ITEM, kItemRow, 3),
                            Make(UNIT_TILE, 0, 0)};
    for (const HUNIT hUnit : hUnits)
    {
        ASSERT_NE(hUnit, nullptr);
        EXPECT_EQ(SUnitFindUnit(m_ptGame, hUnit->eType, hUnit->dwUnitId), hUnit) << hUnit->eType;
        // The next id is free because one unit of each type was made and each type has its own
        // counter. The lookup must compare the full id and not settle for a unit nearby.
        EXPECT_EQ(SUnitFindUnit(m_ptGame, hUnit->eType, hUnit->dwUnitId + 1), nullptr);
        EXPECT_EQ(SUnitGetGame(hUnit), m_ptGame);
    }
    // Neither 7 nor NUM_UNITTYPE names a unit type, and the lookup answers null instead of reading
    // past the lists.
    EXPECT_EQ(SUnitFindUnit(m_ptGame, 7, 1), nullptr);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, NUM_UNITTYPE, 1), nullptr);
}

TEST_F(ServerUnitsTest, BucketsRunInDescendingIdOrder)
{
    // Ids 1 and 129 share bucket 1; the later one is in front.
    Monster(1, kPlaceWithId, 1);
    Monster(1, kPlaceWithId, 257);
    // Made last but belongs in the middle. Simply adding new units at the front would give 129,
    // 257, 1, so this order shows that the insert sorts by id.
    Monster(1, kPlaceWithId, 129);
    std::vector<uint32_t> vIds;
    for (HUNIT hUnit = m_ptGame->ptUnitLists[1][1]; hUnit != nullptr; hUnit = SUnitGetNextUnit(hUnit))
    {
        vIds.push_back(hUnit->dwUnitId);
    }
    EXPECT_EQ(vIds, (std::vector<uint32_t>{257, 129, 1}));
}

TEST_F(ServerUnitsTest, EveryUnitFreedLeavesTheRoomAndThePoolClean)
{
    // Has to come before the block count below, or the wheel's first records would look like
    // blocks the units failed to give back.
    WarmEventWheel();
    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
    const HUNIT hItem = Make(UNIT_ITEM, kItemRow, 3);
    std::vector<HUNIT> vUnits = {Make(UNIT_PLAYER, 0),
                                 Monster(),
                                 Make(UNIT_OBJECT, OBJECT_OAK_DOOR, 0),
                                 Make(UNIT_MISSILE, kMissileRow),
                                 hItem,
                                 Make(UNIT_TILE, 0, 0)};
    // Two socketed items, made without a place: they go with the item.
    SINVENTORY* ptSockets = INVENTORYAlloc(m_ptGame->hMemPool, hItem);
    for (int nSocket = 0; nSocket < 2; ++nSocket)
    {
        // Flags of 0 leave these items without a place, and they are not put in vUnits. The final
        // block count holds only if freeing hItem also frees its inventory and both of them.
        ASSERT_TRUE(INVENTORYAddItem(ptSockets, Make(UNIT_ITEM, kItemRow, 6, 0), 1));
    }
    // Puts the monster on the room's changed list, so that freeing it has to take it off there as
    // well.
    SUnitQueueEventCode(vUnits[1], 1, nullptr);
    EXPECT_GT(RoomUnitCount(m_hRoom), 0);
    EXPECT_NE(m_hRoom->ptChangedUnitFirst, nullptr);
    // Makes sure the door really blocks its square first; otherwise the empty squares found after
    // the freeing would prove nothing.
    EXPECT_EQ(CollisionCheckMask(m_hRoom, X(), Y(), UnitGetCollisionMask(vUnits[2])),
              UnitGetCollisionMask(vUnits[2]));

    for (const HUNIT hUnit : vUnits)
    {
        SUnitFreeUnit(m_ptGame, hUnit);
    }
    EXPECT_EQ(RoomUnitCount(m_hRoom), 0);
    EXPECT_EQ(m_hRoom->ptChangedUnitFirst, nullptr);
    // Walks over the whole room and not just the units' square, since a door covers more than one
    // and could leave a part behind. The mask 0xFFFF catches any of the 16 collision bits.
    for (int32_t nY = 0; nY < m_hRoom->tCoords.nSizeGameY; ++nY)
    {
        for (int32_t nX = 0; nX < m_hRoom->tCoords.nSizeGameX; ++nX)
        {
            ASSERT_EQ(CollisionCheckMask(m_hRoom, X(nX), Y(nY), 0xFFFF), 0u) << nX << "," << nY;
        }
    }
    EXPECT_TRUE(AllListsEmpty());
    EXPECT_TRUE(tBlocks.Unchanged());
}

TEST_F(ServerUnitsTest, FreeingAllUnitsEmptiesEveryList)
{
    const auto fnUnits = [this]
    {
        // Ids 128 apart share a bucket, so 300 monsters put two or three in each one. Freeing has
        // to work through chains and not just bucket heads.
        for (int nUnit = 0; nUnit < 300; ++nUnit)
        {
            Monster();
        }
        Make(UNIT_TILE, 0, 0);
        Make(UNIT_PLAYER, 1);
    };
    // The wheel keeps the records that the units' events took for reuse.
    fnUnits();
    // The first round exists to fill the wheel. The blocks are counted after it, and the second
    // round must then leave the pool exactly as it found it.
    FreeAllUnits();
    const katest::PoolBlocks tBlocks(m_ptGame->hMemPool, "game");
    fnUnits();
    FreeAllUnits();
    EXPECT_TRUE(AllListsEmpty());
    EXPECT_EQ(RoomUnitCount(m_hRoom), 0);
    EXPECT_TRUE(tBlocks.Unchanged());
}

// Callback for the iteration: notes each unit it is shown and returns 1 at id 3, which ends the
// walk there.
int32_t sStopAtId(SGAMEDATA*, HUNIT hUnit, void* pData)
{
    auto* pvVisited = static_cast<std::vector<uint32_t>*>(pData);
    pvVisited->push_back(hUnit->dwUnitId);
    return hUnit->dwUnitId == 3 ? 1 : 0;
}

TEST_F(ServerUnitsTest, IterationPassesOverCorpsesAndStopsAtTheFirstYes)
{
    for (uint32_t dwId = 1; dwId <= 4; ++dwId)
    {
        Monster(1, kPlaceWithId, dwId);
    }
    const HUNIT hCorpse = SUnitFindUnit(m_ptGame, UNIT_MONSTER, 2);
    StatsAllocUnitList(hCorpse, 0, nullptr, nullptr);
    // The state alone makes unit 2 a corpse here; its mode is the same as that of the other three.
    StatsSetState(hCorpse, STATE_CORPSE, 1);

    std::vector<uint32_t> vVisited;
    // The result is the unit at which the callback said yes. Unit 4 is missing from vVisited
    // because the walk had already ended.
    EXPECT_EQ(SUnitIterateUnits(m_ptGame, SUNIT_LIST_MONSTERS, &vVisited, &sStopAtId),
              SUnitFindUnit(m_ptGame, UNIT_MONSTER, 3));
    EXPECT_EQ(vVisited, (std::vector<uint32_t>{1, 3})); // buckets in order; 2 is a corpse
    vVisited.clear();
    // No unit of this list was made, so the callback is not called and the result is null.
    EXPECT_EQ(SUnitIterateUnits(m_ptGame, 2, &vVisited, &sStopAtId), nullptr);
    EXPECT_TRUE(vVisited.empty());
}

TEST_F(ServerUnitsTest, PresetUnitsComeNonMonstersFirstAndObject573IsRefused)
{
    katest::LogCapture tLog;
    // The monster stands first in the list although it must be created last, so following the list
    // order blindly would fail the seed check below.
    SPRESETUNIT tPresets[] = {
        {UNIT_MONSTER, MONSTER_THRALL, 1, 2, 3, 0, nullptr, nullptr},
        {UNIT_OBJECT, PRESET_OBJECT_INVALID, 0, 1, 1, 0, nullptr, nullptr},
        {UNIT_OBJECT, OBJECT_OAK_DOOR, 0, 4, 4, PRESETUNIT_FLAG_SKIP, nullptr, nullptr},
        {UNIT_OBJECT, OBJECT_OAK_DOOR, 0, 6, 6, 0, nullptr, nullptr},
        {UNIT_ITEM, kItemRow, 3, 7, 7, 0, nullptr, nullptr},
    };
    // Chains the entries in array order and stops one short, which leaves the last ptNext null as
    // the end of the list.
    for (size_t nEntry = 0; nEntry + 1 < std::size(tPresets); ++nEntry)
    {
        tPresets[nEntry].ptNext = &tPresets[nEntry + 1];
    }
    m_hRoom->ptDrlgRoom->ptPresetUnitFirst = tPresets;
    // The object draws once, the item twice, then the monster once.
    SSEED tSeed = m_ptGame->tGameSeed;
    uint32_t dwMonsterSeed = 0;
    // Works on a copy of the seed, so the game's own sequence does not move. The fourth draw is
    // the monster's: one for the object, two for the item, then this one. The refused and the
    // skipped object must draw nothing, or the numbers would shift.
    for (int nDraw = 0; nDraw < 4; ++nDraw)
    {
        dwMonsterSeed = SeedNextRandom(&tSeed);
    }

    SUnitCreateRoomPresetUnits(m_ptGame, m_hRoom);
    // The presets live on this test's stack, so the room must not keep a pointer to them.
    m_hRoom->ptDrlgRoom->ptPresetUnitFirst = nullptr;

    EXPECT_EQ(tLog.Count("could not place object due to invalid preset data"), 1u);
    const HUNIT hMonster = SUnitFindUnit(m_ptGame, UNIT_MONSTER, 1);
    ASSERT_NE(hMonster, nullptr);
    EXPECT_EQ(hMonster->dwInitSeed, dwMonsterSeed);
    EXPECT_EQ(UnitGetPosX(hMonster), m_hRoom->tCoords.nX + 2);
    EXPECT_EQ(UnitGetPosY(hMonster), m_hRoom->tCoords.nY + 3);
    EXPECT_EQ(hMonster->dwFlags & (UNITFLAG_PRESET | UNITFLAG_PRESETB), UNITFLAG_PRESET | UNITFLAG_PRESETB);
    const HUNIT hObject = SUnitFindUnit(m_ptGame, UNIT_OBJECT, 1);
    ASSERT_NE(hObject, nullptr);
    EXPECT_EQ(UnitGetPosX(hObject), m_hRoom->tCoords.nX + 6);
    // Of the three object entries just the one at offset 6, 6 became a unit, and it got id 1.
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_OBJECT, 2), nullptr);
    EXPECT_NE(SUnitFindUnit(m_ptGame, UNIT_ITEM, 1), nullptr);
}

TEST_F(ServerUnitsTest, TheFrameResetsChangeMarkersAndEmptiesChangedLists)
{
    const HUNIT hUnit = Monster();
    // A new unit already carries change marks. Clearing them first leaves the event code queued
    // next as the change being tested.
    SUnitClearChanges(m_ptGame, hUnit);
    SUnitQueueEventCode(hUnit, 9, nullptr);
    EXPECT_EQ(hUnit->wEventCode, 9);
    EXPECT_NE(hUnit->dwFlags & UNITFLAG_EVENTCODE, 0u);
    EXPECT_EQ(m_hRoom->ptChangedUnitFirst, hUnit);

    SrvProcessGameFrame(m_ptGame);

    // The mark for being on the list has to go together with the list itself. A mark left behind
    // would claim a place that the unit no longer has.
    EXPECT_EQ(hUnit->dwFlags & (UNITFLAG_EVENTCODE | UNITFLAG_NEW | UNITFLAG_ONCHANGEDLIST), 0u);
    EXPECT_EQ(m_hRoom->ptChangedUnitFirst, nullptr);
    // The unit goes on the list again at its next change.
    SUnitQueueEventCode(hUnit, 10, nullptr);
    EXPECT_EQ(m_hRoom->ptChangedUnitFirst, hUnit);
}

TEST_F(ServerUnitsTest, InfoDescribesTheUnit)
{
    const HUNIT hUnit = Make(UNIT_OBJECT, OBJECT_OAK_DOOR, 0);
    // The owner is kept as a bare type and id. No player 12 exists in this game, and the info
    // still reports both values.
    UnitSetOwnerTypeAndId(hUnit, UNIT_PLAYER, 12);
    SUNITINFO tInfo{};
    // Filled with a value beforehand to show that SUnitGetInfo leaves this field alone.
    tInfo.dwReserved = 0xABCD;
    SUnitGetInfo(hUnit, &tInfo);
    EXPECT_EQ(tInfo.eType, UNIT_OBJECT);
    EXPECT_EQ(tInfo.nClass, OBJECT_OAK_DOOR);
    EXPECT_EQ(tInfo.dwUnitId, hUnit->dwUnitId);
    EXPECT_EQ(tInfo.nX, X());
    EXPECT_EQ(tInfo.nY, Y());
    EXPECT_EQ(tInfo.eOwnerType, UNIT_PLAYER);
    EXPECT_EQ(tInfo.dwOwnerId, 12u);
    EXPECT_EQ(tInfo.dwReserved, 0xABCDu);
    EXPECT_STREQ(tInfo.szName, "");
}

} // namespace

} // namespace SUnitTestLocal
