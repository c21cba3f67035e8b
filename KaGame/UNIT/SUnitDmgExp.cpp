// Experience: what a kill is worth to the killer (or a monster killer's
// owning player), the party members near the victim and the hireling; what a
// receiver gets of a base amount; players and hirelings gaining experience
// and levels.
#include <algorithm>
#include <array>
#include <limits>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitDmgInternal.h"
#include "KaGame/UNIT/SUnitEvent.h"

using namespace sunitdmg;

namespace
{

// A kill's base amount, read from the victim's own experience stat, becomes gains for one player,
// a party and a hireling. SUnitDmgAwardKillExperience picks the receiving player, pays the
// hireling first, then either splits the amount by level among the party members its callback
// collected or pays the player alone. These amounts pass through SUnitDmgScaleExperience before an
// add helper writes the stat and starts a level-up. The two other award functions skip that
// scaling and go straight to the add helpers. Levels are read before a gain, because the helpers
// need the old one.
constexpr uint32_t sgcMaxBaseExperience = 0x7FFFFF;
// Also the last index of both factor tables, so a capped difference cannot read past their eleven
// entries.
constexpr int32_t sgcMaxLevelDifference = 10;
constexpr int32_t sgcFullFactor = 256;
// Out of 256: a hireling that did not make the kill itself keeps 86 / 256, about a third of its
// scaled amount.
constexpr int32_t sgcHirelingShare = 86;
constexpr int64_t sgcPartyBonus = 89;
// The square of 80. Distances are compared squared, so no root is needed, and a member exactly 80
// away still counts.
constexpr int64_t sgcPartyDistanceSquared = 6400;
constexpr int32_t sgcHirelingCapShift = 6;
constexpr uint32_t sgcExperienceListFlag = 0x800;
constexpr uint16_t sgcHirelingLevelCode = 91;

// Experience factors in 1/256 by a level difference capped at 10.
constexpr std::array<int32_t, 11> sgcExpLowerVictimScale = {256, 231, 205, 180, 154, 129, 103, 78, 52, 27, 1};
// Used only for a receiver below level 1: with two positive levels a stronger victim is scaled by
// the level ratio instead.
constexpr std::array<int32_t, 11> sgcExpHigherVictimScale = {256, 256, 256, 256, 256, 256,
                                                             231, 205, 180, 129, 1};

uint32_t sSaturate32(uint64_t nValue)
{
    return static_cast<uint32_t>(std::min<uint64_t>(nValue, std::numeric_limits<uint32_t>::max()));
}

int32_t sBaseLevel(HUNIT hUnit)
{
    return StatsGetUnitBaseStat(hUnit, STAT_LEVEL, 0);
}

uint32_t sBaseExperience(HUNIT hUnit)
{
    // The stat is stored signed; reading it back as unsigned keeps totals above 2 147 483 647
    // intact.
    return static_cast<uint32_t>(StatsGetUnitBaseStat(hUnit, STAT_EXPERIENCE, 0));
}

// The player that owns a monster through its AI owner link, or null.
HUNIT sOwningPlayer(SGAMEDATA*, HUNIT hMonster)
{
    HUNIT hOwner = IsMonster(hMonster) ? AIGetOwner(hMonster) : nullptr;
    return IsPlayer(hOwner) ? hOwner : nullptr;
}

// The hireling row of a player's pet at a level, or null.
const SHIRELINGSTATS* sHirelingRow(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling, int32_t nLevel)
{
    const SPETRECORD* ptRecord = PlayerPetsGetPetRecord(ptGame, hPlayer, UnitGetId(hHireling));
    if (ptRecord == nullptr)
    {
        return nullptr;
    }
    return DataTablesGetHirelingStats(ptGame->dwExpansion != 0, ptRecord->nHirelingId, nLevel);
}

uint32_t sHirelingThreshold(const SHIRELINGSTATS* ptRow, int32_t nLevel)
{
    return DataTablesGetHirelingExperience(nLevel, ptRow->nExpPerLvl);
}

void sUnitDmgAddPlayerExperience(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nOldLevel, uint32_t nAmount)
{
    // Party shares and direct awards both end here, so the type is checked once more before a
    // player's class is used to index the tables.
    if (!IsPlayer(hPlayer))
    {
        return;
    }
    const int32_t nClass = UnitGetClass(hPlayer);
    const uint32_t nOld = sBaseExperience(hPlayer);
    // The cap is the experience at which the highest level begins, so a total never runs past it.
    // The sum is formed in 64 bits, otherwise a large gain could wrap round to a small total.
    const uint32_t nCap = DataTablesGetExperienceForLevel(nClass, DataTablesGetMaxLevel(nClass) - 1);
    const uint32_t nNew =
        static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(nOld) + nAmount, nCap));
    const uint32_t nNewExperience = std::max(nNew, std::min(nOld, nCap));
    StatsSetUnitStat(hPlayer, STAT_LAST_EXPERIENCE_GAIN, static_cast<int32_t>(nNewExperience - nOld), 0);
    StatsSetUnitStat(hPlayer, STAT_EXPERIENCE, static_cast<int32_t>(nNewExperience), 0);
    // Experience is written before this test, because PlayerApplyLevelUp receives neither the
    // amount nor the level. A gain that crosses several levels still makes one call and one event.
    if (DataTablesGetLevelFromExperience(nClass, nNewExperience) != nOldLevel)
    {
        PlayerApplyLevelUp(ptGame, hPlayer);
        SUnitEventFire(ptGame, UNITEVT_LEVELUP, hPlayer, nullptr, nullptr);
    }
}

void sUnitDmgAddHirelingExperience(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling, int32_t nLevel,
                                   uint32_t nAmount)
{
    if (nAmount == 0 || hPlayer == nullptr || hHireling == nullptr)
    {
        return;
    }
    const SHIRELINGSTATS* ptRow = sHirelingRow(ptGame, hPlayer, hHireling, nLevel);
    const int32_t nOwnerLevel = Stat(hPlayer, STAT_LEVEL);
    const int32_t nMaxLevel = DataTablesGetMaxLevel(0);
    // A hireling at its owner's level or above, or at the highest level, gains nothing at all, not
    // even experience.
    if (ptRow == nullptr || nLevel >= nOwnerLevel || nLevel >= nMaxLevel)
    {
        return;
    }
    const uint32_t nOld = sBaseExperience(hHireling);
    const uint32_t nNew = sSaturate32(static_cast<uint64_t>(nOld) + nAmount);
    StatsSetUnitStat(hHireling, STAT_EXPERIENCE, static_cast<int32_t>(nNew), 0);
    SCmdSendUnitStatChange(UnitGetClient(hPlayer, __FILE__, __LINE__), hHireling, STAT_EXPERIENCE, nOld,
                           nNew);
    // A hireling never rises to its owner's level.
    const int32_t nTop = std::min(nMaxLevel, nOwnerLevel - 1);
    int32_t nNewLevel = nLevel;
    // Climbs as many levels as the new total pays for. With an owner at level 20 the top is 19: a
    // hireling of level 19 still collects experience but stays there until the owner rises.
    while (nNewLevel < nTop && sHirelingThreshold(ptRow, nNewLevel + 1) <= nNew)
    {
        ++nNewLevel;
    }
    if (nNewLevel == nLevel)
    {
        return;
    }
    MonsterAIUpdateHireling(ptGame, hPlayer, hHireling, nNewLevel);
    MonsterAISyncHirelingStats(ptGame, hPlayer, 0);
    SUnitQueueEventCode(hHireling, sgcHirelingLevelCode, hPlayer);
    SUnitEventFire(ptGame, UNITEVT_LEVELUP, hHireling, nullptr, nullptr);
}

void sUnitDmgPartyExpCallback(SGAMEDATA*, HUNIT hMember, void* pData)
{
    auto* pnPartyExp = static_cast<SPARTYEXP*>(pData);
    if (SUnitIsDead(hMember))
    {
        return;
    }
    // Without a victim the distance test is skipped and every living member counts. With one, an x
    // of 0 on either unit leaves the member out.
    if (pnPartyExp->hVictim != nullptr)
    {
        const int64_t nVictimX = UnitGetPosX(pnPartyExp->hVictim);
        const int64_t nMemberX = UnitGetPosX(hMember);
        if (nVictimX == 0 || nMemberX == 0)
        {
            return;
        }
        const int64_t nDX = nMemberX - nVictimX;
        const int64_t nDY = static_cast<int64_t>(UnitGetPosY(hMember)) - UnitGetPosY(pnPartyExp->hVictim);
        // Squared in 64 bits so that far apart positions cannot overflow. Offsets of 48 and 64
        // give 2304 + 4096 = 6400, which is still inside.
        if (nDX * nDX + nDY * nDY > sgcPartyDistanceSquared)
        {
            return;
        }
    }
    // The arrays hold eight entries, so the check must come before the writes below.
    PALU_ASSERT_TEXT(pnPartyExp->nMembers < MAX_PLAYERS_PER_GAME,
                     "pnPartyExp->nMembers < MAX_PLAYERS_PER_GAME");
    const int32_t nLevel = Stat(hMember, STAT_LEVEL);
    pnPartyExp->hMembers[pnPartyExp->nMembers] = hMember;
    pnPartyExp->nLevels[pnPartyExp->nMembers] = nLevel;
    pnPartyExp->nLevelSum += nLevel;
    ++pnPartyExp->nMembers;
}

// The player that receives a monster's kill: its owner, or the owner of the
// stat list that carries the experience over.
HUNIT sKillReceiver(SGAMEDATA* ptGame, HUNIT hKiller, HUNIT hVictim)
{
    if (IsPlayer(hKiller))
    {
        return hKiller;
    }
    SSTATLIST* ptList = nullptr;
    if (StatsTestExpStates(hKiller))
    {
        ptList = StatsGetListByFlags(hKiller, sgcExperienceListFlag);
    }
    // Tested after the killer, so a list on the victim takes precedence over one on the killer. If
    // no list is found the owner link decides. The result may be null or no player, which the
    // caller has to check.
    if (StatsTestExpStates(hVictim))
    {
        ptList = StatsGetListByFlags(hVictim, sgcExperienceListFlag);
    }
    if (ptList != nullptr)
    {
        return SUnitFindUnit(ptGame, StatsGetListOwnerType(ptList), StatsGetListOwnerId(ptList));
    }
    return AIGetOwner(hKiller);
}

} // namespace

uint32_t SUnitDmgScaleExperience(SGAMEDATA* ptGame, HUNIT hReceiver, int32_t nReceiverLevel,
                                 int32_t nVictimLevel, uint32_t nAmount)
{
    if (nAmount > sgcMaxBaseExperience)
    {
        nAmount = sgcMaxBaseExperience;
    }
    // A base of nothing is still worth one point. This comes before the receiver is looked at, so
    // neither the level limit nor the hireling cap applies to that point.
    if (nAmount == 0)
    {
        return 1;
    }
    if (hReceiver == nullptr)
    {
        return 0;
    }
    const bool bPlayer = IsPlayer(hReceiver);
    // Hirelings have no character class of their own here, so their level limit is read with class
    // 0.
    if (nReceiverLevel >= DataTablesGetMaxLevel(bPlayer ? UnitGetClass(hReceiver) : 0))
    {
        return 0;
    }
    uint64_t nValue = nAmount;
    if (nVictimLevel <= nReceiverLevel)
    {
        // For a receiver of level 20 and a victim of level 15 the difference is 5 and the factor
        // 129, so 1000 becomes 1000 x 129 / 256 = 503. From a difference of 10 on, 1 / 256
        // remains.
        const int32_t nFactor = sgcExpLowerVictimScale[std::min<int64_t>(
            static_cast<int64_t>(nReceiverLevel) - nVictimLevel, sgcMaxLevelDifference)];
        if (nFactor != sgcFullFactor)
        {
            nValue = nValue * nFactor / sgcFullFactor;
        }
    }
    else if (nReceiverLevel >= 1 && nVictimLevel >= 1)
    {
        // The gain shrinks with the ratio of the levels: level 20 against a victim of level 25
        // turns 1000 into 800.
        nValue = nValue * static_cast<uint64_t>(nReceiverLevel) / static_cast<uint64_t>(nVictimLevel);
    }
    else
    {
        const int32_t nFactor = sgcExpHigherVictimScale[std::min<int64_t>(
            static_cast<int64_t>(nVictimLevel) - nReceiverLevel, sgcMaxLevelDifference)];
        if (nFactor != sgcFullFactor)
        {
            nValue = nValue * nFactor / sgcFullFactor;
        }
    }
    if (nValue > 0)
    {
        const int32_t nRatio = DataTablesGetExpRatio(nReceiverLevel);
        const int32_t nShift = DataTablesGetExpRatio(0);
        if (nShift > 0 && nShift < 32 && nRatio >= 0)
        {
            // The row for level 0 holds the shift that all ratios share. With a shift of 10 and a
            // ratio of 512, 1000 becomes 1000 x 512 >> 10 = 500. Amounts over the limit are
            // shifted before they are multiplied, which drops the part below 1 << nShift.
            const int64_t nTotalShift = static_cast<int64_t>(nRatio >> nShift) + nShift;
            const uint64_t nRatio64 = static_cast<uint64_t>(nRatio);
            // A shift of 31 or more has no room for the product: the amount is
            // cut first.
            if (nTotalShift >= 31 || nValue > (0x7FFFFFFFull >> nTotalShift))
            {
                nValue = sSaturate32(nValue >> nShift) * nRatio64;
            }
            else
            {
                nValue = (nValue * nRatio64) >> nShift;
            }
            nValue = sSaturate32(nValue);
        }
    }
    const int32_t nBonus = Stat(hReceiver, STAT_EXPERIENCE_PERCENT);
    if (nBonus != 0)
    {
        // A negative bonus lowers the gain and stops at 0: 200 with 50 percent gives 300, with
        // -150 percent it gives 0. The helper takes 32 bits, so its input is cut to that range
        // first.
        const int64_t nRaised =
            static_cast<int64_t>(nValue) +
            SUnitDmgPercent(static_cast<int32_t>(std::min<uint64_t>(nValue, INT32_MAX)), nBonus);
        nValue = static_cast<uint64_t>(std::max<int64_t>(nRaised, 0));
    }
    const uint32_t nResult = sSaturate32(nValue);
    if (bPlayer)
    {
        return nResult;
    }
    HUNIT hOwner = sOwningPlayer(ptGame, hReceiver);
    const SHIRELINGSTATS* ptRow =
        hOwner != nullptr ? sHirelingRow(ptGame, hOwner, hReceiver, nReceiverLevel) : nullptr;
    // A monster that no player owns, or one without a hireling row, gets nothing.
    if (ptRow == nullptr)
    {
        return 0;
    }
    // One kill gives a hireling at most 1/64 of the experience between its level and the next: a
    // span of 6400 caps the gain at 100.
    const uint32_t nCap =
        (sHirelingThreshold(ptRow, nReceiverLevel + 1) - sHirelingThreshold(ptRow, nReceiverLevel)) >>
        sgcHirelingCapShift;
    return std::min(nResult, nCap);
}

void SUnitDmgAwardKillExperience(SGAMEDATA* ptGame, HUNIT hKiller, HUNIT hVictim)
{
    if (ptGame == nullptr || hKiller == nullptr || hVictim == nullptr ||
        (!IsPlayer(hKiller) && !IsMonster(hKiller)))
    {
        return;
    }
    const int32_t nBase = StatsGetUnitBaseStat(hVictim, STAT_EXPERIENCE, 0);
    if (nBase <= 0)
    {
        return;
    }
    const uint32_t nBaseAmount = static_cast<uint32_t>(nBase);
    // The receiver can differ from the killer: a minion's kill goes to its player, and a kill with
    // no player behind it is worth nothing to anyone.
    HUNIT hPlayer = sKillReceiver(ptGame, hKiller, hVictim);
    if (!IsPlayer(hPlayer))
    {
        return;
    }
    const int32_t nVictimLevel = sBaseLevel(hVictim);
    HUNIT hHireling = PlayerPetGetFirstOfType(ptGame, hPlayer, PLAYER_PET_HIRELING, 0);
    if (hHireling != nullptr)
    {
        const int32_t nHirelingLevel = sBaseLevel(hHireling);
        // The hireling's share comes on top and is not taken from the player's. It is paid first,
        // so the hireling is held to the level its owner had before this kill.
        uint64_t nShare =
            SUnitDmgScaleExperience(ptGame, hHireling, nHirelingLevel, nVictimLevel, nBaseAmount);
        if (hHireling != hKiller)
        {
            nShare = nShare * sgcHirelingShare / sgcFullFactor;
        }
        sUnitDmgAddHirelingExperience(ptGame, hPlayer, hHireling, nHirelingLevel,
                                      static_cast<uint32_t>(nShare));
    }
    const int32_t nPlayerLevel = sBaseLevel(hPlayer);
    if (SUnitGetPartyId(hPlayer) != PARTY_NONE)
    {
        SPARTYEXP tPartyExp{};
        tPartyExp.hVictim = hVictim;
        PartyIterateMembersInLevel(ptGame, hPlayer, sUnitDmgPartyExpCallback, &tPartyExp);
        // A party with no eligible member ends the award here. With exactly one, the code falls
        // through to the undivided award below.
        if (tPartyExp.nMembers <= 0 || tPartyExp.nLevelSum <= 0)
        {
            return;
        }
        if (tPartyExp.nMembers > 1)
        {
            // The uncut base: the 64-bit product cannot overflow.
            const int64_t nTotal =
                static_cast<int64_t>(nBase) +
                static_cast<int64_t>(tPartyExp.nMembers - 1) * nBase * sgcPartyBonus / sgcFullFactor;
            // Three members and a base of 1000 make 1000 + 2 x 1000 x 89 / 256 = 1695. With levels
            // 10, 20 and 30 that is 28.25 per level, so the shares are 282, 565 and 847 before
            // each is scaled for its receiver.
            const float fPerLevel = static_cast<float>(nTotal) / static_cast<float>(tPartyExp.nLevelSum);
            for (int32_t nMember = 0; nMember < tPartyExp.nMembers; ++nMember)
            {
                const int32_t nLevel = tPartyExp.nLevels[nMember];
                const float fShare = static_cast<float>(nLevel) * fPerLevel;
                // 4294967040 is the largest float below 2 to the power of 32; converting a larger
                // one to 32 bits would be undefined.
                const uint32_t nShare =
                    fShare <= 0.0F ? 0u : static_cast<uint32_t>(std::min(fShare, 4294967040.0F));
                HUNIT hMember = tPartyExp.hMembers[nMember];
                sUnitDmgAddPlayerExperience(
                    ptGame, hMember, nLevel,
                    SUnitDmgScaleExperience(ptGame, hMember, nLevel, nVictimLevel, nShare));
            }
            return;
        }
    }
    sUnitDmgAddPlayerExperience(
        ptGame, hPlayer, nPlayerLevel,
        SUnitDmgScaleExperience(ptGame, hPlayer, nPlayerLevel, nVictimLevel, nBaseAmount));
}

void SUnitDmgAwardExperience(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nAmount)
{
    if (IsPlayer(hUnit))
    {
        // No level difference, ratio or bonus is applied, but the caps inside the add helpers
        // still hold.
        sUnitDmgAddPlayerExperience(ptGame, hUnit, sBaseLevel(hUnit), static_cast<uint32_t>(nAmount));
        return;
    }
    HUNIT hOwner = sOwningPlayer(ptGame, hUnit);
    if (hOwner != nullptr)
    {
        sUnitDmgAddHirelingExperience(ptGame, hOwner, hUnit, sBaseLevel(hUnit),
                                      static_cast<uint32_t>(nAmount));
    }
}

void SUnitDmgAwardPetExperience(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nLevel)
{
    if ((!IsPlayer(hUnit) && !IsMonster(hUnit)) || nLevel <= sBaseLevel(hUnit))
    {
        return;
    }
    const uint32_t nExperience = sBaseExperience(hUnit);
    if (IsPlayer(hUnit))
    {
        // The table's experience of a level is where the next one begins:
        // level n is reached with the experience of level n - 1.
        const uint32_t nNeeded = DataTablesGetExperienceForLevel(UnitGetClass(hUnit), nLevel - 1);
        // The guard keeps the unsigned subtraction from wrapping when the experience already
        // suffices.
        if (nNeeded > nExperience)
        {
            sUnitDmgAddPlayerExperience(ptGame, hUnit, sBaseLevel(hUnit), nNeeded - nExperience);
        }
        return;
    }
    HUNIT hOwner = sOwningPlayer(ptGame, hUnit);
    const int32_t nOwnLevel = sBaseLevel(hUnit);
    if (hOwner == nullptr || nOwnLevel >= DataTablesGetMaxLevel(0))
    {
        return;
    }
    const SHIRELINGSTATS* ptRow = sHirelingRow(ptGame, hOwner, hUnit, nOwnLevel);
    if (ptRow == nullptr)
    {
        return;
    }
    // Unlike the player's table, the hireling threshold is asked for with the wanted level itself.
    // The helper still stops below the owner's level, so asking for 30 under an owner of level 20
    // gives the experience but only level 19.
    const uint32_t nNeeded = sHirelingThreshold(ptRow, nLevel);
    if (nNeeded > nExperience)
    {
        sUnitDmgAddHirelingExperience(ptGame, hOwner, hUnit, nOwnLevel, nNeeded - nExperience);
    }
}
