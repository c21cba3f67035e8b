// Quest 35 of act 5: the ritual object's word starts the altars when no
// town portal stands in level 120; a portal resets them; three superunique
// deaths win with experience for the strong enough; the gate of levels 118
// and 128; the portal count never below 0.
#include <gtest/gtest.h>

#include <array>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act5Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A5q5TestLocal
{

namespace
{

constexpr int32_t kWord = 20002;
constexpr std::array<int32_t, 3> kAltarClasses = {475, 474, 476};
constexpr std::array<int32_t, 3> kDeathClasses = {541, 542, 540};

class A5Q5Test : public katest::Act5Fixture
{
protected:
    A5Q5Test() : Act5Fixture({LEVEL_FROSTHOLD, LEVEL_SUMMIT_HALLS}) {}

    // The three altars and the ritual object, announced by their inits.
    void PlaceAltars()
    {
        void (*const pfnInits[3])(SOBJECTINITPARAM*) = {A5Q5ObjInitFunc65, A5Q5ObjInitFunc63,
                                                        A5Q5ObjInitFunc64};
        const SUNITPOINT tCentre = CentreOf(RoomOf(LEVEL_SUMMIT_HALLS));
        for (size_t n = 0; n < m_hAltars.size(); ++n)
        {
            m_hAltars[n] = PlaceAt(UNIT_OBJECT, kAltarClasses[n], RoomOf(LEVEL_SUMMIT_HALLS),
                                   tCentre.nX - 8 + 8 * static_cast<int32_t>(n), tCentre.nY - 6);
            SOBJECTINITPARAM tInit = InitRequest(m_hAltars[n]);
            pfnInits[n](&tInit);
        }
        m_hRitual = PlaceAt(UNIT_OBJECT, 1, RoomOf(LEVEL_SUMMIT_HALLS), tCentre.nX, tCentre.nY + 6);
        SOBJECTINITPARAM tInit = InitRequest(m_hRitual);
        A5Q5ObjInitFunc72(&tInit);
    }
    // The player operates the ritual object and answers its word.
    void StartAt(HUNIT hPlayer)
    {
        UnitSetMode(m_hRitual, OBJECTMODE_NEUTRAL);
        SOBJECTPARAM tParam = OperateRequest(m_hRitual, hPlayer);
        A5Q5ObjOperateFunc65(&tParam);
        Word(hPlayer, nullptr, kWord);
    }
    // Each altar's quest event: the superuniques come.
    std::vector<HUNIT> CallTheSuperUniques()
    {
        std::vector<HUNIT> vCalled;
        for (size_t n = 0; n < m_hAltars.size(); ++n)
        {
            const size_t nBefore = Monsters(kDeathClasses[n]).size();
            QUESTSObjectHook(m_ptGame, m_hAltars[n]);
            const std::vector<HUNIT> vNow = Monsters(kDeathClasses[n]);
            if (vNow.size() > nBefore)
            {
                vCalled.push_back(vNow.front());
            }
        }
        return vCalled;
    }
    HUNIT Portal() { return Place(UNIT_OBJECT, OBJECT_TOWN_PORTAL, RoomOf(LEVEL_SUMMIT_HALLS)); }

    std::array<HUNIT, 3> m_hAltars{};
    HUNIT m_hRitual = nullptr;
};

TEST_F(A5Q5Test, TheRitualStartsWithoutPortalsResetsOnOneAndIsWonByThreeDeaths)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A5_RITUAL);
    PlaceAltars();
    const HUNIT hPlayer = Act5Player(LEVEL_SUMMIT_HALLS);
    SetLevel(hPlayer, 25);
    const HUNIT hWeak = Act5Player(LEVEL_SUMMIT_HALLS);
    SetLevel(hWeak, 12);
    pQuest->bState = 3;

    StartAt(hPlayer);
    EXPECT_EQ(pQuest->bStatus, 3);
    for (const HUNIT hAltar : m_hAltars)
    {
        EXPECT_EQ(UnitGetMode(hAltar), OBJECTMODE_SPECIAL1);
    }
    EXPECT_EQ(CallTheSuperUniques().size(), 3u);
    for (const HUNIT hAltar : m_hAltars)
    {
        EXPECT_EQ(UnitGetMode(hAltar), OBJECTMODE_SPECIAL2);
    }

    // A town portal in the level takes the superuniques away and stops it;
    // the word is refused while the portal stands.
    const HUNIT hPortal = Portal();
    A5Q5PortalOpened(m_ptGame, hPortal);
    for (const HUNIT hAltar : m_hAltars)
    {
        EXPECT_EQ(UnitGetMode(hAltar), OBJECTMODE_NEUTRAL);
    }
    EXPECT_EQ(A5Q5GetPortalCount(m_ptGame), 1);
    StartAt(hPlayer);
    EXPECT_EQ(UnitGetMode(m_hAltars[0]), OBJECTMODE_NEUTRAL) << "refused while a portal stands";
    A5Q5PortalRemoved(m_ptGame, hPortal);
    EXPECT_EQ(A5Q5GetPortalCount(m_ptGame), 0);
    StartAt(hPlayer);
    EXPECT_EQ(UnitGetMode(m_hAltars[0]), OBJECTMODE_SPECIAL1) << "again once the portal closed";
    EXPECT_TRUE(A5Q5TestPortalsGone(m_ptGame));
    const std::vector<HUNIT> vCalled = CallTheSuperUniques();
    ASSERT_EQ(vCalled.size(), 3u);
    EXPECT_TRUE(QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, LEVEL_SUMMIT_HALLS, 118));

    // Three deaths win; the strong enough player in the level gains up to
    // his level's span (one point below his next level: that point and the
    // level).
    const int32_t nLevel = StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0);
    const int32_t nNext = static_cast<int32_t>(DataTablesGetExperienceForLevel(0, nLevel));
    StatsSetUnitStat(hPlayer, STAT_LEVEL_EXPERIENCE, nNext, 0);
    StatsSetUnitStat(hPlayer, STAT_EXPERIENCE, nNext - 1, 0);
    for (size_t n = 0; n < vCalled.size(); ++n)
    {
        EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A5_RITUAL, 0)) << n;
        QUESTSMonsterKilled(m_ptGame, vCalled[n], hPlayer);
    }
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_RITUAL, 0));
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_RITUAL, 13));
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_LEVEL, 0), nLevel + 1);
    const int64_t nSpan =
        int64_t{DataTablesGetExperienceForLevel(0, nLevel)} - DataTablesGetExperienceForLevel(0, nLevel - 1);
    EXPECT_GT(StatsGetUnitBaseStat(hPlayer, STAT_EXPERIENCE, 0), nNext - 1);
    EXPECT_LE(StatsGetUnitBaseStat(hPlayer, STAT_EXPERIENCE, 0) - (nNext - 1),
              std::max<int64_t>(nSpan, 1'400'000));
    EXPECT_FALSE(Flag(hWeak, QUESTINDEX_A5_RITUAL, 13)) << "too weak";
    EXPECT_TRUE(Flag(hWeak, QUESTINDEX_A5_RITUAL, 14));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(pQuest->bStatus, 13);
    EXPECT_EQ(Quest(QUESTID_A5_LAST)->bState, 2) << "the chain passed on";
    EXPECT_FALSE(QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, LEVEL_SUMMIT_HALLS, 118));

    // A portal opened after the win is not counted, and its removal takes
    // the count no lower than 0.
    const HUNIT hLate = Portal();
    A5Q5PortalOpened(m_ptGame, hLate);
    A5Q5PortalRemoved(m_ptGame, hLate);
    EXPECT_EQ(A5Q5GetPortalCount(m_ptGame), 0);
}

TEST_F(A5Q5Test, TheGateOfLevels118And128HoldsOnlyFromLevel120BeforeTheWin)
{
    const HUNIT hPlayer = Act5Player(LEVEL_SUMMIT_HALLS);
    struct Case
    {
        int32_t nFrom;
        int32_t nTo;
        bool bBlocked;
    };
    for (const Case& tCase : {Case{120, 118, true}, Case{120, 128, true}, Case{119, 118, false}})
    {
        EXPECT_EQ(QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, tCase.nFrom, tCase.nTo) != 0, tCase.bBlocked)
            << tCase.nFrom << " -> " << tCase.nTo;
    }
    Quest(QUESTID_A5_RITUAL)->bInGame = 0;
    EXPECT_FALSE(QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, 120, 118)) << "not in this game's set";
}

// The word reaches the quest only from a player the object showed it to.
TEST_F(A5Q5Test, AForgedWordStartsNothing)
{
    PlaceAltars();
    const HUNIT hPlayer = Act5Player(LEVEL_SUMMIT_HALLS);
    Word(hPlayer, nullptr, kWord);
    EXPECT_EQ(UnitGetMode(m_hAltars[0]), OBJECTMODE_NEUTRAL);
    EXPECT_FALSE(A5Q5TestPortalsGone(m_ptGame));
}

} // namespace

} // namespace A5q5TestLocal
