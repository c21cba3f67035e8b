// Unit messages: descriptions of units for one client and the per-unit queue.
#include "KaGame/UNIT/SUnitMsg.h"

#include <cstring>
#include <iterator>

#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/GAME/SCmd.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int sgcStatIdBits = 9;
// All nine bits set. The end marker shares the field of the stat id, so a stat numbered 511 could
// not be told from the end of the list.
constexpr uint32_t sgcStatsEnd = 0x1FF;
constexpr int sgcStateIdBits = 8;
// All eight bits set. It is written where the next state id would stand, so state 255 cannot be
// sent as a state.
constexpr uint32_t sgcStatesEnd = 0xFF;
constexpr int sgcBitsPerWord = 32;
constexpr uint8_t sgcChatTypeOverhead = 5;
constexpr uint32_t sgcRelationIgnored = 4; // the receiver ignores the speaker
constexpr uint32_t sgcRelationMuted = 2;   // the speaker hides his words from the receiver
// The highest id that SUnitMsgQueueStat accepts; the queued message keeps the id in one byte.
constexpr int sgcStatIdMax = 254;

// The state is sent: it lies in the states table and has no nosend flag.
bool sIsSentState(int nState)
{
    const SSTATESTATS* ptState = DataTablesGetStateStats(nState);
    return ptState != nullptr && (ptState->dwFlags[0] & (1u << STATEFLAG_NOSEND)) == 0;
}

// Visits every sent state whose bit is set in the copy of the words.
template <typename FN> void sForEachSentState(const uint32_t* pdwBits, FN&& fn)
{
    // Null words count as no states: fn is not called at all.
    if (pdwBits == nullptr)
    {
        return;
    }
    const int nWords = StatsGetStateDwordCount();
    for (int nWord = 0; nWord < nWords; ++nWord)
    {
        uint32_t dwWord = pdwBits[nWord];
        for (int nBit = PaluFindSetBit(dwWord); nBit >= 0; nBit = PaluFindSetBit(dwWord))
        {
            // The bit found is cleared before the next search, else the search would find it
            // forever. Only the local word changes, so the caller's array stays as it was.
            dwWord &= ~(1u << nBit);
            // Bit 3 of word 1 is state 1 * 32 + 3 = 35.
            const int nState = nWord * sgcBitsPerWord + nBit;
            if (sIsSentState(nState))
            {
                fn(nState);
            }
        }
    }
}

// A value clamped to what n send bits carry.
uint32_t sClampSendValue(int32_t nValue, int nBits, bool bSigned)
{
    // A full-width field takes the bit pattern as it is, so here a negative value is not raised to
    // 0 even for an unsigned stat.
    if (nBits >= sgcBitsPerWord)
    {
        return static_cast<uint32_t>(nValue);
    }
    // The limits are worked out in 64 bits, so widths up to 31 cannot overflow. With 8 bits the
    // limit is 256: a signed value is held to -128..127 and an unsigned one to 0..255, so 300
    // becomes 127 or 255. Clamping keeps a large value large, where cutting off its high bits
    // would turn 300 into 44.
    const int64_t nLimit = int64_t{1} << nBits;
    int64_t nClamped = nValue;
    if (bSigned)
    {
        nClamped = nClamped < -nLimit / 2 ? -nLimit / 2 : nClamped;
        nClamped = nClamped > nLimit / 2 - 1 ? nLimit / 2 - 1 : nClamped;
    }
    else
    {
        nClamped = nClamped <= 0 ? 0 : nClamped;
        nClamped = nClamped > nLimit - 1 ? nLimit - 1 : nClamped;
    }
    return static_cast<uint32_t>(nClamped);
}

// The stats of one state's list as the client reads them, ended by 0x1FF.
void sWriteStatEntries(SBITBUFFER* ptBits, const SSTATENTRY* ptEntries, int nEntries)
{
    for (int i = 0; i < nEntries; ++i)
    {
        // The key holds the stat id in its high half and the parameter in its low half: 0x00070012
        // is stat 7 with parameter 18. The mask drops the sign bits that the shift would bring in
        // from a negative key.
        const int nStat = ptEntries[i].nKey >> 16 & 0xFFFF;
        if (sgptDataTables == nullptr || nStat >= sgptDataTables->nNumStats)
        {
            continue;
        }
        const SSTATSDESC& tDesc = sgptDataTables->ptStatsDesc[nStat];
        // A stat without send bits is left out whole, its id included. Writing the id alone would
        // make the reader take the next bits for a value.
        if (tDesc.nSendBits == 0)
        {
            continue;
        }
        PaluWriteBits(ptBits, static_cast<uint32_t>(nStat), sgcStatIdBits);
        // The stream carries no widths. The reader has to know from the stat's description whether
        // a parameter follows and how wide both fields are, so both sides need the same table.
        if (tDesc.nSendParamBits != 0)
        {
            PaluWriteBits(ptBits, static_cast<uint32_t>(ptEntries[i].nKey) & 0xFFFF, tDesc.nSendParamBits);
        }
        PaluWriteBits(
            ptBits,
            sClampSendValue(ptEntries[i].nValue, tDesc.nSendBits, tDesc.dwFlags & STATSDESCFLAG_SIGNED),
            tDesc.nSendBits);
    }
    // The marker is written even when every entry was skipped, since the reader has no count to
    // stop at.
    PaluWriteBits(ptBits, sgcStatsEnd, sgcStatIdBits);
}

// The stats of the unit's list for the state: their count, 0 without a list.
int sCopyStateStats(HUNIT hUnit, int nState, SSTATENTRY* ptEntries)
{
    // The copy is limited to UNITMSG_STATE_STATS_MAX entries, so ptEntries must have room for that
    // many.
    SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
    return ptList != nullptr ? StatsCopyListStats(ptList, ptEntries, UNITMSG_STATE_STATS_MAX) : 0;
}

// A copy of the unit's state or changed-state words.
void sCopyStateWords(const uint32_t* pdwBits, uint32_t* pdwCopy, int nCapacity)
{
    const int nWords = StatsGetStateDwordCount();
    // The word count comes from the stats code and the array from the caller, so the fit is
    // checked before the copy. pdwBits must not be null; both callers test it first.
    PALU_ASSERT_TEXT(nWords <= nCapacity, "nWords <= nCapacity");
    std::memcpy(pdwCopy, pdwBits, static_cast<size_t>(nWords) * sizeof(uint32_t));
}

// Size of the copies on the stack: 32 words of 32 bits hold 1024 states.
constexpr int sgcStateWordsMax = 32;

// Appends a zeroed message to the unit's queue and returns it for the caller to fill. bType
// decides which member sSendQueuedMessage will read, so the caller must fill the matching one. The
// memory comes from the unit's own pool and is given back by SUnitMsgFreeQueue. nLine is the
// caller's line, so a failed check or an allocation points at the caller.
SUNITMSG* sQueue(HUNIT hUnit, uint8_t bType, int nLine)
{
    if (hUnit == nullptr)
    {
        PaluAssertFail("hUnit", __FILE__, nLine);
    }
    auto* ptMsg =
        static_cast<SUNITMSG*>(PaluAllocPoolMemory(hUnit->hPool, sizeof(SUNITMSG), __FILE__, nLine));
    std::memset(ptMsg, 0, sizeof(SUNITMSG));
    ptMsg->bType = bType;
    // ptMsgFirst alone tells whether the queue is empty; ptMsgLast is read only when it is not.
    // The two must therefore be set and reset together.
    if (hUnit->ptMsgFirst == nullptr)
    {
        hUnit->ptMsgFirst = ptMsg;
    }
    else
    {
        hUnit->ptMsgLast->ptNext = ptMsg;
    }
    hUnit->ptMsgLast = ptMsg;
    return ptMsg;
}

// Sends one queued message to one client. The message is neither changed nor unlinked, so the same
// one can serve further clients. A type without a case is passed over silently.
void sSendQueuedMessage(HUNIT hUnit, SCLIENT* ptClient, const SUNITMSG* ptMsg)
{
    const int32_t eType = UnitGetType(hUnit);
    const uint32_t dwId = UnitGetId(hUnit);
    switch (ptMsg->bType)
    {
    case SCMD_SELECTSKILL:
        SCmdSendSelectSkill(ptClient, eType, dwId, ptMsg->tSelectSkill.bHand, ptMsg->tSelectSkill.wSkill,
                            ptMsg->tSelectSkill.dwOwnerItemId);
        break;
    case SCMD_MSGSKILLONUNIT:
    {
        const auto& t = ptMsg->tSkillOnUnit;
        // The target is looked up at sending time, because the queue keeps its type and id instead
        // of a pointer that could outlive the unit. Both are passed along with the result of the
        // lookup.
        SCmdSendUnitSkillOnUnit(ptClient, SCMD_MSGSKILLONUNIT, eType, dwId, t.wSkill, t.bA,
                                SUnitFindUnit(hUnit->ptGame, t.bTargetType, t.dwTargetId), t.bTargetType,
                                t.dwTargetId, t.bB);
        break;
    }
    case SCMD_MSGSKILLATXY:
    {
        const auto& t = ptMsg->tSkillAtXY;
        SCmdSendUnitSkillAtXY(ptClient, SCMD_MSGSKILLATXY, eType, dwId, t.wSkill, t.bA, t.wX, t.wY, t.bB);
        break;
    }
    case SCMD_UNITSTATBYTE:
        SCmdSendUnitStat(ptClient, hUnit, ptMsg->tStat.bStat, ptMsg->tStat.dwValue);
        break;
    case SCMD_SKILLEVENT:
    {
        const auto& t = ptMsg->tSkillMsg;
        // The values are matched to the fields by position, bE first, so this order has to follow
        // the struct. The two unit types are queued as 32-bit values and need the casts, as braces
        // do not allow narrowing.
        const SSKILLEVENTDATA tEvent = {t.bE,        t.wA,
                                        t.wB,        static_cast<uint8_t>(t.dwUnitType),
                                        t.dwUnitId,  static_cast<uint8_t>(t.dwOtherType),
                                        t.dwOtherId, t.dwC,
                                        t.dwD};
        SCmdSendSkillEvent(ptClient, &tEvent);
        break;
    }
    case SCMD_WORDA4:
        SCmdSendWordA4(ptClient, ptMsg->tA4.wValue);
        break;
    case SCMD_UNITWORD:
        SCmdSendUnitWord(ptClient, ptMsg->tWord.bUnitType, ptMsg->tWord.dwUnitId, ptMsg->tWord.wValue);
        break;
    case SCMD_UNITSTATEBYTE:
    {
        // Only the clients whose player is hostile to the unit see it.
        HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
        // UNITMSG_FLAG_NOSTATEBYTE on the unit withholds the message from every client, and a
        // client without a player unit gets nothing. Hostility is judged now, for each client, not
        // when the message was queued.
        if ((hUnit->dwFlags & UNITMSG_FLAG_NOSTATEBYTE) == 0 && hPlayer != nullptr &&
            SUnitAreHostile(hUnit->ptGame, hPlayer, hUnit))
        {
            SCmdSendUnitStateByte(ptClient, ptMsg->tState.bUnitType, ptMsg->tState.dwUnitId,
                                  ptMsg->tState.bValue);
        }
        break;
    }
    default:
        break;
    }
}

// Stage one of a monster's description.
void sSendMonster(HUNIT hUnit, SCLIENT* ptClient, const SUNITPOINT& tPos)
{
    // Leaving here skips only this stage: SUnitMsgSendUnit still sends the mode and, where they
    // apply, the items.
    if (SUnitIsDead(hUnit) && StatsTestHideStates(hUnit))
    {
        return;
    }
    SCmdSendMonsterAssign(ptClient, hUnit, 0);
    // This writes to the unit itself, not just to the packet. The sum is cut to 16 bits: 40000 +
    // 30000 = 70000 is stored as 4464.
    StatsSetUnitStat(hUnit, STAT_COUNTER, (tPos.nX + tPos.nY) & 0xFFFF, 0);
    if (UnitGetClass(hUnit) == MONSTER_BROOD_CALLER)
    {
        SCmdSendMonsterValue98(ptClient, UnitGetId(hUnit), static_cast<uint16_t>(AIGetSpawnClass(hUnit)));
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hUnit));
    // Without data tables the count is 0, so no skill passes the range test below.
    const int32_t nSkills = sgptDataTables != nullptr ? sgptDataTables->nSkillStats : 0;
    for (int i = 0; ptRow != nullptr && i < NUM_MONSTER_SKILLS; ++i)
    {
        const int32_t nSkill = ptRow->nSkill[i];
        // Bit i of the mask belongs to skill slot i: a mask of 5 picks slots 0 and 2. The skill
        // must also be in the table's range and be one the unit really has.
        if ((ptRow->dwSendSkills & (1u << i)) != 0 && nSkill >= 0 && nSkill < nSkills &&
            SkillsGetSkillById(hUnit, nSkill) != nullptr)
        {
            SCmdSendUnitSkill(ptClient, hUnit, 0, nSkill);
        }
    }
    // States and queued messages name the unit only by type and id, so they come after the assign
    // message that describes it.
    SUnitMsgSendAllStates(hUnit, ptClient);
    SUnitMsgSendQueued(hUnit, ptClient);
}

void sSendObject(SGAMEDATA* ptGame, HUNIT hUnit, SCLIENT* ptClient, const SUNITPOINT& tPos)
{
    const SOBJECTUNITDATA* ptData = hUnit->uTypeData.ptObjectData;
    // 0x51 and 0x60 carry the object's value byte (the one after its row);
    // 0x60 puts the object flags before it.
    SCmdSendObjectAssign(ptClient, UnitGetId(hUnit), static_cast<uint16_t>(UnitGetClass(hUnit)), tPos.nX,
                         tPos.nY, static_cast<uint8_t>(UnitGetMode(hUnit)),
                         ptData != nullptr ? ptData->bAttributes : 0);
    const SOBJECTDATA* ptRow = ptData != nullptr ? ptData->ptObjectData : nullptr;
    // A null row also covers an object without data, so ptData can be used freely after this test.
    if (ptRow == nullptr || (ptRow->nSubClass & OBJECT_SUBCLASS_4) == 0)
    {
        return;
    }
    SCmdSendObjectFlags(ptClient, UnitGetObjectFlags(hUnit), ptData->bAttributes, UnitGetId(hUnit));
    if (UnitGetClass(hUnit) == OBJECT_TOWN_PORTAL)
    {
        // This is more than a lookup: when the room at the portal's stored tile is not found in
        // the destination act, SUnitGetPortalPartner builds and activates it. Describing a portal
        // to a client can thus change the game.
        HUNIT hPartner = SUnitGetPortalPartner(ptGame, hUnit);
        SCmdSendPortalOwner(ptClient, hUnit, UnitGetId(hUnit),
                            hPartner != nullptr ? UnitGetId(hPartner) : UNITMSG_NO_ID);
    }
}

void sSendItem(HUNIT hUnit, SCLIENT* ptClient)
{
    // An item without the new flag gets no action message from here; SUnitMsgSendUnit calls
    // ITEMSSendGroundItem for it either way.
    if ((hUnit->dwFlags & UNITFLAG_NEW) == 0)
    {
        return;
    }
    if (UnitGetMode(hUnit) == ITEM_MODE_ONGROUND && (hUnit->dwFlags & UNITMSG_FLAG_OWNEDDROP) != 0)
    {
        SCmdSendItemAction02(ptClient, ClientGetPlayerUnit(ptClient, 0), nullptr, hUnit, 0);
    }
    else
    {
        SCmdSendItemAction00(ptClient, hUnit, 0);
    }
}

// Stage two of a player's description.
void sSendPlayerDetails(SGAMEDATA* ptGame, HUNIT hUnit, SCLIENT* ptClient)
{
    PlayerMsgSendStatList(hUnit, ptClient);
    // Both tests must hold. A dead player without the corpse state is still described by his
    // items, like a living one.
    if (SUnitIsDead(hUnit) && StatsGetState(hUnit, STATE_CORPSE))
    {
        const int32_t nOwnerId = hUnit->ptInventory != nullptr ? INVENTORYGetOwnerId(hUnit->ptInventory) : -1;
        HUNIT hOwner = SUnitFindUnit(ptGame, UNIT_PLAYER, static_cast<uint32_t>(nOwnerId));
        // The owner's id is read just below, so a corpse needs an owner who can be found. Without
        // an inventory the id searched for is -1, that is 0xFFFFFFFF.
        PALU_ASSERT_TEXT(hOwner != nullptr, "hPlayer");
        SCmdSendUnitOwner(ptClient, (hUnit->dwFlags2 & UNITMSG_FLAG2_CORPSE) != 0 ? 1 : 0, UnitGetId(hUnit),
                          UnitGetId(hOwner));
    }
    else
    {
        PlayerSendItems(hUnit, ptClient);
    }
    SUnitMsgSendAllStates(hUnit, ptClient);
    PlayerMsgSendMode(ptGame, hUnit, ptClient);
    SUnitMsgSendQueued(hUnit, ptClient);
    SUnitMsgSendOverhead(hUnit, ptClient);
}

// The minion state is enough for a monster of any class; without it the class must be in
// MONSTER_WITH_ITEMS. The caller checks separately that there is an inventory.
bool sMonsterShowsItems(HUNIT hUnit)
{
    if (StatsGetState(hUnit, STATE_MINION))
    {
        return true;
    }
    for (const int32_t nClass : MONSTER_WITH_ITEMS)
    {
        if (UnitGetClass(hUnit) == nClass)
        {
            return true;
        }
    }
    return false;
}

} // namespace

// Describes a unit in full to a client that does not know it yet; SUnitUpdateRoomClients calls it
// for clients that see only the unit's new room. The type picks the helper. That caller, not this
// method, leaves out the client whose own player is the unit.
void SUnitMsgSendUnit(SGAMEDATA* ptGame, HUNIT hUnit, SCLIENT* ptClient)
{
    SUNITPOINT tPos = {};
    UnitGetCoords(hUnit, &tPos);
    switch (UnitGetType(hUnit))
    {
    case UNIT_PLAYER:
        SCmdSendPlayerAssign(ptClient, hUnit, 0, 0, 0);
        sSendPlayerDetails(ptGame, hUnit, ptClient);
        break;
    case UNIT_MONSTER:
        sSendMonster(hUnit, ptClient, tPos);
        MonMsgSendMode(ptGame, hUnit, ptClient);
        // A summoned decoy bears the item-showing state but holds no items of
        // its own: only a monster with an inventory has items to show.
        if (hUnit->ptInventory != nullptr && sMonsterShowsItems(hUnit))
        {
            PlayerSendItems(hUnit, ptClient);
        }
        break;
    case UNIT_OBJECT:
        sSendObject(ptGame, hUnit, ptClient, tPos);
        break;
    case UNIT_MISSILE:
        // A missile without a path is sent with velocity 0.
        MissileSendToClient(ptClient, ptGame, hUnit,
                            hUnit->hPath != nullptr ? PathGetVelocity(hUnit->hPath) : 0);
        break;
    case UNIT_ITEM:
        sSendItem(hUnit, ptClient);
        ITEMSSendGroundItem(hUnit, ptClient);
        break;
    default:
        SCmdSendUnitAssign(ptClient, UnitGetType(hUnit), UnitGetId(hUnit),
                           static_cast<uint8_t>(UnitGetClass(hUnit)), tPos.nX, tPos.nY);
        break;
    }
}

// The full list stands on its own, while the changed states only make sense to a client that
// already knows the earlier ones.
void SUnitMsgSendStates(HUNIT hUnit, SCLIENT* ptClient, BOOL bAll)
{
    if (bAll)
    {
        SUnitMsgSendAllStates(hUnit, ptClient);
    }
    else
    {
        SUnitMsgSendChangedStates(hUnit, ptClient);
    }
}

// Packs all sent states into one packet: the command in byte 0, the unit from byte 1, the total
// length in byte 6, then a bit stream. Each state is an 8-bit id and one bit telling whether stats
// follow; 0xFF ends the stream. A single state without stats takes 8 + 1 + 8 = 17 bits, so three
// bytes after the header.
void SUnitMsgSendAllStates(HUNIT hUnit, SCLIENT* ptClient)
{
    if (hUnit == nullptr || ptClient == nullptr)
    {
        return;
    }
    uint8_t bPacket[UNITMSG_ALLSTATES_HEADER + UNITMSG_STATE_BITS_MAX] = {SCMD_UNITALLSTATES};
    SCmdPutUnitRef(bPacket, 1, UnitGetType(hUnit), UnitGetId(hUnit));
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, bPacket + UNITMSG_ALLSTATES_HEADER, UNITMSG_STATE_BITS_MAX);
    uint32_t dwStates[sgcStateWordsMax] = {};
    const uint32_t* pdwBits = StatsGetStateBits(hUnit);
    if (pdwBits != nullptr)
    {
        sCopyStateWords(pdwBits, dwStates, sgcStateWordsMax);
    }
    // A unit without state words still gets its packet, holding only the end marker, so the client
    // learns that there are no states.
    sForEachSentState(pdwBits != nullptr ? dwStates : nullptr,
                      [&](int nState)
                      {
                          PaluWriteBits(&tBits, static_cast<uint32_t>(nState), sgcStateIdBits);
                          SSTATENTRY tEntries[UNITMSG_STATE_STATS_MAX];
                          const int nEntries = sCopyStateStats(hUnit, nState, tEntries);
                          // Without this bit the reader could not tell a stat id from the id of
                          // the next state. It reflects the entries copied, not those written: if
                          // sWriteStatEntries skips them all, the bit is 1 and only the stats' end
                          // marker follows.
                          PaluWriteBits(&tBits, nEntries > 0 ? 1 : 0, 1);
                          if (nEntries > 0)
                          {
                              sWriteStatEntries(&tBits, tEntries, nEntries);
                          }
                      });
    PaluWriteBits(&tBits, sgcStatesEnd, sgcStateIdBits);
    const int nLength = static_cast<int>(PaluGetBitBufferSize(&tBits)) + UNITMSG_ALLSTATES_HEADER;
    // The length is known only once the stream is finished. It counts the header too and has a
    // single byte, so the whole packet must stay within 255 bytes.
    SCmdPutByte(bPacket, 6, static_cast<uint32_t>(nLength));
    SCmdSendRaw(ptClient, bPacket, nLength);
}

// Sends one message for each changed state: a removal, a plain addition, or an addition with
// stats. The changed bits are only read, not cleared, so the method can run for one client after
// another.
void SUnitMsgSendChangedStates(HUNIT hUnit, SCLIENT* ptClient)
{
    if (hUnit == nullptr || ptClient == nullptr)
    {
        return;
    }
    const uint32_t* pdwChanged = StatsGetChangedStateBits(hUnit);
    if (pdwChanged == nullptr)
    {
        return;
    }
    uint32_t dwChanged[sgcStateWordsMax] = {};
    sCopyStateWords(pdwChanged, dwChanged, sgcStateWordsMax);
    const int32_t eType = UnitGetType(hUnit);
    const uint32_t dwId = UnitGetId(hUnit);
    sForEachSentState(
        dwChanged,
        [&](int nState)
        {
            // The changed bit says only that something happened to the state; whether it is now on
            // or off is asked of the unit.
            if (!StatsGetState(hUnit, nState))
            {
                SCmdSendUnitStateRemove(ptClient, eType, dwId, static_cast<uint8_t>(nState));
                return;
            }
            SSTATENTRY tEntries[UNITMSG_STATE_STATS_MAX];
            const int nEntries = sCopyStateStats(hUnit, nState, tEntries);
            if (nEntries <= 0)
            {
                SCmdSendUnitStateAdd(ptClient, eType, dwId, static_cast<uint8_t>(nState));
                return;
            }
            uint8_t bPacket[UNITMSG_STATESTATS_HEADER + UNITMSG_STATE_BITS_MAX] = {SCMD_UNITSTATESTATS};
            SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwId);
            // The state id has its own byte here, so the stream starts with the stats and needs
            // neither the "has stats" bit nor the 0xFF marker of the full list.
            SCmdPutByte(bPacket, 7, static_cast<uint32_t>(nState));
            SBITBUFFER tBits;
            PaluInitBitBuffer(&tBits, bPacket + UNITMSG_STATESTATS_HEADER, UNITMSG_STATE_BITS_MAX);
            sWriteStatEntries(&tBits, tEntries, nEntries);
            const int nLength = static_cast<int>(PaluGetBitBufferSize(&tBits)) + UNITMSG_STATESTATS_HEADER;
            SCmdPutByte(bPacket, 6, static_cast<uint32_t>(nLength));
            SCmdSendRaw(ptClient, bPacket, nLength);
        });
}

void SUnitMsgSendOverlay(HUNIT hUnit, SCLIENT* ptClient)
{
    SSTATLIST* ptList = StatsGetListByFlags(hUnit, STATLIST_OVERLAY);
    if (ptList == nullptr)
    {
        return;
    }
    // Valid overlay rows are 0 to the row count - 1: the row count itself
    // names no row.
    const int32_t nOverlay = StatsGetListFullStat(ptList, STAT_OVERLAY_ID);
    // Without data tables the count is 0 and no overlay is sent.
    const int32_t nRows = sgptDataTables != nullptr ? sgptDataTables->nOverlayStats : 0;
    if (nOverlay >= 0 && nOverlay < nRows)
    {
        SCmdSendUnitOverlay(ptClient, UnitGetType(hUnit), UnitGetId(hUnit), static_cast<uint16_t>(nOverlay));
    }
}

void SUnitMsgSendOverhead(HUNIT hUnit, SCLIENT* ptClient)
{
    // No unit is expressed by a type past the real ones together with UNITMSG_NO_ID.
    if (hUnit == nullptr)
    {
        SCmdSendUnitRef(ptClient, SCMD_OVERHEADUNIT, NUM_UNITTYPE, UNITMSG_NO_ID);
        return;
    }
    const SCHATMSG* ptMsg = hUnit->ptOverheadMsg;
    // A unit without overhead text still causes a message, one that names the unit and carries no
    // text.
    if (ptMsg == nullptr)
    {
        SCmdSendUnitRef(ptClient, SCMD_OVERHEADUNIT, UnitGetType(hUnit), UnitGetId(hUnit));
        return;
    }
    HUNIT hReceiver = ClientGetPlayerUnit(ptClient, 0);
    // The two questions run in opposite directions: the receiver's relation to the speaker for
    // ignoring, the speaker's to the receiver for muting. Either one drops the message without a
    // substitute. Text over units other than players is not filtered.
    if (hReceiver != nullptr && UnitGetType(hUnit) == UNIT_PLAYER &&
        (PlayerListGetRelation(hReceiver, hUnit, sgcRelationIgnored) != 0 ||
         PlayerListGetRelation(hUnit, hReceiver, sgcRelationMuted) != 0))
    {
        return;
    }
    SCHATDATA tChat = {};
    tChat.bHeader[0] = SCMD_CHAT;
    tChat.bHeader[1] = sgcChatTypeOverhead;
    tChat.bHeader[2] = ChatGetLanguage(ptMsg);
    tChat.bHeader[3] = static_cast<uint8_t>(UnitGetType(hUnit));
    tChat.dwUnitId = UnitGetId(hUnit);
    ChatCopyText(ptMsg, reinterpret_cast<char*>(tChat.bCustomText));
    SCmdSendChatMessage(ptClient, &tChat);
}

void SUnitSendQueuedCode(HUNIT hUnit, SCLIENT* ptClient)
{
    // A null receiver means that every client gets the code; otherwise only the client whose
    // player is the receiver does.
    if (hUnit->hEventReceiver != nullptr && hUnit->hEventReceiver != ClientGetPlayerUnit(ptClient, 0))
    {
        return;
    }
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITEVENTCODE>] = {SCMD_UNITEVENTCODE};
    SCmdPutUnitRef(bPacket, 1, UnitGetType(hUnit), UnitGetId(hUnit));
    SCmdPutWord(bPacket, 6, hUnit->wEventCode);
    SCmdSendUnitEventCode(ptClient, bPacket);
}

// Sends the queue oldest first and leaves it in place, so that each client can be served in turn.
// Descriptions of monsters and players call it as well. The messages stay until SUnitMsgFreeQueue.
void SUnitMsgSendQueued(HUNIT hUnit, SCLIENT* ptClient)
{
    for (const SUNITMSG* ptMsg = hUnit->ptMsgFirst; ptMsg != nullptr; ptMsg = ptMsg->ptNext)
    {
        sSendQueuedMessage(hUnit, ptClient, ptMsg);
    }
}

void SUnitMsgSendRemove(HUNIT hUnit, SCLIENT* ptClient)
{
    SCmdSendRemoveUnit(ptClient, UnitGetType(hUnit), UnitGetId(hUnit));
}

void SUnitMsgQueueSelectSkill(HUNIT hUnit, uint8_t nHand, uint16_t wSkill, uint32_t dwItemId)
{
    SUNITMSG* ptMsg = sQueue(hUnit, SCMD_SELECTSKILL, __LINE__);
    // Filled by position, and the order differs from the parameters: item id, skill, hand.
    ptMsg->tSelectSkill = {dwItemId, wSkill, nHand};
    // Queuing sends nothing by itself: the unit is marked as changed, and the message goes out
    // when SUnitMsgSendQueued walks the queue.
    UnitMarkChanged(hUnit);
}

void SUnitMsgQueueSkillOnUnit(HUNIT hUnit, uint16_t wSkill, uint8_t bA, uint8_t nTargetType,
                              uint32_t dwTargetId, uint8_t bB)
{
    SUNITMSG* ptMsg = sQueue(hUnit, SCMD_MSGSKILLONUNIT, __LINE__);
    ptMsg->tSkillOnUnit = {wSkill, bA, nTargetType, dwTargetId, bB};
    UnitMarkChanged(hUnit);
}

void SUnitMsgQueueSkillAtXY(HUNIT hUnit, uint16_t wSkill, uint8_t bA, uint16_t nX, uint16_t nY, uint8_t bB)
{
    SUNITMSG* ptMsg = sQueue(hUnit, SCMD_MSGSKILLATXY, __LINE__);
    // The 0 fills the field between bA and the x coordinate; leaving it out would shift the
    // coordinates by one field.
    ptMsg->tSkillAtXY = {wSkill, bA, 0, nX, nY, bB};
    UnitMarkChanged(hUnit);
}

void SUnitMsgQueueStat(HUNIT hUnit, int32_t wStat, uint32_t dwValue)
{
    // The id is cut to one byte below, so a larger one would name another stat: 300 would become
    // 44.
    PALU_ASSERT_TEXT(wStat <= sgcStatIdMax, "wStat < ((BYTE) - 1)");
    SUNITMSG* ptMsg = sQueue(hUnit, SCMD_UNITSTATBYTE, __LINE__);
    ptMsg->tStat.dwUnitId = UnitGetId(hUnit);
    ptMsg->tStat.bStat = static_cast<uint8_t>(wStat);
    ptMsg->tStat.dwValue = dwValue;
    UnitMarkChanged(hUnit);
}

void SUnitMsgQueueSkillMsg(HUNIT hUnit, HUNIT hOther, uint16_t wA, uint16_t wB, uint32_t dwC, uint32_t dwD,
                           uint8_t bE)
{
    SUNITMSG* ptMsg = sQueue(hUnit, SCMD_SKILLEVENT, __LINE__);
    auto& t = ptMsg->tSkillMsg;
    t.bE = bE;
    t.wA = wA;
    t.wB = wB;
    t.dwUnitType = static_cast<uint32_t>(UnitGetType(hUnit));
    t.dwUnitId = UnitGetId(hUnit);
    t.dwOtherType = hOther != nullptr ? static_cast<uint32_t>(UnitGetType(hOther)) : 0;
    // UNITMSG_NO_ID is what marks a missing other unit; the type is then just 0.
    t.dwOtherId = hOther != nullptr ? UnitGetId(hOther) : UNITMSG_NO_ID;
    t.dwC = dwC;
    t.dwD = dwD;
    UnitMarkChanged(hUnit);
}

void SUnitMsgQueueA4(HUNIT hUnit, uint16_t wValue)
{
    SUNITMSG* ptMsg = sQueue(hUnit, SCMD_WORDA4, __LINE__);
    ptMsg->tA4.wValue = wValue;
    UnitMarkChanged(hUnit);
}

void SUnitMsgQueueWord(HUNIT hUnit, uint16_t wValue)
{
    // Queuing this message also ends the unit's charging state, so it is not a pure notification
    // like the other queue methods.
    StatsSetState(hUnit, STATE_CHARGING, 0);
    SUNITMSG* ptMsg = sQueue(hUnit, SCMD_UNITWORD, __LINE__);
    ptMsg->tWord.bUnitType = static_cast<uint8_t>(UnitGetType(hUnit));
    ptMsg->tWord.dwUnitId = UnitGetId(hUnit);
    ptMsg->tWord.wValue = wValue;
    UnitMarkChanged(hUnit);
}

void SUnitMsgQueueState(HUNIT hUnit, uint8_t bValue)
{
    SUNITMSG* ptMsg = sQueue(hUnit, SCMD_UNITSTATEBYTE, __LINE__);
    // Only the value is fixed here; which clients may see it is decided when the message is sent.
    ptMsg->tState.bUnitType = static_cast<uint8_t>(UnitGetType(hUnit));
    ptMsg->tState.dwUnitId = UnitGetId(hUnit);
    ptMsg->tState.bValue = bValue;
    UnitMarkChanged(hUnit);
}

void SUnitMsgFreeQueue(HUNIT hUnit)
{
    SUNITMSG* ptMsg = hUnit->ptMsgFirst;
    while (ptMsg != nullptr)
    {
        // The link is read before the message is freed, as the memory must not be touched
        // afterwards.
        SUNITMSG* ptNext = ptMsg->ptNext;
        PaluFreePoolMemory(hUnit->hPool, ptMsg, __FILE__, __LINE__);
        ptMsg = ptNext;
    }
    // Both ends are cleared so that sQueue sees an empty queue and starts a new one; a stale
    // pointer would have it append to freed memory.
    hUnit->ptMsgFirst = nullptr;
    hUnit->ptMsgLast = nullptr;
}
