// Joining and leaving through the system messages: the request checks, the
// local join answers, full games, malformed messages and uploads, and leaving
// from the transport's thread while the games run.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/JoinErrors.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

namespace
{

using katest::Bytes;

// Sends system messages to the server as clients would and checks who ends up in a game, what the
// refused ones are told and what the log says. A message is queued with SendSystem or a scripted
// client and takes effect when SrvPumpNetwork runs; the tests look at the client table, the
// transport and the captured log after that. With host callbacks installed joins are checked by
// token, without them the local answers apply. The last test drops clients from one thread while
// another runs the games.
constexpr uint32_t TAKEN_CLIENT = 1;
constexpr uint32_t TESTED_CLIENT = 2;

// A client counts as in a game as soon as its id is taken in the client table, whatever state its
// record has.
bool sInGame(uint32_t dwClientId)
{
    return !ClientIsIdFree(dwClientId, nullptr);
}

// One request, sent after a client named "Taken" joined the host's game.
struct SREQUESTCASE
{
    const char* szCase;
    // Built when the case runs, because the game id is known only after the host has made its
    // game.
    std::function<Bytes(uint16_t wGameId)> fnMessage;
    // Searched as part of a log line, and it has to appear exactly once.
    const char* szRefusal; // nullptr: accepted
    // The join error the refused client is sent, -1 for none (the
    // connection just ends).
    int32_t nJoinError = -1;
};

// Starts from a request with default values and lets the case change one field, so a refusal can
// be traced to that field.
Bytes sCreate(const std::function<void(katest::CreateRequest&)>& fnChange)
{
    katest::CreateRequest tRequest;
    fnChange(tRequest);
    return katest::SysCreate(tRequest);
}

Bytes sJoin(uint16_t wGameId, const std::function<void(katest::JoinRequest&)>& fnChange)
{
    katest::JoinRequest tRequest;
    // Token and game are filled in before fnChange runs, so a case can replace them with bad ones.
    tRequest.dwToken = katest::HostCallbacks::TokenFor(TESTED_CLIENT);
    tRequest.wGameId = wGameId;
    fnChange(tRequest);
    return katest::SysJoin(tRequest);
}

// The error code of the 0xB3 sent to the client, -1 when none was sent.
int32_t sJoinError(uint32_t dwClientId)
{
    // Taking the messages removes them, so a second call for the same client reports just what was
    // sent since.
    for (const Bytes& vMessage : katest::TakeSystemMessages(dwClientId))
    {
        if (vMessage.size() == 5 && vMessage[0] == SCMD_JOIN_ERROR)
        {
            // The code follows the command byte low byte first: B3 06 00 00 00 gives 6.
            return vMessage[1] | vMessage[2] << 8 | vMessage[3] << 16 | vMessage[4] << 24;
        }
    }
    return -1;
}

TEST(SrvJoinTest, CreateAndJoinRequestsAreVerified)
{
    // 16 letters leave no room for the closing zero in the name field, while the 15 letters of
    // another case still fit.
    const std::string s16(16, 'a');
    // Limits are tested from both sides. A create takes locale 13 and refuses 14, a join takes 12
    // and refuses 13; a create takes a name with a space, which a join refuses. The token 3ea in
    // the unknown game's line is 1002 in hex, the token of client 2.
    const SREQUESTCASE tCases[] = {
        {"create", [](uint16_t) { return sCreate([](auto&) {}); }, nullptr},
        {"create name fills its field",
         [&](uint16_t) { return sCreate([&](auto& t) { t.sCharName = s16; }); },
         "ERROR: Invalid player name"},
        {"create name with a space",
         [](uint16_t) { return sCreate([](auto& t) { t.sCharName = "Two Words"; }); }, nullptr},
        {"create locale 13", [](uint16_t) { return sCreate([](auto& t) { t.bLocale = 13; }); }, nullptr},
        {"create locale 14", [](uint16_t) { return sCreate([](auto& t) { t.bLocale = 14; }); },
         "ERROR: Invalid locale code"},
        {"create game name fills its field",
         [&](uint16_t) { return sCreate([&](auto& t) { t.sGameName = s16; }); }, "ERROR: Invalid game name"},
        {"create flags 0x2", [](uint16_t) { return sCreate([](auto& t) { t.dwFlags = 0x2; }); }, nullptr},
        {"create flags 0x1", [](uint16_t) { return sCreate([](auto& t) { t.dwFlags = 0x1; }); },
         "FLAGS:1  ERROR: Invalid Game Flags"},
        {"create taken name", [](uint16_t) { return sCreate([](auto& t) { t.sCharName = "tAKEN"; }); },
         "ERROR: Client already in a game", SYSERROR_BADGAMEORNAME},
        {"create class 7", [](uint16_t) { return sCreate([](auto& t) { t.bClass = 7; }); },
         "CLASS:7  ERROR: Invalid player class"},
        {"join", [](uint16_t w) { return sJoin(w, [](auto&) {}); }, nullptr},
        {"join hyphen inside", [](uint16_t w) { return sJoin(w, [](auto& t) { t.sCharName = "Jo-hn"; }); },
         nullptr},
        {"join apostrophe inside",
         [](uint16_t w) { return sJoin(w, [](auto& t) { t.sCharName = "O'Neil"; }); }, nullptr},
        {"join 15 letters",
         [](uint16_t w) { return sJoin(w, [](auto& t) { t.sCharName = std::string(15, 'b'); }); }, nullptr},
        {"join leading hyphen", [](uint16_t w) { return sJoin(w, [](auto& t) { t.sCharName = "-John"; }); },
         "ERROR: Invalid Player Name"},
        {"join trailing hyphen", [](uint16_t w) { return sJoin(w, [](auto& t) { t.sCharName = "John-"; }); },
         "ERROR: Invalid Player Name"},
        {"join two marks", [](uint16_t w) { return sJoin(w, [](auto& t) { t.sCharName = "Jo-h_n"; }); },
         "ERROR: Invalid Player Name"},
        {"join space", [](uint16_t w) { return sJoin(w, [](auto& t) { t.sCharName = "Two Words"; }); },
         "ERROR: Invalid Player Name"},
        {"join digit", [](uint16_t w) { return sJoin(w, [](auto& t) { t.sCharName = "Hero2"; }); },
         "ERROR: Invalid Player Name"},
        {"join 16 letters", [&](uint16_t w) { return sJoin(w, [&](auto& t) { t.sCharName = s16; }); },
         "ERROR: Invalid Player Name"},
        {"join locale 12", [](uint16_t w) { return sJoin(w, [](auto& t) { t.bLocale = 12; }); }, nullptr},
        {"join locale 13", [](uint16_t w) { return sJoin(w, [](auto& t) { t.bLocale = 13; }); },
         "ERROR: Invalid Locale Enum"},
        {"join taken name", [](uint16_t w) { return sJoin(w, [](auto& t) { t.sCharName = "taken"; }); },
         "ERROR: Already in a Game", SYSERROR_BADGAMEORNAME},
        {"join unknown game", [](uint16_t) { return sJoin(99, [](auto&) {}); },
         "GAMEID:99  TOKEN:3ea  ERROR: Invalid Game ID"},
        {"join class 7", [](uint16_t w) { return sJoin(w, [](auto& t) { t.bClass = 7; }); },
         "ERROR: Invalid Player Class"},
        {"join bad token", [](uint16_t w) { return sJoin(w, [](auto& t) { t.dwToken = 5; }); },
         "ERROR: Invalid Token"},
    };
    for (const SREQUESTCASE& tCase : tCases)
    {
        // Each case gets a new host, so clients, names and games of one row cannot affect the
        // next.
        katest::GameHost tHost;
        katest::HostCallbacks tCallbacks;
        const uint16_t wGameId = tHost.CreateGame("Hosted");
        katest::ScriptedClient(TAKEN_CLIENT, wGameId, "Taken").Join();
        SrvPumpNetwork();
        // The cases with a taken name mean nothing unless this client is in, so the test stops
        // here if it is not.
        ASSERT_TRUE(sInGame(TAKEN_CLIENT)) << tCase.szCase;

        // Capturing starts after the first client's join, so the counts below concern the tested
        // request alone.
        katest::LogCapture tLog;
        katest::SendSystem(TESTED_CLIENT, tCase.fnMessage(wGameId));
        SrvPumpNetwork();
        if (tCase.szRefusal == nullptr)
        {
            EXPECT_TRUE(sInGame(TESTED_CLIENT)) << tCase.szCase;
            EXPECT_EQ(tLog.Count("[HACKLIST]"), 0u) << tCase.szCase;
            continue;
        }
        EXPECT_FALSE(sInGame(TESTED_CLIENT)) << tCase.szCase;
        EXPECT_EQ(tLog.Count(tCase.szRefusal), 1u) << tCase.szCase;
        // rfind with position 0 matches at the start only, so this asks whether the case name
        // begins with "create".
        const bool bCreate = std::string(tCase.szCase).rfind("create", 0) == 0;
        // A refusal writes two lines: the specific one checked above and this general one, which
        // names the kind of message.
        EXPECT_EQ(tLog.Count(bCreate ? "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_NEWGAME)"
                                     : "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_JOINGAME)"),
                  1u)
            << tCase.szCase;
        EXPECT_TRUE(KaNetIsClientRemoved(TESTED_CLIENT)) << tCase.szCase;
        // Refusals other than a taken name end the connection without an error code, which reads
        // as -1 here.
        EXPECT_EQ(sJoinError(TESTED_CLIENT), tCase.nJoinError) << tCase.szCase;
    }
}

TEST(SrvJoinTest, LocalJoinAnswers)
{
    // No host callbacks are installed in this test, so the server answers by itself and sends an
    // error code for each refusal.
    katest::GameHost tHost;
    ASSERT_EQ(tHost.CreateGame("Local"), 1);
    const struct
    {
        const char* szCase;
        uint16_t wGameId;
        uint32_t dwVersion;
        const char* szName;
        int32_t nError;
    } tCases[] = {
        {"game 2", 2, 10, "Solo", SYSERROR_BADGAMEORNAME},
        {"version 9", 1, 9, "Solo", SYSERROR_BADCLIENTVERSION},
        {"one letter", 1, 10, "S", SYSERROR_BADGAMEORNAME},
        {"taken name", 1, 10, "FIRST", SYSERROR_BADGAMEORNAME},
        {"accepted", 1, 10, "Solo", -1},
    };
    // The request's default values are enough to reach game 1 here; only the name is set.
    katest::JoinRequest tFirst;
    tFirst.sCharName = "First";
    katest::SendSystem(50, katest::SysJoin(tFirst));
    SrvPumpNetwork();
    ASSERT_TRUE(sInGame(50));
    uint32_t dwClientId = 60;
    // The accepted row comes last because it takes the name "Solo" and a place in the game, which
    // would change the answers to the rows before it.
    for (const auto& tCase : tCases)
    {
        katest::JoinRequest tJoin;
        tJoin.wGameId = tCase.wGameId;
        tJoin.dwVersion = tCase.dwVersion;
        tJoin.sCharName = tCase.szName;
        // A new id for each attempt: the refused connections are removed and are not used again.
        katest::SendSystem(++dwClientId, katest::SysJoin(tJoin));
        SrvPumpNetwork();
        EXPECT_EQ(sJoinError(dwClientId), tCase.nError) << tCase.szCase;
        EXPECT_EQ(KaNetIsClientRemoved(dwClientId), tCase.nError != -1) << tCase.szCase;
        EXPECT_EQ(sInGame(dwClientId), tCase.nError == -1) << tCase.szCase;
    }
    // Six more fill the game to 8; the ninth is told the game is full.
    const char* szNames[] = {"Sa", "Sb", "Sc", "Sd", "Se", "Sf", "Sg"};
    // First and Solo are already in, so the names up to "Sf" bring the game to 8 and "Sg" is the
    // ninth.
    for (const char* szName : szNames)
    {
        katest::JoinRequest tJoin;
        tJoin.sCharName = szName;
        katest::SendSystem(++dwClientId, katest::SysJoin(tJoin));
        SrvPumpNetwork();
    }
    // dwClientId still holds the id of "Sg"; the id before it is "Sf", who took the last place and
    // got no error.
    EXPECT_EQ(sJoinError(dwClientId), SYSERROR_GAMEFULL);
    EXPECT_EQ(sJoinError(dwClientId - 1), -1);

    // A client in the game whose second join fails leaves the game with its
    // connection: no record is left behind.
    SGAMEDATA* ptGame = SrvLockGame(50);
    ASSERT_NE(ptGame, nullptr);
    // Copied under the lock, to be compared after the client has gone.
    const int32_t nClients = ptGame->nClients;
    SrvUnlockGame(ptGame);
    katest::JoinRequest tAgain;
    tAgain.dwVersion = 9;
    tAgain.sCharName = "Again";
    katest::SendSystem(50, katest::SysJoin(tAgain));
    SrvPumpNetwork();
    EXPECT_EQ(sJoinError(50), SYSERROR_BADCLIENTVERSION);
    EXPECT_TRUE(KaNetIsClientRemoved(50));
    EXPECT_FALSE(sInGame(50));
    // Client 50 no longer leads to a game, so the game is locked through its slot key.
    ptGame = SrvLockGameByKey(SrvGetSlotKey(1));
    ASSERT_NE(ptGame, nullptr);
    EXPECT_EQ(ptGame->nClients, nClients - 1);
    EXPECT_EQ(ClientGetFromId(ptGame, 50), nullptr);
    SrvUnlockGame(ptGame);
}

// Whether every byte of a log line is printable ASCII.
bool sIsPrintable(const std::string& sLine)
{
    // Works whether char is signed or not: a byte above 0x7F is either negative and fails the
    // first test, or too large and fails the second.
    return std::all_of(sLine.begin(), sLine.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A created character's name with a control byte is refused with join error
// 6 (a name the game does not take); a byte above 0x7F is no control byte.
// Whatever a client's names hold, the log shows them on one line, a byte
// that is not printable as '?': a game name cannot forge a line.
TEST(SrvJoinTest, ControlBytesInNamesAreRefusedAndNeverReachTheLog)
{
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    // 0x1F is the last control code below the space, and 0x7F counts as one as well. The game
    // names differ because the accepted requests leave their games on the shared host.
    const struct
    {
        const char* szCharName;
        const char* szGameName;
        const char* szShown; // the character name in the refusal; nullptr: accepted
    } tCases[] = {
        {"Two\nLines", "Ga", "Two?Lines"},
        {"Back\rHome", "Gb", "Back?Home"},
        {"Esc\x1b[2J", "Gc", "Esc?[2J"},
        {"Unit\x1f", "Gd", "Unit?"},
        {"Del\x7f", "Ge", "Del?"},
        {"Caf\xe9", "Gf", nullptr},
        {"Plain", "G\n6 [SERVER] x", nullptr},
    };
    uint32_t dwClientId = 20;
    for (const auto& tCase : tCases)
    {
        katest::LogCapture tLog;
        katest::SendSystem(++dwClientId, sCreate(
                                             [&](auto& t)
                                             {
                                                 t.sCharName = tCase.szCharName;
                                                 t.sGameName = tCase.szGameName;
                                             }));
        SrvPumpNetwork();
        // PrintToString escapes the control bytes, so that a failure message stays readable.
        const std::string sCase = testing::PrintToString(std::string(tCase.szCharName));
        // Checked for accepted requests too, since their names can reach the log as well.
        for (const std::string& sLine : tLog.Lines())
        {
            EXPECT_TRUE(sIsPrintable(sLine)) << sCase << ": " << testing::PrintToString(sLine);
        }
        if (tCase.szShown == nullptr)
        {
            EXPECT_TRUE(sInGame(dwClientId)) << sCase;
            EXPECT_EQ(sJoinError(dwClientId), -1) << sCase;
            continue;
        }
        EXPECT_FALSE(sInGame(dwClientId)) << sCase;
        EXPECT_EQ(sJoinError(dwClientId), SYSERROR_BADGAMEORNAME) << sCase;
        EXPECT_EQ(tLog.Count("[HACKLIST]  <KaCLTSYS_CREATEGAME>  CLIENTID:" + std::to_string(dwClientId) +
                             "  ERROR: Invalid player name"),
                  1u)
            << sCase;
        // The text shows the cleaned name, with one '?' for each byte replaced, and the number
        // matches the code sent to the client.
        EXPECT_EQ(tLog.Count("[JOIN ERROR] client " + std::to_string(dwClientId) + " '" + tCase.szShown +
                             "' was refused creating a game: join error 6"),
                  1u)
            << sCase << ": " << testing::PrintToString(tLog.Lines());
    }
}

TEST(SrvJoinTest, AJoinToAFullGameIsEndedAndAFreedPlaceTakesTheNext)
{
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    const uint16_t wGameId = tHost.CreateGame("Full");
    const char* szNames[] = {"Ca", "Cb", "Cc", "Cd", "Ce", "Cf", "Cg", "Ch", "Ci"};
    for (uint32_t dwId = 1; dwId <= 9; ++dwId)
    {
        // The nine joins are queued before the pump runs, so a single pump takes them in order and
        // finds the game full at the ninth.
        katest::ScriptedClient(dwId, wGameId, szNames[dwId - 1]).Join();
    }
    katest::LogCapture tLog;
    SrvPumpNetwork();
    EXPECT_EQ(tLog.Count("Couldn't add client 9 'Ci' to full game"), 1u);
    EXPECT_FALSE(sInGame(9));
    EXPECT_TRUE(KaNetIsClientClosed(9));
    const std::vector<Bytes> vSent = katest::TakeSystemMessages(9);
    ASSERT_EQ(vSent.size(), 1u);
    // Nothing but the closing message: here the client gets no error code, unlike a local join to
    // a full game.
    EXPECT_EQ(vSent[0], Bytes{SCMD_CONNECTION_END});

    katest::ScriptedClient(3, wGameId, "Cc").Leave();
    // The leave was queued first, so its place is free when this join is handled in the same pump.
    katest::ScriptedClient(10, wGameId, "Cj").Join();
    SrvPumpNetwork();
    EXPECT_FALSE(sInGame(3));
    EXPECT_TRUE(sInGame(10));
    // Client 9 never got in, so no leave is reported for it.
    EXPECT_EQ(katest::HostCallbacks::Leaves(), std::vector<std::string>{"Cc"});
}

// A create or join the pump took before the connection dropped (the drop's
// removal ran first) makes no record for the gone connection, and its name
// stays free.
TEST(SrvJoinTest, ARequestTakenBeforeItsConnectionDroppedMakesNoRecord)
{
    katest::GameHost tHost;
    const struct
    {
        const char* szCase;
        bool bCreate;
    } tCases[] = {{"create", true}, {"join", false}};
    uint32_t dwClientId = 70;
    for (const auto& tCase : tCases)
    {
        // The create runs without host callbacks and the join with them, so both ways of making a
        // record are covered.
        katest::HostCallbacks tCallbacks(!tCase.bCreate);
        const uint16_t wGameId = tCase.bCreate ? 0 : tHost.CreateGame("Dropped");
        ++dwClientId;
        // Removing the connection before the request is queued gives the order in question: the
        // pump finds a message whose sender has already gone.
        KaNetRemoveClient(dwClientId, __FILE__, __LINE__);
        katest::LogCapture tLog;
        if (tCase.bCreate)
        {
            katest::CreateRequest tCreate;
            tCreate.sCharName = "Gone";
            katest::SendSystem(dwClientId, katest::SysCreate(tCreate));
        }
        else
        {
            katest::ScriptedClient(dwClientId, wGameId, "Gone").Join();
        }
        SrvPumpNetwork();
        EXPECT_FALSE(sInGame(dwClientId)) << tCase.szCase;
        // A name that stayed reserved would keep its owner from coming back.
        EXPECT_TRUE(ClientIsNameFree("Gone", nullptr)) << tCase.szCase;
        // The server's lines reach the log through the host's callbacks.
        EXPECT_EQ(tLog.Count("is no longer connected"), tCase.bCreate ? 0u : 1u) << tCase.szCase;
    }
}

TEST(SrvJoinTest, AcceptedJoinGetsGameInitItsSystemBytesAndItsPlayerUnit)
{
    const katest::BundledTables tTables; // the act the client joins is generated
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    const uint16_t wGameId = tHost.CreateGame("Init", GAMEFLAG_REQUIRED | 0x2000);
    katest::ScriptedClient tClient(7, wGameId, "Joiner");
    tClient.Join();
    SrvPumpNetwork();
    // Joining the act is a second message, pumped after the first has made the client's record.
    tClient.JoinAct();
    SrvPumpNetwork();
    SGAMEDATA* ptGame = SrvLockGame(7);
    ASSERT_NE(ptGame, nullptr);
    SCLIENT* ptClient = ClientGetFromId(ptGame, 7);
    EXPECT_EQ(ptClient->eState, CLIENTSTATE_ENTERING);
    EXPECT_EQ(ptClient->dwToken, katest::HostCallbacks::TokenFor(7));
    // The flags and seeds are copied under the lock, because the expected bytes are built after
    // the game is unlocked.
    const uint32_t dwArenaFlags = ArenaGetFlags(ptGame);
    const uint32_t dwSeed = ptGame->dwInitSeed;
    const uint32_t dwObjectSeed = ptGame->dwObjectSeed;
    for (int nAct = 1; nAct < SRV_NUM_ACTS; ++nAct)
    {
        EXPECT_EQ(ptGame->ptAct[nAct], nullptr) << "only the client's act is made";
    }
    SrvSendClientMsgs(ptGame, ptClient, 0, 0);
    SrvUnlockGame(ptGame);
    // Eight bytes of game init, with the arena flags low byte first, then two system bytes that
    // mark the game and the act as ready.
    const Bytes vPrefix = {0x01,
                           2,
                           static_cast<uint8_t>(dwArenaFlags),
                           static_cast<uint8_t>(dwArenaFlags >> 8),
                           static_cast<uint8_t>(dwArenaFlags >> 16),
                           static_cast<uint8_t>(dwArenaFlags >> 24),
                           0,
                           0,
                           SYSBYTE_GAME_INIT_DONE,
                           SYSBYTE_ACT_INIT_DONE};
    // The loaded player's unit: a new character, player unit 1.
    const Bytes vPlayer = {0x0B, 0, 1, 0, 0, 0};
    // The act init of act 0: the game's seed, the town level 1 and the object seed.
    const Bytes vActInit = {0x03,
                            0,
                            static_cast<uint8_t>(dwSeed),
                            static_cast<uint8_t>(dwSeed >> 8),
                            static_cast<uint8_t>(dwSeed >> 16),
                            static_cast<uint8_t>(dwSeed >> 24),
                            1,
                            0,
                            static_cast<uint8_t>(dwObjectSeed),
                            static_cast<uint8_t>(dwObjectSeed >> 8),
                            static_cast<uint8_t>(dwObjectSeed >> 16),
                            static_cast<uint8_t>(dwObjectSeed >> 24)};
    // Then the act's day-time (see the level tests for its contents), and the
    // player placed in town: its rooms (0x07), its spot (0x15 with player 1)
    // and 0x7E last.
    const Bytes vBytes = katest::TakeGameBytes(7);
    // Makes sure that the prefix and the byte after it exist before they are read.
    ASSERT_GT(vBytes.size(), vPrefix.size() + vActInit.size() + 10);
    EXPECT_EQ(Bytes(vBytes.begin(), vBytes.begin() + vPrefix.size()), vPrefix);
    EXPECT_EQ(vBytes[vPrefix.size()], 0x59) << "the new player is described first";
    const auto itPlayer = std::search(vBytes.begin(), vBytes.end(), vPlayer.begin(), vPlayer.end());
    // The search starts at the player's unit, so a hit also means the act init comes later. If the
    // player was not found, this range is empty and the ASSERT below catches it.
    const auto itActInit = std::search(itPlayer, vBytes.end(), vActInit.begin(), vActInit.end());
    ASSERT_NE(itActInit, vBytes.end());
    EXPECT_TRUE(itPlayer < itActInit);
    auto itNext = itActInit + static_cast<std::ptrdiff_t>(vActInit.size());
    // The least that must follow: 10 bytes of day-time, one room of 6, the spot of 11 and the
    // closing 5.
    ASSERT_GE(vBytes.end() - itNext, 10 + 6 + 11 + 5);
    EXPECT_EQ(*itNext, SCMD_ENVIRONMENT);
    itNext += 10;
    int nRooms = 0;
    // Walks over the rooms, 6 bytes each, as long as the command byte is 0x07. Their number is
    // left open, but at least one is needed.
    for (; vBytes.end() - itNext >= 6 && *itNext == 0x07; itNext += 6, ++nRooms)
    {
        EXPECT_EQ(itNext[5], 1) << "a room of the town";
    }
    EXPECT_GT(nRooms, 0);
    // Exactly the spot and the closing command are left, so nothing unexpected stands between or
    // behind the rooms.
    ASSERT_EQ(vBytes.end() - itNext, 11 + 5);
    EXPECT_EQ(Bytes(itNext, itNext + 6), (Bytes{0x15, 0, 1, 0, 0, 0}));
    EXPECT_EQ(itNext[10], 1);
    EXPECT_EQ(Bytes(itNext + 11, vBytes.end()), (Bytes{0x7E, 0, 0, 0, 0}));
}

// Each layout, one byte short, after a longer message of another client left
// its bytes in the receive buffer.
TEST(SrvJoinTest, AMessageOneByteShortOfItsLayoutIsRefused)
{
    const struct
    {
        Bytes vMessage;
        const char* szLine;
    } tCases[] = {
        {katest::SysCreate({}), "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_NEWGAME)"},
        {katest::SysJoin({}), "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_JOINGAME)"},
        {katest::SysUpload(0, 100, {}), "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_OPENCHAR)"},
        {katest::SysPing(1, 2), "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_PING)"},
    };
    for (const auto& tCase : tCases)
    {
        katest::GameHost tHost;
        katest::HostCallbacks tCallbacks;
        const uint16_t wGameId = tHost.CreateGame("Short");
        katest::ScriptedClient(1, wGameId, "Filler").Join();
        katest::ScriptedClient(2, wGameId, "Cut").Join();
        SrvPumpNetwork();
        katest::LogCapture tLog;
        // An ignored message whose bytes would complete the short one.
        Bytes vFull = tCase.vMessage;
        // The type is changed to the ignored one, so this message does nothing except leave its
        // bytes behind.
        vFull[0] = KaCLTSYS_IGNORED;
        // 80 bytes are more than the short message needs, so a check that looked past the received
        // length would find data there.
        vFull.resize(80, 0x41);
        katest::SendSystem(1, vFull);
        Bytes vShort = tCase.vMessage;
        // One byte short is the closest miss, so a check that allowed any slack would let it
        // through.
        vShort.pop_back();
        katest::SendSystem(2, vShort);
        SrvPumpNetwork();
        EXPECT_EQ(tLog.Count(tCase.szLine), 1u) << tCase.szLine;
        // A malformed message costs the client its place, even though it had joined properly.
        EXPECT_FALSE(sInGame(2)) << tCase.szLine;
        EXPECT_TRUE(KaNetIsClientRemoved(2)) << tCase.szLine;
    }
}

TEST(SrvJoinTest, UploadsMustFitTheirAnnouncedTotal)
{
    const Bytes v10(10, 0x5A);
    const struct
    {
        // SysUpload takes the chunk's size, the announced total and the data. For "chunk past the
        // total" the first 10 of 15 bytes fit, while the second chunk would reach 20. The largest
        // total taken is 8191.
        const char* szCase;
        std::vector<Bytes> vMessages;
        bool bKept;
        // The bytes received so far. An empty chunk adds nothing but still fixes the total, so 20
        // announced with 0 and then 10 bytes leaves 10.
        int32_t nOpenSize;
    } tCases[] = {
        {"one chunk completes", {katest::SysUpload(10, 10, v10)}, true, 10},
        {"a save of 8191 bytes is taken", {katest::SysUpload(10, 8191, v10)}, true, 10},
        {"a total of 8192 is refused", {katest::SysUpload(10, 8192, v10)}, false, 0},
        {"total 0", {katest::SysUpload(10, 0, v10)}, false, 0},
        {"total above a save", {katest::SysUpload(10, 8193, v10)}, false, 0},
        {"chunk longer than the message", {katest::SysUpload(11, 100, v10)}, false, 0},
        {"chunk past the total", {katest::SysUpload(10, 15, v10), katest::SysUpload(10, 15, v10)}, false, 0},
        {"total changed", {katest::SysUpload(10, 40, v10), katest::SysUpload(10, 50, v10)}, false, 0},
        {"chunk after completion",
         {katest::SysUpload(10, 10, v10), katest::SysUpload(10, 10, v10)},
         false,
         0},
        {"two chunks", {katest::SysUpload(10, 20, v10), katest::SysUpload(10, 20, v10)}, true, 20},
        {"an empty first chunk fixes the total",
         {katest::SysUpload(0, 40, {}), katest::SysUpload(10, 50, v10)},
         false,
         0},
        {"an empty first chunk, then the rest",
         {katest::SysUpload(0, 20, {}), katest::SysUpload(10, 20, v10)},
         true,
         10},
    };
    for (const auto& tCase : tCases)
    {
        katest::GameHost tHost;
        katest::HostCallbacks tCallbacks;
        katest::ScriptedClient(4, tHost.CreateGame("Upload"), "Uploader").Join();
        SrvPumpNetwork();
        katest::LogCapture tLog;
        for (const Bytes& vMessage : tCase.vMessages)
        {
            // The chunks are queued together and handled by one pump, in this order.
            katest::SendSystem(4, vMessage);
        }
        SrvPumpNetwork();
        EXPECT_EQ(sInGame(4), tCase.bKept) << tCase.szCase;
        EXPECT_EQ(tLog.Count("[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_OPENCHAR)"), tCase.bKept ? 0u : 1u)
            << tCase.szCase;
        SGAMEDATA* ptGame = SrvLockGame(4);
        // A refused client has no game to lock, so the size is compared for the clients that were
        // kept.
        if (ptGame != nullptr)
        {
            EXPECT_EQ(ClientGetFromId(ptGame, 4)->nOpenSize, tCase.nOpenSize) << tCase.szCase;
            SrvUnlockGame(ptGame);
        }
    }
}

TEST(SrvJoinTest, HostCharacterChunksAreCheckedLikeUploads)
{
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    katest::ScriptedClient(4, tHost.CreateGame("Host"), "Stored").Join();
    SrvPumpNetwork();
    // The values after the first three are 0; the content is not checked here, just the sizes.
    const uint8_t bData[300] = {1, 2, 3};
    uint64_t qwKey = 0x1122334455667788;
    const uint32_t dwToken = katest::HostCallbacks::TokenFor(4);
    // A chunk that leaves the save unfinished answers 1, and the one that completes it answers
    // with the total: 100 + 200 = 300.
    EXPECT_EQ(SrvRecvDatabaseCharacter(4, bData, 100, 300, 0, 0, &qwKey, dwToken), 1u);
    EXPECT_EQ(SrvRecvDatabaseCharacter(4, bData, 200, 300, 0, 0, &qwKey, dwToken), 300u);
    SGAMEDATA* ptGame = SrvLockGame(4);
    ASSERT_NE(ptGame, nullptr);
    // The host's key is stored in the client's record along with the save.
    EXPECT_EQ(ClientGetFromId(ptGame, 4)->qwCharacterKey, qwKey);
    SrvUnlockGame(ptGame);
    // A further chunk does not fit the completed save: the client goes.
    EXPECT_EQ(SrvRecvDatabaseCharacter(4, bData, 1, 300, 0, 0, &qwKey, dwToken), 0u);
    EXPECT_FALSE(sInGame(4));

    katest::ScriptedClient(5, 1, "Other").Join();
    SrvPumpNetwork();
    // The total of 9000 is over the limit, so the first chunk is refused although its own 100
    // bytes would fit.
    EXPECT_EQ(SrvRecvDatabaseCharacter(5, bData, 100, 9000, 0, 0, &qwKey, 1005), 0u);
    EXPECT_FALSE(sInGame(5));
    // A host save of 8192 bytes is refused like an upload of that total.
    katest::ScriptedClient(6, 1, "Third").Join();
    SrvPumpNetwork();
    EXPECT_EQ(SrvRecvDatabaseCharacter(6, bData, 100, CHARACTER_SAVE_SIZE, 0, 0, &qwKey, 1006), 0u);
    EXPECT_FALSE(sInGame(6));
}

TEST(SrvJoinTest, DisconnectByNameAnswersWhetherTheNameWasThere)
{
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    katest::ScriptedClient(4, tHost.CreateGame("Names"), "Named").Join();
    SrvPumpNetwork();
    EXPECT_EQ(SrvDisconnectClientByName("Nobody", 0), 0);
    // Upper and lower case do not matter for the search: "named" finds "Named".
    EXPECT_EQ(SrvDisconnectClientByName("named", 0), 1);
    EXPECT_FALSE(sInGame(4));
    EXPECT_TRUE(KaNetIsClientClosed(4));
    // The leave is reported once, with the name as the client wrote it when joining.
    EXPECT_EQ(katest::HostCallbacks::Leaves(), std::vector<std::string>{"Named"});
}

// The end request is accepted only from a client in this state, and a fresh join has not reached
// it yet. If the game cannot be locked, the ASSERT leaves this helper but not the calling test.
void sSetInGame(uint32_t dwClientId)
{
    SGAMEDATA* ptGame = SrvLockGame(dwClientId);
    ASSERT_NE(ptGame, nullptr);
    ClientGetFromId(ptGame, dwClientId)->eState = CLIENTSTATE_INGAME;
    SrvUnlockGame(ptGame);
}

TEST(SrvJoinTest, TheCreatorsEndRequestEndsEveryStayAndAnyOtherOnlyItsOwn)
{
    for (const uint32_t dwEnding : {1u, 2u})
    {
        katest::GameHost tHost;
        katest::CreateRequest tCreate;
        tCreate.bGameType = 1;
        tCreate.sCharName = "Maker";
        // The create is queued before the join, so the game exists when the guest's request is
        // handled and client 1 is its creator.
        katest::SendSystem(1, katest::SysCreate(tCreate));
        katest::JoinRequest tJoin;
        tJoin.sCharName = "Guest";
        katest::SendSystem(2, katest::SysJoin(tJoin));
        SrvPumpNetwork();
        ASSERT_TRUE(sInGame(1) && sInGame(2));
        sSetInGame(1);
        sSetInGame(2);
        katest::SendSystem(dwEnding, katest::SysByte(KaCLTSYS_ENDGAME));
        SrvPumpNetwork();
        // The creator (client 1) takes the guest with it; the guest leaves alone.
        EXPECT_EQ(sInGame(1), dwEnding == 2) << dwEnding;
        EXPECT_FALSE(sInGame(2)) << dwEnding;
        const Bytes vEnding = katest::TakeGameBytes(dwEnding);
        // Guards the two reads from the end of the buffer.
        ASSERT_GE(vEnding.size(), 2u);
        // Whoever asks gets the end byte and then the exit byte as the last things sent, whether
        // or not the client is the creator.
        EXPECT_EQ(vEnding[vEnding.size() - 2], SYSBYTE_GAME_END);
        EXPECT_EQ(vEnding[vEnding.size() - 1], SYSBYTE_GAME_EXIT);
    }
}

TEST(SrvJoinTest, AnEndRequestOutsideTheGameIsLoggedAndTheClientKept)
{
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    katest::ScriptedClient(4, tHost.CreateGame("Ends"), "Early").Join();
    // The client has joined but was not set to the in-game state, which is what makes its request
    // too early.
    SrvPumpNetwork();
    katest::LogCapture tLog;
    katest::SendSystem(4, katest::SysByte(KaCLTSYS_ENDGAME));
    SrvPumpNetwork();
    EXPECT_EQ(tLog.Count("[HACKLIST] <KaCLTSYS_ENDGAME>  CLTID:4  REASON:Tried to end game they weren't in."),
              1u);
    EXPECT_TRUE(sInGame(4));
}

TEST(SrvJoinTest, AMonitorThatJoinsAndLeavesLeavesTheCountUnchanged)
{
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    // The count is compared with its value before the test, because other tests may have changed
    // it.
    const int32_t nBefore = SrvGetJoinedMonitors();
    for (const uint8_t bRequest : {MONITOR_JOIN, MONITOR_INFO, MONITOR_LEAVE})
    {
        const uint8_t bMessage[] = {0, bRequest};
        // The three requests wait in the queue together, so join, info and leave are handled by
        // one pump and the monitor is gone when it returns.
        KaNetQueueIncoming(KANET_CHANNEL_MONITOR, 77, bMessage, sizeof(bMessage));
    }
    SrvPumpNetwork();
    EXPECT_EQ(SrvGetJoinedMonitors(), nBefore);
    EXPECT_TRUE(KaNetIsClientClosed(77));
    Bytes vReply;
    for (const uint8_t bReply : {MONITOR_JOIN, MONITOR_INFO, MONITOR_LEAVE})
    {
        // Replies come in the order of the requests and remain readable after the monitor's
        // connection was closed.
        ASSERT_TRUE(KaNetTakeOutgoing(KANET_CHANNEL_MONITOR, 77, &vReply));
        EXPECT_EQ(vReply.size(), 16u);
        EXPECT_EQ(vReply[0], bReply);
    }
}

// The transport drops clients from its own thread while the host's thread
// runs frames, sends and the pump.
TEST(SrvJoinTest, ClientsLeaveFromTheTransportThreadWhileTheGamesRun)
{
    const katest::BundledTables tTables;
    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    const uint16_t wFirst = tHost.CreateGame("RunA");
    const uint16_t wSecond = tHost.CreateGame("RunB");
    const char* szNames[] = {"Ra", "Rb", "Rc", "Rd", "Re", "Rf"};
    for (uint32_t dwId = 1; dwId <= 6; ++dwId)
    {
        // Odd ids go to RunA and even ones to RunB, three clients each, so the drops hit both
        // games.
        katest::ScriptedClient tClient(dwId, dwId % 2 ? wFirst : wSecond, szNames[dwId - 1]);
        tClient.Join();
        tClient.JoinAct();
    }
    SrvPumpNetwork();
    // Written by this thread and read by the host's thread, hence atomic.
    std::atomic<bool> bStop{false};
    std::thread tHostThread(
        [&]
        {
            while (!bStop)
            {
                for (uint32_t dwId = 1; dwId <= 6; ++dwId)
                {
                    // Only the id matters for a ping, so the game and the name are left blank. The
                    // pings also give the pump messages from clients that may just have been
                    // dropped.
                    katest::ScriptedClient(dwId, 0, "").Ping(0);
                }
                SrvPumpNetwork();
                // 40 ms are one frame at 25 frames a second, so each round gives the games a frame
                // to run.
                Win32AdvanceClock(40);
                SrvProcessAllGames(1);
                SrvSendAllMsgs(1, 0);
            }
        });
    for (uint32_t dwId = 1; dwId <= 6; ++dwId)
    {
        // The drop runs here while the other thread may be inside a frame, a send or the pump, so
        // the server has to guard its records with its own locks.
        KaNetDropClient(dwId, __FILE__, __LINE__);
    }
    bStop = true;
    // The checks wait for the thread to end, since it could still be working on the clients. A
    // std::thread destroyed while joinable would also end the program.
    tHostThread.join();
    for (uint32_t dwId = 1; dwId <= 6; ++dwId)
    {
        EXPECT_FALSE(sInGame(dwId)) << dwId;
        EXPECT_TRUE(KaNetIsClientRemoved(dwId)) << dwId;
    }
    // Six leaves for six clients: none was missed, and none was reported twice by the two threads.
    EXPECT_EQ(katest::HostCallbacks::Leaves().size(), 6u);
}

} // namespace
