// Quest 34 of act 5: open only after quest 33; the smith's talk and the
// level-121 portal once per game, the linked kill's credit (room and
// party), the status timer, the reward word and the naming service's end.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act5Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A5q4TestLocal
{

namespace
{

bool Has(const std::vector<uint16_t>& vIds, uint16_t wId)
{
    return std::find(vIds.begin(), vIds.end(), wId) != vIds.end();
}

class A5Q4Test : public katest::Act5Fixture
{
protected:
    A5Q4Test() : Act5Fixture({LEVEL_FROSTHOLD, 110, LEVEL_SUMMIT_HALLS_LEVEL_2}) {}

    int32_t Portals() const
    {
        int32_t nCount = 0;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[UNIT_OBJECT][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                nCount += UnitGetClass(hUnit) == OBJECT_LASTING_PORTAL ? 1 : 0;
            }
        }
        return nCount;
    }
};

TEST_F(A5Q4Test, FromTheSmithsTalkToTheKillAndTheReward)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A5_PORTAL);
    const HUNIT hSmith = TownNpc(MONSTER_CHRONICLER);
    const HUNIT hHero = Act5Player();
    const HUNIT hNewcomer = Act5Player();
    SetFlag(hHero, QUESTINDEX_A5_PRISONER, 0);
    pQuest->bState = 1;
    EXPECT_TRUE(Marked(hHero, hSmith));
    EXPECT_FALSE(Marked(hNewcomer, hSmith)) << "quest 33 not finished";
    EXPECT_FALSE(Has(Offered(hNewcomer, hSmith), 20137));

    const int32_t nPortalsBefore = Portals();
    Say(hHero, hSmith, 20137);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_EQ(pQuest->bStatus, 1);
    EXPECT_TRUE(Flag(hHero, QUESTINDEX_A5_PORTAL, 2));
    EXPECT_FALSE(Flag(hNewcomer, QUESTINDEX_A5_PORTAL, 2));
    EXPECT_GT(Portals(), nPortalsBefore) << "the portal to level 121 beside the smith";
    const int32_t nPortals = Portals();
    Say(hHero, hSmith, 20137);
    EXPECT_EQ(Portals(), nPortals) << "once per game";

    ChangeLevel(hHero, LEVEL_FROSTHOLD, LEVEL_SUMMIT_HALLS_LEVEL_2);
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_TRUE(Flag(hHero, QUESTINDEX_A5_PORTAL, 3));

    // The hero is far from the kill; his party member in the room credits him.
    const HUNIT hFar = Act5Player(LEVEL_SCARRED_PASS);
    SetFlag(hFar, QUESTINDEX_A5_PRISONER, 1);
    const HUNIT hNear = Act5Player(LEVEL_SUMMIT_HALLS_LEVEL_2);
    SetFlag(hNear, QUESTINDEX_A5_PRISONER, 0);
    Party({hFar, hNear});
    const HUNIT hNewcomerNear = Act5Player(LEVEL_SUMMIT_HALLS_LEVEL_2);
    QUESTSMonsterKilled(m_ptGame, Linked(34, MONSTER_THRALL, LEVEL_SUMMIT_HALLS_LEVEL_2), hNear);
    EXPECT_EQ(pQuest->bState, 4);
    for (const HUNIT hPlayer : {hNear, hFar})
    {
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_PORTAL, 1));
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_PORTAL, 13));
    }
    EXPECT_FALSE(Flag(hNewcomerNear, QUESTINDEX_A5_PORTAL, 13)) << "quest 33 not finished";
    EXPECT_TRUE(Flag(hNewcomerNear, QUESTINDEX_A5_PORTAL, 14));
    EXPECT_TRUE(GameFlag(QUESTINDEX_A5_PORTAL, 13));
    RunTimers(16);
    EXPECT_EQ(pQuest->bStatus, 4);

    Talk(hNear, hSmith);
    EXPECT_TRUE(Has(Offered(hNear, hSmith), 20148));
    Word(hNear, hSmith, 20148);
    EXPECT_EQ(pQuest->bState, 5);

    // The naming service ends the reward and answers whether it was closed.
    EXPECT_FALSE(A5Q4Deactivate(m_ptGame, hNear));
    EXPECT_TRUE(Flag(hNear, QUESTINDEX_A5_PORTAL, 0));
    EXPECT_FALSE(Flag(hNear, QUESTINDEX_A5_PORTAL, 1));
    SetFlag(hFar, QUESTINDEX_A5_PORTAL, 15);
    EXPECT_TRUE(A5Q4Deactivate(m_ptGame, hFar));
}

TEST_F(A5Q4Test, TheNpcPortalNeedsTheQuestsRequestAndTheRaiserRaisesOnce)
{
    const HUNIT hSmith = TownNpc(MONSTER_CHRONICLER);
    const int32_t nBefore = Portals();
    A5Q4OpenNpcPortal(m_ptGame, hSmith);
    EXPECT_EQ(Portals(), nBefore) << "no request";
    Quest(QUESTID_A5_PORTAL)->pData = nullptr;
    A5Q4OpenNpcPortal(m_ptGame, hSmith);
    A5Q4AiRaiseStatus(m_ptGame);
    EXPECT_EQ(Portals(), nBefore);
    EXPECT_EQ(Quest(QUESTID_A5_PORTAL)->bStatus, 0) << "a quest of another making is left alone";
    RemakeQuests();
    A5Q4AiRaiseStatus(m_ptGame);
    EXPECT_EQ(Quest(QUESTID_A5_PORTAL)->bStatus, 3);
}

} // namespace

} // namespace A5q4TestLocal
