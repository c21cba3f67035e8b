/*
 * Keeps one table of localised texts in memory and answers lookups by numeric id or by key.
 * Loading from a file reads all its bytes and hands them to the in-memory loader, which parses
 * into a fresh table and replaces the shared one only when the last line has passed. Texts arrive
 * as UTF-8 and are stored as zero-terminated 16-bit characters, so a lookup returns a pointer into
 * the table instead of a copy. Key lookups go through the id. The string helpers work on the same
 * characters and need no table.
 */
#include "Platform/KaLang/KaLang.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Palu/Palu.h"

namespace
{

constexpr std::string_view sgcHeader = "id\tkey\ttext";
constexpr std::string_view sgcUtf8Bom = "\xEF\xBB\xBF";
constexpr uint32_t sgcMaxFileBytes = 16u * 1024u * 1024u;
constexpr uint8_t sgcLanguage = 0;

// A loaded table: every text zero-terminated in one character pool.
struct SSTRINGTABLE
{
    // Rows keep offsets because this vector may move its storage while parsing appends to it.
    // Pointers are formed only at lookup, when the pool no longer grows.
    std::vector<Unicode> vChars;
    std::unordered_map<uint16_t, size_t> tById;         // id -> offset into vChars
    std::unordered_map<std::string, uint16_t> tIdByKey; // key -> id
};

// Owns the current table; null until a load succeeds and again after a free.
SSTRINGTABLE* sgptStrings = nullptr;

// Decodes UTF-8 into 16-bit characters (surrogate pairs above U+FFFF).
// False for malformed, overlong or surrogate encodings.
bool sDecodeUtf8(std::string_view sText, std::vector<Unicode>* pvOut)
{
    size_t i = 0;
    while (i < sText.size())
    {
        const unsigned char cLead = static_cast<unsigned char>(sText[i]);
        uint32_t dwCode = 0;
        size_t nTrail = 0;
        uint32_t dwMinimum = 0;
        if (cLead < 0x80)
        {
            dwCode = cLead;
        }
        else if ((cLead & 0xE0) == 0xC0)
        {
            dwCode = cLead & 0x1Fu;
            nTrail = 1;
            // The smallest code each length may carry. Without it the bytes C0 80 would decode to
            // 0 and plant a terminator inside a text.
            dwMinimum = 0x80;
        }
        else if ((cLead & 0xF0) == 0xE0)
        {
            dwCode = cLead & 0x0Fu;
            nTrail = 2;
            dwMinimum = 0x800;
        }
        else if ((cLead & 0xF8) == 0xF0)
        {
            dwCode = cLead & 0x07u;
            nTrail = 3;
            dwMinimum = 0x10000;
        }
        else
        {
            return false;
        }
        // i is below the size here, so the subtraction cannot wrap. The check keeps the loop below
        // from reading past a sequence cut off at the end.
        if (nTrail > sText.size() - i - 1)
        {
            return false;
        }
        for (size_t n = 1; n <= nTrail; ++n)
        {
            const unsigned char cTrail = static_cast<unsigned char>(sText[i + n]);
            if ((cTrail & 0xC0) != 0x80)
            {
                return false;
            }
            // Each trail byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            dwCode = (dwCode << 6) | (cTrail & 0x3Fu);
        }
        if (dwCode < dwMinimum || dwCode > 0x10FFFF || (dwCode >= 0xD800 && dwCode <= 0xDFFF))
        {
            return false;
        }
        if (dwCode >= 0x10000)
        {
            // Twenty bits remain, ten for each half: U+1F600 leaves 0xF600, which gives 0xD83D and
            // then 0xDE00.
            dwCode -= 0x10000;
            pvOut->emplace_back(static_cast<char16_t>(0xD800 + (dwCode >> 10)));
            pvOut->emplace_back(static_cast<char16_t>(0xDC00 + (dwCode & 0x3FF)));
        }
        else
        {
            pvOut->emplace_back(static_cast<char16_t>(dwCode));
        }
        i += nTrail + 1;
    }
    return true;
}

// A decimal id from 1 to 65535, nothing else in the field.
bool sParseId(std::string_view sField, uint16_t* pwId)
{
    // Five digits reach at most 99999, so the sum cannot overflow. Leading zeros count as digits:
    // "00042" is 42, "000042" is refused.
    if (sField.empty() || sField.size() > 5)
    {
        return false;
    }
    uint32_t dwValue = 0;
    for (const char cChar : sField)
    {
        if (cChar < '0' || cChar > '9')
        {
            return false;
        }
        dwValue = dwValue * 10 + static_cast<uint32_t>(cChar - '0');
    }
    // 0 must stay unused as an id, because the key lookup returns it for an unknown key.
    if (dwValue == 0 || dwValue > 0xFFFF)
    {
        return false;
    }
    *pwId = static_cast<uint16_t>(dwValue);
    return true;
}

bool sReject(const char* szName, int nLine, const char* szReason)
{
    PaluWriteLog("String table %s rejected at line %d: %s", szName, nLine, szReason);
    return false;
}

// Parses the whole table; false (logged) on the first malformed line.
bool sParseTable(std::string_view sData, const char* szName, SSTRINGTABLE* ptTable)
{
    if (sData.substr(0, sgcUtf8Bom.size()) == sgcUtf8Bom)
    {
        sData.remove_prefix(sgcUtf8Bom.size());
    }
    int nLine = 0;
    bool bHeader = true;
    while (!sData.empty())
    {
        ++nLine;
        const size_t nEnd = sData.find('\n');
        std::string_view sLine = sData.substr(0, nEnd);
        // A last line without a newline takes all that is left, which ends the loop.
        sData.remove_prefix(nEnd == std::string_view::npos ? sData.size() : nEnd + 1);
        if (!sLine.empty() && sLine.back() == '\r')
        {
            sLine.remove_suffix(1);
        }
        // Comes before the skip of blank lines, so a blank first line is refused as a bad header.
        if (bHeader)
        {
            if (sLine != sgcHeader)
            {
                return sReject(szName, nLine, "the header must be \"id<TAB>key<TAB>text\"");
            }
            bHeader = false;
            continue;
        }
        if (sLine.empty())
        {
            continue;
        }
        // A zero would end the stored text early, and a key holding one could not be matched by a
        // zero-terminated lookup string.
        if (sLine.find('\0') != std::string_view::npos)
        {
            return sReject(szName, nLine, "zero byte in the line");
        }
        const size_t nTab1 = sLine.find('\t');
        // A missing first tab is passed on as npos, so the test below covers it; npos + 1 would
        // wrap to 0 and search from the start.
        const size_t nTab2 = nTab1 == std::string_view::npos ? nTab1 : sLine.find('\t', nTab1 + 1);
        if (nTab2 == std::string_view::npos || sLine.find('\t', nTab2 + 1) != std::string_view::npos)
        {
            return sReject(szName, nLine, "a row has exactly three tab-separated fields");
        }
        uint16_t wId = 0;
        if (!sParseId(sLine.substr(0, nTab1), &wId))
        {
            return sReject(szName, nLine, "the id must be a number from 1 to 65535");
        }
        const std::string sKey(sLine.substr(nTab1 + 1, nTab2 - nTab1 - 1));
        if (sKey.empty())
        {
            return sReject(szName, nLine, "empty key");
        }
        if (ptTable->tById.count(wId) != 0)
        {
            return sReject(szName, nLine, "duplicate id");
        }
        if (ptTable->tIdByKey.count(sKey) != 0)
        {
            return sReject(szName, nLine, "duplicate key");
        }
        // Taken before decoding, so it marks the first character of this row's text. A failed
        // decode may leave characters behind, but the caller then discards the whole table.
        const size_t nOffset = ptTable->vChars.size();
        if (!sDecodeUtf8(sLine.substr(nTab2 + 1), &ptTable->vChars))
        {
            return sReject(szName, nLine, "the text is not valid UTF-8");
        }
        // An empty text still gets its terminator, so its lookup gives an empty string and not
        // null.
        ptTable->vChars.emplace_back(u'\0');
        ptTable->tById.emplace(wId, nOffset);
        ptTable->tIdByKey.emplace(sKey, wId);
    }
    // Still set only when no line was seen: no bytes at all, or just the byte order mark.
    if (bHeader)
    {
        return sReject(szName, nLine, "the file is empty");
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// 16-bit text helpers
// ---------------------------------------------------------------------------

Unicode* Unicode::strcpy(Unicode* pDest, const Unicode* pSource)
{
    size_t i = 0;
    for (; pSource[i].wChar != 0; ++i)
    {
        pDest[i] = pSource[i];
    }
    pDest[i] = u'\0';
    return pDest;
}

Unicode* Unicode::strcat(Unicode* pDest, const Unicode* pSource)
{
    strcpy(pDest + strlen(pDest), pSource);
    return pDest;
}

// Counts 16-bit units, so a surrogate pair counts as two.
size_t Unicode::strlen(const Unicode* pText)
{
    if (pText == nullptr)
    {
        return 0;
    }
    size_t nLength = 0;
    while (pText[nLength].wChar != 0)
    {
        ++nLength;
    }
    return nLength;
}

Unicode* Unicode::strncpy(Unicode* pDest, const Unicode* pSource, int nCount)
{
    int i = 0;
    // The count is tested first, so a source of exactly nCount characters needs no terminator.
    for (; i < nCount && pSource[i].wChar != 0; ++i)
    {
        pDest[i] = pSource[i];
    }
    for (; i < nCount; ++i)
    {
        pDest[i] = u'\0';
    }
    return pDest;
}

int Unicode::toUnicode(Unicode* pDest, const char* szSource, int nCount)
{
    int i = 0;
    for (; i < nCount && szSource[i] != '\0'; ++i)
    {
        // Going through unsigned char keeps byte 0xE9 at 0x00E9; a signed char would widen to
        // 0xFFE9.
        pDest[i] = static_cast<char16_t>(static_cast<unsigned char>(szSource[i]));
    }
    pDest[i] = u'\0';
    return i;
}

int Unicode::unicode2Win(char* szDest, const Unicode* pSource, int nCount)
{
    int i = 0;
    for (; i < nCount && pSource[i].wChar != 0; ++i)
    {
        const char16_t wChar = pSource[i].wChar;
        szDest[i] = wChar <= 0xFF ? static_cast<char>(static_cast<unsigned char>(wChar)) : '?';
    }
    szDest[i] = '\0';
    return i;
}

// ---------------------------------------------------------------------------
// The string table
// ---------------------------------------------------------------------------

bool KaLangLoadStringsFromMemory(const void* pData, size_t nBytes, const char* szName)
{
    if (szName == nullptr)
    {
        szName = "(memory)";
    }
    if (pData == nullptr && nBytes != 0)
    {
        return sReject(szName, 0, "no data");
    }
    auto ptTable = std::make_unique<SSTRINGTABLE>();
    const std::string_view sData(static_cast<const char*>(pData), pData != nullptr ? nBytes : 0);
    if (!sParseTable(sData, szName, ptTable.get()))
    {
        return false;
    }
    // The old table goes only now that the new one is complete; freeing it earlier would lose it
    // on a bad file.
    KaLangFreeStrings();
    sgptStrings = ptTable.release();
    return true;
}

bool KaLangLoadStrings(const char* szPath)
{
    if (szPath == nullptr)
    {
        szPath = KALANG_DEFAULT_STRINGS;
    }
    HPALUFILE hFile = nullptr;
    if (!PaluOpenFile(szPath, &hFile))
    {
        PaluWriteLog("String table %s could not be opened", szPath);
        return false;
    }
    uint32_t dwHigh = 0;
    const uint32_t dwSize = PaluGetFileSize(hFile, &dwHigh);
    // Checked before the buffer is allocated, so the file's size bounds the memory taken.
    if (dwSize == 0 || dwHigh != 0 || dwSize > sgcMaxFileBytes)
    {
        PaluCloseFile(hFile);
        return sReject(szPath, 0, "the file is empty or too large");
    }
    std::string sData(dwSize, '\0');
    uint32_t dwRead = 0;
    const bool bRead = PaluReadFile(hFile, sData.data(), dwSize, &dwRead);
    PaluCloseFile(hFile);
    // A short read counts as a failure, since the rest of the buffer would still be zero bytes.
    if (!bRead || dwRead != dwSize)
    {
        return sReject(szPath, 0, "the file could not be read");
    }
    // The local buffer may die on return: the table holds decoded texts and its own copies of the
    // keys.
    return KaLangLoadStringsFromMemory(sData.data(), sData.size(), szPath);
}

void KaLangFreeStrings()
{
    // Deleting null does nothing, so this may run before any load or twice in a row.
    delete sgptStrings;
    sgptStrings = nullptr;
}

uint32_t KaLangGetStringId(const char* szKey, uint32_t* pdwOut)
{
    if (sgptStrings == nullptr || szKey == nullptr)
    {
        return 0;
    }
    // Keys match exactly, including case.
    const auto tFound = sgptStrings->tIdByKey.find(szKey);
    if (tFound == sgptStrings->tIdByKey.end())
    {
        return 0;
    }
    const uint32_t dwId = tFound->second;
    if (pdwOut != nullptr)
    {
        *pdwOut = dwId;
    }
    return dwId;
}

const Unicode* KaLangGetStringByKey(const char* szKey)
{
    const uint32_t dwId = KaLangGetStringId(szKey, nullptr);
    // The cast loses nothing, because stored ids are 16-bit values from 1 up.
    return dwId != 0 ? KaLangGetStringById(static_cast<uint16_t>(dwId)) : nullptr;
}

const Unicode* KaLangGetStringById(uint16_t wId)
{
    if (sgptStrings == nullptr)
    {
        return nullptr;
    }
    const auto tFound = sgptStrings->tById.find(wId);
    // The pointer leads into the shared pool and lasts until the table is replaced or freed.
    return tFound != sgptStrings->tById.end() ? sgptStrings->vChars.data() + tFound->second : nullptr;
}

uint8_t KaLangGetLanguage()
{
    return sgcLanguage;
}
