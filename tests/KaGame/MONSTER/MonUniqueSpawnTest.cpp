// Boss spawning: the champion chance, the modifier counts by difficulty,
// superuniques once per game, group sizes, what minions inherit, restores
// with their unit ids, and the same group from the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MONSTER/MonUniqueInternal.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "support/ScopedRow.h"

namespace
{

using katest::ScopedRow;

// Passed as the unit id where the boss is a new one. The restore tests pass a real id such as 4242
// and expect to get it back.
constexpr uint32_t kNewId = 0xFFFFFFFFu;

// Works on the shared data tables: a test edits modifier or superunique rows, spawns a group and
// reads the result from the monsters in the game's unit lists. The counting helpers look at the
// whole game, so a test that spawns several groups calls FreeMonsters between them.
class MonUniqueSpawnTest : public katest::ServerUnitFixture
{
protected:
    MonUniqueSpawnTest() : ServerUnitFixture(3, 1, 2)
    {
        // Every random row of the bundled table is allowed for any monster.
        for (int32_t nRow = 0; nRow < sgptDataTables->nMonUModStats; ++nRow)
        {
            // The guard is made before the row is edited. Holding each one through a pointer lets
            // the vector grow without moving the guards.
            m_vRows.push_back(std::make_unique<ScopedRow<SMONUMODSTATS>>(ModRow(nRow)));
            ModRow(nRow)->nFPick = 0;
        }
    }

    static SMONUMODSTATS* ModRow(int32_t nRow) { return &sgptDataTables->ptMonUModStats[nRow]; }
    static SMONSTERDATA* Data(HUNIT hMonster) { return hMonster->uTypeData.ptMonsterData; }
    // Needs every bit of the mask. With two flags asked and one set, a test for non-zero would
    // pass, while this one fails.
    static bool HasAll(HUNIT hMonster, uint16_t wFlags)
    {
        return (Data(hMonster)->wFlags & wFlags) == wFlags;
    }
    // Returns the filled slots in slot order with the empty ones left out: {0, 5, 0, 7} gives {5,
    // 7}. A gap between modifiers is therefore not visible in the result.
    static std::vector<int32_t> Slots(HUNIT hMonster)
    {
        std::vector<int32_t> vIds;
        for (const uint8_t bId : Data(hMonster)->abModifierIds)
        {
            if (bId != 0)
            {
                vIds.push_back(bId);
            }
        }
        return vIds;
    }
    // The live monsters of the game with all of the monster flags.
    std::vector<HUNIT> MonstersWith(uint16_t wFlags) const
    {
        std::vector<HUNIT> vUnits;
        for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNIT_MONSTER])
        {
            for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                // A mask of 0 matches each monster, as x & 0 equals 0; this is how callers ask for
                // all of them.
                if ((Data(ptUnit)->wFlags & wFlags) == wFlags)
                {
                    vUnits.push_back(ptUnit);
                }
            }
        }
        return vUnits;
    }
    // The units are gathered in a vector first, because freeing one while walking the chain would
    // take away the link to the next. Handles a test still holds are stale after this call.
    void FreeMonsters()
    {
        for (HUNIT hUnit : MonstersWith(0))
        {
            SUnitFreeUnit(m_ptGame, hUnit);
        }
    }
    HUNIT SpawnBoss() { return MonUniqueSpawnBoss(m_ptGame, Room(1), nullptr, MONSTER_THRALL, 1); }
    HUNIT SpawnSuperUnique()
    {
        const HROOM hRoom = Room(1);
        return MonUniqueSpawnSuperUnique(m_ptGame, hRoom, hRoom->tCoords.nX + 20, hRoom->tCoords.nY + 20,
                                         SUPERUNIQUE_BRAMBLE_QUEEN);
    }
    // Points into the loaded table itself, so a change made through it is seen by the next spawn.
    SSUPERUNIQUESTATS* SuperRow() const
    {
        return &sgptDataTables->ptSuperUniqueStats[SUPERUNIQUE_BRAMBLE_QUEEN];
    }

    std::vector<std::unique_ptr<ScopedRow<SMONUMODSTATS>>> m_vRows;
};

// Chances of 0 and 100 percent take the luck out of the roll, so each of the eight bosses must be
// of the expected kind. A champion comes alone with one champion modifier; a unique brings 3 to 6
// minions.
TEST_F(MonUniqueSpawnTest, ChampionChanceDecidesTheKindOfEveryBoss)
{
    struct Case
    {
        int32_t nChance;
        bool bChampion;
    };
    for (const Case& tCase : {Case{0, false}, Case{100, true}})
    {
        ModRow(0)->nConstants = tCase.nChance;
        for (int32_t nBoss = 0; nBoss < 8; ++nBoss)
        {
            HUNIT hBoss = SpawnBoss();
            ASSERT_NE(hBoss, nullptr);
            EXPECT_EQ(MonsterTestFlags(hBoss, MONFLAG_CHAMPION) != 0, tCase.bChampion);
            EXPECT_TRUE(HasAll(hBoss, MONFLAG_UNIQUE | MONFLAG_COUNTED_BOSS));
            const std::vector<int32_t> vIds = Slots(hBoss);
            // Counts the minions of the whole game, which are this boss's alone because each round
            // ends by freeing all monsters.
            const size_t nMinions = MonstersWith(MONFLAG_MINION).size();
            if (tCase.bChampion)
            {
                ASSERT_EQ(vIds.size(), 1u);
                EXPECT_NE(ModRow(vIds[0])->nChampion, 0);
                EXPECT_EQ(nMinions, 0u);
            }
            else
            {
                EXPECT_EQ(vIds.size(), 1u); // difficulty 0: one random modifier
                EXPECT_EQ(ModRow(vIds[0])->nChampion, 0);
                EXPECT_GE(nMinions, 3u);
                EXPECT_LE(nMinions, 6u);
            }
            FreeMonsters();
        }
    }
}

// The number added is the smallest of three limits: difficulty + 1, the rows still allowed, and
// the free slots. At difficulty 2 that is 3, but 1 when a single row is allowed and 2 when seven
// slots are taken. With eight taken nothing is added, although the last slot is open.
TEST_F(MonUniqueSpawnTest, UniqueModifierCountsFollowTheDifficultyAndTheList)
{
    struct Case
    {
        uint8_t bDifficulty;
        std::vector<uint8_t> vSlots; // filled before the roll
        int32_t nAllowed;            // rows from MONUMOD_EXTRASTRONG on left with a weight
        size_t nAdded;
    };
    const Case tCases[] = {
        {0, {}, 3, 1},
        {1, {}, 3, 2},
        {2, {}, 3, 3},
        {2, {}, 1, 1}, // the list runs dry
        {2, {}, 0, 0},
        {2, std::vector<uint8_t>(8, MONUMOD_RANDNAME), 3, 0}, // first free slot 8
        {2, std::vector<uint8_t>(7, MONUMOD_RANDNAME), 3, 2}, // only two slots left
    };
    for (const Case& tCase : tCases)
    {
        m_ptGame->bDifficulty = tCase.bDifficulty;
        for (int32_t nRow = 0; nRow < sgptDataTables->nMonUModStats; ++nRow)
        {
            const bool bAllowed = nRow >= MONUMOD_EXTRASTRONG && nRow < MONUMOD_EXTRASTRONG + tCase.nAllowed;
            // All the weights of a row get the same value, so it does not matter which of them the
            // roll reads for this monster. A weight of 0 shuts the row out.
            std::fill(std::begin(ModRow(nRow)->nUPick), std::end(ModRow(nRow)->nUPick), bAllowed ? 10 : 0);
            // Rows marked for champions are not given to a plain unique, so the mark is cleared to
            // leave the weights alone in charge.
            ModRow(nRow)->nChampion = 0;
        }
        HUNIT hMonster = Monster();
        std::copy(tCase.vSlots.begin(), tCase.vSlots.end(), Data(hMonster)->abModifierIds);
        MonUniqueSetModifiers(m_ptGame, hMonster, 0);
        std::vector<int32_t> vIds = Slots(hMonster);
        ASSERT_EQ(vIds.size(), tCase.vSlots.size() + tCase.nAdded) << int(tCase.bDifficulty);
        // The ids filled in beforehand repeat on purpose and would trip the search for duplicates
        // below, so only the rolled ones are kept.
        vIds.erase(vIds.begin(), vIds.begin() + static_cast<std::ptrdiff_t>(tCase.vSlots.size()));
        // adjacent_find compares neighbours only, so equal ids have to be brought together first.
        std::sort(vIds.begin(), vIds.end());
        EXPECT_EQ(std::adjacent_find(vIds.begin(), vIds.end()), vIds.end()); // never twice
    }
}

TEST_F(MonUniqueSpawnTest, SuperUniqueSpawnsOncePerGameUnlessItStacks)
{
    const ScopedRow<SSUPERUNIQUESTATS> tRow(SuperRow());
    // The game keeps one bit for each row of the superunique table.
    EXPECT_EQ(m_ptGame->nSuperUniqueBits, DataTablesGetSuperUniqueCount());
    tRow->nStacks = 0;
    HUNIT hBoss = SpawnSuperUnique();
    ASSERT_NE(hBoss, nullptr);
    EXPECT_EQ(MonsterGetSuperUniqueId(hBoss), SUPERUNIQUE_BRAMBLE_QUEEN);
    EXPECT_TRUE(HasAll(hBoss, MONFLAG_SUPERUNIQUE | MONFLAG_UNIQUE | MONFLAG_COUNTED_BOSS));
    // The mark is added after the row's own modifiers, so it is in the last filled slot.
    EXPECT_EQ(Slots(hBoss).back(), MONUMOD_BOSSMARK); // every superunique carries it
    EXPECT_EQ(SpawnSuperUnique(), nullptr);
    FreeMonsters(); // dead and gone: still not again
    EXPECT_EQ(SpawnSuperUnique(), nullptr);

    // The bit of this superunique is set by now, and a row that stacks spawns in spite of it.
    tRow->nStacks = 1;
    EXPECT_NE(SpawnSuperUnique(), nullptr);
    EXPECT_NE(SpawnSuperUnique(), nullptr);
    // Indexes past the loaded rows place nothing.
    for (const int32_t nIndex : {-1, DataTablesGetSuperUniqueCount(), 70000})
    {
        EXPECT_EQ(MonUniqueSpawnSuperUnique(m_ptGame, Room(1), 0, 0, nIndex), nullptr);
    }
}

// The row's three modifiers go into the slots in order, followed by the boss mark. The group size
// is 0 so that the boss comes alone, and the row stacks so that each case can spawn it again.
TEST_F(MonUniqueSpawnTest, SuperUniqueFixedModifiers)
{
    const ScopedRow<SSUPERUNIQUESTATS> tRow(SuperRow());
    tRow->nStacks = 1;
    tRow->nMinGrp = 0;
    tRow->nMaxGrp = 0;
    struct Case
    {
        std::array<int32_t, 3> tMods;
        std::vector<int32_t> vSlots;
    };
    const Case tCases[] = {
        {{MONUMOD_KNOCKFLASK, MONUMOD_AURABORNE, MONUMOD_NONE},
         {MONUMOD_AURABORNE, MONUMOD_BOSSMARK}}, // the knock is never stored
        {{MONUMOD_EXTRASTRONG, MONUMOD_NONE, MONUMOD_CURSEONHIT},
         {MONUMOD_EXTRASTRONG, MONUMOD_BOSSMARK}}, // the list ends at the first none
        {{300, -4, MONUMOD_FASTMOVE},
         {MONUMOD_FASTMOVE, MONUMOD_BOSSMARK}}, // ids no slot can hold are dropped
        {{MONUMOD_AURABORNE, MONUMOD_AURABORNE, MONUMOD_AURABORNE},
         {MONUMOD_AURABORNE, MONUMOD_AURABORNE, MONUMOD_AURABORNE, MONUMOD_BOSSMARK}},
    };
    for (const Case& tCase : tCases)
    {
        std::copy(tCase.tMods.begin(), tCase.tMods.end(), tRow->nMod);
        HUNIT hBoss = SpawnSuperUnique();
        ASSERT_NE(hBoss, nullptr);
        EXPECT_EQ(Slots(hBoss), tCase.vSlots);
        // The aura re-run follows the name seed, so it picks the same aura.
        const SMONUNIQUEAURA tAura = MonUniquePickAura(hBoss);
        EXPECT_EQ(MonUniquePickAura(hBoss).nSkill, tAura.nSkill);
        FreeMonsters();
    }
}

// Difficulty 2 raises both ends of the range by 2, so 2 to 4 becomes 4 to 6, but a row whose
// minimum is 0 stays at 0 to 4. A maximum below the minimum counts as the minimum: 5 and 1 give
// exactly 5.
TEST_F(MonUniqueSpawnTest, SuperUniqueGroupSizes)
{
    const ScopedRow<SSUPERUNIQUESTATS> tRow(SuperRow());
    tRow->nStacks = 1;
    tRow->nMod[0] = 0;
    struct Case
    {
        int32_t nMin;
        int32_t nMax;
        uint8_t bDifficulty;
        size_t nLow;
        size_t nHigh;
    };
    const Case tCases[] = {
        {0, 4, 0, 0, 4}, {0, 4, 2, 0, 4}, {2, 4, 2, 4, 6}, {2, 4, 0, 2, 4}, {5, 1, 0, 5, 5}, // max below min
    };
    for (const Case& tCase : tCases)
    {
        tRow->nMinGrp = tCase.nMin;
        tRow->nMaxGrp = tCase.nMax;
        m_ptGame->bDifficulty = tCase.bDifficulty;
        // Starts above any count the cases allow, so the first try replaces it. The twelve tries
        // must stay within the limits but need not reach them.
        size_t nLowest = 100;
        size_t nHighest = 0;
        for (int32_t nTry = 0; nTry < 12; ++nTry)
        {
            ASSERT_NE(SpawnSuperUnique(), nullptr);
            const size_t nMinions = MonstersWith(MONFLAG_MINION).size();
            nLowest = std::min(nLowest, nMinions);
            nHighest = std::max(nHighest, nMinions);
            FreeMonsters();
        }
        EXPECT_GE(nLowest, tCase.nLow) << tCase.nMin << "/" << tCase.nMax;
        EXPECT_LE(nHighest, tCase.nHigh) << tCase.nMin << "/" << tCase.nMax;
    }
}

// The special set-up by the row's fixed index: extra monsters around the boss
// and the quest state.
TEST_F(MonUniqueSpawnTest, SuperUniqueSpecialSetUpByFixedIndex)
{
    const ScopedRow<SSUPERUNIQUESTATS> tRow(SuperRow());
    tRow->nStacks = 1;
    tRow->nMinGrp = 0;
    tRow->nMaxGrp = 0;
    // The boss may be of the counted class itself, so units with the unique flag are left out.
    const auto fnCount = [this](int32_t nClass)
    {
        int32_t nCount = 0;
        for (HUNIT hUnit : MonstersWith(0))
        {
            nCount += hUnit->nClass == nClass && !MonsterTestFlags(hUnit, MONFLAG_UNIQUE) ? 1 : 0;
        }
        return nCount;
    };
    struct Case
    {
        int32_t nHcIdx;
        int32_t nClass;
        int32_t nLow;
        int32_t nHigh;
        bool bQuestState;
    };
    // (Classes 276 and 453 of the bundled tables cannot be placed here.)
    const Case tCases[] = {
        {6, 4, 0, 0, true},     {10, 4, 2, 6, false}, {42, 453, 0, 20, true},
        {62, 634, 0, 0, false}, {12, 4, 0, 0, false},
    };
    for (const Case& tCase : tCases)
    {
        tRow->nHcIdx = tCase.nHcIdx;
        HUNIT hBoss = SpawnSuperUnique();
        ASSERT_NE(hBoss, nullptr);
        EXPECT_GE(fnCount(tCase.nClass), tCase.nLow) << tCase.nHcIdx;
        EXPECT_LE(fnCount(tCase.nClass), tCase.nHigh) << tCase.nHcIdx;
        EXPECT_EQ(StatsGetState(hBoss, STATE_CORPSECLAIMED) != 0, tCase.bQuestState) << tCase.nHcIdx;
        FreeMonsters();
    }
}

TEST_F(MonUniqueSpawnTest, MinionsInheritOnlyTransferModifiers)
{
    // Rows 1, 5 and 7 belong to the three ids given to the boss below. Only the middle one is
    // barred from transfer, so the minions must end up with the first and the last.
    ModRow(1)->nXfer = 1;
    ModRow(5)->nXfer = 0;
    ModRow(7)->nXfer = 1;
    HUNIT hBoss = MonUniqueSpawnOne(m_ptGame, Room(1), nullptr, 0, 0, kNewId, MONSTER_THRALL, 1);
    ASSERT_NE(hBoss, nullptr);
    const uint8_t abIds[] = {MONUMOD_RANDNAME, MONUMOD_EXTRASTRONG, MONUMOD_CURSEONHIT};
    // The ids have to be in the slots before the minions are spawned, since the minions take
    // theirs from the boss at that moment.
    std::copy(std::begin(abIds), std::end(abIds), Data(hBoss)->abModifierIds);
    // An equal minimum and maximum fix the group at three.
    MonUniqueSpawnMinions(m_ptGame, Room(1), nullptr, hBoss, 1, 3, 3);
    const std::vector<HUNIT> vMinions = MonstersWith(MONFLAG_MINION);
    ASSERT_EQ(vMinions.size(), 3u);
    for (HUNIT hMinion : vMinions)
    {
        EXPECT_EQ(Slots(hMinion), (std::vector<int32_t>{MONUMOD_RANDNAME, MONUMOD_CURSEONHIT}));
        EXPECT_FALSE(MonsterTestFlags(hMinion, MONFLAG_UNIQUE));
        EXPECT_EQ(AIGetOwner(hMinion), hBoss);
    }
    // The boss leads its own group, so it is its own owner as well as that of its minions.
    EXPECT_EQ(AIGetOwner(hBoss), hBoss);
}

// The boss's modifier inits reach every minion through its minion list: each
// gets the minion's life bonus.
TEST_F(MonUniqueSpawnTest, TheInitWalkReachesEveryMinion)
{
    // Every row gets a different percentage, so the life bonus tells which row was read: 10
    // percent can only come from row 1.
    for (int32_t nRow = 1; nRow <= 9; ++nRow)
    {
        ModRow(nRow)->nConstants = nRow * 10;
    }
    const ScopedRow<SMONSTERSTATS> tClass(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    // With the minimum copied over the maximum, life is no longer rolled, and the plain monster
    // made next gives the base for all the minions. A base of 200 must become 220.
    std::copy(std::begin(tClass->nMinHP), std::end(tClass->nMinHP), tClass->nMaxHP);
    const int64_t llBase = StatsGetMaxLife(Monster(1));
    HUNIT hBoss = MonUniqueSpawnOne(m_ptGame, Room(1), nullptr, 0, 0, kNewId, MONSTER_THRALL, 1);
    ASSERT_NE(hBoss, nullptr);
    MonUniqueSpawnMinions(m_ptGame, Room(1), nullptr, hBoss, 1, 4, 4);
    const std::vector<HUNIT> vMinions = MonstersWith(MONFLAG_MINION);
    ASSERT_EQ(vMinions.size(), 4u);
    for (HUNIT hMinion : vMinions)
    {
        EXPECT_EQ(StatsGetMaxLife(hMinion), llBase + llBase * 10 / 100);
    }
}

// A restored minion runs the life bonus with the minion's constant
// (difficulty + 1); a boss's is difficulty + 7.
TEST_F(MonUniqueSpawnTest, RestoredMinionGetsTheMinionLifeConstant)
{
    for (int32_t nRow = 1; nRow <= 9; ++nRow)
    {
        ModRow(nRow)->nConstants = nRow * 10;
    }
    // A fixed life for the class, so the restored minion can be compared.
    const ScopedRow<SMONSTERSTATS> tClass(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    std::copy(std::begin(tClass->nMinHP), std::end(tClass->nMinHP), tClass->nMaxHP);
    for (uint8_t bDifficulty = 0; bDifficulty < 3; ++bDifficulty)
    {
        m_ptGame->bDifficulty = bDifficulty;
        // Made after the difficulty is set, so that its life is a fair base for the restored
        // minion of the same round.
        HUNIT hPlain = Monster(1);
        const int64_t llBase = StatsGetMaxLife(hPlain);
        const HROOM hRoom = Room(1);
        const uint8_t abIds[NUM_MONSTER_MODIFIERS] = {};
        HUNIT hMinion = MonUniqueSpawnAt(m_ptGame, hRoom, hRoom->tCoords.nX + 30, hRoom->tCoords.nY + 30,
                                         MONSTER_THRALL, 9000u + bDifficulty, abIds);
        ASSERT_NE(hMinion, nullptr);
        EXPECT_EQ(UnitGetId(hMinion), 9000u + bDifficulty);
        EXPECT_TRUE(MonsterTestFlags(hMinion, MONFLAG_MINION));
        // The rows read are 1, 2 and 3, for bonuses of 10, 20 and 30 percent. At difficulty 2 a
        // base of 200 gives 200 + 200 * 3 * 10 / 100 = 260; the division comes last so that
        // nothing is lost early.
        EXPECT_EQ(StatsGetMaxLife(hMinion), llBase + llBase * (bDifficulty + 1) * 10 / 100)
            << int(bDifficulty);
        FreeMonsters();
    }
}

TEST_F(MonUniqueSpawnTest, RestoredBossKeepsItsIdAndIsSearchedAroundItsPoint)
{
    // Stands on the very point the restore asks for, so the boss has to be placed beside it.
    HUNIT hBlocker = Monster(1);
    const int32_t nX = UnitGetPosX(hBlocker);
    const int32_t nY = UnitGetPosY(hBlocker);
    const uint8_t abIds[NUM_MONSTER_MODIFIERS] = {MONUMOD_EXTRASTRONG, MONUMOD_AURABORNE};
    HUNIT hBoss =
        MonUniqueSpawnWithMods(m_ptGame, Room(1), nX, nY, MONSTER_THRALL, 4242u, 0x1234, 1, 1, 42, abIds);
    ASSERT_NE(hBoss, nullptr);
    EXPECT_EQ(UnitGetId(hBoss), 4242u);
    EXPECT_NE(std::make_pair(UnitGetPosX(hBoss), UnitGetPosY(hBoss)), std::make_pair(nX, nY));
    EXPECT_EQ(MonsterGetNameSeed(hBoss), 0x1234);
    EXPECT_EQ(MonsterGetSuperUniqueId(hBoss), SUPERUNIQUE_WARDEN_42);
    EXPECT_TRUE(HasAll(hBoss, MONFLAG_UNIQUE | MONFLAG_CHAMPION | MONFLAG_SUPERUNIQUE));
    // Exactly the saved modifiers: a restore rolls no new ones and adds no boss mark.
    EXPECT_EQ(Slots(hBoss), (std::vector<int32_t>{MONUMOD_EXTRASTRONG, MONUMOD_AURABORNE}));
    EXPECT_TRUE(MonstersWith(MONFLAG_MINION).empty());
    // A restore does not touch the game's superunique bits.
    EXPECT_EQ(m_ptGame->pbSuperUniqueSpawned[42 / 8] & (1u << (42 % 8)), 0u);
}

TEST_F(MonUniqueSpawnTest, SameSeedSameGroupAndModifiers)
{
    m_ptGame->bDifficulty = 2;
    const auto fnRoll = [this]()
    {
        HUNIT hBoss = MonUniqueSpawnOne(m_ptGame, Room(1), nullptr, 0, 0, kNewId, MONSTER_THRALL, 1);
        EXPECT_NE(hBoss, nullptr);
        // Seeded after the spawn and before the rolls, so both runs enter the modifier and minion
        // rolls with the same state, whatever was drawn while the boss was placed.
        SeedInit(&hBoss->tSeed, 777);
        MonUniqueSetModifiers(m_ptGame, hBoss, 1);
        MonUniqueSpawnMinions(m_ptGame, Room(1), nullptr, hBoss, 1, 3, 6);
        // The tuple holds copied values, not handles, so it stays valid once the monsters are
        // freed.
        const auto tResult =
            std::make_tuple(Slots(hBoss), MonstersWith(MONFLAG_MINION).size(), MonsterGetNameSeed(hBoss),
                            MonsterTestFlags(hBoss, MONFLAG_CHAMPION));
        FreeMonsters();
        return tResult;
    };
    const auto tFirst = fnRoll();
    EXPECT_EQ(std::get<0>(tFirst).size(), 3u); // hell gives a unique three modifiers
    EXPECT_EQ(fnRoll(), tFirst);
}

TEST_F(MonUniqueSpawnTest, ChampionsAndMadeBossesAreCountedOnce)
{
    HUNIT hMonster = Monster(1);
    SREGIONSTATS* ptRegion = MonRegionGet(m_ptGame->ptMonsterRegions, MonsterGetRegionIndex(hMonster));
    ASSERT_NE(ptRegion, nullptr);
    // Taken as a baseline: the two bosses made below must raise it by exactly 2, and the refused
    // second champion call must not raise it.
    const int32_t nBosses = ptRegion->nUniques;
    ASSERT_TRUE(MonUniqueMakeChampion(m_ptGame, hMonster, MONUMOD_CHAMPIONTYPE));
    EXPECT_EQ(Slots(hMonster), (std::vector<int32_t>{MONUMOD_CHAMPIONTYPE}));
    EXPECT_TRUE(HasAll(hMonster, MONFLAG_UNIQUE | MONFLAG_CHAMPION | MONFLAG_COUNTED_BOSS));
    EXPECT_FALSE(MonUniqueMakeChampion(m_ptGame, hMonster, 5)); // already one
    EXPECT_TRUE(MonstersWith(MONFLAG_MINION).empty());

    m_ptGame->bDifficulty = 1;
    HUNIT hOther = Monster(1);
    MonUniqueMakeBoss(m_ptGame, hOther);
    EXPECT_TRUE(HasAll(hOther, MONFLAG_UNIQUE | MONFLAG_COUNTED_BOSS));
    // The kind is rolled, so both outcomes are accepted: one modifier for a champion, two for a
    // unique at difficulty 1.
    EXPECT_EQ(Slots(hOther).size(), MonsterTestFlags(hOther, MONFLAG_CHAMPION) ? 1u : 2u);
    EXPECT_NE(hOther->dwFlags & 0x800u, 0u);
    EXPECT_EQ(ptRegion->nUniques, nBosses + 2);

    // Difficulty 3 and beyond: no boss of any kind, restores still come back.
    // (Making a monster clamps the difficulty to 2, so it is set after.)
    HUNIT hThird = Monster(1);
    m_ptGame->bDifficulty = 3;
    EXPECT_EQ(SpawnBoss(), nullptr);
    m_ptGame->bDifficulty = 3;
    EXPECT_EQ(SpawnSuperUnique(), nullptr);
    m_ptGame->bDifficulty = 3;
    EXPECT_FALSE(MonUniqueMakeChampion(m_ptGame, hThird, MONUMOD_CHAMPIONTYPE));
    m_ptGame->bDifficulty = 3;
    const uint8_t abIds[NUM_MONSTER_MODIFIERS] = {MONUMOD_EXTRASTRONG};
    EXPECT_NE(MonUniqueSpawnWithMods(m_ptGame, Room(2), 0, 0, MONSTER_THRALL, 5151u, 1, 0, 0, 0, abIds),
              nullptr);
}

} // namespace

namespace
{

// A superunique whose fixed index makes it a guard thinks in the guard state:
// its first think takes its spawn point as home.
TEST_F(MonUniqueSpawnTest, AGuardingSuperUniqueThinksAsAGuard)
{
    const ScopedRow<SSUPERUNIQUESTATS> tRow(SuperRow());
    tRow->nStacks = 1;
    tRow->nMinGrp = 0;
    tRow->nMaxGrp = 0;
    tRow->nHcIdx = 6;
    HUNIT hBoss = SpawnSuperUnique();
    ASSERT_NE(hBoss, nullptr);
    SAICONTROL* ptAi = SUnitGetAiControl(hBoss);
    EXPECT_EQ(AIGetState(ptAi), 13);
    EXPECT_EQ(ptAi->pfnAi, &AIGuardHomeThink);
    const HROOM hRoom = Room(1);
    // The player stands three units from the boss, since the guard needs somebody near to think
    // about.
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, UnitGetPosX(hBoss) + 3, UnitGetPosY(hBoss), m_ptGame,
                                   hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
    ASSERT_NE(hPlayer, nullptr);
    if (hPlayer->ptStatList == nullptr)
    {
        StatsAllocUnitList(hPlayer, 0, nullptr, nullptr);
    }
    hPlayer->dwFlags |= 0x4;
    TargetsCreatePlayerList(m_ptGame, hPlayer, 0);
    SUnitSetAlignment(hBoss, 0, 0);
    ptAi->wFlags |= AIFLAG_HAD_TARGET;
    // Noted before the thinks, so that the stored home is compared with the spawn point even if
    // the boss has moved since.
    const int32_t nX = UnitGetPosX(hBoss);
    const int32_t nY = UnitGetPosY(hBoss);
    // The first think is the pause on first sight of a player.
    AIThink(m_ptGame, hBoss, 0, 0);
    AIThink(m_ptGame, hBoss, 0, 0);
    const SAICOMMAND* ptHome = AIFindCommand(hBoss, AI_COMMAND_HOME, 0);
    ASSERT_NE(ptHome, nullptr);
    EXPECT_EQ(ptHome->anArgs[0], nX);
    EXPECT_EQ(ptHome->anArgs[1], nY);
    EXPECT_EQ(AIGetState(ptAi), 13);
    // This frees monsters only, so the player made by hand is freed separately.
    FreeMonsters();
    SUnitFreeUnit(m_ptGame, hPlayer);
}

} // namespace
