// Named profile counters: performance-counter ticks and calls per slot,
// updated without a lock (callers serialise updates of one slot).
#include <array>
#include <cstddef>

#include "KaCommon/Logging/Logging.h"
#include "Platform/Win32/Win32.h"

namespace
{

// Keeps one fixed table of named counters that the whole process shares. A caller takes a
// performance-counter reading before the work it measures and passes it to ProfileAddTime, which
// adds the elapsed ticks and one call to the chosen slot. The dump functions print the table
// through LogWrite and do not change the log's open state.
struct SPROFILESLOT
{
    char szName[PROFILE_NAME_SIZE];
    uint64_t qwTime;
    uint32_t dwCount;
};

constexpr const char* sgcProfileSource = "Logging\\ProfCore";

// The position in this table is the slot number callers pass, so slot 2 is "Server Display";
// moving a row changes what existing callers count.
std::array<SPROFILESLOT, PROFILE_SLOTS> sgtProfileSlots = {{
    {"Sample", 0, 0},
    {"Server Loop", 0, 0},
    {"Server Display", 0, 0},
    {"Srv Process All Games", 0, 0},
    {"-Srv Process Game", 0, 0},
    {"-Srv Update Clients", 0, 0},
    {"--Srv Process Units", 0, 0},
    {"---Srv Player Do Mode", 0, 0},
    {"---Srv Monster Do Mode", 0, 0},
    {"----Srv Monster Awake", 0, 0},
    {"----Srv Monster Run AI", 0, 0},
    {"---Com Stats Calc All Outer", 0, 0},
    {"----Com Stats Calc All Inner", 0, 0},
    {"----Com Stats Calc All Test", 0, 0},
    {"Srv Send All Msgs", 0, 0},
    {"-Srv Send Client Packets", 0, 0},
    {"Srv Process Msgs", 0, 0},
    {"-Process Sys Message", 0, 0},
    {"--Srv Join Game", 0, 0},
    {"-Process Client Message", 0, 0},
    {"--Srv Player Process Msg", 0, 0},
    {"Com Find Path", 0, 0},
    {"Com Path Step", 0, 0},
}};

} // namespace

void ProfileAddTime(int32_t nSlot, int64_t nStart)
{
    if (nSlot < 0 || nSlot >= PROFILE_SLOTS)
    {
        return;
    }
    LARGE_INTEGER tNow{};
    QueryPerformanceCounter(&tNow);
    SPROFILESLOT& tSlot = sgtProfileSlots[static_cast<size_t>(nSlot)];
    // Ticks are stored raw; the frequency printed at the head of a dump is needed to turn them
    // into seconds.
    tSlot.qwTime += static_cast<uint64_t>(tNow.QuadPart - nStart);
    ++tSlot.dwCount;
}

void ProfileDump()
{
    LARGE_INTEGER tFrequency{};
    QueryPerformanceFrequency(&tFrequency);
    LogWrite(1, 2, 1, 524288, sgcProfileSource, __LINE__, "PROFILING DUMP FREQUENCY %d:\n",
             static_cast<int32_t>(static_cast<uint32_t>(tFrequency.QuadPart)));
    for (const SPROFILESLOT& tSlot : sgtProfileSlots)
    {
        LogWrite(1, 2, 1, 524288, sgcProfileSource, __LINE__, "FUNCTION: %30s, TIME %12d, COUNT %5d",
                 tSlot.szName, static_cast<int32_t>(static_cast<uint32_t>(tSlot.qwTime)),
                 static_cast<int32_t>(tSlot.dwCount));
    }
}

void ProfileDumpAndReset()
{
    // The dump has to come first, since the loop below wipes the figures it prints.
    ProfileDump();
    for (SPROFILESLOT& tSlot : sgtProfileSlots)
    {
        tSlot.qwTime = 0;
        tSlot.dwCount = 0;
    }
}
