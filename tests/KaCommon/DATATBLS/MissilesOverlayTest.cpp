// The overlay and missiles tables: accessors on bad indexes, the velocity
// rule, the collide-type range check and the missile formula references.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/Overlay.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "support/BundledTables.h"
#include "support/TableFolder.h"

namespace
{

// Rows of our bundled tables.
constexpr int kEmberRing = 0;  // InitRadius 3, Radius 0
constexpr int kFrostShell = 1; // InitRadius 2, Radius 5
constexpr int kHexMark = 2;    // no light
// MISSILE_ARROW: Vel 10, VelLev 3

class BundledMissilesTest : public ::testing::Test
{
protected:
    // The bundled tables are loaded once and shared by every test of this suite through the global
    // sgtDataTables, so a test here must only read them; a changed row would still be changed for
    // the tests that follow.
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    // Releasing here, rather than at program exit, ends this object's life before
    // MissileFormulaReference builds its own BundledTables over the same global tables.
    static void TearDownTestSuite() { sm_pTables.reset(); }
    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
};

TEST_F(BundledMissilesTest, OverlayAccessorsAnswerNothingOutsideTheTable)
{
    // The two nearest indexes outside the valid range 0 to nOverlayStats - 1, one on each side.
    for (const int nOverlay : {-1, sgtDataTables.nOverlayStats})
    {
        EXPECT_EQ(DataTablesGetOverlayFrames(nOverlay), 0);
        EXPECT_EQ(DataTablesGetOverlayPreDraw(nOverlay), 0);
        EXPECT_EQ(DataTablesGetOverlayXOffset(nOverlay), 0);
        EXPECT_EQ(DataTablesGetOverlayYOffset(nOverlay), 0);
        EXPECT_EQ(DataTablesGetOverlayTrans(nOverlay), 0);
        EXPECT_EQ(DataTablesGetOverlay1ofN(nOverlay), 0);
        EXPECT_EQ(DataTablesGetOverlayDir(nOverlay), 0);
        // Starting from 7 shows that a bad index makes the accessor write zeros; outputs left
        // alone would keep their 7.
        int32_t nInit = 7;
        int32_t nRadius = 7;
        uint8_t nRed = 7;
        uint8_t nGreen = 7;
        uint8_t nBlue = 7;
        EXPECT_EQ(DataTablesGetOverlayLight(nOverlay, &nInit, &nRadius, &nRed, &nGreen, &nBlue), 0);
        EXPECT_EQ(nInit + nRadius + nRed + nGreen + nBlue, 0);
    }
}

TEST_F(BundledMissilesTest, OverlayLightNeedsARadiusOrAnInitialRadius)
{
    // Either radius is enough for a light: the ember ring has only an initial radius of 3 and
    // still answers 1. The hex mark has neither, so it answers 0 and its outputs are cleared.
    const struct
    {
        int nOverlay;
        int bLight;
        int32_t nInit;
        int32_t nRadius;
        uint8_t nRed;
    } atCases[] = {{kEmberRing, 1, 3, 0, 255}, {kFrostShell, 1, 2, 5, 120}, {kHexMark, 0, 0, 0, 0}};
    for (const auto& tCase : atCases)
    {
        // The starting values differ from every expected result, so a match proves that the call
        // wrote the output, including the zeros of the hex mark.
        int32_t nInit = -1;
        int32_t nRadius = -1;
        uint8_t nRed = 1;
        uint8_t nGreen = 1;
        uint8_t nBlue = 1;
        EXPECT_EQ(DataTablesGetOverlayLight(tCase.nOverlay, &nInit, &nRadius, &nRed, &nGreen, &nBlue),
                  tCase.bLight);
        EXPECT_EQ(nInit, tCase.nInit);
        EXPECT_EQ(nRadius, tCase.nRadius);
        EXPECT_EQ(nRed, tCase.nRed);
    }
    EXPECT_EQ(DataTablesGetOverlayFrames(kFrostShell), 12);
    EXPECT_EQ(DataTablesGetOverlayDir(kFrostShell), 1);
    EXPECT_EQ(DataTablesGetOverlayYOffset(kFrostShell), -12);
}

TEST_F(BundledMissilesTest, VelocityGrowsPerEightLevels)
{
    // The velocity is Vel + VelLev * level / 8 in whole numbers. For the arrow, level 5 gives 10 +
    // 15 / 8 = 11 with the fraction dropped, level 8 gives 10 + 24 / 8 = 13, and level -8 gives 10
    // - 3 = 7. A missile index outside the table gives 0.
    const struct
    {
        int nMissile;
        int nLevel;
        int32_t nVelocity;
    } atCases[] = {
        {MISSILE_ARROW, 0, 10},
        {MISSILE_ARROW, 5, 11},
        {MISSILE_ARROW, 8, 13},
        {MISSILE_ARROW, -8, 7},
        {-1, 5, 0},
        {sgtDataTables.nMissileStats, 5, 0},
    };
    for (const auto& tCase : atCases)
    {
        EXPECT_EQ(DataTablesGetMissileVelocity(tCase.nMissile, tCase.nLevel), tCase.nVelocity)
            << tCase.nMissile << " level " << tCase.nLevel;
    }
}

TEST_F(BundledMissilesTest, LookupsAndFormulaCellsAreResolved)
{
    const SMISSILESTATS* ptBolt = DataTablesGetMissileStats(MISSILE_EMBER_BOLT);
    ASSERT_NE(ptBolt, nullptr);
    EXPECT_EQ(ptBolt->nExplosionMissile, MISSILE_EMBER_BURST);
    EXPECT_EQ(ptBolt->nHitSubMissile[0], MISSILE_EMBER_BURST);
    EXPECT_EQ(ptBolt->nHitSubMissile[1], -1);
    // A skill name resolves to its row; an empty name cell holds -1.
    EXPECT_EQ(ptBolt->nSkill, SKILL_CINDER_SHOT);
    EXPECT_EQ(DataTablesGetMissileStats(MISSILE_ARROW)->nSkill, -1);
    EXPECT_EQ(ptBolt->nEType, 1);
    // The expected overlay is row 0, a valid link, which is why an empty reference needs -1 and
    // not 0.
    EXPECT_EQ(DataTablesGetMissileStats(MISSILE_EMBER_BURST)->nProgOverlay, kEmberRing);
    // An empty formula cell holds -1; a compiled one a position in the code.
    EXPECT_EQ(DataTablesGetMissileStats(MISSILE_ARROW)->nDmgSymPerCalc, -1);
    // Position 0 is accepted as a compiled formula, so only a negative value means that there is
    // none.
    EXPECT_GE(DataTablesGetMissileStats(MISSILE_SPIRIT_LANCE)->nDmgSymPerCalc, 0);
    EXPECT_GT(sgtDataTables.nMissilesCodeSize, 0);
    // Flag columns set their bits of the flags word, and only those.
    EXPECT_EQ(DataTablesGetMissileStats(MISSILE_ARROW)->dwFlags, uint32_t{MISSILEFLAG_LASTCOLLIDE});
    // Comparing the whole word, not single bits, also catches a column that sets a bit it does not
    // own.
    EXPECT_EQ(DataTablesGetMissileStats(MISSILE_EMBER_BURST)->dwFlags,
              uint32_t{MISSILEFLAG_EXPLOSION | MISSILEFLAG_APPLYMASTERY});
}

TEST(MissileFormulaReference, NamesResolveOnlyAsArgumentsOfTheirFunction)
{
    katest::BundledTables tTables(katest::BundledTables::Load::CompileOnly);
    // The code's number is looked up rather than written out, so the cases below do not depend on
    // the order of the calc codes.
    const int nLevelCode = PaluFindLinkCode(sgtDataTables.hMissCalcLink, PaluMakeCode("lvl"), 0);
    ASSERT_GE(nLevelCode, 0);
    // A name becomes a row only at position 1 of a function that takes such names: miss for
    // missiles, skill for skills. Other text there falls back to the calc codes, as "lvl" does
    // inside miss, and so does text in min or outside a function (-1). The flag tells a row number
    // from a code number.
    const struct
    {
        const char* szText;
        int nPosition;
        int nFunction;
        int nValue;
        int bIsRow;
    } atCases[] = {
        {"venom_cloud", 1, MISSFUNC_MISS, MISSILE_VENOM_CLOUD, 1},
        {"lvl", 1, MISSFUNC_MISS, nLevelCode, 0},
        {"lvl", 0, -1, nLevelCode, 0},
        {"Kindled Nock", 1, MISSFUNC_SKILL, SKILL_KINDLED_NOCK, 1},
        {"lvl", 1, MISSFUNC_MIN, nLevelCode, 0},
    };
    for (const auto& tCase : atCases)
    {
        // Neither 0 nor 1, so the check below fails if the flag is not written.
        int bIsRow = -1;
        EXPECT_EQ(sMissilesFormulaReference(tCase.szText, &bIsRow, tCase.nPosition, tCase.nFunction),
                  tCase.nValue)
            << tCase.szText;
        EXPECT_EQ(bIsRow, tCase.bIsRow) << tCase.szText;
    }
    // A missile's name anywhere else is looked up as a calc code, which it is not.
    int bIsRow = -1;
    EXPECT_LT(sMissilesFormulaReference("venom_cloud", &bIsRow, 0, -1), 0);
    // The flag is written as 0 even when the lookup fails.
    EXPECT_EQ(bIsRow, 0);
    EXPECT_EQ(sMissilesFormulaFunction("miss"), MISSFUNC_MISS);
    EXPECT_EQ(sMissilesFormulaFunction("stat"), -1);
}

class MissilesTableTest : public katest::TableFolderTest
{
protected:
    // This runs even when an ASSERT ends a test early, so neither the loaded rows nor compile mode
    // 0 leaks into later tests. After the test that frees the table itself, the free runs a second
    // time, on fields already cleared.
    void TearDown() override
    {
        DataTablesFreeMissiles();
        DataTablesSetCompileMode(1);
    }
};

TEST_F(MissilesTableTest, CollideTypeAboveEightIsLoggedAndClamped)
{
    // One value above the limit, one inside it and one exactly on it.
    WriteTable("missiles", "Missile\tCollideType\nwide\t12\nnarrow\t3\nedge\t8\n");
    // The mode has to be set before the load, which is what reads the text table written above.
    DataTablesSetCompileMode(0);
    DataTablesLoadMissiles(nullptr);
    ASSERT_EQ(sgtDataTables.nMissileStats, 3);
    EXPECT_EQ(
        m_tLog.Count("Range error in entry 0 in table 'missiles' field 'CollideType'.  Value must be between "
                     "0 and 8."),
        1u);
    // Counting the bare prefix shows that the rows with 3 and 8 logged nothing: the limit itself
    // is allowed.
    EXPECT_EQ(m_tLog.Count("Range error"), 1u);
    EXPECT_EQ(sgtDataTables.ptMissileStats[0].nCollideType, 8);
    EXPECT_EQ(sgtDataTables.ptMissileStats[1].nCollideType, 3);
    EXPECT_EQ(sgtDataTables.ptMissileStats[2].nCollideType, 8);
}

TEST_F(MissilesTableTest, FlagColumnsSetTheirBitsOfTheFlagsWord)
{
    // The first row clears LastCollide with a written 0 and the second leaves its other two cells
    // empty; both forms must leave the bit unset.
    WriteTable("missiles", "Missile\tLastCollide\tHalf2HSrc\tMissileSkill\nboth\t0\t1\t1\nfirst\t1\t\t\n");
    DataTablesSetCompileMode(0);
    DataTablesLoadMissiles(nullptr);
    ASSERT_EQ(sgtDataTables.nMissileStats, 2);
    EXPECT_EQ(sgtDataTables.ptMissileStats[0].dwFlags,
              uint32_t{MISSILEFLAG_HALF2HSRC | MISSILEFLAG_MISSILESKILL});
    EXPECT_EQ(sgtDataTables.ptMissileStats[1].dwFlags, uint32_t{MISSILEFLAG_LASTCOLLIDE});
}

TEST_F(MissilesTableTest, FreeClearsRowsLinkAndCode)
{
    WriteTable("missiles", "Missile\nonly\n");
    DataTablesSetCompileMode(0);
    DataTablesLoadMissiles(nullptr);
    // Called directly, since the fixture's own free comes too late for the checks below.
    DataTablesFreeMissiles();
    EXPECT_EQ(sgtDataTables.ptMissileStats, nullptr);
    EXPECT_EQ(sgtDataTables.hMissileStatsLink, nullptr);
    EXPECT_EQ(sgtDataTables.nMissileStats, 0);
    EXPECT_EQ(sgtDataTables.pMissilesCode, nullptr);
    EXPECT_EQ(sgtDataTables.nMissilesCodeSize, 0);
}

} // namespace
