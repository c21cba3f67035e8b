// The scripted clients over TCP: connects --clients clients to a listening
// kahost, plays them through --games games (create, join, enter, ping, leave)
// and reads every server command they get. The game and character names
// carry a tag of this run, so that runs at once against one server do not
// meet. The first refusal, or the server ending a connection before its
// client left, stops the play with one line that says why. Exits 0 when every
// client played through, 1 when the play failed, 2 on bad arguments.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/KaNet/KaNetTcp.h"
#include "support/TcpScript.h"

namespace
{

// A game holds at most this many clients.
constexpr int CLIENT_GAME_CLIENTS = 8;

// The caller picks the stream: main sends this text to stderr after bad arguments and to stdout
// for --help. The two %d take CLIENT_GAME_CLIENTS, so the text follows the limit that sClientParse
// enforces.
void sClientUsage(std::FILE* pOut)
{
    std::fprintf(pOut,
                 "usage: kaclient --connect ADDR:PORT [--clients N] [--games N] [--pings N] [--tag LETTERS]\n"
                 "  ADDR is an IPv4 address or localhost (127.0.0.1).\n"
                 "  Scripted clients against a kahost that listens (without --local): they connect; the\n"
                 "  first client of each game creates it (game type 0, a new character of its class), the\n"
                 "  others find it in the game list and join it with a host token; every client enters its\n"
                 "  act, waits to be placed, pings --pings times (default 3) 200 ms apart and leaves. Every\n"
                 "  server command read must split into known commands.\n"
                 "  --clients N   clients in all (default 64); --games N games (default 8).\n"
                 "                A game holds at most %d clients, so N games take N to %d x N clients.\n"
                 "  Game and character names carry a tag of this run (--tag: these 1 to 8 letters, to play\n"
                 "  the same characters again, e.g. against kahost --local). The first refusal or end of a\n"
                 "  connection by the server stops the clients with one line saying why; a refused join\n"
                 "  names its join error and what the number means.\n"
                 "  Exit code: 0 every client played through, 1 the play failed, 2 bad arguments.\n",
                 CLIENT_GAME_CLIENTS, CLIENT_GAME_CLIENTS);
}

// Accepts a decimal number from nMin to nMax, both included. On failure *pnValue stays as it was,
// so a refused argument never changes an option.
bool sParseNumber(const char* szText, int nMin, int nMax, int* pnValue)
{
    char* pEnd = nullptr;
    const long nValue = std::strtol(szText, &pEnd, 10);
    // An unmoved pEnd means no digits at all, as in an empty text; a character left at pEnd
    // refuses "12x". A number too large for long comes back from strtol as the largest long, which
    // the range check refuses for the limits used here.
    if (pEnd == szText || *pEnd != '\0' || nValue < nMin || nValue > nMax)
    {
        return false;
    }
    *pnValue = static_cast<int>(nValue);
    return true;
}

// Reads the arguments; answers what is wrong with them in one line, or an
// empty text.
std::string sClientParse(int argc, char** argv, katest::TcpScriptOptions* ptOptions, bool* pbHelp)
{
    bool bHaveAddress = false;
    for (int nArg = 1; nArg < argc; ++nArg)
    {
        const std::string sArg = argv[nArg];
        if (sArg == "--help" || sArg == "-h")
        {
            *pbHelp = true;
            // Parsing goes on after --help, so a bad argument elsewhere on the line still wins and
            // ends with exit code 2.
            continue;
        }
        struct SNUMBERARG
        {
            const char* szName;
            int* pnValue;
            int nMin;
            int nMax;
        };
        // Each row ties an option to the field it fills and its inclusive range. The upper limits
        // also keep the product in the check below small: 1024 games x 8 clients is 8192.
        const SNUMBERARG atNumbers[] = {{"--clients", &ptOptions->nClients, 1, 4096},
                                        {"--games", &ptOptions->nGames, 1, 1024},
                                        {"--pings", &ptOptions->nPings, 0, 1000}};
        const SNUMBERARG* ptNumber = nullptr;
        for (const SNUMBERARG& tNumber : atNumbers)
        {
            ptNumber = sArg == tNumber.szName ? &tNumber : ptNumber;
        }
        // Tested before the value is looked for, so an unknown word at the end of the line is
        // called unknown, not short of a value.
        if (ptNumber == nullptr && sArg != "--connect" && sArg != "--tag")
        {
            return "unknown argument '" + sArg + "'";
        }
        if (nArg + 1 >= argc)
        {
            return sArg + " needs a value";
        }
        // The next argument is taken as the value whatever it looks like: "--tag --help" reads
        // "--help" as the tag and refuses it for its dashes.
        const std::string sValue = argv[++nArg];
        if (ptNumber != nullptr)
        {
            if (!sParseNumber(sValue.c_str(), ptNumber->nMin, ptNumber->nMax, ptNumber->pnValue))
            {
                return sArg + " needs a whole number from " + std::to_string(ptNumber->nMin) + " to " +
                       std::to_string(ptNumber->nMax) + ", not '" + sValue + "'";
            }
            continue;
        }
        if (sArg == "--tag")
        {
            // The cast matters because isalpha is undefined for a negative char other than EOF.
            // Refusing an empty tag lets main read an empty sRunTag as "none given".
            if (sValue.empty() || sValue.size() > 8 ||
                !std::all_of(sValue.begin(), sValue.end(),
                             [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }))
            {
                return "--tag needs 1 to 8 letters, not '" + sValue + "'";
            }
            ptOptions->sRunTag = sValue;
            continue;
        }
        const size_t nColon = sValue.rfind(':');
        int nPort = 0;
        uint32_t dwAddress = 0;
        // The npos test has to come first, since the other two conditions use nColon.
        // "localhost:4000" splits into "localhost" and 4000; port 0 is refused because a client
        // needs a real port to connect to.
        if (nColon == std::string::npos || !KaNetTcpParseAddress(sValue.substr(0, nColon), &dwAddress) ||
            !sParseNumber(sValue.c_str() + nColon + 1, 1, 65535, &nPort))
        {
            return "--connect needs ADDR:PORT (an IPv4 address or localhost, a port from 1 to 65535), not '" +
                   sValue + "'";
        }
        // dwAddress served only to check the address; the options keep it as text.
        ptOptions->sAddress = sValue.substr(0, nColon);
        ptOptions->wPort = static_cast<uint16_t>(nPort);
        bHaveAddress = true;
    }
    // Comes before the checks on the whole set of options, so --help works without --connect.
    if (*pbHelp)
    {
        return {};
    }
    if (!bHaveAddress)
    {
        return "--connect ADDR:PORT is missing";
    }
    // Checked after the loop, so the order of --clients and --games doesn't matter. With 4 games
    // the range is 4 to 32 clients: 33 is refused, and so is 3, which would leave a game without a
    // client.
    if (ptOptions->nGames > ptOptions->nClients ||
        ptOptions->nClients > ptOptions->nGames * CLIENT_GAME_CLIENTS)
    {
        return std::to_string(ptOptions->nGames) + " games take " + std::to_string(ptOptions->nGames) +
               " to " + std::to_string(ptOptions->nGames * CLIENT_GAME_CLIENTS) + " clients, not " +
               std::to_string(ptOptions->nClients);
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    katest::TcpScriptOptions tOptions;
    bool bHelp = false;
    const std::string sError = sClientParse(argc, argv, &tOptions, &bHelp);
    if (!sError.empty())
    {
        std::fprintf(stderr, "kaclient: %s\n", sError.c_str());
        sClientUsage(stderr);
        return 2;
    }
    if (bHelp)
    {
        sClientUsage(stdout);
        return 0;
    }
    // Only a run without --tag gets a generated tag; a given one is kept so the same character
    // names can be played again.
    if (tOptions.sRunTag.empty())
    {
        tOptions.sRunTag = katest::TcpScriptRunTag();
    }
    const katest::TcpScriptResult tResult = katest::RunTcpScript(tOptions);
    int nEntered = 0;
    for (const katest::TcpScriptClient& tClient : tResult.vClients)
    {
        nEntered += tClient.bEntered;
    }
    // A stopped play reports just the last error line and skips the summary. back() needs vErrors
    // to hold at least one line here.
    if (tResult.bStopped)
    {
        std::fprintf(stderr, "kaclient: stopped: %s (%d of %d clients had entered their game)\n",
                     tResult.vErrors.back().c_str(), nEntered, tOptions.nClients);
        return 1;
    }
    for (const std::string& sLine : tResult.vErrors)
    {
        std::fprintf(stderr, "kaclient: %s\n", sLine.c_str());
    }
    std::printf(
        "kaclient: %d clients (names %s...), %d entered their game, %d server commands read, %zu errors\n",
        tOptions.nClients, tOptions.sRunTag.c_str(), nEntered, tResult.nCommands, tResult.vErrors.size());
    // The exit code follows Ok(), not the error count printed above.
    return tResult.Ok() ? 0 : 1;
}
