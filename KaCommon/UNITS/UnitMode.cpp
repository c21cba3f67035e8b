// Unit modes and animation: mode changes, the animation set-up of a mode,
// the rate and velocity rules, the frame advance with its events, and the
// animation accessors.
#include "KaCommon/UNITS/UnitMode.h"

#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Sequences.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"

namespace
{

// Frames of an item's drop animation.
constexpr int32_t sgcItemFrames = 17;

// Frame positions, lengths and rates are fixed-point numbers with 8 fraction bits, so a rate of
// 256 advances one whole frame a step and a rate of 128 one frame every two steps.
constexpr int32_t sgcFrame = 256;
// The largest value the 16-bit nAnimRate can hold; UnitSetAnimRate clamps to it before it narrows
// the rate.
constexpr int32_t sgcMaxRate = 32767;
constexpr int32_t sgcMaxPercent = 175;
constexpr int32_t sgcMinAttackPercent = 15;
constexpr int32_t sgcMinVelocityPercent = 25;
constexpr int32_t sgcSequenceAttackPenalty = 30;
constexpr int32_t sgcPlayerKnockBackRate = 213;
constexpr int32_t sgcPlayerRunRate = 101;
constexpr int32_t sgcPlayerWalkRate = 213;
constexpr int32_t sgcKnockBackVelocity = 4096;
// A player's sequence whose skill row has this nSeqTrans follows the cast rate instead of the
// attack rate.
constexpr int32_t sgcCastSeqTrans = 10;
// A base class that moves in its first two skill modes.
constexpr int32_t sgcMovingSkillBase = 110;
// Skill flags: the skill moves the unit, unless it stays in place.
constexpr uint32_t sgcSkillFlagMoves = 0x1;
constexpr uint32_t sgcSkillFlagInPlace = 0x1000;
// The diminishing steps of the rate stats.
constexpr int32_t sgcRateStep = 120;
// Both steps are handed to sUnitDiminish and are also its upper limit: however high the stat, the
// bonus stays below 120 or 150 percent.
constexpr int32_t sgcVelocityStep = 150;

// Flags of a mode's row.
enum MODEFLAG : uint8_t
{
    // UnitUpdateAnimRateAndVel tests moving before attack and attack before plain, so a mode with
    // several bits takes the first that applies. The two skill bits count only together with the
    // used skill: it must move the unit, or use the attack rate.
    MODEFLAG_MOVINGSKILL = 0x1,
    MODEFLAG_MOVING = 0x2,
    MODEFLAG_ATTACKSKILL = 0x4,
    MODEFLAG_ATTACK = 0x8,
    MODEFLAG_PLAIN = 0x10,
};
constexpr uint8_t sgcSkillModes = MODEFLAG_MOVINGSKILL | MODEFLAG_ATTACKSKILL;

// Indexed by player mode, so the order must stay that of the modes. A row of 0 falls through to
// the STAT_OTHER_ANIM_RATE rule, unless the mode is one that the rate update settles before it
// looks here.
constexpr std::array<uint8_t, 20> sgcPlayerModeFlags = {
    MODEFLAG_PLAIN,
    0,
    MODEFLAG_MOVING,
    MODEFLAG_MOVING,
    0,
    0,
    MODEFLAG_MOVING,
    MODEFLAG_ATTACK,
    MODEFLAG_ATTACK,
    0,
    0,
    MODEFLAG_ATTACK,
    MODEFLAG_ATTACK,
    sgcSkillModes,
    sgcSkillModes,
    sgcSkillModes,
    sgcSkillModes,
    MODEFLAG_PLAIN,
    sgcSkillModes,
    0,
};
// With the plain moving bit, these modes take the walk and velocity rule whatever skill is in use.
constexpr uint8_t sgcMonsterSkillModes = sgcSkillModes | MODEFLAG_MOVING;
constexpr std::array<uint8_t, 16> sgcMonsterModeFlags = {
    MODEFLAG_PLAIN,
    0,
    MODEFLAG_MOVING,
    0,
    MODEFLAG_ATTACK,
    MODEFLAG_ATTACK,
    0,
    0,
    sgcMonsterSkillModes,
    sgcMonsterSkillModes,
    sgcMonsterSkillModes,
    sgcMonsterSkillModes,
    MODEFLAG_PLAIN,
    0,
    sgcSkillModes,
    MODEFLAG_MOVING,
};
// Classes of the second table do not move in their skill modes 8 to 11.
constexpr std::array<uint8_t, 16> sMakeHighMonsterModeFlags()
{
    std::array<uint8_t, 16> anFlags = sgcMonsterModeFlags;
    for (int32_t nMode = MONMODE_SKILL1; nMode <= MONMODE_SKILL4; ++nMode)
    {
        // Only the unconditional moving bit goes. MODEFLAG_MOVINGSKILL stays, so these classes
        // still move in such a mode when the used skill moves its user.
        anFlags[nMode] &= static_cast<uint8_t>(~MODEFLAG_MOVING);
    }
    return anFlags;
}
constexpr std::array<uint8_t, 16> sgcMonsterModeFlagsHigh = sMakeHighMonsterModeFlags();
// Monster classes from here on use the second monster mode table: a
// boundary between classes, not a use of that row.
constexpr int32_t sgcSecondMonsterTableClass = 410;

// Start frames of a player's attack by weapon class number (0 none .. 13)
// and character class.
constexpr int32_t sgcWeaponClassCount = 14;
// The first index is the weapon class, the second the character class. Entries are whole frames,
// which callers multiply by sgcFrame; rows that are not written out are zero and start at frame 0.
constexpr std::array<std::array<int32_t, NUM_CHARACTER_CLASSES>, sgcWeaponClassCount> sgcAttackStartFrames = {
    {
        {1, 1, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0},
        {2, 2, 0, 0, 0, 0, 0},
        {2, 2, 0, 0, 0, 0, 0},
        {2, 2, 0, 0, 0, 0, 0},
        {2, 2, 0, 0, 0, 0, 0},
        {2, 2, 0, 0, 0, 0, 0},
    }};

// The type, class and mode the unit shows (its disguise's when it has one).
struct SUNITLOOK
{
    // This can differ from the unit's own type: a disguised player may show as a monster. nMode
    // must then be compared with the modes of this type, not with those of the unit's own.
    int32_t eType;
    int32_t nClass;
    int32_t nMode;
};

// The unit's own values are filled in first, and the disguise query may overwrite them through the
// pointers. The unit must not be null.
SUNITLOOK sUnitGetLook(HUNIT hUnit)
{
    SUNITLOOK tLook{hUnit->eType, hUnit->nClass, hUnit->nMode};
    SkillsGetDisguiseAnim(hUnit, &tLook.eType, &tLook.nClass, &tLook.nMode, __FILE__, __LINE__);
    return tLook;
}

// x * k / (x + k) for a positive stat value; negative values count in full,
// so that a slowing effect is not lessened.
int32_t sUnitDiminish(int32_t nValue, int32_t nStep)
{
    if (nValue <= 0)
    {
        return nValue;
    }
    // With a step of 120, a stat of 60 counts as 60 * 120 / 180 = 40, and a stat of 120 as 60. The
    // product is taken in 64 bits so that a large stat cannot overflow it.
    return static_cast<int32_t>(static_cast<int64_t>(nValue) * nStep /
                                (static_cast<int64_t>(nValue) + nStep));
}

// The 64-bit percentage widens the product, and the result is clamped back to 32 bits: a base of
// 256 at 150 percent gives 384. Fractions are dropped.
int32_t sUnitScale(int32_t nBase, int64_t nPercent)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nBase * nPercent / 100, INT32_MIN, INT32_MAX));
}

HSKILL sUnitGetUsedSkill(HUNIT hUnit)
{
    return hUnit->ptSkillList != nullptr ? hUnit->ptSkillList->hUsedSkill : nullptr;
}

const SCHARSTATS* sUnitGetCharStats(int32_t nClass)
{
    return nClass >= 0 && nClass < sgtDataTables.nCharStats && sgtDataTables.ptCharStats != nullptr
               ? &sgtDataTables.ptCharStats[nClass]
               : nullptr;
}

// The run list of a player: stat 67 raised by the class's run speed over its walk speed.
void sUnitAddRunList(HUNIT hUnit, int32_t nClass)
{
    const SCHARSTATS* ptClass = sUnitGetCharStats(nClass);
    // A walk velocity of 0 would divide by zero below, and the new list is only built for a unit
    // that has a stat list of its own.
    if (ptClass == nullptr || ptClass->nWalkVelocity == 0 || hUnit->ptStatList == nullptr)
    {
        return;
    }
    // The list is temporary because UnitSetMode frees such lists before it sets up the next mode,
    // which keeps the raise from outliving the run or adding up over several runs.
    SSTATLIST* ptList = StatsAllocList(hUnit->hPool, STATLIST_TEMPORARY, 0, hUnit->eType, hUnit->dwUnitId);
    if (ptList == nullptr)
    {
        return;
    }
    // A run velocity of 9 over a walk velocity of 6 stores 9 * 100 / 6 - 100 = 50, that is half as
    // fast again.
    StatsSetListStat(ptList, STAT_VELOCITY_PERCENT,
                     ptClass->nRunVelocity * 100 / ptClass->nWalkVelocity - 100, 0);
    StatsAttachList(hUnit, ptList, 1);
}

// Without a sequence the animation runs for its record's frames.
void sUnitStartPlainAnimation(HUNIT hUnit, bool bSequence)
{
    if (bSequence)
    {
        UnitStartSequence(hUnit);
        // This must follow UnitStartSequence, which resets nSeqRate to one frame a step. The cast
        // and attack rules then replace that rate; the other rules leave it as it is.
        UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
        return;
    }
    // While this pointer is set, UnitAdvanceAnimFrame steps the sequence and
    // UnitGetCurrentAnimMode answers the sequence's mode, so an old sequence has to be dropped
    // here.
    hUnit->ptSeqFrames = nullptr;
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
    // Read only after the rate update, because that call is what stores the record of the new mode
    // in ptAnimData. A record of 16 frames gives a length of 4096; no record gives 0.
    const uint32_t dwFrames = hUnit->ptAnimData != nullptr ? hUnit->ptAnimData->dwFramesPerDir : 0;
    hUnit->nAnimLength =
        static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(dwFrames) * sgcFrame, INT32_MAX));
}

BOOL sUnitInitObjectAnimation(HUNIT hUnit, int32_t nMode)
{
    if (nMode < 0 || nMode >= NUM_OBJECTMODES)
    {
        PaluAssertFail("nNewMode < NUM_OBJECTMODES", __FILE__, __LINE__);
        return 0;
    }
    const SOBJECTDATA* ptRow = DataTablesGetObjectData(hUnit->nClass);
    if (ptRow == nullptr)
    {
        return 0;
    }
    // The count is stored without scaling, unlike the start frame: it is already in 256ths of a
    // frame, as UnitGetAnimFrameAndLength divides it by sgcFrame.
    hUnit->nAnimLength = ptRow->nFrameCnt[nMode];
    hUnit->nAnimFrame = ptRow->nStart[nMode] * sgcFrame;
    const int32_t nDelta = ptRow->nFrameDelta[nMode];
    int32_t nRate = nDelta;
    if (!ptRow->nSync)
    {
        // Rows without nSync get a rate that varies from unit to unit. A delta of 256 gives 256 -
        // 16 = 240 plus a random part drawn with a range of 32. A delta below 8 leaves no spread,
        // and the unit's seed is then not used.
        const int32_t nSpread = nDelta >> 3;
        nRate = nDelta - (nDelta >> 4) +
                (nSpread > 0 ? static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, nSpread)) : 0);
    }
    UnitSetAnimRate(hUnit, nRate);
    return 1;
}

BOOL sUnitInitMissileAnimation(HUNIT hUnit)
{
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(hUnit->nClass);
    if (ptRow == nullptr)
    {
        return 0;
    }
    // The row's rate counts 1024 as one frame a step, so 1024 becomes 256 and 512 becomes 128.
    UnitSetAnimRate(hUnit, ptRow->nAnimRate * sgcFrame / 1024);
    hUnit->nAnimLength = ptRow->nAnimLen * sgcFrame;
    return 1;
}

} // namespace

void UnitInitItemAnimation(HUNIT hUnit, int32_t nMode)
{
    if (nMode == ITEM_MODE_ONGROUND)
    {
        // An item on the ground rests on the last frame of its drop: frame 16, position 4096 of
        // 4352, with a rate of 0 so that it stays there.
        hUnit->nAnimRate = 0;
        hUnit->nAnimLength = sgcItemFrames * sgcFrame;
        hUnit->nAnimFrame = (sgcItemFrames - 1) * sgcFrame;
    }
    else if (nMode == ITEM_MODE_DROPPING)
    {
        // The position is not touched here; UnitInitModeAnimation has already set it to the start.
        // Modes other than these two leave all three fields alone.
        hUnit->nAnimRate = sgcFrame;
        hUnit->nAnimLength = sgcItemFrames * sgcFrame;
    }
}

namespace
{

// The event of frame i of the unit's record becomes its frame event when it is 1 to 4.
void sUnitRecordFrameEvent(HUNIT hUnit, int32_t nFrame)
{
    if (hUnit->ptAnimData == nullptr || nFrame < 0 || nFrame >= UNIT_MAX_EVENT_FRAMES)
    {
        return;
    }
    const uint8_t nEvent = hUnit->ptAnimData->nFrameEvent[nFrame];
    if (nEvent >= 1 && nEvent <= 4)
    {
        hUnit->bFrameEvent = nEvent;
    }
}

void sUnitRecordFrameEvents(HUNIT hUnit, int32_t nFirst, int32_t nLast)
{
    // Both ends are included. The unit holds a single event, so when a fast step passes several
    // frames with events, the last of them is the one that remains.
    for (int32_t nFrame = std::max(nFirst, 0); nFrame <= nLast && nFrame < UNIT_MAX_EVENT_FRAMES; ++nFrame)
    {
        sUnitRecordFrameEvent(hUnit, nFrame);
    }
}

void sUnitAdvanceSequence(HUNIT hUnit)
{
    // The flag marks only the step in which the sequence enters another mode, so it is cleared
    // before each advance and set again below when the mode differs.
    hUnit->dwFlags &= ~UNITFLAG_SEQMODESTARTED;
    const int32_t nPrevious = hUnit->nSeqPosition;
    int32_t nPosition = nPrevious + hUnit->nSeqRate;
    // The position wraps by whole lengths: 2400 + 300 in a sequence of 2560 becomes 140. The test
    // for a positive length keeps a length of 0 from looping for ever.
    while (hUnit->nSeqLength > 0 && nPosition >= hUnit->nSeqLength)
    {
        nPosition -= hUnit->nSeqLength;
    }
    hUnit->nSeqPosition = nPosition;
    // For a sequence nAnimLength is what is left to play, not a fixed length. UnitIsAnimFinished
    // relies on this countdown.
    hUnit->nAnimLength -= hUnit->nSeqRate;
    int32_t nMode = 0;
    int32_t nFrame = 0;
    int32_t nDirection = 0;
    int32_t nEvent = 0;
    DataTablesGetSequenceFrameInfo(hUnit->ptSeqFrames, nPosition, nPrevious, &nMode, &nFrame, &nDirection,
                                   &nEvent);
    // The comparison needs the mode of the previous step, so it has to come before nSeqMode is
    // overwritten.
    if (nMode != hUnit->nSeqMode)
    {
        hUnit->dwFlags |= UNITFLAG_SEQMODESTARTED;
    }
    hUnit->nSeqMode = nMode;
    hUnit->nAnimFrame = nFrame * sgcFrame;
    hUnit->bFrameEvent = static_cast<uint8_t>(nEvent);
}

// The mode row's flags for the rate rules.
uint8_t sUnitGetModeFlags(const SUNITLOOK& tLook)
{
    const int32_t nMode = tLook.nMode;
    if (tLook.eType == UNIT_PLAYER)
    {
        return nMode >= 0 && nMode < static_cast<int32_t>(sgcPlayerModeFlags.size())
                   ? sgcPlayerModeFlags[nMode]
                   : 0;
    }
    if (nMode < 0 || nMode >= static_cast<int32_t>(sgcMonsterModeFlags.size()))
    {
        return 0;
    }
    // Class 409 still reads the first table and class 410 is the first to read the second.
    uint8_t nFlags = tLook.nClass < sgcSecondMonsterTableClass ? sgcMonsterModeFlags[nMode]
                                                               : sgcMonsterModeFlagsHigh[nMode];
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(tLook.nClass);
    if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NPC))
    {
        // Townsfolk move only when they walk or run.
        nFlags &= ~(MODEFLAG_MOVING | MODEFLAG_MOVINGSKILL);
        if (nMode == MONMODE_WALK || nMode == MONMODE_RUN)
        {
            nFlags |= MODEFLAG_MOVING;
        }
    }
    return nFlags;
}

// Sets the rate from a percentage of the record's speed; the sequence rate follows.
void sUnitSetRateWithSequence(HUNIT hUnit, int32_t nSpeed, int32_t nPercent)
{
    // The clamped rate that UnitSetAnimRate answers is stored, not the raw product. The sequence
    // therefore steps at the same rate as the animation, and never backwards.
    hUnit->nSeqRate = UnitSetAnimRate(hUnit, sUnitScale(nSpeed, nPercent));
}

// Moving modes: the walk or run rate and the path velocity by the velocity stats.
void sUnitUpdateMovingRate(HUNIT hUnit, const SUNITLOOK& tLook, const char* szFile, int32_t nLine)
{
    if (hUnit->hPath == nullptr)
    {
        PaluWriteLog("UnitUpdateAnimRateAndVel(): NULL path (TYPE:%d  CLASS:%d)  FILE:%s  LINE:%d",
                     tLook.eType, tLook.nClass, szFile, nLine);
        return;
    }
    // A base stat of 100 and a walk and run stat of 30 give 100 + 30 * 150 / 180 = 125 percent.
    // The floor of 25 keeps a strong slowing effect from stopping the unit or turning its velocity
    // negative.
    const int32_t nPercent = std::max(
        StatsGetUnitBaseStat(hUnit, STAT_VELOCITY_PERCENT, 0) +
            sUnitDiminish(StatsGetUnitFullStat(hUnit, STAT_WALK_RUN_SPEED_PERCENT, 0), sgcVelocityStep),
        sgcMinVelocityPercent);
    int32_t nBaseRate = 0;
    int32_t nVelocity = 0;
    if (tLook.eType == UNIT_PLAYER)
    {
        nBaseRate = tLook.nMode == PMODE_RUN ? sgcPlayerRunRate : sgcPlayerWalkRate;
        const SCHARSTATS* ptClass = sUnitGetCharStats(tLook.nClass);
        // The walk velocity serves for running too. The extra speed of a run comes from the
        // STAT_VELOCITY_PERCENT list that sUnitAddRunList attaches, so using the run velocity here
        // would count it twice.
        nVelocity = ptClass != nullptr ? ptClass->nWalkVelocity * sgcFrame : 0;
    }
    else if (const SMONSTERSTATS* ptRow = DataTablesGetMonStats(tLook.nClass))
    {
        nBaseRate = tLook.nMode == MONMODE_RUN ? ptRow->wRunRate : ptRow->wWalkRate;
        nVelocity = ptRow->nVelocity * sgcFrame;
    }
    const int32_t nRate = sUnitScale(nBaseRate, nPercent);
    // This only reports the value; the update goes on, and UnitSetAnimRate brings the stored rate
    // into range.
    if (nRate < 0 || nRate > sgcMaxRate)
    {
        PaluWriteLog("UnitUpdateAnimRateAndVel(): bad velocity:%d  (TYPE:%d  CLASS:%d)  FILE:%s  LINE:%d",
                     nRate, tLook.eType, tLook.nClass, szFile, nLine);
    }
    UnitSetAnimRate(hUnit, nRate);
    PathSetVelocity(hUnit->hPath, sUnitScale(nVelocity, nPercent), szFile, nLine);
}

// The attack speed of the unit's swing with the weapons it holds.
void sUnitUpdateAttackRate(HUNIT hUnit, const SUNITLOOK& tLook, int32_t nSpeed)
{
    UnitActivateSkillWeapon(hUnit, 1);
    int64_t nPercent = StatsGetUnitBaseStat(hUnit, STAT_ATTACK_RATE, 0) +
                       sUnitDiminish(StatsGetUnitFullStat(hUnit, STAT_ATTACK_SPEED_PERCENT, 0), sgcRateStep);
    SINVENTORY* ptInventory = hUnit->ptInventory;
    if (UnitCanWieldTwoWeapons(hUnit) && ptInventory != nullptr)
    {
        HUNIT hRight = INVENTORYGetBodyItemByLocation(ptInventory, INVBODYLOC_RARM);
        HUNIT hLeft = INVENTORYGetBodyItemByLocation(ptInventory, INVBODYLOC_LARM);
        if (hRight != nullptr && hLeft != nullptr && ITEMSIsA(hRight, ITEMTYPE_WEAPON) &&
            ITEMSIsA(hLeft, ITEMTYPE_WEAPON))
        {
            const int64_t nRight = StatsGetUnitStat(hRight, STAT_ATTACK_RATE, 0);
            const int64_t nLeft = StatsGetUnitStat(hLeft, STAT_ATTACK_RATE, 0);
            // This turns a total that contains the right weapon's rate into one that contains the
            // mean of both. With 10 on the right and -10 on the left it adds 0 - 10 = -10, so the
            // 10 becomes the mean of 0.
            nPercent += (nRight + nLeft) / 2 - nRight;
        }
    }
    if (tLook.eType == UNIT_PLAYER && tLook.nMode == PMODE_SEQUENCE)
    {
        nPercent -= sgcSequenceAttackPenalty;
    }
    // Clamping comes after the weapon and sequence adjustments, so the final percentage lies
    // between 15 and 175 whatever they add or take.
    nPercent = std::clamp<int64_t>(nPercent, sgcMinAttackPercent, sgcMaxPercent);
    // A ratio of 0 means that no disguise speed applies, and the speed of the animation record is
    // used instead.
    const int32_t nDisguiseSpeed =
        StatsTestStateFlag(hUnit, STATEFLAG_MELEEONLY) ? SkillsGetDisguiseSpeedRatio(hUnit) : 0;
    sUnitSetRateWithSequence(hUnit, nDisguiseSpeed != 0 ? nDisguiseSpeed : nSpeed,
                             static_cast<int32_t>(nPercent));
}

// The type is checked along with the mode because players and monsters number their modes
// separately; the same number means different things for each.
bool sUnitIsMode(const SUNITLOOK& tLook, int32_t nPlayerMode, int32_t nMonsterMode)
{
    return (tLook.eType == UNIT_PLAYER && tLook.nMode == nPlayerMode) ||
           (tLook.eType == UNIT_MONSTER && tLook.nMode == nMonsterMode);
}

bool sUnitHasSequence(HUNIT hUnit)
{
    return (hUnit->eType == UNIT_PLAYER || hUnit->eType == UNIT_MONSTER) && hUnit->ptSeqFrames != nullptr;
}

} // namespace

// Answers 1 only when the mode really changes. Setting the current mode again does not restart the
// animation or free the temporary lists.
BOOL UnitSetMode(HUNIT hUnit, int32_t nMode)
{
    if (hUnit == nullptr || hUnit->eType == UNIT_TILE)
    {
        return 0;
    }
    if (nMode == hUnit->nMode)
    {
        // Repeating a mode still flags the unit for an update, except for a monster that is
        // already neutral.
        if (hUnit->eType != UNIT_MONSTER || nMode != MONMODE_NEUTRAL)
        {
            UnitMarkChanged(hUnit);
            hUnit->dwFlags |= UNITFLAG_SENDUPDATE;
        }
        return 0;
    }
    UnitMarkChanged(hUnit);
    hUnit->nMode = nMode;
    hUnit->dwFlags |= UNITFLAG_SENDUPDATE;
    // The old lists must go before the animation is set up, since the set-up may attach a new run
    // list that would otherwise be freed at once. The set-up also reads nMode, so the mode is
    // stored first.
    StatsFreeTemporaryLists(hUnit);
    UnitInitModeAnimation(hUnit);
    return 1;
}

// Chooses the set-up by the type the unit shows, not its own. Answers 0 when an object or missile
// has no data row, or the object mode is out of range.
BOOL UnitInitModeAnimation(HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    ptUnit->bFrameEvent = 0;
    ptUnit->nAnimFrame = UnitGetWeaponModeVariant(ptUnit) * sgcFrame;
    const SUNITLOOK tLook = sUnitGetLook(ptUnit);
    switch (tLook.eType)
    {
    case UNIT_PLAYER:
        if (tLook.nMode == PMODE_RUN || tLook.nMode == PMODE_KNOCKBACK)
        {
            // Attached before the animation starts, because the rate update in there reads
            // STAT_VELOCITY_PERCENT for a run.
            sUnitAddRunList(ptUnit, tLook.nClass);
        }
        sUnitStartPlainAnimation(ptUnit, tLook.nMode == PMODE_SEQUENCE);
        return 1;
    case UNIT_MONSTER:
        if (ptUnit->eType == UNIT_PLAYER && (tLook.nMode == MONMODE_KNOCKBACK || tLook.nMode == MONMODE_RUN))
        {
            // The look's class is a monster class here, while the run list needs a row of the
            // character table, so the player's own class is passed.
            sUnitAddRunList(ptUnit, ptUnit->nClass);
        }
        sUnitStartPlainAnimation(ptUnit, tLook.nMode == MONMODE_SEQUENCE);
        return 1;
    case UNIT_OBJECT:
        return sUnitInitObjectAnimation(ptUnit, tLook.nMode);
    case UNIT_MISSILE:
        return sUnitInitMissileAnimation(ptUnit);
    case UNIT_ITEM:
        UnitInitItemAnimation(ptUnit, tLook.nMode);
        return 1;
    default:
        return 1;
    }
}

const SANIMDATA* UnitSetAnimData(HUNIT hUnit, int32_t eType, int32_t nClass, int32_t nMode)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    // The look is passed in by the caller so that a disguised unit gets the record of what it
    // shows. The result may be null, which the rate update treats as a speed of 0.
    ptUnit->ptAnimData = DataTablesGetUnitAnimData(ptUnit, nClass, nMode, eType, ptUnit->ptInventory);
    return ptUnit->ptAnimData;
}

// The first rule that matches sets the rate and returns: cast, block, get hit and knockback by
// mode, then the flag table for moving, attack and plain modes, and last the general animation
// rate. Moving a rule changes which one wins.
void UnitUpdateAnimRateAndVel(HUNIT hUnit, const char* szFile, int32_t nLine)
{
    if (hUnit == nullptr)
    {
        PaluWriteLog("UnitUpdateAnimRateAndVel(): NULL unit  FILE:%s  LINE:%d", szFile, nLine);
        return;
    }
    if (hUnit->eType < 0 || hUnit->eType >= UNIT_TILE)
    {
        PaluWriteLog("UnitUpdateAnimRateAndVel(): invalid unit (TYPE:%d)  FILE:%s  LINE:%d", hUnit->eType,
                     szFile, nLine);
        return;
    }
    if (hUnit->eType == UNIT_ITEM)
    {
        return;
    }
    const SUNITLOOK tLook = sUnitGetLook(hUnit);
    // Done before any rule is chosen, since it also refreshes ptAnimData, from which frame events
    // and the animation length are read later.
    const SANIMDATA* ptAnimData = UnitSetAnimData(hUnit, tLook.eType, tLook.nClass, tLook.nMode);
    const int32_t nSpeed = ptAnimData != nullptr ? ptAnimData->dwAnimSpeed : 0;
    HSKILL hUsed = sUnitGetUsedSkill(hUnit);
    const bool bSequenceCast = tLook.eType == UNIT_PLAYER && tLook.nMode == PMODE_SEQUENCE &&
                               hUsed != nullptr && hUsed->ptSkillStats->nSeqTrans == sgcCastSeqTrans;
    if (sUnitIsMode(tLook, PMODE_CAST, MONMODE_CAST) || bSequenceCast)
    {
        // A cast stat of 60 counts as 40 and gives 140 percent; the cap of 175 is reached at a
        // stat of 200, where 200 * 120 / 320 = 75.
        const int32_t nPercent =
            std::min(sUnitDiminish(StatsGetUnitFullStat(hUnit, STAT_CAST_RATE_PERCENT, 0), sgcRateStep) + 100,
                     sgcMaxPercent);
        sUnitSetRateWithSequence(hUnit, nSpeed, nPercent);
        return;
    }
    if (sUnitIsMode(tLook, PMODE_BLOCK, MONMODE_BLOCK))
    {
        const int32_t nBase = StatsGetState(hUnit, STATE_BULWARK) ? 100 : 50;
        const int32_t nRate = sUnitScale(
            nSpeed, sUnitDiminish(StatsGetUnitFullStat(hUnit, STAT_BLOCK_RATE_PERCENT, 0), sgcRateStep) +
                        static_cast<int64_t>(nBase));
        // At a block stat of 40 the bonus is 30, so the rate is 80 percent of the record's speed,
        // or 130 with the state. The minimum of 1 keeps the block animation moving, so that it can
        // end.
        UnitSetAnimRate(hUnit, std::max(nRate, 1));
        return;
    }
    if (sUnitIsMode(tLook, PMODE_GETHIT, MONMODE_GETHIT))
    {
        UnitSetAnimRate(
            hUnit, sUnitScale(nSpeed, sUnitDiminish(StatsGetUnitFullStat(hUnit, STAT_HIT_RECOVERY_PERCENT, 0),
                                                    sgcRateStep) +
                                          50));
        return;
    }
    if (sUnitIsMode(tLook, PMODE_KNOCKBACK, MONMODE_KNOCKBACK))
    {
        int32_t nRate = sgcPlayerKnockBackRate;
        if (tLook.eType == UNIT_MONSTER)
        {
            const SMONSTERSTATS* ptRow = DataTablesGetMonStats(tLook.nClass);
            nRate = ptRow != nullptr ? std::max<int32_t>(ptRow->wWalkRate, 0) : 0;
        }
        UnitSetAnimRate(hUnit, nRate);
        if (hUnit->hPath != nullptr)
        {
            // Knockback pushes every unit at the same velocity, 16 * 256; the speed stats have no
            // part in it.
            PathSetVelocity(hUnit->hPath, sgcKnockBackVelocity, __FILE__, __LINE__);
        }
        return;
    }
    const uint8_t nFlags = sUnitGetModeFlags(tLook);
    const uint32_t dwSkillFlags = hUsed != nullptr ? hUsed->dwFlags : 0;
    const bool bSkillMoves =
        (dwSkillFlags & sgcSkillFlagMoves) != 0 && (dwSkillFlags & sgcSkillFlagInPlace) == 0;
    if ((nFlags & MODEFLAG_MOVING) || ((nFlags & MODEFLAG_MOVINGSKILL) && bSkillMoves))
    {
        sUnitUpdateMovingRate(hUnit, tLook, szFile, nLine);
        return;
    }
    const bool bUsesAttackRate =
        hUsed != nullptr && DataTablesTestSkillFlag(hUsed->ptSkillStats->wSkillId, SKILLFLAG_USEATTACKRATE);
    if ((nFlags & MODEFLAG_ATTACK) || ((nFlags & MODEFLAG_ATTACKSKILL) && bUsesAttackRate))
    {
        sUnitUpdateAttackRate(hUnit, tLook, nSpeed);
        return;
    }
    if (nFlags & MODEFLAG_PLAIN)
    {
        UnitSetAnimRate(hUnit, std::max(nSpeed, 0));
        return;
    }
    // Modes without a rule of their own end here. With a speed of 256, a stat of 100 keeps 256,
    // while a stat of 0 is raised to 15 percent and gives 38.
    const int32_t nPercent =
        std::clamp(StatsGetUnitBaseStat(hUnit, STAT_OTHER_ANIM_RATE, 0), sgcMinAttackPercent, sgcMaxPercent);
    UnitSetAnimRate(hUnit, sUnitScale(nSpeed, nPercent));
}

// Answers the clamped rate even for a null unit, and callers must use that answer when they need
// the value that was stored.
int32_t UnitSetAnimRate(HUNIT hUnit, int32_t nRate)
{
    const int32_t nStored = std::clamp(nRate, 0, sgcMaxRate);
    if (hUnit != nullptr)
    {
        hUnit->nAnimRate = static_cast<int16_t>(nStored);
    }
    return nStored;
}

int32_t UnitGetCurrentAnimMode(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    return sUnitHasSequence(hUnit) ? hUnit->nSeqMode : hUnit->nMode;
}

// Writes the field that UnitGetCurrentAnimMode reads. Unlike UnitSetMode it neither marks the unit
// as changed nor sets up an animation.
void UnitSetCurrentAnimMode(HUNIT hUnit, int32_t nMode)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (sUnitHasSequence(ptUnit))
    {
        ptUnit->nSeqMode = nMode;
    }
    else
    {
        ptUnit->nMode = nMode;
    }
}

void UnitStartSequence(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    hUnit->ptSeqFrames = DataTablesGetUnitSequence(hUnit);
    if (hUnit->ptSeqFrames == nullptr)
    {
        return;
    }
    // The two lengths differ in use: nSeqLength is where the position wraps, while nAnimLength
    // below is the total still to play. When the total is larger, the sequence repeats until it is
    // used up.
    hUnit->nSeqLength = DataTablesGetUnitSequenceLength(hUnit);
    hUnit->nSeqPosition = 0;
    hUnit->nSeqRate = sgcFrame;
    const int32_t nFrames = DataTablesGetUnitSequenceFrames(hUnit);
    hUnit->nAnimLength = nFrames * sgcFrame;
    int32_t nMode = 0;
    int32_t nFrame = 0;
    int32_t nDirection = 0;
    int32_t nEvent = 0;
    DataTablesGetSequenceFrameInfo(hUnit->ptSeqFrames, 0, 0, &nMode, &nFrame, &nDirection, &nEvent);
    hUnit->nSeqMode = nMode;
    hUnit->nAnimFrame = nFrame * sgcFrame;
    hUnit->bFrameEvent = static_cast<uint8_t>(nEvent);
    // The first mode of the sequence counts as just started, although nothing has advanced yet;
    // the next advance clears the flag.
    hUnit->dwFlags |= UNITFLAG_SEQMODESTARTED;
}

void UnitSetAnimFrameBase(HUNIT hUnit, int32_t nFrame)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    // Only the whole frame is replaced and the 8 fraction bits are kept: position 0x340 with frame
    // 5 becomes 0x540. The shift is done unsigned so that a negative frame is not shifted as a
    // signed value.
    ptUnit->nSeqPosition = static_cast<int32_t>(static_cast<uint32_t>(nFrame) << 8 |
                                                (static_cast<uint32_t>(ptUnit->nSeqPosition) & 0xFF));
}

void UnitAdvanceAnimFrame(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    // An event lasts for one step only, so it is cleared before the frames of this step are looked
    // at.
    hUnit->bFrameEvent = 0;
    if (hUnit->ptSeqFrames != nullptr)
    {
        sUnitAdvanceSequence(hUnit);
        return;
    }
    const int32_t nLength = hUnit->nAnimLength;
    if (nLength <= 0)
    {
        // An animation without frames ends at once.
        hUnit->nAnimFrame = 0;
        return;
    }
    // The frame a loop restarts at must lie inside the animation, or the
    // wrap would never end.
    int32_t nRestart = UnitGetWeaponModeVariant(hUnit) * sgcFrame;
    if (nRestart < 0 || nRestart >= nLength)
    {
        nRestart = 0;
    }
    // At a full frame a step or more, the current frame is left out: from 600 at a rate of 300
    // only frame 3 is looked at. At slower rates the current frame is included, so its event is
    // reported on every step spent in it.
    int32_t nFirst = hUnit->nAnimFrame / sgcFrame + (hUnit->nAnimRate >= sgcFrame ? 1 : 0);
    int64_t nFrame = static_cast<int64_t>(hUnit->nAnimFrame) + hUnit->nAnimRate;
    while (nFrame >= nLength)
    {
        sUnitRecordFrameEvents(hUnit, nFirst, nLength / sgcFrame - 1);
        // The overshoot is carried into the next round: 2800 in a length of 2560 that restarts at
        // 512 becomes 752.
        nFrame = nFrame - nLength + nRestart;
        nFirst = 0;
    }
    hUnit->nAnimFrame = static_cast<int32_t>(nFrame);
    sUnitRecordFrameEvents(hUnit, nFirst, hUnit->nAnimFrame / sgcFrame);
}

void UnitStepAnimFrame(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    // The plain step: no events, no sequence and no weapon start frame. It wraps by a single
    // subtraction, so it expects a rate no larger than the length.
    hUnit->nAnimFrame += hUnit->nAnimRate;
    if (hUnit->nAnimFrame >= hUnit->nAnimLength)
    {
        hUnit->nAnimFrame -= hUnit->nAnimLength;
    }
}

void UnitStepAnimFrameLooped(HUNIT hUnit, int32_t nFirst, int32_t nLast)
{
    if (hUnit == nullptr)
    {
        return;
    }
    hUnit->nAnimFrame += hUnit->nAnimRate;
    // nLast is the first frame that is not shown. With 4 and 10, reaching 2560 goes back by 6
    // frames to 1024, which is frame 4, and any fraction is kept.
    if (hUnit->nAnimFrame >= nLast * sgcFrame)
    {
        hUnit->nAnimFrame += (nFirst - nLast) * sgcFrame;
    }
}

BOOL UnitIsAnimFinished(HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (ptUnit->ptSeqFrames != nullptr)
    {
        return ptUnit->nAnimLength <= 0;
    }
    // True already when the next step would reach the end: with a length of 2560 and a rate of
    // 256, from position 2304 on. A caller can thus act before the advance wraps the animation.
    return ptUnit->nAnimFrame + ptUnit->nAnimRate >= ptUnit->nAnimLength;
}

void UnitGetAnimFrameAndLengthRaw(HUNIT hUnit, int32_t* pnFrame, int32_t* pnLength)
{
    *pnFrame = 0;
    *pnLength = 0;
    if (hUnit == nullptr)
    {
        return;
    }
    *pnFrame = hUnit->nAnimFrame;
    *pnLength = hUnit->nAnimLength;
    // For an object the length comes from its row for the current mode, and is 0 when the row or
    // the mode is not valid.
    if (hUnit->eType == UNIT_OBJECT)
    {
        const SOBJECTDATA* ptRow = DataTablesGetObjectData(hUnit->nClass);
        const bool bKnown = ptRow != nullptr && hUnit->nMode >= 0 && hUnit->nMode < NUM_OBJECTMODES;
        *pnLength = bKnown ? ptRow->nFrameCnt[hUnit->nMode] : 0;
    }
}

void UnitGetAnimFrameAndLength(HUNIT hUnit, int32_t* pnFrame, int32_t* pnLength)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    UnitGetAnimFrameAndLengthRaw(ptUnit, pnFrame, pnLength);
    *pnFrame /= sgcFrame;
    *pnLength /= sgcFrame;
}

void UnitSetFrameEventFromAnimData(HUNIT hUnit, int32_t nFrame)
{
    if (hUnit != nullptr)
    {
        sUnitRecordFrameEvent(hUnit, nFrame);
    }
}

int32_t UnitGetFrameEvent(HUNIT hUnit, int32_t nFrame)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    // The bound protects the event array of the record, which is indexed directly below.
    if (nFrame < 0 || nFrame >= UNIT_MAX_EVENT_FRAMES)
    {
        return 0;
    }
    // The unit's own type and mode decide here, not its look. In these modes a missing sequence
    // answers 0; the animation record is not tried instead.
    const bool bSequenceMode = (ptUnit->eType == UNIT_PLAYER &&
                                (ptUnit->nMode == PMODE_SKILL2 || ptUnit->nMode == PMODE_SEQUENCE)) ||
                               (ptUnit->eType == UNIT_MONSTER && ptUnit->nMode == MONMODE_SEQUENCE);
    if (bSequenceMode)
    {
        int32_t nMode = 0;
        int32_t nFrameOut = 0;
        int32_t nDirection = 0;
        int32_t nEvent = 0;
        const SMONSEQSTATS* ptFrames = DataTablesGetUnitSequence(ptUnit);
        if (ptFrames != nullptr)
        {
            // The same position is given as current and previous, which asks about this one frame
            // rather than a step between two.
            DataTablesGetSequenceFrameInfo(ptFrames, nFrame * sgcFrame, nFrame * sgcFrame, &nMode, &nFrameOut,
                                           &nDirection, &nEvent);
        }
        return nEvent;
    }
    return ptUnit->ptAnimData != nullptr ? ptUnit->ptAnimData->nFrameEvent[nFrame] : 0;
}

int32_t UnitGetWeaponModeVariant(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    const SUNITLOOK tLook = sUnitGetLook(hUnit);
    if (tLook.eType != UNIT_PLAYER || tLook.nClass < 0 || tLook.nClass >= NUM_CHARACTER_CLASSES)
    {
        return 0;
    }
    const bool bAttack = tLook.nMode == PMODE_ATTACK1 || tLook.nMode == PMODE_ATTACK2;
    // The third and fourth skill modes start like an attack only for a unit that can wield two
    // weapons; for others they begin at frame 0.
    const bool bTwoWeaponSkill =
        (tLook.nMode == PMODE_SKILL3 || tLook.nMode == PMODE_SKILL4) && UnitCanWieldTwoWeapons(hUnit);
    if (!bAttack && !bTwoWeaponSkill)
    {
        return 0;
    }
    HUNIT hWeapon = UnitGetSkillWeapon(hUnit, 1);
    const int32_t nWeaponClass = hWeapon != nullptr ? ITEMSGetWeaponClassId(hWeapon) : 0;
    if (nWeaponClass < 0 || nWeaponClass >= sgcWeaponClassCount)
    {
        return 0;
    }
    // Weapon class 2 held by character class 0 gives frame 2, which callers turn into position
    // 512. Without a weapon, row 0 applies and the same character starts at frame 1.
    return sgcAttackStartFrames[nWeaponClass][tLook.nClass];
}

BOOL UnitIsInMovingMode(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    if (hUnit->eType == UNIT_MISSILE)
    {
        PaluAssertFail("UnitGetType (hUnit) != UNIT_MISSILE", __FILE__, __LINE__);
        return 0;
    }
    if (hUnit->eType == UNIT_PLAYER)
    {
        // During a sequence the mode of its current step counts, so a player can be moving in one
        // part of a sequence and not in another. For monsters below only nMode counts.
        const int32_t nMode = hUnit->ptSeqFrames != nullptr ? hUnit->nSeqMode : hUnit->nMode;
        return nMode == PMODE_WALK || nMode == PMODE_RUN || nMode == PMODE_TOWNWALK;
    }
    if (hUnit->eType != UNIT_MONSTER)
    {
        return 0;
    }
    const int32_t nMode = hUnit->nMode;
    if (nMode == MONMODE_WALK || nMode == MONMODE_RUN)
    {
        return 1;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
    return (nMode == MONMODE_SKILL1 || nMode == MONMODE_SKILL2) && ptRow != nullptr &&
           ptRow->nBaseId == sgcMovingSkillBase;
}

BOOL UnitIsMoving(HUNIT hUnit)
{
    return UnitIsInMovingMode(hUnit) ? 1 : 0;
}
