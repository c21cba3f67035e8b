// Parties: ids, joining and leaving, walks over the members, gold sharing;
// relations between players and hostility.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/UNIT/Friendly.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/DeathTests.h"
#include "support/BundledTables.h"
#include "support/KaDrlg.h"
#include "support/UnitGame.h"
#include "support/PacketReader.h"

namespace
{

constexpr int32_t kGoldLimit = 10000; // the purse of a level 1 player

class PartyTest : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    void SetUp() override
    {
        m_ptGame = m_tGame.Game();
        m_hTown = m_tGame.Rooms()[0];
        SACT* ptAct = m_ptGame->ptAct[0];
        m_hField = katest::BuildRoomGrid(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), 2), 1, 1, 8)[0];
    }
    void TearDown() override
    {
        while (SCLIENT* ptClient = ClientGetFirstOfGame(m_ptGame))
        {
            ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
        }
    }

    // A level 1 player standing in the room (none: in no room), listed in
    // the game.
    HUNIT Player(HROOM hRoom, int32_t nGold = 0)
    {
        const HROOM hPlace = hRoom != nullptr ? hRoom : m_hTown;
        const int32_t nOffset = 2 * ++m_nPlaced;
        HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hPlace->tCoords.nX + nOffset, hPlace->tCoords.nY + 2,
                                       m_ptGame, hPlace, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        StatsAllocUnitList(hPlayer, 0, nullptr, nullptr);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 1, 0);
        StatsSetUnitStat(hPlayer, STAT_GOLD, nGold, 0);
        if (hRoom == nullptr)
        {
            UnitRemoveFromRoomAny(hPlayer);
        }
        return hPlayer;
    }
    // Frees the player as the game does: his party, relations and target
    // list go with him.
    void FreePlayer(HUNIT hPlayer) { SUnitFreeUnit(m_ptGame, hPlayer); }
    // A client of the game playing the player.
    SCLIENT* ClientOf(HUNIT hPlayer)
    {
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, UnitGetId(hPlayer) + 100, 1, "Player", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        return ptClient;
    }
    static std::vector<katest::ServerCommand> Sent(SCLIENT* ptClient)
    {
        bool bValid = false;
        std::vector<katest::ServerCommand> vCommands = katest::TakeQueuedCommands(ptClient, &bValid);
        EXPECT_TRUE(bValid);
        return vCommands;
    }
    // A new party of the players.
    uint16_t Party(std::initializer_list<HUNIT> tMembers)
    {
        const uint16_t wPartyId = PartyCreateParty(m_ptGame);
        for (HUNIT hMember : tMembers)
        {
            PartyAddMember(m_ptGame, wPartyId, hMember);
        }
        return wPartyId;
    }
    static int32_t Gold(HUNIT hPlayer) { return StatsGetUnitStat(hPlayer, STAT_GOLD, 0); }
    std::vector<HUNIT> MembersInLevel(HUNIT hPlayer)
    {
        std::vector<HUNIT> vMembers;
        PartyIterateMembersInLevel(
            m_ptGame, hPlayer,
            [](SGAMEDATA*, HUNIT hMember, void* pData)
            { static_cast<std::vector<HUNIT>*>(pData)->push_back(hMember); },
            &vMembers);
        return vMembers;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::UnitGame m_tGame{1, 1};
    SGAMEDATA* m_ptGame = nullptr;
    HROOM m_hTown = nullptr;
    HROOM m_hField = nullptr;
    int32_t m_nPlaced = 0;
};

TEST_F(PartyTest, IdsStartAtThreeAndTheSearchGoesOnFromTheLastOne)
{
    HUNIT hA = Player(m_hTown);
    HUNIT hB = Player(m_hTown);
    EXPECT_EQ(PartyCreateParty(m_ptGame), 3);
    EXPECT_EQ(Party({hA, hB}), 4);
    EXPECT_EQ(PartyCreateParty(m_ptGame), 5);
    EXPECT_EQ(m_ptGame->hParty->ptParties->wPartyId, 5); // newest first

    PartyRemoveMember(m_ptGame, hA); // party 4 falls to one member and goes
    EXPECT_EQ(PartyGetPartyId(m_ptGame, hB), PARTY_NONE);
    EXPECT_EQ(PartyCreateParty(m_ptGame), 6);

    // A stored next id that wrapped below 3, or reached the id meaning no
    // party, starts over at 3; taken ids are passed.
    for (const uint16_t wStored : {uint16_t{0}, PARTY_NONE})
    {
        m_ptGame->hParty->wNextPartyId = wStored;
        EXPECT_EQ(PartyCreateParty(m_ptGame), wStored == 0 ? 4 : 7);
    }
}

TEST_F(PartyTest, MembersJoinOnceAndAPartyOfOneIsDissolved)
{
    HUNIT hA = Player(m_hTown);
    HUNIT hB = Player(m_hTown);
    HUNIT hC = Player(m_hTown);
    FriendlySetHostile(m_ptGame, hA, hB);
    FriendlySetHostile(m_ptGame, hB, hA);
    ASSERT_EQ(PlayerListGetRelation(hA, hB, RELATIONFLAG_HOSTILE), RELATIONFLAG_HOSTILE);

    const uint16_t wPartyId = Party({hA, hB, hC});
    EXPECT_EQ(PartyAddMember(m_ptGame, wPartyId, hB), 1); // already a member
    std::vector<HUNIT> vMembers;
    PartyForEachMember(
        m_ptGame, wPartyId,
        [](SGAMEDATA*, HUNIT hMember, void* pData)
        { static_cast<std::vector<HUNIT>*>(pData)->push_back(hMember); },
        &vMembers);
    EXPECT_EQ(vMembers, (std::vector<HUNIT>{hC, hB, hA}));
    // Joining made every two members friendly both ways.
    EXPECT_EQ(PlayerListGetRelation(hA, hB, RELATIONFLAG_HOSTILE), 0U);
    EXPECT_EQ(PlayerListGetRelation(hB, hA, RELATIONFLAG_HOSTILE), 0U);
    EXPECT_NE(PlayerListGetRelationValue(hC, hA), RELATION_NONE);

    PartyRemoveMember(m_ptGame, hC);
    EXPECT_EQ(PartyGetPartyId(m_ptGame, hC), PARTY_NONE);
    EXPECT_EQ(PartyGetPartyId(m_ptGame, hA), wPartyId);
    PartyRemoveMember(m_ptGame, hA);
    EXPECT_EQ(PartyGetPartyId(m_ptGame, hB), PARTY_NONE);
    EXPECT_EQ(m_ptGame->hParty->ptParties, nullptr);
    PartyRemoveMember(m_ptGame, hA); // in no party: nothing
}

TEST_F(PartyTest, PlayersAreToldOfJoiningLeavingAndRelations)
{
    using katest::HexBytes;
    HUNIT hA = Player(m_hTown);
    HUNIT hB = Player(m_hTown);
    HUNIT hC = Player(m_hTown);
    SCLIENT* ptA = ClientOf(hA);
    SCLIENT* ptB = ClientOf(hB);
    SCLIENT* ptC = ClientOf(hC);

    // Each joining is told to every player; the second member and the first
    // become friendly, one relation broadcast for each direction.
    Party({hA, hB});
    const std::vector<katest::ServerCommand> vJoined = {
        HexBytes("8d 01000000 0300"), HexBytes("8d 02000000 0300"), HexBytes("8c 02000000 01000000 0000"),
        HexBytes("8c 01000000 02000000 0000")};
    for (SCLIENT* ptClient : {ptA, ptB, ptC})
    {
        EXPECT_EQ(Sent(ptClient), vJoined);
    }

    // A flag already set is broadcast again; a relation value goes to its
    // owner alone.
    PlayerListSetRelationFlag(m_ptGame, hA, hB, RELATIONFLAG_SWITCH1, 1);
    PlayerListSetRelationFlag(m_ptGame, hA, hB, RELATIONFLAG_SWITCH1, 1);
    PlayerListSendRelation(hB, hA);
    EXPECT_EQ(Sent(ptC), std::vector<katest::ServerCommand>(2, HexBytes("8c 01000000 02000000 0100")));
    EXPECT_EQ(Sent(ptA).size(), 2U);
    EXPECT_EQ(Sent(ptB).back(), HexBytes("8b 01000000 01"));

    // A party of two that one leaves is dissolved: each hears he is in none;
    // beside that, clients only get the refreshed party-screen relations.
    PartyRemoveMember(m_ptGame, hA);
    const auto sPartyIds = [](std::vector<katest::ServerCommand> vCommands)
    {
        std::erase_if(vCommands, [](const katest::ServerCommand& tCommand) { return tCommand[0] == 0x75; });
        return vCommands;
    };
    EXPECT_EQ(sPartyIds(Sent(ptA)), std::vector<katest::ServerCommand>{HexBytes("8d 01000000 ffff")});
    EXPECT_EQ(sPartyIds(Sent(ptB)), std::vector<katest::ServerCommand>{HexBytes("8d 02000000 ffff")});
    EXPECT_TRUE(sPartyIds(Sent(ptC)).empty());
}

// Member updates go to the player's client; a player without one (or a
// member without one) is passed over.
TEST_F(PartyTest, MemberUpdatesSkipPlayersWithoutClients)
{
    HUNIT hA = Player(m_hTown);
    HUNIT hB = Player(m_hTown);
    HUNIT hC = Player(m_hTown);
    SCLIENT* ptA = ClientOf(hA);
    Party({hA, hB, hC});
    Sent(ptA);
    for (HUNIT hPlayer : {hB, hC})
    {
        PartySendMemberUpdates(m_ptGame, hPlayer);
    }
    EXPECT_TRUE(Sent(ptA).empty());
    PartySendMemberUpdates(m_ptGame, hA);
    const std::vector<katest::ServerCommand> vUpdates = Sent(ptA);
    ASSERT_EQ(vUpdates.size(), 2u);
    for (const katest::ServerCommand& vUpdate : vUpdates)
    {
        EXPECT_EQ(vUpdate[0], SCMD_PARTYMEMBERUPDATE);
    }
}

TEST_F(PartyTest, MembersInLevelAreThoseInRoomsOfThePlayersLevel)
{
    HUNIT hA = Player(m_hTown);
    HUNIT hB = Player(m_hTown);
    HUNIT hFar = Player(m_hField);
    HUNIT hNowhere = Player(nullptr);
    HUNIT hAlone = Player(m_hTown);
    Party({hA, hB, hFar, hNowhere});
    EXPECT_EQ(MembersInLevel(hA), (std::vector<HUNIT>{hB, hA}));
    EXPECT_EQ(MembersInLevel(hFar), std::vector<HUNIT>{hFar});
    EXPECT_EQ(MembersInLevel(hNowhere), std::vector<HUNIT>{hNowhere});
    EXPECT_EQ(MembersInLevel(hAlone), std::vector<HUNIT>{hAlone});

    EXPECT_EQ(PartyCountMembersInLevel(m_ptGame, hA), 2);
    hB->nMode = PMODE_DEAD;
    EXPECT_EQ(PartyCountMembersInLevel(m_ptGame, hA), 1);
}

struct SGOLDCASE
{
    const char* szName;
    int32_t nAmount;
    int32_t nPickerGold;
    int32_t nOtherGold; // of the first other member
    bool bOtherInField; // the first other member stands in another level
    int32_t nPickerAfter;
    int32_t nOtherAfter;
    int32_t nSecondAfter; // the second other member, who starts with 0
    int32_t nLeft;        // what fitted no purse
};

void PrintTo(const SGOLDCASE& tCase, std::ostream* pOut)
{
    *pOut << tCase.szName;
}

class PartyGoldTest : public PartyTest, public ::testing::WithParamInterface<SGOLDCASE>
{
};

TEST_P(PartyGoldTest, SharesFitEveryPurse)
{
    const SGOLDCASE& tCase = GetParam();
    HUNIT hPicker = Player(m_hTown, tCase.nPickerGold);
    HUNIT hOther = Player(tCase.bOtherInField ? m_hField : m_hTown, tCase.nOtherGold);
    HUNIT hSecond = Player(m_hTown);
    Party({hPicker, hOther, hSecond});
    EXPECT_EQ(PartyShareGold(m_ptGame, hPicker, tCase.nAmount), tCase.nLeft);
    EXPECT_EQ(Gold(hPicker), tCase.nPickerAfter);
    EXPECT_EQ(Gold(hOther), tCase.nOtherAfter);
    EXPECT_EQ(Gold(hSecond), tCase.nSecondAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartyGoldTest,
    ::testing::Values(SGOLDCASE{"ThreeWays", 1001, 0, 0, false, 335, 333, 333, 0},
                      // A full purse takes nothing; its share goes back to the picker.
                      SGOLDCASE{"FullPurse", 1001, 0, kGoldLimit, false, 668, kGoldLimit, 333, 0},
                      // A purse near its limit is filled to the limit, not emptied.
                      SGOLDCASE{"NearlyFull", 1001, 0, kGoldLimit - 100, false, 568, kGoldLimit, 333, 0},
                      SGOLDCASE{"OtherLevel", 1001, 0, 0, true, 501, 0, 500, 0},
                      // The picker's own purse is clamped to its limit and keeps what it
                      // had; the rest is answered.
                      SGOLDCASE{"PickerFull", 1001, kGoldLimit - 5, 0, false, kGoldLimit, 333, 333, 330}),
    [](const ::testing::TestParamInfo<SGOLDCASE>& tInfo) { return std::string(tInfo.param.szName); });

TEST_F(PartyTest, GoldWithoutAPartyStaysWithThePicker)
{
    HUNIT hA = Player(m_hTown, kGoldLimit - 10);
    HUNIT hDead = Player(m_hTown);
    Party({hA, hDead});
    hDead->nMode = PMODE_DEAD; // one living member: no sharing
    EXPECT_EQ(PartyShareGold(m_ptGame, hA, 25), 15);
    EXPECT_EQ(Gold(hA), kGoldLimit);
    EXPECT_EQ(Gold(hDead), 0);
    EXPECT_EQ(PartyShareGold(m_ptGame, nullptr, 25), 25);
}

TEST_F(PartyTest, RelationsAreOneSidedAndNeverAboutOneself)
{
    HUNIT hA = Player(m_hTown);
    HUNIT hB = Player(m_hTown);
    HUNIT hC = Player(m_hTown);
    Party({hB, hC});
    PlayerListEnsureRelation(m_ptGame, hA, hB);
    PlayerListEnsureRelation(m_ptGame, hA, hA);
    EXPECT_EQ(PlayerListGetRelationValue(hA, hB), RELATION_INPARTY); // B is in a party
    EXPECT_EQ(PlayerListGetRelationValue(hB, hA), RELATION_NONE);    // B has no record
    EXPECT_EQ(PlayerListGetRelationValue(hA, hA), RELATION_INPARTY);
    EXPECT_EQ(UnitGetPlayerInfo(hA)->ptRelations->ptNext, nullptr);

    EXPECT_TRUE(PlayerListSetRelationFlag(m_ptGame, hA, hB, RELATIONFLAG_SWITCH2 | RELATIONFLAG_SWITCH3, 1));
    EXPECT_TRUE(PlayerListSetRelationFlag(m_ptGame, hA, hB, RELATIONFLAG_SWITCH3, 0));
    EXPECT_FALSE(PlayerListSetRelationFlag(m_ptGame, hB, hA, RELATIONFLAG_SWITCH1, 1));
    EXPECT_EQ(PlayerListGetRelationFlags(hA, hB), RELATIONFLAG_SWITCH2);
    EXPECT_EQ(PlayerListGetRelation(hA, hA, 0xFFFFFFFF), 0U);

    EXPECT_TRUE(FriendlySetHostile(m_ptGame, hB, hA)); // makes B's record first
    EXPECT_EQ(PlayerListGetRelationFlags(hB, hA), RELATIONFLAG_HOSTILE);
    EXPECT_TRUE(FriendlyClearHostile(m_ptGame, hB, hA));
    EXPECT_EQ(PlayerListGetRelationFlags(hB, hA), 0U);

    // Corpses get no records and are given none.
    StatsSetState(hC, STATE_CORPSE, 1);
    PlayerListEnsureRelation(m_ptGame, hA, hC);
    PlayerListEnsureRelation(m_ptGame, hC, hA);
    EXPECT_EQ(PlayerListGetRelationValue(hA, hC), RELATION_NONE);
    const SRELATION* ptOfC = UnitGetPlayerInfo(hC)->ptRelations; // only about B, from joining
    ASSERT_NE(ptOfC, nullptr);
    EXPECT_EQ(ptOfC->dwOtherId, UnitGetId(hB));
    EXPECT_EQ(ptOfC->ptNext, nullptr);
}

TEST_F(PartyTest, RelationTicksAreKeptPerRecordAndPerPlayer)
{
    HUNIT hA = Player(m_hTown);
    HUNIT hB = Player(m_hTown);
    PlayerListSetRelationTick(hA, hB, 77); // no record yet: only the stamp
    EXPECT_EQ(PlayerListGetRelationTick(hA, hB), 0U);
    EXPECT_EQ(PlayerListGetRelationTick(hA, nullptr), GetTickCount());
    PlayerListEnsureRelation(m_ptGame, hA, hB);
    PlayerListSetRelationTick(hA, hB, 77);
    EXPECT_EQ(PlayerListGetRelationTick(hA, hB), 77U);
    EXPECT_EQ(PlayerListGetRelationTick(hA, hA), 0U);
}

TEST_F(PartyTest, AnnouncingAPlayerRelatesHimToEveryLivePlayer)
{
    HUNIT hA = Player(m_hTown);
    HUNIT hB = Player(m_hTown);
    HUNIT hNew = Player(m_hTown);
    Party({hA, hB});
    PlayerListEnsureRelation(m_ptGame, hA, hB);
    PlayerListSetRelationValue(hA, hB, RELATION_INVITING);
    PlayerListAnnouncePlayer(m_ptGame, hNew);
    for (HUNIT hOld : {hA, hB})
    {
        EXPECT_EQ(PlayerListGetRelationValue(hOld, hNew), RELATION_NONE);
        EXPECT_EQ(PlayerListGetRelationValue(hNew, hOld), RELATION_INPARTY);
    }
    EXPECT_EQ(PlayerListGetRelationValue(hA, hB), RELATION_INVITING); // untouched
}

TEST_F(PartyTest, PendingInvitationsFollowTheOthersParty)
{
    HUNIT hA = Player(m_hTown);
    HUNIT hInParty = Player(m_hTown);
    HUNIT hMate = Player(m_hTown);
    HUNIT hLoner = Player(m_hTown);
    Party({hInParty, hMate});
    for (HUNIT hOther : {hInParty, hLoner, hMate})
    {
        PlayerListEnsureRelation(m_ptGame, hA, hOther);
        PlayerListSetRelationValue(hA, hOther, RELATION_INVITEDBY);
    }
    PlayerListSetRelationValue(hA, hMate, RELATION_INVITING); // not pending: kept
    PlayerListSendPartyRelations(m_ptGame, hA);
    EXPECT_EQ(PlayerListGetRelationValue(hA, hInParty), RELATION_INPARTY);
    EXPECT_EQ(PlayerListGetRelationValue(hA, hLoner), RELATION_NONE);
    EXPECT_EQ(PlayerListGetRelationValue(hA, hMate), RELATION_INVITING);
}

TEST_F(PartyTest, APlayerWhoLeavesTakesEveryRelationAboutHimAlong)
{
    HUNIT hA = Player(m_hTown);
    HUNIT hB = Player(m_hTown);
    HUNIT hC = Player(m_hTown);
    PlayerListAnnouncePlayer(m_ptGame, hA);
    PlayerListAnnouncePlayer(m_ptGame, hB);
    PlayerListAnnouncePlayer(m_ptGame, hC);
    FriendlySetHostile(m_ptGame, hB, hC);

    FreePlayer(hA);
    // B and C keep what they hold about each other and nothing about A.
    for (HUNIT hKeeper : {hB, hC})
    {
        const SRELATION* ptRecord = UnitGetPlayerInfo(hKeeper)->ptRelations;
        ASSERT_NE(ptRecord, nullptr);
        EXPECT_EQ(ptRecord->dwOtherId, UnitGetId(hKeeper == hB ? hC : hB));
        EXPECT_EQ(ptRecord->ptNext, nullptr);
    }
    EXPECT_EQ(PlayerListGetRelationFlags(hB, hC), RELATIONFLAG_HOSTILE);
}

TEST_F(PartyTest, StructuralFaultsAreFatal)
{
    HUNIT hA = Player(m_hTown);
    EXPECT_DEATH(PartyAddMember(m_ptGame, 42, hA), "ptParty");
    EXPECT_DEATH(PartySystemCreate(m_ptGame), "!ptGame->hParty");
    SUNIT tMonster{};
    tMonster.eType = UNIT_MONSTER;
    EXPECT_DEATH(PartyGetPartyId(m_ptGame, &tMonster), "UnitGetType \\(hPlayer\\) == UNIT_PLAYER");
    EXPECT_DEATH(FriendlySetHostile(m_ptGame, &tMonster, hA), "UnitGetType \\(hPlayer\\) == UNIT_PLAYER");
    EXPECT_DEATH(PlayerListAnnouncePlayer(m_ptGame, nullptr), "hPlayer");
    PartySystemFree(m_ptGame);
    EXPECT_DEATH(PartyCreateParty(m_ptGame), "ptSystem");
    PartySystemFree(m_ptGame); // none: ignored
    PartySystemCreate(m_ptGame);
}

} // namespace

namespace
{

// Players made and freed by the server units, on the game's lists.
using ServerPlayersTest = PartyTest;

TEST_F(ServerPlayersTest, GetTargetListsUpToEightAndLoseThemWhenFreed)
{
    std::vector<HUNIT> vPlayers;
    for (int nPlayer = 0; nPlayer < 9; ++nPlayer)
    {
        vPlayers.push_back(Player(m_hTown));
    }
    for (int32_t nList = 0; nList < 8; ++nList)
    {
        EXPECT_EQ(vPlayers[nList]->nTargetListNo, nList); // each takes the first free list
    }
    EXPECT_EQ(vPlayers[8]->nTargetListNo, UNIT_NO_TARGET_LIST);

    // Freed after being taken off his own list, a player leaves no head on
    // his record behind; the list is free for the next player.
    HUNIT hGone = vPlayers[0];
    const int32_t nList = hGone->nTargetListNo;
    TargetsRemoveUnit(m_ptGame, hGone);
    FreePlayer(hGone);
    EXPECT_EQ(m_ptGame->ptTargetLists[nList], nullptr);
    EXPECT_EQ(Player(m_hTown)->nTargetListNo, nList);
}

} // namespace
