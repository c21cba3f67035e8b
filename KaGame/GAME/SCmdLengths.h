#pragma once
// The length of every fixed-size server command by command id; 0 for ids that
// are unknown or whose length stands in the command itself. Builders and
// readers of the commands take their sizes from here: a builder sizes its
// buffer with SCMD_LENGTH and queues it with SCmdQueueFixed, which checks that
// the length queued is the table's.
#include <array>
#include <cstdint>

constexpr std::array<uint8_t, 256> SCmdMakeFixedLengths()
{
    std::array<uint8_t, 256> tLengths{};
    constexpr uint8_t sgcPairs[][2] = {
        {0x00, 1},   {0x01, 8},  {0x02, 1},  {0x03, 12}, {0x04, 1},  {0x05, 1},  {0x06, 1},  {0x07, 6},
        {0x08, 6},   {0x09, 11}, {0x0A, 6},  {0x0B, 6},  {0x0C, 9},  {0x0D, 13}, {0x0E, 12}, {0x0F, 16},
        {0x10, 16},  {0x11, 8},  {0x15, 11}, {0x18, 15}, {0x19, 2},  {0x1A, 2},  {0x1B, 3},  {0x1C, 5},
        {0x1D, 3},   {0x1E, 4},  {0x1F, 6},  {0x20, 10}, {0x21, 12}, {0x22, 12}, {0x23, 13}, {0x27, 40},
        {0x28, 103}, {0x29, 97}, {0x2A, 15}, {0x2C, 8},  {0x3E, 34}, {0x3F, 8},  {0x42, 6},  {0x47, 11},
        {0x48, 11},  {0x4C, 16}, {0x4D, 17}, {0x4E, 7},  {0x4F, 1},  {0x50, 15}, {0x51, 14}, {0x52, 42},
        {0x53, 10},  {0x57, 14}, {0x58, 7},  {0x59, 26}, {0x5A, 40}, {0x5C, 5},  {0x5D, 6},  {0x5E, 38},
        {0x5F, 5},   {0x60, 7},  {0x61, 2},  {0x62, 7},  {0x63, 21}, {0x65, 7},  {0x67, 16}, {0x68, 21},
        {0x69, 12},  {0x6A, 12}, {0x6B, 16}, {0x6C, 16}, {0x6D, 10}, {0x73, 32}, {0x74, 10}, {0x75, 13},
        {0x76, 6},   {0x77, 2},  {0x78, 21}, {0x79, 6},  {0x7A, 13}, {0x7B, 8},  {0x7C, 6},  {0x7D, 18},
        {0x7E, 5},   {0x7F, 10}, {0x81, 20}, {0x82, 29}, {0x89, 2},  {0x8A, 6},  {0x8B, 6},  {0x8C, 11},
        {0x8D, 7},   {0x8E, 10}, {0x8F, 33}, {0x90, 13}, {0x91, 26}, {0x92, 6},  {0x95, 13}, {0x96, 9},
        {0x97, 1},   {0x98, 7},  {0x99, 16}, {0x9A, 17}, {0x9B, 7},  {0x9E, 7},  {0x9F, 8},  {0xA0, 10},
        {0xA1, 7},   {0xA2, 8},  {0xA3, 24}, {0xA4, 3},  {0xA5, 8},  {0xA7, 7},  {0xA9, 7},  {0xAB, 7},
        {0xAF, 1},   {0xB1, 53}, {0xB3, 5},
    };
    for (const auto& tPair : sgcPairs)
    {
        tLengths[tPair[0]] = tPair[1];
    }
    return tLengths;
}

inline constexpr std::array<uint8_t, 256> SCMD_FIXED_LENGTHS = SCmdMakeFixedLengths();

// The fixed length of a server command, 0 when it has none.
constexpr int SCmdFixedLength(uint8_t bCommand)
{
    return SCMD_FIXED_LENGTHS[bCommand];
}

template <uint8_t bCommand> struct SCMDFIXED
{
    static_assert(SCmdFixedLength(bCommand) > 0, "the command has no fixed length");
    static constexpr int nLength = SCmdFixedLength(bCommand);
};

// The buffer length of a command with a fixed length; an id without one does
// not compile.
template <uint8_t bCommand> inline constexpr int SCMD_LENGTH = SCMDFIXED<bCommand>::nLength;
