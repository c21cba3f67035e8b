// The outdoor levels of act index 1. After the exits and borders each level
// of 41 to 46 lays its fixed pieces, runs the grid substitutions, places the
// exit onward and scatters its set pieces in a rotating order. Every draw
// comes from the level's seed.
#include "KaCommon/DRLG/DrlgDesert.h"

#include <cstdio>
#include <iterator>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "Platform/Palu/Palu.h"

namespace
{

// One fixed placement; sPlaceList hands the fields to OutdoorPlacePreset, position first.
struct SDESERTPLACE
{
    int32_t nPreset;
    int32_t nFile; // -1: the level's file cycle
    int32_t nX;    // cells
    int32_t nY;
};

constexpr int32_t sgcCentrePlaces = 5;
// The first three rows run along nY 4 from nX 0 to 8, the next two turn at (4, 4) between (8, 4)
// and (4, 8), and the last three run down nX 4. Rows of the same straight run differ only in where
// the odd piece sits: 378 at nX 2, 4 or 6, and 381 at nY 2, 4 or 6.
constexpr SDESERTPLACE sgtDesertCentres[8][sgcCentrePlaces] = {
    {{376, 1, 0, 4}, {378, -1, 2, 4}, {377, -1, 4, 4}, {377, -1, 6, 4}, {376, 2, 8, 4}},
    {{376, 1, 0, 4}, {377, -1, 2, 4}, {378, -1, 4, 4}, {377, -1, 6, 4}, {376, 2, 8, 4}},
    {{376, 1, 0, 4}, {377, -1, 2, 4}, {377, -1, 4, 4}, {378, -1, 6, 4}, {376, 2, 8, 4}},
    {{376, 2, 8, 4}, {377, -1, 6, 4}, {382, -1, 4, 4}, {381, -1, 4, 6}, {379, 2, 4, 8}},
    {{376, 2, 8, 4}, {378, -1, 6, 4}, {382, -1, 4, 4}, {380, -1, 4, 6}, {379, 2, 4, 8}},
    {{379, 1, 4, 0}, {381, -1, 4, 2}, {380, -1, 4, 4}, {380, -1, 4, 6}, {379, 2, 4, 8}},
    {{379, 1, 4, 0}, {380, -1, 4, 2}, {381, -1, 4, 4}, {380, -1, 4, 6}, {379, 2, 4, 8}},
    {{379, 1, 4, 0}, {380, -1, 4, 2}, {380, -1, 4, 4}, {381, -1, 4, 6}, {379, 2, 4, 8}},
};

// Runs along nY 0 from nX 8 back to 0, then down nX 0 to nY 8, with 394 set apart at (4, 4).
constexpr SDESERTPLACE sgtDesertLevel46[] = {
    {384, 0, 8, 0}, {383, 2, 6, 0}, {383, 1, 4, 0}, {383, 0, 2, 0}, {387, 0, 0, 0},
    {385, 0, 0, 2}, {385, 1, 0, 4}, {385, 2, 0, 6}, {386, 0, 0, 8}, {394, -1, 4, 4},
};

constexpr int32_t sDesertPieces41[] = {395, 411, 401, 402, 399, 398, 403};
constexpr int32_t sDesertPieces42[] = {395, 411, 400, 398};
// The lists ending in b are placed once for every file of their presets; the others use the
// level's file cycle.
constexpr int32_t sDesertPieces42b[] = {404, 405, 406, 407};
// The lists ending in a are placed before the special point, so they get their cells ahead of it.
constexpr int32_t sDesertPieces43a[] = {396, 397};
constexpr int32_t sDesertPieces43[] = {411, 399, 398, 403};
constexpr int32_t sDesertPieces43b[] = {395};
constexpr int32_t sDesertPieces44a[] = {413, 408, 409, 410};
constexpr int32_t sDesertPieces44[] = {395, 400, 398, 404, 405};
constexpr int32_t sDesertPieces44b[] = {411};
constexpr int32_t sDesertPieces46[] = {401, 402, 406, 407, 403};
constexpr int32_t sDesertPieces46b[] = {392, 393};

constexpr int32_t sgcMarkedCells = 5;

void sPlaceList(SDRLGLEVEL* ptDrlgLevel, const SDESERTPLACE* ptPlaces, size_t nPlaces)
{
    for (size_t i = 0; i < nPlaces; ++i)
    {
        OutdoorPlacePreset(ptDrlgLevel, ptPlaces[i].nX, ptPlaces[i].nY, ptPlaces[i].nPreset,
                           ptPlaces[i].nFile, 0);
    }
}

// The mask turns any draw into a row 0 to 7, so an unbounded random number may be passed: 13 picks
// row 5.
void sDesertPlaceCentre(SDRLGLEVEL* ptDrlgLevel, uint32_t dwRow)
{
    sPlaceList(ptDrlgLevel, sgtDesertCentres[dwRow & 7], sgcCentrePlaces);
}

void sDesertPlaceCentreByDraw(SDRLGLEVEL* ptDrlgLevel)
{
    sDesertPlaceCentre(ptDrlgLevel, SeedRandomRange(&ptDrlgLevel->tSeed, 8));
}

void sDesertPlaceLevel46(SDRLGLEVEL* ptDrlgLevel)
{
    sPlaceList(ptDrlgLevel, sgtDesertLevel46, std::size(sgtDesertLevel46));
}

void sDesertSubstitutions(SDRLGLEVEL* ptDrlgLevel)
{
    // Kind 2 runs before 1 here, unlike in act index 3. Each run works on the grid the one before
    // left, so the order is part of the layout.
    for (const int32_t nKind : {2, 1, 3})
    {
        OutdoorApplyGridSubst(ptDrlgLevel, nKind, PRESET_DESERT_WALL_BORDER_0);
    }
}

// Draws only the starting entry, then goes round the list once: four entries started at 2 are
// placed as 2, 3, 0, 1. An early entry has more free room, so the draw varies which preset gets
// it. nCount must be above 0 for the wrap, and a placement that fails is passed over.
void sDesertPlaceRotating(SDRLGLEVEL* ptDrlgLevel, const int32_t* pnList, int32_t nCount, BOOL bEveryFile)
{
    auto nAt = static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, nCount));
    for (int32_t i = 0; i < nCount; ++i)
    {
        const int32_t nPreset = pnList[nAt];
        if (bEveryFile)
        {
            const SPRESETDEF* ptDef = PresetFindDef(nPreset);
            // A preset without a definition counts as having no files, and nothing is placed for
            // it.
            const int32_t nFiles = ptDef != nullptr ? ptDef->nFiles : 0;
            for (int32_t nFile = 0; nFile < nFiles; ++nFile)
            {
                OutdoorPlacePresetRandom(ptDrlgLevel, nPreset, nFile, 0, 15);
            }
        }
        else
        {
            OutdoorPlacePresetRandom(ptDrlgLevel, nPreset, -1, 0, 15);
        }
        nAt = (nAt + 1) % nCount;
    }
}

// Takes the array by reference so its length comes from the type; adding a preset to a list needs
// no count changed elsewhere.
template <size_t N> void sRotate(SDRLGLEVEL* ptDrlgLevel, const int32_t (&anList)[N], BOOL bEveryFile)
{
    sDesertPlaceRotating(ptDrlgLevel, anList, static_cast<int32_t>(N), bEveryFile);
}

// The exit onward; a level without one, or one that finds no place, is
// reported with the level and its seed base.
BOOL sDesertPlaceExit(SDRLGLEVEL* ptDrlgLevel)
{
    int32_t nPreset = 0;
    switch (ptDrlgLevel->eLevelId)
    {
    case LEVEL_DUNE_ROAD:
    case LEVEL_GLASS_FLATS:
        nPreset = PRESET_DESERT_EXIT_0;
        break;
    case LEVEL_SCORPION_WASTES:
        nPreset = PRESET_DESERT_EXIT_2;
        break;
    case LEVEL_BONE_OASIS:
        nPreset = PRESET_DESERT_EXIT_3;
        break;
    case LEVEL_SUNSCAR_CANYON:
        nPreset = PRESET_DESERT_EXIT_1;
        break;
    default:
        break;
    }
    // With nPreset still 0 no placement is tried, and the level falls through to the report.
    if (nPreset != 0 && OutdoorPlacePresetRandom(ptDrlgLevel, nPreset, -1, 0, 15))
    {
        return 1;
    }
    char szText[160];
    std::snprintf(szText, sizeof(szText),
                  "Level %d (act seed base 0x%08X): sAddTheExitsAndStuff() - Could not add the exit!",
                  static_cast<int>(ptDrlgLevel->eLevelId), ptDrlgLevel->ptDrlg->dwLevelSeedBase);
    PaluAssertWarn(szText, __FILE__, __LINE__);
    return 0;
}

void sDesertPlaceTownCorner(SDRLGLEVEL* ptDrlgLevel)
{
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    // Just the first link that leads to the town and is not a room link counts; the return after
    // it keeps a second one from placing another corner.
    for (const SDRLGLINK* ptLink = ptOutdoor->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        const auto* ptOther = static_cast<const SDRLGLEVEL*>(ptLink->ptOther);
        if (ptLink->bRoomLink || ptOther == nullptr || ptOther->eLevelId != LEVEL_SANDREACH)
        {
            continue;
        }
        // Direction 3 takes the cell at nX 0 in the last row; any other direction takes the last
        // column at nY 0.
        if (ptLink->nDir == 3)
        {
            // The town link in direction 3.
            OutdoorPlacePreset(ptDrlgLevel, 0, ptOutdoor->nHeight - 1, PRESET_DESERT_CORNER_1, -1, 0);
        }
        else
        {
            OutdoorPlacePreset(ptDrlgLevel, ptOutdoor->nWidth - 1, 0, PRESET_DESERT_CORNER_0, -1, 0);
        }
        return;
    }
}

// Returns 0 only when a needed exit could not be placed.
BOOL sAddTheExitsAndStuff(SDRLGLEVEL* ptDrlgLevel)
{
    // Exits and borders come first for every level, including those the switch has no case for.
    OutdoorMarkExits(ptDrlgLevel);
    OutdoorDrawBorders(ptDrlgLevel);
    switch (ptDrlgLevel->eLevelId)
    {
    case LEVEL_DUNE_ROAD:
        sDesertPlaceTownCorner(ptDrlgLevel);
        sDesertSubstitutions(ptDrlgLevel);
        // The exit is placed before the cells are marked and pieces scattered, while there is
        // still room for it. Failure ends the level at once, with its fixed pieces already laid.
        if (!sDesertPlaceExit(ptDrlgLevel))
        {
            return 0;
        }
        OutdoorMarkRandomCells(ptDrlgLevel, sgcMarkedCells);
        sRotate(ptDrlgLevel, sDesertPieces41, 0);
        return 1;
    case LEVEL_GLASS_FLATS:
        sDesertPlaceCentreByDraw(ptDrlgLevel);
        sDesertSubstitutions(ptDrlgLevel);
        if (!sDesertPlaceExit(ptDrlgLevel))
        {
            return 0;
        }
        OutdoorPlaceSpecialPoint(ptDrlgLevel);
        OutdoorMarkRandomCells(ptDrlgLevel, sgcMarkedCells);
        sRotate(ptDrlgLevel, sDesertPieces42, 0);
        sRotate(ptDrlgLevel, sDesertPieces42b, 1);
        return 1;
    case LEVEL_SCORPION_WASTES:
        sDesertPlaceCentreByDraw(ptDrlgLevel);
        sDesertSubstitutions(ptDrlgLevel);
        if (!sDesertPlaceExit(ptDrlgLevel))
        {
            return 0;
        }
        sRotate(ptDrlgLevel, sDesertPieces43a, 0);
        OutdoorPlaceSpecialPoint(ptDrlgLevel);
        OutdoorMarkRandomCells(ptDrlgLevel, sgcMarkedCells);
        sRotate(ptDrlgLevel, sDesertPieces43, 0);
        // The list has one preset, so rotation changes nothing; running it twice asks for each
        // file of 395 two times.
        sRotate(ptDrlgLevel, sDesertPieces43b, 1);
        sRotate(ptDrlgLevel, sDesertPieces43b, 1);
        return 1;
    case LEVEL_BONE_OASIS:
        // Passes a raw draw, of which the mask in sDesertPlaceCentre keeps the low three bits.
        sDesertPlaceCentre(ptDrlgLevel, SeedNextRandom(&ptDrlgLevel->tSeed));
        sDesertSubstitutions(ptDrlgLevel);
        if (!sDesertPlaceExit(ptDrlgLevel))
        {
            return 0;
        }
        sRotate(ptDrlgLevel, sDesertPieces44a, 0);
        OutdoorPlaceSpecialPoint(ptDrlgLevel);
        OutdoorMarkRandomCells(ptDrlgLevel, sgcMarkedCells);
        sRotate(ptDrlgLevel, sDesertPieces44, 0);
        sRotate(ptDrlgLevel, sDesertPieces44b, 1);
        sRotate(ptDrlgLevel, sDesertPieces44b, 1);
        return 1;
    case LEVEL_SUNSCAR_CANYON:
        // This level gets its exit and nothing more: no substitutions and no scattered pieces.
        return sDesertPlaceExit(ptDrlgLevel);
    case LEVEL_MIRAGE_SEA:
        // No exit is placed in this case, so it cannot fail.
        sDesertPlaceLevel46(ptDrlgLevel);
        sDesertSubstitutions(ptDrlgLevel);
        OutdoorMarkRandomCells(ptDrlgLevel, sgcMarkedCells);
        sRotate(ptDrlgLevel, sDesertPieces46, 0);
        sRotate(ptDrlgLevel, sDesertPieces46b, 1);
        return 1;
    default:
        return 1;
    }
}

} // namespace

// Passes on 0 when the exit found no place, so the caller can tell an unfinished level from a
// complete one.
BOOL DesertGenerateLevel(SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel);
    return sAddTheExitsAndStuff(ptDrlgLevel);
}
