#pragma once
// A host game whose character learns his class skills through the client's
// skill-point command on the bundled tables, in an order that the required
// levels and prerequisite skills allow.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/GAME/SCmdWire.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

namespace katest
{

class SkillsLearnHostFixture : public QuestHostFixture
{
protected:
    static constexpr uint8_t kSpendPoint = 59;
    static constexpr int32_t kLevel = 30;
    static constexpr int32_t kPoints = 60;
    static constexpr int32_t kStrong = 100; // strength and dexterity past every skill's need

    // The class's skills in table order, each placed after its prerequisites
    // and sorted by required level; a skill whose prerequisites are not all
    // class skills of the class is left out (a caller then misses it).
    static std::vector<int32_t> LearningOrder(int32_t nClass)
    {
        std::vector<int32_t> vOrder;
        std::set<int32_t> tLearnt;
        const int32_t nCount = DataTablesGetClassSkillCount(nClass);
        for (int32_t nLevel = 0; nLevel <= kLevel; ++nLevel)
        {
            bool bAdded = true;
            while (bAdded)
            {
                bAdded = false;
                for (int32_t nIndex = 0; nIndex < nCount; ++nIndex)
                {
                    const int32_t nSkill = DataTablesGetClassSkill(nClass, nIndex);
                    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
                    if (tLearnt.count(nSkill) != 0 || ptRow->nReqLevel > nLevel)
                    {
                        continue;
                    }
                    bool bReady = true;
                    for (const int16_t nRequired : ptRow->nReqSkill)
                    {
                        bReady = bReady && (nRequired < 0 || tLearnt.count(nRequired) != 0);
                    }
                    if (bReady)
                    {
                        vOrder.push_back(nSkill);
                        tLearnt.insert(nSkill);
                        bAdded = true;
                    }
                }
            }
        }
        return vOrder;
    }

    // Raises the player to the level (with the experience it takes, so that
    // the experience of a kill keeps him there) with points to spend; a
    // strong player also has the strength and dexterity of every weapon
    // skill.
    void GrowPlayer(bool bStrong = true)
    {
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_LEVEL, kLevel, 0);
                StatsSetUnitStat(
                    hPlayer, STAT_EXPERIENCE,
                    static_cast<int32_t>(DataTablesGetExperienceForLevel(UnitGetClass(hPlayer), kLevel)), 0);
                StatsSetUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, kPoints, 0);
                if (bStrong)
                {
                    StatsSetUnitStat(hPlayer, STAT_STRENGTH, kStrong, 0);
                    StatsSetUnitStat(hPlayer, STAT_DEXTERITY, kStrong, 0);
                }
            });
    }

    // Spends one point on the skill through the client command; true when
    // the server answered with the skill at level 1.
    bool SpendPoint(int32_t nSkill)
    {
        std::vector<uint8_t> vCommand(3, kSpendPoint);
        SCmdPutWord(vCommand.data(), 1, static_cast<uint32_t>(nSkill));
        SendGame(vCommand);
        bool bAnswered = false;
        for (int nFrame = 0; nFrame < 2 && !bAnswered; ++nFrame)
        {
            m_tHost.Step(40);
            for (const ServerCommand& tCommand : TakeServerCommands(m_dwClient, nullptr))
            {
                bAnswered = bAnswered || (tCommand[0] == SCMD_UNITSKILL && tCommand.size() >= 10 &&
                                          (tCommand[7] | tCommand[8] << 8) == nSkill && tCommand[9] == 1);
            }
        }
        return bAnswered;
    }

    // The client selects the skill on the right, his own.
    void Select(int32_t nSkill)
    {
        constexpr uint8_t kSelect = 60;
        constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
        std::vector<uint8_t> vSelect(9, kSelect);
        SCmdPutDword(vSelect.data(), 1, static_cast<uint32_t>(nSkill));
        SCmdPutDword(vSelect.data(), 5, kNoOwner);
        SendGame(vSelect);
    }

    // Whether a unit of the game's list (a unit kind) other than the player
    // is owned by him.
    static bool OwnsUnitOf(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nList)
    {
        for (int32_t nBucket = 0; nBucket < GAME_UNIT_BUCKETS; ++nBucket)
        {
            for (HUNIT hUnit = ptGame->ptUnitLists[nList][nBucket]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                if (hUnit != hPlayer && SUnitGetOwner(ptGame, hUnit) == hPlayer)
                {
                    return true;
                }
            }
        }
        return false;
    }
};

} // namespace katest
