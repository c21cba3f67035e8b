// The monster services that are not built yet (see MonsterServices.h).
#include "KaGame/MONSTER/MonsterServices.h"

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"

void MonModeRunEvent(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t)
{
    // Stand-in: monsters have no modes yet, so an event does nothing.
}

void MonsterInitUnit(SGAMEDATA*, HROOM, HUNIT hUnit, uint32_t)
{
    // Stand-in: the monster keeps its class row in its monster data. The
    // real code fills that row too, with its AI and region.
    hUnit->uTypeData.ptMonsterData->ptMonsterStats = DataTablesGetMonStats(hUnit->nClass);
}

void MonsterFree(SGAMEDATA*, HUNIT)
{
    // Stand-in: the monster data owns nothing yet. The real code frees its
    // queued hits, items, stats row, AI record and events.
}

void MonsterFreeAll(SGAMEDATA* ptGame)
{
    // Stand-in: frees every monster with SUnitFreeUnit, as the real code
    // must.
    SUnitFreeAllOfType(ptGame, UNIT_MONSTER);
}

int32_t MonsterRestartMode(SGAMEDATA*, HUNIT, HUNIT, int32_t, int32_t)
{
    // Stand-in: monsters have no modes yet.
    return 0;
}

void MonsterRestartAiEvent(SGAMEDATA*, HUNIT)
{
    // Stand-in: monsters have no AI events yet.
}

void MonsterCancelEvents(SGAMEDATA*, HUNIT)
{
    // Stand-in: monsters have no AI events yet.
}

void MonsterChangeFlagsEx(HUNIT hUnit, uint16_t wMask, BOOL bSet)
{
    // Stand-in: sets or clears the bits in the monster data, as the real code
    // does; a unit without monster data is left alone.
    SMONSTERDATA* ptData = hUnit->uTypeData.ptMonsterData;
    if (ptData != nullptr)
    {
        ptData->wFlags2 = static_cast<uint16_t>(bSet ? ptData->wFlags2 | wMask : ptData->wFlags2 & ~wMask);
    }
}

void MonsterAIInteractRemove(SGAMEDATA*, HUNIT, SMONSTERINTERACT**)
{
    // Stand-in: no interaction lists are kept yet.
}

void MonRegionCreateAll(SGAMEDATA* ptGame)
{
    // Stand-in: no regions are kept. The real code steps the game seed once
    // for the region seed, so every later draw of the game seed moves.
    ptGame->ptMonsterRegions = nullptr;
}

void MonRegionFreeAll(HPALUPOOL, void** ppRegions)
{
    // Stand-in: no regions are kept; the game's slot is cleared.
    *ppRegions = nullptr;
}

void MonRegionOnAlignChange(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    // Stand-in: no regions are kept, so there are no side counts to move.
}

HUNIT MonSpawnById(SGAMEDATA* ptGame, HROOM hRoom, int32_t nId, int32_t nX, int32_t nY, int32_t nMode)
{
    // Stand-in: the plain monster of the class nId in the mode, placed.
    // Superuniques and special ids come with the spawning code.
    return SUnitAllocUnit(UNIT_MONSTER, nId, nX, nY, ptGame, hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
}

void MonMsgSendMode(SGAMEDATA*, HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

void MonMsgUpdateClient(SGAMEDATA*, HUNIT, SCLIENT*, BOOL)
{
    // Stand-in: nothing is sent yet.
}
