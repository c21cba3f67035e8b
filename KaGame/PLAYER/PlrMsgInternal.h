#pragma once
// The client-command chart: one row per command number with its handler, the
// sizes the handler accepts and the mode gate of the dispatcher.
#include <array>
#include <cstdint>

#include "KaHeaders/KaTypes.h"

struct SGAMEDATA;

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

// Chat and overhead text (20, 21).
int32_t sOverheadMessage(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
int32_t sChatMessage(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);

// The player's own state (18, 58-60, 63-65, 72, 75-77, 79-81, 88, 93, 94).
int32_t sClearState12(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize);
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
