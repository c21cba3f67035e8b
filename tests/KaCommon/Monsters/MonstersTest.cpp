// Monster data queries over the bundled tables: flag tests, the fixed
// tables, spawns and summons, difficulty scaling, level costs, hireling
// offers, preset rolls and names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/UNITS/Seed.h"
#include "support/KaWorld.h"
#include "support/UnitRulesFixture.h"

namespace
{

// Checks monster queries by making units of a chosen class, editing that class's table row and
// comparing the answers with values worked out by hand. Monster adds a mode to a unit from the
// base fixture, and Row gives the live table row, so an edit reaches all units of that class and
// not just the one under test. Row edits go through a ScopedRow, made before the first change.
// Tests that need positions place their units in a small room instead, and those that draw at
// random loop over fixed seeds so that their results repeat.
class MonstersTest : public katest::UnitRulesTest
{
protected:
    HUNIT Monster(int32_t nClass, int32_t nMode = MONMODE_NEUTRAL)
    {
        HUNIT hUnit = Unit(UNIT_MONSTER, nClass);
        hUnit->nMode = nMode;
        return hUnit;
    }
    // There is no range check: the class must be below nMonsterStats.
    static SMONSTERSTATS* Row(int32_t nClass) { return &sgtDataTables.ptMonsterStats[nClass]; }
};

TEST_F(MonstersTest, FlagTestsReadTheClassRow)
{
    katest::ScopedRow<SMONSTERSTATS> tRow(Row(MONSTER_MIRE_LORD));
    // The assignment replaces the whole flag word, so flags from the bundled row cannot influence
    // the answers.
    tRow->dwFlags = (1u << MONSTATSFLAG_DEMON) | (1u << MONSTATSFLAG_HUNDEAD) | (1u << MONSTATSFLAG_BOSS) |
                    (1u << MONSTATSFLAG_ARCHFIEND);
    const HUNIT hLord = Monster(MONSTER_MIRE_LORD);
    const HUNIT hCrawler = Monster(MONSTER_MIRE_CRAWLER);
    const HUNIT hPlayer = Unit(UNIT_PLAYER, MONSTER_MIRE_LORD);
    EXPECT_EQ(MonsterIsDemon(hLord), 1);
    EXPECT_EQ(MonsterIsUndead(hLord), 1);
    // The boss and archfiend tests return the masked bit itself, 0x40 and 0x80, while demon and
    // undead give 1. Callers should test for non-zero rather than compare with 1.
    EXPECT_EQ(MonsterIsBoss(nullptr, hLord), 0x40u);
    EXPECT_EQ(MonsterIsArchfiend(hLord), 0x80u);
    // The player carries the lord's class number, so a lookup that skipped the unit type would
    // find the flagged row and answer 1.
    for (const HUNIT hOther : {hCrawler, hPlayer, static_cast<HUNIT>(nullptr)})
    {
        EXPECT_EQ(MonsterIsDemon(hOther), 0);
        EXPECT_EQ(MonsterIsUndead(hOther), 0);
        EXPECT_EQ(MonsterIsBoss(nullptr, hOther), 0u);
    }
    // A given row is tested whatever the unit's class; a player never is a boss.
    EXPECT_EQ(MonsterIsBoss(Row(MONSTER_MIRE_LORD), hCrawler), 0x40u);
    EXPECT_EQ(MonsterIsBoss(Row(MONSTER_MIRE_LORD), hPlayer), 0u);
    // A class outside the table has no row.
    EXPECT_EQ(MonsterIsDemon(Monster(sgtDataTables.nMonsterStats)), 0);
}

TEST_F(MonstersTest, DeathModesSpecialClassesAndTownFolk)
{
    // Modes 0 and 12 both count as dead for a monster, mode 1 does not, and a player gets 0.
    EXPECT_EQ(MonsterIsDead(Monster(MONSTER_MIRE_LORD, 0)), 1);
    EXPECT_EQ(MonsterIsDead(Monster(MONSTER_MIRE_LORD, 12)), 1);
    EXPECT_EQ(MonsterIsDead(Monster(MONSTER_MIRE_LORD, 1)), 0);
    EXPECT_EQ(MonsterIsDead(Unit(UNIT_PLAYER, 0)), 0);
    const std::pair<int32_t, int32_t> atSpecial[] = {{271, 1}, {338, 2}, {359, 3}, {560, 4},
                                                     {561, 4}, {0, 0},   {270, 0}};
    // Classes 560 and 561 share the answer 4; 270, right beside 271, shows that the match is
    // exact.
    for (const auto& [nClass, nSpecial] : atSpecial)
    {
        EXPECT_EQ(MonsterGetSpecialClass(Monster(nClass)), nSpecial) << nClass;
    }
    EXPECT_EQ(MonsterGetSpecialClass(Unit(UNIT_PLAYER, 271)), 0);

    katest::ScopedRow<SMONSTERSTATS> tRow(Row(MONSTER_MIRE_LORD));
    const HUNIT hLord = Monster(MONSTER_MIRE_LORD);
    EXPECT_EQ(MonsterIsNpcOrInTown(hLord), 0);
    // Two separate sources make the answer 1: this bit on the unit, or the in-town flag of its
    // class row.
    hLord->dwFlags |= 0x80000000u;
    EXPECT_EQ(MonsterIsNpcOrInTown(hLord), 1);
    // The unit's bit is cleared first, so that the next 1 can come from the row alone.
    hLord->dwFlags = 0;
    tRow->dwFlags = 1u << MONSTATSFLAG_INTOWN;
    EXPECT_EQ(MonsterIsNpcOrInTown(hLord), 1);
    EXPECT_EQ(MonsterIsNpcOrInTown(Unit(UNIT_PLAYER, MONSTER_MIRE_LORD)), 0);
}

TEST_F(MonstersTest, DirectionTablesAnswerInsideTheirEnds)
{
    // Table A maps 64 directions to 16, rounded to the nearest and wrapping round: (index + 2) /
    // 4, modulo 16. Index 2 gives 1, 58 gives 60 / 4 = 15, and 62 gives 16, which wraps to 0.
    for (const int32_t nIndex : {0, 1, 62, 63})
    {
        EXPECT_EQ(MonsterGetDirectionTableA(nIndex), 0) << nIndex;
    }
    for (const int32_t nIndex : {58, 59, 60, 61})
    {
        EXPECT_EQ(MonsterGetDirectionTableA(nIndex), 15) << nIndex;
    }
    EXPECT_EQ(MonsterGetDirectionTableA(2), 1);
    // Table B does the same for 8 directions, (index + 4) / 8 modulo 8: 3 gives 0, 4 gives 1, 59
    // gives 7 and 60 wraps to 0.
    for (const int32_t nIndex : {0, 3, 60, 63})
    {
        EXPECT_EQ(MonsterGetDirectionTableB(nIndex), 0) << nIndex;
    }
    EXPECT_EQ(MonsterGetDirectionTableB(4), 1);
    EXPECT_EQ(MonsterGetDirectionTableB(59), 7);
    // Table C goes the other way, from 8 directions to the middle of their range in 64: 8 * 0 + 4
    // = 4 and 8 * 7 + 4 = 60.
    EXPECT_EQ(MonsterGetDirectionTableC(0), 4);
    EXPECT_EQ(MonsterGetDirectionTableC(7), 60);
    // The index's low byte counts; entries past the ends are 0.
    EXPECT_EQ(MonsterGetDirectionTableA(0x100 + 58), 15);
    // 64 is the first index past the tables, and -1 has the low byte 255, which is past them too.
    for (const int32_t nIndex : {64, 255, -1})
    {
        EXPECT_EQ(MonsterGetDirectionTableA(nIndex), 0) << nIndex;
        EXPECT_EQ(MonsterGetDirectionTableB(nIndex), 0) << nIndex;
    }
    EXPECT_EQ(MonsterGetDirectionTableC(8), 0);

    struct SCASE
    {
        int32_t nIndex;
        int32_t nDx;
        int32_t nDy;
    };
    for (const SCASE& tCase : {SCASE{0, 0, -1}, SCASE{7, 1, -1}, SCASE{10, -2, -2}, SCASE{23, 1, -2},
                               SCASE{25, -3, -3}, SCASE{31, 3, -3}, SCASE{32, 0, 0}, SCASE{0x100 + 5, 1, 1}})
    {
        // 99 is not a valid offset, so an output left unwritten fails even for index 32, whose
        // pair is (0, 0). The call also returns the second offset, and 0x105 is read as index 5.
        int32_t nDx = 99;
        int32_t nDy = 99;
        EXPECT_EQ(MonsterGetDirectionPair(tCase.nIndex, &nDx, &nDy), tCase.nDy) << tCase.nIndex;
        EXPECT_EQ(nDx, tCase.nDx) << tCase.nIndex;
        EXPECT_EQ(nDy, tCase.nDy) << tCase.nIndex;
    }
}

TEST_F(MonstersTest, DirectionOffsetsFollowTheChainPosition)
{
    const std::pair<int32_t, std::pair<int32_t, int32_t>> atCases[] = {
        {MONSTER_MIRE_CRAWLER, {0, 1}}, {MONSTER_MIRE_STALKER, {1, 0}}, {MONSTER_MIRE_LORD, {1, 0}}};
    for (const auto& [nClass, tOffset] : atCases)
    {
        // The 9s make sure that both outputs are written, as one of the two is 0 in each case.
        int32_t nDx = 9;
        int32_t nDy = 9;
        MonsterGetDirectionOffset(Monster(nClass), &nDx, &nDy);
        EXPECT_EQ(nDx, tOffset.first) << nClass;
        EXPECT_EQ(nDy, tOffset.second) << nClass;
    }
    int32_t nDx = 0;
    int32_t nDy = 0;
    // The failed assertion ends the process with code 255, so the call runs in a child process and
    // the test goes on.
    EXPECT_EXIT(MonsterGetDirectionOffset(Unit(UNIT_PLAYER, 0), &nDx, &nDy), ::testing::ExitedWithCode(255),
                "UnitGetType \\(hMonster\\) == UNIT_MONSTER");
    katest::ScopedRow<SMONSTERSTATS> tRow(Row(MONSTER_MIRE_LORD));
    // Chain position 4 leads to an index past the direction table, which must stop at the
    // assertion instead of reading beyond the end.
    tRow->nChainPos = 4;
    EXPECT_EXIT(MonsterGetDirectionOffset(Monster(MONSTER_MIRE_LORD), &nDx, &nDy),
                ::testing::ExitedWithCode(255), "nIndex < scnDirectionTableSize");
}

TEST_F(MonstersTest, LevelCostsGrowWithTheSquareAndStopAtTheCap)
{
    const HUNIT hHireling = Monster(MONSTER_MIRE_LORD);
    // The costs fit 7.5 * (level * level - 1), capped at 50000. Level 5 gives 7.5 * 24 = 180 and
    // level 81 gives 7.5 * 6560 = 49200, while level 82 would give 50422 and is cut. Level 0 must
    // not turn negative in the unsigned result, and the square of 100000 no longer fits 32 bits,
    // yet the cap must still hold.
    const std::pair<int32_t, uint32_t> atCases[] = {{0, 0},      {1, 0},    {5, 180},    {81, 49200},
                                                    {82, 50000}, {-5, 180}, {99, 50000}, {100000, 50000}};
    for (const auto& [nLevel, dwCost] : atCases)
    {
        StatsSetUnitStat(hHireling, STAT_LEVEL, nLevel, 0);
        EXPECT_EQ(MonsterGetLevelCost(hHireling), dwCost) << nLevel;
    }
}

TEST_F(MonstersTest, ModeMissilesReadTheirColumn)
{
    katest::ScopedRow<SMONSTERSTATS> tRow(Row(MONSTER_MIRE_LORD));
    for (int32_t nColumn = 0; nColumn < NUM_MONSTER_MISSILES; ++nColumn)
    {
        // Each column holds its own number plus 100, so the answer tells which column was read.
        tRow->nMissile[nColumn] = static_cast<int16_t>(100 + nColumn);
    }
    // Modes 4, 5, 7, 8 .. 11 and 14 have columns A1, A2, C, S1 .. S4 and SQ.
    const std::pair<int32_t, int32_t> atCases[] = {{4, 100}, {5, 101},  {7, 106},  {8, 102},
                                                   {9, 103}, {10, 104}, {11, 105}, {14, 107},
                                                   {0, -1},  {6, -1},   {15, -1},  {16, -1}};
    const HUNIT hLord = Monster(MONSTER_MIRE_LORD);
    for (const auto& [nMode, nMissile] : atCases)
    {
        hLord->nMode = nMode;
        // The order of modes is not the order of columns: mode 7 reads column 6 and mode 8 goes
        // back to column 2. Modes without a missile give -1. The 0 leaves out the frame check that
        // the next test covers.
        EXPECT_EQ(MonsterGetModeMissile(hLord, 0), nMissile) << nMode;
    }
    EXPECT_EQ(MonsterGetModeMissile(nullptr, 0), -1);
}

TEST_F(MonstersTest, ModeMissileFrameCheckWantsANewEventFrame)
{
    katest::ScopedRow<SMONSTERSTATS> tRow(Row(MONSTER_MIRE_LORD));
    // Column 0 belongs to mode 4, the mode the unit is created in below.
    tRow->nMissile[0] = 42;
    SANIMDATA tAnim{};
    tAnim.nFrameEvent[5] = 1;
    tAnim.nFrameEvent[6] = 2;
    const HUNIT hLord = Monster(MONSTER_MIRE_LORD, 4);
    hLord->ptAnimData = &tAnim;
    hLord->bFrameEvent = 1;
    // A rate of 256 is one whole frame per step, so the previous frame is the current one less 1.
    hLord->nAnimRate = 256;
    struct SCASE
    {
        int32_t nFrame; // 1/256 frames
        int32_t nMissile;
    };
    // From frame 4 to 5: the event frame is new. From 5 to 6: frame 5 (the
    // previous one) already carried it, though frame 6 carries one too.
    for (const SCASE& tCase :
         {SCASE{5 * 256, 42}, SCASE{6 * 256, -1}, SCASE{4 * 256, -1}, SCASE{5 * 256 + 128, 42}})
    {
        hLord->nAnimFrame = tCase.nFrame;
        // At 5 * 256 + 128 the whole frame is 5 and the previous one 4, so the half frame changes
        // nothing. At 4 * 256 the frame carries no event at all.
        EXPECT_EQ(MonsterGetModeMissile(hLord, 1), tCase.nMissile) << tCase.nFrame;
    }
    hLord->nAnimRate = 0; // no new whole frame
    hLord->nAnimFrame = 5 * 256;
    EXPECT_EQ(MonsterGetModeMissile(hLord, 1), -1);
    hLord->nAnimRate = 256;
    // Without this mark on the unit, frame 5 no longer answers, although its event and the rate
    // would allow it.
    hLord->bFrameEvent = 0;
    EXPECT_EQ(MonsterGetModeMissile(hLord, 1), -1);
    EXPECT_EQ(MonsterGetModeMissile(nullptr, 1), -1);
}

TEST_F(MonstersTest, ComponentsComeFromTheDisplayRow)
{
    const int32_t nClass = MONSTER_MIRE_LORD;
    const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(nClass);
    ASSERT_NE(ptRow2, nullptr);
    // The lookup returns a const row; the cast lets the holder edit the live row that the queries
    // read.
    katest::ScopedRow<SMONSTERSTATS2> tRow2(const_cast<SMONSTERSTATS2*>(ptRow2));
    tRow2->nVariantCount[0] = 2;
    tRow2->nVariants[0][0] = 1;
    tRow2->nVariants[0][1] = 2;
    const HUNIT hLord = Monster(nClass);
    EXPECT_EQ(MonsterGetComponentCount(hLord, 0), 2);
    // NUM_COMPONENTS is the first component index out of range and must answer 0 rather than read
    // past the counts.
    EXPECT_EQ(MonsterGetComponentCount(hLord, NUM_COMPONENTS), 0);
    // Outside an act-2 room the class's own codes answer.
    EXPECT_EQ(MonsterGetComponentCode(hLord, 0, 1), DataTablesGetCompCode(2));
    EXPECT_EQ(MonsterGetClassComponentCode(nClass, 0, 0), DataTablesGetCompCode(1));
    // With two variants the valid indexes are 0 and 1, so 2 is the first one refused.
    for (const int32_t nVariant : {2, -1, 200})
    {
        EXPECT_EQ(MonsterGetComponentCode(hLord, 0, nVariant), 0u) << nVariant;
    }
    EXPECT_EQ(MonsterGetClassComponentCode(sgtDataTables.nMonsterStats, 0, 0), 0u);
    EXPECT_EQ(MonsterGetComponentCode(Unit(UNIT_PLAYER, nClass), 0, 0), 0u);
    EXPECT_EQ(MonsterGetEquipmentLightRadius(hLord), 0);
}

TEST_F(MonstersTest, SpawnsFollowTheSpawnersBase)
{
    katest::UnitsInRoom tWorld("spawns", 0, 0, 100, 100);
    int32_t nClass = 0;
    int32_t nX = 0;
    int32_t nY = 0;
    int32_t nMode = 0;
    // A base outside the cases: class 0 at (0, 0), standing.
    MonsterChooseSpawnClass(tWorld.Place(UNIT_MONSTER, MONSTER_MIRE_LORD, 40, 50), &nClass, &nX, &nY, &nMode,
                            0, nullptr);
    // Nothing is taken from the spawner at (40, 50): an unlisted base answers with zeros.
    EXPECT_EQ(nClass, 0);
    EXPECT_EQ(nX, 0);
    EXPECT_EQ(nY, 0);
    EXPECT_EQ(nMode, MONMODE_NEUTRAL);
    // The spawner that brings forth the chain of 114, 2 up and to the left:
    // with no path the position is (0, 0).
    const HUNIT hNoPath = Monster(MONSTER_CLIFF_NEST);
    MonsterChooseSpawnClass(hNoPath, &nClass, &nX, &nY, &nMode, 0, nullptr);
    // The class handed back is the base of the hatchling's chain, read from its row, and the
    // offset (-2, -2) counts from (0, 0).
    EXPECT_EQ(nClass, Row(MONSTER_CLIFF_HATCHLING)->nBaseId);
    EXPECT_EQ(nX, -2);
    EXPECT_EQ(nY, -2);
    // The one-time spawner marks itself spent.
    const HUNIT hOnce = tWorld.Place(UNIT_MONSTER, MONSTER_PIT_KEEPER, 10, 20);
    // The unit gets its stat list before the call, which has to leave the veiled state on it.
    StatsAllocUnitList(hOnce, 0, nullptr, nullptr);
    MonsterChooseSpawnClass(hOnce, &nClass, &nX, &nY, &nMode, 0, nullptr);
    EXPECT_EQ(nX, 10);
    // This spawner's offset is (0, 2): from (10, 20) to (10, 22).
    EXPECT_EQ(nY, 22);
    EXPECT_TRUE(StatsGetState(hOnce, STATE_VEILED));
    // The callback spawners ask the game server.
    const HUNIT hAsk = tWorld.Place(UNIT_MONSTER, MONSTER_BROOD_NEST, 10, 20);
    // The callback's 7 is passed on as the class, and the position is the spawner's plus (2, 2).
    // Without a callback this class of spawner asserts, as checked next.
    MonsterChooseSpawnClass(hAsk, &nClass, &nX, &nY, &nMode, 0, [](HUNIT) { return int32_t{7}; });
    EXPECT_EQ(nClass, 7);
    EXPECT_EQ(nX, 12);
    EXPECT_EQ(nY, 22);
    EXPECT_EXIT(MonsterChooseSpawnClass(hAsk, &nClass, &nX, &nY, &nMode, 0, nullptr),
                ::testing::ExitedWithCode(255), "pfnSpawnClass");
    // The scattering spawner stays within 12 of itself.
    const HUNIT hScatter = tWorld.Place(UNIT_MONSTER, MONSTER_HORDE_CALLER, 50, 50);
    // The position is drawn anew on each call, so twenty tries test the bounds 50 - 12 = 38,
    // included, and 50 + 12 = 62, excluded.
    for (int nTry = 0; nTry < 20; ++nTry)
    {
        // For this spawner nClass is an input as well: the double is kept and stands, while 0
        // leads to an attack mode. It has to be set before each call because the call may write
        // it.
        nClass = MONSTER_EMBERHULK_DOUBLE;
        MonsterChooseSpawnClass(hScatter, &nClass, &nX, &nY, &nMode, 0, nullptr);
        EXPECT_EQ(nClass, MONSTER_EMBERHULK_DOUBLE);
        EXPECT_EQ(nMode, MONMODE_NEUTRAL);
        EXPECT_GE(nX, 38);
        EXPECT_LT(nX, 62);
        nClass = 0;
        MonsterChooseSpawnClass(hScatter, &nClass, &nX, &nY, &nMode, 0, nullptr);
        EXPECT_EQ(nMode, MONMODE_ATTACK1);
    }
}

TEST_F(MonstersTest, SummonSpawnsComeFromTheSpawnColumnsOrTheSkill)
{
    katest::ScopedRow<SMONSTERSTATS> tRow(Row(MONSTER_MIRE_LORD));
    tRow->nSpawn = MONSTER_MIRE_CRAWLER;
    // The column is an unsigned byte holding a signed offset: -2 is stored as 254 and must be read
    // back as -2, giving 30 - 2 = 28.
    tRow->nSpawnX = static_cast<uint8_t>(-2);
    tRow->nSpawnY = 5;
    // -1 means that no mode is given, and the spawn then starts in the neutral mode.
    tRow->nSpawnMode = -1;
    katest::UnitsInRoom tWorld("summons", 0, 0, 100, 100);
    const HUNIT hLord = tWorld.Place(UNIT_MONSTER, MONSTER_MIRE_LORD, 30, 40);
    int32_t nMode = 0;
    int32_t nX = 0;
    int32_t nY = 0;
    EXPECT_EQ(MonsterGetSummonSpawn(hLord, 1, 0, 0, &nMode, &nX, &nY), MONSTER_MIRE_CRAWLER);
    EXPECT_EQ(nX, 28);
    EXPECT_EQ(nY, 45);
    EXPECT_EQ(nMode, MONMODE_NEUTRAL);
    tRow->nSpawnMode = MONMODE_SKILL1;
    // Callers that want just the class and mode may pass null for both coordinates.
    EXPECT_EQ(MonsterGetSummonSpawn(hLord, 1, 0, 0, &nMode, nullptr, nullptr), MONSTER_MIRE_CRAWLER);
    EXPECT_EQ(nMode, MONMODE_SKILL1);
    // A spawn outside the table is refused instead of handed on.
    tRow->nSpawn = static_cast<int16_t>(sgtDataTables.nMonsterStats);
    EXPECT_EQ(MonsterGetSummonSpawn(hLord, 1, 0, 0, &nMode, &nX, &nY), -1);

    // A skill's summon: for a player even when bFromMonster is set.
    int32_t nSkill = -1;
    // Stops at the first skill whose summon is a valid class; a row that does not fit puts nSkill
    // back to -1, and the search goes on.
    for (int32_t nRow = 0; nRow < sgtDataTables.nSkillStats && nSkill < 0; ++nRow)
    {
        const int16_t nSummon = DataTablesGetSkillStats(nRow)->nSummon;
        nSkill = nSummon >= 0 && nSummon < sgtDataTables.nMonsterStats ? nRow : -1;
    }
    // The calls below index the skill table with this value, so the test must end here if none was
    // found.
    ASSERT_GE(nSkill, 0) << "the bundled skills summon a monster";
    const HUNIT hPlayer = tWorld.Place(UNIT_PLAYER, 0, 11, 12);
    EXPECT_EQ(MonsterGetSummonSpawn(hPlayer, 1, nSkill, 0, &nMode, &nX, &nY),
              DataTablesGetSkillStats(nSkill)->nSummon);
    // A skill's summon starts on the caster's own position, with no offset added.
    EXPECT_EQ(nX, 11);
    EXPECT_EQ(nY, 12);
    // With neither a monster's spawn nor a skill to go by, the answer is -1.
    EXPECT_EQ(MonsterGetSummonSpawn(hPlayer, 0, -1, 0, &nMode, &nX, &nY), -1);
}

TEST_F(MonstersTest, ClassicDifficultyScalesLifeDefenseAndExperience)
{
    const HUNIT hLord = Monster(MONSTER_MIRE_LORD);
    // The call under test changes the stats in place, so they are put back before each round;
    // otherwise one scaling would build on the last.
    const auto sSet = [&]()
    {
        StatsSetUnitStat(hLord, STAT_MAX_LIFE, 1000, 0);
        StatsSetUnitStat(hLord, STAT_DEFENSE, 120, 0);
        StatsSetUnitStat(hLord, STAT_EXPERIENCE, 260, 0);
        StatsSetUnitStat(hLord, STAT_LEVEL, 3, 0);
    };
    // Three ways to change nothing: an expansion game, difficulty 0, and 0x100, whose low byte is
    // 0.
    for (const auto& [bExpansion, nDifficulty] : {std::pair{1, 2}, std::pair{0, 0}, std::pair{0, 0x100}})
    {
        sSet();
        MonsterApplyDifficulty(hLord, bExpansion, nDifficulty);
        EXPECT_EQ(StatsGetUnitStat(hLord, STAT_MAX_LIFE, 0), 1000);
        EXPECT_EQ(StatsGetUnitStat(hLord, STAT_LEVEL, 0), 3);
    }
    sSet();
    MonsterApplyDifficulty(hLord, 0, 2);
    EXPECT_EQ(StatsGetUnitStat(hLord, STAT_MAX_LIFE, 0), 500);
    EXPECT_EQ(StatsGetUnitStat(hLord, STAT_DEFENSE, 0), 100);
    EXPECT_EQ(StatsGetUnitStat(hLord, STAT_EXPERIENCE, 0), 100);
    // The level is not scaled like the others: it becomes the row's first level plus 50.
    EXPECT_EQ(StatsGetUnitStat(hLord, STAT_LEVEL, 0), Row(MONSTER_MIRE_LORD)->nLevel[0] + 50);
    sSet();
    MonsterApplyDifficulty(hLord, 0, 1);
    // Difficulty 1 cuts less: 260 falls to 152, where difficulty 2 brought it down to 100.
    EXPECT_EQ(StatsGetUnitStat(hLord, STAT_EXPERIENCE, 0), 152);
    // Monsters of alignment 1 keep their values.
    katest::ScopedRow<SMONSTERSTATS> tRow(Row(MONSTER_MIRE_LORD));
    // Difficulty 2 halved the same 1000 life above, so the unchanged value below is due to the
    // alignment.
    tRow->nAlign = 1;
    sSet();
    MonsterApplyDifficulty(hLord, 0, 2);
    EXPECT_EQ(StatsGetUnitStat(hLord, STAT_MAX_LIFE, 0), 1000);
}

TEST_F(MonstersTest, HirelingOffersGrowFromTheRowAndFloorBelowIt)
{
    const SHIRELINGSTATS* ptFirst = DataTablesGetNextHirelingByActAndDifficulty(1, 0, 0, nullptr);
    ASSERT_NE(ptFirst, nullptr);
    const HUNIT hPlayer = Unit(UNIT_PLAYER, 0);
    SHIRELINGOFFER tOffer{};
    // At the row's own level the draw can add nothing.
    StatsSetUnitStat(hPlayer, STAT_LEVEL, ptFirst->nLevel, 0);
    ASSERT_EQ(MonsterPickRandomRow(1, hPlayer, 1234, 0, 0, &tOffer), 1);
    EXPECT_EQ(tOffer.nId, ptFirst->nId);
    EXPECT_EQ(tOffer.nLevel, ptFirst->nLevel);
    // Life has a floor of 40, which applies even when nothing is added or taken away.
    EXPECT_EQ(tOffer.nLife, std::max(ptFirst->nHp, 40));
    EXPECT_EQ(tOffer.nGold, ptFirst->nGold);
    EXPECT_EQ(tOffer.nHireDesc, ptFirst->nHireDesc);
    EXPECT_EQ(tOffer.nOne, 1);
    EXPECT_EQ(tOffer.wZero, 0);
    // A high player gets 0 .. 4 levels more.
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 99, 0);
    std::set<int32_t> setLevels;
    // The draw depends on the seed, so a run of seeds is tried until all five growths have been
    // seen; since the seeds are fixed, the result does not vary between runs.
    for (uint32_t dwSeed = 1; dwSeed < 200; ++dwSeed)
    {
        ASSERT_EQ(MonsterPickRandomRow(1, hPlayer, dwSeed, 0, 0, &tOffer), 1);
        setLevels.insert(tOffer.nLevel - ptFirst->nLevel);
        EXPECT_EQ(tOffer.nLife, ptFirst->nHp + (tOffer.nLevel - ptFirst->nLevel) * ptFirst->nHpPerLvl);
    }
    EXPECT_EQ(setLevels, (std::set<int32_t>{0, 1, 2, 3, 4}));
    // A player far below the row: negative growth down to the floors.
    katest::ScopedRow<SHIRELINGSTATS> tRow(const_cast<SHIRELINGSTATS*>(ptFirst));
    // With the row at 30 and the player at 1, growth is 1 - 30 = -29 levels, enough to push the
    // attributes down to their floors. The price does not shrink with it.
    tRow->nLevel = 30;
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 1, 0);
    ASSERT_EQ(MonsterPickRandomRow(1, hPlayer, 7, 0, 0, &tOffer), 1);
    EXPECT_EQ(tOffer.nLevel, 1);
    EXPECT_EQ(tOffer.nLife, 40);
    EXPECT_EQ(tOffer.nStrength, 10);
    EXPECT_EQ(tOffer.nDexterity, 10);
    EXPECT_EQ(tOffer.nMaxDamage, 1);
    EXPECT_EQ(tOffer.nMinDamage, 0);
    EXPECT_EQ(tOffer.nGold, ptFirst->nGold);
    EXPECT_EQ(tOffer.nExperience, 2 * ptFirst->nExpPerLvl);
    // A large row saturates the experience instead of wrapping it.
    const int32_t nExpPerLvl = tRow->nExpPerLvl;
    tRow->nExpPerLvl = 100000000;
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 99, 0);
    bool bSaturated = false;
    for (uint32_t dwSeed = 1; dwSeed < 50; ++dwSeed)
    {
        ASSERT_EQ(MonsterPickRandomRow(1, hPlayer, dwSeed, 0, 0, &tOffer), 1);
        // A product that overflowed could come out negative or zero, so each seed's offer is
        // checked for its sign, and at least one has to reach the cap.
        EXPECT_GT(tOffer.nExperience, 0) << dwSeed;
        bSaturated = bSaturated || tOffer.nExperience == INT32_MAX;
    }
    EXPECT_TRUE(bSaturated);
    tRow->nExpPerLvl = nExpPerLvl;
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 1, 0);
    // No row of that act (the fourth sells no hirelings): no offer, the record untouched.
    SHIRELINGOFFER tUntouched{};
    // A value that a refused call must leave alone. The act in the call counts from 0, so 3 is the
    // fourth.
    tUntouched.nId = 77;
    EXPECT_EQ(MonsterPickRandomRow(1, hPlayer, 7, 3, 0, &tUntouched), 0);
    EXPECT_EQ(tUntouched.nId, 77);
}

TEST_F(MonstersTest, HirelingCandidatesStopAtSixteen)
{
    // Twenty rows of one act, difficulty and level: only the first sixteen are drawn.
    std::vector<std::unique_ptr<katest::ScopedRow<SHIRELINGSTATS>>> vRows;
    // Row 0 is the pattern for the copies, so the table must hold at least one.
    ASSERT_GE(sgtDataTables.nHirelingStats, 1);
    const HUNIT hPlayer = Unit(UNIT_PLAYER, 0);
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 1, 0);
    SHIRELINGSTATS* ptRows = sgtDataTables.ptHirelingStats;
    const int32_t nRows = sgtDataTables.nHirelingStats;
    std::vector<SHIRELINGSTATS> vOwn(20, ptRows[0]);
    for (size_t nRow = 0; nRow < vOwn.size(); ++nRow)
    {
        vOwn[nRow].nVersion = 100;
        // Rows count acts and difficulties from 1 and the call counts from 0: 3 here is matched by
        // the 2s passed below.
        vOwn[nRow].nAct = 3;
        vOwn[nRow].nDifficulty = 3;
        vOwn[nRow].nLevel = 1;
        // The id is the row's index, so the ids drawn show which rows can be reached.
        vOwn[nRow].nId = static_cast<int32_t>(nRow);
    }
    // Pointer and count belong together: with just one of them swapped, a lookup could run past
    // the end of the array.
    sgtDataTables.ptHirelingStats = vOwn.data();
    sgtDataTables.nHirelingStats = static_cast<int32_t>(vOwn.size());
    std::set<int32_t> setIds;
    SHIRELINGOFFER tOffer{};
    for (uint32_t dwSeed = 1; dwSeed < 400; ++dwSeed)
    {
        ASSERT_EQ(MonsterPickRandomRow(1, hPlayer, dwSeed, 2, 2, &tOffer), 1);
        setIds.insert(tOffer.nId);
    }
    // The real table goes back before vOwn is destroyed, as later lookups would otherwise read
    // freed memory.
    sgtDataTables.ptHirelingStats = ptRows;
    sgtDataTables.nHirelingStats = nRows;
    EXPECT_EQ(setIds.size(), 16u);
    // Sixteen different ids with none above 15 means exactly the rows 0 to 15.
    EXPECT_LT(*setIds.rbegin(), 16);
}

TEST_F(MonstersTest, HirelingActsByClassThenByName)
{
    const SHIRELINGSTATS* ptFirst = DataTablesGetNextHirelingByClass(1, 560, nullptr);
    ASSERT_NE(ptFirst, nullptr);
    // Rows count acts from 1 and the answer counts from 0.
    EXPECT_EQ(MonsterGetHirelingAct(1, 560, 0), ptFirst->nAct - 1);
    const SHIRELINGSTATS* ptNamed = DataTablesGetHirelingByNameId(1, ptFirst->wNameLast, nullptr);
    ASSERT_NE(ptNamed, nullptr);
    // Class -5 finds no row, so the act comes from the name instead.
    EXPECT_EQ(MonsterGetHirelingAct(1, -5, ptFirst->wNameLast), ptNamed->nAct - 1);
    // The answer 0 is also what a row of the first act gives, so it cannot serve as a sign of
    // failure.
    EXPECT_EQ(MonsterGetHirelingAct(1, -5, 1), 0);
}

TEST_F(MonstersTest, PresetRollsTakeTheKindsTables)
{
    // Kind 3 draws nothing: the first entry of every group.
    SPRESETROLL tRoll{};
    tRoll.nKind = 3;
    ASSERT_EQ(MonsterRollPresetRecord(99, &tRoll, 0), 1);
    const int32_t anKind3[NUM_PRESET_ROLL_VALUES] = {0, 0, 0, 0, 0, 30, 15, 0, 1, 3, 0, 0, 0};
    for (int nValue = 0; nValue < NUM_PRESET_ROLL_VALUES; ++nValue)
    {
        // Messages and comments number the values from 1 and the array from 0: value 11 is
        // nValue[10].
        EXPECT_EQ(tRoll.nValue[nValue], anKind3[nValue]) << "value " << nValue + 1;
    }
    EXPECT_EQ(tRoll.wFlags, 0);
    // The same record is rolled again without being cleared, so a roll must overwrite all values
    // of the one before.
    ASSERT_EQ(MonsterRollPresetRecord(99, &tRoll, 1), 1);
    const int32_t anKind3Second[NUM_PRESET_ROLL_VALUES] = {0, 0, 0, 0, 0, 110, 55, 25, 2, 6, 0, 3, 0};
    for (int nValue = 0; nValue < NUM_PRESET_ROLL_VALUES; ++nValue)
    {
        EXPECT_EQ(tRoll.nValue[nValue], anKind3Second[nValue]) << "value " << nValue + 1;
    }
    // Kind 2 draws group E from six entries: values 11 of 6 .. 11, value 4 set
    // for 9 .. 11; group D's value 3 is 0 or 1 and value 5 stays 0.
    std::set<int32_t> setValue11;
    for (uint32_t dwSeed = 1; dwSeed < 300; ++dwSeed)
    {
        SPRESETROLL tKind2{};
        tKind2.nKind = 2;
        ASSERT_EQ(MonsterRollPresetRecord(dwSeed, &tKind2, 0), 1);
        setValue11.insert(tKind2.nValue[10]);
        // Value 4 follows the same draw as value 11: a drawn 8 leaves it 0 and a drawn 9 sets it
        // to 1.
        EXPECT_EQ(tKind2.nValue[3], tKind2.nValue[10] >= 9 ? 1 : 0);
        EXPECT_EQ(tKind2.nValue[4], 0);
        EXPECT_GE(tKind2.nValue[12], 600);
    }
    EXPECT_EQ(setValue11, (std::set<int32_t>{6, 7, 8, 9, 10, 11}));
    // Refusals leave the record as it was.
    for (const auto& [dwSeed, nKind, nDifficulty] :
         {std::tuple{0u, 0, 0}, std::tuple{5u, 4, 0}, std::tuple{5u, -1, 0}, std::tuple{5u, 0, 3}})
    {
        SPRESETROLL tKept{};
        tKept.nKind = nKind;
        // Shows whether a refused roll wrote anything. Refused are seed 0, kinds 4 and -1, and
        // difficulty 3; the kinds 2 and 3 and difficulties 0 and 1 used above are valid.
        tKept.nValue[0] = 55;
        EXPECT_EQ(MonsterRollPresetRecord(dwSeed, &tKept, nDifficulty), 0);
        EXPECT_EQ(tKept.nValue[0], 55);
    }
    EXPECT_EQ(MonsterRollPresetRecord(5, nullptr, 0), 0);
    // The difficulty's low byte counts.
    tRoll.nKind = 3;
    // 0x101 has the low byte 1, so value 6 is the second difficulty's 110 and not the first one's
    // 30.
    EXPECT_EQ(MonsterRollPresetRecord(99, &tRoll, 0x101), 1);
    EXPECT_EQ(tRoll.nValue[5], 110);
}

TEST_F(MonstersTest, PresetTypeNamesAndMonsterNames)
{
    EXPECT_EQ(MonsterGetPresetTypeName(0), nullptr);
    EXPECT_EQ(MonsterGetPresetTypeName(9), nullptr);
    EXPECT_EQ(MonsterGetPresetTypeName(-1), nullptr);
    // Pointers are compared: the name is the language table's own string and not a copy.
    EXPECT_EQ(MonsterGetPresetTypeName(1), KaLangGetStringById(3371));

    const HUNIT hLord = Monster(MONSTER_MIRE_LORD);
    const Unicode awFirst[] = {u'A', u'b', u'\0'};
    const Unicode awSecond[] = {u'L', u'o', u'n', u'g', u'e', u'r', u'\0'};
    // Pool usage is the measure of ownership here: a name that was not given back would leave it
    // higher.
    const size_t nBefore = PaluGetPoolUsage(m_hPool);
    Unicode* pName = MonsterSetName(hLord, awFirst);
    ASSERT_NE(pName, nullptr);
    // The unit keeps its own copy, so the caller's buffer need not outlive the call.
    EXPECT_NE(pName, awFirst);
    EXPECT_EQ(hLord->uTypeData.ptMonsterData->pwszName, pName);
    EXPECT_EQ(Unicode::strlen(pName), 2u);
    const size_t nWithFirst = PaluGetPoolUsage(m_hPool);
    // Renaming gives the old name back.
    pName = MonsterSetName(hLord, awSecond);
    EXPECT_EQ(Unicode::strlen(pName), 6u);
    MonsterSetName(hLord, awFirst);
    // Two renames, short to long and back to short: usage matches the first short name just if
    // both replaced names were freed.
    EXPECT_EQ(PaluGetPoolUsage(m_hPool), nWithFirst);
    EXPECT_GT(nWithFirst, nBefore);
    // A null name and a unit that is no monster both give null, so callers must be ready for it.
    EXPECT_EQ(MonsterSetName(hLord, nullptr), nullptr);
    EXPECT_EQ(MonsterSetName(Unit(UNIT_PLAYER, 0), awFirst), nullptr);
    // The name goes with the unit.
    const size_t nBeforeFree = PaluGetPoolUsage(m_hPool);
    // Taken straight from the pool because this test frees the unit itself.
    const HUNIT hNamed = UnitAllocRecord(m_hPool, UNIT_MONSTER);
    hNamed->nClass = MONSTER_MIRE_LORD;
    MonsterSetName(hNamed, awSecond);
    UnitFreeRecord(hNamed);
    // Usage is back to what it was before the unit existed, so the record, its monster data and
    // its name have all been released.
    EXPECT_EQ(PaluGetPoolUsage(m_hPool), nBeforeFree);
}

} // namespace
