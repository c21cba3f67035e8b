// The client-command dispatcher: command numbers, the mode gate, the sizes of
// every command and the game's last-input time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaGame/UNIT/ServerUnitFixture.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Win32/Win32.h"

namespace
{

using katest::ServerUnitFixture;

// Feeds hand-built byte messages to PlayerMsgDispatch and checks the code it returns, and in two
// tests also the player's place or the game's dwLastInputTime. The dispatcher tests run the same
// path: PlayerIn puts a player in a mode, Message builds a zero-filled command, and Send hands it
// over. The answer 3 stands for a refused command and 0 for one gated or ignored. The expected
// sizes and answers are tables kept here, separate from the dispatcher's chart. The last test
// needs no game and checks the chart's rows by themselves.
constexpr int32_t kUninterruptible = -1; // standing, with state 54

// Whatever a handler reads after the command byte, such as a coordinate or an id, is zero. Size 0
// gives an empty vector, in which the command number is lost.
std::vector<uint8_t> Message(int32_t bCmd, int32_t nSize)
{
    std::vector<uint8_t> vMessage(static_cast<size_t>(nSize), 0);
    if (nSize > 0)
    {
        vMessage[0] = static_cast<uint8_t>(bCmd);
    }
    return vMessage;
}

class PlrMsgTest : public ServerUnitFixture
{
protected:
    // The parameter takes real modes as well as kUninterruptible, so that constant must differ
    // from the PMODE values. This helper sets the state but does not clear it, and in that branch
    // nMode stays as Player() left it.
    HUNIT PlayerIn(int32_t nMode)
    {
        HUNIT hPlayer = Player();
        if (nMode == kUninterruptible)
        {
            StatsSetState(hPlayer, STATE_UNINTERRUPTABLE, 1);
        }
        else
        {
            hPlayer->nMode = nMode;
        }
        return hPlayer;
    }
    int32_t Send(HUNIT hPlayer, const std::vector<uint8_t>& vMessage)
    {
        // An empty vector may return a null or a non-null data(), so the null pointer is chosen
        // outright for size 0.
        return PlayerMsgDispatch(m_ptGame, hPlayer, vMessage.empty() ? nullptr : vMessage.data(),
                                 static_cast<int32_t>(vMessage.size()));
    }
};

// Whether a handler ran is seen from its size check: a command sent with a
// size no row accepts answers 3 from its handler and 0 from the gate.
TEST_F(PlrMsgTest, CommandNumbersGateAndHandlers)
{
    struct Case
    {
        const char* szWhat;
        int32_t nMode;
        int32_t bCmd;
        int32_t nSize;
        int32_t nResult;
    };
    // Pairs of rows show that the gate comes before the size check: command 1 with 4 bytes answers
    // 3 from a standing player but 0 from a dead one. Likewise command 65 with 2 bytes answers 3
    // when dead, and 0 when dying or standing. The gate also comes before a fixed answer: 82 gives
    // 0 while dying, though a standing player gets 3.
    const Case tCases[] = {
        {"empty message", PMODE_NEUTRAL, 0, 0, 3},
        {"command 0", PMODE_NEUTRAL, 0, 1, 3},
        {"command 102", PMODE_NEUTRAL, 102, 1, 3},
        {"command 255", PMODE_NEUTRAL, 255, 1, 3},
        {"empty row 43, one byte", PMODE_NEUTRAL, 43, 1, 3},
        {"empty row 43, nine bytes", PMODE_NEUTRAL, 43, 9, 3},
        {"walk of 4 bytes", PMODE_NEUTRAL, 1, 4, 3},
        {"walk of 5 bytes to a far point", PMODE_NEUTRAL, 1, 5, 1},
        {"walk of 6 bytes", PMODE_NEUTRAL, 1, 6, 3},
        {"walk while dead", PMODE_DEAD, 1, 5, 0},
        {"walk while dead, wrong size: gated", PMODE_DEAD, 1, 4, 0},
        {"revive while dead reaches the handler", PMODE_DEAD, 65, 2, 3},
        {"revive while dead", PMODE_DEAD, 65, 1, 0},
        {"revive while dying is gated", PMODE_DEATH, 65, 2, 0},
        {"revive while standing is gated", PMODE_NEUTRAL, 65, 2, 0},
        {"overhead text while dead reaches the handler", PMODE_DEAD, 20, 3, 3},
        {"chat while dead reaches the handler", PMODE_DEAD, 21, 4, 3},
        {"skill selection while dead reaches the handler", PMODE_DEAD, 60, 8, 3},
        {"walk to a unit while uninterruptible", kUninterruptible, 2, 9, 0},
        {"walk to a unit while uninterruptible, wrong size: gated", kUninterruptible, 2, 8, 0},
        {"rejected 44", PMODE_NEUTRAL, 44, 30, 3},
        {"ignored 46", PMODE_NEUTRAL, 46, 30, 0},
        {"rejected 82 while dying is gated", PMODE_DEATH, 82, 1, 0},
        {"ignored 67 while dead", PMODE_DEAD, 67, 1, 0},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        HUNIT hPlayer = PlayerIn(tCase.nMode);
        EXPECT_EQ(Send(hPlayer, Message(tCase.bCmd, tCase.nSize)), tCase.nResult);
    }
}

TEST_F(PlrMsgTest, ADeadPlayerSendingAWalkDoesNotMove)
{
    HUNIT hPlayer = PlayerIn(PMODE_DEAD);
    // The position is read before the send, so that the answer 0 is backed by an unchanged place
    // and mode.
    const int32_t nX = UnitGetPosX(hPlayer);
    const int32_t nY = UnitGetPosY(hPlayer);
    EXPECT_EQ(Send(hPlayer, Message(1, 5)), 0);
    EXPECT_EQ(hPlayer->nMode, PMODE_DEAD);
    EXPECT_EQ(UnitGetPosX(hPlayer), nX);
    EXPECT_EQ(UnitGetPosY(hPlayer), nY);
}

TEST_F(PlrMsgTest, LastInputTimeKeepsZeroAndOneAndTakesTheClockOtherwise)
{
    // The clock is set before dwNow is read, so that the time the dispatcher stores can be
    // compared exactly.
    Win32SetClock(123'000'000);
    HUNIT hPlayer = PlayerIn(PMODE_NEUTRAL);
    const uint32_t dwNow = PaluGetTime();
    struct Case
    {
        uint32_t dwBefore;
        int32_t nSize;
        uint32_t dwAfter;
    };
    // 0 and 1 are kept, while 7 stands for the other values and is replaced by the clock. The same
    // three starts are repeated with 4 bytes, which shows that a malformed walk counts as input
    // too.
    const Case tCases[] = {{0, 5, 0}, {1, 5, 1}, {7, 5, dwNow}, {0, 4, 0}, {1, 4, 1}, {7, 4, dwNow}};
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(testing::Message() << "before " << tCase.dwBefore << " size " << tCase.nSize);
        // Set again for each row, because a row starting from 7 leaves the clock's time behind.
        m_ptGame->dwLastInputTime = tCase.dwBefore;
        // An all-zero walk names a far point, which is ignored.
        const int32_t nResult = Send(hPlayer, Message(1, tCase.nSize));
        EXPECT_EQ(nResult, tCase.nSize == 5 ? 1 : 3);
        EXPECT_EQ(m_ptGame->dwLastInputTime, tCase.dwAfter);
    }
    // The checks in the loop are EXPECTs, so a failed one still gets here. A failing ASSERT would
    // return first and leave the clock set.
    Win32UseRealClock();
}

// The sizes each command takes, written out here: {command, smallest,
// largest}, -1 for no upper bound; empty rows are absent.
struct SizeRule
{
    int32_t bCmd;
    int32_t nMin;
    int32_t nMax;
};
constexpr int32_t kAny = -1;
// Command 65 has a size but no row: a standing player's 65 is gated and answers 0 at a wrong size
// too, so CommandNumbersGateAndHandlers covers it. The other numbers up to 101 that are absent
// belong to FixedAnswersHoldWhateverTheSize.
const SizeRule kSizes[] = {
    {1, 5, 5},    {2, 9, 9},  {3, 5, 5},    {4, 9, 9},    {5, 5, 5},    {6, 9, 9},    {7, 9, 9},
    {8, 5, 5},    {9, 9, 9},  {10, 9, 9},   {11, 1, 1},   {12, 5, 5},   {13, 9, 9},   {14, 9, 9},
    {15, 5, 5},   {16, 9, 9}, {17, 9, 9},   {18, 1, 1},   {19, 9, 9},   {20, 4, 275}, {21, 5, kAny},
    {22, 13, 13}, {23, 5, 5}, {24, 17, 17}, {25, 5, 5},   {26, 9, 9},   {27, 9, 9},   {28, 3, 3},
    {29, 9, 9},   {30, 9, 9}, {31, 17, 17}, {32, 13, 13}, {33, 9, 9},   {34, 5, 5},   {35, 9, 9},
    {36, 5, 5},   {37, 9, 9}, {38, 13, 13}, {39, 9, 9},   {40, 9, 9},   {41, 9, 9},   {42, 9, 9},
    {47, 9, 9},   {48, 9, 9}, {49, 9, 9},   {50, 17, 17}, {51, 17, 17}, {52, 5, 5},   {53, 17, 17},
    {54, 9, 9},   {55, 5, 5}, {56, 13, 13}, {57, 5, 5},   {58, 3, 3},   {59, 3, 3},   {60, 9, 9},
    {61, 5, 5},   {62, 5, 5}, {63, 3, 3},   {64, 1, 1},   {68, 17, 17}, {69, 9, 9},   {70, 13, 13},
    {71, 13, 13}, {72, 1, 1}, {73, 9, 9},   {75, 9, 9},   {76, 5, 5},   {77, 3, 3},   {79, 7, 7},
    {80, 9, 9},   {81, 9, 9}, {83, 1, 1},   {84, 1, 1},   {88, 3, 3},   {89, 17, 17}, {93, 7, 7},
    {94, 6, 6},   {95, 5, 5}, {96, 1, 1},   {97, 3, 3},   {98, 5, 5},   {99, 5, 5},
};

// What an all-zero message of the right size answers where what it names
// is refused (no stat point, no skill 0 of the class or with owner 0, not
// busy, no unit or item 0, no gold of unit 0; the hireling's items and its
// resurrection outside an expansion game); -1 for the other commands,
// which may ignore or refuse it but never take it as malformed.
int32_t ZeroMessageAnswer(int32_t bCmd)
{
    struct Answer
    {
        int32_t bCmd;
        int32_t nResult;
    };
    // Commands such as 59 and 60 answer 3 because of what the zeros name, not because of their
    // size. Without a row here they would fail the check that a right size does not answer 3.
    constexpr Answer kAnswers[] = {{58, 2}, {59, 3}, {60, 3}, {72, 2}, {75, 1}, {76, 1},
                                   {80, 3}, {81, 3}, {96, 3}, {97, 3}, {98, 3}};
    for (const Answer& tAnswer : kAnswers)
    {
        if (tAnswer.bCmd == bCmd)
        {
            return tAnswer.nResult;
        }
    }
    return -1;
}

// Command 58 must answer exactly 2, while command 1, which has no listed answer, may return
// anything but 3.
void ExpectRightSizeAnswer(int32_t bCmd, int32_t nResult)
{
    const int32_t nAnswer = ZeroMessageAnswer(bCmd);
    if (nAnswer >= 0)
    {
        EXPECT_EQ(nResult, nAnswer);
    }
    else
    {
        EXPECT_NE(nResult, 3);
    }
}

TEST_F(PlrMsgTest, EveryCommandTakesItsSizeAndRefusesOneMoreOrLess)
{
    // One player takes all the commands in turn, so whatever an accepted command does to him is
    // still in force for the next row.
    HUNIT hPlayer = PlayerIn(PMODE_NEUTRAL);
    for (const SizeRule& tRule : kSizes)
    {
        SCOPED_TRACE(testing::Message() << "command " << tRule.bCmd);
        ExpectRightSizeAnswer(tRule.bCmd, Send(hPlayer, Message(tRule.bCmd, tRule.nMin)));
        // For a one-byte command such as 11 this sends an empty message, which is refused without
        // any command number.
        EXPECT_EQ(Send(hPlayer, Message(tRule.bCmd, tRule.nMin - 1)), 3);
        if (tRule.nMax != kAny)
        {
            // Command 20 is tried at 4 and 275, which fit, and at 3 and 276, which do not. Where
            // both bounds are equal the same size is sent twice.
            ExpectRightSizeAnswer(tRule.bCmd, Send(hPlayer, Message(tRule.bCmd, tRule.nMax)));
            EXPECT_EQ(Send(hPlayer, Message(tRule.bCmd, tRule.nMax + 1)), 3);
        }
        else
        {
            // 300 lies above 275, the largest upper bound in the table.
            ExpectRightSizeAnswer(tRule.bCmd, Send(hPlayer, Message(tRule.bCmd, 300)));
        }
    }
}

TEST_F(PlrMsgTest, FixedAnswersHoldWhateverTheSize)
{
    HUNIT hPlayer = PlayerIn(PMODE_NEUTRAL);
    // Size 0 is left out because such a message carries no command number.
    for (const int32_t nSize : {1, 2, 9, 300})
    {
        SCOPED_TRACE(testing::Message() << "size " << nSize);
        for (const int32_t bCmd : {44, 45, 82, 0, 43, 74, 78, 85, 86, 87, 90, 91, 92})
        {
            EXPECT_EQ(Send(hPlayer, Message(bCmd, nSize)), 3) << "command " << bCmd;
        }
        for (const int32_t bCmd : {46, 66, 67, 100, 101})
        {
            EXPECT_EQ(Send(hPlayer, Message(bCmd, nSize)), 0) << "command " << bCmd;
        }
    }
}

// Properties of the chart's rows: slot 0 empty, every row either empty or
// with a handler and a sane size rule, and the chart's size is the one named.
TEST(PlrMsgChartTest, RowsAreWellFormed)
{
    const auto& tChart = PlrMsgGetChart();
    // An ASSERT, since the next line indexes the chart and must not run on an empty one.
    ASSERT_EQ(tChart.size(), static_cast<size_t>(PLRMSG_CHART_SIZE));
    EXPECT_EQ(tChart[0].pfnProcess, nullptr);
    for (size_t i = 1; i < tChart.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "row " << i);
        const SPLRMSGROW& tRow = tChart[i];
        if (tRow.pfnProcess == nullptr)
        {
            continue;
        }
        EXPECT_GE(tRow.nMinSize, 0);
        // The marker for no upper bound is tested first, because it is not a size to be compared
        // with the minimum.
        EXPECT_TRUE(tRow.nMaxSize == PLRMSG_ANY_SIZE || tRow.nMaxSize >= tRow.nMinSize);
        // A minimum of 0 has no smaller size to try.
        if (tRow.nMinSize > 0)
        {
            EXPECT_FALSE(PlrMsgSizeFits(tRow, tRow.nMinSize - 1));
        }
        // Both bounds are inclusive: a row of 5 to 5 must accept 5 and refuse 4 and 6.
        EXPECT_TRUE(PlrMsgSizeFits(tRow, tRow.nMinSize));
        if (tRow.nMaxSize != PLRMSG_ANY_SIZE)
        {
            EXPECT_FALSE(PlrMsgSizeFits(tRow, tRow.nMaxSize + 1));
        }
    }
}

} // namespace
