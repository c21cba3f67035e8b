// The player services that are not built yet (see PlayerServices.h).
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrModesInternal.h"

#include <algorithm>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Tessel/Tessel.h"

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

HUNIT PlayerGetActiveWeapon(SGAMEDATA*, HUNIT hPlayer)
{
    // Stand-in: the weapon the unit's skill in use swings, as the rules
    // answer it; the real code keeps the switched weapon set in mind.
    return hPlayer != nullptr ? UnitGetSkillWeapon(hPlayer, 0) : nullptr;
}

void PlayerSwitchActiveWeapon(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: there is one weapon set yet; the real code swaps to the
    // other set for a nonzero switch and must be undone by
    // PlayerActivateWeapon with the same value.
}

void PlayerActivateWeapon(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: nothing was switched (see PlayerSwitchActiveWeapon).
}

void PlayerTradeUpdate(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    // Stand-in: there is no trade yet, so its timer has nothing to do.
}

void PlayerTradeCancel(SGAMEDATA*, HUNIT hPlayer)
{
    // Stand-in: no trade runs yet; the interaction with the other player is
    // cleared, as cancelling a trade must do.
    SUnitClearInteract(hPlayer);
}

void PlayerTradeEnd(SGAMEDATA*, HUNIT hPlayer)
{
    // Stand-in: no trade runs yet; the interaction is cleared, as ending a
    // trade must do.
    SUnitClearInteract(hPlayer);
}

void PlayerTradeCloseBox(SGAMEDATA*, HUNIT hPlayer, HUNIT)
{
    // Stand-in: box items are not opened yet; the interaction is cleared, as
    // closing the box must do.
    SUnitClearInteract(hPlayer);
}

BOOL PlayerTradeIsActive(HUNIT)
{
    // Stand-in: nobody trades yet.
    return 0;
}

void PlayerTradeOfferItem(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: no trade is told of the offered item.
}

void PlayerTradeWithdrawItem(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: no trade is told of the withdrawn item.
}

int32_t PlayerTradeCommand(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nCommand, uint32_t)
{
    // Stand-in: there is no trade yet; trade and stash commands are ignored
    // (0), and a missing player answers 1 as the real code does. The cube's
    // two commands run as the real code must: they need an item
    // interaction (else 3); 23 closes it, 24 transmutes.
    constexpr int32_t kCubeClose = 23;
    constexpr int32_t kCubeTransmute = 24;
    if (hPlayer == nullptr)
    {
        return 1;
    }
    int32_t eType = 0;
    uint32_t dwUnitId = 0;
    SUnitGetInteract(hPlayer, &eType, &dwUnitId);
    if ((nCommand != kCubeClose && nCommand != kCubeTransmute) ||
        SUnitGetInteractUnit(ptGame, hPlayer) == nullptr)
    {
        return 0;
    }
    if (eType != UNIT_ITEM)
    {
        return 3;
    }
    if (nCommand == kCubeClose)
    {
        PlayerEndInteraction(ptGame, hPlayer);
        ITEMSUpdateGrantedSkills(ptGame, hPlayer);
    }
    else
    {
        PlayerTradeTransmute(ptGame, hPlayer);
    }
    return 0;
}

void PlayerTradeSendNotice(HUNIT hPlayer, int32_t nCode, const char* szName)
{
    // Stand-in: the notice goes out as the real one must (0x5A with the code
    // at +1 and the name at +8, cut to 15 characters).
    SSYSTEMMESSAGE tNotice{};
    tNotice.bEvent = static_cast<uint8_t>(nCode);
    tNotice.szName = szName;
    PlayerMsgSendSystemMessage(UnitGetClient(hPlayer, __FILE__, __LINE__), tNotice);
}

void PlayerTradeRequest(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: there is no trade yet; the real request refuses a trade with
    // oneself or with a busy player and tells both clients.
}
