// Stand-ins for the services the server units call (see UnitNeighbours.h).
#include "KaGame/UNIT/UnitNeighbours.h"

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Provides the per-kind hooks for creating, placing and freeing units, doing work only where a
// unit's fields or memory need it and otherwise having empty bodies or fixed answers. Freeing a
// player or an item goes through one shared helper for what the unit carries. Monster spawning and
// the free-all functions hand over to the server-unit code, passing the unit type that selects
// what is made or freed. Nothing here keeps state between calls.
constexpr int32_t sgcPlayerModeNeutral = 1;

// Frees the items a unit carries and then its inventory record.
void sFreeCarried(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (hUnit->ptInventory != nullptr)
    {
        // The items must go first: they are held by the inventory record that the next call
        // releases.
        SUnitFreeInventory(ptGame, hUnit);
        INVENTORYFree(hUnit->ptInventory);
    }
}

} // namespace

void PlayerInitUnit(SGAMEDATA*, HUNIT hPlayer, uint32_t)
{
    UnitAllocPlayerInfo(hPlayer);
}

void PlayerEnterNeutral(SGAMEDATA*, HUNIT hPlayer, int32_t, int32_t)
{
    // The position arguments are unused, so entering neutral leaves the player where it stands.
    hPlayer->nMode = sgcPlayerModeNeutral;
}

void PlayerRemovePortal(SGAMEDATA*, HUNIT) {}

void PlayerFreeUnit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    PlayerListFree(ptGame, hPlayer);
    sFreeCarried(ptGame, hPlayer);
    // The check lets a player without player info be freed too; the info goes back through the
    // unit's own pool.
    if (hPlayer->uTypeData.ptPlrInfo != nullptr)
    {
        UnitFreePlayerInfo(hPlayer->hPool, hPlayer);
    }
}

void ITEMSInitUnit(HUNIT, SGAMEDATA*, uint32_t, HROOM) {}

void ITEMSFreeUnit(SGAMEDATA* ptGame, HUNIT hItem)
{
    sFreeCarried(ptGame, hItem);
}

BOOL ITEMSInitBaseStats(SGAMEDATA*, HUNIT*, SITEMCREATE*, int32_t)
{
    // Reports success while leaving the item and the creation record untouched.
    return 1;
}

void ITEMSRemoveItemStats(SGAMEDATA*, HUNIT, HUNIT, int32_t, int32_t) {}

uint32_t ITEMSGetFloorExpiry(SGAMEDATA*, HUNIT)
{
    return 0;
}

void ITEMSSetFloorExpiry(HUNIT, uint32_t) {}

void InvModeClearItemFlags(SINVENTORY*) {}

void MonsterInitUnit(SGAMEDATA*, HROOM, HUNIT hMonster, uint32_t)
{
    // The unit needs its monster data attached and nClass set before this call, since the row is
    // looked up by class and stored through that pointer.
    hMonster->uTypeData.ptMonsterData->ptMonsterStats = DataTablesGetMonStats(hMonster->nClass);
}

void MonsterRestartMode(SGAMEDATA*, HUNIT, int32_t, int32_t, BOOL) {}

void MonsterRestartAiEvent(SGAMEDATA*, HUNIT) {}

void MonsterFree(SGAMEDATA*, HUNIT) {}

void MonsterAIInteractRemove(SGAMEDATA*, HUNIT, void*) {}

void MonsterChangeFlagsEx(HUNIT hMonster, uint32_t dwMask, BOOL bSet)
{
    SMONSTERDATA* ptData = hMonster->uTypeData.ptMonsterData;
    if (ptData != nullptr)
    {
        // Only the low 16 bits of the mask count: 0x10004 acts as 0x0004, so clearing it from
        // flags of 0x0006 leaves 0x0002.
        const auto wMask = static_cast<uint16_t>(dwMask);
        ptData->wFlags2 = static_cast<uint16_t>(bSet ? ptData->wFlags2 | wMask : ptData->wFlags2 & ~wMask);
    }
}

HUNIT MonSpawnById(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, int32_t nMode)
{
    // The class goes before the position here, the reverse of this function's own parameters; all
    // are integers, so the compiler would not catch a swap.
    return SUnitAllocUnit(UNIT_MONSTER, nClass, nX, nY, ptGame, hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
}

void ObjectInit(SGAMEDATA*, HUNIT, uint32_t, HROOM, int32_t, int32_t) {}

void ObjectFree(SGAMEDATA*, HUNIT) {}

void ObjModeReset(SGAMEDATA*, HUNIT) {}

HUNIT ObjectCreatePresetStuff(SGAMEDATA*, HROOM, int32_t, int32_t, int32_t, int32_t)
{
    return nullptr;
}

void MissileInitUnit(SGAMEDATA*, HUNIT, uint32_t) {}

void MissileFreeUnit(SGAMEDATA*, HUNIT) {}

void PlayerFreeAll(SGAMEDATA* ptGame)
{
    SUnitFreeAllOfType(ptGame, UNIT_PLAYER);
}

void MonsterFreeAll(SGAMEDATA* ptGame)
{
    SUnitFreeAllOfType(ptGame, UNIT_MONSTER);
}

void ObjectFreeAll(SGAMEDATA* ptGame)
{
    SUnitFreeAllOfType(ptGame, UNIT_OBJECT);
}

void MissileFreeAll(SGAMEDATA* ptGame)
{
    SUnitFreeAllOfType(ptGame, UNIT_MISSILE);
}

void ITEMSFreeAll(SGAMEDATA* ptGame)
{
    SUnitFreeAllOfType(ptGame, UNIT_ITEM);
}

SPRESETPATH** AIGetNpcScriptSlot(HUNIT)
{
    return nullptr;
}

void QUESTSFreeUnitLinks(SGAMEDATA*, HUNIT) {}

void QUESTSPresetObjectPlaced(SGAMEDATA*, HUNIT, SPRESETPATH*) {}

void ProxyRemovePlayerStores(SGAMEDATA*, HUNIT, HUNIT) {}
