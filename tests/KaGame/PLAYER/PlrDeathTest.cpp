// A player's death: the corpse and what it takes, the corpse limit, dying
// through the event wheel with the notice, a disguise, and taking a corpse
// back. Belongings are tracked by their item seeds: a death or a loot may
// move them but never lose or double one, and gold is counted with its
// piles.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <tuple>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "PlayerFixture.h"
#include "support/ItemUnits.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrDeathTestLocal
{

namespace
{

// Body locations as the inventory calls take them. Other tests in this file write the same numbers
// out, along with 5 for the other hand and 6 and 7 for the two rings.
constexpr int32_t kRightHand = 4;
constexpr int32_t kHead = 1;
constexpr uint32_t kFreeAfterUpdate = 0x1;
constexpr uint16_t kClientDead = 0x8;

using Belonging = std::tuple<int32_t, uint32_t, int32_t>; // row, unit seed, quality

// The tests take a snapshot with Belongings, let a player die or loot, and compare it with a
// second one. The item helpers write the inventory, the item's mode and its location directly,
// without the game's equip rules, so a test can set up any state it needs.
class PlrDeathTest : public katest::PlayerFixture
{
protected:
    // A player in the game with an inventory.
    HUNIT Named(const char* szName, SCLIENT** pptClient = nullptr)
    {
        HUNIT hPlayer = PlayerInGame(szName, pptClient);
        // Worn items, the cursor item and the list of corpses all hang on this inventory, so it
        // has to exist before any item helper or death is used.
        hPlayer->ptInventory = INVENTORYAlloc(m_ptGame->hMemPool, hPlayer);
        return hPlayer;
    }
    // Each item gets a seed of its own, which lets Belongings tell two items of the same code
    // apart. The first one has unit seed 101 and item seed 101 * 7919 = 799819. The check is an
    // EXPECT because gtest allows ASSERT only in functions that return nothing.
    HUNIT Item(const char* szCode)
    {
        SITEMCREATE tCreate{};
        tCreate.ptGame = m_ptGame;
        tCreate.nItemIndex = katest::ItemIndex(szCode);
        tCreate.nItemLevel = 5;
        tCreate.wUnitFlags = 1;
        tCreate.dwUnitSeed = ++m_dwSeed;
        tCreate.dwItemSeed = m_dwSeed * 7919u;
        HUNIT hItem = ITEMSCreateItem(m_ptGame, &tCreate, 1);
        EXPECT_NE(hItem, nullptr) << szCode;
        return hItem;
    }
    // The body slot, the item's own location and its mode must agree, so all three are set
    // together. A failed ASSERT leaves only this helper; the calling test goes on.
    void Wear(HUNIT hPlayer, const char* szCode, int32_t nBodyLoc)
    {
        HUNIT hItem = Item(szCode);
        ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hPlayer->ptInventory, hItem, nBodyLoc));
        ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(nBodyLoc));
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
        hItem->nMode = ITEM_MODE_INVBODY;
    }
    // Puts the item on the cursor whatever is there already, so callers make sure the cursor is
    // free. Mode and cursor slot have to change together.
    void Hold(HUNIT hPlayer, const char* szCode)
    {
        HUNIT hItem = Item(szCode);
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        hItem->nMode = ITEM_MODE_ONCURSOR;
    }
    // What a player has on: a full body (armour, helm, gloves, boots, belt,
    // weapon and shield) and a cursor item.
    void Dress(HUNIT hPlayer)
    {
        // Two worn items and one on the cursor. Both "hax" share their code, so only the seeds
        // show whether the worn and the held one each survived.
        Wear(hPlayer, "hax", kRightHand);
        Wear(hPlayer, "cap", kHead);
        Hold(hPlayer, "hax");
    }

    // Describes an item by its creation values and not by its handle, so an item that is made anew
    // with the same values still counts as the same belonging.
    Belonging Identity(HUNIT hItem) const
    {
        SITEMCREATE tParams{};
        ITEMSGetCreateParams(m_ptGame, &tParams, hItem);
        // A compact item is stored without its seed: its copy has none.
        const SITEMSTATS* ptRow = DataTablesGetItemStats(tParams.nItemIndex);
        const bool bCompact = ptRow != nullptr && ptRow->nCompactSave != 0;
        // Compact items of the same row and quality compare equal. For them a snapshot shows a
        // changed number, but not which one is gone.
        return {tParams.nItemIndex, bCompact ? 0 : tParams.dwUnitSeed, tParams.nQuality};
    }
    void AddHeld(SINVENTORY* ptInventory, std::vector<Belonging>* pvOut)
    {
        // A unit without an inventory adds nothing to the list.
        if (ptInventory == nullptr)
        {
            return;
        }
        auto fnAdd = [this, pvOut](HUNIT hItem)
        {
            // Items bearing this flag do not count as held, even while they are still linked into
            // the inventory.
            if (ITEMSDataTestCmdFlags(hItem, kFreeAfterUpdate) == 0)
            {
                pvOut->push_back(Identity(hItem));
            }
        };
        // The cursor item is asked for on its own, apart from the walk through the item list.
        if (HUNIT hCursor = INVENTORYGetCursorItem(ptInventory))
        {
            fnAdd(hCursor);
        }
        for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            fnAdd(hItem);
        }
    }
    // Every belonging held by the players and corpses or lying on the
    // ground (gold piles apart), and the gold of players and piles.
    std::vector<Belonging> Belongings(const std::vector<HUNIT>& vPlayers, int64_t* pnGold)
    {
        // Collects from three places: the players, their corpses and the ground, so an item may
        // move between them without changing the result. Only corpses listed by the given players
        // are found, so a test must pass each player whose corpses matter.
        std::vector<Belonging> vOut;
        *pnGold = 0;
        for (HUNIT hPlayer : vPlayers)
        {
            AddHeld(hPlayer->ptInventory, &vOut);
            *pnGold += StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
            for (SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(hPlayer->ptInventory); ptCorpse != nullptr;
                 ptCorpse = INVENTORYGetNextNode(ptCorpse))
            {
                // A listed corpse whose unit is gone is passed over, as in the corpse limit test,
                // which frees one by hand.
                if (HUNIT hCorpse = SUnitFindUnit(m_ptGame, UNIT_PLAYER, ptCorpse->dwUnitId))
                {
                    AddHeld(hCorpse->ptInventory, &vOut);
                }
            }
        }
        for (HROOM hRoom : m_vRooms)
        {
            for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
            {
                // Only items in ground mode count here; players, monsters and items in other modes
                // are skipped.
                if (UnitGetType(hUnit) != UNIT_ITEM || UnitGetMode(hUnit) != ITEM_MODE_ONGROUND)
                {
                    continue;
                }
                if (ITEMSGetType(hUnit) == ITEMTYPE_GOLD)
                {
                    *pnGold += StatsGetUnitStat(hUnit, STAT_GOLD, 0);
                }
                else
                {
                    vOut.push_back(Identity(hUnit));
                }
            }
        }
        // Sorting makes two snapshots comparable, since a death changes the order in which the
        // items are met.
        std::sort(vOut.begin(), vOut.end());
        return vOut;
    }
    // Takes all queued commands of the client and keeps those whose first byte is the wanted id.
    // The others are dropped, so a second call for another id will not find them.
    std::vector<katest::ServerCommand> Sent(SCLIENT* ptClient, uint8_t bId)
    {
        std::vector<katest::ServerCommand> vOut;
        for (katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient))
        {
            if (tCommand[0] == bId)
            {
                vOut.push_back(std::move(tCommand));
            }
        }
        return vOut;
    }

    // Raised before each use, so no item gets seed 0, the value Identity gives to compact items.
    uint32_t m_dwSeed = 100;
};

TEST_F(PlrDeathTest, TheCorpseTakesWornAndCursorItemsGoldAndPartOfTheExperience)
{
    // The corpse keeps three quarters of the recorded loss, rounded down: 1000 gives 750 and
    // 2147483647 gives 1610612735. Three times the last value does not fit 32 bits, so that row
    // catches a product formed too narrowly.
    struct Case
    {
        int32_t nLoss;
        int32_t nKept;
    } const tCases[] = {{1000, 750}, {2000000, 1500000}, {2147483647, 1610612735}};
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.nLoss);
        SCLIENT* ptClient = nullptr;
        HUNIT hPlayer = Named("Victim", &ptClient);
        Dress(hPlayer);
        StatsSetUnitStat(hPlayer, STAT_GOLD, 500, 0);
        ClientSetExpLoss(ptClient, tCase.nLoss);
        int64_t nGold = 0;
        // Units and piles of earlier rows are still there, so the check compares this tally with a
        // later one instead of expecting fixed amounts.
        const std::vector<Belonging> vBefore = Belongings({hPlayer}, &nGold);

        // Called without PlayerDeathGoldLoss before it, so no gold is lost and the whole 500 must
        // turn up as a pile.
        HUNIT hCorpse = PlayerModeCreateCorpse(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                               UnitGetRoom(hPlayer));
        ASSERT_NE(hCorpse, nullptr);
        EXPECT_NE(UnitGetId(hCorpse), UnitGetId(hPlayer));
        EXPECT_EQ(UnitGetMode(hCorpse), PMODE_DEAD);
        EXPECT_NE(StatsGetState(hCorpse, STATE_CORPSE), 0);
        // The link runs both ways: the corpse's inventory names the player as owner, and the
        // player's inventory lists the corpse.
        EXPECT_EQ(INVENTORYGetOwnerId(hCorpse->ptInventory), static_cast<int32_t>(UnitGetId(hPlayer)));
        EXPECT_EQ(INVENTORYGetCorpseCount(hPlayer->ptInventory), 1);
        // On a corpse this stat holds the experience that can be won back, not a total.
        EXPECT_EQ(StatsGetUnitStat(hCorpse, STAT_EXPERIENCE, 0), tCase.nKept);
        // The recorded loss is used up by the corpse, so a second death cannot hand out the same
        // experience again.
        EXPECT_EQ(ClientGetExpLoss(ptClient), 0);
        for (const int32_t nLoc : {kRightHand, kHead})
        {
            EXPECT_EQ(INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, nLoc), nullptr) << nLoc;
            HUNIT hWorn = INVENTORYGetBodyItemByLocation(hCorpse->ptInventory, nLoc);
            ASSERT_NE(hWorn, nullptr) << nLoc;
            // The items keep their body locations and their worn mode on the corpse; looting later
            // relies on knowing where each one was.
            EXPECT_EQ(UnitGetMode(hWorn), ITEM_MODE_INVBODY);
        }
        EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
        EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_GOLD, 0), 0) << "the gold lies as a pile";
        int64_t nGoldAfter = 0;
        EXPECT_EQ(Belongings({hPlayer}, &nGoldAfter), vBefore);
        EXPECT_EQ(nGoldAfter, nGold);
    }
}

TEST_F(PlrDeathTest, SixteenCorpsesAtMostThenEverythingDrops)
{
    HUNIT hPlayer = Named("Victim");
    // These corpses are made while the player has nothing, so the belongings added later belong to
    // the death beyond the limit alone.
    for (int32_t i = 0; i < 15; ++i)
    {
        ASSERT_NE(PlayerModeCreateCorpse(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                         UnitGetRoom(hPlayer)),
                  nullptr);
    }
    EXPECT_EQ(INVENTORYGetCorpseCount(hPlayer->ptInventory), 15);
    EXPECT_NE(PlayerModeCreateCorpse(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                     UnitGetRoom(hPlayer)),
              nullptr)
        << "a 16th";
    EXPECT_EQ(INVENTORYGetCorpseCount(hPlayer->ptInventory), 16);

    Dress(hPlayer);
    StatsSetUnitStat(hPlayer, STAT_GOLD, 300, 0);
    int64_t nGold = 0;
    const std::vector<Belonging> vBefore = Belongings({hPlayer}, &nGold);
    // A null result here means that no corpse was made, not that nothing happened: the player is
    // stripped all the same and the items and gold go to the ground.
    EXPECT_EQ(PlayerModeCreateCorpse(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                     UnitGetRoom(hPlayer)),
              nullptr);
    EXPECT_EQ(INVENTORYGetCorpseCount(hPlayer->ptInventory), 16);
    EXPECT_EQ(INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, kRightHand), nullptr);
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
    int64_t nGoldAfter = 0;
    EXPECT_EQ(Belongings({hPlayer}, &nGoldAfter), vBefore) << "on the floor, nothing lost";
    EXPECT_EQ(nGoldAfter, nGold);

    // A corpse that is gone is forgotten: room for one more.
    HUNIT hGone =
        SUnitFindUnit(m_ptGame, UNIT_PLAYER, INVENTORYGetFirstCorpse(hPlayer->ptInventory)->dwUnitId);
    // The node is read before the unit is freed, because the unit can be found only through the id
    // stored in it.
    ASSERT_NE(hGone, nullptr);
    // Only the unit is freed; the player's list is not touched here. The next death has to drop
    // the dead entry, and the count is 16 again: one out, one in.
    SUnitFreeUnit(m_ptGame, hGone);
    EXPECT_NE(PlayerModeCreateCorpse(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                     UnitGetRoom(hPlayer)),
              nullptr);
    EXPECT_EQ(INVENTORYGetCorpseCount(hPlayer->ptInventory), 16);
}

// Killed by another player's pet: the player dies through the wheel, every
// client hears who died by whose hand, and a corpse is left.
TEST_F(PlrDeathTest, DyingThroughTheWheelNamesThePetsOwner)
{
    SCLIENT* ptVictim = nullptr;
    SCLIENT* ptKiller = nullptr;
    HUNIT hPlayer = Named("Victim", &ptVictim);
    HUNIT hOwner = Named("Killer", &ptKiller);
    // A class set by hand, so the number found in the notice can only be the owner's.
    hOwner->nClass = 3;
    HUNIT hPet = Monster();
    AISetOwner(m_ptGame, hPet, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
    Dress(hPlayer);
    // Empties both queues of what joining the game has sent, so that only messages caused by the
    // death are counted.
    katest::TakeQueuedCommands(ptVictim);
    katest::TakeQueuedCommands(ptKiller);

    // The killer is passed as the pet's type and id. Finding the owner behind it is left to the
    // code under test.
    StartModeID(m_ptGame, hPlayer, nullptr, PMODE_DEATH, UNIT_MONSTER, UnitGetId(hPet), 0);
    EXPECT_EQ(UnitGetMode(hPlayer), PMODE_DEATH);
    // Starting the death mode sets life to 0 by itself; no damage was dealt before.
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_LIFE, 0), 0);
    EXPECT_NE(ClientTestFlags(ptVictim, kClientDead), 0);
    for (SCLIENT* ptClient : {ptVictim, ptKiller})
    {
        const std::vector<katest::ServerCommand> vNotices = Sent(ptClient, SCMD_SYSTEM_MESSAGE);
        ASSERT_EQ(vNotices.size(), 1u);
        const katest::ServerCommand& tNotice = vNotices[0];
        // Eight bytes of head and two name fields of 16 bytes each: 8 + 16 + 16 = 40. The victim's
        // name starts at 8 and the killer's at 0x18, which is 24.
        ASSERT_EQ(tNotice.size(), 40u);
        EXPECT_EQ(tNotice[1], 6);
        EXPECT_EQ(tNotice[2], 4);
        EXPECT_EQ(SCmdGetDword(tNotice.data(), 3), 3u) << "the owner's class";
        // The notice speaks of a player although the unit that struck was a monster: the pet has
        // been replaced by its owner throughout.
        EXPECT_EQ(tNotice[7], UNIT_PLAYER);
        EXPECT_STREQ(reinterpret_cast<const char*>(tNotice.data() + 8), "Victim");
        EXPECT_STREQ(reinterpret_cast<const char*>(tNotice.data() + 0x18), "Killer");
    }

    // The death mode queues an event for its end. The corpse is made when that event runs, not
    // when the player starts to die.
    const int32_t nEnd = EventGetUnitEventFrame(hPlayer, UNIT_EVENT_MODE_END);
    ASSERT_GT(nEnd, 0) << "the dying animation runs";
    ASSERT_EQ(SrvGetCallbacks(), nullptr);
    // Set by hand, so finding it cleared afterwards proves that the save step ran even though no
    // callback table is installed.
    hPlayer->dwFlags2 |= UNITFLAG2_SAVECHANGED;
    // Jumps straight to the frame of the event instead of stepping through the animation.
    // EventProcessEvents then runs what is due at that frame.
    m_ptGame->dwFrame = static_cast<uint32_t>(nEnd);
    EventProcessEvents(m_ptGame);
    EXPECT_EQ(UnitGetMode(hPlayer), PMODE_DEAD);
    EXPECT_EQ(hPlayer->dwFlags2 & UNITFLAG2_SAVECHANGED, 0u) << "saved without a host callback table";
    EXPECT_EQ(INVENTORYGetCorpseCount(hPlayer->ptInventory), 1);
    EXPECT_EQ(INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, kRightHand), nullptr);
}

TEST_F(PlrDeathTest, ADisguiseTakesTheBlow)
{
    // Which states count as a disguise comes from the loaded tables; with none listed there is
    // nothing to test.
    if (sgtDataTables.nDisguiseStates == 0 || sgtDataTables.pwDisguiseStates == nullptr)
    {
        GTEST_SKIP() << "the loaded states have no disguise";
    }
    HUNIT hPlayer = Named("Victim");
    StatsSetState(hPlayer, sgtDataTables.pwDisguiseStates[0], 1);
    ASSERT_TRUE(StatsIsDisguised(hPlayer));
    // The player is named as its own killer, so no second unit is needed. The disguise is spent by
    // the blow, and the player neither enters the death mode nor dies.
    StartModeID(m_ptGame, hPlayer, nullptr, PMODE_DEATH, UNIT_PLAYER, UnitGetId(hPlayer), 0);
    EXPECT_NE(UnitGetMode(hPlayer), PMODE_DEATH);
    EXPECT_FALSE(SUnitIsDead(hPlayer)) << "standing, alive";
    EXPECT_FALSE(StatsIsDisguised(hPlayer));
}

TEST_F(PlrDeathTest, TakingACorpseBack)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hOwner = Named("Owner", &ptClient);
    HUNIT hStranger = Named("Stranger");
    HUNIT hFriend = Named("Friend");
    // Three quarters of this loss, 1500, go onto the first corpse.
    ClientSetExpLoss(ptClient, 2000);
    auto fnCorpse = [&]()
    {
        return PlayerModeCreateCorpse(m_ptGame, hOwner, UnitGetPosX(hOwner), UnitGetPosY(hOwner),
                                      UnitGetRoom(hOwner));
    };
    HUNIT hCorpse = fnCorpse();
    ASSERT_NE(hCorpse, nullptr);
    const uint32_t dwCorpseId = UnitGetId(hCorpse);

    // A stranger gets nothing, and nothing changes.
    SPLAYERINTERACT tInteract{dwCorpseId, 0, m_ptGame};
    // Cleared first, so a 0 afterwards shows that a refused stranger is not even sent an event
    // code.
    hStranger->wEventCode = 0;
    PlayerMsgInteract(hStranger, UNIT_PLAYER, &tInteract);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_PLAYER, dwCorpseId), hCorpse);
    EXPECT_EQ(StatsGetUnitStat(hCorpse, STAT_EXPERIENCE, 0), 1500);
    EXPECT_EQ(hStranger->wEventCode, 0);

    // The owner gets the experience back; the empty corpse goes.
    const int32_t nExperience = StatsGetUnitStat(hOwner, STAT_EXPERIENCE, 0);
    PlayerMsgInteract(hOwner, UNIT_PLAYER, &tInteract);
    // The owner gets exactly what the corpse held, 1500 of the 2000 lost; the other 500 are gone
    // for good.
    EXPECT_EQ(StatsGetUnitStat(hOwner, STAT_EXPERIENCE, 0), nExperience + 1500);
    // A corpse left without items is freed and also leaves the owner's list, so its id no longer
    // finds a unit.
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_PLAYER, dwCorpseId), nullptr);
    EXPECT_EQ(INVENTORYGetCorpseCount(hOwner->ptInventory), 0);
    EXPECT_EQ(hOwner->wEventCode, 93);

    // A friend allowed by the owner takes one, without its experience.
    hCorpse = fnCorpse();
    // Setting the flag fails while the two players have no relation yet. In that case the relation
    // is made first and the flag is set again. It runs from the owner to the friend, because it is
    // the owner who gives leave.
    ASSERT_TRUE(PlayerListSetRelationFlag(m_ptGame, hOwner, hFriend, 0x1, 1) ||
                (PlayerListEnsureRelation(m_ptGame, hOwner, hFriend),
                 PlayerListSetRelationFlag(m_ptGame, hOwner, hFriend, 0x1, 1)));
    const int32_t nFriendExperience = StatsGetUnitStat(hFriend, STAT_EXPERIENCE, 0);
    // The request is reused with a new id: each corpse is a unit of its own.
    tInteract.dwUnitId = UnitGetId(hCorpse);
    PlayerMsgInteract(hFriend, UNIT_PLAYER, &tInteract);
    EXPECT_EQ(StatsGetUnitStat(hFriend, STAT_EXPERIENCE, 0), nFriendExperience);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_PLAYER, tInteract.dwUnitId), nullptr);

    // Worn items go back onto the body, the cursor item into the pack; a
    // looter holding a cursor item takes nothing: code 23.
    for (const int32_t nStat : {STAT_STRENGTH, STAT_DEXTERITY})
    {
        // High strength and dexterity, and the level below, let the owner meet the items' demands,
        // so they can go back onto the body instead of into the pack.
        StatsSetUnitStat(hOwner, nStat, 200, 0);
    }
    StatsSetUnitStat(hOwner, STAT_LEVEL, 50, 0);
    Dress(hOwner);
    hCorpse = fnCorpse();
    tInteract.dwUnitId = UnitGetId(hCorpse);
    int64_t nGold = 0;
    // Taken while the corpse holds the items and before the extra cap exists. The last check of
    // this test uses it again, once that cap has been freed.
    const std::vector<Belonging> vBefore = Belongings({hOwner}, &nGold);
    Hold(hOwner, "cap");
    const std::vector<Belonging> vHolding = Belongings({hOwner}, &nGold);
    PlayerMsgInteract(hOwner, UNIT_PLAYER, &tInteract);
    // A refusal must leave everything as it was: the corpse still exists, and the belongings match
    // the snapshot that includes the held cap.
    EXPECT_EQ(hOwner->wEventCode, 23);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_PLAYER, tInteract.dwUnitId), hCorpse);
    EXPECT_EQ(Belongings({hOwner}, &nGold), vHolding);
    HUNIT hCursor = INVENTORYGetCursorItem(hOwner->ptInventory);
    // The cursor slot is cleared before the item is freed, so the inventory is not left pointing
    // at a freed unit.
    INVENTORYSetCursorItem(hOwner->ptInventory, nullptr);
    SUnitFreeUnit(m_ptGame, hCursor);

    // The same request works now that the cursor is empty, so the held item was the only obstacle.
    PlayerMsgInteract(hOwner, UNIT_PLAYER, &tInteract);
    EXPECT_EQ(hOwner->wEventCode, 93);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_PLAYER, tInteract.dwUnitId), nullptr);
    EXPECT_NE(INVENTORYGetBodyItemByLocation(hOwner->ptInventory, kRightHand), nullptr);
    EXPECT_NE(INVENTORYGetBodyItemByLocation(hOwner->ptInventory, kHead), nullptr);
    // Two items were seen on the body just above. This check covers the third as well, the former
    // cursor item.
    EXPECT_EQ(Belongings({hOwner}, &nGold), vBefore);
}

// A looter whose pack is full and who may not wear the corpse's items gets
// none of them: they stay on the corpse where they were, code 23.
TEST_F(PlrDeathTest, ItemsThatDoNotFitStayOnTheCorpse)
{
    HUNIT hPlayer = Named("Owner");
    Dress(hPlayer);
    HUNIT hCorpse = PlayerModeCreateCorpse(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                           UnitGetRoom(hPlayer));
    ASSERT_NE(hCorpse, nullptr);
    HUNIT hWorn = INVENTORYGetBodyItemByLocation(hCorpse->ptInventory, kRightHand);
    ASSERT_NE(hWorn, nullptr);
    // Picks the layout of the pack, which depends on the unit and on whether the game is an
    // expansion game. Placing items needs it to know the size of the grid.
    const int32_t nRecord = UnitGetInventoryRecordIndex(hPlayer, 0, m_ptGame->dwExpansion != 0);
    // Fills the pack until a cap no longer fits. The 200 is only an upper bound that keeps the
    // loop finite; the cap that found no place is freed, as nobody holds it.
    for (int32_t i = 0; i < 200; ++i)
    {
        HUNIT hFiller = Item("cap");
        if (INVENTORYPlaceItemAutomatically(hPlayer->ptInventory, hFiller, nRecord, 0, 0) == 0)
        {
            SUnitFreeUnit(m_ptGame, hFiller);
            break;
        }
    }
    int64_t nGold = 0;
    // Taken after the filling, so the filler caps are part of what must stay unchanged.
    const std::vector<Belonging> vBefore = Belongings({hPlayer}, &nGold);
    SPLAYERINTERACT tInteract{UnitGetId(hCorpse), 0, m_ptGame};
    PlayerMsgInteract(hPlayer, UNIT_PLAYER, &tInteract);
    EXPECT_EQ(hPlayer->wEventCode, 23);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_PLAYER, UnitGetId(hCorpse)), hCorpse);
    // Compares handles: the very same unit must sit at its old location, so taking it off the
    // corpse and failing to place it has to be undone.
    EXPECT_EQ(INVENTORYGetBodyItemByLocation(hCorpse->ptInventory, kRightHand), hWorn) << "back where it was";
    EXPECT_EQ(Belongings({hPlayer}, &nGold), vBefore);
}

// Items taken back from a corpse work as picked-up items do: a charm in the
// pack adds its stats, a tome in the pack and a scroll in the belt grant
// their skills.
TEST_F(PlrDeathTest, TakenBackItemsTakeEffect)
{
    // Set before any item or layout is looked up, because both may depend on it.
    m_ptGame->dwExpansion = 1; // charms are expansion items
    HUNIT hPlayer = Named("Owner");
    for (const int32_t nStat : {STAT_STRENGTH, STAT_DEXTERITY, STAT_VITALITY})
    {
        StatsSetUnitStat(hPlayer, nStat, 200, 0);
    }
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 50, 0);
    // The player wears nothing yet, so the corpse starts empty and holds just what fnOnCorpse puts
    // there.
    HUNIT hCorpse = PlayerModeCreateCorpse(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                           UnitGetRoom(hPlayer));
    ASSERT_NE(hCorpse, nullptr);
    // A belt whose first column holds scrolls already (they count for
    // nothing here: they were put there directly).
    Wear(hPlayer, "lbl", INVBODYLOC_BELT);
    // A scroll of the same code in slot 0 gives the looted scroll a column to join, so it should
    // go to the belt and not into the pack.
    ASSERT_TRUE(INVENTORYPlaceItemInBeltSlot(hPlayer->ptInventory, Item("tsc"), 0));
    const int32_t nRecord = UnitGetInventoryRecordIndex(hCorpse, 0, 1);
    // Puts an identified item into the corpse's pack. Page and mode are set along with the place
    // in the grid, since a stored item needs all of them to agree.
    auto fnOnCorpse = [&](const char* szCode, int32_t nQuantity)
    {
        HUNIT hItem = Item(szCode);
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
        StatsSetUnitStat(hItem, STAT_QUANTITY, nQuantity, 0);
        EXPECT_TRUE(INVENTORYPlaceItemAutomatically(hCorpse->ptInventory, hItem, nRecord, 0, 0));
        ITEMSSetInvPage(hItem, 0);
        hItem->nMode = ITEM_MODE_STORED;
        return hItem;
    };
    HUNIT hCharm = fnOnCorpse("cm1", 0);
    StatsSetUnitStat(hCharm, STAT_VITALITY, 2, 0);
    // Read back instead of taking the 2 for granted, so the sum expected below uses what the charm
    // really gives.
    const int32_t nCharmVitality = StatsGetUnitStat(hCharm, STAT_VITALITY, 0);
    HUNIT hTome = fnOnCorpse("ibk", 6);
    HUNIT hScroll = fnOnCorpse("tsc", 1);
    // Calls the item part of looting directly. It returns true when everything could be taken, and
    // false when something stays on the corpse.
    EXPECT_TRUE(ITEMSTakeCorpseItems(m_ptGame, hPlayer, hCorpse));
    ASSERT_EQ(INVENTORYGetItemNodeKind(hScroll), INVNODE_BELT);
    BOOL bEnabled = 0;
    // The charm's stats are attached to the looter, so the vitality of 200 rises by the charm's
    // share.
    EXPECT_EQ(StatsGetAttachedToUnit(hCharm, &bEnabled), hPlayer);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_VITALITY, 0), 200 + nCharmVitality);
    struct Granted
    {
        HUNIT hItem;
        bool bTome;
        int32_t nCharges;
    };
    for (const Granted& tGranted : {Granted{hTome, true, 6}, Granted{hScroll, false, 1}})
    {
        // The item's suffix leads to a table row that names two skills, one for the tome and one
        // for the scroll, so the kind of item decides which is looked up.
        const SBOOKITEMMODS* ptBook = DataTablesGetBookMods(ITEMSGetMagicSuffix(tGranted.hItem, 0));
        ASSERT_NE(ptBook, nullptr);
        HSKILL hSkill = SkillsGetSkillByIdAndOwner(
            hPlayer, tGranted.bTome ? ptBook->nBookSkill : ptBook->nScrollSkill, 0xFFFFFFFFu);
        ASSERT_NE(hSkill, nullptr) << tGranted.bTome;
        // The charges equal the quantity of the looted item: 6 for the tome and 1 for the scroll.
        EXPECT_EQ(SkillsGetQuantity(hSkill), tGranted.nCharges);
    }
}

// Where a worn corpse item goes when its own spot on the looter is taken:
// a ring to the other hand's ring, a second one-handed weapon into the free
// hand for a class that wields two (4), else into the pack.
TEST_F(PlrDeathTest, WornItemsTakeThePairedSpotWhereTheyFit)
{
    // A row names the item's location at death and where it must be after the looting. In the ring
    // row location 6 is filled again, so the ring has to move to 7. In the weapon rows a second
    // "hax" goes to 4 and leaves 5 free; class 4 may use it, class 0 may not.
    struct Case
    {
        const char* szWhat;
        int32_t nClass;
        const char* szCode;
        int32_t nCorpseLoc;
        int32_t nExpectedLoc; // -1: in the pack
    } const tCases[] = {
        {"ring beside a ring", 0, "rin", 6, 7},
        {"second weapon, class 4", 4, "hax", 5, 5},
        {"second weapon, class 0", 0, "hax", 5, -1},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        HUNIT hPlayer = Named("Owner");
        // The class is set before anything is worn, since it decides about the second weapon and
        // may decide the pack layout.
        hPlayer->nClass = tCase.nClass;
        for (const int32_t nStat : {STAT_STRENGTH, STAT_DEXTERITY})
        {
            StatsSetUnitStat(hPlayer, nStat, 200, 0);
        }
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 50, 0);
        Wear(hPlayer, tCase.szCode, tCase.nCorpseLoc);
        HUNIT hCorpse = PlayerModeCreateCorpse(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                               UnitGetRoom(hPlayer));
        ASSERT_NE(hCorpse, nullptr);
        HUNIT hWorn = INVENTORYGetBodyItemByLocation(hCorpse->ptInventory, tCase.nCorpseLoc);
        ASSERT_NE(hWorn, nullptr);
        // The spot it had is taken now (by the same kind of item).
        Wear(hPlayer, tCase.szCode, tCase.nCorpseLoc == 5 ? 4 : tCase.nCorpseLoc);
        if (tCase.nCorpseLoc == 5)
        {
            Wear(hPlayer, "cap", 1);
        }
        EXPECT_TRUE(ITEMSTakeCorpseItems(m_ptGame, hPlayer, hCorpse));
        if (tCase.nExpectedLoc >= 0)
        {
            // The same handle must be found, so the item was moved and not made anew.
            EXPECT_EQ(INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, tCase.nExpectedLoc), hWorn);
        }
        else
        {
            // For class 0 the free hand stays empty although it is free, and the weapon lies in
            // the pack.
            EXPECT_EQ(INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, tCase.nCorpseLoc), nullptr);
            EXPECT_EQ(INVENTORYGetItemNodeKind(hWorn), INVNODE_STORED);
        }
        EXPECT_TRUE(INVENTORYIsItemInInventory(hPlayer->ptInventory, hWorn));
        // Checked together with the line above, this shows that the item has changed inventories
        // and is not linked into both.
        EXPECT_FALSE(INVENTORYIsItemInInventory(hCorpse->ptInventory, hWorn));
    }
}

// Pack items of a corpse pass the pick-up rules and the automatic equip: a
// carry-once unique the looter already has stays on the corpse, items the
// looter can wear go onto the body.
TEST_F(PlrDeathTest, PackItemsArePickedUpByTheRules)
{
    constexpr int32_t kCarryOnceRow = 5; // a ring row marked carry-once
    // A second unique ring from a row without the mark, to show that being carry-once, not being
    // unique, holds an item back.
    constexpr int32_t kOtherUniqueRow = 1;
    HUNIT hPlayer = Named("Owner");
    for (const int32_t nStat : {STAT_STRENGTH, STAT_DEXTERITY})
    {
        StatsSetUnitStat(hPlayer, nStat, 200, 0);
    }
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 50, 0);
    HUNIT hCorpse = PlayerModeCreateCorpse(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                           UnitGetRoom(hPlayer));
    ASSERT_NE(hCorpse, nullptr);
    // Puts an identified item into the pack of a player or a corpse. With a row of 0 or more the
    // item is turned into that unique after its creation; -1 leaves it plain.
    auto fnInPack = [&](HUNIT hOwner, const char* szCode, int32_t nUniqueRow)
    {
        HUNIT hItem = Item(szCode);
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
        if (nUniqueRow >= 0)
        {
            ITEMSSetItemQuality(hItem, ITEMQUALITY_UNIQUE);
            ITEMSSetFileIndex(hItem, nUniqueRow);
        }
        const int32_t nRecord = UnitGetInventoryRecordIndex(hOwner, 0, m_ptGame->dwExpansion != 0);
        EXPECT_TRUE(INVENTORYPlaceItemAutomatically(hOwner->ptInventory, hItem, nRecord, 0, 0));
        ITEMSSetInvPage(hItem, 0);
        hItem->nMode = ITEM_MODE_STORED;
        return hItem;
    };
    // The looter's own copy has to be there first, as it is what makes the copy on the corpse
    // forbidden.
    fnInPack(hPlayer, "rin", kCarryOnceRow);
    HUNIT hSecondCopy = fnInPack(hCorpse, "rin", kCarryOnceRow);
    HUNIT hOtherUnique = fnInPack(hCorpse, "rin", kOtherUniqueRow);
    HUNIT hCap = fnInPack(hCorpse, "cap", -1);
    int64_t nGold = 0;
    const std::vector<Belonging> vBefore = Belongings({hPlayer}, &nGold);

    // False because one item stays behind. The items that are allowed must still be taken, so one
    // refusal does not stop the rest.
    EXPECT_FALSE(ITEMSTakeCorpseItems(m_ptGame, hPlayer, hCorpse));
    EXPECT_TRUE(INVENTORYIsItemInInventory(hCorpse->ptInventory, hSecondCopy));
    EXPECT_FALSE(INVENTORYIsItemInInventory(hPlayer->ptInventory, hSecondCopy));
    EXPECT_EQ(INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, kHead), hCap);
    EXPECT_EQ(INVENTORYGetItemNodeKind(hCap), INVNODE_BODY);
    // The inventory slot, the node kind and the item's own location are checked one by one, since
    // an automatic equip has to update all three.
    EXPECT_EQ(ITEMSGetBodyLocation(hCap), kHead);
    // The looter wears no ring, as its own copy lies in the pack, so this one can go onto a
    // finger.
    EXPECT_EQ(INVENTORYGetItemNodeKind(hOtherUnique), INVNODE_BODY);
    EXPECT_FALSE(INVENTORYIsItemInInventory(hCorpse->ptInventory, hOtherUnique));
    EXPECT_EQ(Belongings({hPlayer}, &nGold), vBefore);
}

// Random deaths, loots, new belongings and relation changes between three
// players: after every step the belongings and the gold are those before
// it, and no item is held by two inventories.
TEST_F(PlrDeathTest, RandomDeathsAndLootsLoseAndDoubleNothing)
{
    struct Wearable
    {
        const char* szCode;
        int32_t nBodyLoc; // -1: cursor only
    } const tWearables[] = {{"hax", 4}, {"cap", 1}, {"buc", 5}, {"lgl", 10},
                            {"lbt", 9}, {"lsd", 4}, {"hp1", -1}};
    std::vector<HUNIT> vPlayers = {Named("Ann"), Named("Bob"), Named("Cid")};
    std::mt19937 tRandom(5678);
    // Uses the raw output of the generator, which the C++ standard fixes, so the steps are the
    // same with each library. The count must not be 0, because it is a divisor.
    auto fnPick = [&tRandom](size_t nCount) { return static_cast<size_t>(tRandom() % nCount); };
    for (HUNIT hPlayer : vPlayers)
    {
        // Values below 150 and mixed levels, so that some looters may wear an item and others have
        // to put it into the pack or leave it.
        StatsSetUnitStat(hPlayer, STAT_STRENGTH, static_cast<int32_t>(fnPick(150)), 0);
        StatsSetUnitStat(hPlayer, STAT_DEXTERITY, static_cast<int32_t>(fnPick(150)), 0);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 1 + static_cast<int32_t>(fnPick(40)), 0);
        StatsSetUnitStat(hPlayer, STAT_GOLD, static_cast<int32_t>(fnPick(2000)), 0);
    }
    int64_t nGold = 0;
    std::vector<Belonging> vExpected = Belongings(vPlayers, &nGold);
    // The total stays fixed for the whole test. No step adds gold, and the corpses are made
    // without PlayerDeathGoldLoss, so none may be lost either.
    const int64_t nGoldTotal = nGold;
    for (int32_t nStep = 0; nStep < 120; ++nStep)
    {
        HUNIT hPlayer = vPlayers[fnPick(vPlayers.size())];
        // 0 gives the player a new item, 1 lets the player die, 2 loots a corpse and 3 changes a
        // relation.
        const size_t nAction = fnPick(4);
        SCOPED_TRACE(testing::Message() << "step " << nStep << " action " << nAction);
        if (nAction == 0)
        {
            const Wearable& tWear = tWearables[fnPick(std::size(tWearables))];
            // The item is worn if its place is free, otherwise held if the cursor is free. If
            // neither is, the step does nothing.
            if (tWear.nBodyLoc >= 0 &&
                INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, tWear.nBodyLoc) == nullptr)
            {
                Wear(hPlayer, tWear.szCode, tWear.nBodyLoc);
            }
            else if (INVENTORYGetCursorItem(hPlayer->ptInventory) == nullptr)
            {
                Hold(hPlayer, tWear.szCode);
            }
            // Only this action may change the list of belongings. After the others the old list
            // must still hold, so a loss cannot slip into the expected values.
            vExpected = Belongings(vPlayers, &nGold);
        }
        else if (nAction == 1)
        {
            // The result is not checked: a null is normal once the player has 16 corpses, and the
            // items then lie on the ground, where they are still counted.
            PlayerModeCreateCorpse(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer),
                                   UnitGetRoom(hPlayer));
        }
        else if (nAction == 2)
        {
            // The owner may be the looter or one of the others, with or without leave, so allowed
            // and refused loots both occur.
            HUNIT hOwner = vPlayers[fnPick(vPlayers.size())];
            const int32_t nCorpses = INVENTORYGetCorpseCount(hOwner->ptInventory);
            SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(hOwner->ptInventory);
            // Walks to a random corpse of the list: with 3 corpses it takes 0, 1 or 2 steps. With
            // none fnPick is not called, as it cannot take a 0.
            for (size_t i = nCorpses > 0 ? fnPick(static_cast<size_t>(nCorpses)) : 0;
                 i > 0 && ptCorpse != nullptr; --i)
            {
                ptCorpse = INVENTORYGetNextNode(ptCorpse);
            }
            if (ptCorpse != nullptr)
            {
                sPlayerLootCorpse(m_ptGame, hPlayer,
                                  SUnitFindUnit(m_ptGame, UNIT_PLAYER, ptCorpse->dwUnitId));
            }
        }
        else
        {
            HUNIT hOther = vPlayers[fnPick(vPlayers.size())];
            // A player has no relation to itself, so drawing the same one twice makes an empty
            // step.
            if (hOther != hPlayer)
            {
                PlayerListEnsureRelation(m_ptGame, hPlayer, hOther);
                // Gives or takes back the leave to loot at random. The relation is made sure of
                // first, because the flag can only be set on one that exists.
                PlayerListSetRelationFlag(m_ptGame, hPlayer, hOther, 0x1, static_cast<BOOL>(fnPick(2)));
            }
        }
        EXPECT_EQ(Belongings(vPlayers, &nGold), vExpected);
        EXPECT_EQ(nGold, nGoldTotal);
        // Every held item in one inventory only.
        std::vector<HUNIT> vHeld;
        // Collects handles, not identities, to find one unit that is linked into two inventories
        // at once.
        auto fnCollect = [&vHeld](SINVENTORY* ptInventory)
        {
            for (HUNIT hItem = INVENTORYGetFirstItem(ptInventory); hItem != nullptr;
                 hItem = INVENTORYGetNextItem(hItem))
            {
                vHeld.push_back(hItem);
            }
        };
        for (HUNIT hOwner : vPlayers)
        {
            fnCollect(hOwner->ptInventory);
            for (SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(hOwner->ptInventory); ptCorpse != nullptr;
                 ptCorpse = INVENTORYGetNextNode(ptCorpse))
            {
                fnCollect(SUnitFindUnit(m_ptGame, UNIT_PLAYER, ptCorpse->dwUnitId)->ptInventory);
            }
        }
        std::sort(vHeld.begin(), vHeld.end());
        // After sorting, equal handles stand side by side, so a single search for equal neighbours
        // finds a doubled item.
        EXPECT_EQ(std::adjacent_find(vHeld.begin(), vHeld.end()), vHeld.end())
            << "an item in two inventories";
        // An EXPECT does not end the test, so the loop stops at the first failing step. Later
        // steps would only repeat the same damage and hide where it began.
        if (HasFailure())
        {
            break;
        }
    }
}

} // namespace

} // namespace PlrDeathTestLocal
