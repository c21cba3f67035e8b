// What a player's client sees of units, and the recent actions it keeps.
#include <gtest/gtest.h>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/UNIT/SUnit.h"
#include "ServerUnitFixture.h"

namespace
{

// Checks two things kept per client: whether it sees a unit, which follows the client list of the
// unit's room, and a fixed set of frame stamps for recent actions. ClientOf ties a player and a
// new client together in both directions; the tests then change room lists or the frame counter
// and read the result back. The frame counter is set by hand, so the age of every stamp is exact.
class ClientSightTest : public katest::ServerUnitFixture
{
protected:
    void TearDown() override
    {
        // Each removal changes which client comes first, so the loop ends once the game has none
        // left.
        while (SCLIENT* ptClient = ClientGetFirstOfGame(m_ptGame))
        {
            ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
        }
    }
    SCLIENT* ClientOf(HUNIT hPlayer)
    {
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, UnitGetId(hPlayer) + 100, 1, "Player", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        return ptClient;
    }
};

TEST_F(ClientSightTest, AClientSeesUnitsOfTheRoomsItIsListedIn)
{
    HUNIT hPlayer = Player(0);
    SCLIENT* ptClient = ClientOf(hPlayer);
    HUNIT hNear = Monster(0);
    HUNIT hFar = Monster(2);
    DungeonAddRoomClient(Room(0), ptClient);
    EXPECT_TRUE(ClientCanSeeUnit(hNear, ptClient));
    EXPECT_FALSE(ClientCanSeeUnit(hFar, ptClient));
    EXPECT_FALSE(ClientCanSeeUnit(hNear, nullptr));
    DungeonRemoveRoomClient(Room(0), ptClient);
    EXPECT_FALSE(ClientCanSeeUnit(hNear, ptClient));
    UnitRemoveFromRoomAny(hNear);
    EXPECT_FALSE(ClientCanSeeUnit(hNear, ptClient));
}

TEST_F(ClientSightTest, FiveRecentActionsFillTheWindowAndTheOldestIsReplaced)
{
    HUNIT hPlayer = Player(0);
    SCLIENT* ptClient = ClientOf(hPlayer);
    m_ptGame->dwFrame = 10'000;
    for (int i = 0; i < CLIENT_RECENT_ACTIONS; ++i)
    {
        EXPECT_FALSE(ClientCountRecentActions(m_ptGame, hPlayer)) << i;
        ClientAddRecentAction(m_ptGame, hPlayer);
        m_ptGame->dwFrame += 100;
    }
    // The loop stamped 10,000 to 10,400 in steps of 100 and left the frame at 10,500, so no slot
    // is free or old.
    EXPECT_TRUE(ClientCountRecentActions(m_ptGame, hPlayer));
    // All five are recent: nothing is stamped.
    ClientAddRecentAction(m_ptGame, hPlayer);
    EXPECT_EQ(ptClient->dwRecentActions[0], 10'000u);
    // The first stamp is exactly the window old: still recent.
    m_ptGame->dwFrame = 10'000 + CLIENT_RECENT_ACTION_WINDOW;
    EXPECT_TRUE(ClientCountRecentActions(m_ptGame, hPlayer));
    ClientAddRecentAction(m_ptGame, hPlayer);
    EXPECT_EQ(ptClient->dwRecentActions[0], 10'000u);
    // One frame later it is old and is overwritten.
    ++m_ptGame->dwFrame;
    EXPECT_FALSE(ClientCountRecentActions(m_ptGame, hPlayer));
    ClientAddRecentAction(m_ptGame, hPlayer);
    EXPECT_EQ(ptClient->dwRecentActions[0], m_ptGame->dwFrame);
    EXPECT_EQ(ptClient->dwRecentActions[1], 10'100u);
    // Slot 0 is fresh again and slot 1 is the window minus 99 frames old, so all five count as
    // recent.
    EXPECT_TRUE(ClientCountRecentActions(m_ptGame, hPlayer));
}

} // namespace
