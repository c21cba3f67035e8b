// The scripted clients' play over TCP.
#include "support/TcpScript.h"

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"
#include "support/ScriptedClient.h"
#include "support/TcpClient.h"

namespace katest
{

namespace
{

using Clock = std::chrono::steady_clock;

constexpr uint8_t SCMD_GAME_INIT = 0x01;
constexpr uint8_t SCMD_JOIN_ERROR = 0xB3;
constexpr int LETTERS = 26;
// Where a game list entry holds the game's name and id.
constexpr size_t LIST_NAME_AT = 1;
constexpr size_t LIST_ID_AT = 51;

uint32_t sNowMs()
{
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

class SCRIPTRUN
{
public:
    SCRIPTRUN(const TcpScriptOptions& tOptions, TcpScriptResult* ptResult)
        : m_tOptions(tOptions), m_tResult(*ptResult)
    {
    }

    void Run()
    {
        if (!sConnectAll() || !sCreateGames() || !sJoinGames())
        {
            return;
        }
        sSendAll(SysByte(KaCLTSYS_JOINACT));
        sWaitEntered();
        for (int nPing = 0; nPing < m_tOptions.nPings; ++nPing)
        {
            sSendAll(SysPing(sNowMs(), 0));
            sDrainFor(m_tOptions.nPingMs);
        }
        sSendAll(SysByte(KaCLTSYS_LEAVE));
        sDrainFor(m_tOptions.nPingMs);
        for (TcpClient& tClient : m_vClients)
        {
            tClient.Close();
        }
    }

private:
    void sError(const std::string& sText) { m_tResult.vErrors.push_back(sText); }

    bool sConnectAll()
    {
        m_vClients.resize(static_cast<size_t>(m_tOptions.nClients));
        m_tResult.vClients.resize(m_vClients.size());
        for (size_t nClient = 0; nClient < m_vClients.size(); ++nClient)
        {
            m_tResult.vClients[nClient].sName = TcpScriptName(static_cast<int>(nClient));
            if (!m_vClients[nClient].Connect(m_tOptions.sAddress, m_tOptions.wPort))
            {
                sError("client " + std::to_string(nClient) + " cannot connect");
                return false;
            }
        }
        return true;
    }

    void sSend(size_t nClient, const Bytes& vMessage, int nChannel = KANET_CHANNEL_SYSTEM)
    {
        if (!m_vClients[nClient].Send(nChannel, vMessage))
        {
            sError("client " + std::to_string(nClient) + " cannot send");
        }
    }

    void sSendAll(const Bytes& vMessage)
    {
        for (size_t nClient = 0; nClient < m_vClients.size(); ++nClient)
        {
            sSend(nClient, vMessage);
        }
    }

    // Splits and keeps one frame's commands; game list entries go to the list.
    void sTake(size_t nClient, const NetFrame& tFrame)
    {
        if (tFrame.nChannel == KANET_CHANNEL_MONITOR)
        {
            return;
        }
        std::vector<ServerCommand> vCommands;
        if (!SplitServerCommands(tFrame.vMessage.data(), tFrame.vMessage.size(), &vCommands))
        {
            sError("client " + std::to_string(nClient) + ": a message on channel " +
                   std::to_string(tFrame.nChannel) + " does not split into server commands");
        }
        TcpScriptClient& tClient = m_tResult.vClients[nClient];
        for (ServerCommand& vCommand : vCommands)
        {
            if (vCommand[0] == SCMD_GAME_INIT)
            {
                tClient.bEntered = true;
            }
            if (vCommand[0] == SCMD_JOIN_ERROR)
            {
                sError("client " + std::to_string(nClient) + " got a join error");
            }
            if (vCommand[0] == SCMD_GAME_LIST_ENTRY && vCommand.size() == GAME_LIST_ENTRY_SIZE)
            {
                uint16_t wGameId = 0;
                std::memcpy(&wGameId, vCommand.data() + LIST_ID_AT, sizeof(wGameId));
                const auto* pName = reinterpret_cast<const char*>(vCommand.data() + LIST_NAME_AT);
                m_tGameIds[std::string(pName, strnlen(pName, CLIENT_NAME_SIZE))] = wGameId;
            }
            ++m_tResult.nCommands;
            tClient.vCommands.push_back(std::move(vCommand));
        }
    }

    void sDrain(size_t nClient, int nTimeoutMs)
    {
        TcpClient& tClient = m_vClients[nClient];
        NetFrame tFrame;
        while (tClient.Receive(&tFrame, nTimeoutMs))
        {
            sTake(nClient, tFrame);
            nTimeoutMs = 0;
        }
        if (tClient.BadFrame())
        {
            sError("client " + std::to_string(nClient) + " received a bad frame");
            tClient.Close();
        }
    }

    void sDrainFor(int nMs)
    {
        const auto tEnd = Clock::now() + std::chrono::milliseconds(nMs);
        do
        {
            for (size_t nClient = 0; nClient < m_vClients.size(); ++nClient)
            {
                sDrain(nClient, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (Clock::now() < tEnd);
    }

    static std::string sGameName(int nGame) { return "Tcp" + std::to_string(nGame); }

    bool sCreateGames()
    {
        for (int nGame = 0; nGame < m_tOptions.nGames && nGame < m_tOptions.nClients; ++nGame)
        {
            CreateRequest tCreate;
            tCreate.sGameName = sGameName(nGame);
            tCreate.sCharName = TcpScriptName(nGame);
            tCreate.bClass = static_cast<uint8_t>(nGame % 7);
            sSend(static_cast<size_t>(nGame), SysCreate(tCreate));
        }
        // The game list tells the others the ids of the games made.
        const auto tEnd = Clock::now() + std::chrono::milliseconds(m_tOptions.nStepTimeoutMs);
        while (Clock::now() < tEnd)
        {
            bool bAll = true;
            for (int nGame = 0; nGame < m_tOptions.nGames; ++nGame)
            {
                bAll = bAll && m_tGameIds.count(sGameName(nGame)) != 0;
            }
            if (bAll)
            {
                return true;
            }
            sSend(0, SysByte(KaCLTSYS_JOINLIST));
            sDrainFor(20);
        }
        sError("the games were not all listed in time");
        return false;
    }

    bool sJoinGames()
    {
        for (int nClient = m_tOptions.nGames; nClient < m_tOptions.nClients; ++nClient)
        {
            JoinRequest tJoin;
            tJoin.dwToken = HostCallbacks::TokenFor(static_cast<uint32_t>(nClient));
            tJoin.wGameId = m_tGameIds[sGameName(nClient % m_tOptions.nGames)];
            tJoin.bClass = static_cast<uint8_t>(nClient % 7);
            tJoin.sCharName = TcpScriptName(nClient);
            sSend(static_cast<size_t>(nClient), SysJoin(tJoin));
        }
        return true;
    }

    void sWaitEntered()
    {
        const auto tEnd = Clock::now() + std::chrono::milliseconds(m_tOptions.nStepTimeoutMs);
        for (;;)
        {
            sDrainFor(5);
            int nEntered = 0;
            for (const TcpScriptClient& tClient : m_tResult.vClients)
            {
                nEntered += tClient.bEntered;
            }
            if (nEntered == m_tOptions.nClients)
            {
                return;
            }
            if (Clock::now() >= tEnd)
            {
                sError(std::to_string(m_tOptions.nClients - nEntered) + " clients did not enter their game");
                return;
            }
        }
    }

    const TcpScriptOptions& m_tOptions;
    TcpScriptResult& m_tResult;
    std::vector<TcpClient> m_vClients;
    std::map<std::string, uint16_t> m_tGameIds;
};

} // namespace

std::string TcpScriptName(int nClient)
{
    std::string sName = "Tcp";
    sName += static_cast<char>('a' + nClient / LETTERS % LETTERS);
    sName += static_cast<char>('a' + nClient % LETTERS);
    return sName;
}

TcpScriptResult RunTcpScript(const TcpScriptOptions& tOptions)
{
    TcpScriptResult tResult;
    SCRIPTRUN(tOptions, &tResult).Run();
    return tResult;
}

} // namespace katest
