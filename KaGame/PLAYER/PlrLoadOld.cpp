// Reading a character save of versions 71 to 91: the 130-byte header, the
// fixed-size sections, the old hireling block and the trailing hotkeys.
// The save comes from outside, so every section is bounded by the end of the
// data. Up to the skills section a failure refuses the save and frees the
// half-made player; from the item list on, a failure ends the reading and
// the character enters with what was read.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/JoinErrors.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/PLAYER/PlrSaveInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/Npc.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// The old header.
constexpr int32_t OLD_HEADER_SIZE = 130;
// Each field is a byte offset and a width within the header, so the version is the 4 bytes at 4
// and the name the 16 bytes from 8 to 23.
constexpr SSAVEFIELD OLD_VERSION_FIELD{4, 4};
constexpr SSAVEFIELD OLD_NAME_FIELD{8, 16};
constexpr SSAVEFIELD OLD_STATUS_FIELD{24, 4};
constexpr SSAVEFIELD OLD_SKILLCOUNT_FIELD{28, 2};
constexpr SSAVEFIELD OLD_STATCOUNT_FIELD{30, 2};
constexpr SSAVEFIELD OLD_HEADERSIZE_FIELD{32, 2};
constexpr SSAVEFIELD OLD_CLASS_FIELD{34, 2};
// Eight pairs of two bytes from 70 reach up to 85, which puts the left skill at 86.
constexpr int32_t OLD_HOTKEYS_OFFSET = 70;
constexpr int32_t OLD_HEADER_HOTKEYS = 8;
constexpr int32_t OLD_LEFTSKILL_OFFSET = 86;
constexpr int32_t OLD_RIGHTSKILL_OFFSET = 87;
constexpr int32_t OLD_ACT_OFFSET = 88;
constexpr SSAVEFIELD OLD_SUMMARYWORD_FIELD{89, 2};
constexpr int32_t OLD_VALUE_OFFSET = 91;
constexpr int32_t OLD_VALUE_WIDTH = 3;
constexpr int32_t OLD_TEXT_OFFSET = 95;
constexpr int32_t OLD_TEXT_SIZE = 28;
// Three bytes, 123 to 125; the 4-byte seed after them ends at 129, the last byte of the 130-byte
// header.
constexpr int32_t OLD_SUMMARY_OFFSET = 123;
constexpr SSAVEFIELD OLD_SEED_FIELD{126, 4};

constexpr int32_t OLD_VERSION_FIRST = 71;
constexpr int32_t OLD_VERSION_LAST = 96;
// From this version on PLAYERSAVEReadItemList reads the item lists and sReadMerc the hireling;
// version 71 has readers of its own for both.
constexpr int32_t OLD_VERSION_STREAM_ITEMS = 72;
constexpr int32_t OLD_VERSION_TRAILING_HOTKEYS = 73;
constexpr int32_t OLD_VERSION_SWITCH_SKILLS = 82;
constexpr int32_t OLD_VERSION_OLD_MERC_EXP = 89;
constexpr uint32_t OLD_STATUS_SECOND_SET = 0x2000;
constexpr int32_t OLD_STAT_IDS = 16;
constexpr int32_t OLD_STAT_MASK_OFFSET = 2;
// Two bytes of marker and three from the mask's start come before the first value; only the mask's
// first 16 bits are tested.
constexpr int32_t OLD_STAT_VALUES_OFFSET = 5;
constexpr int32_t OLD_NAME_COMPARE = 15;
constexpr int32_t OLD_MAX_CLASS = 7;
constexpr int32_t OLD_MAX_DIFFICULTY = 2;
constexpr int32_t OLD_MAX_ACT = 4;
constexpr int32_t OLD_GAMETYPE_SEEDED = 3;
constexpr int32_t OLD_MERC71_SIZE = 8;
// The head of a hireling that is present. When there is none, the block is a single 0 byte.
constexpr int32_t OLD_MERC_HEAD = 18;
// The hireling id that lets the hire service pick the row of the act.
constexpr uint16_t OLD_MERC_ANY_ID = 0xFFFF;
constexpr int32_t OLD_HOTKEY_RECORD = 6;
constexpr int32_t OLD_TRAILING_HOTKEYS = 8;
constexpr uint32_t OLD_CORPSE_CLEAR_FLAGS = 0x4 | 0x10;
constexpr int32_t OLD_FULL_PERCENT = 100;
// The values sReadWaypoints takes as the first word of a waypoint record; any other refuses the
// save.
constexpr uint16_t OLD_WAYPOINT_ACCEPTED[] = {0x102, 0x101, 0};

// The save being read, bounded by its end.
struct SOLDREADER
{
    // Borrowed from the caller of PLAYERSAVEReadOldSave; the reader neither copies nor frees it.
    const uint8_t* pData;
    int32_t nSize;
    // Offset of the section to be read next. A section moves it on by what it has used, and it
    // must not pass nSize.
    int32_t nPos;
    // 0 until sReadHeader has found the version within range; the sections choose their layout by
    // it.
    int32_t nVersion;

    // At and Here do no bounds check of their own, so a section has to compare Left with the bytes
    // it needs before it uses them.
    int32_t Left() const { return nSize - nPos; }
    const uint8_t* Here() const { return pData + nPos; }
    uint32_t At(int32_t nOffset, int32_t nWidth) const { return PlrSaveGetAt(pData, nPos + nOffset, nWidth); }
};

// What the header leaves for the sections.
struct SOLDHEADER
{
    // Set when the save gives way to a fresh character; sReadOldSave then calls
    // PLAYERSAVENewCharacter and reads no section.
    BOOL bNewCharacter;
    // A skill id, or -1 when the code in the header stands for no skill; sSetActiveSkills turns -1
    // into 0.
    int32_t nLeftSkill;
    int32_t nRightSkill;
};

// Decides how sReadHeader answers a wrong magic, header size or section count: with host callbacks
// set a new character is made, without them the save is refused.
BOOL sHasHost()
{
    return SrvGetCallbacks() != nullptr;
}

HUNIT sCreatePlayer(SGAMEDATA* ptGame, SCLIENT* ptClient, int32_t nClass)
{
    HUNIT hPlayer = SUnitAllocUnit(UNIT_PLAYER, nClass, 0, 0, ptGame, nullptr, 0, PMODE_NEUTRAL, 0);
    if (hPlayer == nullptr)
    {
        return nullptr;
    }
    // The client and the unit are tied to each other and the name is set before SUnitMsgSendUnit
    // tells the client of the unit.
    ClientSetPlayerUnit(ptClient, hPlayer);
    SUnitSetClient(hPlayer, ptClient);
    UnitSetPlayerName(hPlayer, ClientGetName(ptClient));
    SUnitInitSeed(hPlayer, &ptGame->tGameSeed);
    hPlayer->nMode = PMODE_NEUTRAL;
    SUnitMsgSendUnit(ptGame, hPlayer, ptClient);
    return hPlayer;
}

// Does nothing when no unit was made, so it can be called after any failure. It clears the
// caller's pointer and the client's references as well, so that none is left to the freed unit.
void sFreePlayer(SGAMEDATA* ptGame, SCLIENT* ptClient, HUNIT* phPlayer)
{
    HUNIT hPlayer = *phPlayer;
    if (hPlayer == nullptr)
    {
        return;
    }
    // The room is told while the unit still exists; after SUnitFreeUnit the handle can no longer
    // be used.
    if (UnitGetRoom(hPlayer) != nullptr)
    {
        DungeonAddRoomEvent(UnitGetRoom(hPlayer), 0, hPlayer);
    }
    SUnitFreeUnit(ptGame, hPlayer);
    *phPlayer = nullptr;
    ClientSetPlayerUnit(ptClient, nullptr);
    ptClient->hUnit = nullptr;
}

// Returns 0 when the character may enter this game, else the error of the first rule it breaks.
// The order of the tests decides which error is given when several rules are broken.
int32_t sCheckStatus(SGAMEDATA* ptGame, SCLIENT* ptClient, uint32_t dwStatus)
{
    const char* szName = ClientGetName(ptClient);
    const BOOL bExpansion = (dwStatus & SAVESTATUS_EXPANSION) != 0;
    if (bExpansion && ptGame->dwExpansion == 0)
    {
        SrvLog(SRVLOG_LEVEL_SERVER, "[PLAYER LOAD]  Error Loading:%s  Error:SYSERROR_NOTEXPANSIONGAME\n",
               szName);
        return SYSERROR_NOTEXPANSIONGAME;
    }
    if (!bExpansion && ptGame->dwExpansion != 0)
    {
        SrvLog(SRVLOG_LEVEL_SERVER, "[PLAYER LOAD]  Error Loading:%s  Error:SYSERROR_EXPANSIONGAME\n",
               szName);
        return SYSERROR_EXPANSIONGAME;
    }
    const BOOL bLadder = (dwStatus & SAVESTATUS_LADDER) != 0;
    // Both sides are reduced to 0 or 1 before they are compared, so other nonzero values of
    // dwLadder count as equal to a set ladder bit.
    if (bLadder != (ptGame->dwLadder != 0))
    {
        SrvLog(
            SRVLOG_LEVEL_SERVER,
            bLadder
                ? "[PLAYER LOAD]  ClientAddPlayerToGame()  Error Loading:%s  Error:SYSERROR_NOTLADDERGAME\n"
                : "[PLAYER LOAD]  ClientAddPlayerToGame()  Error Loading:%s  Error:SYSERROR_LADDERGAME\n",
            szName);
        ClientSetPlayerUnit(ptClient, nullptr);
        return bLadder ? SYSERROR_NOTLADDERGAME : SYSERROR_LADDERGAME;
    }
    // A game without an arena counts as softcore.
    const BOOL bHardcoreGame =
        ptGame->ptArena != nullptr && (ArenaGetFlags(ptGame) & ARENA_FLAG_HARDCORE) != 0;
    if ((dwStatus & SAVESTATUS_HARDCORE) != 0)
    {
        // Tested before the game's own mode, so a dead hardcore character gets this error in a
        // softcore game too.
        if ((dwStatus & SAVESTATUS_DIED) != 0)
        {
            return SYSERROR_DEADHARDCORE;
        }
        if (!bHardcoreGame)
        {
            return SYSERROR_HARDCOREJOINSOFTCORE;
        }
    }
    else if (bHardcoreGame)
    {
        return SYSERROR_SOFTCOREJOINHARDCORE;
    }
    const uint32_t dwProgress = (dwStatus >> SAVESTATUS_PROGRESS_SHIFT) & SAVESTATUS_PROGRESS_MASK;
    // Difficulty 2 needs a progress of at least 8. With 6 the character is refused here and does
    // not reach the test below.
    if (ptGame->bDifficulty == 2 && dwProgress < 8)
    {
        return SYSERROR_HELLLOCKED;
    }
    // Difficulty 1 needs a progress of 4, or 5 for an expansion character: with 4 the first passes
    // and the second is refused. Difficulty 2 has already shown at least 8 by now.
    if (ptGame->bDifficulty >= 1 && (dwProgress < 4 || (bExpansion && dwProgress < 5)))
    {
        return SYSERROR_NIGHTMARELOCKED;
    }
    return 0;
}

// Keeps the summary fields of the old header in the client record; the text
// is copied bounded and always ends in 0.
void sKeepSummary(SCLIENT* ptClient, const uint8_t* pData)
{
    ClientSetOldSaveWord(ptClient, static_cast<uint16_t>(PlrSaveGet(pData, OLD_SUMMARYWORD_FIELD)));
    uint8_t bValue[4] = {};
    memcpy(bValue, pData + OLD_VALUE_OFFSET, OLD_VALUE_WIDTH);
    // Three bytes are copied into four, so the last one stays 0.
    ClientSetOldSaveValue(ptClient, bValue);
    char szText[OLD_TEXT_SIZE] = {};
    memcpy(szText, pData + OLD_TEXT_OFFSET, OLD_TEXT_SIZE - 1);
    ClientSetOldSaveString(ptClient, szText);
    ClientSetDifficultyProgress(ptClient, pData[OLD_SUMMARY_OFFSET], pData[OLD_SUMMARY_OFFSET + 1],
                                pData[OLD_SUMMARY_OFFSET + 2]);
}

// Ends in one of three ways: an error code; 0 with bNewCharacter set and no unit; or 0 with the
// player made, the start skills in ptHeader and nPos behind the header. The caller must have
// checked that 130 bytes are there, since the fields are read at fixed offsets.
int32_t sReadHeader(SGAMEDATA* ptGame, SCLIENT* ptClient, SOLDREADER* ptReader, HUNIT* phPlayer,
                    SOLDHEADER* ptHeader)
{
    const uint8_t* pData = ptReader->pData;
    // Cleared first, so a save that is refused before its status is accepted leaves no flags
    // behind.
    ClientSetFlags(ptClient, 0);
    if (PlrSaveGet(pData, SAVE_MAGIC_FIELD) != SAVE_MAGIC)
    {
        ptHeader->bNewCharacter = sHasHost();
        return sHasHost() ? 0 : SYSERROR_BADSAVEVERSION;
    }
    if (PlrSaveGet(pData, OLD_HEADERSIZE_FIELD) != OLD_HEADER_SIZE)
    {
        ptHeader->bNewCharacter = sHasHost();
        return sHasHost() ? 0 : SYSERROR_BADSAVE;
    }
    const auto nVersion = static_cast<int32_t>(PlrSaveGet(pData, OLD_VERSION_FIELD));
    if (nVersion < OLD_VERSION_FIRST || nVersion > OLD_VERSION_LAST)
    {
        // Unlike a wrong magic or header size, a version out of range refuses the save with or
        // without a host; only the error code differs.
        return sHasHost() ? SYSERROR_BADHEADER : SYSERROR_BADSAVEVERSION;
    }
    ptReader->nVersion = nVersion;
    char szName[OLD_NAME_FIELD.nWidth] = {};
    // At most 15 bytes are copied into the zeroed 16, so the name ends in 0 even when the field is
    // full.
    memcpy(szName, pData + OLD_NAME_FIELD.nOffset, OLD_NAME_FIELD.nWidth - 1);
    const char* szClientName = ClientGetName(ptClient);
    // The save must carry the client's name; upper and lower case are not told apart.
    if (szClientName == nullptr || strncasecmp(szName, szClientName, OLD_NAME_COMPARE) != 0)
    {
        return SYSERROR_BADSAVEVERSION;
    }
    const uint32_t dwStatus = PlrSaveGet(pData, OLD_STATUS_FIELD);
    const int32_t nStatusError = sCheckStatus(ptGame, ptClient, dwStatus);
    if (nStatusError != 0)
    {
        return nStatusError;
    }
    sKeepSummary(ptClient, pData);
    // A character marked new has no sections to read. The mark is taken out of the flags, and the
    // function returns before class, act and unit are looked at.
    if ((dwStatus & SAVESTATUS_NEW) != 0)
    {
        ClientSetFlags(ptClient, static_cast<uint16_t>(dwStatus & ~SAVESTATUS_NEW));
        ptHeader->bNewCharacter = 1;
        return 0;
    }
    const auto nClass = static_cast<int32_t>(PlrSaveGet(pData, OLD_CLASS_FIELD));
    // The class indexes the character table, so it must lie within the table loaded as well as
    // within the fixed maximum. It comes from two unsigned bytes and cannot be negative.
    if (nClass > OLD_MAX_CLASS || nClass >= sgptDataTables->nCharStats)
    {
        return SYSERROR_BADHEADER;
    }
    ClientSetWeaponSwitch(ptClient, (dwStatus & OLD_STATUS_SECOND_SET) != 0 ? 1 : 0);
    ClientSetClass(ptClient, static_cast<uint8_t>(nClass));
    ClientSetFlags(ptClient, static_cast<uint16_t>(dwStatus));
    // The low four bits are the act and the high four the difficulty: 0x12 is act 2 of difficulty
    // 1.
    int32_t nAct = pData[OLD_ACT_OFFSET] & 0xF;
    const int32_t nDifficulty = pData[OLD_ACT_OFFSET] >> 4;
    if (nAct > OLD_MAX_ACT || nDifficulty > OLD_MAX_DIFFICULTY)
    {
        return SYSERROR_BADHEADER;
    }
    if (nDifficulty == ptGame->bDifficulty)
    {
        // The map seed of the save is taken over only when the save was left in this game's
        // difficulty, the game is of this type and it has no fixed seed.
        if (ptGame->bGameType == OLD_GAMETYPE_SEEDED && ptGame->dwFixedSeed == 0)
        {
            ptGame->dwInitSeed = PlrSaveGet(pData, OLD_SEED_FIELD);
        }
    }
    else
    {
        // The saved act belongs to another difficulty, so the character starts this one in the
        // first act.
        nAct = 0;
    }
    ClientSetAct(ptClient, static_cast<uint8_t>(nAct));
    HUNIT hPlayer = sCreatePlayer(ptGame, ptClient, nClass);
    *phPlayer = hPlayer;
    // The caller's pointer is already set here, so a unit without player info is freed by
    // PLAYERSAVEReadOldSave when this error comes back.
    if (hPlayer == nullptr || UnitGetPlayerInfo(hPlayer) == nullptr)
    {
        return SYSERROR_BADHEADER;
    }
    // The two counts serve only as a check. The stats section goes by its own mask and the skills
    // section by the columns of the class.
    if (PlrSaveGet(pData, OLD_STATCOUNT_FIELD) > OLD_STAT_IDS ||
        static_cast<int32_t>(PlrSaveGet(pData, OLD_SKILLCOUNT_FIELD)) > sgptDataTables->nSkillStats)
    {
        // The unit made above gives way to the new character.
        sFreePlayer(ptGame, ptClient, phPlayer);
        ptHeader->bNewCharacter = sHasHost();
        return sHasHost() ? 0 : SYSERROR_BADSAVEVERSION;
    }
    // Each pair is a skill code and a flag for which any nonzero value counts as 1. These fill
    // slots 0 to 7; sReadTrailingHotkeys fills 8 to 15.
    for (int32_t i = 0; i < OLD_HEADER_HOTKEYS; ++i)
    {
        const uint8_t* pPair = pData + OLD_HOTKEYS_OFFSET + 2 * i;
        ClientSetHotkey(ptClient, i, static_cast<int16_t>(PlrOldSkillFromCode(pPair[0])),
                        pPair[1] != 0 ? 1 : 0, 0xFFFFFFFF);
    }
    ptHeader->nLeftSkill = PlrOldSkillFromCode(pData[OLD_LEFTSKILL_OFFSET]);
    ptHeader->nRightSkill = PlrOldSkillFromCode(pData[OLD_RIGHTSKILL_OFFSET]);
    ptReader->nPos = OLD_HEADER_SIZE;
    return 0;
}

// ---------------------------------------------------------------------------
// Sections up to the skills: each refuses the save when it is malformed or
// runs past the end.
// ---------------------------------------------------------------------------

int32_t sReadQuests(HUNIT hPlayer, SOLDREADER* ptReader)
{
    // The length is tested first, and the later tests run only if it holds, so the markers are not
    // read past the end. The other sections keep the same order.
    if (ptReader->Left() < SAVE_QUEST_SIZE || ptReader->At(0, 4) != SAVE_QUEST_MARKER ||
        ptReader->At(4, 4) != SAVE_QUEST_VALUE)
    {
        return SYSERROR_BADQUESTS;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // A save starts a new game: the credits of the game it left go, and a
    // reward still due marks the quest done before.
    for (int i = 0; i < NUM_PLAYER_DIFFICULTIES; ++i)
    {
        // One record per difficulty, lying one after another behind the section's head.
        QuestRecordLoad(ptInfo->ptQuestRecord[i],
                        ptReader->Here() + SAVE_QUEST_HEAD + i * SAVE_QUEST_RECORD_SIZE,
                        SAVE_QUEST_RECORD_SIZE, 1);
    }
    ptReader->nPos += SAVE_QUEST_SIZE;
    return 0;
}

int32_t sReadWaypoints(HUNIT hPlayer, SOLDREADER* ptReader)
{
    if (ptReader->Left() < SAVE_WAYPOINT_SIZE || ptReader->At(0, 2) != SAVE_WAYPOINT_MARKER)
    {
        return SYSERROR_BADWAYPOINTS;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    for (int i = 0; i < NUM_PLAYER_DIFFICULTIES; ++i)
    {
        const uint8_t* pHistory = ptReader->Here() + SAVE_WAYPOINT_HEAD + i * SAVE_WAYPOINT_STRIDE;
        const auto wFirst = static_cast<uint16_t>(PlrSaveGetAt(pHistory, 0, 2));
        // The first word is tested before WaypointLoad sees the record. A failure at a later
        // difficulty leaves the earlier ones loaded, but the refusal frees the whole player.
        if (std::find(std::begin(OLD_WAYPOINT_ACCEPTED), std::end(OLD_WAYPOINT_ACCEPTED), wFirst) ==
                std::end(OLD_WAYPOINT_ACCEPTED) ||
            !WaypointLoad(ptInfo->ptWaypointHistory[i], pHistory))
        {
            return SYSERROR_BADWAYPOINTS;
        }
    }
    ptReader->nPos += SAVE_WAYPOINT_SIZE;
    return 0;
}

int32_t sReadIntro(HUNIT hPlayer, SOLDREADER* ptReader)
{
    if (ptReader->Left() < SAVE_INTRO_SIZE || ptReader->At(0, 2) != SAVE_INTRO_MARKER)
    {
        return SYSERROR_BADINTRO;
    }
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    const uint8_t* pBits = ptReader->Here() + 4;
    for (int i = 0; i < NUM_PLAYER_DIFFICULTIES; ++i)
    {
        PlayerIntroSetBitsA(ptInfo->ptIntro[i], pBits + i * PLAYER_INTRO_BYTES);
        // The A bits of all difficulties come first and the B bits after them, so the B bits of
        // difficulty i lie NUM_PLAYER_DIFFICULTIES blocks behind its A bits.
        PlayerIntroSetBitsB(ptInfo->ptIntro[i], pBits + (NUM_PLAYER_DIFFICULTIES + i) * PLAYER_INTRO_BYTES);
    }
    ptReader->nPos += SAVE_INTRO_SIZE;
    return 0;
}

// Stats 0..15 from the presence mask; the values are checked to lie within
// the data before any is set.
int32_t sReadStats(SGAMEDATA* ptGame, HUNIT hPlayer, SOLDREADER* ptReader)
{
    if (ptReader->Left() < OLD_STAT_VALUES_OFFSET || ptReader->At(0, 2) != SAVE_STATS_MARKER)
    {
        return SYSERROR_BADSTATS;
    }
    const uint8_t* pMask = ptReader->Here() + OLD_STAT_MASK_OFFSET;
    // The set bits give the section's length before a value is read: three bits make 5 + 4 * 3 =
    // 17 bytes.
    int32_t nSet = 0;
    for (int32_t i = 0; i < OLD_STAT_IDS; ++i)
    {
        nSet += PaluTestBit(pMask, i) != 0 ? 1 : 0;
    }
    const int32_t nBytes = OLD_STAT_VALUES_OFFSET + 4 * nSet;
    if (ptReader->Left() < nBytes)
    {
        return SYSERROR_BADSTATS;
    }
    int32_t nAt = OLD_STAT_VALUES_OFFSET;
    for (int32_t i = 0; i < OLD_STAT_IDS; ++i)
    {
        // A stat whose bit is clear has no bytes in the save and is set to 0, so nothing from the
        // making of the unit remains in it.
        int32_t nValue = 0;
        if (PaluTestBit(pMask, i) != 0)
        {
            nValue = static_cast<int32_t>(ptReader->At(nAt, 4));
            nAt += 4;
        }
        StatsSetUnitStat(hPlayer, i, nValue, 0);
    }
    // The level feeds the gold limits and the experience table: a level
    // outside the class's range is brought into it.
    const int32_t nMaxLevel = std::max(DataTablesGetMaxLevel(UnitGetClass(hPlayer)), 1);
    const int32_t nLevel = StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0);
    // Level 0 becomes 1, and a level above the maximum becomes the maximum. The maximum is held to
    // at least 1 because std::clamp needs its lower bound not to exceed the upper.
    if (nLevel < 1 || nLevel > nMaxLevel)
    {
        StatsSetUnitStat(hPlayer, STAT_LEVEL, std::clamp(nLevel, 1, nMaxLevel), 0);
    }
    // Only a game with this arena flag fills life and mana; elsewhere the saved values stand.
    // Stamina is filled in either case.
    if (ptGame->ptArena != nullptr && ArenaTestFlag2(ptGame))
    {
        StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0);
        StatsSetUnitStat(hPlayer, STAT_MANA, StatsGetUnitStat(hPlayer, STAT_MAX_MANA, 0), 0);
    }
    StatsSetUnitStat(hPlayer, STAT_STAMINA, StatsGetUnitStat(hPlayer, STAT_MAX_STAMINA, 0), 0);
    ptReader->nPos += nBytes;
    return 0;
}

// Gold that is negative or over its limit is lost entirely, not cut down to the limit. The limits
// depend on the level, so sReadStats must have run before.
void sClampGold(HUNIT hPlayer)
{
    const int32_t nGold = StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
    if (nGold < 0 || nGold > UnitGetInventoryGoldLimit(hPlayer))
    {
        StatsSetUnitStat(hPlayer, STAT_GOLD, 0, 0);
    }
    const int32_t nStash = StatsGetUnitStat(hPlayer, STAT_STASH_GOLD, 0);
    if (nStash < 0 || nStash > UnitGetStashGoldLimit(hPlayer))
    {
        StatsSetUnitStat(hPlayer, STAT_STASH_GOLD, 0, 0);
    }
}

int32_t sReadSkills(HUNIT hPlayer, SCLIENT* ptClient, SOLDREADER* ptReader)
{
    const int32_t nClass = UnitGetClass(hPlayer);
    // The section has one byte per skill of the class, so its length comes from the class. A
    // negative count is taken as 0, leaving just the marker.
    const int32_t nColumns = std::max(SkillsGetClassSkillCount(nClass), 0);
    if (ptReader->Left() < 2 + nColumns || ptReader->At(0, 2) != SAVE_SKILLS_MARKER)
    {
        return SYSERROR_BADSKILLS;
    }
    for (int32_t i = 0; i < nColumns; ++i)
    {
        const int32_t nLevel = ptReader->Here()[2 + i];
        // Level 0 means the skill was not learned, and it is not given at all.
        if (nLevel != 0)
        {
            SkillsGiveSkill(hPlayer, SkillsGetClassSkill(nClass, i), nLevel, 0);
        }
    }
    ptReader->nPos += 2 + nColumns;
    // Sent once, after the loop, so that the client's list holds all the skills given.
    SCmdSendSkillList(ptClient, hPlayer);
    SkillsRefreshUnitSkills(hPlayer);
    return 0;
}

void sSetActiveSkills(HUNIT hPlayer, const SOLDHEADER& tHeader)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // No skill, -1 in the header, is stored as 0, and the active skill is then left as it is.
    const int32_t nLeft = std::max(tHeader.nLeftSkill, 0);
    const int32_t nRight = std::max(tHeader.nRightSkill, 0);
    if (nLeft != 0)
    {
        // The second argument is the hand: 1 for the left, 0 for the right.
        SkillsSetActiveSkillUntold(hPlayer, 1, nLeft, PLAYER_OWN_SKILL);
    }
    if (nRight != 0)
    {
        SkillsSetActiveSkillUntold(hPlayer, 0, nRight, PLAYER_OWN_SKILL);
    }
    ptInfo->tStoredLeft = {nLeft, PLAYER_OWN_SKILL};
    ptInfo->tStoredRight = {nRight, PLAYER_OWN_SKILL};
}

// ---------------------------------------------------------------------------
// Sections after the skills: a failure ends the reading.
// ---------------------------------------------------------------------------

// An item list of the save's version into the owner (NULL reads the items
// and frees them): FALSE when it fails.
BOOL sReadList(SGAMEDATA* ptGame, HUNIT hOwner, SOLDREADER* ptReader, BOOL bCorpseForm)
{
    int32_t nUsed = 0;
    const int32_t nResult =
        ptReader->nVersion >= OLD_VERSION_STREAM_ITEMS
            ? PLAYERSAVEReadItemList(ptGame, hOwner, ptReader->Here(), ptReader->nVersion, ptReader->Left(),
                                     bCorpseForm, &nUsed)
            : PlrReadItemListV71(ptGame, hOwner, ptReader->Here(), ptReader->Left(), bCorpseForm, &nUsed);
    // The count used is checked even after success, since it moves nPos and the following sections
    // rely on nPos staying within the data. On failure nPos stays at the start of the list.
    if (nResult != 0 || nUsed < 0 || nUsed > ptReader->Left())
    {
        return 0;
    }
    ptReader->nPos += nUsed;
    return 1;
}

// A corpse is a player unit of the same class in the dead mode, with the name and client of its
// player. The caller has to fill it and list it with the player.
HUNIT sCreateCorpse(SGAMEDATA* ptGame, HUNIT hPlayer, SCLIENT* ptClient)
{
    HUNIT hCorpse = SUnitAllocUnit(UNIT_PLAYER, UnitGetClass(hPlayer), 0, 0, ptGame, nullptr,
                                   SUNIT_ALLOC_PLACE, PMODE_DEAD, 0);
    if (hCorpse == nullptr)
    {
        return nullptr;
    }
    hCorpse->nMode = PMODE_DEAD;
    // Regeneration and party events belong to a living player and must not run for a corpse.
    EventRemoveUnitEvents(ptGame, hCorpse, PLAYER_EVENT_REGENERATE, 0);
    EventRemoveUnitEvents(ptGame, hCorpse, PLAYER_EVENT_PARTY, 0);
    hCorpse->dwFlags &= ~OLD_CORPSE_CLEAR_FLAGS;
    SUnitSetClient(hCorpse, ptClient);
    UnitSetPlayerName(hCorpse, ClientGetName(ptClient));
    SUnitInitSeed(hCorpse, &ptGame->tGameSeed);
    StatsSetState(hCorpse, STATE_CORPSE, 1);
    // Ties the corpse to its player by unit id.
    INVENTORYSetOwnerId(hCorpse->ptInventory, static_cast<int32_t>(UnitGetId(hPlayer)));
    return hCorpse;
}

// The corpses: at most the player's maximum; a corpse whose list fails is
// freed with its items and ends the section.
int32_t sReadCorpses(SGAMEDATA* ptGame, HUNIT hPlayer, SCLIENT* ptClient, SOLDREADER* ptReader)
{
    // The corpse section opens with the same marker as an item list, followed by a 2-byte count.
    // The error codes returned here only tell sReadRest to stop; they do not refuse the save.
    if (ptReader->Left() < 4 || ptReader->At(0, 2) != SAVE_ITEMS_MARKER)
    {
        return SYSERROR_BADSAVE;
    }
    const uint32_t dwCount = ptReader->At(2, 2);
    ptReader->nPos += 4;
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        // The limit is tested inside the loop, so a count that is too high still yields the
        // corpses up to the maximum. The reading then stops, and the hireling and hotkeys behind
        // them are not read.
        if (i >= SAVE_MAX_CORPSES || ptReader->Left() < SAVE_CORPSE_BYTES)
        {
            return SYSERROR_BADSAVE;
        }
        // The bytes at the head of each corpse are passed over; only its item list is used.
        ptReader->nPos += SAVE_CORPSE_BYTES;
        HUNIT hCorpse = sCreateCorpse(ptGame, hPlayer, ptClient);
        if (hCorpse == nullptr)
        {
            return SYSERROR_BADCORPSE;
        }
        if (!sReadList(ptGame, hCorpse, ptReader, 1))
        {
            // The corpse is not yet listed in the player's inventory at this point, so freeing it
            // leaves no entry behind.
            SUnitFreeUnit(ptGame, hCorpse);
            return SYSERROR_BADSAVE;
        }
        INVENTORYAddCorpse(hPlayer->ptInventory, UnitGetId(hCorpse), 0, 1);
        SCmdBroadcastCorpse(ptGame, 1, UnitGetId(hPlayer), UnitGetId(hCorpse));
    }
    return 0;
}

// The hireling block of versions 72 and up: the hireling made at the level of
// its experience, with its items. A hireling this game cannot make still has
// its item list read (and freed), so that the records after it are found.
// FALSE ends the reading.
BOOL sReadMerc(SGAMEDATA* ptGame, HUNIT hPlayer, SOLDREADER* ptReader)
{
    if (ptReader->Left() < 1)
    {
        PaluWriteLog("Premature end of save data.");
        return 0;
    }
    // One 0 byte stands for no hireling; the trailing hotkeys follow right after it.
    if (ptReader->Here()[0] == 0)
    {
        ptReader->nPos += 1;
        return 1;
    }
    if (ptReader->Left() < OLD_MERC_HEAD)
    {
        PaluWriteLog("Premature end of save data.");
        return 0;
    }
    // The five fields lie from byte 2 to byte 17, which makes up the 18 bytes of OLD_MERC_HEAD.
    SSAVEDHIRELING tSaved{ptReader->At(2, 4), ptReader->At(6, 4), ptReader->At(10, 2),
                          static_cast<int32_t>(ptReader->At(12, 2)), ptReader->At(14, 4)};
    // A hireling id without a row at level 1 ends the reading here, before its items. The reading
    // and freeing of items below is for a hireling that has a row but that PlrLoadHireling still
    // could not make.
    if (DataTablesGetHirelingStats(ptGame->dwExpansion != 0, tSaved.nId, 1) == nullptr)
    {
        PaluWriteLog("Unable to load merc.");
        return 0;
    }
    if (ptReader->nVersion <= OLD_VERSION_OLD_MERC_EXP)
    {
        // Converted before the hireling is made, because PlrLoadHireling works out its level from
        // this experience by the present table.
        tSaved.dwExperience = PlrOldHirelingExperience(ptGame, tSaved.nId, tSaved.dwExperience);
    }
    ptReader->nPos += OLD_MERC_HEAD;
    HUNIT hMerc = PlrLoadHireling(ptGame, hPlayer, tSaved);
    // hMerc may be null here; the list is read all the same to bring nPos to the hotkeys.
    if (!sReadList(ptGame, hMerc, ptReader, 0))
    {
        return 0;
    }
    if (hMerc != nullptr)
    {
        // The effects of the items just read are refreshed first, so that the life set next is the
        // maximum with them counted in.
        ITEMSRefreshItemEffects(ptGame, hMerc, 0, 0);
        StatsSetUnitStat(hMerc, STAT_LIFE, StatsGetMaxLife(hMerc), 0);
        MonsterAISyncHirelingStats(ptGame, hPlayer, 1);
    }
    return 1;
}

// The version 71 hireling record: a marker, the seed and the name string
// id. The hire service takes the row of the act and the game's difficulty.
void sReadMerc71(SGAMEDATA* ptGame, HUNIT hPlayer, SOLDREADER* ptReader)
{
    // A record that is short or lacks its marker is simply left, as nothing is read after it in
    // version 71.
    if (ptReader->Left() < OLD_MERC71_SIZE || ptReader->At(0, 2) != SAVE_ITEMS_MARKER)
    {
        return;
    }
    const uint32_t dwSeed = ptReader->At(2, 4);
    const uint32_t dwNameId = ptReader->At(6, 2);
    ptReader->nPos += OLD_MERC71_SIZE;
    // Either value at 0 means there is no hireling; the record has been passed over already.
    if (dwSeed != 0 && dwNameId != 0)
    {
        NpcCreateHireling(ptGame, hPlayer, static_cast<int32_t>(dwNameId), dwSeed, OLD_MERC_ANY_ID, 0, 0);
    }
}

void sReadTrailingHotkeys(HUNIT hPlayer, SCLIENT* ptClient, SOLDREADER* ptReader)
{
    // All 48 bytes of the eight records must be there; with fewer, none is read.
    if (ptReader->nVersion < OLD_VERSION_TRAILING_HOTKEYS ||
        ptReader->Left() < OLD_TRAILING_HOTKEYS * OLD_HOTKEY_RECORD)
    {
        return;
    }
    for (int32_t i = 0; i < OLD_TRAILING_HOTKEYS; ++i)
    {
        // Only the first two bytes of a record are used: the skill code and the flag.
        const uint8_t* pRecord = ptReader->Here() + i * OLD_HOTKEY_RECORD;
        ClientSetHotkey(ptClient, OLD_HEADER_HOTKEYS + i,
                        static_cast<int16_t>(PlrOldSkillFromCode(pRecord[0])), pRecord[1] != 0 ? 1 : 0,
                        0xFFFFFFFF);
    }
    ptReader->nPos += OLD_TRAILING_HOTKEYS * OLD_HOTKEY_RECORD;
    // The two skills of the other weapon set are 4-byte ids, not the one-byte codes that
    // PlrOldSkillFromCode turns into ids.
    if (ptReader->nVersion < OLD_VERSION_SWITCH_SKILLS || ptReader->Left() < 8)
    {
        return;
    }
    // Skill ids outside the skills table become no skill.
    auto fnSkill = [](uint32_t dwSkill) {
        // Compared as unsigned, so 0xFFFFFFFF is beyond the table and becomes 0 instead of passing
        // as -1.
        return dwSkill < static_cast<uint32_t>(sgptDataTables->nSkillStats) ? static_cast<int32_t>(dwSkill)
                                                                            : 0;
    };
    UnitSetSwitchLeftSkill(hPlayer, fnSkill(ptReader->At(0, 4)), PLAYER_OWN_SKILL);
    UnitSetSwitchRightSkill(hPlayer, fnSkill(ptReader->At(4, 4)), PLAYER_OWN_SKILL);
    ptReader->nPos += 8;
}

// Items, corpses, the hireling and the trailing hotkeys: each failure ends
// the reading with what was read.
void sReadRest(SGAMEDATA* ptGame, HUNIT hPlayer, SCLIENT* ptClient, SOLDREADER* ptReader)
{
    // The corpses are tried only when the player's own list was read, since a failed list does not
    // tell where the next section starts.
    if (!sReadList(ptGame, hPlayer, ptReader, 0) || sReadCorpses(ptGame, hPlayer, ptClient, ptReader) != 0)
    {
        return;
    }
    if (ptReader->nVersion < OLD_VERSION_STREAM_ITEMS)
    {
        sReadMerc71(ptGame, hPlayer, ptReader);
        return;
    }
    if (!sReadMerc(ptGame, hPlayer, ptReader))
    {
        return;
    }
    sReadTrailingHotkeys(hPlayer, ptClient, ptReader);
}

// Gives back the life and mana that sReadOldSave noted after the stats section, over whatever
// skills, items and their effects made of them. It runs even when sReadRest stopped early.
void sFinish(HUNIT hPlayer, SCLIENT* ptClient, int32_t nLife, int32_t nMana)
{
    StatsSetUnitStat(hPlayer, STAT_LIFE, nLife, 0);
    StatsSetUnitStat(hPlayer, STAT_MANA, nMana, 0);
    for (int32_t nStat : {STAT_ATTACK_RATE, STAT_VELOCITY_PERCENT, STAT_OTHER_ANIM_RATE})
    {
        StatsSetUnitStat(hPlayer, nStat, OLD_FULL_PERCENT, 0);
    }
    const int32_t nClass = UnitGetClass(hPlayer);
    // Held to the table's range again before it is used to look up the experience.
    const int32_t nLevel = std::clamp(StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0), 1,
                                      std::max(DataTablesGetMaxLevel(nClass), 1));
    StatsSetUnitStat(hPlayer, STAT_LEVEL_EXPERIENCE,
                     static_cast<int32_t>(DataTablesGetExperienceForLevel(nClass, nLevel)), 0);
    if (ClientGetWeaponSwitch(ptClient) != 0)
    {
        SCmdSendCmd97(ptClient);
    }
}

int32_t sReadOldSave(SGAMEDATA* ptGame, SCLIENT* ptClient, SOLDREADER* ptReader, HUNIT* phPlayer)
{
    // Every fixed offset sReadHeader uses lies within these 130 bytes, so this one test covers
    // them. A negative size fails it too.
    if (ptReader->nSize < OLD_HEADER_SIZE)
    {
        return SYSERROR_BADHEADER;
    }
    SOLDHEADER tHeader{};
    int32_t nCode = sReadHeader(ptGame, ptClient, ptReader, phPlayer, &tHeader);
    if (nCode != 0)
    {
        return nCode;
    }
    if (tHeader.bNewCharacter)
    {
        return PLAYERSAVENewCharacter(ptGame, ptClient, phPlayer);
    }
    HUNIT hPlayer = *phPlayer;
    nCode = sReadQuests(hPlayer, ptReader);
    // The first error is kept and the sections after it are not read, because each starts where
    // the one before it ended.
    nCode = nCode != 0 ? nCode : sReadWaypoints(hPlayer, ptReader);
    nCode = nCode != 0 ? nCode : sReadIntro(hPlayer, ptReader);
    nCode = nCode != 0 ? nCode : sReadStats(ptGame, hPlayer, ptReader);
    if (nCode != 0)
    {
        return nCode;
    }
    // Noted here, before skills and items can change them, for sFinish to restore.
    const int32_t nLife = StatsGetUnitStat(hPlayer, STAT_LIFE, 0);
    const int32_t nMana = StatsGetUnitStat(hPlayer, STAT_MANA, 0);
    sClampGold(hPlayer);
    nCode = sReadSkills(hPlayer, ptClient, ptReader);
    if (nCode != 0)
    {
        return nCode;
    }
    sSetActiveSkills(hPlayer, tHeader);
    // It returns nothing on purpose of this order: from here on the character enters, so the
    // function goes on to sFinish and returns 0.
    sReadRest(ptGame, hPlayer, ptClient, ptReader);
    sFinish(hPlayer, ptClient, nLife, nMana);
    return 0;
}

} // namespace

// Turns a one-byte code of the old save into a skill id. Code 255 and ids outside the skills table
// give -1, so callers need only tell -1 apart.
int32_t PlrOldSkillFromCode(uint8_t bCode)
{
    constexpr int32_t FIRST_SHIFTED = 156;
    constexpr int32_t LAST_SHIFTED = 216;
    constexpr int32_t SHIFT = 65;
    constexpr uint8_t NO_SKILL = 255;
    if (bCode == NO_SKILL)
    {
        return -1;
    }
    // Codes 156 to 216 stand for ids 221 to 281: 155 stays 155, 156 becomes 221 and 200 becomes
    // 265. Codes from 217 on are not shifted.
    const int32_t nSkill = bCode >= FIRST_SHIFTED && bCode <= LAST_SHIFTED ? bCode + SHIFT : bCode;
    return nSkill < sgptDataTables->nSkillStats ? nSkill : -1;
}

// The factor of the old experience curve for a hireling id at a level. It changes with the level,
// so it has to be asked for anew at each level tested.
int32_t PlrOldHirelingExpFactor(int32_t nId, int32_t nLevel)
{
    // Three steps: id 0 gives 100 below level 25, 200 from 25 to 48 and 400 from 49 on.
    auto fnThree =
        [nLevel](int32_t nHigh, int32_t nLow, int32_t nHighFactor, int32_t nLowFactor, int32_t nMid)
    { return nLevel >= nHigh ? nHighFactor : (nLevel < nLow ? nLowFactor : nMid); };
    // Two steps: id 2 gives 220 up to level 48 and 440 from 49 on.
    auto fnTwo = [nLevel](int32_t nHigh, int32_t nBelow, int32_t nAbove)
    { return nLevel < nHigh ? nBelow : nAbove; };
    switch (nId)
    {
    case 0:
    case 1:
        return fnThree(49, 25, 400, 100, 200);
    case 2:
    case 3:
        return fnTwo(49, 220, 440);
    case 4:
    case 5:
    case 12:
    case 13:
    case 14:
    case 21:
    case 23:
        return 480;
    case 6:
    case 7:
    case 8:
        return fnThree(55, 31, 420, 105, 210);
    case 9:
    case 10:
    case 11:
        return fnTwo(55, 230, 460);
    case 15:
    case 17:
        return fnThree(61, 37, 440, 110, 220);
    case 16:
        return fnThree(61, 37, 260, 115, 230);
    case 18:
    case 20:
        return fnTwo(61, 230, 460);
    case 19:
        return fnTwo(61, 240, 480);
    case 22:
        return 500;
    case 24:
    case 25:
        return fnThree(75, 42, 880, 220, 440);
    case 26:
    case 27:
        return fnTwo(75, 460, 920);
    default:
        return 960;
    }
}

// The highest level whose old threshold the experience meets, found by climbing until the first
// one it does not meet. No experience gives level 1.
int32_t PlrOldHirelingLevel(int32_t nId, uint32_t dwOldExperience)
{
    constexpr int32_t LAST_OLD_LEVEL = 98;
    int32_t nLevel = 1;
    for (int32_t i = 2; i <= LAST_OLD_LEVEL; ++i)
    {
        // The threshold is factor * (i + 1) * i * 3. For id 0, level 2 needs 100 * 3 * 2 * 3 =
        // 1800 and level 3 needs 3600, so 3000 gives level 2. The 64-bit type keeps the comparison
        // with the unsigned experience exact.
        const int64_t nNeeded = static_cast<int64_t>(PlrOldHirelingExpFactor(nId, i)) * (i + 1) * i * 3;
        if (nNeeded > dwOldExperience)
        {
            break;
        }
        nLevel = i;
    }
    return nLevel;
}

// Carries the level reached on the old curve over to the present table, so that the hireling does
// not lose levels by the change of curve.
uint32_t PlrOldHirelingExperience(SGAMEDATA* ptGame, int32_t nId, uint32_t dwOldExperience)
{
    const int32_t nLevel = PlrOldHirelingLevel(nId, dwOldExperience);
    const SHIRELINGSTATS* ptRow = DataTablesGetHirelingStats(ptGame->dwExpansion != 0, nId, nLevel);
    if (ptRow == nullptr)
    {
        // Without a row for that level there is no threshold to raise it to, and the experience
        // stays as saved.
        return dwOldExperience;
    }
    // The saved amount is only ever raised. For id 0 with 3000, level 2 on the old curve, the
    // result is the larger of 3000 and the present threshold of level 2.
    return std::max(dwOldExperience, DataTablesGetHirelingExperience(nLevel, ptRow->nExpPerLvl));
}

// Reads an old save into a new player unit for the client. On any error the unit is freed and the
// caller's pointer is null.
int32_t PLAYERSAVEReadOldSave(SGAMEDATA* ptGame, SCLIENT* ptClient, const uint8_t* pData, int32_t nSize,
                              HUNIT* phPlayer)
{
    *phPlayer = nullptr;
    // Returns before sFreePlayer could be reached, as that function needs a client.
    if (ptClient == nullptr || pData == nullptr)
    {
        return SYSERROR_BADSAVEVERSION;
    }
    SOLDREADER tReader{pData, nSize, 0, 0};
    const int32_t nCode = sReadOldSave(ptGame, ptClient, &tReader, phPlayer);
    if (nCode != 0)
    {
        // The one place where a refused save is cleaned up: the functions below just return their
        // code and leave the half-made unit in the caller's pointer.
        sFreePlayer(ptGame, ptClient, phPlayer);
    }
    return nCode;
}
