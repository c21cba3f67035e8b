// Clients played through the in-process transport.
#include "support/ScriptedClient.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"
#include "Platform/Palu/Palu.h"

namespace katest
{

namespace
{

constexpr size_t NAME_FIELD = 16;

// Copies at most 16 bytes and writes no terminator. A shorter name is followed by the zeros the
// message was created with, so "Hero" fills 4 bytes and leaves 12 zero, while a name of 16 or more
// fills the field with no zero after it.
void sPutName(Bytes* pvMessage, size_t nAt, const std::string& sName)
{
    std::memcpy(pvMessage->data() + nAt, sName.data(), std::min(sName.size(), NAME_FIELD));
}

// The value goes in by memcpy because the offsets are not aligned (a 32-bit field sits at 39), in
// the byte order of the machine. The caller must have sized the message to hold nAt + sizeof(T)
// bytes.
template <typename T> void sPut(Bytes* pvMessage, size_t nAt, T tValue)
{
    std::memcpy(pvMessage->data() + nAt, &tValue, sizeof(tValue));
}

// The callbacks are plain functions without an object, so the names they record are shared by the
// whole process, under this lock.
std::mutex sgtLeavesMutex;
std::vector<std::string> sgvLeaves;

void sLogMessage(int nLevel, const char*, const char* szText)
{
    PaluWriteLog("%d %s", nLevel, szText);
}

// Accepts each token from 1000 up, the range TokenFor yields for client ids from 0: client 5 joins
// with 1005, while 999 is refused. The token itself comes back as the first result.
BOOL sFindPlayerToken(const char*, uint32_t dwToken, uint16_t, char* szAccount, uint32_t* pdwResult1,
                      uint32_t* pdwResult2, uint32_t* pdwResult3)
{
    std::strcpy(szAccount, "account");
    *pdwResult1 = dwToken;
    *pdwResult2 = 0;
    *pdwResult3 = 0;
    return dwToken >= 1000;
}

void sLeaveGame(void*, uint16_t, int32_t, int32_t, uint64_t, uint32_t, const char* szCharName, const void*,
                uint32_t, uint32_t, uint32_t, const char*, uint32_t, void*)
{
    const std::lock_guard tLock(sgtLeavesMutex);
    sgvLeaves.emplace_back(szCharName);
}

} // namespace

// Offsets are fixed by the message layout: game name 1 to 16, character name 21 to 36, flags 39 to
// 42. Bytes 37, 38, 43 and 44 are not set here and stay zero.
Bytes SysCreate(const CreateRequest& tRequest)
{
    Bytes vMessage(KaCLTSYS_NEWGAME_SIZE);
    vMessage[0] = KaCLTSYS_NEWGAME;
    sPutName(&vMessage, 1, tRequest.sGameName);
    vMessage[17] = tRequest.bGameType;
    vMessage[18] = tRequest.bClass;
    vMessage[19] = tRequest.bOptionA;
    vMessage[20] = tRequest.bDifficulty;
    sPutName(&vMessage, 21, tRequest.sCharName);
    sPut(&vMessage, 39, tRequest.dwFlags);
    vMessage[45] = tRequest.bLocale;
    return vMessage;
}

Bytes SysJoin(const JoinRequest& tRequest)
{
    Bytes vMessage(KaCLTSYS_JOINGAME_SIZE);
    vMessage[0] = KaCLTSYS_JOINGAME;
    sPut(&vMessage, 1, tRequest.dwToken);
    sPut(&vMessage, 5, tRequest.wGameId);
    vMessage[7] = tRequest.bClass;
    sPut(&vMessage, 8, tRequest.dwVersion);
    vMessage[12] = tRequest.bLocale;
    sPutName(&vMessage, 13, tRequest.sCharName);
    return vMessage;
}

Bytes SysUpload(uint8_t bChunk, uint32_t dwTotal, const Bytes& vData)
{
    // The head and the data in one pass of appends: a message sized first
    // and filled through data() is, to g++, a possibly empty vector.
    Bytes vMessage;
    vMessage.reserve(KaCLTSYS_OPENCHAR_SIZE + vData.size());
    vMessage.push_back(KaCLTSYS_OPENCHAR);
    vMessage.push_back(bChunk);
    // The total goes out low byte first, whatever the machine's order: 0x1234 becomes 34 12 00 00.
    for (size_t nByte = 0; nByte < sizeof(dwTotal); ++nByte)
    {
        vMessage.push_back(static_cast<uint8_t>(dwTotal >> (8 * nByte)));
    }
    vMessage.insert(vMessage.end(), vData.begin(), vData.end());
    return vMessage;
}

Bytes SysPing(uint32_t dwTime1, uint32_t dwTime2)
{
    Bytes vMessage(KaCLTSYS_PING_SIZE);
    vMessage[0] = KaCLTSYS_PING;
    sPut(&vMessage, 1, dwTime1);
    sPut(&vMessage, 5, dwTime2);
    return vMessage;
}

Bytes SysByte(uint8_t bId)
{
    return Bytes{bId};
}

void SendSystem(uint32_t dwClientId, const Bytes& vMessage)
{
    KaNetQueueIncoming(KANET_CHANNEL_SYSTEM, dwClientId, vMessage.data(), static_cast<int>(vMessage.size()));
}

void SendRunToward(uint32_t dwClientId, int32_t nFromX, int32_t nFromY, int32_t nToX, int32_t nToY)
{
    // Each axis is limited on its own, so the direction can change: from (100, 100) toward (150,
    // 105) the command aims at (120, 105).
    const auto fnToward = [](int32_t nFrom, int32_t nTo) { return nFrom + std::clamp(nTo - nFrom, -20, 20); };
    // Parentheses make five bytes of value 3, not the two bytes 5 and 3. The first is the command,
    // and the other four are overwritten by the two coordinates.
    Bytes vRun(5, 3);
    SCmdPutWord(vRun.data(), 1, static_cast<uint32_t>(fnToward(nFromX, nToX)));
    SCmdPutWord(vRun.data(), 3, static_cast<uint32_t>(fnToward(nFromY, nToY)));
    KaNetQueueIncoming(KANET_CHANNEL_GAME, dwClientId, vRun.data(), static_cast<int>(vRun.size()));
    SrvPumpNetwork();
}

// Empties the client's queue, so a second call returns only what was sent in between. The borders
// between buffers are lost in the joined result.
Bytes TakeGameBytes(uint32_t dwClientId)
{
    Bytes vAll;
    Bytes vMessage;
    while (KaNetTakeOutgoing(KANET_CHANNEL_GAME, dwClientId, &vMessage))
    {
        vAll.insert(vAll.end(), vMessage.begin(), vMessage.end());
    }
    return vAll;
}

std::vector<Bytes> TakeSystemMessages(uint32_t dwClientId)
{
    std::vector<Bytes> vMessages;
    Bytes vMessage;
    while (KaNetTakeOutgoing(KANET_CHANNEL_SYSTEM, dwClientId, &vMessage))
    {
        vMessages.push_back(vMessage);
    }
    return vMessages;
}

// The other system messages taken along the way are dropped, so a test that needs them must call
// TakeSystemMessages instead and look for the error itself.
int32_t TakeJoinError(uint32_t dwClientId)
{
    int32_t nError = -1;
    for (const Bytes& vMessage : TakeSystemMessages(dwClientId))
    {
        // Once a code of zero or more is found, later errors are ignored. The code is read low
        // byte first: B3 05 00 00 00 gives 5.
        if (vMessage.size() == 5 && vMessage[0] == SCMD_JOIN_ERROR && nError < 0)
        {
            nError = static_cast<int32_t>(vMessage[1] | vMessage[2] << 8 | vMessage[3] << 16 |
                                          static_cast<uint32_t>(vMessage[4]) << 24);
        }
    }
    return nError;
}

// Clears the shared list of leaves even when the table is not installed, so names recorded under
// an earlier object are gone once a new one is made.
HostCallbacks::HostCallbacks(bool bInstall)
{
    m_tTable.fpLogMessage = &sLogMessage;
    m_tTable.fpFindPlayerToken = &sFindPlayerToken;
    m_tTable.fpLeaveGame = &sLeaveGame;
    {
        const std::lock_guard tLock(sgtLeavesMutex);
        sgvLeaves.clear();
    }
    if (bInstall)
    {
        SrvInstallCallbacks(&m_tTable);
    }
}

HostCallbacks::~HostCallbacks()
{
    // Uninstalls only its own table: if another was installed in the meantime, that one stays in
    // place.
    if (SrvGetCallbacks() == &m_tTable)
    {
        SrvInstallCallbacks(nullptr);
    }
}

std::vector<std::string> HostCallbacks::Leaves()
{
    const std::lock_guard tLock(sgtLeavesMutex);
    return sgvLeaves;
}

ScriptedClient::ScriptedClient(uint32_t dwClientId, uint16_t wGameId, std::string sName, uint8_t bClass)
    : m_dwClientId(dwClientId), m_wGameId(wGameId), m_sName(std::move(sName)), m_bClass(bClass)
{
}

// Only queues the request, as do the other steps below. The token comes from TokenFor, so
// sFindPlayerToken accepts it while a HostCallbacks table is installed.
void ScriptedClient::Join() const
{
    JoinRequest tJoin;
    tJoin.dwToken = HostCallbacks::TokenFor(m_dwClientId);
    tJoin.wGameId = m_wGameId;
    tJoin.sCharName = m_sName;
    tJoin.bClass = m_bClass;
    SendSystem(m_dwClientId, SysJoin(tJoin));
}

void ScriptedClient::JoinAct() const
{
    SendSystem(m_dwClientId, SysByte(KaCLTSYS_JOINACT));
}

void ScriptedClient::Ping(uint32_t dwNow) const
{
    SendSystem(m_dwClientId, SysPing(dwNow, 0));
}

void ScriptedClient::Leave() const
{
    SendSystem(m_dwClientId, SysByte(KaCLTSYS_LEAVE));
}

} // namespace katest
