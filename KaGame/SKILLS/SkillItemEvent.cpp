// What items do through skills besides being used: auras of worn items that
// tick on the wearer, the hit and kill callbacks that item stats hang on the
// wearer, skills cast from an item aimed by the skill's `ItemTarget`, and the
// do step that uses a scroll or tome for its skill.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsEventChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

// Gives items their effects outside direct use, and holds the casting route that item use shares.
// An aura ticks through a periodic event keyed by the item's id. The event callbacks get a packed
// dwData, read the wearer's stat from it with sValue, mostly roll a chance on the wearer's seed,
// and then edit the caller's damage record, apply a state, change life or mana, or cast a skill.
// Casts run through SkillsCastFromItem, which borrows the unit's path target, runs the skill's
// server steps and puts the aim back; its two wrappers tell the clients after a success. A raise
// takes two steps: the hit hangs a handler on the monster, and the handler later does the raising.
constexpr uint32_t sgcSkillDoneFlag = 0x40;
constexpr int32_t sgcItemPeriodicEvent = 9;
constexpr int32_t sgcNoTargetType = 6;
constexpr int32_t sgcFreeSpotTries = 10;
constexpr int32_t sgcFreeSpotSpan = 40;
constexpr int32_t sgcFreeSpotHalf = 20;
constexpr uint16_t sgcStrongMonster = MONFLAG_CHAMPION | MONFLAG_COUNTED_BOSS; // "monster flag 12"
constexpr uint16_t sgcSuperUnique = MONFLAG_SUPERUNIQUE;                       // "monster flag 2"
constexpr int32_t sgcOverlayManaGain = 152;
constexpr int32_t sgcOverlayLifeGain = 151;
constexpr int32_t sgcOverlayLifeLoss = 147;
constexpr int32_t sgcBleedingFrames = 200;
constexpr int32_t sgcSlowFrames = 750;
constexpr int32_t sgcUnitEventCorpse = 13;
constexpr int32_t sgcRaisedEndEvent = 7;
constexpr int32_t sgcRaisedFrames = 1500;
constexpr int32_t sgcRaisedThinkDelay = 25;
constexpr int32_t sgcRaisedAlignment = 2;
constexpr uint32_t sgcRaisedUnitFlags = 0x402000E;
constexpr uint32_t sgcRaisedUnitFlagHigh = 0x80000000;
constexpr uint32_t sgcCorpseCollision = 0x8000;
constexpr int32_t sgcFleeDistance = 20;
constexpr int32_t sgcFleeFrames = 20;
constexpr int32_t sgcEventKindDamageDealt = 6;
constexpr int32_t sgcOnePoint = 256;

// The flags span several 32-bit words, so bit 37 is bit 5 of word 1. The row must not be null, and
// the bit must lie inside dwFlags.
bool sHasFlag(const SSKILLSTATS* ptRow, int32_t nBit)
{
    return ((ptRow->dwFlags[nBit / 32] >> (nBit % 32)) & 1) != 0;
}

// Sums are made in 64 bits and cut to the 32-bit range here, so 3,000,000,000 becomes
// 2,147,483,647 instead of wrapping to a negative number.
int32_t sSaturate(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A null unit has no type, which lets the callbacks test hOther without a null check of their own.
bool sIsType(HUNIT hUnit, int32_t eType)
{
    return hUnit != nullptr && UnitGetType(hUnit) == eType;
}

// The wearer's accumulated value of the stat named by a handler's data.
int32_t sValue(HUNIT hUnit, uint32_t dwData)
{
    // The high 16 bits of dwData are the stat and the low 16 its parameter: 0x00C60005 reads stat
    // 198 with parameter 5. A null wearer gives 0, which the callbacks take as nothing to do.
    return hUnit != nullptr ? StatsGetUnitFullStat(hUnit, static_cast<int32_t>(dwData >> 16),
                                                   static_cast<int32_t>(dwData & 0xFFFF))
                            : 0;
}

int32_t sLevel(HUNIT hUnit)
{
    return StatsGetUnitStat(hUnit, STAT_LEVEL, 0);
}

// A chance of the value in percent on the wearer's seed.
bool sChance(HUNIT hUnit, int32_t nPercent)
{
    // With draws of 0 to 99, a value of 30 passes on 0 to 29, and 100 or more passes every time.
    // Callers test for a positive value first, so a wearer without the stat spends no draw.
    return SkillsDrawBelow(hUnit, 100) < nPercent;
}

// The class is looked up in the monster table, so the unit must be a monster; both callers rule
// out players before they ask. A class with no row counts as no boss.
bool sIsBoss(HUNIT hMonster)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hMonster));
    return ptRow != nullptr && MonsterIsBoss(ptRow, hMonster) != 0;
}

// A stat gain up to the stat's maximum, when below it, with the overlay.
void sGainUpToMax(HUNIT hUnit, int32_t nStat, int32_t nMaxStat, int64_t nGain, int32_t nOverlay)
{
    const int64_t nNow = StatsGetUnitStat(hUnit, nStat, 0);
    const int64_t nMax = StatsGetUnitStat(hUnit, nMaxStat, 0);
    // Leaving here keeps a value that is already above the maximum from being clamped down to it,
    // and shows no overlay when there is nothing to gain.
    if (nNow >= nMax)
    {
        return;
    }
    // With 90 now, a maximum of 100 and a gain of 25, the stat ends at 100. Gain and stat must be
    // in the same units.
    StatsSetUnitStat(hUnit, nStat, sSaturate(std::clamp<int64_t>(nNow + nGain, 0, nMax)), 0);
    UnitSetStateStat(hUnit, nOverlay, 0);
}

// One elemental hit of the wearer's value on the other (the hit of a
// struck wearer at its attacker).
int32_t sReturnHit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, uint32_t dwData, int32_t SDAMAGE::*pnPart,
                   uint32_t dwHitClass)
{
    // Nothing is dealt and 0 comes back when the stat is not positive, there is no other unit, or
    // that unit lacks the flag tested here.
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || hOther == nullptr || (hOther->dwFlags & UNITFLAG_FINDCLASSA) == 0)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    // The result is written by hand: the hit counts as landed from the start, since no roll to hit
    // is made here.
    tDamage.wResultFlags = HITFLAG_HIT | HITFLAG_SILENT | HITFLAG_NOREACTION;
    // pnPart selects the damage field, which lets one function serve physical, lightning, fire and
    // cold. Damage is held in 256ths of a point, so a value of 12 is stored as 3072.
    tDamage.*pnPart = sSaturate(static_cast<int64_t>(nValue) * sgcOnePoint);
    tDamage.dwHitClass = dwHitClass;
    if (pnPart == &SDAMAGE::nCold)
    {
        // Cold also needs a length: 25 frames, plus 10 for each level the wearer stands above the
        // other. Level 30 against level 24 gives 25 + 60 = 85; an equal or higher opponent gets
        // the plain 25.
        const int32_t nOtherLevel = sLevel(hOther);
        const int32_t nOwnLevel = sLevel(hUnit);
        tDamage.nColdLength =
            nOtherLevel < nOwnLevel ? sSaturate(25 + 10 * static_cast<int64_t>(nOwnLevel - nOtherLevel)) : 25;
    }
    SUnitDmgResolveHit(ptGame, hUnit, hOther, 1, &tDamage);
    SUnitDmgApplyDamage(ptGame, hUnit, hOther, &tDamage);
    return 1;
}

// The level table of the bleeding amount.
int64_t sBleedTable(int64_t nLevel)
{
    // Levels are counted from 1, so level 1 and anything lower add nothing and the caller's flat
    // amount stands alone.
    if (nLevel < 2)
    {
        return 0;
    }
    // Each level adds 9 up to level 15, 18 up to 30, 27 up to 45, 36 up to 60, and 45 beyond that.
    // Level 20 gives 14 * 9 + 5 * 18 = 216.
    constexpr std::array<int64_t, 5> nSteps{9, 18, 27, 36, 45};
    constexpr std::array<int64_t, 4> nBounds{15, 30, 45, 60};
    int64_t nTotal = 0;
    int64_t nFrom = 1;
    for (size_t i = 0; i < nBounds.size(); ++i)
    {
        const int64_t nTo = std::min(nLevel, nBounds[i]);
        if (nTo > nFrom)
        {
            nTotal += (nTo - nFrom) * nSteps[i];
        }
        if (nLevel <= nBounds[i])
        {
            return nTotal;
        }
        // The next band starts where this one ended, so no level is counted twice.
        nFrom = nBounds[i];
    }
    // Reached only above level 60, with nFrom at 60. Level 70 gives 1341 for the four bands plus
    // 10 * 45, which is 1791.
    return nTotal + (nLevel - nFrom) * nSteps[nBounds.size()];
}

// A timed state from the wearer on the other, with one stat.
SSTATLIST* sStateOn(HUNIT hUnit, HUNIT hOther, int32_t nState, int32_t nFrames, int32_t nStat, int32_t nValue)
{
    // The request starts zeroed, so fields not set below stay 0. Skill 0 ties the state to no
    // skill. The returned list lets a caller add more stats that end with the state, as
    // sEventFunc19 does; null means the state was not applied.
    SSKILLSTATEREQUEST tRequest{};
    tRequest.hSource = hUnit;
    tRequest.hTarget = hOther;
    tRequest.nSkill = 0;
    tRequest.nSkillLevel = 1;
    tRequest.nDuration = nFrames;
    tRequest.nStat = nStat;
    tRequest.nStatValue = nValue;
    tRequest.nState = nState;
    return SkillsApplyState(&tRequest);
}

// The cast of the parameter's skill at its level, from the item.
void sSkillOfParam(uint32_t dwData, int32_t* pnSkill, int32_t* pnLevel)
{
    // The low 16 bits of dwData hold skill and level together, split at a width the data tables
    // give. With 6 bits and a mask of 63, for example, 3397 means skill 53 at level 5.
    const uint32_t dwParam = dwData & 0xFFFF;
    *pnSkill = static_cast<int32_t>(dwParam >> sgtDataTables.nStatParamBits);
    *pnLevel = static_cast<int32_t>(dwParam & sgtDataTables.dwStatParamMask);
}

// Casts the skill packed in dwData at the other unit when the event has one, else at the point the
// wearer's path aims at. bFlag travels on as the cast's bItemEvent. Returns 0 when the cast did
// not happen.
int32_t sCastAtOtherOrTarget(HUNIT hUnit, HUNIT hOther, uint32_t dwData, BOOL bFlag)
{
    int32_t nSkill = 0;
    int32_t nLevel = 0;
    sSkillOfParam(dwData, &nSkill, &nLevel);
    if (hOther != nullptr)
    {
        return SkillsCastItemSkillAtUnit(hUnit, nSkill, SSKILLITEMUNITCAST{nLevel, hOther, bFlag});
    }
    // Without a path there is no aim point to fall back on.
    if (hUnit->hPath == nullptr)
    {
        return 0;
    }
    return SkillsCastItemSkillAtPoint(
        hUnit, nSkill,
        SSKILLITEMPOINTCAST{nLevel, PathGetTargetX(hUnit->hPath), PathGetTargetY(hUnit->hPath), bFlag});
}

// The path target a cast replaces, put back whatever the cast did.
struct SAIMSAVE
{
    // Null means the unit was aiming at the point nX, nY and not at a unit.
    HUNIT hTarget;
    int32_t nX;
    int32_t nY;
    // Holds just the done bit as it stood before the cast, either 0 or 0x40.
    uint32_t dwDone;
};

// Must run before the cast touches the target. A unit without a path still gets its done bit
// saved, with an empty aim.
SAIMSAVE sSaveAim(HUNIT hUnit)
{
    SAIMSAVE tSave{nullptr, 0, 0, hUnit->dwFlags & sgcSkillDoneFlag};
    if (hUnit->hPath != nullptr)
    {
        tSave.hTarget = PathGetTargetUnit(hUnit->hPath);
        tSave.nX = PathGetTargetX(hUnit->hPath);
        tSave.nY = PathGetTargetY(hUnit->hPath);
    }
    return tSave;
}

// Counterpart of sSaveAim, to be called on the same unit once the cast is over.
void sRestoreAim(HUNIT hUnit, const SAIMSAVE& tSave)
{
    if (hUnit->hPath != nullptr)
    {
        // Called even with a null target, to clear any unit the cast aimed at. The saved point is
        // written after that, and only when no unit was the target.
        UnitSetTargetUnit(hUnit, tSave.hTarget);
        if (tSave.hTarget == nullptr)
        {
            PathSetTargetPos(hUnit->hPath, tSave.nX, tSave.nY);
        }
    }
    // Only the done bit goes back to its old value; other flags changed during the cast stay.
    // Otherwise a do step that sets the bit would leave it on for the wearer's own action.
    hUnit->dwFlags = (hUnit->dwFlags & ~sgcSkillDoneFlag) | tSave.dwDone;
}

// The slain monster rises as the player's pet.
int32_t sRaiseAsPet(SGAMEDATA* ptGame, int32_t, HUNIT hCorpse, HUNIT, SDAMAGE*, uint32_t dwClass,
                    uint32_t dwPlayerId)
{
    // sEventFunc31 stored the class and the player's id when the hit landed, and the event hands
    // them back here. The player is looked up by id because he may be gone by now, in which case
    // nothing rises.
    const HUNIT hPlayer = SUnitFindUnit(ptGame, UNIT_PLAYER, dwPlayerId);
    const int32_t nClass = static_cast<int32_t>(dwClass);
    // All tests come before the first change, so a refused raise leaves the corpse as it was. The
    // class is that of the pet to spawn and needs a row in both monster tables.
    if (hPlayer == nullptr || hCorpse == nullptr || !SkillsIsSelectableCorpse(hCorpse) ||
        StatsGetState(hCorpse, STATE_CORPSECLAIMED) != 0 || DataTablesGetMonStats(nClass) == nullptr ||
        DataTablesGetMonStats2ByClass(nClass) == nullptr)
    {
        return 0;
    }
    const HROOM hRoom = UnitGetRoom(hCorpse);
    if (hRoom == nullptr)
    {
        return 0;
    }
    const int32_t nX = UnitGetPosX(hCorpse);
    const int32_t nY = UnitGetPosY(hCorpse);
    // The corpse is used up: no second raise takes it.
    StatsSetState(hCorpse, STATE_CORPSECLAIMED, 1);
    StatsSetStateChanged(hCorpse, STATE_CORPSECLAIMED, 1);
    // The corpse's collision bit is lifted while its position is known, before the pet is spawned
    // on the same spot.
    CollisionResetMaskWithPattern(hRoom, nX, nY, PathGetUnitCollisionPattern(hCorpse), sgcCorpseCollision);
    const HUNIT hPet = MonSpawnAt(ptGame, hRoom, nX, nY, nClass, MONMODE_NEUTRAL, -1, 74);
    if (hPet == nullptr)
    {
        return 0;
    }
    hPet->dwFlags |= sgcRaisedUnitFlags | sgcRaisedUnitFlagHigh;
    if (SAICONTROL* ptAi = SUnitGetAiControl(hPet))
    {
        AISetState(ptGame, hPet, ptAi, 0);
    }
    // Ownership is what ties the pet to the player: AIGetOwner in sEventFunc31 climbs this link,
    // so a pet's kills can count for its player.
    AISetOwner(ptGame, hPet, UnitGetId(hPlayer), UNIT_PLAYER, 0, 0);
    AISetForcedTarget(hPet, hPlayer);
    AIScheduleThink(ptGame, hPet, sgcRaisedThinkDelay);
    SUnitSetAlignment(hPet, sgcRaisedAlignment, 1);
    StatsSetState(hPet, STATE_REVIVED, 1);
    MonUniqueAddModifier(ptGame, hPet, MONUMOD_TIMEDDEATH, 0);
    // The pet's time is limited: its end event is set 1500 frames ahead, with the sum made in 64
    // bits and saturated.
    EventAddUnitEvent(ptGame, hPet, sgcRaisedEndEvent,
                      sSaturate(static_cast<int64_t>(ptGame->dwFrame) + sgcRaisedFrames), 0, 0);
    // The pet joins the player's own target list, so it is listed on his side.
    TargetsAddTarget(ptGame, hPet, 0, hPlayer->nTargetListNo);
    PathUpdateSize(hPet);
    const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(nClass);
    // A monster whose row names the sequence mode for rising plays the rising skill. The skill is
    // set before the mode so that it is in place when the sequence starts.
    if (ptRow2 != nullptr && ptRow2->nResurrectMode == MONMODE_SEQUENCE)
    {
        UnitSetUsedSkill(hPet, SkillsGetSkillByIdAndOwner(hPet, SKILL_RISEN_ANEW, 0xFFFFFFFF));
        SUnitSetMode(ptGame, hPet, MONMODE_SEQUENCE);
    }
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Item auras
// ---------------------------------------------------------------------------

namespace
{

// Shared gate of starting and stopping an aura. It gives the row only for a skill above 0 that
// carries the aura flag and names a state inside the state table; callers can then use nAuraState
// without testing it again.
const SSKILLSTATS* sAuraRow(HUNIT hUnit, int32_t nSkill)
{
    const SSKILLSTATS* ptRow = hUnit != nullptr && nSkill > 0 ? DataTablesGetSkillStats(nSkill) : nullptr;
    if (ptRow == nullptr || !sHasFlag(ptRow, SKILLFLAG_AURA) || ptRow->nAuraState < 0 ||
        ptRow->nAuraState >= sgtDataTables.nStateStats)
    {
        return nullptr;
    }
    return ptRow;
}

} // namespace

// Starts the ticking of one item's aura on its wearer. The item's id is the event key, so two
// items with the same skill keep separate ticks, and SkillsStopItemAura needs the same id to end
// the right one.
void SkillsStartItemAura(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = sAuraRow(hUnit, nSkill);
    if (ptRow == nullptr || ptGame == nullptr)
    {
        return;
    }
    const int32_t nKey = static_cast<int32_t>(dwItemId);
    // Drops a tick already pending for this item, so starting the aura twice leaves one event and
    // not two.
    EventRemoveUnitEvents(ptGame, hUnit, sgcItemPeriodicEvent, nKey);
    EventAddUnitEvent(ptGame, hUnit, sgcItemPeriodicEvent,
                      SkillsGetPeriodFrame(ptGame, hUnit, ptRow, nSkill, nLevel), nKey, nSkill);
    // The first tick is a full period away, so skills with this flag also take effect at once.
    if (sHasFlag(ptRow, SKILLFLAG_IMMEDIATE))
    {
        SkillsSrvDo(ptGame, hUnit, nSkill, nLevel, 1, 1, 0);
    }
}

// Undoes SkillsStartItemAura: the state, its stat list and the item's pending tick all go. nSkill
// must be the skill the aura was started with, because its row names the state to clear.
void SkillsStopItemAura(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nSkill)
{
    const SSKILLSTATS* ptRow = sAuraRow(hUnit, nSkill);
    if (ptRow == nullptr || ptGame == nullptr)
    {
        return;
    }
    StatsSetState(hUnit, ptRow->nAuraState, 0);
    if (SSTATLIST* ptList = StatsGetListByState(hUnit, ptRow->nAuraState))
    {
        // Detached first, so that the unit does not keep a link to a freed list.
        StatsDetachList(hUnit, ptList);
        StatsFreeList(ptList);
    }
    EventRemoveUnitEvents(ptGame, hUnit, sgcItemPeriodicEvent, static_cast<int32_t>(dwItemId));
}

// ---------------------------------------------------------------------------
// Casts from items
// ---------------------------------------------------------------------------

BOOL SkillsPickRandomFreeSpot(SGAMEDATA*, HUNIT hUnit, int32_t, int32_t)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    if (hRoom == nullptr || hUnit->hPath == nullptr)
    {
        return 0;
    }
    const int32_t nPattern = PathGetUnitCollisionPattern(hUnit);
    const uint32_t dwMask = PathGetCollisionMask(hUnit->hPath);
    // Up to ten spots are tried, each costing two draws from the unit's seed. An offset runs from
    // -20 to 19 on either axis: a draw that leaves 37 after the division by 40 gives +17.
    for (int32_t i = 0; i < sgcFreeSpotTries; ++i)
    {
        const int32_t nX = UnitGetPosX(hUnit) +
                           static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % sgcFreeSpotSpan) -
                           sgcFreeSpotHalf;
        const int32_t nY = UnitGetPosY(hUnit) +
                           static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % sgcFreeSpotSpan) -
                           sgcFreeSpotHalf;
        // Tested with the unit's own footprint and movement mask, so the spot is free for this
        // unit and not for units in general.
        if (CollisionCheckMaskWithPattern(hRoom, nX, nY, nPattern, dwMask) == 0)
        {
            // The spot is handed over through the path's target, where SkillsCastFromItem reads
            // it. When all tries fail the target is left untouched and 0 is returned.
            PathSetTargetPos(hUnit->hPath, nX, nY);
            return 1;
        }
    }
    return 0;
}

// Runs a skill for a unit on behalf of an item. A target unit wins over the point nX, nY. The
// outputs report what the skill's own targeting chose: type 6 with id 0xFFFFFFFF means no unit,
// and 0, 0 means no point. Returns the do step's result, or 0 when the cast was refused or found
// no target.
int32_t SkillsCastFromItem(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, HUNIT hTarget,
                           int32_t nX, int32_t nY, int32_t* peTargetType, uint32_t* pdwTargetId,
                           int32_t* pnXOut, int32_t* pnYOut, BOOL bItemEvent)
{
    const SSKILLSTATS* ptRow = nSkill != 0 ? DataTablesGetSkillStats(nSkill) : nullptr;
    // A skill whose row has no item effect cannot be cast this way. This exit comes before the
    // outputs are written, so callers set them to the "none" values themselves.
    if (ptRow == nullptr || ptRow->nItemEffect == 0 || hUnit == nullptr || hUnit->hPath == nullptr ||
        ptGame == nullptr)
    {
        return 0;
    }
    // Saved before the first change of target; past this point the function must leave through
    // sRestoreAim.
    const SAIMSAVE tSave = sSaveAim(hUnit);
    if (hTarget != nullptr)
    {
        UnitSetTargetUnit(hUnit, hTarget);
    }
    else
    {
        // The unit target is cleared first, as the skill would otherwise find the wearer's old
        // target in the path instead of the point.
        UnitSetTargetUnit(hUnit, nullptr);
        PathSetTargetPos(hUnit->hPath, nX, nY);
    }
    *peTargetType = sgcNoTargetType;
    *pdwTargetId = 0xFFFFFFFF;
    *pnXOut = 0;
    *pnYOut = 0;
    // Sets the aim and the outputs together, so the unit reported to the caller is the one the
    // skill runs on.
    const auto fnTargetIs = [&](HUNIT hChosen)
    {
        UnitSetTargetUnit(hUnit, hChosen);
        *peTargetType = UnitGetType(hChosen);
        *pdwTargetId = UnitGetId(hChosen);
    };
    bool bAimed = true;
    // The row decides who is aimed at: 1 is the caster itself, 2 a random free spot, 3 a target
    // searched near the aimed unit, 4 a listed unit when none was given. Other values keep the
    // caller's aim.
    switch (ptRow->nItemTarget)
    {
    case 1:
        fnTargetIs(hUnit);
        break;
    case 2:
        bAimed = SkillsPickRandomFreeSpot(ptGame, hUnit, nSkill, nLevel) != 0;
        if (bAimed)
        {
            UnitSetTargetUnit(hUnit, nullptr);
            *pnXOut = PathGetTargetX(hUnit->hPath);
            *pnYOut = PathGetTargetY(hUnit->hPath);
        }
        break;
    case 3:
    {
        // The search needs a unit as its centre, so a cast at a point ends here without effect.
        const HUNIT hCentre = PathGetTargetUnit(hUnit->hPath);
        const HUNIT hCorpse =
            hCentre != nullptr ? SkillsFindTargetNear(hUnit, hCentre, nSkill, nLevel) : nullptr;
        bAimed = hCorpse != nullptr;
        if (bAimed)
        {
            fnTargetIs(hCorpse);
        }
        break;
    }
    case 4:
        // A unit passed in by the caller is kept. If no listed unit is found either, bAimed stays
        // true and the cast goes on at the caller's point.
        if (PathGetTargetUnit(hUnit->hPath) == nullptr)
        {
            if (const HUNIT hListed = SUnitGetListedUnit(ptGame, hUnit))
            {
                fnTargetIs(hListed);
            }
        }
        break;
    default:
        break;
    }
    int32_t nResult = 0;
    // Only skills with the flag run their start step, and a start that fails keeps the do step
    // from running. The others go straight to the do step.
    if (bAimed &&
        (!sHasFlag(ptRow, SKILLFLAG_ITEMCHECKSTART) || SkillsSrvStart(ptGame, hUnit, nSkill, nLevel, 1) != 0))
    {
        nResult = SkillsSrvDo(ptGame, hUnit, nSkill, nLevel, 0, 1, bItemEvent);
    }
    sRestoreAim(hUnit, tSave);
    return nResult;
}

// Casts an item skill at a unit and, once it has worked, queues the message that shows it to
// clients. Returns 0 with no message for a missing target, a caster in the uninterruptable state,
// or a cast that failed.
BOOL SkillsCastItemSkillAtUnit(HUNIT hUnit, int32_t nSkill, SSKILLITEMUNITCAST tCast)
{
    SGAMEDATA* ptGame = hUnit != nullptr ? hUnit->ptGame : nullptr;
    if (ptGame == nullptr || tCast.hTarget == nullptr || StatsGetState(hUnit, STATE_UNINTERRUPTABLE) != 0)
    {
        return 0;
    }
    int32_t eType = sgcNoTargetType;
    uint32_t dwId = 0xFFFFFFFF;
    int32_t nX = 0;
    int32_t nY = 0;
    if (SkillsCastFromItem(ptGame, hUnit, nSkill, tCast.nLevel, tCast.hTarget, 0, 0, &eType, &dwId, &nX, &nY,
                           tCast.bItemEvent) == 0)
    {
        return 0;
    }
    // When the skill picked another unit, such as the caster itself, clients must be told of that
    // one and not of the unit first aimed at.
    const bool bChosen = eType != sgcNoTargetType;
    SUnitMsgQueueSkillOnUnit(hUnit, static_cast<uint16_t>(nSkill), static_cast<uint8_t>(tCast.nLevel),
                             static_cast<uint8_t>(bChosen ? eType : UnitGetType(tCast.hTarget)),
                             bChosen ? dwId : UnitGetId(tCast.hTarget),
                             static_cast<uint8_t>(tCast.bItemEvent));
    return 1;
}

// The same for a cast at a point. No unit is passed on, so the skill sees the point unless its own
// targeting picks something else.
BOOL SkillsCastItemSkillAtPoint(HUNIT hUnit, int32_t nSkill, SSKILLITEMPOINTCAST tCast)
{
    SGAMEDATA* ptGame = hUnit != nullptr ? hUnit->ptGame : nullptr;
    if (ptGame == nullptr || StatsGetState(hUnit, STATE_UNINTERRUPTABLE) != 0)
    {
        return 0;
    }
    int32_t eType = sgcNoTargetType;
    uint32_t dwId = 0xFFFFFFFF;
    int32_t nX = 0;
    int32_t nY = 0;
    if (SkillsCastFromItem(ptGame, hUnit, nSkill, tCast.nLevel, nullptr, tCast.nX, tCast.nY, &eType, &dwId,
                           &nX, &nY, tCast.bItemEvent) == 0)
    {
        return 0;
    }
    // Coordinates of 0, 0 mean the skill chose no spot of its own, and the caller's point is sent.
    // A random spot replaces it.
    const bool bChosen = nX != 0 || nY != 0;
    SUnitMsgQueueSkillAtXY(hUnit, static_cast<uint16_t>(nSkill), static_cast<uint8_t>(tCast.nLevel),
                           static_cast<uint16_t>(bChosen ? nX : tCast.nX),
                           static_cast<uint16_t>(bChosen ? nY : tCast.nY),
                           static_cast<uint8_t>(tCast.bItemEvent));
    return 1;
}

// Uses the first scroll or tome of the skill the unit holds, as a client's
// use of it would.
int32_t sSrvDoFunc113(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t)
{
    if (ptGame == nullptr || hUnit == nullptr || hUnit->ptInventory == nullptr)
    {
        return 0;
    }
    for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        const SITEMSTATS* ptRow = DataTablesGetItemStats(UnitGetClass(hItem));
        // For scrolls and tomes the magic suffix is the index of the book row, which names the
        // skills. It is read for other items too; the type tests below weed those out.
        const SBOOKITEMMODS* ptBook =
            ptRow != nullptr ? DataTablesGetBookMods(ITEMSGetMagicSuffix(hItem, 0)) : nullptr;
        if (ptBook == nullptr)
        {
            continue;
        }
        // A tome is matched by its book skill and needs at least one charge left; a scroll is
        // matched by its scroll skill and needs no count.
        const bool bTome = ptRow->nType == ITEMTYPE_TOME && ptBook->nBookSkill == nSkill &&
                           StatsGetUnitStat(hItem, STAT_QUANTITY, 0) > 0;
        const bool bScroll = ptRow->nType == ITEMTYPE_SCROLL && ptBook->nScrollSkill == nSkill;
        if (!bTome && !bScroll)
        {
            continue;
        }
        const uint32_t dwId = UnitGetId(hItem);
        const int32_t nX = UnitGetPosX(hItem);
        const int32_t nY = UnitGetPosY(hItem);
        // Belt items go through a different entry than the rest of the inventory. Both take the
        // item's own position along with its id.
        const BOOL bUsed = UnitGetMode(hItem) == ITEM_MODE_BELT
                               ? ITEMSUseBeltItem(ptGame, hUnit, dwId, nX, nY, nullptr, 0)
                               : ITEMSUseItem(ptGame, hUnit, dwId, nX, nY, nullptr);
        // The first match settles the result: if its use fails, no later scroll or tome is tried.
        return bUsed != 0 ? 1 : 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Item event callbacks
// ---------------------------------------------------------------------------

// Struck: physical damage back at an attacker.
int32_t sEventFunc06(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData,
                     uint32_t)
{
    return sReturnHit(ptGame, hUnit, hOther, dwData, &SDAMAGE::nPhysical, 141);
}

// Knockback: small monsters always, large ones on a quarter of draws.
int32_t sEventFunc07(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage, uint32_t dwData,
                     uint32_t)
{
    // The stat works as a switch: any positive value will do, and its size does not change the
    // odds.
    if (ptDamage == nullptr || sValue(hUnit, dwData) <= 0)
    {
        return 0;
    }
    // Thresholds are out of 128: 64 is half of the draws and applies to players and ordinary
    // monsters, 32 is a quarter, and 128 passes every time. The large flag is tested first and
    // wins if a class has both.
    int32_t nThreshold = 64;
    if (sIsType(hOther, UNIT_MONSTER))
    {
        const int32_t nClass = UnitGetClass(hOther);
        if (MonsterStats2TestFlag(nClass, MONSTATS2FLAG_LARGE) != 0)
        {
            nThreshold = 32;
        }
        else if (MonsterStats2TestFlag(nClass, MONSTATS2FLAG_SMALL) != 0)
        {
            nThreshold = 128;
        }
    }
    if (SkillsDrawBelow(hUnit, 128) < nThreshold)
    {
        // The push is not carried out here; a flag is left in the caller's damage record.
        ptDamage->wResultFlags |= HITFLAG_KNOCKBACK;
        return 1;
    }
    return 0;
}

// Fear: the monster flees from the wearer.
int32_t sEventFunc08(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData,
                     uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || !sIsType(hOther, UNIT_MONSTER) || MonsterTestFlags(hOther, sgcStrongMonster))
    {
        return 0;
    }
    // The value is a chance out of 128, not a percentage: 32 means one in four, and 128 or more
    // passes every time.
    if (SkillsDrawBelow(hUnit, 128) >= nValue)
    {
        return 0;
    }
    AIMakeFlee(ptGame, hUnit, hOther, SKILL_FRIGHT_STAMP, sgcFleeDistance, sgcFleeFrames);
    return 1;
}

// A curse on hit, stronger the higher the wearer against the monster.
int32_t sEventFunc09(SGAMEDATA* ptGame, int32_t nKind, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData,
                     uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || !sIsType(hOther, UNIT_MONSTER))
    {
        return 0;
    }
    // A wearer of level 20 with value 3 against a level 24 monster gets (20 + 12 - 24 + 6) * 5 =
    // 70.
    int64_t nChance =
        (static_cast<int64_t>(sLevel(hUnit)) + 4 * static_cast<int64_t>(nValue) - sLevel(hOther) + 6) * 5;
    // Events of the damage-dealt kind get a third of the chance, so 70 becomes 23.
    if (nKind == sgcEventKindDamageDealt && nChance > 0)
    {
        nChance /= 3;
    }
    // Kept between 1 and 99, so no level gap makes the curse certain or impossible.
    nChance = std::clamp<int64_t>(nChance, 1, 99);
    const int32_t nDraw = SkillsDrawBelow(hUnit, 100);
    if (nDraw >= nChance)
    {
        return 0;
    }
    // The curse's level comes from how far the draw fell below the chance: 70 against a draw of 12
    // gives 58 / 5 + 1 = 12. The best case, 99 against 0, gives 20.
    const int32_t nLevel = static_cast<int32_t>(std::clamp<int64_t>((nChance - nDraw) / 5 + 1, 1, 20));
    SkillsApplyItemCurse(ptGame, hUnit, hOther, nLevel);
    return 1;
}

// Struck: lightning, fire and cold back at an attacker.
int32_t sEventFunc10(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData,
                     uint32_t)
{
    return sReturnHit(ptGame, hUnit, hOther, dwData, &SDAMAGE::nLightning, 77);
}

int32_t sEventFunc11(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData,
                     uint32_t)
{
    return sReturnHit(ptGame, hUnit, hOther, dwData, &SDAMAGE::nFire, 45);
}

// Of the returned hits this is the one that also carries a length, taken from the level gap in
// sReturnHit.
int32_t sEventFunc12(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData,
                     uint32_t)
{
    return sReturnHit(ptGame, hUnit, hOther, dwData, &SDAMAGE::nCold, 61);
}

// Mana from the damage dealt.
int32_t sEventFunc13(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT, SDAMAGE* ptDamage, uint32_t dwData, uint32_t)
{
    // The cheap tests first: this runs on every strike.
    if (!sIsType(hUnit, UNIT_PLAYER) || ptDamage == nullptr || ptDamage->nTotal <= 0)
    {
        return 0;
    }
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0)
    {
        return 0;
    }
    // The damage total is already in 256ths, like the mana stat, so it is not scaled as the gains
    // after a kill are. A total of 5120 (20 points) with value 10 returns 512, or 2 points.
    sGainUpToMax(hUnit, STAT_MANA, STAT_MAX_MANA, static_cast<int64_t>(ptDamage->nTotal) * nValue / 100,
                 sgcOverlayManaGain);
    return 1;
}

// Life stolen by a chance that grows with the value and the level gap.
int32_t sEventFunc14(SGAMEDATA* ptGame, int32_t nKind, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData,
                     uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || hOther == nullptr)
    {
        return 0;
    }
    const bool bDealt = nKind == sgcEventKindDamageDealt;
    // Value 2 at level 20 against level 22 gives (4 + 20 - 22 + 10) * 5 = 60. For the damage-dealt
    // kind 6 is taken off inside the brackets and the result divided by 3, which leaves 10.
    int64_t nChance =
        (4 * std::max<int64_t>(nValue - 1, 0) + sLevel(hUnit) - (bDealt ? 6 : 0) - sLevel(hOther) + 10) * 5;
    if (bDealt)
    {
        nChance /= 3;
    }
    const int32_t nDraw = SkillsDrawBelow(hUnit, 100);
    // The chance is not clamped here: one of 0 or less fails on any draw, and one of 100 or more
    // passes on any.
    if (nDraw >= nChance)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    // The drain grows with the margin of the draw: chance 60 and draw 10 give 120 - 20 + 25 = 125.
    // The chance counts as at most 100, which puts the range at 27 to 225.
    tDamage.nLifeDrain =
        sSaturate(std::max<int64_t>(25, 2 * std::clamp<int64_t>(nChance, 0, 100) - 2 * nDraw + 25));
    SUnitDmgResolveHit(ptGame, hUnit, hOther, 1, &tDamage);
    return 1;
}

// Bleeding: the other loses life over 200 frames by the wearer's level.
int32_t sEventFunc15(SGAMEDATA*, int32_t nKind, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData,
                     uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || hOther == nullptr || !sChance(hUnit, nValue))
    {
        return 0;
    }
    // The flat 40 gives even a level 1 wearer some effect. At level 20 the amount is 216 + 40 =
    // 256.
    int64_t nAmount = sBleedTable(sLevel(hUnit)) + 40;
    if (sIsType(hOther, UNIT_PLAYER))
    {
        // Players bleed far less: of 256 they take 32 on the damage-dealt kind and 64 otherwise.
        // Strong monsters take half, 128.
        nAmount /= nKind == sgcEventKindDamageDealt ? 8 : 4;
    }
    else if (sIsType(hOther, UNIT_MONSTER) && MonsterTestFlags(hOther, sgcStrongMonster))
    {
        nAmount /= 2;
    }
    // The loss is a negative life regeneration that ends with the state. The callback reports
    // success only if the state was applied.
    return sStateOn(hUnit, hOther, STATE_BLEEDING, sgcBleedingFrames, STAT_LIFE_REGEN_PER_FRAME,
                    sSaturate(-nAmount)) != nullptr
               ? 1
               : 0;
}

// Crushing blow: a share of the other's life.
int32_t sEventFunc16(SGAMEDATA*, int32_t nKind, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage, uint32_t dwData,
                     uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || hOther == nullptr || !sChance(hUnit, nValue))
    {
        return 0;
    }
    // The divisor sets the share of current life taken, so a larger one means a weaker blow. A
    // quarter is the starting point; players and special monsters lose a tenth.
    int64_t nDivisor = 4;
    if (sIsType(hOther, UNIT_PLAYER) ||
        (sIsType(hOther, UNIT_MONSTER) && MonsterGetSpecialClass(hOther) != 0))
    {
        nDivisor = 10;
    }
    else if (sIsType(hOther, UNIT_MONSTER))
    {
        const int64_t nBase = sIsBoss(hOther) || MonsterTestFlags(hOther, sgcSuperUnique) ? 8 : 4;
        // The count is raised to at least 1 before the lookup. The bonus enlarges the divisor in
        // percent: base 4 with a bonus of 50 gives 6.
        const int32_t nBonus =
            MonsterGetPlayerCountBonus(std::max(StatsGetUnitStat(hOther, STAT_PLAYER_COUNT, 0), 1));
        nDivisor = nBonus != 0 ? nBase + nBase * nBonus / 100 : nBase;
    }
    if (nKind == sgcEventKindDamageDealt)
    {
        nDivisor *= 2;
    }
    const int64_t nLife = StatsGetUnitStat(hOther, STAT_LIFE, 0);
    int64_t nLoss = nLife / std::max<int64_t>(nDivisor, 1);
    // Resistance is cut at 100 so that the loss cannot turn into a gain; a negative one enlarges
    // the loss. Life 8000 with divisor 4 and resistance 25 loses 2000 - 500 = 1500 and ends at
    // 6500.
    const int64_t nResist = std::min(StatsGetUnitStat(hOther, STAT_DAMAGE_RESIST_PERCENT, 0), 100);
    nLoss -= nLoss * nResist / 100;
    const int64_t nNew = std::max<int64_t>(nLife - nLoss, 0);
    StatsSetUnitStat(hOther, STAT_LIFE, sSaturate(nNew), 0);
    // Life is written directly here, so a blow that empties it has to mark the kill in the
    // caller's damage record.
    if (nNew == 0 && ptDamage != nullptr)
    {
        ptDamage->wResultFlags |= HITFLAG_KILL;
    }
    if (nLoss > 0)
    {
        UnitSetStateStat(hOther, sgcOverlayLifeLoss, 0);
    }
    return 1;
}

// Mana after a kill.
int32_t sEventFunc17(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData, uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || !sIsType(hUnit, UNIT_PLAYER) || hOther == nullptr)
    {
        return 0;
    }
    // The stat counts whole points and mana is held in 256ths, so a value of 3 adds 768.
    sGainUpToMax(hUnit, STAT_MANA, STAT_MAX_MANA, static_cast<int64_t>(nValue) * sgcOnePoint,
                 sgcOverlayManaGain);
    return 1;
}

// Life after a demon's death.
int32_t sEventFunc18(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData, uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || hOther == nullptr || MonsterIsDemon(hOther) == 0)
    {
        return 0;
    }
    sGainUpToMax(hUnit, STAT_LIFE, STAT_MAX_LIFE, static_cast<int64_t>(nValue) * sgcOnePoint,
                 sgcOverlayLifeGain);
    return 1;
}

// Slow: the other's speeds fall by the value, less for strong units.
int32_t sEventFunc19(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData, uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || !(sIsType(hOther, UNIT_PLAYER) || sIsType(hOther, UNIT_MONSTER)))
    {
        return 0;
    }
    int32_t nCap = 90;
    // The tightest cap is tested first, so a super unique that is also a boss is held to 50 and
    // not 75. A value of 80 slows a player by 50 and an ordinary monster by the full 80.
    if (sIsType(hOther, UNIT_PLAYER) || MonsterTestFlags(hOther, sgcStrongMonster) || sIsBoss(hOther) ||
        MonsterGetSpecialClass(hOther) != 0)
    {
        nCap = 50;
    }
    else if (MonsterTestFlags(hOther, sgcSuperUnique))
    {
        nCap = 75;
    }
    const int32_t nSlow = std::min(nValue, nCap);
    SSTATLIST* ptList = sStateOn(hUnit, hOther, STATE_SLOWED, sgcSlowFrames, STAT_VELOCITY_PERCENT, -nSlow);
    if (ptList == nullptr)
    {
        return 0;
    }
    // These go on the same list as the movement penalty, so all three end together with the state.
    StatsSetListStat(ptList, STAT_ATTACK_RATE, -nSlow, 0);
    StatsSetListStat(ptList, STAT_OTHER_ANIM_RATE, -nSlow, 0);
    // The other's rates are worked out again now, so the slow shows on the move or swing already
    // under way.
    UnitUpdateAnimRateAndVel(hOther, __FILE__, __LINE__);
    return 1;
}

// A skill cast on attacking.
int32_t sEventFunc20(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage, uint32_t dwData,
                     uint32_t)
{
    // Damage that does not come from an attack is turned away before a draw is spent.
    if (ptDamage == nullptr || (ptDamage->dwAttackFlags & DAMAGEFLAG_ATTACK) == 0)
    {
        return 0;
    }
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || !sChance(hUnit, nValue))
    {
        return 0;
    }
    int32_t nSkill = 0;
    int32_t nLevel = 0;
    sSkillOfParam(dwData, &nSkill, &nLevel);
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    // Skills with this flag are cast by the struck unit on itself: hOther is both caster and
    // target, and the event flag stays 0. The rest are cast by the wearer with the flag set to 1.
    if (ptRow != nullptr && sHasFlag(ptRow, SKILLFLAG_ITEMTGTDO) && hOther != nullptr)
    {
        return SkillsCastItemSkillAtUnit(hOther, nSkill, SSKILLITEMUNITCAST{nLevel, hOther, 0});
    }
    return sCastAtOtherOrTarget(hUnit, hOther, dwData, 1);
}

// A skill cast on a strike that got through.
int32_t sEventFunc21(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage, uint32_t dwData,
                     uint32_t)
{
    if (ptDamage == nullptr || (ptDamage->wResultFlags & HITFLAG_GETHIT) == 0)
    {
        return 0;
    }
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || !sChance(hUnit, nValue))
    {
        return 0;
    }
    return sCastAtOtherOrTarget(hUnit, hOther, dwData, 0);
}

// Life after a kill.
int32_t sEventFunc28(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData, uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || hOther == nullptr)
    {
        return 0;
    }
    sGainUpToMax(hUnit, STAT_LIFE, STAT_MAX_LIFE, static_cast<int64_t>(nValue) * sgcOnePoint,
                 sgcOverlayLifeGain);
    return 1;
}

// The struck unit is marked.
int32_t sEventFunc29(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData, uint32_t)
{
    if (sValue(hUnit, dwData) <= 0 || hOther == nullptr)
    {
        return 0;
    }
    // The state is set on its own, with no stat list and no length, so nothing here ends it.
    StatsSetState(hOther, STATE_TAGGED, 1);
    return 1;
}

// A skill cast when struck.
int32_t sEventFunc30(SGAMEDATA*, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData, uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || !sChance(hUnit, nValue))
    {
        return 0;
    }
    // The other unit may be null here; the cast then goes to the point the wearer is aiming at.
    return sCastAtOtherOrTarget(hUnit, hOther, dwData, 0);
}

// A slain monster may rise as the pet of the wearer's player.
int32_t sEventFunc31(SGAMEDATA* ptGame, int32_t, HUNIT hUnit, HUNIT hOther, SDAMAGE*, uint32_t dwData,
                     uint32_t)
{
    const int32_t nValue = sValue(hUnit, dwData);
    if (nValue <= 0 || !sIsType(hOther, UNIT_MONSTER) || MonsterTestFlags(hOther, sgcStrongMonster) ||
        !sChance(hUnit, nValue))
    {
        return 0;
    }
    // The wearer may be a pet, so the chain of owners is climbed until a player turns up. The
    // limit of 16 steps ends the climb if owners form a loop.
    HUNIT hPlayer = hUnit;
    for (int32_t nDepth = 0; hPlayer != nullptr && !sIsType(hPlayer, UNIT_PLAYER) && nDepth < 16; ++nDepth)
    {
        hPlayer = AIGetOwner(hPlayer);
    }
    if (!sIsType(hPlayer, UNIT_PLAYER))
    {
        return 0;
    }
    const uint32_t dwPlayerId = UnitGetId(hPlayer);
    // The stat's parameter is the class of the monster that will rise, which need not be the class
    // of the one slain.
    const uint32_t dwClass = dwData & 0xFFFF;
    // One raise per monster and player, however many hits land.
    if (SUnitEventFindHandler(ptGame, hOther, UNITEVENT_OWNER_ONESHOT, dwPlayerId, dwClass) != nullptr)
    {
        return 0;
    }
    // Nothing rises yet: the handler waits on the monster for its corpse event and then runs
    // sRaiseAsPet. The returned 1 means the raise is armed, and it can still be refused there.
    SUnitEventAddHandler(ptGame, hOther, sgcUnitEventCorpse, dwClass, dwPlayerId, sRaiseAsPet,
                         UNITEVENT_OWNER_ONESHOT, dwPlayerId);
    return 1;
}
