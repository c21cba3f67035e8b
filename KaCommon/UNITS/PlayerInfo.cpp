// The player info record of player units and its skill slots.
#include "KaCommon/UNITS/PlayerInfo.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/SKILLS/Skills.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

// The level whose portal bit every new player has.
constexpr uint32_t sgcSwitchTaken = 0xFFFFFFFF;

// The pair that stands for no skill: id 0 with the owner value of an own skill. It answers for
// units that are not players, fills a slot when there is no current skill, and resets a stored
// slot.
const SPLAYERSKILLSLOT sgcNoSkill = {0, PLAYER_OWN_SKILL};

// The null check comes first because the type test reads through the handle.
void sPlayerInfoCheckPlayer(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    if (hUnit->eType != UNIT_PLAYER)
    {
        PaluAssertFail("ptUnit->eType == UNIT_PLAYER", __FILE__, __LINE__);
    }
}

// The record of a player; null for null and other units. A player without
// its record fails "ptInfo".
SPLAYERINFO* sPlayerInfoOf(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_PLAYER)
    {
        return nullptr;
    }
    SPLAYERINFO* ptInfo = hUnit->uTypeData.ptPlrInfo;
    PALU_ASSERT(ptInfo);
    return ptInfo;
}

// The strict counterpart of sPlayerInfoOf: a null handle, another unit type and a missing record
// each raise an assertion instead of giving null.
SPLAYERINFO& sPlayerInfoChecked(HUNIT hUnit)
{
    sPlayerInfoCheckPlayer(hUnit);
    SPLAYERINFO* ptInfo = hUnit->uTypeData.ptPlrInfo;
    PALU_ASSERT(ptInfo);
    return *ptInfo;
}

// Turns a skill handle into the two values a slot keeps, so the record holds no pointer into the
// skill list.
SPLAYERSKILLSLOT sPlayerInfoSkillSlot(HSKILL hSkill)
{
    if (hSkill == nullptr)
    {
        return sgcNoSkill;
    }
    return {SkillsGetType(hSkill, __FILE__, __LINE__), SkillsGetOwnerItemId(hSkill)};
}

// Stores the unit's current skill of one hand in a slot of its record.
void sPlayerInfoStoreSkill(HUNIT hUnit, SPLAYERSKILLSLOT SPLAYERINFO::*pSlot, HSKILL (*pfnGetSkill)(HUNIT))
{
    // The member pointer picks the slot and the function pointer picks the hand, which lets one
    // body serve all four store functions.
    SPLAYERINFO* ptInfo = sPlayerInfoOf(hUnit);
    if (ptInfo != nullptr)
    {
        // A player without a skill list has no current skill.
        ptInfo->*pSlot = sPlayerInfoSkillSlot(hUnit->ptSkillList != nullptr ? pfnGetSkill(hUnit) : nullptr);
    }
}

// Each output is tested on its own, so a caller may ask for just the skill id or just the owner.
void sPlayerInfoWriteSlot(const SPLAYERSKILLSLOT& tSlot, int32_t* pnSkillId, uint32_t* pdwOwnerId)
{
    if (pnSkillId != nullptr)
    {
        *pnSkillId = tSlot.nSkillId;
    }
    if (pdwOwnerId != nullptr)
    {
        *pdwOwnerId = tSlot.dwOwnerId;
    }
}

void sPlayerInfoGetSlot(HUNIT hUnit, SPLAYERSKILLSLOT SPLAYERINFO::*pSlot, int32_t* pnSkillId,
                        uint32_t* pdwOwnerId)
{
    const SPLAYERINFO* ptInfo = sPlayerInfoOf(hUnit);
    // A unit that is not a player still gets its outputs written, with 0 and 0xFFFFFFFF, so
    // callers need not preset them.
    sPlayerInfoWriteSlot(ptInfo != nullptr ? ptInfo->*pSlot : sgcNoSkill, pnSkillId, pdwOwnerId);
}

// Stores the values exactly as given; neither the skill id nor the owner is checked against the
// unit's skills.
void sPlayerInfoSetSlot(HUNIT hUnit, SPLAYERSKILLSLOT SPLAYERINFO::*pSlot, int32_t nSkillId,
                        uint32_t dwOwnerId)
{
    SPLAYERINFO* ptInfo = sPlayerInfoOf(hUnit);
    if (ptInfo != nullptr)
    {
        ptInfo->*pSlot = {nSkillId, dwOwnerId};
    }
}

// Reads one slot and resets another. With a switch slot of {54, 0xFFFFFFFF} and a stored slot of
// {36, 12}, the outputs become 54 and 0xFFFFFFFF and the stored slot becomes {0, 0xFFFFFFFF}. The
// switch slot itself keeps its value, so a second call answers the same.
void sPlayerInfoTakeSwitchSkill(HUNIT hUnit, SPLAYERSKILLSLOT SPLAYERINFO::*pSwitch,
                                SPLAYERSKILLSLOT SPLAYERINFO::*pStored, int32_t* pnSkillId,
                                uint32_t* pdwOwnerId)
{
    SPLAYERINFO* ptInfo = sPlayerInfoOf(hUnit);
    if (ptInfo == nullptr)
    {
        sPlayerInfoWriteSlot(sgcNoSkill, pnSkillId, pdwOwnerId);
        return;
    }
    sPlayerInfoWriteSlot(ptInfo->*pSwitch, pnSkillId, pdwOwnerId);
    ptInfo->*pStored = sgcNoSkill;
    // The weapon id and its companion value are shared by both hands, so taking either hand's
    // skill resets them. UnitSetSwitchWeaponId overwrites this mark with an item id or 0.
    ptInfo->dwSwitchWeaponId = sgcSwitchTaken;
    ptInfo->nSwitchWeaponExtra = 0;
}

} // namespace

uint32_t UnitAllocPlayerInfo(HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    // An existing record must be freed first; storing a new pointer over it would lose the old
    // record and all it owns.
    if (ptUnit->uTypeData.ptPlrInfo != nullptr)
    {
        PaluAssertFail("ptUnit->uTypeData.ptPlrInfo == NULL", __FILE__, __LINE__);
    }
    // The record, quest records and waypoint histories all come from the unit's pool.
    // UnitFreePlayerInfo takes its pool as an argument, so it has to be given this same one.
    auto* ptInfo = static_cast<SPLAYERINFO*>(
        PaluAllocPoolMemory(ptUnit->hPool, sizeof(SPLAYERINFO), __FILE__, __LINE__));
    PALU_ASSERT(ptInfo);
    *ptInfo = SPLAYERINFO{};
    // The record has just been zeroed, so the skill slots start as {0, 0}, which differs from the
    // no-skill pair {0, 0xFFFFFFFF} until something is stored in them.
    for (int nDifficulty = 0; nDifficulty < NUM_PLAYER_DIFFICULTIES; ++nDifficulty)
    {
        ptInfo->ptQuestRecord[nDifficulty] = QuestRecordAlloc(ptUnit->hPool);
        ptInfo->ptWaypointHistory[nDifficulty] = WaypointAlloc(ptUnit->hPool);
    }
    ptInfo->dwPortalLevelMask = DungeonGetPortalLevelBit(LEVEL_HEARTHOLD);
    ptInfo->bBusy = 0;
    // The record is attached only once its histories and mask are filled in, so the unit never
    // points at a half-built one.
    ptUnit->uTypeData.ptPlrInfo = ptInfo;
    // The game server's hook for a new player info does nothing.
    return ptInfo->dwPortalLevelMask;
}

void UnitFreePlayerInfo(HPALUPOOL hPool, HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    PALU_ASSERT(ptUnit->uTypeData.ptPlrInfo);
    SPLAYERINFO* ptInfo = ptUnit->uTypeData.ptPlrInfo;
    // What the record owns goes before the record, because the pointers to it are stored inside.
    for (int nDifficulty = 0; nDifficulty < NUM_PLAYER_DIFFICULTIES; ++nDifficulty)
    {
        QuestRecordFree(hPool, ptInfo->ptQuestRecord[nDifficulty]);
        WaypointFree(hPool, ptInfo->ptWaypointHistory[nDifficulty]);
    }
    // Takes updates off the front until the chain is empty; ptPartyUpdates always names the first
    // one not yet freed.
    while (ptInfo->ptPartyUpdates != nullptr)
    {
        // The successor is saved first, as it cannot be read from a freed update.
        SPARTYUPDATE* ptNext = ptInfo->ptPartyUpdates->ptNext;
        PaluFreePoolMemory(hPool, ptInfo->ptPartyUpdates, __FILE__, __LINE__);
        ptInfo->ptPartyUpdates = ptNext;
    }
    PaluFreePoolMemory(hPool, ptInfo, __FILE__, __LINE__);
    // Emptying the type data removes the dangling pointer and lets UnitAllocPlayerInfo pass its
    // check that no record exists.
    ptUnit->uTypeData.pData = nullptr;
}

void UnitSetPlayerName(HUNIT hUnit, const char* szName)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    PALU_ASSERT(ptUnit->uTypeData.ptPlrInfo);
    sPlayerInfoCheckPlayer(ptUnit);
    TesselCopyString(ptUnit->uTypeData.ptPlrInfo->szName, szName != nullptr ? szName : "", PLAYER_NAME_SIZE);
}

// Only the unit type is asserted, so callers must be ready for a null record;
// UnitGetPlayerInfoChecked is the one that insists on it.
SPLAYERINFO* UnitGetPlayerInfo(HUNIT hUnit)
{
    sPlayerInfoCheckPlayer(hUnit);
    return hUnit->uTypeData.ptPlrInfo;
}

SPLAYERINFO* UnitGetPlayerInfoChecked(HUNIT hUnit)
{
    sPlayerInfoCheckPlayer(hUnit);
    PALU_ASSERT(hUnit->uTypeData.ptPlrInfo);
    return hUnit->uTypeData.ptPlrInfo;
}

// Replaces the whole mask instead of adding to it. To add bit 2 to a mask of 0x1, read it with
// UnitGetPortalLevelMask and write back 0x5.
void UnitSetPortalLevelMask(HUNIT hUnit, uint32_t dwMask)
{
    sPlayerInfoChecked(hUnit).dwPortalLevelMask = dwMask;
}

uint32_t UnitGetPortalLevelMask(HUNIT hUnit)
{
    return sPlayerInfoChecked(hUnit).dwPortalLevelMask;
}

// Captures whatever skill is current at the moment of the call, so it must run before the right
// skill is changed.
void UnitStoreRightSkill(HUNIT hUnit)
{
    sPlayerInfoStoreSkill(hUnit, &SPLAYERINFO::tStoredRight, &UnitGetRightSkill);
}

void UnitStoreLeftSkill(HUNIT hUnit)
{
    sPlayerInfoStoreSkill(hUnit, &SPLAYERINFO::tStoredLeft, &UnitGetLeftSkill);
}

// Reads the same current right skill as UnitStoreRightSkill; only the destination slot differs.
void UnitStoreSwitchRightSkill(HUNIT hUnit)
{
    sPlayerInfoStoreSkill(hUnit, &SPLAYERINFO::tSwitchRight, &UnitGetRightSkill);
}

void UnitStoreSwitchLeftSkill(HUNIT hUnit)
{
    sPlayerInfoStoreSkill(hUnit, &SPLAYERINFO::tSwitchLeft, &UnitGetLeftSkill);
}

void UnitGetStoredRightSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId)
{
    sPlayerInfoGetSlot(hUnit, &SPLAYERINFO::tStoredRight, pnSkillId, pdwOwnerId);
}

void UnitGetStoredLeftSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId)
{
    sPlayerInfoGetSlot(hUnit, &SPLAYERINFO::tStoredLeft, pnSkillId, pdwOwnerId);
}

void UnitGetSwitchRightSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId)
{
    sPlayerInfoGetSlot(hUnit, &SPLAYERINFO::tSwitchRight, pnSkillId, pdwOwnerId);
}

void UnitGetSwitchLeftSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId)
{
    sPlayerInfoGetSlot(hUnit, &SPLAYERINFO::tSwitchLeft, pnSkillId, pdwOwnerId);
}

// Unlike UnitStoreSwitchRightSkill, this takes the id and owner from the caller and does not look
// at the current skill.
void UnitSetSwitchRightSkill(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId)
{
    sPlayerInfoSetSlot(hUnit, &SPLAYERINFO::tSwitchRight, nSkillId, dwOwnerId);
}

void UnitSetSwitchLeftSkill(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId)
{
    sPlayerInfoSetSlot(hUnit, &SPLAYERINFO::tSwitchLeft, nSkillId, dwOwnerId);
}

// Read the switch weapon id before this call if it is still needed; afterwards
// UnitGetSwitchWeaponId gives 0xFFFFFFFF.
void UnitTakeSwitchRightSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId)
{
    sPlayerInfoTakeSwitchSkill(hUnit, &SPLAYERINFO::tSwitchRight, &SPLAYERINFO::tStoredRight, pnSkillId,
                               pdwOwnerId);
}

// Calling this after the right-hand version repeats the weapon reset without further effect, but
// only this one clears the stored left skill.
void UnitTakeSwitchLeftSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId)
{
    sPlayerInfoTakeSwitchSkill(hUnit, &SPLAYERINFO::tSwitchLeft, &SPLAYERINFO::tStoredLeft, pnSkillId,
                               pdwOwnerId);
}

void UnitSetSwitchWeaponId(HUNIT hUnit, HUNIT hWeapon)
{
    SPLAYERINFO* ptInfo = sPlayerInfoOf(hUnit);
    if (ptInfo == nullptr)
    {
        return;
    }
    // A null weapon is a legal argument meaning none, so the item check is skipped for it.
    if (hWeapon != nullptr && UnitGetType(hWeapon) != UNIT_ITEM)
    {
        PaluAssertFail("UnitGetType (hWeapon) == UNIT_ITEM", __FILE__, __LINE__);
    }
    ptInfo->dwSwitchWeaponId = hWeapon != nullptr ? UnitGetId(hWeapon) : 0;
}

// Stricter than its setter: a null handle or a unit of another type asserts here, while
// UnitSetSwitchWeaponId just returns.
uint32_t UnitGetSwitchWeaponId(HUNIT hUnit)
{
    return sPlayerInfoChecked(hUnit).dwSwitchWeaponId;
}

void UnitSetPendingInteract(HUNIT hUnit, int32_t nAction, int32_t nTargetType, uint32_t dwTargetId)
{
    // The tests are spelled out instead of using sPlayerInfoOf, which would assert on a player
    // without a record; here that case is quietly ignored.
    if (hUnit == nullptr || hUnit->eType != UNIT_PLAYER || hUnit->uTypeData.ptPlrInfo == nullptr)
    {
        return;
    }
    SPLAYERINFO* ptInfo = hUnit->uTypeData.ptPlrInfo;
    // There is room for one interaction only, so a new call overwrites the action and target of an
    // earlier one still pending.
    ptInfo->bPendingInteract = 1;
    ptInfo->nPendingAction = nAction;
    ptInfo->nPendingTargetType = nTargetType;
    ptInfo->dwPendingTargetId = dwTargetId;
}
