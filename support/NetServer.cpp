// The server reached over TCP.
#include "support/NetServer.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/GAME/Task.h"
#include "Platform/KaNet/KaNet.h"

namespace katest
{

namespace
{

// The longest the pump thread waits for a message before it reads its stop flag again, which keeps
// the join in Shutdown short.
constexpr uint32_t PUMP_WAIT_MS = 10;
constexpr auto DRIVER_STEP = std::chrono::milliseconds(1);
// A worker with nothing due sleeps until its first task is due, but no longer
// than this, so that a game made meanwhile (due at once) starts soon.
constexpr int32_t WORKER_LONGEST_WAIT_MS = 5;
// Past 32 workers share queues.
constexpr int NETSERVER_MAX_WORKERS = 64;

bool sCheckWorkers(int nWorkers, std::string* psError)
{
    if (nWorkers < 0 || nWorkers > NETSERVER_MAX_WORKERS)
    {
        *psError = "between 0 and " + std::to_string(NETSERVER_MAX_WORKERS) + " workers";
        return false;
    }
    return true;
}

} // namespace

// Destroying a std::thread that is still joinable ends the program, so a running server is shut
// down here, with no time given for draining.
NetServer::~NetServer()
{
    if (m_bRunning)
    {
        Shutdown(0);
    }
}

bool NetServer::Start(const SKANETTCPSETTINGS& tSettings, std::string* psError, int nWorkers)
{
    // The transport is tried last, so a refused start opens nothing. A start while running answers
    // false and leaves *psError as it was.
    if (m_bRunning || !sCheckWorkers(nWorkers, psError) || !KaNetTcpStart(tSettings, psError))
    {
        return false;
    }
    m_wPort = KaNetTcpGetPort();
    m_bTcp = true;
    return sStartThreads(nWorkers, psError);
}

bool NetServer::StartInProcess(int nWorkers, std::string* psError)
{
    if (m_bRunning || !sCheckWorkers(nWorkers, psError))
    {
        return false;
    }
    m_wPort = 0;
    m_bTcp = false;
    return sStartThreads(nWorkers, psError);
}

bool NetServer::sStartThreads(int nWorkers, std::string*)
{
    // Shutdown leaves both flags set; without this the threads of a second start would end at
    // once.
    m_bStopPump = false;
    m_bStopDriver = false;
    m_tPump = std::thread(&NetServer::sPump, this);
    if (nWorkers == 0)
    {
        m_tDriver = std::thread(&NetServer::sDrive, this);
    }
    else
    {
        // The queues exist before any game, so every game is queued as it is made.
        TaskInitTimer();
        for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
        {
            // The queue is made on the calling thread before its worker starts; the worker gets
            // only the slot number.
            m_vWorkers.emplace_back(&NetServer::sWork, this, TaskCreateQueue());
        }
    }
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

void NetServer::sWork(int32_t nSlot)
{
    while (!m_bStopDriver.load())
    {
        STASK* ptTask = nullptr;
        const int32_t nWait = TaskPopDueTask(nSlot, &ptTask);
        if (ptTask != nullptr)
        {
            sSrvTaskProcessGame(nSlot, ptTask);
            // No sleep after a task: the next due one is taken at once, with the stop flag read in
            // between.
            continue;
        }
        // Waits of 0, 3 and 40 ms become 1, 3 and 5; the lower bound keeps an idle worker from
        // spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(nWait, 1, WORKER_LONGEST_WAIT_MS)));
    }
}

int NetServer::Shutdown(uint32_t dwDrainMs)
{
    if (!m_bRunning)
    {
        return 0;
    }
    if (m_bTcp)
    {
        KaNetTcpStopAccepting();
    }
    // The pump ends first, so that it feeds nothing more into the games, then the threads that run
    // them. After the joins the games are ended on the calling thread.
    m_bStopPump = true;
    m_tPump.join();
    m_bStopDriver = true;
    // With workers the driver thread was not started, and joining it would throw.
    if (m_tDriver.joinable())
    {
        m_tDriver.join();
    }
    for (std::thread& tWorker : m_vWorkers)
    {
        tWorker.join();
    }
    m_vWorkers.clear();
    m_bRunning = false;
    if (!m_bTcp)
    {
        SrvShutdownAllGames();
        return 0;
    }
    // Listed before the games end, so that the clients closed and counted below are those
    // connected at this point.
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
    m_bTcp = false;
    return static_cast<int>(vClients.size());
}

} // namespace katest
