// The player services that are not built yet (see PlayerServices.h).
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrModesInternal.h"

#include <algorithm>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Tessel/Tessel.h"

HUNIT PlayerGetActiveWeapon(SGAMEDATA*, HUNIT hPlayer)
{
    // Stand-in: the weapon the unit's skill in use swings, as the rules
    // answer it; the real code keeps the switched weapon set in mind.
    return hPlayer != nullptr ? UnitGetSkillWeapon(hPlayer, 0) : nullptr;
}

void PlayerSwitchActiveWeapon(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: there is one weapon set yet; the real code swaps to the
    // other set for a nonzero switch and must be undone by
    // PlayerActivateWeapon with the same value.
}

void PlayerActivateWeapon(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: nothing was switched (see PlayerSwitchActiveWeapon).
}
