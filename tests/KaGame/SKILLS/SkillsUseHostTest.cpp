// Characters learn all their class skills through the client on the bundled
// tables, select one skill of each handler kind (command 60) and use it (12
// at a spot, 13 at a unit) beside a monster in the field: each kind shows its
// effect in the game and on the client, and none before its use.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "tests/KaGame/SKILLS/SkillsLearnHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsUseHostTestLocal
{

namespace
{

constexpr uint8_t kUseAtSpot = 12;
constexpr uint8_t kUseAtUnit = 13;
constexpr int32_t kFieldBeast = 25; // a field monster of the second level's kind
constexpr int32_t kFrames = 60;

enum class Use
{
    AtOwnSpot,
    AtMonster,
    AtMonsterSpot,
};

enum class Effect
{
    Missile,      // a missile of the caster's flies
    Damage,       // the monster's life falls
    CasterState,  // the state is set on the caster and sent to the client
    MonsterState, // the state is set on the monster and sent to the client
    AuraOnBoth,   // the aura's state is on the caster and on the monster in range
    Pet,          // the caster's pet list gains a monster
    AuraStats,    // the caster's aura state holds every aura stat of the row
};

struct SUseCase
{
    const char* szKind;
    uint8_t bClass;
    int32_t nSkill;
    Use eUse;
    Effect eEffect;
    int32_t nState; // the state the effect checks, -1 for none
};

// One representative skill of each handler kind (skill and state rows by number).
const SUseCase sgcCases[] = {
    {"missile", 1, 45, Use::AtMonsterSpot, Effect::Missile, -1},
    {"damage", 4, 126, Use::AtMonster, Effect::Damage, -1},
    {"state", 1, 43, Use::AtOwnSpot, Effect::CasterState, 74},
    {"aura", 3, 101, Use::AtOwnSpot, Effect::AuraOnBoth, 8},
    {"aura stats", 3, 97, Use::AtOwnSpot, Effect::AuraStats, 3},
    {"summon", 5, 229, Use::AtMonsterSpot, Effect::Pet, -1},
    {"curse", 2, 66, Use::AtMonsterSpot, Effect::MonsterState, 14},
    {"form", 5, 223, Use::AtOwnSpot, Effect::CasterState, 20},
};

class SkillsUseHostTest : public katest::SkillsLearnHostFixture
{
protected:
    // Joins as a character of the class who has learnt all his class skills
    // through the client, standing in the field with a monster beside him.
    void PlayLearntCharacter(uint8_t bClass)
    {
        JoinGame("Use", "User", &m_pClient, bClass);
        GrowPlayer();
        for (const int32_t nSkill : LearningOrder(bClass))
        {
            ASSERT_TRUE(SpendPoint(nSkill)) << "skill " << nSkill;
        }
        ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hMonster =
                    QUESTSSpawnMonsterNear(ptGame, UnitGetPosX(hPlayer) + 3, UnitGetPosY(hPlayer),
                                           UnitGetRoom(hPlayer), 0, kFieldBeast);
                ASSERT_NE(hMonster, nullptr);
                m_dwMonster = UnitGetId(hMonster);
                m_nMonsterLife = StatsGetUnitStat(hMonster, STAT_LIFE, 0);
            });
    }

    void UseSelected(Use eUse)
    {
        int32_t nX = 0;
        int32_t nY = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwMonster);
                const HUNIT hAt = eUse == Use::AtOwnSpot || hMonster == nullptr ? hPlayer : hMonster;
                nX = UnitGetPosX(hAt);
                nY = UnitGetPosY(hAt);
            });
        if (eUse == Use::AtMonster)
        {
            SendUnitCommand(kUseAtUnit, UNIT_MONSTER, m_dwMonster);
            return;
        }
        std::vector<uint8_t> vUse(5, kUseAtSpot);
        SCmdPutWord(vUse.data(), 1, static_cast<uint32_t>(nX));
        SCmdPutWord(vUse.data(), 3, static_cast<uint32_t>(nY));
        SendGame(vUse);
    }

    // True once the game shows the effect of the case.
    bool SeenInGame(const SUseCase& tCase)
    {
        bool bSeen = false;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwMonster);
                switch (tCase.eEffect)
                {
                case Effect::Missile:
                    bSeen = OwnsUnitOf(ptGame, hPlayer, UNITKIND_MISSILE);
                    break;
                case Effect::Damage:
                    bSeen = hMonster == nullptr || SUnitIsDead(hMonster) ||
                            StatsGetUnitStat(hMonster, STAT_LIFE, 0) < m_nMonsterLife;
                    break;
                case Effect::CasterState:
                    bSeen = StatsGetState(hPlayer, tCase.nState) != 0;
                    break;
                case Effect::MonsterState:
                    bSeen = hMonster != nullptr && StatsGetState(hMonster, tCase.nState) != 0;
                    break;
                case Effect::AuraOnBoth:
                    bSeen = StatsGetState(hPlayer, tCase.nState) != 0 && hMonster != nullptr &&
                            StatsGetState(hMonster, tCase.nState) != 0;
                    break;
                case Effect::Pet:
                    bSeen = PlayerPetsCount(hPlayer) > 0;
                    break;
                case Effect::AuraStats:
                    bSeen = HoldsAuraStats(hPlayer, tCase);
                    break;
                }
            });
        return bSeen;
    }

    // The unit's list of the state holds a value for each aura stat of the
    // skill's row (at least two: the row gives more than one).
    static bool HoldsAuraStats(HUNIT hUnit, const SUseCase& tCase)
    {
        SSTATLIST* ptList = StatsGetListByState(hUnit, tCase.nState);
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
        int32_t nStats = 0;
        for (const int16_t nStat : ptRow->nAuraStat)
        {
            if (nStat < 0)
            {
                break;
            }
            if (ptList == nullptr || StatsGetListStat(ptList, nStat, 0) == 0)
            {
                return false;
            }
            ++nStats;
        }
        return nStats > 2;
    }

    // True when the client was told the state of the unit (alone or with its
    // stats).
    static bool ToldState(const katest::ServerCommand& tCommand, uint32_t dwUnit, int32_t nState)
    {
        const bool bAdd = tCommand[0] == SCMD_UNITSTATEADD && tCommand.size() >= 7 && tCommand[6] == nState;
        const bool bStats =
            tCommand[0] == SCMD_UNITSTATESTATS && tCommand.size() >= 8 && tCommand[7] == nState;
        return (bAdd || bStats) && SCmdGetDword(tCommand.data(), 2) == dwUnit;
    }

    uint32_t PlayerId()
    {
        uint32_t dwId = 0;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer) { dwId = UnitGetId(hPlayer); });
        return dwId;
    }

    std::unique_ptr<katest::ScriptedClient> m_pClient;
    uint32_t m_dwMonster = 0;
    int32_t m_nMonsterLife = 0;
};

TEST_F(SkillsUseHostTest, EachKindOfSkillShowsItsEffectThroughTheClient)
{
    FixSeed(31);
    for (const SUseCase& tCase : sgcCases)
    {
        SCOPED_TRACE(tCase.szKind);
        PlayLearntCharacter(tCase.bClass);
        if (HasFatalFailure())
        {
            return;
        }
        const uint32_t dwPlayer = PlayerId();
        Refill();
        EXPECT_FALSE(SeenInGame(tCase)) << "skill " << tCase.nSkill << ": the effect shows before the use";
        Select(tCase.nSkill);
        bool bInGame = false;
        bool bTold = tCase.nState < 0;
        for (int nFrame = 0; nFrame < kFrames && !(bInGame && bTold); ++nFrame)
        {
            // The select's answers are read too: an aura starts on it.
            if (nFrame == 1)
            {
                UseSelected(tCase.eUse);
            }
            m_tHost.Step(40);
            for (const katest::ServerCommand& tCommand : katest::TakeServerCommands(m_dwClient, nullptr))
            {
                const uint32_t dwUnit = tCase.eEffect == Effect::MonsterState ? m_dwMonster : dwPlayer;
                bTold = bTold || ToldState(tCommand, dwUnit, tCase.nState);
            }
            bInGame = bInGame || SeenInGame(tCase);
            Refill();
        }
        EXPECT_TRUE(bInGame) << "skill " << tCase.nSkill;
        EXPECT_TRUE(bTold) << "skill " << tCase.nSkill << " state " << tCase.nState;
        Leave();
    }
}

// Taking a shape through the client pays the mana of the skill's row. The
// mana is set below the maximum before each frame and the frame's
// regeneration is counted back.
TEST_F(SkillsUseHostTest, TakingAShapePaysItsManaThroughTheClient)
{
    constexpr uint8_t kShaman = 5;
    constexpr int32_t kStartMana = 100 * 256;
    FixSeed(31);
    struct Case
    {
        int32_t nSkill;
        int32_t nState;
    };
    for (const Case& tCase : {Case{223, 20}, Case{226, 26}})
    {
        SCOPED_TRACE(tCase.nSkill);
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(tCase.nSkill);
        ASSERT_NE(ptRow, nullptr);
        const int32_t nCost = ptRow->nMana << ptRow->nManaShift; // at level 1
        ASSERT_GT(nCost, 0);
        PlayLearntCharacter(kShaman);
        if (HasFatalFailure())
        {
            return;
        }
        WithGame([&](SGAMEDATA*, HUNIT hPlayer)
                 { StatsSetUnitStat(hPlayer, STAT_MAX_MANA, 4 * kStartMana, 0); });
        Select(tCase.nSkill);
        Step(1);
        UseSelected(Use::AtOwnSpot);
        bool bShaped = false;
        int32_t nSpent = 0;
        for (int nFrame = 0; nFrame < kFrames && !bShaped; ++nFrame)
        {
            int64_t nRegen = 0;
            uint32_t dwFrame = 0;
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT hPlayer)
                {
                    StatsSetUnitStat(hPlayer, STAT_MANA, kStartMana, 0);
                    nRegen = PlayerGetManaRegenPerFrame(hPlayer) +
                             StatsGetUnitStat(hPlayer, STAT_MANA_REGEN_PER_FRAME, 0);
                    dwFrame = ptGame->dwFrame;
                });
            Step(1);
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT hPlayer)
                {
                    bShaped = StatsGetState(hPlayer, tCase.nState) != 0;
                    nSpent = static_cast<int32_t>(kStartMana + nRegen * (ptGame->dwFrame - dwFrame) -
                                                  StatsGetUnitStat(hPlayer, STAT_MANA, 0));
                });
        }
        EXPECT_TRUE(bShaped);
        EXPECT_EQ(nSpent, nCost);
        Leave();
    }
}

} // namespace

} // namespace SkillsUseHostTestLocal
