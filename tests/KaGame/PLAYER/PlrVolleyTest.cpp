// A ranger's volley from the client's command to the arrows: the right skill
// used on a monster, three monsters of the bundled tables in range, the
// frames of the skill mode run; another client hears of the skill, and the
// mana is paid once.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/ServerUnitFixture.h"
#include "support/ItemUnits.h"
#include "support/PacketReader.h"
#include "support/UnitGame.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrVolleyTestLocal
{

namespace
{

constexpr int32_t kRanger = 0;
constexpr uint8_t kRightSkillOnUnit = 13;

class PlrVolleyTest : public katest::ServerUnitFixture
{
protected:
    PlrVolleyTest() : ServerUnitFixture(3, 1, LEVEL_THORNFIELD) { m_ptGame->dwFrame = 1000; }

    void TearDown() override
    {
        while (SCLIENT* ptClient = ClientGetFirstOfGame(m_ptGame))
        {
            ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
        }
        m_tGame.FreeAllUnits();
    }

    HUNIT At(int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY)
    {
        const HROOM hRoom = Room(0);
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + nDX, hRoom->tCoords.nY + nDY,
                                     m_ptGame, hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
        EXPECT_NE(hUnit, nullptr);
        if (hUnit != nullptr && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }

    // A player with a client.
    HUNIT WithClient(int32_t nDX, int32_t nDY, const char* szName)
    {
        HUNIT hPlayer = At(UNIT_PLAYER, kRanger, nDX, nDY);
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, UnitGetId(hPlayer) + 100, 1, szName, "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        m_vClients.push_back(ptClient);
        return hPlayer;
    }

    // A ranger with a client, a bow and a quiver, and the volley as its
    // right skill.
    HUNIT Ranger()
    {
        HUNIT hPlayer = WithClient(10, 10, "Ranger");
        INVENTORYAlloc(hPlayer->hPool, hPlayer);
        hPlayer->ptSkillList = SkillsAllocList(hPlayer->hPool);
        for (const auto& [szCode, nBodyLoc] : {std::pair{"sbw", 4}, std::pair{"aqv", 5}})
        {
            HUNIT hItem = katest::NewItem(m_ptGame->hMemPool, szCode);
            EXPECT_NE(hItem, nullptr);
            if (nBodyLoc == 5)
            {
                StatsSetUnitStat(hItem, STAT_QUANTITY, 100, 0);
            }
            EXPECT_TRUE(INVENTORYPlaceItemAtBodyLocation(hPlayer->ptInventory, hItem, nBodyLoc));
            ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(nBodyLoc));
        }
        SkillsSetLevel(hPlayer, SKILL_BRAMBLE_HAIL, 3, 0, __FILE__, __LINE__);
        SkillsSetRightSkill(hPlayer, SKILL_BRAMBLE_HAIL, SKILLS_OWN_SKILL);
        StatsSetUnitStat(hPlayer, STAT_MAX_MANA, 100 * 256, 0);
        StatsSetUnitStat(hPlayer, STAT_MANA, 100 * 256, 0);
        StatsSetUnitStat(hPlayer, STAT_STAMINA, 100 * 256, 0);
        UnitGetPlayerInfo(hPlayer)->dwLastPositionFrame = m_ptGame->dwFrame;
        return hPlayer;
    }

    HUNIT Monster(int32_t nDX, int32_t nDY)
    {
        HUNIT hMonster = At(UNIT_MONSTER, MONSTER_THRALL, nDX, nDY);
        StatsSetUnitStat(hMonster, STAT_MAX_LIFE, 100000 * 256, 0);
        StatsSetUnitStat(hMonster, STAT_LIFE, 100000 * 256, 0);
        return hMonster;
    }

    // One game frame: the events, what the client is told, the end of the
    // frame's unit updates.
    void RunFrame()
    {
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
        for (SCLIENT* ptClient : m_vClients)
        {
            ClientUpdateFrame(m_ptGame, ptClient);
        }
        LevelProcessChangedUnits(m_ptGame);
        LevelFreeRoomEvents(m_ptGame);
        for (SCLIENT* ptClient : m_vClients)
        {
            for (const katest::ServerCommand& vCommand : katest::TakeQueuedCommands(ptClient))
            {
                // The skill as the other clients hear it: unit type, id, skill.
                m_nSkillMessages += vCommand.size() > 7 && vCommand[0] == SCMD_SKILLONUNIT &&
                                            vCommand[6] == SKILL_BRAMBLE_HAIL
                                        ? 1
                                        : 0;
            }
        }
    }

    std::set<uint32_t> Arrows() const
    {
        std::set<uint32_t> tIds;
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNITKIND_MISSILE])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                if (UnitGetClass(ptUnit) == MISSILE_ARROW)
                {
                    tIds.insert(UnitGetId(ptUnit));
                }
            }
        }
        return tIds;
    }

    std::vector<SCLIENT*> m_vClients;
    int32_t m_nSkillMessages = 0;
};

TEST_F(PlrVolleyTest, AVolleyFromTheClientsCommandShootsEachMonsterOnce)
{
    HUNIT hRanger = Ranger();
    const HUNIT ahMonsters[] = {Monster(16, 10), Monster(10, 16), Monster(16, 16)};
    WithClient(8, 12, "Onlooker");
    RunFrame(); // the clients take in their room
    const uint32_t dwId = UnitGetId(ahMonsters[0]);
    const uint8_t bCommand[] = {kRightSkillOnUnit,
                                UNIT_MONSTER,
                                0,
                                0,
                                0,
                                static_cast<uint8_t>(dwId),
                                static_cast<uint8_t>(dwId >> 8),
                                static_cast<uint8_t>(dwId >> 16),
                                static_cast<uint8_t>(dwId >> 24)};
    ASSERT_EQ(PlayerMsgDispatch(m_ptGame, hRanger, bCommand, sizeof(bCommand)), 0);
    const HSKILL hSkill = UnitGetRightSkill(hRanger);
    ASSERT_EQ(UnitGetUsedSkill(hRanger), hSkill) << "the volley started";
    EXPECT_EQ(SkillsGetValueA(hSkill), 3) << "one shot for each monster in range";
    const int32_t nManaAfterStart = StatsGetUnitStat(hRanger, STAT_MANA, 0);
    EXPECT_LT(nManaAfterStart, 100 * 256);

    std::set<uint32_t> tShot;
    std::set<HUNIT> tTargets;
    int32_t nMana = nManaAfterStart;
    for (int32_t nFrame = 0; nFrame < 200 && UnitGetUsedSkill(hRanger) != nullptr; ++nFrame)
    {
        RunFrame();
        EXPECT_GE(StatsGetUnitStat(hRanger, STAT_MANA, 0), nMana) << "no further payment";
        nMana = StatsGetUnitStat(hRanger, STAT_MANA, 0);
        for (uint32_t dwArrow : Arrows())
        {
            if (tShot.insert(dwArrow).second)
            {
                tTargets.insert(SUnitGetPathTarget(m_ptGame, hRanger));
            }
        }
    }
    EXPECT_EQ(tShot.size(), 3u) << "three arrows";
    EXPECT_EQ(tTargets.size(), 3u) << "one at each monster";
    EXPECT_EQ(UnitGetUsedSkill(hRanger), nullptr) << "the volley ended";

    // The other client hears of the volley and draws its arrows (the arrow
    // row is not one the server describes).
    EXPECT_EQ(m_nSkillMessages, 1);
}

} // namespace

} // namespace PlrVolleyTestLocal
