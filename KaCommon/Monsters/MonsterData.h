#pragma once
// The per-type data of a monster unit. The rules library allocates it
// zero-filled together with the unit (UnitAllocRecord) and reads its
// components and name; the game server fills and keeps the rest.
#include <cstdint>

struct SMONSTERSTATS;
struct SAICONTROL;
struct SMONMODEINFO;
struct SMONSTERINTERACT;
struct Unicode;

constexpr int NUM_COMPONENTS = 16;
constexpr int NUM_MONSTER_MODIFIERS = 9;

struct SMONSTERDATA
{
    const SMONSTERSTATS* ptMonsterStats;          // the monstats row of the class; null outside the table
    uint8_t abComponents[NUM_COMPONENTS];         // appearance variant of each component (HD .. S8)
    uint16_t wNameSeed;                           // seed of a boss's generated name
    uint16_t wFlags;                              // monster flags word
    uint32_t dwTimerValue;                        // used by modifier code
    uint8_t abModifierIds[NUM_MONSTER_MODIFIERS]; // monumod rows, 0 = empty slot
    uint16_t wSuperUniqueId;                      // superuniques row, 0xFFFF for none
    SAICONTROL* ptAi;
    SMONMODEINFO* ptModeInfo;
    SMONSTERINTERACT** pptInteractList; // head cell of the players talking to it
    int32_t nAiCommandArg;
    int32_t nAiCommand;   // pending AI command, 0 = none
    void* pUpdateRecords; // per-client update records of the server packet code
    // The logical region the monster was placed in, by level and region id
    // (0: none), so that it never outlives the region's room.
    int32_t nSpawnLevelId;
    int32_t nSpawnRegionId;
    int32_t nLastMode;
    int32_t nRegionIndex; // level id whose monster region counts it
    uint16_t wFlags2;
    Unicode* pwszName; // 0-terminated name text in a general-heap block, or null
    // What the owner's client was last told of the monster's life (0x7F).
    uint32_t dwLastLifePercent;
    int32_t nLifeSmallChanges;
    // The id of the one summon of its kind the monster may have (game server).
    uint32_t dwExclusiveSummonId;
};
