#pragma once
// The monster mode and event charts and their handlers (for the mode code and
// its tests).
#include <array>
#include <cstdint>

#include "KaGame/GAME/Event.h"
#include "KaGame/MONSTER/MonsterServices.h"

// A row of the mode chart: start, frame event (with the frame's code), end of
// the mode, and whether the mode is driven by animation events.
using PFNMONMODESTART = int32_t (*)(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
using PFNMONMODEEVENT = int32_t (*)(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
struct SMONMODEENTRY
{
    PFNMONMODESTART pfnStart;
    PFNMONMODEEVENT pfnEvent0;
    PFNMONMODEEVENT pfnEvent1;
    uint32_t dwFlag;
};
// 16 mode rows, then the class rows 16 to 20.
constexpr int32_t NUM_MONMODE_ROWS = 21;
using PFNMONEVENT = void (*)(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);

const std::array<SMONMODEENTRY, NUM_MONMODE_ROWS>& MonModeGetTable();
const std::array<PFNMONEVENT, NUM_EVENTTYPES>& MonModeGetEventTable();
// The row of a mode for the monster's class; NULL (logged for a mode outside
// the table) when there is none.
const SMONMODEENTRY* MonModeLookupRow(HUNIT hMonster, int32_t eMode);
// Whether the monster moves in the mode.
BOOL MonModeMoves(HUNIT hMonster, int32_t eMode);
// Computes the mode change's path: the path type in effect.
int32_t MonModeUpdatePath(HUNIT hMonster, SMONMODEINFO* ptModeInfo, int32_t nPathType, int32_t nDistance);

void MonModeOnEvent0(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);
void MonModeOnEvent1(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);
void MonModeOverheadEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);
void MonModeClearCommandEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nData, int32_t nValue);

int32_t MonModeStartNeutral(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeStartWalk(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeStartRun(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeStartGetHit(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeStartBlock(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeStartSkill3(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeStartSkill4(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeStartSequence(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeStartAction(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeStartKnockback(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);
int32_t MonModeStartDead(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam);

int32_t MonModeEventNull(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeWalkFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeRunFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeSkill3Frame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeSequenceFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeActionFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeKnockbackFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeDeathFrame(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeEndAction(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeEndChainSkill1(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeEndChainSkill1B(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeEndKnockback(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
int32_t MonModeEndDeathRow(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nCode);
