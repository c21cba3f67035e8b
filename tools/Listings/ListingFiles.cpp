/*
 * Supplies the steps shared around a builder callback: numbers and text come in through the parse
 * and read helpers, bytes go out through ListingWriteFile, and a folder walk or a command line
 * decides which listing is built where. Failure travels as a false return, with a reason passed up
 * through psError where there is one.
 */
#include "tools/Listings/ListingFiles.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/Palu/Palu.h"

// Empty text and numbers too large for stoll make it throw, which ends in the same false as "12x",
// where nUsed is 2 of 3.
bool ListingParseNumber(const std::string& sText, int64_t nMin, int64_t nMax, int64_t* pnValue)
{
    try
    {
        size_t nUsed = 0;
        // Base 0 takes the base from the prefix: 0x10 gives 16, while 010 is octal and gives 8.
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

bool ListingReadText(const std::string& sPath, std::string* psText)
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

bool ListingWriteFile(const std::string& sPath, const std::vector<uint8_t>& vBytes, std::string* psError)
{
    std::error_code tError;
    // tError is not examined; only the result of the write decides success.
    std::filesystem::create_directories(std::filesystem::path(sPath).parent_path(), tError);
    const int nError = PaluWriteWholeFile(sPath.c_str(), vBytes.data(), vBytes.size());
    if (nError != 0)
    {
        *psError = "cannot write " + sPath + ": " + std::strerror(nError);
        return false;
    }
    return true;
}

bool ListingsBuildTiles(const std::string& sDataFolder, const std::string& sOutputRoot, const char* szKindEnd,
                        PFNLISTINGBUILD pfnBuild, std::string* psError)
{
    namespace fs = std::filesystem;
    const fs::path tTiles = fs::path(sDataFolder) / "DATA" / "GLOBAL" / "TILES";
    std::error_code tError;
    if (!fs::is_directory(tTiles, tError))
    {
        return true;
    }
    const std::string sSuffix = ".txt";
    const std::string sNameEnd = szKindEnd + sSuffix;
    for (const fs::directory_entry& tEntry : fs::recursive_directory_iterator(tTiles, tError))
    {
        const std::string sName = tEntry.path().filename().string();
        if (!tEntry.is_regular_file() || sName.size() <= sNameEnd.size() ||
            sName.compare(sName.size() - sNameEnd.size(), sNameEnd.size(), sNameEnd) != 0)
        {
            continue;
        }
        std::string sRelative = fs::relative(tEntry.path(), fs::path(sDataFolder), tError).generic_string();
        // Only ".txt" is cut, so A/x.km1.txt is built as A/x.km1.
        sRelative.resize(sRelative.size() - sSuffix.size());
        // The first listing that fails ends the walk; outputs built before it are not removed.
        if (!pfnBuild(tEntry.path().string(), sOutputRoot + "/" + sRelative, psError))
        {
            return false;
        }
    }
    return true;
}

// Exit code 2 means wrong arguments, 1 a failed build.
int ListingToolMain(int argc, char** argv, PFNLISTINGBUILD pfnBuild)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s LISTING OUTPUT\n", argv[0]);
        return 2;
    }
    std::string sError;
    if (!pfnBuild(argv[1], argv[2], &sError))
    {
        std::fprintf(stderr, "%s: %s\n", argv[0], sError.c_str());
        return 1;
    }
    return 0;
}
