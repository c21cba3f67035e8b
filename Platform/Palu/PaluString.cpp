// Small encodings: the name hash and the word stored without zero bytes.
#include <cctype>

#include "Platform/Palu/Palu.h"

namespace
{

constexpr int HASH_NAME_CHARS = 16;
// Seven value bits a byte with the top bit always set, so no byte is 0: two
// bytes carry the low 14 bits of a word (two nonzero bytes cannot hold all
// 65536 values; the words stored this way stay below 0x4000).
constexpr uint8_t WORD_MARK = 0x80;
constexpr uint16_t WORD_BITS = 0x7F;
constexpr int WORD_SHIFT = 7;

} // namespace

uint8_t PaluHashString(const char* szText)
{
    uint32_t dwHash = 0;
    for (int nChar = 0; szText != nullptr && nChar < HASH_NAME_CHARS && szText[nChar] != '\0'; ++nChar)
    {
        const auto bChar = static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(szText[nChar])));
        dwHash = dwHash * 31 + bChar;
    }
    return static_cast<uint8_t>(dwHash ^ (dwHash >> 8) ^ (dwHash >> 16) ^ (dwHash >> 24));
}

void PaluEncodeWord(uint16_t wValue, uint8_t* pbOut)
{
    pbOut[0] = static_cast<uint8_t>(WORD_MARK | (wValue & WORD_BITS));
    pbOut[1] = static_cast<uint8_t>(WORD_MARK | ((wValue >> WORD_SHIFT) & WORD_BITS));
}

uint16_t PaluDecodeWord(const uint8_t* pbIn)
{
    return static_cast<uint16_t>((pbIn[0] & WORD_BITS) | ((pbIn[1] & WORD_BITS) << WORD_SHIFT));
}
