// The object services that are not built yet (see ObjectServices.h).
#include "KaGame/OBJECTS/ObjectServices.h"

void ObjModeTriggerTrap(SOBJECTPARAM*, int32_t)
{
    // Stand-in: no trap fires. The real code fires the trap type's handler
    // (missiles, trap monsters or objects at the object) with the object
    // seed's draws, and does nothing for type 0.
}

void ObjSpawnTrapMonsters(SOBJECTPARAM*, int32_t, int32_t)
{
    // Stand-in: no monster is placed. The real code places one monster of a
    // valid class near the object, searching wider twice before giving up.
}

void ObjEvalTrapDamage(SGAMEDATA*, HUNIT, HUNIT, int32_t)
{
    // Stand-in: nobody is hurt. The real code takes the amount from the
    // victim's current life, scaled by the object's damage column, drawing
    // from the object's own seed.
}
