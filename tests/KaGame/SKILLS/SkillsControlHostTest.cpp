// Skills that take hold of a monster's mind, used through the client on the
// bundled tables: the taunt, the dread, the take-over and the turn each take
// on a walking beast of the first field, and none takes on the field's
// rooted plant, which can neither be lured, frightened nor led away.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsControlHostTestLocal
{

namespace
{

constexpr uint8_t kSelect = 60;
constexpr uint8_t kUseAtSpot = 12;
constexpr uint8_t kUseAtUnit = 13;
constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
constexpr int32_t kBeast = 10; // a walking beast the field draws
constexpr int32_t kPlant = 8;  // the field's rooted plant
constexpr int32_t kSeed = 41;
constexpr int32_t kFrames = 60;
constexpr int32_t kLevel = 30;
constexpr int32_t kPlenty = 5000 << 8;
constexpr int32_t kTurn = 264;
constexpr int32_t kAlignTurned = 1;

enum class Use
{
    AtMonster,
    AtMonsterSpot,
};

struct SCONTROLCASE
{
    const char* szWhat;
    uint8_t bClass;
    int32_t nSkill;
    Use eUse;
    int32_t nAiState; // the AI state the monster thinks in once it took, -1: not looked at
    bool bTurned;     // it goes over to the caster's side
};

const SCONTROLCASE sgcCases[] = {
    {"taunt", 4, 137, Use::AtMonster, 12, false},
    {"dread", 2, 71, Use::AtMonsterSpot, 10, false},
    {"take-over", 2, 95, Use::AtMonsterSpot, -1, true},
    {"turn", 6, kTurn, Use::AtMonster, -1, true},
};

class SkillsControlHostTest : public katest::QuestHostFixture
{
protected:
    // A character of the class with the skill at level 1 stands in the field
    // with a monster of the class three subtiles east.
    void Enter(const SCONTROLCASE& tCase, int32_t nMonsterClass)
    {
        FixSeed(kSeed);
        JoinGame("Minds", "Binder", &m_pClient, tCase.bClass);
        ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_LEVEL, kLevel, 0);
                SkillsSetLevel(hPlayer, tCase.nSkill, 1, 0, __FILE__, __LINE__);
                const HUNIT hMonster =
                    QUESTSSpawnMonsterNear(ptGame, UnitGetPosX(hPlayer) + 3, UnitGetPosY(hPlayer),
                                           UnitGetRoom(hPlayer), 0, nMonsterClass);
                ASSERT_NE(hMonster, nullptr);
                m_dwMonster = UnitGetId(hMonster);
            });
        Toughen(kPlenty >> 8);
    }

    // The client selects the skill on the right.
    void Select(const SCONTROLCASE& tCase)
    {
        std::vector<uint8_t> vSelect(9, kSelect);
        SCmdPutDword(vSelect.data(), 1, static_cast<uint32_t>(tCase.nSkill));
        SCmdPutDword(vSelect.data(), 5, kNoOwner);
        SendGame(vSelect);
        Step(1);
    }

    // The client uses it at the monster or at its spot, as a player clicks
    // again while his character still reels from a blow; true once his
    // character is at it.
    bool UseAtMonster(const SCONTROLCASE& tCase)
    {
        int32_t nUsed = -1;
        int32_t nX = 0;
        int32_t nY = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                const HSKILL hUsed = UnitGetUsedSkill(hPlayer);
                nUsed = hUsed != nullptr ? SkillsGetType(hUsed, __FILE__, __LINE__) : -1;
                if (const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwMonster))
                {
                    nX = UnitGetPosX(hMonster);
                    nY = UnitGetPosY(hMonster);
                }
            });
        if (nUsed == tCase.nSkill)
        {
            return true;
        }
        if (tCase.eUse == Use::AtMonster)
        {
            SendUnitCommand(kUseAtUnit, UNIT_MONSTER, m_dwMonster);
            return false;
        }
        std::vector<uint8_t> vUse(5, kUseAtSpot);
        SCmdPutWord(vUse.data(), 1, static_cast<uint32_t>(nX));
        SCmdPutWord(vUse.data(), 3, static_cast<uint32_t>(nY));
        SendGame(vUse);
        return false;
    }

    // True once the monster carries the skill's state (and, where the case
    // says so, thinks in its AI state or stands on the caster's side).
    bool Took(const SCONTROLCASE& tCase)
    {
        bool bTook = false;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                const HUNIT hMonster = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwMonster);
                const int32_t nState = DataTablesGetSkillStats(tCase.nSkill)->nAuraTargetState;
                if (hMonster == nullptr || nState <= 0 || StatsGetState(hMonster, nState) == 0)
                {
                    return;
                }
                const SMONSTERDATA* ptData = hMonster->uTypeData.ptMonsterData;
                bTook = (tCase.nAiState < 0 || AIGetState(ptData->ptAi) == tCase.nAiState) &&
                        (!tCase.bTurned || StatsGetAlignment(hMonster) == kAlignTurned);
            });
        return bTook;
    }

    bool UseAndWatch(const SCONTROLCASE& tCase)
    {
        EXPECT_FALSE(Took(tCase)) << "the monster shows the skill before its use";
        Select(tCase);
        bool bTook = false;
        bool bAtIt = false;
        for (int nFrame = 0; nFrame < kFrames && !bTook; ++nFrame)
        {
            bAtIt = bAtIt || UseAtMonster(tCase);
            Step(1);
            Toughen(kPlenty >> 8);
            bTook = Took(tCase);
        }
        EXPECT_TRUE(bAtIt) << "the character used the skill";
        return bTook;
    }

    std::unique_ptr<katest::ScriptedClient> m_pClient;
    uint32_t m_dwMonster = 0;
};

TEST_F(SkillsControlHostTest, EachTakesOnAWalkingBeastAndNoneOnARootedPlant)
{
    for (const SCONTROLCASE& tCase : sgcCases)
    {
        for (const int32_t nMonsterClass : {kBeast, kPlant})
        {
            SCOPED_TRACE(::testing::Message() << tCase.szWhat << " on class " << nMonsterClass);
            Enter(tCase, nMonsterClass);
            if (HasFatalFailure())
            {
                return;
            }
            EXPECT_EQ(UseAndWatch(tCase), nMonsterClass == kBeast);
            Leave();
        }
    }
}

} // namespace

} // namespace SkillsControlHostTestLocal
