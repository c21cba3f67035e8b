// Quest 24 of act 4: the smith's stone, the work-object opened with it and
// struck three times with the hammer wielded, the reward of the striker's
// party and the drop waves (three items a wave for three rewarded players,
// one rune more in an expansion game).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act4Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A4q3TestLocal
{

namespace
{

// Drives the quest without a client: talks go through the fixture's Say, strikes through the
// object's operate callback and the drops through hand-made calls of QUESTSObjectHook. Progress is
// read back from the shared quest info, each player's quest flags and the object's mode. The order
// matters: the quest is put in state 1, the talk yields the stone, the stone sets the object
// working, the test itself moves it to opened, and then hammer strikes count. The hook is called
// after the third strike, and the items lying in the game are counted by code.
constexpr uint32_t kStone = KaCode("mss ");
constexpr uint32_t kHammer = KaCode("hfh ");

// The wave checks add up these codes alone, so a drop with a code outside the table would make the
// totals fall short.
constexpr std::array<uint32_t, 21> kWaveCodes = {
    KaCode("gpv "), KaCode("gpr "), KaCode("gpb "), KaCode("gpy "), KaCode("gpg "), KaCode("gpw "),
    KaCode("skz "), KaCode("gzv "), KaCode("glr "), KaCode("glb "), KaCode("gly "), KaCode("glg "),
    KaCode("glw "), KaCode("skl "), KaCode("gsv "), KaCode("gsr "), KaCode("gsb "), KaCode("gsy "),
    KaCode("gsg "), KaCode("gsw "), KaCode("sku "),
};

bool Has(const std::vector<uint16_t>& vIds, uint16_t wId)
{
    return std::find(vIds.begin(), vIds.end(), wId) != vIds.end();
}

class A4Q3Test : public katest::Act4Fixture
{
protected:
    explicit A4Q3Test(bool bExpansion = false)
        : Act4Fixture({LEVEL_ASHEN_GATE, LEVEL_SLAG_VALLEY}, bExpansion)
    {
    }

    // Calls the callback directly, so the mode the object is left in is exactly what the callback
    // set.
    int32_t Operate(HUNIT hObject, HUNIT hPlayer)
    {
        SOBJECTPARAM tParam{m_ptGame, hObject, hPlayer, nullptr, UnitGetClass(hObject)};
        return A4Q3ObjOperateFunc49(&tParam);
    }
    size_t WaveItems() const
    {
        size_t nCount = 0;
        for (const uint32_t dwCode : kWaveCodes)
        {
            nCount += Items(dwCode).size();
        }
        return nCount;
    }
    size_t Runes() const
    {
        size_t nCount = 0;
        for (int32_t nRune = 1; nRune <= 11; ++nRune)
        {
            // Builds the padded four-character code: 7 gives "r07 " and 11 gives "r11 ". The last
            // element ends the string.
            const char szCode[5] = {'r', static_cast<char>('0' + nRune / 10),
                                    static_cast<char>('0' + nRune % 10), ' ', 0};
            nCount += Items(KaCode(szCode)).size();
        }
        return nCount;
    }

    // Hands out the stone and opens the object with it: the object waits in
    // mode 2 for the strikes.
    HUNIT OpenedObject(HUNIT hPlayer)
    {
        // The quest must already be in state 1 here, as both callers arrange.
        const HUNIT hSmith = Act4Npc(MONSTER_SKY_WARDEN);
        Say(hPlayer, hSmith, 679);
        const HUNIT hObject = Act4Object(OBJECT_ASH_FORGE, LEVEL_SLAG_VALLEY);
        Operate(hObject, hPlayer);
        UnitSetMode(hObject, OBJECTMODE_OPENED);
        return hObject;
    }
    // Three players in a party, each wielding the hammer; three strikes by
    // the first.
    void StrikeThreeTimes(HUNIT hObject, HUNIT hStriker)
    {
        // Sets nothing up: the object must already be opened and the striker must wield the
        // hammer.
        for (int32_t i = 0; i < 3; ++i)
        {
            Operate(hObject, hStriker);
        }
    }
};

// googletest builds a fixture without arguments, so the kind of game is chosen by the class a test
// names.
class A4Q3ExpansionTest : public A4Q3Test
{
protected:
    A4Q3ExpansionTest() : A4Q3Test(true) {}
};

TEST_F(A4Q3Test, TheStoneOpensTheObjectAndTheThirdStrikeRewardsTheStrikersParty)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A4_STONE);
    // The states checked below run from here: 2 after the talk, 4 after the third strike, 5 after
    // the closing talk.
    pQuest->bState = 1;
    const HUNIT hSmith = Act4Npc(MONSTER_SKY_WARDEN);
    const HUNIT hFirst = Act4Player(LEVEL_SLAG_VALLEY);
    const HUNIT hSecond = Act4Player(LEVEL_SLAG_VALLEY, 1);
    const HUNIT hThird = Act4Player(LEVEL_SLAG_VALLEY, 2);
    const HUNIT hAway = Act4Player();
    Party({hFirst, hSecond, hThird});
    EXPECT_TRUE(Marked(hFirst, hSmith));
    Say(hFirst, hSmith, 679);
    EXPECT_EQ(Items(kStone).size(), 1u);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_EQ(pQuest->bStatus, 4) << "the end of the talk that handed out the stone";
    // The second player did not talk to the smith himself, yet his record is marked too.
    EXPECT_TRUE(Flag(hSecond, QUESTINDEX_A4_STONE, 5));
    EXPECT_FALSE(Marked(hFirst, hSmith));

    const HUNIT hObject = Act4Object(OBJECT_ASH_FORGE, LEVEL_SLAG_VALLEY);
    // The result is 1 even for this refused use, so the event code and the unchanged mode are what
    // show the refusal.
    EXPECT_EQ(Operate(hObject, hSecond), 1);
    EXPECT_EQ(hSecond->wEventCode, 19) << "no stone";
    EXPECT_EQ(UnitGetMode(hObject), OBJECTMODE_NEUTRAL);
    Operate(hObject, hFirst);
    EXPECT_EQ(UnitGetMode(hObject), OBJECTMODE_OPERATING);
    EXPECT_TRUE(Items(kStone).empty());
    EXPECT_EQ(pQuest->bStatus, 3);
    UnitSetMode(hObject, OBJECTMODE_OPENED);

    Wield(hFirst, "hfh");
    GiveItem(hSecond, "hfh");
    Wield(hSecond, "hax");
    Operate(hObject, hFirst);
    Operate(hObject, hFirst);
    // Code 19 is still there from the try without the stone; unless cleared, the next check would
    // pass whatever this strike did.
    hSecond->wEventCode = 0;
    Operate(hObject, hSecond);
    EXPECT_EQ(hSecond->wEventCode, 19) << "the hammer carried but another weapon wielded";
    // Three strikes were made but one was refused. Had it counted, the state would be 4 already.
    EXPECT_EQ(pQuest->bState, 2) << "two strikes counted";
    Operate(hObject, hFirst);
    EXPECT_EQ(pQuest->bState, 4);
    EXPECT_EQ(pQuest->bStatus, 13);
    EXPECT_EQ(UnitGetMode(hObject), OBJECTMODE_SPECIAL1);
    // The third player is left out because he was given no hammer. The second one's was merely
    // carried, and is taken as well.
    for (const HUNIT hPlayer : {hFirst, hSecond})
    {
        EXPECT_EQ(ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, kHammer), nullptr) << "the hammers are taken";
    }
    for (const HUNIT hPlayer : {hFirst, hSecond, hThird})
    {
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A4_STONE, 13));
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A4_STONE, 1));
    }
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A4_STONE, 14));
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A4_STONE, 1));

    // The waves: three items each (three rewarded players), four waves, no
    // rune in a game without expansion, and nothing after the last.
    QUESTSObjectHook(m_ptGame, hObject);
    EXPECT_EQ(UnitGetMode(hObject), OBJECTMODE_SPECIAL2);
    EXPECT_EQ(WaveItems(), 3u);
    // The call above dropped the first three items. Three of these four calls bring the total to 3
    // x 4 = 12, and the fourth shows that nothing more falls.
    for (int32_t i = 0; i < 4; ++i)
    {
        QUESTSObjectHook(m_ptGame, hObject);
    }
    EXPECT_EQ(WaveItems(), 12u);
    EXPECT_EQ(Runes(), 0u);

    EXPECT_TRUE(Has(Offered(hFirst, hSmith), 680));
    Say(hFirst, hSmith, 680);
    EXPECT_TRUE(Flag(hFirst, QUESTINDEX_A4_STONE, 0));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(Quest(QUESTID_A4_LAST)->bState, 1) << "the chain passed on";
}

TEST_F(A4Q3Test, StrikesCountPerGameAndTheObjectComesBackInItsMode)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A4_STONE);
    pQuest->bState = 1;
    const HUNIT hFirst = Act4Player(LEVEL_SLAG_VALLEY);
    const HUNIT hSecond = Act4Player(LEVEL_SLAG_VALLEY, 1);
    const HUNIT hObject = OpenedObject(hFirst);
    Wield(hFirst, "hfh");
    Wield(hSecond, "hfh");
    Operate(hObject, hFirst);
    Operate(hObject, hFirst);
    Operate(hObject, hSecond);
    EXPECT_TRUE(Flag(hSecond, QUESTINDEX_A4_STONE, 1)) << "the third strike of the game";
    EXPECT_FALSE(Flag(hFirst, QUESTINDEX_A4_STONE, 1));
    // He struck twice and stands in the same level, but shares no party with the player who landed
    // the third strike.
    EXPECT_TRUE(Flag(hFirst, QUESTINDEX_A4_STONE, 14));

    // Made again (its room reloaded): in its stored mode; out of the set: 3.
    EXPECT_EQ(UnitGetMode(Act4Object(OBJECT_ASH_FORGE, LEVEL_SLAG_VALLEY)), OBJECTMODE_SPECIAL1);
    RemakeQuests();
    // The remade quest has lost the stored mode, so SPECIAL1 below comes from the quest being out
    // of the game.
    Quest(QUESTID_A4_STONE)->bInGame = 0;
    EXPECT_EQ(UnitGetMode(Act4Object(OBJECT_ASH_FORGE, LEVEL_SLAG_VALLEY)), OBJECTMODE_SPECIAL1);
    const HUNIT hFresh = Act4Object(OBJECT_ASH_FORGE, LEVEL_SLAG_VALLEY);
    SOBJECTINITPARAM tInit{};
    tInit.ptGame = m_ptGame;
    tInit.hObject = hFresh;
    // Switched on only after the object was made, so that the init call below has to replace the
    // mode it got while the quest was out. The remade quest has no strikes behind it, hence
    // neutral.
    Quest(QUESTID_A4_STONE)->bInGame = 1;
    A4Q3ObjInitFunc48(&tInit);
    EXPECT_EQ(UnitGetMode(hFresh), OBJECTMODE_NEUTRAL);
}

TEST_F(A4Q3ExpansionTest, TheLastWaveIsFollowedByOneRune)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A4_STONE);
    pQuest->bState = 1;
    const HUNIT hStriker = Act4Player(LEVEL_SLAG_VALLEY);
    const HUNIT hObject = OpenedObject(hStriker);
    Wield(hStriker, "hfh");
    StrikeThreeTimes(hObject, hStriker);
    // Stops here on failure, since the drop counts mean nothing unless the strikes finished the
    // quest's task.
    ASSERT_EQ(pQuest->bState, 4);
    // One rewarded player makes one item a wave, so four waves give 4. Six calls leave room for
    // the rune and show that the totals then stay put.
    for (int32_t i = 0; i < 6; ++i)
    {
        QUESTSObjectHook(m_ptGame, hObject);
    }
    EXPECT_EQ(WaveItems(), 4u);
    EXPECT_EQ(Runes(), 1u);
}

} // namespace

} // namespace A4q3TestLocal
