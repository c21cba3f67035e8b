// Server command builders about players: descriptions, joining, portals,
// party members and the broadcasts to every player of a game.
#include <gtest/gtest.h>

#include <cstring>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "support/GameHost.h"
#include "support/PacketReader.h"
#include "support/UnitRulesFixture.h"

namespace
{

using katest::HexBytes;
using katest::ServerCommand;

// Each test works in one game that stays locked from SetUp to TearDown. Player adds the clients,
// the command builders queue into them, and Sent takes the queued bytes back out for comparison.
class SCmdPlayersTest : public katest::UnitRulesTest
{
protected:
    void SetUp() override
    {
        katest::UnitRulesTest::SetUp();
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(m_tHost.CreateGame("players")));
        ASSERT_NE(m_ptGame, nullptr);
    }
    void TearDown() override
    {
        // Asks for the first client again on each pass, since the removal changes the list being
        // walked; the loop ends when the game has no client left. This must come before the
        // unlock, because the removal works on the locked game.
        while (SCLIENT* ptClient = ClientGetFirstOfGame(m_ptGame))
        {
            ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
        }
        SrvUnlockGame(m_ptGame);
        katest::UnitRulesTest::TearDown();
    }

    // A client of the game with a player of the id and name.
    SCLIENT* Player(uint32_t dwClientId, uint32_t dwUnitId, const char* szName, HUNIT* phPlayer = nullptr)
    {
        // Adds the client first, then builds its unit and ties the two together. The name goes to
        // both the client and the unit's player info, so UnitAllocPlayerInfo has to run before
        // UnitSetPlayerName.
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, dwClientId, 1, szName, "", 0, 0);
        HUNIT hPlayer = Unit(UNIT_PLAYER, 1);
        hPlayer->dwUnitId = dwUnitId;
        hPlayer->ptGame = m_ptGame;
        UnitAllocPlayerInfo(hPlayer);
        UnitSetPlayerName(hPlayer, szName);
        // Level 12 is what appears as 0c00 in the expected packets below.
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 12, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        if (phPlayer != nullptr)
        {
            *phPlayer = hPlayer;
        }
        return ptClient;
    }

    static std::vector<ServerCommand> Sent(SCLIENT* ptClient)
    {
        bool bValid = false;
        // Taking the commands also empties the queue, so each call returns only what was queued
        // since the call before. The tests rely on this when they check one client several times.
        std::vector<ServerCommand> vCommands = katest::TakeQueuedCommands(ptClient, &bValid);
        EXPECT_TRUE(bValid);
        return vCommands;
    }

    katest::GameHost m_tHost;
    SGAMEDATA* m_ptGame = nullptr;
};

TEST_F(SCmdPlayersTest, PlayerAssignIsFollowedByItsPartyInfo)
{
    HUNIT hOther = nullptr;
    SCLIENT* ptReceiver = Player(1, 0x11, "Aldric");
    SCLIENT* ptOther = Player(2, 0x04030201, "Brina", &hOther);
    SCmdSendPlayerAssign(ptReceiver, hOther, 0xFFFF, 0x0102, 0x0304);
    // A null unit queues nothing, so both commands counted below come from the first call.
    SCmdSendPlayerAssign(ptReceiver, nullptr, 0, 0, 0);
    EXPECT_TRUE(Sent(ptOther).empty());
    const std::vector<ServerCommand> vSent = Sent(ptReceiver);
    ASSERT_EQ(vSent.size(), 2u);
    // The id 0x04030201 goes out low byte first as 01020304, and the five letters of the name are
    // padded with zeros to 16 bytes.
    EXPECT_EQ(vSent[0], HexBytes("59 01020304 01 4272696e610000000000000000000000 0000 0000"));
    EXPECT_EQ(vSent[1], HexBytes("75 01020304 ffff 0c00 0201 0403"));
}

TEST_F(SCmdPlayersTest, PlayerJoinedCarriesTheOldSaveTexts)
{
    HUNIT hPlayer = nullptr;
    SCLIENT* ptClient = Player(1, 0x04030201, "Aldric", &hPlayer);
    ClientSetOldSaveWord(ptClient, 0x0102);
    // The 'z' stands behind the zero and must not reach the packet.
    const uint8_t bValue[4] = {'a', 'b', 0, 'z'};
    ClientSetOldSaveValue(ptClient, bValue);
    ClientSetOldSaveString(ptClient, "xyz");
    SCmdSendPlayerJoined(ptClient, hPlayer, ptClient, 7);
    std::vector<ServerCommand> vSent = Sent(ptClient);
    ASSERT_EQ(vSent.size(), 1u);
    // 36 + 2 + 3 bytes: the value up to its first zero, then the text.
    EXPECT_EQ(vSent[0],
              HexBytes("5b 2900 01020304 01 416c6472696300000000000000000000 0c00 0700 0000 0000 0201"
                       "6162 00 78797a 00"));

    // Without a unit: id -1 and class 0xFF.
    SCmdSendPlayerJoined(ptClient, nullptr, nullptr, 0xFFFF);
    // Size 0x24 is 36, the length with both texts empty: only their two zero ends remain. The old
    // save fields come from the third argument, so with null there they are zero although ptClient
    // still holds its own.
    vSent = Sent(ptClient);
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(
        vSent[0],
        HexBytes("5b 2400 ffffffff ff 00000000000000000000000000000000 0000 ffff 0000 0000 0000 00 00"));
}

TEST_F(SCmdPlayersTest, PortalOwnerNeedsItsOwner)
{
    HUNIT hOwner = nullptr;
    SCLIENT* ptClient = Player(1, 0x04030201, "Aldric", &hOwner);
    // Without an owner nothing is queued, which leaves one command from the two calls.
    SCmdSendPortalOwner(ptClient, nullptr, 5, 6);
    SCmdSendPortalOwner(ptClient, hOwner, 5, 6);
    const std::vector<ServerCommand> vSent = Sent(ptClient);
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0], HexBytes("82 01020304 416c6472696300000000000000000000 05000000 06000000"));
}

TEST_F(SCmdPlayersTest, BroadcastsReachEveryPlayer)
{
    HUNIT hFirst = nullptr;
    SCLIENT* ptFirst = Player(1, 0x11, "Aldric", &hFirst);
    SCLIENT* ptSecond = Player(2, 0x22, "Brina");
    // This client never gets a player unit, and the broadcasts must pass it by.
    SCLIENT* ptNoUnit = ClientAddToGame(m_ptGame, 3, 1, "Cato", "", 0, 0);
    SCmdBroadcastPartyId(m_ptGame, 0x11, 3);
    SCmdBroadcastRelationFlags(m_ptGame, 0x11, 0x22, 0x0102);
    SCmdBroadcastCorpse(m_ptGame, 1, 0x11, 0x99);
    const std::vector<ServerCommand> vExpected = {HexBytes("8d 11000000 0300"),
                                                  HexBytes("8c 11000000 22000000 0201"),
                                                  HexBytes("8e 01 11000000 99000000")};
    EXPECT_EQ(Sent(ptFirst), vExpected);
    EXPECT_EQ(Sent(ptSecond), vExpected);
    EXPECT_TRUE(Sent(ptNoUnit).empty());

    // The single forms go to the given player's client only.
    SCmdSendPartyId(hFirst, 0x22, 0xFFFF);
    // The first argument picks the receiver and the other arguments fill the packet, so ids of
    // other players can be sent to this client.
    SCmdSendRelationFlags(hFirst, 0x11, 0x22, 4);
    EXPECT_EQ(Sent(ptFirst), (std::vector<ServerCommand>{HexBytes("8d 22000000 ffff"),
                                                         HexBytes("8c 11000000 22000000 0400")}));
    EXPECT_TRUE(Sent(ptSecond).empty());
}

TEST_F(SCmdPlayersTest, PartyMemberUpdatesFollowTheLifeSteps)
{
    HUNIT hMember = nullptr;
    SCLIENT* ptReceiver = Player(1, 0x11, "Aldric");
    Player(2, 0x22, "Brina", &hMember);
    // Life is kept with 8 fraction bits, so 100 << 8 is 100 points. With this maximum, the percent
    // given to fnLife equals the points.
    StatsSetUnitStat(hMember, STAT_MAX_LIFE, 100 << 8, 0);
    auto fnLife = [&](int nPercent)
    {
        StatsSetUnitStat(hMember, STAT_LIFE, nPercent << 8, 0);
        SCmdSendPartyMemberUpdate(ptReceiver, hMember, 1);
        return Sent(ptReceiver);
    };
    // The first update (a new record) goes out; equal life sends nothing.
    EXPECT_EQ(fnLife(100), (std::vector<ServerCommand>{HexBytes("7f 01 6400 22000000 0000")}));
    EXPECT_TRUE(fnLife(100).empty());
    // A change of more than 8 goes at once.
    EXPECT_EQ(fnLife(91).size(), 1u);
    // Smaller changes: the seventh goes out.
    for (int i = 1; i <= 6; ++i)
    {
        // The last life sent is 91, so these six calls with 90 down to 85 differ from it by 1 to 6
        // and are held back. The next call, with 90, differs by only 1 but goes out as the
        // seventh.
        EXPECT_TRUE(fnLife(91 - i).empty()) << i;
    }
    EXPECT_EQ(fnLife(90), (std::vector<ServerCommand>{HexBytes("7f 01 5a00 22000000 0000")}));
    // Not in the receiver's party: nothing.
    StatsSetUnitStat(hMember, STAT_LIFE, 10 << 8, 0);
    // Life 10 is 80 below the last value sent, far over the step of 8, so only the 0 in the last
    // argument can hold this update back.
    SCmdSendPartyMemberUpdate(ptReceiver, hMember, 0);
    EXPECT_TRUE(Sent(ptReceiver).empty());
}

TEST_F(SCmdPlayersTest, OwnedMonsterLifeGoesToItsOwnerOnly)
{
    HUNIT hOwner = nullptr;
    SCLIENT* ptOwner = Player(1, 0x11, "Aldric", &hOwner);
    SCLIENT* ptOther = Player(2, 0x22, "Brina");
    HUNIT hPet = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    hPet->dwUnitId = 0x33;
    StatsSetUnitStat(hPet, STAT_MAX_LIFE, 100 << 8, 0);
    StatsSetUnitStat(hPet, STAT_LIFE, 50 << 8, 0);
    UnitSetOwner(hPet, hOwner);
    SCmdSendPartyMemberUpdate(ptOwner, hPet, 0);
    // The last arguments are the reverse of what a player member would need: the owner gets the
    // update with 0 and the other player gets none with 1. For this pet the owner decides. Its 50
    // of 100 life goes out as 3200.
    SCmdSendPartyMemberUpdate(ptOther, hPet, 1);
    EXPECT_EQ(Sent(ptOwner), (std::vector<ServerCommand>{HexBytes("7f 00 3200 33000000 0000")}));
    EXPECT_TRUE(Sent(ptOther).empty());
}

TEST_F(SCmdPlayersTest, MonsterSkillWithoutClientGoesToItsOwnersClient)
{
    HUNIT hOwner = nullptr;
    SCLIENT* ptOwner = Player(1, 0x11, "Aldric", &hOwner);
    SCLIENT* ptOther = Player(2, 0x22, "Brina");
    HUNIT hPet = SkillUnit(UNIT_MONSTER, MONSTER_KESTREL);
    hPet->dwUnitId = 0x33;
    hPet->ptGame = m_ptGame;
    SkillsSetLevel(hPet, 7, 1, 0, __FILE__, __LINE__);
    // With a null client the receiver has to be found through the unit's owner. The same call is
    // made before and after UnitSetOwner, so the owner is the only thing that changes the outcome.
    SCmdSendUnitSkill(nullptr, hPet, 0, 7);
    EXPECT_TRUE(Sent(ptOwner).empty()); // no owner yet
    UnitSetOwner(hPet, hOwner);
    SCmdSendUnitSkill(nullptr, hPet, 0, 7);
    EXPECT_EQ(Sent(ptOwner), std::vector<ServerCommand>{HexBytes("21 01 00 33000000 0700 01 00 00")});
    EXPECT_TRUE(Sent(ptOther).empty());
}

} // namespace
