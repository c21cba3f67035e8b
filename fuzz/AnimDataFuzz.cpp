// The animation data file: any bytes as a file image, checked against its
// bucket counts and, when accepted, looked up by the names it holds. Input
// that starts with the listing's header is a listing: it is built into an
// image first, so that the corpus stays readable text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AnimDataWriter.h"
#include "KaCommon/DATATBLS/AnimData.h"

namespace
{

std::vector<uint8_t> sImageOf(const uint8_t* pData, size_t nSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), nSize);
    std::vector<SANIMDATAENTRY> vEntries;
    std::string sError;
    if (sText.rfind("CmfName", 0) == 0 && AnimDataParseListing(sText, &vEntries, &sError))
    {
        return AnimDataBuildImage(vEntries);
    }
    return std::vector<uint8_t>(pData, pData + nSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::vector<uint8_t> vImage = sImageOf(pData, nSize);
    SANIMDATATABLE tTable{};
    if (!DataTablesAnimDataAttachImage(&tTable, vImage.data(), vImage.size()))
    {
        return 0;
    }
    SANIMDATATABLE* ptSaved = sgtDataTables.pAnimData;
    sgtDataTables.pAnimData = &tTable;
    // Every name of the file, and a few that are not, as 8-byte buffers.
    std::vector<std::string> vNames = {"", "a", "ABCDEFGH", "zzzzzzzz"};
    for (const int32_t* pnBucket : tTable.ptBuckets)
    {
        const auto* ptRecords = reinterpret_cast<const SANIMDATA*>(pnBucket + 1);
        for (int32_t nRecord = 0; nRecord < *pnBucket && nRecord < 4; ++nRecord)
        {
            vNames.emplace_back(ptRecords[nRecord].szCmfName, strnlen(ptRecords[nRecord].szCmfName, 8));
        }
    }
    for (const std::string& sName : vNames)
    {
        char szName[ANIMDATA_NAME_SIZE] = {};
        std::memcpy(szName, sName.data(), sName.size() < sizeof(szName) ? sName.size() : sizeof(szName));
        int32_t nFrames = 0;
        int32_t nRate = 0;
        int32_t nFirst = 0;
        DataTablesGetAnimDataFrameInfo(szName, &nFrames, &nRate, &nFirst);
    }
    sgtDataTables.pAnimData = ptSaved;
    return 0;
}
