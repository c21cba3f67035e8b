// The players talking to an NPC: the states of a talk, how it ends and what
// it leaves of the NPC's stores, the talks that are refused, releasing every
// talk at once, players freed while listed; and the pending AI command.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/Proxy.h"
#include "support/ScopedRow.h"
#include "tests/KaGame/PLAYER/PlayerFixture.h"

namespace
{

// These tests follow talks between players and an NPC, which are recorded twice: as a node in the
// NPC's interact list and as the partner in the player's own record. Start opens a talk through
// the game code, the tests move it on or end it, and then compare both records, the NPC's stores
// and the commands the client received. The two records can be changed separately, and several
// tests do so to see which one the code relies on. The last test covers the monster's pending
// command and its argument.
class MonsterAITest : public katest::PlayerFixture
{
protected:
    MonsterAITest() : m_tRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_APOTHECARY)))
    {
        // All three flags are set by hand so that the tests do not depend on the loaded row. The
        // refusal test shows that a start fails without the interact flag.
        m_tRow->dwFlags |= 1u << MONSTATSFLAG_NPC | 1u << MONSTATSFLAG_ENABLED | 1u << MONSTATSFLAG_INTERACT;
        // The proxy table is built again after the flags are set, so it is made from the changed
        // row.
        ProxyTableFree(m_ptGame);
        ProxyTableCreate(m_ptGame);
    }
    // The destructor body runs before members and base class are destroyed, so the game and the
    // edited row still exist while the table is freed.
    ~MonsterAITest() override { ProxyTableFree(m_ptGame); }

    HUNIT Npc() { return Place(UNIT_MONSTER, MONSTER_APOTHECARY); }
    // Returns the address of the list head, not the first node, so the callee can change the head.
    // It reads the monster part of the type data, so the unit must be a monster.
    static SMONSTERINTERACT** List(HUNIT hNpc) { return hNpc->uTypeData.ptMonsterData->pptInteractList; }
    void Start(HUNIT hPlayer, HUNIT hNpc)
    {
        MonsterAINpcInteractStart(m_ptGame, hPlayer, hNpc, List(hNpc), 0);
    }
    // The player's own store at the NPC, as the store code leaves it.
    void GiveStore(HUNIT hPlayer, HUNIT hNpc)
    {
        SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(m_ptGame, hNpc, nullptr);
        ASSERT_NE(ptEntry, nullptr);
        // The store is allocated from the game's memory and its inventory from the game's pool,
        // because it is game code that later drops it.
        auto* ptStore =
            static_cast<SNPCPLAYERSTORE*>(SrvAllocGameMemory(m_ptGame, sizeof(SNPCPLAYERSTORE), __LINE__));
        ptStore->ptInventory = INVENTORYAlloc(m_ptGame->hMemPool, hNpc);
        ptStore->dwPlayerId = UnitGetId(hPlayer);
        // The new store goes in front. It has to take over the old head before the entry points to
        // it, or the stores already there would be lost.
        ptStore->ptNext = ptEntry->ptPlayerStores;
        ptEntry->ptPlayerStores = ptStore;
    }
    bool HasStore(HUNIT hPlayer, HUNIT hNpc)
    {
        return ProxyGetPlayerStore(m_ptGame, hPlayer, hNpc) != nullptr;
    }
    static uint32_t Partner(HUNIT hPlayer)
    {
        int32_t eType = 0;
        uint32_t dwId = 0;
        // The whole condition picks between the two results: no record, or a partner that is not a
        // monster, both give 0xFFFFFFFF.
        return SUnitGetInteract(hPlayer, &eType, &dwId) != 0 && eType == UNIT_MONSTER ? dwId : 0xFFFFFFFF;
    }
    static bool Sent(const std::vector<uint8_t>& vIds, uint8_t bId)
    {
        return std::find(vIds.begin(), vIds.end(), bId) != vIds.end();
    }

    katest::ScopedRow<SMONSTERSTATS> m_tRow;
};

// A talk runs from 0 (opened) to 1 (begun) to 2 (done). Begin only takes 0 to 1 and SetDone only 1
// to 2; a call out of turn changes nothing.
TEST_F(MonsterAITest, ATalkIsOpenedThenBegunThenDone)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    HUNIT hNpc = Npc();
    Start(hPlayer, hNpc);
    const std::vector<uint8_t> vIds = SentIds(ptClient);
    EXPECT_TRUE(Sent(vIds, SCMD_NPCTEXTLIST));
    EXPECT_TRUE(Sent(vIds, SCMD_QUESTDATA));
    EXPECT_EQ(Partner(hPlayer), UnitGetId(hNpc));
    EXPECT_EQ(MonsterAIInteractCount(List(hNpc)), 1);
    // Opened (0): neither active nor done, and not yet to be marked done.
    MonsterAIInteractSetDone(hNpc, hPlayer);
    EXPECT_FALSE(MonsterAIInteractIsActive(hNpc, hPlayer));
    EXPECT_FALSE(MonsterAIInteractIsDone(hNpc, hPlayer));
    MonsterAIInteractBegin(m_ptGame, hPlayer, hNpc, List(hNpc));
    EXPECT_TRUE(MonsterAIInteractIsActive(hNpc, hPlayer));
    EXPECT_FALSE(MonsterAIInteractIsDone(hNpc, hPlayer));
    MonsterAIInteractSetDone(hNpc, hPlayer);
    EXPECT_TRUE(MonsterAIInteractIsDone(hNpc, hPlayer));
    MonsterAIInteractBegin(m_ptGame, hPlayer, hNpc, List(hNpc));
    EXPECT_TRUE(MonsterAIInteractIsDone(hNpc, hPlayer)) << "states only move forward";
}

TEST_F(MonsterAITest, EndingATalkDropsTheStoreOnlyWhenBegunAndTheLastOne)
{
    struct SCASE
    {
        int32_t nState;
        bool bOtherTalker;
        bool bStoreDropped;
    };
    // The state must be at least 1 and nobody else may be listed for the store to go. State 0
    // therefore keeps it, 1 and 2 drop it, and 2 with another talker keeps it again.
    for (const SCASE& tCase :
         {SCASE{0, false, false}, SCASE{1, false, true}, SCASE{2, false, true}, SCASE{2, true, false}})
    {
        // Each case gets new units, because some cases leave a store or a listed talker behind
        // that would otherwise count in the next one.
        HUNIT hPlayer = Player();
        HUNIT hOther = Player();
        HUNIT hNpc = Npc();
        if (tCase.bOtherTalker)
        {
            Start(hOther, hNpc);
        }
        Start(hPlayer, hNpc);
        // The steps build on each other: state 2 has to pass through 1, since SetDone is ignored
        // on a talk that is merely opened.
        if (tCase.nState >= 1)
        {
            MonsterAIInteractBegin(m_ptGame, hPlayer, hNpc, List(hNpc));
        }
        if (tCase.nState >= 2)
        {
            MonsterAIInteractSetDone(hNpc, hPlayer);
        }
        GiveStore(hPlayer, hNpc);
        MonsterAINpcInteractEnd(m_ptGame, hPlayer, hNpc, List(hNpc));
        EXPECT_FALSE(MonsterAIInteractContains(List(hNpc), hPlayer)) << tCase.nState;
        EXPECT_EQ(MonsterAIInteractCount(List(hNpc)), tCase.bOtherTalker ? 1 : 0);
        EXPECT_EQ(Partner(hPlayer), 0xFFFFFFFF) << "the player's record is cleared";
        EXPECT_EQ(HasStore(hPlayer, hNpc), !tCase.bStoreDropped) << tCase.nState << " " << tCase.bOtherTalker;
    }
}

TEST_F(MonsterAITest, ASecondStartAndRefusedStartsSendAndChangeNothing)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    HUNIT hNpc = Npc();
    Start(hPlayer, hNpc);
    SentIds(ptClient);
    // A player whose record names a partner is refused for that alone, as the Talking case below
    // shows. Clearing the record leaves the node in the list as the reason for refusal, and the
    // record staying empty shows that the second start wrote nothing.
    SUnitClearInteract(hPlayer);
    Start(hPlayer, hNpc);
    EXPECT_TRUE(SentIds(ptClient).empty()) << "already listed";
    EXPECT_EQ(MonsterAIInteractCount(List(hNpc)), 1);
    EXPECT_EQ(Partner(hPlayer), 0xFFFFFFFF);

    HUNIT hOtherNpc = Npc();
    enum class Refusal
    {
        Busy,
        Talking,
        DeadNpc,
        NoInteract,
    };
    // Each pass takes a new talker and NPC and breaks one condition, so a refusal can be put down
    // to that condition.
    for (Refusal eCase : {Refusal::Busy, Refusal::Talking, Refusal::DeadNpc, Refusal::NoInteract})
    {
        SCLIENT* ptOtherClient = nullptr;
        HUNIT hTalker = PlayerWithClient(&ptOtherClient);
        HUNIT hTarget = Npc();
        // This row lives for one pass of the loop, unlike m_tRow, which lasts as long as the
        // fixture. Only the NoInteract case edits through it.
        katest::ScopedRow<SMONSTERSTATS> tRow(
            const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_APOTHECARY)));
        switch (eCase)
        {
        case Refusal::Busy:
            UnitGetPlayerInfo(hTalker)->bBusy = 1;
            break;
        case Refusal::Talking:
            SUnitSetInteract(hTalker, UNIT_MONSTER, UnitGetId(hOtherNpc));
            break;
        case Refusal::DeadNpc:
            hTarget->nMode = MONMODE_DEAD;
            break;
        case Refusal::NoInteract:
            tRow->dwFlags &= ~(1u << MONSTATSFLAG_INTERACT);
            break;
        }
        Start(hTalker, hTarget);
        EXPECT_TRUE(SentIds(ptOtherClient).empty()) << static_cast<int>(eCase);
        EXPECT_EQ(MonsterAIInteractCount(List(hTarget)), 0) << static_cast<int>(eCase);
        UnitGetPlayerInfo(hTalker)->bBusy = 0;
        hTarget->nMode = MONMODE_NEUTRAL;
    }
}

TEST_F(MonsterAITest, QueriesWithoutAListOrWithoutANode)
{
    HUNIT hPlayer = Player();
    HUNIT hNpc = Npc();
    // An unlisted player counts as active, so this query cannot serve as a membership test;
    // MonsterAIInteractContains does that. A unit without a list gives false instead.
    EXPECT_TRUE(MonsterAIInteractIsActive(hNpc, hPlayer)) << "a player not in the list";
    EXPECT_FALSE(MonsterAIInteractAny(List(hNpc)));
    // The two units without a list are a null handle and a player, whose type data is not monster
    // data.
    for (HUNIT hNoList : {static_cast<HUNIT>(nullptr), Player()})
    {
        EXPECT_FALSE(MonsterAIInteractIsActive(hNoList, hPlayer));
        EXPECT_FALSE(MonsterAIInteractIsDone(hNoList, hPlayer));
        MonsterAIInteractSetDone(hNoList, hPlayer);
    }
    EXPECT_FALSE(MonsterAIInteractContains(nullptr, hPlayer));
    EXPECT_FALSE(MonsterAIInteractAny(nullptr));
    // Nothing is expected of these two calls but that they return: one has no list, the other a
    // list without the player.
    MonsterAIInteractRemove(m_ptGame, hPlayer, nullptr);
    MonsterAIInteractRemove(m_ptGame, hPlayer, List(hNpc));
}

TEST_F(MonsterAITest, ReleasingEndsEveryTalkAndTellsEachClient)
{
    SCLIENT* ptFirstClient = nullptr;
    SCLIENT* ptSecondClient = nullptr;
    HUNIT hFirst = PlayerWithClient(&ptFirstClient);
    HUNIT hSecond = PlayerWithClient(&ptSecondClient);
    HUNIT hNpc = Npc();
    Start(hFirst, hNpc);
    Start(hSecond, hNpc);
    // One talk is begun and has a store, the other is merely opened, so the release meets both
    // states.
    MonsterAIInteractBegin(m_ptGame, hSecond, hNpc, List(hNpc));
    GiveStore(hSecond, hNpc);
    SentIds(ptFirstClient);
    SentIds(ptSecondClient);
    // The callback captures nothing, so it can reach the vector only as a static. It is cleared
    // because a static keeps its contents if the test runs again in the same process.
    static std::vector<HUNIT> s_vReleased;
    s_vReleased.clear();
    MonsterAIReleaseInteractions(m_ptGame, hNpc, [](HUNIT hPlayer) { s_vReleased.push_back(hPlayer); });
    // New talks go to the front of the list, so the second player is released first.
    EXPECT_EQ(s_vReleased, (std::vector<HUNIT>{hSecond, hFirst})) << "newest first";
    EXPECT_FALSE(MonsterAIInteractAny(List(hNpc)));
    for (auto [hPlayer, ptClient] : {std::pair{hFirst, ptFirstClient}, std::pair{hSecond, ptSecondClient}})
    {
        EXPECT_EQ(SentIds(ptClient), std::vector<uint8_t>{SCMD_INTERACTEND});
        EXPECT_EQ(Partner(hPlayer), 0xFFFFFFFF);
    }
    EXPECT_TRUE(HasStore(hSecond, hNpc)) << "releasing keeps the stores";
}

// A node outlives its player's record (the record was cleared elsewhere):
// freeing the player still takes it out of the list, and the NPC never
// reaches the freed player afterwards.
TEST_F(MonsterAITest, APlayerFreedWhileStillListedIsNeverReachedAgain)
{
    HUNIT hGone = Player();
    HUNIT hStaying = Player();
    HUNIT hNpc = Npc();
    Start(hGone, hNpc);
    Start(hStaying, hNpc);
    // With the record cleared, the player no longer names the NPC, so freeing him has to find the
    // node some other way.
    SUnitClearInteract(hGone);
    SUnitFreeUnit(m_ptGame, hGone);
    EXPECT_TRUE(MonsterAIInteractContains(List(hNpc), hStaying));
    EXPECT_EQ(MonsterAIInteractCount(List(hNpc)), 1);
    static int s_nReleased = 0;
    s_nReleased = 0;
    // A node left behind would raise the count to 2 and hand the callback a freed player.
    MonsterAIReleaseInteractions(m_ptGame, hNpc, [](HUNIT) { ++s_nReleased; });
    EXPECT_EQ(s_nReleased, 1);
    EXPECT_FALSE(MonsterAIInteractAny(List(hNpc)));
}

TEST_F(MonsterAITest, FreeingTheNpcLeavesThePlayersRecords)
{
    HUNIT hPlayer = Player();
    HUNIT hNpc = Npc();
    Start(hPlayer, hNpc);
    // The id is read before the NPC is freed. The player's record keeps it afterwards, so whoever
    // follows the record must expect that no such unit exists.
    const uint32_t dwNpcId = UnitGetId(hNpc);
    SUnitFreeUnit(m_ptGame, hNpc);
    EXPECT_EQ(Partner(hPlayer), dwNpcId);
}

TEST_F(MonsterAITest, APendingCommandNeedsSwitchAiAndACommandBelowFive)
{
    HUNIT hNpc = Npc();
    m_tRow->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    // Sets a known command for the refusals to leave alone. They pass 5 as argument, so even a
    // partial overwrite of the 77 would show.
    ASSERT_TRUE(MonsterAISetCommand(hNpc, 1, 77));
    struct SCASE
    {
        bool bSwitchAi;
        int32_t nCommand;
    };
    // 5 is the first command past the upper end and -1 lies below the lower one, both with the
    // flag set. 3 is in range, so there only the missing flag can refuse it.
    for (const SCASE& tCase : {SCASE{true, 5}, SCASE{true, -1}, SCASE{false, 3}})
    {
        m_tRow->dwFlags = tCase.bSwitchAi ? m_tRow->dwFlags | 1u << MONSTATSFLAG_SWITCHAI
                                          : m_tRow->dwFlags & ~(1u << MONSTATSFLAG_SWITCHAI);
        EXPECT_FALSE(MonsterAISetCommand(hNpc, tCase.nCommand, 5)) << tCase.nCommand;
        EXPECT_EQ(MonsterAIGetCommand(hNpc), 1);
        EXPECT_EQ(MonsterAIGetCommandArg(hNpc), 77);
    }
    // The last case left the switch flag off, so clearing has to work without it. It resets the
    // argument along with the command.
    MonsterAIClearCommand(hNpc);
    EXPECT_EQ(MonsterAIGetCommand(hNpc), 0);
    EXPECT_EQ(MonsterAIGetCommandArg(hNpc), 0);
    HUNIT hPlayer = Player();
    // A unit that is not a monster refuses a command and reads as having none.
    EXPECT_FALSE(MonsterAISetCommand(hPlayer, 1, 1));
    EXPECT_EQ(MonsterAIGetCommand(hPlayer), 0);
}

} // namespace
