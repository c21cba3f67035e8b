#pragma once
// The library's own log file "kalog.txt" in the current folder, and the named
// profile counters that can be dumped into it.
#include <cstdint>

// Opens the log (truncating the file) on a nonzero flag, closes it on 0.
void LogEnable(int32_t bEnable);
// Stores the level; nothing consults it.
void LogSetLevel(int32_t nLevel);
// One stamped line: time, the caller's four numbers, source file and line, text.
void LogWrite(int32_t nNumber1, int32_t nNumber2, int32_t nNumber3, int32_t nNumber4, const char* szFile,
              int32_t nLine, const char* szFormat, ...) __attribute__((format(printf, 7, 8)));
// A packet dump: game, frame, client, kind (1 system, else game), size, then the text.
void LogWritePacket(int32_t nGame, int32_t nFrame, int32_t nClient, int32_t nKind, int32_t nSize,
                    const char* szFormat, ...) __attribute__((format(printf, 6, 7)));
// Closes the log when it is open; called when the library is unloaded too.
int32_t LogClose();
// Whether the log file is open (for tests and the host).
bool LogIsOpen();

// Profile slots.
constexpr int PROFILE_SLOTS = 23;
constexpr int PROFILE_NAME_SIZE = 104;

// Adds the performance-counter ticks since the start to the slot, and one call.
// A slot outside the table is ignored.
void ProfileAddTime(int32_t nSlot, int64_t nStart);
// Writes the counter frequency and every slot's name, time and count to the log.
void ProfileDump();
// The same, then sets every slot's time and count to 0.
void ProfileDumpAndReset();
