#pragma once
// What the player sources share among themselves.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

// Whether the player's class has a row; its per-frame mana regeneration
// (at least 1, scaled by stat 27), without stat 26.
bool PlayerHasClassRow(HUNIT hPlayer);
int64_t PlayerGetManaRegenPerFrame(HUNIT hPlayer);

// Chat line kinds (byte 1 of server command 0x26).
constexpr uint8_t CHAT_KIND_LINE = 1;
constexpr uint8_t CHAT_KIND_WHISPER = 2;
constexpr uint8_t CHAT_KIND_NOTICE = 4;
constexpr uint8_t CHAT_KIND_ECHO = 6;

// System messages (server command 0x5A): +1 event, +2 value, +3 a 32-bit
// value, +7 a code, +8 a name of at most 15 characters (cut to fit).
constexpr int SYSTEM_MESSAGE_NAME_OFFSET = 8;
constexpr uint8_t SYSTEM_EVENT_NOT_IN_GAME = 4;
constexpr uint8_t SYSTEM_EVENT_WHISPER_REFUSED = 13;
constexpr uint8_t SYSTEM_EVENT_PARTY = 7;
struct SSYSTEMMESSAGE
{
    uint8_t bEvent;
    uint8_t bValue;
    uint32_t dwValue;
    uint8_t bCode;
    const char* szName; // null for none
};
struct SCLIENT;
void PlayerMsgSendSystemMessage(SCLIENT* ptClient, const SSYSTEMMESSAGE& tMessage);

struct SGAMEDATA;
// A player takes the items of a corpse within reach: its own, or one whose
// owner allows it (relation flag 1).
void sPlayerLootCorpse(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hCorpse);
