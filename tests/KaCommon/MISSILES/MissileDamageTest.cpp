// Missile damage: the damage record with its weapon and missile shares, the
// damage-by-level functions, calc codes, formulas and the stats written onto
// the missile.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"
#include "support/TableFolder.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MissileDamageTestLocal
{

namespace
{

// Rows of our bundled missiles table.
// MISSILE_ARROW: SrcDamage 128, Range 60 + 2 per level
// MISSILE_EMBER_BURST: fire 2..6 (bands 1..6), ApplyMastery, HitShift 8
// MISSILE_VENOM_CLOUD: poison 12..24 shifted by 4, ELen 50 + 5 / 3 / 1, SrcMissDmg 32
// MISSILE_SPIRIT_LANCE: Holy 6, SrcDamage 255, percent miss('arrow'.par1) * 5
// MISSILE_STONE_SHARD: 4 + bands 2..6, percent lvl * 10, HitShift 8

class MissileDamageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }
    void SetUp() override { m_hPool = PaluCreatePool("missile damage test"); }
    void TearDown() override { PaluFreePool(m_hPool); }

    HUNIT Unit(int32_t eType, int32_t nClass = 0)
    {
        const HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        hUnit->nClass = nClass;
        SeedInit(&hUnit->tSeed, 12345);
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        return hUnit;
    }
    HUNIT Missile(int32_t nClass, int32_t nLevel = 1)
    {
        const HUNIT hMissile = Unit(UNIT_MISSILE, nClass);
        MissileAllocData(hMissile);
        MissileSetLevel(hMissile, nLevel);
        return hMissile;
    }
    // A player of the class holding the weapon of the code in its right hand.
    HUNIT Wielder(const char* szWeapon, int32_t nClass = 0)
    {
        const HUNIT hPlayer = Unit(UNIT_PLAYER, nClass);
        SINVENTORY* hInventory = INVENTORYAlloc(m_hPool, hPlayer);
        const HUNIT hWeapon = katest::NewItem(m_hPool, szWeapon);
        EXPECT_TRUE(INVENTORYPlaceItemAtBodyLocation(hInventory, hWeapon, 4)) << szWeapon;
        return hPlayer;
    }
    static SMISSILEDAMAGE Damage(HUNIT hOwner, HUNIT hSource, HUNIT hMissile, int32_t nLevel = 1)
    {
        SMISSILEDAMAGE tDamage;
        std::fill(std::begin(tDamage.nWords), std::end(tDamage.nWords), 77);
        MissileCalcDamage(&tDamage, hOwner, hSource, hMissile, nLevel);
        return tDamage;
    }
    // A player with a skill list and the skills of the bundled names at their levels.
    HUNIT SkilledPlayer(std::initializer_list<std::pair<const char*, int32_t>> tSkills)
    {
        const HUNIT hPlayer = Unit(UNIT_PLAYER);
        hPlayer->ptSkillList = SkillsAllocList(m_hPool);
        for (const auto& [szSkill, nLevel] : tSkills)
        {
            SkillsSetLevel(hPlayer, SkillId(szSkill), nLevel, 0, __FILE__, __LINE__);
        }
        return hPlayer;
    }
    // The row of the bundled name in the first column of a table, -1 for none.
    static int32_t RowOf(const char* szTable, const char* szName)
    {
        static std::map<std::string, katest::BundledTableText> stTexts;
        auto tFound = stTexts.find(szTable);
        if (tFound == stTexts.end())
        {
            tFound = stTexts.emplace(szTable, katest::ReadBundledTable(szTable)).first;
        }
        const katest::BundledTableText& tText = tFound->second;
        for (size_t nRow = 0; nRow < tText.vRows.size(); ++nRow)
        {
            if (!tText.vRows[nRow].empty() && tText.vRows[nRow].front() == szName)
            {
                return static_cast<int32_t>(nRow);
            }
        }
        ADD_FAILURE() << szName << " is not in " << szTable;
        return -1;
    }
    static int32_t SkillId(const char* szSkill) { return RowOf("skills", szSkill); }
    static int32_t MissileId(const char* szMissile) { return RowOf("missiles", szMissile); }
    static SMISSILESTATS* Row(int nMissile)
    {
        return const_cast<SMISSILESTATS*>(DataTablesGetMissileStats(nMissile));
    }
    static bool IsZero(const SMISSILEDAMAGE& tDamage)
    {
        return std::all_of(std::begin(tDamage.nWords), std::end(tDamage.nWords),
                           [](int32_t n) { return n == 0; });
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    HPALUPOOL m_hPool = nullptr;
};

TEST_F(MissileDamageTest, NoOwnerOrNoRowLeavesAZeroRecord)
{
    const HUNIT hOwner = Unit(UNIT_PLAYER);
    EXPECT_TRUE(IsZero(Damage(nullptr, nullptr, Missile(MISSILE_ARROW))));
    EXPECT_TRUE(IsZero(Damage(hOwner, nullptr, Missile(999))));
    EXPECT_TRUE(IsZero(Damage(hOwner, nullptr, Unit(UNIT_MONSTER))));
    EXPECT_TRUE(IsZero(Damage(hOwner, nullptr, nullptr)));
    // A missile-skill row whose missile names no skill has no damage source.
    // The lance as a row whose damage comes from the skill of its missile.
    const katest::ScopedRow<SMISSILESTATS> tLance(Row(MISSILE_SPIRIT_LANCE));
    tLance->dwFlags |= MISSILEFLAG_MISSILESKILL;
    EXPECT_TRUE(IsZero(Damage(hOwner, nullptr, Missile(MISSILE_SPIRIT_LANCE))));
}

TEST_F(MissileDamageTest, WeaponShareIsHalvedForTwoHandedWeapons)
{
    const struct
    {
        const char* szWeapon; // null: no weapon, the owner's own damage
        int32_t nMin;
        int32_t nMax;
    } atCases[] = {
        {nullptr, 1280, 2560}, // 10..20 x 256 x 64 / 128
        {"hax", 1280, 2560},   // one-handed: stats 21 / 22
        {"tsw", 640, 1280},    // two-handed: stats 23 / 24 at half the share
    };
    // A row that carries half the weapon, and half that again in two hands.
    const katest::ScopedRow<SMISSILESTATS> tArrow(Row(MISSILE_ARROW));
    tArrow->nSrcDamage = 64;
    tArrow->dwFlags |= MISSILEFLAG_HALF2HSRC;
    for (const auto& tCase : atCases)
    {
        const HUNIT hOwner = tCase.szWeapon != nullptr ? Wielder(tCase.szWeapon) : Unit(UNIT_PLAYER);
        StatsSetUnitStat(hOwner, STAT_MIN_DAMAGE, 10, 0);
        StatsSetUnitStat(hOwner, STAT_MAX_DAMAGE, 20, 0);
        StatsSetUnitStat(hOwner, STAT_TWOHAND_MIN_DAMAGE, 10, 0);
        StatsSetUnitStat(hOwner, STAT_TWOHAND_MAX_DAMAGE, 20, 0);
        const SMISSILEDAMAGE tDamage = Damage(hOwner, nullptr, Missile(MISSILE_ARROW));
        const char* szName = tCase.szWeapon != nullptr ? tCase.szWeapon : "none";
        EXPECT_EQ(tDamage.nWords[MDW_MIN], tCase.nMin) << szName;
        EXPECT_EQ(tDamage.nWords[MDW_MAX], tCase.nMax) << szName;
        EXPECT_NE(tDamage.nWords[MDW_FLAGS] & MISSILEDMG_WEAPON, 0) << szName;
    }
}

TEST_F(MissileDamageTest, DamagePercentIsNeverBelowMinusNinety)
{
    const struct
    {
        int32_t nOwnerPercent;
        int32_t nMinPercent;
        int32_t nMaxPercent;
        int32_t nMissilePercent;
        int32_t nWord;
    } atCases[] = {
        {-120, 0, 0, 0, -90}, {-80, 0, 0, -30, -90}, {30, 20, 10, 5, 55},
        {0, 0, 0, 0, 0},      {-90, 0, 0, 0, -90},
    };
    for (const auto& tCase : atCases)
    {
        const HUNIT hOwner = Unit(UNIT_PLAYER);
        StatsSetUnitStat(hOwner, STAT_DAMAGE_PERCENT, tCase.nOwnerPercent, 0);
        StatsSetUnitStat(hOwner, STAT_MIN_DAMAGE_PERCENT, tCase.nMinPercent, 0);
        StatsSetUnitStat(hOwner, STAT_MAX_DAMAGE_PERCENT, tCase.nMaxPercent, 0);
        const HUNIT hMissile = Missile(MISSILE_ARROW);
        StatsSetUnitStat(hMissile, STAT_DAMAGE_PERCENT, tCase.nMissilePercent, 0);
        EXPECT_EQ(Damage(hOwner, nullptr, hMissile).nWords[MDW_PERCENT], tCase.nWord) << tCase.nOwnerPercent;
    }
}

TEST_F(MissileDamageTest, ElementalDamageGrowsByMasteryAndGoesToItsType)
{
    const HUNIT hOwner = Unit(UNIT_PLAYER);
    StatsSetUnitStat(hOwner, STAT_FIRE_MASTERY_PERCENT, 50, 0);
    const SMISSILEDAMAGE tDamage = Damage(hOwner, nullptr, Missile(MISSILE_EMBER_BURST));
    EXPECT_EQ(tDamage.nWords[MDW_FIRE_MIN], 768); // 2 << 8, plus half
    EXPECT_EQ(tDamage.nWords[MDW_FIRE_MAX], 2304);
    EXPECT_EQ(tDamage.nWords[MDW_TYPE5_MIN], 0);
    EXPECT_EQ(tDamage.nWords[MDW_FLAGS] & MISSILEDMG_WEAPON, 0);
}

TEST_F(MissileDamageTest, MissileShareComesFromTheSource)
{
    const HUNIT hOwner = Unit(UNIT_PLAYER);
    const HUNIT hSource = Unit(UNIT_MONSTER);
    StatsSetUnitStat(hSource, STAT_MIN_DAMAGE, 40, 0);
    StatsSetUnitStat(hSource, STAT_MAX_DAMAGE, 80, 0);
    StatsSetUnitStat(hSource, STAT_POISON_MIN_DAMAGE, 400, 0);
    const SMISSILEDAMAGE tDamage = Damage(hOwner, hSource, Missile(MISSILE_VENOM_CLOUD));
    EXPECT_EQ(tDamage.nWords[MDW_MIN], 10); // 32 x 40 / 128
    EXPECT_EQ(tDamage.nWords[MDW_MAX], 20);
    EXPECT_EQ(tDamage.nWords[MDW_TYPE5_MIN], ((12 << 4) + 400) * 32 / 128);
    EXPECT_EQ(tDamage.nWords[MDW_TYPE5_LEN], 50);
    // Without a source the share is not taken.
    EXPECT_EQ(Damage(hOwner, nullptr, Missile(MISSILE_VENOM_CLOUD)).nWords[MDW_MIN], 0);
}

TEST_F(MissileDamageTest, MissileSkillRowsTakeTheMissilesSkill)
{
    const HUNIT hOwner = Unit(UNIT_PLAYER);
    StatsSetUnitStat(hOwner, STAT_MIN_DAMAGE, 10, 0);
    // The lance as a row whose damage comes from the skill of its missile.
    const katest::ScopedRow<SMISSILESTATS> tLance(Row(MISSILE_SPIRIT_LANCE));
    tLance->dwFlags |= MISSILEFLAG_MISSILESKILL;
    const HUNIT hMissile = Missile(MISSILE_SPIRIT_LANCE);
    MissileSetSkill(hMissile, SKILL_KINDLED_NOCK);
    const SMISSILEDAMAGE tDamage = Damage(hOwner, nullptr, hMissile);
    // Holy 6 marks two kinds; SrcDamage 255 carries no weapon share.
    EXPECT_EQ(tDamage.nWords[MDW_FLAGS], MISSILEDMG_HOLY2 | MISSILEDMG_HOLY4);
    EXPECT_EQ(tDamage.nWords[MDW_MIN], 0);
}

// A missile's damage comes from the skill its row names: the skill's bands
// at the missile's level, its element and the owner's synergies and mastery.
TEST_F(MissileDamageTest, RowsNamingASkillCarryThatSkillsDamage)
{
    const struct
    {
        const char* szMissile;
        const char* szSkill;
        int32_t nLevel;
        int32_t nMinWord;
        int32_t nMaxWord;
        int32_t nMin; // whole points
        int32_t nMax;
    } atCases[] = {
        {"ember_bolt", "Cinder Shot", 1, MDW_FIRE_MIN, MDW_FIRE_MAX, 3, 6},
        {"ember_bolt", "Cinder Shot", 8, MDW_FIRE_MIN, MDW_FIRE_MAX, 3 + 7 * 2, 6 + 7 * 3},
        {"ember_bolt", "Cinder Shot", 20, MDW_FIRE_MIN, MDW_FIRE_MAX, 17 + 8 * 3 + 4 * 4, 27 + 8 * 4 + 4 * 5},
        {"ice_shard", "Rime Dart", 1, MDW_TYPE4_MIN, MDW_TYPE4_MAX, 4, 8},
        {"ice_shard", "Rime Dart", 10, MDW_TYPE4_MIN, MDW_TYPE4_MAX, 4 + 7 * 2 + 2 * 3, 8 + 7 * 3 + 2 * 4},
        {"thunder_bolt", "Bolt Point", 1, MDW_TYPE2_MIN, MDW_TYPE2_MAX, 1, 20},
        {"thunder_bolt", "Bolt Point", 12, MDW_TYPE2_MIN, MDW_TYPE2_MAX, 1 + 7 + 4 * 2, 20 + 7 * 5 + 4 * 6},
    };
    for (const auto& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << tCase.szMissile << " level " << tCase.nLevel);
        const int32_t nMissile = MissileId(tCase.szMissile);
        ASSERT_EQ(DataTablesGetMissileStats(nMissile)->nSkill, SkillId(tCase.szSkill));
        const SMISSILEDAMAGE tDamage = Damage(Unit(UNIT_PLAYER), nullptr, Missile(nMissile), tCase.nLevel);
        EXPECT_EQ(tDamage.nWords[tCase.nMinWord], tCase.nMin << 8);
        EXPECT_EQ(tDamage.nWords[tCase.nMaxWord], tCase.nMax << 8);
        // The skill carries no weapon share: nothing of the owner's weapon.
        EXPECT_EQ(tDamage.nWords[MDW_FLAGS] & MISSILEDMG_WEAPON, 0);
    }
    // Rime Dart chills for 50 frames and 10 more a level.
    const SMISSILEDAMAGE tIce = Damage(Unit(UNIT_PLAYER), nullptr, Missile(MissileId("ice_shard")), 3);
    EXPECT_EQ(tIce.nWords[MDW_TYPE4_LEN], 70);

    // Cinder Shot gains 15 % a base level of Cinder Flick, then the fire mastery.
    const HUNIT hOwner = SkilledPlayer({{"Cinder Flick", 2}});
    StatsSetUnitStat(hOwner, STAT_FIRE_MASTERY_PERCENT, 50, 0);
    const SMISSILEDAMAGE tFire = Damage(hOwner, nullptr, Missile(MissileId("ember_bolt")), 1);
    const int32_t nMin = (3 << 8) + (3 << 8) * 30 / 100;
    const int32_t nMax = (6 << 8) + (6 << 8) * 30 / 100;
    EXPECT_EQ(tFire.nWords[MDW_FIRE_MIN], nMin + nMin / 2);
    EXPECT_EQ(tFire.nWords[MDW_FIRE_MAX], nMax + nMax / 2);
}

// Every row a skill fires whose damage comes from a skill hurts at the skill
// levels monsters fire it at in each difficulty, and more at a player's
// higher levels.
TEST_F(MissileDamageTest, SkillDamageOfFiredRowsHurtsInEveryDifficulty)
{
    static constexpr int32_t sgcMaxWords[] = {MDW_MAX,       MDW_FIRE_MAX,  MDW_TYPE2_MAX, MDW_TYPE3_MAX,
                                              MDW_TYPE4_MAX, MDW_TYPE5_MAX, MDW_TYPE11_MAX};
    constexpr int32_t sgcPlayerLevel = 20;
    const auto sTopDamage = [](const SMISSILEDAMAGE& tDamage)
    {
        int64_t nSum = 0;
        for (const int32_t nWord : sgcMaxWords)
        {
            nSum += tDamage.nWords[nWord];
        }
        return nSum;
    };
    int32_t nChecked = 0;
    for (int32_t nSkill = 0; nSkill < sgtDataTables.nSkillStats; ++nSkill)
    {
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        for (const int32_t nMissile :
             {ptSkill->nSrvMissile, ptSkill->nSrvMissileA, ptSkill->nSrvMissileB, ptSkill->nSrvMissileC})
        {
            const SMISSILESTATS* ptRow = DataTablesGetMissileStats(nMissile);
            if (ptRow == nullptr || (ptRow->nSkill <= 0 && (ptRow->dwFlags & MISSILEFLAG_MISSILESKILL) == 0))
            {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "skill " << nSkill << " missile " << nMissile);
            ++nChecked;
            const auto sFire = [&](int32_t nLevel)
            {
                const HUNIT hMissile = Missile(nMissile, nLevel);
                MissileSetSkill(hMissile, nSkill);
                return sTopDamage(Damage(Unit(UNIT_PLAYER), nullptr, hMissile, nLevel));
            };
            int64_t nEasiest = 0;
            for (int nDifficulty = 0; nDifficulty < 3; ++nDifficulty)
            {
                const int64_t nDamage =
                    sFire(1 + DataTablesGetDifficultyLevel(nDifficulty)->nMonsterSkillBonus);
                EXPECT_GE(nDamage, 1 << 8) << "difficulty " << nDifficulty;
                EXPECT_GE(nDamage, nEasiest) << "difficulty " << nDifficulty;
                nEasiest = nDifficulty == 0 ? nDamage : nEasiest;
            }
            EXPECT_GT(sFire(sgcPlayerLevel), nEasiest) << "the skill's levels count";
        }
    }
    // Class bolts take their skills' damage; a count far below means rows lost their skill.
    EXPECT_GE(nChecked, 10);
}

// "skill"(s, c) in a missile formula: code c of skill s at the owner's level
// of it with its bonus levels; 0 for a level the owner lacks.
TEST_F(MissileDamageTest, SkillInAFormulaReadsTheOwnersLevel)
{
    // ember_bolt's elemental percent: skill('Kindled Nock'.ln12) + 10, ln12
    // being 15 + 2 a level after the first.
    const int32_t nBolt = MissileId("ember_bolt");
    const int32_t nPosition = DataTablesGetMissileStats(nBolt)->nEDmgSymPerCalc;
    ASSERT_GE(nPosition, 0);
    const int32_t nNock = SkillId("Kindled Nock");
    const HUNIT hBonus = SkilledPlayer({{"Kindled Nock", 3}});
    SkillsSetBonusLevels(hBonus, nNock, 2);
    const struct
    {
        const char* szWho;
        HUNIT hOwner;
        int32_t nValue;
    } atCases[] = {
        {"no owner", nullptr, 10},
        {"without the skill", SkilledPlayer({{"Cinder Flick", 4}}), 10},
        {"at level 3", SkilledPlayer({{"Kindled Nock", 3}}), 15 + 2 * 2 + 10},
        {"at level 3 and 2 bonus levels", hBonus, 15 + 4 * 2 + 10},
    };
    for (const auto& tCase : atCases)
    {
        EXPECT_EQ(MissileEvalCalc(nullptr, tCase.hOwner, nPosition, nBolt, 1), tCase.nValue) << tCase.szWho;
    }
}

// The owner's item-type bonuses for the weapon it shoots: damage percent
// (the best that matches the weapon) and the chance of a special hit.
TEST_F(MissileDamageTest, ItemTypeBonusesReachAnArrow)
{
    constexpr int32_t sgcDamageBonus = STAT_ITEMTYPE_ATTACK_RATING_PERCENT + 1;
    constexpr int32_t sgcSpecialBonus = STAT_ITEMTYPE_ATTACK_RATING_PERCENT + 2;
    const int32_t nAxe = katest::ItemRow("hax")->nType;
    const struct
    {
        const char* szWhat;
        int32_t nStat;
        int32_t nValue;
        int32_t nItemType;
        int32_t nPercent;
        bool bSpecial;
    } atCases[] = {
        {"none", -1, 0, 0, 0, false},
        {"bows' damage", sgcDamageBonus, 40, ITEMTYPE_BOW, 40, false},
        {"missile weapons' damage", sgcDamageBonus, 25, ITEMTYPE_MISSILE_WEAPON, 25, false},
        {"axes' damage", sgcDamageBonus, 90, nAxe, 0, false},
        {"bows' special hits", sgcSpecialBonus, 100, ITEMTYPE_BOW, 0, true},
        {"axes' special hits", sgcSpecialBonus, 100, nAxe, 0, false},
    };
    for (const auto& tCase : atCases)
    {
        const HUNIT hOwner = Wielder("sbw");
        if (tCase.nStat >= 0)
        {
            StatsSetUnitStat(hOwner, tCase.nStat, tCase.nValue, tCase.nItemType);
        }
        const SMISSILEDAMAGE tDamage = Damage(hOwner, nullptr, Missile(MISSILE_ARROW));
        EXPECT_EQ(tDamage.nWords[MDW_PERCENT], tCase.nPercent) << tCase.szWhat;
        EXPECT_EQ((tDamage.nWords[MDW_FLAGS] & MISSILEDMG_SPECIAL) != 0, tCase.bSpecial) << tCase.szWhat;
    }
}

// A weapon held alone with both hands (two-handed, or one the class may hold
// either way) gives its two-handed damage, stats 23 and 24.
TEST_F(MissileDamageTest, BothHandsGripReadsTheTwoHandedDamage)
{
    constexpr int32_t sgcEitherWayClass = 4; // holds swords like the broadblade with one or both hands
    const struct
    {
        const char* szWeapon;
        int32_t nClass;
        bool bBothHands;
    } atCases[] = {
        {"hax", 0, false},
        {"tsw", 0, true},
        {"bsd", 0, false},
        {"bsd", sgcEitherWayClass, true},
    };
    for (const auto& tCase : atCases)
    {
        const HUNIT hOwner = Wielder(tCase.szWeapon, tCase.nClass);
        StatsSetUnitStat(hOwner, STAT_MIN_DAMAGE, 10, 0);
        StatsSetUnitStat(hOwner, STAT_MAX_DAMAGE, 20, 0);
        StatsSetUnitStat(hOwner, STAT_TWOHAND_MIN_DAMAGE, 30, 0);
        StatsSetUnitStat(hOwner, STAT_TWOHAND_MAX_DAMAGE, 40, 0);
        // The arrow carries the whole weapon damage, in 1/256 points.
        const SMISSILEDAMAGE tDamage = Damage(hOwner, nullptr, Missile(MISSILE_ARROW));
        EXPECT_EQ(tDamage.nWords[MDW_MIN], (tCase.bBothHands ? 30 : 10) << 8)
            << tCase.szWeapon << " class " << tCase.nClass;
        EXPECT_EQ(tDamage.nWords[MDW_MAX], (tCase.bBothHands ? 40 : 20) << 8)
            << tCase.szWeapon << " class " << tCase.nClass;
    }
}

TEST_F(MissileDamageTest, DamageByLevelAndItsDefaults)
{
    // stone_shard: 4 + 7 x 2 + 2 x 3 = 24 at level 10, plus 100 %, shifted by 8.
    EXPECT_EQ(MissileGetMinDamage(nullptr, nullptr, MISSILE_STONE_SHARD, 10), 48 << 8);
    EXPECT_EQ(MissileGetMinDamage(nullptr, nullptr, MISSILE_STONE_SHARD, 1), 4 << 8);
    EXPECT_EQ(MissileGetMaxDamage(nullptr, nullptr, MISSILE_STONE_SHARD, 2), (8 + 3) * 120 / 100 << 8);
    EXPECT_EQ(MissileGetMinDamage(nullptr, nullptr, 999, 10), 0);
    // A missing level is the missile's level, not its skill; a missing class the missile's.
    const HUNIT hMissile = Missile(MISSILE_STONE_SHARD, 10);
    MissileSetSkill(hMissile, 3);
    EXPECT_EQ(MissileGetMinDamage(hMissile, nullptr, -1, 0), 48 << 8);
    EXPECT_EQ(MissileGetMinDamage(Unit(UNIT_MONSTER), nullptr, MISSILE_STONE_SHARD, 10), 0);
}

TEST_F(MissileDamageTest, ElementalLengthHasThreeBands)
{
    const struct
    {
        int nMissile;
        int32_t nLevel;
        int32_t nLength;
    } atCases[] = {
        {MISSILE_VENOM_CLOUD, 0, 50},
        {MISSILE_VENOM_CLOUD, 1, 50},
        {MISSILE_VENOM_CLOUD, 8, 85},
        {MISSILE_VENOM_CLOUD, 9, 50 + 35 + 3},
        {MISSILE_VENOM_CLOUD, 17, 110},
        {MISSILE_VENOM_CLOUD, -3, 50},
        {999, 9, 0},
        {-1, 9, 0},
    };
    for (const auto& tCase : atCases)
    {
        EXPECT_EQ(MissileGetElemLength(nullptr, tCase.nMissile, tCase.nLevel), tCase.nLength)
            << tCase.nMissile << " level " << tCase.nLevel;
    }
    EXPECT_EQ(MissileGetElemType(MISSILE_VENOM_CLOUD), 5);
    EXPECT_EQ(MissileGetElemType(999), 0);
}

TEST_F(MissileDamageTest, CalcCodes)
{
    const struct
    {
        int nMissile;
        int32_t nCode;
        int32_t nLevel;
        int32_t nValue;
    } atCases[] = {
        {MISSILE_ARROW, 18, 7, 7},         // the level, whatever the parameter columns hold
        {MISSILE_ARROW, 256 + 18, 7, 7},   // codes are taken modulo 256
        {MISSILE_ARROW, 28, 5, 70},        // Range + level x LevRange
        {MISSILE_VENOM_CLOUD, 0, 1, 4},    // Param1
        {MISSILE_VENOM_CLOUD, 16, 1, 3},   // dParam1
        {MISSILE_VENOM_CLOUD, 29, 3, 8},   // Param1 + (level - 1) x Param2
        {MISSILE_VENOM_CLOUD, 30, 3, 2},   // diminishing from 4 toward 2 stops at 2
        {MISSILE_VENOM_CLOUD, 31, 3, 70},  // Param3 + 2 x Param4
        {MISSILE_VENOM_CLOUD, 21, 9, 88},  // the elemental length
        {MISSILE_STONE_SHARD, 24, 10, 48}, // minimum damage >> 8
        {MISSILE_STONE_SHARD, 26, 10, 48 << 8},
        {MISSILE_VENOM_CLOUD, 99, 1, 0},
        {-1, 18, 7, 0},
        {999, 18, 7, 0},
    };
    for (const auto& tCase : atCases)
    {
        EXPECT_EQ(MissileGetCalcParam(nullptr, nullptr, tCase.nCode, tCase.nMissile, tCase.nLevel),
                  tCase.nValue)
            << tCase.nMissile << " code " << tCase.nCode;
    }
    EXPECT_EQ(MissileGetCalcParam(Unit(UNIT_PLAYER), nullptr, 18, MISSILE_ARROW, 7), 0);
}

TEST_F(MissileDamageTest, FormulasEvaluateTheirFunctions)
{
    // miss('arrow'.par1) * 5: the fifth function of the missile formulas.
    const int32_t nLance = DataTablesGetMissileStats(MISSILE_SPIRIT_LANCE)->nDmgSymPerCalc;
    EXPECT_EQ(MissileEvalCalc(nullptr, nullptr, nLance, MISSILE_SPIRIT_LANCE, 1), 20);
    // min(par1, par2) + rand(1, 3) of venom_cloud, drawn from the missile's seed.
    const int32_t nVenom = DataTablesGetMissileStats(MISSILE_VENOM_CLOUD)->nDmgCalc1;
    const HUNIT hMissile = Missile(MISSILE_VENOM_CLOUD);
    for (int nDraw = 0; nDraw < 20; ++nDraw)
    {
        const int32_t nValue = MissileEvalCalc(hMissile, nullptr, nVenom, -1, -1);
        EXPECT_GE(nValue, 3);
        EXPECT_LE(nValue, 5);
    }
    EXPECT_EQ(MissileEvalCalc(nullptr, nullptr, -1, MISSILE_VENOM_CLOUD, 1), 0);
    EXPECT_EQ(MissileEvalCalc(Unit(UNIT_ITEM), nullptr, nVenom, MISSILE_VENOM_CLOUD, 1), 0);
}

TEST(MissileAddPercent, LargeValuesDoNotOverflow)
{
    const struct
    {
        int32_t nValue;
        int32_t nPercent;
        int32_t nResult;
    } atCases[] = {
        {100, 50, 150},
        {-50, 20, -60},
        {0x200000, 10, 0x200000 + (0x200000 / 100) * 10},
        {10, 0x20000, 10 + 10 * (0x20000 / 100)},
        {0x40000000, 0x40000000, INT32_MAX},
    };
    for (const auto& tCase : atCases)
    {
        EXPECT_EQ(MissileAddPercent(tCase.nValue, tCase.nPercent), tCase.nResult) << tCase.nValue;
    }
}

TEST_F(MissileDamageTest, TheRecordIsWrittenOntoTheMissile)
{
    SMISSILEDAMAGE tDamage{};
    for (int32_t nWord = 1; nWord < NUM_MISSILE_DAMAGE_WORDS; ++nWord)
    {
        tDamage.nWords[nWord] = 100 + nWord;
    }
    tDamage.nWords[MDW_FLAGS] = MISSILEDMG_WEAPON | MISSILEDMG_SPECIAL | MISSILEDMG_FLAG4 | MISSILEDMG_HOLY2;
    const HUNIT hOwner = Unit(UNIT_PLAYER);
    StatsSetUnitStat(hOwner, STAT_MONSTER_TYPE_DAMAGE_PERCENT, 25, 3);
    StatsSetUnitStat(hOwner, STAT_MONSTER_TYPE_DAMAGE_PERCENT, 40, 9);
    const HUNIT hMissile = Missile(MISSILE_ARROW);
    MissileCalcElemDamage(hOwner, hMissile, &tDamage, 6);
    const struct
    {
        int32_t nStat;
        int32_t nParam;
        int32_t nValue;
    } atStats[] = {
        {STAT_LEVEL, 0, 6},
        {STAT_MIN_DAMAGE, 0, 101},
        {STAT_FIRE_MAX_DAMAGE, 0, 104},
        {STAT_LIGHTNING_MIN_DAMAGE, 0, 106},
        {STAT_POISON_LENGTH, 0, 115},
        {STAT_POISON_LENGTH_DIVISOR, 0, 116},
        {STAT_LIFE_DRAIN_MIN, 0, 117},
        {STAT_STUN_LENGTH, 0, 123},
        {STAT_BURNING_LENGTH, 0, 126},
        {STAT_UNDEAD_DAMAGE_PERCENT, 0, 128},
        {STAT_DAMAGE_PERCENT, 0, 130},
        {STAT_PIERCE_DEMON, 0, 1},
        {STAT_PIERCE_UNDEAD, 0, 0},
        {STAT_DEADLY_STRIKE_CHANCE, 0, 1},
        {STAT_MONSTER_TYPE_DAMAGE_PERCENT, 3, 25},
        {STAT_MONSTER_TYPE_DAMAGE_PERCENT, 9, 40},
    };
    for (const auto& tStat : atStats)
    {
        EXPECT_EQ(StatsGetUnitStat(hMissile, tStat.nStat, tStat.nParam), tStat.nValue) << tStat.nStat;
    }
    EXPECT_EQ(hMissile->uTypeData.ptMissileData->dwDamageFlags, MISSILEDAMAGE_WEAPON | MISSILEDAMAGE_FLAG4);
}

// A percent formula that names its own damage would descend without end.
class MissileFormulaDepthTest : public katest::TableFolderTest
{
protected:
    void TearDown() override
    {
        DataTablesFreeMissiles();
        PaluFreeLinkTable(sgtDataTables.hMissCalcLink);
        sgtDataTables.hMissCalcLink = nullptr;
        DataTablesSetCompileMode(1);
    }
};

TEST_F(MissileFormulaDepthTest, SelfReferenceEndsWithZero)
{
    sgtDataTables.hMissCalcLink = PaluCreateLinkTable(__FILE__, __LINE__);
    std::ifstream tCodes(katest::SourceDir() / "data/DATA/GLOBAL/EXCEL/misscalc.txt");
    std::string sCode;
    std::getline(tCodes, sCode); // the header
    while (std::getline(tCodes, sCode))
    {
        PaluAddLinkCode(sgtDataTables.hMissCalcLink, PaluMakeCode(sCode.c_str()));
    }
    WriteTable("missiles", "Missile\tMinDamage\tDmgSymPerCalc\nloop\t10\tdmn + 100\n");
    DataTablesSetCompileMode(0);
    DataTablesLoadMissiles(nullptr);
    ASSERT_EQ(sgtDataTables.nMissileStats, 1);
    ASSERT_GE(sgtDataTables.ptMissileStats[0].nDmgSymPerCalc, 0);
    const int32_t nDamage = MissileGetMinDamage(nullptr, nullptr, 0, 1);
    EXPECT_GT(nDamage, 10);
}

} // namespace

} // namespace MissileDamageTestLocal
