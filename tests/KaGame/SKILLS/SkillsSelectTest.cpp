// Skill points, the left and right skill with the right-hand aura, given
// skills and pet maxima.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "SkillsFixture.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "support/PacketReader.h"

namespace
{

using katest::ScopedRow;
using katest::TestCharts;
using katest::UnitEvent;

// SKILL_BANNER_OF_THE_OX: an aura of the bundled table
// SKILL_NEEDLE_DRAW: a class skill without an aura
constexpr int32_t kPeriodic = 8;   // the unit event kind of the right skill's ticks
// Tests compare this with nData of the queued event to tell the right skill's tick from other
// periodic events.
constexpr int32_t kRightTick = -1; // its data
// SKILL_SLAG_HULK: a skill of the golem pet type
constexpr int32_t kGolemType = 3;

// Tests change skills directly on units and then look at three traces: the selection packets
// queued for the client, the aura's state and stat list, and the periodic events. Only tests that
// read packets need PlayerWithClient, since Selections reads the queue of m_ptClient.
class SkillsSelectTest : public katest::SkillsFixture
{
protected:
    void TearDown() override
    {
        // The first client is fetched anew each turn because the one just handled has left the
        // game; the loop ends when none remains.
        while (SCLIENT* ptClient = ClientGetFirstOfGame(m_ptGame))
        {
            ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
        }
    }

    // A placed player with a client of its own.
    HUNIT PlayerWithClient()
    {
        HUNIT hPlayer = Player();
        // The id is raised before use, so the first client gets 1 and a further one in the same
        // test would get a different id.
        m_ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Tester", "", 0, 0);
        // The link is made in both directions: the client learns its unit here, and the unit
        // learns its client through SUnitSetClient below.
        ClientSetPlayerUnit(m_ptClient, hPlayer);
        ClientSetUnitCached(m_ptClient);
        SUnitSetClient(hPlayer, m_ptClient);
        return hPlayer;
    }

    // The (hand, skill) of each selection (0x23) sent since the last call.
    std::vector<std::pair<uint8_t, uint16_t>> Selections() const
    {
        std::vector<std::pair<uint8_t, uint16_t>> vSelections;
        // Taking the commands empties the queue even though this method is const. Tests therefore
        // call it once without using the result, to drop packets left from the setup.
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(m_ptClient, nullptr))
        {
            // Bytes 6 to 8 are read below, so a shorter packet is skipped.
            if (tCommand[0] == 0x23 && tCommand.size() >= 9)
            {
                // Byte 6 is the hand, 1 for left and 0 for right. The skill follows with its low
                // byte first: 0x34, 0x12 gives 0x1234.
                vSelections.emplace_back(tCommand[6], static_cast<uint16_t>(tCommand[7] | tCommand[8] << 8));
            }
        }
        return vSelections;
    }

    static int32_t RightSkill(HUNIT hUnit)
    {
        return SkillsGetType(UnitGetRightSkill(hUnit), __FILE__, __LINE__);
    }
    static int32_t AuraState() { return Row(SKILL_BANNER_OF_THE_OX)->nAuraState; }

    SCLIENT* m_ptClient = nullptr;
    uint32_t m_dwClientId = 0;
};

// Covers a refused spend and two paid ones. Without a point the call fails and must not leave a
// skill entry behind; with one point the skill appears at level 1 and the balance drops to 0.
TEST_F(SkillsSelectTest, ASkillPointOfAnEmptyCostFormulaCostsOne)
{
    ScopedRow tRow(Row(SKILL_NEEDLE_DRAW));
    // A formula index of -1 stands for a row without a cost formula.
    tRow->nSkPoints = -1;
    HUNIT hPlayer = Player();
    EXPECT_FALSE(SkillsSpendSkillPoint(hPlayer, SKILL_NEEDLE_DRAW));
    EXPECT_EQ(SkillsGetSkillById(hPlayer, SKILL_NEEDLE_DRAW), nullptr);
    StatsSetUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 1, 0);
    EXPECT_TRUE(SkillsSpendSkillPoint(hPlayer, SKILL_NEEDLE_DRAW));
    HSKILL hSkill = SkillsGetSkillById(hPlayer, SKILL_NEEDLE_DRAW);
    ASSERT_NE(hSkill, nullptr);
    EXPECT_EQ(SkillsGetLevel(hPlayer, hSkill, 0), 1);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0), 0);
    // The bundled cost formula of the same skill: one point a level too.
    tRow->nSkPoints = Row(SKILL_NEEDLE_DRAW + 1)->nSkPoints;
    // Guards the borrowed formula: if the next row had none either, the second half would only
    // repeat the first.
    ASSERT_NE(tRow->nSkPoints, -1);
    StatsSetUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 2, 0);
    EXPECT_TRUE(SkillsSpendSkillPoint(hPlayer, SKILL_NEEDLE_DRAW));
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0), 1);
    // An unknown skill id is refused without a charge, so the balance stays at 1.
    EXPECT_FALSE(SkillsSpendSkillPoint(hPlayer, 9999));
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0), 1);
}

// Three refusals go through both hands: skill 5 although it has a level, an owned skill at level
// 0, and an id outside the table. Each must send no packet and leave both selections as they were.
TEST_F(SkillsSelectTest, SkillFiveAndSkillsWithoutALevelAreNeverSelected)
{
    HUNIT hPlayer = PlayerWithClient();
    SkillsSetLevel(hPlayer, 5, 1, 0, __FILE__, __LINE__);
    SkillsSetLevel(hPlayer, SKILL_BANNER_OF_THE_OX, 1, 0, __FILE__, __LINE__);
    SkillsSetLevel(hPlayer, SKILL_BANNER_OF_THE_OX, 0, 0, __FILE__, __LINE__); // kept at level 0
    // The entry must still exist, so that the refusal below comes from its level and not from the
    // skill being absent.
    ASSERT_NE(SkillsGetSkillById(hPlayer, SKILL_BANNER_OF_THE_OX), nullptr);
    Selections();
    const int32_t nLeft = SkillsGetType(UnitGetLeftSkill(hPlayer), __FILE__, __LINE__);
    const int32_t nRight = RightSkill(hPlayer);
    for (const int32_t nSkill : {5, SKILL_BANNER_OF_THE_OX, 9999})
    {
        for (const BOOL bLeft : {0, 1})
        {
            SkillsSetActiveSkill(hPlayer, bLeft, nSkill, SKILLS_OWN_SKILL);
            EXPECT_TRUE(Selections().empty()) << nSkill << " " << bLeft;
        }
    }
    EXPECT_EQ(SkillsGetType(UnitGetLeftSkill(hPlayer), __FILE__, __LINE__), nLeft);
    EXPECT_EQ(RightSkill(hPlayer), nRight);
    EXPECT_FALSE(StatsGetState(hPlayer, AuraState()));
    EXPECT_TRUE(Events(hPlayer, {kPeriodic}).empty());
}

// Follows one aura through left hand, right hand, reselection and replacement. State, stat list
// and periodic event must appear together and end together.
TEST_F(SkillsSelectTest, ARightAuraKeepsItsStateAndTicksUntilAnotherRightSkill)
{
    ScopedRow tRow(Row(SKILL_BANNER_OF_THE_OX));
    // The flag is cleared because an immediate aura acts at once and keeps no stat list, which
    // this test needs to inspect.
    SetFlag(Row(SKILL_BANNER_OF_THE_OX), SKILLFLAG_IMMEDIATE, false);
    HUNIT hPlayer = PlayerWithClient();
    SkillsSetLevel(hPlayer, SKILL_BANNER_OF_THE_OX, 1, 0, __FILE__, __LINE__);
    SkillsSetLevel(hPlayer, SKILL_NEEDLE_DRAW, 1, 0, __FILE__, __LINE__);
    Selections();
    // The left hand carries no aura.
    SkillsSetActiveSkill(hPlayer, 1, SKILL_BANNER_OF_THE_OX, SKILLS_OWN_SKILL);
    EXPECT_EQ(Selections(), (std::vector<std::pair<uint8_t, uint16_t>>{{1, SKILL_BANNER_OF_THE_OX}}));
    EXPECT_FALSE(StatsGetState(hPlayer, AuraState()));

    SkillsSetActiveSkill(hPlayer, 0, SKILL_BANNER_OF_THE_OX, SKILLS_OWN_SKILL);
    EXPECT_EQ(Selections(), (std::vector<std::pair<uint8_t, uint16_t>>{{0, SKILL_BANNER_OF_THE_OX}}));
    EXPECT_EQ(RightSkill(hPlayer), SKILL_BANNER_OF_THE_OX);
    ASSERT_TRUE(StatsGetState(hPlayer, AuraState()));
    SSTATLIST* ptList = StatsGetListByState(hPlayer, AuraState());
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0), SKILL_BANNER_OF_THE_OX);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_STATE_SKILL_LEVEL, 0), 1);
    // Exactly one event is expected; a second would make the aura tick twice as often.
    ASSERT_EQ(Events(hPlayer, {kPeriodic}).size(), 1U);
    EXPECT_EQ(Events(hPlayer, {kPeriodic})[0].nData, kRightTick);

    // Selected again at a higher level: a fresh list and still one tick.
    SkillsSetLevel(hPlayer, SKILL_BANNER_OF_THE_OX, 3, 0, __FILE__, __LINE__);
    // Raising the level alone is not relied on to refresh the aura; it is selected again, and the
    // list is looked up anew because the old pointer may no longer be valid.
    SkillsSetActiveSkill(hPlayer, 0, SKILL_BANNER_OF_THE_OX, SKILLS_OWN_SKILL);
    ptList = StatsGetListByState(hPlayer, AuraState());
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_STATE_SKILL_LEVEL, 0), 3);
    EXPECT_EQ(Events(hPlayer, {kPeriodic}).size(), 1U);

    // A right skill without an aura ends the aura's state, list and ticks.
    SkillsSetActiveSkill(hPlayer, 0, SKILL_NEEDLE_DRAW, SKILLS_OWN_SKILL);
    EXPECT_EQ(RightSkill(hPlayer), SKILL_NEEDLE_DRAW);
    EXPECT_FALSE(StatsGetState(hPlayer, AuraState()));
    EXPECT_EQ(StatsGetListByState(hPlayer, AuraState()), nullptr);
    EXPECT_TRUE(Events(hPlayer, {kPeriodic}).empty());
}

// The row's do function is pointed at the counting slot of TestCharts, so sm_nDoCalls shows that
// selecting alone ran the skill once. The tick is still queued, but no stat list is kept for the
// state.
TEST_F(SkillsSelectTest, AnImmediateAuraActsAtOnceAndTicks)
{
    TestCharts tCharts;
    ScopedRow tRow(Row(SKILL_BANNER_OF_THE_OX));
    tRow->nSrvDoFunc = TestCharts::kSlot;
    // Flags are packed 32 to a word: flag 40, for example, would be bit 8 of word 1. The test
    // rests on the bundled row having this one set.
    ASSERT_TRUE((tRow->dwFlags[SKILLFLAG_IMMEDIATE / 32] >> (SKILLFLAG_IMMEDIATE % 32)) & 1);
    HUNIT hMonster = Monster();
    SkillsSetLevel(hMonster, SKILL_BANNER_OF_THE_OX, 2, 0, __FILE__, __LINE__);
    SkillsSetActiveSkill(hMonster, 0, SKILL_BANNER_OF_THE_OX, SKILLS_OWN_SKILL);
    EXPECT_EQ(TestCharts::sm_nDoCalls, 1);
    EXPECT_EQ(StatsGetListByState(hMonster, AuraState()), nullptr);
    EXPECT_EQ(Events(hMonster, {kPeriodic}).size(), 1U);
}

// The last argument picks the mode: 0 sets the level to 3, then 1 adds 2 to it, giving 5. An id
// outside the table must be tolerated, and a class skill counts as one only for a player of that
// class, not for a monster.
TEST_F(SkillsSelectTest, GivenSkillsSetOrAddLevels)
{
    HUNIT hMonster = Monster();
    SkillsGiveSkill(hMonster, SKILL_NEEDLE_DRAW, 3, 0);
    SkillsGiveSkill(hMonster, SKILL_NEEDLE_DRAW, 2, 1);
    HSKILL hSkill = SkillsGetSkillById(hMonster, SKILL_NEEDLE_DRAW);
    ASSERT_NE(hSkill, nullptr);
    EXPECT_EQ(SkillsGetLevel(hMonster, hSkill, 0), 5);
    SkillsGiveSkill(hMonster, 9999, 1, 0);
    EXPECT_TRUE(SkillsIsClassSkill(Player(), SKILL_NEEDLE_DRAW));
    EXPECT_FALSE(SkillsIsClassSkill(Player(), SKILL_BANNER_OF_THE_OX));
    EXPECT_FALSE(SkillsIsClassSkill(hMonster, SKILL_NEEDLE_DRAW));
    EXPECT_FALSE(SkillsIsClassSkill(Player(), 9999));
}

// The pet lists must be set up before the first update and are freed at the end. Two golems are
// added in the same way, one before and one after the skill is learnt, so only the maximum decides
// which stays.
TEST_F(SkillsSelectTest, ThePetMaximumFollowsTheLearntSkillsOfItsType)
{
    HUNIT hPlayer = Player();
    PlayerPetsInit(m_ptGame, hPlayer);
    ASSERT_EQ(Row(SKILL_SLAG_HULK)->nPetType, kGolemType);
    const SPETTYPESTATS* ptType = DataTablesGetPetTypeStats(kGolemType);
    ASSERT_NE(ptType, nullptr);
    // The maximum is drawn from the skills listed for the type, so an empty list would make the
    // test meaningless.
    ASSERT_GT(ptType->nSkillCount, 0);
    // None of the type's skills learnt: the maximum is 0, no pet is kept.
    SkillsUpdatePetMax(m_ptGame, hPlayer, SKILL_SLAG_HULK);
    HUNIT hGolem = Monster();
    PlayerPetsAddSummon(m_ptGame, hPlayer, hGolem, kGolemType, 1);
    SkillsUpdatePetMax(m_ptGame, hPlayer, SKILL_SLAG_HULK);
    // Type 0 means the unit is no longer among the player's pets.
    EXPECT_EQ(PlayerPetsGetPetType(hPlayer, UnitGetId(hGolem)), 0);
    // Learnt: at least one.
    SkillsSetLevel(hPlayer, SKILL_SLAG_HULK, 1, 0, __FILE__, __LINE__);
    // The maximum is not assumed to follow the new level by itself, so it is updated before the
    // second golem is added.
    SkillsUpdatePetMax(m_ptGame, hPlayer, SKILL_SLAG_HULK);
    HUNIT hSecond = Monster();
    PlayerPetsAddSummon(m_ptGame, hPlayer, hSecond, kGolemType, 1);
    SkillsUpdatePetMax(m_ptGame, hPlayer, SKILL_SLAG_HULK);
    EXPECT_EQ(PlayerPetsGetPetType(hPlayer, UnitGetId(hSecond)), kGolemType);
    PlayerPetsFree(m_ptGame, hPlayer);
}

} // namespace
