#pragma once
// The states table (timed and permanent conditions of units) with its
// per-flag masks and state lists, and the pet types table.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// Flag bits of a states row: bit n of the 64-bit flag array at offset 16.
enum STATEFLAG : int32_t
{
    STATEFLAG_NOSEND = 0,
    STATEFLAG_AURA = 1,
    STATEFLAG_HIDE = 2,
    STATEFLAG_TRANSFORM = 3,
    STATEFLAG_PGSV = 4,
    STATEFLAG_ACTIVE = 5,
    STATEFLAG_REMHIT = 6,
    STATEFLAG_DAMBLUE = 7,
    STATEFLAG_DAMRED = 8,
    STATEFLAG_ATTBLUE = 9,
    STATEFLAG_ATTRED = 10,
    STATEFLAG_CURSE = 11,
    STATEFLAG_CURABLE = 12,
    STATEFLAG_PLRSTAYDEATH = 13,
    STATEFLAG_MONSTAYDEATH = 14,
    STATEFLAG_BOSSSTAYDEATH = 15,
    STATEFLAG_DISGUISE = 16,
    STATEFLAG_RESTRICT = 17,
    STATEFLAG_BLUE = 18,
    STATEFLAG_ARMBLUE = 19,
    STATEFLAG_RFBLUE = 20,
    STATEFLAG_RCBLUE = 21,
    STATEFLAG_RLBLUE = 22,
    STATEFLAG_RPBLUE = 23,
    STATEFLAG_STAMBARBLUE = 24,
    STATEFLAG_ARMRED = 25,
    STATEFLAG_RFRED = 26,
    STATEFLAG_RCRED = 27,
    STATEFLAG_RLRED = 28,
    STATEFLAG_RPRED = 29,
    STATEFLAG_EXP = 30,
    STATEFLAG_SHATTER = 31,
    STATEFLAG_LIFE = 32,
    STATEFLAG_UDEAD = 33,
    STATEFLAG_GREEN = 34,
    STATEFLAG_NOOVERLAYS = 35,
    STATEFLAG_NOCLEAR = 36,
    STATEFLAG_BOSSINV = 37,
    STATEFLAG_MELEEONLY = 38,
    STATEFLAG_NOTONDEAD = 39,
};
static_assert(STATEFLAG_NOTONDEAD + 1 == NUM_STATE_FLAGS);

// Above this many rows the states table only warns.
constexpr int MAX_STATES = 255;

// One row of "states" (60 bytes, the compiled file format). The state number
// is the row index. Lookup fields hold -1 when the cell named nothing known.
struct SSTATESTATS
{
    uint16_t wState;        // 0   "state": own index, key of hStateStatsLink
    int16_t nOverlay[4];    // 2   "overlay1".."overlay4"
    int16_t nCastOverlay;   // 10  "castoverlay"
    int16_t nRemOverlay;    // 12  "removerlay"
    int16_t nPgsvOverlay;   // 14  "pgsvoverlay"
    uint32_t dwFlags[2];    // 16  the 40 flag bits (STATEFLAG)
    int16_t nStat;          // 24  "stat" (itemstatcost)
    int16_t nSetFunc;       // 26  "setfunc"
    int16_t nRemFunc;       // 28  "remfunc"
    int16_t nGroup;         // 30  "group"
    uint8_t nColorPri;      // 32  "colorpri"
    uint8_t nColorShift;    // 33  "colorshift"
    uint8_t nLightR;        // 34  "light-r"
    uint8_t nLightG;        // 35  "light-g"
    uint8_t nLightB;        // 36  "light-b"
    uint8_t nPad37;         // 37
    int16_t nOnSound;       // 38  "onsound"
    int16_t nOffSound;      // 40  "offsound"
    int16_t nItemType;      // 42  "itemtype" (-1 for none)
    int8_t nItemTrans;      // 44  "itemtrans" ("colors", -1 for none)
    uint8_t nGfxType;       // 45  "gfxtype": 1 a monster's look, 2 a player's look
    int16_t nGfxClass;      // 46  "gfxclass"
    int16_t nCltEvent;      // 48  "cltevent"
    int16_t nCltEventFunc;  // 50  "clteventfunc"
    int16_t nCltActiveFunc; // 52  "cltactivefunc"
    int16_t nSrvActiveFunc; // 54  "srvactivefunc"
    int16_t nSkill;         // 56  "skill"
    int16_t nMissile;       // 58  "missile"
};
static_assert(sizeof(SSTATESTATS) == 60);
static_assert(offsetof(SSTATESTATS, wState) == 0);
static_assert(offsetof(SSTATESTATS, nOverlay) == 2);
static_assert(offsetof(SSTATESTATS, nCastOverlay) == 10);
static_assert(offsetof(SSTATESTATS, nRemOverlay) == 12);
static_assert(offsetof(SSTATESTATS, nPgsvOverlay) == 14);
static_assert(offsetof(SSTATESTATS, dwFlags) == 16);
static_assert(offsetof(SSTATESTATS, nStat) == 24);
static_assert(offsetof(SSTATESTATS, nSetFunc) == 26);
static_assert(offsetof(SSTATESTATS, nRemFunc) == 28);
static_assert(offsetof(SSTATESTATS, nGroup) == 30);
static_assert(offsetof(SSTATESTATS, nColorPri) == 32);
static_assert(offsetof(SSTATESTATS, nColorShift) == 33);
static_assert(offsetof(SSTATESTATS, nLightR) == 34);
static_assert(offsetof(SSTATESTATS, nLightG) == 35);
static_assert(offsetof(SSTATESTATS, nLightB) == 36);
static_assert(offsetof(SSTATESTATS, nOnSound) == 38);
static_assert(offsetof(SSTATESTATS, nOffSound) == 40);
static_assert(offsetof(SSTATESTATS, nItemType) == 42);
static_assert(offsetof(SSTATESTATS, nItemTrans) == 44);
static_assert(offsetof(SSTATESTATS, nGfxType) == 45);
static_assert(offsetof(SSTATESTATS, nGfxClass) == 46);
static_assert(offsetof(SSTATESTATS, nCltEvent) == 48);
static_assert(offsetof(SSTATESTATS, nCltEventFunc) == 50);
static_assert(offsetof(SSTATESTATS, nCltActiveFunc) == 52);
static_assert(offsetof(SSTATESTATS, nSrvActiveFunc) == 54);
static_assert(offsetof(SSTATESTATS, nSkill) == 56);
static_assert(offsetof(SSTATESTATS, nMissile) == 58);

// Flag bits of a pettype row (bit array at offset 4).
enum PETTYPEFLAG : int32_t
{
    PETTYPEFLAG_WARP = 0,
    PETTYPEFLAG_RANGE = 1,
    PETTYPEFLAG_PARTYSEND = 2,
    PETTYPEFLAG_UNSUMMON = 3,
    PETTYPEFLAG_AUTOMAP = 4,
    PETTYPEFLAG_DRAWHP = 5,
};

// The pet type count never exceeds this; from this many rows on the table warns.
constexpr int MAX_PET_TYPES = 256;
constexpr int PET_TYPE_ICON_SIZE = 32;
constexpr int PET_TYPE_MONSTER_CLASSES = 4;
constexpr int PET_TYPE_MAX_SKILLS = 15;

// One row of "pettype" (224 bytes, the compiled file format). The pet type
// number is the row index; the skill count and list are filled by the skills
// loader.
struct SPETTYPESTATS
{
    uint32_t dwPetType;                        // 0   "pet type": own index
    uint32_t dwFlags;                          // 4   PETTYPEFLAG bits
    int16_t nGroup;                            // 8   "group"
    int16_t nBaseMax;                          // 10  "basemax"
    uint16_t wName;                            // 12  "name" (string id)
    uint8_t nIconType;                         // 14  "icontype"
    char szBaseIcon[PET_TYPE_ICON_SIZE];       // 15  "baseicon"
    char szMIcon[4][PET_TYPE_ICON_SIZE];       // 47  "micon1".."micon4"
    uint8_t nPad175[3];                        // 175
    int16_t nMClass[PET_TYPE_MONSTER_CLASSES]; // 178 "mclass1".."mclass4"
    uint8_t nPad186[2];                        // 186
    int32_t nSkillCount;                       // 188
    uint16_t wSkills[PET_TYPE_MAX_SKILLS];     // 192
    uint8_t nPad222[2];                        // 222
};
static_assert(sizeof(SPETTYPESTATS) == 224);
static_assert(offsetof(SPETTYPESTATS, dwPetType) == 0);
static_assert(offsetof(SPETTYPESTATS, dwFlags) == 4);
static_assert(offsetof(SPETTYPESTATS, nGroup) == 8);
static_assert(offsetof(SPETTYPESTATS, nBaseMax) == 10);
static_assert(offsetof(SPETTYPESTATS, wName) == 12);
static_assert(offsetof(SPETTYPESTATS, nIconType) == 14);
static_assert(offsetof(SPETTYPESTATS, szBaseIcon) == 15);
static_assert(offsetof(SPETTYPESTATS, szMIcon) == 47);
static_assert(offsetof(SPETTYPESTATS, szMIcon) + 1 * PET_TYPE_ICON_SIZE == 79);
static_assert(offsetof(SPETTYPESTATS, szMIcon) + 2 * PET_TYPE_ICON_SIZE == 111);
static_assert(offsetof(SPETTYPESTATS, szMIcon) + 3 * PET_TYPE_ICON_SIZE == 143);
static_assert(offsetof(SPETTYPESTATS, nMClass) == 178);
static_assert(offsetof(SPETTYPESTATS, nSkillCount) == 188);
static_assert(offsetof(SPETTYPESTATS, wSkills) == 192);

// Step 10 of load-all: the states rows, the 40 flag masks and the five state
// lists (needs itemtypes, itemstatcost, missiles, overlay, sounds, "colors",
// "events" and the skill key list while translating).
void DataTablesLoadStates(void* pArchive);
// Frees the masks, the lists, the rows and the link table, clearing the
// pointers.
void DataTablesFreeStates();

// Step 5 of load-all: the pet types (before the skills, which fill their
// skill lists).
void DataTablesLoadPetTypes(void* pArchive);
// The pettype rows and link table, as free-all releases them (the fields are
// left as they are).
void DataTablesFreePetTypes();

// A states row, or null for a number outside the table.
const SSTATESTATS* DataTablesGetStateStats(int nState);
// Whether the state has the flag (through the flag masks); 0 for a state or
// flag outside the table.
int DataTablesTestStateFlag(int nState, int nFlag);
// A pettype row, or null for a number outside the table.
const SPETTYPESTATS* DataTablesGetPetTypeStats(int nPetType);
