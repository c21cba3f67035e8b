// The hills' monsters in a host game: the level's list names four hounds and
// the wisp well; each hound casts the skills of its own columns under its row
// (the near skill beside the player, the far skill from afar), so each
// skill's missile flies, and the rooms a player enters make the well, which
// calls the list's kin.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiHillsHostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 34;
constexpr int32_t kFrames = 400;
constexpr int32_t kSeed = 5150;
// Hills whose first rooms hold a well on open ground: its call lands 2 east
// and 4 south of it, and a well whose spot there is blocked never calls.
constexpr int32_t kWellSeed = 5152;
constexpr int32_t kCasterRow = 34;
constexpr int32_t kNear = 3;                // within the row's reach: the first skill column
constexpr int32_t kFar = -16;               // beyond it (west of the player): the second
constexpr uint32_t kCalledFlag = 0x4000000; // a monster a skill called
constexpr int32_t kStepAway = 8;            // off the well's call spot, within its reach

constexpr int32_t kBarbHound = 29;
constexpr int32_t kSporeHound = 31;
constexpr int32_t kSlateHound = 32;
constexpr int32_t kScorchHound = 33;

// Missile rows.
constexpr int32_t kArrow = 0;
constexpr int32_t kEmberBolt = 2;
constexpr int32_t kVenomCloud = 3;

struct SCASE
{
    int32_t nSkill;
    int32_t nClass;
    int32_t nColumn; // the class's skill column that holds it
    int32_t nDistance;
    int32_t nMissile;
};

class AiHillsHostTest : public katest::QuestHostFixture
{
protected:
    AiHillsHostTest() : QuestHostFixture(CLIENT) {}

    uint32_t SpawnBeside(int32_t nClass, int32_t nDistance)
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hUnit =
                    QUESTSSpawnMonsterNear(ptGame, UnitGetPosX(hPlayer) + nDistance, UnitGetPosY(hPlayer),
                                           UnitGetRoom(hPlayer), 0, nClass);
                dwId = hUnit != nullptr ? UnitGetId(hUnit) : 0;
            });
        return dwId;
    }

    // True when a missile of the class that the monster owns flies; the
    // player is healed so that the watch never ends in his death.
    bool OwnsMissile(uint32_t dwId, int32_t nMissile)
    {
        bool bSeen = false;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0);
                const HUNIT hOwner = SUnitFindUnit(ptGame, UNIT_MONSTER, dwId);
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS && hOwner != nullptr; ++nList)
                {
                    for (HUNIT hMissile = ptGame->ptUnitLists[UNITKIND_MISSILE][nList]; hMissile != nullptr;
                         hMissile = SUnitGetNextUnit(hMissile))
                    {
                        bSeen = bSeen || (UnitGetClass(hMissile) == nMissile &&
                                          SUnitGetOwner(ptGame, hMissile) == hOwner);
                    }
                }
            });
        return bSeen;
    }

    // The player runs nDX subtiles west of the monster.
    void StepAwayFrom(uint32_t dwId, int32_t nDX)
    {
        int32_t nX = 0;
        int32_t nY = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                if (HUNIT hUnit = SUnitFindUnit(ptGame, UNIT_MONSTER, dwId))
                {
                    nX = UnitGetPosX(hUnit) - nDX;
                    nY = UnitGetPosY(hUnit);
                }
            });
        std::vector<uint8_t> vRun(5, 3);
        SCmdPutWord(vRun.data(), 1, static_cast<uint32_t>(nX));
        SCmdPutWord(vRun.data(), 3, static_cast<uint32_t>(nY));
        SendGame(vRun);
        Step(20);
    }

    // Warps the player to the monster's spot (the nearest free one); true when
    // he then stands within reach of it. The way there by foot is the map's
    // and not what these tests watch.
    bool WarpBeside(uint32_t dwId)
    {
        bool bBeside = false;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                HUNIT hUnit = SUnitFindUnit(ptGame, UNIT_MONSTER, dwId);
                if (hUnit != nullptr && UnitGetRoom(hUnit) != nullptr &&
                    SUnitWarpUnit(ptGame, hPlayer, UnitGetRoom(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                                  0, 1) != 0)
                {
                    bBeside = UnitGetDistance(hPlayer, hUnit) <= kStepAway;
                }
            });
        Step(5);
        return bBeside;
    }

    // Monsters of the class that a skill called into the game; the player is
    // healed as the watch goes on.
    int32_t CountCalled(int32_t nClass)
    {
        int32_t nCount = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0);
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNITKIND_MONSTER][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        nCount +=
                            UnitGetClass(hUnit) == nClass && (hUnit->dwFlags & kCalledFlag) != 0 ? 1 : 0;
                    }
                }
            });
        return nCount;
    }

    int32_t CountInLevel(int32_t nClass, LEVELID eLevel)
    {
        int32_t nCount = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNITKIND_MONSTER][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        nCount += UnitGetClass(hUnit) == nClass && UnitGetRoom(hUnit) != nullptr &&
                                          DungeonGetRoomLevelId(UnitGetRoom(hUnit)) == eLevel
                                      ? 1
                                      : 0;
                    }
                }
            });
        return nCount;
    }
};

bool ListNames(LEVELID eLevel, int32_t nClass)
{
    const SLEVELDATA* ptLevel = DataTablesGetLevelData(eLevel);
    return ptLevel != nullptr && std::find(ptLevel->nMon, ptLevel->nMon + ptLevel->nMonCount, nClass) !=
                                     ptLevel->nMon + ptLevel->nMonCount;
}

TEST_F(AiHillsHostTest, EachHoundCastsItsSkillsMissile)
{
    const SCASE acCases[] = {
        // A strike, then its missile.
        {182, kScorchHound, 0, kNear, kEmberBolt},
        // A wall across the aim.
        {170, kScorchHound, 1, kFar, MISSILE_EMBER_WALL_SEGMENT},
        // Its special arrows, or the skill's own.
        {183, kBarbHound, 0, kNear, kArrow},
        // The missile of its place in its class chain (the first).
        {186, kBarbHound, 1, kFar, MISSILE_SPIRIT_LANCE},
        // The missiles of its body's component variants (the first).
        {191, kSlateHound, 0, kNear, MISSILE_STONE_SHARD},
        {193, kSporeHound, 0, kNear, kVenomCloud},
        // A flame breath.
        {192, kSlateHound, 1, kFar, MISSILE_KILN_BREATH},
    };
    for (const SCASE& tCase : acCases)
    {
        SCOPED_TRACE(testing::Message() << "skill " << tCase.nSkill);
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(tCase.nClass);
        ASSERT_NE(ptRow, nullptr);
        EXPECT_EQ(ptRow->nAI, kCasterRow);
        EXPECT_EQ(ptRow->nSkill[tCase.nColumn], tCase.nSkill);
        EXPECT_TRUE(ListNames(LEVEL_STONEBARROW_HILLS, tCase.nClass)) << "the hills' list places it";

        FixSeed(kSeed);
        Enter(m_tHost.CreateGame("hills"), "Hunter");
        ASSERT_TRUE(WarpTo(LEVEL_STONEBARROW_HILLS));
        const uint32_t dwId = SpawnBeside(tCase.nClass, tCase.nDistance);
        ASSERT_NE(dwId, 0u);
        bool bSeen = false;
        for (int32_t nFrame = 0; nFrame < kFrames && !bSeen; ++nFrame)
        {
            Step(1);
            bSeen = OwnsMissile(dwId, tCase.nMissile);
        }
        EXPECT_TRUE(bSeen) << "its missile flies";
        Leave();
    }
}

// The well stands in the hills' rooms of a real game, and calls the list's
// kin into the level.
TEST_F(AiHillsHostTest, TheHillsRoomsMakeTheWispWellThatCallsItsKin)
{
    EXPECT_TRUE(ListNames(LEVEL_STONEBARROW_HILLS, MONSTER_WISP_WELL));
    FixSeed(kWellSeed);
    Enter(m_tHost.CreateGame("well"), "Hunter");
    Toughen();
    ASSERT_TRUE(WarpTo(LEVEL_STONEBARROW_HILLS));
    EXPECT_GT(CountInLevel(MONSTER_WISP_WELL, LEVEL_STONEBARROW_HILLS), 0);
    const uint32_t dwWell = FindUnit(UNIT_MONSTER, MONSTER_WISP_WELL, LEVEL_STONEBARROW_HILLS);
    ASSERT_TRUE(WarpBeside(dwWell));
    // Off the spot at its feet where the call lands, still within its reach.
    StepAwayFrom(dwWell, kStepAway);
    bool bCalled = false;
    for (int32_t nFrame = 0; nFrame < kFrames && !bCalled; ++nFrame)
    {
        Step(1);
        bCalled = CountCalled(kSporeHound) > 0;
    }
    EXPECT_TRUE(bCalled) << "it called the list's kin";
    Leave();
}

} // namespace

} // namespace AiHillsHostTestLocal
