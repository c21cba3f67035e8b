// Binds every exported operation to its ordinal. Callers outside the library
// find operations by ordinal through KaCommonGetExport.
#include "KaCommon/KaCommonExports.h"

#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RuneWords.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Turns a function pointer of whatever signature into a table row. FN is deduced from the &Name
// argument, so functions with quite different parameters can share one array without casts in the
// rows. Deduction needs a single function behind the name: an overloaded one would not compile
// here. Nothing ties the three arguments together, so a row whose text or ordinal belongs to
// another function still builds, and callers would get the wrong address.
template <typename FN>
constexpr SKAEXPORT sExport(int nOrdinal, const char* szName, FN pfnFunction)
{
    // The cast erases the signature, and the row keeps no record of it, so changing the parameters
    // of an exported function compiles here without complaint while callers that cast the address
    // back to the old type break. A reinterpret_cast cannot be evaluated in a constant expression
    // either, which is why the table is const and not constexpr and why its order cannot be proved
    // with static_assert.
    return SKAEXPORT{nOrdinal, szName, reinterpret_cast<void*>(pfnFunction)};
}

// Sorted by ordinal (a test checks it); ordinals that share one body name the same function.
const auto sgcExports = std::to_array<SKAEXPORT>({
    SKAEXPORT{0, "reserved", nullptr},
    sExport(10001, "DrlgGetActNum", &DrlgGetActNum),
    sExport(10033, "DungeonGetRoomUnitListHead", &DungeonGetRoomUnitListHead),
    sExport(10034, "DungeonGetRoomCoords", &DungeonGetRoomCoords),
    sExport(10035, "DungeonGetNearRooms", &DungeonGetNearRooms),
    sExport(10036, "DungeonGetPlayerUnits", &DungeonGetPlayerUnits),
    sExport(10066, "DungeonAddRoomEvent", &DungeonAddRoomEvent),
    sExport(10067, "DungeonFreeRoomEvents", &DungeonFreeRoomEvents),
    sExport(10068, "DungeonGetRoomEvents", &DungeonGetRoomEvents),
    sExport(10074, "DungeonIsRoomActive", &DungeonIsRoomActive),
    sExport(10075, "DungeonSetRoomActive", &DungeonSetRoomActive),
    sExport(10084, "DungeonTestRoomNoUpdates", &DungeonTestRoomNoUpdates),
    sExport(10085, "DungeonGetActTownLevel", &DungeonGetActTownLevel),
    sExport(10086, "DrlgIsTownLevel", &DrlgIsTownLevel),
    sExport(10100, "DungeonIncPlayerUnits", &DungeonIncPlayerUnits),
    sExport(10101, "DungeonDecPlayerUnits", &DungeonDecPlayerUnits),
    sExport(10107, "DungeonScreenToTileCoords", &DungeonScreenToTileCoords),
    sExport(10108, "DungeonScreenToGameCoords", &DungeonScreenToGameCoords),
    sExport(10109, "DungeonScreenToPreciseCoords", &DungeonScreenToPreciseCoords),
    sExport(10110, "DungeonTileToScreenCoords", &DungeonTileToScreenCoords),
    sExport(10111, "DungeonGameToScreenCoords", &DungeonGameToScreenCoords),
    sExport(10112, "DungeonPreciseToScreenCoords", &DungeonPreciseToScreenCoords),
    sExport(10113, "DungeonTileToGame", &DungeonTileToGame),
    sExport(10114, "DungeonScreenToTileCoordsBiased", &DungeonScreenToTileCoordsBiased),
    sExport(10115, "DungeonTileToScreenCorner", &DungeonTileToScreenCorner),
    sExport(10116, "DungeonScreenToGameCoordsBiased", &DungeonScreenToGameCoordsBiased),
    sExport(10117, "DungeonGameToScreenCorner", &DungeonGameToScreenCorner),
    sExport(10145, "PathSetNoCollideFlag", &PathSetNoCollideFlag),
    sExport(10146, "PathSetVelocity", &PathSetVelocity),
    sExport(10147, "PathGetVelocity", &PathGetVelocity),
    sExport(10148, "PathSetMaxVelocity", &PathSetMaxVelocity),
    sExport(10149, "PathGetMaxVelocity", &PathGetMaxVelocity),
    sExport(10150, "PathSetAcceleration", &PathSetAcceleration),
    sExport(10151, "PathGetAcceleration", &PathGetAcceleration),
    sExport(10153, "PathClearSteps", &PathClearSteps),
    sExport(10154, "PathGetNumSteps", &PathGetNumSteps),
    sExport(10155, "PathGetStepIndex", &PathGetStepIndex),
    sExport(10156, "PathFree", &PathFree),
    sExport(10157, "PathGetSteps", &PathGetSteps),
    sExport(10158, "PathGetDirection", &PathGetDirection),
    sExport(10159, "PathGetTargetDirection", &PathGetTargetDirection),
    sExport(10160, "PathSetDirectionChecked", &PathSetDirectionChecked),
    sExport(10161, "PathSetDirection", &PathSetDirection),
    sExport(10162, "PathGetX", &PathGetX),
    sExport(10163, "PathGetY", &PathGetY),
    sExport(10164, "PathGetScreenX", &PathGetScreenX),
    sExport(10165, "PathGetScreenY", &PathGetScreenY),
    sExport(10166, "PathGetRoom", &PathGetRoom),
    sExport(10167, "PathSetRoom", &PathSetRoom),
    sExport(10168, "PathGetPrevRoom", &PathGetPrevRoom),
    sExport(10169, "PathClearPrevRoom", &PathClearPrevRoom),
    sExport(10170, "PathSetTargetPos", &PathSetTargetPos),
    sExport(10171, "PathGetTargetTypeAndId", &PathGetTargetTypeAndId),
    sExport(10172, "PathTestRoomChanged", &PathTestRoomChanged),
    sExport(10173, "PathSetRoomChangedFlag", &PathSetRoomChangedFlag),
    sExport(10174, "PathTestNoCollideFlag", &PathTestNoCollideFlag),
    sExport(10175, "PathGetTargetX", &PathGetTargetX),
    sExport(10176, "PathGetTargetY", &PathGetTargetY),
    sExport(10177, "PathGetStepX", &PathGetStepX),
    sExport(10178, "PathGetStepY", &PathGetStepY),
    sExport(10179, "PathSetTargetUnit", &PathSetTargetUnit),
    sExport(10180, "PathGetTargetUnit", &PathGetTargetUnit),
    sExport(10181, "PathGetCollisionMask", &PathGetCollisionMask),
    sExport(10183, "PathGetBlockingMask", &PathGetBlockingMask),
    sExport(10184, "PathSetBlockingMask", &PathSetBlockingMask),
    sExport(10185, "PathSetType", &PathSetType),
    sExport(10186, "PathRestoreType", &PathRestoreType),
    sExport(10187, "PathGetType", &PathGetType),
    sExport(10188, "PathSetDistMax", &PathSetDistMax),
    sExport(10189, "PathGetDistMax", &PathGetDistMax),
    sExport(10190, "PathSetDist", &PathSetDist),
    sExport(10191, "PathGetDist", &PathGetDist),
    sExport(10192, "PathSetIdaStarLimit", &PathSetIdaStarLimit),
    sExport(10193, "PathTurnStep", &PathTurnStep),
    sExport(10194, "PathGetFixedX", &PathGetFixedX),
    sExport(10195, "PathGetFixedY", &PathGetFixedY),
    sExport(10196, "PathSetFixedX", &PathSetFixedX),
    sExport(10197, "PathSetFixedY", &PathSetFixedY),
    sExport(10198, "PathGetSavedSteps", &PathGetSavedSteps),
    sExport(10199, "PathGetLastSavedStepX", &PathGetLastSavedStepX),
    sExport(10200, "PathGetLastSavedStepY", &PathGetLastSavedStepY),
    sExport(10202, "PathGetCachedCollision", &PathGetCachedCollision),
    sExport(10203, "PathSetCanTurn", &PathSetCanTurn),
    sExport(10204, "PathClearRequestedTarget", &PathClearRequestedTarget),
    sExport(10205, "PathSetTargetRange", &PathSetTargetRange),
    sExport(10206, "PathGetTargetRange", &PathGetTargetRange),
    sExport(10207, "PathSetFollowOffset", &PathSetFollowOffset),
    sExport(10208, "PathSetHasStepsFlag", &PathSetHasStepsFlag),
    sExport(10209, "PathTestHasSteps", &PathTestHasSteps),
    sExport(10210, "PathGetUnitCollisionPattern", &PathGetUnitCollisionPattern),
    sExport(10211, "PathSetUnitCollisionPattern", &PathSetUnitCollisionPattern),
    sExport(10215, "PathComputeDirection", &PathComputeDirection),
    sExport(10216, "PathSetDirectionToPoint", &PathSetDirectionToPoint),
    sExport(10217, "PathSetDistance", &PathSetDistance),
    sExport(10218, "PathGetDistance", &PathGetDistance),
    sExport(10219, "PathAddDistance", &PathAddDistance),
    sExport(10220, "PathDistanceSquared", &PathDistanceSquared),
    sExport(10224, "PathGetOriginX", &PathGetOriginX),
    sExport(10225, "PathGetOriginY", &PathGetOriginY),
    sExport(10234, "PathTestMoved", &PathTestMoved),
    sExport(10237, "PathHasStepsLeft", &PathHasStepsLeft),
    sExport(10342, "UnitGetRoom", &UnitGetRoom),
    sExport(10357, "UnitSetUpdateFlags", &UnitSetUpdateFlags),
    sExport(10383, "UnitTakeInteractUnitId", &UnitTakeInteractUnitId),
    sExport(10385, "UnitMarkChanged", &UnitMarkChanged),
    sExport(10415, "UnitSetOwner", &UnitSetOwner),
    sExport(10416, "UnitSetOwnerTypeAndId", &UnitSetOwnerTypeAndId),
    sExport(10417, "UnitSetHitBy", &UnitSetHitBy),
    sExport(10457, "UnitGetStaticDirection", &UnitGetStaticDirection),
    sExport(10458, "UnitSetExtraData", &UnitSetExtraData),
    sExport(10459, "UnitGetExtraData", &UnitGetExtraData),
    sExport(10460, "UnitAllocStaticPath", &UnitAllocStaticPath),
    sExport(10461, "UnitFreeStaticPath", &UnitFreeStaticPath),
    sExport(10575, "DataTablesFreeAll", &DataTablesFreeAll),
    sExport(10576, "DataTablesLoadAll", &DataTablesLoadAll),
    sExport(10578, "DataTablesLoadTable", &DataTablesLoadTable),
    sExport(10579, "DataTablesFreeTable", &DataTablesFreeTable),
    sExport(10580, "DataTablesWriteBinFile", &DataTablesWriteBinFile),
    sExport(10593, "DataTablesGetCharStatsTable", &DataTablesGetCharStatsTable),
    sExport(10597, "DataTablesGetItemIndexOldToCurrent", &DataTablesGetItemIndexOldToCurrent),
    sExport(10599, "DataTablesGetItemStatsDesc", &DataTablesGetItemStatsDesc),
    sExport(10600, "DataTablesGetItemStats", &DataTablesGetItemStats),
    sExport(10601, "DataTablesGetItemStatsByCode", &DataTablesGetItemStatsByCode),
    sExport(10602, "DataTablesGetItemIndexByCode", &DataTablesGetItemIndexByCode),
    sExport(10611, "DataTablesGetQualityItemsDesc", &DataTablesGetQualityItemsDesc),
    sExport(10612, "DataTablesGetQualityItemMod", &DataTablesGetQualityItemMod),
    sExport(10613, "DataTablesGetLowQualityDesc", &DataTablesGetLowQualityDesc),
    sExport(10614, "DataTablesGetLowQualityMod", &DataTablesGetLowQualityMod),
    sExport(10615, "DataTablesGetGemsDesc", &DataTablesGetGemsDesc),
    sExport(10616, "DataTablesGetGemMods", &DataTablesGetGemMods),
    sExport(10617, "DataTablesGetBooksDesc", &DataTablesGetBooksDesc),
    sExport(10618, "DataTablesGetBookMods", &DataTablesGetBookMods),
    sExport(10619, "DataTablesGetRuneWordsDesc", &DataTablesGetRuneWordsDesc),
    sExport(10620, "DataTablesGetRuneWord", &DataTablesGetRuneWord),
    sExport(10621, "DataTablesSetRuneWord", &DataTablesSetRuneWord),
    sExport(10628, "DataTablesGetExperienceForLevel", &DataTablesGetExperienceForLevel),
    sExport(10629, "DataTablesGetMaxLevel", &DataTablesGetMaxLevel),
    sExport(10630, "DataTablesGetLevelFromExperience", &DataTablesGetLevelFromExperience),
    sExport(10655, "DataTablesGetDifficultyLevel", &DataTablesGetDifficultyLevel),
    sExport(10667, "DataTablesTransformStub", &DataTablesTransformStub),
    sExport(10912, "SeedInitDefault", &SeedInitDefault),
    sExport(10913, "SeedInit", &SeedInit),
    sExport(10914, "SeedGetLow", &SeedGetLow),
    sExport(10915, "SeedGetHigh", &SeedGetHigh),
    sExport(10920, "SeedMakeFromTime", &SeedMakeFromTime),
    sExport(10921, "SeedSet", &SeedSet),
    sExport(10922, "SeedGet", &SeedGet),
    sExport(11242, "DataTablesSetCompileMode", &DataTablesSetCompileMode),
    sExport(11249, "DataTablesGetExpRatio", &DataTablesGetExpRatio),
    sExport(11255, "DataTablesGetCompCode", &DataTablesGetCompCode),
    sExport(11259, "UnitAllocRecord", &UnitAllocRecord),
    sExport(11260, "UnitFreeRecord", &UnitFreeRecord),
    sExport(11291, "PathSetNumSteps", &PathSetNumSteps),
});

} // namespace

// Hands out a view, not a copy: the span points into sgcExports, which has static storage, so
// callers own nothing and must not free it. The array length comes from std::to_array, so adding a
// row needs no count changed here, only the right place in the ordinal order. A walker of this
// view sees just the rows that were built from a real function.
std::span<const SKAEXPORT> KaCommonGetExportTable()
{
    // Drops the first element by position, not by looking for ordinal 0. The reserved row
    // therefore has to stay first; a real export placed before it would vanish from the view, and
    // the row with the null address would show up in it. A lookup of 0 gives null either way, but
    // code that walks the table would otherwise meet a null pAddress.
    return std::span<const SKAEXPORT>(sgcExports).subspan(1);
}

// Resolves an ordinal by binary search over the sorted view, and answers null for a number that
// has no row, be it negative, zero, past the end or in a gap such as 10152. It only reads constant
// data, so it takes no lock. The extern "C" linkage keeps the symbol name unmangled. KaFindExport
// in the header does the same search over a table passed in, so a change to the matching rule
// belongs in both.
extern "C" void* KaCommonGetExport(int nOrdinal)
{
    // Keeps one view for the whole search, so that begin, end and the later comparison with end
    // all refer to the same range.
    const auto tTable = KaCommonGetExportTable();
    // Finds the first row whose ordinal is not less than nOrdinal, which is correct only while the
    // rows ascend; a row out of order could make itself or its neighbours unreachable although
    // they are in the table. The lambda takes the row first and the plain number second, the order
    // in which lower_bound calls it, so no dummy SKAEXPORT has to be built for the key. Should an
    // ordinal appear twice, the earlier row wins.
    const auto itFound = std::lower_bound(tTable.begin(), tTable.end(), nOrdinal,
                                          [](const SKAEXPORT& tEntry, int n) { return tEntry.nOrdinal < n; });
    // lower_bound gives a position, not a match, so both tests are needed. Asking for 10152 stops
    // at the row for 10153 and fails the second test; asking for 5 stops at 10001 and fails it
    // too. Asking for 11292 runs past the last row, 11291, and gives end, which must be ruled out
    // first because it cannot be dereferenced.
    if (itFound == tTable.end() || itFound->nOrdinal != nOrdinal)
    {
        // Null is unambiguous: the view leaves out the reserved row, and the remaining rows hold
        // function addresses, so it can only mean that the ordinal is not exported.
        return nullptr;
    }
    // The caller must cast this back to the exact function type before calling, since calling
    // through a different type is undefined behaviour.
    return itFound->pAddress;
}
