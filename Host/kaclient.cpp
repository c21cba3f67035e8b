// The scripted clients over TCP: connects --clients clients to a listening
// kahost, plays them through --games games (create, join, enter, ping, leave)
// and reads every server command they get. Exits 1 when anything could not
// be parsed or a step failed, 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/TcpScript.h"

namespace
{

int sClientUsage(const char* szProgram)
{
    std::fprintf(stderr, "usage: %s --connect ADDR:PORT [--clients N] [--games N] [--pings N]\n", szProgram);
    return 2;
}

bool sParseNumber(const char* szText, int nMin, int nMax, int* pnValue)
{
    char* pEnd = nullptr;
    const long nValue = std::strtol(szText, &pEnd, 10);
    if (pEnd == szText || *pEnd != '\0' || nValue < nMin || nValue > nMax)
    {
        return false;
    }
    *pnValue = static_cast<int>(nValue);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    katest::TcpScriptOptions tOptions;
    bool bHaveAddress = false;
    for (int nArg = 1; nArg < argc; ++nArg)
    {
        const bool bValue = nArg + 1 < argc;
        if (std::strcmp(argv[nArg], "--connect") == 0 && bValue)
        {
            const std::string sTarget = argv[++nArg];
            const size_t nColon = sTarget.rfind(':');
            int nPort = 0;
            if (nColon == std::string::npos || !sParseNumber(sTarget.c_str() + nColon + 1, 1, 65535, &nPort))
            {
                return sClientUsage(argv[0]);
            }
            tOptions.sAddress = sTarget.substr(0, nColon);
            tOptions.wPort = static_cast<uint16_t>(nPort);
            bHaveAddress = true;
        }
        else if (std::strcmp(argv[nArg], "--clients") == 0 && bValue)
        {
            if (!sParseNumber(argv[++nArg], 1, 4096, &tOptions.nClients))
            {
                return sClientUsage(argv[0]);
            }
        }
        else if (std::strcmp(argv[nArg], "--games") == 0 && bValue)
        {
            if (!sParseNumber(argv[++nArg], 1, 1024, &tOptions.nGames))
            {
                return sClientUsage(argv[0]);
            }
        }
        else if (std::strcmp(argv[nArg], "--pings") == 0 && bValue)
        {
            if (!sParseNumber(argv[++nArg], 0, 1000, &tOptions.nPings))
            {
                return sClientUsage(argv[0]);
            }
        }
        else
        {
            return sClientUsage(argv[0]);
        }
    }
    // A game holds at most 8 clients.
    if (!bHaveAddress || tOptions.nGames > tOptions.nClients || tOptions.nClients > tOptions.nGames * 8)
    {
        return sClientUsage(argv[0]);
    }
    const katest::TcpScriptResult tResult = katest::RunTcpScript(tOptions);
    for (const std::string& sError : tResult.vErrors)
    {
        std::fprintf(stderr, "kaclient: %s\n", sError.c_str());
    }
    int nEntered = 0;
    for (const katest::TcpScriptClient& tClient : tResult.vClients)
    {
        nEntered += tClient.bEntered;
    }
    std::printf("kaclient: %d clients, %d entered their game, %d server commands read, %zu errors\n",
                tOptions.nClients, nEntered, tResult.nCommands, tResult.vErrors.size());
    return tResult.Ok() ? 0 : 1;
}
