#include "support/PacketReader.h"

#include <array>

#include "KaGame/GAME/SCmdQueue.h"
#include "support/ScriptedClient.h"

namespace katest
{
namespace
{

// Fixed lengths by command id; 0 for unknown and variable ids.
constexpr std::array<uint8_t, 256> sMakeFixedLengths()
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

constexpr std::array<uint8_t, 256> sgcFixedLengths = sMakeFixedLengths();

// The length of a chat command: the name and the text, each 0-terminated,
// from byte 10 on; 0 while a terminator is missing.
size_t sChatLength(const uint8_t* pData, size_t nAvailable)
{
    size_t nPos = 10;
    for (int nField = 0; nField < 2; ++nField)
    {
        while (nPos < nAvailable && pData[nPos] != 0)
        {
            ++nPos;
        }
        if (nPos >= nAvailable)
        {
            return 0;
        }
        ++nPos;
    }
    return nPos;
}

} // namespace

size_t ServerCommandLength(const uint8_t* pData, size_t nAvailable)
{
    if (nAvailable == 0)
    {
        return 0;
    }
    const uint8_t bId = pData[0];
    if (sgcFixedLengths[bId] != 0)
    {
        return sgcFixedLengths[bId];
    }
    // The variable commands: where their length stands, how it counts, and
    // the header that a length below is too short for.
    auto fnField = [&](size_t nAt, size_t nBase, size_t nScale, size_t nHeader) -> size_t
    {
        if (nAt >= nAvailable)
        {
            return 0;
        }
        const size_t nLen = nBase + nScale * pData[nAt];
        return nLen >= nHeader ? nLen : 0;
    };
    auto fnWordField = [&](size_t nHeader) -> size_t
    {
        const size_t nLen = nAvailable >= 3 ? static_cast<size_t>(pData[1] | pData[2] << 8) : 0;
        return nLen >= nHeader ? nLen : 0;
    };
    switch (bId)
    {
    case 0x16:
        return fnWordField(13);
    case 0x5B:
        return fnWordField(36);
    case 0x26:
        return sChatLength(pData, nAvailable);
    case 0x94:
        return fnField(1, 6, 3, 6);
    case 0x9C:
        return fnField(2, 0, 1, 8);
    case 0x9D:
        return fnField(2, 0, 1, 13);
    case 0xA8:
        return fnField(6, 0, 1, 8);
    case 0xAA:
        return fnField(6, 0, 1, 7);
    case 0xAC:
        return fnField(12, 0, 1, 13);
    case 0xB2:
        return fnField(1, 7, 1, 7);
    default:
        return 0;
    }
}

bool SplitServerCommands(const uint8_t* pData, size_t nSize, std::vector<ServerCommand>* pvCommands)
{
    size_t nPos = 0;
    while (nPos < nSize)
    {
        const size_t nLen = ServerCommandLength(pData + nPos, nSize - nPos);
        if (nLen == 0 || nLen > nSize - nPos)
        {
            return false;
        }
        pvCommands->emplace_back(pData + nPos, pData + nPos + nLen);
        nPos += nLen;
    }
    return true;
}

std::vector<ServerCommand> TakeServerCommands(uint32_t dwClientId, bool* pbValid)
{
    // Packets never span buffers, so the joined buffers split as well.
    const Bytes vBytes = TakeGameBytes(dwClientId);
    std::vector<ServerCommand> vCommands;
    const bool bValid = SplitServerCommands(vBytes.data(), vBytes.size(), &vCommands);
    if (pbValid != nullptr)
    {
        *pbValid = bValid;
    }
    return vCommands;
}

ServerCommand HexBytes(const char* szHex)
{
    auto fnDigit = [](char c) -> uint8_t
    { return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10); };
    ServerCommand vBytes;
    for (const char* p = szHex; *p != 0; ++p)
    {
        if (*p != ' ' && p[1] != 0)
        {
            vBytes.push_back(static_cast<uint8_t>(fnDigit(p[0]) << 4 | fnDigit(p[1])));
            ++p;
        }
    }
    return vBytes;
}

std::vector<ServerCommand> TakeQueuedCommands(SCLIENT* ptClient, bool* pbValid)
{
    std::vector<ServerCommand> vCommands;
    bool bValid = true;
    while (SPACKETBUFFER* ptBuffer = ClientPopBuffer(ptClient))
    {
        bValid = SplitServerCommands(ptBuffer->bData, ptBuffer->dwUsed, &vCommands) && bValid;
        ClientSpareBuffer(ptClient, ptBuffer);
    }
    if (pbValid != nullptr)
    {
        *pbValid = bValid;
    }
    return vCommands;
}

} // namespace katest
