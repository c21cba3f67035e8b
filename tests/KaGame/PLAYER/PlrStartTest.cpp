// A new character's class stats and items, and what levels and stat points
// give: real players in real rooms with the bundled class rows.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerFixture.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrStartTestLocal
{

namespace
{

// Checks what class row 0 gives a new character: start stats by start level index, gains on
// level-up, spending of stat points, and start items with their places and stacks. One last test
// runs each class through the requirements of its own kit. The fixture makes a player with fresh
// stats; a test then edits the shared class row through a scoped guard, calls the game function
// and compares stats or items with values worked out from that row. The row, the row count and the
// installed callbacks are global, so each change is undone when its guard leaves scope.
constexpr uint8_t kPartyMemberInfo = 0x75;

// Packs an item code into four bytes in memory order, padded with spaces, so "hp1" becomes h, p,
// 1, space. The code may have at most four characters, because the copy runs for the full length
// of the string.
uint32_t Code(const char* szCode)
{
    char szPadded[4] = {' ', ' ', ' ', ' '};
    std::memcpy(szPadded, szCode, std::strlen(szCode));
    uint32_t dwCode = 0;
    // Copying the bytes rather than casting the pointer avoids alignment and aliasing trouble. The
    // last test turns a code back into text by reading the same four bytes.
    std::memcpy(&dwCode, szPadded, sizeof(dwCode));
    return dwCode;
}

int32_t Stat(HUNIT hUnit, int32_t nStat)
{
    return StatsGetUnitBaseStat(hUnit, nStat, 0);
}

// Keeps a value and writes it back when it goes out of scope.
template <typename T> class ScopedValue
{
public:
    // The old value is saved in the initializer list, before the body overwrites it. The new value
    // is an argument, so it may itself be computed from the current one, as SpendStatPoint does.
    ScopedValue(T* pValue, T tNew) : m_pValue(pValue), m_tSaved(*pValue) { *pValue = tNew; }
    // Runs on an early return from a failed ASSERT as well, so a changed global doesn't leak into
    // the next test.
    ~ScopedValue() { *m_pValue = m_tSaved; }
    // A copy would hold the same pointer and write the saved value back a second time, perhaps
    // after someone else had set a new one.
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    // Not owned: the target must outlive this object.
    T* m_pValue;
    T m_tSaved;
};

class PlrStartTest : public katest::PlayerFixture
{
protected:
    // Points into the shared table itself, not at a copy, so an edit through it is what the game
    // code reads. Tests that edit the row wrap it in a ScopedRow first.
    SCHARSTATS* Row() const { return &sgptDataTables->ptCharStats[0]; }

    // A player of class 0 (with a client when asked: a game holds only a
    // few), fresh start stats and nothing else.
    HUNIT NewPlayer(int32_t nStartLevel = 0, bool bWithClient = false)
    {
        HUNIT hPlayer = bWithClient ? PlayerWithClient(&m_ptClient) : Player();
        UnitSetPlayerName(hPlayer, "Starter");
        // nStartLevel is an index into the chart of start levels and not a level: index 1 starts
        // the player at level 15.
        PlayerSetClassStartStats(m_ptGame, hPlayer, nStartLevel);
        if (bWithClient)
        {
            // The result is dropped on purpose. The call takes what creating the player sent, so
            // that a later SentIds tells of the tested action alone.
            SentIds(m_ptClient);
        }
        return hPlayer;
    }

    // The table's experience of level n - 1 is where level n begins.
    // The experience of level n - 1 is where level n begins.
    static void GainLevels(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nLevel)
    {
        // The experience has to be stored before the call below, which is handed no target level.
        // For nLevel 4 the table is asked for level 3.
        StatsSetUnitStat(
            hPlayer, STAT_EXPERIENCE,
            static_cast<int32_t>(DataTablesGetExperienceForLevel(UnitGetClass(hPlayer), nLevel - 1)), 0);
        PlayerApplyLevelUp(ptGame, hPlayer);
    }

    // Gathers the items into a vector first, so a caller may remove and free them while it loops.
    // The cursor is checked apart from this list where it matters.
    static std::vector<HUNIT> Items(HUNIT hPlayer)
    {
        std::vector<HUNIT> vItems;
        for (HUNIT hItem = INVENTORYGetFirstItem(hPlayer->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            vItems.push_back(hItem);
        }
        return vItems;
    }

    // Only the entries given; every other entry is empty.
    void SetEntries(katest::ScopedRow<SCHARSTATS>& tRow, std::initializer_list<SCHARSTARTITEM> tEntries)
    {
        // Blanks the whole row before filling it from the front, so bundled entries can't add
        // items to a test. Nothing checks the number of entries given: it must not exceed the size
        // of tItems.
        for (SCHARSTARTITEM& tItem : tRow->tItems)
        {
            tItem = SCHARSTARTITEM{Code(""), -1, 0, {0, 0}};
        }
        size_t nIndex = 0;
        for (const SCHARSTARTITEM& tEntry : tEntries)
        {
            tRow->tItems[nIndex++] = tEntry;
        }
    }

    // Set by NewPlayer when a client is asked for, and then belongs to the latest such player;
    // otherwise null.
    SCLIENT* m_ptClient = nullptr;
};

TEST_F(PlrStartTest, StartStatsByStartLevelIndex)
{
    const SCHARSTATS& tRow = *Row();
    struct Case
    {
        int32_t nIndex;
        int32_t nLevel;
    };
    // Indexes 0 to 4 are the chart. 7 lies above it and gets level 32 like index 4, and -3 lies
    // below it and gets level 1 like index 0, so an index out of range is pulled to the nearest
    // end.
    for (const Case& tCase :
         {Case{0, 1}, Case{1, 15}, Case{2, 20}, Case{3, 26}, Case{4, 32}, Case{7, 32}, Case{-3, 1}})
    {
        SCOPED_TRACE(tCase.nIndex);
        HUNIT hPlayer = NewPlayer(tCase.nIndex);
        // The chart's level exactly, with the experience at which it begins
        // (the table's experience of the level below).
        const int32_t nLevel = tCase.nLevel;
        const uint32_t dwExperience = DataTablesGetExperienceForLevel(0, nLevel - 1);
        // Checks the table before the player: if this experience did not map back to nLevel, the
        // comparisons below would mean nothing.
        ASSERT_EQ(DataTablesGetLevelFromExperience(0, dwExperience), nLevel);
        EXPECT_EQ(static_cast<uint32_t>(Stat(hPlayer, STAT_EXPERIENCE)), dwExperience);
        EXPECT_EQ(Stat(hPlayer, STAT_LEVEL), nLevel);
        EXPECT_EQ(static_cast<uint32_t>(Stat(hPlayer, STAT_LEVEL_EXPERIENCE)),
                  DataTablesGetExperienceForLevel(0, nLevel));
        EXPECT_EQ(Stat(hPlayer, STAT_STRENGTH), tRow.nStr);
        EXPECT_EQ(Stat(hPlayer, STAT_ENERGY), tRow.nInt);
        // Points are given for levels gained, not for the first one. With 5 points a level, a
        // start at level 15 gives 5 * 14 = 70. The cast reads the field as a signed byte.
        EXPECT_EQ(Stat(hPlayer, STAT_UNSPENT_STAT_POINTS),
                  static_cast<int8_t>(tRow.nStatPerLevel) * (nLevel - 1));
        EXPECT_EQ(Stat(hPlayer, STAT_UNSPENT_SKILL_POINTS), nLevel - 1);
        // Pools are stored at 256 to the point, while the gain per level is in quarter points,
        // hence 64. A row value of 8 is 2 points a level: at level 15 that is 8 * 14 * 64 = 7168,
        // or 28 points.
        const int32_t nLife = (tRow.nHpAdd + tRow.nVit) * 256 + tRow.nLifePerLevel * (nLevel - 1) * 64;
        EXPECT_EQ(Stat(hPlayer, STAT_MAX_LIFE), nLife);
        EXPECT_EQ(Stat(hPlayer, STAT_LIFE), nLife);
        EXPECT_EQ(Stat(hPlayer, STAT_MAX_MANA), tRow.nInt * 256 + tRow.nManaPerLevel * (nLevel - 1) * 64);
        EXPECT_EQ(Stat(hPlayer, STAT_MAX_STAMINA),
                  tRow.nStamina * 256 + tRow.nStaminaPerLevel * (nLevel - 1) * 64);
    }
}

// What the level-up callback was last called with, and how often. The name is kept as a string of
// its own, so it stays valid after the call has returned.
struct LevelUpCall
{
    int nCalls = 0;
    uint16_t wGameId = 0;
    std::string sName;
    int32_t nClass = -1;
    int32_t nLevel = 0;
};
// Global because the callback is a plain function pointer: the lambda that fills it can't capture
// anything.
LevelUpCall gtLevelUp;

TEST_F(PlrStartTest, LevelUpHandsOutPointsPoolsAndTellsEveryone)
{
    // Fixed gains per level make the numbers below independent of the bundled row, which comes
    // back when tRow leaves scope.
    katest::ScopedRow<SCHARSTATS> tRow(Row());
    tRow->nStatPerLevel = 5;
    tRow->nLifePerLevel = 8;
    tRow->nManaPerLevel = 6;
    tRow->nStaminaPerLevel = 4;
    SEVENTCALLBACKTABLE tCallbacks{};
    tCallbacks.fpCharacterLevelUp = [](uint16_t wGameId, const char* szName, int32_t nClass, int32_t nLevel) {
        // The new record is built in full before it is assigned, so the count on the right is
        // still the old one.
        gtLevelUp = {gtLevelUp.nCalls + 1, wGameId, szName, nClass, nLevel};
    };
    gtLevelUp = {};
    SrvInstallCallbacks(&tCallbacks);
    struct Restore
    {
        // Declared after tCallbacks, this object is destroyed first, so the host lets go of the
        // table before the table itself goes away.
        ~Restore() { SrvInstallCallbacks(nullptr); }
    } const tRestore;

    for (const bool bDead : {false, true})
    {
        SCOPED_TRACE(bDead ? "dead" : "alive");
        HUNIT hPlayer = NewPlayer(0, true);
        // One point of mana, well below the maximum, so that a refill can be told from a mere
        // addition of the gain.
        StatsSetUnitStat(hPlayer, STAT_MANA, 256, 0);
        if (bDead)
        {
            StatsSetUnitStat(hPlayer, STAT_LIFE, 0, 0);
        }
        const int32_t nMaxLife = Stat(hPlayer, STAT_MAX_LIFE);
        const int32_t nMaxMana = Stat(hPlayer, STAT_MAX_MANA);
        const int32_t nMaxStamina = Stat(hPlayer, STAT_MAX_STAMINA);
        GainLevels(m_ptGame, hPlayer, 4);
        EXPECT_EQ(Stat(hPlayer, STAT_LEVEL), 4);
        EXPECT_EQ(static_cast<uint32_t>(Stat(hPlayer, STAT_LEVEL_EXPERIENCE)),
                  DataTablesGetExperienceForLevel(0, 4));
        // From level 1 to 4 are three gains: 5 * 3 = 15 stat points, 3 skill points, and 8 * 3 *
        // 64 = 1536 more life, which is 6 points.
        EXPECT_EQ(Stat(hPlayer, STAT_UNSPENT_STAT_POINTS), 15);
        EXPECT_EQ(Stat(hPlayer, STAT_UNSPENT_SKILL_POINTS), 3);
        EXPECT_EQ(Stat(hPlayer, STAT_MAX_LIFE), nMaxLife + 8 * 3 * 64);
        // A level-up must not bring a dead player back: the maximum still rises, but life stays at
        // 0. Mana and stamina are filled in both rounds.
        EXPECT_EQ(Stat(hPlayer, STAT_LIFE), bDead ? 0 : nMaxLife + 8 * 3 * 64);
        EXPECT_EQ(Stat(hPlayer, STAT_MAX_MANA), nMaxMana + 6 * 3 * 64);
        EXPECT_EQ(Stat(hPlayer, STAT_MANA), nMaxMana + 6 * 3 * 64);
        EXPECT_EQ(Stat(hPlayer, STAT_STAMINA), nMaxStamina + 4 * 3 * 64);
        const std::vector<uint8_t> vSent = SentIds(m_ptClient);
        EXPECT_NE(std::find(vSent.begin(), vSent.end(), kPartyMemberInfo), vSent.end());
        EXPECT_EQ(gtLevelUp.wGameId, m_ptGame->wGameId);
        EXPECT_EQ(gtLevelUp.sName, "Starter");
        EXPECT_EQ(gtLevelUp.nClass, 0);
        EXPECT_EQ(gtLevelUp.nLevel, 4);

        // The same experience again gains nothing and calls nobody.
        const int nCalls = gtLevelUp.nCalls;
        PlayerApplyLevelUp(m_ptGame, hPlayer);
        EXPECT_EQ(Stat(hPlayer, STAT_UNSPENT_STAT_POINTS), 15);
        EXPECT_EQ(gtLevelUp.nCalls, nCalls);
    }
}

TEST_F(PlrStartTest, LevelUpWithoutClassRowKeepsOnlyTheLevel)
{
    HUNIT hPlayer = NewPlayer();
    const int32_t nMaxLife = Stat(hPlayer, STAT_MAX_LIFE);
    // A row count of 0 makes the class lookup fail. It is set after NewPlayer, whose start stats
    // need the row, and after the maximum life was read.
    ScopedValue<int32_t> tNoRows(&sgptDataTables->nCharStats, 0);
    GainLevels(m_ptGame, hPlayer, 3);
    EXPECT_EQ(Stat(hPlayer, STAT_LEVEL), 3);
    EXPECT_EQ(Stat(hPlayer, STAT_UNSPENT_STAT_POINTS), 0);
    EXPECT_EQ(Stat(hPlayer, STAT_UNSPENT_SKILL_POINTS), 0);
    EXPECT_EQ(Stat(hPlayer, STAT_MAX_LIFE), nMaxLife);
}

TEST_F(PlrStartTest, SpendStatPoint)
{
    katest::ScopedRow<SCHARSTATS> tRow(Row());
    // In quarter points: a point of energy gives 7 * 64 = 448 mana (1.75 points), a point of
    // vitality 12 * 64 = 768 life (3 points) and 4 * 64 = 256 stamina (1 point).
    tRow->nManaPerMagic = 7;
    tRow->nLifePerVitality = 12;
    tRow->nStaminaPerVitality = 4;
    struct Case
    {
        const char* szName;
        int32_t nStat;
        int32_t nPoints;
        bool bClassRow;
        bool bSpent;
        int32_t nMaxMana;    // added
        int32_t nMaxLife;    // added
        int32_t nMaxStamina; // added
    };
    // Energy and vitality need the class row for their gains, so without it they are refused and
    // the point is kept. Strength needs no row and still goes through. Vitality starts with two
    // points to show that one call spends just one.
    const Case tCases[] = {
        {"strength", STAT_STRENGTH, 1, true, true, 0, 0, 0},
        {"dexterity", STAT_DEXTERITY, 1, true, true, 0, 0, 0},
        {"energy", STAT_ENERGY, 1, true, true, 7 * 64, 0, 0},
        {"vitality", STAT_VITALITY, 2, true, true, 0, 12 * 64, 4 * 64},
        {"unspent points are no target", STAT_UNSPENT_STAT_POINTS, 1, true, false, 0, 0, 0},
        {"no unspent point", STAT_STRENGTH, 0, true, false, 0, 0, 0},
        {"energy, no class row", STAT_ENERGY, 1, false, false, 0, 0, 0},
        {"vitality, no class row", STAT_VITALITY, 1, false, false, 0, 0, 0},
        {"strength, no class row", STAT_STRENGTH, 1, false, true, 0, 0, 0},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szName);
        HUNIT hPlayer = NewPlayer();
        StatsSetUnitStat(hPlayer, STAT_UNSPENT_STAT_POINTS, tCase.nPoints, 0);
        // Mana lies below its maximum here, so the check sees whether exactly the gain is added:
        // 256 becomes 704 for energy, and is not filled up.
        StatsSetUnitStat(hPlayer, STAT_MANA, 256, 0);
        std::map<int32_t, int32_t> tBefore;
        // Takes all stats up to the maximum stamina, not just those expected to change, so a side
        // effect on another one fails too. A stat changed below must lie in this range, or its
        // expected value would start from 0.
        for (int32_t nStat = 0; nStat <= STAT_MAX_STAMINA; ++nStat)
        {
            tBefore[nStat] = Stat(hPlayer, nStat);
        }
        BOOL bSpent = 0;
        {
            // The inner scope brings the row count back before the checks and before the next
            // NewPlayer. With a class row the guard writes the same count again and changes
            // nothing.
            ScopedValue<int32_t> tRows(&sgptDataTables->nCharStats,
                                       tCase.bClassRow ? sgptDataTables->nCharStats : 0);
            bSpent = PlayerSpendStatPoint(hPlayer, tCase.nStat);
        }
        EXPECT_EQ(bSpent != 0, tCase.bSpent);
        std::map<int32_t, int32_t> tExpected = tBefore;
        // A refused call must leave the whole snapshot as it was, the unspent points included.
        if (tCase.bSpent)
        {
            tExpected[STAT_UNSPENT_STAT_POINTS] -= 1;
            tExpected[tCase.nStat] += 1;
            tExpected[STAT_MAX_MANA] += tCase.nMaxMana;
            tExpected[STAT_MANA] += tCase.nMaxMana;
            tExpected[STAT_MAX_LIFE] += tCase.nMaxLife;
            tExpected[STAT_LIFE] += tCase.nMaxLife;
            tExpected[STAT_MAX_STAMINA] += tCase.nMaxStamina;
            tExpected[STAT_STAMINA] += tCase.nMaxStamina;
        }
        for (const auto& [nStat, nValue] : tExpected)
        {
            EXPECT_EQ(Stat(hPlayer, nStat), nValue) << "stat " << nStat;
        }
    }
}

TEST_F(PlrStartTest, VitalityCutsLifeToTheMaximum)
{
    katest::ScopedRow<SCHARSTATS> tRow(Row());
    tRow->nLifePerVitality = 8;
    HUNIT hPlayer = NewPlayer();
    StatsSetUnitStat(hPlayer, STAT_UNSPENT_STAT_POINTS, 1, 0);
    // Life starts 1000 above the maximum. The point adds 8 * 64 = 512 to the maximum, so adding
    // the same to life would keep the excess; the test wants it cut off.
    StatsSetUnitStat(hPlayer, STAT_LIFE, Stat(hPlayer, STAT_MAX_LIFE) + 1000, 0);
    ASSERT_TRUE(PlayerSpendStatPoint(hPlayer, STAT_VITALITY));
    EXPECT_EQ(Stat(hPlayer, STAT_LIFE), Stat(hPlayer, STAT_MAX_LIFE));
}

TEST_F(PlrStartTest, FirstEntryCarriesTheStartSkillOnly)
{
    katest::ScopedRow<SCHARSTATS> tRow(Row());
    // A copy by value: SetEntries blanks the row, entry 0 included, before it writes the given
    // entries.
    const SCHARSTARTITEM tJavelin = tRow->tItems[0];
    ASSERT_EQ(tJavelin.dwItemCode, Code("jav"));
    // Both entries give the same item, so the position in the row is what decides about the skill.
    // The second has location -1 and is not equipped.
    SetEntries(tRow, {tJavelin, SCHARSTARTITEM{Code("jav"), -1, 1, {0, 0}}});
    for (const int16_t nSkill : {int16_t{6}, int16_t{-1}})
    {
        SCOPED_TRACE(nSkill);
        tRow->nStartSkill = nSkill;
        HUNIT hPlayer = NewPlayer();
        PlayerGiveStartItems(m_ptGame, hPlayer);
        const std::vector<HUNIT> vItems = Items(hPlayer);
        ASSERT_EQ(vItems.size(), 2U);
        int nWithSkill = 0;
        for (HUNIT hItem : vItems)
        {
            SSTATLIST* ptList = StatsGetListByFlags(hItem, ITEMMODS_LIST_FLAGS);
            if (ptList == nullptr)
            {
                continue;
            }
            ++nWithSkill;
            EXPECT_EQ(hItem->nMode, ITEM_MODE_INVBODY) << "the first entry's javelin is equipped";
            EXPECT_EQ(StatsGetListStatCount(ptList), 1);
            // The skill number goes in as the parameter of the stat, and the value is one level.
            // With start skill -1 no item may have such a list, so this line isn't reached and the
            // count stays 0.
            EXPECT_EQ(StatsGetListStat(ptList, STAT_CLASS_SKILL_LEVEL, nSkill), 1);
        }
        EXPECT_EQ(nWithSkill, nSkill >= 0 ? 1 : 0);
        for (HUNIT hItem : vItems)
        {
            EXPECT_TRUE(ITEMSCheckItemFlag(hItem, ITEMFLAG_STARTITEM, __LINE__, __FILE__));
            EXPECT_EQ(Stat(hItem, STAT_QUANTITY), ITEMSGetTotalMaxStack(hItem)) << "full stacks";
        }
    }
}

TEST_F(PlrStartTest, PlacementAndQuantities)
{
    katest::ScopedRow<SCHARSTATS> tRow(Row());
    // Read before SetEntries blanks the row: the location that the bundled second entry uses.
    const int8_t nLeftHand = tRow->tItems[1].nItemLoc;
    struct Case
    {
        const char* szName;
        SCHARSTARTITEM tEntry;
        std::map<int32_t, int> tModes; // item mode -> count
        int32_t nQuantity;             // 0: not checked
    };
    // The modes are 2 for the belt, 0 for the grid and 1 for equipped. An empty map means that no
    // item of that code may turn up. The same arrows come as 100 in the grid but as 250 when
    // equipped.
    const Case tCases[] = {
        {"three potions to the belt", {Code("hp1"), -1, 3, {0, 0}}, {{2, 3}}, 0},
        {"more potions than belt slots", {Code("hp1"), -1, 40, {0, 0}}, {}, 0},
        {"arrows in the grid", {Code("aqv"), -1, 1, {0, 0}}, {{0, 1}}, 100},
        {"arrows equipped", {Code("aqv"), nLeftHand, 1, {0, 0}}, {{1, 1}}, 250},
        {"unknown code", {Code("zzz"), -1, 3, {0, 0}}, {}, 0},
        {"count 0", {Code("hp1"), -1, 0, {0, 0}}, {}, 0},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szName);
        // The second entry shows that an unknown code or a count of 0 skips one entry and does not
        // end the giving.
        SetEntries(tRow, {tCase.tEntry, SCHARSTARTITEM{Code("buc"), -1, 1, {0, 0}}});
        HUNIT hPlayer = NewPlayer();
        PlayerGiveStartItems(m_ptGame, hPlayer);
        std::map<int32_t, int> tModes;
        for (HUNIT hItem : Items(hPlayer))
        {
            if (ITEMSGetCode(hItem) == tCase.tEntry.dwItemCode)
            {
                ++tModes[hItem->nMode];
                if (tCase.nQuantity != 0)
                {
                    EXPECT_EQ(Stat(hItem, STAT_QUANTITY), tCase.nQuantity);
                }
            }
            else
            {
                EXPECT_EQ(hItem->nMode, ITEM_MODE_STORED) << "the second entry is still given";
            }
        }
        if (std::strcmp(tCase.szName, "more potions than belt slots") == 0)
        {
            // The belt fills, the rest goes to the grid.
            EXPECT_GT(tModes[2], 0);
            // How many go to each place depends on the belt, so no exact split is asked for. Both
            // lookups create their key, so a size of 2 means that no third mode occurred.
            EXPECT_GT(tModes[0], 0);
            EXPECT_EQ(tModes.size(), 2U);
        }
        else
        {
            EXPECT_EQ(tModes, tCase.tModes);
        }
        EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
    }
}

TEST_F(PlrStartTest, ItemsThatFitNowhereAreFreedAndLogged)
{
    katest::ScopedRow<SCHARSTATS> tRow(Row());
    HUNIT hPlayer = NewPlayer();
    const auto fnFreeItems = [&]
    {
        for (HUNIT hItem : Items(hPlayer))
        {
            INVENTORYRemoveItem(hPlayer->ptInventory, hItem);
            SUnitFreeUnit(m_ptGame, hItem);
        }
        // The list of ids is emptied as well, so that both pool counts are taken from an inventory
        // in the same state.
        INVENTORYClearIdList(hPlayer->ptInventory);
    };
    // One item first, so that the grid is made before the pool is counted.
    SetEntries(tRow, {SCHARSTARTITEM{Code("lea"), -1, 1, {0, 0}}});
    PlayerGiveStartItems(m_ptGame, hPlayer);
    fnFreeItems();
    const size_t nBlocks = PaluGetPoolBlockCount(m_ptGame->hMemPool);

    constexpr int kCount = 30;
    // More than the grid can hold, so some are placed and the rest must be dropped.
    SetEntries(tRow, {SCHARSTARTITEM{Code("lea"), -1, kCount, {0, 0}}});
    katest::LogCapture tLog;
    PlayerGiveStartItems(m_ptGame, hPlayer);
    const size_t nPlaced = Items(hPlayer).size();
    EXPECT_GT(nPlaced, 0U);
    EXPECT_LT(nPlaced, static_cast<size_t>(kCount));
    // One line for each item not placed: with 12 placed there would be 18. The capture starts
    // after the first item was given, so it counts this call alone.
    EXPECT_EQ(tLog.Count("fits nowhere and is freed"), kCount - nPlaced);
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
    // Nothing but the placed items stays in the pool.
    fnFreeItems();
    // Equal to the count taken before the 30 items: a dropped item that was merely forgotten would
    // show up here as extra blocks.
    EXPECT_EQ(PaluGetPoolBlockCount(m_ptGame->hMemPool), nBlocks);
}

using PlrStartKitRules = PlrStartTest;

// Each class can use every item it starts with: the strength, dexterity,
// level and class each item asks for are met by the class's start stats, and
// no worn item is switched off.
TEST_F(PlrStartKitRules, EveryClassMeetsTheRequirementsOfItsStartItems)
{
    for (int32_t nClass = 0; nClass < NUM_CHARACTER_CLASSES; ++nClass)
    {
        // Placed directly, because this test needs a player of each class while the fixture's
        // NewPlayer makes class 0.
        HUNIT hPlayer = Place(UNIT_PLAYER, nClass);
        ASSERT_NE(hPlayer, nullptr);
        UnitSetPlayerName(hPlayer, "Starter");
        PlayerSetClassStartStats(m_ptGame, hPlayer, 0);
        PlayerGiveStartItems(m_ptGame, hPlayer);
        // Runs after the items are worn and before the checks, so that whether an item is switched
        // off is judged from the finished kit.
        ITEMSUpdateItemEffects(m_ptGame, hPlayer, 0);
        const std::vector<HUNIT> vItems = Items(hPlayer);
        EXPECT_FALSE(vItems.empty()) << "class " << nClass;
        for (HUNIT hItem : vItems)
        {
            const uint32_t dwCode = ITEMSGetCode(hItem);
            const std::string sItem = "class " + std::to_string(nClass) + " item " +
                                      std::string(reinterpret_cast<const char*>(&dwCode), sizeof(dwCode));
            // Filled by the check with the outcome for each requirement, so that a failure message
            // can tell which one was missed.
            BOOL bStrength = 0;
            BOOL bDexterity = 0;
            BOOL bLevel = 0;
            EXPECT_TRUE(ITEMSCheckRequirements(hItem, hPlayer, 1, &bStrength, &bDexterity, &bLevel))
                << sItem << ": strength " << bStrength << ", dexterity " << bDexterity << ", level "
                << bLevel;
            EXPECT_TRUE(ITEMSIsNotDisabled(hItem)) << sItem;
        }
    }
}

} // namespace

} // namespace PlrStartTestLocal
