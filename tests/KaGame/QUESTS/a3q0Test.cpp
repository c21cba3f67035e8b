// The act-3 introduction (greetings by character class, heard once) and
// quest 14 (the first talk with the guide, who stands at the early spot
// until then and at the late spot after it).
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act3Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A3q0TestLocal
{

namespace
{

// Tests the act-3 greetings and the guide who changes his place after the first talk. Greetings
// are chosen by NPC and character class and go away once said. The guide is made by the init
// functions of two spot objects: the early one works before the first talk, the late one after it,
// and neither makes a guide while one is standing. The last test covers how a prepared path list
// passes from a holder to the NPC's AI, including who owns it afterwards.
constexpr int32_t kGuide = 253;

class A3Q0Test : public katest::Act3Fixture
{
protected:
    A3Q0Test() : Act3Fixture({LEVEL_SALLOW_FEN}) {}

    // The object class follows the function: 343 for A3Q0ObjInitFunc49 and 344 for anything else.
    // Setting up a spot is what may make the guide, so calling this again acts like another room
    // with the same spot.
    HUNIT Spot(void (*pfnInit)(SOBJECTINITPARAM*))
    {
        const HUNIT hSpot = Act3Object(pfnInit == A3Q0ObjInitFunc49 ? 343 : 344, LEVEL_SALLOW_FEN);
        InitObject(pfnInit, hSpot);
        return hSpot;
    }
};

TEST_F(A3Q0Test, EachGreetingByCharacterClassIsHeardOnce)
{
    struct Case
    {
        int32_t nNpc;
        int32_t nPlayerClass;
        uint16_t wText;
    };
    for (const Case& tCase : {Case{252, 0, 491}, Case{252, 1, 490}, Case{254, 2, 502}, Case{255, 0, 514},
                              Case{264, 4, 479}, Case{245, 3, 458}, Case{297, 0, 453}})
    {
        // A new player of the wanted class is used per case, so what an earlier one has heard
        // can't hide a greeting. NPC 252 shows the choice by class: 491 for class 0, 490 for class
        // 1.
        const HUNIT hPlayer = Act3Player(LEVEL_MOSSPORT, tCase.nPlayerClass);
        const HUNIT hNpc = Act3Npc(tCase.nNpc);
        ASSERT_NE(hNpc, nullptr) << tCase.nNpc;
        EXPECT_EQ(Offered(hPlayer, hNpc), std::vector<uint16_t>{tCase.wText}) << tCase.nNpc;
        Say(hPlayer, hNpc, tCase.wText);
        EXPECT_TRUE(Offered(hPlayer, hNpc).empty()) << tCase.nNpc;
    }
}

TEST_F(A3Q0Test, TheHarborCaptainIsMarkedUntilHisGreetingIsHeard)
{
    const HUNIT hPlayer = Act3Player();
    const HUNIT hCaptain = Act3Npc(MONSTER_HARBOR_CAPTAIN);
    EXPECT_TRUE(Marked(hPlayer, hCaptain));
    Say(hPlayer, hCaptain, 458);
    EXPECT_FALSE(Marked(hPlayer, hCaptain));
}

TEST_F(A3Q0Test, TheFirstTalkMovesTheGuideFromTheEarlySpotToTheLateOne)
{
    Spot(A3Q0ObjInitFunc49);
    std::vector<HUNIT> vGuides = Monsters(kGuide);
    ASSERT_EQ(vGuides.size(), 1u) << "the early spot makes the guide";
    Spot(A3Q0ObjInitFunc49);
    EXPECT_EQ(Monsters(kGuide).size(), 1u) << "a second early spot while the guide stands makes none";
    Spot(A3Q0ObjInitFunc50);
    EXPECT_EQ(Monsters(kGuide).size(), 1u) << "the late spot waits for the first talk";

    const HUNIT hPlayer = Act3Player(LEVEL_MOSSPORT, 1);
    EXPECT_EQ(Offered(hPlayer, vGuides[0]), std::vector<uint16_t>{466});
    Say(hPlayer, vGuides[0], 466);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_GUIDE, 0));
    EXPECT_TRUE(GameFlag(QUESTINDEX_A3_GUIDE, 13));
    EXPECT_TRUE(Offered(hPlayer, vGuides[0]).empty());

    // The talk alone is not enough for the late spot: it also needs the early guide to be gone, or
    // there would be two of him.
    Spot(A3Q0ObjInitFunc50);
    EXPECT_EQ(Monsters(kGuide).size(), 1u) << "the early guide still stands";

    // With the early guide freed, a count of 1 further down can come from the late spot alone.
    SUnitFreeUnit(m_ptGame, vGuides[0]);
    Spot(A3Q0ObjInitFunc49);
    EXPECT_TRUE(Monsters(kGuide).empty()) << "later rooms make no guide at the early spot";
    Spot(A3Q0ObjInitFunc50);
    vGuides = Monsters(kGuide);
    ASSERT_EQ(vGuides.size(), 1u) << "the late spot makes him";
    // Comparing the masked value with the whole mask requires both bits, 24 and 25; a plain
    // non-zero test would accept either one.
    EXPECT_EQ(vGuides[0]->dwFlags & 0x3000000u, 0x3000000u);
    Spot(A3Q0ObjInitFunc50);
    EXPECT_EQ(Monsters(kGuide).size(), 1u);
}

TEST_F(A3Q0Test, AFilledScriptHolderIsHandedToTheNpcOnceAndAnEmptyOneIsNot)
{
    const HUNIT hGuide = Act3Npc(kGuide);
    SPRESETPATH** pptSlot = AIGetNpcScriptSlot(hGuide);
    ASSERT_NE(pptSlot, nullptr);
    SPRESETPATH* ptHolder = nullptr;
    uint8_t bGiven = 0;
    // The call must leave bGiven at 0 here, or the filled holder handed over next would be
    // refused.
    A3NpcTakeScript(&ptHolder, &bGiven, hGuide);
    EXPECT_EQ(bGiven, 0) << "an empty holder hands nothing";
    EXPECT_EQ(*pptSlot, nullptr);

    SPRESETPATHSTEP atSteps[] = {{0, 10, 10}, {0, 20, 10}};
    const SPRESETPATH tPath = {2, atSteps};
    // The path on the stack is copied into the game's pool, because the NPC keeps the list after
    // the call.
    ptHolder = PresetCopyUnitList(m_ptGame->hMemPool, &tPath);
    // Remembers the address, since a successful call sets the holder to null.
    SPRESETPATH* ptList = ptHolder;
    A3NpcTakeScript(&ptHolder, &bGiven, hGuide);
    EXPECT_EQ(bGiven, 1);
    EXPECT_EQ(ptHolder, nullptr);
    EXPECT_EQ(*pptSlot, ptList) << "the NPC's AI holds the list";

    SPRESETPATH* ptSecond = PresetCopyUnitList(m_ptGame->hMemPool, &tPath);
    ptHolder = ptSecond;
    A3NpcTakeScript(&ptHolder, &bGiven, hGuide);
    EXPECT_EQ(ptHolder, ptSecond) << "once given, nothing more is handed";
    // The refused list still belongs to the holder, so the test returns it to the pool it came
    // from. The first list is not freed here, as the NPC's AI has it.
    PresetFreeUnitList(m_ptGame->hMemPool, ptSecond);
}

} // namespace

} // namespace A3q0TestLocal
