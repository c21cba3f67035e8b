// What a death costs a player: a share of its gold (dropped as a pile for a
// player killer, gone otherwise) and, unless a player killed it, part of the
// experience of its current level. Also the gold pile a player drops and the
// guarded setter of the two gold stats.
#include <algorithm>
#include <cstdint>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

constexpr int32_t sgcMaxGoldPile = 2000000000;
constexpr int32_t sgcLossLevelCap = 20;      // percent of the gold lost stops growing here
constexpr int64_t sgcKeptGoldPerLevel = 500; // what a player of the kept-gold game type keeps
constexpr uint8_t sgcGameTypeKeepsGold = 3;

int64_t sStat(HUNIT hUnit, int32_t nStat)
{
    return std::max<int64_t>(StatsGetUnitStat(hUnit, nStat, 0), 0);
}

// A killer that is a player or a monster a player owns.
bool sKillerIsPlayerSide(SGAMEDATA*, HUNIT hKiller)
{
    if (hKiller == nullptr)
    {
        return false;
    }
    if (hKiller->eType == UNIT_PLAYER)
    {
        return true;
    }
    const HUNIT hOwner = hKiller->eType == UNIT_MONSTER ? AIGetOwner(hKiller) : nullptr;
    return hOwner != nullptr && hOwner->eType == UNIT_PLAYER;
}

// Part of the experience earned inside the current level; the player keeps
// at least one point above the level's start.
void sDeathExperienceLoss(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nLevel)
{
    const SDIFFICULTYLEVEL* ptDifficulty = DataTablesGetDifficultyLevel(ptGame->bDifficulty);
    if (nLevel <= 1 || ptDifficulty == nullptr)
    {
        return;
    }
    const int32_t nClass = hPlayer->nClass;
    const uint64_t qwStart = DataTablesGetExperienceForLevel(nClass, nLevel - 1);
    const uint64_t qwEnd = DataTablesGetExperienceForLevel(nClass, nLevel);
    const uint64_t qwSpan = qwEnd > qwStart ? qwEnd - qwStart : 0;
    const uint64_t qwPenalty =
        qwSpan * static_cast<uint64_t>(std::max(ptDifficulty->nDeathExpPenalty, 0)) / 100;
    if (qwPenalty == 0)
    {
        return;
    }
    const uint64_t qwExperience = static_cast<uint32_t>(StatsGetUnitStat(hPlayer, STAT_EXPERIENCE, 0));
    if (qwExperience <= qwStart + 1)
    {
        return; // nothing above the level's start to lose
    }
    uint64_t qwLoss = qwPenalty;
    uint64_t qwNew = qwExperience > qwPenalty ? qwExperience - qwPenalty : 0;
    if (qwNew <= qwStart)
    {
        qwLoss = qwExperience - qwStart;
        qwNew = qwStart + 1;
    }
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__); ptClient != nullptr)
    {
        ClientSetExpLoss(ptClient, static_cast<int32_t>(std::min<uint64_t>(qwLoss, INT32_MAX)));
    }
    StatsSetUnitStat(hPlayer, STAT_EXPERIENCE, static_cast<int32_t>(static_cast<uint32_t>(qwNew)), 0);
}

} // namespace

void PlayerSetGoldStat(HUNIT hUnit, int32_t nStat, int32_t nValue)
{
    if (hUnit == nullptr)
    {
        return;
    }
    if (nValue < 0)
    {
        nValue = 0;
    }
    if (hUnit->eType == UNIT_PLAYER && ((nStat == STAT_GOLD && nValue > UnitGetInventoryGoldLimit(hUnit)) ||
                                        (nStat == STAT_STASH_GOLD && nValue > UnitGetStashGoldLimit(hUnit))))
    {
        nValue = 0;
    }
    StatsSetUnitStat(hUnit, nStat, nValue, 0);
}

BOOL PlayerDropGold(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwUnitId, int32_t nAmount)
{
    if (ptGame == nullptr || hPlayer == nullptr || SUnitFindUnit(ptGame, UNIT_PLAYER, dwUnitId) != hPlayer)
    {
        return 0;
    }
    const int32_t nCarried = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
    if (nAmount < 0 || nAmount > nCarried || nAmount > UnitGetInventoryGoldLimit(hPlayer))
    {
        return 0;
    }
    if (nAmount == 0)
    {
        return 1;
    }
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    const HUNIT hGold =
        ITEMSDropRandomMiscAt(ptGame, UnitGetRoom(hPlayer), &tPoint, ITEMTYPE_GOLD, 1, hPlayer);
    if (hGold == nullptr)
    {
        return 1; // no pile could be made: the player keeps its gold
    }
    StatsSetUnitStat(hGold, STAT_GOLD, std::min(nAmount, sgcMaxGoldPile), 0);
    UnitSetOwner(hGold, hPlayer);
    // A lowered amount is stored as it is: the guard of the setter would turn
    // carried gold above the limit into none.
    StatsSetUnitStat(hPlayer, STAT_GOLD, nCarried - nAmount, 0);
    return 1;
}

void PlayerDeathGoldLoss(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hKiller)
{
    if (ptGame == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const int32_t nLevel = StatsGetUnitStat(hPlayer, STAT_LEVEL, 0);
    const int64_t nCarried = sStat(hPlayer, STAT_GOLD);
    const int64_t nStash = sStat(hPlayer, STAT_STASH_GOLD);
    const int64_t nTotal = nCarried + nStash;
    int64_t nLoss = nTotal * std::clamp(nLevel, 0, sgcLossLevelCap) / 100;
    const bool bPlayerKill = hKiller != hPlayer && sKillerIsPlayerSide(ptGame, hKiller);
    const uint32_t dwPlayerId = UnitGetId(hPlayer);

    if (ptGame->bGameType == sgcGameTypeKeepsGold)
    {
        const int64_t nKeep = sgcKeptGoldPerLevel * std::max(nLevel, 0);
        if (nTotal - nLoss < nKeep)
        {
            nLoss = std::max<int64_t>(nTotal - nKeep, 0);
        }
        nLoss = std::min(nLoss, nCarried);
    }

    if (bPlayerKill)
    {
        // The killer can take the loss. What the carried gold lacks comes from
        // the stash, but never more than the player may carry: the rest stays
        // in the stash and the pile is that much smaller.
        if (nLoss > nCarried)
        {
            const int64_t nRoom = std::max<int64_t>(UnitGetInventoryGoldLimit(hPlayer) - nCarried, 0);
            const int64_t nMove = std::min(nLoss - nCarried, nRoom);
            StatsSetUnitStat(hPlayer, STAT_STASH_GOLD, static_cast<int32_t>(nStash - nMove), 0);
            PlayerSetGoldStat(hPlayer, STAT_GOLD, static_cast<int32_t>(nCarried + nMove));
            nLoss = nCarried + nMove;
        }
        PlayerDropGold(ptGame, hPlayer, dwPlayerId, static_cast<int32_t>(nLoss));
    }
    else
    {
        if (nLoss <= nCarried)
        {
            PlayerDropGold(ptGame, hPlayer, dwPlayerId, static_cast<int32_t>(nCarried - nLoss));
            // Only the loss goes; a pile that could not be placed stays with
            // the player.
            const int64_t nLeft = sStat(hPlayer, STAT_GOLD) - nLoss;
            StatsSetUnitStat(hPlayer, STAT_GOLD, static_cast<int32_t>(std::max<int64_t>(nLeft, 0)), 0);
        }
        else
        {
            // Never in the kept-gold game type: there the loss is at most the
            // carried gold.
            StatsSetUnitStat(hPlayer, STAT_STASH_GOLD, static_cast<int32_t>(nStash - (nLoss - nCarried)), 0);
            StatsSetUnitStat(hPlayer, STAT_GOLD, 0, 0);
        }
    }
    StatsSetUnitStat(hPlayer, STAT_LAST_DEATH_GOLD_LOSS, static_cast<int32_t>(nLoss), 0);

    if (!sKillerIsPlayerSide(ptGame, hKiller))
    {
        sDeathExperienceLoss(ptGame, hPlayer, nLevel);
    }
}
