// Skill lists over the bundled tables: level caps, removing levels and the
// bound buttons, bonus levels from stats and states, item-granted skills and
// the shared link reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/KaCommonExports.h"
#include "KaCommon/SKILLS/Skills.h"
#include "support/TestSupport.h"
#include "support/UnitRulesFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsTestLocal
{

namespace
{

// SKILL_NEEDLE_DRAW: a ranger skill, required level 1
// SKILL_RIME_DART: a mage skill of the cold element
constexpr uint32_t kItemA = 500;
// The owner ids are plain numbers that no item unit in these tests carries. They only have to
// differ, so that two entries of the same skill from two owners can be told apart.
constexpr uint32_t kItemB = 501;

// Row hands out the live entry of sgtDataTables and checks no range, so a write through it changes
// the rules for every later lookup. The one test here that writes a row holds it in a
// katest::ScopedRow for as long as it needs the change.
class SkillsTest : public katest::UnitRulesTest
{
protected:
    SSKILLSTATS& Row(int32_t nSkill) { return sgtDataTables.ptSkillStats[nSkill]; }
    HUNIT Ranger() { return SkillUnit(UNIT_PLAYER, CHARCLASS_RANGER); }
};

TEST_F(SkillsTest, AddingRaisesTheLevelUpToMaxLevelForPlayersOnly)
{
    // A player stops at nMaxLvl: five adds against a cap of 3 end at level 3, while a monster with
    // the same row reaches 5. A cap of 0 or -1 counts as 20 for a player. The last case shows that
    // 20 is no ceiling of its own, since a row cap of 30 lets 25 adds reach 25.
    const struct
    {
        int32_t eType;
        int16_t nMaxLvl;
        int nAdds;
        int32_t nLevel;
    } kCases[] = {
        {UNIT_PLAYER, 3, 5, 3},    {UNIT_MONSTER, 3, 5, 5},   {UNIT_PLAYER, 0, 25, 20},
        {UNIT_PLAYER, -1, 21, 20}, {UNIT_MONSTER, 0, 25, 25}, {UNIT_PLAYER, 30, 25, 25},
    };
    katest::ScopedRow tRow(&Row(SKILL_NEEDLE_DRAW));
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(std::to_string(tCase.eType) + " maxlvl " + std::to_string(tCase.nMaxLvl));
        tRow->nMaxLvl = tCase.nMaxLvl;
        // Each case needs a new unit, because adds pile up on an existing entry and would carry
        // levels over from the case before.
        HUNIT hUnit = SkillUnit(tCase.eType, 0);
        HSKILL hSkill = nullptr;
        for (int nAdd = 0; nAdd < tCase.nAdds; ++nAdd)
        {
            // An add past the cap raises nothing but still returns the entry. In the first case
            // the fourth and fifth adds leave level 3 and the handle stays valid, which the check
            // after the loop relies on.
            hSkill = SkillsAddSkill(hUnit, SKILL_NEEDLE_DRAW);
        }
        ASSERT_NE(hSkill, nullptr);
        // Repeated adds raise one entry instead of chaining new ones, so the lookup by id must
        // give the handle of the last add.
        EXPECT_EQ(hSkill, SkillsGetSkillById(hUnit, SKILL_NEEDLE_DRAW));
        // The last argument 0 asks for the level without bonus levels; 1 adds them in.
        EXPECT_EQ(SkillsGetLevel(hUnit, hSkill, 0), tCase.nLevel);
    }
}

TEST_F(SkillsTest, AddingNeedsAUnitAListAndASkillRow)
{
    // Unit makes a record without a skill list, while SkillUnit attaches an empty one. The first
    // add therefore fails for want of a list, not because of the skill id.
    HUNIT hBare = Unit(UNIT_PLAYER, 0);
    EXPECT_EQ(SkillsAddSkill(hBare, SKILL_NEEDLE_DRAW), nullptr);
    EXPECT_EQ(SkillsAddSkill(nullptr, SKILL_NEEDLE_DRAW), nullptr);
    HUNIT hPlayer = Ranger();
    // The row count is the first id past the table, so this and -1 test both edges of the valid
    // range.
    EXPECT_EQ(SkillsAddSkill(hPlayer, sgtDataTables.nSkillStats), nullptr);
    EXPECT_EQ(SkillsAddSkill(hPlayer, -1), nullptr);
    // A refused add must leave the list empty, with no half-made entry behind.
    EXPECT_EQ(UnitGetFirstSkill(hPlayer), nullptr);
}

TEST_F(SkillsTest, ClassStartSkillsBindSkillZeroToBothButtons)
{
    HUNIT hPlayer = Ranger();
    SkillsInitClassSkills(hPlayer);
    std::vector<int32_t> vIds;
    // The walk follows the list order, which the comparison below also checks. SkillsGetNext
    // returns an untyped pointer because it serves several record kinds, hence the cast.
    for (HSKILL hSkill = UnitGetFirstSkill(hPlayer); hSkill != nullptr;
         hSkill = static_cast<HSKILL>(SkillsGetNext(hSkill)))
    {
        vIds.push_back(SkillsGetType(hSkill, __FILE__, __LINE__));
    }
    // The expected ids are built from the same character row that the call reads, with the plain
    // attack first. Changing the start skills in the table therefore does not break the test, but
    // changing the order in which they are added does.
    std::vector<int32_t> vExpected = {SKILL_PLAIN_BLOW};
    for (const int16_t nSkill : sgtDataTables.ptCharStats[CHARCLASS_RANGER].nSkill)
    {
        // Slots whose id has no skill row are left out, so an unused slot in the character row
        // must not produce an entry.
        if (DataTablesGetSkillStats(nSkill) != nullptr)
        {
            vExpected.push_back(nSkill);
        }
    }
    EXPECT_EQ(vIds, vExpected);
    HSKILL hAttack = SkillsGetSkillById(hPlayer, SKILL_PLAIN_BLOW);
    // Both buttons must hold the very entry that the list holds, not merely a skill with the same
    // id.
    EXPECT_EQ(UnitGetLeftSkill(hPlayer), hAttack);
    EXPECT_EQ(UnitGetRightSkill(hPlayer), hAttack);
    // A second call adds nothing.
    SkillsInitClassSkills(hPlayer);
    // SkillsAddSkill would have raised the attack to level 2, so level 1 shows that the second
    // call leaves an existing entry alone.
    EXPECT_EQ(SkillsGetLevel(hPlayer, hAttack, 0), 1);
}

TEST_F(SkillsTest, RemovingOneLevelUnbindsTheButtonsAndTheUsedSkill)
{
    HUNIT hPlayer = Ranger();
    SkillsInitClassSkills(hPlayer);
    HSKILL hSkill = nullptr;
    // Three adds give level 3, so that the first removal below leaves a living entry at level 2
    // and the unbinding can be seen apart from the deletion.
    for (int nAdd = 0; nAdd < 3; ++nAdd)
    {
        hSkill = SkillsAddSkill(hPlayer, SKILL_NEEDLE_DRAW);
    }
    // The owner argument selects between a skill of the unit itself and one granted by an item;
    // SKILLS_OWN_SKILL picks the former.
    SkillsSetLeftSkill(hPlayer, SKILL_NEEDLE_DRAW, SKILLS_OWN_SKILL);
    UnitSetUsedSkill(hPlayer, hSkill);
    ASSERT_EQ(UnitGetLeftSkill(hPlayer), hSkill);

    // One call takes off one level. Although the skill stays in the list, the left button falls
    // back to the plain attack and the used skill is cleared, so callers must bind the skill again
    // if they still want it.
    SkillsRemoveSkill(hPlayer, SKILL_NEEDLE_DRAW, __FILE__, __LINE__);
    EXPECT_EQ(SkillsGetLevel(hPlayer, hSkill, 0), 2);
    HSKILL hAttack = SkillsGetSkillById(hPlayer, SKILL_PLAIN_BLOW);
    EXPECT_EQ(UnitGetLeftSkill(hPlayer), hAttack);
    // The right button was never moved from the plain attack that the class skills gave it, and
    // the removal must not disturb it.
    EXPECT_EQ(UnitGetRightSkill(hPlayer), hAttack);
    EXPECT_EQ(UnitGetUsedSkill(hPlayer), nullptr);

    // The last levels take the skill away.
    SkillsRemoveSkill(hPlayer, SKILL_NEEDLE_DRAW, __FILE__, __LINE__);
    // The levels go from 2 to 1 to 0, and at 0 the entry leaves the list. From here on hSkill must
    // not be used, which is why the check below looks the skill up by id.
    SkillsRemoveSkill(hPlayer, SKILL_NEEDLE_DRAW, __FILE__, __LINE__);
    EXPECT_EQ(SkillsGetSkillById(hPlayer, SKILL_NEEDLE_DRAW), nullptr);
}

TEST_F(SkillsTest, RemovingFromAUnitWithoutSkillsLogsTheCaller)
{
    katest::LogCapture tLog;
    // The three calls fail at three successive steps: no unit, a unit without a skill list, and a
    // unit whose list is empty. Each passes its own line number, so a count of 1 ties each message
    // to exactly one call.
    SkillsRemoveSkill(nullptr, SKILL_NEEDLE_DRAW, "caller.cpp", 7);
    SkillsRemoveSkill(Unit(UNIT_MONSTER, MONSTER_SHADE_THRALL), SKILL_NEEDLE_DRAW, "caller.cpp", 8);
    SkillsRemoveSkill(SkillUnit(UNIT_MONSTER, MONSTER_SHADE_THRALL), SKILL_NEEDLE_DRAW, "caller.cpp", 9);
    EXPECT_EQ(tLog.Count("sSkillsRemoveSkill(): NULL unit  FILE:caller.cpp  LINE:7"), 1u);
    // The message takes its type and class from the unit, here UNIT_MONSTER and
    // MONSTER_SHADE_THRALL, so it can only be written once the unit is known to exist.
    EXPECT_EQ(tLog.Count("sSkillsRemoveSkill(): NULL skillinfo  (TYPE:1  CLASS:3)  FILE:caller.cpp  LINE:8"),
              1u);
    EXPECT_EQ(tLog.Count("sSkillsRemoveSkill(): NULL skilllist  (TYPE:1  CLASS:3)  FILE:caller.cpp  LINE:9"),
              1u);
}

TEST_F(SkillsTest, SetLevelKeepsOrRemovesALevelZeroSkill)
{
    HUNIT hPlayer = Ranger();
    // The player does not have the skill yet, so setting a level also creates the entry and goes
    // straight to 7 without single adds.
    SkillsSetLevel(hPlayer, SKILL_NEEDLE_DRAW, 7, 0, __FILE__, __LINE__);
    EXPECT_EQ(SkillsGetLevelById(hPlayer, SKILL_NEEDLE_DRAW), 7);
    // With the fourth argument 0 the entry survives at level 0. A caller must therefore not take a
    // found entry as proof that the skill has any levels.
    SkillsSetLevel(hPlayer, SKILL_NEEDLE_DRAW, 0, 0, __FILE__, __LINE__);
    ASSERT_NE(SkillsGetSkillById(hPlayer, SKILL_NEEDLE_DRAW), nullptr);
    EXPECT_EQ(SkillsGetLevelById(hPlayer, SKILL_NEEDLE_DRAW), 0);
    // The same level with the fourth argument 1 deletes the entry instead.
    SkillsSetLevel(hPlayer, SKILL_NEEDLE_DRAW, 0, 1, __FILE__, __LINE__);
    EXPECT_EQ(SkillsGetSkillById(hPlayer, SKILL_NEEDLE_DRAW), nullptr);
}

TEST_F(SkillsTest, BonusLevelsNeverStayBelowZero)
{
    HUNIT hPlayer = Ranger();
    // Nothing to lower: no skill is made.
    EXPECT_EQ(SkillsAddBonusLevels(hPlayer, SKILL_NEEDLE_DRAW, -2), 0);
    // Setting a bonus of 0 on a missing skill changes nothing either, so no empty entry appears in
    // the list.
    SkillsSetBonusLevels(hPlayer, SKILL_NEEDLE_DRAW, 0);
    EXPECT_EQ(SkillsGetSkillById(hPlayer, SKILL_NEEDLE_DRAW), nullptr);
    // Raising makes a level-0 skill.
    EXPECT_EQ(SkillsAddBonusLevels(hPlayer, SKILL_NEEDLE_DRAW, 3), 3);
    HSKILL hSkill = SkillsGetSkillById(hPlayer, SKILL_NEEDLE_DRAW);
    ASSERT_NE(hSkill, nullptr);
    // The entry exists only to carry the bonus: its own level is 0, and the 3 shows up only when
    // bonus levels are asked for.
    EXPECT_EQ(SkillsGetLevel(hPlayer, hSkill, 0), 0);
    EXPECT_EQ(SkillsGetLevel(hPlayer, hSkill, 1), 3);

    // The result is the sum before clamping, 3 - 5 = -2, while the stored bonus is raised to 0. A
    // caller that needs the value in force has to read it back.
    EXPECT_EQ(SkillsAddBonusLevels(hPlayer, SKILL_NEEDLE_DRAW, -5), -2);
    EXPECT_EQ(SkillsGetBonusLevelsById(hPlayer, SKILL_NEEDLE_DRAW), 0);
    // Setting differs from adding here: the negative bonus is stored as given. Only the reader of
    // the final level turns 0 - 4 into 0.
    SkillsSetBonusLevels(hPlayer, SKILL_NEEDLE_DRAW, -4);
    EXPECT_EQ(SkillsGetBonusLevelsById(hPlayer, SKILL_NEEDLE_DRAW), -4);
    // The level the rules see is clamped at 0.
    EXPECT_EQ(SkillsGetLevel(hPlayer, hSkill, 1), 0);
}

TEST_F(SkillsTest, BonusLevelsFromStatsAndStates)
{
    const int32_t nMaxLevel = DataTablesGetMaxLevel(0);
    // A granted level of 5 counts only as 3 for a player of the skill's own class and for a
    // monster, but in full for another class. nParam says what the stat applies to: a skill id, a
    // class, an element, or 0 for all skills. In the last case 1 + 1000 is cut to the maximum
    // level, which leaves nMaxLevel - 1 as the bonus.
    const struct
    {
        const char* szCase;
        int32_t eType;
        int32_t nClass;
        int32_t nSkill;
        int32_t nStat;
        int32_t nParam;
        int32_t nValue;
        int32_t nBonus;
    } kCases[] = {
        {"granted, own class", UNIT_PLAYER, CHARCLASS_RANGER, SKILL_NEEDLE_DRAW, STAT_GRANTED_SKILL_LEVEL,
         SKILL_NEEDLE_DRAW, 5, 3},
        {"granted, other class", UNIT_PLAYER, CHARCLASS_MAGE, SKILL_NEEDLE_DRAW, STAT_GRANTED_SKILL_LEVEL,
         SKILL_NEEDLE_DRAW, 5, 5},
        {"granted, monster", UNIT_MONSTER, 0, SKILL_NEEDLE_DRAW, STAT_GRANTED_SKILL_LEVEL, SKILL_NEEDLE_DRAW,
         5, 3},
        {"all skills", UNIT_MONSTER, 0, SKILL_NEEDLE_DRAW, STAT_ALL_SKILL_LEVELS, 0, 2, 2},
        {"class skills", UNIT_PLAYER, CHARCLASS_RANGER, SKILL_NEEDLE_DRAW, STAT_CLASS_SKILL_LEVELS,
         CHARCLASS_RANGER, 2, 2},
        {"class skills, other class", UNIT_PLAYER, CHARCLASS_MAGE, SKILL_NEEDLE_DRAW, STAT_CLASS_SKILL_LEVELS,
         CHARCLASS_RANGER, 2, 0},
        {"one skill", UNIT_PLAYER, CHARCLASS_MAGE, SKILL_NEEDLE_DRAW, STAT_CLASS_SKILL_LEVEL,
         SKILL_NEEDLE_DRAW, 4, 4},
        {"element", UNIT_PLAYER, CHARCLASS_MAGE, SKILL_RIME_DART, STAT_ELEMENTAL_SKILL_LEVEL,
         DataTablesGetSkillStats(SKILL_RIME_DART)->nEType, 1, 1},
        {"huge", UNIT_PLAYER, CHARCLASS_MAGE, SKILL_NEEDLE_DRAW, STAT_ALL_SKILL_LEVELS, 0, 1000,
         nMaxLevel - 1},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        HUNIT hUnit = SkillUnit(tCase.eType, tCase.nClass);
        HSKILL hSkill = SkillsAddSkill(hUnit, tCase.nSkill);
        // The skill is added first and the stat set afterwards, so the bonus has to be worked out
        // when the level is read, not stored in the entry at the time of the add.
        StatsSetUnitStat(hUnit, tCase.nStat, tCase.nValue, tCase.nParam);
        EXPECT_EQ(SkillsGetLevel(hUnit, hSkill, 1), 1 + tCase.nBonus);
        // The lookup by id includes bonus levels without being asked, so it must match the call
        // above that passes 1.
        EXPECT_EQ(SkillsGetLevelById(hUnit, tCase.nSkill), 1 + tCase.nBonus);
    }
    // The skill shrine's state adds two levels to every skill.
    HUNIT hPlayer = Ranger();
    HSKILL hSkill = SkillsAddSkill(hPlayer, SKILL_NEEDLE_DRAW);
    StatsSetState(hPlayer, STATE_SHRINE_SKILL, 1);
    // The state's share can be read alone; with the one own level it makes 1 + 2 = 3 below.
    EXPECT_EQ(SkillsGetStateBonusLevels(hPlayer), 2);
    EXPECT_EQ(SkillsGetLevel(hPlayer, hSkill, 1), 3);
}

TEST_F(SkillsTest, ItemSkillsCountAtTheirOwnLevelAndLoseToTheOwnSkill)
{
    HUNIT hPlayer = Ranger();
    // The arguments after the skill id are the level, the item value and a removal flag. Both
    // items grant the same skill, and each keeps its own entry under its owner id.
    SkillsSetItemSkill(hPlayer, kItemA, SKILL_NEEDLE_DRAW, 3, 12, 0);
    SkillsSetItemSkill(hPlayer, kItemB, SKILL_NEEDLE_DRAW, 7, 20, 0);
    StatsSetUnitStat(hPlayer, STAT_ALL_SKILL_LEVELS, 2, 0);
    // Without an own skill the lookup returns the item entry with the highest level, here 7 over
    // 3.
    HSKILL hBest = SkillsGetSkillById(hPlayer, SKILL_NEEDLE_DRAW);
    ASSERT_EQ(hBest, SkillsGetSkillByIdAndOwner(hPlayer, SKILL_NEEDLE_DRAW, kItemB));
    EXPECT_EQ(SkillsGetLevel(hPlayer, hBest, 1), 7); // no bonus levels for item skills
    uint32_t dwOwner = 0;
    int32_t nSkill = 0;
    int32_t nLevel = 0;
    int32_t nValue = 0;
    EXPECT_TRUE(SkillsGetItemSkillInfo(hBest, &dwOwner, &nSkill, &nLevel, &nValue));
    EXPECT_EQ(dwOwner, kItemB);
    EXPECT_EQ(nSkill, SKILL_NEEDLE_DRAW);
    EXPECT_EQ(nLevel, 7);
    EXPECT_EQ(nValue, 20);

    HSKILL hOwn = SkillsAddSkill(hPlayer, SKILL_NEEDLE_DRAW);
    // The own skill wins although it reaches only 1 + 2 = 3 against the item's 7. Ownership is
    // weighed before level.
    EXPECT_EQ(SkillsGetSkillById(hPlayer, SKILL_NEEDLE_DRAW), hOwn);
    // An own skill has no granting item, so the reader reports failure, and the setter below
    // refuses to store an item value on it.
    EXPECT_FALSE(SkillsGetItemSkillInfo(hOwn, &dwOwner, nullptr, nullptr, nullptr));
    EXPECT_FALSE(SkillsSetItemSkillValue(hOwn, 3));
    EXPECT_EQ(SkillsGetLevel(hPlayer, hOwn, 1), 3);
    // Monsters get no item skills.
    HUNIT hMonster = SkillUnit(UNIT_MONSTER, MONSTER_KESTREL);
    SkillsSetItemSkill(hMonster, kItemA, SKILL_NEEDLE_DRAW, 3, 12, 0);
    EXPECT_EQ(UnitGetFirstSkill(hMonster), nullptr);
}

TEST_F(SkillsTest, RemovingAnItemSkillStopsAnySkillOfItsIdInUse)
{
    HUNIT hPlayer = Ranger();
    SkillsInitClassSkills(hPlayer);
    HSKILL hOwn = SkillsAddSkill(hPlayer, SKILL_NEEDLE_DRAW);
    SkillsSetItemSkill(hPlayer, kItemA, SKILL_NEEDLE_DRAW, 2, 5, 0);
    // The right button holds the item's entry while the used skill is the player's own entry of
    // the same id, so the two effects of the removal can be told apart.
    SkillsSetRightSkill(hPlayer, SKILL_NEEDLE_DRAW, kItemA);
    UnitSetUsedSkill(hPlayer, hOwn);

    // The last argument 1 removes the entry that this item granted. The used skill is cleared by
    // comparing ids, so the player's own entry stops being in use too, although it stays in the
    // list.
    SkillsSetItemSkill(hPlayer, kItemA, SKILL_NEEDLE_DRAW, 2, 5, 1);
    EXPECT_EQ(SkillsGetSkillByIdAndOwner(hPlayer, SKILL_NEEDLE_DRAW, kItemA), nullptr);
    EXPECT_EQ(UnitGetUsedSkill(hPlayer), nullptr);
    EXPECT_EQ(UnitGetRightSkill(hPlayer), SkillsGetSkillById(hPlayer, SKILL_PLAIN_BLOW));
    EXPECT_EQ(SkillsGetSkillById(hPlayer, SKILL_NEEDLE_DRAW), hOwn);
}

TEST_F(SkillsTest, RequiredLevelsAndModes)
{
    HUNIT hPlayer = Ranger();
    const int32_t nReq = DataTablesGetSkillStats(SKILL_NEEDLE_DRAW)->nReqLevel;
    EXPECT_EQ(SkillsGetReqLevel(SKILL_NEEDLE_DRAW), nReq);
    // A skill the player lacks asks for the base level alone. Each level already owned adds one,
    // which makes nReq + 2 after the two adds below.
    EXPECT_EQ(SkillsGetNextReqLevel(hPlayer, SKILL_NEEDLE_DRAW), nReq);
    HSKILL hSkill = SkillsAddSkill(hPlayer, SKILL_NEEDLE_DRAW);
    SkillsAddSkill(hPlayer, SKILL_NEEDLE_DRAW);
    EXPECT_EQ(SkillsGetNextReqLevel(hPlayer, SKILL_NEEDLE_DRAW), nReq + 2);
    EXPECT_EQ(SkillsGetReqLevel(-1), SKILLS_NO_REQ_LEVEL);
    EXPECT_EQ(SkillsGetNextReqLevel(hPlayer, sgtDataTables.nSkillStats), SKILLS_NO_REQ_LEVEL);

    EXPECT_EQ(SkillsGetMode(hSkill), DataTablesGetSkillStats(SKILL_NEEDLE_DRAW)->nAnim);
    // After 33 and then -1 the mode is still the one from the row, so neither number is left
    // behind as an override. PMODE_KICK below does replace it.
    SkillsSetAnimMode(hSkill, 33);
    SkillsSetAnimMode(hSkill, -1);
    EXPECT_EQ(SkillsGetMode(hSkill), DataTablesGetSkillStats(SKILL_NEEDLE_DRAW)->nAnim);
    SkillsSetAnimMode(hSkill, PMODE_KICK);
    EXPECT_EQ(SkillsGetAnimMode(hPlayer, hSkill), PMODE_KICK);
    EXPECT_EQ(SkillsGetAnimMode(nullptr, hSkill), 0);
    EXPECT_EQ(SkillsGetSeqNum(hPlayer, hSkill), DataTablesGetSkillStats(SKILL_NEEDLE_DRAW)->nSeqNum);
    // The sequence number from the row is for players; a monster gets 0 even with the same skill
    // handle.
    EXPECT_EQ(SkillsGetSeqNum(SkillUnit(UNIT_MONSTER, MONSTER_KESTREL), hSkill), 0);
}

TEST_F(SkillsTest, NullSkillsAnswerNeutralValues)
{
    katest::LogCapture tLog;
    EXPECT_EQ(SkillsGetType(nullptr, "caller.cpp", 3), 0);
    EXPECT_EQ(tLog.Count("Null skill passed to SkillsGetType() from FILE:caller.cpp  LINE:3"), 1u);
    EXPECT_EQ(SkillsGetData(nullptr), nullptr);
    EXPECT_EQ(SkillsGetRange(nullptr), 0);
    EXPECT_EQ(SkillsGetFlags(nullptr), 0u);
    EXPECT_EQ(SkillsGetNext(nullptr), nullptr);
    EXPECT_EQ(SkillsGetLevelById(nullptr, SKILL_NEEDLE_DRAW), 0);
    EXPECT_EQ(SkillsGetListExtra(nullptr), 0u);
    HUNIT hPlayer = Ranger();
    // Each swap returns the value it replaces: the first gives the initial 0, the second gives 9,
    // and the 4 stays in the list.
    EXPECT_EQ(SkillsSwapListExtra(hPlayer, 9), 0u);
    EXPECT_EQ(SkillsSwapListExtra(hPlayer, 4), 9u);
    EXPECT_EQ(SkillsGetListExtra(hPlayer), 4u);
}

TEST_F(SkillsTest, AssertionsNameTheMissingRecord)
{
    // In this style each death test runs the test program again in a child process, which is more
    // robust than a bare fork when threads are about.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HUNIT hBare = Unit(UNIT_PLAYER, 0);
    // The second argument is matched against what the dying process prints, so these checks depend
    // on the pointer names used in the assertions. Renaming one of those variables breaks the
    // test.
    EXPECT_DEATH(SkillsGetOwnerItemId(nullptr), "hSkill");
    EXPECT_DEATH(SkillsSetValueA(nullptr, 1), "ptSkill");
    EXPECT_DEATH(UnitGetLeftSkill(hBare), "ptInfo");
    EXPECT_DEATH(UnitGetFirstSkill(nullptr), "hUnit");
    // The unit has no skill list either, yet the assertion names the table row, so the id is
    // checked before the list is.
    EXPECT_DEATH(UnitFindSkill(hBare, -1), "ptTable");
}

TEST_F(SkillsTest, OneReaderWalksSkillsListsAndIdNodes)
{
    HUNIT hPlayer = Ranger();
    HSKILL hFirst = SkillsAddSkill(hPlayer, SKILL_PLAIN_BLOW);
    HSKILL hSecond = SkillsAddSkill(hPlayer, SKILL_NEEDLE_DRAW);
    using PFNNEXT = void* (*)(const void*);
    // The three export numbers must behave alike. Given the list itself they return its head,
    // given an entry the one after it, and given the last entry null.
    for (const int nOrdinal : {10947, 10948, 10311})
    {
        // KaCommonGetExport gives an address without a type, so the cast has to match the exported
        // function's signature exactly; the compiler cannot check it.
        auto pfnNext = reinterpret_cast<PFNNEXT>(KaCommonGetExport(nOrdinal));
        ASSERT_NE(pfnNext, nullptr);
        EXPECT_EQ(pfnNext(hPlayer->ptSkillList), hFirst);
        EXPECT_EQ(pfnNext(hFirst), hSecond);
        EXPECT_EQ(pfnNext(hSecond), nullptr);
    }
    // The id list of an inventory is walked the same way.
    HUNIT hItemA = Item("rin");
    HUNIT hItemB = Item("amu");
    SINVENTORY* hInventory = INVENTORYAlloc(m_hPool, hPlayer);
    INVENTORYAddItemId(hInventory, hItemA);
    INVENTORYAddItemId(hInventory, hItemB);
    SINVENTORYIDNODE* ptNode = INVENTORYGetFirstIdNode(hInventory);
    // The same reader gets a node of another type with nothing to tell it so. The link to the next
    // record must therefore stay where the reader expects it in each of these structures.
    auto* ptNext = static_cast<SINVENTORYIDNODE*>(SkillsGetNext(ptNode));
    ASSERT_NE(ptNext, nullptr);
    EXPECT_EQ(INVENTORYGetNodeValue(ptNext), static_cast<int32_t>(hItemB->dwUnitId));
    EXPECT_EQ(UnitFindSkill(hPlayer, SKILL_NEEDLE_DRAW), hSecond);
    EXPECT_EQ(UnitFindSkill(hPlayer, SKILL_RIME_DART), nullptr);
}

TEST_F(SkillsTest, FreeingTheUnitFreesItsSkills)
{
    // The usage is taken before the unit exists, so the comparison at the end covers the unit, its
    // list and both kinds of skill entry.
    const size_t nBefore = PaluGetPoolUsage(m_hPool);
    HUNIT hPlayer = UnitAllocRecord(m_hPool, UNIT_PLAYER);
    // The test builds the record itself because it also has to free it. The list must be attached
    // before the adds, since a unit without one gets no skills.
    hPlayer->ptSkillList = SkillsAllocList(m_hPool);
    SkillsAddSkill(hPlayer, SKILL_PLAIN_BLOW);
    SkillsSetItemSkill(hPlayer, kItemA, SKILL_NEEDLE_DRAW, 1, 1, 0);
    UnitFreeRecord(hPlayer);
    EXPECT_EQ(PaluGetPoolUsage(m_hPool), nBefore);
}

} // namespace

} // namespace SkillsTestLocal
