// Data-file access over the platform's file layer.
#include "KaHell/SRC/Archive/Archive.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Tessel/Tessel.h"

namespace
{

constexpr size_t FILE_ERROR_TEXT_SIZE = 260;

// Reports the platform's text for the last file error and ends the process.
[[noreturn]] void sArchiveFileError(const char* szFile, int nLine)
{
    char szError[FILE_ERROR_TEXT_SIZE];
    TesselGetFileErrorText(szError, sizeof(szError));
    PaluFatalErrorEx(3, szError, szFile, nLine);
}

// Ends the process with a report that names the data file (the platform's
// error text, when there is one, does not).
[[noreturn]] void sArchiveRefuseFile(const char* szWhy, const char* szPath, const char* szFile, int nLine)
{
    char szMessage[2 * FILE_ERROR_TEXT_SIZE + 64];
    std::snprintf(szMessage, sizeof(szMessage), "%s: %s", szWhy, szPath);
    PaluFatalErrorEx(3, szMessage, szFile, nLine);
}

} // namespace

int ARCHIVEOpenFile(void* /*pArchive*/, const char* szPath, HPALUFILE* phFile, int bAllowMissing)
{
    if (PaluOpenFile(szPath, phFile))
    {
        return 1;
    }
    if (!bAllowMissing || PaluGetLastFileError() != PaluFileError::NotFound)
    {
        PaluWriteLog("Error opening file: %s", szPath);
    }
    return 0;
}

void ARCHIVECloseFile(void* /*pArchive*/, HPALUFILE hFile)
{
    PALU_ASSERT(hFile);
    PaluCloseFile(hFile);
}

uint32_t ARCHIVEGetFileSize(void* /*pArchive*/, HPALUFILE hFile, uint32_t* pdwHigh)
{
    PALU_ASSERT(hFile);
    const uint32_t dwSize = PaluGetFileSize(hFile, pdwHigh);
    if (dwSize == 0)
    {
        sArchiveFileError(__FILE__, __LINE__);
    }
    return dwSize;
}

void ARCHIVEReadFile(void* /*pArchive*/, HPALUFILE hFile, void* pBuffer, uint32_t dwBytesToRead)
{
    PALU_ASSERT(hFile);
    uint32_t dwBytes = 0;
    if (!PaluReadFile(hFile, pBuffer, dwBytesToRead, &dwBytes))
    {
        sArchiveFileError(__FILE__, __LINE__);
    }
    PALU_ASSERT(dwBytesToRead == dwBytes);
}

void* ARCHIVELoadFile(void* pArchive, const char* szPath, uint32_t* pnSize, const char* szFile, int nLine)
{
    HPALUFILE hFile = nullptr;
    if (!ARCHIVEOpenFile(pArchive, szPath, &hFile, 0))
    {
        return nullptr;
    }
    uint32_t dwHigh = 0;
    const uint32_t dwSize = PaluGetFileSize(hFile, &dwHigh);
    if (dwSize == 0 && dwHigh == 0)
    {
        // Every data file holds something: an empty one was cut short.
        ARCHIVECloseFile(pArchive, hFile);
        sArchiveRefuseFile("Data file is empty", szPath, __FILE__, __LINE__);
    }
    if (dwHigh != 0)
    {
        // Data files are read whole into memory; anything of 4 GiB or more is not one.
        PaluWriteLog("Error opening file: %s", szPath);
        ARCHIVECloseFile(pArchive, hFile);
        return nullptr;
    }
    void* pData = PaluAllocMemory(static_cast<size_t>(dwSize) + ARCHIVE_LOAD_SLACK, szFile, nLine);
    if (pData == nullptr)
    {
        ARCHIVECloseFile(pArchive, hFile);
        return nullptr;
    }
    uint32_t dwRead = 0;
    if (!PaluReadFile(hFile, pData, dwSize, &dwRead) || dwRead != dwSize)
    {
        char szError[FILE_ERROR_TEXT_SIZE];
        TesselGetFileErrorText(szError, sizeof(szError));
        PaluFreeMemory(pData, szFile, nLine);
        ARCHIVECloseFile(pArchive, hFile);
        const std::string sWhy = std::string("Data file read failed (") + szError + ")";
        sArchiveRefuseFile(sWhy.c_str(), szPath, __FILE__, __LINE__);
    }
    ARCHIVECloseFile(pArchive, hFile);
    if (pnSize != nullptr)
    {
        *pnSize = dwSize;
    }
    return pData;
}

size_t StringLength(const char* szText)
{
    return std::strlen(szText);
}
