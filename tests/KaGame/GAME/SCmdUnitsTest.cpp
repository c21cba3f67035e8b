// Server command builders that read units: monster descriptions, skill
// lists, item actions, skills on units and party member updates.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "support/PacketReader.h"
#include "support/UnitRulesFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SCmdUnitsTestLocal
{

namespace
{

using katest::HexBytes;
using katest::ServerCommand;

// Sets up small monsters, players and items, passes them to the server's command senders with one
// bare client record, and compares the bytes that reach that client's queue. The sending tests
// call one or more senders and then drain the queue through Sent(), so a later Sent() sees just
// what was queued since the one before. Numbers stand in the packets low byte first, so ID reads
// 01 02 03 04 there and a swapped byte order would show.
constexpr uint32_t ID = 0x04030201;

// The client record belongs to the fixture and joins no game, so a sender's whole effect can be
// read from its queue. The units come from the base fixture's helpers and pool.
class SCmdUnitsTest : public katest::UnitRulesTest
{
protected:
    void TearDown() override
    {
        // An ASSERT that fails before Sent() leaves packets in the queue, so the buffers are
        // released here and not by the tests.
        ClientFreeBuffers(&m_tClient);
        katest::UnitRulesTest::TearDown();
    }

    // Empties the client's queue and returns it split into commands. A queue that does not split
    // cleanly is reported through bValid, which starts as false, so the helper has to confirm the
    // split; the test still goes on with what was read.
    std::vector<ServerCommand> Sent()
    {
        bool bValid = false;
        std::vector<ServerCommand> vCommands = katest::TakeQueuedCommands(&m_tClient, &bValid);
        EXPECT_TRUE(bValid);
        return vCommands;
    }

    // A monster of class 0 in mode 1 with the id ID and no other parts.
    HUNIT Monster()
    {
        HUNIT hMonster = Unit(UNIT_MONSTER, MONSTER_KESTREL);
        hMonster->dwUnitId = ID;
        hMonster->nMode = MONMODE_NEUTRAL;
        // Life is held in 1/256 points, so 100 << 8 is 100 points. With life equal to the maximum
        // the life byte of the packet is 128, or 0x80.
        StatsSetUnitStat(hMonster, STAT_MAX_LIFE, 100 << 8, 0);
        StatsSetUnitStat(hMonster, STAT_LIFE, 100 << 8, 0);
        return hMonster;
    }

    // An item whose bit form in the client's form takes exactly nBytes:
    // 3-byte skill stats and a name of 7-bit characters fill it up.
    HUNIT SizedItem(uint32_t nBytes)
    {
        // The search has a coarse and a fine step. A name letter adds 7 bits, so the size in bytes
        // never jumps by more than one, and 15 letters make 105 bits, over 13 bytes, which more
        // than spans one 3-byte stat. No size between two stat counts is skipped.
        HUNIT hItem = Item("ssd", ITEMQUALITY_MAGIC);
        SSTATLIST* ptList = StatsAllocList(m_hPool, STATLIST_ITEM, 0, UNIT_ITEM, hItem->dwUnitId);
        StatsAttachList(hItem, ptList, 1);
        std::vector<uint8_t> vBuffer(1024);
        for (int nStats = 0; nStats < 120; ++nStats)
        {
            // -1 stands for no name at all, while 0 sets the named flag with an empty name; the
            // two can differ in size.
            for (int nName = -1; nName < 16; ++nName)
            {
                ITEMSSetItemFlag(hItem, ITEMFLAG_NAMED, nName >= 0);
                ITEMSSetOwnerName(hItem, std::string(static_cast<size_t>(std::max(nName, 0)), 'n').c_str());
                // The first match ends the search, and the item keeps the stats and the name it
                // has at that moment.
                if (ITEMSWriteToBitStream(hItem, vBuffer.data(), 1024, 0, 0, 0) == nBytes)
                {
                    return hItem;
                }
            }
            // The last argument differs in each round, so each call adds an entry. With the same
            // value the one entry would just be set again and the item would stop growing.
            StatsSetListStat(ptList, STAT_GRANTED_SKILL_LEVEL, 1, nStats + 1);
        }
        // This marks the test as failed but does not end it: the caller still gets an item, of
        // another size than it asked for.
        ADD_FAILURE() << "no item of " << nBytes << " bytes";
        return hItem;
    }

    SCLIENT m_tClient{};
};

TEST_F(SCmdUnitsTest, MonsterWithoutStateStatsEndsWithTwoZeroBits)
{
    SCmdSendMonsterAssign(&m_tClient, Monster(), 0);
    const std::vector<ServerCommand> vSent = Sent();
    // A failed ASSERT leaves the test here, which keeps vSent[0] below from reading an empty
    // vector.
    ASSERT_EQ(vSent.size(), 1u);
    // Mode 1 in 4 bits, then no components, no special block, no owner and
    // the two 0 bits of an empty stat part: 9 bits in 2 bytes.
    EXPECT_EQ(vSent[0], HexBytes("ac 01020304 0000 0000 0000 80 0f 01 00"));
}

// Life and maximum count in whole points (the low 8 bits are fractions).
TEST_F(SCmdUnitsTest, MonsterLifeIsScaledTo128)
{
    HUNIT hMonster = Monster();
    // Monster() has 100 of 100 points, which is the full scale.
    EXPECT_EQ(SCmdGetMonsterLifeScale(hMonster), 128);
    const struct
    {
        // Worked case: (99 << 8) + 255 counts as 99 points, and 99 * 128 / 100 = 126.72 is cut to
        // 126. Scaling the raw values instead would give 127, so the cut to whole points has to
        // come first.
        int32_t nLife;
        int32_t nMaxLife;
        int32_t nScale;
    } tCases[] = {
        {25 << 8, 100 << 8, 32},
        {(25 << 8) + 255, 100 << 8, 32},          // a fraction short of 26 points
        {(99 << 8) + 255, 100 << 8, 126},         // 99 whole points of 100
        {(100 << 8) + 10, (100 << 8) + 200, 128}, // full in whole points
        {100, 255, 128},                          // a maximum below one point
        {0, 100 << 8, 0},
        {-(5 << 8), 100 << 8, 0}, // below 0: clamped
    };
    for (const auto& tCase : tCases)
    {
        StatsSetUnitStat(hMonster, STAT_MAX_LIFE, tCase.nMaxLife, 0);
        StatsSetUnitStat(hMonster, STAT_LIFE, tCase.nLife, 0);
        EXPECT_EQ(SCmdGetMonsterLifeScale(hMonster), tCase.nScale) << tCase.nLife << " of " << tCase.nMaxLife;
    }
    // No unit counts as full life and is not an error.
    EXPECT_EQ(SCmdGetMonsterLifeScale(nullptr), 128);
}

TEST_F(SCmdUnitsTest, MonsterStateStatsAreSentWithTheirSendWidths)
{
    HUNIT hMonster = Monster();
    hMonster->nMode = MONMODE_SKILL1; // kept as it is
    // The list is filled first and attached afterwards, so the monster has both stats by the time
    // it is described.
    SSTATLIST* ptList = StatsAllocList(m_hPool, 0x40, 0, UNIT_MONSTER, ID);
    StatsSetListStat(ptList, STAT_VELOCITY_PERCENT, 50, 0); // send bits 7
    StatsSetListStat(ptList, STAT_LIFE, 99, 0);             // not sent
    StatsAttachList(hMonster, ptList, 1);
    SCmdSendMonsterAssign(&m_tClient, hMonster, 0);
    std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    // 33 bits need 5 bytes, and they follow a header of 13 bytes.
    ServerCommand& vBytes = vSent[0];
    // 4 + 1 + 1 + 1 bits, then 1, 9 + 7 bits of stat 67, and 511 in 9 bits: 33 bits.
    ASSERT_EQ(vBytes.size(), 13u + 5u);
    // The last header byte holds the length of the whole packet, header included: 13 + 5 = 18.
    EXPECT_EQ(vBytes[12], 18);
    SBITBUFFER tBits;
    // The reader starts behind the header and consumes the bits in order, so each read below
    // depends on the widths of the reads before it.
    PaluInitBitBuffer(&tBits, vBytes.data() + 13, 5);
    EXPECT_EQ(PaluReadBits(&tBits, 4), 8u);
    // Three flags read at once: no components, no special block, no owner.
    EXPECT_EQ(PaluReadBits(&tBits, 3), 0u);
    // A 1 here announces the stat part. Without stats it is 0, as in the two closing zero bits of
    // the plain monster.
    EXPECT_EQ(PaluReadBits(&tBits, 1), 1u);
    EXPECT_EQ(PaluReadBits(&tBits, 9), static_cast<uint32_t>(STAT_VELOCITY_PERCENT));
    EXPECT_EQ(PaluReadBits(&tBits, 7), 50u);
    // 511 is nine 1 bits and ends the stat list. It follows the velocity directly and the packet
    // has no room for more, so the life stat was left out.
    EXPECT_EQ(PaluReadBits(&tBits, 9), 511u);
}

TEST_F(SCmdUnitsTest, BossesCarryTheirSpecialBlockAndOwner)
{
    HUNIT hMonster = Monster();
    SMONSTERDATA* ptData = hMonster->uTypeData.ptMonsterData;
    // Two of the five flags that the special block reports are set, 2 and 8. The block sends them
    // in an order of its own, not by value.
    ptData->wFlags = 0x2 | 0x8;
    ptData->wSuperUniqueId = 0x0123;
    ptData->abModifierIds[0] = MONUMOD_EXTRASTRONG;
    ptData->abModifierIds[1] = MONUMOD_SPARKCROSS;
    ptData->wNameSeed = 0xBEEF;
    hMonster->dwFlags2 |= UNITFLAG2_HASOWNER;
    hMonster->eOwnerType = UNIT_PLAYER;
    // The top bits are set so that the two places which carry this id can be told apart: one keeps
    // all 32 bits, the other does not.
    hMonster->dwOwnerId = 0xF0000007;
    SCmdSendMonsterAssign(&m_tClient, hMonster, 1);
    std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    SBITBUFFER tBits;
    PaluInitBitBuffer(&tBits, vSent[0].data() + 13, static_cast<uint32_t>(vSent[0].size() - 13));
    EXPECT_EQ(PaluReadBits(&tBits, 4), 1u);
    EXPECT_EQ(PaluReadBits(&tBits, 1), 0u); // no components
    // Flags are read lowest bit first. In the order 4, 8, 2, 16, 64 the set flags 8 and 2 are the
    // second and third bits, which gives 0b00110.
    EXPECT_EQ(PaluReadBits(&tBits, 1), 1u); // special block
    // Flags 4, 8, 2, 16, 64 in that order.
    EXPECT_EQ(PaluReadBits(&tBits, 5), 0b00110u);
    EXPECT_EQ(PaluReadBits(&tBits, 16), 0x0123u);
    EXPECT_EQ(PaluReadBits(&tBits, 8), uint32_t{MONUMOD_EXTRASTRONG});
    EXPECT_EQ(PaluReadBits(&tBits, 8), uint32_t{MONUMOD_SPARKCROSS});
    // A zero byte closes the modifier list, so two modifiers take three bytes.
    EXPECT_EQ(PaluReadBits(&tBits, 8), 0u);
    EXPECT_EQ(PaluReadBits(&tBits, 16), 0xBEEFu);
    EXPECT_EQ(PaluReadBits(&tBits, 1), 1u); // a player's hireling: the owner id follows
    EXPECT_EQ(PaluReadBits(&tBits, 32), 0xF0000007u);
    EXPECT_EQ(PaluReadBits(&tBits, 1), 1u); // owner
    // The second owner field has 31 bits and holds the id without its top four bits: 0xF0000007
    // becomes 7.
    EXPECT_EQ(PaluReadBits(&tBits, 31), 0x00000007u);
    EXPECT_EQ(PaluReadBits(&tBits, 2), 0u);
    // The bits read above add up to 134, which fill 17 bytes; with the 13 header bytes the length
    // is 30.
    EXPECT_EQ(vSent[0][12], vSent[0].size());
}

TEST_F(SCmdUnitsTest, LongSkillListsAreSplitToFitTheBuffer)
{
    HUNIT hPlayer = SkillUnit(UNIT_PLAYER, 0);
    hPlayer->dwUnitId = ID;
    // In a single packet 200 skills would take 6 + 3 * 200 = 606 bytes.
    constexpr int SKILLS = 200;
    for (int nSkill = 1; nSkill <= SKILLS; ++nSkill)
    {
        SkillsSetLevel(hPlayer, nSkill, 2, 0, __FILE__, __LINE__);
    }
    SCmdSendSkillList(&m_tClient, hPlayer);
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 2u);
    // Byte 1 is the number of entries in this packet, not in the whole list. The first packet is
    // filled to the limit and the second takes the rest.
    EXPECT_EQ(vSent[0][1], SCMD_SKILLLIST_MAX_PER_PACKET);
    EXPECT_EQ(vSent[0].size(), 6u + 3u * SCMD_SKILLLIST_MAX_PER_PACKET);
    EXPECT_LE(vSent[0].size(), static_cast<size_t>(PACKET_BUFFER_SIZE));
    EXPECT_EQ(vSent[1][1], SKILLS - SCMD_SKILLLIST_MAX_PER_PACKET);
    // The second packet repeats the unit id in bytes 2 to 5, so each packet can be read without
    // the other.
    EXPECT_EQ(ServerCommand(vSent[1].begin() + 2, vSent[1].begin() + 6), HexBytes("01020304"));
    // Every entry: a skill id and its level.
    int nSeen = 0;
    for (const ServerCommand& vPacket : vSent)
    {
        for (int i = 0; i < vPacket[1]; ++i, ++nSeen)
        {
            // Entry i starts at byte 6 + 3 * i with a two-byte skill id, so its level is at 8 + 3
            // * i; for the first entry that is byte 8.
            EXPECT_EQ(vPacket[static_cast<size_t>(8 + 3 * i)], 2);
        }
    }
    EXPECT_EQ(nSeen, SKILLS);
}

TEST_F(SCmdUnitsTest, EmptySkillListSendsAnEmptyPacket)
{
    HUNIT hPlayer = SkillUnit(UNIT_PLAYER, 0);
    hPlayer->dwUnitId = ID;
    SCmdSendSkillList(&m_tClient, hPlayer);
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    // A unit without skills still gets its packet: the six header bytes with a count of 0.
    EXPECT_EQ(vSent[0], HexBytes("94 00 01020304"));
}

TEST_F(SCmdUnitsTest, UnitSkillCarriesBaseAndBonusLevels)
{
    HUNIT hMonster = SkillUnit(UNIT_MONSTER, MONSTER_KESTREL);
    hMonster->dwUnitId = ID;
    // Base level 3 and bonus level 2 differ, so a swap of the two bytes would show.
    SkillsSetLevel(hMonster, 7, 3, 0, __FILE__, __LINE__);
    SkillsSetBonusLevels(hMonster, 7, 2);
    SCmdSendUnitSkill(&m_tClient, hMonster, 0x44, 7);
    SCmdSendUnitSkill(nullptr, hMonster, 0x44, 7); // no client: nothing
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    // 01 is the unit type of a monster, 44 is passed through from the caller, and skill 7 takes
    // two bytes. Base and bonus levels follow as separate bytes, not as their sum.
    EXPECT_EQ(vSent[0], HexBytes("21 01 44 01020304 0700 03 02 00"));
}

TEST_F(SCmdUnitsTest, SkillQuantityReportsTheUnitsState)
{
    HUNIT hUnit = Unit(UNIT_PLAYER, 0);
    hUnit->dwUnitId = ID;
    // This state is what the closing 01 of the packet reports.
    StatsSetState(hUnit, STATE_CORPSE, 1);
    SCmdSendSkillQuantity(&m_tClient, hUnit, 0x36, 4);
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0], HexBytes("22 00 00 01020304 3600 04 00 01"));
}

TEST_F(SCmdUnitsTest, ItemActionGrowsToItsLimit)
{
    // 244 item bytes and the 8 bytes before them make 252, the largest packet this test expects to
    // pass.
    HUNIT hItem = SizedItem(244);
    hItem->dwUnitId = ID;
    SCmdSendItemAction(&m_tClient, hItem, 0x04, 0);
    std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0].size(), 252u);
    EXPECT_EQ(vSent[0][1], 0x04);
    // The length is a single byte, so it can hold 252 but no more than 255.
    EXPECT_EQ(vSent[0][2], 252);
    EXPECT_EQ(ServerCommand(vSent[0].begin() + 4, vSent[0].begin() + 8), HexBytes("01020304"));

    // As an owned item the same one does not fit; one of 239 bytes does.
    HUNIT hOwner = Unit(UNIT_PLAYER, 0);
    // The owned form has 5 more bytes in front, the owner's type and id. 244 + 13 = 257 is over
    // the limit, and the sender then queues nothing and does not cut the item short.
    SCmdSendOwnedItemAction(&m_tClient, hOwner, hItem, 0x06, 0);
    EXPECT_TRUE(Sent().empty());
    // 239 + 13 = 252 reaches the same limit from the owned side.
    HUNIT hSmaller = SizedItem(239);
    SCmdSendOwnedItemAction(&m_tClient, hOwner, hSmaller, 0x06, 0);
    vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0].size(), 252u);
    EXPECT_EQ(vSent[0][2], 252);
    EXPECT_EQ(vSent[0][8], UNIT_PLAYER);
}

TEST_F(SCmdUnitsTest, ItemActionRestoresTheItemFlags)
{
    HUNIT hItem = Item("ssd");
    // Read before the send, because the wrapper is handed an extra flag that must not stay on the
    // item.
    const uint32_t dwFlags = ITEMSGetItemFlags(hItem);
    SCmdSendItemAction00(&m_tClient, hItem, 0x01000000);
    EXPECT_EQ(ITEMSGetItemFlags(hItem), dwFlags);
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    EXPECT_EQ(vSent[0][0], SCMD_ITEMACTION);
}

TEST_F(SCmdUnitsTest, MonsterMovesWithoutMonsterSendNothing)
{
    // Both senders have to check the monster before they read its path; the other arguments are
    // ordinary ones.
    SCmdSendMonsterMoveToXY(&m_tClient, nullptr, 2, 10, 10, 0, 0, 0, 0);
    SCmdSendMonsterMoveToUnit(&m_tClient, nullptr, 2, 0, ID, 0, 0, 0, 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SCmdUnitsTest, MonsterMovesCarryPathKindAndLastStep)
{
    HUNIT hMonster = Monster();
    SPATH tPath{};
    // Positions are 16.16 fixed point. The packets carry the whole part, so 0x100 << 16 goes out
    // as 0x0100, bytes 00 01 after the swap to low byte first are not what is expected here: the
    // word reads 0001 in the hex text.
    tPath.dwFixedX = 0x100u << 16;
    tPath.dwFixedY = 0x200u << 16;
    // With two steps the last one is tSteps[1]. The first step stays 0, so sending the wrong step
    // would show.
    tPath.nNumSteps = 2;
    tPath.tSteps[1] = {0x1234, 0x5678};
    tPath.bDistMax = 9;
    hMonster->hPath = &tPath;
    // 32767 is 0x7FFF, the ff7f in the expected packets. Unclamped, 40000 would not fit a signed
    // 16-bit field.
    StatsSetUnitStat(hMonster, STAT_VELOCITY_PERCENT, 40000, 0); // clamped to 32767
    const struct
    {
        const char* szName;
        int32_t eType;
        bool bToUnit;
        // When this is 0, the caller's 0xBB goes out as 00 and the last byte is the path's
        // bDistMax, 9. When it is 1, the caller's 0xBB and 0x22 are sent.
        BOOL bExtended;
        const char* szBytes;
    } tCases[] = {
        {"spot, type 5: the last step, kind 1", 5, false, 0, "67 01020304 02 3412 7856 aa 00 01 ff7f 09"},
        {"spot, type 8: kind 11, extended bytes", 8, false, 1, "67 01020304 02 0201 0403 aa bb 0b ff7f 22"},
        {"spot, type 2 as it is", 2, false, 0, "67 01020304 02 0201 0403 aa 00 02 ff7f 09"},
        {"unit, type 6: kind 2", 6, true, 0, "68 01020304 02 0001 0002 01 0a0b0c0d aa 00 02 ff7f 09"},
        {"unit, extended type 5 kept", 5, true, 1, "68 01020304 02 0001 0002 01 0a0b0c0d aa bb 05 ff7f 22"},
        {"unit, extended type 8: kind 11", 8, true, 1,
         "68 01020304 02 0001 0002 01 0a0b0c0d aa bb 0b ff7f 22"},
    };
    for (const auto& tCase : tCases)
    {
        // The monster points at tPath, so changing the type here is enough for the next send.
        tPath.eType = tCase.eType;
        if (tCase.bToUnit)
        {
            SCmdSendMonsterMoveToUnit(&m_tClient, hMonster, 2, UNIT_MONSTER, 0x0D0C0B0A, 0xAA,
                                      tCase.bExtended, 0xBB, 0x22);
        }
        else
        {
            SCmdSendMonsterMoveToXY(&m_tClient, hMonster, 2, 0x0102, 0x0304, 0xAA, tCase.bExtended, 0xBB,
                                    0x22);
        }
        // Comparing the whole list also proves that one packet was sent, and it empties the queue
        // for the next case.
        EXPECT_EQ(Sent(), std::vector<ServerCommand>{HexBytes(tCase.szBytes)}) << tCase.szName;
    }
    // tPath lives on this function's stack. The pointer is cleared so that the fixture does not
    // reach a dead path when it takes the monster down.
    hMonster->hPath = nullptr;
}

TEST_F(SCmdUnitsTest, SkillOnADistantUnitGoesAsSkillAtItsTarget)
{
    HUNIT hTarget = Monster();
    SPATH tPath{};
    // The packet takes its spot from the path's target, 0x1234 and 0x5678, seen below as 3412
    // 7856.
    tPath.wTargetX = 0x1234;
    tPath.wTargetY = 0x5678;
    hTarget->hPath = &tPath;
    // The receiver has no player in a room, so every target is far.
    SCmdSendUnitSkillOnUnit(&m_tClient, SCMD_SKILLONUNIT, 0, 7, 0x36, 5, hTarget, 0, 0, 0xBEEF);
    SCmdSendUnitSkillOnUnit(&m_tClient, SCMD_MSGSKILLONUNIT, 0, 7, 0x36, 5, hTarget, 0, 0, 0xBEEF);
    // The command byte changes from 4d to 9a with the requested form; the rest is the same, with
    // the skill user's id and the skill in four bytes each.
    EXPECT_EQ(Sent(), (std::vector<ServerCommand>{HexBytes("4d 00 07000000 36000000 05 3412 7856 efbe"),
                                                  HexBytes("9a 00 07000000 36000000 05 3412 7856 efbe")}));
    // The path is a local here too and must not outlive the test inside the unit.
    hTarget->hPath = nullptr;
}

TEST_F(SCmdUnitsTest, SocketedItemsFollowTheirCarrier)
{
    HUNIT hCarrier = Item("ssd");
    HUNIT hGem = Item("ssd");
    // An item has no inventory of its own until one is allocated, and the gem needs it to be
    // placed in.
    INVENTORYAlloc(m_hPool, hCarrier);
    ASSERT_TRUE(INVENTORYAddItem(hCarrier->ptInventory, hGem, 0));
    SCmdSendItemAction(&m_tClient, hCarrier, 0x00, 0x01);
    std::vector<ServerCommand> vSent = Sent();
    // The carrier goes first, so the receiver knows it before an item names it as owner.
    ASSERT_EQ(vSent.size(), 2u);
    EXPECT_EQ(vSent[0][0], SCMD_ITEMACTION);
    EXPECT_EQ(vSent[1][0], SCMD_OWNEDITEMACTION);
    EXPECT_EQ(vSent[1][1], 0x13);
    EXPECT_EQ(vSent[1][8], UNIT_ITEM);
    // One byte is compared with the whole id, which works while the carrier's id is below 256.
    EXPECT_EQ(vSent[1][9], hCarrier->dwUnitId);
    // With 0x20 the socketed items stay behind.
    SCmdSendItemAction(&m_tClient, hCarrier, 0x00, SCMD_ITEMFLAG_NOSOCKETS);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(SCmdUnitsTest, ItemWrappersSendTheirActionCodes)
{
    HUNIT hOwner = Unit(UNIT_PLAYER, 0);
    HUNIT hItem = Item("ssd");
    using Wrapper = std::function<void(SCLIENT*)>;
    // Each row calls one wrapper through the same signature. The lambdas refer to hOwner and
    // hItem, which outlive the table.
    const struct
    {
        Wrapper fnSend;
        uint8_t bCommand;
        uint8_t bAction;
    } tCases[] = {
        {[&](SCLIENT* c) { SCmdSendItemAction00(c, hItem, 0); }, SCMD_ITEMACTION, 0x00},
        {[&](SCLIENT* c) { SCmdSendItemAction01(c, hOwner, nullptr, hItem, 0); }, SCMD_ITEMACTION, 0x01},
        {[&](SCLIENT* c) { SCmdSendItemAction02(c, hOwner, nullptr, hItem, 0); }, SCMD_ITEMACTION, 0x02},
        {[&](SCLIENT* c) { SCmdSendItemAction03(c, hOwner, nullptr, hItem, 0); }, SCMD_ITEMACTION, 0x03},
        {[&](SCLIENT* c) { SCmdSendItemAction04(c, hOwner, nullptr, hItem, 0); }, SCMD_ITEMACTION, 0x04},
        {[&](SCLIENT* c) { SCmdSendOwnedItemAction05(c, hOwner, nullptr, hItem, 0); }, SCMD_OWNEDITEMACTION,
         0x05},
        {[&](SCLIENT* c) { SCmdSendOwnedItemAction06(c, hOwner, hItem, 0); }, SCMD_OWNEDITEMACTION, 0x06},
        {[&](SCLIENT* c) { SCmdSendOwnedItemAction07(c, hOwner, hItem, 0); }, SCMD_OWNEDITEMACTION, 0x07},
        {[&](SCLIENT* c) { SCmdSendOwnedItemAction08(c, hOwner, hItem, 0); }, SCMD_OWNEDITEMACTION, 0x08},
        {[&](SCLIENT* c) { SCmdSendOwnedItemAction09(c, hOwner, hItem, 0); }, SCMD_OWNEDITEMACTION, 0x09},
        {[&](SCLIENT* c) { SCmdSendItemAction0A(c, hOwner, nullptr, hItem, 0); }, SCMD_ITEMACTION, 0x0A},
        {[&](SCLIENT* c) { SCmdSendItemAction0C0B(c, hItem, 0, 0x38); }, SCMD_ITEMACTION, 0x0B},
        {[&](SCLIENT* c) { SCmdSendItemAction0C0B(c, hItem, 0, 0x39); }, SCMD_ITEMACTION, 0x0C},
        {[&](SCLIENT* c) { SCmdSendItemAction0D(c, hOwner, nullptr, hItem, 0); }, SCMD_ITEMACTION, 0x0D},
        {[&](SCLIENT* c) { SCmdSendItemAction0E(c, hOwner, nullptr, hItem, 0); }, SCMD_ITEMACTION, 0x0E},
        {[&](SCLIENT* c) { SCmdSendItemAction0F(c, hItem, 0); }, SCMD_ITEMACTION, 0x0F},
        {[&](SCLIENT* c) { SCmdSendItemAction10(c, hItem, 0); }, SCMD_ITEMACTION, 0x10},
        {[&](SCLIENT* c) { SCmdSendOwnedItemAction11(c, hOwner, hItem, 0); }, SCMD_OWNEDITEMACTION, 0x11},
        {[&](SCLIENT* c) { SCmdSendItemAction12(c, hItem, 0); }, SCMD_ITEMACTION, 0x12},
        {[&](SCLIENT* c) { SCmdSendOwnedItemAction14(c, hOwner, hItem, 0); }, SCMD_OWNEDITEMACTION, 0x14},
        {[&](SCLIENT* c) { SCmdSendOwnedItemAction15(c, hOwner, hItem, 0); }, SCMD_OWNEDITEMACTION, 0x15},
        {[&](SCLIENT* c) { SCmdSendOwnedItemAction16(c, hOwner, hItem, 0); }, SCMD_OWNEDITEMACTION, 0x16},
        {[&](SCLIENT* c) { SCmdSendOwnedItemAction17(c, hOwner, hItem, 0); }, SCMD_OWNEDITEMACTION, 0x17},
    };
    for (const auto& tCase : tCases)
    {
        tCase.fnSend(&m_tClient);
        const std::vector<ServerCommand> vSent = Sent();
        // Sent() drains the queue in each round, so a wrapper that sent twice or not at all fails
        // in its own row.
        ASSERT_EQ(vSent.size(), 1u) << int{tCase.bAction};
        EXPECT_EQ(vSent[0][0], tCase.bCommand) << int{tCase.bAction};
        EXPECT_EQ(vSent[0][1], tCase.bAction);
    }
    // Another code of the 0x0B/0x0C wrapper sends nothing.
    SCmdSendItemAction0C0B(&m_tClient, hItem, 0, 0x3A);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SCmdUnitsTest, PreviousPageIsSentAndRestored)
{
    HUNIT hOwner = Unit(UNIT_PLAYER, 0);
    HUNIT hItem = Item("ssd");
    ITEMSSetInvPage(hItem, 0);
    // The current page and the previous one differ, so the item bits show which of them was
    // written.
    ITEMSSetPrevInvPage(hItem, 4);
    SCmdSendOwnedItemAction05(&m_tClient, hOwner, nullptr, hItem, 0);
    // The send puts the previous page on the item just for the write; afterwards the item is back
    // on page 0.
    EXPECT_EQ(ITEMSGetInvPage(hItem), 0);
    const std::vector<ServerCommand> vSent = Sent();
    ASSERT_EQ(vSent.size(), 1u);
    // The item bits were written with page 4: the same as a write on page 4.
    ITEMSSetInvPage(hItem, 4);
    std::vector<uint8_t> vBits(256);
    // 239 is the room an owned item has: 252 less the 13 bytes in front of it.
    const uint32_t nBytes = ITEMSWriteToBitStream(hItem, vBits.data(), 239, 0, 0, 0);
    EXPECT_EQ(ServerCommand(vSent[0].begin() + 13, vSent[0].end()),
              ServerCommand(vBits.begin(), vBits.begin() + nBytes));
    ITEMSSetInvPage(hItem, 0);
    const uint32_t nPageZero = ITEMSWriteToBitStream(hItem, vBits.data(), 239, 0, 0, 0);
    // The control check: page 0 gives other bits, so the match above cannot come from a page that
    // is not written at all.
    EXPECT_NE(ServerCommand(vSent[0].begin() + 13, vSent[0].end()),
              ServerCommand(vBits.begin(), vBits.begin() + nPageZero));
}

} // namespace

} // namespace SCmdUnitsTestLocal
