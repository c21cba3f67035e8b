#pragma once
// The four handler charts of the skill code: their handler types and sizes,
// the checked lookup every caller uses, and the accessors through which the
// driver reaches the start and do charts (a test may point them at charts of
// its own).
//
// Every handler a chart names is declared in the chart's header
// (SkillsStartChartInternal.h, SkillsDoChartInternal.h,
// SkillsEventChartInternal.h, SkillsItemUseChartInternal.h), grouped by the
// source file that defines it; a slot no skill uses holds null in the chart
// (SkillsChart.cpp).
#include <array>
#include <cstddef>
#include <cstdint>

#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SDAMAGE;

// Start and do handlers: (game, unit, skill id, skill level). A start
// handler answers 0 to refuse the skill; a do handler answers its result.
using PTSKILLSTARTFUNC = int32_t (*)(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
using PTSKILLDOFUNC = int32_t (*)(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// Event handlers: (game, event kind, unit, other unit, damage record, data,
// user data); the unit event list calls them as it calls any handler.
using PTSKILLEVENTFUNC = PFNUNITEVENT;
// Item-use handlers: (game, unit, item, target item or unit, x, y, value).
using PTITEMUSEFUNC = int32_t (*)(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT hTarget, int32_t nX,
                                  int32_t nY, int32_t nValue);

// One row of the item-use chart: the arming half and the use itself.
struct SITEMUSEFUNCS
{
    PTITEMUSEFUNC pfnA;
    PTITEMUSEFUNC pfnB;
};

constexpr int32_t SKILL_START_SLOTS = 91;
constexpr int32_t SKILL_DO_SLOTS = 191;
constexpr int32_t SKILL_EVENT_SLOTS = 50;
constexpr int32_t SKILL_ITEMUSE_SLOTS = 31;

using SKILLSTARTCHART = std::array<PTSKILLSTARTFUNC, SKILL_START_SLOTS>;
using SKILLDOCHART = std::array<PTSKILLDOFUNC, SKILL_DO_SLOTS>;
using SKILLEVENTCHART = std::array<PTSKILLEVENTFUNC, SKILL_EVENT_SLOTS>;
using SKILLITEMUSECHART = std::array<SITEMUSEFUNCS, SKILL_ITEMUSE_SLOTS>;

// The built-in charts.
extern const SKILLSTARTCHART sgSkillSrvStFuncTable;
extern const SKILLDOCHART sgSkillSrvDoFuncTable;
extern const SKILLEVENTCHART sgSkillEventFuncTable;
extern const SKILLITEMUSECHART sgItemUseFuncTable;

// The start and do charts the driver calls: the built-in ones unless a
// test has put others in their place (null puts the built-in one back).
const SKILLSTARTCHART& SkillsGetStartChart();
const SKILLDOCHART& SkillsGetDoChart();
void SkillsSetStartChart(const SKILLSTARTCHART* ptChart);
void SkillsSetDoChart(const SKILLDOCHART* ptChart);

// The checked lookup of every skill chart: the handler of the slot, null for
// a slot outside the chart or an empty one.
template <typename Fn, std::size_t N> Fn SkillsChartHandler(const std::array<Fn, N>& tChart, int64_t nSlot)
{
    const Fn* ppfnRow = ChartGetRow(tChart, nSlot);
    return ppfnRow != nullptr ? *ppfnRow : nullptr;
}

// The item-use row of a use-function number, null outside the chart.
inline const SITEMUSEFUNCS* SkillsItemUseRow(int64_t nSlot)
{
    return ChartGetRow(sgItemUseFuncTable, nSlot);
}

// Internal steps of the driver shared between its source files.
// A player goes back to its neutral mode (town or field) without a skill.
void SkillsSetPlayerNeutral(SGAMEDATA* ptGame, HUNIT hUnit);
// The point a unit aims at: its path target unit's position, else its path
// target point; false when either coordinate is 0.
bool SkillsGetAimPoint(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnX, int32_t* pnY);
// Whether the unit can pay one use of the skill at the level now (players
// only; everyone else can).
bool SkillsCanPay(HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// One draw below n > 0 from the unit's seed (0 for n <= 0, which draws
// nothing).
int32_t SkillsDrawBelow(HUNIT hUnit, int32_t nRange);
// Whether the state is a row of the states table, the stat a row of
// itemstatcost, the overlay a row of the overlays.
bool SkillsIsStateRow(int32_t nState);
bool SkillsIsStatRow(int32_t nStat);
// Pet set-up steps of the raising skills: the look of a raised monster by
// its tier (bExtra: the extra variant; bRandom: the random pair drawn from the
// caster's seed), and the owner's resistance bonus for pets.
void sSkillsSetPetComponents(HUNIT hCaster, HUNIT hPet, int32_t nTier, bool bExtra, bool bRandom);
void sSkillsAddPetResistBonus(HUNIT hOwner, HUNIT hPet);
