// Hirelings: a monster made a player's hireling, its level-based stats from
// the hireling table, and the stats its owner's client is told. Every
// formula on table values is computed in 64 bits and clamped, since large
// rows overflow 32 bits.
#include "KaGame/MONSTER/MonsterServices.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Unit flags of a hireling: no kill experience, no item drop, missiles of
// its own level; and the hired mark.
constexpr uint32_t sgcHirelingFlags = 0x4000000 | UNIT_MASK_SPAWNNOITEM | 0x200;
// Kept apart from sgcHirelingFlags because it is set later, once the monster has been added as the
// player's pet.
constexpr uint32_t sgcHiredFlag = 0x80000000;
constexpr int32_t sgcAllyAlignment = 2;
// As wRevive, this value asks for stats to be built from the table; other values keep the
// monster's stats. sgcNoHireling has the same number but is sent to the client.
constexpr uint16_t sgcNewHire = 0xFFFF;
constexpr uint16_t sgcNoHireling = 0xFFFF;
constexpr int32_t sgcRoomEventUnitGone = 1;
constexpr int32_t sgcLevelUpNumber = 3452;
// Life is kept in 1/256 points, so this is 40 points, stored as 10240.
constexpr int32_t sgcMinLife = 40 << 8;
constexpr int32_t sgcMaxSkillLevel = 32;
// Components whose looks come from the hireling's items: HD, RH, LH, SH, TR.
constexpr int32_t sgcItemComponents[] = {0, 5, 6, 7, 1};

// The resistances the table sets.
constexpr int32_t sgcResistStats[] = {STAT_FIRE_RESIST, STAT_LIGHTNING_RESIST, STAT_COLD_RESIST,
                                      STAT_POISON_RESIST};

// Takes the 64-bit result and brings it into nFloor up to the largest int32_t; a negative result
// becomes the floor.
int32_t sClamp(int64_t nValue, int32_t nFloor)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, nFloor, std::numeric_limits<int32_t>::max()));
}

// base + perLevel x d / nDivisor (toward zero), at least nFloor.
int32_t sGrow(int32_t nBase, int32_t nPerLevel, int32_t d, int32_t nDivisor, int32_t nFloor)
{
    // The cast widens before the multiplication, so neither the product nor the sum can wrap. With
    // base 20, 3 per level, d = 5 and divisor 8, 15 / 8 gives 1 and the result is 21; with d = -5
    // it is 19.
    return sClamp(nBase + static_cast<int64_t>(nPerLevel) * d / nDivisor, nFloor);
}

int32_t sBase(HUNIT hUnit, int32_t nStat)
{
    return StatsGetUnitBaseStat(hUnit, nStat, 0);
}

// The skills of the row's slots up to the first empty one; a skill above the
// level's reach is skipped.
void sGiveSkills(HUNIT hHireling, const SHIRELINGSTATS& tRow, int32_t nLevel, int32_t d)
{
    for (int32_t i = 0; i < NUM_HIRELING_SKILLS; ++i)
    {
        const int32_t nSkill = tRow.nSkill[i];
        // An empty slot, an unknown skill or a mode out of range ends the whole walk, so slots
        // behind it are not given even when filled.
        if (nSkill <= 0 || DataTablesGetSkillStats(nSkill) == nullptr || tRow.nMode[i] >= NUM_MONSTERMODES)
        {
            return;
        }
        // Only this slot is passed over, since a later slot may hold a skill with a lower
        // requirement.
        if (SkillsGetReqLevel(nSkill) > nLevel)
        {
            continue;
        }
        // The gain per level is in 1/32 steps: 10 per level over d = 7 gives 70 >> 5 = 2, so a
        // base level of 3 becomes 5. The shift rounds down, so d = -1 gives -1 rather than 0.
        const int64_t nGain = (static_cast<int64_t>(tRow.nLvlPerLvl[i]) * d) >> 5;
        const int64_t nSkillLevel = std::min<int64_t>(tRow.nSkillLevel[i] + nGain, sgcMaxSkillLevel);
        // A level of zero or less, possible with a negative gain, means the skill is not given.
        if (nSkillLevel > 0)
        {
            SkillsGiveSkill(hHireling, nSkill, static_cast<int32_t>(nSkillLevel), 0);
        }
    }
}

// The old hireling leaves the player and the world before a new one comes.
void sDropOldHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNew)
{
    HUNIT hOld = PlayerPetsGetFirstOfType(ptGame, hPlayer, PLAYER_PET_HIRELING, 1);
    if (hOld == nullptr)
    {
        return;
    }
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCmdSendHirelingState(ptClient, sgcNoHireling, 0);
    }
    // A hireling made again (revived) stays in the world.
    if (hOld == hNew)
    {
        // Only the pet entry goes; MonsterAIHireling adds the same unit again with a new record.
        PlayerPetsRemovePet(ptGame, hPlayer, UnitGetId(hOld), 0);
        return;
    }
    // The owner and the pet entry are released while the unit still exists, and the room event
    // needs its room, so the free comes last.
    AISetOwner(ptGame, hOld, 0xFFFFFFFF, UNIT_MONSTER, 0, 0);
    PlayerPetsRemovePet(ptGame, hPlayer, UnitGetId(hOld), 0);
    DungeonAddRoomEvent(UnitGetRoom(hOld), sgcRoomEventUnitGone, hOld);
    SUnitFreeUnit(ptGame, hOld);
}

} // namespace

// Turns hMonster into the player's hireling: flags and alignment, removal of the old hireling,
// choice of a table row, pet entry and owner, then for a new hire the stats and their sync to the
// client.
void MonsterAIHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hMonster, uint16_t wRevive,
                       const SHIRELINGHIRE* ptHire, BOOL bNoTarget)
{
    if (hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER || hMonster == nullptr || ptHire == nullptr)
    {
        return;
    }
    hMonster->dwFlags |= sgcHirelingFlags;
    SUnitSetAlignment(hMonster, sgcAllyAlignment, 0);
    if (!bNoTarget)
    {
        TargetsAddTarget(ptGame, hMonster, 0, hPlayer->nTargetListNo);
    }
    // Has to come before PlayerPetsAdd: the old hireling is found as the first pet of its type,
    // and the new one must not be there yet.
    sDropOldHireling(ptGame, hPlayer, hMonster);
    const BOOL bExpansion = ptGame->dwExpansion != 0 ? 1 : 0;
    const int32_t nAct = MonsterGetHirelingAct(bExpansion, 0, ptHire->wNameId);
    SHIRELINGOFFER tOffer{};
    if (!MonsterPickRandomRow(bExpansion, hPlayer, ptHire->dwSeed, nAct, ptGame->bDifficulty, &tOffer))
    {
        return;
    }
    // Must precede MonsterAIUpdateHireling, which gets the table row through the nHirelingId
    // stored in this record.
    PlayerPetsAdd(ptGame, hPlayer, hMonster, PLAYER_PET_HIRELING,
                  SPETRECORD{ptHire->dwSeed, ptHire->wNameId, tOffer.nId});
    hMonster->dwFlags |= sgcHiredFlag;
    AISetOwner(ptGame, hMonster, UnitGetId(hPlayer), UNIT_PLAYER, 0, 0);
    if (wRevive == sgcNewHire)
    {
        const SHIRELINGSTATS* ptRow = DataTablesGetHirelingStats(bExpansion, tOffer.nId, tOffer.nLevel);
        if (ptRow == nullptr)
        {
            return;
        }
        // Starts the hireling at the experience of its offered level, by the same formula the
        // update uses, so the update finds it already at the threshold.
        StatsSetUnitStat(
            hMonster, STAT_EXPERIENCE,
            static_cast<int32_t>(DataTablesGetHirelingExperience(tOffer.nLevel, ptRow->nExpPerLvl)), 0);
        MonsterAIUpdateHireling(ptGame, hPlayer, hMonster, tOffer.nLevel);
        // Follows the update because it sends the values the unit holds at that moment.
        MonsterAISyncHirelingStats(ptGame, hPlayer, 1);
    }
    MonUniqueAddModifier(ptGame, hMonster, MONUMOD_HIRELING, 0);
    if (SMONSTERDATA* ptData = hMonster->uTypeData.ptMonsterData)
    {
        for (const int32_t nComponent : sgcItemComponents)
        {
            ptData->abComponents[nComponent] = 0;
        }
    }
}

// Sets the hireling to a level and recomputes its table stats from the row, not from their former
// values, so repeated calls do not add up. A null hHireling stands for the player's current
// hireling; without one nothing happens.
void MonsterAIUpdateHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling, int32_t nLevel)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hPlayer");
    PALU_ASSERT_TEXT(UnitGetType(hPlayer) == UNIT_PLAYER, "UnitGetType(hPlayer) == UNIT_PLAYER");
    if (hHireling == nullptr)
    {
        hHireling = PlayerPetsGetFirstOfType(ptGame, hPlayer, PLAYER_PET_HIRELING, 0);
    }
    if (hHireling == nullptr)
    {
        return;
    }
    // Zero means one level up: a hireling at level 11 goes to 12. Any other value is taken as the
    // level itself.
    const int32_t L = nLevel != 0 ? nLevel : StatsGetUnitStat(hHireling, STAT_LEVEL, 0) + 1;
    AIShowOverheadNumber(ptGame, hHireling, hPlayer, sgcLevelUpNumber, 1);
    StatsSetUnitStat(hHireling, STAT_LEVEL, L, 0);
    const SPETRECORD* ptRecord = PlayerPetsGetPetRecord(ptGame, hPlayer, UnitGetId(hHireling));
    const SHIRELINGSTATS* ptRow =
        ptRecord != nullptr ? DataTablesGetHirelingStats(ptGame->dwExpansion != 0, ptRecord->nHirelingId, L)
                            : nullptr;
    if (ptRow == nullptr)
    {
        return;
    }
    const SHIRELINGSTATS& tRow = *ptRow;
    // Growth counts from the level of the row, not from level 1: a row for level 10 and L = 13
    // give d = 3.
    const int32_t d = L - tRow.nLevel;
    // One formula for the experience of a level serves the new hire, this
    // threshold and the experience gain, so that they agree.
    const uint32_t dwNext =
        L < DataTablesGetMaxLevel(0) - 1 ? DataTablesGetHirelingExperience(L + 1, tRow.nExpPerLvl) : 0;
    // Holds 0 when there is no further threshold. With a maximum of 99, level 97 gets the
    // experience for 98, while level 98 gets 0.
    StatsSetUnitStat(hHireling, STAT_LEVEL_EXPERIENCE, static_cast<int32_t>(dwNext), 0);
    const uint32_t dwOwn = DataTablesGetHirelingExperience(L, tRow.nExpPerLvl);
    // Compared unsigned, since the stat is stored as int32_t and experience from 2^31 up would
    // read as negative. Experience is only ever raised here, so any surplus above the threshold is
    // kept.
    if (static_cast<uint32_t>(StatsGetUnitStat(hHireling, STAT_EXPERIENCE, 0)) < dwOwn)
    {
        StatsSetUnitStat(hHireling, STAT_EXPERIENCE, static_cast<int32_t>(dwOwn), 0);
    }
    // The per-level value counts eighths of a point, and the result does not fall below 10.
    StatsSetUnitStat(hHireling, STAT_STRENGTH, sGrow(tRow.nStr, tRow.nStrPerLvl, d, 8, 10), 0);
    StatsSetUnitStat(hHireling, STAT_DEXTERITY, sGrow(tRow.nDex, tRow.nDexPerLvl, d, 8, 10), 0);
    // Computed in 1/256 points: 45 life, 8 per level and d = 5 give 10240 + 11520 = 21760, which
    // is 85 points.
    const int32_t nLife = sClamp(
        static_cast<int64_t>(tRow.nHpPerLvl) * 256 * d + static_cast<int64_t>(tRow.nHp) * 256, sgcMinLife);
    StatsSetUnitStat(hHireling, STAT_MAX_LIFE, nLife, 0);
    // Current life gets the same value as the maximum, so an update also heals the hireling fully.
    StatsSetUnitStat(hHireling, STAT_LIFE, nLife, 0);
    StatsSetUnitStat(hHireling, STAT_DEFENSE, sGrow(tRow.nDefense, tRow.nDefPerLvl, d, 1, 0), 0);
    // Minimum and maximum grow by the same nDmgPerLvl, so the gap between them stays as the row
    // sets it, apart from the floors of 0 and 1.
    StatsSetUnitStat(hHireling, STAT_TWOHAND_MIN_DAMAGE, sGrow(tRow.nDmgMin, tRow.nDmgPerLvl, d, 8, 0), 0);
    StatsSetUnitStat(hHireling, STAT_TWOHAND_MAX_DAMAGE, sGrow(tRow.nDmgMax, tRow.nDmgPerLvl, d, 8, 1), 0);
    StatsSetUnitStat(hHireling, STAT_ATTACK_RATING, sGrow(tRow.nAr, tRow.nArPerLvl, d, 1, 0), 0);
    // Growth is in quarters: base 10, 7 per level and d = 5 give 10 + 35 / 4 = 18. The one value
    // serves all four resistances.
    const int32_t nResist = sGrow(tRow.nResist, tRow.nResistPerLvl, d, 4, 0);
    for (const int32_t nStat : sgcResistStats)
    {
        StatsSetUnitStat(hHireling, nStat, nResist, 0);
    }
    // Reads the maximum life just written, so it has to follow it. 21760 / 2000 gives 10, that is
    // 10/256 of a point per frame.
    StatsSetUnitStat(hHireling, STAT_LIFE_REGEN_PER_FRAME,
                     std::max(sBase(hHireling, STAT_MAX_LIFE) / 2000, 0), 0);
    sGiveSkills(hHireling, tRow, L, d);
}

// Queues the stats of the player's current hireling one by one. Level, life and experience are
// sent as StatsGetUnitStat gives them, the others as base values.
void MonsterAISyncHirelingStats(SGAMEDATA* ptGame, HUNIT hPlayer, BOOL)
{
    HUNIT h = PlayerPetsGetFirstOfType(ptGame, hPlayer, PLAYER_PET_HIRELING, 0);
    if (h == nullptr)
    {
        return;
    }
    // The cast keeps the bits of a negative value, such as a resistance below zero, for the
    // unsigned message field.
    const auto sQueue = [h](int32_t nStat, int32_t nValue)
    { SUnitMsgQueueStat(h, nStat, static_cast<uint32_t>(nValue)); };
    sQueue(STAT_LEVEL, StatsGetUnitStat(h, STAT_LEVEL, 0));
    for (const int32_t nStat : {STAT_STRENGTH, STAT_DEXTERITY, STAT_MAX_LIFE})
    {
        sQueue(nStat, sBase(h, nStat));
    }
    sQueue(STAT_LIFE, StatsGetUnitStat(h, STAT_LIFE, 0));
    sQueue(STAT_DEFENSE, sBase(h, STAT_DEFENSE));
    sQueue(STAT_EXPERIENCE, StatsGetUnitStat(h, STAT_EXPERIENCE, 0));
    sQueue(STAT_LEVEL_EXPERIENCE, StatsGetUnitStat(h, STAT_LEVEL_EXPERIENCE, 0));
    // The table's damage is stored in the two-handed stats but sent under the plain damage stats,
    // so both base values are added: 7 two-handed and 2 plain are sent as 9.
    sQueue(STAT_MIN_DAMAGE, sBase(h, STAT_TWOHAND_MIN_DAMAGE) + sBase(h, STAT_MIN_DAMAGE));
    sQueue(STAT_MAX_DAMAGE, sBase(h, STAT_TWOHAND_MAX_DAMAGE) + sBase(h, STAT_MAX_DAMAGE));
    for (const int32_t nStat : sgcResistStats)
    {
        sQueue(nStat, sBase(h, nStat));
    }
}
