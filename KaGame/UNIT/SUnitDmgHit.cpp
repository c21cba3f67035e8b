// Hit resolution: a rolled damage record made to happen to its target (life,
// drains, stealing, stun and the timed states), the target's reaction and
// death, and the hits melee attacks queue until their attack frame.
#include "KaGame/UNIT/SUnitDmg.h"

#include "KaCommon/DATATBLS/RowIds.h"

#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmgInternal.h"
#include "KaGame/UNIT/SUnitEvent.h"

using namespace sunitdmg;

namespace
{

// A damage record travels through this code in two stages: resolution changes the target's life,
// mana, stamina and timed states, then the reaction picks the mode the target plays. Melee attacks
// go through a queue, which rolls damage and applies resistances early, keeps a copy on the
// attacker and lands it later through the same two stages. The result flags carry the outcome from
// one stage to the next, so SUnitDmgResolveHit must run before SUnitDmgApplyDamage, which reads
// the kill flag it settled. Monsters die through SUnitDmgKillUnit, while a player's reaction
// starts the death mode directly.
constexpr int32_t sgcOnePoint = 256;
// Steal percentages are carried in 1/64 so that the difficulty divisors do not cut off small
// values.
constexpr int32_t sgcStealScale = 64;
constexpr int32_t sgcStunCapSpecial = 13;
constexpr int32_t sgcStunCap = 250;
constexpr int32_t sgcCountedBossStunResist = 90;
constexpr int32_t sgcChillSlowChance = 20;
constexpr int32_t sgcPlayerChillEffect = -50;
// This type and the id below mark a state list whose cause is not known, in place of an attacker's
// type and id.
constexpr int32_t sgcNoUnitType = 6;
constexpr uint32_t sgcNoUnitId = 0xFFFFFFFF;
constexpr int32_t sgcLifeShownDifference = 4;
constexpr int32_t sgcBlockFramesBase = 15;
constexpr uint32_t sgcCounterSkillFlag = 0x04;
constexpr uint16_t sgcEvadeEventCode = 12;

// Which element a hit shows, in the order the per-game counter starts from;
// written twice so that four entries can be read from any start.
struct SHITCLASSELEMENT
{
    // A pointer to the record's member, so that one loop can test different damage parts by table
    // entry.
    int32_t SDAMAGE::*pnPart;
    uint32_t dwElement;
};
constexpr std::array<SHITCLASSELEMENT, 8> sgcHitClassElementTable = {{
    {&SDAMAGE::nCold, HITCLASS_COLD},
    {&SDAMAGE::nFire, HITCLASS_FIRE},
    {&SDAMAGE::nLightning, HITCLASS_LIGHTNING},
    {&SDAMAGE::nPoison, HITCLASS_POISON},
    {&SDAMAGE::nCold, HITCLASS_COLD},
    {&SDAMAGE::nFire, HITCLASS_FIRE},
    {&SDAMAGE::nLightning, HITCLASS_LIGHTNING},
    {&SDAMAGE::nPoison, HITCLASS_POISON},
}};

// Armour that a landed hit may wear: body location and weight.
struct SARMORWEAR
{
    // A piece is picked in proportion to its weight among the pieces worn; with all seven worn the
    // weights add up to 22.
    int32_t nBodyLoc;
    int32_t nWeight;
};
constexpr std::array<SARMORWEAR, 7> sgcArmorDurabilityTable = {{
    {1, 3},
    {3, 5},
    {4, 4},
    {5, 4},
    {8, 2},
    {9, 2},
    {10, 2},
}};

bool sIsPlayerOrMonster(HUNIT hUnit)
{
    return IsPlayer(hUnit) || IsMonster(hUnit);
}

// A player or monster attacker in its dying mode.
bool sAttackerDying(HUNIT hAttacker)
{
    return (IsPlayer(hAttacker) && UnitGetMode(hAttacker) == PMODE_DEATH) ||
           (IsMonster(hAttacker) && UnitGetMode(hAttacker) == MONMODE_DEATH);
}

const SMONSTERSTATS* sMonStats(HUNIT hUnit)
{
    // Null for anything but a monster, which lets callers use a missing row as the test for other
    // units.
    return IsMonster(hUnit) ? DataTablesGetMonStats(UnitGetClass(hUnit)) : nullptr;
}

const SMONSTERSTATS2* sMonStats2(HUNIT hUnit)
{
    return IsMonster(hUnit) ? DataTablesGetMonStats2ByClass(UnitGetClass(hUnit)) : nullptr;
}

bool sHasMonsterMode(HUNIT hUnit, int32_t nMode)
{
    const SMONSTERSTATS2* ptRow = sMonStats2(hUnit);
    // The row holds one bit per mode number. Without a row the answer is no, so a mode that may
    // have no animation is not started.
    return ptRow != nullptr && ((ptRow->dwModes >> nMode) & 1u) != 0;
}

int32_t sDifficulty(SGAMEDATA* ptGame)
{
    // The difficulty indexes the arrays of the monster rows, so a value out of range is pulled to
    // the nearest valid one.
    return std::clamp<int32_t>(ptGame->bDifficulty, 0, NUM_DIFFICULTY_LEVELS - 1);
}

// The town rule: in a town room only a monster that may fight in town hits.
bool sTownBlocks(HUNIT hAttacker, HROOM hRoom)
{
    if (hRoom == nullptr || !DungeonIsRoomInTown(hRoom))
    {
        return false;
    }
    const SMONSTERSTATS* ptRow = sMonStats(hAttacker);
    // No row means the attacker is not a monster, so players are blocked in town as well. A target
    // without a room is not blocked here.
    return ptRow == nullptr || !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTOWN);
}

void sSetLife(HUNIT hUnit, int64_t nLife)
{
    StatsSetUnitStat(hUnit, STAT_LIFE, static_cast<int32_t>(std::clamp<int64_t>(nLife, 0, INT32_MAX)), 0);
}

// Adds life to the attacker, never above its maximum; nothing for a dead one.
void sUnitDmgAddLife(HUNIT hUnit, int64_t nAmount)
{
    // A doomed unit has already lost its fight and only waits for its death to be carried out, so
    // stolen life must not bring it back.
    if (hUnit == nullptr || nAmount <= 0 || SUnitIsDead(hUnit) || StatsGetState(hUnit, STATE_DOOMED))
    {
        return;
    }
    const int64_t nMax = StatsGetMaxLife(hUnit);
    sSetLife(hUnit, std::min(nMax, Stat(hUnit, STAT_LIFE) + nAmount));
}

void sUnitDmgAddMana(HUNIT hUnit, int64_t nAmount)
{
    if (hUnit == nullptr || nAmount <= 0)
    {
        return;
    }
    const int64_t nMax = StatsGetMaxMana(hUnit);
    const int64_t nMana = std::min(nMax, Stat(hUnit, STAT_MANA) + nAmount);
    StatsSetUnitStat(hUnit, STAT_MANA, static_cast<int32_t>(std::clamp<int64_t>(nMana, 0, INT32_MAX)), 0);
}

// Takes an amount from a stat, dropping a remainder below one point.
void sDrainStat(HUNIT hUnit, int32_t nStat, int32_t nAmount)
{
    int64_t nValue = static_cast<int64_t>(Stat(hUnit, nStat)) - nAmount;
    // With less than one whole point left the stat goes to 0: life 1000 less 800 leaves 200, which
    // is below 256, so the target counts as killed.
    if (nValue < sgcOnePoint)
    {
        nValue = 0;
    }
    StatsSetUnitStat(hUnit, nStat, static_cast<int32_t>(std::min<int64_t>(nValue, INT32_MAX)), 0);
}

bool sShowsAsPlayer(HUNIT hAttacker)
{
    if (!IsMonster(hAttacker) || !StatsIsDisguised(hAttacker))
    {
        return false;
    }
    int32_t eType = UnitGetType(hAttacker);
    int32_t nClass = UnitGetClass(hAttacker);
    int32_t nMode = UnitGetMode(hAttacker);
    // The disguise call overwrites the three values, so the type tested afterwards is the one
    // being shown and not the monster's own.
    SkillsGetDisguiseAnim(hAttacker, &eType, &nClass, &nMode, __FILE__, __LINE__);
    return eType == UNIT_PLAYER;
}

// Life and mana stealing of step 8 of the resolution.
void sStealLifeAndMana(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage)
{
    // The share of a steal that the target lets through. Players give 100 percent; a monster gives
    // its row's value for the difficulty, and 0 or a missing row ends the steal.
    int32_t nDrainPercent = 100;
    if (IsMonster(hTarget))
    {
        const SMONSTERSTATS* ptRow = sMonStats(hTarget);
        nDrainPercent = ptRow != nullptr ? ptRow->nDrain[sDifficulty(ptGame)] : 0;
        if (nDrainPercent <= 0)
        {
            return;
        }
    }
    int64_t nLife = static_cast<int64_t>(ptDamage->nLifeDrain) * sgcStealScale;
    int64_t nMana = static_cast<int64_t>(ptDamage->nManaDrain) * sgcStealScale;
    // Only players have their steal divided by the difficulty's divisors; a zero divisor leaves it
    // whole.
    if (IsPlayer(hAttacker))
    {
        const SDIFFICULTYLEVEL* ptRow = DataTablesGetDifficultyLevel(sDifficulty(ptGame));
        if (ptRow != nullptr && ptRow->nLifeStealDivisor != 0)
        {
            nLife /= ptRow->nLifeStealDivisor;
        }
        if (ptRow != nullptr && ptRow->nManaStealDivisor != 0)
        {
            nMana /= ptRow->nManaStealDivisor;
        }
    }
    // For these attackers the drain fields are percentages of the physical part. Other attackers
    // hold plain amounts there and are handled after this block.
    if (IsPlayer(hAttacker) || IsSpecial(hAttacker) || sShowsAsPlayer(hAttacker))
    {
        if (ptDamage->nPhysical <= 0)
        {
            return;
        }
        const auto sGain = [&](int64_t nPercent)
        {
            // With 2560 physical, 8 percent steal and a divisor of 2, nLife is 8 x 64 / 2 = 256.
            // Then 256 percent of 2560 is 6553, and divided by 64 it gives 102, which is 4 percent
            // of the damage. A target that lets 50 percent through halves this to 51.
            int64_t nGain =
                SUnitDmgPercent(ptDamage->nPhysical,
                                static_cast<int32_t>(std::clamp<int64_t>(nPercent, INT32_MIN, INT32_MAX)));
            if (nDrainPercent != 100)
            {
                nGain = SUnitDmgPercent(static_cast<int32_t>(nGain), nDrainPercent);
            }
            return nGain / sgcStealScale;
        };
        const int64_t nManaGain = sGain(nMana);
        sUnitDmgAddMana(hAttacker, nManaGain);
        const int64_t nLifeGain = sGain(nLife);
        sUnitDmgAddLife(hAttacker, nLifeGain);
        const bool bLife = nLifeGain > 0;
        const bool bMana = nManaGain > 0;
        if (hAttacker != nullptr && (bLife || bMana))
        {
            // There is room for one overlay, so when both life and mana were stolen the attacker's
            // seed picks which one shows.
            int32_t nOverlay = bLife ? DMG_OVERLAY_LIFE_STOLEN : DMG_OVERLAY_MANA_STOLEN;
            if (bLife && bMana)
            {
                nOverlay = SeedRandomRange(&hAttacker->tSeed, 2) == 0 ? DMG_OVERLAY_LIFE_STOLEN
                                                                      : DMG_OVERLAY_MANA_STOLEN;
            }
            UnitSetStateStat(hAttacker, nOverlay, 0);
        }
        return;
    }
    // The scale is taken out again, since no divisor touched these amounts.
    nLife /= sgcStealScale;
    nMana /= sgcStealScale;
    // Life, mana and stamina together become life for the attacker, each limited by what the
    // target has. This relies on the steal running before the target's mana and stamina are
    // drained.
    const int64_t nTaken = std::min<int64_t>(nLife, ptDamage->nPhysical) +
                           std::min<int64_t>(nMana, Stat(hTarget, STAT_MANA)) +
                           std::min<int64_t>(ptDamage->nStaminaDrain, Stat(hTarget, STAT_STAMINA));
    if (nTaken == 0 || hAttacker == nullptr)
    {
        return;
    }
    int64_t nGain = nTaken;
    if (nDrainPercent != 100)
    {
        nGain = SUnitDmgPercent(static_cast<int32_t>(std::clamp<int64_t>(nGain, INT32_MIN, INT32_MAX)),
                                nDrainPercent);
    }
    // Limited to the life the attacker lacks, so at full life there is neither a gain nor an
    // overlay.
    nGain = std::min<int64_t>(nGain,
                              static_cast<int64_t>(StatsGetMaxLife(hAttacker)) - Stat(hAttacker, STAT_LIFE));
    if (nGain > 0)
    {
        sUnitDmgAddLife(hAttacker, nGain);
        UnitSetStateStat(hAttacker, DMG_OVERLAY_LIFE_STOLEN, 0);
    }
}

// A timed list of the state on the target, made and attached (with the state
// set) when missing. The outs tell whether it was made.
SSTATLIST* sTimedStateList(HUNIT hAttacker, HUNIT hTarget, int32_t nState, PFNSTATSREMOVE pfnRemove,
                           int32_t nExpire, bool* pbMade)
{
    *pbMade = false;
    SSTATLIST* ptList = StatsGetListByState(hTarget, nState);
    // A list that exists comes back unchanged, with its old expiry and stats; whether the new hit
    // extends or replaces it is up to the caller.
    if (ptList != nullptr)
    {
        return ptList;
    }
    // The new list is not on the target yet. The caller sees the flag, fills in the stats and then
    // attaches it with sAttachStateList.
    ptList = StatsAllocList(hTarget->hPool, STATLIST_TIMED, nExpire,
                            hAttacker != nullptr ? UnitGetType(hAttacker) : sgcNoUnitType,
                            hAttacker != nullptr ? UnitGetId(hAttacker) : sgcNoUnitId);
    if (ptList == nullptr)
    {
        return nullptr;
    }
    StatsSetListState(ptList, nState);
    StatsSetListRemoveCallback(ptList, pfnRemove);
    *pbMade = true;
    return ptList;
}

void sAttachStateList(HUNIT hTarget, SSTATLIST* ptList, int32_t nState)
{
    // The list goes on before the state is set, so whoever sees the state can also find its list.
    StatsAttachList(hTarget, ptList, 1);
    StatsSetState(hTarget, nState, 1);
}

void sScheduleStateEnd(SGAMEDATA* ptGame, HUNIT hTarget, int32_t nFrame)
{
    EventAddUnitEvent(ptGame, hTarget, UNIT_EVENT_LIST_EXPIRES, nFrame, 0, 0);
}

void sMoveRegenToNextFrame(SGAMEDATA* ptGame, HUNIT hTarget)
{
    // The pending event is removed before the new one is added, so two regeneration events never
    // run side by side.
    EventRemoveUnitEvents(ptGame, hTarget, WHEEL_REGEN, 0);
    EventAddUnitEvent(ptGame, hTarget, WHEEL_REGEN, GameFrame(ptGame) + 1, 0, 0);
}

void sApplyStun(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, int32_t nLength)
{
    int32_t nCap = sgcStunCap;
    if (IsMonster(hTarget))
    {
        // With an attacker present, a draw below 90 from it lets this kind of monster shake off
        // the stun. A null attacker makes no draw.
        if (MonsterTestFlags(hTarget, MONFLAG_COUNTED_BOSS) != 0 && hAttacker != nullptr &&
            Draw100(hAttacker) < sgcCountedBossStunResist)
        {
            return;
        }
        const SMONSTERSTATS* ptRow = sMonStats(hTarget);
        // Bosses, monsters without a row and those with no velocity in their row cannot be
        // stunned.
        if (MonsterIsBoss(nullptr, hTarget) != 0 || ptRow == nullptr || ptRow->nVelocity == 0)
        {
            return;
        }
        if (IsSpecial(hTarget))
        {
            nCap = sgcStunCapSpecial;
        }
    }
    // Specials are held for at most 13 frames, other targets for at most 250.
    const int32_t nExpire = GameFrame(ptGame) + std::min(nLength, nCap);
    bool bMade = false;
    SSTATLIST* ptList =
        sTimedStateList(hAttacker, hTarget, STATE_STUNNED, SkillsRemoveStateCallback, nExpire, &bMade);
    if (ptList == nullptr)
    {
        return;
    }
    // The new expiry replaces the old one even when it is earlier: a stun of 10 frames on a target
    // with 200 left ends after 10.
    StatsSetListExpireFrame(ptList, nExpire);
    if (bMade)
    {
        sAttachStateList(hTarget, ptList, STATE_STUNNED);
    }
    sScheduleStateEnd(ptGame, hTarget, nExpire);
}

// Poison and burning: a per-frame loss of life as negative regeneration; a
// weaker second one leaves the first in place.
void sApplyLifeLoss(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, int32_t nState, int32_t nDamage,
                    int32_t nLength)
{
    if (nDamage <= 0 || nLength <= 0)
    {
        return;
    }
    if (IsMonster(hTarget))
    {
        // Brings regeneration forward to the next frame, so that the loss does not wait for an
        // event scheduled further off.
        sMoveRegenToNextFrame(ptGame, hTarget);
    }
    const int32_t nExpire = GameFrame(ptGame) + nLength;
    bool bMade = false;
    SSTATLIST* ptList =
        sTimedStateList(hAttacker, hTarget, nState, SkillsRemoveStateCallback, nExpire, &bMade);
    if (ptList == nullptr)
    {
        return;
    }
    // The running loss is stored negative, hence the sign change. A running 300 per frame stays
    // when a 200 arrives; an equal or stronger hit replaces both the rate and the expiry.
    if (!bMade && -static_cast<int64_t>(StatsGetListStat(ptList, STAT_LIFE_REGEN_PER_FRAME, 0)) > nDamage)
    {
        return;
    }
    StatsSetListExpireFrame(ptList, nExpire);
    StatsSetListStat(ptList, STAT_LIFE_REGEN_PER_FRAME, -nDamage, 0);
    if (bMade)
    {
        sAttachStateList(hTarget, ptList, nState);
    }
    sScheduleStateEnd(ptGame, hTarget, nExpire);
}

void sUnitDmgApplyPoison(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, int32_t nDamage, int32_t nLength)
{
    // Poison and burning use separate states and so separate lists; a target can lose life to both
    // at once.
    sApplyLifeLoss(ptGame, hAttacker, hTarget, STATE_POISONED, nDamage, nLength);
}

void sUnitDmgApplyBurning(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, int32_t nDamage, int32_t nLength)
{
    sApplyLifeLoss(ptGame, hAttacker, hTarget, STATE_BURNING, nDamage, nLength);
}

void sUnitDmgChillRemoved(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    // A state that lasts through death stays on a dead unit, so the corpse keeps its look.
    if (hUnit == nullptr || (SUnitIsDead(hUnit) && StatsIsStayDeathState(hUnit, nState)))
    {
        return;
    }
    StatsSetState(hUnit, nState, 0);
    if (!SUnitIsDead(hUnit))
    {
        StatsSetState(hUnit, STATE_NUMBED, 0);
    }
    // The slowing stats come with the list, so the speed has to be worked out again when it goes.
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
}

void sUnitDmgApplyChill(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, int32_t nLength)
{
    // Resolution calls this for every hit, so a hit without cold ends here.
    if (nLength <= 0)
    {
        return;
    }
    int32_t nEffect = sgcPlayerChillEffect;
    const SMONSTERSTATS* ptRow = sMonStats(hTarget);
    if (ptRow != nullptr)
    {
        // Read as a signed byte: a stored 206 means -50 percent. An effect of 0 makes the monster
        // immune to the chill.
        nEffect = static_cast<int8_t>(ptRow->nColdEffect[sDifficulty(ptGame)]);
        if (nEffect == 0)
        {
            return;
        }
    }
    if (IsMonster(hTarget) && nEffect < 0)
    {
        const SDIFFICULTYLEVEL* ptDifficulty = DataTablesGetDifficultyLevel(sDifficulty(ptGame));
        if (ptDifficulty != nullptr && ptDifficulty->nMonsterColdDivisor != 0)
        {
            nLength /= ptDifficulty->nMonsterColdDivisor;
        }
    }
    // The division may reach 0, as with 3 frames and a divisor of 4; such a chill still lasts one
    // frame.
    nLength = std::max(nLength, 1);
    const int32_t nExpire = GameFrame(ptGame) + nLength;
    bool bMade = false;
    SSTATLIST* ptList =
        sTimedStateList(hAttacker, hTarget, STATE_CHILLED, sUnitDmgChillRemoved, nExpire, &bMade);
    if (ptList != nullptr)
    {
        if (bMade)
        {
            // The slowing stats are written once, when the list is made. A later chill can only
            // lengthen it and leaves the strength as it was.
            StatsSetListStat(ptList, STAT_VELOCITY_PERCENT, nEffect, 0);
            StatsSetListStat(ptList, STAT_ATTACK_RATE, nEffect, 0);
            StatsSetListStat(ptList, STAT_OTHER_ANIM_RATE, nEffect, 0);
            sAttachStateList(hTarget, ptList, STATE_CHILLED);
            UnitUpdateAnimRateAndVel(hTarget, __FILE__, __LINE__);
            sScheduleStateEnd(ptGame, hTarget, nExpire);
        }
        else if (nExpire > StatsGetListExpireFrame(ptList))
        {
            StatsSetListExpireFrame(ptList, nExpire);
            sScheduleStateEnd(ptGame, hTarget, nExpire);
        }
    }
    // Drawn on each chill that gets this far, also on players. A monster gets the extra state on a
    // draw below 20, and a chill that misses the draw clears it again.
    const bool bSlow = SeedNextRandom(&hTarget->tSeed) % 100u < static_cast<uint32_t>(sgcChillSlowChance);
    const SMONSTERSTATS2* ptRow2 = sMonStats2(hTarget);
    const bool bSlows = bSlow && IsMonster(hTarget) &&
                        (ptRow2 == nullptr || !DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_DEADCOL));
    StatsSetState(hTarget, STATE_NUMBED, bSlows ? 1 : 0);
}

void sUnitDmgApplyFreeze(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, int32_t nLength)
{
    if (nLength <= 0)
    {
        return;
    }
    // Players are never frozen; the freeze length becomes a chill of the same length.
    if (IsPlayer(hTarget))
    {
        sUnitDmgApplyChill(ptGame, hAttacker, hTarget, nLength);
        return;
    }
    const bool bMonster = IsMonster(hTarget);
    if (bMonster)
    {
        if (StatsGetState(hTarget, STATE_UNINTERRUPTABLE))
        {
            return;
        }
        // These monsters are chilled too. The length is passed on undivided, because the chill
        // applies its own difficulty divisor.
        if (MonsterIsBoss(nullptr, hTarget) != 0 || MonsterTestFlags(hTarget, MONFLAG_COUNTED_BOSS) != 0 ||
            IsSpecial(hTarget))
        {
            sUnitDmgApplyChill(ptGame, hAttacker, hTarget, nLength);
            return;
        }
        const SMONSTERSTATS* ptRow = sMonStats(hTarget);
        // Only a monster that cold slows can be frozen, so an effect of 0 or above stops the
        // freeze.
        if (ptRow != nullptr && static_cast<int8_t>(ptRow->nColdEffect[sDifficulty(ptGame)]) >= 0)
        {
            return;
        }
        const SDIFFICULTYLEVEL* ptDifficulty = DataTablesGetDifficultyLevel(sDifficulty(ptGame));
        // The tables refuse a zero divisor when they load.
        PALU_ASSERT_TEXT(ptDifficulty != nullptr && ptDifficulty->nMonsterFreezeDivisor != 0,
                         "ptDifficultyLevel->nMonsterFreezeDivisor");
        nLength /= ptDifficulty->nMonsterFreezeDivisor;
    }
    const int32_t nExpire = GameFrame(ptGame) + nLength;
    bool bMade = false;
    SSTATLIST* ptList = sTimedStateList(hAttacker, hTarget, STATE_FROZEN, sSUnitStateEndCb, nExpire, &bMade);
    if (ptList != nullptr)
    {
        if (bMade)
        {
            sAttachStateList(hTarget, ptList, STATE_FROZEN);
        }
        else if (nExpire > StatsGetListExpireFrame(ptList))
        {
            StatsSetListExpireFrame(ptList, nExpire);
        }
        // The end is scheduled from the list, since a running freeze that ends later keeps its own
        // expiry.
        sScheduleStateEnd(ptGame, hTarget, StatsGetListExpireFrame(ptList));
    }
    if (!bMonster)
    {
        PaluAssertWarn("UnitGetType (hTarget) == UNIT_MONSTER", __FILE__, __LINE__);
    }
    // The monster's waiting AI event is replaced by one that comes a frame after this freeze's
    // length has passed.
    EventRemoveUnitEvents(ptGame, hTarget, WHEEL_AI, 0);
    EventAddUnitEvent(ptGame, hTarget, WHEEL_AI, GameFrame(ptGame) + nLength + 1, 0, 0);
}

// The element class a hit shows, ORed with its hit class (13 for none).
uint32_t sUnitDmgGetHitClass(SGAMEDATA* ptGame, const SDAMAGE* ptDamage, uint32_t dwHitClass)
{
    // Each call starts one entry further on, so a hit with several elements does not always show
    // the same one. From start 2 the order is lightning, poison, cold, fire: a hit with cold and
    // fire then shows cold, while from start 1 it shows fire.
    const uint32_t nStart = ptGame->bHitClassCounter % 4u;
    uint32_t dwElement = 0;
    for (uint32_t nEntry = nStart; nEntry < nStart + 4; ++nEntry)
    {
        if (ptDamage->*sgcHitClassElementTable[nEntry].pnPart > 0)
        {
            dwElement = sgcHitClassElementTable[nEntry].dwElement;
            break;
        }
    }
    ++ptGame->bHitClassCounter;
    // An element takes precedence; the critical class shows only on a hit without one.
    if (dwElement == 0 && (ptDamage->dwAttackFlags & DAMAGEFLAG_CRITICAL) != 0)
    {
        dwElement = HITCLASS_CRITICAL;
    }
    // A hit class of 0 is replaced by 13, so fire on an unset class gives 0x20 | 13 = 0x2D.
    return dwElement | (dwHitClass != 0 ? dwHitClass : HITCLASS_DEFAULT);
}

int32_t sGetHitDivisor(uint32_t dwHitClass)
{
    // The larger the divisor, the smaller the hit that can still interrupt. Values must stay at 4
    // or above, because the caller divides by a quarter of them.
    switch (dwHitClass)
    {
    case 2:
    case 6:
    case 10:
    case 11:
        return 8;
    case 4:
    case 8:
        return 32;
    case 5:
        return 64;
    default:
        return 16;
    }
}

// TRUE when the hit is too small (or the unit unable) to play a get-hit mode.
BOOL sUnitDmgSkipsGetHit(HUNIT hUnit, const SDAMAGE* ptDamage, uint32_t dwHitClass)
{
    // A frozen unit does not flinch, nor does one hit by poison alone or for less than one whole
    // point.
    if (StatsGetState(hUnit, STATE_FROZEN) ||
        (ptDamage->nPoison != 0 && ptDamage->nPoison == ptDamage->nTotal) || ptDamage->nTotal < sgcOnePoint)
    {
        return 1;
    }
    const int32_t nDivisor = sGetHitDivisor(dwHitClass);
    const int32_t nMax = StatsGetMaxLife(hUnit);
    // Three bands decide. With a maximum life of 16000 and a divisor of 16, a total below 1000 is
    // skipped outright, one below 2000 on half the draws and one below 4000 on a quarter. A total
    // of 1500 must pass both draws, so it interrupts 3 times in 8.
    if (ptDamage->nTotal < nMax / nDivisor)
    {
        return 1;
    }
    if (ptDamage->nTotal < nMax / (nDivisor / 2) && (SeedNextRandom(&hUnit->tSeed) & 1u) == 0)
    {
        return 1;
    }
    if (ptDamage->nTotal < nMax / (nDivisor / 4) && (SeedNextRandom(&hUnit->tSeed) & 3u) == 0)
    {
        return 1;
    }
    if (IsMonster(hUnit) && !sHasMonsterMode(hUnit, MONMODE_GETHIT))
    {
        return 1;
    }
    return 0;
}

void sMarkReacted(HUNIT hUnit)
{
    UnitMarkChanged(hUnit);
    hUnit->dwFlags |= UNITFLAG_REACTED;
}

void sSetMonsterMode(SGAMEDATA* ptGame, HUNIT hMonster, int32_t nMode, HUNIT hOther)
{
    SMONSTERMODEPARAM tParam{};
    // If the mode cannot be prepared, the monster simply stays in the one it is in.
    if (!MonModeInitParam(hMonster, nMode, &tParam))
    {
        return;
    }
    tParam.hTarget = hOther;
    tParam.nX = hOther != nullptr ? UnitGetPosX(hOther) : 0;
    tParam.nY = hOther != nullptr ? UnitGetPosY(hOther) : 0;
    MonModeSetMode(ptGame, &tParam, 0);
}

void sMonsterReact(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage)
{
    const int32_t nMode = UnitGetMode(hTarget);
    // A dying or dead monster takes no further reaction, so its death cannot be started twice.
    if (nMode == MONMODE_DEATH || nMode == MONMODE_DEAD)
    {
        return;
    }
    // A monster that has no knockback mode flinches instead of ignoring the blow.
    if ((ptDamage->wResultFlags & HITFLAG_KNOCKBACK) != 0 && !sHasMonsterMode(hTarget, MONMODE_KNOCKBACK))
    {
        ptDamage->wResultFlags =
            static_cast<uint16_t>((ptDamage->wResultFlags & ~HITFLAG_KNOCKBACK) | HITFLAG_GETHIT);
    }
    MonsterAdjustDamageFlags(hTarget, ptDamage);
    // Copied only after the adjustment above, which gets the record and may change its flags. From
    // here the order counts: a kill comes before knockback, then block, then the get-hit.
    const uint16_t wFlags = ptDamage->wResultFlags;
    if ((wFlags & HITFLAG_KILL) != 0)
    {
        SUnitDmgKillUnit(ptGame, hTarget, hAttacker, 1);
        return;
    }
    if ((wFlags & HITFLAG_KNOCKBACK) != 0)
    {
        sSetMonsterMode(ptGame, hTarget, MONMODE_KNOCKBACK, hAttacker);
        return;
    }
    if ((wFlags & HITFLAG_BLOCK) != 0)
    {
        const int32_t nClass = UnitGetClass(hTarget);
        if ((wFlags & HITFLAG_NOREACTION) != 0 || nClass == MONSTER_ASH_LORD ||
            nClass == MONSTER_ASH_CONSORT || !sHasMonsterMode(hTarget, MONMODE_BLOCK))
        {
            // Without a block mode to play, the monster only notes that it reacted.
            MonsterSetLastMode(hTarget, MONSTER_LAST_MODE_REACTED);
        }
        else
        {
            sSetMonsterMode(ptGame, hTarget, MONMODE_BLOCK, hAttacker);
        }
        return;
    }
    bool bNoReaction = (wFlags & HITFLAG_NOREACTION) != 0;
    if ((wFlags & HITFLAG_GETHIT) != 0)
    {
        // A stunned monster flinches however small the hit is. Otherwise the size test decides,
        // and a hit that fails it is handled like one without a reaction.
        if (StatsGetListByState(hTarget, STATE_STUNNED) != nullptr ||
            !sUnitDmgSkipsGetHit(hTarget, ptDamage, ptDamage->dwHitClass))
        {
            sSetMonsterMode(ptGame, hTarget, MONMODE_GETHIT, hAttacker);
            MonUniqueOnGetHit(ptGame, hTarget, hAttacker);
            return;
        }
        bNoReaction = true;
    }
    if (bNoReaction)
    {
        sMarkReacted(hTarget);
        MonsterSetLastMode(hTarget, MONSTER_LAST_MODE_REACTED);
        MonUniqueOnGetHit(ptGame, hTarget, hAttacker);
        return;
    }
    if ((wFlags & HITFLAG_HIT) != 0 && ptDamage->nTotal > 0)
    {
        // Only the low byte holds the life last shown. The monster is marked as changed once its
        // life scale has moved by more than 4, so small hits cause no update.
        const int32_t nShown = Stat(hTarget, STAT_LIFE_SCALE_SHOWN) & 0xFF;
        if (std::abs(MonsterGetLifeScale(hTarget) - nShown) > sgcLifeShownDifference)
        {
            sMarkReacted(hTarget);
        }
    }
}

// A mode aimed at the other unit; with none, at the player itself, so that a
// death without a known killer still starts.
void sStartPlayerMode(SGAMEDATA* ptGame, HUNIT hPlayer, HSKILL hSkill, int32_t nMode, HUNIT hOther)
{
    const HUNIT hAim = hOther != nullptr ? hOther : hPlayer;
    StartModeID(ptGame, hPlayer, hSkill, nMode, UnitGetType(hAim), UnitGetId(hAim), 0);
}

void sPlayerReact(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage)
{
    const uint16_t wFlags = ptDamage->wResultFlags;
    // Avoiding comes before everything else, so a hit that also carries the kill flag starts no
    // death here.
    if ((wFlags & (HITFLAG_DODGE | HITFLAG_AVOID)) != 0)
    {
        SSTATLIST* ptList =
            StatsGetListByState(hTarget, (wFlags & HITFLAG_DODGE) != 0 ? STATE_WEAVE : STATE_DUCK);
        // The state's list names the skill that caused it. Without the list, or without the skill
        // on the player, nothing is played.
        const int32_t nSkillId = ptList != nullptr ? StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0) : 0;
        HSKILL hSkill = ptList != nullptr ? SkillsGetSkillById(hTarget, nSkillId) : nullptr;
        if (hSkill != nullptr)
        {
            SkillsSetFlags(hSkill, SkillsGetFlags(hSkill) | sgcCounterSkillFlag);
            sStartPlayerMode(ptGame, hTarget, hSkill, PMODE_SKILL1, hAttacker);
        }
        return;
    }
    if ((wFlags & HITFLAG_EVADE) != 0)
    {
        SSTATLIST* ptList = StatsGetListByState(hTarget, STATE_SWERVE);
        const int32_t nSkillId = ptList != nullptr ? StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0) : 0;
        const SSKILLSTATS* ptRow = ptList != nullptr ? DataTablesGetSkillStats(nSkillId) : nullptr;
        // An evade starts no mode; it only queues an event code, and only if the player has the
        // skill and its row names a sound.
        if (ptRow != nullptr && SkillsGetSkillById(hTarget, nSkillId) != nullptr && ptRow->nStSound > 0)
        {
            SUnitQueueEventCode(hTarget, sgcEvadeEventCode, nullptr);
        }
        return;
    }
    if ((wFlags & (HITFLAG_BLOCK | HITFLAG_WEAPONBLOCK)) != 0)
    {
        if ((wFlags & HITFLAG_NOREACTION) != 0)
        {
            return;
        }
        const int32_t nFrame = GameFrame(ptGame);
        // The block animation may start again only after a pause. With a block rate of 40 the
        // pause is 40 / 8 + 15 = 20 frames, so after a block at frame 100 the next one plays from
        // frame 121. Blocks in between still stop the hit, without animation.
        if (nFrame - Stat(hTarget, STAT_LAST_BLOCK_FRAME) >
            Stat(hTarget, STAT_BLOCK_RATE_PERCENT) / 8 + sgcBlockFramesBase)
        {
            StartModeXY(ptGame, hTarget, nullptr, PMODE_BLOCK, UnitGetPosX(hTarget), UnitGetPosY(hTarget), 0);
            StatsSetUnitStat(hTarget, STAT_LAST_BLOCK_FRAME, nFrame, 0);
        }
        return;
    }
    if ((wFlags & HITFLAG_KILL) != 0)
    {
        const int32_t nMode = UnitGetMode(hTarget);
        // A player already dying or dead is not sent into the death mode again.
        if (nMode != PMODE_DEATH && nMode != PMODE_DEAD)
        {
            sStartPlayerMode(ptGame, hTarget, nullptr, PMODE_DEATH, hAttacker);
        }
        return;
    }
    if ((wFlags & HITFLAG_KNOCKBACK) != 0)
    {
        sStartPlayerMode(ptGame, hTarget, nullptr, PMODE_KNOCKBACK, hAttacker);
        return;
    }
    // The size test is the one used for monsters, and a stun overrides it here as well.
    if ((wFlags & HITFLAG_GETHIT) != 0 && (StatsGetListByState(hTarget, STATE_STUNNED) != nullptr ||
                                           !sUnitDmgSkipsGetHit(hTarget, ptDamage, ptDamage->dwHitClass)))
    {
        // The hit reaction plays where the player stands.
        StartModeXY(ptGame, hTarget, nullptr, PMODE_GETHIT, UnitGetPosX(hTarget), UnitGetPosY(hTarget), 0);
        return;
    }
    if ((wFlags & (HITFLAG_GETHIT | HITFLAG_NOREACTION)) != 0)
    {
        sMarkReacted(hTarget);
    }
}

// The armour piece a landed hit wears, drawn by weight from the target's seed.
void sWearArmor(SGAMEDATA* ptGame, HUNIT hTarget)
{
    if (hTarget->ptInventory == nullptr)
    {
        return;
    }
    // One entry per table row, null where nothing worn counts as armour, so that the second pass
    // knows which rows to skip.
    std::array<HUNIT, sgcArmorDurabilityTable.size()> hPieces{};
    int32_t nWeightSum = 0;
    for (size_t nEntry = 0; nEntry < sgcArmorDurabilityTable.size(); ++nEntry)
    {
        HUNIT hItem =
            INVENTORYGetBodyItemByLocation(hTarget->ptInventory, sgcArmorDurabilityTable[nEntry].nBodyLoc);
        if (hItem != nullptr && ITEMSIsA(hItem, ITEMTYPE_ANY_ARMOR) != 0)
        {
            hPieces[nEntry] = hItem;
            nWeightSum += sgcArmorDurabilityTable[nEntry].nWeight;
        }
    }
    if (nWeightSum <= 0)
    {
        return;
    }
    // The start only turns the order round and does not change the odds. With all seven pieces
    // worn, start 1 and a value of 6, entry 1 takes off 5 and leaves 1; that is below the 4 of
    // entry 2, so the piece there is worn.
    const uint32_t nStart =
        SeedRandomRange(&hTarget->tSeed, static_cast<int32_t>(sgcArmorDurabilityTable.size()));
    int32_t nValue = static_cast<int32_t>(SeedRandomRange(&hTarget->tSeed, nWeightSum));
    for (size_t nStep = 0; nStep < sgcArmorDurabilityTable.size(); ++nStep)
    {
        const size_t nEntry = (nStart + nStep) % sgcArmorDurabilityTable.size();
        if (hPieces[nEntry] == nullptr)
        {
            continue;
        }
        if (nValue < sgcArmorDurabilityTable[nEntry].nWeight)
        {
            ITEMSDamageDurability(ptGame, hTarget, hPieces[nEntry]);
            return;
        }
        // The value starts below the weight sum and the loop passes every entry once, so a piece
        // is always reached.
        nValue -= sgcArmorDurabilityTable[nEntry].nWeight;
    }
}

bool sPairMatches(const SPENDINGHIT* ptHit, HUNIT hAttacker, HUNIT hTarget)
{
    // Type and id are compared together, because an id alone is not enough to name a unit among
    // different types.
    return ptHit->eAttackerType == UnitGetType(hAttacker) && ptHit->dwAttackerId == UnitGetId(hAttacker) &&
           ptHit->eTargetType == UnitGetType(hTarget) && ptHit->dwTargetId == UnitGetId(hTarget);
}

// Unlinks and frees every record of the attacker's list the test picks.
template <typename FN> void sFreeHitsWhere(SGAMEDATA* ptGame, HUNIT hAttacker, FN&& fnPick)
{
    // Walks the links instead of the records, so the head of the list needs no special case. After
    // a removal the link stays put, since it already leads to the next record.
    SPENDINGHIT** pptLink = &hAttacker->ptPendingHits;
    while (*pptLink != nullptr)
    {
        SPENDINGHIT* ptHit = *pptLink;
        if (fnPick(ptHit))
        {
            *pptLink = ptHit->ptNext;
            SrvFreeGameMemory(ptGame != nullptr ? ptGame : ptHit->ptGame, ptHit, __LINE__);
        }
        else
        {
            pptLink = &ptHit->ptNext;
        }
    }
}

} // namespace

int32_t sunitdmg::GameFrame(SGAMEDATA* ptGame)
{
    // Frame 0 stands in when there is no game, which spares callers the test.
    return ptGame != nullptr ? static_cast<int32_t>(ptGame->dwFrame) : 0;
}

void SUnitDmgQueueHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage, int32_t bScale)
{
    if (ptGame == nullptr || hAttacker == nullptr || hTarget == nullptr || ptDamage == nullptr)
    {
        return;
    }
    constexpr uint16_t wAvoided = HITFLAG_DODGE | HITFLAG_AVOID | HITFLAG_EVADE | HITFLAG_WEAPONBLOCK;
    // A miss or an avoided attack is not rolled, but it is still queued below, so that its events
    // and the target's reaction come at the attack frame.
    if ((ptDamage->wResultFlags & HITFLAG_HIT) != 0 && (ptDamage->wResultFlags & wAvoided) == 0)
    {
        if ((ptDamage->dwAttackFlags & DAMAGEFLAG_ROLLED) == 0)
        {
            SUnitDmgRollAttackDamage(ptGame, hAttacker, hTarget, ptDamage, 0, bScale);
        }
        // Applied now, while the roll is fresh; the landing therefore resolves the record without
        // applying them a second time.
        SUnitDmgApplyResistances(ptGame, hAttacker, hTarget, ptDamage);
        int64_t nForecast = static_cast<int64_t>(ptDamage->nPhysical) + ptDamage->nFire +
                            ptDamage->nLightning + ptDamage->nMagic + ptDamage->nCold + ptDamage->nPoison;
        // Only a monster's life drain is an amount of damage; for a player the field holds a
        // percentage and must not be added.
        if (IsMonster(hAttacker))
        {
            nForecast += ptDamage->nLifeDrain;
        }
        // Whole points are compared. Life 2600 counts as 2560, so a forecast of 2700 does not
        // promise a kill, while 2816 does. The flag is only a forecast: resolution sets or clears
        // it by the life really left.
        if ((nForecast & ~int64_t{0xFF}) > (Stat(hTarget, STAT_LIFE) & ~0xFF))
        {
            ptDamage->wResultFlags |= HITFLAG_KILL;
        }
    }
    // Other targets get no queued record, though the caller's record has been rolled by then.
    if (!sIsPlayerOrMonster(hTarget))
    {
        return;
    }
    auto* ptHit = static_cast<SPENDINGHIT*>(SrvAllocGameMemory(ptGame, sizeof(SPENDINGHIT), __LINE__));
    if (ptHit == nullptr)
    {
        return;
    }
    ptHit->ptGame = ptGame;
    ptHit->eAttackerType = UnitGetType(hAttacker);
    ptHit->dwAttackerId = UnitGetId(hAttacker);
    ptHit->eTargetType = UnitGetType(hTarget);
    ptHit->dwTargetId = UnitGetId(hTarget);
    // The record is copied, so the caller's own may go once this returns.
    ptHit->tDamage = *ptDamage;
    ptHit->ptNext = hAttacker->ptPendingHits;
    hAttacker->ptPendingHits = ptHit;
}

SDAMAGE* SUnitDmgFindQueuedHit(HUNIT hAttacker, HUNIT hTarget)
{
    if (hAttacker == nullptr || hTarget == nullptr)
    {
        return nullptr;
    }
    for (SPENDINGHIT* ptHit = hAttacker->ptPendingHits; ptHit != nullptr; ptHit = ptHit->ptNext)
    {
        if (sPairMatches(ptHit, hAttacker, hTarget))
        {
            // Points into the queued record itself, so it is valid only until that hit is freed.
            // New hits go to the front, which makes the first match the newest.
            return &ptHit->tDamage;
        }
    }
    return nullptr;
}

void SUnitDmgApplyQueuedHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget)
{
    const SDAMAGE* ptQueued = SUnitDmgFindQueuedHit(hAttacker, hTarget);
    if (ptGame == nullptr || ptQueued == nullptr)
    {
        return;
    }
    // The record is copied out: what the landing sets off may end the
    // attacker's mode, which frees its queued hits.
    SDAMAGE tDamage = *ptQueued;
    // The target may have moved since the hit was queued; out of reach, the hit is dropped without
    // events or reaction.
    if (!UnitIsInAttackRange(hAttacker, hTarget, IsMonster(hAttacker) ? 3 : 1))
    {
        SUnitDmgRemoveQueuedHit(ptGame, hAttacker, hTarget);
        return;
    }
    const bool bHit = (tDamage.wResultFlags & HITFLAG_HIT) != 0;
    if (bHit)
    {
        if (sAttackerDying(hAttacker))
        {
            return;
        }
        // Replaces all the flags the hit was queued with, so a hit between friends is not let
        // through at the landing.
        tDamage.dwAttackFlags = DAMAGEFLAG_ATTACK;
        // The 0 says that resistances are already in the record. It also selects the landing pair
        // of events over the attack pair.
        SUnitDmgResolveHit(ptGame, hAttacker, hTarget, 0, &tDamage);
        if (tDamage.nHitOverlay > 0)
        {
            UnitSetStateStat(hTarget, tDamage.nHitOverlay, 0);
        }
        // Filled from the attacker only when the low four bits are empty and the class is not
        // final; element bits already there stay.
        if (tDamage.bHitClassFixed == 0 && (tDamage.dwHitClass & HITCLASS_MASK) == 0)
        {
            tDamage.dwHitClass |= static_cast<uint32_t>(UnitGetHitClass(hAttacker));
        }
        if (IsPlayer(hAttacker))
        {
            HUNIT hWeapon = PlayerGetActiveWeapon(ptGame, hAttacker);
            if (hWeapon != nullptr)
            {
                ITEMSDamageDurability(ptGame, hAttacker, hWeapon);
            }
        }
        if (IsPlayer(hTarget))
        {
            sWearArmor(ptGame, hTarget);
        }
    }
    // Fired for misses and blocks too, the attacker's event first.
    SUnitEventFire(ptGame, UNITEVT_LANDING, hAttacker, hTarget, &tDamage);
    SUnitEventFire(ptGame, UNITEVT_STRUCK, hTarget, hAttacker, &tDamage);
    if (bHit)
    {
        // Tested again because the events just fired may have killed the attacker.
        if (sAttackerDying(hAttacker))
        {
            return;
        }
        SkillsReturnDamage(ptGame, hAttacker, hTarget, &tDamage);
    }
    SUnitDmgApplyDamage(ptGame, hAttacker, hTarget, &tDamage);
    // Frees the older hits of the pair along with the one that landed.
    SUnitDmgRemoveQueuedHit(ptGame, hAttacker, hTarget);
}

void SUnitDmgRemoveQueuedHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget)
{
    if (hAttacker == nullptr || hTarget == nullptr)
    {
        return;
    }
    sFreeHitsWhere(ptGame, hAttacker,
                   [&](const SPENDINGHIT* ptHit) { return sPairMatches(ptHit, hAttacker, hTarget); });
}

void SUnitDmgFreeQueuedHits(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    // The unit is compared as attacker only; hits that others queued on it sit on their own lists
    // and are not touched.
    sFreeHitsWhere(ptGame, hUnit,
                   [&](const SPENDINGHIT* ptHit) {
                       return ptHit->eAttackerType == UnitGetType(hUnit) &&
                              ptHit->dwAttackerId == UnitGetId(hUnit);
                   });
}

void SUnitDmgResolveHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, BOOL bApplyResistances,
                        SDAMAGE* ptDamage)
{
    if (ptGame == nullptr || hTarget == nullptr || ptDamage == nullptr)
    {
        return;
    }
    HROOM hRoom = UnitGetRoom(hTarget);
    // Between units that are not hostile, or without a room, the hit is withdrawn: with both flags
    // gone the later reaction sees no hit and no death.
    if ((!SUnitAreHostile(ptGame, hAttacker, hTarget) &&
         (ptDamage->dwAttackFlags & DAMAGEFLAG_ANYTARGET) == 0) ||
        hRoom == nullptr)
    {
        ptDamage->wResultFlags &= static_cast<uint16_t>(~(HITFLAG_HIT | HITFLAG_KILL));
        return;
    }
    if (sTownBlocks(hAttacker, hRoom))
    {
        ptDamage->wResultFlags &= static_cast<uint16_t>(~HITFLAG_KILL);
        return;
    }
    if (IsMonster(hTarget))
    {
        const SMONSTERSTATS* ptRow = sMonStats(hTarget);
        // A monster that may not be killed loses no life and gets no timed state.
        if (ptRow == nullptr || !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_KILLABLE))
        {
            return;
        }
    }
    if (SUnitIsDead(hTarget))
    {
        return;
    }
    UnitSetHitBy(hTarget, hAttacker);
    // This step fills nTotal. A caller that passes 0 must bring a record whose total is already
    // worked out.
    if (bApplyResistances)
    {
        SUnitDmgApplyResistances(ptGame, hAttacker, hTarget, ptDamage);
    }
    if ((ptDamage->wResultFlags & HITFLAG_SILENT) == 0 && (ptDamage->wResultFlags & HITFLAG_HIT) != 0)
    {
        // The queued landing and the direct hit fire different pairs. All of them come before life
        // is taken, so a change made to the record there still counts.
        if (!bApplyResistances)
        {
            SUnitEventFire(ptGame, UNITEVT_HITTING, hAttacker, hTarget, ptDamage);
            SUnitEventFire(ptGame, UNITEVT_HIT, hTarget, hAttacker, ptDamage);
        }
        else if ((ptDamage->dwAttackFlags & DAMAGEFLAG_ATTACK) != 0)
        {
            if ((ptDamage->dwAttackFlags & DAMAGEFLAG_NOATTACKEREVENT) == 0)
            {
                SUnitEventFire(ptGame, UNITEVT_ATTACKING, hAttacker, hTarget, ptDamage);
            }
            SUnitEventFire(ptGame, UNITEVT_ATTACKED, hTarget, hAttacker, ptDamage);
        }
    }
    // A blow beyond the life left counts only up to that life: 5000 on a target with 1000 steals
    // as if it were 1000.
    ptDamage->nPhysical = std::min(ptDamage->nPhysical, Stat(hTarget, STAT_LIFE));
    if (ptDamage->nLifeDrain != 0 || ptDamage->nManaDrain != 0)
    {
        sStealLifeAndMana(ptGame, hAttacker, hTarget, ptDamage);
    }
    if (IsMonster(hAttacker) && (ptDamage->wResultFlags & HITFLAG_HIT) != 0)
    {
        MonUniqueOnAttackHit(ptGame, hAttacker, hTarget);
    }
    // Given back before the damage is taken. With life 1000, absorbed 500 and total 1200 the
    // target is left with 300, provided its maximum allows 1500; the other way round it would
    // reach 0 first.
    if (ptDamage->nAbsorbed > 0 && !SUnitIsDead(hTarget) && !StatsGetState(hTarget, STATE_DOOMED))
    {
        sSetLife(hTarget,
                 std::min<int64_t>(StatsGetMaxLife(hTarget),
                                   static_cast<int64_t>(Stat(hTarget, STAT_LIFE)) + ptDamage->nAbsorbed));
    }
    if (ptDamage->nTotal > 0)
    {
        sDrainStat(hTarget, STAT_LIFE, ptDamage->nTotal);
    }
    if (ptDamage->nManaDrain > 0)
    {
        sDrainStat(hTarget, STAT_MANA, ptDamage->nManaDrain);
    }
    if (ptDamage->nStaminaDrain > 0)
    {
        sDrainStat(hTarget, STAT_STAMINA, ptDamage->nStaminaDrain);
    }
    if (ptDamage->nStunLength > 0)
    {
        sApplyStun(ptGame, hAttacker, hTarget, ptDamage->nStunLength);
    }
    sUnitDmgApplyChill(ptGame, hAttacker, hTarget, ptDamage->nColdLength);
    sUnitDmgApplyFreeze(ptGame, hAttacker, hTarget, ptDamage->nFreezeLength);
    sUnitDmgApplyPoison(ptGame, hAttacker, hTarget, ptDamage->nPoison, ptDamage->nPoisonLength);
    sUnitDmgApplyBurning(ptGame, hAttacker, hTarget, ptDamage->nBurning, ptDamage->nBurnLength);
    // The life really left decides, whatever was forecast at queueing. A target that survives
    // loses the kill flag, so no death follows.
    if (Stat(hTarget, STAT_LIFE) > 0)
    {
        ptDamage->wResultFlags &= static_cast<uint16_t>(~HITFLAG_KILL);
        if (IsMonster(hTarget) && ptDamage->nTotal != 0)
        {
            // A hurt monster that is regenerating or losing life per frame has that event moved to
            // the next frame.
            if (Stat(hTarget, STAT_LIFE_REGEN_PER_FRAME) != 0)
            {
                sMoveRegenToNextFrame(ptGame, hTarget);
            }
            SkillsRemoveFlaggedStates(ptGame, hTarget);
        }
    }
    else
    {
        ptDamage->wResultFlags |= HITFLAG_KILL;
    }
    if ((ptDamage->wResultFlags & HITFLAG_SILENT) == 0 && (ptDamage->wResultFlags & HITFLAG_KILL) != 0)
    {
        // The victim's event comes before the killer's, and both come before the death mode is
        // started.
        SUnitEventFire(ptGame, UNITEVT_KILLED, hTarget, hAttacker, ptDamage);
        SUnitEventFire(ptGame, UNITEVT_KILL, hAttacker, hTarget, ptDamage);
    }
}

void SUnitDmgApplyDamage(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage)
{
    if (ptGame == nullptr || hTarget == nullptr || ptDamage == nullptr ||
        sTownBlocks(hAttacker, UnitGetRoom(hTarget)))
    {
        return;
    }
    if ((ptDamage->wResultFlags & HITFLAG_HIT) != 0)
    {
        // An element class set earlier by the caller is kept; otherwise one is chosen from the
        // damage parts. Misses leave the target's last class as it was.
        if (ptDamage->bHitClassFixed == 0 && (ptDamage->dwHitClass & HITCLASS_ELEMENT_MASK) == 0)
        {
            ptDamage->dwHitClass = sUnitDmgGetHitClass(ptGame, ptDamage, ptDamage->dwHitClass);
        }
        hTarget->dwLastHitClass = ptDamage->dwHitClass;
    }
    if (StatsGetState(hTarget, STATE_UNINTERRUPTABLE))
    {
        // A target that may not be interrupted plays no reaction. If it was killed, the state
        // marks the death as due, and until then neither stealing nor absorption gives it life.
        if ((ptDamage->wResultFlags & HITFLAG_KILL) != 0)
        {
            StatsSetState(hTarget, STATE_DOOMED, 1);
        }
        return;
    }
    if (IsMonster(hTarget))
    {
        sMonsterReact(ptGame, hAttacker, hTarget, ptDamage);
    }
    else if (IsPlayer(hTarget))
    {
        sPlayerReact(ptGame, hAttacker, hTarget, ptDamage);
    }
}

void SUnitDmgKillUnit(SGAMEDATA* ptGame, HUNIT hVictim, HUNIT hKiller, BOOL bPetDeath)
{
    if (ptGame == nullptr || hVictim == nullptr)
    {
        return;
    }
    const int32_t nMode = UnitGetMode(hVictim);
    if (IsMonster(hVictim))
    {
        const SMONSTERSTATS* ptRow = sMonStats(hVictim);
        // A monster already dying, one without a row and one that may not be killed all stop here,
        // before any credit is given.
        if (nMode == MONMODE_DEATH || nMode == MONMODE_DEAD || ptRow == nullptr ||
            !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_KILLABLE))
        {
            return;
        }
        if (bPetDeath)
        {
            // The owning player is told before the death mode starts, while the pet is still in
            // its old mode.
            HUNIT hOwner = AIGetOwner(hVictim);
            if (IsPlayer(hOwner))
            {
                PlayerPetsOnPetDeath(ptGame, hOwner, hVictim);
            }
        }
    }
    else if (!IsPlayer(hVictim) || nMode == PMODE_DEATH || nMode == PMODE_DEAD)
    {
        return;
    }
    // A move in progress gives its landing spot back; ending it may carry out
    // a death held back meanwhile.
    SkillsEndMovement(ptGame, hVictim);
    // If ending the movement has already carried out the death, going on would credit it twice.
    if (SUnitIsDead(hVictim))
    {
        return;
    }
    if (hKiller != nullptr)
    {
        MonsterGrantKillExperience(hKiller, hVictim, ptGame);
        ArenaUnitKilled(ptGame, hVictim, hKiller);
    }
    // For a player the work ends with the credit; the steps below are for monsters.
    if (!IsMonster(hVictim))
    {
        return;
    }
    // The monster falls facing its killer. Without one it keeps its path's direction, or 0 if it
    // has no path.
    const int32_t nDirection =
        hKiller != nullptr ? UnitGetDirectionToPoint(hVictim, UnitGetPosX(hKiller), UnitGetPosY(hKiller))
                           : (hVictim->hPath != nullptr ? PathGetDirection(hVictim->hPath) : 0);
    SMONSTERMODEPARAM tParam{};
    MonModeInitParam(hVictim, MONMODE_DEATH, &tParam);
    tParam.hTarget = hKiller;
    tParam.nX = hKiller != nullptr ? UnitGetPosX(hKiller) : 0;
    tParam.nY = hKiller != nullptr ? UnitGetPosY(hKiller) : 0;
    tParam.bDirection = static_cast<uint8_t>(nDirection);
    MonModeSetMode(ptGame, &tParam, 0);
    // Summoned monsters do not count for quests.
    if ((hVictim->dwFlags & UNITFLAG_SUMMONED) == 0)
    {
        QUESTSMonsterKilled(ptGame, hVictim, hKiller);
    }
    const SMONSTERSTATS2* ptRow2 = sMonStats2(hVictim);
    const int32_t nClass = UnitGetClass(hVictim);
    HROOM hRoom = UnitGetRoom(hVictim);
    // The rest concerns two pillar monsters whose place is shared with an object; any other death
    // is finished here.
    if (ptRow2 == nullptr || !DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_OBJCOL) || hRoom == nullptr ||
        (nClass != MONSTER_STONE_PILLAR && nClass != MONSTER_EMBER_PILLAR))
    {
        return;
    }
    const int32_t nObjectClass =
        nClass == MONSTER_STONE_PILLAR ? OBJECT_STONE_PILLAR_BASE : OBJECT_EMBER_PILLAR_BASE;
    for (SUNIT* ptUnit = *DungeonGetRoomUnitListHead(hRoom); ptUnit != nullptr; ptUnit = ptUnit->ptRoomNext)
    {
        // The object is known by class and exact position in the victim's room. The first match is
        // opened and its collision set anew, and the search ends.
        if (UnitGetType(ptUnit) == UNIT_OBJECT && UnitGetClass(ptUnit) == nObjectClass &&
            UnitGetPosX(ptUnit) == UnitGetPosX(hVictim) && UnitGetPosY(ptUnit) == UnitGetPosY(hVictim))
        {
            UnitSetMode(ptUnit, OBJECTMODE_OPENED);
            UnitResetCollision(ptUnit);
            return;
        }
    }
}
