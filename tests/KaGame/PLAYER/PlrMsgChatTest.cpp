// Chat lines, whispers and overhead text sent by players, read back from the
// commands each client was sent; the broadcasts of the server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "KaCommon/Chat/Chat.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

using katest::ServerCommand;

// Builds chat messages as a client would send them, hands them to PlayerMsgDispatch and checks the
// answer, the speaker's unit and the commands queued for each client. ChatMessage lays out the
// bytes, Send delivers them, Taken empties a client's queue and keeps the commands of one id, and
// ReadChat splits such a command into its fields. Since taking empties the queue, a later take
// sees just what was sent in between, and two tests drain the queues after their setup for that
// reason. The last test calls the server's broadcast functions directly, without a speaking
// player.
constexpr uint8_t kChat = 0x26;
constexpr uint8_t kSystem = 0x5A;

// A chat line as its client reads it.
struct ChatLine
{
    // The tests below meet 1 for a line to everyone, 2 for a whisper heard, 6 for the echo to the
    // whisperer and 4 for a notice.
    uint8_t bKind;
    uint8_t bLanguage;
    uint8_t bLevel;
    std::string sName;
    std::string sText;
};

// The name starts at byte 10 and the text right after the name's terminator, so with "Bob" the
// text begins at 10 + 3 + 1 = 14. Both strings must be terminated within the command, since strlen
// looks for the zero without a limit. The strings are copied, so the result outlives the command.
ChatLine ReadChat(const ServerCommand& tCommand)
{
    const char* szName = reinterpret_cast<const char*>(tCommand.data()) + 10;
    const char* szText = szName + std::strlen(szName) + 1;
    return {tCommand[1], tCommand[2], tCommand[9], szName, szText};
}

// Message bytes of command 21 or 20: {cmd, 0, language, text, 0, name, 0}.
std::vector<uint8_t> ChatMessage(uint8_t bCmd, const std::string& sText, const std::string& sName)
{
    // Language 7 is the value the tests look for again in the sent line and in the overhead text.
    std::vector<uint8_t> vMessage = {bCmd, 0, 7};
    vMessage.insert(vMessage.end(), sText.begin(), sText.end());
    vMessage.push_back(0);
    // An empty name still adds its terminator, and that is how a line to everyone is told from a
    // whisper: "hello" to everyone takes 3 + 5 + 1 + 0 + 1 = 10 bytes.
    vMessage.insert(vMessage.end(), sName.begin(), sName.end());
    vMessage.push_back(0);
    return vMessage;
}

class PlrMsgChatTest : public katest::PlayerFixture
{
protected:
    // A player of a client in the game, of level 5.
    HUNIT Named(const char* szName, SCLIENT** pptClient = nullptr)
    {
        HUNIT hPlayer = PlayerInGame(szName, pptClient);
        // The level is set explicitly so that the level byte of a chat line has a known value to
        // be compared with.
        StatsSetUnitStat(hPlayer, STAT_LEVEL, 5, 0);
        return hPlayer;
    }
    int32_t Send(HUNIT hPlayer, const std::vector<uint8_t>& vMessage)
    {
        // The message lives in a buffer of exactly its size.
        return PlayerMsgDispatch(m_ptGame, hPlayer, vMessage.data(), static_cast<int32_t>(vMessage.size()));
    }
    // The commands of the id that the client was sent since the last call.
    static std::vector<ServerCommand> Taken(SCLIENT* ptClient, uint8_t bId)
    {
        bool bValid = false;
        std::vector<ServerCommand> vCommands;
        // The whole queue is emptied whatever the id asked for: commands of other ids are dropped
        // here and cannot be taken afterwards.
        for (ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient, &bValid))
        {
            if (tCommand[0] == bId)
            {
                vCommands.push_back(std::move(tCommand));
            }
        }
        // An ASSERT needs a function returning void, so a queue that does not parse is recorded as
        // a failure and the commands read so far are still returned.
        EXPECT_TRUE(bValid);
        return vCommands;
    }
};

TEST_F(PlrMsgChatTest, MalformedMessagesAreRefusedWithoutReadingPastThem)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Named("Speaker", &ptClient);
    // Puts nTextLength letters from byte 3 into a zeroed message, so 3 + nTextLength must not
    // exceed nSize. Any bytes left over serve as terminators: 261 letters in 264 bytes fill it to
    // the end and leave none, while 256 letters in 275 bytes are terminated and are refused for
    // their length.
    const auto sFilled = [](uint8_t bCmd, size_t nSize, size_t nTextLength)
    {
        std::vector<uint8_t> vMessage(nSize, 0);
        vMessage[0] = bCmd;
        std::memset(vMessage.data() + 3, 'a', nTextLength);
        return vMessage;
    };
    // The text "hi" ends properly at index 5, but the three letters of the name reach the last
    // byte without a zero.
    std::vector<uint8_t> vNameToEnd = {21, 0, 0, 'h', 'i', 0, 'B', 'o', 'b'};
    struct Case
    {
        const char* szWhat;
        std::vector<uint8_t> vMessage;
        int32_t nResult;
    };
    // In these rows 3 answers a message whose size is already out of bounds, and 2 one whose size
    // passes but whose text or name is unterminated, missing or too long. The overhead sizes 275
    // and 276 lie on either side of that limit.
    const Case tCases[] = {
        {"overhead of 3 bytes", sFilled(20, 3, 0), 3},
        {"overhead of 276 bytes", sFilled(20, 276, 0), 3},
        {"overhead of 264 bytes, 261 characters without terminator", sFilled(20, 264, 261), 2},
        {"overhead of 10 bytes without terminator", sFilled(20, 10, 7), 2},
        {"overhead of 275 bytes with 256 characters", sFilled(20, 275, 256), 2},
        {"chat of 4 bytes", sFilled(21, 4, 0), 3},
        {"chat whose text has no terminator", sFilled(21, 40, 37), 2},
        {"chat of 300 bytes with 256 characters", sFilled(21, 300, 256), 2},
        {"chat whose name runs to the end", vNameToEnd, 2},
        {"chat with no room for the name", {21, 0, 0, 'h', 'i', 0}, 2},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        EXPECT_EQ(Send(hPlayer, tCase.vMessage), tCase.nResult);
    }
    // A refused message must leave no trace: no overhead text on the unit, and no line even to the
    // speaker.
    EXPECT_EQ(hPlayer->ptOverheadMsg, nullptr);
    EXPECT_TRUE(Taken(ptClient, kChat).empty());
}

TEST_F(PlrMsgChatTest, LineToEveryoneSkipsWhoSquelchedAndWhomTheSenderRefuses)
{
    SCLIENT* ptA = nullptr;
    SCLIENT* ptB = nullptr;
    SCLIENT* ptC = nullptr;
    SCLIENT* ptD = nullptr;
    HUNIT hA = Named("Alice", &ptA);
    HUNIT hB = Named("Bob", &ptB);
    HUNIT hC = Named("Carol", &ptC);
    HUNIT hD = Named("Dave", &ptD);
    // Carol squelched Alice; Alice refuses Dave.
    PlayerListEnsureRelation(m_ptGame, hC, hA);
    // A relation has a direction, the first unit being the one that holds it. Carol as listener
    // holds SWITCH3 against Alice, while Alice as speaker holds SWITCH2 against Dave, so the two
    // lines are blocked from opposite ends.
    PlayerListSetRelationFlag(m_ptGame, hC, hA, RELATIONFLAG_SWITCH3, 1);
    PlayerListEnsureRelation(m_ptGame, hA, hD);
    PlayerListSetRelationFlag(m_ptGame, hA, hD, RELATIONFLAG_SWITCH2, 1);
    for (SCLIENT* ptClient : {ptA, ptB, ptC, ptD})
    {
        Taken(ptClient, kChat);
    }
    (void)hB;

    EXPECT_EQ(Send(hA, ChatMessage(21, "hello", "")), 0);
    // Alice is in this list because a speaker receives her own line to everyone.
    for (SCLIENT* ptClient : {ptA, ptB})
    {
        const std::vector<ServerCommand> vLines = Taken(ptClient, kChat);
        ASSERT_EQ(vLines.size(), 1U);
        const ChatLine tLine = ReadChat(vLines[0]);
        EXPECT_EQ(tLine.bKind, 1);
        EXPECT_EQ(tLine.bLanguage, 7);
        EXPECT_EQ(tLine.bLevel, 5);
        EXPECT_EQ(tLine.sName, "Alice");
        EXPECT_EQ(tLine.sText, "hello");
    }
    EXPECT_TRUE(Taken(ptC, kChat).empty());
    EXPECT_TRUE(Taken(ptD, kChat).empty());
}

TEST_F(PlrMsgChatTest, WhisperAnswersNotFoundRefusedOrEcho)
{
    SCLIENT* ptA = nullptr;
    SCLIENT* ptB = nullptr;
    SCLIENT* ptC = nullptr;
    HUNIT hA = Named("Alice", &ptA);
    Named("Bob", &ptB);
    HUNIT hC = Named("Carol", &ptC);
    PlayerListEnsureRelation(m_ptGame, hC, hA);
    PlayerListSetRelationFlag(m_ptGame, hC, hA, RELATIONFLAG_SWITCH3, 1);
    for (SCLIENT* ptClient : {ptA, ptB, ptC})
    {
        // Alice's queue is checked below for exactly one command of any id, so whatever the setup
        // queued has to go first.
        Taken(ptClient, kChat);
    }

    struct Case
    {
        const char* szTarget;
        uint8_t bEvent; // 0: the echo
    };
    const Case tCases[] = {{"Nobody", 4}, {"Carol", 13}, {"Bob", 0}};
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szTarget);
        // The dispatcher answers 0 even when the whisper is not delivered; the speaker learns the
        // outcome from the command sent back.
        EXPECT_EQ(Send(hA, ChatMessage(21, "psst", tCase.szTarget)), 0);
        // Taken is not used here because the reply may be of either id, and because a second
        // command of another id should fail the count.
        const std::vector<ServerCommand> vSent = katest::TakeQueuedCommands(ptA);
        ASSERT_EQ(vSent.size(), 1U);
        if (tCase.bEvent != 0)
        {
            ASSERT_EQ(vSent[0][0], kSystem);
            EXPECT_EQ(vSent[0][1], tCase.bEvent);
            EXPECT_STREQ(reinterpret_cast<const char*>(vSent[0].data()) + 8, tCase.szTarget);
            continue;
        }
        ASSERT_EQ(vSent[0][0], kChat);
        const ChatLine tEcho = ReadChat(vSent[0]);
        // The echo names the listener and has kind 6, while Bob's own copy has kind 2 and names
        // the speaker.
        EXPECT_EQ(tEcho.bKind, 6);
        EXPECT_EQ(tEcho.sName, "Bob");
        EXPECT_EQ(tEcho.sText, "psst");
        const std::vector<ServerCommand> vHeard = Taken(ptB, kChat);
        ASSERT_EQ(vHeard.size(), 1U);
        EXPECT_EQ(ReadChat(vHeard[0]).bKind, 2);
        EXPECT_EQ(ReadChat(vHeard[0]).sName, "Alice");
    }
    EXPECT_TRUE(Taken(ptC, kChat).empty());
}

TEST_F(PlrMsgChatTest, TwoTradingPlayersHearOnlyEachOther)
{
    SCLIENT* ptA = nullptr;
    SCLIENT* ptB = nullptr;
    SCLIENT* ptC = nullptr;
    HUNIT hA = Named("Alice", &ptA);
    HUNIT hB = Named("Bob", &ptB);
    HUNIT hC = Named("Carol", &ptC);
    // Each player is set to interact with the other, so the pair holds from both sides.
    SUnitSetInteract(hA, UNIT_PLAYER, UnitGetId(hB));
    SUnitSetInteract(hB, UNIT_PLAYER, UnitGetId(hA));

    EXPECT_EQ(Send(hA, ChatMessage(21, "deal?", "")), 0);
    EXPECT_EQ(Send(hC, ChatMessage(21, "hey", "")), 0);
    // The one line is Alice's; Carol's did not reach Bob. Alice gets neither Carol's line nor a
    // copy of her own, unlike a speaker who is not trading.
    ASSERT_EQ(Taken(ptB, kChat).size(), 1U);
    EXPECT_TRUE(Taken(ptA, kChat).empty());
    const std::vector<ServerCommand> vHeard = Taken(ptC, kChat);
    ASSERT_EQ(vHeard.size(), 1U);
    EXPECT_EQ(ReadChat(vHeard[0]).sName, "Carol");
}

TEST_F(PlrMsgChatTest, ASecondOverheadTextReplacesTheFirstWithItsOwnExpiry)
{
    HUNIT hPlayer = Named("Speaker");
    m_ptGame->dwFrame = 100;
    EXPECT_EQ(Send(hPlayer, ChatMessage(20, "first words", "")), 0);
    m_ptGame->dwFrame = 110;
    EXPECT_EQ(Send(hPlayer, ChatMessage(20, "hi", "")), 0);
    SCHATMSG* ptOverhead = hPlayer->ptOverheadMsg;
    ASSERT_NE(ptOverhead, nullptr);
    EXPECT_STREQ(ptOverhead->szText, "hi");
    EXPECT_EQ(ChatGetLanguage(ptOverhead), 7);
    // The expiry is the frame of the message plus 125, plus 8 for each character: 110 + 125 + 16 =
    // 251. By the same sum the first text would last until 100 + 125 + 88 = 313, so a leftover
    // expiry would show.
    const int32_t nExpire = 110 + 125 + 8 * 2;
    EXPECT_EQ(ChatGetExpireTime(ptOverhead), nExpire);
    EXPECT_NE(hPlayer->dwFlags & 0x100, 0U);
    // The list must hold one event: the event of the first text is gone, not merely joined by a
    // second.
    EXPECT_EQ(Events(hPlayer, {PLAYER_EVENT_OVERHEAD}),
              (std::vector<katest::UnitEvent>{{PLAYER_EVENT_OVERHEAD, nExpire, 0, 0}}));
}

TEST_F(PlrMsgChatTest, BroadcastsReachEveryClientInTheGame)
{
    SCLIENT* ptA = nullptr;
    SCLIENT* ptB = nullptr;
    Named("Alice", &ptA);
    Named("Bob", &ptB);
    char szText[256] = {};
    // 255 letters leave the last byte of the buffer as the terminator, the longest text it can
    // hold.
    std::memset(szText, 'q', 255);
    PlayerMsgBroadcastText(m_ptGame, szText, 9);
    PlayerMsgBroadcastNotice(m_ptGame, "closing soon", 1);
    for (SCLIENT* ptClient : {ptA, ptB})
    {
        const std::vector<ServerCommand> vLines = Taken(ptClient, kChat);
        ASSERT_EQ(vLines.size(), 2U);
        EXPECT_EQ(ReadChat(vLines[0]).bKind, 1);
        EXPECT_EQ(vLines[0][8], 9);
        EXPECT_EQ(ReadChat(vLines[0]).sText, std::string(255, 'q'));
        EXPECT_EQ(ReadChat(vLines[1]).bKind, 4);
        EXPECT_EQ(vLines[1][3], 0);
        EXPECT_EQ(ReadChat(vLines[1]).sText, "closing soon");
    }

    uint8_t bEvent[40] = {kSystem, 2};
    // Bytes 8 to 23 are filled, leaving no terminator among these 16. Byte 24 is zero, so the
    // event is refused only if the search for the end stops at byte 23.
    std::memset(bEvent + 8, 'n', 16);
    PlayerMsgSendEventToAll(m_ptGame, bEvent);
    EXPECT_TRUE(Taken(ptA, kSystem).empty());
    bEvent[23] = 0;
    PlayerMsgSendEventToAll(m_ptGame, bEvent);
    EXPECT_EQ(Taken(ptA, kSystem).size(), 1U);
    // Bob's queue was not taken after the refused event, so a count of 1 also shows that the
    // refused one never reached him.
    EXPECT_EQ(Taken(ptB, kSystem).size(), 1U);
}

} // namespace
