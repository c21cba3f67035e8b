#pragma once
// The handlers of the item-use chart (row n, half A or B: sItemUseFunc with n in two digits and the letter),
// by the source file that holds them.
//
// Filling a slot replaces its null constant here by the handler's
// declaration, e.g.
//   int32_t sItemUseFunc05B(SGAMEDATA*, HUNIT, HUNIT, HUNIT, int32_t, int32_t, int32_t);
// and defines the handler in the source file its group names. Each group
// is kept apart from the next by its comment line, so that the groups can
// be built independently.
#include <cstdint>

#include "KaGame/SKILLS/SkillsInternal.h"

// SkillItem: item use
inline constexpr PTITEMUSEFUNC sItemUseFunc01A = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc01B = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc02B = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc03B = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc04B = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc05B = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc06B = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc07B = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc08B = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc09B = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc10B = nullptr;
inline constexpr PTITEMUSEFUNC sItemUseFunc11B = nullptr;
