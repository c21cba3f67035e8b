#pragma once
// Parties of a game: the party system with its parties and members, party
// ids, joining and leaving, walks over the members and the sharing of
// picked-up gold.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;

// A party id that stands for no party, here and on the wire.
constexpr uint16_t PARTY_NONE = 0xFFFF;
// Ids 0, 1 and 2 are never handed out.
constexpr uint16_t PARTY_FIRST_ID = 3;

// One member: a player's unit id.
struct SPARTYNODE
{
    uint32_t dwUnitId;
    SPARTYNODE* ptNext;
};

struct SPARTY
{
    uint16_t wPartyId; // PARTY_FIRST_ID .. 0xFFFF
    uint16_t wSpare;
    SPARTYNODE* ptMembers; // newest first
    SPARTY* ptNext;
};

// The game's parties (SGAMEDATA::hParty).
struct SPARTYSYSTEM
{
    uint16_t wNextPartyId; // where the search for a new id starts
    uint16_t wSpare;
    SPARTY* ptParties; // newest first
};

// Called for one member of a party.
using PFNPARTYMEMBER = void (*)(SGAMEDATA* ptGame, HUNIT hMember, void* pData);

// Created with the game, freed with it (members, parties, the system).
void PartySystemCreate(SGAMEDATA* ptGame);
void PartySystemFree(SGAMEDATA* ptGame);

// A new, empty party at the head of the list; its id.
uint16_t PartyCreateParty(SGAMEDATA* ptGame);
// Adds the player (once) and makes him and every member friendly both ways.
int32_t PartyAddMember(SGAMEDATA* ptGame, uint16_t wPartyId, HUNIT hPlayer);
// Takes the player out of his party; a party left with one member or none
// is dissolved.
void PartyRemoveMember(SGAMEDATA* ptGame, HUNIT hPlayer);
// The player's party id, PARTY_NONE for none.
uint16_t PartyGetPartyId(SGAMEDATA* ptGame, HUNIT hPlayer);

// Every member of the party that is in the game.
void PartyForEachMember(SGAMEDATA* ptGame, uint16_t wPartyId, PFNPARTYMEMBER pfn, void* pData);
// The player's party members in the player's level (himself included); the
// player alone when he stands in no room or is in no party.
void PartyIterateMembersInLevel(SGAMEDATA* ptGame, HUNIT hPlayer, PFNPARTYMEMBER pfn, void* pData);
// The living members that PartyIterateMembersInLevel visits.
int32_t PartyCountMembersInLevel(SGAMEDATA* ptGame, HUNIT hPlayer);
// Shares gold the player picked up with the living members in his level;
// answers the gold that fitted in no purse.
int32_t PartyShareGold(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAmount);
// The player's client is told about every other member of his party.
void PartySendMemberUpdates(SGAMEDATA* ptGame, HUNIT hPlayer);
