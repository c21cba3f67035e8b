// The bundled classes of the later AI rows as a host game runs them: each is
// placed beside a player standing in the first wild level, thinks frame
// after frame and keeps playing its row's own action (a strike, a cast, a
// shell or a pounce, all in mode A1; the hunter's bite at a monster in S2)
// without hanging in a mode.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiLaterHostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 33;
constexpr LEVELID kWildLevel = 2;
constexpr int32_t kStatLife = 6;
constexpr int32_t kStatMaxLife = 7;
constexpr int32_t kFrames = 300;
constexpr int32_t kLongestMode = 100; // frames; a mode without its animation lasts 2048
constexpr int32_t kStarts = 2;        // a second start: the first action ended and the think went on
constexpr int32_t kSeed = 8712;
constexpr int32_t kCreeper = 8; // a plant: the prey stays where it is put

struct SCASE
{
    const char* pszRow;
    int32_t nAi;
    int32_t nClass;
    int32_t eAction = MONMODE_ATTACK1;
    int32_t nPrey = -1; // a monster placed beside it too
};

class AiLaterHostTest : public katest::QuestHostFixture
{
protected:
    AiLaterHostTest() : QuestHostFixture(CLIENT) {}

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

    // The monster's mode this frame (-1 when it is gone); the player is
    // healed so that a strike never ends the watch.
    int32_t ModeOf(uint32_t dwId)
    {
        int32_t eMode = -1;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, kStatLife, StatsGetUnitStat(hPlayer, kStatMaxLife, 0), 0);
                if (HUNIT hUnit = SUnitFindUnit(ptGame, UNIT_MONSTER, dwId))
                {
                    eMode = UnitGetMode(hUnit);
                }
            });
        return eMode;
    }
};

TEST_F(AiLaterHostTest, EachLaterRowClassActsBesideAPlayerAndNeverHangs)
{
    const SCASE acCases[] = {
        {"artillery", 126, 441},     {"roamer", 127, 397},
        {"simple caster", 130, 398}, {"support caster", 128, 455},
        {"stalker", 136, 453},       {"monster hunter", 137, 396, MONMODE_SKILL2, kCreeper},
        {"plain skill", 141, 454},
    };
    for (const SCASE& tCase : acCases)
    {
        SCOPED_TRACE(tCase.pszRow);
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(tCase.nClass);
        ASSERT_NE(ptRow, nullptr);
        EXPECT_EQ(ptRow->nAI, tCase.nAi) << "the class runs the row";

        FixSeed(kSeed);
        Enter(m_tHost.CreateGame(tCase.pszRow), "Watcher");
        ASSERT_TRUE(WarpTo(kWildLevel));
        const uint32_t dwId = SpawnBeside(tCase.nClass, 4);
        ASSERT_NE(dwId, 0u);
        if (tCase.nPrey >= 0)
        {
            ASSERT_NE(SpawnBeside(tCase.nPrey, 8), 0u);
        }

        int32_t nStarts = 0;
        int32_t nSame = 0;
        int32_t eLast = ModeOf(dwId);
        for (int32_t nFrame = 0; nFrame < kFrames; ++nFrame)
        {
            Step(1);
            const int32_t eMode = ModeOf(dwId);
            ASSERT_NE(eMode, -1) << "it stays in the game";
            nStarts += eMode == tCase.eAction && eLast != tCase.eAction ? 1 : 0;
            nSame = eMode == eLast && eMode != MONMODE_NEUTRAL ? nSame + 1 : 0;
            ASSERT_LT(nSame, kLongestMode) << "hangs in mode " << eMode;
            eLast = eMode;
        }
        EXPECT_GE(nStarts, kStarts);
        Leave();
    }
}

} // namespace

} // namespace AiLaterHostTestLocal
