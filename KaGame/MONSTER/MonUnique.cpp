// Boss modifiers: the nine slots of a monster, the init handler run when a
// modifier is added, and the fan-out of the six modifier events.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/MONSTER/MonUniqueInternal.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/SKILLS/SkillsServices.h"

namespace
{

// Gives monsters their boss modifiers and lets these act on later events. MonUniqueAddModifier
// stores an id in the first free slot, and MonUniqueRunInit uses that id to find the init handler,
// which changes stats, flags, skills or timers. Later the event entry points go through
// MonUniqueRaiseEvent, which looks up a handler for every stored id. Many strengths are constants
// read by row number, often shifted by difficulty. Several init handlers build on the current
// stats, so the order in which modifiers are added matters and adding one twice can stack its
// effect.
constexpr int32_t EVENT_MODIFIER_TIMER = 7;
constexpr int32_t FIXED_AURA_ROW = 5;
constexpr uint32_t NO_MONSTER_DATA_SEED = 5382;

using PFNMONUNIQUEINIT = void (*)(HUNIT hMonster, int32_t nModifier, BOOL bBoss);

// The type test comes before the union is read, since only a monster holds monster data there.
// Callers have to expect null.
SMONSTERDATA* sData(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? hUnit->uTypeData.ptMonsterData : nullptr;
}

// The init handlers run only for a monster with monster data.
SMONSTERDATA& sDataOf(HUNIT hMonster)
{
    return *hMonster->uTypeData.ptMonsterData;
}

// The clamp keeps the value usable as an offset into the difficulty rows; a unit without a game
// counts as difficulty 0.
int32_t sDifficulty(HUNIT hUnit)
{
    return hUnit->ptGame != nullptr ? std::clamp<int32_t>(hUnit->ptGame->bDifficulty, 0, NUM_DIFFICULTIES - 1)
                                    : 0;
}

// Callers calculate in 64 bits and narrow here, so doubling 2000000000 stops at 2147483647 instead
// of wrapping to a negative number.
int32_t sSaturate(int64_t llValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(llValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t sGet(HUNIT hUnit, int32_t nStat)
{
    return StatsGetUnitStat(hUnit, nStat, 0);
}

void sSet(HUNIT hUnit, int32_t nStat, int64_t llValue)
{
    StatsSetUnitStat(hUnit, nStat, sSaturate(llValue), 0);
}

// Works on the value sGet reports and stores the sum, so repeated calls accumulate and a negative
// amount lowers the stat.
void sAdd(HUNIT hUnit, int32_t nStat, int64_t llAmount)
{
    sSet(hUnit, nStat, static_cast<int64_t>(sGet(hUnit, nStat)) + llAmount);
}

// A constant scaled by the difficulty's champion damage bonus; unscaled
// without a difficulty row.
int64_t sScaled(HUNIT hUnit, int64_t llValue)
{
    const SDIFFICULTYLEVEL* ptRow =
        hUnit->ptGame != nullptr ? DataTablesGetDifficultyLevel(hUnit->ptGame->bDifficulty) : nullptr;
    // A bonus of 150 turns 40 into 60; the division drops fractions.
    return ptRow != nullptr ? llValue * ptRow->nChampionDamageBonus / 100 : llValue;
}

void sSpeedBonus(HUNIT hMonster)
{
    const SMONSTERSTATS* ptRow = sDataOf(hMonster).ptMonsterStats;
    if (ptRow != nullptr && ptRow->nVelocity > 0)
    {
        // Slower monsters gain more: velocity 16 gives 0, raised to 10; velocity 10 gives 204 -
        // 128 = 76; velocity 8 gives 128, cut to 100. The test above also keeps zero out of the
        // division.
        sAdd(hMonster, STAT_VELOCITY_PERCENT, std::clamp(2048 / ptRow->nVelocity - 128, 10, 100));
    }
}

void sMonUniqueInitNameSeed(HUNIT hMonster, int32_t, BOOL bBoss)
{
    if (bBoss)
    {
        // Advances the monster's own seed and keeps 16 bits. MonUniquePickAura draws from this
        // value, so it has to be set before the aura modifier is added.
        sDataOf(hMonster).wNameSeed = static_cast<uint16_t>(SeedNextRandom(&hMonster->tSeed) & 0xFFFF);
    }
}

void sMonUniqueInitLife(HUNIT hMonster, int32_t, BOOL bBoss)
{
    if (hMonster->ptGame == nullptr || hMonster->ptGame->bDifficulty >= 3)
    {
        return;
    }
    const int32_t nDifficulty = hMonster->ptGame->bDifficulty;
    // The constant's row is chosen by rank and difficulty: 1 to 3 for a monster that is not a
    // boss, 4 to 6 for a champion, 7 to 9 for other bosses. At difficulty 1 these are rows 2, 5
    // and 8.
    int32_t nConstant = nDifficulty + 1;
    if (bBoss)
    {
        nConstant = (sDataOf(hMonster).wFlags & MONFLAG_CHAMPION) != 0 ? nDifficulty + 4 : nDifficulty + 7;
    }
    const int64_t llLife = StatsGetMaxLife(hMonster);
    // The constant is a percentage added on top: 1000 life with a constant of 200 becomes 3000.
    // Current life is set to the same value, so the monster is also healed fully.
    const int32_t nNew = sSaturate(llLife + llLife * MonUniqueGetConstant(nConstant) / 100);
    sSet(hMonster, STAT_MAX_LIFE, nNew);
    sSet(hMonster, STAT_LIFE, nNew);
    if (bBoss)
    {
        sSet(hMonster, STAT_LIFE_REGEN_PER_FRAME, 0);
    }
}

void sMonUniqueInitLevel(HUNIT hMonster, int32_t, BOOL)
{
    sAdd(hMonster, STAT_LEVEL, 3);
    // The base experience is multiplied and the result replaces the stat, so the level raised just
    // above plays no part in it.
    sSet(hMonster, STAT_EXPERIENCE,
         static_cast<int64_t>(StatsGetUnitBaseStat(hMonster, STAT_EXPERIENCE, 0)) * 5);
}

// Bosses take rows 15 and 13 for damage and attack rating, others rows 14 and 12, each scaled by
// the difficulty.
void sMonUniqueInitDamageBonus(HUNIT hMonster, int32_t, BOOL bBoss)
{
    sAdd(hMonster, STAT_DAMAGE_PERCENT, sScaled(hMonster, MonUniqueGetConstant(bBoss ? 15 : 14)));
    sAdd(hMonster, STAT_ATTACK_RATING_PERCENT, sScaled(hMonster, MonUniqueGetConstant(bBoss ? 13 : 12)));
}

void sMonUniqueInitSpeed(HUNIT hMonster, int32_t, BOOL)
{
    sSpeedBonus(hMonster);
}

// The six resistances; an increase is made only while fewer than two of them
// are at 100 or more, so a boss never becomes immune to more than two
// elements through its modifiers.
constexpr std::array<int32_t, 6> sgcResistStats = {STAT_FIRE_RESIST,           STAT_LIGHTNING_RESIST,
                                                   STAT_COLD_RESIST,           STAT_POISON_RESIST,
                                                   STAT_DAMAGE_RESIST_PERCENT, STAT_MAGIC_RESIST};

int32_t sCountImmunities(HUNIT hMonster)
{
    return static_cast<int32_t>(std::count_if(sgcResistStats.begin(), sgcResistStats.end(),
                                              [hMonster](int32_t nStat)
                                              { return sGet(hMonster, nStat) >= 100; }));
}

struct SRESISTSTEP
{
    int32_t nStat;
    int32_t nAmount;
};

// Each modifier maps to one or three resistance steps, tried in order until two immunities are
// reached. Monsters that are not bosses and unlisted modifiers leave without a change.
void sMonUniqueInitResistances(HUNIT hMonster, int32_t nModifier, BOOL bBoss)
{
    if (!bBoss)
    {
        return;
    }
    std::array<SRESISTSTEP, 3> tSteps{};
    int32_t nSteps = 1;
    // Only the modifiers with three steps need a fresh count after each one, as the others finish
    // after a single step.
    const bool bRecount = nModifier == MONUMOD_RESISTANT || nModifier == MONUMOD_SHIFTINGELEMENT;
    switch (nModifier)
    {
    case MONUMOD_RESISTANT:
        tSteps = {{{STAT_COLD_RESIST, 40}, {STAT_FIRE_RESIST, 40}, {STAT_LIGHTNING_RESIST, 40}}}, nSteps = 3;
        break;
    case MONUMOD_SHIFTINGELEMENT:
        tSteps = {{{STAT_COLD_RESIST, 20}, {STAT_FIRE_RESIST, 20}, {STAT_LIGHTNING_RESIST, 20}}}, nSteps = 3;
        break;
    case MONUMOD_FIREBLAST:
        tSteps[0] = {STAT_FIRE_RESIST, 75};
        break;
    case MONUMOD_SPARKCROSS:
        tSteps[0] = {STAT_LIGHTNING_RESIST, 75};
        break;
    case MONUMOD_RIMERING:
        tSteps[0] = {STAT_COLD_RESIST, 75};
        break;
    case MONUMOD_VENOMCROSS:
        tSteps[0] = {STAT_POISON_RESIST, 75};
        break;
    case MONUMOD_DRAINWELL:
        tSteps[0] = {STAT_MAGIC_RESIST, 20};
        break;
    case MONUMOD_STONEWARD:
        // Defence is doubled before the immunity check, so it grows even when the resistance step
        // is refused.
        sSet(hMonster, STAT_DEFENSE, static_cast<int64_t>(sGet(hMonster, STAT_DEFENSE)) * 2);
        tSteps[0] = {STAT_DAMAGE_RESIST_PERCENT, 75};
        break;
    default:
        return;
    }
    int32_t nCount = sCountImmunities(hMonster);
    for (int32_t i = 0; i < nSteps; ++i)
    {
        // With poison at 100 and cold at 70, the count starts at 1. The first step of
        // MONUMOD_RESISTANT lifts cold to 110, the recount gives 2, and fire and lightning stay as
        // they are.
        if (nCount >= 2)
        {
            break;
        }
        sAdd(hMonster, tSteps[i].nStat, tSteps[i].nAmount);
        if (bRecount)
        {
            nCount = sCountImmunities(hMonster);
        }
    }
}

// Element damage by modifier: minimum, maximum and length stats and the
// length added (0 for none).
void sElementDamage(HUNIT hMonster, int32_t nModifier, BOOL bBoss)
{
    int32_t nMinStat = 0;
    int32_t nMaxStat = 0;
    int32_t nLengthStat = 0;
    int64_t llLength = 0;
    // This is the level at the time of the call, so a level modifier added earlier lengthens the
    // cold and poison effects.
    const int64_t llLevel = sGet(hMonster, STAT_LEVEL);
    switch (nModifier)
    {
    case MONUMOD_FIREBLAST:
        nMinStat = STAT_FIRE_MIN_DAMAGE, nMaxStat = STAT_FIRE_MAX_DAMAGE;
        break;
    case MONUMOD_SPARKCROSS:
        nMinStat = STAT_LIGHTNING_MIN_DAMAGE, nMaxStat = STAT_LIGHTNING_MAX_DAMAGE;
        break;
    case MONUMOD_RIMERING:
        // At level 20 the cold length grows by 5 * 20 + 100 = 200.
        nMinStat = STAT_COLD_MIN_DAMAGE, nMaxStat = STAT_COLD_MAX_DAMAGE, nLengthStat = STAT_COLD_LENGTH,
        llLength = 5 * llLevel + 100;
        break;
    case MONUMOD_VENOMCROSS:
        // At level 20 the poison length grows by 2 * (100 + 150) = 500.
        nMinStat = STAT_POISON_MIN_DAMAGE, nMaxStat = STAT_POISON_MAX_DAMAGE,
        nLengthStat = STAT_POISON_LENGTH, llLength = 2 * (5 * llLevel + 150);
        break;
    case MONUMOD_DRAINWELL:
        nMinStat = STAT_MANA_DRAIN_MIN, nMaxStat = STAT_MANA_DRAIN_MAX;
        break;
    default:
        return;
    }
    const int32_t nDifficulty = sDifficulty(hMonster);
    const int64_t llD = hMonster->ptGame != nullptr ? MonUniqueGetLevelDamage(hMonster->ptGame, hMonster) : 0;
    // Bosses use rows 28 to 30 for the minimum and 31 to 33 for the maximum, others 16 to 18 and
    // 19 to 21, by difficulty. Level damage 50 with a constant of 45 gives 22.
    int64_t llMin = llD * MonUniqueGetConstant((bBoss ? 28 : 16) + nDifficulty) / 100;
    int64_t llMax = llD * MonUniqueGetConstant((bBoss ? 31 : 19) + nDifficulty) / 100;
    if (nModifier == MONUMOD_DRAINWELL)
    {
        // Drain is scaled by 256 after the percentage was cut to whole points, so 22 becomes 5632.
        llMin *= 256;
        llMax *= 256;
    }
    sAdd(hMonster, nMinStat, llMin);
    sAdd(hMonster, nMaxStat, llMax);
    if (nLengthStat != 0)
    {
        sAdd(hMonster, nLengthStat, llLength);
    }
    // The same modifier id selects the matching resistance, which only a boss receives.
    sMonUniqueInitResistances(hMonster, nModifier, bBoss);
}

void sMonUniqueInitFleeSkill(HUNIT hMonster, int32_t, BOOL bBoss)
{
    if (!bBoss)
    {
        return;
    }
    SkillsGiveSkill(hMonster, SKILL_SCATTER, 1, 0);
    // The skill is looked up again after being given, and its animation mode is set only if it is
    // found. The flee behaviour is switched on either way.
    if (HSKILL hSkill = SkillsGetSkillById(hMonster, SKILL_SCATTER); hSkill != nullptr)
    {
        SkillsSetAnimMode(hSkill, MONMODE_ATTACK1);
    }
    AISetFleeWhenHurt(hMonster, 1);
}

// One aura choice: the monster level from which it is eligible, and the terms of its skill level,
// (level + addend) * multiplier / divisor.
struct SAURAROW
{
    int32_t nMinLevel;
    int32_t nAddend;
    int32_t nMultiplier;
    int32_t nDivisor;
    int32_t nSkill;
};

// Sorted by minimum level: the first n rows are the eligible ones.
constexpr std::array<SAURAROW, 8> sgMonUniqueAuraTable = {{
    {0, 0, 1, 4, SKILL_SHIELD_RAM},
    {0, 0, 1, 2, SKILL_BANNER_OF_RIME},
    {0, 0, 1, 1, SKILL_AEGIS_VOW},
    {0, 0, 1, 2, SKILL_CANDLE_WRATH},
    {0, 0, 1, 4, SKILL_QUIET_VOW},
    {0, 0, 1, 4, SKILL_BANNER_OF_THUNDER},
    {20, 0, 1, 4, SKILL_MORNING_GAVEL},
    {75, 0, 1, 4, SKILL_HEADLONG_RUSH},
}};

void sMonUniqueInitAura(HUNIT hMonster, int32_t, BOOL bBoss)
{
    if (bBoss)
    {
        // The choice depends on the current level and name seed, so modifiers that change those
        // have to be added before this one.
        const SMONUNIQUEAURA tAura = MonUniquePickAura(hMonster);
        SkillsGiveSkill(hMonster, tAura.nSkill, tAura.nLevel, 0);
        SkillsSetActiveSkill(hMonster, 0, tAura.nSkill, 0xFFFFFFFFu);
    }
}

// Shared part of the champion variants. Without a monster stats row it changes nothing at all,
// while callers may already have made their own changes.
void sChampionType(HUNIT hMonster, int32_t nModifier)
{
    const SMONSTERSTATS* ptRow = sDataOf(hMonster).ptMonsterStats;
    if (ptRow == nullptr)
    {
        return;
    }
    sAdd(hMonster, STAT_LEVEL, -1);
    const int32_t nBase = StatsGetUnitBaseStat(hMonster, STAT_EXPERIENCE, 0);
    // Takes off two fifths, with the fifth rounded down first: 103 becomes 103 - 2 * 20 = 63.
    sSet(hMonster, STAT_EXPERIENCE, static_cast<int64_t>(nBase) - 2 * (nBase / 5));
    sAdd(hMonster, STAT_DAMAGE_PERCENT, sScaled(hMonster, MonUniqueGetConstant(11)));
    sAdd(hMonster, STAT_ATTACK_RATING_PERCENT, sScaled(hMonster, MonUniqueGetConstant(10)));
    if (ptRow->nVelocity <= 0)
    {
        return;
    }
    // MONUMOD_SWIFT gets the bonus that depends on base velocity and two others a flat 20; the
    // remaining variants keep their speed.
    if (nModifier == MONUMOD_SWIFT)
    {
        sSpeedBonus(hMonster);
    }
    else if (nModifier == MONUMOD_CHAMPIONTYPE || nModifier == MONUMOD_HULKING)
    {
        sAdd(hMonster, STAT_VELOCITY_PERCENT, 20);
    }
}

void sMonUniqueInitChampionType(HUNIT hMonster, int32_t nModifier, BOOL bBoss)
{
    if (bBoss)
    {
        sChampionType(hMonster, nModifier);
    }
}

void sMonUniqueInitChampionType36(HUNIT hMonster, int32_t nModifier, BOOL bBoss)
{
    if (!bBoss)
    {
        return;
    }
    sDataOf(hMonster).wFlags |= 0x40;
    // The resistance is set, not added, so an earlier value is lost. At 80 it stays below the 100
    // that sCountImmunities counts.
    sSet(hMonster, STAT_DAMAGE_RESIST_PERCENT, 80);
    sChampionType(hMonster, nModifier);
    const int32_t nDifficulty = sDifficulty(hMonster);
    const int64_t llD = hMonster->ptGame != nullptr ? MonUniqueGetLevelDamage(hMonster->ptGame, hMonster) : 0;
    // The difficulty selects rows 22 to 24 for the minimum and 25 to 27 for the maximum, so
    // difficulty 2 reads rows 24 and 27. The length below is fixed, whatever the level.
    sAdd(hMonster, STAT_COLD_MIN_DAMAGE, llD * MonUniqueGetConstant(22 + nDifficulty) / 100);
    sAdd(hMonster, STAT_COLD_MAX_DAMAGE, llD * MonUniqueGetConstant(25 + nDifficulty) / 100);
    sAdd(hMonster, STAT_COLD_LENGTH, 150);
}

void sMonUniqueInitChampionType37(HUNIT hMonster, int32_t nModifier, BOOL bBoss)
{
    if (bBoss)
    {
        // Replaces any defence percentage the monster had, rather than lowering it by 70.
        sSet(hMonster, STAT_DEFENSE_PERCENT, -70);
        sChampionType(hMonster, nModifier);
    }
}

void sMonUniqueInitChampionType38(HUNIT hMonster, int32_t nModifier, BOOL bBoss)
{
    if (!bBoss)
    {
        return;
    }
    sDataOf(hMonster).wFlags |= 0x20;
    // Doubles the maximum as it stands now, including an earlier life modifier, and then fills
    // current life to match.
    const int64_t llLife = static_cast<int64_t>(sGet(hMonster, STAT_MAX_LIFE)) * 2;
    sSet(hMonster, STAT_MAX_LIFE, llLife);
    sSet(hMonster, STAT_LIFE, llLife);
    sChampionType(hMonster, nModifier);
}

void sMonUniqueInitChampionType39(HUNIT hMonster, int32_t, BOOL bBoss)
{
    if (!bBoss)
    {
        return;
    }
    const int64_t llMax = sGet(hMonster, STAT_MAX_LIFE);
    // Leaves a quarter, rounded up because the part taken away is rounded down: 1001 loses 750 and
    // keeps 251. A positive maximum therefore never drops to 0.
    const int64_t llLife = llMax - llMax * 75 / 100;
    sSet(hMonster, STAT_MAX_LIFE, llLife);
    sSet(hMonster, STAT_LIFE, llLife);
    // This variant does not call sChampionType, so level, experience and speed stay as they were.
    sAdd(hMonster, STAT_DAMAGE_PERCENT, sScaled(hMonster, 300));
    sAdd(hMonster, STAT_ATTACK_RATING_PERCENT, sScaled(hMonster, 300));
}

void sMonUniqueInitAiRestart(HUNIT hMonster, int32_t, BOOL)
{
    if (hMonster->ptGame != nullptr)
    {
        // The timer is due 75 frames after the current one, for bosses and others alike; without a
        // game there is nothing to schedule it on.
        EventAddUnitEvent(hMonster->ptGame, hMonster, EVENT_MODIFIER_TIMER,
                          static_cast<int32_t>(hMonster->ptGame->dwFrame + 75), 0, 0);
    }
}

// The position in the table is the modifier id, so entries must not be moved or left out. A null
// entry means that nothing happens when the modifier is added; its id still takes a slot and can
// answer events.
constexpr std::array<PFNMONUNIQUEINIT, NUM_MONUNIQUE_ROWS> sgMonUniqueInitTable = {
    /* 0 */ nullptr,
    /* 1 */ sMonUniqueInitNameSeed,
    /* 2 */ sMonUniqueInitLife,
    /* 3 */ nullptr,
    /* 4 */ sMonUniqueInitLevel,
    /* 5 */ sMonUniqueInitDamageBonus,
    /* 6 */ sMonUniqueInitSpeed,
    /* 7 */ nullptr,
    /* 8 */ sMonUniqueInitResistances,
    /* 9 */ sElementDamage,
    /* 10 */ nullptr,
    /* 11 */ nullptr,
    /* 12 */ nullptr,
    /* 13 */ nullptr,
    /* 14 */ nullptr,
    /* 15 */ nullptr,
    /* 16 */ sMonUniqueInitChampionType,
    /* 17 */ sElementDamage,
    /* 18 */ sElementDamage,
    /* 19 */ nullptr,
    /* 20 */ nullptr,
    /* 21 */ nullptr,
    /* 22 */ nullptr,
    /* 23 */ sElementDamage,
    /* 24 */ nullptr,
    /* 25 */ sElementDamage,
    /* 26 */ sMonUniqueInitFleeSkill,
    /* 27 */ sMonUniqueInitResistances,
    /* 28 */ sMonUniqueInitResistances,
    /* 29 */ nullptr,
    /* 30 */ sMonUniqueInitAura,
    /* 31 */ nullptr,
    /* 32 */ nullptr,
    /* 33 */ nullptr,
    /* 34 */ nullptr,
    /* 35 */ nullptr,
    /* 36 */ sMonUniqueInitChampionType36,
    /* 37 */ sMonUniqueInitChampionType37,
    /* 38 */ sMonUniqueInitChampionType38,
    /* 39 */ sMonUniqueInitChampionType39,
    /* 40 */ nullptr,
    /* 41 */ sMonUniqueInitAiRestart,
    /* 42 */ nullptr,
    /* 43 */ nullptr,
};

} // namespace

// Nothing random is stored: the draw comes from a local seed made from the name seed, so the same
// name seed and level give the same aura again.
SMONUNIQUEAURA MonUniquePickAura(HUNIT hMonster)
{
    const int32_t nLevel = std::max(1, sGet(hMonster, STAT_LEVEL));
    // The count bounds the draw, which works only while the table stays sorted. Level 19 allows 6
    // rows, level 20 allows 7 and level 75 all 8.
    const int32_t nRows = std::max<int32_t>(
        1,
        static_cast<int32_t>(std::count_if(sgMonUniqueAuraTable.begin(), sgMonUniqueAuraTable.end(),
                                           [nLevel](const SAURAROW& t) { return t.nMinLevel <= nLevel; })));
    const SMONSTERDATA* ptData = sData(hMonster);
    SSEED tSeed{};
    SeedInit(&tSeed, ptData != nullptr ? ptData->wNameSeed : NO_MONSTER_DATA_SEED);
    int32_t nRow = static_cast<int32_t>(SeedRandomRange(&tSeed, nRows));
    if (ptData != nullptr && (ptData->wFlags & MONFLAG_SUPERUNIQUE) != 0 &&
        ptData->wSuperUniqueId == SUPERUNIQUE_ASH_ORACLE)
    {
        // The fixed row replaces the draw for this one super unique. Its minimum level is 0, so it
        // is eligible at any level.
        nRow = FIXED_AURA_ROW;
    }
    const SAURAROW& tRow = sgMonUniqueAuraTable[nRow];
    // With a divisor of 4, level 30 gives skill level 7, and level 2 gives 0, which is raised to
    // 1.
    return {tRow.nSkill, std::clamp((tRow.nAddend + nLevel) * tRow.nMultiplier / tRow.nDivisor, 1, 99)};
}

const SMONUMODSTATS* MonUniqueGetModRow(int32_t nModifier)
{
    if (sgptDataTables == nullptr || nModifier < 0 || nModifier >= sgptDataTables->nMonUModStats ||
        sgptDataTables->ptMonUModStats == nullptr)
    {
        return nullptr;
    }
    return &sgptDataTables->ptMonUModStats[nModifier];
}

// A missing row counts as 0, so percentages built from it add nothing instead of failing.
int32_t MonUniqueGetConstant(int32_t nIndex)
{
    const SMONUMODSTATS* ptRow = MonUniqueGetModRow(nIndex);
    return ptRow != nullptr ? ptRow->nConstants : 0;
}

int32_t MonUniqueGetLevelDamage(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // At least two rows are required because row 0 is not used; with fewer, the clamp below would
    // have an upper bound under its lower one.
    if (ptGame == nullptr || sgptDataTables == nullptr || sgptDataTables->ptMonLevelStats == nullptr ||
        sgptDataTables->nMonLevelStats < 2)
    {
        return 0;
    }
    const int32_t nRow = std::clamp(sGet(hUnit, STAT_LEVEL), 1, sgptDataTables->nMonLevelStats - 1);
    // Either a nonzero game type or a ladder game selects the second column.
    const int32_t nColumns = ptGame->bGameType != 0 || ptGame->dwLadder != 0 ? 1 : 0;
    const int32_t nDifficulty = std::clamp<int32_t>(ptGame->bDifficulty, 0, NUM_DIFFICULTIES - 1);
    return sgptDataTables->ptMonLevelStats[nRow].nPercent[MONLEVEL_DM][nColumns][nDifficulty];
}

// Does not look for duplicates: the same id added twice takes two slots and runs its init handler
// twice.
void MonUniqueAddModifier(SGAMEDATA* ptGame, HUNIT hMonster, int32_t nModifier, BOOL bBoss)
{
    SMONSTERDATA* ptData = sData(hMonster);
    if (ptData == nullptr)
    {
        return;
    }
    if (bBoss)
    {
        // A boss counts once in its region however many modifiers it gets.
        SREGIONSTATS* ptRegion =
            ptGame != nullptr ? MonRegionGet(ptGame->ptMonsterRegions, ptData->nRegionIndex) : nullptr;
        if (ptRegion != nullptr && (ptData->wFlags & MONFLAG_COUNTED_BOSS) == 0)
        {
            ++ptRegion->nUniques;
        }
        // The flag is set even when no region was found, because it also marks the monster as a
        // boss: MonUniqueRaiseEvent derives bBoss from it.
        ptData->wFlags |= MONFLAG_COUNTED_BOSS;
    }
    // Id 0 marks a free slot. When all slots are taken the modifier is dropped and its init
    // handler does not run, though the boss has been counted by then.
    uint8_t* pbSlot = std::find(std::begin(ptData->abModifierIds), std::end(ptData->abModifierIds), 0);
    if (pbSlot == std::end(ptData->abModifierIds))
    {
        return;
    }
    *pbSlot = static_cast<uint8_t>(nModifier);
    MonUniqueRunInit(hMonster, *pbSlot, bBoss);
}

// Ids outside the table and ids with a null entry are ignored, and the data check here is what
// lets handlers use sDataOf without testing.
void MonUniqueRunInit(HUNIT hMonster, int32_t nModifier, BOOL bBoss)
{
    if (sData(hMonster) != nullptr && nModifier >= 0 && nModifier < NUM_MONUNIQUE_ROWS &&
        sgMonUniqueInitTable[nModifier] != nullptr)
    {
        sgMonUniqueInitTable[nModifier](hMonster, nModifier, bBoss);
    }
}

void MonUniqueRaiseEvent(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hOther, int32_t nEvent)
{
    const SMONSTERDATA* ptData = sData(hUnit);
    // Slots fill from the front, so an empty first slot means there are no modifiers.
    if (ptData == nullptr || ptData->abModifierIds[0] == 0 || nEvent < 0 || nEvent >= NUM_MONUNIQUE_EVENTS)
    {
        return;
    }
    const BOOL bBoss = (ptData->wFlags & MONFLAG_COUNTED_BOSS) != 0;
    // A handler may add units or change this monster; the slots are copied
    // first so the walk sees the list it started with.
    std::array<uint8_t, NUM_MONSTER_MODIFIERS> tIds{};
    std::copy(std::begin(ptData->abModifierIds), std::end(ptData->abModifierIds), tIds.begin());
    for (const uint8_t bId : tIds)
    {
        // Unused slots are looked up too, as id 0; a null answer skips them.
        const PFNMONUNIQUEEVENT pfnHandler = MonUniqueGetEventHandler(bId, nEvent);
        if (pfnHandler != nullptr)
        {
            // Event 5 hands the handler the missile in place of the monster, so such a handler has
            // to reach the owner through the missile.
            pfnHandler(ptGame, nEvent == 5 ? hOther : hUnit, bId, bBoss);
        }
    }
}

void MonUniqueOnModeEvent0(SGAMEDATA* ptGame, HUNIT hMonster)
{
    MonUniqueRaiseEvent(ptGame, hMonster, nullptr, 0);
}

void MonUniqueOnModeEvent1(SGAMEDATA* ptGame, HUNIT hMonster)
{
    MonUniqueRaiseEvent(ptGame, hMonster, nullptr, 1);
}

void MonUniqueOnTimedEvent(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    MonUniqueRaiseEvent(ptGame, hUnit, nullptr, 2);
}

// The unit that was hit is not passed on; handlers receive only the attacking monster.
void MonUniqueOnAttackHit(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT)
{
    MonUniqueRaiseEvent(ptGame, hMonster, nullptr, 3);
}

void MonUniqueOnGetHit(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT)
{
    MonUniqueRaiseEvent(ptGame, hMonster, nullptr, 4);
}

void MonUniqueOnMissile(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT hMissile)
{
    // The missile becomes the handler's unit for event 5, so a null one is stopped here.
    if (hMissile != nullptr && sData(hMonster) != nullptr)
    {
        MonUniqueRaiseEvent(ptGame, hMonster, hMissile, 5);
    }
}
