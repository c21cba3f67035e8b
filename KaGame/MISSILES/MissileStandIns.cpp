// The missile services that are not built yet (see MissileServices.h).
#include "KaGame/MISSILES/MissileServices.h"

namespace
{

// The do table has 53 slots; slots 0, 4 and 38 to 52 are empty.
constexpr int32_t sgcDoSlots = 53;
constexpr int32_t sgcEmptyDoSlot = 4;
constexpr int32_t sgcLastDoSlot = 37;

} // namespace

int32_t MissModeCallDoFunc(SGAMEDATA* ptGame, HUNIT hMissile, int32_t nSlot)
{
    // Stand-in: every occupied slot of the do table only flies the missile
    // one frame. The real table keeps the empty slots (0, 4, 38 to 52 and
    // anything outside 0..52) answering MISSILE_NO_HANDLER, and checks each
    // handler before the call.
    static_assert(sgcLastDoSlot < sgcDoSlots);
    if (nSlot < 1 || nSlot > sgcLastDoSlot || nSlot == sgcEmptyDoSlot)
    {
        return MISSILE_NO_HANDLER;
    }
    return MissileStep(ptGame, hMissile);
}

int32_t MissModeCallHitFunc(SGAMEDATA*, HUNIT, HUNIT, int32_t)
{
    // Stand-in: the hit table is empty. The real one answers
    // MISSILE_NO_HANDLER for slot 0, empty slots and anything outside 0..70,
    // and otherwise the handler's end, damage and stop bits.
    return MISSILE_NO_HANDLER;
}

BOOL MissModeCallDmgFunc(SGAMEDATA*, HUNIT, HUNIT, SDAMAGE*, int32_t)
{
    // Stand-in: the damage table is empty. The real one answers FALSE for
    // slot 0, empty slots and anything outside 0..30, and otherwise changes
    // the record and answers TRUE.
    return 0;
}
