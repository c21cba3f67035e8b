// The summoning handlers end to end: the pets they make through the summon
// service are levelled, set up, owned and kept under their maximum.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "SkillsFixture.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillWlkSummonTestLocal
{

namespace
{

using katest::ScopedRow;

// SKILL_GRAVE_CALL: DO31, class 363
// SKILL_MUD_HULK: DO56, pet type golem, at most one
// SKILL_VEIN_HULK: DO56, the same pet type
// SKILL_ANVIL_HULK: DO57, the item golem
constexpr int32_t kGolemPetType = 3;
constexpr uint32_t kSummonedFlag = 0x80000000u;

class SkillWlkSummonTest : public katest::SkillsFixture
{
protected:
    SkillWlkSummonTest()
        : m_tClass(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL))),
          m_tDisplay(const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL)))
    {
    }

    // A caster of the level aiming at a free point in the middle of room 0.
    HUNIT Caster(int32_t nLevel)
    {
        HUNIT hCaster = Player();
        StatsSetUnitStat(hCaster, STAT_LEVEL, nLevel, 0);
        PathSetTargetPos(hCaster->hPath, PointX(), PointY());
        return hCaster;
    }
    int32_t PointX() const { return Room()->tCoords.nX + 20; }
    int32_t PointY() const { return Room()->tCoords.nY + 20; }

    HUNIT Corpse()
    {
        m_tDisplay->dwFlags |= 1u << MONSTATS2FLAG_CORPSESEL;
        return Place(UNIT_MONSTER, MONSTER_THRALL, 0, MONMODE_DEAD);
    }

    // The living monsters of the class, in the order of the game's lists.
    std::vector<HUNIT> Living(int32_t nClass) const
    {
        std::vector<HUNIT> vUnits;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_MONSTER])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                if (UnitGetClass(ptUnit) == nClass && !SUnitIsDead(ptUnit))
                {
                    vUnits.push_back(ptUnit);
                }
            }
        }
        return vUnits;
    }
    static int32_t Stat(HUNIT hUnit, int32_t nStat) { return StatsGetUnitStat(hUnit, nStat, 0); }
    int32_t PetMax(HUNIT hCaster, int32_t nSkill, int32_t nLevel) const
    {
        return SkillsEvalCalc(hCaster, Row(nSkill)->nPetMax, nSkill, nLevel);
    }

    ScopedRow<SMONSTERSTATS> m_tClass;
    ScopedRow<SMONSTERSTATS2> m_tDisplay;
};

// Each golem skill summons its class at the aim point; the owner keeps one
// golem: a second one (of either skill) releases the first. The pet is
// levelled from its owner and owned by it.
TEST_F(SkillWlkSummonTest, AGolemIsLevelledOwnedAndKeptAlone)
{
    HUNIT hCaster = Caster(20);
    ASSERT_EQ(PetMax(hCaster, SKILL_MUD_HULK, 5), 1);
    std::vector<HUNIT> vGolems;
    for (const int32_t nSkill : {SKILL_MUD_HULK, SKILL_MUD_HULK, SKILL_VEIN_HULK})
    {
        SCOPED_TRACE(nSkill);
        const int32_t nClass = Row(nSkill)->nSummon;
        const size_t nBefore = Living(nClass).size();
        ASSERT_EQ(sSrvDoFunc056(m_ptGame, hCaster, nSkill, 5), 1);
        const std::vector<HUNIT> vNow = Living(nClass);
        ASSERT_GE(vNow.size(), 1u);
        HUNIT hGolem = PlayerPetsGetFirstOfType(m_ptGame, hCaster, kGolemPetType, 0);
        ASSERT_NE(hGolem, nullptr);
        EXPECT_EQ(UnitGetClass(hGolem), nClass);
        EXPECT_EQ(Stat(hGolem, STAT_LEVEL), 20) << "5 + 20 * 3 / 4, at most the owner's 20";
        EXPECT_EQ(AIGetOwner(hGolem), hCaster);
        EXPECT_NE(hGolem->dwFlags & kSummonedFlag, 0u);
        EXPECT_LE(PathDistanceSquared(UnitGetPosX(hGolem), UnitGetPosY(hGolem), PointX(), PointY()), 9 * 9);
        for (HUNIT hOld : vGolems)
        {
            EXPECT_TRUE(SUnitIsDead(hOld) ||
                        SUnitFindUnit(m_ptGame, UNIT_MONSTER, UnitGetId(hOld)) == nullptr)
                << "the earlier golem is released";
        }
        EXPECT_LE(vNow.size(), nBefore + 1);
        vGolems.push_back(hGolem);
    }
    EXPECT_EQ(PlayerPetsCount(hCaster), 1);
}

// A raise uses the corpse up and stands the thrall on its spot; raising more
// than the skill's maximum releases the oldest.
TEST_F(SkillWlkSummonTest, ARaisedThrallTakesTheCorpsesPlaceUnderTheMaximum)
{
    constexpr int32_t kLevel = 1;
    HUNIT hCaster = Caster(10);
    const int32_t nMax = PetMax(hCaster, SKILL_GRAVE_CALL, kLevel);
    ASSERT_GE(nMax, 1);
    const int32_t nClass = Row(SKILL_GRAVE_CALL)->nSummon;
    const int32_t nPetType = Row(SKILL_GRAVE_CALL)->nPetType;
    for (int32_t i = 0; i <= nMax; ++i)
    {
        HUNIT hCorpse = Corpse();
        const uint32_t dwCorpseId = UnitGetId(hCorpse);
        const int32_t nX = UnitGetPosX(hCorpse);
        const int32_t nY = UnitGetPosY(hCorpse);
        UnitSetTargetUnit(hCaster, hCorpse);
        ASSERT_EQ(sSrvStFunc15(m_ptGame, hCaster, SKILL_GRAVE_CALL, kLevel), 1);
        ASSERT_EQ(sSrvDoFunc031(m_ptGame, hCaster, SKILL_GRAVE_CALL, kLevel), 1) << i;
        EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwCorpseId), nullptr) << "the corpse is used up";
        HUNIT hThrall = nullptr;
        for (HUNIT hUnit : Living(nClass))
        {
            hThrall = UnitGetPosX(hUnit) == nX && UnitGetPosY(hUnit) == nY ? hUnit : hThrall;
        }
        ASSERT_NE(hThrall, nullptr) << "on the corpse's spot";
        EXPECT_EQ(AIGetOwner(hThrall), hCaster);
        EXPECT_EQ(Stat(hThrall, STAT_LEVEL), 8) << "1 + 10 * 3 / 4";
        EXPECT_EQ(PlayerPetsGetPetType(hCaster, UnitGetId(hThrall)), nPetType);
    }
    EXPECT_EQ(static_cast<int32_t>(Living(nClass).size()), nMax) << "the oldest is released";
    EXPECT_EQ(PlayerPetsCount(hCaster), nMax);
}

// An item on the ground comes alive as the item golem wearing it, the class
// the save keeps; a golem class without an inventory is refused with the
// item left lying.
TEST_F(SkillWlkSummonTest, AnItemOnTheGroundBecomesAGolemWearingIt)
{
    ASSERT_EQ(Row(SKILL_ANVIL_HULK)->nSummon, MONSTER_FORGED_COLOSSUS);
    HUNIT hCaster = Caster(20);
    HUNIT hItem = Place(UNIT_ITEM, katest::ItemIndex("hax"), 0, 3);
    ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
    ITEMSSetItemLevel(hItem, 1);
    ITEMSSetItemFlag(hItem, 0x10, 1);
    UnitSetTargetUnit(hCaster, hItem);
    ASSERT_EQ(sSrvStFunc20(m_ptGame, hCaster, SKILL_ANVIL_HULK, 1), 1);
    {
        ScopedRow<SMONSTERSTATS> tGolem(
            const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_FORGED_COLOSSUS)));
        tGolem->dwFlags &= ~(1u << MONSTATSFLAG_INVENTORY);
        EXPECT_EQ(sSrvDoFunc057(m_ptGame, hCaster, SKILL_ANVIL_HULK, 1), 0);
        EXPECT_TRUE(Living(MONSTER_FORGED_COLOSSUS).empty());
        EXPECT_EQ(sSrvStFunc20(m_ptGame, hCaster, SKILL_ANVIL_HULK, 1), 1) << "still lying";
    }
    ASSERT_EQ(sSrvDoFunc057(m_ptGame, hCaster, SKILL_ANVIL_HULK, 1), 1);
    HUNIT hGolem = PlayerPetsGetFirstOfType(m_ptGame, hCaster, kGolemPetType, 0);
    ASSERT_NE(hGolem, nullptr);
    EXPECT_EQ(UnitGetClass(hGolem), Row(SKILL_ANVIL_HULK)->nSummon);
    EXPECT_EQ(AIGetOwner(hGolem), hCaster);
    EXPECT_EQ(UnitGetRoom(hItem), nullptr) << "the item left the ground";
    ASSERT_NE(hGolem->ptInventory, nullptr);
    EXPECT_EQ(INVENTORYGetFirstItem(hGolem->ptInventory), hItem);
    EXPECT_EQ(Stat(hGolem, STAT_LEVEL), 16) << "1 + 20 * 3 / 4";
    EXPECT_EQ(sSrvStFunc20(m_ptGame, hCaster, SKILL_ANVIL_HULK, 1), 0) << "worn, no longer on the ground";
}

// A point summon stands exactly on the point without the summoned flag, owned
// by the caster; a ring of twelve follows its first as leader.
TEST_F(SkillWlkSummonTest, APointSummonAndARingOfTwelve)
{
    ScopedRow<SSKILLSTATS> tSkill(Row(SKILL_MUD_HULK));
    tSkill->nSrvMissileA = -1;
    tSkill->nPetType = 0; // listed nowhere: the ring's twelve all stay
    const int32_t nClass = tSkill->nSummon;
    HUNIT hCaster = Caster(20);
    ASSERT_EQ(sSrvDoFunc060(m_ptGame, hCaster, SKILL_MUD_HULK, 1), 1);
    std::vector<HUNIT> vOne = Living(nClass);
    ASSERT_EQ(vOne.size(), 1u);
    EXPECT_EQ(UnitGetPosX(vOne[0]), PointX());
    EXPECT_EQ(UnitGetPosY(vOne[0]), PointY());
    EXPECT_EQ(vOne[0]->dwFlags & kSummonedFlag, 0u);
    EXPECT_EQ(AIGetOwner(vOne[0]), hCaster);
    SUnitFreeUnit(m_ptGame, vOne[0]);

    ASSERT_EQ(sSrvDoFunc062(m_ptGame, hCaster, SKILL_MUD_HULK, 1), 1);
    const std::vector<HUNIT> vRing = Living(nClass);
    ASSERT_EQ(vRing.size(), 12u);
    int32_t nLeaders = 0;
    HUNIT hLeader = nullptr;
    for (HUNIT hPet : vRing)
    {
        if (AIGetOwner(hPet) == hCaster)
        {
            ++nLeaders;
            hLeader = hPet;
        }
    }
    ASSERT_EQ(nLeaders, 1);
    for (HUNIT hPet : vRing)
    {
        EXPECT_TRUE(hPet == hLeader || AIGetOwner(hPet) == hLeader);
        EXPECT_EQ(hPet->eOwnerType, UNIT_PLAYER);
        EXPECT_EQ(hPet->dwOwnerId, UnitGetId(hCaster));
        EXPECT_LE(PathDistanceSquared(UnitGetPosX(hPet), UnitGetPosY(hPet), PointX(), PointY()), 9 * 9);
    }
}

} // namespace

} // namespace SkillWlkSummonTestLocal
