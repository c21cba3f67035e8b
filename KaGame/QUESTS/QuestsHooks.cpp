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

constexpr int32_t sgcNoQuest = -1;

// ---------------------------------------------------------------------------
// Object event 7, by object class
// ---------------------------------------------------------------------------

// A script's object hook: pQuest is null for rows that need no quest.
using PFNQUESTOBJECTHOOK = void (*)(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hObject);

struct SQUESTOBJECTHOOKROW
{
    int32_t nClass;
    int32_t nQuest; // sgcNoQuest: the hook runs without one
    PFNQUESTOBJECTHOOK pfnHook;
};

// Classes 131 and 189 have their own branches below.
constexpr std::array<SQUESTOBJECTHOOKROW, 12> sgcObjectHooks = {{
    {26, sgcNoQuest, A1Q4CageOpened},
    {122, 11, A2Q4PlacePassage},
    {268, 4, A1Q4DropGold},
    {341, 20, A3Q6SecondObjectEvent},
    {367, 16, A3Q2LinkedRestore},
    {371, 5, A1Q5TargetObjectEvent},
    {376, 24, A4Q3WorkObjectDrops},
    {459, sgcNoQuest, A5Q4PortalHook},
    {460, sgcNoQuest, A5Q3MarkerHook},
    {461, sgcNoQuest, A5Q3PeddlerHook},
    {474, 35, A5Q5AltarHook},
    {475, 35, A5Q5AltarHook},
}};
constexpr SQUESTOBJECTHOOKROW sgcObjectHook476 = {476, 35, A5Q5AltarHook};

// The exit objects (class 189) by where they stand.
constexpr PFNQUESTOBJECTHOOK sgcExitHookAct1 = A1Q4ExitObjectStep; // quest 4
constexpr PFNQUESTOBJECTHOOK sgcExitHookHold = A5Q3ExitHook;       // quest 33: level 109, 113 and above
constexpr PFNQUESTOBJECTHOOK sgcExitHookOther = A5Q2ExitHook;      // quest 32

// The shrine-like object of class 131: opens, and wakes a guard or a quest.
constexpr int32_t sgcAltarGuardLevel = 76;
constexpr int32_t sgcAltarQuestLevel = 108;
constexpr PFNQUESTOBJECTHOOK sgcAltarHook = A4Q2MarkerHook; // quest 23

// Calls a row's hook: with its quest when the row names one that exists.
void sCallObjectHook(SGAMEDATA* ptGame, int32_t nQuest, PFNQUESTOBJECTHOOK pfnHook, HUNIT hObject)
{
    SQUESTINFO* pQuest = nQuest != sgcNoQuest ? QUESTSGetQuestInfo(ptGame, nQuest) : nullptr;
    if (pfnHook == nullptr || (nQuest != sgcNoQuest && pQuest == nullptr))
    {
        return;
    }
    pfnHook(ptGame, pQuest, hObject);
}

int32_t sUnitLevel(HUNIT hUnit)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    return hRoom != nullptr ? DungeonGetRoomLevelId(hRoom) : 0;
}

void sAltarHook(SGAMEDATA* ptGame, HUNIT hObject)
{
    if (UnitGetRoom(hObject) == nullptr)
    {
        return;
    }
    if (UnitGetMode(hObject) == OBJECTMODE_OPERATING)
    {
        UnitSetMode(hObject, OBJECTMODE_OPENED);
    }
    const int32_t nLevel = sUnitLevel(hObject);
    if (nLevel == sgcAltarGuardLevel)
    {
        MonSpawnAtUnit(ptGame, hObject, MONSTER_SUN_BROOD, MONMODE_NEUTRAL, 0, 0);
    }
    else if (nLevel == sgcAltarQuestLevel)
    {
        sgcAltarHook(ptGame, nullptr, hObject);
    }
}

void sExitHook(SGAMEDATA* ptGame, HUNIT hObject)
{
    const int32_t nLevel = sUnitLevel(hObject);
    if (DrlgGetActNum(nLevel) == 0)
    {
        sCallObjectHook(ptGame, 4, sgcExitHookAct1, hObject);
    }
    else if (nLevel == 109 || nLevel >= 113)
    {
        sCallObjectHook(ptGame, 33, sgcExitHookHold, hObject);
    }
    else
    {
        sCallObjectHook(ptGame, 32, sgcExitHookOther, hObject);
    }
}

// ---------------------------------------------------------------------------
// Object init functions 7, 15, 18, 19, 20 and 23
// ---------------------------------------------------------------------------

using PFNQUESTOBJECTINIT = void (*)(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam);

struct SQUESTOBJECTINITROW
{
    int32_t nQuest;
    PFNQUESTOBJECTINIT pfnHook;
    BOOL bOpenWithout; // without the quest (or its script) the object opens
};

constexpr SQUESTOBJECTINITROW sgcInit07 = {4, A1Q4InitCage, 1};
constexpr SQUESTOBJECTINITROW sgcInit15 = {3, A1Q3InitObject, 1};
constexpr SQUESTOBJECTINITROW sgcInit18 = {11, A2Q4NpcObjectInitEarly, 0};
constexpr SQUESTOBJECTINITROW sgcInit19 = {11, A2Q4NpcObjectInitLate, 0};
constexpr SQUESTOBJECTINITROW sgcInit20 = {10, A2Q3ChestInit, 1};
// Without quest 15 this object opens like the others (it cannot wait for a
// quest that is not in the game).
constexpr SQUESTOBJECTINITROW sgcInit23 = {15, A3Q1ChestInit, 1};

void sObjectInit(const SQUESTOBJECTINITROW& tRow, SOBJECTINITPARAM* ptParam)
{
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptParam->ptGame, tRow.nQuest);
    if (pQuest != nullptr && tRow.pfnHook != nullptr)
    {
        tRow.pfnHook(pQuest, ptParam);
        return;
    }
    if (tRow.bOpenWithout && UnitGetMode(ptParam->hObject) != OBJECTMODE_OPENED)
    {
        UnitSetMode(ptParam->hObject, OBJECTMODE_OPENED);
    }
}

// ---------------------------------------------------------------------------
// Preset objects that hand their script to a quest, by object class
// ---------------------------------------------------------------------------

using PFNQUESTPRESETHOOK = void (*)(SGAMEDATA* ptGame, SPRESETPATH* ptScript);

struct SQUESTPRESETROW
{
    int32_t nClass;
    PFNQUESTPRESETHOOK pfnHook;
};

constexpr std::array<SQUESTPRESETROW, 3> sgcPresetObjects = {{
    {459, A5Q3PathAPlaced},
    {461, A5Q3PathBPlaced},
    {543, A5Q1PresetPlaced},
}};

// ---------------------------------------------------------------------------
// Level entry, by target level
// ---------------------------------------------------------------------------

using PFNQUESTENTRYTEST = BOOL (*)(SQUESTINFO* pQuest, HUNIT hPlayer, int32_t nToLevel);

struct SQUESTENTRYROW
{
    int32_t nQuest;     // 0: the level is not gated
    int32_t nFromLevel; // 0: from anywhere
    PFNQUESTENTRYTEST pfnTest;
};

BOOL sLevel73Closed(SQUESTINFO* pQuest, HUNIT, int32_t)
{
    return A2Q6IsLevel73Closed(pQuest->ptGame);
}

constexpr int32_t sgcEntryLevels = 133;
constexpr std::array<SQUESTENTRYROW, sgcEntryLevels> sMakeEntryChart()
{
    std::array<SQUESTENTRYROW, sgcEntryLevels> tChart{};
    tChart[73] = {13, 0, sLevel73Closed};
    tChart[100] = {19, 0, A3Q5IsLevel100Closed};
    tChart[118] = {35, 120, A5Q5IsEntryBlocked};
    tChart[128] = {35, 120, A5Q5IsEntryBlocked};
    tChart[132] = {36, 0, A5Q6IsEntryBlocked};
    return tChart;
}
constexpr std::array<SQUESTENTRYROW, sgcEntryLevels> sgcEntryChart = sMakeEntryChart();

// ---------------------------------------------------------------------------
// Items used with the use command, by code
// ---------------------------------------------------------------------------

using PFNQUESTUSEITEM = void (*)(SGAMEDATA* ptGame, HUNIT hPlayer);

struct SQUESTUSEROW
{
    uint32_t dwCode;
    int32_t nQuest;
    PFNQUESTUSEITEM pfnHook;
};

constexpr std::array<SQUESTUSEROW, 2> sgcUseItems = {{
    {KaCode("bkd "), 4, A1Q4UseBook},
    {KaCode("trs "), 13, A2Q6UseItem},
}};

// ---------------------------------------------------------------------------
// Act travel
// ---------------------------------------------------------------------------

// The act travel: the town characters and level it starts from, and the quest items it takes.
constexpr int32_t sgcTravelNpcAct1 = 155;
constexpr int32_t sgcTravelNpcAct2 = 210;
constexpr int32_t sgcTravelNpcAct4 = 367;
constexpr int32_t sgcTravelLevelAct3 = 102;
constexpr uint32_t sgcTravelItemsAct2[] = {KaCode("msf "), KaCode("vip ")};
constexpr uint32_t sgcTravelItemsAct3[] = {KaCode("qey "), KaCode("qhr "), KaCode("qbr "), KaCode("qf1 "),
                                           KaCode("qf2 ")};

BOOL sFlag(SQUESTRECORD* hRecord, int32_t nIndex, int32_t nFlag)
{
    return QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0;
}

void sSetDone(SQUESTRECORD* hRecord, int32_t nIndex)
{
    QuestRecordSetFlag(hRecord, nIndex, QUESTFLAG_COMPLETED);
    QuestRecordSetFlag(hRecord, nIndex, QUESTFLAG_CREDITED);
}

// Marks the player busy and sends the UI code, unless he already is busy.
BOOL sTakeBusy(HUNIT hPlayer)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    if (ptInfo == nullptr || ptInfo->bBusy == 1)
    {
        return 0;
    }
    ptInfo->bBusy = 1;
    return 1;
}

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

void sSetActNpcFlags(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAct)
{
    const std::span<const int32_t> tList = QUESTSGetNpcList(nAct);
    QUESTSSetNpcQuestFlags(ptGame, hPlayer, tList.data(), static_cast<int32_t>(tList.size()));
}

template <size_t N> void sRemoveItems(SGAMEDATA* ptGame, HUNIT hPlayer, const uint32_t (&dwCodes)[N])
{
    for (const uint32_t dwCode : dwCodes)
    {
        QUESTSRemovePlayerItem(ptGame, hPlayer, dwCode);
    }
}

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
    if (sFlag(hRecord, QUESTINDEX_A1_LAST, QUESTFLAG_CREDITED) &&
        sFlag(hRecord, QUESTINDEX_A1_LAST, QUESTFLAG_COMPLETED) && pQuest6 != nullptr && pQuest6->bInGame)
    {
        // A quest whose script takes no level changes is left alone.
        if (const PFNQUESTCALLBACK pfnChanged = pQuest6->pCallback[QUESTCALLBACK_CHANGEDLEVEL])
        {
            SQUESTPARAM tParam{};
            tParam.ptGame = ptGame;
            tParam.eCallback = QUESTCALLBACK_CHANGEDLEVEL;
            tParam.hPlayer = hPlayer;
            tParam.nArg1 = 1;
            tParam.nArg2 = 40;
            pfnChanged(pQuest6, &tParam);
        }
    }
    A1Q4StartQuest(ptGame, hPlayer);
}

void sTravelFromAct2(SGAMEDATA* ptGame, HUNIT hPlayer, SQUESTRECORD* hRecord)
{
    if (sFlag(hRecord, QUESTINDEX_A2_TRAVEL, QUESTFLAG_COMPLETED))
    {
        return;
    }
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
    if (sFlag(hRecord, QUESTINDEX_A4_TRAVEL, QUESTFLAG_COMPLETED) || ptGame->dwExpansion == 0)
    {
        return;
    }
    sSetDone(hRecord, QUESTINDEX_A4_TRAVEL);
    // Act index 3 has no town list; the act-2 list is the one set here.
    sSetActNpcFlags(ptGame, hPlayer, 1);
    QUESTSSendPlayerRecord(ptGame, hPlayer);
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
    if (nClass == sgcObjectHook476.nClass)
    {
        sCallObjectHook(ptGame, sgcObjectHook476.nQuest, sgcObjectHook476.pfnHook, hObject);
        return;
    }
    for (const SQUESTOBJECTHOOKROW& tRow : sgcObjectHooks)
    {
        if (tRow.nClass == nClass)
        {
            sCallObjectHook(ptGame, tRow.nQuest, tRow.pfnHook, hObject);
            return;
        }
    }
}

void QUESTSObjInitFunc07(SOBJECTINITPARAM* ptParam)
{
    sObjectInit(sgcInit07, ptParam);
}

void QUESTSObjInitFunc15(SOBJECTINITPARAM* ptParam)
{
    sObjectInit(sgcInit15, ptParam);
}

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

void QUESTSObjectOperated(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nLevelId, HUNIT hObject)
{
    if (ptGame == nullptr)
    {
        return;
    }
    // The act-3 travel object stands in its level; the other travel objects
    // open quest 20's objects.
    if (nLevelId != sgcTravelLevelAct3)
    {
        A3Q6ObjectsOpen(ptGame, hObject);
        return;
    }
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
    // Classes 459 and 461 go to quest 33's script, 543 to quest 31's.
    for (const SQUESTPRESETROW& tRow : sgcPresetObjects)
    {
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

void QUESTSUniqueSpawned(SGAMEDATA* ptGame, HUNIT hMonster)
{
    if (ptGame == nullptr || hMonster == nullptr || DrlgGetActNum(sUnitLevel(hMonster)) != 2)
    {
        return;
    }
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A3_FIGURINE);
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(UnitGetClass(hMonster));
    if (pQuest == nullptr || !pQuest->bInGame || UnitGetClass(hMonster) == MONSTER_REED_CHIEFTAIN ||
        ptRow == nullptr || DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_FLYING))
    {
        return;
    }
    A3Q4UniquePlaced(pQuest, hMonster);
}

void QUESTSSuperUniqueSpawned(SGAMEDATA* ptGame, HUNIT hMonster)
{
    if (ptGame == nullptr || hMonster == nullptr || sUnitLevel(hMonster) >= 108)
    {
        return;
    }
    A3Q5SuperUniquePlaced(ptGame, hMonster);
}

void QUESTSUnitDeactivated(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (ptGame == nullptr || hUnit == nullptr || hUnit->ptQuestLinks == nullptr ||
        DrlgGetActNum(sUnitLevel(hUnit)) != 2)
    {
        return;
    }
    SQUESTINFO* pQuest = hUnit->ptQuestLinks->pQuest;
    if (pQuest == nullptr || pQuest->eFilter != 20 || !pQuest->bActive)
    {
        return;
    }
    A3Q4UnitStored(pQuest, hUnit);
}

BOOL QUESTSIsLevelEntryBlocked(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nFromLevel, int32_t nToLevel)
{
    const SQUESTENTRYROW* ptRow = ChartGetRow(sgcEntryChart, nToLevel);
    if (ptGame == nullptr || ptRow == nullptr || ptRow->pfnTest == nullptr ||
        (ptRow->nFromLevel != 0 && ptRow->nFromLevel != nFromLevel))
    {
        return 0;
    }
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, ptRow->nQuest);
    return pQuest != nullptr ? ptRow->pfnTest(pQuest, hPlayer, nToLevel) : 0;
}

BOOL QUESTSSkillHook(SGAMEDATA* ptGame, SUNITPOINT* ptPoint, int32_t nLevel, HROOM* phRoom)
{
    constexpr int32_t sgcChamberLevel = 73;
    return nLevel == sgcChamberLevel ? A2Q6PortalTownSpot(ptGame, ptPoint, phRoom) : 0;
}

void QUESTSUseItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId)
{
    if (ptGame == nullptr || hPlayer == nullptr)
    {
        return;
    }
    const HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId);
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
        if (tRow.dwCode == ptRow->dwCode && tRow.pfnHook != nullptr &&
            QUESTSGetQuestInfo(ptGame, tRow.nQuest) != nullptr)
        {
            tRow.pfnHook(ptGame, hPlayer);
        }
    }
}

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
    case sgcTravelNpcAct1:
        sTravelFromAct1(ptGame, hPlayer, hRecord);
        break;
    case sgcTravelNpcAct2:
        sTravelFromAct2(ptGame, hPlayer, hRecord);
        break;
    case sgcTravelNpcAct4:
        sTravelFromAct4(ptGame, hPlayer, hRecord);
        break;
    default:
        break;
    }
}

void QUESTSSetNpcQuestFlags(SGAMEDATA* ptGame, HUNIT hPlayer, const int32_t* pnClasses, int32_t nCount)
{
    SPLAYERINFO* ptInfo = hPlayer != nullptr ? UnitGetPlayerInfo(hPlayer) : nullptr;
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
    const bool bWorn = UnitGetMode(hItem) == ITEMMODE_EQUIPPED;
    ITEMSDeletePlayerItem(ptGame, hPlayer, hItem);
    if (bWorn && INVENTORYGetCursorItem(ptInventory) == hItem)
    {
        ITEMSDestroyCursorItem(ptGame, hPlayer, hItem);
    }
}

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
