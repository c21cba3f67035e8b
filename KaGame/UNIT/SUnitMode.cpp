// Unit modes on the event wheel: a mode start computes once on which game
// frames its marked animation frames are reached and when it ends, and puts
// one event for each on the wheel. Skills stretch, delay or restart a running
// mode; the uninterruptable state holds off a death, and the end of a freeze
// lets the unit act again.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Sequences.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

constexpr int32_t sgcFrame = 256;
// A monster whose table gives no think delay after a freeze waits this long.
constexpr int32_t sgcDefaultAiDelay = 15;

// Mark codes: 1, 2 and 4 count (each takes the next ordinal), 3 does not.
constexpr int32_t sgcMarkUncounted = 3;
constexpr int32_t sgcMarkLast = 4;

bool sIsCountedMark(int32_t nCode)
{
    return nCode == 1 || nCode == 2 || nCode == sgcMarkLast;
}

// What drives the running mode: the skill sequence when there is one, else
// the animation record.
struct SMODESOURCE
{
    int32_t nRate;
    int32_t nLength;
    const SMONSEQSTATS* ptSequence;
    int32_t nSequenceFrames; // frames the sequence has rows for
    const SANIMDATA* ptAnimData;
};

SMODESOURCE sModeSource(HUNIT hUnit)
{
    SMODESOURCE tSource{};
    if (hUnit->ptSeqFrames != nullptr)
    {
        tSource.nRate = hUnit->nSeqRate;
        tSource.nLength = hUnit->nSeqLength;
        tSource.ptSequence = hUnit->ptSeqFrames;
        tSource.nSequenceFrames = hUnit->nSeqLength / sgcFrame;
    }
    else
    {
        tSource.nRate = hUnit->nAnimRate;
        tSource.nLength = hUnit->nAnimLength;
        tSource.ptAnimData = hUnit->ptAnimData;
    }
    // A negative rate would never reach the end of the mode; it ends at once
    // as a still animation does.
    if (tSource.nRate < 0)
    {
        PaluAssertWarn("nRate >= 0", __FILE__, __LINE__);
        tSource.nRate = 0;
    }
    return tSource;
}

// The mark code of an animation frame index; 0 outside the marked frames.
int32_t sFrameCode(const SMODESOURCE& tSource, int64_t nIndex)
{
    if (nIndex < 0 || nIndex >= UNIT_MAX_EVENT_FRAMES)
    {
        return 0;
    }
    const auto nFrame = static_cast<int32_t>(nIndex);
    if (tSource.ptSequence != nullptr)
    {
        if (nFrame >= tSource.nSequenceFrames)
        {
            return 0;
        }
        int32_t nEvent = 0;
        DataTablesGetSequenceFrameEvent(tSource.ptSequence, nFrame * sgcFrame, &nEvent);
        return nEvent;
    }
    return tSource.ptAnimData != nullptr ? tSource.ptAnimData->nFrameEvent[nFrame] : 0;
}

// The last frame index within the mode's length that holds a mark, or -1
// when none does.
int64_t sLastMarkIndex(const SMODESOURCE& tSource)
{
    int64_t nIndex =
        std::min<int64_t>(UNIT_MAX_EVENT_FRAMES - 1, (static_cast<int64_t>(tSource.nLength) - 1) / sgcFrame);
    if (tSource.ptSequence != nullptr)
    {
        nIndex = std::min<int64_t>(nIndex, static_cast<int64_t>(tSource.nSequenceFrames) - 1);
    }
    for (; nIndex >= 0; --nIndex)
    {
        const int32_t nCode = sFrameCode(tSource, nIndex);
        if (nCode >= 1 && nCode <= sgcMarkLast)
        {
            break;
        }
    }
    return nIndex;
}

// How many steps of nRate (> 0) from nPosition stay below nLength, counting
// each step that lands there: the steps a scheduling loop takes once no mark
// can follow.
int64_t sStepsBelow(int64_t nPosition, int64_t nRate, int64_t nLength)
{
    const int64_t nLeft = nLength - nPosition - nRate;
    return nLeft > 0 ? (nLeft + nRate - 1) / nRate : 0;
}

// Event frames are 32-bit on the wheel.
int32_t sWheelFrame(int64_t nFrame)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nFrame, 0, std::numeric_limits<int32_t>::max()));
}

void sAddModeEnd(SGAMEDATA* ptGame, HUNIT hUnit, int64_t nFrame)
{
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_MODE_END, sWheelFrame(nFrame), 0, 0);
}

void sAddMark(SGAMEDATA* ptGame, HUNIT hUnit, int64_t nFrame, int32_t nCode, int32_t nOrdinal)
{
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, sWheelFrame(nFrame), nCode, nOrdinal);
}

// Schedules the rest of the running mode as if it had run nElapsed game
// frames at its rate. The frame before the resume point is read again, so a mark there
// fires again when the mode resumes.
void sRescheduleFrom(SGAMEDATA* ptGame, HUNIT hUnit, int64_t nElapsed)
{
    EventCancelModeEvents(ptGame, hUnit);
    const int64_t nNow = ptGame->dwFrame;
    const SMODESOURCE tSource = sModeSource(hUnit);
    if (tSource.nRate == 0)
    {
        sAddModeEnd(ptGame, hUnit, nNow + 1);
        return;
    }
    const int64_t nRate = tSource.nRate;
    // The animation has reached, after nElapsed game frames at its rate,
    // this position (frames of any rate, not only of one frame a game frame).
    int64_t nPosition = nElapsed * nRate;
    int64_t nNext = (nPosition >= 0 ? nPosition / sgcFrame : -((-nPosition + sgcFrame - 1) / sgcFrame)) - 1;
    int64_t nEventFrame = nNow;
    // Steps that stay before the first frame read no mark: pass over them at
    // once, so that a long delay costs nothing.
    if (tSource.nLength > 0 && nPosition + nRate < 0)
    {
        const int64_t nSteps = (-nPosition - 1) / nRate;
        nPosition += nSteps * nRate;
        nEventFrame += nSteps;
    }
    const int64_t nLastMark = sLastMarkIndex(tSource);
    while (nPosition + nRate < tSource.nLength)
    {
        if (nNext > nLastMark)
        {
            // Past the last mark: only the end is left.
            const int64_t nSteps = sStepsBelow(nPosition, nRate, tSource.nLength);
            nPosition += nSteps * nRate;
            nEventFrame += nSteps;
            break;
        }
        nPosition += nRate;
        ++nEventFrame;
        const int64_t nLast = nPosition >> 8;
        for (int64_t nIndex = std::max<int64_t>(nNext, 0); nIndex <= nLast && nIndex < UNIT_MAX_EVENT_FRAMES;
             ++nIndex)
        {
            const int32_t nCode = sFrameCode(tSource, nIndex);
            if (nCode >= 1 && nCode <= sgcMarkLast)
            {
                sAddMark(ptGame, hUnit, nEventFrame, nCode, 0);
            }
        }
        nNext = std::max(nNext, nLast + 1);
    }
    if (nEventFrame == nNow)
    {
        nEventFrame = nNow + 1;
    }
    sAddModeEnd(ptGame, hUnit, nEventFrame + 1);
}

void sRemoveAiEvents(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (ptGame != nullptr && UnitGetType(hUnit) == UNIT_MONSTER)
    {
        EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    }
}

// The think delay of a monster after a freeze: the column of the game's
// difficulty in games that have one (typed or ladder games), else the first.
int32_t sAiDelay(SGAMEDATA* ptGame, const SMONSTERSTATS* ptRow)
{
    const bool bByDifficulty = ptGame->bGameType != 0 || ptGame->dwLadder != 0;
    const int32_t nDifficulty =
        bByDifficulty ? std::min<int32_t>(ptGame->bDifficulty, NUM_DIFFICULTIES - 1) : 0;
    const int32_t nDelay = ptRow->nAiDel[nDifficulty];
    return nDelay > 0 ? nDelay : sgcDefaultAiDelay;
}

} // namespace

void SUnitSetMode(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nMode)
{
    SkillsEndMovement(ptGame, hUnit);
    SUnitDmgFreeQueuedHits(ptGame, hUnit);
    UnitSetMode(hUnit, nMode);
}

BOOL SUnitIsDead(HUNIT hUnit)
{
    if (hUnit == nullptr || (hUnit->dwFlags & UNITFLAG_DEAD) != 0)
    {
        return 1;
    }
    const int32_t nMode = UnitGetMode(hUnit);
    switch (UnitGetType(hUnit))
    {
    case UNIT_PLAYER:
        return nMode == PMODE_DEATH || nMode == PMODE_DEAD;
    case UNIT_MONSTER:
        return nMode == MONMODE_DEATH || nMode == MONMODE_DEAD;
    default:
        return 1;
    }
}

void EventCancelModeEvents(SGAMEDATA* ptGame, HUNIT hUnit)
{
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, 0);
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_MODE_END, 0);
}

void SUnitResetAnimation(HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    ptUnit->bFrameEvent = 0;
    const int32_t eType = UnitGetType(ptUnit);
    const int32_t nMode = UnitGetMode(ptUnit);
    const bool bSequenceMode = (eType == UNIT_PLAYER && nMode == PMODE_SEQUENCE) ||
                               (eType == UNIT_MONSTER && nMode == MONMODE_SEQUENCE);
    if (bSequenceMode && DataTablesGetUnitSequence(ptUnit) != nullptr)
    {
        UnitStartSequence(ptUnit);
        UnitUpdateAnimRateAndVel(ptUnit, __FILE__, __LINE__);
        return;
    }
    ptUnit->ptSeqFrames = nullptr;
    ptUnit->nModeStartFrame = 0;
    if (!UnitIsStaticType(eType) && ptUnit->hPath != nullptr)
    {
        UnitUpdateAnimRateAndVel(ptUnit, __FILE__, __LINE__);
    }
    else
    {
        UnitSetAnimData(ptUnit, eType, UnitGetClass(ptUnit), nMode);
    }
    const uint32_t dwFrames = ptUnit->ptAnimData != nullptr ? ptUnit->ptAnimData->dwFramesPerDir : 0;
    ptUnit->nAnimLength =
        static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(dwFrames) * sgcFrame, INT32_MAX));
}

void SUnitScheduleModeEvents(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const int64_t nNow = ptGame->dwFrame;
    const SMODESOURCE tSource = sModeSource(hUnit);
    if (tSource.nRate == 0)
    {
        sAddModeEnd(ptGame, hUnit, nNow + 1);
        return;
    }
    const int64_t nRate = tSource.nRate;
    const int64_t nStart = UnitGetWeaponModeVariant(hUnit);
    int64_t nPosition = nStart * sgcFrame + nRate;
    int64_t nNext = nStart;
    int32_t nOrdinal = 0;
    int64_t nEventFrame = nNow;
    const int64_t nLastMark = sLastMarkIndex(tSource);
    while (nPosition < tSource.nLength)
    {
        if (nNext > nLastMark)
        {
            // Past the last mark: only the end is left.
            nEventFrame += sStepsBelow(nPosition - nRate, nRate, tSource.nLength);
            break;
        }
        ++nEventFrame;
        const int64_t nLast = nPosition >> 8;
        for (; nNext <= nLast && nNext < UNIT_MAX_EVENT_FRAMES; ++nNext)
        {
            const int32_t nCode = sFrameCode(tSource, nNext);
            if (sIsCountedMark(nCode))
            {
                sAddMark(ptGame, hUnit, nEventFrame, nCode, nOrdinal);
                ++nOrdinal;
            }
            else if (nCode == sgcMarkUncounted)
            {
                sAddMark(ptGame, hUnit, nEventFrame, nCode, 0);
            }
        }
        nPosition += nRate;
    }
    if (nEventFrame == nNow)
    {
        nEventFrame = nNow + 1;
    }
    sAddModeEnd(ptGame, hUnit, nEventFrame + 1);
    hUnit->nModeStartFrame = nNow;
}

void SUnitScaleModeTime(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nPercent)
{
    const int64_t nNow = ptGame->dwFrame;
    const int64_t nElapsed = nNow - hUnit->nModeStartFrame;
    const int64_t nResume = nElapsed * (100 - static_cast<int64_t>(nPercent)) / 100;
    hUnit->nModeStartFrame = nNow - nResume;
    sRescheduleFrom(ptGame, hUnit, nResume);
}

void SUnitDelayMode(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames)
{
    if (nFrames < 1)
    {
        return;
    }
    const int64_t nNow = ptGame->dwFrame;
    const int64_t nResume = nNow - hUnit->nModeStartFrame - nFrames;
    hUnit->nModeStartFrame += nFrames;
    sRescheduleFrom(ptGame, hUnit, nResume);
}

void SUnitScheduleModeEventsFrom(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrame)
{
    hUnit->nModeStartFrame = static_cast<int64_t>(ptGame->dwFrame) - nFrame;
    sRescheduleFrom(ptGame, hUnit, nFrame);
}

void SUnitSetContinuousUpdate(SGAMEDATA* ptGame, HUNIT hUnit)
{
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, 0);
    EventAddUntimedEvent(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, 0, 0);
}

void SUnitSetUninterruptable(HUNIT hUnit, BOOL bOn)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    StatsSetState(hUnit, STATE_UNINTERRUPTABLE, bOn);
    SGAMEDATA* ptGame = hUnit->ptGame;
    if (ptGame == nullptr)
    {
        return;
    }
    if (!bOn && StatsGetState(hUnit, STATE_DOOMED))
    {
        StatsSetState(hUnit, STATE_DOOMED, 0);
        HUNIT hHitter = (hUnit->dwFlags2 & UNITFLAG2_HASHITBY) != 0
                            ? SUnitFindUnit(ptGame, hUnit->eHitByType, hUnit->dwHitById)
                            : nullptr;
        if (hHitter != nullptr)
        {
            SDAMAGE tDamage{};
            tDamage.wResultFlags = HITFLAG_KILL;
            SUnitDmgApplyDamage(ptGame, hHitter, hUnit, &tDamage);
        }
        else
        {
            SUnitDmgKillUnit(ptGame, hUnit, nullptr, 1);
        }
    }
    sRemoveAiEvents(ptGame, hUnit);
}

void sSUnitStateEndCb(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    if (SUnitIsDead(hUnit) && StatsIsStayDeathState(hUnit, nState))
    {
        return;
    }
    StatsSetState(hUnit, nState, 0);
    SGAMEDATA* ptGame = hUnit->ptGame;
    SUnitSetMode(ptGame, hUnit, UnitGetType(hUnit) == UNIT_PLAYER ? PMODE_NEUTRAL : MONMODE_NEUTRAL);
    if (UnitGetType(hUnit) != UNIT_MONSTER || ptGame == nullptr)
    {
        return;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    if (ptRow == nullptr)
    {
        return;
    }
    const int32_t nDelay = sAiDelay(ptGame, ptRow);
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_AI, 0);
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_AI, static_cast<int32_t>(ptGame->dwFrame) + nDelay, 0, 0);
}
