// Relations between the players of a game (see PlayerList.h).
#include "KaGame/UNIT/PlayerList.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// The player's relation list, or null for a unit that keeps none.
SRELATION** sGetList(HUNIT hPlayer)
{
    // The result is the address of the list head, not the first record, so callers can insert at
    // the head or clear it. Null also covers a player without player info.
    if (hPlayer == nullptr || UnitGetType(hPlayer) != UNIT_PLAYER)
    {
        return nullptr;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    return ptInfo != nullptr ? &ptInfo->ptRelations : nullptr;
}

// The link that points at hPlayer's record about the other id, or null.
SRELATION** sFindLink(SRELATION** pptList, uint32_t dwOtherId)
{
    // Walking the links instead of the records lets PlayerListFree unlink a match with one
    // assignment, whether it is the first record or a later one.
    for (SRELATION** pptLink = pptList; *pptLink != nullptr; pptLink = &(*pptLink)->ptNext)
    {
        if ((*pptLink)->dwOtherId == dwOtherId)
        {
            return pptLink;
        }
    }
    return nullptr;
}

// hPlayer's record about hOther; none about himself.
SRELATION* sFind(HUNIT hPlayer, HUNIT hOther)
{
    SRELATION** pptList = sGetList(hPlayer);
    // Ids are compared as well as handles, so two handles with the same id still count as the same
    // player.
    if (pptList == nullptr || hOther == nullptr || hPlayer == hOther ||
        UnitGetId(hPlayer) == UnitGetId(hOther))
    {
        return nullptr;
    }
    SRELATION** pptLink = sFindLink(pptList, UnitGetId(hOther));
    return pptLink != nullptr ? *pptLink : nullptr;
}

uint32_t sPartyValue(HUNIT hOther)
{
    // This tells only whether hOther is in some party, not whether he shares one with the player
    // who holds the record.
    return SUnitGetPartyId(hOther) != PARTY_NONE ? RELATION_INPARTY : RELATION_NONE;
}

// Sends the announced player what one live player is to him, and him to it.
void sAnnounceTo(SGAMEDATA* ptGame, HUNIT hLive, void* pData)
{
    HUNIT hNew = static_cast<HUNIT>(pData);
    // Both records must exist before the values are set, because setting and sending do nothing
    // without a record. If the iteration reaches the new player himself, no record is made and
    // those calls have no effect.
    PlayerListEnsureRelation(ptGame, hLive, hNew);
    PlayerListEnsureRelation(ptGame, hNew, hLive);
    SCmdSendPartyId(hNew, UnitGetId(hLive), SUnitGetPartyId(hLive));
    // The live player's value toward the newcomer is reset, while the newcomer's value follows the
    // party of the live player. The sends come after, since they read the stored values.
    PlayerListSetRelationValue(hLive, hNew, RELATION_NONE);
    PlayerListSetRelationValue(hNew, hLive, sPartyValue(hLive));
    PlayerListSendRelation(hNew, hLive);
    PlayerListSendRelation(hLive, hNew);
    SRELATION** pptList = sGetList(hLive);
    // The newcomer gets the live player's flags toward everyone on that list, not just toward
    // himself.
    for (const SRELATION* ptRecord = pptList != nullptr ? *pptList : nullptr; ptRecord != nullptr;
         ptRecord = ptRecord->ptNext)
    {
        SCmdSendRelationFlags(hNew, UnitGetId(hLive), ptRecord->dwOtherId,
                              static_cast<uint16_t>(ptRecord->dwFlags));
    }
}

} // namespace

void PlayerListEnsureRelation(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther)
{
    SRELATION** pptList = sGetList(hPlayer);
    // The search by id keeps one record per other player, so repeated calls neither add a
    // duplicate nor change the flags, tick or value already held.
    if (pptList == nullptr || hOther == nullptr || hPlayer == hOther ||
        StatsGetState(hPlayer, STATE_CORPSE) || StatsGetState(hOther, STATE_CORPSE) ||
        sFindLink(pptList, UnitGetId(hOther)) != nullptr)
    {
        return;
    }
    auto* ptRecord = static_cast<SRELATION*>(SrvAllocGameMemory(ptGame, sizeof(SRELATION), __LINE__));
    // A failed allocation leaves the player without a record, which the getters answer with 0 and
    // the setters ignore.
    if (ptRecord == nullptr)
    {
        return;
    }
    *ptRecord = SRELATION{UnitGetId(hOther), 0, 0, sPartyValue(hOther), *pptList};
    *pptList = ptRecord;
}

BOOL PlayerListSetRelationFlag(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, uint32_t dwMask, BOOL bSet)
{
    SRELATION* ptRecord = sFind(hPlayer, hOther);
    if (ptRecord == nullptr)
    {
        return 0;
    }
    // Bits outside the mask survive: flags 0x9 become 0xB when 0x2 is set and 0x1 when 0x8 is
    // cleared.
    ptRecord->dwFlags = bSet ? ptRecord->dwFlags | dwMask : ptRecord->dwFlags & ~dwMask;
    // The broadcast goes out even when the flags did not change.
    SCmdBroadcastRelationFlags(ptGame, UnitGetId(hPlayer), UnitGetId(hOther),
                               static_cast<uint16_t>(ptRecord->dwFlags));
    return 1;
}

uint32_t PlayerListGetRelation(HUNIT hPlayer, HUNIT hOther, uint32_t dwMask)
{
    return PlayerListGetRelationFlags(hPlayer, hOther) & dwMask;
}

uint32_t PlayerListGetRelationFlags(HUNIT hPlayer, HUNIT hOther)
{
    const SRELATION* ptRecord = sFind(hPlayer, hOther);
    return ptRecord != nullptr ? ptRecord->dwFlags : 0;
}

void PlayerListSetRelationValue(HUNIT hPlayer, HUNIT hOther, uint32_t dwValue)
{
    SRELATION* ptRecord = sFind(hPlayer, hOther);
    if (ptRecord != nullptr)
    {
        ptRecord->dwValue = dwValue;
    }
}

uint32_t PlayerListGetRelationValue(HUNIT hPlayer, HUNIT hOther)
{
    // This comes before the lookup because sFind gives no record about oneself. A null player goes
    // on to the lookup and ends as RELATION_NONE.
    if (hPlayer != nullptr && hPlayer == hOther)
    {
        return RELATION_INPARTY;
    }
    const SRELATION* ptRecord = sFind(hPlayer, hOther);
    // Bits above the low 16 are not reported: a stored 0x10002 reads as 2.
    return ptRecord != nullptr ? ptRecord->dwValue & 0xFFFF : RELATION_NONE;
}

void PlayerListSendRelation(HUNIT hPlayer, HUNIT hOther)
{
    const SRELATION* ptRecord = sFind(hPlayer, hOther);
    if (ptRecord != nullptr)
    {
        SCmdSendRelation(SCmdGetPlayerClient(hPlayer), ptRecord->dwOtherId,
                         static_cast<uint8_t>(ptRecord->dwValue));
    }
}

void PlayerListBroadcastRelation(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther)
{
    const SRELATION* ptRecord = sFind(hPlayer, hOther);
    if (ptRecord != nullptr)
    {
        SCmdBroadcastRelationFlags(ptGame, UnitGetId(hPlayer), ptRecord->dwOtherId,
                                   static_cast<uint16_t>(ptRecord->dwFlags));
    }
}

void PlayerListSendPartyRelations(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SRELATION** pptList = sGetList(hPlayer);
    for (SRELATION* ptRecord = pptList != nullptr ? *pptList : nullptr; ptRecord != nullptr;
         ptRecord = ptRecord->ptNext)
    {
        // The full 32-bit value must match. When no unit is found for the id, the record keeps its
        // invitation value and nothing is sent.
        HUNIT hOther = ptRecord->dwValue == RELATION_INVITEDBY
                           ? SUnitFindUnit(ptGame, UNIT_PLAYER, ptRecord->dwOtherId)
                           : nullptr;
        if (hOther != nullptr)
        {
            ptRecord->dwValue =
                PartyGetPartyId(ptGame, hOther) != PARTY_NONE ? RELATION_INPARTY : RELATION_NONE;
            // Sending follows the store, because PlayerListSendRelation reads the value from the
            // record.
            PlayerListSendRelation(hPlayer, hOther);
        }
    }
}

void PlayerListAnnouncePlayer(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hPlayer");
    SUnitIterateLivePlayers(ptGame, sAnnounceTo, hPlayer);
}

void PlayerListFree(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SRELATION** pptList = sGetList(hPlayer);
    if (pptList == nullptr)
    {
        return;
    }
    // The others' records about the leaving player go first, found by his unit id, so he must
    // still be a valid unit here. His own list is skipped in the callback and freed afterwards.
    SUnitIterateLivePlayers(
        ptGame,
        [](SGAMEDATA* ptLiveGame, HUNIT hLive, void* pData)
        {
            HUNIT hGone = static_cast<HUNIT>(pData);
            SRELATION** pptLiveList = sGetList(hLive);
            SRELATION** pptLink =
                hLive != hGone && pptLiveList != nullptr ? sFindLink(pptLiveList, UnitGetId(hGone)) : nullptr;
            if (pptLink != nullptr)
            {
                SRELATION* ptRecord = *pptLink;
                *pptLink = ptRecord->ptNext;
                SrvFreeGameMemory(ptLiveGame, ptRecord, __LINE__);
            }
        },
        hPlayer);
    SRELATION* ptRecord = *pptList;
    while (ptRecord != nullptr)
    {
        // The link is read before the record that holds it is freed.
        SRELATION* ptNext = ptRecord->ptNext;
        SrvFreeGameMemory(ptGame, ptRecord, __LINE__);
        ptRecord = ptNext;
    }
    *pptList = nullptr;
}

uint32_t PlayerListGetRelationTick(HUNIT hPlayer, HUNIT hOther)
{
    if (hOther == nullptr)
    {
        SRELATION** pptList = sGetList(hPlayer);
        // A list from sGetList proves that the player info exists, so it needs no second null
        // test.
        return pptList != nullptr ? UnitGetPlayerInfo(hPlayer)->dwLastRelationTick : 0;
    }
    const SRELATION* ptRecord = sFind(hPlayer, hOther);
    return ptRecord != nullptr ? ptRecord->dwTick : 0;
}

void PlayerListSetRelationTick(HUNIT hPlayer, HUNIT hOther, uint32_t dwTick)
{
    SRELATION* ptRecord = sFind(hPlayer, hOther);
    if (ptRecord != nullptr)
    {
        ptRecord->dwTick = dwTick;
    }
    // The player's own stamp is the current tick count, not dwTick, and it is made even when there
    // is no record about hOther.
    if (sGetList(hPlayer) != nullptr)
    {
        UnitGetPlayerInfo(hPlayer)->dwLastRelationTick = GetTickCount();
    }
}
