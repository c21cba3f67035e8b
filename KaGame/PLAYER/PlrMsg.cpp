// The client-command dispatcher: every in-game message of a client goes
// through one constant chart indexed by its first byte, past one gate on the
// player's mode, to the command's handler. Handlers test the size first and
// read nothing beyond it.
#include <array>

#include "KaGame/GAME/Game.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Dispatcher answer for a message that needs nothing more. It also covers commands dropped on
// purpose, so a caller cannot tell a dropped command from a completed one by this value.
constexpr int32_t sgcMsgDone = 0;
// Answer for a message that is refused: no bytes, an unknown or empty chart row, or a size the
// handler does not accept.
constexpr int32_t sgcMsgMalformed = 3;

// Unlike a null row, which is refused before the gate, a row with this handler passes the gate
// first. Commands 44, 45 and 82 therefore answer 0 while the gate is closed and 3 once it is open,
// whatever their size.
int32_t sRejectCommand(SGAMEDATA*, HUNIT, const uint8_t*, int32_t)
{
    return sgcMsgMalformed;
}

// Accepts a command without acting on it or looking at its size, so a client that sends 46, 66,
// 67, 100 or 101 gets no error. A null row in its place would turn the same message into a
// malformed one.
int32_t sIgnoreCommand(SGAMEDATA*, HUNIT, const uint8_t*, int32_t)
{
    return sgcMsgDone;
}

// Serves command 11, which is the command byte alone: size 1 answers 0, size 2 answers 3. Neither
// case touches the player.
int32_t sCheckSizeOnly(SGAMEDATA*, HUNIT, const uint8_t*, int32_t nSize)
{
    return nSize == 1 ? sgcMsgDone : sgcMsgMalformed;
}

// A row's position is its command number; the numbers in the margin are only comments. Inserting
// or removing a row in the middle shifts every later command to the wrong handler, so a retired
// command keeps its place with a null handler. Sizes count the command byte, which is why a bare
// command has 1 and 1. Each limit pair has to agree with the size test inside its handler, because
// the dispatcher does not compare the two.
constexpr std::array<SPLRMSGROW, PLRMSG_CHART_SIZE> sgcptIncomingMessageChart = {{
    /*   0 */ {nullptr, 0, 0, PlrMsgGate::MayStart},
    /*   1 */ {sWalkXY, 5, 5, PlrMsgGate::MayStart},
    /*   2 */ {sWalkID, 9, 9, PlrMsgGate::MayStart},
    /*   3 */ {sRunXY, 5, 5, PlrMsgGate::MayStart},
    /*   4 */ {sRunID, 9, 9, PlrMsgGate::MayStart},
    /*   5 */ {sLeftSkillXY, 5, 5, PlrMsgGate::MayStart},
    /*   6 */ {sLeftSkillID, 9, 9, PlrMsgGate::MayStart},
    /*   7 */ {sLeftSkillIDNoMove, 9, 9, PlrMsgGate::MayStart},
    // A held button (8-10, 15-17) repeats the first forms and is served by them.
    /*   8 */ {sLeftSkillXY, 5, 5, PlrMsgGate::MayStart},
    /*   9 */ {sLeftSkillID, 9, 9, PlrMsgGate::MayStart},
    /*  10 */ {sLeftSkillIDNoMove, 9, 9, PlrMsgGate::MayStart},
    /*  11 */ {sCheckSizeOnly, 1, 1, PlrMsgGate::MayStart},
    /*  12 */ {sRightSkillXY, 5, 5, PlrMsgGate::MayStart},
    /*  13 */ {sRightSkillID, 9, 9, PlrMsgGate::MayStart},
    /*  14 */ {sRightSkillIDNoMove, 9, 9, PlrMsgGate::MayStart},
    /*  15 */ {sRightSkillXY, 5, 5, PlrMsgGate::MayStart},
    /*  16 */ {sRightSkillID, 9, 9, PlrMsgGate::MayStart},
    /*  17 */ {sRightSkillIDNoMove, 9, 9, PlrMsgGate::MayStart},
    /*  18 */ {sClearChanneling, 1, 1, PlrMsgGate::MayStart},
    /*  19 */ {sInteractUnit, 9, 9, PlrMsgGate::MayStart},
    /*  20 */ {sOverheadMessage, 4, 275, PlrMsgGate::None},
    /*  21 */ {sChatMessage, 5, PLRMSG_ANY_SIZE, PlrMsgGate::None},
    /*  22 */ {sInteractUnitEx, 13, 13, PlrMsgGate::MayStart},
    /*  23 */ {sDropCursorItem, 5, 5, PlrMsgGate::MayStart},
    /*  24 */ {sInsertItemGrid, 17, 17, PlrMsgGate::MayStart},
    /*  25 */ {sRemoveItemGrid, 5, 5, PlrMsgGate::MayStart},
    /*  26 */ {sInsertItemBody, 9, 9, PlrMsgGate::MayStart},
    /*  27 */ {sInsertItemBodyRmvOpp, 9, 9, PlrMsgGate::MayStart},
    /*  28 */ {sRemoveItemBody, 3, 3, PlrMsgGate::MayStart},
    /*  29 */ {sSwapItemBody, 9, 9, PlrMsgGate::MayStart},
    /*  30 */ {sDoubleSwapItemBody, 9, 9, PlrMsgGate::MayStart},
    /*  31 */ {sSwapItemGrid, 17, 17, PlrMsgGate::MayStart},
    /*  32 */ {sUseItemGridXY, 13, 13, PlrMsgGate::MayStart},
    /*  33 */ {sInsertStackItem, 9, 9, PlrMsgGate::MayStart},
    /*  34 */ {sRemoveStackItem, 5, 5, PlrMsgGate::MayStart},
    /*  35 */ {sInsertItemBelt, 9, 9, PlrMsgGate::MayStart},
    /*  36 */ {sRemoveItemBelt, 5, 5, PlrMsgGate::MayStart},
    /*  37 */ {sSwapItemBelt, 9, 9, PlrMsgGate::MayStart},
    /*  38 */ {sUseItemBelt, 13, 13, PlrMsgGate::MayStart},
    /*  39 */ {sUseItemAction, 9, 9, PlrMsgGate::MayStart},
    /*  40 */ {sInsertItemSocket, 9, 9, PlrMsgGate::MayStart},
    /*  41 */ {sScrollToBook, 9, 9, PlrMsgGate::MayStart},
    /*  42 */ {sItemToCube, 9, 9, PlrMsgGate::MayStart},
    /*  43 */ {nullptr, 0, 0, PlrMsgGate::MayStart},
    /*  44 */ {sRejectCommand, 0, PLRMSG_ANY_SIZE, PlrMsgGate::MayStart},
    /*  45 */ {sRejectCommand, 0, PLRMSG_ANY_SIZE, PlrMsgGate::MayStart},
    /*  46 */ {sIgnoreCommand, 0, PLRMSG_ANY_SIZE, PlrMsgGate::MayStart},
    /*  47 */ {sNpcInteractBegin, 9, 9, PlrMsgGate::MayStart},
    /*  48 */ {sNpcInteractEnd, 9, 9, PlrMsgGate::MayStart},
    /*  49 */ {sNpcQuestMessage, 9, 9, PlrMsgGate::MayStart},
    /*  50 */ {sNpcBuyItem, 17, 17, PlrMsgGate::MayStart},
    /*  51 */ {sNpcSellItem, 17, 17, PlrMsgGate::MayStart},
    /*  52 */ {sNpcIdentifyAll, 5, 5, PlrMsgGate::MayStart},
    /*  53 */ {sNpcRepair, 17, 17, PlrMsgGate::MayStart},
    /*  54 */ {sNpcHire, 9, 9, PlrMsgGate::MayStart},
    /*  55 */ {sNpcIdentifyItem, 5, 5, PlrMsgGate::MayStart},
    /*  56 */ {sNpcAction, 13, 13, PlrMsgGate::MayStart},
    /*  57 */ {sNpcHeal, 5, 5, PlrMsgGate::MayStart},
    /*  58 */ {sAddStatPoint, 3, 3, PlrMsgGate::MayStart},
    /*  59 */ {sAddSkillPoint, 3, 3, PlrMsgGate::MayStart},
    /*  60 */ {sSelectSkill, 9, 9, PlrMsgGate::None},
    /*  61 */ {sObjectCollide, 5, 5, PlrMsgGate::MayStart},
    /*  62 */ {sUseQuestItem, 5, 5, PlrMsgGate::MayStart},
    /*  63 */ {sQueueEventCode, 3, 3, PlrMsgGate::MayStart},
    /*  64 */ {sResendQuests, 1, 1, PlrMsgGate::MayStart},
    /*  65 */ {sReviveDeadPlayer, 1, 1, PlrMsgGate::DeadOnly},
    /*  66 */ {sIgnoreCommand, 0, PLRMSG_ANY_SIZE, PlrMsgGate::MayStart},
    /*  67 */ {sIgnoreCommand, 0, PLRMSG_ANY_SIZE, PlrMsgGate::None},
    /*  68 */ {sObjectExchange, 17, 17, PlrMsgGate::MayStart},
    /*  69 */ {sUseTownPortal, 9, 9, PlrMsgGate::MayStart},
    /*  70 */ {sHirelingAttack, 13, 13, PlrMsgGate::MayStart},
    /*  71 */ {sHirelingMoveXY, 13, 13, PlrMsgGate::MayStart},
    /*  72 */ {sClearBusy, 1, 1, PlrMsgGate::MayStart},
    /*  73 */ {sUseWaypoint, 9, 9, PlrMsgGate::MayStart},
    /*  74 */ {nullptr, 0, 0, PlrMsgGate::MayStart},
    /*  75 */ {sMarkUnit, 9, 9, PlrMsgGate::MayStart},
    /*  76 */ {sUseItemSkill, 5, 5, PlrMsgGate::MayStart},
    /*  77 */ {sClearNpcIntroFlag, 3, 3, PlrMsgGate::MayStart},
    /*  78 */ {nullptr, 0, 0, PlrMsgGate::MayStart},
    /*  79 */ {sTradeCommand, 7, 7, PlrMsgGate::MayStart},
    /*  80 */ {sDropGold, 9, 9, PlrMsgGate::MayStart},
    /*  81 */ {sSetSkillHotkey, 9, 9, PlrMsgGate::MayStart},
    /*  82 */ {sRejectCommand, 0, PLRMSG_ANY_SIZE, PlrMsgGate::MayStart},
    /*  83 */ {sRunToggleOn, 1, 1, PlrMsgGate::MayStart},
    /*  84 */ {sRunToggleOff, 1, 1, PlrMsgGate::MayStart},
    /*  85 */ {nullptr, 0, 0, PlrMsgGate::MayStart},
    /*  86 */ {nullptr, 0, 0, PlrMsgGate::MayStart},
    /*  87 */ {nullptr, 0, 0, PlrMsgGate::MayStart},
    /*  88 */ {sSetQuestFlag, 3, 3, PlrMsgGate::MayStart},
    /*  89 */ {sHaltNpc, 17, 17, PlrMsgGate::MayStart},
    /*  90 */ {nullptr, 0, 0, PlrMsgGate::MayStart},
    /*  91 */ {nullptr, 0, 0, PlrMsgGate::MayStart},
    /*  92 */ {nullptr, 0, 0, PlrMsgGate::MayStart},
    /*  93 */ {sPartyCommand, 7, 7, PlrMsgGate::MayStart},
    /*  94 */ {sPartyCommandShort, 6, 6, PlrMsgGate::MayStart},
    /*  95 */ {sUpdatePosition, 5, 5, PlrMsgGate::MayStart},
    /*  96 */ {sWeaponSwap, 1, 1, PlrMsgGate::MayStart},
    /*  97 */ {sHirelingItem, 3, 3, PlrMsgGate::MayStart},
    /*  98 */ {sNpcResurrectHireling, 5, 5, PlrMsgGate::MayStart},
    /*  99 */ {sGridToBelt, 5, 5, PlrMsgGate::MayStart},
    /* 100 */ {sIgnoreCommand, 0, PLRMSG_ANY_SIZE, PlrMsgGate::MayStart},
    /* 101 */ {sIgnoreCommand, 0, PLRMSG_ANY_SIZE, PlrMsgGate::MayStart},
}};
static_assert(sgcptIncomingMessageChart.size() == PLRMSG_CHART_SIZE);

// Decides whether the player's present mode lets a command through. The gate is a property of the
// row, so handlers behind MayStart need not repeat this test.
bool sGatePasses(SGAMEDATA* ptGame, HUNIT hPlayer, PlrMsgGate eGate)
{
    switch (eGate)
    {
    // Chat, overhead text, skill selection and command 67 use this gate and go through in any
    // mode, even for a dead player.
    case PlrMsgGate::None:
        return true;
    // Command 65 is the one row with this gate: a revive request from a living player, or without
    // a player, stops here.
    case PlrMsgGate::DeadOnly:
        return hPlayer != nullptr && hPlayer->nMode == PMODE_DEAD;
    // Leaves the switch for the shared test below, so a gate value without a case of its own would
    // also get the mode test instead of passing freely.
    case PlrMsgGate::MayStart:
        break;
    }
    // Asks whether the player could enter the neutral mode now, with no skill or target given.
    // This is only a question put to the mode rules; the answer stands for being free to take a
    // new command.
    return PlayerModeMayStart(ptGame, hPlayer, PMODE_NEUTRAL, 0, nullptr) != 0;
}

} // namespace

// Hands out the chart itself, not a copy. It is constant and lives as long as the program, so
// callers may keep the reference.
const std::array<SPLRMSGROW, PLRMSG_CHART_SIZE>& PlrMsgGetChart()
{
    return sgcptIncomingMessageChart;
}

// Both limits are inclusive. Row 20 (4 to 275) takes 4 and 275 but not 3 or 276; row 21 has a
// lower limit of 5 and no upper one.
bool PlrMsgSizeFits(const SPLRMSGROW& tRow, int32_t nSize)
{
    return nSize >= tRow.nMinSize && (tRow.nMaxSize == PLRMSG_ANY_SIZE || nSize <= tRow.nMaxSize);
}

// Looks up the row by the first byte before the size is considered, so the caller must pass a
// non-null message of at least one byte. A command without a row answers false. Neither the gate
// nor a missing handler is considered here.
bool PlrMsgMessageSizeFits(const uint8_t* pbMessage, int32_t nSize)
{
    const SPLRMSGROW* ptRow = ChartGetRow(sgcptIncomingMessageChart, pbMessage[0]);
    return ptRow != nullptr && PlrMsgSizeFits(*ptRow, nSize);
}

int32_t PlayerMsgDispatch(SGAMEDATA* ptGame, HUNIT hPlayer, const uint8_t* pbMessage, int32_t nSize)
{
    // An empty message names no command.
    if (pbMessage == nullptr || nSize < 1)
    {
        return sgcMsgMalformed;
    }
    // Widened from an unsigned byte, so the index lies between 0 and 255 and cannot be negative;
    // values past the chart's end are left to the null row test.
    const int32_t bCmd = pbMessage[0];
    const SPLRMSGROW* ptRow = ChartGetRow(sgcptIncomingMessageChart, bCmd);
    if (bCmd == 0 || ptRow == nullptr || ptRow->pfnProcess == nullptr)
    {
        return sgcMsgMalformed;
    }
    // A closed gate is not an error, since a well-formed command may simply arrive in the wrong
    // mode. The command is dropped before its size is looked at, and it does not count as input
    // for the time below.
    if (!sGatePasses(ptGame, hPlayer, ptRow->eGate))
    {
        return sgcMsgDone;
    }
    // 0 and 1 are reserved by the game's owner and stay as they are.
    if (ptGame->dwLastInputTime > 1)
    {
        // Stamped before the handler runs, so a command that its handler then refuses still counts
        // as input.
        ptGame->dwLastInputTime = PaluGetTime();
    }
    ChartCheckHandler(ptRow->pfnProcess, "sgcptIncomingMessageChart[bCmd].pfnProcess");
    // The row's size limits have not been applied at this point; the handler gets nSize and must
    // test it before reading past the first byte. Its answer goes back to the caller unchanged.
    return ptRow->pfnProcess(ptGame, hPlayer, pbMessage, nSize);
}
