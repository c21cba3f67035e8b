// The quest record: bit positions, the reset rules of a quest and of a
// loaded save, the 96-byte save form, and refused saves.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "KaCommon/QuestRecord/QuestRecord.h"
#include "support/PoolLeak.h"

namespace
{

using SaveBytes = std::array<uint8_t, QUEST_RECORD_SIZE>;

// Fixes the record's behaviour by comparing its saved bytes and single flags. Each test gets a
// fresh record from the fixture's pool, changes it with flag calls or a load, and looks at the
// outcome through Save, so a stray change anywhere in the 96 bytes shows up. Bad flag numbers are
// ignored and bad saves are reported by the return value, while a null record or a wrong buffer
// size on saving ends the process.
class QuestRecordTest : public ::testing::Test
{
protected:
    void SetUp() override { m_hRecord = QuestRecordAlloc(m_hPool); }
    void TearDown() override { QuestRecordFree(m_hPool, m_hRecord); }

    SaveBytes Save() const
    {
        SaveBytes abBytes{};
        QuestRecordSave(m_hRecord, abBytes.data(), QUEST_RECORD_SIZE, 0);
        return abBytes;
    }

    // Declared before m_hPool, whose initializer reads it: members are initialized in the order of
    // declaration.
    katest::TestPool m_tPool{"quest record test"};
    HPALUPOOL m_hPool = m_tPool.Get();
    HQUESTRECORD m_hRecord = nullptr;
};

TEST_F(QuestRecordTest, ANewRecordSavesAsNinetySixZeroBytes)
{
    EXPECT_EQ(Save(), SaveBytes{});
}

TEST_F(QuestRecordTest, FlagFOfQuestQIsBitFOfLittleEndianWordQ)
{
    // Flag f of quest q lies in byte 2q + f / 8 at bit f % 8: quest 47, flag 15 gives byte 94 + 1
    // = 95 and bit 7, which is 0x80.
    const struct
    {
        int nQuest;
        int nFlag;
        int nByte;
        uint8_t bValue;
    } kCases[] = {{0, 0, 0, 0x01}, {47, 15, 95, 0x80}, {1, 8, 3, 0x01}, {5, 3, 10, 0x08}, {20, 7, 40, 0x80}};
    for (const auto& tCase : kCases)
    {
        QuestRecordSetFlag(m_hRecord, tCase.nQuest, tCase.nFlag);
        SaveBytes abExpected{};
        abExpected[static_cast<size_t>(tCase.nByte)] = tCase.bValue;
        EXPECT_EQ(Save(), abExpected) << tCase.nQuest << "/" << tCase.nFlag;
        EXPECT_EQ(QuestRecordGetFlag(m_hRecord, tCase.nQuest, tCase.nFlag), 1);
        // Cleared in each turn, so the next case again expects a single set bit.
        QuestRecordClearFlag(m_hRecord, tCase.nQuest, tCase.nFlag);
        EXPECT_EQ(QuestRecordGetFlag(m_hRecord, tCase.nQuest, tCase.nFlag), 0);
    }
    EXPECT_EQ(Save(), SaveBytes{});
}

TEST_F(QuestRecordTest, NumbersOutsideTheRecordAreRefused)
{
    // Unchecked, some of these would land on other data: quest 0, flag 16 would be flag 0 of quest
    // 1, and quest 47, flag 16 would lie in byte 96, just past the record.
    for (const auto& [nQuest, nFlag] : {std::pair{48, 0}, {-1, 0}, {0, 16}, {0, -1}, {47, 16}})
    {
        QuestRecordSetFlag(m_hRecord, nQuest, nFlag);
        EXPECT_EQ(QuestRecordGetFlag(m_hRecord, nQuest, nFlag), 0);
    }
    EXPECT_EQ(Save(), SaveBytes{});
}

TEST_F(QuestRecordTest, ResetQuestClearsFlagsTwoToElevenOnly)
{
    for (int nFlag = 0; nFlag < QUEST_FLAGS_PER_QUEST; ++nFlag)
    {
        QuestRecordSetFlag(m_hRecord, 9, nFlag);
        // The neighbouring quest is filled too, to show that the reset stays within its own word.
        QuestRecordSetFlag(m_hRecord, 10, nFlag);
    }
    QuestRecordResetQuest(m_hRecord, 9);
    for (int nFlag = 0; nFlag < QUEST_FLAGS_PER_QUEST; ++nFlag)
    {
        EXPECT_EQ(QuestRecordGetFlag(m_hRecord, 9, nFlag), nFlag < 2 || nFlag > 11 ? 1 : 0) << nFlag;
        EXPECT_EQ(QuestRecordGetFlag(m_hRecord, 10, nFlag), 1) << nFlag;
    }
}

TEST_F(QuestRecordTest, LoadingWithTheResetSwitchEndsTheSessionFlagsOfQuestsUpToForty)
{
    // 40 is the last quest the reset reaches and 41 the first it leaves alone.
    for (const int nQuest : {5, 40, 41, 45})
    {
        for (const int nFlag : {1, 13, 14})
        {
            QuestRecordSetFlag(m_hRecord, nQuest, nFlag);
        }
    }
    QuestRecordSetFlag(m_hRecord, 6, 15); // done before, not completed now: kept
    const SaveBytes abSaved = Save();
    HQUESTRECORD hLoaded = QuestRecordAlloc(m_hPool);
    ASSERT_TRUE(QuestRecordLoad(hLoaded, abSaved.data(), QUEST_RECORD_SIZE, 1));
    for (const int nQuest : {5, 40})
    {
        EXPECT_EQ(QuestRecordGetFlag(hLoaded, nQuest, 1), 1) << nQuest;
        EXPECT_EQ(QuestRecordGetFlag(hLoaded, nQuest, 13), 0) << nQuest;
        EXPECT_EQ(QuestRecordGetFlag(hLoaded, nQuest, 14), 0) << nQuest;
        // Flag 15 was not set before saving. The load sets it as it clears 13 and 14, and flag 1
        // stays.
        EXPECT_EQ(QuestRecordGetFlag(hLoaded, nQuest, 15), 1) << nQuest;
    }
    for (const int nQuest : {41, 45})
    {
        for (const int nFlag : {1, 13, 14})
        {
            EXPECT_EQ(QuestRecordGetFlag(hLoaded, nQuest, nFlag), 1) << nQuest << "/" << nFlag;
        }
        EXPECT_EQ(QuestRecordGetFlag(hLoaded, nQuest, 15), 0) << nQuest;
    }
    EXPECT_EQ(QuestRecordGetFlag(hLoaded, 6, 15), 1);
    QuestRecordFree(m_hPool, hLoaded);
}

TEST_F(QuestRecordTest, SaveAndLoadWithoutTheResetSwitchRoundTrip)
{
    std::mt19937 tRandom(1234);
    SaveBytes abBytes{};
    for (uint8_t& bByte : abBytes)
    {
        bByte = static_cast<uint8_t>(tRandom());
    }
    ASSERT_TRUE(QuestRecordLoad(m_hRecord, abBytes.data(), QUEST_RECORD_SIZE, 0));
    EXPECT_EQ(Save(), abBytes);
}

TEST_F(QuestRecordTest, AMalformedSaveIsALoadErrorThatLeavesTheRecord)
{
    QuestRecordSetFlag(m_hRecord, 3, 3);
    const SaveBytes abBefore = Save();
    // One byte longer than a save, so the size of 97 has real bytes behind it. The leading 0xFF
    // bytes would show up in quest 0 if a refused load had copied anything.
    const std::array<uint8_t, QUEST_RECORD_SIZE + 1> abSave{0xFF, 0xFF};
    for (const uint16_t wSize : {uint16_t{0}, uint16_t{95}, uint16_t{97}, uint16_t{0xFFFF}})
    {
        EXPECT_FALSE(QuestRecordLoad(m_hRecord, abSave.data(), wSize, 1)) << wSize;
    }
    EXPECT_FALSE(QuestRecordLoad(m_hRecord, nullptr, QUEST_RECORD_SIZE, 1));
    EXPECT_FALSE(QuestRecordLoad(nullptr, abSave.data(), QUEST_RECORD_SIZE, 1));
    EXPECT_EQ(Save(), abBefore);
}

TEST_F(QuestRecordTest, CallerErrorsEndTheProcess)
{
    SaveBytes abBytes{};
    EXPECT_EXIT(QuestRecordSave(m_hRecord, abBytes.data(), 48, 0), ::testing::ExitedWithCode(255),
                "wBufSize == NUM_QUEST_WORDS\\*sizeof\\(WORD\\)");
    EXPECT_EXIT(QuestRecordGetFlag(nullptr, 0, 0), ::testing::ExitedWithCode(255), "hQuestRecord != NULL");
    EXPECT_EXIT(QuestRecordSetFlag(nullptr, 0, 0), ::testing::ExitedWithCode(255), "hQuestRecord != NULL");
    // Freeing a null record is allowed, unlike reading or setting flags on one.
    QuestRecordFree(m_hPool, nullptr);
}

} // namespace
