// The log file: one lock for the life of the process guards opening, writing
// and closing, and the open state is only read while holding it.
#include "KaCommon/Logging/Logging.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "Platform/Palu/Palu.h"

namespace
{

constexpr const char* sgcLogFileName = "kalog.txt";
constexpr const char* sgcSourceName = "Logging\\Logging";
constexpr size_t LOG_LINE_SIZE = 504;
constexpr size_t PACKET_LINE_SIZE = 500;

// Never deleted: closing the file leaves the lock in place for the next opening.
CRITICAL_SECTION sgtLogSection;
FILE* sgpLogFile = nullptr;
std::atomic<int32_t> sgbLogEnabled{0};
std::atomic<int32_t> sgnLogLevel{0};

// Appends printf output to the buffer at nUsed, cut so that nReserve bytes stay
// free after it; answers the new length.
size_t sAppendV(char* szBuffer, size_t nSize, size_t nUsed, size_t nReserve, const char* szFormat,
                va_list tArgs)
{
    // Also keeps the unsigned subtraction below from wrapping round to a huge size.
    if (nUsed + nReserve >= nSize)
    {
        return nUsed;
    }
    const size_t nRoom = nSize - nReserve - nUsed;
    const int nWritten = std::vsnprintf(szBuffer + nUsed, nRoom, szFormat, tArgs);
    if (nWritten < 0)
    {
        // Drops whatever a failed format left behind, so the text ends where it did before.
        szBuffer[nUsed] = '\0';
        return nUsed;
    }
    // vsnprintf answers the length it wanted, not what it stored. With 504 bytes, 1 reserved and
    // 600 characters wanted, nRoom is 503 and the result is 502.
    return nUsed + std::min(static_cast<size_t>(nWritten), nRoom - 1);
}

// The attribute lets the compiler check the arguments from the sixth on against the format.
size_t sAppend(char* szBuffer, size_t nSize, size_t nUsed, size_t nReserve, const char* szFormat, ...)
    __attribute__((format(printf, 5, 6)));
size_t sAppend(char* szBuffer, size_t nSize, size_t nUsed, size_t nReserve, const char* szFormat, ...)
{
    va_list tArgs;
    va_start(tArgs, szFormat);
    nUsed = sAppendV(szBuffer, nSize, nUsed, nReserve, szFormat, tArgs);
    va_end(tArgs);
    return nUsed;
}

// Writes the text with one write and flushes it; the caller holds the lock.
void sWriteLocked(const char* szText, size_t nLength)
{
    std::fwrite(szText, 1, nLength, sgpLogFile);
    std::fflush(sgpLogFile);
}

void sCloseLocked()
{
    if (sgpLogFile != nullptr)
    {
        std::fclose(sgpLogFile);
        // Null marks the log as closed, so a second close does nothing and LogEnable can open it
        // again.
        sgpLogFile = nullptr;
    }
}

// Closes the log when the library is unloaded.
struct SLOGCLOSER
{
    ~SLOGCLOSER() { LogClose(); }
} sgtLogCloser;

} // namespace

void LogEnable(int32_t bEnable)
{
    PaluEnterCriticalSection(&sgtLogSection, __LINE__);
    // Set before the opening line is logged, because LogWrite drops text while this is zero.
    sgbLogEnabled = bEnable;
    // Enabling an open log changes nothing, so its contents are kept.
    if (bEnable != 0 && sgpLogFile == nullptr)
    {
        // Mode "w" empties an earlier log. If opening fails, the pointer stays null and writes are
        // skipped until a later LogEnable succeeds.
        sgpLogFile = std::fopen(sgcLogFileName, "w");
        if (sgpLogFile != nullptr)
        {
            // LogWrite enters the same section again, so the lock must allow re-entry by its
            // owner.
            LogWrite(1, 8, 2, 524288, sgcSourceName, __LINE__, "Log Started");
        }
    }
    else if (bEnable == 0)
    {
        sCloseLocked();
    }
    LeaveCriticalSection(&sgtLogSection);
}

void LogSetLevel(int32_t nLevel)
{
    sgnLogLevel = nLevel;
}

void LogWrite(int32_t nNumber1, int32_t nNumber2, int32_t nNumber3, int32_t nNumber4, const char* szFile,
              int32_t nLine, const char* szFormat, ...)
{
    PaluEnterCriticalSection(&sgtLogSection, __LINE__);
    // The file is tested as well because LogClose leaves the enabled flag as it was.
    if (sgpLogFile != nullptr && sgbLogEnabled != 0)
    {
        SYSTEMTIME tTime{};
        GetLocalTime(&tTime);
        char szLine[LOG_LINE_SIZE];
        size_t nUsed = sAppend(szLine, sizeof(szLine), 0, 1, "%02d:%02d:%02d.%03d\t", tTime.wHour,
                               tTime.wMinute, tTime.wSecond, tTime.wMilliseconds);
        // At most 50 characters of the file name are kept, leaving room for the message.
        nUsed = sAppend(szLine, sizeof(szLine), nUsed, 1, "%01d\t%01d\t%01d\t%02d\t%.50s\t%.5d\t", nNumber1,
                        nNumber2, nNumber3, nNumber4, szFile != nullptr ? szFile : "", nLine);
        va_list tArgs;
        va_start(tArgs, szFormat);
        nUsed = sAppendV(szLine, sizeof(szLine), nUsed, 1, szFormat, tArgs);
        va_end(tArgs);
        // Overwrites the terminator, so the line is written by length. A full line is 502
        // characters plus this one.
        szLine[nUsed++] = '\n';
        sWriteLocked(szLine, nUsed);
    }
    LeaveCriticalSection(&sgtLogSection);
}

void LogWritePacket(int32_t nGame, int32_t nFrame, int32_t nClient, int32_t nKind, int32_t nSize,
                    const char* szFormat, ...)
{
    PaluEnterCriticalSection(&sgtLogSection, __LINE__);
    if (sgpLogFile != nullptr && sgbLogEnabled != 0)
    {
        char szLine[PACKET_LINE_SIZE];
        size_t nUsed = sAppend(szLine, sizeof(szLine), 0, 2, "Game:%02d\tFrame:%d\tClient:%02d\t%sSize:%d\n",
                               nGame, nFrame, nClient, nKind == 1 ? "Type:System\t" : "Type:Game\t", nSize);
        va_list tArgs;
        va_start(tArgs, szFormat);
        nUsed = sAppendV(szLine, sizeof(szLine), nUsed, 2, szFormat, tArgs);
        va_end(tArgs);
        // Two bytes were reserved for these newlines, which leave a blank line between packets: at
        // most 497 characters plus 2, within 500.
        szLine[nUsed++] = '\n';
        szLine[nUsed++] = '\n';
        sWriteLocked(szLine, nUsed);
    }
    LeaveCriticalSection(&sgtLogSection);
}

// Answers 1 whether or not a file was open.
int32_t LogClose()
{
    PaluEnterCriticalSection(&sgtLogSection, __LINE__);
    sCloseLocked();
    LeaveCriticalSection(&sgtLogSection);
    return 1;
}

// The answer can be out of date once the guard releases the lock.
bool LogIsOpen()
{
    CCriticalSectionGuard tGuard(&sgtLogSection);
    return sgpLogFile != nullptr;
}
