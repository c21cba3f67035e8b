// The missile skills of monsters: a claw sweep whose missile follows the
// animation frame, a flame breath that goes on while the unit holds its
// channelling state, square rings, walls, volleys with wandering paths, and
// missiles chosen by the monster's class chain or body components; with the
// missile a walking monster drops ahead of itself.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "KaGame/SKILLS/SkillsClassInternal.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsMonstInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// Turns a monster's skill step into missiles. A Do handler looks up the skill's row, finds its aim
// through the path target or the target coordinates, then fills a request at the unit's position
// or calls a creation helper; it returns 0 when a precondition fails. State that must outlast one
// call sits in the skill in use: sSrvStFunc46 stores the aim that sSrvDoFunc088 reads, and
// sSrvStFunc53 stores the end frame that sSkillsFlameBreath compares, so those start handlers
// belong before their Do handlers. The breath keeps itself going through unit events, while the
// other Do handlers finish their work in one call.
constexpr int32_t sgcNoSecondOffset = 99;
// Stands in when a unit has no display row, so that a breath by a unit that is not a monster still
// gets an end.
constexpr int32_t sgcDefaultInfernoLen = 11;
constexpr int32_t sgcPlayerBreathFrame = 8;
// Animation frames and lengths are fixed point with 8 fraction bits, so this is five whole frames.
constexpr int32_t sgcPlayerBreathLength = 5 * 256;
constexpr int32_t sgcMaxPathFrames = 77;
constexpr int32_t sgcWanderingPath = 10;
// Out of 100: draws 0 to 19 keep the missile straight, so about one in five does not wander.
constexpr int32_t sgcStraightChance = 20;
constexpr int32_t sgcActionCode = 1;
// Counted to either side of the unit: sSrvDoFunc093 cuts the shorter side of its aim to -4 to 4.
constexpr int32_t sgcWallHalfWidth = 4;
// A missile starts about a sixth of the way along its target offset. Integer division drops the
// fraction toward zero, so offsets from -5 to 5 give 0.
constexpr int32_t sgcOffsetDivisor = 6;
// A square ring's loop count stretches every missile's range by the
// row's sub-loop: more than this many loops is cut.
constexpr int32_t sgcMaxRingLoops = 16;

// The sweep's second offset by 8-direction and column.
constexpr std::array<std::array<int32_t, 9>, 8> sgcSweepTable = {{
    {27, 14, 15, 3, 99, 7, 21, 22, 31},
    {26, 12, 13, 2, 99, 6, 19, 20, 30},
    {25, 10, 11, 1, 99, 5, 17, 18, 29},
    {24, 8, 9, 0, 99, 4, 15, 16, 28},
    {31, 22, 23, 7, 99, 3, 13, 14, 27},
    {30, 20, 7, 6, 99, 2, 1, 12, 26},
    {29, 18, 19, 5, 99, 1, 9, 10, 25},
    {28, 16, 17, 4, 99, 0, 23, 8, 24},
}};
// Indexed by the same 8-direction as the rows of sgcSweepTable, so both must keep one direction
// order. The entries are numbers for MonsterGetDirectionPair, not offsets.
constexpr std::array<int32_t, 8> sgcSweepBase = {29, 28, 27, 26, 25, 24, 31, 30};
// Numbers for MonsterGetDirectionPair again, picked by the direction of the path's target.
constexpr std::array<int32_t, 8> sgcAheadFacing = {10, 8, 22, 20, 18, 16, 14, 12};

// The square of half-width 2, clockwise from straight ahead.
constexpr std::array<std::array<int32_t, 2>, 16> sgcSquareRing = {{
    {0, 2},
    {1, 2},
    {2, 2},
    {2, 1},
    {2, 0},
    {2, -1},
    {2, -2},
    {1, -2},
    {0, -2},
    {-1, -2},
    {-2, -2},
    {-2, -1},
    {-2, 0},
    {-2, 1},
    {-2, 2},
    {-1, 2},
}};

// The skill's row and its missile `srvmissilea` when that is a missile row.
const SSKILLSTATS* sMissileRow(int32_t nSkill, int32_t* pnMissile)
{
    // The number is written on success alone, so a caller's starting -1 stays when null comes
    // back. A result other than null also means that the number passed SkillsIsMissileRow, and
    // callers go on to read the missile's data without a second test.
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsMissileRow(ptRow->nSrvMissileA))
    {
        return nullptr;
    }
    *pnMissile = ptRow->nSrvMissileA;
    return ptRow;
}

// Flags are packed 32 to a word: bit 37 is bit 5 of word 1. The caller must pass a bit that lies
// inside the row's flag words.
bool sHasFlag(const SSKILLSTATS* ptRow, int32_t nBit)
{
    return ((ptRow->dwFlags[nBit / 32] >> (nBit % 32)) & 1u) != 0;
}

void sPair(int32_t nIndex, int32_t* pnX, int32_t* pnY)
{
    *pnX = 0;
    *pnY = 0;
    // Both outputs were zeroed first, so the caller holds defined numbers whatever the lookup
    // writes.
    MonsterGetDirectionPair(nIndex, pnX, pnY);
}

void* sArg(int32_t nValue)
{
    // The number itself travels in the pointer; nothing is allocated or pointed at.
    // sSkillsRandomPathCallback undoes it with the same two casts in reverse, so the two must
    // change together.
    return reinterpret_cast<void*>(static_cast<intptr_t>(nValue));
}

// The display row of a monster, null for other units.
const SMONSTERSTATS2* sDisplayRow(HUNIT hUnit)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER)
    {
        return nullptr;
    }
    return DataTablesGetMonStats2ByClass(UnitGetClass(hUnit));
}

// The missile of the skill plus a monster's component variant, -1 outside
// the missile table.
int32_t sComponentMissile(HUNIT hUnit, int32_t nMissile, int32_t nComponent)
{
    // Variant 0 leaves the skill's own missile, which is what units other than monsters, and
    // monsters without data, get.
    int32_t nVariant = 0;
    if (UnitGetType(hUnit) == UNIT_MONSTER && hUnit->uTypeData.ptMonsterData != nullptr)
    {
        nVariant = hUnit->uTypeData.ptMonsterData->abComponents[nComponent];
    }
    // The variants of a missile must lie in consecutive rows: base 100 with component value 3
    // gives row 103.
    const int32_t nSum = nMissile + nVariant;
    return SkillsIsMissileRow(nSum) ? nSum : -1;
}

// Lobbed for a skill with `lob`, else straight at the path target.
void sFireAtTarget(SGAMEDATA* ptGame, const SSKILLSTATS* ptRow, int32_t nMissile, HUNIT hUnit, int32_t nSkill,
                   int32_t nLevel)
{
    // The two creators are called with the same arguments, so the flag picks the function and the
    // call is written once.
    const auto pfnFire = sHasFlag(ptRow, SKILLFLAG_LOB) ? SkillsCreateLobMissile : SkillsCreateMissile;
    pfnFire(ptGame, nMissile, hUnit, nSkill, nLevel, 0, 0, 0, 0, 0);
}

// A missile request from the unit's position for the class at the level.
SMISSILEPARAM sRequestFrom(HUNIT hUnit, uint32_t dwFlags, int32_t nMissile, int32_t nLevel)
{
    // Value-initialised, so fields not set here start as zero or null. The skill number is one of
    // them: handlers that want it in the request set nSkill themselves.
    SMISSILEPARAM tParam{};
    tParam.dwFlags = dwFlags;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = nMissile;
    tParam.nSkillLevel = nLevel;
    tParam.nX = UnitGetPosX(hUnit);
    tParam.nY = UnitGetPosY(hUnit);
    return tParam;
}

// The step of a wall across the aim, by the signs of the aim vector.
void sWallStep(int32_t nDX, int32_t nDY, int32_t* pnSX, int32_t* pnSY)
{
    *pnSX = nDY < 0 ? 2 : (nDY > 0 ? -2 : 0);
    *pnSY = nDX > 0 ? 2 : (nDX < 0 ? -2 : 0);
}

// The frames from a breath's last missile to the end of the mode.
int32_t sInfernoLen(HUNIT hUnit)
{
    const SMONSTERSTATS2* ptRow = sDisplayRow(hUnit);
    return ptRow != nullptr ? ptRow->nInfernoLen : sgcDefaultInfernoLen;
}

void sEndBreath(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // The pending step mark goes first; left in place, it could start another breath step after
    // the end was planned.
    EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, 0);
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_MODE_END,
                      static_cast<int32_t>(ptGame->dwFrame) + sInfernoLen(hUnit), 0, 0);
}

// The flame breath of DO95 and DO152: one missile per step, the next step
// after `calc3` frames while the breath may go on.
int32_t sSkillsFlameBreath(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    // Makes one missile, then decides whether another step follows. The end test comes after the
    // missile: with a stored end of 1025 and a delay of 4, a step at frame 1024 plans one for
    // 1028, and that one still fires before the breath ends.
    int32_t nMissile = -1;
    const SSKILLSTATS* ptRow = sMissileRow(nSkill, &nMissile);
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    if (ptRow == nullptr || hSkill == nullptr)
    {
        // No event has been touched yet, so this exit neither ends nor extends a breath.
        return 0;
    }
    SMISSILEPARAM tParam = sRequestFrom(
        hUnit, MISSILEPARAM_STARTPOS | MISSILEPARAM_VELOCITY | MISSILEPARAM_TARGETPOS, nMissile, nLevel);
    tParam.nVelocity = DataTablesGetMissileVelocity(nMissile, nLevel);
    const BOOL bTarget = SkillsGetTargetCoords(ptGame, hUnit, &tParam.nTargetX, &tParam.nTargetY);
    // Without target coordinates no missile is tried, and the null handle takes the same exit as a
    // failed creation.
    const HUNIT hMissile = bTarget ? MissileCreate(ptGame, &tParam) : nullptr;
    if (hMissile == nullptr)
    {
        // The end must be planned here too, since this exit skips the code below that would plan
        // the next step or the end.
        sEndBreath(ptGame, hUnit);
        return 0;
    }
    sSkillsSetInfernoRange(hUnit, hMissile, nSkill, nLevel);
    sSkillsSetInfernoAnim(ptRow, hUnit);
    const auto nFrame = static_cast<int32_t>(ptGame->dwFrame);
    // Value A is the end frame stored by sSrvStFunc53. Both conditions must hold, so clearing the
    // channelling state stops the breath early and reaching the end frame stops it even while the
    // state is set.
    if (nFrame < SkillsGetValueA(hSkill) && StatsGetState(hUnit, STATE_CHANNELING) != 0)
    {
        // At least one frame, so the next mark never falls on the current frame.
        const int32_t nDelay = std::max(SkillsClassEval(hUnit, ptRow->nCalc[2], nSkill, nLevel), 1);
        // The planned mode end is removed so that it cannot come before the next step, and the old
        // mark so that a single step is pending. Both removals must precede the add, or the new
        // mark would be removed as well.
        EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_MODE_END, 0);
        EventRemoveUnitEvents(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, 0);
        EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_FRAME_MARK, nFrame + nDelay, sgcActionCode, 0);
        return 1;
    }
    sEndBreath(ptGame, hUnit);
    return 1;
}

// Create callback of DO102: a range of at most 77 frames, then, unless a
// draw keeps it straight, a wandering path over those frames.
void sSkillsRandomPathCallback(HUNIT hMissile, void* pIndex)
{
    // pIndex is the missile's place in the volley, packed by sArg.
    const auto nIndex = static_cast<int32_t>(reinterpret_cast<intptr_t>(pIndex));
    int32_t nFrames = MissileGetTotalFrames(hMissile);
    // Total and current frames are lowered together; lowering one alone would leave the missile's
    // remaining life at odds with its range.
    if (nFrames > sgcMaxPathFrames)
    {
        nFrames = sgcMaxPathFrames;
        MissileSetTotalFrames(hMissile, nFrames);
        MissileSetCurrentFrame(hMissile, nFrames);
    }
    HPATH hPath = hMissile->hPath;
    // A missile without a path keeps the shortened range but cannot wander.
    if (hPath == nullptr)
    {
        return;
    }
    // The place in the volley gives missiles with a common target different seeds: index 2 at
    // target X 5000 seeds with 5002, index 3 with 5003. The same index and target X give the same
    // seed again.
    SeedInit(&hMissile->tSeed, static_cast<uint32_t>(nIndex + PathGetTargetX(hPath)));
    if (SeedNextRandom(&hMissile->tSeed) % 100 < sgcStraightChance)
    {
        return;
    }
    PathSetType(hPath, sgcWanderingPath);
    // Type and distance are set before the update, which then works on the wandering path. The
    // distance uses the frame count as cut above.
    PathSetDistMax(hPath, nFrames);
    PathUpdate(hPath, hMissile, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Flame-breath steps and the missile ahead
// ---------------------------------------------------------------------------

void sSkillsSetInfernoAnim(const SSKILLSTATS* ptRow, HUNIT hUnit)
{
    // Puts the unit's animation at its breathing frame. Units other than monsters use fixed
    // numbers; monsters take theirs from the display row, and a monster without such a row is left
    // as it is.
    if (ptRow == nullptr || hUnit == nullptr)
    {
        return;
    }
    if (UnitGetType(hUnit) != UNIT_MONSTER)
    {
        UnitSetAnimFrameBase(hUnit, sgcPlayerBreathFrame);
        hUnit->nAnimLength = sgcPlayerBreathLength;
        return;
    }
    const SMONSTERSTATS2* ptDisplay = sDisplayRow(hUnit);
    if (ptDisplay == nullptr)
    {
        return;
    }
    const int32_t nFrame = ptDisplay->nInfernoAnim;
    // A sequence gets a new frame base and length, other modes just a frame. With a breath frame
    // of 8, a sequence gets base 7 and length 9 * 256 = 2304, while another mode has its frame set
    // to 2048.
    if (ptRow->nMonAnim == MONMODE_SEQUENCE)
    {
        UnitSetAnimFrameBase(hUnit, nFrame - 1);
        hUnit->nAnimLength = (nFrame + 1) * 256;
        return;
    }
    hUnit->nAnimFrame = nFrame * 256;
}

// Fits range, animation and life of a breath missile to one frame count. The missile's own class
// picks the missile row, while the skill gives the formula. Returns 0 and leaves the missile alone
// when a row or the missile is absent.
int32_t sSkillsSetInfernoRange(HUNIT hUnit, HUNIT hMissile, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || hMissile == nullptr || !SkillsIsMissileRow(UnitGetClass(hMissile)))
    {
        return 0;
    }
    const SMISSILESTATS* ptMissile = DataTablesGetMissileStats(UnitGetClass(hMissile));
    int64_t nRange = SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
    // A formula below 1 counts as no range, and the missile's row decides: parameter 10 at level 5
    // gives 10 + 5 - 1 = 14. The sum is made in 64 bits so that large numbers cannot wrap before
    // the clamp.
    if (nRange < 1)
    {
        nRange = static_cast<int64_t>(ptMissile->nParam[1]) + nLevel - 1;
    }
    // The lower bound of 1 also keeps the division for the animation rate away from zero.
    const auto nFrames = static_cast<int32_t>(std::clamp<int64_t>(nRange, 1, 255));
    if (hMissile->hPath != nullptr)
    {
        PathSetDistMax(hMissile->hPath, nFrames);
    }
    // Spreads the animation over the missile's life: a length of 16 over 32 frames gives a rate of
    // 128, half of 256.
    UnitSetAnimRate(hMissile, ptMissile->nAnimLen * 256 / nFrames);
    MissileSetTotalFrames(hMissile, nFrames);
    MissileSetCurrentFrame(hMissile, nFrames);
    return 1;
}

// Gives null unless the unit is an actor whose path reports movement, so a standing unit drops
// nothing.
HUNIT SkillsCreateMissileAhead(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (!SkillsClassIsActor(hUnit) || hUnit->hPath == nullptr || !PathTestMoved(hUnit->hPath))
    {
        return nullptr;
    }
    // The mask keeps the direction within the eight entries of sgcAheadFacing.
    const int32_t nDirection = MonsterGetDirectionTableB(PathGetTargetDirection(hUnit->hPath)) & 7;
    int32_t nDX = 0;
    int32_t nDY = 0;
    sPair(sgcAheadFacing[nDirection], &nDX, &nDY);
    SMISSILEPARAM tParam{};
    tParam.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS;
    tParam.hOwner = hUnit;
    tParam.nMissile = MISSILE_SEARING_TRAIL;
    tParam.nX = UnitGetPosX(hUnit) + nDX;
    tParam.nY = UnitGetPosY(hUnit) + nDY;
    // The target lies two more steps along the same line. With a pair of (1, 0) and the unit at X
    // 100, the missile starts at 101 and aims at 103.
    tParam.nTargetX = tParam.nX + 2 * nDX;
    tParam.nTargetY = tParam.nY + 2 * nDY;
    tParam.nSkill = SKILL_SEARING_BREATH;
    // The level is that of the unit's own skill, looked up here because the caller passes none.
    tParam.nSkillLevel = SkillsGetLevel(hUnit, SkillsGetSkillById(hUnit, SKILL_SEARING_BREATH), 1);
    return MissileCreate(ptGame, &tParam);
}

// ---------------------------------------------------------------------------
// Start handlers
// ---------------------------------------------------------------------------

// The claw sweep remembers where its target stood.
int32_t sSrvStFunc46(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    // Aiming at the stored spot keeps the sweep in place even when the target walks off during the
    // animation.
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    if (hTarget == nullptr || hSkill == nullptr)
    {
        return 0;
    }
    SkillsSetValueA(hSkill, UnitGetPosX(hTarget));
    // The target type field carries the Y coordinate here, and value A the X. sSrvDoFunc088 reads
    // them back the same way, so the two must agree.
    SkillsSetTargetType(hSkill, UnitGetPosY(hTarget));
    return 1;
}

// The breath may go on until `calc2` frames from now, while the unit
// channels.
int32_t sSrvStFunc53(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (hSkill == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    // Added in 64 bits and cut to INT32_MAX, because value A takes a 32-bit number. The formula
    // counts as at least 1, which puts the end after the current frame.
    const int64_t nEnd = static_cast<int64_t>(ptGame->dwFrame) +
                         std::max(SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel), 1);
    SkillsSetValueA(hSkill, static_cast<int32_t>(std::min<int64_t>(nEnd, INT32_MAX)));
    // Set just when absent, so a state that is already on is not set anew.
    if (StatsGetState(hUnit, STATE_CHANNELING) == 0)
    {
        StatsSetState(hUnit, STATE_CHANNELING, 1);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Do handlers
// ---------------------------------------------------------------------------

// The missile of the unit's place in its class chain.
int32_t sSrvDoFunc085(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nMissile = -1;
    if (sMissileRow(nSkill, &nMissile) == nullptr)
    {
        return 0;
    }
    // Set before the chained row is tested, so the unit is marked done even when the sum is no
    // missile and 0 comes back.
    hUnit->dwFlags |= SKILLS_MONST_DONE_FLAG;
    int nLength = 0;
    int nPosition = 0;
    if (UnitGetType(hUnit) == UNIT_MONSTER)
    {
        DataTablesGetMonStatsChainPos(UnitGetClass(hUnit), &nLength, &nPosition);
    }
    // Chain members need consecutive missile rows: base 200 at position 2 fires 202. Units other
    // than monsters keep position 0 and so the base missile.
    const int32_t nChained = nMissile + nPosition;
    if (!SkillsIsMissileRow(nChained))
    {
        return 0;
    }
    SkillsCreateMissile(ptGame, nChained, hUnit, nSkill, nLevel, 0, 0, 0, 0, 0);
    return 1;
}

// Claw sweep: the missile's target moves along the sweep table with the
// animation frame.
int32_t sSrvDoFunc088(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nMissile = -1;
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    if (sMissileRow(nSkill, &nMissile) == nullptr || hSkill == nullptr)
    {
        return 0;
    }
    int32_t nAimX = SkillsGetValueA(hSkill);
    int32_t nAimY = SkillsGetTargetType(hSkill);
    // A zero in either stored coordinate counts as no stored aim, and the current target
    // coordinates are asked for instead.
    if ((nAimX == 0 || nAimY == 0) && !SkillsGetTargetCoords(ptGame, hUnit, &nAimX, &nAimY))
    {
        return 0;
    }
    const int32_t nDirection = MonsterGetDirectionTableB(UnitGetDirectionToPoint(hUnit, nAimX, nAimY)) & 7;
    int32_t nDX = 0;
    int32_t nDY = 0;
    sPair(sgcSweepBase[nDirection], &nDX, &nDY);
    SMISSILEPARAM tParam = sRequestFrom(hUnit, MISSILEPARAM_TARGETPOS, nMissile, nLevel);
    // The target starts at the unit's position plus the base pair for the direction; the table's
    // pair is added on top below.
    tParam.nTargetX = tParam.nX + nDX;
    tParam.nTargetY = tParam.nY + nDY;
    // Frames 4 to 12 map to columns 0 to 8, and frames outside them use the nearest end. At
    // direction 0 and frame 6 the column is 2 and the entry 15, so pairs 29 and 15 are added
    // together.
    const int32_t nColumn = std::clamp((hUnit->nAnimFrame >> 8) - 4, 0, 8);
    const int32_t nSecond = sgcSweepTable[nDirection][nColumn];
    // The middle column, frame 8, holds this mark in each row: the missile then goes along the
    // base pair alone. It must be caught here, as 99 is no pair number.
    if (nSecond != sgcNoSecondOffset)
    {
        sPair(nSecond, &nDX, &nDY);
        tParam.nTargetX += nDX;
        tParam.nTargetY += nDY;
    }
    MissileCreate(ptGame, &tParam);
    return 1;
}

// The queued hit lands, then a missile goes at the target.
int32_t sSrvDoFunc092(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    if (ptRow == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    // Applied, then removed, so the same hit does not land twice. Both come before the missile
    // test: the hit has landed even when the handler returns 0 for want of a missile.
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    SUnitDmgRemoveQueuedHit(ptGame, hUnit, hTarget);
    int32_t nMissile = ptRow->nSrvMissileA;
    // A negative row number lets the monster's own mode missile take over; 0 or above is kept as
    // it is.
    if (nMissile < 0 && UnitGetType(hUnit) == UNIT_MONSTER)
    {
        nMissile = MonsterGetModeMissile(hUnit, 1);
    }
    if (!SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    SkillsCreateMissile(ptGame, nMissile, hUnit, nSkill, nLevel, 0, 0, 0, 0, 1);
    return 1;
}

// A missile toward the target, its short side cut to 4 subtiles.
int32_t sSrvDoFunc093(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nMissile = -1;
    if (sMissileRow(nSkill, &nMissile) == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= SKILLS_MONST_DONE_FLAG;
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 0;
    }
    const int32_t nUX = UnitGetPosX(hUnit);
    const int32_t nUY = UnitGetPosY(hUnit);
    int32_t nTX = UnitGetPosX(hTarget);
    int32_t nTY = UnitGetPosY(hTarget);
    // The longer side of the aim is left whole. With the unit at (100, 100) and the target at
    // (107, 120), the offset (7, 20) becomes (4, 20). Equal sides take the other branch, so Y is
    // cut.
    if (std::abs(nTX - nUX) < std::abs(nTY - nUY))
    {
        nTX = nUX + std::clamp(nTX - nUX, -sgcWallHalfWidth, sgcWallHalfWidth);
    }
    else
    {
        nTY = nUY + std::clamp(nTY - nUY, -sgcWallHalfWidth, sgcWallHalfWidth);
    }
    SMISSILEPARAM tParam =
        sRequestFrom(hUnit, MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET, nMissile, nLevel);
    tParam.nSkill = nSkill;
    // The request carries TARGETOFFSET, so the target is given relative to the unit and not as a
    // map position.
    tParam.nTargetX = nTX - nUX;
    tParam.nTargetY = nTY - nUY;
    // For the offset (4, 20) the start is 4 / 6 - 1 = -1 and 20 / 6 - 1 = 2 from the unit, that is
    // (99, 102).
    tParam.nX = nUX + tParam.nTargetX / sgcOffsetDivisor - 1;
    tParam.nY = nUY + tParam.nTargetY / sgcOffsetDivisor - 1;
    MissileCreate(ptGame, &tParam);
    return 1;
}

int32_t sSrvDoFunc095(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    // Relies on value A holding the end frame, as sSrvStFunc53 leaves it.
    return sSkillsFlameBreath(ptGame, hUnit, nSkill, nLevel);
}

// Square ring: the even points at the first velocity, then every b-th odd
// point at the second.
int32_t sSrvDoFunc099(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nMissile = -1;
    const SSKILLSTATS* ptRow = sMissileRow(nSkill, &nMissile);
    if (ptRow == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= SKILLS_MONST_DONE_FLAG;
    const SMISSILESTATS* ptMissile = DataTablesGetMissileStats(nMissile);
    SMISSILEPARAM tParam =
        sRequestFrom(hUnit,
                     MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET | MISSILEPARAM_VELOCITY |
                         MISSILEPARAM_LOOPS | MISSILEPARAM_RAWVELOCITY,
                     nMissile, nLevel);
    // The request is reused for both rounds: loops stay fixed, while velocity and target change
    // between creations.
    tParam.nLoops = std::clamp(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), 0, sgcMaxRingLoops);
    tParam.nVelocity = ptMissile->nParam[0] * 64;
    // Even indices are the four corners and the four side middles, eight missiles in total.
    for (size_t nPoint = 0; nPoint < sgcSquareRing.size(); nPoint += 2)
    {
        tParam.nTargetX = sgcSquareRing[nPoint][0];
        tParam.nTargetY = sgcSquareRing[nPoint][1];
        MissileCreate(ptGame, &tParam);
    }
    tParam.nVelocity = ptMissile->nParam[1] * 64;
    const int32_t nStep = std::max(SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel), 1);
    // The step counts ring points from index 1: 2 gives the eight odd points, 4 gives 1, 5, 9 and
    // 13, and an odd step such as 3 also meets even points. A result of 1 or less leaves the
    // second round out.
    if (nStep > 1)
    {
        for (int32_t nPoint = 1; nPoint < static_cast<int32_t>(sgcSquareRing.size()); nPoint += nStep)
        {
            tParam.nTargetX = sgcSquareRing[nPoint][0];
            tParam.nTargetY = sgcSquareRing[nPoint][1];
            MissileCreate(ptGame, &tParam);
        }
    }
    return 1;
}

// One missile toward the target unit (turning toward it) or the path's
// target point.
int32_t sSrvDoFunc101(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nMissile = -1;
    if (sMissileRow(nSkill, &nMissile) == nullptr || !SkillsClassIsActor(hUnit) || hUnit->hPath == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= SKILLS_MONST_DONE_FLAG;
    SMISSILEPARAM tParam =
        sRequestFrom(hUnit, MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET, nMissile, nLevel);
    tParam.nSkill = nSkill;
    const HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    if (hTarget != nullptr)
    {
        // The unit is turned just when it has a target unit; aiming at the path's point leaves its
        // direction alone.
        PathSetDirectionToPoint(hUnit->hPath, UnitGetPosX(hTarget), UnitGetPosY(hTarget), 0);
        tParam.nTargetX = UnitGetPosX(hTarget) - tParam.nX;
        tParam.nTargetY = UnitGetPosY(hTarget) - tParam.nY;
    }
    else
    {
        tParam.nTargetX = PathGetTargetX(hUnit->hPath) - tParam.nX;
        tParam.nTargetY = PathGetTargetY(hUnit->hPath) - tParam.nY;
    }
    MissileCreate(ptGame, &tParam);
    return 1;
}

// A volley whose missiles wander.
int32_t sSrvDoFunc102(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nMissile = -1;
    const SSKILLSTATS* ptRow = sMissileRow(nSkill, &nMissile);
    if (ptRow == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= SKILLS_MONST_DONE_FLAG;
    SMISSILEPARAM tParam =
        sRequestFrom(hUnit, MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS, nMissile, nLevel);
    // The callback and the null source hold for the whole volley. The index is the one field that
    // changes in the loop, and it is what tells the missiles' paths apart.
    tParam.hSource = nullptr;
    tParam.pfnInit = sSkillsRandomPathCallback;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &tParam.nTargetX, &tParam.nTargetY))
    {
        return 0;
    }
    const int32_t nCount =
        SkillsClassCap(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "missiles");
    // A count of 0 or less makes no missile but still returns 1.
    for (int32_t nIndex = 0; nIndex < nCount; ++nIndex)
    {
        tParam.pInitArg = sArg(nIndex);
        MissileCreate(ptGame, &tParam);
    }
    return 1;
}

// A wall across the aim, centred on the target point.
int32_t sSrvDoFunc105(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nMissile = -1;
    const SSKILLSTATS* ptRow = sMissileRow(nSkill, &nMissile);
    if (ptRow == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= SKILLS_MONST_DONE_FLAG;
    int32_t nX = 0;
    int32_t nY = 0;
    if (!SkillsGetTargetCoords(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    const int32_t nDX = nX - UnitGetPosX(hUnit);
    const int32_t nDY = nY - UnitGetPosY(hUnit);
    // A target on the unit's own spot gives no direction: sWallStep would return (0, 0) and the
    // missiles would share one point.
    if (nDX == 0 && nDY == 0)
    {
        return 0;
    }
    int32_t nSX = 0;
    int32_t nSY = 0;
    // The step is the sign of the aim turned by a quarter, two subtiles per axis: aim (12, 0)
    // gives (0, 2), and aim (5, -3) gives (2, 2).
    sWallStep(nDX, nDY, &nSX, &nSY);
    const int32_t nCount =
        SkillsClassCap(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "missiles");
    // Aim (12, 0) with 5 missiles starts at offset (12, -4) and ends at (12, 4). An even count
    // leans to the first side: 4 missiles take -4, -2, 0 and 2.
    const int32_t nHalf = nCount / 2;
    int32_t nOX = nDX - nHalf * nSX;
    int32_t nOY = nDY - nHalf * nSY;
    SMISSILEPARAM tParam =
        sRequestFrom(hUnit, MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET, nMissile, nLevel);
    tParam.hSource = nullptr;
    for (int32_t nIndex = 0; nIndex < nCount; ++nIndex)
    {
        tParam.nTargetX = nOX;
        tParam.nTargetY = nOY;
        tParam.nX = UnitGetPosX(hUnit) + nOX / sgcOffsetDivisor;
        tParam.nY = UnitGetPosY(hUnit) + nOY / sgcOffsetDivisor;
        MissileCreate(ptGame, &tParam);
        nOX += nSX;
        nOY += nSY;
    }
    return 1;
}

// A ring of 64 around the unit.
int32_t sSrvDoFunc106(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nMissile = -1;
    if (sMissileRow(nSkill, &nMissile) == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= SKILLS_MONST_DONE_FLAG;
    // The ring is centred on the unit and the target is not used for it, but without one the
    // handler makes no ring.
    if (SkillsMonstPathTarget(ptGame, hUnit) == nullptr)
    {
        return 0;
    }
    SkillsCreateMissileRing(ptGame, hUnit, hUnit, nMissile, nSkill, nLevel,
                            DataTablesGetMissileVelocity(nMissile, nLevel));
    return 1;
}

// A ranged attack with the unit's special arrows, else the skill's missile.
int32_t sSrvDoFunc110(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || SkillsMonstPathTarget(ptGame, hUnit) == nullptr)
    {
        return 0;
    }
    hUnit->dwFlags |= SKILLS_MONST_DONE_FLAG;
    int32_t nMissileLevel = nLevel;
    // The lookup may change the level, so special arrows fly at nMissileLevel and the skill's own
    // missile at nLevel.
    const int32_t nArrow = SkillsGetRangedAttackMissile(hUnit, &nMissileLevel);
    // Results 0 and 31 lead to the skill's own missile. Another number that is no missile row ends
    // the attack with 0 and does not fall back.
    if (nArrow != 0 && nArrow != 31)
    {
        if (!SkillsIsMissileRow(nArrow))
        {
            return 0;
        }
        SkillsCreateMissile(ptGame, nArrow, hUnit, nSkill, nMissileLevel, 0, 0, 0, 0, 0);
        return 1;
    }
    if (!SkillsIsMissileRow(ptRow->nSrvMissileA))
    {
        return 0;
    }
    sFireAtTarget(ptGame, ptRow, ptRow->nSrvMissileA, hUnit, nSkill, nLevel);
    return 1;
}

// The missile of the monster's component variant.
int32_t sSkillsComponentMissile(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel,
                                int32_t nComponent)
{
    int32_t nMissile = -1;
    const SSKILLSTATS* ptRow = sMissileRow(nSkill, &nMissile);
    if (ptRow == nullptr || SkillsMonstPathTarget(ptGame, hUnit) == nullptr)
    {
        return 0;
    }
    const int32_t nVariant = sComponentMissile(hUnit, nMissile, nComponent);
    if (nVariant < 0)
    {
        return 0;
    }
    // Marked done once the variant is known to be valid, so a failed lookup leaves the flag as it
    // was.
    hUnit->dwFlags |= SKILLS_MONST_DONE_FLAG;
    sFireAtTarget(ptGame, ptRow, nVariant, hUnit, nSkill, nLevel);
    return 1;
}

int32_t sSrvDoFunc148(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    // The last argument is the index into the monster's component array; sSrvDoFunc149 differs in
    // that number alone.
    return sSkillsComponentMissile(ptGame, hUnit, nSkill, nLevel, 10);
}

int32_t sSrvDoFunc149(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sSkillsComponentMissile(ptGame, hUnit, nSkill, nLevel, 11);
}

int32_t sSrvDoFunc152(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sSkillsFlameBreath(ptGame, hUnit, nSkill, nLevel);
}
