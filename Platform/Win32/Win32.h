#pragma once
// The few operating-system calls the libraries make, as a thin layer over the
// C++ standard library.
#include <cstdarg>
#include <cstdint>
#include <mutex>

using BOOL = int;
using DWORD = uint32_t;
using LONG = int32_t;

// A rectangle by its edges.
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// A recursive lock, entered and left by the thread that holds it.
struct CRITICAL_SECTION
{
    std::recursive_mutex tMutex;
};

// Builds a fresh, unlocked section in place: the storage may be a zero-filled
// block that was never constructed (a heap record holding a section).
void InitializeCriticalSection(CRITICAL_SECTION* ptSection);
void DeleteCriticalSection(CRITICAL_SECTION* ptSection);
void EnterCriticalSection(CRITICAL_SECTION* ptSection);
// Enters when no other thread holds the section; nonzero when entered.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* ptSection);
void LeaveCriticalSection(CRITICAL_SECTION* ptSection);

// Holds a critical section for the lifetime of the guard.
class CCriticalSectionGuard
{
public:
    explicit CCriticalSectionGuard(CRITICAL_SECTION* ptSection) : m_ptSection(ptSection)
    {
        EnterCriticalSection(m_ptSection);
    }
    ~CCriticalSectionGuard() { LeaveCriticalSection(m_ptSection); }
    CCriticalSectionGuard(const CCriticalSectionGuard&) = delete;
    CCriticalSectionGuard& operator=(const CCriticalSectionGuard&) = delete;

private:
    CRITICAL_SECTION* m_ptSection;
};

// Milliseconds since an arbitrary start (wraps like the 32-bit original).
// GetTickCount, timeGetTime and QueryPerformanceCounter read one clock: the
// steady clock of the machine, or a set clock that only moves when told to.
DWORD GetTickCount();
DWORD timeGetTime();

// Millisecond ticks wrap at 2^32: compare them only through these two, which
// work on the unsigned difference and so hold across the wrap (and across the
// 2^31 jump a signed comparison would break on).
constexpr DWORD TickElapsed(DWORD nNow, DWORD nSince)
{
    return nNow - nSince;
}
// True once nNow is at or past nDue (within 2^31 ms either side).
constexpr bool TickReached(DWORD nNow, DWORD nDue)
{
    return static_cast<int32_t>(nNow - nDue) >= 0;
}

// Stops the clock at the given millisecond reading; from then on it moves
// only through Win32AdvanceClock (tests run frames and timeouts with it).
void Win32SetClock(DWORD dwMilliseconds);
void Win32AdvanceClock(DWORD dwMilliseconds);
// Back to the machine's clock.
void Win32UseRealClock();

struct LARGE_INTEGER
{
    int64_t QuadPart;
};
BOOL QueryPerformanceCounter(LARGE_INTEGER* ptCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* ptFrequency);

struct SYSTEMTIME
{
    uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
void GetLocalTime(SYSTEMTIME* ptTime);

LONG InterlockedIncrement(volatile LONG* pnValue);
LONG InterlockedDecrement(volatile LONG* pnValue);
LONG InterlockedExchange(volatile LONG* pnTarget, LONG nValue);

// Nonzero when the pointer cannot be called. On this platform only null is
// known to be bad.
BOOL IsBadCodePtr(const void* pfnCode);

// Bounded printf into a caller buffer of nSize bytes; returns the characters written.
int wsprintfA(char* szBuffer, size_t nSize, const char* szFormat, ...) __attribute__((format(printf, 3, 4)));
// The same with the arguments as a list.
int wvsprintfA(char* szBuffer, size_t nSize, const char* szFormat, va_list tArgs)
    __attribute__((format(printf, 3, 0)));
