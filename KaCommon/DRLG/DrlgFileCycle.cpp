// File cycles of a level's presets.
#include "KaCommon/DRLG/DrlgFileCycle.h"

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"

int32_t DrlgNextCycleFile(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset)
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
        const SPRESETDEF* ptDef = PresetFindDef(nPreset);
        ptCycle->nPreset = nPreset;
        ptCycle->nFiles = ptDef != nullptr ? ptDef->nFiles : 0;
        ptCycle->nCurrent = static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, ptCycle->nFiles));
        ptCycle->ptNext = ptDrlgLevel->ptFileCycles;
        ptDrlgLevel->ptFileCycles = ptCycle;
    }
    if (ptCycle->nFiles <= 0)
    {
        // Nothing to count through: the preset's first file.
        PaluAssertWarn("ptCycle->nFiles > 0", __FILE__, __LINE__);
        return 0;
    }
    ptCycle->nCurrent = (ptCycle->nCurrent + 1) % ptCycle->nFiles;
    return ptCycle->nCurrent;
}
