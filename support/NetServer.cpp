// The server reached over TCP.
#include "support/NetServer.h"

#include <chrono>
#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"

namespace katest
{

namespace
{

constexpr uint32_t PUMP_WAIT_MS = 10;
constexpr auto DRIVER_STEP = std::chrono::milliseconds(1);

} // namespace

NetServer::~NetServer()
{
    if (m_bRunning)
    {
        Shutdown(0);
    }
}

bool NetServer::Start(const SKANETTCPSETTINGS& tSettings, std::string* psError)
{
    if (m_bRunning || !KaNetTcpStart(tSettings, psError))
    {
        return false;
    }
    m_wPort = KaNetTcpGetPort();
    m_bStopPump = false;
    m_bStopDriver = false;
    m_tPump = std::thread(&NetServer::sPump, this);
    m_tDriver = std::thread(&NetServer::sDrive, this);
    m_bRunning = true;
    return true;
}

void NetServer::sPump()
{
    while (!m_bStopPump.load())
    {
        if (KaNetWaitForMessage(PUMP_WAIT_MS))
        {
            SrvPumpNetwork();
        }
    }
}

void NetServer::sDrive()
{
    while (!m_bStopDriver.load())
    {
        SrvProcessAllGames(1);
        SrvSendAllMsgs(0, 0);
        std::this_thread::sleep_for(DRIVER_STEP);
    }
}

int NetServer::Shutdown(uint32_t dwDrainMs)
{
    if (!m_bRunning)
    {
        return 0;
    }
    KaNetTcpStopAccepting();
    m_bStopPump = true;
    m_tPump.join();
    m_bStopDriver = true;
    m_tDriver.join();
    const std::vector<uint32_t> vClients = KaNetTcpListClients();
    // Clients in a game get the connection end as their game ends; the others here.
    for (const uint32_t dwClientId : vClients)
    {
        if (ClientIsIdFree(dwClientId, nullptr))
        {
            SCmdSendConnectionEnd(dwClientId);
        }
    }
    SrvShutdownAllGames();
    for (const uint32_t dwClientId : vClients)
    {
        KaNetCloseClient(dwClientId);
    }
    KaNetTcpWaitNoClients(dwDrainMs);
    KaNetTcpStop();
    m_bRunning = false;
    return static_cast<int>(vClients.size());
}

} // namespace katest
