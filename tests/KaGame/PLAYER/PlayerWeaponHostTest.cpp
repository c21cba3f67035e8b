// A player of the bundled tables holding a weapon in each hand, in a host
// game, fights through his client's commands: after kicks, plain attacks and
// the other hand's attack only one hand's weapon counts toward his damage.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlayerWeaponHostTestLocal
{

namespace
{

using Damage = std::pair<int32_t, int32_t>;

constexpr int32_t kSeed = 4711;
// SKILL_BURNING_HEEL: a kick with the boots' damage
// SKILL_OFFHAND_SWEEP: the other hand's basic attack
constexpr int32_t kLife = 50000 << 8;
constexpr int32_t kAttackRating = 5000;
constexpr int32_t kLevel = 50;
constexpr uint8_t kRemoveBodyItem = 28;
constexpr uint8_t kDropCursorItem = 23;
constexpr uint8_t kInsertBodyItem = 26;
constexpr uint8_t kSelectSkill = 60;
constexpr uint8_t kLeftSkillOnUnit = 6;
constexpr uint8_t kRightSkillOnUnit = 13;
constexpr int kMissileTable = 4; // the game's unit lists: missiles
const Damage kAxe{3, 6};         // the starting hatchet, wielded in the right hand
const Damage kSword{2, 7};       // a short sword in the left

void SetInGame(SSKILLSTATS* ptRow)
{
    ptRow->dwFlags[SKILLFLAG_INGAME / 32] |= 1u << (SKILLFLAG_INGAME % 32);
}

class PlayerWeaponHostTest : public katest::QuestHostFixture
{
protected:
    // What the hand weapons add to the player's damage stats.
    static Damage HandDamage(HUNIT hPlayer)
    {
        return {StatsGetUnitStat(hPlayer, STAT_MIN_DAMAGE, 0) -
                    StatsGetUnitBaseStat(hPlayer, STAT_MIN_DAMAGE, 0),
                StatsGetUnitStat(hPlayer, STAT_MAX_DAMAGE, 0) -
                    StatsGetUnitBaseStat(hPlayer, STAT_MAX_DAMAGE, 0)};
    }
    Damage HandDamage()
    {
        Damage tDamage;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer) { tDamage = HandDamage(hPlayer); });
        return tDamage;
    }
    void SendBytes(uint8_t bCommand, uint32_t dwFirst, uint32_t dwSecond)
    {
        std::vector<uint8_t> vCommand(9, bCommand);
        SCmdPutDword(vCommand.data(), 1, dwFirst);
        SCmdPutDword(vCommand.data(), 5, dwSecond);
        SendGame(vCommand);
    }
    // A warrior in the wild with the starting hatchet in the right hand and,
    // where the buckler was, a short sword; one foe with ample life at hand.
    void Enter()
    {
        FixSeed(kSeed);
        JoinGame("Hands", "Holder", &m_pClient, CHARCLASS_WARRIOR);
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, kLife, 0);
                StatsSetUnitStat(hPlayer, STAT_LIFE, kLife, 0);
                StatsSetUnitStat(hPlayer, STAT_MAX_MANA, kLife, 0);
                StatsSetUnitStat(hPlayer, STAT_MANA, kLife, 0);
                // Kicks that miss do not start; these mostly land.
                StatsSetUnitStat(hPlayer, STAT_ATTACK_RATING, kAttackRating, 0);
                StatsSetUnitStat(hPlayer, STAT_LEVEL, kLevel, 0);
            });
        ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
        FreeMonsters();
        Step(5);
        // The client takes the buckler off and drops it.
        SendGame({kRemoveBodyItem, INVBODYLOC_LARM, 0});
        uint32_t dwBuckler = 0;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                HUNIT hCursor = INVENTORYGetCursorItem(hPlayer->ptInventory);
                dwBuckler = hCursor != nullptr ? UnitGetId(hCursor) : 0;
            });
        ASSERT_NE(dwBuckler, 0u);
        SendGame({kDropCursorItem, static_cast<uint8_t>(dwBuckler), static_cast<uint8_t>(dwBuckler >> 8),
                  static_cast<uint8_t>(dwBuckler >> 16), static_cast<uint8_t>(dwBuckler >> 24)});
        Step(2);
        // A short sword comes to the cursor; the client puts it in the left hand.
        uint32_t dwSword = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                ASSERT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
                HUNIT hSword = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex("ssd"), ptGame,
                                                       ITEM_MODE_ONCURSOR, 2, 1, 1, 1, 1, 77, 78);
                ASSERT_NE(hSword, nullptr);
                INVENTORYSetCursorItem(hPlayer->ptInventory, hSword);
                UnitSetMode(hSword, ITEM_MODE_ONCURSOR);
                dwSword = UnitGetId(hSword);
            });
        SendBytes(kInsertBodyItem, dwSword, INVBODYLOC_LARM);
        Step(2);
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                HUNIT hWielded = INVENTORYGetWieldedWeapon(hPlayer->ptInventory);
                ASSERT_NE(hWielded, nullptr);
                EXPECT_EQ(ITEMSGetBodyLocation(hWielded), INVBODYLOC_RARM);
                HUNIT hLeft = INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, INVBODYLOC_LARM);
                ASSERT_NE(hLeft, nullptr);
                EXPECT_EQ(UnitGetId(hLeft), dwSword);
                HUNIT hFoe = MonSpawnAtUnit(ptGame, hPlayer, MONSTER_PACK_LURCHER, MONMODE_NEUTRAL, 1, 0);
                ASSERT_NE(hFoe, nullptr);
                StatsSetUnitStat(hFoe, STAT_MAX_LIFE, kLife, 0);
                StatsSetUnitStat(hFoe, STAT_LIFE, kLife, 0);
                StatsSetUnitStat(hFoe, STAT_DEFENSE, 0, 0);
                m_dwFoe = UnitGetId(hFoe);
            });
        ASSERT_EQ(HandDamage(), kAxe) << "only the wielded weapon counts";
    }
    void FreeMonsters()
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (const int32_t eType : {static_cast<int32_t>(UNIT_MONSTER), kMissileTable})
                    {
                        while (HUNIT hUnit = ptGame->ptUnitLists[eType][nList])
                        {
                            SUnitFreeUnit(ptGame, hUnit);
                        }
                    }
                }
            });
    }
    int32_t FoeLife()
    {
        int32_t nLife = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                HUNIT hFoe = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwFoe);
                nLife = hFoe != nullptr ? StatsGetUnitStat(hFoe, STAT_LIFE, 0) : 0;
            });
        return nLife;
    }
    // One skill on the foe: frames until the player stands again; the hand
    // damage seen on each of them, by the skill in use. True when a skill ran.
    bool Strike(uint8_t bCommand, std::set<std::pair<int32_t, Damage>>* ptSeen)
    {
        bool bRan = false;
        SendBytes(bCommand, UNIT_MONSTER, m_dwFoe);
        for (int nFrame = 0; nFrame < 60; ++nFrame)
        {
            Step(1);
            bool bStanding = false;
            WithGame(
                [&](SGAMEDATA*, HUNIT hPlayer)
                {
                    const HSKILL hUsed = UnitGetUsedSkill(hPlayer);
                    const int32_t nUsed = hUsed != nullptr ? SkillsGetType(hUsed, __FILE__, __LINE__) : -1;
                    ptSeen->insert({nUsed, HandDamage(hPlayer)});
                    bRan = bRan || nUsed >= 0;
                    bStanding = UnitGetMode(hPlayer) == PMODE_NEUTRAL && nFrame > 2;
                });
            if (bStanding)
            {
                return bRan;
            }
        }
        return bRan;
    }

    std::unique_ptr<katest::ScriptedClient> m_pClient;
    uint32_t m_dwFoe = 0;
};

// Kicks take both hands' weapons out of their roll; afterwards the wielded
// weapon counts alone again, for the kicks and every attack after them.
TEST_F(PlayerWeaponHostTest, KicksLeaveOnlyTheWieldedWeaponCounting)
{
    Enter();
    WithGame([&](SGAMEDATA*, HUNIT hPlayer)
             { ASSERT_NE(SkillsAddSkill(hPlayer, SKILL_BURNING_HEEL), nullptr); });
    SendBytes(kSelectSkill, SKILL_BURNING_HEEL, SKILLS_OWN_SKILL);
    Step(1);
    const int32_t nLifeBefore = FoeLife();
    std::set<std::pair<int32_t, Damage>> tSeen;
    int nKicks = 0;
    for (int nKick = 0; nKick < 4; ++nKick)
    {
        nKicks += Strike(kRightSkillOnUnit, &tSeen) ? 1 : 0;
        EXPECT_EQ(HandDamage(), kAxe) << "after kick " << nKick;
    }
    EXPECT_GE(nKicks, 2);
    EXPECT_LT(FoeLife(), nLifeBefore) << "the kicks landed";
    for (int nAttack = 0; nAttack < 3; ++nAttack)
    {
        EXPECT_TRUE(Strike(kLeftSkillOnUnit, &tSeen));
        EXPECT_EQ(HandDamage(), kAxe) << "after attack " << nAttack;
    }
    EXPECT_TRUE(tSeen.count({SKILL_BURNING_HEEL, kAxe}) != 0);
    EXPECT_TRUE(tSeen.count({0, kAxe}) != 0);
    for (const auto& [nSkill, tDamage] : tSeen)
    {
        EXPECT_EQ(tDamage, kAxe) << "skill " << nSkill;
    }
    Leave();
}

// The basic attack alternates with the other hand's attack (its row swings
// the other hand, which the bundled row leaves unsaid): each swing counts its
// own hand's weapon, never both, and a kick in between changes nothing.
TEST_F(PlayerWeaponHostTest, TheOtherHandsAttackCountsTheOtherWeapon)
{
    katest::ScopedRow<SSKILLSTATS> tOther(&sgtDataTables.ptSkillStats[SKILL_OFFHAND_SWEEP]);
    tOther->nWeapSel = 1;
    SetInGame(&*tOther);
    Enter();
    WithGame(
        [&](SGAMEDATA*, HUNIT hPlayer)
        {
            ASSERT_NE(SkillsAddSkill(hPlayer, SKILL_OFFHAND_SWEEP), nullptr);
            ASSERT_NE(SkillsAddSkill(hPlayer, SKILL_BURNING_HEEL), nullptr);
        });
    SendBytes(kSelectSkill, SKILL_BURNING_HEEL, SKILLS_OWN_SKILL);
    Step(1);
    std::set<std::pair<int32_t, Damage>> tSeen;
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        Strike(kLeftSkillOnUnit, &tSeen);
        Strike(kLeftSkillOnUnit, &tSeen);
        Strike(kRightSkillOnUnit, &tSeen);
    }
    EXPECT_TRUE(tSeen.count({SKILL_OFFHAND_SWEEP, kSword}) != 0) << "the other hand's swing counts the sword";
    EXPECT_TRUE(tSeen.count({0, kAxe}) != 0) << "the basic attack counts the axe";
    EXPECT_TRUE(tSeen.count({SKILL_BURNING_HEEL, kAxe}) != 0) << "a kick ran";
    for (const auto& [nSkill, tDamage] : tSeen)
    {
        EXPECT_TRUE(tDamage == kAxe || tDamage == kSword)
            << "skill " << nSkill << " counts " << tDamage.first << "-" << tDamage.second;
        if (nSkill == SKILL_BURNING_HEEL)
        {
            EXPECT_EQ(tDamage, kAxe);
        }
    }
    Leave();
}

} // namespace

} // namespace PlayerWeaponHostTestLocal
