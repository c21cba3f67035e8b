// Reports (assertions, warnings, fatal errors) and the log.
#include "Platform/Palu/Palu.h"

#include <cerrno>
#include <cstdarg>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace
{

std::mutex sgtLogMutex;
PALULOGSINK sgpfnLogSink = nullptr;
void* sgpLogSinkContext = nullptr;
FILE* sgpLogFile = nullptr;
// The lines of the log file whose write failed, and the error of the first.
long long sgnLogLinesLost = 0;
int sgnLogFirstError = 0;
PALUFATALHANDLER sgpfnFatalHandler = nullptr;
std::atomic<PALUEXITHOOK> sgpfnExitHook{nullptr};

constexpr size_t sgcStampedLineSize = 2048 + 32;

// Writes one line after its time into the log file (unbuffered: a line is
// written whole or counted lost, never left waiting for a later write).
void sPaluWriteFileLine(const char* szLine)
{
    SYSTEMTIME tTime{};
    GetLocalTime(&tTime);
    char szStamped[sgcStampedLineSize];
    int nLength = std::snprintf(szStamped, sizeof(szStamped) - 1, "%02u:%02u:%02u.%03u %s", tTime.wHour,
                                tTime.wMinute, tTime.wSecond, tTime.wMilliseconds, szLine);
    nLength = std::clamp(nLength, 0, static_cast<int>(sizeof(szStamped) - 2));
    szStamped[nLength++] = '\n';
    errno = 0;
    if (std::fwrite(szStamped, 1, static_cast<size_t>(nLength), sgpLogFile) != static_cast<size_t>(nLength))
    {
        if (sgnLogLinesLost++ == 0)
        {
            sgnLogFirstError = errno != 0 ? errno : EIO;
        }
        std::clearerr(sgpLogFile);
    }
}

// Hands one finished line to the sink and the log file.
void sPaluEmitLine(const char* szLine)
{
    std::lock_guard<std::mutex> tLock(sgtLogMutex);
    if (sgpfnLogSink != nullptr)
    {
        sgpfnLogSink(szLine, sgpLogSinkContext);
    }
    if (sgpLogFile != nullptr)
    {
        sPaluWriteFileLine(szLine);
    }
}

constexpr size_t sgcReportSize = 1024;

// Formats a report into szLine, sends it to stderr and the log.
void sPaluReport(char (&szLine)[sgcReportSize], const char* szKind, const char* szText, const char* szFile,
                 int nLine)
{
    std::snprintf(szLine, sizeof(szLine), "%s: %s (%s:%d)", szKind, szText != nullptr ? szText : "(null)",
                  szFile != nullptr ? szFile : "?", nLine);
    std::fprintf(stderr, "%s\n", szLine);
    std::fflush(stderr);
    sPaluEmitLine(szLine);
}

void sPaluReport(const char* szKind, const char* szText, const char* szFile, int nLine)
{
    char szLine[sgcReportSize];
    sPaluReport(szLine, szKind, szText, szFile, nLine);
}

[[noreturn]] void sPaluExit()
{
    // Taken once: a hook that fails in turn ends the process without it.
    if (const PALUEXITHOOK pfnHook = sgpfnExitHook.exchange(nullptr))
    {
        pfnHook();
    }
    {
        std::lock_guard<std::mutex> tLock(sgtLogMutex);
        if (sgpLogFile != nullptr)
        {
            std::fflush(sgpLogFile);
        }
    }
    std::fflush(nullptr);
    std::_Exit(-1);
}

// A fatal report: the handler, when there is one, may keep the process.
[[noreturn]] void sPaluFatal(const char* szKind, const char* szText, const char* szFile, int nLine)
{
    char szLine[sgcReportSize];
    sPaluReport(szLine, szKind, szText, szFile, nLine);
    if (sgpfnFatalHandler != nullptr)
    {
        sgpfnFatalHandler(szLine);
    }
    sPaluExit();
}

} // namespace

void PaluSetFatalHandler(PALUFATALHANDLER pfnHandler)
{
    sgpfnFatalHandler = pfnHandler;
}

void PaluSetExitHook(PALUEXITHOOK pfnHook)
{
    sgpfnExitHook = pfnHook;
}

void PaluAssertFail(const char* szExpression, const char* szFile, int nLine)
{
    sPaluReport("Assertion failed", szExpression, szFile, nLine);
    sPaluExit();
}

void PaluAssertWarn(const char* szText, const char* szFile, int nLine)
{
    sPaluReport("Warning", szText, szFile, nLine);
}

void PaluFatalError(const char* szMessage, const char* szFile, int nLine)
{
    sPaluFatal("Fatal error", szMessage, szFile, nLine);
}

void PaluFatalErrorEx(int nLevel, const char* szText, const char* szFile, int nLine)
{
    char szKind[32];
    std::snprintf(szKind, sizeof(szKind), "Fatal error (level %d)", nLevel);
    sPaluFatal(szKind, szText, szFile, nLine);
}

namespace
{

// One log line from a format, after the channel text when there is one.
void sPaluWriteLine(const char* szChannel, const char* szFormat, va_list tArgs)
{
    char szLine[2048];
    int nUsed = 0;
    if (szChannel != nullptr && szChannel[0] != '\0')
    {
        nUsed = std::snprintf(szLine, sizeof(szLine), "%s ", szChannel);
        nUsed = nUsed < 0 ? 0 : std::min<int>(nUsed, sizeof(szLine) - 1);
    }
    if (std::vsnprintf(szLine + nUsed, sizeof(szLine) - static_cast<size_t>(nUsed), szFormat, tArgs) < 0)
    {
        return;
    }
    // One line each: drop a trailing line end, the sink and the file add their own.
    size_t nLength = std::strlen(szLine);
    while (nLength > 0 && (szLine[nLength - 1] == '\n' || szLine[nLength - 1] == '\r'))
    {
        szLine[--nLength] = '\0';
    }
    sPaluEmitLine(szLine);
}

} // namespace

void PaluWriteLog(const char* szFormat, ...)
{
    if (szFormat == nullptr)
    {
        return;
    }
    va_list tArgs;
    va_start(tArgs, szFormat);
    sPaluWriteLine(nullptr, szFormat, tArgs);
    va_end(tArgs);
}

void PaluWriteChannelLog(const char* szChannel, const char* szFormat, ...)
{
    if (szFormat == nullptr)
    {
        return;
    }
    va_list tArgs;
    va_start(tArgs, szFormat);
    sPaluWriteLine(szChannel, szFormat, tArgs);
    va_end(tArgs);
}

void PaluSetLogSink(PALULOGSINK pfnSink, void* pContext)
{
    std::lock_guard<std::mutex> tLock(sgtLogMutex);
    sgpfnLogSink = pfnSink;
    sgpLogSinkContext = pContext;
}

int PaluSetLogFile(const char* szPath)
{
    std::lock_guard<std::mutex> tLock(sgtLogMutex);
    if (sgpLogFile != nullptr)
    {
        std::fclose(sgpLogFile);
        sgpLogFile = nullptr;
    }
    sgnLogLinesLost = 0;
    sgnLogFirstError = 0;
    if (szPath == nullptr)
    {
        return 0;
    }
    errno = 0;
    sgpLogFile = std::fopen(szPath, "a");
    if (sgpLogFile == nullptr)
    {
        return errno != 0 ? errno : EIO;
    }
    std::setvbuf(sgpLogFile, nullptr, _IONBF, 0);
    return 0;
}

long long PaluGetLogLinesLost(int* pnFirstError)
{
    std::lock_guard<std::mutex> tLock(sgtLogMutex);
    if (pnFirstError != nullptr)
    {
        *pnFirstError = sgnLogFirstError;
    }
    return sgnLogLinesLost;
}

int PaluFormatString(char* szBuffer, size_t nSize, const char* szFormat, ...)
{
    va_list tArgs;
    va_start(tArgs, szFormat);
    const int nWritten = wvsprintfA(szBuffer, nSize, szFormat, tArgs);
    va_end(tArgs);
    return nWritten;
}
