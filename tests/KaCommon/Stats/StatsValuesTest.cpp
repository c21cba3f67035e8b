// Stat values: the entry arrays, set, add and get on lists and units, the
// minimum rule, the change callback and the changed stats recorded for sending.
#include <iterator>
#include <utility>
#include <vector>

#include "StatsFixture.h"

namespace statstest
{
namespace
{

// Checks how stat values are stored, summed and reported. A value goes into a list's own sorted
// entry array, and attaching a list to a unit adds its values to the unit's full stats, which the
// unit getters read. Setters answer whether anything changed, and the batch calls are held against
// the same work done one stat at a time. The change callback and the walk over changed stats are
// plain functions, so they hand their results to a test through file-level pointers that the test
// sets first and resets at its end.
struct SARRAYSTEP
{
    int nInserts;
    int nRemoves;
    int nExpectedCapacity;
};

TEST_F(StatsTest, EntryArraysGrowAndShrinkByFour)
{
    // The fifth entry takes the capacity from 4 to 8. Shrinking lags behind: 16 slots with 8
    // entries stay at 16, one entry fewer drops them to 12, and an array emptied completely still
    // keeps 8.
    const SARRAYSTEP atCases[] = {
        {1, 0, 4}, {4, 0, 4}, {5, 0, 8}, {5, 5, 8}, {16, 0, 16}, {16, 8, 16}, {16, 9, 12}, {16, 16, 8},
    };
    for (const SARRAYSTEP& tCase : atCases)
    {
        SCOPED_TRACE(testing::Message() << tCase.nInserts << " in, " << tCase.nRemoves << " out");
        SSTATLIST* ptList = MakeList();
        // Inserted out of order: the array stays sorted by key.
        for (int n = 0; n < tCase.nInserts; ++n)
        {
            // 7 shares no factor with 1, 4, 5 or 16, so each parameter below nInserts comes up
            // exactly once. With 5 inserts the order is 0, 2, 4, 1, 3. Values start at 100 because
            // a 0 would add no entry.
            EXPECT_EQ(StatsSetListStat(ptList, kSaved, 100 + n, (n * 7) % tCase.nInserts), 1);
        }
        for (int n = 0; n < tCase.nRemoves; ++n)
        {
            // Setting 0 removes the entry, and parameters rising from 0 take entries off the front
            // of the array.
            EXPECT_EQ(StatsSetListStat(ptList, kSaved, 0, n), 1);
        }
        EXPECT_EQ(ptList->tBaseStats.nCount, tCase.nInserts - tCase.nRemoves);
        EXPECT_EQ(ptList->tBaseStats.nCapacity, tCase.nExpectedCapacity);
        for (int n = 1; n < ptList->tBaseStats.nCount; ++n)
        {
            // Strictly less, so this also rules out two entries with the same key.
            EXPECT_LT(ptList->tBaseStats.ptEntries[n - 1].nKey, ptList->tBaseStats.ptEntries[n].nKey);
        }
        StatsFreeList(ptList);
    }
}

TEST_F(StatsTest, SetAddAndGetOnLists)
{
    SSTATLIST* ptList = MakeList();
    // The result tells whether the list changed, not whether the call was valid: an absent stat
    // already reads 0.
    EXPECT_EQ(StatsSetListStat(ptList, kSaved, 0, 0), 0) << "absent stat set to 0";
    EXPECT_EQ(StatsGetListStatCount(ptList), 0);
    EXPECT_EQ(StatsSetListStat(ptList, kSaved, 12, 3), 1);
    EXPECT_EQ(StatsSetListStat(ptList, kSaved, 12, 3), 0) << "same value";
    EXPECT_EQ(StatsGetListStat(ptList, kSaved, 3), 12);
    // 0x10003 loses bit 16 and becomes 3, the entry set above.
    EXPECT_EQ(StatsGetListStat(ptList, kSaved, 0x10003), 12) << "parameter cut to 16 bits";
    EXPECT_EQ(StatsGetListStat(ptList, kSaved, 4), 0);
    StatsAddListStat(ptList, kSaved, 5, 3);
    EXPECT_EQ(StatsGetListStat(ptList, kSaved, 3), 17);
    StatsAddListStat(ptList, kSaved, -17, 3);
    EXPECT_EQ(StatsGetListStatCount(ptList), 0) << "an entry that reaches 0 is removed";
    EXPECT_EQ(StatsSetListStat(ptList, kNumRows, 1, 0), 0) << "stat outside the table";
    EXPECT_EQ(StatsSetListStatChecked(nullptr, kSaved, 1, 0), 0);
    EXPECT_EQ(StatsGetListStat(nullptr, kSaved, 0), 0);

    // The 99 does not become the entry's parameter: the copy made below finds this stat under
    // parameter 0.
    StatsSetListStatNoParam(ptList, kUnsaved, 4, 99);
    StatsSetListStat(ptList, kSaved, 9, 0);
    SSTATLIST* ptCopy = MakeList();
    StatsAddListStats(ptCopy, ptList);
    // The second call shows that values are added, not overwritten: 9 + 9 = 18 and 4 + 4 = 8.
    StatsAddListStats(ptCopy, ptList);
    EXPECT_EQ(StatsGetListFullStat(ptCopy, kSaved), 18);
    EXPECT_EQ(StatsGetListStat(ptCopy, kUnsaved, 0), 8);
    StatsClearList(ptCopy);
    EXPECT_EQ(StatsGetListStatCount(ptCopy), 0);
    StatsFreeList(ptCopy);
    StatsFreeList(ptList);
}

TEST_F(StatsTest, SetAddAndGetOnUnits)
{
    HUNIT hUnit = MakeUnit(UNIT_MONSTER);
    EXPECT_EQ(StatsSetUnitStat(hUnit, kSaved, 10, 0), 1);
    StatsAddUnitStat(hUnit, kSaved, 5, 0);
    SSTATLIST* ptList = MakeList();
    StatsSetListStat(ptList, kSaved, 7, 0);
    StatsAttachList(hUnit, ptList, 1);
    // 10 + 5 of the unit's own plus 7 from the attached list. The base getter leaves out the 7,
    // and the bonus is the difference, 22 - 15.
    EXPECT_EQ(StatsGetUnitStat(hUnit, kSaved, 0), 22);
    EXPECT_EQ(StatsGetUnitStatNoParam(nullptr, hUnit, kSaved), 22);
    EXPECT_EQ(StatsGetUnitBaseStat(hUnit, kSaved, 0), 15);
    EXPECT_EQ(StatsGetUnitStatBonus(hUnit, kSaved, 0), 7);
    EXPECT_EQ(StatsCalcUnitFullStat(hUnit, kSaved), 22);

    // Full-array entries that reach 0 go, unless the stat keeps zeros.
    for (const int nStat : {kSaved, kKeepZero})
    {
        SSTATLIST* ptOther = MakeList();
        // Parameter 9 keeps this entry apart from the 22 already held for kSaved under parameter
        // 0.
        StatsSetListStat(ptOther, nStat, 3, 9);
        StatsAttachList(hUnit, ptOther, 1);
        StatsAddListStat(ptOther, nStat, -3, 9);
        SSTATENTRY atEntries[4] = {};
        const int32_t nEntries = StatsGetUnitStatArray(hUnit, nStat, atEntries, 4);
        // The entries come in key order, so the one with parameter 9 is the last if it is there.
        // The count is tested first because an empty result would index -1.
        const bool bKept = nEntries > 0 && atEntries[nEntries - 1].nKey == StatsMakeKey(nStat, 9);
        EXPECT_EQ(bKept, nStat == kKeepZero) << nStat;
        // The value reads 0 whether or not the entry was kept, so only the array above can tell
        // the two apart.
        EXPECT_EQ(StatsGetUnitStat(hUnit, nStat, 9), 0);
        StatsFreeList(ptOther);
    }

    // Fixed-stat getters read the full value with parameter 0.
    const std::pair<int32_t (*)(HUNIT), int> atGetters[] = {
        {&StatsGetMaxLife, STAT_MAX_LIFE},         {&StatsGetMaxMana, STAT_MAX_MANA},
        {&StatsGetMaxStamina, STAT_MAX_STAMINA},   {&StatsGetStat159, STAT_THROW_MIN_DAMAGE},
        {&StatsGetStat160, STAT_THROW_MAX_DAMAGE}, {&StatsGetDefenseStat, STAT_DEFENSE},
    };
    for (const auto& [pfnGetter, nStat] : atGetters)
    {
        // Each stat gets a different value, so a getter that reads the wrong stat fails.
        StatsSetUnitStat(hUnit, nStat, 1000 + nStat, 0);
        EXPECT_EQ(pfnGetter(hUnit), 1000 + nStat) << nStat;
        EXPECT_EQ(pfnGetter(nullptr), 0);
    }
    StatsSetUnitStat(hUnit, STAT_TWOHAND_MAX_DAMAGE, 24, 0);
    StatsSetUnitStat(hUnit, STAT_MIN_DAMAGE, 21, 0);
    // The second argument picks the stat: 1 reads the two-handed maximum here, and 0 in the next
    // call reads the plain minimum.
    EXPECT_EQ(StatsGetMaxDamageStat(hUnit, 1), 24);
    EXPECT_EQ(StatsGetMinDamageStat(hUnit, 0), 21);
    // ptList is still attached, so the unit's full value is now 30, yet the getter answers 0 until
    // the unit has a base value. After that it gives the full sum, 20 + 30.
    StatsSetListStat(ptList, STAT_MAX_DURABILITY, 30, 0);
    EXPECT_EQ(StatsGetMaxDurability(hUnit), 0) << "no base value of its own";
    StatsSetUnitStat(hUnit, STAT_MAX_DURABILITY, 20, 0);
    EXPECT_EQ(StatsGetMaxDurability(hUnit), 50);
}

// Batch reads answer what the reads one by one answer, in any order of stats.
TEST_F(StatsTest, BatchReadsMatchSingleReads)
{
    HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
    for (int nStat = 40; nStat < 70; nStat += 3)
    {
        StatsSetUnitStat(hPlayer, nStat, 100 + nStat, 0);
        // The batch read asks for parameter 0, so it must step over this entry, which lies between
        // the stats it looks for.
        StatsSetUnitStat(hPlayer, nStat, 7, 2); // another parameter of the same stat
    }
    StatsSetUnitStat(hPlayer, 300, 12, 0);
    SSTATLIST* ptList = MakeList();
    // Stat 49 is held by the unit as well and sums to 149 + 5, while stat 200 comes from this list
    // alone.
    StatsSetListStat(ptList, 49, 5, 0);
    StatsSetListStat(ptList, 200, 9, 0);
    StatsAttachList(hPlayer, ptList, 1);
    // Mixes held stats with gaps such as 41 and 42, numbers outside the table, a repeated 43 and
    // steps back to lower stats, so a search that only moves forward through the sorted entries
    // would miss some. kFmin adds a stat with a minimum.
    const int32_t anStats[] = {kFmin, 40,  41,  42,  43,       46, 49, 55, 58, 61, 67, 68,  69,
                               100,   200, 300, 301, kNumRows, -1, 43, 43, 10, 0,  49, 300, 42};
    std::vector<SSTATVALUE> vValues;
    for (const int32_t nStat : anStats)
    {
        // A value no stat here has, so an element the batch read leaves untouched shows up at
        // once.
        vValues.push_back({nStat, -77});
    }
    // vValues is not reset between units, so the player's values must be overwritten, with 0 where
    // the item or the null unit has nothing.
    for (HUNIT hUnit : {hPlayer, MakeUnit(UNIT_ITEM), static_cast<HUNIT>(nullptr)})
    {
        StatsGetUnitStats(hUnit, vValues.data(), static_cast<int32_t>(vValues.size()));
        for (const SSTATVALUE& tValue : vValues)
        {
            EXPECT_EQ(tValue.nValue, StatsGetUnitStat(hUnit, tValue.nStat, 0)) << tValue.nStat;
        }
    }
    // Element 0 is kFmin, which a player would read as its minimum. The null unit came last in the
    // loop and gets no minimum.
    EXPECT_EQ(vValues[0].nValue, 0) << "the null unit reads 0";
}

// Batch writes leave a unit as the writes one by one do, and count the changes.
TEST_F(StatsTest, BatchWritesMatchSingleWrites)
{
    constexpr int kLowest = 2;
    // Order matters because stats repeat: kSaved is set to 4 and then removed, and kSavedOther is
    // removed and then set to 6. Zeros for absent stats and numbers outside the table must be
    // treated as single writes treat them.
    const SSTATVALUE atValues[] = {{kSaved, 4},  {kUnsaved, 0},    {kSavedOther, 0}, {STAT_MAX_LIFE, 30},
                                   {kFmin, 0},   {kSaved, 0},      {kNumRows, 5},    {-1, 0},
                                   {kDamage, 8}, {kSavedOther, 6}, {kKeepZero, 0},   {kLowest, 0}};
    for (const UNITTYPE eType : {UNIT_PLAYER, UNIT_MISSILE})
    {
        HUNIT hBatch = MakeUnit(eType);
        HUNIT hSingle = MakeUnit(eType);
        for (HUNIT hUnit : {hBatch, hSingle})
        {
            StatsSetUnitStat(hUnit, kSavedOther, 3, 0); // cleared by the writes
            StatsSetUnitStat(hUnit, kKeepZero, 2, 0);
            StatsSetUnitStat(hUnit, kLowest, 9, 0); // the lowest key held, cleared last
        }
        int32_t nSingleChanged = 0;
        for (const SSTATVALUE& tValue : atValues)
        {
            // Each single write answers 1 for a change and 0 for none, so the sum is the count the
            // batch call has to return.
            nSingleChanged += StatsSetUnitStat(hSingle, tValue.nStat, tValue.nValue, 0);
        }
        EXPECT_EQ(StatsSetUnitStats(hBatch, atValues, static_cast<int32_t>(std::size(atValues))),
                  nSingleChanged);
        SSTATENTRY atBatch[32] = {};
        SSTATENTRY atSingle[32] = {};
        const int32_t nBatch = StatsCopyUnitFullStats(hBatch, atBatch, 32);
        // Asserted, because the loop below compares the arrays pair by pair and needs equal
        // counts.
        ASSERT_EQ(nBatch, StatsCopyUnitFullStats(hSingle, atSingle, 32)) << eType;
        for (int32_t i = 0; i < nBatch; ++i)
        {
            EXPECT_EQ(atBatch[i].nKey, atSingle[i].nKey) << eType;
            EXPECT_EQ(atBatch[i].nValue, atSingle[i].nValue) << eType;
        }
        // The first comparison covers the full stats, this one the number of entries in each
        // unit's own list.
        ASSERT_EQ(StatsCopyListStats(hBatch->ptStatList, atBatch, 32),
                  StatsCopyListStats(hSingle->ptStatList, atSingle, 32));
    }
    EXPECT_EQ(StatsSetUnitStats(nullptr, atValues, 1), 0);
}

TEST_F(StatsTest, MinimumRuleOnPlayerAndMonsterUnitListsOnly)
{
    struct SCASE
    {
        UNITTYPE eType;
        int32_t nExpected;
    };
    // 5 << 8 is 1280. The stored value is compared unshifted, but the minimum is handed out
    // shifted by 8 bits: a unit that stores nothing reads 1280, while a stored 6 reads as 6. Items
    // get no minimum and read 0.
    for (const SCASE& tCase : {SCASE{UNIT_PLAYER, 5 << 8}, SCASE{UNIT_MONSTER, 5 << 8}, SCASE{UNIT_ITEM, 0}})
    {
        HUNIT hUnit = MakeUnit(tCase.eType);
        EXPECT_EQ(StatsGetUnitStat(hUnit, kFmin, 0), tCase.nExpected) << tCase.eType;
        EXPECT_EQ(StatsGetUnitBaseStat(hUnit, kFmin, 0), tCase.nExpected) << tCase.eType;
        StatsSetUnitStat(hUnit, kFmin, 6, 0);
        EXPECT_EQ(StatsGetUnitStat(hUnit, kFmin, 0), 6) << "at or above minaccr reads as stored";
    }
    SSTATLIST* ptPlain = MakeList();
    // 1 is low enough for the minimum to apply on a player, but a plain list answers what it
    // stores.
    StatsSetListStat(ptPlain, kFmin, 1, 0);
    EXPECT_EQ(StatsGetListStat(ptPlain, kFmin, 0), 1);
    EXPECT_EQ(StatsGetListStat(ptPlain, kFmin, 1), 0);
    StatsFreeList(ptPlain);
}

// One call of the change callback. The fields stand in the order of the callback's arguments,
// which the brace initialisation in sRecordChange relies on.
struct SCHANGECALL
{
    void* pDatum;
    HUNIT hOwner;
    HUNIT hCause;
    int32_t nKey;
    int32_t nOld;
    int32_t nNew;
};

// Where sRecordChange puts its calls. It points to a vector local to the running test, so it must
// be null again before that vector goes.
std::vector<SCHANGECALL>* sgpvChangeCalls = nullptr;

void sRecordChange(void* pDatum, HUNIT hOwner, HUNIT hCause, int32_t nKey, int32_t nOld, int32_t nNew)
{
    // Units can outlive the test's vector, so calls that come while no test is listening are
    // dropped.
    if (sgpvChangeCalls != nullptr)
    {
        sgpvChangeCalls->push_back({pDatum, hOwner, hCause, nKey, nOld, nNew});
    }
}

TEST_F(StatsTest, ChangeCallbackGetsPointerDatumAndCause)
{
    std::vector<SCHANGECALL> vCalls;
    sgpvChangeCalls = &vCalls;
    int nDatum = 0;
    HUNIT hPlayer = MakeUnit(UNIT_PLAYER, &sRecordChange, &nDatum);
    HUNIT hItem = MakeItem();
    // Set before the item is attached, so the player hears of it only through the attaching, as a
    // change from 0 to 40.
    StatsSetUnitStat(hItem, STAT_MAX_LIFE, 40, 0);
    StatsAttachItemList(hPlayer, hItem, 1);
    // The item's list is changed while attached, and the player's callback gets the step in the
    // player's full value, 40 to 50.
    StatsSetListStatEx(hItem->ptStatList, STAT_MAX_LIFE, 50, 0, hItem);
    StatsSetUnitStat(hPlayer, kUnsaved, 3, 0); // no fcallback: no call
    // Two calls, one for attaching and one for the later change. Asserted because the checks below
    // index both.
    ASSERT_EQ(vCalls.size(), 2u);
    EXPECT_EQ(vCalls[0].pDatum, &nDatum);
    EXPECT_EQ(vCalls[0].hOwner, hPlayer);
    EXPECT_EQ(vCalls[0].hCause, hItem) << "the item list's owner unit";
    EXPECT_EQ(vCalls[0].nKey, StatsMakeKey(STAT_MAX_LIFE, 0));
    EXPECT_EQ(vCalls[0].nOld, 0);
    EXPECT_EQ(vCalls[0].nNew, 40);
    EXPECT_EQ(vCalls[1].hCause, hItem);
    EXPECT_EQ(vCalls[1].nOld, 40);
    EXPECT_EQ(vCalls[1].nNew, 50);
    sgpvChangeCalls = nullptr;
}

// Where sCollectChanged puts what it is given. It is used without a null check, so a test must set
// it before walking the changed stats.
std::vector<std::pair<int32_t, int32_t>>* sgpvChanged = nullptr;

void sCollectChanged(HUNIT, int32_t nStat, int32_t nValue, void*)
{
    sgpvChanged->emplace_back(nStat, nValue);
}

TEST_F(StatsTest, ChangedStatsAreRecordedForSending)
{
    std::vector<std::pair<int32_t, int32_t>> vChanged;
    sgpvChanged = &vChanged;
    HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
    HUNIT hMonster = MakeUnit(UNIT_MONSTER);
    // Every stat of these is saved in the test table; only some may be recorded.
    struct SCASE
    {
        int nStat;
        bool bRecorded;
    };
    // The current values, experience and gold are not recorded although the table saves them,
    // while the maximums are. kUnsaved stays out because the table does not save it.
    const SCASE atCases[] = {
        {STAT_LIFE, false},       {STAT_MAX_LIFE, true}, {STAT_MANA, false},
        {STAT_MAX_MANA, true},    {STAT_STAMINA, false}, {STAT_MAX_STAMINA, true},
        {STAT_EXPERIENCE, false}, {STAT_GOLD, false},    {12, true},
        {kSaved, true},           {kUnsaved, false},
    };
    for (const SCASE& tCase : atCases)
    {
        StatsSetUnitStat(hPlayer, tCase.nStat, 100 + tCase.nStat, 0);
        // The monster gets the same writes, to show below that a unit other than a player reports
        // nothing.
        StatsSetUnitStat(hMonster, tCase.nStat, 100 + tCase.nStat, 0);
        vChanged.clear();
        StatsForEachChangedStat(hPlayer, hPlayer, tCase.nStat, &sCollectChanged);
        EXPECT_EQ(vChanged.size(), tCase.bRecorded ? 1u : 0u) << tCase.nStat;
    }
    // Stats of an attached list are not the player's own changes.
    SSTATLIST* ptList = MakeList();
    // kSavedOther is missing from the cases above, so if it turned up in the full walk it could
    // only have come from this list.
    StatsSetListStat(ptList, kSavedOther, 5, 0);
    StatsAttachList(hPlayer, ptList, 1);

    vChanged.clear();
    StatsForEachChangedStatValue(hPlayer, hPlayer, &sCollectChanged);
    // Vectors compare element by element, so this checks the order too: the walk goes by rising
    // stat number, not by the order of the writes. Values are 100 plus the stat, as in 107 for
    // stat 7.
    const std::vector<std::pair<int32_t, int32_t>> vExpected = {{STAT_MAX_LIFE, 107},
                                                                {STAT_MAX_MANA, 109},
                                                                {STAT_MAX_STAMINA, 111},
                                                                {12, 112},
                                                                {kSaved, 100 + kSaved}};
    EXPECT_EQ(vChanged, vExpected);

    vChanged.clear();
    StatsForEachChangedStatValue(hPlayer, nullptr, &sCollectChanged);
    StatsForEachChangedStatValue(hMonster, hMonster, &sCollectChanged);
    EXPECT_TRUE(vChanged.empty()) << "no argument, or a unit that is not a player";

    StatsClearChangedStats(hPlayer);
    StatsForEachChangedStatValue(hPlayer, hPlayer, &sCollectChanged);
    EXPECT_TRUE(vChanged.empty());
    // Clearing gives up the storage of the changed-stat record as well, not just its entries.
    EXPECT_EQ(UnitList(hPlayer)->nChangedCapacity, 0);
    sgpvChanged = nullptr;
}

TEST_F(StatsTest, ClampLifeManaStaminaToTheirMaximums)
{
    HUNIT hUnit = MakeUnit(UNIT_PLAYER);
    const std::pair<int, int> atPairs[] = {
        {STAT_LIFE, STAT_MAX_LIFE}, {STAT_MANA, STAT_MAX_MANA}, {STAT_STAMINA, STAT_MAX_STAMINA}};
    for (const auto& [nCurrent, nMaximum] : atPairs)
    {
        StatsSetUnitStat(hUnit, nCurrent, 900, 0);
        // Mana gets a maximum above its 900 and must stay as it is. Life and stamina get 600 and
        // must be cut down to it.
        StatsSetUnitStat(hUnit, nMaximum, nCurrent == STAT_MANA ? 1000 : 600, 0);
    }
    StatsClampLifeManaStamina(hUnit);
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_LIFE, 0), 600);
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_MANA, 0), 900);
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_STAMINA, 0), 600);
}

} // namespace
} // namespace statstest
