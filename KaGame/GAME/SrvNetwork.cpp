// The network pump, the system-message dispatcher, the game-message entry and
// the monitor handler.
#include "KaGame/GAME/SrvNetwork.h"

#include <atomic>
#include <cstring>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvInbox.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "Platform/KaNet/KaNet.h"

namespace
{

// Raised and lowered by the monitor join and leave messages. sSendStatistics subtracts it from one
// of the host's figures. Being atomic, it can be read through SrvGetJoinedMonitors without a lock.
std::atomic<int32_t> sgnJoinedMonitors{0};

// PlayerMsgDispatch results up to 2 are let pass; 3 and above make sDispatchCommand act against
// the client.
constexpr int CHEAT_RESULT_ABOVE = 2;
constexpr uint8_t GAMETYPE_LOG_CHEATS_ONLY = 3;
constexpr int STATISTICS_BLOCK_SIZE = 512;
constexpr int STATISTICS_TEXT_SIZE = 128;

// Refuses a system request: its hack-list line, then the client dropped.
void sRefuse(uint32_t dwClientId, const char* szLine, int nLine)
{
    // The line goes through "%s" so that a per cent sign in it would be printed rather than read
    // as a format.
    SrvLog(SRVLOG_LEVEL_HACKLIST, "%s", szLine);
    SrvCloseClient(dwClientId, __FILE__, nLine);
}

void sCreateGame(uint32_t dwClientId, const uint8_t* pbMessage)
{
    SCREATEREQUEST tRequest{};
    // The two names point into the received packet, so the request is valid only while that packet
    // is. They are 16-byte fields that may lack a terminator and must be read with a length limit.
    tRequest.pGameName = reinterpret_cast<const char*>(pbMessage + 1);
    tRequest.bGameType = pbMessage[17];
    tRequest.bClass = pbMessage[18];
    tRequest.bOptionA = pbMessage[19];
    tRequest.bDifficulty = pbMessage[20];
    tRequest.pCharName = reinterpret_cast<const char*>(pbMessage + 21);
    // Bytes 37 and 38, between the character name and the flags, and 43 and 44, before the locale,
    // are not read.
    tRequest.dwFlags = SCmdGetDword(pbMessage, 39);
    tRequest.bLocale = pbMessage[45];
    if (!SrvVerifyCreateNewGame(dwClientId, &tRequest))
    {
        sRefuse(dwClientId, "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_NEWGAME)", __LINE__);
        return;
    }
    SrvCreateAndJoinGame(dwClientId, tRequest.pGameName, tRequest.bGameType, tRequest.bClass,
                         tRequest.pCharName, tRequest.dwFlags, tRequest.bOptionA, tRequest.bDifficulty,
                         tRequest.bLocale);
}

void sJoinGame(uint32_t dwClientId, const uint8_t* pbMessage)
{
    const uint32_t dwToken = SCmdGetDword(pbMessage, 1);
    const uint16_t wGameId = SCmdGetWord(pbMessage, 5);
    const uint8_t bClass = pbMessage[7];
    const uint32_t dwVersion = SCmdGetDword(pbMessage, 8);
    const uint8_t bLocale = pbMessage[12];
    const auto* pCharName = reinterpret_cast<const char*>(pbMessage + 13);
    // Without a host callback table the game id, version and name are checked here first. A
    // failure is answered with an error code, where a failure of the check below only logs and
    // closes. A request that passes goes on through SrvVerifyJoinGame as well.
    if (SrvGetCallbacks() == nullptr)
    {
        const int32_t nError = SrvCheckLocalJoin(wGameId, dwVersion, pCharName);
        if (nError != 0)
        {
            // A client already in a game leaves it first, as any refused
            // request does: its record must not stay behind the connection.
            SrvSendJoinRefusal(dwClientId, wGameId, pCharName, nError);
            SrvCloseClient(dwClientId, __FILE__, __LINE__);
            return;
        }
    }
    char szAccount[CLIENT_ACCOUNT_SIZE] = {};
    SJOINHOSTVALUES tHostValues{};
    if (!SrvVerifyJoinGame(dwClientId, wGameId, bClass, pCharName, dwToken, szAccount, &tHostValues, bLocale))
    {
        sRefuse(dwClientId, "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_JOINGAME)", __LINE__);
        return;
    }
    // Ends the account text whatever the verification wrote, since SrvJoinGame takes it as a
    // terminated string.
    szAccount[CLIENT_ACCOUNT_SIZE - 1] = '\0';
    // The token handed on is the one in tHostValues, not the dwToken read from the message.
    SrvJoinGame(dwClientId, wGameId, bClass, pCharName, szAccount, tHostValues.dwToken, bLocale,
                tHostValues.dwSecond, tHostValues.dwThird);
}

void sUploadCharacter(uint32_t dwClientId, const uint8_t* pbMessage, int nLength)
{
    // The chunk length is a single byte, so one message carries at most 255 bytes of the
    // character; a larger one arrives in several messages, each stating the total size.
    const uint32_t dwChunk = pbMessage[1];
    const uint32_t dwTotal = SCmdGetDword(pbMessage, 2);
    // The chunk must lie within the message, and the upload within a save.
    if (static_cast<uint32_t>(nLength - KaCLTSYS_OPENCHAR_SIZE) < dwChunk ||
        !SrvRecvClientCharacter(dwClientId, pbMessage + KaCLTSYS_OPENCHAR_SIZE, dwChunk, dwTotal))
    {
        sRefuse(dwClientId, "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_OPENCHAR)", __LINE__);
    }
}

// The hack-list line of a message too short for its layout.
const char* sShortMessageLine(uint8_t bId)
{
    // Only ids whose layout is longer than one byte can be too short, and the ping is the one left
    // to the default. An id given a layout in sLayoutSize needs its line here too.
    switch (bId)
    {
    case KaCLTSYS_NEWGAME:
        return "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_NEWGAME)";
    case KaCLTSYS_JOINGAME:
        return "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_JOINGAME)";
    case KaCLTSYS_OPENCHAR:
        return "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_OPENCHAR)";
    default:
        return "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_PING)";
    }
}

// The least length ProcessCltSysMessage accepts for an id, which lets the handlers read their
// fixed offsets without checks of their own. The default of 1 is the id byte alone, which a
// message that got this far has.
int sLayoutSize(uint8_t bId)
{
    switch (bId)
    {
    case KaCLTSYS_NEWGAME:
        return KaCLTSYS_NEWGAME_SIZE;
    case KaCLTSYS_JOINGAME:
        return KaCLTSYS_JOINGAME_SIZE;
    case KaCLTSYS_OPENCHAR:
        return KaCLTSYS_OPENCHAR_SIZE;
    case KaCLTSYS_PING:
        return KaCLTSYS_PING_SIZE;
    default:
        return 1;
    }
}

void sSendStatistics(uint32_t dwConnection, uint8_t bRequest)
{
    const SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    // The table itself is not tested here: SrvProcessMonitorMessage returns early when there is
    // none, so a new caller must make the same check.
    if (ptCallbacks->fpGetServerStatistics == nullptr || ptCallbacks->fpLogMessage == nullptr)
    {
        return;
    }
    uint8_t bBlock[STATISTICS_BLOCK_SIZE] = {};
    ptCallbacks->fpGetServerStatistics(bBlock);
    // Reads a 32-bit value from the host's block by byte offset. The numbers below are offsets in
    // the block on the right and in the reply on the left.
    const auto dwAt = [&](int nOffset) { return SCmdGetDword(bBlock, nOffset); };
    const auto dwMonitors = static_cast<uint32_t>(sgnJoinedMonitors.load());
    uint8_t bReply[MONITOR_STATISTICS_SIZE] = {bRequest};
    // The reply's first byte repeats the request id, so the start of the block lands one byte
    // further on: offsets 0..39 go to 1..40 and the text at 40..167 to 41..168.
    std::memcpy(bReply + 1, bBlock, 40);
    std::memcpy(bReply + 41, bBlock + 40, STATISTICS_TEXT_SIZE);
    SCmdPutDword(bReply, 169, dwAt(168));
    SCmdPutDword(bReply, 173, dwAt(172) + dwAt(176));
    SCmdPutDword(bReply, 177, dwAt(180));
    // The joined monitors are taken out of the figure at 184 before it is used. With 10 at 184, 5
    // at 188 and 3 monitors, offset 181 gets 12, while 275 and 279 further down get the parts, 7
    // and 5.
    SCmdPutDword(bReply, 181, dwAt(188) + (dwAt(184) - dwMonitors));
    SCmdPutDword(bReply, 185, dwAt(192));
    SCmdPutDword(bReply, 189, dwAt(236));
    std::memcpy(bReply + 193, bBlock + 240, 32);
    SCmdPutDword(bReply, 225, dwAt(272));
    std::memcpy(bReply + 229, bBlock + 196, 12);
    SCmdPutDword(bReply, 241, dwAt(208));
    std::memcpy(bReply + 245, bBlock + 212, 2);
    std::memcpy(bReply + 247, bBlock + 214, 20);
    SCmdPutDword(bReply, 267, dwAt(172));
    SCmdPutDword(bReply, 271, dwAt(176));
    SCmdPutDword(bReply, 275, dwAt(184) - dwMonitors);
    SCmdPutDword(bReply, 279, dwAt(188));
    // Both requests build the same reply; the short one sends only its leading bytes. A field for
    // both must therefore lie within the short size.
    KaNetSendToClient(KANET_CHANNEL_MONITOR, dwConnection, bReply,
                      bRequest == MONITOR_STATISTICS ? MONITOR_STATISTICS_SIZE
                                                     : MONITOR_STATISTICS_SHORT_SIZE);
}

void sSendMonitorReply(uint32_t dwConnection, uint8_t bReply)
{
    uint8_t bInfo[MONITOR_REPLY_SIZE] = {};
    KaNetGetClientInfo(dwConnection, bInfo, sizeof(bInfo));
    const uint8_t bPacket[MONITOR_REPLY_SIZE] = {bReply};
    KaNetSendToClient(KANET_CHANNEL_MONITOR, dwConnection, bPacket, sizeof(bPacket));
}

// A client command to its player (the game locked); the heartbeat is stamped
// with the tick the command arrived at.
void sDispatchCommand(SGAMEDATA* ptGame, SCLIENT* ptClient, uint32_t dwTick, const uint8_t* pbMessage,
                      int nMessage)
{
    // Stamped before the player is looked up, so a client without a player unit still counts as
    // heard from.
    ClientSetHeartbeatTick(ptClient, dwTick);
    HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    // The game must be locked. A result above 2 logs and drops the client, except in a game of
    // type 3, where neither is done here.
    if (hPlayer != nullptr && PlayerMsgDispatch(ptGame, hPlayer, pbMessage, nMessage) > CHEAT_RESULT_ABOVE &&
        ptGame->bGameType != GAMETYPE_LOG_CHEATS_ONLY)
    {
        // The id and the name are read while the client is certain to exist, before the drop
        // below.
        const uint32_t dwClientId = ClientGetId(ptClient);
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST]  ProcessClientMessage: Client %d '%s' believed to be cheating. Command was %d",
               dwClientId, ClientGetName(ptClient), pbMessage[0]);
        SrvDropClient(ptGame, dwClientId, __FILE__, __LINE__);
    }
}

// How sOfferToInbox disposed of a command, and so what ProcessClientMessage does next: handle it
// itself, return, or close the client.
enum class INBOXOFFER
{
    Dispatch, // the game is not run by the task queues (or is gone): dispatch here
    Queued,
    Full,
};

// Queues a command for the worker that runs the client's game, without
// waiting for the game's lock: the table lock keeps the record alive (a game
// is freed under it) and is never held while waiting for a game. The task
// queues' locks, taken under it, come after it as they do when a game is freed.
INBOXOFFER sOfferToInbox(uint32_t dwClientId, const uint8_t* pbMessage, int nMessage)
{
    SGAMEDATATBL* ptTable = GameTableGet();
    const uint32_t dwKey = KaNetGetClientGameKey(dwClientId);
    // A client with no game key is in no game, so there is no inbox to look for. Dispatch is the
    // right answer here too: ProcessClientMessage then tries to lock the client's game and returns
    // if there is none.
    if (ptTable == nullptr || dwKey == 0)
    {
        return INBOXOFFER::Dispatch;
    }
    // Starts as Dispatch, so a game that fails a test below falls back to the direct path; only an
    // actual push changes it.
    INBOXOFFER eOffer = INBOXOFFER::Dispatch;
    BOOL bLocked = 0;
    GameTableLock(ptTable, &bLocked, __LINE__);
    const SGAMEDATA* ptGame = GameTableFind(ptTable, dwKey);
    // A game still being made has no lock yet and no task: it is dispatched to
    // once it is complete.
    if (ptGame != nullptr && ptGame->_ptLock != nullptr && ptGame->ptInbox != nullptr &&
        TaskIsScheduled(&ptGame->tTask))
    {
        // The arrival tick is stored with the command, so the heartbeat shows when the client sent
        // something and not when a worker got round to it.
        eOffer = SrvInboxPush(ptGame->ptInbox, dwClientId, GetTickCount(), pbMessage, nMessage)
                     ? INBOXOFFER::Queued
                     : INBOXOFFER::Full;
    }
    GameTableUnlock(ptTable, &bLocked, __LINE__);
    return eOffer;
}

} // namespace

void SrvPumpNetwork()
{
    // One buffer serves all three loops and is overwritten by each receive, so a handler must copy
    // any bytes it keeps after returning.
    SNETPACKET tPacket{};
    // Each loop empties its queue until -1. System messages come first, so a join waiting at the
    // start of the pass is handled before the game commands waiting with it.
    for (int nLength = KaNetReceiveSystemMessage(&tPacket, sizeof(tPacket)); nLength != -1;
         nLength = KaNetReceiveSystemMessage(&tPacket, sizeof(tPacket)))
    {
        ProcessCltSysMessage(&tPacket, nLength);
    }
    for (int nLength = KaNetReceiveGameMessage(&tPacket, sizeof(tPacket)); nLength != -1;
         nLength = KaNetReceiveGameMessage(&tPacket, sizeof(tPacket)))
    {
        ProcessClientMessage(&tPacket, nLength);
    }
    for (int nLength = KaNetReceiveMonitorMessage(&tPacket, sizeof(tPacket)); nLength != -1;
         nLength = KaNetReceiveMonitorMessage(&tPacket, sizeof(tPacket)))
    {
        SrvProcessMonitorMessage(&tPacket, nLength);
    }
}

void ProcessCltSysMessage(const SNETPACKET* ptPacket, int nLength)
{
    // The message is what was received after the client id; nothing past it is read.
    const int nMessage = nLength - NETPACKET_HEAD;
    // The lower bound ensures there is an id byte to read, and the upper one that the stated
    // length does not reach past the packet structure.
    if (nMessage < 1 || nLength > NETPACKET_SIZE)
    {
        return;
    }
    const uint32_t dwClientId = ptPacket->dwClientId;
    const uint8_t* pbMessage = ptPacket->bMessage;
    const uint8_t bId = pbMessage[0];
    // Ids outside the range, and the one ignored id inside it, are dropped silently; a known id
    // with too few bytes costs the client its connection.
    if (bId < KaCLTSYS_NEWGAME || bId > KaCLTSYS_LEAVE || bId == KaCLTSYS_IGNORED)
    {
        return;
    }
    // Must come before the switch: the handlers read fixed offsets, and sUploadCharacter subtracts
    // the layout size from the length as unsigned, which would wrap to a huge value for a shorter
    // message.
    if (nMessage < sLayoutSize(bId))
    {
        sRefuse(dwClientId, sShortMessageLine(bId), __LINE__);
        return;
    }
    switch (bId)
    {
    case KaCLTSYS_NEWGAME:
        sCreateGame(dwClientId, pbMessage);
        break;
    case KaCLTSYS_JOINGAME:
        sJoinGame(dwClientId, pbMessage);
        break;
    case KaCLTSYS_ENDGAME:
        // A request to end a game that fails its check is just ignored, unlike a failed act join
        // or forced disconnect, which are refused.
        if (SrvVerifyEndGame(dwClientId))
        {
            SrvEndGame(dwClientId, 1);
        }
        break;
    case KaCLTSYS_JOINLIST:
        SrvSendGameList(dwClientId);
        break;
    case KaCLTSYS_JOINACT:
        if (SrvVerifyJoinAct(dwClientId))
        {
            SrvSendActInit(dwClientId);
        }
        else
        {
            sRefuse(dwClientId, "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_JOINACT)", __LINE__);
        }
        break;
    case KaCLTSYS_OPENCHAR:
        sUploadCharacter(dwClientId, pbMessage, nMessage);
        break;
    case KaCLTSYS_PING:
        SrvProcessPing(dwClientId, SCmdGetDword(pbMessage, 1), SCmdGetDword(pbMessage, 5));
        break;
    case KaCLTSYS_FORCEDISCONNECT:
        if (SrvVerifyForceDisconnect(dwClientId))
        {
            SrvDisconnectClientById(dwClientId, 0);
        }
        else
        {
            sRefuse(dwClientId, "[HACKLIST]  ProcessCltSysMessage(KaCLTSYS_FORCEDISCONNECT)", __LINE__);
        }
        break;
    case KaCLTSYS_LEAVE:
        SrvRemoveLeavingClient(dwClientId);
        break;
    default:
        break;
    }
}

void ProcessClientMessage(const SNETPACKET* ptPacket, int nLength)
{
    const int nMessage = nLength - NETPACKET_HEAD;
    if (nMessage < 1 || nLength > NETPACKET_SIZE)
    {
        return;
    }
    const uint32_t dwClientId = ptPacket->dwClientId;
    // Tried first because it does not wait for the game's lock, so a game being run by a worker
    // does not hold up the pump. Only the Dispatch answer goes on to lock the game.
    switch (sOfferToInbox(dwClientId, ptPacket->bMessage, nMessage))
    {
    case INBOXOFFER::Queued:
        return;
    case INBOXOFFER::Full:
        // A client that fills its game's inbox floods it: it goes, as a client
        // refused for a bad request does.
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST]  ProcessClientMessage: Client %d floods its game. Command was %d", dwClientId,
               ptPacket->bMessage[0]);
        SrvCloseClient(dwClientId, __FILE__, __LINE__);
        return;
    case INBOXOFFER::Dispatch:
        break;
    }
    SGAMEDATA* ptGame = SrvLockGame(dwClientId);
    if (ptGame == nullptr)
    {
        return;
    }
    // Commands queued while workers ran the game go first.
    SrvDispatchInbox(ptGame);
    // Looked up after the inbox is drained, not before: one of the queued commands may have got
    // this very client dropped, and an earlier pointer would then be stale.
    if (SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId); ptClient != nullptr)
    {
        sDispatchCommand(ptGame, ptClient, GetTickCount(), ptPacket->bMessage, nMessage);
    }
    SrvUnlockGame(ptGame);
}

// Runs the queued commands in the calling thread; the caller holds the game's lock, as
// sDispatchCommand needs it. Each command looks up its client again, since an earlier one in the
// same drain may have removed it.
void SrvDispatchInbox(SGAMEDATA* ptGame)
{
    if (ptGame->ptInbox == nullptr)
    {
        return;
    }
    SrvInboxDrain(
        ptGame->ptInbox,
        [ptGame](const SINBOXMESSAGE& tMessage)
        {
            // The commands of a client that left meanwhile go with it.
            if (SCLIENT* ptClient = ClientGetFromId(ptGame, tMessage.dwClientId); ptClient != nullptr)
            {
                sDispatchCommand(ptGame, ptClient, tMessage.dwTick, tMessage.pbMessage, tMessage.nLength);
            }
        });
}

void SrvProcessMonitorMessage(const SNETPACKET* ptPacket, int nLength)
{
    // The request id is the second byte of the message, hence the two bytes required after the
    // head.
    if (SrvGetCallbacks() == nullptr || nLength < NETPACKET_HEAD + 2 || nLength > NETPACKET_SIZE)
    {
        return;
    }
    const uint32_t dwConnection = ptPacket->dwClientId;
    switch (ptPacket->bMessage[1])
    {
    case MONITOR_STATISTICS:
    case MONITOR_STATISTICS_SHORT:
        sSendStatistics(dwConnection, ptPacket->bMessage[1]);
        break;
    case MONITOR_JOIN:
        ++sgnJoinedMonitors;
        sSendMonitorReply(dwConnection, MONITOR_JOIN);
        break;
    case MONITOR_LEAVE:
        // The reply goes out before the connection is closed, as there would be no connection to
        // send it on afterwards.
        sSendMonitorReply(dwConnection, MONITOR_LEAVE);
        KaNetCloseClient(dwConnection);
        --sgnJoinedMonitors;
        break;
    case MONITOR_INFO:
        sSendMonitorReply(dwConnection, MONITOR_INFO);
        break;
    default:
        break;
    }
}

void SrvProcessPing(uint32_t dwClientId, uint32_t dwTime1, uint32_t dwTime2)
{
    ClientProcessPing(dwClientId, dwTime1, dwTime2);
}

void SrvSendGameList(uint32_t dwClientId)
{
    for (int nSlot = 1; nSlot <= MAX_GAMES; ++nSlot)
    {
        // Each game is locked just long enough to send its entry, so two games are never held at
        // once and the list may mix slightly different moments.
        SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(static_cast<uint16_t>(nSlot)));
        if (ptGame != nullptr)
        {
            SCmdSendGameListEntry(dwClientId, ptGame->wGameId, static_cast<uint16_t>(ptGame->nClients),
                                  ptGame->szGameName);
            SrvUnlockGame(ptGame);
        }
    }
    // Sent even when there are no games, so the client can tell an empty list from one still
    // arriving.
    SCmdSendGameListEntry(dwClientId, GAME_LIST_END_ID, 0, "");
}

int32_t SrvGetJoinedMonitors()
{
    return sgnJoinedMonitors.load();
}
