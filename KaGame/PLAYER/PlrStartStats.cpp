// The basic stats a new character starts with, from its class row.
#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// Indexed by the clamped nStartLevel of PlayerSetClassStartStats, so the request is a position in
// this list and not a level: 2 gives level 20. Entry 0 is the plain level 1 start.
constexpr std::array<int32_t, 5> sgcnStartLevelChart = {1, 15, 20, 26, 32};
// Life, mana and stamina are stored in 256ths of a point, so 55 points are kept as 14080.
constexpr int32_t STAT_POINT = 256;
constexpr int32_t FULL_PERCENT = 100;
// The per-level and per-point columns count quarter points.
constexpr int32_t QUARTER_POINT = 64;
// Event code queued on a player that gained a level.
constexpr uint16_t EVENT_CODE_LEVEL_UP = 2;

// NULL when the player's class has no row; a caller must test the result before it reads a column.
const SCHARSTATS* sClassRow(HUNIT hPlayer)
{
    return PlayerHasClassRow(hPlayer) ? &sgptDataTables->ptCharStats[UnitGetClass(hPlayer)] : nullptr;
}

// Callback for SUnitIterateLivePlayers: pData carries the player that gained the level, hReceiver
// is the player being told. The relation flags and value are looked up from the receiver to that
// player and cut to 16 bits for the message.
void sSendMemberInfo(SGAMEDATA*, HUNIT hReceiver, void* pData)
{
    auto hPlayer = static_cast<HUNIT>(pData);
    SCmdSendPartyMemberInfo(hReceiver, hPlayer, SUnitGetPartyId(hPlayer),
                            static_cast<uint16_t>(PlayerListGetRelationFlags(hReceiver, hPlayer)),
                            static_cast<uint16_t>(PlayerListGetRelationValue(hReceiver, hPlayer)));
}

// Raises a maximum and its current value by nAdd (the current value cut to
// the new maximum when asked). The current value is set last: raising the
// maximum alone rescales it.
void sRaisePool(HUNIT hPlayer, int32_t nStat, int32_t nMaxStat, int32_t nAdd, bool bCut)
{
    // Read before the maximum changes, because the rescale would otherwise be counted on top of
    // nAdd.
    const int32_t nCurrent = StatsGetUnitBaseStat(hPlayer, nStat, 0) + nAdd;
    StatsAddUnitStat(hPlayer, nMaxStat, nAdd, 0);
    // Read back after the raise, so the cut works against the new base maximum: a current value of
    // 5200 and a maximum of 5120 raised by 256 give 5456 against 5376, and 5376 is stored.
    const int32_t nMax = StatsGetUnitBaseStat(hPlayer, nMaxStat, 0);
    StatsSetUnitStat(hPlayer, nStat, bCut && nCurrent > nMax ? nMax : nCurrent, 0);
}

} // namespace

void PlayerSetClassStartStats(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nStartLevel)
{
    if (hPlayer == nullptr || !PlayerHasClassRow(hPlayer))
    {
        return;
    }
    // A request outside the chart lands on its nearest end: -3 reads entry 0 and 9 reads entry 4,
    // so the lookup below stays inside the array.
    const int32_t nIndex = std::clamp<int32_t>(nStartLevel, 0, sgcnStartLevelChart.size() - 1);
    const int32_t nClass = UnitGetClass(hPlayer);
    const SCHARSTATS& tRow = sgptDataTables->ptCharStats[nClass];
    StatsSetUnitStat(hPlayer, STAT_STRENGTH, tRow.nStr, 0);
    StatsSetUnitStat(hPlayer, STAT_ENERGY, tRow.nInt, 0);
    StatsSetUnitStat(hPlayer, STAT_DEXTERITY, tRow.nDex, 0);
    StatsSetUnitStat(hPlayer, STAT_VITALITY, tRow.nVit, 0);
    StatsSetUnitStat(hPlayer, STAT_ATTACK_RATING, 0, 0);
    StatsSetUnitStat(hPlayer, STAT_BLOCK_CHANCE, 0, 0);
    // With nHpAdd 30 and nVit 25 this is 55 * 256 = 14080. For the three pools below the maximum
    // is stored before the current value, since changing the maximum rescales the current one.
    const int32_t nLife = (tRow.nHpAdd + tRow.nVit) * STAT_POINT;
    StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, nLife, 0);
    StatsSetUnitStat(hPlayer, STAT_LIFE, nLife, 0);
    StatsSetUnitStat(hPlayer, STAT_MAX_MANA, tRow.nInt * STAT_POINT, 0);
    StatsSetUnitStat(hPlayer, STAT_MANA, tRow.nInt * STAT_POINT, 0);
    StatsSetUnitStat(hPlayer, STAT_MAX_STAMINA, tRow.nStamina * STAT_POINT, 0);
    StatsSetUnitStat(hPlayer, STAT_STAMINA, tRow.nStamina * STAT_POINT, 0);
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 1, 0);
    StatsSetUnitStat(hPlayer, STAT_LEVEL_EXPERIENCE,
                     static_cast<int32_t>(DataTablesGetExperienceForLevel(nClass, 1)), 0);
    // These three are percentages, so 100 is the unmodified rate.
    for (int32_t nStat : {STAT_VELOCITY_PERCENT, STAT_ATTACK_RATE, STAT_OTHER_ANIM_RATE})
    {
        StatsSetUnitStat(hPlayer, nStat, FULL_PERCENT, 0);
    }
    // Index 0 is level 1, which is already set. A higher start hands over the level from the
    // chart, not an experience amount, and has to come last so that the level 1 values above do
    // not overwrite what it adds.
    if (nIndex > 0)
    {
        SUnitDmgAwardPetExperience(ptGame, hPlayer, sgcnStartLevelChart[static_cast<size_t>(nIndex)]);
    }
}

// Derives the level from the stored experience, so the experience must be updated before the call.
// Several levels gained at once are handed out together, and a second call with the same
// experience finds a gain of 0 and gives nothing.
void PlayerApplyLevelUp(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (hPlayer == nullptr)
    {
        return;
    }
    const int32_t nClass = UnitGetClass(hPlayer);
    const int32_t nOld = StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0);
    const auto dwExperience = static_cast<uint32_t>(StatsGetUnitBaseStat(hPlayer, STAT_EXPERIENCE, 0));
    const int32_t nNew = DataTablesGetLevelFromExperience(nClass, dwExperience);
    // The level and its experience threshold are stored before the gain is tested, so they follow
    // the experience downwards too; points handed out earlier are not taken back.
    StatsSetUnitStat(hPlayer, STAT_LEVEL, nNew, 0);
    StatsSetUnitStat(hPlayer, STAT_LEVEL_EXPERIENCE,
                     static_cast<int32_t>(DataTablesGetExperienceForLevel(nClass, nNew)), 0);
    const int32_t nGain = nNew - nOld;
    const SCHARSTATS* ptRow = sClassRow(hPlayer);
    // Without a class row there is nothing to hand out: the level is kept.
    if (nGain < 1 || ptRow == nullptr)
    {
        return;
    }
    // Taken before the maximum rises. A dead player gets the larger maximum but no refill, which
    // would otherwise put life back into a dead unit.
    const bool bAlive = StatsGetUnitBaseStat(hPlayer, STAT_LIFE, 0) > 0;
    // The column counts quarter points: 6 per level over 2 levels is 6 * 2 * 64 = 768, which is 3
    // points.
    StatsAddUnitStat(hPlayer, STAT_MAX_LIFE, ptRow->nLifePerLevel * nGain * QUARTER_POINT, 0);
    if (bAlive)
    {
        StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetMaxLife(hPlayer), 0);
    }
    StatsAddUnitStat(hPlayer, STAT_MAX_MANA, ptRow->nManaPerLevel * nGain * QUARTER_POINT, 0);
    StatsSetUnitStat(hPlayer, STAT_MANA, StatsGetMaxMana(hPlayer), 0);
    StatsAddUnitStat(hPlayer, STAT_MAX_STAMINA, ptRow->nStaminaPerLevel * nGain * QUARTER_POINT, 0);
    StatsSetUnitStat(hPlayer, STAT_STAMINA, StatsGetMaxStamina(hPlayer), 0);
    // The column is read as a signed byte, so a stored 255 counts as -1 per level. Skill points
    // come at one per level.
    StatsAddUnitStat(hPlayer, STAT_UNSPENT_STAT_POINTS, static_cast<int8_t>(ptRow->nStatPerLevel) * nGain, 0);
    StatsAddUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, nGain, 0);

    // The messages go out after the stats are stored, so receivers read the new level. Without a
    // game the stats still change, but nobody is told.
    if (ptGame != nullptr)
    {
        ProxyQueueStoreRefresh(ptGame, 0);
        SUnitQueueEventCode(hPlayer, EVENT_CODE_LEVEL_UP, nullptr);
        SUnitIterateLivePlayers(ptGame, sSendMemberInfo, hPlayer);
        ITEMSReattachItemStats(hPlayer);
        ITEMSRefreshItemEffectsMark(ptGame, hPlayer, 1);
    }
    UnitMarkChanged(hPlayer);

    SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // The host may supply no table or leave this entry empty. It is called once with the final
    // level: a jump from 5 to 8 reports 8.
    if (ptGame != nullptr && ptCallbacks != nullptr && ptCallbacks->fpCharacterLevelUp != nullptr &&
        ptInfo != nullptr)
    {
        ptCallbacks->fpCharacterLevelUp(ptGame->wGameId, ptInfo->szName, nClass, nNew);
    }
}

// Returns 1 when a point was spent. The refusals all come before the first write, so a 0 leaves
// the stats untouched.
BOOL PlayerSpendStatPoint(HUNIT hPlayer, int32_t nStat)
{
    if (hPlayer == nullptr || StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_STAT_POINTS, 0) <= 0)
    {
        return 0;
    }
    switch (nStat)
    {
    case STAT_STRENGTH:
    case STAT_DEXTERITY:
        break;
    case STAT_ENERGY:
    case STAT_VITALITY:
        // Energy and vitality raise pools by the class row: without one no
        // point is spent.
        if (sClassRow(hPlayer) == nullptr)
        {
            return 0;
        }
        break;
    default:
        return 0;
    }
    StatsAddUnitStat(hPlayer, STAT_UNSPENT_STAT_POINTS, -1, 0);
    StatsAddUnitStat(hPlayer, nStat, 1, 0);
    // NULL is possible here for strength and dexterity, whose paths do not read the row; energy
    // and vitality were refused above without one.
    const SCHARSTATS* ptRow = sClassRow(hPlayer);
    if (nStat == STAT_ENERGY)
    {
        // A column value of 8 adds 8 * 64 = 512, or 2 points. Mana is not cut to its maximum,
        // while life and stamina are.
        sRaisePool(hPlayer, STAT_MANA, STAT_MAX_MANA, ptRow->nManaPerMagic * QUARTER_POINT, false);
    }
    else if (nStat == STAT_VITALITY)
    {
        sRaisePool(hPlayer, STAT_LIFE, STAT_MAX_LIFE, ptRow->nLifePerVitality * QUARTER_POINT, true);
        sRaisePool(hPlayer, STAT_STAMINA, STAT_MAX_STAMINA, ptRow->nStaminaPerVitality * QUARTER_POINT, true);
    }
    UnitMarkChanged(hPlayer);
    return 1;
}
