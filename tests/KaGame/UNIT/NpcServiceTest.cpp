// Town services besides trade: hirelings, healing, identifying, improving an
// item, and a saved hireling restored.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/NpcFixture.h"

namespace
{

using katest::NpcAnswer;

// Drives the town services through the calls a player's commands reach, then checks the answer
// sent to the client, the gold taken and the state left behind. Most tests place an NPC with Npc,
// which also makes it the player's interaction partner, and the services refuse a player who deals
// with someone else. Offers, Hire and OnlyResult all empty the same command queue, so reading one
// kind of command discards the others. The last test mixes random commands from two players and
// checks after each that gold stays in bounds and no item is held twice.
class NpcServiceTest : public katest::NpcFixture
{
protected:
    void SetUp() override
    {
        // The base setup runs first, since the player is created in the game it prepares.
        NpcFixture::SetUp();
        m_hPlayer = Hero(&m_ptClient);
    }

    // The names the client was offered since the last look, and whether a
    // hire list began.
    std::vector<uint16_t> Offers(bool* pbListStarted = nullptr)
    {
        std::vector<uint16_t> vNames;
        bool bStarted = false;
        // This empties the whole queue, so a transaction answer waiting there is lost; a test that
        // needs both names and answers must read them in one pass.
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(m_ptClient, nullptr))
        {
            bStarted |= tCommand[0] == 0x4F;
            if (tCommand[0] == 0x4E && tCommand.size() == 7)
            {
                // The name id is in bytes 1 and 2, low byte first.
                vNames.push_back(static_cast<uint16_t>(tCommand[1] | tCommand[2] << 8));
            }
        }
        if (pbListStarted != nullptr)
        {
            *pbListStarted = bStarted;
        }
        return vNames;
    }
    std::vector<uint16_t> AskHireList(HUNIT hSeller)
    {
        // Names still queued from an earlier list would be returned along with the new ones.
        NpcSendHireList(m_ptGame, m_ptClient, hSeller, 0);
        return Offers();
    }
    // Hires and answers the one transaction answer.
    NpcAnswer Hire(HUNIT hSeller, uint16_t wName)
    {
        NpcHireHireling(m_ptGame, m_hPlayer, UnitGetId(hSeller), wName);
        // Any hire list sent along with the answer is dropped here, because Answers keeps just the
        // transaction answers.
        const std::vector<NpcAnswer> vAnswers = Answers(m_ptClient);
        EXPECT_EQ(vAnswers.size(), 1u);
        return vAnswers.empty() ? NpcAnswer{} : vAnswers[0];
    }
    uint8_t OnlyResult()
    {
        const std::vector<NpcAnswer> vAnswers = Answers(m_ptClient);
        EXPECT_EQ(vAnswers.size(), 1u);
        // 0xFF stands for no answer, so an empty list is not indexed.
        return vAnswers.empty() ? 0xFF : vAnswers[0].bResult;
    }

    HUNIT m_hPlayer = nullptr;
    SCLIENT* m_ptClient = nullptr;
};

TEST_F(NpcServiceTest, HiringTheLastNameOnOfferBuildsNewNames)
{
    HUNIT hSeller = Npc(MONSTER_WATCH_CAPTAIN, m_hPlayer);
    const std::vector<uint16_t> vFirst = AskHireList(hSeller);
    ASSERT_FALSE(vFirst.empty());
    EXPECT_LE(vFirst.size(), static_cast<size_t>(NPC_HIRE_OFFERS));
    for (size_t i = 0; i < vFirst.size(); ++i)
    {
        // The gold is reset each round, so earlier hires can't make a later one too expensive and
        // the check below measures this hire alone.
        SetGold(m_hPlayer, 100000);
        NpcHireHireling(m_ptGame, m_hPlayer, UnitGetId(hSeller), vFirst[i]);
        bool bListed = false;
        // The hire list goes out again before the answer.
        std::vector<NpcAnswer> vAnswers;
        const std::vector<uint16_t> vShown = [&]
        {
            std::vector<uint16_t> vNames;
            // Names and answers are collected in one pass, since a call to Offers would throw the
            // answer away.
            for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(m_ptClient, nullptr))
            {
                bListed |= tCommand[0] == 0x4F;
                if (tCommand[0] == 0x4E)
                {
                    vNames.push_back(static_cast<uint16_t>(tCommand[1] | tCommand[2] << 8));
                }
                if (tCommand[0] == 0x2A)
                {
                    // The id and gold fields stay zero because only the result is compared.
                    vAnswers.push_back({tCommand[1], tCommand[2], 0, 0});
                }
            }
            return vNames;
        }();
        ASSERT_EQ(vAnswers.size(), 1u) << i;
        EXPECT_EQ(vAnswers[0].bResult, NPCRESULT_HIRED) << i;
        EXPECT_TRUE(bListed);
        // Each hire takes its name off the list: with three names at first, the rounds show two,
        // one and none. The list start is still sent when no name is left.
        EXPECT_EQ(vShown.size(), vFirst.size() - i - 1) << i;
        EXPECT_LT(Gold(m_hPlayer), 100000);
        ASSERT_NE(PlayerPetGetFirstOfType(m_ptGame, m_hPlayer, 7, 1), nullptr);
    }
    // The next list offers the names again, with new offers.
    const std::vector<uint16_t> vNext = AskHireList(hSeller);
    // The last hire used up the offers, so asking again has to build a new set instead of sending
    // an empty list.
    EXPECT_FALSE(vNext.empty());
    EXPECT_LE(vNext.size(), static_cast<size_t>(NPC_HIRE_OFFERS));
}

TEST_F(NpcServiceTest, TheQuestGateOfTheFirstSellerEndsAtLevelEight)
{
    HUNIT hSeller = Npc(MONSTER_WATCH_CAPTAIN, m_hPlayer);
    const std::vector<uint16_t> vNames = AskHireList(hSeller);
    ASSERT_FALSE(vNames.empty());
    struct SCASE
    {
        int32_t nLevel;
        uint8_t bResult;
    };
    // Both cases use the same name. The refusal at level 7 leaves it on offer, which lets level 8
    // hire it without the quest being done.
    for (const SCASE& tCase : {SCASE{7, NPCRESULT_REQUIREMENT}, SCASE{8, NPCRESULT_HIRED}})
    {
        StatsSetUnitStat(m_hPlayer, STAT_LEVEL, tCase.nLevel, 0);
        SetGold(m_hPlayer, 50000);
        EXPECT_EQ(Hire(hSeller, vNames[0]).bResult, tCase.bResult) << tCase.nLevel;
        Offers();
    }
}

TEST_F(NpcServiceTest, AHirelingWithoutAPlaceCostsNothing)
{
    HUNIT hSeller = Npc(MONSTER_WATCH_CAPTAIN, m_hPlayer);
    const std::vector<uint16_t> vNames = AskHireList(hSeller);
    ASSERT_FALSE(vNames.empty());
    SetGold(m_hPlayer, 50000);
    int32_t anX[2];
    int32_t anY[2];
    // Index 0 holds the seller's position and index 1 the player's. With both out of their rooms
    // there is nowhere to put the hireling.
    const HROOM hSellerRoom = Leave(hSeller, &anX[0], &anY[0]);
    const HROOM hPlayerRoom = Leave(m_hPlayer, &anX[1], &anY[1]);
    EXPECT_EQ(Hire(hSeller, vNames[0]).bResult, NPCRESULT_NO_PLACE);
    EXPECT_EQ(Gold(m_hPlayer), 50000);
    EXPECT_EQ(PlayerPetGetFirstOfType(m_ptGame, m_hPlayer, 7, 1), nullptr);
    // Both units go back to their saved rooms and positions, so the second attempt differs from
    // the first only in having a place.
    Reenter(hSeller, hSellerRoom, anX[0], anY[0]);
    Reenter(m_hPlayer, hPlayerRoom, anX[1], anY[1]);
    // The name is still on offer.
    EXPECT_EQ(Hire(hSeller, vNames[0]).bResult, NPCRESULT_HIRED);
}

TEST_F(NpcServiceTest, RefusedServicesTakeNoGold)
{
    HUNIT hSeller = Npc(MONSTER_WATCH_CAPTAIN, m_hPlayer);
    const std::vector<uint16_t> vNames = AskHireList(hSeller);
    ASSERT_FALSE(vNames.empty());
    SetGold(m_hPlayer, 50000);
    // This hire supplies the living hireling that the resurrection below must refuse.
    ASSERT_EQ(Hire(hSeller, vNames[0]).bResult, NPCRESULT_HIRED);
    Offers();
    // The gold is noted after the paid hire and compared once at the end, so a charge by any of
    // the refused services would show.
    const int32_t nGold = Gold(m_hPlayer);

    // A living hireling needs no resurrection.
    NpcResurrectHireling(m_ptGame, m_hPlayer, UnitGetId(hSeller));
    EXPECT_EQ(OnlyResult(), NPCRESULT_REFUSED);

    // Full life, mana and stamina: nothing to heal.
    for (int32_t nStat : {STAT_LIFE, STAT_MANA, STAT_STAMINA})
    {
        // The maximum is the stat right after the current value and is written first, so the
        // current value doesn't stand above it. Both are 40 points in 256ths, or 10,240.
        StatsSetUnitStat(m_hPlayer, nStat + 1, 40 * 256, 0);
        StatsSetUnitStat(m_hPlayer, nStat, 40 * 256, 0);
    }
    // Poison alone does not count.
    SSTATLIST* ptPoison = StatsAllocList(m_hPlayer->hPool, 0, 0, UNIT_PLAYER, UnitGetId(m_hPlayer));
    StatsSetListState(ptPoison, STATE_POISONED);
    StatsAttachList(m_hPlayer, ptPoison, 1);
    NpcHealForGold(m_ptGame, m_hPlayer, UnitGetId(hSeller));
    EXPECT_EQ(OnlyResult(), NPCRESULT_NOTHING_TO_HEAL);
    // The same list is still attached, so the refused healing did not cure the poison either.
    EXPECT_EQ(StatsGetListByState(m_hPlayer, STATE_POISONED), ptPoison);

    // Nothing unidentified.
    HUNIT hIdentifier = Npc(MONSTER_OASIS_KEEPER, m_hPlayer);
    InGrid(m_hPlayer, "cap");
    NpcIdentifyItems(m_ptGame, m_hPlayer, UnitGetId(hIdentifier));
    // The cap from InGrid is already identified, so there is nothing to charge for.
    EXPECT_EQ(OnlyResult(), NPCRESULT_REFUSED);

    // Not the interaction partner.
    NpcHireHireling(m_ptGame, m_hPlayer, UnitGetId(hSeller), vNames.back());
    // Placing the identifier moved the interaction away from the seller, so the hire is refused
    // even though the seller is still there.
    EXPECT_EQ(OnlyResult(), NPCRESULT_REFUSED);
    EXPECT_EQ(Gold(m_hPlayer), nGold);
}

TEST_F(NpcServiceTest, PaidHealingRestoresLifeAndCuresPoison)
{
    HUNIT hSmith = Npc(MONSTER_TOWN_SMITH, m_hPlayer);
    StatsSetUnitStat(m_hPlayer, STAT_MAX_LIFE, 40 * 256, 0);
    StatsSetUnitStat(m_hPlayer, STAT_LIFE, 10 * 256, 0);
    SSTATLIST* ptPoison = StatsAllocList(m_hPlayer->hPool, 0, 0, UNIT_PLAYER, UnitGetId(m_hPlayer));
    StatsSetListState(ptPoison, STATE_POISONED);
    StatsAttachList(m_hPlayer, ptPoison, 1);
    // All the gold is in the stash, so the payment must be able to draw on it when the player
    // carries none.
    SetGold(m_hPlayer, 0, 50000);
    // The cost is read before healing, while life is still missing and the poison is attached; it
    // is at least 1.
    const int32_t nCost = std::max(UnitGetRestoreCost(m_hPlayer), 1);
    NpcHealForGold(m_ptGame, m_hPlayer, UnitGetId(hSmith));
    EXPECT_EQ(OnlyResult(), NPCRESULT_HEALED);
    EXPECT_EQ(StatsGetUnitStat(m_hPlayer, STAT_LIFE, 0), 40 * 256);
    EXPECT_EQ(StatsGetListByState(m_hPlayer, STATE_POISONED), nullptr);
    EXPECT_EQ(StatsGetUnitStat(m_hPlayer, STAT_STASH_GOLD, 0), 50000 - nCost);
}

TEST_F(NpcServiceTest, IdentifyingChargesPerItemAndIdentifiesThem)
{
    HUNIT hIdentifier = Npc(MONSTER_OASIS_KEEPER, m_hPlayer);
    HUNIT hCap = InGrid(m_hPlayer, "cap");
    // The item comes identified, so the flag is cleared to give the service one item to work on.
    ITEMSSetItemFlag(hCap, ITEMFLAG_IDENTIFIED, 0);
    SetGold(m_hPlayer, 150);
    NpcIdentifyItems(m_ptGame, m_hPlayer, UnitGetId(hIdentifier));
    EXPECT_EQ(OnlyResult(), NPCRESULT_IDENTIFIED);
    // One item costs 100 of the 150 gold.
    EXPECT_EQ(Gold(m_hPlayer), 50);
    EXPECT_NE(ITEMSCheckItemFlag(hCap, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__), 0u);
}

TEST_F(NpcServiceTest, AnImprovedItemGoesToTheFloorWhenTheInventoryIsFull)
{
    HUNIT hSmith = Npc(MONSTER_TOWN_SMITH, m_hPlayer);
    // Flag 1 of quest 3 is the right to one improvement; without it the smith refuses.
    SetQuestFlag(m_hPlayer, 3, 1);
    // With no free cell, the improved item can't go into the inventory.
    FillGrid(m_hPlayer);
    HUNIT hCursor = OnCursor(m_hPlayer, "cap");
    EXPECT_EQ(NpcProcessTalkAction(m_ptGame, m_hPlayer, 0, UnitGetId(hSmith), UnitGetId(hCursor)), 0);
    EXPECT_EQ(INVENTORYGetCursorItem(m_hPlayer->ptInventory), nullptr);
    int32_t nRareOnFloor = 0;
    for (HUNIT hItem : AllItems())
    {
        // The conditional covers the whole test, so an item adds 1 only when it is both on the
        // ground and of quality 6.
        nRareOnFloor += UnitGetMode(hItem) == ITEM_MODE_ONGROUND && ITEMSGetItemQuality(hItem) == 6 ? 1 : 0;
    }
    EXPECT_EQ(nRareOnFloor, 1);
    // The cursor item must be the one named, else nothing happens.
    HUNIT hOther = OnCursor(m_hPlayer, "cap");
    // A wrong item id returns 3. A used-up reward returns 0, as the next test shows, so 3 means
    // the id was the reason.
    EXPECT_EQ(NpcProcessTalkAction(m_ptGame, m_hPlayer, 0, UnitGetId(hSmith), UnitGetId(hOther) + 1), 3);
    EXPECT_EQ(INVENTORYGetCursorItem(m_hPlayer->ptInventory), hOther);
}

TEST_F(NpcServiceTest, TheSmithImprovesOneItemPerQuestReward)
{
    HUNIT hSmith = Npc(MONSTER_TOWN_SMITH, m_hPlayer);
    SetQuestFlag(m_hPlayer, 3, 1);
    const auto fnRares = [&]
    {
        int32_t nRares = 0;
        // Rare items are counted over the whole game, so the test doesn't depend on the improved
        // item keeping its unit id.
        for (HUNIT hItem : AllItems())
        {
            nRares += ITEMSGetItemQuality(hItem) == 6 ? 1 : 0;
        }
        return nRares;
    };
    HUNIT hFirst = OnCursor(m_hPlayer, "cap");
    EXPECT_EQ(NpcProcessTalkAction(m_ptGame, m_hPlayer, 0, UnitGetId(hSmith), UnitGetId(hFirst)), 0);
    EXPECT_EQ(fnRares(), 1);
    SQUESTRECORD* hRecord = UnitGetPlayerInfo(m_hPlayer)->ptQuestRecord[m_ptGame->bDifficulty];
    // The service turns the right into a record of its use: flag 0 is set and flag 1 is cleared.
    EXPECT_NE(QuestRecordGetFlag(hRecord, 3, 0), 0);
    EXPECT_EQ(QuestRecordGetFlag(hRecord, 3, 1), 0);

    HUNIT hSecond = OnCursor(m_hPlayer, "cap");
    const int32_t nQuality = ITEMSGetItemQuality(hSecond);
    // The refused call returns 0 just like the successful one, so the rare count and the item's
    // quality have to tell them apart.
    EXPECT_EQ(NpcProcessTalkAction(m_ptGame, m_hPlayer, 0, UnitGetId(hSmith), UnitGetId(hSecond)), 0);
    EXPECT_EQ(fnRares(), 1) << "the reward was used: the second improve is refused";
    EXPECT_EQ(ITEMSGetItemQuality(hSecond), nQuality);
}

// The socket (511) and naming (512) services of the act-5 quest rewards
// serve once: the service takes the reward's right away.
TEST_F(NpcServiceTest, TheSocketAndNamingServicesServeOncePerQuestReward)
{
    constexpr uint8_t kServiceDone = 6;
    constexpr uint8_t kServiceRefused = 7;
    // The service's answer: the last object event (0x58) sent, its result.
    const auto fnAnswer = [&]
    {
        uint8_t bResult = 0xFF;
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(m_ptClient, nullptr))
        {
            // The result is byte 5, so shorter commands are skipped; the last match wins, and 0xFF
            // remains when there is none.
            bResult = tCommand[0] == 0x58 && tCommand.size() > 5 ? tCommand[5] : bResult;
        }
        return bResult;
    };
    struct Case
    {
        int32_t nNpc;
        int32_t nIndex;
        const char* szItem;
    };
    for (const Case& tCase : {Case{511, 35, "cap"}, Case{512, 38, "cap"}})
    {
        HUNIT hNpc = Npc(tCase.nNpc, m_hPlayer);
        // Each service has its own quest index, and flag 1 grants the right, as with the smith.
        SetQuestFlag(m_hPlayer, tCase.nIndex, 1);
        HUNIT hFirst = OnCursor(m_hPlayer, tCase.szItem);
        EXPECT_EQ(NpcProcessTalkAction(m_ptGame, m_hPlayer, 0, UnitGetId(hNpc), UnitGetId(hFirst)), 0);
        EXPECT_EQ(fnAnswer(), kServiceDone) << tCase.nNpc;
        SQUESTRECORD* hRecord = UnitGetPlayerInfo(m_hPlayer)->ptQuestRecord[m_ptGame->bDifficulty];
        EXPECT_NE(QuestRecordGetFlag(hRecord, tCase.nIndex, 0), 0);
        EXPECT_EQ(QuestRecordGetFlag(hRecord, tCase.nIndex, 1), 0);

        HUNIT hSecond = OnCursor(m_hPlayer, tCase.szItem);
        EXPECT_EQ(NpcProcessTalkAction(m_ptGame, m_hPlayer, 0, UnitGetId(hNpc), UnitGetId(hSecond)), 0);
        EXPECT_EQ(fnAnswer(), kServiceRefused) << tCase.nNpc << ": the second service is refused";
        // The refused item is still on the cursor and must go before the next case puts its own
        // item there.
        ITEMSDestroyCursorItem(m_ptGame, m_hPlayer, INVENTORYGetCursorItem(m_hPlayer->ptInventory));
    }
}

TEST_F(NpcServiceTest, ASavedHirelingWithAnUnknownIdIsDroppedAndReported)
{
    // Clearing the log first means the message found below came from this call.
    m_vLog.clear();
    EXPECT_EQ(NpcCreateHireling(m_ptGame, m_hPlayer, 0, 1234, 250, 0, 0), nullptr);
    EXPECT_TRUE(Logged("[NpcCreateHireling]"));
    EXPECT_EQ(PlayerPetGetFirstOfType(m_ptGame, m_hPlayer, 7, 1), nullptr);
}

} // namespace

namespace
{

// Seeded random trade and service commands from two players, hostile ids,
// modes and items mixed in.
class NpcPropertyTest : public katest::NpcFixture
{
};

TEST_F(NpcPropertyTest, RandomCommandsKeepGoldItemsAndAnswersSound)
{
    SCLIENT* aptClients[2] = {};
    HUNIT ahPlayers[2] = {Hero(&aptClients[0]), Hero(&aptClients[1], 1)};
    // The store gets 3 to 5 of the first item and 1 or 2 of the second, none of them magic, plus
    // two codes in unlimited supply.
    Template(MONSTER_TOWN_SMITH, {{{3, 5, 0, 0}, KaCode("cap "), 0}, {{1, 2, 0, 0}, KaCode("qui "), 0}},
             {KaCode("hp1 "), KaCode("tsc ")});
    // No player is passed, so no interaction is set here; the loop chooses a partner for each
    // step.
    const HUNIT ahNpcs[] = {Npc(MONSTER_TOWN_SMITH, nullptr), Npc(MONSTER_TRINKET_SELLER, nullptr),
                            Npc(MONSTER_WATCH_CAPTAIN, nullptr), Npc(MONSTER_OASIS_KEEPER, nullptr)};
    // The seed is fixed, so a failure repeats at the same step number.
    uint32_t dwState = 20261215;
    const auto fnRandom = [&](uint32_t dwRange)
    {
        dwState = dwState * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so the lowest eight are dropped. The
        // result runs from 0 to dwRange - 1, and dwRange must not be 0.
        return (dwState >> 8) % dwRange;
    };
    for (HUNIT hPlayer : ahPlayers)
    {
        SetGold(hPlayer, 40000, 20000);
        InGrid(hPlayer, "qui");
        InGrid(hPlayer, "cap");
    }
    const auto fnPickItem = [&](SINVENTORY* ptInventory) -> uint32_t
    {
        const std::vector<HUNIT> vItems = Items(ptInventory);
        // One pick in eight, or any pick from an empty inventory, is a bare number below 400 that
        // may name some other unit or none.
        if (vItems.empty() || fnRandom(8) == 0)
        {
            return fnRandom(400);
        }
        return UnitGetId(vItems[fnRandom(static_cast<uint32_t>(vItems.size()))]);
    };
    for (int nStep = 0; nStep < 400; ++nStep)
    {
        const int nWho = static_cast<int>(fnRandom(2));
        HUNIT hPlayer = ahPlayers[nWho];
        HUNIT hNpc = ahNpcs[fnRandom(4)];
        SUnitClearInteract(hPlayer);
        // One step in ten leaves the player without a partner, and one in twelve below draws the
        // NPC id at random.
        if (fnRandom(10) != 0)
        {
            SUnitSetInteract(hPlayer, UNIT_MONSTER, UnitGetId(hNpc));
        }
        const uint32_t dwNpc = fnRandom(12) == 0 ? fnRandom(100) : UnitGetId(hNpc);
        if (fnRandom(6) == 0)
        {
            NpcProcessTalkAction(m_ptGame, hPlayer, 1 + static_cast<int32_t>(fnRandom(3)), dwNpc, 0);
        }
        // The gold is noted after the talk and before the command, so the comparison below covers
        // the command alone.
        const int32_t nCarried = Gold(hPlayer);
        const int32_t nStash = StatsGetUnitStat(hPlayer, STAT_STASH_GOLD, 0);
        const uint32_t dwCommand = fnRandom(8);
        SINVENTORY* ptStore = Entry(UnitGetClass(hNpc))->ptStore;
        switch (dwCommand)
        {
        case 0:
        {
            SINVENTORY* ptOffers = ProxyGetPlayerStore(m_ptGame, hPlayer, hNpc);
            const uint32_t dwMode = fnRandom(4);
            // Mode 2 picks from the player's own store at this NPC if there is one; the other
            // modes pick from the common store.
            NpcBuyItem(m_ptGame, hPlayer, dwNpc, fnPickItem(dwMode == 2 && ptOffers ? ptOffers : ptStore), 0,
                       dwMode, static_cast<int32_t>(fnRandom(1000)), fnRandom(2));
            break;
        }
        case 1:
        {
            const uint32_t dwItem = fnPickItem(hPlayer->ptInventory);
            HUNIT hItem = SUnitFindUnit(m_ptGame, UNIT_ITEM, dwItem);
            // Four times in five the mode matches the item; otherwise it is a random value from 0
            // to 7 that may contradict it.
            const uint16_t wMode = hItem != nullptr && fnRandom(5) != 0
                                       ? static_cast<uint16_t>(UnitGetMode(hItem))
                                       : static_cast<uint16_t>(fnRandom(8));
            NpcSellItem(m_ptGame, hPlayer, SNPCSELL{dwNpc, dwItem, wMode, 0});
            break;
        }
        case 2:
        {
            // A durability of 0 to 3 gives the repair something to do. The inventory check is
            // needed because the picked id may belong to an item held elsewhere.
            if (HUNIT hItem = SUnitFindUnit(m_ptGame, UNIT_ITEM, fnPickItem(hPlayer->ptInventory));
                hItem != nullptr && ITEMSIsInInventory(hPlayer, hItem, nullptr))
            {
                StatsSetUnitStat(hItem, STAT_DURABILITY, static_cast<int32_t>(fnRandom(4)), 0);
            }
            NpcRepairItem(m_ptGame, hPlayer, dwNpc, fnPickItem(hPlayer->ptInventory), 0,
                          fnRandom(3) == 0 ? -1 : 0);
            break;
        }
        case 3:
            NpcHealForGold(m_ptGame, hPlayer, dwNpc);
            break;
        case 4:
            NpcIdentifyItems(m_ptGame, hPlayer, dwNpc);
            break;
        case 5:
        {
            // The name list can be null until it is built, so the hire then uses a random 16-bit
            // name.
            const SNPCHIRENAME* ptNames = Entry(MONSTER_WATCH_CAPTAIN)->ptHireNames;
            const int32_t nName = ptNames != nullptr && fnRandom(3) != 0
                                      ? ptNames[fnRandom(4)].wNameId
                                      : static_cast<int32_t>(fnRandom(0x10000));
            NpcHireHireling(m_ptGame, hPlayer, dwNpc, nName);
            break;
        }
        case 6:
            NpcResurrectHireling(m_ptGame, hPlayer, dwNpc);
            break;
        default:
            SetGold(hPlayer, static_cast<int32_t>(fnRandom(60000)), static_cast<int32_t>(fnRandom(3000)));
            // No command ran, so the loop goes straight to the next step, and the new gold becomes
            // its starting point.
            continue;
        }
        const std::vector<NpcAnswer> vAnswers = Answers(aptClients[nWho]);
        // The other client's queue is emptied too, so old answers don't count against its next
        // command.
        Answers(aptClients[1 - nWho]);
        ASSERT_LE(vAnswers.size(), 1u) << nStep;
        for (HUNIT hEach : ahPlayers)
        {
            ASSERT_GE(Gold(hEach), 0);
            ASSERT_LE(Gold(hEach), UnitGetInventoryGoldLimit(hEach));
            ASSERT_GE(StatsGetUnitStat(hEach, STAT_STASH_GOLD, 0), 0);
            ASSERT_LE(StatsGetUnitStat(hEach, STAT_STASH_GOLD, 0), UnitGetStashGoldLimit(hEach));
        }
        // A refusal, or no answer, takes and gives nothing.
        const bool bDone = !vAnswers.empty() && (vAnswers[0].bResult <= NPCRESULT_HEALED);
        // This relies on the order of the result codes: those up to NPCRESULT_HEALED are completed
        // deals.
        if (!bDone)
        {
            ASSERT_EQ(Gold(hPlayer), nCarried) << nStep << " command " << dwCommand;
            ASSERT_EQ(StatsGetUnitStat(hPlayer, STAT_STASH_GOLD, 0), nStash) << nStep;
        }
        else
        {
            // The answer reports the carried gold after the deal, not the amount paid.
            ASSERT_EQ(vAnswers[0].dwGold, static_cast<uint32_t>(Gold(hPlayer)));
        }
        // No item is held twice.
        std::vector<HUNIT> vHeld;
        for (HUNIT hEach : ahPlayers)
        {
            for (HUNIT hItem : Items(hEach->ptInventory))
            {
                vHeld.push_back(hItem);
            }
        }
        for (HUNIT hNpcEach : ahNpcs)
        {
            SNPCPROXY* ptEntry = Entry(UnitGetClass(hNpcEach));
            for (HUNIT hItem : Items(ptEntry->ptStore))
            {
                vHeld.push_back(hItem);
            }
            // Besides its common store, an NPC keeps a list of stores for single players; both
            // kinds must be searched for duplicates.
            for (SNPCPLAYERSTORE* ptNode = ptEntry->ptPlayerStores; ptNode != nullptr;
                 ptNode = ptNode->ptNext)
            {
                for (HUNIT hItem : Items(ptNode->ptInventory))
                {
                    vHeld.push_back(hItem);
                }
            }
        }
        // Sorting puts equal handles side by side, so adjacent_find returns the end only when
        // every item has a single holder.
        std::sort(vHeld.begin(), vHeld.end());
        ASSERT_EQ(std::adjacent_find(vHeld.begin(), vHeld.end()), vHeld.end()) << nStep;
    }
}

} // namespace
