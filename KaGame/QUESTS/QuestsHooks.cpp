// The fixed points where objects, monsters, warps, items and town characters
// call into the quests: each finds one quest by id and hands the call to its
// script through a chart row. Rows of scripts not written yet hold no hook
// (nothing happens, nothing is blocked). Act travel updates the player's
// records here.
#include <array>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/COMPOSIT/Appearance.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "KaGame/QUESTS/QuestsAct2.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "KaGame/QUESTS/QuestsAct4.h"
#include "KaGame/QUESTS/QuestsAct5.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"

namespace
{

// Marks rows whose hook runs without a quest. sCallObjectHook skips the lookup for it, so such a
// hook receives a null pQuest and must not read through it.
constexpr int32_t sgcNoQuest = -1;

// ---------------------------------------------------------------------------
// Object event 7, by object class
// ---------------------------------------------------------------------------

// A script's object hook: pQuest is null for rows that need no quest.
using PFNQUESTOBJECTHOOK = void (*)(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);

// One object class and the hook it triggers. QUESTSObjectHook takes the first row whose class
// matches, so a class listed twice would only reach its first row.
struct SQUESTOBJECTHOOKROW
{
    int32_t nClass;
    int32_t nQuest; // sgcNoQuest: the hook runs without one
    // A null hook is allowed: sCallObjectHook returns without doing anything.
    PFNQUESTOBJECTHOOK pfnHook;
};

// OBJECT_ASH_MARKER and OBJECT_WAY_OUT have their own branches below.
constexpr std::array<SQUESTOBJECTHOOKROW, 12> sgcObjectHooks = {{
    {OBJECT_WOODEN_CAGE, sgcNoQuest, A1Q4CageOpened},
    {OBJECT_PASSAGE_MARKER, QUESTID_A2_PASSAGE, A2Q4PlacePassage},
    {OBJECT_GOLD_HOARD, QUESTID_A1_STONES, A1Q4DropGold},
    {OBJECT_A3_LAST_DOOR_B, QUESTID_A3_LAST, A3Q6SecondObjectEvent},
    {OBJECT_A3_SEAL_LEVER, QUESTID_A3_ITEMS, A3Q2LinkedRestore},
    {OBJECT_WARD_STONE, QUESTID_A1_GUARD, A1Q5TargetObjectEvent},
    {OBJECT_ASH_FORGE, QUESTID_A4_STONE, A4Q3WorkObjectDrops},
    {OBJECT_HOLD_ANCHOR, sgcNoQuest, A5Q4PortalHook},
    {OBJECT_HOLD_MARKER, sgcNoQuest, A5Q3MarkerHook},
    {OBJECT_PEDDLER_SPOT, sgcNoQuest, A5Q3PeddlerHook},
    {OBJECT_ALTAR_NORTH, QUESTID_A5_RITUAL, A5Q5AltarHook},
    {OBJECT_ALTAR_WEST, QUESTID_A5_RITUAL, A5Q5AltarHook},
}};
// Kept outside sgcObjectHooks and tested on its own before the table is walked. It names the same
// quest and hook as the north and west altars, so a change to the altar hook has to be made in
// three rows.
constexpr SQUESTOBJECTHOOKROW sgcAltarEastHook = {OBJECT_ALTAR_EAST, QUESTID_A5_RITUAL, A5Q5AltarHook};

// The exit objects (OBJECT_WAY_OUT) by where they stand.
constexpr PFNQUESTOBJECTHOOK sgcExitHookAct1 = A1Q4ExitObjectStep; // QUESTID_A1_STONES
constexpr PFNQUESTOBJECTHOOK sgcExitHookHold = A5Q3ExitHook;  // QUESTID_A5_PRISONER: level 109, 113 and above
// Also the fallback: sExitHook picks it for any level that neither lies in act index 0 nor matches
// the hold's levels.
constexpr PFNQUESTOBJECTHOOK sgcExitHookOther = A5Q2ExitHook; // QUESTID_A5_CAPTIVES

// The shrine-like OBJECT_ASH_MARKER: opens, and wakes a guard or a quest.
constexpr PFNQUESTOBJECTHOOK sgcAltarHook = A4Q2MarkerHook; // QUESTID_A4_LAST

// Calls a row's hook: with its quest when the row names one that exists.
void sCallObjectHook(SGAMEDATA* ptGame, int32_t nQuest, PFNQUESTOBJECTHOOK pfnHook, HUNIT hObject)
{
    // The lookup happens only for rows that name a quest, so a null pQuest has two meanings here:
    // no quest wanted, or the wanted quest is not in this game. The next test tells them apart and
    // stops only for the second.
    SQUESTINFO* pQuest = nQuest != sgcNoQuest ? QUESTSGetQuestInfo(ptGame, nQuest) : nullptr;
    if (pfnHook == nullptr || (nQuest != sgcNoQuest && pQuest == nullptr))
    {
        return;
    }
    pfnHook(ptGame, pQuest, hObject);
}

// Level 0 stands for "no unit or no room", so callers can compare the result with level ids
// without testing the room themselves.
int32_t sUnitLevel(HUNIT hUnit)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    return hRoom != nullptr ? DungeonGetRoomLevelId(hRoom) : 0;
}

// Finishes the marker's operation and then chooses the effect by level. Only LEVEL_QUAY_ROAD and
// LEVEL_ASH_THRONE have one; on other levels the marker just opens.
void sAltarHook(SGAMEDATA* ptGame, HUNIT hObject)
{
    if (UnitGetRoom(hObject) == nullptr)
    {
        return;
    }
    // Only a marker still in its operating mode is moved on to opened; one in another mode keeps
    // it, but the level's effect below still runs.
    if (UnitGetMode(hObject) == OBJECTMODE_OPERATING)
    {
        UnitSetMode(hObject, OBJECTMODE_OPENED);
    }
    const int32_t nLevel = sUnitLevel(hObject);
    if (nLevel == LEVEL_QUAY_ROAD)
    {
        MonSpawnAtUnit(ptGame, hObject, MONSTER_SUN_BROOD, MONMODE_NEUTRAL, 0, 0);
    }
    else if (nLevel == LEVEL_ASH_THRONE)
    {
        // Called directly with a null quest instead of through sCallObjectHook, so this hook
        // cannot count on the pQuest argument and runs whether or not the quest exists.
        sgcAltarHook(ptGame, nullptr, hObject);
    }
}

// One object class serves three quests, so the level decides. Act index 0 goes to the stones
// quest. Past that, the hold's own level and everything from LEVEL_FROST_CAVES up go to the
// prisoner quest, and what remains, including levels between those two, goes to the captives
// quest.
void sExitHook(SGAMEDATA* ptGame, HUNIT hObject)
{
    const int32_t nLevel = sUnitLevel(hObject);
    // Act indexes count from 0, so 0 is the first act; the act-3 tests further down compare with 2
    // for the same reason.
    if (DrlgGetActNum(nLevel) == 0)
    {
        sCallObjectHook(ptGame, QUESTID_A1_STONES, sgcExitHookAct1, hObject);
    }
    else if (nLevel == LEVEL_FROSTHOLD || nLevel >= LEVEL_FROST_CAVES)
    {
        sCallObjectHook(ptGame, QUESTID_A5_PRISONER, sgcExitHookHold, hObject);
    }
    else
    {
        sCallObjectHook(ptGame, QUESTID_A5_CAPTIVES, sgcExitHookOther, hObject);
    }
}

// ---------------------------------------------------------------------------
// Object init functions 7, 15, 18, 19, 20 and 23
// ---------------------------------------------------------------------------

using PFNQUESTOBJECTINIT = void (*)(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam);

// Ties one object init function to a quest, with a fallback for games where that quest cannot
// handle the object.
struct SQUESTOBJECTINITROW
{
    int32_t nQuest;
    PFNQUESTOBJECTINIT pfnHook;
    // With 0 the object is left in whatever mode it already has, as for init functions 18 and 19.
    BOOL bOpenWithout; // without the quest (or its script) the object opens
};

constexpr SQUESTOBJECTINITROW sgcInit07 = {QUESTID_A1_STONES, A1Q4InitCage, 1};
constexpr SQUESTOBJECTINITROW sgcInit15 = {QUESTID_A1_RETURNED_ITEM, A1Q3InitObject, 1};
constexpr SQUESTOBJECTINITROW sgcInit18 = {QUESTID_A2_PASSAGE, A2Q4NpcObjectInitEarly, 0};
constexpr SQUESTOBJECTINITROW sgcInit19 = {QUESTID_A2_PASSAGE, A2Q4NpcObjectInitLate, 0};
constexpr SQUESTOBJECTINITROW sgcInit20 = {QUESTID_A2_CHEST, A2Q3ChestInit, 1};
// Without the scholar's book quest this object opens like the others (it cannot wait for a
// quest that is not in the game).
constexpr SQUESTOBJECTINITROW sgcInit23 = {QUESTID_A3_BOOK, A3Q1ChestInit, 1};

// Either the quest's hook sets the object up or the fallback does, never both. The hook gets the
// whole parameter block and is responsible for the object's mode, since this function returns
// right after it.
void sObjectInit(const SQUESTOBJECTINITROW& tRow, SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptParam->ptGame, tRow.nQuest);
    if (pQuest != nullptr && tRow.pfnHook != nullptr)
    {
        tRow.pfnHook(pQuest, ptParam);
        return;
    }
    // The mode is compared first so that an object already opened is not put into the same mode
    // again.
    if (tRow.bOpenWithout && UnitGetMode(ptParam->hObject) != OBJECTMODE_OPENED)
    {
        UnitSetMode(ptParam->hObject, OBJECTMODE_OPENED);
    }
}

// ---------------------------------------------------------------------------
// Preset objects that hand their script to a quest, by object class
// ---------------------------------------------------------------------------

using PFNQUESTPRESETHOOK = void (*)(SGAMEDATA* ptGame, SPRESETPATH* ptScript);

// Maps a preset object's class to the script that takes over its path. The hook receives the game
// and the path but not the unit, so it cannot tell which object carried it.
struct SQUESTPRESETROW
{
    int32_t nClass;
    PFNQUESTPRESETHOOK pfnHook;
};

constexpr std::array<SQUESTPRESETROW, 3> sgcPresetObjects = {{
    {OBJECT_HOLD_ANCHOR, A5Q3PathAPlaced},
    {OBJECT_PEDDLER_SPOT, A5Q3PathBPlaced},
    {OBJECT_GIVER_WALK, A5Q1PresetPlaced},
}};

// ---------------------------------------------------------------------------
// Level entry, by target level
// ---------------------------------------------------------------------------

using PFNQUESTENTRYTEST = BOOL (*)(SQUESTINFO* pQuest, HUNIT hPlayer, int32_t nToLevel);

// The gate in front of one target level; the level itself is the row's index in sgcEntryChart. A
// test returning nonzero keeps the player out.
struct SQUESTENTRYROW
{
    int32_t nQuest;     // 0: the level is not gated
    // A value other than 0 narrows the gate to one origin. LEVEL_SUMMIT_PATH is tested only when
    // entered from LEVEL_SUMMIT_HALLS; from elsewhere its test is not run and entry is allowed.
    int32_t nFromLevel; // 0: from anywhere
    // This is the field the lookup checks to recognise an ungated level: null means entry is
    // allowed.
    PFNQUESTENTRYTEST pfnTest;
};

// Adapts the act-2 check, which needs only the game, to the chart's signature. pQuest can be read
// here because QUESTSIsLevelEntryBlocked calls a test only with a quest it has found.
BOOL sLevel73Closed(SQUESTINFO* pQuest, HUNIT, int32_t)
{
    return A2Q6IsLevel73Closed(pQuest->ptGame);
}

// The chart is indexed by level id, so it covers ids 0 to 132. Gating a level with a higher id
// needs a larger count; without it the constant evaluation of sgcEntryChart fails to compile.
constexpr int32_t sgcEntryLevels = 133;
constexpr std::array<SQUESTENTRYROW, sgcEntryLevels> sMakeEntryChart()
{
    // Value initialisation gives every row a null test and zero ids, so levels not assigned below
    // stay ungated.
    std::array<SQUESTENTRYROW, sgcEntryLevels> tChart{};
    tChart[LEVEL_CROWNLESS_CRYPT_5] = {QUESTID_A2_LAST, 0, sLevel73Closed};
    tChart[LEVEL_RUST_POOLS] = {QUESTID_A3_HUNT, 0, A3Q5IsLevel100Closed};
    tChart[LEVEL_SUMMIT_PATH] = {QUESTID_A5_RITUAL, LEVEL_SUMMIT_HALLS, A5Q5IsEntryBlocked};
    tChart[LEVEL_RIMESTONE_CELLAR] = {QUESTID_A5_RITUAL, LEVEL_SUMMIT_HALLS, A5Q5IsEntryBlocked};
    tChart[LEVEL_SHROUDED_HALL] = {QUESTID_A5_LAST, 0, A5Q6IsEntryBlocked};
    return tChart;
}
constexpr std::array<SQUESTENTRYROW, sgcEntryLevels> sgcEntryChart = sMakeEntryChart();

// ---------------------------------------------------------------------------
// Items used with the use command, by code
// ---------------------------------------------------------------------------

using PFNQUESTUSEITEM = void (*)(SGAMEDATA* ptGame, HUNIT hPlayer);

// An item code and the hook its use triggers. The hook does not receive the quest; nQuest only
// serves to check that the quest exists in this game.
struct SQUESTUSEROW
{
    uint32_t dwCode;
    int32_t nQuest;
    PFNQUESTUSEITEM pfnHook;
};

constexpr std::array<SQUESTUSEROW, 2> sgcUseItems = {{
    {KaCode("bkd "), QUESTID_A1_STONES, A1Q4UseBook},
    {KaCode("trs "), QUESTID_A2_LAST, A2Q6UseItem},
}};

// ---------------------------------------------------------------------------
// Act travel
// ---------------------------------------------------------------------------

// The act travel: the town characters and level it starts from, and the quest items it takes.
constexpr uint32_t sgcTravelItemsAct2[] = {KaCode("msf "), KaCode("vip ")};
// Taken only when the player leaves while the act's items quest is not completed; see
// sTravelFromAct3.
constexpr uint32_t sgcTravelItemsAct3[] = {KaCode("qey "), KaCode("qhr "), KaCode("qbr "), KaCode("qf1 "),
                                           KaCode("qf2 ")};

BOOL sFlag(SQUESTRECORD* hRecord, int32_t nIndex, int32_t nFlag)
{
    return QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0;
}

// Sets both flags on purpose. COMPLETED alone already makes QuestsIsOpenFor false, while CREDITED
// keeps QuestsStatusStep sending him the quest's status. This changes the record only; the caller
// must still send it to the player.
void sSetDone(SQUESTRECORD* hRecord, int32_t nIndex)
{
    QuestRecordSetFlag(hRecord, nIndex, QUESTFLAG_COMPLETED);
    QuestRecordSetFlag(hRecord, nIndex, QUESTFLAG_CREDITED);
}

// Marks the player busy and sends the UI code, unless he already is busy.
BOOL sTakeBusy(HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    // A unit without player info is reported like a busy one, so callers need a single test.
    if (ptInfo == nullptr || ptInfo->bBusy == 1)
    {
        return 0;
    }
    ptInfo->bBusy = 1;
    return 1;
}

// Drops the code when the player is already busy; it is not queued for later. The travel functions
// pass one more than the act being left: 2 from act 1, 3 from act 2 and 4 from act 3.
void sSendUiCode(HUNIT hPlayer, uint8_t bCode)
{
    if (!sTakeBusy(hPlayer))
    {
        return;
    }
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCmdSendQuestUiCode(ptClient, bCode);
    }
}

// nAct is an act index, so act 1 is 0. An empty list sets no flags, because the count passed on is
// then 0.
void sSetActNpcFlags(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAct)
{
    const std::span<const int32_t> tList = QUESTSGetNpcList(nAct);
    QUESTSSetNpcQuestFlags(ptGame, hPlayer, tList.data(), static_cast<int32_t>(tList.size()));
}

// The array's length is deduced from its type, so a code added to a travel list is picked up
// without a separate count. Each listed code removes at most one item, and a code the player does
// not carry is passed over.
template <size_t N> void sRemoveItems(SGAMEDATA* ptGame, HUNIT hPlayer, const uint32_t (&dwCodes)[N])
{
    for (const uint32_t dwCode : dwCodes)
    {
        QUESTSRemovePlayerItem(ptGame, hPlayer, dwCode);
    }
}

// Unlike the other travel functions this one does not return when the travel was already recorded.
// Only the first block is limited to the first trip; the last quest's callback and A1Q4StartQuest
// are reached on later trips too.
void sTravelFromAct1(SGAMEDATA* ptGame, HUNIT hPlayer, SQUESTRECORD* hRecord)
{
    if (!sFlag(hRecord, QUESTINDEX_A1_TRAVEL, QUESTFLAG_COMPLETED))
    {
        sSetDone(hRecord, QUESTINDEX_A1_TRAVEL);
        QUESTSSendPlayerRecord(ptGame, hPlayer);
        sSendUiCode(hPlayer, 2);
        sSetActNpcFlags(ptGame, hPlayer, 0);
    }
    SQUESTINFO* pQuest6 = QUESTSGetQuestInfo(ptGame, QUESTID_A1_LAST);
    // The last quest hears of the trip only when the player holds both flags and the quest is in
    // this game. The null test has to stay ahead of the read of bInGame.
    if (sFlag(hRecord, QUESTINDEX_A1_LAST, QUESTFLAG_CREDITED) &&
        sFlag(hRecord, QUESTINDEX_A1_LAST, QUESTFLAG_COMPLETED) && pQuest6 != nullptr && pQuest6->bInGame)
    {
        // A quest whose script takes no level changes is left alone.
        if (const PFNQUESTCALLBACK pfnChanged = pQuest6->pCallback[QUESTCALLBACK_CHANGEDLEVEL])
        {
            // Builds by hand the parameters of a changed-level callback. Value initialisation
            // clears the fields not set below, and the block lives on the stack, so the callback
            // must not keep its address.
            SQUESTPARAM tParam{};
            tParam.ptGame = ptGame;
            tParam.eCallback = QUESTCALLBACK_CHANGEDLEVEL;
            tParam.hPlayer = hPlayer;
            tParam.nArg1 = LEVEL_HEARTHOLD;
            tParam.nArg2 = LEVEL_SANDREACH;
            pfnChanged(pQuest6, &tParam);
        }
    }
    A1Q4StartQuest(ptGame, hPlayer);
}

// Runs its steps once per record, as the COMPLETED flag of the travel index ends later calls at
// the top. Both indexes are marked before the record is sent, so a single send carries both
// changes.
void sTravelFromAct2(SGAMEDATA* ptGame, HUNIT hPlayer, SQUESTRECORD* hRecord)
{
    if (sFlag(hRecord, QUESTINDEX_A2_TRAVEL, QUESTFLAG_COMPLETED))
    {
        return;
    }
    // Leaving with the items quest unfinished closes it: its index gets COMPLETED and CREDITED and
    // the listed items are taken. For example, a player still carrying the "msf " item loses it
    // here, while one who had completed the quest skips this block and keeps what he has.
    if (!sFlag(hRecord, QUESTINDEX_A2_ITEMS, QUESTFLAG_COMPLETED))
    {
        sSetDone(hRecord, QUESTINDEX_A2_ITEMS);
        sRemoveItems(ptGame, hPlayer, sgcTravelItemsAct2);
    }
    sSetDone(hRecord, QUESTINDEX_A2_TRAVEL);
    sSetActNpcFlags(ptGame, hPlayer, 1);
    QUESTSSendPlayerRecord(ptGame, hPlayer);
    sSendUiCode(hPlayer, 3);
}

// Follows the same steps as sTravelFromAct2 with the act-3 indexes, items and UI code 4. It is
// reached from QUESTSObjectOperated and not from QUESTSNpcActTravel, because this trip starts at
// an object.
void sTravelFromAct3(SGAMEDATA* ptGame, HUNIT hPlayer, SQUESTRECORD* hRecord)
{
    if (sFlag(hRecord, QUESTINDEX_A3_TRAVEL, QUESTFLAG_COMPLETED))
    {
        return;
    }
    if (!sFlag(hRecord, QUESTINDEX_A3_ITEMS, QUESTFLAG_COMPLETED))
    {
        sSetDone(hRecord, QUESTINDEX_A3_ITEMS);
        sRemoveItems(ptGame, hPlayer, sgcTravelItemsAct3);
    }
    sSetDone(hRecord, QUESTINDEX_A3_TRAVEL);
    sSetActNpcFlags(ptGame, hPlayer, 2);
    QUESTSSendPlayerRecord(ptGame, hPlayer);
    sSendUiCode(hPlayer, 4);
}

void sTravelFromAct4(SGAMEDATA* ptGame, HUNIT hPlayer, SQUESTRECORD* hRecord)
{
    // Without the expansion nothing is recorded, so the travel index stays open and the steps can
    // still run if the same record is later used in an expansion game.
    if (sFlag(hRecord, QUESTINDEX_A4_TRAVEL, QUESTFLAG_COMPLETED) || ptGame->dwExpansion == 0)
    {
        return;
    }
    sSetDone(hRecord, QUESTINDEX_A4_TRAVEL);
    // Act index 3 has no town list; the act-2 list is the one set here.
    sSetActNpcFlags(ptGame, hPlayer, 1);
    QUESTSSendPlayerRecord(ptGame, hPlayer);
    // Takes the busy mark itself because both the notice and the UI code depend on it. Calling
    // sSendUiCode afterwards would find the player busy and send nothing, which is why the code is
    // sent directly below.
    if (!sTakeBusy(hPlayer))
    {
        return;
    }
    QUESTSSendQuestNotice(hPlayer, QUESTID_A4_LAST, 2);
    if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
    {
        SCmdSendQuestUiCode(ptClient, 5);
    }
}

} // namespace

// Sends an object's quest event to its script by class. Two classes need the object's level and
// are handled first, then the east altar, then the table. A class found nowhere has no quest
// effect.
void QUESTSObjectHook(SGAMEDATA* ptGame, HUNIT hObject)
{
    if (ptGame == nullptr || hObject == nullptr)
    {
        return;
    }
    const int32_t nClass = UnitGetClass(hObject);
    if (nClass == OBJECT_ASH_MARKER)
    {
        sAltarHook(ptGame, hObject);
        return;
    }
    if (nClass == OBJECT_WAY_OUT)
    {
        sExitHook(ptGame, hObject);
        return;
    }
    if (nClass == sgcAltarEastHook.nClass)
    {
        sCallObjectHook(ptGame, sgcAltarEastHook.nQuest, sgcAltarEastHook.pfnHook, hObject);
        return;
    }
    for (const SQUESTOBJECTHOOKROW& tRow : sgcObjectHooks)
    {
        if (tRow.nClass == nClass)
        {
            sCallObjectHook(ptGame, tRow.nQuest, tRow.pfnHook, hObject);
            // Stops at the first match, so one event runs at most one hook.
            return;
        }
    }
}

// The numbered init functions differ only in the row they pass. ptParam must not be null, since
// sObjectInit reads the game from it at once.
void QUESTSObjInitFunc07(SOBJECTINITPARAM* ptParam)
{
    sObjectInit(sgcInit07, ptParam);
}

void QUESTSObjInitFunc15(SOBJECTINITPARAM* ptParam)
{
    sObjectInit(sgcInit15, ptParam);
}

// This row and the one for function 19 name the same quest with different hooks, and neither opens
// the object when the quest is absent.
void QUESTSObjInitFunc18(SOBJECTINITPARAM* ptParam)
{
    sObjectInit(sgcInit18, ptParam);
}

void QUESTSObjInitFunc19(SOBJECTINITPARAM* ptParam)
{
    sObjectInit(sgcInit19, ptParam);
}

void QUESTSObjInitFunc20(SOBJECTINITPARAM* ptParam)
{
    sObjectInit(sgcInit20, ptParam);
}

void QUESTSObjInitFunc23(SOBJECTINITPARAM* ptParam)
{
    sObjectInit(sgcInit23, ptParam);
}

// Splits on the level passed in, not on the object's class. In LEVEL_DARK_SPIRE only the player
// matters and he travels on from act 3; on other levels only the object is used.
void QUESTSObjectOperated(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nLevelId, HUNIT hObject)
{
    if (ptGame == nullptr)
    {
        return;
    }
    // The act-3 travel object stands in its level; the other travel objects
    // open the objects of the act-3 last quest.
    if (nLevelId != LEVEL_DARK_SPIRE)
    {
        A3Q6ObjectsOpen(ptGame, hObject);
        return;
    }
    // A player without a record is not given the travel steps: there is nothing to mark and
    // nothing to send.
    if (SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer))
    {
        sTravelFromAct3(ptGame, hPlayer, hRecord);
    }
}

void QUESTSPresetObjectPlaced(SGAMEDATA* ptGame, HUNIT hUnit, SPRESETPATH* ptScript)
{
    if (ptGame == nullptr || hUnit == nullptr || UnitGetType(hUnit) != UNIT_OBJECT)
    {
        return;
    }
    // The hold anchor and the peddler spot go to the prisoner quest's script, the giver's walk to
    // the act-5 hunt's.
    for (const SQUESTPRESETROW& tRow : sgcPresetObjects)
    {
        // The loop does not stop at a match, so rows that share a class would each receive the
        // path.
        if (tRow.nClass == UnitGetClass(hUnit) && tRow.pfnHook != nullptr)
        {
            tRow.pfnHook(ptGame, ptScript);
        }
    }
}

void QUESTSMonsterSpawned(SGAMEDATA*, HROOM, int32_t, int32_t, int32_t)
{
    // Placing a monster has no quest effect.
}

// Offers a newly placed unique in act 3 to the figurine quest. The quest must be in this game, and
// the monster must have a stats row, must not fly and must not be MONSTER_REED_CHIEFTAIN.
void QUESTSUniqueSpawned(SGAMEDATA* ptGame, HUNIT hMonster)
{
    if (ptGame == nullptr || hMonster == nullptr || DrlgGetActNum(sUnitLevel(hMonster)) != 2)
    {
        return;
    }
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A3_FIGURINE);
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hMonster));
    // The order matters: pQuest is tested before bInGame is read, and ptRow before it is
    // dereferenced for the flag test.
    if (pQuest == nullptr || !pQuest->bInGame || UnitGetClass(hMonster) == MONSTER_REED_CHIEFTAIN ||
        ptRow == nullptr || DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_FLYING))
    {
        return;
    }
    A3Q4UniquePlaced(pQuest, hMonster);
}

void QUESTSSuperUniqueSpawned(SGAMEDATA* ptGame, HUNIT hMonster)
{
    // The comparison works on level ids and not on acts: LEVEL_ASH_THRONE itself and all higher
    // ids are turned away.
    if (ptGame == nullptr || hMonster == nullptr || sUnitLevel(hMonster) >= LEVEL_ASH_THRONE)
    {
        return;
    }
    A3Q5SuperUniquePlaced(ptGame, hMonster);
}

// Tells the figurine quest that one of its units is being put away. The quest comes from the
// unit's own links, so units not linked to a quest are dismissed first.
void QUESTSUnitDeactivated(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (ptGame == nullptr || hUnit == nullptr || hUnit->ptQuestLinks == nullptr ||
        DrlgGetActNum(sUnitLevel(hUnit)) != 2)
    {
        return;
    }
    SQUESTINFO* pQuest = hUnit->ptQuestLinks->pQuest;
    // eFilter holds a record index, so it is compared with a QUESTINDEX_ value; a QUESTID_ value
    // would be the wrong kind of number here.
    if (pQuest == nullptr || pQuest->eFilter != QUESTINDEX_A3_FIGURINE || !pQuest->bActive)
    {
        return;
    }
    A3Q4UnitStored(pQuest, hUnit);
}

// Answers nonzero to keep the player out. Everything not covered by a gate lets him in: a level
// outside the chart, a row without a test, or an origin other than the one the row names.
BOOL QUESTSIsLevelEntryBlocked(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nFromLevel, int32_t nToLevel)
{
    const SQUESTENTRYROW* ptRow = ChartGetRow(sgcEntryChart, nToLevel);
    if (ptGame == nullptr || ptRow == nullptr || ptRow->pfnTest == nullptr ||
        (ptRow->nFromLevel != 0 && ptRow->nFromLevel != nFromLevel))
    {
        return 0;
    }
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, ptRow->nQuest);
    // A missing quest leaves the level open, so a gate cannot shut players out of a game that
    // lacks its quest.
    return pQuest != nullptr ? ptRow->pfnTest(pQuest, hPlayer, nToLevel) : 0;
}

// Only LEVEL_CROWNLESS_CRYPT_5 has a special spot. On other levels the result is 0 and neither
// ptPoint nor phRoom is written.
BOOL QUESTSSkillHook(SGAMEDATA* ptGame, SUNITPOINT* ptPoint, int32_t nLevel, HROOM* phRoom)
{
    return nLevel == LEVEL_CROWNLESS_CRYPT_5 ? A2Q6PortalTownSpot(ptGame, ptPoint, phRoom) : 0;
}

void QUESTSUseItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId)
{
    if (ptGame == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId);
    // The id is looked up among all items of the game, so this test is what ties the item to the
    // player. Without it he could use one lying elsewhere or held by someone else.
    if (hItem == nullptr || !ITEMSIsInInventory(hPlayer, hItem, hPlayer->ptInventory))
    {
        return;
    }
    const SITEMSTATS* ptRow = DataTablesGetItemStatsByCode(ITEMSGetCode(hItem), nullptr);
    if (ptRow == nullptr)
    {
        return;
    }
    for (const SQUESTUSEROW& tRow : sgcUseItems)
    {
        // The item does nothing when its quest is absent from this game, even though the hook
        // itself takes no quest.
        if (tRow.dwCode == ptRow->dwCode && tRow.pfnHook != nullptr &&
            QUESTSGetQuestInfo(ptGame, tRow.nQuest) != nullptr)
        {
            tRow.pfnHook(ptGame, hPlayer);
        }
    }
}

// Picks the travel steps by the class of the character spoken to. Town characters are monster
// units, hence the type test. The act-3 trip has no case here because it goes through
// QUESTSObjectOperated.
void QUESTSNpcActTravel(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, int32_t, int32_t)
{
    if (ptGame == nullptr || hNpc == nullptr || UnitGetType(hNpc) != UNIT_MONSTER)
    {
        return;
    }
    SQUESTRECORD* hRecord = QUESTSGetPlayerRecord(ptGame, hPlayer);
    if (hRecord == nullptr)
    {
        return;
    }
    switch (UnitGetClass(hNpc))
    {
    case MONSTER_VILLAGE_ELDER:
        sTravelFromAct1(ptGame, hPlayer, hRecord);
        break;
    case MONSTER_PALACE_GUARD:
        sTravelFromAct2(ptGame, hPlayer, hRecord);
        break;
    case MONSTER_GATE_KEEPER:
        sTravelFromAct4(ptGame, hPlayer, hRecord);
        break;
    default:
        break;
    }
}

void QUESTSSetNpcQuestFlags(SGAMEDATA* ptGame, HUNIT hPlayer, const int32_t* pnClasses, int32_t nCount)
{
    SPLAYERINFO* ptInfo = hPlayer != nullptr ? UnitGetPlayerInfo(hPlayer) : nullptr;
    // The difficulty is checked against its limit before it is used below as an index into
    // ptIntro.
    if (ptGame == nullptr || ptInfo == nullptr || pnClasses == nullptr ||
        ptGame->bDifficulty >= NUM_PLAYER_DIFFICULTIES)
    {
        return;
    }
    SPLAYERINTRO* ptIntro = ptInfo->ptIntro[ptGame->bDifficulty];
    if (ptIntro == nullptr)
    {
        return;
    }
    // A count of 0 runs no pass, so an empty list leaves the flags as they are.
    for (int32_t i = 0; i < nCount; ++i)
    {
        PlayerIntroSetQuestFlag(ptIntro, pnClasses[i]);
    }
}

void QUESTSRemoveItem(SGAMEDATA* ptGame, HUNIT hPlayer, SINVENTORY* ptInventory, HUNIT hItem)
{
    if (ptGame == nullptr || hPlayer == nullptr || ptInventory == nullptr || hItem == nullptr)
    {
        return;
    }
    // A worn item goes to the cursor first, and is destroyed there like a
    // held one: the quest takes it in either case.
    const bool bWorn = UnitGetMode(hItem) == ITEM_MODE_INVBODY;
    // bWorn has to be read before this call, because deleting a worn item moves it and its mode
    // would no longer show where it was.
    ITEMSDeletePlayerItem(ptGame, hPlayer, hItem);
    // Compares with the item itself, so a different item on the cursor is not destroyed.
    if (bWorn && INVENTORYGetCursorItem(ptInventory) == hItem)
    {
        ITEMSDestroyCursorItem(ptGame, hPlayer, hItem);
    }
}

// Removes one item per call. With two items of the same code the second stays, and with none the
// call does nothing.
void QUESTSRemovePlayerItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode)
{
    if (hPlayer == nullptr)
    {
        return;
    }
    if (const HUNIT hItem = ITEMSFindPlayerItemByCode(ptGame, hPlayer, dwCode))
    {
        QUESTSRemoveItem(ptGame, hPlayer, hPlayer->ptInventory, hItem);
    }
}
