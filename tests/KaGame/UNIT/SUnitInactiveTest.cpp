// Released rooms: which units are stored, what comes back, stored items'
// time, wells, the questions asked of stored units and faults in records.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DRLG/DrlgPreset.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Targets.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaGame/UNIT/InactiveFixture.h"

namespace
{

using katest::InactiveFixture;

// Uses the fixture's default layout, so the tests can call Room(), Monster(), Release() and
// Restore() without a room index.
class InactiveTest : public InactiveFixture
{
};

class InactiveColumnTest : public InactiveFixture
{
protected:
    // One column of two rooms, so rooms 0 and 1 share their X and differ in Y.
    InactiveColumnTest() : InactiveFixture(1, 2) {}
};

// Walks a table of restore values against the preset flag. By the table, 0 drops the monster
// either way, 1 keeps it if it is a preset, and 2 keeps both.
TEST_F(InactiveTest, MonstersOfALevelThatKeepsNoneAreStoredByTheirRestoreColumn)
{
    // The table holds for a level whose own save setting is 0, so this is a precondition of the
    // cases below.
    ASSERT_EQ(DrlgGetLevelSaveMonsters(DungeonGetRoomLevelId(Room())), 0);
    struct SCASE
    {
        uint8_t nRestore;
        bool bPreset;
        bool bStored;
    };
    const SCASE atCases[] = {
        {0, false, false}, {0, true, false}, {1, false, false},
        {1, true, true},   {2, false, true}, {2, true, true},
    };
    for (const SCASE& tCase : atCases)
    {
        SetRestore(tCase.nRestore);
        HUNIT hUnit = Monster();
        if (tCase.bPreset)
        {
            hUnit->dwFlags |= UNITFLAG_PRESETB;
        }
        Release();
        EXPECT_EQ(StoredMonsters(), tCase.bStored ? 1 : 0)
            << "restore " << int{tCase.nRestore} << " preset " << tCase.bPreset;
        // The room must be empty in both outcomes: a monster that gets no record is gone as well,
        // not left standing.
        EXPECT_TRUE(UnitsOf(UNIT_MONSTER).empty());
        // Drops the record before the next case. Otherwise the fifth case would count the fourth
        // one's record too and see 2 instead of 1.
        SUnitInactiveFreeAll(m_ptGame);
    }
}

TEST_F(InactiveTest, ADeadMonsterIsStoredWhenTheRoomSeedsNextDrawDividesByThree)
{
    // With restore 1 and the preset flag a living monster would be stored, as the table test
    // shows, so the seed's draw is what decides here.
    SetRestore(1);
    int nStored = 0;
    for (uint32_t dwSeed = 1; dwSeed <= 24; ++dwSeed)
    {
        HUNIT hUnit = Monster(0, MONMODE_DEAD);
        hUnit->dwFlags |= UNITFLAG_PRESETB;
        SeedInit(&Room()->tSeed, dwSeed);
        // Drawing from a copy foretells the result while the room's seed stays untouched for the
        // release to draw from.
        SSEED tCopy = Room()->tSeed;
        const bool bExpected = SeedNextRandom(&tCopy) % 3 == 0;
        Release();
        EXPECT_EQ(StoredMonsters(), bExpected ? 1 : 0) << "seed " << dwSeed;
        // After one draw the copy and the room's seed must agree. A release that drew twice, or
        // not at all, would leave them apart and shift every later random result of the room.
        EXPECT_EQ(Room()->tSeed.dwLow, tCopy.dwLow) << "one draw";
        nStored += StoredMonsters();
        SUnitInactiveFreeAll(m_ptGame);
    }
    // Both outcomes must turn up among the 24 seeds; otherwise the checks in the loop would have
    // tested one branch alone.
    EXPECT_GT(nStored, 0);
    EXPECT_LT(nStored, 24);
}

TEST_F(InactiveTest, ALivingMonsterOnAPlayersListIsStoredOnTheMonstersSideAndOffTheList)
{
    SetRestore(2);
    // The player stands in room 2, so releasing the monster's room leaves the player and its
    // target list in place.
    HUNIT hPlayer = Place(UNIT_PLAYER, 0, 2);
    HUNIT hMonster = Monster();
    SUnitSetAlignment(hMonster, ALIGNMENT_GOOD, 0);
    TargetsAddTarget(m_ptGame, hMonster, 0, hPlayer->nTargetListNo);
    // Confirms the starting point: the monster really is on a list that belongs to a player.
    ASSERT_LT(hMonster->nTargetListNo, TARGETS_PLAYER_LISTS);
    // The id is read now because the handle must not be used once the release has turned the unit
    // into a record.
    const uint32_t dwId = UnitGetId(hMonster);
    Release();
    ASSERT_EQ(StoredMonsters(), 1);
    const SINACTIVEROOM* ptRoom = Record();
    ASSERT_NE(ptRoom, nullptr);
    const SINACTIVEUNIT* ptRecord = ptRoom->ptMonsters;
    // Masking all three side flags and comparing with one also fails if a second side is set. The
    // monster was on the good side, yet the record must say evil.
    EXPECT_EQ(ptRecord->dwRecordFlags & (INACTIVEFLAG_EVIL | INACTIVEFLAG_GOOD | INACTIVEFLAG_NEUTRAL),
              INACTIVEFLAG_EVIL);
    EXPECT_EQ(ptRecord->dwRecordFlags & INACTIVEFLAG_TARGETLIST, 0u);
    Restore();
    const HUNIT hBack = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId);
    ASSERT_NE(hBack, nullptr);
    EXPECT_EQ(StatsGetAlignment(hBack), ALIGNMENT_EVIL);
    EXPECT_EQ(hBack->nTargetListNo, UNIT_NO_TARGET_LIST);
}

TEST_F(InactiveTest, ARestoredMonsterKeepsItsIdLifeOwnerAndNeutralList)
{
    SetRestore(2);
    // Owner and minion are in room 2 and stay active, so the links are tested from the stored
    // monster's end alone.
    HUNIT hOwner = Monster(2);
    HUNIT hMonster = Monster();
    StatsSetUnitStat(hMonster, STAT_MAX_LIFE, 40 << 8, 0);
    StatsSetUnitStat(hMonster, STAT_LIFE, 15 << 8, 0);
    StatsSetUnitStat(hMonster, STAT_EXPERIENCE, 77, 0);
    HUNIT hMinion = Monster(2);
    AISetOwner(m_ptGame, hMonster, UnitGetId(hOwner), UNIT_MONSTER, 1, 1);
    AIAddMinion(m_ptGame, hMonster, hMinion);
    SUnitSetAlignment(hMonster, ALIGNMENT_NEUTRAL, 0);
    TargetsAddTargetEx(m_ptGame, hMonster, 0, TARGETS_LIST_NEUTRAL);
    const uint32_t dwId = UnitGetId(hMonster);
    Release();
    // A short absence: life must still be 15 << 8 (3840) and not the maximum of 40 << 8 (10240).
    // The second release below tests the long one.
    m_ptGame->dwFrame += 100;
    Restore();
    const HUNIT hBack = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId);
    ASSERT_NE(hBack, nullptr);
    EXPECT_EQ(StatsGetUnitStat(hBack, STAT_LIFE, 0), 15 << 8);
    EXPECT_EQ(StatsGetUnitStat(hBack, STAT_MAX_LIFE, 0), 40 << 8);
    EXPECT_EQ(StatsGetUnitStat(hBack, STAT_EXPERIENCE, 0), 77);
    uint32_t dwOwnerId = 0;
    int32_t eOwnerType = -1;
    AIGetOwnerId(hBack, &dwOwnerId, &eOwnerType);
    EXPECT_EQ(dwOwnerId, UnitGetId(hOwner));
    EXPECT_EQ(eOwnerType, UNIT_MONSTER);
    const SAICONTROL* ptAi = SUnitGetAiControl(hBack);
    // Comparing with both bits matters, since a plain non-zero test would pass with one of them
    // lost.
    EXPECT_EQ(ptAi->wFlags & (AIFLAG_GROUP | AIFLAG_PASS_LEADER), AIFLAG_GROUP | AIFLAG_PASS_LEADER);
    ASSERT_NE(ptAi->ptMinions, nullptr);
    EXPECT_EQ(ptAi->ptMinions->dwUnitId, UnitGetId(hMinion));
    // The minion list must hold one entry; a restore that added the minion twice would show here.
    EXPECT_EQ(ptAi->ptMinions->ptNext, nullptr);
    EXPECT_EQ(StatsGetAlignment(hBack), ALIGNMENT_NEUTRAL);
    EXPECT_EQ(hBack->nTargetListNo, TARGETS_LIST_NEUTRAL);
    // The test sets neither flag itself, so both come from the store and restore. By the table
    // test, the preset flag would also let the monster be stored under restore value 1.
    EXPECT_EQ(hBack->dwFlags & (UNITFLAG_PRESET | UNITFLAG_PRESETB), UNITFLAG_PRESET | UNITFLAG_PRESETB);
    EXPECT_EQ(Record(), nullptr);

    // Stored long enough, it comes back healed.
    Release();
    // The wait is added after the second release, so the time is counted from the new record and
    // not from the first one. Life then goes from 15 << 8 to the maximum.
    m_ptGame->dwFrame += INACTIVE_HEAL_FRAMES;
    Restore();
    const HUNIT hHealed = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId);
    ASSERT_NE(hHealed, nullptr);
    EXPECT_EQ(StatsGetUnitStat(hHealed, STAT_LIFE, 0), 40 << 8);
}

// A town character comes back with its home point and its script, which
// its AI record owns again (and frees with it).
TEST_F(InactiveTest, AStoredTownCharacterKeepsItsHomeAndScript)
{
    auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    katest::ScopedRow<SMONSTERSTATS> tRow(ptRow);
    // Set before the monster is made, so that the unit is a town character from its creation on.
    ptRow->dwFlags |= 1u << MONSTATSFLAG_NPC;
    SetRestore(2);
    HUNIT hNpc = Monster();
    SAICOMMAND* ptHome = AIGetCommand(m_ptGame, hNpc, AI_COMMAND_HOME, 0);
    ptHome->anArgs[0] = UnitGetPosX(hNpc) + 4;
    ptHome->anArgs[1] = UnitGetPosY(hNpc) + 2;
    SPRESETPATHSTEP atSteps[] = {{1, 100, 157}, {2, 150, 157}};
    // The script and its steps are on the stack, so the slot is given a copy from the game's pool.
    // Storing a pointer to the local one would have the AI record free memory that is not from the
    // pool.
    const SPRESETPATH tScript{2, atSteps};
    *AIGetNpcScriptSlot(hNpc) = PresetCopyUnitList(m_ptGame->hMemPool, &tScript);
    const uint32_t dwId = UnitGetId(hNpc);
    // The home point is copied out because ptHome belongs to the unit's AI data and must not be
    // read after the release.
    const SUNITPOINT tHome{ptHome->anArgs[0], ptHome->anArgs[1]};
    Release();
    Restore();
    const HUNIT hBack = SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId);
    ASSERT_NE(hBack, nullptr);
    const SAICOMMAND* ptBackHome = AIFindCommand(hBack, AI_COMMAND_HOME, 0);
    ASSERT_NE(ptBackHome, nullptr);
    EXPECT_EQ(ptBackHome->anArgs[0], tHome.nX);
    EXPECT_EQ(ptBackHome->anArgs[1], tHome.nY);
    SPRESETPATH* const* pptScript = AIGetNpcScriptSlot(hBack);
    ASSERT_NE(*pptScript, nullptr);
    ASSERT_EQ((*pptScript)->nSteps, 2);
    // Checks the second step, so a copy that took over the count but just the first step would
    // fail.
    EXPECT_EQ((*pptScript)->ptSteps[1].nAction, 2);
    EXPECT_EQ((*pptScript)->ptSteps[1].nX, 150);
}

TEST_F(InactiveTest, StoredItemsComeBackWithTimeEnoughOrNotAtAll)
{
    const uint32_t dwFrame = m_ptGame->dwFrame;
    struct SCASE
    {
        uint32_t dwExpiry; // set before the release
        uint32_t dwLater;  // frames before the restore
        bool bBack;
        uint32_t dwMinimum; // expiry at least, after the restore
    };
    // With F as the starting frame: an item due at F + 3000 and restored at F + 10 must have at
    // least the minimum life left; one due at F + 50000 must not lose time; one due at F + 20 has
    // run out by F + 100 and is dropped; an expiry of 0 means none, so even a million frames
    // change nothing.
    const SCASE atCases[] = {
        {dwFrame + 3000, 10, true, dwFrame + 10 + INACTIVE_ITEM_MIN_LIFE},
        {dwFrame + 50000, 10, true, dwFrame + 50000},
        {dwFrame + 20, 100, false, 0},
        {0, 1000000, true, 0},
    };
    for (const SCASE& tCase : atCases)
    {
        // The table's expiries count from the same starting frame, so the clock is set back for
        // each case.
        m_ptGame->dwFrame = dwFrame;
        HUNIT hItem = Item();
        ITEMSSetFloorExpiry(hItem, tCase.dwExpiry);
        Release();
        EXPECT_EQ(StoredItems(), 1);
        m_ptGame->dwFrame += tCase.dwLater;
        // Expiry runs while the room is still released, so the overdue item must leave the record
        // before any restore.
        SUnitInactiveExpireItems(m_ptGame, 0);
        EXPECT_EQ(StoredItems(), tCase.bBack ? 1 : 0) << "expiry " << tCase.dwExpiry;
        Restore();
        const std::vector<HUNIT> vItems = UnitsOf(UNIT_ITEM);
        ASSERT_EQ(vItems.size(), tCase.bBack ? 1u : 0u) << "expiry " << tCase.dwExpiry;
        if (tCase.bBack)
        {
            const uint32_t dwExpiry = ITEMSGetStoredFloorExpiry(vItems[0]);
            // Zero must stay zero and a real expiry must not become zero, which would make the
            // item last for good. The next check cannot show this for the last case, where its
            // minimum is 0.
            EXPECT_EQ(dwExpiry == 0, tCase.dwExpiry == 0);
            EXPECT_GE(dwExpiry, tCase.dwMinimum);
            EXPECT_EQ(UnitGetClass(vItems[0]), katest::ItemIndex("hax"));
            // Removes the restored item so that the next case finds just its own in the room.
            SUnitFreeUnit(m_ptGame, vItems[0]);
        }
    }
}

TEST_F(InactiveTest, AnItemWithSocketedItemsComesBackWhole)
{
    katest::ScopedRow<SITEMSTATS> tAxe(katest::ItemRow("axe"));
    tAxe->nHasInv = 1;
    HUNIT hItem = Item(0, "axe");
    // The inventory is attached by hand, taken from the item's own pool and with the item as its
    // owner.
    hItem->ptInventory = INVENTORYAlloc(hItem->hPool, hItem);
    for (int i = 0; i < 2; ++i)
    {
        HUNIT hGem = SUnitAllocUnit(UNIT_ITEM, katest::ItemIndex("hax"), 0, 0, m_ptGame, nullptr, 0, 6, 0);
        StatsAllocUnitList(hGem, 0, nullptr, nullptr);
        ITEMSSetItemQuality(hGem, ITEMQUALITY_NORMAL);
        ITEMSSetItemLevel(hGem, 1);
        ASSERT_TRUE(INVENTORYAddItem(hItem->ptInventory, hGem, 0));
    }
    Release();
    // One record for three items: the two inside belong to the axe's record and are not counted on
    // their own.
    ASSERT_EQ(StoredItems(), 1);
    Restore();
    const std::vector<HUNIT> vItems = UnitsOf(UNIT_ITEM);
    // The room must list the axe alone. The socketed items are reached through its inventory,
    // which the loop below walks.
    ASSERT_EQ(vItems.size(), 1u);
    int nSocketed = 0;
    for (HUNIT hGem = INVENTORYGetFirstItem(vItems[0]->ptInventory); hGem != nullptr;
         hGem = INVENTORYGetNextItem(hGem))
    {
        ++nSocketed;
    }
    EXPECT_EQ(nSocketed, 2);
}

TEST_F(InactiveTest, AWellRegainsOneChargeAfterOneInterval)
{
    SOBJECTDATA* ptRow = ObjectRow(OBJECT_WELL);
    ptRow->nSubClass = OBJECT_SUBCLASS_WELL;
    // The interval in frames. The flags value starts at 1, and a wait of exactly 100 frames must
    // raise it to 2, so the end of the interval counts as reached.
    ptRow->nParm[0] = 100;
    ptRow->nParm[2] = 2;
    ptRow->nRestore = 1;
    HUNIT hWell = Place(UNIT_OBJECT, OBJECT_WELL);
    hWell->dwFlags |= UNITFLAG_PRESETB;
    UnitSetObjectFlags(hWell, 1);
    Release();
    ASSERT_EQ(StoredOthers(), 1);
    m_ptGame->dwFrame += 100;
    Restore();
    const std::vector<HUNIT> vWells = UnitsOf(UNIT_OBJECT);
    ASSERT_EQ(vWells.size(), 1u);
    EXPECT_EQ(UnitGetObjectFlags(vWells[0]), 2);
    EXPECT_EQ(UnitGetMode(vWells[0]), OBJECTMODE_OPERATING);
    // Counts the events of kind 2 on the well's own chain. Exactly two are expected, so a lost
    // event fails as well as one added twice.
    int nEvents = 0;
    for (const SEVENT* ptEvent = SUnitGetEventList(vWells[0]); ptEvent != nullptr;
         ptEvent = ptEvent->ptUnitNext)
    {
        nEvents += ptEvent->eKind == 2 ? 1 : 0;
    }
    EXPECT_EQ(nEvents, 2);
}

TEST_F(InactiveColumnTest, TwoRoomsWithTheSameXKeepSeparateRecords)
{
    SetRestore(2);
    // The shared X is the point of the test: a lookup by X alone would mix up the two records.
    ASSERT_EQ(Room(0)->tCoords.nX, Room(1)->tCoords.nX);
    Monster(0);
    // Room 1 gets two monsters against one in room 0, so swapped or merged records change the
    // counts.
    Monster(1);
    Monster(1);
    Release(0);
    Release(1);
    EXPECT_EQ(StoredMonsters(0), 1);
    EXPECT_EQ(StoredMonsters(1), 2);
    Restore(1);
    EXPECT_EQ(UnitsOf(UNIT_MONSTER, 1).size(), 2u);
    // Restoring room 1 must use up its own record and leave that of room 0 alone.
    EXPECT_EQ(StoredMonsters(0), 1);
}

class InactiveSquareTest : public InactiveFixture
{
protected:
    // A square of four rooms, where rooms 0 and 3 lie diagonally and differ in both X and Y.
    InactiveSquareTest() : InactiveFixture(2, 2) {}
};

TEST_F(InactiveSquareTest, AStoredDeadMonsterIsFoundOnlyAtItsRoomsOrigin)
{
    SetRestore(2);
    Monster(3, MONMODE_DEAD)->dwFlags |= UNITFLAG_PRESETB;
    SeedInit(&Room(3)->tSeed, 1);
    // A seed whose next draw divides by 3 keeps the dead monster.
    for (uint32_t dwSeed = 1;; ++dwSeed)
    {
        SSEED tCopy;
        SeedInit(&tCopy, dwSeed);
        if (SeedNextRandom(&tCopy) % 3 == 0)
        {
            SeedInit(&Room(3)->tSeed, dwSeed);
            break;
        }
    }
    Release(3);
    ASSERT_EQ(StoredMonsters(3), 1);
    const SCOORDS& tOrigin = Room(3)->tCoords;
    // The search starts from room 0 and must reach the record of room 3. The origin answers for
    // the stored monster; one step to the side, or another class at the same place, must not.
    EXPECT_TRUE(SUnitInactiveHasDeadMonster(m_ptGame, Room(0), tOrigin.nX, tOrigin.nY, MONSTER_THRALL));
    EXPECT_FALSE(SUnitInactiveHasDeadMonster(m_ptGame, Room(0), tOrigin.nX + 1, tOrigin.nY, MONSTER_THRALL));
    EXPECT_FALSE(SUnitInactiveHasDeadMonster(m_ptGame, Room(0), tOrigin.nX, tOrigin.nY, MONSTER_THRALL + 1));
    // An active dead monster answers anywhere in its room.
    HUNIT hDead = Monster(2, MONMODE_DEAD);
    EXPECT_TRUE(SUnitInactiveHasDeadMonster(m_ptGame, Room(3), UnitGetPosX(hDead), UnitGetPosY(hDead),
                                            MONSTER_THRALL));
}

// Three monsters of one class are stored and one call leaves two, so clearing a class takes a call
// for each record. A class without a record changes nothing.
TEST_F(InactiveTest, RemovingAClassTakesOneRecord)
{
    SetRestore(2);
    for (int i = 0; i < 3; ++i)
    {
        Monster();
    }
    Release();
    ASSERT_EQ(StoredMonsters(), 3);
    SUnitInactiveRemoveClass(m_ptGame, UNIT_MONSTER, MONSTER_THRALL, 0);
    EXPECT_EQ(StoredMonsters(), 2);
    SUnitInactiveRemoveClass(m_ptGame, UNIT_MONSTER, MONSTER_THRALL + 1, 0);
    EXPECT_EQ(StoredMonsters(), 2);
}

TEST_F(InactiveTest, AParkedCorpseIsTheSameUnitBackInItsDeadMode)
{
    HUNIT hCorpse = Place(UNIT_PLAYER, 0);
    // The dead mode and the corpse state are both set before the release, which then parks the
    // unit instead of storing a record of it.
    UnitSetMode(hCorpse, PMODE_DEAD);
    StatsSetState(hCorpse, STATE_CORPSE, 1);
    Release();
    EXPECT_TRUE(UnitsOf(UNIT_PLAYER).empty());
    // The corpse has left the room's list but is still found by id under the same handle. It was
    // not freed, so pointers to it stay valid while it is parked.
    ASSERT_EQ(SUnitFindUnit(m_ptGame, UNIT_PLAYER, UnitGetId(hCorpse)), hCorpse);
    EXPECT_NE(hCorpse->dwFlags2 & UNITFLAG2_PARKED, 0u);
    Restore();
    const std::vector<HUNIT> vPlayers = UnitsOf(UNIT_PLAYER);
    ASSERT_EQ(vPlayers.size(), 1u);
    EXPECT_EQ(vPlayers[0], hCorpse);
    EXPECT_EQ(UnitGetMode(hCorpse), PMODE_DEAD);
    EXPECT_EQ(hCorpse->dwFlags2 & UNITFLAG2_PARKED, 0u);
}

// A player unit is made only with its inventory by the loader: a stored
// player that is not a parked corpse, or a preset entry of the player type,
// makes no unit when its room comes back.
TEST_F(InactiveTest, APlayerRecordThatIsNotAParkedCorpseMakesNoUnit)
{
    HUNIT hPlayer = Place(UNIT_PLAYER, 0);
    hPlayer->dwFlags |= UNITFLAG_PRESETB;
    Release();
    ASSERT_EQ(StoredOthers(), 1);
    katest::LogCapture tLog;
    Restore();
    EXPECT_TRUE(UnitsOf(UNIT_PLAYER).empty());
    EXPECT_EQ(tLog.Count("player unit"), 1u);
    // The record is used up although it made no unit, so the next restore does not meet it again.
    EXPECT_EQ(Record(), nullptr);
    // The second way to a player unit, a preset entry, must be refused too.
    EXPECT_EQ(SUnitCreatePresetUnit(m_ptGame, Room(), UNIT_PLAYER, 0, Room()->tCoords.nX + 2,
                                    Room()->tCoords.nY + 2, 1),
              nullptr);
    EXPECT_TRUE(UnitsOf(UNIT_PLAYER).empty());
}

// A monster of the monsters' side that its AI row put on the players' side
// list (the roamers do) comes back on that list with its room; a neutral one
// on the neutral list likewise.
TEST_F(InactiveTest, AMonsterOnAListWithoutPlayersComesBackOnTheSameList)
{
    SetRestore(2);
    struct SListCase
    {
        int32_t nList;
        int32_t eAlign;
    };
    // The first two cases put both sides on the same list, so the list cannot be worked out from
    // the alignment: both must be kept.
    for (const SListCase& tCase : {SListCase{TARGETS_LIST_PLAYERSIDE, ALIGNMENT_EVIL},
                                   SListCase{TARGETS_LIST_PLAYERSIDE, ALIGNMENT_GOOD},
                                   SListCase{TARGETS_LIST_NEUTRAL, ALIGNMENT_NEUTRAL}})
    {
        SCOPED_TRACE(tCase.nList * 10 + tCase.eAlign);
        HUNIT hMonster = Monster();
        SUnitSetAlignment(hMonster, tCase.eAlign, 1);
        TargetsAddTargetEx(m_ptGame, hMonster, 0, tCase.nList);
        const uint32_t dwId = UnitGetId(hMonster);
        Release();
        ASSERT_EQ(StoredMonsters(), 1);
        katest::LogCapture tLog;
        Restore();
        EXPECT_EQ(tLog.Count("eOldAlign"), 0u);
        const std::vector<HUNIT> vMonsters = UnitsOf(UNIT_MONSTER);
        ASSERT_EQ(vMonsters.size(), 1u);
        EXPECT_EQ(UnitGetId(vMonsters[0]), dwId);
        EXPECT_EQ(vMonsters[0]->nTargetListNo, tCase.nList);
        EXPECT_EQ(StatsGetAlignment(vMonsters[0]), tCase.eAlign);
        EXPECT_EQ(Record(), nullptr);
        // Taken off its list before it is freed, so the list keeps no entry for a freed unit. The
        // room is then empty for the next case, which expects a single monster.
        TargetsRemoveUnit(m_ptGame, vMonsters[0]);
        SUnitFreeUnit(m_ptGame, vMonsters[0]);
    }
}

TEST_F(InactiveTest, AFaultyRecordIsReportedAndDroppedAndTheRoomStillComesBack)
{
    SetRestore(2);
    SOBJECTDATA* ptRow = ObjectRow(OBJECT_WOODEN_CHEST);
    ptRow->nRestore = 1;
    Monster();
    Monster();
    HUNIT hChest = Place(UNIT_OBJECT, OBJECT_WOODEN_CHEST);
    hChest->dwFlags |= UNITFLAG_PRESETB;
    Release();
    ASSERT_EQ(StoredMonsters(), 2);
    // An object whose class cannot be made.
    SINACTIVEROOM* ptRoom = Record();
    ASSERT_NE(ptRoom, nullptr);
    ASSERT_EQ(StoredOthers(), 1);
    // The class is spoiled in the record itself, after the release, because a live object of this
    // class could not be placed to begin with.
    ptRoom->ptOthers->nClass = PRESET_OBJECT_INVALID;
    katest::LogCapture tLog;
    Restore();
    EXPECT_EQ(tLog.Count("hUnit"), 1u);
    // The bad object costs nothing else: both monsters are back, and the whole record is gone
    // instead of waiting for another try.
    EXPECT_EQ(UnitsOf(UNIT_MONSTER).size(), 2u);
    EXPECT_TRUE(UnitsOf(UNIT_OBJECT).empty());
    EXPECT_EQ(Record(), nullptr);
}

TEST_F(InactiveTest, StoringAMonsterStillOnAPlayersListEndsTheProcess)
{
    HUNIT hPlayer = Place(UNIT_PLAYER, 0, 2);
    HUNIT hMonster = Monster();
    TargetsAddTarget(m_ptGame, hMonster, 0, hPlayer->nTargetListNo);
    // Release() takes a monster off a player's list first, as an earlier test shows; calling the
    // store function directly skips that step. The statement runs in a child process, so this
    // process and its game live on.
    EXPECT_DEATH(SUnitInactiveStoreUnit(m_ptGame, hMonster), "TARGET_LISTNO_MAX_REGULAR");
}

// Releasing and restoring a room 100 times leaves the pool and the units as
// they were.
TEST_F(InactiveTest, ARoomReleasedAndRestoredAHundredTimesLeavesThePoolWhereItStarted)
{
    SetRestore(2);
    SOBJECTDATA* ptRow = ObjectRow(OBJECT_WOODEN_CHEST);
    ptRow->nRestore = 1;
    for (int i = 0; i < 5; ++i)
    {
        Monster();
        Item();
        Place(UNIT_OBJECT, OBJECT_WOODEN_CHEST)->dwFlags |= UNITFLAG_PRESETB;
    }
    // The first round trip settles the records' own blocks.
    Release();
    Restore();
    // Taken with the room active, after one full round trip, so it compares like with like at the
    // end.
    const size_t nBaseline = PaluGetPoolUsage(m_ptGame->hMemPool);
    std::set<uint32_t> tMonsterIds;
    for (HUNIT hUnit : UnitsOf(UNIT_MONSTER))
    {
        tMonsterIds.insert(UnitGetId(hUnit));
    }
    for (int nRound = 0; nRound < 100; ++nRound)
    {
        Release();
        ASSERT_TRUE(UnitsOf(UNIT_MONSTER).empty());
        Restore();
        ASSERT_EQ(UnitsOf(UNIT_MONSTER).size(), 5u);
        ASSERT_EQ(UnitsOf(UNIT_ITEM).size(), 5u);
        ASSERT_EQ(UnitsOf(UNIT_OBJECT).size(), 5u);
    }
    std::set<uint32_t> tAfter;
    for (HUNIT hUnit : UnitsOf(UNIT_MONSTER))
    {
        tAfter.insert(UnitGetId(hUnit));
    }
    // Comparing the sets of ids shows that the same five monsters came back; the counts in the
    // loop would also pass with new ids.
    EXPECT_EQ(tAfter, tMonsterIds);
    // Usage must match exactly, so a single block lost per round would show up a hundredfold.
    EXPECT_EQ(PaluGetPoolUsage(m_ptGame->hMemPool), nBaseline);
}

// A client walks at random through a 5 x 5 grid for 10,000 frames; rooms
// away from it are released after a while and come back when it returns.
class InactiveWalkTest : public InactiveFixture
{
protected:
    static constexpr int kSide = 5;
    // Rooms are numbered row by row: index = row * 5 + column, which the walk below takes apart
    // again.
    InactiveWalkTest() : InactiveFixture(kSide, kSide) {}
};

TEST_F(InactiveWalkTest, RandomWalksKeepIdsUniqueAndThePoolBounded)
{
    SetRestore(2);
    SOBJECTDATA* ptRow = ObjectRow(OBJECT_WOODEN_CHEST);
    ptRow->nRestore = 1;
    std::set<uint32_t> tMonsterIds;
    for (size_t nRoom = 0; nRoom < m_vRooms.size(); ++nRoom)
    {
        for (int i = 0; i < 3; ++i)
        {
            // Three monsters in each of 25 rooms give 75 ids, the full set that the checks below
            // compare against.
            tMonsterIds.insert(UnitGetId(Monster(nRoom)));
            Item(nRoom);
            Place(UNIT_OBJECT, OBJECT_WOODEN_CHEST, nRoom)->dwFlags |= UNITFLAG_PRESETB;
        }
    }
    // Releases the rooms still marked active and clears their marks, so no room is released twice.
    // It runs before the baseline and again at the end, so both pool readings are taken with every
    // room stored.
    const auto fnReleaseAll = [&](std::vector<bool>& vActive)
    {
        for (size_t nRoom = 0; nRoom < m_vRooms.size(); ++nRoom)
        {
            if (vActive[nRoom])
            {
                Release(nRoom);
                vActive[nRoom] = false;
            }
        }
    };
    std::vector<bool> vActive(m_vRooms.size(), true);
    std::vector<int> vIdle(m_vRooms.size(), 0);
    fnReleaseAll(vActive);
    const size_t nBaseline = PaluGetPoolUsage(m_ptGame->hMemPool);

    // A fixed seed gives the same walk on each run, so a failure can be repeated.
    std::mt19937 tRandom(38);
    int nColumn = kSide / 2;
    int nRow = kSide / 2;
    int nReleases = 0;
    for (int nFrame = 0; nFrame < 10000; ++nFrame)
    {
        ++m_ptGame->dwFrame;
        if (nFrame % 7 == 0)
        {
            // The draw modulo 3 less 1 is a step of -1, 0 or 1, and the clamp keeps the client on
            // the grid: at column 4 a step of 1 gives 5 and is cut back to 4.
            nColumn = std::clamp(nColumn + static_cast<int>(tRandom() % 3) - 1, 0, kSide - 1);
            nRow = std::clamp(nRow + static_cast<int>(tRandom() % 3) - 1, 0, kSide - 1);
        }
        for (size_t nRoom = 0; nRoom < m_vRooms.size(); ++nRoom)
        {
            // The casts keep the differences signed, as they go below zero. Room 13 is column 3,
            // row 2; with the client at column 2, row 2 that gives 1 and 0, which is near.
            const int nDx = static_cast<int>(nRoom) % kSide - nColumn;
            const int nDy = static_cast<int>(nRoom) / kSide - nRow;
            const bool bNear = nDx >= -1 && nDx <= 1 && nDy >= -1 && nDy <= 1;
            if (bNear && !vActive[nRoom])
            {
                Restore(nRoom);
                vActive[nRoom] = true;
            }
            // The count is of frames away in a row, and coming near sets it back to 0. It is
            // raised before the test below, so a room is released in its 133rd frame away.
            vIdle[nRoom] = bNear ? 0 : vIdle[nRoom] + 1;
            if (!bNear && vActive[nRoom] && vIdle[nRoom] > 132)
            {
                Release(nRoom);
                vActive[nRoom] = false;
                ++nReleases;
            }
        }
        if (nFrame % 500 == 0)
        {
            std::set<uint32_t> tSeen;
            for (size_t nRoom = 0; nRoom < m_vRooms.size(); ++nRoom)
            {
                for (HUNIT hUnit : UnitsOf(UNIT_MONSTER, nRoom))
                {
                    // A failed insert means that two active monsters share an id, for instance
                    // after a room was restored twice.
                    ASSERT_TRUE(tSeen.insert(UnitGetId(hUnit)).second) << "id " << UnitGetId(hUnit);
                    ASSERT_EQ(tMonsterIds.count(UnitGetId(hUnit)), 1u);
                    // The lookup by id must give this very unit and not one left over from before
                    // a release.
                    ASSERT_EQ(SUnitFindUnit(m_ptGame, UNIT_MONSTER, UnitGetId(hUnit)), hUnit);
                }
            }
        }
    }
    // Counts just the releases made during the walk and shows that rooms really went and came
    // back; without them the other checks would prove little.
    EXPECT_GT(nReleases, 20);
    fnReleaseAll(vActive);
    EXPECT_EQ(PaluGetPoolUsage(m_ptGame->hMemPool), nBaseline);
    int nStored = 0;
    for (size_t nRoom = 0; nRoom < m_vRooms.size(); ++nRoom)
    {
        nStored += StoredMonsters(nRoom);
    }
    // With every room stored again, the records must add up to all 75 monsters: none lost and none
    // doubled on the way.
    EXPECT_EQ(nStored, static_cast<int>(tMonsterIds.size()));
}

} // namespace
