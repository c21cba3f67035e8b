// The NPC services that are not built yet (see Proxy.h).
#include "KaGame/UNIT/Proxy.h"

void NpcInteractBegin(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: no NPC heals at the start of a talk yet. The real code heals
    // the player for the healing town NPCs.
}

void NpcSendHireList(SGAMEDATA*, SCLIENT*, HUNIT, BOOL)
{
    // Stand-in: no NPC offers hirelings yet. The real code sends the hire
    // list marker and the offers of a hiring NPC, and nothing for the others.
}
