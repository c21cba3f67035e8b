// Client system messages from any client id into a running server with two
// games: the input is a run of records {client byte, channel byte, length
// byte, message bytes}. Nothing may crash or leak, and with a host installed
// every client the server drops for a message is named by a "[HACKLIST]" line
// or was answered with a join error. One server serves every input and is
// put back to its start after each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"
#include "support/TestSupport.h"

namespace
{

constexpr uint32_t FUZZ_CLIENTS = 12;
constexpr uint8_t FUZZ_GAME_CHANNEL_BIT = 0x80;
constexpr uint8_t FUZZ_STEP_BIT = 0x40;

bool sGotJoinError(uint32_t dwClientId)
{
    for (const katest::Bytes& vMessage : katest::TakeSystemMessages(dwClientId))
    {
        if (!vMessage.empty() && vMessage[0] == SCMD_JOIN_ERROR)
        {
            return true;
        }
    }
    return false;
}

// Whether a "[HACKLIST]" line was logged from line nFirst on.
bool sHasHackLine(const katest::LogCapture& tLog, size_t nFirst)
{
    const std::vector<std::string>& vLines = tLog.Lines();
    return std::any_of(vLines.begin() + static_cast<std::ptrdiff_t>(nFirst), vLines.end(),
                       [](const std::string& sLine)
                       { return sLine.find("[HACKLIST]") != std::string::npos; });
}

// Queues the input's messages one by one and checks each drop.
void sSend(katest::GameHost* ptHost, const katest::LogCapture* ptLog, const uint8_t* pData, size_t nSize,
           bool bHost)
{
    size_t nAt = nSize > 0 ? 1 : 0;
    while (nAt + 3 <= nSize)
    {
        const uint32_t dwClientId = 1 + pData[nAt] % FUZZ_CLIENTS;
        const uint8_t bChannel = pData[nAt + 1];
        const size_t nLength = pData[nAt + 2];
        nAt += 3;
        const size_t nTake = nLength < nSize - nAt ? nLength : nSize - nAt;
        KaNetQueueIncoming((bChannel & FUZZ_GAME_CHANNEL_BIT) != 0 ? KANET_CHANNEL_GAME
                                                                   : KANET_CHANNEL_SYSTEM,
                           dwClientId, pData + nAt, static_cast<int>(nTake));
        nAt += nTake;
        const bool bWasRemoved = KaNetIsClientRemoved(dwClientId);
        const size_t nLinesBefore = ptLog->Lines().size();
        SrvPumpNetwork();
        if ((bChannel & FUZZ_STEP_BIT) != 0)
        {
            ptHost->Step(SEND_PERIOD_MS);
        }
        const bool bJoinError = sGotJoinError(dwClientId);
        if (bHost && !bWasRemoved && KaNetIsClientRemoved(dwClientId) &&
            !sHasHackLine(*ptLog, nLinesBefore) && !bJoinError)
        {
            std::abort();
        }
    }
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
        tHost.CreateGame("FuzzB");
        katest::LogCapture tLog;
        sSend(&tHost, &tLog, pData, nSize, bHost);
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
