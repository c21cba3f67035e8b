// Player info: what a new record holds (its portal mask is the bit of level
// 1 in the portal list), the name, the skill slots around a weapon switch,
// the neutral answers for other units, and release back to the pool.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/SKILLS/Skills.h"
#include "support/PoolLeak.h"
#include "support/TableFolder.h"
#include "support/UnitRulesFixture.h"

namespace
{

// Player info is attached to a bare player unit and examined through its accessors, beside a
// monster and an item that serve as wrong or matching arguments. SetUp allocates only the three
// unit records; a test that needs the info calls UnitAllocPlayerInfo itself, and one that needs
// portal levels loads a small levels table first. TearDown releases the info before the unit that
// points to it. A second fixture at the end runs over the bundled tables, because the stored
// skills there come from a real skill list.
class PlayerInfoTest : public katest::TableFolderTest
{
protected:
    void SetUp() override
    {
        TableFolderTest::SetUp();
        m_hPlayer = UnitAllocRecord(m_hPool, UNIT_PLAYER);
        m_hMonster = UnitAllocRecord(m_hPool, UNIT_MONSTER);
        m_hItem = UnitAllocRecord(m_hPool, UNIT_ITEM);
        // The switch weapon is remembered by unit id, so the item gets one that a test can
        // recognise.
        m_hItem->dwUnitId = 42;
    }
    void TearDown() override
    {
        // Some tests never allocate the info and one frees it itself; UnitFreePlayerInfo clears
        // the pointer, which keeps this from releasing it twice.
        if (m_hPlayer->uTypeData.ptPlrInfo != nullptr)
        {
            UnitFreePlayerInfo(m_hPool, m_hPlayer);
        }
        for (HUNIT hUnit : {m_hPlayer, m_hMonster, m_hItem})
        {
            UnitFreeRecord(hUnit);
        }
        DataTablesFreeLevelDefs();
        DataTablesFreeLevels();
    }

    // Levels whose Portal column is the given list (row 0 first).
    void LoadPortalColumn(const std::string& sRows)
    {
        WriteTable("levels", "Portal\n" + sRows);
        // Compile mode is 0 only while the levels are loaded from the table just written, and 1
        // again afterwards.
        DataTablesSetCompileMode(0);
        DataTablesLoadLevels(nullptr);
        DataTablesLoadLevelDefs(nullptr);
        DataTablesSetCompileMode(1);
    }

    katest::TestPool m_tPool{"player info test"};
    HPALUPOOL m_hPool = m_tPool.Get();
    HUNIT m_hPlayer = nullptr;
    HUNIT m_hMonster = nullptr;
    HUNIT m_hItem = nullptr;
};

TEST_F(PlayerInfoTest, ANewPlayerHasThePortalBitOfLevelOne)
{
    const struct
    {
        const char* szPortals;
        uint32_t dwMask;
    } kCases[] = {
        {"0\n1\n1\n", 0x1}, // level 1 is the first portal level
        {"1\n1\n0\n", 0x2}, // row 0 comes first in the list
        {"0\n0\n1\n", 0x0}, // level 1 is no portal level
    };
    for (const auto& tCase : kCases)
    {
        LoadPortalColumn(tCase.szPortals);
        // The mask is worked out during allocation from the tables loaded at that moment, so each
        // case loads its own column and allocates anew. With 1, 1, 0 row 0 takes bit 0 and level 1
        // takes bit 1, hence 0x2.
        EXPECT_EQ(UnitAllocPlayerInfo(m_hPlayer), tCase.dwMask) << tCase.szPortals;
        EXPECT_EQ(UnitGetPortalLevelMask(m_hPlayer), tCase.dwMask);
        UnitFreePlayerInfo(m_hPool, m_hPlayer);
        EXPECT_EQ(m_hPlayer->uTypeData.ptPlrInfo, nullptr);
        // Both level tables are dropped before the next case loads its own.
        DataTablesFreeLevelDefs();
        DataTablesFreeLevels();
    }
}

TEST_F(PlayerInfoTest, ANewRecordHoldsEmptyRecordsForEachDifficulty)
{
    UnitAllocPlayerInfo(m_hPlayer);
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfoChecked(m_hPlayer);
    ASSERT_EQ(ptInfo, UnitGetPlayerInfo(m_hPlayer));
    EXPECT_STREQ(ptInfo->szName, "");
    EXPECT_EQ(ptInfo->bBusy, 0);
    for (int nDifficulty = 0; nDifficulty < NUM_PLAYER_DIFFICULTIES; ++nDifficulty)
    {
        std::array<uint8_t, QUEST_RECORD_SIZE> abQuests{};
        // The buffer is filled with a nonzero pattern so that the zeros expected below must have
        // been written by the save.
        abQuests.fill(0xAA);
        QuestRecordSave(ptInfo->ptQuestRecord[nDifficulty], abQuests.data(), QUEST_RECORD_SIZE, 0);
        EXPECT_EQ(abQuests, (std::array<uint8_t, QUEST_RECORD_SIZE>{}));
        std::array<uint8_t, WAYPOINT_HISTORY_SIZE> abWaypoints{};
        WaypointSave(ptInfo->ptWaypointHistory[nDifficulty], abWaypoints.data());
        // Only the first three bytes are given; the rest of the array is zero, so a new history
        // has nothing set after them.
        EXPECT_EQ(abWaypoints, (std::array<uint8_t, WAYPOINT_HISTORY_SIZE>{0x02, 0x01, 0x01}));
    }
    UnitSetPortalLevelMask(m_hPlayer, 0x81);
    EXPECT_EQ(UnitGetPortalLevelMask(m_hPlayer), 0x81u);
    // A second allocation would lose the first record, so it ends the process. The death check
    // runs in a child process, and here the player keeps its info for TearDown to free.
    EXPECT_EXIT(UnitAllocPlayerInfo(m_hPlayer), ::testing::ExitedWithCode(255),
                "ptUnit->uTypeData.ptPlrInfo == NULL");
}

TEST_F(PlayerInfoTest, NamesKeepFifteenCharacters)
{
    UnitAllocPlayerInfo(m_hPlayer);
    UnitSetPlayerName(m_hPlayer, "Wanderer");
    EXPECT_STREQ(UnitGetPlayerInfo(m_hPlayer)->szName, "Wanderer");
    UnitSetPlayerName(m_hPlayer, "AnExceedinglyLongName");
    // The 21 characters are cut to the first fifteen, and the result is still terminated.
    EXPECT_STREQ(UnitGetPlayerInfo(m_hPlayer)->szName, "AnExceedinglyLo");
    EXPECT_EXIT(UnitSetPlayerName(m_hMonster, "x"), ::testing::ExitedWithCode(255),
                "ptUnit->eType == UNIT_PLAYER");
}

TEST_F(PlayerInfoTest, OtherUnitsTakeTheNeutralPath)
{
    // The cast gives both list elements the same type; a bare nullptr would not let the loop
    // deduce one.
    for (HUNIT hUnit : {m_hMonster, static_cast<HUNIT>(nullptr)})
    {
        // 99 is neither expected answer, so a getter that left its outputs alone would fail here.
        int32_t nSkill = 99;
        uint32_t dwOwner = 99;
        UnitGetStoredLeftSkill(hUnit, &nSkill, &dwOwner);
        EXPECT_EQ(nSkill, 0);
        EXPECT_EQ(dwOwner, PLAYER_OWN_SKILL);
        nSkill = 99;
        UnitTakeSwitchRightSkill(hUnit, &nSkill, &dwOwner);
        EXPECT_EQ(nSkill, 0);
        // The store and set calls have no result to compare: the check is that they return for a
        // monster and for null instead of ending the process.
        UnitStoreRightSkill(hUnit);
        UnitSetSwitchLeftSkill(hUnit, 5, 6);
        UnitSetSwitchWeaponId(hUnit, m_hItem);
        UnitSetPendingInteract(hUnit, 1, 2, 3);
    }
    // These accessors have no neutral answer and insist on a player unit.
    EXPECT_EXIT(UnitGetPlayerInfo(m_hMonster), ::testing::ExitedWithCode(255),
                "ptUnit->eType == UNIT_PLAYER");
    EXPECT_EXIT(UnitSetPortalLevelMask(m_hMonster, 0), ::testing::ExitedWithCode(255),
                "ptUnit->eType == UNIT_PLAYER");
    EXPECT_EXIT(UnitGetSwitchWeaponId(m_hMonster), ::testing::ExitedWithCode(255),
                "ptUnit->eType == UNIT_PLAYER");
    // Being a player is not enough: this unit has no info allocated yet, and the getter stops on
    // that before the null outputs matter.
    EXPECT_EXIT(UnitGetStoredRightSkill(m_hPlayer, nullptr, nullptr), ::testing::ExitedWithCode(255),
                "ptInfo");
}

TEST_F(PlayerInfoTest, TakingASwitchSkillResetsTheStoredSkillAndTheWeaponRecord)
{
    UnitAllocPlayerInfo(m_hPlayer);
    UnitSetSwitchRightSkill(m_hPlayer, 12, 77);
    UnitSetSwitchLeftSkill(m_hPlayer, 13, PLAYER_OWN_SKILL);
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(m_hPlayer);
    // The stored slots are written directly with values unlike the neutral ones, so a reset of one
    // hand and an untouched other hand can be told apart.
    ptInfo->tStoredRight = {30, 88};
    ptInfo->tStoredLeft = {31, 89};
    UnitSetSwitchWeaponId(m_hPlayer, m_hItem);
    EXPECT_EQ(UnitGetSwitchWeaponId(m_hPlayer), 42u);
    ptInfo->nSwitchWeaponExtra = 5;

    int32_t nSkill = 0;
    uint32_t dwOwner = 0;
    // Taking returns the switch skill 12 with owner 77 and, as side effects, resets the stored
    // skill of the same hand and clears the weapon id and its extra value.
    UnitTakeSwitchRightSkill(m_hPlayer, &nSkill, &dwOwner);
    EXPECT_EQ(nSkill, 12);
    EXPECT_EQ(dwOwner, 77u);
    UnitGetSwitchRightSkill(m_hPlayer, &nSkill, &dwOwner); // the switch slot stays
    EXPECT_EQ(nSkill, 12);
    UnitGetStoredRightSkill(m_hPlayer, &nSkill, &dwOwner);
    EXPECT_EQ(nSkill, 0);
    EXPECT_EQ(dwOwner, PLAYER_OWN_SKILL);
    UnitGetStoredLeftSkill(m_hPlayer, &nSkill, &dwOwner); // the other hand stays
    EXPECT_EQ(nSkill, 31);
    // After a take the weapon id is 0xFFFFFFFF, while setting a null weapon below gives 0; code
    // that tests for no weapon has to know both.
    EXPECT_EQ(UnitGetSwitchWeaponId(m_hPlayer), 0xFFFFFFFFu);
    EXPECT_EQ(ptInfo->nSwitchWeaponExtra, 0);

    // Without a skill list the current skill is none.
    UnitStoreSwitchLeftSkill(m_hPlayer);
    // The store replaced the 13 set earlier with the current left skill, which is none here.
    UnitGetSwitchLeftSkill(m_hPlayer, &nSkill, &dwOwner);
    EXPECT_EQ(nSkill, 0);
    EXPECT_EQ(dwOwner, PLAYER_OWN_SKILL);

    UnitSetSwitchWeaponId(m_hPlayer, nullptr);
    EXPECT_EQ(UnitGetSwitchWeaponId(m_hPlayer), 0u);
    EXPECT_EXIT(UnitSetSwitchWeaponId(m_hPlayer, m_hMonster), ::testing::ExitedWithCode(255),
                "UnitGetType \\(hWeapon\\) == UNIT_ITEM");
}

TEST_F(PlayerInfoTest, APendingInteractionIsRecorded)
{
    UnitAllocPlayerInfo(m_hPlayer);
    // The negative action shows that the sign is kept. The target is recorded as type and id, not
    // as a pointer.
    UnitSetPendingInteract(m_hPlayer, -3, UNIT_OBJECT, 17);
    const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(m_hPlayer);
    EXPECT_EQ(ptInfo->bPendingInteract, 1);
    EXPECT_EQ(ptInfo->nPendingAction, -3);
    EXPECT_EQ(ptInfo->nPendingTargetType, UNIT_OBJECT);
    EXPECT_EQ(ptInfo->dwPendingTargetId, 17u);
}

// The stored skills come from the player's current left and right skills.
class PlayerInfoSkillsTest : public katest::UnitRulesTest
{
};

// One skill is the player's own and one is granted by an item, so the owner stored beside the
// skill must differ: PLAYER_OWN_SKILL for the first, the item's id for the second. No item unit is
// made; the id alone links skill and item.
TEST_F(PlayerInfoSkillsTest, StoredSkillsRememberTheCurrentSkillAndItsItem)
{
    HUNIT hPlayer = SkillUnit(UNIT_PLAYER, 0);
    EXPECT_EQ(UnitAllocPlayerInfo(hPlayer), 0x1u); // level 1 is the first bundled portal level
    constexpr int32_t kOwnSkill = 6;
    constexpr int32_t kItemSkill = 7;
    constexpr uint32_t kItemId = 555;
    SkillsAddSkill(hPlayer, kOwnSkill);
    SkillsSetItemSkill(hPlayer, kItemId, kItemSkill, 1, 0, 0);
    SkillsSetRightSkill(hPlayer, kOwnSkill, PLAYER_OWN_SKILL);
    SkillsSetLeftSkill(hPlayer, kItemSkill, kItemId);

    // The two calls fill different slots: the right skill goes to the stored slot, the left one to
    // the switch slot. That is why the stored left skill still reads 0 below.
    UnitStoreRightSkill(hPlayer);
    UnitStoreSwitchLeftSkill(hPlayer);
    int32_t nSkill = 0;
    uint32_t dwOwner = 0;
    UnitGetStoredRightSkill(hPlayer, &nSkill, &dwOwner);
    EXPECT_EQ(nSkill, kOwnSkill);
    EXPECT_EQ(dwOwner, PLAYER_OWN_SKILL);
    UnitGetSwitchLeftSkill(hPlayer, &nSkill, &dwOwner);
    EXPECT_EQ(nSkill, kItemSkill);
    EXPECT_EQ(dwOwner, kItemId);
    UnitGetStoredLeftSkill(hPlayer, &nSkill, &dwOwner); // not stored yet
    EXPECT_EQ(nSkill, 0);
    // This fixture does not hold the unit in a member, so the test itself releases the info.
    UnitFreePlayerInfo(m_hPool, hPlayer);
}

} // namespace
