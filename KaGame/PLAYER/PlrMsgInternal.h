#pragma once
// The client-command chart: one row per command number with its handler, the
// sizes the handler accepts and the mode gate of the dispatcher.
#include <array>
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SSKILL;

using PFN_PLRMSG = int32_t (*)(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);

// Which players a command reaches.
enum class PlrMsgGate : uint8_t
{
    MayStart, // players that may start a mode (not dying, dead or uninterruptible)
    None,     // every player, the dead included
    DeadOnly, // dead players only
};

// A size rule: nMin..nMax bytes; nMax of PLRMSG_ANY_SIZE takes any size from
// nMin on.
struct SPLRMSGROW
{
    PFN_PLRMSG pfnProcess;
    int32_t nMinSize;
    int32_t nMaxSize;
    PlrMsgGate eGate;
};

constexpr int32_t PLRMSG_ANY_SIZE = -1;
constexpr int32_t PLRMSG_CHART_SIZE = 102;

// The chart as the dispatcher uses it.
const std::array<SPLRMSGROW, PLRMSG_CHART_SIZE>& PlrMsgGetChart();

// true when nSize fits the row's size rule.
bool PlrMsgSizeFits(const SPLRMSGROW& tRow, int32_t nSize);
// true when nSize fits the row of the message's command (its first byte).
bool PlrMsgMessageSizeFits(const uint8_t* pbMessage, int32_t nSize);

// Movement and skill commands (1-10, 12-17, the run toggles 83 and 84 and the
// client's position report 95).
int32_t sWalkXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sWalkID(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRunXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRunID(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sLeftSkillXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sLeftSkillID(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sLeftSkillIDNoMove(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRightSkillXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRightSkillID(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRightSkillIDNoMove(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRunToggleOn(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRunToggleOff(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sUpdatePosition(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);

// A skill of the player used at a point or on a unit (bMayMove: walk toward
// a melee target first): 0 when the skill's mode was requested, 2 when
// refused; a player short of mana is told so.
int32_t PlayerMsgUseSkillAt(SGAMEDATA* ptGame, HUNIT hPlayer, SSKILL* hSkill, int32_t nX, int32_t nY);
int32_t PlayerMsgUseSkillOn(SGAMEDATA* ptGame, HUNIT hPlayer, SSKILL* hSkill, int32_t eType, uint32_t dwId,
                            BOOL bMayMove);
// The skill a player wielding a weapon in each hand swings: the basic attack
// alternates with the other hand's attack.
SSKILL* sPlayerMsgSwapAttackSkill(HUNIT hPlayer, SSKILL* hSkill);

// The hireling's items: given from the cursor, drunk or taken back (97).
int32_t sHirelingItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);

// Clicks on a unit (19, 22).
int32_t sInteractUnit(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sInteractUnitEx(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);

// Item commands (23-42, the weapon-set swap 96 and grid to belt 99).
int32_t sDropCursorItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sInsertItemGrid(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRemoveItemGrid(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sInsertItemBody(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sInsertItemBodyRmvOpp(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRemoveItemBody(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sSwapItemBody(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sDoubleSwapItemBody(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sSwapItemGrid(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sUseItemGridXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sInsertStackItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRemoveStackItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sInsertItemBelt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sRemoveItemBelt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sSwapItemBelt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sUseItemBelt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sUseItemAction(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sInsertItemSocket(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sScrollToBook(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sItemToCube(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sWeaponSwap(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sGridToBelt(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
// 0 when the player may reach the item (held, or on the ground nearby); else
// the command's answer (1, or 2 for a ground item of another act).
int32_t sPlayerMsgCheckItemAccess(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId);

// Chat and overhead text (20, 21).
int32_t sOverheadMessage(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sChatMessage(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);

// The player's own state (18, 58-60, 63-65, 72, 75-77, 79-81, 88, 93, 94).
int32_t sClearChanneling(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sAddStatPoint(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sAddSkillPoint(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sSelectSkill(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sQueueEventCode(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sResendQuests(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sReviveDeadPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sClearBusy(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sMarkUnit(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sUseItemSkill(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sClearNpcIntroFlag(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sTradeCommand(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sDropGold(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sSetSkillHotkey(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sSetQuestFlag(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sPartyCommand(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sPartyCommandShort(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);

// NPC, object, waypoint and hireling commands (47-57, 61, 62, 68-71, 73, 89,
// 98).
int32_t sNpcInteractBegin(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcInteractEnd(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcQuestMessage(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcBuyItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcSellItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcIdentifyAll(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcRepair(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcHire(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcIdentifyItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcAction(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcHeal(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sNpcResurrectHireling(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sHaltNpc(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sObjectCollide(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sUseQuestItem(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sObjectExchange(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sUseTownPortal(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sUseWaypoint(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sHirelingAttack(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sHirelingMoveXY(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);

// Whether a unit a command names may be acted on: 0 when in a room of the
// player's act and inside the box of nReach around the player, 2 in another
// act, 1 otherwise (a unit without a room included).
int32_t PlayerMsgCheckReach(HUNIT hPlayer, HUNIT hUnit, int32_t nReach);
// A town character that talks stops where it stands and thinks again next
// frame; FALSE, with nothing changed, for a monster whose row lacks the
// npc or interact flag.
BOOL PlayerMsgHoldNpc(SGAMEDATA* ptGame, HUNIT hMonster);
