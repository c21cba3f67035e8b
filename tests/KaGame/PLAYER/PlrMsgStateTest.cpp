// Commands that change the player's own state, sent through the command
// chart as a client sends them; and warping a player to a level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "PlayerFixture.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/PlayerList.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/ItemUnits.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrMsgStateTestLocal
{

namespace
{

// SKILL_NEEDLE_DRAW: a skill of class 0 without a prerequisite

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> tBytes)
{
    // Lets a test spell out a message byte by byte, command number first. The number of bytes
    // listed becomes the length that Send passes on.
    return tBytes;
}

// {cmd, then the 32-bit values little-endian}.
std::vector<uint8_t> Dwords(uint8_t bCmd, std::initializer_list<uint32_t> tValues)
{
    std::vector<uint8_t> vMessage = {bCmd};
    for (const uint32_t dwValue : tValues)
    {
        // The lowest byte goes first: 501 is 0x1F5 and is appended as F5 01 00 00. A command with
        // two values is thus 9 bytes long.
        for (int i = 0; i < 4; ++i)
        {
            vMessage.push_back(static_cast<uint8_t>(dwValue >> (8 * i)));
        }
    }
    return vMessage;
}

// Messages go through PlayerMsgDispatch for a player whose client is in the game. The returned
// number is checked together with the unit's state and, where it matters, with what the client was
// sent.
class PlrMsgStateTest : public katest::PlayerFixture
{
protected:
    void SetUp() override
    {
        m_hPlayer = PlayerWithClient(&m_ptClient);
        // Set by hand, since the fixture does not take the client through the steps of joining.
        ClientSetState(m_ptClient, CLIENTSTATE_INGAME);
    }
    // Sends for the fixture's own player unless another one is given.
    int32_t Send(const std::vector<uint8_t>& vMessage, HUNIT hPlayer = nullptr)
    {
        return PlayerMsgDispatch(m_ptGame, hPlayer != nullptr ? hPlayer : m_hPlayer, vMessage.data(),
                                 static_cast<int32_t>(vMessage.size()));
    }
    // A skill of the table the player does not have (never skill 5, which is
    // never selected).
    uint32_t MissingSkill() const
    {
        // The answer depends on what the player has at the time of the call. Once skill 6 has been
        // added, the next call moves on to a higher number.
        uint32_t dwSkill = 6;
        while (SkillsGetSkillById(m_hPlayer, static_cast<int32_t>(dwSkill)) != nullptr)
        {
            ++dwSkill;
        }
        return dwSkill;
    }
    HUNIT m_hPlayer = nullptr;
    SCLIENT* m_ptClient = nullptr;
};

// The count byte holds one less than the number of points asked for, so 0 asks for one point.
TEST_F(PlrMsgStateTest, StatPointsAreSpentUntilNoneIsLeft)
{
    StatsSetUnitStat(m_hPlayer, STAT_UNSPENT_STAT_POINTS, 3, 0);
    const int32_t nStrength = StatsGetUnitBaseStat(m_hPlayer, STAT_STRENGTH, 0);
    // Stat 0, count byte 3: four points asked for, three there.
    EXPECT_EQ(Send(Bytes({58, 0x00, 0x03})), 2);
    // The command answers 2 because the points ran out, but the three it could pay for were still
    // spent.
    EXPECT_EQ(StatsGetUnitBaseStat(m_hPlayer, STAT_STRENGTH, 0), nStrength + 3);
    EXPECT_EQ(StatsGetUnitBaseStat(m_hPlayer, STAT_UNSPENT_STAT_POINTS, 0), 0);
    StatsSetUnitStat(m_hPlayer, STAT_UNSPENT_STAT_POINTS, 3, 0);
    // Stat 16 and count byte 100 are both refused with 3 before anything is spent, which the
    // unchanged 3 points confirm.
    EXPECT_EQ(Send(Bytes({58, 16, 0})), 3);
    EXPECT_EQ(Send(Bytes({58, 0, 100})), 3);
    EXPECT_EQ(StatsGetUnitBaseStat(m_hPlayer, STAT_UNSPENT_STAT_POINTS, 0), 3);
    // Count byte 1 spends two points. The result of exactly 2 also shows that this player's base
    // dexterity started at 0.
    EXPECT_EQ(Send(Bytes({58, 2, 1})), 0);
    EXPECT_EQ(StatsGetUnitBaseStat(m_hPlayer, STAT_DEXTERITY, 0), 2);
}

TEST_F(PlrMsgStateTest, SkillPointsOutsideTheTableOrTheClassAreRefused)
{
    SentIds(m_ptClient);
    // Skill 0xFFFF lies outside the table. The client is still sent 0x21, so that it hears the
    // refusal.
    EXPECT_EQ(Send(Bytes({59, 0xFF, 0xFF})), 2);
    EXPECT_EQ(SentIds(m_ptClient), std::vector<uint8_t>{0x21});
    // Ample level and points, so that the refusals below can only come from the skill itself.
    StatsSetUnitStat(m_hPlayer, STAT_LEVEL, 50, 0);
    StatsSetUnitStat(m_hPlayer, STAT_UNSPENT_SKILL_POINTS, 3, 0);
    // A skill of no class, one of another class (97 belongs to class 3) and
    // one whose prerequisite (6) the player lacks are malformed; at `maxlvl`
    // the client hears the refusal. No point is taken.
    constexpr int32_t kMaxLevel = 20;
    // Each case gives the skill, the expected answer and the message ids the client should
    // receive.
    const struct
    {
        int32_t nSkill;
        int32_t nAnswer;
        std::vector<uint8_t> vSent;
    } tCases[] = {{1, 3, {}}, {97, 3, {}}, {SKILL_NEEDLE_DRAW + 1, 3, {}}, {SKILL_NEEDLE_DRAW, 2, {0x21}}};
    for (const auto& tCase : tCases)
    {
        // The skill is at its maximum only for the last case. In the others it is at 0, which
        // leaves the skill after it without its prerequisite.
        SkillsSetLevel(m_hPlayer, SKILL_NEEDLE_DRAW, tCase.nSkill == SKILL_NEEDLE_DRAW ? kMaxLevel : 0, 1,
                       __FILE__, __LINE__);
        EXPECT_EQ(Send(Bytes({59, static_cast<uint8_t>(tCase.nSkill), 0})), tCase.nAnswer) << tCase.nSkill;
        EXPECT_EQ(SentIds(m_ptClient), tCase.vSent) << tCase.nSkill;
        // Checked after each case, so a refusal that still took a point would be noticed at once.
        EXPECT_EQ(StatsGetUnitBaseStat(m_hPlayer, STAT_UNSPENT_SKILL_POINTS, 0), 3) << tCase.nSkill;
    }
    // A skill of another class that an item grants is created all the same.
    SkillsGiveSkill(m_hPlayer, 97, 2, 0);
    // The grant does not pass through the class check that refused a point for skill 97 above.
    HSKILL hGiven = SkillsGetSkillById(m_hPlayer, 97);
    ASSERT_NE(hGiven, nullptr);
    EXPECT_EQ(SkillsGetLevel(m_hPlayer, hGiven, 0), 2);
}

TEST_F(PlrMsgStateTest, ASkillPointRaisesAClassSkillAndTellsTheClient)
{
    StatsSetUnitStat(m_hPlayer, STAT_LEVEL, 50, 0);
    StatsSetUnitStat(m_hPlayer, STAT_UNSPENT_SKILL_POINTS, 1, 0);
    SentIds(m_ptClient);
    // A skill the player does not have yet is created by its first point, which is why it is
    // looked up only afterwards.
    EXPECT_EQ(Send(Bytes({59, SKILL_NEEDLE_DRAW, 0})), 0);
    HSKILL hSkill = SkillsGetSkillById(m_hPlayer, SKILL_NEEDLE_DRAW);
    ASSERT_NE(hSkill, nullptr);
    EXPECT_EQ(SkillsGetLevel(m_hPlayer, hSkill, 0), 1);
    EXPECT_EQ(StatsGetUnitBaseStat(m_hPlayer, STAT_UNSPENT_SKILL_POINTS, 0), 0);
    EXPECT_EQ(SentIds(m_ptClient), std::vector<uint8_t>{0x21});
    // No point left: refused, the level kept.
    EXPECT_EQ(Send(Bytes({59, SKILL_NEEDLE_DRAW, 0})), 2);
    // Having no points left is refused silently, unlike the refusal at the maximum level, which
    // sends 0x21.
    EXPECT_TRUE(SentIds(m_ptClient).empty());
    EXPECT_EQ(SkillsGetLevel(m_hPlayer, hSkill, 0), 1);
}

TEST_F(PlrMsgStateTest, SelectingASkillSetsTheSideAndStoresIt)
{
    // Fixed before the skill is added, because MissingSkill would return a different number
    // afterwards.
    const auto kSkill = static_cast<int32_t>(MissingSkill());
    HSKILL hSkill = SkillsAddSkill(m_hPlayer, kSkill);
    ASSERT_NE(hSkill, nullptr);
    SkillsSetLevel(m_hPlayer, kSkill, 1, 0, __FILE__, __LINE__);
    SentIds(m_ptClient);
    // The top bit of the skill value selects the left hand: skill 6 is sent as 0x80000006. The
    // second value, 0xFFFFFFFF, says that the skill is the player's own and not an item's.
    EXPECT_EQ(Send(Dwords(60, {0x80000000 | static_cast<uint32_t>(kSkill), 0xFFFFFFFF})), 0);
    EXPECT_EQ(SkillsGetType(UnitGetLeftSkill(m_hPlayer), __FILE__, __LINE__), kSkill);
    bool bValid = false;
    const std::vector<katest::ServerCommand> vSent = katest::TakeQueuedCommands(m_ptClient, &bValid);
    ASSERT_EQ(vSent.size(), 1U);
    // 0x23: unit type, id, hand 1 (left), skill, owner item id (-1: own).
    const uint32_t dwId = UnitGetId(m_hPlayer);
    // 13 bytes with the numbers low byte first: command, type, four of id, hand, two of skill and
    // four of owner.
    const katest::ServerCommand vSelect = {0x23,
                                           0,
                                           static_cast<uint8_t>(dwId),
                                           static_cast<uint8_t>(dwId >> 8),
                                           static_cast<uint8_t>(dwId >> 16),
                                           static_cast<uint8_t>(dwId >> 24),
                                           1,
                                           static_cast<uint8_t>(kSkill),
                                           static_cast<uint8_t>(kSkill >> 8),
                                           0xFF,
                                           0xFF,
                                           0xFF,
                                           0xFF};
    EXPECT_EQ(vSent[0], vSelect);
    // Starts at -1, which is no skill, so a getter that wrote nothing would fail the comparison.
    int32_t nStored = -1;
    uint32_t dwOwner = 0;
    UnitGetStoredLeftSkill(m_hPlayer, &nStored, &dwOwner);
    EXPECT_EQ(nStored, kSkill);
    // A skill the player lacks, one of another owner, one outside the table.
    EXPECT_EQ(Send(Dwords(60, {0x80000000 | MissingSkill(), 0xFFFFFFFF})), 3);
    // The player has this skill, but not from an owner with id 5, so the pair does not match.
    EXPECT_EQ(Send(Dwords(60, {static_cast<uint32_t>(kSkill), 5})), 3);
    // The highest skill number that leaves the hand bit clear.
    EXPECT_EQ(Send(Dwords(60, {0x7FFFFFFF, 0xFFFFFFFF})), 3);
}

TEST_F(PlrMsgStateTest, OnlyEventCodes25To32AreQueued)
{
    // 24 and 33 lie just outside the range on either side. They answer 0 like an accepted code, so
    // only the unit flag shows that they were ignored.
    for (const uint8_t bCode : {24, 33})
    {
        EXPECT_EQ(Send(Bytes({63, bCode, 0})), 0);
        EXPECT_EQ(m_hPlayer->dwFlags & UNITFLAG_EVENTCODE, 0U);
    }
    EXPECT_EQ(Send(Bytes({63, 25, 0})), 0);
    EXPECT_NE(m_hPlayer->dwFlags & UNITFLAG_EVENTCODE, 0U);
    // 32 is within the range: a code outside it would have answered 0 here, not 1.
    EXPECT_EQ(Send(Bytes({63, 32, 0})), 1) << "one code waits already";
}

TEST_F(PlrMsgStateTest, RevivalDisconnectsALeavingClientOrRestoresThePlayer)
{
    // The mode is set directly, so the player counts as dead without going through a death.
    m_hPlayer->nMode = PMODE_DEAD;
    // 50 << 8 is 12800, which is 50 points of life in 1/256 units.
    StatsSetUnitStat(m_hPlayer, STAT_MAX_LIFE, 50 << 8, 0);
    StatsSetUnitStat(m_hPlayer, STAT_LIFE, 0, 0);
    EXPECT_EQ(Send(Bytes({65})), 0);
    EXPECT_EQ(StatsGetUnitStat(m_hPlayer, STAT_LIFE, 0), StatsGetMaxLife(m_hPlayer));
    EXPECT_EQ(StatsGetUnitStat(m_hPlayer, STAT_MANA, 0), StatsGetMaxMana(m_hPlayer));
    EXPECT_EQ(StatsGetUnitStat(m_hPlayer, STAT_STAMINA, 0), StatsGetMaxStamina(m_hPlayer));
    EXPECT_EQ(UnitGetMode(m_hPlayer), PMODE_TOWNNEUTRAL) << "standing, in town";
    EXPECT_EQ(StatsGetState(m_hPlayer, STATE_UNINTERRUPTABLE), 0);

    SCLIENT* ptLeaving = nullptr;
    HUNIT hLeaving = PlayerWithClient(&ptLeaving);
    // The id is kept because the client is gone after the command. The last check looks it up by
    // id and does not touch the old pointer.
    const uint32_t dwClientId = ClientGetId(ptLeaving);
    // This flag is what makes the same command disconnect the client instead of reviving the
    // player.
    ClientSetFlags(ptLeaving, 0x04);
    hLeaving->nMode = PMODE_DEAD;
    EXPECT_EQ(Send(Bytes({65}), hLeaving), 0);
    EXPECT_EQ(ClientGetFromId(m_ptGame, dwClientId), nullptr);
}

TEST_F(PlrMsgStateTest, BusyFlagMarkedUnitsQuestFlagAndHotkeyLimits)
{
    // With nothing to clear, the command answers 2; it succeeds only while the busy flag is set.
    EXPECT_EQ(Send(Bytes({72})), 2);
    UnitGetPlayerInfo(m_hPlayer)->bBusy = 1;
    EXPECT_EQ(Send(Bytes({72})), 0);
    EXPECT_EQ(UnitGetPlayerInfo(m_hPlayer)->bBusy, 0);

    HUNIT hOther = Player();
    // Unit type 6 is invalid and answers 2, while a valid type with an unknown id answers 1.
    EXPECT_EQ(Send(Dwords(75, {6, UnitGetId(hOther)})), 2);
    EXPECT_EQ(Send(Dwords(75, {UNIT_PLAYER, 0x7777})), 1);
    EXPECT_EQ(Send(Dwords(75, {UNIT_PLAYER, UnitGetId(hOther)})), 0);
    EXPECT_NE(hOther->dwFlags & 0x10000, 0U);

    // Quest records are kept per difficulty, so the flag must be looked for in the record of the
    // game's own.
    HQUESTRECORD hQuests = UnitGetPlayerInfo(m_hPlayer)->ptQuestRecord[m_ptGame->bDifficulty];
    // 40 is the highest quest number accepted, tested together with the first one past it.
    EXPECT_EQ(Send(Bytes({88, 41, 0})), 2);
    EXPECT_EQ(Send(Bytes({88, 40, 0})), 0);
    EXPECT_NE(QuestRecordGetFlag(hQuests, 40, 12), 0);

    // The low half of the first value is the skill and the rest sits above it: 0x100000 carries 16
    // there and 0x30000 carries 3. The second message is refused for its skill.
    EXPECT_EQ(Send(Dwords(81, {0x100000, 0})), 3);
    EXPECT_EQ(Send(Dwords(81, {0x30000 | MissingSkill(), 0xFFFFFFFF})), 3) << "a skill the player lacks";
}

TEST_F(PlrMsgStateTest, ItemSkillsTakeOnlyTheSendersOwnStoredItems)
{
    HUNIT hOther = Player();
    // Creates an item and puts it into the owner's inventory; the expectation makes sure that it
    // really was stored.
    const auto sStoredItem = [&](HUNIT hOwner)
    {
        HUNIT hItem = Place(UNIT_ITEM, katest::ItemIndex("hax"), 0, 3);
        EXPECT_TRUE(INVENTORYPlaceItemAutomatically(hOwner->ptInventory, hItem, 0, 0, 0));
        return hItem;
    };
    HUNIT hTheirs = sStoredItem(hOther);
    HUNIT hMine = sStoredItem(m_hPlayer);
    HUNIT hOnGround = Place(UNIT_ITEM, katest::ItemIndex("hax"), 0, 3);
    // Another player's item, one on the ground and an unknown id all get the same answer.
    EXPECT_EQ(Send(Dwords(76, {UnitGetId(hTheirs)})), 1);
    EXPECT_EQ(Send(Dwords(76, {UnitGetId(hOnGround)})), 1);
    EXPECT_EQ(Send(Dwords(76, {0x7777})), 1);
    EXPECT_EQ(Send(Dwords(76, {UnitGetId(hMine)})), 0);
    // 0xFFFFFFFF names no item and is accepted, although no unit has that id.
    EXPECT_EQ(Send(Dwords(76, {0xFFFFFFFF})), 0);
}

TEST_F(PlrMsgStateTest, GoldDropsAreCheckedAndRefusedWhileTrading)
{
    StatsSetUnitStat(m_hPlayer, STAT_LEVEL, 50, 0);
    StatsSetUnitStat(m_hPlayer, STAT_GOLD, 500, 0);
    // One more than the player has: refused whole, not cut down to the 500 that are there.
    EXPECT_EQ(Send(Dwords(80, {UnitGetId(m_hPlayer), 501})), 3);
    EXPECT_EQ(StatsGetUnitStat(m_hPlayer, STAT_GOLD, 0), 500);
    // The message repeats the sender's own id, and any other number is refused even for an
    // affordable amount.
    EXPECT_EQ(Send(Dwords(80, {UnitGetId(m_hPlayer) + 1, 10})), 3);
    EXPECT_EQ(Send(Dwords(80, {UnitGetId(m_hPlayer), 500})), 0);

    HUNIT hPartner = Player();
    // Interacting with another player is enough to count as trading here; no trade has to be
    // opened.
    SUnitSetInteract(m_hPlayer, UNIT_PLAYER, UnitGetId(hPartner));
    katest::LogCapture tLog;
    EXPECT_EQ(Send(Dwords(80, {UnitGetId(m_hPlayer), 10})), 3);
    // Asking for too much gold also answers 3, so the log line is what identifies this refusal.
    EXPECT_EQ(tLog.Count("should be banned for attempting to drop gold"), 1U);
}

TEST_F(PlrMsgStateTest, PartyCommandsCheckTheArenaAndTheCommandNumber)
{
    HUNIT hOther = Player();
    // 10 is not a valid command number for either message, and both answer 2 while the game has no
    // arena.
    EXPECT_EQ(Send(Bytes({93, 10, 0, 0, 0, 0, 0})), 2);
    EXPECT_EQ(Send(Bytes({94, 10, 0, 0, 0, 0})), 2);
    std::vector<uint8_t> vInvite = Dwords(94, {UnitGetId(hOther)});
    // The command number belongs between the message id and the player id, so it is inserted at
    // index 1 and moves the id to bytes 2 to 5.
    vInvite.insert(vInvite.begin() + 1, 6);
    EXPECT_EQ(Send(vInvite), 0);
    // Read from the invited player's side, which records who sent the invitation.
    EXPECT_EQ(PlayerListGetRelationValue(hOther, m_hPlayer), RELATION_INVITEDBY);

    // Comes last, because the arena stays with the game. Command 6, accepted a moment ago for
    // message 94, is now refused with 3.
    ArenaAlloc(m_ptGame, 0x10000, 0);
    EXPECT_EQ(Send(Bytes({93, 6, 0, 0, 0, 0, 0})), 3);
    EXPECT_EQ(Send(Bytes({94, 6, 0, 0, 0, 0})), 3);
}

TEST_F(PlrMsgStateTest, WarpToALevelOfTheSameActLeavesThePlayerWhereHeIs)
{
    const int32_t nX = UnitGetPosX(m_hPlayer);
    const int32_t nY = UnitGetPosY(m_hPlayer);
    // The call is made directly and not through a client message. Level 2 belongs to the act the
    // player is already in.
    PlayerWarpToLevel(m_ptGame, m_hPlayer, 2, 0);
    EXPECT_EQ(UnitGetPosX(m_hPlayer), nX);
    EXPECT_EQ(UnitGetPosY(m_hPlayer), nY);
    // The client also stays in the game state and is not sent through the loading of another act.
    EXPECT_EQ(ClientGetState(m_ptClient), CLIENTSTATE_INGAME);
}

} // namespace

} // namespace PlrMsgStateTestLocal
