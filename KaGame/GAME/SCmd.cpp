// Server command builders of the game, the act, rooms, stats, chat, quests,
// NPCs and trade, and the caller-built records that are queued as copies.
#include "KaGame/GAME/SCmd.h"

#include <cstring>

#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Both limits are exclusive, so a value equal to a limit takes the next larger form even though it
// would still fit: 254 goes out in one byte, 255 in two, 65534 in two and 65535 in four.
constexpr uint32_t BYTE_LIMIT = 255;
constexpr uint32_t WORD_LIMIT = 65535;

// A record of the caller's whose byte 0 holds the id, queued as it is.
template <uint8_t bCommand> void sSendCopy(SCLIENT* ptClient, const void* pData)
{
    // The template argument only fixes the length; byte 0 is not written here. pData must
    // therefore point to at least that many readable bytes and already hold the matching id, or
    // the length and the id sent will disagree.
    SCmdQueuePacket(ptClient, pData, SCMD_LENGTH<bCommand>);
}

// 0x07 and 0x08, of one length.
void sSendRoom(SCLIENT* ptClient, uint8_t bCommand, int32_t nTileX, int32_t nTileY, int32_t nLevelId)
{
    // One array serves both ids, so the two commands must keep the same length. The initialiser
    // puts the id in byte 0 and zeroes the rest. The level id has a single byte at offset 5, so
    // only 0 to 255 can arrive intact.
    uint8_t bPacket[SCMD_LENGTH<SCMD_LOADROOM>] = {bCommand};
    SCmdPutWord(bPacket, 1, static_cast<uint32_t>(nTileX));
    SCmdPutWord(bPacket, 3, static_cast<uint32_t>(nTileY));
    SCmdPutByte(bPacket, 5, static_cast<uint32_t>(nLevelId));
    SCmdQueueFixed(ptClient, bPacket);
}

void sCheckStat(int32_t nStat)
{
    // A stat id travels as one byte, and 255 is excluded, which leaves 0 to 254. The parameter is
    // signed, so the lower bound has to be tested as well.
    PALU_ASSERT_TEXT(nStat >= 0 && nStat < 0xFF, "wStat < ((BYTE) - 1)");
}

// The bit writer of the vitals packets over a zeroed packet.
void sSendVitalsBits(SCLIENT* ptClient, uint8_t* pPacket, int nLen, SBITBUFFER* ptBits, int32_t nX,
                     int32_t nY, int32_t nOffsetX, int32_t nOffsetY)
{
    // The caller has already written the id and its own fields; these 48 bits close the packet.
    // The order of the writes is the layout, so they can't be rearranged. A negative offset is
    // sent by its low bits: -3 becomes 0xFFFFFFFD, whose low 8 bits are 0xFD.
    PaluWriteBits(ptBits, static_cast<uint32_t>(nX), 16);
    PaluWriteBits(ptBits, static_cast<uint32_t>(nY), 16);
    PaluWriteBits(ptBits, static_cast<uint32_t>(nOffsetX), 8);
    PaluWriteBits(ptBits, static_cast<uint32_t>(nOffsetY), 8);
    // The length is passed explicitly because pPacket is a plain pointer here and no longer
    // carries the size of the caller's array.
    SCmdQueueFixed(ptClient, pPacket, nLen);
}

uint32_t sWholePoints(int32_t nValue)
{
    // Dropping the low 8 bits removes the fraction: 4736 is 18.5 points and goes out as 18. The
    // 15-bit fields that receive the result have room for at most 32767 points.
    return static_cast<uint32_t>(nValue >> 8);
}

} // namespace

// ---------------------------------------------------------------------------
// Game, act and rooms
// ---------------------------------------------------------------------------

void SCmdSendGameInit(SCLIENT* ptClient, SGAMEDATA* ptGame)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_GAME_INIT>] = {SCMD_GAME_INIT};
    SCmdPutByte(bPacket, 1, ptGame->bDifficulty);
    SCmdPutDword(bPacket, 2, ArenaGetFlags(ptGame));
    // The flag is tested against zero instead of being narrowed, because a nonzero value such as
    // 0x100 would lose its only set bit in a byte. The ladder flag is handled the same way.
    SCmdPutByte(bPacket, 6, ptGame->dwExpansion != 0 ? 1 : 0);
    SCmdPutByte(bPacket, 7, ptGame->dwLadder != 0 ? 1 : 0);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendActInit(SCLIENT* ptClient, uint8_t bAct, uint32_t dwInitSeed, uint16_t wTownLevel,
                     uint32_t dwSeedValue)
{
    // The fields are packed without gaps: act at 1, first seed at 2 to 5, town level at 6 to 7,
    // second seed at 8 to 11.
    uint8_t bPacket[SCMD_LENGTH<SCMD_ACTINIT>] = {SCMD_ACTINIT};
    SCmdPutByte(bPacket, 1, bAct);
    SCmdPutDword(bPacket, 2, dwInitSeed);
    SCmdPutWord(bPacket, 6, wTownLevel);
    SCmdPutDword(bPacket, 8, dwSeedValue);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendLoadRoom(SCLIENT* ptClient, int32_t nTileX, int32_t nTileY, int32_t nLevelId)
{
    sSendRoom(ptClient, SCMD_LOADROOM, nTileX, nTileY, nLevelId);
}

void SCmdSendUnloadRoom(SCLIENT* ptClient, int32_t nTileX, int32_t nTileY, int32_t nLevelId)
{
    sSendRoom(ptClient, SCMD_UNLOADROOM, nTileX, nTileY, nLevelId);
}

void SCmdSendEnvironment(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_ENVIRONMENT>(ptClient, pData);
}

void SCmdSendPong(SCLIENT* ptClient)
{
    const uint8_t bPacket[SCMD_LENGTH<SCMD_PONG>] = {SCMD_PONG};
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendCmd7E(SCLIENT* ptClient)
{
    const uint8_t bPacket[SCMD_LENGTH<SCMD_CMD7E>] = {SCMD_CMD7E};
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendCmd97(SCLIENT* ptClient)
{
    const uint8_t bPacket[SCMD_LENGTH<SCMD_CMD97>] = {SCMD_CMD97};
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendRaw(SCLIENT* ptClient, const void* pData, int nLen)
{
    // Neither the id in byte 0 nor the length is checked here; the caller must make them agree.
    SCmdQueuePacket(ptClient, pData, nLen);
}

// ---------------------------------------------------------------------------
// Stats, experience and gold
// ---------------------------------------------------------------------------

void SCmdSendGoldChange(SCLIENT* ptClient, uint32_t dwNew, uint32_t dwOld)
{
    // The subtraction is unsigned and wraps when gold falls, so the gain means something only
    // together with the dwNew > dwOld test below. From 100 to 350 the gain is 250 and the short
    // form is used; from 100 to 400 it is 300 and the total is sent.
    const uint32_t dwGain = dwNew - dwOld;
    if (dwNew > dwOld && dwGain < BYTE_LIMIT)
    {
        const uint8_t bPacket[SCMD_LENGTH<SCMD_GOLDGAIN>] = {SCMD_GOLDGAIN, static_cast<uint8_t>(dwGain)};
        SCmdQueueFixed(ptClient, bPacket);
        return;
    }
    // Losses, large gains and an unchanged amount send the new total instead of a difference.
    // SCmdSendStat then picks the size from that total, so a drop to 200 still needs only a
    // one-byte value.
    SCmdSendStat(ptClient, STAT_GOLD, dwNew);
}

void SCmdSendExperienceChange(SCLIENT* ptClient, uint32_t dwNew, uint32_t dwOld)
{
    const uint32_t dwGain = dwNew - dwOld;
    // Unlike gold, an unchanged total passes this test and goes out as a gain of 0.
    if (dwNew >= dwOld && dwGain < BYTE_LIMIT)
    {
        const uint8_t bPacket[SCMD_LENGTH<SCMD_EXPBYTE>] = {SCMD_EXPBYTE, static_cast<uint8_t>(dwGain)};
        SCmdQueueFixed(ptClient, bPacket);
    }
    else if (dwNew >= dwOld && dwGain < WORD_LIMIT)
    {
        // Gains from 255 to 65534 arrive here, still as a difference.
        uint8_t bPacket[SCMD_LENGTH<SCMD_EXPWORD>] = {SCMD_EXPWORD};
        SCmdPutWord(bPacket, 1, dwGain);
        SCmdQueueFixed(ptClient, bPacket);
    }
    else
    {
        // A decrease, or a gain of 65535 or more, sends the absolute total, so the receiver must
        // not treat this command as an addition.
        uint8_t bPacket[SCMD_LENGTH<SCMD_EXPTOTAL>] = {SCMD_EXPTOTAL};
        SCmdPutDword(bPacket, 1, dwNew);
        SCmdQueueFixed(ptClient, bPacket);
    }
}

namespace
{

// The command ids of a value of 1, 2 and 4 bytes.
struct SSIZEDCMDS
{
    uint8_t bByte;
    uint8_t bWord;
    uint8_t bDword;
};

// Puts the value at nOffset in the fewest bytes the thresholds allow (below
// 255, below 65535, else 4 bytes, as dwFullValue) and sets the command id of
// that size; returns the packet's length.
int sPutSizedValue(uint8_t* pPacket, int nOffset, uint32_t dwValue, const SSIZEDCMDS& tCmds,
                   uint32_t dwFullValue)
{
    // The size is chosen from dwValue alone, while the 4-byte form stores dwFullValue. The two
    // differ when the caller sends a change: the short forms carry the difference and the long one
    // the final value. pPacket must have room for nOffset + 4 bytes. With offset 6, a value of 300
    // takes the word form and the length is 8.
    if (dwValue < BYTE_LIMIT)
    {
        pPacket[0] = tCmds.bByte;
        SCmdPutByte(pPacket, nOffset, dwValue);
        return nOffset + 1;
    }
    if (dwValue < WORD_LIMIT)
    {
        pPacket[0] = tCmds.bWord;
        SCmdPutWord(pPacket, nOffset, dwValue);
        return nOffset + 2;
    }
    pPacket[0] = tCmds.bDword;
    SCmdPutDword(pPacket, nOffset, dwFullValue);
    return nOffset + 4;
}

// 0x9E..0xA2: stat id, unit id, then a value of 1, 2 or 4 bytes.
void sSendUnitStatSized(SCLIENT* ptClient, HUNIT hUnit, int32_t nStat, uint32_t dwValue,
                        const SSIZEDCMDS& tCmds, uint32_t dwFullValue)
{
    sCheckStat(nStat);
    // The array is sized for the largest form, and byte 0 stays 0 until sPutSizedValue has chosen
    // the id.
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITSTATFULL>] = {};
    SCmdPutByte(bPacket, 1, static_cast<uint32_t>(nStat));
    // A null unit is allowed and is sent under the placeholder id.
    SCmdPutDword(bPacket, 2, hUnit != nullptr ? UnitGetId(hUnit) : SCMD_NO_UNIT_ID);
    // The value and the id are written while the arguments are evaluated, so the packet is
    // complete before the queue function runs. The length is 7, 8 or 10 bytes.
    SCmdQueueFixed(ptClient, bPacket, sPutSizedValue(bPacket, 6, dwValue, tCmds, dwFullValue));
}

} // namespace

void SCmdSendStat(SCLIENT* ptClient, int32_t nStat, uint32_t dwValue)
{
    sCheckStat(nStat);
    uint8_t bPacket[SCMD_LENGTH<SCMD_STATDWORD>] = {};
    SCmdPutByte(bPacket, 1, static_cast<uint32_t>(nStat));
    // With the value at offset 2 the packet is 3, 4 or 6 bytes long. Passing dwValue twice makes
    // every size carry the absolute value.
    SCmdQueueFixed(
        ptClient, bPacket,
        sPutSizedValue(bPacket, 2, dwValue, {SCMD_STATBYTE, SCMD_STATWORD, SCMD_STATDWORD}, dwValue));
}

void SCmdSendUnitStatDword(SCLIENT* ptClient, uint32_t dwUnitId, int32_t nStat, uint32_t dwValue)
{
    sCheckStat(nStat);
    uint8_t bPacket[SCMD_LENGTH<SCMD_UNITSTATDWORD>] = {SCMD_UNITSTATDWORD};
    // Here the unit id precedes the stat id, the reverse of the sized unit stat commands, and the
    // value always takes 4 bytes.
    SCmdPutDword(bPacket, 1, dwUnitId);
    SCmdPutByte(bPacket, 5, static_cast<uint32_t>(nStat));
    SCmdPutDword(bPacket, 6, dwValue);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendUnitStat(SCLIENT* ptClient, HUNIT hUnit, int32_t nStat, uint32_t dwValue)
{
    // The same number is passed as value and full value, so all three sizes carry the absolute
    // stat.
    sSendUnitStatSized(ptClient, hUnit, nStat, dwValue,
                       {SCMD_UNITSTATBYTE, SCMD_UNITSTATWORD, SCMD_UNITSTATFULL}, dwValue);
}

// Sends the difference when it is small and the new value otherwise. From 1000 to 1200 it sends
// 200 in the add-byte form; from 1000 to 900 the difference wraps to 4294967196, so 900 goes out
// in the full form. Equal values send an addition of 0.
void SCmdSendUnitStatChange(SCLIENT* ptClient, HUNIT hUnit, int32_t nStat, uint32_t dwOld, uint32_t dwNew)
{
    // A decrease wraps to a large increase and goes out with the new value.
    sSendUnitStatSized(ptClient, hUnit, nStat, dwNew - dwOld,
                       {SCMD_UNITSTATADDBYTE, SCMD_UNITSTATADDWORD, SCMD_UNITSTATFULL}, dwNew);
}

void SCmdSendPlayerVitals(SCLIENT* ptClient, int32_t nLife, int32_t nMana, int32_t nStamina,
                          uint8_t bPercent1, uint8_t bPercent2, int32_t nX, int32_t nY, int32_t nOffsetX,
                          int32_t nOffsetY)
{
    // The fields are not byte-aligned, so even the id is written through the bit buffer. The id,
    // three 15-bit vitals, two 7-bit percentages and the 48 position bits make 115 bits, which
    // need 15 bytes; the spare bits stay 0.
    uint8_t bPacket[SCMD_LENGTH<SCMD_PLAYERVITALS>] = {};
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, bPacket, sizeof(bPacket));
    PaluWriteBits(&tBits, SCMD_PLAYERVITALS, 8);
    PaluWriteBits(&tBits, sWholePoints(nLife), 15);
    PaluWriteBits(&tBits, sWholePoints(nMana), 15);
    PaluWriteBits(&tBits, sWholePoints(nStamina), 15);
    // Seven bits hold 0 to 127, enough for a percentage.
    PaluWriteBits(&tBits, bPercent1, 7);
    PaluWriteBits(&tBits, bPercent2, 7);
    sSendVitalsBits(ptClient, bPacket, sizeof(bPacket), &tBits, nX, nY, nOffsetX, nOffsetY);
}

void SCmdSendPlayerVitalsPos(SCLIENT* ptClient, int32_t nLife, int32_t nMana, int32_t nStamina, int32_t nX,
                             int32_t nY, int32_t nOffsetX, int32_t nOffsetY)
{
    // Same layout as the full vitals packet without the two percentages: 101 bits, which need 13
    // bytes.
    uint8_t bPacket[SCMD_LENGTH<SCMD_PLAYERVITALSPOS>] = {};
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, bPacket, sizeof(bPacket));
    PaluWriteBits(&tBits, SCMD_PLAYERVITALSPOS, 8);
    PaluWriteBits(&tBits, sWholePoints(nLife), 15);
    PaluWriteBits(&tBits, sWholePoints(nMana), 15);
    PaluWriteBits(&tBits, sWholePoints(nStamina), 15);
    sSendVitalsBits(ptClient, bPacket, sizeof(bPacket), &tBits, nX, nY, nOffsetX, nOffsetY);
}

void SCmdSendPlayerStaminaPos(SCLIENT* ptClient, int32_t nStamina, int32_t nX, int32_t nY, int32_t nOffsetX,
                              int32_t nOffsetY)
{
    // Only stamina precedes the position here: 71 bits, which need 9 bytes.
    uint8_t bPacket[SCMD_LENGTH<SCMD_PLAYERSTAMINAPOS>] = {};
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, bPacket, sizeof(bPacket));
    PaluWriteBits(&tBits, SCMD_PLAYERSTAMINAPOS, 8);
    PaluWriteBits(&tBits, sWholePoints(nStamina), 15);
    sSendVitalsBits(ptClient, bPacket, sizeof(bPacket), &tBits, nX, nY, nOffsetX, nOffsetY);
}

// ---------------------------------------------------------------------------
// Caller-built records
// ---------------------------------------------------------------------------

void SCmdSendNpcTextList(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_NPCTEXTLIST>(ptClient, pData);
}

void SCmdSendGameQuestState(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_GAMEQUESTSTATE>(ptClient, pData);
}

void SCmdSendUnitEventCode(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_UNITEVENTCODE>(ptClient, pData);
}

void SCmdSendNpcHire(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_NPCHIRE>(ptClient, pData);
}

void SCmdSendQuestSpecial(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_QUESTSPECIAL>(ptClient, pData);
}

void SCmdSendQuestStatus52(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_QUESTSTATUS52>(ptClient, pData);
}

void SCmdSendObjectEvent(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_OBJECTEVENT>(ptClient, pData);
}

void SCmdSendSystemMessage(SCLIENT* ptClient, const uint8_t* pbMessage)
{
    // The player name stands at offset 8 and must end within its 16 bytes.
    const char* szName = reinterpret_cast<const char*>(pbMessage) + 8;
    // The bounded search never reads past the 16 name bytes. Without a terminator among them it
    // returns 16 and the assertion fails, so the longest accepted name has 15 characters.
    PALU_ASSERT_TEXT(strnlen(szName, MAX_PLR_NAME_LEN) < MAX_PLR_NAME_LEN,
                     "strlen((char*)pSystemMsg->bPlayerName) < MAX_PLR_NAME_LEN");
    sSendCopy<SCMD_SYSTEM_MESSAGE>(ptClient, pbMessage);
}

void SCmdSendQuestNotice(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_QUESTNOTICE>(ptClient, pData);
}

void SCmdSendQuestLog(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_QUESTLOG>(ptClient, pData);
}

void SCmdSendWaypointMenu(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_WAYPOINTMENU>(ptClient, pData);
}

void SCmdSendMissileInfo(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_MISSILEINFO>(ptClient, pData);
}

void SCmdSendTradePartner(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_TRADEPARTNER>(ptClient, pData);
}

void SCmdSendQuestByte89(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_QUESTBYTE89>(ptClient, pData);
}

void SCmdSendNpcState8A(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_NPCSTATE8A>(ptClient, pData);
}

void SCmdSendNpcQuestList(SCLIENT* ptClient, const void* pData)
{
    sSendCopy<SCMD_NPCQUESTLIST>(ptClient, pData);
}

// ---------------------------------------------------------------------------
// Chat, quests, NPCs, trade and misc
// ---------------------------------------------------------------------------

void SCmdSendChatMessage(SCLIENT* ptClient, SCHATDATA* ptChatData)
{
    const char* szText = reinterpret_cast<const char*>(ptChatData->bCustomText);
    // The search stops at 256 bytes, so a missing terminator shows up as 256 and fails the
    // assertion; the text may have at most 255 characters.
    const size_t nTextLen = strnlen(szText, CHAT_MAX_CHAR_LENGTH);
    PALU_ASSERT_TEXT(nTextLen < CHAT_MAX_CHAR_LENGTH,
                     "strlen((char *)pChatData->bCustomText) < CHAT_MAX_CHAR_LENGTH");
    // The name keeps its terminator within its 16 bytes.
    const size_t nNameLen =
        strnlen(reinterpret_cast<const char*>(ptChatData->bPlayerName), MAX_PLR_NAME_LEN - 1);
    // Large enough for the longest name and text, which use 12 + 15 + 255 = 282 bytes. Zeroing it
    // also supplies both string terminators, since the copies below leave them out.
    uint8_t bPacket[12 + MAX_PLR_NAME_LEN + CHAT_MAX_CHAR_LENGTH] = {};
    memcpy(bPacket, ptChatData->bHeader, 4);
    // Written after the header copy, so the command id is right whatever the caller left in the
    // first header byte.
    bPacket[0] = SCMD_CHAT;
    SCmdPutDword(bPacket, 4, ptChatData->dwUnitId);
    memcpy(bPacket + 8, ptChatData->bExtra, 2);
    // A name without a terminator in its first 15 bytes is cut to 15 characters, not rejected.
    memcpy(bPacket + 10, ptChatData->bPlayerName, nNameLen);
    // The text starts one byte past the name, leaving a zero between them. A 5-character name
    // fills 10 to 14 with its terminator at 15; a 10-character text then fills 16 to 25 with its
    // terminator at 26, giving a length of 27.
    memcpy(bPacket + 11 + nNameLen, szText, nTextLen);
    // This changes the caller's record, not the packet, which is why the parameter is not const.
    ptChatData->bFinalFlag = 0;
    SCmdQueuePacket(ptClient, bPacket, static_cast<int>(12 + nNameLen + nTextLen));
}

void SCmdSendQuestData(SCLIENT* ptClient, uint8_t bKind, uint32_t dwUnitId, uint8_t bByte,
                       SQUESTRECORD* ptQuestRecord)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_QUESTDATA>] = {SCMD_QUESTDATA};
    SCmdPutByte(bPacket, 1, bKind);
    SCmdPutDword(bPacket, 2, dwUnitId);
    SCmdPutByte(bPacket, 6, bByte);
    // Without a quest record the 96 flag bytes from offset 7 stay zero and the packet keeps its
    // full length.
    if (ptQuestRecord != nullptr)
    {
        QuestRecordSave(ptQuestRecord, bPacket + 7, SCMD_QUEST_FLAG_BYTES, 0);
    }
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendQuestUiCode(SCLIENT* ptClient, uint8_t bCode)
{
    const uint8_t bPacket[SCMD_LENGTH<SCMD_QUESTUICODE>] = {SCMD_QUESTUICODE, bCode};
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendNpcTransaction(SCLIENT* ptClient, uint8_t bByte, uint8_t bResult, uint32_t dwItemId,
                            uint32_t dwGold)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_NPCTRANSACTION>] = {SCMD_NPCTRANSACTION, bByte, bResult};
    // Bytes 3 to 6 are skipped and go out as zero.
    SCmdPutDword(bPacket, 7, dwItemId);
    SCmdPutDword(bPacket, 11, dwGold);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendInteractEnd(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_INTERACTEND>] = {SCMD_INTERACTEND};
    // The reference takes five bytes: the type at offset 1 and the id at 2 to 5.
    SCmdPutUnitRef(bPacket, 1, static_cast<uint32_t>(eType), dwUnitId);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendArenaScore(SCLIENT* ptClient, uint32_t dwUnitId, uint16_t wScore)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_ARENASCORE>] = {SCMD_ARENASCORE};
    SCmdPutDword(bPacket, 1, dwUnitId);
    SCmdPutWord(bPacket, 5, wScore);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendTradeAction(SCLIENT* ptClient, uint8_t bCode)
{
    const uint8_t bPacket[SCMD_LENGTH<SCMD_TRADEACTION>] = {SCMD_TRADEACTION, bCode};
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendTradeGold(SCLIENT* ptClient, uint8_t bSide, uint32_t dwAmount)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_TRADEGOLD>] = {SCMD_TRADEGOLD, bSide};
    SCmdPutDword(bPacket, 2, dwAmount);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendHirelingInfo(SCLIENT* ptClient, uint8_t bByte, uint16_t wWord, uint32_t dwValue1,
                          uint32_t dwValue2, uint32_t dwValue3, uint32_t dwValue4)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_HIRELINGINFO>] = {SCMD_HIRELINGINFO, bByte};
    SCmdPutWord(bPacket, 2, wWord);
    SCmdPutDword(bPacket, 4, dwValue1);
    SCmdPutDword(bPacket, 8, dwValue2);
    SCmdPutDword(bPacket, 12, dwValue3);
    SCmdPutDword(bPacket, 16, dwValue4);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendHirelingState(SCLIENT* ptClient, uint16_t wWord, uint32_t dwValue)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_HIRELINGSTATE>] = {SCMD_HIRELINGSTATE};
    SCmdPutWord(bPacket, 1, wWord);
    SCmdPutDword(bPacket, 3, dwValue);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendSkillEvent(SCLIENT* ptClient, const SSKILLEVENTDATA* ptEvent)
{
    // The fields are written one by one because the wire layout is packed, with 32-bit values at
    // odd offsets such as 7. The structure may contain padding, so copying it whole would shift
    // them.
    uint8_t bPacket[SCMD_LENGTH<SCMD_SKILLEVENT>] = {SCMD_SKILLEVENT};
    SCmdPutByte(bPacket, 1, ptEvent->bByte1);
    SCmdPutWord(bPacket, 2, ptEvent->wWord2);
    SCmdPutWord(bPacket, 4, ptEvent->wWord4);
    SCmdPutByte(bPacket, 6, ptEvent->bByte6);
    SCmdPutDword(bPacket, 7, ptEvent->dwDword7);
    SCmdPutByte(bPacket, 11, ptEvent->bByte11);
    SCmdPutDword(bPacket, 12, ptEvent->dwDword12);
    SCmdPutDword(bPacket, 16, ptEvent->dwDword16);
    SCmdPutDword(bPacket, 20, ptEvent->dwDword20);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendWordA4(SCLIENT* ptClient, uint16_t wWord)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_WORDA4>] = {SCMD_WORDA4};
    SCmdPutWord(bPacket, 1, wWord);
    SCmdQueueFixed(ptClient, bPacket);
}

void SCmdSendHotkey(SCLIENT* ptClient, uint8_t bIndex, int16_t nSkill, uint8_t bFlag, uint32_t dwValue)
{
    uint8_t bPacket[SCMD_LENGTH<SCMD_HOTKEY>] = {SCMD_HOTKEY, bIndex};
    // Only the low 12 bits carry the skill. Going through uint16_t first keeps a negative number
    // from spreading its sign bits: -1 becomes 0x0FFF.
    uint32_t dwSkill = static_cast<uint16_t>(nSkill) & 0x0FFFu;
    if (bFlag != 0)
    {
        // The flag takes bit 15, clear of the skill bits; bits 12 to 14 stay 0. Skill 54 with the
        // flag set is sent as 0x8036.
        dwSkill |= 0x8000u;
    }
    SCmdPutWord(bPacket, 2, dwSkill);
    SCmdPutDword(bPacket, 4, dwValue);
    SCmdQueueFixed(ptClient, bPacket);
}
