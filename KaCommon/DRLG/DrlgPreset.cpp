// The shared cache of preset map files: one record per file name, counted
// references, newest first. The lock is the tile substitutions' map-file lock,
// which exists only while the files are not all loaded at start-up.
#include "KaCommon/DRLG/DrlgPreset.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "KaCommon/DATATBLS/TileSubs.h"

namespace
{

constexpr size_t PRESET_NAME_SIZE = 260;

struct SDRLGFILELINK
{
    char szName[PRESET_NAME_SIZE];
    int32_t nRefCount;
    SDRLGFILE tFile;
    SDRLGFILELINK* ptNext;
};

SDRLGFILELINK* sgptDrlgFileList = nullptr;

// Holds the map-file lock, when it exists, for one cache operation.
class CSUBSFILESLOCK
{
public:
    CSUBSFILESLOCK() : m_ptSection(gptSubsFilesCS)
    {
        if (m_ptSection != nullptr)
        {
            PaluEnterCriticalSection(m_ptSection, __LINE__);
        }
    }
    ~CSUBSFILESLOCK()
    {
        if (m_ptSection != nullptr)
        {
            PaluLeaveCriticalSection(m_ptSection, __LINE__);
        }
    }
    CSUBSFILESLOCK(const CSUBSFILESLOCK&) = delete;
    CSUBSFILESLOCK& operator=(const CSUBSFILESLOCK&) = delete;

private:
    CRITICAL_SECTION* m_ptSection;
};

} // namespace

void PresetLoadFile(SDRLGFILE** ppFile, HPALUPOOL, const char* szName)
{
    PALU_ASSERT(ppFile);
    PALU_ASSERT(szName);
    const CSUBSFILESLOCK tLock;
    for (SDRLGFILELINK* ptLink = sgptDrlgFileList; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        if (std::strcmp(ptLink->szName, szName) == 0)
        {
            // Interlocked: in preload mode the cache runs without its lock.
            std::atomic_ref<int32_t>(ptLink->nRefCount).fetch_add(1);
            *ppFile = &ptLink->tFile;
            return;
        }
    }
    auto* ptLink = static_cast<SDRLGFILELINK*>(PaluAllocMemory(sizeof(SDRLGFILELINK), __FILE__, __LINE__));
    PALU_ASSERT(ptLink);
    *ptLink = SDRLGFILELINK{};
    std::snprintf(ptLink->szName, sizeof(ptLink->szName), "%s", szName);
    ptLink->nRefCount = 1;
    ptLink->ptNext = sgptDrlgFileList;
    sgptDrlgFileList = ptLink;
    *ppFile = &ptLink->tFile;
}

void PresetFreeFile(SDRLGFILE** ppFile)
{
    if (ppFile == nullptr || *ppFile == nullptr)
    {
        return;
    }
    SDRLGFILELINK* ptFreed = nullptr;
    {
        const CSUBSFILESLOCK tLock;
        SDRLGFILELINK** pptLink = &sgptDrlgFileList;
        while (*pptLink != nullptr && &(*pptLink)->tFile != *ppFile)
        {
            pptLink = &(*pptLink)->ptNext;
        }
        if (*pptLink == nullptr || std::atomic_ref<int32_t>((*pptLink)->nRefCount).fetch_sub(1) > 1)
        {
            return;
        }
        ptFreed = *pptLink;
        *pptLink = ptFreed->ptNext;
    }
    PaluFreeMemory(ptFreed, __FILE__, __LINE__);
    *ppFile = nullptr;
}

void DrlgFreeSubstitution(STILESUB* ptRow)
{
    STILESUBWORK* ptWork = DataTablesGetTileSubWork(ptRow);
    if (ptWork != nullptr && ptWork->ptFile != nullptr)
    {
        PresetFreeFile(&ptWork->ptFile);
    }
}

int32_t PresetGetCachedFileCount()
{
    const CSUBSFILESLOCK tLock;
    int32_t nCount = 0;
    for (const SDRLGFILELINK* ptLink = sgptDrlgFileList; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        ++nCount;
    }
    return nCount;
}
