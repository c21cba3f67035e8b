// Wells and their charges, item-placing objects and their exchange.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "Platform/Win32/Win32.h"
#include "RowEdit.h"
#include "KaGame/UNIT/ServerUnitFixture.h"

namespace
{

// Covers two kinds of object that a player operates. A well keeps its charges in the attribute
// byte: a use that restores something takes one, may change the mode and queues event 2, which
// later gives one charge back. An item-placing object needs an open dialog and an item on the
// player's cursor; ObjModeObeliskPowerup then consumes the item, may grant a bonus and closes the
// dialog. Both parts rewrite table rows and run the events or exchanges by hand.
constexpr int32_t kWellClass = 6;
constexpr int32_t kObeliskClass = 80;
constexpr int32_t kFullLife = 100 * 256;

class ObjWellTest : public katest::ServerUnitFixture
{
protected:
    ObjWellTest() : ServerUnitFixture(3, 1, 2), m_tWell(kWellClass)
    {
        // The charges are set when the well is placed, so a test that changes nParm[2] has to do
        // it before calling Object.
        m_tWell->nInitFn = 16;
        m_tWell->nOperateFn = 22;
        m_tWell->nParm[0] = 4;   // a charge comes back after 5 frames
        m_tWell->nParm[1] = 128; // half the maximum
        m_tWell->nParm[2] = 3;   // charges per mode
        m_tWell->nParm[3] = 3;   // life and mana
    }

    HUNIT Object(int32_t nClass, int32_t nMode = OBJECTMODE_NEUTRAL)
    {
        return Place(UNIT_OBJECT, nClass, 0, nMode);
    }

    // Only life is short here; mana and stamina are full, so a charge is spent for life alone
    // unless a test lowers something else.
    HUNIT HurtPlayer()
    {
        HUNIT hPlayer = Player();
        StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, kFullLife, 0);
        StatsSetUnitStat(hPlayer, STAT_MAX_MANA, kFullLife, 0);
        StatsSetUnitStat(hPlayer, STAT_MAX_STAMINA, kFullLife, 0);
        StatsSetUnitStat(hPlayer, STAT_LIFE, 0, 0);
        StatsSetUnitStat(hPlayer, STAT_MANA, kFullLife, 0);
        StatsSetUnitStat(hPlayer, STAT_STAMINA, kFullLife, 0);
        return hPlayer;
    }

    void Operate(HUNIT hPlayer, HUNIT hObject)
    {
        int32_t nResult = 0;
        ObjModeOperate(m_ptGame, hPlayer, UNIT_OBJECT, hObject->dwUnitId, &nResult);
    }

    static uint8_t Charges(HUNIT hWell) { return hWell->uTypeData.ptObjectData->bAttributes; }

    RowEdit m_tWell;
};

TEST_F(ObjWellTest, ChargesShowAsModesAndComeBackOneByOne)
{
    HUNIT hWell = Object(kWellClass);
    ASSERT_EQ(Charges(hWell), 6);
    HUNIT hPlayer = HurtPlayer();
    // Indexed by use: 5 and 4 charges left show mode 0, then 3, 2 and 1 show mode 1, and 0 shows
    // mode 2.
    const int32_t anModeAfterUse[] = {0, 0, 1, 1, 1, 2};
    for (int32_t nUse = 0; nUse < 6; ++nUse)
    {
        // Emptied before each use, so every charge has to restore the same half: 128 of 256 parts
        // of 100 points is 50 points.
        StatsSetUnitStat(hPlayer, STAT_LIFE, 0, 0);
        Operate(hPlayer, hWell);
        EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_LIFE, 0), kFullLife / 2) << nUse;
        EXPECT_EQ(Charges(hWell), 5 - nUse);
        EXPECT_EQ(hWell->nMode, anModeAfterUse[nUse]) << nUse;
    }
    // Empty: nothing more is restored.
    StatsSetUnitStat(hPlayer, STAT_LIFE, 0, 0);
    Operate(hPlayer, hWell);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_LIFE, 0), 0);
    const auto vEvents = Events(hWell, {2});
    // Six uses queue six events, while the empty well queues none. The frame counter stands still
    // meanwhile, so the first is due nParm[0] + 1 = 5 frames from now.
    ASSERT_EQ(vEvents.size(), 6u);
    EXPECT_EQ(vEvents[0].nFrame, static_cast<int32_t>(m_ptGame->dwFrame) + 5);

    // The way up differs from the way down: 2 charges still show mode 2 here but showed mode 1
    // while the well was being emptied, and 5 show mode 1 instead of 0. Only a full well returns
    // to mode 0.
    const int32_t anModeAfterRegen[] = {2, 2, 1, 1, 1, 0};
    for (int32_t nBack = 0; nBack < 6; ++nBack)
    {
        ObjModeRunEvent(m_ptGame, hWell, 2);
        EXPECT_EQ(Charges(hWell), nBack + 1);
        EXPECT_EQ(hWell->nMode, anModeAfterRegen[nBack]) << nBack;
    }
    // A regeneration that finds the well full changes nothing.
    ObjModeRunEvent(m_ptGame, hWell, 2);
    EXPECT_EQ(Charges(hWell), 6);
    EXPECT_EQ(hWell->nMode, OBJECTMODE_NEUTRAL);
}

TEST_F(ObjWellTest, AChargeIsTakenOnlyWhenSomethingWasRestored)
{
    struct Case
    {
        int32_t nKinds;
        bool bHurtLife;
        bool bTired;
        int32_t nCharges; // left afterwards
    };
    // The first number goes into nParm[3]: 3 covers life and mana, 2 covers life, 0 neither. In
    // the third case life is empty too, but the charge goes for the stamina.
    const Case atCases[] = {
        {3, false, false, 6}, // nothing to restore
        {0, true, false, 6},  // life is not this well's to restore
        {0, true, true, 5},   // stamina always is
        {2, true, false, 5},
    };
    for (const Case& tCase : atCases)
    {
        m_tWell->nParm[3] = tCase.nKinds;
        HUNIT hWell = Object(kWellClass);
        HUNIT hPlayer = HurtPlayer();
        StatsSetUnitStat(hPlayer, STAT_LIFE, tCase.bHurtLife ? 0 : kFullLife, 0);
        StatsSetUnitStat(hPlayer, STAT_STAMINA, tCase.bTired ? 0 : kFullLife, 0);
        Operate(hPlayer, hWell);
        EXPECT_EQ(Charges(hWell), tCase.nCharges) << tCase.nKinds;
        // One event per charge taken: 6 - 5 = 1 after a use that restored something, and none
        // after one that did not.
        EXPECT_EQ(Events(hWell, {2}).size(), static_cast<size_t>(6 - tCase.nCharges));
        if (tCase.bTired)
        {
            EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_STAMINA, 0), kFullLife / 2);
        }
    }
}

TEST_F(ObjWellTest, AWellWithoutChargesPerModeHoldsNone)
{
    m_tWell->nParm[2] = 0;
    HUNIT hWell = Object(kWellClass);
    EXPECT_EQ(Charges(hWell), 0);
    HUNIT hPlayer = HurtPlayer();
    Operate(hPlayer, hWell);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_LIFE, 0), 0);
    // Even a regeneration must not lift the count above a maximum of 0.
    ObjModeRunEvent(m_ptGame, hWell, 2);
    EXPECT_EQ(Charges(hWell), 0);
    EXPECT_EQ(hWell->nMode, OBJECTMODE_NEUTRAL);
}

// Builds on the well fixture for its Object, HurtPlayer and Operate helpers. Items come from base
// row 0, whose stats are edited through m_tItem, so a new subtype or code there applies to the
// items the tests place.
class ObjExchangeTest : public ObjWellTest
{
protected:
    // An item of base row 0 with the subtype, on the player's cursor.
    HUNIT CursorItem(HUNIT hPlayer)
    {
        HUNIT hItem = Place(UNIT_ITEM, 0);
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        return hItem;
    }
    // An open dialog has two halves, the player's interaction and the object's mode. Both are set
    // by hand here, so no gem and no operate function is needed.
    void OpenDialog(HUNIT hPlayer, HUNIT hObject)
    {
        SUnitSetInteract(hPlayer, UNIT_OBJECT, hObject->dwUnitId);
        hObject->nMode = OBJECTMODE_SPECIAL1;
    }
    int32_t Place3(HUNIT hPlayer, HUNIT hObject, HUNIT hItem)
    {
        return ObjModeObeliskPowerup(m_ptGame, hPlayer->dwUnitId, hObject->dwUnitId, hItem->dwUnitId, 3);
    }
    RowEditOf<SITEMSTATS> m_tItem{DataTablesGetItemStats(0)};
};

TEST_F(ObjExchangeTest, SubtypeThreeGivesEnergyWithChanceFiveInAHundred)
{
    m_tItem->nSubType = 3;
    RowEdit tObelisk(kObeliskClass);
    tObelisk->nOperateFn = 17;
    HUNIT hObelisk = Object(kObeliskClass);
    int32_t nGranted = 0;
    constexpr int32_t kTries = 2000;
    for (int32_t nTry = 0; nTry < kTries; ++nTry)
    {
        HUNIT hPlayer = Player();
        // Each try gets its own fixed seed, so the draws differ from one another but repeat from
        // run to run.
        hPlayer->tSeed = SSEED{static_cast<uint32_t>(nTry * 7919 + 1), 666};
        StatsSetUnitStat(hPlayer, STAT_ENERGY, 10, 0);
        OpenDialog(hPlayer, hObelisk);
        // The id outlives the item, which is freed by the exchange; a kept handle could not be
        // used for the check below.
        const uint32_t dwItemId = CursorItem(hPlayer)->dwUnitId;
        EXPECT_EQ(Place3(hPlayer, hObelisk, SUnitFindUnit(m_ptGame, UNIT_ITEM, dwItemId)), 1);
        EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwItemId), nullptr) << "the item is consumed";
        EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
        const int32_t nEnergy = StatsGetUnitStat(hPlayer, STAT_ENERGY, 0);
        EXPECT_TRUE(nEnergy == 10 || nEnergy == 11);
        nGranted += nEnergy == 11 ? 1 : 0;
        // The obelisk ends in mode 1 after a gain and in 0 otherwise; OpenDialog puts it back into
        // the dialog mode for the next try.
        EXPECT_EQ(hObelisk->nMode, nEnergy == 11 ? 1 : 0);
        uint8_t bBusy = 0;
        int32_t eType = 0;
        uint32_t dwId = 0;
        bBusy = SUnitGetInteract(hPlayer, &eType, &dwId);
        EXPECT_EQ(bBusy, 0);
        // Freed so that 2000 players do not pile up in the room.
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
    // At 5 in 100 about 100 of the 2000 tries succeed; anything from 61 to 139 is accepted.
    EXPECT_GT(nGranted, kTries * 3 / 100);
    EXPECT_LT(nGranted, kTries * 7 / 100);
}

TEST_F(ObjExchangeTest, ExchangesOutsideAnOpenDialogAreRefused)
{
    m_tItem->nSubType = 15; // would always raise the maximum life
    RowEdit tObelisk(kObeliskClass);
    tObelisk->nOperateFn = 17;
    RowEdit tOther(kWellClass);
    tOther->nOperateFn = 22;
    // Each setup breaks one condition and leaves the others in order, so a refusal can be put down
    // to that condition.
    enum class Setup
    {
        NoDialog,
        OtherObjectsDialog,
        NotInDialogMode,
        OtherClass,
        OtherItemNamed,
    };
    for (const Setup eSetup : {Setup::NoDialog, Setup::OtherObjectsDialog, Setup::NotInDialogMode,
                               Setup::OtherClass, Setup::OtherItemNamed})
    {
        HUNIT hObject = Object(eSetup == Setup::OtherClass ? kWellClass : kObeliskClass);
        HUNIT hOther = Object(kObeliskClass);
        HUNIT hPlayer = HurtPlayer();
        HUNIT hItem = CursorItem(hPlayer);
        HUNIT hNamed = hItem;
        switch (eSetup)
        {
        case Setup::NoDialog:
            hObject->nMode = OBJECTMODE_SPECIAL1;
            break;
        case Setup::OtherObjectsDialog:
            OpenDialog(hPlayer, hOther);
            // The object asked is in dialog mode itself; only the player's interaction points
            // elsewhere.
            hObject->nMode = OBJECTMODE_SPECIAL1;
            break;
        case Setup::NotInDialogMode:
            OpenDialog(hPlayer, hObject);
            hObject->nMode = OBJECTMODE_OPENED;
            break;
        case Setup::OtherClass:
            OpenDialog(hPlayer, hObject);
            break;
        case Setup::OtherItemNamed:
            OpenDialog(hPlayer, hObject);
            // The named item exists but is not the one on the cursor.
            hNamed = Place(UNIT_ITEM, 0);
            break;
        }
        // Taken after the setup, because the starting mode differs between the cases.
        const int32_t nMode = hObject->nMode;
        Place3(hPlayer, hObject, hNamed);
        EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), hItem) << static_cast<int>(eSetup);
        EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), kFullLife) << static_cast<int>(eSetup);
        EXPECT_EQ(hObject->nMode, nMode);
    }
}

TEST_F(ObjExchangeTest, TheQuestObjectTakesOnlyItsQuestItem)
{
    RowEdit tAltar(OBJECT_STAFF_SOCKET);
    tAltar->nOperateFn = 17;
    HUNIT hAltar = Object(OBJECT_STAFF_SOCKET);
    HUNIT hPlayer = Player();
    HUNIT hItem = CursorItem(hPlayer);
    // The code is changed in the row while the item is already on the cursor, so the same item is
    // first a wrong one and, after the second edit, the right one.
    m_tItem->dwCode = KaCode("xyz ");
    // The socket's own operate function opens its dialog in mode 1.
    OpenDialog(hPlayer, hAltar);
    Place3(hPlayer, hAltar, hItem);
    EXPECT_EQ(hAltar->nMode, OBJECTMODE_SPECIAL1) << "mode 3 is no dialog of the socket";
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, hItem->dwUnitId), hItem);
    hAltar->nMode = OBJECTMODE_OPERATING;
    Place3(hPlayer, hAltar, hItem);
    EXPECT_EQ(hAltar->nMode, OBJECTMODE_OPERATING);
    EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hPlayer), hAltar) << "the dialog stays open";
    m_tItem->dwCode = KaCode("hst ");
    const uint32_t dwItemId = hItem->dwUnitId;
    // Success leaves the socket in the same mode as the refusal before it, so the vanished item
    // and the ended interaction are what tell the two apart.
    Place3(hPlayer, hAltar, hItem);
    // The quest takes the staff from the player and the socket holds it.
    EXPECT_EQ(hAltar->nMode, OBJECTMODE_OPERATING);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwItemId), nullptr) << "the quest took the item";
    EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hPlayer), nullptr);
}

TEST_F(ObjExchangeTest, TheDialogOpensOnlyForAPlayerWithAGemAndClosesWithTheInteraction)
{
    RowEdit tObelisk(kObeliskClass);
    tObelisk->nOperateFn = 17;
    HUNIT hObelisk = Object(kObeliskClass);
    HUNIT hPlayer = Player();
    // The player carries no gem, so the obelisk stays shut and the attempt shows only in the
    // player's event code.
    Operate(hPlayer, hObelisk);
    EXPECT_EQ(hObelisk->nMode, OBJECTMODE_NEUTRAL);
    EXPECT_EQ(hPlayer->wEventCode, 19);
    // Opened by hand, since this player cannot open it by operating. Ending the interaction must
    // then undo both halves, the mode and the player's link.
    OpenDialog(hPlayer, hObelisk);
    ObjModeEndInteraction(m_ptGame, hPlayer, hObelisk);
    EXPECT_EQ(hObelisk->nMode, OBJECTMODE_NEUTRAL);
    EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hPlayer), nullptr);
}

} // namespace
