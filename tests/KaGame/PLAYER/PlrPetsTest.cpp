// The pets of a player: maxima, the oldest pet making room, the hireling's
// dead record, pets following or leaving their owner, walks that survive
// pets dying under them, and what the clients hear.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/PLAYER/PlayerFixture.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/ScopedRow.h"

namespace
{

// Gives a player summoned monsters and hirelings, calls the PlayerPets functions on them, and
// checks the pet count, the type found for an id and whether the unit is dead or gone. The fixture
// edits shared monster and pet type rows, so each test starts from a summon kind without flags or
// group and switches on what it needs. Tests that listen to a client read its packets through
// SentIds, and each reading covers what was sent since the one before. Pets are mostly followed by
// id, because a removed pet's unit may no longer exist.
constexpr int32_t kSummon = 4; // a kind without group
constexpr int32_t kCompanion = 1;
constexpr uint8_t kPetInfo = 0x7A;
constexpr uint8_t kHirelingInfo = 0x81;
constexpr uint8_t kHirelingState = 0x9B;

class PlrPetsTest : public katest::PlayerFixture
{
protected:
    // Monsters are made killable because the removing passes kill such pets through the death
    // code. With its flags at zero the summon kind neither warps nor keeps range, and group 0
    // excludes no other kind. nBaseMax is not set here, so a test that depends on it must do so
    // itself.
    PlrPetsTest()
        : m_tMonsterRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL))),
          m_tSummonRow(PetRow(kSummon)), m_tHirelingRow(PetRow(PLAYER_PET_HIRELING))
    {
        m_tMonsterRow->dwFlags |= 1u << MONSTATSFLAG_KILLABLE;
        m_tSummonRow->dwFlags = 0;
        m_tSummonRow->nGroup = 0;
    }

    // The cast opens a shared table row for writing, so callers hold the result in a ScopedRow
    // rather than write through the bare pointer.
    static SPETTYPESTATS* PetRow(int32_t nKind)
    {
        return const_cast<SPETTYPESTATS*>(DataTablesGetPetTypeStats(nKind));
    }

    // Takes an id rather than a unit, since a handle kept from before the removal could be stale.
    // A unit that is no longer found counts as dead.
    static bool Dead(SGAMEDATA* ptGame, uint32_t dwPetId)
    {
        HUNIT hPet = SUnitFindUnit(ptGame, UNIT_MONSTER, dwPetId);
        return hPet == nullptr || SUnitIsDead(hPet);
    }

    // The ids come back in order of summoning, so index 0 is the oldest pet. They include pets
    // that did not survive: with a maximum of 3, four summons return four ids of which the first
    // is already dead.
    std::vector<uint32_t> Summon(HUNIT hOwner, int nCount, int32_t nMax, int32_t nKind = kSummon)
    {
        std::vector<uint32_t> vIds;
        for (int n = 0; n < nCount; ++n)
        {
            HUNIT hPet = Monster();
            // The id is read before the pet is added, because the add itself may kill the new pet.
            vIds.push_back(UnitGetId(hPet));
            PlayerPetsAddSummon(m_ptGame, hOwner, hPet, nKind, nMax);
        }
        return vIds;
    }

    // dwNameId marks the record, so that a test can recognise it later, as with 40 in the owner's
    // death test.
    HUNIT Hire(HUNIT hOwner, uint32_t dwNameId)
    {
        HUNIT hHireling = Monster();
        PlayerPetsAdd(m_ptGame, hOwner, hHireling, PLAYER_PET_HIRELING, SPETRECORD{7, dwNameId, 1});
        return hHireling;
    }

    static int Count(const std::vector<uint8_t>& vIds, uint8_t bId)
    {
        return static_cast<int>(std::count(vIds.begin(), vIds.end(), bId));
    }

    katest::ScopedRow<SMONSTERSTATS> m_tMonsterRow;
    katest::ScopedRow<SPETTYPESTATS> m_tSummonRow;
    katest::ScopedRow<SPETTYPESTATS> m_tHirelingRow;
    // Filled by PlayerWithClient; it stays null in tests that take their owner from Player().
    SCLIENT* m_ptClient = nullptr;
};

TEST_F(PlrPetsTest, MaximaDecideWhoStays)
{
    HUNIT hOwner = PlayerWithClient(&m_ptClient);
    // Throws away what was sent while the player was set up, so that the counts below start from
    // nothing.
    SentIds(m_ptClient);

    // No maximum from the kind nor from a skill: the new pet dies.
    m_tSummonRow->nBaseMax = 0;
    const std::vector<uint32_t> vNone = Summon(hOwner, 1, 0);
    EXPECT_TRUE(Dead(m_ptGame, vNone[0]));
    EXPECT_EQ(PlayerPetsCount(hOwner), 0);
    EXPECT_GE(Count(SentIds(m_ptClient), kPetInfo), 1) << "the removal";

    // Three allowed: a fourth summon kills the oldest.
    const std::vector<uint32_t> vIds = Summon(hOwner, 4, 3);
    EXPECT_GE(Count(SentIds(m_ptClient), kPetInfo), 4 + 1) << "four adds and the removal";
    EXPECT_EQ(PlayerPetsCount(hOwner), 3);
    EXPECT_TRUE(Dead(m_ptGame, vIds[0]));
    // Type 0 is the answer for an id that is not in the owner's list.
    EXPECT_EQ(PlayerPetsGetPetType(hOwner, vIds[0]), 0);
    EXPECT_EQ(UnitGetId(PlayerPetsGetFirstOfType(m_ptGame, hOwner, kSummon, 0)), vIds[1]);

    // A lower maximum kills the oldest above it.
    PlayerPetsSetMax(m_ptGame, hOwner, kSummon, 1);
    // Pets 1, 2 and 3 were left, so a maximum of 1 removes 1 and 2 and keeps the newest.
    EXPECT_EQ(PlayerPetsCount(hOwner), 1);
    EXPECT_TRUE(Dead(m_ptGame, vIds[1]));
    EXPECT_FALSE(Dead(m_ptGame, vIds[3]));

    // Kind 1 only ever takes the maximum 1.
    PlayerPetsSetMax(m_ptGame, hOwner, kCompanion, 1);
    PlayerPetsSetMax(m_ptGame, hOwner, kCompanion, 2);
    // The maximum 2 is offered twice, by the call above and by the summon itself. Neither is
    // taken, so the second companion still drives out the first.
    const std::vector<uint32_t> vCompanions = Summon(hOwner, 2, 2, kCompanion);
    EXPECT_TRUE(Dead(m_ptGame, vCompanions[0]));
    EXPECT_EQ(PlayerPetsGetPetType(hOwner, vCompanions[1]), kCompanion);
}

TEST_F(PlrPetsTest, RangedPetsStayWithinFortySubtiles)
{
    m_tSummonRow->dwFlags = 1u << PETTYPEFLAG_RANGE;
    HUNIT hOwner = Player();
    const uint32_t dwPet = Summon(hOwner, 1, 1)[0];
    HUNIT hPet = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwPet);
    // The limit is on the squared distance and is inclusive: 40 * 40 = 1600 stays, and one subtile
    // more on the other axis gives 1601 and loses the pet. The distance runs to the point passed
    // in, as neither owner nor pet is moved here.
    const int32_t nX = UnitGetPosX(hPet) + 40;
    const int32_t nY = UnitGetPosY(hPet);
    PlayerPetsFollowOwner(m_ptGame, hOwner, nX, nY); // 1600
    EXPECT_EQ(PlayerPetsGetPetType(hOwner, dwPet), kSummon);
    PlayerPetsFollowOwner(m_ptGame, hOwner, nX, nY + 1); // 1601
    EXPECT_EQ(PlayerPetsGetPetType(hOwner, dwPet), 0);
    EXPECT_TRUE(Dead(m_ptGame, dwPet));

    // A kind that neither warps nor keeps range loses every pet on a move.
    m_tSummonRow->dwFlags = 0;
    const std::vector<uint32_t> vIds = Summon(hOwner, 2, 2);
    PlayerPetsFollowOwner(m_ptGame, hOwner, nX, nY);
    EXPECT_EQ(PlayerPetsCount(hOwner), 0);
    EXPECT_TRUE(Dead(m_ptGame, vIds[0]) && Dead(m_ptGame, vIds[1]));
}

TEST_F(PlrPetsTest, OwnerDeathKeepsTheHirelingAsDeadRecord)
{
    HUNIT hOwner = PlayerWithClient(&m_ptClient);
    const std::vector<uint32_t> vSummons = Summon(hOwner, 2, 2);
    HUNIT hHireling = Hire(hOwner, 40);
    // Reading the ids here also empties them, so the later count of kHirelingState covers the
    // removal alone.
    std::vector<uint8_t> vSent = SentIds(m_ptClient);
    EXPECT_EQ(Count(vSent, kHirelingInfo), 1);

    PlayerPetsRemoveAll(m_ptGame, hOwner);
    EXPECT_TRUE(Dead(m_ptGame, vSummons[0]) && Dead(m_ptGame, vSummons[1]));
    // With 0 as last argument the search passes over a dead record; with 1 it finds it too.
    EXPECT_EQ(PlayerPetsGetFirstOfType(m_ptGame, hOwner, PLAYER_PET_HIRELING, 0), nullptr);
    EXPECT_EQ(PlayerPetsGetFirstOfType(m_ptGame, hOwner, PLAYER_PET_HIRELING, 1), hHireling);
    // The dead record still counts as a pet: both summons are gone and the hireling remains.
    EXPECT_EQ(PlayerPetsCount(hOwner), 1);
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_NE(PlayerPetsGetPetRecord(m_ptGame, hOwner, UnitGetId(hHireling)), nullptr);
    EXPECT_EQ(PlayerPetsGetPetRecord(m_ptGame, hOwner, UnitGetId(hHireling))->dwNameId, 40U);
    EXPECT_EQ(Count(SentIds(m_ptClient), kHirelingState), 1);

    // Revived, it is a live pet again and the clients hear of it.
    EXPECT_TRUE(PlayerPetsOnPetRevive(m_ptGame, hOwner, hHireling));
    EXPECT_EQ(PlayerPetsGetFirstOfType(m_ptGame, hOwner, PLAYER_PET_HIRELING, 0), hHireling);
    EXPECT_EQ(Count(SentIds(m_ptClient), kHirelingInfo), 1);
}

TEST_F(PlrPetsTest, ANewHirelingReplacesTheRecordEvenUnderALoweredMaximum)
{
    HUNIT hOwner = Player();
    // Raised to 3 first, so that three hirelings can stand side by side before the maximum is
    // lowered.
    PlayerPetsSetMax(m_ptGame, hOwner, PLAYER_PET_HIRELING, 3);
    const uint32_t dwFirst = UnitGetId(Hire(hOwner, 1));
    Hire(hOwner, 2);
    Hire(hOwner, 3);
    // The hireling kind is never trimmed to a lowered maximum ...
    PlayerPetsSetMax(m_ptGame, hOwner, PLAYER_PET_HIRELING, 1);
    EXPECT_EQ(PlayerPetsCount(hOwner), 3);
    // ... so the next hire removes the oldest until the new one fits.
    HUNIT hNew = Hire(hOwner, 4);
    // One hire removes all three older ones, not just the first: 3 become 0, and the new one makes
    // 1.
    EXPECT_EQ(PlayerPetsCount(hOwner), 1);
    EXPECT_TRUE(Dead(m_ptGame, dwFirst));
    // The 1 would let a dead record be found as well, so this also shows that none is left ahead
    // of the new hireling.
    EXPECT_EQ(PlayerPetsGetFirstOfType(m_ptGame, hOwner, PLAYER_PET_HIRELING, 1), hNew);
}

TEST_F(PlrPetsTest, ExclusiveGroupsRemoveTheOtherKinds)
{
    constexpr int32_t kOther = 2;
    // Held for this test alone, as the fixture keeps just the summon and hireling rows.
    katest::ScopedRow<SPETTYPESTATS> tOther(PetRow(kOther));
    tOther->nGroup = 9;
    HUNIT hOwner = Player();
    const std::vector<uint32_t> vOthers = Summon(hOwner, 2, 2, kOther);
    Summon(hOwner, 1, 1); // group 0: nothing removed
    EXPECT_EQ(PlayerPetsCount(hOwner), 3);
    // Now both kinds share group 9. The next summon removes the two others, while the earlier
    // summon stays under its own maximum of 2, which leaves two pets.
    m_tSummonRow->nGroup = 9;
    Summon(hOwner, 1, 2);
    EXPECT_EQ(PlayerPetsCount(hOwner), 2);
    EXPECT_TRUE(Dead(m_ptGame, vOthers[0]) && Dead(m_ptGame, vOthers[1]));
}

// Killing a pet through the death code reports its death, which removes it
// from the list being walked.
void sKillThroughDeathCode(SGAMEDATA* ptGame, HUNIT, HUNIT hPet, void* pData)
{
    SUnitDmgKillUnit(ptGame, hPet, nullptr, 1);
    ++*static_cast<int*>(pData);
}

TEST_F(PlrPetsTest, WalksSurvivePetsDyingUnderThem)
{
    HUNIT hOwner = Player();
    for (HUNIT hPet : {Monster(), Monster(), Monster()})
    {
        // The owner is set so that the death code can report the death to him; the Summon helper
        // does not do this.
        AISetOwner(m_ptGame, hPet, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
        PlayerPetsAddSummon(m_ptGame, hOwner, hPet, kSummon, 3);
    }
    int nVisited = 0;
    PlayerPetsIterate(m_ptGame, hOwner, sKillThroughDeathCode, &nVisited);
    // Each visit removes the pet being visited, so a walk that looked for the next entry only
    // after the callback would stop early or read a removed one.
    EXPECT_EQ(nVisited, 3);
    EXPECT_EQ(PlayerPetsCount(hOwner), 0);

    // The removing passes kill killable pets through the same code.
    Summon(hOwner, 3, 3);
    PlayerPetsSetMax(m_ptGame, hOwner, kSummon, 0);
    EXPECT_EQ(PlayerPetsCount(hOwner), 0);
    Summon(hOwner, 3, 3);
    // The kind has no flags, so this move already drops all three pets, and PlayerPetsRemoveAll
    // then has to cope with an empty list.
    PlayerPetsFollowOwner(m_ptGame, hOwner, 0, 0);
    PlayerPetsRemoveAll(m_ptGame, hOwner);
    EXPECT_EQ(PlayerPetsCount(hOwner), 0);
}

TEST_F(PlrPetsTest, RefreshDropsGoneSummonsButNeverTheHireling)
{
    HUNIT hOwner = Player();
    const std::vector<uint32_t> vIds = Summon(hOwner, 2, 2);
    HUNIT hHireling = Hire(hOwner, 5);
    // The unit is freed without passing through the pet functions, so the owner's list goes on
    // naming it until the refresh.
    SUnitFreeUnit(m_ptGame, SUnitFindUnit(m_ptGame, UNIT_MONSTER, vIds[0]));
    // The hireling is dead before the refresh, yet its entry must outlast it.
    SUnitDmgKillUnit(m_ptGame, hHireling, nullptr, 0);
    PlayerPetsRefresh(m_ptGame, hOwner);
    EXPECT_EQ(PlayerPetsGetPetType(hOwner, vIds[0]), 0);
    EXPECT_EQ(PlayerPetsGetPetType(hOwner, vIds[1]), kSummon);
    EXPECT_EQ(PlayerPetsGetPetType(hOwner, UnitGetId(hHireling)), PLAYER_PET_HIRELING);
}

} // namespace

namespace
{

TEST_F(PlrPetsTest, ThePartyRefreshEventDropsGoneSummons)
{
    HUNIT hOwner = Player();
    const std::vector<uint32_t> vIds = Summon(hOwner, 2, 2);
    SUnitFreeUnit(m_ptGame, SUnitFindUnit(m_ptGame, UNIT_MONSTER, vIds[0]));
    // The event is due one frame ahead, so the frame number has to be advanced before the events
    // are processed. The refresh is reached through the event alone, with no direct call to
    // PlayerPetsRefresh.
    EventAddUnitEvent(m_ptGame, hOwner, PLAYER_EVENT_PARTY, static_cast<int32_t>(m_ptGame->dwFrame) + 1, 0,
                      0);
    m_ptGame->dwFrame += 1;
    EventProcessEvents(m_ptGame);
    EXPECT_EQ(PlayerPetsGetPetType(hOwner, vIds[0]), 0);
    // The pet whose unit still exists must stay, so the event drops single entries rather than
    // clearing the list.
    EXPECT_EQ(PlayerPetsGetPetType(hOwner, vIds[1]), kSummon);
}

} // namespace
