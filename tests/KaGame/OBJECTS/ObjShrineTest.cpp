// Shrines: their effects by code, their use and return, and the rows that
// make items or raise a boss.
#include <gtest/gtest.h>

#include <cstring>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "RowEdit.h"
#include "KaGame/UNIT/ServerUnitFixture.h"

namespace
{

// Uses shrines through ObjModeOperate and checks what their effect codes do to the player, to
// items and to monsters nearby. The fixture edits one object row and the first shrine row; a test
// sets the code and its arguments there, then places a shrine tied to that row and lets a player
// operate it. Results are read back from the player's stats and states, the shrine's events, the
// rooms or the game's unit lists. Life and mana count in 256ths of a point, so kFull is 100
// points.
constexpr int32_t kFull = 100 * 256;

class ObjShrineTest : public katest::ServerUnitFixture
{
protected:
    ObjShrineTest()
        : ServerUnitFixture(3, 1, 2), m_tObject(OBJECT_WAYSIDE_SHRINE),
          m_tShrine(&sgtShrineDataTable.ptRows[0])
    {
        m_tObject->nInitFn = 0;
        m_tObject->nOperateFn = 2;
        m_tObject->nSubClass = 1;
        // Zero arguments and a reset time of one minute are the starting values; a test overrides
        // what its effect needs before it places the shrine.
        m_tShrine->nArg0 = 0;
        m_tShrine->nArg1 = 0;
        m_tShrine->nResetTimeInMinutes = 1;
    }

    // The attributes and the shrine row are set after Place, so the shrine runs on the edited row
    // whatever the placement left in the object.
    HUNIT Shrine()
    {
        HUNIT hShrine = Place(UNIT_OBJECT, OBJECT_WAYSIDE_SHRINE, 0, 0);
        hShrine->uTypeData.ptObjectData->bAttributes = 0;
        UnitSetShrineData(hShrine, &sgtShrineDataTable.ptRows[0]);
        return hShrine;
    }

    // One point out of 100 is left of life and of mana, so a refill shows as a jump to kFull and a
    // refused use as no change.
    HUNIT Drained()
    {
        HUNIT hPlayer = Player();
        StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, kFull, 0);
        StatsSetUnitStat(hPlayer, STAT_MAX_MANA, kFull, 0);
        StatsSetUnitStat(hPlayer, STAT_LIFE, 256, 0);
        StatsSetUnitStat(hPlayer, STAT_MANA, 256, 0);
        return hPlayer;
    }

    // Passes on the return value of ObjModeOperate, which the tests expect to be 1 for a working
    // shrine and 0 for a used one; the value written to nResult is dropped.
    int32_t Operate(HUNIT hPlayer, HUNIT hShrine)
    {
        int32_t nResult = 0;
        return ObjModeOperate(m_ptGame, hPlayer, UNIT_OBJECT, hShrine->dwUnitId, &nResult);
    }

    // Units of the type standing in the game's rooms.
    int32_t CountUnits(int32_t eType) const
    {
        int32_t nCount = 0;
        for (const HROOM hRoom : m_vRooms)
        {
            for (SUNIT* ptUnit = *DungeonGetRoomUnitListHead(hRoom); ptUnit != nullptr;
                 ptUnit = ptUnit->ptRoomNext)
            {
                nCount += ptUnit->eType == eType ? 1 : 0;
            }
        }
        return nCount;
    }

    static int32_t Life(HUNIT hUnit) { return StatsGetUnitStat(hUnit, STAT_LIFE, 0); }
    static int32_t Mana(HUNIT hUnit) { return StatsGetUnitStat(hUnit, STAT_MANA, 0); }

    RowEdit m_tObject;
    RowEditOf<SSHRINEDATA> m_tShrine;
};

TEST_F(ObjShrineTest, CodesWithoutAnEffectRestoreLifeAndMana)
{
    for (const uint8_t bCode : {0, 1, 23, 24, 200})
    {
        m_tShrine->nCode = bCode;
        // A new player and a new shrine for each code keep an earlier refill or a used shrine from
        // deciding the result.
        HUNIT hPlayer = Drained();
        EXPECT_EQ(Operate(hPlayer, Shrine()), 1);
        // The cast makes a failure print the code as a number, since a uint8_t would be streamed
        // as a character.
        EXPECT_EQ(Life(hPlayer), kFull) << int(bCode);
        EXPECT_EQ(Mana(hPlayer), kFull) << int(bCode);
    }
}

TEST_F(ObjShrineTest, AShrineWorksOnceUntilItComesBack)
{
    m_tShrine->nCode = 2;
    HUNIT hShrine = Shrine();
    HUNIT hPlayer = Drained();
    // Read before the use, because the return event is timed from this frame.
    const int32_t nFrame = static_cast<int32_t>(m_ptGame->dwFrame);
    EXPECT_EQ(Operate(hPlayer, hShrine), 1);
    // The user is stored as unit id plus one, which leaves 0 free to mean that nobody has used the
    // shrine.
    EXPECT_EQ(hShrine->uTypeData.ptObjectData->nUserId, hPlayer->dwUnitId + 1);
    EXPECT_EQ(hShrine->nMode, OBJECTMODE_OPERATING);
    ASSERT_NE(hShrine->ptOverheadMsg, nullptr);
    // One minute is 1200 frames, and the event falls one frame after that: a use in frame 10
    // brings the shrine back in frame 1211.
    EXPECT_EQ(Events(hShrine, {5}), (std::vector<katest::UnitEvent>{{5, nFrame + 1 + 1200, 0, 0}}));
    // Life goes back to one point so that the refused second use can be told from a refill.
    StatsSetUnitStat(hPlayer, STAT_LIFE, 256, 0);
    EXPECT_EQ(Operate(hPlayer, hShrine), 0);
    EXPECT_EQ(Life(hPlayer), 256);
    // The event is run by hand, without moving the frame counter; it must clear both the mode and
    // the user before the shrine works again.
    ObjModeRunEvent(m_ptGame, hShrine, 5);
    EXPECT_EQ(hShrine->nMode, OBJECTMODE_NEUTRAL);
    EXPECT_EQ(hShrine->uTypeData.ptObjectData->nUserId, 0u);
    EXPECT_EQ(Operate(hPlayer, hShrine), 1);
    EXPECT_EQ(Life(hPlayer), kFull);

    // Reset time 0: used for the rest of the game.
    m_tShrine->nResetTimeInMinutes = 0;
    HUNIT hOnce = Shrine();
    Operate(hPlayer, hOnce);
    EXPECT_TRUE(Events(hOnce, {5}).empty());
}

TEST_F(ObjShrineTest, LifeAndManaTradeInWholePoints)
{
    struct Case
    {
        uint8_t bCode;
        int32_t nLife;
        int32_t nMana;
        int32_t nLifeAfter;
        int32_t nManaAfter;
    };
    // Arg0 50 % is taken, Arg1 200 % of it given.
    const Case atCases[] = {
        {4, 255, 0, 255, 0}, // below one whole point: nothing
        {4, 100 * 256 + 7, 0, 50 * 256 + 7, 100 * 256},
        {5, 0, 100 * 256, 100 * 256, 50 * 256},
    };
    // In the second case life is 100 points and 7 units: half of the 100 whole points is taken,
    // which leaves 50 * 256 + 7, and 200 % of those 50 points gives 100 points of mana. The odd 7
    // units are never traded. Code 5 runs the same sum from mana to life.
    m_tShrine->nArg0 = 50;
    m_tShrine->nArg1 = 200;
    for (const Case& tCase : atCases)
    {
        m_tShrine->nCode = tCase.bCode;
        HUNIT hPlayer = Player();
        // Maxima of 1000 points leave ample room above the 100 points gained, so a cap cannot hide
        // a wrong amount.
        StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, 1000 * 256, 0);
        StatsSetUnitStat(hPlayer, STAT_MAX_MANA, 1000 * 256, 0);
        StatsSetUnitStat(hPlayer, STAT_LIFE, tCase.nLife, 0);
        StatsSetUnitStat(hPlayer, STAT_MANA, tCase.nMana, 0);
        Operate(hPlayer, Shrine());
        EXPECT_EQ(Life(hPlayer), tCase.nLifeAfter) << int(tCase.bCode) << " " << tCase.nLife;
        EXPECT_EQ(Mana(hPlayer), tCase.nManaAfter) << int(tCase.bCode) << " " << tCase.nLife;
    }
}

TEST_F(ObjShrineTest, TheNameIsReversedUpToItsEnd)
{
    m_tShrine->nCode = 16;
    struct Case
    {
        const char* szName;
        const char* szReversed;
    };
    // Both lettered names have an odd length, so the middle letter must stay put: in "abc" the
    // outer two swap around the b.
    for (const Case tCase : {Case{"abc", "cba"}, Case{"abcdefghijklmno", "onmlkjihgfedcba"}, Case{"", ""}})
    {
        HUNIT hPlayer = Player();
        SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
        ASSERT_NE(ptInfo, nullptr);
        // Clearing the whole buffer first and copying at most its size less one keeps the name
        // terminated.
        std::memset(ptInfo->szName, 0, sizeof(ptInfo->szName));
        std::strncpy(ptInfo->szName, tCase.szName, sizeof(ptInfo->szName) - 1);
        Operate(hPlayer, Shrine());
        EXPECT_STREQ(ptInfo->szName, tCase.szReversed);
    }
}

TEST_F(ObjShrineTest, StateRowsPutTheirTimedStateOnThePlayer)
{
    struct Case
    {
        uint8_t bCode;
        int32_t nState;
        int32_t nStat;
    };
    m_tShrine->nArg0 = 25;
    m_tShrine->nDurationInFrames = 500;
    // Each case names a code, the state it must set and the stat that must then hold nArg0, here
    // 25. A new player per case keeps the states apart.
    for (const Case tCase : {Case{6, 128, 171}, Case{8, 131, 39}, Case{15, 137, 85}})
    {
        m_tShrine->nCode = tCase.bCode;
        HUNIT hPlayer = Player();
        Operate(hPlayer, Shrine());
        EXPECT_NE(StatsGetState(hPlayer, tCase.nState), 0) << int(tCase.bCode);
        SSTATLIST* ptList = StatsGetListByState(hPlayer, tCase.nState);
        ASSERT_NE(ptList, nullptr);
        EXPECT_EQ(StatsGetUnitStat(hPlayer, tCase.nStat, 0), 25) << int(tCase.bCode);
    }
}

TEST_F(ObjShrineTest, AGemShrineUpgradesTheFirstUpgradeableGemOnly)
{
    m_tShrine->nCode = 18;
    HUNIT hPlayer = Player();
    const int32_t nCracked = DataTablesGetItemIndexByCode(KaCode("gcw "));
    const int32_t nCut = DataTablesGetItemIndexByCode(KaCode("gsw "));
    ASSERT_GE(nCracked, 0);
    RowEditOf<SITEMSTATS> tTop(DataTablesGetItemStats(nCut));
    // The better gem code "non " makes this gem one that cannot be upgraded, so the shrine has to
    // pass over it although it is placed first.
    tTop->dwBetterGem = KaCode("non ");
    // Ids are kept instead of handles because a consumed gem is freed, and its handle could no
    // longer be read.
    std::vector<uint32_t> vGemIds;
    for (const int32_t nGem : {nCut, nCracked, nCracked})
    {
        HUNIT hGem = Place(UNIT_ITEM, nGem);
        ASSERT_TRUE(INVENTORYPlaceItemAutomatically(hPlayer->ptInventory, hGem, 0, 0, 0));
        vGemIds.push_back(hGem->dwUnitId);
    }
    Operate(hPlayer, Shrine());
    EXPECT_NE(SUnitFindUnit(m_ptGame, UNIT_ITEM, vGemIds[0]), nullptr) << "its gem cannot be upgraded";
    // Exactly one of the two equal gems may be gone; the test does not say which.
    const int nGone = (SUnitFindUnit(m_ptGame, UNIT_ITEM, vGemIds[1]) == nullptr) +
                      (SUnitFindUnit(m_ptGame, UNIT_ITEM, vGemIds[2]) == nullptr);
    EXPECT_EQ(nGone, 1);
}

TEST_F(ObjShrineTest, WithoutAnUpgradeableGemTheGemShrineGivesACrackedOne)
{
    m_tShrine->nCode = 18;
    HUNIT hPlayer = Player();
    // Counted beforehand, so that items already lying in the rooms do not matter.
    const int32_t nItems = CountUnits(UNIT_ITEM);
    Operate(hPlayer, Shrine());
    EXPECT_EQ(CountUnits(UNIT_ITEM), nItems + 1);
}

TEST_F(ObjShrineTest, TheAreaShrineFiresSixteenMissilesAtTheOperatorsLevel)
{
    m_tShrine->nCode = 19;
    m_tShrine->nArg0 = 50;
    m_tShrine->nArg1 = 10;
    // The pairs fit a fifth of the operator's level held between 1 and 8: level 4 gives 0, raised
    // to 1; level 20 gives 4; level 45 gives 9, cut to 8.
    for (const auto& [nLevel, nSkillLevel] : {std::pair{4, 1}, std::pair{45, 8}, std::pair{20, 4}})
    {
        HUNIT hPlayer = Drained();
        StatsSetUnitStat(hPlayer, STAT_LEVEL, nLevel, 0);
        // Drained leaves one point, so life is raised to 100 points to make the loss down to 50
        // visible.
        StatsSetUnitStat(hPlayer, STAT_LIFE, 100 * 256, 0);
        Operate(hPlayer, Shrine());
        EXPECT_EQ(Life(hPlayer), 50 * 256);
        // The game keeps missiles in its fifth table.
        constexpr int kMissileTable = 4;
        int32_t nMissiles = 0;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[kMissileTable])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                EXPECT_EQ(ptUnit->uTypeData.ptMissileData->nLevel, nSkillLevel) << nLevel;
                ++nMissiles;
            }
        }
        EXPECT_EQ(nMissiles, 16);
        // Without this the next case would also count these sixteen missiles and find 32.
        MissileFreeAll(m_ptGame);
    }
}

TEST_F(ObjShrineTest, ABossShrineNeverPicksAChampionOrMinion)
{
    m_tShrine->nCode = 20;
    // The test monster's display row gets a height, which bosses need.
    RowEditOf<SMONSTERSTATS2> tDisplay(
        const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL)));
    tDisplay->nHeight = 2;
    for (const uint16_t wFlags : {0x4, 0x10})
    {
        HUNIT hMonster = Monster();
        hMonster->uTypeData.ptMonsterData->wFlags = wFlags;
        Operate(Player(), Shrine());
        // The whole flag word is compared, so an added boss bit 0x8 would fail the test as well.
        EXPECT_EQ(hMonster->uTypeData.ptMonsterData->wFlags, wFlags);
        // Freed so that it is no longer around when the next monster is tried.
        SUnitFreeUnit(m_ptGame, hMonster);
    }
    HUNIT hPlain = Monster();
    Operate(Player(), Shrine());
    EXPECT_NE(hPlain->uTypeData.ptMonsterData->wFlags & 0x8, 0) << "a plain monster nearby becomes a boss";
}

} // namespace
