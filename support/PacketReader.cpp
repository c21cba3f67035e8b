/*
 * Cuts the bytes the server sent a client into single commands. ServerCommandLength tells the
 * length of the command at a position, from its id's fixed length or from the command's own bytes,
 * and SplitServerCommands steps from one command to the next by it. The two Take functions feed
 * the splitter, one from the transport's bytes, the other from the buffers still queued on the
 * client.
 */
#include "support/PacketReader.h"

#include "KaGame/GAME/SCmdLengths.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "support/ScriptedClient.h"

namespace katest
{
namespace
{

// The length of a chat command: the name and the text, each 0-terminated,
// from byte 10 on; 0 while a terminator is missing.
size_t sChatLength(const uint8_t* pData, size_t nAvailable)
{
    // With the bytes "A", 0, "hi", 0 from byte 10 on, the two passes stop at 12 and 15, and 15 is
    // the length.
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

// A length other than 0 may still be greater than nAvailable; the caller has to compare them.
size_t ServerCommandLength(const uint8_t* pData, size_t nAvailable)
{
    if (nAvailable == 0)
    {
        return 0;
    }
    const uint8_t bId = pData[0];
    if (SCmdFixedLength(bId) != 0)
    {
        return static_cast<size_t>(SCmdFixedLength(bId));
    }
    // The variable commands: where their length stands, how it counts, and
    // the header that a length below is too short for.
    auto fnField = [&](size_t nAt, size_t nBase, size_t nScale, size_t nHeader) -> size_t
    {
        if (nAt >= nAvailable)
        {
            return 0;
        }
        // For id 0x94 a count of 2 gives 6 + 3 * 2 = 12. With base 0 and scale 1 the byte itself
        // is the whole length.
        const size_t nLen = nBase + nScale * pData[nAt];
        return nLen >= nHeader ? nLen : 0;
    };
    auto fnWordField = [&](size_t nHeader) -> size_t
    {
        // Low byte first: the bytes 0x10 0x01 give 272.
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
        // A length of 0 would never move nPos on, so it has to end the loop as a failure.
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
        // A last digit with nothing after it is dropped.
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
        // The split stands to the left of &&, so the buffers after a failed one are still split.
        bValid = SplitServerCommands(ptBuffer->bData, ptBuffer->dwUsed, &vCommands) && bValid;
        // The commands hold copies of the bytes, so the buffer can be given back now.
        ClientSpareBuffer(ptClient, ptBuffer);
    }
    if (pbValid != nullptr)
    {
        *pbValid = bValid;
    }
    return vCommands;
}

} // namespace katest
