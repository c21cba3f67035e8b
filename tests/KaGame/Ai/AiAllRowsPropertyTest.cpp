// Every row of both AI charts: the slot map (which rows think and which
// leave), and each row and special state driving one monster for 2,000
// frames in a game with all quests, a town with a talking NPC and two
// players: nothing crashes, no monster is left without a way to think again
// (but the rows that stop for good), every block goes back to the pool, and
// the same seeds give the same draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/MONSTER/MonsterModeInternal.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "support/KaDrlg.h"
#include "support/UnitGame.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "support/BundledTables.h"
#include "support/ScopedRow.h"
#include "tests/KaGame/Ai/AiFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiAllRowsPropertyTestLocal
{

namespace
{

TEST(AiSlotMapTest, EveryRowButZeroHasAThinkAndOnlyTheRowsThatHandOverLeave)
{
    const SAICHARTS& tCharts = AIGetBuiltInCharts();
    const std::set<int32_t> setRowLeaves = {11, 15, 29, 51, 52, 61, 65, 128, 135, 140};
    for (int32_t nRow = 1; nRow < NUM_AI_ROWS; ++nRow)
    {
        const SAIFUNCTIONENTRY& tEntry = (*tCharts.ptMain)[static_cast<size_t>(nRow)];
        EXPECT_NE(tEntry.pfnThink, nullptr) << "row " << nRow;
        if (nRow != 1 && nRow != 100)
        {
            EXPECT_NE(tEntry.pfnThink, &AISleepThink) << "row " << nRow;
        }
        EXPECT_EQ(tEntry.pfnLeave != nullptr, setRowLeaves.count(nRow) == 1) << "row " << nRow;
    }
    for (int32_t nState = 1; nState < NUM_AI_STATES; ++nState)
    {
        const SAIFUNCTIONENTRY& tEntry = (*tCharts.ptStates)[static_cast<size_t>(nState)];
        EXPECT_NE(tEntry.pfnThink, nullptr) << "state " << nState;
        EXPECT_EQ(tEntry.pfnLeave != nullptr, nState == 4) << "state " << nState;
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t kFrames = 400;
#else
constexpr int32_t kFrames = 2000;
#endif
constexpr int32_t kModeFrames = 12;
constexpr uint32_t kGameSeed = 4711;
constexpr int32_t kSettleFrames = 50;
// Rows that stop thinking for good: the empty row, row 66 once spent and
// row 121 after its last cast.
constexpr std::array<int32_t, 3> kRowsThatRetire = {0, 66, 121};

// One pass over every row and state in a game of its own.
class AllRowsGame
{
public:
    // Monsters of the class (whose row the cases change) fight in the wild.
    AllRowsGame(SMONSTERSTATS* ptRow, int32_t nClass)
        : m_tGame(3, 3, 8, LEVEL_THORNFIELD, static_cast<int32_t>(kGameSeed)), m_ptRow(ptRow),
          m_nClass(nClass)
    {
        m_ptGame = m_tGame.Game();
        SACT* ptAct = m_ptGame->ptAct[0];
        m_hTown =
            katest::BuildRoomGrid(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD), 1, 1, 8)[0];
        // Every quest of every act.
        m_ptGame->dwExpansion = 1;
        QUESTSFreeGame(m_ptGame);
        QUESTSInitGame(m_ptGame);
        QUESTSGetHead(m_ptGame)->bPickedSet = 1;
        // The town: an NPC talking with a player.
        m_hNpc = Place(UNIT_MONSTER, MONSTER_TRINKET_SELLER, m_hTown, 10, 10);
        m_hTalker = Place(UNIT_PLAYER, 0, m_hTown, 12, 10);
        SMONSTERDATA* ptData = m_hNpc->uTypeData.ptMonsterData;
        if (ptData != nullptr && ptData->pptInteractList != nullptr)
        {
            MonsterAIInteractBegin(m_ptGame, m_hTalker, m_hNpc, ptData->pptInteractList);
        }
        // The object the exit seekers walk into.
        Place(UNIT_OBJECT, OBJECT_WAY_MARK, Room(4), 10, 25);
        // The town settles first: its NPC makes its home and its talk.
        for (int32_t nFrame = 0; nFrame < kSettleFrames; ++nFrame)
        {
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
        }
        m_nBaseline = PoolBlocksBesidesEvents();
    }
    ~AllRowsGame() { QUESTSFreeGame(m_ptGame); }
    AllRowsGame(const AllRowsGame&) = delete;
    AllRowsGame& operator=(const AllRowsGame&) = delete;

    // Drives a monster of the row (or of row 2 in the special state) for the
    // frames and returns a digest of every draw of its seed.
    uint64_t Drive(int32_t nRow, int32_t nState)
    {
        SCOPED_TRACE(testing::Message() << "row " << nRow << " state " << nState);
        m_ptRow->nAI = static_cast<int16_t>(nRow);
        const std::set<uint32_t> setBefore = UnitIds();
        SSEED tSeed{static_cast<uint32_t>(nRow * 31 + nState), 7};
        HUNIT hTarget = Target(&tSeed);
        HUNIT hUnit = Place(UNIT_MONSTER, m_nClass, Room(4), 0, 20);
        EXPECT_NE(hUnit, nullptr);
        if (hUnit == nullptr)
        {
            return 0;
        }
        const uint32_t dwId = UnitGetId(hUnit);
        SeedInit(&hUnit->tSeed, static_cast<uint32_t>(nRow * 1000 + nState));
        SUnitSetAlignment(hUnit, 0, 0);
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, 100 << 8, 0);
        AISetOwner(m_ptGame, hUnit, dwId, UNIT_MONSTER, 1, 0);
        AISetState(m_ptGame, hUnit, SUnitGetAiControl(hUnit), 0);
        if (nState != 0)
        {
            UnitSetTargetUnit(hUnit, hTarget);
            AISetState(m_ptGame, hUnit, SUnitGetAiControl(hUnit), nState);
        }
        AIScheduleThink(m_ptGame, hUnit, 1);
        const bool bRetires = std::find(kRowsThatRetire.begin(), kRowsThatRetire.end(),
                                        nState == 0 ? nRow : -1) != kRowsThatRetire.end();
        uint64_t nDigest = 1469598103934665603ull;
        int32_t nInMode = 0;
        int32_t eLastMode = UnitGetMode(hUnit);
        for (int32_t nFrame = 0; nFrame < kFrames; ++nFrame)
        {
            if (nFrame % 97 == 0)
            {
                SUnitFreeUnit(m_ptGame, hTarget);
                hTarget = Target(&tSeed);
            }
            if (nFrame % 13 == 0 && !SUnitIsDead(hUnit))
            {
                hUnit->uTypeData.ptMonsterData->nLastMode = MONMODE_GETHIT;
                StatsSetUnitStat(hUnit, STAT_LIFE,
                                 (5 + static_cast<int32_t>(SeedRandomRange(&tSeed, 95))) << 8, 0);
            }
            ++m_ptGame->dwFrame;
            EventProcessEvents(m_ptGame);
            hUnit = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId);
            if (hUnit == nullptr)
            {
                ++m_nGone;
                break;
            }
            nDigest = (nDigest ^ hUnit->tSeed.dwLow ^ (static_cast<uint64_t>(hUnit->tSeed.dwHigh) << 32)) *
                      1099511628211ull;
            EXPECT_FALSE(AIIsFrozen(hUnit) && !bRetires && !SUnitIsDead(hUnit)) << "frame " << nFrame;
            if (AIIsFrozen(hUnit) && !bRetires && !SUnitIsDead(hUnit))
            {
                break;
            }
            // The fixture class has no animations: a mode ends after 12 frames.
            nInMode = UnitGetMode(hUnit) != eLastMode ? 0 : nInMode + 1;
            eLastMode = UnitGetMode(hUnit);
            if (nInMode >= kModeFrames && eLastMode != MONMODE_NEUTRAL && !SUnitIsDead(hUnit))
            {
                MonModeEndAction(m_ptGame, hUnit, 0);
            }
        }
        SUnitFreeUnit(m_ptGame, hTarget);
        FreeUnitsSince(setBefore);
        return nDigest;
    }
    size_t PoolBlocksBesidesEvents() const { return katest::AiPoolBlocksBesidesEvents(m_ptGame); }
    size_t Baseline() const { return m_nBaseline; }
    // How many monsters left the game inside their own think.
    int32_t Gone() const { return m_nGone; }

private:
    HROOM Room(size_t nIndex) const { return m_tGame.Rooms()[nIndex]; }
    // A unit at the offset from the room's corner, in the room of the grid
    // (or the town) that holds the spot.
    HUNIT Place(int32_t eType, int32_t nClass, HROOM hFrom, int32_t nDX, int32_t nDY)
    {
        const int32_t nX = hFrom->tCoords.nX + nDX;
        const int32_t nY = hFrom->tCoords.nY + nDY;
        HROOM hRoom = DungeonTestCoordsContain(&m_hTown->tCoords, nX, nY) ? m_hTown : nullptr;
        for (HROOM hGrid : m_tGame.Rooms())
        {
            hRoom = hRoom == nullptr && DungeonTestCoordsContain(&hGrid->tCoords, nX, nY) ? hGrid : hRoom;
        }
        if (hRoom == nullptr)
        {
            ADD_FAILURE() << "no room at " << nX << ", " << nY;
            return nullptr;
        }
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, nX, nY, m_ptGame, hRoom, SUNIT_ALLOC_PLACE,
                                     katest::StandingMode(eType), 0);
        if (hUnit != nullptr)
        {
            if (hUnit->ptStatList == nullptr)
            {
                StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
            }
            hUnit->dwFlags |= 0x4;
            if (eType == UNIT_PLAYER)
            {
                TargetsCreatePlayerList(m_ptGame, hUnit, 0);
            }
        }
        return hUnit;
    }
    // The second player, somewhere around the monster.
    HUNIT Target(SSEED* ptSeed)
    {
        return Place(UNIT_PLAYER, 0, Room(0), 20 + static_cast<int32_t>(SeedRandomRange(ptSeed, 50)),
                     40 + static_cast<int32_t>(SeedRandomRange(ptSeed, 40)));
    }
    std::set<uint32_t> UnitIds() const
    {
        std::set<uint32_t> setIds;
        for (int32_t eType = 0; eType < GAME_UNIT_KINDS; ++eType)
        {
            for (SUNIT* ptHead : m_ptGame->ptUnitLists[eType])
            {
                for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
                {
                    setIds.insert(static_cast<uint32_t>(eType) << 28 ^ UnitGetId(ptUnit));
                }
            }
        }
        return setIds;
    }
    // What a case left behind (its monster, summons, missiles, drops) goes,
    // and the rooms forget the units that left them.
    void FreeUnitsSince(const std::set<uint32_t>& setBefore)
    {
        std::vector<HUNIT> vNew;
        for (int32_t eType = 0; eType < GAME_UNIT_KINDS; ++eType)
        {
            for (SUNIT* ptHead : m_ptGame->ptUnitLists[eType])
            {
                for (SUNIT* ptUnit = ptHead; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
                {
                    if (setBefore.count(static_cast<uint32_t>(eType) << 28 ^ UnitGetId(ptUnit)) == 0)
                    {
                        vNew.push_back(ptUnit);
                    }
                }
            }
        }
        for (HUNIT hUnit : vNew)
        {
            SUnitFreeUnit(m_ptGame, hUnit);
        }
        for (HROOM hRoom : m_tGame.Rooms())
        {
            DungeonFreeRoomEvents(hRoom);
        }
        DungeonFreeRoomEvents(m_hTown);
    }

    katest::UnitGame m_tGame;
    SMONSTERSTATS* m_ptRow;
    int32_t m_nClass;
    SGAMEDATA* m_ptGame = nullptr;
    HROOM m_hTown = nullptr;
    HUNIT m_hNpc = nullptr;
    HUNIT m_hTalker = nullptr;
    size_t m_nBaseline = 0;
    int32_t m_nGone = 0;
};

// Each pass makes a game of its own, so the fixture holds none: it loads the
// tables and patches the fighting class the cases drive.
class AiAllRowsPropertyTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    AiAllRowsPropertyTest()
        : m_tRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL))),
          m_tRow2(const_cast<SMONSTERSTATS2*>(MonsterGetStats2Row(MONSTER_THRALL)))
    {
        m_tRow->dwFlags |= 1u << MONSTATSFLAG_ENABLED | 1u << MONSTATSFLAG_SWITCHAI;
        m_tRow2->dwModes |= 1u << MONMODE_WALK | 1u << MONMODE_NEUTRAL | 1u << MONMODE_ATTACK1 |
                            1u << MONMODE_RUN | 1u << MONMODE_ATTACK2 | 1u << MONMODE_CAST |
                            1u << MONMODE_SKILL2 | 1u << MONMODE_SKILL3 | 1u << MONMODE_SKILL4 |
                            1u << MONMODE_DEATH;
        katest::AiGiveMiddlingRow(&*m_tRow);
    }
    // One pass: the digests of every case in order.
    std::vector<uint64_t> RunPass()
    {
        AllRowsGame tGame(m_tRow.operator->(), MONSTER_THRALL);
        std::vector<uint64_t> vDigests;
        for (int32_t nRow = 0; nRow < NUM_AI_ROWS; ++nRow)
        {
            vDigests.push_back(tGame.Drive(nRow, 0));
        }
        for (int32_t nState = 1; nState < NUM_AI_STATES; ++nState)
        {
            vDigests.push_back(tGame.Drive(2, nState));
        }
        EXPECT_EQ(tGame.PoolBlocksBesidesEvents(), tGame.Baseline());
        EXPECT_GE(tGame.Gone(), 1) << "the exit seeker vanished";
        return vDigests;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::ScopedRow<SMONSTERSTATS> m_tRow;
    katest::ScopedRow<SMONSTERSTATS2> m_tRow2;
};

TEST_F(AiAllRowsPropertyTest, EveryRowAndStateThinksOnAndTheSameSeedsDrawTheSame)
{
    const std::vector<uint64_t> vFirst = RunPass();
    const std::vector<uint64_t> vSecond = RunPass();
    EXPECT_EQ(vFirst, vSecond);
}

} // namespace

} // namespace AiAllRowsPropertyTestLocal
