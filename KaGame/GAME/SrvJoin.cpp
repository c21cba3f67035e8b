// Joining, leaving and ending games.
#include "KaGame/GAME/SrvJoin.h"

#include <cstdio>
#include <cstring>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/ClientSave.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/JoinErrors.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

// Layout of the event message that SrvSendEventMessage builds: the command byte at 0, the kind at
// 1, the fixed value at 2, the name from 8 to 23 and the account from 24 to 39.
constexpr int EVENT_KIND_OFFSET = 1;
constexpr int EVENT_FIXED_OFFSET = 2;
constexpr uint8_t EVENT_FIXED_VALUE = 4;
constexpr int EVENT_NAME_OFFSET = 8;
constexpr int EVENT_ACCOUNT_OFFSET = 24;
constexpr int EVENT_ACCOUNT_SIZE = 16;
constexpr int JOIN_NAME_MAX = 15;
constexpr int LOCAL_JOIN_NAME_MIN = 2;
constexpr uint16_t LOCAL_JOIN_GAME_ID = 1;

// Whether a 16-byte name field ends within its 16 bytes.
bool sNameEnds(const char* pName)
{
    // memchr looks at no byte past the field, so a name without an end is found without running on
    // into what follows it. The verifiers call this before they treat the field as a string.
    return pName != nullptr && std::memchr(pName, '\0', CLIENT_NAME_SIZE) != nullptr;
}

// Whether a name holds a control byte (0x00-0x1F before its end, or 0x7F):
// such a name would break the log lines and file names it is printed into.
bool sHasControlByte(const char* szName)
{
    for (const char* pChar = szName; *pChar != '\0'; ++pChar)
    {
        // Without the cast a byte of 0x80 or more would be negative where char is signed, and
        // would count as a control byte in the test below.
        const auto bChar = static_cast<unsigned char>(*pChar);
        if (bChar < 0x20 || bChar == 0x7F)
        {
            return true;
        }
    }
    return false;
}

// The two refusal lines of a created character's name.
void sLogBadCreateName(uint32_t dwClientId, const char* szShown)
{
    SrvLog(SRVLOG_LEVEL_HACKLIST,
           "[HACKLIST]  <KaCLTSYS_CREATEGAME>  CLIENTID:%d  ERROR: Invalid player name", dwClientId);
    // szShown is "" when the name field has no end, since %s would read past the field.
    SrvLog(SRVLOG_LEVEL_SERVER,
           "[SERVER]  SrvVerifyCreateNewGame: *** Invalid player name for client %d '%s' ***", dwClientId,
           szShown);
}

bool sIsLetter(char cChar)
{
    // Plain ASCII ranges, so the answer does not change with the C locale as that of isalpha can;
    // an accented letter is no letter here.
    return (cChar >= 'A' && cChar <= 'Z') || (cChar >= 'a' && cChar <= 'z');
}

// 1 to 15 letters with at most one of ' - _, neither first nor last.
bool sIsValidJoinName(const char* szName)
{
    const size_t nLength = TesselStringLength(szName);
    if (nLength < 1 || nLength > JOIN_NAME_MAX)
    {
        return false;
    }
    int nMarks = 0;
    for (size_t nChar = 0; nChar < nLength; ++nChar)
    {
        const char cChar = szName[nChar];
        if (sIsLetter(cChar))
        {
            continue;
        }
        // The tests run left to right, so nMarks counts only a permitted mark in a permitted
        // place. "Jo-Ann" passes with one mark; "Jo-An_n" fails at its second mark, and "-Jo"
        // fails at nChar 0.
        if ((cChar != '\'' && cChar != '-' && cChar != '_') || nChar == 0 || nChar == nLength - 1 ||
            ++nMarks > 1)
        {
            return false;
        }
    }
    return true;
}

bool sIsStandAloneGame(const SGAMEDATA* ptGame)
{
    // Decides who is sent a whole save: sEndClientStay and SrvSaveAllPlayers do that for types 1
    // and 2 only. SrvEndGame tests for any type other than 0 instead, so the two conditions are
    // not interchangeable.
    return ptGame->bGameType == 1 || ptGame->bGameType == 2;
}

// The client's game locked and its record; NULL (nothing held) when the
// client is in no game.
SGAMEDATA* sLockClient(uint32_t dwClientId, SCLIENT** pptClient)
{
    // The game can come back locked while *pptClient is NULL, when it holds no record for the id.
    // Callers must therefore unlock whenever the game is not NULL, whatever the client pointer
    // says.
    SGAMEDATA* ptGame = SrvLockGame(dwClientId);
    *pptClient = ptGame != nullptr ? ClientGetFromId(ptGame, dwClientId) : nullptr;
    return ptGame;
}

// The same for a client that leaves on its own: the commands queued for the
// game's worker are dispatched first, so that what the client sent before it
// left still counts (and is in its save).
SGAMEDATA* sLockLeavingClient(uint32_t dwClientId, SCLIENT** pptClient)
{
    SGAMEDATA* ptGame = SrvLockGame(dwClientId);
    if (ptGame != nullptr)
    {
        // The record is looked up after the dispatch and not before, so that no client pointer is
        // held across the commands that run here.
        SrvDispatchInbox(ptGame);
    }
    *pptClient = ptGame != nullptr ? ClientGetFromId(ptGame, dwClientId) : nullptr;
    return ptGame;
}

// Does nothing without a host table or with an empty slot. A client that has no player unit yet is
// still reported, with level 0 and experience 0.
void sReportCharacter(SCLIENT* ptClient)
{
    const SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    if (ptCallbacks == nullptr || ptCallbacks->fpUpdateCharacter == nullptr)
    {
        return;
    }
    HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    const int32_t nLevel = hPlayer != nullptr ? StatsGetUnitStat(hPlayer, STAT_LEVEL, 0) : 0;
    // The cast to 32 unsigned bits comes before the widening to the slot's 64-bit parameter. A
    // signed stat of -1 thus arrives as 0xFFFFFFFF and is not sign-extended over the upper half.
    const auto dwExperience =
        hPlayer != nullptr ? static_cast<uint32_t>(StatsGetUnitStat(hPlayer, STAT_EXPERIENCE, 0)) : 0u;
    ptCallbacks->fpUpdateCharacter(ptClient->szName, ptClient->bClass, nLevel, dwExperience, ptClient->wFlags,
                                   &ptClient->qwCharacterKey);
}

// Saves every client's character and reports each to the host.
void sSaveAndReportAll(SGAMEDATA* ptGame)
{
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        PLAYERSAVESavePlayer(ptGame, ClientGetPlayerUnit(ptClient, 0), ClientGetName(ptClient), 0);
    }
    SrvReportAllCharacters(ptGame);
}

// Ends one client's stay (the third step of the end request); answers its id.
uint32_t sEndClientStay(SGAMEDATA* ptGame, SCLIENT* ptClient, BOOL bAnnounce, bool bCreatorSaved)
{
    // The id, name and account are copied out first: the record is gone after
    // ClientRemoveFromGame, and the event message, the log line and the answer still need them.
    const uint32_t dwClientId = ptClient->dwClientId;
    char szName[CLIENT_NAME_SIZE];
    char szAccount[CLIENT_ACCOUNT_READ];
    TesselCopyString(szName, ptClient->szName, sizeof(szName));
    ClientGetAccountName(ptClient, szAccount);
    SCmdSendSysByte(ptClient, SYSBYTE_GAME_END);
    // Refused sends may disconnect the client on the way: its record is gone
    // then, and its stay has ended already.
    if (sIsStandAloneGame(ptGame) && !SrvSendWholeSave(ptGame, ptClient))
    {
        return dwClientId;
    }
    SCmdSendSysByte(ptClient, SYSBYTE_GAME_EXIT);
    SCmdSendConnectionEnd(dwClientId);
    // What has been queued is sent while the client still has its record. A false answer means the
    // record is gone, as with the whole save above, so ptClient must not be touched after it.
    if (!SrvSendClientMsgs(ptGame, ptClient, 0, 0))
    {
        return dwClientId;
    }
    // The last argument is 0 when bCreatorSaved is set. On the way through SrvEndGame all
    // characters have then been saved by sSaveAndReportAll before the first stay ends.
    ClientRemoveFromGame(ptGame, dwClientId, !bCreatorSaved);
    if (bAnnounce)
    {
        // Sent after the removal, so the client that left is no longer among the receivers.
        SrvSendEventMessage(ptGame, EVENT_PLAYER_STAY_ENDED, szName, szAccount);
    }
    SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  SrvEndGame: Disconnect %d '%s' from game %d '%s'", dwClientId,
           szName, ptGame->wGameId, ptGame->szGameName);
    return dwClientId;
}

// Passes a client in the state; otherwise its two refusal lines (formats
// taking the client id).
BOOL sVerifyState(uint32_t dwClientId, CLIENTSTATE eState, const char* szHackLine, const char* szServerLine)
{
    // The two formats arrive as parameters, where the compiler cannot match them against the
    // arguments. Each must hold exactly one conversion, for the 32-bit client id.
    if (ClientTestStateById(dwClientId, eState))
    {
        return 1;
    }
    SrvLog(SRVLOG_LEVEL_HACKLIST, szHackLine, dwClientId);
    SrvLog(SRVLOG_LEVEL_SERVER, szServerLine, dwClientId);
    return 0;
}

// Drops a client of the host path: removed with saving, connection dropped.
void sDropHostClient(uint32_t dwClientId, int nLine)
{
    // nLine is the caller's line, so the drop is recorded against the check that failed and not
    // against this helper. The callers hold no game lock at this point; after a wrong token
    // SrvRecvDatabaseCharacter unlocks first.
    SrvCloseClient(dwClientId, __FILE__, nLine);
}

// Checks an upload chunk against the upload the client has begun and hands
// it on under the game's lock; false when the chunk does not fit.
bool sAppendUpload(uint32_t dwClientId, const void* pData, uint32_t dwChunkLength, uint32_t dwTotalSize,
                   BOOL bUnlock, bool* pbComplete)
{
    *pbComplete = false;
    // A null pointer is taken only together with an empty chunk. These tests need no client
    // record, so they come before the lock and a bad total never waits for the game.
    if (dwTotalSize == 0 || dwTotalSize > CHARACTER_SAVE_LARGEST || (pData == nullptr && dwChunkLength != 0))
    {
        return false;
    }
    SCLIENT* ptClient = nullptr;
    SGAMEDATA* ptGame = sLockClient(dwClientId, &ptClient);
    if (ptGame == nullptr)
    {
        return false;
    }
    // A locked game without a record for the client does not return early: it falls through to the
    // one unlock at the end.
    bool bFits = ptClient != nullptr;
    if (bFits)
    {
        const auto nTotal = static_cast<int32_t>(dwTotalSize);
        const auto nChunk = static_cast<int32_t>(dwChunkLength);
        // The first chunk (even an empty one) sets the total; later ones must
        // carry it and fit.
        const int32_t nLimit = ptClient->nSaveTotal == 0 ? nTotal : ptClient->nSaveTotal;
        // With a total of 1000 and nOpenSize at 600, a chunk of 400 bytes still fits and one of
        // 401 does not. Once the total is set to 1000, a chunk that names 900 is refused whatever
        // its own size.
        bFits = nLimit == nTotal && nChunk <= nLimit - ptClient->nOpenSize;
        if (bFits)
        {
            *pbComplete = ClientAppendSaveData(dwClientId, pData, nChunk, nTotal, bUnlock) != 0;
        }
    }
    SrvUnlockGame(ptGame);
    // Answers whether the chunk was accepted, not whether the upload is finished. That goes out
    // through *pbComplete, which stays false for a refused chunk.
    return bFits;
}

// Sends a refused join or create its error and logs it; szWhat tells what
// the client asked for.
void sSendRefusal(uint32_t dwClientId, const char* szWhat, const char* pCharName, int32_t nError)
{
    // The name as the request carried it, cut to its field (the log line
    // shows its bytes that are not printable as '?').
    char szName[CLIENT_NAME_SIZE] = {};
    // At most 15 bytes are copied, so the last byte of the zeroed buffer always ends the string.
    // This lets the callers pass a field without an end, and NULL gives an empty name.
    for (size_t i = 0; pCharName != nullptr && i + 1 < sizeof(szName) && pCharName[i] != '\0'; ++i)
    {
        szName[i] = pCharName[i];
    }
    // This level is the one SrvLog also writes when no host table is installed, so refusals show
    // up on a stand-alone server, where the HACKLIST and SERVER lines are discarded.
    SrvLog(SRVLOG_LEVEL_PALU, "[JOIN ERROR] client %u '%s' was refused %s: join error %d", dwClientId, szName,
           szWhat, nError);
    SCmdSendJoinError(dwClientId, static_cast<uint32_t>(nError));
}

} // namespace

void SrvReportAllCharacters(SGAMEDATA* ptGame)
{
    // Takes every record of the game whatever its state, so clients that are still joining are
    // reported as well.
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        sReportCharacter(ptClient);
    }
}

void SrvSendEventMessage(SGAMEDATA* ptGame, uint8_t bKind, const char* szName, const char* szAccount)
{
    // The initializer sets byte 0 and clears the rest, so the bytes that no line below writes,
    // such as 3 to 7, go out as zeros and not as old stack contents.
    uint8_t bMessage[SCMD_SYSTEM_MESSAGE_SIZE] = {SCMD_SYSTEM_MESSAGE};
    bMessage[EVENT_KIND_OFFSET] = bKind;
    bMessage[EVENT_FIXED_OFFSET] = EVENT_FIXED_VALUE;
    TesselCopyString(reinterpret_cast<char*>(bMessage + EVENT_NAME_OFFSET), szName != nullptr ? szName : "",
                     CLIENT_NAME_SIZE);
    TesselCopyString(reinterpret_cast<char*>(bMessage + EVENT_ACCOUNT_OFFSET),
                     szAccount != nullptr ? szAccount : "", EVENT_ACCOUNT_SIZE);
    // There is no test of the client's state, so clients still joining get the message too. A
    // client that is to be left out must be removed from the game before the call;
    // SrvDisconnectClient calls this earlier, and its client hears of its own disconnect.
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        SCmdSendSystemMessage(ptClient, bMessage);
    }
}

// Answers 1 when the game may be created. Only two refusals are also told to the client: a name
// with a control byte and a name already in play. The others end in log lines or, for the host
// condition, in a bare 0.
BOOL SrvVerifyCreateNewGame(uint32_t dwClientId, const SCREATEREQUEST* ptRequest)
{
    const SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    // Under a host, a client may create a game only of type 0, and only while the host offers no
    // character database. Stand-alone, every type passes this test.
    if (ptCallbacks != nullptr &&
        (ptRequest->bGameType != 0 || ptCallbacks->fpGetDatabaseCharacter != nullptr))
    {
        return 0;
    }
    // The name comes before the other fields because their log lines print it; past this test it
    // is known to end.
    if (!sNameEnds(ptRequest->pCharName))
    {
        sLogBadCreateName(dwClientId, "");
        return 0;
    }
    const char* szName = ptRequest->pCharName;
    if (sHasControlByte(szName))
    {
        // The client is told why, as a join with a name the game does not take is.
        sLogBadCreateName(dwClientId, szName);
        SrvSendCreateRefusal(dwClientId, szName, SYSERROR_BADGAMEORNAME);
        return 0;
    }
    if (ptRequest->bLocale >= NUM_LOCALES_CREATE)
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST]  <KaCLTSYS_CREATEGAME>  CLIENTID:%d  ERROR: Invalid locale code", dwClientId);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvVerifyCreateNewGame: *** Invalid locale code for client %d '%s' ***", dwClientId,
               szName);
        return 0;
    }
    if (!sNameEnds(ptRequest->pGameName))
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST]  <KaCLTSYS_CREATEGAME>  PLAYER:%s  ERROR: Invalid game name", szName);
        // The game name cannot be printed here, since its field may have no end; an empty one
        // stands in for it.
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvVerifyCreateNewGame: *** Invalid game name '%s' for client %d '%s' ***", "",
               dwClientId, szName);
        return 0;
    }
    const char* szGame = ptRequest->pGameName;
    // Fails only when none of the mask's bits is set; a single one of them is enough.
    if ((ptRequest->dwFlags & GAMEFLAG_CREATE_REQUIRED) == 0)
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST]  <KaCLTSYS_CREATEGAME>  PLAYER:%s  GAME:%s  FLAGS:%x  ERROR: Invalid Game Flags",
               szName, szGame, ptRequest->dwFlags);
        return 0;
    }
    // The answer is kept because the two conflicts are treated differently below. With a taken id
    // this connection is already in a game and gets no error message; with a free id and a taken
    // name the client is sent a refusal.
    const BOOL bIdFree = ClientIsIdFree(dwClientId, nullptr);
    if (!bIdFree || !ClientIsNameFree(szName, nullptr))
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST]  <KaCLTSYS_CREATEGAME>  PLAYER:%s  GAME:%s  ERROR: Client already in a game",
               szName, szGame);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvVerifyCreateNewGame: *** Client %d '%s' already in game '%s' ***", dwClientId,
               szName, szGame);
        if (bIdFree)
        {
            // The name is played in a game: the client is told so.
            SrvSendCreateRefusal(dwClientId, szName, SYSERROR_BADGAMEORNAME);
        }
        return 0;
    }
    if (ptRequest->bClass >= NUM_CLIENT_CLASSES)
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST]  <KaCLTSYS_CREATEGAME>  PLAYER:%s  GAME:%s  CLASS:%d  ERROR: Invalid player class",
               szName, szGame, ptRequest->bClass);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvVerifyCreateNewGame: *** Invalid player class %d for client %d '%s' ***",
               ptRequest->bClass, dwClientId, szName);
        return 0;
    }
    return 1;
}

// The host's token check comes last because it is the step that fills szAccountOut and
// *ptHostValues; a request refused earlier leaves both untouched. The only refusal the client
// itself is told of is a name already in play.
BOOL SrvVerifyJoinGame(uint32_t dwClientId, uint16_t wGameId, uint8_t bClass, const char* pCharName,
                       uint32_t dwToken, char* szAccountOut, SJOINHOSTVALUES* ptHostValues, uint8_t bLocale)
{
    if (!sNameEnds(pCharName))
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST] <KaCLTSYS_JOINGAME>  CLIENT:%d  GAMEID:%d  TOKEN:%x  ERROR: Invalid Player Name",
               dwClientId, wGameId, dwToken);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvVerifyJoinGame:     *** Invalid player name for client %d '%s' ***", dwClientId,
               "");
        return 0;
    }
    const char* szName = pCharName;
    if (bLocale >= NUM_LOCALES_JOIN)
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST] <KaCLTSYS_JOINGAME>  CLIENT:%d  GAMEID:%d  TOKEN:%x  ERROR: Invalid Locale Enum",
               dwClientId, wGameId, dwToken);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvVerifyJoinGame:     *** Invalid locale enum for client %d '%s' ***", dwClientId,
               szName);
        return 0;
    }
    // The refusal lines below print this buffer before the host has filled it, so a caller that
    // passes one must have put a terminated string in it, if only an empty one.
    const char* szAccount = szAccountOut != nullptr ? szAccountOut : "";
    const BOOL bIdFree = ClientIsIdFree(dwClientId, nullptr);
    if (!bIdFree || !ClientIsNameFree(szName, nullptr))
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST] <KaCLTSYS_JOINGAME>  ACCT:%s  CLIENT:%s  GAMEID:%d  TOKEN:%x  ERROR: Already in a "
               "Game",
               szAccount, szName, wGameId, dwToken);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvVerifyJoinGame:     *** Client %d '%s' already in game '%s' ***", dwClientId,
               szName, "");
        if (bIdFree)
        {
            // The name is played in a game: the client is told so.
            SrvSendJoinRefusal(dwClientId, wGameId, szName, SYSERROR_BADGAMEORNAME);
        }
        return 0;
    }
    // A slot key of 0 means that no game runs under the id. The game is not locked here and may
    // end before the join is carried out, which is why SrvJoinGame looks the key up again and
    // tests it again.
    if (SrvGetSlotKey(wGameId) == 0)
    {
        SrvLog(
            SRVLOG_LEVEL_HACKLIST,
            "[HACKLIST] <KaCLTSYS_JOINGAME>  ACCT:%s  CLIENT:%s  GAMEID:%d  TOKEN:%x  ERROR: Invalid Game ID",
            szAccount, szName, wGameId, dwToken);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvVerifyJoinGame:     *** Invalid gameId %d given to client %d '%s' ***", wGameId,
               dwClientId, szName);
        return 0;
    }
    if (bClass >= NUM_CLIENT_CLASSES)
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST] <KaCLTSYS_JOINGAME>  ACCT:%s  CLIENT:%s  GAMEID:%d  TOKEN:%x  ERROR: Invalid "
               "Player Class",
               szAccount, szName, wGameId, dwToken);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvVerifyJoinGame:     *** Invalid player class %d for client %d '%s' ***", bClass,
               dwClientId, szName);
        return 0;
    }
    // Stricter than the name tests for a create request, which look only for the end of the field
    // and for control bytes: "Ann2" passes those and is refused here because of its digit.
    if (!sIsValidJoinName(szName))
    {
        SrvLog(SRVLOG_LEVEL_HACKLIST,
               "[HACKLIST] <KaCLTSYS_JOINGAME>  ACCT:%s  CLIENT:%s  GAMEID:%d  TOKEN:%x  ERROR: Invalid "
               "Player Name",
               szAccount, szName, wGameId, dwToken);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvVerifyJoinGame:     *** Invalid player name for client %d '%s' ***", dwClientId,
               szName);
        return 0;
    }
    const SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    // With no table or an empty slot the token is not checked at all, and the account and host
    // values stay as the caller set them.
    if (ptCallbacks != nullptr && ptCallbacks->fpFindPlayerToken != nullptr)
    {
        SrvCheckCallback(reinterpret_cast<const void*>(ptCallbacks->fpFindPlayerToken),
                         "ptEventCallbackTable->fpFindPlayerToken");
        // ptHostValues must point to a record whenever this slot is set: the addresses of its
        // fields are handed over without a test.
        if (!ptCallbacks->fpFindPlayerToken(szName, dwToken, wGameId, szAccountOut, &ptHostValues->dwToken,
                                            &ptHostValues->dwSecond, &ptHostValues->dwThird))
        {
            SrvLog(SRVLOG_LEVEL_HACKLIST,
                   "[HACKLIST] <KaCLTSYS_JOINGAME>  ACCT:%s  CLIENT:%s  GAMEID:%d  TOKEN:%x  ERROR: Invalid "
                   "Token",
                   szAccount, szName, wGameId, dwToken);
            SrvLog(SRVLOG_LEVEL_SERVER,
                   "[SERVER]  SrvVerifyJoinGame:     *** Invalid player token %d for client %d '%s' ***",
                   dwToken, dwClientId, szName);
            return 0;
        }
    }
    return 1;
}

void SrvSendJoinRefusal(uint32_t dwClientId, uint16_t wGameId, const char* pCharName, int32_t nError)
{
    // The longest text, "joining game 65535", has 18 characters, so the buffer holds it with room
    // to spare.
    char szWhat[32];
    std::snprintf(szWhat, sizeof(szWhat), "joining game %u", wGameId);
    sSendRefusal(dwClientId, szWhat, pCharName, nError);
}

void SrvSendCreateRefusal(uint32_t dwClientId, const char* pCharName, int32_t nError)
{
    sSendRefusal(dwClientId, "creating a game", pCharName, nError);
}

int32_t SrvCheckLocalJoin(uint16_t wGameId, uint32_t dwVersion, const char* pCharName)
{
    // Only game id 1 can be joined locally. Any other id is looked up with key 0, the value that
    // stands for no game in SrvVerifyJoinGame.
    const uint32_t dwKey = wGameId == LOCAL_JOIN_GAME_ID ? SrvGetSlotKey(wGameId) : 0;
    SGAMEDATA* ptGame = SrvLockGameByKey(dwKey);
    if (ptGame == nullptr)
    {
        return SYSERROR_BADGAMEORNAME;
    }
    int32_t nResult = 0;
    // The tests form one chain, so the first failure decides: a wrong version in a full game is
    // reported as the version. All results pass through the single unlock below, and 0 means the
    // join may go on.
    if (dwVersion != LOCALJOIN_VERSION)
    {
        nResult = SYSERROR_BADCLIENTVERSION;
    }
    else if (ptGame->nClients >= MAX_CLIENTS_PER_GAME)
    {
        nResult = SYSERROR_GAMEFULL;
    }
    else if (!sNameEnds(pCharName) || TesselStringLength(pCharName) < LOCAL_JOIN_NAME_MIN)
    {
        nResult = SYSERROR_BADGAMEORNAME;
    }
    else
    {
        // Only this game's clients are compared, unlike ClientIsNameFree, which the other
        // verifiers call without naming a game.
        for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
             ptClient = ClientGetNext(ptClient))
        {
            if (TesselCompareString(ptClient->szName, pCharName, CLIENT_NAME_SIZE) == 0)
            {
                nResult = SYSERROR_BADGAMEORNAME;
            }
        }
    }
    // The answer reserves nothing. Once the lock is released another client may take the last
    // place or the name.
    SrvUnlockGame(ptGame);
    return nResult;
}

BOOL SrvVerifyJoinAct(uint32_t dwClientId)
{
    // SrvJoinGame sets this state and SrvSendActInit moves the client on from it, so a repeated
    // request to join the act fails here.
    return sVerifyState(dwClientId, CLIENTSTATE_GAMEINIT,
                        "[HACKLIST] <KaCLTSYS_JOINACT>  CLIENT:%d  ERROR: Invalid state to join act.",
                        "[SERVER]  SrvVerifyJoinAct:      *** Client %d in invalid state ***");
}

BOOL SrvVerifyEndGame(uint32_t dwClientId)
{
    // Only a client fully in the game passes; one that is still in CLIENTSTATE_ENTERING is refused
    // like one that is in no game.
    return sVerifyState(dwClientId, CLIENTSTATE_INGAME,
                        "[HACKLIST] <KaCLTSYS_ENDGAME>  CLTID:%d  REASON:Tried to end game they weren't in.",
                        "[SERVER]  SrvVerifyEndGame:      *** Client %d not in a game? ***");
}

BOOL SrvVerifyForceDisconnect(uint32_t dwClientId)
{
    // An id that is not free belongs to a client of some game, whatever its state. A forced
    // disconnect is therefore accepted during the join as well, where SrvVerifyEndGame would
    // refuse.
    if (!ClientIsIdFree(dwClientId, nullptr))
    {
        return 1;
    }
    SrvLog(SRVLOG_LEVEL_HACKLIST, "[HACKLIST] <KaCLTSYS_DISCONNECT>  CLTID:%d  REASON:Not in game",
           dwClientId);
    return 0;
}

void SrvJoinGame(uint32_t dwClientId, uint16_t wGameId, uint8_t bClass, const char* szCharName,
                 const char* szAccount, uint32_t dwFirstHostValue, uint8_t bLocale, uint32_t, uint32_t)
{
    if (GameTableGet() == nullptr)
    {
        return;
    }
    const uint32_t dwKey = SrvGetSlotKey(wGameId);
    if (dwKey == 0)
    {
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvJoinGame:           *** Game %d does not exist (client %d '%s') ***", wGameId,
               dwClientId, szCharName);
        return;
    }
    // The lock taken here is held until the host is asked for the character, so each way out
    // before that has to release it.
    SGAMEDATA* ptGame = SrvLockGameByKey(dwKey);
    if (ptGame == nullptr)
    {
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvJoinGame:           *** Failed to lock game %d (client %d '%s') ***", wGameId,
               dwClientId, szCharName);
        return;
    }
    // The key ties the connection to its game: sLockClient later finds the game by the client id
    // alone. It is read back at once to see whether it took hold.
    KaNetSetClientGameKey(dwClientId, dwKey);
    if (KaNetGetClientGameKey(dwClientId) != dwKey)
    {
        // The connection went after the request was taken: no record is made
        // for it.
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvJoinGame:           *** Client %d '%s' is no longer connected ***", dwClientId,
               szCharName);
        SrvUnlockGame(ptGame);
        return;
    }
    SCLIENT* ptClient =
        ClientAddToGame(ptGame, dwClientId, bClass, szCharName, szAccount, dwFirstHostValue, bLocale);
    const SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    if (ptClient == nullptr)
    {
        // No record was made, so no later removal of this client could release its character; the
        // host is asked to do it now. This happens before the unlock because the call passes the
        // address of a field of the game.
        if (ptCallbacks != nullptr && ptCallbacks->fpUnlockDatabaseCharacter != nullptr)
        {
            SrvLog(SRVLOG_LEVEL_SERVER,
                   "[SERVER]  SrvJoinGame:           *** Unable to add client %d '%s' to game %d (unlocking "
                   "character)",
                   dwClientId, szCharName, wGameId);
            SrvCheckCallback(reinterpret_cast<const void*>(ptCallbacks->fpUnlockDatabaseCharacter),
                             "ptEventCallbackTable->fpUnlockDatabaseCharacter");
            ptCallbacks->fpUnlockDatabaseCharacter(&ptGame->dwHostValue, szCharName, szAccount);
        }
        SrvUnlockGame(ptGame);
        SCmdSendConnectionEnd(dwClientId);
        KaNetCloseClient(dwClientId);
        return;
    }
    // The game data is queued before the byte that declares it complete, and only then is the
    // state set that SrvVerifyJoinAct waits for.
    SCmdSendGameInit(ptClient, ptGame);
    SCmdSendSysByte(ptClient, SYSBYTE_GAME_INIT_DONE);
    ClientSetState(ptClient, CLIENTSTATE_GAMEINIT);
    SrvLog(SRVLOG_LEVEL_SERVER,
           "[SERVER]  sSrvSendGameInit:      Sent game init to client %d '%s' for game %d '%s'", dwClientId,
           ptClient->szName, ptGame->wGameId, ptGame->szGameName);
    ClientSetAct(ptClient, static_cast<uint8_t>(SrvGetStartAct()));
    SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  SrvJoinGame:           client %d '%s' joined game %d '%s'",
           dwClientId, ptClient->szName, ptGame->wGameId, ptGame->szGameName);
    // With no database to ask there is no character to wait for, so the client may go on at once.
    // Otherwise the same byte is sent by SrvRecvDatabaseCharacter when the last chunk has arrived.
    if (ptCallbacks == nullptr || ptCallbacks->fpGetDatabaseCharacter == nullptr)
    {
        SCmdSendSysByte(ptClient, SYSBYTE_ACT_INIT_DONE);
        SrvUnlockGame(ptGame);
        return;
    }
    // The host is asked without the game lock. It may write the record's host
    // value: it gets a copy that is stored back while the client is still in
    // its game, so a client that left meanwhile is never written.
    ClientSetUnlockOnLeave(ptClient);
    uint32_t dwRecord = ptClient->dwDatabaseRecord;
    char szName[CLIENT_NAME_SIZE];
    char szAccountCopy[CLIENT_ACCOUNT_SIZE];
    // The strings are copied for the same reason as the record value: after the unlock the client
    // may leave, and pointers into its record would dangle during the host's call. For that reason
    // ptClient is also fetched anew afterwards.
    TesselCopyString(szName, ptClient->szName, sizeof(szName));
    TesselCopyString(szAccountCopy, ptClient->szAccount, sizeof(szAccountCopy));
    SrvUnlockGame(ptGame);
    SrvCheckCallback(reinterpret_cast<const void*>(ptCallbacks->fpGetDatabaseCharacter),
                     "ptEventCallbackTable->fpGetDatabaseCharacter");
    ptCallbacks->fpGetDatabaseCharacter(&dwRecord, szName, dwClientId, szAccountCopy);
    ptGame = sLockClient(dwClientId, &ptClient);
    if (ptGame != nullptr)
    {
        if (ptClient != nullptr)
        {
            ptClient->dwDatabaseRecord = dwRecord;
        }
        SrvUnlockGame(ptGame);
    }
}

// Answers 0 when the character was not accepted, 1 when the chunk was taken and more are expected,
// and the total size when the upload is complete. Except where the game or the record is already
// gone, a failure also drops the client.
uint32_t SrvRecvDatabaseCharacter(uint32_t dwClientId, const void* pData, uint32_t dwChunkLength,
                                  uint32_t dwTotalSize, BOOL bFailed, uint32_t, void* pCharacterKey,
                                  uint32_t dwToken)
{
    // Only the low 16 bits of both sizes count: a total of 0x10000 becomes 0 and is dropped as an
    // empty character, and 0x10005 is taken as 5.
    const uint32_t dwTotal = dwTotalSize & 0xFFFF;
    const uint32_t dwChunk = dwChunkLength & 0xFFFF;
    if (bFailed)
    {
        sDropHostClient(dwClientId, __LINE__);
        return 0;
    }
    if (dwTotal == 0)
    {
        PaluWriteLog("Character size was zero");
        sDropHostClient(dwClientId, __LINE__);
        return 0;
    }
    bool bComplete = false;
    if (!sAppendUpload(dwClientId, pData, dwChunk, dwTotal, 1, &bComplete))
    {
        sDropHostClient(dwClientId, __LINE__);
        return 0;
    }
    if (!bComplete)
    {
        return 1;
    }
    // sAppendUpload has released the lock again, so the game and the client are looked up afresh;
    // either may have gone in between, and the failures below only log that.
    SGAMEDATA* ptGame = SrvLockGame(dwClientId);
    if (ptGame == nullptr)
    {
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvRecvDatabaseCharacter: *** Failed SrvLockGame for client %d ***", dwClientId);
        return 0;
    }
    SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
    if (ptClient == nullptr)
    {
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvRecvDatabaseCharacter: *** Failed ClientGetFromId for client %d in game %d '%s' "
               "***",
               dwClientId, ptGame->wGameId, ptGame->szGameName);
        SrvUnlockGame(ptGame);
        return 0;
    }
    if (dwToken != ptClient->dwToken)
    {
        SrvUnlockGame(ptGame);
        sDropHostClient(dwClientId, __LINE__);
        return 0;
    }
    if (pCharacterKey != nullptr)
    {
        // Copied bytewise because the host's pointer is untyped and need not be aligned for a
        // 64-bit value.
        std::memcpy(&ptClient->qwCharacterKey, pCharacterKey, sizeof(ptClient->qwCharacterKey));
    }
    // The system byte is queued under the game's lock, as every queue operation.
    SCmdSendSysByte(ptClient, SYSBYTE_ACT_INIT_DONE);
    SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  SrvRecvDatabaseCharacter: Sent ACTINITDONE for client %d '%s'",
           dwClientId, ptClient->szName);
    SrvUnlockGame(ptGame);
    return dwTotal;
}

BOOL SrvRecvClientCharacter(uint32_t dwClientId, const uint8_t* pData, uint32_t dwChunkLength,
                            uint32_t dwTotalSize)
{
    bool bComplete = false;
    // Completion is not passed on: the answer says only that this chunk fitted. Unlike the host's
    // path, the sizes are not cut to 16 bits, and bUnlock is 0.
    return sAppendUpload(dwClientId, pData, dwChunkLength, dwTotalSize, 0, &bComplete);
}

void SrvSendActInit(uint32_t dwClientId)
{
    SCLIENT* ptClient = nullptr;
    SGAMEDATA* ptGame = sLockClient(dwClientId, &ptClient);
    if (ptGame == nullptr)
    {
        return;
    }
    const int32_t nError = ClientAddPlayerToGame(ptClient, ptGame);
    if (nError != 0)
    {
        // The order matters: the refusal reads the name from the record, so it precedes the
        // removal, and the connection goes last, because the refusal is sent over it.
        SrvSendJoinRefusal(dwClientId, ptGame->wGameId, ptClient->szName, nError);
        ClientRemoveFromGame(ptGame, dwClientId, 1);
        SrvUnlockGame(ptGame);
        KaNetRemoveClient(dwClientId, __FILE__, __LINE__);
        return;
    }
    LevelGetAct(ptGame, ClientGetAct(ptClient));
    LevelSendActInit(ptGame, ptClient);
    // This state lasts only within the lock held here. Code that locks the game afterwards finds
    // the client in CLIENTSTATE_ENTERING or removed.
    ClientSetState(ptClient, CLIENTSTATE_ACTINIT);
    SrvLog(SRVLOG_LEVEL_SERVER,
           "[SERVER]  SrvSendActInit:        Sent act init to client %d '%s' for game %d '%s'", dwClientId,
           ptClient->szName, ptGame->wGameId, ptGame->szGameName);
    if (!ClientPlacePlayer(ptClient, ClientGetPlayerUnit(ptClient, 1), ptGame, nullptr, 0, 0))
    {
        // No free spot at the town entry: the join is refused as a full game
        // is, and the game runs on.
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvSendActInit:        *** No free spot in town for client %d '%s' in game %d '%s' "
               "***",
               dwClientId, ptClient->szName, ptGame->wGameId, ptGame->szGameName);
        SrvSendJoinRefusal(dwClientId, ptGame->wGameId, ptClient->szName, SYSERROR_GAMEFULL);
        ClientRemoveFromGame(ptGame, dwClientId, 1);
        SrvUnlockGame(ptGame);
        KaNetRemoveClient(dwClientId, __FILE__, __LINE__);
        return;
    }
    ClientSetState(ptClient, CLIENTSTATE_ENTERING);
    SrvUnlockGame(ptGame);
}

void SrvAnnounceNewPlayer(SGAMEDATA* ptGame, SCLIENT* ptNew)
{
    HUNIT hNew = ClientGetPlayerUnit(ptNew, 0);
    for (SCLIENT* ptOther = ClientGetFirstOfGame(ptGame); ptOther != nullptr;
         ptOther = ClientGetNext(ptOther))
    {
        HUNIT hOther = ClientGetPlayerUnit(ptOther, 0);
        // The newcomer is left out here and gets its own entry after the loop. A client without a
        // player unit has nothing to announce yet and is not told either.
        if (ptOther == ptNew || hOther == nullptr)
        {
            continue;
        }
        // The first argument is the receiver. Each pair is told both ways: the newcomer learns of
        // the other player, and the other client learns of the newcomer.
        SCmdSendPlayerJoined(ptNew, hOther, ptOther, PartyGetPartyId(ptGame, hOther));
        SCmdSendPlayerJoined(ptOther, hNew, ptNew, PartyGetPartyId(ptGame, hNew));
        // Corpses go in one direction only: the newcomer hears of those the others have, while its
        // own are not sent here.
        for (SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(hOther->ptInventory); ptCorpse != nullptr;
             ptCorpse = INVENTORYGetNextNode(ptCorpse))
        {
            SCmdSendCorpse(ptNew, 1, hOther->dwUnitId, INVENTORYGetCorpseUnitId(ptCorpse));
        }
    }
    SCmdSendPlayerJoined(ptNew, hNew, ptNew, PartyGetPartyId(ptGame, hNew));
    // A second pass, so that every score, the newcomer's own included, follows the join messages
    // for the players it belongs to. Only the newcomer receives them, and a score is cut to its
    // low 16 bits.
    for (SCLIENT* ptOther = ClientGetFirstOfGame(ptGame); ptOther != nullptr;
         ptOther = ClientGetNext(ptOther))
    {
        if (HUNIT hPlayer = ClientGetPlayerUnit(ptOther, 0); hPlayer != nullptr)
        {
            SCmdSendArenaScore(ptNew, hPlayer->dwUnitId, static_cast<uint16_t>(ArenaGetScore(hPlayer)));
        }
    }
}

void SrvAnnouncePlayerLeft(SGAMEDATA* ptGame, SCLIENT* ptLeaving)
{
    // SrvAnnounceNewPlayer passes over clients without a player unit, so for such a client there
    // is nothing to take back.
    HUNIT hPlayer = ClientGetPlayerUnit(ptLeaving, 0);
    if (hPlayer == nullptr)
    {
        return;
    }
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        // Clients still joining are not told. The leaving client is not excluded and gets the
        // message as well while its own state is CLIENTSTATE_INGAME.
        if (ptClient->eState == CLIENTSTATE_INGAME)
        {
            SCmdSendPlayerLeft(ptClient, hPlayer->dwUnitId);
        }
    }
}

// Ends the stay of the client that asked. When that client is the game's creator, the stays of all
// the others end with it, one after the other under the same lock.
void SrvEndGame(uint32_t dwClientId, BOOL bAnnounce)
{
    SCLIENT* ptClient = nullptr;
    SGAMEDATA* ptGame = sLockLeavingClient(dwClientId, &ptClient);
    // Covers two cases: no game at all, and a locked game without a record for the id. Only the
    // second has a lock to release.
    if (ptClient == nullptr)
    {
        if (ptGame != nullptr)
        {
            SrvUnlockGame(ptGame);
        }
        SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  SrvEndGame: Client %d was not in any game", dwClientId);
        return;
    }
    // Read before any stay ends, because the loop below still needs the answer when the creator's
    // record is gone.
    const bool bCreator = ClientIsGameCreator(ptClient) != 0;
    // All characters are saved and reported while everyone is still in the client list. In a game
    // of a type other than 0 this also happens when an ordinary client leaves.
    if (bCreator || ptGame->bGameType != 0)
    {
        sSaveAndReportAll(ptGame);
    }
    uint32_t dwLast = sEndClientStay(ptGame, ptClient, bAnnounce, bCreator);
    // The first client is fetched again each time, since ending a stay removes its record and a
    // kept next pointer could dangle. The loop ends because each pass takes a client off the list,
    // also when sEndClientStay returns early.
    while (bCreator && ClientGetFirstOfGame(ptGame) != nullptr)
    {
        dwLast = sEndClientStay(ptGame, ClientGetFirstOfGame(ptGame), bAnnounce, bCreator);
    }
    SrvUnlockGame(ptGame);
    // No pause before the close: the transport sends what the client still
    // has queued (the rest of its save among it) before it ends the
    // connection, while a wait here stalled every other client's messages.
    KaNetCloseClient(dwLast);
}

void SrvEndGameOfCreator(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    SCLIENT* ptEnd = nullptr;
    SCLIENT* ptFirstInGame = nullptr;
    for (SCLIENT* ptOther = ClientGetFirstOfGame(ptGame); ptOther != nullptr;
         ptOther = ClientGetNext(ptOther))
    {
        if (ptOther->eState != CLIENTSTATE_INGAME)
        {
            continue;
        }
        // One pass collects two candidates among the clients in the game: the first of them, and
        // the creator if present.
        ptFirstInGame = ptFirstInGame != nullptr ? ptFirstInGame : ptOther;
        ptEnd = ClientIsGameCreator(ptOther) ? ptOther : ptEnd;
    }
    // The creator comes first, then the client passed in, then the first client in the game. With
    // A and B in the game and B the creator, B's stay ends even if ptClient is A; with no creator
    // present it is ptClient's, and A's when ptClient is NULL.
    ptEnd = ptEnd != nullptr ? ptEnd : (ptClient != nullptr ? ptClient : ptFirstInGame);
    if (ptEnd != nullptr)
    {
        const bool bCreator = ClientIsGameCreator(ptEnd) != 0;
        sEndClientStay(ptGame, ptEnd, 0, bCreator);
    }
}

void SrvDisconnectClient(SGAMEDATA* ptGame, SCLIENT* ptClient, uint8_t bReason)
{
    const uint32_t dwClientId = ptClient->dwClientId;
    char szAccount[CLIENT_ACCOUNT_READ];
    ClientGetAccountName(ptClient, szAccount);
    SrvSendEventMessage(ptGame, bReason, ptClient->szName, szAccount);
    SrvLog(SRVLOG_LEVEL_SERVER,
           "[SERVER]  SrvDisconnectClient:   disconnect client %d '%s' from game %d '%s'", dwClientId,
           ptClient->szName, ptGame->wGameId, ptGame->szGameName);
    // The record is gone after this line, so the rest works with the id copied at the top, and the
    // caller must not use ptClient again. The game's lock is left as it was;
    // SrvDisconnectClientById releases it.
    ClientRemoveFromGame(ptGame, dwClientId, 1);
    SCmdSendConnectionEnd(dwClientId);
    KaNetCloseClient(dwClientId);
}

void SrvDisconnectClientById(uint32_t dwClientId, uint8_t bReason)
{
    SCLIENT* ptClient = nullptr;
    // The plain lock is used, not the one for leaving clients: commands the client still has
    // queued are not dispatched before it is put out.
    SGAMEDATA* ptGame = sLockClient(dwClientId, &ptClient);
    if (ptClient != nullptr)
    {
        SrvDisconnectClient(ptGame, ptClient, bReason);
    }
    else
    {
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvDisconnectClientById: *** failed to disconnect client %d ***", dwClientId);
    }
    if (ptGame != nullptr)
    {
        SrvUnlockGame(ptGame);
    }
}

BOOL SrvDisconnectClientByName(const char* szCharName, uint8_t bReason)
{
    const uint32_t dwClientId = ClientFindIdByName(szCharName);
    // An id of 0 means the name was not found. An answer of 1 says only that it was: no lock is
    // held between the search and the disconnect, so the client may have left by then, which is
    // just logged.
    if (dwClientId == 0)
    {
        return 0;
    }
    SrvDisconnectClientById(dwClientId, bReason);
    return 1;
}

// Takes the client out of its game but does not touch the connection. Its queued commands are
// dispatched first, so they still count.
void SrvRemoveLeavingClient(uint32_t dwClientId)
{
    SCLIENT* ptClient = nullptr;
    SGAMEDATA* ptGame = sLockLeavingClient(dwClientId, &ptClient);
    if (ptGame == nullptr)
    {
        return;
    }
    if (ptClient != nullptr)
    {
        // Sent before the removal because the name is read from the record; the account is left
        // empty in this message.
        SrvSendEventMessage(ptGame, EVENT_PLAYER_LEFT, ptClient->szName, "");
        ClientRemoveFromGame(ptGame, dwClientId, 1);
    }
    SrvUnlockGame(ptGame);
}

void SrvDropClient(SGAMEDATA* ptGame, uint32_t dwClientId, const char* szFile, int nLine)
{
    // The client may be in no game or in another one by now; its connection is removed in either
    // case, after its place in the game.
    if (ClientIsInGame(ptGame, dwClientId))
    {
        ClientRemoveFromGame(ptGame, dwClientId, 1);
    }
    KaNetRemoveClient(dwClientId, szFile, nLine);
}

void SrvSaveAllPlayers(SGAMEDATA* ptGame)
{
    // In games of any other type nothing is saved or sent here.
    if (!sIsStandAloneGame(ptGame))
    {
        return;
    }
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;)
    {
        // The next is taken first: a client whose save is refused is dropped.
        SCLIENT* ptNext = ClientGetNext(ptClient);
        PLAYERSAVESavePlayer(ptGame, ClientGetPlayerUnit(ptClient, 0), ClientGetName(ptClient), 0);
        SrvSendWholeSave(ptGame, ptClient);
        ptClient = ptNext;
    }
}

void SrvSendCharacterUpdate(SCLIENT* ptClient, SGAMEDATA* ptGame)
{
    // The client this call is about is saved with a last argument of 1, and the answer decides
    // whether anything else happens. The others are saved with 0, and their answers are not looked
    // at.
    if (!PLAYERSAVESavePlayer(ptGame, ClientGetPlayerUnit(ptClient, 0), ClientGetName(ptClient), 1))
    {
        return;
    }
    for (SCLIENT* ptOther = ClientGetFirstOfGame(ptGame); ptOther != nullptr;
         ptOther = ClientGetNext(ptOther))
    {
        if (ptOther != ptClient)
        {
            PLAYERSAVESavePlayer(ptGame, ClientGetPlayerUnit(ptOther, 0), ClientGetName(ptOther), 0);
        }
        // Every client is reported, ptClient included, and each only after its own save.
        sReportCharacter(ptOther);
    }
}

void SrvRemoveUnitFromClients(HUNIT hUnit, SGAMEDATA* ptGame)
{
    if (hUnit == nullptr || ptGame == nullptr)
    {
        return;
    }
    // A unit in no room has no clients to tell: the loop condition then fails at once and the unit
    // is just freed.
    const HROOM hUnitRoom = UnitGetRoom(hUnit);
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr && hUnitRoom != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        // A client that stands in no room yet sees nothing to remove.
        if (ptClient->eState != CLIENTSTATE_INGAME || ptClient->hRoom == nullptr)
        {
            continue;
        }
        HROOM* phNear = nullptr;
        int32_t nNear = 0;
        DungeonGetNearRooms(ptClient->hRoom, &phNear, &nNear);
        // The client's own room is compared separately, so the answer does not depend on the near
        // list naming it as well.
        bool bSees = ptClient->hRoom == hUnitRoom;
        for (int32_t i = 0; i < nNear && !bSees; ++i)
        {
            bSees = phNear[i] != nullptr && phNear[i] == hUnitRoom;
        }
        if (bSees)
        {
            SCmdSendRemoveUnit(ptClient, UnitGetType(hUnit), UnitGetId(hUnit));
        }
    }
    // Freed last, because the messages above read the unit's room, type and id. It is freed even
    // when no client was told, and the caller's handle must not be used afterwards.
    SUnitFreeUnit(ptGame, hUnit);
}

void SrvIterateClients(SGAMEDATA* ptGame, void (*pfn)(SCLIENT* ptClient, void* pData), void* pData)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptsGame");
    PALU_ASSERT_TEXT(pfn != nullptr, "pfn");
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;)
    {
        // The next client is taken before the call, so pfn may remove the client it is given. It
        // must not remove the one after it, which the loop already points to.
        SCLIENT* ptNext = ClientGetNext(ptClient);
        if (ptClient->eState == CLIENTSTATE_INGAME)
        {
            pfn(ptClient, pData);
        }
        ptClient = ptNext;
    }
}
