// Stand-ins for the parties and relations (see PartyNeighbours.h).
#include "KaGame/UNIT/PartyNeighbours.h"

#include <algorithm>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/Party.h"

namespace
{

// Answers a unit's party id and whether it is dead, and changes a player's gold within a limit.
// The party code calls these, and the id lookup leads back into PartyGetPartyId.
constexpr uint32_t sgcUnitFlagDead = 0x10000;

} // namespace

// Filters out null units, units without a game and non-players first, since PartyGetPartyId
// asserts on them.
uint16_t SUnitGetPartyId(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->ptGame == nullptr || UnitGetType(hUnit) != UNIT_PLAYER)
    {
        return PARTY_NONE;
    }
    return PartyGetPartyId(hUnit->ptGame, hUnit);
}

// Null and units that are neither player nor monster count as dead.
BOOL SUnitIsDead(HUNIT hUnit)
{
    if (hUnit == nullptr || (hUnit->dwFlags & sgcUnitFlagDead) != 0)
    {
        return 1;
    }
    switch (UnitGetType(hUnit))
    {
    case UNIT_PLAYER:
        return UnitGetMode(hUnit) == PLAYER_MODE_DEATH || UnitGetMode(hUnit) == PLAYER_MODE_DEAD;
    case UNIT_MONSTER:
        return UnitGetMode(hUnit) == MONSTER_MODE_DEATH || UnitGetMode(hUnit) == MONSTER_MODE_DEAD;
    default:
        return 1;
    }
}

void PartyScreenRefreshRelations(SGAMEDATA*, HUNIT) {}

void PlayerTradeAddGold(HUNIT hPlayer, int32_t nGoldStat, int32_t nAmount)
{
    if (hPlayer == nullptr)
    {
        return;
    }
    const int64_t nLimit =
        nGoldStat == STAT_GOLD ? UnitGetInventoryGoldLimit(hPlayer) : UnitGetStashGoldLimit(hPlayer);
    // Summed in 64 bits before clamping: 980 plus 50 under a limit of 1000 stores 1000.
    const int64_t nTotal = static_cast<int64_t>(StatsGetUnitStat(hPlayer, nGoldStat, 0)) + nAmount;
    StatsSetUnitStat(hPlayer, nGoldStat, static_cast<int32_t>(std::clamp<int64_t>(nTotal, 0, nLimit)), 0);
}
