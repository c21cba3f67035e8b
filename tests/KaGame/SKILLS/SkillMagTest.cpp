// The elemental spells: the charged stream's start, bolts, the self-buff's
// one set of handlers, life-fraction damage, rings, teleport, the sentry's
// turn order and damage soaked into mana.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/SKILLS/SkillsEventChartInternal.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "SkillClassFixture.h"
#include "support/ItemUnits.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillMagTestLocal
{

namespace
{

constexpr int32_t kSpell = 58;  // a Mage row the tests fill
constexpr int32_t kMissile = 6; // scatter_bolt
constexpr int32_t kState = 75;  // focus_shell
constexpr int32_t kChannelling = 12;
constexpr int32_t kPreResist = 11;
constexpr int32_t kAbsorbSlot = 24;

class SkillMagTest : public katest::SkillClassFixture
{
protected:
    SkillMagTest() : SkillClassFixture(kSpell)
    {
        Skill().nSrvMissileA = kMissile;
        Skill().nAuraState = kState;
        Skill().nAuraEvent[0] = -1;
        for (int32_t& nCalc : Skill().nCalc)
        {
            nCalc = -1;
        }
    }
    void AimAt(int32_t nDX, int32_t nDY)
    {
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX + nDX, m_nY + nDY);
    }
    int32_t Handlers() const
    {
        int32_t nCount = 0;
        for (const SUNITEVENT* ptEvent = m_hCaster->ptUnitEvents; ptEvent != nullptr;
             ptEvent = ptEvent->ptNext)
        {
            nCount += ptEvent->dwOwnerKind == 1 && ptEvent->dwOwnerId == kState ? 1 : 0;
        }
        return nCount;
    }
    SSTATLIST* ShieldUp()
    {
        Skill().nAuraLenCalc = Calc("500");
        Skill().nAuraEvent[0] = kPreResist;
        Skill().nAuraEventFunc[0] = kAbsorbSlot;
        Use(1);
        EXPECT_EQ(sSrvDoFunc023(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        return StatsGetListByState(m_hCaster, kState);
    }
};

// The stream's start asks for `startmana` unless the unit already charges.
TEST_F(SkillMagTest, AStreamStartNeedsItsManaOnlyOnce)
{
    Skill().nStartMana = 5;
    AimAt(8, 0);
    StatsSetUnitStat(m_hCaster, STAT_MANA, 4 * 256, 0);
    EXPECT_EQ(sSrvStFunc11(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_EQ(StatsGetState(m_hCaster, kChannelling), 0);
    StatsSetUnitStat(m_hCaster, STAT_MANA, 5 * 256, 0);
    EXPECT_EQ(sSrvStFunc11(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_NE(StatsGetState(m_hCaster, kChannelling), 0);
    EXPECT_EQ(MissileCount(), 0) << "the first step only starts the charge";
    StatsSetUnitStat(m_hCaster, STAT_MANA, 0, 0);
    EXPECT_EQ(sSrvDoFunc019(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(sSrvStFunc11(m_ptGame, m_hCaster, m_nSkill, 1), 1) << "charging: no mana test";
    EXPECT_EQ(MissileCount(), 1);
}

// No bolt for calc1 0; otherwise one per count, each on a wandering path of
// at most 77 frames.
TEST_F(SkillMagTest, BoltsFollowTheirCount)
{
    for (const auto& [szCount, nMade] : {std::pair{"0", 0}, std::pair{"3", 3}})
    {
        Skill().nCalc[0] = Calc(szCount);
        AimAt(10, 2);
        EXPECT_EQ(sSrvDoFunc017(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        const auto vMade = MissilesOf(kMissile);
        EXPECT_EQ(static_cast<int32_t>(vMade.size()), nMade);
        for (HUNIT hMissile : vMade)
        {
            EXPECT_LE(MissileGetTotalFrames(hMissile), 77);
            EXPECT_EQ(PathGetType(hMissile->hPath), 10);
        }
        MissileFreeAll(m_ptGame);
    }
}

// A self-buff cast twice keeps one list with one set of handlers; the
// handlers go with the list.
TEST_F(SkillMagTest, ASelfBuffCastTwiceKeepsOneSetOfHandlers)
{
    Skill().nAuraLenCalc = Calc("500");
    Skill().nAuraEvent[0] = kPreResist;
    Skill().nAuraEventFunc[0] = kAbsorbSlot;
    Use(1);
    EXPECT_EQ(sSrvDoFunc018(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(sSrvDoFunc018(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(Handlers(), 1);
    SSTATLIST* ptList = StatsGetListByState(m_hCaster, kState);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListStat(ptList, STAT_STATE_SKILL_ID, 0), kSpell);
    StatsFreeList(ptList);
    EXPECT_EQ(StatsGetListByState(m_hCaster, kState), nullptr) << "one list only";
    EXPECT_EQ(Handlers(), 0);
    EXPECT_EQ(StatsGetState(m_hCaster, kState), 0);
}

// Life-fraction damage passes over units at or below the cap percent of
// their life and hurts the others.
TEST_F(SkillMagTest, LifeFractionDamageSkipsUnitsAtTheCap)
{
    katest::ScopedRow<SDIFFICULTYLEVEL> tLevel(DataTablesGetDifficultyLevel(m_ptGame->bDifficulty));
    tLevel->nStaticFieldMin = 50;
    const uint32_t dwExpansion = m_ptGame->dwExpansion;
    m_ptGame->dwExpansion = 1;
    Skill().nAuraRangeCalc = Calc("20");
    Skill().nAuraFilter = static_cast<int32_t>(SKILLS_FILTER_AREADAMAGE);
    Skill().nCalc[0] = Calc("25");
    Skill().nEType = 2;
    HUNIT hAtCap = Foe(4, 0);
    HUNIT hFull = Foe(-4, 0);
    StatsSetUnitStat(hAtCap, STAT_LIFE, kFullLife / 2, 0);
    Use(1);
    EXPECT_EQ(sSrvDoFunc020(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(StatsGetUnitStat(hAtCap, STAT_LIFE, 0), kFullLife / 2);
    EXPECT_LT(StatsGetUnitStat(hFull, STAT_LIFE, 0), kFullLife);
    m_ptGame->dwExpansion = dwExpansion;
}

// The ring of 64 goes faster by calc1.
TEST_F(SkillMagTest, ARingOfSixtyFourFliesFasterByCalc1)
{
    std::vector<int32_t> vVelocity;
    for (const char* szBonus : {"0", "6"})
    {
        Skill().nCalc[0] = Calc(szBonus);
        AimAt(5, 0);
        EXPECT_EQ(sSrvDoFunc022(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        const auto vMade = MissilesOf(kMissile);
        ASSERT_EQ(vMade.size(), 64u);
        vVelocity.push_back(PathGetVelocity(vMade[0]->hPath));
        MissileFreeAll(m_ptGame);
    }
    EXPECT_GT(vVelocity[1], vVelocity[0]);
}

// Reach at a distance: a missile is left alone, a cube comes into the
// inventory, a cap is dropped again where it lies with event code 0x13,
// and nothing beyond the skill's reach or off the ground is touched.
TEST_F(SkillMagTest, ReachFetchesSomeItemsAndDropsTheRestAgain)
{
    Skill().nAuraRangeCalc = Calc("10");
    const auto fnOnGround = [this](const char* szCode, int32_t nDX)
    {
        HUNIT hItem = ITEMSCreateItemForOwner(m_hCaster, katest::ItemIndex(szCode), m_ptGame,
                                              ITEM_MODE_ONCURSOR, 2, 1, 1, 1, 1, 77, 78);
        EXPECT_NE(hItem, nullptr);
        const SCOLLISIONPOINT tPoint{m_nX + nDX, m_nY};
        SCOLLISIONPOINT tSpot{};
        const HROOM hRoom = ITEMSFindDropPosition(UnitGetRoom(m_hCaster), &tPoint, &tSpot, 1);
        EXPECT_NE(hRoom, nullptr);
        ITEMSDropToFloor(m_ptGame, nullptr, hItem, hRoom, tSpot.nX, tSpot.nY);
        return hItem;
    };
    HUNIT hMissile = SkillsCreateMissile(m_ptGame, kMissile, m_hCaster, m_nSkill, 1, 0, 0, m_nX + 6, m_nY, 0);
    ASSERT_NE(hMissile, nullptr);
    Use(1, hMissile);
    EXPECT_EQ(sSrvDoFunc021(m_ptGame, m_hCaster, m_nSkill, 1), 1);

    HUNIT hCube = fnOnGround("box", 4);
    Use(1, hCube);
    EXPECT_EQ(sSrvDoFunc021(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_NE(UnitGetMode(hCube), ITEM_MODE_ONGROUND) << "the cube left the ground";

    HUNIT hCap = fnOnGround("cap", -4);
    Use(1, hCap);
    m_hCaster->wEventCode = 0;
    EXPECT_EQ(sSrvDoFunc021(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(UnitGetMode(hCap), ITEM_MODE_ONGROUND);
    EXPECT_NE(hCap->dwFlags & 0x1000, 0u);
    EXPECT_EQ(m_hCaster->wEventCode, 0x13);

    HUNIT hFar = fnOnGround("box", 20);
    Use(1, hFar);
    EXPECT_EQ(sSrvDoFunc021(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_EQ(UnitGetMode(hFar), ITEM_MODE_ONGROUND) << "beyond reach";

    // Within reach but not lying on the ground (still falling): left alone.
    HUNIT hFalling = fnOnGround("box", 3);
    UnitSetMode(hFalling, ITEM_MODE_DROPPING);
    Use(1, hFalling);
    EXPECT_EQ(sSrvDoFunc021(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_EQ(UnitGetMode(hFalling), ITEM_MODE_DROPPING);
    EXPECT_EQ(UnitGetRoom(hFalling),
              CollisionFindRoomAt(Room(0), UnitGetPosX(hFalling), UnitGetPosY(hFalling)));
}

// Teleport follows the rule of the level that holds the point, within the
// skill's range and rooms near the unit; the in-sight rule needs a clear line.
TEST_F(SkillMagTest, TeleportKeepsToItsLevelsRuleAndRange)
{
    const SLEVELDATA* ptData = DataTablesGetLevelData(DungeonGetRoomLevelId(Room(0)));
    ASSERT_NE(ptData, nullptr);
    katest::ScopedRow<SLEVELDATA> tLevel(const_cast<SLEVELDATA*>(ptData));
    Skill().nAuraRangeCalc = Calc("12");
    for (const auto& [nTeleport, nDX, bMoved] : {std::tuple{0, 6, false}, std::tuple{1, 30, false},
                                                 std::tuple{1, 20000, false}, std::tuple{1, 6, true}})
    {
        SCOPED_TRACE(nDX);
        tLevel->nTeleport = static_cast<uint8_t>(nTeleport);
        const int32_t nX = UnitGetPosX(m_hCaster);
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, nX + nDX, m_nY);
        EXPECT_EQ(sSrvDoFunc027(m_ptGame, m_hCaster, m_nSkill, 1), bMoved ? 1 : 0);
        EXPECT_EQ(UnitGetPosX(m_hCaster) != nX, bMoved);
    }
    // Value 2 keeps its line test: a clear line lets the unit go, a wall
    // between refuses.
    tLevel->nTeleport = 2;
    for (const bool bWall : {false, true})
    {
        SCOPED_TRACE(bWall);
        const int32_t nX = UnitGetPosX(m_hCaster);
        const int32_t nY = UnitGetPosY(m_hCaster);
        for (int32_t nDY = -3; bWall && nDY <= 3; ++nDY)
        {
            CollisionSetMask(CollisionFindRoomAt(Room(0), nX + 3, nY + nDY), nX + 3, nY + nDY, 0x4);
        }
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, nX + 6, nY);
        EXPECT_EQ(sSrvDoFunc027(m_ptGame, m_hCaster, m_nSkill, 1), bWall ? 0 : 1);
        EXPECT_EQ(UnitGetPosX(m_hCaster) != nX, !bWall);
    }
}

// The sentry first takes its state, then strikes the units around it in the
// order of their ids, round and round; value A keeps the last id, -1 once
// none is left.
TEST_F(SkillMagTest, TheSentryStrikesInTurnByUnitId)
{
    Skill().nAuraState = 76;
    Skill().nAuraLenCalc = Calc("200");
    Skill().nParam[6] = 12;
    std::vector<HUNIT> vFoes = {Foe(3, 0), Foe(0, 3), Foe(-3, 0)};
    std::vector<int32_t> vIds;
    for (HUNIT hFoe : vFoes)
    {
        vIds.push_back(static_cast<int32_t>(UnitGetId(hFoe)));
    }
    std::sort(vIds.begin(), vIds.end());
    HSKILL hSkill = Use(1);
    EXPECT_EQ(sSrvStFunc13(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(sSrvDoFunc029(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_NE(StatsGetState(m_hCaster, STATE_SENTRY_CHARGE), 0);
    EXPECT_EQ(SkillsGetValueA(hSkill), -1) << "the first step only takes the state";
    for (const int32_t nId : {vIds[0], vIds[1], vIds[2], vIds[0]})
    {
        EXPECT_EQ(sSrvDoFunc029(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_EQ(SkillsGetValueA(hSkill), nId);
    }
    for (HUNIT hFoe : vFoes)
    {
        SUnitFreeUnit(m_ptGame, hFoe);
    }
    EXPECT_EQ(sSrvDoFunc029(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(SkillsGetValueA(hSkill), -1);
}

// Damage soaked into mana: percent of each field, at most mana x 16 / g,
// mana paying absorbed x g / 16 in 64 bits; the state ends with the mana.
TEST_F(SkillMagTest, DamageSoaksIntoManaUntilItIsGone)
{
    Skill().nCalc[0] = Calc("50");
    Skill().nCalc[1] = Calc("32");
    struct Case
    {
        int32_t nMana;
        int32_t nPhysical;
        int32_t nLeft;
        int32_t nManaLeft;
        bool bKept;
    };
    for (const Case& tCase :
         {Case{0, 256000, 256000, 0, false}, Case{25600, 256000, 243200, 0, false},
          Case{2560000, 256000, 128000, 2304000, true}, Case{2000000000, 2000000000, 1000000000, 0, false}})
    {
        SCOPED_TRACE(tCase.nMana);
        ASSERT_NE(ShieldUp(), nullptr);
        StatsSetUnitStat(m_hCaster, STAT_MAX_MANA, 2100000000, 0);
        StatsSetUnitStat(m_hCaster, STAT_MANA, tCase.nMana, 0);
        SDAMAGE tDamage{};
        tDamage.nPhysical = tCase.nPhysical;
        sEventFunc24(m_ptGame, kPreResist, m_hCaster, nullptr, &tDamage, kSpell, 1);
        EXPECT_EQ(tDamage.nPhysical, tCase.nLeft);
        EXPECT_EQ(StatsGetUnitStat(m_hCaster, STAT_MANA, 0), tCase.nManaLeft);
        EXPECT_EQ(StatsGetListByState(m_hCaster, kState) != nullptr, tCase.bKept);
    }
}

} // namespace

namespace
{

class SkillMagMonsterTest : public katest::SkillClassFixture
{
protected:
    SkillMagMonsterTest() : SkillClassFixture(kSpell, UNIT_MONSTER) {}
};

// The triple summon: three pets of the class and the next two, at (-1, -1),
// (0, 0) and (1, -1) from the point, each with the skill, an AI end frame
// and a monster caster's alignment.
TEST_F(SkillMagMonsterTest, ATripleSummonStandsAroundThePoint)
{
    Skill().nSummon = MONSTER_THRALL;
    Skill().nPetType = 1;
    Skill().nPetMax = Calc("10");
    Skill().nParam[0] = 100;
    Skill().nParam[1] = 10;
    SUnitSetAlignment(m_hCaster, ALIGNMENT_GOOD, 0);
    Use(2);
    const int32_t nX = m_nX + 12;
    const int32_t nY = m_nY + 4;
    PathSetTargetPos(m_hCaster->hPath, nX, nY);
    EXPECT_EQ(sSrvDoFunc144(m_ptGame, m_hCaster, m_nSkill, 2), 1);
    std::vector<std::tuple<int32_t, int32_t, int32_t>> vPets;
    for (SUNIT* ptHead : m_ptGame->ptUnitLists[UNITKIND_MONSTER])
    {
        for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
        {
            if (ptUnit == m_hCaster || AIGetOwner(ptUnit) != m_hCaster)
            {
                continue;
            }
            vPets.emplace_back(UnitGetClass(ptUnit), UnitGetPosX(ptUnit) - nX, UnitGetPosY(ptUnit) - nY);
            EXPECT_NE(SkillsGetSkillById(ptUnit, kSpell), nullptr);
            EXPECT_EQ(AIGetParam(ptUnit, 1), static_cast<int32_t>(m_ptGame->dwFrame) + 110);
            EXPECT_EQ(StatsGetAlignment(ptUnit), StatsGetAlignment(m_hCaster));
        }
    }
    std::sort(vPets.begin(), vPets.end());
    ASSERT_EQ(vPets.size(), 3u);
    // Each at its offset, or (two-subtile monsters side by side) at the
    // nearest free spot to it.
    const std::array<std::pair<int32_t, int32_t>, 3> tOffsets = {{{-1, -1}, {0, 0}, {1, -1}}};
    for (size_t i = 0; i < vPets.size(); ++i)
    {
        const auto& [nClass, nDX, nDY] = vPets[i];
        EXPECT_EQ(nClass, MONSTER_THRALL + static_cast<int32_t>(i));
        EXPECT_LE(std::abs(nDX - tOffsets[i].first) + std::abs(nDY - tOffsets[i].second), 6) << i;
    }
    EXPECT_EQ(std::get<1>(vPets[0]), -1);
    EXPECT_EQ(std::get<2>(vPets[0]), -1);
}

} // namespace

namespace
{

template <int32_t nLevel> class SkillMagWallAt : public katest::SkillClassFixture
{
protected:
    SkillMagWallAt() : SkillClassFixture(SKILL_FLAME_CURTAIN, UNIT_PLAYER, nLevel) {}
    int32_t Cast()
    {
        Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX + 6, m_nY);
        return sSrvDoFunc024(m_ptGame, m_hCaster, m_nSkill, 1);
    }
};
using SkillMagFieldWallTest = SkillMagWallAt<LEVEL_THORNFIELD>;
using SkillMagTownWallTest = SkillMagWallAt<LEVEL_HEARTHOLD>;

// The bundled wall stands at the point in the field, and nowhere in town.
TEST_F(SkillMagFieldWallTest, AWallStandsAtThePointInTheField)
{
    EXPECT_EQ(Cast(), 1);
    EXPECT_GE(MissilesOf(MISSILE_EMBER_WALL_SEGMENT).size(), 2u);
}

TEST_F(SkillMagTownWallTest, AWallAimedInTownMakesNothing)
{
    EXPECT_EQ(Cast(), 0);
    EXPECT_TRUE(MissilesOf(-1).empty());
}

} // namespace

} // namespace SkillMagTestLocal
