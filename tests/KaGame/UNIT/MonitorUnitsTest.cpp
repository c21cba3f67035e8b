// The monitoring exports that read a game's units: descriptions by kind and
// class counts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaLang/KaLang.h"
#include "support/BundledTables.h"
#include "support/UnitGame.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MonitorUnitsTestLocal
{

namespace
{

constexpr int32_t kItemRow = 0;
constexpr int32_t kMissileRow = 0;

class MonitorUnitsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    HUNIT Make(int32_t eType, int32_t nClass)
    {
        HROOM hRoom = m_tGame.Rooms()[0];
        return SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + 5, hRoom->tCoords.nY + 5, m_tGame.Game(),
                              hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
    }

    // The monitor reads a game from outside it, taking the table's lock before
    // the game's: the fixture's hold on the game is let go for the call.
    void FromMonitor(const std::function<void(uint16_t)>& fnCall)
    {
        SGAMEDATA* ptGame = m_tGame.Game();
        const uint16_t wGameId = ptGame->wGameId;
        SrvUnlockGame(ptGame);
        fnCall(wGameId);
        ASSERT_EQ(SrvLockGameByKey(SrvGetSlotKey(wGameId)), ptGame);
    }

    static std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::UnitGame m_tGame{2, 2};
};

std::unique_ptr<katest::BundledTables> MonitorUnitsTest::sm_pTables;

TEST_F(MonitorUnitsTest, UnitsAreDescribedByTheirKind)
{
    HUNIT hItem = Make(UNIT_ITEM, kItemRow);
    HUNIT hMissile = Make(UNIT_MISSILE, kMissileRow);
    ASSERT_NE(hItem, nullptr);
    ASSERT_NE(hMissile, nullptr);
    const int32_t eTypes[] = {UNIT_ITEM, UNIT_MISSILE, UNIT_MONSTER};
    const uint32_t dwIds[] = {hItem->dwUnitId, hMissile->dwUnitId, 999};
    SUNITINFO tInfos[3] = {};
    FromMonitor(
        [&](uint16_t wGameId) {
            EXPECT_EQ(SrvDescribeUnits(wGameId, 3, tInfos, eTypes, dwIds), 2)
                << "the missing unit is skipped";
        });
    char szExpected[UNITINFO_NAME_SIZE] = {};
    Unicode::unicode2Win(szExpected, KaLangGetStringById(DataTablesGetItemStats(kItemRow)->wNameStr),
                         UNITINFO_NAME_SIZE - 1);
    ASSERT_NE(szExpected[0], '\0');
    EXPECT_STREQ(tInfos[0].szName, szExpected);
    EXPECT_EQ(tInfos[0].dwUnitId, hItem->dwUnitId);
    EXPECT_STREQ(tInfos[1].szName, ("Missile " + std::to_string(kMissileRow)).c_str());
}

// Class counts link new records after the head, count repeats, and carry the
// class's description; the caller frees them with PaluFreeMemory.
TEST_F(MonitorUnitsTest, ClassCountsGrowAChainAfterTheHead)
{
    Make(UNIT_MONSTER, MONSTER_THRALL);
    Make(UNIT_MONSTER, MONSTER_THRALL);
    Make(UNIT_MONSTER, MONSTER_THRALL + 1);
    SCLASSCOUNT tHead{};
    tHead.nClass = MONSTER_THRALL + 1;
    FromMonitor([&](uint16_t wGameId) { SrvCountUnitsByClass(wGameId, &tHead, UNITKIND_MONSTER); });
    EXPECT_EQ(tHead.nCount, 1);
    ASSERT_NE(tHead.ptNext, nullptr);
    EXPECT_EQ(tHead.ptNext->nClass, MONSTER_THRALL);
    EXPECT_EQ(tHead.ptNext->nCount, 2);
    EXPECT_NE(tHead.ptNext->szDescription[0], '\0');
    EXPECT_EQ(tHead.ptNext->ptNext, nullptr);
    PaluFreeMemory(tHead.ptNext, __FILE__, __LINE__);
    char szText[CLASSCOUNT_TEXT_SIZE];
    SrvDescribeClass(UNITKIND_PLAYER, 6, szText, sizeof(szText));
    EXPECT_STREQ(szText, "Shade");
    SrvDescribeClass(UNITKIND_PLAYER, 7, szText, sizeof(szText));
    EXPECT_STREQ(szText, "Invalid Class");
    SrvDescribeClass(UNITKIND_MONSTER, 100000, szText, sizeof(szText));
    EXPECT_STREQ(szText, "Monster 100000");
}

} // namespace

} // namespace MonitorUnitsTestLocal
