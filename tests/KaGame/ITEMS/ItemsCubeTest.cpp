// The cube: which recipe the items on a player's cube page match, and what
// the transmutation leaves behind (outputs, inputs gone, nothing lost).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/CubeMain.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Properties.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsAct3.h"
#include "Platform/Palu/Palu.h"

namespace katest
{
namespace
{

// Page numbers as ITEMSGetInvPage returns them; the helpers below use them to tell the main grid
// from the cube.
constexpr uint8_t kPageMain = 0;
constexpr uint8_t kPageCube = 3;

// The loaded recipes, all disabled for a test; the test writes its own
// rows from the first on, and every row comes back afterwards.
class RecipeBook
{
public:
    RecipeBook()
    {
        for (int i = 0; i < DataTablesGetCubeRecipeCount(); ++i)
        {
            // The row is saved before it is disabled, so a saved recipe keeps its own enabled
            // state and Set(n, Saved(n)) puts the bundled recipe back to work.
            m_vSaved.push_back(*DataTablesGetCubeRecipe(i));
            DataTablesGetCubeRecipe(i)->nEnabled = 0;
        }
    }
    // The book is a fixture member, so this runs even when an ASSERT ends a test early, and the
    // next test finds the loaded recipes as they were.
    ~RecipeBook()
    {
        for (int i = 0; i < static_cast<int>(m_vSaved.size()); ++i)
        {
            *DataTablesGetCubeRecipe(i) = m_vSaved[i];
        }
    }
    // A copy would write the saved rows back a second time, at the end of its own life, and could
    // undo rows a test had just set.
    RecipeBook(const RecipeBook&) = delete;
    RecipeBook& operator=(const RecipeBook&) = delete;

    // Returns the snapshot, which Set never changes, so a bundled recipe can still be read after
    // its live row was overwritten. The row number is not checked.
    const SCUBERECIPE& Saved(int nRow) const { return m_vSaved[nRow]; }
    // Writes straight into the loaded table and returns the live row. Rows set earlier in the same
    // test stay in force until they are overwritten, and the row number must be below the recipe
    // count.
    SCUBERECIPE& Set(int nRow, const SCUBERECIPE& tRecipe)
    {
        return *DataTablesGetCubeRecipe(nRow) = tRecipe;
    }

private:
    std::vector<SCUBERECIPE> m_vSaved;
};

// Builds an input that names one exact item. The caller's flags are added to CUBEINPUT_ITEM, and
// all other fields stay zero.
SCUBEINPUT Input(const char* szCode, uint8_t nQuantity = 0, uint8_t nFlags = 0)
{
    SCUBEINPUT tInput{};
    tInput.nFlags = static_cast<uint8_t>(CUBEINPUT_ITEM | nFlags);
    tInput.nItem = static_cast<int16_t>(ItemIndex(szCode));
    tInput.nQuantity = nQuantity;
    return tInput;
}

SCUBEOUTPUT Output(const char* szCode)
{
    SCUBEOUTPUT tOutput{};
    tOutput.nType = CUBEOUTPUT_TYPE_ITEM;
    tOutput.nItem = static_cast<int16_t>(ItemIndex(szCode));
    for (SCUBEMOD& tMod : tOutput.tMods)
    {
        // A zeroed slot would name property 0, so every mod slot is set to -1 to mean that it
        // holds no mod.
        tMod.nProperty = -1;
    }
    return tOutput;
}

// An enabled recipe for any class with the inputs and first output given.
SCUBERECIPE Recipe(int nInputs, std::vector<SCUBEINPUT> vInputs, const SCUBEOUTPUT& tOutput)
{
    SCUBERECIPE tRecipe{};
    tRecipe.nEnabled = 1;
    tRecipe.nClass = 0xFF;
    // The item count is given apart from the list of inputs because the two may differ: one input
    // of quantity 3 needs a count of 3, and a later test pairs two inputs with a count of 1. The
    // list must fit into tInputs; that is not checked here.
    tRecipe.nNumInputs = static_cast<uint8_t>(nInputs);
    for (size_t i = 0; i < vInputs.size(); ++i)
    {
        tRecipe.tInputs[i] = vInputs[i];
    }
    tRecipe.tOutputs[0] = tOutput;
    // The remaining outputs go through Output for its empty mod slots, and type 0 then turns them
    // off, so the item named here is not made.
    for (int i = 1; i < CUBE_OUTPUTS; ++i)
    {
        tRecipe.tOutputs[i] = Output("hp1");
        tRecipe.tOutputs[i].nType = 0;
    }
    return tRecipe;
}

// The date source is a plain function pointer that carries no data of its own, so the date it
// reports lives here. A test fills it in before it transmutes.
SYSTEMTIME g_tDate{};
void FixedDate(SYSTEMTIME* ptDate)
{
    *ptDate = g_tDate;
}

class ItemsCubeTest : public ItemsMoveFixture
{
protected:
    // The base goes first, and the hero is made when the game is already an expansion game.
    void SetUp() override
    {
        ItemsMoveFixture::SetUp();
        SetExpansion(true);
        m_hPlayer = Hero(&m_ptClient);
    }
    void TearDown() override
    {
        // Takes FixedDate out again; a test that installed it would otherwise leave its made-up
        // date to the tests that follow.
        PlayerTradeSetCubeDateSource(nullptr);
        ItemsMoveFixture::TearDown();
    }

    HUNIT InCube(const char* szCode) { return InGrid(m_hPlayer, szCode, kPageCube); }
    // Frees what lies on the cube page, so that a table's next case starts empty.
    void ClearCube()
    {
        for (HUNIT hItem = INVENTORYGetFirstItem(m_hPlayer->ptInventory); hItem != nullptr;)
        {
            // The successor is fetched before the removal, because a freed item can no longer be
            // asked for it.
            const HUNIT hNext = INVENTORYGetNextItem(hItem);
            if (ITEMSGetInvPage(hItem) == kPageCube)
            {
                ITEMSRemoveAndFree(m_ptGame, m_hPlayer, hItem, 0);
            }
            hItem = hNext;
        }
    }

    // The codes of the player's items on a page, in list order.
    std::vector<std::string> Page(uint8_t nPage) const
    {
        std::vector<std::string> vCodes;
        for (HUNIT hItem = INVENTORYGetFirstItem(m_hPlayer->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            // The page number alone does not decide: the item's node must also be a stored one, so
            // nodes of other kinds are left out even if they carry the same page.
            if (ITEMSGetInvPage(hItem) == nPage && INVENTORYGetItemNodeKind(hItem) == INVNODE_STORED)
            {
                vCodes.push_back(Code(hItem));
            }
        }
        return vCodes;
    }
    // Reads the four code bytes as text and cuts the padding, so "hp1 " becomes "hp1". A code of
    // four characters has no space, and substr then keeps it whole. The lowest byte must come
    // first in memory for the letters to be in order.
    static std::string Code(HUNIT hItem)
    {
        const uint32_t dwCode = ITEMSGetCode(hItem);
        std::string sCode(reinterpret_cast<const char*>(&dwCode), 4);
        return sCode.substr(0, sCode.find(' '));
    }
    std::vector<std::string> Cube() const { return Page(kPageCube); }

    // Built together with the fixture, before SetUp runs, so the data tables must already be
    // loaded by then.
    RecipeBook m_tBook;
    HUNIT m_hPlayer = nullptr;
    SCLIENT* m_ptClient = nullptr;
};

TEST_F(ItemsCubeTest, EmptyCubeDoesNothing)
{
    // This recipe asks for zero items, so its count agrees with an empty cube. The transmutation
    // must give nothing all the same.
    m_tBook.Set(0, Recipe(0, {}, Output("rvs")));
    EXPECT_EQ(PlayerTradeTransmute(m_ptGame, m_hPlayer), nullptr);
    EXPECT_TRUE(Cube().empty());
    EXPECT_EQ(PlayerTradeTransmute(m_ptGame, nullptr), nullptr);
}

// The item count must equal numinputs; a quantity counts whole items, and
// only exactly for items that do not stack.
TEST_F(ItemsCubeTest, CountsAndQuantities)
{
    struct Case
    {
        const char* szCode;
        int nItems;
        int nNumInputs;
        bool bMatch;
    };
    // The recipe's single input always asks for a quantity of 3. Four potions against a count of 4
    // pass the count but fail the quantity, since 4 is not 3. Four keys pass both, because for an
    // item that stacks 3 is a minimum; two keys fall short of it.
    const Case atCases[] = {
        {"hp1", 2, 3, false}, {"hp1", 4, 3, false}, {"hp1", 3, 3, true},  {"hp1", 4, 4, false},
        {"key", 3, 3, true},  {"key", 4, 4, true},  {"key", 2, 2, false},
    };
    for (const Case& tCase : atCases)
    {
        SCOPED_TRACE(std::string(tCase.szCode) + " x" + std::to_string(tCase.nItems) + " numinputs " +
                     std::to_string(tCase.nNumInputs));
        ClearCube();
        m_tBook.Set(0, Recipe(tCase.nNumInputs, {Input(tCase.szCode, 3)}, Output("rvs")));
        for (int i = 0; i < tCase.nItems; ++i)
        {
            InCube(tCase.szCode);
        }
        const HUNIT hOut = PlayerTradeTransmute(m_ptGame, m_hPlayer);
        EXPECT_EQ(hOut != nullptr, tCase.bMatch);
        if (tCase.bMatch)
        {
            EXPECT_EQ(Cube(), std::vector<std::string>{"rvs"});
        }
        else
        {
            // A recipe that does not match takes nothing: as many items lie in the cube as were
            // put there.
            EXPECT_EQ(static_cast<int>(Cube().size()), tCase.nItems);
        }
    }
}

TEST_F(ItemsCubeTest, FirstMatchingRecipeRuns)
{
    // The first row is enabled but wants another item, so it is passed over. The next two both
    // accept the potion, and the earlier one wins: the result is rvs, not gsr.
    m_tBook.Set(0, Recipe(1, {Input("gcv")}, Output("gsv")));
    m_tBook.Set(1, Recipe(1, {Input("hp1")}, Output("rvs")));
    m_tBook.Set(2, Recipe(1, {Input("hp1")}, Output("gsr")));
    InCube("hp1");
    ASSERT_NE(PlayerTradeTransmute(m_ptGame, m_hPlayer), nullptr);
    EXPECT_EQ(Cube(), std::vector<std::string>{"rvs"});
}

// With the tier flag, a better tier meets an input that names a lower one,
// never the reverse.
TEST_F(ItemsCubeTest, TierMatching)
{
    struct Case
    {
        const char* szInput;
        const char* szItem;
        bool bMatch;
    };
    // An input that names ktr accepts 7ar and 9ar as well, while an input that names either of
    // those refuses ktr. The refused wrb shows that the flag does not let in just anything.
    const Case atCases[] = {
        {"ktr", "7ar", true},  {"ktr", "9ar", true},  {"ktr", "ktr", true},
        {"7ar", "ktr", false}, {"9ar", "ktr", false}, {"ktr", "wrb", false},
    };
    for (const Case& tCase : atCases)
    {
        SCOPED_TRACE(std::string(tCase.szInput) + " <- " + tCase.szItem);
        ClearCube();
        m_tBook.Set(0, Recipe(1, {Input(tCase.szInput, 0, CUBEINPUT_UPGRADED)}, Output("rvs")));
        InCube(tCase.szItem);
        EXPECT_EQ(PlayerTradeTransmute(m_ptGame, m_hPlayer) != nullptr, tCase.bMatch);
    }
}

// However many items the player holds before the cube's, one item never
// serves two inputs.
TEST_F(ItemsCubeTest, OneItemNeverServesTwoInputs)
{
    int nHeld = 0;
    // Fills the main grid and page 4 with gems, so that the potion in the cube comes late in the
    // player's item list.
    for (uint8_t nPage : {kPageMain, uint8_t{4}})
    {
        // The 200 is an upper limit; the loop normally ends when a page has no room left.
        for (int i = 0; i < 200; ++i)
        {
            HUNIT hItem = OnCursor(m_hPlayer, "gcv");
            ITEMSSetInvPage(hItem, nPage);
            if (!ITEMSInsertInventoryGrid(__FILE__, __LINE__, m_ptGame, m_hPlayer, UnitGetId(hItem), 0, 0, 1,
                                          0, nullptr))
            {
                // The gem that found no room is still on the cursor. It has to be taken off before
                // it is freed, or the inventory would go on pointing at a dead unit.
                INVENTORYSetCursorItem(m_hPlayer->ptInventory, nullptr);
                SUnitFreeUnit(m_ptGame, hItem);
                break;
            }
            ++nHeld;
        }
    }
    // Guards the premise of the test: that many items must really be held besides the potion.
    ASSERT_GT(nHeld, 47);
    InCube("hp1");
    // The count of 1 agrees with the single potion, so the recipe can be refused only because both
    // inputs would need that same potion.
    m_tBook.Set(0, Recipe(1, {Input("hp1"), Input("hp1")}, Output("rvs")));
    EXPECT_EQ(PlayerTradeTransmute(m_ptGame, m_hPlayer), nullptr);
    EXPECT_EQ(Cube(), std::vector<std::string>{"hp1"});

    // The counter-check: with one input the potion is found and used, so the refusal above was not
    // caused by the crowd of held items.
    m_tBook.Set(1, Recipe(1, {Input("hp1")}, Output("rvs")));
    EXPECT_NE(PlayerTradeTransmute(m_ptGame, m_hPlayer), nullptr);
    EXPECT_EQ(Cube(), std::vector<std::string>{"rvs"});
}

// Outputs that do not fit the cube page go to the main grid, else to the
// floor next to the player; none is lost and the inputs are gone.
TEST_F(ItemsCubeTest, OutputsThatDoNotFitAreKept)
{
    for (bool bFullGrid : {false, true})
    {
        SCOPED_TRACE(bFullGrid ? "full grid" : "room in the grid");
        // A new hero for each round, so the second starts with its own empty cube and grid and not
        // with what the first round left.
        m_hPlayer = Hero();
        if (bFullGrid)
        {
            FillGrid(m_hPlayer);
        }
        // Counted after the grid is filled, so only a cap that moves there can change the number.
        const size_t nMain = Page(kPageMain).size();
        // Three caps are one more than the cube page has room for, which forces the third to find
        // another place.
        SCUBERECIPE tRecipe = Recipe(1, {Input("hp1")}, Output("cap"));
        tRecipe.tOutputs[1] = Output("cap");
        tRecipe.tOutputs[2] = Output("cap");
        m_tBook.Set(0, tRecipe);
        InCube("hp1");
        // Counts the items of the whole game, so an output that vanished would show up wherever it
        // should have gone.
        const size_t nItemsBefore = AllItems().size();
        ASSERT_NE(PlayerTradeTransmute(m_ptGame, m_hPlayer), nullptr);
        EXPECT_EQ(Cube(), (std::vector<std::string>{"cap", "cap"}));
        EXPECT_EQ(AllItems().size(), nItemsBefore + 2); // one input gone, three outputs
        // Counts over the whole game too. The first round leaves no cap on the floor, so the one
        // found in the second round is its own.
        int nOnFloor = 0;
        for (HUNIT hItem : AllItems())
        {
            nOnFloor += UnitGetMode(hItem) == ITEM_MODE_ONGROUND && Code(hItem) == "cap" ? 1 : 0;
        }
        EXPECT_EQ(Page(kPageMain).size(), bFullGrid ? nMain : nMain + 1);
        EXPECT_EQ(nOnFloor, bFullGrid ? 1 : 0);
    }
}

TEST_F(ItemsCubeTest, RecipeThatMakesNothingKeepsTheCube)
{
    SCUBEOUTPUT tNothing = Output("rvs");
    tNothing.nType = CUBEOUTPUT_TYPE_ITEMTYPE;
    // The type is read from a real jewel, so the test needs no type number of its own.
    tNothing.nItem = static_cast<int16_t>(ITEMSGetType(Make(m_hPlayer, "jew"))); // no jewel at level 1
    tNothing.nLvl = 1;
    m_tBook.Set(0, Recipe(2, {Input("hp1"), Input("gcv")}, tNothing));
    InCube("hp1");
    InCube("gcv");
    EXPECT_EQ(PlayerTradeTransmute(m_ptGame, m_hPlayer), nullptr);
    // Both inputs are still there, in the order they were put in: they are used up only once the
    // recipe has an output to give.
    EXPECT_EQ(Cube(), (std::vector<std::string>{"hp1", "gcv"}));
}

// A mod with chance 50 applies exactly when the output's next seed draw,
// modulo 100, is 50 or less.
TEST_F(ItemsCubeTest, ModChanceFollowsTheItemSeed)
{
    SCUBEOUTPUT tOutput = Output("amu");
    // Borrows the mod of a bundled recipe for its property; the chance and the range are replaced
    // below.
    tOutput.tMods[0] = m_tBook.Saved(7).tOutputs[0].tMods[0]; // all resistances
    const SPROPERTYSTATS* ptProperty = DataTablesGetPropertyStats(tOutput.tMods[0].nProperty);
    ASSERT_NE(ptProperty, nullptr);
    // The first stat of the property stands for the whole mod when the test looks whether it was
    // applied.
    const int nResist = ptProperty->anStat[0];
    ASSERT_GE(nResist, 0);
    // A draw modulo 100 lies between 0 and 99, and 50 itself still wins, so 51 of the 100 values
    // apply the mod.
    tOutput.tMods[0].nChance = 50;
    // Equal bounds fix the value at 7, so the stat tells plainly whether the mod was applied.
    tOutput.tMods[0].nMin = 7;
    tOutput.tMods[0].nMax = 7;
    m_tBook.Set(0, Recipe(1, {Input("hp1")}, tOutput));
    int anSeen[2] = {0, 0};
    for (int i = 0; i < 24; ++i)
    {
        InCube("hp1");
        HUNIT hOut = PlayerTradeTransmute(m_ptGame, m_hPlayer);
        ASSERT_NE(hOut, nullptr);
        // No draw follows the mod's, so the seed's low word is that draw.
        const bool bDrawWins = SeedGetLow(ITEMSGetSeed(hOut)) % 100 <= 50;
        const bool bApplied = StatsGetUnitStat(hOut, nResist, 0) == 7;
        EXPECT_EQ(bApplied, bDrawWins) << i;
        ++anSeen[bApplied ? 1 : 0];
        // The amulet lies in the cube. Left there, it would make two items in the next round, and
        // the recipe wants one.
        ITEMSRemoveAndFree(m_ptGame, m_hPlayer, hOut, 0);
    }
    // Both outcomes must turn up within the 24 rounds; otherwise the comparison above might have
    // tested one side only.
    EXPECT_GT(anSeen[0], 0);
    EXPECT_GT(anSeen[1], 0);
}

TEST_F(ItemsCubeTest, DateRecipes)
{
    struct Case
    {
        uint8_t nOp;
        int32_t nParam;
        int32_t nValue;
        uint16_t wDay;
        uint16_t wDayOfWeek;
        bool bMatch;
    };
    // Op 1 takes the day of the month from nParam to nValue, both included: 10 and 12 match, 9 and
    // 13 do not. Op 2 compares the weekday with a number that starts at 1, while SYSTEMTIME starts
    // at 0 for Sunday, so a value of 3 matches wDayOfWeek 2 and not 3.
    const Case atCases[] = {
        {1, 10, 12, 10, 0, true}, {1, 10, 12, 12, 0, true}, {1, 10, 12, 13, 0, false},
        {1, 10, 12, 9, 0, false}, {2, 0, 3, 1, 2, true},    {2, 0, 3, 1, 3, false},
    };
    // Installed once for all cases: the date is asked for at each transmutation, so changing
    // g_tDate is enough.
    PlayerTradeSetCubeDateSource(&FixedDate);
    for (const Case& tCase : atCases)
    {
        SCOPED_TRACE("op " + std::to_string(tCase.nOp) + " day " + std::to_string(tCase.wDay) + " weekday " +
                     std::to_string(tCase.wDayOfWeek));
        ClearCube();
        SCUBERECIPE tRecipe = Recipe(1, {Input("hp1")}, Output("rvs"));
        tRecipe.nOp = tCase.nOp;
        tRecipe.nParam = tCase.nParam;
        tRecipe.nValue = tCase.nValue;
        m_tBook.Set(0, tRecipe);
        g_tDate = SYSTEMTIME{};
        g_tDate.wDay = tCase.wDay;
        g_tDate.wDayOfWeek = tCase.wDayOfWeek;
        InCube("hp1");
        EXPECT_EQ(PlayerTradeTransmute(m_ptGame, m_hPlayer) != nullptr, tCase.bMatch);
    }
}

TEST_F(ItemsCubeTest, UniqueOutputStaysAvailableToDrops)
{
    SCUBEOUTPUT tUnique = m_tBook.Saved(5).tOutputs[0]; // the bundled unique amulet
    tUnique.nLvl = 30;                                  // above the unique's own level
    // These two checks guard the bundled row itself: it must still name a unique, or the rest of
    // the test would prove nothing.
    ASSERT_EQ(tUnique.nQuality, 7);
    ASSERT_GT(tUnique.wNamedId, 0);
    // The named id is the row number plus one, which leaves 0 free to mean that no item is named.
    const int nRow = tUnique.wNamedId - 1;
    m_tBook.Set(0, Recipe(1, {Input("hp1")}, tUnique));
    InCube("hp1");
    HUNIT hOut = PlayerTradeTransmute(m_ptGame, m_hPlayer);
    ASSERT_NE(hOut, nullptr);
    EXPECT_EQ(ITEMSGetItemQuality(hOut), 7);
    EXPECT_EQ(ITEMSGetFileIndex(hOut), nRow);
    // One bit per unique, 32 to a word: row 37 would be bit 5 of word 1. The bit must stay clear,
    // so making the unique in the cube does not mark it as dropped.
    EXPECT_EQ(m_ptGame->dwUniqueDropped[nRow / 32] & (1u << nRow % 32), 0u);
}

// A recipe runs only where the game, the player and its condition allow it.
TEST_F(ItemsCubeTest, RecipeConditions)
{
    struct Case
    {
        const char* szName;
        // Gets the recipe and the live game, since some conditions lie in the one and some in the
        // other.
        std::function<void(SCUBERECIPE&, SGAMEDATA*)> fnSet;
        bool bMatch;
    };
    // Makes the setter for cases that differ only in op, parameter and value. The inner function
    // captures by value because it runs long after these arguments are gone.
    const auto fnStat = [](uint8_t nOp, int32_t nParam, int32_t nValue)
    {
        return [=](SCUBERECIPE& tRecipe, SGAMEDATA*)
        {
            tRecipe.nOp = nOp;
            tRecipe.nParam = nParam;
            tRecipe.nValue = nValue;
        };
    };
    // The expected results rest on a hero of class 0 and level 10 without a level bonus, which is
    // why op 11 fails where op 10 passes. With op 3 a stat of -1 or one beyond the table switches
    // the test off, so the recipe runs even though 99 is asked for. The potion has file index -1:
    // it differs from 3 but not from -1.
    const Case atCases[] = {
        {"expansion recipe, classic game",
         [](SCUBERECIPE& t, SGAMEDATA* g) { t.nVersion = 100, g->dwExpansion = 0; }, false},
        {"expansion recipe", [](SCUBERECIPE& t, SGAMEDATA*) { t.nVersion = 100; }, true},
        {"ladder recipe, open game", [](SCUBERECIPE& t, SGAMEDATA*) { t.nLadder = 1; }, false},
        {"ladder recipe, ladder game", [](SCUBERECIPE& t, SGAMEDATA* g) { t.nLadder = 1, g->dwLadder = 1; },
         true},
        {"ladder recipe, game type 1", [](SCUBERECIPE& t, SGAMEDATA* g) { t.nLadder = 1, g->bGameType = 1; },
         true},
        {"harder difficulty", [](SCUBERECIPE& t, SGAMEDATA*) { t.nMinDiff = 1; }, false},
        {"difficulty reached", [](SCUBERECIPE& t, SGAMEDATA* g) { t.nMinDiff = 1, g->bDifficulty = 1; },
         true},
        {"other class", [](SCUBERECIPE& t, SGAMEDATA*) { t.nClass = 1; }, false},
        {"own class", [](SCUBERECIPE& t, SGAMEDATA*) { t.nClass = 0; }, true},
        {"level >= 10", fnStat(3, STAT_LEVEL, 10), true},
        {"level >= 11", fnStat(3, STAT_LEVEL, 11), false},
        {"level <= 9", fnStat(4, STAT_LEVEL, 9), false},
        {"level != 10", fnStat(5, STAT_LEVEL, 10), false},
        {"level == 10", fnStat(6, STAT_LEVEL, 10), true},
        {"base level == 10", fnStat(10, STAT_LEVEL, 10), true},
        {"level bonus >= 1", fnStat(11, STAT_LEVEL, 1), false},
        {"no stat: no test", fnStat(3, -1, 99), true},
        {"stat past the table: no test", fnStat(3, 100000, 99), true},
        {"quantity of the potion == 5", fnStat(18, STAT_QUANTITY, 5), false},
        {"file index differs from 3", fnStat(27, 0, 3), true},
        {"file index differs from -1", fnStat(27, 0, -1), false},
    };
    for (const Case& tCase : atCases)
    {
        SCOPED_TRACE(tCase.szName);
        ClearCube();
        SCUBERECIPE tRecipe = Recipe(1, {Input("hp1")}, Output("rvs"));
        // A snapshot for reading a few fields back afterwards; it is never assigned to the game as
        // a whole.
        const SGAMEDATA tSaved = *m_ptGame;
        tCase.fnSet(tRecipe, m_ptGame);
        // Set copies the recipe, so the case has to change it before this line.
        m_tBook.Set(0, tRecipe);
        InCube("hp1");
        EXPECT_EQ(PlayerTradeTransmute(m_ptGame, m_hPlayer) != nullptr, tCase.bMatch);
        // Only the fields that the cases change are put back. Restoring the whole structure would
        // also undo what the transmutation did to the game's own state. The check above is an
        // EXPECT, so this runs after a failed case too.
        m_ptGame->dwExpansion = tSaved.dwExpansion;
        m_ptGame->dwLadder = tSaved.dwLadder;
        m_ptGame->bGameType = tSaved.bGameType;
        m_ptGame->bDifficulty = tSaved.bDifficulty;
    }
}

// Op 28: a quest item that checks the difficulty must carry the game's
// difficulty or more.
TEST_F(ItemsCubeTest, QuestItemsCarryTheirDifficulty)
{
    struct PotionIsQuestItem
    {
        SITEMSTATS* ptRow = DataTablesGetItemStats(ItemIndex("hp1"));
        // Members are initialised in the order they are declared, so the row is looked up first
        // and saved next, before the constructor body changes it. The destructor puts it back at
        // the end of the test.
        const SITEMSTATS tSaved = *ptRow;
        PotionIsQuestItem() { ptRow->nQuest = 1, ptRow->nQuestDiffCheck = 1; }
        ~PotionIsQuestItem() { *ptRow = tSaved; }
    } tPotion;
    SCUBERECIPE tRecipe = Recipe(1, {Input("hp1")}, Output("rvs"));
    tRecipe.nOp = 28;
    m_tBook.Set(0, tRecipe);
    for (uint8_t nCarried : {0, 1, 2})
    {
        ClearCube();
        // The potion takes on the difficulty the game has while it is made. The game is then set
        // to 1 for the transmutation, so a potion from 0 is refused and those from 1 and 2 are
        // accepted.
        m_ptGame->bDifficulty = nCarried; // made in that difficulty
        InCube("hp1");
        m_ptGame->bDifficulty = 1;
        EXPECT_EQ(PlayerTradeTransmute(m_ptGame, m_hPlayer) != nullptr, nCarried >= 1) << int{nCarried};
    }
    m_ptGame->bDifficulty = 0;
}

// The matched item made again: raised to its better tier, or given sockets.
TEST_F(ItemsCubeTest, MatchedItemRemade)
{
    SCUBEOUTPUT tUpgrade = Output("ktr");
    // With this type the output is the matched item made again, and the flags say what changes
    // about it.
    tUpgrade.nType = CUBEOUTPUT_TYPE_USEITEM;
    tUpgrade.nFlags = CUBEOUTPUT_MOD | CUBEOUTPUT_EXCEPTIONAL;
    m_tBook.Set(0, Recipe(1, {Input("ktr")}, tUpgrade));
    HUNIT hClaw = InCube("ktr");
    // Read before the transmutation, because the handle must not be relied on after its item was
    // used as an input.
    const int32_t nLevel = ITEMSGetItemLevel(hClaw);
    HUNIT hOut = PlayerTradeTransmute(m_ptGame, m_hPlayer);
    ASSERT_NE(hOut, nullptr);
    EXPECT_EQ(Code(hOut), "9ar");
    EXPECT_EQ(ITEMSGetItemLevel(hOut), nLevel);
    EXPECT_EQ(Cube(), std::vector<std::string>{"9ar"});

    // Without a better tier the game allows, the item keeps its base.
    ClearCube();
    InCube("ktr");
    // Switched after the claw was made, so the classic rules apply to the upgrade alone. The
    // recipe still runs and returns an item, just not a better one.
    SetExpansion(false);
    hOut = PlayerTradeTransmute(m_ptGame, m_hPlayer);
    ASSERT_NE(hOut, nullptr);
    EXPECT_EQ(Code(hOut), "ktr");
    SetExpansion(true);

    // The bundled rune recipe: a plain weapon without sockets gets two.
    m_tBook.Set(0, m_tBook.Saved(3));
    ClearCube();
    InCube("hax");
    InCube("r01");
    hOut = PlayerTradeTransmute(m_ptGame, m_hPlayer);
    ASSERT_NE(hOut, nullptr);
    EXPECT_EQ(Code(hOut), "hax");
    EXPECT_NE(ITEMSCheckItemFlag(hOut, ITEMFLAG_SOCKETED, __LINE__, __FILE__), 0u);
    // The recipe grants two sockets, but never more than the item can have, so the expected number
    // follows the item's own limit.
    EXPECT_EQ(StatsGetUnitStat(hOut, STAT_SOCKETS, 0), std::min(2, ITEMSGetMaxSockets(hOut)));
    EXPECT_EQ(Cube(), std::vector<std::string>{"hax"});
}

// Taking the socketed items out gives them back beside the emptied item;
// unsocketing without giving back leaves only the item.
TEST_F(ItemsCubeTest, SocketedItemsComeBackWithRemove)
{
    // The bundled axes hold no items; this one may for the test.
    struct AxeHoldsItems
    {
        // The row pointer comes before the saved value because the second is read through the
        // first. The change lasts for both rounds of the loop below.
        SITEMSTATS* ptRow = DataTablesGetItemStats(ItemIndex("hax"));
        const uint8_t nSaved = ptRow->nHasInv;
        AxeHoldsItems() { ptRow->nHasInv = 1; }
        ~AxeHoldsItems() { ptRow->nHasInv = nSaved; }
    } tAxe;
    // Runs the same recipe with the two flags in turn; the axe ends up empty both times, and only
    // the fate of the gem differs.
    for (uint8_t nFlag : {CUBEOUTPUT_REMOVE, CUBEOUTPUT_UNSOCKET})
    {
        SCOPED_TRACE(nFlag == CUBEOUTPUT_REMOVE ? "remove" : "unsocket");
        ClearCube();
        HUNIT hAxe = InCube("hax");
        ITEMSSetItemFlag(hAxe, ITEMFLAG_SOCKETED, 1);
        ITEMSSetSockets(hAxe, 2);
        HUNIT hGem = OnCursor(m_hPlayer, "gcv");
        int32_t nCheat = 0;
        // The gem goes from the cursor into the axe by way of the game's own call, and the next
        // check makes sure that there is really something to take out.
        ASSERT_TRUE(ITEMSSocketItem(m_ptGame, m_hPlayer, UnitGetId(hGem), UnitGetId(hAxe), &nCheat, 0, 1, 1));
        ASSERT_TRUE(ITEMSHasSocketedItems(hAxe));
        SCUBEOUTPUT tOutput = Output("hax");
        tOutput.nType = CUBEOUTPUT_TYPE_USEITEM;
        tOutput.nFlags = nFlag;
        // The input also asks for a socketed item, which is why the axe was given its flag and its
        // two sockets above.
        m_tBook.Set(0, Recipe(1, {Input("hax", 0, CUBEINPUT_SOCKETED)}, tOutput));
        HUNIT hOut = PlayerTradeTransmute(m_ptGame, m_hPlayer);
        ASSERT_NE(hOut, nullptr);
        EXPECT_FALSE(ITEMSHasSocketedItems(hOut));
        EXPECT_EQ(Cube(), nFlag == CUBEOUTPUT_REMOVE ? (std::vector<std::string>{"hax", "gcv"})
                                                     : std::vector<std::string>{"hax"});
    }
}

// The bundled tier and date recipes, by themselves.
TEST_F(ItemsCubeTest, BundledTierAndDateRecipes)
{
    // The two recipes go back to their own rows and all others stay disabled, so no earlier
    // bundled recipe can take these inputs first.
    m_tBook.Set(11, m_tBook.Saved(11));
    m_tBook.Set(12, m_tBook.Saved(12));
    InCube("ktr");
    InCube("r01");
    HUNIT hOut = PlayerTradeTransmute(m_ptGame, m_hPlayer);
    ASSERT_NE(hOut, nullptr);
    EXPECT_EQ(Cube(), std::vector<std::string>{"9ar"});

    PlayerTradeSetCubeDateSource(&FixedDate);
    // The second day comes first and must leave the skull alone; on the first day of the month the
    // same skull becomes gsr.
    for (uint16_t wDay : {2, 1})
    {
        ClearCube();
        g_tDate = SYSTEMTIME{};
        g_tDate.wDay = wDay;
        InCube("sku");
        EXPECT_EQ(PlayerTradeTransmute(m_ptGame, m_hPlayer) != nullptr, wDay == 1) << wDay;
        EXPECT_EQ(Cube(), std::vector<std::string>{wDay == 1 ? "gsr" : "sku"});
    }
}

// The bundled recipe of act 3 restores the flail of its four parts, and
// the quest that counts the carriers moves one count from each part to it.
TEST_F(ItemsCubeTest, BundledRestoredFlailTellsItsQuest)
{
    m_tBook.Set(13, m_tBook.Saved(13));
    // Without this quest's record there would be no carrier count to look at in the end.
    ASSERT_NE(QUESTSGetQuestInfo(m_ptGame, QUESTID_A3_ITEMS), nullptr);
    for (const char* szPart : {"qey", "qhr", "qbr", "qf1"})
    {
        InCube(szPart);
    }
    ASSERT_NE(PlayerTradeTransmute(m_ptGame, m_hPlayer), nullptr);
    EXPECT_EQ(Cube(), std::vector<std::string>{"qf2"});
    // The code is written with its padding, as four characters. Four parts went in, and one
    // carrier is counted for the flail.
    EXPECT_EQ(A3Q2CarrierCount(m_ptGame, KaCode("qf2 ")), 1);
}

// The trade command's cube transmutation runs on the open cube.
TEST_F(ItemsCubeTest, TransmuteCommandUsesTheOpenCube)
{
    m_tBook.Set(0, Recipe(1, {Input("hp1")}, Output("rvs")));
    // The cube itself lies in the main grid, while its contents are the items on the player's cube
    // page; the two are tied together only by the interaction below.
    HUNIT hCube = InGrid(m_hPlayer, "box");
    InCube("hp1");
    // The command returns 0 whether or not it transmutes, so the contents of the cube have to show
    // what happened.
    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hPlayer, 24, 0), 0); // no cube open: nothing
    EXPECT_EQ(Cube(), std::vector<std::string>{"hp1"});
    // Interacting with the cube item is what makes the cube count as open for the command.
    SUnitSetInteract(m_hPlayer, UNIT_ITEM, UnitGetId(hCube));
    EXPECT_EQ(PlayerTradeCommand(m_ptGame, m_hPlayer, 24, 0), 0);
    EXPECT_EQ(Cube(), std::vector<std::string>{"rvs"});
}

// The bundled recipes, all enabled, driven by client bytes: the cube is
// opened by using it from the grid and transmuted by the trade command.
class ItemsCubeClientTest : public ItemsCubeTest
{
protected:
    void SetUp() override
    {
        ItemsCubeTest::SetUp();
        // Undoes the disabling done by the recipe book: every row gets its bundled content and its
        // own enabled state again, so the recipes also compete with each other as they do in the
        // game.
        for (int i = 0; i < DataTablesGetCubeRecipeCount(); ++i)
        {
            m_tBook.Set(i, m_tBook.Saved(i));
        }
        // Lies in the main grid, so ClearCube leaves it in place and one cube serves a whole test.
        m_hCube = InGrid(m_hPlayer, "box");
    }
    // Takes the message by value, so the dispatcher gets a buffer of its own and callers can pass
    // a braced list of bytes.
    int32_t Send(std::vector<uint8_t> vMessage)
    {
        return PlayerMsgDispatch(m_ptGame, m_hPlayer, vMessage.data(), static_cast<int32_t>(vMessage.size()));
    }
    // Writes the lowest byte first: 0x01020304 becomes 04 03 02 01. The vector must already reach
    // to nAt + 3; nothing is appended.
    static void PutDword(std::vector<uint8_t>& vMessage, size_t nAt, uint32_t dwValue)
    {
        for (size_t i = 0; i < 4; ++i)
        {
            vMessage[nAt + i] = static_cast<uint8_t>(dwValue >> (8 * i));
        }
    }
    // Uses the cube where it lies (which opens it), then transmutes.
    void OpenAndTransmute()
    {
        // One message byte and three dwords, the cube's id and the player's x and y, make 1 + 3 *
        // 4 = 13 bytes.
        std::vector<uint8_t> vUse(13, 0);
        vUse[0] = 32;
        PutDword(vUse, 1, UnitGetId(m_hCube));
        PutDword(vUse, 5, static_cast<uint32_t>(UnitGetPosX(m_hPlayer)));
        PutDword(vUse, 9, static_cast<uint32_t>(UnitGetPosY(m_hPlayer)));
        EXPECT_EQ(Send(vUse), 0);
        // Byte 79 is the trade message and 24 the command that the test above passes directly. It
        // must follow the use, because without an open cube it does nothing and still returns 0.
        EXPECT_EQ(Send({79, 24, 0, 0, 0, 0, 0}), 0);
    }
    // The cube's items of a code.
    std::vector<HUNIT> CubeItems(const char* szCode) const
    {
        // Returns handles, not codes, so that quality, level and stats can be checked. They hold
        // only until the cube is cleared or transmuted again.
        std::vector<HUNIT> vItems;
        for (HUNIT hItem = INVENTORYGetFirstItem(m_hPlayer->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            if (ITEMSGetInvPage(hItem) == kPageCube && Code(hItem) == szCode)
            {
                vItems.push_back(hItem);
            }
        }
        return vItems;
    }

    HUNIT m_hCube = nullptr;
};

// Recipes of five and of seven different inputs.
TEST_F(ItemsCubeClientTest, BundledRecipesOfFiveAndSevenInputs)
{
    const struct
    {
        std::vector<const char*> vInputs;
        // A null pointer marks a case in which no bundled recipe may match.
        const char* szOutput;
    } kCases[] = {
        {{"gcv", "gcw", "gcr", "gcb", "gcy"}, "gzv"},
        {{"r01", "r02", "r03", "r04", "r05", "r06", "r07"}, "r08"},
        {{"gcv", "gcw", "gcr", "gcb"}, nullptr}, // one input short
        {{"r01", "r02", "r03", "r04", "r05", "r06", "r09"}, nullptr},
    };
    // The two failing cases are near misses of the ones before: one gem missing, and r09 in the
    // place of r07. They show that all the inputs are needed and that none may be swapped for
    // another.
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.vInputs.size());
        ClearCube();
        for (const char* szInput : tCase.vInputs)
        {
            InCube(szInput);
        }
        OpenAndTransmute();
        if (tCase.szOutput != nullptr)
        {
            EXPECT_EQ(Cube(), std::vector<std::string>{tCase.szOutput});
        }
        else
        {
            // Without a match as many items remain in the cube as were put in.
            EXPECT_EQ(Cube().size(), tCase.vInputs.size());
        }
    }
}

// Three outputs from one recipe: plain gems, and crafted trinkets whose
// outputs carry their own mods and levels (a fixed level, or shares of the
// player's level and of the matched item's).
TEST_F(ItemsCubeClientTest, BundledRecipesOfThreeOutputs)
{
    InCube("gpv");
    InCube("r03");
    OpenAndTransmute();
    std::vector<std::string> vGems = Cube();
    // Sorted because the test is about which gems come out, not about their order.
    std::sort(vGems.begin(), vGems.end());
    EXPECT_EQ(vGems, (std::vector<std::string>{"gsb", "gsr", "gsw"}));

    ClearCube();
    // Jewels are both an input and an output here. Two go in and one must be found afterwards, so
    // the counts below also show that the old ones are gone.
    for (const char* szInput : {"jew", "jew", "sku", "sku", "r04", "r06", "r09"})
    {
        InCube(szInput);
    }
    OpenAndTransmute();
    const std::vector<HUNIT> vRings = CubeItems("rin");
    const std::vector<HUNIT> vAmulets = CubeItems("amu");
    const std::vector<HUNIT> vJewels = CubeItems("jew");
    // These counts are asserted, not just expected, because the lines below read the first element
    // of each list.
    ASSERT_EQ(vRings.size(), 1u);
    ASSERT_EQ(vAmulets.size(), 1u);
    ASSERT_EQ(vJewels.size(), 1u);
    EXPECT_EQ(Cube().size(), 3u) << "the inputs are gone";
    EXPECT_EQ(ITEMSGetItemQuality(vRings[0]), ITEMQUALITY_LEVELED);
    EXPECT_EQ(ITEMSGetItemQuality(vAmulets[0]), ITEMQUALITY_LEVELED);
    EXPECT_EQ(ITEMSGetItemQuality(vJewels[0]), ITEMQUALITY_MAGIC);
    EXPECT_EQ(ITEMSGetItemLevel(vJewels[0]), 45) << "c lvl";
    // Only the presence of the mana bonus is checked, not its amount.
    EXPECT_GT(StatsGetUnitStat(vAmulets[0], STAT_MAX_MANA, 0), 0) << "b mod 1";
}

} // namespace
} // namespace katest
