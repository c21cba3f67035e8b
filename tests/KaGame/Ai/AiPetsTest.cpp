// Summoned pets on their rows: charges and end frames, pets without owner,
// the familiar that spends its attacks and kills itself, the mimic that
// copies only its owner's class skills and never a summon of its own kind.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiRowFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiPetsTestLocal
{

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

// Two skills of the owner's class (0) that a pet can use from afar: no mana,
// no delay, a ranged missile kind, used in a mode the fixture class has.
class AiMimicTest : public AiPetsTest
{
protected:
    static constexpr int32_t kOwnerClass = 0;
    static constexpr int32_t kAiTypeMissile = 5;
    static constexpr int32_t kAiTypeMelee = 4;

    AiMimicTest()
    {
        int32_t nSkill = 1;
        for (auto& tRow : m_atSkills)
        {
            while (DataTablesGetSkillStats(nSkill) == nullptr)
            {
                ++nSkill;
            }
            tRow.emplace(const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(nSkill)));
            (*tRow)->nCharClass = kOwnerClass;
            (*tRow)->nAiType = kAiTypeMissile;
            (*tRow)->nMana = 0;
            (*tRow)->nLvlMana = 0;
            (*tRow)->nDelay = SKILL_FORMULA_NONE;
            (*tRow)->nSummon = -1;
            (*tRow)->nPetType = -1;
            (*tRow)->nRange = SKILLRANGE_RNG;
            (*tRow)->nMonAnim = MONMODE_SKILL1;
            ++nSkill;
        }
        SetAip({20, 30, 10, 0, 0, 0, 0, 0});
    }
    int32_t Skill(size_t nIndex) const { return (*m_atSkills[nIndex])->wSkillId; }
    SSKILLSTATS& Row(size_t nIndex) { return **m_atSkills[nIndex]; }
    // The owner's left and right skills.
    static void Hold(HUNIT hOwner, int32_t nLeft, int32_t nRight)
    {
        SkillsSetLevel(hOwner, nLeft, 1, 0, __FILE__, __LINE__);
        SkillsSetLevel(hOwner, nRight, 1, 0, __FILE__, __LINE__);
        SkillsSetLeftSkill(hOwner, nLeft, 0xFFFFFFFF);
        SkillsSetRightSkill(hOwner, nRight, 0xFFFFFFFF);
    }
    HUNIT Mimic(HUNIT hOwner)
    {
        HUNIT hPet = Pet(105, hOwner);
        SAIPARMS tParms{Ai(hPet), nullptr, 0, 0, &*m_tRow, &*m_tRow2};
        AIMimicInit(m_ptGame, hPet, &tParms);
        return hPet;
    }
    // The skills the mimic starts over some thinks against a target 5 away.
    std::set<int32_t> SkillsUsed(HUNIT hPet, HUNIT hTarget, int32_t nThinks)
    {
        std::set<int32_t> setUsed;
        for (int32_t i = 0; i < nThinks; ++i)
        {
            m_ptGame->dwFrame += 20;
            AIIdle(m_ptGame, hPet, 1);
            UnitSetUsedSkill(hPet, nullptr);
            SAIPARMS tParms{Ai(hPet), hTarget, 5, 0, &*m_tRow, &*m_tRow2};
            AIMimicThink(m_ptGame, hPet, &tParms);
            if (UnitGetUsedSkill(hPet) != nullptr)
            {
                setUsed.insert(SkillsGetType(UnitGetUsedSkill(hPet), __FILE__, __LINE__));
            }
        }
        return setUsed;
    }

    std::array<std::optional<katest::ScopedRow<SSKILLSTATS>>, 2> m_atSkills;
};

// Which owner skills a pet may copy: not another class's, not a summon of its
// own kind or of the kind of pet it is listed as; the situation decides the rest.
TEST_F(AiMimicTest, OnlyTheOwnersClassSkillsThatFitTheSituationAreUsable)
{
    HUNIT hOwner = PlayerAt(44, 40);
    HUNIT hTarget = MonsterAt(45, 40);
    HUNIT hPet = Mimic(hOwner);
    ASSERT_NE(DataTablesGetPetTypeStats(1), nullptr);
    PlayerPetsAddSummon(m_ptGame, hOwner, hPet, 1, 5);
    struct Case
    {
        const char* szWhat;
        int32_t nCharClass;
        int32_t nAiType;
        int32_t nSummon; // -2: the pet's own class
        int32_t nPetType;
        bool bTarget;
        BOOL bInRange;
        int32_t nReadyFrame; // relative to now
        BOOL bUsable;
    };
    const Case kCases[] = {
        {"own class, from afar", kOwnerClass, kAiTypeMissile, -1, -1, true, 0, 0, 1},
        {"another class", 1, kAiTypeMissile, -1, -1, true, 0, 0, 0},
        {"summons its own kind", kOwnerClass, kAiTypeMissile, -2, -1, true, 0, 0, 0},
        {"summons the pet type it is", kOwnerClass, kAiTypeMissile, 3, 1, true, 0, 0, 0},
        {"summons another pet type", kOwnerClass, kAiTypeMissile, 3, 2, true, 0, 0, 1},
        {"a missile in melee reach", kOwnerClass, kAiTypeMissile, -1, -1, true, 1, 0, 0},
        {"a blow in melee reach", kOwnerClass, kAiTypeMelee, -1, -1, true, 1, 0, 1},
        {"a blow from afar", kOwnerClass, kAiTypeMelee, -1, -1, true, 0, 0, 0},
        {"a missile without target", kOwnerClass, kAiTypeMissile, -1, -1, false, 0, 0, 0},
        {"before the ready frame", kOwnerClass, kAiTypeMissile, -1, -1, true, 0, 5, 0},
    };
    for (const Case& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        Row(0).nCharClass = static_cast<int8_t>(tCase.nCharClass);
        Row(0).nAiType = static_cast<uint8_t>(tCase.nAiType);
        Row(0).nSummon = static_cast<int16_t>(tCase.nSummon == -2 ? MONSTER_THRALL : tCase.nSummon);
        Row(0).nPetType = static_cast<int8_t>(tCase.nPetType);
        SkillsSetLevel(hPet, Skill(0), 1, 0, __FILE__, __LINE__);
        Ai(hPet)->nParam1 = Now() + tCase.nReadyFrame;
        SAIPARMS tParms{Ai(hPet), tCase.bTarget ? hTarget : nullptr, 1, tCase.bInRange, &*m_tRow, &*m_tRow2};
        EXPECT_EQ(AIMimicCanUseSkill(m_ptGame, hPet, hOwner,
                                     SkillsGetSkillByIdAndOwner(hPet, Skill(0), 0xFFFFFFFF), Skill(0),
                                     &tParms),
                  tCase.bUsable);
        EXPECT_EQ(AIPetMayUseSummonSkill(m_ptGame, hOwner, hPet, Skill(0)),
                  tCase.nSummon == -2 || tCase.nPetType == 1 ? 0 : 1);
    }
    EXPECT_EQ(AIPetMayUseSummonSkill(m_ptGame, hOwner, hPet, -1), 0);
}

// Over many thinks the mimic uses the copy it may use and never one of
// another class or one that summons its own kind.
TEST_F(AiMimicTest, TheMimicNeverUsesAForeignOrSelfSummoningSkill)
{
    HUNIT hOwner = PlayerAt(44, 40);
    HUNIT hTarget = MonsterAt(45, 40);
    HUNIT hPet = Mimic(hOwner);
    for (const bool bForeign : {true, false})
    {
        SCOPED_TRACE(bForeign ? "another class" : "summons its own kind");
        Row(1).nCharClass = static_cast<int8_t>(bForeign ? 1 : kOwnerClass);
        Row(1).nSummon = static_cast<int16_t>(bForeign ? -1 : MONSTER_THRALL);
        for (const bool bLeft : {true, false})
        {
            Hold(hOwner, bLeft ? Skill(1) : Skill(0), bLeft ? Skill(0) : Skill(1));
            const std::set<int32_t> setUsed = SkillsUsed(hPet, hTarget, 30);
            EXPECT_EQ(setUsed.count(Skill(1)), 0u);
            EXPECT_EQ(setUsed.count(Skill(0)), 1u);
        }
    }
    // Without an owner it waits long.
    AIRemoveFromOwner(hPet);
    AISetOwner(m_ptGame, hPet, 0xFFFF, UNIT_PLAYER, 0, 0);
    SAIPARMS tParms{Ai(hPet), hTarget, 5, 0, &*m_tRow, &*m_tRow2};
    AIMimicThink(m_ptGame, hPet, &tParms);
    EXPECT_EQ(Wait(hPet), 100);
}

} // namespace

} // namespace AiPetsTestLocal
