// Reading and writing the frames of the TCP transport.
#include "Platform/KaNet/KaNetFrame.h"

namespace
{

// The range check against this count lets the TCP side use a parsed channel as an index into its
// receive queues.
constexpr int KANET_CHANNEL_COUNT = 3;

} // namespace

// Only a Whole result writes *ptFrame and *pnUsed. The bytes 06 00 01 and five more give
// nFollowing 6, nLength 5 and *pnUsed 8; the message is not copied, so it lives as long as the
// caller's buffer.
KaNetFrameResult KaNetParseFrame(const uint8_t* pbData, size_t nSize, int nMaxMessage, SKANETFRAME* ptFrame,
                                 size_t* pnUsed)
{
    if (nSize < 2)
    {
        return KaNetFrameResult::Incomplete;
    }
    const size_t nFollowing = static_cast<size_t>(pbData[0]) | (static_cast<size_t>(pbData[1]) << 8);
    if (nFollowing == 0)
    {
        return KaNetFrameResult::ZeroLength;
    }
    if (nFollowing == 1)
    {
        return KaNetFrameResult::Empty;
    }
    // nFollowing is at least 2 here, so taking off the channel byte cannot wrap.
    if (nFollowing - 1 > static_cast<size_t>(nMaxMessage))
    {
        return KaNetFrameResult::TooLong;
    }
    if (nSize < KANET_FRAME_HEAD)
    {
        return KaNetFrameResult::Incomplete;
    }
    if (pbData[2] >= KANET_CHANNEL_COUNT)
    {
        return KaNetFrameResult::BadChannel;
    }
    // Compared by subtraction; nSize is at least 3 by now, so it cannot wrap either.
    if (nSize - 2 < nFollowing)
    {
        return KaNetFrameResult::Incomplete;
    }
    ptFrame->nChannel = pbData[2];
    ptFrame->pbMessage = pbData + KANET_FRAME_HEAD;
    ptFrame->nLength = static_cast<int>(nFollowing - 1);
    *pnUsed = nFollowing + 2;
    return KaNetFrameResult::Whole;
}

void KaNetWriteFrameHead(uint8_t* pbHead, int nChannel, int nLength)
{
    // The length counts the channel byte as well: 512 message bytes give 513, written as 01 then
    // 02.
    const auto nFollowing = static_cast<unsigned>(nLength + 1);
    pbHead[0] = static_cast<uint8_t>(nFollowing & 0xFF);
    pbHead[1] = static_cast<uint8_t>(nFollowing >> 8);
    pbHead[2] = static_cast<uint8_t>(nChannel);
}

const char* KaNetFrameResultText(KaNetFrameResult eResult)
{
    switch (eResult)
    {
    case KaNetFrameResult::Whole:
        return "whole frame";
    case KaNetFrameResult::Incomplete:
        return "incomplete frame";
    case KaNetFrameResult::ZeroLength:
        return "frame length 0";
    case KaNetFrameResult::Empty:
        return "frame without a message";
    case KaNetFrameResult::TooLong:
        return "frame length above the limit";
    case KaNetFrameResult::BadChannel:
        return "unknown channel";
    }
    return "bad frame";
}
