#pragma once
// What the player code offers the rest of the server: the player class
// handler of the event wheel, the client-command dispatcher, player units,
// the character save, what a client is told about a player, pets, the party
// screen and trade gold.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SSKILL;

// The number of player modes (their names are in RowIds.h); 7, 8, 10 to 16
// and 18 are the modes of skills.
constexpr int32_t NUM_PLAYERMODES = 20;

// TRUE when the player may start eMode now. Never while it is uninterruptible
// (state 54), dying or dead; with bCheck FALSE nothing more is asked.
BOOL PlayerModeMayStart(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, BOOL bCheck, SSKILL* hSkill);

// After a skill that used up a thrown or stacked weapon: refills or replaces
// the hand items and selects the left and right skills again.
void PlayerModeRestoreWeapons(SGAMEDATA* ptGame, HUNIT hPlayer);
// The start step of skills that need nothing at their start: always 1.
int32_t PlayerModeReturnTrue(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel);
// Marks the worn weapons whose durability ran out as broken.
void PlayerModeCheckBrokenItems(SGAMEDATA* ptGame, HUNIT hPlayer);

// Dying and lying dead: the starts of modes 0 and 17.
void PlayerDeathStartDying(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, HUNIT hKiller);
void PlayerDeathStartDead(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eMode, int32_t nX, int32_t nY);
// The end of the dying mode: the corpse is left and the player lies dead.
void PlayerDeathAfterDying(SGAMEDATA* ptGame, HUNIT hPlayer);
// A corpse holding the player's worn items, cursor item and part of the lost
// experience at (x, y), or NULL when the player has 16 already (everything
// then drops to the floor). Gold falls as a pile at the corpse.
HUNIT PlayerModeCreateCorpse(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY, HROOM hRoom);
// Tells every client of the game who died and by whose hand (0x5A).
void PlayerMsgSendDeathNotice(SGAMEDATA* ptGame, HUNIT hKiller, HUNIT hVictim);
// One player asks another to trade.
void PlayerTradeRequest(SGAMEDATA* ptGame, HUNIT hRequester, HUNIT hTarget);

// What a player's interaction with a unit names besides its type.
struct SPLAYERINTERACT
{
    uint32_t dwUnitId;
    BOOL bFlag; // the item goes to the cursor
    SGAMEDATA* ptGame;
};
// Interacts with the unit now when near enough, else runs to it: 0 done or
// started, 1 missing or too far, 3 a cheat.
int32_t PlayerMsgInteract(HUNIT hPlayer, int32_t eUnitType, SPLAYERINTERACT* ptInteract);

// The player class handler of the event wheel: runs event kind 0..14 of a
// player that has no callback of its own.
void PlayerDoEvent(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eKind, int32_t nData, int32_t nValue);

// Text (at most 255 characters of a 256-byte buffer) to every client of the
// game as server command 0x26: a line without sender (for quests) and a
// notice (for the host); nValue goes out as byte 8.
void PlayerMsgBroadcastText(SGAMEDATA* ptGame, const char* szText, int32_t nValue);
void PlayerMsgBroadcastNotice(SGAMEDATA* ptGame, const char* szText, int32_t nValue);
// A prepared 40-byte system message (0x5A) to every client of the game;
// nothing is sent when its name (+8) does not end within 16 bytes.
void PlayerMsgSendEventToAll(SGAMEDATA* ptGame, const uint8_t* pbMessage);

// The client-command chart: 0 done, 1 ignored, 2 refused, 3 malformed or
// cheating. The message stays the caller's.
int32_t PlayerMsgDispatch(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);

// Player units: made, placed in the neutral mode after a move, their town
// portal removed, freed with everything they own, and all freed with a game.
void PlayerInitUnit(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwUnitId);
void PlayerEnterNeutral(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY);
void PlayerRemovePortal(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlayerFreeUnit(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlayerFreeAll(SGAMEDATA* ptGame);

// The character save: loading a joining character (0 or a join error, the
// unit through phPlayer, NULL on failure; bHasSave: the client or host sent
// a save), saving one (1 when handled; 0 for no player, or on the host path
// with saving off or the character unchanged) and the change-detection CRC
// of a save buffer.
int32_t PLAYERSAVELoadPlayer(SGAMEDATA* ptGame, SCLIENT* ptClient, const char* szName, BOOL bHasSave,
                             HUNIT* phPlayer);
int32_t PLAYERSAVESavePlayer(SGAMEDATA* ptGame, HUNIT hPlayer, const char* szName, int32_t nOption);
uint32_t PLAYERSAVEChecksum(const void* pData, int32_t nSize);
// Exports: save a player now, and the saving switch (1 at start; 0 keeps
// saves from the host and from files).
int32_t PLAYERSAVESaveNow(SGAMEDATA* ptGame, HUNIT hPlayer, const char* szName);
void PLAYERSAVESetSavingEnabled(int32_t nEnabled);
BOOL PLAYERSAVEIsSavingEnabled();

// A new character's class start stats (nStartLevel 0..4 picks level 1, 15,
// 20, 26 or 32) and its start items.
void PlayerSetClassStartStats(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nStartLevel);
void PlayerGiveStartItems(SGAMEDATA* ptGame, HUNIT hPlayer);

// What a client is told about a player: its public stats, its current mode,
// its items and its changed state.
void PlayerMsgSendStatList(HUNIT hPlayer, SCLIENT* ptClient);
void PlayerMsgSendMode(SGAMEDATA* ptGame, HUNIT hUnit, SCLIENT* ptClient);
void PlayerSendItems(HUNIT hPlayer, SCLIENT* ptClient);
void PlayerSendUnitState(SGAMEDATA* ptGame, HUNIT hUnit, SCLIENT* ptClient, BOOL bSkipItems);

// Starts player mode eMode toward the point (nX, nY), or toward the unit
// (eTargetType, dwTargetId), with hSkill as the skill in use when it is not
// NULL. The current mode may refuse the change; bNoCheck skips the skill's
// checks (never the rules on leaving the current mode). A gone target is
// logged and changes nothing.
void StartModeXY(SGAMEDATA* ptGame, HUNIT hPlayer, SSKILL* hSkill, int32_t eMode, int32_t nX, int32_t nY,
                 BOOL bNoCheck);
void StartModeID(SGAMEDATA* ptGame, HUNIT hPlayer, SSKILL* hSkill, int32_t eMode, int32_t eTargetType,
                 uint32_t dwTargetId, BOOL bNoCheck);

// The party screen: commands 0..PARTY_SCREEN_COMMANDS - 1 of a player toward
// another player of the game (0, or 3 for a refused declaration of
// hostility); the notice a client gets about a player; and the relation
// values between a player who left his party and every other player, sent
// both ways.
constexpr int32_t PARTY_SCREEN_COMMANDS = 10;
int32_t PartyScreenDispatch(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t eCommand, uint32_t dwOtherId,
                            int32_t nValue);
void PartyScreenNotify(SCLIENT* ptClient, uint32_t dwUnitId, uint8_t bCode);
void PartyScreenRefreshRelations(SGAMEDATA* ptGame, HUNIT hPlayer);
// Party notice codes: what the player named in the notice did.
constexpr uint8_t PARTY_NOTICE_LOOT = 1;
constexpr uint8_t PARTY_NOTICE_LOOT_ALT = 2;
constexpr uint8_t PARTY_NOTICE_HOSTILE = 3;
constexpr uint8_t PARTY_NOTICE_PEACE = 4;
constexpr uint8_t PARTY_NOTICE_INVITED = 5;
constexpr uint8_t PARTY_NOTICE_INVITE_WITHDRAWN = 6;
constexpr uint8_t PARTY_NOTICE_JOINED_YOURS = 7;
constexpr uint8_t PARTY_NOTICE_YOU_JOINED = 8;
constexpr uint8_t PARTY_NOTICE_LEFT = 9;
constexpr uint8_t PARTY_NOTICE_NO_LOOT = 10;
constexpr uint8_t PARTY_NOTICE_NO_LOOT_ALT = 11;

// Warps the player to a level: level 0 is the town of his act, a level of
// his act gets a town portal next to him, any other level is an act change.
void PlayerWarpToLevel(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nLevel, int32_t nTarget);
// Spends one unspent stat point on stat 0..3: TRUE when one was spent.
BOOL PlayerSpendStatPoint(HUNIT hPlayer, int32_t nStat);
// A trade, stash or cube command of a player: 0 done or ignored, 1 no
// player, 3 malformed.
int32_t PlayerTradeCommand(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nCommand, uint32_t dwValue);
// A trade notice (0x5A with the code and a name, null for none) to the
// player's client.
void PlayerTradeSendNotice(HUNIT hPlayer, int32_t nCode, const char* szName);

// Adds to a gold stat (14 carried, 15 stash), clamped to 0 and to the
// player's limit of that stat (a purse above it keeps its gold). Carried
// gold that arrives during a trade stays when the trade rolls back.
void PlayerTradeAddGold(HUNIT hPlayer, int32_t nGoldStat, int32_t nAmount);

// Gold and death: the guarded setter of the gold stats (14 carried, 15
// stash; a negative value stores 0, a player's value above its limit stores
// 0), a gold pile dropped at the player (FALSE for a wrong unit id or an
// amount it may not drop; TRUE also when no pile could be placed, and then
// the player keeps its gold), and the gold and experience a death costs.
void PlayerSetGoldStat(HUNIT hUnit, int32_t nStat, int32_t nValue);
BOOL PlayerDropGold(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwUnitId, int32_t nAmount);
void PlayerDeathGoldLoss(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hKiller);

// The weapon whose stats count for the player's skill in use: the hand
// weapon, or for a player holding a weapon in each hand the hand the skill's
// `weapsel` names (1 the other hand, 2 the wielded hand unless it holds no
// weapon or the skill prefers the other, 3 the hands in turn by sequence
// frame, 4 none); a disabled weapon gives the hand weapon. Around an attack
// roll the switch turns on the stats of that weapon alone (a nonzero
// nWeaponSwitch first turns off both hands'), and the activate with a
// nonzero nWeaponSwitch turns the wielded weapon back on and the other
// hand's off.
HUNIT PlayerGetActiveWeapon(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlayerSwitchActiveWeapon(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nWeaponSwitch);
void PlayerActivateWeapon(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nWeaponSwitch);

// The pets of a player: one list per pet kind (a row of the pet type
// table), each with its maximum. Kind 7 is the hireling, kept as a dead
// record when it dies; kind 3 the golem.
constexpr int32_t PLAYER_PET_HIRELING = 7;
constexpr int32_t PLAYER_PET_GOLEM = 3;

// The data a pet carries: for a hireling its seed, name string id and the
// hireling table's id; 0 for other pets.
struct SPETRECORD
{
    uint32_t dwSeed;
    uint32_t dwNameId;
    int32_t nHirelingId;
};

// The lists made with the player (every maximum from the pet types) and
// freed with it (hirelings freed, other pets killed).
void PlayerPetsInit(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlayerPetsFree(SGAMEDATA* ptGame, HUNIT hPlayer);
// The owner died: every pet dies, the hireling stays as a dead record.
void PlayerPetsRemoveAll(SGAMEDATA* ptGame, HUNIT hPlayer);
// The maximum of a kind (kind 1 takes only 1); the oldest pets above it die
// (never the hireling). The maxima from the player's skills, else the pet
// types' base maxima.
void PlayerPetsSetMax(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nKind, int32_t nMax);
void PlayerPetsUpdateMax(SGAMEDATA* ptGame, HUNIT hPlayer);
// A summoned pet joins its kind (other kinds of its group die first) under
// the maximum; a pet with data (the hireling) joins its kind. A full list
// loses its oldest pet; a kind that allows none kills the new pet.
void PlayerPetsAddSummon(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet, int32_t nKind, int32_t nMax);
void PlayerPetsAdd(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet, int32_t nKind, const SPETRECORD& tData);
void PlayerPetsSetData(HUNIT hPlayer, int32_t nKind, uint32_t dwPetId, const SPETRECORD& tData);
// A pet leaves its list (bKill: and dies); a pet died; a pet whose room is
// released (TRUE when it stays listed: the hireling); a dead record lives
// again (FALSE when not listed).
void PlayerPetsRemovePet(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwPetId, BOOL bKill);
void PlayerPetsOnPetDeath(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet);
BOOL PlayerPetsDetachPet(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hPet);
BOOL PlayerPetsOnPetRevive(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet);
// The kind listing a pet (0 for none), its data (NULL for none), the first
// pet of a kind (bAny: also a dead record; NULL when none or its unit is
// gone) and the number of listed pets.
int32_t PlayerPetsGetPetType(HUNIT hPlayer, uint32_t dwPetId);
SPETRECORD* PlayerPetsGetPetRecord(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwPetId);
HUNIT PlayerPetsGetFirstOfType(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nKind, BOOL bAny);
HUNIT PlayerPetGetFirstOfType(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nKind, BOOL bAny);
int32_t PlayerPetsCount(HUNIT hPlayer);
// After the owner was moved: warping kinds follow, ranged kinds further than
// 40 subtiles die, the rest die.
void PlayerPetsFollowOwner(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nX, int32_t nY);
// Every 30 frames: gone or dead summons leave their lists, and the owner
// hears of the pets its party screen shows.
void PlayerPetsRefresh(SGAMEDATA* ptGame, HUNIT hPlayer);
// Tells one client about all of a player's pets.
void PlayerPetsSendList(SCLIENT* ptClient, HUNIT hPlayer);

// What a player gains with a new level (stat points, skills, life).
void PlayerApplyLevelUp(SGAMEDATA* ptGame, HUNIT hPlayer);

// A player's NPC intro record of one difficulty: the NPCs that introduced
// themselves, and those with news about a quest; 64 bits each.
constexpr uint32_t PLAYER_INTRO_BYTES = 8;
struct SBITBUFFER;
struct SPLAYERINTRO
{
    SBITBUFFER* ptIntroduced;
    SBITBUFFER* ptQuestFlags;
};
SPLAYERINTRO* PlayerIntroAlloc(SGAMEDATA* ptGame);
void PlayerIntroFree(SGAMEDATA* ptGame, SPLAYERINTRO* ptIntro);
// The introduction bit of the NPC class in the game's difficulty.
void PlayerIntroSet(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nNpcClass);
BOOL PlayerIntroTest(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nNpcClass);
// The quest bit of the NPC class, in a given record or the game's difficulty.
void PlayerIntroSetQuestFlag(SPLAYERINTRO* ptIntro, int32_t nNpcClass);
BOOL PlayerIntroTestQuestFlag(SPLAYERINTRO* ptIntro, int32_t nNpcClass);
void PlayerIntroClearQuestFlag(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nNpcClass);
// The two sets as their 8 bytes, for the character save.
void PlayerIntroGetBitsA(const SPLAYERINTRO* ptIntro, uint8_t* pbOut);
void PlayerIntroGetBitsB(const SPLAYERINTRO* ptIntro, uint8_t* pbOut);
void PlayerIntroSetBitsA(SPLAYERINTRO* ptIntro, const uint8_t* pbBits);
void PlayerIntroSetBitsB(SPLAYERINTRO* ptIntro, const uint8_t* pbBits);

// The own-vitals update of a player's client: 1 when something was sent.
int32_t PlayerMsgSendLife(HUNIT hPlayer, HUNIT hReceiver, BOOL bForce);
// One stat of hUnit to the receiver's client: its own stat, or another
// unit's. Nothing goes to a receiver without a client.
void PlayerMsgSendStat(HUNIT hUnit, int32_t nStat, int32_t nValue, HUNIT hReceiver);

// Busy players may not move items or start interactions.
BOOL PlayerIsBusy(HUNIT hPlayer);
void PlayerClearBusy(HUNIT hPlayer);
// Whether the player may move the item (null: any item) now: not while busy
// outside an interaction, and by the partner's rules inside one.
BOOL PlayerCheckItemAccess(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
// Ends the player's interaction on request (the client is told), or when
// the player dies (nobody is told).
void PlayerEndInteraction(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlayerAbortInteraction(SGAMEDATA* ptGame, HUNIT hPlayer);
// The player's town portal object.
void PlayerSetPortalId(HUNIT hPlayer, uint32_t dwObjectId);
uint32_t PlayerGetPortalId(HUNIT hPlayer);
// Stores a skill hotkey in the player's client; FALSE without one.
BOOL PlayerSetSkillHotkey(HUNIT hPlayer, int32_t nHotkey, int32_t nSkill, int32_t nSide,
                          uint32_t dwOwnerItemId);
// The host's minimum player count (0..8; other values are ignored), and the
// live players of a game, raised to that minimum in game types 1 to 3.
void PlayerSetMinPlayerCount(int32_t nCount);
int32_t PlayerCountInGame(SGAMEDATA* ptGame);

// Puts a saved corpse back at a free spot near the point (moved there) as a
// dead body, and tells every live player whose corpse it is.
struct SCOLLISIONPOINT;
void PlayerPlaceCorpse(SGAMEDATA* ptGame, HROOM hRoom, uint32_t dwCorpseId, SCOLLISIONPOINT* ptPoint);
// TRUE when the player is hostile to any live player of the game.
BOOL PlayerIsHostileToAnyone(SGAMEDATA* ptGame, HUNIT hUnit);

// Trade: a running trade cancelled on request, ended because a player
// leaves or dies, and a box item closed.
void PlayerTradeCancel(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlayerTradeEnd(SGAMEDATA* ptGame, HUNIT hPlayer);
void PlayerTradeCloseBox(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hBox);

// Player event kinds (the wheel's data is the event's own); kinds run
// through a table of PLAYER_EVENT_KINDS slots.
constexpr int32_t PLAYER_EVENT_KINDS = 15;
constexpr int32_t PLAYER_EVENT_MODE_FRAME = 0;
constexpr int32_t PLAYER_EVENT_MODE_END = 1;
constexpr int32_t PLAYER_EVENT_REGENERATE = 3;
constexpr int32_t PLAYER_EVENT_OVERHEAD = 6;
constexpr int32_t PLAYER_EVENT_PARTY = 11;
constexpr int32_t PLAYER_EVENT_TRADE = 13;

// Runs the current mode's frame function with a frame event's data and
// value; PLAYER_MODE_ENDED when the mode is over.
constexpr int32_t PLAYER_MODE_ENDED = 2;
int32_t PlayerModeDoFrame(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nData, int32_t nValue);
// The trade state timer (player event 13).
void PlayerTradeUpdate(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nData, int32_t nValue);

// Trade hooks of the item moves: whether the player trades, and an item that
// entered or left the player's own trade page.
BOOL PlayerTradeIsActive(HUNIT hPlayer);
void PlayerTradeOfferItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
void PlayerTradeWithdrawItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
// Whether the player may move the item now (a move during a trade resets
// both accepts), and whether body items may move (not with a belt while
// trading).
BOOL PlayerTradeCheckItemMove(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
BOOL PlayerTradeMayMoveBodyItem(SGAMEDATA* ptGame, HUNIT hPlayer);
// Operate function of the stash object: the player opens it (1 when opened).
struct SOBJECTPARAM;
int32_t PlayerTradeOpenStash(SOBJECTPARAM* ptParam);
// A leaving player: its trade ends with both players' items back, and its
// trade record is freed.
void PlayerTradeFreeUnit(SGAMEDATA* ptGame, HUNIT hPlayer);

// Calls pfnVisit for every live listed pet of the player (the visit may
// remove pets).
using PFNPETVISIT = void (*)(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hPet, void* pData);
void PlayerPetsIterate(SGAMEDATA* ptGame, HUNIT hPlayer, PFNPETVISIT pfnVisit, void* pData);
