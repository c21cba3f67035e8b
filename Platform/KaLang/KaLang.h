#pragma once
// Localised strings and 16-bit text helpers.
#include <cstddef>
#include <cstdint>

// One 16-bit character of a localised text; texts are zero-terminated arrays.
// The record is exactly a char16_t, trivially copyable, so it may sit in
// zero-filled rows and byte layouts.
struct Unicode
{
    char16_t wChar;

    Unicode() = default;
    constexpr Unicode(char16_t wValue) : wChar(wValue) {}
    constexpr operator char16_t() const { return wChar; }

    // Copies the text with its terminator; answers the destination.
    static Unicode* strcpy(Unicode* pDest, const Unicode* pSource);
    // Appends the text with its terminator; answers the destination.
    static Unicode* strcat(Unicode* pDest, const Unicode* pSource);
    // Characters before the terminator; 0 for null.
    static size_t strlen(const Unicode* pText);
    // Writes exactly nCount characters: the text, then zeros. A text of nCount
    // characters or more is cut and left without a terminator. Answers the destination.
    static Unicode* strncpy(Unicode* pDest, const Unicode* pSource, int nCount);
    // Widens at most nCount bytes of 8-bit (Latin-1) text and terminates, so the
    // destination holds nCount + 1 characters. Answers the characters written.
    static int toUnicode(Unicode* pDest, const char* szSource, int nCount);
    // Narrows at most nCount characters into 8-bit text and terminates, so the
    // destination holds nCount + 1 bytes; characters above 255 become '?'.
    // Answers the characters written.
    static int unicode2Win(char* szDest, const Unicode* pSource, int nCount);
};
static_assert(sizeof(Unicode) == 2, "Unicode is one 16-bit character");

// String ids: 0 means no text.
constexpr uint16_t KALANG_STRING_NONE = 0;
// Stands for a missing text (an empty or unknown key).
constexpr uint16_t KALANG_STRING_MISSING = 5382;
// The fallback name of unique and set items.
constexpr uint16_t KALANG_STRING_ITEM_NAME = 5383;

// The bundled string table, a data path resolved under the data root.
constexpr const char* KALANG_DEFAULT_STRINGS = "DATA\\LOCAL\\LNG\\strings.txt";

// Loads a string table through the data-file layer (null: the bundled table).
// The file is UTF-8 text: a header line "id<TAB>key<TAB>text", then one row a
// line with a decimal id (1..65535), a key and the text. A malformed file is
// rejected with a log line and false; the table loaded before stays in place.
// Loading is done by the host before any lookup; lookups only read.
bool KaLangLoadStrings(const char* szPath);
// The same from bytes in memory; szName names the source in log lines.
bool KaLangLoadStringsFromMemory(const void* pData, size_t nBytes, const char* szName);
// Drops the loaded table; texts handed out before become invalid.
void KaLangFreeStrings();

// The id of a key in the low 16 bits, 0 when the key is unknown (or no table
// is loaded). When the key is known and the out word is not null it receives
// the answer too; otherwise the out word is left as the caller set it.
uint32_t KaLangGetStringId(const char* szKey, uint32_t* pdwOut);
// The text of a key or an id; null when unknown.
const Unicode* KaLangGetStringByKey(const char* szKey);
const Unicode* KaLangGetStringById(uint16_t wId);
// The language byte that starts a new overhead chat message.
uint8_t KaLangGetLanguage();
