// The commands that move a player or use its skills: the position check and
// its correction, the target check, skills at a point and on a unit, the run
// toggles and the short teleport of the position report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaGame/UNIT/ServerUnitFixture.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/ItemUnits.h"
#include "support/KaDrlg.h"
#include "support/PacketReader.h"
#include "support/ScopedRow.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t kManaSkill = 6;
constexpr uint32_t kNow = 1000;

std::vector<uint8_t> PointMessage(int32_t bCmd, int32_t nX, int32_t nY)
{
    return {static_cast<uint8_t>(bCmd), static_cast<uint8_t>(nX), static_cast<uint8_t>(nX >> 8),
            static_cast<uint8_t>(nY), static_cast<uint8_t>(nY >> 8)};
}

std::vector<uint8_t> UnitMessage(int32_t bCmd, uint32_t dwType, uint32_t dwId)
{
    std::vector<uint8_t> vMessage(9, 0);
    vMessage[0] = static_cast<uint8_t>(bCmd);
    for (int i = 0; i < 4; ++i)
    {
        vMessage[1 + i] = static_cast<uint8_t>(dwType >> (8 * i));
        vMessage[5 + i] = static_cast<uint8_t>(dwId >> (8 * i));
    }
    return vMessage;
}

void SetSkillFlag(SSKILLSTATS* ptRow, int32_t nFlag, bool bSet)
{
    const uint32_t dwBit = 1u << (nFlag % 32);
    uint32_t& dwWord = ptRow->dwFlags[nFlag / 32];
    dwWord = bSet ? dwWord | dwBit : dwWord & ~dwBit;
}

class PlrMsgMoveTest : public katest::ServerUnitFixture
{
protected:
    PlrMsgMoveTest() : ServerUnitFixture(3, 2, LEVEL_THORNFIELD) { m_ptGame->dwFrame = kNow; }

    void TearDown() override
    {
        while (SCLIENT* ptClient = ClientGetFirstOfGame(m_ptGame))
        {
            ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
        }
        m_tGame.FreeAllUnits();
        if (m_ptOtherAct != nullptr)
        {
            DungeonFreeAct(m_ptOtherAct);
            m_ptGame->ptAct[1] = nullptr;
        }
    }

    // A unit at an exact subtile of a room of act 0.
    HUNIT PlaceAt(int32_t eType, int32_t nClass, int32_t nDX, int32_t nDY, size_t nRoom = 0)
    {
        const HROOM hRoom = Room(nRoom);
        HUNIT hUnit = SUnitAllocUnit(eType, nClass, Room(0)->tCoords.nX + nDX, Room(0)->tCoords.nY + nDY,
                                     m_ptGame, hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
        EXPECT_NE(hUnit, nullptr);
        if (hUnit != nullptr && hUnit->ptStatList == nullptr)
        {
            StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        }
        return hUnit;
    }

    // A player at (5, 5) of the first room with a client, stamina, an
    // inventory and the basic attack on both sides.
    HUNIT Hero(int32_t nClass = 0, int32_t nDX = 5, int32_t nDY = 5)
    {
        HUNIT hPlayer = PlaceAt(UNIT_PLAYER, nClass, nDX, nDY);
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, UnitGetId(hPlayer) + 100, 1, "Hero", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        INVENTORYAlloc(hPlayer->hPool, hPlayer);
        hPlayer->ptSkillList = SkillsAllocList(hPlayer->hPool);
        SkillsAddSkill(hPlayer, SKILL_PLAIN_BLOW);
        SkillsSetLeftSkill(hPlayer, SKILL_PLAIN_BLOW, SKILLS_OWN_SKILL);
        SkillsSetRightSkill(hPlayer, SKILL_PLAIN_BLOW, SKILLS_OWN_SKILL);
        StatsSetUnitStat(hPlayer, STAT_STAMINA, 100 << 8, 0);
        UnitGetPlayerInfo(hPlayer)->dwLastPositionFrame = kNow;
        return hPlayer;
    }

    // An item listed in the game but standing in no room.
    HUNIT HeldItem(const char* szCode)
    {
        HUNIT hItem = PlaceAt(UNIT_ITEM, katest::ItemIndex(szCode), 1, 1);
        ITEMSSetItemQuality(hItem, ITEMQUALITY_NORMAL);
        ITEMSSetItemLevel(hItem, 1);
        UnitRemoveFromRoomAny(hItem);
        return hItem;
    }

    void Wield(HUNIT hPlayer, int32_t nBodyLoc)
    {
        HUNIT hItem = HeldItem("axe");
        ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hPlayer->ptInventory, hItem, nBodyLoc));
        ITEMSSetBodyLocation(hItem, static_cast<uint8_t>(nBodyLoc));
    }

    // A monster in the town of act 1.
    HUNIT OtherActMonster()
    {
        if (m_ptOtherAct == nullptr)
        {
            m_ptOtherAct = DungeonAllocAct(1, 1, 0, m_ptGame, 0, m_ptGame->hMemPool, 1, nullptr, nullptr);
            m_ptGame->ptAct[1] = m_ptOtherAct;
            m_vOtherRooms = katest::BuildRoomGrid(
                m_ptOtherAct, DrlgGetLevel(DungeonGetActDrlg(m_ptOtherAct), LEVEL_SANDREACH), 1, 1, 8);
        }
        const HROOM hRoom = m_vOtherRooms[0];
        return SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, hRoom->tCoords.nX + 5, hRoom->tCoords.nY + 5,
                              m_ptGame, hRoom, SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
    }

    int32_t Send(HUNIT hPlayer, const std::vector<uint8_t>& vMessage)
    {
        return PlayerMsgDispatch(m_ptGame, hPlayer, vMessage.data(), static_cast<int32_t>(vMessage.size()));
    }

    // The server commands of one id queued for the player's client.
    static std::vector<katest::ServerCommand> Sent(HUNIT hPlayer, uint8_t bId)
    {
        std::vector<katest::ServerCommand> vOfId;
        for (katest::ServerCommand& vCommand :
             katest::TakeQueuedCommands(UnitGetClient(hPlayer, __FILE__, __LINE__)))
        {
            if (!vCommand.empty() && vCommand[0] == bId)
            {
                vOfId.push_back(std::move(vCommand));
            }
        }
        return vOfId;
    }

    // The player leaves with its client.
    void Drop(HUNIT hPlayer)
    {
        ClientRemoveFromGame(m_ptGame, ClientGetId(UnitGetClient(hPlayer, __FILE__, __LINE__)), 0);
    }

    static int32_t X(HUNIT hUnit) { return UnitGetPosX(hUnit); }
    static int32_t Y(HUNIT hUnit) { return UnitGetPosY(hUnit); }

    SACT* m_ptOtherAct = nullptr;
    std::vector<HROOM> m_vOtherRooms;
};

// Command 1: a point inside the 50-subtile box walks there; a far one is
// ignored, and once the last accepted point is more than 25 frames old the
// client is told where its player stands, again for every far point.
TEST_F(PlrMsgMoveTest, WalkToAPointChecksThePositionAndCorrectsTheClient)
{
    struct Case
    {
        const char* szWhat;
        int32_t nDX;
        int32_t nDY;
        uint32_t dwAge; // frames since the last accepted point
        int32_t nResult;
        int32_t nCorrections; // over two commands
    };
    const Case tCases[] = {
        {"50 east", 50, 0, 100, 0, 0},
        {"50 east and 50 south", 50, 50, 100, 0, 0},
        {"51 east, 25 frames after", 51, 0, 25, 1, 0},
        {"51 east, 26 frames after", 51, 0, 26, 1, 2},
        {"51 south, long after", 0, 51, 1000, 1, 2},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        HUNIT hPlayer = Hero();
        SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
        ptInfo->dwLastPositionFrame = kNow - tCase.dwAge;
        const int32_t nX = X(hPlayer);
        const int32_t nY = Y(hPlayer);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Send(hPlayer, PointMessage(1, nX + tCase.nDX, nY + tCase.nDY)), tCase.nResult);
        }
        const auto vCorrections = Sent(hPlayer, SCMD_UNITPOSITION);
        ASSERT_EQ(static_cast<int32_t>(vCorrections.size()), tCase.nCorrections);
        for (const katest::ServerCommand& vCommand : vCorrections)
        {
            // {0x15, type, id, x, y, flag 1}: where the server has the player.
            EXPECT_EQ(vCommand,
                      katest::ServerCommand({0x15, UNIT_PLAYER, static_cast<uint8_t>(UnitGetId(hPlayer)), 0,
                                             0, 0, static_cast<uint8_t>(nX), static_cast<uint8_t>(nX >> 8),
                                             static_cast<uint8_t>(nY), static_cast<uint8_t>(nY >> 8), 1}));
        }
        const bool bAccepted = tCase.nResult == 0;
        EXPECT_EQ(ptInfo->dwLastPositionFrame, bAccepted ? kNow : kNow - tCase.dwAge);
        EXPECT_EQ(UnitGetMode(hPlayer) == PMODE_WALK, bAccepted);
        Drop(hPlayer);
    }
}

// Commands 2 and 4: the unit named must exist, stand in a room of the
// player's act and inside the box; items the player holds are always near,
// items another unit holds and units without a room are ignored.
TEST_F(PlrMsgMoveTest, WalkToAUnitChecksTheTarget)
{
    HUNIT hPlayer = Hero();
    HUNIT hOther = Hero(0, 20, 5);
    HUNIT hNear = PlaceAt(UNIT_MONSTER, MONSTER_THRALL, 55, 5, 1);
    HUNIT hFar = PlaceAt(UNIT_MONSTER, MONSTER_THRALL, 56, 5, 1);
    HUNIT hElsewhere = OtherActMonster();
    ASSERT_NE(hElsewhere, nullptr);
    HUNIT hOwnItem = HeldItem("axe");
    ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hPlayer->ptInventory, hOwnItem, INVBODYLOC_RARM));
    HUNIT hOthersItem = HeldItem("axe");
    ASSERT_TRUE(INVENTORYPlaceItemAtBodyLocation(hOther->ptInventory, hOthersItem, INVBODYLOC_RARM));
    HUNIT hRoomless = PlaceAt(UNIT_MONSTER, MONSTER_THRALL, 8, 8);
    UnitRemoveFromRoomAny(hRoomless);

    struct Case
    {
        const char* szWhat;
        uint32_t dwType;
        uint32_t dwId;
        int32_t nResult;
    };
    const Case tCases[] = {
        {"monster 50 away", UNIT_MONSTER, UnitGetId(hNear), 0},
        {"monster 51 away", UNIT_MONSTER, UnitGetId(hFar), 1},
        {"monster in another act", UNIT_MONSTER, UnitGetId(hElsewhere), 2},
        {"an id that is gone", UNIT_MONSTER, 9999, 1},
        {"type 6", 6, UnitGetId(hNear), 2},
        {"type -1", 0xFFFFFFFF, UnitGetId(hNear), 2},
        {"item in the own inventory", UNIT_ITEM, UnitGetId(hOwnItem), 0},
        {"item held by another player", UNIT_ITEM, UnitGetId(hOthersItem), 1},
        {"monster without a room", UNIT_MONSTER, UnitGetId(hRoomless), 1},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        for (const int32_t bCmd : {2, 4})
        {
            hPlayer->nMode = PMODE_NEUTRAL;
            EXPECT_EQ(Send(hPlayer, UnitMessage(bCmd, tCase.dwType, tCase.dwId)), tCase.nResult) << bCmd;
            if (tCase.nResult != 0)
            {
                EXPECT_EQ(UnitGetMode(hPlayer), PMODE_NEUTRAL) << bCmd;
            }
        }
    }
}

// Skill commands count themselves in stat 328 and answer 0 whatever the
// skill code decides; a player short of mana is told with 0x5A {14, 1},
// unless the skill falls back to the basic attack.
TEST_F(PlrMsgMoveTest, SkillAtAPointWithTooLittleMana)
{
    katest::ScopedRow<SSKILLSTATS> tRow(&sgtDataTables.ptSkillStats[kManaSkill]);
    SetSkillFlag(&*tRow, SKILLFLAG_INGAME, true);
    for (const bool bAttackNoMana : {false, true})
    {
        SCOPED_TRACE(bAttackNoMana ? "attacks without mana" : "no fallback");
        SetSkillFlag(&*tRow, SKILLFLAG_ATTACKNOMANA, bAttackNoMana);
        HUNIT hPlayer = Hero();
        HSKILL hManaSkill = SkillsAddSkill(hPlayer, kManaSkill);
        ASSERT_NE(hManaSkill, nullptr);
        SkillsSetRightSkill(hPlayer, kManaSkill, SKILLS_OWN_SKILL);
        StatsSetUnitStat(hPlayer, STAT_MANA, 0, 0);

        EXPECT_EQ(Send(hPlayer, PointMessage(12, X(hPlayer) + 3, Y(hPlayer))), 0);
        EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_COUNTER, 0), 1);
        const auto vNotices = Sent(hPlayer, SCMD_SYSTEM_MESSAGE);
        if (bAttackNoMana)
        {
            EXPECT_TRUE(vNotices.empty());
            EXPECT_EQ(UnitGetMode(hPlayer), SkillsGetAnimMode(hPlayer, UnitGetLeftSkill(hPlayer)));
        }
        else
        {
            katest::ServerCommand vExpected(40, 0);
            vExpected[0] = 0x5A;
            vExpected[1] = 14;
            vExpected[2] = 1;
            EXPECT_EQ(vNotices, std::vector<katest::ServerCommand>{vExpected});
            EXPECT_EQ(UnitGetMode(hPlayer), PMODE_NEUTRAL);
        }
        Drop(hPlayer);
    }
}

TEST_F(PlrMsgMoveTest, ASkillCommandWithoutThatSideSkillIsMalformed)
{
    HUNIT hPlayer = Hero();
    SkillsSetRightSkill(hPlayer, kManaSkill, SKILLS_OWN_SKILL); // not known: no right skill
    hPlayer->ptSkillList->hRightSkill = nullptr;
    HUNIT hMonster = PlaceAt(UNIT_MONSTER, MONSTER_THRALL, 8, 5);
    EXPECT_EQ(Send(hPlayer, PointMessage(12, X(hPlayer), Y(hPlayer))), 3);
    EXPECT_EQ(Send(hPlayer, UnitMessage(13, UNIT_MONSTER, UnitGetId(hMonster))), 3);
    EXPECT_EQ(Send(hPlayer, PointMessage(5, X(hPlayer), Y(hPlayer))), 0);
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_COUNTER, 0), 1);
}

// Command 6 on a monster out of melee range runs toward it with the skill
// pending for the arrival; command 7 starts the skill at once.
TEST_F(PlrMsgMoveTest, MeleeSkillOnAFarMonsterRunsFirstUnlessItMayNotMove)
{
    struct Case
    {
        int32_t bCmd;
        int32_t nDX; // of the monster from the player
        bool bRuns;
    };
    const Case tCases[] = {{6, 20, true}, {9, 20, true}, {7, 20, false}, {10, 20, false}, {6, 2, false}};
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(testing::Message() << "command " << tCase.bCmd << ", " << tCase.nDX << " away");
        HUNIT hPlayer = Hero();
        HUNIT hMonster = PlaceAt(UNIT_MONSTER, MONSTER_THRALL, 5 + tCase.nDX, 5);
        EXPECT_EQ(Send(hPlayer, UnitMessage(tCase.bCmd, UNIT_MONSTER, UnitGetId(hMonster))), 0);
        const SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
        if (tCase.bRuns)
        {
            EXPECT_EQ(UnitGetMode(hPlayer), PMODE_RUN);
            EXPECT_EQ(ptInfo->bPendingInteract, 1);
            EXPECT_EQ(ptInfo->nPendingAction, SKILL_PLAIN_BLOW);
            EXPECT_EQ(ptInfo->nPendingTargetType, UNIT_MONSTER);
            EXPECT_EQ(ptInfo->dwPendingTargetId, UnitGetId(hMonster));
            // On arrival the skill starts.
            for (int32_t nFrame = 0; nFrame < 200 && UnitGetMode(hPlayer) == PMODE_RUN; ++nFrame)
            {
                ++m_ptGame->dwFrame;
                EventProcessEvents(m_ptGame);
            }
            EXPECT_EQ(UnitGetMode(hPlayer), SkillsGetAnimMode(hPlayer, UnitGetLeftSkill(hPlayer)));
            EXPECT_EQ(ptInfo->bPendingInteract, 0);
            m_ptGame->dwFrame = kNow;
        }
        else
        {
            EXPECT_EQ(UnitGetMode(hPlayer), SkillsGetAnimMode(hPlayer, UnitGetLeftSkill(hPlayer)));
            EXPECT_EQ(ptInfo->bPendingInteract, 0);
        }
        SUnitFreeUnit(m_ptGame, hMonster);
        Drop(hPlayer);
    }
}

// A player with a weapon in each hand alternates the basic attack with the
// other hand's attack; without that skill it keeps the basic attack.
TEST_F(PlrMsgMoveTest, TwoWeaponsAlternateHandsAndAMissingSecondAttackKeepsTheFirst)
{
    katest::ScopedRow<SSKILLSTATS> tRow(&sgtDataTables.ptSkillStats[SKILL_OFFHAND_SWEEP]);
    SetSkillFlag(&*tRow, SKILLFLAG_INGAME, true);
    for (const bool bHasSecond : {true, false})
    {
        SCOPED_TRACE(bHasSecond ? "with the second attack" : "without it");
        HUNIT hPlayer = Hero(CHARCLASS_WARRIOR);
        Wield(hPlayer, INVBODYLOC_RARM);
        Wield(hPlayer, INVBODYLOC_LARM);
        HSKILL hAttack = UnitGetLeftSkill(hPlayer);
        HSKILL hSecond = bHasSecond ? SkillsAddSkill(hPlayer, SKILL_OFFHAND_SWEEP) : nullptr;
        std::vector<HSKILL> vUsed;
        for (int i = 0; i < 3; ++i)
        {
            vUsed.push_back(sPlayerMsgSwapAttackSkill(hPlayer, hAttack));
        }
        const std::vector<HSKILL> vExpected =
            bHasSecond ? std::vector<HSKILL>{hSecond, hAttack, hSecond} : std::vector<HSKILL>(3, hAttack);
        EXPECT_EQ(vUsed, vExpected);
        // Through the command: the second hand's mode, or the attack's.
        SkillsSetValueB(hAttack, 0);
        EXPECT_EQ(Send(hPlayer, PointMessage(5, X(hPlayer) + 2, Y(hPlayer))), 0);
        EXPECT_EQ(UnitGetMode(hPlayer), SkillsGetAnimMode(hPlayer, bHasSecond ? hSecond : hAttack));
        Drop(hPlayer);
    }
}

TEST_F(PlrMsgMoveTest, RunTogglesSwitchOnlyAMovingPlayer)
{
    struct Case
    {
        int32_t bCmd;
        int32_t nMode;
        int32_t nStamina;
        int32_t nAfter;
    };
    const Case tCases[] = {
        {83, PMODE_WALK, 100, PMODE_RUN},        {83, PMODE_WALK, 0, PMODE_WALK},
        {83, PMODE_NEUTRAL, 100, PMODE_NEUTRAL}, {84, PMODE_RUN, 100, PMODE_WALK},
        {84, PMODE_NEUTRAL, 100, PMODE_NEUTRAL},
    };
    HUNIT hPlayer = Hero();
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(testing::Message() << "command " << tCase.bCmd << " in mode " << tCase.nMode);
        hPlayer->nMode = tCase.nMode;
        StatsSetUnitStat(hPlayer, STAT_STAMINA, tCase.nStamina, 0);
        EXPECT_EQ(Send(hPlayer, {static_cast<uint8_t>(tCase.bCmd)}), 0);
        EXPECT_EQ(UnitGetMode(hPlayer), tCase.nAfter);
    }
}

// Command 95 for a point 30 subtiles away in the player's room teleports it
// there and blocks the next short teleport for 125 frames; while blocked the
// player walks instead.
TEST_F(PlrMsgMoveTest, PositionReportTeleportsShortDistancesInTheRoom)
{
    HUNIT hPlayer = Hero();
    const int32_t nX = X(hPlayer) + 30;
    const int32_t nY = Y(hPlayer);
    EXPECT_EQ(Send(hPlayer, PointMessage(95, nX, nY)), 0);
    EXPECT_EQ(X(hPlayer), nX);
    EXPECT_EQ(Y(hPlayer), nY);
    EXPECT_NE(StatsGetState(hPlayer, STATE_WARPED), 0);
    SSTATLIST* ptList = StatsGetListByState(hPlayer, STATE_WARPED);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(kNow + 125));
    EXPECT_EQ(Events(hPlayer, {12}),
              std::vector<katest::UnitEvent>({{12, static_cast<int32_t>(kNow + 125), 0, 0}}));
    EXPECT_EQ(UnitGetClient(hPlayer, __FILE__, __LINE__)->dwRecentActions[0], kNow);
    EXPECT_TRUE(Sent(hPlayer, SCMD_UNITPOSITION).empty());

    // Blocked: the player walks toward the next point.
    EXPECT_EQ(Send(hPlayer, PointMessage(95, nX - 30, nY)), 0);
    EXPECT_EQ(X(hPlayer), nX);
    EXPECT_EQ(UnitGetMode(hPlayer), PMODE_WALK);

    // The list's end ends the state.
    StatsFreeList(ptList);
    EXPECT_EQ(StatsGetState(hPlayer, STATE_WARPED), 0);

    // A player without a client has nobody reporting for it: nothing moves.
    HUNIT hDriven = PlaceAt(UNIT_PLAYER, 0, 5, 20);
    EXPECT_EQ(Send(hDriven, PointMessage(95, X(hDriven) + 30, Y(hDriven))), 0);
    EXPECT_EQ(X(hDriven), Room(0)->tCoords.nX + 5);
    EXPECT_EQ(StatsGetState(hDriven, STATE_WARPED), 0);
}

TEST_F(PlrMsgMoveTest, PositionReportsThatChangeNothingOrAreRefused)
{
    struct Case
    {
        const char* szWhat;
        int32_t nDX;
        int32_t nMode;
        int32_t nAfter;
        bool bCorrected;
    };
    const Case tCases[] = {
        {"4 away", 4, PMODE_NEUTRAL, PMODE_NEUTRAL, false},
        {"dead", 30, PMODE_DEAD, PMODE_DEAD, false},
        {"14 away: walks", 14, PMODE_NEUTRAL, PMODE_WALK, false},
        {"46 away: walks", 46, PMODE_NEUTRAL, PMODE_WALK, false},
        {"46 away while running: runs", 46, PMODE_RUN, PMODE_RUN, false},
        {"40 away in the next room: corrected", 40, PMODE_NEUTRAL, PMODE_NEUTRAL, true},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        HUNIT hPlayer = Hero();
        hPlayer->nMode = tCase.nMode;
        const int32_t nX = X(hPlayer);
        // The handler is called directly: the dispatcher keeps the dead out.
        const auto vMessage = PointMessage(95, nX + tCase.nDX, Y(hPlayer));
        EXPECT_EQ(sUpdatePosition(m_ptGame, hPlayer, vMessage.data(), 5), 0);
        EXPECT_EQ(UnitGetMode(hPlayer), tCase.nAfter);
        EXPECT_EQ(X(hPlayer), nX);
        EXPECT_EQ(Sent(hPlayer, SCMD_UNITPOSITION).size(), tCase.bCorrected ? 1u : 0u);
        EXPECT_EQ(StatsGetState(hPlayer, STATE_WARPED), 0);
        Drop(hPlayer);
    }
}

// From the fifth warp within the window on, a game of type 0 draws the block
// from {50 %: 1500, 25 %: 3000, 25 %: 4500} frames; other games keep 125.
TEST_F(PlrMsgMoveTest, FrequentTeleportsInGamesOfTypeZeroDrawALongerBlock)
{
    struct Case
    {
        uint8_t bGameType;
        int32_t nWarps; // before this one
        uint32_t dwSeed;
    };
    const Case tCases[] = {{0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 4, 5}, {0, 4, 6},
                           {0, 4, 7}, {0, 4, 8}, {0, 3, 1}, {1, 4, 1}, {1, 4, 2}};
    bool bSeen[3] = {};
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(tCase.bGameType) << ", seed " << tCase.dwSeed
                                        << ", " << tCase.nWarps << " warps before");
        m_ptGame->bGameType = tCase.bGameType;
        HUNIT hPlayer = Hero();
        for (int i = 0; i < tCase.nWarps; ++i)
        {
            ClientAddRecentAction(m_ptGame, hPlayer);
        }
        SeedInit(&hPlayer->tSeed, tCase.dwSeed);
        SSEED tCopy = hPlayer->tSeed;
        int32_t nExpected = 125;
        if (tCase.bGameType == 0 && tCase.nWarps == 4)
        {
            const uint32_t dwDraw = SeedRandomRange(&tCopy, 100);
            const int nBand = dwDraw < 50 ? 0 : dwDraw < 75 ? 1 : 2;
            bSeen[nBand] = true;
            nExpected = nBand == 0 ? 1500 : nBand == 1 ? 3000 : 4500;
        }
        EXPECT_EQ(Send(hPlayer, PointMessage(95, X(hPlayer) + 30, Y(hPlayer))), 0);
        SSTATLIST* ptList = StatsGetListByState(hPlayer, STATE_WARPED);
        ASSERT_NE(ptList, nullptr);
        EXPECT_EQ(StatsGetListExpireFrame(ptList), static_cast<int32_t>(kNow) + nExpected);
        Drop(hPlayer);
    }
    EXPECT_TRUE(bSeen[0] && bSeen[1] && bSeen[2]) << "the seeds reach every row";
}

} // namespace
