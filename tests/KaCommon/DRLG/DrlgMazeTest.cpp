// Maze levels: the same seed always builds the same rooms (a golden record
// pins the draws), merging, presets by exits, hubs, arms, joins and big
// rooms, bounded growth and reported data faults, and a property over many
// seeds for every maze level of our data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgMaze.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgSteps.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace DrlgMazeTestLocal
{

namespace
{

// One realised room: its rectangle, preset and map file.
struct SROOMRECORD
{
    SDRLGRECT tRect;
    int32_t nDef;
    int32_t nFile;
    // Compares field by field, so a field added to the record must be added here and in Digest, or
    // a change in it goes unnoticed. Adding it to Digest changes the golden texts.
    bool operator==(const SROOMRECORD& rtOther) const
    {
        return tRect.nX == rtOther.tRect.nX && tRect.nY == rtOther.tRect.nY &&
               tRect.nWidth == rtOther.tRect.nWidth && tRect.nHeight == rtOther.tRect.nHeight &&
               nDef == rtOther.nDef && nFile == rtOther.nFile;
    }
};

// The rooms in list order together with the level's seed. The order counts in the comparison, and
// the seed shows a draw added or dropped even when no room changed.
struct SLEVELRECORD
{
    std::vector<SROOMRECORD> vRooms;
    SSEED tSeed;
    bool operator==(const SLEVELRECORD& rtOther) const
    {
        return vRooms == rtOther.vRooms && tSeed.dwLow == rtOther.tSeed.dwLow &&
               tSeed.dwHigh == rtOther.tSeed.dwHigh;
    }
};

SLEVELRECORD Record(const SDRLGLEVEL* ptLevel)
{
    // Copies the seed as it stands now, so the record has to be taken after generating and before
    // anything else draws from it.
    SLEVELRECORD tRecord{{}, ptLevel->tSeed};
    for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        // Rectangles from the level's corner: the record does not depend on
        // where the act places the level.
        const SPRESETROOM* ptPreset = PresetGetRoom(ptRoom);
        // A copy, so that the shift to the level's corner leaves the room itself where it is.
        SDRLGRECT tRect = ptRoom->tTileRect;
        tRect.nX -= ptLevel->tTileRect.nX;
        tRect.nY -= ptLevel->tTileRect.nY;
        // Needs a preset on the room; a room without one cannot be recorded.
        tRecord.vRooms.push_back({tRect, ptPreset->nDef, ptPreset->nFile});
    }
    return tRecord;
}

// A short text of a record: room count, a hash of every room, the seed.
std::string Digest(const SLEVELRECORD& rtRecord)
{
    // Each value is mixed in by an XOR and a multiplication that wraps at 32 bits, so the order of
    // rooms and fields matters as well as their values. The golden texts depend on these two
    // constants and on that order.
    uint32_t dwHash = 2166136261U;
    const auto fnMix = [&dwHash](int32_t nValue)
    {
        dwHash ^= static_cast<uint32_t>(nValue);
        dwHash *= 16777619U;
    };
    for (const SROOMRECORD& rtRoom : rtRecord.vRooms)
    {
        for (const int32_t nValue : {rtRoom.tRect.nX, rtRoom.tRect.nY, rtRoom.tRect.nWidth,
                                     rtRoom.tRect.nHeight, rtRoom.nDef, rtRoom.nFile})
        {
            fnMix(nValue);
        }
    }
    // Large enough: a count of up to 20 digits and 38 other characters make 58, plus the closing
    // zero.
    char szText[96];
    std::snprintf(szText, sizeof(szText), "%zu rooms %08X seed %08X:%08X", rtRecord.vRooms.size(), dwHash,
                  rtRecord.tSeed.dwLow, rtRecord.tSeed.dwHigh);
    return szText;
}

// Walks the ids upward from 1 and stops at the first without a row, so a gap in the table would
// hide the levels after it. Tests that loop over the result pick up a new maze level by
// themselves.
std::vector<LEVELID> MazeLevels()
{
    std::vector<LEVELID> vLevels;
    for (LEVELID eLevel = 1; DataTablesGetLevelDef(eLevel) != nullptr; ++eLevel)
    {
        if (DataTablesGetLevelDef(eLevel)->nDrlgType == DRLGTYPE_MAZE)
        {
            vLevels.push_back(eLevel);
        }
    }
    return vLevels;
}

// Makes the levels under test. Drlg builds a new act on each call, so two calls of Generate with
// the same arguments give two separate builds that can be compared.
class DrlgMazeTest : public katest::DrlgActFixture
{
protected:
    // A server act of the level's act with nothing generated.
    SDRLG* Drlg(LEVELID eLevel, uint32_t dwSeed = 77, uint8_t bDifficulty = 0)
    {
        SACT* ptAct = DungeonAllocAct(static_cast<uint8_t>(DrlgGetActNum(eLevel)), dwSeed, 0, nullptr,
                                      bDifficulty, m_hPool, LEVEL_ID_NONE, nullptr, nullptr);
        // The act goes on the fixture's list; the tests here do not free it themselves.
        m_vActs.push_back(ptAct);
        return DungeonGetActDrlg(ptAct);
    }

    // Returns a level owned by its act, so the pointer must not outlive that act.
    SDRLGLEVEL* Generate(LEVELID eLevel, uint32_t dwSeed = 77, uint8_t bDifficulty = 0)
    {
        SDRLGLEVEL* ptLevel = DrlgGetLevel(Drlg(eLevel, dwSeed, bDifficulty), eLevel);
        DrlgGenerateLevel(ptLevel);
        return ptLevel;
    }

    // Generates the level again for the act's level seed base.
    static void Regenerate(SDRLGLEVEL* ptLevel, uint32_t dwSeedBase)
    {
        // The order matters: the old rooms have to go before new ones are made, or the level would
        // hold both, and the seed base has to be set before generating, which draws from it.
        DrlgFreeLevelData(ptLevel->ptDrlg->hPool, ptLevel, 1);
        ptLevel->ptDrlg->dwLevelSeedBase = dwSeedBase;
        DrlgGenerateLevel(ptLevel);
    }

    // A multiset, so that a preset used by several rooms keeps its count; the corners of level 92
    // are counted this way.
    static std::multiset<int32_t> Presets(const SDRLGLEVEL* ptLevel)
    {
        std::multiset<int32_t> tPresets;
        for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            tPresets.insert(PresetGetRoom(ptRoom)->nDef);
        }
        return tPresets;
    }

    // Returns the first room in list order whose preset lies in the range, both ends included, or
    // null. Equal ends look for one preset.
    static const SDRLGROOM* FindPreset(const SDRLGLEVEL* ptLevel, int32_t nFirst, int32_t nLast)
    {
        for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            const int32_t nDef = PresetGetRoom(ptRoom)->nDef;
            if (nDef >= nFirst && nDef <= nLast)
            {
                return ptRoom;
            }
        }
        return nullptr;
    }
};

TEST_F(DrlgMazeTest, TheSameSeedBuildsTheSameLevelTwiceAndAfterRelease)
{
    for (const LEVELID eLevel : MazeLevels())
    {
        SDRLGLEVEL* ptFirst = Generate(eLevel);
        SDRLGLEVEL* ptSecond = Generate(eLevel);
        // Taken by value before the release below, so it stays usable once the rooms it describes
        // are gone.
        const SLEVELRECORD tRecord = Record(ptFirst);
        // Without this check, builds that all came out empty would compare as equal and pass.
        ASSERT_FALSE(tRecord.vRooms.empty()) << "level " << eLevel;
        EXPECT_EQ(Record(ptSecond), tRecord) << "level " << eLevel;
        // Passes the seed base the level already has, so the third build must repeat the first.
        Regenerate(ptFirst, ptFirst->ptDrlg->dwLevelSeedBase);
        EXPECT_EQ(Record(ptFirst), tRecord) << "level " << eLevel << " after release";
    }
}

TEST_F(DrlgMazeTest, GoldenRecordsPinEveryDraw)
{
    // Rooms, presets, files and the seed's final state of three levels of
    // act seed 77; a draw moved anywhere changes them.
    const struct
    {
        LEVELID eLevel;
        uint8_t bDifficulty;
        const char* szDigest;
    } atCases[] = {
        {8, 0, "12 rooms BC979D75 seed F90C22A3:34BC5FAD"},
        {55, 2, "20 rooms 661715A4 seed 3D60D3CA:36D0BA16"},
        {92, 1, "18 rooms 3C39B9DB seed 3C34B5FC:48A31576"},
    };
    for (const auto& rtCase : atCases)
    {
        // A mismatch shows its kind by which part differs: the room count, the hash of the rooms
        // or the seed. Equal rooms with another seed mean that the draws changed without changing
        // a room.
        EXPECT_EQ(Digest(Record(Generate(rtCase.eLevel, 77, rtCase.bDifficulty))), rtCase.szDigest)
            << "level " << rtCase.eLevel;
    }
}

// Each entry of a dead-end table is a special room for the dead end it
// replaces: the last two digits of its map file's name are that room's exits
// mask (S08e, Tome20S08, Socket08 for the exit to -y).
TEST_F(DrlgMazeTest, EveryDeadEndTableEntryIsARoomForItsExit)
{
    const std::vector<const int32_t*> vTables = MazeDeadEndTables();
    ASSERT_FALSE(vTables.empty());
    for (const int32_t* pnTable : vTables)
    {
        // A table has four rows, one for each side a dead end can open to; MazeDeadEndExit gives
        // the exits mask of the row.
        for (int32_t nRow = 0; nRow < 4; ++nRow)
        {
            const int32_t nDef = pnTable[nRow];
            const SPRESETDEF* ptDef = PresetFindDef(nDef);
            // Has to stop the test here, as the next step reads the preset's file name.
            ASSERT_NE(ptDef, nullptr) << "preset " << nDef;
            std::string sName = ptDef->szFile[0];
            // A name without a separator is kept whole: the search then returns npos, and npos + 1
            // wraps to 0.
            sName = sName.substr(sName.find_last_of("/\\") + 1);
            std::string sDigits;
            // Later pairs overwrite earlier ones, so the last pair of digits wins: Tome20S08 gives
            // first 20, then 08. Writing the bound as n + 1 keeps an empty name from wrapping
            // below zero.
            for (size_t n = 0; n + 1 < sName.size(); ++n)
            {
                if (std::isdigit(static_cast<unsigned char>(sName[n])) != 0 &&
                    std::isdigit(static_cast<unsigned char>(sName[n + 1])) != 0)
                {
                    sDigits = sName.substr(n, 2);
                }
            }
            const int32_t nExit = MazeDeadEndExit(nRow);
            // The mask is padded to two digits, so 8 is compared as "08". A name with no pair of
            // digits leaves sDigits empty and fails.
            EXPECT_EQ(sDigits, std::string(nExit < 10 ? "0" : "") + std::to_string(nExit))
                << "preset " << nDef << " (" << ptDef->szFile[0] << ") at row " << nRow;
        }
    }
}

TEST_F(DrlgMazeTest, WithOneRoomWantedTheIceLevelsTakeTheBareExitsMask)
{
    SDRLGLEVEL* ptLevel = DrlgGetLevel(Drlg(113), 113);
    katest::ScopedRow<SMAZEDEF> tMaze(DataTablesFindMazeDef(113));
    // The wanted room count decides how the preset is chosen here: the exits mask alone for one
    // room, a base plus the mask for twelve. The test sets both counts in turn on the same room.
    tMaze->nRooms = 1;
    SDRLGROOM* ptRoom = MazeAllocRoom(ptLevel);
    DrlgAddRoomToLevel(ptLevel, ptRoom);
    MazeSetRoomPreset(ptRoom, 0, MAZE_FILE_ANY, 0);
    MazeSetRoomPresetByExits(ptRoom, 0);
    EXPECT_EQ(MazeGetRoomPreset(ptRoom), 0) << "no exits: a preset of 0 changes nothing";
    EXPECT_FALSE(MazeTestRoomFixed(ptRoom));
    // Side 1 is north and side 2 is east. Growing on both opens the first room's exits 8 and 2,
    // which makes the mask 10 expected below.
    SDRLGROOM* ptNorth = MazeGrowRoom(ptRoom, 1, 0, 1);
    MazeGrowRoom(ptRoom, 2, 0, 0);
    MazeSetRoomPresetByExits(ptRoom, 0);
    EXPECT_EQ(MazeGetRoomPreset(ptRoom), 10) << "one room wanted: the mask alone";
    EXPECT_TRUE(MazeTestRoomFixed(ptRoom));
    // The northern room opens only to the south, back to its host, which is exit 4.
    EXPECT_EQ(MazeGetRoomPreset(ptNorth), 4);
    tMaze->nRooms = 12;
    MazeSetRoomPresetByExits(ptRoom, 1);
    EXPECT_EQ(MazeGetRoomPreset(ptRoom), 1002 + 10) << "twelve rooms wanted: the base plus the mask";
    // The fixed mark set by the choice for one room is gone again after the choice for twelve.
    EXPECT_FALSE(MazeTestRoomFixed(ptRoom));
}

TEST_F(DrlgMazeTest, RoomsMeetingOnlyAtACornerAreNeverMerged)
{
    SDRLGLEVEL* ptLevel = DrlgGetLevel(Drlg(12), 12);
    katest::ScopedRow<SMAZEDEF> tMaze(DataTablesFindMazeDef(12));
    // Raised so that the room below is merged in; the checks on its exits and preset depend on
    // that merge.
    tMaze->nMerge = 1000;
    // Places a room by hand. Its corner is set before the room joins the level, and its size stays
    // as MazeAllocRoom made it.
    const auto fnRoom = [ptLevel](int32_t nX, int32_t nY)
    {
        SDRLGROOM* ptRoom = MazeAllocRoom(ptLevel);
        ptRoom->tTileRect.nX = nX;
        ptRoom->tTileRect.nY = nY;
        DrlgAddRoomToLevel(ptLevel, ptRoom);
        return ptRoom;
    };
    // Square rooms of the level's size; the new room goes to (nSize, 0).
    const int32_t nSize = tMaze->nSizeX;
    SDRLGROOM* ptHost = fnRoom(0, 0);
    SDRLGROOM* ptCorner = fnRoom(2 * nSize, nSize); // meets the new room at one corner only
    SDRLGROOM* ptBelow = fnRoom(nSize, nSize);      // shares the new room's bottom side
    // Kept from before the growth. If the corner room were tried for merging, the draw would move
    // its seed.
    const SSEED tCornerSeed = ptCorner->tSeed;
    // Side 2 puts the new room to the east of its host, with its left edge at x = nSize.
    SDRLGROOM* ptNew = MazeGrowRoom(ptHost, 2, 1, 1);
    ASSERT_NE(ptNew, nullptr);
    EXPECT_EQ(MazeGetRoomExits(ptNew), 1U | 4U) << "linked to its host and to the room below";
    EXPECT_EQ(MazeGetRoomExits(ptCorner), 0U);
    EXPECT_EQ(ptCorner->tSeed.dwLow, tCornerSeed.dwLow) << "a corner takes no draw";
    // A link shows on both rooms with opposite exits: 4, south, on the new room and 8, north, on
    // the one below it.
    EXPECT_EQ(MazeGetRoomExits(ptBelow), 8U);
    EXPECT_EQ(MazeGetRoomPreset(ptBelow), 52 + 8) << "the merged room's preset follows its exits";
}

TEST_F(DrlgMazeTest, Level8GetsNoAlternateRooms)
{
    // Level 10 is the control: if no level got alternates, the check on level 8 would pass without
    // showing anything.
    std::set<int32_t> tAlternatesOf10;
    for (uint32_t dwSeed = 1; dwSeed <= 20; ++dwSeed)
    {
        for (const int32_t nDef : Presets(Generate(8, dwSeed)))
        {
            // The range is 68 to 81: the base of 52 that the plain rooms use, plus 16 to 29.
            EXPECT_FALSE(nDef >= 52 + 16 && nDef <= 52 + 29) << "seed " << dwSeed << " preset " << nDef;
        }
        for (const int32_t nDef : Presets(Generate(10, dwSeed)))
        {
            if (nDef >= 52 + 16 && nDef <= 52 + 29)
            {
                tAlternatesOf10.insert(nDef);
            }
        }
    }
    EXPECT_FALSE(tAlternatesOf10.empty()) << "level 10 of the same type gets them";
}

TEST_F(DrlgMazeTest, RoomsWiderThanTwelveTilesAreRealisedAsRoomsOfEightByEight)
{
    // Guards the test's premise: if the table gave level 48 smaller rooms, they would not be split
    // and the counts below would mean nothing.
    ASSERT_GT(DataTablesFindMazeDef(48)->nSizeX, MAZE_SINGLE_ROOM_MAX);
    const SDRLGLEVEL* ptLevel = Generate(48);
    // Rooms cut from one map share its region, so counting by region shows how many pieces a map
    // was split into.
    std::map<const SPRESETREGION*, int> mRooms;
    for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        EXPECT_EQ(ptRoom->tTileRect.nWidth, 8);
        EXPECT_EQ(ptRoom->tTileRect.nHeight, 8);
        ++mRooms[PresetGetRoom(ptRoom)->ptRegion];
    }
    // At least twelve maps, which at four rooms each means 48 rooms or more.
    ASSERT_GE(mRooms.size(), 12U);
    for (const auto& [ptRegion, nRooms] : mRooms)
    {
        EXPECT_EQ(nRooms, 4) << "a room of 16 x 16 tiles becomes four";
    }
}

TEST_F(DrlgMazeTest, TheTombHubSetsWhereTheFirstSpecialRoomGoes)
{
    // Level 55's one table, 451, 449, 450, 448, starts at the hub's cursor.
    const std::map<int32_t, int32_t> mSpecialOfHub = {{444, 448}, {445, 449}, {446, 451}, {447, 450}};
    std::set<int32_t> tHubs;
    // Ends as soon as all four hubs have turned up, with 200 seeds as the limit.
    for (uint32_t dwSeed = 1; dwSeed <= 200 && tHubs.size() < 4; ++dwSeed)
    {
        // The product wraps at 32 bits. As the multiplier is odd, different seeds stay different
        // while small neighbouring numbers are spread far apart.
        const SDRLGLEVEL* ptLevel = Generate(55, dwSeed * 2654435761U);
        const SDRLGROOM* ptHub = FindPreset(ptLevel, 444, 447);
        ASSERT_NE(ptHub, nullptr) << "seed " << dwSeed;
        const int32_t nHub = PresetGetRoom(ptHub)->nDef;
        tHubs.insert(nHub);
        const SDRLGROOM* ptSpecial = FindPreset(ptLevel, 448, 451);
        ASSERT_NE(ptSpecial, nullptr) << "seed " << dwSeed;
        // The keys 444 to 447 are exactly the range searched for the hub, so at() finds an entry
        // for any hub found.
        EXPECT_EQ(PresetGetRoom(ptSpecial)->nDef, mSpecialOfHub.at(nHub)) << "seed " << dwSeed;
    }
    EXPECT_EQ(tHubs.size(), 4U) << "every side is left open by some seed";
}

TEST_F(DrlgMazeTest, ArmsMakeSixtyOneRoomsWithFilesByArm)
{
    for (uint32_t dwSeed = 1; dwSeed <= 8; ++dwSeed)
    {
        const SDRLGLEVEL* ptLevel = Generate(62, dwSeed);
        // Preset 509 plus the mask 15, which is 1 + 2 + 4 + 8: the room open on all four sides.
        const SDRLGROOM* ptCentre = FindPreset(ptLevel, 509 + 15, 509 + 15);
        ASSERT_NE(ptCentre, nullptr);
        EXPECT_EQ(PresetGetRoom(ptCentre)->nFile, 4);
        // The centre and four arms of fifteen rooms make 61. A special room that is attached
        // instead of replacing a room makes it 62.
        const bool bAttached = ptLevel->nRooms == 62;
        EXPECT_TRUE(ptLevel->nRooms == 61 || bAttached) << ptLevel->nRooms;
        // The room beside the centre on side i starts arm i: file (i + s) mod 4.
        std::set<int32_t> tShifts;
        std::map<int32_t, int> mFiles;
        for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            const SPRESETROOM* ptPreset = PresetGetRoom(ptRoom);
            // The centre and the special rooms have files of their own, so they are kept out of
            // the count by arm.
            if (ptRoom == ptCentre || (ptPreset->nDef >= 525 && ptPreset->nDef <= 528))
            {
                continue;
            }
            ++mFiles[ptPreset->nFile];
            const int32_t nSide = DrlgGetAdjacentDirection(&ptCentre->tTileRect, &ptRoom->tTileRect);
            const SDRLGRECT& a = ptCentre->tTileRect;
            const SDRLGRECT& b = ptRoom->tTileRect;
            // The side alone is not enough: a room starting an arm also shares its x or y with the
            // centre, which leaves out neighbours that are merely offset along a side.
            if (nSide != -1 && (a.nX == b.nX || a.nY == b.nY))
            {
                // Solves the file rule for the shift. The % operator keeps the sign, so 4 is
                // added: file 0 on side 3 gives -3, then 1, and indeed (3 + 1) mod 4 is 0.
                tShifts.insert(((ptPreset->nFile - nSide) % 4 + 4) % 4);
            }
        }
        EXPECT_EQ(tShifts.size(), 1U) << "one shift for all four arms";
        // Fifteen rooms to a file, but for the room that a special room
        // replaced or whose preset its attaching made again (file chosen then).
        int nOff = 0;
        for (int32_t nFile = 0; nFile < 4; ++nFile)
        {
            // Sums how far each file is from fifteen. A replaced room leaves one file at 14, which
            // counts 1; a room that moved to another file leaves 14 and 16, which counts 2, the
            // most allowed.
            nOff += std::abs(mFiles[nFile] - 15);
        }
        EXPECT_LE(nOff, 2) << "seed " << dwSeed;
    }
}

TEST_F(DrlgMazeTest, Level92GetsItsFourCornersOrAReportForEachMissingOne)
{
    int nMissingSeen = 0;
    for (uint32_t dwSeed = 1; dwSeed <= 30; ++dwSeed)
    {
        // A new capture for each seed, so the reports counted below belong to this build alone.
        katest::LogCapture tLog;
        const SDRLGLEVEL* ptLevel = Generate(92, dwSeed);
        const std::multiset<int32_t> tPresets = Presets(ptLevel);
        size_t nCorners = 0;
        for (const int32_t nCorner : {735, 736, 737, 738})
        {
            nCorners += tPresets.count(nCorner);
        }
        const size_t nReports = tLog.Count("Warning: ptRoom (");
        // A corner is either placed or reported: three placed corners need exactly one report. A
        // corner missing in silence makes the sum 3 and fails.
        EXPECT_EQ(nCorners + nReports, 4U) << "seed " << dwSeed;
        nMissingSeen += nReports > 0 ? 1 : 0;
    }
    // Counts seeds, not corners, and is only recorded; no number of missing corners fails the test
    // by itself.
    RecordProperty("SeedsWithAMissingCorner", nMissingSeen);
}

TEST_F(DrlgMazeTest, Level28JoinsLevel27OnTheSideItsMapGives)
{
    std::set<int32_t> tSides;
    for (uint32_t dwSeed = 1; dwSeed <= 40 && tSides.size() < 3; ++dwSeed)
    {
        SDRLG* ptDrlg = Drlg(28, dwSeed);
        SDRLGLEVEL* ptTower = DrlgGetLevel(ptDrlg, 27);
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, 28);
        // Only level 28 is generated. Level 27 is fetched for its rectangle and for the number of
        // its map file.
        DrlgGenerateLevel(ptLevel);
        // The number of the tower's map file is also the side of the join: 0 west, 1 north, 2
        // east. The joining room must use the file with the same number.
        const int32_t nSide = static_cast<const SPRESETLEVEL*>(ptTower->pGeneratorData)->nFile;
        // Also protects the switch below, whose default would take any other number for east.
        ASSERT_TRUE(nSide >= 0 && nSide <= 2) << nSide;
        tSides.insert(nSide);
        const SDRLGROOM* ptJoin = FindPreset(ptLevel, 167, 167);
        ASSERT_NE(ptJoin, nullptr) << "seed " << dwSeed;
        EXPECT_EQ(PresetGetRoom(ptJoin)->nFile, nSide);
        const SDRLGRECT& j = ptJoin->tTileRect;
        const SDRLGRECT& t = ptTower->tTileRect;
        // The joining room has to touch the tower without a gap and at a fixed place along that
        // side. For a tower at x 100, y 40 and 20 tiles high, the western room ends at x 100 and
        // starts at y 50; the eastern one starts at y 51.
        switch (nSide)
        {
        case 0: // west of the tower
            EXPECT_EQ(j.nX + j.nWidth, t.nX);
            EXPECT_EQ(j.nY, t.nY + t.nHeight / 2);
            break;
        case 1: // north of it
            EXPECT_EQ(j.nY + j.nHeight, t.nY);
            EXPECT_EQ(j.nX, t.nX + t.nWidth / 2 - 6);
            break;
        default: // east of it
            EXPECT_EQ(j.nX, t.nX + t.nWidth);
            EXPECT_EQ(j.nY, t.nY + t.nHeight / 2 + 1);
            break;
        }
    }
    EXPECT_EQ(tSides.size(), 3U);
}

TEST_F(DrlgMazeTest, GrowingThatCannotReachItsSizeStopsReportedAndKeepsItsRooms)
{
    SDRLGLEVEL* ptLevel = DrlgGetLevel(Drlg(12), 12);
    SDRLGROOM* ptRoom = MazeAllocRoom(ptLevel);
    DrlgAddRoomToLevel(ptLevel, ptRoom);
    MazeSetRoomPreset(ptRoom, 52, MAZE_FILE_ANY, 1); // fixed: it hosts nothing
    katest::LogCapture tLog;
    // Called directly and not through DrlgGenerateLevel, so the one fixed room is the only
    // possible host and growth cannot get anywhere.
    MazeGrowToSize(ptLevel);
    EXPECT_EQ(ptLevel->nRooms, 1);
    EXPECT_EQ(ptLevel->ptRoomFirst, ptRoom);
    // Exactly one report for the whole attempt, not one for each failed try, and the room already
    // there is kept.
    EXPECT_EQ(tLog.Count("Maze level 12 (act seed base 0x"), 1U);
    EXPECT_EQ(tLog.Count("growing stopped at 1 of 12 rooms"), 1U);
}

TEST_F(DrlgMazeTest, MissingRowsAndEmptyFileCyclesAreReported)
{
    // Preset 1010 (base 1002 + a room open only to the north) is common on
    // the ice levels; without its row its rooms are left out.
    katest::ScopedRow<SPRESETDEF> tRow(const_cast<SPRESETDEF*>(PresetFindDef(1010)));
    // Changing the number hides the row from a search for 1010 while its other fields stay as they
    // are, so that setting the number back is enough to restore it.
    tRow->nDef = -1010;
    bool bSeen = false;
    for (uint32_t dwSeed = 1; dwSeed <= 20 && !bSeen; ++dwSeed)
    {
        katest::LogCapture tLog;
        const SDRLGLEVEL* ptLevel = Generate(113, dwSeed);
        bSeen = tLog.Count("preset 1010 is not in lvlprest; its room is left out") > 0;
        // Checked for every seed tried, whether or not that seed asked for the preset.
        EXPECT_EQ(FindPreset(ptLevel, 1010, 1010), nullptr);
    }
    EXPECT_TRUE(bSeen);
    // The row has to be findable again before its file count is emptied, or the first fault would
    // hide the second.
    tRow->nDef = 1010;
    tRow->nFiles = 0;
    bSeen = false;
    for (uint32_t dwSeed = 1; dwSeed <= 20 && !bSeen; ++dwSeed)
    {
        katest::LogCapture tLog;
        const SDRLGLEVEL* ptLevel = Generate(113, dwSeed);
        if (tLog.Count("preset 1010 has no files to cycle through; file 0 is used") > 0)
        {
            bSeen = true;
            const SDRLGROOM* ptRoom = FindPreset(ptLevel, 1010, 1010);
            ASSERT_NE(ptRoom, nullptr);
            // Here the room stays in the level and falls back to file 0, unlike a missing row,
            // which costs the room.
            EXPECT_EQ(PresetGetRoom(ptRoom)->nFile, 0);
        }
    }
    EXPECT_TRUE(bSeen);
}

// The special presets that a level's recipe places, as inclusive ranges: a
// level holds at least one preset of each range.
std::vector<std::pair<int32_t, int32_t>> SpecialRanges(const SDRLG* ptDrlg, LEVELID eLevel)
{
    using RANGES = std::vector<std::pair<int32_t, int32_t>>;
    const auto fnIn = [eLevel](LEVELID eFirst, LEVELID eLast) { return eLevel >= eFirst && eLevel <= eLast; };
    RANGES vRanges;
    // The level's type picks the common ranges and its id adds to them. A type or level with no
    // entry gives an empty list, and the caller then checks no special room for it.
    switch (DataTablesGetLevelDef(eLevel)->nLevelType)
    {
    case LVLTYPE_ACT_1_CAVES:
        // Level 9, for example, ends with three ranges: 83 to 86, 91 to 94 and 99 to 102. Level 8
        // ends with two, 83 to 86 and 95 to 98.
        vRanges = {{83, 86}, eLevel == 8 ? std::pair{95, 98} : std::pair{91, 94}};
        if (eLevel == 9 || eLevel == 10)
        {
            vRanges.push_back(eLevel == 9 ? std::pair{99, 102} : std::pair{87, 90});
        }
        break;
    case LVLTYPE_ACT_1_CRYPT:
        vRanges = {{139, 142}};
        if (eLevel == 18 || eLevel == 19 || fnIn(21, 24))
        {
            vRanges.push_back(eLevel == 18   ? std::pair{147, 150}
                              : eLevel == 19 ? std::pair{151, 154}
                                             : std::pair{143, 146});
        }
        break;
    case LVLTYPE_ACT_1_TOWER:
        // A range with equal ends asks for one certain preset; 167 is the room that joins level 28
        // to the tower.
        vRanges = {{167, 167}, {198, 201}, {202, 205}};
        break;
    case LVLTYPE_ACT_1_CATACOMBS:
        vRanges = {{236, 239}, eLevel == 31 ? std::pair{244, 247} : std::pair{240, 243}};
        if (eLevel == 29 || eLevel == 30)
        {
            vRanges.push_back(eLevel == 29 ? std::pair{248, 251} : std::pair{252, 255});
        }
        break;
    case LVLTYPE_ACT_1_HALLS:
        vRanges = {{288, 290}, {291, 294}};
        if (eLevel == 35)
        {
            vRanges.push_back({295, 298});
        }
        break;
    case LVLTYPE_ACT_2_SEWERS:
        if (eLevel == 47)
        {
            vRanges = {{333, 333}, {336, 336}, {337, 340}};
        }
        else if (eLevel == 48)
        {
            vRanges = {{332, 335}, {345, 348}, {337, 340}};
        }
        else if (eLevel == 49 || eLevel == 65)
        {
            vRanges = {{332, 335}, eLevel == 49 ? std::pair{341, 344} : std::pair{349, 352}};
        }
        break;
    case LVLTYPE_ACT_2_TOMBS:
        if (eLevel == 61)
        {
            // Returns at once because this level has no hub, while the other tombs all need one of
            // 444 to 447.
            return {{480, 480}};
        }
        vRanges = {{444, 447}};
        if (fnIn(55, 58))
        {
            vRanges.push_back({448, 451});
        }
        if (eLevel == 57)
        {
            vRanges.push_back({476, 479});
        }
        if (eLevel == 59)
        {
            vRanges.push_back({472, 475});
        }
        // Which tombs are false depends on the act, not on the table, which is why the function
        // takes the act's data. If eTombLevel is 68, level 68 needs 460 to 463 and the other
        // levels from 66 to 72 need 1119 to 1122.
        if (fnIn(66, 72) && eLevel != ptDrlg->eTombLevel)
        {
            vRanges.push_back({1119, 1122}); // the way rooms of the false tombs, with their sign
        }
        if (eLevel == 59)
        {
            vRanges.insert(vRanges.end(), {{464, 467}, {452, 455}});
        }
        if (eLevel == 60)
        {
            vRanges.push_back({456, 459});
        }
        if (eLevel == ptDrlg->eTombLevel)
        {
            vRanges.push_back({460, 463});
        }
        if (eLevel == ptDrlg->eTombLevel2)
        {
            vRanges.push_back({468, 471});
        }
        break;
    case LVLTYPE_ACT_2_LAIR:
    {
        vRanges = {{497, 500}};
        // Level 64 needs two certain presets in place of the range that the other levels of this
        // type share.
        const RANGES vMore = eLevel == 64 ? RANGES{{509, 509}, {505, 505}} : RANGES{{501, 504}};
        vRanges.insert(vRanges.end(), vMore.begin(), vMore.end());
        break;
    }
    case LVLTYPE_ACT_2_ARCANE:
        vRanges = {{525, 528}};
        break;
    case LVLTYPE_ACT_3_DUNGEON:
        vRanges = {{784, 787}};
        // The ranges add up: level 100 needs one more than the common range, level 101 needs two
        // more.
        if (eLevel == 100 || eLevel == 101)
        {
            vRanges.push_back({788, 791});
        }
        if (eLevel == 101)
        {
            vRanges.push_back({792, 795});
        }
        break;
    case LVLTYPE_ACT_3_SEWER:
        // Level 94's exit rooms are its own: the sealed warp stands in them.
        vRanges = {{695, 698}, eLevel == 94 ? std::pair{1147, 1150} : std::pair{699, 702}};
        break;
    case LVLTYPE_ACT_3_SPIRE:
        vRanges = {{739, 742}, {743, 746}};
        break;
    case LVLTYPE_ACT_4_LAVA:
        if (eLevel == 107)
        {
            // Three certain presets and one of the pair 853 and 854. The other levels of this type
            // have no range to check.
            vRanges = {{852, 852}, {855, 855}, {856, 856}, {853, 854}};
        }
        break;
    case LVLTYPE_ACT_5_SUMMIT:
        if (eLevel != 124)
        {
            vRanges = {{1046, 1048}};
        }
        if (eLevel == 123)
        {
            vRanges.push_back({1049, 1052});
        }
        break;
    case LVLTYPE_ACT_5_ICE:
        if (eLevel == 114 || eLevel == 116 || eLevel == 119)
        {
            // These three levels hold one special range and none of the common ice ranges, so they
            // return before those are set.
            return {eLevel == 114   ? std::pair{1038, 1039}
                    : eLevel == 116 ? std::pair{1040, 1040}
                                    : std::pair{1041, 1041}};
        }
        // Level 120's exit rooms are its own; 120, 121 and 132 add a quest room.
        vRanges = {{1018, 1021}, {1022, 1025}, eLevel == 120 ? std::pair{1205, 1208} : std::pair{1026, 1029}};
        if (eLevel == 120 || eLevel == 121 || eLevel == 132)
        {
            vRanges.push_back(eLevel == 120   ? std::pair{1201, 1204}
                              : eLevel == 121 ? std::pair{1209, 1212}
                                              : std::pair{1213, 1216});
        }
        // These additions are independent of each other: level 115 takes this one and the next,
        // five ranges in all.
        if (eLevel == 113 || eLevel == 115 || eLevel == 118)
        {
            vRanges.push_back({1034, 1037});
        }
        if (eLevel == 115)
        {
            vRanges.push_back({1030, 1033});
        }
        break;
    case LVLTYPE_ACT_5_TOWER:
        vRanges = {{1074, 1077}, {1078, 1081}};
        if (eLevel == 129)
        {
            vRanges.push_back({1082, 1085});
        }
        break;
    case LVLTYPE_ACT_5_LAVA:
        vRanges = {{1053, 1056}};
        break;
    default:
        break;
    }
    return vRanges;
}

// For every maze level of our data and many level seeds (all difficulties):
// rooms never overlap, every room is reachable from the first through links
// (the rooms of one map count as one), every special room of the recipe is
// there, no special room is lost, every room's map has floors, and freeing
// the level gives back every block it took. The first seeds also build each
// room's tiles.
TEST_F(DrlgMazeTest, EveryMazeLevelHoldsTogetherOverAThousandSeeds)
{
    const uint32_t kSeeds = katest::PropertySeeds(1000);
    constexpr uint32_t kTiledSeeds = 2;
    // One act is kept for each act number and used again for all its levels and seeds; only the
    // seed base and the difficulty change between builds.
    std::map<int, SDRLG*> mDrlgs;
    const auto tStart = std::chrono::steady_clock::now();
    size_t nLevels = 0;
    for (const LEVELID eLevel : MazeLevels())
    {
        const int nAct = DrlgGetActNum(eLevel);
        if (mDrlgs.count(nAct) == 0)
        {
            mDrlgs[nAct] = Drlg(eLevel, 12345);
        }
        SDRLG* ptDrlg = mDrlgs[nAct];
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, eLevel);
        // The levels that the joins look at exist before the pool is counted.
        DrlgGetLevel(ptDrlg, 27);
        DrlgGetLevel(ptDrlg, 108);
        ++nLevels;
        for (uint32_t dwSeed = 1; dwSeed <= kSeeds; ++dwSeed)
        {
            SCOPED_TRACE(testing::Message() << "level " << eLevel << " seed " << dwSeed);
            ptDrlg->dwLevelSeedBase = dwSeed * 2654435761U;
            // Goes through the difficulties in turn: seeds 1, 2 and 3 take 1, 2 and 0.
            ptDrlg->bDifficulty = static_cast<uint8_t>(dwSeed % 3);
            // Has to be counted after the level objects exist and before generating, so that the
            // difference is only what this build took.
            const katest::PoolBlocks tBlocks = m_tPool.Count();
            katest::LogCapture tLog;
            DrlgGenerateLevel(ptLevel);
            // Comes before the general check so that a lost special room is named as such. After
            // it, any logged line fails the build.
            ASSERT_EQ(tLog.Count("finds no room"), 0U);
            ASSERT_TRUE(tLog.Lines().empty()) << tLog.Lines().front();
            std::vector<const SDRLGROOM*> vRooms;
            for (const SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr;
                 ptRoom = ptRoom->ptNextRoom)
            {
                vRooms.push_back(ptRoom);
            }
            ASSERT_FALSE(vRooms.empty());
            for (size_t i = 0; i < vRooms.size(); ++i)
            {
                for (size_t k = i + 1; k < vRooms.size(); ++k)
                {
                    // Zero asks for no gap: rooms that only touch, such as the four cut from one
                    // large map, must still pass.
                    ASSERT_TRUE(DrlgTestRectsApart(&vRooms[i]->tTileRect, &vRooms[k]->tTileRect, 0))
                        << "rooms " << i << " and " << k << " overlap";
                }
            }
            // Reachability: through room links, and between the rooms of one map.
            std::set<const SDRLGROOM*> tReached = {vRooms.back()};
            std::vector<const SDRLGROOM*> vQueue = {vRooms.back()};
            while (!vQueue.empty())
            {
                const SDRLGROOM* ptRoom = vQueue.back();
                vQueue.pop_back();
                const auto fnVisit = [&](const SDRLGROOM* ptOther)
                {
                    // The insert succeeds only the first time a room is met, so a room is queued
                    // once and loops in the maze cannot keep the walk going.
                    if (tReached.insert(ptOther).second)
                    {
                        vQueue.push_back(ptOther);
                    }
                };
                for (const SDRLGLINK* ptLink = ptRoom->ptLinkFirst; ptLink != nullptr;
                     ptLink = ptLink->ptNext)
                {
                    // Only links with this mark lead to a room, so the cast of ptOther is valid
                    // for them alone.
                    if (ptLink->bRoomLink)
                    {
                        fnVisit(static_cast<const SDRLGROOM*>(ptLink->ptOther));
                    }
                }
                for (const SDRLGROOM* ptOther : vRooms)
                {
                    // A link belongs to one piece of a split map, so reaching that piece has to
                    // count as reaching its other pieces too.
                    if (PresetGetRoom(ptOther)->ptRegion == PresetGetRoom(ptRoom)->ptRegion)
                    {
                        fnVisit(ptOther);
                    }
                }
            }
            // The set holds only rooms of this walk, so a smaller size means that some part of the
            // level is cut off.
            ASSERT_EQ(tReached.size(), vRooms.size()) << "every room reachable";
            for (const auto& [nFirst, nLast] : SpecialRanges(ptDrlg, eLevel))
            {
                ASSERT_NE(FindPreset(ptLevel, nFirst, nLast), nullptr)
                    << "a preset " << nFirst << ".." << nLast;
            }
            for (const SDRLGROOM* ptRoom : vRooms)
            {
                const SPRESETREGION* ptRegion = PresetGetRoom(ptRoom)->ptRegion;
                ASSERT_NE(ptRegion, nullptr);
                ASSERT_GE(ptRegion->nFile, 0);
                // The file is an index into the preset's files: with four files, 0 to 3 pass and 4
                // fails.
                ASSERT_LT(ptRegion->nFile, ptRegion->ptDef->nFiles) << "preset " << ptRegion->nDef;
            }
            if (dwSeed <= kTiledSeeds)
            {
                for (const SDRLGROOM* ptConst : vRooms)
                {
                    // The list holds const pointers for the checks above, but the rooms themselves
                    // belong to the level and can be changed.
                    auto* ptRoom = const_cast<SDRLGROOM*>(ptConst);
                    // The map files are loaded first and the tiles built last; the floors are only
                    // read after all four calls.
                    RoomTileLoadFiles(ptRoom);
                    PresetInitRoomUnits(ptRoom);
                    RoomTileInitRoom(ptRoom);
                    RoomTileBuildRoom(ptRoom);
                    ASSERT_NE(ptRoom->ptTiles, nullptr);
                    ASSERT_GT(ptRoom->ptTiles->nFloors, 0) << "preset " << PresetGetRoom(ptRoom)->nDef;
                }
            }
            // Also prepares the next seed, which generates into the same level object and needs it
            // empty. For the first seeds this release has to take the built tiles with it.
            DrlgFreeLevelData(m_hPool, ptLevel, 0);
            ASSERT_TRUE(tBlocks.Unchanged()) << "freeing gives every block back";
        }
    }
    // Covers all levels and seeds together. The time is only recorded and sets no limit.
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    RecordProperty("Levels", static_cast<int>(nLevels));
    RecordProperty("Milliseconds", static_cast<int>(dSeconds * 1000));
}

} // namespace

} // namespace DrlgMazeTestLocal
