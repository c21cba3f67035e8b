// The tile library. An area holds, in its first bytes, the address of a tile
// set made on its first load; the set keeps its tiles in a deque so that the
// handles stay valid while more files are added.
#include "Platform/KaCMP/KaCMP.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "Platform/Palu/Palu.h"

namespace
{

struct SKACMPTILESET
{
    std::deque<SKACMPTILE> tTiles;
};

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

} // namespace

int KaCMPLoadTileFile(void* pTileLibrary, const char* szPath)
{
    PALU_ASSERT(pTileLibrary);
    std::vector<uint8_t> vBytes;
    if (szPath == nullptr || !sReadWholeFile(szPath, &vBytes))
    {
        PaluWriteLog("KaCMP: cannot read tile file '%s'", szPath != nullptr ? szPath : "");
        return 0;
    }
    return KaCMPLoadTileImage(pTileLibrary, vBytes.data(), vBytes.size(), szPath);
}

int KaCMPLoadTileImage(void* pTileLibrary, const uint8_t* pImage, size_t nSize, const char* szName)
{
    PALU_ASSERT(pTileLibrary);
    SKACMPHEADER tHeader = {};
    if (const char* szWhy = sCheckImage(pImage, nSize, &tHeader))
    {
        PaluWriteLog("KaCMP: tile file '%s' is malformed: %s", szName, szWhy);
        return 0;
    }
    SKACMPTILESET* ptSet = sGetSet(pTileLibrary);
    if (ptSet == nullptr)
    {
        ptSet = new SKACMPTILESET;
        sSetSet(pTileLibrary, ptSet);
    }
    for (int32_t nTile = 0; nTile < tHeader.nTiles; ++nTile)
    {
        SKACMPTILE tTile = {};
        std::memcpy(&tTile, pImage + sizeof(SKACMPHEADER) + sizeof(SKACMPTILE) * static_cast<size_t>(nTile),
                    sizeof(SKACMPTILE));
        ptSet->tTiles.push_back(tTile);
    }
    return 1;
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
    return ptSet != nullptr ? static_cast<int>(ptSet->tTiles.size()) : 0;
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
    for (const SKACMPTILE& tTile : ptSet->tTiles)
    {
        if (nFound >= nMax)
        {
            break;
        }
        if (tTile.nOrientation == nOrientation && tTile.nStyle == nStyle && tTile.nSequence == nSequence)
        {
            phTiles[nFound++] = &tTile;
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
