#pragma once
// Player modes inside the player code: the start and do charts, the frame of
// the current mode, standing and the weapon step after a mode.
#include <array>
#include <cstdint>

#include "KaCommon/UNITS/Units.h"
#include "KaGame/PLAYER/PlayerServices.h"

// A start toward a point and one toward a unit; neither answers anything.
using PFNPLAYERSTARTXY = void (*)(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, int32_t nX, int32_t nY);
using PFNPLAYERSTARTID = void (*)(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, HUNIT hTarget);
// A frame of a running mode: 1 while the mode goes on, 2 when it is over.
using PFNPLAYERMODEDO = int32_t (*)(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eKind, int32_t nFrame);

struct SPLAYERSTARTROW
{
    PFNPLAYERSTARTXY pfnStartXY;
    PFNPLAYERSTARTID pfnStartID;
};

const std::array<SPLAYERSTARTROW, NUM_PLAYERMODES>& PlayerModeGetStartChart();
const std::array<PFNPLAYERMODEDO, NUM_PLAYERMODES>& PlayerModeGetDoFunctions();

// Standing: mode 5 in a town room, 1 in another room, eMode without a room;
// the mode events go and the skill in use is cleared.
void PlayerModeStartNeutral(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode);

// The stamina a frame of running costs outside town (at least 1); FALSE for
// a player who cannot run (no class row or no inventory).
BOOL PlayerModeGetRunDrain(HUNIT hPlayer, int32_t* pnDrain);

// The least time (ms, exclusive) and squared distance (exclusive) between
// two entries of the position ring.
constexpr uint32_t PLAYER_RING_MIN_TICKS = 25;
constexpr int32_t PLAYER_RING_MIN_DIST2 = 45;
// Adds the player's position to the ring when both limits are passed.
void PlayerModeRecordPosition(HUNIT hPlayer);

// The skill in use; a unit made without a skill list has none.
inline HSKILL PlayerModeGetUsedSkill(HUNIT hPlayer)
{
    return hPlayer->ptSkillList != nullptr ? UnitGetUsedSkill(hPlayer) : nullptr;
}
inline void PlayerModeSetUsedSkill(HUNIT hPlayer, HSKILL hSkill)
{
    if (hPlayer->ptSkillList != nullptr)
    {
        UnitSetUsedSkill(hPlayer, hSkill);
    }
}
