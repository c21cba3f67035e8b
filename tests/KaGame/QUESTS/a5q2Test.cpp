// Quest 32 of act 5: the three captive groups (made once), freed by nearby
// jailer deaths, each captive counted once; their exits open and close; the
// tally by the freed count and the marshal's one to three items; five lost
// fail the quest once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act5Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A5q2TestLocal
{

namespace
{

// Drives the captive quest through its real entry points: object init makes the groups, reported
// deaths free or lose captives, exits open and close, and the marshal pays out. Groups have no
// handle here, so the fixture finds them by place: GroupPoint fixes a spot per group, and the
// object, the jailer and the search for captives all start from it. MakeGroups has to run before
// captives are looked up or jailers die. The parameterised test reuses the fixture to run one
// reward scenario with different numbers of captives lost.
constexpr int32_t kExitClass = 189;

class A5Q2Test : public katest::Act5Fixture
{
protected:
    // The group points need LEVEL_WHITECAP_HEIGHTS to have two rooms with consecutive indexes,
    // since the helpers below use RoomOf(level) and the one after it.
    A5Q2Test() : Act5Fixture({LEVEL_FROSTHOLD, LEVEL_WHITECAP_HEIGHTS}) {}

    // The group objects, 30 apart along the level's two rooms.
    SUNITPOINT GroupPoint(int32_t nGroup) const
    {
        const HROOM hRoom = Room(RoomOf(LEVEL_WHITECAP_HEIGHTS));
        // Offsets in x are 10, 40 and 70 from the first room's edge for groups 0, 1 and 2; y is
        // the middle of that room for all three.
        return {hRoom->tCoords.nX + 10 + 30 * nGroup, hRoom->tCoords.nY + hRoom->tCoords.nSizeGameY / 2};
    }
    HUNIT GroupObject(int32_t nGroup)
    {
        const SUNITPOINT tAt = GroupPoint(nGroup);
        // A point left of the second room's edge belongs to the first room, one on or past it to
        // the second. The unit must be placed with the room that holds its coordinates.
        const size_t nRoom = tAt.nX < Room(RoomOf(LEVEL_WHITECAP_HEIGHTS) + 1)->tCoords.nX
                                 ? RoomOf(LEVEL_WHITECAP_HEIGHTS)
                                 : RoomOf(LEVEL_WHITECAP_HEIGHTS) + 1;
        return PlaceAt(UNIT_OBJECT, 1, nRoom, tAt.nX, tAt.nY);
    }
    void MakeGroups()
    {
        for (int32_t g = 0; g < 3; ++g)
        {
            const HUNIT hObject = GroupObject(g);
            SOBJECTINITPARAM tInit = InitRequest(hObject);
            // The init function is called directly, once per object; each call adds five captives,
            // so three give the 15 the tests expect.
            A5Q2ObjInitFunc62(&tInit);
        }
    }
    // The captives standing within 15 of the group's point.
    std::vector<HUNIT> Captives(int32_t nGroup) const
    {
        const SUNITPOINT tAt = GroupPoint(nGroup);
        std::vector<HUNIT> vOut;
        for (const HUNIT hCaptive : Monsters(MONSTER_STOCKADE_CAPTIVE))
        {
            // Only x is compared. With points 30 apart, bands of 10 to either side cannot overlap,
            // so no captive is counted in two groups. Captives without a room are skipped, but
            // life is not checked: freed and killed ones still match while they have a room.
            if (UnitGetRoom(hCaptive) != nullptr && std::abs(UnitGetPosX(hCaptive) - tAt.nX) <= 10)
            {
                vOut.push_back(hCaptive);
            }
        }
        return vOut;
    }
    // A jailer dies at the group's point.
    HUNIT JailerDies(int32_t nGroup, HUNIT hKiller)
    {
        const SUNITPOINT tAt = GroupPoint(nGroup);
        const size_t nRoom = tAt.nX < Room(RoomOf(LEVEL_WHITECAP_HEIGHTS) + 1)->tCoords.nX
                                 ? RoomOf(LEVEL_WHITECAP_HEIGHTS)
                                 : RoomOf(LEVEL_WHITECAP_HEIGHTS) + 1;
        const HUNIT hJailer = PlaceAt(UNIT_MONSTER, MONSTER_STOCKADE_JAILER, nRoom, tAt.nX, tAt.nY + 1);
        // The link to the quest is made before the death is reported, as a jailer placed by hand
        // is attached here explicitly.
        EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hJailer, QUESTID_A5_CAPTIVES));
        UnitSetMode(hJailer, MONMODE_DEAD);
        QUESTSMonsterKilled(m_ptGame, hJailer, hKiller);
        return hJailer;
    }
    int32_t RewardItems() const
    {
        // One sum over three item codes, so the tests check how many items were given and not
        // which.
        return static_cast<int32_t>(Items(KaCode("r07 ")).size() + Items(KaCode("r08 ")).size() +
                                    Items(KaCode("r09 ")).size());
    }
};

TEST_F(A5Q2Test, TheGroupsAreMadeOnceAndJailerDeathsFreeEachCaptiveOnce)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A5_CAPTIVES);
    const HUNIT hMarshal = TownNpc(MONSTER_SHIELD_MARSHAL);
    const HUNIT hPlayer = Act5Player(LEVEL_WHITECAP_HEIGHTS);
    pQuest->bState = 1;
    Say(hPlayer, hMarshal, 20096);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_EQ(pQuest->bStatus, 1);

    MakeGroups();
    ASSERT_EQ(Monsters(MONSTER_STOCKADE_CAPTIVE).size(), 15u);
    EXPECT_EQ(A5Q2CountRemaining(pQuest), 15);
    SOBJECTINITPARAM tAgain = InitRequest(GroupObject(0));
    // A fourth init request, after the three from MakeGroups, for a unit placed at group 0's
    // point.
    A5Q2ObjInitFunc62(&tAgain);
    EXPECT_EQ(Monsters(MONSTER_STOCKADE_CAPTIVE).size(), 15u)
        << "the same object again makes no second group";

    // Two jailers dying at the same group free its five captives once.
    JailerDies(0, hPlayer);
    JailerDies(0, hPlayer);
    // 15 less one group of five is 10; counting the second death as well would give 5.
    EXPECT_EQ(A5Q2CountRemaining(pQuest), 10);

    // The freed open their exit beside the dead jailer and walk through it.
    const std::vector<HUNIT> vFreed = Captives(0);
    ASSERT_EQ(vFreed.size(), 5u);
    EXPECT_TRUE(A5Q2IsDeadMonsterNear(m_ptGame, hPlayer, vFreed[0]));
    EXPECT_FALSE(A5Q2GetGroupExit(m_ptGame, vFreed[0], nullptr));
    A5Q2OpenGroupExit(m_ptGame, hPlayer, vFreed[0]);
    HUNIT hExit = nullptr;
    ASSERT_TRUE(A5Q2GetGroupExit(m_ptGame, vFreed[0], &hExit));
    EXPECT_EQ(UnitGetClass(hExit), kExitClass);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_CAPTIVES, 4));
    EXPECT_EQ(pQuest->bStatus, 2);
    EXPECT_FALSE(A5Q2HasGroupExited(m_ptGame, vFreed[0]));
    for (const HUNIT hCaptive : vFreed)
    {
        A5Q2CountGroupExit(m_ptGame, hCaptive);
    }
    // Asked of a different captive than before the loop, which shows that the answer belongs to
    // the group.
    EXPECT_TRUE(A5Q2HasGroupExited(m_ptGame, vFreed[1]));
    // The exit opens, holds six runs after its group went, then closes.
    UnitSetMode(hExit, OBJECTMODE_OPERATING);
    QUESTSObjectHook(m_ptGame, hExit);
    EXPECT_EQ(UnitGetMode(hExit), OBJECTMODE_OPENED);
    for (int32_t nRun = 0; nRun < 5; ++nRun)
    {
        // The hook's first run opened the exit and these five leave it open; the seventh run
        // starts the closing and the eighth ends it.
        QUESTSObjectHook(m_ptGame, hExit);
    }
    EXPECT_EQ(UnitGetMode(hExit), OBJECTMODE_OPENED);
    QUESTSObjectHook(m_ptGame, hExit);
    EXPECT_EQ(UnitGetMode(hExit), OBJECTMODE_SPECIAL1);
    QUESTSObjectHook(m_ptGame, hExit);
    EXPECT_EQ(UnitGetMode(hExit), OBJECTMODE_SPECIAL2);
}

// The count freed decides the reward: 15 three items, 14 two, 12 or 13 one,
// 11 none.
class A5Q2RewardTest : public A5Q2Test, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>>
{
};

TEST_P(A5Q2RewardTest, TheMarshalGivesItemsByTheCountFreed)
{
    const auto [nFreed, nItems] = GetParam();
    SQUESTINFO* pQuest = Quest(QUESTID_A5_CAPTIVES);
    const HUNIT hMarshal = TownNpc(MONSTER_SHIELD_MARSHAL);
    const HUNIT hPlayer = Act5Player(LEVEL_WHITECAP_HEIGHTS);
    // The state is set directly, so no opening talk is needed.
    pQuest->bState = 3;
    MakeGroups();
    ASSERT_EQ(Monsters(MONSTER_STOCKADE_CAPTIVE).size(), 15u);
    // Captives killed before they are freed are lost.
    int32_t nLost = 15 - nFreed;
    // Losses are taken from group 2 first. At most 15 - 11 = 4 are needed, so that group keeps one
    // captive to free and the total stays below the fifth loss that fails the quest.
    for (int32_t g = 2; g >= 0 && nLost > 0; --g)
    {
        for (const HUNIT hCaptive : Captives(g))
        {
            if (nLost-- > 0)
            {
                QUESTSMonsterKilled(m_ptGame, hCaptive, hPlayer);
                UnitSetMode(hCaptive, MONMODE_DEATH);
            }
        }
    }
    std::array<HUNIT, 3> hAny{};
    for (int32_t g = 0; g < 3; ++g)
    {
        JailerDies(g, hPlayer);
        // Any captive can stand for its group when the exit is opened, so the first one found is
        // enough.
        hAny[g] = Captives(g).front();
    }
    for (const HUNIT hCaptive : hAny)
    {
        A5Q2OpenGroupExit(m_ptGame, hPlayer, hCaptive);
    }
    // Checked after all three groups are freed and their exits opened; with 11 freed the flag must
    // stay unset.
    EXPECT_EQ(Flag(hPlayer, QUESTINDEX_A5_CAPTIVES, 1), nItems > 0) << nFreed;
    Say(hPlayer, hMarshal, 20110);
    EXPECT_EQ(RewardItems(), nItems) << nFreed;
    EXPECT_EQ(Flag(hPlayer, QUESTINDEX_A5_CAPTIVES, 0), nItems > 0);
    Say(hPlayer, hMarshal, 20110);
    EXPECT_EQ(RewardItems(), nItems) << "once";
}

// Each pair is captives freed, then items expected; 12 and 11 lie on either side of the lowest
// count that pays.
INSTANTIATE_TEST_SUITE_P(ByFreed, A5Q2RewardTest,
                         ::testing::Values(std::pair{15, 3}, std::pair{14, 2}, std::pair{13, 1},
                                           std::pair{12, 1}, std::pair{11, 0}));

TEST_F(A5Q2Test, TheFifthLostCaptiveFailsTheQuestOnce)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A5_CAPTIVES);
    const HUNIT hPlayer = Act5Player(LEVEL_WHITECAP_HEIGHTS);
    const HUNIT hAway = Act5Player();
    MakeGroups();
    const std::vector<HUNIT> vGroup = Captives(0);
    ASSERT_EQ(vGroup.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
    {
        // No jailer has died, so these captives are still unfreed and each death counts as a loss;
        // four must not yet give status 12.
        QUESTSMonsterKilled(m_ptGame, vGroup[i], hPlayer);
    }
    EXPECT_NE(pQuest->bStatus, 12);
    QUESTSMonsterKilled(m_ptGame, vGroup[4], hPlayer);
    EXPECT_EQ(pQuest->bStatus, 12);
    // This player was not placed in the captives' level, so the failure reaches beyond those
    // present.
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A5_CAPTIVES, 14));
    EXPECT_TRUE(A5Q2HasGroupExited(m_ptGame, vGroup[0])) << "the lost count toward their group too";
    // A sixth loss, from another group, leaves the failed status as it was.
    QUESTSMonsterKilled(m_ptGame, Captives(1).front(), hPlayer);
    EXPECT_EQ(pQuest->bStatus, 12);
}

} // namespace

} // namespace A5q2TestLocal
