// The bundled levels over many seeds: every exit of every level, walked over
// or warped through, is carried by at least one of its rooms, and the level
// it leads to leads back the same way (a warp's partner is a warp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"

namespace
{

constexpr uint32_t kSeeds = 20;
constexpr int32_t kActs = 5;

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

TEST_F(DrlgLevelExitsTest, EveryExitOfEveryBundledLevelIsCarriedByARoomAndLeadsBack)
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

} // namespace
