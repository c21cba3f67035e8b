// Warps between the maze levels of an act in a host game. The maze levels
// of an act share their coordinates (every one lies at the act's origin), so
// a point of the level warped to may lie in a room of the level left: the
// player must stand in the level it was warped to all the same. And the
// bundled levels' warp tiles, passed as a client passes them; and the
// warps that cannot be made: refused, with the player left as he stood.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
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

// A waypoint opens for a waypoint arrival in its own room only, never for
// one at the same point of another level, whose coordinates another act's
// levels share: in game seed 136 the arrival by level 3's waypoint lies in
// the rectangle of the room of level 109's waypoint. A player who then comes
// to 109 otherwise (here by a plain warp) finds its town waypoint made open,
// not opening, and the field's arrival still waits for the field's waypoint.
TEST_F(LevelWarpHostTest, AWaypointIgnoresAnArrivalAtItsPointInAnotherLevel)
{
    constexpr LEVELID kField = 3;
    constexpr LEVELID kFarTown = 109;
    constexpr int32_t kTownKind = 13;
    FixSeed(136);
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Waypoints", "Traveller", &pClient);
    // The trip a waypoint makes: the warp to the level's waypoint spot, then
    // the arrival recorded.
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            LevelWarpPlayer(ptGame, hPlayer, kField, 0);
            ObjRgnAddWarpArrival(ptGame, hPlayer, UnitGetRoom(hPlayer));
        });
    ASSERT_EQ(PlayerLevel(), kField);
    Step(25);
    WithGame([&](SGAMEDATA* ptGame, HUNIT hPlayer)
             { LevelWarpPlayer(ptGame, hPlayer, kFarTown, kTownKind); });
    ASSERT_EQ(PlayerLevel(), kFarTown);
    uint32_t dwWaypoint = 0;
    for (int nFrame = 0; nFrame < 25 && dwWaypoint == 0; ++nFrame)
    {
        dwWaypoint = FindUnit(UNIT_OBJECT, OBJECT_WAYPOINT, kFarTown);
        if (dwWaypoint == 0)
        {
            Step(1);
        }
    }
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT)
        {
            HUNIT hWaypoint = SUnitFindUnit(ptGame, UNIT_OBJECT, dwWaypoint);
            ASSERT_NE(hWaypoint, nullptr);
            EXPECT_EQ(hWaypoint->nMode, OBJECTMODE_OPENED);
            const SOBJWARPARRIVAL* ptArrival = ObjRgnGetRoot(ptGame)->ptWarpArrivals;
            EXPECT_TRUE(ptArrival != nullptr && ptArrival->ptNext == nullptr) << "the field's arrival waits";
        });
    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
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
    {120, 128, 14},
};

class BundledWarpHostTest : public katest::QuestHostFixture
{
protected:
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
    FixSeed(15);
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Seal", "Opener", &pClient);
    ASSERT_TRUE(WarpTo(LEVEL_COUNCIL_HALL));
    const uint32_t dwWarp = FindUnit(UNIT_OBJECT, OBJECT_A3_SEALED_WARP, LEVEL_COUNCIL_HALL);
    const uint32_t dwLever = FindUnit(UNIT_OBJECT, OBJECT_A3_SEAL_LEVER, LEVEL_COUNCIL_HALL);
    ASSERT_NE(dwWarp, 0u) << "the sealed warp stands in the room he arrived in";
    ASSERT_NE(dwLever, 0u);
    const auto Operate = [&](uint32_t dwObject)
    {
        ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwObject));
        SendUnitCommand(19, UNIT_OBJECT, dwObject);
        Step(50);
    };
    Operate(dwWarp);
    EXPECT_EQ(PlayerLevel(), LEVEL_COUNCIL_HALL) << "sealed, it takes nobody";
    Operate(dwLever);
    Operate(dwWarp);
    EXPECT_EQ(PlayerLevel(), 95) << "opened by the lever";
    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
}

// A warp tile whose warp leads nowhere (no room at its far end) is a tile
// nobody passes: the client's click is ignored and the player stays. With
// the warp leading on again, the same click takes him through.
TEST_F(BundledWarpHostTest, AClickOnAWarpLeadingNowhereIsIgnored)
{
    const SWARPPAIR& rtPair = kBundledWarps[0];
    FixSeed(rtPair.nSeed);
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Nowhere", "Climber", &pClient);
    ASSERT_TRUE(WarpTo(rtPair.eFrom));
    const uint32_t dwTile = WarpTileIn(rtPair.eFrom);
    ASSERT_NE(dwTile, 0u);
    ASSERT_TRUE(WalkUpTo(UNIT_TILE, dwTile));
    // The far ends of the tile room's warps, kept to be put back.
    std::vector<std::pair<SDRLGWARP*, SDRLGROOM*>> vCut;
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT)
        {
            HUNIT hTile = SUnitFindUnit(ptGame, UNIT_TILE, dwTile);
            ASSERT_NE(hTile, nullptr);
            for (SDRLGWARP* ptWarp = UnitGetRoom(hTile)->ptDrlgRoom->ptWarpFirst; ptWarp != nullptr;
                 ptWarp = ptWarp->ptNext)
            {
                vCut.emplace_back(ptWarp, ptWarp->ptOtherRoom);
                ptWarp->ptOtherRoom = nullptr;
            }
        });
    ASSERT_FALSE(vCut.empty());
    SendUnitCommand(19, UNIT_TILE, dwTile);
    Step(25);
    EXPECT_EQ(PlayerLevel(), rtPair.eFrom) << "the click is ignored";
    WithGame(
        [&](SGAMEDATA*, HUNIT)
        {
            for (const auto& [ptWarp, ptOther] : vCut)
            {
                ptWarp->ptOtherRoom = ptOther;
            }
        });
    EXPECT_EQ(PassWarpTileIn(rtPair.eFrom), rtPair.eTo);
    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
}

// The player's spot, or {-1, -1} without a room.
struct SSPOT
{
    int32_t nX;
    int32_t nY;
    bool operator==(const SSPOT&) const = default;
};

class WarpRefusalHostTest : public katest::QuestHostFixture
{
protected:
    SSPOT PlayerSpot()
    {
        SSPOT tSpot{-1, -1};
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                if (UnitGetRoom(hPlayer) != nullptr)
                {
                    tSpot = {UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
                }
            });
        return tSpot;
    }
    // A run command (3) to the point and a second of frames.
    void RunTo(int32_t nX, int32_t nY)
    {
        std::vector<uint8_t> vRun(5, 3);
        SCmdPutWord(vRun.data(), 1, static_cast<uint32_t>(nX));
        SCmdPutWord(vRun.data(), 3, static_cast<uint32_t>(nY));
        SendGame(vRun);
        Step(25);
    }
};

// Level 77's waypoint arrival has no free spot for a player in game seed
// 1004 and has one in 1005: the trip there from the first town by the town's
// waypoint, as a client asks for it, is refused in the one and made in the
// other. A refused player stays where he stood and walks on.
TEST_F(WarpRefusalHostTest, AWaypointTripIntoACrowdedArrivalIsRefused)
{
    struct SCASE
    {
        int32_t nSeed;
        bool bCrowded;
    };
    for (const SCASE& rtCase : {SCASE{1004, true}, SCASE{1005, false}})
    {
        SCOPED_TRACE(testing::Message() << "seed " << rtCase.nSeed);
        FixSeed(rtCase.nSeed);
        std::unique_ptr<katest::ScriptedClient> pClient;
        JoinGame("Crowd", "Traveller", &pClient);
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                uint16_t wWaypoint = 0;
                ASSERT_TRUE(WaypointGetFromLevel(LEVEL_WEBBED_COPSE, &wWaypoint));
                WaypointSet(UnitGetPlayerInfo(hPlayer)->ptWaypointHistory[ptGame->bDifficulty], wWaypoint);
            });
        const uint32_t dwWaypoint = FindUnit(UNIT_OBJECT, OBJECT_WAYPOINT, LEVEL_HEARTHOLD);
        ASSERT_NE(dwWaypoint, 0u);
        ASSERT_TRUE(WalkUpTo(UNIT_OBJECT, dwWaypoint));
        SendUnitCommand(19, UNIT_OBJECT, dwWaypoint);
        Step(30);
        const SSPOT tBefore = PlayerSpot();
        std::vector<uint8_t> vTravel(9, 73);
        SCmdPutDword(vTravel.data(), 1, dwWaypoint);
        SCmdPutWord(vTravel.data(), 5, LEVEL_WEBBED_COPSE);
        SCmdPutWord(vTravel.data(), 7, 0);
        SendGame(vTravel);
        EXPECT_TRUE(StepUntil(SYSBYTE_IN_GAME, 100)) << "the client is in a game again";
        Step(10);
        if (rtCase.bCrowded)
        {
            EXPECT_EQ(PlayerLevel(), LEVEL_HEARTHOLD);
            EXPECT_EQ(PlayerSpot(), tBefore);
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT hPlayer)
                {
                    int32_t nX = 0;
                    int32_t nY = 0;
                    EXPECT_EQ(DungeonFindSpawnLocation(ptGame->ptAct[DrlgGetActNum(LEVEL_WEBBED_COPSE)],
                                                       LEVEL_WEBBED_COPSE, 0, &nX, &nY,
                                                       UnitGetSizeX(hPlayer)),
                              nullptr)
                        << "the arrival has no free spot";
                });
            RunTo(tBefore.nX + 10, tBefore.nY);
            EXPECT_NE(PlayerSpot(), tBefore) << "he walks on in the town";
        }
        else
        {
            EXPECT_EQ(PlayerLevel(), LEVEL_WEBBED_COPSE);
        }
        pClient->Leave();
        SrvPumpNetwork();
        Step(5);
    }
}

// A point below 0 or past 65535 cannot be held by a player's path: a warp
// there fails, and the player stays where he stood, in his room, and runs
// on when his client says so.
TEST_F(WarpRefusalHostTest, AFailedWarpLeavesThePlayerWhereHeStood)
{
    for (const int32_t nSeed : {1, 2, 3})
    {
        SCOPED_TRACE(testing::Message() << "seed " << nSeed);
        FixSeed(nSeed);
        std::unique_ptr<katest::ScriptedClient> pClient;
        JoinGame("Reach", "Walker", &pClient);
        const SSPOT tBefore = PlayerSpot();
        ASSERT_NE(tBefore, (SSPOT{-1, -1}));
        for (const SSPOT tBeyond : {SSPOT{-172, tBefore.nY}, SSPOT{tBefore.nX, 65536 + 20}})
        {
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT hPlayer)
                { EXPECT_FALSE(SUnitWarpUnit(ptGame, hPlayer, nullptr, tBeyond.nX, tBeyond.nY, 0, 0)); });
            Step(5);
            EXPECT_EQ(PlayerLevel(), LEVEL_HEARTHOLD);
            EXPECT_EQ(PlayerSpot(), tBefore);
        }
        RunTo(tBefore.nX + 10, tBefore.nY);
        EXPECT_NE(PlayerSpot(), tBefore) << "he runs on in the town";
        pClient->Leave();
        SrvPumpNetwork();
        Step(5);
    }
}

// A player taken out of every room (as an act change does for a moment) has
// no place to move or aim from: the client's move, skill and position
// commands are refused, and he stays as he is.
TEST_F(WarpRefusalHostTest, MoveAndSkillCommandsOfAPlayerInNoRoomAreRefused)
{
    FixSeed(1);
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Nowhere", "Walker", &pClient);
    const SSPOT tSpot = PlayerSpot();
    HROOM hRoom = nullptr;
    int32_t eMode = -1;
    WithGame(
        [&](SGAMEDATA*, HUNIT hPlayer)
        {
            hRoom = UnitGetRoom(hPlayer);
            eMode = UnitGetMode(hPlayer);
            PathPlaceUnit(hPlayer->hPath, hPlayer, nullptr, 0, 0);
        });
    const auto fnAt = [&](uint8_t bCommand)
    {
        std::vector<uint8_t> vCommand(5, bCommand);
        SCmdPutWord(vCommand.data(), 1, static_cast<uint32_t>(tSpot.nX + 8));
        SCmdPutWord(vCommand.data(), 3, static_cast<uint32_t>(tSpot.nY + 8));
        return vCommand;
    };
    const auto fnOn = [&](uint8_t bCommand)
    {
        std::vector<uint8_t> vCommand(9, bCommand);
        SCmdPutDword(vCommand.data(), 1, UNIT_PLAYER);
        WithGame([&](SGAMEDATA*, HUNIT hPlayer) { SCmdPutDword(vCommand.data(), 5, UnitGetId(hPlayer)); });
        return vCommand;
    };
    for (const std::vector<uint8_t>& vCommand :
         {fnAt(1), fnAt(3), fnAt(5), fnAt(8), fnAt(12), fnAt(15), fnAt(95), fnOn(2), fnOn(4), fnOn(6),
          fnOn(7), fnOn(13), fnOn(14)})
    {
        SCOPED_TRACE(testing::Message() << "command " << static_cast<int>(vCommand[0]));
        SendGame(vCommand);
        Step(2);
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                EXPECT_EQ(UnitGetRoom(hPlayer), nullptr);
                EXPECT_EQ(UnitGetMode(hPlayer), eMode);
            });
    }
    WithGame([&](SGAMEDATA*, HUNIT hPlayer)
             { PathPlaceUnit(hPlayer->hPath, hPlayer, hRoom, tSpot.nX, tSpot.nY); });
    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
}

} // namespace

} // namespace LevelWarpHostTestLocal
