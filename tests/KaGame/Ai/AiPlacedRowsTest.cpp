// The bundled tables against the AI chart: every row of the chart but the
// pets' drives a class that the world places (a level draws it, an act's
// presets or a superunique name it, a leader brings it as its pack, a quest
// script makes it, or a player hires it), and every monster row the AI names by number is a class
// the game can make.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "support/BundledTables.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiPlacedRowsTestLocal
{

namespace
{

// The pets' rows: their monsters come from summoning skills.
constexpr int32_t kFirstPetRow = 101;
constexpr int32_t kLastPetRow = 112;
constexpr int32_t kLastPetRowToo = 143;
// Characters the quest scripts make: the captive freed from its cage, the
// guide and the walker that quest objects place, the captives of a quest
// object's groups, and the form the wave master takes at the end.
constexpr int32_t kQuestMadeClasses[] = {146, 331, 368, 534, 559};
// The timed summon: the skill that makes it sets the frame it dies at, so a
// monster of a level on this row would die at its first think.
constexpr int32_t kTimedSummonRow = 86;

// Monster rows the thinks name by number: what they spawn or place (206, 228,
// 298 and the chain of 301), the kin and corpses they look for (19, 141, 235,
// 238, 396, 453), the riders' parameter rows (492 to 495), and the quest
// characters and bosses with a think of their own.
constexpr int32_t kSpawnedClasses[] = {206, 228, 298, 301};
constexpr int32_t kNamedClasses[] = {4,   10,  19,  141, 154, 229, 250, 251, 256, 363, 396,
                                     406, 453, 492, 527, 534, 540, 541, 542, 543, 559};
constexpr int32_t kRiderRows[] = {492, 493, 494, 495};

bool IsPetRow(int32_t nAi)
{
    return (nAi >= kFirstPetRow && nAi <= kLastPetRow) || nAi == kLastPetRowToo;
}

const SMONSTERSTATS* Row(int32_t nClass)
{
    return nClass >= 0 && nClass < sgtDataTables.nMonsterStats ? DataTablesGetMonStats(nClass) : nullptr;
}

class AiPlacedRowsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }
    static inline std::unique_ptr<katest::BundledTables> sm_pTables;

    // The classes the world places, with the packs their leaders bring.
    static std::set<int32_t> Placed()
    {
        std::set<int32_t> setPlaced;
        for (int32_t nLevel = 0; nLevel < sgtDataTables.nLevelData; ++nLevel)
        {
            const SLEVELDATA* ptLevel = DataTablesGetLevelData(static_cast<LEVELID>(nLevel));
            if (ptLevel == nullptr)
            {
                continue;
            }
            // A level draws only the classes that may spawn.
            auto AddDrawn = [&setPlaced](const int16_t* pnList, int32_t nCount)
            {
                for (int32_t i = 0; i < nCount && i < LEVEL_MONSTER_SLOTS; ++i)
                {
                    const SMONSTERSTATS* ptRow = Row(pnList[i]);
                    if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_ISSPAWN))
                    {
                        setPlaced.insert(pnList[i]);
                    }
                }
            };
            AddDrawn(ptLevel->nMon, ptLevel->nMonCount);
            AddDrawn(ptLevel->nNMon, ptLevel->nNMonCount);
            for (int32_t i = 0; i < ptLevel->nUMonCount && i < LEVEL_MONSTER_SLOTS; ++i)
            {
                setPlaced.insert(ptLevel->nUMon[i]);
            }
        }
        for (int32_t nAct = 0; nAct < NUM_ACTS; ++nAct)
        {
            for (int32_t i = 0; i < sgtDataTables.anMonPresetByAct[nAct]; ++i)
            {
                const SMONPRESETSTATS& tPreset = sgtDataTables.aptMonPresetByAct[nAct][i];
                if (tPreset.nPlace == MONPRESET_CLASS)
                {
                    setPlaced.insert(tPreset.nIndex);
                }
            }
        }
        for (int32_t i = 0; i < DataTablesGetSuperUniqueCount(); ++i)
        {
            setPlaced.insert(DataTablesGetSuperUnique(i)->nClass);
        }
        setPlaced.insert(std::begin(kQuestMadeClasses), std::end(kQuestMadeClasses));
        for (int32_t i = 0; i < sgtDataTables.nHirelingStats; ++i)
        {
            setPlaced.insert(sgtDataTables.ptHirelingStats[i].nClass);
        }
        // Leaders bring their packs, and a pack's members may lead packs of their own.
        std::vector<int32_t> vOpen(setPlaced.begin(), setPlaced.end());
        while (!vOpen.empty())
        {
            const SMONSTERSTATS* ptRow = Row(vOpen.back());
            vOpen.pop_back();
            if (ptRow == nullptr)
            {
                continue;
            }
            for (const int16_t nMinion : ptRow->nMinion)
            {
                if (Row(nMinion) != nullptr && setPlaced.insert(nMinion).second)
                {
                    vOpen.push_back(nMinion);
                }
            }
        }
        return setPlaced;
    }
};

TEST_F(AiPlacedRowsTest, EveryRowButThePetsDrivesAPlacedClassWithADisplayRow)
{
    std::set<int32_t> setDriven;
    for (const int32_t nClass : Placed())
    {
        const SMONSTERSTATS* ptRow = Row(nClass);
        ASSERT_NE(ptRow, nullptr) << "class " << nClass;
        if (ptRow->nAI >= 0 && ptRow->nAI < NUM_AI_ROWS && DataTablesGetMonStats2ByClass(nClass) != nullptr)
        {
            setDriven.insert(ptRow->nAI);
        }
    }
    for (int32_t nAi = 0; nAi < NUM_AI_ROWS; ++nAi)
    {
        if (!IsPetRow(nAi) && nAi != kTimedSummonRow)
        {
            EXPECT_EQ(setDriven.count(nAi), 1u) << "AI row " << nAi << " drives no placed class";
        }
    }
}

// A leader whose pack outlives it: the spawn links the pack to it, and its
// death passes the lead on.
TEST_F(AiPlacedRowsTest, APlacedLeaderOnAGroupRowPassesItsLead)
{
    const std::set<int32_t> setLeaderRows = {6, 13, 20, 65};
    bool bFound = false;
    for (const int32_t nClass : Placed())
    {
        const SMONSTERSTATS* ptRow = Row(nClass);
        if (setLeaderRows.count(ptRow->nAI) != 0 && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_SETBOSS) &&
            DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_BOSSXFER) && Row(ptRow->nMinion[0]) != nullptr)
        {
            bFound = true;
        }
    }
    EXPECT_TRUE(bFound);
}

// Rules every edit of the bundled tables must keep (ctest -L rules).
using AiPlacedRowsRules = AiPlacedRowsTest;

TEST_F(AiPlacedRowsRules, EveryMonsterRowTheThinksNameIsAClassTheGameCanMake)
{
    for (const int32_t nClass : kNamedClasses)
    {
        EXPECT_NE(Row(nClass), nullptr) << "class " << nClass;
        EXPECT_NE(DataTablesGetMonStats2ByClass(nClass), nullptr) << "class " << nClass;
    }
    // What the spawners make must have a display row, or the place test
    // before each spawn fails and the spawner never spawns.
    for (const int32_t nClass : kSpawnedClasses)
    {
        EXPECT_NE(Row(nClass), nullptr) << "class " << nClass;
        EXPECT_NE(DataTablesGetMonStats2ByClass(nClass), nullptr) << "class " << nClass;
    }
    // The riders' thinks read their distances and chances from these rows.
    for (const int32_t nClass : kRiderRows)
    {
        const SMONSTERSTATS* ptRow = Row(nClass);
        ASSERT_NE(ptRow, nullptr) << "class " << nClass;
        bool bAny = false;
        for (const auto& anAip : ptRow->nAiParam)
        {
            bAny = bAny || anAip[0] != 0;
        }
        EXPECT_TRUE(bAny) << "class " << nClass;
    }
}

} // namespace

} // namespace AiPlacedRowsTestLocal
