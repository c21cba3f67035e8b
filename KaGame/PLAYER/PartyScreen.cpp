// The party screen: what a player sets toward another player (loot
// permission, squelch switches, hostility, invitations) and joining and
// leaving parties, with the notices the other players get.
#include <array>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/UNIT/Friendly.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Win32/Win32.h"

namespace
{

// The level tests use less-than, so level 9 is enough and level 8 is not. The limit applies to the
// player who declares, to the target, and to each member of the target's party.
constexpr int32_t sgcMinHostileLevel = 9;
// In milliseconds, the unit of GetTickCount, so one minute.
constexpr DWORD sgcHostileInterval = 60000;
constexpr uint16_t sgcHardcoreClient = 0x04;
constexpr uint16_t sgcHostileRefusedCode = 19;
// Used here for a hostility declaration that comes before the interval has run out.
constexpr int32_t sgcStashOpenNotice = 16;

using PFNPARTYCOMMAND = void (*)(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, int32_t nValue,
                                 BOOL* pbError);

// A handler reports a refusal by setting *pbError, which PartyScreenDispatch turns into result 3.
// A handler that returns without setting it counts as done, even if it changed nothing.
struct SPARTYCOMMAND
{
    PFNPARTYCOMMAND pfnProcess;
};

// The kind of a notice follows from its code.
uint8_t sNoticeKind(uint8_t bCode)
{
    switch (bCode)
    {
    case PARTY_NOTICE_LOOT:
    case PARTY_NOTICE_LOOT_ALT:
        return 4;
    case PARTY_NOTICE_HOSTILE:
        return 8;
    case PARTY_NOTICE_PEACE:
        return 0;
    case PARTY_NOTICE_INVITED:
    case PARTY_NOTICE_JOINED_YOURS:
    case PARTY_NOTICE_YOU_JOINED:
        return 2;
    case PARTY_NOTICE_INVITE_WITHDRAWN:
    case PARTY_NOTICE_LEFT:
    case PARTY_NOTICE_NO_LOOT:
    case PARTY_NOTICE_NO_LOOT_ALT:
        return 9;
    default:
        return 3;
    }
}

// The receiver comes first and the player the notice is about second, so sNotify(hOther, hPlayer,
// ...) tells hOther about hPlayer.
void sNotify(HUNIT hReceiver, HUNIT hAbout, uint8_t bCode)
{
    PartyScreenNotify(UnitGetClient(hReceiver, __FILE__, __LINE__), UnitGetId(hAbout), bCode);
}

// Relations are directional: what A holds toward B is separate from what B holds toward A.
// Handlers call this before they read or write either side.
void sEnsureBoth(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther)
{
    PlayerListEnsureRelation(ptGame, hPlayer, hOther);
    PlayerListEnsureRelation(ptGame, hOther, hPlayer);
}

// A's client learns A's flags and value toward B.
void sMemberInfo(HUNIT hA, HUNIT hB)
{
    SCmdSendPartyMemberInfo(hA, hB, SUnitGetPartyId(hB),
                            static_cast<uint16_t>(PlayerListGetRelationFlags(hA, hB)),
                            static_cast<uint16_t>(PlayerListGetRelationValue(hA, hB)));
}

void sSendRelationBothWays(HUNIT hPlayer, HUNIT hOther)
{
    PlayerListSendRelation(hPlayer, hOther);
    PlayerListSendRelation(hOther, hPlayer);
}

void sBroadcastRelationBothWays(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther)
{
    PlayerListBroadcastRelation(ptGame, hPlayer, hOther);
    PlayerListBroadcastRelation(ptGame, hOther, hPlayer);
}

bool sInParty(HUNIT hUnit)
{
    return SUnitGetPartyId(hUnit) != PARTY_NONE;
}

// Looks only at hUnit's own party and does not compare it with the viewer's. RELATION_INPARTY
// therefore means that the unit is in some party, not that the two share one.
uint32_t sPartyValue(HUNIT hUnit)
{
    return sInParty(hUnit) ? RELATION_INPARTY : RELATION_NONE;
}

// Sets or clears one switch by the value, when it differs; both players are
// told what each has set toward the other.
void sSetSwitch(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, int32_t nValue, uint32_t dwMask)
{
    sEnsureBoth(ptGame, hPlayer, hOther);
    // The relation comes back as masked bits and nValue may be any number, so both are reduced to
    // a bool before they are compared.
    const bool bSet = PlayerListGetRelation(hPlayer, hOther, dwMask) != 0;
    if (bSet != (nValue != 0))
    {
        PlayerListSetRelationFlag(ptGame, hPlayer, hOther, dwMask, nValue != 0);
    }
    sMemberInfo(hPlayer, hOther);
    sMemberInfo(hOther, hPlayer);
}

// Classes whose loot notices use the second wording.
bool sAltLootWording(HUNIT hPlayer)
{
    const int32_t nClass = UnitGetClass(hPlayer);
    return nClass == 0 || nClass == 1 || nClass == 6;
}

void sPartySetRelationFlag1(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, int32_t nValue, BOOL*)
{
    // Only hardcore characters may allow others to loot their corpse.
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    // A player without a client ends here too, with no switch changed and no notice sent.
    if (ptClient == nullptr || ClientTestFlags(ptClient, sgcHardcoreClient) == 0)
    {
        return;
    }
    sSetSwitch(ptGame, hPlayer, hOther, nValue, RELATIONFLAG_SWITCH1);
    const bool bAlt = sAltLootWording(hPlayer);
    const uint8_t bCode = nValue != 0 ? (bAlt ? PARTY_NOTICE_LOOT_ALT : PARTY_NOTICE_LOOT)
                                      : (bAlt ? PARTY_NOTICE_NO_LOOT_ALT : PARTY_NOTICE_NO_LOOT);
    // Sent even when the switch already had the requested value, because sSetSwitch does not
    // report whether it changed anything.
    sNotify(hOther, hPlayer, bCode);
}

void sPartySetRelationFlag2(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, int32_t nValue, BOOL*)
{
    sSetSwitch(ptGame, hPlayer, hOther, nValue, RELATIONFLAG_SWITCH2);
}

void sPartySetRelationFlag4(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, int32_t nValue, BOOL*)
{
    sSetSwitch(ptGame, hPlayer, hOther, nValue, RELATIONFLAG_SWITCH3);
}

struct SHOSTILEPARTY
{
    HUNIT hPlayer;
};

void sPartyHostileMemberCb(SGAMEDATA* ptGame, HUNIT hMember, void* pData)
{
    HUNIT hPlayer = static_cast<SHOSTILEPARTY*>(pData)->hPlayer;
    // If the declaring player belongs to the target's party, the walk reaches him as well, and he
    // must not become hostile to himself. Members below the level limit are passed over and get no
    // notice.
    if (hMember == hPlayer || StatsGetUnitBaseStat(hMember, STAT_LEVEL, 0) < sgcMinHostileLevel)
    {
        return;
    }
    FriendlySetHostile(ptGame, hPlayer, hMember);
    FriendlySetHostile(ptGame, hMember, hPlayer);
    sNotify(hMember, hPlayer, PARTY_NOTICE_HOSTILE);
}

// pData is the leaving player's handle itself, not a pointer to a struct as in
// sPartyHostileMemberCb.
void sPartyNotifyLeaveCb(SGAMEDATA*, HUNIT hMember, void* pData)
{
    HUNIT hPlayer = static_cast<HUNIT>(pData);
    if (hMember != hPlayer)
    {
        sNotify(hMember, hPlayer, PARTY_NOTICE_LEFT);
    }
}

// The relation tick is the earliest time of the next declaration; 0 stands
// for none. It counts as pending while it lies less than the interval ahead
// of now, compared on the difference so that it holds across the wrap.
bool sHostilityPending(DWORD dwTick, DWORD dwNow)
{
    // Subtracting 1 makes differences of 1 to 60000 count as pending. A tick just set to now plus
    // 60000 gives 59999, which is below the interval. A tick equal to now gives 0 minus 1, which
    // wraps to the largest unsigned value and is no longer pending.
    return dwTick != 0 && TickElapsed(dwTick, dwNow) - 1 < sgcHostileInterval;
}

void sLeaveParty(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    const uint16_t wPartyId = SUnitGetPartyId(hPlayer);
    if (wPartyId == PARTY_NONE)
    {
        return;
    }
    // The members are told while the leaver is still on the list, so the callback has to skip him.
    PartyForEachMember(ptGame, wPartyId, sPartyNotifyLeaveCb, hPlayer);
    PartyRemoveMember(ptGame, hPlayer);
}

void sPartySetHostile(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, int32_t nValue, BOOL* pbError)
{
    const HROOM hRoom = UnitGetRoom(hPlayer);
    // The null test comes first because the town test needs a room. These conditions also hold for
    // ending hostility, not just for declaring it, and this is the one refusal that sets the
    // error.
    if (hRoom == nullptr || !DungeonIsRoomInTown(hRoom) ||
        StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0) < sgcMinHostileLevel ||
        StatsGetUnitBaseStat(hOther, STAT_LEVEL, 0) < sgcMinHostileLevel)
    {
        *pbError = 1;
        return;
    }
    sEnsureBoth(ptGame, hPlayer, hOther);
    const bool bHostile = PlayerListGetRelation(hPlayer, hOther, RELATIONFLAG_HOSTILE) != 0;
    // Asking for the state that already stands only repeats the broadcast. It returns before the
    // tick is touched, so a repeated declaration does not extend the interval.
    if (bHostile == (nValue != 0))
    {
        sBroadcastRelationBothWays(ptGame, hPlayer, hOther);
        return;
    }
    // Unlike the test above, this one reads StatsGetUnitStat instead of the base stat, applies
    // only to a new declaration, and returns without setting the error.
    if (!bHostile && StatsGetUnitStat(hOther, STAT_LEVEL, 0) < sgcMinHostileLevel)
    {
        return;
    }
    if (nValue == 0)
    {
        FriendlyClearHostile(ptGame, hPlayer, hOther);
        sNotify(hOther, hPlayer, PARTY_NOTICE_PEACE);
        return;
    }
    const DWORD dwNow = GetTickCount();
    // The peace branch above returns without reading the tick, so the interval limits declarations
    // only. A refusal here leaves *pbError alone and broadcasts the unchanged relation.
    if (sHostilityPending(PlayerListGetRelationTick(hPlayer, hOther), dwNow))
    {
        SUnitQueueEventCode(hPlayer, sgcHostileRefusedCode, hPlayer);
        PlayerTradeSendNotice(hPlayer, sgcStashOpenNotice, nullptr);
        sBroadcastRelationBothWays(ptGame, hPlayer, hOther);
        return;
    }
    const DWORD dwNext = dwNow + sgcHostileInterval;
    // Since 0 stands for no tick, a sum that wraps to exactly 0 is stored as 1: 4294907296 plus
    // 60000 is 2 to the power 32, which becomes 0. The tick is kept for this pair only, not for
    // the other party members made hostile below.
    PlayerListSetRelationTick(hPlayer, hOther, dwNext != 0 ? dwNext : 1);

    const uint16_t wOtherParty = SUnitGetPartyId(hOther);
    if (wOtherParty == PARTY_NONE)
    {
        FriendlySetHostile(ptGame, hPlayer, hOther);
        FriendlySetHostile(ptGame, hOther, hPlayer);
        sNotify(hOther, hPlayer, PARTY_NOTICE_HOSTILE);
    }
    else
    {
        SHOSTILEPARTY tHostile{hPlayer};
        PartyForEachMember(ptGame, wOtherParty, sPartyHostileMemberCb, &tHostile);
    }
    PlayerRemovePortal(ptGame, hPlayer);
    // Declaring against a member of one's own party also means leaving it. This comes last, after
    // the party walk has set the hostility. A player in a different party stays in his.
    if (wOtherParty != PARTY_NONE && SUnitGetPartyId(hPlayer) == wOtherParty)
    {
        sLeaveParty(ptGame, hPlayer);
    }
}

void sPartyInvite(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, int32_t, BOOL*)
{
    sEnsureBoth(ptGame, hPlayer, hOther);
    // Only a neutral relation can become an invitation; one that is pending in either direction,
    // or RELATION_INPARTY, stays as it is and is just sent again. A player without a party holds
    // RELATION_INPARTY toward a party member, so the member can invite him but not the reverse.
    if (PlayerListGetRelationValue(hPlayer, hOther) == RELATION_NONE)
    {
        PlayerListSetRelationValue(hPlayer, hOther, RELATION_INVITING);
        PlayerListSetRelationValue(hOther, hPlayer, RELATION_INVITEDBY);
        sNotify(hOther, hPlayer, PARTY_NOTICE_INVITED);
    }
    sSendRelationBothWays(hPlayer, hOther);
}

void sPartyCancelInvite(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, int32_t, BOOL*)
{
    sEnsureBoth(ptGame, hPlayer, hOther);
    // Only the inviter passes this test. The invited player holds RELATION_INVITEDBY, so his
    // request changes nothing.
    if (PlayerListGetRelationValue(hPlayer, hOther) == RELATION_INVITING)
    {
        // Each side falls back to the value that follows from the other's party. If only hPlayer
        // is in a party, he gets RELATION_NONE toward hOther, and hOther gets RELATION_INPARTY
        // toward him.
        PlayerListSetRelationValue(hPlayer, hOther, sPartyValue(hOther));
        PlayerListSetRelationValue(hOther, hPlayer, sPartyValue(hPlayer));
        sNotify(hOther, hPlayer, PARTY_NOTICE_INVITE_WITHDRAWN);
    }
    sSendRelationBothWays(hPlayer, hOther);
}

struct SPARTYACCEPT
{
    HUNIT hInviter;
    HUNIT hPlayer;
    // Kept because the inviter's current party id no longer tells whether the party existed
    // before. PARTY_NONE here means it was created for this acceptance.
    uint16_t wInviterParty; // the inviter's party before the player joined
};

// What U and X are to each other now that X is in a party.
void sSetJoinedValues(HUNIT hU, HUNIT hX)
{
    if (hU == hX)
    {
        return;
    }
    if (sInParty(hU))
    {
        PlayerListSetRelationValue(hX, hU, RELATION_INPARTY);
        PlayerListSetRelationValue(hU, hX, RELATION_INPARTY);
    }
    else if (PlayerListGetRelationValue(hX, hU) == RELATION_INVITING)
    {
        // X's invitation to U stands.
        PlayerListSetRelationValue(hU, hX, RELATION_INVITEDBY);
    }
    else
    {
        // The two sides differ on purpose: X may still invite U, who has no party, while U sees X
        // as taken. An invitation from U to X is overwritten here.
        PlayerListSetRelationValue(hX, hU, RELATION_NONE);
        PlayerListSetRelationValue(hU, hX, RELATION_INPARTY);
    }
}

void sPartyAcceptCb(SGAMEDATA* ptGame, HUNIT hU, void* pData)
{
    const auto* ptAccept = static_cast<const SPARTYACCEPT*>(pData);
    sEnsureBoth(ptGame, hU, ptAccept->hInviter);
    sEnsureBoth(ptGame, hU, ptAccept->hPlayer);
    sSetJoinedValues(hU, ptAccept->hInviter);
    sSetJoinedValues(hU, ptAccept->hPlayer);
    // The joining player already has this party id by now, so he must be excluded by handle. For a
    // newly created party nobody gets this notice, not even the inviter.
    if (ptAccept->wInviterParty != PARTY_NONE && hU != ptAccept->hPlayer &&
        SUnitGetPartyId(hU) == ptAccept->wInviterParty)
    {
        sNotify(hU, ptAccept->hPlayer, PARTY_NOTICE_JOINED_YOURS);
    }
    PlayerListSendRelation(hU, ptAccept->hInviter);
    PlayerListSendRelation(hU, ptAccept->hPlayer);
    SCmdBroadcastPartyId(ptGame, UnitGetId(hU), SUnitGetPartyId(hU));
}

void sPartyAcceptInvite(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hInviter, int32_t, BOOL*)
{
    // Must be read before any PartyAddMember call, which would hide whether the inviter already
    // had a party.
    const uint16_t wInviterParty = SUnitGetPartyId(hInviter);
    sEnsureBoth(ptGame, hPlayer, hInviter);
    // A player in a party already joins no other.
    if (PlayerListGetRelationValue(hPlayer, hInviter) != RELATION_INVITEDBY || sInParty(hPlayer))
    {
        sSendRelationBothWays(hInviter, hPlayer);
        return;
    }
    if (wInviterParty == PARTY_NONE)
    {
        const uint16_t wPartyId = PartyCreateParty(ptGame);
        PartyAddMember(ptGame, wPartyId, hInviter);
        PartyAddMember(ptGame, wPartyId, hPlayer);
        PlayerListSendPartyRelations(ptGame, hInviter);
    }
    else
    {
        PartyAddMember(ptGame, wInviterParty, hPlayer);
    }
    PlayerListSendPartyRelations(ptGame, hPlayer);
    sNotify(hPlayer, hInviter, PARTY_NOTICE_YOU_JOINED);
    SPARTYACCEPT tAccept{hInviter, hPlayer, wInviterParty};
    // Runs after both memberships are in place, because sSetJoinedValues decides by the current
    // party ids. It covers all live players, since outsiders' relations to the two change as well.
    SUnitIterateLivePlayers(ptGame, sPartyAcceptCb, &tAccept);
}

// The other player is ignored, yet PartyScreenDispatch still requires the request to name an
// existing player other than the sender.
void sPartyLeave(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT, int32_t, BOOL*)
{
    sLeaveParty(ptGame, hPlayer);
}

constexpr int32_t sgcPartyCommandCount = 10;
// The row position is the command number, so rows must not be moved or removed. Commands 0 and 5
// have no handler and are ignored by the dispatcher.
constexpr std::array<SPARTYCOMMAND, sgcPartyCommandCount> sgcptPartyCommands = {{
    /* 0 */ {nullptr},
    /* 1 */ {sPartySetRelationFlag1},
    /* 2 */ {sPartySetRelationFlag2},
    /* 3 */ {sPartySetRelationFlag4},
    /* 4 */ {sPartySetHostile},
    /* 5 */ {nullptr},
    /* 6 */ {sPartyInvite},
    /* 7 */ {sPartyCancelInvite},
    /* 8 */ {sPartyAcceptInvite},
    /* 9 */ {sPartyLeave},
}};
static_assert(sgcptPartyCommands.size() == PARTY_SCREEN_COMMANDS);

void sPartyRefreshRelationCb(SGAMEDATA*, HUNIT hU, void* pData)
{
    HUNIT hPlayer = static_cast<HUNIT>(pData);
    if (hU == hPlayer)
    {
        PlayerListSetRelationValue(hPlayer, hPlayer, RELATION_INPARTY);
        sMemberInfo(hPlayer, hPlayer);
        return;
    }
    // hPlayer is treated as having no party, whatever stood before, so pending invitations between
    // the two are dropped. The opposite direction follows hU's party. Both values are written
    // before either message, since each message reads the stored value.
    PlayerListSetRelationValue(hU, hPlayer, RELATION_NONE);
    PlayerListSetRelationValue(hPlayer, hU, sPartyValue(hU));
    sMemberInfo(hU, hPlayer);
    sMemberInfo(hPlayer, hU);
}

} // namespace

// Looks up the command's row and the other player, then lets the handler do the work. The result
// is 3 when the handler set its error and 0 otherwise, so 0 covers ignored requests as well as
// completed ones.
int32_t PartyScreenDispatch(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eCommand, uint32_t dwOtherId,
                            int32_t nValue)
{
    const SPARTYCOMMAND* ptRow = ChartGetRow(sgcptPartyCommands, eCommand);
    HUNIT hOther = SUnitFindUnit(ptGame, UNIT_PLAYER, dwOtherId);
    // Nothing happens toward an unknown player, nor toward oneself.
    if (ptRow == nullptr || hOther == nullptr || hOther == hPlayer || ptRow->pfnProcess == nullptr)
    {
        return 0;
    }
    ChartCheckHandler(ptRow->pfnProcess, "sgcptPartyCommands[eCommand].pfnProcess");
    BOOL bError = 0;
    ptRow->pfnProcess(ptGame, hPlayer, hOther, nValue, &bError);
    return bError ? 3 : 0;
}

void PartyScreenNotify(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bCode)
{
    // Zero-initialised, so the fields not set below go out as zero.
    SSYSTEMMESSAGE tNotice{};
    tNotice.bEvent = SYSTEM_EVENT_PARTY;
    tNotice.bValue = sNoticeKind(bCode);
    tNotice.dwValue = dwUnitId;
    tNotice.bCode = bCode;
    PlayerMsgSendSystemMessage(ptClient, tNotice);
}

// Goes through all live players, hPlayer included; the callback gives him RELATION_INPARTY toward
// himself.
void PartyScreenRefreshRelations(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SUnitIterateLivePlayers(ptGame, sPartyRefreshRelationCb, hPlayer);
}
