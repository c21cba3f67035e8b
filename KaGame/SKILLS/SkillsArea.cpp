// Skill areas: the target filter word, the walks over the units around a
// point or a unit's target, the counts and picks built on them, area effects,
// curse areas and area damage, and the damage rolls on the acting unit's
// seed.
//
// A callback may free, move or kill units (a kill, a knockback, a warp, a
// summon): every walk first takes the type and id of its candidates and looks
// each one up again before its turn, passing over a unit that has gone or
// left the area.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "KaGame/SKILLS/SkillsInternal.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Filter word bits.
constexpr uint32_t sgcPlayers = 0x1;
constexpr uint32_t sgcMonsters = 0x2;
// Narrows rather than admits: it is read in the monster case alone, so it needs 0x2 beside it and
// has no effect on players.
constexpr uint32_t sgcUndeadOnly = 0x4;
constexpr uint32_t sgcMissiles = 0x8;
constexpr uint32_t sgcObjects = 0x10;
constexpr uint32_t sgcItems = 0x20;
constexpr uint32_t sgcUnitFlag4 = 0x80;
constexpr uint32_t sgcNotInTown = 0x100;
constexpr uint32_t sgcLineOfSight = 0x200;
constexpr uint32_t sgcUnitFlag8 = 0x400;
// Turns the life test of players and monsters round. With it a unit must be in its dead mode;
// without it both the dying and the dead are refused, so a unit still in its death mode passes
// neither way.
constexpr uint32_t sgcCorpses = 0x1000;
constexpr uint32_t sgcSkipTownRooms = 0x2000;
constexpr uint32_t sgcNoBosses = 0x4000;
constexpr uint32_t sgcHostile = 0x8000;
constexpr uint32_t sgcAllied = 0x10000;
constexpr uint32_t sgcInAttackRange = 0x20000;
constexpr uint32_t sgcNoArchfiends = 0x40000;
constexpr uint32_t sgcNotInNextHitFlag = 0x80000;
// The bits for which a missile source stands for its owner.
constexpr uint32_t sgcOwnerBits = sgcAllied | sgcHostile | sgcInAttackRange;
// The filter bits a unit find understands the same way.
constexpr uint32_t sgcFindBits = 0x1FFF & ~(0x40u | 0x200u | 0x800u);

constexpr uint32_t sgcMissileLineMask = 0x4;

// Hit flags.
constexpr uint16_t sgcHitLanded = 0x1;

// Both halves are needed because SUnitFindUnit looks a unit up by type and id together. Holding
// this pair instead of a handle lets a walk find out that a unit is gone without touching its
// memory.
struct SUNITKEY
{
    int32_t eType;
    uint32_t dwId;
};

// Callers add or multiply in 64 bits and narrow here, so a result past the 32-bit range stops at
// the limit instead of wrapping to the other sign.
int32_t sSaturate(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The 64-bit argument makes the sum 64-bit before it is narrowed: a field at 2147483000 plus 1000
// stays at 2147483647 rather than turning negative.
void sAdd(int32_t* pnField, int64_t nValue)
{
    *pnField = sSaturate(*pnField + nValue);
}

// First gate of SkillsTestTargetFilter. The bit of the unit's type must be set, and then the
// narrowing bits of that type apply; a type without a case here is refused whatever the filter
// holds.
bool sTypeAdmitted(HUNIT hTarget, uint32_t dwFilter)
{
    const int32_t nMode = UnitGetMode(hTarget);
    const bool bCorpses = (dwFilter & sgcCorpses) != 0;
    switch (UnitGetType(hTarget))
    {
    case UNIT_PLAYER:
        if ((dwFilter & sgcPlayers) == 0)
        {
            return false;
        }
        return bCorpses ? nMode == PMODE_DEAD : nMode != PMODE_DEATH && nMode != PMODE_DEAD;
    case UNIT_MONSTER:
    {
        if ((dwFilter & sgcMonsters) == 0 ||
            (bCorpses ? nMode != MONMODE_DEAD : nMode == MONMODE_DEATH || nMode == MONMODE_DEAD))
        {
            return false;
        }
        if ((dwFilter & sgcUndeadOnly) != 0 && MonsterIsUndead(hTarget) == 0)
        {
            return false;
        }
        if ((dwFilter & sgcNoBosses) != 0 &&
            MonsterIsBoss(DataTablesGetMonStats(UnitGetClass(hTarget)), hTarget) != 0)
        {
            return false;
        }
        return (dwFilter & sgcNoArchfiends) == 0 || MonsterIsArchfiend(hTarget) == 0;
    }
    case UNIT_MISSILE:
    {
        if ((dwFilter & sgcMissiles) == 0)
        {
            return false;
        }
        const SMISSILESTATS* ptRow = DataTablesGetMissileStats(UnitGetClass(hTarget));
        // A missile without a table row is still admitted; one whose row marks it as an explosion
        // is refused even with the missile bit set.
        return ptRow == nullptr || (ptRow->dwFlags & MISSILEFLAG_EXPLOSION) == 0;
    }
    case UNIT_OBJECT:
        return (dwFilter & sgcObjects) != 0;
    case UNIT_ITEM:
        return (dwFilter & sgcItems) != 0;
    default:
        return false;
    }
}

// A monster without a stats row counts as no NPC, so the allied test in SkillsTestTargetFilter
// lets it through.
bool sIsNpc(HUNIT hUnit)
{
    if (UnitGetType(hUnit) != UNIT_MONSTER)
    {
        return false;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    return ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NPC);
}

// A unit without a room has no place to trace from or to, so the line counts as blocked. A zero
// trace result means nothing in the mask stood in the way.
bool sLineClear(HUNIT hSource, HUNIT hTarget)
{
    const HROOM hRoom = UnitGetRoom(hSource);
    if (hRoom == nullptr || UnitGetRoom(hTarget) == nullptr)
    {
        return false;
    }
    const SCOLLISIONPOINT tFrom{UnitGetPosX(hSource), UnitGetPosY(hSource)};
    SCOLLISIONPOINT tTo{UnitGetPosX(hTarget), UnitGetPosY(hTarget)};
    return CollisionTraceLine(hRoom, &tFrom, &tTo, sgcMissileLineMask) == 0;
}

// Compares squares, so no root is taken, and the edge counts as inside: with radius 5 an offset of
// (3, 4) gives 25 <= 25 and passes, while (4, 4) gives 32 and fails. The radius is squared in 64
// bits so that a large one cannot overflow.
bool sInside(int32_t nX, int32_t nY, int64_t nCentreX, int64_t nCentreY, int32_t nRadius)
{
    return PathDistanceSquared(nX, nY, static_cast<int32_t>(nCentreX), static_cast<int32_t>(nCentreY)) <=
           static_cast<int64_t>(nRadius) * nRadius;
}

// A room whose rectangle lies wholly outside the square of the radius
// around the centre.
bool sRoomOutside(HROOM hRoom, int32_t nX, int32_t nY, int32_t nRadius)
{
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    // The edges are worked out in 64 bits so that a centre near the end of the 32-bit range plus
    // or minus the radius cannot wrap.
    const int64_t nLeft = static_cast<int64_t>(nX) - nRadius;
    const int64_t nRight = static_cast<int64_t>(nX) + nRadius;
    const int64_t nTop = static_cast<int64_t>(nY) - nRadius;
    const int64_t nBottom = static_cast<int64_t>(nY) + nRadius;
    // A room covers its start up to but not including start plus size. For centre 150 and radius
    // 10 the square runs from 140 to 160: a room at 100 of width 40 ends at 139 and is skipped,
    // while one starting at 160 is kept. This is a cheap rejection; the exact test is made for
    // each unit by sInside.
    return static_cast<int64_t>(tCoords.nX) + tCoords.nSizeGameX <= nLeft || tCoords.nX > nRight ||
           static_cast<int64_t>(tCoords.nY) + tCoords.nSizeGameY <= nTop || tCoords.nY > nBottom;
}

// The type and id of every unit of the near rooms of the room within the
// radius of the centre (rooms of town levels skipped with 0x2000).
std::vector<SUNITKEY> sCollect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nRadius, uint32_t dwFilter)
{
    std::vector<SUNITKEY> vKeys;
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    // The search reaches no further than the near rooms of this room, so a radius larger than they
    // cover finds nothing beyond them. The room array is borrowed and is not freed here.
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    for (int32_t n = 0; n < nRooms; ++n)
    {
        const HROOM hNear = phRooms[n];
        if (hNear == nullptr || ((dwFilter & sgcSkipTownRooms) != 0 && DungeonIsRoomInTown(hNear)) ||
            sRoomOutside(hNear, nX, nY, nRadius))
        {
            continue;
        }
        // The list is walked to its end before a callback runs. Calling back from inside this loop
        // would let a kill or a warp change the ptRoomNext links being followed.
        for (SUNIT* ptUnit = *DungeonGetRoomUnitListHead(hNear); ptUnit != nullptr;
             ptUnit = ptUnit->ptRoomNext)
        {
            if (sInside(UnitGetPosX(ptUnit), UnitGetPosY(ptUnit), nX, nY, nRadius))
            {
                vKeys.push_back({UnitGetType(ptUnit), UnitGetId(ptUnit)});
            }
        }
    }
    return vKeys;
}

// The unit of the key when it still exists and stands within the radius.
HUNIT sStillThere(SGAMEDATA* ptGame, const SUNITKEY& tKey, int32_t nX, int32_t nY, int32_t nRadius)
{
    // Callers pass the same centre and radius they gave to sCollect, so a unit pushed out of the
    // circle by an earlier callback loses its turn. A unit that exists but has no room is treated
    // as gone.
    const HUNIT hUnit = SUnitFindUnit(ptGame, tKey.eType, tKey.dwId);
    if (hUnit == nullptr || UnitGetRoom(hUnit) == nullptr ||
        !sInside(UnitGetPosX(hUnit), UnitGetPosY(hUnit), nX, nY, nRadius))
    {
        return nullptr;
    }
    return hUnit;
}

// The room of the unit when it holds the point, else the first near room
// that does.
HROOM sRoomHolding(HUNIT hUnit, int32_t nX, int32_t nY)
{
    // The result becomes the centre of a near-room search, so it should hold the point itself and
    // not just the unit. Null means that the point lies outside the rooms around the unit, and the
    // callers then give up.
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    if (DungeonTestCoordsContain(&hRoom->tCoords, nX, nY))
    {
        return hRoom;
    }
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    for (int32_t n = 0; n < nRooms; ++n)
    {
        if (phRooms[n] != nullptr && DungeonTestCoordsContain(&phRooms[n]->tCoords, nX, nY))
        {
            return phRooms[n];
        }
    }
    return nullptr;
}

// A unit find together with the filter record it reads.
struct SSKILLFIND
{
    // Must stay the first member: SkillsFreeUnitFind casts the address of the find back to the
    // block, and a member placed before it would make that address wrong.
    SUNITFIND tFind;
    SUNITFINDFILTER tFilter;
};

// Builds the find and its filter in one pool block and runs the search at once. The caller owns
// the block and gives it back with sFreeFind, or with SkillsFreeUnitFind when it holds just the
// inner find.
SSKILLFIND* sFindAround(SGAMEDATA* ptGame, HROOM hRoom, HUNIT hUnit, uint32_t dwFilter, int32_t nX,
                        int32_t nY, int32_t nRadius)
{
    void* pBlock = PaluAllocPoolMemory(ptGame->hMemPool, sizeof(SSKILLFIND), __FILE__, __LINE__);
    PALU_ASSERT(pBlock);
    auto* ptFind = new (pBlock) SSKILLFIND{};
    // The mask comes to 0x15BF, so the line of sight bit 0x200 and the bits from 0x2000 upwards do
    // not reach the filter record.
    ptFind->tFilter.dwFlags = dwFilter & sgcFindBits;
    ptFind->tFilter.hSource = hUnit;
    ptFind->tFilter.nX = nX;
    ptFind->tFilter.nY = nY;
    ptFind->tFilter.nRadius = nRadius;
    // The find is handed the address of the filter, which is why the two share a block: a filter
    // on the stack would be gone while the find returned to the caller still pointed at it.
    UnitFindsInit(ptGame->hMemPool, &ptFind->tFind, hRoom, nX, nY, nRadius, nullptr, &ptFind->tFilter);
    // Goes in after the init and before the collect, since the flags have to be in place when the
    // search runs.
    ptFind->tFind.dwFlags = dwFilter & UNITFIND_SKIP_TOWN;
    UnitFindsCollect(&ptFind->tFind);
    return ptFind;
}

void sFreeFind(SGAMEDATA* ptGame, SSKILLFIND* ptFind)
{
    // The find lies inside the block, so what it holds must be released before the block goes back
    // to the pool.
    UnitFindsFree(&ptFind->tFind);
    PaluFreePoolMemory(ptGame->hMemPool, ptFind, __FILE__, __LINE__);
}

// The keys of the units a find collected, so that each is looked up again
// before its callback.
std::vector<SUNITKEY> sKeysOf(const SUNITFIND& tFind)
{
    std::vector<SUNITKEY> vKeys;
    // The clamp keeps a negative count from becoming a huge size when it is cast.
    vKeys.reserve(static_cast<size_t>(std::max(tFind.nCount, 0)));
    for (int32_t n = 0; n < tFind.nCount; ++n)
    {
        vKeys.push_back({UnitGetType(tFind.phUnitsArray[n]), UnitGetId(tFind.phUnitsArray[n])});
    }
    return vKeys;
}

// SkillsApplyAreaHit writes into the damage record it gets, so each target receives a fresh copy.
// With a shared record, a block by the first target would clear the landed bit for those after it.
int32_t sAreaHitCallback(SSKILLRADIUSCONTEXT* ptContext, HUNIT hUnit)
{
    SDAMAGE tCopy = *static_cast<const SDAMAGE*>(ptContext->pData);
    SkillsApplyAreaHit(ptContext->ptGame, ptContext->hSource, hUnit, &tCopy);
    return 1;
}

int32_t sCountCallback(SSKILLRADIUSCONTEXT* ptContext, HUNIT)
{
    ++*static_cast<int32_t*>(ptContext->pData);
    return 1;
}

// State of a round robin over unit ids: the caller passes the id it got last time and receives the
// next higher one, or the lowest when there is none above.
struct SPICK
{
    uint32_t dwLastId;
    HUNIT hAbove; // smallest id above the last one
    HUNIT hAtOrBelow;
};

// Keeps the smallest id on either side of the last one. With ids 3, 7 and 9 and a last id of 7,
// hAbove ends as 9 and hAtOrBelow as 3. Comparing ids makes the pick independent of the order in
// which the rooms list their units.
int32_t sPickCallback(SSKILLRADIUSCONTEXT* ptContext, HUNIT hUnit)
{
    SPICK& tPick = *static_cast<SPICK*>(ptContext->pData);
    const uint32_t dwId = UnitGetId(hUnit);
    HUNIT& hSlot = dwId > tPick.dwLastId ? tPick.hAbove : tPick.hAtOrBelow;
    if (hSlot == nullptr || dwId < UnitGetId(hSlot))
    {
        hSlot = hUnit;
    }
    return 1;
}

struct SNEAREST
{
    BOOL (*pfnTest)(HUNIT);
    int32_t nX;
    int32_t nY;
    HUNIT hBest;
    int64_t nBest;
};

int32_t sNearestCallback(SSKILLRADIUSCONTEXT* ptContext, HUNIT hUnit)
{
    SNEAREST& tNearest = *static_cast<SNEAREST*>(ptContext->pData);
    // A null test accepts every unit the filter let through. Returning 0 keeps a refused unit out
    // of the walk's count.
    if (tNearest.pfnTest != nullptr && !tNearest.pfnTest(hUnit))
    {
        return 0;
    }
    const int64_t nDistance =
        PathDistanceSquared(tNearest.nX, tNearest.nY, UnitGetPosX(hUnit), UnitGetPosY(hUnit));
    // The strict comparison leaves a tie with the unit met first. The null check is needed because
    // nBest starts at 0, which no distance could undercut.
    if (tNearest.hBest == nullptr || nDistance < tNearest.nBest)
    {
        tNearest.hBest = hUnit;
        tNearest.nBest = nDistance;
    }
    return 1;
}

} // namespace

// Takes the number from the unit's own seed, so an added, dropped or reordered draw shifts the
// later rolls of that unit. A null unit yields 0.
int32_t SkillsDrawBelow(HUNIT hUnit, int32_t nRange)
{
    return hUnit != nullptr ? static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, nRange)) : 0;
}

// Runs the tests in turn and refuses at the first that fails; bits that are not set cost nothing.
// The source may be null as long as no owner bit and no line of sight bit is set.
BOOL SkillsTestTargetFilter(HUNIT hSource, HUNIT hTarget, uint32_t dwFilter)
{
    if (hTarget == nullptr || !sTypeAdmitted(hTarget, dwFilter))
    {
        return 0;
    }
    if (((dwFilter & sgcUnitFlag4) != 0 && (hTarget->dwFlags & 0x4) == 0) ||
        ((dwFilter & sgcUnitFlag8) != 0 && (hTarget->dwFlags & 0x8) == 0))
    {
        return 0;
    }
    // A target without a room is not in a town as far as this test goes, so it passes on to the
    // next one.
    if ((dwFilter & sgcNotInTown) != 0 && UnitGetRoom(hTarget) != nullptr &&
        DungeonIsRoomInTown(UnitGetRoom(hTarget)))
    {
        return 0;
    }
    // With an owner bit set, a missile is judged as its owner, and a missile without one is
    // refused. The replacement also holds for the line of sight test below: the line then starts
    // at the owner, while without an owner bit it starts at the missile itself.
    HUNIT hFrom = hSource;
    SGAMEDATA* ptGame = hTarget->ptGame;
    if ((dwFilter & sgcOwnerBits) != 0 && hFrom != nullptr && UnitGetType(hFrom) == UNIT_MISSILE)
    {
        hFrom = SUnitGetOwner(ptGame, hFrom);
        if (hFrom == nullptr)
        {
            return 0;
        }
    }
    if ((dwFilter & sgcOwnerBits) != 0 && hFrom == nullptr)
    {
        return 0;
    }
    // NPCs are left out even when they count as allied, so effects for friends do not land on
    // them.
    if ((dwFilter & sgcAllied) != 0 && (!SUnitAreAllied(ptGame, hFrom, hTarget) || sIsNpc(hTarget)))
    {
        return 0;
    }
    if ((dwFilter & sgcHostile) != 0 && !SUnitAreHostile(ptGame, hFrom, hTarget))
    {
        return 0;
    }
    if ((dwFilter & sgcInAttackRange) != 0 && !UnitIsInAttackRange(hFrom, hTarget, 0))
    {
        return 0;
    }
    if ((dwFilter & sgcNotInNextHitFlag) != 0 && StatsGetState(hTarget, STATE_NEXTHIT) != 0)
    {
        return 0;
    }
    if ((dwFilter & sgcLineOfSight) != 0 && (hFrom == nullptr || !sLineClear(hFrom, hTarget)))
    {
        return 0;
    }
    return 1;
}

// Collects keys, then takes each candidate through lookup, filter and aura check before the
// callback. The acting unit is passed over even when its own type is admitted;
// SkillsApplyAreaCallbackToSelf covers it.
void SkillsForEachUnitInRadius(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t nRadius,
                               uint32_t dwFilter, PFN_SKILLSRADIUSCALLBACK pfnCallback, void* pData,
                               BOOL bNoAura, const char*, int32_t)
{
    if (ptGame == nullptr || hUnit == nullptr || pfnCallback == nullptr || nRadius <= 0 ||
        UnitGetRoom(hUnit) == nullptr)
    {
        return;
    }
    if (dwFilter == 0)
    {
        dwFilter = SKILLS_FILTER_RADIUS;
    }
    // One zero coordinate is enough to move the centre to the unit, so callers pass 0, 0 to mean
    // "around myself".
    if (nX == 0 || nY == 0)
    {
        nX = UnitGetPosX(hUnit);
        nY = UnitGetPosY(hUnit);
    }
    const int32_t eSelfType = UnitGetType(hUnit);
    const uint32_t dwSelfId = UnitGetId(hUnit);
    SSKILLRADIUSCONTEXT tContext{ptGame, hUnit, 0, pData};
    for (const SUNITKEY& tKey : sCollect(UnitGetRoom(hUnit), nX, nY, nRadius, dwFilter))
    {
        if (tKey.eType == eSelfType && tKey.dwId == dwSelfId)
        {
            continue;
        }
        const HUNIT hFound = sStillThere(ptGame, tKey, nX, nY, nRadius);
        if (hFound == nullptr || !SkillsTestTargetFilter(hUnit, hFound, dwFilter))
        {
            continue;
        }
        // Only monsters have a row with this flag, so other types skip the check. A monster
        // without a row is still handed to the callback.
        if (bNoAura && UnitGetType(hFound) == UNIT_MONSTER)
        {
            const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hFound));
            if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NOAURA))
            {
                continue;
            }
        }
        // The count rises on a nonzero return, so a callback can read in the context how many
        // units were accepted before the present one.
        if (pfnCallback(&tContext, hFound) != 0)
        {
            ++tContext.nCount;
        }
    }
}

// Unlike SkillsForEachUnitInRadius, this centres on the aim point, searches from the room holding
// that point, and does not pass over the acting unit if the filter admits it. The result 1 says
// that the walk took place, not that it found a unit.
BOOL SkillsForEachUnitAroundTarget(SGAMEDATA* ptGame, uint32_t dwFilter, HUNIT hUnit, int32_t nRadius,
                                   PFN_SKILLSTARGETCALLBACK pfnCallback, void* pData)
{
    int32_t nX = 0;
    int32_t nY = 0;
    if (ptGame == nullptr || pfnCallback == nullptr || !SkillsGetAimPoint(ptGame, hUnit, &nX, &nY))
    {
        return 0;
    }
    const HROOM hRoom = sRoomHolding(hUnit, nX, nY);
    if (hRoom == nullptr)
    {
        return 0;
    }
    for (const SUNITKEY& tKey : sCollect(hRoom, nX, nY, nRadius, dwFilter))
    {
        const HUNIT hFound = sStillThere(ptGame, tKey, nX, nY, nRadius);
        if (hFound != nullptr && SkillsTestTargetFilter(hUnit, hFound, dwFilter))
        {
            pfnCallback(hFound, pData);
        }
    }
    return 1;
}

// Makes no filter or radius test: the callback sees the unit as both source and target, and its
// own return value is passed back.
int32_t SkillsApplyAreaCallbackToSelf(SGAMEDATA* ptGame, HUNIT hUnit, PFN_SKILLSRADIUSCALLBACK pfnCallback,
                                      void* pData)
{
    if (pfnCallback == nullptr)
    {
        return 0;
    }
    SSKILLRADIUSCONTEXT tContext{ptGame, hUnit, 0, pData};
    return pfnCallback(&tContext, hUnit);
}

// Returns 1 even when no unit was hit or no damage was given, so the result cannot serve as a hit
// count. A zero filter falls back to the area damage default here, before the walk could put in
// its own.
int32_t SkillsAreaDamage(SGAMEDATA* ptGame, HUNIT hAttacker, int32_t nX, int32_t nY, int32_t nRadius,
                         SDAMAGE* ptDamage, uint32_t dwFilter)
{
    if (ptDamage != nullptr)
    {
        SkillsForEachUnitInRadius(ptGame, hAttacker, nX, nY, nRadius,
                                  dwFilter != 0 ? dwFilter : SKILLS_FILTER_AREADAMAGE, sAreaHitCallback,
                                  ptDamage, 0, __FILE__, __LINE__);
    }
    return 1;
}

// Rolls the block, turns the outcome into result flags, and then resolves and applies the damage.
// The record is changed on the way, so a caller with several targets must pass a copy for each.
void SkillsApplyAreaHit(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage)
{
    if (ptGame == nullptr || hAttacker == nullptr || hTarget == nullptr || ptDamage == nullptr ||
        ptDamage->wResultFlags == 0)
    {
        return;
    }
    if (UnitGetType(hAttacker) == UNIT_MISSILE)
    {
        // Credits the hit to the missile's owner; a missile without one stays the attacker itself.
        if (HUNIT hOwner = SUnitGetOwner(ptGame, hAttacker))
        {
            hAttacker = hOwner;
        }
    }
    // The bits of the block roll are moved to their places in the result flags, and a nonzero roll
    // takes the landed bit away. Flags 0x1 with a roll of 0x2 become 0x101 and then 0x100.
    const int32_t nBlock = SUnitDmgRollBlock(ptGame, hAttacker, hTarget, 1, 0);
    uint16_t wFlags = ptDamage->wResultFlags;
    wFlags |= (nBlock & 0x2) != 0 ? 0x100 : 0;
    wFlags |= (nBlock & 0x4) != 0 ? 0x80 : 0;
    wFlags |= (nBlock & 0x10) != 0 ? 0x8000 : 0;
    wFlags |= (nBlock & 0x1) != 0 ? 0x10 : 0;
    if (nBlock != 0)
    {
        wFlags &= static_cast<uint16_t>(~sgcHitLanded);
    }
    if ((wFlags & sgcHitLanded) != 0 && StatsGetState(hTarget, STATE_UNINTERRUPTABLE) == 0)
    {
        wFlags |= 0x4;
    }
    // Must be stored before MonsterApplyCritical, which works on the record. The landed bit is
    // then read from the record again and not from wFlags, so a change made there counts.
    ptDamage->wResultFlags = wFlags;
    MonsterApplyCritical(hAttacker, hTarget, ptDamage);
    if ((ptDamage->wResultFlags & sgcHitLanded) != 0)
    {
        SUnitDmgResolveHit(ptGame, hAttacker, hTarget, 1, ptDamage);
    }
    // Runs for a blocked hit too, so the block flags still reach the damage step; only the
    // resolving is skipped.
    SUnitDmgApplyDamage(ptGame, hAttacker, hTarget, ptDamage);
}

int32_t SkillsCountUnitsInRadius(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t nRadius,
                                 uint32_t dwExtraFilter)
{
    int32_t nCount = 0;
    SkillsForEachUnitInRadius(ptGame, hUnit, nX, nY, nRadius, dwExtraFilter | SKILLS_FILTER_PICK,
                              sCountCallback, &nCount, 0, __FILE__, __LINE__);
    return nCount;
}

HUNIT SkillsFindUnitInRadius(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nX, int32_t nY, int32_t nRadius,
                             uint32_t dwExtraFilter, uint32_t dwLastId, int32_t* pnCount)
{
    // The walk keeps its own count in a context that its caller does not see, so the count travels
    // beside the pick.
    struct SPICKCOUNT
    {
        SPICK tPick;
        int32_t nCount;
    } tPick{{dwLastId, nullptr, nullptr}, 0};
    SkillsForEachUnitInRadius(
        ptGame, hUnit, nX, nY, nRadius, dwExtraFilter | SKILLS_FILTER_PICK,
        [](SSKILLRADIUSCONTEXT* ptContext, HUNIT hFound) -> int32_t
        {
            auto* ptPick = static_cast<SPICKCOUNT*>(ptContext->pData);
            ++ptPick->nCount;
            // sPickCallback expects an SPICK behind pData, so it gets a context of its own that
            // points at the inner member.
            SSKILLRADIUSCONTEXT tInner{ptContext->ptGame, ptContext->hSource, 0, &ptPick->tPick};
            return sPickCallback(&tInner, hFound);
        },
        &tPick, 0, __FILE__, __LINE__);
    if (pnCount != nullptr)
    {
        *pnCount = tPick.nCount;
    }
    // Nothing above the last id means the round is complete and starts over at the lowest one;
    // null means that no unit qualified.
    return tPick.tPick.hAbove != nullptr ? tPick.tPick.hAbove : tPick.tPick.hAtOrBelow;
}

HUNIT SkillsFindNearestUnit(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius, BOOL (*pfnTest)(HUNIT hUnit))
{
    if (hUnit == nullptr)
    {
        return nullptr;
    }
    SNEAREST tNearest{pfnTest, UnitGetPosX(hUnit), UnitGetPosY(hUnit), nullptr, 0};
    // The zero centre makes the walk use the unit's position, the same point stored in tNearest
    // for the distances.
    SkillsForEachUnitInRadius(ptGame, hUnit, 0, 0, nRadius, SKILLS_FILTER_NEAREST, sNearestCallback,
                              &tNearest, 0, __FILE__, __LINE__);
    return tNearest.hBest;
}

// The result points into a larger pool block, so it must be given back through SkillsFreeUnitFind
// with the same game and not freed on its own.
SUNITFIND* SkillsCreateUnitFind(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius, int32_t nX, int32_t nY)
{
    if (ptGame == nullptr || hUnit == nullptr || UnitGetRoom(hUnit) == nullptr)
    {
        return nullptr;
    }
    return &sFindAround(ptGame, UnitGetRoom(hUnit), hUnit, SKILLS_FILTER_RADIUS, nX, nY, nRadius)->tFind;
}

void SkillsFreeUnitFind(SGAMEDATA* ptGame, SUNITFIND* ptFind)
{
    if (ptGame != nullptr && ptFind != nullptr)
    {
        // The find is the first member of the block it came with.
        sFreeFind(ptGame, reinterpret_cast<SSKILLFIND*>(ptFind));
    }
}

void SkillsAreaEffect(SGAMEDATA* ptGame, SSKILLAREAEFFECT* ptEffect)
{
    PALU_ASSERT_TEXT(ptEffect != nullptr, "ptEffect");
    PALU_ASSERT_TEXT(ptEffect->pfnAreaAffect != nullptr &&
                         !IsBadCodePtr(reinterpret_cast<const void*>(ptEffect->pfnAreaAffect)),
                     "ptEffect->pfnAreaAffect");
    const HUNIT hOwner = ptEffect->hOwner;
    if (ptGame == nullptr || hOwner == nullptr)
    {
        return;
    }
    int32_t nRadius = ptEffect->nRadius;
    // A zero radius is taken from the skill row and grows with the level: parameters 4 and 2 at
    // level 3 give 4 + 2 * 2 = 8. A missing row or a level below 1 leaves it at 0.
    if (nRadius == 0)
    {
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(ptEffect->nSkill);
        nRadius = ptRow != nullptr && ptEffect->nSkillLevel > 0
                      ? sSaturate(ptRow->nParam[0] +
                                  static_cast<int64_t>(ptRow->nParam[1]) * (ptEffect->nSkillLevel - 1))
                      : 0;
    }
    const HROOM hRoom = sRoomHolding(hOwner, ptEffect->nX, ptEffect->nY);
    if (hRoom == nullptr)
    {
        return;
    }
    SSKILLFIND* ptFind =
        sFindAround(ptGame, hRoom, hOwner, ptEffect->filter, ptEffect->nX, ptEffect->nY, nRadius);
    // The find is reduced to keys and freed before the first callback, so the early return in the
    // loop has nothing left to release.
    const std::vector<SUNITKEY> vKeys = sKeysOf(ptFind->tFind);
    sFreeFind(ptGame, ptFind);
    const uint32_t dwOwnerId = UnitGetId(hOwner);
    const int32_t eOwnerType = UnitGetType(hOwner);
    for (const SUNITKEY& tKey : vKeys)
    {
        // The owner itself may be gone by a callback: stop then.
        if (SUnitFindUnit(ptGame, eOwnerType, dwOwnerId) != hOwner)
        {
            return;
        }
        if (HUNIT hFound = SUnitFindUnit(ptGame, tKey.eType, tKey.dwId))
        {
            ptEffect->pfnAreaAffect(ptGame, hOwner, hFound, ptEffect->nSkillLevel, ptEffect->nParam);
        }
    }
}

// Leaves nRadius at zero, which makes SkillsAreaEffect derive the radius from the skill and level.
// The callback's nParam is zero as well.
void SkillsDoAreaEffect(SGAMEDATA* ptGame, uint32_t dwFilter, int32_t nX, int32_t nY, HUNIT hOwner,
                        int32_t nSkill, int32_t nLevel, PFN_SKILLSAREAAFFECT pfnCallback)
{
    SSKILLAREAEFFECT tEffect{};
    tEffect.filter = dwFilter;
    tEffect.hOwner = hOwner;
    tEffect.nSkill = nSkill;
    tEffect.nX = nX;
    tEffect.nY = nY;
    tEffect.nSkillLevel = nLevel;
    tEffect.pfnAreaAffect = pfnCallback;
    SkillsAreaEffect(ptGame, &tEffect);
}

// Works like SkillsAreaEffect, but centres on the unit's aim point and takes the radius from the
// caller as it is.
void SkillsCurseArea(SGAMEDATA* ptGame, uint32_t dwFilter, HUNIT hUnit, int32_t nParam, int32_t nRadius,
                     PFN_SKILLSCURSE pfnCurse)
{
    PALU_ASSERT_TEXT(pfnCurse != nullptr, "pfnCurse");
    int32_t nX = 0;
    int32_t nY = 0;
    if (ptGame == nullptr || !SkillsGetAimPoint(ptGame, hUnit, &nX, &nY))
    {
        return;
    }
    const HROOM hRoom = sRoomHolding(hUnit, nX, nY);
    if (hRoom == nullptr)
    {
        return;
    }
    SSKILLFIND* ptFind = sFindAround(ptGame, hRoom, hUnit, dwFilter, nX, nY, nRadius);
    const std::vector<SUNITKEY> vKeys = sKeysOf(ptFind->tFind);
    sFreeFind(ptGame, ptFind);
    PALU_ASSERT_TEXT(!IsBadCodePtr(reinterpret_cast<const void*>(pfnCurse)), "pfnCurse");
    const uint32_t dwId = UnitGetId(hUnit);
    const int32_t eType = UnitGetType(hUnit);
    for (const SUNITKEY& tKey : vKeys)
    {
        if (SUnitFindUnit(ptGame, eType, dwId) != hUnit)
        {
            return;
        }
        if (HUNIT hFound = SUnitFindUnit(ptGame, tKey.eType, tKey.dwId))
        {
            pfnCurse(ptGame, hUnit, hFound, nParam);
        }
    }
}

int32_t SkillsRollElementalDamage(HUNIT hUnit, SDAMAGE* ptDamage, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (hUnit == nullptr || ptDamage == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nLength = SkillsGetElemLength(hUnit, nSkill, nLevel, 1);
    const int32_t nMin = SkillsGetElemMinDamage(hUnit, nSkill, nLevel, 1);
    const int32_t nMax = SkillsGetElemMaxDamage(hUnit, nSkill, nLevel, 1);
    // The spread is taken in 64 bits because a large maximum less a negative minimum can exceed
    // 32. With 10 and 30 the draw is made on 20 and added to 10; when the maximum is not above the
    // minimum, no draw is made and the value is the minimum.
    const int64_t nSpread = static_cast<int64_t>(nMax) - nMin;
    const int32_t nValue =
        sSaturate(nMin + (nSpread > 0 ? SkillsDrawBelow(hUnit, sSaturate(nSpread)) : int64_t{0}));
    SkillsAddElementalDamage(hUnit, ptDamage, ptRow->nEType, nValue, nLength, nullptr, nullptr);
    return nValue;
}

void SkillsRollPhysicalDamage(HUNIT hUnit, SDAMAGE* ptDamage, int32_t nSkill, int32_t nLevel)
{
    if (hUnit == nullptr || ptDamage == nullptr || DataTablesGetSkillStats(nSkill) == nullptr)
    {
        return;
    }
    const int32_t nMin = SkillsGetMinDamage(hUnit, nSkill, nLevel, 0);
    const int32_t nMax = SkillsGetMaxDamage(hUnit, nSkill, nLevel, 0);
    const int64_t nSpread = static_cast<int64_t>(nMax) - nMin;
    // Adds to the physical damage already in the record, so calls build up instead of replacing
    // each other.
    sAdd(&ptDamage->nPhysical,
         nMin + (nSpread > 0 ? int64_t{SkillsDrawBelow(hUnit, sSaturate(nSpread))} : int64_t{0}));
}

void SkillsAddElementalDamage(HUNIT hUnit, SDAMAGE* ptDamage, int32_t nType, int32_t nValue, int32_t nLength,
                              int32_t* pnStat, int32_t* pnType)
{
    if (ptDamage == nullptr)
    {
        return;
    }
    // Type 10 picks one of four types by the low two bits of a draw: 2 gives the third entry, type
    // 4. A null unit gets the first. The length is filled in because some of these types store
    // one. This must come before pnType is written, so that the caller learns the type really
    // used.
    if (nType == 10)
    {
        constexpr int32_t sgcRandomTypes[] = {1, 2, 4, 5};
        nType = sgcRandomTypes[hUnit != nullptr ? SeedNextRandom(&hUnit->tSeed) & 3 : 0];
        if (nLength <= 0)
        {
            nLength = 50;
        }
    }
    if (pnType != nullptr)
    {
        *pnType = nType;
    }
    // Stays -1 for types that have no resistance stat here, such as the drains, stun, burning and
    // the physical default.
    int32_t nStat = -1;
    switch (nType)
    {
    case ELEMTYPE_FIRE:
        sAdd(&ptDamage->nFire, nValue);
        ptDamage->dwHitClass = 0x20;
        nStat = STAT_FIRE_RESIST;
        break;
    case ELEMTYPE_LIGHTNING:
        sAdd(&ptDamage->nLightning, nValue);
        ptDamage->dwHitClass = 0x40;
        nStat = STAT_LIGHTNING_RESIST;
        break;
    case ELEMTYPE_MAGIC:
        sAdd(&ptDamage->nMagic, nValue);
        nStat = STAT_MAGIC_RESIST;
        break;
    case ELEMTYPE_COLD:
        sAdd(&ptDamage->nCold, nValue);
        // The damage adds up over calls, but the length is overwritten, so the last call decides
        // it. Poison, burning and freeze do the same.
        ptDamage->nColdLength = nLength;
        ptDamage->dwHitClass = 0x30;
        nStat = STAT_COLD_RESIST;
        break;
    case ELEMTYPE_POISON:
        sAdd(&ptDamage->nPoison, nValue);
        ptDamage->nPoisonLength = nLength;
        ptDamage->dwHitClass = 0x50;
        nStat = STAT_POISON_RESIST;
        break;
    case ELEMTYPE_LIFE_DRAIN:
        sAdd(&ptDamage->nLifeDrain, nValue);
        break;
    case ELEMTYPE_MANA_DRAIN:
        sAdd(&ptDamage->nManaDrain, nValue);
        break;
    case ELEMTYPE_STAMINA_DRAIN:
        sAdd(&ptDamage->nStaminaDrain, nValue);
        break;
    case ELEMTYPE_STUN:
        // Stun has no damage field: value and length are both time and are added to what is
        // already there, in 64 bits so that their sum cannot wrap.
        sAdd(&ptDamage->nStunLength, static_cast<int64_t>(nValue) + nLength);
        ptDamage->dwHitClass = 0x60;
        break;
    case ELEMTYPE_BURNING:
        sAdd(&ptDamage->nBurning, nValue);
        ptDamage->nBurnLength = nLength;
        break;
    case ELEMTYPE_FREEZE:
        // Freeze shares the damage field and resistance of cold but keeps its own length, so the
        // two can stand side by side in one record.
        sAdd(&ptDamage->nCold, nValue);
        ptDamage->nFreezeLength = nLength;
        ptDamage->dwHitClass = 0x30;
        nStat = STAT_COLD_RESIST;
        break;
    default:
        sAdd(&ptDamage->nPhysical, nValue);
        break;
    }
    if (pnStat != nullptr)
    {
        *pnStat = nStat;
    }
}

// Replaces the length of the skill's own element and leaves the damage alone. Stun is replaced
// here as well, where SkillsAddElementalDamage adds to it. Types without a length are left
// unchanged.
void SkillsSetElemLength(HUNIT, SDAMAGE* ptDamage, int32_t nLength, int32_t nSkill)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (ptDamage == nullptr || ptRow == nullptr)
    {
        return;
    }
    switch (ptRow->nEType)
    {
    case ELEMTYPE_COLD:
        ptDamage->nColdLength = nLength;
        break;
    case ELEMTYPE_POISON:
        ptDamage->nPoisonLength = nLength;
        break;
    case ELEMTYPE_STUN:
        ptDamage->nStunLength = nLength;
        break;
    case ELEMTYPE_BURNING:
        ptDamage->nBurnLength = nLength;
        break;
    case ELEMTYPE_FREEZE:
        ptDamage->nFreezeLength = nLength;
        break;
    default:
        break;
    }
}

// Fills the figures from the owner's level in the skill named by the monster's row, not from the
// monster. On an early return the output is untouched, so the caller must set it beforehand.
void SkillsGetMonsterSkillDamage(HUNIT hMonster, SMONSKILLDAMAGE* ptOut)
{
    if (hMonster == nullptr || ptOut == nullptr || UnitGetType(hMonster) != UNIT_MONSTER)
    {
        return;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hMonster));
    SGAMEDATA* ptGame = hMonster->ptGame;
    const HUNIT hOwner = ptGame != nullptr ? AIGetOwner(hMonster) : nullptr;
    if (ptRow == nullptr || hOwner == nullptr || DataTablesGetSkillStats(ptRow->nSkillDamage) == nullptr)
    {
        return;
    }
    const int32_t nSkill = ptRow->nSkillDamage;
    const int32_t nLevel = SkillsGetLevelById(hOwner, nSkill);
    // The skill damage is in 256ths of a point, and the division drops the fraction: 2815 becomes
    // 10.
    ptOut->nMinDamage = SkillsGetMinDamage(hOwner, nSkill, nLevel, 1) / 256;
    ptOut->nMaxDamage = SkillsGetMaxDamage(hOwner, nSkill, nLevel, 1) / 256;
    ptOut->nAttackRating = SkillsGetToHit(hOwner, nSkill, nLevel);
}

int32_t SkillsRollHitWithFlags(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, int32_t nForcedFlags,
                               int32_t nToHit, SDAMAGE* ptDamage, int32_t nBonus)
{
    if (ptDamage == nullptr)
    {
        return 0;
    }
    // Forced flags that already hold the landed bit settle the hit without a roll, so no attack
    // rating is consulted.
    if ((nForcedFlags & sgcHitLanded) != 0)
    {
        ptDamage->wResultFlags = static_cast<uint16_t>(nForcedFlags);
        return ptDamage->wResultFlags;
    }
    uint16_t wFlags = SUnitDmgRollHit(ptGame, hAttacker, hTarget, nToHit, nBonus);
    // Extra flags join a landed hit alone: forced 0x8 with a rolled 0x1 gives 0x9, while a miss
    // keeps the flags of the roll as they are.
    if ((wFlags & sgcHitLanded) != 0)
    {
        wFlags |= static_cast<uint16_t>(nForcedFlags);
    }
    ptDamage->wResultFlags = wFlags;
    return wFlags;
}

// The forced flags come from the row and the attack rating from nSkill, so the caller must pass a
// row and an id of the same skill.
int32_t SkillsRollHitWithSkill(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget,
                               const SSKILLSTATS* ptSkillsRow, int32_t nLevel, int32_t nSkill,
                               SDAMAGE* ptDamage, int32_t nBonus)
{
    if (ptSkillsRow == nullptr)
    {
        return 0;
    }
    return SkillsRollHitWithFlags(ptGame, hAttacker, hTarget, ptSkillsRow->nResultFlags,
                                  SkillsGetToHit(hAttacker, nSkill, nLevel), ptDamage, nBonus);
}
