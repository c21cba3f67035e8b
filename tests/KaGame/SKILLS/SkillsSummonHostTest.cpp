// Summons on the bundled tables, played through a client: a summoned pet
// keeps up with its walking owner and comes along through a warp tile into
// the level beside; a summon gets the skills and the modifier its skill
// lists; the shaman's vine bursts a corpse beside a foe; and every pet AI row
// is run by a class that a skill summons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsSummonHostTestLocal
{

namespace
{

constexpr uint8_t kRanger = 0;
constexpr uint8_t kMage = 1;
constexpr uint8_t kWarlock = 2;
constexpr uint8_t kShaman = 5;
constexpr uint8_t kShade = 6;
// The saltmere cliffs' warp room has a tile that leads into the hollow lair.
constexpr int32_t kSeed = 11;
constexpr uint32_t kPlayerBlock = 0x1C09;
constexpr int32_t kFewSubtiles = 8;
constexpr int32_t kRestApart = 18;
constexpr int32_t kWalk = 30;

struct SPOT
{
    int32_t nX;
    int32_t nY;
    bool operator<(const SPOT& rtOther) const { return nX != rtOther.nX ? nX < rtOther.nX : nY < rtOther.nY; }
};

class SkillsSummonHostTest : public katest::QuestHostFixture
{
protected:
    // The skill at the level, selected on the right and used at a spot
    // beside the player, with mana enough; then the frames of the cast.
    void Summon(int32_t nSkill, int32_t nLevel)
    {
        SPOT tAt{};
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                SkillsSetLevel(hPlayer, nSkill, nLevel, 0, __FILE__, __LINE__);
                StatsSetUnitStat(hPlayer, STAT_MAX_MANA, 500 << 8, 0);
                StatsSetUnitStat(hPlayer, STAT_MANA, 500 << 8, 0);
                tAt = {UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
            });
        std::vector<uint8_t> vSelect(9, 60);
        SCmdPutDword(vSelect.data(), 1, static_cast<uint32_t>(nSkill));
        SCmdPutDword(vSelect.data(), 5, 0xFFFFFFFFu);
        SendGame(vSelect);
        Step(2);
        std::vector<uint8_t> vCast(5, 12);
        SCmdPutWord(vCast.data(), 1, static_cast<uint16_t>(tAt.nX + 2));
        SCmdPutWord(vCast.data(), 3, static_cast<uint16_t>(tAt.nY + 2));
        SendGame(vCast);
        Step(40);
    }

    // A character of the class joins, stands in LEVEL_SALTMERE_CLIFFS and summons the
    // skill at level 1; the pets that came out (none when he did not get there).
    std::vector<uint32_t> JoinAndSummon(const char* szGame, const char* szName, uint8_t bClass,
                                        int32_t nSkill, std::unique_ptr<katest::ScriptedClient>* ppClient)
    {
        FixSeed(kSeed);
        JoinGame(szGame, szName, ppClient, bClass);
        if (!WarpTo(LEVEL_SALTMERE_CLIFFS))
        {
            ADD_FAILURE() << "the summoner did not reach the level";
            return {};
        }
        Summon(nSkill, 1);
        return PetsOf(DataTablesGetSkillStats(nSkill)->nSummon);
    }

    // The pets of the player of the class (ids), owned by him.
    std::vector<uint32_t> PetsOf(int32_t nClass)
    {
        std::vector<uint32_t> vPets;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        if (UnitGetClass(hUnit) == nClass && AIGetOwner(hUnit) == hPlayer)
                        {
                            vPets.push_back(UnitGetId(hUnit));
                        }
                    }
                }
            });
        return vPets;
    }

    // Distance in subtiles from the player to the pet (the larger of the two
    // axes) and the pet's level (-1 and none when it is gone).
    std::pair<int32_t, LEVELID> PetPlace(uint32_t dwPet)
    {
        std::pair<int32_t, LEVELID> tPlace{-1, LEVEL_ID_NONE};
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                HUNIT hPet = SUnitFindUnit(ptGame, UNIT_MONSTER, dwPet);
                if (hPet != nullptr && UnitGetRoom(hPet) != nullptr && SUnitIsDead(hPet) == 0)
                {
                    tPlace = {std::max(std::abs(UnitGetPosX(hPlayer) - UnitGetPosX(hPet)),
                                       std::abs(UnitGetPosY(hPlayer) - UnitGetPosY(hPet))),
                              DungeonGetRoomLevelId(UnitGetRoom(hPet))};
                }
            });
        return tPlace;
    }

    SPOT Where()
    {
        SPOT tAt{};
        WithGame([&](SGAMEDATA*, HUNIT hPlayer) { tAt = {UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)}; });
        return tAt;
    }

    // A route over subtiles free for a player, in the player's room and the
    // rooms near it, to the first spot nAway subtiles from him on either axis.
    std::vector<SPOT> RouteAway(int32_t nAway)
    {
        std::vector<SPOT> vRoute;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                HROOM* phNear = nullptr;
                int32_t nNear = 0;
                DungeonGetNearRooms(UnitGetRoom(hPlayer), &phNear, &nNear);
                std::vector<HROOM> vRooms(phNear, phNear + nNear);
                vRooms.push_back(UnitGetRoom(hPlayer));
                const auto Free = [&](SPOT t)
                {
                    for (HROOM hRoom : vRooms)
                    {
                        if (hRoom != nullptr && DungeonTestCoordsContain(&hRoom->tCoords, t.nX, t.nY))
                        {
                            return CollisionCheckMask(hRoom, t.nX, t.nY, kPlayerBlock) == 0;
                        }
                    }
                    return false;
                };
                const SPOT tFrom{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
                std::map<SPOT, SPOT> mFrom{{tFrom, tFrom}};
                std::deque<SPOT> vQueue{tFrom};
                while (!vQueue.empty())
                {
                    const SPOT tAt = vQueue.front();
                    vQueue.pop_front();
                    if (std::max(std::abs(tAt.nX - tFrom.nX), std::abs(tAt.nY - tFrom.nY)) >= nAway)
                    {
                        for (SPOT t = tAt; t.nX != tFrom.nX || t.nY != tFrom.nY; t = mFrom[t])
                        {
                            vRoute.push_back(t);
                        }
                        std::reverse(vRoute.begin(), vRoute.end());
                        return;
                    }
                    for (const SPOT tStep : {SPOT{1, 0}, SPOT{-1, 0}, SPOT{0, 1}, SPOT{0, -1}})
                    {
                        const SPOT tNext{tAt.nX + tStep.nX, tAt.nY + tStep.nY};
                        if (mFrom.count(tNext) == 0 && Free(tNext))
                        {
                            mFrom[tNext] = tAt;
                            vQueue.push_back(tNext);
                        }
                    }
                }
            });
        return vRoute;
    }

    // Walks the route with walk commands aimed a few subtiles ahead; true
    // when the player stands at its end.
    bool WalkAlong(const std::vector<SPOT>& vRoute)
    {
        constexpr size_t kHop = 6;
        size_t nAt = 0;
        for (int nTry = 0; nTry < 30 && nAt + 1 < vRoute.size(); ++nTry)
        {
            const size_t nAim = std::min(vRoute.size() - 1, nAt + kHop);
            std::vector<uint8_t> vWalk(5, 1);
            SCmdPutWord(vWalk.data(), 1, static_cast<uint32_t>(vRoute[nAim].nX));
            SCmdPutWord(vWalk.data(), 3, static_cast<uint32_t>(vRoute[nAim].nY));
            SendGame(vWalk);
            Step(12);
            const SPOT tHere = Where();
            for (size_t nPoint = nAt; nPoint <= nAim; ++nPoint)
            {
                if (std::abs(vRoute[nPoint].nX - tHere.nX) <= 1 &&
                    std::abs(vRoute[nPoint].nY - tHere.nY) <= 1)
                {
                    nAt = nPoint;
                }
            }
        }
        return nAt + 1 >= vRoute.size();
    }
};

// Summons of the follower rows, each summoned by a character of the
// skill's class: the pet follows its owner on a walk of some thirty
// subtiles and rests by him at its end; when he passes the warp tile into
// the level beside, it comes along and stands by him there.
struct SUMMONCASE
{
    uint8_t bClass;
    int32_t nSkill;
    const char* szWhat;
    int32_t nNear; // how far from a standing owner the pet's row lets it rest
};
constexpr SUMMONCASE kFollowers[] = {
    {kWarlock, SKILL_MUD_HULK, "golem (companion)", kFewSubtiles},
    {kRanger, 30, "spirit (companion)", kFewSubtiles},
    {kRanger, 21, "familiar", kFewSubtiles},
    {kShade, 268, "fighter that learns its owner's skills", kFewSubtiles},
    {kShaman, SKILL_CALL_THE_PACK, "wolves (skill-choosing)", kFewSubtiles},
    {kWarlock, 93, "shade (mimic)", kFewSubtiles},
    // These rest where the owner's trail or their guard distance leaves them.
    {kShaman, SKILL_SAPWOOD_TOTEM, "spirit (support)", kRestApart},
    {kShaman, 244, "spirit (warping)", kRestApart},
    {kShaman, 238, "bear (guardian)", kRestApart},
};

TEST_F(SkillsSummonHostTest, ASummonFollowsItsWalkingOwnerAndThroughAWarpTile)
{
    for (const SUMMONCASE& rtCase : kFollowers)
    {
        SCOPED_TRACE(rtCase.szWhat);
        std::unique_ptr<katest::ScriptedClient> pClient;
        const std::vector<uint32_t> vPets =
            JoinAndSummon("Pets", "Keeper", rtCase.bClass, rtCase.nSkill, &pClient);
        ASSERT_FALSE(vPets.empty()) << "the pet came out";
        const uint32_t dwPet = vPets[0];
        EXPECT_LE(PetPlace(dwPet).first, kFewSubtiles);

        const SPOT tStart = Where();
        ASSERT_TRUE(WalkAlong(RouteAway(kWalk)));
        const SPOT tEnd = Where();
        ASSERT_GE(std::max(std::abs(tEnd.nX - tStart.nX), std::abs(tEnd.nY - tStart.nY)), kWalk - 2)
            << "he walked away";
        Step(125);
        EXPECT_EQ(PetPlace(dwPet).second, LEVEL_SALTMERE_CLIFFS);
        EXPECT_LE(PetPlace(dwPet).first, rtCase.nNear) << "the pet kept up";

        const uint32_t dwTile = WarpTileIn(LEVEL_SALTMERE_CLIFFS);
        ASSERT_NE(dwTile, 0u);
        ASSERT_TRUE(WalkUpTo(UNIT_TILE, dwTile));
        SendUnitCommand(19, UNIT_TILE, dwTile);
        Step(25);
        ASSERT_EQ(PlayerLevel(), LEVEL_HOLLOW_LAIR);
        EXPECT_EQ(PetPlace(dwPet).second, LEVEL_HOLLOW_LAIR) << "the pet came along";
        EXPECT_LE(PetPlace(dwPet).first, kFewSubtiles);
        Step(50);
        EXPECT_EQ(PetPlace(dwPet).second, LEVEL_HOLLOW_LAIR) << "and stays";
        EXPECT_LE(PetPlace(dwPet).first, rtCase.nNear);
        pClient->Leave();
        SrvPumpNetwork();
        Step(5);
    }
}

// The summons of the other pet rows come out and serve on their own rows:
// each lives through its first thinks with its owner standing outside
// town, and those living on time (walkers out to the point and back) are
// gone once their time has passed.
struct SHORTCASE
{
    uint8_t bClass;
    int32_t nSkill;
    const char* szWhat;
    bool bTimed;
};
constexpr SHORTCASE kOtherRows[] = {
    {kShade, 261, "sentry (charged shooter)", false},
    {kShaman, 221, "birds out and back (shuttle)", true},
    {kShade, 279, "drifter out and back (shuttle)", true},
    {kMage, 52, "wisps (owner caster)", false},
    {kShaman, 232, "vine (corpse shooter)", false},
    {kShaman, 222, "sprout (poisoner)", false},
    {kShaman, 242, "creeper (support)", false},
    {kWarlock, 93, "shade (mimic)", false},
};

TEST_F(SkillsSummonHostTest, TheSummonsOfTheOtherPetRowsServeOnTheirRows)
{
    for (const SHORTCASE& rtCase : kOtherRows)
    {
        SCOPED_TRACE(rtCase.szWhat);
        std::unique_ptr<katest::ScriptedClient> pClient;
        const std::vector<uint32_t> vPets =
            JoinAndSummon("Rows", "Caller", rtCase.bClass, rtCase.nSkill, &pClient);
        const int32_t nClass = DataTablesGetSkillStats(rtCase.nSkill)->nSummon;
        ASSERT_FALSE(vPets.empty()) << "the pet came out";
        EXPECT_GE(DataTablesGetMonStats(nClass)->nAI, 101);
        Step(60);
        EXPECT_GE(PetPlace(vPets[0]).first, 0) << "it serves on";
        Step(200);
        if (rtCase.bTimed)
        {
            EXPECT_LT(PetPlace(vPets[0]).first, 0) << "its time has passed";
        }
        pClient->Leave();
        SrvPumpNetwork();
        Step(5);
    }
}

// The spirit gets the skill its summoning skill lists, at the level its
// formula gives for the summoning skill's level (its aura then on its
// right); the wolves each get the listed modifier.
// The shaman's vine feeds on the dead: beside a foe it takes a corpse, marks
// it used and a burst springs from it in its owner's name, hurting the foe.
TEST_F(SkillsSummonHostTest, TheVineBurstsACorpseBesideAFoe)
{
    constexpr int32_t kFoeKind = 25;
    std::unique_ptr<katest::ScriptedClient> pClient;
    const std::vector<uint32_t> vPets =
        JoinAndSummon("Vine", "Grower", kShaman, SKILL_GRAVE_BRAMBLE, &pClient);
    ASSERT_FALSE(vPets.empty()) << "the vine came out";
    uint32_t dwFoe = 0;
    uint32_t dwCorpse = 0;
    int32_t nFoeLife = 0;
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT hPlayer)
        {
            const HUNIT hVine = SUnitFindUnit(ptGame, UNIT_MONSTER, vPets[0]);
            ASSERT_NE(hVine, nullptr);
            const int32_t nX = UnitGetPosX(hVine);
            const int32_t nY = UnitGetPosY(hVine);
            const HUNIT hDead = QUESTSSpawnMonsterNear(ptGame, nX + 4, nY, UnitGetRoom(hVine), 0, kFoeKind);
            const HUNIT hFoe =
                QUESTSSpawnMonsterNear(ptGame, nX + 5, nY + 2, UnitGetRoom(hVine), 0, kFoeKind);
            ASSERT_NE(hDead, nullptr);
            ASSERT_NE(hFoe, nullptr);
            SUnitDmgKillUnit(ptGame, hDead, hPlayer, 0);
            // It stands where it was put, within the vine's reach of the corpse.
            AIIdle(ptGame, hFoe, 1000);
            dwCorpse = UnitGetId(hDead);
            dwFoe = UnitGetId(hFoe);
            nFoeLife = StatsGetUnitStat(hFoe, STAT_LIFE, 0);
        });
    bool bUsed = false;
    bool bHurt = false;
    for (int nFrame = 0; nFrame < 400 && !(bUsed && bHurt); ++nFrame)
    {
        Step(1);
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0);
                const HUNIT hCorpse = SUnitFindUnit(ptGame, UNIT_MONSTER, dwCorpse);
                bUsed = bUsed || (hCorpse != nullptr && StatsGetState(hCorpse, STATE_CORPSECLAIMED) != 0);
                const HUNIT hFoe = SUnitFindUnit(ptGame, UNIT_MONSTER, dwFoe);
                bHurt = bHurt || hFoe == nullptr || StatsGetUnitStat(hFoe, STAT_LIFE, 0) < nFoeLife;
            });
    }
    EXPECT_TRUE(bUsed) << "the vine took the corpse";
    EXPECT_TRUE(bHurt) << "the burst hurt the foe";
    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
}

TEST_F(SkillsSummonHostTest, SummonsGetTheSkillsAndModifierTheirSkillLists)
{
    FixSeed(kSeed);
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Spirits", "Caller", &pClient, kShaman);
    ASSERT_TRUE(WarpTo(LEVEL_SALTMERE_CLIFFS));
    constexpr int32_t kSkillLevel = 3;

    const SSKILLSTATS* ptSpirit = DataTablesGetSkillStats(SKILL_SAPWOOD_TOTEM);
    const int32_t nGiven = ptSpirit->nSumSkill[0];
    ASSERT_GT(nGiven, 0);
    Summon(SKILL_SAPWOOD_TOTEM, kSkillLevel);
    const std::vector<uint32_t> vSpirits = PetsOf(ptSpirit->nSummon);
    ASSERT_EQ(vSpirits.size(), 1u);
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT)
        {
            HUNIT hSpirit = SUnitFindUnit(ptGame, UNIT_MONSTER, vSpirits[0]);
            ASSERT_NE(hSpirit, nullptr);
            EXPECT_EQ(SkillsGetLevelById(hSpirit, nGiven), kSkillLevel) << "the formula is the skill's level";
            HSKILL hRight = UnitGetRightSkill(hSpirit);
            ASSERT_NE(hRight, nullptr);
            EXPECT_EQ(SkillsGetData(hRight), DataTablesGetSkillStats(nGiven))
                << "the aura is its right skill";
        });

    const SSKILLSTATS* ptWolves = DataTablesGetSkillStats(SKILL_CALL_THE_PACK);
    ASSERT_GT(ptWolves->nSumUMod, 0);
    Summon(SKILL_CALL_THE_PACK, 1);
    const std::vector<uint32_t> vWolves = PetsOf(ptWolves->nSummon);
    ASSERT_FALSE(vWolves.empty());
    WithGame(
        [&](SGAMEDATA* ptGame, HUNIT)
        {
            for (const uint32_t dwWolf : vWolves)
            {
                HUNIT hWolf = SUnitFindUnit(ptGame, UNIT_MONSTER, dwWolf);
                ASSERT_NE(hWolf, nullptr);
                const auto& rabIds = hWolf->uTypeData.ptMonsterData->abModifierIds;
                EXPECT_NE(std::find(std::begin(rabIds), std::end(rabIds), ptWolves->nSumUMod),
                          std::end(rabIds));
            }
        });
}

// Every pet AI row is run by a class that a character class's skill or a
// monster's skill summons; and the classes that class skills summon are
// never placed in a level as its monsters.
TEST_F(SkillsSummonHostTest, EveryPetAiRowIsRunByASummonedClass)
{
    std::set<int32_t> tMonsterSkills;
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
        tMonsterSkills.insert(std::begin(ptRow->nSkill), std::end(ptRow->nSkill));
    }
    std::set<int32_t> tLevelMonsters;
    for (int32_t nLevel = 0; nLevel < sgtDataTables.nLevelData; ++nLevel)
    {
        if (const SLEVELDATA* ptLevel = DataTablesGetLevelData(static_cast<LEVELID>(nLevel)))
        {
            tLevelMonsters.insert(std::begin(ptLevel->nMon), std::end(ptLevel->nMon));
            tLevelMonsters.insert(std::begin(ptLevel->nNMon), std::end(ptLevel->nNMon));
            tLevelMonsters.insert(std::begin(ptLevel->nUMon), std::end(ptLevel->nUMon));
        }
    }
    std::set<int32_t> tRowsRun;
    for (int32_t nSkill = 0; nSkill < sgtDataTables.nSkillStats; ++nSkill)
    {
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        const SMONSTERSTATS* ptPet =
            ptSkill->nSummon >= 0 ? DataTablesGetMonStats(ptSkill->nSummon) : nullptr;
        if (ptPet == nullptr)
        {
            continue;
        }
        if (ptSkill->nCharClass >= 0)
        {
            EXPECT_EQ(tLevelMonsters.count(ptSkill->nSummon), 0u)
                << "skill " << nSkill << " summons class " << ptSkill->nSummon << ", a level's monster";
        }
        if (ptSkill->nCharClass >= 0 || tMonsterSkills.count(nSkill) != 0)
        {
            tRowsRun.insert(ptPet->nAI);
        }
    }
    std::vector<int32_t> vPetRows{143};
    for (int32_t nRow = 101; nRow <= 112; ++nRow)
    {
        vPetRows.push_back(nRow);
    }
    for (const int32_t nRow : vPetRows)
    {
        EXPECT_EQ(tRowsRun.count(nRow), 1u) << "pet AI row " << nRow;
    }
}

} // namespace

} // namespace SkillsSummonHostTestLocal
