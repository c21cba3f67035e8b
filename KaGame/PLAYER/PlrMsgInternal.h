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
