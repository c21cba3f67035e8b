#pragma once
// The scripted clients' play over TCP (or through the transport's in-process
// queues): the first client of each game creates it, the others find it in the
// game list and join, every client enters its act, pings a few times and
// leaves. Every server command a client receives on the system and game
// channels is split by PacketReader; anything that does not split is an error.
#include <cstdint>
#include <string>
#include <vector>

#include "support/PacketReader.h"

namespace katest
{

struct TcpScriptOptions
{
    std::string sAddress = "127.0.0.1";
    uint16_t wPort = 0;
    int nClients = 64;
    int nGames = 8;
    int nPings = 3;
    int nPingMs = 200;
    // The longest wait for any one step.
    int nStepTimeoutMs = 15000;
    // The game-channel commands every client waits for after entering its act
    // (act, own player, position, stats), so that a busy server's late frames
    // do not cut the play short.
    std::vector<uint8_t> vPlacedCommands = {0x03, 0x07, 0x0B, 0x15, 0x7E};
    // Letters that make this run's game and character names its own, so that
    // runs against one server at once do not meet (empty: the fixed names).
    std::string sRunTag;
};

struct TcpScriptClient
{
    std::string sName;
    // Every server command received, in order (system and game channels),
    // and the channel of each.
    std::vector<ServerCommand> vCommands;
    std::vector<uint8_t> vChannels;
    // The game's first message came and no join error (which may follow it).
    bool bEntered = false;
    bool bRefused = false; // a join error came
};

struct TcpScriptResult
{
    std::vector<std::string> vErrors;
    std::vector<TcpScriptClient> vClients;
    int nCommands = 0;
    // The play stopped at the first refusal, or where the server ended a
    // connection before its client left: vErrors ends with why.
    bool bStopped = false;
    bool Ok() const { return vErrors.empty(); }
};

// The character name of client n: letters only, as joins require; with a
// run tag, the tag and three letters.
std::string TcpScriptName(int nClient, const std::string& sRunTag = "");
// The game name of game n.
std::string TcpScriptGameName(int nGame, const std::string& sRunTag = "");
// Eight letters that differ between runs (the process id and the time).
std::string TcpScriptRunTag();

TcpScriptResult RunTcpScript(const TcpScriptOptions& tOptions);
// The same play through the in-process queues, client n being id n + 1 (the
// address and port are not used); a pump and game threads must be running.
TcpScriptResult RunInProcessScript(const TcpScriptOptions& tOptions);

// A client's commands on one channel in a form that does not depend on timing:
// game list entries (answers to polling until every game is listed) are left
// out, and the act init's seeds and the environment's cycle and time are
// zeroed. Runs of the same script give equal forms whatever the transport.
std::vector<ServerCommand> TimingFreeCommands(const TcpScriptClient& tClient, int nChannel);

} // namespace katest
