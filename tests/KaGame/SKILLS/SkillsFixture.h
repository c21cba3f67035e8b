#pragma once
// A game outside town with the bundled tables for the skill tests: units
// that know a skill and aim at a point, rows of the skills table changed for
// a test, test handlers in the start and do charts, and the missiles made.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "support/ScopedRow.h"

namespace katest
{

// Test handlers put in the start and do charts for a while; each answers the
// value the test sets and counts its calls.
class TestCharts
{
public:
    static constexpr int32_t kSlot = 90; // a slot no bundled row names

    TestCharts()
    {
        sm_nStartAnswer = 1;
        sm_nDoAnswer = 1;
        sm_nStartCalls = 0;
        sm_nDoCalls = 0;
        m_tStart = sgSkillSrvStFuncTable;
        m_tDo = sgSkillSrvDoFuncTable;
        m_tStart[kSlot] = sStart;
        m_tDo[kSlot] = sDo;
        m_tDo[SKILL_DO_SLOTS - 1] = sDo;
        SkillsSetStartChart(&m_tStart);
        SkillsSetDoChart(&m_tDo);
    }
    ~TestCharts()
    {
        SkillsSetStartChart(nullptr);
        SkillsSetDoChart(nullptr);
    }
    TestCharts(const TestCharts&) = delete;
    TestCharts& operator=(const TestCharts&) = delete;

    static inline int32_t sm_nStartAnswer = 1;
    static inline int32_t sm_nDoAnswer = 1;
    static inline int32_t sm_nStartCalls = 0;
    static inline int32_t sm_nDoCalls = 0;

private:
    static int32_t sStart(SGAMEDATA*, HUNIT, int32_t, int32_t)
    {
        ++sm_nStartCalls;
        return sm_nStartAnswer;
    }
    static int32_t sDo(SGAMEDATA*, HUNIT, int32_t, int32_t)
    {
        ++sm_nDoCalls;
        return sm_nDoAnswer;
    }
    SKILLSTARTCHART m_tStart{};
    SKILLDOCHART m_tDo{};
};

class SkillsFixture : public ServerUnitFixture
{
protected:
    // A skill with a cost, a server missile and a delay formula in the
    // bundled table; its row is changed per test and put back after.
    static constexpr int32_t kSkill = 47;
    static constexpr int32_t kPoint = 256; // one point of mana or life

    explicit SkillsFixture(int32_t nLevel = 2) : ServerUnitFixture(3, 1, nLevel) {}

    static SSKILLSTATS* Row(int32_t nSkill)
    {
        return const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(nSkill));
    }
    static void SetFlag(SSKILLSTATS* ptRow, int32_t nBit, bool bOn)
    {
        const uint32_t dwBit = 1u << (nBit % 32);
        ptRow->dwFlags[nBit / 32] =
            bOn ? ptRow->dwFlags[nBit / 32] | dwBit : ptRow->dwFlags[nBit / 32] & ~dwBit;
    }

    // A unit that knows the skill at the level, uses it and aims at a point
    // a few subtiles away.
    HSKILL Arm(HUNIT hUnit, int32_t nSkill = kSkill, int32_t nLevel = 1)
    {
        SkillsSetLevel(hUnit, nSkill, nLevel, 0, __FILE__, __LINE__);
        HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkill, SKILLS_OWN_SKILL);
        UnitSetUsedSkill(hUnit, hSkill);
        PathSetTargetPos(hUnit->hPath, UnitGetPosX(hUnit) + 5, UnitGetPosY(hUnit) + 3);
        return hSkill;
    }
    static int32_t Mana(HUNIT hUnit) { return StatsGetUnitStat(hUnit, STAT_MANA, 0); }
    static void SetMana(HUNIT hUnit, int32_t nMana) { StatsSetUnitStat(hUnit, STAT_MANA, nMana, 0); }

    int32_t MissileCount() const
    {
        int32_t nCount = 0;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                ++nCount;
            }
        }
        return nCount;
    }
};

} // namespace katest
