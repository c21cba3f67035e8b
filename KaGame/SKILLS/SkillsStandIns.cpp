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

void SkillsApplyTargetState(SGAMEDATA*, HUNIT, HUNIT, int32_t, int32_t, int32_t)
{
    // Stand-in: no state is set; the real code puts the skill's timed state on the target.
}

HUNIT SkillsFindTargetInRadius(SGAMEDATA*, HUNIT, HUNIT, int32_t)
{
    // Stand-in: no corpse is found (NULL). The real search collects the dead
    // monsters of the unit's room and its near rooms within the radius and
    // answers the first selectable corpse that is hostile to the unit; it
    // frees its find in every case.
    return nullptr;
}
