#pragma once
// The player info of a player unit: its name, its quest records and waypoint
// histories per difficulty, its portal-level mask, the left and right skills
// remembered around a weapon switch, the switch weapon and the pending
// interaction.
//
// Null handles: these take a player unit that exists and assert "ptUnit" (the
// checked reader also its player info); the setters of the switch weapon and
// the pending interaction do nothing for a unit without player info.
#include <cstdint>

#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/Waypoint/Waypoint.h"

constexpr int PLAYER_NAME_SIZE = 16; // 15 characters and the terminator
constexpr int NUM_PLAYER_DIFFICULTIES = 3;
// Owner id of a skill of the player's own (not granted by an item).
constexpr uint32_t PLAYER_OWN_SKILL = 0xFFFFFFFF;

// A remembered skill: its id and the unit id of the item granting it.
struct SPLAYERSKILLSLOT
{
    int32_t nSkillId;
    uint32_t dwOwnerId; // PLAYER_OWN_SKILL for the player's own skill
};

struct SARENAUNIT;
struct SRELATION;
struct SPLAYERINTRO;

// What the game server last told this player's client about one party
// member: from the player's pool, chained through ptNext.
struct SPARTYUPDATE
{
    SPARTYUPDATE* ptNext;
    uint32_t dwUnitId;
    uint32_t dwLifePercent;
    int32_t nLevelId;
    int32_t nSmallChanges;
};

// From the player's pool, zero-filled when created.
constexpr int PLAYER_WARP_RING_SIZE = 20;

// A warp target in subtiles.
struct SPLAYERWARPPOINT
{
    int32_t nX;
    int32_t nY;
};

struct SPLAYERPETS;
struct STRADERECORD;

struct SPLAYERINFO
{
    char szName[PLAYER_NAME_SIZE];
    SQUESTRECORD* ptQuestRecord[NUM_PLAYER_DIFFICULTIES];
    SWAYPOINTHISTORY* ptWaypointHistory[NUM_PLAYER_DIFFICULTIES];
    uint32_t dwPortalLevelMask; // bit k: entry k of the portal-level list
    int32_t bBusy;              // kept by the game server
    SPLAYERSKILLSLOT tStoredRight;
    SPLAYERSKILLSLOT tStoredLeft;
    SPLAYERSKILLSLOT tSwitchRight; // the skills of the other weapon set
    SPLAYERSKILLSLOT tSwitchLeft;
    uint32_t dwSwitchWeaponId;  // 0 none, -1 after a switch skill was taken
    int32_t nSwitchWeaponExtra; // the game server's companion value
    int32_t bPendingInteract;   // 1 while an interaction is pending
    int32_t nPendingAction;     // a skill id, or the game server's negative code
    int32_t nPendingTargetType;
    uint32_t dwPendingTargetId;
    SARENAUNIT* ptArenaUnit;      // the player's score, kept by the game server
    SPARTYUPDATE* ptPartyUpdates; // kept by the game server; freed with the record
    SCLIENT* ptClient;            // the player's client, kept by the game server
    SRELATION* ptRelations;       // the player's relations to others, kept by the game server
    uint32_t dwLastRelationTick;
    // Kept by the game server: the frame of the last position of the
    // client's that it accepted.
    uint32_t dwLastPositionFrame;
    // Kept by the game server: the id of the one summon of its kind the
    // player may have, and the ring of the player's recent positions (warp
    // targets, and points passed while moving), with the tick of its last
    // entry, and the warp target still pending.
    uint32_t dwExclusiveSummonId;
    SPLAYERWARPPOINT tWarpRing[PLAYER_WARP_RING_SIZE];
    uint8_t bWarpRingIndex; // the entry the next position fills
    uint8_t bWarpPending;   // the pending target is set
    SPLAYERWARPPOINT tPendingWarp;
    uint32_t dwLastWarpTick; // milliseconds (GetTickCount) of the last entry
    // Kept by the game server: the NPC intro records per difficulty, the
    // player's town portal and the item waiting to be identified.
    SPLAYERINTRO* ptIntro[NUM_PLAYER_DIFFICULTIES];
    uint32_t dwPortalId;
    uint32_t dwIdentifyItemId;
    SPLAYERPETS* ptPets; // kept by the game server: the player's pet lists
    // Kept by the game server: the trade record (NULL when not trading), the
    // trade state (0..16), the tick the last trade ended and the tick of the
    // last busy or too-soon notice the player was sent (0: never).
    STRADERECORD* hTrade;
    int32_t nTradeState;
    uint32_t dwTradeTime;
    uint32_t dwNoticeTime;
    // Kept by the game server: the skill and level of the player's skill
    // mode as its clients are told them, worked out once in the send pass
    // dwModeMsgStamp of the game (0: none yet).
    uint32_t dwModeMsgStamp;
    uint16_t wModeMsgSkill;
    uint8_t bModeMsgLevel;
};

// Allocates the record with its three quest records and waypoint histories;
// the mask becomes the bit of level 1 and is answered. Asserts "ptUnit" and
// "ptUnit->uTypeData.ptPlrInfo == NULL".
uint32_t UnitAllocPlayerInfo(HUNIT hUnit);
// Frees the record and what it holds to the pool and empties the type data.
// Asserts "ptUnit" and "ptUnit->uTypeData.ptPlrInfo".
void UnitFreePlayerInfo(HPALUPOOL hPool, HUNIT hUnit);
// Copies at most 15 characters of the name (a null name reads as empty).
void UnitSetPlayerName(HUNIT hUnit, const char* szName);
// Players only (asserts): the record, null when none was allocated.
SPLAYERINFO* UnitGetPlayerInfo(HUNIT hUnit);
// The same, and the record must exist.
SPLAYERINFO* UnitGetPlayerInfoChecked(HUNIT hUnit);
void UnitSetPortalLevelMask(HUNIT hUnit, uint32_t dwMask);
uint32_t UnitGetPortalLevelMask(HUNIT hUnit);

// The skill slots: null and non-player units are ignored, and getters give
// 0 and -1 for them; a player without its record fails "ptInfo". Null
// outputs are skipped.
void UnitStoreRightSkill(HUNIT hUnit);
void UnitStoreLeftSkill(HUNIT hUnit);
void UnitStoreSwitchRightSkill(HUNIT hUnit);
void UnitStoreSwitchLeftSkill(HUNIT hUnit);
void UnitGetStoredRightSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId);
void UnitGetStoredLeftSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId);
void UnitGetSwitchRightSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId);
void UnitGetSwitchLeftSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId);
void UnitSetSwitchRightSkill(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId);
void UnitSetSwitchLeftSkill(HUNIT hUnit, int32_t nSkillId, uint32_t dwOwnerId);
// Answers the switch skill, then resets the stored skill of that hand (0,
// -1), the switch weapon id (-1) and its companion value (0).
void UnitTakeSwitchRightSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId);
void UnitTakeSwitchLeftSkill(HUNIT hUnit, int32_t* pnSkillId, uint32_t* pdwOwnerId);
// The weapon's unit id, 0 for null; the weapon must be an item.
void UnitSetSwitchWeaponId(HUNIT hUnit, HUNIT hWeapon);
uint32_t UnitGetSwitchWeaponId(HUNIT hUnit);
// Players with a record: the interaction becomes pending.
void UnitSetPendingInteract(HUNIT hUnit, int32_t nAction, int32_t nTargetType, uint32_t dwTargetId);
