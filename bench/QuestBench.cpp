// Quests: the kill of a monster no quest follows, a timer run with ten
// timers, the whole quest picture sent to a player, making and freeing a
// game's forty quests, the clearing quest's kill in a level of 400 rooms
// (one kill, and a fight of ten kills in one frame), the hooks every object
// event and warp asks when no quest answers, a free spot in a crowded room,
// a boss's death taking forty monsters with it, the spawn block of level
// 108, the clearing of level 108 with 300 monsters in it, the act-2 item
// counts of a player who joins or leaves with forty items, act 2's special
// environment sent to eight clients, the ritual quest's portal and
// interaction hooks outside its level, and the unique and superunique hooks
// on every placement of an act-3 level whose quests take none of its
// monsters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/QUESTS/QuestsAct2.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"
#include "support/KaDrlg.h"
#include "support/PacketReader.h"
#include "support/UnitGame.h"

namespace
{

HUNIT sPlace(SGAMEDATA* ptGame, HROOM hRoom, int32_t eType, int32_t nClass, int32_t nOffset)
{
    // Players and monsters stand; an object starts operating.
    const int32_t nMode = eType == UNIT_OBJECT ? OBJECTMODE_OPERATING : katest::StandingMode(eType);
    HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nOffset, hRoom->tCoords.nY + 4, ptGame,
                                 hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
    if (hUnit != nullptr && hUnit->ptStatList == nullptr)
    {
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
    }
    return hUnit;
}

void BM_KillOfAnUnlinkedMonster(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    HUNIT hPlayer = sPlace(ptGame, hRoom, UNIT_PLAYER, 0, 4);
    HUNIT hMonster = sPlace(ptGame, hRoom, UNIT_MONSTER, MONSTER_THRALL, 10);
    for (auto _ : tState)
    {
        QUESTSMonsterKilled(ptGame, hMonster, hPlayer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KillOfAnUnlinkedMonster);

void BM_TimerRunWithTenTimers(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    // Half the timers are due at every run, the others every fourth.
    for (int32_t i = 0; i < 10; ++i)
    {
        QUESTSAddTimer(
            QUESTSGetQuestInfo(ptGame, i), [](SGAMEDATA*, SQUESTINFO*) -> uint8_t { return 0; },
            i % 2 == 0 ? 0 : 3);
    }
    for (auto _ : tState)
    {
        QUESTSRunTimers(ptGame);
    }
}
BENCHMARK(BM_TimerRunWithTenTimers);

void BM_SendAllStatus(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    HUNIT hPlayer = sPlace(ptGame, tGame.Rooms()[0], UNIT_PLAYER, 0, 4);
    SCLIENT* ptClient = ClientAddToGame(ptGame, 1, 0, "Bench", "", 0, 0);
    ClientSetPlayerUnit(ptClient, hPlayer);
    ClientSetUnitCached(ptClient);
    SUnitSetClient(hPlayer, ptClient);
    QUESTSPlayerEnterGame(ptGame, hPlayer, 0);
    for (int32_t nId :
         {QUESTID_A1_CLEARING, QUESTID_A1_BOSS, QUESTID_A1_RETURNED_ITEM, QUESTID_A1_STONES, QUESTID_A1_GUARD,
          QUESTID_A1_LAST, QUESTID_A2_BOOK, QUESTID_A2_ITEMS, QUESTID_A2_CHEST})
    {
        QUESTSGetQuestInfo(ptGame, nId)->bStatus = 2;
    }
    int nSends = 0;
    for (auto _ : tState)
    {
        QUESTSSendAllStatus(ptGame, hPlayer);
        if (++nSends == 100)
        {
            tState.PauseTiming();
            katest::TakeQueuedCommands(ptClient);
            nSends = 0;
            tState.ResumeTiming();
        }
    }
    SUnitSetClient(hPlayer, nullptr);
    ClientRemoveFromGame(ptGame, 1, 0);
}
BENCHMARK(BM_SendAllStatus);

void BM_InitAndFreeFortyQuests(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    for (auto _ : tState)
    {
        QUESTSFreeGame(ptGame);
        QUESTSInitGame(ptGame);
    }
}
BENCHMARK(BM_InitAndFreeFortyQuests);

// Level 8 as a grid of 20 x 20 rooms whose monsters the clearing quest
// follows; the region counts keep the level far from cleared.
struct SClearingLevel
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{20, 20, 8, LEVEL_MURKWATER_MARSH};
    SGAMEDATA* ptGame = tGame.Game();
    HUNIT hPlayer = sPlace(ptGame, tGame.Rooms()[0], UNIT_PLAYER, 0, 2);

    SClearingLevel()
    {
        if (SREGIONSTATS* ptRegion = MonRegionGet(ptGame->ptMonsterRegions, LEVEL_MURKWATER_MARSH))
        {
            ptRegion->nLiveCount = 1000000;
            ptRegion->nKillCount = 0;
        }
    }
    HUNIT Monster(size_t nRoom)
    {
        return sPlace(ptGame, tGame.Rooms()[nRoom], UNIT_MONSTER, MONSTER_THRALL, 4);
    }
};

void BM_ClearingQuestKillIn400Rooms(benchmark::State& tState)
{
    SClearingLevel tLevel;
    HUNIT hMonster = tLevel.Monster(200);
    if (hMonster == nullptr || hMonster->ptQuestLinks == nullptr)
    {
        tState.SkipWithError("the monster is not linked to the clearing quest");
        return;
    }
    for (auto _ : tState)
    {
        QUESTSMonsterKilled(tLevel.ptGame, hMonster, tLevel.hPlayer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearingQuestKillIn400Rooms);

void BM_ClearingFightOfTenKillsInOneFrame(benchmark::State& tState)
{
    SClearingLevel tLevel;
    std::vector<HUNIT> vMonsters;
    for (size_t i = 0; i < 10; ++i)
    {
        vMonsters.push_back(tLevel.Monster(i * 37));
    }
    for (auto _ : tState)
    {
        for (HUNIT hMonster : vMonsters)
        {
            QUESTSMonsterKilled(tLevel.ptGame, hMonster, tLevel.hPlayer);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearingFightOfTenKillsInOneFrame);

void BM_ObjectHookWithoutARow(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    // A chest: no quest follows its class.
    HUNIT hObject = sPlace(ptGame, tGame.Rooms()[0], UNIT_OBJECT, OBJECT_WOODEN_CHEST, 6);
    for (auto _ : tState)
    {
        QUESTSObjectHook(ptGame, hObject);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ObjectHookWithoutARow);

void BM_LevelEntryWithoutARow(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    HUNIT hPlayer = sPlace(ptGame, tGame.Rooms()[0], UNIT_PLAYER, 0, 4);
    int32_t nTo = 2;
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(QUESTSIsLevelEntryBlocked(ptGame, hPlayer, 1, nTo));
        nTo = nTo == 2 ? 3 : 2;
    }
}
BENCHMARK(BM_LevelEntryWithoutARow);

// A room of 16 x 16 tiles with a pack of twenty monsters, four subtiles
// apart, around the point: the search walks out of the pack.
void BM_FreeSpotInACrowdedRoom(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    const HROOM hRoom = tGame.Rooms()[0];
    const int32_t nX = hRoom->tCoords.nX + 40;
    const int32_t nY = hRoom->tCoords.nY + 40;
    for (int32_t i = 0; i < 20; ++i)
    {
        SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, nX - 8 + 4 * (i % 5), nY - 6 + 4 * (i / 5), ptGame,
                       hRoom, SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
    }
    for (auto _ : tState)
    {
        SUNITPOINT tPoint = {nX, nY};
        HROOM hFound = nullptr;
        QUESTSFindFreeSpot(hRoom, &tPoint, 2, 0x100, &hFound);
        benchmark::DoNotOptimize(hFound);
    }
}
BENCHMARK(BM_FreeSpotInACrowdedRoom);

// A boss dies among forty monsters: each gets its death scheduled. The
// deaths and death marks are taken back between runs, as their deaths would.
void BM_BossDeathAmongFortyMonsters(benchmark::State& tState)
{
    constexpr int32_t kDeathEvent = 7;
    const katest::BundledTables tTables;
    katest::UnitGame tGame(2, 2, 8, 2);
    SGAMEDATA* ptGame = tGame.Game();
    const std::vector<HROOM>& vRooms = tGame.Rooms();
    std::vector<HUNIT> vCrowd;
    for (int32_t i = 0; i < 40; ++i)
    {
        HUNIT hUnit = sPlace(ptGame, vRooms[static_cast<size_t>(i) % vRooms.size()], UNIT_MONSTER,
                             MONSTER_THRALL, 2 + 3 * (i / 4 % 10));
        if (hUnit != nullptr)
        {
            hUnit->dwFlags |= UNITFLAG_FINDCLASSA | UNITFLAG_FINDCLASSB;
            vCrowd.push_back(hUnit);
        }
    }
    HUNIT hBoss = sPlace(ptGame, vRooms[0], UNIT_MONSTER, MONSTER_THRALL, 20);
    for (auto _ : tState)
    {
        QuestsFXKillAroundWide(ptGame, hBoss);
        tState.PauseTiming();
        for (HUNIT hUnit : vCrowd)
        {
            EventRemoveUnitEvents(ptGame, hUnit, kDeathEvent, 0);
            std::fill(std::begin(hUnit->uTypeData.ptMonsterData->abModifierIds),
                      std::end(hUnit->uTypeData.ptMonsterData->abModifierIds), 0);
        }
        tState.ResumeTiming();
    }
    tState.counters["scheduled"] = static_cast<double>(vCrowd.size());
}
BENCHMARK(BM_BossDeathAmongFortyMonsters);

// Every spawn and restore of a room in level 108 asks whether the act-4
// quest keeps the level empty.
void BM_SpawnBlockAsk(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    for (auto _ : tState)
    {
        benchmark::DoNotOptimize(A4Q2IsSpawnBlocked(ptGame));
    }
}
BENCHMARK(BM_SpawnBlockAsk);

// Level 108 of act 4 as 3 x 3 rooms beside the act-1 game: the switches
// are operated, the markers call up the three wardens (each once a game),
// two of them die, and 300 hostile monsters stand in the level; the run is
// the last warden's death, which clears the level. A new game for each run.
class CClearing108
{
public:
    static constexpr int32_t kAct = 3;
    static constexpr int32_t kMonsters = 300;

    CClearing108()
    {
        m_ptAct = DungeonAllocAct(kAct, 1, 0, m_ptGame, 0, m_ptGame->hMemPool, 1, nullptr, nullptr);
        m_ptGame->ptAct[kAct] = m_ptAct;
        m_vRooms = katest::BuildRoomGrid(m_ptAct, DrlgGetLevel(DungeonGetActDrlg(m_ptAct), LEVEL_ASH_THRONE),
                                         3, 3, 8);
        m_hPlayer = sPlace(m_ptGame, m_vRooms[0], UNIT_PLAYER, 0, 2);
        QUESTSFreeGame(m_ptGame);
        QUESTSInitGame(m_ptGame);
        QUESTSGetHead(m_ptGame)->bPickedSet = 1;
        OperateSwitches();
        for (const HUNIT hMarker :
             UnitsOf(UNIT_OBJECT, [](HUNIT hUnit) { return UnitGetClass(hUnit) == 131; }))
        {
            QUESTSObjectHook(m_ptGame, hMarker);
        }
        m_vWardens =
            UnitsOf(UNIT_MONSTER, [](HUNIT hUnit) { return MonsterGetSuperUniqueIdIfSet(hUnit) >= 0; });
        if (m_vWardens.size() == 3)
        {
            QUESTSMonsterKilled(m_ptGame, m_vWardens[0], m_hPlayer);
            QUESTSMonsterKilled(m_ptGame, m_vWardens[1], m_hPlayer);
        }
        // The crowd comes after the wardens, so that their spots stay free.
        for (int32_t i = 0; i < kMonsters; ++i)
        {
            const HROOM hRoom = m_vRooms[static_cast<size_t>(i) % m_vRooms.size()];
            const int32_t nSpot = i / static_cast<int32_t>(m_vRooms.size());
            if (HUNIT hUnit =
                    SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + 2 + 3 * (nSpot % 6),
                                   hRoom->tCoords.nY + 2 + 3 * (nSpot / 6), m_ptGame, hRoom,
                                   SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0))
            {
                SUnitSetAlignment(hUnit, 0, 0);
            }
        }
    }
    ~CClearing108()
    {
        m_tGame.FreeAllUnits();
        DungeonFreeAct(m_ptAct);
        m_ptGame->ptAct[kAct] = nullptr;
    }
    CClearing108(const CClearing108&) = delete;
    CClearing108& operator=(const CClearing108&) = delete;

    bool Ready() const { return m_vWardens.size() == 3; }
    void KillLastWarden() { QUESTSMonsterKilled(m_ptGame, m_vWardens[2], m_hPlayer); }
    bool Cleared() { return A4Q2IsSpawnBlocked(m_ptGame) != 0; }

private:
    std::vector<HUNIT> UnitsOf(int32_t eType, bool (*pfnTake)(HUNIT)) const
    {
        std::vector<HUNIT> vUnits;
        for (const HROOM hRoom : m_vRooms)
        {
            for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
            {
                if (UnitGetType(hUnit) == eType && pfnTake(hUnit))
                {
                    vUnits.push_back(hUnit);
                }
            }
        }
        return vUnits;
    }
    // The five switches beside the centre of the level, each operated once.
    void OperateSwitches()
    {
        const HROOM hCentre = m_vRooms[4];
        const int32_t nX = hCentre->tCoords.nX + hCentre->tCoords.nSizeGameX / 2;
        const int32_t nY = hCentre->tCoords.nY + hCentre->tCoords.nSizeGameY / 2;
        using PFNOPERATE = int32_t (*)(SOBJECTPARAM*);
        const std::pair<int32_t, PFNOPERATE> atSwitches[] = {{392, A4Q2ObjOperateFunc52},
                                                             {393, A4Q2ObjOperateFunc52},
                                                             {394, A4Q2ObjOperateFunc54},
                                                             {395, A4Q2ObjOperateFunc55},
                                                             {396, A4Q2ObjOperateFunc56}};
        for (const auto& [nClass, pfnOperate] : atSwitches)
        {
            if (HUNIT hSwitch = SUnitAllocUnit(UNIT_OBJECT, nClass, nX - 6 + 3 * (nClass - 392), nY, m_ptGame,
                                               hCentre, SUNIT_ALLOC_PLACE, OBJECTMODE_NEUTRAL, 0))
            {
                SOBJECTPARAM tParam{m_ptGame, hSwitch, nullptr, nullptr, nClass};
                pfnOperate(&tParam);
            }
        }
    }

    katest::UnitGame m_tGame{1, 1, 8};
    SGAMEDATA* m_ptGame = m_tGame.Game();
    SACT* m_ptAct = nullptr;
    std::vector<HROOM> m_vRooms;
    HUNIT m_hPlayer = nullptr;
    std::vector<HUNIT> m_vWardens;
};

void BM_ClearingOf300Monsters(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    for (auto _ : tState)
    {
        tState.PauseTiming();
        auto ptLevel = std::make_unique<CClearing108>();
        if (!ptLevel->Ready())
        {
            tState.SkipWithError("the markers did not call three wardens");
            return;
        }
        tState.ResumeTiming();
        ptLevel->KillLastWarden();
        tState.PauseTiming();
        if (!ptLevel->Cleared())
        {
            tState.SkipWithError("the level was not cleared");
            return;
        }
        ptLevel.reset();
        tState.ResumeTiming();
    }
}
BENCHMARK(BM_ClearingOf300Monsters)->Unit(benchmark::kMicrosecond)->Iterations(30);

// A player with forty items offered to his grid (as many as it takes),
// among them the four act-2 quest parts, in a game whose quest set is
// decided. The join and the leave are timed over every quest's step.
struct SCarrierGame
{
    katest::BundledTables tTables;
    katest::UnitGame tGame{1, 1, 16};
    SGAMEDATA* ptGame = tGame.Game();
    HUNIT hFirst = sPlace(ptGame, tGame.Rooms()[0], UNIT_PLAYER, 0, 2);
    HUNIT hCarrier = sPlace(ptGame, tGame.Rooms()[0], UNIT_PLAYER, 1, 6);
    int32_t nItems = 0;

    SCarrierGame()
    {
        QUESTSPlayerEnterGame(ptGame, hFirst, 0);
        const char* szCodes[] = {"vip", "msf", "box", "hst"};
        for (int32_t i = 0; i < 40; ++i)
        {
            const int32_t nIndex = katest::ItemIndex(i < 4 ? szCodes[i] : i % 2 == 0 ? "rin" : "amu");
            HUNIT hItem =
                ITEMSCreateItemForOwner(hCarrier, nIndex, ptGame, ITEM_MODE_ONCURSOR, 2, 1, 1, 1, 1, 7, 8);
            if (hItem != nullptr && INVENTORYPlaceItemAutomatically(hCarrier->ptInventory, hItem, 0, 0, 0))
            {
                UnitSetMode(hItem, ITEM_MODE_STORED);
                ++nItems;
            }
        }
    }
};

void BM_JoinWithFortyItems(benchmark::State& tState)
{
    SCarrierGame tCarrier;
    for (auto _ : tState)
    {
        QUESTSPlayerEnterGame(tCarrier.ptGame, tCarrier.hCarrier, 0);
        tState.PauseTiming();
        QUESTSPlayerLeaveGame(tCarrier.ptGame, tCarrier.hCarrier);
        tState.ResumeTiming();
    }
    tState.counters["items"] = tCarrier.nItems;
}
BENCHMARK(BM_JoinWithFortyItems);

// The act-2 items quest's own step of the join: counting the carrier's quest parts.
void BM_PartCountOnJoinWithFortyItems(benchmark::State& tState)
{
    SCarrierGame tCarrier;
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(tCarrier.ptGame, QUESTID_A2_ITEMS);
    SQUESTPARAM tParam{};
    tParam.ptGame = tCarrier.ptGame;
    tParam.eCallback = QUESTCALLBACK_PLAYERJOINEDGAME;
    tParam.hPlayer = tCarrier.hCarrier;
    const PFNQUESTCALLBACK pfnJoined = pQuest->pCallback[QUESTCALLBACK_PLAYERJOINEDGAME];
    for (auto _ : tState)
    {
        pfnJoined(pQuest, &tParam);
    }
    tState.counters["items"] = tCarrier.nItems;
}
BENCHMARK(BM_PartCountOnJoinWithFortyItems);

void BM_LeaveWithFortyItems(benchmark::State& tState)
{
    SCarrierGame tCarrier;
    for (auto _ : tState)
    {
        tState.PauseTiming();
        QUESTSPlayerEnterGame(tCarrier.ptGame, tCarrier.hCarrier, 0);
        tState.ResumeTiming();
        QUESTSPlayerLeaveGame(tCarrier.ptGame, tCarrier.hCarrier);
    }
    tState.counters["items"] = tCarrier.nItems;
}
BENCHMARK(BM_LeaveWithFortyItems);

// Act 2 switches to its special cycle table (the chest of quest 10 set up
// while the quest had not begun): 0x53 and the quest notice to each of
// eight clients standing in the act.
void BM_EnvironmentSwitchToEightClients(benchmark::State& tState)
{
    constexpr int32_t kClients = 8;
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    SACT* ptAct2 = DungeonAllocAct(1, 1, 0, ptGame, 0, ptGame->hMemPool, 1, nullptr, nullptr);
    ptGame->ptAct[1] = ptAct2;
    std::vector<SCLIENT*> vClients;
    for (int32_t i = 0; i < kClients; ++i)
    {
        HUNIT hPlayer = sPlace(ptGame, tGame.Rooms()[0], UNIT_PLAYER, i % 7, 2 + 3 * i);
        SCLIENT* ptClient = ClientAddToGame(ptGame, static_cast<uint32_t>(i + 1), 0, "Bench", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        ClientSetAct(ptClient, 1);
        SUnitSetClient(hPlayer, ptClient);
        vClients.push_back(ptClient);
    }
    QUESTSGetHead(ptGame)->bPickedSet = 1;
    SQUESTINFO* pQuest = QUESTSGetQuestInfo(ptGame, QUESTID_A2_CHEST);
    HUNIT hChest = sPlace(ptGame, tGame.Rooms()[0], UNIT_OBJECT, OBJECT_WOODEN_CHEST, 40);
    SOBJECTINITPARAM tParam{ptGame, hChest, tGame.Rooms()[0], nullptr, nullptr, 0, 0};
    int nSwitches = 0;
    for (auto _ : tState)
    {
        pQuest->bState = 0;
        pQuest->bStatus = 0;
        A2Q3ChestInit(pQuest, &tParam);
        if (++nSwitches == 50)
        {
            tState.PauseTiming();
            for (SCLIENT* ptClient : vClients)
            {
                katest::TakeQueuedCommands(ptClient);
            }
            nSwitches = 0;
            tState.ResumeTiming();
        }
    }
    for (SCLIENT* ptClient : vClients)
    {
        SUnitSetClient(ClientGetPlayerUnit(ptClient, 0), nullptr);
    }
    for (int32_t i = 0; i < kClients; ++i)
    {
        ClientRemoveFromGame(ptGame, static_cast<uint32_t>(i + 1), 0);
    }
    tGame.FreeAllUnits();
    DungeonFreeAct(ptAct2);
    ptGame->ptAct[1] = nullptr;
}
BENCHMARK(BM_EnvironmentSwitchToEightClients);
// Every portal removal and every end of a player's interaction tells the
// act-5 ritual quest, which looks no further when the unit is not in its
// level (120).
void BM_RitualHooksOutsideTheLevel(benchmark::State& tState)
{
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    HUNIT hPlayer = sPlace(ptGame, tGame.Rooms()[0], UNIT_PLAYER, 0, 4);
    HUNIT hPortal = sPlace(ptGame, tGame.Rooms()[0], UNIT_OBJECT, OBJECT_TOWN_PORTAL, 8);
    for (auto _ : tState)
    {
        A5Q5PortalRemoved(ptGame, hPortal);
        A5Q5CheckLevelEmpty(ptGame, hPlayer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RitualHooksOutsideTheLevel);

// An act-3 level of sixteen rooms with forty monsters: each placement asks
// the figurine quest (whose target is already taken) and the hunt (out of the set).
void BM_Act3PlacementHooks(benchmark::State& tState)
{
    constexpr int32_t kAct3 = 2;
    const katest::BundledTables tTables;
    katest::UnitGame tGame(1, 1, 16);
    SGAMEDATA* ptGame = tGame.Game();
    SACT* ptAct = DungeonAllocAct(kAct3, 1, 0, ptGame, 0, ptGame->hMemPool, 1, nullptr, nullptr);
    ptGame->ptAct[kAct3] = ptAct;
    const std::vector<HROOM> vRooms =
        katest::BuildRoomGrid(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_ROTTING_DUNGEON), 4, 4, 8);
    std::vector<HUNIT> vMonsters;
    for (int32_t i = 0; i < 40; ++i)
    {
        vMonsters.push_back(sPlace(ptGame, vRooms[static_cast<size_t>(i % 16)], UNIT_MONSTER, MONSTER_THRALL,
                                   2 + (i / 16) * 4));
    }
    QUESTSGetHead(ptGame)->bPickedSet = 1;
    QUESTSUniqueSpawned(ptGame, vMonsters[0]);
    QUESTSGetQuestInfo(ptGame, QUESTID_A3_HUNT)->bInGame = 0;
    for (auto _ : tState)
    {
        for (const HUNIT hMonster : vMonsters)
        {
            QUESTSUniqueSpawned(ptGame, hMonster);
            QUESTSSuperUniqueSpawned(ptGame, hMonster);
        }
        benchmark::ClobberMemory();
    }
    tState.counters["per placement"] =
        benchmark::Counter(static_cast<double>(vMonsters.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    tGame.FreeAllUnits();
    DungeonFreeAct(ptAct);
    ptGame->ptAct[kAct3] = nullptr;
}
BENCHMARK(BM_Act3PlacementHooks);

} // namespace

BENCHMARK_MAIN();
