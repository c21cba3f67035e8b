// Town characters: the greeting and its countdown, the talk hold, the halt
// point, the walk home, the script steps and their action table.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "support/TestSupport.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiTownTestLocal
{

namespace
{

constexpr int32_t kTownRow = 32;
constexpr int32_t kScriptedRow = 41;
constexpr uint16_t kGreeting = 18;

class AiTownTest : public katest::AiRowFixture
{
protected:
    AiTownTest() : AiRowFixture(5, 3) { m_tRow->dwFlags |= 1u << MONSTATSFLAG_NPC; }
    ~AiTownTest() override
    {
        while (!m_vClients.empty())
        {
            Leave(m_vClients.back());
        }
    }

    // A player whose client the rooms know (town characters look for players
    // through the clients of the rooms around them).
    HUNIT Visitor(int32_t nDX, int32_t nDY)
    {
        HUNIT hPlayer = PlayerAt(nDX, nDY);
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Visitor", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        for (HROOM hRoom : m_vRooms)
        {
            DungeonAddRoomClient(hRoom, ptClient);
        }
        m_vClients.push_back(ptClient);
        return hPlayer;
    }
    // The visitor's client leaves, and the player with it.
    void Leave(HUNIT hPlayer)
    {
        for (SCLIENT* ptClient : m_vClients)
        {
            if (ClientGetPlayerUnit(ptClient, 0) == hPlayer)
            {
                Leave(ptClient);
                return;
            }
        }
    }
    void Leave(SCLIENT* ptClient)
    {
        for (HROOM hRoom : m_vRooms)
        {
            DungeonRemoveRoomClient(hRoom, ptClient);
        }
        std::erase(m_vClients, ptClient);
        ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
    }

    // A character of the row that has taken its home where it stands.
    HUNIT Npc(int32_t nRow, int32_t nDX = 40, int32_t nDY = 60)
    {
        HUNIT hUnit = Thinker(nRow, nDX, nDY);
        Think(hUnit);
        const SAICOMMAND* ptHome = AIFindCommand(hUnit, AI_COMMAND_HOME, 0);
        EXPECT_NE(ptHome, nullptr);
        if (ptHome != nullptr)
        {
            EXPECT_EQ(ptHome->anArgs[0], UnitGetPosX(hUnit));
        }
        EXPECT_EQ(Wait(hUnit), 20);
        return hUnit;
    }
    static bool Walking(HUNIT hUnit) { return UnitGetMode(hUnit) == MONMODE_WALK; }
    // Stops a walk where the character stands, for the next think.
    void Stand(HUNIT hUnit) { SUnitSetMode(m_ptGame, hUnit, MONMODE_NEUTRAL); }
    // A script of the given steps, owned by the character's AI from now on.
    void GiveScript(HUNIT hUnit, std::initializer_list<SPRESETPATHSTEP> atSteps)
    {
        SPRESETPATH tPath{static_cast<int32_t>(atSteps.size()),
                          const_cast<SPRESETPATHSTEP*>(atSteps.begin())};
        *AIGetNpcScriptSlot(hUnit) = PresetCopyUnitList(m_ptGame->hMemPool, &tPath);
    }

    std::vector<SCLIENT*> m_vClients;
    uint32_t m_dwClientId = 0;
};

// The nearest player at 2 is greeted and the countdown starts at 60; at 10
// the character steps toward him; at 30 nobody is near and it idles.
TEST_F(AiTownTest, APlayerIsGreetedApproachedOrLeftByDistance)
{
    struct SCASE
    {
        int32_t nDX;
        bool bGreeted;
        bool bWalks;
        int32_t nWait;
    };
    const SCASE atCases[] = {{2, true, false, 20}, {10, false, true, -1}, {30, false, false, 8}};
    for (const SCASE& tCase : atCases)
    {
        SCOPED_TRACE(tCase.nDX);
        HUNIT hUnit = Npc(kTownRow);
        HUNIT hPlayer = Visitor(40 + tCase.nDX, 60);
        hUnit->wEventCode = 0;
        Think(hUnit);
        EXPECT_EQ(hUnit->wEventCode == kGreeting, tCase.bGreeted);
        EXPECT_EQ(Ai(hUnit)->nGreetCountdown, tCase.bGreeted ? 60 : 0);
        EXPECT_EQ(Walking(hUnit), tCase.bWalks);
        if (!tCase.bWalks)
        {
            EXPECT_EQ(Wait(hUnit), tCase.nWait);
        }
        Leave(hPlayer);
        SUnitFreeUnit(m_ptGame, hUnit);
    }
}

// A greeting is repeated only once the countdown of 60 thinks ran out.
TEST_F(AiTownTest, TheGreetingComesBackAfterSixtyThinks)
{
    HUNIT hUnit = Npc(kTownRow);
    HUNIT hPlayer = Visitor(42, 60);
    int32_t nGreetings = 0;
    for (int32_t nThink = 0; nThink < 123; ++nThink)
    {
        hUnit->wEventCode = 0;
        Think(hUnit);
        nGreetings += hUnit->wEventCode == kGreeting ? 1 : 0;
    }
    EXPECT_EQ(nGreetings, 3);
    Leave(hPlayer);
    SUnitFreeUnit(m_ptGame, hUnit);
}

// A talk started with an NPC that greeted before keeps it where it stands
// for the hold's thinks (its countdown is no point to walk to); a halt
// command's point 5 away is walked to first, then it stands.
TEST_F(AiTownTest, TheTalkHoldKeepsStillAndTheHaltPointIsWalkedToFirst)
{
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_INTERACT;
    HUNIT hUnit = Npc(kTownRow);
    Ai(hUnit)->nGreetCountdown = 60;
    ASSERT_TRUE(PlayerMsgHoldNpc(m_ptGame, hUnit));
    EXPECT_EQ(Ai(hUnit)->nParam1, 40);
    const int32_t nX = UnitGetPosX(hUnit);
    for (int32_t nThink = 0; nThink < 5; ++nThink)
    {
        Think(hUnit);
        EXPECT_FALSE(Walking(hUnit));
        EXPECT_EQ(Wait(hUnit), 8);
    }
    EXPECT_EQ(Ai(hUnit)->nParam1, 35);
    EXPECT_EQ(UnitGetPosX(hUnit), nX);

    ASSERT_TRUE(PlayerMsgHoldNpc(m_ptGame, hUnit));
    AISetParam(hUnit, 2, nX + 5);
    Think(hUnit);
    EXPECT_TRUE(Walking(hUnit));
    EXPECT_EQ(PathGetTargetX(hUnit->hPath), nX + 5);
    RunFrames(60);
    EXPECT_LE(AIGetDistanceToPoint(hUnit, nX + 5, UnitGetPosY(hUnit)), 2);
    Stand(hUnit);
    Think(hUnit);
    EXPECT_FALSE(Walking(hUnit));
    EXPECT_EQ(Wait(hUnit), 8);
    SUnitFreeUnit(m_ptGame, hUnit);
}

// A talk that outlasts the hold still keeps the character thinking (it
// idles, it is never left without a next think).
TEST_F(AiTownTest, ATalkOutlastingTheHoldKeepsThinking)
{
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_INTERACT;
    HUNIT hUnit = Npc(kTownRow);
    HUNIT hPlayer = Visitor(42, 60);
    SMONSTERINTERACT** pptTalkers = hUnit->uTypeData.ptMonsterData->pptInteractList;
    MonsterAINpcInteractStart(m_ptGame, hPlayer, hUnit, pptTalkers, 0);
    ASSERT_TRUE(MonsterAIInteractAny(pptTalkers));
    for (int32_t nThink = 0; nThink < 3; ++nThink)
    {
        Think(hUnit);
        EXPECT_EQ(Wait(hUnit), 8);
        EXPECT_FALSE(AIIsFrozen(hUnit));
    }
    EXPECT_LE(Ai(hUnit)->nParam1, 0);
    MonsterAINpcInteractEnd(m_ptGame, hPlayer, hUnit, pptTalkers);
    Leave(hPlayer);
    SUnitFreeUnit(m_ptGame, hUnit);
}

// The loiter command's values all lie inside the command: {wander count,
// radius, idle count, idle frames}; odd wander counts wander, even ones
// idle while idle counts last.
TEST_F(AiTownTest, TheLoiterCommandWandersAndIdlesByItsCounts)
{
    HUNIT hUnit = Npc(kScriptedRow);
    SAICOMMAND* ptLoiter = AIGetCommand(m_ptGame, hUnit, 5, 0);
    ptLoiter->anArgs[0] = 3;
    ptLoiter->anArgs[1] = 0x104; // radius 4 in the low byte
    ptLoiter->anArgs[2] = 2;
    ptLoiter->anArgs[3] = 7;
    const int32_t anWander[] = {2, 1, 0, 0, 0};
    const int32_t anIdle[] = {2, 1, 1, 0, 0};
    const int32_t anWait[] = {-2, 7, -2, 7, 12}; // -2: a wander (its walk or a wait)
    for (size_t nThink = 0; nThink < std::size(anWait); ++nThink)
    {
        SCOPED_TRACE(nThink);
        Think(hUnit);
        EXPECT_EQ(ptLoiter->anArgs[0], anWander[nThink]);
        EXPECT_EQ(ptLoiter->anArgs[2], anIdle[nThink]);
        if (anWait[nThink] > 0)
        {
            EXPECT_EQ(Wait(hUnit), anWait[nThink]);
        }
        Stand(hUnit);
    }
    SUnitFreeUnit(m_ptGame, hUnit);
}

// 20 from home with a player at 10, the character takes a walk command home
// instead of stepping toward the player.
TEST_F(AiTownTest, FarFromHomeItIsSentHome)
{
    HUNIT hUnit = Npc(kTownRow);
    SAICOMMAND* ptHome = AIFindCommand(hUnit, AI_COMMAND_HOME, 0);
    ptHome->anArgs[0] -= 20;
    HUNIT hPlayer = Visitor(50, 60);
    Think(hUnit);
    const SAICOMMAND* ptWalk = AIFindCommand(hUnit, 4, 0);
    ASSERT_NE(ptWalk, nullptr);
    EXPECT_EQ(ptWalk->anArgs[0], ptHome->anArgs[0]);
    EXPECT_EQ(ptWalk->anArgs[1], ptHome->anArgs[1]);
    EXPECT_EQ(ptWalk->anArgs[2], 12);
    EXPECT_EQ(ptWalk->anArgs[3], 10);
    EXPECT_EQ(Wait(hUnit), 10);
    Leave(hPlayer);
    // Without anyone near, the command walks it home.
    Think(hUnit);
    EXPECT_TRUE(Walking(hUnit));
    EXPECT_EQ(ptWalk->anArgs[2], 11);
    RunFrames(120);
    EXPECT_LE(AIGetDistanceToPoint(hUnit, ptHome->anArgs[0], ptHome->anArgs[1]), 3);
    SUnitFreeUnit(m_ptGame, hUnit);
}

// A skill step of a class without the mode logs it and plays the neutral
// mode instead; with the mode it keeps its skill mode.
TEST_F(AiTownTest, AScriptedSkillWithoutItsModeIsLoggedAndPlaysModeOne)
{
    for (const bool bHasMode : {false, true})
    {
        SCOPED_TRACE(bHasMode);
        if (!bHasMode)
        {
            m_tRow2->dwModes &= ~(1u << MONMODE_SKILL1);
        }
        else
        {
            m_tRow2->dwModes |= 1u << MONMODE_SKILL1;
        }
        HUNIT hUnit = Npc(kScriptedRow);
        const int32_t nX = UnitGetPosX(hUnit) + 6;
        const int32_t nY = UnitGetPosY(hUnit);
        GiveScript(hUnit, {{4, nX, nY}});
        katest::LogCapture tLog;
        for (int32_t nThink = 0; nThink < 20 && AIFindCommand(hUnit, 7, 0) == nullptr; ++nThink)
        {
            Think(hUnit);
        }
        const SAICOMMAND* ptAct = AIFindCommand(hUnit, 7, 0);
        ASSERT_NE(ptAct, nullptr);
        EXPECT_EQ(ptAct->anArgs[0], bHasMode ? MONMODE_SKILL1 : MONMODE_NEUTRAL);
        EXPECT_EQ(ptAct->anArgs[1], nX);
        EXPECT_EQ(tLog.Count("NPC: " + std::to_string(MONSTER_THRALL) + " tried to skill1"),
                  bHasMode ? 0u : 1u);
        SUnitFreeUnit(m_ptGame, hUnit);
    }
}

// The action table: codes 1 to 5 have steps, 0, 6 and codes outside none;
// codes 4 and 5 play modes 8 and 9.
TEST_F(AiTownTest, TheActionTableCoversItsCodesOnly)
{
    const PFNAINPCACTION apfnExpected[] = {nullptr,       AINpcWalkStep,      AINpcWalkWaitStep,
                                           AINpcWalkStep, AINpcWalkSkillStep, AINpcWalkSkillStep,
                                           nullptr};
    for (int32_t nCode = 0; nCode < AI_NPC_ACTIONS; ++nCode)
    {
        int32_t eMode = -1;
        EXPECT_EQ(AIGetNpcAction(nCode, &eMode), apfnExpected[nCode]) << nCode;
        EXPECT_EQ(eMode, nCode == 4 ? MONMODE_SKILL1 : nCode == 5 ? MONMODE_SKILL2 : 0) << nCode;
    }
    for (const int32_t nCode : {-1, AI_NPC_ACTIONS, 0x7FFFFFFF})
    {
        EXPECT_EQ(AIGetNpcAction(nCode, nullptr), nullptr) << nCode;
    }
    // A script of codes without an action, or without steps, does nothing.
    HUNIT hUnit = Npc(kScriptedRow);
    for (const bool bEmpty : {false, true})
    {
        PresetFreeUnitList(m_ptGame->hMemPool, std::exchange(*AIGetNpcScriptSlot(hUnit), nullptr));
        if (bEmpty)
        {
            GiveScript(hUnit, {});
        }
        else
        {
            GiveScript(hUnit, {{6, 1, 1}, {-3, 1, 1}, {99, 1, 1}});
        }
        for (int32_t nThink = 0; nThink < 20; ++nThink)
        {
            Think(hUnit);
            EXPECT_EQ(Wait(hUnit), 12);
        }
    }
    SUnitFreeUnit(m_ptGame, hUnit);
}

// Every fourth walk of the commands takes the other path type; the count is
// the game's own.
TEST_F(AiTownTest, TheWalkCountIsTheGames)
{
    HUNIT hUnit = Npc(kScriptedRow);
    m_ptGame->dwNpcWalkCount = 0;
    AIGetCommand(m_ptGame, hUnit, 4, 0)->anArgs[0] = UnitGetPosX(hUnit) + 10;
    SAICOMMAND* ptWalk = AIFindCommand(hUnit, 4, 0);
    ptWalk->anArgs[1] = UnitGetPosY(hUnit);
    ptWalk->anArgs[2] = 3;
    ptWalk->anArgs[3] = 10;
    for (int32_t nThink = 0; nThink < 3; ++nThink)
    {
        Think(hUnit);
        Stand(hUnit);
    }
    EXPECT_EQ(m_ptGame->dwNpcWalkCount, 3u);
    EXPECT_EQ(ptWalk->anArgs[2], 0);
    SUnitFreeUnit(m_ptGame, hUnit);
}

} // namespace

} // namespace AiTownTestLocal
