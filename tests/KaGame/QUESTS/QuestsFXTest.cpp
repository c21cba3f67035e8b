// The deaths a dying boss schedules around it, the missiles of some boss
// deaths, and the gate's stairs missile.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/UNIT/ServerUnitFixture.h"

namespace
{

// Rooms outside the town: the deaths spare town rooms.
class QuestsFXTest : public katest::ServerUnitFixture
{
protected:
    QuestsFXTest() : ServerUnitFixture(3, 1, 2) {}

    static constexpr int32_t kDeathEvent = 7;
    static constexpr int32_t kObjectEndOperate = 1;

    // A monster that unit finds accept, as placed monsters are.
    HUNIT Hostile(size_t nRoom = 0, int32_t nClass = MONSTER_THRALL)
    {
        const HUNIT hUnit = Place(UNIT_MONSTER, nClass, nRoom);
        hUnit->dwFlags |= UNITFLAG_FINDCLASSA | UNITFLAG_FINDCLASSB;
        return hUnit;
    }

    // Units spread over the first nRooms rooms.
    std::vector<HUNIT> Crowd(size_t nCount, size_t nRooms)
    {
        std::vector<HUNIT> vUnits;
        for (size_t i = 0; i < nCount; ++i)
        {
            vUnits.push_back(Hostile(i % nRooms));
        }
        return vUnits;
    }
};

TEST_F(QuestsFXTest, AWideDeathTakesEveryHostileAroundOneFrameLater)
{
    // Forty units: more than a unit find holds at first.
    const std::vector<HUNIT> vCrowd = Crowd(40, 2);
    const HUNIT hBoss = Monster();
    const HUNIT hFriend = Hostile();
    SUnitSetAlignment(hFriend, ALIGNMENT_GOOD, 0);
    ASSERT_EQ(StatsGetAlignment(hFriend), ALIGNMENT_GOOD);
    QuestsFXKillAroundWide(m_ptGame, hBoss);
    for (const HUNIT hUnit : vCrowd)
    {
        EXPECT_EQ(EventGetUnitEventFrame(hUnit, kDeathEvent), static_cast<int32_t>(m_ptGame->dwFrame) + 1);
    }
    EXPECT_EQ(EventGetUnitEventFrame(hFriend, kDeathEvent), 0);
}

TEST_F(QuestsFXTest, DelaysStayInsideTheirWindow)
{
    const std::vector<HUNIT> vCrowd = Crowd(20, 1);
    const HUNIT hBoss = Monster();
    QuestsFXKillAroundLate(m_ptGame, hBoss);
    const auto nNow = static_cast<int32_t>(m_ptGame->dwFrame);
    for (const HUNIT hUnit : vCrowd)
    {
        const int32_t nFrame = EventGetUnitEventFrame(hUnit, kDeathEvent);
        EXPECT_GE(nFrame, nNow + 25);
        EXPECT_LT(nFrame, nNow + 125);
    }
    EXPECT_DEATH(QuestsFXScheduleMonsters(m_ptGame, hBoss, 35, 5, 5, 0), "nDelayMax > nDelayMin");
}

TEST_F(QuestsFXTest, TheFlaggedDeathTakesOnlyTheUndead)
{
    // The bundled thrall is undead, the pack lurcher a living beast.
    constexpr int32_t kUndeadClass = 2;
    constexpr int32_t kLivingClass = 10;
    const HUNIT hUndead = Hostile(0, kUndeadClass);
    const HUNIT hLiving = Hostile(0, kLivingClass);
    ASSERT_TRUE(MonsterIsUndead(hUndead));
    ASSERT_FALSE(MonsterIsUndead(hLiving));
    const HUNIT hBoss = Monster();
    QuestsFXKillAroundFlagged(m_ptGame, hBoss);
    const auto nNow = static_cast<int32_t>(m_ptGame->dwFrame);
    const int32_t nFrame = EventGetUnitEventFrame(hUndead, kDeathEvent);
    EXPECT_GE(nFrame, nNow + 25);
    EXPECT_LT(nFrame, nNow + 125);
    EXPECT_EQ(EventGetUnitEventFrame(hLiving, kDeathEvent), 0) << "the living are spared";
}

TEST_F(QuestsFXTest, TheSkillDeathSchedulesTheCrowdAndFiresItsMissileAtTheBoss)
{
    const std::vector<HUNIT> vCrowd = Crowd(20, 1);
    const HUNIT hBoss = Monster();
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(MISSILE_DOOM_PULSE);
    ASSERT_NE(ptRow, nullptr);
    // The delays run from 40 to the row's range less 100, at least 100.
    const int32_t nDelayMax = std::max(ptRow->nRange - 100, 100);
    QuestsFXKillAroundWithSkill(m_ptGame, hBoss);
    const auto nNow = static_cast<int32_t>(m_ptGame->dwFrame);
    for (const HUNIT hUnit : vCrowd)
    {
        const int32_t nFrame = EventGetUnitEventFrame(hUnit, kDeathEvent);
        EXPECT_GE(nFrame, nNow + 40);
        EXPECT_LT(nFrame, nNow + nDelayMax);
    }
    const std::vector<HUNIT> vMissiles = Missiles();
    ASSERT_EQ(vMissiles.size(), 1u);
    EXPECT_EQ(UnitGetClass(vMissiles[0]), MISSILE_DOOM_PULSE);
    EXPECT_EQ(SUnitGetOwner(m_ptGame, vMissiles[0]), hBoss);
    EXPECT_EQ(MissileGetLevel(vMissiles[0]), 1);
}

TEST_F(QuestsFXTest, TheDeathMissileFliesAHundredFramesFromTheDyingMonster)
{
    const std::vector<HUNIT> vCrowd = Crowd(5, 1);
    const HUNIT hBoss = Monster();
    QuestsFXDeathMissile(m_ptGame, hBoss);
    const std::vector<HUNIT> vMissiles = Missiles();
    ASSERT_EQ(vMissiles.size(), 1u);
    EXPECT_EQ(UnitGetClass(vMissiles[0]), MISSILE_DEATH_GLOW);
    EXPECT_EQ(SUnitGetOwner(m_ptGame, vMissiles[0]), hBoss);
    EXPECT_EQ(UnitGetPosX(vMissiles[0]), UnitGetPosX(hBoss));
    EXPECT_EQ(UnitGetPosY(vMissiles[0]), UnitGetPosY(hBoss));
    EXPECT_EQ(MissileGetTotalFrames(vMissiles[0]), 100);
    for (const HUNIT hUnit : vCrowd)
    {
        EXPECT_EQ(EventGetUnitEventFrame(hUnit, kDeathEvent), 0) << "the missile alone schedules no deaths";
    }
}

// The gate's missile flies at the stairs of a near room and carries their
// id; without stairs near the gate nothing is fired.
TEST_F(QuestsFXTest, TheStairsMissileAimsAtTheStairsNearTheGate)
{
    const HUNIT hGate = Monster();
    QuestsFXStairsMissile(m_ptGame, hGate);
    EXPECT_TRUE(Missiles().empty()) << "no stairs near the gate";

    const HUNIT hStairs = Place(UNIT_OBJECT, OBJECT_HIDDEN_STAIRS, 1, 0);
    ASSERT_NE(hStairs, nullptr);
    QuestsFXStairsMissile(m_ptGame, hGate);
    const std::vector<HUNIT> vMissiles = Missiles();
    ASSERT_EQ(vMissiles.size(), 1u);
    const HUNIT hMissile = vMissiles[0];
    EXPECT_EQ(UnitGetClass(hMissile), MISSILE_STAIRS_OPENER);
    EXPECT_EQ(SUnitGetOwner(m_ptGame, hMissile), hGate);
    EXPECT_EQ(MissileGetParam(hMissile), static_cast<int32_t>(UnitGetId(hStairs)));
    EXPECT_EQ(PathGetTargetX(hMissile->hPath), UnitGetPosX(hStairs));
    EXPECT_EQ(PathGetTargetY(hMissile->hPath), UnitGetPosY(hStairs));
    EXPECT_EQ(UnitGetMode(hStairs), OBJECTMODE_NEUTRAL) << "the missile opens them";
}

// Fired as the game fires it, the bundled row flies to the stairs, opens
// them where it ends and is gone at the end of its way.
TEST_F(QuestsFXTest, TheStairsMissileOpensTheStairsWhereItEnds)
{
    const HUNIT hGate = Monster();
    const HUNIT hStairs = Place(UNIT_OBJECT, OBJECT_HIDDEN_STAIRS, 1, 0);
    ASSERT_NE(hStairs, nullptr);
    QuestsFXStairsMissile(m_ptGame, hGate);
    ASSERT_EQ(Missiles().size(), 1u);
    // Its frames left are the way to the stairs.
    const int32_t nFrames = MissileGetCurrentFrame(Missiles()[0]);
    for (int32_t nFrame = 0; nFrame <= nFrames + 1 && !Missiles().empty(); ++nFrame)
    {
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
    }
    EXPECT_TRUE(Missiles().empty()) << "the missile ends within its range";
    EXPECT_EQ(UnitGetMode(hStairs), OBJECTMODE_OPERATING) << "the stairs open where it ends";
}

// A source that may own no missile (an object) cannot fire it: the stairs
// then open by themselves and end their opening after their row's frames.
TEST_F(QuestsFXTest, StairsThatGetNoMissileOpenByThemselves)
{
    constexpr int32_t kOtherObject = 1;
    const HUNIT hStairs = Place(UNIT_OBJECT, OBJECT_HIDDEN_STAIRS, 1, 0);
    const HUNIT hSource = Place(UNIT_OBJECT, kOtherObject, 0, 0);
    ASSERT_NE(hStairs, nullptr);
    ASSERT_NE(hSource, nullptr);
    const SOBJECTDATA* ptRow = DataTablesGetObjectData(OBJECT_HIDDEN_STAIRS);
    ASSERT_NE(ptRow, nullptr);
    QuestsFXStairsMissile(m_ptGame, hSource);
    EXPECT_TRUE(Missiles().empty());
    EXPECT_EQ(UnitGetMode(hStairs), OBJECTMODE_OPERATING);
    EXPECT_EQ(EventGetUnitEventFrame(hStairs, kObjectEndOperate),
              static_cast<int32_t>(m_ptGame->dwFrame) + (ptRow->nFrameCnt[1] >> 8));

    // Stairs already open are left as they are.
    EventRemoveUnitEvents(m_ptGame, hStairs, kObjectEndOperate, 0);
    QuestsFXStairsMissile(m_ptGame, hSource);
    EXPECT_EQ(EventGetUnitEventFrame(hStairs, kObjectEndOperate), 0);
}

} // namespace
