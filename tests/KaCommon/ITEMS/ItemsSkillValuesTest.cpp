// Skill values packed into one stat value: skill and level, with a chance,
// older charged skills and skill tabs.
#include <gtest/gtest.h>

#include "KaCommon/ITEMS/ItemsPacked.h"

namespace
{

// The skill takes the low 9 bits, the level the next 5 (x 512) and the chance starts at bit 14 (x
// 16384). The last case fills every field: 511 + 31 x 512 + 127 x 16384 = 2097151, all 21 bits
// set.
TEST(ItemsSkillValues, SkillLevelAndChanceRoundTrip)
{
    const struct
    {
        int32_t nSkill, nLevel, nChance;
    } kCases[] = {{0, 0, 0}, {1, 1, 1}, {329, 20, 35}, {511, 31, 127}};
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.nSkill);
        const int32_t nLevelWord = ITEMSPackSkillLevel(tCase.nSkill, tCase.nLevel);
        // For skill 329 at level 20 this is 329 + 10240 = 10569; a chance of 35 then adds 573440.
        EXPECT_EQ(nLevelWord, tCase.nSkill + tCase.nLevel * 512);
        int32_t nSkill = -1;
        int32_t nLevel = -1;
        EXPECT_EQ(ITEMSUnpackSkillLevel(nLevelWord, &nSkill, &nLevel), tCase.nLevel);
        EXPECT_EQ(nSkill, tCase.nSkill);
        EXPECT_EQ(nLevel, tCase.nLevel);

        const int32_t nChanceWord = ITEMSPackSkillChance(tCase.nSkill, tCase.nLevel, tCase.nChance);
        EXPECT_EQ(nChanceWord, nLevelWord + tCase.nChance * 16384);
        int32_t nChance = -1;
        // The unpackers return their topmost field and also write it to the matching output.
        EXPECT_EQ(ITEMSUnpackSkillChance(nChanceWord, &nSkill, &nLevel, &nChance), tCase.nChance);
        EXPECT_EQ(nSkill, tCase.nSkill);
        EXPECT_EQ(nLevel, tCase.nLevel);
        EXPECT_EQ(nChance, tCase.nChance);
        // Outputs may be left out.
        EXPECT_EQ(ITEMSUnpackSkillChance(nChanceWord, nullptr, nullptr, nullptr), tCase.nChance);
    }
}

TEST(ItemsSkillValues, OlderChargedSkillUnpacks)
{
    // Four fields lie at bits 0, 9, 14 and 22. Each value differs, so a swapped output or a wrong
    // shift cannot pass unnoticed.
    const int32_t nPacked = 100 | (7 << 9) | (15 << 14) | (200 << 22);
    int32_t anOut[4] = {-1, -1, -1, -1};
    EXPECT_EQ(ITEMSUnpackChargedSkill(nPacked, &anOut[0], &anOut[1], &anOut[2], &anOut[3]), 200);
    EXPECT_EQ(anOut[0], 100);
    EXPECT_EQ(anOut[1], 7);
    EXPECT_EQ(anOut[2], 15);
    EXPECT_EQ(anOut[3], 200);
    // Bits above 29 belong to no field.
    EXPECT_EQ(
        ITEMSUnpackChargedSkill(static_cast<int32_t>(0xC0000000u | 5), nullptr, nullptr, nullptr, nullptr),
        0);
}

TEST(ItemsSkillValues, SkillTabRoundTrip)
{
    // The low 5 bits hold class x 3 + tab, the level starts at bit 5. 0x47 is 71 = 2 x 32 + 7, and
    // 7 = 2 x 3 + 1: class 2, tab 1, level 2.
    const struct
    {
        int32_t nPacked, nClass, nTab, nLevel;
    } kCases[] = {{0x47, 2, 1, 2}, {0, 0, 0, 0}, {20 | (31 << 5), 6, 2, 31}, {5 << 5, 0, 0, 5}};
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.nPacked);
        int32_t nClass = -1;
        int32_t nTab = -1;
        int32_t nLevel = -1;
        ITEMSUnpackSkillTab(tCase.nPacked, &nClass, &nTab, &nLevel);
        EXPECT_EQ(nClass, tCase.nClass);
        EXPECT_EQ(nTab, tCase.nTab);
        EXPECT_EQ(nLevel, tCase.nLevel);
        EXPECT_EQ(ITEMSPackSkillTab(tCase.nClass, tCase.nTab, tCase.nLevel), tCase.nPacked);
    }
}

// Unlike the other unpackers, this one accepts no null output: it ends the process with code 255
// and names the condition. The first and the last output are tried.
TEST(ItemsSkillValuesDeathTest, SkillTabNeedsEveryOutput)
{
    int32_t nOut = 0;
    EXPECT_EXIT(ITEMSUnpackSkillTab(0x47, nullptr, &nOut, &nOut), ::testing::ExitedWithCode(255),
                "pePlayer && pnTab && pnLevel");
    EXPECT_EXIT(ITEMSUnpackSkillTab(0x47, &nOut, &nOut, nullptr), ::testing::ExitedWithCode(255),
                "pePlayer && pnTab && pnLevel");
}

} // namespace
