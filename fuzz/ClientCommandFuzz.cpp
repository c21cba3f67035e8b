// Client commands to a standing, a dead and a busy (uninterruptible) player:
// the input is {player byte, command byte, then 0..300 message bytes}, the
// command byte becoming byte 0 of the message. Every answer must be 0..3, a
// message of a size its command does not take must change nothing of the
// player, and nothing may crash or leak. The game is made once per process;
// each input frees the units it left and the game is brought back to its
// prepared state.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KaCommon/Stats/Stats.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"
#include "fuzz/support/GameReset.h"
#include "support/UnitGame.h"

namespace
{

constexpr size_t MAX_MESSAGE = 300;

struct SPLAYERLOOK
{
    int32_t nMode;
    int32_t nX;
    int32_t nY;
    bool operator==(const SPLAYERLOOK&) const = default;
};

SPLAYERLOOK sLook(HUNIT hPlayer)
{
    return {hPlayer->nMode, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
}

struct SPREPARED
{
    katest::UnitGame tGame{1, 1};
    kafuzz::GameReset tReset{tGame.Game(), tGame.Rooms()};
};

// The prepared game, made with the tables on the first input.
SPREPARED& sPrepared()
{
    kafuzz::LoadBundledTables();
    static SPREPARED stPrepared;
    return stPrepared;
}

void sRun(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
    {
        return;
    }
    SPREPARED& tPrepared = sPrepared();
    katest::UnitGame& tGame = tPrepared.tGame;
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, 0, hRoom->tCoords.nX + 2, hRoom->tCoords.nY + 2, ptGame,
                                   hRoom, SUNIT_ALLOC_PLACE, PMODE_NEUTRAL, 0);
    if (hPlayer == nullptr)
    {
        tPrepared.tReset.Restore();
        return;
    }
    StatsAllocUnitList(hPlayer, 0, nullptr, nullptr);
    switch (pData[0] % 3)
    {
    case 1:
        hPlayer->nMode = PMODE_DEAD;
        break;
    case 2:
        StatsSetState(hPlayer, STATE_UNINTERRUPTABLE, 1);
        break;
    default:
        break;
    }
    // The message in a buffer of its own size, so a read past it is seen.
    const size_t nLength = std::min(nSize - 1, MAX_MESSAGE + 1);
    std::vector<uint8_t> vMessage(pData + 1, pData + 1 + nLength);
    const SPLAYERLOOK tBefore = sLook(hPlayer);
    const int32_t nResult = PlayerMsgDispatch(ptGame, hPlayer, vMessage.empty() ? nullptr : vMessage.data(),
                                              static_cast<int32_t>(vMessage.size()));
    if (nResult < 0 || nResult > 3)
    {
        std::abort();
    }
    if (!vMessage.empty())
    {
        const auto& tChart = PlrMsgGetChart();
        const size_t nCmd = vMessage[0];
        const bool bWrongSize = nCmd >= tChart.size() || tChart[nCmd].pfnProcess == nullptr ||
                                !PlrMsgSizeFits(tChart[nCmd], static_cast<int32_t>(vMessage.size()));
        if (bWrongSize && !(sLook(hPlayer) == tBefore))
        {
            std::abort();
        }
    }
    tGame.FreeAllUnits();
    tPrepared.tReset.Restore();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    sPrepared();
    kafuzz::RunWithoutLeaks(sRun, pData, nSize);
    return 0;
}
