// A character's item golem through its save: the golem's item is written,
// read back, and the golem stands up again wearing it when the returning
// player is placed.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "SaveFixture.h"

namespace
{

constexpr int32_t kSummonerClass = 2; // the class whose skills hold the golem

class PlrLoadGolemTest : public katest::SaveFixture
{
protected:
    // A summoner with a client who knows the golem skill.
    HUNIT Summoner()
    {
        HUNIT hPlayer = Place(UNIT_PLAYER, kSummonerClass);
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Summoner", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        SkillsSetLevel(hPlayer, SKILL_ANVIL_HULK, 3, 0, __FILE__, __LINE__);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 20, 0);
        return hPlayer;
    }
    // An item lying next to the player, made into its golem.
    HUNIT RaiseGolem(HUNIT hPlayer)
    {
        HUNIT hItem = Place(UNIT_ITEM, katest::ItemIndex("hax"), 0, 3);
        ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
        ITEMSSetItemLevel(hItem, 1);
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
        UnitSetTargetUnit(hPlayer, hItem);
        SkillsSrvDo(m_ptGame, hPlayer, SKILL_ANVIL_HULK, 3, 1, 0, 0);
        return PlayerPetsGetFirstOfType(m_ptGame, hPlayer, PLAYER_PET_GOLEM, 0);
    }
};

TEST_F(PlrLoadGolemTest, AReturningPlayerGetsItsGolemBackAtTheJoin)
{
    m_ptGame->dwExpansion = 1;
    HUNIT hPlayer = Summoner();
    HUNIT hGolem = RaiseGolem(hPlayer);
    ASSERT_NE(hGolem, nullptr);
    ASSERT_EQ(UnitGetClass(hGolem), MONSTER_FORGED_COLOSSUS);
    ASSERT_NE(INVENTORYGetFirstItem(hGolem->ptInventory), nullptr);
    const katest::SaveBytes vSave = Write(hPlayer);

    HUNIT hReturning = nullptr;
    ASSERT_EQ(Read(vSave, &hReturning, "Summoner"), 0);
    ASSERT_NE(hReturning, nullptr);
    SCLIENT* ptClient = ClientGetFromId(m_ptGame, m_dwClientId);
    ASSERT_NE(ptClient, nullptr);
    EXPECT_EQ(PlayerPetsGetFirstOfType(m_ptGame, hReturning, PLAYER_PET_GOLEM, 0), nullptr);
    const HROOM hRoom = Room(1);
    const int32_t nX = hRoom->tCoords.nX + 20;
    const int32_t nY = hRoom->tCoords.nY + 20;
    ClientPlacePlayer(ptClient, hReturning, m_ptGame, hRoom, nX, nY);

    HUNIT hBack = PlayerPetsGetFirstOfType(m_ptGame, hReturning, PLAYER_PET_GOLEM, 0);
    ASSERT_NE(hBack, nullptr);
    EXPECT_EQ(UnitGetClass(hBack), MONSTER_FORGED_COLOSSUS);
    EXPECT_EQ(AIGetOwner(hBack), hReturning);
    EXPECT_LE(PathDistanceSquared(UnitGetPosX(hBack), UnitGetPosY(hBack), nX, nY), 9 * 9);
    ASSERT_NE(hBack->ptInventory, nullptr);
    HUNIT hWorn = INVENTORYGetFirstItem(hBack->ptInventory);
    ASSERT_NE(hWorn, nullptr);
    EXPECT_EQ(UnitGetClass(hWorn), katest::ItemIndex("hax"));
    EXPECT_EQ(UnitGetRoom(hWorn), nullptr) << "worn, not lying";
}

} // namespace
