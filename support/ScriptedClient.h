#pragma once
// Clients played through the in-process transport: the system messages a
// client sends (create, join, join act, upload, ping, leave), a host callback
// table that writes the server's log lines and accepts join tokens, and the
// server commands read back.
#include <cstdint>
#include <string>
#include <vector>

#include "KaGame/GAME/SrvHost.h"

namespace katest
{

using Bytes = std::vector<uint8_t>;

// The fields of a create request (system message 0x66).
struct CreateRequest
{
    std::string sGameName = "Game";
    uint8_t bGameType = 0;
    uint8_t bClass = 0;
    uint8_t bOptionA = 0;
    uint8_t bDifficulty = 0;
    std::string sCharName = "Hero";
    uint32_t dwFlags = 0x4;
    uint8_t bLocale = 0;
};

// The fields of a join request (system message 0x67).
struct JoinRequest
{
    uint32_t dwToken = 0;
    uint16_t wGameId = 1;
    uint8_t bClass = 0;
    uint32_t dwVersion = 10;
    uint8_t bLocale = 0;
    std::string sCharName = "Hero";
};

// 16-byte name fields are copied as given, cut at 16 bytes and not terminated
// when the text fills them.
Bytes SysCreate(const CreateRequest& tRequest);
Bytes SysJoin(const JoinRequest& tRequest);
Bytes SysUpload(uint8_t bChunk, uint32_t dwTotal, const Bytes& vData);
Bytes SysPing(uint32_t dwTime1, uint32_t dwTime2);
Bytes SysByte(uint8_t bId);

// Queues a system message from a client.
void SendSystem(uint32_t dwClientId, const Bytes& vMessage);
// The client's run command (3) from where its player stands toward the point,
// aimed at most 20 subtiles away on each axis; queued and taken in.
void SendRunToward(uint32_t dwClientId, int32_t nFromX, int32_t nFromY, int32_t nToX, int32_t nToY);
// Every game-channel buffer sent to the client so far, joined.
Bytes TakeGameBytes(uint32_t dwClientId);
// Every system-channel message sent to the client so far.
std::vector<Bytes> TakeSystemMessages(uint32_t dwClientId);
// Takes the client's system-channel messages: the code of the join error
// (0xB3) among them, or -1 when none says the join failed.
int32_t TakeJoinError(uint32_t dwClientId);

// A host callback table: log lines go to the Palu log (so a LogCapture sees
// every level), join tokens equal to the client id + 1000 are accepted, and
// leaves are counted. Installed while it lives.
class HostCallbacks
{
public:
    explicit HostCallbacks(bool bInstall = true);
    ~HostCallbacks();
    HostCallbacks(const HostCallbacks&) = delete;
    HostCallbacks& operator=(const HostCallbacks&) = delete;

    SEVENTCALLBACKTABLE* Table() { return &m_tTable; }
    static uint32_t TokenFor(uint32_t dwClientId) { return dwClientId + 1000; }
    // Names of the characters whose leave the host heard, in order.
    static std::vector<std::string> Leaves();

private:
    SEVENTCALLBACKTABLE m_tTable{};
};

// A client that joins a host game, enters, pings and leaves, step by step.
class ScriptedClient
{
public:
    // A new character of the class (a charstats row) when the game makes one.
    ScriptedClient(uint32_t dwClientId, uint16_t wGameId, std::string sName, uint8_t bClass = 0);
    void Join() const;
    void JoinAct() const;
    void Ping(uint32_t dwNow) const;
    void Leave() const;
    uint32_t Id() const { return m_dwClientId; }
    const std::string& Name() const { return m_sName; }

private:
    uint32_t m_dwClientId;
    uint16_t m_wGameId;
    std::string m_sName;
    uint8_t m_bClass;
};

} // namespace katest
