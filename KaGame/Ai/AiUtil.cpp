// What a monster measures and looks for: the AI distances, the unit search
// with its table of search kinds, the target finder the driver runs before a
// think and its wrappers, the second-choice rules, the small predicates and
// the behaviour flags.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Bits tested in a unit's dwFlags. An enemy without the targetable bit is refused by
// AIIsValidEnemy, sAllyTarget and sApproachableEnemy; the corpse bit is what sDeadMinion demands
// of a body it counts.
constexpr uint32_t sgcUnitFlagTargetable = 0x4;
constexpr uint32_t sgcUnitFlagCorpse = 0x2;
// Mask of the line tests behind sLineClear. AIHasApproachLine tests with the other mask below, so
// the two can disagree about the same pair of units.
constexpr uint32_t sgcLineMask = 4;
constexpr uint32_t sgcApproachMask = 0x805;
constexpr uint16_t sgcCollisionBlockedHere = 0x40;
// Above the threshold of 2 that the callbacks compare threat with, so a player lands in the strong
// slot of a search and never in the weak one.
constexpr int32_t sgcPlayerThreat = 14;
// Inclusive: the enemy callbacks refuse a distance only when it is greater than 48.
constexpr int32_t sgcEnemyReach = 48;
// Exclusive: a player at 54 has his target list searched, one at 55 has not.
constexpr int32_t sgcHiddenPlayerList = 55;
// Serves twice: as the fallback of sAiDist when the monster's row gives 0, and as the fixed reach
// of every sAllyTarget search, which does not look at the row.
constexpr int32_t sgcDefaultAiDist = 35;
constexpr int32_t sgcAlignmentHostile = 0;
constexpr int32_t sgcAlignmentNeutral = 2;
constexpr int32_t sgcNearestPlayerReach = 15;
constexpr int32_t sgcNearestPlayerClose = 4;
// These two belong to AIPreferReachable: the alternative must be no further than 5 to be
// considered, and a replacement for the unreachable best must be nearer than 20.
constexpr int32_t sgcPreferReach = 5;
constexpr int32_t sgcReplaceReach = 20;
constexpr int32_t sgcPathTypeTowardUnit = 2;

// Accepts NULL and answers false, so the other helpers can pass on a unit they have not checked.
bool sIsType(HUNIT hUnit, int32_t eType)
{
    return hUnit != nullptr && UnitGetType(hUnit) == eType;
}

bool sIsFighter(HUNIT hUnit)
{
    return sIsType(hUnit, UNIT_PLAYER) || sIsType(hUnit, UNIT_MONSTER);
}

// NULL counts as not alive, so a true result also proves that the handle may be dereferenced.
bool sIsAlive(HUNIT hUnit)
{
    return hUnit != nullptr && !SUnitIsDead(hUnit);
}

// A unit that stands in no room counts as outside town; callers that need it to be placed test the
// room themselves.
bool sInTown(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom);
}

// The type is tested first because a class number is an index into the monster table only for
// monsters; every other unit gets NULL.
const SMONSTERSTATS* sMonRow(HUNIT hUnit)
{
    return sIsType(hUnit, UNIT_MONSTER) ? DataTablesGetMonStats(UnitGetClass(hUnit)) : nullptr;
}

// Threat splits candidates into strong (2 or more) and weak. A monster without a row, or a unit
// that is neither player nor monster, has threat 0 and so counts as weak.
int32_t sThreat(HUNIT hUnit)
{
    if (sIsType(hUnit, UNIT_PLAYER))
    {
        return sgcPlayerThreat;
    }
    const SMONSTERSTATS* ptRow = sMonRow(hUnit);
    return ptRow != nullptr ? ptRow->nThreat : 0;
}

// The type test has to come before the read of uTypeData, since ptMonsterData is meaningful only
// for a monster. The result can be NULL, and callers check for it.
SAICONTROL* sControl(HUNIT hUnit)
{
    if (!sIsType(hUnit, UNIT_MONSTER) || hUnit->uTypeData.ptMonsterData == nullptr)
    {
        return nullptr;
    }
    return hUnit->uTypeData.ptMonsterData->ptAi;
}

// The line test reports what is in the way, so a result of 0 means a clear line.
bool sLineClear(HUNIT hA, HUNIT hB)
{
    return UnitTestLineBetween(hA, hB, sgcLineMask) == 0;
}

// Approximates the straight-line distance without a square root, as the longer axis plus half the
// shorter. For 3 and 10 it gives (3 + 20) / 2 = 11, rounded down. Both arguments must already be
// non-negative, which is why callers take absolute values first.
int32_t sOctagonal(int32_t nDX, int32_t nDY)
{
    const int32_t nMin = std::min(nDX, nDY);
    const int32_t nMax = std::max(nDX, nDY);
    return (nMin + 2 * nMax) / 2;
}

// Measures centre to centre and ignores unit sizes, unlike AIGetDistance. The target lists are
// ranked with this one, so their limits are not comparable to an edge distance.
int32_t sPlainDistance(HUNIT hA, HUNIT hB)
{
    return sOctagonal(std::abs(UnitGetPosX(hA) - UnitGetPosX(hB)),
                      std::abs(UnitGetPosY(hA) - UnitGetPosY(hB)));
}

// --- Search modes -----------------------------------------------------------

template <typename FN> HUNIT sEachNearRoom(HUNIT hUnit, FN&& fnRoom)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    for (int32_t i = 0; i < nRooms; ++i)
    {
        if (phRooms[i] == nullptr)
        {
            continue;
        }
        if (HUNIT hFound = fnRoom(phRooms[i]))
        {
            return hFound;
        }
    }
    return nullptr;
}

// Same stop rule as sEachNearRoom, applied to the units linked in one room.
template <typename FN> HUNIT sEachUnitOfRoom(HROOM hRoom, FN&& fnVisit)
{
    for (SUNIT* ptUnit = *DungeonGetRoomUnitListHead(hRoom); ptUnit != nullptr;)
    {
        // The link is read before the visit, so the walk can go on even if the callback takes this
        // unit out of the room's list.
        SUNIT* ptNext = ptUnit->ptRoomNext;
        if (HUNIT hFound = fnVisit(ptUnit))
        {
            return hFound;
        }
        ptUnit = ptNext;
    }
    return nullptr;
}

// Mode 0: every unit of the near rooms.
template <typename FN> HUNIT sSearchAll(HUNIT hUnit, FN&& fnVisit)
{
    return sEachNearRoom(hUnit, [&](HROOM hRoom) { return sEachUnitOfRoom(hRoom, fnVisit); });
}

// Mode 1: the players of the clients of the near rooms.
template <typename FN> HUNIT sSearchClients(HUNIT hUnit, FN&& fnVisit)
{
    return sEachNearRoom(hUnit,
                         [&](HROOM hRoom) -> HUNIT
                         {
                             for (int32_t i = 0; i < hRoom->nNumClients; ++i)
                             {
                                 // A room may have no client array, or an empty slot in it; both
                                 // give no player, and the loop moves on to the next slot.
                                 HUNIT hPlayer = hRoom->phClients != nullptr && hRoom->phClients[i] != nullptr
                                                     ? ClientGetPlayerUnit(hRoom->phClients[i], 1)
                                                     : nullptr;
                                 if (hPlayer != nullptr)
                                 {
                                     if (HUNIT hFound = fnVisit(hPlayer))
                                     {
                                         return hFound;
                                     }
                                 }
                             }
                             return nullptr;
                         });
}

// Mode 2: a live fighter's near rooms outside town that a client sees.
template <typename FN> HUNIT sSearchWatched(HUNIT hUnit, FN&& fnVisit)
{
    // Only here is the searcher itself checked. A dead searcher, or one that is neither player nor
    // monster, finds nothing before any room is walked.
    if (!sIsFighter(hUnit) || !sIsAlive(hUnit))
    {
        return nullptr;
    }
    return sEachNearRoom(hUnit,
                         [&](HROOM hRoom) -> HUNIT
                         {
                             // Rooms are dropped whole, so the callbacks of this mode need no town
                             // test of their own.
                             if (DungeonIsRoomInTown(hRoom) || hRoom->nNumClients <= 0)
                             {
                                 return nullptr;
                             }
                             return sEachUnitOfRoom(hRoom, fnVisit);
                         });
}

// --- Search callbacks of the kinds ------------------------------------------

HUNIT sFriendCount(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHFRIENDS*>(pUserData);
    if (hCandidate == hSearcher || !sIsType(hCandidate, UNIT_MONSTER) || !sIsAlive(hCandidate))
    {
        return nullptr;
    }
    const int32_t nDistance = AIGetDistance(hSearcher, hCandidate);
    if (nDistance < ptRecord->nMax && !SUnitAreHostile(ptGame, hSearcher, hCandidate))
    {
        ++ptRecord->nCount;
        if (nDistance < ptRecord->nBest)
        {
            ptRecord->hBest = hCandidate;
            ptRecord->nBest = nDistance;
        }
    }
    return nullptr;
}

// Unlike most callbacks here it returns its candidate, which ends the search: the result is the
// first dying monster met within the given distance, not the nearest. The user data is a plain
// int32_t holding that distance.
HUNIT sDyingMonster(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    const int32_t nWithin = *static_cast<const int32_t*>(pUserData);
    const bool bFound = sIsType(hCandidate, UNIT_MONSTER) && UnitGetMode(hCandidate) == MONMODE_DEATH &&
                        AIGetDistance(hCandidate, hSearcher) < nWithin;
    return bFound ? hCandidate : nullptr;
}

} // namespace

// The ally search record of kind 5.
struct SAISEARCHALLY
{
    HUNIT hBest;
    int32_t nBest;
    BOOL bLineCheck;
    int32_t nMax;
    int32_t nLogicalRoom;
    HUNIT hWeak;
    int32_t nWeak;
};

namespace
{

// Handles two sorts of candidate: a hostile target is entered in the strong or weak slot, while
// anything else may still serve as evidence that the line test can be dropped. It never returns a
// unit, so the answer is read from the record afterwards.
HUNIT sAllyTarget(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHALLY*>(pUserData);
    if (sIsFighter(hCandidate) && sIsAlive(hCandidate) &&
        (hCandidate->dwFlags & sgcUnitFlagTargetable) != 0 && SUnitAreHostile(ptGame, hSearcher, hCandidate))
    {
        const int32_t nDistance = AIGetDistance(hCandidate, hSearcher);
        // A distance equal to nMax still passes: with 35, a target at 35 is taken and one at 36 is
        // not.
        if (nDistance > ptRecord->nMax)
        {
            return nullptr;
        }
        const bool bStrong = sThreat(hCandidate) >= 2;
        // The comparison is with the slot the candidate would fill, and a tie keeps the earlier
        // unit. The line test comes after it, so it runs only for a candidate that would win.
        if (nDistance >= (bStrong ? ptRecord->nBest : ptRecord->nWeak))
        {
            return nullptr;
        }
        if (ptRecord->bLineCheck && !sLineClear(hCandidate, hSearcher))
        {
            return nullptr;
        }
        (bStrong ? ptRecord->hBest : ptRecord->hWeak) = hCandidate;
        (bStrong ? ptRecord->nBest : ptRecord->nWeak) = nDistance;
        return nullptr;
    }
    // A monster of the searcher's side that has fought, standing in the same
    // region, shows that no line test is needed.
    if (sIsType(hCandidate, UNIT_MONSTER) && !sIsType(hSearcher, UNIT_PLAYER) &&
        StatsGetAlignment(hSearcher) == sgcAlignmentHostile && ptRecord->bLineCheck &&
        MonsterIsDead(hCandidate) == 0)
    {
        const SAICONTROL* ptAi = sControl(hCandidate);
        if (ptAi != nullptr && (ptAi->wFlags & AIFLAG_HAD_TARGET) != 0 &&
            AIGetLogicalRegionAt(UnitGetRoom(hCandidate), UnitGetPosX(hCandidate), UnitGetPosY(hCandidate)) ==
                ptRecord->nLogicalRoom)
        {
            // Holds for the candidates visited from here on. Targets already refused for a blocked
            // line are not offered again, so the result can depend on the order in which units are
            // visited.
            ptRecord->bLineCheck = 0;
        }
    }
    return nullptr;
}

// Keeps the nearest strong and the nearest weak enemy within 48 that are in clear line. Callers
// start both distances at AI_NO_DISTANCE and then choose between the two slots, usually through
// AIPreferReachable.
HUNIT sValidEnemy(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHENEMY*>(pUserData);
    if (!AIIsValidEnemy(ptGame, hSearcher, hCandidate))
    {
        return nullptr;
    }
    const int32_t nDistance = AIGetDistance(hCandidate, hSearcher);
    if (nDistance > sgcEnemyReach)
    {
        return nullptr;
    }
    const bool bStrong = sThreat(hCandidate) >= 2;
    if (nDistance < (bStrong ? ptRecord->nBest : ptRecord->nWeak) && sLineClear(hCandidate, hSearcher))
    {
        (bStrong ? ptRecord->hBest : ptRecord->hWeak) = hCandidate;
        (bStrong ? ptRecord->nBest : ptRecord->nWeak) = nDistance;
    }
    return nullptr;
}

// Looks for a substitute for hExcluded, the target already found wanting. It has no weak slot:
// monsters with threat below 2 are refused outright, and only the nearest remaining enemy in clear
// line is kept.
HUNIT sReachableEnemy(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHREACHABLE*>(pUserData);
    if (hCandidate == ptRecord->hExcluded || !AIIsValidEnemy(ptGame, hSearcher, hCandidate))
    {
        return nullptr;
    }
    const int32_t nDistance = AIGetDistance(hCandidate, hSearcher);
    if (nDistance > sgcEnemyReach || (sIsType(hCandidate, UNIT_MONSTER) && sThreat(hCandidate) < 2))
    {
        return nullptr;
    }
    if (nDistance < ptRecord->nBest && sLineClear(hCandidate, hSearcher))
    {
        ptRecord->hBest = hCandidate;
        ptRecord->nBest = nDistance;
    }
    return nullptr;
}

// Differs from sReachableEnemy in asking AIHasApproachLine, which also accepts a clear line to
// either side of the target. It does not use AIIsValidEnemy, so a veiled target is not filtered
// out here; town rooms are already skipped by the watched mode it runs in.
HUNIT sApproachableEnemy(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHREACHABLE*>(pUserData);
    if (hCandidate == ptRecord->hExcluded || !sIsFighter(hCandidate) || !sIsAlive(hCandidate) ||
        (hCandidate->dwFlags & sgcUnitFlagTargetable) == 0 || !SUnitAreHostile(ptGame, hSearcher, hCandidate))
    {
        return nullptr;
    }
    const int32_t nDistance = AIGetDistance(hCandidate, hSearcher);
    if (nDistance > sgcEnemyReach || (sIsType(hCandidate, UNIT_MONSTER) && sThreat(hCandidate) < 2))
    {
        return nullptr;
    }
    if (nDistance < ptRecord->nBest && AIHasApproachLine(hSearcher, hCandidate))
    {
        ptRecord->hBest = hCandidate;
        ptRecord->nBest = nDistance;
    }
    return nullptr;
}

// Finds the nearest door still in neutral mode. Squared distances are compared, so the caller's
// starting nBestSquared doubles as the reach: an offset of 3 and 4 gives 25, which passes only if
// the record holds more than 25.
HUNIT sDoor(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHDOOR*>(pUserData);
    if (!sIsType(hCandidate, UNIT_OBJECT) || UnitIsDoor(hCandidate) == 0 ||
        UnitGetMode(hCandidate) != OBJECTMODE_NEUTRAL)
    {
        return nullptr;
    }
    const int32_t nDX = UnitGetPosX(hCandidate) - UnitGetPosX(hSearcher);
    const int32_t nDY = UnitGetPosY(hCandidate) - UnitGetPosY(hSearcher);
    const int32_t nSquared = nDX * nDX + nDY * nDY;
    if (nSquared < ptRecord->nBestSquared)
    {
        ptRecord->hBest = hCandidate;
        ptRecord->nBestSquared = nSquared;
    }
    return nullptr;
}

// Counts the searcher's own dead minions that still have the corpse bit and are in none of the
// states StatsTestUdeadStates looks for. hLast and nDistance describe the last match visited,
// which need not be the nearest.
HUNIT sDeadMinion(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHDEADMINION*>(pUserData);
    if (!sIsType(hCandidate, UNIT_MONSTER))
    {
        return nullptr;
    }
    const int32_t nDistance = AIGetDistance(hSearcher, hCandidate);
    if (nDistance <= ptRecord->nMax && UnitGetMode(hCandidate) == MONMODE_DEAD &&
        (hCandidate->dwFlags & sgcUnitFlagCorpse) != 0 && StatsTestUdeadStates(hCandidate) == 0 &&
        AIGetOwner(hCandidate) == hSearcher)
    {
        ++ptRecord->nCount;
        ptRecord->hLast = hCandidate;
        ptRecord->nDistance = nDistance;
    }
    return nullptr;
}

// Counts living monsters of one class up to and including nMax. The searcher is not excluded, so
// it counts itself when it is of that class, unlike in sFriendCount.
HUNIT sClassCount(SGAMEDATA*, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    auto* ptRecord = static_cast<SAISEARCHCLASS*>(pUserData);
    if (sIsType(hCandidate, UNIT_MONSTER) && sIsAlive(hCandidate) &&
        UnitGetClass(hCandidate) == ptRecord->nClass &&
        AIGetDistance(hSearcher, hCandidate) <= ptRecord->nMax)
    {
        ++ptRecord->nCount;
    }
    return nullptr;
}

// One row per search kind: which units are walked and what is done with each. A NULL callback
// means that the request brings its own.
struct SAISEARCHKIND
{
    int32_t nMode;
    PFNAISEARCHCALLBACK pfnCallback;
};

constexpr int32_t SEARCH_ALL = 0;
constexpr int32_t SEARCH_CLIENTS = 1;
constexpr int32_t SEARCH_WATCHED = 2;
constexpr int32_t SEARCH_MINIONS = 3;

// The position in the table is the kind number that callers put into SAISEARCH, so rows must not
// be reordered or removed. Several searches in this file bypass the table and give sRunSearch the
// mode and callback directly; changing a row does not change those.
constexpr std::array<SAISEARCHKIND, NUM_AI_SEARCH_KINDS> sgcAiSearchTable = {{
    /* 0 */ {SEARCH_ALL, nullptr},
    /* 1 */ {SEARCH_ALL, nullptr},
    /* 2 */ {SEARCH_CLIENTS, nullptr},
    /* 3 */ {SEARCH_ALL, sFriendCount},
    /* 4 */ {SEARCH_ALL, sDyingMonster},
    /* 5 */ {SEARCH_WATCHED, sAllyTarget},
    /* 6 */ {SEARCH_ALL, sValidEnemy},
    /* 7 */ {SEARCH_ALL, sReachableEnemy},
    /* 8 */ {SEARCH_ALL, sDoor},
    /* 9 */ {SEARCH_MINIONS, sDeadMinion},
    /* 10 */ {SEARCH_MINIONS, nullptr},
    /* 11 */ {SEARCH_WATCHED, sApproachableEnemy},
    /* 12 */ {SEARCH_ALL, sClassCount},
}};
static_assert(sgcAiSearchTable.size() == NUM_AI_SEARCH_KINDS);

// Packs everything a search callback needs into the single pointer that AIForEachMinion hands to
// its visitor, and carries the result back out.
struct SMINIONVISIT
{
    SGAMEDATA* ptGame;
    HUNIT hSearcher;
    PFNAISEARCHCALLBACK pfnCallback;
    void* pUserData;
    HUNIT hFound;
};

void sVisitMinion(HUNIT hMinion, void* pArgument, int32_t*)
{
    auto* ptVisit = static_cast<SMINIONVISIT*>(pArgument);
    // The visitor has no return value with which to end the walk, so once a unit is found the
    // remaining minions are passed over without calling the callback. This keeps the rule that the
    // first returned unit wins.
    if (ptVisit->hFound == nullptr)
    {
        ptVisit->hFound =
            ptVisit->pfnCallback(ptVisit->ptGame, ptVisit->hSearcher, hMinion, ptVisit->pUserData);
    }
}

// Turns a mode number into a walk and binds the game, searcher and record to the callback, so the
// walkers handle nothing but candidates. Any number other than the first three modes falls through
// to the minion walk below the switch.
HUNIT sRunSearch(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nMode, PFNAISEARCHCALLBACK pfnCallback,
                 void* pUserData)
{
    const auto fnVisit = [&](HUNIT hCandidate) { return pfnCallback(ptGame, hUnit, hCandidate, pUserData); };
    switch (nMode)
    {
    case SEARCH_ALL:
        return sSearchAll(hUnit, fnVisit);
    case SEARCH_CLIENTS:
        return sSearchClients(hUnit, fnVisit);
    case SEARCH_WATCHED:
        return sSearchWatched(hUnit, fnVisit);
    default:
        break;
    }
    // Minions are walked only when the searcher's owner is a monster; with no owner, or a player
    // as owner, the search ends empty.
    HUNIT hOwner = AIGetOwner(hUnit);
    if (!sIsType(hOwner, UNIT_MONSTER))
    {
        return nullptr;
    }
    SMINIONVISIT tVisit{ptGame, hUnit, pfnCallback, pUserData, nullptr};
    int32_t nResult = 0;
    AIForEachMinion(hUnit, &tVisit, &nResult, sVisitMinion);
    return tVisit.hFound;
}

// Gives the monster's sight range for the current difficulty. The difficulty is capped to the last
// column so that the array is not read past its end, and a missing row or a value of 0 falls back
// to 35.
int32_t sAiDist(SGAMEDATA* ptGame, HUNIT hUnit)
{
    const SMONSTERSTATS* ptRow = sMonRow(hUnit);
    const int32_t nDifficulty = std::min<int32_t>(ptGame->bDifficulty, NUM_DIFFICULTIES - 1);
    const int32_t nValue = ptRow != nullptr ? ptRow->nAiDist[nDifficulty] : 0;
    return nValue != 0 ? nValue : sgcDefaultAiDist;
}

// The region of the monster's spawn point, found again in the room it
// stands in by its level and region id; NULL once it moved on.
SLOGICALROOM* sSpawnRegion(HUNIT hUnit)
{
    const SMONSTERDATA* ptData = sIsType(hUnit, UNIT_MONSTER) ? hUnit->uTypeData.ptMonsterData : nullptr;
    const HROOM hRoom = UnitGetRoom(hUnit);
    // A region id of 0 means that the monster has no spawn region. The level is compared as well
    // as the id, so an equal id on another level is not mistaken for the spawn region.
    if (ptData == nullptr || ptData->nSpawnRegionId == 0 || hRoom == nullptr ||
        DungeonGetRoomLevelId(hRoom) != ptData->nSpawnLevelId)
    {
        return nullptr;
    }
    for (SLOGICALROOM* ptRegion = AIHasLogicalRegions(hRoom) ? DungeonGetLogicalRooms(hRoom) : nullptr;
         ptRegion != nullptr; ptRegion = ptRegion->ptNext)
    {
        if (ptRegion->nRegionId == ptData->nSpawnRegionId)
        {
            return ptRegion;
        }
    }
    return nullptr;
}

// nLimit starts as the sight range and shrinks to the distance of each new best, so one comparison
// covers both range and rank. nSeen follows the nearest player separately, even one who cannot be
// chosen, because AIAcquireTarget derives its waiting time from it.
struct STARGETSEARCH
{
    HUNIT hBest = nullptr;
    int32_t nLimit = 0;
    int32_t nSeen = AI_NO_DISTANCE;
};

void sOfferListed(HUNIT hMonster, HUNIT hCandidate, int32_t nDistance, BOOL bLineCheck,
                  STARGETSEARCH* ptSearch)
{
    // Strictly nearer is required, so among equals the first one offered stays. The line is tested
    // second, and only for a candidate that would replace the best.
    if (nDistance < ptSearch->nLimit && (!bLineCheck || sLineClear(hMonster, hCandidate)))
    {
        ptSearch->hBest = hCandidate;
        ptSearch->nLimit = nDistance;
    }
}

// The hostile monster's search of the game's target lists: each player's
// list while he stands within 55, then list 8, then list 9 as a second
// choice.
HUNIT sSearchTargetLists(SGAMEDATA* ptGame, HUNIT hUnit, BOOL bLineCheck, int32_t* pnSeen)
{
    STARGETSEARCH tSearch;
    tSearch.nLimit = sAiDist(ptGame, hUnit);
    const uint8_t bAct = hUnit->bActNum;
    for (int32_t nList = 0; nList < TARGETS_PLAYER_LISTS; ++nList)
    {
        const STARGETNODE* ptNode = ptGame->ptTargetLists[nList];
        if (ptNode == nullptr)
        {
            continue;
        }
        HUNIT hPlayer = ptNode->hUnit;
        if (!sIsType(hPlayer, UNIT_PLAYER))
        {
            // A list headed by anything else (a summon whose player went
            // first) is passed over, and said once per game.
            if (!ptGame->bAiBadTargetListLogged)
            {
                ptGame->bAiBadTargetListLogged = 1;
                PaluWriteLog("[SERVER] target list %d is not headed by a player; skipped", nList);
            }
            continue;
        }
        // A player in another act, in no room or in town hides his whole list: the units behind
        // him are skipped too, and he does not count towards nSeen.
        if (hPlayer->bActNum != bAct || UnitGetRoom(hPlayer) == nullptr || sInTown(hPlayer))
        {
            continue;
        }
        int32_t nDistance = sPlainDistance(hUnit, hPlayer);
        // Taken before the cut at 55 and before the death test, so a distant or dead player still
        // sets how long the monster waits.
        tSearch.nSeen = std::min(tSearch.nSeen, nDistance);
        if (nDistance >= sgcHiddenPlayerList)
        {
            continue;
        }
        if (SUnitIsDead(hPlayer))
        {
            // A dead player must not become the target, but the units listed after him still can.
            // His distance is therefore made unusable instead of the list being skipped.
            nDistance = AI_NO_DISTANCE;
        }
        sOfferListed(hUnit, hPlayer, nDistance, bLineCheck, &tSearch);
        for (ptNode = ptNode->ptNext; ptNode != nullptr; ptNode = ptNode->ptNext)
        {
            if (ptNode->hUnit != nullptr)
            {
                sOfferListed(hUnit, ptNode->hUnit, sPlainDistance(hUnit, ptNode->hUnit), bLineCheck,
                             &tSearch);
            }
        }
    }
    for (const STARGETNODE* ptNode = ptGame->ptTargetLists[TARGETS_LIST_PLAYERSIDE]; ptNode != nullptr;
         ptNode = ptNode->ptNext)
    {
        if (ptNode->hUnit != nullptr && ptNode->hUnit->bActNum == bAct)
        {
            sOfferListed(hUnit, ptNode->hUnit, sPlainDistance(hUnit, ptNode->hUnit), bLineCheck, &tSearch);
        }
    }
    // The neutral list has its own distance, not bounded by the sight range or by the best found
    // so far. Its nearest unit only competes through AIPreferReachable below.
    HUNIT hAlternative = nullptr;
    int32_t nAlternative = AI_NO_DISTANCE;
    for (const STARGETNODE* ptNode = ptGame->ptTargetLists[TARGETS_LIST_NEUTRAL]; ptNode != nullptr;
         ptNode = ptNode->ptNext)
    {
        HUNIT hOther = ptNode->hUnit;
        if (hOther == nullptr || hOther->bActNum != bAct)
        {
            continue;
        }
        const int32_t nDistance = sPlainDistance(hUnit, hOther);
        if (nDistance < nAlternative && (!bLineCheck || sLineClear(hUnit, hOther)))
        {
            hAlternative = hOther;
            nAlternative = nDistance;
        }
    }
    if (hAlternative != nullptr)
    {
        // The record points at nLimit so that AIPreferReachable can store a new distance when it
        // swaps hBest for another target. A result of 1 means the alternative is taken; after 0,
        // hBest stands, possibly already replaced.
        const SAIALTERNATIVE tAlternative{&tSearch.nLimit, hAlternative, nAlternative};
        if (AIPreferReachable(hUnit, &tSearch.hBest, &tAlternative))
        {
            tSearch.hBest = hAlternative;
        }
    }
    *pnSeen = tSearch.nSeen;
    return tSearch.hBest;
}

// The search for monsters that are not of hostile alignment. If only a weak target turned up,
// hBest is still NULL and AIPreferReachable answers 1 for a monster, so the weak one is returned.
HUNIT sAllySearch(SGAMEDATA* ptGame, HUNIT hUnit, BOOL bLineCheck)
{
    SAISEARCHALLY tRecord{nullptr,
                          AI_NO_DISTANCE,
                          bLineCheck,
                          sgcDefaultAiDist,
                          AIGetLogicalRegionAt(UnitGetRoom(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit)),
                          nullptr,
                          AI_NO_DISTANCE};
    sRunSearch(ptGame, hUnit, SEARCH_WATCHED, sAllyTarget, &tRecord);
    HUNIT hBest = tRecord.hBest;
    if (tRecord.hWeak != nullptr)
    {
        const SAIALTERNATIVE tAlternative{&tRecord.nBest, tRecord.hWeak, tRecord.nWeak};
        if (AIPreferReachable(hUnit, &hBest, &tAlternative))
        {
            return tRecord.hWeak;
        }
    }
    return hBest;
}

bool sCanWalk(const SMONSTERSTATS2* ptRow2)
{
    // Shift binds tighter than the bitwise and here, so this reads the single bit of dwModes whose
    // number is the walk mode.
    return ptRow2 != nullptr && (ptRow2->dwModes >> MONMODE_WALK & 1) != 0;
}

// Tests the unit's whole collision pattern at its position, not just the centre point. The acquire
// functions use it to let a walking monster step off such a spot while it has no target.
bool sStandsOnBlockedSpot(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr &&
           CollisionIsBlockedWithPattern(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                                         PathGetUnitCollisionPattern(hUnit), sgcCollisionBlockedHere) != 0;
}

void sScheduleIn(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nFrames)
{
    AIScheduleThink(ptGame, hUnit, nFrames);
}

// A wander that cannot start would leave the monster with nothing to wake
// it: it waits instead.
void sWanderOrWait(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nRadius, int32_t nWait)
{
    if (AIWander(ptGame, hUnit, nRadius) == 0)
    {
        AIIdle(ptGame, hUnit, nWait);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Logical regions
// ---------------------------------------------------------------------------

BOOL AIHasLogicalRegions(HROOM hRoom)
{
    const SDRLGROOM* ptDrlgRoom = hRoom != nullptr ? DungeonGetRoomDrlgRoom(hRoom) : nullptr;
    return ptDrlgRoom != nullptr && ptDrlgRoom->ptLogicalRoomInfo != nullptr;
}

// The point may lie in a neighbour of hRoom, so the room that contains it is found first and asked
// whether it has regions at all. 0 stands for no region, no room or no regions there.
int32_t AIGetLogicalRegionAt(HROOM hRoom, int32_t nX, int32_t nY)
{
    const HROOM hHolder = hRoom != nullptr ? CollisionFindRoomAt(hRoom, nX, nY) : nullptr;
    return AIHasLogicalRegions(hHolder) ? DungeonGetLogicalRoomAt(hRoom, nX, nY) : 0;
}

// ---------------------------------------------------------------------------
// Distances
// ---------------------------------------------------------------------------

int32_t AIGetDistance(HUNIT hA, HUNIT hB)
{
    const int32_t nSize = UnitGetSizeX(hA);
    const int32_t nDX = std::max(0, std::abs(UnitGetPosX(hA) - UnitGetPosX(hB)) - nSize);
    const int32_t nDY = std::max(0, std::abs(UnitGetPosY(hA) - UnitGetPosY(hB)) - nSize);
    return sOctagonal(nDX, nDY);
}

int32_t AIGetEdgeDistanceToPoint(HUNIT hUnit, int32_t nX, int32_t nY)
{
    // Half the size, rounded down, plus one: a unit of size 3 loses 2 on each axis. For offsets 7
    // and 1 that leaves 5 and 0, a distance of 5.
    const int32_t nReduce = UnitGetSizeX(hUnit) / 2 + 1;
    const int32_t nDX = std::max(0, std::abs(UnitGetPosX(hUnit) - nX) - nReduce);
    const int32_t nDY = std::max(0, std::abs(UnitGetPosY(hUnit) - nY) - nReduce);
    return sOctagonal(nDX, nDY);
}

int32_t AIGetDistanceToPoint(HUNIT hUnit, int32_t nX, int32_t nY)
{
    return sOctagonal(std::abs(UnitGetPosX(hUnit) - nX), std::abs(UnitGetPosY(hUnit) - nY));
}

// Uses the position held by the path rather than the unit's own. That needs a unit that can have a
// path, so static types and units without one are stopped by the asserts.
int32_t AIGetPathDistanceToPoint(HUNIT hUnit, int32_t nX, int32_t nY)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    PALU_ASSERT_TEXT(!UnitIsStaticType(UnitGetType(hUnit)) && hUnit->hPath != nullptr, "hPath");
    return sOctagonal(std::abs(PathGetX(hUnit->hPath) - nX), std::abs(PathGetY(hUnit->hPath) - nY));
}

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

HUNIT AISearchUnits(SGAMEDATA* ptGame, HUNIT hUnit, const SAISEARCH* ptSearch)
{
    const SAISEARCHKIND* ptKind =
        ptSearch != nullptr ? ChartGetRow(sgcAiSearchTable, ptSearch->nKind) : nullptr;
    if (ptKind == nullptr || hUnit == nullptr || UnitGetRoom(hUnit) == nullptr)
    {
        return nullptr;
    }
    // The table's callback takes precedence; the one in the request is used only for kinds whose
    // row has none.
    const PFNAISEARCHCALLBACK pfnCallback =
        ptKind->pfnCallback != nullptr ? ptKind->pfnCallback : ptSearch->pfnCallback;
    if (pfnCallback == nullptr)
    {
        return nullptr;
    }
    return sRunSearch(ptGame, hUnit, ptKind->nMode, pfnCallback, ptSearch->pUserData);
}

BOOL AIIsValidEnemy(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther)
{
    if (!sIsFighter(hUnit) || !sIsFighter(hOther) || !sIsAlive(hUnit) || !sIsAlive(hOther) ||
        sInTown(hOther) || (hOther->dwFlags & sgcUnitFlagTargetable) == 0)
    {
        return 0;
    }
    // Beyond attack range a veiled monster is never seen, and a veiled player escapes notice on
    // draws 0 to 79, so about one test in five finds him. The draw comes from the other unit's
    // seed and is made only for a player, so each such test advances that player's random
    // sequence.
    if (StatsGetState(hOther, STATE_VEILED) != 0 && UnitIsInAttackRange(hUnit, hOther, 0) == 0)
    {
        if (sIsType(hOther, UNIT_MONSTER) || SeedNextRandom(&hOther->tSeed) % 100 < 80)
        {
            return 0;
        }
    }
    return SUnitAreHostile(ptGame, hUnit, hOther) != 0;
}

// Decides between a best target and a nearer but lesser one. 1 tells the caller to take the
// alternative. 0 tells it to keep *phBest, which this method may have exchanged for another
// target, with *pnBest updated to match. *pnBest is written only in that case.
BOOL AIPreferReachable(HUNIT hUnit, HUNIT* phBest, const SAIALTERNATIVE* ptAlternative)
{
    if (sIsType(hUnit, UNIT_PLAYER) || ptAlternative->hAlternative == nullptr)
    {
        return 0;
    }
    if (*phBest == nullptr)
    {
        return 1;
    }
    if (ptAlternative->nAlternative > sgcPreferReach)
    {
        return 0;
    }
    // The unit's own path is borrowed to see whether the best target can be walked to. Target,
    // position and type are saved first and put back afterwards, so the monster does not stay
    // aimed at the probe's target.
    HPATH hPath = hUnit->hPath;
    if (hPath != nullptr)
    {
        const int32_t eType = PathGetType(hPath);
        const HUNIT hOldTarget = PathGetTargetUnit(hPath);
        const int32_t nOldX = PathGetTargetX(hPath);
        const int32_t nOldY = PathGetTargetY(hPath);
        PathSetTargetUnit(hPath, *phBest);
        PathSetType(hPath, sgcPathTypeTowardUnit);
        // The step count is read before the restore below, while the path still describes the
        // probe. A failed update counts as 0 steps, the same as a target that cannot be reached.
        const int32_t nSteps = PathUpdate(hPath, hUnit, 0) > 0 ? PathGetNumSteps(hPath) : 0;
        PathSetTargetPos(hPath, nOldX, nOldY);
        PathSetTargetUnit(hPath, hOldTarget);
        PathSetType(hPath, eType);
        if (nSteps > 0)
        {
            return 0;
        }
    }
    // The best cannot be reached, so another strong enemy is sought with the best excluded. Say
    // the alternative stands at 4: another enemy at 18 replaces the best and 0 is returned, but
    // with the nearest one at 20 the alternative wins.
    SAISEARCHREACHABLE tRecord{nullptr, AI_NO_DISTANCE, *phBest};
    sRunSearch(hUnit->ptGame, hUnit, SEARCH_ALL, sReachableEnemy, &tRecord);
    if (tRecord.hBest != nullptr && tRecord.nBest < sgcReplaceReach)
    {
        *phBest = tRecord.hBest;
        *ptAlternative->pnBest = tRecord.nBest;
        return 0;
    }
    return 1;
}

// An order given to the monster goes before its own search. 1 means that both outputs are set, and
// the command stays for the next think. On 0 neither output is written, and a command that could
// not be carried out has been cleared. bLineCheck matters only for command 3 without bNearSearch.
BOOL AIGetCommandedTarget(SGAMEDATA* ptGame, HUNIT hUnit, BOOL bLineCheck, BOOL bNearSearch, HUNIT* phTarget,
                          int32_t* pnDistance)
{
    if (!sIsType(hUnit, UNIT_MONSTER))
    {
        return 0;
    }
    HUNIT hFound = nullptr;
    const int32_t nCommand = MonsterAIGetCommand(hUnit);
    switch (nCommand)
    {
    case 0:
        return 0;
    case 1:
    case 2:
    case 4:
    {
        // Indexed by the command number, which names the type of unit to look up: 1 a player, 2 a
        // monster, 4 a missile. Entries 0 and 3 only fill the gaps, as those commands never get
        // here.
        constexpr std::array<int32_t, 5> sgcCommandTypes = {0, UNIT_PLAYER, UNIT_MONSTER, 0, UNIT_MISSILE};
        hFound = SUnitFindUnit(ptGame, sgcCommandTypes[static_cast<size_t>(nCommand)],
                               static_cast<uint32_t>(MonsterAIGetCommandArg(hUnit)));
        if (hFound == nullptr || (bNearSearch && !sLineClear(hFound, hUnit)))
        {
            MonsterAIClearCommand(hUnit);
            return 0;
        }
        break;
    }
    // The monster searches under a randomly drawn alignment, so hostility may turn out reversed.
    // From alignment 1 an odd draw gives neutral and an even one hostile; from the other two an
    // odd draw swaps them and an even one changes nothing.
    case 3:
    {
        const int32_t nAlignment = StatsGetAlignment(hUnit);
        const uint32_t dwDraw = SeedNextRandom(&hUnit->tSeed);
        int32_t nConfused = nAlignment;
        if (nAlignment == 1)
        {
            nConfused = (dwDraw & 1) != 0 ? sgcAlignmentNeutral : sgcAlignmentHostile;
        }
        else if ((dwDraw & 1) != 0)
        {
            nConfused = nAlignment == sgcAlignmentHostile   ? sgcAlignmentNeutral
                        : nAlignment == sgcAlignmentNeutral ? sgcAlignmentHostile
                                                            : nAlignment;
        }
        // Must be set before the search, because the callbacks judge hostility by the searcher's
        // current alignment. No exit may be added between here and the restore after the search,
        // or the monster would keep the drawn side.
        SUnitSetAlignment(hUnit, nConfused, 0);
        if (bNearSearch)
        {
            SAISEARCHENEMY tRecord{nullptr, AI_NO_DISTANCE, nullptr, AI_NO_DISTANCE};
            sRunSearch(ptGame, hUnit, SEARCH_ALL, sValidEnemy, &tRecord);
            // Only the strong slot is used in both branches; a weak candidate is ignored, and
            // AIPreferReachable is not asked.
            hFound = tRecord.hBest;
        }
        else
        {
            SAISEARCHALLY tRecord{
                nullptr,
                AI_NO_DISTANCE,
                bLineCheck,
                sgcDefaultAiDist,
                AIGetLogicalRegionAt(UnitGetRoom(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit)),
                nullptr,
                AI_NO_DISTANCE};
            sRunSearch(ptGame, hUnit, SEARCH_WATCHED, sAllyTarget, &tRecord);
            hFound = tRecord.hBest;
        }
        SUnitSetAlignment(hUnit, nAlignment, 0);
        break;
    }
    default:
        MonsterAIClearCommand(hUnit);
        return 0;
    }
    // A commanded unit must be a living player or monster, or a missile, which has no life to
    // test. An empty search of command 3 ends here too and clears the command.
    if (hFound == nullptr || !((sIsFighter(hFound) && sIsAlive(hFound)) || sIsType(hFound, UNIT_MISSILE)))
    {
        MonsterAIClearCommand(hUnit);
        return 0;
    }
    *phTarget = hFound;
    *pnDistance = AIGetDistance(hFound, hUnit);
    return 1;
}

// Settles whether a clear line is needed, then tries the command, and only then searches by
// alignment. Success sets the had-target flag and the region's alert, which loosen the line rule
// for later searches. On an empty search *pnDistance holds the nearest player's distance as a hint
// for the wait.
HUNIT AIFindTarget(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, int32_t* pnDistance, BOOL* pbInRange)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr || ptAi == nullptr)
    {
        return nullptr;
    }
    SLOGICALROOM* ptRegion = sSpawnRegion(hUnit);
    int32_t nAlert = 0;
    BOOL bLineCheck = 1;
    // The order of these tests decides the line rule. A failed move demands a clear line once, and
    // the flag is spent by being read. Otherwise being outdoors, having had a target before or an
    // alert in the spawn region each lift the demand.
    if ((ptAi->wFlags & AIFLAG_MOVE_FAILED) != 0)
    {
        ptAi->wFlags &= static_cast<uint16_t>(~AIFLAG_MOVE_FAILED);
    }
    else if (DungeonIsRoomOutdoors(hRoom))
    {
        bLineCheck = 0;
    }
    else if ((ptAi->wFlags & AIFLAG_HAD_TARGET) != 0)
    {
        bLineCheck = 0;
    }
    else if (ptRegion != nullptr)
    {
        nAlert = ptRegion->nAlert;
        bLineCheck = nAlert == 0;
    }

    HUNIT hTarget = nullptr;
    int32_t nCommanded = 0;
    if (AIGetCommandedTarget(ptGame, hUnit, bLineCheck, 0, &hTarget, &nCommanded) == 0)
    {
        hTarget = nullptr;
        int32_t nSeen = AI_NO_DISTANCE;
        // Hostile monsters go through the game's target lists, all others through the watched
        // rooms. Only the first search fills nSeen; after the second it stays at AI_NO_DISTANCE.
        if (StatsGetAlignment(hUnit) == sgcAlignmentHostile)
        {
            hTarget = sSearchTargetLists(ptGame, hUnit, bLineCheck, &nSeen);
        }
        else
        {
            hTarget = sAllySearch(ptGame, hUnit, bLineCheck);
        }
        if (hTarget == nullptr)
        {
            *pbInRange = 0;
            *pnDistance = nSeen;
            return nullptr;
        }
    }
    // Besides easing this monster's next search, the flag is what sAllyTarget looks for on other
    // monsters in the searcher's region. Monsters of neutral alignment do not raise it.
    if (StatsGetAlignment(hUnit) != sgcAlignmentNeutral)
    {
        ptAi->wFlags |= AIFLAG_HAD_TARGET;
    }
    if (ptRegion != nullptr)
    {
        ptRegion->nAlert = nAlert == 0 ? 1 : 0;
    }
    *pbInRange = UnitIsInAttackRange(hUnit, hTarget, 0);
    *pnDistance = AIGetDistance(hUnit, hTarget);
    return hTarget;
}

// For thinks that have nothing else to do without a target: on NULL the wander or idle has already
// been ordered, so the caller should just return.
HUNIT AIAcquireTarget(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, int32_t* pnDistance, BOOL* pbInRange)
{
    if (HUNIT hTarget = AIFindTarget(ptGame, hUnit, ptAi, pnDistance, pbInRange))
    {
        return hTarget;
    }
    const bool bWalks = sCanWalk(MonsterGetStats2Row(UnitGetClass(hUnit)));
    const int32_t nSeen = *pnDistance;
    // The nearer the closest player, the sooner the monster looks again: 40 gives 25 frames, 30
    // gives 20, and 12 gives 10.
    const int32_t nWait = nSeen >= 35 ? 25 : nSeen >= 25 ? nSeen - 10 : 10;
    if (bWalks && (AIWasJustHit(hUnit) || sStandsOnBlockedSpot(hUnit)))
    {
        sWanderOrWait(ptGame, hUnit, 5, nWait);
        return nullptr;
    }
    AIIdle(ptGame, hUnit, nWait);
    return nullptr;
}

// Unlike AIAcquireTarget it ignores a recent hit, waits a fixed 20 frames whatever the player's
// distance, and schedules the next think directly instead of idling.
HUNIT AIAcquireTargetOrWait(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, int32_t* pnDistance,
                            BOOL* pbInRange)
{
    if (HUNIT hTarget = AIFindTarget(ptGame, hUnit, ptAi, pnDistance, pbInRange))
    {
        return hTarget;
    }
    if (sCanWalk(MonsterGetStats2Row(UnitGetClass(hUnit))) && sStandsOnBlockedSpot(hUnit))
    {
        sWanderOrWait(ptGame, hUnit, 5, 20);
        return nullptr;
    }
    sScheduleIn(ptGame, hUnit, 20);
    return nullptr;
}

// nMax is inclusive. A target further away is dropped only from the return value: the outputs
// still describe it, and the flags set by AIFindTarget stay set.
HUNIT AIFindTargetWithin(SGAMEDATA* ptGame, HUNIT hUnit, SAICONTROL* ptAi, int32_t* pnDistance,
                         BOOL* pbInRange, int32_t nMax)
{
    HUNIT hTarget = AIFindTarget(ptGame, hUnit, ptAi, pnDistance, pbInRange);
    return hTarget != nullptr && *pnDistance <= nMax ? hTarget : nullptr;
}

// Searches all near rooms and demands a clear line every time, without touching the AI control's
// flags or the region alert. Either output pointer may be NULL. Without a target the distance is
// AI_NO_DISTANCE, not a player's distance as in AIFindTarget.
HUNIT AIFindTargetNear(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnDistance, BOOL* pbInRange)
{
    HUNIT hTarget = nullptr;
    int32_t nDistance = AI_NO_DISTANCE;
    if (AIGetCommandedTarget(ptGame, hUnit, 0, 1, &hTarget, &nDistance) == 0)
    {
        SAISEARCHENEMY tRecord{nullptr, AI_NO_DISTANCE, nullptr, AI_NO_DISTANCE};
        sRunSearch(ptGame, hUnit, SEARCH_ALL, sValidEnemy, &tRecord);
        hTarget = tRecord.hBest;
        if (tRecord.hWeak != nullptr)
        {
            const SAIALTERNATIVE tAlternative{&tRecord.nBest, tRecord.hWeak, tRecord.nWeak};
            if (AIPreferReachable(hUnit, &hTarget, &tAlternative))
            {
                hTarget = tRecord.hWeak;
            }
        }
    }
    if (pbInRange != nullptr)
    {
        *pbInRange = hTarget != nullptr ? UnitIsInAttackRange(hUnit, hTarget, 0) : 0;
    }
    if (pnDistance != nullptr)
    {
        *pnDistance = hTarget != nullptr ? AIGetDistance(hUnit, hTarget) : AI_NO_DISTANCE;
    }
    return hTarget;
}

namespace
{

// Returning the candidate ends the search, so this yields the first fitting player met within 15,
// even if another is nearer.
HUNIT sNearestPlayer(SGAMEDATA* ptGame, HUNIT hSearcher, HUNIT hCandidate, void* pUserData)
{
    if (!sIsType(hCandidate, UNIT_PLAYER) || AIGetDistance(hSearcher, hCandidate) > sgcNearestPlayerReach)
    {
        return nullptr;
    }
    const SMONSTERSTATS* ptRow = sMonRow(hSearcher);
    // A monster with the interact flag answers only to players for whom the quest check succeeds;
    // for other monsters the check is not made.
    if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTERACT) &&
        !QUESTSCheckNpcActive(ptGame, hCandidate, hSearcher))
    {
        return nullptr;
    }
    // The flag is only ever raised, so the caller must clear it before the search. Being under 4
    // does not affect which player is returned.
    if (AIGetDistance(hSearcher, hCandidate) < sgcNearestPlayerClose)
    {
        *static_cast<BOOL*>(pUserData) = 1;
    }
    return hCandidate;
}

} // namespace

HUNIT AIFindNearestPlayer(SGAMEDATA* ptGame, HUNIT hUnit, BOOL* pbClose)
{
    if (hUnit == nullptr || UnitGetRoom(hUnit) == nullptr)
    {
        return nullptr;
    }
    // Kind 2 walks just the players of the clients in the near rooms and has no callback of its
    // own in the table, so the one given here is used.
    const SAISEARCH tSearch{pbClose, sNearestPlayer, 2};
    return AISearchUnits(ptGame, hUnit, &tSearch);
}

// Succeeds if the target or either of two points beside it can be reached in a straight line. The
// side points lie across the direction of approach: for a unit at 10,10, a target at 20,10 and a
// step of 3, they are 20,7 and 20,13.
BOOL AIHasApproachLine(HUNIT hUnit, HUNIT hTarget)
{
    if (hUnit == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    const int32_t nDistance = AIGetDistance(hUnit, hTarget);
    // The sidestep widens from 2 to 3 to 4 as the distance grows past 2 and 10, and goes back to 3
    // beyond 24.
    const int32_t nStep = nDistance <= 2 ? 2 : nDistance <= 10 ? 3 : nDistance <= 24 ? 4 : 3;
    const auto fnSign = [](int32_t n) { return (n > 0) - (n < 0); };
    const int32_t nTX = UnitGetPosX(hTarget);
    const int32_t nTY = UnitGetPosY(hTarget);
    const int32_t nSX = fnSign(UnitGetPosX(hUnit) - nTX) * nStep;
    const int32_t nSY = fnSign(UnitGetPosY(hUnit) - nTY) * nStep;
    return UnitTestLineToPoint(hUnit, nTX, nTY, sgcApproachMask) == 0 ||
           UnitTestLineToPoint(hUnit, nTX - nSY, nTY + nSX, sgcApproachMask) == 0 ||
           UnitTestLineToPoint(hUnit, nTX + nSY, nTY - nSX, sgcApproachMask) == 0;
}

// ---------------------------------------------------------------------------
// Predicates, flags, rolls
// ---------------------------------------------------------------------------

BOOL AIWasJustHit(HUNIT hUnit)
{
    const int32_t nLast = MonsterGetLastMode(hUnit);
    return nLast == MONMODE_GETHIT || nLast == MONSTER_LAST_MODE_REACTED;
}

BOOL AIHasLineOfSight(HUNIT hA, HUNIT hB)
{
    return sLineClear(hA, hB);
}

int32_t AIGetLifePercent(HUNIT hUnit)
{
    return UnitGetLifePercent(hUnit);
}

BOOL AIMonsterHasSkill(HUNIT hUnit, int32_t nSkill)
{
    const SMONSTERSTATS* ptRow = sMonRow(hUnit);
    return ptRow != nullptr &&
           std::find(std::begin(ptRow->nSkill), std::end(ptRow->nSkill), nSkill) != std::end(ptRow->nSkill);
}

// A player is returned unless dying or dead, with no test of hostility. A monster must also be
// hostile to the unit; any other listed unit gives NULL.
HUNIT AIGetLastAttacker(SGAMEDATA* ptGame, HUNIT hUnit)
{
    HUNIT hOther = SUnitGetListedUnit(ptGame, hUnit);
    if (sIsType(hOther, UNIT_PLAYER))
    {
        return UnitGetMode(hOther) != PMODE_DEATH && UnitGetMode(hOther) != PMODE_DEAD ? hOther : nullptr;
    }
    if (sIsType(hOther, UNIT_MONSTER) && UnitGetMode(hOther) != MONMODE_DEATH &&
        UnitGetMode(hOther) != MONMODE_DEAD && SUnitAreHostile(ptGame, hUnit, hOther))
    {
        return hOther;
    }
    return nullptr;
}

BOOL AITestFlag(const SAICONTROL* ptAi, uint16_t wMask)
{
    return (ptAi->wFlags & wMask) != 0;
}

void AISetFlag(SAICONTROL* ptAi, uint16_t wMask, BOOL bSet)
{
    // The operands are widened to int, and ~wMask then has its upper bits set, so the result is
    // cut back to the 16 bits of wFlags. Bits outside the mask keep their value.
    ptAi->wFlags =
        bSet ? static_cast<uint16_t>(ptAi->wFlags | wMask) : static_cast<uint16_t>(ptAi->wFlags & ~wMask);
}

void AISetFleeWhenHurt(HUNIT hUnit, BOOL bSet)
{
    if (SAICONTROL* ptAi = sControl(hUnit))
    {
        AISetFlag(ptAi, AIFLAG_FLEE_WHEN_HURT, bSet);
    }
}

// Gives 0 to 99, so a test of the form roll < n succeeds n times in 100. Each call advances the
// unit's seed, so adding or removing one shifts every later draw of that unit.
int32_t AIRoll(HUNIT hUnit)
{
    return static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % 100);
}

uint32_t AISeedStep(HUNIT hUnit)
{
    return SeedNextRandom(&hUnit->tSeed);
}

int32_t AIDraw(HUNIT hUnit, int32_t nRange)
{
    return static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, nRange));
}

// nParam counts from 1, so parameter 1 is read from index 0. Numbers outside the range and a
// missing row give 0, and the difficulty is capped to the last column as in sAiDist.
int32_t AIGetAip(SGAMEDATA* ptGame, const SAIPARMS* ptParms, int32_t nParam)
{
    if (ptParms->ptMonsterStats == nullptr || nParam < 1 || nParam > NUM_MONSTER_AI_PARAMS)
    {
        return 0;
    }
    const int32_t nDifficulty = std::min<int32_t>(ptGame->bDifficulty, NUM_DIFFICULTIES - 1);
    return ptParms->ptMonsterStats->nAiParam[nParam - 1][nDifficulty];
}

// Lets a caller name a class that the loaded table may lack: -1 marks it as absent.
int32_t AIClassIfPresent(int32_t nClass)
{
    return DataTablesGetMonStats(nClass) != nullptr ? nClass : -1;
}

int32_t AINow(const SGAMEDATA* ptGame)
{
    return static_cast<int32_t>(ptGame->dwFrame);
}
