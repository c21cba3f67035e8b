// The save folder and the save checksum of character saves.
#include <algorithm>
#include <mutex>
#include <string>

#include "Platform/Palu/Palu.h"

namespace
{

std::mutex sgtSavePathMutex;
std::string sgsSavePath;

} // namespace

// 32-bit FNV-1a: XOR first, then multiply modulo 2^32; an nSize of 0 gives 0x811C9DC5.
uint32_t PaluComputeChecksum(const void* pData, uint32_t nSize)
{
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    uint32_t dwHash = 0x811C9DC5;
    for (uint32_t i = 0; i < nSize; ++i)
    {
        dwHash = (dwHash ^ pBytes[i]) * 0x01000193;
    }
    return dwHash;
}

void PaluSetSavePath(const char* szFolder)
{
    const std::lock_guard<std::mutex> tGuard(sgtSavePathMutex);
    sgsSavePath = szFolder != nullptr ? szFolder : "";
    // An empty path stays empty instead of turning into the root "/"; "saves" becomes "saves/", so
    // a file name can follow directly.
    if (!sgsSavePath.empty() && sgsSavePath.back() != '/' && sgsSavePath.back() != '\\')
    {
        sgsSavePath += '/';
    }
}

void PaluGetSavePath(char* szBuffer, uint32_t nSize)
{
    if (szBuffer == nullptr || nSize == 0)
    {
        return;
    }
    const std::lock_guard<std::mutex> tGuard(sgtSavePathMutex);
    // One byte is kept for the NUL, which copy does not write; a longer path is cut silently:
    // nSize 4 turns "saves/" into "sav".
    const size_t nCopy = std::min<size_t>(sgsSavePath.size(), nSize - 1);
    sgsSavePath.copy(szBuffer, nCopy);
    szBuffer[nCopy] = '\0';
}
