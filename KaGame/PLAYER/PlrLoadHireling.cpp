// A player's hireling made again from the fields its save keeps: hired
// through the NPC hire service, listed with its saved data, brought to the
// level of its saved experience, and laid dead when it was saved dead.
#include <cstdint>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/UNIT/Npc.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

constexpr int32_t sgcRoomEventUnitGone = 1;
// The unit flag of a hireling laid dead.
constexpr uint32_t sgcDeadHirelingFlag = 0x10000;

// A hireling that cannot be completed leaves the player and the game.
void sDropHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling)
{
    PlayerPetsRemovePet(ptGame, hPlayer, UnitGetId(hHireling), 0);
    if (const HROOM hRoom = UnitGetRoom(hHireling); hRoom != nullptr)
    {
        DungeonAddRoomEvent(hRoom, sgcRoomEventUnitGone, hHireling);
    }
    SUnitFreeUnit(ptGame, hHireling);
}

// The level the saved experience reaches: up from 1 while the next level is
// within the maximum and its threshold is met. -1 when a level has no row.
int32_t sLevelOfExperience(BOOL bExpansion, int32_t nId, uint32_t dwExperience)
{
    const int32_t nMax = DataTablesGetMaxLevel(0);
    int32_t nLevel = 1;
    while (nLevel + 1 <= nMax)
    {
        const SHIRELINGSTATS* ptRow = DataTablesGetHirelingStats(bExpansion, nId, nLevel + 1);
        if (ptRow == nullptr)
        {
            return -1;
        }
        if (dwExperience < DataTablesGetHirelingExperience(nLevel + 1, ptRow->nExpPerLvl))
        {
            break;
        }
        ++nLevel;
    }
    return nLevel;
}

} // namespace

BOOL PlrSavedHirelingPresent(const SSAVEDHIRELING& tSaved)
{
    return tSaved.dwSeed != 0 || tSaved.dwNameIndex != 0 || tSaved.dwExperience != 0;
}

HUNIT PlrLoadHireling(SGAMEDATA* ptGame, HUNIT hPlayer, const SSAVEDHIRELING& tSaved)
{
    const BOOL bExpansion = ptGame->dwExpansion != 0 ? 1 : 0;
    const SHIRELINGSTATS* ptRow = DataTablesGetHirelingStats(bExpansion, tSaved.nId, 1);
    if (ptRow == nullptr)
    {
        SrvLog(SRVLOG_LEVEL_SERVER, "[PLAYER LOAD] unknown hireling %d of player %u is not made", tSaved.nId,
               UnitGetId(hPlayer));
        return nullptr;
    }
    uint32_t dwNameId = ptRow->wNameFirst + tSaved.dwNameIndex;
    if (dwNameId > ptRow->wNameLast)
    {
        dwNameId = ptRow->wNameFirst;
    }
    const BOOL bDead = (tSaved.dwFlags & SAVE_MERC_DEAD) != 0 ? 1 : 0;
    HUNIT hHireling = NpcCreateHireling(ptGame, hPlayer, static_cast<int32_t>(dwNameId), tSaved.dwSeed,
                                        static_cast<uint16_t>(tSaved.nId), ptRow->nClass, bDead);
    if (hHireling == nullptr)
    {
        return nullptr;
    }
    const uint32_t dwId = UnitGetId(hHireling);
    if (PlayerPetsGetPetRecord(ptGame, hPlayer, dwId) == nullptr)
    {
        SrvLog(SRVLOG_LEVEL_SERVER, "[PLAYER LOAD] hireling %d of player %u could not be hired", tSaved.nId,
               UnitGetId(hPlayer));
        sDropHireling(ptGame, hPlayer, hHireling);
        return nullptr;
    }
    PlayerPetsSetData(hPlayer, PLAYER_PET_HIRELING, dwId, SPETRECORD{tSaved.dwSeed, dwNameId, tSaved.nId});
    if (static_cast<uint32_t>(StatsGetUnitStat(hHireling, STAT_EXPERIENCE, 0)) < tSaved.dwExperience)
    {
        StatsSetUnitStat(hHireling, STAT_EXPERIENCE, static_cast<int32_t>(tSaved.dwExperience), 0);
    }
    SUnitMsgQueueStat(hHireling, STAT_EXPERIENCE, tSaved.dwExperience);
    const int32_t nLevel = sLevelOfExperience(bExpansion, tSaved.nId, tSaved.dwExperience);
    if (nLevel < 1)
    {
        sDropHireling(ptGame, hPlayer, hHireling);
        return nullptr;
    }
    MonsterAIUpdateHireling(ptGame, hPlayer, hHireling, nLevel);
    if (bDead)
    {
        PlayerPetsOnPetDeath(ptGame, hPlayer, hHireling);
        hHireling->dwFlags |= sgcDeadHirelingFlag;
        if (UnitGetMode(hHireling) != MONMODE_DEAD)
        {
            UnitSetMode(hHireling, MONMODE_DEAD);
        }
        MonsterCancelEvents(ptGame, hHireling);
    }
    if (hHireling->ptInventory == nullptr)
    {
        hHireling->ptInventory = INVENTORYAlloc(ptGame->hMemPool, hHireling);
    }
    return hHireling;
}
