// Monster regions, placement, room population and the region counts, the
// death drop check and life regeneration, on real units and rooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <tuple>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MonsterSpawnTestLocal
{

namespace
{

using katest::ScopedRow;
using katest::ServerUnitFixture;

// The row at index i gets rarity 1 + i in the fixture below, so classes 2, 3 and 4 weigh 1, 2 and
// 3.
constexpr int32_t kClasses[] = {2, 3, 4};
// The classes seed 1234 picks for the level, in their order.
constexpr int32_t kRecordedOrder[] = {4, 2, 3};

// Drops the const of the shared table row so that a test can write to it. Nothing here puts the
// row back: the tests that write through it hold a ScopedRow on the same row first.
SMONSTERSTATS* MutableRow(int32_t nClass)
{
    return const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(nClass));
}

// Rooms of a non-town level whose row lists three spawnable classes.
class MonsterSpawnTest : public ServerUnitFixture
{
protected:
    // The scoped rows are members, so they take hold of the level and the three class rows before
    // the body edits them. The regions come last, because the fill draws from the rows as they
    // stand at that moment.
    MonsterSpawnTest()
        : ServerUnitFixture(3, 1, LEVEL_THORNFIELD), m_tLevel(DataTablesGetLevelData(LEVEL_THORNFIELD)),
          m_tRow0(MutableRow(2)), m_tRow1(MutableRow(3)), m_tRow2(MutableRow(4))
    {
        for (int32_t nIndex = 0; nIndex < 3; ++nIndex)
        {
            m_tLevel->nMon[nIndex] = static_cast<int16_t>(kClasses[nIndex]);
            // Both monster lists of the level get the same classes, so the outcome does not hang
            // on which of the two the fill reads.
            m_tLevel->nNMon[nIndex] = static_cast<int16_t>(kClasses[nIndex]);
            SMONSTERSTATS* ptRow = MutableRow(kClasses[nIndex]);
            ptRow->dwFlags |= 1u << MONSTATSFLAG_ISSPAWN;
            ptRow->dwFlags &= ~(1u << MONSTATSFLAG_NEVERCOUNT);
            ptRow->nRarity = static_cast<uint8_t>(1 + nIndex);
            // A group of one or two keeps the rooms from being crowded by a single draw.
            ptRow->nMinGrp = 1;
            ptRow->nMaxGrp = 2;
            ptRow->nAlign = 0;
        }
        m_tLevel->nMonCount = 3;
        m_tLevel->nNMonCount = 3;
        m_tLevel->nUMonCount = 0;
        // As many classes are wanted as are listed, so all three are picked and the seed decides
        // only their order.
        m_tLevel->nNumMon = 3;
        m_tLevel->nRangedSpawn = 0;
        // Kept well above 10000, the density the population test expects to find in the region
        // once a room has been populated.
        m_tLevel->nMonDen[0] = 20000;
        // Regions already made would still reflect the unedited rows, so they are freed and drawn
        // again from a fixed seed.
        MonRegionFreeAll(m_ptGame->hMemPool, &m_ptGame->ptMonsterRegions);
        SSEED tSeed{};
        SeedInit(&tSeed, 1234);
        MonRegionFill(m_ptGame->hMemPool, &m_ptGame->ptMonsterRegions, &tSeed, 1234, 0, 0);
    }

    // Looks the region up afresh on each call. A pointer kept from an earlier call does not
    // outlive MonRegionFreeAll, so a test that refills the regions must call this again.
    SREGIONSTATS* Region() { return MonRegionGet(m_ptGame->ptMonsterRegions, LEVEL_THORNFIELD); }

    // Gives class, x and y of each monster in the order of the room's unit chain. Tests that
    // compare with a written list sort the result first; the replay test leaves it unsorted and so
    // compares the chain order too.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> MonstersIn(HROOM hRoom)
    {
        std::vector<std::tuple<int32_t, int32_t, int32_t>> vUnits;
        for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
        {
            if (hUnit->eType == UNIT_MONSTER)
            {
                vUnits.emplace_back(hUnit->nClass, UnitGetPosX(hUnit), UnitGetPosY(hUnit));
            }
        }
        return vUnits;
    }

    // These are built after the fixture base and destroyed before it, so the rows are held for the
    // whole test body.
    ScopedRow<SLEVELDATA> m_tLevel;
    ScopedRow<SMONSTERSTATS> m_tRow0;
    ScopedRow<SMONSTERSTATS> m_tRow1;
    ScopedRow<SMONSTERSTATS> m_tRow2;
};

TEST_F(MonsterSpawnTest, RegionsAreDrawnFromTheSeedAndBounded)
{
    SREGIONSTATS* ptRegion = Region();
    ASSERT_NE(ptRegion, nullptr);
    EXPECT_EQ(ptRegion->bLevelClasses, 3);
    // The rarities of the three classes added up: 1 + 2 + 3.
    EXPECT_EQ(ptRegion->bTotalRarity, 6);
    EXPECT_EQ(ptRegion->nDensity, 20000);
    // A freshly filled region starts at -1 here, not at 0.
    EXPECT_EQ(ptRegion->nRoomCount, -1);
    // The draws of seed 1234, recorded: the order the classes were picked.
    std::vector<int32_t> vOrder;
    for (int32_t nNode = 0; nNode < ptRegion->bNodeCount; ++nNode)
    {
        vOrder.push_back(ptRegion->tNodes[nNode].wClass);
    }
    EXPECT_EQ(vOrder, (std::vector<int32_t>{kRecordedOrder[0], kRecordedOrder[1], kRecordedOrder[2]}));

    // The same seed gives the same classes and appearance sets.
    void* ptOther = nullptr;
    SSEED tSeed{};
    SeedInit(&tSeed, 1234);
    // A second set, drawn without a memory pool and beside the game's own. It has to be freed
    // below with the same null pool.
    MonRegionFill(nullptr, &ptOther, &tSeed, 1234, 0, 0);
    const SREGIONSTATS* ptCopy = MonRegionGet(ptOther, LEVEL_THORNFIELD);
    ASSERT_NE(ptCopy, nullptr);
    // Compares the whole node array, entries past bNodeCount included, so unused nodes must hold
    // equal bytes as well.
    EXPECT_EQ(std::memcmp(ptCopy->tNodes, ptRegion->tNodes, sizeof(ptRegion->tNodes)), 0);
    MonRegionFreeAll(nullptr, &ptOther);
    EXPECT_EQ(ptOther, nullptr);

    // The ids just outside the valid range and one far beyond it: nLevelData is the row count, so
    // it is the first id past the last level. All of them answer null, as does a null region set.
    for (const int32_t nLevelId : {-1, 0, sgtDataTables.nLevelData, 100000})
    {
        EXPECT_EQ(MonRegionGet(m_ptGame->ptMonsterRegions, nLevelId), nullptr) << nLevelId;
    }
    EXPECT_EQ(MonRegionGet(nullptr, LEVEL_THORNFIELD), nullptr);
}

TEST_F(MonsterSpawnTest, AGamesRegionsMadeOnFirstLookUpAreTheOnesItsSeedDraws)
{
    // Starts from no regions at all, so that what the look-ups return comes from
    // MonRegionCreateAll and not from the fixture's fill with seed 1234.
    MonRegionFreeAll(m_ptGame->hMemPool, &m_ptGame->ptMonsterRegions);
    MonRegionCreateAll(m_ptGame);
    void* ptDrawn = nullptr;
    SSEED tSeed{};
    // The expected set is drawn directly from the game's stored region seed, with its difficulty
    // and expansion setting. The two sets can only agree if the game's path uses the same inputs.
    SeedInit(&tSeed, m_ptGame->dwMonsterRegionSeed);
    MonRegionFill(nullptr, &ptDrawn, &tSeed, m_ptGame->dwMonsterRegionSeed, m_ptGame->bDifficulty,
                  m_ptGame->dwExpansion != 0);
    // The first look-up makes every level's region, as the game's creation once did.
    for (int32_t nLevelId = 1; nLevelId < sgtDataTables.nLevelData; ++nLevelId)
    {
        const SREGIONSTATS* ptMade = MonRegionGet(m_ptGame->ptMonsterRegions, nLevelId);
        const SREGIONSTATS* ptExpected = MonRegionGet(ptDrawn, nLevelId);
        // Some levels may have no region; then both sets must lack it. The assertion also guards
        // the comparison below, which reads ptExpected after testing only ptMade.
        ASSERT_EQ(ptMade == nullptr, ptExpected == nullptr) << nLevelId;
        if (ptMade != nullptr)
        {
            // Compares every byte of the region, counters included, so neither set may have been
            // used to spawn anything yet.
            EXPECT_EQ(std::memcmp(ptMade, ptExpected, sizeof(SREGIONSTATS)), 0) << nLevelId;
        }
    }
    MonRegionFreeAll(nullptr, &ptDrawn);
}

TEST_F(MonsterSpawnTest, TotalRarityIsAByteThatWraps)
{
    for (const int32_t nClass : kClasses)
    {
        // Three classes at 200 add up to 600, which a byte keeps as 600 - 2 * 256 = 88.
        MutableRow(nClass)->nRarity = 200;
    }
    // The sum is taken during the fill, so changed rarities show only after the regions are drawn
    // again.
    MonRegionFreeAll(m_ptGame->hMemPool, &m_ptGame->ptMonsterRegions);
    SSEED tSeed{};
    SeedInit(&tSeed, 1234);
    MonRegionFill(m_ptGame->hMemPool, &m_ptGame->ptMonsterRegions, &tSeed, 1234, 0, 0);
    EXPECT_EQ(Region()->bTotalRarity, static_cast<uint8_t>(600));
}

TEST_F(MonsterSpawnTest, TheFourteenthClassGetsNoNode)
{
    SREGIONSTATS* ptRegion = Region();
    HUNIT hMonster = Monster();
    // Marks the node array as full, then gives each node a class that is not the monster's. The
    // look-up finds no match and has no free node to hand out, so it answers null.
    ptRegion->bNodeCount = MONSTER_NODES;
    for (SMONSTERNODE& tNode : ptRegion->tNodes)
    {
        tNode.wClass = 9999;
    }
    EXPECT_EQ(MonRegionGetRowForMonster(m_ptGame->ptMonsterRegions, Room(), hMonster), nullptr);
    // With one node renamed to the monster's class, the look-up must return that very node, which
    // shows that a full array still serves the classes it holds.
    ptRegion->tNodes[4].wClass = static_cast<uint16_t>(hMonster->nClass);
    EXPECT_EQ(MonRegionGetRowForMonster(m_ptGame->ptMonsterRegions, Room(), hMonster), &ptRegion->tNodes[4]);
}

// The argument before the flags is the search distance. The calls below show its three uses: 0
// places nothing, -1 takes the exact point or fails, and a positive value searches around the
// point.
TEST_F(MonsterSpawnTest, PlacementByDistanceAndFlags)
{
    const HROOM hRoom = Room(1);
    const int32_t nX = hRoom->tCoords.nX + 20;
    const int32_t nY = hRoom->tCoords.nY + 20;
    SREGIONSTATS* ptRegion = Region();
    // The point itself is free, as the same call with -1 succeeds further down; the distance of 0
    // alone makes this one fail.
    EXPECT_EQ(MonSpawnAt(m_ptGame, hRoom, nX, nY, MONSTER_THRALL, MONMODE_NEUTRAL, 0, 0), nullptr);
    EXPECT_TRUE(MonstersIn(hRoom).empty());

    // In test mode a non-null answer means only that the spot would do. No monster enters the room
    // and the live count stays at 0.
    EXPECT_NE(MonSpawnAt(m_ptGame, hRoom, nX, nY, MONSTER_THRALL, MONMODE_NEUTRAL, -1, MONSPAWN_TEST),
              nullptr);
    EXPECT_TRUE(MonstersIn(hRoom).empty());
    EXPECT_EQ(ptRegion->nLiveCount, 0);

    HUNIT hExact = MonSpawnAt(m_ptGame, hRoom, nX, nY, MONSTER_THRALL, MONMODE_NEUTRAL, -1, 0);
    ASSERT_NE(hExact, nullptr);
    EXPECT_EQ(UnitGetPosX(hExact), nX);
    EXPECT_EQ(UnitGetPosY(hExact), nY);
    EXPECT_EQ(ptRegion->nLiveCount, 1);
    // The exact point is taken now, so only the search finds a spot.
    EXPECT_EQ(MonSpawnAt(m_ptGame, hRoom, nX, nY, MONSTER_THRALL, MONMODE_NEUTRAL, -1, 0), nullptr);
    // An uncounted monster stands in the room like any other, but the region's live count stays at
    // 1 and the flag is kept on the monster itself.
    HUNIT hNear = MonSpawnAt(m_ptGame, hRoom, nX, nY, MONSTER_THRALL, MONMODE_NEUTRAL, 2, MONSPAWN_UNCOUNTED);
    ASSERT_NE(hNear, nullptr);
    EXPECT_NE(std::make_pair(UnitGetPosX(hNear), UnitGetPosY(hNear)), std::make_pair(nX, nY));
    EXPECT_EQ(ptRegion->nLiveCount, 1);
    EXPECT_TRUE(MonsterTestFlagsEx(hNear, MONFLAGEX_UNCOUNTED));
}

// A formation places every entry at its offset and links leaders, minions
// and owned entries; a kind above 5 is skipped and a required entry that does
// not fit ends it with FALSE.
TEST_F(MonsterSpawnTest, FormationPlacesEntriesAndLinksThem)
{
    const HROOM hRoom = Room(1);
    // Starting 5 subtiles in, the furthest offset used, 20, puts the last entry 25 subtiles from
    // the room's left edge.
    const int32_t nX = hRoom->tCoords.nX + 5;
    const int32_t nY = hRoom->tCoords.nY + 20;
    HUNIT hOwner = Player(1);
    // Each entry is an x offset, a y offset and a kind. Kind 7 lies above the highest known kind,
    // so no monster may appear at nX + 12.
    constexpr SMONFORMATIONENTRY kEntries[] = {
        {0, 0, MONFORMATION_LEADER}, {4, 0, MONFORMATION_MINION}, {8, 0, MONFORMATION_OWNED}, {12, 0, 7},
        {16, 0, MONFORMATION_PLAIN},
    };
    // The first field is the number of entries and must match the array.
    const SMONFORMATION tFormation{5, 0, kEntries};
    ASSERT_TRUE(
        MonSpawnFormation(m_ptGame, hRoom, nX, nY, hOwner, MONSTER_THRALL, MONMODE_NEUTRAL, &tFormation, 0));
    using Spot = std::tuple<int32_t, int32_t, int32_t>;
    std::vector<Spot> vUnits = MonstersIn(hRoom);
    // Sorting by class, then x, then y makes the comparison independent of the order in which
    // units join the room's chain.
    std::sort(vUnits.begin(), vUnits.end());
    EXPECT_EQ(vUnits, (std::vector<Spot>{{2, nX, nY}, {2, nX + 4, nY}, {2, nX + 8, nY}, {2, nX + 16, nY}}));
    // Finds the monster at the given x and returns its owner. Null means either no owner or no
    // monster there, so the answers count only because the list check above has proved that a
    // monster stands at each x asked for.
    auto OwnerOf = [hRoom](int32_t nPx)
    {
        for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
        {
            if (hUnit->eType == UNIT_MONSTER && UnitGetPosX(hUnit) == nPx)
            {
                return AIGetOwner(hUnit);
            }
        }
        return HUNIT{nullptr};
    };
    // A leader is its own owner: the unit returned for the monster at nX stands at nX itself.
    HUNIT hLeader = OwnerOf(nX);
    ASSERT_NE(hLeader, nullptr);
    EXPECT_EQ(UnitGetPosX(hLeader), nX);
    EXPECT_EQ(OwnerOf(nX + 4), hLeader);
    // The owned entry belongs to the unit passed in by the caller, not to the formation's leader
    // as the minion does; the plain entry belongs to nobody.
    EXPECT_EQ(OwnerOf(nX + 8), hOwner);
    EXPECT_EQ(OwnerOf(nX + 16), nullptr);

    // The first entry's spot is taken now: a required entry ends it there.
    constexpr SMONFORMATIONENTRY kRequired[] = {{0, 0, MONFORMATION_REQUIRED}, {20, 0, MONFORMATION_PLAIN}};
    const SMONFORMATION tRequired{2, 0, kRequired};
    EXPECT_FALSE(
        MonSpawnFormation(m_ptGame, hRoom, nX, nY, nullptr, MONSTER_THRALL, MONMODE_NEUTRAL, &tRequired, 0));
    // Still the four monsters of the first formation: the failed entry ended the run before the
    // plain entry at nX + 20 was tried.
    EXPECT_EQ(MonstersIn(hRoom).size(), 4u);
    EXPECT_FALSE(
        MonSpawnFormation(m_ptGame, hRoom, nX, nY, nullptr, MONSTER_THRALL, MONMODE_NEUTRAL, nullptr, 0));
}

// The wall of classes 340 to 343 is placed around a unit, or only tested.
TEST_F(MonsterSpawnTest, TheWallClosesAroundAUnitOrIsOnlyTested)
{
    // Our tables keep the wall's rows reserved: they stand in for a placeable class.
    std::vector<std::unique_ptr<ScopedRow<SMONSTERSTATS>>> vWall;
    // Each row is held before the thrall's row is copied over it, and the vector keeps all four
    // holds until the test ends.
    for (int32_t nClass = 340; nClass <= 343; ++nClass)
    {
        vWall.push_back(std::make_unique<ScopedRow<SMONSTERSTATS>>(MutableRow(nClass)));
        **vWall.back() = *DataTablesGetMonStats(MONSTER_THRALL);
    }
    const HROOM hRoom = Room(1);
    // The centre stands 20 subtiles inside the room, so a wall part 3 subtiles away on any side
    // still falls within it.
    HUNIT hCentre = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 20, hRoom->tCoords.nY + 20, m_ptGame,
                                   hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
    ASSERT_NE(hCentre, nullptr);
    HUNIT hAtEdge = Player(1); // two subtiles below the top edge of the row of rooms
    // The reserved class is refused as the class to ask for, although 341 is one of the four parts
    // placed below. The wall is only raised through MONSTER_CLOSING_WALL, and only around a unit.
    EXPECT_FALSE(MonSpawnSpecialClass(m_ptGame, hRoom, hCentre, MONSTER_RESERVED341, 0));
    EXPECT_FALSE(MonSpawnSpecialClass(m_ptGame, hRoom, nullptr, MONSTER_CLOSING_WALL, 0));
    // The upper part belongs 3 subtiles above the centre. From 2 subtiles below the edge that is 1
    // subtile outside the rooms, and one part that does not fit refuses the whole wall.
    EXPECT_FALSE(MonSpawnSpecialClass(m_ptGame, hRoom, hAtEdge, MONSTER_CLOSING_WALL, MONSPAWN_TEST));
    EXPECT_TRUE(MonSpawnSpecialClass(m_ptGame, hRoom, hCentre, MONSTER_CLOSING_WALL, MONSPAWN_TEST));
    EXPECT_TRUE(MonstersIn(hRoom).empty());

    // The test-mode call just before answered TRUE without placing anything, so the spots are
    // still free for the real one.
    ASSERT_TRUE(MonSpawnSpecialClass(m_ptGame, hRoom, hCentre, MONSTER_CLOSING_WALL, 0));
    using Spot = std::tuple<int32_t, int32_t, int32_t>;
    std::vector<Spot> vUnits = MonstersIn(hRoom);
    std::sort(vUnits.begin(), vUnits.end());
    const int32_t nX = UnitGetPosX(hCentre);
    const int32_t nY = UnitGetPosY(hCentre);
    // One class on each side, going round from above the centre: 340 above, 341 at greater x, 342
    // below and 343 at smaller x, each 3 subtiles away.
    EXPECT_EQ(vUnits, (std::vector<Spot>{
                          {340, nX, nY - 3}, {341, nX + 3, nY}, {342, nX, nY + 3}, {343, nX - 3, nY}}));
    // Its spots are taken now.
    EXPECT_FALSE(MonSpawnSpecialClass(m_ptGame, hRoom, hCentre, MONSTER_CLOSING_WALL, MONSPAWN_TEST));
}

// Spots drawn for a group keep the level's squared distance from the room's
// warps; without avoidance, or far enough away, the room is free to use.
TEST_F(MonsterSpawnTest, SpotsKeepTheirDistanceFromWarps)
{
    const HROOM hRoom = Room(1);
    const int32_t nWarpX = hRoom->tCoords.nX + 20;
    const int32_t nWarpY = hRoom->tCoords.nY + 20;
    // A tile unit in the room is what counts as a warp here; the measured distances start from its
    // position.
    ASSERT_NE(SUnitAllocUnit(UNIT_TILE, 0, nWarpX, nWarpY, m_ptGame, hRoom, SUNIT_ALLOC_PLACE, 0, 0),
              nullptr);
    struct Case
    {
        BOOL bAvoid;
        int32_t nWarpDist;
        bool bFound;
    };
    // The limit is a squared distance. 400 keeps spots at least 20 subtiles away, which the room
    // can offer; 100000 asks for more than 316 subtiles, which it cannot, unless avoidance is off.
    // A limit of 0 excludes nothing.
    for (const Case& tCase :
         {Case{1, 100000, false}, Case{0, 100000, true}, Case{1, 400, true}, Case{1, 0, true}})
    {
        m_tLevel->nWarpDist = tCase.nWarpDist;
        // The spot is drawn at random, so each case is repeated to give a spot that is too close a
        // chance to show up.
        for (int32_t nTry = 0; nTry < 10; ++nTry)
        {
            int32_t nX = 0;
            int32_t nY = 0;
            const bool bFound =
                MonSpawnFindPosition(m_ptGame, hRoom, nullptr, MONSTER_THRALL, &nX, &nY, tCase.bAvoid) != 0;
            ASSERT_EQ(bFound, tCase.bFound) << tCase.bAvoid << " " << tCase.nWarpDist;
            // Without avoidance the spot may lie right beside the warp, so its distance is not
            // checked.
            if (bFound && tCase.bAvoid)
            {
                EXPECT_GE((nX - nWarpX) * (nX - nWarpX) + (nY - nWarpY) * (nY - nWarpY), tCase.nWarpDist);
            }
        }
    }
}

TEST_F(MonsterSpawnTest, CountsFollowSidesAndDeaths)
{
    SREGIONSTATS* ptRegion = Region();
    HUNIT hMonster = MonSpawnAt(m_ptGame, Room(), Room()->tCoords.nX + 10, Room()->tCoords.nY + 10,
                                MONSTER_THRALL, MONMODE_NEUTRAL, 3, 0);
    ASSERT_NE(hMonster, nullptr);
    EXPECT_EQ(ptRegion->nLiveCount, 1);
    struct Case
    {
        int32_t eOld;
        int32_t eNew;
        int32_t nChange;
    };
    // Only side 0 is counted. Going from 0 to 1 or 2 takes one off and coming from 2 to 0 adds
    // one, but coming from 4 to 0 adds nothing. Starting from 1, the live count runs 0, 1, 0, 0, 0
    // and never drops below zero.
    for (const Case tCase : {Case{0, 2, -1}, Case{2, 0, 1}, Case{0, 1, -1}, Case{4, 0, 0}, Case{1, 1, 0}})
    {
        const int32_t nBefore = ptRegion->nLiveCount;
        // The old and new sides are passed in, so the cases need not follow from one another or
        // from the monster's real side.
        MonRegionOnAlignChange(m_ptGame, hMonster, tCase.eOld, tCase.eNew);
        EXPECT_EQ(ptRegion->nLiveCount - nBefore, tCase.nChange) << tCase.eOld << " -> " << tCase.eNew;
    }
    MonRegionOnDeath(m_ptGame->ptMonsterRegions, hMonster);
    EXPECT_EQ(ptRegion->nKillCount, 1);
    // Once the monster is marked uncounted, its death no longer raises the kill count, which stays
    // at 1 from the call before.
    MonsterChangeFlagsEx(hMonster, MONFLAGEX_UNCOUNTED, 1);
    MonRegionOnDeath(m_ptGame->ptMonsterRegions, hMonster);
    MonRegionOnAlignChange(m_ptGame, hMonster, 0, 2);
    EXPECT_EQ(ptRegion->nKillCount, 1);
}

TEST_F(MonsterSpawnTest, PopulationIsFullAtDensityAboveTheCapAndReplays)
{
    const HROOM hRoom = Room(1);
    DrlgBuildUniformLogicalRoom(hRoom->ptDrlgRoom);
    // Population draws from the game's and the room's seeds and updates the region. All three are
    // saved here, because a replay is exact only if each of them is put back.
    const SSEED tGameSeed = m_ptGame->tGameSeed;
    const SSEED tRoomSeed = hRoom->tSeed;
    const SREGIONSTATS tBefore = *Region();

    MonSpawnPopulateRoom(m_ptGame, hRoom);
    const auto vFirst = MonstersIn(hRoom);
    // The cap is written into the region itself: the 20000 set by the fixture reads 10000 after
    // the first populated room.
    EXPECT_EQ(Region()->nDensity, 10000);
    EXPECT_EQ(Region()->nRoomsActivated, 1);
    EXPECT_EQ(Region()->nRoomsPopulated, 1);
    // Two empty lists would also be equal, so the replay below proves something only if the first
    // run placed monsters.
    ASSERT_FALSE(vFirst.empty());
    for (const auto& tUnit : vFirst)
    {
        EXPECT_TRUE(std::get<0>(tUnit) >= 2 && std::get<0>(tUnit) <= 4) << std::get<0>(tUnit);
    }

    for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr;)
    {
        // The next unit is read before the current one is freed, since a freed unit can no longer
        // lead along the chain.
        HUNIT hNext = hUnit->ptRoomNext;
        SUnitFreeUnit(m_ptGame, hUnit);
        hUnit = hNext;
    }
    // The state is put back after the units are freed, so that nothing the freeing changes in the
    // seeds or the region carries over into the second run.
    m_ptGame->tGameSeed = tGameSeed;
    hRoom->tSeed = tRoomSeed;
    *Region() = tBefore;
    MonSpawnPopulateRoom(m_ptGame, hRoom);
    // Equal without sorting: the same classes at the same spots, entered into the room in the same
    // order.
    EXPECT_EQ(MonstersIn(hRoom), vFirst);
}

TEST_F(MonsterSpawnTest, PresetIdsPlaceClassesAndSpecialTwoAnswersNull)
{
    const HROOM hRoom = Room(1);
    const int32_t nX = hRoom->tCoords.nX + 12;
    const int32_t nY = hRoom->tCoords.nY + 12;
    EXPECT_EQ(MonSpawnById(m_ptGame, hRoom, -1, nX, nY, MONMODE_NEUTRAL), nullptr);
    HUNIT hPlain = MonSpawnById(m_ptGame, hRoom, 2, nX, nY, MONMODE_NEUTRAL);
    ASSERT_NE(hPlain, nullptr);
    EXPECT_EQ(hPlain->nClass, 2);
    // Special id 2: a boss of the level's unique list, placed but not reported.
    m_tLevel->nUMon[0] = 3;
    // With a single class in the unique list, the boss can only be of class 3, whatever the draw.
    m_tLevel->nUMonCount = 1;
    // Preset ids run through the monster classes first, then the super uniques, then the special
    // ids. With 10 classes and 5 super uniques, for example, special id 2 would be 10 + 5 + 2 =
    // 17.
    const int32_t nSpecial2 = sgtDataTables.nMonsterStats + DataTablesGetSuperUniqueCount() + 2;
    // Taken after the plain monster was placed, so that it is not mistaken for part of the boss's
    // group.
    const size_t nBefore = MonstersIn(hRoom).size();
    EXPECT_EQ(MonSpawnById(m_ptGame, hRoom, nSpecial2, nX, nY, MONMODE_NEUTRAL), nullptr);
    // One new boss of class 3; every other new monster is one of its minions.
    int32_t nBosses = 0;
    size_t nMinions = 0;
    for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
    {
        if (hUnit->eType == UNIT_MONSTER && MonsterTestFlags(hUnit, MONFLAG_UNIQUE))
        {
            EXPECT_EQ(hUnit->nClass, 3);
            ++nBosses;
        }
        nMinions += hUnit->eType == UNIT_MONSTER && MonsterTestFlags(hUnit, MONFLAG_MINION) ? 1 : 0;
    }
    EXPECT_EQ(nBosses, 1);
    // Leaves no room for strays: a new monster that is neither the boss nor flagged as a minion
    // would break the sum.
    EXPECT_EQ(MonstersIn(hRoom).size(), nBefore + 1 + nMinions);
}

// Class 540 comes out wearing its four items; the harder difficulties take
// each item row's better code.
TEST_F(MonsterSpawnTest, ClassFiveFortyIsEquippedByDifficulty)
{
    constexpr int32_t kEquipped = 540;
    const ScopedRow<SMONSTERSTATS> tRow(MutableRow(kEquipped));
    *tRow = *MutableRow(2);
    // The copied row brought class 2's own ids along, so both id fields are set back to the class
    // it now stands for.
    tRow->wId = kEquipped;
    tRow->nBaseId = kEquipped;
    const ScopedRow<SITEMSTATS> tSword(katest::ItemRow("bsd"));
    // The better codes are set here, so the expected weapons do not depend on the bundled item
    // table. Codes are four characters long, hence the trailing space.
    tSword->dwUberCode = KaCode("tax ");
    tSword->dwUltraCode = KaCode("vou ");
    const HROOM hRoom = Room(1);
    const char* const szWeapons[] = {"bsd", "tax", "vou"};
    for (uint8_t bDifficulty = 0; bDifficulty < 3; ++bDifficulty)
    {
        m_ptGame->bDifficulty = bDifficulty;
        // Each difficulty places its monster 4 subtiles lower, at 12, 16 and 20, because the
        // earlier ones are still standing in the room.
        HUNIT hMonster = MonSpawnById(m_ptGame, hRoom, kEquipped, hRoom->tCoords.nX + 12,
                                      hRoom->tCoords.nY + 12 + 4 * bDifficulty, MONMODE_NEUTRAL);
        ASSERT_NE(hMonster, nullptr);
        ASSERT_NE(hMonster->ptInventory, nullptr);
        HUNIT hWeapon = INVENTORYGetBodyItemByLocation(hMonster->ptInventory, INVBODYLOC_RARM);
        ASSERT_NE(hWeapon, nullptr) << int(bDifficulty);
        EXPECT_EQ(hWeapon->nClass, katest::ItemIndex(szWeapons[bDifficulty]));
        // The two-handed weapon of the hardest difficulty leaves no room for the shield.
        EXPECT_EQ(INVENTORYGetBodyItemByLocation(hMonster->ptInventory, INVBODYLOC_LARM) != nullptr,
                  bDifficulty < 2);
        // No item may be left on the cursor, not even the shield that finds no free hand on the
        // hardest difficulty.
        EXPECT_EQ(INVENTORYGetCursorItem(hMonster->ptInventory), nullptr);
        for (int32_t nLoc : {INVBODYLOC_TORSO, INVBODYLOC_FEET})
        {
            EXPECT_NE(INVENTORYGetBodyItemByLocation(hMonster->ptInventory, nLoc), nullptr)
                << nLoc << " at " << int(bDifficulty);
        }
    }
}

TEST_F(MonsterSpawnTest, ANewMonsterWearsTheGearOfItsFirstRows)
{
    // Class 2's rows: an axe (or the owner's helm, none here) from level 1,
    // then a hatchet when the right hand is still free.
    m_tRow0->dwFlags |= 1u << MONSTATSFLAG_INVENTORY;
    // m_tRow0 is class 2's row. The gear is expected with the inventory flag set and the interact
    // flag clear, so the test fixes both and does not rely on the table.
    m_tRow0->dwFlags &= ~(1u << MONSTATSFLAG_INTERACT);
    const HROOM hRoom = Room(1);
    HUNIT hMonster =
        MonSpawnById(m_ptGame, hRoom, 2, hRoom->tCoords.nX + 12, hRoom->tCoords.nY + 12, MONMODE_NEUTRAL);
    ASSERT_NE(hMonster, nullptr);
    ASSERT_NE(hMonster->ptInventory, nullptr);
    HUNIT hWeapon = INVENTORYGetBodyItemByLocation(hMonster->ptInventory, INVBODYLOC_RARM);
    ASSERT_NE(hWeapon, nullptr);
    // Either weapon is right: the hatchet fills the right hand only when the axe row did not.
    EXPECT_TRUE(hWeapon->nClass == katest::ItemIndex("axe") || hWeapon->nClass == katest::ItemIndex("hax"));
    EXPECT_EQ(INVENTORYGetBodyItemByLocation(hMonster->ptInventory, INVBODYLOC_HEAD), nullptr);
}

// Generated rooms' logical areas reach one tile into the next room: a spot
// found there puts the monster into that room.
TEST_F(MonsterSpawnTest, ASpotPastTheRoomsEdgeGoesToTheNeighbour)
{
    const HROOM hRoom = Room(1);
    DrlgBuildUniformLogicalRoom(hRoom->ptDrlgRoom);
    SLOGICALROOM* ptLogical = DungeonGetLogicalRooms(hRoom);
    ASSERT_NE(ptLogical, nullptr);
    // Widens the logical area by one tile to the right, as a generated room's would be. The point
    // below, 2 subtiles past the room's edge, then lies inside the area but outside the room.
    ++ptLogical->nX1;
    const int32_t nX = hRoom->tCoords.nX + hRoom->tCoords.nSizeGameX + 2;
    const int32_t nY = hRoom->tCoords.nY + 20;
    HUNIT hMonster =
        MonSpawnAtLogical(m_ptGame, hRoom, ptLogical, nX, nY, MONSTER_THRALL, MONMODE_NEUTRAL, -1, 0);
    ASSERT_NE(hMonster, nullptr);
    // The room handed in only starts the search; the monster is entered into the room that really
    // contains its spot, and the first room stays empty.
    EXPECT_EQ(UnitGetRoom(hMonster), Room(2));
    EXPECT_EQ(UnitGetPosX(hMonster), nX);
    EXPECT_TRUE(MonstersIn(hRoom).empty());
}

// The corpse that special id 32 lays down gets up again: its modifiers' timer
// (unit event 7) is due 250 frames on plus a draw below 50.
TEST_F(MonsterSpawnTest, TheCorpseOfSpecialThirtyTwoIsWokenByItsTimer)
{
    constexpr int32_t kRising = 438;
    const ScopedRow<SMONSTERSTATS> tRow(MutableRow(kRising));
    *tRow = *MutableRow(2);
    // As with any copied row, the ids must be set back from 2 to the class the row serves.
    tRow->wId = kRising;
    tRow->nBaseId = kRising;
    // A known frame makes the timer's due frame checkable: 1000 + 250 plus a draw of 0 to 49 gives
    // 1250 to 1299.
    m_ptGame->dwFrame = 1000;
    const HROOM hRoom = Room(1);
    const int32_t nSpecial32 = sgtDataTables.nMonsterStats + DataTablesGetSuperUniqueCount() + 32;
    HUNIT hCorpse = MonSpawnById(m_ptGame, hRoom, nSpecial32, hRoom->tCoords.nX + 12, hRoom->tCoords.nY + 12,
                                 MONMODE_NEUTRAL);
    ASSERT_NE(hCorpse, nullptr);
    EXPECT_EQ(hCorpse->nClass, kRising);
    // The unit is handed over already dead, without passing through a kill; only the timer gets it
    // up again.
    EXPECT_EQ(hCorpse->nMode, MONMODE_DEAD);
    const std::vector<katest::UnitEvent> vTimers = Events(hCorpse, {7});
    ASSERT_EQ(vTimers.size(), 1u);
    EXPECT_GE(vTimers[0].nFrame, 1000 + 250);
    EXPECT_LT(vTimers[0].nFrame, 1000 + 250 + 50);
}

TEST_F(MonsterSpawnTest, MinionsAroundALeaderStandOnTheRing)
{
    const HROOM hRoom = Room(1);
    // The leader is placed without minions of its own, so that every other monster in the room
    // comes from MonSpawnAroundUnit.
    HUNIT hLeader = MonSpawnAt(m_ptGame, hRoom, hRoom->tCoords.nX + 20, hRoom->tCoords.nY + 20,
                               MONSTER_THRALL, MONMODE_NEUTRAL, -1, MONSPAWN_NO_MINIONS);
    ASSERT_NE(hLeader, nullptr);
    // The two calls differ only in the argument before the flags: 2 is refused, while 1 places
    // monsters on the ring.
    EXPECT_FALSE(MonSpawnAroundUnit(m_ptGame, hLeader, MONSTER_THRALL, MONMODE_NEUTRAL, 3, 2, 0));
    EXPECT_TRUE(MonSpawnAroundUnit(m_ptGame, hLeader, MONSTER_THRALL, MONMODE_NEUTRAL, 3, 1, 0));
    // The offsets from the leader at which a minion may stand. Which of them are used, and how
    // many, is left open.
    const std::vector<std::pair<int32_t, int32_t>> vRing = {{-3, -1}, {3, 1}, {2, -1},
                                                            {-2, 1},  {1, 0}, {-1, 0}};
    int32_t nMinions = 0;
    for (const auto& [nClass, nX, nY] : MonstersIn(hRoom))
    {
        const std::pair<int32_t, int32_t> tOffset{nX - UnitGetPosX(hLeader), nY - UnitGetPosY(hLeader)};
        // The leader is in the list as well, at offset (0, 0), and is passed over.
        if (tOffset != std::make_pair(0, 0))
        {
            EXPECT_NE(std::find(vRing.begin(), vRing.end(), tOffset), vRing.end()) << nX << "," << nY;
            ++nMinions;
        }
    }
    EXPECT_GE(nMinions, 1);
}

TEST_F(MonsterSpawnTest, NoWandererInARoomAClientSees)
{
    m_tLevel->nMonWndr = 100;
    const HROOM hRoom = Room(2);
    // The client count is set by hand, with no client behind it, and is put back to 0 after the
    // loop so that the fixture ends with the room as it was.
    hRoom->nNumClients = 1;
    // A wanderer may depend on a chance draw, so a few quiet tries would prove little; this many
    // make plain that the client's presence is what prevents it.
    for (int32_t nTry = 0; nTry < 200000; ++nTry)
    {
        MonSpawnWanderer(m_ptGame, hRoom);
    }
    hRoom->nNumClients = 0;
    EXPECT_TRUE(MonstersIn(hRoom).empty());
    EXPECT_EQ(Region()->nWanderers, 0);
}

// Log sink that copies each line into the vector behind pContext. The text is copied because the
// vector is read after the logging call has returned.
void CountLines(const char* szLine, void* pContext)
{
    static_cast<std::vector<std::string>*>(pContext)->emplace_back(szLine);
}

TEST_F(MonsterSpawnTest, DropCheckRefusesWithoutEndingTheProcess)
{
    std::vector<std::string> vLines;
    // The sink points at a local vector, so it must be taken off again before the test returns.
    // That happens right after the two calls that are expected to log.
    PaluSetLogSink(&CountLines, &vLines);
    HUNIT hMonster = Monster(1);
    const int32_t nClass = hMonster->nClass;
    SMONSTERMODEPARAM tParam{};
    tParam.hMonster = hMonster;
    // A bone wall without the no-item flag: logged, nothing dropped.
    hMonster->nClass = 344;
    MonsterDeathDropCheck(m_ptGame, &tParam, 0);
    // The class is put back at once, so the later checks run on the monster's real class.
    hMonster->nClass = nClass;
    // No room: logged, nothing dropped.
    MonsterDropItems(m_ptGame, nullptr, 0, &tParam);
    PaluSetLogSink(nullptr, nullptr);
    // Exactly one line for each refused call, in the order of the calls.
    ASSERT_EQ(vLines.size(), 2u);
    EXPECT_NE(vLines[0].find("bone wall"), std::string::npos);
    EXPECT_NE(vLines[1].find("hUnit"), std::string::npos);

    // A subtile with collision 0x801 takes nothing.
    CollisionSetMask(Room(1), UnitGetPosX(hMonster), UnitGetPosY(hMonster), 0x800);
    // The mask set above is 0x800, one of the two bits in 0x801 (0x800 and 0x001), so a single bit
    // is enough to block the drop.
    const size_t nUnits = MonstersIn(Room(1)).size();
    MonsterDeathDropCheck(m_ptGame, &tParam, 0);
    size_t nItems = 0;
    for (HUNIT hUnit = Room(1)->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
    {
        nItems += hUnit->eType == UNIT_ITEM ? 1 : 0;
    }
    EXPECT_EQ(nItems, 0u);
    EXPECT_EQ(MonstersIn(Room(1)).size(), nUnits);
}

TEST_F(MonsterSpawnTest, NegativeRegenerationStopsBelowOnePointWithoutARoomOrInTown)
{
    HUNIT hMonster = Monster(1);
    // Life is kept in 256ths of a point, so 1000 points are 1000 << 8 and the regeneration of -100
    // takes less than half a point per event.
    StatsSetUnitStat(hMonster, STAT_MAX_LIFE, 1000 << 8, 0);
    StatsSetUnitStat(hMonster, STAT_LIFE_REGEN_PER_FRAME, -100, 0);
    struct Case
    {
        int32_t nLife;
        int32_t nExpected;
    };
    // Outside town the life runs down to 0.
    for (const Case tCase : {Case{300, 200}, Case{200, 100}, Case{60, 0}})
    {
        StatsSetUnitStat(hMonster, STAT_LIFE, tCase.nLife, 0);
        MonModeRegenEvent(m_ptGame, hMonster, 0, 0);
        EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_LIFE, 0), tCase.nExpected) << tCase.nLife;
    }
}

// Stands on level 1, the town, and edits no rows, so its tests see the tables as bundled.
class MonsterTownTest : public ServerUnitFixture
{
protected:
    MonsterTownTest() : ServerUnitFixture(3, 1, 1) {}
};

TEST_F(MonsterTownTest, NegativeRegenerationInTownStopsBelowOnePoint)
{
    HUNIT hMonster = Monster();
    StatsSetUnitStat(hMonster, STAT_MAX_LIFE, 1000 << 8, 0);
    StatsSetUnitStat(hMonster, STAT_LIFE_REGEN_PER_FRAME, -100, 0);
    struct Case
    {
        int32_t nLife;
        int32_t nExpected;
    };
    // From one point or more a step still takes life; below it nothing does.
    for (const Case tCase : {Case{300, 200}, Case{200, 200}, Case{60, 60}})
    {
        StatsSetUnitStat(hMonster, STAT_LIFE, tCase.nLife, 0);
        MonModeRegenEvent(m_ptGame, hMonster, 0, 0);
        EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_LIFE, 0), tCase.nExpected) << tCase.nLife;
    }
    // Losing life in town must not put the monster into its death mode.
    EXPECT_NE(hMonster->nMode, MONMODE_DEATH);
}

} // namespace

namespace
{

// Whatever classes a level lists (an edit may add some), each can be
// spawned, and the level's region takes as many of them as its NumMon lets
// it, each one of the level's list.
TEST_F(MonsterTownTest, OurFieldLevelsListSpawnableClassesAndGetRegions)
{
    for (const int32_t nLevelId : {2, 3})
    {
        SCOPED_TRACE("level " + std::to_string(nLevelId));
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(nLevelId);
        ASSERT_NE(ptLevel, nullptr);
        EXPECT_GT(ptLevel->nMonCount, 0);
        EXPECT_GT(ptLevel->nUMonCount, 0);
        // The count may name more classes than the row has slots, so it is cut to the slots to
        // keep the loops inside nMon.
        const int32_t nListed = std::min<int32_t>(ptLevel->nMonCount, LEVEL_MONSTER_SLOTS);
        for (int32_t nIndex = 0; nIndex < nListed; ++nIndex)
        {
            const SMONSTERSTATS* ptRow = DataTablesGetMonStats(ptLevel->nMon[nIndex]);
            ASSERT_NE(ptRow, nullptr) << ptLevel->nMon[nIndex];
            EXPECT_TRUE(DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_ISSPAWN)) << ptLevel->nMon[nIndex];
            // A rarity of 0 would give the class no weight in the region's draw.
            EXPECT_GT(ptRow->nRarity, 0) << ptLevel->nMon[nIndex];
            EXPECT_LE(ptRow->nMinGrp, ptRow->nMaxGrp) << ptLevel->nMon[nIndex];
            EXPECT_EQ(ptRow->nAlign, 0) << ptLevel->nMon[nIndex];
        }
        const SREGIONSTATS* ptRegion = MonRegionGet(m_ptGame->ptMonsterRegions, nLevelId);
        ASSERT_NE(ptRegion, nullptr);
        // The smallest of three limits holds: what the level asks for, the nodes a region has, and
        // the classes listed. With 5 listed and a NumMon of 3, the region takes 3.
        EXPECT_EQ(ptRegion->bLevelClasses, std::min<int32_t>({ptLevel->nNumMon, MONSTER_NODES, nListed}));
        for (int32_t nNode = 0; nNode < ptRegion->bLevelClasses; ++nNode)
        {
            // One past the last class in use, not the end of the array, so a match in an unused
            // slot does not count.
            const int16_t* pnEnd = ptLevel->nMon + nListed;
            EXPECT_NE(std::find(ptLevel->nMon, pnEnd, ptRegion->tNodes[nNode].wClass), pnEnd)
                << ptRegion->tNodes[nNode].wClass;
        }
    }
}

// A level of the field, its rules tables as bundled.
class MonsterPillarTest : public ServerUnitFixture
{
protected:
    // Two rooms, one for each pillar in the test below.
    MonsterPillarTest() : ServerUnitFixture(2, 1, 2) {}

    // The objects of a class standing at the unit's spot in its room.
    static std::vector<HUNIT> ObjectsAt(HUNIT hUnit, int32_t nClass)
    {
        // Only an exact match of position counts, so an object elsewhere in the room is not taken
        // for the pillar's base.
        std::vector<HUNIT> vObjects;
        for (HUNIT hOther = UnitGetRoom(hUnit)->ptUnitFirst; hOther != nullptr; hOther = hOther->ptRoomNext)
        {
            if (hOther->eType == UNIT_OBJECT && hOther->nClass == nClass &&
                UnitGetPosX(hOther) == UnitGetPosX(hUnit) && UnitGetPosY(hOther) == UnitGetPosY(hUnit))
            {
                vObjects.push_back(hOther);
            }
        }
        return vObjects;
    }
};

// Each pillar is placed with the object it stands on, which blocks the way
// while the pillar stands; when the pillar falls the object opens and blocks
// no more.
TEST_F(MonsterPillarTest, APillarStandsOnItsOwnObjectUntilItFalls)
{
    const struct
    {
        int32_t nPillar;
        int32_t nBase;
    } atCases[] = {{MONSTER_STONE_PILLAR, OBJECT_STONE_PILLAR_BASE},
                   {MONSTER_EMBER_PILLAR, OBJECT_EMBER_PILLAR_BASE}};
    // Counts up with the cases, so the second pillar is placed in a room the first has not
    // touched.
    size_t nRoom = 0;
    for (const auto& tCase : atCases)
    {
        SCOPED_TRACE("class " + std::to_string(tCase.nPillar));
        // The object's row is checked first: it must block in neutral mode and not when opened.
        // After that, its mode alone tells whether the way is clear.
        const SOBJECTDATA* ptBase = DataTablesFindObjectData(tCase.nBase);
        ASSERT_NE(ptBase, nullptr);
        EXPECT_NE(ptBase->nHasCollision[OBJECTMODE_NEUTRAL], 0);
        EXPECT_EQ(ptBase->nHasCollision[OBJECTMODE_OPENED], 0);
        const HROOM hRoom = Room(nRoom++);
        const HUNIT hPillar = MonSpawnById(m_ptGame, hRoom, tCase.nPillar, hRoom->tCoords.nX + 12,
                                           hRoom->tCoords.nY + 12, MONMODE_NEUTRAL);
        ASSERT_NE(hPillar, nullptr);
        // The base is looked up at the spot the pillar really took, before the kill. The same unit
        // is then read again afterwards, which shows that the base changes its mode and is not
        // replaced.
        const std::vector<HUNIT> vBases = ObjectsAt(hPillar, tCase.nBase);
        ASSERT_EQ(vBases.size(), 1u);
        EXPECT_EQ(vBases[0]->nMode, OBJECTMODE_NEUTRAL);
        SUnitDmgKillUnit(m_ptGame, hPillar, nullptr, 0);
        EXPECT_EQ(vBases[0]->nMode, OBJECTMODE_OPENED);
    }
}

} // namespace

} // namespace MonsterSpawnTestLocal
