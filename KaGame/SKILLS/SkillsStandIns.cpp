// The skill services that are not built yet (see SkillsServices.h).
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "Platform/Palu/Palu.h"

void SkillsRemoveFlaggedStates(SGAMEDATA*, HUNIT)
{
    // Stand-in: no state ends on a hit yet.
}

void SkillsReturnDamage(SGAMEDATA*, HUNIT, HUNIT, SDAMAGE*)
{
    // Stand-in: no damage is returned yet.
}

void SkillsApplyAuraState(SGAMEDATA*, HUNIT, HUNIT, int32_t, int32_t)
{
    // Stand-in: no aura state is set; the real code puts the aura's state list on the unit.
}

void SkillsApplyTargetState(SGAMEDATA*, HUNIT, HUNIT, int32_t, int32_t, int32_t)
{
    // Stand-in: no state is set; the real code puts the skill's timed state on the target.
}

HUNIT SkillsCreateMissileAhead(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: no missile is made (NULL).
    return nullptr;
}

void SkillsCreateScatteredMissiles(SGAMEDATA*, HUNIT, HUNIT, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    // Stand-in: no missile is made.
}

void SkillsFireStateSkillMissile(SGAMEDATA*, HUNIT)
{
    // Stand-in: no missile is fired.
}

void SkillsInitMissilePath(HUNIT, int32_t)
{
    // Stand-in: the missile keeps the path it was made with.
}

BOOL SkillsTryHealUnit(SGAMEDATA*, HUNIT, HUNIT, int32_t, void*, BOOL)
{
    // Stand-in: no unit is healed (FALSE).
    return 0;
}

int32_t SkillsCreatePortal(SGAMEDATA*, HUNIT, HROOM, int32_t, int32_t, int32_t, HUNIT*, int32_t, BOOL)
{
    // Stand-in: no portal is made (0, *phPortal left as it was).
    return 0;
}

HUNIT SkillsCreatePartnerPortal(SGAMEDATA*, HUNIT, const SPORTALLEVELS*)
{
    // Stand-in: no partner is made (NULL).
    return nullptr;
}

void SkillsEquipSummonedMonster(SGAMEDATA*, HUNIT, HUNIT, int32_t, int32_t, int32_t, BOOL)
{
    // Stand-in: the monster gets no items.
}

int32_t SkillsGetSummonClass(HUNIT, int32_t, int32_t, int32_t, int32_t*, int32_t, int32_t)
{
    // Stand-in: no class is summoned (-1, the mode left as it was).
    return -1;
}

HUNIT SkillsSummonPet(SGAMEDATA*, SSKILLSUMMONREQUEST*)
{
    // Stand-in: no pet is made (NULL).
    return nullptr;
}

BOOL SkillsCanApplySpecialState(HUNIT hMonster, int32_t nState)
{
    // Stand-in: asks the AI only; the real one also refuses a mounted monster
    // of base class 492 (state 143).
    return AICanEnterState(hMonster, nState);
}

void SkillsDetachFromMonsterOwner(HUNIT hUnit)
{
    // Stand-in: a unit whose AI owner is a monster leaves it, and a unit that
    // owns itself lets its minions go, as the real one does.
    const HUNIT hOwner = hUnit != nullptr ? AIGetOwner(hUnit) : nullptr;
    if (hOwner == nullptr || UnitGetType(hOwner) != UNIT_MONSTER)
    {
        return;
    }
    if (hOwner == hUnit)
    {
        AIReleaseMinions(hUnit);
    }
    else
    {
        AIRemoveFromOwner(hUnit);
    }
}

void SkillsUpdatePetMax(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: the maximum is left as it was.
}

void SkillsGiveSkill(HUNIT hUnit, int32_t nSkill, int32_t nLevel, int32_t)
{
    // Stand-in: the unit's own skill takes the level; the real one also
    // refreshes passive states.
    SkillsSetLevel(hUnit, nSkill, nLevel, 0, __FILE__, __LINE__);
}

BOOL SkillsIsClassSkill(HUNIT, int32_t)
{
    // Stand-in: no skill counts as a class skill (FALSE).
    return 0;
}

void SkillsRefreshUnitSkills(HUNIT)
{
    // Stand-in: nothing is recomputed; the real one also refreshes a player's pets.
}

void SkillsSetPassiveStates(HUNIT, int32_t)
{
    // Stand-in: no passive state is set.
}

void SkillsSetActiveSkill(HUNIT hUnit, int32_t nSkill, uint32_t, BOOL bLeft)
{
    // Stand-in: logs "SkillsSetActiveSkill %d %u %d %d" (unit type, id, skill, left) and selects nothing; the
    // real one tells the client and switches aura states and timers.
    PaluWriteLog("SkillsSetActiveSkill %d %u %d %d", hUnit != nullptr ? UnitGetType(hUnit) : -1,
                 hUnit != nullptr ? UnitGetId(hUnit) : 0, nSkill, bLeft);
}

BOOL SkillsSpendSkillPoint(HUNIT, int32_t)
{
    // Stand-in: no point is spent (FALSE, stat 5 unchanged, as the real answer for too few points).
    return 0;
}

void SkillsStartItemAura(SGAMEDATA*, HUNIT, uint32_t, int32_t, int32_t)
{
    // Stand-in: no aura starts.
}

void SkillsStopItemAura(SGAMEDATA*, HUNIT, uint32_t, int32_t)
{
    // Stand-in: no aura was started, so none stops.
}

BOOL SkillsUseItem(SGAMEDATA*, HUNIT hUser, HUNIT hItem, HUNIT, int32_t, int32_t)
{
    // Stand-in: a player uses a usable item without an effect (TRUE); quest
    // items, which no use function serves, uses by monsters and anything
    // else are refused. The real handlers pick the item's use function and
    // apply its effect.
    return hUser != nullptr && UnitGetType(hUser) == UNIT_PLAYER && hItem != nullptr &&
                   ITEMSIsUseable(hItem, __FILE__, __LINE__) && !ITEMSIsA(hItem, ITEMTYPE_QUEST)
               ? 1
               : 0;
}

BOOL SkillsUseTargetItem(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: no item is used (FALSE, no event queued, nothing sent).
    return 0;
}
