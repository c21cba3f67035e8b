// The wisps a mage calls up through his client on the bundled tables cast
// their own skill around him: each of the three sends out its sparks, the
// missiles of that skill.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/Ai/AiServices.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiOwnerCasterHostTestLocal
{

namespace
{

constexpr int32_t kSeed = 61;
// SKILL_TRIAD_OF_WISPS: the mage's skill that calls three wisps
// SKILL_WISP_SPARKS: the skill the wisps cast
constexpr int32_t kPlenty = 5000 << 8;
constexpr int32_t kFrames = 400;
constexpr uint8_t kSelectSkill = 60;
constexpr uint8_t kUseAtSpot = 12;
constexpr int kMissileTable = 4; // the game's unit lists: missiles

using AiOwnerCasterHostTest = katest::QuestHostFixture;

// The run sends the same two commands a client would, select then use, and reads the outcome
// straight from the game's unit lists. Ids are gathered over all frames, so a wisp or spark that
// is gone later still counts.
TEST_F(AiOwnerCasterHostTest, EachWispSendsOutTheSparksOfItsSkill)
{
    // A negative id would match no missile below, so the test stops here before it joins a game.
    const int32_t nSparks = DataTablesGetSkillStats(SKILL_WISP_SPARKS)->nSrvMissileA;
    ASSERT_GE(nSparks, 0) << "the wisps' skill has a missile";
    FixSeed(kSeed);
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Wisps", "Caller", &pClient, CHARCLASS_MAGE);
    ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
    int32_t nX = 0;
    int32_t nY = 0;
    WithGame(
        [&](SGAMEDATA*, HUNIT hPlayer)
        {
            // The position is read after the warp, since the cast below is aimed relative to it.
            SkillsSetLevel(hPlayer, SKILL_TRIAD_OF_WISPS, 1, 0, __FILE__, __LINE__);
            nX = UnitGetPosX(hPlayer);
            nY = UnitGetPosY(hPlayer);
        });
    // One command byte and two dwords make 9 bytes. The fill value survives only in byte 0, as the
    // dwords overwrite bytes 1 to 8.
    std::vector<uint8_t> vSelect(9, kSelectSkill);
    SCmdPutDword(vSelect.data(), 1, static_cast<uint32_t>(SKILL_TRIAD_OF_WISPS));
    SCmdPutDword(vSelect.data(), 5, SKILLS_OWN_SKILL);
    SendGame(vSelect);
    // The use command carries only a spot and no skill, so the selection has to be taken first.
    Step(1);
    std::vector<uint8_t> vCast(5, kUseAtSpot);
    SCmdPutWord(vCast.data(), 1, static_cast<uint32_t>(nX - 2));
    SCmdPutWord(vCast.data(), 3, static_cast<uint32_t>(nY - 2));
    SendGame(vCast);

    const int32_t nFirstWisp = DataTablesGetSkillStats(SKILL_TRIAD_OF_WISPS)->nSummon;
    std::set<uint32_t> tWisps;
    std::set<uint32_t> tCasters;
    // The empty check keeps the loop going before the first wisp appears, when 0 casters against 0
    // wisps would end it.
    for (int nFrame = 0; nFrame < kFrames && (tWisps.empty() || tCasters.size() < tWisps.size()); ++nFrame)
    {
        Step(1);
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                // Refilled on each pass, so that neither wounds nor spent mana cut the run short.
                StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0);
                StatsSetUnitStat(hPlayer, STAT_MANA, kPlenty, 0);
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        const int32_t nClass = UnitGetClass(hUnit);
                        // The three wisps are consecutive classes: if the skill summons class 400,
                        // then 400, 401 and 402 count.
                        if (nClass >= nFirstWisp && nClass < nFirstWisp + 3 && AIGetOwner(hUnit) == hPlayer)
                        {
                            tWisps.insert(UnitGetId(hUnit));
                        }
                    }
                    // A wisp in a later bucket is not yet known on its first pass; its sparks
                    // count on a following pass if they still fly.
                    for (HUNIT hUnit = ptGame->ptUnitLists[kMissileTable][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        const HUNIT hOwner = SUnitGetOwner(ptGame, hUnit);
                        // The set holds monster ids, so the owner's type is tested before his id
                        // is looked up.
                        if (UnitGetClass(hUnit) == nSparks && hOwner != nullptr &&
                            UnitGetType(hOwner) == UNIT_MONSTER && tWisps.count(UnitGetId(hOwner)) != 0)
                        {
                            tCasters.insert(UnitGetId(hOwner));
                        }
                    }
                }
            });
    }
    EXPECT_EQ(tWisps.size(), 3u) << "three wisps came";
    // Casters are drawn only from known wisps, so equal sets mean that none stayed idle.
    EXPECT_EQ(tCasters, tWisps) << "each sent out its sparks";
}

} // namespace

} // namespace AiOwnerCasterHostTestLocal
