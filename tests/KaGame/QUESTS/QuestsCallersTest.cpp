// The quest hooks as the rest of the server reaches them (a warp tile into a
// level a quest may close, the NPC travel action, the use command of a quest
// item) and the services the scripts give items and place monsters with.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/Npc.h"
#include "support/ItemUnits.h"
#include "tests/KaGame/QUESTS/Act2Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace QuestsCallersTestLocal
{

namespace
{

// The tests enter the server through its ordinary entry points and judge the result by the
// player's level, the quest flags and the ids of the messages sent to the client. The fixture
// supplies one room in each of two levels, which a test joins by hand with warp links and tile
// units before it moves anyone. Most cases make the same call twice with one condition changed
// between, so the differing outcome can come from that condition alone. Messages are read off the
// client before the call under test, so that what is found afterwards was caused by it.
constexpr int32_t kStairs = 1; // a lvlwarp row that fits both directions
constexpr uint32_t kBook = KaCode("bkd ");
constexpr uint8_t kMsgUseQuestItem = 62;
constexpr uint8_t kStoneOrder = 0x50;

class QuestsCallersTest : public katest::Act2Fixture
{
protected:
    QuestsCallersTest() : Act2Fixture({LEVEL_SANDREACH, LEVEL_CROWNLESS_CRYPT_5}) {}

    // A warp link from the room to the other one; the room frees it with its other links.
    static void Link(HROOM hRoom, HROOM hOther)
    {
        SDRLGROOM* ptRoom = hRoom->ptDrlgRoom;
        // The block comes from the pool of the room's own drlg, because the room later releases
        // the link itself.
        auto* ptWarp = static_cast<SDRLGWARP*>(
            PaluAllocPoolMemory(ptRoom->ptDrlgLevel->ptDrlg->hPool, sizeof(SDRLGWARP), __FILE__, __LINE__));
        *ptWarp = {};
        ptWarp->ptOtherRoom = hOther->ptDrlgRoom;
        // The row id is the same as the class of the unit that Tile makes, which lets one tile
        // class serve both ends.
        ptWarp->ptDef = DataTablesFindWarpDef(kStairs, 'b');
        ptWarp->bEnabled = 1;
        // Pushed at the head, so links the room already had stay in the list.
        ptWarp->ptNext = ptRoom->ptWarpFirst;
        ptRoom->ptWarpFirst = ptWarp;
    }
    HUNIT Tile(HROOM hRoom) const
    {
        return SUnitAllocUnit(UNIT_TILE, kStairs, hRoom->tCoords.nX + 20, hRoom->tCoords.nY + 30, m_ptGame,
                              hRoom, SUNIT_ALLOC_PLACE, 0, 0);
    }
    int32_t Dispatch(HUNIT hPlayer, std::vector<uint8_t> vMessage)
    {
        return PlayerMsgDispatch(m_ptGame, hPlayer, vMessage.data(), static_cast<int32_t>(vMessage.size()));
    }
    static std::vector<uint8_t> UseItem(uint32_t dwItemId)
    {
        // All five bytes start as the message id, and the item's id then overwrites bytes 1 to 4,
        // which leaves the message id in byte 0 alone.
        std::vector<uint8_t> vMessage(5, kMsgUseQuestItem);
        SCmdPutDword(vMessage.data(), 1, dwItemId);
        return vMessage;
    }
    static bool Got(SCLIENT* ptClient, uint8_t bId)
    {
        // Reading takes the messages off the client, so a second call without new traffic finds
        // nothing. Ask for one id per action.
        const std::vector<uint8_t> vIds = SentIds(ptClient);
        return std::find(vIds.begin(), vIds.end(), bId) != vIds.end();
    }
    static int32_t LevelOf(HUNIT hUnit)
    {
        // A unit that stands in no room answers 0, so a failed move shows as a wrong level instead
        // of a crash.
        return UnitGetRoom(hUnit) != nullptr ? DungeonGetRoomLevelId(UnitGetRoom(hUnit)) : 0;
    }
};

TEST_F(QuestsCallersTest, AWarpTileIntoAQuestGatedLevelTakesThePlayerThereOnlyWhenOpen)
{
    const HROOM hTown = Room(RoomOf(LEVEL_SANDREACH));
    const HROOM hGated = Room(RoomOf(LEVEL_CROWNLESS_CRYPT_5));
    Link(hTown, hGated);
    Link(hGated, hTown);
    const HUNIT hTile = Tile(hTown);
    std::ignore = Tile(hGated);
    const HUNIT hPlayer = Act2Player();
    // The level's quest closes it until its way exists.
    EXPECT_TRUE(QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, LEVEL_SANDREACH, LEVEL_CROWNLESS_CRYPT_5));
    SUnitUseWarpTile(m_ptGame, hPlayer, hTile);
    EXPECT_EQ(LevelOf(hPlayer), LEVEL_SANDREACH);
    // The gate is lifted by taking the quest out of the game, not by playing it to the point where
    // the way opens. Nothing else changes before the second use of the same tile.
    Quest(QUESTID_A2_LAST)->bInGame = 0;
    EXPECT_FALSE(QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, LEVEL_SANDREACH, LEVEL_CROWNLESS_CRYPT_5));
    SUnitUseWarpTile(m_ptGame, hPlayer, hTile);
    EXPECT_EQ(LevelOf(hPlayer), LEVEL_CROWNLESS_CRYPT_5);
}

TEST_F(QuestsCallersTest, AnObjectTakesItsPlayerThroughTheTileOfItsRoom)
{
    constexpr int32_t kObjectClass = 1;
    const HROOM hTown = Room(RoomOf(LEVEL_SANDREACH));
    const HROOM hGated = Room(RoomOf(LEVEL_CROWNLESS_CRYPT_5));
    Link(hTown, hGated);
    Link(hGated, hTown);
    const HUNIT hObject = Place(UNIT_OBJECT, kObjectClass, RoomOf(LEVEL_CROWNLESS_CRYPT_5));
    const HUNIT hPlayer = Act2Player(0, LEVEL_CROWNLESS_CRYPT_5);
    const HUNIT hMonster = Place(UNIT_MONSTER, MONSTER_KESTREL, RoomOf(LEVEL_CROWNLESS_CRYPT_5));
    const HUNIT hInTown = Place(UNIT_OBJECT, kObjectClass, RoomOf(LEVEL_SANDREACH));
    ASSERT_NE(hObject, nullptr);
    ASSERT_NE(hInTown, nullptr);

    // One parameter block serves all three calls, and only the unit in its player field is swapped
    // between them.
    SOBJECTPARAM tParam{m_ptGame, hObject, hPlayer, nullptr, kObjectClass};
    QUESTSWarpThroughRoomTile(&tParam);
    EXPECT_EQ(LevelOf(hPlayer), LEVEL_CROWNLESS_CRYPT_5) << "a room without a tile takes nobody";

    std::ignore = Tile(hGated);
    std::ignore = Tile(hTown);
    // The tiles are in place by now, so the unit's type is the only thing left that can keep the
    // monster where it is.
    tParam.hPlayer = hMonster;
    QUESTSWarpThroughRoomTile(&tParam);
    EXPECT_EQ(LevelOf(hMonster), LEVEL_CROWNLESS_CRYPT_5) << "only players warp";
    tParam.hPlayer = hPlayer;
    QUESTSWarpThroughRoomTile(&tParam);
    EXPECT_EQ(LevelOf(hPlayer), LEVEL_SANDREACH);
}

TEST_F(QuestsCallersTest, TheElderSendsOnlyAPlayerWhoEndedActOne)
{
    SCLIENT* ptClient = nullptr;
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD, &ptClient);
    const HUNIT hElder = Npc(155);
    // Drops what the client was sent on joining, so the checks below see only the elder's answer.
    SentIds(ptClient);
    NpcProcessTalkAction(m_ptGame, hPlayer, 0, UnitGetId(hElder), 0);
    EXPECT_EQ(LevelOf(hPlayer), LEVEL_HEARTHOLD);
    EXPECT_FALSE(Flag(hPlayer, 7, 0)) << "no travel, no record";
    EXPECT_FALSE(Got(ptClient, SCMD_QUESTUICODE));

    // Flag 0 of record 6 stands for the finished first act. The talk action that follows is
    // identical to the refused one.
    SetFlag(hPlayer, 6, 0);
    NpcProcessTalkAction(m_ptGame, hPlayer, 0, UnitGetId(hElder), 0);
    EXPECT_EQ(LevelOf(hPlayer), LEVEL_SANDREACH);
    EXPECT_TRUE(Flag(hPlayer, 7, 0));
    EXPECT_TRUE(Flag(hPlayer, 7, 13));
    EXPECT_TRUE(Got(ptClient, SCMD_QUESTUICODE));
}

TEST_F(QuestsCallersTest, TheUseCommandReachesTheBookOnlyWhenCarried)
{
    SCLIENT* ptClient = nullptr;
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD, &ptClient);
    const HUNIT hCarried = QUESTSCreateItemForPlayer(m_ptGame, hPlayer, kBook, 1, 2, 0);
    ASSERT_NE(hCarried, nullptr);
    const HUNIT hLying = Place(UNIT_ITEM, katest::ItemIndex("bkd"), RoomOf(LEVEL_HEARTHOLD));
    ASSERT_NE(hLying, nullptr);
    SentIds(ptClient);

    // The lying book goes first. Had the carried one been used before it, its answer could be
    // mistaken for a reply to this command.
    Dispatch(hPlayer, UseItem(UnitGetId(hLying)));
    EXPECT_FALSE(Got(ptClient, kStoneOrder)) << "a book on the ground is not read";
    Dispatch(hPlayer, UseItem(UnitGetId(hCarried)));
    EXPECT_TRUE(Got(ptClient, kStoneOrder)) << "the carried book shows the stones' order";
}

TEST_F(QuestsCallersTest, AFullInventoryDropsTheItemOnlyWhenAsked)
{
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    int32_t nGiven = 0;
    // The loop ends at the first refused item, so nGiven counts the books that fitted. The bound
    // of 200 only keeps an inventory that never fills from looping for ever, and the second assert
    // reports that case.
    while (QUESTSCreateItemForPlayer(m_ptGame, hPlayer, kBook, 1, 2, 0) != nullptr && nGiven < 200)
    {
        ++nGiven;
    }
    ASSERT_GT(nGiven, 0);
    ASSERT_LT(nGiven, 200) << "the inventory never filled";
    // Counted once the inventory is full, so the refused item that follows must leave the number
    // as it is.
    const size_t nBooks = Items(kBook).size();
    EXPECT_EQ(QUESTSCreateItemForPlayer(m_ptGame, hPlayer, kBook, 1, 2, 0), nullptr);
    EXPECT_EQ(Items(kBook).size(), nBooks) << "no item left behind";

    // The last argument is the only difference from the refused call above: 1 asks for the item to
    // be dropped when it does not fit.
    const HUNIT hDropped = QUESTSCreateItemForPlayer(m_ptGame, hPlayer, kBook, 1, 2, 1);
    ASSERT_NE(hDropped, nullptr);
    EXPECT_FALSE(ITEMSIsInInventory(hPlayer, hDropped, hPlayer->ptInventory));
    ASSERT_NE(UnitGetRoom(hDropped), nullptr) << "on the ground";
    EXPECT_LE(UnitGetDistance(hPlayer, hDropped), 6);
}

TEST_F(QuestsCallersTest, AMonsterSpawnedNearABlockedPointIsPlacedFurtherOut)
{
    const HROOM hRoom = Room(RoomOf(LEVEL_DROWNED_CATACOMBS));
    const SCOORDS& rc = hRoom->tCoords;
    constexpr uint32_t kAll = 0xFFFF;
    // The rectangles are given by their centres.
    CollisionSetMaskInRect(hRoom, rc.nX + rc.nSizeGameX / 2, rc.nY + rc.nSizeGameY / 2, rc.nSizeGameX,
                           rc.nSizeGameY, kAll);
    // The wanted point lies near the room's corner, 27 squares from the patch opened later on both
    // axes.
    const int32_t nX = rc.nX + 3;
    const int32_t nY = rc.nY + 3;
    EXPECT_EQ(QUESTSSpawnMonsterNear(m_ptGame, nX, nY, hRoom, 1, MONSTER_THRALL), nullptr)
        << "no spot in the whole room";

    // One patch, too small for the free-spot search and beyond the near
    // searches of the point: the steps along the diagonal reach it.
    const int32_t nPatchX = rc.nX + 30;
    const int32_t nPatchY = rc.nY + 30;
    // The rectangle is centred, so a centre of 30 + 2 and a size of 4 open the squares 30 to 33
    // from the room's origin. The checks below use the same half-open range.
    CollisionResetMaskInRect(hRoom, nPatchX + 2, nPatchY + 2, 4, 4, kAll);
    const HUNIT hMonster = QUESTSSpawnMonsterNear(m_ptGame, nX, nY, hRoom, 1, MONSTER_THRALL);
    ASSERT_NE(hMonster, nullptr);
    EXPECT_GE(UnitGetPosX(hMonster), nPatchX);
    EXPECT_LT(UnitGetPosX(hMonster), nPatchX + 4);
    EXPECT_GE(UnitGetPosY(hMonster), nPatchY);
    EXPECT_LT(UnitGetPosY(hMonster), nPatchY + 4);
    // Compared with the whole mask, because both bits have to be set and a test for non-zero would
    // pass with one.
    EXPECT_EQ(hMonster->dwFlags & 0x3000000u, 0x3000000u) << "marked as a quest monster";
}

} // namespace

} // namespace QuestsCallersTestLocal
