// The walk field: loading and checking the grid, field positions, stepping
// and the path test.
#include "KaCommon/DATATBLS/ExpField.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaHell/SRC/Archive/Archive.h"
#include "Platform/Palu/Palu.h"

namespace
{

// The one loaded grid, shared by the functions below. pbField and the five numbers are set
// together by DataTablesInitExpField and cleared together by DataTablesFreeExpField, so a null
// pbField goes with sizes of 0. The record owns pbField.
struct SEXPFIELD
{
    uint8_t* pbField; // W x H direction bytes, row by row (row stride W)
    int32_t nWidth;
    int32_t nHeight;
    // W x H, which also serves as the step limit of a walk.
    int32_t nSize;
    // Halves rounded down: a width of 5 gives 2, and so does a width of 4, which leaves two
    // columns left of the centre and one right of it.
    int32_t nHalfWidth;
    int32_t nHalfHeight;
};
SEXPFIELD sgtExpField = {};

// Column and row offsets indexed by the direction byte. Direction 1 gives (1, -1), one right and
// one up, since rows grow downward. The ninth entry, for EXPFIELD_CENTRE, is (0, 0), so stepping
// from the centre stays put. A byte above 8 would read past the end, hence the check of the cells
// at load.
constexpr std::array<int32_t, EXPFIELD_CENTRE + 1> sgcnStepX = {0, 1, 1, 1, 0, -1, -1, -1, 0};
constexpr std::array<int32_t, EXPFIELD_CENTRE + 1> sgcnStepY = {-1, -1, 0, 1, 1, 1, 0, -1, 0};

// Builds the value byte by byte from the highest down, so it depends neither on the machine's byte
// order nor on alignment; the header's offsets 2 and 6 need not be aligned for an int32. Bytes 05
// 01 00 00 give 0x105, which is 261. The shifts run on an unsigned value to keep the sign bit out
// of them.
int32_t sReadInt32(const uint8_t* pbBytes)
{
    uint32_t dwValue = 0;
    for (int nByte = 3; nByte >= 0; --nByte)
    {
        dwValue = (dwValue << 8) | pbBytes[nByte];
    }
    return static_cast<int32_t>(dwValue);
}

// The cell index under (x, y) with the grid's centre on the field position,
// or -1 outside the grid. In 64 bits, so that far points cannot wrap inside.
int64_t sCellIndex(const SFIELDPOS* ptField, int32_t nX, int32_t nY)
{
    // In a 5 x 3 grid the halves are 2 and 1. With the field position at (100, 50), the point
    // (101, 49) falls on column 101 - 100 + 2 = 3 and row 49 - 50 + 1 = 0, so its index is 3.
    const int64_t nColumn = static_cast<int64_t>(nX) - ptField->nX + sgtExpField.nHalfWidth;
    const int64_t nRow = static_cast<int64_t>(nY) - ptField->nY + sgtExpField.nHalfHeight;
    // Column and row are tested apart, because a column of -1 in row 1 would otherwise pass as the
    // last cell of row 0.
    if (sgtExpField.pbField == nullptr || nColumn < 0 || nRow < 0 || nColumn >= sgtExpField.nWidth ||
        nRow >= sgtExpField.nHeight)
    {
        return -1;
    }
    return nRow * sgtExpField.nWidth + nColumn;
}

// Reading outside the grid as the centre gives such a point a step of (0, 0) and ends its walk, so
// callers need no separate test for it.
uint8_t sCellAt(const SFIELDPOS* ptField, int32_t nX, int32_t nY)
{
    const int64_t nIndex = sCellIndex(ptField, nX, nY);
    return nIndex >= 0 ? sgtExpField.pbField[nIndex] : EXPFIELD_CENTRE;
}

// Unknown cells have not been followed yet, OnWalk cells belong to the walk in progress, and Ends
// cells are known to lead to an end. Centre cells stay Unknown, since the walk stops on them
// before marking.
enum class ECellWalk : uint8_t
{
    Unknown,
    OnWalk,
    Ends,
};

// Every walk of the grid must end: at the centre or off the grid. Each cell
// is followed once, so the check is linear in the grid.
bool sEveryWalkEnds(const uint8_t* pbCells, int32_t nWidth, int32_t nHeight)
{
    const size_t nCells = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    std::vector<ECellWalk> vState(nCells, ECellWalk::Unknown);
    std::vector<size_t> vWalk;
    for (size_t nStart = 0; nStart < nCells; ++nStart)
    {
        vWalk.clear();
        int64_t nCell = static_cast<int64_t>(nStart);
        // The walk stops off the grid, at the centre or on a cell already marked. The bytes index
        // the step tables here, so the caller must have refused those above 8 first.
        while (nCell >= 0 && vState[nCell] == ECellWalk::Unknown && pbCells[nCell] != EXPFIELD_CENTRE)
        {
            vState[nCell] = ECellWalk::OnWalk;
            vWalk.push_back(static_cast<size_t>(nCell));
            const int64_t nColumn = nCell % nWidth + sgcnStepX[pbCells[nCell]];
            const int64_t nRow = nCell / nWidth + sgcnStepY[pbCells[nCell]];
            nCell = nColumn < 0 || nRow < 0 || nColumn >= nWidth || nRow >= nHeight ? -1
                                                                                    : nRow * nWidth + nColumn;
        }
        // Meeting a cell of the same walk means a circle. In a 2 x 1 grid with bytes 2 and 6, cell
        // 0 leads to cell 1 and that back to cell 0, which is OnWalk, so the grid is refused.
        if (nCell >= 0 && vState[nCell] == ECellWalk::OnWalk)
        {
            return false;
        }
        // Without this change of state, a later walk joining this one would find OnWalk cells and
        // be taken for a circle.
        for (const size_t nVisited : vWalk)
        {
            vState[nVisited] = ECellWalk::Ends;
        }
    }
    return true;
}

const char* sCheckText(EXPFIELDCHECK eCheck)
{
    switch (eCheck)
    {
    case EXPFIELD_TOO_SHORT:
        return "shorter than its header";
    case EXPFIELD_BAD_SIZES:
        return "its width and height do not fit its size";
    case EXPFIELD_BAD_DIRECTION:
        return "a cell holds no direction";
    case EXPFIELD_LOOPS:
        return "a walk never reaches the centre";
    default:
        return "accepted";
    }
}

} // namespace

// The tests build on one another: the header must be present before its sizes are read, the sizes
// must match the image before the cells are read, and the cells must be in range before they are
// followed.
EXPFIELDCHECK DataTablesCheckExpField(const uint8_t* pbImage, uint32_t nSize)
{
    if (pbImage == nullptr || nSize < static_cast<uint32_t>(EXPFIELD_HEADER_SIZE))
    {
        return EXPFIELD_TOO_SHORT;
    }
    const int32_t nHeight = sReadInt32(pbImage + EXPFIELD_HEIGHT_OFFSET);
    const int32_t nWidth = sReadInt32(pbImage + EXPFIELD_WIDTH_OFFSET);
    // The signs are tested apart from the product, because -5 x -3 is 15 as well. A 5 x 3 grid
    // needs an image of exactly 10 + 15 = 25 bytes; the product is formed in 64 bits so that it
    // cannot wrap to a matching value.
    if (nWidth <= 0 || nHeight <= 0 ||
        static_cast<int64_t>(nWidth) * nHeight != static_cast<int64_t>(nSize) - EXPFIELD_HEADER_SIZE)
    {
        return EXPFIELD_BAD_SIZES;
    }
    const uint8_t* pbCells = pbImage + EXPFIELD_HEADER_SIZE;
    for (uint32_t nCell = 0; nCell < nSize - EXPFIELD_HEADER_SIZE; ++nCell)
    {
        if (pbCells[nCell] > EXPFIELD_CENTRE)
        {
            return EXPFIELD_BAD_DIRECTION;
        }
    }
    return sEveryWalkEnds(pbCells, nWidth, nHeight) ? EXPFIELD_OK : EXPFIELD_LOOPS;
}

void DataTablesLoadExpField(void* pArchive)
{
    char szPath[260];
    std::snprintf(szPath, sizeof(szPath), "%s\\%s", "DATA\\GLOBAL", EXPFIELD_FILE_NAME);
    uint32_t nSize = 0;
    void* pImage = ARCHIVELoadFile(pArchive, szPath, &nSize, __FILE__, __LINE__);
    if (pImage == nullptr)
    {
        char szMessage[320];
        std::snprintf(szMessage, sizeof(szMessage), "The walk field is missing: %s", szPath);
        PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
    }
    // The image belongs to DataTablesInitExpField from here on, which frees it whether or not the
    // grid is taken, so it is not freed here.
    if (!DataTablesInitExpField(pImage, nSize))
    {
        char szMessage[320];
        std::snprintf(szMessage, sizeof(szMessage), "The walk field is malformed: %s", szPath);
        PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
    }
}

int32_t DataTablesInitExpField(void* pImage, uint32_t nSize)
{
    // The old grid goes before the new image is checked, so a refusal leaves no grid rather than
    // the previous one.
    DataTablesFreeExpField();
    const auto* pbImage = static_cast<const uint8_t*>(pImage);
    const EXPFIELDCHECK eCheck = DataTablesCheckExpField(pbImage, nSize);
    if (eCheck != EXPFIELD_OK)
    {
        PaluWriteLog("Walk field refused: %s", sCheckText(eCheck));
        if (pImage != nullptr)
        {
            PaluFreeMemory(pImage, __FILE__, __LINE__);
        }
        return 0;
    }
    const int32_t nHeight = sReadInt32(pbImage + EXPFIELD_HEIGHT_OFFSET);
    const int32_t nWidth = sReadInt32(pbImage + EXPFIELD_WIDTH_OFFSET);
    const int32_t nCells = nWidth * nHeight;
    auto* pbField = static_cast<uint8_t*>(PaluAllocMemory(static_cast<size_t>(nCells), __FILE__, __LINE__));
    PALU_ASSERT(pbField);
    // The copy drops the header, so cell 0 lies at pbField[0], and it must be made before the
    // image is freed below.
    std::memcpy(pbField, pbImage + EXPFIELD_HEADER_SIZE, static_cast<size_t>(nCells));
    sgtExpField = SEXPFIELD{pbField, nWidth, nHeight, nCells, nWidth >> 1, nHeight >> 1};
    PaluFreeMemory(pImage, __FILE__, __LINE__);
    return 1;
}

int32_t DataTablesFreeExpField()
{
    if (sgtExpField.pbField != nullptr)
    {
        PaluFreeMemory(sgtExpField.pbField, __FILE__, __LINE__);
    }
    // Clearing the whole record makes cell lookups answer "outside" and the step limit 0 until
    // another grid is taken.
    sgtExpField = SEXPFIELD{};
    return 1;
}

int32_t DataTablesGetExpFieldCentre(int32_t* pnColumn, int32_t* pnRow)
{
    *pnColumn = sgtExpField.nHalfWidth;
    *pnRow = sgtExpField.nHalfHeight;
    return sgtExpField.nHalfHeight;
}

int32_t DataTablesGetExpFieldWidth()
{
    return sgtExpField.nWidth;
}

int32_t DataTablesGetExpFieldHeight()
{
    return sgtExpField.nHeight;
}

SFIELDPOS* DataTablesAllocFieldPos()
{
    auto* tField = static_cast<SFIELDPOS*>(PaluAllocMemory(sizeof(SFIELDPOS), __FILE__, __LINE__));
    PALU_ASSERT(tField);
    *tField = SFIELDPOS{0, 0};
    return tField;
}

void DataTablesFreeFieldPos(SFIELDPOS* tField)
{
    PALU_ASSERT(tField);
    PaluFreeMemory(tField, __FILE__, __LINE__);
}

void DataTablesSetFieldPos(SFIELDPOS* tField, int32_t nX, int32_t nY)
{
    PALU_ASSERT(tField);
    tField->nX = nX;
    tField->nY = nY;
}

int32_t DataTablesGetExpFieldCell(SFIELDPOS* tField, int32_t nX, int32_t nY)
{
    PALU_ASSERT(tField);
    return sCellAt(tField, nX, nY);
}

// Both coordinates are changed in place. A point already at the centre or outside the grid stays
// where it is and gets FALSE.
BOOL DataTablesStepExpField(SFIELDPOS* tField, int32_t* pnX, int32_t* pnY)
{
    PALU_ASSERT(tField);
    // The direction is read once, before either coordinate changes, so that both offsets come from
    // the cell the step leaves.
    const uint8_t nDirection = sCellAt(tField, *pnX, *pnY);
    *pnX += sgcnStepX[nDirection];
    *pnY += sgcnStepY[nDirection];
    return sCellAt(tField, *pnX, *pnY) != EXPFIELD_CENTRE ? 1 : 0;
}

// A walk that never repeats a cell cannot take more steps than there are cells: 15 for a 5 x 3
// grid, 0 without a grid.
int32_t DataTablesGetExpFieldStepLimit()
{
    return sgtExpField.nSize;
}

// nX and nY are copies, so the walk moves them without touching the caller's point.
BOOL DataTablesTestExpFieldPath(SFIELDPOS* tField, HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask)
{
    if (hRoom == nullptr)
    {
        return 0;
    }
    // A checked grid ends every walk; the limit guards a grid handed over
    // some other way all the same.
    const int32_t nLimit = DataTablesGetExpFieldStepLimit();
    for (int32_t nStep = 0;; ++nStep)
    {
        // The current point is tested before stepping, so the starting point counts too. Just the
        // low 16 bits of the answer decide.
        if ((CollisionCheckMask(hRoom, nX, nY, dwMask) & 0xFFFF) != 0)
        {
            return 1;
        }
        // The limit is tested first, so no step is taken once it is reached. Without a grid it is
        // 0, and the starting point is the one point tested.
        if (nStep >= nLimit || !DataTablesStepExpField(tField, &nX, &nY))
        {
            return 0;
        }
    }
}
