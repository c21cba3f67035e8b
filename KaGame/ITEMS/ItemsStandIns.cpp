// The item services that are not built yet (see ItemsInternal.h and ItemsServices.h).
#include "KaCommon/Stats/Stats.h"
#include "KaGame/ITEMS/ItemsInternal.h"

BOOL ITEMSConsumeKey(SGAMEDATA*, HUNIT)
{
    // Stand-in: item use is not built yet, so no key is found (FALSE). The
    // real code uses up the first key of the inventory page and tells the
    // owner the new quantity.
    return 0;
}

BOOL ITEMSRechargeSkills(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: charged skills are not refilled yet (FALSE). The real code
    // sets each charged skill's charges to its maximum and tells the owner's
    // client of every entry it changed.
    return 0;
}
