// The deaths a dying boss schedules around it, and its death missile.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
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

    // A monster that unit finds accept, as placed monsters are.
    HUNIT Hostile(size_t nRoom = 0, int32_t nClass = kMonsterClass)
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

TEST_F(QuestsFXTest, TheStairsMissileWithoutStairsDoesNothing)
{
    const HUNIT hGate = Monster();
    QuestsFXStairsMissile(m_ptGame, hGate);
    QuestsFXDeathMissile(m_ptGame, hGate);
    SUCCEED();
}

} // namespace
