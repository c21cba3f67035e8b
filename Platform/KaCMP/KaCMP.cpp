// The tile library. An area holds, in its first bytes, the address of a tile
// set made on its first load: the tile files it loaded, in load order. A tile
// file is parsed once per path for the process and then shared, immutable,
// by every area that loads it (the games of all threads), so a room or an
// act made again reads nothing from disk; the cache forgets its files when a
// data root is set again, and the areas that hold them keep them.
#include "Platform/KaCMP/KaCMP.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Palu/Palu.h"

namespace
{

// The tiles of one file; never changed once made, so handles into it stay
// valid while any area holds it.
struct SKACMPFILE
{
    std::vector<SKACMPTILE> vTiles;
};
using KACMPFILEPTR = std::shared_ptr<const SKACMPFILE>;

struct SKACMPTILESET
{
    std::vector<KACMPFILEPTR> vFiles;
};

// The parsed files by path, for the roots of one setting.
std::mutex sgtCacheMutex;
std::unordered_map<std::string, KACMPFILEPTR> sgtFileCache;
uint32_t sgnCacheRoots = 0;

SKACMPTILESET* sGetSet(const void* pTileLibrary)
{
    SKACMPTILESET* ptSet = nullptr;
    if (pTileLibrary != nullptr)
    {
        std::memcpy(&ptSet, pTileLibrary, sizeof(ptSet));
    }
    return ptSet;
}

void sSetSet(void* pTileLibrary, SKACMPTILESET* ptSet)
{
    std::memcpy(pTileLibrary, &ptSet, sizeof(ptSet));
}

void sAddFile(void* pTileLibrary, KACMPFILEPTR ptFile)
{
    SKACMPTILESET* ptSet = sGetSet(pTileLibrary);
    if (ptSet == nullptr)
    {
        ptSet = new SKACMPTILESET;
        sSetSet(pTileLibrary, ptSet);
    }
    ptSet->vFiles.push_back(std::move(ptFile));
}

bool sReadWholeFile(const char* szPath, std::vector<uint8_t>* pvBytes)
{
    HPALUFILE hFile = nullptr;
    if (!PaluOpenFile(szPath, &hFile))
    {
        return false;
    }
    const uint32_t nSize = PaluGetFileSize(hFile, nullptr);
    pvBytes->resize(nSize);
    uint32_t nRead = 0;
    const bool bRead = nSize > 0 && PaluReadFile(hFile, pvBytes->data(), nSize, &nRead) && nRead == nSize;
    PaluCloseFile(hFile);
    return bRead;
}

// Checks the image against its header; the reason when it does not hold.
const char* sCheckImage(const uint8_t* pImage, size_t nSize, SKACMPHEADER* ptHeader)
{
    if (pImage == nullptr || nSize < sizeof(SKACMPHEADER))
    {
        return "shorter than its header";
    }
    std::memcpy(ptHeader, pImage, sizeof(SKACMPHEADER));
    if (std::memcmp(ptHeader->szMagic, KACMP_MAGIC, sizeof(KACMP_MAGIC)) != 0)
    {
        return "not a tile file";
    }
    if (ptHeader->nVersion != KACMP_VERSION)
    {
        return "unknown version";
    }
    const uint64_t nExpected = sizeof(SKACMPHEADER) + static_cast<uint64_t>(sizeof(SKACMPTILE)) *
                                                          static_cast<uint32_t>(ptHeader->nTiles);
    if (ptHeader->nTiles < 0 || nExpected != nSize)
    {
        return "tile count does not match the file size";
    }
    return nullptr;
}

// The tiles of an image, or null (logged with the name) when it is malformed.
KACMPFILEPTR sParseImage(const uint8_t* pImage, size_t nSize, const char* szName)
{
    SKACMPHEADER tHeader = {};
    if (const char* szWhy = sCheckImage(pImage, nSize, &tHeader))
    {
        PaluWriteLog("KaCMP: tile file '%s' is malformed: %s", szName, szWhy);
        return nullptr;
    }
    auto ptFile = std::make_shared<SKACMPFILE>();
    ptFile->vTiles.resize(static_cast<size_t>(tHeader.nTiles));
    if (tHeader.nTiles > 0)
    {
        std::memcpy(ptFile->vTiles.data(), pImage + sizeof(SKACMPHEADER),
                    sizeof(SKACMPTILE) * static_cast<size_t>(tHeader.nTiles));
    }
    return ptFile;
}

// The cached file of the path; null when none is cached for today's roots.
KACMPFILEPTR sFindCached(const std::string& sPath, uint32_t nRoots)
{
    std::lock_guard<std::mutex> tLock(sgtCacheMutex);
    if (nRoots != sgnCacheRoots)
    {
        sgtFileCache.clear();
        sgnCacheRoots = nRoots;
        return nullptr;
    }
    const auto itFile = sgtFileCache.find(sPath);
    return itFile != sgtFileCache.end() ? itFile->second : nullptr;
}

// Caches a file read under the roots of nRoots; a file another thread cached
// meanwhile wins, so that every area shares one copy.
KACMPFILEPTR sCache(const std::string& sPath, uint32_t nRoots, KACMPFILEPTR ptFile)
{
    std::lock_guard<std::mutex> tLock(sgtCacheMutex);
    if (nRoots != sgnCacheRoots)
    {
        return ptFile; // the roots changed while it was read: not kept
    }
    return sgtFileCache.emplace(sPath, std::move(ptFile)).first->second;
}

} // namespace

int KaCMPLoadTileFile(void* pTileLibrary, const char* szPath)
{
    PALU_ASSERT(pTileLibrary);
    if (szPath == nullptr)
    {
        PaluWriteLog("KaCMP: cannot read tile file '%s'", "");
        return 0;
    }
    const std::string sPath = szPath;
    const uint32_t nRoots = PaluGetRootChangeCount();
    KACMPFILEPTR ptFile = sFindCached(sPath, nRoots);
    if (ptFile == nullptr)
    {
        std::vector<uint8_t> vBytes;
        if (!sReadWholeFile(szPath, &vBytes))
        {
            PaluWriteLog("KaCMP: cannot read tile file '%s'", szPath);
            return 0;
        }
        ptFile = sParseImage(vBytes.data(), vBytes.size(), szPath);
        if (ptFile == nullptr)
        {
            return 0;
        }
        ptFile = sCache(sPath, nRoots, std::move(ptFile));
    }
    sAddFile(pTileLibrary, std::move(ptFile));
    return 1;
}

int KaCMPLoadTileImage(void* pTileLibrary, const uint8_t* pImage, size_t nSize, const char* szName)
{
    PALU_ASSERT(pTileLibrary);
    KACMPFILEPTR ptFile = sParseImage(pImage, nSize, szName);
    if (ptFile == nullptr)
    {
        return 0;
    }
    sAddFile(pTileLibrary, std::move(ptFile));
    return 1;
}

void KaCMPFlushTileCache()
{
    std::lock_guard<std::mutex> tLock(sgtCacheMutex);
    sgtFileCache.clear();
}

int KaCMPGetCachedTileFileCount()
{
    std::lock_guard<std::mutex> tLock(sgtCacheMutex);
    return static_cast<int>(sgtFileCache.size());
}

void KaCMPFreeTileLibrary(void* pTileLibrary)
{
    std::unique_ptr<SKACMPTILESET> ptSet(sGetSet(pTileLibrary));
    if (ptSet != nullptr)
    {
        sSetSet(pTileLibrary, nullptr);
    }
}

int KaCMPGetTileCount(const void* pTileLibrary)
{
    const SKACMPTILESET* ptSet = sGetSet(pTileLibrary);
    size_t nTiles = 0;
    for (size_t nFile = 0; ptSet != nullptr && nFile < ptSet->vFiles.size(); ++nFile)
    {
        nTiles += ptSet->vFiles[nFile]->vTiles.size();
    }
    return static_cast<int>(nTiles);
}

int KaCMPFindTiles(const void* pTileLibrary, int32_t nOrientation, int32_t nStyle, int32_t nSequence,
                   HKACMPTILE* phTiles, int nMax)
{
    const SKACMPTILESET* ptSet = sGetSet(pTileLibrary);
    int nFound = 0;
    if (ptSet == nullptr || phTiles == nullptr)
    {
        return 0;
    }
    for (const KACMPFILEPTR& ptFile : ptSet->vFiles)
    {
        for (const SKACMPTILE& tTile : ptFile->vTiles)
        {
            if (nFound >= nMax)
            {
                return nFound;
            }
            if (tTile.nOrientation == nOrientation && tTile.nStyle == nStyle && tTile.nSequence == nSequence)
            {
                phTiles[nFound++] = &tTile;
            }
        }
    }
    return nFound;
}

int32_t KaCMPGetTileRarity(HKACMPTILE hTile)
{
    return hTile->nRarity;
}

int32_t KaCMPGetTileStyle(HKACMPTILE hTile)
{
    return hTile->nStyle;
}

int32_t KaCMPGetTileSequence(HKACMPTILE hTile)
{
    return hTile->nSequence;
}

uint32_t KaCMPGetTileFlags(HKACMPTILE hTile)
{
    return hTile->dwFlags;
}

const uint8_t* KaCMPGetTileCollisionMask(HKACMPTILE hTile)
{
    return hTile->abCollision;
}
