// Server command builders about players: their descriptions, joining and
// leaving, portals, party members, relations and corpses, and the broadcasts
// to every player of a game.
#include <cstring>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Lays out packets about players in zeroed local buffers at fixed byte offsets and queues them,
// either to one client or to the clients of a game that have a player unit. Functions that take a
// receiving unit first look up its client through SCmdGetPlayerClient, which searches the game's
// client list by unit id. Layout helpers are shared by the single and broadcast variants so that
// both produce the same bytes. Party member updates are the stateful part: they compare life and
// level with what was last told and stay silent when little has changed.
constexpr int OLD_SAVE_VALUE_SIZE = 4;
constexpr int OLD_SAVE_STRING_SIZE = 28;
// Party member updates: a life change above this goes out at once, smaller
// ones on the seventh; players this far away also get their position.
constexpr uint32_t PARTY_LIFE_STEP = 8;
// The count includes the change that is finally sent, so six small changes are held back and the
// seventh goes out.
constexpr int32_t PARTY_SMALL_CHANGES = 7;
constexpr int32_t PARTY_FAR_DISTANCE = 51;
// The life percent travels in a 16-bit field, so this is the largest value it can carry.
constexpr uint32_t PARTY_LIFE_LIMIT = 0xFFFF;

// Lets the layouts accept a missing unit, which is then written as the no-unit id.
uint32_t sUnitId(HUNIT hUnit)
{
    return hUnit != nullptr ? UnitGetId(hUnit) : SCMD_NO_UNIT_ID;
}

uint32_t sLevel(HUNIT hUnit)
{
    return hUnit != nullptr ? static_cast<uint32_t>(StatsGetUnitStat(hUnit, STAT_LEVEL, 0)) : 0;
}

// Copies a player's name into a 16-byte field (at most 15 characters).
void sPutName(uint8_t* pPacket, int nOffset, const char* szName)
{
    // No terminator is written: the caller's buffer must be zeroed, and the last byte of the field
    // then stays 0 even for a 15-character name. A null name leaves the field empty.
    if (szName != nullptr)
    {
        memcpy(pPacket + nOffset, szName, strnlen(szName, MAX_PLR_NAME_LEN - 1));
    }
}

// Returns null for a missing player or missing player info, which sPutName accepts. The pointer
// refers to the player info itself and is not a copy.
const char* sPlayerName(HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = hPlayer != nullptr ? UnitGetPlayerInfo(hPlayer) : nullptr;
    return ptInfo != nullptr ? ptInfo->szName : nullptr;
}

// Queues one packet to the client of every player of the game.
void sBroadcast(SGAMEDATA* ptGame, const uint8_t* pPacket, int nLen)
{
    if (ptGame == nullptr)
    {
        return;
    }
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        // Clients in the list without a player unit are passed over.
        if (ClientGetPlayerUnit(ptClient, 0) != nullptr)
        {
            SCmdQueuePacket(ptClient, pPacket, nLen);
        }
    }
}

// The buffer must hold 11 bytes: the command, two dwords and a word.
void sLayoutRelationFlags(uint8_t* pPacket, uint32_t dwPlayerId, uint32_t dwOtherId, uint16_t wFlags)
{
    pPacket[0] = SCMD_RELATIONFLAGS;
    SCmdPutDword(pPacket, 1, dwPlayerId);
    SCmdPutDword(pPacket, 5, dwOtherId);
    SCmdPutWord(pPacket, 9, wFlags);
}

// Fills 7 bytes: the command, a dword id and a word.
void sLayoutPartyId(uint8_t* pPacket, uint32_t dwUnitId, uint16_t wPartyId)
{
    pPacket[0] = SCMD_PARTYID;
    SCmdPutDword(pPacket, 1, dwUnitId);
    SCmdPutWord(pPacket, 5, wPartyId);
}

// Fills 10 bytes. bAdded is reduced to 0 or 1, since a BOOL may hold other non-zero values.
void sLayoutCorpse(uint8_t* pPacket, BOOL bAdded, uint32_t dwPlayerId, uint32_t dwCorpseId)
{
    pPacket[0] = SCMD_CORPSE;
    SCmdPutByte(pPacket, 1, bAdded ? 1 : 0);
    SCmdPutDword(pPacket, 2, dwPlayerId);
    SCmdPutDword(pPacket, 6, dwCorpseId);
}

// Shared by SCmdSendPlayerAssign, which already has the client, and SCmdSendPartyMemberInfo, which
// starts from a unit. A null hUnit gives the no-unit id and level 0.
void sSendPartyMemberInfo(SCLIENT* ptClient, HUNIT hUnit, uint16_t wPartyId, uint16_t wRelationFlags,
                          uint16_t wRelationValue)
{
    uint8_t bPacket[13] = {SCMD_PARTYMEMBERINFO};
    SCmdPutDword(bPacket, 1, sUnitId(hUnit));
    SCmdPutWord(bPacket, 5, wPartyId);
    SCmdPutWord(bPacket, 7, sLevel(hUnit));
    SCmdPutWord(bPacket, 9, wRelationFlags);
    SCmdPutWord(bPacket, 11, wRelationValue);
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
}

// Whether a new life percent is to be sent against the last one told, by
// the step rule; updates the last value and the count of small changes.
bool sLifeChangeDue(uint32_t* pdwLast, int32_t* pnSmallChanges, uint32_t dwPercent)
{
    // An unchanged value does not count as a small change.
    if (dwPercent == *pdwLast)
    {
        return false;
    }
    // The smaller value is subtracted from the larger because both are unsigned and would
    // otherwise wrap.
    const uint32_t dwChange = dwPercent > *pdwLast ? dwPercent - *pdwLast : *pdwLast - dwPercent;
    // The change is measured from the last value sent, so slow drift adds up: from 50, the values
    // 48, 46, 44 and 42 are held back, and 40 goes out because it differs by 10. The counter rises
    // only when the change is 8 or less, because the right side is not evaluated otherwise.
    if (dwChange <= PARTY_LIFE_STEP && ++*pnSmallChanges < PARTY_SMALL_CHANGES)
    {
        return false;
    }
    *pdwLast = dwPercent;
    *pnSmallChanges = 0;
    return true;
}

// The receiver's record of a party member, created on first use.
SPARTYUPDATE* sGetPartyUpdate(HUNIT hReceiver, uint32_t dwUnitId)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hReceiver);
    // Without player info there is nowhere to keep a record, and the caller then sends no update.
    if (ptInfo == nullptr)
    {
        return nullptr;
    }
    for (SPARTYUPDATE* ptUpdate = ptInfo->ptPartyUpdates; ptUpdate != nullptr; ptUpdate = ptUpdate->ptNext)
    {
        if (ptUpdate->dwUnitId == dwUnitId)
        {
            return ptUpdate;
        }
    }
    // The record comes from the receiver's memory pool and is put at the head of its list. It
    // starts with no level and life 0, so the first update of a member who is on a level sees a
    // level change and is sent at once.
    auto* ptUpdate = static_cast<SPARTYUPDATE*>(
        PaluAllocPoolMemory(hReceiver->hPool, sizeof(SPARTYUPDATE), __FILE__, __LINE__));
    *ptUpdate = SPARTYUPDATE{ptInfo->ptPartyUpdates, dwUnitId, 0, LEVEL_ID_NONE, 0};
    ptInfo->ptPartyUpdates = ptUpdate;
    return ptUpdate;
}

} // namespace

// Walks the clients of the game and returns null when the game is null or no player has the id.
SCLIENT* SCmdFindPlayerClient(SGAMEDATA* ptGame, uint32_t dwPlayerId)
{
    if (ptGame == nullptr)
    {
        return nullptr;
    }
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 1);
        if (hPlayer != nullptr && UnitGetId(hPlayer) == dwPlayerId)
        {
            return ptClient;
        }
    }
    return nullptr;
}

// Gives null for a null unit and for anything but a player, whose ids are the only ones compared
// in the search.
SCLIENT* SCmdGetPlayerClient(HUNIT hPlayer)
{
    if (hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        return nullptr;
    }
    return SCmdFindPlayerClient(hPlayer->ptGame, UnitGetId(hPlayer));
}

// Queues two packets, the 26-byte description and then the party member info, or neither when
// hPlayer is null. Coordinates are cut to 16 bits here, while the far position packet carries them
// in 32.
void SCmdSendPlayerAssign(SCLIENT* ptClient, HUNIT hPlayer, uint16_t wPartyId, uint16_t wRelationFlags,
                          uint16_t wRelationValue)
{
    if (hPlayer == nullptr)
    {
        return;
    }
    uint8_t bPacket[26] = {SCMD_PLAYERASSIGN};
    SCmdPutDword(bPacket, 1, UnitGetId(hPlayer));
    SCmdPutByte(bPacket, 5, static_cast<uint32_t>(UnitGetClass(hPlayer)));
    sPutName(bPacket, 6, sPlayerName(hPlayer));
    SCmdPutWord(bPacket, 22, static_cast<uint32_t>(UnitGetPosX(hPlayer)));
    SCmdPutWord(bPacket, 24, static_cast<uint32_t>(UnitGetPosY(hPlayer)));
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
    sSendPartyMemberInfo(ptClient, hPlayer, wPartyId, wRelationFlags, wRelationValue);
}

// Sends a packet of variable length that ends in two zero-terminated strings. hPlayer may be null,
// which gives the no-unit id, class 0xFF and level 0.
void SCmdSendPlayerJoined(SCLIENT* ptClient, HUNIT hPlayer, SCLIENT* ptPlayerClient, uint16_t wPartyId)
{
    uint8_t bPacket[36 + OLD_SAVE_VALUE_SIZE + OLD_SAVE_STRING_SIZE] = {SCMD_PLAYERJOINED};
    SCmdPutDword(bPacket, 3, sUnitId(hPlayer));
    SCmdPutByte(bPacket, 7, hPlayer != nullptr ? static_cast<uint32_t>(UnitGetClass(hPlayer)) : 0xFF);
    // The client's name is preferred when a client is given; the player info is used only without
    // one.
    sPutName(bPacket, 8, ptPlayerClient != nullptr ? ClientGetName(ptPlayerClient) : sPlayerName(hPlayer));
    SCmdPutWord(bPacket, 24, sLevel(hPlayer));
    SCmdPutWord(bPacket, 26, wPartyId);
    // The shortest form is 36 bytes, in which the last two are the terminators of two empty
    // strings.
    int nLen = 36;
    if (ptPlayerClient != nullptr)
    {
        SCmdPutWord(bPacket, 32, ClientGetOldSaveWord(ptPlayerClient));
        uint8_t bValue[OLD_SAVE_VALUE_SIZE] = {};
        ClientGetOldSaveValue(ptPlayerClient, bValue);
        int nValueLen = 0;
        // Copies up to four bytes and stops at the first zero, so a full value needs no terminator
        // of its own in bValue.
        while (nValueLen < OLD_SAVE_VALUE_SIZE && bValue[nValueLen] != 0)
        {
            bPacket[34 + nValueLen] = bValue[nValueLen];
            ++nValueLen;
        }
        char szText[OLD_SAVE_STRING_SIZE] = {};
        ClientGetOldSaveString(ptPlayerClient, szText);
        const size_t nTextLen = strnlen(szText, OLD_SAVE_STRING_SIZE - 1);
        // The byte at 34 + nValueLen is left 0 as the terminator of the value, so the text starts
        // one further on. With 4 value bytes and 3 characters, the value is at 34 to 37, the text
        // at 39 to 41 and its terminator at 42, for a length of 43. The maximum is 36 + 4 + 27 =
        // 67, within the 68-byte buffer.
        memcpy(bPacket + 35 + nValueLen, szText, nTextLen);
        nLen = 36 + nValueLen + static_cast<int>(nTextLen);
    }
    // Written last because the length depends on both strings.
    SCmdPutWord(bPacket, 1, static_cast<uint32_t>(nLen));
    SCmdQueuePacket(ptClient, bPacket, nLen);
}

void SCmdSendPlayerLeft(SCLIENT* ptClient, uint32_t dwUnitId)
{
    uint8_t bPacket[SCMD_PLAYER_LEFT_SIZE] = {SCMD_PLAYER_LEFT};
    SCmdPutDword(bPacket, 1, dwUnitId);
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
}

void SCmdSendPlayerInfoValue(SCLIENT* ptClient, uint32_t dwPortalLevelMask)
{
    uint8_t bPacket[5] = {SCMD_PLAYERINFOVALUE};
    SCmdPutDword(bPacket, 1, dwPortalLevelMask);
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
}

// A null owner sends nothing. The name field fills bytes 5 to 20, so the two portal ids start at
// 21 and 25.
void SCmdSendPortalOwner(SCLIENT* ptClient, HUNIT hOwner, uint32_t dwPortalId, uint32_t dwPartnerId)
{
    if (hOwner == nullptr)
    {
        return;
    }
    uint8_t bPacket[29] = {SCMD_PORTALOWNER};
    SCmdPutDword(bPacket, 1, UnitGetId(hOwner));
    sPutName(bPacket, 5, sPlayerName(hOwner));
    SCmdPutDword(bPacket, 21, dwPortalId);
    SCmdPutDword(bPacket, 25, dwPartnerId);
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
}

void SCmdSendPartyMemberInfo(HUNIT hReceiver, HUNIT hUnit, uint16_t wPartyId, uint16_t wRelationFlags,
                             uint16_t wRelationValue)
{
    sSendPartyMemberInfo(SCmdGetPlayerClient(hReceiver), hUnit, wPartyId, wRelationFlags, wRelationValue);
}

void SCmdSendRelation(SCLIENT* ptClient, uint32_t dwPlayerId, uint8_t bRelation)
{
    uint8_t bPacket[6] = {SCMD_RELATION};
    SCmdPutDword(bPacket, 1, dwPlayerId);
    SCmdPutByte(bPacket, 5, bRelation);
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
}

// Takes the receiving unit and looks up its client, unlike SCmdSendRelation, which is given the
// client.
void SCmdSendRelationFlags(HUNIT hReceiver, uint32_t dwPlayerId, uint32_t dwOtherId, uint16_t wFlags)
{
    uint8_t bPacket[11] = {};
    sLayoutRelationFlags(bPacket, dwPlayerId, dwOtherId, wFlags);
    SCmdQueuePacket(SCmdGetPlayerClient(hReceiver), bPacket, sizeof(bPacket));
}

void SCmdSendPartyId(HUNIT hReceiver, uint32_t dwUnitId, uint16_t wPartyId)
{
    uint8_t bPacket[7] = {};
    sLayoutPartyId(bPacket, dwUnitId, wPartyId);
    SCmdQueuePacket(SCmdGetPlayerClient(hReceiver), bPacket, sizeof(bPacket));
}

void SCmdSendCorpse(SCLIENT* ptClient, BOOL bAdded, uint32_t dwPlayerId, uint32_t dwCorpseId)
{
    uint8_t bPacket[10] = {};
    sLayoutCorpse(bPacket, bAdded, dwPlayerId, dwCorpseId);
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
}

// The content does not depend on the receiver, so the packet is laid out once and the same bytes
// are queued for each client.
void SCmdBroadcastRelationFlags(SGAMEDATA* ptGame, uint32_t dwPlayerId, uint32_t dwOtherId, uint16_t wFlags)
{
    uint8_t bPacket[11] = {};
    sLayoutRelationFlags(bPacket, dwPlayerId, dwOtherId, wFlags);
    sBroadcast(ptGame, bPacket, sizeof(bPacket));
}

void SCmdBroadcastPartyId(SGAMEDATA* ptGame, uint32_t dwUnitId, uint16_t wPartyId)
{
    uint8_t bPacket[7] = {};
    sLayoutPartyId(bPacket, dwUnitId, wPartyId);
    sBroadcast(ptGame, bPacket, sizeof(bPacket));
}

void SCmdBroadcastCorpse(SGAMEDATA* ptGame, BOOL bAdded, uint32_t dwPlayerId, uint32_t dwCorpseId)
{
    uint8_t bPacket[10] = {};
    sLayoutCorpse(bPacket, bAdded, dwPlayerId, dwCorpseId);
    sBroadcast(ptGame, bPacket, sizeof(bPacket));
}

// Tells a client about the life and level of a party member or of a monster owned by its player.
// hUnit must not be null and the client must have a player unit; a null client is ignored.
void SCmdSendPartyMemberUpdate(SCLIENT* ptClient, HUNIT hUnit, BOOL bSameParty)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    if (ptClient == nullptr)
    {
        return;
    }
    HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hPlayer");
    const uint32_t dwLife = static_cast<uint32_t>(UnitGetLifePercent(hUnit));
    // Caps the value for the word field, so 70000 becomes 65535. A negative result would turn into
    // a huge unsigned number in the cast and be capped as well.
    const uint32_t dwPercent = dwLife > PARTY_LIFE_LIMIT - 1 ? PARTY_LIFE_LIMIT : dwLife;
    HROOM hRoom = UnitGetRoom(hUnit);
    const LEVELID eLevelId = hRoom != nullptr ? DungeonGetRoomLevelId(hRoom) : LEVEL_ID_NONE;
    const bool bPlayer = UnitGetType(hUnit) == UNIT_PLAYER;
    bool bSend = false;
    if (bPlayer)
    {
        // A player who is not in the same party gets no record, and so no update is sent.
        SPARTYUPDATE* ptUpdate = bSameParty ? sGetPartyUpdate(hPlayer, UnitGetId(hUnit)) : nullptr;
        // A new level is reported whatever the life change. The record is rewritten with the
        // current life and a cleared counter but keeps its link and id, so the list stays intact.
        if (ptUpdate != nullptr && ptUpdate->nLevelId != eLevelId)
        {
            *ptUpdate = SPARTYUPDATE{ptUpdate->ptNext, ptUpdate->dwUnitId, dwPercent, eLevelId, 0};
            bSend = true;
        }
        else if (ptUpdate != nullptr)
        {
            bSend = sLifeChangeDue(&ptUpdate->dwLifePercent, &ptUpdate->nSmallChanges, dwPercent);
        }
    }
    else if (UnitGetType(hUnit) == UNIT_MONSTER && hUnit->uTypeData.ptMonsterData != nullptr &&
             (hUnit->dwFlags2 & UNITFLAG2_HASOWNER) != 0 && hUnit->eOwnerType == UNIT_PLAYER &&
             hUnit->dwOwnerId == UnitGetId(hPlayer))
    {
        SMONSTERDATA* ptData = hUnit->uTypeData.ptMonsterData;
        // Monsters keep the last value in their own data, which is enough because only the owner's
        // client passes the condition above. A level change alone does not trigger an update for
        // them.
        bSend = sLifeChangeDue(&ptData->dwLastLifePercent, &ptData->nLifeSmallChanges, dwPercent);
    }
    if (!bSend)
    {
        return;
    }
    uint8_t bPacket[10] = {SCMD_PARTYMEMBERUPDATE, static_cast<uint8_t>(bPlayer ? 1 : 0)};
    SCmdPutWord(bPacket, 2, dwPercent);
    SCmdPutDword(bPacket, 4, UnitGetId(hUnit));
    SCmdPutWord(bPacket, 8, static_cast<uint32_t>(eLevelId));
    SCmdQueuePacket(ptClient, bPacket, sizeof(bPacket));
    // Reached only when an update was just sent, so a distant member who merely moves causes no
    // position packet. The distance test includes 51 itself, and monsters never get a position.
    if (bPlayer && UnitGetDistance(hPlayer, hUnit) >= PARTY_FAR_DISTANCE)
    {
        uint8_t bPosition[13] = {SCMD_PARTYMEMBERPOS};
        SCmdPutDword(bPosition, 1, UnitGetId(hUnit));
        SCmdPutDword(bPosition, 5, static_cast<uint32_t>(UnitGetPosX(hUnit)));
        SCmdPutDword(bPosition, 9, static_cast<uint32_t>(UnitGetPosY(hUnit)));
        SCmdQueuePacket(ptClient, bPosition, sizeof(bPosition));
    }
}
