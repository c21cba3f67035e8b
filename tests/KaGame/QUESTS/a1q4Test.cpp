// Quest 4 of act 1: scroll, book, the ordered stones, the cage and its
// captive, the ring; the hints to bookless players, the lost scroll, the
// captive's refusal to talk, and the scout's town exit.
#include <gtest/gtest.h>

#include <cstdlib>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "KaGame/QUESTS/a1q4.h"
#include "support/ItemUnits.h"
#include "tests/KaGame/QUESTS/Act1Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A1q4TestLocal
{

namespace
{

// Plays quest 4 through its chain of objects: scroll, book, five stones, cage, captive and ring,
// and then the scout's and captive's exits. Object places a unit and runs its initialization,
// Operate calls one of the quest's object functions, and Give puts an item into an inventory.
// ReadBook gets the stone order from the command sent to the client, so the tests work with
// whatever order the game holds. Steps depend on what came before: objects must be initialized
// before use, and words need both a talk and their item or flag.
constexpr uint32_t kScroll = KaCode("bks ");
constexpr uint32_t kBook = KaCode("bkd ");
constexpr uint32_t kRing = KaCode("rin ");

class A1Q4Test : public katest::Act1Fixture
{
protected:
    static constexpr int32_t kStored = 0;

    void OpenQuest() { QUESTSSequenceStep(m_ptGame, 4); }
    HUNIT Object(int32_t nClass, int32_t nLevel, void (*pfnInit)(SOBJECTINITPARAM*) = nullptr)
    {
        HUNIT hObject = Place(UNIT_OBJECT, nClass, RoomOf(nLevel), 0);
        // The mode is set before the initialization runs, so that whatever mode the quest chooses
        // there is the one that remains.
        UnitSetMode(hObject, OBJECTMODE_NEUTRAL);
        if (pfnInit != nullptr)
        {
            SOBJECTINITPARAM tInit{m_ptGame, hObject, UnitGetRoom(hObject), nullptr, nullptr, 0, 0};
            pfnInit(&tInit);
        }
        return hObject;
    }
    int32_t Operate(int32_t (*pfnOperate)(SOBJECTPARAM*), HUNIT hObject, HUNIT hPlayer)
    {
        SOBJECTPARAM tParam{m_ptGame, hObject, hPlayer, nullptr, UnitGetClass(hObject)};
        return pfnOperate(&tParam);
    }
    HUNIT Give(HUNIT hPlayer, const char* szCode)
    {
        HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex(szCode), m_ptGame,
                                              ITEM_MODE_ONCURSOR, 2, 1, 1, 1, 1, 7, 8);
        EXPECT_NE(hItem, nullptr);
        EXPECT_TRUE(INVENTORYPlaceItemAutomatically(hPlayer->ptInventory, hItem, 0, 0, 0));
        UnitSetMode(hItem, kStored);
        return hItem;
    }
    bool Carries(HUNIT hPlayer, uint32_t dwCode)
    {
        return ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, dwCode) != nullptr;
    }
    // The stone classes in the order the book shows the client.
    std::vector<int32_t> ReadBook(HUNIT hPlayer, SCLIENT* ptClient)
    {
        // Commands queued earlier are thrown away first, so the order found below is the answer to
        // this reading of the book.
        katest::TakeQueuedCommands(ptClient);
        A1Q4UseBook(m_ptGame, hPlayer);
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient))
        {
            // The opcode alone is not enough: the length of 15 and the 16-bit value 4 after it
            // pick out this quest's message among others with the same opcode.
            if (tCommand[0] == 0x50 && tCommand.size() == 15 && tCommand[1] == 4 && tCommand[2] == 0)
            {
                std::vector<int32_t> vOrder;
                for (int32_t i = 0; i < 5; ++i)
                {
                    // Each entry is 16 bits, low byte first, starting at byte 3, and is an offset
                    // from stone class 17. Bytes 2 and 0 give 17 + 2 = 19. The shift binds tighter
                    // than the |, so no more brackets are needed.
                    vOrder.push_back(17 + (tCommand[3 + 2 * i] | tCommand[4 + 2 * i] << 8));
                }
                return vOrder;
            }
        }
        // ADD_FAILURE records the error but does not stop the test; the empty result makes the
        // caller's size assertion end it before an entry is read.
        ADD_FAILURE() << "no stone order sent";
        return {};
    }
};

TEST_F(A1Q4Test, ScrollBookStonesCageCaptiveAndRing)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_STONES);
    OpenQuest();
    EXPECT_EQ(pQuest->bState, 1);
    const HUNIT hNpc = Npc(148);
    SCLIENT* ptClient = nullptr;
    // The client is kept because the stone order is read from its command queue.
    const HUNIT hPlayer = PlayerIn(LEVEL_BRAMBLE_HOLLOW, &ptClient);
    Talk(hPlayer, hNpc);
    Word(hPlayer, hNpc, 97);
    EXPECT_EQ(pQuest->bState, 2);
    EndTalk(hPlayer, hNpc);

    const HUNIT hScrollObject = Object(30, LEVEL_BRAMBLE_HOLLOW, A1Q4ObjInitFunc09);
    Operate(A1Q4ObjOperateFunc12, hScrollObject, hPlayer);
    EXPECT_EQ(pQuest->bState, 4);
    EXPECT_EQ(UnitGetMode(hScrollObject), OBJECTMODE_OPERATING);
    ASSERT_EQ(Items(kScroll).size(), 1u) << "the scroll lies on the ground";
    // The scroll on the ground is left there. A second one in the inventory stands for picking it
    // up.
    Give(hPlayer, "bks");

    Talk(hPlayer, hNpc);
    Word(hPlayer, hNpc, 112);
    EXPECT_FALSE(Carries(hPlayer, kScroll));
    EXPECT_TRUE(Carries(hPlayer, kBook));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(pQuest->bStatus, 3);
    EndTalk(hPlayer, hNpc);

    // The portal is set up before the stones, since each right stone moves its mode on.
    const HUNIT hPortal = Object(61, LEVEL_BRAMBLE_HOLLOW, A1Q4ObjInitFunc13);
    std::map<int32_t, HUNIT> tStones;
    for (int32_t nClass = 17; nClass <= 21; ++nClass)
    {
        tStones[nClass] = Object(nClass, LEVEL_BRAMBLE_HOLLOW, A1Q4ObjInitFunc06);
    }
    const std::vector<int32_t> vOrder = ReadBook(hPlayer, ptClient);
    ASSERT_EQ(vOrder.size(), 5u);
    for (size_t i = 0; i < vOrder.size(); ++i)
    {
        // A wrong stone first changes nothing.
        const int32_t nWrong = i + 1 < vOrder.size() ? vOrder[i + 1] : vOrder[0];
        Operate(A1Q4ObjOperateFunc09, tStones[nWrong], hPlayer);
        EXPECT_EQ(UnitGetMode(tStones[nWrong]), i + 1 < vOrder.size() ? 0 : 1) << "step " << i;
        Operate(A1Q4ObjOperateFunc09, tStones[vOrder[i]], hPlayer);
        EXPECT_EQ(UnitGetMode(tStones[vOrder[i]]), OBJECTMODE_OPERATING) << "step " << i;
        // The portal counts the stones: modes 2, 3, 4 and 5 after the first four, and 6 after the
        // fifth.
        EXPECT_EQ(UnitGetMode(hPortal), i + 1 < vOrder.size() ? static_cast<int32_t>(i) + 2 : 6);
    }
    EXPECT_FALSE(Carries(hPlayer, kBook)) << "the fifth stone takes the book";
    EXPECT_EQ(pQuest->bStatus, 4);
    EXPECT_TRUE(Flag(hPlayer, 4, 4));

    // Freeing does not require having worked the stones: this player joins only now, in the
    // captive's level, and gets full credit from the cage.
    const HUNIT hFreer = PlayerIn(LEVEL_LANTERN_HALL);
    const HUNIT hCage = Object(OBJECT_WOODEN_CAGE, LEVEL_LANTERN_HALL, QUESTSObjInitFunc07);
    EXPECT_EQ(UnitGetMode(hCage), OBJECTMODE_NEUTRAL);
    Operate(A1Q4ObjOperateFunc10, hCage, hFreer);
    EXPECT_EQ(UnitGetMode(hCage), OBJECTMODE_OPERATING);
    EXPECT_TRUE(Flag(hFreer, 4, 13));
    EXPECT_TRUE(Flag(hFreer, 4, 1));
    // The hook is called by hand to carry the cage from operating to its next mode. The status and
    // the captive's event are checked after this step.
    QUESTSObjectHook(m_ptGame, hCage);
    EXPECT_EQ(UnitGetMode(hCage), OBJECTMODE_SPECIAL1);
    EXPECT_EQ(pQuest->bStatus, 6);
    EXPECT_EQ(hFreer->wEventCode, 48) << "the captive stands beside the cage";
    EXPECT_TRUE(Flag(hPlayer, 4, 14)) << "not in level 38: saw it";

    Talk(hFreer, hNpc);
    // The reward turns flag 1 into flag 0, so the same word a second time finds nothing due and
    // the ring count stays at 1.
    Word(hFreer, hNpc, 118);
    EXPECT_EQ(Items(kRing).size(), 1u);
    EXPECT_TRUE(Flag(hFreer, 4, 0));
    EXPECT_FALSE(Flag(hFreer, 4, 1));
    EXPECT_EQ(pQuest->bState, 6);
    Word(hFreer, hNpc, 118);
    EXPECT_EQ(Items(kRing).size(), 1u) << "one ring";
}

TEST_F(A1Q4Test, TheRingOfTheHardestDifficulty)
{
    // The difficulty must be set before the word, because the ring is made, with its level and
    // quality, while the word is handled.
    m_ptGame->bDifficulty = 2;
    const HUNIT hNpc = Npc(148);
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    // Flag 1 alone makes the reward due, so the whole chain of objects can be skipped.
    SetFlag(hPlayer, 4, 1);
    Talk(hPlayer, hNpc);
    Word(hPlayer, hNpc, 118);
    const std::vector<HUNIT> vRings = Items(kRing);
    ASSERT_EQ(vRings.size(), 1u);
    EXPECT_EQ(ITEMSGetItemLevel(vRings[0]), 60);
    EXPECT_EQ(ITEMSGetItemQuality(vRings[0]), 6);
    m_ptGame->bDifficulty = 0;
}

TEST_F(A1Q4Test, TheWordsOfTheScrollAndTheBookNeedTheirGuards)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_STONES);
    OpenQuest();
    const HUNIT hNpc = Npc(148);
    const HUNIT hPlayer = PlayerIn(LEVEL_HEARTHOLD);
    // Three words, three guards: 97 needs a talk, 112 a carried scroll and 118 a due reward. From
    // the second on the player is talking, so the talk is not what stops them.
    Word(hPlayer, hNpc, 97);
    EXPECT_EQ(pQuest->bState, 1) << "not talking to the NPC";
    Talk(hPlayer, hNpc);
    Word(hPlayer, hNpc, 112);
    EXPECT_FALSE(Carries(hPlayer, kBook)) << "no scroll carried";
    Word(hPlayer, hNpc, 118);
    EXPECT_TRUE(Items(kRing).empty()) << "no reward due";
}

TEST_F(A1Q4Test, BooklessTouchesHintEverySixtyFourthTime)
{
    OpenQuest();
    const HUNIT hStone = Object(17, LEVEL_BRAMBLE_HOLLOW, A1Q4ObjInitFunc06);
    const HUNIT hPlayer = PlayerIn(LEVEL_BRAMBLE_HOLLOW);
    const HUNIT hAdvanced = PlayerIn(LEVEL_BRAMBLE_HOLLOW);
    SetFlag(hAdvanced, 4, 3);
    for (int32_t nTouch = 1; nTouch <= 129; ++nTouch)
    {
        // Without this reset the code 39 from touch 1 would still be there at touch 2 and look
        // like another hint.
        hPlayer->wEventCode = 0;
        Operate(A1Q4ObjOperateFunc09, hStone, hPlayer);
        // Hints come at 1, 1 + 64 = 65 and 65 + 64 = 129. Running to 129 covers two full rounds.
        const bool bHint = nTouch == 1 || nTouch == 65 || nTouch == 129;
        EXPECT_EQ(hPlayer->wEventCode, bHint ? 39 : 0) << "touch " << nTouch;
    }
    hAdvanced->wEventCode = 0;
    Quest(QUESTID_A1_STONES);
    // These are 64 touches in a row, so one of them (193 = 129 + 64) falls on a hint turn. The
    // event code is not reset inside the loop, so a hint at any touch would show at the end.
    for (int32_t nTouch = 130; nTouch <= 193; ++nTouch)
    {
        Operate(A1Q4ObjOperateFunc09, hStone, hAdvanced);
    }
    EXPECT_EQ(hAdvanced->wEventCode, 0) << "flag 3: no hint";
}

TEST_F(A1Q4Test, TheLastScrollLeavingBeforeTheStonesClosesTheScrollObjectAgain)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_STONES);
    OpenQuest();
    const HUNIT hPlayer = PlayerIn(LEVEL_BRAMBLE_HOLLOW);
    const HUNIT hScrollObject = Object(30, LEVEL_BRAMBLE_HOLLOW, A1Q4ObjInitFunc09);
    Operate(A1Q4ObjOperateFunc12, hScrollObject, hPlayer);
    ASSERT_EQ(pQuest->bState, 4);
    // The dropped scroll is freed so that the one given next is the last in the game. Items is
    // called once, before the loop, so freeing units does not disturb the walk.
    for (HUNIT hGround : Items(kScroll))
    {
        SUnitFreeUnit(m_ptGame, hGround);
    }
    Give(hPlayer, "bks");
    QUESTSPlayerLeaveGame(m_ptGame, hPlayer);
    // The quest steps back from 4 to 3 and the object returns from operating to neutral, which
    // lets the scroll be fetched again.
    EXPECT_EQ(pQuest->bState, 3);
    EXPECT_EQ(pQuest->bStatus, 1);
    EXPECT_EQ(UnitGetMode(hScrollObject), OBJECTMODE_NEUTRAL);
}

TEST_F(A1Q4Test, TheCaptiveRefusesTalkOnceAPlayerLeftIt)
{
    const HUNIT hCaptive = MonsterIn(LEVEL_LANTERN_HALL, MONSTER_BOUND_CAPTIVE);
    ASSERT_NE(hCaptive, nullptr);
    const HUNIT hPlayer = PlayerIn(LEVEL_LANTERN_HALL);
    Talk(hPlayer, hCaptive);
    EXPECT_TRUE(MonsterAIInteractContains(Talkers(hCaptive), hPlayer));
    EndTalk(hPlayer, hCaptive);
    // The refusal is kept in the game, not with the player: the query takes no player at all.
    EXPECT_TRUE(A1Q4BlocksNpcTalk(m_ptGame));
    Talk(hPlayer, hCaptive);
    EXPECT_FALSE(MonsterAIInteractContains(Talkers(hCaptive), hPlayer)) << "refused";
}

TEST_F(A1Q4Test, TheScoutWalksToTheExitMadeAtItsPosition)
{
    SUNITPOINT tPoint{};
    EXPECT_FALSE(A1Q4GetNpcPoint(m_ptGame, &tPoint)) << "no exit yet";
    const HUNIT hSpot = Object(0, LEVEL_HEARTHOLD, A1Q4ObjInitFunc54);
    ASSERT_NE(hSpot, nullptr);
    // This call puts the scout at the spot set up above; before it the quest has no exit point to
    // give.
    A1Q4NpcExitDone(m_ptGame);
    HUNIT hScout = nullptr;
    for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
    {
        for (HUNIT hUnit = m_ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
             hUnit = SUnitGetNextUnit(hUnit))
        {
            // The old value is kept for other classes, so a later unit in the list does not wipe
            // out a scout already found.
            hScout = UnitGetClass(hUnit) == 265 ? hUnit : hScout;
        }
    }
    ASSERT_NE(hScout, nullptr) << "the scout stands at the town spot";
    SUNITPOINT tScout{};
    UnitGetCoords(hScout, &tScout);
    ASSERT_TRUE(A1Q4GetNpcPoint(m_ptGame, &tPoint));
    EXPECT_EQ(tPoint.nX, tScout.nX);
    EXPECT_EQ(tPoint.nY, tScout.nY);
    // Once the scout is reported done the point is withdrawn, and the query returns false as it
    // did before the exit was made.
    A1Q4SetNpcDone(m_ptGame);
    EXPECT_FALSE(A1Q4GetNpcPoint(m_ptGame, &tPoint)) << "the scout arrived";
}

// The bundled spot, set up as its room makes it (before it stands anywhere):
// the freed scout later comes where the spot was made.
TEST_F(A1Q4Test, TheFreedScoutComesToTheSpotTheTownMade)
{
    const HUNIT hSpot = Place(UNIT_OBJECT, OBJECT_SCOUT_SPOT, RoomOf(LEVEL_HEARTHOLD), 0);
    ASSERT_NE(hSpot, nullptr);
    // The flag stands for the captive having been freed. The spot alone brings nobody; it is the
    // player's arrival in town that makes the scout appear.
    A1Q4GetData(A1Q4GetQuest(m_ptGame))->bTownNpcWanted = 1;
    ChangeLevel(PlayerIn(LEVEL_HEARTHOLD), LEVEL_BRAMBLE_HOLLOW, LEVEL_HEARTHOLD);
    HUNIT hScout = nullptr;
    for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
    {
        for (HUNIT hUnit = m_ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
             hUnit = SUnitGetNextUnit(hUnit))
        {
            hScout = UnitGetClass(hUnit) == 265 ? hUnit : hScout;
        }
    }
    ASSERT_NE(hScout, nullptr);
    // The distance is the sum of both axes: offsets of 6 and 4 pass, 6 and 5 do not. It leaves
    // room for a placement beside the spot.
    EXPECT_LE(std::abs(UnitGetPosX(hScout) - UnitGetPosX(hSpot)) +
                  std::abs(UnitGetPosY(hScout) - UnitGetPosY(hSpot)),
              10);
}

// The scout's think walks him to the town exit made for him (not to a point
// of 0, 0) and reports him there.
TEST_F(A1Q4Test, TheScoutThinksHisWayToTheTownExit)
{
    const HUNIT hSpot = Object(0, LEVEL_HEARTHOLD, A1Q4ObjInitFunc54);
    ASSERT_NE(hSpot, nullptr);
    A1Q4NpcExitDone(m_ptGame);
    const std::vector<HUNIT> vScouts = Monsters(265);
    ASSERT_EQ(vScouts.size(), 1u);
    const HUNIT hScout = vScouts[0];
    SUNITPOINT tExit{};
    ASSERT_TRUE(A1Q4GetNpcPoint(m_ptGame, &tExit));
    ThinkNow(hScout); // takes his home
    // Eight units off, the scout has some way to go, so the next think must choose walking.
    MoveTo(hScout, tExit.nX + 8, tExit.nY);
    ThinkNow(hScout);
    EXPECT_EQ(UnitGetMode(hScout), MONMODE_WALK);
    // A margin of 2 allows for a path that ends next to the point.
    EXPECT_LE(std::abs(PathGetTargetX(hScout->hPath) - tExit.nX), 2) << "not toward 0, 0";
    EXPECT_LE(std::abs(PathGetTargetY(hScout->hPath) - tExit.nY), 2);
    MoveTo(hScout, tExit.nX, tExit.nY);
    // He is moved to the exit by hand instead of walking there, so the walk mode must be ended too
    // before the next think can find him standing at his goal.
    UnitSetMode(hScout, MONMODE_NEUTRAL);
    ThinkNow(hScout);
    SUNITPOINT tPoint{};
    EXPECT_FALSE(A1Q4GetNpcPoint(m_ptGame, &tPoint)) << "arrived";
}

TEST_F(A1Q4Test, TheCaptivesExitHooks)
{
    const HUNIT hCaptive = MonsterIn(LEVEL_LANTERN_HALL, MONSTER_BOUND_CAPTIVE);
    SUNITPOINT tStart{};
    UnitGetCoords(hCaptive, &tStart);
    EXPECT_TRUE(A1Q4NpcExitStart(m_ptGame, hCaptive));
    // Starting the exit reports true just once, while opening it below reports true again when the
    // exit is already there.
    EXPECT_FALSE(A1Q4NpcExitStart(m_ptGame, hCaptive)) << "once";
    SUNITPOINT tPoint{};
    ASSERT_TRUE(A1Q4NpcGetExitPoint(m_ptGame, hCaptive, &tPoint));
    EXPECT_EQ(tPoint.nX, tStart.nX) << "no exit yet: its own position";
    EXPECT_TRUE(A1Q4NpcOpenExit(m_ptGame, hCaptive));
    EXPECT_TRUE(A1Q4NpcOpenExit(m_ptGame, hCaptive)) << "the exit exists";
    // The captive has not moved, so the exit made at its position gives the same point as before;
    // the answer must not change when the exit takes over.
    ASSERT_TRUE(A1Q4NpcGetExitPoint(m_ptGame, hCaptive, &tPoint));
    EXPECT_EQ(tPoint.nX, tStart.nX);
    EXPECT_EQ(tPoint.nY, tStart.nY);
}

TEST_F(A1Q4Test, TheObjectsWithoutTheQuestKeepTheirModes)
{
    const HUNIT hPlayer = PlayerIn(LEVEL_BRAMBLE_HOLLOW);
    // The quest's entry is removed after the player has entered and before the objects are used.
    // Both operate functions must then cope with finding no quest 4 and leave the objects neutral.
    Head()->pById[4] = nullptr;
    const HUNIT hScrollObject = Object(30, LEVEL_BRAMBLE_HOLLOW);
    const HUNIT hStone = Object(18, LEVEL_BRAMBLE_HOLLOW);
    Operate(A1Q4ObjOperateFunc12, hScrollObject, hPlayer);
    Operate(A1Q4ObjOperateFunc09, hStone, hPlayer);
    EXPECT_EQ(UnitGetMode(hScrollObject), OBJECTMODE_NEUTRAL);
    EXPECT_EQ(UnitGetMode(hStone), OBJECTMODE_NEUTRAL);
}

} // namespace

} // namespace A1q4TestLocal
