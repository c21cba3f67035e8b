// The warrior handlers: potions and treasure out of corpses, the stacking
// state of landed blows, the short state after a strike and the aura state
// a cry or a missile puts on a unit.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "SkillClassFixture.h"

namespace
{

constexpr int32_t kStackState = 103; // rising_fury
constexpr int32_t kSelfState = 112;  // stunguard
constexpr int32_t kAuraStat = 27;    // damage_percent
// SKILL_LEFT_AND_RIGHT: calc1 is lvl * 10

class SkillWarTest : public katest::SkillClassFixture
{
protected:
    SkillWarTest()
        : SkillClassFixture(SKILL_SCAVENGE_TONIC),
          m_tDisplay(const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL)))
    {
        m_tDisplay->dwFlags |= 1u << MONSTATS2FLAG_SOFT | 1u << MONSTATS2FLAG_CORPSESEL;
        Skill().nCalc[0] = Calc("100");
        m_ptGame->dwFrame = 500;
    }
    HUNIT Corpse()
    {
        HUNIT hCorpse = Foe(2, 0);
        UnitSetMode(hCorpse, MONMODE_DEAD);
        return hCorpse;
    }
    // The code of the one item that lies in the game after a drop, 0 for none.
    uint32_t DroppedCode(HUNIT hCorpse)
    {
        const uint32_t dwBefore = m_dwItems;
        uint32_t dwCode = 0;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_ITEM])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                if (m_tSeen.insert(UnitGetId(ptUnit)).second)
                {
                    dwCode = ITEMSGetCode(ptUnit);
                    ++m_dwItems;
                }
            }
        }
        (void)hCorpse;
        return m_dwItems - dwBefore == 1 ? dwCode : 0;
    }

    // The one monster that came into the game since the last call.
    HUNIT NewMonster()
    {
        HUNIT hNew = nullptr;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_MONSTER])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                if (m_tSeenMonsters.insert(ptUnit).second && ptUnit != m_hCaster)
                {
                    hNew = ptUnit;
                }
            }
        }
        return hNew;
    }

    katest::ScopedRow<SMONSTERSTATS2> m_tDisplay;
    std::set<HUNIT> m_tSeenMonsters;
    std::set<uint32_t> m_tSeen;
    uint32_t m_dwItems = 0;
};

// Potions by act and difficulty: act 1 on the hardest difficulty is row 10
// of the table; a draw below Param3 gives mana, below Param3 + Param4 a
// rejuvenation, so at 100 together never healing. A used corpse gives
// nothing more.
TEST_F(SkillWarTest, ACorpseGivesThePotionOfItsActAndDifficulty)
{
    struct Case
    {
        uint8_t bDifficulty;
        int32_t nMana;
        int32_t nRejuvenation;
        std::set<uint32_t> tCodes;
    };
    const Case atCases[] = {{2, 60, 40, {KaCode("mp5 "), KaCode("rvl ")}},
                            {0, 0, 0, {KaCode("hp2 ")}},
                            {1, 0, 100, {KaCode("rvl ")}}};
    for (const Case& tCase : atCases)
    {
        m_ptGame->bDifficulty = tCase.bDifficulty;
        Skill().nParam[2] = tCase.nMana;
        Skill().nParam[3] = tCase.nRejuvenation;
        std::set<uint32_t> tSeen;
        for (uint32_t dwSeed = 1; dwSeed <= 40; ++dwSeed)
        {
            const HUNIT hCorpse = Corpse();
            Use(1, hCorpse);
            Pin(dwSeed);
            ASSERT_EQ(sSrvDoFunc069(m_ptGame, m_hCaster, m_nSkill, 1), 1);
            const uint32_t dwCode = DroppedCode(hCorpse);
            ASSERT_NE(dwCode, 0u);
            tSeen.insert(dwCode);
            EXPECT_NE(StatsGetState(hCorpse, STATE_CORPSECLAIMED), 0);
            EXPECT_EQ(sSrvDoFunc069(m_ptGame, m_hCaster, m_nSkill, 1), 0) << "used already";
            EXPECT_EQ(sSrvStFunc33(m_ptGame, m_hCaster, m_nSkill, 1), 0);
        }
        EXPECT_EQ(tSeen, tCase.tCodes) << "difficulty " << int{tCase.bDifficulty};
    }
    m_ptGame->bDifficulty = 0;
}

// The treasure kind: the bands of Param2..Param4 after Param1, else 1; all
// four at 0 always give 1. The corpse is spent even when the chance fails.
TEST_F(SkillWarTest, TreasureKindsFollowTheBandsOfTheParams)
{
    for (int32_t& nParam : Skill().nParam)
    {
        nParam = 0;
    }
    for (int32_t nDraw = 0; nDraw < 100; ++nDraw)
    {
        ASSERT_EQ(SkillsTreasureKind(&Skill(), nDraw), 1);
    }
    Skill().nParam[0] = 10;
    Skill().nParam[1] = 20;
    Skill().nParam[2] = 30;
    Skill().nParam[3] = 40;
    for (const auto& [nDraw, nKind] : {std::pair{5, 1}, std::pair{10, 2}, std::pair{29, 2}, std::pair{30, 3},
                                       std::pair{59, 3}, std::pair{60, 4}, std::pair{99, 4}})
    {
        EXPECT_EQ(SkillsTreasureKind(&Skill(), nDraw), nKind) << nDraw;
    }
    Skill().nCalc[0] = Calc("0");
    const HUNIT hCorpse = Corpse();
    Use(1, hCorpse);
    EXPECT_EQ(sSrvStFunc34(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(sSrvDoFunc072(m_ptGame, m_hCaster, m_nSkill, 1), 0) << "the chance failed";
    EXPECT_NE(StatsGetState(hCorpse, STATE_CORPSECLAIMED), 0);
    Skill().nCalc[0] = Calc("100");
    EXPECT_EQ(sSrvDoFunc072(m_ptGame, m_hCaster, m_nSkill, 1), 0) << "used already";
}

// The stacking state: only after a landed blow; one stack more per blow up
// to the skill level, its stats those of the stack count; the end is
// renewed each time.
TEST_F(SkillWarTest, AStackingStateCountsLandedBlowsUpToTheLevel)
{
    Skill().nAuraState = kStackState;
    Skill().nAuraStat[0] = kAuraStat;
    Skill().nAuraStatCalc[0] = Row(SKILL_LEFT_AND_RIGHT)->nCalc[0];
    Skill().nAuraLenCalc = Calc("50");
    const HSKILL hSkill = Use(3);
    SkillsSetValueA(hSkill, 0);
    EXPECT_EQ(SkillsAddStackingState(m_ptGame, m_hCaster, m_nSkill, 3), 0) << "the last blow missed";
    EXPECT_EQ(StatsGetListByState(m_hCaster, kStackState), nullptr);
    SkillsSetValueA(hSkill, 1);
    for (const int32_t nStacks : {1, 2, 3, 3})
    {
        m_ptGame->dwFrame += 5;
        EXPECT_EQ(SkillsAddStackingState(m_ptGame, m_hCaster, m_nSkill, 3), 1);
        SSTATLIST* ptList = StatsGetListByState(m_hCaster, kStackState);
        ASSERT_NE(ptList, nullptr);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_STATE_STACK_COUNT, 0), nStacks);
        EXPECT_EQ(StatsGetListStat(ptList, kAuraStat, 0), 10 * nStacks);
        EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 50);
        EXPECT_NE(StatsGetState(m_hCaster, kStackState), 0);
    }
}

// The state after a strike lasts calc2 frames, 10 when calc2 is not above 0.
TEST_F(SkillWarTest, TheStateAfterAStrikeLastsAtLeastTenFrames)
{
    Skill().nAuraState = kSelfState;
    Skill().nAuraStat[0] = kAuraStat;
    Skill().nAuraStatCalc[0] = Calc("7");
    const HUNIT hFoe = Foe(1, 0);
    for (const auto& [szLength, nFrames] : {std::pair{"0", 10}, std::pair{"-3", 10}, std::pair{"25", 25}})
    {
        Skill().nCalc[1] = Calc(szLength);
        Use(1, hFoe);
        EXPECT_EQ(sSrvStFunc39(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        SSTATLIST* ptList = StatsGetListByState(m_hCaster, kSelfState);
        ASSERT_NE(ptList, nullptr);
        EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + nFrames)
            << szLength;
        EXPECT_EQ(StatsGetListStat(ptList, kAuraStat, 0), 7);
        EXPECT_NE(SUnitDmgFindQueuedHit(m_hCaster, hFoe), nullptr);
        SUnitDmgRemoveQueuedHit(m_ptGame, m_hCaster, hFoe);
    }
    UnitSetTargetUnit(m_hCaster, nullptr);
    EXPECT_EQ(sSrvStFunc39(m_ptGame, m_hCaster, m_nSkill, 1), 0);
}

// The aura state: the caster's aura stats on the unit for `auralencalc`
// frames, with its end on the wheel; without a valid state nothing.
TEST_F(SkillWarTest, AnAuraStateCarriesTheCastersStatsForItsLength)
{
    Skill().nAuraState = kSelfState;
    Skill().nAuraStat[0] = kAuraStat;
    Skill().nAuraStatCalc[0] = Row(SKILL_LEFT_AND_RIGHT)->nCalc[0];
    Skill().nAuraLenCalc = Calc("30");
    const HUNIT hAlly = Foe(3, 3);
    Use(2);
    EXPECT_EQ(SkillsApplyAuraState(m_ptGame, hAlly, m_hCaster, m_nSkill, 2), 1);
    SSTATLIST* ptList = StatsGetListByState(hAlly, kSelfState);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListStat(ptList, kAuraStat, 0), 20);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 30);
    EXPECT_NE(StatsGetState(hAlly, kSelfState), 0);
    bool bEnd = false;
    for (const katest::UnitEvent& tEvent : Events(hAlly, {12}))
    {
        bEnd |= tEvent.nFrame == static_cast<int32_t>(m_ptGame->dwFrame) + 30;
    }
    EXPECT_TRUE(bEnd);
    m_ptGame->dwFrame += 10;
    EXPECT_EQ(SkillsApplyAuraState(m_ptGame, hAlly, m_hCaster, m_nSkill, 2), 1);
    EXPECT_EQ(StatsGetListByState(hAlly, kSelfState), ptList) << "the list is taken again";
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(m_ptGame->dwFrame) + 30);
    Skill().nAuraState = -1;
    EXPECT_EQ(SkillsApplyAuraState(m_ptGame, hAlly, m_hCaster, m_nSkill, 2), 0);
}

// A corpse bursts with the missile of its size, and is spent.
TEST_F(SkillWarTest, ACorpseBurstsByItsSize)
{
    Skill().nSrvMissileA = 6;
    Skill().nSrvMissileB = 7;
    Skill().nSrvMissileC = 8;
    constexpr uint32_t kSmall = 1u << MONSTATS2FLAG_SMALL;
    constexpr uint32_t kLarge = 1u << MONSTATS2FLAG_LARGE;
    for (const auto& [dwSize, nMissile] : {std::pair{0u, 6}, std::pair{kSmall, 7}, std::pair{kLarge, 8}})
    {
        m_tDisplay->dwFlags = (m_tDisplay->dwFlags & ~(kSmall | kLarge)) | dwSize;
        const HUNIT hCorpse = Corpse();
        Use(1, hCorpse);
        EXPECT_EQ(sSrvStFunc33(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_EQ(sSrvDoFunc075(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        const std::vector<HUNIT> vMade = MissilesOf(-1);
        ASSERT_EQ(vMade.size(), 1u);
        EXPECT_EQ(UnitGetClass(vMade[0]), nMissile);
        EXPECT_EQ(UnitGetPosX(vMade[0]), UnitGetPosX(hCorpse));
        EXPECT_NE(StatsGetState(hCorpse, STATE_CORPSECLAIMED), 0);
        EXPECT_NE(StatsGetState(hCorpse, STATE_EXPLODED), 0);
        EXPECT_EQ(sSrvStFunc33(m_ptGame, m_hCaster, m_nSkill, 1), 0) << "spent";
        MissileFreeAll(m_ptGame);
    }
}

// The two summons: DO114's pet is levelled by calc2 and not selectable, DO115's
// guardian comes in mode 8 with state 150 at level calc2.
TEST_F(SkillWarTest, TwoSummonsLevelTheirPetsByCalc2)
{
    // SKILL_KESTREL_BOND: calc2: lvl
    // SKILL_WISP_KEEPER: calc2: lvl + 2
    PathSetTargetPos(m_hCaster->hPath, m_nX + 4, m_nY + 4); // summons come at the aim point
    SkillsSetLevel(m_hCaster, SKILL_KESTREL_BOND, 4, 0, __FILE__, __LINE__);
    SkillsSetLevel(m_hCaster, SKILL_WISP_KEEPER, 3, 0, __FILE__, __LINE__);
    const size_t nBefore = m_tSeenMonsters.size();
    ASSERT_EQ(sSrvDoFunc114(m_ptGame, m_hCaster, SKILL_KESTREL_BOND, 4), 1);
    const HUNIT hHawk = NewMonster();
    ASSERT_NE(hHawk, nullptr);
    EXPECT_EQ(StatsGetUnitStat(hHawk, STAT_LEVEL, 0), 4);
    EXPECT_EQ(hHawk->dwFlags & 0x4, 0u);
    EXPECT_EQ(StatsGetUnitStat(hHawk, STAT_LIFE_REGEN_PER_FRAME, 0), 0);
    ASSERT_EQ(sSrvDoFunc115(m_ptGame, m_hCaster, SKILL_WISP_KEEPER, 3), 1);
    const HUNIT hGuardian = NewMonster();
    ASSERT_NE(hGuardian, nullptr);
    EXPECT_EQ(StatsGetUnitStat(hGuardian, STAT_LEVEL, 0), 5);
    EXPECT_NE(StatsGetState(hGuardian, STATE_CONJURED), 0);
    EXPECT_NE(m_hCaster->dwFlags & 0x40, 0u);
    EXPECT_EQ(m_tSeenMonsters.size(), nBefore + 2);
}

// A taunt curses a monster into coming for the taunter; a player's pet is
// never taunted.
TEST_F(SkillWarTest, ATauntTakesAMonsterButNoPlayersPet)
{
    katest::ScopedRow<SMONSTERSTATS> tClass(
        const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    tClass->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI; // its AI may be turned
    Skill().nAuraTargetState = STATE_TAUNTED;
    Skill().nAuraStat[0] = kAuraStat;
    Skill().nAuraStatCalc[0] = Calc("-5");
    Skill().nAuraLenCalc = Calc("100");
    const HUNIT hPet = Foe(2, 0);
    AISetOwner(m_ptGame, hPet, UnitGetId(m_hCaster), UNIT_PLAYER, 0, 0);
    Use(1, hPet);
    EXPECT_EQ(sSrvDoFunc071(m_ptGame, m_hCaster, m_nSkill, 1), 0) << "only a player's pet around";
    EXPECT_EQ(StatsGetState(hPet, STATE_TAUNTED), 0);
    const HUNIT hFoe = Foe(-3, 0);
    EXPECT_EQ(sSrvDoFunc071(m_ptGame, m_hCaster, m_nSkill, 1), 1) << "the nearest other monster";
    EXPECT_NE(StatsGetState(hFoe, STATE_TAUNTED), 0);
    EXPECT_EQ(SUnitGetPathTarget(m_ptGame, m_hCaster), hFoe);
    EXPECT_EQ(StatsGetState(hPet, STATE_TAUNTED), 0);
}

} // namespace
