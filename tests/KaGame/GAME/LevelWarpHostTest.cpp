// Warps between the maze levels of an act in a host game. The maze levels
// of an act share their coordinates (every one lies at the act's origin), so
// a point of the level warped to may lie in a room of the level left: the
// player must stand in the level it was warped to all the same. And the
// bundled levels' warp tiles, passed as a client passes them.
#include <gtest/gtest.h>

#include <memory>

#include "KaGame/GAME/Level.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace LevelWarpHostTestLocal
{

namespace
{

using LevelWarpHostTest = katest::QuestHostFixture;

TEST_F(LevelWarpHostTest, AWarpToAnotherMazeLevelLeavesNoPlayerInTheLevelItLeft)
{
    // Seeds whose level-20 arrival lies in a room of level 25, and others.
    for (const int32_t nSeed : {5, 8, 13, 16, 42})
    {
        SCOPED_TRACE(testing::Message() << "seed " << nSeed);
        FixSeed(nSeed);
        std::unique_ptr<katest::ScriptedClient> pClient;
        JoinGame("Warps", "Walker", &pClient);
        for (const LEVELID eLevelId : {25, 20, 24, 21})
        {
            WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
                     { LevelWarpPlayer(ptGame, hPlayer, eLevelId, 0); });
            EXPECT_EQ(PlayerLevel(), eLevelId) << "at once";
            Step(25);
            EXPECT_EQ(PlayerLevel(), eLevelId) << "after a second";
        }
        pClient->Leave();
        SrvPumpNetwork();
        Step(5);
    }
}

// The bundled levels' warps as a client uses them: in the level's warp room
// the player runs up to the warp tile, passes it and stands in the level
// beside, by the tile that leads back; passing that one takes him home.
struct SWARPPAIR
{
    LEVELID eFrom; // its exit to the level beside is the warp
    LEVELID eTo;
    int32_t nSeed;
};

constexpr SWARPPAIR kBundledWarps[] = {
    {9, 10, 11},    // act 1: down into the den
    {47, 48, 12},   // act 2: from the riverbed into the sewers
    {106, 107, 15}, // act 4: from the ash river's piece into the sanctum
};
// Warps whose tile in the upper level a quest object guards: act 3's sealed
// warp and act 5's ritual door and passage take the player down.
constexpr SWARPPAIR kGuardedWarps[] = {
    {94, 95, 13},
    {120, 121, 14},
};

class BundledWarpHostTest : public katest::QuestHostFixture
{
protected:
    // The id of a warp tile standing in the level, 0 when none.
    uint32_t WarpTileIn(LEVELID eLevelId)
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (HUNIT hTile = ptGame->ptWarpTileList; hTile != nullptr; hTile = SUnitGetNextUnit(hTile))
                {
                    if (UnitGetRoom(hTile) != nullptr &&
                        DungeonGetRoomLevelId(UnitGetRoom(hTile)) == eLevelId)
                    {
                        dwId = UnitGetId(hTile);
                    }
                }
            });
        return dwId;
    }
    // Runs up to the level's warp tile and passes it; the level he then stands in.
    LEVELID PassWarpTileIn(LEVELID eLevelId)
    {
        const uint32_t dwTile = WarpTileIn(eLevelId);
        if (dwTile == 0 || !WalkUpTo(UNIT_TILE, dwTile))
        {
            return LEVEL_ID_NONE;
        }
        SendUnitCommand(19, UNIT_TILE, dwTile);
        Step(25);
        return PlayerLevel();
    }
};

TEST_F(BundledWarpHostTest, APlayerPassesAWarpIntoTheLevelBesideAndBack)
{
    for (const SWARPPAIR& rtPair : kBundledWarps)
    {
        SCOPED_TRACE(testing::Message() << "level " << rtPair.eFrom << " to " << rtPair.eTo);
        FixSeed(rtPair.nSeed);
        std::unique_ptr<katest::ScriptedClient> pClient;
        JoinGame("Stairs", "Climber", &pClient);
        // A warp into the level lands in its warp room, the tile beside him.
        ASSERT_TRUE(WarpTo(rtPair.eFrom));
        EXPECT_EQ(PassWarpTileIn(rtPair.eFrom), rtPair.eTo);
        EXPECT_EQ(PassWarpTileIn(rtPair.eTo), rtPair.eFrom) << "the tile he arrived by leads back";
        pClient->Leave();
        SrvPumpNetwork();
        Step(5);
    }
}

// A client clicking a guarded tile stays where he is; from the level below,
// the tile leading up takes him back all the same.
TEST_F(BundledWarpHostTest, AGuardedTileIsPassedOnlyThroughItsObjectButLeadsBackUp)
{
    for (const SWARPPAIR& rtPair : kGuardedWarps)
    {
        SCOPED_TRACE(testing::Message() << "level " << rtPair.eFrom << " to " << rtPair.eTo);
        FixSeed(rtPair.nSeed);
        std::unique_ptr<katest::ScriptedClient> pClient;
        JoinGame("Guard", "Climber", &pClient);
        ASSERT_TRUE(WarpTo(rtPair.eFrom));
        ASSERT_NE(WarpTileIn(rtPair.eFrom), 0u);
        EXPECT_EQ(PassWarpTileIn(rtPair.eFrom), rtPair.eFrom) << "the tile alone takes nobody";
        ASSERT_TRUE(WarpTo(rtPair.eTo));
        EXPECT_EQ(PassWarpTileIn(rtPair.eTo), rtPair.eFrom) << "the way up is free";
        pClient->Leave();
        SrvPumpNetwork();
        Step(5);
    }
}

// Quest 16's sealed warp stands in level 94's exit room beside the lever: shut,
// it takes nobody; the lever opens it, and then it takes the player through
// its room's warp into level 95.
TEST_F(BundledWarpHostTest, TheLeverOpensTheSealedWarpOnToTheLevelBeside)
{
    constexpr LEVELID kSealed = 94;
    constexpr int32_t kSealedWarp = 353;
    constexpr int32_t kLever = 367;
    FixSeed(15);
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Seal", "Opener", &pClient);
    ASSERT_TRUE(WarpTo(kSealed));
    const uint32_t dwWarp = FindUnit(UNIT_OBJECT, kSealedWarp, kSealed);
    const uint32_t dwLever = FindUnit(UNIT_OBJECT, kLever, kSealed);
    ASSERT_NE(dwWarp, 0u) << "the sealed warp stands in the room he arrived in";
    ASSERT_NE(dwLever, 0u);
    const auto Operate = [&](uint32_t dwObject)
    {
        ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwObject));
        SendUnitCommand(19, UNIT_OBJECT, dwObject);
        Step(50);
    };
    Operate(dwWarp);
    EXPECT_EQ(PlayerLevel(), kSealed) << "sealed, it takes nobody";
    Operate(dwLever);
    Operate(dwWarp);
    EXPECT_EQ(PlayerLevel(), 95) << "opened by the lever";
    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
}

} // namespace

} // namespace LevelWarpHostTestLocal
