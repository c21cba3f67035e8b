// The basic stats a new character starts with, from its class row.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

constexpr std::array<int32_t, 5> sgcnStartLevelChart = {1, 15, 20, 26, 32};
constexpr int32_t STAT_START_ENERGY = 1;
constexpr int32_t STAT_START_VITALITY = 3;
constexpr int32_t STAT_LEVEL_EXPERIENCE = 30;
constexpr int32_t STAT_THIRD_PERCENT = 69;
constexpr int32_t STAT_POINT = 256;
constexpr int32_t FULL_PERCENT = 100;

} // namespace

void PlayerSetClassStartStats(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nStartLevel)
{
    if (hPlayer == nullptr || !PlayerHasClassRow(hPlayer))
    {
        return;
    }
    const int32_t nIndex = std::clamp<int32_t>(nStartLevel, 0, sgcnStartLevelChart.size() - 1);
    const int32_t nClass = UnitGetClass(hPlayer);
    const SCHARSTATS& tRow = sgptDataTables->ptCharStats[nClass];
    StatsSetUnitStat(hPlayer, STAT_STRENGTH, tRow.nStr, 0);
    StatsSetUnitStat(hPlayer, STAT_START_ENERGY, tRow.nInt, 0);
    StatsSetUnitStat(hPlayer, STAT_DEXTERITY, tRow.nDex, 0);
    StatsSetUnitStat(hPlayer, STAT_START_VITALITY, tRow.nVit, 0);
    StatsSetUnitStat(hPlayer, STAT_ATTACK_RATING, 0, 0);
    StatsSetUnitStat(hPlayer, STAT_BLOCK_CHANCE, 0, 0);
    const int32_t nLife = (tRow.nHpAdd + tRow.nVit) * STAT_POINT;
    StatsSetUnitStat(hPlayer, STAT_MAXLIFE, nLife, 0);
    StatsSetUnitStat(hPlayer, STAT_LIFE, nLife, 0);
    StatsSetUnitStat(hPlayer, STAT_MAXMANA, tRow.nInt * STAT_POINT, 0);
    StatsSetUnitStat(hPlayer, STAT_MANA, tRow.nInt * STAT_POINT, 0);
    StatsSetUnitStat(hPlayer, STAT_MAXSTAMINA, tRow.nStamina * STAT_POINT, 0);
    StatsSetUnitStat(hPlayer, STAT_STAMINA, tRow.nStamina * STAT_POINT, 0);
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 1, 0);
    StatsSetUnitStat(hPlayer, STAT_LEVEL_EXPERIENCE,
                     static_cast<int32_t>(DataTablesGetExperienceForLevel(nClass, 1)), 0);
    for (int32_t nStat : {STAT_VELOCITY_PERCENT, STAT_ATTACK_RATE, STAT_THIRD_PERCENT})
    {
        StatsSetUnitStat(hPlayer, nStat, FULL_PERCENT, 0);
    }
    if (nIndex > 0)
    {
        SUnitDmgAwardPetExperience(ptGame, hPlayer, sgcnStartLevelChart[static_cast<size_t>(nIndex)]);
    }
}
