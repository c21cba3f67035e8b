// Player events: the player class handler of the event wheel and its slots
// for the frames and the end of the current mode.
#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrModesInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

namespace
{

using PFNPLAYEREVENT = void (*)(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nData, int32_t nValue);

// Modes after which spent weapons are put back.
bool sModeSpendsWeapons(int32_t eMode)
{
    return eMode == 7 || eMode == 8 || eMode == 11;
}

// The end of mode eEnded: weapons put back after a spending skill, then the
// next mode.
void sAfterMode(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eEnded)
{
    const HSKILL hUsed = PlayerModeGetUsedSkill(hPlayer);
    if (sModeSpendsWeapons(eEnded) ||
        (hUsed != nullptr &&
         DataTablesTestSkillFlag(SkillsGetType(hUsed, __FILE__, __LINE__), SKILLFLAG_DURABILITY)))
    {
        PlayerModeRestoreWeapons(ptGame, hPlayer);
        PlayerModeCheckBrokenItems(ptGame, hPlayer);
    }
    if (eEnded == PMODE_DEATH)
    {
        PlayerDeathAfterDying(ptGame, hPlayer);
    }
    else if (eEnded == PMODE_KNOCKBACK)
    {
        StartModeXY(ptGame, hPlayer, nullptr, PMODE_GETHIT, 0, 0, 0);
    }
    else
    {
        PlayerModeStartNeutral(ptGame, hPlayer, PMODE_NEUTRAL);
    }
}

void sPlayerEventModeFrame(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nData, int32_t nValue)
{
    // The mode that ends is the one whose frame ran, whatever the frame left.
    const int32_t eMode = hPlayer->nMode;
    if (PlayerModeDoFrame(ptGame, hPlayer, nData, nValue) == 2)
    {
        sAfterMode(ptGame, hPlayer, eMode);
    }
}

void sPlayerEventAfterMode(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t, int32_t)
{
    sAfterMode(ptGame, hPlayer, hPlayer->nMode);
}

// Slots 3, 6, 11, 12 and 13 (regeneration, overhead text, party refresh,
// timed stat lists, trade) come with their own code.
constexpr std::array<PFNPLAYEREVENT, NUM_EVENTTYPES> scpfnPlayerEventFunctions = {
    /* 0 */ sPlayerEventModeFrame,
    /* 1 */ sPlayerEventAfterMode,
    /* 2 */ nullptr,
    /* 3 */ nullptr,
    /* 4 */ nullptr,
    /* 5 */ SkillsStateActiveEvent,
    /* 6 */ nullptr,
    /* 7 */ nullptr,
    /* 8 */ SkillsPeriodicEvent,
    /* 9 */ SkillsItemPeriodicEvent,
    /* 10 */ nullptr,
    /* 11 */ nullptr,
    /* 12 */ nullptr,
    /* 13 */ nullptr,
    /* 14 */ nullptr,
};

} // namespace

void PlayerDoEvent(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eKind, int32_t nData, int32_t nValue)
{
    const PFNPLAYEREVENT* ppfnSlot = ChartGetRow(scpfnPlayerEventFunctions, eKind);
    if (hPlayer == nullptr || ppfnSlot == nullptr || *ppfnSlot == nullptr)
    {
        return;
    }
    (*ppfnSlot)(ptGame, hPlayer, nData, nValue);
}
