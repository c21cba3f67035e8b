// The generic attack handlers of the low start and do slots: the plain
// melee or ranged attack, the melee hit with an overlay or states, throwing
// the weapon in hand, the checks before them, and the unsummoning of a pet.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/COMPOSIT/Composit.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

constexpr uint32_t sgcSkillDoneFlag = 0x40;
constexpr int32_t sgcFullShare = 128;
constexpr uint16_t sgcHitLanded = 0x1;
constexpr uint16_t sgcHitKnockback = 0x9;
constexpr int32_t sgcThrowingPotionType = ITEMTYPE_THROWING_POTION;
constexpr int32_t sgcRightHand = 4;
constexpr int32_t sgcLeftHand = 5;

bool sIsPlayer(HUNIT hUnit)
{
    return UnitGetType(hUnit) == UNIT_PLAYER;
}

// Only players and monsters attack: a missile handed to a slot does nothing.
bool sIsActor(HUNIT hUnit)
{
    return hUnit != nullptr && (UnitGetType(hUnit) == UNIT_PLAYER || UnitGetType(hUnit) == UNIT_MONSTER);
}

// A unit that may not fire its ranged weapon gets its weapons back.
int32_t sRefuseAmmunition(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (sIsPlayer(hUnit))
    {
        PlayerModeRestoreWeapons(ptGame, hUnit);
        PlayerModeCheckBrokenItems(ptGame, hUnit);
    }
    return 0;
}

int32_t sEval(HUNIT hUnit, int32_t nCalc, int32_t nSkill, int32_t nLevel)
{
    return SkillsEvalCalc(hUnit, nCalc, nSkill, nLevel);
}

// The queued hit of the unit on its path target; null without either.
SDAMAGE* sQueuedHit(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT* phTarget)
{
    *phTarget = SUnitGetPathTarget(ptGame, hUnit);
    return *phTarget != nullptr ? SUnitDmgFindQueuedHit(hUnit, *phTarget) : nullptr;
}

// The queued hit on the current path target lands; 0 without a target.
int32_t sApplyQueuedHit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 0;
    }
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    return 1;
}

// The list of the state on the unit, taken again or made; attached with the
// skill state end and filled with the skill's aura stats.
void sStateList(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOwner, int32_t nState, int32_t nFrames,
                const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel)
{
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    const int32_t nEnd =
        nFrames > 0 ? static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(ptGame->dwFrame) + nFrames,
                                                             std::numeric_limits<int32_t>::max()))
                    : 0;
    if (ptList == nullptr)
    {
        ptList = StatsAllocList(ptGame->hMemPool, nFrames > 0 ? STATLIST_TIMED : 0, nEnd, UnitGetType(hOwner),
                                UnitGetId(hOwner));
        if (ptList == nullptr)
        {
            return;
        }
        StatsSetListState(ptList, nState);
        StatsSetListRemoveCallback(ptList, SkillsRemoveStateCallback);
        StatsAttachList(hUnit, ptList, 1);
    }
    if (nFrames > 0)
    {
        EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
    }
    StatsSetState(hUnit, nState, 1);
    SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nLevel);
}

// The hand item a throw takes: the current weapon (bCurrent) or the other
// hand's.
HUNIT sThrownItem(HUNIT hUnit, bool bCurrent)
{
    SINVENTORY* ptInventory = hUnit->ptInventory;
    HUNIT hItem = nullptr;
    int32_t nBodyLoc = 0;
    BOOL bInUse = 0;
    if (ptInventory == nullptr || !INVENTORYGetHandWeapon(ptInventory, &hItem, &nBodyLoc, &bInUse))
    {
        return nullptr;
    }
    if ((bInUse != 0) != bCurrent)
    {
        hItem = INVENTORYGetBodyItemByLocation(ptInventory,
                                               nBodyLoc == sgcRightHand ? sgcLeftHand : sgcRightHand);
    }
    return hItem;
}

int32_t sThrow(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel, bool bCurrent)
{
    const HUNIT hItem = sIsActor(hUnit) ? sThrownItem(hUnit, bCurrent) : nullptr;
    if (hItem == nullptr ||
        (!ITEMSIsThrowable(hItem) && StatsGetUnitStat(hItem, STAT_QUANTITY_REPLENISH, 0) == 0))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const int32_t nMissile = ITEMSGetMissileType(hItem);
    const auto pfnFire =
        ITEMSIsA(hItem, sgcThrowingPotionType) ? SkillsCreateLobMissile : SkillsCreateMissile;
    const HUNIT hMissile = pfnFire(ptGame, nMissile, hUnit, nSkill, nLevel, 0, 0, 0, 0, 1);
    if (hMissile != nullptr)
    {
        StatsAddUnitStat(hMissile, STAT_ATTACK_RATING,
                         SkillsGetRangedItemTypeBonus(hUnit, hItem, nullptr, 0, nullptr), 0);
        StatsAddUnitStat(hMissile, STAT_DAMAGE_PERCENT,
                         SkillsGetRangedItemTypeBonus(hUnit, hItem, nullptr, 1, nullptr), 0);
    }
    return 1;
}

} // namespace

// The plain attack's start: a shape-changed unit attacks by its shape; a
// ranged weapon needs its ammunition.
int32_t sSrvStFunc01(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t nLevel)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    hUnit->nAnimFrame = UnitGetWeaponModeVariant(hUnit) * 256;
    if (StatsTestStateFlag(hUnit, STATEFLAG_MELEEONLY))
    {
        return SkillsStartShapeAttack(ptGame, hUnit, nLevel);
    }
    if (CompositHasRangedWeapon(hUnit) && !SkillsCheckQuantity(hUnit))
    {
        return sRefuseAmmunition(ptGame, hUnit);
    }
    return 1;
}

// A knockback blow of the skill's fixed damage.
int32_t sSrvStFunc02(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    tDamage.dwAttackFlags = DAMAGEFLAG_ROLLED;
    tDamage.wResultFlags = sgcHitKnockback;
    const int32_t nShift = std::min<int32_t>(ptRow->nHitShift, 31);
    tDamage.nPhysical = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(ptRow->nMinDam) << nShift,
                            std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    tDamage.dwHitClass = 1;
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    return 1;
}

// The unsummon check: the target is a pet of this player that may be
// unsummoned; its id waits in the skill in use for the do step.
int32_t sSrvStFunc03(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    const HSKILL hUsed = UnitGetUsedSkill(hUnit);
    if (hTarget == nullptr || hUsed == nullptr || UnitGetType(hTarget) != UNIT_MONSTER || !sIsPlayer(hUnit) ||
        AIGetOwner(hTarget) != hUnit)
    {
        return 0;
    }
    const int32_t nPetType = PlayerPetsGetPetType(hUnit, UnitGetId(hTarget));
    if (nPetType < 0 || nPetType >= sgtDataTables.nPetTypeStats ||
        ((sgtDataTables.ptPetTypeStats[nPetType].dwFlags >> PETTYPEFLAG_UNSUMMON) & 1) == 0)
    {
        return 0;
    }
    SkillsSetValueA(hUsed, static_cast<int32_t>(UnitGetId(hTarget)));
    return 1;
}

// The ammunition check of throws and ranged skills.
int32_t sSrvStFunc04(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    return SkillsCheckQuantity(hUnit) ? 1 : sRefuseAmmunition(ptGame, hUnit);
}

int32_t sSrvStFunc65(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sSrvStFunc04(ptGame, hUnit, nSkill, nLevel);
}

// A skill that needs a target unit.
int32_t sSrvStFunc05(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    return DataTablesGetSkillStats(nSkill) != nullptr && SUnitGetPathTarget(ptGame, hUnit) != nullptr ? 1 : 0;
}

// A melee hit queued at the start with the skill's damage percent, its
// conversion and its elemental damage.
int32_t sSrvStFunc06(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hUnit, hTarget, 0, 0);
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        tDamage.nDamagePercent = sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
        const int32_t nConvert = ptRow->nEType > 0 ? sEval(hUnit, ptRow->nCalc[3], nSkill, nLevel) : 0;
        if (nConvert > 0)
        {
            tDamage.nConvertPercent = nConvert;
            tDamage.bConvertType = static_cast<uint8_t>(ptRow->nEType);
        }
        SkillsRollElementalDamage(hUnit, &tDamage, nSkill, nLevel);
    }
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, ptRow->nSrcDam != 0 ? ptRow->nSrcDam : sgcFullShare);
    return 1;
}

// The plain attack: the ranged weapon's missile, else a melee blow that
// gains from the progressive charges and spends them.
int32_t sSrvDoFunc001(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    if (sIsPlayer(hUnit))
    {
        const HUNIT hWeapon = PlayerGetActiveWeapon(ptGame, hUnit);
        if (hWeapon != nullptr && ITEMSIsA(hWeapon, sgcThrowingPotionType))
        {
            return 0;
        }
    }
    if (CompositHasRangedWeapon(hUnit))
    {
        int32_t nMissileLevel = nLevel;
        const int32_t nMissile = SkillsGetRangedAttackMissile(hUnit, &nMissileLevel);
        SkillsCreateMissile(ptGame, nMissile, hUnit, nSkill, nMissileLevel, 0, 0, 0, 0,
                            nMissile != MISSILE_BRIGHT_FLETCH ? 1 : 0);
        return 1;
    }
    const HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    tDamage.wResultFlags =
        SUnitDmgRollHit(ptGame, hUnit, hTarget, StatsGetUnitStat(hUnit, STAT_TO_HIT_BONUS, 0), 0);
    tDamage.dwAttackFlags |= DAMAGEFLAG_ROLLED;
    SkillsAddProgressiveDamagePercent(hUnit, &tDamage);
    SUnitDmgRollAttackDamage(ptGame, hUnit, hTarget, &tDamage, 0, sgcFullShare);
    SkillsAddProgressiveDamage(hUnit, &tDamage);
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, sgcFullShare);
    if (StatsTestStateFlag(hUnit, STATEFLAG_MELEEONLY))
    {
        return sApplyQueuedHit(ptGame, hUnit);
    }
    SkillsReleaseProgressiveCharges(ptGame, hUnit, SUnitDmgFindQueuedHit(hUnit, hTarget));
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    return 1;
}

// A melee hit that puts the skill's overlay and states on a landed hit.
int32_t sSrvDoFunc002(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    HUNIT hTarget = nullptr;
    const int32_t nOverlay = ptRow->nSrvOverlay;
    if (nOverlay >= 1 && nOverlay < sgtDataTables.nOverlayStats)
    {
        const SDAMAGE* ptHit = sQueuedHit(ptGame, hUnit, &hTarget);
        if (hTarget == nullptr)
        {
            return 0;
        }
        if (ptHit == nullptr)
        {
            return 1;
        }
        if ((ptHit->wResultFlags & sgcHitLanded) != 0)
        {
            UnitSetStateStat(hTarget, nOverlay, 0);
        }
    }
    if (SkillsIsStateRow(ptRow->nAuraTargetState))
    {
        const SDAMAGE* ptHit = sQueuedHit(ptGame, hUnit, &hTarget);
        if (hTarget == nullptr)
        {
            return 0;
        }
        if (ptHit == nullptr)
        {
            return 1;
        }
        if ((ptHit->wResultFlags & sgcHitLanded) != 0)
        {
            const int32_t nFrames = std::max(1, sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel));
            sStateList(ptGame, hTarget, hTarget, ptRow->nAuraTargetState, nFrames, ptRow, nSkill, nLevel);
        }
    }
    if (ptRow->nAuraState > 0 && SkillsIsStateRow(ptRow->nAuraState))
    {
        sStateList(ptGame, hUnit, hUnit, ptRow->nAuraState, 0, ptRow, nSkill, nLevel);
    }
    sApplyQueuedHit(ptGame, hUnit);
    return 1;
}

// A throw of the current weapon.
int32_t sSrvDoFunc003(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sThrow(ptGame, hUnit, nSkill, nLevel, true);
}

// Unsummon: the pet the start step chose leaves, while it is still this
// owner's pet (an id kept from the start may name another unit's pet by
// then, or a unit gone).
int32_t sSrvDoFunc004(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    if (!sIsActor(hUnit))
    {
        return 0;
    }
    const HSKILL hUsed = UnitGetUsedSkill(hUnit);
    if (hUsed == nullptr)
    {
        return 0;
    }
    const auto dwPetId = static_cast<uint32_t>(SkillsGetValueA(hUsed));
    const HUNIT hPet = SUnitFindUnit(ptGame, UNIT_MONSTER, dwPetId);
    if (hPet != nullptr && AIGetOwner(hPet) == hUnit)
    {
        PlayerPetsRemovePet(ptGame, hUnit, dwPetId, 1);
    }
    return 1;
}

// A throw of the other hand's weapon.
int32_t sSrvDoFunc005(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    return sThrow(ptGame, hUnit, nSkill, nLevel, false);
}
