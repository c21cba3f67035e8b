// Missile data: saturating setters, neutral answers for other units, the
// last-hit bookkeeping and the target.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/MISSILES/Missile.h"
#include "support/BundledTables.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace MissileTestLocal
{

namespace
{

// Exercises the missile accessors on units built straight in a memory pool, without a room, a path
// or a running game. Unit makes a bare record, and Missile adds the data block that the setters
// write and the getters read. The class number picks the table row, so the suite-wide tables must
// exist before a missile is asked about its class. Each test gets its own pool, and freeing it
// ends the life of the units made in it.
constexpr int kArrow = 0;      // LastCollide, HitClass 2
constexpr int kEmberBurst = 1; // no LastCollide

class MissileDataTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }
    void SetUp() override { m_hPool = PaluCreatePool("missile data test"); }
    void TearDown() override { PaluFreePool(m_hPool); }

    // No missile data is attached here, even for UNIT_MISSILE; that is how a missile without data
    // is made below.
    HUNIT Unit(int32_t eType, int32_t nClass = 0, uint32_t dwId = 1)
    {
        const HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        hUnit->nClass = nClass;
        hUnit->dwUnitId = dwId;
        return hUnit;
    }
    HUNIT Missile(int32_t nClass)
    {
        const HUNIT hMissile = Unit(UNIT_MISSILE, nClass, 900);
        MissileAllocData(hMissile);
        return hMissile;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    HPALUPOOL m_hPool = nullptr;
};

TEST_F(MissileDataTest, SettersSaturateOrKeepTheLowBits)
{
    using PFNSET = void (*)(HUNIT, int32_t);
    using PFNGET = int32_t (*)(HUNIT);
    // The rows run in order on one missile through function pointers of one signature. Frames,
    // rate and skill clamp: 32768 is stored as 32767, and a skill of -5 as 0. Level and the extras
    // keep their low 16 bits: 65536 + 7 becomes 7, and 0x18000 leaves 0x8000, which reads back as
    // -32768.
    const struct
    {
        const char* szName;
        PFNSET pfnSet;
        PFNGET pfnGet;
        int32_t nValue;
        int32_t nStored;
    } atCases[] = {
        {"total", &MissileSetTotalFrames, &MissileGetTotalFrames, 32767 + 1, 32767},
        {"total", &MissileSetTotalFrames, &MissileGetTotalFrames, -32768 - 1, -32768},
        {"total", &MissileSetTotalFrames, &MissileGetTotalFrames, 250, 250},
        {"current", &MissileSetCurrentFrame, &MissileGetCurrentFrame, INT_MAX, 32767},
        {"activate", &MissileSetActivateFrame, &MissileGetActivateFrame, INT_MIN, -32768},
        {"anim rate", &MissileSetAnimRate, &MissileGetAnimRate, 40000, 32767},
        {"skill", &MissileSetSkill, &MissileGetSkill, -5, 0},
        {"skill", &MissileSetSkill, &MissileGetSkill, 40000, 32767},
        {"skill", &MissileSetSkill, &MissileGetSkill, 12, 12},
        {"level", &MissileSetLevel, &MissileGetLevel, 65536 + 7, 7},
        {"extra A", &MissileSetExtraA, &MissileGetExtraA, 0x18000, -32768},
        {"extra B", &MissileSetExtraB, &MissileGetExtraB, -1, -1},
        {"param", &MissileSetParam, &MissileGetParam, INT_MIN, INT_MIN},
        {"counter", &MissileSetCounter, &MissileGetCounter, 123456, 123456},
    };
    const HUNIT hMissile = Missile(kArrow);
    for (const auto& tCase : atCases)
    {
        tCase.pfnSet(hMissile, tCase.nValue);
        EXPECT_EQ(tCase.pfnGet(hMissile), tCase.nStored) << tCase.szName << " " << tCase.nValue;
    }
    MissileSetTotalFrames(hMissile, 100);
    MissileSetCurrentFrame(hMissile, 30);
    EXPECT_EQ(MissileGetRemainingFrames(hMissile), 70);
}

TEST_F(MissileDataTest, OtherUnitsAnswerNeutralValues)
{
    const HUNIT hMonster = Unit(UNIT_MONSTER);
    const HUNIT hBare = Unit(UNIT_MISSILE, kArrow); // a missile without data
    for (const HUNIT hUnit : {hMonster, hBare, static_cast<HUNIT>(nullptr)})
    {
        // The setters must do nothing here and must accept null; a stored 5 would show up in the
        // getters below, which expect 0.
        MissileSetSkill(hUnit, 5);
        MissileSetAnimRate(hUnit, 5);
        EXPECT_EQ(MissileGetExtraA(hUnit), -1);
        EXPECT_EQ(MissileGetExtraB(hUnit), 0);
        EXPECT_EQ(MissileGetSkill(hUnit), 0);
        EXPECT_EQ(MissileGetAnimRate(hUnit), 0);
        // The 7s stand for stale caller values: both outputs must be overwritten even when there
        // is no target to report.
        int32_t eType = 7;
        uint32_t dwId = 7;
        MissileGetTargetUnit(hUnit, &eType, &dwId);
        EXPECT_EQ(eType, 0);
        EXPECT_EQ(dwId, MISSILE_NO_UNIT_ID);
    }
    EXPECT_EQ(MissileGetClass(hMonster), 0);
    EXPECT_EQ(MissileGetClass(hBare), kArrow);
    // The hit class needs the table row but no missile data, so the bare missile still answers 2,
    // while class 999 gives 0.
    EXPECT_EQ(MissileGetHitClass(hBare), 2);
    EXPECT_EQ(MissileGetHitClass(Unit(UNIT_MISSILE, 999)), 0);
}

TEST_F(MissileDataTest, OnlyLastCollideMissilesRememberTheirLastHit)
{
    const HUNIT hArrow = Missile(kArrow);
    const HUNIT hBurst = Missile(kEmberBurst);
    const HUNIT hMonster = Unit(UNIT_MONSTER, 0, 42);
    const HUNIT hPlayer = Unit(UNIT_PLAYER, 0, 42); // same id, other type

    EXPECT_EQ(MissileWasUnitHit(hArrow, hMonster), 0);
    MissileRecordHitUnit(hArrow, hMonster);
    MissileRecordHitUnit(hBurst, hMonster);
    EXPECT_EQ(MissileWasUnitHit(hArrow, hMonster), 1);
    // A hit matches by type and id together; both units carry id 42, so the id alone would wrongly
    // match the player.
    EXPECT_EQ(MissileWasUnitHit(hArrow, hPlayer), 0);
    EXPECT_EQ(MissileWasUnitHit(hArrow, nullptr), 0);
    EXPECT_EQ(MissileWasUnitHit(hBurst, hMonster), 0);
    // Read from the record itself, because the 0 above does not show whether the hit was stored
    // and then ignored.
    EXPECT_EQ(hBurst->uTypeData.ptMissileData->dwLastHitId, MISSILE_NO_UNIT_ID);

    // Forgetting keeps the type, so no real unit matches afterwards.
    MissileRecordHitUnit(hArrow, nullptr);
    EXPECT_EQ(hArrow->uTypeData.ptMissileData->eLastHitType, UNIT_MONSTER);
    EXPECT_EQ(MissileWasUnitHit(hArrow, hMonster), 0);
}

TEST_F(MissileDataTest, TargetAndStream)
{
    const HUNIT hMissile = Missile(kArrow);
    const HUNIT hTarget = Unit(UNIT_MONSTER, 0, 77);
    MissileSetTargetUnit(hMissile, hTarget);
    int32_t eType = 0;
    uint32_t dwId = 0;
    MissileGetTargetUnit(hMissile, &eType, &dwId);
    EXPECT_EQ(eType, UNIT_MONSTER);
    EXPECT_EQ(dwId, 77u);
    MissileSetTargetUnit(hMissile, nullptr);
    MissileGetTargetUnit(hMissile, &eType, &dwId);
    EXPECT_EQ(eType, 0);
    EXPECT_EQ(dwId, MISSILE_NO_UNIT_ID);

    // The stream is just an address to compare; nothing here reads through it, so a cast local
    // serves.
    auto* ptStream = reinterpret_cast<SMISSTREAM*>(&eType);
    MissileSetStream(hMissile, ptStream);
    EXPECT_EQ(MissileGetStream(hMissile), ptStream);
    // Freeing must also clear the unit's pointer, since the getter tells a missile without data by
    // it.
    MissileFreeData(hMissile);
    EXPECT_EQ(hMissile->uTypeData.ptMissileData, nullptr);
    EXPECT_EQ(MissileGetStream(hMissile), nullptr);
}

} // namespace

} // namespace MissileTestLocal
