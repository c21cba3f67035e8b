// File cycles of a level's presets.
#include "KaCommon/DRLG/DrlgFileCycle.h"

#include <cstdio>

// Looks the preset up in the level's linked list and adds a record when it has none. The count is
// stored at that point, so a different nFiles passed later for the same preset has no effect.
int32_t DrlgNextCycleFile(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, int32_t nFiles)
{
    PALU_ASSERT(ptDrlgLevel);
    SMAZEFILECYCLE* ptCycle = ptDrlgLevel->ptFileCycles;
    while (ptCycle != nullptr && ptCycle->nPreset != nPreset)
    {
        ptCycle = ptCycle->ptNext;
    }
    if (ptCycle == nullptr)
    {
        ptCycle = static_cast<SMAZEFILECYCLE*>(
            PaluAllocPoolMemory(ptDrlgLevel->ptDrlg->hPool, sizeof(SMAZEFILECYCLE), __FILE__, __LINE__));
        PALU_ASSERT(ptCycle);
        ptCycle->nPreset = nPreset;
        ptCycle->nFiles = nFiles;
        ptCycle->nCurrent = static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, nFiles));
        ptCycle->ptNext = ptDrlgLevel->ptFileCycles;
        ptDrlgLevel->ptFileCycles = ptCycle;
    }
    // Keeps the modulo below from dividing by zero. The record stays in the list, so later calls
    // land here again.
    if (ptCycle->nFiles <= 0)
    {
        // Nothing to count through: the first file, and a word for the data.
        char szText[160];
        std::snprintf(
            szText, sizeof(szText),
            "Level %d (act seed base 0x%08X): preset %d has no files to cycle through; file 0 is used",
            static_cast<int>(ptDrlgLevel->eLevelId), ptDrlgLevel->ptDrlg->dwLevelSeedBase, nPreset);
        PaluAssertWarn(szText, __FILE__, __LINE__);
        return 0;
    }
    // Stepped before it is returned: with 3 files and a draw of 2 the calls give 0, 1, 2, 0.
    ptCycle->nCurrent = (ptCycle->nCurrent + 1) % ptCycle->nFiles;
    return ptCycle->nCurrent;
}
