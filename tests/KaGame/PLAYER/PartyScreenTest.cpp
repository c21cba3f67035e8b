// The party screen: switches, hostility with its town, level and interval
// rules, invitations, joining and leaving, and a random walk over the
// commands that keeps parties and relations consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "PlayerFixture.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Win32/Win32.h"

namespace
{

using katest::ServerCommand;

// Drives the party screen through its single entry point and checks three results: the return
// code, the relations and party ids of the players, and the commands queued for their clients.
// Member() makes a player with a client, Do() sends one command, and Notices() or Commands() read
// what a client was sent. Reading empties the queue, so a test drains it before the step it wants
// to watch and reads each batch once. Relations are kept per direction, which is why many checks
// ask both ways.
constexpr int32_t kHostile = 4;
constexpr int32_t kInvite = 6;
constexpr int32_t kCancel = 7;
constexpr int32_t kAccept = 8;
constexpr int32_t kLeave = 9;
// Used as the target where no player should be found.
constexpr uint32_t kUnknownId = 0x7777;

// A party notice as its client reads it.
struct Notice
{
    uint8_t bKind;
    uint32_t dwAbout;
    uint8_t bCode;
    // Lets whole vectors of notices be compared in one check, which fixes their number and order
    // as well as their contents.
    bool operator==(const Notice&) const = default;
};

// Used by the test library to print a notice when a check fails. The bytes are turned into int
// because a uint8_t would be written as a character.
std::ostream& operator<<(std::ostream& tOut, const Notice& tNotice)
{
    return tOut << "{kind " << int{tNotice.bKind} << " about " << tNotice.dwAbout << " code "
                << int{tNotice.bCode} << "}";
}

class PartyScreenTest : public katest::PlayerFixture
{
protected:
    // The override hides the base version, so it is called here by hand; it removes the clients
    // from the game. The clock is restored for tests that set it.
    void TearDown() override
    {
        Win32UseRealClock();
        PlayerFixture::TearDown();
    }
    // A player of level nLevel with a client, in town or in the field.
    HUNIT Member(int32_t nLevel = 9, bool bInTown = true)
    {
        HROOM hRoom = Room(0);
        if (!bInTown)
        {
            SACT* ptAct = m_ptGame->ptAct[0];
            // A player in the field gets a newly built room in level 2, while the others share
            // Room(0), which counts as town.
            hRoom = katest::BuildRoomGrid(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), 2), 1, 1, 8)[0];
        }
        // Keeps players apart in a shared room: the first stands at offset 2, the third at 6, the
        // fifteenth at 30, and the sixteenth starts again at 2.
        const int32_t nOffset = 2 + 2 * (static_cast<int32_t>(m_vPlayers.size()) % 15);
        HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + nOffset, hRoom->tCoords.nY + 2,
                                       m_ptGame, hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
        // The stat list has to exist before the level can be stored in it.
        StatsAllocUnitList(hPlayer, 0, nullptr, nullptr);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, nLevel, 0);
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Member", "", 0, 0);
        // Client and unit are linked in both directions. The reverse link set by SUnitSetClient is
        // the one Client() follows to find a player's queue.
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        // Recorded for Drain() and for the offset of the next player.
        m_vPlayers.push_back(hPlayer);
        return hPlayer;
    }
    // Takes the target as a unit but sends its id, as the dispatcher expects. The tests see 0 for
    // a command that was handled, even if it had no effect, and 3 for a refusal by the town or
    // level rule.
    int32_t Do(HUNIT hPlayer, int32_t eCommand, HUNIT hOther, int32_t nValue = 0)
    {
        return PartyScreenDispatch(m_ptGame, hPlayer, eCommand, UnitGetId(hOther), nValue);
    }
    static SCLIENT* Client(HUNIT hPlayer) { return UnitGetClient(hPlayer, __FILE__, __LINE__); }
    // Everything queued for the players' clients is dropped.
    void Drain()
    {
        for (HUNIT hPlayer : m_vPlayers)
        {
            katest::TakeQueuedCommands(Client(hPlayer));
        }
    }
    // Takes the whole queue and keeps only commands with this id, so the others are lost. To check
    // two kinds of command from one step, take the queue once and search that.
    static std::vector<ServerCommand> Commands(HUNIT hPlayer, uint8_t bId)
    {
        std::vector<ServerCommand> vCommands = katest::TakeQueuedCommands(Client(hPlayer));
        std::erase_if(vCommands, [bId](const ServerCommand& tCommand) { return tCommand[0] != bId; });
        return vCommands;
    }
    static std::vector<Notice> Notices(HUNIT hPlayer)
    {
        std::vector<Notice> vNotices;
        for (const ServerCommand& tCommand : Commands(hPlayer, 0x5A))
        {
            // Command 0x5A carries several types of event, and only type 7 is a party notice. The
            // bytes 5A 07 02 05 00 00 00 05 read as kind 2, about unit 5, code 5.
            if (tCommand[1] == 7)
            {
                // The id is stored low byte first. The top byte is made unsigned before the shift,
                // since a value of 0x80 or more moved up by 24 bits would not fit a signed int.
                const uint32_t dwAbout = tCommand[3] | tCommand[4] << 8 | tCommand[5] << 16 |
                                         static_cast<uint32_t>(tCommand[6]) << 24;
                vNotices.push_back({tCommand[2], dwAbout, tCommand[7]});
            }
        }
        return vNotices;
    }
    // Answers for one direction only: whether hPlayer's own record marks hOther as hostile.
    static bool Hostile(HUNIT hPlayer, HUNIT hOther)
    {
        return PlayerListGetRelation(hPlayer, hOther, RELATIONFLAG_HOSTILE) != 0;
    }
    std::vector<HUNIT> m_vPlayers;
};

// The first three cases each break one condition and leave the others met, so a refusal can be
// traced to a single rule. A refusal leaves both directions clear and sends no notice.
TEST_F(PartyScreenTest, HostilityNeedsTownAndBaseLevelNine)
{
    struct Case
    {
        const char* szWhat;
        int32_t nPlayerLevel;
        int32_t nOtherLevel;
        bool bInTown;
        int32_t nResult;
    };
    const Case tCases[] = {
        {"outside town", 9, 9, false, 3},
        {"player of level 8", 8, 9, true, 3},
        {"other of level 8", 9, 8, true, 3},
        {"both of level 9 in town", 9, 9, true, 0},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        // New players are made for each case, so a declaration from an earlier one cannot affect
        // the result.
        HUNIT hPlayer = Member(tCase.nPlayerLevel, tCase.bInTown);
        HUNIT hOther = Member(tCase.nOtherLevel);
        Drain();
        EXPECT_EQ(Do(hPlayer, kHostile, hOther, 1), tCase.nResult);
        const bool bDeclared = tCase.nResult == 0;
        EXPECT_EQ(Hostile(hPlayer, hOther), bDeclared);
        EXPECT_EQ(Hostile(hOther, hPlayer), bDeclared);
        EXPECT_EQ(Notices(hOther).size(), bDeclared ? 1U : 0U);
    }
}

// A second declaration toward the same player waits 60 seconds, counted
// across the wrap of the millisecond clock too; peace is one-sided.
TEST_F(PartyScreenTest, HostilityAgainWithinTheIntervalIsRefused)
{
    // The second start is 1001 ms before the 32-bit clock wraps. After 59,999 ms it reads 58,998,
    // less than the start, and only an unsigned difference still gives 59,999.
    for (const DWORD dwStart : {DWORD{1'000'000}, DWORD{0xFFFFFFFF - 1000}})
    {
        SCOPED_TRACE(testing::Message() << "clock at " << dwStart);
        Win32SetClock(dwStart);
        HUNIT hA = Member();
        HUNIT hB = Member();
        EXPECT_EQ(Do(hA, kHostile, hB, 1), 0);
        EXPECT_EQ(Notices(hB), (std::vector<Notice>{{8, UnitGetId(hA), 3}}));
        EXPECT_EQ(Do(hA, kHostile, hB, 0), 0);
        EXPECT_FALSE(Hostile(hA, hB));
        EXPECT_TRUE(Hostile(hB, hA)) << "peace clears one direction";
        EXPECT_EQ(Notices(hB), (std::vector<Notice>{{0, UnitGetId(hA), 4}}));

        Win32AdvanceClock(59'999);
        Drain();
        // The flag is cleared so that finding it set afterwards proves the refused declaration
        // queued the event.
        hA->dwFlags &= ~UNITFLAG_EVENTCODE;
        // A refusal for the interval returns 0, unlike the 3 for town or level, so it shows only
        // in the relation and in what is sent to the player.
        EXPECT_EQ(Do(hA, kHostile, hB, 1), 0);
        EXPECT_FALSE(Hostile(hA, hB));
        EXPECT_NE(hA->dwFlags & UNITFLAG_EVENTCODE, 0U) << "event code 19 queued";
        // The queue is taken once and counted twice, because a second read would find it empty.
        const std::vector<ServerCommand> vSent = katest::TakeQueuedCommands(Client(hA));
        EXPECT_EQ(std::count_if(vSent.begin(), vSent.end(),
                                [](const ServerCommand& t) { return t[0] == 0x5A && t[1] == 16; }),
                  1);
        EXPECT_EQ(
            std::count_if(vSent.begin(), vSent.end(), [](const ServerCommand& t) { return t[0] == 0x8C; }), 2)
            << "relations broadcast both ways";
        EXPECT_TRUE(Notices(hB).empty());

        // Now exactly 60,000 ms have passed since the first declaration. It is accepted, so the
        // refused attempt one millisecond earlier did not restart the interval.
        Win32AdvanceClock(1);
        EXPECT_EQ(Do(hA, kHostile, hB, 1), 0);
        EXPECT_TRUE(Hostile(hA, hB));
    }
}

// Declaring on one member counts for the others of level 9 or more, here levels 9 and 12. The
// level 8 member is passed over but still hears that the player left, since that notice goes to
// the whole party.
TEST_F(PartyScreenTest, HostilityTowardAPartyReachesMembersOfLevelNineAndTakesThePlayerOut)
{
    HUNIT hA = Member();
    HUNIT hB = Member();
    HUNIT hC = Member(12);
    HUNIT hLow = Member(8);
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    for (HUNIT hPlayer : {hB, hC, hLow, hA})
    {
        PartyAddMember(m_ptGame, wParty, hPlayer);
    }
    Drain();
    EXPECT_EQ(Do(hA, kHostile, hB, 1), 0);
    for (HUNIT hMember : {hB, hC})
    {
        EXPECT_TRUE(Hostile(hA, hMember));
        EXPECT_TRUE(Hostile(hMember, hA));
        // The order matters in this comparison: the hostility notice comes first, the notice of
        // leaving second.
        EXPECT_EQ(Notices(hMember), (std::vector<Notice>{{8, UnitGetId(hA), 3}, {9, UnitGetId(hA), 9}}));
    }
    EXPECT_FALSE(Hostile(hA, hLow));
    EXPECT_EQ(Notices(hLow), (std::vector<Notice>{{9, UnitGetId(hA), 9}}));
    EXPECT_EQ(SUnitGetPartyId(hA), PARTY_NONE);
    // Three members remain, so the party lives on; a party of two would be dissolved.
    EXPECT_EQ(SUnitGetPartyId(hB), wParty);
}

TEST_F(PartyScreenTest, InvitationsAndJoining)
{
    HUNIT hA = Member();
    HUNIT hB = Member();
    HUNIT hC = Member();
    Drain();
    EXPECT_EQ(Do(hA, kInvite, hB), 0);
    // The two sides hold different values: the inviter is marked as inviting, the other as
    // invited.
    EXPECT_EQ(PlayerListGetRelationValue(hA, hB), RELATION_INVITING);
    EXPECT_EQ(PlayerListGetRelationValue(hB, hA), RELATION_INVITEDBY);
    EXPECT_EQ(Notices(hB), (std::vector<Notice>{{2, UnitGetId(hA), 5}}));

    // Inviting again, or accepting what nobody offered: relations only.
    EXPECT_EQ(Do(hA, kInvite, hB), 0);
    EXPECT_EQ(Do(hC, kAccept, hA), 0);
    EXPECT_TRUE(Notices(hB).empty());
    // The player who accepted without an offer gets one relation command and no party.
    EXPECT_EQ(Commands(hC, 0x8B).size(), 1U);
    EXPECT_EQ(SUnitGetPartyId(hC), PARTY_NONE);

    // Withdrawn and offered again.
    EXPECT_EQ(Do(hA, kCancel, hB), 0);
    // Cancelling also clears the record of the invited player, so the old offer can no longer be
    // accepted.
    EXPECT_EQ(PlayerListGetRelationValue(hB, hA), RELATION_NONE);
    EXPECT_EQ(Notices(hB), (std::vector<Notice>{{9, UnitGetId(hA), 6}}));
    EXPECT_EQ(Do(hA, kInvite, hB), 0);

    // The partyless inviter comes first, the accepting player second.
    Drain();
    EXPECT_EQ(Do(hB, kAccept, hA), 0);
    const uint16_t wParty = SUnitGetPartyId(hA);
    ASSERT_NE(wParty, PARTY_NONE);
    EXPECT_EQ(SUnitGetPartyId(hB), wParty);
    // New members go to the front of the list, so finding hB before hA proves that hA was added
    // first.
    const SPARTYNODE* ptNewest = m_ptGame->hParty->ptParties->ptMembers;
    ASSERT_NE(ptNewest, nullptr);
    ASSERT_NE(ptNewest->ptNext, nullptr);
    EXPECT_EQ(ptNewest->dwUnitId, UnitGetId(hB));
    EXPECT_EQ(ptNewest->ptNext->dwUnitId, UnitGetId(hA));
    EXPECT_EQ(Notices(hB), (std::vector<Notice>{{2, UnitGetId(hA), 8}}));
    // Players outside are updated too: hC now sees hB as being in a party.
    EXPECT_EQ(PlayerListGetRelationValue(hC, hB), RELATION_INPARTY);

    // A member holding another invitation stays in his party.
    PlayerListSetRelationValue(hB, hC, RELATION_INVITEDBY);
    EXPECT_EQ(Do(hB, kAccept, hC), 0);
    EXPECT_EQ(SUnitGetPartyId(hB), wParty);
    EXPECT_EQ(SUnitGetPartyId(hC), PARTY_NONE);

    // Leaving a party of two dissolves it; the other hears of it.
    Drain();
    // hB is the one who leaves; hA is only the target the command has to name.
    EXPECT_EQ(Do(hB, kLeave, hA), 0);
    EXPECT_EQ(SUnitGetPartyId(hA), PARTY_NONE);
    EXPECT_EQ(SUnitGetPartyId(hB), PARTY_NONE);
    EXPECT_EQ(Notices(hA), (std::vector<Notice>{{9, UnitGetId(hB), 9}}));
    EXPECT_EQ(PlayerListGetRelationValue(hA, hB), RELATION_NONE);
}

TEST_F(PartyScreenTest, LootPermissionOnlyForHardcoreClients)
{
    HUNIT hA = Member();
    HUNIT hB = Member();
    Drain();
    // Without flag 0x04 on the sender's client the command still returns 0, but sets no flag and
    // sends the other player nothing.
    EXPECT_EQ(Do(hA, 1, hB, 1), 0);
    EXPECT_EQ(PlayerListGetRelationFlags(hA, hB), 0U);
    EXPECT_TRUE(katest::TakeQueuedCommands(Client(hB)).empty());

    // Only hA's client gets the flag, so the rule looks at the player who gives the permission and
    // not at the one who receives it.
    ClientSetFlags(Client(hA), 0x04);
    EXPECT_EQ(Do(hA, 1, hB, 1), 0);
    EXPECT_EQ(PlayerListGetRelationFlags(hA, hB), RELATIONFLAG_SWITCH1);
    EXPECT_EQ(Notices(hB), (std::vector<Notice>{{4, UnitGetId(hA), 2}}));
    EXPECT_EQ(Do(hA, 1, hB, 0), 0);
    EXPECT_EQ(PlayerListGetRelationFlags(hA, hB), 0U);
    EXPECT_EQ(Notices(hB), (std::vector<Notice>{{9, UnitGetId(hA), 11}}));

    // Command 3 sets its switch in the same way but sends no party notice.
    EXPECT_EQ(Do(hA, 3, hB, 1), 0);
    EXPECT_EQ(PlayerListGetRelationFlags(hA, hB), RELATIONFLAG_SWITCH3);
    EXPECT_TRUE(Notices(hB).empty());
}

TEST_F(PartyScreenTest, CommandsTowardOneselfOrAnUnknownPlayerChangeNothing)
{
    HUNIT hA = Member();
    // The flag is set so that commands needing it are not turned away for that reason before the
    // target is looked at.
    ClientSetFlags(Client(hA), 0x04);
    Drain();
    for (int32_t eCommand = 0; eCommand < PARTY_SCREEN_COMMANDS; ++eCommand)
    {
        SCOPED_TRACE(testing::Message() << "command " << eCommand);
        EXPECT_EQ(PartyScreenDispatch(m_ptGame, hA, eCommand, UnitGetId(hA), 1), 0);
        EXPECT_EQ(PartyScreenDispatch(m_ptGame, hA, eCommand, kUnknownId, 1), 0);
    }
    EXPECT_EQ(SUnitGetPartyId(hA), PARTY_NONE);
    // Stronger than checking for empty relations: no relation record may even have been created.
    EXPECT_EQ(UnitGetPlayerInfo(hA)->ptRelations, nullptr);
    EXPECT_TRUE(katest::TakeQueuedCommands(Client(hA)).empty());
}

// Random commands among four players keep parties and relations in step.
TEST_F(PartyScreenTest, RandomCommandsKeepPartiesConsistent)
{
    std::vector<HUNIT> vPlayers;
    for (int i = 0; i < 4; ++i)
    {
        // Levels run from 8 to 11, so one player is below the limit and causes refusals while the
        // other three can declare hostility.
        vPlayers.push_back(Member(8 + i));
        ClientSetFlags(Client(vPlayers.back()), i % 2 == 0 ? 0x04 : 0);
    }
    Win32SetClock(5'000'000);
    // A fixed seed makes the walk the same in each run, so a failing step can be repeated.
    std::mt19937 tRandom(57);
    bool bSawParty = false;
    bool bSawRefusal = false;
    for (int nStep = 0; nStep < 3000; ++nStep)
    {
        HUNIT hPlayer = vPlayers[tRandom() % vPlayers.size()];
        // There is one more pick than there are players: 0 to 3 choose a player, possibly the
        // sender himself, and 4 gives the unknown id.
        const uint32_t dwPick = tRandom() % (vPlayers.size() + 1);
        const uint32_t dwOther = dwPick < vPlayers.size() ? UnitGetId(vPlayers[dwPick]) : kUnknownId;
        const auto eCommand = static_cast<int32_t>(tRandom() % PARTY_SCREEN_COMMANDS);
        const auto nValue = static_cast<int32_t>(tRandom() % 3);
        const int32_t nResult = PartyScreenDispatch(m_ptGame, hPlayer, eCommand, dwOther, nValue);
        // Steps of up to 19,999 ms let some repeated declarations fall inside the 60-second
        // interval and others after it.
        Win32AdvanceClock(tRandom() % 20'000);
        SCOPED_TRACE(testing::Message() << "step " << nStep << " command " << eCommand);
        ASSERT_TRUE(nResult == 0 || nResult == 3);
        // These two flags guard against an empty success: without a party or a refusal on the way,
        // the checks below would prove little.
        bSawParty = bSawParty || m_ptGame->hParty->ptParties != nullptr;
        bSawRefusal = bSawRefusal || nResult == 3;
        // Compares the two places that record membership. A player found in a member list must
        // carry that party's id and be in no other list, and one found nowhere must carry no party
        // id.
        for (HUNIT hUnit : vPlayers)
        {
            int32_t nParties = 0;
            for (const SPARTY* ptParty = m_ptGame->hParty->ptParties; ptParty != nullptr;
                 ptParty = ptParty->ptNext)
            {
                for (const SPARTYNODE* ptNode = ptParty->ptMembers; ptNode != nullptr;
                     ptNode = ptNode->ptNext)
                {
                    if (ptNode->dwUnitId == UnitGetId(hUnit))
                    {
                        ++nParties;
                        ASSERT_EQ(SUnitGetPartyId(hUnit), ptParty->wPartyId);
                    }
                }
            }
            ASSERT_LE(nParties, 1);
            if (nParties == 0)
            {
                ASSERT_EQ(SUnitGetPartyId(hUnit), PARTY_NONE);
            }
            for (const SRELATION* ptRelation = UnitGetPlayerInfo(hUnit)->ptRelations; ptRelation != nullptr;
                 ptRelation = ptRelation->ptNext)
            {
                // Commands aimed at oneself occur in the walk and must not leave a relation to
                // oneself behind.
                ASSERT_NE(ptRelation->dwOtherId, UnitGetId(hUnit));
            }
        }
        if (nStep % 100 == 0)
        {
            // Nobody reads the queues here, so they are emptied now and then to keep them from
            // growing over 3000 steps.
            Drain();
        }
    }
    EXPECT_TRUE(bSawParty);
    EXPECT_TRUE(bSawRefusal);
}

} // namespace
