#pragma once
// Relations between the players of a game: each player's list of records
// about other players (the party-screen switches, hostility, the party
// invitation value and a tick), and the packets that tell clients of them.
// Relations are one-directional; no player has a record about himself.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;

// Relation flags: the switches of party-screen commands 1, 2 and 3, and
// hostility.
constexpr uint32_t RELATIONFLAG_SWITCH1 = 0x1;
constexpr uint32_t RELATIONFLAG_SWITCH2 = 0x2;
constexpr uint32_t RELATIONFLAG_SWITCH3 = 0x4;
constexpr uint32_t RELATIONFLAG_HOSTILE = 0x8;

// Relation values.
constexpr uint32_t RELATION_NONE = 0;
constexpr uint32_t RELATION_INPARTY = 1;   // the other player is in a party
constexpr uint32_t RELATION_INVITEDBY = 2; // an invitation received from the other
constexpr uint32_t RELATION_INVITING = 4;  // an invitation sent to the other

// One player's relation toward another, from the game pool.
struct SRELATION
{
    uint32_t dwOtherId; // the other player's unit id
    uint32_t dwFlags;   // RELATIONFLAG_*, sent as 16 bits
    uint32_t dwTick;    // kept by the party screen
    uint32_t dwValue;   // RELATION_*, read as 16 bits, sent as 8
    SRELATION* ptNext;
};

// Gives hPlayer a record about hOther unless he has one (never about
// himself, nor between corpses).
void PlayerListEnsureRelation(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther);
// Sets or clears the mask and tells every live player the flags; FALSE
// without a record.
BOOL PlayerListSetRelationFlag(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther, uint32_t dwMask, BOOL bSet);
// The flags AND the mask, the flags: 0 without a record.
uint32_t PlayerListGetRelation(HUNIT hPlayer, HUNIT hOther, uint32_t dwMask);
uint32_t PlayerListGetRelationFlags(HUNIT hPlayer, HUNIT hOther);
void PlayerListSetRelationValue(HUNIT hPlayer, HUNIT hOther, uint32_t dwValue);
// 1 about oneself, 0 without a record.
uint32_t PlayerListGetRelationValue(HUNIT hPlayer, HUNIT hOther);
// The value to hPlayer's client (0x8B).
void PlayerListSendRelation(HUNIT hPlayer, HUNIT hOther);
// The flags to every live player (0x8C).
void PlayerListBroadcastRelation(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hOther);
// Pending invitations received become 1 or 0 again, by the other's party.
void PlayerListSendPartyRelations(SGAMEDATA* ptGame, HUNIT hPlayer);
// Introduces a player who entered the game to every live player, and them to him.
void PlayerListAnnouncePlayer(SGAMEDATA* ptGame, HUNIT hPlayer);
// Every other live player's record about hPlayer goes, and hPlayer's list.
void PlayerListFree(SGAMEDATA* ptGame, HUNIT hPlayer);
// With hOther null the player's last relation change tick.
uint32_t PlayerListGetRelationTick(HUNIT hPlayer, HUNIT hOther);
// Stores the tick in the record and stamps the player's last change.
void PlayerListSetRelationTick(HUNIT hPlayer, HUNIT hOther, uint32_t dwTick);
