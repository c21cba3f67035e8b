// Server units: creation, placement, the game's unit lists, walks, freeing,
// the end-of-frame reset, preset units and the small accessors.
#include "KaGame/UNIT/SUnit.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/Proxy.h"

namespace
{

// Player classes run from 0 to 6; sClassAllowed refuses 7 and up as well as negative numbers.
constexpr int32_t sgcPlayerClasses = 7;
// Stands for "no unit": sNextUnitId steps over it, and sEndInteraction stores it as the partner id
// of a player who talks to nobody.
constexpr uint32_t sgcNoId = 0xFFFFFFFF;
// Masking picks the bucket, which equals a modulo only while GAME_UNIT_BUCKETS is a power of two.
// With 128 buckets, for instance, id 130 would land in bucket 2.
constexpr uint32_t sgcIdMask = GAME_UNIT_BUCKETS - 1;
// One past the last valid type, so a lookup with it gets no list from sListHead and SUnitFindUnit
// returns null.
constexpr int32_t sgcNoInteractType = NUM_UNITTYPE;

// Flag bits the end-of-frame reset clears.
constexpr uint32_t sgcFrameFlags = UNITFLAG_SENDUPDATE | UNITFLAG_NEW;
constexpr uint32_t sgcFrameFlagsLate = UNITFLAG_EVENTCODE | 0x8000;
constexpr uint32_t sgcFrameFlags2 = 0x800 | 0x1000 | 0x10000 | 0x200000;
constexpr uint32_t sgcModeFlag = 0x100;
constexpr uint32_t sgcMonsterFlag = 0x800;
constexpr uint32_t sgcMonsterFlag2 = 0x10000;
constexpr uint32_t sgcItemFlag = 0x1000;
constexpr uint32_t sgcItemFrameFlags[] = {0x20, 0x2000};
constexpr uint32_t sgcMonsterExFlag = 0x1;

// Seeds units made without a parent seed; starts at the tick count when the
// library is loaded.
std::atomic<uint32_t> sgdwFallbackSeed{GetTickCount()};

// The unit table of a type: players, monsters, objects, items, missiles.
int32_t sTableOf(int32_t eType)
{
    // Warp tiles and invalid types give -1, so a caller that takes an arbitrary type must test the
    // result before indexing. sWalkTable does not test; it is called for players, monsters and
    // missiles, which have a table.
    switch (eType)
    {
    case UNIT_PLAYER:
        return 0;
    case UNIT_MONSTER:
        return 1;
    case UNIT_OBJECT:
        return 2;
    case UNIT_ITEM:
        return 3;
    case UNIT_MISSILE:
        return 4;
    default:
        return -1;
    }
}

// The head of the bucket of the type's table that holds the id, or the
// warp-tile list for warp tiles; null for other types.
SUNIT** sListHead(SGAMEDATA* ptGame, int32_t eType, uint32_t dwUnitId)
{
    // Warp tiles share a single list, so the id plays no part in choosing it.
    if (eType == UNIT_TILE)
    {
        return &ptGame->ptWarpTileList;
    }
    const int32_t nTable = sTableOf(eType);
    // The address of the head is returned, not the head itself, so that inserting and unlinking
    // can rewrite the first link the same way as any later one.
    return nTable >= 0 ? &ptGame->ptUnitLists[nTable][dwUnitId & sgcIdMask] : nullptr;
}

// Runs before SUnitAllocUnit allocates anything, so a refusal leaves nothing to undo. A monster
// class needs a table row with the enabled flag; objects, missiles, items and warp tiles pass
// unchecked.
bool sClassAllowed(int32_t eType, int32_t nClass)
{
    if (eType == UNIT_PLAYER)
    {
        return nClass >= 0 && nClass < sgcPlayerClasses;
    }
    if (eType == UNIT_MONSTER)
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
        return ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_ENABLED);
    }
    return true;
}

// Derives the act from the room's level. An act number outside 0..SRV_NUM_ACTS-1 leaves ptAct
// null, while bActNum still gets the number cut to a byte, so -1 would be kept as 255.
void sSetAct(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom)
{
    const int32_t nAct = DrlgGetActNum(DungeonGetRoomLevelId(hRoom));
    hUnit->bActNum = static_cast<uint8_t>(nAct);
    hUnit->ptAct = nAct >= 0 && nAct < SRV_NUM_ACTS ? ptGame->ptAct[nAct] : nullptr;
}

// Keeps the starting value next to the generator seeded with it; the two have to be set together,
// or the stored value would no longer reproduce the unit's random sequence.
void sSeedUnit(HUNIT hUnit, uint32_t dwValue)
{
    hUnit->dwInitSeed = dwValue;
    SeedInit(&hUnit->tSeed, dwValue);
}

// The next id of the type: the counter skips -1 and restarts at 1, and an id
// that a listed unit of the type still holds is passed over.
uint32_t sNextUnitId(SGAMEDATA* ptGame, int32_t eType)
{
    // A reference, so the game's own counter advances and the next call goes on from there.
    uint32_t& dwCounter = ptGame->dwNextUnitId[eType];
    do
    {
        ++dwCounter;
        // From 0xFFFFFFFE the increment gives 0xFFFFFFFF, which becomes 1 here, so the counter
        // does not roll over to 0. The search in the loop condition is needed after such a wrap,
        // and also because monsters can be created with an id of the caller's choice that the
        // counter reaches later.
        if (dwCounter == sgcNoId)
        {
            dwCounter = 1;
        }
    } while (SUnitFindUnit(ptGame, eType, dwCounter) != nullptr);
    return dwCounter;
}

bool sPlayerLiesDead(HUNIT hUnit)
{
    return hUnit->eType == UNIT_PLAYER && (hUnit->nMode == PMODE_DEAD || hUnit->nMode == PMODE_DEATH);
}

// A class without a monstats2 row counts as having no dead collision, so SUnitAllocUnit lets its
// dead body lose its footprint.
bool sHasDeadCollision(int32_t nClass)
{
    const SMONSTERSTATS2* ptRow = DataTablesGetMonStats2ByClass(nClass);
    return ptRow != nullptr && DataTablesMonStats2HasFlag(*ptRow, MONSTATS2FLAG_DEADCOL);
}

// A body that blocks nothing: its footprint is lifted and it becomes a corpse.
void sLoseCollision(HUNIT hUnit)
{
    // The footprint is lifted first, while the path still holds the pattern and mask it was
    // stamped with; only then are they switched to those of a corpse. The unit must already have a
    // path.
    PathRemoveUnitCollision(hUnit, 1);
    PathSetUnitCollisionPattern(hUnit, UNIT_CORPSE_PATTERN);
    PathSetCollisionMask(hUnit->hPath, UNIT_CORPSE_MASK);
}

// Whether the object's row gives its mode collision.
bool sObjectModeCollides(HUNIT hUnit)
{
    // The mode is range checked before it indexes nHasCollision; a missing row or a mode out of
    // range counts as no collision. Stamping and lifting both ask this function, so they follow
    // the mode the object has at the time of the call.
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hUnit);
    const int32_t nMode = hUnit->nMode;
    return ptRow != nullptr && nMode >= 0 && nMode < NUM_OBJECT_MODES && ptRow->nHasCollision[nMode] != 0;
}

// Stamps an object's footprint when its mode has collision.
void sObjectCollision(HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY)
{
    if (sObjectModeCollides(hUnit))
    {
        UnitSetCollisionAt(hUnit, hRoom, nX, nY);
    }
}

// Lifts the footprint that placing a static unit stamped, so that a freed
// unit leaves no obstacle behind in its room.
void sLiftStaticFootprint(HUNIT hUnit)
{
    // Mirrors the placing code: objects are stamped depending on their mode, items only while on
    // the ground, and the remaining static type, warp tiles, without condition.
    const bool bStamped = hUnit->eType == UNIT_OBJECT ? sObjectModeCollides(hUnit)
                          : hUnit->eType == UNIT_ITEM ? hUnit->nMode == ITEM_MODE_ONGROUND
                                                      : true;
    // Without a room there is no collision map to lift from, which is the case for a unit that was
    // allocated but not placed.
    if (bStamped && UnitGetRoom(hUnit) != nullptr)
    {
        UnitResetCollision(hUnit);
    }
}

// Stamps without asking, so it serves ground items and warp tiles. Objects go through
// sObjectCollision instead, because their footprint depends on the mode.
void sPlaceStatic(HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY)
{
    UnitSetStaticPos(hUnit, hRoom, nX, nY);
    UnitSetCollisionAt(hUnit, hRoom, nX, nY);
}

// The path comes from the game's pool while sFreePath gives it back to hUnit->hPool, so both must
// be the same pool.
void sAllocPath(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY)
{
    PathAlloc(ptGame->hMemPool, hRoom, nX, nY, hUnit, 0);
}

// The exchange empties hPath before PathFree runs, so the unit does not keep a pointer to a freed
// path.
void sFreePath(HUNIT hUnit)
{
    PathFree(hUnit->hPool, std::exchange(hUnit->hPath, nullptr));
}

// Restarts the monster's mode at the given point, then decides by the room it stands in. With
// clients in the room its AI event is started; without any, no AI event is started here and its
// pending changes are dropped.
void sRestartMonster(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY)
{
    MonsterRestartMode(ptGame, hUnit, nullptr, nX, nY);
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom != nullptr && hRoom->nNumClients > 0)
    {
        MonsterRestartAiEvent(ptGame, hUnit);
    }
    else
    {
        SUnitClearChanges(ptGame, hUnit);
    }
}

// Links the unit into its list, which is kept in descending id order.
void sInsertIntoList(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SUNIT** pptLink = sListHead(ptGame, hUnit->eType, hUnit->dwUnitId);
    PALU_ASSERT(pptLink);
    // The walk moves a pointer to the link, not to the unit, so no special case is needed for the
    // head. In a warp tile list of 9, 5, 2, inserting 7 stops at the link that holds 5, which
    // gives 9, 7, 5, 2.
    while (*pptLink != nullptr && (*pptLink)->dwUnitId > hUnit->dwUnitId)
    {
        pptLink = &(*pptLink)->ptGameListNext;
    }
    // Everything before this point has a larger id, so a duplicate can sit nowhere else and one
    // comparison is enough.
    if (*pptLink != nullptr && (*pptLink)->dwUnitId == hUnit->dwUnitId)
    {
        char szText[128];
        std::snprintf(szText, sizeof(szText), "Tried to add a duplicate unit - Type:%d Class:%d Id:%u\n",
                      hUnit->eType, hUnit->nClass, hUnit->dwUnitId);
        PaluAssertFail(szText, __FILE__, __LINE__);
    }
    // The new unit takes over the rest of the list before the link is overwritten; the other way
    // round the tail would be lost.
    hUnit->ptGameListNext = *pptLink;
    *pptLink = hUnit;
}

// Compares by pointer and does nothing when the unit is not listed, so a unit that was never
// placed can pass through SUnitFreeUnit too. The bucket is found through dwUnitId, so the id must
// not change while the unit is listed.
void sUnlinkFromList(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SUNIT** pptLink = sListHead(ptGame, hUnit->eType, hUnit->dwUnitId);
    while (pptLink != nullptr && *pptLink != nullptr)
    {
        if (*pptLink == hUnit)
        {
            *pptLink = hUnit->ptGameListNext;
            hUnit->ptGameListNext = nullptr;
            return;
        }
        pptLink = &(*pptLink)->ptGameListNext;
    }
}

// A busy player's partner lets go of the interaction.
void sEndInteraction(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // The partner is looked up by type and id rather than kept as a pointer, so one that has
    // already left the game comes back as null and just the player's record is cleared.
    const HUNIT hPartner = SUnitFindUnit(ptGame, hPlayer->eInteractUnitType, hPlayer->dwInteractUnitId);
    if (hPartner != nullptr && hPartner->eType == UNIT_MONSTER)
    {
        SMONSTERDATA* ptData = hPartner->uTypeData.ptMonsterData;
        MonsterAIInteractRemove(ptGame, hPlayer, ptData != nullptr ? ptData->pptInteractList : nullptr);
        ProxyRemovePlayerStores(ptGame, hPlayer, hPartner);
    }
    else if (hPartner != nullptr && hPartner->eType == UNIT_OBJECT)
    {
        ObjModeReset(ptGame, hPartner);
    }
    // Cleared whatever the partner was, so the player ends up with no partner even when the lookup
    // failed.
    hPlayer->dwInteractUnitId = sgcNoId;
    hPlayer->eInteractUnitType = sgcNoInteractType;
    hPlayer->bInteractBusy = 0;
}

// Frees what belongs to the unit's type, after SUnitFreeUnit has taken the unit out of its room
// and list. The order differs by type: PlayerFreeUnit still finds the player's path, whereas
// MonsterFree and MissileFreeUnit run when hPath is already null and must not rely on it.
void sFreeByType(SGAMEDATA* ptGame, HUNIT hUnit)
{
    switch (hUnit->eType)
    {
    case UNIT_PLAYER:
        TargetsFreePlayerList(ptGame, hUnit);
        PlayerRemovePortal(ptGame, hUnit);
        PartyRemoveMember(ptGame, hUnit);
        PlayerFreeUnit(ptGame, hUnit);
        sFreePath(hUnit);
        break;
    case UNIT_MONSTER:
        TargetsRemoveUnit(ptGame, hUnit);
        sFreePath(hUnit);
        MonsterFree(ptGame, hUnit);
        break;
    case UNIT_OBJECT:
        // ObjectFree still sees the object data; the block that SUnitAllocUnit allocated for it
        // goes last, with its pointer emptied.
        ObjectFree(ptGame, hUnit);
        UnitFreeStaticPath(hUnit);
        SrvFreeGameMemory(ptGame, std::exchange(hUnit->uTypeData.ptObjectData, nullptr), __LINE__);
        break;
    case UNIT_MISSILE:
        sFreePath(hUnit);
        MissileFreeUnit(ptGame, hUnit);
        break;
    case UNIT_ITEM:
        // The unit's item cleanup comes before its item data is freed, since that data hangs on
        // the unit being cleaned up.
        ITEMSFreeUnit(ptGame, hUnit);
        ITEMSFreeItemData(hUnit->hPool, hUnit);
        UnitFreeStaticPath(hUnit);
        break;
    default:
        // Warp tiles own nothing but their static path.
        UnitFreeStaticPath(hUnit);
        break;
    }
}

// The loop ends because every free changes *pptHead. A free that left the unit linked would keep
// it running on the same unit, so the caller has to pass the real list head and not a copy.
void sFreeList(SGAMEDATA* ptGame, SUNIT** pptHead)
{
    while (*pptHead != nullptr)
    {
        SUnitFreeUnit(ptGame, *pptHead); // unlinks it from the head
    }
}

// Walks every unit of one table, the next unit taken before the call.
template <typename FN> HUNIT sWalkTable(SGAMEDATA* ptGame, int32_t nTable, FN&& fn)
{
    // Goes bucket by bucket, so the order is not by id across the table. A callback returning true
    // stops the walk and its unit is returned; null means that no callback did so. The callback
    // may free the unit it is given, but not the next one in the bucket, whose pointer is already
    // held.
    for (SUNIT* ptHead : ptGame->ptUnitLists[nTable])
    {
        SUNIT* ptNext = nullptr;
        for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptNext)
        {
            ptNext = ptUnit->ptGameListNext;
            if (fn(ptUnit))
            {
                return ptUnit;
            }
        }
    }
    return nullptr;
}

// Decided by the corpse state, not by the mode: a player in a death mode without that state is
// still walked. A unit without a stat list counts as no corpse.
bool sIsCorpse(HUNIT hUnit)
{
    return hUnit->ptStatList != nullptr && StatsGetState(hUnit, STATE_CORPSE) != 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and placement
// ---------------------------------------------------------------------------

HUNIT SUnitAllocUnit(int32_t eType, int32_t nClass, int32_t nX, int32_t nY, SGAMEDATA* ptGame, HROOM hRoom,
                     uint32_t dwFlags, int32_t nMode, uint32_t dwUnitId)
{
    // Builds a unit in a fixed order: record, act, seeds, id, the data of its type, and on request
    // its place in the game. Null comes back for a refused class or a failed record allocation.
    if (!sClassAllowed(eType, nClass))
    {
        return nullptr;
    }
    const HUNIT hUnit = UnitAllocRecord(ptGame->hMemPool, eType);
    if (hUnit == nullptr)
    {
        return nullptr;
    }
    hUnit->nClass = nClass;
    hUnit->ptGame = ptGame;
    // Set or cleared outright, so the flag follows the game's expansion setting whatever the new
    // record held.
    hUnit->dwFlags2 = ptGame->dwExpansion ? hUnit->dwFlags2 | UNITFLAG2_REQUIREMENTS
                                          : hUnit->dwFlags2 & ~UNITFLAG2_REQUIREMENTS;
    hUnit->dwFlags2 |= UNITFLAG2_SERVERUNIT;
    sSetAct(ptGame, hUnit, hRoom);
    hUnit->ptQuestLinks = nullptr;

    // A player draws nothing from the game seed here. Every other unit takes one number and an
    // item takes two, so adding, removing or reordering a draw shifts the random results of
    // everything created later in the game.
    if (eType != UNIT_PLAYER)
    {
        SeedInitDefault(&hUnit->tSeed);
        sSeedUnit(hUnit, SeedNextRandom(&ptGame->tGameSeed));
        if (eType == UNIT_ITEM)
        {
            ITEMSDataInit(hUnit->hPool, hUnit);
            ITEMSInitSeed(hUnit);
            // The item has a seed of its own beside the unit's. The same number is stored as its
            // starting value and fed to its generator, so the two agree.
            const uint32_t dwItemSeed = SeedNextRandom(&ptGame->tGameSeed);
            ITEMSSetInitSeed(hUnit, dwItemSeed);
            SeedInit(ITEMSGetSeed(hUnit), dwItemSeed);
        }
    }
    hUnit->dwFlags |= UNITFLAG_NEW;
    hUnit->nTargetListNo = UNIT_NO_TARGET_LIST;

    // The cast makes a negative type fail as well: -1 becomes 4294967295. The type indexes the id
    // counters right below.
    PALU_ASSERT_TEXT(static_cast<uint32_t>(eType) < NUM_UNITTYPE, "eTOU < NUM_UNITTYPE");
    // A given id is honoured for monsters alone; for other types the flag has no effect. Nothing
    // checks here that it is free: a clash shows when sInsertIntoList links the unit.
    const uint32_t dwId = eType == UNIT_MONSTER && (dwFlags & SUNIT_ALLOC_GIVEN_ID) != 0
                              ? dwUnitId
                              : sNextUnitId(ptGame, eType);
    hUnit->dwUnitId = dwId;

    switch (eType)
    {
    case UNIT_PLAYER:
        PlayerInitUnit(ptGame, hUnit, dwId);
        // A player made dead gets no target list. For players the requested mode is used in this
        // test and in no other step here; it is not stored in the unit.
        if (nMode != PMODE_DEAD)
        {
            TargetsCreatePlayerList(ptGame, hUnit, 0);
        }
        break;
    case UNIT_MONSTER:
        // The mode is stored before the initialiser runs, because MonsterInitUnit is not passed
        // one and can find it only in the unit.
        hUnit->nMode = nMode;
        MonsterInitUnit(ptGame, hRoom, hUnit, dwId);
        break;
    case UNIT_OBJECT:
    {
        auto* ptData =
            static_cast<SOBJECTUNITDATA*>(SrvAllocGameMemory(ptGame, sizeof(SOBJECTUNITDATA), __LINE__));
        PALU_ASSERT(ptData);
        *ptData = SOBJECTUNITDATA{};
        // The data block with its table row and the static path are in place before ObjectInit,
        // which receives only the unit and its position.
        ptData->ptObjectData = DataTablesGetObjectData(nClass);
        hUnit->uTypeData.ptObjectData = ptData;
        hUnit->nMode = nMode;
        UnitAllocStaticPath(hUnit);
        ObjectInit(ptGame, hUnit, dwId, hRoom, nX, nY);
        break;
    }
    case UNIT_MISSILE:
        hUnit->nMode = nMode;
        MissileInitUnit(ptGame, hUnit, dwId);
        break;
    case UNIT_ITEM:
        hUnit->nMode = nMode;
        UnitAllocStaticPath(hUnit);
        ITEMSInitUnit(hUnit, ptGame, dwId, hRoom);
        break;
    // A warp tile has no initialiser and the requested mode is not stored for it.
    default: // warp tile
        UnitAllocStaticPath(hUnit);
        hUnit->dwFlags |= UNITFLAG_TILE;
        break;
    }

    // Without this flag the unit has an id but is in no list, so SUnitFindUnit does not see it
    // until SUnitAddToGame is called.
    if ((dwFlags & SUNIT_ALLOC_PLACE) != 0)
    {
        SUnitAddToGame(hUnit, nX, nY, ptGame, hRoom, 1);
        // Done after placing, since sLoseCollision works on the path that SUnitAddToGame has just
        // created. A dead monster whose class has dead collision keeps its footprint.
        if (sPlayerLiesDead(hUnit) ||
            (eType == UNIT_MONSTER && MonsterIsDead(hUnit) && !sHasDeadCollision(nClass)))
        {
            sLoseCollision(hUnit);
        }
    }
    return hUnit;
}

// Gives the unit its act, its path or static position, its room and finally its place in the list.
// Players, monsters and missiles get a new path, so the unit must not have one yet; it must not be
// listed either, or it is reported as a duplicate. Objects and warp tiles need a room.
void SUnitAddToGame(HUNIT hUnit, int32_t nX, int32_t nY, SGAMEDATA* ptGame, HROOM hRoom, BOOL bFromAlloc)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hUnit != nullptr, "ptUnit");
    sSetAct(ptGame, hUnit, hRoom);
    switch (hUnit->eType)
    {
    case UNIT_PLAYER:
        sAllocPath(ptGame, hUnit, hRoom, nX, nY);
        PlayerEnterNeutral(ptGame, hUnit, nX, nY);
        break;
    case UNIT_MONSTER:
        sAllocPath(ptGame, hUnit, hRoom, nX, nY);
        sRestartMonster(ptGame, hUnit, nX, nY);
        break;
    case UNIT_OBJECT:
        UnitSetStaticPos(hUnit, hRoom, nX, nY);
        PALU_ASSERT_TEXT(hRoom != nullptr, "hRoom");
        sObjectCollision(hUnit, hRoom, nX, nY);
        UnitAddToRoom(hUnit, hRoom);
        break;
    case UNIT_MISSILE:
        sAllocPath(ptGame, hUnit, hRoom, nX, nY);
        break;
    case UNIT_ITEM:
        // An item in another mode, such as one being carried, gets no position and no room but is
        // still listed below, so it can be found by id.
        if (hUnit->nMode == ITEM_MODE_ONGROUND)
        {
            sPlaceStatic(hUnit, hRoom, nX, nY);
            // A ground item may be placed without a room; it is then listed but belongs to none.
            if (hRoom != nullptr)
            {
                UnitAddToRoomChecked(hUnit, hRoom, 0);
            }
        }
        break;
    case UNIT_TILE:
        PALU_ASSERT_TEXT(hRoom != nullptr, "hRoom");
        sPlaceStatic(hUnit, hRoom, nX, nY);
        UnitAddToRoom(hUnit, hRoom);
        break;
    default:
        PaluAssertFail("0", __FILE__, __LINE__);
    }
    // Linked last, so lookups by id made while the type's own code runs above do not find the unit
    // yet.
    sInsertIntoList(ptGame, hUnit);
    if (UnitGetRoom(hUnit) != nullptr)
    {
        UnitMarkChanged(hUnit);
    }
    // SUnitAllocUnit passes 1 and skips this, having set UNITFLAG_NEW itself. SUnitClearChanges
    // resets both flags.
    if (!bFromAlloc)
    {
        UnitSetStaticFlag(hUnit, 1);
    }
}

// Puts a parked unit back at a position. Unlike SUnitAddToGame it does not link the unit, which is
// expected to be in its list still; linking it again would count as a duplicate.
void SUnitRestoreToRoom(SGAMEDATA* ptGame, HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    sSetAct(ptGame, hUnit, hRoom);
    hUnit->dwFlags2 &= ~UNITFLAG2_PARKED;
    switch (hUnit->eType)
    {
    case UNIT_PLAYER:
        // The old path is given back first, as sAllocPath builds a new one for the new room and
        // position.
        sFreePath(hUnit);
        sAllocPath(ptGame, hUnit, hRoom, nX, nY);
        PlayerEnterNeutral(ptGame, hUnit, nX, nY);
        // The new path starts without the corpse pattern, so a dead player has to lose its
        // collision again here.
        if (sPlayerLiesDead(hUnit))
        {
            sLoseCollision(hUnit);
        }
        break;
    case UNIT_MONSTER:
        sFreePath(hUnit);
        sAllocPath(ptGame, hUnit, hRoom, nX, nY);
        sRestartMonster(ptGame, hUnit, nX, nY);
        // As with players, this has to follow the new path and the restart, which would otherwise
        // leave the body with a living monster's footprint.
        if (MonsterIsDead(hUnit))
        {
            sLoseCollision(hUnit);
        }
        break;
    case UNIT_OBJECT:
        UnitSetStaticPos(hUnit, hRoom, nX, nY);
        sObjectCollision(hUnit, hRoom, nX, nY);
        UnitAddToRoom(hUnit, hRoom);
        break;
    case UNIT_MISSILE:
        sFreePath(hUnit);
        sAllocPath(ptGame, hUnit, hRoom, nX, nY);
        break;
    case UNIT_ITEM:
        if (hUnit->nMode == ITEM_MODE_ONGROUND)
        {
            sPlaceStatic(hUnit, hRoom, nX, nY);
            UnitAddToRoom(hUnit, hRoom);
            // The expiry is worked out again on return and stored in the item, so it does not go
            // on with the value from before it was parked.
            ITEMSSetFloorExpiry(hUnit, ITEMSGetFloorExpiry(ptGame, hUnit));
        }
        break;
    case UNIT_TILE:
        sPlaceStatic(hUnit, hRoom, nX, nY);
        UnitAddToRoom(hUnit, hRoom);
        break;
    default:
        PaluFatalError("Illegal unit type", __FILE__, __LINE__);
    }
    if (UnitGetRoom(hUnit) != nullptr)
    {
        UnitMarkChanged(hUnit);
    }
    UnitSetStaticFlag(hUnit, 1);
}

// With a parent seed the value is drawn from it, which advances the parent by one step. Without
// one it comes from the counter shared by the whole process.
void SUnitInitSeed(HUNIT hUnit, SSEED* ptParentSeed)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "ptUnit");
    SeedInitDefault(&hUnit->tSeed);
    uint32_t dwValue = 0;
    if (ptParentSeed != nullptr)
    {
        dwValue = SeedNextRandom(ptParentSeed);
    }
    else
    {
        // The atomic step hands each caller its own counter value, even when games run on several
        // threads. Counter values 5 and 6 go in as 10 and 12.
        dwValue = SeedMakeFromTime(2 * sgdwFallbackSeed.fetch_add(1));
    }
    sSeedUnit(hUnit, dwValue);
}

// ---------------------------------------------------------------------------
// Finding and walking
// ---------------------------------------------------------------------------

HUNIT SUnitFindUnit(SGAMEDATA* ptGame, int32_t eType, uint32_t dwUnitId)
{
    // Finds listed units only; one allocated without being placed, or already unlinked by
    // SUnitFreeUnit, gives null. In a list of 9, 5, 2 a search for 7 passes 9, stops at 5 and
    // returns null without reading 2.
    SUNIT** pptHead = sListHead(ptGame, eType, dwUnitId);
    if (pptHead == nullptr)
    {
        return nullptr;
    }
    // Descending ids: the walk ends at the first smaller id.
    for (SUNIT* ptUnit = *pptHead; ptUnit != nullptr && ptUnit->dwUnitId >= dwUnitId;
         ptUnit = ptUnit->ptGameListNext)
    {
        if (ptUnit->dwUnitId == dwUnitId)
        {
            return ptUnit;
        }
    }
    return nullptr;
}

// Follows the link within one bucket, so null means the end of that bucket and not of the whole
// table.
HUNIT SUnitGetNextUnit(HUNIT hUnit)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "ptUnit");
    return hUnit->ptGameListNext;
}

// Walks players or monsters and skips corpses. The walk stops at the first callback that returns
// exactly 1 and gives back its unit; any other value, nonzero ones included, goes on. Null means
// an unknown list or no hit.
HUNIT SUnitIterateUnits(SGAMEDATA* ptGame, int32_t nList, void* pData, PFNUNITITERATE pfnIterate)
{
    if (nList != SUNIT_LIST_PLAYERS && nList != SUNIT_LIST_MONSTERS)
    {
        return nullptr;
    }
    return sWalkTable(ptGame, sTableOf(nList == SUNIT_LIST_PLAYERS ? UNIT_PLAYER : UNIT_MONSTER),
                      [&](HUNIT hUnit)
                      { return !sIsCorpse(hUnit) && pfnIterate(ptGame, hUnit, pData) == 1; });
}

// Visits every player that lacks the corpse state; the callback cannot end the walk early.
void SUnitIterateLivePlayers(SGAMEDATA* ptGame, PFNPLAYERITERATE pfnIterate, void* pData)
{
    sWalkTable(ptGame, sTableOf(UNIT_PLAYER),
               [&](HUNIT hUnit)
               {
                   if (!sIsCorpse(hUnit))
                   {
                       pfnIterate(ptGame, hUnit, pData);
                   }
                   return false;
               });
}

// Corpses are included here. The players stay in the game, and UnitGetClient returns null for them
// afterwards.
void SUnitDetachClients(SGAMEDATA* ptGame)
{
    sWalkTable(ptGame, sTableOf(UNIT_PLAYER),
               [](HUNIT hUnit)
               {
                   if (hUnit->uTypeData.ptPlrInfo != nullptr)
                   {
                       hUnit->uTypeData.ptPlrInfo->ptClient = nullptr;
                   }
                   return false;
               });
}

// ---------------------------------------------------------------------------
// Freeing
// ---------------------------------------------------------------------------

namespace
{

// A talk can outlive the player's interaction record (cleared by a warp or a
// trade), so a freed player leaves every NPC's list, not only the list of
// the NPC its record names.
void sLeaveEveryNpcList(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    sWalkTable(ptGame, sTableOf(UNIT_MONSTER),
               [&](HUNIT hMonster)
               {
                   const SMONSTERDATA* ptData = hMonster->uTypeData.ptMonsterData;
                   if (ptData != nullptr)
                   {
                       MonsterAIInteractRemove(ptGame, hPlayer, ptData->pptInteractList);
                   }
                   return false;
               });
}

// Every moving unit whose path follows the unit lets go of it: a unit freed
// while another runs to it, shoots at it or homes in on it is never read
// through that path again (the path keeps its last target point).
void sReleasePathTarget(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // These are the types that get a path from PathAlloc; objects, items and warp tiles have a
    // static one and follow nobody.
    for (const int32_t eType : {UNIT_PLAYER, UNIT_MONSTER, UNIT_MISSILE})
    {
        sWalkTable(ptGame, sTableOf(eType),
                   [&](HUNIT hFollower)
                   {
                       if (hFollower->hPath != nullptr && PathGetTargetUnit(hFollower->hPath) == hUnit)
                       {
                           PathSetTargetUnit(hFollower->hPath, nullptr);
                       }
                       return false;
                   });
    }
}

} // namespace

// Takes a unit apart from the outside in: first its dealings with others, then footprint, room and
// list, then the data of its type, its events and messages, and last the record itself. The steps
// rely on that order, since the early ones still need the room, the path and the type data that
// later ones release.
void SUnitFreeUnit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame != 0");
    PALU_ASSERT_TEXT(hUnit != nullptr, "ptUnit");
    PALU_ASSERT_TEXT(static_cast<uint32_t>(hUnit->eType) < NUM_UNITTYPE, "ptUnit->eType < NUM_UNITTYPE");
    // A postponed free returns with nothing torn down, so a caller cannot take it that the unit is
    // gone after this call.
    if (EventDeferUnitFree(ptGame, hUnit))
    {
        return;
    }
    // A unit leaving the game gives back the landing spot of a move in
    // progress, without carrying out a death held back meanwhile.
    if (hUnit->ptStatList != nullptr)
    {
        StatsSetState(hUnit, STATE_DOOMED, 0);
    }
    SkillsEndMovement(ptGame, hUnit);
    if (hUnit->eType == UNIT_PLAYER)
    {
        // A trade ends with both players' items back.
        PlayerTradeFreeUnit(ptGame, hUnit);
    }
    if (hUnit->eType == UNIT_PLAYER && hUnit->bInteractBusy)
    {
        sEndInteraction(ptGame, hUnit);
    }
    if (hUnit->eType == UNIT_PLAYER)
    {
        sLeaveEveryNpcList(ptGame, hUnit);
    }
    // Objects pass both this test and the next one, so they go through both ways of lifting
    // collision. It has to happen before the room is left, because sLiftStaticFootprint asks for
    // the unit's room.
    if (!UnitIsStaticType(hUnit->eType) || hUnit->eType == UNIT_OBJECT)
    {
        PathForceRemoveUnitCollision(hUnit);
    }
    if (UnitIsStaticType(hUnit->eType))
    {
        sLiftStaticFootprint(hUnit);
    }
    UnitRemoveFromRoom(hUnit);
    // From here on lookups by id no longer find the unit, so code called by sFreeByType cannot
    // reach it that way.
    sUnlinkFromList(ptGame, hUnit);
    QUESTSFreeUnitLinks(ptGame, hUnit->ptQuestLinks);
    hUnit->ptQuestLinks = nullptr;
    sFreeByType(ptGame, hUnit);
    // Timed events left on the wheel would name a freed unit.
    if (hUnit->ptTimedEvents != nullptr)
    {
        EventFreeUnitEvents(ptGame, hUnit);
    }
    SUnitEventFreeAll(ptGame, hUnit);
    SUnitMsgFreeQueue(hUnit);
    // The flag spares walking three tables for every freed unit. It has to be set whenever a path
    // takes this unit as its target, or a follower would keep pointing at the freed record.
    if (hUnit->bPathTarget)
    {
        sReleasePathTarget(ptGame, hUnit);
    }
    // Must stay last, as every step above still reads the unit.
    UnitFreeRecord(hUnit);
}

// Warp tiles are in no table, so SUnitFreeAllOfType returns without touching them and they need
// this call.
void SUnitFreeAllWarpTiles(SGAMEDATA* ptGame)
{
    sFreeList(ptGame, &ptGame->ptWarpTileList);
}

void SUnitFreeAllOfType(SGAMEDATA* ptGame, int32_t eType)
{
    const int32_t nTable = sTableOf(eType);
    if (nTable < 0)
    {
        return;
    }
    // A reference to the bucket's head is needed: sFreeList watches it change, while a copy would
    // go on naming the first, already freed unit.
    for (SUNIT*& ptHead : ptGame->ptUnitLists[nTable])
    {
        sFreeList(ptGame, &ptHead);
    }
}

// Frees the items held in a unit's inventory and the one on its cursor; the inventory record
// itself stays with the unit.
void SUnitFreeInventory(SGAMEDATA* ptGame, HUNIT hUnit)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    SINVENTORY* ptInventory = hUnit->ptInventory;
    if (ptInventory == nullptr)
    {
        return;
    }
    HUNIT hNext = nullptr;
    for (HUNIT hEntry = INVENTORYGetFirstItem(ptInventory); hEntry != nullptr; hEntry = hNext)
    {
        // Read before the item is taken out and freed, after which its link could no longer be
        // followed.
        hNext = INVENTORYGetNextItem(hEntry);
        const HUNIT hItem = INVENTORYUnitIsItem(hEntry);
        PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
        // The item's stats come off the owner while the item is still in the inventory and still
        // exists.
        ITEMSRemoveItemStats(ptGame, hItem, hUnit, 0, 1);
        PALU_ASSERT_TEXT(INVENTORYRemoveItem(ptInventory, hItem) != nullptr, "hRemovedItem");
        // NUM_UNITTYPE is not a valid type, and SUnitFreeUnit asserts against it, so such an entry
        // is removed from the inventory but not freed.
        if (hItem->eType != NUM_UNITTYPE)
        {
            SUnitFreeUnit(ptGame, hItem);
        }
    }
    // The cursor item has its own field, so it is handled apart from the loop.
    const HUNIT hCursor = ptInventory->hCursorItem;
    if (hCursor != nullptr && hCursor->eType != NUM_UNITTYPE)
    {
        SUnitFreeUnit(ptGame, hCursor);
    }
}

// ---------------------------------------------------------------------------
// End of frame
// ---------------------------------------------------------------------------

void SUnitClearChanges(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // Drops the marks and messages gathered during the frame, so whatever was to be sent must have
    // gone out before. sRestartMonster also calls it for a monster in a room without clients.
    PALU_ASSERT_TEXT(hUnit != nullptr, "ptUnit");
    StatsClearChangedStats(hUnit);
    SUnitMsgFreeQueue(hUnit);
    hUnit->dwFlags &= ~sgcFrameFlags;
    UnitSetStaticFlag(hUnit, 0);
    hUnit->dwFlags &= ~sgcFrameFlagsLate;
    hUnit->dwFlags2 &= ~sgcFrameFlags2;
    StatsClearChangedStates(hUnit);
    // Units without an inventory have no item flags to clear.
    if (hUnit->ptInventory != nullptr)
    {
        InvModeClearItemFlags(ptGame, hUnit);
    }
    // The list mark is taken off twice: a second attached list may carry it.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        if (StatsTestUnitListMark(hUnit))
        {
            StatsClearUnitListMark(hUnit);
        }
    }
    switch (hUnit->eType)
    {
    case UNIT_PLAYER:
        StatsSetUnitStat(hUnit, STAT_LAST_EXPERIENCE_GAIN, -1, 0);
        hUnit->dwFlags &= ~sgcModeFlag;
        ArenaUpdateUnit(ptGame, hUnit);
        break;
    case UNIT_MONSTER:
        hUnit->dwFlags &= ~sgcModeFlag;
        // The unit flag tells whether the extra monster flag has to be cleared too; the two are
        // taken off together so they stay in step.
        if ((hUnit->dwFlags & sgcMonsterFlag) != 0)
        {
            hUnit->dwFlags &= ~sgcMonsterFlag;
            MonsterChangeFlagsEx(hUnit, sgcMonsterExFlag, 0);
        }
        hUnit->dwFlags2 &= ~sgcMonsterFlag2;
        break;
    case UNIT_OBJECT:
        hUnit->dwFlags &= ~sgcModeFlag;
        break;
    case UNIT_ITEM:
        hUnit->dwFlags &= ~sgcItemFlag;
        // These bits sit in the item's own flags and not in dwFlags, hence the separate call for
        // each.
        for (const uint32_t dwFlag : sgcItemFrameFlags)
        {
            ITEMSSetItemFlag(hUnit, dwFlag, 0);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Preset units
// ---------------------------------------------------------------------------

void SUnitCreateRoomPresetUnits(SGAMEDATA* ptGame, HROOM hRoom)
{
    if (ptGame == nullptr)
    {
        return;
    }
    auto* ptFirst = static_cast<SPRESETUNIT*>(DungeonGetRoomPresetUnits(hRoom));
    // Everything else first, then the monsters.
    for (const bool bMonsters : {false, true})
    {
        for (SPRESETUNIT* ptPreset = ptFirst; ptPreset != nullptr; ptPreset = ptPreset->ptNext)
        {
            // The comparison selects the entries of the current pass: a list of monster, object,
            // warp tile is placed as object, warp tile, monster. Entries are not marked as done,
            // so a second call for the same room would place them again.
            if ((ptPreset->eType == UNIT_MONSTER) == bMonsters &&
                (ptPreset->dwFlags & PRESETUNIT_FLAG_SKIP) == 0)
            {
                SUnitPlacePresetUnit(ptGame, hRoom, ptPreset);
            }
        }
    }
}

// A preset position is relative to its room, so the room's origin is added: with a room at 5000,
// 5040 an entry at 12, 7 is created at 5012, 5047.
void SUnitPlacePresetUnit(SGAMEDATA* ptGame, HROOM hRoom, SPRESETUNIT* ptPresetUnit)
{
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    const HUNIT hUnit = SUnitCreatePresetUnit(ptGame, hRoom, ptPresetUnit->eType, ptPresetUnit->nClass,
                                              tCoords.nX + ptPresetUnit->nX, tCoords.nY + ptPresetUnit->nY,
                                              ptPresetUnit->eMode);
    if (hUnit == nullptr)
    {
        return;
    }
    if (hUnit->eType == UNIT_MONSTER && ptPresetUnit->ptPath != nullptr)
    {
        // The monster's AI takes the NPC script over from the preset entry;
        // from then on only the AI record frees it.
        SPRESETPATH** pptSlot = AIGetNpcScriptSlot(hUnit);
        // The script moves over only into an empty slot. If the AI already has one, the list stays
        // with the preset entry, which then still owns it.
        if (pptSlot != nullptr && *pptSlot == nullptr)
        {
            PresetTakeList(&ptPresetUnit->ptPath, pptSlot);
        }
    }
    else if (hUnit->eType == UNIT_OBJECT)
    {
        // The path is passed by value, so the preset entry keeps its pointer, unlike in the
        // monster case above. It may be null.
        QUESTSPresetObjectPlaced(ptGame, hUnit, ptPresetUnit->ptPath);
    }
}

// Takes absolute coordinates and picks the creator by type. The tests run in order, so an object
// class from PRESET_OBJECT_SPECIAL upwards goes to ObjectCreatePresetStuff before the check for
// invalid data is reached. Null means that nothing was made.
HUNIT SUnitCreatePresetUnit(SGAMEDATA* ptGame, HROOM hRoom, int32_t eType, int32_t nClass, int32_t nX,
                            int32_t nY, int32_t nMode)
{
    HUNIT hUnit = nullptr;
    if (eType == UNIT_MONSTER)
    {
        hUnit = MonSpawnById(ptGame, hRoom, nClass, nX, nY, nMode);
    }
    else if (eType == UNIT_OBJECT && nClass >= PRESET_OBJECT_SPECIAL)
    {
        hUnit = ObjectCreatePresetStuff(ptGame, hRoom, nClass, nX, nY, nMode);
    }
    else if (eType == UNIT_OBJECT && nClass == PRESET_OBJECT_INVALID)
    {
        PaluWriteLog(" could not place object due to invalid preset data\n");
        return nullptr;
    }
    else if (eType == UNIT_PLAYER)
    {
        // A player unit comes only from the loader, with its inventory and
        // its client; a stored or preset one is not made again.
        PaluWriteLog(" no player unit is made from preset data\n");
        return nullptr;
    }
    else
    {
        // The trailing 0 is no real id: without SUNIT_ALLOC_GIVEN_ID the unit gets the next one of
        // its type.
        hUnit = SUnitAllocUnit(eType, nClass, nX, nY, ptGame, hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
        if (hUnit != nullptr && eType == UNIT_ITEM)
        {
            // A bare item unit has no base stats yet; they are made at the level id of its room
            // with normal quality.
            SITEMCREATE tCreate{};
            tCreate.nItemLevel = DungeonGetRoomLevelId(hRoom);
            tCreate.nQuality = ITEMQUALITY_NORMAL;
            if (!ITEMSInitBaseStats(ptGame, hUnit, &tCreate, 1))
            {
                // The item is already placed and listed at this point, so it has to leave through
                // SUnitFreeUnit and not merely be dropped.
                SUnitFreeUnit(ptGame, hUnit);
                return nullptr;
            }
        }
    }
    if (hUnit != nullptr)
    {
        hUnit->dwFlags |= UNITFLAG_PRESET | UNITFLAG_PRESETB;
    }
    return hUnit;
}

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------

SGAMEDATA* SUnitGetGame(HUNIT hUnit)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "ptUnit");
    return hUnit->ptGame;
}

// Accepts any unit, null included, and gives null for non-players and for players without a
// client. The last two parameters are not used.
SCLIENT* UnitGetClient(HUNIT hUnit, const char*, int)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_PLAYER || hUnit->uTypeData.ptPlrInfo == nullptr)
    {
        return nullptr;
    }
    return hUnit->uTypeData.ptPlrInfo->ptClient;
}

// Stricter than UnitGetClient: the unit must be a player whose info has been set up. Only the
// pointer is stored.
void SUnitSetClient(HUNIT hUnit, SCLIENT* ptClient)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "ptUnit");
    PALU_ASSERT_TEXT(UnitGetType(hUnit) == UNIT_PLAYER, "UnitGetType(hUnit) == UNIT_PLAYER");
    PALU_ASSERT(hUnit->uTypeData.ptPlrInfo);
    hUnit->uTypeData.ptPlrInfo->ptClient = ptClient;
}

SEVENT* SUnitGetEventList(HUNIT hUnit)
{
    return hUnit != nullptr ? hUnit->ptTimedEvents : nullptr;
}

// Replaces the head without freeing the old list. SUnitFreeUnit reads the same field to decide
// whether events remain to be freed, so it must be null once the last event is gone.
void SUnitSetEventList(HUNIT hUnit, SEVENT* ptHead)
{
    if (hUnit != nullptr)
    {
        hUnit->ptTimedEvents = ptHead;
    }
}

// There is one slot per unit, so a second code in the same frame overwrites the first along with
// its receiver. SUnitClearChanges takes the flag off but leaves the code and the receiver as they
// are.
void SUnitQueueEventCode(HUNIT hUnit, uint16_t wCode, HUNIT hOnlyFor)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "ptUnit");
    hUnit->wEventCode = wCode;
    hUnit->hEventReceiver = hOnlyFor;
    UnitMarkChanged(hUnit);
    hUnit->dwFlags |= UNITFLAG_EVENTCODE;
}

// Copies the values as they are now; later changes to the unit do not show in ptInfo. The name is
// empty for anything but a player with info, and a name too long for the field is cut and still
// terminated.
void SUnitGetInfo(HUNIT hUnit, SUNITINFO* ptInfo)
{
    PALU_ASSERT_TEXT(ptInfo != nullptr, "ptInfo");
    PALU_ASSERT_TEXT(hUnit != nullptr, "ptUnit");
    ptInfo->eType = hUnit->eType;
    ptInfo->nClass = hUnit->nClass;
    ptInfo->dwUnitId = hUnit->dwUnitId;
    ptInfo->nMode = hUnit->nMode;
    ptInfo->nX = UnitGetPosX(hUnit);
    ptInfo->nY = UnitGetPosY(hUnit);
    ptInfo->eOwnerType = hUnit->eOwnerType;
    ptInfo->dwOwnerId = hUnit->dwOwnerId;
    const SPLAYERINFO* ptPlayer = hUnit->eType == UNIT_PLAYER ? hUnit->uTypeData.ptPlrInfo : nullptr;
    std::snprintf(ptInfo->szName, sizeof(ptInfo->szName), "%s", ptPlayer != nullptr ? ptPlayer->szName : "");
}

// Takes off one list per call, the one StatsGetListByState returns, and tells whether there was
// one. It is detached before it is freed, so the unit does not keep a link to freed memory.
bool SUnitRemoveStateList(HUNIT hUnit, int32_t nState)
{
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    if (ptList == nullptr)
    {
        return false;
    }
    StatsDetachList(hUnit, ptList);
    StatsFreeList(ptList);
    return true;
}
