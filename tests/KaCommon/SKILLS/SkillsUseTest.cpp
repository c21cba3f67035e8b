// Skill use checks and targeting rules over the bundled tables: the result
// codes in their order, weapon and ammunition lists, item charges,
// prerequisites, disguise modes, item-type bonuses and the small readers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "support/UnitRulesFixture.h"

namespace
{

// SKILL_NEEDLE_DRAW: a ranger skill that the tests reshape
// SKILL_QUARRY_BRAND: requires SKILL_NEEDLE_DRAW
// SKILL_GUST_STRIDE: its delay formula is always above 0

class SkillsUseTest : public katest::UnitRulesTest
{
protected:
    // Being static, Row can be called from the setup lambdas below without capturing the fixture.
    // It returns the live table entry, so tests that write through it hold the row in a
    // katest::ScopedRow.
    static SSKILLSTATS& Row(int32_t nSkill) { return sgtDataTables.ptSkillStats[nSkill]; }

    // A plain usable skill row: in game, no lists, no costs, never restricted.
    static void Plain(SSKILLSTATS& tRow)
    {
        // Plain assignment also clears the flags that an earlier case added. Flags numbered 32 and
        // up live in the second word, which is why the scroll case subtracts 32 from its flag
        // number.
        tRow.dwFlags[0] = 1u << SKILLFLAG_INGAME;
        tRow.dwFlags[1] = 0;
        tRow.nRestrict = 1;
        tRow.nMana = tRow.nLvlMana = tRow.nStartMana = 0;
        // With a shift of 8 a row cost of 10 becomes 10 << 8 = 2560, the scale in which the cases
        // below set life and mana.
        tRow.nManaShift = 8;
        tRow.nDelay = SKILL_FORMULA_NONE;
        tRow.nSrvDoFunc = 0;
        for (int i = 0; i < 3; ++i)
        {
            // An entry of -1 leaves its slot empty. With both lists empty the skill asks for no
            // weapon at all.
            tRow.nITypeA[i] = tRow.nITypeB[i] = -1;
        }
        tRow.nETypeA[0] = tRow.nETypeA[1] = tRow.nETypeB[0] = tRow.nETypeB[1] = -1;
    }

    HUNIT Ranger()
    {
        // The player starts with one level of the plain attack and without an inventory, which the
        // weapon list case below depends on.
        HUNIT hUnit = SkillUnit(UNIT_PLAYER, CHARCLASS_RANGER);
        SkillsAddSkill(hUnit, SKILL_PLAIN_BLOW);
        return hUnit;
    }

    HUNIT Hold(HUNIT hUnit, const char* szCode, int32_t nLocation)
    {
        HUNIT hItem = Item(szCode);
        Wear(hUnit, hItem, nLocation);
        // Wearing the item and recording its body location are separate steps, and both are done
        // here so that the item is consistent with the slot it sits in.
        ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(nLocation));
        if (nLocation == INVBODYLOC_RARM)
        {
            // Only the right arm names the wielded weapon, so arrows put in the left arm do not
            // replace the bow. Wear has to run first, because the inventory is dereferenced here.
            hUnit->ptInventory->nWieldedWeaponId = static_cast<int32_t>(hItem->dwUnitId);
        }
        return hItem;
    }
};

TEST_F(SkillsUseTest, ResultCodesInTheirOrder)
{
    katest::ScopedRow tRow(&Row(SKILL_NEEDLE_DRAW));
    using FNSETUP = std::function<void(SSKILLSTATS&, HUNIT)>;
    // Cases that break two rules at once fix the order of the checks, because only the code of the
    // earlier rule may come back. Each setup changes the row, the unit or both after the skill has
    // been added at level 1.
    const struct
    {
        const char* szName;
        FNSETUP pfnSetup;
        int32_t nCode;
    } kCases[] = {
        {"usable", [](SSKILLSTATS&, HUNIT) {}, SKILLUSE_OK},
        {"not in game", [](SSKILLSTATS& tR, HUNIT) { tR.dwFlags[0] = 0; }, SKILLUSE_NOT_IN_GAME},
        {"level 0 before the row flags",
         [](SSKILLSTATS& tR, HUNIT hU)
         {
             // The skill breaks both the level rule and the aura rule, and the missing level must
             // be reported first.
             tR.dwFlags[0] |= 1u << SKILLFLAG_AURA;
             SkillsSetLevel(hU, SKILL_NEEDLE_DRAW, 0, 0, __FILE__, __LINE__);
         },
         SKILLUSE_NO_LEVEL},
        {"aura before passive",
         [](SSKILLSTATS& tR, HUNIT) { tR.dwFlags[0] |= 1u << SKILLFLAG_AURA | 1u << SKILLFLAG_PASSIVE; },
         SKILLUSE_AURA},
        {"passive", [](SSKILLSTATS& tR, HUNIT) { tR.dwFlags[0] |= 1u << SKILLFLAG_PASSIVE; },
         SKILLUSE_PASSIVE},
        {"scroll without quantity",
         [](SSKILLSTATS& tR, HUNIT) { tR.dwFlags[1] |= 1u << (SKILLFLAG_SCROLL - 32); }, SKILLUSE_NO_ITEM},
        {"weapon list without inventory", [](SSKILLSTATS& tR, HUNIT) { tR.nITypeA[0] = ITEMTYPE_WEAPON; },
         SKILLUSE_NO_ITEM},
        {"mana", [](SSKILLSTATS& tR, HUNIT) { tR.nMana = 10; }, SKILLUSE_NO_MANA},
        {"mana before restrict",
         [](SSKILLSTATS& tR, HUNIT)
         {
             // Both the cost and the restriction would refuse the skill; the mana code must win.
             tR.nMana = 10;
             tR.nRestrict = 2;
         },
         SKILLUSE_NO_MANA},
        {"mana from life",
         [](SSKILLSTATS& tR, HUNIT hU)
         {
             tR.nMana = 10;
             // With this state the cost is taken from life. Life of exactly 10 << 8 pays a cost of
             // 10, so equality is enough.
             StatsSetState(hU, STATE_BLOODPACT, 1);
             StatsSetUnitStat(hU, STAT_LIFE, 10 << 8, 0);
         },
         SKILLUSE_OK},
        {"too little life",
         [](SSKILLSTATS& tR, HUNIT hU)
         {
             tR.nMana = 10;
             StatsSetState(hU, STATE_BLOODPACT, 1);
             // Life is 9 << 8 = 2304 against a cost of 2560. The 50 points of mana would cover it,
             // which shows that mana is not used as a reserve while the state is on.
             StatsSetUnitStat(hU, STAT_LIFE, 9 << 8, 0);
             StatsSetUnitStat(hU, STAT_MANA, 50 << 8, 0);
         },
         SKILLUSE_NO_MANA},
        {"restrict 2 without a state", [](SSKILLSTATS& tR, HUNIT) { tR.nRestrict = 2; }, SKILLUSE_RESTRICTED},
        {"start mana", [](SSKILLSTATS& tR, HUNIT) { tR.nStartMana = 5; }, SKILLUSE_NO_MANA},
        {"start mana while channeling",
         [](SSKILLSTATS& tR, HUNIT hU)
         {
             // The start cost matters only when a use begins. The case before refuses the same 5
             // without the state, and channeling lifts it.
             tR.nStartMana = 5;
             StatsSetState(hU, STATE_CHANNELING, 1);
         },
         SKILLUSE_OK},
        {"delay",
         [](SSKILLSTATS& tR, HUNIT hU)
         {
             // A delay needs both a formula in the row and the cooldown state on the unit. The
             // formula is borrowed from a row whose result is above 0, and the last case shows
             // that it blocks nothing by itself.
             tR.nDelay = Row(SKILL_GUST_STRIDE).nDelay;
             StatsSetState(hU, STATE_COOLDOWN, 1);
         },
         SKILLUSE_DELAY},
        {"delay formula without the state",
         [](SSKILLSTATS& tR, HUNIT) { tR.nDelay = Row(SKILL_GUST_STRIDE).nDelay; }, SKILLUSE_OK},
    };
    // If the borrowed row lost its formula, the last case would pass without testing anything, so
    // this is checked up front.
    ASSERT_NE(Row(SKILL_GUST_STRIDE).nDelay, SKILL_FORMULA_NONE);
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szName);
        // The order matters: the row is reset first, then the unit gets the skill, and only then
        // does the setup spoil one of them. A reset after the setup would undo the case.
        Plain(*tRow);
        HUNIT hUnit = Ranger();
        HSKILL hSkill = SkillsAddSkill(hUnit, SKILL_NEEDLE_DRAW);
        tCase.pfnSetup(*tRow, hUnit);
        EXPECT_EQ(SkillsCheckUse(hUnit, hSkill), tCase.nCode);
    }
    Plain(*tRow);
    HUNIT hUnit = Ranger();
    // A missing unit is answered with a result code, while a missing skill is a broken
    // precondition that asserts.
    EXPECT_EQ(SkillsCheckUse(nullptr, SkillsAddSkill(hUnit, SKILL_NEEDLE_DRAW)), SKILLUSE_NO_LEVEL);
    EXPECT_DEATH(SkillsCheckUse(hUnit, nullptr), "ptSkill");
}

TEST_F(SkillsUseTest, AmmunitionRules)
{
    katest::ScopedRow tRow(&Row(SKILL_PLAIN_BLOW));
    Plain(*tRow);
    // The plain attack is used because Ranger already has it. The list now asks for some weapon,
    // which the bow satisfies, so a refusal after this comes from the ammunition.
    tRow->nITypeA[0] = ITEMTYPE_WEAPON;
    HUNIT hUnit = Ranger();
    HSKILL hSkill = SkillsGetSkillById(hUnit, SKILL_PLAIN_BLOW);
    HUNIT hBow = Hold(hUnit, "sbw", INVBODYLOC_RARM);
    // A bow with an empty other hand shoots only with magic arrows.
    EXPECT_EQ(SkillsCheckUse(hUnit, hSkill), SKILLUSE_NO_ITEM);
    StatsSetUnitStat(hBow, STAT_MAGIC_ARROWS, 1, 0);
    EXPECT_EQ(SkillsCheckUse(hUnit, hSkill), SKILLUSE_OK);
    // The magic arrows are taken away again so that the next success can come only from the row
    // flag. The flag is cleared afterwards for the same reason, before real arrows are tried.
    StatsSetUnitStat(hBow, STAT_MAGIC_ARROWS, 0, 0);
    tRow->dwFlags[0] |= 1u << SKILLFLAG_NOAMMO;
    EXPECT_EQ(SkillsCheckUse(hUnit, hSkill), SKILLUSE_OK);
    tRow->dwFlags[0] &= ~(1u << SKILLFLAG_NOAMMO);
    // Stackable arrows need a quantity.
    HUNIT hArrows = Hold(hUnit, "aqv", INVBODYLOC_LARM);
    // The quantity is set to 0 outright instead of trusting what a new item starts with. Arrows in
    // the hand are not enough while their stack is empty.
    StatsSetUnitStat(hArrows, STAT_QUANTITY, 0, 0);
    EXPECT_EQ(SkillsCheckUse(hUnit, hSkill), SKILLUSE_NO_ITEM);
    StatsSetUnitStat(hArrows, STAT_QUANTITY, 10, 0);
    EXPECT_EQ(SkillsCheckUse(hUnit, hSkill), SKILLUSE_OK);
    // An excluded type refuses the bow.
    tRow->nETypeA[0] = ITEMTYPE_BOW;
    // The bow still satisfies the weapon list and ten arrows are ready, so this refusal shows that
    // an excluded type outweighs a match in the allowed list.
    tRow->nETypeB[0] = ITEMTYPE_BOW;
    EXPECT_EQ(SkillsCheckUse(hUnit, hSkill), SKILLUSE_NO_ITEM);
}

TEST_F(SkillsUseTest, ItemChargesOfAGrantedSkill)
{
    katest::ScopedRow tRow(&Row(SKILL_NEEDLE_DRAW));
    Plain(*tRow);
    HUNIT hUnit = Ranger();
    HUNIT hAmulet = Item("amu");
    Wear(hUnit, hAmulet, INVBODYLOC_NECK);
    constexpr int32_t nLevel = 3;
    // The parameter packs the level into the low six bits and the skill id above them; the shift
    // binds tighter than the or. Level 3 therefore gives 3 + 64 times the skill id, and the level
    // must stay below 64.
    const int32_t nParam = nLevel | SKILL_NEEDLE_DRAW << 6;
    SkillsSetItemSkill(hUnit, hAmulet->dwUnitId, SKILL_NEEDLE_DRAW, nLevel, 5, 0);
    // The lookup names the owner because the charge rules concern the entry granted by this item.
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, SKILL_NEEDLE_DRAW, hAmulet->dwUnitId);
    ASSERT_NE(hSkill, nullptr);
    // The charges left are in the low byte. 5 << 8 leaves that byte at 0 and is refused, while 5
    // << 8 | 2 has two charges and passes.
    StatsSetUnitStat(hAmulet, STAT_CHARGED_SKILL, 5 << 8, nParam);
    EXPECT_EQ(SkillsCheckUse(hUnit, hSkill), SKILLUSE_NO_ITEM);
    StatsSetUnitStat(hAmulet, STAT_CHARGED_SKILL, 5 << 8 | 2, nParam);
    EXPECT_EQ(SkillsCheckUse(hUnit, hSkill), SKILLUSE_OK);
    // No charges left on the skill itself.
    SkillsSetItemSkillValue(hSkill, 0);
    EXPECT_EQ(SkillsCheckUse(hUnit, hSkill), SKILLUSE_NO_MANA);
    // A granting item that the inventory does not list passes the charges rule.
    SkillsSetItemSkill(hUnit, 9999, SKILL_NEEDLE_DRAW, nLevel, 5, 0);
    EXPECT_EQ(SkillsCheckUse(hUnit, SkillsGetSkillByIdAndOwner(hUnit, SKILL_NEEDLE_DRAW, 9999)), SKILLUSE_OK);
}

TEST_F(SkillsUseTest, PrerequisitesAndStatRequirements)
{
    katest::ScopedRow tRow(&Row(SKILL_QUARRY_BRAND));
    // This row is not reset by Plain, so the fields that decide the outcome are set one by one and
    // the unused requirement slots are emptied.
    tRow->dwFlags[0] |= 1u << SKILLFLAG_INGAME;
    tRow->nReqLevel = 3;
    tRow->nReqSkill[0] = SKILL_NEEDLE_DRAW;
    tRow->nReqSkill[1] = tRow->nReqSkill[2] = -1;
    tRow->nReqStr = 20;
    tRow->nReqDex = tRow->nReqInt = tRow->nReqVit = 0;
    HUNIT hUnit = Ranger();
    // Level 3 meets nReqLevel exactly, so the refusal that follows comes from the missing
    // SKILL_NEEDLE_DRAW and not from the character level.
    StatsSetUnitStat(hUnit, STAT_LEVEL, 3, 0);
    EXPECT_FALSE(SkillsCheckPrerequisites(hUnit, SKILL_QUARRY_BRAND));
    SkillsAddSkill(hUnit, SKILL_NEEDLE_DRAW);
    // This passes before the test has given the player the 20 strength that the row asks for.
    // Attributes belong to SkillsCheckStatRequirements.
    EXPECT_TRUE(SkillsCheckPrerequisites(hUnit, SKILL_QUARRY_BRAND));
    // The next level asks for one more character level.
    SkillsAddSkill(hUnit, SKILL_QUARRY_BRAND);
    // One level is already owned, so the next one needs 3 + 1 = 4 while the player is at 3.
    EXPECT_FALSE(SkillsCheckPrerequisites(hUnit, SKILL_QUARRY_BRAND));
    EXPECT_FALSE(SkillsCheckPrerequisites(hUnit, -1));
    EXPECT_FALSE(SkillsCheckStatRequirements(hUnit, SKILL_QUARRY_BRAND));
    // Character level and strength are both raised to exactly what the row asks, 4 and 20, so
    // values equal to the requirement count as enough.
    StatsSetUnitStat(hUnit, STAT_LEVEL, 4, 0);
    StatsSetUnitStat(hUnit, STAT_STRENGTH, 20, 0);
    EXPECT_TRUE(SkillsCheckStatRequirements(hUnit, SKILL_QUARRY_BRAND));
    HUNIT hUnskilled = SkillUnit(UNIT_PLAYER, 0);
    // The level is met on purpose, so that the check gets as far as the required skill. The unit
    // has no skill entry at all, which is asserted and not answered with false.
    StatsSetUnitStat(hUnskilled, STAT_LEVEL, 3, 0);
    EXPECT_DEATH(SkillsCheckPrerequisites(hUnskilled, SKILL_QUARRY_BRAND), "ptSkills");
}

TEST_F(SkillsUseTest, DisguiseMonsterModesFallBack)
{
    // The accessor returns a const row, and the cast makes it writable for this test. The calls
    // below pass monster 0, so they see these changes only while MONSTER_KESTREL is row 0.
    auto* ptDisplay = const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_KESTREL));
    ASSERT_NE(ptDisplay, nullptr);
    katest::ScopedRow tDisplay(ptDisplay);
    // dwModes keeps one bit for each monster mode. Taking bits away step by step forces the lookup
    // down its fallback chain.
    const auto Bit = [](int nMode) { return 1u << nMode; };
    // A player's second attack plays a monster's second attack, else its
    // first, else standing.
    tDisplay->dwModes = Bit(MONMODE_NEUTRAL) | Bit(MONMODE_ATTACK1) | Bit(MONMODE_ATTACK2);
    EXPECT_EQ(SkillsGetDisguiseMonsterMode(PMODE_ATTACK2, 0), MONMODE_ATTACK2);
    tDisplay->dwModes = Bit(MONMODE_NEUTRAL) | Bit(MONMODE_ATTACK1);
    EXPECT_EQ(SkillsGetDisguiseMonsterMode(PMODE_ATTACK2, 0), MONMODE_ATTACK1);
    tDisplay->dwModes = Bit(MONMODE_NEUTRAL);
    EXPECT_EQ(SkillsGetDisguiseMonsterMode(PMODE_ATTACK2, 0), MONMODE_NEUTRAL);
    // Running falls back to walking.
    tDisplay->dwModes = Bit(MONMODE_NEUTRAL) | Bit(MONMODE_WALK);
    EXPECT_EQ(SkillsGetDisguiseMonsterMode(PMODE_RUN, 0), MONMODE_WALK);
    // No monster, or a player mode outside the known range such as 40, ends at the standing mode,
    // so the caller gets a playable mode either way.
    EXPECT_EQ(SkillsGetDisguiseMonsterMode(PMODE_ATTACK2, -1), MONMODE_NEUTRAL);
    EXPECT_EQ(SkillsGetDisguiseMonsterMode(40, 0), MONMODE_NEUTRAL);
}

TEST_F(SkillsUseTest, ItemTypeBonusesTakeTheBestMatchingEntry)
{
    HUNIT hUnit = Ranger();
    HUNIT hSword = Item("ssd");
    // The sword counts both as a weapon and as a melee weapon, so two entries match. The result is
    // the larger, 25, not the sum of 35, and the 90 for bows is passed over.
    StatsSetUnitStat(hUnit, STAT_ITEMTYPE_ATTACK_RATING_PERCENT, 10, ITEMTYPE_WEAPON);
    StatsSetUnitStat(hUnit, STAT_ITEMTYPE_ATTACK_RATING_PERCENT, 25, ITEMTYPE_MELEE_WEAPON);
    StatsSetUnitStat(hUnit, STAT_ITEMTYPE_ATTACK_RATING_PERCENT, 90, ITEMTYPE_BOW);
    EXPECT_EQ(SkillsGetItemTypeBonus(hUnit, hSword, nullptr, 0), 25);
    // The last argument selects another kind of bonus, for which no stat was set, so the attack
    // rating entries must not leak into it.
    EXPECT_EQ(SkillsGetItemTypeBonus(hUnit, hSword, nullptr, 1), 0);
    EXPECT_EQ(SkillsGetItemTypeBonus(hUnit, nullptr, nullptr, 0), 0);
    // The flag starts at 1 so that the check below proves the call wrote 0 to it.
    BOOL bApplies = 1;
    EXPECT_EQ(SkillsGetRangedItemTypeBonus(hUnit, hSword, nullptr, 0, &bApplies), 0);
    EXPECT_FALSE(bApplies);
    // A throw asks for the bonus alone, without a flag to fill.
    EXPECT_EQ(SkillsGetRangedItemTypeBonus(hUnit, hSword, nullptr, 1, nullptr), 0);
}

TEST_F(SkillsUseTest, RangedAttackMissileAndSmallReaders)
{
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    int32_t nValue = 0;
    // A monster without either arrow stat has no special missile, and the answer is 0. A player
    // without a bow gets -1 further down, so callers have to tell the two apart.
    EXPECT_EQ(SkillsGetRangedAttackMissile(hMonster, &nValue), 0);
    StatsSetUnitStat(hMonster, STAT_EXPLOSIVE_ARROWS, 3, 0);
    EXPECT_EQ(SkillsGetRangedAttackMissile(hMonster, &nValue), 41);
    EXPECT_EQ(nValue, 3);
    // Both stats are now set, and the magic arrows win. The missile and the value change together:
    // 41 with 3 becomes 27 with 4.
    StatsSetUnitStat(hMonster, STAT_MAGIC_ARROWS, 4, 0);
    EXPECT_EQ(SkillsGetRangedAttackMissile(hMonster, &nValue), 27);
    EXPECT_EQ(nValue, 4);
    EXPECT_EQ(SkillsGetRangedAttackMissile(Ranger(), &nValue), -1); // no bow
    EXPECT_EQ(SkillsGetRangedAttackMissile(nullptr, &nValue), 0);

    EXPECT_EQ(SkillsGetCharClass(SKILL_NEEDLE_DRAW), CHARCLASS_RANGER);
    EXPECT_EQ(SkillsGetCharClass(-1), SKILLS_NO_CLASS);
    // The start value differs from the expected one, so the check shows that the class is written
    // even when the function returns false.
    int32_t nClass = 0;
    EXPECT_FALSE(SkillsGetCharClassEx(SKILL_PLAIN_BLOW, &nClass));
    EXPECT_EQ(nClass, SKILLS_NO_CLASS);
    EXPECT_DEATH(SkillsGetCharClassEx(SKILL_NEEDLE_DRAW, nullptr), "pnPlayerClass");
    EXPECT_EQ(SkillsGetClassSkillCount(CHARCLASS_RANGER), DataTablesGetClassSkillCount(CHARCLASS_RANGER));
    // A class outside the table and a negative index both give -1, so a caller may try them
    // without checking first.
    EXPECT_EQ(SkillsGetClassSkill(7, 0), -1);
    EXPECT_EQ(SkillsGetClassSkill(CHARCLASS_RANGER, -1), -1);
    EXPECT_FALSE(SkillsIsLineClear(0, 0, 5, 5, nullptr, 0xFFFF)); // no room: nothing is clear
}

TEST_F(SkillsUseTest, ReseedAndFervorParameter)
{
    HUNIT hUnit = Ranger();
    HSKILL hSkill = SkillsAddSkill(hUnit, SKILL_NEEDLE_DRAW);
    // The key joins the unit type in the upper 16 bits with the unit id, so the expected seed can
    // be worked out from the unit alone.
    const uint32_t dwKey = (UNIT_PLAYER << 16) + hUnit->dwUnitId;
    const uint64_t nFirst = SkillsReseedUnit(hUnit, 1, SKILL_NEEDLE_DRAW);
    EXPECT_EQ(static_cast<uint32_t>(nFirst), dwKey);
    EXPECT_EQ(static_cast<uint32_t>(nFirst >> 32), dwKey);
    const uint64_t nSecond = SkillsReseedUnit(hUnit, 1, SKILL_NEEDLE_DRAW);
    // The high half differs between the two calls: it is the key at first and the key plus 7 the
    // second time. Repeated uses in a row therefore do not get the same number.
    EXPECT_EQ(static_cast<uint32_t>(nSecond >> 32), dwKey + 7);
    // After both calls the entry's value is still the bare key, without the 7 that shows up in the
    // second result.
    EXPECT_EQ(SkillsGetValueA(hSkill), static_cast<int32_t>(dwKey));
    // The entry must exist, because the call keeps its value there, and this player never got
    // SKILL_QUARRY_BRAND.
    EXPECT_DEATH(SkillsReseedUnit(hUnit, 1, SKILL_QUARRY_BRAND), "ptSkill");

    katest::ScopedRow tRow(&Row(SKILL_NEEDLE_DRAW));
    tRow->nParam[0] = 10;
    // The row parameter of 10 counts for nothing until the unit has the state; without it the
    // answer is 0.
    EXPECT_EQ(SkillsGetState42Param(hUnit, SKILL_NEEDLE_DRAW), 0);
    SSTATLIST* ptList = StatsAllocList(m_hPool, 0, 0, UNIT_PLAYER, hUnit->dwUnitId);
    // The list is tagged with the state before it is attached, and the state is also set on the
    // unit itself. The stat is written afterwards straight into the attached list.
    StatsSetListState(ptList, STATE_FERVOR);
    StatsAttachList(hUnit, ptList, 1);
    StatsSetState(hUnit, STATE_FERVOR, 1);
    StatsSetListStat(ptList, STAT_DAMAGE_PERCENT, 40, 0);
    // The result adds the 40 from the state's list to the row's parameter, 40 + 10 = 50.
    EXPECT_EQ(SkillsGetState42Param(hUnit, SKILL_NEEDLE_DRAW), 50);
    EXPECT_EQ(SkillsGetState42Param(hUnit, -1), 0);
}

} // namespace
