// Inactive units: storing the units of a released room and bringing them
// back when the room is active again.
#include "KaGame/UNIT/SUnitInactive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// The id that means "no unit". sAlloc zeroes a record, so sStoreMonster has to write this value
// itself, and it keeps an owner only when AIDetachOwnerLinks has replaced it.
constexpr uint32_t sgcNoId = 0xFFFFFFFF;

// Event kinds this file schedules or cancels.
constexpr int32_t sgcEventModeEnd = 1;
// Used for two things: sStoreMonster cancels a monster's events of this kind, and sRestoreWell
// schedules the refills of a well with the same number.
constexpr int32_t sgcEventAi = 2;
// The frame of this event is saved with a shrine by sStoreStatic and scheduled again by
// sRestoreObject.
constexpr int32_t sgcEventShrine = 5;

// Unit flag bits read when a unit is released.
constexpr uint32_t sgcFlagPet = 0x80000000;
// Keeps a monster out of the store in sReleaseMonster, unless its nRestore value of 2 overrules
// that.
constexpr uint32_t sgcFlagNoStore = 0x200;
// Survives storing only through dwAiValueB bit 1 together with INACTIVE_AI_MARKER;
// sRestoreMonsterState does not copy it from the saved flags.
constexpr uint32_t sgcFlagAiMarkA = 0x4000000;
// Comes back by two ways: bit 2 of dwAiValueB under the marker, and the saved dwFlags in
// sRestoreMonsterState.
constexpr uint32_t sgcFlagAiMarkB = 0x20000;
constexpr uint32_t sgcFlag2Restored = 0x200;
// Set on a restored monster. UNITFLAG_PRESETB makes sLevelSaves answer true, so a monster that
// came back once counts as worth saving at its next release, even on a level that does not save
// monsters.
constexpr uint32_t sgcRestoredFlags = UNITFLAG_PRESET | UNITFLAG_PRESETB;
// A bit of the object's bSpecialFlags, not of dwFlags; sReleaseObject frees such an object without
// a record.
constexpr uint8_t sgcSpecialNoStore = 0x02;

constexpr int32_t sgcShrineSubClass = 0x1;
constexpr int32_t sgcWellSubClass = 0x20;

// Monster classes with stored AI values.

constexpr uint32_t sgcSpawnFlags = 0x62;
// Differs from sgcSpawnFlags by the bit 0x8 alone (0x62 | 0x8 = 0x6A); chosen for records with
// INACTIVEFLAG_FLAGSEX.
constexpr uint32_t sgcSpawnFlagsEx = 0x6A;
constexpr uint32_t sgcSpawnFlying = 0x80;
// The option value of the second spawn attempt in sSpawnStored, where the other attempts pass -1.
constexpr int32_t sgcSpawnReach = 5;
constexpr uint32_t sgcWalkBlockMask = 0x3C01;

// The two component bytes of the monster data that classes 311 and 312 keep
// across storing.
constexpr int sgcKeptComponent = 10;

// Points at component 10, so index 1 of the result is component 11. Null for a unit without
// monster data, which both callers test before they read or write.
uint8_t* sMonsterBytes(HUNIT hUnit)
{
    SMONSTERDATA* ptData = hUnit->uTypeData.ptMonsterData;
    return ptData != nullptr ? &ptData->abComponents[sgcKeptComponent] : nullptr;
}

// Answers the address of the act's list head rather than the head itself, so callers can insert or
// unlink the first room record through the same kind of link as a later one. The act must lie in 0
// to SRV_NUM_ACTS - 1, since it indexes the array directly.
SINACTIVEROOM** sActList(SGAMEDATA* ptGame, int32_t nAct)
{
    PALU_ASSERT_TEXT(nAct >= 0 && nAct < SRV_NUM_ACTS, "nAct < NUM_ACTS");
    return reinterpret_cast<SINACTIVEROOM**>(&ptGame->ptInactiveUnits[nAct]);
}

// Answers a zeroed block, and the store code counts on that: fields it leaves out read as 0 or
// null. nBytes may exceed sizeof(T) when data follows the record, as the item stream does.
template <typename T> T* sAlloc(SGAMEDATA* ptGame, size_t nBytes = sizeof(T))
{
    void* pBlock = SrvAllocGameMemory(ptGame, nBytes, __LINE__);
    PALU_ASSERT_TEXT(pBlock != nullptr, "ptInactive");
    std::memset(pBlock, 0, nBytes);
    return static_cast<T*>(pBlock);
}

// The record of the act for an origin; made (in x order, descending) when
// bCreate and missing.
SINACTIVEROOM* sFindRoom(SGAMEDATA* ptGame, int32_t nAct, int32_t nX, int32_t nY, bool bCreate)
{
    // The list runs from high x to low x, so the walk may stop at the first smaller x. With rooms
    // at x 40, 30 and 10, a search for 20 stops at the link to 10, and a new record goes in there,
    // between 30 and 10. Rooms that share an x are told apart by y and need no order among
    // themselves.
    SINACTIVEROOM** pptLink = sActList(ptGame, nAct);
    while (*pptLink != nullptr && (*pptLink)->nX >= nX)
    {
        if ((*pptLink)->nX == nX && (*pptLink)->nY == nY)
        {
            return *pptLink;
        }
        pptLink = &(*pptLink)->ptNext;
    }
    if (!bCreate)
    {
        return nullptr;
    }
    SINACTIVEROOM* ptRoom = sAlloc<SINACTIVEROOM>(ptGame);
    ptRoom->nX = nX;
    ptRoom->nY = nY;
    // pptLink still points at the link where the walk stopped, which may be the list head, so
    // these two writes keep the descending order that the early stop depends on.
    ptRoom->ptNext = *pptLink;
    *pptLink = ptRoom;
    return ptRoom;
}

// Goes from the room to its level and from the level to the act, the index that sActList takes.
int32_t sRoomAct(HROOM hRoom)
{
    return DrlgGetActNum(DungeonGetRoomLevelId(hRoom));
}

// The room's origin is the key, not the room handle: SUnitInactiveRestoreRoom looks the record up
// by the same two coordinates when the place is active again, whatever handle it then has.
SINACTIVEROOM* sFindRoomOf(SGAMEDATA* ptGame, HROOM hRoom, bool bCreate)
{
    PALU_ASSERT_TEXT(hRoom != nullptr, "hRoom");
    return sFindRoom(ptGame, sRoomAct(hRoom), hRoom->tCoords.nX, hRoom->tCoords.nY, bCreate);
}

// Compares addresses and leaves the record itself allocated; a record that is not on the list
// changes nothing.
void sUnlinkRoom(SGAMEDATA* ptGame, int32_t nAct, SINACTIVEROOM* ptRoom)
{
    for (SINACTIVEROOM** pptLink = sActList(ptGame, nAct); *pptLink != nullptr; pptLink = &(*pptLink)->ptNext)
    {
        if (*pptLink == ptRoom)
        {
            *pptLink = ptRoom->ptNext;
            return;
        }
    }
}

// Frees the record with what it still holds. Whoever hands the minion list on must clear ptMinions
// first, as sRestoreMonsterState does, or the list would be freed under its new holder.
void sFreeMonsterRecord(SGAMEDATA* ptGame, SINACTIVEUNIT* ptRecord, bool bMinions)
{
    if (bMinions && ptRecord->ptMinions != nullptr)
    {
        AIFreeMinionList(ptGame, ptRecord->ptMinions);
    }
    if (ptRecord->ptNpcScript != nullptr)
    {
        PresetFreeUnitList(ptGame->hMemPool, ptRecord->ptNpcScript);
    }
    SrvFreeGameMemory(ptGame, ptRecord, __LINE__);
}

// Fits item and static records, which own no further blocks: an item's stream lies in the same
// allocation as its record. Monster records can own lists and go through sFreeMonsterRecord
// instead.
template <typename T> void sFreeChain(SGAMEDATA* ptGame, T* ptFirst)
{
    while (ptFirst != nullptr)
    {
        // Read before the free, because the link lies inside the block that is given back.
        T* ptNext = ptFirst->ptNext;
        SrvFreeGameMemory(ptGame, ptFirst, __LINE__);
        ptFirst = ptNext;
    }
}

// Does not unlink the room; the caller must have taken it off the act's list already.
void sFreeRoomRecord(SGAMEDATA* ptGame, SINACTIVEROOM* ptRoom)
{
    sFreeChain(ptGame, ptRoom->ptOthers);
    sFreeChain(ptGame, ptRoom->ptItems);
    for (SINACTIVEUNIT* ptUnit = ptRoom->ptMonsters; ptUnit != nullptr;)
    {
        SINACTIVEUNIT* ptNext = ptUnit->ptNext;
        sFreeMonsterRecord(ptGame, ptUnit, true);
        ptUnit = ptNext;
    }
    SrvFreeGameMemory(ptGame, ptRoom, __LINE__);
}

// Any one of the three flags is enough. Storing and restoring both ask this, so the same monsters
// that give up their home command and script get them back. A missing row answers false.
bool sIsNpcLike(const SMONSTERSTATS* ptRow)
{
    return ptRow != nullptr && (DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NPC) ||
                                DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTERACT) ||
                                DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTOWN));
}

// Two classes by number and one super unique by its id; the id is read only once the super unique
// flag is known to be set.
bool sIsGuard(HUNIT hUnit)
{
    return UnitGetClass(hUnit) == MONSTER_DROWNED_MATRON || UnitGetClass(hUnit) == MONSTER_ASH_LORD ||
           (MonsterTestFlags(hUnit, MONFLAG_SUPERUNIQUE) &&
            MonsterGetSuperUniqueId(hUnit) == SUPERUNIQUE_WARDEN_06);
}

// The class-specific values a monster's AI keeps across storing.
void sStoreAiValues(SGAMEDATA* ptGame, HUNIT hUnit, SINACTIVEUNIT* ptRecord)
{
    // dwAiValueA and dwAiValueB are one pair shared by all the cases in this method, and a later
    // case overwrites an earlier one. The two flag marks come first and so give way to a home
    // command or a class value.
    if ((hUnit->dwFlags & sgcFlagAiMarkA) != 0)
    {
        ptRecord->dwAiValueA = INACTIVE_AI_MARKER;
        ptRecord->dwAiValueB |= 1;
    }
    if ((hUnit->dwFlags & sgcFlagAiMarkB) != 0)
    {
        ptRecord->dwAiValueA = INACTIVE_AI_MARKER;
        ptRecord->dwAiValueB |= 2;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    if (sIsNpcLike(ptRow))
    {
        // The home command is kept only when its first argument is not 0, so an unset one leaves
        // the pair as it was. The guard case further down has no such test.
        const SAICOMMAND* ptCommand = AIGetCommand(ptGame, hUnit, AI_COMMAND_HOME, 0);
        if (ptCommand != nullptr && ptCommand->anArgs[0] != 0)
        {
            ptRecord->dwAiValueA = static_cast<uint32_t>(ptCommand->anArgs[0]);
            ptRecord->dwAiValueB = static_cast<uint32_t>(ptCommand->anArgs[1]);
        }
        if (SPRESETPATH** pptSlot = AIGetNpcScriptSlot(hUnit); pptSlot != nullptr)
        {
            // Moves the NPC script from the AI slot to the record, since the unit is about to go;
            // sRestoreAiValues moves it the other way, and sFreeMonsterRecord frees one that was
            // not handed back.
            PresetTakeList(pptSlot, &ptRecord->ptNpcScript);
        }
    }
    if (sIsGuard(hUnit))
    {
        if (const SAICOMMAND* ptCommand = AIGetCommand(ptGame, hUnit, AI_COMMAND_HOME, 0);
            ptCommand != nullptr)
        {
            ptRecord->dwAiValueA = static_cast<uint32_t>(ptCommand->anArgs[0]);
            ptRecord->dwAiValueB = static_cast<uint32_t>(ptCommand->anArgs[1]);
        }
    }
    const int32_t nBaseId = ptRow != nullptr ? ptRow->nBaseId : -1;
    // Two bases keep an AI parameter: the column hatchling's third, the
    // summit herald's first.
    if (nBaseId == MONSTER_COLUMN_HATCHLING)
    {
        ptRecord->dwAiValueA = static_cast<uint32_t>(AIGetParam(hUnit, 3));
    }
    if (nBaseId == MONSTER_SUMMIT_HERALD)
    {
        ptRecord->dwAiValueA = static_cast<uint32_t>(AIGetParam(hUnit, 1));
    }
    if (UnitGetClass(hUnit) == MONSTER_PATCHWORK_TWINS || UnitGetClass(hUnit) == MONSTER_PATCHWORK_BRUTE)
    {
        const uint8_t* pbBytes = sMonsterBytes(hUnit);
        ptRecord->dwAiValueA = pbBytes != nullptr ? pbBytes[0] : 0;
    }
}

// The counterpart of sStoreAiValues, and it must ask the same class questions: the pair carries no
// note of which case wrote it, apart from INACTIVE_AI_MARKER. A new case has to be added to both
// methods.
void sRestoreAiValues(SGAMEDATA* ptGame, HUNIT hUnit, SINACTIVEUNIT* ptRecord)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    if (sIsNpcLike(ptRow))
    {
        // A pair of zeros means that nothing was stored, so the command the fresh monster already
        // has is left alone.
        if (ptRecord->dwAiValueA != 0 || ptRecord->dwAiValueB != 0)
        {
            if (SAICOMMAND* ptCommand = AIGetCommand(ptGame, hUnit, AI_COMMAND_HOME, 0); ptCommand != nullptr)
            {
                ptCommand->anArgs[0] = static_cast<int32_t>(ptRecord->dwAiValueA);
                ptCommand->anArgs[1] = static_cast<int32_t>(ptRecord->dwAiValueB);
                ptCommand->anArgs[2] = 0;
            }
        }
        if (SPRESETPATH** pptSlot = AIGetNpcScriptSlot(hUnit); pptSlot != nullptr)
        {
            PresetTakeList(&ptRecord->ptNpcScript, pptSlot);
        }
    }
    if (sIsGuard(hUnit) && (ptRecord->dwAiValueA != 0 || ptRecord->dwAiValueB != 0))
    {
        if (SAICOMMAND* ptCommand = AIGetCommand(ptGame, hUnit, AI_COMMAND_HOME, 0); ptCommand != nullptr)
        {
            ptCommand->anArgs[0] = static_cast<int32_t>(ptRecord->dwAiValueA);
            ptCommand->anArgs[1] = static_cast<int32_t>(ptRecord->dwAiValueB);
        }
    }
    const int32_t nBaseId = ptRow != nullptr ? ptRow->nBaseId : -1;
    if (nBaseId == MONSTER_COLUMN_HATCHLING)
    {
        AISetParam(hUnit, 3, static_cast<int32_t>(ptRecord->dwAiValueA));
    }
    if (nBaseId == MONSTER_SUMMIT_HERALD)
    {
        AISetParam(hUnit, 1, static_cast<int32_t>(ptRecord->dwAiValueA));
    }
    if (uint8_t* pbBytes = sMonsterBytes(hUnit); pbBytes != nullptr)
    {
        // One byte was stored, and this class gets it in both components: a stored 3 comes back as
        // 3 and 3. The other class takes it in the first component only.
        if (UnitGetClass(hUnit) == MONSTER_PATCHWORK_TWINS)
        {
            pbBytes[0] = static_cast<uint8_t>(ptRecord->dwAiValueA);
            pbBytes[1] = static_cast<uint8_t>(ptRecord->dwAiValueA);
        }
        else if (UnitGetClass(hUnit) == MONSTER_PATCHWORK_BRUTE)
        {
            pbBytes[0] = static_cast<uint8_t>(ptRecord->dwAiValueA);
        }
    }
    // The marker says that dwAiValueB holds bits: 1 for the A mark, 2 for the B mark, 3 for both.
    if (ptRecord->dwAiValueA == INACTIVE_AI_MARKER)
    {
        if ((ptRecord->dwAiValueB & 1) != 0)
        {
            hUnit->dwFlags |= sgcFlagAiMarkA;
        }
        if ((ptRecord->dwAiValueB & 2) != 0)
        {
            hUnit->dwFlags |= sgcFlagAiMarkB;
        }
    }
}

// Covers the dying monster as well as the one already dead; both are stored with INACTIVEFLAG_DEAD
// and come back in MONMODE_DEAD, so a death is not played again.
bool sIsMonsterDeadMode(HUNIT hUnit)
{
    return UnitGetMode(hUnit) == MONMODE_DEATH || UnitGetMode(hUnit) == MONMODE_DEAD;
}

void sFreeCurses(HUNIT hUnit)
{
    // States are packed 32 to a word, so this is the upper bound of state numbers; with 6 words
    // the loop would run from 0 to 191.
    const int32_t nStates = StatsGetStateDwordCount() * 32;
    for (int32_t nState = 0; nState < nStates; ++nState)
    {
        if (!StatsIsCurseState(nState) || !StatsGetState(hUnit, nState))
        {
            continue;
        }
        if (SSTATLIST* ptList = StatsGetListByState(hUnit, nState); ptList != nullptr)
        {
            // The list is taken off the unit before it is freed, so the unit is not left pointing
            // at freed memory.
            StatsDetachList(hUnit, ptList);
            StatsFreeList(ptList);
        }
    }
}

// Copies what is needed to make the monster again into a record at the head of its room's chain.
// It does not free the unit, but it does strip it: curses, AI events, script and owner links are
// gone afterwards, so the caller must free or park it. A monster without a room gets no record, as
// there is no place to file it under.
void sStoreMonster(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr)
    {
        return;
    }
    sFreeCurses(hUnit);
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventAi, 0);
    SINACTIVEROOM* ptRoom = sFindRoomOf(ptGame, hRoom, true);
    SINACTIVEUNIT* ptRecord = sAlloc<SINACTIVEUNIT>(ptGame);
    // Must be written by hand: the zero that sAlloc leaves would read as the id of a real owner.
    ptRecord->dwOwnerId = sgcNoId;
    ptRecord->nX = UnitGetPosX(hUnit);
    ptRecord->nY = UnitGetPosY(hUnit);
    ptRecord->nClass = UnitGetClass(hUnit);
    ptRecord->nAiState = AIGetState(SUnitGetAiControl(hUnit));
    // sRestoreMonsterState measures the time away from this frame to decide whether the monster
    // comes back healed.
    ptRecord->dwFrameStored = ptGame->dwFrame;
    ptRecord->wNameSeed = MonsterGetNameSeed(hUnit);
    sStoreAiValues(ptGame, hUnit, ptRecord);

    uint32_t dwRecord = 0;
    if (MonsterTestFlags(hUnit, MONFLAG_UNIQUE))
    {
        dwRecord |= INACTIVEFLAG_UNIQUE;
        QUESTSUnitDeactivated(ptGame, hUnit);
    }
    dwRecord |= MonsterTestFlags(hUnit, MONFLAG_CHAMPION) ? INACTIVEFLAG_CHAMPION : 0;
    dwRecord |= sIsMonsterDeadMode(hUnit) ? INACTIVEFLAG_DEAD : 0;
    dwRecord |= MonsterTestFlags(hUnit, MONFLAG_MINION) ? INACTIVEFLAG_MINION : 0;
    dwRecord |= MonsterTestFlagsEx(hUnit, MONFLAGEX_2) ? INACTIVEFLAG_FLAGSEX : 0;
    // Exactly one of the three side flags is set; any value other than neutral or good is filed as
    // evil.
    switch (StatsGetAlignment(hUnit))
    {
    case ALIGNMENT_NEUTRAL:
        dwRecord |= INACTIVEFLAG_NEUTRAL;
        break;
    case ALIGNMENT_GOOD:
        dwRecord |= INACTIVEFLAG_GOOD;
        break;
    default:
        dwRecord |= INACTIVEFLAG_EVIL;
        break;
    }
    // A monster still on a players' list must not get here. sReleaseMonster takes a live one off
    // its list first and normally drops a dead one.
    PALU_ASSERT_TEXT(hUnit->nTargetListNo >= TARGETS_PLAYER_LISTS,
                     "UnitGetTargetListNo (hUnit) >= TARGET_LISTNO_MAX_REGULAR");
    dwRecord |= hUnit->nTargetListNo != UNIT_NO_TARGET_LIST ? INACTIVEFLAG_TARGETLIST : 0;
    ptRecord->nTargetListNo = hUnit->nTargetListNo;
    if (MonsterTestFlags(hUnit, MONFLAG_SUPERUNIQUE))
    {
        dwRecord |= INACTIVEFLAG_SUPERUNIQUE;
        ptRecord->wSuperUniqueId = MonsterGetSuperUniqueId(hUnit);
    }
    ptRecord->nExperience = StatsGetUnitStat(hUnit, STAT_EXPERIENCE, 0);
    ptRecord->nMaxLife = StatsGetMaxLife(hUnit);
    ptRecord->nLife = StatsGetUnitStat(hUnit, STAT_LIFE, 0);
    ptRecord->nRegionIndex = MonsterGetRegionIndex(hUnit);
    if (const uint8_t* pbIds = MonsterGetModifierIds(hUnit); pbIds != nullptr)
    {
        std::copy_n(pbIds, INACTIVE_MODIFIER_IDS, ptRecord->abModifierIds);
    }

    // Preset to "no owner" so that the test below holds even if the call leaves them untouched.
    // The call also takes the minion list over, which from here on must end in the record or be
    // freed.
    uint32_t dwOwnerId = sgcNoId;
    int32_t eOwnerType = NUM_UNITTYPE;
    BOOL bFlagA = 0;
    BOOL bFlagB = 0;
    SAIMINIONNODE* ptMinions = nullptr;
    AIDetachOwnerLinks(hUnit, &dwOwnerId, &eOwnerType, &bFlagA, &bFlagB, &ptMinions);
    // Only a monster owner is kept, because sRestoreMonsterState attaches the stored id as a
    // UNIT_MONSTER.
    if (dwOwnerId != sgcNoId && eOwnerType == UNIT_MONSTER)
    {
        ptRecord->dwOwnerId = dwOwnerId;
        ptRecord->ptMinions = ptMinions;
        dwRecord |= bFlagA ? INACTIVEFLAG_OWNERFLAG_A : 0;
        dwRecord |= bFlagB ? INACTIVEFLAG_OWNERFLAG_B : 0;
    }
    else if (ptMinions != nullptr)
    {
        // A list the record does not keep would be lost.
        AIFreeMinionList(ptGame, ptMinions);
    }
    ptRecord->dwRecordFlags = dwRecord;
    ptRecord->dwUnitId = UnitGetId(hUnit);
    ptRecord->dwFlags = hUnit->dwFlags;
    // Carries UNITFLAG2_PARKED into the record, so a caller that parks the unit has to set the
    // flag before it stores; sRestoreMonster decides by this copy.
    ptRecord->dwFlags2 = hUnit->dwFlags2;
    ptRecord->ptNext = ptRoom->ptMonsters;
    ptRoom->ptMonsters = ptRecord;
}

// Writes the item with its socketed items; a stream that the first buffer
// cannot hold is written again into larger ones, so none is stored cut.
// Answers the bytes written, 0 when the item cannot be written at all.
uint32_t sWriteItem(HUNIT hItem, std::unique_ptr<uint8_t[]>& pbLarge, const uint8_t*& pbStream,
                    uint8_t* pbSmall)
{
    // A result of 0 means the item did not go into the buffer. The stack buffer is tried first so
    // that an ordinary item needs no heap allocation.
    uint32_t nSize = ITEMSWriteToBitStream(hItem, pbSmall, INACTIVE_ITEM_STREAM_SIZE, 1, 1, 0);
    pbStream = pbSmall;
    // Each round asks for four times the room, capped at the maximum. If the first size were 1 and
    // the maximum 10, the tries would be 1, 4 and 10: 16 is cut to 10. The bound of four times the
    // maximum lets that last, cut size in, and the break ends the loop after it.
    for (uint32_t nBuffer = INACTIVE_ITEM_STREAM_SIZE * 4;
         nSize == 0 && nBuffer <= INACTIVE_ITEM_STREAM_MAX * 4; nBuffer *= 4)
    {
        const uint32_t nLimit = std::min(nBuffer, INACTIVE_ITEM_STREAM_MAX);
        pbLarge = std::make_unique<uint8_t[]>(nLimit);
        nSize = ITEMSWriteToBitStream(hItem, pbLarge.get(), nLimit, 1, 1, 0);
        // Points into a buffer the caller owns, so the stream stays readable after the return for
        // as long as pbLarge and pbSmall live.
        pbStream = pbLarge.get();
        if (nLimit == INACTIVE_ITEM_STREAM_MAX)
        {
            break;
        }
    }
    return nSize;
}

// Takes each socketed item out of the inventory before freeing it, so the loop always meets a new
// first item and ends when the inventory is empty. The item itself goes last, since the inventory
// hangs on it.
void sFreeItemWithSockets(SGAMEDATA* ptGame, HUNIT hItem)
{
    if (SINVENTORY* ptInventory = hItem->ptInventory; ptInventory != nullptr)
    {
        while (HUNIT hSocketed = INVENTORYGetFirstItem(ptInventory))
        {
            INVENTORYRemoveItem(ptInventory, hSocketed);
            SUnitFreeUnit(ptGame, hSocketed);
        }
    }
    SUnitFreeUnit(ptGame, hItem);
}

// Unlike the monster and static versions, this one frees the unit on each path, whether a record
// was made or not. Callers must not touch the item afterwards, which is why
// SUnitInactiveReleaseUnit does not free items itself.
void sStoreItem(SGAMEDATA* ptGame, HUNIT hItem)
{
    const HROOM hRoom = UnitGetRoom(hItem);
    if (hRoom == nullptr)
    {
        sFreeItemWithSockets(ptGame, hItem);
        return;
    }
    SINACTIVEROOM* ptRoom = sFindRoomOf(ptGame, hRoom, true);
    uint8_t abSmall[INACTIVE_ITEM_STREAM_SIZE];
    std::unique_ptr<uint8_t[]> pbLarge;
    const uint8_t* pbStream = nullptr;
    const uint32_t nSize = sWriteItem(hItem, pbLarge, pbStream, abSmall);
    if (nSize == 0)
    {
        PaluAssertWarn("Unable to store item", __FILE__, __LINE__);
        sFreeItemWithSockets(ptGame, hItem);
        return;
    }
    // Record and stream share one block, so one free releases both.
    SINACTIVEITEM* ptRecord = sAlloc<SINACTIVEITEM>(ptGame, sizeof(SINACTIVEITEM) + nSize);
    ptRecord->dwExpiry = ITEMSGetStoredFloorExpiry(hItem);
    ptRecord->dwOwnerId = ITEMSGetOwnerId(hItem);
    // The size field has 16 bits, so INACTIVE_ITEM_STREAM_MAX must stay at or below 65535 or the
    // stored length would be cut.
    ptRecord->wStreamSize = static_cast<uint16_t>(nSize);
    std::memcpy(InactiveItemStream(ptRecord), pbStream, nSize);
    sFreeItemWithSockets(ptGame, hItem);
    ptRecord->ptNext = ptRoom->ptItems;
    ptRoom->ptItems = ptRecord;
}

// Files objects, tiles and player corpses. dwValueA and dwValueB mean different things by type: a
// unit id, the halves of a shrine's event frame, or an object's special flags. sRestoreParked and
// sRestoreObject must read them the same way. The unit is left for the caller to free or park.
void sStoreStatic(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr)
    {
        return;
    }
    SINACTIVEROOM* ptRoom = sFindRoomOf(ptGame, hRoom, true);
    SINACTIVESTATIC* ptRecord = sAlloc<SINACTIVESTATIC>(ptGame);
    ptRecord->nX = UnitGetPosX(hUnit);
    ptRecord->nY = UnitGetPosY(hUnit);
    ptRecord->eType = UnitGetType(hUnit);
    ptRecord->nClass = UnitGetClass(hUnit);
    ptRecord->dwFrameStored = ptGame->dwFrame;
    ptRecord->dwFlags = hUnit->dwFlags;
    ptRecord->dwFlags2 = hUnit->dwFlags2;
    ptRecord->nMode = UnitGetMode(hUnit);
    switch (UnitGetType(hUnit))
    {
    case UNIT_PLAYER:
        // A corpse is parked rather than made again, and sRestoreParked finds it by this id.
        ptRecord->dwValueA = UnitGetId(hUnit);
        break;
    case UNIT_OBJECT:
    {
        const SOBJECTDATA* ptRow = UnitGetObjectRow(hUnit);
        // An object caught in an operating mode that does not cycle is filed as opened, if its row
        // has that mode. Its mode-end event is cancelled at release, so a copy made in the
        // operating mode would have nothing left to finish it.
        if (ptRecord->nMode == OBJECTMODE_OPERATING && ptRow->nCycleAnim[OBJECTMODE_OPERATING] == 0 &&
            ptRow->nMode[OBJECTMODE_OPENED] != 0)
        {
            ptRecord->nMode = OBJECTMODE_OPENED;
        }
        if ((ptRow->nSubClass & sgcShrineSubClass) != 0)
        {
            const auto dwFrame = static_cast<uint32_t>(EventGetUnitEventFrame(hUnit, sgcEventShrine));
            // The frame is split into its upper and lower 16 bits. Frame 70000 is stored as 1 and
            // 4464, and sRestoreObject gets 1 * 65536 + 4464 = 70000 back.
            ptRecord->dwValueA = dwFrame >> 16;
            ptRecord->dwValueB = dwFrame & 0xFFFF;
        }
        else if (UnitGetClass(hUnit) == OBJECT_TOWN_PORTAL || UnitGetClass(hUnit) == OBJECT_LASTING_PORTAL ||
                 UnitGetClass(hUnit) == OBJECT_CHAMBER_WAY)
        {
            ptRecord->dwValueA = UnitGetId(hUnit);
        }
        else
        {
            ptRecord->dwValueB = hUnit->bSpecialFlags;
        }
        ptRecord->bObjectValue = UnitGetObjectFlags(hUnit);
        ptRecord->dwItemCode = hUnit->dwDropCode;
        break;
    }
    default:
        break;
    }
    ptRecord->ptNext = ptRoom->ptOthers;
    ptRoom->ptOthers = ptRecord;
}

// True when the level is set to save its monsters or when the unit carries UNITFLAG_PRESETB, which
// counts even without a room.
bool sLevelSaves(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return (hRoom != nullptr && DrlgGetLevelSaveMonsters(DungeonGetRoomLevelId(hRoom)) != 0) ||
           (hUnit->dwFlags & UNITFLAG_PRESETB) != 0;
}

// Takes the unit out of its room but keeps it alive and findable by id. To be called after
// storing, because storing files the unit by its room.
void sPark(HUNIT hUnit)
{
    SUnitChangeFlags2(hUnit, UNITFLAG2_PARKED, 1);
    UnitRemoveFromRoomAny(hUnit);
}

// Settles whether the monster is stored, parked or just freed. bSave passes through a row of tests
// in which a later one overrules an earlier one, so their order is part of the rule.
void sReleaseMonster(SGAMEDATA* ptGame, HUNIT hUnit)
{
    bool bSave = sLevelSaves(hUnit);
    if (UnitGetMode(hUnit) == MONMODE_DEAD)
    {
        const HROOM hRoom = UnitGetRoom(hUnit);
        // Only a draw divisible by 3 keeps the save, so about one in three of the dead stays. The
        // draw steps the room's own seed, and only for a dead monster in a room; moving it would
        // change the numbers that later draws from that seed give.
        if (hRoom != nullptr && SeedNextRandom(&hRoom->tSeed) % 3 != 0)
        {
            bSave = false;
        }
    }
    const bool bDead = SUnitIsDead(hUnit) != 0;
    if (bDead && (StatsTestUdeadStates(hUnit) || StatsGetAlignment(hUnit) == ALIGNMENT_GOOD))
    {
        bSave = false;
    }
    // A live monster on a players' list is turned evil and taken off the list before storing, both
    // because sStoreMonster asserts that it is off and because the side is read there. It will
    // come back hostile.
    if (hUnit->nTargetListNo < TARGETS_PLAYER_LISTS)
    {
        if (!bDead)
        {
            bSave = true;
            SUnitSetAlignment(hUnit, ALIGNMENT_EVIL, 1);
            TargetsRemoveUnit(ptGame, hUnit);
        }
        else
        {
            bSave = false;
        }
    }
    else if (bDead &&
             (UnitGetClass(hUnit) == MONSTER_RAISED_THRALL || UnitGetClass(hUnit) == MONSTER_RAISED_SHADE))
    {
        bSave = false;
    }
    if (bDead && MonsterTestFlags(hUnit, MONFLAG_COUNTED_BOSS | MONFLAG_MINION))
    {
        bSave = false;
    }
    bool bPark = false;
    if ((hUnit->dwFlags & sgcFlagPet) != 0)
    {
        bSave = false;
        // The owner has to be asked for here, before any storing: sStoreMonster cuts the owner
        // links.
        const HUNIT hOwner = AIGetOwner(hUnit);
        if (hOwner != nullptr && UnitGetType(hOwner) == UNIT_PLAYER)
        {
            bPark = PlayerPetsDetachPet(ptGame, hOwner, hUnit) != 0;
        }
    }
    if ((hUnit->dwFlags & sgcFlagNoStore) != 0)
    {
        bSave = false;
    }
    const SMONSTERSTATS2* ptRow2 = MonsterGetStats2Row(UnitGetClass(hUnit));
    // 0 forbids storing and 2 forces it, even against the pet, corpse and no-store tests above;
    // another value leaves their answer as it stands.
    if (ptRow2 == nullptr || ptRow2->nRestore == 0)
    {
        bSave = false;
    }
    else if (ptRow2->nRestore == 2)
    {
        bSave = true;
    }
    if (bPark)
    {
        // Flag, store, then leave the room: the record must copy the parked flag, and storing
        // needs the room. The unit is not freed, as it is to be found again by its id.
        SUnitChangeFlags2(hUnit, UNITFLAG2_PARKED, 1);
        if (bSave)
        {
            SUnitInactiveStoreUnit(ptGame, hUnit);
        }
        UnitRemoveFromRoomAny(hUnit);
        return;
    }
    if (bSave)
    {
        SUnitInactiveStoreUnit(ptGame, hUnit);
    }
    SUnitFreeUnit(ptGame, hUnit);
}

void sReleaseObject(SGAMEDATA* ptGame, HUNIT hUnit, bool bSave)
{
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hUnit);
    if (ptRow->nRestore == 0 || (hUnit->bSpecialFlags & sgcSpecialNoStore) != 0)
    {
        bSave = false;
    }
    // Such an object is stored only while untouched; once it has left neutral mode it gets no
    // record.
    if (ptRow->nRestoreVirgins != 0 && UnitGetMode(hUnit) != OBJECTMODE_NEUTRAL)
    {
        bSave = false;
    }
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventModeEnd, 0);
    if (bSave)
    {
        SUnitInactiveStoreUnit(ptGame, hUnit);
    }
    SUnitFreeUnit(ptGame, hUnit);
}

// ---------------------------------------------------------------------------
// Restoring
// ---------------------------------------------------------------------------

int32_t sStoredAlignment(uint32_t dwRecord)
{
    if ((dwRecord & INACTIVEFLAG_NEUTRAL) != 0)
    {
        return ALIGNMENT_NEUTRAL;
    }
    return (dwRecord & INACTIVEFLAG_GOOD) != 0 ? ALIGNMENT_GOOD : ALIGNMENT_EVIL;
}

// Makes a stored monster again and answers null if there is no place for it. Minions are tested
// before uniques, so a record with both flags is spawned as a minion. Those two kinds get one
// attempt and do not take nMode; plain monsters get up to four. The stored unit id goes to every
// spawn call, since other records name their owner by id.
HUNIT sSpawnStored(SGAMEDATA* ptGame, HROOM hRoom, const SINACTIVEUNIT* ptRecord, int32_t nMode)
{
    const uint32_t dwRecord = ptRecord->dwRecordFlags;
    if ((dwRecord & INACTIVEFLAG_MINION) != 0)
    {
        return MonUniqueSpawnAt(ptGame, hRoom, ptRecord->nX, ptRecord->nY, ptRecord->nClass,
                                ptRecord->dwUnitId, ptRecord->abModifierIds);
    }
    if ((dwRecord & INACTIVEFLAG_UNIQUE) != 0)
    {
        return MonUniqueSpawnWithMods(
            ptGame, hRoom, ptRecord->nX, ptRecord->nY, ptRecord->nClass, ptRecord->dwUnitId,
            ptRecord->wNameSeed, (dwRecord & INACTIVEFLAG_CHAMPION) != 0,
            (dwRecord & INACTIVEFLAG_SUPERUNIQUE) != 0, ptRecord->wSuperUniqueId, ptRecord->abModifierIds);
    }
    uint32_t dwFlags = (dwRecord & INACTIVEFLAG_FLAGSEX) != 0 ? sgcSpawnFlagsEx : sgcSpawnFlags;
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(ptRecord->nClass);
    if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_FLYING))
    {
        dwFlags |= sgcSpawnFlying;
    }
    const auto fnSpawn = [&](HROOM hAt, int32_t nX, int32_t nY, int32_t nOption) {
        return MonSpawnAtEx(ptGame, hAt, nX, nY, ptRecord->nClass, nMode, ptRecord->dwUnitId, nOption,
                            dwFlags);
    };
    // The attempts widen step by step: the stored spot, the same spot with a reach of 5, a
    // position found in the room, and last a spiral search from the stored spot. Each runs only if
    // the one before gave no unit.
    HUNIT hUnit = fnSpawn(hRoom, ptRecord->nX, ptRecord->nY, -1);
    if (hUnit == nullptr)
    {
        hUnit = fnSpawn(hRoom, ptRecord->nX, ptRecord->nY, sgcSpawnReach);
    }
    int32_t nX = 0;
    int32_t nY = 0;
    if (hUnit == nullptr && MonSpawnFindPosition(ptGame, hRoom, nullptr, ptRecord->nClass, &nX, &nY, 0))
    {
        hUnit = fnSpawn(hRoom, nX, nY, -1);
    }
    if (hUnit == nullptr)
    {
        SCOLLISIONPOINT tPoint = {ptRecord->nX, ptRecord->nY};
        HROOM hFound = nullptr;
        // The spiral search may end in another room, so the spawn uses the room it reports and not
        // hRoom.
        CollisionSpiralFindFreeCoordinate(hRoom, &tPoint, 1, sgcWalkBlockMask, &hFound);
        if (hFound != nullptr)
        {
            hUnit = fnSpawn(hFound, tPoint.nX, tPoint.nY, -1);
        }
    }
    return hUnit;
}

// Puts the saved values onto a freshly spawned monster, which so far has just what its class gave
// it.
void sRestoreMonsterState(SGAMEDATA* ptGame, HUNIT hUnit, SINACTIVEUNIT* ptRecord, int32_t eAlign)
{
    AIAttachOwnerLinks(ptGame, hUnit, ptRecord->dwOwnerId, UNIT_MONSTER,
                       (ptRecord->dwRecordFlags & INACTIVEFLAG_OWNERFLAG_A) != 0,
                       (ptRecord->dwRecordFlags & INACTIVEFLAG_OWNERFLAG_B) != 0, ptRecord->ptMinions);
    // The list now belongs to the monster's AI; without this, sFreeMonsterRecord would free it
    // when the record goes.
    ptRecord->ptMinions = nullptr;
    StatsSetUnitStat(hUnit, STAT_EXPERIENCE, ptRecord->nExperience, 0);
    StatsSetUnitStat(hUnit, STAT_MAX_LIFE, ptRecord->nMaxLife, 0);
    // Away for at least INACTIVE_HEAL_FRAMES, the monster returns at full life, otherwise at the
    // life it left with. The unsigned difference stays right even if the frame counter has
    // wrapped.
    const bool bHealed = ptGame->dwFrame - ptRecord->dwFrameStored >= INACTIVE_HEAL_FRAMES;
    StatsSetUnitStat(hUnit, STAT_LIFE, bHealed ? ptRecord->nMaxLife : ptRecord->nLife, 0);
    AISetState(ptGame, hUnit, SUnitGetAiControl(hUnit), ptRecord->nAiState);
    sRestoreAiValues(ptGame, hUnit, ptRecord);
    if ((ptRecord->dwRecordFlags & INACTIVEFLAG_TARGETLIST) != 0)
    {
        // Back on the list it was stored from: a monster of the monsters'
        // side that an AI row put on the players' side list goes back there.
        TargetsAddTargetEx(ptGame, hUnit, 0, ptRecord->nTargetListNo);
    }
    if (const uint8_t* pbIds = MonsterGetModifierIds(hUnit); pbIds != nullptr)
    {
        for (int i = 0; i < INACTIVE_MODIFIER_IDS; ++i)
        {
            // Adds only where the slot differs, so a unique or minion that was already spawned
            // with its stored modifiers does not get them twice.
            if (pbIds[i] != ptRecord->abModifierIds[i])
            {
                MonUniqueAddModifier(ptGame, hUnit, ptRecord->abModifierIds[i], 0);
            }
        }
    }
    SUnitSetAlignment(hUnit, eAlign, 1);
    if ((ptRecord->dwFlags2 & sgcFlag2Restored) != 0)
    {
        hUnit->dwFlags2 |= sgcFlag2Restored;
    }
    hUnit->dwFlags |= (ptRecord->dwFlags & sgcFlagAiMarkB) | sgcRestoredFlags;
}

void sRestoreMonster(SGAMEDATA* ptGame, HROOM hRoom, SINACTIVEUNIT* ptRecord)
{
    const bool bDead = (ptRecord->dwRecordFlags & INACTIVEFLAG_DEAD) != 0;
    const int32_t nMode = bDead ? MONMODE_DEAD : MONMODE_NEUTRAL;
    // A parked monster still exists, so it is moved back rather than spawned, which would make a
    // second one. If it has been freed meanwhile, just the record is dropped.
    if ((ptRecord->dwFlags2 & UNITFLAG2_PARKED) != 0)
    {
        if (HUNIT hUnit = SUnitFindUnit(ptGame, UNIT_MONSTER, ptRecord->dwUnitId); hUnit != nullptr)
        {
            SUnitRestoreToRoom(ptGame, hUnit, hRoom, ptRecord->nX, ptRecord->nY);
        }
        sFreeMonsterRecord(ptGame, ptRecord, true);
        return;
    }
    const int32_t eAlign = sStoredAlignment(ptRecord->dwRecordFlags);
    HUNIT hUnit = sSpawnStored(ptGame, hRoom, ptRecord, nMode);
    if (hUnit != nullptr)
    {
        sRestoreMonsterState(ptGame, hUnit, ptRecord, eAlign);
    }
    // Called even when the spawn failed, with a null unit, so the region records hear of the
    // monster leaving its old region either way.
    MonRegionMoveMonster(ptGame->ptMonsterRegions, ptRecord->nRegionIndex,
                         static_cast<int32_t>(DungeonGetRoomLevelId(hRoom)), eAlign, bDead,
                         (ptRecord->dwRecordFlags & INACTIVEFLAG_FLAGSEX) != 0, hUnit);
    sFreeMonsterRecord(ptGame, ptRecord, true);
}

// Reads the item and then its socketed items from one stream. The record stays the caller's to
// free, on failure too.
void sRestoreItem(SGAMEDATA* ptGame, HROOM hRoom, SINACTIVEITEM* ptRecord)
{
    const uint8_t* pbStream = InactiveItemStream(ptRecord);
    uint32_t nLeft = ptRecord->wStreamSize;
    SITEMSTREAMHEADER tHeader{};
    if (!ITEMSPeekBitStreamHeader(pbStream, nLeft, 1, &tHeader))
    {
        return;
    }
    uint32_t nUsed = 0;
    HUNIT hItem = ITEMSReadItem(ptGame, hRoom, pbStream, nLeft, 1, &tHeader, &nUsed, ITEMS_STREAM_VERSION);
    if (hItem == nullptr)
    {
        return;
    }
    uint32_t dwExpiry = ptRecord->dwExpiry;
    // An item about to run out gets a minimum time on the floor, so it does not vanish as the room
    // opens. If the frame were 1000 and the minimum 500, an expiry of 1200 would become 1500,
    // while 2000 would stay. 0 means no expiry and is not raised.
    if (dwExpiry != 0 && dwExpiry < ptGame->dwFrame + INACTIVE_ITEM_MIN_LIFE)
    {
        dwExpiry = ptGame->dwFrame + INACTIVE_ITEM_MIN_LIFE;
    }
    ITEMSSetFloorExpiry(hItem, dwExpiry);
    for (uint32_t i = 0; i < tHeader.dwSocketedItems; ++i)
    {
        // The items lie one after another, and nUsed still holds the length of the one read last:
        // first the parent, then each socketed item. The parent must therefore be read before the
        // loop, and nLeft is clamped so that it cannot wrap below 0.
        pbStream += nUsed;
        nLeft -= std::min(nUsed, nLeft);
        SITEMSTREAMHEADER tSocketed{};
        HUNIT hSocketed = nullptr;
        if (nLeft > 0 && ITEMSPeekBitStreamHeader(pbStream, nLeft, 1, &tSocketed))
        {
            hSocketed =
                ITEMSReadItem(ptGame, nullptr, pbStream, nLeft, 1, &tSocketed, &nUsed, ITEMS_STREAM_VERSION);
        }
        // Without a good read the start of the next item is unknown, so the loop stops here; the
        // parent keeps the items already put in.
        if (hSocketed == nullptr)
        {
            PaluAssertWarn("Unable to create item", __FILE__, __LINE__);
            return;
        }
        if (hItem->ptInventory == nullptr)
        {
            hItem->ptInventory = INVENTORYAlloc(hItem->hPool, hItem);
        }
        INVENTORYAddItem(hItem->ptInventory, hSocketed, 0);
        ITEMSAddItemStats(ptGame, hSocketed, hItem);
    }
}

// Sets charges, mode and refill events of a well. With nParm[2] = 2 the maximum is 4. A well
// stored with 1 charge and away long enough gets 2; 2 / 2 = 1 gives mode 2 - 1 = 1, and two events
// follow, one and two intervals from now.
void sRestoreWell(SGAMEDATA* ptGame, HUNIT hUnit, const SOBJECTDATA* ptRow, const SINACTIVESTATIC* ptRecord)
{
    const int32_t nParm2 = ptRow->nParm[2];
    const int32_t nMax = 2 * nParm2;
    int32_t nCharges = ptRecord->bObjectValue;
    // A full well needs nothing, as it was just made full. This also catches an nParm[2] of 0,
    // where the maximum is 0, and so guards the division below.
    if (nCharges >= nMax)
    {
        return;
    }
    const int32_t nDelta = ptRow->nParm[0];
    if (nDelta <= 0)
    {
        // Rows are checked when the tables load; a row changed since is
        // reported and the well stays as it was made.
        PaluAssertWarn("nFrameDelta", __FILE__, __LINE__);
        return;
    }
    // One charge at most is granted for the time away, however long it was.
    if (ptGame->dwFrame - ptRecord->dwFrameStored >= static_cast<uint32_t>(nDelta))
    {
        nCharges = std::min(nCharges + 1, nMax);
    }
    const int32_t nFull = nCharges / nParm2;
    int32_t nMode = 2 - nFull;
    if (nFull > 2)
    {
        nMode = 0;
        nCharges = nMax;
    }
    UnitSetMode(hUnit, nMode);
    UnitSetObjectFlags(hUnit, static_cast<uint8_t>(nCharges));
    // One event for each missing charge, a further interval apart each time.
    for (int32_t k = 1; k <= nMax - nCharges; ++k)
    {
        EventAddUnitEvent(ptGame, hUnit, sgcEventAi, static_cast<int32_t>(ptGame->dwFrame) + k * nDelta, 0,
                          0);
    }
}

void sRestoreObject(SGAMEDATA* ptGame, HUNIT hUnit, const SINACTIVESTATIC* ptRecord)
{
    const SOBJECTDATA* ptRow = UnitGetObjectRow(hUnit);
    if ((ptRow->nSubClass & sgcShrineSubClass) != 0 && ptRecord->dwFrameStored != 0)
    {
        const uint32_t dwEvent = ptRecord->dwValueA * 65536 + ptRecord->dwValueB;
        // 0 means that no event was pending. A frame already passed is moved to the next one: with
        // the game at 500, a stored 300 is scheduled for 501 and a stored 800 stays at 800.
        if (dwEvent > 0)
        {
            const uint32_t dwAt = dwEvent <= ptGame->dwFrame ? ptGame->dwFrame + 1 : dwEvent;
            EventAddUnitEvent(ptGame, hUnit, sgcEventShrine, static_cast<int32_t>(dwAt), 0, 0);
        }
        UnitSetObjectFlags(hUnit, ptRecord->bObjectValue);
        // The stored byte is an index into the shrine table, so it is checked against the row
        // count before the lookup.
        if (ptRecord->bObjectValue < DataTablesGetShrineCount())
        {
            UnitSetShrineData(hUnit, DataTablesGetShrineData(ptRecord->bObjectValue));
        }
        return;
    }
    if ((ptRow->nSubClass & sgcWellSubClass) != 0)
    {
        sRestoreWell(ptGame, hUnit, ptRow, ptRecord);
        return;
    }
    UnitSetObjectFlags(hUnit, ptRecord->bObjectValue);
    hUnit->bSpecialFlags = static_cast<uint8_t>(ptRecord->dwValueB);
    if (ptRecord->dwItemCode != 0)
    {
        hUnit->dwDropCode = ptRecord->dwItemCode;
    }
}

// Brings back a unit that was kept alive outside the rooms: a corpse, or an object such as a
// portal. If the id no longer leads to a unit, nothing is made in its place.
void sRestoreParked(SGAMEDATA* ptGame, HROOM hRoom, const SINACTIVESTATIC* ptRecord)
{
    HUNIT hUnit = SUnitFindUnit(ptGame, ptRecord->eType, ptRecord->dwValueA);
    if (hUnit == nullptr)
    {
        return;
    }
    const bool bCorpse = ptRecord->eType == UNIT_PLAYER;
    if (bCorpse && ptRecord->nMode != PMODE_DEAD)
    {
        // A corpse stored in another mode is reported; it is put back as it is.
        PaluAssertWarn("ptInactiveUnitPrev->nMode == PMODE_DEAD", __FILE__, __LINE__);
    }
    SUnitRestoreToRoom(ptGame, hUnit, hRoom, ptRecord->nX, ptRecord->nY);
    hUnit->dwFlags |= UNITFLAG_NEW;
    if (bCorpse && ptRecord->nMode == PMODE_DEAD)
    {
        UnitSetMode(hUnit, PMODE_DEAD);
    }
    else if (ptRecord->eType == UNIT_OBJECT)
    {
        UnitSetObjectFlags(hUnit, ptRecord->bObjectValue);
    }
}

void sRestoreStatic(SGAMEDATA* ptGame, HROOM hRoom, const SINACTIVESTATIC* ptRecord)
{
    // Tested first, because a parked unit still exists and creating one from the record would
    // double it.
    if ((ptRecord->dwFlags2 & UNITFLAG2_PARKED) != 0)
    {
        sRestoreParked(ptGame, hRoom, ptRecord);
        return;
    }
    if (ptRecord->eType == UNIT_MONSTER)
    {
        return;
    }
    HUNIT hUnit = SUnitCreatePresetUnit(ptGame, hRoom, ptRecord->eType, ptRecord->nClass, ptRecord->nX,
                                        ptRecord->nY, ptRecord->nMode);
    // Other kinds need no more than class, place and mode; only objects have saved values to put
    // back.
    if (ptRecord->eType != UNIT_OBJECT)
    {
        return;
    }
    if (hUnit == nullptr)
    {
        // An object that cannot be made again is reported and dropped.
        PaluAssertWarn("hUnit", __FILE__, __LINE__);
        return;
    }
    sRestoreObject(ptGame, hUnit, ptRecord);
}

// Looks at live units in an active room; stored ones are on the inactive records, which
// SUnitInactiveHasDeadMonster searches as well.
bool sRoomHoldsDeadMonster(HROOM hRoom, int32_t nClass)
{
    for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
    {
        if (UnitGetType(hUnit) == UNIT_MONSTER && UnitGetClass(hUnit) == nClass && SUnitIsDead(hUnit))
        {
            return true;
        }
    }
    return false;
}

// Tries the cheap places first: the given room, then its neighbours, then the whole act. Null when
// no room holds the point, or when the room has no act to search.
HROOM sActiveRoomAt(HROOM hRoomNear, int32_t nX, int32_t nY)
{
    if (DungeonTestCoordsContain(&hRoomNear->tCoords, nX, nY))
    {
        return hRoomNear;
    }
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoomNear, &phRooms, &nRooms);
    for (int32_t i = 0; i < nRooms; ++i)
    {
        if (phRooms[i] != nullptr && DungeonTestCoordsContain(&phRooms[i]->tCoords, nX, nY))
        {
            return phRooms[i];
        }
    }
    return hRoomNear->ptAct != nullptr ? DungeonFindRoomInAct(hRoomNear->ptAct, nX, nY) : nullptr;
}

} // namespace

// Entry point for a unit whose room is being released. Afterwards the unit is either freed or
// parked outside the rooms, so the caller must not go on using it as a unit of that room.
void SUnitInactiveReleaseUnit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    const UNITTYPE eType = UnitGetType(hUnit);
    if (eType == UNIT_MONSTER)
    {
        sReleaseMonster(ptGame, hUnit);
        return;
    }
    const bool bSave = sLevelSaves(hUnit);
    const bool bCorpse = eType == UNIT_PLAYER && StatsGetState(hUnit, STATE_CORPSE);
    const bool bPortal = eType == UNIT_OBJECT && (UnitGetClass(hUnit) == OBJECT_TOWN_PORTAL ||
                                                  UnitGetClass(hUnit) == OBJECT_LASTING_PORTAL);
    if (bCorpse || bPortal)
    {
        EventRemoveUnitEvents(ptGame, hUnit, sgcEventModeEnd, 0);
        // Set before storing so that the record carries it; sRestoreStatic then looks the unit up
        // instead of creating one. sPark sets it once more and does the removal, which has to wait
        // until the room has been read.
        SUnitChangeFlags2(hUnit, UNITFLAG2_PARKED, 1);
        SUnitInactiveStoreUnit(ptGame, hUnit);
        sPark(hUnit);
        return;
    }
    switch (eType)
    {
    case UNIT_PLAYER:
    case UNIT_TILE:
        if (bSave || eType == UNIT_TILE)
        {
            SUnitInactiveStoreUnit(ptGame, hUnit);
        }
        SUnitFreeUnit(ptGame, hUnit);
        break;
    case UNIT_OBJECT:
        sReleaseObject(ptGame, hUnit, bSave);
        break;
    case UNIT_ITEM:
        // No free here: sStoreItem has already freed the item, with or without a record.
        SUnitInactiveStoreUnit(ptGame, hUnit);
        break;
    default:
        SUnitFreeUnit(ptGame, hUnit);
        break;
    }
}

// Files a unit by its type. Monsters and statics are still there afterwards and remain the
// caller's to free or park; an item is freed on the way.
void SUnitInactiveStoreUnit(SGAMEDATA* ptGame, HUNIT hUnit)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    switch (UnitGetType(hUnit))
    {
    case UNIT_MONSTER:
        sStoreMonster(ptGame, hUnit);
        break;
    case UNIT_ITEM:
        sStoreItem(ptGame, hUnit);
        break;
    default:
        sStoreStatic(ptGame, hUnit);
        break;
    }
}

// Uses up the record of the room: monsters first, then items, then the rest, and each record is
// freed whether or not its unit could be made. A second call for the same room finds nothing and
// returns.
void SUnitInactiveRestoreRoom(SGAMEDATA* ptGame, HROOM hRoom)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    const int32_t nAct = sRoomAct(hRoom);
    SINACTIVEROOM* ptRoom = sFindRoom(ptGame, nAct, hRoom->tCoords.nX, hRoom->tCoords.nY, false);
    if (ptRoom == nullptr)
    {
        return;
    }
    // While the spawn is blocked on this level, live monsters other than MONSTER_ASH_LORD are
    // dropped; the dead ones still come back.
    const bool bBlocked = DungeonGetRoomLevelId(hRoom) == LEVEL_ASH_THRONE && A4Q2IsSpawnBlocked(ptGame);
    // The chain is taken off the room record first. That record stays on the act's list during the
    // loop, and a search of the list must not run into monster records that are being freed.
    SINACTIVEUNIT* ptMonster = std::exchange(ptRoom->ptMonsters, nullptr);
    while (ptMonster != nullptr)
    {
        SINACTIVEUNIT* ptNext = ptMonster->ptNext;
        if (bBlocked && (ptMonster->dwRecordFlags & INACTIVEFLAG_DEAD) == 0 &&
            ptMonster->nClass != MONSTER_ASH_LORD)
        {
            sFreeMonsterRecord(ptGame, ptMonster, false);
        }
        else
        {
            sRestoreMonster(ptGame, hRoom, ptMonster);
        }
        ptMonster = ptNext;
    }
    // From here on the room record can no longer be found, so the items and statics below can be
    // freed without taking each off its chain.
    sUnlinkRoom(ptGame, nAct, ptRoom);
    for (SINACTIVEITEM* ptItem = ptRoom->ptItems; ptItem != nullptr;)
    {
        SINACTIVEITEM* ptNext = ptItem->ptNext;
        // An item is still good in its expiry frame: expiry 900 is restored at frame 900 and
        // dropped at 901. SUnitInactiveExpireItems draws the line at the same place.
        if (ptItem->dwExpiry == 0 || ptGame->dwFrame <= ptItem->dwExpiry)
        {
            sRestoreItem(ptGame, hRoom, ptItem);
        }
        SrvFreeGameMemory(ptGame, ptItem, __LINE__);
        ptItem = ptNext;
    }
    for (SINACTIVESTATIC* ptOther = ptRoom->ptOthers; ptOther != nullptr;)
    {
        SINACTIVESTATIC* ptNext = ptOther->ptNext;
        sRestoreStatic(ptGame, hRoom, ptOther);
        SrvFreeGameMemory(ptGame, ptOther, __LINE__);
        ptOther = ptNext;
    }
    SrvFreeGameMemory(ptGame, ptRoom, __LINE__);
}

void SUnitInactiveExpireItems(SGAMEDATA* ptGame, int32_t nAct)
{
    for (SINACTIVEROOM* ptRoom = *sActList(ptGame, nAct); ptRoom != nullptr; ptRoom = ptRoom->ptNext)
    {
        // pptLink is the link that leads to the current item. After a removal it stays put, as it
        // already leads to the next one; it moves on only past an item that is kept.
        for (SINACTIVEITEM** pptLink = &ptRoom->ptItems; *pptLink != nullptr;)
        {
            SINACTIVEITEM* ptItem = *pptLink;
            if (ptItem->dwExpiry != 0 && ptItem->dwExpiry < ptGame->dwFrame)
            {
                *pptLink = ptItem->ptNext;
                SrvFreeGameMemory(ptGame, ptItem, __LINE__);
            }
            else
            {
                pptLink = &ptItem->ptNext;
            }
        }
    }
}

// Removes at most one record, the first match in list order, and returns; several units of a class
// need several calls. Monsters are matched by the low 16 bits of the class, other kinds by type
// and full class.
void SUnitInactiveRemoveClass(SGAMEDATA* ptGame, int32_t eType, int32_t nClass, int32_t nAct)
{
    for (SINACTIVEROOM* ptRoom = *sActList(ptGame, nAct); ptRoom != nullptr; ptRoom = ptRoom->ptNext)
    {
        if (eType == UNIT_MONSTER)
        {
            for (SINACTIVEUNIT** pptLink = &ptRoom->ptMonsters; *pptLink != nullptr;
                 pptLink = &(*pptLink)->ptNext)
            {
                if (static_cast<uint16_t>((*pptLink)->nClass) == static_cast<uint16_t>(nClass))
                {
                    SINACTIVEUNIT* ptRecord = *pptLink;
                    *pptLink = ptRecord->ptNext;
                    // Frees the minion list too, as no monster will come back to take it.
                    sFreeMonsterRecord(ptGame, ptRecord, true);
                    return;
                }
            }
            continue;
        }
        for (SINACTIVESTATIC** pptLink = &ptRoom->ptOthers; *pptLink != nullptr;
             pptLink = &(*pptLink)->ptNext)
        {
            if ((*pptLink)->eType == eType && (*pptLink)->nClass == nClass)
            {
                SINACTIVESTATIC* ptRecord = *pptLink;
                *pptLink = ptRecord->ptNext;
                SrvFreeGameMemory(ptGame, ptRecord, __LINE__);
                return;
            }
        }
    }
}

BOOL SUnitInactiveHasDeadMonster(SGAMEDATA* ptGame, HROOM hRoomNear, int32_t nGameX, int32_t nGameY,
                                 int32_t nClass)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hRoomNear != nullptr, "hRoomNear");
    // A coordinate of 0 is refused as not set.
    PALU_ASSERT_TEXT(nGameX != 0 && nGameY != 0, "nGameX && nGameY");
    if (HROOM hRoom = sActiveRoomAt(hRoomNear, nGameX, nGameY); hRoom != nullptr)
    {
        if (sRoomHoldsDeadMonster(hRoom, nClass))
        {
            return 1;
        }
    }
    const SINACTIVEROOM* ptRoom = sFindRoom(ptGame, sRoomAct(hRoomNear), nGameX, nGameY, false);
    for (const SINACTIVEUNIT* ptUnit = ptRoom != nullptr ? ptRoom->ptMonsters : nullptr; ptUnit != nullptr;
         ptUnit = ptUnit->ptNext)
    {
        if (ptUnit->nClass == nClass && (ptUnit->dwRecordFlags & INACTIVEFLAG_DEAD) != 0)
        {
            return 1;
        }
    }
    return 0;
}

// Empties the lists of all acts. Each room is taken off the head before it is freed, so the loop
// does not read a freed record. Parked units are not touched, as just their records lie here.
void SUnitInactiveFreeAll(SGAMEDATA* ptGame)
{
    for (int32_t nAct = 0; nAct < SRV_NUM_ACTS; ++nAct)
    {
        SINACTIVEROOM** pptHead = sActList(ptGame, nAct);
        while (*pptHead != nullptr)
        {
            SINACTIVEROOM* ptRoom = *pptHead;
            *pptHead = ptRoom->ptNext;
            sFreeRoomRecord(ptGame, ptRoom);
        }
    }
}

// Answers the head of the act's list, null when nothing is stored. The records stay owned by the
// game and are freed when their room is restored.
SINACTIVEROOM* SUnitInactiveGetRooms(SGAMEDATA* ptGame, int32_t nAct)
{
    return *sActList(ptGame, nAct);
}

// Sets or clears the given bits of the second flag word and leaves the others alone; a null unit
// is ignored.
void SUnitChangeFlags2(HUNIT hUnit, uint32_t dwBits, BOOL bSet)
{
    if (hUnit == nullptr)
    {
        return;
    }
    hUnit->dwFlags2 = bSet ? hUnit->dwFlags2 | dwBits : hUnit->dwFlags2 & ~dwBits;
}

// Null for a null unit, a unit that is not a monster, or a monster without data. The type is
// tested before the union is read, since for another type that field would hold a different
// pointer.
SAICONTROL* SUnitGetAiControl(HUNIT hUnit)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER || hUnit->uTypeData.ptMonsterData == nullptr)
    {
        return nullptr;
    }
    return hUnit->uTypeData.ptMonsterData->ptAi;
}
