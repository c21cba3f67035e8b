// The thin operating-system layer: locks, interlocked counters, clocks, formatting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Win32/Win32.h"

namespace
{

// Must stay even: the interlocked test gives half of the threads to counting up and half to
// counting down, and its expected sum relies on equal halves.
constexpr int sgcThreads = 4;
constexpr int sgcRounds = 20000;

// A section in zero-filled storage that was never constructed, as in a heap record.
struct SZEROEDSECTION
{
    // Only zeroed bytes exist here, no constructed object, so InitializeCriticalSection alone has
    // to make the section usable.
    SZEROEDSECTION() : pStorage(std::calloc(1, sizeof(CRITICAL_SECTION)))
    {
        ptSection = static_cast<CRITICAL_SECTION*>(pStorage);
        InitializeCriticalSection(ptSection);
    }
    // The order matters: the section is shut down, then its destructor is called by hand because
    // calloc was used instead of new, and the storage goes last.
    ~SZEROEDSECTION()
    {
        DeleteCriticalSection(ptSection);
        ptSection->~CRITICAL_SECTION();
        std::free(pStorage);
    }
    void* pStorage;
    CRITICAL_SECTION* ptSection;
};

TEST(Win32CriticalSection, RecursesInOneThreadAndExcludesOthers)
{
    SZEROEDSECTION tSection;
    CRITICAL_SECTION* ptSection = tSection.ptSection;

    // The holder may enter again (a zeroed, non-recursive mutex would hang here).
    EnterCriticalSection(ptSection);
    EnterCriticalSection(ptSection);
    {
        // A third level, entered and left by the guard's scope. It must give back exactly one
        // level; if a level were left over after the two calls below, the threads started later
        // would wait for ever.
        CCriticalSectionGuard tGuard(ptSection);
    }
    LeaveCriticalSection(ptSection);
    LeaveCriticalSection(ptSection);

    // A plain read-modify-write under the section loses no update; each
    // thread also enters twice, nested.
    int nCounter = 0;
    std::vector<std::thread> vThreads;
    for (int t = 0; t < sgcThreads; ++t)
    {
        vThreads.emplace_back(
            [ptSection, &nCounter]
            {
                for (int i = 0; i < sgcRounds; ++i)
                {
                    CCriticalSectionGuard tOuter(ptSection);
                    CCriticalSectionGuard tInner(ptSection);
                    // Read and write are separate steps on a plain int, so two threads inside at
                    // once would overwrite each other's result and the total would fall short of 4
                    // * 20000 = 80000.
                    const int nSeen = nCounter;
                    nCounter = nSeen + 1;
                }
            });
    }
    for (std::thread& tThread : vThreads)
    {
        tThread.join();
    }
    EXPECT_EQ(nCounter, sgcThreads * sgcRounds);
}

// Shows the exclusion by order instead of by a count: the value the waiter reads once inside tells
// whether it got in before or after the holder left.
TEST(Win32CriticalSection, OtherThreadWaitsUntilTheHolderLeaves)
{
    CRITICAL_SECTION tSection;
    InitializeCriticalSection(&tSection);
    std::atomic<int> nStage{0};
    // A plain int is enough, since the main thread reads it only after join.
    int nSeenInside = -1;

    EnterCriticalSection(&tSection);
    std::thread tWaiter(
        [&]
        {
            nStage = 1;
            EnterCriticalSection(&tSection); // blocks until the main thread leaves
            nSeenInside = nStage;
            LeaveCriticalSection(&tSection);
        });
    // Waits until the other thread runs; without this it might start only after the section is
    // free and nothing would be contended.
    while (nStage != 1)
    {
        std::this_thread::yield();
    }
    // Gives the waiter time to reach EnterCriticalSection. The result does not depend on it: a
    // waiter that comes late still reads 2.
    for (int i = 0; i < 1000; ++i)
    {
        std::this_thread::yield();
    }
    // Set while still holding: the waiter can only see it if it entered after us.
    nStage = 2;
    LeaveCriticalSection(&tSection);
    tWaiter.join();
    EXPECT_EQ(nSeenInside, 2);
    DeleteCriticalSection(&tSection);
}

// Increment and decrement answer the new value, while exchange answers the old one, so 5 comes
// back when -7 is stored.
TEST(Win32Interlocked, AnswersTheNewOrOldValue)
{
    volatile LONG nValue = 5;
    EXPECT_EQ(InterlockedIncrement(&nValue), 6);
    EXPECT_EQ(InterlockedDecrement(&nValue), 5);
    EXPECT_EQ(InterlockedExchange(&nValue, -7), 5);
    EXPECT_EQ(InterlockedDecrement(&nValue), -8);

    volatile LONG nMax = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&nMax), static_cast<LONG>(0x80000000u)); // wraps
    EXPECT_EQ(InterlockedDecrement(&nMax), 0x7FFFFFFF);

    volatile LONG nShared = 0;
    std::vector<std::thread> vThreads;
    for (int t = 0; t < sgcThreads; ++t)
    {
        vThreads.emplace_back(
            [&nShared, t]
            {
                for (int i = 0; i < sgcRounds; ++i)
                {
                    // Even threads add 2 in each round and odd ones take 1 away. With four threads
                    // that is 80000 - 40000 = 40000, which equals sgcThreads / 2 * sgcRounds; a
                    // lost update would shift the sum.
                    if (t % 2 == 0)
                    {
                        InterlockedIncrement(&nShared);
                        InterlockedIncrement(&nShared);
                    }
                    else
                    {
                        InterlockedDecrement(&nShared);
                    }
                }
            });
    }
    for (std::thread& tThread : vThreads)
    {
        tThread.join();
    }
    EXPECT_EQ(nShared, sgcThreads / 2 * sgcRounds);
}

// The size includes the terminator and the answer counts the characters written. "Game~12" has
// seven, so size 8 just holds it and size 7 cuts it to six.
TEST(Win32Format, WsprintfCutsAtTheBuffer)
{
    struct SCASE
    {
        size_t nSize;
        const char* szExpected;
        int nWritten;
    };
    const SCASE tCases[] = {
        {32, "Game~12", 7}, {8, "Game~12", 7}, {7, "Game~1", 6}, {2, "G", 1}, {1, "", 0},
    };
    for (const SCASE& tCase : tCases)
    {
        SCOPED_TRACE(tCase.nSize);
        // Larger than the biggest size in the table, which keeps the guard byte at szBuffer[nSize]
        // inside the array.
        char szBuffer[40];
        std::memset(szBuffer, '#', sizeof(szBuffer));
        EXPECT_EQ(wsprintfA(szBuffer, tCase.nSize, "%s~%d", "Game", 12), tCase.nWritten);
        EXPECT_STREQ(szBuffer, tCase.szExpected);
        EXPECT_EQ(szBuffer[tCase.nSize], '#') << "wrote past the buffer";
    }
    char cUntouched = '#';
    EXPECT_EQ(wsprintfA(&cUntouched, 0, "%d", 1), 0);
    EXPECT_EQ(cUntouched, '#');
    // A null buffer must be answered with 0 even when the size claims room.
    EXPECT_EQ(wsprintfA(nullptr, 16, "%d", 1), 0);
}

// Equal readings are allowed, since the loop can run many times within one millisecond.
TEST(Win32Clock, TicksAndCountersNeverGoBack)
{
    LARGE_INTEGER tFrequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&tFrequency));
    EXPECT_GT(tFrequency.QuadPart, 0);

    DWORD dwLastTick = GetTickCount();
    DWORD dwLastTime = timeGetTime();
    LARGE_INTEGER tLast{};
    QueryPerformanceCounter(&tLast);
    for (int i = 0; i < 1000; ++i)
    {
        // If the last tick was 0xFFFFFFFF and the next is 1, the unsigned difference is 2 and
        // passes. A step back by 1 gives 0xFFFFFFFF and fails.
        const DWORD dwTick = GetTickCount();
        const DWORD dwTime = timeGetTime();
        LARGE_INTEGER tNow{};
        ASSERT_TRUE(QueryPerformanceCounter(&tNow));
        // Differences as unsigned 32-bit numbers: a wrap still counts forward.
        EXPECT_LT(static_cast<DWORD>(dwTick - dwLastTick), 0x80000000u);
        EXPECT_LT(static_cast<DWORD>(dwTime - dwLastTime), 0x80000000u);
        EXPECT_GE(tNow.QuadPart, tLast.QuadPart);
        dwLastTick = dwTick;
        dwLastTime = dwTime;
        tLast = tNow;
    }

    SYSTEMTIME tTime{};
    GetLocalTime(&tTime);
    EXPECT_GE(tTime.wYear, 2000);
    EXPECT_TRUE(tTime.wMonth >= 1 && tTime.wMonth <= 12);
    EXPECT_TRUE(tTime.wDay >= 1 && tTime.wDay <= 31);
    EXPECT_LE(tTime.wDayOfWeek, 6);
    EXPECT_LE(tTime.wHour, 23);
    EXPECT_LE(tTime.wMinute, 59);
    // 60 leaves room for a leap second.
    EXPECT_LE(tTime.wSecond, 60);
    EXPECT_LE(tTime.wMilliseconds, 999);
}

TEST(Win32CodePointer, OnlyNullIsBad)
{
    EXPECT_TRUE(IsBadCodePtr(nullptr));
    // The address of a real function stands for valid code; it is never called here.
    EXPECT_FALSE(IsBadCodePtr(reinterpret_cast<const void*>(&GetTickCount)));
}

} // namespace

namespace
{

// A set clock stands still until it is advanced: 5000 + 1234 = 6234 milliseconds. The performance
// counter follows the same clock at 1000000 counts per millisecond, so its unit here is the
// nanosecond.
TEST(Win32ClockTest, EveryClockReadsTheSetClock)
{
    Win32SetClock(5000);
    EXPECT_EQ(GetTickCount(), 5000u);
    EXPECT_EQ(timeGetTime(), 5000u);
    Win32AdvanceClock(1234);
    LARGE_INTEGER tCounter{};
    QueryPerformanceCounter(&tCounter);
    EXPECT_EQ(GetTickCount(), 6234u);
    EXPECT_EQ(tCounter.QuadPart, 6234LL * 1000000);
    // The set clock is shared by the whole process, so it has to be given up before other tests
    // read the time.
    Win32UseRealClock();
    // The machine's clock moves again; advancing it does nothing.
    const DWORD dwReal = GetTickCount();
    Win32AdvanceClock(100000);
    // Had the advance counted, the difference would be at least 100000; only the few milliseconds
    // really passed may show.
    EXPECT_LT(GetTickCount() - dwReal, 100000u);
}

} // namespace
