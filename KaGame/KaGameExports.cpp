// Binds every exported operation of the server to its ordinal. The host finds
// operations by ordinal through KaGameGetExport.
#include "KaGame/KaGameExports.h"

#include <array>

#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/GameTable.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

template <typename FN> constexpr SKAEXPORT sExport(int nOrdinal, const char* szName, FN pfnFunction)
{
    return SKAEXPORT{nOrdinal, szName, reinterpret_cast<void*>(pfnFunction)};
}

// Sorted by ordinal (a test checks it); ordinals that share one body name the same function.
const auto sgcExports = std::to_array<SKAEXPORT>({
    SKAEXPORT{0, "reserved", nullptr},
    sExport(10001, "SrvGetUnusedGlobal", &SrvGetUnusedGlobal),
    sExport(10002, "SrvInstallGameTable", &SrvInstallGameTable),
    sExport(10003, "SrvPumpNetwork", &SrvPumpNetwork),
    sExport(10004, "SrvProcessAllGames", &SrvProcessAllGames),
    sExport(10005, "SrvSendAllMsgs", &SrvSendAllMsgs),
    sExport(10006, "SrvShutdownAllGames", &SrvShutdownAllGames),
    sExport(10007, "SrvRecvDatabaseCharacter", &SrvRecvDatabaseCharacter),
    sExport(10008, "SrvSetFramesPerSecond", &SrvSetFramesPerSecond),
    sExport(10009, "SrvSetStartAct", &SrvSetStartAct),
    sExport(10010, "SrvSetFixedSeed", &SrvSetFixedSeed),
    sExport(10023, "SrvInstallCallbacks", &SrvInstallCallbacks),
    sExport(10024, "SrvRemoveLeavingClient", &SrvRemoveLeavingClient),
    sExport(10033, "SUnitDmgRollContest", &SUnitDmgRollContest),
    sExport(10046, "SrvInitServer", &SrvInitServer),
    sExport(10047, "SrvCreateNewEmptyGame", &SrvCreateNewEmptyGame),
    sExport(10050, "SrvShutdownServer", &SrvShutdownServer),
    sExport(10055, "SrvDisconnectClientByName", &SrvDisconnectClientByName),
    sExport(10056, "SrvSetHostPointer", &SrvSetHostPointer),
    sExport(10062, "SrvReturnArgument", &SrvReturnArgument),
});

} // namespace

std::span<const SKAEXPORT> KaGameGetExportTable()
{
    return std::span<const SKAEXPORT>(sgcExports).subspan(1);
}

extern "C" void* KaGameGetExport(int nOrdinal)
{
    return KaFindExport(KaGameGetExportTable(), nOrdinal);
}
