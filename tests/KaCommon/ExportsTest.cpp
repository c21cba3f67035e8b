// The export table answers every ordinal built so far, once each.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "KaCommon/KaCommonExports.h"

namespace
{

// Every ordinal built so far with its name. Ordinals that share one body are
// listed with the same name in kSharedBodies.
const std::map<int, std::string> kExpected = {
    {10575, "DataTablesFreeAll"},       {10576, "DataTablesLoadAll"},
    {10578, "DataTablesLoadTable"},     {10579, "DataTablesFreeTable"},
    {10580, "DataTablesWriteBinFile"},  {10667, "DataTablesTransformStub"},
    {11242, "DataTablesSetCompileMode"},
    {10597, "DataTablesGetItemIndexOldToCurrent"},
    {10599, "DataTablesGetItemStatsDesc"},
    {10600, "DataTablesGetItemStats"},
    {10601, "DataTablesGetItemStatsByCode"},
    {10602, "DataTablesGetItemIndexByCode"},
    {10593, "DataTablesGetCharStatsTable"},
    {10628, "DataTablesGetExperienceForLevel"},
    {10629, "DataTablesGetMaxLevel"},
    {10630, "DataTablesGetLevelFromExperience"},
    {10655, "DataTablesGetDifficultyLevel"},
    {11249, "DataTablesGetExpRatio"},
    {11255, "DataTablesGetCompCode"},
    {10603, "DataTablesGetMagicAffixDesc"},
    {10604, "DataTablesGetMagicAffix"},
    {10605, "DataTablesGetRareAffixDesc"},
    {10606, "DataTablesGetRareAffix"},
    {10635, "DataTablesGetInventoryRect"},
    {10636, "DataTablesGetInventoryGrid"},
    {10637, "DataTablesGetInventoryBodyRect"},
    {10611, "DataTablesGetQualityItemsDesc"},
    {10612, "DataTablesGetQualityItemMod"},
    {10613, "DataTablesGetLowQualityDesc"},
    {10614, "DataTablesGetLowQualityMod"},
    {10615, "DataTablesGetGemsDesc"},
    {10616, "DataTablesGetGemMods"},
    {10617, "DataTablesGetBooksDesc"},
    {10618, "DataTablesGetBookMods"},
    {10619, "DataTablesGetRuneWordsDesc"},
    {10620, "DataTablesGetRuneWord"},
    {10621, "DataTablesSetRuneWord"},
    {10001, "DrlgGetActNum"},
    {10033, "DungeonGetRoomUnitListHead"},
    {10034, "DungeonGetRoomCoords"},
    {10035, "DungeonGetNearRooms"},
    {10036, "DungeonGetPlayerUnits"},
    {10066, "DungeonAddRoomEvent"},
    {10067, "DungeonFreeRoomEvents"},
    {10068, "DungeonGetRoomEvents"},
    {10074, "DungeonIsRoomActive"},
    {10075, "DungeonSetRoomActive"},
    {10084, "DungeonTestRoomNoUpdates"},
    {10085, "DungeonGetActTownLevel"},
    {10086, "DrlgIsTownLevel"},
    {10100, "DungeonIncPlayerUnits"},
    {10101, "DungeonDecPlayerUnits"},
    {10107, "DungeonScreenToTileCoords"},
    {10108, "DungeonScreenToGameCoords"},
    {10109, "DungeonScreenToPreciseCoords"},
    {10110, "DungeonTileToScreenCoords"},
    {10111, "DungeonGameToScreenCoords"},
    {10112, "DungeonPreciseToScreenCoords"},
    {10113, "DungeonTileToGame"},
    {10114, "DungeonScreenToTileCoordsBiased"},
    {10115, "DungeonTileToScreenCorner"},
    {10116, "DungeonScreenToGameCoordsBiased"},
    {10117, "DungeonGameToScreenCorner"},
    {10145, "PathSetNoCollideFlag"},
    {10146, "PathSetVelocity"},
    {10147, "PathGetVelocity"},
    {10148, "PathSetMaxVelocity"},
    {10149, "PathGetMaxVelocity"},
    {10150, "PathSetAcceleration"},
    {10151, "PathGetAcceleration"},
    {10153, "PathClearSteps"},
    {10154, "PathGetNumSteps"},
    {10155, "PathGetStepIndex"},
    {10156, "PathFree"},
    {10157, "PathGetSteps"},
    {10158, "PathGetDirection"},
    {10159, "PathGetTargetDirection"},
    {10160, "PathSetDirectionChecked"},
    {10161, "PathSetDirection"},
    {10162, "PathGetX"},
    {10163, "PathGetY"},
    {10164, "PathGetScreenX"},
    {10165, "PathGetScreenY"},
    {10166, "PathGetRoom"},
    {10167, "PathSetRoom"},
    {10168, "PathGetPrevRoom"},
    {10169, "PathClearPrevRoom"},
    {10170, "PathSetTargetPos"},
    {10171, "PathGetTargetTypeAndId"},
    {10172, "PathTestRoomChanged"},
    {10173, "PathSetRoomChangedFlag"},
    {10174, "PathTestNoCollideFlag"},
    {10175, "PathGetTargetX"},
    {10176, "PathGetTargetY"},
    {10177, "PathGetStepX"},
    {10178, "PathGetStepY"},
    {10179, "PathSetTargetUnit"},
    {10180, "PathGetTargetUnit"},
    {10181, "PathGetCollisionMask"},
    {10183, "PathGetBlockingMask"},
    {10184, "PathSetBlockingMask"},
    {10185, "PathSetType"},
    {10186, "PathRestoreType"},
    {10187, "PathGetType"},
    {10188, "PathSetDistMax"},
    {10189, "PathGetDistMax"},
    {10190, "PathSetDist"},
    {10191, "PathGetDist"},
    {10192, "PathSetIdaStarLimit"},
    {10193, "PathTurnStep"},
    {10194, "PathGetFixedX"},
    {10195, "PathGetFixedY"},
    {10196, "PathSetFixedX"},
    {10197, "PathSetFixedY"},
    {10198, "PathGetSavedSteps"},
    {10199, "PathGetLastSavedStepX"},
    {10200, "PathGetLastSavedStepY"},
    {10202, "PathGetCachedCollision"},
    {10203, "PathSetCanTurn"},
    {10204, "PathClearRequestedTarget"},
    {10205, "PathSetTargetRange"},
    {10206, "PathGetTargetRange"},
    {10207, "PathSetFollowOffset"},
    {10208, "PathSetHasStepsFlag"},
    {10209, "PathTestHasSteps"},
    {10210, "PathGetUnitCollisionPattern"},
    {10211, "PathSetUnitCollisionPattern"},
    {10215, "PathComputeDirection"},
    {10216, "PathSetDirectionToPoint"},
    {10217, "PathSetDistance"},
    {10218, "PathGetDistance"},
    {10219, "PathAddDistance"},
    {10220, "PathDistanceSquared"},
    {10224, "PathGetOriginX"},
    {10225, "PathGetOriginY"},
    {10234, "PathTestMoved"},
    {10237, "PathHasStepsLeft"},
    {10342, "UnitGetRoom"},
    {10357, "UnitSetUpdateFlags"},
    {10383, "UnitTakeInteractUnitId"},
    {10385, "UnitMarkChanged"},
    {10415, "UnitSetOwner"},
    {10416, "UnitSetOwnerTypeAndId"},
    {10417, "UnitSetHitBy"},
    {10457, "UnitGetStaticDirection"},
    {10458, "UnitSetExtraData"},
    {10459, "UnitGetExtraData"},
    {10460, "UnitAllocStaticPath"},
    {10461, "UnitFreeStaticPath"},
    {10912, "SeedInitDefault"},
    {10913, "SeedInit"},
    {10914, "SeedGetLow"},
    {10915, "SeedGetHigh"},
    {10920, "SeedMakeFromTime"},
    {10921, "SeedSet"},
    {10922, "SeedGet"},
    {11259, "UnitAllocRecord"},
    {11260, "UnitFreeRecord"},
    {11291, "PathSetNumSteps"},
    {10687, "ITEMSDataInit"},
    {10688, "ITEMSFreeItemData"},
    {10689, "ITEMSGetBodyLocation"},
    {10690, "ITEMSSetBodyLocation"},
    {10691, "ITEMSGetSeed"},
    {10692, "ITEMSInitSeed"},
    {10693, "ITEMSGetInitSeed"},
    {10694, "ITEMSSetInitSeed"},
    {10695, "ITEMSGetItemQuality"},
    {10696, "ITEMSSetItemQuality"},
    {10697, "ITEMSGetAutoAffix"},
    {10698, "ITEMSSetAutoAffix"},
    {10699, "ITEMSGetMagicPrefix"},
    {10700, "ITEMSSetMagicPrefix"},
    {10701, "ITEMSGetMagicSuffix"},
    {10702, "ITEMSSetMagicSuffix"},
    {10703, "ITEMSGetRarePrefix"},
    {10704, "ITEMSSetRarePrefix"},
    {10705, "ITEMSGetRareSuffix"},
    {10706, "ITEMSSetRareSuffix"},
    {10707, "ITEMSCheckItemFlag"},
    {10708, "ITEMSSetItemFlag"},
    {10709, "ITEMSGetItemFlags"},
    {10710, "ITEMSDataTestCmdFlags"},
    {10711, "ITEMSDataSetCmdFlags"},
    {10712, "ITEMSDataGetCmdFlags"},
    {10717, "ITEMSGetItemLevel"},
    {10718, "ITEMSSetItemLevel"},
    {10719, "ITEMSGetInvPage"},
    {10720, "ITEMSSetInvPage"},
    {10721, "ITEMSGetSourcePage"},
    {10722, "ITEMSSetSourcePage"},
    {10723, "ITEMSGetOwnerName"},
    {10724, "ITEMSSetOwnerName"},
    {10725, "ITEMSGetEarLevel"},
    {10726, "ITEMSSetEarLevel"},
    {10727, "ITEMSGetInvGfxIndex"},
    {10728, "ITEMSSetInvGfxIndex"},
    {10732, "ITEMSGetFileIndex"},
    {10733, "ITEMSSetFileIndex"},
    {10734, "ITEMSSetOwnerId"},
    {10735, "ITEMSGetOwnerId"},
    {10754, "ITEMSTestFlagBits"},
    {10755, "ITEMSUpdateFlagBits"},
    {10853, "ITEMSGetPrevInvPage"},
    {10854, "ITEMSSetPrevInvPage"},
    {10875, "ITEMSGetVersion"},
    {10876, "ITEMSSetVersion"},
    {10880, "ITEMSIsEthereal"},
    {11244, "ITEMSGetOwnerData"},
    {11245, "ITEMSSetOwnerData"},
};

// Groups of ordinals that are served by one function.
const std::vector<std::vector<int>> kSharedBodies = {};

TEST(KaCommonExports, TableIsSortedWithoutDuplicates)
{
    std::set<int> tSeen;
    int nPrevious = 0;
    for (const SKAEXPORT& tEntry : KaCommonGetExportTable())
    {
        EXPECT_GT(tEntry.nOrdinal, nPrevious) << tEntry.szName;
        EXPECT_TRUE(tSeen.insert(tEntry.nOrdinal).second) << tEntry.nOrdinal;
        EXPECT_NE(tEntry.pAddress, nullptr) << tEntry.szName;
        nPrevious = tEntry.nOrdinal;
    }
}

TEST(KaCommonExports, EveryBuiltOrdinalIsPresent)
{
    for (const auto& [nOrdinal, sName] : kExpected)
    {
        EXPECT_NE(KaCommonGetExport(nOrdinal), nullptr) << nOrdinal << " " << sName;
    }
    std::map<int, std::string> tActual;
    for (const SKAEXPORT& tEntry : KaCommonGetExportTable())
    {
        tActual[tEntry.nOrdinal] = tEntry.szName;
    }
    EXPECT_EQ(tActual, kExpected);
}

TEST(KaCommonExports, UnknownOrdinalsAnswerNull)
{
    for (const int nOrdinal : {0, -1, 10000, 10577, 99999})
    {
        EXPECT_EQ(KaCommonGetExport(nOrdinal), nullptr) << nOrdinal;
    }
}

TEST(KaCommonExports, SharedBodiesPointToOneFunction)
{
    for (const std::vector<int>& vGroup : kSharedBodies)
    {
        for (const int nOrdinal : vGroup)
        {
            EXPECT_EQ(KaCommonGetExport(nOrdinal), KaCommonGetExport(vGroup.front())) << nOrdinal;
        }
    }
}

} // namespace
