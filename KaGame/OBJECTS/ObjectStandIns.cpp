// The object services that are not built yet (see ObjectServices.h).
#include "KaGame/OBJECTS/ObjectServices.h"

#include "KaCommon/UNITS/Seed.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"

void ObjModeRunEvent(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: objects have no behaviour yet, so an event does nothing.
}

void ObjectInit(SGAMEDATA*, HUNIT, uint32_t, HROOM, int32_t, int32_t)
{
    // Stand-in: objects have no data of their own yet.
}

void ObjectFree(SGAMEDATA*, HUNIT)
{
    // Stand-in: objects have no data of their own yet.
}

void ObjModeReset(SGAMEDATA*, HUNIT)
{
    // Stand-in: objects have no modes yet.
}

void ObjectFreeAll(SGAMEDATA* ptGame)
{
    // Stand-in: frees every object with SUnitFreeUnit, as the real code must.
    SUnitFreeAllOfType(ptGame, UNIT_OBJECT);
}

HUNIT ObjectCreatePresetStuff(SGAMEDATA*, HROOM, int32_t, int32_t, int32_t, int32_t)
{
    // Stand-in: the special preset objects are not made (NULL).
    return nullptr;
}

uint32_t ObjRgnCreate(SGAMEDATA* ptGame)
{
    // Stand-in: no regions are kept, but the one draw from the game seed is
    // made, as the real code must, so the object seed and every later draw
    // are what they will be.
    ptGame->ptObjectRegions = nullptr;
    return SeedNextRandom(&ptGame->tGameSeed) & 0xFFFF;
}

void ObjRgnFree(SGAMEDATA* ptGame)
{
    // Stand-in: no regions are kept.
    ptGame->ptObjectRegions = nullptr;
}

void ObjModeUpdateClient(SGAMEDATA*, HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

void ObjectPopulateRoom(SGAMEDATA*, HROOM)
{
    // Stand-in: rooms are not populated with objects yet.
}

void ObjModeEndInteraction(SGAMEDATA*, HUNIT hPlayer, HUNIT)
{
    // Stand-in: objects keep no interaction state yet; the player's
    // interaction is cleared, as the real code must do.
    SUnitClearInteract(hPlayer);
}
