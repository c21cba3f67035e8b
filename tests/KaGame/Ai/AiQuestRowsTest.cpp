// The quest-bound rows: the trio waits when the monster is none of its
// classes, the wave master's five waves and class change (a wave without
// message and a master without its summoning skill go on), the exit seeker
// and a captive group leaving through its exit vanish inside their think,
// the watcher seals its room and the trio picks targets on its own level
// once the ritual's portals are gone.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsScriptsInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "support/ScopedRow.h"
#include "tests/KaGame/Ai/AiRowFixture.h"
#include "tests/KaGame/QUESTS/Act5Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace AiQuestRowsTestLocal
{

namespace
{

constexpr int32_t kTrioRow = 133;
constexpr int32_t kWaveRow = 134;
constexpr int32_t kExitSeekerRow = 138;

class AiQuestRowsTest : public katest::AiRowFixture
{
protected:
    // One think at a time through the event wheel, as the frame runs it.
    void ThinkOnTheWheel(HUNIT hUnit)
    {
        AIScheduleThink(m_ptGame, hUnit, 1);
        RunFrames(1);
    }
};

TEST_F(AiQuestRowsTest, TheTrioRowWaitsForAClassOutsideTheTrio)
{
    PlayerAt(14, 60);
    HUNIT hUnit = Thinker(kTrioRow);
    Think(hUnit);
    EXPECT_EQ(Wait(hUnit), 25);
    EXPECT_FALSE(AIIsFrozen(hUnit));
}

TEST_F(AiQuestRowsTest, TheWaveMasterCallsFiveWavesThenChangesClass)
{
    // The class it becomes: the fixture class on a sleeping row.
    auto* ptChanged = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_HERALD_SHADE));
    ASSERT_NE(ptChanged, nullptr);
    katest::ScopedRow<SMONSTERSTATS> tChanged(ptChanged);
    *ptChanged = *m_tRow;
    ptChanged->nAI = 1;
    HUNIT hUnit = Thinker(kWaveRow);
    const uint32_t dwId = UnitGetId(hUnit);
    // The waves' superuniques: the bundled rows of the first, second, fourth
    // and fifth waves have no message, so those go on unannounced.
    const SSUPERUNIQUESTATS* ptFirst =
        DataTablesGetSuperUnique(sgtDataTables.pwSuperUniqueLookup[SUPERUNIQUE_WARDEN_61]);
    ASSERT_NE(ptFirst, nullptr);
    EXPECT_LT(ptFirst->nMonSound, 0);
    std::vector<int32_t> vWaves;
    for (int32_t i = 0; i < 12 && UnitGetClass(hUnit) != MONSTER_HERALD_SHADE; ++i)
    {
        Think(hUnit);
        ASSERT_FALSE(AIIsFrozen(hUnit)) << "think " << i;
        vWaves.push_back(Ai(hUnit)->nParam1 * 10 + Ai(hUnit)->nParam2);
        if (UnitGetClass(hUnit) != MONSTER_HERALD_SHADE)
        {
            m_ptGame->dwFrame += 300;
        }
    }
    // Announced (flag 1), summoned (wave + 1, flag 2), five times over; the
    // changed master starts afresh.
    EXPECT_EQ(vWaves, (std::vector<int32_t>{1, 12, 13, 22, 23, 32, 33, 42, 43, 52, 53, 0}));
    ASSERT_EQ(SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId), hUnit);
    EXPECT_EQ(UnitGetClass(hUnit), MONSTER_HERALD_SHADE);
    EXPECT_EQ(Ai(hUnit)->eState, 0);
    EXPECT_EQ(Ai(hUnit)->pfnAi, &AISleepThink);
    EXPECT_NE(StatsGetState(hUnit, STATE_RESHAPED), 0);
    EXPECT_EQ(StatsGetUnitStat(hUnit, STAT_CHANGED_CLASS, 0), MONSTER_HERALD_SHADE);
    EXPECT_EQ(Wait(hUnit), 5);
}

TEST_F(AiQuestRowsTest, AWaveMasterWithoutItsSummoningSkillSkipsTheWave)
{
    HUNIT hUnit = Thinker(kWaveRow);
    Think(hUnit);
    ASSERT_EQ(Ai(hUnit)->nParam2, 1);
    SkillsFreeList(hUnit);
    m_ptGame->dwFrame += 300;
    Think(hUnit);
    EXPECT_EQ(SkillsGetSkillById(hUnit, SKILL_HERALD_SUMMONS), nullptr);
    EXPECT_EQ(Ai(hUnit)->nParam1, 1);
    EXPECT_EQ(Ai(hUnit)->nParam2, 0) << "no wave summoned, the next one is announced";
    EXPECT_EQ(Wait(hUnit), 100);
}

TEST_F(AiQuestRowsTest, AClassChangeInsideTheThinkOnTheWheelLeavesNothingDangling)
{
    auto* ptChanged = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_HERALD_SHADE));
    katest::ScopedRow<SMONSTERSTATS> tChanged(ptChanged);
    *ptChanged = *m_tRow;
    ptChanged->nAI = 1;
    HUNIT hUnit = Thinker(kWaveRow);
    for (int32_t i = 0; i < 12 && UnitGetClass(hUnit) != MONSTER_HERALD_SHADE; ++i)
    {
        ThinkOnTheWheel(hUnit);
        UnitSetMode(hUnit, MONMODE_NEUTRAL);
        m_ptGame->dwFrame += 300;
    }
    EXPECT_EQ(UnitGetClass(hUnit), MONSTER_HERALD_SHADE);
    RunFrames(250);
    EXPECT_FALSE(AIIsFrozen(hUnit));
}

TEST_F(AiQuestRowsTest, TheExitSeekerVanishesAtTheExitAndWalksToItFromAfar)
{
    m_tRow->nAiParam[0][0] = 10;
    PlayerAt(10, 80);
    At(UNIT_OBJECT, OBJECT_WAY_MARK, 10, 55);
    HUNIT hNear = Thinker(kExitSeekerRow, 10, 60);
    const uint32_t dwNear = UnitGetId(hNear);
    HUNIT hFar = Thinker(kExitSeekerRow, 10, 75);
    ThinkOnTheWheel(hNear);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwNear), nullptr) << "freed after its event";
    ThinkOnTheWheel(hFar);
    EXPECT_EQ(UnitGetMode(hFar), MONMODE_WALK);
}

// Act 5 with the captives' level and the ritual level.
class AiQuestRowsActTest : public katest::Act5Fixture
{
protected:
    AiQuestRowsActTest()
        : Act5Fixture({LEVEL_FROSTHOLD, LEVEL_WHITECAP_HEIGHTS, LEVEL_SUMMIT_HALLS}),
          m_tCaptiveRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_STOCKADE_CAPTIVE))),
          m_tWatcherRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL))),
          m_tWatcherRow2(const_cast<SMONSTERSTATS2*>(MonsterGetStats2Row(MONSTER_THRALL)))
    {
        m_tWatcherRow->nAI = 132;
        m_tWatcherRow2->dwModes |= 1u << MONMODE_NEUTRAL | 1u << MONMODE_ATTACK1;
    }
    void RunFrame()
    {
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
    }
    // The first captive group, freed by a jailer's death beside it.
    std::vector<HUNIT> FreedGroup(HUNIT hPlayer)
    {
        const HROOM hRoom = Room(RoomOf(LEVEL_WHITECAP_HEIGHTS));
        const int32_t nX = hRoom->tCoords.nX + 10;
        const int32_t nY = hRoom->tCoords.nY + hRoom->tCoords.nSizeGameY / 2;
        SOBJECTINITPARAM tInit = InitRequest(PlaceAt(UNIT_OBJECT, 1, RoomOf(LEVEL_WHITECAP_HEIGHTS), nX, nY));
        A5Q2ObjInitFunc62(&tInit);
        const HUNIT hJailer =
            PlaceAt(UNIT_MONSTER, MONSTER_STOCKADE_JAILER, RoomOf(LEVEL_WHITECAP_HEIGHTS), nX, nY + 1);
        EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hJailer, QUESTID_A5_CAPTIVES));
        UnitSetMode(hJailer, MONMODE_DEAD);
        QUESTSMonsterKilled(m_ptGame, hJailer, hPlayer);
        std::vector<HUNIT> vGroup;
        for (const HUNIT hCaptive : Monsters(MONSTER_STOCKADE_CAPTIVE))
        {
            if (UnitGetRoom(hCaptive) != nullptr && std::abs(UnitGetPosX(hCaptive) - nX) <= 10)
            {
                vGroup.push_back(hCaptive);
            }
        }
        return vGroup;
    }
    // The ritual's altars and object, and a player's word at the object.
    void StartTheRitual()
    {
        void (*const pfnInits[3])(SOBJECTINITPARAM*) = {A5Q5ObjInitFunc65, A5Q5ObjInitFunc63,
                                                        A5Q5ObjInitFunc64};
        const SUNITPOINT tCentre = CentreOf(RoomOf(LEVEL_SUMMIT_HALLS));
        for (int32_t n = 0; n < 3; ++n)
        {
            const HUNIT hAltar = PlaceAt(UNIT_OBJECT, kAltarClasses[static_cast<size_t>(n)],
                                         RoomOf(LEVEL_SUMMIT_HALLS), tCentre.nX - 8 + 8 * n, tCentre.nY - 6);
            SOBJECTINITPARAM tInit = InitRequest(hAltar);
            pfnInits[n](&tInit);
        }
        const HUNIT hRitual = PlaceAt(UNIT_OBJECT, 1, RoomOf(LEVEL_SUMMIT_HALLS), tCentre.nX, tCentre.nY + 6);
        SOBJECTINITPARAM tInit = InitRequest(hRitual);
        A5Q5ObjInitFunc72(&tInit);
        Quest(QUESTID_A5_RITUAL)->bState = 3;
        const HUNIT hPlayer = Act5Player(LEVEL_SUMMIT_HALLS);
        UnitSetMode(hRitual, OBJECTMODE_NEUTRAL);
        SOBJECTPARAM tParam = OperateRequest(hRitual, hPlayer);
        A5Q5ObjOperateFunc65(&tParam);
        Word(hPlayer, nullptr, kRitualWord);
    }
    static constexpr std::array<int32_t, 3> kAltarClasses = {475, 474, 476};
    static constexpr int32_t kRitualWord = 20002;
    static constexpr uint32_t kSkillStarted = 0x40;
    katest::ScopedRow<SMONSTERSTATS> m_tCaptiveRow;
    katest::ScopedRow<SMONSTERSTATS> m_tWatcherRow;
    katest::ScopedRow<SMONSTERSTATS2> m_tWatcherRow2;
};

TEST_F(AiQuestRowsActTest, ACaptiveOfAGroupThatExitedVanishesAtItsNextThink)
{
    Quest(QUESTID_A5_CAPTIVES)->bState = 2;
    const HUNIT hPlayer = Act5Player(LEVEL_WHITECAP_HEIGHTS);
    const std::vector<HUNIT> vGroup = FreedGroup(hPlayer);
    ASSERT_GE(vGroup.size(), 2u);
    A5Q2OpenGroupExit(m_ptGame, hPlayer, vGroup[0]);
    ASSERT_TRUE(A5Q2GetGroupExit(m_ptGame, vGroup[0], nullptr));
    m_tCaptiveRow->nAI = 131;
    const HUNIT hStaying = vGroup[1];
    AISetState(m_ptGame, hStaying, SUnitGetAiControl(hStaying), 0);
    // Before anyone passed the exit the captive walks to it (or waits).
    AIScheduleThink(m_ptGame, hStaying, 1);
    RunFrame();
    EXPECT_NE(SUnitFindUnit(m_ptGame, UNIT_MONSTER, UnitGetId(hStaying)), nullptr);
    // One of the group passed: the rest go wherever they stand.
    A5Q2CountGroupExit(m_ptGame, vGroup[0]);
    const uint32_t dwId = UnitGetId(hStaying);
    UnitSetMode(hStaying, MONMODE_NEUTRAL);
    AIScheduleThink(m_ptGame, hStaying, 1);
    RunFrame();
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_MONSTER, dwId), nullptr);
}

TEST_F(AiQuestRowsActTest, TheWatcherKeepsItsRoomAndSealsOnceThePortalsAreGone)
{
    const HROOM hTown = Room(RoomOf(LEVEL_FROSTHOLD));
    const HUNIT hWatcher = PlaceAt(UNIT_MONSTER, MONSTER_THRALL, RoomOf(LEVEL_FROSTHOLD),
                                   hTown->tCoords.nX + 10, hTown->tCoords.nY + 10);
    AISetState(m_ptGame, hWatcher, SUnitGetAiControl(hWatcher), 0);
    SkillsSetLevel(hWatcher, SKILL_PORTAL_SEAL, 1, 0, __FILE__, __LINE__);
    SDRLGROOM* ptRoom = UnitGetRoom(hWatcher)->ptDrlgRoom;
    AIThink(m_ptGame, hWatcher, 0, 0);
    EXPECT_EQ(EventGetUnitEventFrame(hWatcher, UNIT_EVENT_AI), static_cast<int32_t>(m_ptGame->dwFrame) + 25);
    EXPECT_EQ(ptRoom->dwFlags & DRLGROOM_FLAG_KEEP, 0u);
    // The ritual starts: its portals are gone and none is counted.
    StartTheRitual();
    ASSERT_TRUE(A5Q5TestPortalsGone(m_ptGame));
    ASSERT_EQ(A5Q5GetPortalCount(m_ptGame), 0);
    AIThink(m_ptGame, hWatcher, 0, 0);
    EXPECT_NE(ptRoom->dwFlags & DRLGROOM_FLAG_KEEP, 0u);
    // Its seal started as a skill in mode 4.
    EXPECT_EQ(UnitGetMode(hWatcher), MONMODE_ATTACK1);
    EXPECT_NE(hWatcher->dwFlags & kSkillStarted, 0u);
}

TEST_F(AiQuestRowsActTest, TheTrioTakesTargetsOnItsOwnLevelOnceThePortalsAreGone)
{
    const HROOM hRitual = Room(RoomOf(LEVEL_SUMMIT_HALLS));
    const HUNIT hUnit = PlaceAt(UNIT_MONSTER, MONSTER_MIRE_WARDEN, RoomOf(LEVEL_SUMMIT_HALLS),
                                hRitual->tCoords.nX + 5, hRitual->tCoords.nY + 5);
    SAIPARMS tParms{SUnitGetAiControl(hUnit),
                    nullptr,
                    AI_NO_DISTANCE,
                    0,
                    DataTablesGetMonStats(MONSTER_MIRE_WARDEN),
                    MonsterGetStats2Row(MONSTER_MIRE_WARDEN)};
    const HUNIT hInTown = Act5Player(LEVEL_FROSTHOLD);
    TargetsCreatePlayerList(m_ptGame, hInTown, 0);
    // While the ritual's portals stand, and with nobody on its level, it waits.
    AITrioThink(m_ptGame, hUnit, &tParms);
    EXPECT_EQ(EventGetUnitEventFrame(hUnit, UNIT_EVENT_AI), static_cast<int32_t>(m_ptGame->dwFrame) + 25);
    // The ritual starts with its player on the level: the trio goes for him,
    // never for the player in town.
    StartTheRitual();
    int32_t nActions = 0;
    for (int32_t i = 0; i < 20; ++i)
    {
        UnitSetMode(hUnit, MONMODE_NEUTRAL);
        AITrioThink(m_ptGame, hUnit, &tParms);
        if (UnitGetMode(hUnit) != MONMODE_NEUTRAL)
        {
            ++nActions;
            const HUNIT hAimed = PathGetTargetUnit(hUnit->hPath);
            ASSERT_NE(hAimed, nullptr);
            EXPECT_NE(hAimed, hInTown);
            EXPECT_EQ(DungeonGetRoomLevelId(UnitGetRoom(hAimed)), LEVEL_SUMMIT_HALLS);
        }
    }
    EXPECT_GT(nActions, 0);
}

} // namespace

} // namespace AiQuestRowsTestLocal
