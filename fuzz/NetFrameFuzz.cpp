// The frame parser of the TCP transport on arbitrary bytes. The first byte
// picks who sent them (bit 0: the server, else a client) and where the bytes
// are cut in two reads (the rest of the byte). Parsing all at once and
// parsing the two reads through a carried-over partial frame, as the network
// thread does, must give the same frames and stop at the same place; a
// message never lies outside the bytes nor passes the limit, and a partial
// frame always fits the carry-over buffer of one largest frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/KaNet/KaNetFrame.h"

namespace
{

struct SPARSED
{
    std::vector<std::vector<uint8_t>> vFrames;
    KaNetFrameResult eEnd = KaNetFrameResult::Incomplete;
};

void sCheck(bool bHolds)
{
    if (!bHolds)
    {
        std::abort();
    }
}

// Parses what the buffer holds; answers the bytes used.
size_t sParse(const uint8_t* pbData, size_t nSize, int nMax, SPARSED* ptParsed)
{
    size_t nAt = 0;
    for (;;)
    {
        SKANETFRAME tFrame{};
        size_t nUsed = 0;
        const KaNetFrameResult eResult = KaNetParseFrame(pbData + nAt, nSize - nAt, nMax, &tFrame, &nUsed);
        if (eResult != KaNetFrameResult::Whole)
        {
            ptParsed->eEnd = eResult;
            return nAt;
        }
        sCheck(tFrame.nLength >= 1 && tFrame.nLength <= nMax);
        sCheck(tFrame.nChannel >= 0 && tFrame.nChannel <= 2);
        sCheck(nUsed == KANET_FRAME_HEAD + static_cast<size_t>(tFrame.nLength) && nUsed <= nSize - nAt);
        sCheck(tFrame.pbMessage == pbData + nAt + KANET_FRAME_HEAD);
        std::vector<uint8_t> vFrame(tFrame.pbMessage, tFrame.pbMessage + tFrame.nLength);
        vFrame.push_back(static_cast<uint8_t>(tFrame.nChannel));
        ptParsed->vFrames.push_back(std::move(vFrame));
        nAt += nUsed;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
    {
        return 0;
    }
    const bool bFromServer = (pData[0] & 1) != 0;
    const int nMax = bFromServer ? KANET_MAX_SERVER_MESSAGE : KANET_MAX_CLIENT_MESSAGE;
    const size_t nMaxFrame = bFromServer ? KANET_MAX_SERVER_FRAME : KANET_MAX_CLIENT_FRAME;
    const uint8_t* pbBytes = pData + 1;
    const size_t nBytes = nSize - 1;

    SPARSED tWhole;
    const size_t nWholeUsed = sParse(pbBytes, nBytes, nMax, &tWhole);
    if (tWhole.eEnd == KaNetFrameResult::Incomplete)
    {
        sCheck(nBytes - nWholeUsed < nMaxFrame);
    }

    // Two reads with a carry-over buffer of one largest frame between them.
    const size_t nCut = nBytes == 0 ? 0 : (pData[0] >> 1) % (nBytes + 1);
    SPARSED tSplit;
    const size_t nFirstUsed = sParse(pbBytes, nCut, nMax, &tSplit);
    if (tSplit.eEnd == KaNetFrameResult::Incomplete)
    {
        const size_t nCarried = nCut - nFirstUsed;
        sCheck(nCarried < nMaxFrame);
        std::vector<uint8_t> vSecond(pbBytes + nFirstUsed, pbBytes + nFirstUsed + nCarried);
        vSecond.insert(vSecond.end(), pbBytes + nCut, pbBytes + nBytes);
        sParse(vSecond.data(), vSecond.size(), nMax, &tSplit);
    }
    sCheck(tSplit.eEnd == tWhole.eEnd);
    sCheck(tSplit.vFrames == tWhole.vFrames);
    return 0;
}
