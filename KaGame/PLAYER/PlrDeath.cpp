// A player's death: the start of the dying mode (a disguise may save him,
// gold is lost, the ear drops to a player killer, every client is told), the
// end of it or a direct start of lying dead (a corpse is left with his
// belongings and the character is saved), and the death notice.
#include <cstring>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/PLAYER/PlrModesInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr uint16_t sgcClientFlagSaveOnDeath = 0x4;
constexpr uint16_t sgcClientFlagDead = 0x8;
constexpr uint32_t sgcUnitFlagSelectable = 0x2;
constexpr int32_t sgcSkillTimerEvents[] = {8, 9};
constexpr uint16_t sgcMonsterFlagSuperUnique = 0x2;

// The 0x5A death notice.
constexpr uint8_t sgcNoticeEvent = 6;
constexpr uint8_t sgcNoticeValue = 4;
constexpr int32_t sgcNoticeKillerClass = 3;
constexpr int32_t sgcNoticeKillerType = 7;
constexpr int32_t sgcNoticeVictimName = 8;
constexpr int32_t sgcNoticeKillerName = 0x18;
constexpr int32_t sgcNoticeNameSize = 16;
constexpr uint8_t sgcNoKillerType = 6;

void sSetClientFlag(SCLIENT* ptClient, uint16_t wFlag)
{
    if (ptClient != nullptr)
    {
        ClientSetFlags(ptClient, static_cast<uint16_t>(ClientGetFlags(ptClient) | wFlag));
    }
}

// What dying and lying dead share: no life, no attached or passing states,
// a corpse footprint, no skill timers and no mode events.
void sLayDown(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SUnitResetAnimation(hPlayer);
    StatsSetUnitStat(hPlayer, STAT_LIFE, 0, 0);
    StatsFreeAttachedLists(hPlayer);
    StatsClearStatesOnDeath(hPlayer, 0);
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        ClientSetLinkedUnit(ptClient, nullptr);
    }
    PathSetCorpseCollision(hPlayer, 0);
    for (const int32_t eKind : sgcSkillTimerEvents)
    {
        EventRemoveUnitEvents(ptGame, hPlayer, eKind, 0);
    }
    EventCancelModeEvents(ptGame, hPlayer);
    PlayerModeSetUsedSkill(hPlayer, nullptr);
}

// The player on whose behalf the unit killed: a player, or the player that
// owns a killing monster; NULL for anyone else.
HUNIT sKillingPlayer(SGAMEDATA*, HUNIT hKiller)
{
    if (hKiller == nullptr)
    {
        return nullptr;
    }
    if (UnitGetType(hKiller) == UNIT_PLAYER)
    {
        return hKiller;
    }
    if (UnitGetType(hKiller) == UNIT_MONSTER)
    {
        HUNIT hOwner = AIGetOwner(hKiller);
        if (hOwner != nullptr && UnitGetType(hOwner) == UNIT_PLAYER)
        {
            return hOwner;
        }
    }
    return nullptr;
}

const char* sClientName(HUNIT hPlayer)
{
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    return ptClient != nullptr ? ClientGetName(ptClient) : nullptr;
}

// At most 15 characters and the terminator; an empty or missing name
// leaves the field zero.
void sPutName(uint8_t* pbField, const char* szName)
{
    if (szName == nullptr)
    {
        return;
    }
    const size_t nLength = strnlen(szName, sgcNoticeNameSize - 1);
    std::memcpy(pbField, szName, nLength);
    pbField[nLength] = 0;
}

} // namespace

void PlayerDeathStartDying(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, HUNIT hKiller)
{
    if (SkillsRemoveDisguiseStates(hPlayer) != 0)
    {
        // The disguise takes the blow: the player stands on, alive.
        StartModeXY(ptGame, hPlayer, nullptr, PMODE_NEUTRAL, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer), 1);
        return;
    }
    PlayerDeathGoldLoss(ptGame, hPlayer, hKiller);
    SUnitSetMode(ptGame, hPlayer, eMode);
    sSetClientFlag(UnitGetClient(hPlayer, __FILE__, __LINE__), sgcClientFlagDead);
    sLayDown(ptGame, hPlayer);
    SUnitScheduleModeEvents(ptGame, hPlayer);
    if (StatsGetState(hPlayer, STATE_CORPSE) == 0)
    {
        hPlayer->dwFlags &= ~sgcUnitFlagSelectable;
    }
    HUNIT hPlayerKiller = sKillingPlayer(ptGame, hKiller);
    if (hKiller != hPlayer && hPlayerKiller != nullptr && hPlayerKiller != hPlayer)
    {
        ITEMSDropEar(ptGame, hPlayer);
    }
    if (hKiller != nullptr)
    {
        PlayerMsgSendDeathNotice(ptGame, hKiller, hPlayer);
        ArenaUnitKilled(ptGame, hPlayer, hKiller);
    }
    PlayerAbortInteraction(ptGame, hPlayer);
}

void PlayerDeathAfterDying(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    PlayerModeCreateCorpse(ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer), UnitGetRoom(hPlayer));
    PlayerPetsRemoveAll(ptGame, hPlayer);
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    sSetClientFlag(ptClient, sgcClientFlagDead);
    if (ptClient != nullptr &&
        (SrvGetCallbacks() == nullptr || ClientTestFlags(ptClient, sgcClientFlagSaveOnDeath) != 0))
    {
        PLAYERSAVESavePlayer(ptGame, hPlayer, ClientGetName(ptClient), 0);
    }
    SUnitSetMode(ptGame, hPlayer, PMODE_DEAD);
    sLayDown(ptGame, hPlayer);
}

void PlayerDeathStartDead(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t, int32_t, int32_t)
{
    PlayerDeathAfterDying(ptGame, hPlayer);
}

void PlayerMsgSendDeathNotice(SGAMEDATA* ptGame, HUNIT hKiller, HUNIT hVictim)
{
    PALU_ASSERT_TEXT(hVictim != nullptr && UnitGetType(hVictim) == UNIT_PLAYER,
                     "UnitGetType (hDead) == UNIT_PLAYER");
    if (HUNIT hOwner = sKillingPlayer(ptGame, hKiller))
    {
        hKiller = hOwner;
    }
    uint8_t abNotice[SCMD_SYSTEM_MESSAGE_SIZE] = {};
    static_assert(SCMD_SYSTEM_MESSAGE_SIZE >= sgcNoticeKillerName + sgcNoticeNameSize);
    SCmdPutByte(abNotice, 0, SCMD_SYSTEM_MESSAGE);
    SCmdPutByte(abNotice, 1, sgcNoticeEvent);
    SCmdPutByte(abNotice, 2, sgcNoticeValue);
    SCmdPutDword(abNotice, sgcNoticeKillerClass,
                 hKiller != nullptr ? static_cast<uint32_t>(UnitGetClass(hKiller)) : UINT32_MAX);
    SCmdPutByte(abNotice, sgcNoticeKillerType,
                hKiller != nullptr ? static_cast<uint32_t>(UnitGetType(hKiller)) : sgcNoKillerType);
    sPutName(abNotice + sgcNoticeVictimName, sClientName(hVictim));
    if (hKiller != nullptr && UnitGetType(hKiller) == UNIT_PLAYER)
    {
        sPutName(abNotice + sgcNoticeKillerName, sClientName(hKiller));
    }
    else if (hKiller != nullptr && UnitGetType(hKiller) == UNIT_MONSTER &&
             MonsterTestFlags(hKiller, sgcMonsterFlagSuperUnique) != 0)
    {
        SCmdPutWord(abNotice, sgcNoticeKillerName, MonsterGetSuperUniqueId(hKiller));
    }
    PlayerMsgSendEventToAll(ptGame, abNotice);
}
