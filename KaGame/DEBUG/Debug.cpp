// Debugging exports on the game in slot 1.
#include "KaGame/DEBUG/Debug.h"

#include <atomic>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// Lets a debugger ask about the game in slot 1 through small free functions. Those that read the
// game go through sWithDebugGame, which finds it by its slot key, takes its lock, runs a lambda on
// it and unlocks before the answer is returned. Without such a game they answer 0 or null. The
// quest hook passes on to the quest code, and the damage hooks have empty bodies.
constexpr uint16_t DEBUG_GAME_ID = 1;

// The game a debugging export holds locked, for a debugger to look at.
std::atomic<SGAMEDATA*> sgptDebugGame{nullptr};

// Runs fn on the slot-1 game under its lock; answers fn's result, or the
// fallback without a game.
template <typename T, typename FN> T sWithDebugGame(T tFallback, FN&& fn)
{
    SGAMEDATA* ptGame = SrvLockGameByKey(SrvGetSlotKey(DEBUG_GAME_ID));
    if (ptGame == nullptr)
    {
        return tFallback;
    }
    // Set only under the game's lock and cleared before the unlock, so a non-null value names a
    // game that an export is holding.
    sgptDebugGame = ptGame;
    const T tResult = fn(ptGame);
    sgptDebugGame = nullptr;
    SrvUnlockGame(ptGame);
    return tResult;
}

} // namespace

uint32_t SrvDebugInitSeed()
{
    return sWithDebugGame<uint32_t>(0, [](SGAMEDATA* ptGame) { return ptGame->dwInitSeed; });
}

HUNIT DebugFindUnit(int32_t eType, uint32_t dwUnitId)
{
    return sWithDebugGame<HUNIT>(nullptr,
                                 [&](SGAMEDATA* ptGame) { return SUnitFindUnit(ptGame, eType, dwUnitId); });
}

SACT* DebugGetAct(int32_t nAct)
{
    // The act number indexes ptAct directly, so it is checked before the game is locked.
    if (nAct < 0 || nAct >= SRV_NUM_ACTS)
    {
        return nullptr;
    }
    return sWithDebugGame<SACT*>(nullptr, [&](SGAMEDATA* ptGame) { return ptGame->ptAct[nAct]; });
}

int32_t DebugCountMonsters()
{
    // 0 also stands for no game in slot 1.
    return sWithDebugGame<int32_t>(
        0,
        [](SGAMEDATA* ptGame) { return static_cast<int32_t>(SrvCountGameUnits(ptGame, UNITKIND_MONSTER)); });
}

HROOM DebugGetRoomAt(int32_t nAct, int32_t nX, int32_t nY)
{
    if (nAct < 0 || nAct >= SRV_NUM_ACTS)
    {
        return nullptr;
    }
    return sWithDebugGame<HROOM>(nullptr,
                                 [&](SGAMEDATA* ptGame)
                                 {
                                     SACT* ptAct = ptGame->ptAct[nAct];
                                     return ptAct != nullptr ? DungeonFindRoomInAct(ptAct, nX, nY) : nullptr;
                                 });
}

void DebugQuestHook()
{
    QUESTSDisablePickSet();
}

void DebugDamageHook(HUNIT, int32_t, int32_t) {}

void DebugDamageHookNamed(HUNIT, int32_t, int32_t, const char*) {}

void DebugDamageHookValues(HUNIT, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
