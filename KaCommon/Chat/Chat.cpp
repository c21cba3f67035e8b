// Overhead chat messages, allocated from the game's pool.
#include "KaCommon/Chat/Chat.h"

#include <algorithm>
#include <cstring>

#include "Platform/KaLang/KaLang.h"

// Builds, reads and releases overhead messages that pair a bounded copy of a text with the frame
// at which it runs out. Creation measures the text, derives duration and expiry from its length,
// and stamps the current language; the accessors then read or overwrite single fields of a message
// that must not be null. Expiry is only computed here, so an expired message stays allocated until
// ChatFreeMessage gets it.
SCHATMSG* ChatAllocMessage(HPALUPOOL hPool, const char* szText, int32_t nFrame)
{
    if (szText == nullptr)
    {
        return nullptr;
    }
    const size_t nLength = strnlen(szText, CHAT_TEXT_SIZE);
    if (nLength == 0)
    {
        return nullptr;
    }
    const int32_t nCounted = static_cast<int32_t>(std::min<size_t>(nLength, CHAT_COUNTED_CHARS));
    auto* const ptMsg =
        static_cast<SCHATMSG*>(PaluAllocPoolMemory(hPool, sizeof(SCHATMSG), __FILE__, __LINE__));
    // The text "Hello" at frame 1000 lasts 125 + 8 * 5 = 165 frames and expires at frame 1165; 254
    // or more characters give the longest stay, 2157 frames.
    ptMsg->nDuration = CHAT_BASE_DURATION + CHAT_FRAMES_PER_CHAR * nCounted;
    ptMsg->nExpireFrame = ptMsg->nDuration + nFrame;
    ptMsg->dwParam = 0;
    // Up to 255 characters are kept, one more than the duration counts.
    const size_t nKept = std::min<size_t>(nLength, CHAT_TEXT_SIZE - 1);
    std::memcpy(ptMsg->szText, szText, nKept);
    ptMsg->szText[nKept] = '\0';
    ptMsg->bLanguage = KaLangGetLanguage();
    return ptMsg;
}

void ChatFreeMessage(HPALUPOOL hPool, SCHATMSG* ptMsg)
{
    if (ptMsg != nullptr)
    {
        PaluFreePoolMemory(hPool, ptMsg, __FILE__, __LINE__);
    }
}

int32_t ChatGetDuration(const SCHATMSG* ptMsg)
{
    return ptMsg->nDuration;
}

int32_t ChatGetExpireTime(const SCHATMSG* ptMsg)
{
    return ptMsg->nExpireFrame;
}

void ChatCopyText(const SCHATMSG* ptMsg, char* szBuffer)
{
    // The limit of 255 leaves room for the terminator in a 256-byte buffer.
    const size_t nLength = strnlen(ptMsg->szText, CHAT_TEXT_SIZE - 1);
    std::memcpy(szBuffer, ptMsg->szText, nLength);
    szBuffer[nLength] = '\0';
}

uint32_t ChatGetParam(const SCHATMSG* ptMsg)
{
    return ptMsg->dwParam;
}

void ChatSetParam(SCHATMSG* ptMsg, uint32_t dwParam)
{
    ptMsg->dwParam = dwParam;
}

uint8_t ChatGetLanguage(const SCHATMSG* ptMsg)
{
    return ptMsg->bLanguage;
}

void ChatSetLanguage(SCHATMSG* ptMsg, uint8_t bLanguage)
{
    ptMsg->bLanguage = bLanguage;
}
