// Preset map files: any bytes as a file image, parsed against the bundled
// tables (monster presets, items); an accepted file has every cell of every
// layer, every unit with its path and every cluster read back, then freed.
// Input that starts with a listing's first word is a listing: it is built into
// an image first, so that the corpus stays readable text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KaCommon/DRLG/DrlgPreset.h"
#include "fuzz/support/FuzzTables.h"
#include "tools/MapFiles/MapFileWriter.h"

namespace
{

std::vector<uint8_t> sImageOf(const uint8_t* pData, size_t nSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), nSize);
    SMAPFILESOURCE tSource;
    std::string sError;
    if ((sText.rfind("#", 0) == 0 || sText.rfind("version", 0) == 0) &&
        MapFileParseListing(sText, &tSource, &sError))
    {
        return MapFileBuildImage(tSource);
    }
    return std::vector<uint8_t>(pData, pData + nSize);
}

uint32_t sSumLayer(const uint32_t* pdwLayer, int64_t nCells)
{
    uint32_t dwSum = 0;
    for (int64_t nCell = 0; pdwLayer != nullptr && nCell < nCells; ++nCell)
    {
        dwSum += pdwLayer[nCell];
    }
    return dwSum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    kafuzz::LoadBundledTables();
    const std::vector<uint8_t> vImage = sImageOf(pData, nSize);
    SDRLGFILE tFile{};
    if (!PresetParseMapImage(&tFile, vImage.data(), static_cast<uint32_t>(vImage.size()), nullptr))
    {
        return 0;
    }
    const int64_t nCells =
        (static_cast<int64_t>(tFile.nSizeX) + 1) * (static_cast<int64_t>(tFile.nSizeY) + 1);
    volatile uint32_t dwSum = sSumLayer(tFile.pdwShadow, nCells) + sSumLayer(tFile.pdwTag, nCells);
    for (int32_t nWall = 0; nWall < tFile.nWalls; ++nWall)
    {
        dwSum = dwSum + sSumLayer(tFile.apdwWalls[nWall], nCells) +
                sSumLayer(tFile.apdwOrientations[nWall], nCells);
    }
    for (int32_t nFloor = 0; nFloor < tFile.nFloors; ++nFloor)
    {
        dwSum = dwSum + sSumLayer(tFile.apdwFloors[nFloor], nCells);
    }
    for (const SPRESETUNIT* ptUnit = tFile.ptUnitFirst; ptUnit != nullptr; ptUnit = ptUnit->ptNext)
    {
        dwSum = dwSum + static_cast<uint32_t>(ptUnit->nClass);
        for (int32_t nStep = 0; ptUnit->ptPath != nullptr && nStep < ptUnit->ptPath->nSteps; ++nStep)
        {
            dwSum = dwSum + static_cast<uint32_t>(ptUnit->ptPath->ptSteps[nStep].nX);
        }
    }
    for (int32_t nCluster = 0; nCluster < tFile.nClusters; ++nCluster)
    {
        dwSum = dwSum + static_cast<uint32_t>(tFile.ptClusters[nCluster].nVariants);
    }
    PresetFreeFileContents(&tFile);
    return 0;
}
