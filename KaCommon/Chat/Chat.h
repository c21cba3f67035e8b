#pragma once
// Overhead chat messages: the text a unit shows over its head for a while.
#include <cstdint>

#include "Platform/Palu/Palu.h"

constexpr int CHAT_TEXT_SIZE = 256;
// Characters counted for the duration; one more is kept in the text.
constexpr int CHAT_COUNTED_CHARS = 254;
constexpr int32_t CHAT_BASE_DURATION = 125;
constexpr int32_t CHAT_FRAMES_PER_CHAR = 8;

struct SCHATMSG
{
    int32_t nDuration;    // frames the message stays
    int32_t nExpireFrame; // creation frame + duration
    uint8_t bLanguage;
    uint32_t dwParam; // the caller's, 0 at creation
    char szText[CHAT_TEXT_SIZE];
};

// Null for a null or empty text (nothing is allocated then).
SCHATMSG* ChatAllocMessage(HPALUPOOL hPool, const char* szText, int32_t nFrame);
void ChatFreeMessage(HPALUPOOL hPool, SCHATMSG* ptMsg);
int32_t ChatGetDuration(const SCHATMSG* ptMsg);
int32_t ChatGetExpireTime(const SCHATMSG* ptMsg);
// Copies the text with its terminator into a buffer of CHAT_TEXT_SIZE bytes.
void ChatCopyText(const SCHATMSG* ptMsg, char* szBuffer);
uint32_t ChatGetParam(const SCHATMSG* ptMsg);
void ChatSetParam(SCHATMSG* ptMsg, uint32_t dwParam);
uint8_t ChatGetLanguage(const SCHATMSG* ptMsg);
void ChatSetLanguage(SCHATMSG* ptMsg, uint8_t bLanguage);
