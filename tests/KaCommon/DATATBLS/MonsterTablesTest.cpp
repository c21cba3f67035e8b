// The monster tables on the bundled data (chains, rates, variants, types,
// sequences, equipment, presets, scaled values) and on small tables of their
// own where a case needs rows the bundled data should not carry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/MonTypes.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Tokens.h"
#include "support/BundledTables.h"
#include "support/TableFolder.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MonsterTablesTestLocal
{

namespace
{

int sClass(const char* szName)
{
    return PaluFindLinkName(sgtDataTables.hMonsterStatsLink, szName, 0);
}

class BundledMonsterTest : public ::testing::Test
{
protected:
    // Compile mode keeps the link tables that give the names their rows.
    katest::BundledTables m_tTables{katest::BundledTables::Load::CompileOnly};
};

TEST_F(BundledMonsterTest, ChainsCountTheirRowsAndPlaces)
{
    struct SCASE
    {
        const char* szName;
        int nSize, nPos, nBase;
    };
    const SCASE kCases[] = {
        {"mire crawler", 3, 0, 16},   {"mire stalker", 3, 1, 16},
        {"mire lord", 3, 2, 16},      {"echo wisp", 1, 0, 19}, // its own base: a chain of one
        {"stone sentinel", 1, 0, 20}, {"kestrel", 1, 0, 0},
    };
    for (const SCASE& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szName);
        const int nClass = sClass(tCase.szName);
        ASSERT_GE(nClass, 0);
        int nSize = -1;
        int nPos = -1;
        EXPECT_EQ(tCase.nPos, DataTablesGetMonStatsChainPos(nClass, &nSize, &nPos));
        EXPECT_EQ(tCase.nSize, nSize);
        EXPECT_EQ(tCase.nPos, nPos);
        EXPECT_EQ(tCase.nBase, DataTablesGetMonStats(nClass)->nBaseId);
    }
    for (const int nOutside : {-1, sgtDataTables.nMonsterStats})
    {
        int nSize = 7;
        int nPos = 7;
        EXPECT_EQ(0, DataTablesGetMonStatsChainPos(nOutside, &nSize, &nPos));
        EXPECT_EQ(0, nSize);
        EXPECT_EQ(0, nPos);
    }
    EXPECT_EQ(0, DataTablesGetMonStatsChainPos(sClass("mire crawler"), nullptr, nullptr));
}

TEST_F(BundledMonsterTest, WalkAndRunRatesComeFromTheAnimationData)
{
    struct SCASE
    {
        int nClass;
        int nWalk, nRun;
    };
    const SCASE kCases[] = {
        {sClass("mire crawler"), 300, 150}, // run: half the walk rate below row 410
        {sClass("mire stalker"), 450, 225}, // 300 x 6 / 4, then 150 x 9 / 6
        {409, 256, 128},                    // half its walk rate
        {410, 256, 320},                    // its own run animation
        {sClass("kestrel"), 256, 128},
        {sClass("thrall"), 256, 128}, // no animation: the default rate
    };
    ASSERT_EQ(409, sClass("bog runner"));
    for (const SCASE& tCase : kCases)
    {
        SCOPED_TRACE(tCase.nClass);
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(tCase.nClass);
        ASSERT_NE(nullptr, ptRow);
        EXPECT_EQ(tCase.nWalk, ptRow->wWalkRate);
        EXPECT_EQ(tCase.nRun, ptRow->wRunRate);
    }
}

TEST_F(BundledMonsterTest, VelocitySetterWritesInRangeOnly)
{
    const int nClass = sClass("kestrel");
    DataTablesSetMonsterVelocity(nClass, 11);
    EXPECT_EQ(11, DataTablesGetMonStats(nClass)->nVelocity);
    DataTablesSetMonsterVelocity(-1, 3);
    DataTablesSetMonsterVelocity(sgtDataTables.nMonsterStats, 3);
    EXPECT_EQ(11, DataTablesGetMonStats(nClass)->nVelocity);
}

TEST_F(BundledMonsterTest, DisplayRowsKeepVariantsAndSizes)
{
    const SMONSTERSTATS2* ptHumanoid = DataTablesGetMonStats2ByClass(sClass("thrall"));
    ASSERT_NE(nullptr, ptHumanoid);
    EXPECT_EQ(3, ptHumanoid->nVariantCount[0]);
    EXPECT_EQ(0, ptHumanoid->nVariants[0][0]); // lit, med, hvy: the first compcode rows
    EXPECT_EQ(1, ptHumanoid->nVariants[0][1]);
    EXPECT_EQ(2, ptHumanoid->nVariants[0][2]);
    EXPECT_EQ(MONSTATS2_NO_VARIANT, ptHumanoid->nVariants[0][3]);
    EXPECT_EQ((3 - 1) + (2 - 1) + (3 - 1), ptHumanoid->nExtraVariants);
    EXPECT_EQ(2, ptHumanoid->nSizeX);
    const SMONSTERSTATS2* ptMire = DataTablesGetMonStats2ByClass(sClass("mire lord"));
    ASSERT_NE(nullptr, ptMire);
    EXPECT_EQ(3, ptMire->nVariantCount[8]); // a quoted cell
    EXPECT_EQ(3, ptMire->nSizeY);
    EXPECT_TRUE(DataTablesMonStats2HasFlag(*DataTablesGetMonStats2ByClass(sClass("mud colossus")),
                                           MONSTATS2FLAG_COMPOSITEDEATH));
    EXPECT_EQ(nullptr, DataTablesGetMonStats2ByClass(sClass("reserved30")));
}

TEST_F(BundledMonsterTest, TypeMatrixFollowsEquivalents)
{
    auto sType = [](const char* szName)
    { return PaluFindLinkName(sgtDataTables.hMonTypeStatsLink, szName, 0); };
    EXPECT_EQ(1, sgtDataTables.nMonTypeWords);
    struct SCASE
    {
        const char* szType;
        const char* szOf;
        int bIsA;
    };
    const SCASE kCases[] = {
        {"bird", "beast", 1},          {"beast", "bird", 0},  {"bird", "bird", 1},
        {"shade", "undead", 1},        {"shade", "demon", 1}, {"spirit", "demon", 0},
        {"construct", "golem", 0}, // no equiv1: only itself
        {"construct", "construct", 1}, {"none", "none", 0},
    };
    for (const SCASE& tCase : kCases)
    {
        SCOPED_TRACE(std::string(tCase.szType) + " as " + tCase.szOf);
        EXPECT_EQ(tCase.bIsA, DataTablesMonTypeIsA(sType(tCase.szType), sType(tCase.szOf)));
    }
}

TEST_F(BundledMonsterTest, SequencesEquipmentSoundsAndPresets)
{
    ASSERT_EQ(4, sgtDataTables.nMonSeqRecords);
    const SSEQUENCE* ptSlam = DataTablesGetMonSequence(0);
    const SSEQUENCE* ptBurst = DataTablesGetMonSequence(1);
    const SSEQUENCE* ptCall = DataTablesGetMonSequence(2);
    ASSERT_NE(nullptr, ptSlam);
    EXPECT_EQ(&sgtDataTables.ptMonSeqStats[0], ptSlam->ptFrames);
    EXPECT_EQ(3, ptSlam->nLength);
    EXPECT_EQ(3, ptSlam->nFrames);
    EXPECT_EQ(&sgtDataTables.ptMonSeqStats[3], ptBurst->ptFrames);
    EXPECT_EQ(2, ptBurst->nLength);
    ASSERT_NE(nullptr, ptCall);
    EXPECT_EQ(&sgtDataTables.ptMonSeqStats[5], ptCall->ptFrames);
    EXPECT_EQ(6, ptCall->nLength);
    // The raisers' sequence: three of the strike's frames, the raise on the second.
    const SSEQUENCE* ptRaise = DataTablesGetMonSequence(3);
    ASSERT_NE(nullptr, ptRaise);
    EXPECT_EQ(&sgtDataTables.ptMonSeqStats[11], ptRaise->ptFrames);
    EXPECT_EQ(3, ptRaise->nLength);
    EXPECT_EQ(nullptr, DataTablesGetMonSequence(4));
    EXPECT_EQ(nullptr, DataTablesGetMonSequence(-1));

    const SMONSTERSTATS* ptLord = DataTablesGetMonStats(sClass("mire lord"));
    EXPECT_EQ(1, ptLord->wSkillSeq[0]);
    EXPECT_EQ(MONMODE_SEQUENCE, ptLord->nSkillMode[0]);
    const SMONSTERSTATS* ptWell = DataTablesGetMonStats(sClass("wisp well"));
    EXPECT_EQ(2, ptWell->wSkillSeq[0]);
    EXPECT_EQ(MONMODE_SEQUENCE, ptWell->nSkillMode[0]);

    // Equipment: valid slots keep their location, unusable ones read 0.
    const SMONSTERSTATS* ptThrall = DataTablesGetMonStats(sClass("thrall"));
    ASSERT_EQ(0, ptThrall->wFirstEquip);
    const SMONEQUIPSTATS& tFirst = sgtDataTables.ptMonEquipStats[0];
    EXPECT_EQ(4, tFirst.nLoc[0]); // a base item in the right hand
    EXPECT_EQ(1, tFirst.nLoc[1]); // an empty code keeps its location
    EXPECT_EQ(2, DataTablesGetMonStats(sClass("shade thrall"))->wFirstEquip);
    const SMONEQUIPSTATS& tThird = sgtDataTables.ptMonEquipStats[2];
    EXPECT_EQ(4, tThird.nLoc[0]);
    EXPECT_EQ(0, tThird.nLoc[1]); // location 12 is outside 1..10
    EXPECT_EQ(-1, DataTablesGetMonStats(sClass("kestrel"))->wFirstEquip);

    ASSERT_NE(nullptr, DataTablesGetMonSoundStatsByClass(sClass("kestrel")));
    EXPECT_EQ(DataTablesGetMonSoundStats(0), DataTablesGetMonSoundStatsByClass(sClass("kestrel")));
    EXPECT_EQ(nullptr, DataTablesGetMonSoundStatsByClass(sClass("thrall")));
    EXPECT_EQ(nullptr, DataTablesGetMonSoundStats(sgtDataTables.nMonSoundStats));
    EXPECT_EQ(0, sgtDataTables.nSounds);

    // Each act's rows follow the earlier acts': the first town's walker, boss and
    // pack rows with its six town characters and the three its quest levels
    // place, then the other towns' characters (act 3 after its two rows, act 4
    // before its two quest monsters, act 5 after its one); act 2 ends with the
    // monsters its quest rooms and its town place, act 5 with the four its
    // levels place.
    const int kCounts[NUM_ACTS] = {12, 17, 7, 7, 9};
    int nFirst = 0;
    for (int nAct = 0; nAct < NUM_ACTS; ++nAct)
    {
        int nCount = -1;
        EXPECT_EQ(&sgtDataTables.ptMonPresetStats[nFirst], DataTablesGetActMonPresets(nAct, &nCount)) << nAct;
        EXPECT_EQ(kCounts[nAct], nCount) << nAct;
        nFirst += kCounts[nAct];
    }
    int nCount = 0;
    EXPECT_EQ(nullptr, DataTablesGetActMonPresets(5, &nCount));
    EXPECT_EQ(0, nCount);
    EXPECT_EQ(nullptr, DataTablesGetActMonPresets(0, nullptr));
    const SMONPRESETSTATS& tKestrel = sgtDataTables.ptMonPresetStats[0];
    EXPECT_EQ(MONPRESET_CLASS, tKestrel.nPlace);
    EXPECT_EQ(0, tKestrel.nIndex);
    const SMONPRESETSTATS& tUnique = sgtDataTables.ptMonPresetStats[1];
    EXPECT_EQ(MONPRESET_MONPLACE, tUnique.nPlace);
    EXPECT_EQ(2, tUnique.nIndex);
    // The first act's quest bosses: a place entry, a superunique, a class.
    const SMONPRESETSTATS* ptBosses = &sgtDataTables.ptMonPresetStats[9];
    EXPECT_EQ(MONPRESET_MONPLACE, ptBosses[0].nPlace);
    EXPECT_EQ(5, ptBosses[0].nIndex);
    EXPECT_EQ(MONPRESET_SUPERUNIQUE, ptBosses[1].nPlace);
    EXPECT_EQ(sgtDataTables.pwSuperUniqueLookup[SUPERUNIQUE_WARDEN_06], ptBosses[1].nIndex);
    EXPECT_EQ(MONPRESET_CLASS, ptBosses[2].nPlace);
    EXPECT_EQ(156, ptBosses[2].nIndex);
}

TEST_F(BundledMonsterTest, SkillModesPropertiesAndDisplayModes)
{
    // A mode code, a name that is no sequence, a sequence name, and no skill.
    const SMONSTERSTATS& tKestrel = *DataTablesGetMonStats(sClass("kestrel"));
    EXPECT_EQ(MONMODE_ATTACK1, tKestrel.nSkillMode[0]); // "A1"
    EXPECT_EQ(-1, tKestrel.wSkillSeq[0]);
    EXPECT_EQ(2, tKestrel.nSkillLevel[0]);
    EXPECT_EQ(0, tKestrel.nSkillMode[1]);
    EXPECT_EQ(-1, tKestrel.wSkillSeq[1]);
    SMONSTERSTATS tRow = tKestrel;
    tRow.nSkill[1] = 0;
    katest::LogCapture tLog;
    sDataTablesParseMonSkillMode("no such sequence", &tRow, 1, 0);
    EXPECT_EQ(MONMODE_SEQUENCE, tRow.nSkillMode[1]);
    EXPECT_EQ(-1, tRow.wSkillSeq[1]);
    EXPECT_EQ(1u, tLog.Count("no such sequence"));
    sDataTablesParseMonSkillMode("golem slam", &tRow, 1, 0);
    EXPECT_EQ(0, tRow.wSkillSeq[1]);
    tRow.nSkill[1] = -1;
    sDataTablesParseMonSkillMode("A1", &tRow, 1, 0);
    EXPECT_EQ(0, tRow.nSkillMode[1]);
    EXPECT_EQ(-1, tRow.wSkillSeq[1]);

    // "prop1 (N)" sits in the second difficulty's first slot, "chance2 (H)" in the third's second.
    const SMONPROPSTATS* ptProp = DataTablesGetRow(sgtDataTables.ptMonPropStats, sgtDataTables.nMonPropStats,
                                                   DataTablesGetMonStats(sClass("mud colossus"))->nMonProp);
    ASSERT_NE(nullptr, ptProp);
    const int nDefense = PaluFindLinkName(sgtDataTables.hPropertyStatsLink, "defense", 0);
    EXPECT_EQ(nDefense, ptProp->tProps[1][0].nProp);
    EXPECT_EQ(20, ptProp->tProps[1][0].nMin);
    EXPECT_EQ(40, ptProp->tProps[1][0].nMax);
    EXPECT_EQ(100, ptProp->nChance[1][0]);
    EXPECT_EQ(50, ptProp->nChance[2][1]);
    EXPECT_EQ(PaluFindLinkName(sgtDataTables.hPropertyStatsLink, "damage_reduction", 0),
              ptProp->tProps[0][1].nProp);
    EXPECT_EQ(-1, ptProp->tProps[0][2].nProp);

    const SMONSTERSTATS2& tMire = *DataTablesGetMonStats2ByClass(sClass("mire crawler"));
    EXPECT_EQ(1u, (tMire.dwModes >> MONMODE_RUN) & 1u);
    EXPECT_EQ(0u, (tMire.dwModes >> MONMODE_ATTACK1) & 1u);
    EXPECT_EQ(8, tMire.nDirections[MONMODE_WALK]);
    EXPECT_EQ(1u << MONMODE_ATTACK1, tMire.dwMoveModes);
    EXPECT_EQ(4, tMire.nUtrans[2]);
}

TEST(MonsterIndexes, CombinedIndexNumbersEveryPlaceable)
{
    sgtDataTables.nMonsterStats = 700;
    sgtDataTables.nSuperUniqueStats = 66;
    EXPECT_EQ(770, DataTablesGetCombinedMonsterIndex(MONPRESET_MONPLACE, 4));
    EXPECT_EQ(705, DataTablesGetCombinedMonsterIndex(MONPRESET_SUPERUNIQUE, 5));
    EXPECT_EQ(6, DataTablesGetCombinedMonsterIndex(MONPRESET_CLASS, 6));
    EXPECT_EQ(7, DataTablesGetCombinedMonsterIndex(9, 7));
    sgtDataTables.nMonsterStats = 0;
    sgtDataTables.nSuperUniqueStats = 0;
}

TEST(MonsterMulDivTest, LargeOperandsDoNotOverflow)
{
    struct SCASE
    {
        int32_t nA, nB, nC, nResult;
    };
    const SCASE kCases[] = {
        {7, 3, 0, 0},
        {-150, 10, 100, -15},
        {350, 20, 100, 70},
        {2000000, 3, 100, 60000},               // a large, c small: (a / c) x b
        {2000099, 3, 100, 60000},               // the remainder of a / c is lost
        {2000000, 1000, 1000000, 2000},         // a large, c large: 64-bit quotient
        {3, 200000, 100, 6000},                 // b large: (b / c) x a
        {0x100000, 0x10000, 0x1000, 0x1000000}, // both at their bounds: no 32-bit overflow
    };
    for (const SCASE& tCase : kCases)
    {
        EXPECT_EQ(tCase.nResult, MonsterMulDiv(tCase.nA, tCase.nB, tCase.nC))
            << tCase.nA << " " << tCase.nB << " " << tCase.nC;
    }
}

TEST_F(BundledMonsterTest, ScaledStatsFollowTheMaskOrder)
{
    const int nLurcher = sClass("pack lurcher");
    const int nCrawler = sClass("mire crawler");
    const SMONLEVELSTATS& tLevel3 = sgtDataTables.ptMonLevelStats[3];
    const SMONSTERSTATS& tWolf = *DataTablesGetMonStats(nLurcher);

    SMONSCALEDSTATS tOut{};
    ASSERT_EQ(1, DataTablesGetScaledMonStats(nLurcher, 1, 1, 3, MONSCALED_LIFE, &tOut));
    EXPECT_EQ(MonsterMulDiv(tLevel3.nPercent[MONLEVEL_HP][1][1], tWolf.nMaxHP[1], 100), tOut.nMaxHP);

    // 0x18: attack 2's to-hit is the last written.
    tOut = {};
    DataTablesGetScaledMonStats(nLurcher, 0, 0, 3, MONSCALED_ATTACK1 | MONSCALED_ATTACK2, &tOut);
    EXPECT_EQ(MonsterMulDiv(tLevel3.nPercent[MONLEVEL_TH][0][0], tWolf.nA2TH[0], 100), tOut.nToHit);
    EXPECT_EQ(MonsterMulDiv(tLevel3.nPercent[MONLEVEL_DM][0][0], tWolf.nA1MaxD[0], 100), tOut.nA1MaxD);

    // 0x1C0: element 3 is the last written; its duration is never scaled.
    const SMONSTERSTATS& tCrawler = *DataTablesGetMonStats(nCrawler);
    tOut = {};
    DataTablesGetScaledMonStats(nCrawler, 0, 7, 3, 0x40, &tOut);
    EXPECT_EQ(tCrawler.nElDur[0][2], tOut.nElDur); // difficulty 7 acts as 2
    EXPECT_EQ(MonsterMulDiv(tLevel3.nPercent[MONLEVEL_DM][0][2], tCrawler.nElMaxD[0][2], 100), tOut.nElMaxD);
    tOut = {};
    DataTablesGetScaledMonStats(nCrawler, 0, 0, 3, 0x1C0, &tOut);
    EXPECT_EQ(0, tOut.nElDur); // element 3 of the crawler is empty
    EXPECT_EQ(0, tOut.nElMaxD);

    // A class without ratio keeps its values; difficulty -3 acts as 0.
    const int nGolem = sClass("mud colossus");
    tOut = {};
    DataTablesGetScaledMonStats(nGolem, 1, -3, 5, MONSCALED_LIFE | MONSCALED_EXPERIENCE, &tOut);
    EXPECT_EQ(DataTablesGetMonStats(nGolem)->nMaxHP[0], tOut.nMaxHP);
    EXPECT_EQ(DataTablesGetMonStats(nGolem)->nExp[0], tOut.nExp);

    // Level beyond the table: the last row. Level -1 or a bad class: nothing written.
    SMONSCALEDSTATS tLast{};
    SMONSCALEDSTATS tFar{};
    DataTablesGetScaledMonStats(nLurcher, 0, 0, sgtDataTables.nMonLevelStats - 1, MONSCALED_DEFENSE, &tLast);
    DataTablesGetScaledMonStats(nLurcher, 0, 0, 5000, MONSCALED_DEFENSE, &tFar);
    EXPECT_EQ(tLast.nAC, tFar.nAC);
    SMONSCALEDSTATS tUntouched{};
    tUntouched.nAC = 99;
    EXPECT_EQ(0, DataTablesGetScaledMonStats(nLurcher, 0, 0, -1, MONSCALED_DEFENSE, &tUntouched));
    EXPECT_EQ(0, DataTablesGetScaledMonStats(-1, 0, 0, 1, MONSCALED_DEFENSE, &tUntouched));
    EXPECT_EQ(99, tUntouched.nAC);
    EXPECT_EQ(1, DataTablesGetScaledMonStats(nLurcher, 0, 0, 1, 0, &tUntouched));
    EXPECT_EQ(99, tUntouched.nAC);
}

TEST_F(BundledMonsterTest, TokenTablesJoinKindsAndModes)
{
    const STOKENDATATBLDESC* ptPlayers = DataTablesGetPlayerTokenDesc();
    ASSERT_EQ(27, ptPlayers->nTokenStats); // 7 classes, 20 modes
    EXPECT_EQ(ptPlayers->ptModeStats + PMODE_KNOCKBACK,
              DataTablesGetPlayerTokens(PMODE_KNOCKBACK, TOKEN_KIND_MODE));
    EXPECT_EQ(nullptr, DataTablesGetPlayerTokens(20, TOKEN_KIND_MODE));
    EXPECT_EQ(ptPlayers->ptTypeStats + 6, DataTablesGetPlayerTokens(6, TOKEN_KIND_TYPE));
    EXPECT_EQ(ptPlayers->ptModeStats, DataTablesGetPlayerTokens(7, TOKEN_KIND_TYPE));
    EXPECT_EQ(nullptr, DataTablesGetPlayerTokens(27, TOKEN_KIND_TYPE));
    EXPECT_EQ(nullptr, DataTablesGetPlayerTokens(0, 2));
    EXPECT_STREQ("Warrior", DataTablesGetPlayerTokens(4, TOKEN_KIND_TYPE)->szName);
    EXPECT_EQ(DataTablesGetMonsterTokens(4, 0), DataTablesGetMonsterTokens(4, 1));
    EXPECT_EQ(nullptr, DataTablesGetMonsterTokens(4, -1));
    EXPECT_EQ(16, DataTablesGetMonsterTokens(MONMODE_RUN, 1)->nDirections[MONMODE_RUN]); // RN_Dir of "Run"
    EXPECT_EQ(PaluMakeCode("S8"), DataTablesGetComponentToken(15)->dwToken);
    EXPECT_EQ(nullptr, DataTablesGetComponentToken(16));
    EXPECT_EQ(nullptr, DataTablesGetArmorToken(3));
    EXPECT_EQ(PaluMakeCode("hvy"), DataTablesGetArmorToken(2)->dwToken);
    EXPECT_EQ(nullptr, DataTablesGetObjectTokens(5, TOKEN_KIND_MODE + 1));
}

// Small tables of a test's own, translated in compile mode.
class MonsterTableFolderTest : public katest::TableFolderTest
{
protected:
    void SetUp() override
    {
        TableFolderTest::SetUp();
        DataTablesSetCompileMode(0);
    }
    void TearDown() override { DataTablesSetCompileMode(1); }
};

TEST_F(MonsterTableFolderTest, RatesAreCappedAndRunRulesSplitAtRow410)
{
    std::string sText = "Id\tBaseId\tVelocity\tRun\n";
    sText += "slow\t\t1\t1\n";
    sText += "fast\tslow\t30000\t30000\n"; // 256 x 30000 / 1 is capped
    sText += "late\tlater\t4\t4\n";        // its base comes after it
    for (int nRow = 3; nRow < 411; ++nRow)
    {
        sText += nRow == 409 ? "later\t\t2\t2\n" : "filler" + std::to_string(nRow) + "\t\t0\t0\n";
    }
    WriteTable("monstats", sText);
    DataTablesLoadMonStats(nullptr);
    ASSERT_EQ(411, sgtDataTables.nMonsterStats);
    const SMONSTERSTATS* ptRows = sgtDataTables.ptMonsterStats;
    EXPECT_EQ(32767, ptRows[1].wWalkRate);
    EXPECT_EQ(32767, ptRows[1].wRunRate);
    // Walk rates first: the run rate of row 2 halves its base's computed rate.
    EXPECT_EQ(512, ptRows[2].wWalkRate);
    EXPECT_EQ(128 * 4 / 2, ptRows[2].wRunRate);
    EXPECT_EQ(128, ptRows[409].wRunRate);
    EXPECT_EQ(256, ptRows[410].wRunRate); // no run animation: the default rate
    DataTablesFreeMonsterTables();
}

TEST_F(MonsterTableFolderTest, ChainLogsInCompileMode)
{
    WriteTable("monstats", "Id\tBaseId\tNextInClass\na\ta\ta\nb\ta\t\nc\tmissing\t\n");
    DataTablesLoadMonStats(nullptr);
    // Both rows walk the chain of a, which ends at a pointing to itself.
    EXPECT_EQ(2u, m_tLog.Count("BaseId/NextInClass chain -- monster 'a' (0) pointing to itself"));
    EXPECT_EQ(1u, m_tLog.Count("BaseId/NextInClass monster 'b' (1) not found in chain"));
    EXPECT_EQ(1, sgtDataTables.ptMonsterStats[1].nChainSize);
    EXPECT_EQ(0, sgtDataTables.ptMonsterStats[2].nChainSize);
    EXPECT_EQ(2, sgtDataTables.ptMonsterStats[2].nBaseId);
    DataTablesFreeMonsterTables();
}

TEST_F(MonsterTableFolderTest, UnsortedSequencesStayInsideTheirRecords)
{
    WriteTable("monseq", "sequence\tmode\tframe\nfirst\t\t0\nsecond\t\t1\nsecond\t\t2\nfirst\t\t3\n");
    DataTablesLoadMonSeqs(nullptr);
    ASSERT_EQ(2, sgtDataTables.nMonSeqRecords);
    EXPECT_EQ(2, DataTablesGetMonSequence(0)->nLength);
    EXPECT_EQ(2, DataTablesGetMonSequence(1)->nLength);
    EXPECT_EQ(&sgtDataTables.ptMonSeqStats[1], DataTablesGetMonSequence(1)->ptFrames);
    DataTablesFreeMonSeqs();
}

TEST_F(MonsterTableFolderTest, VariantCellsKeepTwelveCodesAndStopAtALongPiece)
{
    sgtDataTables.hCompCodeLink = PaluCreateLinkTable(__FILE__, __LINE__);
    for (const char* szCode : {"a", "b", "c"})
    {
        PaluAddLinkCode(sgtDataTables.hCompCodeLink, PaluMakeCode(szCode));
    }
    SMONSTERSTATS2 tRow{};
    sDataTablesParseCompVariants("a,b,c,a,b,c,a,b,c,a,b,c,a", &tRow, 0, 0);
    EXPECT_EQ(12, tRow.nVariantCount[0]);
    EXPECT_EQ(2, tRow.nVariants[0][11]); // the twelfth code, "c"
    sDataTablesParseCompVariants("a,toolong,b", &tRow, 1, 0);
    EXPECT_EQ(1, tRow.nVariantCount[1]);
    sDataTablesParseCompVariants("b,zz", &tRow, 2, 0);
    EXPECT_EQ(2, tRow.nVariantCount[2]);
    EXPECT_EQ(MONSTATS2_NO_VARIANT, tRow.nVariants[2][1]); // a code not in the list
    sDataTablesParseCompVariants("", &tRow, NUM_COMPONENTS - 1, 0);
    EXPECT_EQ((12 - 1) + (2 - 1), tRow.nExtraVariants);
    sDataTablesParseCompVariants("a", &tRow, NUM_COMPONENTS, 0); // outside: nothing happens
    PaluFreeLinkTable(sgtDataTables.hCompCodeLink);
    sgtDataTables.hCompCodeLink = nullptr;
}

TEST_F(MonsterTableFolderTest, MonsterTypeCyclesAreRefused)
{
    WriteTable("montype", "type\tequiv1\nnone\t\nloop\tloop\n");
    EXPECT_EXIT(DataTablesLoadMonTypes(nullptr), ::testing::ExitedWithCode(255), "form a cycle");
}

TEST_F(MonsterTableFolderTest, TypeMatrixWordsFollowTheTypeCount)
{
    for (const int nTypes : {0, 32, 33})
    {
        std::string sText = "type\n";
        for (int nType = 0; nType < nTypes; ++nType)
        {
            sText += "t" + std::to_string(nType) + "\n";
        }
        WriteTable("montype", sText);
        DataTablesLoadMonTypes(nullptr);
        EXPECT_EQ(nTypes == 33 ? 2 : nTypes == 0 ? 0 : 1, sgtDataTables.nMonTypeWords) << nTypes;
        DataTablesFreeMonTypes();
    }
}

} // namespace

} // namespace MonsterTablesTestLocal
