// The bundled monster table against the AI charts: every class names a row
// that thinks (but for rows still to come), the classes the wild levels place
// fight, the town walkers of the act maps stay out of fighting rows, and
// every class that strikes has the animation its strike ends with, and
// every mode a display row opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "Platform/Palu/Palu.h"
#include "support/BundledTables.h"

namespace
{

// Rows that still sleep until their own work lands: town characters, and
// the walker of act 3's quest 28.
const std::set<int32_t> sgcRowsStillToCome = {};
// Rows that look for a target only to walk while it is near, never to strike
// it: the quest walker.
const std::set<int32_t> sgcWalkersWithTarget = {91};
constexpr int32_t kBurrowerRow = 23;
constexpr int32_t kSpawnerRow = 66;
// The wild levels the bundled act 1 places monsters on.
constexpr LEVELID kWildLevels[] = {2, 3};

const SAIFUNCTIONENTRY& Row(int32_t nAi)
{
    return (*AIGetBuiltInCharts().ptMain)[static_cast<size_t>(nAi)];
}

bool Fights(int32_t nAi)
{
    return nAi > 0 && nAi < NUM_AI_ROWS && Row(nAi).nTargetMode != AITARGET_NONE &&
           Row(nAi).pfnThink != nullptr && sgcWalkersWithTarget.count(nAi) == 0;
}

class AiDataTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }
    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
};

// Rules every edit of the bundled tables must keep (ctest -L rules).
using AiDataRules = AiDataTest;

TEST_F(AiDataRules, EveryClassNamesARowThatThinks)
{
    ASSERT_GT(sgtDataTables.nMonsterStats, 0);
    const katest::BundledTableText tText = katest::ReadBundledTable("monstats");
    const size_t nAiColumn = tText.Column("AI");
    ASSERT_EQ(tText.vRows.size(), static_cast<size_t>(sgtDataTables.nMonsterStats));
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
        ASSERT_NE(ptRow, nullptr);
        const std::string sCell =
            katest::BundledTableText::Cell(tText.vRows[static_cast<size_t>(nClass)], nAiColumn);
        if (ptRow->nAI < 0)
        {
            // An empty AI cell: the driver takes row 0. A name must be a row.
            EXPECT_EQ(sCell, "") << "class " << nClass << " names AI '" << sCell << "', which is no row";
            continue;
        }
        ASSERT_LT(ptRow->nAI, NUM_AI_ROWS) << nClass;
        EXPECT_TRUE(Row(ptRow->nAI).pfnThink != nullptr || sgcRowsStillToCome.count(ptRow->nAI) != 0)
            << "class " << nClass << " row " << ptRow->nAI;
    }
}

TEST_F(AiDataTest, TheWildLevelsClassesFightAndCanFinishTheirStrike)
{
    std::set<int32_t> vPlaced;
    for (const LEVELID eLevel : kWildLevels)
    {
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevel);
        ASSERT_NE(ptLevel, nullptr);
        for (int32_t i = 0; i < ptLevel->nMonCount; ++i)
        {
            vPlaced.insert(ptLevel->nMon[i]);
        }
    }
    EXPECT_FALSE(vPlaced.empty());
    for (const int32_t nClass : vPlaced)
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
        ASSERT_NE(ptRow, nullptr);
        // A spawner fights through what it makes.
        EXPECT_TRUE(Fights(ptRow->nAI) || ptRow->nAI == kSpawnerRow) << "class " << nClass;
    }
    // A strike without its animation would never end.
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
        if (Fights(ptRow->nAI))
        {
            EXPECT_NE(DataTablesGetUnitAnimData(nullptr, nClass, MONMODE_ATTACK1, UNIT_MONSTER, nullptr),
                      &sgtDataTables.pAnimData->tDefault)
                << "class " << nClass;
        }
    }
}

// A mode its display row opens but whose animation is missing would never
// end once started: every class on a row has each mode the row opens.
TEST_F(AiDataRules, EveryModeADisplayRowOpensHasItsAnimationForEachClassOnIt)
{
    int32_t nChecked = 0;
    std::set<int32_t> vOpened;
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(nClass);
        if (ptRow2 == nullptr)
        {
            continue;
        }
        for (int32_t eMode = 0; eMode < NUM_MONSTER_MODES; ++eMode)
        {
            if ((ptRow2->dwModes & (1u << eMode)) == 0)
            {
                continue;
            }
            vOpened.insert(eMode);
            ++nChecked;
            // A knockback starts only for a class that also gets hit.
            if (eMode == MONMODE_KNOCKBACK)
            {
                EXPECT_NE(ptRow2->dwModes & (1u << MONMODE_GETHIT), 0u) << "class " << nClass;
            }
            EXPECT_NE(DataTablesGetUnitAnimData(nullptr, nClass, eMode, UNIT_MONSTER, nullptr),
                      &sgtDataTables.pAnimData->tDefault)
                << "class " << nClass << " mode " << eMode;
        }
    }
    EXPECT_GT(nChecked, 0);
    // The rows open the second attack, the later skill modes, knockback and
    // sequences, not only the plain strike.
    for (const int32_t eMode :
         {MONMODE_ATTACK2, MONMODE_SKILL3, MONMODE_SKILL4, MONMODE_KNOCKBACK, MONMODE_SEQUENCE})
    {
        EXPECT_EQ(vOpened.count(eMode), 1u) << "no display row opens mode " << eMode;
    }
}

// A class that can play the second attack strikes with it in every
// difficulty where its first attack does: a blow that lands hurts.
TEST_F(AiDataTest, ASecondAttackHurtsWhereTheFirstDoes)
{
    int32_t nChecked = 0;
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(nClass);
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
        if (ptRow2 == nullptr || ptRow == nullptr || (ptRow2->dwModes & (1u << MONMODE_ATTACK2)) == 0)
        {
            continue;
        }
        for (int nDifficulty = 0; nDifficulty < NUM_DIFFICULTIES; ++nDifficulty)
        {
            if (ptRow->nA1MaxD[nDifficulty] > 0)
            {
                ++nChecked;
                EXPECT_GT(ptRow->nA2MaxD[nDifficulty], 0)
                    << "class " << nClass << " difficulty " << nDifficulty;
                EXPECT_GE(ptRow->nA2TH[nDifficulty], std::min<int16_t>(ptRow->nA1TH[nDifficulty], 1))
                    << "class " << nClass << " difficulty " << nDifficulty;
            }
        }
    }
    EXPECT_GT(nChecked, 0);
}

// A class raised from its corpse stands up in a mode it has an animation for.
TEST_F(AiDataTest, RaisableRowsStandUpInAModeTheyCanPlay)
{
    int32_t nRising = 0;
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(nClass);
        if (ptRow2 == nullptr || ptRow2->nResurrectMode < 0)
        {
            continue;
        }
        ++nRising;
        ASSERT_LT(ptRow2->nResurrectMode, NUM_MONSTER_MODES) << nClass;
        EXPECT_NE(ptRow2->dwModes & (1u << ptRow2->nResurrectMode), 0u) << "class " << nClass;
        EXPECT_NE(DataTablesGetUnitAnimData(nullptr, nClass, ptRow2->nResurrectMode, UNIT_MONSTER, nullptr),
                  &sgtDataTables.pAnimData->tDefault)
            << "class " << nClass;
    }
    EXPECT_GT(nRising, 0);
}

TEST_F(AiDataTest, TheTownWalkersOfTheActMapsDoNotFight)
{
    for (int32_t nAct = 0; nAct < NUM_ACTS; ++nAct)
    {
        if (sgtDataTables.anMonPresetByAct[nAct] == 0)
        {
            continue;
        }
        const SMONPRESETSTATS& tFirst = sgtDataTables.aptMonPresetByAct[nAct][0];
        if (tFirst.nPlace != MONPRESET_CLASS)
        {
            continue;
        }
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(tFirst.nIndex);
        ASSERT_NE(ptRow, nullptr);
        EXPECT_FALSE(Fights(ptRow->nAI)) << "act " << nAct << " class " << tFirst.nIndex;
    }
}

// The wild levels hold a pack whose bosses lead it (a group row that orders
// its minions) and a shooter whose skill column names a skill.
TEST_F(AiDataTest, TheWildLevelsHoldALeadingPackAndAShooter)
{
    const std::set<int32_t> vLeaderRows = {6, 13, 20, 65, 75};
    const std::set<int32_t> vShooterRows = {33, 50, 63, 64, 74, 78, 79, 85, 93, 94, 118, 119, 121};
    bool bLeader = false;
    bool bShooter = false;
    for (const LEVELID eLevel : kWildLevels)
    {
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevel);
        ASSERT_NE(ptLevel, nullptr);
        for (int32_t i = 0; i < ptLevel->nMonCount; ++i)
        {
            const SMONSTERSTATS* ptRow = DataTablesGetMonStats(ptLevel->nMon[i]);
            ASSERT_NE(ptRow, nullptr);
            bLeader = bLeader || vLeaderRows.count(ptRow->nAI) != 0;
            if (vShooterRows.count(ptRow->nAI) != 0)
            {
                bShooter = true;
                EXPECT_NE(DataTablesGetSkillStats(ptRow->nSkill[0]), nullptr) << ptLevel->nMon[i];
            }
        }
    }
    EXPECT_TRUE(bLeader);
    EXPECT_TRUE(bShooter);
}

// A wild level holds a burrower with the animations of its travel and
// surfacing modes, and a spawner whose base makes a class that fights.
TEST_F(AiDataTest, TheWildLevelsHoldABurrowerAndASpawner)
{
    bool bBurrower = false;
    bool bSpawner = false;
    for (const LEVELID eLevel : kWildLevels)
    {
        const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevel);
        ASSERT_NE(ptLevel, nullptr);
        for (int32_t i = 0; i < ptLevel->nMonCount; ++i)
        {
            const int32_t nClass = ptLevel->nMon[i];
            const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
            ASSERT_NE(ptRow, nullptr);
            if (ptRow->nAI == kBurrowerRow)
            {
                bBurrower = true;
                for (const int32_t eMode : {MONMODE_ATTACK1, MONMODE_SKILL1, MONMODE_SKILL2})
                {
                    EXPECT_NE(DataTablesGetUnitAnimData(nullptr, nClass, eMode, UNIT_MONSTER, nullptr),
                              &sgtDataTables.pAnimData->tDefault)
                        << "class " << nClass << " mode " << eMode;
                }
            }
            if (ptRow->nAI == kSpawnerRow)
            {
                bSpawner = true;
                EXPECT_EQ(ptRow->nBaseId, MONSTER_WISP_FONT) << nClass;
                EXPECT_NE(DataTablesGetUnitAnimData(nullptr, nClass, MONMODE_SKILL1, UNIT_MONSTER, nullptr),
                          &sgtDataTables.pAnimData->tDefault);
                const SMONSTERSTATS* ptSpawned = DataTablesGetMonStats(MONSTER_ECHO_WISP);
                ASSERT_NE(ptSpawned, nullptr);
                EXPECT_TRUE(Fights(ptSpawned->nAI));
                EXPECT_GT(ptRow->nAiParam[0][0], 0); // it makes monsters before it is spent
            }
        }
    }
    EXPECT_TRUE(bBurrower);
    EXPECT_TRUE(bSpawner);
}

} // namespace
