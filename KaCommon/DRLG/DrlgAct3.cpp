// The outdoor levels of act index 3: borders, the entrance piece the act
// layout asks for, grid substitutions and scattered set pieces; level 108 is
// a fixed five-by-five arrangement of presets.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgOutdoorActs.h"

namespace
{

// Cells between neighbouring entries: indexes 0 to 4 land on cells 0, 3, 6, 9 and 12.
constexpr int32_t sgcArrangementStep = 3;

// Indexed [nY][nX], so the rows read as they lie on the level: 862 at [2][2] goes to cell (6, 6).
constexpr std::array<std::array<int32_t, 5>, 5> sgnAct3Level108 = {{
    {836, 836, 836, 836, 836},
    {836, 836, 861, 836, 836},
    {836, 858, 862, 859, 836},
    {836, 836, 860, 836, 836},
    {836, 836, 857, 836, 836},
}};

struct SACT3PIECES
{
    LEVELID eLevel;
    // First of five consecutive presets, nA to nA + 4.
    int32_t nA;
    // First of four consecutive presets; two rows of the table share 832 to 835.
    int32_t nB;
};

constexpr std::array<SACT3PIECES, 3> sgnAct3Pieces = {
    {{LEVEL_CINDER_PLAINS, 812, 828}, {LEVEL_SLAG_VALLEY, 817, 832}, {LEVEL_RIVER_OF_ASH, 823, 832}}};

// The result of each placement is dropped, so a piece that finds no place does not stop the later
// ones.
void sRandom(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, int32_t nTimes = 1)
{
    for (int32_t i = 0; i < nTimes; ++i)
    {
        OutdoorPlacePresetRandom(ptDrlgLevel, nPreset, -1, 0, 15);
    }
}

void sPlaceArrangement(SDRLGLEVEL* ptDrlgLevel)
{
    for (int32_t nY = 0; nY < static_cast<int32_t>(sgnAct3Level108.size()); ++nY)
    {
        for (int32_t nX = 0; nX < static_cast<int32_t>(sgnAct3Level108[0].size()); ++nX)
        {
            OutdoorPlacePreset(ptDrlgLevel, sgcArrangementStep * nX, sgcArrangementStep * nY,
                               sgnAct3Level108[static_cast<size_t>(nY)][static_cast<size_t>(nX)], -1, 0);
        }
    }
}

void sPlacePieces(SDRLGLEVEL* ptDrlgLevel, const SACT3PIECES& tPieces)
{
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    // The two flags are tested separately: with both set, the entrance piece is placed twice, at
    // (0, 1) and (0, 4).
    if ((ptOutdoor->dwFlags & 0x400000) != 0)
    {
        OutdoorPlacePreset(ptDrlgLevel, 0, 1, PRESET_ASH_ENTRANCE, -1, 0);
    }
    if ((ptOutdoor->dwFlags & 0x800000) != 0)
    {
        OutdoorPlacePreset(ptDrlgLevel, 0, 4, PRESET_ASH_ENTRANCE, -1, 0);
    }
    for (int32_t nKind = 1; nKind <= 3; ++nKind)
    {
        OutdoorApplyGridSubst(ptDrlgLevel, nKind, PRESET_MESA_ROCK_BORDER_0);
    }
    if (ptDrlgLevel->eLevelId == LEVEL_RIVER_OF_ASH)
    {
        sRandom(ptDrlgLevel, PRESET_ASH_RIVER_PIECE);
    }
    const int32_t nA = tPieces.nA;
    const int32_t nB = tPieces.nB;
    // For nA 812 this asks for 812 once, 813 to 815 twice each and 816 four times; for nB 828, 828
    // once, 829 and 830 twice and 831 four times, 20 requests in all.
    sRandom(ptDrlgLevel, nA);
    sRandom(ptDrlgLevel, nA + 1, 2);
    sRandom(ptDrlgLevel, nA + 2, 2);
    sRandom(ptDrlgLevel, nA + 3, 2);
    if (ptDrlgLevel->eLevelId == LEVEL_SLAG_VALLEY)
    {
        sRandom(ptDrlgLevel, PRESET_ASH_SLAG_PIECE);
    }
    sRandom(ptDrlgLevel, nA + 4, 4);
    sRandom(ptDrlgLevel, nB);
    sRandom(ptDrlgLevel, nB + 1, 2);
    sRandom(ptDrlgLevel, nB + 2, 2);
    sRandom(ptDrlgLevel, nB + 3, 4);
}

} // namespace

void OutdoorAct3Generate(SDRLGLEVEL* ptDrlgLevel)
{
    OutdoorMarkExits(ptDrlgLevel);
    // The fixed arrangement returns before the borders are drawn and gets no substitutions.
    if (ptDrlgLevel->eLevelId == LEVEL_ASH_THRONE)
    {
        sPlaceArrangement(ptDrlgLevel);
        return;
    }
    OutdoorDrawBorders(ptDrlgLevel);
    // A level without a row keeps just its exits and borders.
    for (const SACT3PIECES& tPieces : sgnAct3Pieces)
    {
        if (tPieces.eLevel == ptDrlgLevel->eLevelId)
        {
            sPlacePieces(ptDrlgLevel, tPieces);
        }
    }
}
