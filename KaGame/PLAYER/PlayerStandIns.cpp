// The player services that are not built yet (see PlayerServices.h).
#include "KaGame/PLAYER/PlayerServices.h"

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
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Tessel/Tessel.h"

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

namespace
{

struct SPETSEARCH
{
    uint32_t dwOwnerId;
    HUNIT hFound;
};

int32_t sFindHireling(SGAMEDATA*, HUNIT hUnit, void* pData)
{
    auto* ptSearch = static_cast<SPETSEARCH*>(pData);
    uint32_t dwOwnerId = 0;
    int32_t eOwnerType = 0;
    AIGetOwnerId(hUnit, &dwOwnerId, &eOwnerType);
    if (eOwnerType != UNIT_PLAYER || dwOwnerId != ptSearch->dwOwnerId || MonsterGetSpecialClass(hUnit) == 0)
    {
        return 0;
    }
    ptSearch->hFound = hUnit;
    return 1;
}

} // namespace

HUNIT PlayerPetGetFirstOfType(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nPetType, BOOL)
{
    // Stand-in: players keep no pet list yet; a hireling is found as the
    // first living monster of a special class whose owner link names the
    // player. Other pet kinds are not found.
    if (ptGame == nullptr || hPlayer == nullptr || nPetType != PLAYER_PET_HIRELING)
    {
        return nullptr;
    }
    SPETSEARCH tSearch{UnitGetId(hPlayer), nullptr};
    SUnitIterateUnits(ptGame, SUNIT_LIST_MONSTERS, &tSearch, sFindHireling);
    return tSearch.hFound;
}

void PlayerPetsOnPetDeath(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: players keep no pet list yet; the real code marks a hireling
    // dead in its owner's list.
}

SPETRECORD* PlayerPetsGetPetRecord(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwPetId)
{
    // Stand-in: players keep no pet records yet; the record is made up from
    // the pet itself (its class's first hireling row and its level) in a
    // per-thread record that the next call overwrites. The real record lives
    // with the player's pet list.
    thread_local SPETRECORD tRecord{};
    if (ptGame == nullptr || hPlayer == nullptr)
    {
        return nullptr;
    }
    HUNIT hPet = SUnitFindUnit(ptGame, UNIT_MONSTER, dwPetId);
    if (hPet == nullptr)
    {
        return nullptr;
    }
    const SHIRELINGSTATS* ptRow =
        DataTablesGetNextHirelingByClass(ptGame->dwExpansion != 0, UnitGetClass(hPet), nullptr);
    if (ptRow == nullptr)
    {
        return nullptr;
    }
    tRecord.dwNameId = 0;
    tRecord.nHirelingId = ptRow->nId;
    tRecord.nLevel = StatsGetUnitStat(hPet, STAT_LEVEL, 0);
    return &tRecord;
}

void PlayerApplyLevelUp(SGAMEDATA*, HUNIT hPlayer)
{
    // Stand-in: the level stat follows the experience; the real code also
    // hands out stat and skill points, life and mana and tells the client.
    if (hPlayer == nullptr)
    {
        return;
    }
    const uint32_t dwExperience = static_cast<uint32_t>(StatsGetUnitStat(hPlayer, STAT_EXPERIENCE, 0));
    StatsSetUnitStat(hPlayer, STAT_LEVEL,
                     DataTablesGetLevelFromExperience(UnitGetClass(hPlayer), dwExperience), 0);
}

void StartModeID(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t, int32_t nMode, int32_t, uint32_t)
{
    // Stand-in: the mode is set as a mode change sets it (queued hits end);
    // the real code runs the mode's start function with skill and target.
    if (hPlayer != nullptr)
    {
        SUnitSetMode(ptGame, hPlayer, nMode);
    }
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

int32_t PlayerModeDoFrame(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    // Stand-in: modes have no frame functions yet, so no mode ends on a frame
    // event (0). The real code runs the current mode's function and answers
    // PLAYER_MODE_ENDED when the mode is over.
    return 0;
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

void PlayerModeRestoreWeapons(SGAMEDATA*, HUNIT)
{
    // Stand-in: the weapons stay as they are. The real code re-selects the
    // player's skills and weapon set once a hand item ran out.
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
