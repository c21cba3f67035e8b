// Declaring and ending hostility between players (see Friendly.h).
#include "KaGame/UNIT/Friendly.h"

#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/PlayerList.h"
#include "Platform/Palu/Palu.h"

namespace
{

// nLine is the caller's __LINE__, so a failed check points at the public function that was called
// and not at this shared helper.
BOOL sSetHostile(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, BOOL bHostile, int nLine)
{
    if (hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        PaluAssertFail("UnitGetType (hPlayer) == UNIT_PLAYER", __FILE__, nLine);
    }
    PlayerListEnsureRelation(ptGame, hPlayer, hOther);
    return PlayerListSetRelationFlag(ptGame, hPlayer, hOther, RELATIONFLAG_HOSTILE, bHostile);
}

} // namespace

BOOL FriendlySetHostile(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther)
{
    return sSetHostile(ptGame, hPlayer, hOther, 1, __LINE__);
}

BOOL FriendlyClearHostile(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther)
{
    // The result of the flag change is dropped: this returns 1 even if nothing changed, while
    // FriendlySetHostile passes the result on.
    sSetHostile(ptGame, hPlayer, hOther, 0, __LINE__);
    return 1;
}
