// The bundled levels over many seeds: every exit of every level, walked over
// or warped through, is carried by at least one of its rooms (a warp by only
// one), and the level it leads to leads back the same way (a warp's partner
// is a warp); and a player can walk out of every town into the level beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace DrlgLevelExitsTestLocal
{

namespace
{

constexpr uint32_t kSeeds = 20;
constexpr int32_t kActs = 5;
constexpr int32_t kSubtiles = 5;
constexpr uint32_t kPlayerBlock = 0x1C09;
// Act seeds for the walk out of town; the last two lay the first act's
// level 2 with plain border cells beside the town's west gate.
constexpr uint32_t kWalkSeeds[] = {1, 2, 3, 4, 15838, 31676};

class DrlgLevelExitsTest : public katest::DrlgActFixture
{
};

// Every level id of the bundled tables by its act.
std::vector<std::vector<LEVELID>> sLevelsByAct()
{
    std::vector<std::vector<LEVELID>> vActs(kActs);
    for (LEVELID eLevel = 1; DataTablesGetLevelDef(eLevel) != nullptr; ++eLevel)
    {
        const int32_t nAct = DrlgGetActNum(eLevel);
        if (nAct >= 0 && nAct < kActs)
        {
            vActs[static_cast<size_t>(nAct)].push_back(eLevel);
        }
    }
    return vActs;
}

// The exits of the level that none of its rooms carries, as text.
std::string sUncarriedExits(SDRLG* ptDrlg, SDRLGLEVEL* ptLevel)
{
    const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlg, ptLevel->eLevelId);
    uint32_t dwCarried = 0;
    for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        dwCarried |= ptRoom->dwFlags & DRLGROOM_FLAG_EXITS;
    }
    std::string sMissing;
    for (int32_t nExit = 0; nExit < DRLG_LEVEL_NEIGHBOURS; ++nExit)
    {
        if (peVis[nExit] != LEVEL_ID_NONE && (dwCarried & (DRLGROOM_FLAG_EXIT0 << nExit)) == 0)
        {
            sMissing += " exit " + std::to_string(nExit) + " (to level " + std::to_string(peVis[nExit]) +
                        ", warp " + std::to_string(DrlgGetLevelWarpId(ptLevel, nExit)) + ")";
        }
    }
    return sMissing;
}

// The warp exits of the level that more than one room carries, as text: the
// level beside links its warp back to one room only.
std::string sWarpExitsCarriedTwice(SDRLGLEVEL* ptLevel)
{
    std::string sTwice;
    for (int32_t nExit = 0; nExit < DRLG_LEVEL_NEIGHBOURS; ++nExit)
    {
        int32_t nRooms = 0;
        for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            nRooms += (ptRoom->dwFlags & (DRLGROOM_FLAG_EXIT0 << nExit)) != 0 ? 1 : 0;
        }
        if (DrlgGetLevelWarpId(ptLevel, nExit) != -1 && nRooms > 1)
        {
            sTwice += " exit " + std::to_string(nExit) + " (" + std::to_string(nRooms) + " rooms)";
        }
    }
    return sTwice;
}

// The exits of the level whose neighbour leads back by no exit of its own
// (a warp by a warp), as text.
std::string sExitsWithoutWayBack(SDRLG* ptDrlg, SDRLGLEVEL* ptLevel)
{
    const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlg, ptLevel->eLevelId);
    std::string sMissing;
    for (int32_t nExit = 0; nExit < DRLG_LEVEL_NEIGHBOURS; ++nExit)
    {
        if (peVis[nExit] == LEVEL_ID_NONE)
        {
            continue;
        }
        const bool bWarp = DrlgGetLevelWarpId(ptLevel, nExit) != -1;
        SDRLGLEVEL* ptOther = DrlgGetLevel(ptDrlg, peVis[nExit]);
        const LEVELID* peBack = DrlgGetLevelVisIds(ptDrlg, peVis[nExit]);
        bool bBack = false;
        for (int32_t nBack = 0; nBack < DRLG_LEVEL_NEIGHBOURS && !bBack; ++nBack)
        {
            bBack = peBack[nBack] == ptLevel->eLevelId && (DrlgGetLevelWarpId(ptOther, nBack) != -1) == bWarp;
        }
        if (!bBack)
        {
            sMissing += " exit " + std::to_string(nExit) + " (to level " + std::to_string(peVis[nExit]) + ")";
        }
    }
    return sMissing;
}

// Rules every edit of the bundled tables must keep (ctest -L rules).
using DrlgLevelExitsRules = DrlgLevelExitsTest;

TEST_F(DrlgLevelExitsRules, EveryExitOfEveryBundledLevelIsCarriedByARoomAndLeadsBack)
{
    const std::vector<std::vector<LEVELID>> vActs = sLevelsByAct();
    int32_t nExitsSeen = 0;
    for (int32_t nAct = 0; nAct < kActs; ++nAct)
    {
        for (uint32_t dwSeed = 1; dwSeed <= kSeeds; ++dwSeed)
        {
            SACT* ptAct = DungeonAllocAct(static_cast<uint8_t>(nAct), dwSeed * 2654435761U, 1, nullptr, 0,
                                          m_hPool, LEVEL_ID_NONE, nullptr, nullptr);
            SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
            for (const LEVELID eLevel : vActs[static_cast<size_t>(nAct)])
            {
                SCOPED_TRACE(testing::Message() << "level " << eLevel << " seed " << dwSeed);
                SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, eLevel);
                DrlgGenerateLevel(ptLevel);
                ASSERT_GT(ptLevel->nRooms, 0);
                EXPECT_EQ(sUncarriedExits(ptDrlg, ptLevel), "");
                EXPECT_EQ(sExitsWithoutWayBack(ptDrlg, ptLevel), "");
                EXPECT_EQ(sWarpExitsCarriedTwice(ptLevel), "");
                const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlg, eLevel);
                for (int32_t nExit = 0; nExit < DRLG_LEVEL_NEIGHBOURS; ++nExit)
                {
                    nExitsSeen += peVis[nExit] != LEVEL_ID_NONE ? 1 : 0;
                }
            }
            DungeonFreeAct(ptAct);
        }
    }
    // Every level but the last of each chain has two exits.
    EXPECT_GT(nExitsSeen, 200 * static_cast<int32_t>(kSeeds));
}

// The rooms of one act's levels never share ground: a released room is kept
// by its act and origin, so two levels over one spot would trade their units.
TEST_F(DrlgLevelExitsRules, NoTwoLevelsOfAnActShareGround)
{
    const std::vector<std::vector<LEVELID>> vActs = sLevelsByAct();
    for (int32_t nAct = 0; nAct < kActs; ++nAct)
    {
        for (uint32_t dwSeed = 1; dwSeed <= 2; ++dwSeed)
        {
            SACT* ptAct = DungeonAllocAct(static_cast<uint8_t>(nAct), dwSeed * 2654435761U, 1, nullptr, 0,
                                          m_hPool, LEVEL_ID_NONE, nullptr, nullptr);
            m_vActs.push_back(ptAct);
            SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
            std::vector<const SDRLGROOM*> vRooms;
            for (const LEVELID eLevel : vActs[static_cast<size_t>(nAct)])
            {
                SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, eLevel);
                if (ptLevel->ptRoomFirst == nullptr)
                {
                    DrlgGenerateLevel(ptLevel);
                }
                for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr;
                     ptRoom = ptRoom->ptNextRoom)
                {
                    vRooms.push_back(ptRoom);
                }
            }
            int nShared = 0;
            for (size_t nA = 0; nA < vRooms.size(); ++nA)
            {
                for (size_t nB = nA + 1; nB < vRooms.size(); ++nB)
                {
                    const SDRLGROOM* ptA = vRooms[nA];
                    const SDRLGROOM* ptB = vRooms[nB];
                    if (ptA->ptDrlgLevel != ptB->ptDrlgLevel &&
                        !DrlgTestRectsApart(&ptA->tTileRect, &ptB->tTileRect, 0) && nShared++ == 0)
                    {
                        ADD_FAILURE()
                            << "act " << nAct << " seed " << dwSeed << ": levels "
                            << ptA->ptDrlgLevel->eLevelId << " and " << ptB->ptDrlgLevel->eLevelId
                            << " share ground at tile " << ptA->tTileRect.nX << ", " << ptA->tTileRect.nY;
                    }
                }
            }
            EXPECT_EQ(nShared, 0) << "act " << nAct << " seed " << dwSeed;
        }
    }
}

// Whether a player standing in the middle of the town can walk, over
// subtiles free of its blocking bits in the rooms' collision maps and from
// room to room only into near rooms (as the game moves units), into the level
// that the town's exit names.
bool sWalksOutOfTown(SDRLG* ptDrlg, LEVELID eTown, LEVELID eNeighbour)
{
    SDRLGLEVEL* ptTown = DrlgGetLevel(ptDrlg, eTown);
    SDRLGLEVEL* ptOther = DrlgGetLevel(ptDrlg, eNeighbour);
    for (SDRLGLEVEL* ptLevel : {ptTown, ptOther})
    {
        // The town comes generated with its act, the level beside it with
        // the town's exit links: generating again would double their rooms.
        if (ptLevel->ptRoomFirst == nullptr)
        {
            DrlgGenerateLevel(ptLevel);
        }
        for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            DrlgEnsureActiveRoom(ptRoom);
        }
    }
    const SDRLGRECT& rtTown = ptTown->tTileRect;
    const SDRLGRECT& rtOther = ptOther->tTileRect;
    const int32_t nX0 = std::min(rtTown.nX, rtOther.nX) * kSubtiles;
    const int32_t nY0 = std::min(rtTown.nY, rtOther.nY) * kSubtiles;
    const int32_t nW = std::max(rtTown.nX + rtTown.nWidth, rtOther.nX + rtOther.nWidth) * kSubtiles - nX0;
    const int32_t nH = std::max(rtTown.nY + rtTown.nHeight, rtOther.nY + rtOther.nHeight) * kSubtiles - nY0;
    // The room of either level at the subtile, null outside both.
    const auto fnRoom = [&](int32_t nX, int32_t nY) -> SDRLGROOM*
    {
        for (SDRLGLEVEL* ptLevel : {ptTown, ptOther})
        {
            SDRLGROOM* ptRoom = DrlgFindLevelRoomAtTile(ptLevel, nX / kSubtiles, nY / kSubtiles);
            if (ptRoom != nullptr && ptRoom->hRoom != nullptr)
            {
                return ptRoom;
            }
        }
        return nullptr;
    };
    // 0 blocked or outside both levels, 1 free in the town, 2 free in the neighbour.
    const auto fnFree = [&](int32_t nX, int32_t nY)
    {
        const SDRLGROOM* ptRoom = fnRoom(nX, nY);
        if (ptRoom == nullptr || CollisionCheckMask(ptRoom->hRoom, nX, nY, kPlayerBlock) != 0)
        {
            return 0;
        }
        return ptRoom->ptDrlgLevel == ptTown ? 1 : 2;
    };
    // A step into another room only reaches a room the game counts as near.
    const auto fnReaches = [&](int32_t nX, int32_t nY, int32_t nToX, int32_t nToY)
    {
        SDRLGROOM* ptFrom = fnRoom(nX, nY);
        SDRLGROOM* ptTo = fnRoom(nToX, nToY);
        return ptFrom == ptTo || std::find(ptFrom->pptRoomsNear, ptFrom->pptRoomsNear + ptFrom->nRoomsNear,
                                           ptTo) != ptFrom->pptRoomsNear + ptFrom->nRoomsNear;
    };
    // The free subtile nearest the town's middle along its middle row.
    int32_t nStartX = (rtTown.nX + rtTown.nWidth / 2) * kSubtiles;
    const int32_t nStartY = (rtTown.nY + rtTown.nHeight / 2) * kSubtiles;
    while (nStartX < (rtTown.nX + rtTown.nWidth) * kSubtiles && fnFree(nStartX, nStartY) != 1)
    {
        ++nStartX;
    }
    std::vector<uint8_t> vSeen(static_cast<size_t>(nW * nH), 0);
    std::deque<std::pair<int32_t, int32_t>> vQueue = {{nStartX, nStartY}};
    while (!vQueue.empty())
    {
        const auto [nX, nY] = vQueue.front();
        vQueue.pop_front();
        const int32_t nKind = fnFree(nX, nY);
        if (nKind == 2)
        {
            return true;
        }
        uint8_t& bSeen = vSeen[static_cast<size_t>((nY - nY0) * nW + (nX - nX0))];
        if (nKind == 0 || bSeen != 0)
        {
            continue;
        }
        bSeen = 1;
        for (const auto& [nDX, nDY] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        {
            if (nX + nDX >= nX0 && nY + nDY >= nY0 && nX + nDX < nX0 + nW && nY + nDY < nY0 + nH &&
                fnFree(nX + nDX, nY + nDY) != 0 && fnReaches(nX, nY, nX + nDX, nY + nDY))
            {
                vQueue.emplace_back(nX + nDX, nY + nDY);
            }
        }
    }
    return false;
}

TEST_F(DrlgLevelExitsTest, APlayerWalksOutOfEveryTownIntoTheLevelBesideIt)
{
    for (uint8_t bAct = 0; bAct < kActs; ++bAct)
    {
        const LEVELID eTown = DungeonGetActTownLevel(bAct);
        for (const uint32_t dwSeed : kWalkSeeds)
        {
            SACT* ptAct = DungeonAllocAct(bAct, dwSeed, 0, nullptr, 0, m_hPool, eTown, nullptr, nullptr);
            m_vActs.push_back(ptAct);
            SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
            const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlg, eTown);
            const LEVELID* peExit = std::find_if(peVis, peVis + DRLG_LEVEL_NEIGHBOURS,
                                                 [](LEVELID eLevel) { return eLevel != LEVEL_ID_NONE; });
            ASSERT_NE(peExit, peVis + DRLG_LEVEL_NEIGHBOURS) << "town " << eTown;
            EXPECT_TRUE(sWalksOutOfTown(ptDrlg, eTown, *peExit))
                << "town " << eTown << " to level " << *peExit << " seed " << dwSeed;
        }
    }
}

} // namespace

} // namespace DrlgLevelExitsTestLocal
