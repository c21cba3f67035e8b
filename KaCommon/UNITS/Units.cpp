// The unit record: allocation and release from the game's pool, the static
// position record, owner and hit-by records, and the accessors that act on
// the record as a whole.
#include "KaCommon/UNITS/Units.h"

#include <utility>

#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"

namespace
{

constexpr uint32_t sgcNoUnitId = 0xFFFFFFFF;

} // namespace

// ---------------------------------------------------------------------------
// Allocation and release
// ---------------------------------------------------------------------------

HUNIT UnitAllocRecord(HPALUPOOL hPool, int32_t eType)
{
    auto* ptUnit = static_cast<SUNIT*>(PaluAllocPoolMemory(hPool, sizeof(SUNIT), __FILE__, __LINE__));
    if (ptUnit == nullptr)
    {
        return nullptr;
    }
    // The record remembers its pool because later work on the unit goes back to it:
    // UnitFreeRecord, UnitAllocStaticPath, UnitFreeStaticPath and the owner list in
    // UnitSetOwnerTypeAndId all read hPool from here.
    ptUnit->hPool = hPool;
    ptUnit->eType = static_cast<UNITTYPE>(eType);
    if (eType == UNIT_MONSTER)
    {
        ptUnit->uTypeData.ptMonsterData =
            static_cast<SMONSTERDATA*>(PaluAllocPoolMemory(hPool, sizeof(SMONSTERDATA), __FILE__, __LINE__));
    }
    return ptUnit;
}

// Releases what hangs on the record before the record itself, since each step still reads the
// unit. The static position record is not released in this body; UnitFreeStaticPath does that and
// needs the unit's pool, so it has to run first.
void UnitFreeRecord(HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    if (ptUnit == nullptr)
    {
        return;
    }
    StatsFreeUnitList(ptUnit);
    SkillsFreeList(ptUnit);
    // The type decides whether ptMonsterData may be read, so eType must keep its value until this
    // block is done. The name goes before the data because its pointer is stored there.
    if (ptUnit->eType == UNIT_MONSTER && ptUnit->uTypeData.ptMonsterData != nullptr)
    {
        // The name set by MonsterSetName lives in the same pool.
        PaluFreePoolMemory(ptUnit->hPool, ptUnit->uTypeData.ptMonsterData->pwszName, __FILE__, __LINE__);
        PaluFreePoolMemory(ptUnit->hPool, ptUnit->uTypeData.ptMonsterData, __FILE__, __LINE__);
        ptUnit->uTypeData.ptMonsterData = nullptr;
    }
    ptUnit->eType = NUM_UNITTYPE;
    ptUnit->dwUnitId = sgcNoUnitId;
    PaluFreePoolMemory(ptUnit->hPool, ptUnit, __FILE__, __LINE__);
}

// Calling this again is harmless: a unit that already has a static position record keeps it,
// contents included.
void UnitAllocStaticPath(HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (ptUnit->ptStaticPath != nullptr)
    {
        return;
    }
    ptUnit->ptStaticPath = static_cast<SSTATICPATH*>(
        PaluAllocPoolMemory(ptUnit->hPool, sizeof(SSTATICPATH), __FILE__, __LINE__));
}

void UnitFreeStaticPath(HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (ptUnit->ptStaticPath != nullptr)
    {
        PaluFreePoolMemory(ptUnit->hPool, ptUnit->ptStaticPath, __FILE__, __LINE__);
    }
}

// ---------------------------------------------------------------------------
// Accessors of the whole record
// ---------------------------------------------------------------------------

void UnitSetExtraData(HUNIT hUnit, void* pData)
{
    PALU_ASSERT(hUnit);
    hUnit->pExtraData = pData;
}

void* UnitGetExtraData(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    return hUnit->pExtraData;
}

// Reading the id also clears it, so a second call returns 0 until a new id is stored.
uint32_t UnitTakeInteractUnitId(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    return std::exchange(hUnit->dwInteractUnitId, 0u);
}

void UnitSetUpdateFlags(HUNIT hUnit, BOOL bOn)
{
    if (hUnit == nullptr)
    {
        return;
    }
    if (!bOn)
    {
        // Switching off clears this one bit; UNITFLAG2_UPDATEPLAYER and the unit's place on the
        // room's changed list stay as they are.
        hUnit->dwFlags2 &= ~UNITFLAG2_UPDATE;
        return;
    }
    // This may link nothing, for instance when the unit has no room, but the flags below are set
    // all the same.
    UnitMarkChanged(hUnit);
    hUnit->dwFlags2 |= UNITFLAG2_UPDATE;
    if (hUnit->eType == UNIT_PLAYER)
    {
        hUnit->dwFlags2 |= UNITFLAG2_UPDATEPLAYER;
    }
}

// With dwFlags 0x5 and dwBits 0x6, setting gives 0x7 and clearing gives 0x1. Do not clear
// UNITFLAG_ONCHANGEDLIST this way while the unit is still listed: the next UnitMarkChanged would
// link it a second time, and a unit at the head would then point to itself.
void UnitChangeFlags(HUNIT hUnit, uint32_t dwBits, BOOL bSet)
{
    if (hUnit != nullptr)
    {
        hUnit->dwFlags = bSet ? hUnit->dwFlags | dwBits : hUnit->dwFlags & ~dwBits;
    }
}

void UnitSetOwner(HUNIT hUnit, HUNIT hOwner)
{
    if (hUnit == nullptr)
    {
        return;
    }
    if (hOwner != nullptr)
    {
        UnitSetOwnerTypeAndId(hUnit, hOwner->eType, hOwner->dwUnitId);
        return;
    }
    hUnit->eOwnerType = 0;
    hUnit->dwOwnerId = 0;
    if (hUnit->ptStatList != nullptr)
    {
        StatsSetState(hUnit, STATE_OWNED, 0);
        if (SSTATLIST* ptOwnerList = StatsGetListByState(hUnit, STATE_OWNED))
        {
            // The list is detached before it is freed, so the unit keeps no link to released
            // memory.
            StatsDetachList(hUnit, ptOwnerList);
            StatsFreeList(ptOwnerList);
        }
    }
    hUnit->dwFlags2 &= ~UNITFLAG2_HASOWNER;
}

// The owner is kept as type and id, not as a pointer. A unit without a stat list gets just the two
// fields and the flag.
void UnitSetOwnerTypeAndId(HUNIT hUnit, int32_t eOwnerType, uint32_t dwOwnerId)
{
    if (hUnit == nullptr)
    {
        return;
    }
    hUnit->eOwnerType = eOwnerType;
    hUnit->dwOwnerId = dwOwnerId;
    if (hUnit->ptStatList != nullptr)
    {
        // The owner also travels as two stats of a list of the owner state.
        StatsSetState(hUnit, STATE_OWNED, 1);
        // An existing owner list is reused, so changing owners rewrites its two stats instead of
        // attaching another list.
        SSTATLIST* ptOwnerList = StatsGetListByState(hUnit, STATE_OWNED);
        if (ptOwnerList == nullptr)
        {
            ptOwnerList = StatsAllocList(hUnit->hPool, 0, 0, hUnit->eType, hUnit->dwUnitId);
            StatsSetListState(ptOwnerList, STATE_OWNED);
            StatsAttachList(hUnit, ptOwnerList, 1);
            // Looking the list up again shows whether attaching worked; if not, it still belongs
            // to this function, which must free it.
            if (StatsGetListByState(hUnit, STATE_OWNED) != ptOwnerList)
            {
                StatsFreeList(ptOwnerList); // the unit's list took no lists
                ptOwnerList = nullptr;
            }
        }
        StatsSetListStat(ptOwnerList, STAT_OWNER_TYPE, eOwnerType, 0);
        // The stat value is signed, so an id such as 0xFFFFFFFF is stored as -1; casting back to
        // uint32_t restores it.
        StatsSetListStat(ptOwnerList, STAT_OWNER_ID, static_cast<int32_t>(dwOwnerId), 0);
    }
    hUnit->dwFlags2 |= UNITFLAG2_HASOWNER;
}

// Type, id and flag change together; a null hitter clears all three.
void UnitSetHitBy(HUNIT hUnit, HUNIT hHitter)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (hHitter != nullptr)
    {
        ptUnit->eHitByType = hHitter->eType;
        ptUnit->dwHitById = hHitter->dwUnitId;
        ptUnit->dwFlags2 |= UNITFLAG2_HASHITBY;
        return;
    }
    ptUnit->eHitByType = 0;
    ptUnit->dwHitById = 0;
    ptUnit->dwFlags2 &= ~UNITFLAG2_HASHITBY;
}

uint8_t UnitGetStaticDirection(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (UnitIsStaticType(ptUnit->eType))
    {
        // A static unit without a position record reports direction 0, the same value a real
        // record may hold.
        return ptUnit->ptStaticPath != nullptr ? ptUnit->ptStaticPath->bDirection : 0;
    }
    return PathGetDirection(ptUnit->hPath);
}
