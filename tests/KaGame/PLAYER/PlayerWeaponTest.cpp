// The weapon whose stats count for a player's blow: the hand the skill in use
// names for a player holding a weapon in each hand, and the stat lists of the
// two hands switched around an attack roll.
#include <gtest/gtest.h>

#include <utility>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlayerWeaponTestLocal
{

namespace
{

constexpr uint32_t kOtherHandFlag = 0x2000;

class PlayerWeaponTest : public katest::ItemsMoveFixture
{
protected:
    // A player of the class holding a hatchet (3 to 6) in the right hand,
    // wielded, and a short sword (2 to 7) in the left; the basic attack in
    // use, its row patched by the tests.
    HUNIT Holder(int32_t nClass = CHARCLASS_WARRIOR)
    {
        HUNIT hPlayer = Place(UNIT_PLAYER, nClass);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 10, 0);
        StatsSetUnitStat(hPlayer, STAT_STRENGTH, 50, 0);
        StatsSetUnitStat(hPlayer, STAT_DEXTERITY, 50, 0);
        m_nBaseMin = StatsGetUnitStat(hPlayer, STAT_MIN_DAMAGE, 0);
        m_nBaseMax = StatsGetUnitStat(hPlayer, STAT_MAX_DAMAGE, 0);
        int32_t nCheat = 0;
        m_hAxe = OnCursor(hPlayer, "hax");
        EXPECT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(m_hAxe), INVBODYLOC_RARM, 1, &nCheat));
        if (nClass == CHARCLASS_WARRIOR)
        {
            m_hSword = OnCursor(hPlayer, "ssd");
            EXPECT_TRUE(
                ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(m_hSword), INVBODYLOC_LARM, 1, &nCheat));
        }
        EXPECT_EQ(INVENTORYGetWieldedWeapon(hPlayer->ptInventory), m_hAxe);
        m_hSkill = UnitFindSkill(hPlayer, SKILL_PLAIN_BLOW);
        if (m_hSkill == nullptr)
        {
            m_hSkill = SkillsAddSkill(hPlayer, SKILL_PLAIN_BLOW);
        }
        UnitSetUsedSkill(hPlayer, m_hSkill);
        return hPlayer;
    }
    // The damage the player's stats read, less what it has without weapons.
    std::pair<int32_t, int32_t> Damage(HUNIT hPlayer) const
    {
        return {StatsGetUnitStat(hPlayer, STAT_MIN_DAMAGE, 0) - m_nBaseMin,
                StatsGetUnitStat(hPlayer, STAT_MAX_DAMAGE, 0) - m_nBaseMax};
    }
    // Only the wielded axe counts, as after equipping.
    void AxeOnly(HUNIT hPlayer) const
    {
        StatsAttachItemList(hPlayer, m_hAxe, 1);
        StatsAttachItemList(hPlayer, m_hSword, 0);
    }

    katest::ScopedRow<SSKILLSTATS> m_tRow{&sgtDataTables.ptSkillStats[SKILL_PLAIN_BLOW]};
    HUNIT m_hAxe = nullptr;
    HUNIT m_hSword = nullptr;
    HSKILL m_hSkill = nullptr;
    int32_t m_nBaseMin = 0;
    int32_t m_nBaseMax = 0;
};

const std::pair<int32_t, int32_t> kAxe{3, 6};
const std::pair<int32_t, int32_t> kSword{2, 7};

// The skill's `weapsel` picks the hand: 1 the other, 2 the wielded unless the
// skill prefers the other, 3 the hands in turn with each sequence frame, 4
// none, anything else the wielded.
TEST_F(PlayerWeaponTest, TheSkillsHandChoiceNamesTheWeapon)
{
    HUNIT hPlayer = Holder();
    ASSERT_EQ(Damage(hPlayer), kAxe) << "only the wielded weapon counts outside a blow";
    enum Hand
    {
        Wielded,
        Other,
        None
    };
    struct Case
    {
        uint8_t nWeapSel;
        uint32_t dwFlags;
        int32_t nSeqPosition;
        Hand eHand;
    };
    const Case kCases[] = {
        {0, 0, 0, Wielded},
        {1, 0, 0, Other},
        {2, 0, 0, Wielded},
        {2, kOtherHandFlag, 0, Other},
        {1, kOtherHandFlag, 0, Other},
        {3, 0, 0, Wielded},
        {3, 0, 255, Wielded},
        {3, 0, 256, Other},
        {3, 0, 512, Wielded},
        {3, 0, 3 * 256 + 128, Other},
        {3, 0, 10 * 256, Wielded},
        {4, 0, 0, None},
        {4, 0, 256, None},
        {9, 0, 0, Wielded},
    };
    const uint32_t dwFlags = SkillsGetFlags(m_hSkill);
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << "weapsel " << int{tCase.nWeapSel} << " flags " << tCase.dwFlags
                                        << " sequence " << tCase.nSeqPosition);
        m_tRow->nWeapSel = tCase.nWeapSel;
        SkillsSetFlags(m_hSkill, dwFlags | tCase.dwFlags);
        hPlayer->nSeqPosition = tCase.nSeqPosition;
        const HUNIT hExpected = tCase.eHand == Wielded ? m_hAxe : tCase.eHand == Other ? m_hSword : nullptr;
        EXPECT_EQ(PlayerGetActiveWeapon(m_ptGame, hPlayer), hExpected);
        SkillsSetFlags(m_hSkill, dwFlags);
    }
}

// A disabled weapon gives the hand weapon (the right hand's first), except
// that a skill swinging none still answers none; a player of a class with one
// weapon hand, a player without a skill in use and units without an inventory
// take the plain answers.
TEST_F(PlayerWeaponTest, ADisabledWeaponFallsBackToTheHandWeapon)
{
    HUNIT hPlayer = Holder();
    struct Case
    {
        uint8_t nWeapSel;
        bool bSwordOff;
        bool bAxeOff;
        HUNIT hExpected;
    };
    const Case kCases[] = {
        {1, true, false, m_hAxe},  {0, false, true, m_hSword}, {2, false, true, m_hSword},
        {4, true, false, nullptr}, {1, true, true, nullptr},
    };
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << "weapsel " << int{tCase.nWeapSel} << " sword off "
                                        << tCase.bSwordOff << " axe off " << tCase.bAxeOff);
        m_tRow->nWeapSel = tCase.nWeapSel;
        ITEMSSetItemFlag(m_hSword, ITEMFLAG_DISABLED, tCase.bSwordOff ? 1 : 0);
        ITEMSSetItemFlag(m_hAxe, ITEMFLAG_DISABLED, tCase.bAxeOff ? 1 : 0);
        EXPECT_EQ(PlayerGetActiveWeapon(m_ptGame, hPlayer), tCase.hExpected);
    }
    ITEMSSetItemFlag(m_hSword, ITEMFLAG_DISABLED, 0);
    ITEMSSetItemFlag(m_hAxe, ITEMFLAG_DISABLED, 0);

    m_tRow->nWeapSel = 1;
    UnitSetUsedSkill(hPlayer, nullptr);
    EXPECT_EQ(PlayerGetActiveWeapon(m_ptGame, hPlayer), m_hAxe) << "no skill in use";
    HUNIT hSingle = Holder(CHARCLASS_RANGER);
    EXPECT_EQ(PlayerGetActiveWeapon(m_ptGame, hSingle), m_hAxe) << "one weapon hand";
    EXPECT_EQ(PlayerGetActiveWeapon(m_ptGame, nullptr), nullptr);
    EXPECT_EQ(PlayerGetActiveWeapon(m_ptGame, Missile()), nullptr) << "no inventory";
    PlayerSwitchActiveWeapon(m_ptGame, nullptr, 1);
    PlayerActivateWeapon(m_ptGame, nullptr, 1);
}

// Around a roll only the swung weapon counts: a nonzero switch first turns
// both hands off; the activate after it turns the wielded weapon on and the
// other hand's off, and a zero one leaves the lists as the roll had them.
TEST_F(PlayerWeaponTest, TheSwitchCountsOnlyTheSwungWeapon)
{
    HUNIT hPlayer = Holder();
    struct Case
    {
        uint8_t nWeapSel;
        int32_t nSwitch;
        std::pair<int32_t, int32_t> tDuring;
        std::pair<int32_t, int32_t> tAfter;
    };
    const Case kCases[] = {
        {0, 0, kAxe, kAxe}, {1, 0, kSword, kSword}, {4, 0, kAxe, kAxe},
        {0, 1, kAxe, kAxe}, {1, 1, kSword, kAxe},   {4, 1, kAxe, kAxe},
    };
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << "weapsel " << int{tCase.nWeapSel} << " switch " << tCase.nSwitch);
        m_tRow->nWeapSel = tCase.nWeapSel;
        AxeOnly(hPlayer);
        PlayerSwitchActiveWeapon(m_ptGame, hPlayer, tCase.nSwitch);
        EXPECT_EQ(Damage(hPlayer), tCase.tDuring);
        PlayerActivateWeapon(m_ptGame, hPlayer, tCase.nSwitch);
        EXPECT_EQ(Damage(hPlayer), tCase.tAfter);
    }
    // Both hands on (as a boots' damage leaves them): the switch for the
    // wielded hand turns the other off.
    m_tRow->nWeapSel = 0;
    StatsAttachItemList(hPlayer, m_hSword, 1);
    ASSERT_EQ(Damage(hPlayer), std::make_pair(5, 13));
    PlayerSwitchActiveWeapon(m_ptGame, hPlayer, 0);
    EXPECT_EQ(Damage(hPlayer), kAxe);
}

} // namespace

} // namespace PlayerWeaponTestLocal
