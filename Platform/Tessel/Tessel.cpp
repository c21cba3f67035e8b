/*
 * Offers null-tolerant string helpers, heap blocks that carry a hidden header, texts for file
 * errors, and 32-bit settings read from the environment or an ini file. A block's header sits
 * directly in front of the pointer handed out, so allocation, resizing and release must go through
 * the functions here as a set. A settings lookup builds an environment variable name first and
 * turns to the ini file when that variable is not set; either way the text ends in the same number
 * parser. No settings are cached, so each lookup that reaches the file reads and parses it again.
 * Failures come back as null, false or zero, with a log line where a setting was present but
 * unusable.
 */
#include "Platform/Tessel/Tessel.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <new>
#include <string>
#include <string_view>

#include "Platform/Palu/Palu.h"

namespace
{

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------

constexpr unsigned char sLowerAscii(unsigned char cChar)
{
    return (cChar >= 'A' && cChar <= 'Z') ? static_cast<unsigned char>(cChar - 'A' + 'a') : cChar;
}

// ---------------------------------------------------------------------------
// Named memory blocks: a header in front of every block
// ---------------------------------------------------------------------------

constexpr uint32_t sgcBlockMagic = 0x5445534Cu; // "TESL"
constexpr size_t sgcBlockGranule = 16;

// Lies immediately before the caller's bytes. With 8-byte pointers and sizes it takes 8 + 8 + 8 +
// 4 + 4 = 32 bytes, a multiple of 16, so the address after it keeps the alignment of the raw
// allocation. A new field must preserve that.
struct STESSELBLOCK
{
    size_t nBytes;      // size the caller asked for
    // At least nBytes and at least 16. Resizing up to this limit leaves the block where it is.
    size_t nCapacity;   // usable bytes behind the header
    // The caller's pointer is stored, not a copy of the text, so a tag should outlive the block,
    // as a string literal does.
    const char* szName; // tag of the last allocation or resize
    int32_t nLine;
    uint32_t dwMagic;
};
static_assert(sizeof(STESSELBLOCK) % sgcBlockGranule == 0, "the header keeps blocks 16-byte aligned");

// Steps back one header from the caller's pointer and checks the mark. Callers must sort out null
// first, since the header is read unconditionally.
STESSELBLOCK* sGetBlockHeader(void* pBlock, const char* szName, int nLine)
{
    STESSELBLOCK* ptHeader = static_cast<STESSELBLOCK*>(pBlock) - 1;
    if (ptHeader->dwMagic != sgcBlockMagic)
    {
        char szMessage[256];
        std::snprintf(szMessage, sizeof(szMessage), "block %p is not a Tessel block (%s, line %d)", pBlock,
                      szName != nullptr ? szName : "?", nLine);
        PaluFatalError(szMessage, __FILE__, __LINE__);
    }
    return ptHeader;
}

// The capacity for a request, or 0 when the request cannot be served.
size_t sRoundCapacity(size_t nBytes)
{
    // Keeps the later sums in range: neither rounding up by 15 nor adding the header size can wrap
    // around below this limit.
    const size_t nLimit = (static_cast<size_t>(-1) / 2) - sizeof(STESSELBLOCK);
    if (nBytes > nLimit)
    {
        return 0;
    }
    // Rounds up to the next multiple of 16: 17 gives (17 + 15) / 16 * 16 = 32, while 16 stays 16.
    const size_t nRounded = (nBytes + sgcBlockGranule - 1) / sgcBlockGranule * sgcBlockGranule;
    // A request for 0 bytes still gets 16, which keeps 0 free as the failure signal and gives such
    // a block an address of its own.
    return nRounded == 0 ? sgcBlockGranule : nRounded;
}

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

constexpr const char* sgcSettingsFile = "kaserver.ini";
constexpr size_t sgcSettingsMaxBytes = 64 * 1024;

// The result is a view into the argument's characters, so the underlying text must outlive it.
// Blank text gives an empty view.
std::string_view sTrim(std::string_view sText)
{
    const size_t nFirst = sText.find_first_not_of(" \t\r\n");
    if (nFirst == std::string_view::npos)
    {
        return {};
    }
    const size_t nLast = sText.find_last_not_of(" \t\r\n");
    return sText.substr(nFirst, nLast - nFirst + 1);
}

bool sEqualNoCase(std::string_view sFirst, std::string_view sSecond)
{
    if (sFirst.size() != sSecond.size())
    {
        return false;
    }
    for (size_t i = 0; i < sFirst.size(); ++i)
    {
        if (sLowerAscii(static_cast<unsigned char>(sFirst[i])) !=
            sLowerAscii(static_cast<unsigned char>(sSecond[i])))
        {
            return false;
        }
    }
    return true;
}

// Decimal, or hexadecimal after "0x"; the whole text must be the number and fit 32 bits.
bool sParseNumber(std::string_view sText, uint32_t* pdwValue)
{
    sText = sTrim(sText);
    unsigned nBase = 10;
    // A bare "0x" does not qualify, stays decimal and fails at the 'x'.
    if (sText.size() > 2 && sText[0] == '0' && (sText[1] == 'x' || sText[1] == 'X'))
    {
        nBase = 16;
        sText.remove_prefix(2);
    }
    // Without this check, blank text would pass through the loop untouched and count as 0.
    if (sText.empty())
    {
        return false;
    }
    uint64_t qwValue = 0;
    for (const char cChar : sText)
    {
        unsigned nDigit = 0;
        if (cChar >= '0' && cChar <= '9')
        {
            nDigit = static_cast<unsigned>(cChar - '0');
        }
        else if (nBase == 16 && cChar >= 'a' && cChar <= 'f')
        {
            nDigit = static_cast<unsigned>(cChar - 'a' + 10);
        }
        else if (nBase == 16 && cChar >= 'A' && cChar <= 'F')
        {
            nDigit = static_cast<unsigned>(cChar - 'A' + 10);
        }
        else
        {
            return false;
        }
        qwValue = qwValue * nBase + nDigit;
        // Testing after every digit keeps the running value within 32 bits before the next
        // multiplication, so the 64-bit sum cannot wrap. For "4294967296" the last step gives
        // 429496729 * 10 + 6, one above the limit, and the text is refused.
        if (qwValue > 0xFFFFFFFFull)
        {
            return false;
        }
    }
    *pdwValue = static_cast<uint32_t>(qwValue);
    return true;
}

// Builds the variable name from key and name: "Audio" and "Max Rate" give KA_AUDIO_MAX_RATE.
// Characters other than ASCII letters and digits all become underscores, so "a-b" and "a_b" share
// one variable.
std::string sEnvironmentName(const char* szKey, const char* szName)
{
    std::string sResult = "KA_";
    auto fnAppend = [&sResult](const char* szPart)
    {
        for (const char* pChar = szPart; *pChar != '\0'; ++pChar)
        {
            const unsigned char cChar = static_cast<unsigned char>(*pChar);
            if (cChar >= 'a' && cChar <= 'z')
            {
                sResult += static_cast<char>(cChar - 'a' + 'A');
            }
            else if ((cChar >= 'A' && cChar <= 'Z') || (cChar >= '0' && cChar <= '9'))
            {
                sResult += static_cast<char>(cChar);
            }
            else
            {
                sResult += '_';
            }
        }
    };
    fnAppend(szKey);
    sResult += '_';
    fnAppend(szName);
    return sResult;
}

// Absent means there is nothing to report; Rejected means the file was unusable and the reason has
// already been logged.
enum class SettingLookup
{
    Found,
    Absent,
    Rejected,
};

// Reads the settings file whole into sText: a regular file of at most
// sgcSettingsMaxBytes. The size is enforced on what is read, not on what the
// file claims, and the file is opened without waiting (a FIFO never blocks).
SettingLookup sLoadSettingsFile(std::string* psText)
{
    // The path is relative, so the file is looked up in the process's current working directory.
    const int nFile = ::open(sgcSettingsFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (nFile < 0)
    {
        if (errno == ENOENT)
        {
            return SettingLookup::Absent;
        }
        PaluWriteLog("Settings file %s rejected: %s", sgcSettingsFile, std::strerror(errno));
        return SettingLookup::Rejected;
    }
    struct stat tStat
    {
    };
    SettingLookup eResult = SettingLookup::Found;
    // Examines the opened descriptor rather than the path, so the check applies to the very file
    // that is read below.
    if (::fstat(nFile, &tStat) != 0 || !S_ISREG(tStat.st_mode))
    {
        PaluWriteLog("Settings file %s rejected: not a regular file", sgcSettingsFile);
        eResult = SettingLookup::Rejected;
    }
    else
    {
        // One byte more than allowed makes an oversized file detectable: 65536 bytes pass, while a
        // 65537th byte read triggers the rejection.
        psText->resize(sgcSettingsMaxBytes + 1);
        size_t nRead = 0;
        while (nRead < psText->size())
        {
            const ssize_t nChunk = ::read(nFile, psText->data() + nRead, psText->size() - nRead);
            // A signal interrupted the call before data arrived, so the same read is tried again.
            if (nChunk < 0 && errno == EINTR)
            {
                continue;
            }
            if (nChunk <= 0)
            {
                break;
            }
            nRead += static_cast<size_t>(nChunk);
        }
        // Cuts off the unused zero bytes, which would otherwise reach the line parser as text.
        psText->resize(nRead);
        if (nRead > sgcSettingsMaxBytes)
        {
            PaluWriteLog("Settings file %s rejected: larger than %zu bytes", sgcSettingsFile,
                         sgcSettingsMaxBytes);
            eResult = SettingLookup::Rejected;
        }
    }
    ::close(nFile);
    return eResult;
}

// Looks the value up in the settings file; the text of the value goes to sValue.
SettingLookup sReadSettingsFile(const char* szKey, const char* szName, std::string* psValue)
{
    std::string sFileText;
    const SettingLookup eLoad = sLoadSettingsFile(&sFileText);
    if (eLoad != SettingLookup::Found)
    {
        return eLoad;
    }
    std::istringstream tFile(sFileText);

    bool bInSection = false;
    bool bHaveSection = false;
    bool bFound = false;
    std::string sLine;
    int nLine = 0;
    // The loop runs to the end even after a match, so a malformed line further down still rejects
    // the whole file. In that case *psValue may already be filled, and the return value decides
    // whether it counts.
    while (std::getline(tFile, sLine))
    {
        ++nLine;
        const std::string_view sText = sTrim(sLine);
        // Comment marks count at the start of a line. In "Rate = 5 ; note" the value is "5 ;
        // note", which later fails as a number.
        if (sText.empty() || sText[0] == ';' || sText[0] == '#')
        {
            continue;
        }
        if (sText[0] == '[')
        {
            if (sText.back() != ']' || sText.size() < 3)
            {
                PaluWriteLog("Settings file %s rejected: bad section at line %d", sgcSettingsFile, nLine);
                return SettingLookup::Rejected;
            }
            bHaveSection = true;
            // Re-evaluated at every header, so a section that appears twice is searched in both
            // places.
            bInSection = sEqualNoCase(sTrim(sText.substr(1, sText.size() - 2)), szKey);
            continue;
        }
        const size_t nEquals = sText.find('=');
        // Refuses lines without '=', lines with nothing before it, and entries ahead of the first
        // section header.
        if (nEquals == std::string_view::npos || nEquals == 0 || !bHaveSection)
        {
            PaluWriteLog("Settings file %s rejected: bad line %d", sgcSettingsFile, nLine);
            return SettingLookup::Rejected;
        }
        // The first match wins; later duplicates are still checked for form but ignored.
        if (bInSection && !bFound && sEqualNoCase(sTrim(sText.substr(0, nEquals)), szName))
        {
            *psValue = std::string(sTrim(sText.substr(nEquals + 1)));
            bFound = true;
        }
    }
    return bFound ? SettingLookup::Found : SettingLookup::Absent;
}

} // namespace

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------

int TesselCompareString(const char* szFirst, const char* szSecond, int nMaxChars)
{
    // Null compares as an empty string. Unsigned bytes make characters above 0x7F sort after
    // ASCII.
    const unsigned char* pFirst = reinterpret_cast<const unsigned char*>(szFirst != nullptr ? szFirst : "");
    const unsigned char* pSecond =
        reinterpret_cast<const unsigned char*>(szSecond != nullptr ? szSecond : "");
    // A negative limit means no limit, and a limit of 0 makes any two strings equal.
    for (int i = 0; nMaxChars < 0 || i < nMaxChars; ++i)
    {
        const int nFirst = sLowerAscii(pFirst[i]);
        const int nSecond = sLowerAscii(pSecond[i]);
        if (nFirst != nSecond)
        {
            // The sign gives the order after case folding: "Ab" against "aC" yields 98 - 99 = -1.
            return nFirst - nSecond;
        }
        // Both bytes are equal here, so a zero means both strings end together; going on would
        // read past their terminators.
        if (nFirst == 0)
        {
            break;
        }
    }
    return 0;
}

// Truncates to fit and returns the characters stored, without the terminator: "hello" into 4 bytes
// becomes "hel" and returns 3. A null source gives an empty string.
size_t TesselCopyString(char* szDest, const char* szSource, size_t nDestSize)
{
    if (szDest == nullptr || nDestSize == 0)
    {
        return 0;
    }
    size_t nCopied = 0;
    if (szSource != nullptr)
    {
        while (nCopied + 1 < nDestSize && szSource[nCopied] != '\0')
        {
            szDest[nCopied] = szSource[nCopied];
            ++nCopied;
        }
    }
    szDest[nCopied] = '\0';
    return nCopied;
}

int TesselFormatString(char* szBuffer, size_t nSize, const char* szFormat, ...)
{
    if (szBuffer == nullptr || nSize == 0)
    {
        return 0;
    }
    if (szFormat == nullptr)
    {
        szBuffer[0] = '\0';
        return 0;
    }
    va_list tArgs;
    va_start(tArgs, szFormat);
    const int nWanted = std::vsnprintf(szBuffer, nSize, szFormat, tArgs);
    va_end(tArgs);
    if (nWanted < 0)
    {
        szBuffer[0] = '\0';
        return 0;
    }
    // vsnprintf reports the length it wanted, not what it stored. With an 8-byte buffer and 12
    // characters wanted, 7 is returned, matching the text in the buffer.
    return static_cast<size_t>(nWanted) < nSize ? nWanted : static_cast<int>(nSize - 1);
}

size_t TesselStringLength(const char* szText)
{
    return szText != nullptr ? std::strlen(szText) : 0;
}

// ---------------------------------------------------------------------------
// Named memory blocks
// ---------------------------------------------------------------------------

void* TesselAllocMemory(size_t nBytes, const char* szName, int nLine)
{
    const size_t nCapacity = sRoundCapacity(nBytes);
    if (nCapacity == 0)
    {
        return nullptr;
    }
    // The zero fill covers the rounded-up tail as well, which TesselReallocMemory relies on when
    // it grows a block in place without clearing anything.
    void* pRaw = std::calloc(1, sizeof(STESSELBLOCK) + nCapacity);
    if (pRaw == nullptr)
    {
        return nullptr;
    }
    STESSELBLOCK* ptHeader = ::new (pRaw) STESSELBLOCK{nBytes, nCapacity, szName, nLine, sgcBlockMagic};
    return ptHeader + 1;
}

// On failure null is returned and the old block stays valid and owned by the caller. A size of 0
// does not free the block; it stays allocated with its capacity unchanged.
void* TesselReallocMemory(void* pBlock, size_t nBytes, const char* szName, int nLine, uint32_t dwFlags)
{
    if (pBlock == nullptr)
    {
        return TesselAllocMemory(nBytes, szName, nLine);
    }
    STESSELBLOCK* ptHeader = sGetBlockHeader(pBlock, szName, nLine);
    // A 20-byte block has a capacity of 32, so growing it to 30 needs no move. Shrinking keeps the
    // full capacity too.
    if (nBytes <= ptHeader->nCapacity)
    {
        // Fits where it lies: clear what a shrink gives up so a later growth reads zeros.
        if (nBytes < ptHeader->nBytes)
        {
            std::memset(static_cast<char*>(pBlock) + nBytes, 0, ptHeader->nBytes - nBytes);
        }
        ptHeader->nBytes = nBytes;
        ptHeader->szName = szName;
        ptHeader->nLine = nLine;
        return pBlock;
    }
    // The caller depends on the address staying the same, so a request beyond capacity fails
    // instead of moving.
    if ((dwFlags & TESSEL_REALLOC_IN_PLACE) != 0)
    {
        return nullptr;
    }
    void* pNew = TesselAllocMemory(nBytes, szName, nLine);
    if (pNew == nullptr)
    {
        return nullptr;
    }
    // The new size exceeds the old capacity, so the old bytes fit; what follows them is already
    // zero.
    std::memcpy(pNew, pBlock, ptHeader->nBytes);
    TesselFreeMemory(pBlock, szName, nLine);
    return pNew;
}

void TesselFreeMemory(void* pBlock, const char* szName, int nLine)
{
    if (pBlock == nullptr)
    {
        return;
    }
    STESSELBLOCK* ptHeader = sGetBlockHeader(pBlock, szName, nLine);
    ptHeader->dwMagic = 0;
    // The allocation began at the header, so that address goes back to free, not the caller's
    // pointer.
    std::free(ptHeader);
}

// ---------------------------------------------------------------------------
// File errors and settings
// ---------------------------------------------------------------------------

size_t TesselGetFileErrorText(char* szBuffer, size_t nSize)
{
    // Stays in effect for PaluFileError::Other and for values without a case.
    const char* szText = "Unknown file error";
    switch (PaluGetLastFileError())
    {
    case PaluFileError::None:
        szText = "No file error";
        break;
    case PaluFileError::NotFound:
        szText = "File not found";
        break;
    case PaluFileError::Access:
        szText = "File access denied";
        break;
    case PaluFileError::Read:
        szText = "File read failed";
        break;
    case PaluFileError::Other:
        break;
    }
    return TesselCopyString(szBuffer, szText, nSize);
}

// On failure *pdwValue is left untouched, so a caller can preset a default and ignore the result.
bool TesselReadRegistryValue(const char* szKey, const char* szName, uint32_t* pdwValue)
{
    if (szKey == nullptr || szName == nullptr || pdwValue == nullptr)
    {
        return false;
    }
    const std::string sVariable = sEnvironmentName(szKey, szName);
    std::string sValue;
    const char* szSource = nullptr;
    // A variable that is set decides the outcome alone: if its text is not a number, the lookup
    // fails without trying the file.
    if (const char* szEnv = std::getenv(sVariable.c_str()))
    {
        sValue = szEnv;
        szSource = sVariable.c_str();
    }
    else
    {
        switch (sReadSettingsFile(szKey, szName, &sValue))
        {
        case SettingLookup::Found:
            szSource = sgcSettingsFile;
            break;
        case SettingLookup::Absent:
        case SettingLookup::Rejected:
            return false;
        }
    }
    uint32_t dwValue = 0;
    if (!sParseNumber(sValue, &dwValue))
    {
        PaluWriteLog("Setting %s\\%s from %s is not a number: '%s'", szKey, szName, szSource, sValue.c_str());
        return false;
    }
    *pdwValue = dwValue;
    return true;
}
