// Binds every exported operation of the server to its ordinal. The host finds
// operations by ordinal through KaGameGetExport.
#include "KaGame/KaGameExports.h"

#include <array>

#include "KaGame/Ai/AiServices.h"
#include "KaGame/DEBUG/Debug.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/GameTable.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/GAME/Task.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// Maps a number to the address of a server function, so a host can call the server without linking
// against its names. sExport packs ordinal, name and function into one row, the static table holds
// the rows, KaGameGetExportTable hands them out as a view, and KaGameGetExport searches that view.
// The addresses are stored without their types, so the caller must know the signature behind an
// ordinal and cast back to it. A new row has to go in at its sorted place, and a number already
// bound must keep its meaning for the host.
template <typename FN> constexpr SKAEXPORT sExport(int nOrdinal, const char* szName, FN pfnFunction)
{
    // A constant expression may not contain this reinterpret_cast, which is why the table is const
    // and not constexpr.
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
    sExport(10011, "SrvDebugInitSeed", &SrvDebugInitSeed),
    sExport(10012, "SrvGetGameCount", &SrvGetGameCount),
    sExport(10013, "SrvGetClientCount", &SrvGetClientCount),
    sExport(10014, "SrvGetGameInfo", &SrvGetGameInfo),
    sExport(10015, "SrvListGames", &SrvListGames),
    sExport(10016, "SrvGetPlayerCount", &SrvGetPlayerCount),
    sExport(10017, "SrvGetPlayerInfos", &SrvGetPlayerInfos),
    sExport(10018, "SrvDescribeUnits", &SrvDescribeUnits),
    sExport(10019, "SrvCountUnitsByClass", &SrvCountUnitsByClass),
    sExport(10020, "SrvGetTotals", &SrvGetTotals),
    sExport(10021, "SrvBroadcastMessage", &SrvBroadcastMessage),
    sExport(10022, "SrvSendGameMessage", &SrvSendGameMessage),
    sExport(10023, "SrvInstallCallbacks", &SrvInstallCallbacks),
    sExport(10024, "SrvRemoveLeavingClient", &SrvRemoveLeavingClient),
    sExport(10025, "DebugFindUnit", &DebugFindUnit),
    sExport(10026, "DebugGetAct", &DebugGetAct),
    sExport(10027, "DebugCountMonsters", &DebugCountMonsters),
    sExport(10028, "DebugGetRoomAt", &DebugGetRoomAt),
    sExport(10029, "PLAYERSAVESaveNow", &PLAYERSAVESaveNow),
    sExport(10033, "SUnitDmgRollContest", &SUnitDmgRollContest),
    sExport(10035, "DebugQuestHook", &DebugQuestHook),
    sExport(10036, "PLAYERSAVESetSavingEnabled", &PLAYERSAVESetSavingEnabled),
    sExport(10037, "QUESTSGetPickedSet", &QUESTSGetPickedSet),
    sExport(10038, "QUESTSIsQuestInGame", &QUESTSIsQuestInGame),
    sExport(10039, "TaskInitTimer", &TaskInitTimer),
    sExport(10040, "TaskFreeQueues", &TaskFreeQueues),
    sExport(10041, "TaskCreateQueue", &TaskCreateQueue),
    sExport(10042, "TaskAddGame", &TaskAddGame),
    sExport(10043, "TaskPopDueTask", &TaskPopDueTask),
    sExport(10044, "TaskGetWaitTime", &TaskGetWaitTime),
    sExport(10045, "sSrvTaskProcessGame", &sSrvTaskProcessGame),
    sExport(10046, "SrvInitServer", &SrvInitServer),
    sExport(10047, "SrvCreateNewEmptyGame", &SrvCreateNewEmptyGame),
    sExport(10048, "AIReturnTrueExport", &AIReturnTrueExport),
    sExport(10049, "AIReturnTrueExport", &AIReturnTrueExport),
    sExport(10050, "SrvShutdownServer", &SrvShutdownServer),
    sExport(10051, "SrvGetFramesPerSecond", &SrvGetFramesPerSecond),
    sExport(10052, "SrvGetMemoryUse", &SrvGetMemoryUse),
    sExport(10053, "SrvGetClientCountHistogram", &SrvGetClientCountHistogram),
    sExport(10054, "SrvGetGameAgeHistogram", &SrvGetGameAgeHistogram),
    sExport(10055, "SrvDisconnectClientByName", &SrvDisconnectClientByName),
    sExport(10056, "SrvSetHostPointer", &SrvSetHostPointer),
    sExport(10057, "SrvGetExpansionGameCount", &SrvGetExpansionGameCount),
    sExport(10058, "SrvCountFlag20Clients", &SrvCountFlag20Clients),
    sExport(10059, "PlayerSetMinPlayerCount", &PlayerSetMinPlayerCount),
    sExport(10062, "SrvReturnArgument", &SrvReturnArgument),
});

} // namespace

// The span points into static storage, so it stays valid for the whole run and the caller frees
// nothing. Two rows may hold the same address, as 10048 and 10049 do, so an address does not lead
// back to one ordinal.
std::span<const SKAEXPORT> KaGameGetExportTable()
{
    // Skips the reserved row of ordinal 0, so the view starts at 10001 and holds no null address.
    // A row put in front of the reserved one would be cut off in its place.
    return std::span<const SKAEXPORT>(sgcExports).subspan(1);
}

// C linkage keeps the name unmangled, so this one function can be looked up by name and the rest
// reached through it.
extern "C" void* KaGameGetExport(int nOrdinal)
{
    // The numbers have gaps, such as 10030 to 10032 and 10034, so an ordinal cannot serve as an
    // index and has to be searched for. Ordinal 0 is not in the view either.
    return KaFindExport(KaGameGetExportTable(), nOrdinal);
}
