// The unit record: allocation and release from a pool, owners, hit-by
// records, update marks, static positions and the neutral answers for null.
#include <gtest/gtest.h>

#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/Units.h"
#include "support/KaWorld.h"
#include "support/PoolLeak.h"

namespace
{

class UnitsTest : public ::testing::Test
{
protected:
    // Declared before m_hPool, whose initializer reads it; members are initialized in declaration
    // order.
    katest::TestPool m_tPool{"units test"};
    HPALUPOOL m_hPool = m_tPool.Get();
};

// Reads a released record's type and id before its memory is reused; the
// block sits in the allocator's quarantine, so the checker must not object.
__attribute__((no_sanitize("address"))) void sReadReleased(const SUNIT* ptUnit, int32_t* peType,
                                                           uint32_t* pdwId)
{
    // The volatile access makes the compiler perform both reads instead of dropping or reordering
    // them around the release.
    const volatile SUNIT* ptRecord = ptUnit;
    *peType = ptRecord->eType;
    *pdwId = ptRecord->dwUnitId;
}

TEST_F(UnitsTest, EveryTypeAllocatesAndFreesBackToThePool)
{
    for (int32_t eType = UNIT_PLAYER; eType < NUM_UNITTYPE; ++eType)
    {
        // Usage and block counts are taken afresh for each type, so a leak is reported against the
        // type that caused it and does not carry into the next round.
        const size_t nUsage = PaluGetPoolUsage(m_hPool);
        const katest::PoolBlocks tBlocks = m_tPool.Count();
        const HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        ASSERT_NE(hUnit, nullptr);
        EXPECT_EQ(hUnit->eType, eType);
        EXPECT_EQ(hUnit->hPool, m_hPool);
        EXPECT_EQ(hUnit->dwUnitId, 0u);
        EXPECT_EQ(hUnit->nClass, 0);
        EXPECT_EQ(hUnit->ptStatList, nullptr);
        EXPECT_EQ(hUnit->ptSkillList, nullptr);
        if (eType == UNIT_MONSTER)
        {
            // A monster's type data is a block of its own, so allocation takes two blocks where
            // the other types take one and leave pData null.
            ASSERT_NE(hUnit->uTypeData.ptMonsterData, nullptr);
            EXPECT_EQ(hUnit->uTypeData.ptMonsterData->wSuperUniqueId, 0);
            EXPECT_TRUE(tBlocks.Grew(2));
        }
        else
        {
            EXPECT_EQ(hUnit->uTypeData.pData, nullptr);
            EXPECT_TRUE(tBlocks.Grew(1));
        }
        if (UnitIsStaticType(eType))
        {
            UnitAllocStaticPath(hUnit);
            SSTATICPATH* ptStatic = hUnit->ptStaticPath;
            ASSERT_NE(ptStatic, nullptr);
            UnitAllocStaticPath(hUnit); // keeps the one it has
            EXPECT_EQ(hUnit->ptStaticPath, ptStatic);
            // The static path is a separate block reached through the record, so it is released
            // before the record.
            UnitFreeStaticPath(hUnit);
        }
        UnitFreeRecord(hUnit);
        EXPECT_EQ(PaluGetPoolUsage(m_hPool), nUsage) << eType;
        // One UnitFreeRecord call must return the monster's data block along with the record, or
        // the count would stay one block up.
        EXPECT_TRUE(tBlocks.Unchanged()) << eType;
    }
}

TEST_F(UnitsTest, ReleasedRecordReadsNoTypeAndNoId)
{
    const HUNIT hUnit = UnitAllocRecord(m_hPool, UNIT_MONSTER);
    // An id other than 0 and 0xFFFFFFFF, so a value left over from before the release would show
    // up in the check.
    hUnit->dwUnitId = 42;
    UnitFreeRecord(hUnit);
    int32_t eType = 0;
    uint32_t dwId = 0;
    sReadReleased(hUnit, &eType, &dwId);
    // The release overwrites the type with NUM_UNITTYPE, one past the last type the loop above
    // allocates, and the id with all bits set. A stale handle therefore matches no real type.
    EXPECT_EQ(eType, NUM_UNITTYPE);
    EXPECT_EQ(dwId, 0xFFFFFFFFu);
}

TEST_F(UnitsTest, OwnerIsRecordedAndClearedWithoutStatList)
{
    const HUNIT hMissile = UnitAllocRecord(m_hPool, UNIT_MISSILE);
    const HUNIT hCaster = UnitAllocRecord(m_hPool, UNIT_PLAYER);
    hCaster->dwUnitId = 17;
    // The owner is stored as a type and an id, copied from the caster. The whole of dwFlags2 is
    // compared, so no other bit may be set, and recording an owner must not create a stat list.
    UnitSetOwner(hMissile, hCaster);
    EXPECT_EQ(hMissile->eOwnerType, UNIT_PLAYER);
    EXPECT_EQ(hMissile->dwOwnerId, 17u);
    EXPECT_EQ(hMissile->dwFlags2, UNITFLAG2_HASOWNER);
    EXPECT_EQ(hMissile->ptStatList, nullptr);

    // This form needs no owner unit: none with id 5 exists here. It replaces the earlier owner
    // without a clear in between.
    UnitSetOwnerTypeAndId(hMissile, UNIT_MONSTER, 5);
    EXPECT_EQ(hMissile->eOwnerType, UNIT_MONSTER);
    EXPECT_EQ(hMissile->dwOwnerId, 5u);

    for (int i = 0; i < 2; ++i) // clearing twice is harmless
    {
        UnitSetOwner(hMissile, nullptr);
        EXPECT_EQ(hMissile->eOwnerType, 0);
        EXPECT_EQ(hMissile->dwOwnerId, 0u);
        EXPECT_EQ(hMissile->dwFlags2 & UNITFLAG2_HASOWNER, 0u);
    }
    UnitFreeRecord(hCaster);
    UnitFreeRecord(hMissile);
}

TEST_F(UnitsTest, HitByIsRecordedAndCleared)
{
    const HUNIT hTarget = UnitAllocRecord(m_hPool, UNIT_MONSTER);
    const HUNIT hHitter = UnitAllocRecord(m_hPool, UNIT_PLAYER);
    hHitter->dwUnitId = 3;
    UnitSetHitBy(hTarget, hHitter);
    EXPECT_EQ(hTarget->eHitByType, UNIT_PLAYER);
    EXPECT_EQ(hTarget->dwHitById, 3u);
    EXPECT_NE(hTarget->dwFlags2 & UNITFLAG2_HASHITBY, 0u);
    // A null hitter is a valid argument that clears the type, the id and the flag together. A null
    // target is not, as the death test below shows.
    UnitSetHitBy(hTarget, nullptr);
    EXPECT_EQ(hTarget->eHitByType, 0);
    EXPECT_EQ(hTarget->dwHitById, 0u);
    EXPECT_EQ(hTarget->dwFlags2 & UNITFLAG2_HASHITBY, 0u);
    UnitFreeRecord(hHitter);
    UnitFreeRecord(hTarget);
}

TEST_F(UnitsTest, UpdateFlagsMarkTheUnitChangedInItsRoom)
{
    katest::TestRoom tRoom(m_hPool, 10, 20, 25, 25);
    const HUNIT hMonster = UnitAllocRecord(m_hPool, UNIT_MONSTER);
    const HUNIT hPlayer = UnitAllocRecord(m_hPool, UNIT_PLAYER);
    // The units get a position but are never added to the room's list, because marking finds the
    // room through the path. Both tiles lie inside the room's x 10..34 and y 20..44.
    katest::GivePath(hMonster, tRoom.Room(), 12, 22);
    katest::GivePath(hPlayer, tRoom.Room(), 13, 22);

    UnitSetUpdateFlags(hMonster, 1);
    // Linking the monster twice would make its ptChangedNext point at itself; the null link
    // checked below rules that out.
    UnitSetUpdateFlags(hMonster, 1); // on the changed list once
    EXPECT_EQ(hMonster->dwFlags2, UNITFLAG2_UPDATE);
    UnitSetUpdateFlags(hPlayer, 1);
    // A player gets a second bit beside UNITFLAG2_UPDATE. Switching the update off further down
    // clears only UNITFLAG2_UPDATE and leaves the player bit set.
    EXPECT_EQ(hPlayer->dwFlags2, UNITFLAG2_UPDATE | UNITFLAG2_UPDATEPLAYER);
    // Newly marked units go to the head, so the player stands before the monster.
    EXPECT_EQ(tRoom.Room()->ptChangedUnitFirst, hPlayer);
    EXPECT_EQ(hPlayer->ptChangedNext, hMonster);
    EXPECT_EQ(hMonster->ptChangedNext, nullptr);
    EXPECT_NE(hMonster->dwFlags & UNITFLAG_ONCHANGEDLIST, 0u);
    EXPECT_EQ(tRoom.Act()->bChangedUnits, 1);

    UnitSetUpdateFlags(hPlayer, 0);
    EXPECT_EQ(hPlayer->dwFlags2, UNITFLAG2_UPDATEPLAYER);
    UnitSetUpdateFlags(nullptr, 1);

    // Both units are freed while tRoom, which their paths name, is still in scope.
    katest::FreeUnit(hPlayer);
    katest::FreeUnit(hMonster);
}

TEST_F(UnitsTest, RoomWithoutUpdatesKeepsNoChangedList)
{
    katest::TestRoom tRoom(m_hPool, 0, 0, 10, 10);
    tRoom.Room()->dwFlags = ROOM_FLAG_NOUPDATES;
    const HUNIT hItem = UnitAllocRecord(m_hPool, UNIT_ITEM);
    katest::GiveStaticPath(hItem, tRoom.Room(), 3, 4);
    UnitMarkChanged(hItem);
    EXPECT_EQ(tRoom.Room()->ptChangedUnitFirst, nullptr);
    EXPECT_EQ(hItem->dwFlags & UNITFLAG_ONCHANGEDLIST, 0u);
    // The flag stops only the change tracking; the item's static path still names its room.
    EXPECT_EQ(UnitGetRoom(hItem), tRoom.Room());
    katest::FreeUnit(hItem);
}

TEST_F(UnitsTest, StaticDirectionReadsTheRightRecord)
{
    const HUNIT hTile = UnitAllocRecord(m_hPool, UNIT_TILE);
    // A tile's direction comes from its static path and a monster's from its path. The different
    // values 5 and 40 show which record was read, and neither needs a room.
    katest::GiveStaticPath(hTile, nullptr, 0, 0)->bDirection = 5;
    EXPECT_EQ(UnitGetStaticDirection(hTile), 5);
    const HUNIT hMonster = UnitAllocRecord(m_hPool, UNIT_MONSTER);
    EXPECT_EQ(UnitGetStaticDirection(hMonster), 0); // no path yet
    PathSetDirection(katest::GivePath(hMonster, nullptr, 0, 0), 40);
    EXPECT_EQ(UnitGetStaticDirection(hMonster), 40);
    katest::FreeUnit(hMonster);
    katest::FreeUnit(hTile);
}

TEST_F(UnitsTest, SmallAccessors)
{
    const HUNIT hPlayer = UnitAllocRecord(m_hPool, UNIT_PLAYER);
    hPlayer->dwInteractUnitId = 9;
    // Reading the id also resets it, so a second call would return 0.
    EXPECT_EQ(UnitTakeInteractUnitId(hPlayer), 9u);
    EXPECT_EQ(hPlayer->dwInteractUnitId, 0u);
    int nData = 0;
    // Only the pointer makes the round trip; what it points at is never read.
    UnitSetExtraData(hPlayer, &nData);
    EXPECT_EQ(UnitGetExtraData(hPlayer), &nData);
    // Two bits are set in one call and one is cleared in the next. Comparing the whole word shows
    // that the other bit survives and that nothing else was touched.
    UnitChangeFlags(hPlayer, UNIT_MASK_SPAWNNOITEM | UNITFLAG_FINDCLASSA, 1);
    UnitChangeFlags(hPlayer, UNITFLAG_FINDCLASSA, 0);
    EXPECT_EQ(hPlayer->dwFlags, UNIT_MASK_SPAWNNOITEM);
    EXPECT_EQ(UnitGetRoom(hPlayer), nullptr); // no path
    UnitFreeRecord(hPlayer);
}

// Null is the only argument here, so no fixture or pool is needed.
TEST(UnitsNull, NeutralAnswersAndIgnoredCalls)
{
    UnitFreeRecord(nullptr);
    UnitChangeFlags(nullptr, 1, 1);
    UnitSetOwner(nullptr, nullptr);
    UnitSetOwnerTypeAndId(nullptr, UNIT_PLAYER, 1);
    UnitSetUpdateFlags(nullptr, 0);
    EXPECT_EQ(PathGetDirection(nullptr), 0);
    // Without a path the mask has all 16 bits set, unlike the zero, null or false of the other
    // path queries.
    EXPECT_EQ(PathGetCollisionMask(nullptr), 0xFFFFu);
    EXPECT_EQ(PathGetTargetUnit(nullptr), nullptr);
    EXPECT_FALSE(PathTestMoved(nullptr));
    EXPECT_FALSE(PathHasStepsLeft(nullptr));
    EXPECT_EQ(PathGetUnitCollisionPattern(nullptr), 0);
}

// These calls treat a null unit as a programming error and end the process with code 255, where
// those in the test above ignore it. The expected text is the name in the assertion, which differs
// between functions.
TEST(UnitsNullDeathTest, AccessorsAssertTheirUnit)
{
    EXPECT_EXIT(UnitGetExtraData(nullptr), ::testing::ExitedWithCode(255), "hUnit");
    EXPECT_EXIT(UnitSetHitBy(nullptr, nullptr), ::testing::ExitedWithCode(255), "ptUnit");
    EXPECT_EXIT(UnitGetStaticDirection(nullptr), ::testing::ExitedWithCode(255), "ptUnit");
    EXPECT_EXIT(UnitMarkChanged(nullptr), ::testing::ExitedWithCode(255), "hUnit");
}

} // namespace
