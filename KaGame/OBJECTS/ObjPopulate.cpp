// Filling a room that becomes active for the first time with random
// objects: now and then a theme that furnishes the whole room, else the
// level's eight object groups, each handing one class to a placement
// function (clusters, scatters, spaced single objects, fixed patterns).
#include <algorithm>
#include <array>
#include <climits>
#include <span>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectInternal.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Holds all bits of sgcMaskWall and more, so a spot free under this mask is free of walls too.
constexpr uint32_t sgcMaskBlock = 0x3F11;
constexpr uint32_t sgcMaskWall = 0xC01;
constexpr uint32_t sgcFlagSelectable = 0x2;
constexpr int32_t sgcPlaceTries = 5;
// Limit for one call of sGrowSpaced, counted over all its clusters together.
constexpr int32_t sgcMaxFixedObjects = 8;
constexpr int32_t sgcThemeMaxObjects = 32;
// Row of the shrine table that a level is guaranteed to get; sObjPopulateShrine also compares it
// with a shrine's bAttributes.
constexpr int32_t sgcGuaranteedShrineRow = 2;

// The eight neighbour directions, read in parallel with sgClusterDy by a draw of 0 to 7. No pair
// is 0, 0, so a step moves along at least one axis: index 0 gives -1, -1 and index 4 gives 1, 0.
constexpr std::array<int32_t, 8> sgClusterDx = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr std::array<int32_t, 8> sgClusterDy = {-1, -1, -1, 0, 0, 1, 1, 1};

// The room rectangle in subtiles.
struct SRECTI
{
    int32_t nX;
    int32_t nY;
    int32_t nW;
    int32_t nH;
};

SRECTI sRoomRect(HROOM hRoom)
{
    SCOORDS tCoords{};
    DungeonGetRoomCoords(hRoom, &tCoords);
    return SRECTI{tCoords.nX, tCoords.nY, tCoords.nSizeGameX, tCoords.nSizeGameY};
}

// One stream for the whole game, so its draws depend on the order in which rooms are populated.
// The shrine, spaced and single placements draw from the room's own seed instead.
SSEED* sObjectSeed(SGAMEDATA* ptGame)
{
    return &ObjRgnGetRoot(ptGame)->tSeed;
}

bool sFree(HROOM hRoom, int32_t nX, int32_t nY, int32_t nW, int32_t nH, uint32_t dwMask)
{
    return CollisionCheckMaskInRect(hRoom, nX, nY, nW, nH, dwMask) == 0;
}

// Rolls against the chance; the draw is made even at 100.
bool sRoll(SSEED* ptSeed, int32_t nProb)
{
    // The draw is 0 to 99 and equality passes, so 100 cannot fail and 30 passes on the 31 values 0
    // to 30.
    return static_cast<int32_t>(SeedNextRandom(ptSeed) % 100) <= nProb;
}

// Objects or clusters for a room: density times its area in units of 128 subtiles, divided by 256.
// A room of 56 by 56 has 3136 subtiles, which makes 24; density 100 gives 2400 / 256, rounded down
// to 9. Rooms below 128 subtiles get none.
int32_t sCount(const SRECTI& tRect, uint8_t bDensity)
{
    return (bDensity * ((tRect.nH * tRect.nW) >> 7)) >> 8;
}

// Creates the object in neutral mode. A class without an objects row is logged and gives null, so
// a bad table entry costs one object and not the room.
HUNIT sCreate(SGAMEDATA* ptGame, HROOM hRoom, int32_t nClass, int32_t nX, int32_t nY)
{
    PALU_ASSERT_TEXT(hRoom != nullptr, "hRoom");
    if (DataTablesFindObjectData(nClass) == nullptr)
    {
        PaluWriteLog("objects: class %d has no objects row and is not placed\n", nClass);
        return nullptr;
    }
    return SUnitAllocUnit(UNIT_OBJECT, nClass, nX, nY, ptGame, hRoom, SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL,
                          0);
}

struct SSIZE
{
    int32_t nX;
    int32_t nY;
};

SSIZE sSize(int32_t nClass)
{
    const SOBJECTDATA* ptRow = DataTablesFindObjectData(nClass);
    // A class without a row counts as one subtile, which keeps the range arithmetic of the callers
    // going; sCreate turns such a class away later.
    return ptRow != nullptr ? SSIZE{ptRow->nSizeX, ptRow->nSizeY} : SSIZE{1, 1};
}

// The start-spot rule of clusters.
bool sLooseSpot(HROOM hRoom, const SRECTI& r, SSIZE s, int32_t px, int32_t py)
{
    // Tests two areas: walls must keep clear of a rectangle seven subtiles larger than the object,
    // other blockers only of the object's own size. The bounds are strict: in a room at 100, 40
    // wide, an object of width 3 may start at 102 to 134.
    return r.nW >= s.nX + 2 && r.nH >= s.nY + 2 && r.nX + 1 < px && px < r.nX + r.nW - s.nX - 2 &&
           r.nY + 1 < py && py < r.nY + r.nH - s.nY - 2 &&
           sFree(hRoom, px, py, s.nX + 7, s.nY + 7, sgcMaskWall) &&
           sFree(hRoom, px, py, s.nX, s.nY, sgcMaskBlock);
}

// Lets objects stand closer together than sLooseSpot: one rectangle, two subtiles larger than the
// object, is tested against the full block mask. At width 1 in a room at 0, 40 wide, px may be 3
// to 38.
bool sTightSpot(HROOM hRoom, const SRECTI& r, SSIZE s, int32_t px, int32_t py)
{
    return r.nW >= 2 && r.nH >= 2 && r.nX + 2 < px && px < r.nX + r.nW - s.nX && r.nY + 2 < py &&
           py < r.nY + r.nH - s.nY && sFree(hRoom, px, py, s.nX + 2, s.nY + 2, sgcMaskBlock);
}

// Keeps one subtile free along each room edge and refuses a coordinate of 0. The object's size
// plays no part, so callers test its area with sFree as well.
bool sInnerSpot(const SRECTI& r, int32_t px, int32_t py)
{
    return px != 0 && py != 0 && r.nX + 1 <= px && px < r.nX + r.nW - 1 && r.nY + 1 <= py &&
           py < r.nY + r.nH - 1;
}

// Whether member k of a group is added: always the first two, then with
// chance 1 in k / 2.
bool sGrowMore(SSEED* ptSeed, int32_t nMember)
{
    // nMember counts from 1, as the start object is already placed. 1 passes without a draw, 2 and
    // 3 halve to a range of one, 4 and 5 pass one time in two, 6 and 7 one time in three. Groups
    // thus thin out with no fixed limit here.
    return nMember / 2 == 0 || SeedRandomRange(ptSeed, nMember / 2) == 0;
}

// Makes up to five random tries for one object with six subtiles of free space beyond its size.
// Null means that no try fitted, or that sCreate failed on the first one that did.
HUNIT sObjPlaceInRoom(SGAMEDATA* ptGame, int32_t nClass, SSIZE s, HROOM hRoom)
{
    const SRECTI r = sRoomRect(hRoom);
    if (r.nW < 2 || r.nH < 2)
    {
        return nullptr;
    }
    SSEED* ptSeed = sObjectSeed(ptGame);
    for (int32_t nTry = 0; nTry < sgcPlaceTries; ++nTry)
    {
        // The range is shortened by the size so that the object stays inside: with a room 40 wide
        // and an object of width 3 the offset is 0 to 35. Offset 0 is then refused by sInnerSpot.
        const int32_t px = r.nX + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nW - s.nX - 1));
        const int32_t py = r.nY + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nH - s.nY - 1));
        if (sInnerSpot(r, px, py) && sFree(hRoom, px, py, s.nX + 6, s.nY + 6, sgcMaskBlock))
        {
            return sCreate(ptGame, hRoom, nClass, px, py);
        }
    }
    return nullptr;
}

void sObjPlaceCompanion(SGAMEDATA* ptGame, HUNIT hObject)
{
    // Draws 71 to 99 pass, so 29 objects in 100 get a candle, at the very position of the object.
    if (SeedNextRandom(sObjectSeed(ptGame)) % 100 >= 71)
    {
        sCreate(ptGame, UnitGetRoom(hObject), OBJECT_CANDLE, UnitGetPosX(hObject), UnitGetPosY(hObject));
    }
}

// One family of classes that grow together. A request for either class in anRequested selects the
// list, and members are then drawn from anMembers, of which only the first nMembers entries are
// valid; the rest are zero. nStarts limits the attempts to begin a cluster.
struct SCLUSTERLIST
{
    std::array<int32_t, 2> anRequested;
    std::array<int32_t, 5> anMembers;
    int32_t nMembers;
    int32_t nBase;
    int32_t nSpread;
    int32_t nStarts;
    bool bTight;
};
// With base 5 and spread 5 a step is twice 5 to 9, so 10 to 18 subtiles on each axis that moves.
// The tight lists have base 1 and let their members stand close through sTightSpot.
constexpr std::array<SCLUSTERLIST, 5> sgcClusterLists = {{
    {{1, 79}, {79, 53, 1}, 3, 5, 5, 12, false},
    {{3, 3}, {3, 28}, 2, 5, 5, 18, false},
    {{4, 4}, {4, 9, 52, 94, 95}, 5, 1, 0, 12, true},
    {{89, 89}, {89, 284}, 2, 5, 5, 12, false},
    {{208, 209}, {208, 209}, 2, 1, 0, 12, true},
}};

// Grows up to sCount clusters by random walk: a start spot, then members one step away from the
// last position. Spots are tested with the size of the requested class, also when another member
// of the list is drawn. Returns the last creation's answer.
HUNIT sObjPopulateCluster(SGAMEDATA* ptGame, HROOM hRoom, uint8_t bDensity, int32_t nClass, int32_t nProb)
{
    SSEED* ptSeed = sObjectSeed(ptGame);
    if (!sRoll(ptSeed, nProb))
    {
        return nullptr;
    }
    const auto itList = std::find_if(sgcClusterLists.begin(), sgcClusterLists.end(),
                                     [nClass](const auto& t)
                                     { return t.anRequested[0] == nClass || t.anRequested[1] == nClass; });
    // A class that belongs to no list is not placed, though its roll has already used a draw.
    if (itList == sgcClusterLists.end())
    {
        return nullptr;
    }
    const SRECTI r = sRoomRect(hRoom);
    const SSIZE s = sSize(nClass);
    int32_t n = sCount(r, bDensity);
    HUNIT hLast = nullptr;
    // A start that finds no room uses up one of the nStarts attempts but leaves n alone; only a
    // cluster begun counts against it.
    for (int32_t nStart = 0; n > 0 && nStart < itList->nStarts; ++nStart)
    {
        int32_t nMember = itList->anMembers[SeedRandomRange(ptSeed, itList->nMembers)];
        int32_t px = r.nX + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nW - s.nX - 1));
        int32_t py = r.nY + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nH - s.nY - 1));
        if (!sLooseSpot(hRoom, r, s, px, py))
        {
            continue;
        }
        hLast = sCreate(ptGame, hRoom, nMember, px, py);
        for (int32_t k = 1; sGrowMore(ptSeed, k); ++k)
        {
            bool bFound = false;
            // Three tries for each cluster still owed, but no fewer than 12: n of 6 allows 18, n
            // of 1 allows 12.
            for (int32_t nTry = 0; nTry < std::max(n, 4) * 3 && !bFound; ++nTry)
            {
                const uint32_t dwDir = SeedNextRandom(ptSeed) & 7;
                // The position moves even if the spot is then refused, so the walk goes on from
                // the last spot tried and can get around an obstacle.
                px += sgClusterDx[dwDir] *
                      (itList->nBase + static_cast<int32_t>(SeedRandomRange(ptSeed, itList->nSpread))) * 2;
                py += sgClusterDy[dwDir] *
                      (itList->nBase + static_cast<int32_t>(SeedRandomRange(ptSeed, itList->nSpread))) * 2;
                bFound = itList->bTight ? sTightSpot(hRoom, r, s, px, py) : sLooseSpot(hRoom, r, s, px, py);
            }
            // A walk that found nothing ends this cluster; the next start draws a fresh position.
            if (!bFound)
            {
                break;
            }
            nMember = itList->anMembers[SeedRandomRange(ptSeed, itList->nMembers)];
            hLast = sCreate(ptGame, hRoom, nMember, px, py);
        }
        --n;
    }
    return hLast;
}

// Places one shrine, subject to the level's shrine limit and spacing. While the level still lacks
// its guaranteed shrine, the roll is skipped, more tries are made, and the shrine placed is turned
// into the guaranteed kind if it is not that already.
HUNIT sObjPopulateShrine(SGAMEDATA* ptGame, HROOM hRoom, uint8_t, int32_t nClass, int32_t nProb)
{
    SSEED* ptSeed = &hRoom->tSeed;
    const LEVELID eLevel = DungeonGetRoomLevelId(hRoom);
    const bool bForced = ObjRgnNeedGuaranteedShrine(ptGame, eLevel) != 0;
    // A forced shrine skips the draw as well as the chance, so the room's seed is then one draw
    // behind.
    if (!bForced && !sRoll(ptSeed, nProb))
    {
        return nullptr;
    }
    // The limit holds for forced shrines too.
    if (ObjRgnShrinesFull(ptGame, eLevel))
    {
        return nullptr;
    }
    const SOBJECTDATA* ptRow = DataTablesFindObjectData(nClass);
    if (ptRow == nullptr)
    {
        return nullptr;
    }
    const SRECTI r = sRoomRect(hRoom);
    const SSIZE s = sSize(nClass);
    // With five tries in a pass this makes 150 tries for a forced shrine and 15 for an ordinary
    // one.
    const int32_t nPasses = bForced ? 30 : 3;
    for (int32_t nPass = 0; nPass < nPasses; ++nPass)
    {
        if (r.nW < s.nX + 2 || r.nH < s.nY + 2)
        {
            continue;
        }
        for (int32_t nTry = 0; nTry < sgcPlaceTries; ++nTry)
        {
            int32_t px = 0;
            int32_t py = 0;
            // Orientation 1 sets the shrine on the room's first inner row, in the middle half of
            // its width: a room at 100, 40 wide, gives 110 to 129. Orientation 2 does the same
            // along the left side, and other values may land anywhere.
            if (ptRow->nOrientation == 1)
            {
                px = r.nX + r.nW / 4 + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nW / 2));
                py = r.nY + 1;
            }
            else if (ptRow->nOrientation == 2)
            {
                px = r.nX + 1;
                py = r.nY + r.nH / 4 + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nH / 2));
            }
            else
            {
                px = r.nX + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nW - s.nX - 1));
                py = r.nY + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nH - s.nY - 1));
            }
            if (!sInnerSpot(r, px, py) || !sFree(hRoom, px, py, s.nX + 6, s.nY + 6, sgcMaskBlock) ||
                !ObjRgnShrineFarEnough(ptGame, eLevel, px, py))
            {
                continue;
            }
            HUNIT hObject = sCreate(ptGame, hRoom, nClass, px, py);
            // A failed creation ends the search, since a further spot would not help a class that
            // cannot be created.
            if (hObject == nullptr)
            {
                return nullptr;
            }
            ObjectSetSelectable(hObject);
            SOBJECTUNITDATA* ptData = hObject->uTypeData.ptObjectData;
            // Creation may already have given the shrine the guaranteed row; then it only needs
            // counting. Otherwise it is changed below, provided the shrine table reaches that far.
            if (ptData->bAttributes == sgcGuaranteedShrineRow)
            {
                ObjRgnCountGuaranteedShrine(ptGame, eLevel);
            }
            else if (bForced && DataTablesGetShrineCount() > sgcGuaranteedShrineRow)
            {
                // The new class comes from the row's parameter column. A value of 0 or less, one
                // from NUM_OBJECTS - 1 up, or one without an objects row falls back to
                // OBJECT_GUARDIAN_SHRINE.
                const int32_t nParm = ptRow->nParm[1];
                hObject->nClass =
                    nParm <= 0 || nParm >= NUM_OBJECTS - 1 || DataTablesFindObjectData(nParm) == nullptr
                        ? OBJECT_GUARDIAN_SHRINE
                        : nParm;
                if (const SOBJECTDATA* ptNewRow = DataTablesFindObjectData(hObject->nClass))
                {
                    // The object is changed in place, so class, objects row, attribute and shrine
                    // record have to be replaced together; a mix would show one shrine and act as
                    // another.
                    ptData->ptObjectData = ptNewRow;
                }
                ptData->bAttributes = sgcGuaranteedShrineRow;
                UnitSetShrineData(hObject, DataTablesGetShrineData(sgcGuaranteedShrineRow));
                ObjRgnCountGuaranteedShrine(ptGame, eLevel);
            }
            // Recorded only after a creation that worked, so refused spots do not count towards
            // the level's shrines.
            ObjRgnShrineAdd(ptGame, eLevel, px, py);
            return hObject;
        }
    }
    return nullptr;
}

// Makes sCount separate placements with no link between them. The answer is that of the last
// placement.
HUNIT sObjPopulateScatter(SGAMEDATA* ptGame, HROOM hRoom, uint8_t bDensity, int32_t nClass, int32_t nProb)
{
    if (!sRoll(sObjectSeed(ptGame), nProb))
    {
        return nullptr;
    }
    const int32_t n = sCount(sRoomRect(hRoom), bDensity);
    HUNIT hObject = nullptr;
    for (int32_t nIndex = 0; nIndex < n; ++nIndex)
    {
        hObject = sObjPlaceInRoom(ptGame, nClass, sSize(nClass), hRoom);
        UnitChangeFlags(hObject, sgcFlagSelectable, 1);
    }
    return hObject;
}

// Clusters grown in the fixed steps of a class's spacing columns.
struct SGROWPLAN
{
    SSIZE tSize;
    int32_t nStepX;
    int32_t nStepY;
    std::span<const int32_t> tMembers; // empty: the field classes
};

// Without a member list the choice is between two classes: a cluster's first object is OBJECT_BUSH
// one time in three, later ones one time in four, else OBJECT_WELL. With a list each entry has the
// same chance, and a single entry is sure.
int32_t sPickMember(SSEED* ptSeed, const SGROWPLAN& tPlan, bool bFirst)
{
    if (tPlan.tMembers.empty())
    {
        const bool bOther = bFirst ? SeedNextRandom(ptSeed) % 3 == 0 : (SeedNextRandom(ptSeed) & 3) == 0;
        return bOther ? OBJECT_BUSH : OBJECT_WELL;
    }
    return tPlan.tMembers[SeedRandomRange(ptSeed, static_cast<int32_t>(tPlan.tMembers.size()))];
}

// Grows clusters by the same walk as sObjPopulateCluster, but in fixed steps taken from the
// class's spacing columns and with a limit on the objects placed. bBudget changes two things:
// start objects then do not count towards the limit, and the tries shrink from cluster to cluster.
HUNIT sGrowSpaced(SGAMEDATA* ptGame, HROOM hRoom, int32_t n, const SGROWPLAN& tPlan, bool bBudget)
{
    SSEED* ptSeed = sObjectSeed(ptGame);
    const SRECTI r = sRoomRect(hRoom);
    HUNIT hLast = nullptr;
    int32_t nPlaced = 0;
    int32_t nBudget = 4 * n;
    for (int32_t nStart = 0; n > 0 && nStart < 2 * n && nPlaced < sgcMaxFixedObjects; ++nStart)
    {
        int32_t px = r.nX + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nW));
        int32_t py = r.nY + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nH));
        if (!sTightSpot(hRoom, r, tPlan.tSize, px, py))
        {
            continue;
        }
        hLast = sCreate(ptGame, hRoom, sPickMember(ptSeed, tPlan, true), px, py);
        if (!bBudget)
        {
            ++nPlaced;
        }
        // With a budget and n of 3 the first cluster has 12 tries for each member and the second
        // 8, never less than 4. Without one it is 15 throughout.
        const int32_t nTries = bBudget ? std::max(4, nBudget) : 15;
        for (int32_t k = 1; nPlaced < sgcMaxFixedObjects && sGrowMore(ptSeed, k); ++k)
        {
            bool bFound = false;
            for (int32_t nTry = 0; nTry < nTries && !bFound; ++nTry)
            {
                const uint32_t dwDir = SeedNextRandom(ptSeed) & 7;
                px += sgClusterDx[dwDir] * tPlan.nStepX;
                py += sgClusterDy[dwDir] * tPlan.nStepY;
                bFound = sTightSpot(hRoom, r, tPlan.tSize, px, py);
            }
            // The limit and sGrowMore are asked before each member, but a walk without a free spot
            // ends the cluster at once.
            if (!bFound)
            {
                break;
            }
            hLast = sCreate(ptGame, hRoom, sPickMember(ptSeed, tPlan, false), px, py);
            ++nPlaced;
        }
        nBudget -= 4;
        --n;
    }
    return hLast;
}

// Ignores the class it is asked for: size and steps come from OBJECT_WELL, and the empty member
// list makes sPickMember choose between the two field classes.
HUNIT sObjPopulateFixedCluster(SGAMEDATA* ptGame, HROOM hRoom, uint8_t bDensity, int32_t, int32_t nProb)
{
    if (!sRoll(sObjectSeed(ptGame), nProb))
    {
        return nullptr;
    }
    const SOBJECTDATA* ptRow = DataTablesFindObjectData(OBJECT_WELL);
    if (ptRow == nullptr)
    {
        return nullptr;
    }
    const SGROWPLAN tPlan{sSize(OBJECT_WELL), ptRow->nXSpace, ptRow->nYSpace, {}};
    return sGrowSpaced(ptGame, hRoom, sCount(sRoomRect(hRoom), bDensity), tPlan, false);
}

constexpr std::array<int32_t, 5> sgcSpacedMembers = {OBJECT_PILLAR_SHRINE, OBJECT_RUBBLE_009,
                                                     OBJECT_RUBBLE_052, OBJECT_RUBBLE_094, OBJECT_RUBBLE_095};
constexpr std::array<int32_t, 1> sgcSpacedOnly46 = {OBJECT_RUBBLE_046};

HUNIT sObjPopulateSpacedCluster(SGAMEDATA* ptGame, HROOM hRoom, uint8_t bDensity, int32_t nClass,
                                int32_t nProb)
{
    if (!sRoll(sObjectSeed(ptGame), nProb))
    {
        return nullptr;
    }
    const SOBJECTDATA* ptRow = DataTablesFindObjectData(nClass);
    if (ptRow == nullptr)
    {
        return nullptr;
    }
    // Class OBJECT_RUBBLE_046 grows only with its own kind. Any other class draws from the common
    // list, itself included only if it stands there, while size and steps still come from the
    // requested class.
    const std::span<const int32_t> tMembers = nClass == OBJECT_RUBBLE_046
                                                  ? std::span<const int32_t>(sgcSpacedOnly46)
                                                  : std::span<const int32_t>(sgcSpacedMembers);
    const SGROWPLAN tPlan{sSize(nClass), ptRow->nXSpace, ptRow->nYSpace, tMembers};
    return sGrowSpaced(ptGame, hRoom, sCount(sRoomRect(hRoom), bDensity), tPlan, true);
}

// Scatters as usual and then rolls once for a candle, not once for each object: draws 71 to 99 set
// it beside nothing but the last object, at its position.
HUNIT sObjPopulateScatterCompanion(SGAMEDATA* ptGame, HROOM hRoom, uint8_t bDensity, int32_t nClass,
                                   int32_t nProb)
{
    HUNIT hObject = sObjPopulateScatter(ptGame, hRoom, bDensity, nClass, nProb);
    if (hObject != nullptr && SeedNextRandom(sObjectSeed(ptGame)) % 100 > 70)
    {
        sCreate(ptGame, hRoom, OBJECT_CANDLE, UnitGetPosX(hObject), UnitGetPosY(hObject));
    }
    return hObject;
}

struct SOFFSET
{
    int32_t nDx;
    int32_t nDy;
};
// Offsets in subtiles from the pattern's centre: a cross with a longer arm towards positive x, a
// row, a column, and a V whose point is the centre. Neighbours stand at least two subtiles apart
// on some axis.
constexpr std::array<SOFFSET, 6> sgcPattern0 = {{{-4, 0}, {0, 0}, {4, 0}, {8, 0}, {0, 4}, {0, -4}}};
constexpr std::array<SOFFSET, 5> sgcPattern1 = {{{-8, 0}, {-4, 0}, {0, 0}, {4, 0}, {8, 0}}};
constexpr std::array<SOFFSET, 5> sgcPattern2 = {{{0, -8}, {0, -4}, {0, 0}, {0, 4}, {0, 8}}};
constexpr std::array<SOFFSET, 7> sgcPattern3 = {
    {{-7, -5}, {-5, -3}, {-3, -1}, {0, 0}, {3, -1}, {5, -3}, {7, -5}}};
constexpr std::array<std::span<const SOFFSET>, 4> sgStakedCorpsePatterns = {sgcPattern0, sgcPattern1,
                                                                            sgcPattern2, sgcPattern3};

// Sets one of four figures of stakes around a random centre. Up to eight centres are tried; the
// first usable one decides, even if only some of the figure then fits. The requested class
// supplies the size for the tests, while the objects created are stakes.
HUNIT sObjPopulatePattern(SGAMEDATA* ptGame, HROOM hRoom, uint8_t, int32_t nClass, int32_t nProb)
{
    SSEED* ptSeed = sObjectSeed(ptGame);
    if (!sRoll(ptSeed, nProb))
    {
        return nullptr;
    }
    const std::span<const SOFFSET> tPattern = sgStakedCorpsePatterns[SeedRandomRange(ptSeed, 4)];
    const SRECTI r = sRoomRect(hRoom);
    const SSIZE s = sSize(nClass);
    for (int32_t nTry = 0; nTry < 8; ++nTry)
    {
        const int32_t cx = r.nX + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nW - s.nX - 1));
        const int32_t cy = r.nY + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nH - s.nY - 1));
        // The centre needs a wide area free of walls and a small one free of all blockers. In a
        // room at 0, 40 wide, cx may be 2 to 32.
        const bool bUsable = r.nW > 6 && r.nH > 6 && r.nX + 1 < cx && cx < r.nX + r.nW - 7 && r.nY + 1 < cy &&
                             cy < r.nY + r.nH - 7 && sFree(hRoom, cx, cy, 12, 12, sgcMaskWall) &&
                             sFree(hRoom, cx, cy, 5, 5, sgcMaskBlock);
        if (!bUsable)
        {
            continue;
        }
        HUNIT hLast = nullptr;
        for (const SOFFSET& tOffset : tPattern)
        {
            const int32_t px = cx + tOffset.nDx;
            const int32_t py = cy + tOffset.nDy;
            // Offsets reach up to 8 from the centre, which can lie beyond the room or on an
            // obstacle, so each stake is tested alone and left out if it does not fit.
            if (!sLooseSpot(hRoom, r, s, px, py))
            {
                continue;
            }
            const int32_t nStake = OBJECT_STAKE_A + static_cast<int32_t>(SeedNextRandom(ptSeed) & 1);
            if (HUNIT hObject = sCreate(ptGame, hRoom, nStake, px, py))
            {
                hLast = hObject;
                sObjPlaceCompanion(ptGame, hObject);
            }
        }
        return hLast;
    }
    return nullptr;
}

// Places one object that must keep its distance from others of its kind in the level, as recorded
// in the object region. The first spot that passes is final, whether or not the creation works.
HUNIT sObjPopulateSpaced(SGAMEDATA* ptGame, HROOM hRoom, uint8_t, int32_t nClass, int32_t nProb)
{
    SSEED* ptSeed = &hRoom->tSeed;
    const LEVELID eLevel = DungeonGetRoomLevelId(hRoom);
    // A full level is refused before the roll, so no draw is taken from the room's seed.
    if (ObjRgnSpacedFull(ptGame, eLevel) || !sRoll(ptSeed, nProb))
    {
        return nullptr;
    }
    const SRECTI r = sRoomRect(hRoom);
    const SSIZE s = sSize(nClass);
    // The object is treated as twice its size and one more: width 3 gives 7, and with the margin
    // of six a width of 13 must be free.
    const int32_t nW = 2 * s.nX + 1;
    const int32_t nH = 2 * s.nY + 1;
    if (r.nW < 2 || r.nH < 2 || r.nW <= nW || r.nH <= nH)
    {
        return nullptr;
    }
    for (int32_t nTry = 0; nTry < sgcPlaceTries; ++nTry)
    {
        const int32_t px = r.nX + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nW - nW - 1));
        const int32_t py = r.nY + static_cast<int32_t>(SeedRandomRange(ptSeed, r.nH - nH - 1));
        if (!sInnerSpot(r, px, py) || !sFree(hRoom, px, py, nW + 6, nH + 6, sgcMaskBlock) ||
            !ObjRgnSpacedFarEnough(ptGame, eLevel, px, py))
        {
            continue;
        }
        HUNIT hObject = sCreate(ptGame, hRoom, nClass, px, py);
        // The position is recorded only for an object that exists; otherwise an empty spot would
        // keep later ones away.
        if (hObject != nullptr)
        {
            ObjectSetSelectable(hObject);
            ObjRgnSpacedAdd(ptGame, eLevel, px, py);
        }
        return hObject;
    }
    return nullptr;
}

// Places a single object. Here sCount is not a number of objects but of attempts, each with the
// five tries of sObjPlaceInRoom, and the first success ends them. A count of 0 places nothing.
HUNIT sObjPopulateOne(SGAMEDATA* ptGame, HROOM hRoom, uint8_t bDensity, int32_t nClass, int32_t nProb)
{
    if (!sRoll(&hRoom->tSeed, nProb))
    {
        return nullptr;
    }
    const int32_t n = sCount(sRoomRect(hRoom), bDensity);
    for (int32_t nIndex = 0; nIndex < n; ++nIndex)
    {
        if (HUNIT hObject = sObjPlaceInRoom(ptGame, nClass, sSize(nClass), hRoom))
        {
            ObjectSetSelectable(hObject);
            return hObject;
        }
    }
    return nullptr;
}

using PTOBJECTADDTOGAME = HUNIT (*)(SGAMEDATA*, HROOM, uint8_t, int32_t, int32_t);
constexpr int32_t OBJ_POPULATE_FUNCTIONS = 10;
// Indexed by the nPopulateFn column of an objects row. Row 0 is for classes that are not placed at
// random; sPopulateSlot passes over it without a log line.
constexpr std::array<PTOBJECTADDTOGAME, OBJ_POPULATE_FUNCTIONS> sgPopulateTable = {
    /* 0 */ nullptr,
    /* 1 */ sObjPopulateCluster,
    /* 2 */ sObjPopulateShrine,
    /* 3 */ sObjPopulateScatter,
    /* 4 */ sObjPopulateFixedCluster,
    /* 5 */ sObjPopulateSpacedCluster,
    /* 6 */ sObjPopulateScatterCompanion,
    /* 7 */ sObjPopulatePattern,
    /* 8 */ sObjPopulateSpaced,
    /* 9 */ sObjPopulateOne,
};
static_assert(sgPopulateTable.size() == OBJ_POPULATE_FUNCTIONS);

// Claims the room without placing anything, so the object groups are skipped and the room stays
// bare.
int32_t sObjThemeEmpty(SGAMEDATA*, HROOM, const SRECTI&)
{
    return 1;
}

// Walks the room in steps of two subtiles, column by column from low x, and fills each spot that
// fits. The limit of 32 can therefore be used up before the far columns are reached.
int32_t sObjThemeField(SGAMEDATA* ptGame, HROOM hRoom, const SRECTI& r)
{
    SSEED* ptSeed = sObjectSeed(ptGame);
    const SSIZE s = sSize(OBJECT_WELL);
    int32_t nPlaced = 0;
    for (int32_t px = r.nX; px < r.nX + r.nW && nPlaced < sgcThemeMaxObjects; px += 2)
    {
        for (int32_t py = r.nY; py < r.nY + r.nH && nPlaced < sgcThemeMaxObjects; py += 2)
        {
            // Drawn before the spot is tested, so refused spots use a draw as well. The same draw
            // picks the class: one in four is OBJECT_BUSH.
            const uint32_t dwDraw = SeedNextRandom(ptSeed);
            if (sTightSpot(hRoom, r, s, px, py) && r.nW > 1 && r.nH > 1)
            {
                sCreate(ptGame, hRoom, (dwDraw & 3) == 0 ? OBJECT_BUSH : OBJECT_WELL, px, py);
                ++nPlaced;
            }
        }
    }
    return 1;
}

// Drops random items on a grid of two subtiles in the room's low corner. The answer is 1 even if
// nothing could be dropped, so the room counts as furnished.
int32_t sObjThemeTreasure(SGAMEDATA* ptGame, HROOM hRoom, const SRECTI& r)
{
    constexpr int32_t sgcTreasureSpan = 12;
    constexpr int32_t sgcTreasureMaxItems = 32;
    int32_t nDropped = 0;
    for (int32_t px = r.nX + 1; px < r.nX + std::min(r.nW, sgcTreasureSpan); px += 2)
    {
        for (int32_t py = r.nY + 1; py < r.nY + std::min(r.nH, sgcTreasureSpan); py += 2)
        {
            if (nDropped >= sgcTreasureMaxItems)
            {
                return 1;
            }
            // The walk starts at offset 1, which this test refuses, so in a large room offsets 3,
            // 5, 7, 9 and 11 remain on each axis, at most 25 spots.
            if (px > r.nX + 2 && px < r.nX + r.nW - 1 && py > r.nY + 2 && py < r.nY + r.nH - 1 &&
                sFree(hRoom, px, py, 3, 3, sgcMaskBlock))
            {
                const SCOLLISIONPOINT tPoint{px, py};
                if (ITEMSDropRandomAt(ptGame, hRoom, &tPoint, nullptr) != nullptr)
                {
                    ++nDropped;
                }
            }
        }
    }
    return 1;
}

int32_t sObjThemeWallRow(SGAMEDATA* ptGame, HROOM hRoom, const SRECTI& r, int32_t nPair)
{
    constexpr std::array<std::array<int32_t, 2>, 2> sgThemeWallClasses = {
        {{OBJECT_BANNER_A, OBJECT_BANNER_B}, {OBJECT_SHELF_A, OBJECT_SHELF_B}}};
    if (nPair < 0 || nPair >= static_cast<int32_t>(sgThemeWallClasses.size()))
    {
        return 1;
    }
    const uint32_t b = SeedNextRandom(sObjectSeed(ptGame)) & 1;
    const int32_t nClass = sgThemeWallClasses[static_cast<size_t>(nPair)][b];
    const SSIZE s = sSize(nClass);
    // The loops below advance by twice the size; a size of 0 would never end them.
    if (s.nX <= 0 || s.nY <= 0)
    {
        return 1;
    }
    if (b == 1)
    {
        for (int32_t py = r.nY + s.nY; py < r.nY + r.nH - s.nY; py += 2 * s.nY)
        {
            if (sLooseSpot(hRoom, r, s, r.nX + 1, py))
            {
                sCreate(ptGame, hRoom, nClass, r.nX + 1, py);
            }
        }
        return 1;
    }
    for (int32_t px = r.nX + s.nX; px < r.nX + r.nW - s.nX; px += 2 * s.nX)
    {
        if (sLooseSpot(hRoom, r, s, px, r.nY + 1))
        {
            sCreate(ptGame, hRoom, nClass, px, r.nY + 1);
        }
    }
    return 1;
}

int32_t sObjThemeWallRowA(SGAMEDATA* ptGame, HROOM hRoom, const SRECTI& r)
{
    return sObjThemeWallRow(ptGame, hRoom, r, 0);
}

int32_t sObjThemeWallRowB(SGAMEDATA* ptGame, HROOM hRoom, const SRECTI& r)
{
    return sObjThemeWallRow(ptGame, hRoom, r, 1);
}

struct SROOMSPECIAL
{
    bool bEnabled;
    int32_t (*pfnTheme)(SGAMEDATA*, HROOM, const SRECTI&);
};
constexpr int32_t OBJ_THEMES = 7;
// Indexed by theme number, which sTryTheme makes from a bit number plus one, so row 0 is not drawn
// and only keeps the numbers aligned. A row that is not enabled leaves the room to its object
// groups.
constexpr std::array<SROOMSPECIAL, OBJ_THEMES> sgRoomSpecialTable = {{
    /* 0 */ {false, nullptr},
    /* 1 */ {true, sObjThemeEmpty},
    /* 2 */ {true, sObjThemeField},
    /* 3 */ {false, nullptr},
    /* 4 */ {true, sObjThemeTreasure},
    /* 5 */ {true, sObjThemeWallRowA},
    /* 6 */ {true, sObjThemeWallRowB},
}};
static_assert(sgRoomSpecialTable.size() == OBJ_THEMES);

// Whether a theme furnished the room (and so ends its population).
bool sTryTheme(SGAMEDATA* ptGame, HROOM hRoom, const SLEVELDATA* ptLevel, const SOBJECTREGION* ptRegion)
{
    if (ptLevel->nThemes == 0)
    {
        return false;
    }
    SSEED* ptSeed = sObjectSeed(ptGame);
    // The chance in percent grows as the level fills up. With 40 rooms it is 12 at first, 17 from
    // the 21st room and 22 from the 31st; the present room is already counted.
    int32_t nChance = 12;
    if (ptRegion->nRoomsPopulated > ptRegion->nRoomsTotal / 2)
    {
        nChance += 5;
    }
    if (ptRegion->nRoomsPopulated > ptRegion->nRoomsTotal - ptRegion->nRoomsTotal / 4)
    {
        nChance += 5;
    }
    if (static_cast<int32_t>(SeedRandomRange(ptSeed, 100)) >= nChance)
    {
        return false;
    }
    // Collects the level's themes from the low seven bits, bit 0 standing for theme 1: a mask of
    // 0x0A gives themes 2 and 4, each with an even chance.
    std::array<int32_t, 7> anThemes{};
    int32_t nThemes = 0;
    for (int32_t nBit = 0; nBit < 7; ++nBit)
    {
        if ((ptLevel->nThemes & (1 << nBit)) != 0)
        {
            anThemes[nThemes++] = nBit + 1;
        }
    }
    // The mask may have only higher bits set; the draw below needs at least one entry.
    if (nThemes == 0)
    {
        return false;
    }
    const int32_t nTheme = anThemes[SeedRandomRange(ptSeed, nThemes)];
    const SROOMSPECIAL* ptTheme = ChartGetRow(sgRoomSpecialTable, nTheme);
    return ptTheme != nullptr && ptTheme->bEnabled && ptTheme->pfnTheme != nullptr &&
           ptTheme->pfnTheme(ptGame, hRoom, sRoomRect(hRoom)) == 1;
}

// The late-level test of a group: once most rooms are populated and the
// guaranteed shrine is still missing, a group whose id names an objects row
// with a sub-class passes only at a chance of 100. It can only lower chances.
bool sLateGroupHeldBack(const SOBJECTREGION* ptRegion, int32_t nGroup)
{
    // As soon as the guaranteed shrine has been counted, all groups go by their normal chances
    // again.
    if (!ObjRgnLateInLevel(ptRegion) || ptRegion->nGuaranteedShrines != 0)
    {
        return false;
    }
    const SOBJECTDATA* ptRow = DataTablesFindObjectData(nGroup);
    return ptRow != nullptr && ptRow->nSubClass != 0;
}

// Hands one class of a group to its placement function. A class without a row, a function number
// outside the table or a density from 128 up is logged and skipped.
void sPopulateSlot(SGAMEDATA* ptGame, HROOM hRoom, const SOBJECTGROUP* ptGroup, int32_t nSlot)
{
    const int32_t nClass = ptGroup->nID[nSlot];
    const SOBJECTDATA* ptObjectType = DataTablesFindObjectData(nClass);
    if (ptObjectType == nullptr)
    {
        PaluWriteLog("objgroup: class %d has no objects row\n", nClass);
        return;
    }
    const PTOBJECTADDTOGAME* ppfnPopulate = ChartGetRow(sgPopulateTable, ptObjectType->nPopulateFn);
    if (ppfnPopulate == nullptr || ptGroup->nDensity[nSlot] >= 128)
    {
        // Rows the placement cannot serve are skipped with a log line.
        PaluWriteLog("objects: class %d (populate function %u, density %u) is not placed\n", nClass,
                     ptObjectType->nPopulateFn, ptGroup->nDensity[nSlot]);
        return;
    }
    // The chance passed on is 100, so the roll in the placement function cannot fail; the choice
    // was made by the group and slot draws in ObjectPopulateRoom.
    if (*ppfnPopulate != nullptr)
    {
        (*ppfnPopulate)(ptGame, hRoom, ptGroup->nDensity[nSlot], nClass, 100);
    }
}

} // namespace

// Populates a room in a fixed order: exclusions, region counters, theme, then the object groups.
// Themes, groups and chances come from the room's own level, while the counters belong to its
// spawn level.
void ObjectPopulateRoom(SGAMEDATA* ptGame, HROOM hRoom)
{
    const SLEVELDATA* ptLevelData = DataTablesGetLevelData(DungeonGetRoomLevelId(hRoom));
    PALU_ASSERT_TEXT(ptLevelData != nullptr, "ptLevelData != NULL");
    const LEVELID eSpawnLevel = DungeonGetRoomSpawnLevelId(hRoom);
    // Rooms turned away here are not counted as populated, so they do not push the level towards
    // its late stage.
    if (DungeonTestRoomNoPopulate(hRoom) || eSpawnLevel == LEVEL_ID_NONE ||
        DungeonTestOutdoorRoomNoPopulate(hRoom) || DataTablesGetLevelData(eSpawnLevel) == nullptr ||
        DungeonIsRoomInTown(hRoom))
    {
        return;
    }
    SOBJECTREGION* ptRegion = ObjRgnGet(ptGame, eSpawnLevel);
    if (ptRegion == nullptr)
    {
        return;
    }
    // INT_MAX marks a total not counted yet. The first room populated counts the level's rooms,
    // and later ones reuse the number. The region's act is used if it is valid and loaded, else
    // the room's own.
    if (ptRegion->nRoomsTotal == INT_MAX)
    {
        SACT* ptAct = ptRegion->bAct < SRV_NUM_ACTS && ptGame->ptAct[ptRegion->bAct] != nullptr
                          ? ptGame->ptAct[ptRegion->bAct]
                          : hRoom->ptAct;
        ptRegion->nRoomsTotal = DrlgCountLevelRooms(ptAct, eSpawnLevel);
    }
    // Must come after the total is known and before the theme roll, which compares the two.
    ++ptRegion->nRoomsPopulated;

    if (sTryTheme(ptGame, hRoom, ptLevelData, ptRegion))
    {
        return;
    }

    SSEED* ptRoomSeed = &hRoom->tSeed;
    for (int32_t nIndex = 0; nIndex < LEVEL_OBJECT_GROUPS; ++nIndex)
    {
        const int32_t nGroup = ptLevelData->nObjGrp[nIndex];
        // Drawn for empty groups too, so each group takes its first draw whether or not the level
        // fills that column.
        int32_t r = static_cast<int32_t>(SeedNextRandom(ptRoomSeed) % 100);
        if (nGroup != 0 && sLateGroupHeldBack(ptRegion, nGroup))
        {
            // A chance below 100 now fails and a chance of 100 still passes, since the test below
            // refuses only a larger value.
            r = 100;
        }
        if (nGroup == 0 || r > ptLevelData->nObjPrb[nIndex])
        {
            continue;
        }
        const SOBJECTGROUP* ptGroup = DataTablesGetObjGroup(nGroup);
        if (ptGroup == nullptr)
        {
            return;
        }
        // A second draw picks one slot by running sum. With slot chances of 40, 30 and 30, a draw
        // of 55 fails against 40 and stops at the second slot with 70. If the chances add up to no
        // more than the draw, the group places nothing.
        const int32_t r2 = static_cast<int32_t>(SeedNextRandom(ptRoomSeed) % 100);
        int32_t nSum = 0;
        for (int32_t nSlot = 0; nSlot < OBJECT_GROUP_SLOTS && ptGroup->nID[nSlot] != 0; ++nSlot)
        {
            nSum += ptGroup->nProb[nSlot];
            const SOBJECTDATA* ptRow = DataTablesFindObjectData(ptGroup->nID[nSlot]);
            // A slot whose row is missing or whose gore is above 2 is passed over. As the sum only
            // grows, the draw then falls to the next slot that qualifies.
            if (r2 < nSum && ptRow != nullptr && ptRow->nGore <= 2)
            {
                sPopulateSlot(ptGame, hRoom, ptGroup, nSlot);
                break;
            }
        }
    }
}
