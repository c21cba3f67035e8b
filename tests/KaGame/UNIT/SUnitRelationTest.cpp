// Owners, hostility and alliance of units, the pet and party skill targets,
// alignment with the room's player-unit count, interaction and the small
// per-unit records.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/Friendly.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/ScopedRow.h"
#include "tests/KaGame/UNIT/ServerUnitFixture.h"

namespace
{

constexpr int32_t kSkill = 0; // a skills row the tests give the target flags

// Hero() and Fiend() return units that already stand on a side, so a hostility test starts from a
// known alignment. Owner links go through Own(), and changes to the skills table go through
// FlagSkill(), whose row guards live in m_vRows until TearDown().
class SUnitRelationTest : public katest::ServerUnitFixture
{
protected:
    // Hands the same unit back, so a unit can be made, aligned and passed on in one expression, as
    // in Side(Monster(), ALIGNMENT_NEUTRAL).
    HUNIT Side(HUNIT hUnit, int32_t eAlign)
    {
        SUnitSetAlignment(hUnit, eAlign, 0);
        return hUnit;
    }
    HUNIT Hero() { return Side(Player(), ALIGNMENT_GOOD); }
    HUNIT Fiend() { return Side(Monster(), ALIGNMENT_EVIL); }
    // The link is given as the owner's id and type, not as a handle. This is why a test can free
    // the owner and still ask questions about the unit it owned.
    void Own(HUNIT hMonster, HUNIT hOwner)
    {
        AISetOwner(m_ptGame, hMonster, UnitGetId(hOwner), UnitGetType(hOwner), 0, 0);
    }
    // Gives the skill row the flag for the rest of the test.
    void FlagSkill(int nFlag)
    {
        // The cast opens the shared table row itself for writing, so the code under test sees the
        // change when it looks up kSkill.
        auto* ptRow = const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(kSkill));
        ASSERT_NE(ptRow, nullptr);
        m_vRows.push_back(std::make_unique<katest::ScopedRow<SSKILLSTATS>>(ptRow));
        // The flag number is split into a word and a bit. Number 37, for example, gives word 37 /
        // 32 = 1 and bit 37 % 32 = 5.
        ptRow->dwFlags[nFlag / 32] |= 1u << (nFlag % 32);
    }
    void TearDown() override
    {
        // The guards hold a pointer into the skills table, so they go before the base fixture
        // takes down its own state.
        m_vRows.clear();
        ServerUnitFixture::TearDown();
    }

    // Holding each guard by pointer lets the vector grow without moving the guard itself.
    std::vector<std::unique_ptr<katest::ScopedRow<SSKILLSTATS>>> m_vRows;
};

// The missile gets no alignment from the test, only an owner. Against an evil monster the hero's
// side makes it hostile; once that monster turns good, the same call gives false.
TEST_F(SUnitRelationTest, AMissileFightsForItsOwnerAndTheSidesDecide)
{
    HUNIT hHero = Hero();
    HUNIT hFiend = Fiend();
    HUNIT hMissile = Missile();
    UnitSetOwner(hMissile, hHero);
    EXPECT_TRUE(SUnitAreHostile(m_ptGame, hMissile, hFiend));
    Side(hFiend, ALIGNMENT_GOOD);
    EXPECT_FALSE(SUnitAreHostile(m_ptGame, hMissile, hFiend));
    EXPECT_EQ(SUnitGetOwner(m_ptGame, hMissile), hHero);
    EXPECT_EQ(SUnitGetOwner(m_ptGame, hFiend), nullptr);
}

// The two arguments are not treated alike, so swapping them can change the answer. A caller has to
// pass the unit whose whole owner chain matters as the second one.
TEST_F(SUnitRelationTest, TheSecondUnitFollowsItsOwnersTheFirstOnlyItsDirectOwner)
{
    HUNIT hHero = Hero();
    HUNIT hMaster = Fiend();
    HUNIT hSummon = Fiend();
    Own(hMaster, hHero);
    Own(hSummon, hMaster);
    HUNIT hStranger = Fiend();
    // summon -> master -> player: as second argument the summon fights for the player.
    EXPECT_TRUE(SUnitAreHostile(m_ptGame, hStranger, hSummon));
    // As first argument it fights for its master, on the stranger's side.
    EXPECT_FALSE(SUnitAreHostile(m_ptGame, hSummon, hStranger));
    // A freed owner ends the chain at the unit before it.
    SUnitFreeUnit(m_ptGame, hHero);
    // The walk from hSummon now ends at hMaster, who is evil like hStranger, so the two no longer
    // count as enemies.
    EXPECT_FALSE(SUnitAreHostile(m_ptGame, hStranger, hSummon));
}

TEST_F(SUnitRelationTest, MonstersOwningEachOtherGiveABoundedAnswer)
{
    HUNIT hHero = Hero();
    // Rings of 2 and 3 and a chain longer than the limit; the unit marked
    // good is where the walk stops, so the hero finds a friend there.
    struct SCASE
    {
        int nUnits;
        int nRingTo; // the last unit's owner; -1: none
        // Index in vChain of the unit whose side decides. In the case {2, 0, 1}, unit 0 belongs to
        // 1 and 1 belongs to 0, and the answer follows unit 1.
        int nStop;
    };
    // The last case uses UNIT_OWNER_CHAIN_MAX as an index into 12 units, so its chain must be
    // lengthened if that limit ever reaches 12.
    const SCASE tCases[] = {{2, 0, 1}, {3, 0, 2}, {12, -1, UNIT_OWNER_CHAIN_MAX}};
    for (const SCASE& tCase : tCases)
    {
        std::vector<HUNIT> vChain;
        for (int n = 0; n < tCase.nUnits; ++n)
        {
            vChain.push_back(Fiend());
        }
        // Links each unit to the next and leaves the last without an owner, unless nRingTo closes
        // the ring below.
        for (int n = 0; n + 1 < tCase.nUnits; ++n)
        {
            Own(vChain[n], vChain[n + 1]);
        }
        if (tCase.nRingTo >= 0)
        {
            Own(vChain.back(), vChain[tCase.nRingTo]);
        }
        // With the whole chain evil the hero finds an enemy. The chain goes in as the second
        // argument because that is the one followed past its direct owner.
        EXPECT_TRUE(SUnitAreHostile(m_ptGame, hHero, vChain[0])) << tCase.nUnits;
        // One unit changes sides and the others stay evil, so a flipped answer shows that the walk
        // ended on exactly this unit.
        Side(vChain[tCase.nStop], ALIGNMENT_GOOD);
        EXPECT_FALSE(SUnitAreHostile(m_ptGame, hHero, vChain[0])) << tCase.nUnits;
    }
    // A monster that owns itself stays itself.
    HUNIT hSelf = Fiend();
    Own(hSelf, hSelf);
    EXPECT_TRUE(SUnitAreHostile(m_ptGame, hHero, hSelf));
}

// The relation has a direction: after A declares B hostile, A against B gives true while B against
// A still gives false. Code that needs to know about either direction has to ask twice.
TEST_F(SUnitRelationTest, PlayersAreHostileOnlyThroughTheFirstOnesRelation)
{
    HUNIT hA = Hero();
    HUNIT hB = Hero();
    EXPECT_FALSE(SUnitAreHostile(m_ptGame, hA, hB));
    FriendlySetHostile(m_ptGame, hA, hB);
    EXPECT_TRUE(SUnitAreHostile(m_ptGame, hA, hB));
    EXPECT_FALSE(SUnitAreHostile(m_ptGame, hB, hA));
    EXPECT_FALSE(SUnitAreHostile(m_ptGame, hA, hA));
    EXPECT_FALSE(SUnitAreHostile(m_ptGame, nullptr, nullptr));
    // A unit compared with nothing counts as an enemy.
    EXPECT_TRUE(SUnitAreHostile(m_ptGame, hA, nullptr));
}

// Being on the good side together does not make two players allies; they need a common party. A
// player is its own ally even before it has a party.
TEST_F(SUnitRelationTest, PlayersAreAlliedOnlyInOneParty)
{
    HUNIT hA = Hero();
    HUNIT hB = Hero();
    HUNIT hC = Hero();
    EXPECT_FALSE(SUnitAreAllied(m_ptGame, hA, hB)) << "no party on either side";
    EXPECT_TRUE(SUnitAreAllied(m_ptGame, hA, hA));
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    PartyAddMember(m_ptGame, wParty, hA);
    PartyAddMember(m_ptGame, wParty, hB);
    EXPECT_TRUE(SUnitAreAllied(m_ptGame, hA, hB));
    EXPECT_FALSE(SUnitAreAllied(m_ptGame, hA, hC));
    EXPECT_EQ(SUnitGetPartyId(hA), wParty);
    EXPECT_EQ(SUnitGetPartyId(hC), PARTY_NONE);
    EXPECT_EQ(SUnitGetPartyId(nullptr), PARTY_NONE);
    // A monster has no party of its own, so its alliance with a player has to come through its
    // owner, as the pet below shows.
    EXPECT_EQ(SUnitGetPartyId(Fiend()), PARTY_NONE);

    // A pet is allied with what its owner is allied with.
    HUNIT hPet = Fiend();
    Own(hPet, hB);
    EXPECT_TRUE(SUnitAreAllied(m_ptGame, hPet, hA));
    EXPECT_FALSE(SUnitAreAllied(m_ptGame, hPet, hC));
}

// Neutral is not a side of its own: two neutral monsters are hostile to each other and not allied,
// whereas two evil ones are allied.
TEST_F(SUnitRelationTest, NeutralUnitsAreEveryonesEnemy)
{
    HUNIT hNeutral = Side(Monster(), ALIGNMENT_NEUTRAL);
    EXPECT_TRUE(SUnitAreHostile(m_ptGame, hNeutral, Fiend()));
    EXPECT_TRUE(SUnitAreHostile(m_ptGame, Fiend(), hNeutral));
    EXPECT_TRUE(SUnitAreHostile(m_ptGame, hNeutral, Hero()));
    EXPECT_TRUE(SUnitAreHostile(m_ptGame, Hero(), hNeutral));
    EXPECT_TRUE(SUnitAreHostile(m_ptGame, hNeutral, Side(Monster(), ALIGNMENT_NEUTRAL)));
    EXPECT_FALSE(SUnitAreAllied(m_ptGame, hNeutral, Side(Monster(), ALIGNMENT_NEUTRAL)));
    EXPECT_TRUE(SUnitAreAllied(m_ptGame, Fiend(), Fiend()));
}

TEST_F(SUnitRelationTest, AMonsterChangingSidesMovesTheRoomsPlayerUnitCount)
{
    HUNIT hMonster = Monster();
    // Taken before the first alignment call, so the later checks measure changes and do not depend
    // on what else the room holds.
    const int32_t nBefore = DungeonGetPlayerUnits(Room());
    Side(hMonster, ALIGNMENT_EVIL);
    EXPECT_EQ(DungeonGetPlayerUnits(Room()), nBefore);
    Side(hMonster, ALIGNMENT_GOOD);
    EXPECT_EQ(StatsGetAlignment(hMonster), ALIGNMENT_GOOD);
    EXPECT_EQ(DungeonGetPlayerUnits(Room()), nBefore + 1);
    // Setting the side a unit already has must not count it again. The counter moves on a real
    // change of side: evil to good adds one, good to evil takes it away.
    Side(hMonster, ALIGNMENT_GOOD);
    EXPECT_EQ(DungeonGetPlayerUnits(Room()), nBefore + 1);
    Side(hMonster, ALIGNMENT_EVIL);
    EXPECT_EQ(DungeonGetPlayerUnits(Room()), nBefore);
    // The side travels to the clients.
    EXPECT_TRUE(StatsGetStateChanged(hMonster, STATE_ALIGNMENT));
}

TEST_F(SUnitRelationTest, UnitsMarkedNeverEvilRefuseTheMonstersSide)
{
    HUNIT hMonster = Side(Monster(), ALIGNMENT_GOOD);
    // The mark is set by hand on a unit that is already good. The request for evil is then dropped
    // without an error and the old side stays, while neutral is still accepted.
    hMonster->dwFlags |= 0x80000000;
    Side(hMonster, ALIGNMENT_EVIL);
    EXPECT_EQ(StatsGetAlignment(hMonster), ALIGNMENT_GOOD);
    Side(hMonster, ALIGNMENT_NEUTRAL);
    EXPECT_EQ(StatsGetAlignment(hMonster), ALIGNMENT_NEUTRAL);
    // There is no check here because returning at all is the expected result: a null unit is
    // ignored.
    SUnitSetAlignment(nullptr, ALIGNMENT_GOOD, 0);
    // NUM_ALIGNMENT is the first value past the valid sides, so it tests the edge of the range.
    // The assertion ends a child process, and the test itself goes on.
    EXPECT_DEATH(SUnitSetAlignment(hMonster, NUM_ALIGNMENT, 0), "eAlignNew < NUM_ALIGNMENT");
}

TEST_F(SUnitRelationTest, PetAndPartySkillTargets)
{
    HUNIT hHero = Hero();
    HUNIT hFriend = Hero();
    HUNIT hStranger = Hero();
    HUNIT hPet = Fiend();
    HUNIT hFriendsPet = Fiend();
    Own(hPet, hHero);
    Own(hFriendsPet, hFriend);
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    PartyAddMember(m_ptGame, wParty, hHero);
    PartyAddMember(m_ptGame, wParty, hFriend);

    // Without the row's flags no target passes.
    EXPECT_FALSE(SUnitIsOwnPetSkillTarget(nullptr, hHero, hPet, kSkill));
    EXPECT_FALSE(SUnitIsPartySkillTarget(m_ptGame, hHero, hFriend, kSkill));
    FlagSkill(SKILLFLAG_TARGETPET);
    FlagSkill(SKILLFLAG_TARGETALLY);

    // Both flags are now set, so the refusals that follow come from the caster, the target or the
    // skill number and not from the row. The pet check manages without a game pointer.
    EXPECT_TRUE(SUnitIsOwnPetSkillTarget(nullptr, hHero, hPet, kSkill));
    EXPECT_FALSE(SUnitIsOwnPetSkillTarget(nullptr, hHero, hFriendsPet, kSkill));
    EXPECT_FALSE(SUnitIsOwnPetSkillTarget(nullptr, hHero, hFriend, kSkill));
    EXPECT_FALSE(SUnitIsOwnPetSkillTarget(nullptr, hHero, hPet, -1));
    EXPECT_FALSE(SUnitIsOwnPetSkillTarget(nullptr, nullptr, hPet, kSkill));
    // Only a player has such pets, whatever a monster's id.
    HUNIT hMonster = Fiend();
    Own(hPet, hMonster);
    // The owner record now says player but carries the monster's id. Comparing that record with
    // the caster's id alone would let the monster through, so the caster's own type has to count.
    hPet->eOwnerType = UNIT_PLAYER;
    EXPECT_FALSE(SUnitIsOwnPetSkillTarget(nullptr, hMonster, hPet, kSkill));

    EXPECT_TRUE(SUnitIsPartySkillTarget(m_ptGame, hHero, hFriend, kSkill));
    EXPECT_TRUE(SUnitIsPartySkillTarget(m_ptGame, hHero, hHero, kSkill));
    // The pet passes through its owner's party, although its own alignment is evil.
    EXPECT_TRUE(SUnitIsPartySkillTarget(m_ptGame, hHero, hFriendsPet, kSkill));
    EXPECT_FALSE(SUnitIsPartySkillTarget(m_ptGame, hHero, hStranger, kSkill));
    // Two units without a party both report PARTY_NONE, and that match must not be taken for a
    // shared party, even when caster and target are the same player.
    EXPECT_FALSE(SUnitIsPartySkillTarget(m_ptGame, hStranger, hStranger, kSkill)) << "in no party";
    EXPECT_FALSE(SUnitIsPartySkillTarget(m_ptGame, hHero, Fiend(), kSkill)) << "a monster without owner";
    EXPECT_FALSE(SUnitIsPartySkillTarget(m_ptGame, hFriendsPet, hHero, kSkill)) << "only players cast";
    EXPECT_FALSE(SUnitIsPartySkillTarget(m_ptGame, hHero, hFriend, 1 << 20));
}

TEST_F(SUnitRelationTest, TheFirstInteractionPartnerStays)
{
    HUNIT hHero = Hero();
    HUNIT hNpc = Fiend();
    int32_t eType = 0;
    uint32_t dwId = 0;
    // Brings the record to its empty state first. Both outputs start at 0, so the values checked
    // next must have been written by the call even though it returns 0.
    SUnitClearInteract(hHero);
    EXPECT_EQ(SUnitGetInteract(hHero, &eType, &dwId), 0);
    EXPECT_EQ(eType, NUM_UNITTYPE);
    EXPECT_EQ(dwId, 0xFFFFFFFFu);
    EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hHero), nullptr);

    SUnitSetInteract(hHero, UNIT_MONSTER, UnitGetId(hNpc));
    // Ignored, since a partner is already recorded: the type stays UNIT_MONSTER and the id stays
    // that of hNpc until the record is cleared.
    SUnitSetInteract(hHero, UNIT_PLAYER, UnitGetId(hHero));
    EXPECT_EQ(SUnitGetInteract(hHero, &eType, &dwId), 1);
    EXPECT_EQ(eType, UNIT_MONSTER);
    EXPECT_EQ(dwId, UnitGetId(hNpc));
    EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hHero), hNpc);
    SUnitClearInteract(hHero);
    EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hHero), nullptr);
}

TEST_F(SUnitRelationTest, SmallRecordsOfAUnit)
{
    HUNIT hHero = Hero();
    HUNIT hFiend = Fiend();
    HUNIT hMissile = Missile();
    SUnitSetSpecialFlags(hHero, 2);
    EXPECT_EQ(SUnitGetSpecialFlags(hHero), 2);
    SUnitSetTypeDataValue(hHero, 17);
    SUnitSetTypeDataValue(hFiend, 23);
    // A missile does not keep such a value. The call is harmless, and reading it back gives
    // 0xFFFFFFFF instead of 5.
    SUnitSetTypeDataValue(hMissile, 5);
    EXPECT_EQ(SUnitGetTypeDataValue(hHero), 17u);
    EXPECT_EQ(SUnitGetTypeDataValue(hFiend), 23u);
    EXPECT_EQ(SUnitGetTypeDataValue(hMissile), 0xFFFFFFFFu);
    EXPECT_DEATH(SUnitGetSpecialFlags(nullptr), "hUnit");

    // The hitter is listed by type and id and found while it exists.
    EXPECT_EQ(SUnitGetListedUnit(m_ptGame, hFiend), nullptr);
    UnitSetHitBy(hFiend, hHero);
    EXPECT_EQ(SUnitGetListedUnit(m_ptGame, hFiend), hHero);

    auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    // The guard has to exist before the writes below, so that it holds the row as it was.
    const katest::ScopedRow<SMONSTERSTATS> tRow(ptRow);
    // The field is unsigned and -30 is stored as 226. The getter has to read it back as a signed
    // byte, or the result would be 226.
    tRow->nColdEffect[0] = static_cast<uint8_t>(-30);
    tRow->nColdEffect[2] = 12;
    m_ptGame->bDifficulty = 0;
    EXPECT_EQ(SUnitGetMonsterDifficultyValue(m_ptGame, hFiend), -30);
    // The difficulty is the index into nColdEffect, so 2 picks the 12 written above and 0 picked
    // the -30.
    m_ptGame->bDifficulty = 2;
    EXPECT_EQ(SUnitGetMonsterDifficultyValue(m_ptGame, hFiend), 12);
    // A player, like a null unit, has no monster row to read and gets the fixed value -50.
    EXPECT_EQ(SUnitGetMonsterDifficultyValue(m_ptGame, hHero), -50);
    EXPECT_EQ(SUnitGetMonsterDifficultyValue(m_ptGame, nullptr), -50);
    m_ptGame->bDifficulty = 0;
}

} // namespace
