// Skill-choosing pets: the bounded candidate list, what the search around a
// pet counts, where a pet may use a skill, the class skills a summoned pet
// learns and the crowd it always escapes.
#include <gtest/gtest.h>

#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiSkillPetTestLocal
{

namespace
{

constexpr int32_t kGood = 2;

class AiSkillPetTest : public katest::AiRowFixture
{
protected:
    HUNIT Pet(int32_t nRow, HUNIT hOwner, int32_t nDX = 40, int32_t nDY = 40)
    {
        HUNIT hPet = Thinker(nRow, nDX, nDY);
        SUnitSetAlignment(hPet, kGood, 0);
        AISetOwner(m_ptGame, hPet, UnitGetId(hOwner), UnitGetType(hOwner), 0, 0);
        return hPet;
    }
    static int32_t Level(HUNIT hUnit, int32_t nSkill)
    {
        HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkill, 0xFFFFFFFF);
        return hSkill != nullptr ? SkillsGetLevel(hUnit, hSkill, 0) : 0;
    }
};

// 60 records with rising scores fill the list to its 47 places; the later
// ones take the last place, so the scores still rise and nothing is written
// past the end. A record that does not beat the last is dropped.
TEST(AiSkillCandidatesTest, TheListStopsAtItsSizeAndKeepsRising)
{
    SAISKILLCANDIDATES tList{};
    for (int32_t i = 0; i < 60; ++i)
    {
        AISkillCandidatesAppend(&tList, {nullptr, i, i * 3, 0, 0});
        ASSERT_LE(tList.nCount, AI_SKILL_CANDIDATES);
    }
    EXPECT_EQ(tList.nCount, AI_SKILL_CANDIDATES);
    EXPECT_EQ(tList.atRecords[AI_SKILL_CANDIDATES - 1].nSkill, 59);
    EXPECT_EQ(tList.atRecords[AI_SKILL_CANDIDATES - 2].nSkill, AI_SKILL_CANDIDATES - 2);
    for (int32_t i = 1; i < tList.nCount; ++i)
    {
        EXPECT_GT(tList.atRecords[i].nScore, tList.atRecords[i - 1].nScore);
    }
    AISkillCandidatesAppend(&tList, {nullptr, 99, 59 * 3, 0, 0});
    EXPECT_EQ(tList.atRecords[AI_SKILL_CANDIDATES - 1].nSkill, 59);

    SAISKILLCANDIDATES tShort{};
    for (const int32_t nScore : {5, 3, 5, 8})
    {
        AISkillCandidatesAppend(&tShort, {nullptr, nScore, nScore, 0, 0});
    }
    EXPECT_EQ(tShort.nCount, 2);
    EXPECT_EQ(tShort.atRecords[1].nScore, 8);
}

// The search counts enemies near the pet and near its owner, keeps the
// nearest of each, and counts allied traps without counting them as enemies.
TEST_F(AiSkillPetTest, TheSearchCountsEnemiesAroundPetAndOwnerAndAlliedTraps)
{
    HUNIT hOwner = PlayerAt(80, 40);
    HUNIT hPet = Pet(106, hOwner);
    HUNIT hClose = MonsterAt(45, 40);   // 25 from the pet
    HUNIT hMiddle = MonsterAt(40, 48);  // 64
    HUNIT hFar = MonsterAt(40, 70);     // 900: in reach only
    HUNIT hByOwner = MonsterAt(82, 40); // by the owner, out of the pet's reach
    HUNIT hFriend = MonsterAt(42, 40);  // on the pet's side
    SUnitSetAlignment(hFriend, kGood, 0);
    SAISKILLPETSEARCH tSearch{hOwner, nullptr, AI_NO_DISTANCE, 0, nullptr, AI_NO_DISTANCE, 0, 0, 0, nullptr};
    for (HUNIT hOther : {hClose, hMiddle, hFar, hByOwner, hFriend, hPet, static_cast<HUNIT>(nullptr)})
    {
        EXPECT_EQ(AISkillPetSearchCallback(m_ptGame, hPet, hOther, &tSearch), nullptr);
    }
    EXPECT_EQ(tSearch.hNearest, hClose);
    EXPECT_EQ(tSearch.nNearestDist2, 25);
    EXPECT_EQ(tSearch.nNearCount, 2);
    EXPECT_EQ(tSearch.nReachCount, 3);
    EXPECT_EQ(tSearch.hNearestToOwner, hByOwner);
    EXPECT_EQ(tSearch.nNearOwnerCount, 1);
    EXPECT_EQ(tSearch.nTrapCount, 0);
    EXPECT_EQ(tSearch.hPriority, nullptr);
    for (const int32_t nBase : {410, 414, 416})
    {
        m_tRow->nBaseId = static_cast<int16_t>(nBase);
        AISkillPetSearchCallback(m_ptGame, hPet, hFriend, &tSearch);
    }
    EXPECT_EQ(tSearch.nTrapCount, 2);
}

// A pet never uses a skill at its owner or at itself, nor one it lacks; a
// blow out of reach runs at the target, a missile is cast.
TEST_F(AiSkillPetTest, APetUsesItsSkillsOnlyAtOthers)
{
    GiveSkills({{1, MONMODE_SKILL1}, {2, MONMODE_SKILL1}});
    const int32_t nMissile = m_tRow->nSkill[0];
    const int32_t nBlow = m_tRow->nSkill[1];
    katest::ScopedRow<SSKILLSTATS> tMissile(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(nMissile)));
    katest::ScopedRow<SSKILLSTATS> tBlow(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(nBlow)));
    tMissile->nRange = SKILLRANGE_RNG;
    tMissile->nMonAnim = MONMODE_SKILL1;
    tBlow->nRange = SKILLRANGE_H2H;
    HUNIT hOwner = PlayerAt(46, 40);
    HUNIT hPet = Pet(106, hOwner);
    HUNIT hTarget = MonsterAt(40, 50);
    SkillsSetLevel(hPet, nMissile, 1, 0, __FILE__, __LINE__);
    SkillsSetLevel(hPet, nBlow, 1, 0, __FILE__, __LINE__);
    struct Case
    {
        const char* szWhat;
        int32_t nSkill;
        HUNIT hAt;
        BOOL bActs;
        int32_t eMode;
    };
    const Case kCases[] = {
        {"at its owner", nMissile, hOwner, 0, MONMODE_NEUTRAL},
        {"at itself", nMissile, hPet, 0, MONMODE_NEUTRAL},
        {"a skill it lacks", nMissile + 1000, hTarget, 0, MONMODE_NEUTRAL},
        {"a blow out of reach", nBlow, hTarget, 1, MONMODE_RUN},
        {"a missile", nMissile, hTarget, 1, MONMODE_SKILL1},
    };
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        AIIdle(m_ptGame, hPet, 1);
        EXPECT_EQ(AIPetUseSkillAt(m_ptGame, hOwner, hPet, tCase.nSkill, 0, tCase.hAt, 0, 0) != 0,
                  tCase.bActs != 0);
        EXPECT_EQ(UnitGetMode(hPet), tCase.eMode);
    }
}

// A pet of row 106 learns its owner's class skills at about half his level
// (at least 1) with the plain attack as both active skills; row 143 learns none.
TEST_F(AiSkillPetTest, ASummonedPetLearnsItsOwnersClassSkills)
{
    SetAip({0, 0, 0, 0, 0, 0, 0, -1});
    HUNIT hOwner = PlayerAt(46, 40);
    ASSERT_GT(SkillsGetClassSkillCount(0), 1);
    const int32_t nTrained = SkillsGetClassSkill(0, 0);
    const int32_t nUntrained = SkillsGetClassSkill(0, 1);
    SkillsSetLevel(hOwner, nTrained, 10, 0, __FILE__, __LINE__);
    for (const int32_t nRow : {106, 143})
    {
        SCOPED_TRACE(testing::Message() << "row " << nRow);
        HUNIT hPet = Pet(nRow, hOwner);
        AISetState(m_ptGame, hPet, Ai(hPet), 0);
        EXPECT_EQ(Ai(hPet)->nParam3, 1);
        EXPECT_EQ(Level(hPet, nTrained), nRow == 106 ? 5 : 0);
        EXPECT_EQ(Level(hPet, nUntrained), nRow == 106 ? 1 : 0);
        ASSERT_NE(UnitGetLeftSkill(hPet), nullptr);
        EXPECT_EQ(SkillsGetType(UnitGetLeftSkill(hPet), __FILE__, __LINE__), 0);
        EXPECT_EQ(SkillsGetType(UnitGetRightSkill(hPet), __FILE__, __LINE__), 0);
    }
}

// A streamed skill is used again at each think while the pet has someone to
// hit, counting its repeats down; without a target the stream ends.
TEST_F(AiSkillPetTest, AStreamedSkillRepeatsWhileThereIsATarget)
{
    GiveSkills({{1, MONMODE_SKILL1}});
    const int32_t nStream = m_tRow->nSkill[0];
    katest::ScopedRow<SSKILLSTATS> tStream(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(nStream)));
    tStream->nRange = SKILLRANGE_RNG;
    tStream->nMonAnim = MONMODE_SKILL1;
    SetAip({20, 30, 10, 0, 0, 0, 0, -1});
    m_tRow->nAiParam[1][NUM_DIFFICULTIES - 1] = 40;
    HUNIT hOwner = PlayerAt(40, 50);
    HUNIT hPet = Pet(106, hOwner);
    HUNIT hTarget = MonsterAt(48, 40);
    SkillsSetLevel(hPet, nStream, 1, 0, __FILE__, __LINE__);
    Ai(hPet)->nParam1 = 3;
    Ai(hPet)->nParam2 = nStream;
    for (int32_t nLeft = 2; nLeft >= 0; --nLeft)
    {
        SCOPED_TRACE(testing::Message() << nLeft << " left");
        AIIdle(m_ptGame, hPet, 1);
        UnitSetUsedSkill(hPet, nullptr);
        SAIPARMS tParms{Ai(hPet), hTarget, 8, 0, &*m_tRow, &*m_tRow2};
        AISkillPetThink(m_ptGame, hPet, &tParms);
        ASSERT_NE(UnitGetUsedSkill(hPet), nullptr);
        EXPECT_EQ(SkillsGetType(UnitGetUsedSkill(hPet), __FILE__, __LINE__), nStream);
        EXPECT_EQ(Ai(hPet)->nParam1, nLeft);
    }
    Ai(hPet)->nParam1 = 2;
    AIIdle(m_ptGame, hPet, 1);
    SAIPARMS tParms{Ai(hPet), nullptr, AI_NO_DISTANCE, 0, &*m_tRow, &*m_tRow2};
    AISkillPetThink(m_ptGame, hPet, &tParms);
    EXPECT_EQ(Ai(hPet)->nParam1, 0);
    EXPECT_EQ(Ai(hPet)->nParam2, 0);
}

// Sixteen enemies pressing on the pet: whatever the draw, it runs back to its
// owner instead of fighting.
TEST_F(AiSkillPetTest, APetInADeepCrowdAlwaysRunsToItsOwner)
{
    SetAip({20, 30, 10, 0, 0, 0, 0, -1});
    m_tRow->nAiParam[0][NUM_DIFFICULTIES - 1] = 0;
    m_tRow->nAiParam[1][NUM_DIFFICULTIES - 1] = 40; // the owner is within its leash
    HUNIT hOwner = PlayerAt(40, 60);
    std::vector<HUNIT> vCrowd;
    for (int32_t nY = 0; nY < 4; ++nY)
    {
        for (int32_t nX = 0; nX < 4; ++nX)
        {
            vCrowd.push_back(MonsterAt(34 + 4 * nX, 34 + 4 * nY));
            SUnitSetAlignment(vCrowd.back(), 0, 0);
        }
    }
    for (uint32_t dwSeed = 1; dwSeed <= 8; ++dwSeed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << dwSeed);
        HUNIT hPet = Pet(106, hOwner, 40, 40);
        hPet->tSeed = {dwSeed * 7919, dwSeed};
        AIIdle(m_ptGame, hPet, 1);
        SAIPARMS tParms{Ai(hPet), vCrowd[0], 8, 0, &*m_tRow, &*m_tRow2};
        AISkillPetThink(m_ptGame, hPet, &tParms);
        EXPECT_EQ(UnitGetMode(hPet), MONMODE_RUN);
        SUnitFreeUnit(m_ptGame, hPet);
    }
}

} // namespace

} // namespace AiSkillPetTestLocal
