// Summons made pets of their owner, and town portals with their partners.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "SkillsFixture.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/KaDrlg.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillsSummonTestLocal
{

namespace
{

constexpr uint16_t kNoPortalCode = 24;

// Adds rooms in LEVEL_HEARTHOLD to the fixture's own, so a test can ask for a portal inside the
// town or open one from Room(0) that leads there.
class SkillsSummonTest : public katest::SkillsFixture
{
protected:
    SkillsSummonTest()
    {
        SACT* ptAct = m_ptGame->ptAct[0];
        // A portal to LEVEL_HEARTHOLD has its partner standing in that level, so the level needs
        // rooms of its own before the portal test runs.
        m_vTown =
            katest::BuildRoomGrid(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD), 2, 1, 8);
    }

    // A request to summon the fixture's monster class at a free point of
    // room 0 for the owner.
    SSKILLSUMMONREQUEST Request(HUNIT hOwner, uint32_t dwFlags) const
    {
        const HROOM hRoom = Room(0);
        // SUMMON_AT_POINT is part of each request and dwFlags only adds to it. The point lies 20
        // subtiles in from the room's origin on both axes, and tests shift nX or nY afterwards to
        // get a spot that no earlier pet holds.
        return SSKILLSUMMONREQUEST{SUMMON_AT_POINT | dwFlags,
                                   hOwner,
                                   MONSTER_THRALL,
                                   0,
                                   1,
                                   hRoom->tCoords.nX + 20,
                                   hRoom->tCoords.nY + 20,
                                   0,
                                   1};
    }

    std::vector<HUNIT> Objects() const { return Units(UNITKIND_OBJECT); }

    // The level a portal leads to is kept in the object data's bAttributes. uTypeData is read as
    // object data here, so pass only objects.
    static uint8_t Destination(HUNIT hPortal) { return hPortal->uTypeData.ptObjectData->bAttributes; }

    std::vector<HROOM> m_vTown;
};

TEST_F(SkillsSummonTest, ASummonIsAPetOfItsOwner)
{
    HUNIT hOwner = Monster();
    SSKILLSUMMONREQUEST tRequest = Request(hOwner, 0);
    HUNIT hPet = SkillsSummonPet(m_ptGame, &tRequest);
    ASSERT_NE(hPet, nullptr);
    EXPECT_EQ(UnitGetPosX(hPet), tRequest.nX);
    EXPECT_EQ(UnitGetPosY(hPet), tRequest.nY);
    // The top bit is the summoned flag. It is set by default, and the second summon below shows
    // that SUMMON_NO_SUMMONED_FLAG leaves it out.
    EXPECT_NE(hPet->dwFlags & 0x80000000, 0U);
    EXPECT_NE(hPet->dwFlags & UNIT_MASK_SPAWNNOITEM, 0U);
    EXPECT_EQ(AIGetOwner(hPet), hOwner);
    // The think comes 25 frames on.
    bool bThink = false;
    for (const katest::UnitEvent& tEvent : Events(hPet, {2}))
    {
        // Event frames are absolute: a pet made at frame 100 must have an event at frame 125. The
        // pet may have other events of this kind, so one match is enough.
        bThink = bThink || tEvent.nFrame == static_cast<int32_t>(m_ptGame->dwFrame) + 25;
    }
    EXPECT_TRUE(bThink);
    // Without the summoned flag.
    tRequest = Request(hOwner, SUMMON_NO_SUMMONED_FLAG);
    // The first pet still stands on the old point, so the second is asked for 6 subtiles further
    // on.
    tRequest.nX += 6;
    HUNIT hPlain = SkillsSummonPet(m_ptGame, &tRequest);
    ASSERT_NE(hPlain, nullptr);
    EXPECT_EQ(hPlain->dwFlags & 0x80000000, 0U);
}

TEST_F(SkillsSummonTest, TheKeptSummonIsReplacedAndABlockedSpotMayRefuse)
{
    HUNIT hOwner = Monster();
    SSKILLSUMMONREQUEST tRequest = Request(hOwner, SUMMON_KEEP_ONE);
    HUNIT hFirst = SkillsSummonPet(m_ptGame, &tRequest);
    ASSERT_NE(hFirst, nullptr);
    // With SUMMON_KEEP_ONE the owner's type data value holds the id of the kept pet, which is how
    // the next summon can find the one to replace.
    EXPECT_EQ(SUnitGetTypeDataValue(hOwner), UnitGetId(hFirst));
    tRequest.nX += 6;
    HUNIT hSecond = SkillsSummonPet(m_ptGame, &tRequest);
    ASSERT_NE(hSecond, nullptr);
    EXPECT_EQ(SUnitGetTypeDataValue(hOwner), UnitGetId(hSecond));
    // Replacing kills the earlier pet; it is not merely dropped from the owner's record.
    EXPECT_TRUE(SUnitIsDead(hFirst));
    EXPECT_FALSE(SUnitIsDead(hSecond));

    // A wall on the spot: none at once with 0x4, else a spot near it.
    tRequest = Request(hOwner, SUMMON_NO_SECOND_TRY);
    // The pets of this test were placed at the base point and 6 along x, so 8 along y gives a spot
    // where the wall alone blocks.
    tRequest.nY += 8;
    CollisionSetMaskWithSize(Room(0), tRequest.nX, tRequest.nY, 3, 0x1);
    EXPECT_EQ(SkillsSummonPet(m_ptGame, &tRequest), nullptr);
    // Plain assignment drops SUMMON_NO_SECOND_TRY while the blocked point stays the same, so the
    // flag alone decides between no pet and one nearby.
    tRequest.dwSummonFlags = SUMMON_AT_POINT;
    HUNIT hNear = SkillsSummonPet(m_ptGame, &tRequest);
    ASSERT_NE(hNear, nullptr);
    // The pet may share one coordinate with the blocked point, but not both.
    EXPECT_FALSE(UnitGetPosX(hNear) == tRequest.nX && UnitGetPosY(hNear) == tRequest.nY);
    // No room at the point: none.
    tRequest.nX = -1000;
    // A second try is still allowed here, so the null comes from the point and not from the flag.
    EXPECT_EQ(SkillsSummonPet(m_ptGame, &tRequest), nullptr);
}

TEST_F(SkillsSummonTest, APortalInTownIsRefusedButTheRedPortalToItsLevel)
{
    HUNIT hPlayer = Player();
    const HROOM hTown = m_vTown[0];
    const int32_t nX = hTown->tCoords.nX + 10;
    const int32_t nY = hTown->tCoords.nY + 10;
    // From town, OBJECT_TOWN_PORTAL is refused for both levels, while OBJECT_LASTING_PORTAL is
    // refused for LEVEL_THORNFIELD and let through for level 39. Class and level therefore decide
    // together.
    const struct
    {
        int32_t nClass;
        int32_t nLevel;
        bool bRefused;
    } tCases[] = {{OBJECT_TOWN_PORTAL, LEVEL_THORNFIELD, true},
                  {OBJECT_LASTING_PORTAL, LEVEL_THORNFIELD, true},
                  {OBJECT_TOWN_PORTAL, 39, true},
                  {OBJECT_LASTING_PORTAL, 39, false}};
    for (const auto& tCase : tCases)
    {
        // The refusal is read from this flag on the player. Three refused cases come before the
        // one let through, so a flag left over from them would make the last case look refused.
        hPlayer->dwFlags &= ~UNITFLAG_EVENTCODE;
        HUNIT hPortal = hPlayer; // must be cleared
        SkillsCreatePortal(m_ptGame, hPlayer, hTown, nX, nY, tCase.nLevel, &hPortal, tCase.nClass, 0);
        EXPECT_EQ((hPlayer->dwFlags & UNITFLAG_EVENTCODE) != 0, tCase.bRefused)
            << tCase.nClass << " " << tCase.nLevel;
        if (tCase.bRefused)
        {
            EXPECT_EQ(hPortal, nullptr);
        }
    }
}

TEST_F(SkillsSummonTest, APortalOpensWithItsPartnerInTheDestination)
{
    HUNIT hPlayer = Player();
    HUNIT hPortal = nullptr;
    ASSERT_EQ(SkillsCreatePortal(m_ptGame, hPlayer, Room(0), UnitGetPosX(hPlayer) + 6,
                                 UnitGetPosY(hPlayer) + 6, LEVEL_HEARTHOLD, &hPortal, OBJECT_TOWN_PORTAL, 0),
              1);
    ASSERT_NE(hPortal, nullptr);
    EXPECT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hPortal)), LEVEL_THORNFIELD);
    EXPECT_EQ(Destination(hPortal), LEVEL_HEARTHOLD);
    // The two portals own each other, so either end finds its partner through SUnitGetOwner.
    HUNIT hPartner = SUnitGetOwner(m_ptGame, hPortal);
    ASSERT_NE(hPartner, nullptr);
    EXPECT_EQ(SUnitGetOwner(m_ptGame, hPartner), hPortal);
    EXPECT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hPartner)), LEVEL_HEARTHOLD);
    // The destinations cross: the near portal stands in LEVEL_THORNFIELD and leads to
    // LEVEL_HEARTHOLD, and its partner the reverse.
    EXPECT_EQ(Destination(hPartner), LEVEL_THORNFIELD);
    EXPECT_EQ(UnitGetObjectFlags(hPartner) & 0x3, 0x3);
    // The two ends start in different modes: the near one is still operating while the partner is
    // already open.
    EXPECT_EQ(UnitGetMode(hPortal), OBJECTMODE_OPERATING);
    EXPECT_EQ(UnitGetMode(hPartner), OBJECTMODE_OPENED);
    EXPECT_EQ(Objects().size(), 2U);
}

TEST_F(SkillsSummonTest, APortalToAnotherActOrWithoutAPartnerLeavesNothing)
{
    HUNIT hPlayer = Player();
    katest::LogCapture tLog;
    // Level 40 comes twice to show that the second refusal still returns 0 but adds no log line.
    // Level 0 fails without that message.
    for (const int32_t nLevel : {40, 40, 0})
    {
        // Starting from a unit that is not null proves that the call itself clears the output on
        // failure.
        HUNIT hPortal = hPlayer;
        EXPECT_EQ(SkillsCreatePortal(m_ptGame, hPlayer, Room(0), UnitGetPosX(hPlayer) + 6,
                                     UnitGetPosY(hPlayer) + 6, nLevel, &hPortal, OBJECT_TOWN_PORTAL, 0),
                  0)
            << nLevel;
        EXPECT_EQ(hPortal, nullptr) << nLevel;
        EXPECT_TRUE(Objects().empty()) << nLevel;
    }
    // The refusal is logged once a process, however often this test runs in it.
    static size_t snLogged = 0;
    // The count is summed over repeats of the test in one process: the first run adds 1 and a
    // later one adds 0, so the total stays 1.
    snLogged +=
        tLog.Count("SkillsCreatePortal: a portal from level 2 may not lead to level 40 of another act");
    EXPECT_EQ(snLogged, 1U);
    // Callers without an output.
    EXPECT_EQ(SkillsCreatePortal(m_ptGame, nullptr, Room(0), UnitGetPosX(hPlayer) + 6,
                                 UnitGetPosY(hPlayer) + 6, LEVEL_HEARTHOLD, nullptr, OBJECT_TOWN_PORTAL, 1),
              1);
}

} // namespace

} // namespace SkillsSummonTestLocal
