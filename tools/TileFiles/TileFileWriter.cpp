/*
 * Turns a tile listing into a tile file: a header with the tile count, followed by one fixed-size
 * SKACMPTILE record per tile in listing order. The parser fills the records, the image builder
 * copies their bytes unchanged, and the result goes to disk through ListingWriteFile. The structs'
 * memory layout is therefore the file layout, and a change to either struct changes the files.
 */
#include "tools/TileFiles/TileFileWriter.h"

#include <cstdint>
#include <cstring>
#include <sstream>

#include "tools/Listings/ListingFiles.h"

namespace
{

bool sFail(std::string* psError, int nLine, const std::string& sWhat)
{
    *psError = "line " + std::to_string(nLine) + ": " + sWhat;
    return false;
}

// Reads "-" or the rows of hex bytes into pbCollision, which must have room for
// KACMP_COLLISION_SIZE bytes. A failure can leave some rows filled in; the caller then drops the
// whole tile.
bool sParseCollision(const std::string& sText, uint8_t* pbCollision)
{
    std::memset(pbCollision, 0, KACMP_COLLISION_SIZE);
    if (sText == "-")
    {
        return true;
    }
    constexpr size_t ROW_CHARS = 2 * KACMP_COLLISION_ROWS;
    // With 5 rows of 10 hex digits and a '/' between rows, the length must be 5 * 11 - 1 = 54.
    // Checking it first keeps every index below inside the text.
    if (sText.size() != KACMP_COLLISION_ROWS * (ROW_CHARS + 1) - 1)
    {
        return false;
    }
    for (int nRow = 0; nRow < KACMP_COLLISION_ROWS; ++nRow)
    {
        // Row 1 starts at character 11, so its separator is at 10. Row 0 has none before it.
        const size_t nStart = static_cast<size_t>(nRow) * (ROW_CHARS + 1);
        if (nRow > 0 && sText[nStart - 1] != '/')
        {
            return false;
        }
        for (int nCell = 0; nCell < KACMP_COLLISION_ROWS; ++nCell)
        {
            int64_t nValue = 0;
            // The "0x" prefix makes the number parser read the two digits as hex, so "10" gives 16
            // and not 10.
            if (!ListingParseNumber("0x" + sText.substr(nStart + 2 * nCell, 2), 0, 255, &nValue))
            {
                return false;
            }
            pbCollision[nRow * KACMP_COLLISION_ROWS + nCell] = static_cast<uint8_t>(nValue);
        }
    }
    return true;
}

void sAppend(std::vector<uint8_t>* pvBytes, const void* pData, size_t nBytes)
{
    const auto* pbData = static_cast<const uint8_t*>(pData);
    for (size_t i = 0; i < nBytes; ++i)
    {
        pvBytes->push_back(pbData[i]);
    }
}

} // namespace

bool TileFileParseListing(const std::string& sText, std::vector<SKACMPTILE>* pvTiles, std::string* psError)
{
    std::istringstream tStream(sText);
    std::string sLine;
    int nLine = 0;
    std::vector<SKACMPTILE> vTiles;
    while (std::getline(tStream, sLine))
    {
        ++nLine;
        if (!sLine.empty() && sLine.back() == '\r')
        {
            sLine.pop_back();
        }
        // Only a '#' in the first column marks a comment here; an indented one is read as a tile
        // line.
        if (sLine.find_first_not_of(" \t") == std::string::npos || sLine[0] == '#')
        {
            continue;
        }
        std::istringstream tFields(sLine);
        std::string asField[6];
        std::string sRest;
        for (std::string& sField : asField)
        {
            tFields >> sField;
        }
        // Fields fill in order, so an empty sixth one means too few words, and a successful read
        // into sRest means too many.
        if (asField[5].empty() || (tFields >> sRest))
        {
            return sFail(psError, nLine,
                         "expected <orientation> <style> <sequence> <rarity> <flags> <collision>");
        }
        int64_t anValue[5] = {};
        for (int nField = 0; nField < 5; ++nField)
        {
            // The range spans signed and unsigned 32-bit values, so either notation works: -1 as
            // flags is stored as 0xFFFFFFFF, and 0xFFFFFFFF as a style becomes -1.
            if (!ListingParseNumber(asField[nField], INT32_MIN, UINT32_MAX, &anValue[nField]))
            {
                return sFail(psError, nLine, "'" + asField[nField] + "' is not a 32-bit number");
            }
        }
        SKACMPTILE tTile = {};
        tTile.nOrientation = static_cast<int32_t>(anValue[0]);
        tTile.nStyle = static_cast<int32_t>(anValue[1]);
        tTile.nSequence = static_cast<int32_t>(anValue[2]);
        tTile.nRarity = static_cast<int32_t>(anValue[3]);
        tTile.dwFlags = static_cast<uint32_t>(anValue[4]);
        if (!sParseCollision(asField[5], tTile.abCollision))
        {
            return sFail(psError, nLine, "the collision is '-' or 5 rows of 5 hex bytes separated by '/'");
        }
        vTiles.push_back(tTile);
    }
    *pvTiles = std::move(vTiles);
    return true;
}

// An empty vector gives a valid call whose image is the header alone, with a tile count of 0.
std::vector<uint8_t> TileFileBuildImage(const std::vector<SKACMPTILE>& vTiles)
{
    SKACMPHEADER tHeader = {};
    std::memcpy(tHeader.szMagic, KACMP_MAGIC, sizeof(KACMP_MAGIC));
    tHeader.nVersion = KACMP_VERSION;
    tHeader.nTiles = static_cast<int32_t>(vTiles.size());
    std::vector<uint8_t> vBytes;
    sAppend(&vBytes, &tHeader, sizeof(tHeader));
    for (const SKACMPTILE& tTile : vTiles)
    {
        sAppend(&vBytes, &tTile, sizeof(tTile));
    }
    return vBytes;
}

bool TileFileWrite(const std::string& sPath, const std::vector<SKACMPTILE>& vTiles, std::string* psError)
{
    return ListingWriteFile(sPath, TileFileBuildImage(vTiles), psError);
}

// The output path is not touched until the listing has been read and parsed in full, so a
// malformed listing leaves an existing file as it was.
bool TileFileBuildFromListing(const std::string& sListingPath, const std::string& sOutputPath,
                              std::string* psError)
{
    std::string sText;
    if (!ListingReadText(sListingPath, &sText))
    {
        *psError = "cannot read " + sListingPath;
        return false;
    }
    std::vector<SKACMPTILE> vTiles;
    if (!TileFileParseListing(sText, &vTiles, psError))
    {
        *psError = sListingPath + ", " + *psError;
        return false;
    }
    return TileFileWrite(sOutputPath, vTiles, psError);
}

bool TileFilesBuildBundled(const std::string& sDataFolder, const std::string& sOutputRoot,
                           std::string* psError)
{
    return ListingsBuildTiles(sDataFolder, sOutputRoot, ".kt1", &TileFileBuildFromListing, psError);
}
