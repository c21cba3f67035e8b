// The player services that are not built yet (see PlayerServices.h).
#include "KaGame/PLAYER/PlayerServices.h"

#include <algorithm>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

constexpr int32_t sgcPlayerModeNeutral = 1;

} // namespace

void PlayerDoEvent(SGAMEDATA*, HUNIT, int32_t, int32_t, int32_t)
{
    // Stand-in: players have no behaviour yet, so an event does nothing. The
    // real handler runs the kind's slot with (game, player, data, value) and
    // ignores kinds outside 0..14 and empty slots.
}

int32_t PlayerMsgDispatch(SGAMEDATA*, HUNIT, const uint8_t*, int32_t)
{
    // Stand-in: no client command is known yet; every message is taken (0).
    // The real chart checks the command number and exact size and answers 3
    // for malformed input.
    return 0;
}

void PlayerInitUnit(SGAMEDATA*, HUNIT hPlayer, uint32_t)
{
    // Stand-in: the player gets its player info and nothing else. The real
    // code keeps giving it one.
    UnitAllocPlayerInfo(hPlayer);
}

void PlayerEnterNeutral(SGAMEDATA*, HUNIT hPlayer, int32_t, int32_t)
{
    // Stand-in: only the mode is set; the real code also schedules the
    // player's periodic events.
    hPlayer->nMode = sgcPlayerModeNeutral;
}

void PlayerRemovePortal(SGAMEDATA*, HUNIT)
{
    // Stand-in: players open no town portals yet. The real code frees the
    // portal and its partner and marks both rooms for release.
}

void PlayerFreeUnit(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    // Stand-in: frees the player's relation list, its carried items with
    // their inventory and its player info. The real code must free these too,
    // with the pets, party, pending hits, corpses, arena entry and events.
    PlayerListFree(ptGame, hPlayer);
    if (hPlayer->ptInventory != nullptr)
    {
        SUnitFreeInventory(ptGame, hPlayer);
        INVENTORYFree(hPlayer->ptInventory);
    }
    if (hPlayer->uTypeData.ptPlrInfo != nullptr)
    {
        UnitFreePlayerInfo(hPlayer->hPool, hPlayer);
    }
}

void PlayerFreeAll(SGAMEDATA* ptGame)
{
    // Stand-in: frees every player unit with SUnitFreeUnit, as the real code
    // must.
    SUnitFreeAllOfType(ptGame, UNIT_PLAYER);
}

int32_t PLAYERSAVELoadPlayer(SGAMEDATA*, SCLIENT*, const char*, HUNIT* phPlayer)
{
    // Stand-in: no player unit is made yet; 0 (loaded) with *phPlayer NULL.
    // The real loader sets *phPlayer to NULL on every failure.
    *phPlayer = nullptr;
    return 0;
}

BOOL PLAYERSAVESaveCharacter(SGAMEDATA*, SCLIENT* ptClient, BOOL)
{
    // Stand-in: nothing is written; the save counts as handled when the
    // client has a player unit, and a missing player answers FALSE, as the
    // real saver must.
    return ClientGetPlayerUnit(ptClient, 0) != nullptr;
}

uint32_t PLAYERSAVEChecksum(const void* pData, int32_t nSize)
{
    // Stand-in: each byte is added to the sum rotated left by one, until the
    // character save format brings its own checksum.
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    uint32_t dwSum = 0;
    for (int32_t i = 0; i < nSize; ++i)
    {
        dwSum = (dwSum << 1 | dwSum >> 31) + pBytes[i];
    }
    return dwSum;
}

void PlayerMsgSendStatList(HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

void PlayerMsgSendMode(SGAMEDATA*, HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

void PlayerSendItems(HUNIT, SCLIENT*)
{
    // Stand-in: nothing is sent yet.
}

void PlayerSendUnitState(SGAMEDATA*, HUNIT, SCLIENT*, BOOL)
{
    // Stand-in: nothing is sent yet.
}

void PlayerPetsRemoveAll(SGAMEDATA*, HUNIT)
{
    // Stand-in: players have no pets yet.
}

void PlayerPetsFollowOwner(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    // Stand-in: players have no pets yet.
}

void PartyScreenRefreshRelations(SGAMEDATA*, HUNIT)
{
    // Stand-in: the party screen does not exist yet, so there is nothing to
    // refresh.
}

void PlayerTradeAddGold(HUNIT hPlayer, int32_t nGoldStat, int32_t nAmount)
{
    // Stand-in: the stat changes, clamped to 0 and to the player's limit of
    // that stat, as the real code must keep; nothing is sent.
    if (hPlayer == nullptr)
    {
        return;
    }
    const int64_t nLimit =
        nGoldStat == STAT_GOLD ? UnitGetInventoryGoldLimit(hPlayer) : UnitGetStashGoldLimit(hPlayer);
    const int64_t nTotal = static_cast<int64_t>(StatsGetUnitStat(hPlayer, nGoldStat, 0)) + nAmount;
    StatsSetUnitStat(hPlayer, nGoldStat, static_cast<int32_t>(std::clamp<int64_t>(nTotal, 0, nLimit)), 0);
}

void PlayerMsgBroadcastNotice(SGAMEDATA* ptGame, const char* szText, int32_t)
{
    // Stand-in: the notice goes as a plain 0x26 chat record (chat type 4, no
    // sender) with the text cut to 255 characters; the real one keeps that cut.
    constexpr uint8_t NOTICE_CHAT_TYPE = 4;
    SCHATDATA tChat{};
    tChat.bHeader[0] = SCMD_CHAT;
    tChat.bHeader[1] = NOTICE_CHAT_TYPE;
    TesselCopyString(reinterpret_cast<char*>(tChat.bCustomText), szText != nullptr ? szText : "",
                     CHAT_MAX_CHAR_LENGTH);
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        SCHATDATA tCopy = tChat;
        SCmdSendChatMessage(ptClient, &tCopy);
    }
}

void StartModeXY(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t, int32_t nMode, int32_t nX, int32_t nY, BOOL)
{
    // Stand-in: only the mode change and the turn toward the point. The real
    // code checks the mode, walks the path there and schedules the mode's
    // events on the wheel.
    if (hPlayer == nullptr)
    {
        return;
    }
    SUnitSetMode(ptGame, hPlayer, nMode);
    UnitTurnToPoint(hPlayer, nX, nY);
}

BOOL PlayerPetsDetachPet(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: players have no pet lists yet, so no pet stays attached
    // (FALSE). The real code keeps the hireling listed and answers TRUE for it.
    return 0;
}
