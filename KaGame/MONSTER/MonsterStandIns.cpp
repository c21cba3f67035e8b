// The monster services that are not built yet (see MonsterServices.h).
#include "KaGame/MONSTER/MonsterServices.h"

#include <algorithm>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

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

HUNIT MonSpawnAtEx(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass, int32_t nMode,
                   uint32_t dwUnitId, int32_t, uint32_t dwSpawnFlags)
{
    // Stand-in: the plain monster at the point, with the given id when the
    // flags ask for it (0x20); no spot is searched and no collision tested.
    // The real spawner places it by the search reach and fails on a blocked
    // point.
    constexpr uint32_t SPAWN_GIVEN_ID = 0x20;
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    const uint32_t dwAlloc =
        SUNIT_ALLOC_PLACE | ((dwSpawnFlags & SPAWN_GIVEN_ID) != 0 ? SUNIT_ALLOC_GIVEN_ID : 0);
    HUNIT hMonster = SUnitAllocUnit(UNIT_MONSTER, nClass, nX, nY, ptGame, hRoom, dwAlloc, nMode, dwUnitId);
    // Every spawned monster carries its stats.
    if (hMonster != nullptr && hMonster->ptStatList == nullptr)
    {
        StatsAllocUnitList(hMonster, 0, nullptr, nullptr);
    }
    return hMonster;
}

BOOL MonSpawnFindPosition(SGAMEDATA*, HROOM, int32_t, int32_t*, int32_t*)
{
    // Stand-in: no free spot is searched yet (FALSE).
    return 0;
}

namespace
{

void sCopyModifiers(HUNIT hMonster, const uint8_t* pbModifierIds)
{
    SMONSTERDATA* ptData = hMonster != nullptr ? hMonster->uTypeData.ptMonsterData : nullptr;
    if (ptData != nullptr && pbModifierIds != nullptr)
    {
        std::copy_n(pbModifierIds, NUM_MONSTER_MODIFIERS, ptData->abModifierIds);
    }
}

} // namespace

HUNIT MonUniqueSpawnAt(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass,
                       uint32_t dwUnitId, const uint8_t* pbModifierIds)
{
    // Stand-in: the monster with its id and modifier ids and the minion flag.
    // The real code runs each modifier's init.
    HUNIT hMonster = MonSpawnAtEx(ptGame, hRoom, nX, nY, nClass, 1, dwUnitId, -1, 0x62);
    sCopyModifiers(hMonster, pbModifierIds);
    if (hMonster != nullptr && hMonster->uTypeData.ptMonsterData != nullptr)
    {
        hMonster->uTypeData.ptMonsterData->wFlags |= MONFLAG_MINION;
    }
    return hMonster;
}

HUNIT MonUniqueSpawnWithMods(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nClass,
                             uint32_t dwUnitId, uint16_t wNameSeed, BOOL bChampion, BOOL bSuperUnique,
                             uint16_t wSuperUniqueId, const uint8_t* pbModifierIds)
{
    // Stand-in: the monster with its id, name seed, flags, superunique index
    // and modifier ids. The real code names it and runs each modifier's init.
    HUNIT hMonster = MonSpawnAtEx(ptGame, hRoom, nX, nY, nClass, 1, dwUnitId, -1, 0x62);
    SMONSTERDATA* ptData = hMonster != nullptr ? hMonster->uTypeData.ptMonsterData : nullptr;
    if (ptData == nullptr)
    {
        return hMonster;
    }
    sCopyModifiers(hMonster, pbModifierIds);
    ptData->wNameSeed = wNameSeed;
    ptData->wFlags |=
        MONFLAG_UNIQUE | (bChampion ? MONFLAG_CHAMPION : 0) | (bSuperUnique ? MONFLAG_SUPERUNIQUE : 0);
    ptData->wSuperUniqueId = bSuperUnique ? wSuperUniqueId : 0xFFFF;
    return hMonster;
}

void MonUniqueAddModifier(SGAMEDATA*, HUNIT hMonster, int32_t nModifier, BOOL)
{
    // Stand-in: the modifier goes to the first free slot; its init does not
    // run yet.
    SMONSTERDATA* ptData = hMonster != nullptr ? hMonster->uTypeData.ptMonsterData : nullptr;
    if (ptData == nullptr)
    {
        return;
    }
    for (uint8_t& bId : ptData->abModifierIds)
    {
        if (bId == 0)
        {
            bId = static_cast<uint8_t>(nModifier);
            return;
        }
    }
}

void MonRegionMoveMonster(void*, int32_t, int32_t, int32_t, BOOL, BOOL, HUNIT)
{
    // Stand-in: no regions are kept, so there are no counts to move.
}

void MonSpawnWanderer(SGAMEDATA*, HROOM)
{
    // Stand-in: no wandering monsters are spawned yet.
}

void MonSpawnPopulateRoom(SGAMEDATA*, HROOM)
{
    // Stand-in: rooms are not populated with monsters yet.
}

BOOL MonsterAIInteractIsDone(HUNIT, HUNIT)
{
    // Stand-in: no interaction lists are kept yet, so no player is done with
    // an NPC (FALSE, as for a monster without a list).
    return 0;
}

int32_t MonsterAIInteractCount(SMONSTERINTERACT** pptList)
{
    // Stand-in: a list whose head cell holds a node counts as one partner.
    // The real code counts the live partners of the list.
    return pptList != nullptr && *pptList != nullptr ? 1 : 0;
}

void MonUniqueOnAttackHit(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: no monster has unique modifiers yet.
}

void MonUniqueOnGetHit(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: no monster has unique modifiers yet.
}

void MonsterAIUpdateHireling(SGAMEDATA*, HUNIT, HUNIT hHireling, int32_t nLevel)
{
    // Stand-in: the hireling's level stat takes the new level; the real code
    // also recomputes its life, defence, damage and skills from its row.
    if (hHireling != nullptr)
    {
        StatsSetUnitStat(hHireling, 12, nLevel, 0);
    }
}

void MonsterAISyncHirelingStats(SGAMEDATA*, HUNIT, BOOL)
{
    // Stand-in: the owner's client is not told of its hireling's stats yet.
}

const SMONSTERNODE* MonRegionGetRowForMonster(void*, HROOM, HUNIT)
{
    // Stand-in: no regions are kept, so no monster has a region node (NULL);
    // its look is drawn from its class alone.
    return nullptr;
}

void MonsterCreateItem(SGAMEDATA*, HUNIT, const SMONSTERITEMSPEC*, int32_t, int32_t)
{
    // Stand-in: no item is made for the monster yet. The real code gives it
    // an inventory first when it has none and frees an item it cannot wear.
}

SMONSTERINTERACT** MonsterAIInteractAllocList(SGAMEDATA* ptGame)
{
    // Stand-in: the empty head cell from the game's pool, as the real list
    // starts; it must go back through MonsterAIInteractFreeList.
    auto* pptHead =
        static_cast<SMONSTERINTERACT**>(SrvAllocGameMemory(ptGame, sizeof(SMONSTERINTERACT*), __LINE__));
    PALU_ASSERT(pptHead != nullptr);
    *pptHead = nullptr;
    return pptHead;
}

void MonsterAIInteractFreeList(SGAMEDATA* ptGame, SMONSTERINTERACT** pptHead)
{
    // Stand-in: the head cell goes back to the pool; no nodes are kept yet.
    // The real code frees every node first.
    if (pptHead != nullptr)
    {
        SrvFreeGameMemory(ptGame, pptHead, __LINE__);
    }
}

void MonsterAIClearCommand(HUNIT hMonster)
{
    // Stand-in: the pending command and its argument are cleared in the
    // monster data, as the real code does.
    SMONSTERDATA* ptData =
        hMonster != nullptr && hMonster->eType == UNIT_MONSTER ? hMonster->uTypeData.ptMonsterData : nullptr;
    if (ptData != nullptr)
    {
        ptData->nAiCommand = 0;
        ptData->nAiCommandArg = 0;
    }
}

int32_t MonModeStartDeath(SGAMEDATA* ptGame, SMONSTERMODEPARAM* ptParam)
{
    // Stand-in: the monster enters the death mode; the real sequence also
    // drops its treasure and counts the kill.
    SUnitSetMode(ptGame, ptParam->hMonster, MONMODE_DEATH);
    return 1;
}

int32_t MonModeEndDeath(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // Stand-in: the corpse stays (mode 12). The real end may change the class
    // in place for the classes that ask for it.
    SUnitSetMode(ptGame, hUnit, MONMODE_DEAD);
    return 1;
}

void MonsterDeathCommon(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: nothing more happens at a death yet.
}

void MonModeRegenEvent(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    // Stand-in: monsters do not regenerate yet. The real event reschedules
    // itself.
}

void MonUniqueOnModeEvent0(SGAMEDATA*, HUNIT)
{
    // Stand-in: no monster has unique modifiers yet.
}

void MonUniqueOnModeEvent1(SGAMEDATA*, HUNIT)
{
    // Stand-in: no monster has unique modifiers yet.
}

void MonUniqueOnTimedEvent(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    // Stand-in: no monster has unique modifiers yet.
}

int32_t MonRegionGetClasses(SGAMEDATA*, LEVELID eLevelId, int32_t* pnClasses, int32_t nMax)
{
    // Stand-in: the regions keep no picked monsters yet, so the level's
    // "mon" columns stand for them; the real code answers the region's own
    // entries and must never write past nMax.
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevelId);
    int32_t nCount = 0;
    for (int32_t nIndex = 0; ptLevel != nullptr && nIndex < ptLevel->nMonCount && nCount < nMax; ++nIndex)
    {
        pnClasses[nCount++] = ptLevel->nMon[nIndex];
    }
    return nCount;
}

void MonUniqueMakeBoss(SGAMEDATA*, HUNIT hMonster)
{
    // Stand-in: the monster is marked a counted boss (flags 0x1 and 0x8);
    // the real code also counts it in its region, rolls its modifiers and
    // minions and tells the clients.
    if (hMonster != nullptr && hMonster->uTypeData.ptMonsterData != nullptr)
    {
        hMonster->uTypeData.ptMonsterData->wFlags |= 0x9;
    }
}
