// The jungle of act index 2. When the act's outdoor levels are laid out,
// three equal pieces (levels 76 to 78) are placed beside one another on the
// town's smaller-y side and planned in blocks of 32 x 32 tiles: a two-column
// path through each piece, connection blocks where pieces meet and a few spur
// blocks off the paths; every block's passages give its lvlprest row. The
// plan stays with the levels across regeneration. The level generator turns
// the plan into presets and gives levels 79 to 83 their edges and pieces.
#include "KaCommon/DRLG/DrlgJungle.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgLayout.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int32_t sgcPieces = 3;
// No lvlprest row: nothing is placed for such a block.
constexpr int32_t sgcPresetNone = 0;
// The path rows follow the jungle block by their passages (1 to 15); the
// spur rows follow the exit (the row of level 78 beside level 79), which
// follows the entrance (the row of level 76 beside the town).

// Directions: 0 up (smaller y), 1 down, 2 right (larger x), 3 left; the
// opposite of d is d ^ 1.
constexpr int32_t sgcRowStep[4] = {-1, 1, 0, 0};
constexpr int32_t sgcColStep[4] = {0, 0, 1, -1};
// Passage bits by direction: up 8, down 4, right 2, left 1. They fill the low four bits of a
// block's openings.
constexpr int32_t sgcPathBit[4] = {0x8, 0x4, 0x2, 0x1};
// The path bits shifted left by four, so one number holds both kinds: 0x1C is a path running up
// and down with a spur to the left.
constexpr int32_t sgcSpurBit[4] = {0x80, 0x40, 0x20, 0x10};

// Rows: path passages 1..15; columns: the spur passage left, right, down, up.
constexpr int32_t sgnJunglePathSpur[16][4] = {
    {0, 0, 0, 0},       {0, 545, 546, 547}, {548, 0, 549, 550}, {0, 0, 551, 552},
    {553, 554, 0, 555}, {0, 556, 0, 557},   {558, 0, 0, 559},   {0, 0, 0, 560},
    {561, 562, 563, 0}, {0, 564, 565, 0},   {566, 0, 567, 0},   {0, 0, 568, 0},
    {569, 570, 0, 0},   {0, 571, 0, 0},     {572, 0, 0, 0},     {0, 0, 0, 0},
};
// By spur passages (1 left, 2 right, 4 down, 8 up).
constexpr int32_t sgnJungleSpur[16] = {0, 575, 576, 577, 578, 579, 580, 0, 581, 582, 583, 0, 584, 0, 0, 0};
// File indices of a level's first, second and third spur block.
constexpr int32_t sgnJungleFilePerms[6 * 3] = {0, 1, 2, 1, 0, 2, 0, 2, 1, 1, 2, 0, 2, 0, 1, 2, 1, 0};

// One of the three equal pieces while the act is laid out. nSide tells where it sits against its
// base piece, and anBranches lists the pieces attached to it by their index in the array. The
// block position is the piece's corner in the layout grids. pnDefs stays null when no plan was
// made; otherwise it passes to the level in sStorePieces.
struct SJUNGLEPIECE
{
    SDRLGRECT tRect;
    int32_t nSide;
    int32_t nBranch;
    int32_t nBase; // -1 for the first piece
    int32_t anBranches[JUNGLE_MAX_ATTACH];
    int32_t nBlockX;
    int32_t nBlockY;
    int32_t* pnDefs;
    int32_t nSpecials;
};

// The four layout grids, W x H each, from the act's pool.
struct SJUNGLEGRIDS
{
    int32_t nW;
    int32_t nH;
    // Piece index plus one, so that 0 means a block of no piece.
    int32_t* pnOwner;
    // Position along the path, from 100, 200 or 300 up by piece; 0 off the path.
    int32_t* pnOrder;
    // 1 for a block that connects to another piece, 2 for a spur block, 0 for neither.
    int32_t* pnMark;
    // Path bits low and spur bits above them; sDefinitions replaces them with lvlprest rows in
    // place.
    int32_t* pnOpen;

    bool Inside(int32_t nRow, int32_t nCol) const { return nRow >= 0 && nRow < nH && nCol >= 0 && nCol < nW; }
    // Row comes first here and in Inside, the reverse of the x, y order of the cell grids.
    int32_t At(int32_t nRow, int32_t nCol) const { return nRow * nW + nCol; }
};

void sReportAct(const SDRLG* ptDrlg, const char* szWhat, int nLine)
{
    char szText[256];
    std::snprintf(szText, sizeof(szText), "Jungle of act %d (act seed 0x%08X): %s", ptDrlg->bAct,
                  ptDrlg->dwActSeed, szWhat);
    PaluAssertWarn(szText, __FILE__, nLine);
}

void sReportLevel(const SDRLGLEVEL* ptDrlgLevel, const char* szWhat, int nLine)
{
    char szText[256];
    std::snprintf(szText, sizeof(szText), "Level %d (act seed base 0x%08X): %s",
                  static_cast<int>(ptDrlgLevel->eLevelId), ptDrlgLevel->ptDrlg->dwLevelSeedBase, szWhat);
    PaluAssertWarn(szText, __FILE__, nLine);
}

// All three pieces take the size of level 76's row, which is what lets one set of blocks fit them
// all. A difficulty beyond the table reads entry 0.
void sPieceSize(const SDRLG* ptDrlg, int32_t* pnW, int32_t* pnH)
{
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(LEVEL_QUAY_ROAD);
    PALU_ASSERT(ptDef);
    const int32_t nDifficulty = ptDrlg->bDifficulty < NUM_DIFFICULTIES ? ptDrlg->bDifficulty : 0;
    *pnW = ptDef->nSizeX[nDifficulty];
    *pnH = ptDef->nSizeY[nDifficulty];
}

// Side 0 lies straight above the base. Odd sides lie to its left and even ones to its right, moved
// up by a third of the height for 1 and 2 and by two thirds for 3 and 4: at a height of 192 tiles
// that is 64 and 128. Each of the five sides moves the piece towards smaller y, on which the
// bounds and the sorting of the pieces rely.
void sJunglePlaceBeside(const SDRLGRECT& tBase, SJUNGLEPIECE* ptOut, int32_t nSide, int32_t nW, int32_t nH)
{
    switch (nSide)
    {
    case 0:
        ptOut->tRect = SDRLGRECT{tBase.nX, tBase.nY - nH, nW, nH};
        break;
    case 1:
        ptOut->tRect = SDRLGRECT{tBase.nX - nW, tBase.nY - nH / 3, nW, nH};
        break;
    case 2:
        ptOut->tRect = SDRLGRECT{tBase.nX + nW, tBase.nY - nH / 3, nW, nH};
        break;
    case 3:
        ptOut->tRect = SDRLGRECT{tBase.nX - nW, tBase.nY - 2 * nH / 3, nW, nH};
        break;
    case 4:
        ptOut->tRect = SDRLGRECT{tBase.nX + nW, tBase.nY - 2 * nH / 3, nW, nH};
        break;
    default:
        ptOut->tRect = SDRLGRECT{tBase.nX, tBase.nY, nW, nH};
        break;
    }
    ptOut->nSide = nSide;
}

// Step b of a pass: the path of piece k with its connection and spur marks.
bool sPlacePath(SSEED* ptSeed, SJUNGLEGRIDS& tGrids, const SJUNGLEPIECE* ptPieces, int32_t k)
{
    const SJUNGLEPIECE& tPiece = ptPieces[k];
    const int32_t nBx = tPiece.nBlockX;
    const int32_t nBy = tPiece.nBlockY;
    const int32_t nBottom = nBy + JUNGLE_PIECE_BLOCKS_Y - 1;
    // The first piece draws its starting column. The others start in the column that touches their
    // base: a piece on the left (odd side) in its right column 1, one on the right or above in
    // column 0.
    const int32_t nColumn = k == 0 ? static_cast<int32_t>(SeedNextRandom(ptSeed) & 1) : (tPiece.nSide & 1);
    int32_t n = 0;
    for (int32_t nAttempt = 0;; ++nAttempt)
    {
        if (nAttempt == JUNGLE_MAX_TRIES)
        {
            return false;
        }
        // Wipes what a failed attempt left in this piece's blocks. Blocks of pieces already placed
        // keep their paths.
        for (int32_t nRow = nBy; nRow <= nBottom; ++nRow)
        {
            for (int32_t nCol = nBx; nCol < nBx + JUNGLE_PIECE_BLOCKS_X; ++nCol)
            {
                const int32_t i = tGrids.At(nRow, nCol);
                tGrids.pnOwner[i] = k + 1;
                tGrids.pnOrder[i] = tGrids.pnMark[i] = tGrids.pnOpen[i] = 0;
            }
        }
        n = 0;
        // The bottom row of an attached piece is where it meets its base: the path block there is
        // the connection, and the block beside it is a spur from the start. n counts the spur
        // blocks of the piece.
        if (k != 0)
        {
            tGrids.pnMark[tGrids.At(nBottom, nBx + nColumn)] = 1;
            tGrids.pnMark[tGrids.At(nBottom, nBx + 1 - nColumn)] = 2;
            n = 1;
        }
        for (int32_t b = 0; b < tPiece.nBranch; ++b)
        {
            // The rows of the base that the bottom row of the attached piece lies beside, by side.
            // With pieces six blocks high, a shift of a third gives 2 * 6 / 3 - 1 = 3 and a shift
            // of two thirds gives 6 / 3 - 1 = 1. They must change together with
            // sJunglePlaceBeside.
            static constexpr int32_t anRow[5] = {0, 3, 3, 1, 1};
            static constexpr int32_t anCol[5] = {0, 0, 1, 0, 1};
            const int32_t nSide = ptPieces[tPiece.anBranches[b]].nSide;
            if (nSide >= 0 && nSide < 5)
            {
                tGrids.pnMark[tGrids.At(nBy + anRow[nSide], nBx + anCol[nSide])] = 1;
            }
        }
        int32_t nRow = nBottom;
        int32_t c = nColumn;
        // Starting a hundred apart keeps the numbers of neighbouring pieces from differing by one,
        // which sPassages would read as a path step.
        int32_t nStep = (k + 1) * 100;
        int32_t m = 0;
        while (nRow >= nBy)
        {
            tGrids.pnOrder[tGrids.At(nRow, nBx + c)] = nStep++;
            // One time in three the path changes column within the row. m restarts at 0 so that it
            // cannot turn straight back, and the top row is left without a turn. The draw comes
            // last in the test: putting it earlier would take more random numbers and change
            // everything drawn after it.
            if (m != 0 && nRow != nBy && SeedNextRandom(ptSeed) % 3 == 0)
            {
                m = 0;
                c = 1 - c;
                continue;
            }
            ++m;
            const int32_t nOther = tGrids.At(nRow, nBx + 1 - c);
            // From the second block of a straight stretch the block beside the path is unused and
            // can become a spur. Connection blocks keep their mark. Grid row 1 is the top row of
            // the uppermost piece, where the exit goes, so it gets no spurs.
            if (m >= 2 && nRow > 1 && tGrids.pnMark[nOther] == 0)
            {
                tGrids.pnMark[nOther] = 2;
                ++n;
            }
            --nRow;
        }
        // With fewer than two spur blocks the path is drawn again, from the same starting column.
        if (n >= 2)
        {
            break;
        }
    }
    // Removes randomly picked spur blocks until three are left, as many as a row of
    // sgnJungleFilePerms can number.
    while (n > 3)
    {
        auto r = static_cast<int32_t>(SeedRandomRange(ptSeed, n));
        for (int32_t nRow = nBy; nRow <= nBottom && r >= 0; ++nRow)
        {
            for (int32_t nCol = nBx; nCol < nBx + JUNGLE_PIECE_BLOCKS_X && r >= 0; ++nCol)
            {
                int32_t& nMark = tGrids.pnMark[tGrids.At(nRow, nCol)];
                // r counts down over the spur blocks in reading order: with r = 1 the first one
                // lowers it to 0 and the second is cleared. r is then -1, which ends both loops.
                if (nMark == 2 && r-- == 0)
                {
                    nMark = 0;
                }
            }
        }
        --n;
    }
    return true;
}

// Step c: path and connection passages, without draws.
void sPassages(SJUNGLEGRIDS& tGrids)
{
    for (int32_t nRow = 0; nRow < tGrids.nH; ++nRow)
    {
        for (int32_t nCol = 0; nCol < tGrids.nW; ++nCol)
        {
            const int32_t i = tGrids.At(nRow, nCol);
            int32_t f = 0;
            // A connection block opens towards the neighbouring path block of its own piece with
            // the lowest number, the one nearest the path's start. This links it even when the
            // path passes beside it.
            if (tGrids.pnMark[i] == 1)
            {
                int32_t nBest = -1;
                for (int32_t d = 0; d < 4; ++d)
                {
                    const int32_t nR = nRow + sgcRowStep[d];
                    const int32_t nC = nCol + sgcColStep[d];
                    if (!tGrids.Inside(nR, nC))
                    {
                        continue;
                    }
                    const int32_t j = tGrids.At(nR, nC);
                    if (tGrids.pnOwner[j] == tGrids.pnOwner[i] && tGrids.pnOrder[j] != 0 &&
                        (nBest < 0 ||
                         tGrids.pnOrder[j] <
                             tGrids.pnOrder[tGrids.At(nRow + sgcRowStep[nBest], nCol + sgcColStep[nBest])]))
                    {
                        nBest = d;
                    }
                }
                if (nBest >= 0)
                {
                    f = sgcPathBit[nBest];
                    // The passage is written into the neighbour from its side too, since a passage
                    // needs both blocks open. The scan may reach that neighbour before or after
                    // this block, hence the or here and at the end of the loop.
                    tGrids.pnOpen[tGrids.At(nRow + sgcRowStep[nBest], nCol + sgcColStep[nBest])] |=
                        sgcPathBit[nBest ^ 1];
                }
                for (int32_t d = 0; d < 4; ++d)
                {
                    const int32_t nR = nRow + sgcRowStep[d];
                    const int32_t nC = nCol + sgcColStep[d];
                    // Two connection blocks of different pieces that touch are opened towards each
                    // other; each sets its own bit when the scan reaches it.
                    if (tGrids.Inside(nR, nC) && tGrids.pnMark[tGrids.At(nR, nC)] == 1 &&
                        tGrids.pnOwner[tGrids.At(nR, nC)] != tGrids.pnOwner[i])
                    {
                        f |= sgcPathBit[d];
                    }
                }
            }
            if (tGrids.pnOrder[i] != 0)
            {
                for (int32_t d = 0; d < 4; ++d)
                {
                    const int32_t nR = nRow + sgcRowStep[d];
                    const int32_t nC = nCol + sgcColStep[d];
                    if (tGrids.Inside(nR, nC))
                    {
                        const int32_t nDiff = tGrids.pnOrder[tGrids.At(nR, nC)] - tGrids.pnOrder[i];
                        // Numbers that differ by one are consecutive steps of the path, such as
                        // 103 and 104. Path blocks that merely touch, such as 103 and 106, stay
                        // closed to each other.
                        if (nDiff == 1 || nDiff == -1)
                        {
                            f |= sgcPathBit[d];
                        }
                    }
                }
            }
            tGrids.pnOpen[i] |= f;
        }
    }
}

// The first neighbour in directions (nFrom + t) & 3 that the test accepts, or -1.
template <typename TEST>
int32_t sFirstNeighbour(const SJUNGLEGRIDS& tGrids, int32_t nRow, int32_t nCol, uint32_t nFrom, TEST&& fnTest)
{
    for (uint32_t t = 0; t < 4; ++t)
    {
        // Wraps around: from 3 the order is 3, 0, 1, 2.
        const auto d = static_cast<int32_t>((nFrom + t) & 3);
        const int32_t nR = nRow + sgcRowStep[d];
        const int32_t nC = nCol + sgcColStep[d];
        // The bounds are tested first, so the test function gets indices inside the grid.
        if (tGrids.Inside(nR, nC) && fnTest(tGrids.At(nR, nC), d))
        {
            return d;
        }
    }
    return -1;
}

// Step d: the spur passages; false when a spur block has no path block of
// its own piece beside it (the pass starts again).
bool sSpurs(SSEED* ptSeed, SJUNGLEGRIDS& tGrids)
{
    // 1 to 14 means path passages on some but not all four sides and no spur yet, since spur bits
    // start at 16. A path block that already has a spur is thus passed over, which fits the
    // table's single spur per path block.
    const auto fnOpenPath = [&tGrids](int32_t j) { return tGrids.pnOpen[j] >= 1 && tGrids.pnOpen[j] <= 14; };
    for (int32_t nRow = 0; nRow < tGrids.nH; ++nRow)
    {
        for (int32_t nCol = 0; nCol < tGrids.nW; ++nCol)
        {
            // Drawn for each block, spur or not. Moving it below the test would shift all later
            // draws and give a different jungle for the same seed.
            const uint32_t dwF = SeedNextRandom(ptSeed) & 3;
            const int32_t i = tGrids.At(nRow, nCol);
            if (tGrids.pnMark[i] != 2)
            {
                continue;
            }
            const int32_t nOwner = tGrids.pnOwner[i];
            // May already hold passages that spur blocks earlier in the scan opened towards this
            // one.
            int32_t g = tGrids.pnOpen[i];
            const bool bWasClosed = g == 0;
            int32_t d = sFirstNeighbour(tGrids, nRow, nCol, dwF,
                                        [&](int32_t j, int32_t)
                                        { return tGrids.pnOwner[j] == nOwner && fnOpenPath(j); });
            if (d >= 0)
            {
                g |= sgcSpurBit[d];
            }
            // No passage from an earlier spur block and no path to join: the block would be cut
            // off, so the whole pass is given up.
            if (g == 0)
            {
                return false;
            }
            // Only a block that no earlier spur has opened may look for a second passage, first to
            // a spur block of another piece. Marks are cleared once a block is done, so that finds
            // blocks still to come in the scan.
            if (bWasClosed)
            {
                d = sFirstNeighbour(tGrids, nRow, nCol, dwF,
                                    [&](int32_t j, int32_t)
                                    { return tGrids.pnOwner[j] != nOwner && tGrids.pnMark[j] == 2; });
                if (d >= 0)
                {
                    g |= sgcSpurBit[d];
                }
                // Both draws are taken before it is known whether they are needed, so their number
                // does not depend on the neighbours found.
                const uint32_t dwO = SeedNextRandom(ptSeed) & 1;
                const uint32_t dwS = SeedNextRandom(ptSeed) & 3;
                if (dwO == 1 && d < 0)
                {
                    // This time the path block may belong to any piece. The direction test is
                    // needed because the first passage is not yet written into its neighbour,
                    // which would otherwise be accepted again.
                    d = sFirstNeighbour(tGrids, nRow, nCol, dwS,
                                        [&](int32_t j, int32_t e)
                                        { return fnOpenPath(j) && (g & sgcSpurBit[e]) == 0; });
                    if (d >= 0)
                    {
                        g |= sgcSpurBit[d];
                    }
                }
            }
            // Mirrors the passages into the neighbours. From here on a joined path block has a
            // value above 14 and takes no further spur.
            for (int32_t e = 0; e < 4; ++e)
            {
                const int32_t nR = nRow + sgcRowStep[e];
                const int32_t nC = nCol + sgcColStep[e];
                if ((g & sgcSpurBit[e]) != 0 && tGrids.Inside(nR, nC))
                {
                    tGrids.pnOpen[tGrids.At(nR, nC)] |= sgcSpurBit[e ^ 1];
                }
            }
            tGrids.pnMark[i] = 0;
            tGrids.pnOpen[i] = g;
        }
    }
    return true;
}

// The column of sgnJunglePathSpur for one spur passage, -1 for none or more.
int32_t sSpurColumn(int32_t s)
{
    // Takes the spur bits shifted down to 1, 2, 4 or 8, for left, right, down and up. The table
    // has no column for two spurs on one path block.
    switch (s)
    {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return -1;
    }
}

// Step e: every block's openings become its lvlprest row.
void sDefinitions(const SDRLG* ptDrlg, SJUNGLEGRIDS& tGrids)
{
    // Splits the openings into path bits and spur bits and picks the table by which are present.
    // 0x1C gives 12 and 1, so row 12, column 0: preset 569. 0x30 has no path bits and gives
    // sgnJungleSpur[3], preset 577.
    for (int32_t i = 0; i < tGrids.nW * tGrids.nH; ++i)
    {
        const int32_t nOpen = tGrids.pnOpen[i];
        const int32_t m = nOpen & 0xF;
        const int32_t s = (nOpen >> 4) & 0xF;
        int32_t nDef = 0;
        if (m != 0 && s == 0)
        {
            nDef = PRESET_JUNGLE_BLOCK + m;
        }
        else if (m != 0)
        {
            const int32_t nColumn = sSpurColumn(s);
            nDef = nColumn >= 0 ? sgnJunglePathSpur[m][nColumn] : sgcPresetNone;
        }
        else if (s != 0)
        {
            nDef = sgnJungleSpur[s];
        }
        // An open block whose combination has no row is reported and stays empty; closed blocks
        // are empty without a report.
        if (nOpen != 0 && nDef == sgcPresetNone)
        {
            sReportAct(ptDrlg, "nPDef != PRESET_DEF_NONE", __LINE__);
        }
        tGrids.pnOpen[i] = nDef;
    }
}

// Steps 5 to 7: the plan of the three pieces into their definitions; false
// (reported) when a bound is reached.
bool sPlanBlocks(SDRLG* ptDrlg, SJUNGLEPIECE* ptPieces, int32_t nMinX, int32_t nMinY, int32_t nMaxX,
                 int32_t nMaxY)
{
    const HPALUPOOL hPool = ptDrlg->hPool;
    SJUNGLEGRIDS tGrids{};
    // Two more than the pieces span, which leaves an empty row or column on each side. A span of
    // 128 tiles gives 4 + 2 = 6 columns, with the pieces in 1 to 4.
    tGrids.nW = (nMaxX - nMinX) / JUNGLE_BLOCK_TILES + 2;
    tGrids.nH = (nMaxY - nMinY) / JUNGLE_BLOCK_TILES + 2;
    const auto nBytes = static_cast<size_t>(tGrids.nW) * static_cast<size_t>(tGrids.nH) * sizeof(int32_t);
    int32_t** const apnGrids[4] = {&tGrids.pnOwner, &tGrids.pnOrder, &tGrids.pnMark, &tGrids.pnOpen};
    for (int32_t** ppnGrid : apnGrids)
    {
        *ppnGrid = static_cast<int32_t*>(PaluAllocPoolMemory(hPool, nBytes, __FILE__, __LINE__));
        PALU_ASSERT(*ppnGrid);
    }
    for (int32_t k = 0; k < sgcPieces; ++k)
    {
        // The added 1 skips the empty margin, so the uppermost piece starts at row 1; sPlacePath
        // depends on that.
        ptPieces[k].nBlockX = (ptPieces[k].tRect.nX - nMinX) / JUNGLE_BLOCK_TILES + 1;
        ptPieces[k].nBlockY = (ptPieces[k].tRect.nY - nMinY) / JUNGLE_BLOCK_TILES + 1;
    }
    bool bDone = false;
    bool bPaths = true;
    // A pass that fails in sSpurs is planned anew from empty grids. The seed runs on, so the next
    // pass draws differently.
    for (int32_t nPass = 0; nPass < JUNGLE_MAX_TRIES && !bDone; ++nPass)
    {
        for (int32_t** ppnGrid : apnGrids)
        {
            std::fill(*ppnGrid, *ppnGrid + tGrids.nW * tGrids.nH, 0);
        }
        for (int32_t k = 0; k < sgcPieces && bPaths; ++k)
        {
            bPaths = sPlacePath(&ptDrlg->tSeed, tGrids, ptPieces, k);
        }
        // A path that fails has used up its own tries, so this ends the planning instead of
        // starting another pass.
        if (!bPaths)
        {
            sReportAct(ptDrlg, "a piece's path found too few spur blocks; the jungle gets exits only",
                       __LINE__);
            break;
        }
        sPassages(tGrids);
        bDone = sSpurs(&ptDrlg->tSeed, tGrids);
    }
    if (bDone)
    {
        sDefinitions(ptDrlg, tGrids);
        constexpr int32_t nBlocks = JUNGLE_PIECE_BLOCKS_X * JUNGLE_PIECE_BLOCKS_Y;
        for (int32_t k = 0; k < sgcPieces; ++k)
        {
            SJUNGLEPIECE& tPiece = ptPieces[k];
            // Allocated only for a finished plan. The block outlives this function and belongs to
            // the level after sStorePieces.
            tPiece.pnDefs = static_cast<int32_t*>(
                PaluAllocPoolMemory(hPool, nBlocks * sizeof(int32_t), __FILE__, __LINE__));
            PALU_ASSERT(tPiece.pnDefs);
            for (int32_t y = 0; y < JUNGLE_PIECE_BLOCKS_Y; ++y)
            {
                for (int32_t x = 0; x < JUNGLE_PIECE_BLOCKS_X; ++x)
                {
                    const int32_t nDef = tGrids.pnOpen[tGrids.At(tPiece.nBlockY + y, tPiece.nBlockX + x)];
                    tPiece.pnDefs[y * JUNGLE_PIECE_BLOCKS_X + x] = nDef;
                    // Counts the plain spur blocks, whose rows lie above the exit's; path blocks
                    // with a spur have lower rows. The count decides how many file orders the
                    // level may draw from.
                    tPiece.nSpecials += nDef > PRESET_JUNGLE_EXIT ? 1 : 0;
                }
            }
        }
    }
    else if (bPaths)
    {
        sReportAct(ptDrlg, "the block plan did not settle; the jungle gets exits only", __LINE__);
    }
    // The layout grids are working storage and go back to the pool whether or not the plan
    // succeeded.
    for (int32_t** ppnGrid : apnGrids)
    {
        PaluFreePoolMemory(hPool, *ppnGrid, __FILE__, __LINE__);
    }
    return bDone;
}

// Levels 76 to 78 by the pieces' y, largest first (equal y keeps the order).
SDRLGLEVEL* sStorePieces(SDRLG* ptDrlg, SJUNGLEPIECE* ptPieces)
{
    // Runs after the planning because the swaps make nBase and anBranches point at the wrong
    // pieces. The attached pieces lie further up than their bases, so the piece beside the town
    // stays first and becomes level 76.
    bool bSwapped = true;
    while (bSwapped)
    {
        bSwapped = false;
        for (int32_t k = 0; k + 1 < sgcPieces; ++k)
        {
            if (ptPieces[k + 1].tRect.nY > ptPieces[k].tRect.nY)
            {
                std::swap(ptPieces[k], ptPieces[k + 1]);
                bSwapped = true;
            }
        }
    }
    SDRLGLEVEL* ptLast = nullptr;
    for (int32_t k = 0; k < sgcPieces; ++k)
    {
        ptLast = DrlgGetLevel(ptDrlg, LEVEL_QUAY_ROAD + k);
        PALU_ASSERT(ptLast);
        // When the act is laid out again, the level still owns the plan from before; it is freed
        // before the new one takes its place.
        if (ptLast->pnJungleDefs != nullptr)
        {
            PaluFreePoolMemory(ptDrlg->hPool, ptLast->pnJungleDefs, __FILE__, __LINE__);
        }
        // May be null when no plan was made. The rectangle is set all the same, so the level has
        // its place.
        ptLast->pnJungleDefs = ptPieces[k].pnDefs;
        ptLast->nJungleSpecials = ptPieces[k].nSpecials;
        ptLast->tTileRect = ptPieces[k].tRect;
    }
    // Level 78, the piece with the smallest y.
    return ptLast;
}

// ---------------------------------------------------------------------------
// Generation
// ---------------------------------------------------------------------------

void sJunglePlaceDefs(SDRLGLEVEL* ptDrlgLevel)
{
    // Picks a row of sgnJungleFilePerms. With three spur blocks all six orders are open. With
    // fewer, only the first two rows are used, which swap files 0 and 1 and leave 2 in third
    // place. The draw is taken even when the level has no plan.
    const auto p =
        static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, ptDrlgLevel->nJungleSpecials == 3 ? 6 : 2));
    const int32_t* pnDefs = ptDrlgLevel->pnJungleDefs;
    if (pnDefs == nullptr)
    {
        sReportLevel(ptDrlgLevel, "ptDrlgLevel->pnJungleDefs", __LINE__);
        return;
    }
    // Levels 76, 77 and 78 have ten spur rows each: preset 575 becomes 585 in level 77 and 595 in
    // level 78.
    const int32_t nOffset = 10 * static_cast<int32_t>(ptDrlgLevel->eLevelId - LEVEL_QUAY_ROAD);
    constexpr int32_t nLast = JUNGLE_PIECE_BLOCKS_X * JUNGLE_PIECE_BLOCKS_Y - 1;
    int32_t nFileIndex = 0;
    int32_t j = 0;
    for (int32_t i = 0; i < JUNGLE_PIECE_BLOCKS_Y; ++i)
    {
        // The entrance is one preset for the whole bottom row and replaces both blocks planned
        // there. Its file depends on the right block: 1 when that is empty, else 0. j still moves
        // on by a row so that it keeps step with i.
        if (ptDrlgLevel->eLevelId == LEVEL_QUAY_ROAD && i == JUNGLE_PIECE_BLOCKS_Y - 1)
        {
            OutdoorPlacePreset(ptDrlgLevel, 0, 4 * i, PRESET_JUNGLE_ENTRANCE, pnDefs[nLast] == 0 ? 1 : 0, 0);
            j += JUNGLE_PIECE_BLOCKS_X;
            continue;
        }
        // The exit replaces the top row of level 78 in the same way; pnDefs[1] is the right block
        // of that row.
        if (ptDrlgLevel->eLevelId == LEVEL_QUAY_ROAD + 2 && i == 0)
        {
            OutdoorPlacePreset(ptDrlgLevel, 0, 0, PRESET_JUNGLE_EXIT, pnDefs[1] == 0 ? 1 : 0, 0);
            j += JUNGLE_PIECE_BLOCKS_X;
            continue;
        }
        for (int32_t b = 0; b < JUNGLE_PIECE_BLOCKS_X; ++b, ++j)
        {
            int32_t nDef = pnDefs[j];
            int32_t nFile = -1;
            // Only plain spur blocks have files assigned and rows per level; path blocks keep the
            // row from the plan and pass -1 as file.
            if (nDef > PRESET_JUNGLE_EXIT)
            {
                // A fourth spur block would read past the permutations: it
                // takes the level's file cycle instead.
                if (nFileIndex >= 3)
                {
                    sReportLevel(ptDrlgLevel, "nFileIndex < 3", __LINE__);
                }
                else
                {
                    nFile = sgnJungleFilePerms[p * 3 + nFileIndex];
                }
                nDef += nOffset;
                ++nFileIndex;
            }
            if (nDef != 0)
            {
                // A block is 4 cells wide and high, so the block in column 1 of row 2 goes to cell
                // (4, 8).
                OutdoorPlacePreset(ptDrlgLevel, 4 * b, 4 * i, nDef, nFile, 0);
            }
        }
    }
}

// The side edges and corners of an upper level.
struct SJUNGLESIDES
{
    // Filled by position in the edge functions, so the order of the fields matters: right comes
    // before left. The corner names give x first, then y, with W and H for the last column and
    // row.
    int32_t nRight, nLeft;
    int32_t nCorner00, nCornerW0, nCorner0H, nCornerWH;
};

// One edge row: with bWide the gate sits at the middle column and takes two
// cells, else it sits at nGateColumn.
void sEdgeRow(SDRLGLEVEL* ptDrlgLevel, int32_t nY, int32_t nLast, int32_t nPlain, int32_t nGate, bool bWide,
              int32_t nGateColumn)
{
    // Starts at 1 and stops before nLast because sEdgeSides places the corners.
    for (int32_t nX = 1; nX < nLast; ++nX)
    {
        if (bWide && nX == nLast / 2)
        {
            OutdoorPlacePreset(ptDrlgLevel, nX, nY, nGate, -1, 0);
            // Together with the loop's own step this skips the gate's second cell. With nLast = 7
            // the gate stands at 3 and plain pieces at 1, 2, 5 and 6.
            ++nX;
            continue;
        }
        OutdoorPlacePreset(ptDrlgLevel, nX, nY, !bWide && nX == nGateColumn ? nGate : nPlain, -1, 0);
    }
}

// nW and nH are the last column and row, not sizes, so the sides run from 1 to nH - 1 and the
// corners complete the frame.
void sEdgeSides(SDRLGLEVEL* ptDrlgLevel, const SJUNGLESIDES& tEdges, int32_t nW, int32_t nH)
{
    for (int32_t nY = 1; nY < nH; ++nY)
    {
        OutdoorPlacePreset(ptDrlgLevel, nW, nY, tEdges.nRight, -1, 0);
        OutdoorPlacePreset(ptDrlgLevel, 0, nY, tEdges.nLeft, -1, 0);
    }
    OutdoorPlacePreset(ptDrlgLevel, 0, 0, tEdges.nCorner00, -1, 0);
    OutdoorPlacePreset(ptDrlgLevel, nW, 0, tEdges.nCornerW0, -1, 0);
    OutdoorPlacePreset(ptDrlgLevel, 0, nH, tEdges.nCorner0H, -1, 0);
    OutdoorPlacePreset(ptDrlgLevel, nW, nH, tEdges.nCornerWH, -1, 0);
}

void sJungleEdges79(SDRLGLEVEL* ptDrlgLevel, int32_t nW, int32_t nH)
{
    // The upper gate stands in column 1 or nW - 1 by the act's choice. sJungleEdges80 works out
    // its lower gate column by the same rule, so a change here must be made there too.
    const int32_t t = ptDrlgLevel->ptDrlg->bActChoice ? 1 : nW - 1;
    sEdgeRow(ptDrlgLevel, 0, nW, 605, 613, false, t);
    // The column argument has no effect for a wide gate, which stands in the middle.
    sEdgeRow(ptDrlgLevel, nH, nW, 606, 614, true, 0);
    sEdgeSides(ptDrlgLevel, {607, 608, 610, 609, 612, 611}, nW, nH);
}

void sJungleEdges80(SDRLGLEVEL* ptDrlgLevel, int32_t nW, int32_t nH)
{
    const BOOL bChoice = ptDrlgLevel->ptDrlg->bActChoice;
    // t is the upper gate column and follows the same rule as the lower gate of sJungleEdges81; u
    // is the lower one and follows the upper gate of sJungleEdges79. The two lie at opposite ends
    // of the level.
    const int32_t t = bChoice ? nW - 1 : 1;
    const int32_t u = bChoice ? 1 : nW - 1;
    for (int32_t nX = 1; nX < nW; ++nX)
    {
        OutdoorPlacePreset(ptDrlgLevel, nX, 0, nX == t ? 627 : 619, -1, 0);
        OutdoorPlacePreset(ptDrlgLevel, nX, nH, nX == u ? 628 : 620, -1, 0);
    }
    sEdgeSides(ptDrlgLevel, {621, 622, 624, 623, 626, 625}, nW, nH);
}

void sJungleEdges81(SDRLGLEVEL* ptDrlgLevel, int32_t nW, int32_t nH)
{
    const int32_t u = ptDrlgLevel->ptDrlg->bActChoice ? nW - 1 : 1;
    sEdgeRow(ptDrlgLevel, 0, nW, 636, 644, true, 0);
    sEdgeRow(ptDrlgLevel, nH, nW, 637, 645, false, u);
    sEdgeSides(ptDrlgLevel, {638, 639, 641, 640, 643, 642}, nW, nH);
}

// Tries the cells in random order and places a preset from nLow to nHigh, both included, wherever
// one fits. A positive nCount stops it after that many; with 0 it goes through all cells. Fewer
// than nCount may be placed when room runs out.
void sJungleScatter(SDRLGLEVEL* ptDrlgLevel, int32_t nLow, int32_t nHigh, int32_t nCount)
{
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    const int32_t nW = ptOutdoor->nWidth;
    const int32_t nCells = nW * ptOutdoor->nHeight;
    if (nCells <= 0)
    {
        return;
    }
    // Kept between calls to save allocations. It still holds the previous call's shuffled order,
    // so it has to be filled again below.
    thread_local std::vector<int32_t> s_vCells;
    s_vCells.resize(static_cast<size_t>(nCells));
    for (int32_t i = 0; i < nCells; ++i)
    {
        s_vCells[static_cast<size_t>(i)] = i;
    }
    // Shuffles by swapping two drawn positions, once per cell. Swaps keep each cell in the list
    // exactly once, even when both draws are equal.
    for (int32_t i = 0; i < nCells; ++i)
    {
        const auto a = SeedRandomRange(&ptDrlgLevel->tSeed, nCells);
        const auto b = SeedRandomRange(&ptDrlgLevel->tSeed, nCells);
        std::swap(s_vCells[a], s_vCells[b]);
    }
    int32_t nPlaced = 0;
    for (int32_t i = 0; i < nCells; ++i)
    {
        // Cells are numbered row by row: in a level 8 cells wide, cell 19 is x = 3, y = 2.
        const int32_t nX = s_vCells[static_cast<size_t>(i)] % nW;
        const int32_t nY = s_vCells[static_cast<size_t>(i)] / nW;
        // Drawn anew for each cell, also when the preset then does not fit, so the draws used
        // depend on how far the loop gets.
        const int32_t nPreset =
            nLow + static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, nHigh - nLow + 1));
        if (OutdoorPresetFits(ptDrlgLevel, nX, nY, nPreset, 0, 15))
        {
            OutdoorPlacePreset(ptDrlgLevel, nX, nY, nPreset, -1, 0);
            ++nPlaced;
            if (nCount > 0 && nPlaced >= nCount)
            {
                return;
            }
        }
    }
}

void sRandom(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, int32_t nFile)
{
    OutdoorPlacePresetRandom(ptDrlgLevel, nPreset, nFile, 0, 15);
}

// Edges and fixed pieces go first, then the pieces at random places, and the scattering last.
// Scatter calls with count 0 take any cell their presets fit, so run earlier they could use up the
// room the single pieces need.
void sJunglePlaceUpper(SDRLGLEVEL* ptDrlgLevel)
{
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    const int32_t nW = ptOutdoor->nWidth - 1;
    const int32_t nH = ptOutdoor->nHeight - 1;
    // The mirror image of column 3: in a level 16 cells wide it is 12, as far from the last column
    // 15 as 3 is from 0. b does the same for rows.
    const int32_t a = ptOutdoor->nWidth - 4;
    const int32_t b = ptOutdoor->nHeight - 4;
    switch (ptDrlgLevel->eLevelId)
    {
    case LEVEL_THORNMAW_BRAKE:
        sJungleEdges79(ptDrlgLevel, nW, nH);
        sRandom(ptDrlgLevel, PRESET_JUNGLE_ALTAR, 0);
        sJungleScatter(ptDrlgLevel, 618, 618, 4);
        sJungleScatter(ptDrlgLevel, 616, 617, 0);
        sJungleScatter(ptDrlgLevel, 615, 615, 0);
        break;
    case LEVEL_DROWNED_RUINS:
        sJungleEdges80(ptDrlgLevel, nW, nH);
        OutdoorPlacePreset(ptDrlgLevel, 3, 3, PRESET_JUNGLE_GATE_PAIR, 0, 0);
        OutdoorPlacePreset(ptDrlgLevel, a, 3, PRESET_JUNGLE_GATE_PAIR, 1, 0);
        sRandom(ptDrlgLevel, PRESET_JUNGLE_SHRINE_PAIR, 0);
        sRandom(ptDrlgLevel, PRESET_JUNGLE_SHRINE_PAIR, 1);
        sRandom(ptDrlgLevel, PRESET_JUNGLE_ALTAR, 0);
        sJungleScatter(ptDrlgLevel, 635, 635, 4);
        sJungleScatter(ptDrlgLevel, 633, 634, 0);
        sJungleScatter(ptDrlgLevel, 632, 632, 0);
        break;
    case LEVEL_TEMPLE_STEPS:
        sJungleEdges81(ptDrlgLevel, nW, nH);
        OutdoorPlacePreset(ptDrlgLevel, 3, b, PRESET_JUNGLE_STAIR_PAIR, 0, 0);
        OutdoorPlacePreset(ptDrlgLevel, a, b, PRESET_JUNGLE_STAIR_PAIR, 1, 0);
        sRandom(ptDrlgLevel, PRESET_JUNGLE_IDOL_PAIR, 0);
        sRandom(ptDrlgLevel, PRESET_JUNGLE_IDOL_PAIR, 1);
        sRandom(ptDrlgLevel, PRESET_JUNGLE_ALTAR, 0);
        sJungleScatter(ptDrlgLevel, 651, 651, 4);
        sJungleScatter(ptDrlgLevel, 649, 650, 0);
        sJungleScatter(ptDrlgLevel, 648, 648, 0);
        break;
    case LEVEL_SILKSPINNER_HOLLOW:
        OutdoorPlacePreset(ptDrlgLevel, 0, 0, PRESET_JUNGLE_HOLLOW, 0, 0);
        break;
    // Levels 76 to 78 and 83 also come through here and get nothing; JungleGenerateLevel handles
    // them itself.
    default:
        break;
    }
}

void sJunglePlaceLevel83(SDRLGLEVEL* ptDrlgLevel)
{
    // Preset, x and y of the six pieces: three columns starting at 0, 2 and 6, in rows 0 and 4.
    static constexpr int32_t anPlaces[6][3] = {{653, 0, 0}, {654, 2, 0}, {655, 6, 0},
                                               {656, 0, 4}, {657, 2, 4}, {658, 6, 4}};
    for (const auto& anPlace : anPlaces)
    {
        OutdoorPlacePreset(ptDrlgLevel, anPlace[1], anPlace[2], anPlace[0], -1, 0);
    }
}

} // namespace

// Puts the first piece directly above the town and attaches each further one to a randomly chosen
// earlier piece, then plans the blocks and hands everything to levels 76 to 78. Returns level 78.
SDRLGLEVEL* DrlgPlaceJungleLevels(SDRLGLEVEL* ptTown)
{
    PALU_ASSERT(ptTown);
    SDRLG* ptDrlg = ptTown->ptDrlg;
    int32_t nW = 0;
    int32_t nH = 0;
    sPieceSize(ptDrlg, &nW, &nH);
    SJUNGLEPIECE atPieces[sgcPieces]{};
    sJunglePlaceBeside(ptTown->tTileRect, &atPieces[0], 0, nW, nH);
    atPieces[0].nBase = -1;
    int32_t nMinX = ptTown->tTileRect.nX;
    int32_t nMaxX = nMinX + nW;
    int32_t nMinY = ptTown->tTileRect.nY - nH;
    // Constant because no piece can reach below the first one, whose lower edge is the town's
    // upper edge.
    const int32_t nMaxY = ptTown->tTileRect.nY;
    bool bApart = true;
    for (int32_t i = 1; i < sgcPieces; ++i)
    {
        int32_t nBaseOn = 0;
        bApart = false;
        for (int32_t nTry = 0; nTry < JUNGLE_MAX_TRIES && !bApart; ++nTry)
        {
            // Drawn below i, so a piece can be based only on one already placed; the second piece
            // necessarily takes the first.
            nBaseOn = static_cast<int32_t>(SeedRandomRange(&ptDrlg->tSeed, i));
            const auto nSide = static_cast<int32_t>(SeedRandomRange(&ptDrlg->tSeed, 5));
            sJunglePlaceBeside(atPieces[nBaseOn].tRect, &atPieces[i], nSide, nW, nH);
            bApart = true;
            for (int32_t k = 0; k < i && bApart; ++k)
            {
                bApart = DrlgTestRectsApart(&atPieces[i].tRect, &atPieces[k].tRect, 0) != 0;
            }
        }
        // The rectangle of the last try is kept, so the level still gets a place.
        if (!bApart)
        {
            sReportAct(ptDrlg, "a jungle piece found no place apart from the others", __LINE__);
        }
        SJUNGLEPIECE& tBase = atPieces[nBaseOn];
        if (tBase.nBranch >= JUNGLE_MAX_ATTACH)
        {
            sReportAct(ptDrlg, "ptJungle[nBaseOn].nBranch <= JUNGLE_MAX_ATTACH", __LINE__);
        }
        else
        {
            // sPlacePath follows this index to the attached piece's side and marks the connection
            // block in the base. A piece left out here gets no such mark.
            tBase.anBranches[tBase.nBranch++] = i;
        }
        atPieces[i].nBase = nBaseOn;
        nMinX = std::min(nMinX, atPieces[i].tRect.nX);
        nMinY = std::min(nMinY, atPieces[i].tRect.nY);
        nMaxX = std::max(nMaxX, atPieces[i].tRect.nX + nW);
    }
    // Block positions come from dividing tile distances, so the spans have to be whole blocks. A
    // remainder is reported, but planning still goes on.
    if ((nMaxX - nMinX) % JUNGLE_BLOCK_TILES != 0)
    {
        sReportAct(ptDrlg, "(nMaxX - nMinX) % nPreset == 0", __LINE__);
    }
    if ((nMaxY - nMinY) % JUNGLE_BLOCK_TILES != 0)
    {
        sReportAct(ptDrlg, "(nMaxY - nMinY) % nPreset == 0", __LINE__);
    }
    // The path and spur tables are made for pieces of exactly this many blocks. Other sizes skip
    // the plan, and the levels get their rectangles without blocks.
    if (nW / JUNGLE_BLOCK_TILES != JUNGLE_PIECE_BLOCKS_X || nH / JUNGLE_BLOCK_TILES != JUNGLE_PIECE_BLOCKS_Y)
    {
        char szText[160];
        std::snprintf(szText, sizeof(szText),
                      "jungle pieces of %d x %d tiles are not %d x %d blocks; the jungle gets exits only", nW,
                      nH, JUNGLE_PIECE_BLOCKS_X, JUNGLE_PIECE_BLOCKS_Y);
        sReportAct(ptDrlg, szText, __LINE__);
    }
    else if (bApart)
    {
        sPlanBlocks(ptDrlg, atPieces, nMinX, nMinY, nMaxX, nMaxY);
    }
    return sStorePieces(ptDrlg, atPieces);
}

// Fills one level: the planned blocks for 76 to 78, edges and pieces for 79 to 82, six fixed
// pieces for 83. It answers 1 even when the plan is missing, which sJunglePlaceDefs reports.
BOOL JungleGenerateLevel(SDRLGLEVEL* ptDrlgLevel)
{
    PALU_ASSERT(ptDrlgLevel);
    OutdoorMarkExits(ptDrlgLevel);
    if (ptDrlgLevel->eLevelId >= LEVEL_QUAY_ROAD && ptDrlgLevel->eLevelId < LEVEL_QUAY_ROAD + sgcPieces)
    {
        sJunglePlaceDefs(ptDrlgLevel);
    }
    sJunglePlaceUpper(ptDrlgLevel);
    if (ptDrlgLevel->eLevelId == LEVEL_SERPENT_CAVE)
    {
        sJunglePlaceLevel83(ptDrlgLevel);
    }
    return 1;
}
