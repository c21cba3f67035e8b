// The outdoor generators of act indexes 0, 3 and 4: fixed arrangements and
// pieces, the siege's data faults leaving a level without rooms, prisons and
// gates, the wilderness river and paths, and every outdoor level of those
// acts over many seeds (no report, exits joined, same again, pool back).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgOutdoorActs.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTileCells.h"
#include "KaCommon/DRLG/DrlgTileSub.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"
#include "tools/MapFiles/MapFileWriter.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace DrlgOutdoorActsTestLocal
{

namespace
{

constexpr uint32_t kPlayerBlock = 0x1C09;
constexpr int32_t kSubtiles = 5;

class DrlgOutdoorActsTest : public katest::DrlgActFixture
{
protected:
    SDRLG* ActDrlg(uint8_t bAct, uint32_t dwSeed, BOOL bClient = 1)
    {
        SACT* ptAct =
            DungeonAllocAct(bAct, dwSeed, bClient, nullptr, 0, m_hPool, LEVEL_ID_NONE, nullptr, nullptr);
        m_vActs.push_back(ptAct);
        return DungeonGetActDrlg(ptAct);
    }
    SDRLGLEVEL* Generated(uint8_t bAct, uint32_t dwSeed, LEVELID eLevel)
    {
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ActDrlg(bAct, dwSeed), eLevel);
        DrlgGenerateLevel(ptLevel);
        return ptLevel;
    }
    // A yard substitution file of one cluster: the pattern's wall and a
    // variant that makes preset 915.
    std::string WriteYardFile(uint32_t dwPattern)
    {
        SMAPFILESOURCE tSource = MapFileNewSource(18, 4, 1);
        tSource.nSubstType = 1;
        MapFileCell(tSource.vWalls[0], tSource, 0, 0) = dwPattern;
        MapFileCell(tSource.vWalls[0], tSource, 2, 0) = TILECELL_WALL | (49u << 20) | (1u << 8);
        tSource.vClusters.push_back({0, 0, 1, 1, 1});
        const std::vector<uint8_t> vImage = MapFileBuildImage(tSource);
        const std::filesystem::path tPath = sm_pTables->OutputDir() / "DATA/GLOBAL/TILES/Test/Yard.km1";
        std::filesystem::create_directories(tPath.parent_path());
        std::ofstream(tPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(vImage.data()), static_cast<std::streamsize>(vImage.size()));
        return "DATA\\GLOBAL\\TILES\\Test\\Yard.km1";
    }
    // Forgets what a substitution row made, so that its next use loads its
    // file anew.
    static void ResetRow(STILESUB* ptRow)
    {
        DrlgFreeSubstitution(ptRow);
        STILESUBWORK* ptWork = DataTablesGetTileSubWork(ptRow);
        ptWork->~STILESUBWORK();
        new (ptWork) STILESUBWORK{};
    }
};

int32_t sPreset(const SDRLGLEVEL* ptLevel, int32_t nX, int32_t nY)
{
    return DrlgGridGetCell(&OutdoorGetLevel(ptLevel)->tPresets, nX, nY);
}

uint32_t sCellFlags(const SDRLGLEVEL* ptLevel, int32_t nX, int32_t nY)
{
    return static_cast<uint32_t>(DrlgGridGetCell(&OutdoorGetLevel(ptLevel)->tCellFlags, nX, nY));
}

// Every placed preset of the level by its top-left cell.
std::vector<std::tuple<int32_t, int32_t, int32_t>> sPresets(const SDRLGLEVEL* ptLevel)
{
    std::vector<std::tuple<int32_t, int32_t, int32_t>> vPresets;
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
    for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < ptOutdoor->nWidth; ++nX)
        {
            if (sPreset(ptLevel, nX, nY) != 0)
            {
                vPresets.emplace_back(nX, nY, sPreset(ptLevel, nX, nY));
            }
        }
    }
    return vPresets;
}

// The level's cells, presets, rooms and paths in one list of numbers.
std::vector<int32_t> sPicture(const SDRLGLEVEL* ptLevel)
{
    std::vector<int32_t> vPicture;
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
    if (ptOutdoor->tPresets.nWidth > 0)
    {
        for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
        {
            for (int32_t nX = 0; nX < ptOutdoor->nWidth; ++nX)
            {
                vPicture.push_back(sPreset(ptLevel, nX, nY));
                vPicture.push_back(static_cast<int32_t>(sCellFlags(ptLevel, nX, nY)));
            }
        }
    }
    for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        vPicture.insert(vPicture.end(), {ptRoom->tTileRect.nX, ptRoom->tTileRect.nY, ptRoom->tTileRect.nWidth,
                                         ptRoom->tTileRect.nHeight});
    }
    for (const SDRLGVERTEX* ptPath : ptOutdoor->aptPathVertices)
    {
        for (const SDRLGVERTEX* ptVertex = ptPath; ptVertex != nullptr; ptVertex = ptVertex->ptNext)
        {
            vPicture.insert(vPicture.end(), {ptVertex->nX, ptVertex->nY});
        }
        vPicture.push_back(-1);
    }
    return vPicture;
}

// Whether the level's links are joined over the tiles a player may stand
// on: a tile counts when its centre subtile is free of the player's blocking
// bits in its room's collision map; each link is reached through the tiles
// of the level's edge beside the neighbour.
testing::AssertionResult sExitsJoined(SDRLGLEVEL* ptLevel, int* pnJoined)
{
    const SDRLGRECT& rtRect = ptLevel->tTileRect;
    const int32_t nW = rtRect.nWidth;
    const int32_t nH = rtRect.nHeight;
    std::vector<uint8_t> vFree(static_cast<size_t>(nW * nH), 0);
    for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        const HROOM hRoom = DrlgEnsureActiveRoom(ptRoom);
        for (int32_t nY = ptRoom->tTileRect.nY; nY < ptRoom->tTileRect.nY + ptRoom->tTileRect.nHeight; ++nY)
        {
            for (int32_t nX = ptRoom->tTileRect.nX; nX < ptRoom->tTileRect.nX + ptRoom->tTileRect.nWidth;
                 ++nX)
            {
                const int32_t nLX = nX - rtRect.nX;
                const int32_t nLY = nY - rtRect.nY;
                if (nLX >= 0 && nLY >= 0 && nLX < nW && nLY < nH &&
                    CollisionCheckMask(hRoom, nX * kSubtiles + 2, nY * kSubtiles + 2, kPlayerBlock) == 0)
                {
                    vFree[static_cast<size_t>(nLY * nW + nLX)] = 1;
                }
            }
        }
    }
    // The edge tiles of each link.
    std::vector<std::vector<int32_t>> vExits;
    for (const SDRLGLINK* ptLink = OutdoorGetLevel(ptLevel)->ptLinkFirst; ptLink != nullptr;
         ptLink = ptLink->ptNext)
    {
        const SDRLGRECT& rtOther = static_cast<const SDRLGLEVEL*>(ptLink->ptOther)->tTileRect;
        std::vector<int32_t> vTiles;
        for (int32_t nLY = 0; nLY < nH; ++nLY)
        {
            for (int32_t nLX = 0; nLX < nW; ++nLX)
            {
                for (const auto& anStep :
                     {std::array{-1, 0}, std::array{1, 0}, std::array{0, -1}, std::array{0, 1}})
                {
                    if (DrlgRectContains(&rtOther, rtRect.nX + nLX + anStep[0],
                                         rtRect.nY + nLY + anStep[1]) &&
                        vFree[static_cast<size_t>(nLY * nW + nLX)] != 0)
                    {
                        vTiles.push_back(nLY * nW + nLX);
                    }
                }
            }
        }
        if (vTiles.empty())
        {
            return testing::AssertionFailure() << "no free tile toward level "
                                               << static_cast<const SDRLGLEVEL*>(ptLink->ptOther)->eLevelId;
        }
        vExits.push_back(vTiles);
    }
    if (vExits.size() < 2)
    {
        return testing::AssertionSuccess();
    }
    ++*pnJoined;
    std::vector<uint8_t> vSeen(vFree.size(), 0);
    std::vector<int32_t> vQueue = {vExits[0][0]};
    vSeen[static_cast<size_t>(vExits[0][0])] = 1;
    while (!vQueue.empty())
    {
        const int32_t nTile = vQueue.back();
        vQueue.pop_back();
        const int32_t nX = nTile % nW;
        const int32_t nY = nTile / nW;
        for (const auto& anStep : {std::array{-1, 0}, std::array{1, 0}, std::array{0, -1}, std::array{0, 1}})
        {
            const int32_t nX2 = nX + anStep[0];
            const int32_t nY2 = nY + anStep[1];
            const auto nNext = static_cast<size_t>(nY2 * nW + nX2);
            if (nX2 >= 0 && nY2 >= 0 && nX2 < nW && nY2 < nH && vFree[nNext] != 0 && vSeen[nNext] == 0)
            {
                vSeen[nNext] = 1;
                vQueue.push_back(static_cast<int32_t>(nNext));
            }
        }
    }
    for (size_t i = 1; i < vExits.size(); ++i)
    {
        bool bReached = false;
        for (const int32_t nTile : vExits[i])
        {
            bReached = bReached || vSeen[static_cast<size_t>(nTile)] != 0;
        }
        if (!bReached)
        {
            return testing::AssertionFailure() << "exit " << i << " is not reached from exit 0";
        }
    }
    return testing::AssertionSuccess();
}

TEST_F(DrlgOutdoorActsTest, Level108IsItsArrangementWithoutBorders)
{
    constexpr int32_t anArrangement[5][5] = {{836, 836, 836, 836, 836},
                                             {836, 836, 861, 836, 836},
                                             {836, 858, 862, 859, 836},
                                             {836, 836, 860, 836, 836},
                                             {836, 836, 857, 836, 836}};
    const SDRLGLEVEL* ptLevel = Generated(3, 11, 108);
    const auto vPresets = sPresets(ptLevel);
    ASSERT_EQ(vPresets.size(), 25u);
    for (const auto& [nX, nY, nPreset] : vPresets)
    {
        ASSERT_EQ(nX % 3, 0);
        ASSERT_EQ(nY % 3, 0);
        EXPECT_EQ(nPreset, anArrangement[nY / 3][nX / 3]) << nX << ", " << nY;
    }
}

TEST_F(DrlgOutdoorActsTest, Level104TakesItsEntrancePieceWhereTheLayoutFlagSays)
{
    for (const auto& [dwFlag, nY, nOther] : {std::tuple{0x800000u, 4, 1}, std::tuple{0x400000u, 1, 4}})
    {
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ActDrlg(3, 21), 104);
        SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
        ptOutdoor->dwFlags = (ptOutdoor->dwFlags & ~0xC00000u) | dwFlag;
        DrlgGenerateLevel(ptLevel);
        EXPECT_EQ(sPreset(ptLevel, 0, nY), 798) << std::hex << dwFlag;
        EXPECT_NE(sPreset(ptLevel, 0, nOther), 798) << std::hex << dwFlag;
    }
}

TEST_F(DrlgOutdoorActsTest, SiegeDataThatDoesNotFitLeavesTheLevelWithoutRooms)
{
    // Level 110 too narrow for its row, a must-have piece that fits nowhere,
    // and substitutions whose tiles are of another style, or of a sequence
    // the siege translation has no row for.
    int32_t nRows = 0;
    STILESUB* ptYard = TileSubGetKindRows(12, &nRows);
    ASSERT_EQ(nRows, 1);
    const struct
    {
        LEVELID eLevel;
        int32_t nWidenPreset; // 0: the yard row reads another file
        uint32_t dwYardWall;  // of that file; 0: a room substitution file
        const char* szText;
    } atCases[] = {
        {110, 865, 0, "Siege Level is the wrong size"},
        {112, 955, 0, "fAdded || !scppnPresetChart[i].fMustHave"},
        {111, 0, 0, "(nStyle == 48) || (nStyle == 49)"},
        {112, 0, TILECELL_WALL | (48u << 20) | (20u << 8), "a tile outside the siege translation"}};
    for (const auto& rtCase : atCases)
    {
        SCOPED_TRACE(rtCase.szText);
        std::optional<katest::ScopedRow<SPRESETDEF>> tWide;
        std::optional<katest::ScopedRow<STILESUB>> tYard;
        if (rtCase.nWidenPreset != 0)
        {
            tWide.emplace(const_cast<SPRESETDEF*>(PresetFindDef(rtCase.nWidenPreset)));
            (*tWide)->nSizeX = 640;
        }
        else
        {
            tYard.emplace(ptYard);
            ResetRow(ptYard);
            const std::string sFile = rtCase.dwYardWall != 0
                                          ? WriteYardFile(rtCase.dwYardWall)
                                          : "DATA\\GLOBAL\\TILES\\Act1\\Subs\\ShoreRocks.km1";
            std::snprintf(ptYard->szFile, sizeof(ptYard->szFile), "%s", sFile.c_str());
        }
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ActDrlg(4, 31), rtCase.eLevel);
        const katest::PoolBlocks tBlocks = m_tPool.Count();
        katest::LogCapture tLog;
        DrlgGenerateLevel(ptLevel);
        EXPECT_EQ(tLog.Count(rtCase.szText), 1u);
        EXPECT_EQ(tLog.Count("the level is left without rooms"), 1u);
        EXPECT_EQ(ptLevel->ptRoomFirst, nullptr);
        EXPECT_EQ(ptLevel->nRooms, 0);
        DrlgFreeLevelData(DungeonGetActDrlg(m_vActs.back())->hPool, ptLevel, 1);
        EXPECT_TRUE(tBlocks.Unchanged()) << "what was built is freed";
        if (rtCase.nWidenPreset == 0)
        {
            ResetRow(ptYard);
        }
    }
}

TEST_F(DrlgOutdoorActsTest, AnInnerWallMeetingNoBorderPieceStopsWithAReport)
{
    // Nine cells wide, the walk starts on the odd column 7, between the
    // border pieces of the two by two grid: it stops there, and the level
    // is made all the same.
    SDRLGLEVEL* ptLevel = DrlgGetLevel(ActDrlg(4, 41), 111);
    ptLevel->tTileRect.nWidth = 9 * OUTDOOR_CELL_SIZE;
    katest::LogCapture tLog;
    DrlgGenerateLevel(ptLevel);
    EXPECT_EQ(tLog.Count("the inner wall meets a cell that is no border piece; it stops"), 1u);
    EXPECT_EQ(tLog.Count("left without rooms"), 0u);
    EXPECT_GT(ptLevel->nRooms, 0);
}

TEST_F(DrlgOutdoorActsTest, Level111GetsThreePrisonsAndGatesStayAsTheyAre)
{
    for (uint32_t dwSeed = 1; dwSeed <= 100; ++dwSeed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << dwSeed);
        for (const LEVELID eLevel : {111, 112, 117})
        {
            const SDRLGLEVEL* ptLevel = Generated(4, dwSeed, eLevel);
            int nPrisons = 0;
            int nYards = 0;
            for (const auto& [nX, nY, nPreset] : sPresets(ptLevel))
            {
                const bool bYard = (nPreset >= 915 && nPreset <= 938) || (nPreset >= 987 && nPreset <= 1002);
                nPrisons += nPreset >= 931 && nPreset <= 938 ? 1 : 0;
                nYards += bYard ? 1 : 0;
                if ((sCellFlags(ptLevel, nX, nY) & OUTDOOR_CELL_KEEP) != 0)
                {
                    EXPECT_FALSE(bYard) << "a gate cell changed by the substitution at " << nX << ", " << nY;
                }
            }
            EXPECT_GE(nYards, 3) << "level " << eLevel;
            EXPECT_EQ(nPrisons, eLevel == 111 ? 3 : 0) << "level " << eLevel;
        }
    }
}

TEST_F(DrlgOutdoorActsTest, Level17HasOnlyItsBordersExitsAndPiece108)
{
    for (uint32_t dwSeed = 1; dwSeed <= 20; ++dwSeed)
    {
        const SDRLGLEVEL* ptLevel = Generated(0, dwSeed, 17);
        bool bPiece = false;
        for (const auto& [nX, nY, nPreset] : sPresets(ptLevel))
        {
            if (nX == 1 && nY == 1)
            {
                bPiece = nPreset == 108;
                continue;
            }
            EXPECT_TRUE(nPreset >= 4 && nPreset <= 23) << "preset " << nPreset << " at " << nX << ", " << nY;
        }
        EXPECT_TRUE(bPiece);
        EXPECT_EQ(OutdoorGetLevel(ptLevel)->nPaths, 0);
    }
}

TEST_F(DrlgOutdoorActsTest, WildernessRiverBridgePathsAndJitterComeFromTheSeed)
{
    int nRivers = 0;
    int nBridges = 0;
    int nPaths = 0;
    for (uint32_t dwSeed = 1; dwSeed <= 60; ++dwSeed)
    {
        for (const LEVELID eLevel : {3, 4, 5, 6, 7})
        {
            const SDRLGLEVEL* ptFirst = Generated(0, dwSeed, eLevel);
            const SDRLGLEVEL* ptSecond = Generated(0, dwSeed, eLevel);
            ASSERT_EQ(sPicture(ptFirst), sPicture(ptSecond)) << "level " << eLevel << " seed " << dwSeed;
            std::set<int32_t> tKinds;
            for (const auto& tPreset : sPresets(ptFirst))
            {
                tKinds.insert(std::get<2>(tPreset));
            }
            nRivers += tKinds.count(26);
            nBridges += tKinds.count(28);
            const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptFirst);
            for (const SDRLGVERTEX* ptPath : ptOutdoor->aptPathVertices)
            {
                nPaths += ptPath != nullptr ? 1 : 0;
            }
        }
    }
    EXPECT_GT(nRivers, 0);
    EXPECT_GT(nBridges, 0);
    EXPECT_GT(nPaths, 0);
}

TEST_F(DrlgOutdoorActsTest, WithoutBendsThereIsNoBendFlagAndNoSwappedRiverEnd)
{
    // Levels 2 and 3 never mark bends; on 4 to 7 a bent outline gets flag
    // 0x20 and exactly one swapped end piece (24 or 25), a plain one neither.
    int nPlain = 0;
    int nBent = 0;
    for (uint32_t dwSeed = 1; dwSeed <= 100; ++dwSeed)
    {
        for (const LEVELID eLevel : {2, 3, 4, 5, 6, 7})
        {
            const SDRLGLEVEL* ptLevel = Generated(0, dwSeed, eLevel);
            const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
            bool bBent = false;
            const SDRLGVERTEX* ptVertex = ptOutdoor->ptOutline;
            do
            {
                bBent = bBent || ptVertex->bFlag != 0;
                ptVertex = ptVertex->ptNext;
            } while (ptVertex != ptOutdoor->ptOutline);
            EXPECT_EQ((ptOutdoor->dwFlags & 0x20) != 0, bBent);
            EXPECT_TRUE(!bBent || eLevel >= 4) << "level " << eLevel;
            int nSwapped = 0;
            for (const auto& tPreset : sPresets(ptLevel))
            {
                nSwapped += std::get<2>(tPreset) == 24 || std::get<2>(tPreset) == 25 ? 1 : 0;
            }
            EXPECT_EQ(nSwapped, bBent ? 1 : 0) << "level " << eLevel << " seed " << dwSeed;
            (bBent ? nBent : nPlain) += 1;
        }
    }
    EXPECT_GT(nPlain, 0);
    EXPECT_GT(nBent, 0);
}

TEST_F(DrlgOutdoorActsTest, ARoadAcrossARoomGivesItsFloorTheRoadTilesOfItsEdges)
{
    // A path straight across a room, three tiles below its top: the road is
    // rows 3 and 4; the upper row sees road below it (mask 107: tile 17), the
    // lower one road above it (mask 214: tile 22).
    SDRLGLEVEL* ptLevel = Generated(0, 5, 2);
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptLevel);
    SDRLGROOM* ptRoom = ptLevel->ptRoomFirst;
    ASSERT_NE(ptRoom, nullptr);
    const SDRLGRECT& rtRoom = ptRoom->tTileRect;
    SDRLGVERTEX tEnd{rtRoom.nX + rtRoom.nWidth + 6, rtRoom.nY + 3, 0, 0, nullptr};
    SDRLGVERTEX tStart{rtRoom.nX - 6, rtRoom.nY + 3, 0, 0, &tEnd};
    SDRLGVERTEX* aptSaved[OUTDOOR_PATHS];
    std::copy(std::begin(ptOutdoor->aptPathVertices), std::end(ptOutdoor->aptPathVertices), aptSaved);
    std::fill(std::begin(ptOutdoor->aptPathVertices), std::end(ptOutdoor->aptPathVertices), nullptr);
    ptOutdoor->aptPathVertices[0] = &tStart;
    SDRLGGRID tRoads{};
    SDRLGGRID tFloors{};
    DrlgGridAlloc(m_hPool, &tFloors, rtRoom.nWidth + 1, rtRoom.nHeight + 1);
    OutdoorWildDrawRoads(ptRoom, &tRoads, &tFloors);
    std::copy(std::begin(aptSaved), std::end(aptSaved), ptOutdoor->aptPathVertices);
    for (int32_t nY = 0; nY < rtRoom.nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < rtRoom.nWidth; ++nX)
        {
            const int32_t nExpected = nY == 3 ? (17 << 8) | 0x82 : (nY == 4 ? (22 << 8) | 0x82 : 0);
            EXPECT_EQ(DrlgGridGetCell(&tFloors, nX, nY), nExpected) << nX << ", " << nY;
        }
    }
    DrlgGridFree(m_hPool, &tRoads);
    DrlgGridFree(m_hPool, &tFloors);
}

TEST_F(DrlgOutdoorActsTest, TwoThreadsRouteTheirPathsAsOneThreadDoes)
{
    // The route search keeps its nodes per thread: levels made on two
    // threads at once match the same levels made one after the other.
    constexpr uint32_t kSeeds = 20;
    std::vector<std::vector<int32_t>> vAlone;
    for (uint32_t dwSeed = 1; dwSeed <= kSeeds; ++dwSeed)
    {
        vAlone.push_back(sPicture(Generated(0, dwSeed, 4 + dwSeed % 4)));
    }
    // Each thread with a pool of its own, as each game has.
    const auto fnWork = [](std::vector<std::vector<int32_t>>* pvPictures)
    {
        const HPALUPOOL hPool = PaluCreatePool("OutdoorActsThread");
        for (uint32_t dwSeed = 1; dwSeed <= kSeeds; ++dwSeed)
        {
            SACT* ptAct = DungeonAllocAct(0, dwSeed, 1, nullptr, 0, hPool, LEVEL_ID_NONE, nullptr, nullptr);
            SDRLGLEVEL* ptLevel = DrlgGetLevel(DungeonGetActDrlg(ptAct), 4 + dwSeed % 4);
            DrlgGenerateLevel(ptLevel);
            pvPictures->push_back(sPicture(ptLevel));
            DungeonFreeAct(ptAct);
        }
        PaluFreePool(hPool);
    };
    std::vector<std::vector<int32_t>> vPictures[2];
    std::thread tFirst(fnWork, &vPictures[0]);
    std::thread tSecond(fnWork, &vPictures[1]);
    tFirst.join();
    tSecond.join();
    EXPECT_EQ(vPictures[0], vAlone);
    EXPECT_EQ(vPictures[1], vAlone);
}

// Every outdoor level of act indexes 0, 3 and 4 over a thousand seeds: no
// report, no two rooms overlapping, its links joined over walkable tiles, the
// same rooms, cells and paths after a release, and the pool back where it
// started.
TEST_F(DrlgOutdoorActsTest, EveryOutdoorLevelOfTheseActsHoldsTogetherOverAThousandSeeds)
{
    const uint32_t kSeeds = katest::PropertySeeds(1000);
    // Walking is the slow part: the sanitizers walk a tenth of these seeds too.
    const uint32_t kWalkedSeeds = katest::PropertySeeds(20);
    int nJoined = 0; // walks over a level with two exits or more
    const struct
    {
        uint8_t bAct;
        std::vector<LEVELID> vLevels;
    } atActs[] = {
        {0, {2, 3, 4, 5, 6, 7, 17}}, {3, {104, 105, 106, 108}}, {4, {110, 111, 112, 117, 126, 130, 131}}};
    for (const auto& rtAct : atActs)
    {
        SDRLG* ptDrlg = ActDrlg(rtAct.bAct, 12345, 0);
        // What a first generation makes for good exists before the pool is
        // counted.
        for (const LEVELID eLevel : rtAct.vLevels)
        {
            DrlgGenerateLevel(DrlgGetLevel(ptDrlg, eLevel));
            DrlgFreeLevelData(ptDrlg->hPool, DrlgGetLevel(ptDrlg, eLevel), 1);
        }
        for (const LEVELID eLevel : rtAct.vLevels)
        {
            SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, eLevel);
            for (uint32_t dwSeed = 1; dwSeed <= kSeeds; ++dwSeed)
            {
                SCOPED_TRACE(testing::Message() << "level " << eLevel << " seed " << dwSeed);
                ptDrlg->dwLevelSeedBase = dwSeed * 2654435761U;
                const katest::PoolBlocks tBlocks = m_tPool.Count();
                katest::LogCapture tLog;
                DrlgGenerateLevel(ptLevel);
                ASSERT_TRUE(tLog.Lines().empty()) << tLog.Lines().front();
                ASSERT_GT(ptLevel->nRooms, 0);
                ASSERT_EQ(katest::FirstRoomOverlap(ptLevel), "");
                const std::vector<int32_t> vFirst = sPicture(ptLevel);
                DrlgFreeLevelData(ptDrlg->hPool, ptLevel, 1);
                DrlgGenerateLevel(ptLevel);
                ASSERT_EQ(sPicture(ptLevel), vFirst);
                DrlgFreeLevelData(ptDrlg->hPool, ptLevel, 1);
                ASSERT_TRUE(tBlocks.Unchanged());
                // The walk over the tiles makes rooms active, which keeps a
                // level until its act ends: it runs in an act of its own.
                if (dwSeed <= kWalkedSeeds)
                {
                    SACT* ptWalkAct = DungeonAllocAct(rtAct.bAct, 12345, 0, nullptr, 0, m_hPool,
                                                      LEVEL_ID_NONE, nullptr, nullptr);
                    SDRLG* ptWalk = DungeonGetActDrlg(ptWalkAct);
                    ptWalk->dwLevelSeedBase = ptDrlg->dwLevelSeedBase;
                    SDRLGLEVEL* ptWalkLevel = DrlgGetLevel(ptWalk, eLevel);
                    DrlgGenerateLevel(ptWalkLevel);
                    EXPECT_EQ(sPicture(ptWalkLevel), vFirst);
                    EXPECT_TRUE(sExitsJoined(ptWalkLevel, &nJoined));
                    DungeonFreeAct(ptWalkAct);
                }
            }
        }
    }
    EXPECT_GE(nJoined, 5 * static_cast<int>(kWalkedSeeds));
}

} // namespace

} // namespace DrlgOutdoorActsTestLocal
