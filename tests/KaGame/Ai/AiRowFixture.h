#pragma once
// A fighting monster of the fixture class on a chosen row with chosen aip
// values, thinks run one at a time through the driver, and the wait until
// its next think.
#include <gtest/gtest.h>

#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/Ai/AiFixture.h"

namespace katest
{

class AiRowFixture : public AiFixture
{
protected:
    static constexpr int32_t kNoThink = -1;

    explicit AiRowFixture(int32_t nColumns = 3, int32_t nRows = 3) : AiFixture(nColumns, nRows)
    {
        m_tRow2->dwModes |= 1u << MONMODE_ATTACK2 | 1u << MONMODE_CAST | 1u << MONMODE_SKILL1 |
                            1u << MONMODE_SKILL2 | 1u << MONMODE_SKILL3 | 1u << MONMODE_DEATH;
        for (auto& anAip : m_tRow->nAiParam)
        {
            anAip[0] = 0;
        }
        for (auto& nSkill : m_tRow->nSkill)
        {
            nSkill = -1;
        }
    }
    HUNIT Thinker(int32_t nRow, int32_t nDX = 10, int32_t nDY = 60, int32_t nLife = 100)
    {
        m_tRow->nAI = static_cast<int16_t>(nRow);
        HUNIT hUnit = MonsterAt(nDX, nDY);
        SUnitSetAlignment(hUnit, 0, 0);
        Ai(hUnit)->wFlags |= AIFLAG_HAD_TARGET;
        SetLife(hUnit, nLife);
        AISetState(m_ptGame, hUnit, Ai(hUnit), 0);
        if ((Ai(hUnit)->wFlags & AIFLAG_LEAVE_PENDING) != 0)
        {
            AIThink(m_ptGame, hUnit, 0, 0);
        }
        return hUnit;
    }
    static void SetLife(HUNIT hUnit, int32_t nLife)
    {
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, nLife << 8, 0);
    }
    // One think from the neutral mode, with no other AI event pending.
    void Think(HUNIT hUnit)
    {
        AIIdle(m_ptGame, hUnit, 1);
        EventRemoveUnitEvents(m_ptGame, hUnit, UNIT_EVENT_AI, 0);
        AIThink(m_ptGame, hUnit, 0, 0);
    }
    void SetAip(const std::array<int16_t, 8>& anAip)
    {
        for (size_t i = 0; i < anAip.size(); ++i)
        {
            m_tRow->nAiParam[i][0] = anAip[i];
        }
    }
    int32_t Wait(HUNIT hUnit) const
    {
        const int32_t nFrame = NextThink(hUnit);
        return nFrame == 0 ? kNoThink : nFrame - Now();
    }
    // Valid skills in the class's skill columns, each used in its own mode.
    void GiveSkills(std::initializer_list<std::pair<int32_t, int32_t>> atSlotModes)
    {
        int32_t nSkill = 1;
        for (const auto& [nSlot, eMode] : atSlotModes)
        {
            while (DataTablesGetSkillStats(nSkill) == nullptr)
            {
                ++nSkill;
            }
            m_tRow->nSkill[nSlot - 1] = static_cast<int16_t>(nSkill);
            m_tRow->nSkillMode[nSlot - 1] = static_cast<uint8_t>(eMode);
            ++nSkill;
        }
    }
    // A leader (its own owner) and minions linked to it as a group.
    void Lead(HUNIT hLeader, std::initializer_list<HUNIT> ahMinions)
    {
        AISetOwner(m_ptGame, hLeader, UnitGetId(hLeader), UNIT_MONSTER, 1, 1);
        for (HUNIT hMinion : ahMinions)
        {
            AISetOwner(m_ptGame, hMinion, UnitGetId(hLeader), UNIT_MONSTER, 1, 1);
            AIAddMinion(m_ptGame, hLeader, hMinion);
        }
    }
};

} // namespace katest
