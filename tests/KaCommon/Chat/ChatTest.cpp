// Overhead chat messages: kept text, duration and expiry, and the fields.
#include <gtest/gtest.h>

#include <string>

#include "KaCommon/Chat/Chat.h"
#include "Platform/KaLang/KaLang.h"
#include "support/PoolLeak.h"

namespace
{

// Allocates chat messages from a test pool, reads them back through the accessors and frees them.
// The pool's count then shows whether a message or its text was left behind.
class ChatTest : public ::testing::Test
{
protected:
    katest::TestPool m_tPool{"chat test"};
    // Must stay below m_tPool: members are initialised in the order they are declared, and this
    // one reads the pool.
    HPALUPOOL m_hPool = m_tPool.Get();
};

TEST_F(ChatTest, TextIsKeptAndTimedByItsLength)
{
    struct SCASE
    {
        size_t nLength;
        size_t nKept;
        int32_t nDuration;
    };
    // The time is 125 plus 8 for each character: 20 characters give 285. It stops growing at 254
    // characters with 2157, while the text itself is kept up to 255.
    const SCASE atCases[] = {
        {1, 1, 133}, {20, 20, 285}, {254, 254, 2157}, {255, 255, 2157}, {300, 255, 2157},
    };
    for (const SCASE& tCase : atCases)
    {
        const std::string sText(tCase.nLength, 'a');
        SCHATMSG* ptMsg = ChatAllocMessage(m_hPool, sText.c_str(), 1000);
        ASSERT_NE(nullptr, ptMsg);
        char szCopy[CHAT_TEXT_SIZE];
        ChatCopyText(ptMsg, szCopy);
        EXPECT_EQ(std::string(tCase.nKept, 'a'), szCopy) << tCase.nLength;
        EXPECT_EQ(tCase.nDuration, ChatGetDuration(ptMsg)) << tCase.nLength;
        EXPECT_EQ(1000 + tCase.nDuration, ChatGetExpireTime(ptMsg));
        ChatFreeMessage(m_hPool, ptMsg);
    }
    EXPECT_TRUE(m_tPool.Holds(0));
}

TEST_F(ChatTest, AnEmptyTextGivesNoMessage)
{
    EXPECT_EQ(nullptr, ChatAllocMessage(m_hPool, "", 5));
    EXPECT_EQ(nullptr, ChatAllocMessage(m_hPool, nullptr, 5));
    EXPECT_TRUE(m_tPool.Holds(0));
    // Freeing null has to be accepted, since an empty text gives no message to free.
    ChatFreeMessage(m_hPool, nullptr);
}

TEST_F(ChatTest, ParamAndLanguageStartAsTheRulesSay)
{
    SCHATMSG* ptMsg = ChatAllocMessage(m_hPool, "hi", 0);
    EXPECT_EQ(0u, ChatGetParam(ptMsg));
    // A new message takes the language current at that moment; setting another one later changes
    // only the message.
    EXPECT_EQ(KaLangGetLanguage(), ChatGetLanguage(ptMsg));
    ChatSetParam(ptMsg, 77);
    ChatSetLanguage(ptMsg, 3);
    EXPECT_EQ(77u, ChatGetParam(ptMsg));
    EXPECT_EQ(3, ChatGetLanguage(ptMsg));
    ChatFreeMessage(m_hPool, ptMsg);
}

} // namespace
