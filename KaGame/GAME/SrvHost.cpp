// The callback table, the settings and the log line of the server.
#include "KaGame/GAME/SrvHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Platform/Palu/Palu.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

SEVENTCALLBACKTABLE* gptEventCallbackTable = nullptr;
int32_t gnFramesPerSecond = SRV_DEFAULT_FPS;
uint32_t gdwFramePeriod = 1000 / SRV_DEFAULT_FPS;
int32_t gnStartAct = 0;
int32_t gnFixedSeed = -1;
BOOL gbPlayerPos = 0;
void* gpHostPointer = nullptr;

constexpr int SRVLOG_BUFFER = 4096;

// A log line holds printable characters only: its line ends go, and every
// other byte outside printable ASCII shows as '?', so that a name a client
// chose (a game's, a character's) can neither end the line nor forge another.
void sMakePrintable(char* szLine)
{
    size_t nLength = std::strlen(szLine);
    while (nLength > 0 && (szLine[nLength - 1] == '\n' || szLine[nLength - 1] == '\r'))
    {
        szLine[--nLength] = '\0';
    }
    for (size_t i = 0; i < nLength; ++i)
    {
        const auto bChar = static_cast<unsigned char>(szLine[i]);
        if (bChar < 0x20 || bChar >= 0x7F)
        {
            szLine[i] = '?';
        }
    }
}

} // namespace

SEVENTCALLBACKTABLE* SrvGetCallbacks()
{
    return gptEventCallbackTable;
}

void SrvCheckCallback(const void* pfnSlot, const char* szSlotName)
{
    if (IsBadCodePtr(pfnSlot))
    {
        PaluAssertFail(szSlotName, __FILE__, __LINE__);
    }
}

void SrvLog(int nLevel, const char* szFormat, ...)
{
    char szLine[SRVLOG_BUFFER];
    va_list tArgs;
    va_start(tArgs, szFormat);
    std::vsnprintf(szLine, sizeof(szLine), szFormat, tArgs);
    va_end(tArgs);
    sMakePrintable(szLine);
    const SEVENTCALLBACKTABLE* ptTable = gptEventCallbackTable;
    if (ptTable != nullptr)
    {
        if (ptTable->fpLogMessage != nullptr)
        {
            ptTable->fpLogMessage(nLevel, "%s", szLine);
        }
        return;
    }
    if (nLevel == SRVLOG_LEVEL_PALU)
    {
        PaluWriteLog("%s", szLine);
    }
}

void SrvInstallCallbacks(SEVENTCALLBACKTABLE* ptTable)
{
    gptEventCallbackTable = ptTable;
    // The common hook slot goes to a rules-library export that ignores it;
    // that export does not exist yet, so the value is simply not read.
}

void SrvSetFramesPerSecond(int32_t nFramesPerSecond)
{
    // A rate of 0 would divide by zero: refused, the current rate stays.
    if (nFramesPerSecond < 1)
    {
        PaluAssertWarn("nFramesPerSecond >= 1", __FILE__, __LINE__);
        return;
    }
    gnFramesPerSecond = nFramesPerSecond;
    gdwFramePeriod = static_cast<uint32_t>(1000 / nFramesPerSecond);
}

int32_t SrvGetConfiguredFramesPerSecond()
{
    return gnFramesPerSecond;
}

uint32_t SrvGetFramePeriod()
{
    return gdwFramePeriod;
}

void SrvSetStartAct(int32_t nAct)
{
    if (nAct >= 0 && nAct < SRV_NUM_ACTS)
    {
        gnStartAct = nAct;
    }
}

int32_t SrvGetStartAct()
{
    return gnStartAct;
}

int32_t SrvSetFixedSeed(int32_t nSeed)
{
    gnFixedSeed = nSeed;
    return nSeed;
}

int32_t SrvGetFixedSeed()
{
    return gnFixedSeed;
}

BOOL SrvGetPlayerPos()
{
    return gbPlayerPos;
}

void SrvReadPlayerPosSetting()
{
    uint32_t dwValue = 0;
    gbPlayerPos = TesselReadRegistryValue("Vorn", "PlayerPos", &dwValue) && dwValue != 0;
}

void* SrvSetHostPointer(void* pHost)
{
    gpHostPointer = pHost;
    return gpHostPointer;
}

uint32_t SrvGetUnusedGlobal()
{
    return 0;
}

uint32_t SrvReturnArgument(uint32_t dwValue)
{
    return dwValue;
}
