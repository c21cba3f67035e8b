// What a death costs: the gold loss by killer and game type, the pile a
// player killer can take, the experience of the current level, the guarded
// gold setter, gold dropped by a player, and that no gold appears or
// vanishes beyond the loss.
#include <gtest/gtest.h>

#include <random>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/PLAYER/PlayerFixture.h"
#include "KaGame/PLAYER/PlayerServices.h"

namespace
{

// MakeKiller turns these into units, None into a null pointer. The random test casts the numbers 0
// to 3 to this type, so a new entry needs a wider range there.
enum class Killer
{
    None,
    Monster,
    Player,
    PlayerPet
};

class PlrDeathPenaltyTest : public katest::PlayerFixture
{
protected:
    // The sum is 64 bits wide so that many piles cannot overflow it. The ownership flag starts
    // true and stays true when there is no pile, so it means something only when nCount is above
    // 0.
    struct Piles
    {
        int64_t nGold = 0;
        int nCount = 0;
        bool bOwnedByVictim = true;
    };

    // Writes level and gold straight into the stats, past the limit check of PlayerSetGoldStat.
    // Each call points m_ptClient at the new victim's client.
    HUNIT Victim(int32_t nLevel, int32_t nCarried, int32_t nStash)
    {
        HUNIT hPlayer = PlayerWithClient(&m_ptClient);
        StatsSetUnitStat(hPlayer, STAT_LEVEL, nLevel, 0);
        StatsSetUnitStat(hPlayer, STAT_GOLD, nCarried, 0);
        StatsSetUnitStat(hPlayer, STAT_STASH_GOLD, nStash, 0);
        return hPlayer;
    }

    // Builds the unit handed to PlayerDeathGoldLoss as the killer. For a pet that unit is a
    // monster, so the code under test must look up its owner to find out that a player stands
    // behind the death.
    HUNIT MakeKiller(Killer eKiller)
    {
        switch (eKiller)
        {
        case Killer::Monster:
            return Monster(1);
        case Killer::Player:
            return Player(1);
        case Killer::PlayerPet:
        {
            HUNIT hPet = Monster(1);
            AISetOwner(m_ptGame, hPet, UnitGetId(Player(2)), UNIT_PLAYER, 0, 0);
            return hPet;
        }
        case Killer::None:
            break;
        }
        return nullptr;
    }

    // Walks the unit list of each fixture room and adds up the gold items. Piles from before the
    // death count too, which is why callers compare a tally from before with one from after.
    Piles GoldPiles(HUNIT hVictim) const
    {
        Piles tPiles;
        for (const HROOM hRoom : m_vRooms)
        {
            for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
            {
                if (UnitGetType(hUnit) == UNIT_ITEM && ITEMSIsA(hUnit, ITEMTYPE_GOLD))
                {
                    tPiles.nGold += StatsGetUnitStat(hUnit, STAT_GOLD, 0);
                    ++tPiles.nCount;
                    // One pile with another owner turns the flag false for good; later piles
                    // cannot set it again.
                    tPiles.bOwnedByVictim &= hUnit->dwOwnerId == UnitGetId(hVictim);
                }
            }
        }
        return tPiles;
    }

    // A player standing where no room is: no pile can be placed near it.
    static void Strand(HUNIT hPlayer) { MoveTo(hPlayer, -5000, -5000); }

    // Clients and units gone, for the next case.
    void Reset()
    {
        // gtest runs TearDown once more when the test ends, so it has to bear repeated calls. Unit
        // handles from the finished case must not be used after this.
        TearDown();
        m_tGame.FreeAllUnits();
        m_nPlaced = 0;
    }

    SCLIENT* m_ptClient = nullptr;
};

TEST_F(PlrDeathPenaltyTest, GoldLossByKillerAndGameType)
{
    // In each row carried plus stash equals what is left of both, plus the pile, plus the loss
    // unless a player or a pet killed. For "kept gold" that is 1000 + 1600 = 0 + 1600 + 900 + 100.
    // A new row has to balance the same way.
    struct Case
    {
        const char* szName;
        int32_t nLevel, nCarried, nStash;
        uint8_t bGameType;
        Killer eKiller;
        int32_t nLoss, nCarriedAfter, nStashAfter;
        int64_t nPile;
    };
    // Level 30 loses a fifth of all gold, 1000 of 5000, and level 10 a tenth. Carried gold pays
    // first: with 100 carried and a loss of 1000, the stash gives 900 and falls from 9900 to 9000.
    // Carried gold above the loss drops, 5000 - 500 = 4500. In the type 3 rows the loss leaves
    // 2500 of 2600, or stops at the 50 carried without touching the stash.
    const Case tCases[] = {
        {"monster kill", 30, 1000, 4000, 0, Killer::Monster, 1000, 0, 4000, 0},
        {"player kill", 30, 1000, 4000, 0, Killer::Player, 1000, 0, 4000, 1000},
        {"pet of a player", 30, 1000, 4000, 0, Killer::PlayerPet, 1000, 0, 4000, 1000},
        {"carried above the loss", 10, 5000, 0, 0, Killer::None, 500, 0, 0, 4500},
        {"loss from the stash", 10, 100, 9900, 0, Killer::Monster, 1000, 0, 9000, 0},
        {"stash to the pile", 10, 100, 9900, 0, Killer::Player, 1000, 0, 9000, 1000},
        {"kept gold", 5, 1000, 1600, 3, Killer::Monster, 100, 0, 1600, 900},
        {"kept gold, little carried", 5, 50, 2550, 3, Killer::Monster, 50, 0, 2550, 0},
        // The carried limit of level 1 is 10000: only 100 can move from the
        // stash, the rest stays there.
        {"carried limit", 1, 9900, 1000000, 0, Killer::Player, 10000, 0, 999900, 10000},
    };
    for (const Case& c : tCases)
    {
        SCOPED_TRACE(c.szName);
        m_ptGame->bGameType = c.bGameType;
        HUNIT hVictim = Victim(c.nLevel, c.nCarried, c.nStash);
        const Piles tBefore = GoldPiles(hVictim);
        PlayerDeathGoldLoss(m_ptGame, hVictim, MakeKiller(c.eKiller));
        const Piles tAfter = GoldPiles(hVictim);
        EXPECT_EQ(StatsGetUnitStat(hVictim, STAT_LAST_DEATH_GOLD_LOSS, 0), c.nLoss);
        EXPECT_EQ(StatsGetUnitStat(hVictim, STAT_GOLD, 0), c.nCarriedAfter);
        EXPECT_EQ(StatsGetUnitStat(hVictim, STAT_STASH_GOLD, 0), c.nStashAfter);
        EXPECT_EQ(tAfter.nGold - tBefore.nGold, c.nPile);
        // The gold must come down as a single pile, even the 10000 of the last row.
        EXPECT_EQ(tAfter.nCount - tBefore.nCount, c.nPile > 0 ? 1 : 0);
        if (c.nPile > 0)
        {
            // The pile names the victim as its owner, also when a player did the killing. Without
            // a pile the flag would be true for no reason, hence the condition.
            EXPECT_TRUE(tAfter.bOwnedByVictim);
        }
        Reset();
    }
}

TEST_F(PlrDeathPenaltyTest, APileThatCannotBePlacedStaysWithThePlayer)
{
    HUNIT hVictim = Victim(10, 5000, 0);
    Strand(hVictim);
    PlayerDeathGoldLoss(m_ptGame, hVictim, MakeKiller(Killer::Monster));
    // The loss of 500 is still taken. The other 4500, which would lie on the ground in a room,
    // stay with the player.
    EXPECT_EQ(GoldPiles(hVictim).nCount, 0);
    EXPECT_EQ(StatsGetUnitStat(hVictim, STAT_GOLD, 0), 4500);
    EXPECT_EQ(StatsGetUnitStat(hVictim, STAT_LAST_DEATH_GOLD_LOSS, 0), 500);

    HUNIT hOther = Victim(10, 5000, 0);
    Strand(hOther);
    PlayerDeathGoldLoss(m_ptGame, hOther, MakeKiller(Killer::Player));
    // With a player as killer the loss itself should become the pile. As none can be placed,
    // nothing is taken and all 5000 remain.
    EXPECT_EQ(StatsGetUnitStat(hOther, STAT_GOLD, 0), 5000);

    // The result tells that the request was valid, not that gold was dropped: it is true here
    // although the 300 stay with the player.
    EXPECT_TRUE(PlayerDropGold(m_ptGame, hOther, UnitGetId(hOther), 300));
    EXPECT_EQ(StatsGetUnitStat(hOther, STAT_GOLD, 0), 5000);
}

TEST_F(PlrDeathPenaltyTest, ExperienceOfTheCurrentLevel)
{
    m_ptGame->bDifficulty = 2;
    // The percentage is read from the loaded tables, so the expected values follow the data. A
    // penalty of 0 would make the rows below prove nothing.
    const int32_t nPenalty = DataTablesGetDifficultyLevel(2)->nDeathExpPenalty;
    ASSERT_GT(nPenalty, 0);
    // Entry 9 is where level 10 begins and entry 10 where it ends, so their difference is the span
    // a level 10 victim is charged for.
    const uint32_t dwStart = DataTablesGetExperienceForLevel(0, 9);
    const uint32_t dwEnd = DataTablesGetExperienceForLevel(0, 10);
    // Multiplies in 64 bits before dividing, so small spans keep their precision and large ones do
    // not wrap.
    const uint32_t dwPenalty = static_cast<uint32_t>(uint64_t{dwEnd - dwStart} * nPenalty / 100);
    // The row starting 2 above the level's start reaches the floor only if the full penalty is
    // larger than 2.
    ASSERT_GT(dwPenalty, 2u);
    struct Case
    {
        const char* szName;
        int32_t nLevel;
        uint32_t dwExperience;
        Killer eKiller;
        uint32_t dwAfter;
        int32_t nRecorded;
    };
    // Level 1 loses nothing, and neither does a victim of a player or a player's pet. Near the
    // start of the level the experience stops at start + 1, while the recorded loss is 2, the
    // distance to the start itself.
    const Case tCases[] = {
        {"level 1", 1, 100, Killer::Monster, 100, 0},
        {"full penalty", 10, dwEnd - 1, Killer::Monster, dwEnd - 1 - dwPenalty,
         static_cast<int32_t>(dwPenalty)},
        {"just above the start", 10, dwStart + 2, Killer::None, dwStart + 1, 2},
        {"killed by a player", 10, dwEnd - 1, Killer::Player, dwEnd - 1, 0},
        {"killed by a player's pet", 10, dwEnd - 1, Killer::PlayerPet, dwEnd - 1, 0},
    };
    for (const Case& c : tCases)
    {
        SCOPED_TRACE(c.szName);
        HUNIT hVictim = Victim(c.nLevel, 0, 0);
        StatsSetUnitStat(hVictim, STAT_EXPERIENCE, static_cast<int32_t>(c.dwExperience), 0);
        ClientSetExpLoss(m_ptClient, 0);
        PlayerDeathGoldLoss(m_ptGame, hVictim, MakeKiller(c.eKiller));
        EXPECT_EQ(static_cast<uint32_t>(StatsGetUnitStat(hVictim, STAT_EXPERIENCE, 0)), c.dwAfter);
        EXPECT_EQ(ClientGetExpLoss(m_ptClient), c.nRecorded);
    }
}

TEST_F(PlrDeathPenaltyTest, LargeLevelSpansLoseWithoutWrapping)
{
    // The span of the last level times half of it passes 32 bits.
    m_ptGame->bDifficulty = 2;
    // This points into the table shared with other tests, so the old percentage is saved here and
    // put back after the death.
    SDIFFICULTYLEVEL* ptDifficulty = DataTablesGetDifficultyLevel(2);
    const int32_t nSavedPenalty = ptDifficulty->nDeathExpPenalty;
    ptDifficulty->nDeathExpPenalty = 50;
    const int32_t nMax = DataTablesGetMaxLevel(0);
    const uint32_t dwStart = DataTablesGetExperienceForLevel(0, nMax - 1);
    const uint32_t dwEnd = DataTablesGetExperienceForLevel(0, nMax);
    // Checks that the case is worth running: at 50 percent the span must be at least 85899346 for
    // the product to pass 32 bits.
    ASSERT_GT(uint64_t{dwEnd - dwStart} * 50, uint64_t{UINT32_MAX});
    HUNIT hVictim = Victim(nMax, 0, 0);
    StatsSetUnitStat(hVictim, STAT_EXPERIENCE, static_cast<int32_t>(dwEnd), 0);
    PlayerDeathGoldLoss(m_ptGame, hVictim, nullptr);
    ptDifficulty->nDeathExpPenalty = nSavedPenalty;
    EXPECT_EQ(static_cast<uint32_t>(StatsGetUnitStat(hVictim, STAT_EXPERIENCE, 0)),
              dwEnd - (dwEnd - dwStart) / 2);
    EXPECT_EQ(ClientGetExpLoss(m_ptClient), static_cast<int32_t>((dwEnd - dwStart) / 2));
}

TEST_F(PlrDeathPenaltyTest, GuardedSetterAndDroppingGold)
{
    HUNIT hPlayer = Victim(3, 1000, 0);
    const int32_t nLimit = UnitGetInventoryGoldLimit(hPlayer);
    const int32_t nStashLimit = UnitGetStashGoldLimit(hPlayer);
    struct Case
    {
        int32_t nStat, nValue, nStored;
    };
    // A value out of range is stored as 0, not cut down to the limit. The order of the rows
    // matters: the limit is stored first, so the 0 after limit + 1 shows that the stat was really
    // written.
    for (const Case& c :
         {Case{STAT_GOLD, nLimit, nLimit}, Case{STAT_GOLD, nLimit + 1, 0}, Case{STAT_GOLD, -5, 0},
          Case{STAT_STASH_GOLD, nStashLimit, nStashLimit}, Case{STAT_STASH_GOLD, nStashLimit + 1, 0}})
    {
        PlayerSetGoldStat(hPlayer, c.nStat, c.nValue);
        EXPECT_EQ(StatsGetUnitStat(hPlayer, c.nStat, 0), c.nStored) << c.nStat << " " << c.nValue;
    }

    StatsSetUnitStat(hPlayer, STAT_GOLD, 1000, 0);
    const uint32_t dwId = UnitGetId(hPlayer);
    // Refused are an id that is not the player's, a negative amount and more than the 1000
    // carried. An amount of 0 is accepted but makes no pile.
    EXPECT_FALSE(PlayerDropGold(m_ptGame, hPlayer, dwId + 1000, 10));
    EXPECT_FALSE(PlayerDropGold(m_ptGame, hPlayer, dwId, -1));
    EXPECT_FALSE(PlayerDropGold(m_ptGame, hPlayer, dwId, 1001));
    EXPECT_TRUE(PlayerDropGold(m_ptGame, hPlayer, dwId, 0));
    EXPECT_EQ(GoldPiles(hPlayer).nCount, 0);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_GOLD, 0), 1000);

    EXPECT_TRUE(PlayerDropGold(m_ptGame, hPlayer, dwId, 400));
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_GOLD, 0), 600);
    const Piles tPiles = GoldPiles(hPlayer);
    EXPECT_EQ(tPiles.nCount, 1);
    EXPECT_EQ(tPiles.nGold, 400);
    EXPECT_TRUE(tPiles.bOwnedByVictim);
}

TEST_F(PlrDeathPenaltyTest, NoGoldAppearsOrVanishesBeyondTheLoss)
{
    // The fixed seed repeats the same rounds on each run, so a failing one can be replayed.
    std::mt19937 tRandom(49);
    for (int nRound = 0; nRound < 200; ++nRound)
    {
        const int32_t nLevel = std::uniform_int_distribution<int32_t>(1, 99)(tRandom);
        // Mirrors the carried limit of 10000 per level, so the starting gold is legal and the last
        // check below has its bound.
        const int32_t nLimit = nLevel * 10000;
        const int32_t nCarried = std::uniform_int_distribution<int32_t>(0, nLimit)(tRandom);
        const int32_t nStash = std::uniform_int_distribution<int32_t>(0, 2000000)(tRandom);
        const auto eKiller = static_cast<Killer>(std::uniform_int_distribution<int>(0, 3)(tRandom));
        m_ptGame->bGameType = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 3)(tRandom));
        SCOPED_TRACE(testing::Message()
                     << "level " << nLevel << " carried " << nCarried << " stash " << nStash << " killer "
                     << static_cast<int>(eKiller) << " type " << int{m_ptGame->bGameType});
        HUNIT hVictim = Victim(nLevel, nCarried, nStash);
        // Rounds 9, 19, 29 and so on put the victim where no pile can lie, which tests that
        // undropped gold stays counted.
        if (nRound % 10 == 9)
        {
            Strand(hVictim);
        }
        const int64_t nPilesBefore = GoldPiles(hVictim).nGold;
        PlayerDeathGoldLoss(m_ptGame, hVictim, MakeKiller(eKiller));
        const bool bPlayerKill = eKiller == Killer::Player || eKiller == Killer::PlayerPet;
        // A loss to a player is not destroyed: it lies in the pile or stays with the victim, so
        // adding it would count it twice.
        const int64_t nLost = bPlayerKill ? 0 : StatsGetUnitStat(hVictim, STAT_LAST_DEATH_GOLD_LOSS, 0);
        const int64_t nAfter = int64_t{StatsGetUnitStat(hVictim, STAT_GOLD, 0)} +
                               StatsGetUnitStat(hVictim, STAT_STASH_GOLD, 0) + GoldPiles(hVictim).nGold -
                               nPilesBefore + nLost;
        ASSERT_EQ(nAfter, int64_t{nCarried} + nStash);
        // Gold moved out of the stash to cover the loss must not push the carried gold over its
        // limit.
        ASSERT_LE(StatsGetUnitStat(hVictim, STAT_GOLD, 0), nLimit);
        Reset();
    }
}

} // namespace
