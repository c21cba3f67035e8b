/*
 * Implements a small set of Win32-style calls on the C++ standard library: recursive locks,
 * clocks, atomic counters and bounded formatting. The tick and performance counters share one
 * atomic millisecond value: while it is negative they read the machine's steady clock, otherwise
 * they report the value itself. Local time stays outside that switch and follows the system clock.
 */
#include "Platform/Win32/Win32.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <new>

void InitializeCriticalSection(CRITICAL_SECTION* ptSection)
{
    // Records holding a section are often zero-filled heap blocks that were
    // never constructed; a zeroed mutex would not be recursive. Build a fresh
    // one in place (an unlocked section needs no teardown).
    ::new (static_cast<void*>(ptSection)) CRITICAL_SECTION();
}

void DeleteCriticalSection(CRITICAL_SECTION*) {}

void EnterCriticalSection(CRITICAL_SECTION* ptSection)
{
    ptSection->tMutex.lock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* ptSection)
{
    // Also succeeds when the calling thread already holds the section, since the mutex is
    // recursive; each successful entry needs its own leave.
    return ptSection->tMutex.try_lock() ? 1 : 0;
}

void LeaveCriticalSection(CRITICAL_SECTION* ptSection)
{
    ptSection->tMutex.unlock();
}

namespace
{

// The set clock in milliseconds, or -1 while the machine's clock is read.
std::atomic<int64_t> sgnSetClock{-1};

int64_t sRealNanoseconds()
{
    const auto tNow = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(tNow).count();
}

} // namespace

void Win32SetClock(DWORD dwMilliseconds)
{
    sgnSetClock = dwMilliseconds;
}

void Win32AdvanceClock(DWORD dwMilliseconds)
{
    int64_t nNow = sgnSetClock.load();
    // A failed exchange reloads nNow, so a concurrent advance is not lost and a switch to the real
    // clock ends the loop. With the real clock in use (-1) nothing is added.
    while (nNow >= 0 && !sgnSetClock.compare_exchange_weak(nNow, nNow + dwMilliseconds))
    {
    }
}

void Win32UseRealClock()
{
    sgnSetClock = -1;
}

DWORD GetTickCount()
{
    const int64_t nSet = sgnSetClock.load();
    if (nSet >= 0)
    {
        // The set clock is kept in 64 bits and cut to 32 only here: set to 4294967295 and advanced
        // by 1, it reads 0.
        return static_cast<DWORD>(nSet);
    }
    return static_cast<DWORD>(sRealNanoseconds() / 1000000);
}

DWORD timeGetTime()
{
    return GetTickCount();
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* ptCount)
{
    const int64_t nSet = sgnSetClock.load();
    // Counts are nanoseconds, to match the fixed frequency: a set clock of 5 ms gives 5000000
    // counts, which over 1000000000 per second is 0.005 s. This value does not wrap with the
    // 32-bit ticks.
    ptCount->QuadPart = nSet >= 0 ? nSet * 1000000 : sRealNanoseconds();
    return 1;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* ptFrequency)
{
    ptFrequency->QuadPart = 1000000000LL;
    return 1;
}

void GetLocalTime(SYSTEMTIME* ptTime)
{
    const auto tNow = std::chrono::system_clock::now();
    const std::time_t tSeconds = std::chrono::system_clock::to_time_t(tNow);
    std::tm tLocal{};
    localtime_r(&tSeconds, &tLocal);
    const auto nMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(tNow.time_since_epoch()).count() % 1000;
    // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    ptTime->wYear = static_cast<uint16_t>(tLocal.tm_year + 1900);
    ptTime->wMonth = static_cast<uint16_t>(tLocal.tm_mon + 1);
    ptTime->wDayOfWeek = static_cast<uint16_t>(tLocal.tm_wday);
    ptTime->wDay = static_cast<uint16_t>(tLocal.tm_mday);
    ptTime->wHour = static_cast<uint16_t>(tLocal.tm_hour);
    ptTime->wMinute = static_cast<uint16_t>(tLocal.tm_min);
    ptTime->wSecond = static_cast<uint16_t>(tLocal.tm_sec);
    ptTime->wMilliseconds = static_cast<uint16_t>(nMs);
}

LONG InterlockedIncrement(volatile LONG* pnValue)
{
    // Wraps like the 32-bit original: the new value is computed unsigned.
    const LONG nOld = std::atomic_ref<LONG>(*const_cast<LONG*>(pnValue)).fetch_add(1);
    return static_cast<LONG>(static_cast<uint32_t>(nOld) + 1u);
}

LONG InterlockedDecrement(volatile LONG* pnValue)
{
    const LONG nOld = std::atomic_ref<LONG>(*const_cast<LONG*>(pnValue)).fetch_sub(1);
    // fetch_sub yields the value before the change, so one is taken off again to answer the new
    // value.
    return static_cast<LONG>(static_cast<uint32_t>(nOld) - 1u);
}

LONG InterlockedExchange(volatile LONG* pnTarget, LONG nValue)
{
    return std::atomic_ref<LONG>(*const_cast<LONG*>(pnTarget)).exchange(nValue);
}

BOOL IsBadCodePtr(const void* pfnCode)
{
    return pfnCode == nullptr;
}

int wsprintfA(char* szBuffer, size_t nSize, const char* szFormat, ...)
{
    va_list tArgs;
    va_start(tArgs, szFormat);
    const int nWritten = wvsprintfA(szBuffer, nSize, szFormat, tArgs);
    va_end(tArgs);
    return nWritten;
}

int wvsprintfA(char* szBuffer, size_t nSize, const char* szFormat, va_list tArgs)
{
    if (szBuffer == nullptr || nSize == 0)
    {
        return 0;
    }
    const int nWritten = std::vsnprintf(szBuffer, nSize, szFormat, tArgs);
    if (nWritten < 0)
    {
        szBuffer[0] = '\0';
        return 0;
    }
    // vsnprintf answers the length the whole text would have had. A 12-character text in an 8-byte
    // buffer therefore answers 7, the characters kept before the terminator.
    return static_cast<size_t>(nWritten) < nSize ? nWritten : static_cast<int>(nSize - 1);
}
