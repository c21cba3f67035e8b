// The AI control record: the command ring, the parameters, the owner and
// minion links, leadership at death, and the links across storing.
#include <gtest/gtest.h>

#include <vector>

#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiFixture.h"

namespace
{

class AiGeneralTest : public katest::AiFixture
{
protected:
    std::vector<int32_t> RingTypes(HUNIT hUnit)
    {
        std::vector<int32_t> vTypes;
        const SAICONTROL* ptAi = Ai(hUnit);
        const SAICOMMAND* ptCommand = ptAi->ptFirstCommand;
        if (ptCommand == nullptr)
        {
            return vTypes;
        }
        do
        {
            vTypes.push_back(ptCommand->eType);
            ptCommand = ptCommand->ptNext;
        } while (ptCommand != ptAi->ptFirstCommand);
        return vTypes;
    }
    static std::vector<uint32_t> MinionIds(HUNIT hUnit)
    {
        std::vector<uint32_t> vIds;
        for (const SAIMINIONNODE* ptNode = Ai(hUnit)->ptMinions; ptNode != nullptr; ptNode = ptNode->ptNext)
        {
            vIds.push_back(ptNode->dwUnitId);
        }
        return vIds;
    }
    static uint32_t OwnerId(HUNIT hUnit)
    {
        uint32_t dwId = 0;
        int32_t eType = 0;
        AIGetOwnerId(hUnit, &dwId, &eType);
        return dwId;
    }
};

TEST_F(AiGeneralTest, TheRingInsertsBeforeTheCurrentAndSearchesAfterIt)
{
    HUNIT hUnit = MonsterAt(10, 10);
    SAICOMMAND tTemplate{};
    tTemplate.eType = 1;
    AIPushCommand(m_ptGame, hUnit, &tTemplate); // ring: 1 (current, first)
    SAICOMMAND* ptSecond = AIAllocCommand(m_ptGame, hUnit);
    ptSecond->eType = 2;
    // The current command was the first: the new node becomes the first.
    EXPECT_EQ(Ai(hUnit)->ptFirstCommand, ptSecond);
    EXPECT_EQ(AIGetCurrentCommand(hUnit)->eType, 1);
    EXPECT_EQ(RingTypes(hUnit), (std::vector<int32_t>{2, 1}));

    // A second command of type 1, inserted before the current one: the
    // search starts after the current one, so the newer one is found first
    // only when it lies after the current command in ring order.
    SAICOMMAND* ptNewer = AIAllocCommand(m_ptGame, hUnit);
    ptNewer->eType = 1;
    EXPECT_EQ(RingTypes(hUnit), (std::vector<int32_t>{2, 1, 1}));
    EXPECT_EQ(AIFindCommand(hUnit, 1, 0), ptNewer);
    EXPECT_EQ(AIFindCommand(hUnit, 7, 1), nullptr);

    // An absent type gives a fresh current command even without bMakeCurrent.
    SAICOMMAND* ptFresh = AIGetCommand(m_ptGame, hUnit, 9, 0);
    ASSERT_NE(ptFresh, nullptr);
    EXPECT_EQ(ptFresh->eType, 9);
    EXPECT_EQ(AIGetCurrentCommand(hUnit), ptFresh);
    EXPECT_EQ(ptFresh->anArgs[0], 0);

    // Popping walks on to the successor; a state change empties the ring.
    AIPopCommand(m_ptGame, hUnit);
    EXPECT_EQ(RingTypes(hUnit).size(), 3u);
    AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
    EXPECT_EQ(AIGetCurrentCommand(hUnit), nullptr);
    EXPECT_EQ(Ai(hUnit)->ptFirstCommand, nullptr);
}

TEST_F(AiGeneralTest, ParametersKeepTheMarkedOnesAndRefuseOtherUnits)
{
    HUNIT hUnit = MonsterAt(10, 10);
    HUNIT hPlayer = PlayerAt(20, 10);
    AISetParams(Ai(hUnit), 4, 5, 6);
    AISetParams(Ai(hUnit), AI_PARAM_KEEP, 50, AI_PARAM_KEEP);
    EXPECT_EQ(AIGetParam(hUnit, 1), 4);
    EXPECT_EQ(AIGetParam(hUnit, 2), 50);
    EXPECT_EQ(AIGetParam(hUnit, 3), 6);
    AISetParam(hUnit, 4, 99);
    AISetParam(hPlayer, 1, 99);
    EXPECT_EQ(AIGetParam(hUnit, 4), 0);
    EXPECT_EQ(AIGetParam(hPlayer, 1), 0);
    EXPECT_EQ(AIGetNpcScriptSlot(hPlayer), nullptr);
    EXPECT_EQ(AIGetCommand(m_ptGame, hPlayer, 10, 0), nullptr);
}

TEST_F(AiGeneralTest, LeadershipAtDeath)
{
    struct SCASE
    {
        BOOL bPassLeader;
        bool bNewLeader;
    };
    for (const SCASE& tCase : {SCASE{1, true}, SCASE{0, false}})
    {
        SCOPED_TRACE(tCase.bPassLeader);
        HUNIT hLeader = MonsterAt(10, 10);
        std::vector<HUNIT> vMinions = {MonsterAt(14, 10), MonsterAt(18, 10), MonsterAt(22, 10)};
        AISetOwner(m_ptGame, hLeader, UnitGetId(hLeader), UNIT_MONSTER, 1, tCase.bPassLeader);
        for (HUNIT hMinion : vMinions)
        {
            AISetOwner(m_ptGame, hMinion, UnitGetId(hLeader), UNIT_MONSTER, 0, 0);
            AIAddMinion(m_ptGame, hLeader, hMinion);
            AIAddMinion(m_ptGame, hLeader, hMinion); // never twice
        }
        EXPECT_EQ(MinionIds(hLeader).size(), 3u);
        EXPECT_EQ(AIGetOwner(hLeader), hLeader);
        // The newest minion is gone: its node is pruned, the next one leads.
        SUnitFreeUnit(m_ptGame, vMinions[2]);
        AIPassLeadership(hLeader);
        HUNIT hNew = vMinions[1];
        if (tCase.bNewLeader)
        {
            EXPECT_EQ(AIGetOwner(hNew), hNew);
            EXPECT_EQ(AIGetOwner(hLeader), hNew);
            EXPECT_EQ(AIGetOwner(vMinions[0]), hNew);
            EXPECT_EQ(Ai(hNew)->wFlags & (AIFLAG_GROUP | AIFLAG_PASS_LEADER),
                      AIFLAG_GROUP | AIFLAG_PASS_LEADER);
            EXPECT_EQ(MinionIds(hNew), (std::vector<uint32_t>{UnitGetId(vMinions[0]), UnitGetId(hLeader)}));
            EXPECT_EQ(MinionIds(hLeader).size(), 2u);
        }
        else
        {
            EXPECT_EQ(OwnerId(vMinions[0]), 0xFFFFFFFFu);
            EXPECT_EQ(OwnerId(hNew), 0xFFFFFFFFu);
            EXPECT_EQ(AIGetOwner(hLeader), hLeader);
        }
        SUnitFreeUnit(m_ptGame, hLeader);
        SUnitFreeUnit(m_ptGame, vMinions[0]);
        SUnitFreeUnit(m_ptGame, vMinions[1]);
    }
}

TEST_F(AiGeneralTest, MinionWalksAndBroadcastsSkipGoneMinions)
{
    HUNIT hLeader = MonsterAt(10, 10);
    std::vector<HUNIT> vMinions;
    for (int32_t i = 0; i < 15; ++i)
    {
        vMinions.push_back(MonsterAt(14 + 3 * (i % 5), 14 + 3 * (i / 5)));
        AISetOwner(m_ptGame, vMinions.back(), UnitGetId(hLeader), UNIT_MONSTER, 0, 0);
        AIAddMinion(m_ptGame, hLeader, vMinions.back());
    }
    AISetOwner(m_ptGame, hLeader, UnitGetId(hLeader), UNIT_MONSTER, 1, 0);
    for (size_t i = 0; i < vMinions.size(); i += 3)
    {
        SUnitFreeUnit(m_ptGame, vMinions[i]);
        vMinions[i] = nullptr;
    }
    SAICOMMAND tTemplate{};
    tTemplate.eType = 8;
    tTemplate.anArgs[3] = 44;
    AIBroadcastCommand(m_ptGame, vMinions[1], &tTemplate);
    int32_t nVisited = 0;
    AIForEachMinion(hLeader, &nVisited, nullptr,
                    [](HUNIT hMinion, void* pCount, int32_t*)
                    {
                        EXPECT_EQ(AIGetCurrentCommand(hMinion)->anArgs[3], 44);
                        ++*static_cast<int32_t*>(pCount);
                    });
    EXPECT_EQ(nVisited, 10);
    EXPECT_EQ(MinionIds(hLeader).size(), 10u);
    // A minion leaves its group; a leader lets the rest go.
    AIRemoveFromOwner(vMinions[1]);
    EXPECT_EQ(OwnerId(vMinions[1]), 0xFFFFFFFFu);
    EXPECT_EQ(MinionIds(hLeader).size(), 9u);
    AIReleaseMinions(hLeader);
    EXPECT_TRUE(MinionIds(hLeader).empty());
    EXPECT_EQ(OwnerId(vMinions[2]), 0xFFFFFFFFu);
}

TEST_F(AiGeneralTest, DetachAndAttachCarryTheLinks)
{
    HUNIT hLeader = MonsterAt(10, 10);
    HUNIT hMinion = MonsterAt(14, 10);
    AISetOwner(m_ptGame, hLeader, UnitGetId(hLeader), UNIT_MONSTER, 1, 1);
    AIAddMinion(m_ptGame, hLeader, hMinion);
    uint32_t dwId = 0;
    int32_t eType = 0;
    BOOL bGroup = 0;
    BOOL bPass = 0;
    SAIMINIONNODE* ptMinions = nullptr;
    AIDetachOwnerLinks(hLeader, &dwId, &eType, &bGroup, &bPass, &ptMinions);
    EXPECT_EQ(dwId, UnitGetId(hLeader));
    EXPECT_EQ(eType, UNIT_MONSTER);
    EXPECT_TRUE(bGroup && bPass);
    ASSERT_NE(ptMinions, nullptr);
    EXPECT_EQ(OwnerId(hLeader), 0xFFFFFFFFu);
    EXPECT_EQ(Ai(hLeader)->ptMinions, nullptr);
    AIAttachOwnerLinks(m_ptGame, hLeader, dwId, eType, bGroup, bPass, ptMinions);
    EXPECT_EQ(AIGetOwner(hLeader), hLeader);
    EXPECT_EQ(MinionIds(hLeader), (std::vector<uint32_t>{UnitGetId(hMinion)}));

    // A pet of a player hands nothing out.
    HUNIT hPlayer = PlayerAt(30, 10);
    AISetOwner(m_ptGame, hMinion, UnitGetId(hPlayer), UNIT_PLAYER, 0, 0);
    AIDetachOwnerLinks(hMinion, &dwId, &eType, &bGroup, &bPass, &ptMinions);
    EXPECT_EQ(dwId, 0xFFFFFFFFu);
    EXPECT_EQ(AIGetOwner(hMinion), hPlayer);
    // The unit's owner, as the pets' death mode and the target swap ask for
    // it, is the AI's owner for a monster.
    EXPECT_EQ(SUnitGetOwner(m_ptGame, hMinion), hPlayer);
}

TEST_F(AiGeneralTest, ForEachMinionNeedsACallback)
{
    HUNIT hUnit = MonsterAt(10, 10);
    EXPECT_DEATH(AIForEachMinion(hUnit, nullptr, nullptr, nullptr), "pfnParty");
}

} // namespace
