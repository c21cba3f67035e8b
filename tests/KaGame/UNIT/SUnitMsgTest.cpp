// Unit messages: the state packets with their stat entries, the overlay, the
// queue and who gets its messages.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "support/PacketReader.h"
#include "support/UnitRulesFixture.h"

namespace
{

using katest::ServerCommand;

constexpr int STATE_SENT = 20;   // a state the tests make sendable
constexpr int STAT_SIGNED = 0;   // made signed with 8 send bits
constexpr int STAT_UNSIGNED = 2; // made unsigned with 8 send bits
constexpr int STAT_UNSENT = 6;   // without send bits

class SUnitMsgTest : public katest::UnitRulesTest
{
protected:
    // The tests change rows of the shared data tables. Each ScopedRow is made before its row is
    // edited and dropped again in TearDown, so the changes last for one test only.
    void SetUp() override
    {
        katest::UnitRulesTest::SetUp();
        SSTATESTATS* ptState = &sgptDataTables->ptStateStats[STATE_SENT];
        m_pState.emplace(ptState);
        ptState->dwFlags[0] &= ~(1u << STATEFLAG_NOSEND);
        SetSendBits(STAT_SIGNED, 8, true);
        SetSendBits(STAT_UNSIGNED, 8, false);
        SetSendBits(STAT_UNSENT, 0, false);
    }

    // The row guards point into the data tables, so they go before the base class takes its own
    // setup down. The client is a plain member and not part of a game, so its buffers are freed by
    // hand.
    void TearDown() override
    {
        ClientFreeBuffers(&m_tClient);
        m_vStats.clear();
        m_pState.reset();
        katest::UnitRulesTest::TearDown();
    }

    void SetSendBits(int nStat, uint8_t nBits, bool bSigned)
    {
        SSTATSDESC* ptDesc = &sgptDataTables->ptStatsDesc[nStat];
        m_vStats.push_back(std::make_unique<katest::ScopedRow<SSTATSDESC>>(ptDesc));
        ptDesc->nSendBits = nBits;
        // Without parameter bits an entry is just the 9-bit stat id followed by its value, which
        // is the layout the tests read back.
        ptDesc->nSendParamBits = 0;
        ptDesc->dwFlags =
            bSigned ? ptDesc->dwFlags | STATSDESCFLAG_SIGNED : ptDesc->dwFlags & ~STATSDESCFLAG_SIGNED;
    }

    // Gives the unit the state with a list holding the stat.
    void AddStateWithStat(HUNIT hUnit, int nState, int nStat, int32_t nValue)
    {
        // The list is filled completely before it is attached. Attaching it does not replace the
        // last call: a state can be on without any list, as a test below uses it, so it is
        // switched on separately.
        SSTATLIST* ptList = StatsAllocList(m_hPool, 0, 0, UnitGetType(hUnit), UnitGetId(hUnit));
        StatsSetListState(ptList, nState);
        StatsSetListStat(ptList, nStat, nValue, 0);
        StatsAttachList(hUnit, ptList, 1);
        StatsSetState(hUnit, nState, 1);
    }

    // Empties the client's queue, so each call returns only the packets sent since the one before.
    std::vector<ServerCommand> Sent()
    {
        bool bValid = false;
        std::vector<ServerCommand> vCommands = katest::TakeQueuedCommands(&m_tClient, &bValid);
        EXPECT_TRUE(bValid);
        return vCommands;
    }

    // Sets the unit together with the flag that it is cached, so the client counts as one with a
    // player. Until this is called, tests run with a client that has none.
    void SetPlayer(HUNIT hPlayer)
    {
        m_tClient.hUnit = hPlayer;
        m_tClient.dwStateFlags |= CLIENTSTATEFLAG_UNIT_CACHED;
    }

    SCLIENT m_tClient{};
    std::optional<katest::ScopedRow<SSTATESTATS>> m_pState;
    // One guard for each SetSendBits call. They are held by pointer so that a growing vector does
    // not move them.
    std::vector<std::unique_ptr<katest::ScopedRow<SSTATSDESC>>> m_vStats;
};

// The bits of a state packet from its first bit byte.
class StateBits
{
public:
    // Copies the bytes after the header, because the bit buffer reads from memory that must last
    // as long as this object. The header is 7 bytes for the packet of all states and 8 for that of
    // a changed state, where byte 7 is the state.
    StateBits(const ServerCommand& vPacket, size_t nHeader)
        : m_vBytes(vPacket.begin() + nHeader, vPacket.end())
    {
        PaluInitBitBuffer(&m_tBits, m_vBytes.data(), static_cast<uint32_t>(m_vBytes.size()));
    }
    // Every read moves on by the bits it took, so a test has to read the fields in the order they
    // were written, including those it does not care about.
    uint32_t Read(int nBits) { return PaluReadBits(&m_tBits, nBits); }
    int32_t ReadSigned(int nBits) { return PaluReadSignedBits(&m_tBits, nBits); }

private:
    std::vector<uint8_t> m_vBytes;
    SBITBUFFER m_tBits{};
};

TEST_F(SUnitMsgTest, AUnitWithoutStatesGetsTheHeaderAndTheEndByte)
{
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    SUnitMsgSendAllStates(hMonster, &m_tClient);
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    const uint32_t dwId = UnitGetId(hMonster);
    // One byte each for the command and the type, four for the id, one for the length and the end
    // byte make the 8 given as the length. Only the low byte of the id is filled in, so the id
    // must be below 256.
    EXPECT_EQ(vSent[0], (ServerCommand{0xAA, UNIT_MONSTER, static_cast<uint8_t>(dwId), 0, 0, 0, 8, 0xFF}));

    // A missing unit or a missing client is accepted and sends nothing.
    SUnitMsgSendAllStates(nullptr, &m_tClient);
    SUnitMsgSendAllStates(hMonster, nullptr);
    EXPECT_TRUE(Sent().empty());
}

// Values beyond what the send bits hold are clamped to them.
TEST_F(SUnitMsgTest, StatEntriesOfAllStatesAreClampedToTheirSendBits)
{
    // Eight signed bits hold -128 to 127 and eight unsigned ones 0 to 255. So 300 becomes 127 or
    // 255, and -5 stays -5 when signed but becomes 0 when unsigned. Cutting off the upper bits
    // would instead turn 300 into 44.
    const struct
    {
        int nStat;
        int32_t nValue;
        int32_t nSent;
    } tCases[] = {
        {STAT_SIGNED, 300, 127}, {STAT_SIGNED, -300, -128}, {STAT_SIGNED, -5, -5},
        {STAT_UNSIGNED, -5, 0},  {STAT_UNSIGNED, 300, 255}, {STAT_UNSIGNED, 200, 200},
    };
    for (const auto& tCase : tCases)
    {
        HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
        AddStateWithStat(hMonster, STATE_SENT, tCase.nStat, tCase.nValue);
        SUnitMsgSendAllStates(hMonster, &m_tClient);
        const std::vector<ServerCommand> vSent = Sent();
        ASSERT_EQ(vSent.size(), 1u);
        StateBits tBits(vSent[0], 7);
        // The fields are 8 bits of state, 1 bit for stats, 9 of stat id, 8 of value, 9 for the end
        // of the stats and 8 for the end of the states. These 43 bits need 6 bytes after the
        // header.
        EXPECT_EQ(tBits.Read(8), static_cast<uint32_t>(STATE_SENT));
        EXPECT_EQ(tBits.Read(1), 1u);
        EXPECT_EQ(tBits.Read(9), static_cast<uint32_t>(tCase.nStat));
        // A signed value has to be read back with its sign: -5 is sent as 0xFB, which an unsigned
        // read would give as 251.
        const int32_t nSent =
            tCase.nStat == STAT_SIGNED ? tBits.ReadSigned(8) : static_cast<int32_t>(tBits.Read(8));
        EXPECT_EQ(nSent, tCase.nSent) << tCase.nValue;
        EXPECT_EQ(tBits.Read(9), 0x1FFu);
        EXPECT_EQ(tBits.Read(8), 0xFFu);
        // The length byte counts the whole packet with its header.
        EXPECT_EQ(vSent[0][6], vSent[0].size());
    }
}

TEST_F(SUnitMsgTest, AStateWhoseStatsAreNotSentCarriesOnlyTheEndOfItsStats)
{
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    AddStateWithStat(hMonster, STATE_SENT, STAT_UNSENT, 40);
    SUnitMsgSendAllStates(hMonster, &m_tClient);
    std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    StateBits tAll(vSent[0], 7);
    EXPECT_EQ(tAll.Read(8), static_cast<uint32_t>(STATE_SENT));
    // The bit for stats is set because the state has a list, even though no stat in it can be
    // sent. The reader then finds the end mark at once.
    EXPECT_EQ(tAll.Read(1), 1u);
    EXPECT_EQ(tAll.Read(9), 0x1FFu);
    EXPECT_EQ(tAll.Read(8), 0xFFu);

    // Sending all states does not use up the change, so the same state still goes out here as a
    // changed one.
    SUnitMsgSendChangedStates(hMonster, &m_tClient);
    vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0][0], SCMD_UNITSTATESTATS);
    EXPECT_EQ(vSent[0][7], STATE_SENT);
    // Eight header bytes and the 9 bits of the end mark, which spill into a second byte, make 10.
    EXPECT_EQ(vSent[0].size(), 10u);
    StateBits tChanged(vSent[0], 8);
    EXPECT_EQ(tChanged.Read(9), 0x1FFu);
}

// Changed states: with stats 0xA8, without 0xA7, gone again 0xA9.
TEST_F(SUnitMsgTest, ChangedStatesGoAsAddWithStatsAddOrRemove)
{
    HUNIT hWithStats = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    AddStateWithStat(hWithStats, STATE_SENT, STAT_UNSIGNED, 7);
    HUNIT hPlain = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    StatsSetState(hPlain, STATE_SENT, 1);
    HUNIT hGone = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    // Switched on and off again before anything was sent. The state still counts as changed, so
    // its removal is sent although the client never heard of it.
    StatsSetState(hGone, STATE_SENT, 1);
    StatsSetState(hGone, STATE_SENT, 0);
    HUNIT hUnchanged = Unit(UNIT_MONSTER, MONSTER_KESTREL);

    for (HUNIT hUnit : {hWithStats, hPlain, hGone, hUnchanged})
    {
        // With 0 as the last argument only changed states are sent, so the fourth unit adds no
        // packet and three are expected.
        SUnitMsgSendStates(hUnit, &m_tClient, 0);
    }
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 3u);
    EXPECT_EQ(vSent[0][0], SCMD_UNITSTATESTATS);
    StateBits tBits(vSent[0], 8);
    EXPECT_EQ(tBits.Read(9), static_cast<uint32_t>(STAT_UNSIGNED));
    EXPECT_EQ(tBits.Read(8), 7u);
    EXPECT_EQ(tBits.Read(9), 0x1FFu);
    EXPECT_EQ(vSent[1][0], SCMD_UNITSTATEADD);
    EXPECT_EQ(vSent[2][0], SCMD_UNITSTATEREMOVE);
    for (const ServerCommand& vCommand : vSent)
    {
        // Searches the whole packet for the state number instead of reading it at one place, so
        // the check serves all three commands.
        EXPECT_NE(std::find(vCommand.begin(), vCommand.end(), STATE_SENT), vCommand.end());
    }
}

// Overlay rows are 0 .. count - 1: the count itself names no row.
TEST_F(SUnitMsgTest, OnlyOverlayValuesOfExistingRowsAreSent)
{
    const int32_t nRows = sgptDataTables->nOverlayStats;
    ASSERT_GT(nRows, 0);
    const struct
    {
        int32_t nValue;
        bool bSent;
    } tCases[] = {{0, true}, {nRows - 1, true}, {nRows, false}, {nRows + 1, false}, {-1, false}};
    // With 10 rows the values 0 and 9 are sent, while 10, 11 and -1 are not.
    for (const auto& tCase : tCases)
    {
        HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
        // The list is marked by its STATLIST_OVERLAY flag and bound to no state.
        SSTATLIST* ptList = StatsAllocList(m_hPool, STATLIST_OVERLAY, 0, UNIT_MONSTER, UnitGetId(hMonster));
        StatsSetListStat(ptList, STAT_OVERLAY_ID, tCase.nValue, 0);
        StatsAttachList(hMonster, ptList, 1);
        SUnitMsgSendOverlay(hMonster, &m_tClient);
        const std::vector<ServerCommand> vSent = Sent();
        ASSERT_EQ(vSent.size(), tCase.bSent ? 1u : 0u) << tCase.nValue;
        if (tCase.bSent)
        {
            EXPECT_EQ(vSent[0][0], SCMD_UNITOVERLAY);
        }
    }
    // A unit that has no overlay list sends nothing.
    SUnitMsgSendOverlay(Unit(UNIT_MONSTER, MONSTER_KESTREL), &m_tClient);
    EXPECT_TRUE(Sent().empty());
}

// The queue goes out in the order posted, to every client, until freed.
TEST_F(SUnitMsgTest, QueuedMessagesGoOutInOrderToEveryClientUntilFreed)
{
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    SUnitMsgQueueA4(hMonster, 0x1234);
    SUnitMsgQueueStat(hMonster, STAT_LEVEL, 9);
    // Queued without a second unit. The checks after the loop show what stands in for it: type 0
    // and UNITMSG_NO_ID as the id.
    SUnitMsgQueueSkillMsg(hMonster, nullptr, 1, 2, 3, 4, 5);
    SUnitMsgQueueWord(hMonster, 0x55);
    SUnitMsgQueueSelectSkill(hMonster, 1, 40, 0xFFFFFFFF);
    // One client served twice stands for two. The second pass gets the same five packets because
    // sending leaves the queue in place.
    for (int nClient = 0; nClient < 2; ++nClient)
    {
        SUnitMsgSendQueued(hMonster, &m_tClient);
        const std::vector<ServerCommand> vSent = Sent();
        ASSERT_EQ(vSent.size(), 5u);
        EXPECT_EQ(vSent[0][0], SCMD_WORDA4);
        EXPECT_EQ(vSent[1][0], SCMD_UNITSTATBYTE);
        EXPECT_EQ(vSent[2][0], SCMD_SKILLEVENT);
        EXPECT_EQ(vSent[3][0], SCMD_UNITWORD);
        EXPECT_EQ(vSent[4][0], SCMD_SELECTSKILL);
    }
    // The queue is linked in the order of posting, so the skill message, posted third, is two
    // links after the first.
    const SUNITMSG* ptSkillMsg = hMonster->ptMsgFirst->ptNext->ptNext;
    EXPECT_EQ(ptSkillMsg->tSkillMsg.dwOtherType, 0u);
    EXPECT_EQ(ptSkillMsg->tSkillMsg.dwOtherId, UNITMSG_NO_ID);
    // Both ends must be cleared. A last pointer left over would make the next message be attached
    // to freed memory.
    SUnitMsgFreeQueue(hMonster);
    EXPECT_EQ(hMonster->ptMsgFirst, nullptr);
    EXPECT_EQ(hMonster->ptMsgLast, nullptr);
    SUnitMsgSendQueued(hMonster, &m_tClient);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SUnitMsgTest, AStatAbove254CannotBeQueued)
{
    // Run in a fresh process: tests before it leave state that a forked
    // child inherits.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    // The limit is the byte value of -1, which is 255, and the stat must be below it, so 254 is
    // the highest that can be queued. The parentheses are escaped because the text is a regular
    // expression.
    EXPECT_DEATH(SUnitMsgQueueStat(hMonster, 255, 1), "wStat < \\(\\(BYTE\\) - 1\\)");
}

// 0xAB goes only to clients whose player is hostile to the unit.
TEST_F(SUnitMsgTest, StateBytesGoOnlyToHostileClients)
{
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    SUnitMsgQueueState(hMonster, 3);
    SUnitMsgQueueState(hMonster, 4);
    HUNIT hOtherPlayer = Unit(UNIT_PLAYER, 0);
    SUnitMsgQueueState(hOtherPlayer, 5);
    HUNIT hQuiet = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    hQuiet->dwFlags |= UNITMSG_FLAG_NOSTATEBYTE;
    SUnitMsgQueueState(hQuiet, 6);

    // Withheld messages are not dropped: the same queue is sent again below, once the client has a
    // player, and then both arrive.
    SUnitMsgSendQueued(hMonster, &m_tClient);
    EXPECT_TRUE(Sent().empty()) << "a client without a player";

    HUNIT hPlayer = Unit(UNIT_PLAYER, 1);
    SUnitSetAlignment(hPlayer, ALIGNMENT_GOOD, 0);
    SetPlayer(hPlayer);
    SUnitMsgSendQueued(hMonster, &m_tClient);
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 2u);
    // The state is the last byte of the packet, and the two come in the order they were queued.
    EXPECT_EQ(vSent[0].back(), 3);
    EXPECT_EQ(vSent[1].back(), 4);
    // Another player is no enemy without the hostile flag, nor is a monster
    // on the players' side.
    SUnitSetAlignment(hOtherPlayer, ALIGNMENT_GOOD, 0);
    // The three sends from here on each lack one condition: a player without the hostile flag, a
    // monster with UNITMSG_FLAG_NOSTATEBYTE and a monster of the player's alignment. One empty
    // queue at the end covers them all.
    SUnitMsgSendQueued(hOtherPlayer, &m_tClient);
    SUnitMsgSendQueued(hQuiet, &m_tClient);
    SUnitSetAlignment(hMonster, ALIGNMENT_GOOD, 0);
    SUnitMsgSendQueued(hMonster, &m_tClient);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SUnitMsgTest, TheEventCodeGoesToEveryClientOrOnlyToItsReceiver)
{
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
    hMonster->wEventCode = 0x0102;
    SUnitSendQueuedCode(hMonster, &m_tClient);
    std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0][0], SCMD_UNITEVENTCODE);
    // The code goes out with its low byte first, so 0x0102 arrives as 0x02 and then 0x01.
    EXPECT_EQ(vSent[0][6], 0x02);
    EXPECT_EQ(vSent[0][7], 0x01);

    HUNIT hReceiver = Unit(UNIT_PLAYER, 1);
    hMonster->hEventReceiver = hReceiver;
    // A receiver is now set, but the client has no player yet, so it cannot be the one meant.
    SUnitSendQueuedCode(hMonster, &m_tClient);
    EXPECT_TRUE(Sent().empty());
    SetPlayer(hReceiver);
    // The code was set only once, at the top. It is still there after the earlier sends, since
    // each client has to be served from the same unit.
    SUnitSendQueuedCode(hMonster, &m_tClient);
    EXPECT_EQ(Sent().size(), 1u);
}

// An object is described by 0x51 with its value byte and, when its row's
// SubClass has bit 0x4, by 0x60 with its object flags and the value byte.
TEST_F(SUnitMsgTest, ObjectsCarryTheirFlagsAndTheirValueByte)
{
    for (const uint8_t nSubClass : {uint8_t{0}, OBJECT_SUBCLASS_4})
    {
        // The row and the object data are local to one turn, so the row's SubClass can be chosen
        // without touching the data tables.
        SOBJECTDATA tRow{};
        tRow.nSubClass = nSubClass;
        SOBJECTUNITDATA tData{};
        tData.ptObjectData = &tRow;
        tData.bAttributes = 0x2A;
        HUNIT hObject = Unit(UNIT_OBJECT, OBJECT_OAK_DOOR);
        hObject->uTypeData.ptObjectData = &tData;
        hObject->nMode = OBJECTMODE_OPENED;
        UnitSetObjectFlags(hObject, 0x05);
        SUnitMsgSendUnit(nullptr, hObject, &m_tClient);
        const std::vector<ServerCommand> vSent = Sent();
        // The second packet depends only on the SubClass bit. The flags and the value byte are set
        // in both turns.
        ASSERT_EQ(vSent.size(), nSubClass != 0 ? 2u : 1u);
        EXPECT_EQ(vSent[0][0], 0x51);
        EXPECT_EQ(vSent[0][13], 0x2A);
        if (nSubClass != 0)
        {
            ServerCommand vFlags = {0x60, 0x05, 0x2A};
            for (int i = 0; i < 4; ++i)
            {
                // Adds the id with its lowest byte first: 0x01020304 would be appended as 04, 03,
                // 02, 01.
                vFlags.push_back(static_cast<uint8_t>(UnitGetId(hObject) >> (8 * i)));
            }
            EXPECT_EQ(vSent[1], vFlags);
        }
        // The unit outlives this turn while tData does not, so the pointer is taken back before
        // the data goes out of scope.
        hObject->uTypeData.ptObjectData = nullptr;
    }
}

// A monster of a class that shows its items, made without an inventory, is
// described without items instead of ending the server.
TEST_F(SUnitMsgTest, AMonsterShowingItemsWithoutAnInventoryIsDescribedWithoutThem)
{
    HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_WITH_ITEMS[0]);
    // Makes sure that the case is really tried: with an inventory the monster would take the
    // ordinary path.
    ASSERT_EQ(hMonster->ptInventory, nullptr);
    SUnitMsgSendUnit(nullptr, hMonster, &m_tClient);
    const std::vector<ServerCommand> vSent = Sent();
    // Only the two item commands are ruled out. The other packets that describe the monster are
    // expected and not examined.
    EXPECT_TRUE(std::none_of(vSent.begin(), vSent.end(),
                             [](const ServerCommand& v) { return v[0] == 0x9C || v[0] == 0x9D; }));
}

} // namespace
