// The missile skills of monsters: the sweep's columns, square rings, walls,
// short offsets, breath ranges and their end, wandering volleys and missiles
// by body component.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/SKILLS/SkillsMonstInternal.h"
#include "SkillClassFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillMonstTestLocal
{

namespace
{

constexpr int32_t kMonsterSkill = 161; // a monster skill row the tests fill
constexpr int32_t kMissile = 6;        // scatter_bolt
constexpr int32_t kChannelling = 12;

struct Point
{
    int32_t nX;
    int32_t nY;
    bool operator==(const Point&) const = default;
    bool operator<(const Point& o) const { return nX != o.nX ? nX < o.nX : nY < o.nY; }
};

class SkillMonstTest : public katest::SkillClassFixture
{
protected:
    SkillMonstTest() : SkillClassFixture(kMonsterSkill, UNIT_MONSTER), m_tMissile(MissileRow(kMissile))
    {
        Skill().nSrvMissileA = kMissile;
        for (int32_t& nCalc : Skill().nCalc)
        {
            nCalc = -1;
        }
    }
    static SMISSILESTATS* MissileRow(int32_t nRow)
    {
        return const_cast<SMISSILESTATS*>(DataTablesGetMissileStats(nRow));
    }
    HSKILL UseAt(int32_t nDX, int32_t nDY, HUNIT hTarget = nullptr)
    {
        HSKILL hSkill = Use(1);
        PathSetTargetPos(m_hCaster->hPath, m_nX + nDX, m_nY + nDY);
        if (hTarget != nullptr)
        {
            UnitSetTargetUnit(m_hCaster, hTarget);
        }
        return hSkill;
    }
    static Point Target(HUNIT hMissile)
    {
        return {PathGetTargetX(hMissile->hPath), PathGetTargetY(hMissile->hPath)};
    }
    static Point Start(HUNIT hMissile) { return {UnitGetPosX(hMissile), UnitGetPosY(hMissile)}; }
    Point Offset(int32_t nPair) const
    {
        int32_t nX = 0;
        int32_t nY = 0;
        MonsterGetDirectionPair(nPair, &nX, &nY);
        return {nX, nY};
    }
    int32_t Frame() const { return static_cast<int32_t>(m_ptGame->dwFrame); }

    katest::ScopedRow<SMISSILESTATS> m_tMissile;
};

// The sweep follows the animation frame: every frame up to 4 aims like
// column 0, every frame from 12 like column 8, and frame 8 (column 4) aims
// at the base offset alone.
TEST_F(SkillMonstTest, TheSweepColumnFollowsTheAnimationFrame)
{
    HSKILL hSkill = UseAt(0, 0);
    SkillsSetValueA(hSkill, m_nX + 10);
    SkillsSetTargetType(hSkill, m_nY);
    std::vector<Point> vAims;
    for (const int32_t nFrame : {0, 4, 8, 12, 20})
    {
        m_hCaster->nAnimFrame = nFrame * 256;
        EXPECT_EQ(sSrvDoFunc088(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        const auto vMade = MissilesOf(kMissile);
        ASSERT_EQ(vMade.size(), 1u) << nFrame;
        vAims.push_back(Target(vMade[0]));
        MissileFreeAll(m_ptGame);
    }
    EXPECT_EQ(vAims[0], vAims[1]);
    EXPECT_EQ(vAims[3], vAims[4]);
    EXPECT_NE(vAims[0], vAims[3]);
    const int32_t nDirection =
        MonsterGetDirectionTableB(UnitGetDirectionToPoint(m_hCaster, m_nX + 10, m_nY)) & 7;
    constexpr int32_t kBase[8] = {29, 28, 27, 26, 25, 24, 31, 30};
    const Point tBase = Offset(kBase[nDirection]);
    EXPECT_EQ(vAims[2], (Point{m_nX + tBase.nX, m_nY + tBase.nY}));
    EXPECT_EQ(m_hCaster->dwFlags & 0x40, 0u) << "the sweep leaves the action open";
}

// The square ring fires its 8 even points, then with a step b > 1 the
// points 1, 1 + b, ... below 16.
TEST_F(SkillMonstTest, TheSquareRingFiresEightThenEveryStepthOddPoint)
{
    for (const auto& [szStep, nMissiles] : {std::pair{"1", 8}, std::pair{"3", 13}, std::pair{"0", 8}})
    {
        SCOPED_TRACE(szStep);
        Skill().nCalc[1] = Calc(szStep);
        UseAt(6, 0);
        EXPECT_EQ(sSrvDoFunc099(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_EQ(static_cast<int32_t>(MissilesOf(kMissile).size()), nMissiles);
        MissileFreeAll(m_ptGame);
    }
}

// A wall due east of 5 missiles stands across the aim, 2 subtiles apart,
// centred on the target point; each starts a sixth of its offset out.
TEST_F(SkillMonstTest, AWallStandsAcrossTheAim)
{
    Skill().nCalc[0] = Calc("5");
    UseAt(12, 0);
    EXPECT_EQ(sSrvDoFunc105(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    std::set<Point> tOffsets;
    for (HUNIT hMissile : MissilesOf(kMissile))
    {
        const Point tStart = Start(hMissile);
        const Point tTarget = Target(hMissile);
        const Point tOffset{tTarget.nX - tStart.nX, tTarget.nY - tStart.nY};
        EXPECT_EQ(tStart, (Point{m_nX + tOffset.nX / 6, m_nY + tOffset.nY / 6}));
        tOffsets.insert(tOffset);
    }
    EXPECT_EQ(tOffsets, (std::set<Point>{{12, -4}, {12, -2}, {12, 0}, {12, 2}, {12, 4}}));
    UseAt(0, 0);
    PathSetTargetPos(m_hCaster->hPath, m_nX, m_nY);
    EXPECT_EQ(sSrvDoFunc105(m_ptGame, m_hCaster, m_nSkill, 1), 0) << "no wall at the unit's own spot";
}

// The short side of the aim is cut to 4 subtiles, and the missile starts a
// sixth of the offset out, one subtile up and left.
TEST_F(SkillMonstTest, AShortShotCutsItsShortSide)
{
    HUNIT hFoe = Foe(10, 7);
    UseAt(0, 0, hFoe);
    EXPECT_EQ(sSrvDoFunc093(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    const auto vMade = MissilesOf(kMissile);
    ASSERT_EQ(vMade.size(), 1u);
    EXPECT_EQ(Start(vMade[0]), (Point{m_nX, m_nY - 1}));
    EXPECT_EQ(Target(vMade[0]), (Point{m_nX + 10, m_nY + 3}));
}

// A breath's range: calc1, else the missile's Param2 + level - 1, within
// 1..255.
TEST_F(SkillMonstTest, ABreathRangeStaysWithinAByte)
{
    UseAt(6, 0);
    for (const auto& [szCalc, nParam2, nLevel, nRange] :
         {std::tuple{"0", 300, 5, 255}, std::tuple{"0", 10, 5, 14}, std::tuple{"40", 300, 5, 40},
          std::tuple{"0", -50, 1, 1}})
    {
        SCOPED_TRACE(szCalc);
        Skill().nCalc[0] = Calc(szCalc);
        m_tMissile->nParam[1] = nParam2;
        const HUNIT hMissile = SkillsCreateMissile(m_ptGame, kMissile, m_hCaster, m_nSkill, 1, 0, 0, 0, 0, 0);
        ASSERT_NE(hMissile, nullptr);
        EXPECT_EQ(sSkillsSetInfernoRange(m_hCaster, hMissile, m_nSkill, nLevel), 1);
        EXPECT_EQ(MissileGetTotalFrames(hMissile), nRange);
        MissileFreeAll(m_ptGame);
    }
}

// The breath goes on while the unit channels and its end lies ahead; once
// state 12 is taken away the next step ends the mode InfernoLen frames on.
TEST_F(SkillMonstTest, ABreathEndsAtItsNextStepOnceTheStateGoes)
{
    Skill().nCalc[1] = Calc("100");
    Skill().nCalc[2] = Calc("3");
    UseAt(8, 0);
    EXPECT_EQ(sSrvStFunc53(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_NE(StatsGetState(m_hCaster, kChannelling), 0);
    EXPECT_EQ(sSrvDoFunc095(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_FRAME_MARK), Frame() + 3);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_MODE_END), 0);

    StatsSetState(m_hCaster, kChannelling, 0);
    EXPECT_EQ(sSrvDoFunc152(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    const SMONSTERSTATS2* ptDisplay = DataTablesGetMonStats2ByClass(MONSTER_THRALL);
    ASSERT_NE(ptDisplay, nullptr);
    EXPECT_GT(ptDisplay->nInfernoLen, 0) << "the bundled row says when a breath ends";
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_FRAME_MARK), 0);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_MODE_END), Frame() + ptDisplay->nInfernoLen);
    EXPECT_EQ(static_cast<int32_t>(MissilesOf(kMissile).size()), 2);
}

// A volley's wandering missiles last at most 77 frames.
TEST_F(SkillMonstTest, AWanderingVolleyIsCutTo77Frames)
{
    m_tMissile->nRange = 120;
    Skill().nCalc[0] = Calc("6");
    UseAt(10, 4);
    EXPECT_EQ(sSrvDoFunc102(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    const auto vMade = MissilesOf(kMissile);
    ASSERT_EQ(vMade.size(), 6u);
    for (HUNIT hMissile : vMade)
    {
        EXPECT_EQ(MissileGetTotalFrames(hMissile), 77);
    }
}

// The missile of a body component: the skill's missile plus the variant;
// a sum past the missile table fires nothing.
TEST_F(SkillMonstTest, AComponentPastTheTableFiresNothing)
{
    HUNIT hFoe = Foe(8, 0);
    UseAt(0, 0, hFoe);
    SMONSTERDATA* ptData = m_hCaster->uTypeData.ptMonsterData;
    ptData->abComponents[10] = 1;
    EXPECT_EQ(sSrvDoFunc148(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(MissilesOf(kMissile + 1).size(), 1u);
    // The table's last row plus a variant of 1 lies past it.
    Skill().nSrvMissileA = sgtDataTables.nMissileStats - 1;
    ptData->abComponents[11] = 1;
    EXPECT_EQ(sSrvDoFunc149(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_EQ(MissileCount(), 1);
}

class SkillMonstPlayerTest : public katest::SkillClassFixture
{
protected:
    SkillMonstPlayerTest() : SkillClassFixture(kMonsterSkill) { Skill().nSrvMissileA = kMissile; }
};

// A caster that is no monster has no display row: its breath ends 11 frames
// after its last missile.
TEST_F(SkillMonstPlayerTest, APlayersBreathEndsElevenFramesOn)
{
    Use(1);
    PathSetTargetPos(m_hCaster->hPath, m_nX + 6, m_nY);
    EXPECT_EQ(sSrvDoFunc095(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    EXPECT_EQ(EventGetUnitEventFrame(m_hCaster, UNIT_EVENT_MODE_END),
              static_cast<int32_t>(m_ptGame->dwFrame) + 11);
    EXPECT_EQ(m_hCaster->nAnimLength, 5 * 256);
}

} // namespace

namespace
{

// One missile as the replay compares it.
struct Made
{
    int32_t nClass;
    Point tStart;
    Point tTarget;
    int32_t nFrames;
    bool operator==(const Made&) const = default;
};

class SkillSpellReplayTest : public katest::SkillClassFixture
{
public:
    explicit SkillSpellReplayTest(int32_t eCaster = UNIT_MONSTER) : SkillClassFixture(kMonsterSkill, eCaster)
    {
    }

    // The bundled skill once through its start and do steps from a pinned
    // seed, aimed at a foe; the missiles it made, in the order made.
    std::vector<Made> Cast(int32_t nSkill, HUNIT hFoe)
    {
        MissileFreeAll(m_ptGame);
        m_ptGame->dwFrame = 500;
        // A charge left by the first cast would fire at once in the second.
        while (SSTATLIST* ptCharge = StatsGetListByState(m_hCaster, kChannelling))
        {
            StatsFreeList(ptCharge);
        }
        if (UnitGetPosX(m_hCaster) != m_nX || UnitGetPosY(m_hCaster) != m_nY)
        {
            SUnitWarpUnit(m_ptGame, m_hCaster, nullptr, m_nX, m_nY, 1, 0);
        }
        SkillsSetLevel(m_hCaster, nSkill, 3, 0, __FILE__, __LINE__);
        UnitSetUsedSkill(m_hCaster, SkillsGetSkillByIdAndOwner(m_hCaster, nSkill, SKILLS_OWN_SKILL));
        UnitSetTargetUnit(m_hCaster, hFoe);
        StatsSetUnitStat(m_hCaster, STAT_MAX_MANA, 500 * 256, 0);
        StatsSetUnitStat(m_hCaster, STAT_MANA, 500 * 256, 0);
        Pin(99);
        hFoe->tSeed = SSEED{7, 7};
        const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
        SkillsSrvStart(m_ptGame, m_hCaster, nSkill, 3, 1);
        SkillsCallDoFunc(m_ptGame, m_hCaster, ptRow->nSrvDoFunc, nSkill, 3);
        // In the order made: by unit id.
        std::vector<HUNIT> vMissiles = Missiles();
        std::sort(vMissiles.begin(), vMissiles.end(),
                  [](HUNIT hA, HUNIT hB) { return UnitGetId(hA) < UnitGetId(hB); });
        std::vector<Made> vMade;
        for (HUNIT hMissile : vMissiles)
        {
            vMade.push_back({UnitGetClass(hMissile),
                             Start(hMissile),
                             {PathGetTargetX(hMissile->hPath), PathGetTargetY(hMissile->hPath)},
                             MissileGetTotalFrames(hMissile)});
        }
        return vMade;
    }

protected:
    static Point Start(HUNIT hMissile) { return {UnitGetPosX(hMissile), UnitGetPosY(hMissile)}; }
};

class SkillSpellReplayPlayerTest : public SkillSpellReplayTest
{
protected:
    SkillSpellReplayPlayerTest() : SkillSpellReplayTest(UNIT_PLAYER) {}
};

bool sIsSpellSlot(int32_t nSlot)
{
    static const std::set<int32_t> tSlots = {17, 18,  19,  20,  21,  22,  23,  24,  25, 26,
                                             27, 28,  29,  144, 151, 85,  88,  92,  93, 95,
                                             99, 101, 102, 105, 106, 110, 148, 149, 152};
    return tSlots.count(nSlot) != 0;
}

void sReplayEverySpell(SkillSpellReplayTest* ptTest, HUNIT hFoe)
{
    int32_t nRows = 0;
    int32_t nFiring = 0;
    for (int32_t nSkill = 0; nSkill < sgtDataTables.nSkillStats; ++nSkill)
    {
        if (!sIsSpellSlot(DataTablesGetSkillStats(nSkill)->nSrvDoFunc))
        {
            continue;
        }
        ++nRows;
        SCOPED_TRACE(nSkill);
        const auto vFirst = ptTest->Cast(nSkill, hFoe);
        nFiring += vFirst.empty() ? 0 : 1;
        EXPECT_EQ(ptTest->Cast(nSkill, hFoe), vFirst);
    }
    EXPECT_GT(nRows, 20) << "the bundled rows name the slots";
    EXPECT_GT(nFiring, 10) << "most of them fire missiles";
}

// The same seed, frame and target give the same missiles in the same order,
// for every bundled row of both the monster and the spell slots.
TEST_F(SkillSpellReplayTest, AMonsterCastsTheSameMissilesAgain)
{
    sReplayEverySpell(this, Foe(7, 3));
}

TEST_F(SkillSpellReplayPlayerTest, APlayerCastsTheSameMissilesAgain)
{
    sReplayEverySpell(this, Foe(7, 3));
}

} // namespace

} // namespace SkillMonstTestLocal
