// Frames of the TCP transport: the head written and read back, and every
// kind of bad head told as soon as its bytes show it.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/KaNet/KaNetFrame.h"

namespace
{

TEST(NetFrameTest, WrittenHeadsReadBackAtEveryLength)
{
    // The length field also counts the channel byte, so a message of 255 bytes is stored as 256
    // and already needs the second length byte.
    for (const int nLength : {1, 2, 255, 256, KANET_MAX_CLIENT_MESSAGE})
    {
        std::vector<uint8_t> vBytes(KANET_FRAME_HEAD + static_cast<size_t>(nLength), 0x5A);
        KaNetWriteFrameHead(vBytes.data(), 2, nLength);
        SKANETFRAME tFrame{};
        size_t nUsed = 0;
        // One byte short is incomplete; whole, it is read with nothing else taken.
        EXPECT_EQ(
            KaNetParseFrame(vBytes.data(), vBytes.size() - 1, KANET_MAX_CLIENT_MESSAGE, &tFrame, &nUsed),
            KaNetFrameResult::Incomplete);
        // This byte stands for the start of a following frame; nUsed must stop before it. Adding
        // it may move the buffer, so its address is taken anew for the second parse.
        vBytes.push_back(0x77);
        ASSERT_EQ(KaNetParseFrame(vBytes.data(), vBytes.size(), KANET_MAX_CLIENT_MESSAGE, &tFrame, &nUsed),
                  KaNetFrameResult::Whole);
        EXPECT_EQ(tFrame.nChannel, 2);
        EXPECT_EQ(tFrame.nLength, nLength);
        // The message is not copied: the pointer leads into the caller's buffer and is good only
        // while that stays in place.
        EXPECT_EQ(tFrame.pbMessage, vBytes.data() + KANET_FRAME_HEAD);
        EXPECT_EQ(nUsed, vBytes.size() - 1);
    }
}

TEST(NetFrameTest, BadHeadsAreToldFromTheFirstBytesThatShowThem)
{
    struct SCASE
    {
        const char* szName;
        std::vector<uint8_t> vBytes;
        int nMax;
        KaNetFrameResult eResult;
    };
    // The head is two length bytes, low byte first, then the channel. FE 01 is 0x01FE = 510, a
    // channel byte and 509 message bytes, one over the limit of 508. Length errors show after two
    // bytes and a bad channel after three, before the message has come.
    const SCASE tCases[] = {
        {"nothing", {}, 508, KaNetFrameResult::Incomplete},
        {"one length byte", {0x05}, 508, KaNetFrameResult::Incomplete},
        {"length 0", {0x00, 0x00}, 508, KaNetFrameResult::ZeroLength},
        {"channel byte only", {0x01, 0x00, 0x01}, 508, KaNetFrameResult::Empty},
        {"509 bytes from a client", {0xFE, 0x01}, 508, KaNetFrameResult::TooLong},
        {"513 bytes from the server", {0x01, 0x02, 0x01}, 512, KaNetFrameResult::Whole},
        {"514 bytes from the server", {0x02, 0x02}, 512, KaNetFrameResult::TooLong},
        {"largest length", {0xFF, 0xFF}, 512, KaNetFrameResult::TooLong},
        {"channel 3", {0x02, 0x00, 0x03}, 508, KaNetFrameResult::BadChannel},
        {"channel 255 before the message", {0x02, 0x00, 0xFF}, 508, KaNetFrameResult::BadChannel},
        {"length without its channel", {0x02, 0x00}, 508, KaNetFrameResult::Incomplete},
    };
    for (const SCASE& tCase : tCases)
    {
        std::vector<uint8_t> vBytes = tCase.vBytes;
        if (tCase.eResult == KaNetFrameResult::Whole)
        {
            // This case lists only its head; 2 length bytes plus the 513 they announce make 515.
            vBytes.resize(515, 0);
        }
        SKANETFRAME tFrame{};
        size_t nUsed = 0;
        EXPECT_EQ(KaNetParseFrame(vBytes.data(), vBytes.size(), tCase.nMax, &tFrame, &nUsed), tCase.eResult)
            << tCase.szName;
    }
}

} // namespace
