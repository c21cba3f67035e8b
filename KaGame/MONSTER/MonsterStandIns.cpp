// The monster services that are not built yet (see MonsterServices.h).
#include "KaGame/MONSTER/MonsterServices.h"

#include <algorithm>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/Npc.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

void MonsterAIInteractRemove(SGAMEDATA*, HUNIT, SMONSTERINTERACT**)
{
    // Stand-in: no interaction lists are kept yet.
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

HUNIT MonUniqueSpawnBoss(SGAMEDATA* ptGame, HROOM hRoom, SLOGICALROOM* ptLogicalRoom, int32_t nClass, BOOL)
{
    // Stand-in: the plain monster of the class at a free spot, flagged unique
    // and counted in its region's bosses. The real code names it, gives it
    // its modifiers and minions, and may make a champion pack instead.
    int32_t nX = 0;
    int32_t nY = 0;
    if (!MonSpawnFindPosition(ptGame, hRoom, ptLogicalRoom, nClass, &nX, &nY, 1))
    {
        return nullptr;
    }
    HUNIT hBoss = MonSpawnAtLogical(ptGame, hRoom, ptLogicalRoom, nX, nY, nClass, MONMODE_NEUTRAL, -1, 0);
    if (hBoss != nullptr)
    {
        MonsterChangeFlags(hBoss, MONFLAG_UNIQUE, 1);
        SREGIONSTATS* ptRegion = MonRegionGet(ptGame->ptMonsterRegions, MonsterGetRegionIndex(hBoss));
        if (ptRegion != nullptr)
        {
            ++ptRegion->nUniques;
        }
    }
    return hBoss;
}

BOOL MonUniqueMakeChampion(SGAMEDATA*, HUNIT hMonster, uint16_t)
{
    // Stand-in: the monster is flagged a champion (TRUE); the real code also
    // raises its level, life and treasure and may refuse some classes.
    if (hMonster == nullptr || hMonster->uTypeData.ptMonsterData == nullptr)
    {
        return 0;
    }
    MonsterChangeFlags(hMonster, MONFLAG_CHAMPION, 1);
    return 1;
}

HUNIT MonUniqueSpawnSuperUnique(SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY, int32_t nId)
{
    // Stand-in: the superunique's class at the point with its index and
    // flags; the real code places its minions and modifiers too.
    const SSUPERUNIQUESTATS* ptRow = DataTablesGetSuperUnique(nId);
    if (ptRow == nullptr)
    {
        return nullptr;
    }
    HUNIT hMonster = MonSpawnAt(ptGame, hRoom, nX, nY, ptRow->nClass, MONMODE_NEUTRAL, 4, 0);
    if (hMonster != nullptr)
    {
        hMonster->uTypeData.ptMonsterData->wSuperUniqueId = static_cast<uint16_t>(nId);
        MonsterChangeFlags(hMonster, MONFLAG_UNIQUE | MONFLAG_SUPERUNIQUE, 1);
    }
    return hMonster;
}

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

void MonsterAIInteractSetDone(HUNIT, HUNIT)
{
    // Stand-in: no interaction lists are kept yet. The real code marks the
    // player's node of the NPC's list done.
}

void MonsterAIHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hMonster, uint16_t wHirelingId,
                       const SNPCHIRENAME* ptName, BOOL)
{
    // Stand-in: an old hireling leaves (freed) and the monster joins the
    // player's pets as the hireling with its name and seed. The real code
    // also sets the owner link, the hireling's stats from its row and its AI.
    if (hPlayer == nullptr || hMonster == nullptr)
    {
        return;
    }
    if (HUNIT hOld = PlayerPetGetFirstOfType(ptGame, hPlayer, 7, 1); hOld != nullptr && hOld != hMonster)
    {
        PlayerPetsRemovePet(ptGame, hPlayer, UnitGetId(hOld), 0);
        SUnitFreeUnit(ptGame, hOld);
    }
    SPETRECORD tRecord{};
    tRecord.dwSeed = ptName != nullptr ? ptName->dwSeed : 0;
    tRecord.dwNameId = ptName != nullptr ? ptName->wNameId : 0;
    tRecord.nHirelingId = wHirelingId;
    PlayerPetsAdd(ptGame, hPlayer, hMonster, 7, tRecord);
}
