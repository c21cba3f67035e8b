// Warps between the maze levels of an act in a host game. The maze levels
// of an act share their coordinates (every one lies at the act's origin), so
// a point of the level warped to may lie in a room of the level left: the
// player must stand in the level it was warped to all the same.
#include <gtest/gtest.h>

#include <memory>

#include "KaGame/GAME/Level.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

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

} // namespace
