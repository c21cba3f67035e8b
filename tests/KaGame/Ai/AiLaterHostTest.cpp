// The bundled classes of the later AI rows and of the town and quest rows as
// a host game runs them: each stands where a real game puts it (beside a
// player in the first wild level or in town, where its level's map places
// it, or summoned by the player's skill), thinks frame after frame and keeps
// playing its row's own action (a strike, a cast, a shell or a pounce, all in
// mode A1; the hunter's bite at a monster in S2; the spawner's call in its
// sequence; the bard's stroll along his path; the walker's lead to his point)
// without hanging in a mode. Town characters without a walk of their own stay
// at their post.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiLaterHostTestLocal
{

namespace
{

constexpr uint32_t CLIENT = 33;
constexpr int32_t kFrames = 300;
constexpr int32_t kLongestMode = 100; // frames; a mode without its animation lasts 2048
constexpr int32_t kStarts = 2;        // a second start: the first action ended and the think went on
constexpr int32_t kSeed = 8712;
constexpr int32_t kCreeper = 8;       // a plant: the prey stays where it is put
constexpr int32_t kSummonDoFunc = 15; // a fighter with a limited life span
constexpr int32_t kPostReach = 2;     // a character at its post stays this near
// MISSILE_STONE_SHARD: the missile of the turning, the short shot and the volleys
// MISSILE_THUNDER_BOLT: the missile of the hulk's ring
constexpr int32_t kOutOfReach = 8;          // a caster this far off casts rather than strikes
constexpr uint32_t kCalledFlag = 0x4000000; // a monster a skill called: it gives no experience
constexpr int32_t kWalkerRoomFirst = 1131;  // level 86's quest rooms
constexpr int32_t kWalkerRoomLast = 1134;
constexpr int32_t kWalkerQuest = 32; // the record index of the walker's quest
constexpr int32_t kCreditFrames = 200;
constexpr int32_t kRoomSpotX = 20; // where the player lands in a quest room
constexpr int32_t kRoomSpotY = 30;

enum class EPLACE
{
    BESIDE,     // spawned beside the player
    MAP,        // placed by its level's map; the player walks up to it
    SUMMONED,   // summoned by the player's skill
    QUEST_ROOM, // placed by its level's quest room, where the player is warped
};

// What the class does: starts its action mode again and again, or keeps its
// post (no action mode: it never walks away).
constexpr int32_t kKeepsPost = -1;

struct SCASE
{
    const char* pszRow;
    int32_t nAi;
    int32_t nClass;
    int32_t eAction = MONMODE_ATTACK1;
    int32_t nPrey = -1;        // a monster placed beside it too
    int32_t nPreyDistance = 3; // how far east of it (0: right beside it)
    LEVELID eLevel = LEVEL_THORNFIELD;
    EPLACE ePlace = EPLACE::BESIDE;
    int32_t nFrames = kFrames;
    bool bEnds = false; // its row lets it die before the watch is over
    int32_t nStarts = kStarts;
    int32_t nFirstDef = 0; // the quest room's lvlprest rows
    int32_t nLastDef = 0;
    int32_t nCredit = -1;  // the quest whose flag 0 the player gets from it
    int32_t nMissile = -1; // a missile its skill makes
    int32_t nDistance = 4; // how far from the player it is spawned
    int32_t nCalls = -1;   // the class it calls into the game
};

class AiLaterHostTest : public katest::QuestHostFixture
{
protected:
    AiLaterHostTest() : QuestHostFixture(CLIENT) {}

    // A monster of the class spawned nDistance east of the unit (the player
    // when dwNear is 0); 0: right beside it.
    uint32_t SpawnBeside(int32_t nClass, int32_t nDistance, uint32_t dwNear = 0)
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hNear = dwNear != 0 ? SUnitFindUnit(ptGame, UNIT_MONSTER, dwNear) : hPlayer;
                if (hNear == nullptr)
                {
                    return;
                }
                const HUNIT hUnit = QUESTSSpawnMonsterNear(ptGame, UnitGetPosX(hNear) + nDistance,
                                                           UnitGetPosY(hNear), UnitGetRoom(hNear), 0, nClass);
                if (hUnit != nullptr && nDistance == 0)
                {
                    // The free spot nearest to the unit can be a few steps off:
                    // it is put on the spot east of the unit.
                    SUnitWarpUnit(ptGame, hUnit, UnitGetRoom(hNear), UnitGetPosX(hNear) + 1,
                                  UnitGetPosY(hNear), 1, 1);
                }
                dwId = hUnit != nullptr ? UnitGetId(hUnit) : 0;
            });
        return dwId;
    }

    // The class where the case puts it: beside the player, as its level's
    // map placed it (the player walks up to it) or summoned by the player.
    uint32_t Place(const SCASE& tCase)
    {
        switch (tCase.ePlace)
        {
        case EPLACE::BESIDE:
            return SpawnBeside(tCase.nClass, tCase.nDistance);
        case EPLACE::MAP:
        {
            const uint32_t dwId = FindUnit(UNIT_MONSTER, tCase.nClass, tCase.eLevel);
            return dwId != 0 && WalkUpTo(UNIT_MONSTER, dwId) ? dwId : 0;
        }
        case EPLACE::SUMMONED:
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT hPlayer)
                {
                    // The skill summons at the player's aim.
                    PathSetTargetPos(hPlayer->hPath, UnitGetPosX(hPlayer) + 3, UnitGetPosY(hPlayer));
                    SkillsCallDoFunc(ptGame, hPlayer, kSummonDoFunc, SKILL_ELDER_PACK, 1);
                });
            return FindUnit(UNIT_MONSTER, tCase.nClass);
        case EPLACE::QUEST_ROOM:
            return WarpIntoQuestRoom(tCase.eLevel, tCase.nFirstDef, tCase.nLastDef, kRoomSpotX, kRoomSpotY)
                       ? FindUnit(UNIT_MONSTER, tCase.nClass, tCase.eLevel)
                       : 0;
        }
        return 0;
    }

    struct SLOOK
    {
        int32_t eMode = -1; // -1: the monster is gone
        int32_t nX = 0;
        int32_t nY = 0;
        bool bMissile = false; // a missile of the class looked for flies
        int32_t nCalled = 0;   // monsters of the class looked for that a skill called
    };

    // The monster's mode and place this frame; the player is healed so that
    // a strike never ends the watch.
    SLOOK Look(uint32_t dwId, int32_t nMissile, int32_t nCalls)
    {
        SLOOK tLook;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0);
                if (HUNIT hUnit = SUnitFindUnit(ptGame, UNIT_MONSTER, dwId))
                {
                    tLook = {UnitGetMode(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit)};
                }
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hOther = ptGame->ptUnitLists[UNITKIND_MONSTER][nList]; hOther != nullptr;
                         hOther = SUnitGetNextUnit(hOther))
                    {
                        tLook.nCalled +=
                            UnitGetClass(hOther) == nCalls && (hOther->dwFlags & kCalledFlag) != 0 ? 1 : 0;
                    }
                }
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS && nMissile >= 0; ++nList)
                {
                    for (HUNIT hMissile = ptGame->ptUnitLists[UNITKIND_MISSILE][nList]; hMissile != nullptr;
                         hMissile = SUnitGetNextUnit(hMissile))
                    {
                        tLook.bMissile = tLook.bMissile || UnitGetClass(hMissile) == nMissile;
                    }
                }
            });
        return tLook;
    }
};

TEST_F(AiLaterHostTest, EachLaterRowClassActsWhereAGamePutsItAndNeverHangs)
{
    const SCASE acCases[] = {
        {.pszRow = "artillery", .nAi = 126, .nClass = 441, .nMissile = MISSILE_STONE_SHARD},
        {"roamer", 127, 397},
        {.pszRow = "simple caster",
         .nAi = 130,
         .nClass = 398,
         .nMissile = MISSILE_STONE_SHARD,
         .nDistance = kOutOfReach},
        {.pszRow = "support caster", .nAi = 128, .nClass = 455, .nMissile = MISSILE_THUNDER_BOLT},
        {"stalker", 136, 453},
        // The hunter strikes a player in its reach and hunts monsters only
        // when none is: it is spawned out of the player's reach.
        {.pszRow = "monster hunter",
         .nAi = 137,
         .nClass = 396,
         .eAction = MONMODE_SKILL2,
         .nPrey = kCreeper,
         .nDistance = kOutOfReach},
        {.pszRow = "plain skill", .nAi = 141, .nClass = 454, .nMissile = MISSILE_STONE_SHARD},
        // The well calls a lurcher of its level in its sequence, and is spent
        // after a few.
        {.pszRow = "spawner",
         .nAi = 129,
         .nClass = 27,
         .eAction = MONMODE_SEQUENCE,
         .bEnds = true,
         .nCalls = MONSTER_PACK_LURCHER},
        // The hunt lurcher strikes a monster beside it until its time is up;
        // it never walks, so the prey is put in its reach.
        {.pszRow = "timed minion",
         .nAi = 139,
         .nClass = 28,
         .nPrey = kCreeper,
         .nPreyDistance = 0,
         .ePlace = EPLACE::SUMMONED,
         .bEnds = true},
        // The bard strolls along the path of the town's map.
        {.pszRow = "scripted town character",
         .nAi = 41,
         .nClass = 266,
         .eAction = MONMODE_WALK,
         .eLevel = LEVEL_HEARTHOLD,
         .ePlace = EPLACE::MAP,
         .nFrames = 3 * kFrames},
        {.pszRow = "town guard",
         .nAi = 58,
         .nClass = 210,
         .eAction = kKeepsPost,
         .eLevel = LEVEL_SANDREACH,
         .ePlace = EPLACE::MAP},
        // The passage guide, whom quest 11's marker by the town's east wall
        // brings in, here beside the player.
        {.pszRow = "quest follower",
         .nAi = 81,
         .nClass = 331,
         .eAction = kKeepsPost,
         .eLevel = LEVEL_SANDREACH},
        // The walker leads the player to his point, where he vanishes and
        // the act's players get the quest's flag.
        {.pszRow = "quest walker",
         .nAi = 91,
         .nClass = 368,
         .eAction = MONMODE_WALK,
         .eLevel = LEVEL_SWAMP_SHRINE,
         .ePlace = EPLACE::QUEST_ROOM,
         .nFrames = 3 * kFrames,
         .bEnds = true,
         .nStarts = 1,
         .nFirstDef = kWalkerRoomFirst,
         .nLastDef = kWalkerRoomLast,
         .nCredit = kWalkerQuest},
    };
    for (const SCASE& tCase : acCases)
    {
        SCOPED_TRACE(tCase.pszRow);
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(tCase.nClass);
        ASSERT_NE(ptRow, nullptr);
        EXPECT_EQ(ptRow->nAI, tCase.nAi) << "the class runs the row";

        FixSeed(kSeed);
        Enter(m_tHost.CreateGame(tCase.pszRow), "Watcher");
        Toughen();
        if (tCase.eLevel != LEVEL_HEARTHOLD)
        {
            ASSERT_TRUE(WarpTo(tCase.eLevel));
        }
        const uint32_t dwId = Place(tCase);
        ASSERT_NE(dwId, 0u);
        if (tCase.nPrey >= 0)
        {
            // Beside the monster: a row that never walks strikes what is in reach.
            ASSERT_NE(
                SpawnBeside(tCase.nPrey, tCase.nPreyDistance, tCase.ePlace == EPLACE::SUMMONED ? dwId : 0),
                0u);
        }

        int32_t nSame = 0;
        const SLOOK tFirst = Look(dwId, tCase.nMissile, tCase.nCalls);
        // A class found in its action has started it once already.
        int32_t nStarts = tFirst.eMode == tCase.eAction ? 1 : 0;
        bool bMissile = tFirst.bMissile;
        int32_t eLast = tFirst.eMode;
        SLOOK tLast = tFirst;
        for (int32_t nFrame = 0; nFrame < tCase.nFrames; ++nFrame)
        {
            Step(1);
            const SLOOK tNow = Look(dwId, tCase.nMissile, tCase.nCalls);
            bMissile = bMissile || tNow.bMissile;
            if (tCase.bEnds &&
                (tNow.eMode == MONMODE_DEATH || tNow.eMode == MONMODE_DEAD || tNow.eMode == -1))
            {
                break;
            }
            ASSERT_NE(tNow.eMode, -1) << "it stays in the game";
            nStarts += tNow.eMode == tCase.eAction && eLast != tCase.eAction ? 1 : 0;
            // Hanging: held in one mode on one spot (a walk moves on).
            const bool bHeld = tNow.eMode == eLast && tNow.nX == tLast.nX && tNow.nY == tLast.nY;
            nSame = bHeld && tNow.eMode != MONMODE_NEUTRAL ? nSame + 1 : 0;
            ASSERT_LT(nSame, kLongestMode) << "hangs in mode " << tNow.eMode;
            if (tCase.eAction == kKeepsPost)
            {
                ASSERT_LE(std::abs(tNow.nX - tFirst.nX), kPostReach);
                ASSERT_LE(std::abs(tNow.nY - tFirst.nY), kPostReach);
            }
            eLast = tNow.eMode;
            tLast = tNow;
        }
        if (tCase.eAction != kKeepsPost)
        {
            EXPECT_GE(nStarts, tCase.nStarts);
        }
        if (tCase.nCalls >= 0)
        {
            EXPECT_GE(Look(dwId, -1, tCase.nCalls).nCalled, kStarts) << "it called its level's kin";
        }
        if (tCase.nMissile >= 0)
        {
            EXPECT_TRUE(bMissile) << "its skill's missile flies";
        }
        if (tCase.nCredit >= 0)
        {
            // The arrival's timer gives the flag a few ticks later.
            bool bCredited = false;
            for (int32_t nFrame = 0; nFrame < kCreditFrames && !bCredited; ++nFrame)
            {
                Step(1);
                bCredited = Flag(tCase.nCredit, 0);
            }
            EXPECT_TRUE(bCredited) << "it led the player";
        }
        Leave();
    }
}

} // namespace

} // namespace AiLaterHostTestLocal
