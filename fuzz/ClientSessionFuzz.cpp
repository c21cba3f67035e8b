// Sessions of up to 8 clients driven through the transport: joins, creates,
// joining the act, upload chunks, pings, leaving, ending, forced disconnects,
// connections the transport drops, refused sends and jumps of the clock. The
// input is a run of records {operation byte, argument byte}. After every step
// the client tables and the games must agree: each client in at most one
// game, found by id and by name, its transport key naming that game, and each
// game's count matching its list; nothing may crash or leak. One server
// serves every input and is put back to its start after each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"

namespace
{

constexpr uint32_t SESSION_CLIENTS = 8;
constexpr const char* sgcNames[SESSION_CLIENTS] = {"Ada", "Bea", "Cid", "Dan", "Eve", "Fay", "Gus", "Hal"};
// Clock jumps: a frame, a heartbeat's patience, an empty game's life, and
// the two wraps.
constexpr uint32_t sgcJumps[] = {40, 45040, 180040, 300040, 0x7FFFFFF0u, 0x80000000u};

enum class EOP : uint8_t
{
    Join,
    Create,
    JoinAct,
    Upload,
    Ping,
    Leave,
    End,
    ForceDisconnect,
    Drop,
    RefuseSends,
    Jump,
    Step,
    GameMessage,
    Count
};

void sFail()
{
    std::abort();
}

// Every game against the client tables and the transport's keys.
void sCheckAgreement()
{
    int nInGames[SESSION_CLIENTS + 1] = {};
    SrvForEachGame(
        [&](SGAMEDATA* ptGame, uint32_t dwKey)
        {
            int32_t nCount = 0;
            for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
                 ptClient = ClientGetNext(ptClient))
            {
                ++nCount;
                const uint32_t dwId = ClientGetId(ptClient);
                if (ClientGetGame(ptClient) != ptGame || dwId < 1 || dwId > SESSION_CLIENTS ||
                    ++nInGames[dwId] > 1 || KaNetGetClientGameKey(dwId) != dwKey ||
                    ClientFindIdByName(ClientGetName(ptClient)) != dwId)
                {
                    sFail();
                }
            }
            if (nCount != ptGame->nClients || nCount > MAX_CLIENTS_PER_GAME)
            {
                sFail();
            }
            return false;
        });
    for (uint32_t dwId = 1; dwId <= SESSION_CLIENTS; ++dwId)
    {
        if ((nInGames[dwId] != 0) == (ClientIsIdFree(dwId, nullptr) != 0))
        {
            sFail();
        }
    }
}

void sStep(katest::GameHost* ptHost, uint8_t bOp, uint8_t bArg, bool bHost)
{
    const uint32_t dwId = 1 + (bOp & 0x7);
    const auto eOp = static_cast<EOP>((bOp >> 3) % static_cast<uint8_t>(EOP::Count));
    const char* szName = sgcNames[(bArg >> 5) & 0x7];
    switch (eOp)
    {
    case EOP::Join:
    {
        katest::JoinRequest tJoin;
        tJoin.dwToken = bHost ? katest::HostCallbacks::TokenFor(dwId) : 0;
        tJoin.wGameId = static_cast<uint16_t>(1 + (bArg & 0x3));
        tJoin.dwVersion = (bArg & 0x10) != 0 ? 9 : 10;
        tJoin.sCharName = szName;
        katest::SendSystem(dwId, katest::SysJoin(tJoin));
        break;
    }
    case EOP::Create:
    {
        katest::CreateRequest tCreate;
        tCreate.sGameName = (bArg & 0x1) != 0 ? "FuzzA" : "Session";
        tCreate.bGameType = static_cast<uint8_t>((bArg >> 1) & 0x3);
        tCreate.dwFlags = (bArg & 0x8) != 0 ? 0x2 : 0x4;
        tCreate.sCharName = szName;
        katest::SendSystem(dwId, katest::SysCreate(tCreate));
        break;
    }
    case EOP::JoinAct:
        katest::SendSystem(dwId, katest::SysByte(KaCLTSYS_JOINACT));
        break;
    case EOP::Upload:
    {
        // Totals around the limit and small ones; chunks up to 31 bytes.
        const uint32_t dwTotals[] = {0, 20, 40, CHARACTER_SAVE_LARGEST, CHARACTER_SAVE_SIZE};
        const katest::Bytes vChunk(bArg & 0x1F, bArg);
        katest::SendSystem(
            dwId, katest::SysUpload(static_cast<uint8_t>(vChunk.size()), dwTotals[(bArg >> 5) % 5], vChunk));
        break;
    }
    case EOP::Ping:
        katest::SendSystem(dwId, katest::SysPing(GetTickCount() - bArg, bArg));
        break;
    case EOP::Leave:
        katest::SendSystem(dwId, katest::SysByte(KaCLTSYS_LEAVE));
        break;
    case EOP::End:
        katest::SendSystem(dwId, katest::SysByte(KaCLTSYS_ENDGAME));
        break;
    case EOP::ForceDisconnect:
        katest::SendSystem(dwId, katest::SysByte(KaCLTSYS_FORCEDISCONNECT));
        break;
    case EOP::Drop:
        KaNetDropClient(dwId, __FILE__, __LINE__);
        break;
    case EOP::RefuseSends:
        KaNetRefuseSends(bArg & 0xF);
        break;
    case EOP::Jump:
        Win32AdvanceClock(sgcJumps[bArg % std::size(sgcJumps)]);
        SrvProcessAllGames(1);
        SrvSendAllMsgs(0, 0);
        break;
    case EOP::Step:
        ptHost->Step(40);
        break;
    case EOP::GameMessage:
    {
        const uint8_t bMessage[2] = {bArg, 0};
        KaNetQueueIncoming(KANET_CHANNEL_GAME, dwId, bMessage, sizeof(bMessage));
        break;
    }
    case EOP::Count:
        break;
    }
    SrvPumpNetwork();
}

// The server of the whole process, started with the tables on the first
// input: every input leaves it as a fresh start would.
katest::GameHost& sHost()
{
    kafuzz::LoadBundledTables();
    static katest::GameHost stHost;
    return stHost;
}

void sRun(const uint8_t* pData, size_t nSize)
{
    const bool bHost = nSize > 0 && (pData[0] & 1) != 0;
    katest::GameHost& tHost = sHost();
    {
        katest::HostCallbacks tCallbacks(bHost);
        tHost.CreateGame("FuzzA");
        for (size_t nAt = 1; nAt + 2 <= nSize; nAt += 2)
        {
            sStep(&tHost, pData[nAt], pData[nAt + 1], bHost);
            sCheckAgreement();
        }
    }
    tHost.Reset();
    kafuzz::ForgetSaves();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // The act a client joins is generated from the tables; the server is
    // started before the leak check counts the blocks.
    sHost();
    kafuzz::RunWithoutLeaks(sRun, pData, nSize);
    return 0;
}
