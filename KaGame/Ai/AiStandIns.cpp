// The AI services that are not built yet (see AiServices.h).
#include "KaGame/Ai/AiServices.h"

int32_t AIGetSpawnClass(HUNIT)
{
    // Stand-in: monsters have no AI record yet, so none summons (0).
    return 0;
}

SPRESETPATH** AIGetNpcScriptSlot(HUNIT)
{
    // Stand-in: monsters have no AI record to hold a script (NULL).
    return nullptr;
}
