// Quests 26 and 27 of act 2: the hints of two town characters, about quest 8
// and between quests 10 and 13.
#include <gtest/gtest.h>

#include <set>

#include "KaCommon/UNITS/Seed.h"
#include "tests/KaGame/QUESTS/Act2Fixture.h"

namespace
{

// Checks which hint texts two town characters offer and when they are marked. The first
// character's texts change with the player's own flags: 59 or 60 at first, then 61 to 63 while (9,
// 13) is set. The second character's text 303 depends on the states of the chest quest and the
// last quest, and a game flag decides about the mark alone.
constexpr int32_t kHinter = 377;
constexpr int32_t kLateHinter = 378;

using A2Q7Test = katest::Act2Fixture;

TEST_F(A2Q7Test, TheQuestEightHintsGiveWayToTheGeneralOnes)
{
    const HUNIT hNpc = Act2Npc(kHinter);
    const HUNIT hPlayer = Act2Player();
    // The hints are drawn from this seed, so fixing it makes the draws the same in each run.
    SeedInit(&hPlayer->tSeed, 0x1234567);
    EXPECT_TRUE(Marked(hPlayer, hNpc));
    const std::vector<uint16_t> vFirst = Offered(hPlayer, hNpc);
    ASSERT_EQ(vFirst.size(), 1u);
    EXPECT_TRUE(vFirst[0] == 59 || vFirst[0] == 60) << vFirst[0];

    Say(hPlayer, hNpc, vFirst[0]);
    EXPECT_TRUE(Flag(hPlayer, 30, 13));
    EXPECT_FALSE(Marked(hPlayer, hNpc)) << "heard, and quest 8 not yet taken part in";
    SetFlag(hPlayer, 9, 13);
    EXPECT_TRUE(Marked(hPlayer, hNpc)) << "while (9, 13) is set";

    std::set<uint16_t> tGeneral;
    // Asking draws a text without counting it as heard, so the question can be repeated. With
    // three texts, 40 draws leave almost no chance of missing one, and the set drops the repeats.
    for (int i = 0; i < 40; ++i)
    {
        const std::vector<uint16_t> vIds = Offered(hPlayer, hNpc);
        ASSERT_EQ(vIds.size(), 1u);
        tGeneral.insert(vIds[0]);
    }
    EXPECT_EQ(tGeneral, (std::set<uint16_t>{61, 62, 63})) << "drawn from the player's seed";

    Say(hPlayer, hNpc, 61);
    EXPECT_TRUE(Flag(hPlayer, 30, 0));
    EXPECT_FALSE(Marked(hPlayer, hNpc));
}

TEST_F(A2Q7Test, TheLateHintOnlyBetweenTheChestAndTheLastQuest)
{
    struct SCase
    {
        uint8_t bChestState;
        uint8_t bLastState;
        bool bChestFlag;
        bool bOffered;
        bool bMarked;
    };
    const SCase tCases[] = {
        {3, 0, false, false, false}, // the chest quest still runs
        {4, 0, false, true, false},  // no game flag (11, 13): offered, not marked
        {4, 1, true, true, true},    {5, 1, true, true, true},
        {4, 2, true, false, false}, // the last quest moved on
    };
    const HUNIT hNpc = Act2Npc(kLateHinter);
    for (const SCase& tCase : tCases)
    {
        // States, the game flag and the player's flags are all changed below, so each case takes
        // fresh quests and a new player.
        RemakeQuests();
        const HUNIT hPlayer = Act2Player();
        Quest(QUESTID_A2_CHEST)->bState = tCase.bChestState;
        Quest(QUESTID_A2_LAST)->bState = tCase.bLastState;
        // The second and third cases differ in the last quest's state and in this flag; both offer
        // the text, but the mark appears just with the flag.
        if (tCase.bChestFlag)
        {
            QUESTSGameRecordSetFlag(m_ptGame, 11, 13);
        }
        // The index comes from the address of tCase within the array, which works because the loop
        // variable is a reference; a copy would have an unrelated address.
        const size_t nCase = static_cast<size_t>(&tCase - tCases);
        EXPECT_EQ(Offered(hPlayer, hNpc),
                  tCase.bOffered ? std::vector<uint16_t>{303} : std::vector<uint16_t>{})
            << nCase;
        EXPECT_EQ(Marked(hPlayer, hNpc), tCase.bMarked) << nCase;
        if (tCase.bOffered)
        {
            Say(hPlayer, hNpc, 303);
            EXPECT_TRUE(Flag(hPlayer, 31, 0)) << nCase;
            // Flag (14, 1) on its own is enough to withdraw the hint, whatever the two quest
            // states say.
            SetFlag(hPlayer, 14, 1);
            EXPECT_TRUE(Offered(hPlayer, hNpc).empty()) << nCase << ": quest 13's reward due";
        }
    }
}

} // namespace
