// Player units: what they own from creation to release, their periodic
// events, their NPC intro records, regeneration and the live player count.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "PlayerFixture.h"
#include "KaCommon/Chat/Chat.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/KaGameExports.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/PlayerList.h"
#include "Platform/Palu/Palu.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlayerUnitTestLocal
{

namespace
{

using katest::PlayerFixture;
using katest::UnitEvent;

// Life, mana and stamina stats hold 256ths of a point, so 100 * kPoint is 100 whole points and a
// rate of 50 per frame is less than a fifth of a point.
constexpr int32_t kPoint = 256;

// The tests write modes and stats straight into a unit and then call the event handler themselves
// instead of waiting for the event wheel. Pending events therefore stay queued while a handler
// runs, and the checks on Events() rely on that.
class PlayerUnitTest : public PlayerFixture
{
protected:
    // Runs one regeneration step at the current frame. The frame number does not advance, and the
    // step queues its own successor each time.
    void Tick(HUNIT hPlayer) { PlayerDoEvent(m_ptGame, hPlayer, PLAYER_EVENT_REGENERATE, 0, 0); }
    static int32_t Stat(HUNIT hUnit, int32_t nStat) { return StatsGetUnitStat(hUnit, nStat, 0); }
    static void Set(HUNIT hUnit, int32_t nStat, int32_t nValue) { StatsSetUnitStat(hUnit, nStat, nValue, 0); }
    // Gives the player a state together with a stat list that carries a life rate, dated 100
    // frames ahead. The list is filled before it is attached, and from then on its rate shows in
    // the player's own stat. A tick may free the list, so the returned pointer must not be used
    // after one.
    SSTATLIST* AttachStateList(HUNIT hPlayer, int32_t nState, int32_t nLifeRegen)
    {
        SSTATLIST* ptList =
            StatsAllocList(m_ptGame->hMemPool, 2, static_cast<int32_t>(m_ptGame->dwFrame) + 100, UNIT_PLAYER,
                           UnitGetId(hPlayer));
        StatsSetListState(ptList, nState);
        StatsSetListStat(ptList, STAT_LIFE_REGEN_PER_FRAME, nLifeRegen, 0);
        StatsAttachList(hPlayer, ptList, 1);
        StatsSetState(hPlayer, nState, 1);
        return ptList;
    }
    // Reads the first of the record's two 8-byte sets for one difficulty. The buffer starts
    // zeroed, so a comparison with an empty array means that no bit is set.
    static std::array<uint8_t, PLAYER_INTRO_BYTES> IntroBits(HUNIT hPlayer, int nDifficulty)
    {
        std::array<uint8_t, PLAYER_INTRO_BYTES> bBits{};
        PlayerIntroGetBitsA(UnitGetPlayerInfo(hPlayer)->ptIntro[nDifficulty], bBits.data());
        return bBits;
    }
};

TEST_F(PlayerUnitTest, AThousandPlayersMadeAndFreedLeaveThePoolAtItsBaseline)
{
    SUnitFreeUnit(m_ptGame, Player()); // the event wheel keeps its first records
    // Measured after one complete create and free, so memory that the first player leaves in use
    // belongs to the baseline and is not taken for a leak.
    const size_t nBaseline = PaluGetPoolUsage(m_ptGame->hMemPool);
    for (int nPlayer = 0; nPlayer < 1000; ++nPlayer)
    {
        HUNIT hPlayer = Player();
        // These three checks make sure each round really allocates an inventory, a skill list and
        // intro records; without them the pool comparison could pass with nothing to free.
        ASSERT_NE(hPlayer->ptInventory, nullptr);
        ASSERT_NE(hPlayer->ptSkillList, nullptr);
        ASSERT_NE(UnitGetPlayerInfo(hPlayer)->ptIntro[2], nullptr);
        PlayerIntroSet(m_ptGame, hPlayer, 147);
        SUnitFreeUnit(m_ptGame, hPlayer);
    }
    EXPECT_EQ(PaluGetPoolUsage(m_ptGame->hMemPool), nBaseline);
}

TEST_F(PlayerUnitTest, EnteringTheLevelArmsRegenerationAndPartyOnceEach)
{
    HUNIT hPlayer = Player();
    // Creating the player has already entered him into the level, so both events are pending
    // before PlayerEnterNeutral is called below. The frame is read afterwards and serves as the
    // base for both due times.
    const auto nFrame = static_cast<int32_t>(m_ptGame->dwFrame);
    const std::vector<UnitEvent> vExpected = {{PLAYER_EVENT_REGENERATE, nFrame + 1, 0, 0},
                                              {PLAYER_EVENT_PARTY, nFrame + 250, 0, 0}};
    EXPECT_EQ(Events(hPlayer, {PLAYER_EVENT_REGENERATE, PLAYER_EVENT_PARTY}), vExpected);
    // Entering again must find the pending events and add no second pair, or the player would
    // regenerate twice per frame.
    PlayerEnterNeutral(m_ptGame, hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer));
    EXPECT_EQ(Events(hPlayer, {PLAYER_EVENT_REGENERATE, PLAYER_EVENT_PARTY}), vExpected);
    // A tick re-arms itself; kinds outside the table and empty slots do nothing.
    Tick(hPlayer);
    // The handler was called by hand, so the event from level entry is still queued beside the one
    // the tick has just armed: two in all.
    EXPECT_EQ(Events(hPlayer, {PLAYER_EVENT_REGENERATE}).size(), 2u);
    const int32_t eStanding = UnitGetMode(hPlayer);
    EXPECT_EQ(eStanding, PMODE_TOWNNEUTRAL) << "standing in town";
    for (const int32_t eKind : {-1, 2, 4, 7, 10, 14, 15})
    {
        PlayerDoEvent(m_ptGame, hPlayer, eKind, 0, 0);
    }
    EXPECT_EQ(UnitGetMode(hPlayer), eStanding);
}

// The maximum is 25600, so a standing player gains 25600 >> 8 = 100 per tick and a walking one
// 25600 >> 9 = 50. Walking needs at least one whole point: 256 becomes 306, but 255 stays. During
// an attack a stat value of 999 gives nothing, while 1000 gives 11 shares of 100, taking 12800 to
// 13900.
TEST_F(PlayerUnitTest, RegenerationTable)
{
    struct Case
    {
        const char* szWhat;
        int32_t nMode;
        int32_t nStamina;
        int32_t nSurplus;
        int32_t nStaminaAfter;
    };
    constexpr int32_t kMaxStamina = 100 * kPoint;
    const Case tCases[] = {
        {"standing", PMODE_NEUTRAL, 50 * kPoint, 0, 50 * kPoint + (kMaxStamina >> 8)},
        {"walking in town", PMODE_TOWNWALK, 50 * kPoint, 0, 50 * kPoint + (kMaxStamina >> 9)},
        {"walking, one point", PMODE_WALK, kPoint, 0, kPoint + (kMaxStamina >> 9)},
        {"walking, below one point", PMODE_WALK, kPoint - 1, 0, kPoint - 1},
        {"first attack, stat 28 of 999", PMODE_ATTACK1, 50 * kPoint, 999, 50 * kPoint},
        {"first attack, stat 28 of 1000", PMODE_ATTACK1, 50 * kPoint, 1000,
         50 * kPoint + (kMaxStamina >> 8) * 11},
        {"standing, full", PMODE_NEUTRAL, kMaxStamina, 0, kMaxStamina},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        HUNIT hPlayer = Player();
        // Written directly, so that none of the work of starting a mode changes the stats the case
        // depends on.
        hPlayer->nMode = tCase.nMode;
        Set(hPlayer, STAT_MAX_STAMINA, kMaxStamina);
        Set(hPlayer, STAT_STAMINA, tCase.nStamina);
        Set(hPlayer, STAT_STAMINA_REGEN_PERCENT, tCase.nSurplus);
        Tick(hPlayer);
        EXPECT_EQ(Stat(hPlayer, STAT_STAMINA), tCase.nStaminaAfter);
    }
}

// Life starts at 556 and loses 200 per tick. The first tick leaves 356; the second would leave 156
// but is held at 256, and further ticks keep it there, so a negative rate alone cannot kill.
TEST_F(PlayerUnitTest, NegativeLifeRegenerationStopsAtOnePoint)
{
    HUNIT hPlayer = Player();
    Set(hPlayer, STAT_MAX_LIFE, 100 * kPoint);
    Set(hPlayer, STAT_LIFE, kPoint + 300);
    Set(hPlayer, STAT_LIFE_REGEN_PER_FRAME, -200);
    Tick(hPlayer);
    EXPECT_EQ(Stat(hPlayer, STAT_LIFE), kPoint + 100);
    for (int nTick = 0; nTick < 3; ++nTick)
    {
        Tick(hPlayer);
        EXPECT_EQ(Stat(hPlayer, STAT_LIFE), kPoint);
    }
}

TEST_F(PlayerUnitTest, FullLifeFreesTheHealingListAtTheNextTick)
{
    HUNIT hPlayer = Player();
    Set(hPlayer, STAT_MAX_LIFE, 100 * kPoint);
    // Ten short of full with a rate of 50: the sum of 25640 is cut to 25600. Reaching the maximum
    // is what removes the list, since its date is still 100 frames away.
    Set(hPlayer, STAT_LIFE, 100 * kPoint - 10);
    AttachStateList(hPlayer, STATE_HEALING, 50);
    ASSERT_EQ(Stat(hPlayer, STAT_LIFE_REGEN_PER_FRAME), 50);
    Tick(hPlayer);
    EXPECT_EQ(Stat(hPlayer, STAT_LIFE), 100 * kPoint);
    EXPECT_EQ(StatsGetListByState(hPlayer, STATE_HEALING), nullptr);
    // The rate came only from the list, so it drops back to 0 once the list is gone.
    EXPECT_EQ(Stat(hPlayer, STAT_LIFE_REGEN_PER_FRAME), 0);
}

TEST_F(PlayerUnitTest, LifePercentGoesToClientsOnlyPastFourPoints)
{
    HUNIT hPlayer = Player();
    // With a maximum of 128 points, life in whole points and life on a scale of 128 are the same
    // number. The rate of 1 adds only 1/256 of a point and does not disturb it.
    Set(hPlayer, STAT_MAX_LIFE, 128 * kPoint);
    Set(hPlayer, STAT_LIFE_REGEN_PER_FRAME, 1);
    Set(hPlayer, 352, 128);
    Set(hPlayer, STAT_LIFE, 124 * kPoint);
    Tick(hPlayer);
    // Life at 124 is exactly 4 below the 128 last shown, so the shown value stays. At 123 the gap
    // is 5 and the value is replaced.
    EXPECT_EQ(Stat(hPlayer, STAT_LIFE_SCALE_SHOWN), 128);
    Set(hPlayer, STAT_LIFE, 123 * kPoint);
    Tick(hPlayer);
    EXPECT_EQ(Stat(hPlayer, STAT_LIFE_SCALE_SHOWN), 123);
}

TEST_F(PlayerUnitTest, PositiveMaximumManaGainsAtLeastOneStepPerFrameUnlessState85)
{
    HUNIT hPlayer = Player();
    // A maximum this small would give a share below one unit per frame, so the gain of 1 comes
    // from the lower limit.
    Set(hPlayer, STAT_MAX_MANA, 10);
    Set(hPlayer, STAT_MANA, 0);
    Tick(hPlayer);
    EXPECT_EQ(Stat(hPlayer, STAT_MANA), 1);
    // Large mana: the class's rate, capped at the maximum.
    Set(hPlayer, STAT_MAX_MANA, 1000 * kPoint);
    Tick(hPlayer);
    EXPECT_GT(Stat(hPlayer, STAT_MANA), 1);
    // This state stops the natural gain only. The explicit rate still applies, as the +7 below
    // shows.
    StatsSetState(hPlayer, STATE_AURAACTIVE, 1);
    const int32_t nMana = Stat(hPlayer, STAT_MANA);
    Tick(hPlayer);
    EXPECT_EQ(Stat(hPlayer, STAT_MANA), nMana);
    Set(hPlayer, STAT_MANA_REGEN_PER_FRAME, 7);
    Tick(hPlayer);
    EXPECT_EQ(Stat(hPlayer, STAT_MANA), nMana + 7);
    // Takes away twice the earlier mana, which would go below zero. Mana is held at 0, whereas
    // life under a negative rate is held at one point.
    Set(hPlayer, STAT_MANA_REGEN_PER_FRAME, -2 * nMana);
    Tick(hPlayer);
    EXPECT_EQ(Stat(hPlayer, STAT_MANA), 0);
}

TEST_F(PlayerUnitTest, DeadPlayersDoNotRegenerate)
{
    HUNIT hPlayer = Player();
    Set(hPlayer, STAT_MAX_LIFE, 100 * kPoint);
    Set(hPlayer, STAT_LIFE, 0);
    // A living player would gain 100 from this rate; the dead mode has to stop it, or a body would
    // come back to positive life.
    Set(hPlayer, STAT_LIFE_REGEN_PER_FRAME, 100);
    hPlayer->nMode = PMODE_DEAD;
    Tick(hPlayer);
    EXPECT_EQ(Stat(hPlayer, STAT_LIFE), 0);
}

TEST_F(PlayerUnitTest, TheEndOfAModeLeadsToTheNextOne)
{
    struct Case
    {
        const char* szWhat;
        int32_t nMode;
        int32_t nNext;
    };
    // The rooms lie in town, where a player comes back to standing in town.
    const Case tCases[] = {{"a skill", PMODE_ATTACK1, PMODE_TOWNNEUTRAL},
                           {"get-hit", PMODE_GETHIT, PMODE_TOWNNEUTRAL},
                           {"knockback", PMODE_KNOCKBACK, PMODE_GETHIT},
                           {"dying", PMODE_DEATH, PMODE_DEAD}};
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(tCase.szWhat);
        HUNIT hPlayer = Player();
        hPlayer->nMode = tCase.nMode;
        // A knockback runs without a skill in use (its start clears it).
        UnitSetUsedSkill(hPlayer, tCase.nMode == PMODE_KNOCKBACK ? nullptr : SkillsGetSkillById(hPlayer, 0));
        // Queued 9 frames ahead so that something is left to clear: the handler runs now, and the
        // check below shows whether it removed the pending event.
        EventAddUnitEvent(m_ptGame, hPlayer, PLAYER_EVENT_MODE_END,
                          static_cast<int32_t>(m_ptGame->dwFrame) + 9, 0, 0);
        PlayerDoEvent(m_ptGame, hPlayer, PLAYER_EVENT_MODE_END, 0, 0);
        EXPECT_EQ(UnitGetMode(hPlayer), tCase.nNext);
        if (tCase.nNext == 5)
        {
            EXPECT_EQ(UnitGetUsedSkill(hPlayer), nullptr);
            EXPECT_TRUE(Events(hPlayer, {PLAYER_EVENT_MODE_FRAME, PLAYER_EVENT_MODE_END}).empty());
        }
    }
}

TEST_F(PlayerUnitTest, AnOverheadTextGoesWhenItExpires)
{
    HUNIT hPlayer = Player();
    const auto nNow = static_cast<int32_t>(m_ptGame->dwFrame);
    // The text is allocated from the player's own pool and hangs on the unit, so the handler can
    // free it there and clear the pointer.
    hPlayer->ptOverheadMsg = ChatAllocMessage(hPlayer->hPool, "hello", nNow);
    const int32_t nExpire = ChatGetExpireTime(hPlayer->ptOverheadMsg);
    ASSERT_GT(nExpire, nNow);
    PlayerDoEvent(m_ptGame, hPlayer, PLAYER_EVENT_OVERHEAD, 0, 0);
    ASSERT_NE(hPlayer->ptOverheadMsg, nullptr);
    // An event that comes before the expiry keeps the text and is queued again for the exact
    // expiry frame.
    EXPECT_EQ(Events(hPlayer, {PLAYER_EVENT_OVERHEAD}),
              (std::vector<UnitEvent>{{PLAYER_EVENT_OVERHEAD, nExpire, 0, 0}}));
    m_ptGame->dwFrame = static_cast<uint32_t>(nExpire);
    // Cleared beforehand, so that finding the bit set afterwards proves that the handler set it
    // when it removed the text.
    hPlayer->dwFlags &= ~0x100u;
    PlayerDoEvent(m_ptGame, hPlayer, PLAYER_EVENT_OVERHEAD, 0, 0);
    EXPECT_EQ(hPlayer->ptOverheadMsg, nullptr);
    EXPECT_NE(hPlayer->dwFlags & 0x100u, 0u);
}

TEST_F(PlayerUnitTest, ACorpsePutBackLiesDeadNearThePoint)
{
    SCLIENT* ptWatcher = nullptr;
    PlayerWithClient(&ptWatcher);
    HUNIT hCorpse = Player();
    // Reading the ids also empties the record, so the count below covers only what placing the
    // corpse sends.
    SentIds(ptWatcher);
    const HROOM hRoom = Room(1);
    SCOLLISIONPOINT tPoint{hRoom->tCoords.nX + 6, hRoom->tCoords.nY + 6};
    PlayerPlaceCorpse(m_ptGame, hRoom, UnitGetId(hCorpse), &tPoint);
    // The point is passed by address and may come back moved, so the corpse is compared with the
    // returned point, and that point with the one asked for.
    EXPECT_EQ(UnitGetPosX(hCorpse), tPoint.nX);
    EXPECT_EQ(UnitGetPosY(hCorpse), tPoint.nY);
    EXPECT_LE(std::abs(tPoint.nX - (hRoom->tCoords.nX + 6)), 9);
    EXPECT_EQ(UnitGetMode(hCorpse), PMODE_DEAD);
    EXPECT_NE(StatsGetState(hCorpse, STATE_CORPSE), 0);
    // Creating the player armed regeneration, so an empty list means that the placing cancelled
    // it.
    EXPECT_TRUE(Events(hCorpse, {PLAYER_EVENT_REGENERATE, PLAYER_EVENT_OVERHEAD}).empty());
    EXPECT_EQ(SentIds(ptWatcher).size(), 1u);
    // A corpse id that names nobody moves nothing.
    PlayerPlaceCorpse(m_ptGame, hRoom, 0xABCDEF, &tPoint);
}

TEST_F(PlayerUnitTest, HostilityTowardAnyLivePlayer)
{
    HUNIT hPlayer = Player();
    HUNIT hOther = Player();
    EXPECT_FALSE(PlayerIsHostileToAnyone(m_ptGame, hPlayer));
    EXPECT_FALSE(PlayerIsHostileToAnyone(m_ptGame, Monster()));
    EXPECT_FALSE(PlayerIsHostileToAnyone(m_ptGame, nullptr));
    PlayerListEnsureRelation(m_ptGame, hPlayer, hOther);
    // The flag is set in one direction only: hPlayer becomes hostile to hOther, while hOther's own
    // answer stays false.
    PlayerListSetRelationFlag(m_ptGame, hPlayer, hOther, 0x8, 1);
    EXPECT_TRUE(PlayerIsHostileToAnyone(m_ptGame, hPlayer));
    EXPECT_FALSE(PlayerIsHostileToAnyone(m_ptGame, hOther));
    // The hostile flag is still set, but its target is now a corpse and no longer counts.
    hOther->nMode = PMODE_DEAD;
    StatsSetState(hOther, STATE_CORPSE, 1);
    EXPECT_FALSE(PlayerIsHostileToAnyone(m_ptGame, hPlayer));
}

TEST_F(PlayerUnitTest, IntroBitsFollowTheChartAndTheDifficulty)
{
    HUNIT hPlayer = Player();
    // Set before any intro call, because the game's difficulty picks which of the player's records
    // is written; records 0 and 2 must stay empty.
    m_ptGame->bDifficulty = 1;
    PlayerIntroSet(m_ptGame, hPlayer, 147);
    // The id is not a bit position: the chart maps 147 to bit 1 of the first byte. Ids 10 and 520
    // later add 0x01 in byte 0 and 0x04 in byte 4, which is bit 34.
    EXPECT_EQ(IntroBits(hPlayer, 1), (std::array<uint8_t, 8>{0x02}));
    EXPECT_EQ(IntroBits(hPlayer, 0), (std::array<uint8_t, 8>{}));
    EXPECT_EQ(IntroBits(hPlayer, 2), (std::array<uint8_t, 8>{}));
    EXPECT_FALSE(PlayerIntroTest(m_ptGame, hPlayer, 10));
    PlayerIntroSet(m_ptGame, hPlayer, 10);
    // An id of -1 reads as already introduced although nothing has set it.
    EXPECT_TRUE(PlayerIntroTest(m_ptGame, hPlayer, -1));
    PlayerIntroSet(m_ptGame, hPlayer, 520);
    EXPECT_EQ(IntroBits(hPlayer, 1), (std::array<uint8_t, 8>{0x03, 0, 0, 0, 0x04}));

    SPLAYERINTRO* ptIntro = UnitGetPlayerInfo(hPlayer)->ptIntro[1];
    // Set on the record directly but cleared through the game and player, which must lead to this
    // same record because the difficulty is 1.
    PlayerIntroSetQuestFlag(ptIntro, 148);
    EXPECT_TRUE(PlayerIntroTestQuestFlag(ptIntro, 148));
    PlayerIntroClearQuestFlag(m_ptGame, hPlayer, 148);
    EXPECT_FALSE(PlayerIntroTestQuestFlag(ptIntro, 148));

    // Both sets go through their 8 bytes unchanged.
    const uint8_t bA[8] = {0x81, 0, 0x42, 0, 0, 0x10, 0, 0xFF};
    // Differs from the first set in every byte, and set A is read only after B is written, so an
    // overlap or a swap of the two would show.
    const uint8_t bB[8] = {0, 0x07, 0, 0, 0x80, 0, 0, 1};
    PlayerIntroSetBitsA(ptIntro, bA);
    PlayerIntroSetBitsB(ptIntro, bB);
    uint8_t bOut[8] = {};
    PlayerIntroGetBitsA(ptIntro, bOut);
    EXPECT_EQ(std::memcmp(bOut, bA, 8), 0);
    PlayerIntroGetBitsB(ptIntro, bOut);
    EXPECT_EQ(std::memcmp(bOut, bB, 8), 0);
}

TEST_F(PlayerUnitTest, MinimumPlayerCountCountsLivePlayersInTypesOneToThree)
{
    auto* pfnSetMinimum = reinterpret_cast<void (*)(int32_t)>(KaGameGetExport(10059));
    // Checks that the export is the function the cast assumes before it is called through that
    // signature.
    ASSERT_EQ(pfnSetMinimum, &PlayerSetMinPlayerCount);
    HUNIT hAlive = Player();
    HUNIT hDead = Player();
    hDead->nMode = PMODE_DEAD;
    struct Case
    {
        int32_t nSet;
        uint8_t bGameType;
        int32_t nCount;
    };
    // The order matters, because the minimum outlives each case. One player is alive, so a minimum
    // of 3 gives 3 in type 1 but 1 in type 0. Both 9 and -1 are refused and leave the earlier 3 in
    // force, while 8 is accepted. The closing 0 removes the minimum again, for the check below and
    // for later tests.
    const Case tCases[] = {
        {0, 0, 1}, {0, 1, 1}, {3, 1, 3}, {3, 0, 1}, {9, 2, 3}, {-1, 3, 3}, {8, 3, 8}, {8, 4, 1}, {0, 1, 1},
    };
    for (const Case& tCase : tCases)
    {
        SCOPED_TRACE(testing::Message() << "set " << tCase.nSet << " type " << int{tCase.bGameType});
        pfnSetMinimum(tCase.nSet);
        m_ptGame->bGameType = tCase.bGameType;
        EXPECT_EQ(PlayerCountInGame(m_ptGame), tCase.nCount);
    }
    hDead->nMode = PMODE_NEUTRAL;
    // The minimum is 0 by now, so this is the true count, with the revived player included.
    EXPECT_EQ(PlayerCountInGame(m_ptGame), 2);
    static_cast<void>(hAlive);
    m_ptGame->bGameType = 0;
}

TEST_F(PlayerUnitTest, EndingAnInteractionTellsTheClientUnlessTrading)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    SCLIENT* ptOtherClient = nullptr;
    HUNIT hOther = PlayerWithClient(&ptOtherClient);
    // Discards what joining sent, so the exact list below holds only the answer to ending the
    // interaction.
    SentIds(ptClient);
    // Nobody, or a partner gone: type 6, id 0.
    PlayerEndInteraction(m_ptGame, hPlayer);
    EXPECT_EQ(SentIds(ptClient), (std::vector<uint8_t>{0x62}));
    // A trading partner: the trade is cancelled and nothing is sent.
    SUnitSetInteract(hPlayer, UNIT_PLAYER, UnitGetId(hOther));
    PlayerEndInteraction(m_ptGame, hPlayer);
    EXPECT_TRUE(SentIds(ptClient).empty());
    // The busy mark has to be cleared on the silent path too, or the player would still count as
    // interacting after the trade is cancelled.
    EXPECT_EQ(hPlayer->bInteractBusy, 0);
}

} // namespace

} // namespace PlayerUnitTestLocal
