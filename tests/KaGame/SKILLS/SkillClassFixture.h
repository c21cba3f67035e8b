#pragma once
// A caster and its foes at chosen offsets for the class handler tests: a
// pinned seed, seeds that make a hit land or miss, formulas of a test's own,
// and the missiles and queued hits the handlers make.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "SkillsFixture.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"

namespace katest
{

class SkillClassFixture : public SkillsFixture
{
protected:
    static constexpr int32_t kFullLife = 100000 * 256;
    static constexpr uint32_t kSeedHigh = 0x5EED;

    // nSkill: the row the test changes (put back after); the caster (a
    // player, or a monster on the players' side) stands in the middle of the
    // first room of the level (the field unless named).
    explicit SkillClassFixture(int32_t nSkill, int32_t eCasterType = UNIT_PLAYER, int32_t nLevel = 2)
        : SkillsFixture(nLevel), m_nSkill(nSkill), m_tRow(Row(nSkill))
    {
        const HROOM hRoom = Room(0);
        m_nX = hRoom->tCoords.nX + hRoom->tCoords.nSizeGameX / 2;
        m_nY = hRoom->tCoords.nY + hRoom->tCoords.nSizeGameY / 2;
        m_hCaster = SUnitAllocUnit(eCasterType, eCasterType == UNIT_PLAYER ? 0 : MONSTER_THRALL, m_nX, m_nY,
                                   m_ptGame, hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eCasterType), 0);
        if (m_hCaster->ptStatList == nullptr)
        {
            StatsAllocUnitList(m_hCaster, 0, nullptr, nullptr);
        }
        SUnitSetAlignment(m_hCaster, ALIGNMENT_GOOD, 0);
        StatsSetUnitStat(m_hCaster, STAT_MAX_LIFE, kFullLife, 0);
        StatsSetUnitStat(m_hCaster, STAT_LIFE, kFullLife, 0);
        Pin(1);
    }

    SSKILLSTATS& Skill() { return *m_tRow; }

    // A constant formula of the test's own, compiled into the skills code
    // (names need the loader's tables and compile to 0 here).
    static int32_t Calc(const char* szText)
    {
        int32_t nPosition = -1;
        sDataTablesSkillsFormula(szText, &nPosition, 0);
        EXPECT_GE(nPosition, 0) << szText;
        return nPosition;
    }

    void Pin(uint32_t dwSeed) { m_hCaster->tSeed = SSEED{dwSeed, kSeedHigh}; }

    // A monster of the class at (x, y) on the side given, with plenty of life.
    HUNIT PlaceMonster(int32_t nClass, int32_t nX, int32_t nY, int32_t eAlignment)
    {
        HUNIT hUnit =
            SUnitAllocUnit(UNIT_MONSTER, nClass, nX, nY, m_ptGame, CollisionFindRoomAt(Room(0), nX, nY),
                           SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
        EXPECT_NE(hUnit, nullptr);
        if (hUnit == nullptr)
        {
            return nullptr;
        }
        if (hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        hUnit->dwFlags |= 0x2 | 0x4 | 0x8;
        SUnitSetAlignment(hUnit, eAlignment, 0);
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, kFullLife, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, kFullLife, 0);
        return hUnit;
    }
    // A hostile monster (dx, dy) from the caster with plenty of life.
    HUNIT Foe(int32_t nDX, int32_t nDY) { return PlaceMonster(MONSTER_THRALL, m_nX + nDX, m_nY + nDY, 0); }

    // The caster uses the skill at the level, aiming at the unit.
    HSKILL Use(int32_t nLevel, HUNIT hTarget = nullptr)
    {
        SkillsSetLevel(m_hCaster, m_nSkill, nLevel, 0, __FILE__, __LINE__);
        HSKILL hSkill = SkillsGetSkillByIdAndOwner(m_hCaster, m_nSkill, SKILLS_OWN_SKILL);
        UnitSetUsedSkill(m_hCaster, hSkill);
        UnitSetTargetUnit(m_hCaster, hTarget);
        return hSkill;
    }

    // Pins a seed of the caster under which a hit roll with the bonus on the
    // target lands (bLand) or not; the roll itself leaves both seeds alone.
    void SeedForHit(HUNIT hTarget, int32_t nBonus, bool bLand)
    {
        for (uint32_t dwSeed = 1; dwSeed < 10000; ++dwSeed)
        {
            Pin(dwSeed);
            const SSEED tTarget = hTarget->tSeed;
            const bool bLanded = (SUnitDmgRollHit(m_ptGame, m_hCaster, hTarget, nBonus, 0) & 0x1) != 0;
            hTarget->tSeed = tTarget;
            Pin(dwSeed);
            if (bLanded == bLand)
            {
                return;
            }
        }
        ADD_FAILURE() << "no seed gives the hit roll wanted";
    }

    std::vector<HUNIT> MissilesOf(int32_t nClass) const
    {
        std::vector<HUNIT> vUnits;
        for (HUNIT hUnit : Missiles())
        {
            if (nClass < 0 || UnitGetClass(hUnit) == nClass)
            {
                vUnits.push_back(hUnit);
            }
        }
        return vUnits;
    }

    const int32_t m_nSkill;
    ScopedRow<SSKILLSTATS> m_tRow;
    HUNIT m_hCaster = nullptr;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
};

} // namespace katest
