// The scripted clients' play over TCP.
#include "support/TcpScript.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <unistd.h>
#include <utility>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/JoinErrors.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"
#include "support/JoinErrorText.h"
#include "support/ScriptedClient.h"
#include "support/TcpClient.h"

namespace katest
{

namespace
{

using Clock = std::chrono::steady_clock;

constexpr uint8_t SCMD_JOIN_ERROR = 0xB3;
// The fields that depend on when and where a game was made: the act init's
// two seeds, and the environment's day cycle and time.
constexpr size_t ACTINIT_SIZE = 12;
// Byte 0 is the command itself, so the seeds take bytes 2 to 5 and 8 to 11. Bytes 1, 6 and 7 are
// kept and still count in a comparison.
constexpr size_t ACTINIT_INIT_SEED_AT = 2;
constexpr size_t ACTINIT_OBJECT_SEED_AT = 8;
constexpr size_t ENVIRONMENT_SIZE = 10;
// The cycle and the time lie side by side, four bytes each, so one fill from here clears bytes 1
// to 8 and leaves byte 9.
constexpr size_t ENVIRONMENT_CYCLE_AT = 1;
// Where units stand depends on the game's seed and on who came first and
// how long the townsfolk walked: command, size, where the x and y pair lies
// (a room's tile position, a unit's position).
struct SPOSITIONFIELD
{
    uint8_t bCommand;
    size_t nSize;
    size_t nAt;
};
constexpr uint8_t SCMD_PLAYER_STATE_CMD = 0x0D;
// Four bytes are cleared from nAt: for 0x07 these are bytes 1 to 4 of 6, for 0x59 bytes 22 to 25,
// the last of its 26. A command whose size differs from nSize is left as it came, since the offset
// would not hold for it.
constexpr SPOSITIONFIELD sgcPositionFields[] = {{0x07, 6, 1}, {0x15, 11, 6}, {0xAC, 15, 7}, {0x59, 26, 22}};
constexpr size_t EVENT_KIND_AT = 1;
constexpr int LETTERS = 26;
// Where a game list entry holds the game's name and id.
constexpr size_t LIST_NAME_AT = 1;
constexpr size_t LIST_ID_AT = 51;

// Milliseconds of the steady clock, cut to 32 bits: the value wraps after about 49.7 days and is
// not a time of day, so only differences between two values mean anything.
uint32_t sNowMs()
{
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// How the script's clients reach the server: over TCP, or through the
// transport's in-process queues.
class SCRIPTLINK
{
public:
    SCRIPTLINK() = default;
    virtual ~SCRIPTLINK() = default;
    SCRIPTLINK(const SCRIPTLINK&) = delete;
    SCRIPTLINK& operator=(const SCRIPTLINK&) = delete;

    virtual bool Connect(size_t nClient) = 0;
    virtual bool Send(size_t nClient, int nChannel, const Bytes& vMessage) = 0;
    // The next message within the time; false on time-out or close.
    virtual bool Receive(size_t nClient, NetFrame* ptFrame, int nTimeoutMs) = 0;
    // Tells a broken stream from a quiet one after Receive() gave false; sDrain asks this before
    // it asks PeerClosed().
    virtual bool BadFrame(size_t nClient) const = 0;
    // Whether the server ended the connection.
    virtual bool PeerClosed(size_t nClient) const = 0;
    virtual void Close(size_t nClient) = 0;
};

class TCPLINK : public SCRIPTLINK
{
public:
    // The options are kept by reference and must outlive the link. One TcpClient is made for each
    // client here, so an index must stay below nClients.
    TCPLINK(const TcpScriptOptions& tOptions)
        : m_tOptions(tOptions), m_vClients(static_cast<size_t>(tOptions.nClients))
    {
    }
    bool Connect(size_t nClient) override
    {
        return m_vClients[nClient].Connect(m_tOptions.sAddress, m_tOptions.wPort);
    }
    bool Send(size_t nClient, int nChannel, const Bytes& vMessage) override
    {
        return m_vClients[nClient].Send(nChannel, vMessage);
    }
    bool Receive(size_t nClient, NetFrame* ptFrame, int nTimeoutMs) override
    {
        return m_vClients[nClient].Receive(ptFrame, nTimeoutMs);
    }
    bool BadFrame(size_t nClient) const override { return m_vClients[nClient].BadFrame(); }
    bool PeerClosed(size_t nClient) const override { return m_vClients[nClient].PeerClosed(); }
    void Close(size_t nClient) override { m_vClients[nClient].Close(); }

private:
    const TcpScriptOptions& m_tOptions;
    std::vector<TcpClient> m_vClients;
};

// Client n is id n + 1; closing it is the peer going away.
class INPROCESSLINK : public SCRIPTLINK
{
public:
    // There is nothing to open: a client is known to the transport by its id alone.
    bool Connect(size_t) override { return true; }
    bool Send(size_t nClient, int nChannel, const Bytes& vMessage) override
    {
        // Queueing reports no failure here, so the "cannot send" stop in SCRIPTRUN does not arise
        // on this link.
        KaNetQueueIncoming(nChannel, sId(nClient), vMessage.data(), static_cast<int>(vMessage.size()));
        return true;
    }
    // Polls the client's outgoing queues until one has a message or the time is up, sleeping a
    // millisecond between rounds.
    bool Receive(size_t nClient, NetFrame* ptFrame, int nTimeoutMs) override
    {
        const auto tEnd = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
        for (;;)
        {
            // Each call starts again at the system channel, so a waiting system message comes out
            // before a game message queued earlier. The order across channels can therefore differ
            // from TCP, which is one reason to compare runs one channel at a time.
            for (const int nChannel : {KANET_CHANNEL_SYSTEM, KANET_CHANNEL_GAME, KANET_CHANNEL_MONITOR})
            {
                if (KaNetTakeOutgoing(nChannel, sId(nClient), &ptFrame->vMessage))
                {
                    ptFrame->nChannel = nChannel;
                    return true;
                }
            }
            // The time is checked after the queues, so a time of 0 still takes a message that is
            // already waiting. sDrain relies on this to empty the queues without blocking.
            if (Clock::now() >= tEnd)
            {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool BadFrame(size_t) const override { return false; }
    // A client that the server dropped looks merely silent here, so the play notices it by a step
    // running out of time.
    bool PeerClosed(size_t) const override { return false; }
    void Close(size_t nClient) override { KaNetDropClient(sId(nClient), __FILE__, __LINE__); }

private:
    static uint32_t sId(size_t nClient) { return static_cast<uint32_t>(nClient + 1); }
};

// Plays the whole script on the calling thread: connect, create, list, join, enter, wait for
// placement, ping, leave. Steps send through the link, and sDrain passes what comes back to sTake,
// which sets the flags, game ids and command lists that the waiting steps look at. A stop sets
// bStopped, which turns later sends into no-ops and ends the loops, so the steps must run in the
// order Run() gives them.
class SCRIPTRUN
{
public:
    // Options, link and result are held by reference and must outlive the run; the result is
    // filled in as the play goes on.
    SCRIPTRUN(const TcpScriptOptions& tOptions, SCRIPTLINK* ptLink, TcpScriptResult* ptResult)
        : m_tOptions(tOptions), m_tLink(*ptLink), m_tResult(*ptResult)
    {
    }

    void Run()
    {
        // Each of these steps returns false only once the play is stopped, so vErrors already
        // holds the reason.
        if (!sConnectAll() || !sCreateGames() || !sJoinGames())
        {
            return;
        }
        sSendAll(SysByte(KaCLTSYS_JOINACT));
        // Running out of time in either wait adds an error but does not stop the play: the pings
        // and the leave still follow for the clients that did get in.
        sWaitEntered();
        sWaitPlaced();
        for (int nPing = 0; nPing < m_tOptions.nPings && !m_tResult.bStopped; ++nPing)
        {
            // The answers are read while the ping interval passes, so with the defaults this loop
            // takes about 3 times 200 ms.
            sSendAll(SysPing(sNowMs(), 0));
            sDrainFor(m_tOptions.nPingMs);
        }
        if (!m_tResult.bStopped)
        {
            // From here on the server ends each connection as it should.
            m_bLeaving = true;
            // The flag above must be set before the drain that follows, or sDrain would report the
            // first connection the server closes after a leave as an error.
            sSendAll(SysByte(KaCLTSYS_LEAVE));
            sDrainFor(m_tOptions.nPingMs);
        }
        // Also reached when the play stopped after the joins, so the clients are closed in that
        // case too.
        for (size_t nClient = 0; nClient < m_tResult.vClients.size(); ++nClient)
        {
            m_tLink.Close(nClient);
        }
    }

private:
    // Records a fault without stopping; sStop is for those that make the remaining steps
    // pointless.
    void sError(const std::string& sText) { m_tResult.vErrors.push_back(sText); }
    // The first refusal or end of a connection stops the play: the rest
    // would only fail after it.
    void sStop(const std::string& sText)
    {
        // Only the first stop is recorded: a server that goes away under 64 clients gives one
        // message and not 64.
        if (!m_tResult.bStopped)
        {
            sError(sText);
            m_tResult.bStopped = true;
        }
    }

    bool sConnectAll()
    {
        // Sized once, before any traffic. No later step adds or removes a client, so index n stays
        // client n and references into the vector stay valid.
        m_tResult.vClients.resize(static_cast<size_t>(m_tOptions.nClients));
        for (size_t nClient = 0; nClient < m_tResult.vClients.size(); ++nClient)
        {
            m_tResult.vClients[nClient].sName = TcpScriptName(static_cast<int>(nClient), m_tOptions.sRunTag);
            if (!m_tLink.Connect(nClient))
            {
                sStop("client " + std::to_string(nClient) + " cannot connect to " + m_tOptions.sAddress +
                      ":" + std::to_string(m_tOptions.wPort));
                return false;
            }
        }
        return true;
    }

    void sSend(size_t nClient, const Bytes& vMessage, int nChannel = KANET_CHANNEL_SYSTEM)
    {
        // Lets the steps send without checking for a stop themselves.
        if (m_tResult.bStopped)
        {
            return;
        }
        if (!m_tLink.Send(nClient, nChannel, vMessage))
        {
            sStop("client " + std::to_string(nClient) + " cannot send: the server ended its connection");
        }
    }

    void sSendAll(const Bytes& vMessage)
    {
        for (size_t nClient = 0; nClient < m_tResult.vClients.size() && !m_tResult.bStopped; ++nClient)
        {
            sSend(nClient, vMessage);
        }
    }

    // Splits and keeps one frame's commands; game list entries go to the list.
    void sTake(size_t nClient, const NetFrame& tFrame)
    {
        // Monitor messages are not split, counted or kept.
        if (tFrame.nChannel == KANET_CHANNEL_MONITOR)
        {
            return;
        }
        std::vector<ServerCommand> vCommands;
        // A message that does not split is an error but not a stop, and whatever commands the
        // splitter did hand over are still taken below.
        if (!SplitServerCommands(tFrame.vMessage.data(), tFrame.vMessage.size(), &vCommands))
        {
            sError("client " + std::to_string(nClient) + ": a message on channel " +
                   std::to_string(tFrame.nChannel) + " does not split into server commands");
        }
        TcpScriptClient& tClient = m_tResult.vClients[nClient];
        for (ServerCommand& vCommand : vCommands)
        {
            // A refusal heard earlier wins over a first message that comes later; with the reset
            // in the next block, the client counts as refused whichever of the two arrives first.
            if (vCommand[0] == SCMD_GAME_INIT)
            {
                tClient.bEntered = !tClient.bRefused;
            }
            if (vCommand[0] == SCMD_JOIN_ERROR)
            {
                // A refusal may follow the game's first message (a character
                // that cannot enter): the client did not enter after all.
                tClient.bRefused = true;
                tClient.bEntered = false;
                uint32_t dwCode = 0;
                // At most four bytes after the command byte are copied. dwCode starts at zero, so
                // a command of 3 bytes fills two bytes of it and leaves the others zero.
                std::memcpy(&dwCode, vCommand.data() + 1,
                            std::min<size_t>(vCommand.size() - 1, sizeof(dwCode)));
                sStop("client " + std::to_string(nClient) + " (" + tClient.sName +
                      ") was refused: join error " + std::to_string(dwCode) + " (" +
                      JoinErrorMeaning(dwCode) + ")");
            }
            // The size must match exactly for the offsets to hold. An entry of another size is
            // still kept as a command but gives no game id.
            if (vCommand[0] == SCMD_GAME_LIST_ENTRY && vCommand.size() == GAME_LIST_ENTRY_SIZE)
            {
                uint16_t wGameId = 0;
                std::memcpy(&wGameId, vCommand.data() + LIST_ID_AT, sizeof(wGameId));
                const auto* pName = reinterpret_cast<const char*>(vCommand.data() + LIST_NAME_AT);
                // The length is bounded by the field, so a name that fills it without a
                // terminating zero is not read past its end. A repeated listing, as polling
                // brings, overwrites the id with the latest one.
                m_tGameIds[std::string(pName, strnlen(pName, CLIENT_NAME_SIZE))] = wGameId;
            }
            ++m_tResult.nCommands;
            // Both lists must grow together: vChannels[i] is the channel of vCommands[i], and
            // sPlaced and TimingFreeCommands walk them by one index.
            tClient.vChannels.push_back(static_cast<uint8_t>(tFrame.nChannel));
            // The move comes last because it takes the bytes that the checks above read.
            tClient.vCommands.push_back(std::move(vCommand));
        }
    }

    // Waits up to the given time for the first frame, then takes whatever else is ready without
    // waiting, and finally looks at why the reading ended.
    void sDrain(size_t nClient, int nTimeoutMs)
    {
        NetFrame tFrame;
        while (m_tLink.Receive(nClient, &tFrame, nTimeoutMs))
        {
            sTake(nClient, tFrame);
            nTimeoutMs = 0;
        }
        // Checked before the closed connection and regardless of m_bLeaving, so a bad frame is an
        // error even during the leave.
        if (m_tLink.BadFrame(nClient))
        {
            sStop("client " + std::to_string(nClient) + " received a bad frame");
            m_tLink.Close(nClient);
        }
        else if (!m_bLeaving && m_tLink.PeerClosed(nClient))
        {
            sStop("the server ended the connection of client " + std::to_string(nClient) + " (" +
                  m_tResult.vClients[nClient].sName + ")");
        }
    }

    // Reads from all clients in turn for about the given time. Each is drained with a time of 0,
    // so a silent client does not hold up the others, and the loop makes at least one pass even
    // for 0 ms.
    void sDrainFor(int nMs)
    {
        const auto tEnd = Clock::now() + std::chrono::milliseconds(nMs);
        do
        {
            for (size_t nClient = 0; nClient < m_tResult.vClients.size() && !m_tResult.bStopped; ++nClient)
            {
                sDrain(nClient, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (Clock::now() < tEnd && !m_tResult.bStopped);
    }

    std::string sGameName(int nGame) const { return TcpScriptGameName(nGame, m_tOptions.sRunTag); }

    bool sCreateGames()
    {
        // Client n creates game n: with the defaults clients 0 to 7 create, and 8 to 63 are left
        // to join.
        for (int nGame = 0; nGame < m_tOptions.nGames && nGame < m_tOptions.nClients; ++nGame)
        {
            CreateRequest tCreate;
            tCreate.sGameName = sGameName(nGame);
            tCreate.sCharName = TcpScriptName(nGame, m_tOptions.sRunTag);
            // The class follows the client's index modulo 7, as in sJoinGames: client 6 gets 6 and
            // client 7 gets 0 again.
            tCreate.bClass = static_cast<uint8_t>(nGame % 7);
            sSend(static_cast<size_t>(nGame), SysCreate(tCreate));
        }
        // The game list tells the others the ids of the games made.
        const auto tEnd = Clock::now() + std::chrono::milliseconds(m_tOptions.nStepTimeoutMs);
        while (Clock::now() < tEnd && !m_tResult.bStopped)
        {
            bool bAll = true;
            for (int nGame = 0; nGame < m_tOptions.nGames; ++nGame)
            {
                // Uses count() because operator[] would insert the missing name with id 0, and the
                // next round would take the game for listed.
                bAll = bAll && m_tGameIds.count(sGameName(nGame)) != 0;
            }
            if (bAll)
            {
                return true;
            }
            // Client 0 asks again about every 20 ms until all names are there; the entries reach
            // m_tGameIds through sTake during the drain.
            sSend(0, SysByte(KaCLTSYS_JOINLIST));
            sDrainFor(20);
        }
        if (!m_tResult.bStopped)
        {
            // This time-out stops the play, since joining needs the ids.
            sStop("the games were not all listed in time");
        }
        return false;
    }

    bool sJoinGames()
    {
        for (int nClient = m_tOptions.nGames; nClient < m_tOptions.nClients; ++nClient)
        {
            JoinRequest tJoin;
            tJoin.dwToken = HostCallbacks::TokenFor(static_cast<uint32_t>(nClient));
            // Joiners are dealt out in turn: client 8 goes to game 0, client 15 to game 7, client
            // 16 to game 0 again, which makes 8 players a game with the defaults. The lookup finds
            // an id because sCreateGames succeeds only when every game is listed.
            tJoin.wGameId = m_tGameIds[sGameName(nClient % m_tOptions.nGames)];
            tJoin.bClass = static_cast<uint8_t>(nClient % 7);
            tJoin.sCharName = TcpScriptName(nClient, m_tOptions.sRunTag);
            sSend(static_cast<size_t>(nClient), SysJoin(tJoin));
        }
        // Only failed sends show here; a refusal arrives later and is seen by the drains in
        // sWaitEntered.
        return !m_tResult.bStopped;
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
            // Checked before the time, so clients that entered during the last drain still count.
            // After a stop the wait ends without a second error about missing clients.
            if (nEntered == m_tOptions.nClients || m_tResult.bStopped)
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

    // Whether the client heard every placement command on the game channel.
    bool sPlaced(const TcpScriptClient& tClient) const
    {
        // Searches the client's whole command list for each kind, so the order of arrival does not
        // matter. An empty vPlacedCommands counts as placed at once.
        for (const uint8_t bKind : m_tOptions.vPlacedCommands)
        {
            bool bHeard = false;
            for (size_t nAt = 0; nAt < tClient.vCommands.size() && !bHeard; ++nAt)
            {
                bHeard = tClient.vChannels[nAt] == KANET_CHANNEL_GAME && !tClient.vCommands[nAt].empty() &&
                         tClient.vCommands[nAt][0] == bKind;
            }
            if (!bHeard)
            {
                return false;
            }
        }
        return true;
    }

    void sWaitPlaced()
    {
        const auto tEnd = Clock::now() + std::chrono::milliseconds(m_tOptions.nStepTimeoutMs);
        for (;;)
        {
            // Counts before draining, because the placement commands may already have come in
            // while sWaitEntered was reading.
            const auto nPlaced =
                std::count_if(m_tResult.vClients.begin(), m_tResult.vClients.end(),
                              [this](const TcpScriptClient& tClient) { return sPlaced(tClient); });
            if (nPlaced == m_tOptions.nClients || m_tResult.bStopped)
            {
                return;
            }
            if (Clock::now() >= tEnd)
            {
                sError(std::to_string(m_tOptions.nClients - nPlaced) +
                       " clients were not placed in their act");
                return;
            }
            sDrainFor(5);
        }
    }

    const TcpScriptOptions& m_tOptions;
    SCRIPTLINK& m_tLink;
    TcpScriptResult& m_tResult;
    // Game name, run tag included, to id: filled by sTake, read when creating and joining.
    std::map<std::string, uint16_t> m_tGameIds;
    bool m_bLeaving = false;
};

} // namespace

// Writes the client's number in base 26 with a as 0. Without a tag client 27 is "Tcpbb", and names
// repeat after 676 clients; with a tag client 700 gets "bay" after it (1, 0, 24), and they repeat
// after 17576.
std::string TcpScriptName(int nClient, const std::string& sRunTag)
{
    if (!sRunTag.empty())
    {
        std::string sName = sRunTag;
        sName += static_cast<char>('a' + nClient / (LETTERS * LETTERS) % LETTERS);
        sName += static_cast<char>('a' + nClient / LETTERS % LETTERS);
        sName += static_cast<char>('a' + nClient % LETTERS);
        return sName;
    }
    std::string sName = "Tcp";
    sName += static_cast<char>('a' + nClient / LETTERS % LETTERS);
    sName += static_cast<char>('a' + nClient % LETTERS);
    return sName;
}

std::string TcpScriptGameName(int nGame, const std::string& sRunTag)
{
    return (sRunTag.empty() ? "Tcp" : sRunTag) + std::to_string(nGame);
}

std::string TcpScriptRunTag()
{
    std::random_device tDevice;
    // The process id goes to the upper half, and the random value and clock are mixed in by
    // exclusive or, so two runs started at the same moment still differ in their seed's sources.
    uint64_t qwSeed = (static_cast<uint64_t>(::getpid()) << 32) ^ tDevice() ^
                      static_cast<uint64_t>(Clock::now().time_since_epoch().count());
    std::string sTag = "K";
    // Takes seven base 26 digits from the low end, about 8 billion tags: equal tags are unlikely,
    // not impossible.
    for (int nLetter = 0; nLetter < 7; ++nLetter)
    {
        sTag += static_cast<char>('a' + qwSeed % LETTERS);
        qwSeed /= LETTERS;
    }
    return sTag;
}

// The caller must set wPort, whose default is 0. The call blocks until the play ends and reports
// failures in the result.
TcpScriptResult RunTcpScript(const TcpScriptOptions& tOptions)
{
    TcpScriptResult tResult;
    TCPLINK tLink(tOptions);
    SCRIPTRUN(tOptions, &tLink, &tResult).Run();
    return tResult;
}

TcpScriptResult RunInProcessScript(const TcpScriptOptions& tOptions)
{
    TcpScriptResult tResult;
    INPROCESSLINK tLink;
    SCRIPTRUN(tOptions, &tLink, &tResult).Run();
    return tResult;
}

// The commands a joining player's client gets that name its unit id, and
// where: the player's description, party entry, skill list, its own-unit
// record, the unit reference, its stats (0x20), and the skills and skill
// quantities that a new character's starting items grant.
constexpr std::pair<uint8_t, size_t> sgcPlayerIdFields[] = {{0x59, 1}, {0x75, 1}, {0xAA, 2}, {0x76, 2},
                                                            {0x0B, 2}, {0x20, 1}, {0x21, 3}, {0x22, 3}};

// Works on copies, so the client's record stays whole. Varying fields are zeroed in place and not
// cut out, which keeps each command's size and the order of the rest comparable.
std::vector<ServerCommand> TimingFreeCommands(const TcpScriptClient& tClient, int nChannel)
{
    std::vector<ServerCommand> vCommands;
    for (size_t nCommand = 0; nCommand < tClient.vCommands.size(); ++nCommand)
    {
        ServerCommand vCommand = tClient.vCommands[nCommand];
        // The first byte is read without a size check, so every kept command must have at least
        // its command byte.
        if (tClient.vChannels[nCommand] != nChannel || vCommand[0] == SCMD_GAME_LIST_ENTRY)
        {
            continue;
        }
        // A player's state goes out every so many frames while it stands in
        // view: how many depends on how long the script took.
        if (vCommand[0] == SCMD_PLAYER_STATE_CMD)
        {
            continue;
        }
        // A peer's leave reaches a client only when it is served in an
        // earlier frame than the client's own leave, which depends on timing.
        if (vCommand[0] == SCMD_SYSTEM_MESSAGE && vCommand.size() == SCMD_SYSTEM_MESSAGE_SIZE &&
            vCommand[EVENT_KIND_AT] == EVENT_PLAYER_LEFT)
        {
            continue;
        }
        if (vCommand[0] == SCMD_ACTINIT && vCommand.size() == ACTINIT_SIZE)
        {
            std::fill_n(vCommand.begin() + ACTINIT_INIT_SEED_AT, sizeof(uint32_t), 0);
            std::fill_n(vCommand.begin() + ACTINIT_OBJECT_SEED_AT, sizeof(uint32_t), 0);
        }
        if (vCommand[0] == SCMD_ENVIRONMENT && vCommand.size() == ENVIRONMENT_SIZE)
        {
            std::fill_n(vCommand.begin() + ENVIRONMENT_CYCLE_AT, 2 * sizeof(uint32_t), 0);
        }
        for (const SPOSITIONFIELD& tField : sgcPositionFields)
        {
            // No break follows a match, and the id table below is applied as well: a 0x59 of 26
            // bytes loses its position at 22 and its unit id at 1.
            if (vCommand[0] == tField.bCommand && vCommand.size() == tField.nSize)
            {
                std::fill_n(vCommand.begin() + static_cast<std::ptrdiff_t>(tField.nAt), 2 * sizeof(uint16_t),
                            0);
            }
        }
        // Player unit ids count the joins of a game, whose order is timing.
        for (const auto& [bId, nAt] : sgcPlayerIdFields)
        {
            // Here the command need only be long enough to hold the id, unlike the exact sizes
            // above: 0xAA, with its id at 2, needs at least 6 bytes.
            if (vCommand[0] == bId && vCommand.size() >= nAt + sizeof(uint32_t))
            {
                std::fill_n(vCommand.begin() + static_cast<std::ptrdiff_t>(nAt), sizeof(uint32_t), 0);
            }
        }
        vCommands.push_back(std::move(vCommand));
    }
    return vCommands;
}

} // namespace katest
