#pragma once
// Server command builders: each lays out one command of the wire format
// (byte 0 the command id, little-endian fields at fixed offsets, unset bytes
// 0) and appends it to the receiving client's send queue. Builders that
// serve several command ids take the id second. A unit reference is an 8-bit
// type and a 32-bit id; a builder given no unit writes 6 and -1.
#include <cstdint>

#include "KaGame/GAME/SCmdLengths.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SCLIENT;
struct SGAMEDATA;
struct SQUESTRECORD;

// Command ids the callers name.
enum SCMD : uint8_t
{
    SCMD_GAME_INIT = 0x01,
    SCMD_ACTINIT = 0x03,
    SCMD_LOADROOM = 0x07,
    SCMD_UNLOADROOM = 0x08,
    SCMD_UNITASSIGN = 0x09,
    SCMD_REMOVEUNIT = 0x0A,
    SCMD_PLAYERUNIT = 0x0B,
    SCMD_MONSTERUPDATE = 0x0C,
    SCMD_UNITMODEAT = 0x0D,
    SCMD_OBJECTSTATE = 0x0E,
    SCMD_UNITMOVETOXY = 0x0F,
    SCMD_UNITMOVETOUNIT = 0x10,
    SCMD_UNITOVERLAY = 0x11,
    SCMD_UNITPOSITION = 0x15,
    SCMD_PLAYERVITALS = 0x18,
    SCMD_GOLDGAIN = 0x19,
    SCMD_EXPBYTE = 0x1A,
    SCMD_EXPWORD = 0x1B,
    SCMD_EXPTOTAL = 0x1C,
    SCMD_STATBYTE = 0x1D,
    SCMD_STATWORD = 0x1E,
    SCMD_STATDWORD = 0x1F,
    SCMD_UNITSTATDWORD = 0x20,
    SCMD_UNITSKILL = 0x21,
    SCMD_SKILLQUANTITY = 0x22,
    SCMD_SELECTSKILL = 0x23,
    SCMD_CHAT = 0x26,
    SCMD_NPCTEXTLIST = 0x27,
    SCMD_QUESTDATA = 0x28,
    SCMD_GAMEQUESTSTATE = 0x29,
    SCMD_NPCTRANSACTION = 0x2A,
    SCMD_UNITEVENTCODE = 0x2C,
    SCMD_ITEMSTAT = 0x3E,
    SCMD_ITEMNOTICE = 0x3F,
    SCMD_CLEARCURSOR = 0x42,
    SCMD_UNITSTATE47 = 0x47,
    SCMD_UNITSTATE48 = 0x48,
    SCMD_SKILLONUNIT = 0x4C,
    SCMD_SKILLATXY = 0x4D,
    SCMD_NPCHIRE = 0x4E,
    SCMD_QUESTSPECIAL = 0x50,
    SCMD_OBJECTASSIGN = 0x51,
    SCMD_QUESTSTATUS52 = 0x52,
    SCMD_ENVIRONMENT = 0x53,
    SCMD_MONSTEREXTRA = 0x57,
    SCMD_OBJECTEVENT = 0x58,
    SCMD_PLAYERASSIGN = 0x59,
    SCMD_SYSTEM_MESSAGE = 0x5A,
    SCMD_PLAYERJOINED = 0x5B,
    SCMD_PLAYER_LEFT = 0x5C,
    SCMD_QUESTNOTICE = 0x5D,
    SCMD_QUESTLOG = 0x5E,
    SCMD_PLAYERINFOVALUE = 0x5F,
    SCMD_OBJECTFLAGS = 0x60,
    SCMD_QUESTUICODE = 0x61,
    SCMD_INTERACTEND = 0x62,
    SCMD_WAYPOINTMENU = 0x63,
    SCMD_ARENASCORE = 0x65,
    SCMD_MONSTERMOVETOXY = 0x67,
    SCMD_MONSTERMOVETOUNIT = 0x68,
    SCMD_MONSTERACTATXY = 0x69,
    SCMD_MONSTERACTONUNIT = 0x6A,
    SCMD_MONSTERSKILLATXY = 0x6B,
    SCMD_MONSTERSKILLONUNIT = 0x6C,
    SCMD_MONSTERSTOPAT = 0x6D,
    SCMD_MISSILEINFO = 0x73,
    SCMD_UNITOWNER = 0x74,
    SCMD_PARTYMEMBERINFO = 0x75,
    SCMD_OVERHEADUNIT = 0x76,
    SCMD_TRADEACTION = 0x77,
    SCMD_TRADEPARTNER = 0x78,
    SCMD_TRADEGOLD = 0x79,
    SCMD_PETINFO = 0x7A,
    SCMD_HOTKEY = 0x7B,
    SCMD_ITEMUSED = 0x7C,
    SCMD_ITEMFLAGS = 0x7D,
    SCMD_CMD7E = 0x7E,
    SCMD_PARTYMEMBERUPDATE = 0x7F,
    SCMD_HIRELINGINFO = 0x81,
    SCMD_PORTALOWNER = 0x82,
    SCMD_QUESTBYTE89 = 0x89,
    SCMD_NPCSTATE8A = 0x8A,
    SCMD_RELATION = 0x8B,
    SCMD_RELATIONFLAGS = 0x8C,
    SCMD_PARTYID = 0x8D,
    SCMD_CORPSE = 0x8E,
    SCMD_PONG = 0x8F,
    SCMD_PARTYMEMBERPOS = 0x90,
    SCMD_NPCQUESTLIST = 0x91,
    SCMD_INVENTORYRESTORED = 0x92,
    SCMD_SKILLLIST = 0x94,
    SCMD_PLAYERVITALSPOS = 0x95,
    SCMD_PLAYERSTAMINAPOS = 0x96,
    SCMD_CMD97 = 0x97,
    SCMD_MONSTERVALUE98 = 0x98,
    SCMD_MSGSKILLONUNIT = 0x99,
    SCMD_MSGSKILLATXY = 0x9A,
    SCMD_HIRELINGSTATE = 0x9B,
    SCMD_ITEMACTION = 0x9C,
    SCMD_OWNEDITEMACTION = 0x9D,
    SCMD_UNITSTATBYTE = 0x9E,
    SCMD_UNITSTATWORD = 0x9F,
    SCMD_UNITSTATFULL = 0xA0,
    SCMD_UNITSTATADDBYTE = 0xA1,
    SCMD_UNITSTATADDWORD = 0xA2,
    SCMD_SKILLEVENT = 0xA3,
    SCMD_WORDA4 = 0xA4,
    SCMD_UNITWORD = 0xA5,
    SCMD_UNITSTATEADD = 0xA7,
    SCMD_UNITSTATESTATS = 0xA8,
    SCMD_UNITSTATEREMOVE = 0xA9,
    SCMD_UNITALLSTATES = 0xAA,
    SCMD_UNITSTATEBYTE = 0xAB,
    SCMD_MONSTERASSIGN = 0xAC,
};

// Lengths of commands the callers lay out themselves.
constexpr int SCMD_GAME_INIT_SIZE = SCMD_LENGTH<SCMD_GAME_INIT>;
constexpr int SCMD_PLAYER_LEFT_SIZE = SCMD_LENGTH<SCMD_PLAYER_LEFT>;
constexpr int SCMD_PONG_SIZE = SCMD_LENGTH<SCMD_PONG>;
constexpr int SCMD_SYSTEM_MESSAGE_SIZE = SCMD_LENGTH<SCMD_SYSTEM_MESSAGE>;

// Lengths of the variable commands' parts.
constexpr int SCMD_ITEM_HEADER = 8;        // 0x9C before the item bits
constexpr int SCMD_OWNED_ITEM_HEADER = 13; // 0x9D before the item bits
constexpr int SCMD_ITEM_PACKET_MAX = 252;  // 0x9C and 0x9D at most
constexpr int SCMD_MONSTER_HEADER = 13;    // 0xAC before the bits
constexpr int SCMD_MONSTER_BITS_MAX = 244;
constexpr int SCMD_ITEMSTAT_LENGTH = SCMD_LENGTH<SCMD_ITEMSTAT>;
constexpr int SCMD_SKILLLIST_HEADER = 6;
constexpr int SCMD_SKILLLIST_ENTRY = 3;
// Skill list entries in one 0x94: the rest of a unit's list follows in
// further 0x94 packets, so that none passes the send buffer.
constexpr int SCMD_SKILLLIST_MAX_PER_PACKET =
    (PACKET_BUFFER_SIZE - SCMD_SKILLLIST_HEADER) / SCMD_SKILLLIST_ENTRY;
constexpr int CHAT_MAX_CHAR_LENGTH = 256;
constexpr int MAX_PLR_NAME_LEN = 16;
constexpr int SCMD_QUEST_FLAG_BYTES = 96;

// Item action flags the builders read.
constexpr uint32_t SCMD_ITEMFLAG_SOCKETED = 0x08;  // set on the socketed items sent after their carrier
constexpr uint32_t SCMD_ITEMFLAG_NOSOCKETS = 0x20; // the socketed items are not sent

// The chat record of 0x26 as the chat senders fill it.
struct SCHATDATA
{
    uint8_t bHeader[4]; // 0x26, chat type, language, the caller's byte
    uint32_t dwUnitId;
    uint8_t bExtra[2]; // the caller's bytes 8 and 9
    uint8_t bPlayerName[MAX_PLR_NAME_LEN];
    uint8_t bCustomText[CHAT_MAX_CHAR_LENGTH];
    uint8_t bFinalFlag; // cleared by the builder
};

// The fields of a queued unit message that 0xA3 carries, in wire order.
struct SSKILLEVENTDATA
{
    uint8_t bByte1;
    uint16_t wWord2;
    uint16_t wWord4;
    uint8_t bByte6;
    uint32_t dwDword7;
    uint8_t bByte11;
    uint32_t dwDword12;
    uint32_t dwDword16;
    uint32_t dwDword20;
};

// ---------------------------------------------------------------------------
// Game, act and rooms (SCmd.cpp)
// ---------------------------------------------------------------------------
// Difficulty, arena flags, expansion and ladder bytes of the game.
void SCmdSendGameInit(SCLIENT* ptClient, SGAMEDATA* ptGame);
void SCmdSendActInit(SCLIENT* ptClient, uint8_t bAct, uint32_t dwInitSeed, uint16_t wTownLevel,
                     uint32_t dwSeedValue);
void SCmdSendLoadRoom(SCLIENT* ptClient, int32_t nTileX, int32_t nTileY, int32_t nLevelId);
void SCmdSendUnloadRoom(SCLIENT* ptClient, int32_t nTileX, int32_t nTileY, int32_t nLevelId);
void SCmdSendEnvironment(SCLIENT* ptClient, const void* pData);
void SCmdSendPong(SCLIENT* ptClient);
void SCmdSendCmd7E(SCLIENT* ptClient);
void SCmdSendCmd97(SCLIENT* ptClient);
// Queues a packet built by the caller unchanged.
void SCmdSendRaw(SCLIENT* ptClient, const void* pData, int nLen);

// ---------------------------------------------------------------------------
// Stats, experience and gold (SCmd.cpp)
// ---------------------------------------------------------------------------
void SCmdSendGoldChange(SCLIENT* ptClient, uint32_t dwNew, uint32_t dwOld);
void SCmdSendExperienceChange(SCLIENT* ptClient, uint32_t dwNew, uint32_t dwOld);
void SCmdSendStat(SCLIENT* ptClient, int32_t nStat, uint32_t dwValue);
void SCmdSendUnitStatDword(SCLIENT* ptClient, uint32_t dwUnitId, int32_t nStat, uint32_t dwValue);
void SCmdSendUnitStat(SCLIENT* ptClient, HUNIT hUnit, int32_t nStat, uint32_t dwValue);
void SCmdSendUnitStatChange(SCLIENT* ptClient, HUNIT hUnit, int32_t nStat, uint32_t dwOld, uint32_t dwNew);
// Life, mana and stamina in 1/256 points (whole points go out); the offsets
// are the position minus the path's target.
void SCmdSendPlayerVitals(SCLIENT* ptClient, int32_t nLife, int32_t nMana, int32_t nStamina,
                          uint8_t bPercent1, uint8_t bPercent2, int32_t nX, int32_t nY, int32_t nOffsetX,
                          int32_t nOffsetY);
void SCmdSendPlayerVitalsPos(SCLIENT* ptClient, int32_t nLife, int32_t nMana, int32_t nStamina, int32_t nX,
                             int32_t nY, int32_t nOffsetX, int32_t nOffsetY);
void SCmdSendPlayerStaminaPos(SCLIENT* ptClient, int32_t nStamina, int32_t nX, int32_t nY, int32_t nOffsetX,
                              int32_t nOffsetY);

// ---------------------------------------------------------------------------
// Caller-built records, queued as copies (SCmd.cpp). Each takes a record of
// the command's length whose byte 0 holds the id.
// ---------------------------------------------------------------------------
void SCmdSendNpcTextList(SCLIENT* ptClient, const void* pData);          // 0x27, 40 bytes
void SCmdSendGameQuestState(SCLIENT* ptClient, const void* pData);       // 0x29, 97 bytes
void SCmdSendUnitEventCode(SCLIENT* ptClient, const void* pData);        // 0x2C, 8 bytes
void SCmdSendNpcHire(SCLIENT* ptClient, const void* pData);              // 0x4E, 7 bytes
void SCmdSendQuestSpecial(SCLIENT* ptClient, const void* pData);         // 0x50, 15 bytes
void SCmdSendQuestStatus52(SCLIENT* ptClient, const void* pData);        // 0x52, 42 bytes
void SCmdSendObjectEvent(SCLIENT* ptClient, const void* pData);          // 0x58, 7 bytes
void SCmdSendSystemMessage(SCLIENT* ptClient, const uint8_t* pbMessage); // 0x5A, 40 bytes
void SCmdSendQuestNotice(SCLIENT* ptClient, const void* pData);          // 0x5D, 6 bytes
void SCmdSendQuestLog(SCLIENT* ptClient, const void* pData);             // 0x5E, 38 bytes
void SCmdSendWaypointMenu(SCLIENT* ptClient, const void* pData);         // 0x63, 21 bytes
void SCmdSendMissileInfo(SCLIENT* ptClient, const void* pData);          // 0x73, 32 bytes
void SCmdSendTradePartner(SCLIENT* ptClient, const void* pData);         // 0x78, 21 bytes
void SCmdSendQuestByte89(SCLIENT* ptClient, const void* pData);          // 0x89, 2 bytes
void SCmdSendNpcState8A(SCLIENT* ptClient, const void* pData);           // 0x8A, 6 bytes
void SCmdSendNpcQuestList(SCLIENT* ptClient, const void* pData);         // 0x91, 26 bytes

// ---------------------------------------------------------------------------
// Chat, quests, NPCs, trade and misc (SCmd.cpp)
// ---------------------------------------------------------------------------
void SCmdSendChatMessage(SCLIENT* ptClient, SCHATDATA* ptChatData);
void SCmdSendQuestData(SCLIENT* ptClient, uint8_t bKind, uint32_t dwUnitId, uint8_t bByte,
                       SQUESTRECORD* ptQuestRecord);
void SCmdSendQuestUiCode(SCLIENT* ptClient, uint8_t bCode);
void SCmdSendNpcTransaction(SCLIENT* ptClient, uint8_t bByte, uint8_t bResult, uint32_t dwItemId,
                            uint32_t dwGold);
void SCmdSendInteractEnd(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId);
void SCmdSendArenaScore(SCLIENT* ptClient, uint32_t dwUnitId, uint16_t wScore);
void SCmdSendTradeAction(SCLIENT* ptClient, uint8_t bCode);
void SCmdSendTradeGold(SCLIENT* ptClient, uint8_t bSide, uint32_t dwAmount);
void SCmdSendHirelingInfo(SCLIENT* ptClient, uint8_t bByte, uint16_t wWord, uint32_t dwValue1,
                          uint32_t dwValue2, uint32_t dwValue3, uint32_t dwValue4);
void SCmdSendHirelingState(SCLIENT* ptClient, uint16_t wWord, uint32_t dwValue);
void SCmdSendSkillEvent(SCLIENT* ptClient, const SSKILLEVENTDATA* ptEvent);
void SCmdSendWordA4(SCLIENT* ptClient, uint16_t wWord);
void SCmdSendHotkey(SCLIENT* ptClient, uint8_t bIndex, int16_t nSkill, uint8_t bFlag, uint32_t dwValue);

// ---------------------------------------------------------------------------
// Units (SCmdUnits.cpp)
// ---------------------------------------------------------------------------
// 0x0B, 0x76, 0x7C and 0x92.
void SCmdSendUnitRef(SCLIENT* ptClient, uint8_t bCommand, int32_t eType, uint32_t dwUnitId);
void SCmdSendUnitAssign(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bClass, int32_t nX,
                        int32_t nY);
void SCmdSendRemoveUnit(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId);
void SCmdSendMonsterUpdate(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bByte, uint8_t bValue, BOOL bFlag);
void SCmdSendUnitModeAt(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bMode, int32_t nX,
                        int32_t nY, uint8_t bByte1, uint8_t bByte2);
void SCmdSendObjectState(SCLIENT* ptClient, uint32_t dwObjectId, uint8_t bFlag, uint32_t dwMode);
void SCmdSendUnitMoveToXY(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bMode,
                          int32_t nTargetX, int32_t nTargetY, uint8_t bByte, int32_t nX, int32_t nY);
void SCmdSendUnitMoveToUnit(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bMode,
                            int32_t eTargetType, uint32_t dwTargetId, int32_t nX, int32_t nY);
void SCmdSendUnitOverlay(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint16_t wOverlay);
void SCmdSendUnitPosition(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, int32_t nX, int32_t nY,
                          BOOL bFlag);
// The unit's base level and bonus levels of the skill go out. Without a
// client it goes only for a monster with a player owner, to that player's
// client.
void SCmdSendUnitSkill(SCLIENT* ptClient, HUNIT hUnit, uint8_t bByte, int32_t nSkillId);
void SCmdSendSkillQuantity(SCLIENT* ptClient, HUNIT hUnit, int32_t nSkillId, uint8_t bQuantity);
void SCmdSendSelectSkill(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bHand, uint16_t wSkill,
                         uint32_t dwOwnerItemId);
void SCmdSendClearCursor(SCLIENT* ptClient, int32_t eType, uint32_t dwPlayerId);
void SCmdSendUnitState47(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId);
void SCmdSendUnitState48(SCLIENT* ptClient, int32_t eType, uint8_t bValue, uint32_t dwUnitId);
// 0x4C or 0x99 with the target near the receiver's player; 0x4D or 0x9A with
// the target's path target and the skill as 32 bits when it is farther; 0x4C
// or 0x99 with the given reference when hTarget is null.
void SCmdSendUnitSkillOnUnit(SCLIENT* ptClient, uint8_t bCommand, int32_t eType, uint32_t dwUnitId,
                             uint16_t wSkill, uint8_t bByte, HUNIT hTarget, int32_t eTargetType,
                             uint32_t dwTargetId, uint16_t wWord);
// 0x4D or 0x9A.
void SCmdSendUnitSkillAtXY(SCLIENT* ptClient, uint8_t bCommand, int32_t eType, uint32_t dwUnitId,
                           uint32_t dwSkill, uint8_t bByte, int32_t nX, int32_t nY, uint16_t wWord);
void SCmdSendObjectAssign(SCLIENT* ptClient, uint32_t dwObjectId, uint16_t wClass, int32_t nX, int32_t nY,
                          uint8_t bMode, uint8_t bRowByte);
void SCmdSendObjectFlags(SCLIENT* ptClient, uint8_t bFlags, uint8_t bDataByte, uint32_t dwObjectId);
void SCmdSendMonsterExtra(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bByte, uint16_t wWord1,
                          uint16_t wWord2, uint16_t wWord3, uint16_t wWord4);
void SCmdSendUnitOwner(SCLIENT* ptClient, uint8_t bByte, uint32_t dwUnitId, uint32_t dwOwnerId);
void SCmdSendPetInfo(SCLIENT* ptClient, BOOL bAdd, uint8_t bKind, uint16_t wClass, uint32_t dwOwnerId,
                     uint32_t dwPetId);
void SCmdSendMonsterValue98(SCLIENT* ptClient, uint32_t dwUnitId, uint16_t wValue);
void SCmdSendUnitWord(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint16_t wValue);
void SCmdSendUnitStateAdd(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bState);
void SCmdSendUnitStateRemove(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bState);
void SCmdSendUnitStateByte(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint8_t bValue);

// Monster modes. The move builders take the monster (null: nothing is sent);
// bExtended selects the extended form with the caller's second byte and
// maximum distance.
void SCmdSendMonsterMoveToXY(SCLIENT* ptClient, HUNIT hMonster, uint8_t bMode, int32_t nX, int32_t nY,
                             uint8_t bByte, BOOL bExtended, uint8_t bByte2, uint8_t bMaxDistance);
void SCmdSendMonsterMoveToUnit(SCLIENT* ptClient, HUNIT hMonster, uint8_t bMode, int32_t eTargetType,
                               uint32_t dwTargetId, uint8_t bByte, BOOL bExtended, uint8_t bByte2,
                               uint8_t bMaxDistance);
void SCmdSendMonsterActAtXY(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bMode, int32_t nX, int32_t nY,
                            uint8_t bByte1, uint8_t bByte2);
void SCmdSendMonsterActOnUnit(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bMode, int32_t eTargetType,
                              uint32_t dwTargetId, uint8_t bByte);
void SCmdSendMonsterSkillAtXY(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bMode, int32_t nX, int32_t nY,
                              uint8_t bByte1, uint8_t bByte2, uint16_t wWord1, uint16_t wWord2);
void SCmdSendMonsterSkillOnUnit(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bMode, int32_t eTargetType,
                                uint32_t dwTargetId, uint8_t bByte, uint16_t wWord1, uint16_t wWord2);
void SCmdSendMonsterStopAt(SCLIENT* ptClient, uint32_t dwUnitId, int32_t nX, int32_t nY, uint8_t bByte);
// 0xAC. bHirelingOwner: the monster's owner is a player whose hireling
// (pet kind 7) it is; the owner id then follows in the special block.
void SCmdSendMonsterAssign(SCLIENT* ptClient, HUNIT hMonster, BOOL bHirelingOwner);
// Current life as 0..128 of the maximum (128 at full life, without a
// monster, or with a maximum below one point).
int32_t SCmdGetMonsterLifeScale(HUNIT hMonster);

// Skills (SCmdUnits.cpp): the unit's skill list, split into packets of at
// most SCMD_SKILLLIST_MAX_PER_PACKET entries.
void SCmdSendSkillList(SCLIENT* ptClient, HUNIT hUnit);

// ---------------------------------------------------------------------------
// Items (SCmdItems.cpp)
// ---------------------------------------------------------------------------
void SCmdSendItemStat(SCLIENT* ptClient, HUNIT hItem, BOOL bFlag, int32_t nStat, uint32_t dwValue,
                      uint16_t wParam);
void SCmdSendItemNotice(SCLIENT* ptClient, BOOL bFlag, uint8_t bByte, uint32_t dwItemId, uint16_t wWord);
void SCmdSendItemFlags(SCLIENT* ptClient, int32_t eType, uint32_t dwUnitId, uint32_t dwItemId,
                       uint32_t dwMask, uint32_t dwValue);
// 0x9C: the item in the item bit format (at most 244 bytes); its socketed
// items follow as 0x9D action 0x13 unless dwFlags has 0x20.
void SCmdSendItemAction(SCLIENT* ptClient, HUNIT hItem, uint8_t bAction, uint32_t dwFlags);
// 0x9D: the item with its owner (at most 239 item bytes; a larger item is
// not sent).
void SCmdSendOwnedItemAction(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint8_t bAction, uint32_t dwFlags);
// Wrappers with their action codes; those that check the owner assert that
// the owner's client is the receiver (hClient may be null when the caller
// knows none).
void SCmdSendItemAction00(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags);
void SCmdSendItemAction01(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags);
void SCmdSendItemAction02(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags);
void SCmdSendItemAction03(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags);
void SCmdSendItemAction04(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags);
void SCmdSendOwnedItemAction05(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem,
                               uint32_t dwFlags);
void SCmdSendOwnedItemAction06(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags);
void SCmdSendOwnedItemAction07(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags);
void SCmdSendOwnedItemAction08(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags);
void SCmdSendOwnedItemAction09(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags);
void SCmdSendItemAction0A(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags);
// Code 0x38 sends action 0x0B, code 0x39 action 0x0C; other codes nothing.
void SCmdSendItemAction0C0B(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags, int32_t nCode);
void SCmdSendItemAction0D(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags);
void SCmdSendItemAction0E(SCLIENT* ptClient, HUNIT hUnit, SCLIENT* hClient, HUNIT hItem, uint32_t dwFlags);
void SCmdSendItemAction0F(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags);
void SCmdSendItemAction10(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags);
void SCmdSendItemAction12(SCLIENT* ptClient, HUNIT hItem, uint32_t dwFlags);
void SCmdSendOwnedItemAction11(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags);
void SCmdSendOwnedItemAction14(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags);
void SCmdSendOwnedItemAction15(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags);
void SCmdSendOwnedItemAction16(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags);
void SCmdSendOwnedItemAction17(SCLIENT* ptClient, HUNIT hOwner, HUNIT hItem, uint32_t dwFlags);

// ---------------------------------------------------------------------------
// Players, parties and relations (SCmdPlayers.cpp)
// ---------------------------------------------------------------------------
// 0x59 for the player, then 0x75 for the same player to the same client
// with the party values given (the relation between the receiver's player
// and this one); nothing without a player.
void SCmdSendPlayerAssign(SCLIENT* ptClient, HUNIT hPlayer, uint16_t wPartyId, uint16_t wRelationFlags,
                          uint16_t wRelationValue);
// 0x5B: the player's unit (may be null) and the client record whose old-save
// values it carries.
void SCmdSendPlayerJoined(SCLIENT* ptClient, HUNIT hPlayer, SCLIENT* ptPlayerClient, uint16_t wPartyId);
void SCmdSendPlayerLeft(SCLIENT* ptClient, uint32_t dwUnitId);
void SCmdSendPlayerInfoValue(SCLIENT* ptClient, uint32_t dwPortalLevelMask);
void SCmdSendPortalOwner(SCLIENT* ptClient, HUNIT hOwner, uint32_t dwPortalId, uint32_t dwPartnerId);
// The receiving player unit is given; its client receives.
void SCmdSendPartyMemberInfo(HUNIT hReceiver, HUNIT hUnit, uint16_t wPartyId, uint16_t wRelationFlags,
                             uint16_t wRelationValue);
void SCmdSendRelation(SCLIENT* ptClient, uint32_t dwPlayerId, uint8_t bRelation);
void SCmdSendRelationFlags(HUNIT hReceiver, uint32_t dwPlayerId, uint32_t dwOtherId, uint16_t wFlags);
void SCmdSendPartyId(HUNIT hReceiver, uint32_t dwUnitId, uint16_t wPartyId);
void SCmdSendCorpse(SCLIENT* ptClient, BOOL bAdded, uint32_t dwPlayerId, uint32_t dwCorpseId);
// 0x7F (and 0x90 for a distant player) when the unit's life or level has
// changed enough since the receiver was last told: players only when they
// share the receiver's party (bSameParty, from the party system), monsters
// only when the receiver's player owns them.
void SCmdSendPartyMemberUpdate(SCLIENT* ptClient, HUNIT hUnit, BOOL bSameParty);
void SCmdBroadcastRelationFlags(SGAMEDATA* ptGame, uint32_t dwPlayerId, uint32_t dwOtherId, uint16_t wFlags);
void SCmdBroadcastPartyId(SGAMEDATA* ptGame, uint32_t dwUnitId, uint16_t wPartyId);
void SCmdBroadcastCorpse(SGAMEDATA* ptGame, BOOL bAdded, uint32_t dwPlayerId, uint32_t dwCorpseId);
// The client whose player unit this is, or null.
SCLIENT* SCmdGetPlayerClient(HUNIT hPlayer);
// The client of the game whose player unit has the id, or null.
SCLIENT* SCmdFindPlayerClient(SGAMEDATA* ptGame, uint32_t dwPlayerId);
