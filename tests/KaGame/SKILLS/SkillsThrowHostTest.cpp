// Throws on the bundled tables, played through a client: a hurled javelin, a
// blasting flask hurled from the other hand, a choking flask hurled from the
// weapon hand and a throwing axe flung with the warrior's throwing skill each
// fly as their item's own missile and hurt the foe they are thrown at; the
// thrown stack shrinks by one.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/ItemUnits.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsThrowHostTestLocal
{

namespace
{

constexpr int32_t kSeed = 97;
constexpr int32_t kFoeLife = 20000 << 8;
constexpr int32_t kPlenty = 5000 << 8;
constexpr std::pair<int32_t, int32_t> kFoeSpots[] = {{5, 0}, {0, 5},  {-5, 0}, {0, -5},
                                                     {4, 4}, {-4, 4}, {4, -4}, {-4, -4}};
constexpr uint32_t kStopsMissiles = 0x5;
constexpr int32_t kFrames = 90;
constexpr int32_t kRetry = 15;
constexpr int32_t kStandStill = 1000;
constexpr uint8_t kSelectSkill = 60;
constexpr uint8_t kRightSkillOnUnit = 13;
constexpr int kMissileTable = 4; // the game's unit lists: missiles

struct STHROWCASE
{
    const char* szWhat;
    uint8_t bClass;
    int32_t nSkill;
    const char* szRight; // what the client puts in the right hand, null: what he starts with
    const char* szLeft;  // the same for the left hand
    int32_t nThrownFrom; // the body location whose stack is thrown
};

const STHROWCASE sgcCases[] = {
    {"javelin hurled", CHARCLASS_RANGER, SKILL_HURL, nullptr, nullptr, INVBODYLOC_RARM},
    {"blasting flask from the other hand", CHARCLASS_WARRIOR, SKILL_OFFHAND_HURL, nullptr, "gpm",
     INVBODYLOC_LARM},
    {"choking flask hurled", CHARCLASS_WARRIOR, SKILL_HURL, "opm", nullptr, INVBODYLOC_RARM},
    {"throwing axe flung", CHARCLASS_WARRIOR, SKILL_LEFT_AND_RIGHT, "tax", nullptr, INVBODYLOC_RARM},
};

class SkillsThrowHostTest : public katest::QuestHostFixture
{
protected:
    void SendBytes(uint8_t bCommand, uint32_t dwFirst, uint32_t dwSecond)
    {
        std::vector<uint8_t> vCommand(9, bCommand);
        SCmdPutDword(vCommand.data(), 1, dwFirst);
        SCmdPutDword(vCommand.data(), 5, dwSecond);
        SendGame(vCommand);
    }

    // A character of the case's class in the field, holding the case's
    // items, with the skill and a foe of ample life a few subtiles east.
    void Enter(const STHROWCASE& tCase)
    {
        FixSeed(kSeed);
        JoinGame("Throws", "Thrower", &m_pClient, tCase.bClass);
        ASSERT_TRUE(WarpTo(LEVEL_THORNFIELD));
        for (const auto& [szCode, nBodyLoc] :
             {std::pair{tCase.szRight, INVBODYLOC_RARM}, std::pair{tCase.szLeft, INVBODYLOC_LARM}})
        {
            if (szCode != nullptr)
            {
                Wield(szCode, nBodyLoc);
            }
        }
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                if (SkillsGetSkillById(hPlayer, tCase.nSkill) == nullptr)
                {
                    SkillsSetLevel(hPlayer, tCase.nSkill, 1, 0, __FILE__, __LINE__);
                }
                HUNIT hThrown = INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, tCase.nThrownFrom);
                ASSERT_NE(hThrown, nullptr);
                m_nMissile = ITEMSGetMissileType(hThrown);
                m_nQuantity = StatsGetUnitStat(hThrown, STAT_QUANTITY, 0);
                const HUNIT hFoe = SpawnFoeInSight(ptGame, hPlayer);
                ASSERT_NE(hFoe, nullptr);
                // It stands where it was put, a mark that does not step aside.
                AIIdle(ptGame, hFoe, kStandStill);
                StatsSetUnitStat(hFoe, STAT_MAX_LIFE, kFoeLife, 0);
                StatsSetUnitStat(hFoe, STAT_LIFE, kFoeLife, 0);
                m_dwFoe = UnitGetId(hFoe);
            });
        Toughen(kPlenty >> 8);
        SendBytes(kSelectSkill, static_cast<uint32_t>(tCase.nSkill), SKILLS_OWN_SKILL);
        Step(1);
    }

    // A foe a few subtiles from the player with nothing between them that
    // stops a missile.
    static HUNIT SpawnFoeInSight(SGAMEDATA* ptGame, HUNIT hPlayer)
    {
        const int32_t nX = UnitGetPosX(hPlayer);
        const int32_t nY = UnitGetPosY(hPlayer);
        for (const auto& [nDX, nDY] : kFoeSpots)
        {
            if (!SkillsIsLineClear(nX, nY, nX + nDX, nY + nDY, UnitGetRoom(hPlayer), kStopsMissiles))
            {
                continue;
            }
            HUNIT hFoe = QUESTSSpawnMonsterNear(ptGame, nX + nDX, nY + nDY, UnitGetRoom(hPlayer), 0,
                                                MONSTER_PACK_LURCHER);
            if (hFoe != nullptr && SkillsIsLineClearToUnit(nX, nY, hFoe, kStopsMissiles))
            {
                return hFoe;
            }
            if (hFoe != nullptr)
            {
                SUnitFreeUnit(ptGame, hFoe);
            }
        }
        return nullptr;
    }

    // Whether a missile of the thrown item's class is the player's, and
    // whether the foe's life fell.
    void Watch(bool* pbFlew, bool* pbHurt)
    {
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[kMissileTable][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        *pbFlew = *pbFlew || (UnitGetClass(hUnit) == m_nMissile &&
                                              SUnitGetOwner(ptGame, hUnit) == hPlayer);
                    }
                }
                const HUNIT hFoe = SUnitFindUnit(ptGame, UNIT_MONSTER, m_dwFoe);
                *pbHurt = *pbHurt || hFoe == nullptr || StatsGetUnitStat(hFoe, STAT_LIFE, 0) < kFoeLife;
            });
    }

    bool Standing()
    {
        bool bStanding = false;
        WithGame([&](SGAMEDATA*, HUNIT hPlayer) { bStanding = UnitGetUsedSkill(hPlayer) == nullptr; });
        return bStanding;
    }

    int32_t Quantity(int32_t nBodyLoc)
    {
        int32_t nQuantity = -1;
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                HUNIT hHeld = INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, nBodyLoc);
                nQuantity = hHeld != nullptr ? StatsGetUnitStat(hHeld, STAT_QUANTITY, 0) : 0;
            });
        return nQuantity;
    }

    std::unique_ptr<katest::ScriptedClient> m_pClient;
    uint32_t m_dwFoe = 0;
    int32_t m_nMissile = -1;
    int32_t m_nQuantity = 0;
};

TEST_F(SkillsThrowHostTest, EachThrowFliesAsItsItemsMissileAndHurtsTheFoe)
{
    for (const STHROWCASE& tCase : sgcCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        Enter(tCase);
        if (HasFatalFailure())
        {
            return;
        }
        EXPECT_GT(m_nMissile, 0) << "the thrown item has a missile of its own";
        bool bFlew = false;
        bool bHurt = false;
        for (int nFrame = 0; nFrame < kFrames && !(bFlew && bHurt); ++nFrame)
        {
            if (nFrame % kRetry == 0 && !bFlew && Standing())
            {
                SendBytes(kRightSkillOnUnit, UNIT_MONSTER, m_dwFoe);
            }
            Step(1);
            Toughen(kPlenty >> 8);
            Watch(&bFlew, &bHurt);
        }
        EXPECT_TRUE(bFlew) << "the item flew as its missile";
        EXPECT_TRUE(bHurt) << "the foe was hurt";
        EXPECT_EQ(Quantity(tCase.nThrownFrom), m_nQuantity - 1) << "one of the stack was thrown";
        Leave();
    }
}

} // namespace

} // namespace SkillsThrowHostTestLocal
