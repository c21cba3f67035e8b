// Animated tiles: the frames counted ahead of the tile arrays, one hidden tile
// record per frame by rarity, the frame shown as the rooms are stepped, the
// counter carried from one neighbourhood to another, and the arrays' bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "KaCommon/DRLG/DrlgAnim.h"
#include "KaCommon/DRLG/DrlgGrid.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "Platform/KaCMP/KaCMP.h"
#include "support/PoolLeak.h"
#include "support/TestSupport.h"
#include "tools/TileFiles/TileFileWriter.h"

namespace
{

// Tiles: <orientation> <style> <sequence> <rarity> <flags> <collision>.
constexpr const char* kListing =
    "# a floor of three frames, listed out of order; frame 1 carries library bit 0\n"
    "0 2 3 2 0x100 -\n"
    "0 2 3 0 0x100 -\n"
    "0 2 3 1 0x101 -\n"
    "# a wall of two frames\n"
    "1 4 0 0 0x100 -\n"
    "1 4 0 1 0x100 -\n"
    "# a shadow of four frames\n"
    "13 5 1 0 0x100 -\n"
    "13 5 1 1 0x100 -\n"
    "13 5 1 2 0x100 -\n"
    "13 5 1 3 0x100 -\n"
    "# a still floor\n"
    "0 0 0 1 0 -\n"
    "# an animated floor without rarity 1\n"
    "0 6 0 0 0x100 -\n"
    "0 6 0 2 0x100 -\n";

// The three bits say which kind of tile a cell holds. They lie outside bits 8 to 26, which Cell
// uses for the sequence and the style, so the parts can be joined with a plain OR.
constexpr uint32_t kWallBit = 0x1;
constexpr uint32_t kFloorBit = 0x2;
constexpr uint32_t kShadowBit = 0x08000000;
// The layer field counts from one: 1 picks the first grid handed to Animate, and 2 would need a
// second one.
constexpr uint32_t kFirstLayer = 1U << DRLGTILE_LAYER_SHIFT;

// Packs a cell as the grids hold it, with the style from bit 20 and the sequence from bit 8.
// Cell(kFloorBit, 2, 3) gives 0x2 | 0x200000 | 0x300 = 0x200302. Nothing is masked, so a sequence
// must stay below 4096 or it runs into the style, and a style below 128 or it reaches the shadow
// bit.
constexpr int32_t Cell(uint32_t dwBits, uint32_t dwStyle, uint32_t dwSequence)
{
    return static_cast<int32_t>(dwBits | (dwStyle << 20) | (dwSequence << 8));
}

// A 4 x 4 room with its tile library, its three cell grids of 5 x 5 cells and
// its tile arrays, built the way the room tile builder builds one.
class AnimRoom
{
public:
    explicit AnimRoom(HPALUPOOL hPool)
    {
        m_tDrlg.hPool = hPool;
        m_tLevel.ptDrlg = &m_tDrlg;
        m_tRoom.ptDrlgLevel = &m_tLevel;
        m_tRoom.tTileRect = SDRLGRECT{0, 0, 4, 4};
        m_tRoom.ptTiles = &m_tTiles;
        // The room is its own only neighbour, so a walk over the near list meets just these tiles.
        m_aptNear[0] = &m_tRoom;
        m_tRoom.pptRoomsNear = m_aptNear.data();
        m_tRoom.nRoomsNear = 1;
        std::vector<SKACMPTILE> vTiles;
        std::string sError;
        // The listing goes through the real image builder and loader, so the tiles are found the
        // same way as tiles from a file.
        EXPECT_TRUE(TileFileParseListing(kListing, &vTiles, &sError)) << sError;
        const std::vector<uint8_t> vImage = TileFileBuildImage(vTiles);
        EXPECT_EQ(KaCMPLoadTileImage(&m_tRoom.tTileLibrary, vImage.data(), vImage.size(), "anim"), 1);
        for (SDRLGGRID* ptGrid : {&m_tFloors, &m_tWalls, &m_tOrientations, &m_tShadows})
        {
            // One column and one row more than the 4 x 4 room: the edge cells shared with the next
            // rooms.
            DrlgGridAlloc(hPool, ptGrid, 5, 5);
        }
        // The three floors cover three cases: (1, 1) has every rarity from 0 to 2, (3, 3) is not
        // animated, and (2, 2) has two tiles but no rarity 1.
        DrlgGridCellOp(&m_tFloors, 1, 1, Cell(kFloorBit, 2, 3), DRLGGRIDOP_SET);
        DrlgGridCellOp(&m_tFloors, 3, 3, Cell(kFloorBit, 0, 0), DRLGGRIDOP_SET);
        DrlgGridCellOp(&m_tFloors, 2, 2, Cell(kFloorBit, 6, 0), DRLGGRIDOP_SET);
        DrlgGridCellOp(&m_tWalls, 2, 1, Cell(kWallBit, 4, 0), DRLGGRIDOP_SET);
        // A wall's orientation comes from this second grid. Without the 1 here the cell would not
        // match the listing's "1 4 0" tiles.
        DrlgGridCellOp(&m_tOrientations, 2, 1, 1, DRLGGRIDOP_SET);
        DrlgGridCellOp(&m_tShadows, 0, 0, Cell(kShadowBit, 5, 1), DRLGGRIDOP_SET);
    }
    // The records are released while the tile arrays they point into still exist, since the
    // vectors are destroyed only after this body. The library goes last because the tiles hold
    // handles into it.
    ~AnimRoom()
    {
        DrlgFreeAnimatedTiles(m_tDrlg.hPool, &m_tTiles);
        for (SDRLGGRID* ptGrid : {&m_tFloors, &m_tWalls, &m_tOrientations, &m_tShadows})
        {
            DrlgGridFree(m_tDrlg.hPool, ptGrid);
        }
        KaCMPFreeTileLibrary(&m_tRoom.tTileLibrary);
    }
    // The members point at one another, so a copy would still refer to the first room, and both
    // would free the same pool blocks.
    AnimRoom(const AnimRoom&) = delete;
    AnimRoom& operator=(const AnimRoom&) = delete;

    // Adds the extra frames to nFloors, nWalls and nShadows while no array exists yet. Floors and
    // shadows have one fixed orientation each, so only the walls pass an orientation grid.
    void Count()
    {
        DrlgCountAnimatedTiles(&m_tRoom, &m_tFloors, nullptr, 0, 0, 0);
        DrlgCountAnimatedTiles(&m_tRoom, &m_tWalls, &m_tOrientations, 0, 0, 0);
        DrlgCountAnimatedTiles(&m_tRoom, &m_tShadows, nullptr, DRLGTILE_ORIENTATION_SHADOW, 0, 0);
    }

    // The arrays with room for the built tiles and what was counted, then the
    // built tiles: each takes some tile of its cell, as the builder's random
    // choice would.
    void Build()
    {
        // Until they are overwritten below, the three counts hold only the extra frames, so they
        // must be read here first. After Count the sizes are 3 + 3 floors, 1 + 1 walls and 1 + 3
        // shadows; without Count there is room for the built tiles alone.
        m_vFloors.resize(static_cast<size_t>(3 + m_tTiles.nFloors));
        m_vWalls.resize(static_cast<size_t>(1 + m_tTiles.nWalls));
        m_vShadows.resize(static_cast<size_t>(1 + m_tTiles.nShadows));
        m_tTiles.ptFloors = m_vFloors.data();
        m_tTiles.ptWalls = m_vWalls.data();
        m_tTiles.ptShadows = m_vShadows.data();
        m_tTiles.nFloors = static_cast<int32_t>(m_vFloors.size());
        m_tTiles.nWalls = static_cast<int32_t>(m_vWalls.size());
        m_tTiles.nShadows = static_cast<int32_t>(m_vShadows.size());
        // The order is relied on: the three-frame floor takes slot 0, and the first frame added
        // for it lands in slot 3, right after the three built floors.
        AddTile(m_tTiles.ptFloors, &m_tTiles.nFloorsUsed, 1, 1, 0, 2, 3, kFirstLayer);
        AddTile(m_tTiles.ptFloors, &m_tTiles.nFloorsUsed, 3, 3, 0, 0, 0, kFirstLayer);
        AddTile(m_tTiles.ptFloors, &m_tTiles.nFloorsUsed, 2, 2, 0, 6, 0, kFirstLayer);
        AddTile(m_tTiles.ptWalls, &m_tTiles.nWallsUsed, 2, 1, 1, 4, 0, kFirstLayer);
        AddTile(m_tTiles.ptShadows, &m_tTiles.nShadowsUsed, 0, 0, DRLGTILE_ORIENTATION_SHADOW, 5, 1, 0);
    }

    // Hands over one grid for each kind, so only layer 1 can be resolved. A rate of 0 gives the
    // records DRLGANIM_DEFAULT_RATE.
    void Animate(int32_t nRate)
    {
        DrlgAddAnimatedTiles(&m_tRoom, nRate, &m_tWalls, 1, &m_tFloors, 1, &m_tShadows, 1);
    }

    // Keeps the order of the linked list, which the neighbourhood test needs when it takes the
    // front record.
    std::vector<SDRLGANIMTILE*> Records() const
    {
        std::vector<SDRLGANIMTILE*> vRecords;
        for (SDRLGANIMTILE* ptAnim = m_tTiles.ptAnimatedFirst; ptAnim != nullptr; ptAnim = ptAnim->ptNext)
        {
            vRecords.push_back(ptAnim);
        }
        return vRecords;
    }

    // The record of the floor at (1, 1), of three frames.
    SDRLGANIMTILE* ThreeFrameFloor() const
    {
        for (SDRLGANIMTILE* ptAnim : Records())
        {
            // Three frames and orientation 0 single out this record, as the other animated floor
            // has only two frames.
            if (ptAnim->nFrames == 3 && ptAnim->pptFrames[0]->nOrientation == 0)
            {
                return ptAnim;
            }
        }
        return nullptr;
    }

    // The frames shown of a record, as their indexes.
    static std::vector<int32_t> Shown(const SDRLGANIMTILE* ptAnim)
    {
        // All visible frames are returned rather than the first, so a comparison with a
        // one-element list also fails when no frame or two frames are shown.
        std::vector<int32_t> vShown;
        for (int32_t nFrame = 0; nFrame < ptAnim->nFrames; ++nFrame)
        {
            if ((ptAnim->pptFrames[nFrame]->dwFlags & DRLGTILE_FLAG_HIDDEN) == 0)
            {
                vShown.push_back(nFrame);
            }
        }
        return vShown;
    }

    SDRLGROOM m_tRoom{};
    SDRLGTILES m_tTiles{};
    SDRLGGRID m_tFloors{};
    SDRLGGRID m_tWalls{};
    SDRLGGRID m_tOrientations{};
    SDRLGGRID m_tShadows{};

private:
    // Appends at the used count without checking the capacity; Build has sized the arrays for its
    // own five tiles. A failed ASSERT leaves only this method, and Build goes on with the next
    // tile.
    void AddTile(SDRLGTILE* ptArray, int32_t* pnUsed, int32_t nX, int32_t nY, int32_t nOrientation,
                 int32_t nStyle, int32_t nSequence, uint32_t dwFlags)
    {
        std::array<HKACMPTILE, 40> ahTiles{};
        const int nFound =
            KaCMPFindTiles(&m_tRoom.tTileLibrary, nOrientation, nStyle, nSequence, ahTiles.data(), 40);
        ASSERT_GT(nFound, 0);
        SDRLGTILE& tTile = ptArray[(*pnUsed)++];
        tTile.nTileX = nX;
        tTile.nTileY = nY;
        tTile.nOrientation = nOrientation;
        tTile.dwFlags = dwFlags;
        // Any tile of the cell will do, because Animate is expected to give frame 0 the tile of
        // rarity 0 whatever was chosen here.
        tTile.hTile = ahTiles[0];
        tTile.bAlpha = 255;
    }

    SDRLG m_tDrlg{};
    SDRLGLEVEL m_tLevel{};
    std::array<SDRLGROOM*, 1> m_aptNear{};
    std::vector<SDRLGTILE> m_vFloors;
    std::vector<SDRLGTILE> m_vWalls;
    std::vector<SDRLGTILE> m_vShadows;
};

class DrlgAnimTest : public ::testing::Test
{
protected:
    // Must be declared before m_hPool, whose initializer reads it. Rooms are locals of the tests
    // and so are gone before the pool is.
    katest::TestPool m_tPool{"DrlgAnimTest"};
    HPALUPOOL m_hPool = m_tPool.Get();
};

// A cell of n tiles reserves n - 1 places, as the built tile serves as one frame: 2 for the floor
// at (1, 1), 1 for the one at (2, 2), none for the still floor.
TEST_F(DrlgAnimTest, CountingReservesTheExtraFramesOfEachAnimatedCell)
{
    AnimRoom tRoom(m_hPool);
    tRoom.Count();
    EXPECT_EQ(tRoom.m_tTiles.nFloors, 2 + 1) << "three frames and two tiles";
    EXPECT_EQ(tRoom.m_tTiles.nWalls, 1);
    EXPECT_EQ(tRoom.m_tTiles.nShadows, 3);
    EXPECT_NE(tRoom.m_tRoom.dwFlags & DRLGROOM_FLAG_ANIMATED, 0U);

    // The shared last column and row count unless the room leaves them out.
    const std::array<std::array<BOOL, 2>, 4> abCases = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    // The first flag leaves out the last column and the second the last row. Each edge cell is
    // worth 2 extra frames, so the four cases give 4, 2, 2 and 0.
    for (const auto& abNoExtra : abCases)
    {
        AnimRoom tEdge(m_hPool);
        // Clears the constructor's floors so that only the two edge cells are counted.
        DrlgGridFillOp(&tEdge.m_tFloors, 0, DRLGGRIDOP_SET);
        DrlgGridCellOp(&tEdge.m_tFloors, 4, 1, Cell(kFloorBit, 2, 3), DRLGGRIDOP_SET);
        DrlgGridCellOp(&tEdge.m_tFloors, 1, 4, Cell(kFloorBit, 2, 3), DRLGGRIDOP_SET);
        DrlgCountAnimatedTiles(&tEdge.m_tRoom, &tEdge.m_tFloors, nullptr, 0, abNoExtra[0], abNoExtra[1]);
        EXPECT_EQ(tEdge.m_tTiles.nFloors, 2 * (abNoExtra[0] ? 0 : 1) + 2 * (abNoExtra[1] ? 0 : 1));
    }

    AnimRoom tStill(m_hPool);
    // All 25 cells hold the still floor, so neither a count nor the room's animated flag may
    // appear.
    DrlgGridFillOp(&tStill.m_tFloors, Cell(kFloorBit, 0, 0), DRLGGRIDOP_SET);
    DrlgCountAnimatedTiles(&tStill.m_tRoom, &tStill.m_tFloors, nullptr, 0, 0, 0);
    EXPECT_EQ(tStill.m_tTiles.nFloors, 0);
    EXPECT_EQ(tStill.m_tRoom.dwFlags & DRLGROOM_FLAG_ANIMATED, 0U);
}

TEST_F(DrlgAnimTest, EachFrameIsTheTileOfItsRarityAndAllButTheFirstAreHidden)
{
    katest::LogCapture tLog;
    AnimRoom tRoom(m_hPool);
    tRoom.Count();
    tRoom.Build();
    tRoom.Animate(0);
    struct SCase
    {
        int32_t nOrientation;
        int32_t nX;
        int32_t nY;
        std::vector<int32_t> vRarities;
    };
    const SCase atCases[] = {
        {0, 1, 1, {0, 1, 2}},
        {0, 2, 2, {0, 0}}, // rarity 1 is missing: the first tile found stands in
        {1, 2, 1, {0, 1}},
        {DRLGTILE_ORIENTATION_SHADOW, 0, 0, {0, 1, 2, 3}},
    };
    const std::vector<SDRLGANIMTILE*> vRecords = tRoom.Records();
    ASSERT_EQ(vRecords.size(), std::size(atCases)) << "the still floor has no record";
    for (const SCase& tCase : atCases)
    {
        // Looked up by the orientation and cell of frame 0, so this test does not depend on the
        // order of the records.
        const auto itRecord = std::find_if(vRecords.begin(), vRecords.end(),
                                           [&tCase](const SDRLGANIMTILE* ptAnim)
                                           {
                                               const SDRLGTILE* ptTile = ptAnim->pptFrames[0];
                                               return ptTile->nOrientation == tCase.nOrientation &&
                                                      ptTile->nTileX == tCase.nX &&
                                                      ptTile->nTileY == tCase.nY;
                                           });
        ASSERT_NE(itRecord, vRecords.end()) << tCase.nOrientation;
        const SDRLGANIMTILE* ptAnim = *itRecord;
        EXPECT_EQ(ptAnim->nRate, DRLGANIM_DEFAULT_RATE);
        EXPECT_EQ(ptAnim->nCounter, 0);
        ASSERT_EQ(ptAnim->nFrames, static_cast<int32_t>(tCase.vRarities.size()));
        for (int32_t nFrame = 0; nFrame < ptAnim->nFrames; ++nFrame)
        {
            const SDRLGTILE* ptFrame = ptAnim->pptFrames[nFrame];
            // The frame index is the rarity asked for, whatever the order in the listing. The
            // floor at (2, 2) has rarities 0 and 2, so its frame 1 falls back to a tile of rarity
            // 0.
            EXPECT_EQ(KaCMPGetTileRarity(ptFrame->hTile), tCase.vRarities[static_cast<size_t>(nFrame)])
                << nFrame;
            EXPECT_EQ(ptFrame->nTileX, tCase.nX);
            EXPECT_EQ(ptFrame->nTileY, tCase.nY);
            EXPECT_EQ(ptFrame->nOrientation, tCase.nOrientation);
            EXPECT_EQ((ptFrame->dwFlags & DRLGTILE_FLAG_HIDDEN) != 0, nFrame != 0) << nFrame;
            // Added frames must carry the layer of the built tile they replace on screen.
            EXPECT_EQ(ptFrame->dwFlags & (7U << DRLGTILE_LAYER_SHIFT),
                      ptAnim->pptFrames[0]->dwFlags & (7U << 14));
        }
        EXPECT_EQ(AnimRoom::Shown(ptAnim), std::vector<int32_t>{0});
    }
    const SDRLGANIMTILE* ptThree = tRoom.ThreeFrameFloor();
    ASSERT_NE(ptThree, nullptr);
    EXPECT_EQ(ptThree->pptFrames[0], &tRoom.m_tTiles.ptFloors[0]) << "frame 0 is the built tile";
    EXPECT_NE(tRoom.m_tTiles.ptFloors[3].dwFlags & DRLGTILE_FLAG_LIBRARY0, 0U) << "frame 1 has library bit 0";
    // Built tiles plus extra frames fill the arrays exactly: 3 + 2 + 1 floors, 1 + 1 walls, 1 + 3
    // shadows.
    EXPECT_EQ(tRoom.m_tTiles.nFloorsUsed, 3 + 3);
    EXPECT_EQ(tRoom.m_tTiles.nWallsUsed, 2);
    EXPECT_EQ(tRoom.m_tTiles.nShadowsUsed, 4);
    EXPECT_EQ(tLog.Count("Animating tiles missing Rarity 1 Tile - Style 6 Seq 0"), 1U);
}

TEST_F(DrlgAnimTest, TheFrameShownAdvancesByTheRateIn256thsOfAFrame)
{
    AnimRoom tRoom(m_hPool);
    tRoom.Count();
    tRoom.Build();
    tRoom.Animate(0);
    const SDRLGANIMTILE* ptThree = tRoom.ThreeFrameFloor();
    ASSERT_NE(ptThree, nullptr);
    // Rate 80 of 256 a frame: counters 80, 160, 240, 320, ... 720, 800 - 768.
    const std::array<int32_t, 10> anFrames = {0, 0, 0, 1, 1, 1, 2, 2, 2, 0};
    for (const int32_t nFrame : anFrames)
    {
        // A null room must be accepted and must move no counter, or the frames below would run
        // ahead.
        DungeonAnimateRoomTiles(nullptr);
        DrlgAnimateRoomTiles(&tRoom.m_tRoom);
        EXPECT_EQ(AnimRoom::Shown(ptThree), std::vector<int32_t>{nFrame}) << ptThree->nCounter;
        for (const SDRLGANIMTILE* ptAnim : tRoom.Records())
        {
            // The other records wrap at their own length, 512 for two frames and 1024 for four,
            // but the shown frame is the counter divided by 256 in each of them.
            EXPECT_EQ(AnimRoom::Shown(ptAnim), std::vector<int32_t>{ptAnim->nCounter >> 8});
        }
    }
    // The remainder is kept when the animation wraps: ten steps of 80 make 800, less 3 * 256 = 768
    // leaves 32. A reset to 0 would make the next round uneven.
    EXPECT_EQ(ptThree->nCounter, 32);
}

TEST_F(DrlgAnimTest, ANewNeighbourhoodTakesTheCounterOfTheOldOne)
{
    AnimRoom tOld(m_hPool);
    AnimRoom tNew(m_hPool);
    for (AnimRoom* ptRoom : {&tOld, &tNew})
    {
        ptRoom->Count();
        ptRoom->Build();
        ptRoom->Animate(40);
    }
    // Only this record is changed, so every new counter must come from it. 600 fits its range of 4
    // * 256 = 1024.
    tOld.Records().front()->nCounter = 600; // the first record: the shadow of four frames
    DrlgSyncAnimatedTiles(&tOld.m_tRoom, &tNew.m_tRoom);
    for (const SDRLGANIMTILE* ptAnim : tNew.Records())
    {
        // A shorter animation takes the counter within its own frames.
        EXPECT_EQ(ptAnim->nCounter, 600 % (ptAnim->nFrames * 256)) << ptAnim->nFrames;
        // The shown frame must follow at once, without a step in between: 600 shows frame 2 with
        // three or four frames, while with two it becomes 600 - 512 = 88 and shows frame 0.
        EXPECT_EQ(AnimRoom::Shown(ptAnim), std::vector<int32_t>{ptAnim->nCounter >> 8});
    }
    // With no new room there is nothing to write to, and the call must simply return.
    DrlgSyncAnimatedTiles(&tOld.m_tRoom, nullptr);
    DrlgSyncAnimatedTiles(nullptr, &tNew.m_tRoom);
    for (const SDRLGANIMTILE* ptAnim : tNew.Records())
    {
        EXPECT_EQ(ptAnim->nCounter, 0) << "without an old room the counters restart";
        EXPECT_EQ(AnimRoom::Shown(ptAnim), std::vector<int32_t>{0});
    }
}

TEST_F(DrlgAnimTest, FramesNeverGoPastTheCountedArraysNorTilesPastTheirGrids)
{
    katest::LogCapture tLog;
    AnimRoom tRoom(m_hPool);
    tRoom.Build();                                                  // nothing counted: no room for frames
    tRoom.m_tTiles.ptWalls[0].dwFlags = 2U << DRLGTILE_LAYER_SHIFT; // a layer without a grid
    tRoom.Animate(0);
    // The used counts stop at the capacities of 3 and 1, already filled by the built tiles.
    EXPECT_EQ(tRoom.m_tTiles.nFloorsUsed, tRoom.m_tTiles.nFloors);
    EXPECT_EQ(tRoom.m_tTiles.nShadowsUsed, tRoom.m_tTiles.nShadows);
    for (const SDRLGANIMTILE* ptAnim : tRoom.Records())
    {
        // A record is still made when no frame can be added; it holds the built tile alone.
        EXPECT_EQ(ptAnim->nFrames, 1);
    }
    EXPECT_EQ(tRoom.Records().size(), 3U) << "the wall of the missing layer has none";
    // One report for each of the two animated floors and one for the shadow. The wall is dropped
    // earlier, at the grid check, and does not reach this one.
    EXPECT_EQ(tLog.Count("nUsed < nCapacity"), 3U);
    EXPECT_EQ(tLog.Count("nGrid < nGrids"), 1U);

    // A room wider than its grid reads only the grid's cells.
    AnimRoom tWide(m_hPool);
    // The room now claims 40 columns while its grids keep 5, so the count must stop at the grid's
    // edge and find the same 3 extra floors.
    tWide.m_tRoom.tTileRect.nWidth = 40;
    tWide.Count();
    EXPECT_EQ(tWide.m_tTiles.nFloors, 3);
    // One report for each of the three calls in Count.
    EXPECT_EQ(tLog.Count("the grid holds the room's cells"), 3U);
}

} // namespace
