// Environment cycles. The day cycle of the acts is not built yet: until it
// is, every act stands at angle 0 of cycle 0, the answer of an act without
// environment, so that by-time stats read their value at that point.
#include "KaCommon/ENVIRONMENT/Env.h"

int32_t EnvGetCycleAngle(SACT* /*ptAct*/, int32_t* pnAngle)
{
    if (pnAngle != nullptr)
    {
        *pnAngle = 0;
    }
    return 0;
}
