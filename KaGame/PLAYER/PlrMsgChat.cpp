// What players say: overhead text above a player's head, lines to the whole
// game and whispers by name, filtered by the relations players set on each
// other; and the text, notices and system messages the server sends every
// client. Every reader here stays inside the message it was given.
#include <algorithm>
#include <cstring>

#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

constexpr int32_t sgcMsgDone = 0;
constexpr int32_t sgcMsgRefused = 2;
constexpr int32_t sgcMsgMalformed = 3;

// Both commands: +2 the language byte, +3 the text.
constexpr int32_t sgcLanguageOffset = 2;
constexpr int32_t sgcTextOffset = 3;
constexpr int32_t sgcOverheadMinSize = 4;
constexpr int32_t sgcOverheadMaxSize = 275;
constexpr int32_t sgcChatMinSize = 5;

constexpr uint32_t sgcFlagOverhead = 0x100;

// Byte 3 of a chat line: 2 for spoken text, 0 for notices.
constexpr uint8_t sgcChatSpoken = 2;
constexpr uint8_t sgcChatNotice = 0;

// The length of the terminated text at pbText within nAvailable bytes, or -1
// when no terminator lies within them.
int32_t sTerminatedLength(const uint8_t* pbText, int32_t nAvailable)
{
    if (nAvailable <= 0)
    {
        return -1;
    }
    const void* pEnd = std::memchr(pbText, 0, static_cast<size_t>(nAvailable));
    return pEnd != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(pEnd) - pbText) : -1;
}

// Copies at most nSize - 1 bytes of the text (stopping at its terminator)
// and terminates the copy; the rest of the field stays zero.
void sCopyBounded(uint8_t* pbField, size_t nSize, const char* szText)
{
    if (szText == nullptr || nSize == 0)
    {
        return;
    }
    const size_t nLength = strnlen(szText, nSize - 1);
    std::memcpy(pbField, szText, nLength);
    pbField[nLength] = 0;
}

SCHATDATA sChatRecord(uint8_t bKind, uint8_t bLanguage, uint8_t bSpoken, uint8_t bValue, uint8_t bLevel,
                      const char* szName, const char* szText)
{
    SCHATDATA tChat{};
    tChat.bHeader[0] = SCMD_CHAT;
    tChat.bHeader[1] = bKind;
    tChat.bHeader[2] = bLanguage;
    tChat.bHeader[3] = bSpoken;
    tChat.dwUnitId = 0;
    tChat.bExtra[0] = bValue;
    tChat.bExtra[1] = bLevel;
    sCopyBounded(tChat.bPlayerName, sizeof(tChat.bPlayerName), szName);
    sCopyBounded(tChat.bCustomText, sizeof(tChat.bCustomText), szText);
    return tChat;
}

void sSendChatToClient(SCLIENT* ptClient, void* pData)
{
    SCHATDATA tCopy = *static_cast<const SCHATDATA*>(pData);
    SCmdSendChatMessage(ptClient, &tCopy);
}

void sSendSystemMessageToClient(SCLIENT* ptClient, void* pData)
{
    SCmdSendSystemMessage(ptClient, static_cast<const uint8_t*>(pData));
}

// One chat line or whisper on its way through the game's clients; the notes
// belong to this one command.
struct SCHATDELIVERY
{
    HUNIT hSender;
    const SCHATDATA* ptChat;
    const char* szTarget; // null for a line to everyone
    bool bFound;
    bool bRefused;
};

// The receiver squelched the sender, or the sender refuses to be heard by
// the receiver.
bool sSquelched(HUNIT hSender, HUNIT hReceiver)
{
    return PlayerListGetRelation(hReceiver, hSender, RELATIONFLAG_SWITCH3) != 0 ||
           PlayerListGetRelation(hSender, hReceiver, RELATIONFLAG_SWITCH2) != 0;
}

// The unit is busy with a player other than hOther.
bool sInteractsWithOtherPlayer(HUNIT hUnit, HUNIT hOther)
{
    if (hUnit == nullptr)
    {
        return false;
    }
    int32_t eType = 0;
    uint32_t dwId = 0;
    if (!SUnitGetInteract(hUnit, &eType, &dwId) || eType != UNIT_PLAYER)
    {
        return false;
    }
    return hOther == nullptr || dwId != UnitGetId(hOther);
}

void sOfferChat(SCLIENT* ptClient, void* pData)
{
    auto* ptDelivery = static_cast<SCHATDELIVERY*>(pData);
    HUNIT hReceiver = ClientGetPlayerUnit(ptClient, 0);
    HUNIT hSender = ptDelivery->hSender;
    if (ptDelivery->szTarget != nullptr)
    {
        const char* szName = ClientGetName(ptClient);
        if (szName == nullptr || TesselCompareString(szName, ptDelivery->szTarget) != 0)
        {
            return;
        }
        ptDelivery->bFound = true;
        if (sSquelched(hSender, hReceiver))
        {
            ptDelivery->bRefused = true;
            return;
        }
        sSendChatToClient(ptClient, const_cast<SCHATDATA*>(ptDelivery->ptChat));
        return;
    }
    if (sSquelched(hSender, hReceiver) || sInteractsWithOtherPlayer(hSender, hReceiver) ||
        sInteractsWithOtherPlayer(hReceiver, hSender))
    {
        return;
    }
    sSendChatToClient(ptClient, const_cast<SCHATDATA*>(ptDelivery->ptChat));
}

void sBroadcastChat(SGAMEDATA* ptGame, const SCHATDATA& tChat)
{
    SrvIterateClients(ptGame, sSendChatToClient, const_cast<SCHATDATA*>(&tChat));
}

} // namespace

void PlayerMsgSendSystemMessage(SCLIENT* ptClient, const SSYSTEMMESSAGE& tMessage)
{
    if (ptClient == nullptr)
    {
        return;
    }
    uint8_t bPacket[SCMD_SYSTEM_MESSAGE_SIZE] = {};
    SCmdPutByte(bPacket, 0, SCMD_SYSTEM_MESSAGE);
    SCmdPutByte(bPacket, 1, tMessage.bEvent);
    SCmdPutByte(bPacket, 2, tMessage.bValue);
    SCmdPutDword(bPacket, 3, tMessage.dwValue);
    SCmdPutByte(bPacket, 7, tMessage.bCode);
    sCopyBounded(bPacket + SYSTEM_MESSAGE_NAME_OFFSET, MAX_PLR_NAME_LEN, tMessage.szName);
    SCmdSendSystemMessage(ptClient, bPacket);
}

int32_t sOverheadMessage(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize < sgcOverheadMinSize || nSize > sgcOverheadMaxSize)
    {
        return sgcMsgMalformed;
    }
    const int32_t nLength =
        sTerminatedLength(pbMessage + sgcTextOffset, std::min(nSize - sgcTextOffset, CHAT_TEXT_SIZE));
    if (nLength < 0)
    {
        return sgcMsgRefused;
    }
    char szText[CHAT_TEXT_SIZE] = {};
    std::memcpy(szText, pbMessage + sgcTextOffset, static_cast<size_t>(nLength));

    ChatFreeMessage(hPlayer->hPool, hPlayer->ptOverheadMsg);
    hPlayer->ptOverheadMsg = nullptr;
    SCHATMSG* ptOverhead = ChatAllocMessage(hPlayer->hPool, szText, static_cast<int32_t>(ptGame->dwFrame));
    if (ptOverhead == nullptr)
    {
        return sgcMsgDone;
    }
    ChatSetLanguage(ptOverhead, pbMessage[sgcLanguageOffset]);
    hPlayer->ptOverheadMsg = ptOverhead;
    UnitMarkChanged(hPlayer);
    hPlayer->dwFlags |= sgcFlagOverhead;
    // One text at a time, so one expiry on the wheel.
    EventRemoveUnitEvents(ptGame, hPlayer, PLAYER_EVENT_OVERHEAD, 0);
    const int32_t nExpire =
        std::max(static_cast<int32_t>(ptGame->dwFrame) + 1, ChatGetExpireTime(ptOverhead));
    EventAddUnitEvent(ptGame, hPlayer, PLAYER_EVENT_OVERHEAD, nExpire, 0, 0);
    return sgcMsgDone;
}

int32_t sChatMessage(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    if (nSize < sgcChatMinSize)
    {
        return sgcMsgMalformed;
    }
    // The text ends within 256 bytes and within the message, and the name
    // with its terminator follows inside the message.
    const uint8_t* pbText = pbMessage + sgcTextOffset;
    const int32_t nLength = sTerminatedLength(pbText, std::min(nSize - sgcTextOffset, CHAT_TEXT_SIZE));
    if (nLength < 0 || nLength + 4 >= nSize)
    {
        return sgcMsgRefused;
    }
    const uint8_t* pbName = pbText + nLength + 1;
    const int32_t nNameRoom = nSize - (sgcTextOffset + nLength + 1);
    const int32_t nNameLength = sTerminatedLength(pbName, nNameRoom);
    if (nNameLength < 0)
    {
        return sgcMsgRefused;
    }
    char szText[CHAT_TEXT_SIZE] = {};
    std::memcpy(szText, pbText, static_cast<size_t>(nLength));
    char szTarget[MAX_PLR_NAME_LEN] = {};
    std::memcpy(szTarget, pbName, static_cast<size_t>(std::min(nNameLength, MAX_PLR_NAME_LEN - 1)));

    const bool bWhisper = szTarget[0] != 0;
    SCLIENT* ptSenderClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    const char* szSender = ptSenderClient != nullptr ? ClientGetName(ptSenderClient) : "";
    const auto bLevel = static_cast<uint8_t>(StatsGetUnitStat(hPlayer, STAT_LEVEL, 0));
    const SCHATDATA tChat =
        sChatRecord(bWhisper ? CHAT_KIND_WHISPER : CHAT_KIND_LINE, pbMessage[sgcLanguageOffset],
                    sgcChatSpoken, 0, bLevel, szSender, szText);
    SCHATDELIVERY tDelivery{hPlayer, &tChat, bWhisper ? szTarget : nullptr, false, false};
    SrvIterateClients(ptGame, sOfferChat, &tDelivery);
    if (!bWhisper || ptSenderClient == nullptr)
    {
        return sgcMsgDone;
    }
    if (tDelivery.bRefused || !tDelivery.bFound)
    {
        SSYSTEMMESSAGE tNotice{};
        tNotice.bEvent = tDelivery.bRefused ? SYSTEM_EVENT_WHISPER_REFUSED : SYSTEM_EVENT_NOT_IN_GAME;
        tNotice.szName = szTarget;
        PlayerMsgSendSystemMessage(ptSenderClient, tNotice);
        return sgcMsgDone;
    }
    SCHATDATA tEcho = sChatRecord(CHAT_KIND_ECHO, 0, sgcChatSpoken, 0, 0, szTarget, szText);
    SCmdSendChatMessage(ptSenderClient, &tEcho);
    return sgcMsgDone;
}

void PlayerMsgBroadcastText(SGAMEDATA* ptGame, const char* szText, int32_t nValue)
{
    sBroadcastChat(ptGame, sChatRecord(CHAT_KIND_LINE, 0, sgcChatSpoken, static_cast<uint8_t>(nValue), 0,
                                       nullptr, szText));
}

void PlayerMsgBroadcastNotice(SGAMEDATA* ptGame, const char* szText, int32_t nValue)
{
    sBroadcastChat(ptGame, sChatRecord(CHAT_KIND_NOTICE, 0, sgcChatNotice, static_cast<uint8_t>(nValue), 0,
                                       nullptr, szText));
}

void PlayerMsgSendEventToAll(SGAMEDATA* ptGame, const uint8_t* pbMessage)
{
    // A name that does not end within its field goes to nobody.
    if (pbMessage == nullptr ||
        sTerminatedLength(pbMessage + SYSTEM_MESSAGE_NAME_OFFSET, MAX_PLR_NAME_LEN) < 0)
    {
        return;
    }
    SrvIterateClients(ptGame, sSendSystemMessageToClient, const_cast<uint8_t*>(pbMessage));
}
