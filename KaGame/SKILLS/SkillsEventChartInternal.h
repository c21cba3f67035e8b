#pragma once
// The handlers of the event chart (slot n: sEventFunc with n in two digits), by the source file that holds
// them.
//
// Filling a slot replaces its null constant here by the handler's
// declaration, e.g.
//   int32_t sEventFunc06(SGAMEDATA*, int32_t, HUNIT, HUNIT, SDAMAGE*, uint32_t, uint32_t);
// and defines the handler in the source file its group names. Each group
// is kept apart from the next by its comment line, so that the groups can
// be built independently.
#include <cstdint>

#include "KaGame/SKILLS/SkillsInternal.h"

// SkillItem: item stat events
inline constexpr PTSKILLEVENTFUNC sEventFunc06 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc07 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc08 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc09 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc10 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc11 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc12 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc13 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc14 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc15 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc16 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc17 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc18 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc19 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc20 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc21 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc28 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc29 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc30 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc31 = nullptr;

// SkillMag: elemental spells
inline constexpr PTSKILLEVENTFUNC sEventFunc24 = nullptr;

// SkilPal: aura events
inline constexpr PTSKILLEVENTFUNC sEventFunc01 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc02 = nullptr;
inline constexpr PTSKILLEVENTFUNC sEventFunc03 = nullptr;

// SkillShaman: shape-change skills
inline constexpr PTSKILLEVENTFUNC sEventFunc25 = nullptr;

// SkillWlk: curses
int32_t sEventFunc04(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
int32_t sEventFunc05(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
int32_t sEventFunc22(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
int32_t sEventFunc23(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
int32_t sEventFunc26(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
int32_t sEventFunc27(SGAMEDATA* ptGame, int32_t nEvent, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage,
                     uint32_t dwSkill, uint32_t dwLevel);
