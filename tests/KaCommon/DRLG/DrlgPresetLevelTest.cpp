// Preset levels, regions and room tiles: maps of the test's own placed as the
// town's preset, cut into rooms, scanned, built into tiles and units; the
// checks on maps that do not fit; tile choice, merging and warp units; pops;
// and the bundled towns, generated alike from one seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgRoomTile.h"
#include "KaCommon/DRLG/DrlgTileCells.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "support/KaDrlg.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"
#include "tools/MapFiles/MapFileWriter.h"
#include "tools/TileFiles/TileFileWriter.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace DrlgPresetLevelTestLocal
{

namespace
{

// In these cell values bit 0 marks a wall and bit 1 a floor, the sequence starts at bit 8, the
// style or exit at bit 20, and bit 31 hides the cell. So 0x81E00001 is a hidden wall cell of style
// 0x1E, which is 30. Tests shift a sequence or style into place and combine it with these.
constexpr uint32_t kFloor = 0x2;                 // style 0, sequence 0
constexpr uint32_t kWall = 0x1;                  // style 0, sequence 0
constexpr uint32_t kHiddenWarp = 0x80000001;     // exit 0, sequence 0, hidden
constexpr uint32_t kPopMarker = 0x80800001;      // style 8, sequence 0, hidden
constexpr uint32_t kPositionMarker = 0x81E00001; // style 30, hidden

// One tile record in terms that do not depend on the act's own library: the
// position, orientation, flags and the tile's place among its candidates.
using TILEKEY = std::tuple<int32_t, int32_t, int32_t, uint32_t, int32_t, int32_t, int>;

// A test writes its map with UseMap, changes further columns through Row() and then calls
// Generate(), so that its changes are in place when the level is generated. BuildAll then gives
// the rooms their tiles and units.
class DrlgPresetLevelTest : public katest::DrlgActFixture
{
protected:
    void SetUp() override
    {
        DrlgActFixture::SetUp();
        // Without a start level the town is laid out but has no rooms yet, so a test can still
        // swap its preset row before generating it.
        m_ptDrlg = DungeonGetActDrlg(Act(0, LEVEL_ID_NONE));
    }

    // Writes the map under the bundled output root and makes it the town
    // preset's only file, its size the region's.
    void UseMap(const SMAPFILESOURCE& rtMap, const std::string& sName)
    {
        UseImage(MapFileBuildImage(rtMap), rtMap, sName);
    }
    // The same with the file's bytes as given (the source gives the size).
    void UseImage(const std::vector<uint8_t>& vImage, const SMAPFILESOURCE& rtMap, const std::string& sName)
    {
        const std::filesystem::path tPath =
            sm_pTables->OutputDir() / "DATA/GLOBAL/TILES/Test" / (sName + ".km1");
        std::filesystem::create_directories(tPath.parent_path());
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before the generator opens it.
        std::ofstream(tPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(vImage.data()), static_cast<std::streamsize>(vImage.size()));
        m_oRow.emplace(DataTablesFindLevelPresetByDef(LEVEL_HEARTHOLD));
        // The table names files with backslashes; this has to be the same file that was written to
        // tPath above.
        const std::string sFile = "DATA\\GLOBAL\\TILES\\Test\\" + sName + ".km1";
        // Every slot: the act's layout may choose any file of the town.
        for (char* szFile : (*m_oRow)->szFile)
        {
            // snprintf ends the string within the field, so an overlong name is cut instead of
            // running into the next slot.
            std::snprintf(szFile, TILE_PATH_FIELD_SIZE, "%s", sFile.c_str());
        }
        (*m_oRow)->nFiles = 1;
        (*m_oRow)->nSizeX = rtMap.nSizeX;
        (*m_oRow)->nSizeY = rtMap.nSizeY;
        (*m_oRow)->nAutoMap = 0;
    }
    // Usable only after UseMap or UseImage has filled m_oRow and until m_oRow.reset(): on an empty
    // optional the arrow operator is undefined.
    SPRESETDEF* Row() { return m_oRow->operator->(); }

    // The file index has to be set before DrlgGenerateLevel runs, because UseImage leaves the row
    // with one file. It works on the town of m_ptDrlg, so a test that needs a second, ungenerated
    // town makes another act.
    SDRLGLEVEL* Generate()
    {
        SDRLGLEVEL* ptLevel = DrlgGetLevel(m_ptDrlg, LEVEL_HEARTHOLD);
        // The act's layout chose the town's map by its side; the test's map
        // is the only one.
        static_cast<SPRESETLEVEL*>(ptLevel->pGeneratorData)->nFile = 0;
        DrlgGenerateLevel(ptLevel);
        return ptLevel;
    }
    static SPRESETREGION* Region(SDRLGLEVEL* ptLevel)
    {
        return static_cast<SPRESETREGION*>(ptLevel->ptPresetRegions);
    }
    // Gives the rooms in the order they were made, left to right and then row by row: with 3
    // columns, room 5 is column 2 of row 1.
    static std::vector<SDRLGROOM*> Rooms(SDRLGLEVEL* ptLevel)
    {
        std::vector<SDRLGROOM*> vRooms;
        for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            vRooms.push_back(ptRoom);
        }
        std::ranges::reverse(vRooms); // the list is newest first
        return vRooms;
    }
    // Builds the oldest room first. Neighbours affect each other, since a tile on a shared edge is
    // made for only one of them. Failed builds are not reported here; tests look at ptTiles
    // afterwards.
    static void BuildAll(SDRLGLEVEL* ptLevel)
    {
        for (SDRLGROOM* ptRoom : Rooms(ptLevel))
        {
            DrlgEnsureActiveRoom(ptRoom);
        }
    }
    // The room must have been built, as ptTiles is read unchecked. The pointers lead into the
    // room's own records and end with them when the room is released.
    static std::vector<const SDRLGTILE*> Walls(const SDRLGROOM* ptRoom)
    {
        std::vector<const SDRLGTILE*> vWalls;
        for (int32_t i = 0; i < ptRoom->ptTiles->nWalls; ++i)
        {
            vWalls.push_back(&ptRoom->ptTiles->ptWalls[i]);
        }
        return vWalls;
    }
    // Each act has its own tile library, so hTile addresses cannot be compared between acts. The
    // tile's place among the candidates of the same orientation, style and sequence can. Without a
    // tile, the style, sequence and index are all -1.
    static TILEKEY Key(SDRLGROOM* ptRoom, const SDRLGTILE& rtTile)
    {
        int nIndex = -1;
        if (rtTile.hTile != nullptr)
        {
            HKACMPTILE ahTiles[DRLGTILE_MAX_CANDIDATES];
            const int nFound = KaCMPFindTiles(
                &ptRoom->tTileLibrary, rtTile.hTile->nOrientation, KaCMPGetTileStyle(rtTile.hTile),
                KaCMPGetTileSequence(rtTile.hTile), ahTiles, DRLGTILE_MAX_CANDIDATES);
            // A tile that is not in the list would give nFound, one past the last candidate, since
            // std::find then returns the end.
            nIndex = static_cast<int>(std::find(ahTiles, ahTiles + nFound, rtTile.hTile) - ahTiles);
        }
        return {rtTile.nTileX,
                rtTile.nTileY,
                rtTile.nOrientation,
                rtTile.dwFlags,
                rtTile.hTile != nullptr ? KaCMPGetTileStyle(rtTile.hTile) : -1,
                rtTile.hTile != nullptr ? KaCMPGetTileSequence(rtTile.hTile) : -1,
                nIndex};
    }

    SDRLG* m_ptDrlg = nullptr;
    // An optional, so that no row is taken until a test names its map and a loop can drop the edit
    // between its cases.
    std::optional<katest::ScopedRow<SPRESETDEF>> m_oRow;
};

// A map of floors, one wall layer, one floor layer.
SMAPFILESOURCE sFloorMap(int32_t nWidth, int32_t nHeight)
{
    SMAPFILESOURCE tMap = MapFileNewSource(18, nWidth, nHeight);
    // A layer reaches one cell past the map's size on the far edges, and those cells are filled
    // too: an 8 by 8 map has 9 by 9 cells, so 81 floors.
    for (uint32_t& rdwCell : tMap.vFloors[0])
    {
        rdwCell = kFloor;
    }
    return tMap;
}

// A wall is read from two layers, its cell and its orientation, so both are written together. A
// second call on the same cell replaces the first, and the far edge, where nX or nY equals the
// map's size, can be set too.
void sSetWall(SMAPFILESOURCE& rtMap, int32_t nX, int32_t nY, uint32_t dwCell, uint32_t nOrientation)
{
    MapFileCell(rtMap.vWalls[0], rtMap, nX, nY) = dwCell;
    MapFileCell(rtMap.vOrientations[0], rtMap, nX, nY) = nOrientation;
}

// A map of 24 by 20 tiles gives 3 columns and rows of 8, 8 and 4 tiles, so nine rooms. Each exit
// cell must raise its flag in the room that holds it and in no other.
TEST_F(DrlgPresetLevelTest, ARegionIsCutIntoRoomsOfEightTilesAndScannedCellsFlagTheirRooms)
{
    SMAPFILESOURCE tMap = sFloorMap(24, 20);
    // 17 / 8 is 2 and 9 / 8 is 1, so the cell lies in room 1 * 3 + 2 = 5.
    sSetWall(tMap, 17, 9, kHiddenWarp, 10);               // an exit toward vis slot 0
    sSetWall(tMap, 23, 19, kHiddenWarp | (2u << 20), 11); // exit 2, in the last grid cell
    UseMap(tMap, "cut");
    // Turns on the scan that finds the exit cells. It has to follow UseMap, which takes the row.
    Row()->nScan = 1;
    SDRLGLEVEL* ptLevel = Generate();
    const SDRLGRECT tRegion = Region(ptLevel)->tCoords;
    EXPECT_EQ(tRegion.nWidth, 24);
    EXPECT_EQ(tRegion.nHeight, 20);

    const std::vector<SDRLGROOM*> vRooms = Rooms(ptLevel);
    ASSERT_EQ(vRooms.size(), 9U);
    for (size_t i = 0; i < vRooms.size(); ++i)
    {
        const int32_t nColumn = static_cast<int32_t>(i % 3);
        const int32_t nRow = static_cast<int32_t>(i / 3);
        const SDRLGRECT& rtRect = vRooms[i]->tTileRect;
        EXPECT_EQ(rtRect.nX, tRegion.nX + nColumn * 8);
        EXPECT_EQ(rtRect.nY, tRegion.nY + nRow * 8);
        EXPECT_EQ(rtRect.nWidth, 8);
        EXPECT_EQ(rtRect.nHeight, nRow == 2 ? 4 : 8) << "the last row is 4 high";
        EXPECT_EQ(vRooms[i]->eType, DRLGROOM_TYPE_PRESET);
        EXPECT_EQ(PresetGetRoomDef(vRooms[i]), 1);
        // Vis slot 1 names the next level, reached without a warp: every room.
        const uint32_t dwExit0 = i == 5 ? DRLGROOM_FLAG_EXIT0 : 0;
        const uint32_t dwExit2 = i == 8 ? DRLGROOM_FLAG_EXIT0 << 2 : 0;
        // DRLGROOM_FLAG_EXIT0 * 7 covers three neighbouring bits, exits 0 to 2, so a flag raised
        // in the wrong room fails as surely as a missing one.
        EXPECT_EQ(vRooms[i]->dwFlags & (DRLGROOM_FLAG_EXIT0 * 7),
                  dwExit0 | (DRLGROOM_FLAG_EXIT0 << 1) | dwExit2)
            << "room " << i;
    }
    EXPECT_STREQ(PresetGetRoomFileName(vRooms[0]), "DATA\\GLOBAL\\TILES\\Test\\cut.km1");
    EXPECT_STREQ(DrlgGetRoomPresetName(vRooms[0]), "DATA\\GLOBAL\\TILES\\Test\\cut.km1");
    // A room added by hand has no preset file, and the name function answers with a word instead
    // of null.
    EXPECT_STREQ(DrlgGetRoomPresetName(katest::AddDrlgRoom(ptLevel, 0, 0, 1, 1)), "None");
}

// Calls the two region steps directly, asking for one room over the whole region: 20 by 12 tiles
// stay together where cutting by 8 would give 3 by 2 rooms. All flags then gather on that room.
TEST_F(DrlgPresetLevelTest, ASingleRoomTakesEveryFlagOfItsRegion)
{
    SMAPFILESOURCE tMap = sFloorMap(20, 12);
    sSetWall(tMap, 19, 11, kHiddenWarp, 10);
    UseMap(tMap, "single");
    Row()->nScan = 1;
    Row()->nPopulate = 0;
    SDRLGLEVEL* ptLevel = DrlgGetLevel(m_ptDrlg, LEVEL_HEARTHOLD);
    SSEED tSeed{};
    SeedInit(&tSeed, 5);
    SPRESETREGION* ptRegion = PresetAddMapRegion(ptLevel, 1, &ptLevel->tTileRect, &tSeed);
    // 0x4 is handed in from outside and must come out beside the flags that the region adds
    // itself.
    SDRLGROOM* ptRoom = PresetBuildRegionRooms(ptLevel, ptRegion, 0x4, 1);
    ASSERT_NE(ptRoom, nullptr);
    EXPECT_EQ(ptLevel->nRooms, 1);
    EXPECT_EQ(ptRoom->tTileRect.nWidth, 20);
    EXPECT_NE(ptRoom->dwFlags & DRLGROOM_FLAG_EXIT0, 0U);
    EXPECT_NE(ptRoom->dwFlags & DRLGROOM_FLAG_NOSPAWN, 0U);
    EXPECT_NE(ptRoom->dwFlags & DRLGROOM_FLAG_OUTDOORS, 0U) << "the town preset is outdoors";
    EXPECT_NE(ptRoom->dwFlags & 0x4, 0U);
}

// Unit positions count 5 to a tile, so two rooms of 8 tiles meet at 40: x 39 stays in the left
// room, x 40 becomes 0 in the right one.
TEST_F(DrlgPresetLevelTest, UnitsGoToTheRoomTheyStandInRelativeToIt)
{
    SMAPFILESOURCE tMap = sFloorMap(16, 8);
    tMap.vUnits = {{UNIT_OBJECT, 151, 39, 12, 0}, {UNIT_OBJECT, 152, 40, 12, 0}, {UNIT_MONSTER, 0, 7, 7, 0}};
    // The path is given at 7, 7, where the monster stands; that shared position ties the two
    // together.
    tMap.vPaths = {{7, 7, {{10, 12, 1}, {20, 22, 2}}}};
    UseMap(tMap, "units");
    SDRLGLEVEL* ptLevel = Generate();
    // The units wait in the region's list until the rooms are built, which hands each to its room.
    // That is why the region's list must be empty at the end.
    BuildAll(ptLevel);
    const std::vector<SDRLGROOM*> vRooms = Rooms(ptLevel);
    ASSERT_EQ(vRooms.size(), 2U);
    // The level's origin in unit positions, 5 to a tile. Path steps are checked against it, not
    // against the room: step 20, 22 becomes nX + 20, nY + 22.
    const int32_t nX = ptLevel->tTileRect.nX * 5;
    const int32_t nY = ptLevel->tTileRect.nY * 5;

    const SPRESETUNIT* ptLeft = vRooms[0]->ptPresetUnitFirst;
    ASSERT_NE(ptLeft, nullptr);
    // Collected first and searched afterwards, so the test does not depend on the order of the
    // list.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> vSeen;
    for (const SPRESETUNIT* ptUnit = ptLeft; ptUnit != nullptr; ptUnit = ptUnit->ptNext)
    {
        vSeen.emplace_back(ptUnit->eType, ptUnit->nX, ptUnit->nY);
        if (ptUnit->eType == UNIT_MONSTER)
        {
            ASSERT_NE(ptUnit->ptPath, nullptr);
            ASSERT_EQ(ptUnit->ptPath->nSteps, 2);
            EXPECT_EQ(ptUnit->ptPath->ptSteps[1].nX, nX + 20) << "path steps stay level-absolute";
            EXPECT_EQ(ptUnit->ptPath->ptSteps[1].nY, nY + 22);
        }
    }
    EXPECT_EQ(vSeen.size(), 2U);
    EXPECT_NE(std::ranges::find(vSeen, std::make_tuple(int32_t{UNIT_OBJECT}, 39, 12)), vSeen.end());
    ASSERT_NE(vRooms[1]->ptPresetUnitFirst, nullptr);
    EXPECT_EQ(vRooms[1]->ptPresetUnitFirst->nX, 0)
        << "a unit on the shared edge belongs to the room on the right";
    EXPECT_EQ(vRooms[1]->ptPresetUnitFirst->ptNext, nullptr);
    EXPECT_EQ(Region(ptLevel)->ptUnitFirst, nullptr);
}

// The copy has a step array of its own. PresetTakeList moves the pointer and nulls its source, so
// the list keeps one owner and is freed once, through ptTaken.
TEST_F(DrlgPresetLevelTest, PresetPathsAreCopiedTakenAndFreed)
{
    SPRESETPATHSTEP atSteps[] = {{1, 2, 3}, {2, 4, 5}};
    const SPRESETPATH tPath{2, atSteps};
    SPRESETPATH* ptCopy = PresetCopyUnitList(m_hPool, &tPath);
    ASSERT_NE(ptCopy, nullptr);
    ASSERT_EQ(ptCopy->nSteps, 2);
    EXPECT_NE(ptCopy->ptSteps, atSteps);
    EXPECT_EQ(ptCopy->ptSteps[1].nY, 5);
    SPRESETPATH* ptTaken = nullptr;
    EXPECT_EQ(PresetTakeList(&ptCopy, &ptTaken), ptTaken);
    EXPECT_EQ(ptCopy, nullptr);
    PresetFreeUnitList(m_hPool, ptTaken);
    EXPECT_EQ(PresetCopyUnitList(m_hPool, nullptr), nullptr);
}

// The 64-bit offset is added to the unit and to its path steps: 3 + 100 is 103 and step x 10 + 100
// is 110. If one sum leaves the 32-bit range, the whole copy fails with null.
TEST_F(DrlgPresetLevelTest, AUnitCopiedIntoTheLevelNeverWrapsItsPosition)
{
    SPRESETPATHSTEP atSteps[] = {{1, 10, 20}};
    SPRESETPATH tPath{1, atSteps};
    SPRESETUNIT tUnit{};
    tUnit.eType = UNIT_OBJECT;
    tUnit.nX = 3;
    tUnit.nY = 4;
    tUnit.ptPath = &tPath;
    SPRESETUNIT* ptMoved = PresetCopyUnit(m_hPool, &tUnit, 100, -50);
    ASSERT_NE(ptMoved, nullptr);
    EXPECT_EQ(ptMoved->nX, 103);
    EXPECT_EQ(ptMoved->nY, -46);
    EXPECT_EQ(ptMoved->ptPath->ptSteps[0].nX, 110);
    EXPECT_EQ(ptMoved->ptPath->ptSteps[0].nY, -30);
    PresetFreeUnit(m_hPool, ptMoved);
    // The unit fits at the edge of the 32-bit range; its path step would not.
    EXPECT_EQ(PresetCopyUnit(m_hPool, &tUnit, int64_t{INT32_MAX} - 3, 0), nullptr);
    // 4 + (INT32_MIN - 5) is INT32_MIN - 1, one too low. The int64_t is needed, as the subtraction
    // would overflow in 32 bits.
    EXPECT_EQ(PresetCopyUnit(m_hPool, &tUnit, 0, int64_t{INT32_MIN} - 5), nullptr) << "nor the unit";
    // Without its path the unit passes at both ends: 3 + (INT32_MAX - 3) is exactly INT32_MAX and
    // 4 + (INT32_MIN - 4) exactly INT32_MIN.
    tUnit.ptPath = nullptr;
    ptMoved = PresetCopyUnit(m_hPool, &tUnit, int64_t{INT32_MAX} - 3, int64_t{INT32_MIN} - 4);
    ASSERT_NE(ptMoved, nullptr);
    EXPECT_EQ(ptMoved->nX, INT32_MAX);
    EXPECT_EQ(ptMoved->nY, INT32_MIN);
    PresetFreeUnit(m_hPool, ptMoved);
}

TEST_F(DrlgPresetLevelTest, MarkersAndPopAreasAreCollectedFromTheScan)
{
    SMAPFILESOURCE tMap = sFloorMap(16, 16);
    sSetWall(tMap, 3, 2, kPopMarker | (2u << 8), 10);   // pop style 8, fading style 2
    sSetWall(tMap, 9, 6, kPopMarker | (2u << 8), 11);   // its second corner
    // Style 8 with 4 ORed in is 12, because the bit of 4 is clear in 8.
    sSetWall(tMap, 5, 12, kPopMarker | (4u << 20), 10); // style 12: a pop with one marker
    sSetWall(tMap, 1, 1, kPositionMarker | (3u << 8), 10);
    sSetWall(tMap, 2, 1, 0x81F00001 | (1u << 8), 10); // style 31, sequence 1
    UseMap(tMap, "pops");
    Row()->nScan = 1;
    // Leaves space for exactly the two pop areas of this map; one more than nPops is a data error,
    // as MapsThatDoNotFitTheirLevelAreDataErrorsNamingTheFile shows.
    Row()->nPops = 2;
    SDRLGLEVEL* ptLevel = Generate();
    const SPRESETREGION* ptRegion = Region(ptLevel);
    const SDRLGRECT& rtRegion = ptRegion->tCoords;
    ASSERT_EQ(ptRegion->nPops, 2);
    EXPECT_EQ(ptRegion->pnPopIds[0], 1);
    EXPECT_EQ(ptRegion->pnPopStyles[0], 2);
    EXPECT_EQ(ptRegion->ptPopRects[0].nX, rtRegion.nX + 3);
    EXPECT_EQ(ptRegion->ptPopRects[0].nY, rtRegion.nY + 2);
    // Both corner markers belong to the area: 9 - 3 + 1 = 7 wide and 6 - 2 + 1 = 5 high.
    EXPECT_EQ(ptRegion->ptPopRects[0].nWidth, 7);
    EXPECT_EQ(ptRegion->ptPopRects[0].nHeight, 5);
    EXPECT_EQ(ptRegion->pnPopIds[1], 2);
    EXPECT_EQ(ptRegion->ptPopRects[1].nX, rtRegion.nX) << "the second corner of a lone marker is 0, 0";
    // From column 0 to the marker at 5, both included, makes 6.
    EXPECT_EQ(ptRegion->ptPopRects[1].nWidth, 6);
    ASSERT_EQ(ptLevel->nMarkers, 2);
    EXPECT_EQ(ptLevel->tMarkers[0].nKind, 3);
    EXPECT_EQ(ptLevel->tMarkers[0].nX, rtRegion.nX + 1);
    // The kind is not the bare sequence for both styles: style 30 with sequence 3 gives 3, style
    // 31 with sequence 1 gives 6.
    EXPECT_EQ(ptLevel->tMarkers[1].nKind, 6);
}

TEST_F(DrlgPresetLevelTest, MapsThatDoNotFitTheirLevelAreDataErrorsNamingTheFile)
{
    struct SCASE
    {
        const char* szName;
        int32_t nMarkers;
        int32_t nPopStyles;
        int32_t nRegionWidth; // 0: the map's
        const char* szWhy;
    };
    // "small" asks for 40 tiles from a map of 36. "huge" asks for 300: 300 / 8 rounds up to 38,
    // and 38 * 38 = 1444 rooms pass the limit of 1024. Its map is too small as well, so the room
    // count has to be the reported reason.
    const SCASE atCases[] = {
        {"small", 0, 0, 40, "smaller than its region"},
        {"markers", 33, 0, 0, "more than 32 position markers"},
        {"popstyles", 0, 2, 0, "more pop areas than its preset's Pops"},
        {"huge", 0, 0, 300, "more than 1024 rooms"},
    };
    for (const SCASE& rtCase : atCases)
    {
        SCOPED_TRACE(rtCase.szName);
        SMAPFILESOURCE tMap = sFloorMap(36, 36);
        for (int32_t i = 0; i < rtCase.nMarkers; ++i)
        {
            sSetWall(tMap, i, 0, kPositionMarker, 10);
        }
        for (int32_t i = 0; i < rtCase.nPopStyles; ++i)
        {
            // Adding i to the style field gives styles 8 and 9, two pop areas against an nPops of
            // 1.
            sSetWall(tMap, i, 1, kPopMarker + (static_cast<uint32_t>(i) << 20), 10);
        }
        UseMap(tMap, rtCase.szName);
        Row()->nScan = 1;
        Row()->nPops = 1;
        if (rtCase.nRegionWidth != 0)
        {
            // Has to come after UseMap, which copies the map's own size into the row.
            Row()->nSizeX = rtCase.nRegionWidth;
            Row()->nSizeY = rtCase.nRegionWidth;
        }
        // The text is a regular expression: a dot stands for each backslash of the path, which
        // would otherwise need escaping.
        const std::string sExpected =
            std::string("Map file 'DATA.GLOBAL.TILES.Test.") + rtCase.szName + ".km1'.*" + rtCase.szWhy;
        // Generate() runs in a child process and ends there, so the level in this process stays
        // ungenerated and the next case can use it again.
        EXPECT_DEATH(Generate(), sExpected);
        m_oRow.reset();
    }
}

TEST_F(DrlgPresetLevelTest, AnUnreadableMapGeneratesNothing)
{
    // A real map is written only so that UseMap fills the row; after that each slot is pointed at
    // a file that does not exist.
    UseMap(sFloorMap(8, 8), "present");
    for (char* szFile : Row()->szFile)
    {
        std::snprintf(szFile, TILE_PATH_FIELD_SIZE, "%s", "DATA\\GLOBAL\\TILES\\Test\\missing.km1");
    }
    SDRLGLEVEL* ptLevel = Generate();
    EXPECT_EQ(ptLevel->nRooms, 0);
    EXPECT_EQ(ptLevel->ptRoomFirst, nullptr);
    EXPECT_EQ(DrlgGetLevel(DungeonGetActDrlg(Act(0)), LEVEL_HEARTHOLD)->nRooms, 0) << "an act starting there";

    // Loaded only when the first room is prepared: that room builds no tiles.
    Row()->nPops = 0;
    // A new act, because the town of m_ptDrlg has already been through generation. With nPops at 0
    // the room is cut from the row's size of 8 by 8 without reading the map, hence one room here
    // and none above.
    SDRLGLEVEL* ptOther = DrlgGetLevel(DungeonGetActDrlg(Act(0, LEVEL_ID_NONE)), LEVEL_HEARTHOLD);
    DrlgGenerateLevel(ptOther);
    ASSERT_EQ(ptOther->nRooms, 1);
    EXPECT_EQ(DrlgEnsureActiveRoom(ptOther->ptRoomFirst), nullptr) << "no tiles, no active room";
    // The tile record exists with both counts at 0, so a reader of ptTiles meets an empty room and
    // not a null.
    ASSERT_NE(ptOther->ptRoomFirst->ptTiles, nullptr);
    EXPECT_EQ(ptOther->ptRoomFirst->ptTiles->nWalls + ptOther->ptRoomFirst->ptTiles->nFloors, 0);
}

TEST_F(DrlgPresetLevelTest, AMapNamingMoreTileFilesThanItHoldsIsReportedWithItsLevelAndGeneratesNothing)
{
    // The count says two names where the map holds one: the words after the
    // name would be read as a second one, and the layers from the wrong place.
    SMAPFILESOURCE tMap = sFloorMap(8, 8);
    tMap.vTileFiles = {"Act1/floor.kt1"};
    std::vector<uint8_t> vImage = MapFileBuildImage(tMap);
    // The count follows five words of 4 bytes, so it starts at byte 20.
    constexpr size_t kNameCountAt = 5 * 4;
    // Changes only the lowest byte, which turns a little-endian 1 into 2 while the single name
    // behind it stays as it was.
    vImage[kNameCountAt] = 2;
    UseImage(vImage, tMap, "names");
    // Has to exist before Generate() to catch both messages, the one about the malformed file and
    // the one that names the level.
    const katest::LogCapture tLog;
    SDRLGLEVEL* ptLevel = Generate();
    EXPECT_EQ(ptLevel->nRooms, 0);
    EXPECT_EQ(
        tLog.Count("Map file 'DATA\\GLOBAL\\TILES\\Test\\names.km1' is malformed: a tile-file name count"),
        1u);
    EXPECT_EQ(tLog.Count("Level 1: map file 'DATA\\GLOBAL\\TILES\\Test\\names.km1' gives nothing"), 1u);
}

TEST_F(DrlgPresetLevelTest, ACornerCellYieldsTheCornerAndItsCompanion)
{
    SMAPFILESOURCE tMap = sFloorMap(8, 8);
    // Orientation 3 is a corner: this one cell yields two wall records at 3, 3, the corner itself
    // and its companion of orientation 4.
    sSetWall(tMap, 3, 3, kWall, 3);
    sSetWall(tMap, 4, 3, kWall, 1);
    UseMap(tMap, "corner");
    SDRLGLEVEL* ptLevel = Generate();
    BuildAll(ptLevel);
    SDRLGROOM* ptRoom = ptLevel->ptRoomFirst;
    ASSERT_NE(ptRoom->ptTiles, nullptr);
    std::vector<std::tuple<int32_t, int32_t, int32_t>> vWalls;
    for (const SDRLGTILE* ptWall : Walls(ptRoom))
    {
        vWalls.emplace_back(ptWall->nTileX, ptWall->nTileY, ptWall->nOrientation);
        ASSERT_NE(ptWall->hTile, nullptr);
        EXPECT_EQ(KaCMPGetTileSequence(ptWall->hTile), 0);
    }
    // Compares the order too: the companion comes straight after its corner, before the wall of
    // the next cell.
    EXPECT_EQ(vWalls, (std::vector<std::tuple<int32_t, int32_t, int32_t>>{{3, 3, 3}, {3, 3, 4}, {4, 3, 1}}));
    // The only room of the level has no neighbour to take its far edges, so it gets 9 * 9 floors.
    EXPECT_EQ(ptRoom->ptTiles->nFloors, 81) << "every cell up to the far edges has a floor";
    EXPECT_NE(ptRoom->ptLogicalRoomInfo, nullptr);
}

TEST_F(DrlgPresetLevelTest, BlankFloorsFillTheEmptyCellsInsideTheRoomHidden)
{
    SMAPFILESOURCE tMap = MapFileNewSource(18, 8, 8);
    MapFileCell(tMap.vFloors[0], tMap, 2, 2) = kFloor;
    MapFileCell(tMap.vFloors[0], tMap, 3, 3) = 0x1E00102; // a blank floor of the map: hidden too
    UseMap(tMap, "blank");
    Row()->nFillBlanks = 1;
    SDRLGLEVEL* ptLevel = Generate();
    BuildAll(ptLevel);
    const SDRLGTILES* ptTiles = ptLevel->ptRoomFirst->ptTiles;
    ASSERT_EQ(ptTiles->nFloors, 64) << "the cells inside the room, not its extra edge";
    int nBlank = 0;
    for (int32_t i = 0; i < ptTiles->nFloors; ++i)
    {
        const SDRLGTILE& rtFloor = ptTiles->ptFloors[i];
        EXPECT_LT(rtFloor.nTileX, 8);
        // Only the floor at 2, 2 may be visible; the map's own blank at 3, 3 must be hidden like
        // the filled ones.
        const bool bShown = rtFloor.nTileX == 2 && rtFloor.nTileY == 2;
        EXPECT_EQ((rtFloor.dwFlags & DRLGTILE_FLAG_HIDDEN) != 0, !bShown);
        ASSERT_NE(rtFloor.hTile, nullptr);
        nBlank += KaCMPGetTileStyle(rtFloor.hTile) == TILECELL_STYLE_BLANK ? 1 : 0;
    }
    // 62 filled cells and the map's own blank make 63; the floor at 2, 2 is the last of the 64.
    EXPECT_EQ(nBlank, 63);
}

TEST_F(DrlgPresetLevelTest, ARaritySumOfZeroPicksTheFirstTileAndRarityZeroIsNeverDrawnOtherwise)
{
    SDRLGROOM* ptRoom = katest::AddDrlgRoom(DrlgGetLevel(m_ptDrlg, LEVEL_HEARTHOLD), 0, 0, 8, 8);
    auto sTile = [](int32_t nSequence, int32_t nRarity)
    {
        SKACMPTILE tTile{};
        tTile.nOrientation = 1;
        tTile.nStyle = 5;
        tTile.nSequence = nSequence;
        tTile.nRarity = nRarity;
        return tTile;
    };
    // Sequence 0 gets two tiles of rarity 0, so its sum is 0. Sequence 1 gets rarities 0, 3 and 0,
    // so only its middle tile can be drawn.
    const std::vector<uint8_t> vImage =
        TileFileBuildImage({sTile(0, 0), sTile(0, 0), sTile(1, 0), sTile(1, 3), sTile(1, 0)});
    ASSERT_EQ(KaCMPLoadTileImage(&ptRoom->tTileLibrary, vImage.data(), vImage.size(), "choice"), 1);
    HKACMPTILE ahTiles[DRLGTILE_MAX_CANDIDATES];
    ASSERT_EQ(KaCMPFindTiles(&ptRoom->tTileLibrary, 1, 5, 0, ahTiles, DRLGTILE_MAX_CANDIDATES), 2);
    // A copy by value, to show that choosing from a sum of 0 leaves the room's seed alone.
    const SSEED tBefore = ptRoom->tSeed;
    EXPECT_EQ(RoomTileChoose(ptRoom, 1, 0x500000), ahTiles[0]);
    EXPECT_EQ(ptRoom->tSeed.dwLow, tBefore.dwLow) << "no draw";
    ASSERT_EQ(KaCMPFindTiles(&ptRoom->tTileLibrary, 1, 5, 1, ahTiles, DRLGTILE_MAX_CANDIDATES), 3);
    // Repeated, so that a tile of rarity 0 cannot slip through by one lucky draw. The cell
    // 0x500100 is style 5, sequence 1.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(RoomTileChoose(ptRoom, 1, 0x500100), ahTiles[1]);
    }
    EXPECT_EQ(RoomTileChoose(ptRoom, 7, 0x500100), nullptr) << "neither the tile nor the fallback";
}

// A plain TEST, since merging takes two numbers and needs no act. The order of the pair counts: a
// new 1 on an old 2 gives 3, but a new 2 on an old 1 gives 1. The answer -1 means no merge, as for
// 8, 9 and 13, or for a new 1 on an old 0.
TEST(DrlgRoomTileMerge, EdgeOrientationsMergeByTheTable)
{
    struct SCASE
    {
        int32_t nNew;
        int32_t nOld;
        int32_t nMerged;
    };
    const SCASE atCases[] = {
        {1, 5, 1}, {1, 2, 3}, {2, 1, 1},  {5, 6, 6},  {7, 7, 7},    {3, 1, 3},
        {4, 2, 4}, {0, 0, 0}, {8, 1, -1}, {1, 9, -1}, {13, 13, -1}, {1, 0, -1},
    };
    for (const SCASE& rtCase : atCases)
    {
        EXPECT_EQ(RoomTileMergeOrientation(rtCase.nNew, rtCase.nOld), rtCase.nMerged)
            << rtCase.nNew << " against " << rtCase.nOld;
    }
}

TEST_F(DrlgPresetLevelTest, NeighboursShareTheirEdgeTilesAndMergeWallShapes)
{
    SMAPFILESOURCE tMap = sFloorMap(16, 8);
    // Runs up to 8 inclusive: the ninth cell lies on the map's far edge, so the wall has 9 pieces.
    for (int32_t nY = 0; nY <= 8; ++nY)
    {
        sSetWall(tMap, 8, nY, kWall, 2); // a wall along the shared edge
    }
    UseMap(tMap, "shared");
    SDRLGLEVEL* ptLevel = Generate();
    BuildAll(ptLevel);
    const std::vector<SDRLGROOM*> vRooms = Rooms(ptLevel);
    ASSERT_EQ(vRooms.size(), 2U);
    auto sCount = [](const SDRLGROOM* ptRoom, int32_t nTileX)
    {
        return std::ranges::count_if(Walls(ptRoom),
                                     [nTileX](const SDRLGTILE* ptWall) { return ptWall->nTileX == nTileX; });
    };
    // The same map column seen from both rooms: x 8 is the extra edge of the left room and x 0 the
    // first column of the right one. The test leaves open which room holds a piece and fixes only
    // the sum.
    const int64_t nLeft = sCount(vRooms[0], 8);
    const int64_t nRight = sCount(vRooms[1], 0);
    EXPECT_EQ(nLeft + nRight, 9) << "each edge wall exists once";
    // 17 by 9 cells once each make 153 floors; two rooms with a full 9 by 9 each would make 162.
    EXPECT_EQ(vRooms[0]->ptTiles->nFloors + vRooms[1]->ptTiles->nFloors, 9 * 17);
}

TEST_F(DrlgPresetLevelTest, AWarpCellOnTheExtraEdgeMakesNoUnit)
{
    katest::ScopedRow<SLEVELDEF> tTown(DataTablesGetLevelDef(LEVEL_HEARTHOLD));
    tTown->nWarp[0] = 0;
    DrlgGetVisInfo(m_ptDrlg, LEVEL_HEARTHOLD)->nWarp[0] = 0; // the act's layout made its own record
    // The room covers tiles 10 to 17 and 20 to 27, so 18 and 28 below are the first ones past it
    // and 17 is the last one inside.
    SDRLGROOM* ptRoom = katest::AddDrlgRoom(DrlgGetLevel(m_ptDrlg, LEVEL_HEARTHOLD), 10, 20, 8, 8);
    const SWARPDEF* ptDef = DataTablesFindWarpDef(0, 'r');
    EXPECT_FALSE(RoomTileAddWarpUnit(ptRoom, 18, 22, kWall, 11)) << "the right edge";
    EXPECT_FALSE(RoomTileAddWarpUnit(ptRoom, 12, 28, kWall, 11)) << "the bottom edge";
    EXPECT_EQ(ptRoom->ptPresetUnitFirst, nullptr);
    ASSERT_TRUE(RoomTileAddWarpUnit(ptRoom, 17, 22, kWall, 11));
    const SPRESETUNIT* ptUnit = ptRoom->ptPresetUnitFirst;
    ASSERT_NE(ptUnit, nullptr);
    EXPECT_EQ(ptUnit->eType, UNIT_TILE);
    EXPECT_EQ(ptUnit->nClass, 0);
    // The tile's place in the room in unit positions, (17 - 10) * 5 = 35 and (22 - 20) * 5 = 10,
    // with the warp's own offset added.
    EXPECT_EQ(ptUnit->nX, 35 + ptDef->nOffsetX);
    EXPECT_EQ(ptUnit->nY, 10 + ptDef->nOffsetY);
    EXPECT_FALSE(RoomTileAddWarpUnit(ptRoom, 17, 22, kWall | (1u << 20), 11)) << "exit 1 has no warp";
    // The unit is there from the earlier call, so the answer is still true but nothing is added;
    // the two checks below show a list of that one entry.
    EXPECT_TRUE(RoomTileAddWarpUnit(ptRoom, 17, 22, kWall, 11)) << "a rebuilt room finds its unit";
    EXPECT_EQ(ptUnit->ptNext, nullptr);
    EXPECT_EQ(ptRoom->ptPresetUnitFirst, ptUnit);
}

// Moves a position into the pop area and out again. The order of the two updates matters, because
// the fade back starts from the state the first one left.
TEST_F(DrlgPresetLevelTest, APopAreaFadesItsStyleOutWhileThePositionIsInsideAndBackAfter)
{
    SMAPFILESOURCE tMap = sFloorMap(8, 8);
    sSetWall(tMap, 2, 2, kPopMarker, 10); // fades style 0
    sSetWall(tMap, 4, 4, kPopMarker, 10);
    sSetWall(tMap, 3, 3, kWall, 1);
    sSetWall(tMap, 7, 7, kWall, 1); // outside the grown area
    UseMap(tMap, "fade");
    SDRLGLEVEL* ptLevel = Generate();
    BuildAll(ptLevel);
    SDRLGROOM* ptRoom = ptLevel->ptRoomFirst;
    const SDRLGRECT& rtRect = ptRoom->tTileRect;
    // Gives null where no wall stands. The cast at its end keeps both returns of one type, from
    // which the lambda's return type is deduced.
    auto sWallAt = [&](int32_t nX, int32_t nY)
    {
        for (const SDRLGTILE* ptWall : Walls(ptRoom))
        {
            if (ptWall->nTileX == nX && ptWall->nTileY == nY)
            {
                return ptWall;
            }
        }
        return static_cast<const SDRLGTILE*>(nullptr);
    };
    // Asserted here so that the later lines may dereference the result.
    ASSERT_NE(sWallAt(3, 3), nullptr);
    ASSERT_NE(sWallAt(7, 7), nullptr);

    // The position is absolute and counts 5 to a tile, so the room's tile position is added before
    // multiplying. Tile 3, 3 lies between the markers at 2, 2 and 4, 4.
    PresetUpdatePops(ptRoom, (rtRect.nX + 3) * 5, (rtRect.nY + 3) * 5, 0);
    EXPECT_EQ(sWallAt(3, 3)->dwFadeFlags, DRLGTILE_FADE_FOLLOWS);
    EXPECT_EQ(sWallAt(3, 3)->bFadeTo, 0);
    EXPECT_EQ(sWallAt(7, 7)->dwFadeFlags, 0U);
    // A time other than 0 marks the area as entered; leaving it sets the time back to 0, as the
    // last check shows.
    EXPECT_NE(Region(ptLevel)->pnPopTimes[0], 0);

    PresetUpdatePops(ptRoom, (rtRect.nX + 7) * 5, (rtRect.nY + 7) * 5, 0);
    EXPECT_EQ(sWallAt(3, 3)->bFadeFrom, 0);
    EXPECT_EQ(sWallAt(3, 3)->bFadeTo, 255);
    EXPECT_EQ(Region(ptLevel)->pnPopTimes[0], 0);
}

// Every town, in either of its maps, with its chest, well and one waypoint
// (an object whose operate function is the waypoint's).
TEST_F(DrlgPresetLevelTest, EveryTownGeneratesFromItsMapIntoRoomsWithTilesAndUnits)
{
    constexpr int32_t kWaypointOperateFn = 23;
    for (uint8_t bAct = 0; bAct < 5; ++bAct)
    {
        for (const uint32_t dwSeed : {11u, 12u, 13u, 14u})
        {
            SCOPED_TRACE(testing::Message() << "act " << static_cast<int>(bAct) << " seed " << dwSeed);
            // Starts the act in its town, so the allocation itself generates the town and its
            // rooms can be counted without a call to DrlgGenerateLevel.
            SACT* ptAct = DungeonAllocAct(bAct, dwSeed, 0, nullptr, 0, m_hPool, DungeonGetActTownLevel(bAct),
                                          nullptr, nullptr);
            m_vActs.push_back(ptAct);
            SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), DungeonGetActTownLevel(bAct));
            ASSERT_EQ(ptLevel->nRooms, 64) << "a 64 x 64 map in rooms of 8 x 8";
            BuildAll(ptLevel);
            int32_t nUnits = 0;
            int32_t nFloors = 0;
            int32_t nWaypoints = 0;
            for (SDRLGROOM* ptRoom : Rooms(ptLevel))
            {
                ASSERT_NE(ptRoom->ptTiles, nullptr);
                nFloors += ptRoom->ptTiles->nFloors;
                for (const SPRESETUNIT* ptUnit = ptRoom->ptPresetUnitFirst; ptUnit != nullptr;
                     ptUnit = ptUnit->ptNext)
                {
                    ++nUnits;
                    // Looked up for objects only, as nClass is an object class just for those. A
                    // null record counts as no waypoint.
                    const SOBJECTDATA* ptObject =
                        ptUnit->eType == UNIT_OBJECT ? DataTablesGetObjectData(ptUnit->nClass) : nullptr;
                    nWaypoints += ptObject != nullptr && ptObject->nOperateFn == kWaypointOperateFn ? 1 : 0;
                }
            }
            // The far edge cells of these maps hold no floor, so the sum is 4096 and not 65 * 65 =
            // 4225.
            EXPECT_EQ(nFloors, 64 * 64) << "every cell but the empty far edges";
            EXPECT_GE(nUnits, 3) << "the chest, the well and the waypoint";
            EXPECT_EQ(nWaypoints, 1);
            EXPECT_EQ(Region(ptLevel)->ptUnitFirst, nullptr);
        }
    }
}

TEST_F(DrlgPresetLevelTest, TheSameSeedGivesTheSameTilesAndUnitsAndSoDoesARebuild)
{
    // Lists walls, floors and units room by room, so equal results mean the same order as well.
    // Each room must have been built, since ptTiles is read unchecked.
    auto sDescribe = [](SDRLGLEVEL* ptLevel)
    {
        std::vector<TILEKEY> vTiles;
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> vUnits;
        for (SDRLGROOM* ptRoom : Rooms(ptLevel))
        {
            const SDRLGTILES* ptTiles = ptRoom->ptTiles;
            for (int32_t i = 0; i < ptTiles->nWalls; ++i)
            {
                vTiles.push_back(Key(ptRoom, ptTiles->ptWalls[i]));
            }
            for (int32_t i = 0; i < ptTiles->nFloors; ++i)
            {
                vTiles.push_back(Key(ptRoom, ptTiles->ptFloors[i]));
            }
            for (const SPRESETUNIT* ptUnit = ptRoom->ptPresetUnitFirst; ptUnit != nullptr;
                 ptUnit = ptUnit->ptNext)
            {
                vUnits.emplace_back(ptUnit->eType, ptUnit->nClass, ptUnit->nX, ptUnit->nY);
            }
        }
        return std::make_pair(vTiles, vUnits);
    };
    SDRLGLEVEL* ptFirst = DrlgGetLevel(DungeonGetActDrlg(Act(0)), LEVEL_HEARTHOLD);
    SDRLGLEVEL* ptSecond = DrlgGetLevel(DungeonGetActDrlg(Act(0)), LEVEL_HEARTHOLD);
    BuildAll(ptFirst);
    BuildAll(ptSecond);
    const auto tFirst = sDescribe(ptFirst);
    EXPECT_EQ(tFirst, sDescribe(ptSecond));
    // Keeps the comparison above from passing on two empty lists.
    EXPECT_GT(tFirst.first.size(), 4000U);

    // A room released and built again chooses the same tiles.
    SDRLGROOM* ptRoom = ptFirst->ptRoomFirst;
    // Holds keys and not pointers, because the release below takes the tile records away.
    std::vector<TILEKEY> vBefore;
    for (int32_t i = 0; i < ptRoom->ptTiles->nFloors; ++i)
    {
        vBefore.push_back(Key(ptRoom, ptRoom->ptTiles->ptFloors[i]));
    }
    RoomTileReleaseRoom(ptRoom, 0);
    EXPECT_EQ(ptRoom->ptTiles, nullptr);
    // The rebuild has to start from the same random state as the first build, or the chosen floors
    // would differ.
    DrlgEnsureActiveRoom(ptRoom);
    std::vector<TILEKEY> vAfter;
    for (int32_t i = 0; i < ptRoom->ptTiles->nFloors; ++i)
    {
        vAfter.push_back(Key(ptRoom, ptRoom->ptTiles->ptFloors[i]));
    }
    EXPECT_EQ(vBefore, vAfter);
}

TEST_F(DrlgPresetLevelTest, DoorWallsMakeTheDoorUnitsOfTheirLevelOnce)
{
    struct SCASE
    {
        LEVELID eLevel;
        uint32_t dwCell;
        int32_t nOrientation;
        int32_t nTileX; // room-relative
        int32_t eType;  // 0: no unit
        int32_t nClass;
        int32_t nX;
        int32_t nY;
    };
    // Tile 2, 3 of the room is position 10, 15, and the door's shift is added to it: 5, 0 for
    // orientation 9 gives 15, 15; -2, 4 for class 449 gives 8, 19; 1, 2 for class 435 gives 11,
    // 17. At tile 7 x becomes 35 + 5 = 40, which is already outside a room of 8 tiles.
    const SCASE atCases[] = {
        {28, 0x700000, 9, 2, UNIT_OBJECT, 14, 15, 15},    // style 7, orientation 9: dx 5
        {28, 0x700000, 8, 2, UNIT_OBJECT, 13, 10, 20},    // orientation 8: dy 5
        {28, 0x700000, 9, 7, 0, 0, 0, 0},                 // dx 5 leaves the room
        {1, 0x700000, 9, 2, 0, 0, 0, 0},                  // the town has no door table
        {109, 0x300300, 8, 2, UNIT_OBJECT, 449, 8, 19},   // style 3, sequence 3
        {111, 0x200100, 8, 2, UNIT_MONSTER, 435, 11, 17}, // a monster door, mode 1
    };
    for (const SCASE& rtCase : atCases)
    {
        SCOPED_TRACE(rtCase.eLevel);
        // A room of its own for each case, so that its unit list starts empty.
        SDRLGROOM* ptRoom = katest::AddDrlgRoom(DrlgGetLevel(m_ptDrlg, rtCase.eLevel), 40, 50, 8, 8);
        SDRLGTILE tTile{};
        tTile.nOrientation = rtCase.nOrientation;
        RoomTileAddTileUnit(ptRoom, &tTile, rtCase.dwCell, 40 + rtCase.nTileX, 53, rtCase.nOrientation);
        const SPRESETUNIT* ptUnit = ptRoom->ptPresetUnitFirst;
        if (rtCase.eType == 0)
        {
            EXPECT_EQ(ptUnit, nullptr);
            continue;
        }
        ASSERT_NE(ptUnit, nullptr);
        EXPECT_EQ(ptUnit->eType, rtCase.eType);
        EXPECT_EQ(ptUnit->nClass, rtCase.nClass);
        EXPECT_EQ(ptUnit->eMode, rtCase.eType == UNIT_MONSTER ? 1 : 0);
        EXPECT_EQ(ptUnit->nX, rtCase.nX);
        EXPECT_EQ(ptUnit->nY, rtCase.nY);
        EXPECT_NE(tTile.dwFlags & DRLGTILE_FLAG_UNIT_MADE, 0U);
        // The first call left DRLGTILE_FLAG_UNIT_MADE in tTile, so a second call with the same
        // record must leave the room's list alone.
        RoomTileAddTileUnit(ptRoom, &tTile, rtCase.dwCell, 40 + rtCase.nTileX, 53, rtCase.nOrientation);
        EXPECT_EQ(ptRoom->ptPresetUnitFirst, ptUnit) << "the tile's unit is made once";
    }
}

TEST_F(DrlgPresetLevelTest, AnAnimatedPresetGivesItsAnimatedFloorsFramesThatGoWithTheTiles)
{
    SMAPFILESOURCE tMap = sFloorMap(8, 8);
    MapFileCell(tMap.vFloors[0], tMap, 4, 4) = 0x100002; // style 1, sequence 0: an animated floor
    UseMap(tMap, "animated");
    Row()->nAnimate = 1;
    SDRLGLEVEL* ptLevel = Generate();
    BuildAll(ptLevel);
    SDRLGROOM* ptRoom = ptLevel->ptRoomFirst;
    ASSERT_NE(ptRoom->ptTiles, nullptr);
    EXPECT_NE(ptRoom->ptTiles->ptAnimatedFirst, nullptr);
    // The animated floors hang on ptTiles, so releasing the room, which nulls that pointer, takes
    // them along.
    RoomTileReleaseRoom(ptRoom, 0);
    EXPECT_EQ(ptRoom->ptTiles, nullptr);
}

// Whatever the cells hold (wall bits in floor and shadow layers, wall cells
// on room edges filed as floors or shadows, hidden warps and doors), a
// room's build stays within the records its count reserved.
TEST_F(DrlgPresetLevelTest, MapsOfAnyCellsBuildWithinTheRecordsCounted)
{
    constexpr uint32_t kCellBits = 0x8FFF3F8F; // flags, sequences 0..63, styles, layers, hidden
    for (uint32_t nSeed = 1; nSeed <= 200; ++nSeed)
    {
        SCOPED_TRACE(nSeed);
        // The standard fixes the numbers mt19937 gives for a seed, so a seed named in a failure
        // builds the same map again.
        std::mt19937 tRandom(nSeed);
        SMAPFILESOURCE tMap = MapFileNewSource(18, 16, 16, 2, 2);
        // Fills about one cell in nOneIn with random bits limited to kCellBits and clears the
        // rest; dwAlways goes into the filled cells only.
        const auto fnCells = [&tRandom](std::vector<uint32_t>& vLayer, uint32_t nOneIn, uint32_t dwAlways)
        {
            for (uint32_t& rdwCell : vLayer)
            {
                rdwCell = tRandom() % nOneIn == 0 ? (tRandom() & kCellBits) | dwAlways : 0;
            }
        };
        for (auto& vLayer : tMap.vWalls)
        {
            fnCells(vLayer, 3, 0);
        }
        for (auto& vLayer : tMap.vFloors)
        {
            fnCells(vLayer, 2, 0);
        }
        fnCells(tMap.vShadow, 4, TILECELL_SHADOW);
        for (auto& vLayer : tMap.vOrientations)
        {
            for (uint32_t& rdwCell : vLayer)
            {
                // Gives 0 to 19 with no regard to the wall cell, so orientations also fall on
                // empty cells and odd pairs occur.
                rdwCell = tRandom() % 20;
            }
        }
        UseMap(tMap, "cells" + std::to_string(nSeed));
        // Random cells can look like more pop areas or position markers than a map may have, which
        // would end the process, so the scan and the pops are off.
        Row()->nScan = 0;
        Row()->nPops = 0;
        // Each map gets a new act, and with it a town that has not been generated yet.
        SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(Act(0, LEVEL_ID_NONE)), LEVEL_HEARTHOLD);
        DrlgGenerateLevel(ptLevel);
        BuildAll(ptLevel);
        for (const SDRLGROOM* ptRoom : Rooms(ptLevel))
        {
            ASSERT_NE(ptRoom->ptTiles, nullptr);
        }
        m_oRow.reset();
    }
}

} // namespace

} // namespace DrlgPresetLevelTestLocal
