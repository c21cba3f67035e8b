// The name hash and the word stored without zero bytes.
#include <gtest/gtest.h>

#include "Platform/Palu/Palu.h"

namespace
{

TEST(PaluString, NamesThatCompareEqualHashEqual)
{
    EXPECT_EQ(PaluHashString("Hero"), PaluHashString("hERO"));
    // Only the first 16 characters count, as in the name comparison.
    EXPECT_EQ(PaluHashString("abcdefghijklmnopX"), PaluHashString("abcdefghijklmnopY"));
    EXPECT_EQ(PaluHashString(""), PaluHashString(nullptr));
}

TEST(PaluString, EncodedWordsHaveNoZeroByteAndReadBack)
{
    for (const uint16_t wValue : {0, 1, 10, 0x7F, 0x80, 0x1F08, 0x3FFF})
    {
        uint8_t bBytes[2] = {};
        PaluEncodeWord(wValue, bBytes);
        EXPECT_NE(bBytes[0], 0) << wValue;
        EXPECT_NE(bBytes[1], 0) << wValue;
        EXPECT_EQ(PaluDecodeWord(bBytes), wValue) << wValue;
    }
}

} // namespace
