// The skill services that are not built yet (see SkillsServices.h).
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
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

void SkillsApplyTargetState(SGAMEDATA*, HUNIT, HUNIT, int32_t, int32_t, int32_t)
{
    // Stand-in: no state is set; the real code puts the skill's timed state on the target.
}

HUNIT SkillsCreateMissileAhead(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: no missile is made (NULL).
    return nullptr;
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

void SkillsEquipSummonedMonster(SGAMEDATA*, HUNIT, HUNIT, int32_t, int32_t, int32_t, BOOL)
{
    // Stand-in: the monster gets no items.
}

HUNIT SkillsFindTargetInRadius(SGAMEDATA*, HUNIT, HUNIT, int32_t)
{
    // Stand-in: no corpse is found (NULL). The real search collects the dead
    // monsters of the unit's room and its near rooms within the radius and
    // answers the first selectable corpse that is hostile to the unit; it
    // frees its find in every case.
    return nullptr;
}
