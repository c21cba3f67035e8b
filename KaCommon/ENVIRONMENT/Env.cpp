// Environment cycles: each act's time runs through a 360-degree day split
// into six cycles by a cycle table; the light of the act follows the time.
#include "KaCommon/ENVIRONMENT/Env.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"

namespace
{

// One row of a cycle table: where the cycle starts and the colour it has there. During the cycle
// the colour blends towards that of the next row.
struct SCYCLEDEF
{
    int32_t nStart; // degrees
    // Reported to callers by EnvGetCycleAngle; in the normal table the value 2 also makes time run
    // faster.
    int32_t nValue;
    uint8_t bRed;
    uint8_t bGreen;
    uint8_t bBlue;
};

using CYCLETABLE = std::array<SCYCLEDEF, NUM_CYCLES>;

// Indexed by nCycle, so the row order is the order in which cycles follow each other. The row at 0
// degrees is index 2, not index 0.
constexpr CYCLETABLE sgcNormalCycles = {{
    {320, 3, 125, 144, 243},
    {340, 3, 208, 184, 131},
    {0, 0, 255, 255, 255},
    {160, 1, 255, 255, 255},
    {180, 1, 194, 152, 193},
    {200, 2, 125, 144, 243},
}};
// Colours for this table are chosen by act in sEnvUpdateColour, whether or not bSpecial is set;
// sEnvCurrentTable does not return it.
constexpr CYCLETABLE sgcSiegeCycles = {{
    {340, 3, 243, 70, 243},
    {350, 3, 208, 184, 131},
    {0, 0, 255, 20, 20},
    {180, 1, 255, 255, 30},
    {190, 1, 20, 152, 193},
    {200, 2, 125, 144, 243},
}};
// Here the row at 0 degrees is index 1, so an index does not mean the same angle as in the normal
// table.
constexpr CYCLETABLE sgcSpecialCycles = {{
    {300, 3, 0, 30, 243},
    {0, 0, 0, 30, 244},
    {60, 1, 0, 30, 243},
    {120, 2, 0, 30, 243},
    {180, 2, 0, 30, 244},
    {240, 2, 0, 30, 243},
}};

// Time units per degree, indexed by nLengthIndex. A full day is 360 times this: 46080, 1440 or
// 2880 units.
constexpr std::array<int32_t, 3> sgcLengths = {128, 4, 8};
constexpr int32_t sgcDegrees = 360;
constexpr int32_t sgcReportAngle = 16;
constexpr int32_t sgcNightValue = 2;
constexpr int32_t sgcStartCycle = 2;
// Act index 3 is the siege act with its own colours and fast time; act index
// 2 runs its nights faster; act index 4 has a dimmer sun.
constexpr int32_t sgcSiegeAct = 3;
constexpr int32_t sgcJungleAct = 2;
constexpr int32_t sgcLastAct = 4;
constexpr int32_t sgcBrightIntensity = 200;
constexpr int32_t sgcSpecialIntensity = 32;

// Asserts the act but not its environment, which may be null; the callers test the result.
SENVIRONMENT* sEnvGet(SACT* ptAct)
{
    PALU_ASSERT(ptAct);
    return DungeonGetActEnvironment(ptAct);
}

// Goes by the bSpecial stored in the record, so a change of mode must be stored before anything
// that reads a row through here.
const CYCLETABLE& sEnvCurrentTable(const SENVIRONMENT* ptEnv)
{
    return ptEnv->bSpecial ? sgcSpecialCycles : sgcNormalCycles;
}

int32_t sEnvNextCycle(int32_t nCycle)
{
    return nCycle + 1 >= NUM_CYCLES ? 0 : nCycle + 1;
}

// Moves time on by one update and enters the next cycle once its start is passed. In normal mode
// an update adds 1 unit, 2 in the night cycle, 10 in the night cycle of act index 2, and 16
// throughout the siege act. At 128 units per degree the night from 200 to 320 degrees is 15360
// units, about 7680 updates at 2 units or 1536 at 10.
void sEnvAdvanceTime(SENVIRONMENT* ptEnv, int32_t nAct)
{
    ++ptEnv->nTime;
    if (!ptEnv->bSpecial)
    {
        if (nAct == sgcSiegeAct)
        {
            ptEnv->nTime += 15;
        }
        else if (sgcNormalCycles[static_cast<size_t>(ptEnv->nCycle)].nValue == sgcNightValue)
        {
            ptEnv->nTime += nAct == sgcJungleAct ? 9 : 1;
        }
    }
    if (ptEnv->nTime >= ptEnv->nLength * sgcDegrees)
    {
        ptEnv->nTime = 0;
    }
    const int32_t nNext = sEnvNextCycle(ptEnv->nCycle);
    const CYCLETABLE& tStarts = !ptEnv->bSpecial      ? sgcNormalCycles
                                : nAct == sgcSiegeAct ? sgcSiegeCycles
                                                      : sgcSpecialCycles;
    // The test is strict, so a time exactly on the next start stays in the current cycle. From
    // normal cycle 2 at length 128 the start is 160 * 128 = 20480: the change comes at 20481.
    if (ptEnv->nTime > tStarts[static_cast<size_t>(nNext)].nStart * ptEnv->nLength)
    {
        const SCYCLEDEF& tNext = sEnvCurrentTable(ptEnv)[static_cast<size_t>(nNext)];
        ptEnv->nCycle = nNext;
        ptEnv->nValue = tNext.nValue;
        // Time snaps to the start of the new cycle, so any overshoot from a fast step is dropped.
        ptEnv->nTime = tNext.nStart * ptEnv->nLength;
    }
}

// Has three modes: a slow drift to a level's target in the siege act, a fade to a fixed value in
// special mode, and otherwise the height of the sun. Only the last one writes the sun vector; the
// earlier returns leave it as it was.
void sEnvUpdateIntensity(SENVIRONMENT* ptEnv, LEVELID eLevelId, int32_t nAct)
{
    if (nAct == sgcSiegeAct)
    {
        int32_t nTarget = 16;
        switch (eLevelId)
        {
        case LEVEL_ASHEN_GATE:
            nTarget = 128;
            break;
        case LEVEL_CINDER_PLAINS:
            nTarget = 64;
            break;
        case LEVEL_SLAG_VALLEY:
            nTarget = 56;
            break;
        case LEVEL_RIVER_OF_ASH:
            nTarget = 48;
            break;
        default:
            break;
        }
        // One step per call, so the change between levels is gradual: going from 128 to the
        // default 16 takes 112 calls.
        if (ptEnv->nIntensity < nTarget)
        {
            ++ptEnv->nIntensity;
        }
        if (ptEnv->nIntensity > nTarget)
        {
            --ptEnv->nIntensity;
        }
        if (ptEnv->nIntensity == 0)
        {
            ptEnv->nIntensity = nTarget;
        }
        return;
    }
    if (ptEnv->bSpecial)
    {
        // Fades down by 8 per call but jumps up at once. From 255 it takes 28 steps to reach 31,
        // and the next call sets 32.
        if (ptEnv->nIntensity > sgcSpecialIntensity)
        {
            ptEnv->nIntensity -= 8;
        }
        else if (ptEnv->nIntensity < sgcSpecialIntensity)
        {
            ptEnv->nIntensity = sgcSpecialIntensity;
        }
        return;
    }
    if (eLevelId == LEVEL_SUMMIT_HALLS)
    {
        ptEnv->nIntensity = sgcBrightIntensity;
        return;
    }
    // nTime / nLength is the angle in degrees, here turned into radians. At 0 degrees the sun
    // vector is (-1, 0, 0), at 90 degrees about (0, 0, 1).
    const double dAngle = (static_cast<double>(ptEnv->nTime) / static_cast<double>(ptEnv->nLength)) *
                          (1.0 / 180.0) * std::numbers::pi;
    ptEnv->fSunX = static_cast<float>(-std::cos(dAngle));
    double dSine = std::sin(dAngle);
    if (ptEnv->nTime >= ptEnv->nLength * 180)
    {
        // Halving the negative half of the sine keeps the night from going dark: at 270 degrees
        // the intensity is 128 - 64 = 64 instead of 0.
        dSine /= 2.0;
    }
    ptEnv->fSunZ = static_cast<float>(dSine);
    ptEnv->fSunY = 0.0F;
    int32_t nIntensity = static_cast<int32_t>(ptEnv->fSunZ * 128.0F + 128.0F + 0.5F);
    if (nIntensity <= 0)
    {
        nIntensity = 0;
    }
    // At 90 degrees the formula gives 256, so the cap decides: 255, or 170 in the last act.
    const int32_t nMax = nAct == sgcLastAct ? 170 : 255;
    ptEnv->nIntensity = nIntensity > nMax ? nMax : nIntensity;
}

// Expects a fraction from 0 to 1, since the result is cut to its low eight bits and not clamped.
// From 125 to 208 at 0.5 the step is 41.5 + 0.5 = 42, giving 167.
uint8_t sEnvBlend(uint8_t bFrom, uint8_t bTo, double dFraction)
{
    const auto nStep =
        static_cast<int32_t>(dFraction * (static_cast<int32_t>(bTo) - static_cast<int32_t>(bFrom)) + 0.5);
    return static_cast<uint8_t>(static_cast<uint32_t>(bFrom + nStep) & 0xFF);
}

// Blends by how far time has come between the two starts. In normal cycle 3 at 170 degrees the
// fraction is 0.5, so white on its way to (194, 152, 193) gives (225, 204, 225).
void sEnvUpdateColour(SENVIRONMENT* ptEnv, int32_t nAct)
{
    const CYCLETABLE& tTable = nAct == sgcSiegeAct ? sgcSiegeCycles : sEnvCurrentTable(ptEnv);
    const SCYCLEDEF& tCur = tTable[static_cast<size_t>(ptEnv->nCycle)];
    const SCYCLEDEF& tNext = tTable[static_cast<size_t>(sEnvNextCycle(ptEnv->nCycle))];
    const int32_t nFrom = tCur.nStart * ptEnv->nLength;
    const int32_t nSpan = tNext.nStart * ptEnv->nLength - nFrom;
    // A span of 0 cannot happen with the tables above; guard the division.
    const double dFraction = nSpan != 0 ? static_cast<double>(ptEnv->nTime - nFrom) / nSpan : 0.0;
    ptEnv->bRed = sEnvBlend(tCur.bRed, tNext.bRed, dFraction);
    ptEnv->bGreen = sEnvBlend(tCur.bGreen, tNext.bGreen, dFraction);
    ptEnv->bBlue = sEnvBlend(tCur.bBlue, tNext.bBlue, dFraction);
}

// Lets the callers work without a room: a null room counts as LEVEL_ID_NONE.
LEVELID sEnvRoomLevel(HROOM hRoom)
{
    return hRoom != nullptr ? DungeonGetRoomLevelId(hRoom) : LEVEL_ID_NONE;
}

// The light of the room's level, with the fixed colour of level 120.
void sEnvUpdateLight(SENVIRONMENT* ptEnv, HROOM hRoom)
{
    const LEVELID eLevelId = sEnvRoomLevel(hRoom);
    const int32_t nAct = DrlgGetActNum(eLevelId);
    sEnvUpdateIntensity(ptEnv, eLevelId, nAct);
    sEnvUpdateColour(ptEnv, nAct);
    // Must follow sEnvUpdateColour, which writes the same three fields.
    if (eLevelId == LEVEL_SUMMIT_HALLS)
    {
        ptEnv->bRed = 245;
        ptEnv->bGreen = 240;
        ptEnv->bBlue = 255;
    }
}

// Puts the record at the start of its current cycle. nCycle, nLength and bSpecial must already
// hold their new values, as all three go into the result.
void sEnvTakeEntry(SENVIRONMENT* ptEnv)
{
    const SCYCLEDEF& tEntry = sEnvCurrentTable(ptEnv)[static_cast<size_t>(ptEnv->nCycle)];
    ptEnv->nValue = tEntry.nValue;
    ptEnv->nTime = tEntry.nStart * ptEnv->nLength;
}

} // namespace

SENVIRONMENT* EnvAlloc(HPALUPOOL hPool)
{
    auto* ptEnv =
        static_cast<SENVIRONMENT*>(PaluAllocPoolMemory(hPool, sizeof(SENVIRONMENT), __FILE__, __LINE__));
    PALU_ASSERT(ptEnv);
    // Cycle and length come first because sEnvTakeEntry derives the time from them, and the
    // intensity and colour below are then computed from that time.
    ptEnv->nCycle = sgcStartCycle;
    ptEnv->nLength = sgcLengths[0];
    sEnvTakeEntry(ptEnv);
    sEnvUpdateIntensity(ptEnv, LEVEL_ID_NONE, 0);
    sEnvUpdateColour(ptEnv, 0);
    ptEnv->dwCreateTick = GetTickCount();
    return ptEnv;
}

// A null record is ignored. The pool must be the one given to EnvAlloc.
void EnvFree(HPALUPOOL hPool, SENVIRONMENT* ptEnvironment)
{
    if (ptEnvironment != nullptr)
    {
        PaluFreePoolMemory(hPool, ptEnvironment, __FILE__, __LINE__);
    }
}

// Advances time only; intensity and colour stay as they are. Answers 1 when there is something to
// report: a new cycle, a new value, or an angle far enough from the last reported one.
BOOL EnvUpdate(SACT* ptAct, int32_t nAct)
{
    SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    if (ptEnv == nullptr)
    {
        return 0;
    }
    const int32_t nValue = ptEnv->nValue;
    const int32_t nCycle = ptEnv->nCycle;
    sEnvAdvanceTime(ptEnv, nAct);
    if (ptEnv->nLength != 0)
    {
        const int32_t nAngle = ptEnv->nTime / ptEnv->nLength;
        // Whole degrees are compared strictly, so a report needs a difference of 17. At 128 units
        // per degree and 1 unit per update that is about 2176 updates.
        if (std::abs(nAngle - ptEnv->nLastAngle) > sgcReportAngle)
        {
            ptEnv->nLastAngle = nAngle;
            return 1;
        }
    }
    return nValue != ptEnv->nValue || nCycle != ptEnv->nCycle;
}

// Takes the act from the room's level and also refreshes the light. Only a changed value is
// reported: going from normal cycle 3 to 4 keeps the value 1 and answers 0, where EnvUpdate
// answers 1.
BOOL EnvUpdateWithRoom(SACT* ptAct, HROOM hRoom)
{
    SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    if (ptEnv == nullptr)
    {
        return 0;
    }
    const int32_t nValue = ptEnv->nValue;
    sEnvAdvanceTime(ptEnv, DrlgGetActNum(sEnvRoomLevel(hRoom)));
    sEnvUpdateLight(ptEnv, hRoom);
    return nValue != ptEnv->nValue;
}

// Returns the cycle's value and stores the angle in whole degrees; pnAngle may be null. Time 20480
// at length 128 gives 160.
int32_t EnvGetCycleAngle(SACT* ptAct, int32_t* pnAngle)
{
    const SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    int32_t nAngle = 0;
    int32_t nValue = 0;
    if (ptEnv != nullptr)
    {
        nAngle = ptEnv->nLength != 0 ? ptEnv->nTime / ptEnv->nLength : 0;
        nValue = ptEnv->nValue;
    }
    if (pnAngle != nullptr)
    {
        *pnAngle = nAngle;
    }
    return nValue;
}

// The time is in raw units, so it means an angle only together with EnvGetCycleLength. All three
// pointers are written without a test.
void EnvGetState(SACT* ptAct, int32_t* pnCycle, int32_t* pnTime, BOOL* pbSpecial)
{
    const SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    *pnCycle = ptEnv != nullptr ? ptEnv->nCycle : 0;
    *pnTime = ptEnv != nullptr ? ptEnv->nTime : 0;
    *pbSpecial = ptEnv != nullptr ? ptEnv->bSpecial : 0;
}

int32_t EnvGetCycle(SACT* ptAct)
{
    const SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    return ptEnv != nullptr ? ptEnv->nCycle : 0;
}

int32_t EnvGetIntensity(SACT* ptAct)
{
    const SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    return ptEnv != nullptr ? ptEnv->nIntensity : 0;
}

// Without an environment the outputs are left untouched, unlike EnvGetState, which writes zeros;
// the caller should set them beforehand.
void EnvGetColour(SACT* ptAct, uint8_t* pbRed, uint8_t* pbGreen, uint8_t* pbBlue)
{
    const SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    if (ptEnv == nullptr)
    {
        return;
    }
    *pbRed = ptEnv->bRed;
    *pbGreen = ptEnv->bGreen;
    *pbBlue = ptEnv->bBlue;
}

// Leaves the outputs alone without an environment. The vector dates from the last intensity update
// in normal mode.
void EnvGetLightVector(SACT* ptAct, float* pfX, float* pfY, float* pfZ, int32_t* pnW)
{
    const SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    if (ptEnv == nullptr)
    {
        return;
    }
    *pfX = ptEnv->fSunX;
    *pfY = ptEnv->fSunY;
    *pfZ = ptEnv->fSunZ;
    *pnW = 0;
}

// The length of one degree in time units, not of a cycle or a day.
int32_t EnvGetCycleLength(SACT* ptAct)
{
    const SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    return ptEnv != nullptr ? ptEnv->nLength : 0;
}

uint32_t EnvGetReserved(SACT* ptAct)
{
    const SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    return ptEnv != nullptr ? ptEnv->dwReserved : 0;
}

// nTime is in time units, not degrees, and matters mainly in normal mode: special mode replaces it
// with the start of the chosen row.
void EnvSetCycle(SACT* ptAct, HROOM hRoom, int32_t nIndex, int32_t nTime, BOOL bSpecial)
{
    SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    PALU_ASSERT(nIndex >= 0);
    PALU_ASSERT(nIndex < NUM_CYCLES);
    const int32_t nAngle = nTime;
    PALU_ASSERT(nAngle >= 0);
    if (ptEnv == nullptr)
    {
        return;
    }
    const LEVELID eLevelId = sEnvRoomLevel(hRoom);
    const int32_t nAct = DrlgGetActNum(eLevelId);
    ptEnv->nCycle = nIndex;
    ptEnv->nTime = nTime > ptEnv->nLength * sgcDegrees ? 0 : nTime;
    // Picks the table by the argument, because the record still holds the previous bSpecial at
    // this point.
    ptEnv->nValue = (bSpecial ? sgcSpecialCycles : sgcNormalCycles)[static_cast<size_t>(nIndex)].nValue;
    // Still runs in the previous mode. Entering special mode from normal with nTime 0, outside the
    // siege act and LEVEL_SUMMIT_HALLS, this sets 128 and the second call below lowers it to 120.
    sEnvUpdateIntensity(ptEnv, eLevelId, nAct);
    ptEnv->bSpecial = bSpecial;
    // Only special mode recomputes the colour here. In normal mode the blended colour waits for
    // the next call that runs sEnvUpdateLight, such as EnvUpdateWithRoom.
    if (bSpecial)
    {
        sEnvTakeEntry(ptEnv);
        sEnvUpdateIntensity(ptEnv, eLevelId, nAct);
        sEnvUpdateColour(ptEnv, nAct);
    }
    // Comes last so that the fixed colour replaces the one blended above.
    if (eLevelId == LEVEL_SUMMIT_HALLS)
    {
        ptEnv->bRed = 245;
        ptEnv->bGreen = 240;
        ptEnv->bBlue = 255;
    }
}

void EnvNextCycle(SACT* ptAct, HROOM hRoom)
{
    SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    if (ptEnv == nullptr)
    {
        return;
    }
    ptEnv->nCycle = sEnvNextCycle(ptEnv->nCycle);
    sEnvTakeEntry(ptEnv);
    sEnvUpdateLight(ptEnv, hRoom);
}

// Steps the length through 128, 4, 8 and back to 128, keeping the cycle.
void EnvNextCycleSpeed(SACT* ptAct, HROOM hRoom)
{
    SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    if (ptEnv == nullptr)
    {
        return;
    }
    ptEnv->nLengthIndex =
        ptEnv->nLengthIndex + 1 >= static_cast<int32_t>(sgcLengths.size()) ? 0 : ptEnv->nLengthIndex + 1;
    ptEnv->nLength = sgcLengths[static_cast<size_t>(ptEnv->nLengthIndex)];
    // Time has to be rebuilt because its unit changed: 20480 is 160 degrees at length 128 but
    // would be 5120 degrees at length 4.
    sEnvTakeEntry(ptEnv);
    sEnvUpdateLight(ptEnv, hRoom);
}

void EnvSetSpecialCycles(SACT* ptAct)
{
    SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    if (ptEnv != nullptr)
    {
        // The length must be set before EnvSetCycle, which multiplies the row's start by it: index
        // 0 starts at 300 degrees, so time becomes 300 * 4 = 1200 of a 1440-unit day.
        ptEnv->nLengthIndex = 1;
        ptEnv->nLength = sgcLengths[1];
    }
    EnvSetCycle(ptAct, nullptr, 0, 0, 1);
}

void EnvSetNormalCycles(SACT* ptAct)
{
    SENVIRONMENT* ptEnv = sEnvGet(ptAct);
    if (ptEnv != nullptr)
    {
        ptEnv->nLengthIndex = 0;
        ptEnv->nLength = sgcLengths[0];
    }
    // Index 2 with time 0 is the normal row at 0 degrees, the same cycle in which EnvAlloc starts.
    EnvSetCycle(ptAct, nullptr, 2, 0, 0);
}
