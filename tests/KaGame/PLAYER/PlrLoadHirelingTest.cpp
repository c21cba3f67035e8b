// A character's hireling through its save: made again alive or dead with its
// items and level, the same bytes written back, an unknown hireling dropped
// without losing the character, and the older save forms.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SaveFixture.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "support/OldSave.h"
#include "support/ScopedRow.h"

namespace
{

using katest::SaveBytes;

constexpr int32_t kId = 1; // a hireling id with rows at levels 1, 16, 30 ...
constexpr size_t kMercIdOffset = 185;

class PlrLoadHirelingTest : public katest::SaveFixture
{
protected:
    // Every bundled hireling row hires a plain monster.
    PlrLoadHirelingTest()
    {
        for (int nExpansion : {0, 1})
        {
            for (int nId : {0, kId})
            {
                for (int nLevel = 1; nLevel <= 99; ++nLevel)
                {
                    auto* ptRow =
                        const_cast<SHIRELINGSTATS*>(DataTablesGetHirelingStats(nExpansion, nId, nLevel));
                    if (ptRow != nullptr && ptRow->nClass != MONSTER_THRALL)
                    {
                        m_vRows.push_back(std::make_unique<katest::ScopedRow<SHIRELINGSTATS>>(ptRow));
                        ptRow->nClass = MONSTER_THRALL;
                    }
                }
            }
        }
    }

    static uint32_t ExperienceOf(int32_t nLevel)
    {
        return DataTablesGetHirelingExperience(nLevel,
                                               DataTablesGetHirelingStats(1, kId, nLevel)->nExpPerLvl);
    }

    HUNIT Hireling(HUNIT hPlayer)
    {
        return PlayerPetGetFirstOfType(m_ptGame, hPlayer, PLAYER_PET_HIRELING, 1);
    }

    // Reads an old save as a new client: the join error.
    int32_t ReadOld(const SaveBytes& vSave, HUNIT* phPlayer)
    {
        m_ptReader = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Tester", "", 0, 0);
        ClientSetUnitCached(m_ptReader);
        return PLAYERSAVEReadOldSave(m_ptGame, m_ptReader, vSave.data(), static_cast<int32_t>(vSave.size()),
                                     phPlayer);
    }

    SCLIENT* m_ptReader = nullptr;

    std::vector<std::unique_ptr<katest::ScopedRow<SHIRELINGSTATS>>> m_vRows;
};

TEST_F(PlrLoadHirelingTest, ALiveOrDeadHirelingAndItsItemsRoundTrip)
{
    struct Case
    {
        const char* szName;
        bool bDead;
        int32_t nLevel;
    };
    for (const Case& tCase : {Case{"alive", false, 20}, Case{"dead", true, 33}})
    {
        SCOPED_TRACE(tCase.szName);
        m_ptGame->dwExpansion = 1;
        SCLIENT* ptClient = nullptr;
        HUNIT hPlayer = PlayerWithClient(&ptClient);
        const SSAVEDHIRELING tSaved{tCase.bDead ? SAVE_MERC_DEAD : 0u, 4321, 2, kId,
                                    ExperienceOf(tCase.nLevel) + 5};
        HUNIT hMerc = PlrLoadHireling(m_ptGame, hPlayer, tSaved);
        ASSERT_NE(hMerc, nullptr);
        ASSERT_NE(hMerc->ptInventory, nullptr);
        EXPECT_EQ(StatsGetUnitStat(hMerc, STAT_LEVEL, 0), tCase.nLevel);
        EXPECT_TRUE(ToBody(hMerc, NewGameItem("cap"), 1));
        const SaveBytes vFirst = Write(hPlayer);
        EXPECT_EQ(GetLE(vFirst, 175, 4), tCase.bDead ? SAVE_MERC_DEAD : 0u);
        EXPECT_EQ(GetLE(vFirst, 179, 4), 4321u);
        EXPECT_EQ(GetLE(vFirst, 183, 2), 2u);
        EXPECT_EQ(GetLE(vFirst, kMercIdOffset, 2), static_cast<uint32_t>(kId));
        EXPECT_EQ(GetLE(vFirst, 187, 4), tSaved.dwExperience);

        HUNIT hLoaded = nullptr;
        ASSERT_EQ(Read(vFirst, &hLoaded), 0);
        HUNIT hLoadedMerc = Hireling(hLoaded);
        ASSERT_NE(hLoadedMerc, nullptr);
        EXPECT_EQ(UnitGetMode(hLoadedMerc) == MONMODE_DEAD, tCase.bDead);
        EXPECT_EQ(StatsGetUnitStat(hLoadedMerc, STAT_LEVEL, 0), tCase.nLevel);
        EXPECT_EQ(INVENTORYGetItemCount(hLoadedMerc->ptInventory), 1);
        if (!tCase.bDead)
        {
            EXPECT_EQ(StatsGetUnitStat(hLoadedMerc, STAT_LIFE, 0), StatsGetMaxLife(hLoadedMerc));
        }
        const SaveBytes vSecond = Write(hLoaded);
        EXPECT_EQ(FirstDifference(Stable(vSecond), Stable(vFirst)), -1);
        TearDown();
    }
}

TEST_F(PlrLoadHirelingTest, AnUnknownHirelingIdLoadsTheCharacterWithoutIt)
{
    m_ptGame->dwExpansion = 1;
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    EXPECT_TRUE(ToGrid(hPlayer, NewGameItem("rin"), 0, 0, kInventoryPage));
    HUNIT hMerc = PlrLoadHireling(m_ptGame, hPlayer, SSAVEDHIRELING{0, 77, 1, kId, ExperienceOf(5)});
    ASSERT_NE(hMerc, nullptr);
    EXPECT_TRUE(ToBody(hMerc, NewGameItem("cap"), 1));
    SaveBytes vSave = Write(hPlayer);
    PutLE(&vSave, kMercIdOffset, 2, 250);
    Reseal(&vSave);

    HUNIT hLoaded = nullptr;
    ASSERT_EQ(Read(vSave, &hLoaded), 0);
    EXPECT_EQ(Hireling(hLoaded), nullptr);
    EXPECT_EQ(INVENTORYGetItemCount(hLoaded->ptInventory), 1);
    // The hireling's items were read past: written again, the save has no
    // hireling and a bare hireling item section.
    const SaveBytes vAgain = Write(hLoaded);
    EXPECT_EQ(GetLE(vAgain, 179, 4), 0u);
    ASSERT_GE(vAgain.size(), 5u);
    EXPECT_EQ(SaveBytes(vAgain.end() - 5, vAgain.end()), (SaveBytes{0x6A, 0x66, 0x6B, 0x66, 0}));
    HUNIT hThird = nullptr;
    EXPECT_EQ(Read(vAgain, &hThird), 0);
}

TEST_F(PlrLoadHirelingTest, OlderSavesMakeTheirHireling)
{
    // Version 71: a marker, the seed and a name string id of the act's
    // hireling in a classic game.
    const SHIRELINGSTATS* ptClassic = DataTablesGetHirelingStats(0, 0, 1);
    ASSERT_NE(ptClassic, nullptr);
    katest::OldSaveFields tFields;
    tFields.dwVersion = 71;
    tFields.vSkillLevels.assign(static_cast<size_t>(SkillsGetClassSkillCount(0)), 0);
    SaveBytes vSave = katest::OldSaveBuild(tFields);
    const uint16_t wName = static_cast<uint16_t>(ptClassic->wNameFirst + 1);
    vSave.insert(vSave.end(), {0x4A, 0x4D, 0x39, 0x30, 0, 0, static_cast<uint8_t>(wName & 0xFF),
                               static_cast<uint8_t>(wName >> 8)});
    HUNIT hPlayer = nullptr;
    ASSERT_EQ(ReadOld(vSave, &hPlayer), 0);
    HUNIT hMerc = Hireling(hPlayer);
    ASSERT_NE(hMerc, nullptr);
    const SPETRECORD* ptRecord = PlayerPetsGetPetRecord(m_ptGame, hPlayer, UnitGetId(hMerc));
    ASSERT_NE(ptRecord, nullptr);
    EXPECT_EQ(ptRecord->dwSeed, 0x3039u);
    EXPECT_EQ(ptRecord->dwNameId, wName);

    // A hireling of another act than the character's is not made in a
    // classic game; its item list is read past and the hotkeys still found.
    tFields.dwVersion = 89;
    tFields.bActByte = 1;
    tFields.vMerc = katest::OldSaveMerc(0, 99, 1, 0, 500, {0x4A, 0x4D, 0, 0});
    tFields.vTrailing = katest::OldSaveTrailing({40}, true, 0, 0);
    ASSERT_EQ(ReadOld(katest::OldSaveBuild(tFields), &hPlayer), 0);
    EXPECT_EQ(Hireling(hPlayer), nullptr);
    EXPECT_EQ(ClientGetHotkey(m_ptReader, 8)->nSkill, 40);

    // Version 89: the hireling block with its experience in the old scale
    // and an item list, saved dead.
    m_ptGame->dwExpansion = 1;
    const auto fnBlock = [&](uint16_t wId, uint32_t dwFlags)
    {
        katest::OldSaveFields t;
        t.dwStatus = 0x20;
        t.vSkillLevels.assign(static_cast<size_t>(SkillsGetClassSkillCount(0)), 0);
        t.vMerc = katest::OldSaveMerc(dwFlags, 99, 1, wId, 72600, {0x4A, 0x4D, 0, 0});
        t.vTrailing = katest::OldSaveTrailing({40}, true, 0, 0);
        return katest::OldSaveBuild(t);
    };
    ASSERT_EQ(ReadOld(fnBlock(kId, SAVE_MERC_DEAD), &hPlayer), 0);
    hMerc = Hireling(hPlayer);
    ASSERT_NE(hMerc, nullptr);
    EXPECT_EQ(UnitGetMode(hMerc), MONMODE_DEAD);
    EXPECT_GE(static_cast<uint32_t>(StatsGetUnitStat(hMerc, STAT_EXPERIENCE, 0)), 72600u);
    EXPECT_GT(StatsGetUnitStat(hMerc, STAT_LEVEL, 0), 1);
}

} // namespace
