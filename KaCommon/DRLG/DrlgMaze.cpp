// Maze levels: the level hooks, room placement, merging, presets by exits,
// growing, rings, hubs, arms, joins to neighbouring levels, alternate rooms
// and the realisation into preset rooms.
#include "KaCommon/DRLG/DrlgMaze.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <iterator>
#include <vector>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgFileCycle.h"
#include "KaCommon/DRLG/DrlgSteps.h"

namespace
{

// Exit bits of the four sides, by direction 0..3.
constexpr std::array<uint32_t, MAZE_SIDES> sgcExitBits = {1, 8, 2, 4};

// A level type's first preset of rooms chosen by exits.
struct SMAZEBASE
{
    int32_t eLevelType;
    // Added to a room's exits mask to get its preset: a base of 100 and a mask of 9 give preset
    // 109. In the cycle table the same number marks a range instead, the presets from base + 1 to
    // base + 15.
    int32_t nBase;
};

// Level types that read their presets from sgcTableA or sgcTableB have no row here, so sFindBase
// answers -1 for them. Each type in sgcAlternateTypes needs a row, because sMazeAddAlternateRooms
// adds to the base without testing for -1.
constexpr SMAZEBASE sgcExitBases[] = {
    {LVLTYPE_ACT_1_CAVES, PRESETBASE_ACT_1_CAVES},   {LVLTYPE_ACT_1_CRYPT, PRESETBASE_ACT_1_CRYPT},
    {LVLTYPE_ACT_1_TOWER, PRESETBASE_ACT_1_TOWER},   {LVLTYPE_ACT_1_CATACOMBS, PRESETBASE_ACT_1_CATACOMBS},
    {LVLTYPE_ACT_1_HALLS, PRESETBASE_ACT_1_HALLS},   {LVLTYPE_ACT_2_SEWERS, PRESETBASE_ACT_2_SEWERS},
    {LVLTYPE_ACT_2_TOMBS, PRESETBASE_ACT_2_TOMBS},   {LVLTYPE_ACT_2_LAIR, PRESETBASE_ACT_2_LAIR},
    {LVLTYPE_ACT_2_ARCANE, PRESETBASE_ACT_2_ARCANE}, {LVLTYPE_ACT_3_DUNGEON, PRESETBASE_ACT_3_DUNGEON},
    {LVLTYPE_ACT_3_SEWER, PRESETBASE_ACT_3_SEWER},   {LVLTYPE_ACT_3_SPIRE, PRESETBASE_ACT_3_SPIRE},
    {LVLTYPE_ACT_4_LAVA, PRESETBASE_ACT_4_LAVA},     {LVLTYPE_ACT_5_ICE, PRESETBASE_ACT_5_ICE},
    {LVLTYPE_ACT_5_TOWER, PRESETBASE_ACT_5_TOWER},
};
// The bases whose presets cycle through their files at realisation.
constexpr SMAZEBASE sgcCycleBases[] = {
    {LVLTYPE_ACT_1_CAVES, PRESETBASE_ACT_1_CAVES},     {LVLTYPE_ACT_1_CRYPT, PRESETBASE_ACT_1_CRYPT},
    {LVLTYPE_ACT_1_TOWER, PRESETBASE_ACT_1_TOWER},     {LVLTYPE_ACT_1_CATACOMBS, PRESETBASE_ACT_1_CATACOMBS},
    {LVLTYPE_ACT_1_HALLS, PRESETBASE_ACT_1_HALLS},     {LVLTYPE_ACT_2_SEWERS, PRESETBASE_ACT_2_SEWERS},
    {LVLTYPE_ACT_2_TOMBS, PRESETBASE_ACT_2_TOMBS},     {LVLTYPE_ACT_2_LAIR, PRESETBASE_ACT_2_LAIR},
    {LVLTYPE_ACT_3_DUNGEON, PRESETBASE_ACT_3_DUNGEON}, {LVLTYPE_ACT_3_SEWER, PRESETBASE_ACT_3_SEWER},
    {LVLTYPE_ACT_3_SPIRE, PRESETBASE_ACT_3_SPIRE},     {LVLTYPE_ACT_4_LAVA, PRESETBASE_ACT_4_LAVA},
    {LVLTYPE_ACT_5_ICE, PRESETBASE_ACT_5_ICE},         {LVLTYPE_ACT_5_TOWER, PRESETBASE_ACT_5_TOWER},
    {LVLTYPE_ACT_5_LAVA, PRESETCYCLE_ACT_5_LAVA},
};
// The level types that get alternate rooms.
constexpr int32_t sgcAlternateTypes[] = {LVLTYPE_ACT_1_CAVES,     LVLTYPE_ACT_1_CRYPT,   LVLTYPE_ACT_1_TOWER,
                                         LVLTYPE_ACT_1_CATACOMBS, LVLTYPE_ACT_1_HALLS,   LVLTYPE_ACT_2_SEWERS,
                                         LVLTYPE_ACT_2_TOMBS,     LVLTYPE_ACT_3_DUNGEON, LVLTYPE_ACT_3_SEWER,
                                         LVLTYPE_ACT_3_SPIRE};
// The level types MazeHasRecipe accepts. The list has to match the cases of sMazeRunRecipe: a type
// listed here without a case there would end in the fatal default branch.
constexpr int32_t sgcRecipeTypes[] = {
    LVLTYPE_ACT_1_CAVES,  LVLTYPE_ACT_1_CRYPT,  LVLTYPE_ACT_1_TOWER,  LVLTYPE_ACT_1_CATACOMBS,
    LVLTYPE_ACT_1_HALLS,  LVLTYPE_ACT_2_SEWERS, LVLTYPE_ACT_2_HAREM,  LVLTYPE_ACT_2_CELLAR,
    LVLTYPE_ACT_2_TOMBS,  LVLTYPE_ACT_2_LAIR,   LVLTYPE_ACT_2_ARCANE, LVLTYPE_ACT_3_DUNGEON,
    LVLTYPE_ACT_3_TEMPLE, LVLTYPE_ACT_3_SEWER,  LVLTYPE_ACT_3_SPIRE,  LVLTYPE_ACT_4_LAVA,
    LVLTYPE_ACT_5_SUMMIT, LVLTYPE_ACT_5_ICE,    LVLTYPE_ACT_5_TOWER,  LVLTYPE_ACT_5_LAVA};

// Presets by exits of the level types that use tables, by exits mask.
constexpr int32_t sgcRingTableRows = 16;
// Rows are exits masks; the columns serve the harem, the cellar and the temple in that order. Only
// 5, 6, 9 and 10 are filled, the masks of the four corners of a closed ring of two by two rooms. A
// 0 means no preset, and MazeSetRoomPresetByExits then leaves the room as it was.
constexpr std::array<std::array<int32_t, 3>, sgcRingTableRows> sgcTableA = {{
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {356, 360, 659},
    {355, 359, 660},
    {0, 0, 0},
    {0, 0, 0},
    {357, 361, 661},
    {354, 358, 662},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
}};
// Column 0 serves the act 5 summit, again with the four ring corners only. Column 1 serves the act
// 5 lava levels, with single exits (1, 2, 4, 8) and the two straight passages: 3 joins directions
// 0 and 2, 12 joins directions 1 and 3.
constexpr std::array<std::array<int32_t, 2>, sgcRingTableRows> sgcTableB = {{
    {0, 0},
    {0, 1056},
    {0, 1055},
    {0, 1057},
    {0, 1054},
    {1045, 0},
    {1044, 0},
    {0, 0},
    {0, 1053},
    {1043, 0},
    {1042, 0},
    {0, 0},
    {0, 1058},
    {0, 0},
    {0, 0},
    {0, 0},
}};

// The bAct value at which sMazeJoinNextLevel returns before it places or moves anything.
constexpr uint8_t ACT_NO_JOIN = 4;

// The hub presets by the side left without a room.
constexpr std::array<int32_t, MAZE_SIDES> sgcTombHubs = {PRESET_TOMB_HUB_14, PRESET_TOMB_HUB_7,
                                                         PRESET_TOMB_HUB_13, PRESET_TOMB_HUB_11};
// The index is the one direction without a neighbour, and the number in each name is the mask of
// the other three. Index 1 lacks bit 8, so its hub is 15 - 8 = 7; index 0 lacks bit 1 and gives
// 14.
constexpr std::array<int32_t, MAZE_SIDES> sgcTowerHubs = {PRESET_TOWER_HUB_14, PRESET_TOWER_HUB_7,
                                                          PRESET_TOWER_HUB_13, PRESET_TOWER_HUB_11};
// Level 92's corner replacements.
constexpr std::array<std::array<int32_t, 2>, 4> sgcSpireCorners = {
    {{709, 735}, {710, 736}, {713, 737}, {714, 738}}};
// The lava combinations: preset, direction, file.
struct SLAVACOMBINATION
{
    int32_t nPreset;
    int32_t nDir;
    // Index of the map file within the preset, stored on the room so that realisation neither
    // cycles nor leaves the choice open.
    int32_t nFile;
};
// Rows are used in pairs, 0 and 1, 2 and 3 and so on, and each pair puts rooms on opposite sides
// of the first room. Each preset fits its direction: 1054 goes on side 1, so its only exit faces
// back with mask 4, and row 4 of sgcTableB also holds 1054.
constexpr SLAVACOMBINATION sgcLavaCombinations[] = {
    {1054, 1, 0}, {1053, 3, 1}, {1054, 1, 1}, {1053, 3, 0},
    {1055, 0, 1}, {1056, 2, 0}, {1055, 0, 0}, {1056, 2, 1},
};
constexpr int32_t scnLavaCombinations = static_cast<int32_t>(std::size(sgcLavaCombinations));
// The arms of the act 2 arcane maze: each step's direction as an offset from the arm's.
constexpr int32_t sgcArmRooms = 15;
// For arm 0 the steps run 0, 0, 3, 0, 0, 0, 0, 1, 0, 1, 2, 2, 3, 2, 2: the arm goes out seven
// rooms, turns and folds back to end three rooms from the centre. The other arms add 1, 2 or 3 to
// each step modulo 4, which gives the same path in quarter turns. Changing a step can make an arm
// run into itself and stop early.
constexpr std::array<int32_t, sgcArmRooms> sgcArmTurns = {0, 0, 3, 0, 0, 0, 0, 1, 0, 1, 2, 2, 3, 2, 2};
// The arms use files 0 to 3, so 4 is the centre's own.
constexpr int32_t sgcArmCentreFile = 4;
// The alternate rooms: the exits presets base + 0..14 become base + 15..29.
constexpr int32_t sgcAlternates = 15;

// Each caller relies on the definition being there. MazeInitLevel or MazeLevelGenerate sets it and
// MazeResetLevel can clear it, so room functions must run between those two points.
const SMAZEDEF* sMazeDef(const SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel->ptMazeDef);
    return ptDrlgLevel->ptMazeDef;
}

// A linear search that answers the first match, or -1 for a type without a row. Callers use the
// negative result to detect table-driven types or to turn file cycling off.
int32_t sFindBase(const SMAZEBASE* ptFirst, const SMAZEBASE* ptEnd, int32_t eLevelType)
{
    const SMAZEBASE* ptFound = std::find_if(
        ptFirst, ptEnd, [eLevelType](const SMAZEBASE& rtBase) { return rtBase.eLevelType == eLevelType; });
    return ptFound != ptEnd ? ptFound->nBase : -1;
}

// The wanted room count for the act's difficulty.
int32_t sMazeRoomCount(const SDRLGLEVEL* ptDrlgLevel)
{
    const SMAZEDEF* ptDef = sMazeDef(ptDrlgLevel);
    switch (ptDrlgLevel->ptDrlg->bDifficulty)
    {
    case 1:
        return ptDef->nRoomsN;
    case 2:
        return ptDef->nRoomsH;
    default:
        return ptDef->nRooms;
    }
}

// Warns and returns, so generation goes on with the rooms made so far. The level id and seed base
// are part of the text because together they identify the layout that ran into the problem; a text
// that is too long is cut at the buffer's end.
void sReport(const SDRLGLEVEL* ptDrlgLevel, const char* szWhat, const char* szFile, int nLine)
{
    char szText[256];
    std::snprintf(szText, sizeof(szText), "Maze level %d (act seed base 0x%08X): %s",
                  static_cast<int>(ptDrlgLevel->eLevelId), ptDrlgLevel->ptDrlg->dwLevelSeedBase, szWhat);
    PaluAssertWarn(szText, szFile, nLine);
}

// Index 0 is the head of the list, and an index past the end gives null. MazeGrowToSize uses the
// result without a test, so nRooms must agree with the length of the list.
SDRLGROOM* sNthRoom(SDRLGLEVEL* ptDrlgLevel, uint32_t nIndex)
{
    SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst;
    for (uint32_t i = 0; i < nIndex && ptRoom != nullptr; ++i)
    {
        ptRoom = ptRoom->ptNextRoom;
    }
    return ptRoom;
}

BOOL sHasLinkInDirection(const SDRLGROOM* ptDrlgRoom, int32_t nDir)
{
    for (const SDRLGLINK* ptLink = ptDrlgRoom->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        // Links that do not lead to a room are passed over; only a neighbouring room makes a side
        // count as taken.
        if (ptLink->bRoomLink && ptLink->nDir == nDir)
        {
            return 1;
        }
    }
    return 0;
}

BOOL sAreLinked(const SDRLGROOM* ptFirst, const SDRLGROOM* ptSecond)
{
    for (const SDRLGLINK* ptLink = ptFirst->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        if (ptLink->bRoomLink && ptLink->ptOther == ptSecond)
        {
            return 1;
        }
    }
    return 0;
}

// Links two neighbouring rooms through the sides they share, at random.
void sMazeMergeRoom(SDRLGROOM* ptNew)
{
    // A fixed room keeps its chosen preset, and an extra link would need a preset with another
    // exit. The same reason excludes fixed neighbours in the loop.
    if (MazeTestRoomFixed(ptNew))
    {
        return;
    }
    SDRLGLEVEL* ptLevel = ptNew->ptDrlgLevel;
    const int32_t nMerge = sMazeDef(ptLevel)->nMerge;
    for (SDRLGROOM* ptRoom = ptLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        if (ptRoom == ptNew || MazeTestRoomFixed(ptRoom))
        {
            continue;
        }
        int32_t nGapX = 0;
        int32_t nGapY = 0;
        DrlgGetRectGaps(&ptRoom->tTileRect, &ptNew->tTileRect, 1, &nGapX, &nGapY);
        // Rooms that meet only at a corner have two equal gaps.
        if (nGapX >= 1 || nGapY >= 1 || nGapX == nGapY || sAreLinked(ptRoom, ptNew))
        {
            continue;
        }
        // nMerge is a chance in thousandths: 300 links about three in ten of the candidates, 0
        // none and 1000 all of them. The draw comes from the older room's seed and only for real
        // neighbours, so adding or reordering tests above it changes the layouts.
        if (static_cast<int32_t>(SeedNextRandom(&ptRoom->tSeed) % 1000) < nMerge)
        {
            const int32_t nDir = DrlgGetAdjacentDirection(&ptRoom->tTileRect, &ptNew->tTileRect);
            if (nDir != -1)
            {
                DrlgLinkRooms(ptRoom, ptNew, nDir);
                // Only the older room is refreshed here, as it has just gained an exit. The new
                // room may gain more links in later passes and is refreshed once by MazeGrowRoom.
                MazeSetRoomPresetByExits(ptRoom, 1);
            }
        }
    }
}

// Puts the first room in the middle of the level's rectangle, rounding down. With a level at 1000
// that is 200 wide and rooms 12 wide, it starts at 1000 + 188 / 2 = 1094. The recipe grows outward
// from here, and the rooms are aligned or moved as a whole afterwards.
SDRLGROOM* sAllocFirstRoom(SDRLGLEVEL* ptDrlgLevel)
{
    SDRLGROOM* ptRoom = MazeAllocRoom(ptDrlgLevel);
    const SMAZEDEF* ptDef = sMazeDef(ptDrlgLevel);
    ptRoom->tTileRect.nX = ptDrlgLevel->tTileRect.nX + (ptDrlgLevel->tTileRect.nWidth - ptDef->nSizeX) / 2;
    ptRoom->tTileRect.nY = ptDrlgLevel->tTileRect.nY + (ptDrlgLevel->tTileRect.nHeight - ptDef->nSizeY) / 2;
    DrlgAddRoomToLevel(ptDrlgLevel, ptRoom);
    return ptRoom;
}

// A chain of rooms grown one from the other; the chain stops at the first
// room that does not fit. Answers the last room.
SDRLGROOM* sGrowChain(SDRLGROOM* ptFrom, int32_t nDir, int32_t nCount, bool* pbBroken)
{
    // The flag is shared by the four sides of a ring: once one side has failed, the later calls
    // grow nothing and hand back the room they were given.
    for (int32_t i = 0; i < nCount && !*pbBroken; ++i)
    {
        SDRLGROOM* ptNew = MazeGrowRoom(ptFrom, nDir, 1, 1);
        if (ptNew == nullptr)
        {
            *pbBroken = true;
            break;
        }
        ptFrom = ptNew;
    }
    return ptFrom;
}

// Grows the ring towards directions 1, 0, 3 and 2 in turn, then closes it with a link. The last
// side is one room shorter because the first room already fills that corner. A side of 2 adds 1 +
// 1 + 1 + 0 rooms, 4 with the first; a side of 5 adds 4 + 4 + 4 + 3, 16 with the first.
void sMazeBuildRing(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptFirst, int32_t nSide)
{
    const int32_t nSteps = nSide - 1;
    bool bBroken = false;
    SDRLGROOM* ptLast = sGrowChain(ptFirst, 1, nSteps, &bBroken);
    ptLast = sGrowChain(ptLast, 0, nSteps, &bBroken);
    ptLast = sGrowChain(ptLast, 3, nSteps, &bBroken);
    ptLast = sGrowChain(ptLast, 2, nSide - 2, &bBroken);
    if (bBroken)
    {
        sReport(ptDrlgLevel, "a room of the ring does not fit; the ring stops", __FILE__, __LINE__);
        return;
    }
    // The closing link gives both end rooms a second exit, so both presets are chosen again. In a
    // ring of four the first room goes from mask 8 to 9 and the last from 8 to 10; for
    // table-driven types only these corner masks have a preset.
    DrlgLinkRooms(ptLast, ptFirst, 2);
    MazeSetRoomPresetByExits(ptLast, 1);
    MazeSetRoomPresetByExits(ptFirst, 1);
}

// Gives the first room four neighbours on one level, and elsewhere two opposite ones, picked by
// one bit of the level's seed.
void sMazeBuildCross(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptFirst)
{
    int32_t nPreset = PRESET_CROSS_ALL;
    if (ptDrlgLevel->eLevelId == LEVEL_PILGRIM_CAVES_LEVEL_3)
    {
        for (const int32_t nDir : {1, 2, 3, 0})
        {
            MazeGrowRoom(ptFirst, nDir, 1, 1);
        }
    }
    else if ((SeedNextRandom(&ptDrlgLevel->tSeed) & 1) != 0)
    {
        MazeGrowRoom(ptFirst, 0, 1, 1);
        MazeGrowRoom(ptFirst, 2, 1, 1);
        nPreset = PRESET_CROSS_WE;
    }
    else
    {
        MazeGrowRoom(ptFirst, 1, 1, 1);
        MazeGrowRoom(ptFirst, 3, 1, 1);
        nPreset = PRESET_CROSS_NS;
    }
    // The preset is set after the growing because each MazeGrowRoom call above chooses the host's
    // preset anew from its exits. Fixing it also keeps MazeGrowToSize and later merges from adding
    // an exit that the cross preset does not have.
    MazeSetRoomPreset(ptFirst, nPreset, MAZE_FILE_ANY, 1);
}

void sMazeBuildHub(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptFirst, const std::array<int32_t, MAZE_SIDES>& rtHubs)
{
    // Three sides in a row get a room, and after the loop nDir is the side left over. A draw of 2
    // grows sides 2, 3 and 0 and ends at 1, so rtHubs[1], the hub with exits mask 7, is taken.
    auto nDir = static_cast<int32_t>(SeedNextRandom(&ptDrlgLevel->tSeed) & 3);
    for (int i = 0; i < 3; ++i)
    {
        MazeGrowRoom(ptFirst, nDir, 1, 1);
        nDir = (nDir + 1) % MAZE_SIDES;
    }
    MazeSetRoomPreset(ptFirst, rtHubs[static_cast<size_t>(nDir)], MAZE_FILE_ANY, 1);
}

void sMazeBuildArms(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptFirst)
{
    // One draw turns the file numbers of all four arms together, so each arm gets a different file
    // from 0 to 3. With a shift of 3, arm 0 takes file 3 and arm 1 takes file 0.
    const auto nShift = static_cast<int32_t>(SeedNextRandom(&ptDrlgLevel->tSeed) & 3);
    // The rooms are remembered by arm because the files can be set only once all growing is done:
    // MazeSetRoomPresetByExits puts the file back to MAZE_FILE_ANY each time a room is grown from
    // or merged.
    std::array<std::vector<SDRLGROOM*>, MAZE_SIDES> avArms;
    for (int32_t nArm = 0; nArm < MAZE_SIDES; ++nArm)
    {
        SDRLGROOM* ptFrom = ptFirst;
        for (const int32_t nTurn : sgcArmTurns)
        {
            SDRLGROOM* ptNew = MazeGrowRoom(ptFrom, (nArm + nTurn) % MAZE_SIDES, 1, 1);
            if (ptNew == nullptr)
            {
                sReport(ptDrlgLevel, "a room of an arm does not fit; the arm stops", __FILE__, __LINE__);
                // Only this arm stops. The rooms it already has stay in its list and still get
                // their file below.
                break;
            }
            avArms[static_cast<size_t>(nArm)].push_back(ptNew);
            ptFrom = ptNew;
        }
    }
    for (int32_t nArm = 0; nArm < MAZE_SIDES; ++nArm)
    {
        for (SDRLGROOM* ptRoom : avArms[static_cast<size_t>(nArm)])
        {
            // The preset and the fixed mark are read back and passed in again, so that only the
            // file changes.
            MazeSetRoomPreset(ptRoom, MazeGetRoomPreset(ptRoom), (nArm + nShift) % MAZE_SIDES,
                              MazeTestRoomFixed(ptRoom));
        }
    }
    MazeSetRoomPreset(ptFirst, MazeGetRoomPreset(ptFirst), sgcArmCentreFile, MazeTestRoomFixed(ptFirst));
}

// Surrounds every listed room but one with fixed filler rooms on all eight sides.
void sMazeSurroundRooms(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, const SDRLGROOM* ptExcept)
{
    // The hosts are copied out first because the loop below adds rooms to the same list; walking
    // the list directly could make fillers into hosts and surround them in turn.
    std::vector<SDRLGROOM*> vRooms;
    for (SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        vRooms.push_back(ptRoom);
    }
    for (SDRLGROOM* ptHost : vRooms)
    {
        if (ptHost == ptExcept)
        {
            continue;
        }
        for (int32_t nDir = 0; nDir < MAZE_DIRECTIONS; ++nDir)
        {
            // MazeAttachRoom does not touch the host's preset, so the host keeps its walls towards
            // the filler. A null result is normal here: that place is already taken, often by a
            // filler of the room before.
            SDRLGROOM* ptNew = MazeAttachRoom(ptHost, nDir);
            if (ptNew != nullptr)
            {
                MazeSetRoomPreset(ptNew, nPreset, MAZE_FILE_ANY, 1);
            }
        }
    }
}

void sMazePlaceLavaCombination(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptFirst)
{
    // Gives 0, 2, 4 or 6, the first row of a pair. A set of 4 places preset 1055 on side 0 with
    // file 1 and preset 1056 on side 2 with file 0. The first room then has exits 1 and 2, and
    // mask 3 gives it preset 1057.
    const auto nSet = static_cast<int32_t>(SeedNextRandom(&ptFirst->tSeed) & 3) * 2;
    if (nSet >= scnLavaCombinations - 1)
    {
        PaluAssertFail("nSet < scnLavaCombinations - 1", __FILE__, __LINE__);
    }
    for (int32_t nRow = nSet; nRow <= nSet + 1; ++nRow)
    {
        const SLAVACOMBINATION& rtRow = sgcLavaCombinations[nRow];
        MazePlaceFixedRoom(ptFirst, rtRow.nDir, rtRow.nPreset, rtRow.nFile);
    }
    sMazeSurroundRooms(ptDrlgLevel, PRESET_LAVA_FILLER, nullptr);
}

// The side of level 27 on which its preset's map lies (its file index).
int32_t sTowerSide(SDRLGLEVEL* ptTower)
{
    // The generator data is read as preset data below, which holds only for a preset level. The -1
    // makes the caller skip the join room.
    if (ptTower->eDrlgType != DRLGTYPE_PRESET || ptTower->pGeneratorData == nullptr)
    {
        return -1;
    }
    return static_cast<const SPRESETLEVEL*>(ptTower->pGeneratorData)->nFile;
}

void sMazeJoinPreviousLevel(SDRLGLEVEL* ptDrlgLevel)
{
    SDRLGLEVEL* ptTower = DrlgGetLevel(ptDrlgLevel->ptDrlg, LEVEL_HUSHED_SPIRE);
    PALU_ASSERT(ptTower);
    // For sides 0, 1 and 2 the maze lies towards direction 0, 1 and 2 of the tower, so the join
    // room goes on the maze's opposite edge: direction 2, 3 or 0.
    const SDRLGRECT tTower = ptTower->tTileRect;
    const SMAZEDEF* ptDef = sMazeDef(ptDrlgLevel);
    const int32_t nSide = sTowerSide(ptTower);
    int32_t nDX = tTower.nX;
    int32_t nDY = tTower.nY;
    // The edge finders of the three sides, by direction.
    constexpr std::array<int32_t, 3> aFinderDirs = {2, 3, 0};
    if (nSide >= 0 && nSide < static_cast<int32_t>(aFinderDirs.size()))
    {
        SDRLGROOM* ptEdge = MazeFindEdgeRoom(ptDrlgLevel, aFinderDirs[static_cast<size_t>(nSide)]);
        SDRLGROOM* ptJoin = nullptr;
        if (ptEdge != nullptr && nSide == 2)
        {
            // Grown without merging or presets, so the join room touches no maze room but its
            // host. Both branches end alike: the host gets an exit towards the join room, which is
            // fixed and uses the side as its file.
            ptJoin = MazeGrowRoom(ptEdge, 0, 0, 0);
            if (ptJoin != nullptr)
            {
                MazeSetRoomPresetByExits(ptEdge, 1);
                MazeSetRoomPreset(ptJoin, PRESET_JOIN_ROOM, nSide, 1);
            }
        }
        else if (ptEdge != nullptr)
        {
            ptJoin =
                MazePlaceFixedRoom(ptEdge, aFinderDirs[static_cast<size_t>(nSide)], PRESET_JOIN_ROOM, nSide);
        }
        if (ptJoin == nullptr)
        {
            sReport(ptDrlgLevel, "no room joins the level to its tower", __FILE__, __LINE__);
        }
        else
        {
            const SDRLGRECT& rtJoin = ptJoin->tTileRect;
            if (nSide == 0)
            {
                // The far edge of the join room is brought to the tower's near edge. With the
                // tower at 500 and a join room at 100 that is 10 wide, the shift is 500 - 110 =
                // 390 and the room then covers 490 to 500. Across that axis the room is set by the
                // tower's middle.
                nDX = tTower.nX - (rtJoin.nX + ptDef->nSizeX);
                nDY = tTower.nY + tTower.nHeight / 2 - rtJoin.nY;
            }
            else if (nSide == 1)
            {
                nDX = tTower.nX + tTower.nWidth / 2 - rtJoin.nX - 6;
                nDY = tTower.nY - (rtJoin.nY + ptDef->nSizeY);
            }
            else
            {
                // Here the join room lies beyond the tower, so its own near edge is moved to the
                // tower's far edge and its size plays no part.
                nDX = tTower.nX + tTower.nWidth - rtJoin.nX;
                nDY = tTower.nY + tTower.nHeight / 2 - rtJoin.nY + 1;
            }
        }
    }
    // Runs before the move, so whatever it places is shifted along with the other rooms and stays
    // next to its neighbours.
    MazePlaceJoinSpecials(ptDrlgLevel, nSide);
    MazeMoveRooms(ptDrlgLevel, nDX, nDY);
}

void sMazeJoinNextLevel(SDRLGLEVEL* ptDrlgLevel)
{
    if (ptDrlgLevel->ptDrlg->bAct == ACT_NO_JOIN)
    {
        return;
    }
    SDRLGLEVEL* ptThrone = DrlgGetLevel(ptDrlgLevel->ptDrlg, LEVEL_ASH_THRONE);
    PALU_ASSERT(ptThrone);
    const SDRLGRECT tThrone = ptThrone->tTileRect;
    SDRLGROOM* ptSouth = MazeFindEdgeRoom(ptDrlgLevel, 3);
    // The exit is placed before the chain. Failing here only warns, and the way to the throne is
    // still built.
    if (ptSouth == nullptr || MazePlaceFixedRoom(ptSouth, 3, PRESET_LAVA_EXIT, MAZE_FILE_ANY) == nullptr)
    {
        sReport(ptDrlgLevel, "no room for the way out", __FILE__, __LINE__);
    }
    SDRLGROOM* ptNorth = MazeFindEdgeRoom(ptDrlgLevel, 1);
    SDRLGROOM* ptLast = ptNorth != nullptr ? ptNorth : ptDrlgLevel->ptRoomFirst;
    if (ptNorth != nullptr)
    {
        int32_t nPreset = PRESET_LAVA_CHAIN_FIRST;
        for (int i = 0; i < 3; ++i)
        {
            // No merging, so the chain stays a single line of rooms. Presets by exits are left out
            // too, because each chain room gets a fixed preset just below.
            SDRLGROOM* ptNew = MazeGrowRoom(ptLast, 1, 0, 0);
            if (ptNew == nullptr)
            {
                sReport(ptDrlgLevel, "a room of the way to the throne does not fit; the chain stops",
                        __FILE__, __LINE__);
                break;
            }
            // Only the first host is an ordinary maze room that needs a new exit in its preset.
            // From the second step on the host is a chain room, whose fixed preset must not be
            // chosen again.
            if (i == 0)
            {
                MazeSetRoomPresetByExits(ptLast, 1);
            }
            MazeSetRoomPreset(ptNew, nPreset, MAZE_FILE_ANY, 1);
            nPreset = PRESET_LAVA_CHAIN;
            ptLast = ptNew;
        }
    }
    else
    {
        sReport(ptDrlgLevel, "no room for the way to the throne", __FILE__, __LINE__);
    }
    // Moves the last chain room to two room widths right of the throne's left edge and directly
    // below its bottom edge. With the throne at 200, 300 and 40 high, and a last room at 50, 80
    // that is 10 wide, the shift is 170, 260 and the room lands at 220, 340.
    const int32_t nDX = tThrone.nX + 2 * ptLast->tTileRect.nWidth - ptLast->tTileRect.nX;
    const int32_t nDY = tThrone.nY + tThrone.nHeight - ptLast->tTileRect.nY;
    constexpr std::array<SMAZESPECIAL, 2> aExits = {{{PRESETBASE_ACT_4_LAVA + 1, 853, MAZE_FILE_ANY, 2},
                                                     {PRESETBASE_ACT_4_LAVA + 2, 854, MAZE_FILE_ANY, 0}}};
    MazePlaceSpecialRoom(ptDrlgLevel, aExits[SeedNextRandom(&ptDrlgLevel->tSeed) & 1], nullptr);
    // Comes after the special room, so that it is surrounded as well, and leaves out the last
    // chain room, whose surroundings must stay open towards the throne. The shift worked out above
    // still holds, since fillers do not move the rooms already placed.
    sMazeSurroundRooms(ptDrlgLevel, PRESET_LAVA_FILLER, ptLast);
    MazeMoveRooms(ptDrlgLevel, nDX, nDY);
}

void sMazeAddAlternateRooms(SDRLGLEVEL* ptDrlgLevel)
{
    const int32_t eType = ptDrlgLevel->eLevelType;
    if (std::find(std::begin(sgcAlternateTypes), std::end(sgcAlternateTypes), eType) ==
            std::end(sgcAlternateTypes) ||
        ptDrlgLevel->eLevelId == LEVEL_MURKWATER_MARSH)
    {
        return;
    }
    const int32_t nBase = sFindBase(std::begin(sgcExitBases), std::end(sgcExitBases), eType);
    SSEED* ptSeed = &ptDrlgLevel->tSeed;
    auto nIndex = static_cast<int32_t>(SeedRandomRange(ptSeed, sgcAlternates));
    // A fifth of the rooms plus one, but at least 2: 20 rooms ask for 5 alternates, 4 rooms for 2.
    // The limit on tries ends the loop when too few rooms have a preset that can be replaced.
    int32_t nWanted = std::max(ptDrlgLevel->nRooms / 5 + 1, 2);
    int32_t nTries = 2 * ptDrlgLevel->nRooms;
    std::array<int32_t, sgcAlternates> anOrder{};
    for (int32_t i = 0; i < sgcAlternates; ++i)
    {
        anOrder[static_cast<size_t>(i)] = i;
    }
    // Mixes the order by fifteen random swaps; swapping an entry with itself is harmless. The
    // starting index is drawn before this, and the order of the draws is part of what makes a seed
    // give the same level.
    for (int32_t i = 0; i < sgcAlternates; ++i)
    {
        const uint32_t nA = SeedRandomRange(ptSeed, sgcAlternates);
        const uint32_t nB = SeedRandomRange(ptSeed, sgcAlternates);
        std::swap(anOrder[nA], anOrder[nB]);
    }
    while (nWanted > 0 && nTries > 0)
    {
        const int32_t nPreset = nBase + anOrder[static_cast<size_t>(nIndex)];
        // Each try asks for one exits preset and moves on whether or not a room had it. After
        // fifteen tries the order starts again, so a frequent preset can be replaced more than
        // once.
        if (MazeReplaceRoomPreset(ptDrlgLevel, nPreset, nPreset + sgcAlternates, MAZE_FILE_ANY))
        {
            --nWanted;
        }
        --nTries;
        nIndex = (nIndex + 1) % sgcAlternates;
    }
}

// Replaces one maze room by the rooms of its preset's map.
void sMazeRealiseRoom(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptRoom, int32_t nCycleBase)
{
    // Preset, file, rectangle and links are all taken from the maze room, so it is freed only at
    // the end, or at once when its preset has no definition.
    const int32_t nPreset = MazeGetRoomPreset(ptRoom);
    const SPRESETDEF* ptDef = PresetFindDef(nPreset);
    if (ptDef == nullptr)
    {
        char szText[96];
        std::snprintf(szText, sizeof(szText), "preset %d is not in lvlprest; its room is left out", nPreset);
        sReport(ptDrlgLevel, szText, __FILE__, __LINE__);
        DrlgFreeRoom(ptRoom);
        return;
    }
    SPRESETREGION* ptRegion =
        PresetAddMapRegion(ptDrlgLevel, nPreset, &ptRoom->tTileRect, &ptDrlgLevel->tSeed);
    const int32_t nFile = MazeGetRoomFile(ptRoom);
    // A file chosen by the recipe wins. Otherwise the presets base + 1 to base + 15, one for each
    // mask with an exit, take the next file of the level's cycle; any other preset keeps what
    // PresetAddMapRegion gave the region.
    if (nFile != MAZE_FILE_ANY)
    {
        PresetSetRegionFile(ptRegion, nFile);
    }
    else if (nCycleBase >= 0 && nPreset > nCycleBase && nPreset < nCycleBase + 16)
    {
        PresetSetRegionFile(ptRegion, DrlgNextCycleFile(ptDrlgLevel, ptDef->nDef, ptDef->nFiles));
    }
    // Has to be read before building, as it marks where the new rooms end and the old list begins.
    SDRLGROOM* ptOldFirst = ptDrlgLevel->ptRoomFirst;
    const BOOL bSingle =
        ptRoom->tTileRect.nWidth <= MAZE_SINGLE_ROOM_MAX && ptRoom->tTileRect.nHeight <= MAZE_SINGLE_ROOM_MAX;
    if (PresetBuildRegionRooms(ptDrlgLevel, ptRegion, 0, bSingle) != nullptr)
    {
        // The rooms are prepended: the first one built lies just before the old head.
        SDRLGROOM* ptBuilt = ptDrlgLevel->ptRoomFirst;
        while (ptBuilt->ptNextRoom != ptOldFirst)
        {
            ptBuilt = ptBuilt->ptNextRoom;
        }
        for (const SDRLGLINK* ptLink = ptRoom->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
        {
            if (ptLink->bRoomLink)
            {
                // The first built room takes over the maze room's neighbours with the same
                // directions. Without this, freeing the maze room would lose the connections of
                // the maze.
                DrlgLinkRooms(ptBuilt, static_cast<SDRLGROOM*>(ptLink->ptOther), ptLink->nDir);
            }
        }
    }
    DrlgFreeRoom(ptRoom);
}

void sMazeBuildPresetRooms(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptMazeFirst)
{
    // Gives -1 for types without a row, such as the arcane maze, whose rooms already have their
    // files from the arms.
    const int32_t nCycleBase =
        sFindBase(std::begin(sgcCycleBases), std::end(sgcCycleBases), ptDrlgLevel->eLevelType);
    SDRLGROOM* ptRoom = ptMazeFirst;
    while (ptRoom != nullptr)
    {
        // The next room is read first because the current one is freed. Built rooms go in front of
        // the old head, so this walk meets only maze rooms.
        SDRLGROOM* ptNext = ptRoom->ptNextRoom;
        sMazeRealiseRoom(ptDrlgLevel, ptRoom, nCycleBase);
        ptRoom = ptNext;
    }
}

// Each recipe makes its fixed core first (ring, cross, hub or arms), then grows to size where the
// type calls for it, and places special rooms last. The order matters: growing chooses presets
// anew from exits, and the specials need the finished layout to find their places.
void sMazeRunRecipe(SDRLGLEVEL* ptDrlgLevel, SDRLGROOM* ptFirst)
{
    const LEVELID eLevelId = ptDrlgLevel->eLevelId;
    switch (ptDrlgLevel->eLevelType)
    {
    case LVLTYPE_ACT_1_CAVES:
    case LVLTYPE_ACT_1_CRYPT:
        MazeGrowToSize(ptDrlgLevel);
        MazePlaceRecipeSpecials(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_1_TOWER:
    case LVLTYPE_ACT_4_LAVA:
        if (ptDrlgLevel->eLevelType == LVLTYPE_ACT_1_TOWER)
        {
            sMazeBuildRing(ptDrlgLevel, ptFirst, 2);
        }
        MazeGrowToSize(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_1_CATACOMBS:
        sMazeBuildRing(ptDrlgLevel, ptFirst, 2);
        MazeGrowToSize(ptDrlgLevel);
        MazePlaceRecipeSpecials(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_1_HALLS:
        sMazeBuildCross(ptDrlgLevel, ptFirst);
        MazeGrowToSize(ptDrlgLevel);
        MazePlaceRecipeSpecials(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_2_SEWERS:
    case LVLTYPE_ACT_2_LAIR:
    case LVLTYPE_ACT_3_DUNGEON:
    case LVLTYPE_ACT_3_SEWER:
        sMazeBuildRing(ptDrlgLevel, ptFirst, 2);
        MazeGrowToSize(ptDrlgLevel);
        MazePlaceLevelStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_2_HAREM:
    case LVLTYPE_ACT_2_CELLAR:
    case LVLTYPE_ACT_3_TEMPLE:
        sMazeBuildRing(ptDrlgLevel, ptFirst, 2);
        MazePlaceRingQuestRoom(ptDrlgLevel, ptFirst);
        break;
    case LVLTYPE_ACT_2_TOMBS:
        if (eLevelId == LEVEL_MANSE_UNDERCROFT_LEVEL_3)
        {
            MazeSetRoomPreset(ptFirst, PRESET_TOMB_SINGLE, MAZE_FILE_ANY, 1);
            break;
        }
        sMazeBuildHub(ptDrlgLevel, ptFirst, sgcTombHubs);
        MazeGrowToSize(ptDrlgLevel);
        MazePlaceLevelStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_2_ARCANE:
        sMazeBuildArms(ptDrlgLevel, ptFirst);
        MazePlaceRecipeSpecials(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_3_SPIRE:
        if (eLevelId == LEVEL_OLD_DRAINS)
        {
            sMazeBuildRing(ptDrlgLevel, ptFirst, 5);
            for (const auto& rtCorner : sgcSpireCorners)
            {
                // The four corners of the ring are replaced while they still have just their two
                // ring exits. After MazeGrowToSize a corner could have a third exit and another
                // preset, and would no longer be found.
                if (!MazeReplaceRoomPreset(ptDrlgLevel, rtCorner[0], rtCorner[1], MAZE_FILE_ANY))
                {
                    PaluAssertWarn("ptRoom", __FILE__, __LINE__);
                }
            }
        }
        else
        {
            sMazeBuildRing(ptDrlgLevel, ptFirst, 2);
        }
        MazeGrowToSize(ptDrlgLevel);
        MazePlaceLevelStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_5_SUMMIT:
        sMazeBuildRing(ptDrlgLevel, ptFirst, 2);
        MazePlaceLevelStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_5_ICE:
        if (eLevelId == LEVEL_FROST_CAVES_LEVEL_2 || eLevelId == LEVEL_SHARDGLASS_CAVERNS ||
            eLevelId == LEVEL_ELDER_STAIR)
        {
            int32_t nPreset = eLevelId == LEVEL_SHARDGLASS_CAVERNS ? PRESET_SHARDGLASS_SINGLE_ROOM
                                                                   : PRESET_ELDER_STAIR_SINGLE_ROOM;
            if (eLevelId == LEVEL_FROST_CAVES_LEVEL_2)
            {
                PALU_ASSERT(ptDrlgLevel->ptRoomFirst);
                nPreset = SeedRandomRange(&ptDrlgLevel->tSeed, 2) == 0 ? PRESET_FROST_PRISON_B
                                                                       : PRESET_FROST_PRISON_A;
            }
            // These levels are one fixed room: nothing is grown from it and no specials are
            // placed.
            MazeSetRoomPreset(ptFirst, nPreset, MAZE_FILE_ANY, 1);
            break;
        }
        sMazeBuildRing(ptDrlgLevel, ptFirst, 2);
        MazeGrowToSize(ptDrlgLevel);
        MazePlaceLevelStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_5_TOWER:
        sMazeBuildHub(ptDrlgLevel, ptFirst, sgcTowerHubs);
        MazeGrowToSize(ptDrlgLevel);
        MazePlaceLevelStuff(ptDrlgLevel);
        break;
    case LVLTYPE_ACT_5_LAVA:
        sMazePlaceLavaCombination(ptDrlgLevel, ptFirst);
        break;
    default:
        PaluFatalError("MazeLevelGenerate() - Some really bad voodoo here!", __FILE__, __LINE__);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Level hooks
// ---------------------------------------------------------------------------

BOOL MazeHasRecipe(int32_t eLevelType)
{
    return std::find(std::begin(sgcRecipeTypes), std::end(sgcRecipeTypes), eLevelType) !=
                   std::end(sgcRecipeTypes)
               ? 1
               : 0;
}

void MazeInitLevel(SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel);
    // The definition has to be set on the level before any room is made, as it supplies the size
    // of the rooms.
    ptDrlgLevel->ptMazeDef = DataTablesFindMazeDef(ptDrlgLevel->eLevelId);
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}

void MazeLevelGenerate(SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel);
    // MazeResetLevel may have cleared the definition since MazeInitLevel ran, so a level generated
    // again looks it up here.
    if (ptDrlgLevel->ptMazeDef == nullptr)
    {
        ptDrlgLevel->ptMazeDef = DataTablesFindMazeDef(ptDrlgLevel->eLevelId);
    }
    SDRLGROOM* ptFirst = sAllocFirstRoom(ptDrlgLevel);
    sMazeRunRecipe(ptDrlgLevel, ptFirst);
    // Two levels are placed against a neighbouring level and have their own way of moving the
    // rooms; the rest are aligned within the level.
    if (ptDrlgLevel->eLevelId == LEVEL_HUSHED_SPIRE_LEVEL_2)
    {
        sMazeJoinPreviousLevel(ptDrlgLevel);
    }
    else if (ptDrlgLevel->eLevelId == LEVEL_BURNT_SANCTUM)
    {
        sMazeJoinNextLevel(ptDrlgLevel);
    }
    else
    {
        DrlgAlignLevelRooms(ptDrlgLevel);
    }
    // Alternates come after the last growing and joining, since choosing a preset by exits would
    // undo them, and before realisation, which reads each preset and then frees the maze room.
    sMazeAddAlternateRooms(ptDrlgLevel);
    sMazeBuildPresetRooms(ptDrlgLevel, ptDrlgLevel->ptRoomFirst);
}

void MazeResetLevel(SDRLGLEVEL* ptDrlgLevel, BOOL bKeepFlags)
{
    PALU_ASSERT(ptDrlgLevel);
    if (!bKeepFlags)
    {
        ptDrlgLevel->ptMazeDef = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------

void MazeGrowToSize(SDRLGLEVEL* ptDrlgLevel)
{
    const SDRLG* ptDrlg = ptDrlgLevel->ptDrlg;
    // Rooms made before by a ring, cross or hub count towards this number. The two tomb levels
    // multiply it: a base of 8 becomes 24 or 16.
    int32_t nTarget = sMazeRoomCount(ptDrlgLevel);
    if (ptDrlgLevel->eLevelId == ptDrlg->eTombLevel)
    {
        nTarget *= 3;
    }
    else if (ptDrlgLevel->eLevelId == ptDrlg->eTombLevel2)
    {
        nTarget *= 2;
    }
    // Growing can be boxed in (every room fixed or surrounded): a long run of
    // attempts without a new room ends it with the rooms made so far. A level
    // that reaches its size never comes near the bound, so its draws stay.
    int32_t nFailed = 0;
    while (ptDrlgLevel->nRooms < nTarget)
    {
        SDRLGROOM* ptRoom = sNthRoom(ptDrlgLevel, SeedRandomRange(&ptDrlgLevel->tSeed, ptDrlgLevel->nRooms));
        // The direction is drawn even when the room turns out to be fixed, so each attempt
        // advances the room's seed whatever its outcome.
        const auto nDir = static_cast<int32_t>(SeedNextRandom(&ptRoom->tSeed) & 3);
        if (!MazeTestRoomFixed(ptRoom) && MazeGrowRoom(ptRoom, nDir, 1, 1) != nullptr)
        {
            // The bound counts failures in a row, not in total, so one new room gives a crowded
            // level a full run of attempts again.
            nFailed = 0;
            continue;
        }
        if (++nFailed >= MAZE_MAX_FAILED_GROWTHS)
        {
            char szText[96];
            std::snprintf(szText, sizeof(szText), "growing stopped at %d of %d rooms", ptDrlgLevel->nRooms,
                          nTarget);
            sReport(ptDrlgLevel, szText, __FILE__, __LINE__);
            return;
        }
    }
}

int32_t MazeGetRoomPreset(const SDRLGROOM* ptDrlgRoom)
{
    const SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    return ptPreset != nullptr ? ptPreset->nDef : 0;
}

int32_t MazeGetRoomFile(const SDRLGROOM* ptDrlgRoom)
{
    const SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    return ptPreset != nullptr ? ptPreset->nFile : MAZE_FILE_ANY;
}

BOOL MazeTestRoomFixed(const SDRLGROOM* ptDrlgRoom)
{
    const SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    return ptPreset != nullptr && ptPreset->bMazeFixed != 0 ? 1 : 0;
}

// Overwrites all three values without looking at an earlier fixed mark. The mark is a rule for
// callers, who test it with MazeTestRoomFixed before they grow, merge or attach.
void MazeSetRoomPreset(SDRLGROOM* ptDrlgRoom, int32_t nPreset, int32_t nFile, BOOL bFixed)
{
    SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    PALU_ASSERT(ptPreset);
    ptPreset->nDef = nPreset;
    ptPreset->nFile = nFile;
    ptPreset->bMazeFixed = bFixed != 0 ? 1 : 0;
}

uint32_t MazeGetRoomExits(const SDRLGROOM* ptDrlgRoom)
{
    uint32_t dwExits = 0;
    for (const SDRLGLINK* ptLink = ptDrlgRoom->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        // Diagonal links, directions 4 to 7, open no exit. The mask therefore stays within 0 to
        // 15, which the lookups in the two preset tables rely on. Neighbours on sides 0 and 1 give
        // 1 + 8 = 9.
        if (ptLink->bRoomLink && ptLink->nDir >= 0 && ptLink->nDir < MAZE_SIDES)
        {
            dwExits |= sgcExitBits[static_cast<size_t>(ptLink->nDir)];
        }
    }
    return dwExits;
}

// Turns the room's present links into a preset, by table or as base plus mask. It does not test
// the fixed mark and, with bNormal set, clears it, so a fixed preset has to be set after the last
// call for that room.
void MazeSetRoomPresetByExits(SDRLGROOM* ptDrlgRoom, BOOL bNormal)
{
    SDRLGLEVEL* ptLevel = ptDrlgRoom->ptDrlgLevel;
    if (ptLevel == nullptr)
    {
        PaluAssertFail("ptDrlgLevel", __FILE__, __LINE__);
    }
    const uint32_t dwExits = MazeGetRoomExits(ptDrlgRoom);
    const auto nExits = static_cast<int32_t>(dwExits);
    const LEVELID eLevelId = ptLevel->eLevelId;
    int32_t nPreset = 0;
    int32_t nFile = MAZE_FILE_ANY;
    const int32_t nBase = sFindBase(std::begin(sgcExitBases), std::end(sgcExitBases), ptLevel->eLevelType);
    switch (ptLevel->eLevelType)
    {
    case LVLTYPE_ACT_2_HAREM:
        nPreset = sgcTableA[dwExits][0];
        break;
    case LVLTYPE_ACT_2_CELLAR:
        nPreset = sgcTableA[dwExits][1];
        if (eLevelId == LEVEL_TOMB_OF_REEDS_LEVEL_2 && nPreset == PRESET_CELLAR_RING_9)
        {
            nFile = 2;
        }
        else if (eLevelId == LEVEL_SANDWORM_BURROW &&
                 (nPreset == PRESET_CELLAR_RING_9 || nPreset == PRESET_CELLAR_RING_6))
        {
            nFile = 3;
        }
        break;
    case LVLTYPE_ACT_3_TEMPLE:
        nPreset = sgcTableA[dwExits][2];
        if (eLevelId == LEVEL_ROTTING_DUNGEON && nPreset == PRESET_TEMPLE_RING_10)
        {
            nPreset = PRESET_TEMPLE_CHAMBER_LEVEL_84;
        }
        else if (eLevelId == LEVEL_ROTTING_DUNGEON_LEVEL_2 && nPreset == PRESET_TEMPLE_RING_9)
        {
            nPreset = PRESET_TEMPLE_CHAMBER_LEVEL_85;
        }
        break;
    case LVLTYPE_ACT_5_SUMMIT:
        nPreset = sgcTableB[dwExits][0];
        break;
    case LVLTYPE_ACT_5_LAVA:
        nPreset = sgcTableB[dwExits][1];
        break;
    case LVLTYPE_ACT_5_ICE:
        if (ptLevel->ptMazeDef == nullptr)
        {
            PaluAssertFail("ptMazeDef", __FILE__, __LINE__);
        }
        // With a single room the mask itself is the preset; a room without links then gives 0 and
        // is left unchanged below.
        nPreset = sMazeRoomCount(ptLevel) == 1 ? nExits : nBase + nExits;
        break;
    default:
        if (nBase < 0)
        {
            PaluFatalError("sSetChamberPreset() - Some really bad voodoo here!", __FILE__, __LINE__);
        }
        nPreset = nBase + nExits;
        break;
    }
    // A 0 stands for masks without a table entry, as when a ring is half built: the first room has
    // only mask 8 until the ring goes on. The room keeps its preset until a later call finds a
    // valid mask.
    if (nPreset != 0)
    {
        MazeSetRoomPreset(ptDrlgRoom, nPreset, nFile, bNormal ? 0 : 1);
    }
}

// The room has a size but no position, and is not yet in the level's list. The caller must place
// it and add it, or free it.
SDRLGROOM* MazeAllocRoom(SDRLGLEVEL* ptDrlgLevel)
{
    SDRLGROOM* ptRoom = DrlgAllocRoom(ptDrlgLevel, DRLGROOM_TYPE_PRESET);
    const SMAZEDEF* ptDef = sMazeDef(ptDrlgLevel);
    ptRoom->tTileRect.nWidth = ptDef->nSizeX;
    ptRoom->tTileRect.nHeight = ptDef->nSizeY;
    MazeSetRoomPreset(ptRoom, 0, MAZE_FILE_ANY, 0);
    return ptRoom;
}

BOOL MazePlaceRoom(SDRLGROOM* ptNew, SDRLGROOM* ptHost, int32_t nDir)
{
    // The new room's offset from its host, in host widths and heights.
    constexpr std::array<std::array<int32_t, 2>, MAZE_DIRECTIONS> aOffsets = {
        {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    PALU_ASSERT(nDir >= 0 && nDir < MAZE_DIRECTIONS);
    const SDRLGRECT& rtHost = ptHost->tTileRect;
    const auto& rtOffset = aOffsets[static_cast<size_t>(nDir)];
    // The new room takes the host's size, so the two share a whole side or just a corner. A host
    // at 100, 200 of 10 by 8 puts direction 5 at 110, 192. The rectangle is written even when the
    // place turns out to be taken.
    ptNew->tTileRect = SDRLGRECT{rtHost.nX + rtOffset[0] * rtHost.nWidth,
                                 rtHost.nY + rtOffset[1] * rtHost.nHeight, rtHost.nWidth, rtHost.nHeight};
    for (const SDRLGLINK* ptLink = ptHost->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        // Tests whatever the host is linked to, including links that do not lead to rooms, before
        // the level's own rooms are checked.
        if (ptLink->ptOtherRect != nullptr && !DrlgTestRectsApart(&ptNew->tTileRect, ptLink->ptOtherRect, 0))
        {
            return 0;
        }
    }
    return DrlgTestRoomFree(ptHost->ptDrlgLevel, ptNew, ptHost, 0);
}

// Adds and links a neighbour but chooses no preset for either room, which leaves the host's walls
// as they were. Null means the place was taken, and the trial room has been freed.
SDRLGROOM* MazeAttachRoom(SDRLGROOM* ptHost, int32_t nDir)
{
    SDRLGLEVEL* ptLevel = ptHost->ptDrlgLevel;
    SDRLGROOM* ptNew = MazeAllocRoom(ptLevel);
    if (!MazePlaceRoom(ptNew, ptHost, nDir))
    {
        DrlgFreeRoom(ptNew);
        return nullptr;
    }
    DrlgLinkRooms(ptHost, ptNew, nDir);
    DrlgAddRoomToLevel(ptLevel, ptNew);
    return ptNew;
}

SDRLGROOM* MazePlaceFixedRoom(SDRLGROOM* ptHost, int32_t nDir, int32_t nPreset, int32_t nFile)
{
    SDRLGROOM* ptNew = MazeAttachRoom(ptHost, nDir);
    if (ptNew != nullptr)
    {
        // Opens an exit in the host towards the new room. This also clears a fixed mark on the
        // host, so the host should be an ordinary room.
        MazeSetRoomPresetByExits(ptHost, 1);
        MazeSetRoomPreset(ptNew, nPreset, nFile, 1);
    }
    return ptNew;
}

SDRLGROOM* MazeGrowRoom(SDRLGROOM* ptHost, int32_t nDir, BOOL bMerge, BOOL bPresets)
{
    SDRLGLEVEL* ptLevel = ptHost->ptDrlgLevel;
    SDRLGROOM* ptNew = MazeAllocRoom(ptLevel);
    if (!MazePlaceRoom(ptNew, ptHost, nDir))
    {
        DrlgFreeRoom(ptNew);
        return nullptr;
    }
    // The link comes before merging so that the host is not drawn for a second time, and the
    // presets come last, when the new room has all its links.
    DrlgLinkRooms(ptHost, ptNew, nDir);
    if (bMerge)
    {
        sMazeMergeRoom(ptNew);
    }
    DrlgAddRoomToLevel(ptLevel, ptNew);
    if (bPresets)
    {
        // The host is refreshed only together with merging. Callers that pass 0 for both choose
        // the presets themselves.
        if (bMerge)
        {
            MazeSetRoomPresetByExits(ptHost, 1);
        }
        MazeSetRoomPresetByExits(ptNew, 1);
    }
    return ptNew;
}

// Answers by trying: a room is placed, linked and added, then freed again whether it fits or not.
// The host's preset is never chosen anew, so it shows no exit from the trial.
BOOL MazeCanAttachRoom(SDRLGROOM* ptDrlgRoom, int32_t nDir)
{
    if (MazeTestRoomFixed(ptDrlgRoom) || sHasLinkInDirection(ptDrlgRoom, nDir))
    {
        return 0;
    }
    SDRLGLEVEL* ptLevel = ptDrlgRoom->ptDrlgLevel;
    SDRLGROOM* ptNew = MazeAllocRoom(ptLevel);
    const BOOL bFits = MazePlaceRoom(ptNew, ptDrlgRoom, nDir);
    if (bFits)
    {
        DrlgLinkRooms(ptDrlgRoom, ptNew, nDir);
        DrlgAddRoomToLevel(ptLevel, ptNew);
        MazeSetRoomPresetByExits(ptNew, 1);
    }
    DrlgFreeRoom(ptNew);
    return bFits;
}

SDRLGROOM* MazeFindEdgeRoom(SDRLGLEVEL* ptDrlgLevel, int32_t nDir)
{
    // Directions 2 and 3 look for the greatest x or y, 0 and 1 for the least.
    const bool bAlongX = nDir == 0 || nDir == 2;
    const bool bGreatest = nDir >= 2;
    SDRLGROOM* ptBest = nullptr;
    int32_t nBest = bGreatest ? INT_MIN : INT_MAX;
    for (SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        if (MazeTestRoomFixed(ptRoom) || sHasLinkInDirection(ptRoom, nDir))
        {
            continue;
        }
        const int32_t nValue = bAlongX ? ptRoom->tTileRect.nX : ptRoom->tTileRect.nY;
        // The comparison is strict, so of several rooms equally far out the first in the list that
        // has space wins. Testing the position first saves a trial room for each candidate that
        // could not win anyway.
        const bool bBetter = ptBest == nullptr || (bGreatest ? nValue > nBest : nValue < nBest);
        if (bBetter && MazeCanAttachRoom(ptRoom, nDir))
        {
            ptBest = ptRoom;
            nBest = nValue;
        }
    }
    return ptBest;
}

void MazeMoveRooms(SDRLGLEVEL* ptDrlgLevel, int32_t nDX, int32_t nDY)
{
    // An empty level keeps its rectangle, since there are no rooms to take new bounds from.
    if (ptDrlgLevel->ptRoomFirst == nullptr)
    {
        return;
    }
    for (SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        ptRoom->tTileRect.nX += nDX;
        ptRoom->tTileRect.nY += nDY;
    }
    int32_t nMinX = 0;
    int32_t nMinY = 0;
    int32_t nMaxX = 0;
    int32_t nMaxY = 0;
    // The level's rectangle is worked out again from the moved rooms, because growing and joining
    // may have taken them beyond the old one.
    DrlgGetLevelRoomBounds(ptDrlgLevel, &nMinX, &nMinY, &nMaxX, &nMaxY);
    ptDrlgLevel->tTileRect = SDRLGRECT{nMinX, nMinY, nMaxX - nMinX, nMaxY - nMinY};
}
