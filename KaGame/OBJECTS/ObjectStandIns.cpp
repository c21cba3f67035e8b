// The object services that are not built yet (see ObjectServices.h).
#include "KaGame/OBJECTS/ObjectServices.h"

#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"

void ObjModeEndInteraction(SGAMEDATA*, HUNIT hPlayer, HUNIT)
{
    // Stand-in: objects keep no interaction state yet; the player's
    // interaction is cleared, as the real code must do.
    SUnitClearInteract(hPlayer);
}
