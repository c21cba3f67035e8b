// Preset map files: the parser over the format's versions, units and their
// conversions, paths, clusters, the checks of a malformed image, and the
// shared cache with its references.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DRLG/DrlgActObjects.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"
#include "support/DeathTests.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tools/MapFiles/MapFileWriter.h"
#include "tools/MazeMaps/MazeMapWriter.h"

namespace
{

// A parsed record that frees what it owns.
struct SPARSED
{
    // Value-initialised so that its pointers are null and its counts zero before the parse. The
    // destructor runs after a refused parse too, and the tests of malformed images expect null
    // pointers in the record.
    SDRLGFILE tFile{};
    bool bParsed = false;
    const char* szError = nullptr;

    explicit SPARSED(const std::vector<uint8_t>& vImage)
    {
        // Most callers pass a temporary image that is gone once the constructor returns, so
        // nothing the tests read from tFile afterwards may point into vImage.
        bParsed = PresetParseMapImage(&tFile, vImage.data(), static_cast<uint32_t>(vImage.size()), &szError);
    }
    ~SPARSED() { PresetFreeFileContents(&tFile); }
    // A copy would hold the same pointers, and both destructors would then free the same contents.
    SPARSED(const SPARSED&) = delete;
    SPARSED& operator=(const SPARSED&) = delete;

    // Reads one cell of a layer. A layer has one column more than the map has tiles, so on the 4
    // tiles wide sample map a row is 5 cells and cell (1, 2) is index 2 * 5 + 1 = 11. There is no
    // bounds check, and pdwLayer must not be null.
    uint32_t Cell(const uint32_t* pdwLayer, int32_t nX, int32_t nY) const
    {
        return pdwLayer[nY * (tFile.nSizeX + 1) + nX];
    }
    // Collects the linked list into a vector so that tests can index it. The order is the list's
    // own, the reverse of the order in the file, and the pointers are good only while this SPARSED
    // lives.
    std::vector<const SPRESETUNIT*> Units() const
    {
        std::vector<const SPRESETUNIT*> vUnits;
        for (const SPRESETUNIT* ptUnit = tFile.ptUnitFirst; ptUnit != nullptr; ptUnit = ptUnit->ptNext)
        {
            vUnits.push_back(ptUnit);
        }
        return vUnits;
    }
};

// A 4 x 3 map with a marked cell in every layer, two units and, where the
// version holds them, a path and a cluster with variants.
SMAPFILESOURCE sSampleMap(int32_t nVersion, int32_t nSubstType)
{
    // 4 x 3 tiles give layers of 5 x 4 cells, so the floor mark at (4, 3) below sits in the very
    // last cell and shows up a wrong row length or layer start.
    SMAPFILESOURCE tSource = MapFileNewSource(nVersion, 4, 3);
    tSource.nSubstType = nSubstType;
    tSource.vTileFiles = {"Act1/floor.kt1"};
    MapFileCell(tSource.vWalls[0], tSource, 1, 2) = 0x00300101;
    // The two orientations are ones that the old numbering reads differently: 24 becomes 20 and 3
    // becomes 1 in versions 3 and 6, while version 7 and the later ones in the test's table keep
    // them.
    MapFileCell(tSource.vOrientations[0], tSource, 1, 2) = 24;
    MapFileCell(tSource.vOrientations[0], tSource, 2, 2) = 3;
    MapFileCell(tSource.vFloors[0], tSource, 4, 3) = 0x2;
    MapFileCell(tSource.vShadow, tSource, 0, 1) = 0x08000000;
    MapFileCell(tSource.vTag, tSource, 3, 0) = 7;
    // Flags are given only from version 6 on; the version 3 case expects 0. The object id 155 lies
    // above 150, where newer maps start counting plain object classes.
    tSource.vUnits = {{UNIT_OBJECT, 155, 5, 6, nVersion >= 6 ? 0x20u : 0u}, {UNIT_TILE, 9, 7, 8, 0}};
    if (nVersion >= 14)
    {
        // The path starts at (7, 8), the position of the tile unit above, which is how the parser
        // finds its owner. Version 14 is given action 1, the value its case expects back; from 15
        // on the action is 3, so a step's own action can be told from that 1.
        tSource.vPaths = {{7, 8, {{10, 11, nVersion >= 15 ? 3 : 1}}}};
    }
    // Clusters need both a version of 12 or more and a substitution type other than 0. Version 12
    // gets no variants; they start with 13.
    if (nVersion >= 12 && nSubstType != 0)
    {
        tSource.vClusters = {{0, 0, 1, 2, nVersion >= 13 ? 1 : 0}};
    }
    return tSource;
}

// Builds the sample map once for each listed version, parses it and compares every part with the
// row's expectations. The rows sit on both sides of the format's changes, so a field read in the
// wrong version shifts what follows it and fails here.
TEST(DrlgPresetParse, EveryVersionLaysOutItsLayersUnitsPathsAndClusters)
{
    const struct
    {
        int32_t nVersion;
        int32_t nSubstType;
        int32_t nOrientation24; // what old orientation 24 reads as
        int32_t nOrientation3;
        // In these rows the tag layer is there for version 3 even with type 0, and later only when
        // the substitution type is 1 or 2: versions 6, 7 and 14 with type 0 have none.
        bool bTag;
        uint32_t dwFlags;
        int32_t nSteps;
        int32_t nAction;
        int32_t nClusters;
        int32_t nVariants;
    } atCases[] = {
        {3, 0, 20, 1, true, 0, 0, 0, 0, 0},     {6, 0, 20, 1, false, 0x20, 0, 0, 0, 0},
        {7, 0, 24, 3, false, 0x20, 0, 0, 0, 0}, {12, 2, 24, 3, true, 0x20, 0, 0, 1, 0},
        {13, 1, 24, 3, true, 0x20, 0, 0, 1, 1}, {14, 0, 24, 3, false, 0x20, 1, 1, 0, 0},
        {18, 2, 24, 3, true, 0x20, 1, 3, 1, 1}, {25, 1, 24, 3, true, 0x20, 1, 3, 1, 1},
    };
    for (const auto& tCase : atCases)
    {
        SCOPED_TRACE("version " + std::to_string(tCase.nVersion));
        const SPARSED tParsed(MapFileBuildImage(sSampleMap(tCase.nVersion, tCase.nSubstType)));
        ASSERT_TRUE(tParsed.bParsed) << tParsed.szError;
        const SDRLGFILE& rtFile = tParsed.tFile;
        EXPECT_EQ(rtFile.nSizeX, 4);
        EXPECT_EQ(rtFile.nSizeY, 3);
        EXPECT_EQ(rtFile.nSubstType, tCase.nSubstType);
        EXPECT_EQ(rtFile.nWalls, 1);
        EXPECT_EQ(rtFile.nFloors, 1);
        EXPECT_EQ(tParsed.Cell(rtFile.apdwWalls[0], 1, 2), 0x00300101u);
        EXPECT_EQ(tParsed.Cell(rtFile.apdwOrientations[0], 1, 2),
                  static_cast<uint32_t>(tCase.nOrientation24));
        EXPECT_EQ(tParsed.Cell(rtFile.apdwOrientations[0], 2, 2), static_cast<uint32_t>(tCase.nOrientation3));
        EXPECT_EQ(tParsed.Cell(rtFile.apdwFloors[0], 4, 3), 0x2u);
        EXPECT_EQ(tParsed.Cell(rtFile.pdwShadow, 0, 1), 0x08000000u);
        // Asserted rather than expected, because Cell would read through a null layer if the tag
        // were missing.
        ASSERT_EQ(rtFile.pdwTag != nullptr, tCase.bTag);
        if (tCase.bTag)
        {
            EXPECT_EQ(tParsed.Cell(rtFile.pdwTag, 3, 0), 7u);
        }
        // Units: the last one read heads the list.
        const std::vector<const SPRESETUNIT*> vUnits = tParsed.Units();
        ASSERT_EQ(vUnits.size(), 2u);
        EXPECT_EQ(vUnits[0]->eType, UNIT_TILE);
        EXPECT_EQ(vUnits[0]->nClass, 9);
        EXPECT_EQ(vUnits[0]->eMode, 0);
        EXPECT_EQ(vUnits[1]->eType, UNIT_OBJECT);
        // From version 6 on an object id of 150 or more is a class plus 150, so 155 gives 5. The
        // version 3 map keeps 155 as it stands.
        EXPECT_EQ(vUnits[1]->nClass, tCase.nVersion >= 6 ? 5 : 155);
        EXPECT_EQ(vUnits[1]->nX, 5);
        EXPECT_EQ(vUnits[1]->nY, 6);
        EXPECT_EQ(vUnits[1]->dwFlags, tCase.dwFlags);
        // Index 0 is the tile unit, read last and standing at (7, 8) where the path starts.
        const SPRESETPATH* ptPath = vUnits[0]->ptPath;
        ASSERT_EQ(ptPath != nullptr, tCase.nSteps > 0);
        if (ptPath != nullptr)
        {
            ASSERT_EQ(ptPath->nSteps, tCase.nSteps);
            EXPECT_EQ(ptPath->ptSteps[0].nAction, tCase.nAction);
            EXPECT_EQ(ptPath->ptSteps[0].nX, 10);
            EXPECT_EQ(ptPath->ptSteps[0].nY, 11);
        }
        ASSERT_EQ(rtFile.nClusters, tCase.nClusters);
        if (tCase.nClusters > 0)
        {
            const SDRLGCLUSTER& rtCluster = rtFile.ptClusters[0];
            EXPECT_EQ(rtCluster.nWidth, 1);
            EXPECT_EQ(rtCluster.nHeight, 2);
            EXPECT_EQ(rtCluster.nVariants, tCase.nVariants);
        }
    }
}

// The maze listing's unit lines give the map of the map line before them its
// units; a unit line elsewhere, or one outside its map, fails naming the line.
TEST(DrlgPresetParse, MazeListingUnitLinesBelongToTheirMapLine)
{
    std::vector<SMAZEMAP> vMaps;
    std::string sError;
    // The '#' line between the map and its units must not break the link between them. The tile
    // unit's x of 39 is the last one inside: 8 tiles of 5 subtiles each give 0 to 39.
    ASSERT_TRUE(MazeMapParseListing("map Quest/Room 0 8 8 1 exit\n"
                                    "# the stand\n"
                                    "unit object 180 11 11\n"
                                    "unit tile 9 39 0 0x20\n"
                                    "map Quest/Other 0 8 8 15\n",
                                    &vMaps, &sError))
        << sError;
    ASSERT_EQ(vMaps.size(), 2u);
    // The second map line starts with no units of its own, so units of the map before it must not
    // carry over.
    EXPECT_TRUE(vMaps[1].vUnits.empty());
    // Goes on through the image and the real parser, so the listing's units are checked as the
    // game would read them: object id 180 comes out as class 180 - 150 = 30, and the list is again
    // in reverse order.
    const SPARSED tParsed(MazeMapBuildImage(vMaps[0]));
    ASSERT_TRUE(tParsed.bParsed) << tParsed.szError;
    const std::vector<const SPRESETUNIT*> vUnits = tParsed.Units();
    ASSERT_EQ(vUnits.size(), 2u);
    EXPECT_EQ(vUnits[1]->eType, UNIT_OBJECT);
    EXPECT_EQ(vUnits[1]->nClass, 30);
    EXPECT_EQ(vUnits[1]->nX, 11);
    EXPECT_EQ(vUnits[1]->nY, 11);
    EXPECT_EQ(vUnits[0]->eType, UNIT_TILE);
    EXPECT_EQ(vUnits[0]->nX, 39);
    EXPECT_EQ(vUnits[0]->dwFlags, 0x20u);

    // Each listing breaks one rule, and the message must name the line that breaks it. A "rooms"
    // line does not count as a map line, and x = 40 is the first position outside a map 8 tiles
    // wide (8 * 5 = 40).
    const struct
    {
        const char* pszListing;
        const char* pszError;
    } atRefused[] = {
        {"unit object 180 1 1\n", "line 1: a unit line follows a map line"},
        {"rooms Act1/Maze 0 8 8 1\nunit object 180 1 1\n", "line 2: a unit line follows a map line"},
        {"map A 0 8 8 1\nunit object 180 40 1\n",
         "line 2: a unit needs an id of 0 or more and a position inside its map"},
        {"map A 0 8 8 1\nunit object -1 1 1\n",
         "line 2: a unit needs an id of 0 or more and a position inside its map"},
        {"map A 0 8 8 1\nunit chair 180 1 1\n",
         "line 2: the unit type must be monster, object, item, tile or a number 0 to 5"},
        {"map A 0 8 8 1\nunit object 180 1\n", "line 2: expected 'unit <type> <id> <x> <y> [<flags>]'"},
    };
    for (const auto& rtCase : atRefused)
    {
        // A fresh list for each case, so maps taken in before a refusal cannot reach the next one.
        std::vector<SMAZEMAP> vRefused;
        EXPECT_FALSE(MazeMapParseListing(rtCase.pszListing, &vRefused, &sError)) << rtCase.pszListing;
        EXPECT_EQ(sError, rtCase.pszError) << rtCase.pszListing;
    }
}

TEST(DrlgPresetParse, CountedLayersComeInTheirOrderAndAreAligned)
{
    // Three wall layers and two floor layers on 2 x 2 tiles, so each layer holds 3 x 3 cells.
    SMAPFILESOURCE tSource = MapFileNewSource(18, 2, 2, 3, 2);
    tSource.vTileFiles = {"a"}; // two bytes: the layer block starts off a word boundary
    for (int32_t nWall = 0; nWall < 3; ++nWall)
    {
        // Every layer gets its own value in its last cell: walls 0x100, 0x101 and 0x102,
        // orientations 1, 2 and 3. Swapped layers, or one read a cell too early or too late, would
        // then give a wrong number.
        MapFileCell(tSource.vWalls[static_cast<size_t>(nWall)], tSource, 2, 2) =
            0x100u + static_cast<uint32_t>(nWall);
        MapFileCell(tSource.vOrientations[static_cast<size_t>(nWall)], tSource, 2, 2) =
            static_cast<uint32_t>(nWall + 1);
    }
    MapFileCell(tSource.vFloors[1], tSource, 0, 0) = 0x202;
    const SPARSED tParsed(MapFileBuildImage(tSource));
    ASSERT_TRUE(tParsed.bParsed) << tParsed.szError;
    const SDRLGFILE& rtFile = tParsed.tFile;
    EXPECT_EQ(rtFile.nWalls, 3);
    EXPECT_EQ(rtFile.nFloors, 2);
    for (int32_t nWall = 0; nWall < 3; ++nWall)
    {
        EXPECT_EQ(tParsed.Cell(rtFile.apdwWalls[nWall], 2, 2), 0x100u + static_cast<uint32_t>(nWall));
        EXPECT_EQ(tParsed.Cell(rtFile.apdwOrientations[nWall], 2, 2), static_cast<uint32_t>(nWall + 1));
    }
    // Slots past the layer count stay null, which is how a reader can tell that the map has no
    // fourth wall layer.
    EXPECT_EQ(rtFile.apdwWalls[3], nullptr);
    EXPECT_EQ(tParsed.Cell(rtFile.apdwFloors[1], 0, 0), 0x202u);
    EXPECT_EQ(rtFile.pdwTag, nullptr);
    for (const uint32_t* pdwLayer :
         {rtFile.apdwWalls[0], rtFile.apdwOrientations[2], rtFile.apdwFloors[1], rtFile.pdwShadow})
    {
        // The layers are read through uint32_t pointers, which must be aligned. The two-byte name
        // in the file puts the layer data off a word boundary, so a pointer straight into the file
        // image would fail this.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pdwLayer) % alignof(uint32_t), 0u);
    }
}

// Two units share position (5, 5), and only the later one may get the path. It runs for versions
// 14 and 15 because the sample map's steps carry an action of their own only from 15 on, and a
// skipped path has to be passed over at the right length in both.
TEST(DrlgPresetParse, PathGoesToTheUnitReadLastAndUnmatchedPathsAreSkipped)
{
    for (const int32_t nVersion : {14, 15})
    {
        SCOPED_TRACE("version " + std::to_string(nVersion));
        SMAPFILESOURCE tSource = MapFileNewSource(nVersion, 2, 2);
        tSource.vUnits = {{UNIT_TILE, 1, 5, 5, 0}, {UNIT_TILE, 2, 5, 5, 0}, {UNIT_TILE, 3, 9, 9, 0}};
        // The unmatched path comes first and has two steps on purpose: if its steps were not read
        // past, the path for (5, 5) would start in the wrong place.
        tSource.vPaths = {{1, 1, {{1, 2, 1}, {3, 4, 1}}}, // no unit there: skipped whole
                          {5, 5, {{6, 7, 1}, {8, 9, 1}}},
                          {9, 9, {}}}; // no steps: skipped
        const SPARSED tParsed(MapFileBuildImage(tSource));
        ASSERT_TRUE(tParsed.bParsed) << tParsed.szError;
        // The list runs 3, 2, 1. Index 1 is therefore the second unit at (5, 5), which owns the
        // path, and index 2 is the first one there, which must have none.
        const std::vector<const SPRESETUNIT*> vUnits = tParsed.Units();
        ASSERT_EQ(vUnits.size(), 3u);
        EXPECT_EQ(vUnits[0]->ptPath, nullptr);
        ASSERT_NE(vUnits[1]->ptPath, nullptr);
        EXPECT_EQ(vUnits[1]->nClass, 2);
        EXPECT_EQ(vUnits[1]->ptPath->nSteps, 2);
        EXPECT_EQ(vUnits[1]->ptPath->ptSteps[1].nX, 8);
        EXPECT_EQ(vUnits[1]->ptPath->ptSteps[1].nY, 9);
        EXPECT_EQ(vUnits[2]->ptPath, nullptr);
    }
}

TEST(DrlgPresetParse, UnitIdsBecomeClassesByTypeVersionAndAct)
{
    // Monster presets of act index 4: one class row per class the act turns
    // into an object, then a super unique, a monster place and an unknown kind.
    SMONPRESETSTATS atPresets[] = {
        {5, MONPRESET_CLASS, 538},
        {5, MONPRESET_CLASS, 12},
        {5, MONPRESET_SUPERUNIQUE, 3},
        {5, MONPRESET_MONPLACE, 2},
        {5, 7, 1},
    };
    // The tables are global and are about to point at the local atPresets, so these values must
    // not outlive the test; the guard is set up before the first change and lasts to the end of
    // the scope.
    const katest::ScopedRow<SDATATABLES> tTables(&sgtDataTables);
    sgtDataTables.ptMonPresetStats = atPresets;
    sgtDataTables.aptMonPresetByAct[4] = atPresets;
    sgtDataTables.anMonPresetByAct[4] = static_cast<int32_t>(std::size(atPresets));
    // The two counts are the offsets that put three kinds into one class number. With 600 monsters
    // and 40 super uniques, super unique 3 becomes 600 + 3 = 603 and monster place 2 becomes 600 +
    // 40 + 2 = 642.
    sgtDataTables.nMonsterStats = 600;
    sgtDataTables.nSuperUniqueStats = 40;

    // For a monster nId is a row among the presets of the map's act, not a class, so id 1 in act 4
    // gives the 12 of the second preset row. For an object below 150 it is an index into the act's
    // object list.
    const struct
    {
        int32_t nVersion;
        int32_t nAct;
        int32_t eType;
        int32_t nId;
        // Can differ from the type in the file: the monster preset of class 538 comes out as an
        // object, with the object's neutral mode as well. In rows that expect a dropped unit this
        // value and the mode are not checked.
        int32_t eTypeOut;
        int32_t nClass; // -1: dropped
        int32_t eMode;
    } atCases[] = {
        {18, 4, UNIT_MONSTER, 0, UNIT_OBJECT, 475, OBJECTMODE_NEUTRAL}, // class 538 in act 4
        {18, 4, UNIT_MONSTER, 1, UNIT_MONSTER, 12, MONMODE_NEUTRAL},    // kind 1: the index
        {18, 4, UNIT_MONSTER, 2, UNIT_MONSTER, 603, MONMODE_NEUTRAL},   // kind 2: + monster count
        {18, 4, UNIT_MONSTER, 3, UNIT_MONSTER, 642, MONMODE_NEUTRAL},   // kind 0: + both counts
        {18, 4, UNIT_MONSTER, 4, UNIT_MONSTER, -1, MONMODE_NEUTRAL},    // unknown kind
        {18, 4, UNIT_MONSTER, 5, UNIT_MONSTER, -1, MONMODE_NEUTRAL},    // past the act's rows
        {18, 4, UNIT_MONSTER, -1, UNIT_MONSTER, -1, MONMODE_NEUTRAL},   // before them
        {18, 3, UNIT_MONSTER, 0, UNIT_MONSTER, -1, MONMODE_NEUTRAL},    // no rows for the act
        {4, 4, UNIT_MONSTER, 1, UNIT_MONSTER, -1, MONMODE_NEUTRAL},     // old maps lose monsters
        {18, 4, UNIT_OBJECT, 150, UNIT_OBJECT, 0, OBJECTMODE_NEUTRAL},  // from 150: id - 150
        {18, 4, UNIT_OBJECT, 3, UNIT_OBJECT, DrlgGetActObject(4, 3), OBJECTMODE_NEUTRAL},
        {18, 0, UNIT_OBJECT, 120, UNIT_OBJECT, 0, OBJECTMODE_NEUTRAL}, // past the row's end
        {18, 0, UNIT_OBJECT, -2, UNIT_OBJECT, -1, OBJECTMODE_NEUTRAL},
        {5, 0, UNIT_OBJECT, 573, UNIT_OBJECT, -1, OBJECTMODE_NEUTRAL}, // old maps drop 573
        {5, 0, UNIT_OBJECT, 40, UNIT_OBJECT, 40, OBJECTMODE_NEUTRAL},
        {4, 0, UNIT_ITEM, 17, UNIT_ITEM, 17, 3}, // old maps keep the id
        {18, 0, UNIT_ITEM, 0, UNIT_ITEM, 0, 3},  // "hdm " names no item here
        {18, 0, UNIT_PLAYER, 6, UNIT_PLAYER, 6, 0},
    };
    for (const auto& tCase : atCases)
    {
        SCOPED_TRACE("version " + std::to_string(tCase.nVersion) + " type " + std::to_string(tCase.eType) +
                     " id " + std::to_string(tCase.nId));
        // One tile each way gives subtiles 0 to 4, so the unit at (3, 4) is inside the map and
        // only its id decides what becomes of it.
        SMAPFILESOURCE tSource = MapFileNewSource(tCase.nVersion, 1, 1);
        tSource.nAct = tCase.nAct;
        tSource.vUnits = {{tCase.eType, tCase.nId, 3, 4, 0}};
        const SPARSED tParsed(MapFileBuildImage(tSource));
        ASSERT_TRUE(tParsed.bParsed) << tParsed.szError;
        const std::vector<const SPRESETUNIT*> vUnits = tParsed.Units();
        // An id that names nothing drops the unit but not the file: the parse above has still
        // succeeded. A unit type out of range or a position outside the map refuses the whole
        // image instead.
        if (tCase.nClass < 0)
        {
            EXPECT_TRUE(vUnits.empty());
            continue;
        }
        ASSERT_EQ(vUnits.size(), 1u);
        EXPECT_EQ(vUnits[0]->eType, tCase.eTypeOut);
        EXPECT_EQ(vUnits[0]->nClass, tCase.nClass);
        EXPECT_EQ(vUnits[0]->eMode, tCase.eMode);
        EXPECT_EQ(vUnits[0]->ptPath, nullptr);
    }
}

// Measures each act's list by walking to its first zero and checks that the count function agrees,
// so no list may hold a zero before its end.
TEST(DrlgPresetParse, ActObjectListsHaveTheirLengthsAndStarts)
{
    const int32_t anLengths[] = {113, 135, 116, 66, 150};
    for (int32_t nAct = 0; nAct < DRLG_ACT_OBJECT_LISTS; ++nAct)
    {
        int32_t nLength = 0;
        // The index bound is needed besides the zero, since a list that fills its whole row has no
        // zero to stop at.
        while (nLength < DRLG_ACT_OBJECTS && DrlgGetActObject(nAct, nLength) != 0)
        {
            ++nLength;
        }
        EXPECT_EQ(nLength, anLengths[nAct]) << "act " << nAct;
        EXPECT_EQ(DrlgGetActObjectCount(nAct), anLengths[nAct]) << "act " << nAct;
    }
    EXPECT_EQ(DrlgGetActObjectCount(5), 0);
    EXPECT_EQ(DrlgGetActObjectCount(-1), 0);
    // Only the low 8 bits of the act count here too: 0x103 becomes 3, whose list has 66 entries.
    // -1 becomes 255, for which there is no list.
    EXPECT_EQ(DrlgGetActObjectCount(0x100 + 3), 66);
    EXPECT_EQ(DrlgGetActObject(0, 0), 12);
    EXPECT_EQ(DrlgGetActObject(0, 7), 18);
    EXPECT_EQ(DrlgGetActObject(4, 0), 452);
    EXPECT_EQ(DrlgGetActObject(4, 7), 39);
    EXPECT_EQ(DrlgGetActObject(0x100 + 4, 0), 452); // only the low 8 bits of the act
    EXPECT_EQ(DrlgGetActObject(5, 0), 0);
    // An index past the row gives 0, the same answer as for an act without a list, so callers need
    // no check of their own before asking.
    EXPECT_EQ(DrlgGetActObject(0, 150), 0);
}

TEST(DrlgPresetParse, OldOrientationsConvertThroughTheTable)
{
    // The index is the old number and the value the new one. Several old numbers fall together,
    // such as 1 and 3 to 1 or 5 and 6 to 3, so the conversion cannot be turned back.
    const int32_t anNew[] = {0, 1, 2,  1,  2,  3,  3,  5,  5,  6,  6,  7, 7,
                             8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20};
    for (int32_t nOld = 0; nOld < static_cast<int32_t>(std::size(anNew)); ++nOld)
    {
        EXPECT_EQ(PresetConvertOrientation(nOld), anNew[nOld]) << nOld;
    }
    // Numbers outside 0 to 24 pass through unchanged. Refusing them is the parser's part, as the
    // "old orientation" case of the malformed images shows with 25.
    EXPECT_EQ(PresetConvertOrientation(25), 25);
    EXPECT_EQ(PresetConvertOrientation(-1), -1);
}

// An image of the sample map with one word replaced (the word index counts
// 32-bit words from the start), or cut to a length.
std::vector<uint8_t> sPatched(std::vector<uint8_t> vImage, size_t nWord, int32_t nValue)
{
    // The image comes in by value, so the caller's vector stays as it was and can be patched again
    // for the next case. The word must lie wholly inside the image, as nothing here checks it.
    std::memcpy(vImage.data() + nWord * 4, &nValue, sizeof(nValue));
    return vImage;
}

TEST(DrlgPresetParse, MalformedImagesAreRefusedWithTheirReason)
{
    // Version 18, no tile files, 2 x 2 tiles, one wall and one floor layer:
    // words 0..6 are version, sizes, act, type, name count, wall count.
    SMAPFILESOURCE tPlain = MapFileNewSource(18, 2, 2);
    // A unit at (1, 1) gives the path helpers below something to attach to, and id 150 gives
    // object class 0, which is kept.
    tPlain.vUnits = {{UNIT_OBJECT, 150, 1, 1, 0}};
    const std::vector<uint8_t> vPlain = MapFileBuildImage(tPlain);
    constexpr size_t WORD_LAYERS = 8; // after the wall and floor counts
    // 2 x 2 tiles make 3 x 3 = 9 cells, in four layers: wall, orientation, floor and shadow. Type
    // 0 adds no tag layer. The unit count therefore stands at word 8 + 36 = 44.
    constexpr size_t LAYER_WORDS = 9 * 4;
    constexpr size_t WORD_UNITS = WORD_LAYERS + LAYER_WORDS;

    SMAPFILESOURCE tSubst = MapFileNewSource(18, 4, 4);
    // A substitution type other than 0 is needed for the image to hold clusters at all.
    tSubst.nSubstType = 1;
    tSubst.vClusters = {{0, 0, 1, 1, 0}};
    SMAPFILESOURCE tOld = MapFileNewSource(6, 1, 1);
    // One past the last old number, in a version that still converts orientations; from version 7
    // on the numbers are taken as they are.
    MapFileCell(tOld.vOrientations[0], tOld, 1, 1) = 25;
    // Version 5 is on the strict side of the item rule: the conversion test has a version 4 map
    // keep item id 17, while here id 1 refuses the file.
    SMAPFILESOURCE tItem = MapFileNewSource(5, 1, 1);
    tItem.vUnits = {{UNIT_ITEM, 1, 0, 0, 0}};
    SMAPFILESOURCE tType = MapFileNewSource(18, 1, 1);
    tType.vUnits = {{7, 0, 0, 0, 0}};
    SMAPFILESOURCE tNamed = MapFileNewSource(18, 1, 1);
    tNamed.vTileFiles = {"abc"};
    std::vector<uint8_t> vUnended = MapFileBuildImage(tNamed);
    // The name starts after six header words, so 6 * 4 + 3 = 27 bytes keep "abc" and lose its
    // closing zero.
    vUnended.resize(6 * 4 + 3); // the name's end is cut off

    // The helpers from here on each rebuild a good image with one thing changed, so that a refusal
    // can only come from that change.
    auto fnCluster = [&](SMAPFILECLUSTER tCluster)
    {
        SMAPFILESOURCE tCopy = tSubst;
        tCopy.vClusters = {tCluster};
        return MapFileBuildImage(tCopy);
    };
    auto fnPath = [&](int32_t nSteps)
    {
        SMAPFILESOURCE tCopy = tPlain;
        tCopy.vPaths = {{1, 1, {{0, 0, 1}}}};
        std::vector<uint8_t> vImage = MapFileBuildImage(tCopy);
        // The image ends with the path's six words: its step count, its start x and y, and the one
        // step's x, y and action. Six words from the end is therefore the step count, which is
        // made to disagree with the single step present.
        return sPatched(vImage, vImage.size() / 4 - 6, nSteps);
    };
    // The plain map is 2 x 2 tiles: subtiles 0 to 9 each way.
    auto fnUnitAt = [&](int32_t nX, int32_t nY)
    {
        SMAPFILESOURCE tCopy = tPlain;
        tCopy.vUnits = {{UNIT_OBJECT, 150, nX, nY, 0}};
        return MapFileBuildImage(tCopy);
    };
    auto fnStepAt = [&](int32_t nX, int32_t nY)
    {
        SMAPFILESOURCE tCopy = tPlain;
        // The first step is at the last position inside the map, so a refusal comes from the
        // second one and shows that later steps are checked too.
        tCopy.vPaths = {{1, 1, {{9, 9, 1}, {nX, nY, 1}}}};
        return MapFileBuildImage(tCopy);
    };
    auto fnUnmatchedStepAt = [&](int32_t nX, int32_t nY)
    {
        SMAPFILESOURCE tCopy = tPlain;
        // No unit stands at (5, 5), so this path would be skipped; its steps must lie inside the
        // map all the same.
        tCopy.vPaths = {{5, 5, {{nX, nY, 1}}}};
        return MapFileBuildImage(tCopy);
    };
    auto fnTrailing = [&]
    {
        std::vector<uint8_t> vImage = vPlain;
        // One zero word more than the map needs. Everything before it parses, so only the check
        // that the whole file was used can refuse it.
        vImage.insert(vImage.end(), 4, 0);
        return vImage;
    };
    const struct
    {
        const char* szWhat;
        std::vector<uint8_t> vImage;
        // Compared word for word, since another check might refuse the image first. With "name
        // count below" the count of 0 leaves the bytes of "abc" to be read as the wall count,
        // hence the message about walls. The huge width is the largest int32_t, so even the added
        // column must not overflow on the way to the refusal.
        const char* szError;
    } atCases[] = {
        {"empty", {}, "the file ends inside its data"},
        {"header cut", std::vector<uint8_t>(vPlain.begin(), vPlain.begin() + 10),
         "the file ends inside its data"},
        {"version 0", sPatched(vPlain, 0, 0), "the version is below 1"},
        {"negative width", sPatched(vPlain, 1, -1), "a negative map size"},
        {"negative act", sPatched(vPlain, 3, -1), "a negative act"},
        {"type 3", sPatched(vPlain, 4, 3), "a substitution type other than 0, 1 or 2"},
        {"names", sPatched(vPlain, 5, 0x7FFFFFFF), "more tile-file names than the file holds"},
        {"name unended", vUnended, "a tile-file name without its end"},
        {"5 walls", sPatched(vPlain, 6, 5), "a wall layer count outside 0..4"},
        {"3 floors", sPatched(vPlain, 7, 3), "a floor layer count outside 0..2"},
        {"-1 floors", sPatched(vPlain, 7, -1), "a floor layer count outside 0..2"},
        {"huge map", sPatched(vPlain, 1, 0x7FFFFFFF), "the layers do not fit in the file"},
        {"layers cut", std::vector<uint8_t>(vPlain.begin(), vPlain.begin() + (WORD_UNITS - 1) * 4),
         "the layers do not fit in the file"},
        {"units", sPatched(vPlain, WORD_UNITS, 2), "more units than the file holds"},
        {"negative units", sPatched(vPlain, WORD_UNITS, -1), "more units than the file holds"},
        {"unit type", MapFileBuildImage(tType), "a unit type outside 0..5"},
        {"item id", MapFileBuildImage(tItem), "an item id other than 0"},
        {"old orientation", MapFileBuildImage(tOld), "an orientation of the old numbering outside 0..24"},
        {"cluster right", fnCluster({5, 0, 1, 1, 0}), "a cluster or its variants outside the map"},
        {"variants right", fnCluster({0, 0, 2, 1, 2}), "a cluster or its variants outside the map"},
        {"cluster empty", fnCluster({0, 0, 0, 1, 0}), "a cluster or its variants outside the map"},
        {"cluster below", fnCluster({0, 4, 1, 2, 0}), "a cluster or its variants outside the map"},
        {"negative variants", fnCluster({0, 0, 1, 1, -1}), "a cluster or its variants outside the map"},
        {"steps", fnPath(2), "more path steps than the file holds"},
        {"negative steps", fnPath(-1), "more path steps than the file holds"},
        {"name count above", sPatched(MapFileBuildImage(tNamed), 5, 2),
         "a tile-file name count that its names do not match"},
        {"name count below", sPatched(MapFileBuildImage(tNamed), 5, 0), "a wall layer count outside 0..4"},
        {"bytes after", fnTrailing(), "bytes after the map's last part (a count disagrees with the file)"},
        {"unit right", fnUnitAt(10, 0), "a unit outside the map"},
        {"unit below", fnUnitAt(0, 10), "a unit outside the map"},
        {"unit left", fnUnitAt(-1, 0), "a unit outside the map"},
        {"step right", fnStepAt(10, 9), "a path step outside the map"},
        {"step above", fnStepAt(9, -1), "a path step outside the map"},
        {"unmatched step", fnUnmatchedStepAt(0, 10), "a path step outside the map"},
    };
    for (const auto& tCase : atCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        const SPARSED tParsed(tCase.vImage);
        EXPECT_FALSE(tParsed.bParsed);
        EXPECT_STREQ(tParsed.szError, tCase.szError);
        // A refusal must leave no units and no layers behind, even when it comes as late as the
        // trailing bytes, after all of them have been read.
        EXPECT_EQ(tParsed.tFile.ptUnitFirst, nullptr);
        EXPECT_EQ(tParsed.tFile.pdwLayerBlock, nullptr);
    }
    // The limits themselves are accepted.
    SMAPFILESOURCE tWidest = MapFileNewSource(18, 1, 1, 4, 2);
    // Only a negative act refuses a file; one that is too high is brought down.
    tWidest.nAct = 9; // read as act 4
    EXPECT_TRUE(SPARSED(MapFileBuildImage(tWidest)).bParsed);
    EXPECT_TRUE(SPARSED(fnCluster({0, 0, 1, 1, 1})).bParsed);
    // Clusters are measured in cells, of which 4 tiles give 5: 2 + 3 = 5 columns and 3 + 2 = 5
    // rows just fit, while the refused cluster at column 5 with width 1 would need 6.
    EXPECT_TRUE(SPARSED(fnCluster({2, 3, 3, 2, 0})).bParsed);
    EXPECT_TRUE(SPARSED(fnUnitAt(9, 9)).bParsed);
    EXPECT_TRUE(SPARSED(fnStepAt(0, 9)).bParsed);
}

TEST(DrlgPresetParse, TheFuzzSeedsAndTheBundledMapsBuildAndParse)
{
    const std::filesystem::path tSource = katest::SourceDir();
    int nListings = 0;
    for (const std::filesystem::path& tFolder :
         {tSource / "fuzz/corpus/MapFile", tSource / "data/DATA/GLOBAL/TILES"})
    {
        // A missing folder makes the iterator throw, so it fails the test rather than being passed
        // over.
        for (const auto& tEntry : std::filesystem::recursive_directory_iterator(tFolder))
        {
            // The corpus's version seeds ("v..."), and the bundled map listings.
            const std::string sPath = tEntry.path().string();
            const bool bTiles = tFolder.filename() == "TILES";
            // The two folders use different filters: the bundled maps are known by their ending,
            // the seeds by a first letter 'v', so other seeds in the corpus are left alone.
            if (!tEntry.is_regular_file() || (bTiles && !sPath.ends_with(".km1.txt")) ||
                (!bTiles && tEntry.path().filename().string()[0] != 'v'))
            {
                continue;
            }
            SCOPED_TRACE(sPath);
            std::ifstream tIn(tEntry.path(), std::ios::binary);
            std::stringstream tText;
            tText << tIn.rdbuf();
            SMAPFILESOURCE tMap;
            std::string sError;
            ASSERT_TRUE(MapFileParseListing(tText.str(), &tMap, &sError)) << sError;
            const SPARSED tParsed(MapFileBuildImage(tMap));
            EXPECT_TRUE(tParsed.bParsed) << tParsed.szError;
            ++nListings;
        }
    }
    // Without this the test would pass when the filters matched nothing at all.
    EXPECT_GT(nListings, 20);
}

// Map files under a scratch data root, loaded through the cache.
class DrlgPresetCacheTest : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    // Both roots point at the scratch folder, so loads find only what the test has written and
    // output does not land in the real data.
    void SetUp() override
    {
        PaluSetDataRoot(m_tData.Path().c_str());
        PaluSetOutputRoot(m_tData.Path().c_str());
    }

    void WriteMap(const std::string& sName, const SMAPFILESOURCE& rtSource) const
    {
        const std::vector<uint8_t> vImage = MapFileBuildImage(rtSource);
        // Built from the iterator pair, which keeps the zero bytes of the binary image; a C string
        // would end at the first of them.
        m_tData.Write(sName, std::string(vImage.begin(), vImage.end()));
    }

    // googletest makes a new fixture object for each test, so map files written by one test are
    // not there for the next.
    katest::ScratchDir m_tData;
};

TEST_F(DrlgPresetCacheTest, LoadingTwiceSharesOneRecordThatTheSecondFreeReleases)
{
    SMAPFILESOURCE tSource = MapFileNewSource(18, 3, 3);
    tSource.vUnits = {{UNIT_OBJECT, 151, 2, 2, 0}};
    WriteMap("DATA/GLOBAL/TILES/town.km1", tSource);
    const char* szName = "DATA\\GLOBAL\\TILES\\town.km1";
    // The cache is shared by the whole program, so the tests compare with the count at their start
    // instead of expecting fixed numbers.
    const int32_t nBefore = PresetGetCachedFileCount();
    SDRLGFILE* ptFirst = nullptr;
    SDRLGFILE* ptSecond = nullptr;
    PresetLoadFile(&ptFirst, nullptr, szName);
    PresetLoadFile(&ptSecond, nullptr, szName);
    ASSERT_NE(ptFirst, nullptr);
    EXPECT_EQ(ptFirst, ptSecond);
    EXPECT_TRUE(PresetFileIsLoaded(ptFirst));
    EXPECT_EQ(PresetGetCachedFileCount(), nBefore + 1);
    ASSERT_NE(ptFirst->ptUnitFirst, nullptr);
    // Id 151 becomes class 1, which shows that the record holds the file's contents and is not the
    // empty one given for a failed load.
    EXPECT_EQ(ptFirst->ptUnitFirst->nClass, 1);

    // Each load takes a reference and each free gives one back; the slot passed in is cleared only
    // by the free that releases the record. ptFirst therefore keeps its address after the second
    // free below and must not be followed from there on.
    PresetFreeFile(&ptFirst);
    EXPECT_EQ(ptFirst, ptSecond) << "the first free leaves the slot set";
    EXPECT_EQ(PresetGetCachedFileCount(), nBefore + 1);
    EXPECT_EQ(ptSecond->nSizeX, 3) << "the record lives on";
    PresetFreeFile(&ptSecond);
    EXPECT_EQ(ptSecond, nullptr);
    EXPECT_EQ(PresetGetCachedFileCount(), nBefore);
    PresetFreeFile(&ptSecond); // an empty slot does nothing

    // A name differing only in case is another entry.
    SDRLGFILE* ptLower = nullptr;
    SDRLGFILE* ptUpper = nullptr;
    PresetLoadFile(&ptLower, nullptr, szName);
    // Entries are matched by the exact name. On a case-sensitive disk this file need not exist,
    // but a failed load gets a record and an entry of its own too, so the counts hold either way.
    PresetLoadFile(&ptUpper, nullptr, "DATA\\GLOBAL\\TILES\\TOWN.km1");
    EXPECT_NE(ptLower, ptUpper);
    EXPECT_EQ(PresetGetCachedFileCount(), nBefore + 2);
    PresetFreeFile(&ptLower);
    PresetFreeFile(&ptUpper);
    EXPECT_EQ(PresetGetCachedFileCount(), nBefore);
}

TEST_F(DrlgPresetCacheTest, ThreadsUnderTheLockShareOneParse)
{
    SMAPFILESOURCE tSource = MapFileNewSource(18, 16, 16);
    tSource.vUnits = {{UNIT_OBJECT, 152, 2, 2, 0}};
    WriteMap("DATA/GLOBAL/TILES/shared.km1", tSource);
    const char* szName = "DATA\\GLOBAL\\TILES\\shared.km1";
    CRITICAL_SECTION tSection;
    InitializeCriticalSection(&tSection);
    // The cache locks through this global pointer, so it is set before the first thread starts and
    // cleared only after the last free, before the section itself is deleted.
    gptSubsFilesCS = &tSection;
    const int32_t nBefore = PresetGetCachedFileCount();
    constexpr int THREADS = 4;
    SDRLGFILE* aptHeld[THREADS] = {};
    {
        // The block's end destroys the vector, and std::jthread joins on destruction, so all
        // threads are done before aptHeld is read below.
        std::vector<std::jthread> vThreads;
        for (SDRLGFILE*& rptHeld : aptHeld)
        {
            // Capturing the loop reference by reference binds to the array element, not to the
            // loop variable, so each thread writes its own slot and the slots need no lock.
            vThreads.emplace_back(
                [&rptHeld, szName]
                {
                    // The rounds make the reference count rise and fall across threads, possibly
                    // to zero, so the record may be released and parsed anew in between.
                    for (int nRound = 0; nRound < 50; ++nRound)
                    {
                        SDRLGFILE* ptFile = nullptr;
                        PresetLoadFile(&ptFile, nullptr, szName);
                        PresetFreeFile(&ptFile);
                    }
                    // This reference is kept. Once one thread holds the record it cannot be
                    // released, so the other threads' last loads must give the same address.
                    PresetLoadFile(&rptHeld, nullptr, szName);
                });
        }
    }
    for (SDRLGFILE* ptHeld : aptHeld)
    {
        EXPECT_EQ(ptHeld, aptHeld[0]);
    }
    ASSERT_NE(aptHeld[0]->ptUnitFirst, nullptr);
    EXPECT_EQ(aptHeld[0]->ptUnitFirst->nClass, 2);
    EXPECT_EQ(PresetGetCachedFileCount(), nBefore + 1);
    for (SDRLGFILE*& rptHeld : aptHeld)
    {
        // Four held references need four frees; the count is back at nBefore only if none was lost
        // or counted twice in the rounds.
        PresetFreeFile(&rptHeld);
    }
    EXPECT_EQ(PresetGetCachedFileCount(), nBefore);
    gptSubsFilesCS = nullptr;
    DeleteCriticalSection(&tSection);
}

TEST_F(DrlgPresetCacheTest, AnUnreadableFileIsReportedAndGivesAnEmptyRecord)
{
    // Set up before the load, since the report is made during it.
    const katest::LogCapture tLog;
    SDRLGFILE* ptFile = nullptr;
    PresetLoadFile(&ptFile, nullptr, "DATA\\GLOBAL\\TILES\\missing.km1");
    // A failed load still fills the slot, so callers need PresetFileIsLoaded to tell failure, and
    // the empty record has to be freed like any other.
    ASSERT_NE(ptFile, nullptr);
    EXPECT_FALSE(PresetFileIsLoaded(ptFile));
    EXPECT_EQ(ptFile->ptUnitFirst, nullptr);
    EXPECT_EQ(ptFile->apdwWalls[0], nullptr);
    EXPECT_EQ(ptFile->nClusters, 0);
    EXPECT_EQ(tLog.Count("Map file 'DATA\\GLOBAL\\TILES\\missing.km1' could not be read"), 1u);
    PresetFreeFile(&ptFile);
    EXPECT_EQ(ptFile, nullptr);
}

TEST_F(DrlgPresetCacheTest, AMalformedFileIsReportedNamingTheFileAndGivesAnEmptyRecord)
{
    SMAPFILESOURCE tSource = MapFileNewSource(18, 1, 1, 1, 1);
    // The builder was asked for one wall layer and the source is then stretched to five. The
    // parser checks the wall count before the size of the layers, so what the added layers hold
    // does not matter.
    tSource.vWalls.resize(5);
    tSource.vOrientations.resize(5);
    WriteMap("DATA/GLOBAL/TILES/bad.km1", tSource);
    const katest::LogCapture tLog;
    SDRLGFILE* ptFile = nullptr;
    PresetLoadFile(&ptFile, nullptr, "DATA\\GLOBAL\\TILES\\bad.km1");
    ASSERT_NE(ptFile, nullptr);
    EXPECT_FALSE(PresetFileIsLoaded(ptFile));
    EXPECT_EQ(ptFile->pFileImage, nullptr);
    // The report joins the file's name to the parser's own reason, the same text the
    // malformed-image test expects for five walls, and is made exactly once.
    EXPECT_EQ(
        tLog.Count("Map file 'DATA\\GLOBAL\\TILES\\bad.km1' is malformed: a wall layer count outside 0..4"),
        1u);
    PresetFreeFile(&ptFile);
    EXPECT_EQ(ptFile, nullptr);
}

} // namespace
