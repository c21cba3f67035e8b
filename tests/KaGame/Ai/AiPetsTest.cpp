// Summoned pets on their rows: charges and end frames, pets without owner,
// the familiar that spends its attacks and kills itself.
#include <gtest/gtest.h>

#include "KaCommon/SKILLS/Skills.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

namespace
{

class AiPetsTest : public katest::AiRowFixture
{
protected:
    HUNIT Pet(int32_t nRow, HUNIT hOwner)
    {
        HUNIT hPet = Thinker(nRow, 40, 40);
        if (hOwner != nullptr)
        {
            AISetOwner(m_ptGame, hPet, UnitGetId(hOwner), UnitGetType(hOwner), 0, 0);
        }
        return hPet;
    }
    static bool Dying(HUNIT hUnit)
    {
        return UnitGetMode(hUnit) == MONMODE_DEATH || UnitGetMode(hUnit) == MONMODE_DEAD ||
               SUnitIsDead(hUnit);
    }
};

// Pets that cannot go on die at their think; those without an owner wait.
TEST_F(AiPetsTest, PetsWithoutOwnerOrSkillDieOrWait)
{
    struct Case
    {
        int32_t nRow;
        bool bOwner;
        int32_t nWait; // kNoThink: it dies
    };
    const Case kCases[] = {
        {101, false, kNoThink}, // a charged pet needs its owner
        {101, true, kNoThink},  // and its skill
        {104, true, kNoThink},  // a corpse shooter without its skill
        {102, true, kNoThink},  // a shuttle without its skill
        {103, false, 10},       {111, false, 25}, {110, false, 25}, {112, false, 10}, {109, false, 10},
    };
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << "row " << tCase.nRow << (tCase.bOwner ? " with owner" : ""));
        HUNIT hOwner = tCase.bOwner ? PlayerAt(60, 60) : nullptr;
        HUNIT hPet = Pet(tCase.nRow, hOwner);
        Think(hPet);
        if (tCase.nWait == kNoThink)
        {
            EXPECT_TRUE(Dying(hPet));
        }
        else
        {
            EXPECT_FALSE(Dying(hPet));
            EXPECT_EQ(Wait(hPet), tCase.nWait);
        }
    }
}

// A familiar whose skill column is empty has 3 attacks, then kills itself.
TEST_F(AiPetsTest, AFamiliarAttacksThreeTimesThenKillsItself)
{
    SetAip({20, 2, 1, 100, 50, 0, 0, 0});
    HUNIT hOwner = PlayerAt(40, 44);
    HUNIT hTarget = MonsterAt(41, 40);
    SUnitSetAlignment(hTarget, 2, 0);
    HUNIT hPet = Pet(107, hOwner);
    SUnitSetAlignment(hPet, 2, 0);
    int32_t nAttacks = 0;
    for (int32_t i = 0; i < 60 && !SUnitIsDead(hPet); ++i)
    {
        m_ptGame->dwFrame += 20;
        AIIdle(m_ptGame, hPet, 1);
        EventRemoveUnitEvents(m_ptGame, hPet, UNIT_EVENT_AI, 0);
        SAIPARMS tParms{Ai(hPet), hTarget, 1, 1, &*m_tRow, &*m_tRow2};
        AIFamiliarThink(m_ptGame, hPet, &tParms);
        nAttacks += UnitGetMode(hPet) == MONMODE_ATTACK1 ? 1 : 0;
    }
    EXPECT_EQ(nAttacks, 3);
    EXPECT_TRUE(SUnitIsDead(hPet));
}

// A companion 60 from its owner casts its teleport skill (the second column
// for classes other than the first companion) at the owner's position.
TEST_F(AiPetsTest, AFarCompanionTeleportsToItsOwner)
{
    GiveSkills({{1, MONMODE_SKILL2}, {2, MONMODE_SKILL1}});
    SetAip({10, 20, 30, 24, 40, 0, 0, 0});
    HUNIT hOwner = PlayerAt(110, 40);
    HUNIT hPet = Pet(108, hOwner);
    SkillsSetLevel(hPet, m_tRow->nSkill[1], 1, 0, __FILE__, __LINE__);
    ASSERT_GT(UnitGetDistanceToUnit(hOwner, hPet), 50);
    Think(hPet);
    EXPECT_EQ(UnitGetMode(hPet), MONMODE_SKILL1);
    EXPECT_EQ(Ai(hPet)->nParam3, static_cast<int32_t>(UnitGetId(hOwner)));
    EXPECT_NE(Wait(hPet), kNoThink);
}

} // namespace
