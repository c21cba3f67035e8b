// The object regions of a game: the object seed, the shrine rows by effect
// class, the per-level room counters and spacing lists, the monster class of
// a level's traps and the list of recent waypoint arrivals.
#include <array>
#include <climits>
#include <cstdlib>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectInternal.h"
#include "KaGame/OBJECTS/ObjectServices.h"

namespace
{

// Lengths of runs of consecutive class ids: the first covers nFirst to nFirst + 4 in
// ObjRgnGetTrapMonsterClass, the other covers each base below to base + 3.
constexpr int32_t sgcTrapFirstSpan = 5;
constexpr int32_t sgcTrapOtherSpan = 4;
// Tried in this order for each class of the level. A match yields the base itself, so a base must
// be a class that can serve as the trap's monster.
constexpr std::array<int32_t, 6> sgcTrapMonsterBases = {MONSTER_KESTREL,     MONSTER_RATTLE_ARCHER,
                                                        MONSTER_RESERVED274, MONSTER_RESERVED379,
                                                        MONSTER_RESERVED383, MONSTER_RESERVED387};
// Room monsters looked at for the trap class; a region holds far fewer.
constexpr int32_t sgcTrapMonsterLookups = 64;

// Every element is set to T{}, so pointers start null and counters at zero; the code below relies
// on that, for instance for the empty slot 0 and for shrine classes without rows.
template <typename T> T* sAlloc(SGAMEDATA* ptGame, size_t nCount, int nLine)
{
    auto* ptBlock = static_cast<T*>(SrvAllocGameMemory(ptGame, sizeof(T) * nCount, nLine));
    PALU_ASSERT(ptBlock);
    for (size_t nIndex = 0; nIndex < nCount; ++nIndex)
    {
        ptBlock[nIndex] = T{};
    }
    return ptBlock;
}

// The axes are tested apart: one close axis is enough. With nDistance 100 and a spot at (1000,
// 1000), the point (1050, 5000) is too close because x differs by 50. A difference of exactly
// nDistance passes, and an empty list refuses nothing.
bool sTooClose(const SOBJPOINT* ptSpots, int32_t nSpots, int32_t nX, int32_t nY, int32_t nDistance)
{
    for (int32_t nIndex = 0; nIndex < nSpots; ++nIndex)
    {
        if (std::abs(ptSpots[nIndex].nX - nX) < nDistance || std::abs(ptSpots[nIndex].nY - nY) < nDistance)
        {
            return true;
        }
    }
    return false;
}

// nMax must be the capacity of ptSpots. A spot for a full list is dropped without a sign to the
// caller.
void sAddSpot(SOBJPOINT* ptSpots, int32_t* pnSpots, int32_t nMax, int32_t nX, int32_t nY)
{
    if (*pnSpots < nMax)
    {
        ptSpots[*pnSpots] = SOBJPOINT{nX, nY};
        ++*pnSpots;
    }
}

void sFreeArrivals(SGAMEDATA* ptGame, SOBJECTREGIONROOT* ptRoot)
{
    while (ptRoot->ptWarpArrivals != nullptr)
    {
        // The link is read before its node is freed. The head moves along with each step, so the
        // root ends with a null list and can take new arrivals.
        SOBJWARPARRIVAL* ptNext = ptRoot->ptWarpArrivals->ptNext;
        SrvFreeGameMemory(ptGame, ptRoot->ptWarpArrivals, __LINE__);
        ptRoot->ptWarpArrivals = ptNext;
    }
}

// The regions of every level, in one block with their slots: a game that no
// player enters never needs them.
void sMakeLevels(SGAMEDATA* ptGame, SOBJECTREGIONROOT* ptRoot)
{
    ptRoot->pptLevels = sAlloc<SOBJECTREGION*>(ptGame, ptRoot->nLevels, __LINE__);
    ptRoot->ptLevelBlock = sAlloc<SOBJECTREGION>(ptGame, ptRoot->nLevels, __LINE__);
    // Starts at 1, which leaves pptLevels[0] null.
    for (LEVELID eLevel = 1; eLevel < ptRoot->nLevels; ++eLevel)
    {
        SOBJECTREGION* ptRegion = &ptRoot->ptLevelBlock[eLevel];
        // A negative class means "not chosen yet"; ObjRgnGetTrapMonsterClass replaces it on first
        // use.
        ptRegion->nTrapMonsterClass = -1;
        // As long as this value stands, an eighth of the rooms is a huge number, so only the array
        // sizes limit the spots, and ObjRgnLateInLevel cannot come true.
        ptRegion->nRoomsTotal = INT_MAX;
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevel);
        ptRegion->bAct = ptLevel != nullptr ? ptLevel->nAct : 0;
        ptRoot->pptLevels[eLevel] = ptRegion;
    }
}

} // namespace

// Sets up the root and returns the object seed, which is drawn from the game seed. That draw is
// part of the game's random sequence, so moving it among other draws changes what they yield.
uint32_t ObjRgnCreate(SGAMEDATA* ptGame)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame != NULL");
    auto* ptRoot = sAlloc<SOBJECTREGIONROOT>(ptGame, 1, __LINE__);
    ptGame->ptObjectRegions = ptRoot;
    SeedInitDefault(&ptRoot->tSeed);
    const uint32_t dwObjectSeed = SeedNextRandom(&ptGame->tGameSeed);
    SeedInit(&ptRoot->tSeed, dwObjectSeed);

    // One slot per level id of the levels table; slot 0 stays empty. The
    // regions are made on the first look-up (see ObjRgnGet).
    ptRoot->nLevels = sgtDataTables.nLevelData > 0 ? sgtDataTables.nLevelData : 0;

    // Two passes over the rows: the first counts each class so that its list can be allocated at
    // exact size, the second fills the lists. Rows of classes 1, 2, 1 give class 1 the list {0, 2}
    // and class 2 the list {1}.
    SOBJECTSHRINEPOP& tPop = ptRoot->tShrinePop;
    const int32_t nShrines = DataTablesGetShrineCount();
    for (int32_t nRow = 0; nRow < nShrines; ++nRow)
    {
        const uint8_t bClass = DataTablesGetShrineData(nRow)->nEffectClass;
        if (bClass < OBJ_SHRINE_CLASSES)
        {
            ++tPop.NumShrineSubTypes[bClass];
        }
    }
    // Next free index in each list. Both passes must skip the same rows, or this index would run
    // past the counted size.
    std::array<int32_t, OBJ_SHRINE_CLASSES> anFilled{};
    for (int32_t nClass = 0; nClass < OBJ_SHRINE_CLASSES; ++nClass)
    {
        // A class without rows keeps a null list, which ObjRgnFree tests for.
        if (tPop.NumShrineSubTypes[nClass] > 0)
        {
            tPop.ShrineSubTypes[nClass] = sAlloc<int32_t>(ptGame, tPop.NumShrineSubTypes[nClass], __LINE__);
        }
    }
    for (int32_t nRow = 0; nRow < nShrines; ++nRow)
    {
        const uint8_t bClass = DataTablesGetShrineData(nRow)->nEffectClass;
        if (bClass < OBJ_SHRINE_CLASSES)
        {
            tPop.ShrineSubTypes[bClass][anFilled[bClass]++] = nRow;
        }
    }
    return dwObjectSeed;
}

// Frees what the root owns before the root itself, since the pointers are read from it. Clearing
// ptObjectRegions makes a second call return early and lets the look-ups answer null.
void ObjRgnFree(SGAMEDATA* ptGame)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame != NULL");
    auto* ptRoot = static_cast<SOBJECTREGIONROOT*>(ptGame->ptObjectRegions);
    if (ptRoot == nullptr)
    {
        return;
    }
    sFreeArrivals(ptGame, ptRoot);
    // The regions lie inside this one block and pptLevels only points into it, so no region is
    // freed by itself. Both pointers are still null if no level was ever looked up.
    if (ptRoot->ptLevelBlock != nullptr)
    {
        SrvFreeGameMemory(ptGame, ptRoot->ptLevelBlock, __LINE__);
    }
    if (ptRoot->pptLevels != nullptr)
    {
        SrvFreeGameMemory(ptGame, ptRoot->pptLevels, __LINE__);
    }
    for (int32_t* pnList : ptRoot->tShrinePop.ShrineSubTypes)
    {
        if (pnList != nullptr)
        {
            SrvFreeGameMemory(ptGame, pnList, __LINE__);
        }
    }
    SrvFreeGameMemory(ptGame, ptRoot, __LINE__);
    ptGame->ptObjectRegions = nullptr;
}

SOBJECTREGIONROOT* ObjRgnGetRoot(SGAMEDATA* ptGame)
{
    return static_cast<SOBJECTREGIONROOT*>(ptGame->ptObjectRegions);
}

// Valid ids run from 1 to nLevels - 1. The range is checked before the regions are made, so a bad
// id allocates nothing. The region belongs to the root and must not be kept past ObjRgnFree.
SOBJECTREGION* ObjRgnGet(SGAMEDATA* ptGame, LEVELID eLevelId)
{
    SOBJECTREGIONROOT* ptRoot = ObjRgnGetRoot(ptGame);
    if (ptRoot == nullptr || eLevelId <= 0 || eLevelId >= ptRoot->nLevels)
    {
        return nullptr;
    }
    if (ptRoot->pptLevels == nullptr)
    {
        sMakeLevels(ptGame, ptRoot);
    }
    return ptRoot->pptLevels[eLevelId];
}

SOBJECTSHRINEPOP* ObjRgnGetShrinePop(SGAMEDATA* ptGame)
{
    SOBJECTREGIONROOT* ptRoot = ObjRgnGetRoot(ptGame);
    return ptRoot != nullptr ? &ptRoot->tShrinePop : nullptr;
}

// A missing region counts as full, so callers place nothing there. With 40 rooms the share is 40 /
// 8 = 5: five spots still leave space, the sixth fills the level. Below 8 rooms the share is 0 and
// one spot is enough.
BOOL ObjRgnSpacedFull(SGAMEDATA* ptGame, LEVELID eLevelId)
{
    const SOBJECTREGION* ptRegion = ObjRgnGet(ptGame, eLevelId);
    return ptRegion == nullptr || ptRegion->nSpacedSpots >= OBJ_SPACED_SPOTS ||
           ptRegion->nSpacedSpots > ptRegion->nRoomsTotal / 8;
}

// The same rule as ObjRgnSpacedFull, on the separate shrine list with its own capacity.
BOOL ObjRgnShrinesFull(SGAMEDATA* ptGame, LEVELID eLevelId)
{
    const SOBJECTREGION* ptRegion = ObjRgnGet(ptGame, eLevelId);
    return ptRegion == nullptr || ptRegion->nShrineSpots >= OBJ_SHRINE_SPOTS ||
           ptRegion->nShrineSpots > ptRegion->nRoomsTotal / 8;
}

// False for a missing region, in line with ObjRgnSpacedFull; true for a level that has no spot
// yet.
BOOL ObjRgnSpacedFarEnough(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t nX, int32_t nY)
{
    const SOBJECTREGION* ptRegion = ObjRgnGet(ptGame, eLevelId);
    return ptRegion != nullptr && !sTooClose(ptRegion->atSpacedSpots, ptRegion->nSpacedSpots, nX, nY, 100);
}

BOOL ObjRgnShrineFarEnough(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t nX, int32_t nY)
{
    const SOBJECTREGION* ptRegion = ObjRgnGet(ptGame, eLevelId);
    return ptRegion != nullptr && !sTooClose(ptRegion->atShrineSpots, ptRegion->nShrineSpots, nX, nY, 50);
}

// Checks neither distance nor the share of rooms: callers ask ObjRgnSpacedFarEnough and
// ObjRgnSpacedFull first.
void ObjRgnSpacedAdd(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t nX, int32_t nY)
{
    if (SOBJECTREGION* ptRegion = ObjRgnGet(ptGame, eLevelId))
    {
        sAddSpot(ptRegion->atSpacedSpots, &ptRegion->nSpacedSpots, OBJ_SPACED_SPOTS, nX, nY);
    }
}

void ObjRgnShrineAdd(SGAMEDATA* ptGame, LEVELID eLevelId, int32_t nX, int32_t nY)
{
    if (SOBJECTREGION* ptRegion = ObjRgnGet(ptGame, eLevelId))
    {
        sAddSpot(ptRegion->atShrineSpots, &ptRegion->nShrineSpots, OBJ_SHRINE_SPOTS, nX, nY);
    }
}

// Stays true from late in the level until ObjRgnCountGuaranteedShrine is called, so whoever places
// the shrine must also count it.
BOOL ObjRgnNeedGuaranteedShrine(SGAMEDATA* ptGame, LEVELID eLevelId)
{
    const SOBJECTREGION* ptRegion = ObjRgnGet(ptGame, eLevelId);
    return ptRegion != nullptr && ObjRgnLateInLevel(ptRegion) && ptRegion->nGuaranteedShrines == 0;
}

// More than 96 of 128 parts, a little over three quarters because the division drops the
// remainder. Of 40 rooms, 30 give 96 and are not enough, while 31 give 99. The test of nRoomsTotal
// also guards the division by zero.
BOOL ObjRgnLateInLevel(const SOBJECTREGION* ptRegion)
{
    // 64 bits: the populated count times 128 must not wrap.
    return ptRegion->nRoomsTotal > 0 &&
           static_cast<int64_t>(ptRegion->nRoomsPopulated) * 128 / ptRegion->nRoomsTotal > 96;
}

void ObjRgnCountGuaranteedShrine(SGAMEDATA* ptGame, LEVELID eLevelId)
{
    if (SOBJECTREGION* ptRegion = ObjRgnGet(ptGame, eLevelId))
    {
        ++ptRegion->nGuaranteedShrines;
    }
}

// Chooses the class once per level and keeps it in the region, so traps of one level agree even if
// the level's monster list changes later.
int32_t ObjRgnGetTrapMonsterClass(SOBJECTPARAM* ptParam)
{
    const LEVELID eLevel = DungeonGetRoomLevelId(UnitGetRoom(ptParam->hObject));
    SOBJECTREGION* ptRegion = ObjRgnGet(ptParam->ptGame, eLevel);
    if (ptRegion == nullptr)
    {
        return MONSTER_TRAP_LURKER;
    }
    // A kept class without a monster row is not used; the choice is then made again.
    if (ptRegion->nTrapMonsterClass >= 0 && DataTablesGetMonStats(ptRegion->nTrapMonsterClass) != nullptr)
    {
        return ptRegion->nTrapMonsterClass;
    }
    const int32_t nFirst = ptRegion->bAct == 1 ? 96 : 5;
    // Set before the search, so that a level without a match keeps the fallback as its choice.
    ptRegion->nTrapMonsterClass = MONSTER_TRAP_LURKER;
    std::array<int32_t, sgcTrapMonsterLookups> anClasses{};
    const int32_t nCount =
        MonRegionGetClasses(ptParam->ptGame, eLevel, anClasses.data(), sgcTrapMonsterLookups);
    // The first class in list order that falls into a run decides. With bAct 1, class 98 lies in
    // 96 to 100 and gives 96, not 98.
    for (int32_t nIndex = 0; nIndex < nCount; ++nIndex)
    {
        const int32_t nClass = anClasses[nIndex];
        if (nClass >= nFirst && nClass < nFirst + sgcTrapFirstSpan)
        {
            ptRegion->nTrapMonsterClass = nFirst;
            return nFirst;
        }
        for (const int32_t nBase : sgcTrapMonsterBases)
        {
            if (nClass >= nBase && nClass < nBase + sgcTrapOtherSpan)
            {
                ptRegion->nTrapMonsterClass = nBase;
                return nBase;
            }
        }
    }
    return ptRegion->nTrapMonsterClass;
}

namespace
{

// The first arrival that happened in the room: of its level, at a position
// inside its rectangle.
const SOBJWARPARRIVAL* sFindArrivalIn(const SOBJECTREGIONROOT* ptRoot, HROOM hRoom)
{
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    const LEVELID eLevel = DungeonGetRoomLevelId(hRoom);
    for (const SOBJWARPARRIVAL* ptArrival = ptRoot->ptWarpArrivals; ptArrival != nullptr;
         ptArrival = ptArrival->ptNext)
    {
        if (ptArrival->eLevel == eLevel && DungeonTestCoordsContain(&tCoords, ptArrival->nX, ptArrival->nY))
        {
            return ptArrival;
        }
    }
    return nullptr;
}

} // namespace

// The level comes from hRoomDest but the position from the player, so the player must already
// stand in that room for sFindArrivalIn to match it later.
void ObjRgnAddWarpArrival(SGAMEDATA* ptGame, HUNIT hPlayer, HROOM hRoomDest)
{
    SOBJECTREGIONROOT* ptRoot = ObjRgnGetRoot(ptGame);
    if (ptRoot == nullptr || hPlayer == nullptr || hRoomDest == nullptr)
    {
        return;
    }
    // A room that holds an arrival already matches as it would with a
    // second one (any match empties the list): the list keeps one arrival a
    // room, so that trips to waypoints already standing do not pile up.
    if (sFindArrivalIn(ptRoot, hRoomDest) != nullptr)
    {
        return;
    }
    auto* ptArrival = sAlloc<SOBJWARPARRIVAL>(ptGame, 1, __LINE__);
    *ptArrival = SOBJWARPARRIVAL{DungeonGetRoomLevelId(hRoomDest), UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                 ptRoot->ptWarpArrivals};
    // Done last, because the new node has to take the old head as its ptNext first.
    ptRoot->ptWarpArrivals = ptArrival;
}

// ptObjRgnRoot must not be null, as the search reads it at once.
void ObjRgnOpenWarpOnArrival(SOBJECTINITPARAM* ptParam)
{
    SOBJECTREGIONROOT* ptRoot = ptParam->ptObjRgnRoot;
    const HUNIT hObject = ptParam->hObject;
    if (sFindArrivalIn(ptRoot, ptParam->hRoom) != nullptr)
    {
        // An object already past neutral is not operated again, but the arrival still counts as
        // answered.
        if (hObject->nMode == OBJECTMODE_NEUTRAL)
        {
            ObjectStartOperating(ptParam->ptGame, hObject);
        }
        // Drops the whole list, including arrivals noted for other rooms.
        sFreeArrivals(ptParam->ptGame, ptRoot);
        return;
    }
    // Reached only without an arrival: a town object is put straight into the opened mode, without
    // operating first.
    if (DungeonIsRoomInTown(ptParam->hRoom))
    {
        hObject->nMode = OBJECTMODE_OPENED;
    }
}
