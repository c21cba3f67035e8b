// The test reader of server commands: a game-channel buffer split by the
// fixed lengths and the length fields of the commands.
#include <gtest/gtest.h>

#include "Platform/KaNet/KaNet.h"
#include "support/PacketReader.h"

namespace
{

using katest::HexBytes;
using katest::ServerCommand;
using katest::SplitServerCommands;

TEST(PacketReaderTest, SplitsByFixedLengthsAndLengthFields)
{
    // The commands lie back to back, so one wrong length shifts the start of every later one and
    // spoils the ids that follow. Length fields are low byte first and count the whole command:
    // "16 1600" is 0x0016, 22 bytes, and "5b 2400" is 36. The chat command has no such field and
    // ends with the zero of its second text.
    const ServerCommand vBuffer = HexBytes("04"    // in game, 1 byte
                                           "19 fe" // gold gain, 2
                                           "16 1600 01 00 01000000 3412 7856 000000000000000000" // 13 + 9
                                           "26 01 02 00 01020304 09 00 416200 686900"            // chat
                                           "94 02 01020304 0100 05 0200 06"                      // two skills
                                           "9c 04 0a 00 01020304 aabb"           // item of 2 bytes
                                           "9d 06 0e 00 01020304 00 05000000 ff" // owned item of 1 byte
                                           "ac 01020304 0000 0000 0000 80 0f 01 00"
                                           "aa 00 01020304 08 ff"
                                           "5b 2400 01020304 00"
                                           "00000000000000000000000000000000"
                                           "0100 0000 0000 0000 0000 00 00"
                                           "b2 02 01 58020000 aabb");
    std::vector<ServerCommand> vCommands;
    ASSERT_TRUE(SplitServerCommands(vBuffer.data(), vBuffer.size(), &vCommands));
    std::vector<std::pair<uint8_t, size_t>> vSeen;
    for (const ServerCommand& vCommand : vCommands)
    {
        vSeen.emplace_back(vCommand[0], vCommand.size());
    }
    const std::vector<std::pair<uint8_t, size_t>> vExpected = {
        {0x04, 1},  {0x19, 2},  {0x16, 22}, {0x26, 16}, {0x94, 12}, {0x9C, 10},
        {0x9D, 14}, {0xAC, 15}, {0xAA, 8},  {0x5B, 36}, {0xB2, 9},
    };
    EXPECT_EQ(vSeen, vExpected);
}

TEST(PacketReaderTest, RefusesUnknownIdsAndCutCommands)
{
    // Each buffer must be refused, yet the commands completed before the bad one stay in the
    // output.
    const struct
    {
        const char* szName;
        const char* szBytes;
        // Whole commands before the fault. In "04 12" the 04 is kept, giving 1; "9c 04 40 00"
        // claims 64 bytes where 8 are present, giving 0. A length of zero must be refused as well,
        // as it would never move the reader forward.
        size_t nKept;
    } tCases[] = {
        {"unknown id after a command", "04 12", 1},
        {"fixed command cut short", "04 0a 00 0102", 1},
        {"length field past the end", "9c 04 40 00 01020304", 0},
        {"length field missing", "5b 24", 0},
        {"chat without its text end", "26 01 02 00 01020304 09 00 4100 6868", 0},
        {"zero length field", "9c 04 00", 0},
    };
    for (const auto& tCase : tCases)
    {
        const ServerCommand vBuffer = HexBytes(tCase.szBytes);
        std::vector<ServerCommand> vCommands;
        EXPECT_FALSE(SplitServerCommands(vBuffer.data(), vBuffer.size(), &vCommands)) << tCase.szName;
        // Checked although the split failed, so a partial result is part of what the reader
        // promises.
        EXPECT_EQ(vCommands.size(), tCase.nKept) << tCase.szName;
    }
}

} // namespace

namespace
{

TEST(PacketReaderTest, TakesWhatTheTransportHoldsForTheClient)
{
    // The transport's queues outlive a single test, so they are emptied before and after.
    KaNetReset();
    const ServerCommand vFirst = HexBytes("04 19 fe");
    const ServerCommand vSecond = HexBytes("5c 01020304");
    // Two sends to one client, the first holding two commands: the reader must return three
    // commands in the order sent, not one per send.
    KaNetSendToClient(KANET_CHANNEL_GAME, 9, vFirst.data(), static_cast<int>(vFirst.size()));
    KaNetSendToClient(KANET_CHANNEL_GAME, 9, vSecond.data(), static_cast<int>(vSecond.size()));
    // Starts false, so the check below passes only if the call sets it.
    bool bValid = false;
    const std::vector<ServerCommand> vCommands = katest::TakeServerCommands(9, &bValid);
    EXPECT_TRUE(bValid);
    EXPECT_EQ(vCommands, (std::vector<ServerCommand>{HexBytes("04"), HexBytes("19 fe"), vSecond}));
    // Taking removes the bytes, so a second take finds nothing.
    EXPECT_TRUE(katest::TakeServerCommands(9).empty());
    KaNetReset();
}

} // namespace
