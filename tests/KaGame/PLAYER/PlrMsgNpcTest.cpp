// Client commands to town characters: talking within reach, the store,
// identify, hire, heal and resurrect commands reaching their services, an NPC
// the player is not talking to refused, and the identification of a bought
// item.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/NpcFixture.h"

namespace
{

// Each test acts as one client: SetUp makes m_hPlayer with its client, Send builds a raw message
// and hands it to PlayerMsgDispatch as that player, and the checks read the return code and the
// state left behind.
class PlrMsgNpcTest : public katest::NpcFixture
{
protected:
    void SetUp() override
    {
        NpcFixture::SetUp();
        // Command 98 returns 3 while this flag is 0, so the tests start with it set, and the
        // resurrection test clears it for itself.
        m_ptGame->dwExpansion = 1;
        m_hPlayer = Hero(&m_ptClient);
    }

    // A message of the size with 32-bit fields at their offsets.
    int32_t Send(uint8_t bCmd, int32_t nSize, std::initializer_list<std::pair<int32_t, uint32_t>> tFields)
    {
        // The buffer starts zeroed, so a field the caller leaves out is sent as 0. Each offset
        // plus 4 must stay within nSize: a 9-byte message with an id at offset 5 fills bytes 5 to
        // 8 exactly.
        std::vector<uint8_t> vMessage(static_cast<size_t>(nSize));
        vMessage[0] = bCmd;
        for (const auto& [nOffset, dwValue] : tFields)
        {
            SCmdPutDword(vMessage.data(), nOffset, dwValue);
        }
        return PlayerMsgDispatch(m_ptGame, m_hPlayer, vMessage.data(), nSize);
    }

    // Moves a unit to nDx subtiles east of the player on the same row by writing its path
    // coordinates directly, so no walking or frame processing is needed.
    void PutAt(HUNIT hUnit, int32_t nDx)
    {
        const int32_t nX = UnitGetPosX(m_hPlayer) + nDx;
        const int32_t nY = UnitGetPosY(m_hPlayer);
        // Positions are 16.16 fixed point, and 0x8000 adds half a subtile: x = 100 becomes
        // 0x00648000, the middle of subtile 100. The target is set to the same subtile so that the
        // path does not keep an older destination.
        PathSetFixedX(hUnit->hPath, static_cast<uint32_t>(nX) << 16 | 0x8000);
        PathSetFixedY(hUnit->hPath, static_cast<uint32_t>(nY) << 16 | 0x8000);
        PathSetTargetPos(hUnit->hPath, nX, nY);
    }

    HUNIT m_hPlayer = nullptr;
    SCLIENT* m_ptClient = nullptr;
};

TEST_F(PlrMsgNpcTest, TalkBeginsWithinTenAndEndsAtAnyDistanceInTheAct)
{
    // The limit is inclusive: 11 subtiles away gives 1 and 10 gives 0.
    for (const auto& [nDx, nResult] : {std::pair{11, 1}, std::pair{10, 0}})
    {
        SCOPED_TRACE(nDx);
        HUNIT hNpc = Npc(MONSTER_TOWN_SMITH, nullptr);
        // Puts the player on the NPC's interact list before command 47 arrives. The entry is there
        // in both rounds, so the distance alone decides whether it becomes active.
        MonsterAINpcInteractStart(m_ptGame, m_hPlayer, hNpc, hNpc->uTypeData.ptMonsterData->pptInteractList,
                                  0);
        PutAt(hNpc, nDx);
        EXPECT_EQ(Send(47, 9, {{5, UnitGetId(hNpc)}}), nResult);
        EXPECT_EQ(MonsterAIInteractIsActive(hNpc, m_hPlayer) != 0, nResult == 0);
        // At 40 away, far beyond the reach for starting, command 48 still returns 0 and takes the
        // player off the list, even in the round whose talk was refused.
        PutAt(hNpc, 40);
        EXPECT_EQ(Send(48, 9, {{5, UnitGetId(hNpc)}}), 0);
        EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, m_hPlayer), nullptr);
        EXPECT_FALSE(MonsterAIInteractContains(hNpc->uTypeData.ptMonsterData->pptInteractList, m_hPlayer));
    }
    EXPECT_EQ(Send(47, 9, {{5, 0xDEAD}}), 1);
    EXPECT_EQ(Send(48, 9, {{5, 0xDEAD}}), 1);
    EXPECT_EQ(Send(56, 13, {{1, 1}, {5, 0xDEAD}}), 1);
}

TEST_F(PlrMsgNpcTest, StoreCommandsCarryTheirFieldsToTheStore)
{
    HUNIT hSmith = Npc(MONSTER_TOWN_SMITH, m_hPlayer);
    // The store's stock has to be set before the trade action opens it, since the offer is looked
    // up in that store afterwards.
    Template(MONSTER_TOWN_SMITH, {{{1, 1, 0, 0}, KaCode("cap "), 0}}, {});
    // The trade talk action opens the store; from 51 away it is out of reach.
    PutAt(hSmith, 51);
    EXPECT_EQ(Send(56, 13, {{1, 1}, {5, UnitGetId(hSmith)}}), 1);
    PutAt(hSmith, 3);
    ASSERT_EQ(Send(56, 13, {{1, 1}, {5, UnitGetId(hSmith)}}), 0);
    HUNIT hOffer = FindCode(Entry(MONSTER_TOWN_SMITH)->ptStore, "cap ");
    ASSERT_NE(hOffer, nullptr);
    // Reading the answers here clears those queued by opening the store, so the single answer
    // counted below belongs to the purchase.
    Answers(m_ptClient);
    SetGold(m_hPlayer, 100000);
    EXPECT_EQ(Send(50, 17, {{1, UnitGetId(hSmith)}, {5, UnitGetId(hOffer)}, {9, 0}, {13, 0}}), 0);
    ASSERT_EQ(Answers(m_ptClient).size(), 1u);
    EXPECT_LT(Gold(m_hPlayer), 100000);
    // The bought cap is searched for by code in the inventory, so the test does not depend on it
    // being the same unit as the store's offer.
    HUNIT hBought = FindCode(m_hPlayer->ptInventory, "cap ");
    ASSERT_NE(hBought, nullptr);
    const int32_t nAfterBuy = Gold(m_hPlayer);
    // The sale sends the item's current mode at offset 9, and offset 13 stays 0 from the zeroed
    // buffer.
    EXPECT_EQ(
        Send(51, 17,
             {{1, UnitGetId(hSmith)}, {5, UnitGetId(hBought)}, {9, static_cast<uint32_t>(hBought->nMode)}}),
        0);
    EXPECT_GT(Gold(m_hPlayer), nAfterBuy);
    EXPECT_EQ(FindCode(m_hPlayer->ptInventory, "cap "), nullptr);
}

// Each NPC command names its NPC; one the player is not talking to, or an id
// that is no monster, is refused by the service with nothing changed.
TEST_F(PlrMsgNpcTest, AnNpcThePlayerIsNotTalkingToIsRefused)
{
    struct Case
    {
        uint8_t bCmd;
        int32_t nSize;
        int32_t nClass;
    };
    // The size also selects the fields: 17-byte messages carry the NPC, the cap and two zeros,
    // while shorter ones carry only the NPC id, so command 54 sends 0 at offset 5.
    constexpr Case kCases[] = {{50, 17, MONSTER_TOWN_SMITH},   {51, 17, MONSTER_TOWN_SMITH},
                               {52, 5, MONSTER_OASIS_KEEPER},  {53, 17, MONSTER_TOWN_SMITH},
                               {54, 9, MONSTER_WATCH_CAPTAIN}, {57, 5, MONSTER_WATCH_CAPTAIN},
                               {98, 5, MONSTER_WATCH_CAPTAIN}};
    HUNIT hCap = InGrid(m_hPlayer, "cap");
    // An unidentified cap with durability 1 would show a wrongly granted identification or repair.
    ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 0);
    StatsSetUnitStat(hCap, STAT_DURABILITY, 1, 0);
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << "command " << static_cast<int>(tCase.bCmd));
        HUNIT hNpc = Npc(tCase.nClass, nullptr);
        // The player is talking to a different NPC, so the refusal has to come from comparing the
        // named NPC with the partner, not from the player having no partner at all.
        HUNIT hPartner = Npc(MONSTER_TRINKET_SELLER, m_hPlayer);
        ASSERT_NE(hPartner, nullptr);
        // The cap's id belongs to an existing unit that is an item, which covers the case of an id
        // that is no monster.
        for (const uint32_t dwNpcId : {UnitGetId(hNpc), UnitGetId(hCap)})
        {
            // Gold, stash gold and life are reset for each id. Life is one point with 8 fraction
            // bits, so healing would be visible.
            SetGold(m_hPlayer, 50000, 1000);
            StatsSetUnitStat(m_hPlayer, STAT_LIFE, 1 << 8, 0);
            const std::vector<HUNIT> vBefore = Items(m_hPlayer->ptInventory);
            const int32_t nResult = Send(
                tCase.bCmd, tCase.nSize,
                tCase.nSize == 17 ? std::initializer_list<std::pair<int32_t, uint32_t>>{{1, dwNpcId},
                                                                                        {5, UnitGetId(hCap)},
                                                                                        {9, 0},
                                                                                        {13, 0}}
                                  : std::initializer_list<std::pair<int32_t, uint32_t>>{{1, dwNpcId}});
            // The refusal code may differ between services; only 3, the code for a message
            // rejected as invalid, is ruled out.
            EXPECT_NE(nResult, 3);
            EXPECT_EQ(Gold(m_hPlayer), 50000);
            EXPECT_EQ(StatsGetUnitStat(m_hPlayer, STAT_STASH_GOLD, 0), 1000);
            EXPECT_EQ(StatsGetUnitStat(m_hPlayer, STAT_LIFE, 0), 1 << 8);
            EXPECT_EQ(Items(m_hPlayer->ptInventory), vBefore);
            EXPECT_EQ(ITEMSCheckItemFlag(hCap, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0);
            EXPECT_EQ(StatsGetUnitStat(hCap, STAT_DURABILITY, 0), 1);
            EXPECT_EQ(PlayerPetsGetFirstOfType(m_ptGame, m_hPlayer, PLAYER_PET_HIRELING, 1), nullptr);
        }
    }
}

TEST_F(PlrMsgNpcTest, OnlyTheItemAwaitingIdentificationIsIdentified)
{
    // Two caps of the same code, both unidentified, leave the unit id as the only thing that tells
    // them apart.
    HUNIT hBought = InGrid(m_hPlayer, "cap");
    HUNIT hOther = InGrid(m_hPlayer, "cap");
    for (HUNIT hItem : {hBought, hOther})
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 0);
    }
    UnitGetPlayerInfo(m_hPlayer)->dwIdentifyItemId = UnitGetId(hBought);
    // An id with no unit gives 2, an existing but wrong item gives 3. The right item is sent last,
    // so the test also shows that neither refusal uses up the pending id.
    EXPECT_EQ(Send(55, 5, {{1, 0xDEAD}}), 2);
    EXPECT_EQ(Send(55, 5, {{1, UnitGetId(hOther)}}), 3);
    EXPECT_TRUE(Logged("identify cheat detected for player"));
    EXPECT_EQ(ITEMSCheckItemFlag(hOther, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0);
    EXPECT_EQ(Send(55, 5, {{1, UnitGetId(hBought)}}), 0);
    EXPECT_NE(ITEMSCheckItemFlag(hBought, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0);
}

TEST_F(PlrMsgNpcTest, ResurrectionIsForExpansionGamesOnly)
{
    HUNIT hSeller = Npc(MONSTER_WATCH_CAPTAIN, m_hPlayer);
    // The NPC is already the player's partner and the same message is sent twice, so the change
    // from 3 to 0 comes from the expansion flag alone.
    m_ptGame->dwExpansion = 0;
    EXPECT_EQ(Send(98, 5, {{1, UnitGetId(hSeller)}}), 3);
    m_ptGame->dwExpansion = 1;
    EXPECT_EQ(Send(98, 5, {{1, UnitGetId(hSeller)}}), 0);
}

} // namespace
