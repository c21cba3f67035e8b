// Warps between levels: following warp links and the links back, enabling
// them, the rows of a level's exits, the two tile chains, and the room and
// tile point at which a unit enters a level by warp kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgRoomTile.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "KaCommon/DRLG/DrlgTileCells.h"
#include "KaCommon/DRLG/DrlgWarp.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"
#include "support/KaDrlg.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"

namespace
{

// The hollow lair and its level 2 are two maze levels of act 0 joined by
// stairs; the barrow crypt's entries are position markers; its level 2 is
// made a 28 x 28 level that builds no rooms (PlainLevel).
constexpr int32_t kStairs = 1; // lvlwarp 1 fits both directions
constexpr int32_t kCave = 0;   // lvlwarp 0 has a left and a right row
constexpr int32_t kWell = 7;   // objects row used as a level's entry object
constexpr uint8_t kEntrySubClass = 0x40;

class DrlgWarpTest : public katest::DrlgActFixture
{
protected:
    // A server act of the seed, its town generated.
    SACT* Act(uint32_t dwSeed)
    {
        SACT* ptAct = DungeonAllocAct(0, dwSeed, 0, nullptr, 0, m_hPool, LEVEL_HEARTHOLD, nullptr, nullptr);
        m_vActs.push_back(ptAct);
        return ptAct;
    }

    // Makes LEVEL_BARROW_CRYPT_LEVEL_2's row an outdoor level of 28 x 28 tiles at the act's
    // origin, while the row lives.
    static void PlainLevel(SLEVELDEF* ptRow)
    {
        ptRow->nDrlgType = DRLGTYPE_OUTDOOR;
        std::fill(std::begin(ptRow->nSizeX), std::end(ptRow->nSizeX), 28);
        std::fill(std::begin(ptRow->nSizeY), std::end(ptRow->nSizeY), 28);
    }

    // Rooms of the given tile rectangles added to the level, near one another
    // where they touch, each with its active room.
    static std::vector<SDRLGROOM*> Rooms(SACT* ptAct, SDRLGLEVEL* ptLevel,
                                         const std::vector<SDRLGRECT>& vRects)
    {
        std::vector<SDRLGROOM*> vRooms;
        for (const SDRLGRECT& tRect : vRects)
        {
            vRooms.push_back(katest::AddDrlgRoom(ptLevel, tRect.nX, tRect.nY, tRect.nWidth, tRect.nHeight));
        }
        katest::LinkNearRooms(ptLevel);
        for (SDRLGROOM* ptRoom : vRooms)
        {
            katest::BuildActiveRoom(ptAct, ptRoom);
        }
        return vRooms;
    }

    // A warp link from the room to the other room with the lvlwarp row; the
    // room frees it with its other links.
    SDRLGWARP* Link(SDRLGROOM* ptRoom, SDRLGROOM* ptOther, int32_t nWarpId, char cDirection)
    {
        auto* ptWarp =
            static_cast<SDRLGWARP*>(PaluAllocPoolMemory(m_hPool, sizeof(SDRLGWARP), __FILE__, __LINE__));
        ptWarp->ptOtherRoom = ptOther;
        ptWarp->ptDef = DataTablesFindWarpDef(nWarpId, cDirection);
        ptWarp->bEnabled = 1;
        ptWarp->ptNext = ptRoom->ptWarpFirst;
        ptRoom->ptWarpFirst = ptWarp;
        return ptWarp;
    }

    // A preset object of the class at subtile (x, y) of the room.
    void PresetObject(SDRLGROOM* ptRoom, int32_t nClass, int32_t nX, int32_t nY) const
    {
        DrlgAddPresetUnit(ptRoom, m_hPool, UNIT_OBJECT, nClass, 0, nX, nY);
    }
};

TEST_F(DrlgWarpTest, AWarpLeadsToTheRoomBehindItWhenThatRoomLeadsBack)
{
    SACT* ptAct = Act(5);
    SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
    const auto vUpper = Rooms(ptAct, DrlgGetLevel(ptDrlg, LEVEL_HOLLOW_LAIR), {{0, 0, 8, 8}});
    const auto vLower =
        Rooms(ptAct, DrlgGetLevel(ptDrlg, LEVEL_HOLLOW_LAIR_LEVEL_2), {{100, 100, 8, 8}, {120, 100, 8, 8}});
    Link(vUpper[0], vLower[1], kCave, 'l'); // the far room has no link back
    Link(vUpper[0], vLower[0], kStairs, 'b');
    const SDRLGWARP* ptBack = Link(vLower[0], vUpper[0], kStairs, 'b');
    Link(vLower[0], vLower[1], kCave, 'r'); // the first link there leads elsewhere

    int32_t nBackId = -1;
    const SWARPDEF* pctBackDef = nullptr;
    EXPECT_EQ(DrlgFollowWarp(vUpper[0], kStairs, &nBackId, &pctBackDef), vLower[0]->hRoom);
    EXPECT_EQ(nBackId, kStairs);
    EXPECT_EQ(pctBackDef, ptBack->ptDef);
    EXPECT_EQ(DrlgGetWarpLevelId(vUpper[0], kStairs), LEVEL_HOLLOW_LAIR_LEVEL_2);
    EXPECT_EQ(DungeonGetWarpLevelId(vUpper[0]->hRoom, kStairs), LEVEL_HOLLOW_LAIR_LEVEL_2);
    EXPECT_EQ(DungeonGetWarpLevelId(nullptr, kStairs), LEVEL_ID_NONE);

    EXPECT_EQ(DrlgFollowWarp(vUpper[0], kCave, &nBackId, &pctBackDef), nullptr) << "nothing leads back";
    EXPECT_EQ(DrlgFollowWarp(vUpper[0], 2, &nBackId, &pctBackDef), nullptr) << "no link of that id";
    EXPECT_EQ(DrlgFollowWarp(vLower[1], kCave, &nBackId, &pctBackDef), nullptr) << "no links at all";
    EXPECT_EXIT(DrlgGetWarpLevelId(vUpper[0], kCave), ::testing::ExitedWithCode(255), "hDungeonRoomOther");
}

TEST_F(DrlgWarpTest, AWarpUnitFindsTheRowOfItsEnabledLink)
{
    SACT* ptAct = Act(5);
    const auto vRooms =
        Rooms(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HOLLOW_LAIR), {{0, 0, 8, 8}});
    SDRLGROOM* ptRoom = vRooms[0];
    const SDRLGWARP* ptStairs = Link(ptRoom, nullptr, kStairs, 'b');
    const HUNIT hUnit = UnitAllocRecord(m_hPool, UNIT_TILE);
    hUnit->nClass = 0x300 | kStairs; // only the class's low byte names the warp
    EXPECT_EQ(DrlgGetRoomWarpDef(ptRoom, hUnit), ptStairs->ptDef);
    EXPECT_EQ(DrlgGetRoomWarpDef(ptRoom, nullptr), nullptr) << "no unit stands for id 255";
    hUnit->nClass = kCave;
    EXPECT_EQ(DrlgGetRoomWarpDef(ptRoom, hUnit), nullptr);

    hUnit->nClass = kStairs;
    DungeonSetRoomWarpsEnabled(ptRoom->hRoom, 0);
    EXPECT_EQ(DungeonGetRoomWarpDef(ptRoom->hRoom, hUnit), nullptr) << "a disabled link gives no row";
    DrlgSetWarpsEnabled(ptRoom, 1);
    EXPECT_EQ(DungeonGetRoomWarpDef(ptRoom->hRoom, hUnit), ptStairs->ptDef);
    UnitFreeRecord(hUnit);
}

TEST_F(DrlgWarpTest, ShowingOneTileChainOfAWarpHidesTheOther)
{
    SACT* ptAct = Act(5);
    const auto vRooms =
        Rooms(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HOLLOW_LAIR), {{0, 0, 8, 8}});
    SDRLGWARP* ptStairs = Link(vRooms[0], nullptr, kStairs, 'b');
    SDRLGWARP* ptCave = Link(vRooms[0], nullptr, kCave, 'l');
    std::array<SDRLGTILE, 5> atTiles{};
    atTiles[0].ptNext = &atTiles[1]; // the lit chain
    atTiles[2].ptNext = &atTiles[3]; // the normal chain
    ptStairs->ptTilesFirst = &atTiles[0];
    ptStairs->ptTilesSecond = &atTiles[2];
    ptCave->ptTilesSecond = &atTiles[4]; // no lit chain
    const auto sHidden = [&atTiles]()
    {
        std::string sFlags;
        for (const SDRLGTILE& tTile : atTiles)
        {
            sFlags += (tTile.dwFlags & DRLGTILE_FLAG_HIDDEN) != 0 ? 'h' : '-';
        }
        return sFlags;
    };
    DrlgShowWarpTilesFirst(kStairs, vRooms[0]);
    EXPECT_EQ(sHidden(), "--hh-");
    DungeonShowWarpTilesSecond(vRooms[0]->hRoom, kStairs);
    EXPECT_EQ(sHidden(), "hh---");
    DungeonShowWarpTilesFirst(vRooms[0]->hRoom, kCave);
    EXPECT_EQ(sHidden(), "hh---") << "an empty chain is never shown";
    DrlgShowWarpTilesSecond(kCave, vRooms[0]);
    DrlgShowWarpTilesFirst(2, vRooms[0]);
    EXPECT_EQ(sHidden(), "hh---");
}

// The lists a room's warp links hold, each walked at most a bounded number of
// steps: a list that loops is reported, not walked for ever.
std::vector<std::vector<const SDRLGTILE*>> sWarpLists(const SDRLGROOM* ptRoom, size_t nBound)
{
    std::vector<std::vector<const SDRLGTILE*>> vLists;
    for (const SDRLGWARP* ptWarp = ptRoom->ptWarpFirst; ptWarp != nullptr; ptWarp = ptWarp->ptNext)
    {
        for (const SDRLGTILE* ptTile : {ptWarp->ptTilesFirst, ptWarp->ptTilesSecond})
        {
            std::vector<const SDRLGTILE*>& vList = vLists.emplace_back();
            for (; ptTile != nullptr && vList.size() <= nBound; ptTile = ptTile->ptNext)
            {
                vList.push_back(ptTile);
            }
        }
    }
    return vLists;
}

TEST_F(DrlgWarpTest, HiddenWarpCellsPutEachFloorOnOneListOnce)
{
    SACT* ptAct = Act(5);
    katest::ScopedRow<SLEVELDEF> tRow(DataTablesGetLevelDef(LEVEL_HOLLOW_LAIR));
    tRow->nWarp[0] = kStairs; // exit slots 0 and 1: two warps of one floor style
    tRow->nWarp[1] = kCave;
    SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HOLLOW_LAIR);
    SDRLGROOM* ptRoom = katest::AddDrlgRoom(ptLevel, 0, 0, 8, 8);
    Link(ptRoom, nullptr, kStairs, 'b');
    Link(ptRoom, nullptr, kCave, 'l');
    RoomTileLoadFiles(ptRoom);
    RoomTileAllocTiles(ptRoom);
    ptRoom->ptTiles->nFloors = 64;
    RoomTileAllocArrays(ptRoom);
    constexpr uint32_t dwFloor = TILECELL_FLOOR; // style 0, sequence 0
    for (int32_t nX = 0; nX < 4; ++nX)
    {
        RoomTileAddFloor(ptRoom, nullptr, nX, 6, dwFloor, RoomTileChoose(ptRoom, 0, dwFloor));
    }
    // Two hidden cells of the stairs (exit slot 0) and one of the cave (slot
    // 1), all of sequence 0: the floors of style 0 go to their normal lists.
    constexpr uint32_t dwStairsCell = TILECELL_HIDDEN;
    constexpr uint32_t dwCaveCell = TILECELL_HIDDEN | (1u << 20);
    const size_t nBound = static_cast<size_t>(ptRoom->ptTiles->nFloors);
    RoomTileAddWarpFloors(ptRoom, 2, 2, dwStairsCell, 10);
    RoomTileAddWarpFloors(ptRoom, 5, 2, dwStairsCell, 10);
    for (const auto& vList : sWarpLists(ptRoom, nBound))
    {
        ASSERT_LE(vList.size(), 4u * 2u) << "a warp's tile list loops";
    }
    RoomTileAddWarpFloors(ptRoom, 2, 4, dwCaveCell, 10);

    const auto vLists = sWarpLists(ptRoom, nBound);
    std::set<const SDRLGTILE*> tSeen;
    size_t nOnLists = 0;
    for (const auto& vList : vLists)
    {
        ASSERT_LE(vList.size(), nBound) << "a warp's tile list loops";
        nOnLists += vList.size();
        tSeen.insert(vList.begin(), vList.end());
    }
    EXPECT_EQ(tSeen.size(), nOnLists) << "a floor is on one list once";
    EXPECT_EQ(nOnLists, 3u * 4u + 4u) << "four lit floors per cell and the four floors of the room";
    for (const SDRLGTILE& rtFloor : std::span(ptRoom->ptTiles->ptFloors, 4))
    {
        EXPECT_TRUE(tSeen.contains(&rtFloor));
    }
    DrlgShowWarpTilesFirst(kStairs, ptRoom); // ends: every list it walks ends

    SDRLGTILES* ptTiles = ptRoom->ptTiles;
    PaluFreePoolMemory(m_hPool, ptTiles->ptFloors, __FILE__, __LINE__);
    PaluFreePoolMemory(m_hPool, ptTiles, __FILE__, __LINE__);
    ptRoom->ptTiles = nullptr;
}

TEST_F(DrlgWarpTest, AnExitsRowFollowsItsWarpAndTheDirection)
{
    SACT* ptAct = Act(5);
    katest::ScopedRow<SLEVELDEF> tRow(DataTablesGetLevelDef(LEVEL_HOLLOW_LAIR));
    tRow->nWarp[0] = kCave;
    tRow->nWarp[1] = -1;
    SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HOLLOW_LAIR);
    const SWARPDEF* ptLeft = DrlgGetLevelWarpDef(ptLevel, 0, 'l');
    const SWARPDEF* ptRight = DrlgGetLevelWarpDef(ptLevel, 0, 'r');
    ASSERT_NE(ptLeft, nullptr);
    ASSERT_NE(ptRight, nullptr);
    EXPECT_EQ(ptLeft->nId, kCave);
    EXPECT_EQ(ptLeft->szDirection[0], 'l');
    EXPECT_EQ(ptRight->szDirection[0], 'r');
    EXPECT_EQ(DrlgGetLevelWarpDef(ptLevel, 0, DRLG_WARP_BOTH), ptLeft);
    EXPECT_EQ(DrlgGetLevelWarpDef(ptLevel, 1, 'l'), nullptr) << "an exit walked over has no row";
    EXPECT_EQ(DrlgGetLevelWarpDef(ptLevel, 8, 'l'), nullptr);
}

// Markers of a level with a "Position": three of kind 6 and one each of kinds
// 2 and 11, one room a marker column.
class DrlgWarpMarkerTest : public DrlgWarpTest
{
protected:
    void SetUp() override
    {
        DrlgWarpTest::SetUp();
        m_pRow = std::make_unique<katest::ScopedRow<SLEVELDEF>>(DataTablesGetLevelDef(LEVEL_BARROW_CRYPT));
        (*m_pRow)->nPosition = 1;
    }
    void TearDown() override
    {
        m_pRow.reset();
        DrlgWarpTest::TearDown();
    }

    // The level of a new act of the seed with its rooms and markers.
    SDRLGLEVEL* MarkedLevel(uint32_t dwSeed)
    {
        SACT* ptAct = Act(dwSeed);
        SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_BARROW_CRYPT);
        const SDRLGRECT& r = ptLevel->tTileRect;
        Rooms(ptAct, ptLevel, {{r.nX, r.nY, 8, 8}, {r.nX + 8, r.nY, 8, 8}, {r.nX + 16, r.nY, 8, 8}});
        const std::array<SDRLGMARKER, 5> atMarkers = {{
            {r.nX + 2, r.nY + 2, 6},
            {r.nX + 9, r.nY + 2, 2},
            {r.nX + 10, r.nY + 3, 6},
            {r.nX + 17, r.nY + 4, 11},
            {r.nX + 18, r.nY + 5, 6},
        }};
        std::copy(atMarkers.begin(), atMarkers.end(), ptLevel->tMarkers);
        ptLevel->nMarkers = static_cast<int32_t>(atMarkers.size());
        return ptLevel;
    }

    // The index of the marker at the point, -1 for none.
    static int32_t MarkerAt(const SDRLGLEVEL* ptLevel, int32_t nX, int32_t nY)
    {
        for (int32_t nMarker = 0; nMarker < ptLevel->nMarkers; ++nMarker)
        {
            if (ptLevel->tMarkers[nMarker].nX == nX && ptLevel->tMarkers[nMarker].nY == nY)
            {
                return nMarker;
            }
        }
        return -1;
    }

    std::unique_ptr<katest::ScopedRow<SLEVELDEF>> m_pRow;
};

TEST_F(DrlgWarpMarkerTest, TheMarkerPickDependsOnlyOnTheLevelSeed)
{
    std::set<int32_t> tPicked;
    for (uint32_t dwSeed = 1; dwSeed <= 24; ++dwSeed)
    {
        SDRLGLEVEL* ptLevel = MarkedLevel(dwSeed);
        int32_t nX = 0;
        int32_t nY = 0;
        const HROOM hRoom =
            DrlgFindWarpRoom(DungeonGetActDrlg(m_vActs.back()), LEVEL_BARROW_CRYPT, 5, &nX, &nY);
        const int32_t nMarker = MarkerAt(ptLevel, nX, nY);
        EXPECT_TRUE(nMarker == 0 || nMarker == 2 || nMarker == 4) << "a marker of kind 6: " << nMarker;
        ASSERT_NE(hRoom, nullptr);
        EXPECT_TRUE(DungeonTestRoomTile(hRoom, nX, nY)) << "the room at the marker";
        tPicked.insert(nMarker);

        // Another act of the seed whose other levels were asked first.
        SDRLGLEVEL* ptAgain = MarkedLevel(dwSeed);
        SDRLG* ptDrlg = DungeonGetActDrlg(m_vActs.back());
        int32_t nOtherX = 0;
        int32_t nOtherY = 0;
        DrlgFindWarpRoom(ptDrlg, LEVEL_BARROW_CRYPT_LEVEL_2, 0, &nOtherX, &nOtherY);
        int32_t nAgainX = 0;
        int32_t nAgainY = 0;
        DrlgFindWarpRoom(ptDrlg, LEVEL_BARROW_CRYPT, 5, &nAgainX, &nAgainY);
        EXPECT_EQ(MarkerAt(ptAgain, nAgainX, nAgainY), nMarker) << dwSeed;
    }
    EXPECT_EQ(tPicked.size(), 3U) << "over many seeds every matching marker is picked";
}

TEST_F(DrlgWarpMarkerTest, AKindMatchesItselfAndTheAnyKindsTheirGroup)
{
    const std::pair<int32_t, int32_t> atCases[] = {
        {2, 1},  // the one marker of kind 2
        {0, 1},  // any kind of 0..4: the marker of kind 2
        {11, 3}, // the one marker of kind 11
        {10, 0}, // no match: the first marker
        {7, 0},
    };
    for (const auto& [nWarp, nMarker] : atCases)
    {
        SDRLGLEVEL* ptLevel = MarkedLevel(9);
        int32_t nX = -5;
        int32_t nY = -5;
        EXPECT_NE(DrlgFindWarpRoom(DungeonGetActDrlg(m_vActs.back()), LEVEL_BARROW_CRYPT, nWarp, &nX, &nY),
                  nullptr);
        EXPECT_EQ(MarkerAt(ptLevel, nX, nY), nMarker) << "kind " << nWarp;
    }
    SDRLGLEVEL* ptLevel = MarkedLevel(9);
    ptLevel->nMarkers = 0;
    int32_t nX = 0;
    int32_t nY = 0;
    EXPECT_EQ(DrlgFindWarpRoom(DungeonGetActDrlg(m_vActs.back()), LEVEL_BARROW_CRYPT, 6, &nX, &nY), nullptr)
        << "a level without markers has no entry";
    EXPECT_EQ(nX, -1);
    EXPECT_EQ(nY, -1);
}

TEST_F(DrlgWarpMarkerTest, KindThirteenEntersAtTheSpecialRoomsEntryObject)
{
    katest::ScopedRow<SOBJECTDATA> tWell(const_cast<SOBJECTDATA*>(DataTablesGetObjectData(kWell)));
    tWell->nSubClass |= kEntrySubClass;
    SDRLGLEVEL* ptLevel = MarkedLevel(3);
    int32_t nX = 0;
    int32_t nY = 0;
    EXPECT_EQ(DrlgFindWarpRoom(DungeonGetActDrlg(m_vActs.back()), LEVEL_BARROW_CRYPT, DRLGWARP_KIND_SPECIAL,
                               &nX, &nY),
              nullptr)
        << "no special room";

    ptLevel = MarkedLevel(3);
    SDRLGROOM* ptSpecial = ptLevel->ptRoomFirst->ptNextRoom;
    ptSpecial->dwFlags |= 0x20000;
    PresetObject(ptSpecial, kWell, 12, 7);
    PresetObject(ptSpecial, 0, 3, 3); // a chest marks nothing
    EXPECT_EQ(DrlgFindWarpRoom(DungeonGetActDrlg(m_vActs.back()), LEVEL_BARROW_CRYPT, DRLGWARP_KIND_SPECIAL,
                               &nX, &nY),
              ptSpecial->hRoom);
    EXPECT_EQ(nX, ptSpecial->tTileRect.nX + 2);
    EXPECT_EQ(nY, ptSpecial->tTileRect.nY + 1);
}

TEST_F(DrlgWarpTest, OtherLevelsAreEnteredAtTheSpecialRoomThenAWarpExitThenTheCentre)
{
    katest::ScopedRow<SOBJECTDATA> tWell(const_cast<SOBJECTDATA*>(DataTablesGetObjectData(kWell)));
    tWell->nSubClass |= kEntrySubClass;
    katest::ScopedRow<SLEVELDEF> tRow(DataTablesGetLevelDef(LEVEL_BARROW_CRYPT_LEVEL_2));
    PlainLevel(&*tRow);
    tRow->nWarp[0] = -1;
    tRow->nWarp[1] = kStairs;
    enum class EEntry
    {
        Object,
        SpecialCentre,
        WarpExit,
        LevelCentre,
    };
    // Rooms of the 28 x 28 level, the second one the one to enter.
    const std::vector<SDRLGRECT> vRects = {{0, 0, 6, 6}, {20, 20, 6, 6}, {8, 8, 8, 8}};
    for (const EEntry eEntry : {EEntry::Object, EEntry::SpecialCentre, EEntry::WarpExit, EEntry::LevelCentre})
    {
        SACT* ptAct = Act(11);
        SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_BARROW_CRYPT_LEVEL_2);
        ASSERT_EQ(ptLevel->tTileRect.nWidth, 28);
        const auto vRooms = Rooms(ptAct, ptLevel, vRects);
        SDRLGROOM* ptEntry = vRooms[1];
        vRooms[0]->dwFlags |= DRLGROOM_FLAG_EXIT0; // exit 0 is walked over
        switch (eEntry)
        {
        case EEntry::Object:
            PresetObject(ptEntry, kWell, 6, 21);
            [[fallthrough]];
        case EEntry::SpecialCentre:
            ptEntry->dwFlags |= 0x10000;
            vRooms[2]->dwFlags |= DRLGROOM_FLAG_EXIT0 << 1;
            break;
        case EEntry::WarpExit:
            ptEntry->dwFlags |= DRLGROOM_FLAG_EXIT0 << 1;
            break;
        case EEntry::LevelCentre:
            ptEntry = vRooms[2]; // holds tile (28 / 2 - 2, 28 / 2 - 2)
            break;
        }
        int32_t nX = 0;
        int32_t nY = 0;
        EXPECT_EQ(DungeonFindWarpRoom(ptAct, LEVEL_BARROW_CRYPT_LEVEL_2, 0, &nX, &nY), ptEntry->hRoom)
            << static_cast<int>(eEntry);
        const SDRLGRECT& r = ptEntry->tTileRect;
        const std::pair<int32_t, int32_t> tExpected =
            eEntry == EEntry::Object ? std::pair{r.nX + 1, r.nY + 4}
                                     : std::pair{r.nX + r.nWidth / 2, r.nY + r.nHeight / 2};
        EXPECT_EQ(std::pair(nX, nY), tExpected) << static_cast<int>(eEntry);
    }
}

TEST_F(DrlgWarpTest, WithoutAnyMarkOfEntryARoomIsPickedByTheLevelSeed)
{
    katest::ScopedRow<SLEVELDEF> tRow(DataTablesGetLevelDef(LEVEL_BARROW_CRYPT_LEVEL_2));
    PlainLevel(&*tRow);
    std::set<SDRLGROOM*> tPicked;
    for (uint32_t dwSeed = 1; dwSeed <= 16; ++dwSeed)
    {
        SDRLGROOM* ptFirstPick = nullptr;
        for (int nAct = 0; nAct < 2; ++nAct)
        {
            SACT* ptAct = Act(dwSeed);
            SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_BARROW_CRYPT_LEVEL_2);
            const auto vRooms = Rooms(ptAct, ptLevel, {{0, 0, 4, 4}, {20, 0, 4, 4}, {0, 20, 4, 4}});
            int32_t nX = 0;
            int32_t nY = 0;
            const HROOM hRoom = DungeonFindWarpRoom(ptAct, LEVEL_BARROW_CRYPT_LEVEL_2, 0, &nX, &nY);
            ASSERT_NE(hRoom, nullptr);
            SDRLGROOM* ptPick = hRoom->ptDrlgRoom;
            EXPECT_EQ(std::pair(nX, nY), std::pair(ptPick->tTileRect.nX + 2, ptPick->tTileRect.nY + 2));
            const size_t nIndex =
                static_cast<size_t>(std::find(vRooms.begin(), vRooms.end(), ptPick) - vRooms.begin());
            ASSERT_LT(nIndex, vRooms.size());
            if (nAct == 0)
            {
                ptFirstPick = ptPick;
                tPicked.insert(ptPick);
            }
            else
            {
                EXPECT_EQ(ptPick->tTileRect.nX, ptFirstPick->tTileRect.nX)
                    << "the same seed picks the same room";
                EXPECT_EQ(ptPick->tTileRect.nY, ptFirstPick->tTileRect.nY);
            }
        }
    }
    EXPECT_GE(tPicked.size(), 2U);

    katest::LogCapture tLog;
    tRow->nDrlgType = 0; // no generator: the level stays without rooms
    SACT* ptAct = Act(1);
    int32_t nX = 0;
    int32_t nY = 0;
    EXPECT_EQ(DungeonFindWarpRoom(ptAct, LEVEL_BARROW_CRYPT_LEVEL_2, 0, &nX, &nY), nullptr)
        << "a level without rooms";
    EXPECT_EQ(tLog.Count("ptDrlgLevel->ptRoomFirst"), 1U);
    EXPECT_EQ(DungeonFindWarpRoom(ptAct, 5000, 0, &nX, &nY), nullptr) << "no such level";
    EXPECT_EQ(std::pair(nX, nY), std::pair(-1, -1));
}

} // namespace
