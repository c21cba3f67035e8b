#pragma once
// The character save layout shared by its writer and reader: the header
// fields and their offsets, the section markers and sizes, and the helpers
// both sides use.
//
// The header is written and read byte by byte (little-endian): several of
// its 32-bit and 16-bit fields (171, 175, 179, 183, 185, 187) are unaligned.
// The save checksum at offset 12 is PaluComputeChecksum (32-bit FNV-1a) over
// the whole save with that field 0; clients keep their saves, so it is fixed.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SITEMSTREAMHEADER;

constexpr uint32_t SAVE_MAGIC = 0xAA55AA55;
constexpr uint32_t SAVE_VERSION = 96;
constexpr uint32_t SAVE_OLDEST_VERSION = 92;
constexpr int32_t SAVE_BUFFER_SIZE = 8192;

// One header field: its offset and width in bytes.
struct SSAVEFIELD
{
    int32_t nOffset;
    int32_t nWidth;
};

// The header fields in order; each starts where the one before ends.
constexpr SSAVEFIELD SAVE_MAGIC_FIELD{0, 4};
constexpr SSAVEFIELD SAVE_VERSION_FIELD{4, 4};
constexpr SSAVEFIELD SAVE_LENGTH_FIELD{8, 4};
constexpr SSAVEFIELD SAVE_CHECKSUM_FIELD{12, 4};
constexpr SSAVEFIELD SAVE_OPTIONS_FIELD{16, 4};
constexpr SSAVEFIELD SAVE_NAME_FIELD{20, 16};
constexpr SSAVEFIELD SAVE_STATUS_FIELD{36, 4};
constexpr SSAVEFIELD SAVE_CLASS_FIELD{40, 1};
constexpr SSAVEFIELD SAVE_STATCOUNT_FIELD{41, 1};
constexpr SSAVEFIELD SAVE_SKILLCOUNT_FIELD{42, 1};
constexpr SSAVEFIELD SAVE_LEVEL_FIELD{43, 1};
constexpr SSAVEFIELD SAVE_CARRIED_FIELD{44, 4};
constexpr SSAVEFIELD SAVE_TIME_FIELD{48, 4};
constexpr SSAVEFIELD SAVE_RESERVED_FIELD{52, 4};
constexpr SSAVEFIELD SAVE_HOTKEYS_FIELD{56, 64};
constexpr SSAVEFIELD SAVE_LEFTSKILL_FIELD{120, 4};
constexpr SSAVEFIELD SAVE_RIGHTSKILL_FIELD{124, 4};
constexpr SSAVEFIELD SAVE_SWITCHLEFT_FIELD{128, 4};
constexpr SSAVEFIELD SAVE_SWITCHRIGHT_FIELD{132, 4};
constexpr SSAVEFIELD SAVE_LOOKA_FIELD{136, 16};
constexpr SSAVEFIELD SAVE_LOOKB_FIELD{152, 16};
constexpr SSAVEFIELD SAVE_DIFFICULTY_FIELD{168, 3};
constexpr SSAVEFIELD SAVE_SEED_FIELD{171, 4};
constexpr SSAVEFIELD SAVE_MERCFLAGS_FIELD{175, 4};
constexpr SSAVEFIELD SAVE_MERCSEED_FIELD{179, 4};
constexpr SSAVEFIELD SAVE_MERCNAME_FIELD{183, 2};
constexpr SSAVEFIELD SAVE_MERCID_FIELD{185, 2};
constexpr SSAVEFIELD SAVE_MERCEXP_FIELD{187, 4};
constexpr SSAVEFIELD SAVE_ZERO1_FIELD{191, 16};
constexpr SSAVEFIELD SAVE_SUMMARY_FIELD{207, 1};
constexpr SSAVEFIELD SAVE_ZERO2_FIELD{208, 127};
constexpr int32_t SAVE_HEADER_SIZE = 335;

constexpr SSAVEFIELD sgcSaveHeaderFields[] = {
    SAVE_MAGIC_FIELD,      SAVE_VERSION_FIELD,    SAVE_LENGTH_FIELD,      SAVE_CHECKSUM_FIELD,
    SAVE_OPTIONS_FIELD,    SAVE_NAME_FIELD,       SAVE_STATUS_FIELD,      SAVE_CLASS_FIELD,
    SAVE_STATCOUNT_FIELD,  SAVE_SKILLCOUNT_FIELD, SAVE_LEVEL_FIELD,       SAVE_CARRIED_FIELD,
    SAVE_TIME_FIELD,       SAVE_RESERVED_FIELD,   SAVE_HOTKEYS_FIELD,     SAVE_LEFTSKILL_FIELD,
    SAVE_RIGHTSKILL_FIELD, SAVE_SWITCHLEFT_FIELD, SAVE_SWITCHRIGHT_FIELD, SAVE_LOOKA_FIELD,
    SAVE_LOOKB_FIELD,      SAVE_DIFFICULTY_FIELD, SAVE_SEED_FIELD,        SAVE_MERCFLAGS_FIELD,
    SAVE_MERCSEED_FIELD,   SAVE_MERCNAME_FIELD,   SAVE_MERCID_FIELD,      SAVE_MERCEXP_FIELD,
    SAVE_ZERO1_FIELD,      SAVE_SUMMARY_FIELD,    SAVE_ZERO2_FIELD,
};

constexpr bool sSaveHeaderIsContiguous()
{
    int32_t nNext = 0;
    for (const SSAVEFIELD& tField : sgcSaveHeaderFields)
    {
        if (tField.nOffset != nNext || tField.nWidth <= 0)
        {
            return false;
        }
        nNext += tField.nWidth;
    }
    return nNext == SAVE_HEADER_SIZE;
}
static_assert(sSaveHeaderIsContiguous(), "the header fields must tile the 335 header bytes");
static_assert(SAVE_SEED_FIELD.nOffset == 171 && SAVE_MERCFLAGS_FIELD.nOffset == 175);
static_assert(SAVE_MERCSEED_FIELD.nOffset == 179 && SAVE_MERCNAME_FIELD.nOffset == 183);
static_assert(SAVE_MERCID_FIELD.nOffset == 185 && SAVE_MERCEXP_FIELD.nOffset == 187);
static_assert(SAVE_SUMMARY_FIELD.nOffset == 207);

// Status bits of the header.
constexpr uint32_t SAVESTATUS_NEW = 0x01;
constexpr uint32_t SAVESTATUS_HARDCORE = 0x04;
constexpr uint32_t SAVESTATUS_DIED = 0x08;
constexpr uint32_t SAVESTATUS_EXPANSION = 0x20;
constexpr uint32_t SAVESTATUS_LADDER = 0x40;
constexpr int32_t SAVESTATUS_PROGRESS_SHIFT = 8;
constexpr uint32_t SAVESTATUS_PROGRESS_MASK = 0x1F;

// Sections.
constexpr uint32_t SAVE_QUEST_MARKER = 0x216F6F57;
constexpr int32_t SAVE_QUEST_SIZE = 298;
constexpr int32_t SAVE_QUEST_RECORD_SIZE = 96;
constexpr int32_t SAVE_QUEST_HEAD = 10;
constexpr uint32_t SAVE_QUEST_VALUE = 6;
constexpr uint16_t SAVE_WAYPOINT_MARKER = 0x5357;
constexpr int32_t SAVE_WAYPOINT_SIZE = 80;
constexpr int32_t SAVE_WAYPOINT_HEAD = 8;
constexpr int32_t SAVE_WAYPOINT_STRIDE = 24;
constexpr int32_t SAVE_WAYPOINT_HISTORY = 16;
constexpr uint16_t SAVE_INTRO_MARKER = 0x7701;
constexpr int32_t SAVE_INTRO_SIZE = 52;
constexpr uint16_t SAVE_STATS_MARKER = 0x6667;
constexpr uint32_t SAVE_STATS_END = 0x1FF;
constexpr int32_t SAVE_STAT_ID_BITS = 9;
constexpr uint16_t SAVE_SKILLS_MARKER = 0x6669;
constexpr uint16_t SAVE_ITEMS_MARKER = 0x4D4A;
constexpr uint16_t SAVE_MERCITEMS_MARKER = 0x666A;
// The hireling's saved flags (dead).
constexpr uint32_t SAVE_MERC_DEAD = 0x10000;
constexpr uint16_t SAVE_GOLEM_MARKER = 0x666B;
constexpr int32_t SAVE_CORPSE_BYTES = 12;
// Corpses read back from one save. The form that writes one corpse holds
// its items in one list; more corpses with items follow each other.
constexpr int32_t SAVE_MAX_CORPSES = 16;

constexpr uint16_t SAVE_HOTKEY_NONE = 0xFFFF;
constexpr uint16_t HOTKEY_LEFT_FLAG = 0x8000;
constexpr uint16_t SAVE_SKILL_MASK = 0xFFF;
constexpr int32_t SAVE_ITEM_POSITION_LIMIT = 0x7FFF;

// The golem pet kind (SKILL_ANVIL_HULK raises it; its class is MONSTER_FORGED_COLOSSUS).
constexpr int32_t SAVE_GOLEM_PET = 3;
// Unit flags: the changed-since-save mark (second word) and items left out
// of saves (second word).
constexpr uint32_t UNITFLAG2_SAVECHANGED = 0x2;
constexpr uint32_t UNITFLAG2_NOSAVE = 0x8000;

// Little-endian fields of a save buffer, byte by byte.
inline void PlrSavePut(uint8_t* pData, SSAVEFIELD tField, uint32_t dwValue)
{
    for (int32_t i = 0; i < tField.nWidth && i < 4; ++i)
    {
        pData[tField.nOffset + i] = static_cast<uint8_t>(dwValue >> (8 * i));
    }
}
inline uint32_t PlrSaveGet(const uint8_t* pData, SSAVEFIELD tField)
{
    uint32_t dwValue = 0;
    for (int32_t i = 0; i < tField.nWidth && i < 4; ++i)
    {
        dwValue |= static_cast<uint32_t>(pData[tField.nOffset + i]) << (8 * i);
    }
    return dwValue;
}
inline void PlrSavePutAt(uint8_t* pData, int32_t nOffset, int32_t nWidth, uint32_t dwValue)
{
    PlrSavePut(pData, {nOffset, nWidth}, dwValue);
}
inline uint32_t PlrSaveGetAt(const uint8_t* pData, int32_t nOffset, int32_t nWidth)
{
    return PlrSaveGet(pData, {nOffset, nWidth});
}

// The largest class skill list: the byte count of the skills section.
int32_t PlrSaveSkillColumns();

// The change-detection form of a save: fields 12, 48, 52 and 171 read as 0
// (versions 92 and up); the buffer is left as it was.
uint32_t PlrSaveChecksum(const uint8_t* pData, int32_t nSize);
BOOL PlrSaveEqualIgnoringVolatile(const uint8_t* pA, const uint8_t* pB, int32_t nSize);

// Writes a whole save into the buffer: 0 and the length, or a writer error
// (1 no room, 2 not a player or missing records, 3 to 5 an item list).
int32_t PLAYERSAVEWriteSave(SGAMEDATA* ptGame, HUNIT hPlayer, uint8_t* pBuffer, int32_t* pnLength,
                            int32_t nBufferSize, BOOL bTrading, BOOL bFilter);
// Writes an item list (marker, count, items) of the unit: bytes written, or
// below 0 when it does not fit or an item cannot be written.
int32_t PLAYERSAVEWriteItemList(SGAMEDATA* ptGame, HUNIT hUnit, uint8_t* pBuffer, int32_t nRoom,
                                BOOL bTrading, BOOL bFilter);

// Reads a save of version 92..96 into a new player of the client: 0 or a
// join error; *phPlayer is NULL on every failure.
int32_t PLAYERSAVEReadSave(SGAMEDATA* ptGame, SCLIENT* ptClient, const uint8_t* pData, int32_t nSize,
                           HUNIT* phPlayer);
// A new level-1 (or start-level) character of the client's class: 0.
int32_t PLAYERSAVENewCharacter(SGAMEDATA* ptGame, SCLIENT* ptClient, HUNIT* phPlayer);
// Reads an item list into the owner: 0, or nonzero when the list fails.
// *pnUsed receives the bytes read.
int32_t PLAYERSAVEReadItemList(SGAMEDATA* ptGame, HUNIT hOwner, const uint8_t* pData, int32_t nVersion,
                               int32_t nSize, BOOL bCorpseForm, int32_t* pnUsed);
// The save-file path of a character name; FALSE when the name could leave
// the save folder (separators, "..") or is empty.
BOOL PlrSaveFormPath(const char* szName, char* szPath, int32_t nSize);

// Reads a save of version 71..91 into a new player of the client: 0 or a
// join error; *phPlayer is NULL on every failure.
int32_t PLAYERSAVEReadOldSave(SGAMEDATA* ptGame, SCLIENT* ptClient, const uint8_t* pData, int32_t nSize,
                              HUNIT* phPlayer);
// The skill of an old save's one-byte skill code; -1 for none or a code that
// names no skill.
int32_t PlrOldSkillFromCode(uint8_t bCode);
// The old hireling experience scale: the factor of a hireling id at a level,
// the old level of an experience (at most 98), and the experience converted
// to the current scale.
int32_t PlrOldHirelingExpFactor(int32_t nId, int32_t nLevel);
int32_t PlrOldHirelingLevel(int32_t nId, uint32_t dwOldExperience);
uint32_t PlrOldHirelingExperience(SGAMEDATA* ptGame, int32_t nId, uint32_t dwOldExperience);
// A hireling as a save keeps it: flags (SAVE_MERC_DEAD), seed, name index
// from the row's first name, hireling id and experience.
struct SSAVEDHIRELING
{
    uint32_t dwFlags;
    uint32_t dwSeed;
    uint32_t dwNameIndex;
    int32_t nId;
    uint32_t dwExperience;
};
// Whether the fields name a hireling at all (not all of seed, name and
// experience 0).
BOOL PlrSavedHirelingPresent(const SSAVEDHIRELING& tSaved);
// Makes the player's saved hireling at the level of its experience, dead
// when saved dead, with an inventory: NULL (reported) when this game cannot
// make it, e.g. for an unknown hireling id.
HUNIT PlrLoadHireling(SGAMEDATA* ptGame, HUNIT hPlayer, const SSAVEDHIRELING& tSaved);
// Puts an item where the record header says (mode, page, position, body
// location) in the owner, or in a socket of hParent: FALSE when it cannot.
BOOL PlrSavePlaceItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem, HUNIT hParent,
                      const SITEMSTREAMHEADER& tHeader, BOOL bCorpseForm);
// Reads a version 71 item list (fixed and versioned item records) into the
// owner: 0, 14 (a marker missing or the data ends), 12 (a socketed item
// cannot be placed) or 13 (an item of a corpse cannot be placed). *pnUsed
// receives the bytes read.
int32_t PlrReadItemListV71(SGAMEDATA* ptGame, HUNIT hOwner, const uint8_t* pData, int32_t nSize,
                           BOOL bCorpseForm, int32_t* pnUsed);
