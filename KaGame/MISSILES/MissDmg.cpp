// The damage table of missiles: changes to a contact's damage record before
// it is applied (element conversion, freezing, soft hits, stuns, knockback by
// size, poison by time left, no drops), and the monstats2 row lookup.
#include <algorithm>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissModeInternal.h"
#include "KaGame/MISSILES/MissTablesInternal.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// Adjusts the damage record of a missile contact before it is applied. MissModeCallDmgFunc picks a
// handler by slot number from one table, checks that the missile has a row, and lets the handler
// change the record or the hit unit in place. Handlers read their settings from the row's damage
// parameters through sDParam. The random ones draw from the missile's own seed, so an added or
// dropped draw shifts the later rolls.
constexpr uint16_t sgcResultSoftHit = 0x4000;
constexpr uint16_t sgcResultKnockBack = 0x8;
constexpr uint32_t sgcHitClassStun = 0x60;
constexpr uint32_t sgcOwnerKeepsDrops = 0x200;
constexpr uint32_t sgcNoDrops = 0x20000;

// Parameters count from 1. The row is not tested here, because MissModeCallDmgFunc has already
// refused a missile without one.
int32_t sDParam(HUNIT hMissile, int32_t n)
{
    return MissModeGetRow(hMissile)->nDParam[n - 1];
}

// The share (0 to 100) that DmgCalc1 moves; 0 for nothing.
int32_t sConvertPercent(SGAMEDATA* ptGame, HUNIT hMissile)
{
    const int32_t nPercent = MissileEvalCalc(hMissile, SUnitGetOwner(ptGame, hMissile),
                                             MissModeGetRow(hMissile)->nDmgCalc1, -1, -1);
    // A formula result of 130 converts everything and one of -10 converts nothing.
    return std::clamp(nPercent, 0, 100);
}

void sDmg01(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, SDAMAGE* ptDamage)
{
    const int32_t nPercent = sConvertPercent(ptGame, hMissile);
    if (nPercent <= 0)
    {
        return;
    }
    // The part leaves the physical damage and comes back as elemental: 200 physical at 25 percent
    // becomes 150 and a part of 50. The min keeps the remainder from going below 0.
    const int32_t nPart = std::min(ptDamage->nPhysical, MonsterMulDiv(ptDamage->nPhysical, nPercent, 100));
    ptDamage->nPhysical -= nPart;
    MissileAddElemDamage(ptGame, hMissile, hHit, ptDamage, nPart);
}

void sDmg02(SGAMEDATA*, HUNIT hMissile, HUNIT, SDAMAGE* ptDamage)
{
    // Takes a percentage of the missile's own cold length stat, not of the record's: length 50
    // with parameter 60 gives 30 frames. A negative parameter counts as 0.
    ptDamage->nFreezeLength = MonsterMulDiv(StatsGetUnitStat(hMissile, STAT_COLD_LENGTH, 0),
                                            std::max(0, sDParam(hMissile, 1)), 100);
    ptDamage->nColdLength = 0;
}

void sDmg03(SGAMEDATA*, HUNIT hMissile, HUNIT, SDAMAGE* ptDamage)
{
    SeedNextRandom(&hMissile->tSeed);
    // The low 7 bits give 0 to 127, so the parameter is a chance out of 128: 32 means one in four,
    // and 128 or more is certain.
    if (static_cast<int32_t>(SeedGetLow(&hMissile->tSeed) & 0x7F) < sDParam(hMissile, 1))
    {
        ptDamage->wResultFlags |= sgcResultSoftHit;
    }
}

// Turns the whole cold length into freezing. sDmg10 does the same but leaves the cold length in
// place.
void sDmg04(SGAMEDATA*, HUNIT, HUNIT, SDAMAGE* ptDamage)
{
    ptDamage->nFreezeLength = ptDamage->nColdLength;
    ptDamage->nColdLength = 0;
}

void sDmg05(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, SDAMAGE* ptDamage)
{
    // Rolled before the null test, so a contact without a unit still gets its roll and loses just
    // the bonuses.
    const int32_t nWeight = MissileRollElemDamage(ptGame, hMissile, hHit, ptDamage);
    if (hHit == nullptr)
    {
        return;
    }
    // Both bonuses are taken from the first roll's weight, so they do not compound: weight 40 with
    // parameter 50 adds 20. A unit that passes both tests gets both.
    if (sDParam(hMissile, 1) > 0 && MonsterIsUndead(hHit) != 0)
    {
        MissileAddElemDamage(ptGame, hMissile, hHit, ptDamage,
                             MonsterMulDiv(nWeight, sDParam(hMissile, 1), 100));
    }
    if (sDParam(hMissile, 2) > 0 && MonsterIsDemon(hHit) != 0)
    {
        MissileAddElemDamage(ptGame, hMissile, hHit, ptDamage,
                             MonsterMulDiv(nWeight, sDParam(hMissile, 2), 100));
    }
}

// Leaves the damage record alone and marks the hit unit instead. Without an owner nothing is
// marked.
void sDmg06(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, SDAMAGE*)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner != nullptr && hHit != nullptr && (hOwner->dwFlags & sgcOwnerKeepsDrops) == 0)
    {
        hHit->dwFlags |= sgcNoDrops;
    }
}

// A stun of dParam1 frames, or of the skill's length.
void sStun(HUNIT hMissile, SDAMAGE* ptDamage, int32_t nSkillLength)
{
    ptDamage->nStunLength = sDParam(hMissile, 1) >= 1 ? sDParam(hMissile, 1) : nSkillLength;
    ptDamage->dwHitClass = sgcHitClassStun;
}

void sDmg07(SGAMEDATA*, HUNIT hMissile, HUNIT, SDAMAGE* ptDamage)
{
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    const int32_t nLevel = MissileGetLevel(hMissile);
    // Grows by a fixed step per level: base 20 and step 5 at level 4 give 20 + 3 * 5 = 35.
    const int32_t nLength =
        ptSkill != nullptr && nLevel > 0 ? ptSkill->nParam[0] + (nLevel - 1) * ptSkill->nParam[1] : 0;
    sStun(hMissile, ptDamage, nLength);
}

void sDmg08(SGAMEDATA*, HUNIT hMissile, HUNIT hHit, SDAMAGE*)
{
    const int32_t nOverlay = MissModeGetRow(hMissile)->nProgOverlay;
    // The overlay column serves as a state number here, and 0 means none.
    if (hHit != nullptr && nOverlay > 0)
    {
        UnitSetStateStat(hHit, nOverlay, 0);
    }
}

void sDmg09(SGAMEDATA*, HUNIT hMissile, HUNIT, SDAMAGE* ptDamage)
{
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    // A flat length, without the growth per level that sDmg07 has.
    sStun(hMissile, ptDamage, ptSkill != nullptr ? ptSkill->nParam[1] : 0);
}

void sDmg10(SGAMEDATA*, HUNIT, HUNIT, SDAMAGE* ptDamage)
{
    ptDamage->nFreezeLength = ptDamage->nColdLength;
}

// Poison only for the frames its creator left it.
void sDmg11(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, SDAMAGE* ptDamage)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner != nullptr && hHit != nullptr)
    {
        // The missile's parameter holds the frame on which the poison ends, as sDo30 stores it:
        // parameter 1500 on frame 1440 leaves 60. The 64-bit difference goes negative for a past
        // frame instead of wrapping.
        const int64_t nLeft = static_cast<int64_t>(MissileGetParam(hMissile)) - ptGame->dwFrame;
        // Fewer than 10 frames left, or more than the skill's own length, falls through and
        // cancels the poison.
        if (nLeft > 9 &&
            SkillsGetElemLength(hOwner, MissileGetSkill(hMissile), MissileGetLevel(hMissile), 1) >= nLeft)
        {
            ptDamage->nPoisonLength = static_cast<int32_t>(nLeft);
            return;
        }
    }
    ptDamage->nPoison = 0;
    ptDamage->nPoisonLength = 0;
}

void sDmg12(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, SDAMAGE* ptDamage)
{
    // The physical damage must be read before MissileClearDamage runs. What goes back afterwards
    // is the converted share plus the rolled weight, all as elemental damage.
    const int32_t nPhysical = ptDamage->nPhysical;
    const int32_t nPart = MonsterMulDiv(nPhysical, sConvertPercent(ptGame, hMissile), 100);
    const int32_t nWeight = MissileRollElemDamage(ptGame, hMissile, hHit, ptDamage);
    MissileClearDamage(ptGame, hMissile, ptDamage);
    MissileAddElemDamage(ptGame, hMissile, hHit, ptDamage, std::min(nPart, nPhysical) + nWeight);
}

void sDmg13(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, SDAMAGE* ptDamage)
{
    // Units other than monsters leave before sDmg05, so they get no elemental roll here.
    if (hHit == nullptr || UnitGetType(hHit) != UNIT_MONSTER)
    {
        return;
    }
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner != nullptr)
    {
        ptDamage->nPhysical =
            MissileAddPercent(ptDamage->nPhysical, StatsGetUnitStat(hOwner, STAT_DAMAGE_PERCENT, 0));
    }
    sDmg05(ptGame, hMissile, hHit, ptDamage);
}

// The knockback chance by the unit's size.
int32_t sKnockBackChance(HUNIT hHit, int32_t nKind, int32_t nChance)
{
    // The kind is held to 0 to 2 and sets the multiple. With a chance of 40, kinds 0, 1 and 2 give
    // 40, 80 and 120 for small monsters, 0, 40 and 80 for ordinary ones, and 0, 0 and 40 for large
    // ones.
    const int32_t nLevel = std::min(std::max(nKind, 0), 2);
    if (UnitGetType(hHit) == UNIT_PLAYER)
    {
        return nLevel == 0 ? 0 : nChance;
    }
    if (UnitGetType(hHit) != UNIT_MONSTER)
    {
        return 0;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hHit));
    const SMONSTERSTATS2* ptRow2 =
        ptRow != nullptr ? MonsterGetStats2RowByIndex(ptRow->nMonStatsEx) : nullptr;
    const bool bSmall = ptRow2 != nullptr && DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_SMALL);
    const bool bLarge = ptRow2 != nullptr && DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_LARGE);
    // Small wins if a row has both flags, and a missing row counts as ordinary size.
    if (bSmall)
    {
        return (nLevel + 1) * nChance;
    }
    if (bLarge)
    {
        return nLevel == 2 ? nChance : 0;
    }
    return nLevel * nChance;
}

void sDmg14(SGAMEDATA*, HUNIT hMissile, HUNIT hHit, SDAMAGE* ptDamage)
{
    if (hHit == nullptr)
    {
        return;
    }
    const int32_t nChance = sKnockBackChance(hHit, sDParam(hMissile, 1), sDParam(hMissile, 2));
    // Without a chance no number is drawn, so the missile's seed stays as it was.
    if (nChance > 0)
    {
        SeedNextRandom(&hMissile->tSeed);
        if (static_cast<int32_t>(SeedGetLow(&hMissile->tSeed) % 100) < nChance)
        {
            ptDamage->wResultFlags |= sgcResultKnockBack;
        }
    }
}

// The position in the list is the slot number. A null entry means that the slot has no handler.
constexpr std::array<PFNMISSILEDMG, MISSILE_DMG_SLOTS> sgMissileSrvDmgTable = {{
    /* 0 */ nullptr,
    /* 1 */ sDmg01,
    /* 2 */ sDmg02,
    /* 3 */ sDmg03,
    /* 4 */ sDmg04,
    /* 5 */ sDmg05,
    /* 6 */ sDmg06,
    /* 7 */ sDmg07,
    /* 8 */ sDmg08,
    /* 9 */ sDmg09,
    /* 10 */ sDmg10,
    /* 11 */ sDmg11,
    /* 12 */ sDmg12,
    /* 13 */ sDmg13,
    /* 14 */ sDmg14,
    /* 15 */ nullptr,
    /* 16 */ nullptr,
    /* 17 */ nullptr,
    /* 18 */ nullptr,
    /* 19 */ nullptr,
    /* 20 */ nullptr,
    /* 21 */ nullptr,
    /* 22 */ nullptr,
    /* 23 */ nullptr,
    /* 24 */ nullptr,
    /* 25 */ nullptr,
    /* 26 */ nullptr,
    /* 27 */ nullptr,
    /* 28 */ nullptr,
    /* 29 */ nullptr,
    /* 30 */ nullptr,
}};
static_assert(sgMissileSrvDmgTable.size() == MISSILE_DMG_SLOTS);

} // namespace

const SMONSTERSTATS2* MonsterGetStats2RowByIndex(int32_t nIndex)
{
    return nIndex >= 0 ? DataTablesGetMonStats2(nIndex) : nullptr;
}

bool MissModeHasDmgFunc(int32_t nSlot)
{
    return MissModeTableSlot(sgMissileSrvDmgTable, nSlot) != nullptr;
}

// Returns 1 once a handler has run, even if it changed nothing. hHit may be null.
BOOL MissModeCallDmgFunc(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, SDAMAGE* ptDamage, int32_t nSlot)
{
    const PFNMISSILEDMG pfnDmg = MissModeTableSlot(sgMissileSrvDmgTable, nSlot);
    // The row test protects sDParam, which dereferences the row unseen.
    if (pfnDmg == nullptr || ptDamage == nullptr || MissModeGetRow(hMissile) == nullptr)
    {
        return 0;
    }
    pfnDmg(ptGame, hMissile, hHit, ptDamage);
    return 1;
}
