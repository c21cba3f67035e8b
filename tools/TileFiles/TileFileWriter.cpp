#include "tools/TileFiles/TileFileWriter.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

constexpr const char* TILE_LISTING_SUFFIX = ".txt";
constexpr const char* TILE_LISTING_NAME_END = ".kt1.txt";

bool sFail(std::string* psError, int nLine, const std::string& sWhat)
{
    *psError = "line " + std::to_string(nLine) + ": " + sWhat;
    return false;
}

bool sParseNumber(const std::string& sText, int64_t nMin, int64_t nMax, int64_t* pnValue)
{
    try
    {
        size_t nUsed = 0;
        const long long nValue = std::stoll(sText, &nUsed, 0);
        if (nUsed != sText.size() || nValue < nMin || nValue > nMax)
        {
            return false;
        }
        *pnValue = nValue;
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool sParseCollision(const std::string& sText, uint8_t* pbCollision)
{
    std::memset(pbCollision, 0, KACMP_COLLISION_SIZE);
    if (sText == "-")
    {
        return true;
    }
    constexpr size_t ROW_CHARS = 2 * KACMP_COLLISION_ROWS;
    if (sText.size() != KACMP_COLLISION_ROWS * (ROW_CHARS + 1) - 1)
    {
        return false;
    }
    for (int nRow = 0; nRow < KACMP_COLLISION_ROWS; ++nRow)
    {
        const size_t nStart = static_cast<size_t>(nRow) * (ROW_CHARS + 1);
        if (nRow > 0 && sText[nStart - 1] != '/')
        {
            return false;
        }
        for (int nCell = 0; nCell < KACMP_COLLISION_ROWS; ++nCell)
        {
            int64_t nValue = 0;
            if (!sParseNumber("0x" + sText.substr(nStart + 2 * nCell, 2), 0, 255, &nValue))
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
    pvBytes->insert(pvBytes->end(), pbData, pbData + nBytes);
}

bool sReadText(const std::string& sPath, std::string* psText)
{
    std::ifstream tIn(sPath, std::ios::binary);
    if (!tIn)
    {
        return false;
    }
    std::ostringstream tText;
    tText << tIn.rdbuf();
    *psText = tText.str();
    return true;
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
        if (asField[5].empty() || (tFields >> sRest))
        {
            return sFail(psError, nLine,
                         "expected <orientation> <style> <sequence> <rarity> <flags> <collision>");
        }
        int64_t anValue[5] = {};
        for (int nField = 0; nField < 5; ++nField)
        {
            if (!sParseNumber(asField[nField], INT32_MIN, UINT32_MAX, &anValue[nField]))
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
    std::error_code tError;
    std::filesystem::create_directories(std::filesystem::path(sPath).parent_path(), tError);
    const std::vector<uint8_t> vImage = TileFileBuildImage(vTiles);
    std::ofstream tOut(sPath, std::ios::binary | std::ios::trunc);
    tOut.write(reinterpret_cast<const char*>(vImage.data()), static_cast<std::streamsize>(vImage.size()));
    if (!tOut)
    {
        *psError = "cannot write " + sPath;
        return false;
    }
    return true;
}

bool TileFileBuildFromListing(const std::string& sListingPath, const std::string& sOutputPath,
                              std::string* psError)
{
    std::string sText;
    if (!sReadText(sListingPath, &sText))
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
    namespace fs = std::filesystem;
    const fs::path tTiles = fs::path(sDataFolder) / "DATA" / "GLOBAL" / "TILES";
    std::error_code tError;
    if (!fs::is_directory(tTiles, tError))
    {
        return true; // a data folder without tile listings has nothing to build
    }
    const std::string sNameEnd = TILE_LISTING_NAME_END;
    for (const fs::directory_entry& tEntry : fs::recursive_directory_iterator(tTiles, tError))
    {
        const std::string sName = tEntry.path().filename().string();
        if (!tEntry.is_regular_file() || sName.size() <= sNameEnd.size() ||
            sName.compare(sName.size() - sNameEnd.size(), sNameEnd.size(), sNameEnd) != 0)
        {
            continue;
        }
        std::string sRelative = fs::relative(tEntry.path(), fs::path(sDataFolder), tError).generic_string();
        sRelative.resize(sRelative.size() - std::strlen(TILE_LISTING_SUFFIX));
        if (!TileFileBuildFromListing(tEntry.path().string(), sOutputRoot + "/" + sRelative, psError))
        {
            return false;
        }
    }
    return true;
}
