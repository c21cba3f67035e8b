// Monster placement over the bundled world: every room of every field level
// of every act, populated as a game populates it, for several game seeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"

namespace
{

// Few seeds: each builds and fills the whole world once.
constexpr uint32_t kSeeds = 3;
constexpr int32_t kFirstSeed = 2000;
constexpr uint8_t kActs = 5;

struct WorldCounts
{
    int nRooms = 0;
    int nMonsters = 0;
    int nBosses = 0;
    int nMinions = 0;
    int nBursting = 0; // classes that burst when they die
};

// Builds every room of the act's field levels, populates each new room once
// and checks that each unit stands in the room that lists it.
void sFillAndCheckAct(SGAMEDATA* ptGame, uint8_t bAct, WorldCounts* ptCounts)
{
    SACT* ptAct = LevelGetAct(ptGame, bAct);
    ASSERT_NE(ptAct, nullptr);
    for (SDRLGLEVEL* ptLevel = DungeonGetActDrlg(ptAct)->ptLevelFirst; ptLevel != nullptr;
         ptLevel = ptLevel->ptNextLevel)
    {
        if (DrlgIsTownLevel(ptLevel->eLevelId))
        {
            continue;
        }
        if (ptLevel->ptRoomFirst == nullptr)
        {
            DrlgGenerateLevel(ptLevel);
        }
        std::vector<SDRLGRECT> vRects;
        for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            vRects.push_back(ptRoom->tTileRect);
        }
        for (const SDRLGRECT& tRect : vRects)
        {
            DungeonActivateRoomAtTile(ptAct, ptLevel->eLevelId, tRect.nX, tRect.nY, nullptr);
        }
        // The game's frame step: every room built since is filled once.
        for (SROOM* ptRoom = ptAct->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            SrvActivateRoom(ptGame, ptRoom);
        }
        ptAct->bRoomsAdded = 0;
    }
    for (SROOM* ptRoom = ptAct->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        ++ptCounts->nRooms;
        for (HUNIT hUnit = ptRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
        {
            const int32_t nX = UnitGetPosX(hUnit);
            const int32_t nY = UnitGetPosY(hUnit);
            ASSERT_TRUE(DungeonTestCoordsContain(&ptRoom->tCoords, nX, nY))
                << "unit type " << hUnit->eType << " class " << hUnit->nClass << " at " << nX << "," << nY
                << " in level " << DungeonGetRoomLevelId(ptRoom);
            ASSERT_EQ(UnitGetRoom(hUnit), ptRoom);
            if (hUnit->eType == UNIT_MONSTER)
            {
                ++ptCounts->nMonsters;
                ptCounts->nBosses += MonsterTestFlags(hUnit, MONFLAG_UNIQUE) ? 1 : 0;
                ptCounts->nMinions += MonsterTestFlags(hUnit, MONFLAG_MINION) ? 1 : 0;
                const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
                ptCounts->nBursting +=
                    ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_DEATHDMG) ? 1 : 0;
            }
        }
    }
}

TEST(MonsterSpawnWorld, EveryPlacedUnitStandsInTheRoomThatHoldsIt)
{
    const katest::BundledTables tTables;
    WorldCounts tCounts;
    for (uint32_t dwSeed = kFirstSeed; dwSeed < kFirstSeed + kSeeds; ++dwSeed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << dwSeed);
        const int32_t nOldSeed = SrvGetFixedSeed();
        SrvSetFixedSeed(static_cast<int32_t>(dwSeed));
        {
            katest::GameHost tHost;
            SGAMEDATA* ptGame = SrvLockGameByKey(
                SrvGetSlotKey(tHost.CreateGame("World", GAMEFLAG_REQUIRED | GAMEFLAG_EXPANSION)));
            ASSERT_NE(ptGame, nullptr);
            for (uint8_t bAct = 0; bAct < kActs && !testing::Test::HasFatalFailure(); ++bAct)
            {
                SCOPED_TRACE(testing::Message() << "act " << int{bAct});
                sFillAndCheckAct(ptGame, bAct, &tCounts);
            }
            SrvUnlockGame(ptGame);
        }
        SrvSetFixedSeed(nOldSeed);
        if (testing::Test::HasFatalFailure())
        {
            return;
        }
    }
    // The world held the kinds of placement the test is about.
    EXPECT_GT(tCounts.nRooms, 0);
    EXPECT_GT(tCounts.nMonsters, 0);
    EXPECT_GT(tCounts.nBosses, 0);
    EXPECT_GT(tCounts.nMinions, 0);
    EXPECT_GT(tCounts.nBursting, 0);
}

} // namespace
