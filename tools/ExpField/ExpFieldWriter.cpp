/*
 * Converts a text listing of direction digits into the bytes of a field file, and can also
 * generate a grid and write it out as a listing. ExpFieldBuildFromListing runs the whole path:
 * read the text, parse it into a grid, build the image, write it. The grid keeps its cells row by
 * row, so the cell at a column and row lies at row * width + column. Formatting relies on vCells
 * holding exactly width * height cells, which the parser checks and the generator produces.
 */
#include "tools/ExpField/ExpFieldWriter.h"

#include <fstream>
#include <sstream>

#include "tools/Listings/ListingFiles.h"

namespace
{

// Marks the cell with no step to take, and is also the highest digit the parser accepts.
constexpr uint8_t EXPFIELD_CENTRE_CELL = 8;

int32_t sSign(int64_t nValue)
{
    return nValue > 0 ? 1 : nValue < 0 ? -1 : 0;
}

// The direction whose step is (dx, dy), each -1, 0 or 1.
uint8_t sDirection(int32_t nDX, int32_t nDY)
{
    constexpr uint8_t sgcDirections[3][3] = {
        {7, 0, 1}, // dy -1: dx -1, 0, 1
        {6, 8, 2}, // dy 0
        {5, 4, 3}, // dy 1
    };
    // Adding 1 turns steps of -1 to 1 into indexes 0 to 2: the step (1, -1) reads row 0, column 2
    // and gives 1. Anything outside that range would read beyond the table, so callers pass the
    // results of sSign.
    return sgcDirections[nDY + 1][nDX + 1];
}

// Writes the lowest byte first whatever the byte order of the machine, so 258 becomes 2, 1, 0, 0.
void sAppendInt32(std::vector<uint8_t>* pvBytes, int32_t nValue)
{
    const auto dwValue = static_cast<uint32_t>(nValue);
    for (int nByte = 0; nByte < 4; ++nByte)
    {
        pvBytes->push_back(static_cast<uint8_t>(dwValue >> (8 * nByte)));
    }
}

bool sFail(std::string* psError, int nLine, const std::string& sWhat)
{
    if (psError != nullptr)
    {
        *psError = "line " + std::to_string(nLine) + ": " + sWhat;
    }
    return false;
}

} // namespace

// Every cell points one step towards the centre, and the centre itself gets 8. In a 5 by 5 grid
// the centre is (2, 2): the cell (0, 0) has the step (1, 1) and gets 3, and the cell (4, 2) has
// (-1, 0) and gets 6. With an even width the centre is the right one of the two middle columns.
SEXPFIELDGRID ExpFieldMakeCentred(int32_t nWidth, int32_t nHeight)
{
    SEXPFIELDGRID tGrid;
    tGrid.nWidth = nWidth;
    tGrid.nHeight = nHeight;
    const int32_t nCentreX = nWidth / 2;
    const int32_t nCentreY = nHeight / 2;
    for (int32_t nRow = 0; nRow < nHeight; ++nRow)
    {
        for (int32_t nColumn = 0; nColumn < nWidth; ++nColumn)
        {
            tGrid.vCells.push_back(sDirection(sSign(nCentreX - nColumn), sSign(nCentreY - nRow)));
        }
    }
    return tGrid;
}

// Fills a local grid and hands it over only at the end, so *ptGrid is unchanged on failure. The
// first line that is neither empty nor a comment must hold the sizes; those after it are rows.
bool ExpFieldParseListing(const std::string& sText, SEXPFIELDGRID* ptGrid, std::string* psError)
{
    std::istringstream tStream(sText);
    std::string sLine;
    int nLine = 0;
    bool bSizes = false;
    SEXPFIELDGRID tGrid;
    int32_t nRows = 0;
    while (std::getline(tStream, sLine))
    {
        ++nLine;
        if (!sLine.empty() && sLine.back() == '\r')
        {
            sLine.pop_back();
        }
        if (sLine.empty() || sLine[0] == '#')
        {
            continue;
        }
        if (!bSizes)
        {
            std::istringstream tSizes(sLine);
            std::string sRest;
            // Reading into sRest must fail, which refuses a third word on the line. The upper
            // bound keeps a grid to at most 4096 * 4096 = 16777216 cells.
            if (!(tSizes >> tGrid.nWidth >> tGrid.nHeight) || (tSizes >> sRest) || tGrid.nWidth <= 0 ||
                tGrid.nHeight <= 0 || tGrid.nWidth > 4096 || tGrid.nHeight > 4096)
            {
                return sFail(psError, nLine, "expected \"<width> <height>\", each 1 to 4096");
            }
            bSizes = true;
            continue;
        }
        // Comes before the row is stored, so vCells never grows beyond the stated height. Empty
        // lines and comments after the last row were skipped above and do no harm.
        if (nRows == tGrid.nHeight)
        {
            return sFail(psError, nLine, "more rows than the height");
        }
        if (static_cast<int32_t>(sLine.size()) != tGrid.nWidth)
        {
            return sFail(psError, nLine, "a row must hold exactly width cells");
        }
        for (const char cCell : sLine)
        {
            if (cCell < '0' || cCell > static_cast<char>('0' + EXPFIELD_CENTRE_CELL))
            {
                return sFail(psError, nLine, "cells are digits 0 to 8");
            }
            tGrid.vCells.push_back(static_cast<uint8_t>(cCell - '0'));
        }
        ++nRows;
    }
    // Also catches a listing without a size line; the number reported is that of the last line
    // read.
    if (!bSizes || nRows != tGrid.nHeight)
    {
        return sFail(psError, nLine, "fewer rows than the height");
    }
    *ptGrid = std::move(tGrid);
    return true;
}

// The comment goes in front unchanged. For the parser to skip it, each of its lines has to begin
// with '#' and the last one must end with a line break.
std::string ExpFieldFormatListing(const SEXPFIELDGRID& tGrid, const std::string& sComment)
{
    std::string sText = sComment;
    sText += std::to_string(tGrid.nWidth) + " " + std::to_string(tGrid.nHeight) + "\n";
    for (int32_t nRow = 0; nRow < tGrid.nHeight; ++nRow)
    {
        for (int32_t nColumn = 0; nColumn < tGrid.nWidth; ++nColumn)
        {
            sText +=
                static_cast<char>('0' + tGrid.vCells[static_cast<size_t>(nRow) * tGrid.nWidth + nColumn]);
        }
        sText += '\n';
    }
    return sText;
}

// The image has a ten-byte head: two zero bytes, the height and then the width, the reverse of
// their order in the listing. A grid 3 wide and 2 high therefore takes 10 + 6 = 16 bytes.
std::vector<uint8_t> ExpFieldBuildImage(const SEXPFIELDGRID& tGrid)
{
    std::vector<uint8_t> vBytes = {0, 0};
    sAppendInt32(&vBytes, tGrid.nHeight);
    sAppendInt32(&vBytes, tGrid.nWidth);
    vBytes.insert(vBytes.end(), tGrid.vCells.begin(), tGrid.vCells.end());
    return vBytes;
}

bool ExpFieldBuildBundled(const std::string& sDataFolder, const std::string& sOutputRoot,
                          std::string* psError)
{
    return ExpFieldBuildFromListing(sDataFolder + "/DATA/GLOBAL/expfield.txt",
                                    sOutputRoot + "/DATA/GLOBAL/expfield.ka", psError);
}

// psError must not be null, as the failure paths write through it. Parsing finishes before the
// output is opened, so a malformed listing does not replace an existing file.
bool ExpFieldBuildFromListing(const std::string& sListingPath, const std::string& sOutputPath,
                              std::string* psError)
{
    std::ifstream tIn(sListingPath, std::ios::binary);
    if (!tIn)
    {
        *psError = "cannot read " + sListingPath;
        return false;
    }
    std::ostringstream tText;
    tText << tIn.rdbuf();
    SEXPFIELDGRID tGrid;
    if (!ExpFieldParseListing(tText.str(), &tGrid, psError))
    {
        *psError = sListingPath + ", " + *psError;
        return false;
    }
    return ListingWriteFile(sOutputPath, ExpFieldBuildImage(tGrid), psError);
}
