// Every row id the shared headers name (RowIds.h, LevelRowIds.h, QuestIds.h) is the row of
// that name: each constant of a kind is its prefix and the name its row gives
// it, whatever its type and however it is wrapped, and a constant of no kind
// fails unless it is named here as something other than a row id.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "KaGame/QUESTS/QuestsInternal.h"
#include "support/BundledTables.h"
#include "support/RowIdGuard.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace RowIdsTestLocal
{

namespace
{

std::string sSourceText(const std::string& sPath)
{
    std::ifstream tFile(katest::SourceDir() / sPath);
    std::stringstream tText;
    tText << tFile.rdbuf();
    return tText.str();
}

// The words the element constants use for the codes of the "elemtypes" list.
std::string sElementWord(const std::string& sCode)
{
    static const std::map<std::string, std::string> smWords = {
        {"phys", "PHYSICAL"},      {"fire", "FIRE"},  {"shck", "LIGHTNING"},  {"arc", "MAGIC"},
        {"frst", "COLD"},          {"tox", "POISON"}, {"lfdr", "LIFE_DRAIN"}, {"mndr", "MANA_DRAIN"},
        {"stdr", "STAMINA_DRAIN"}, {"daze", "STUN"},  {"any", "RANDOM"},      {"blaz", "BURNING"},
        {"ice", "FREEZE"},
    };
    const auto it = smWords.find(sCode);
    return it != smWords.end() ? it->second : "(a code without a word: " + sCode + ")";
}

// The constants of the mode tables ("monmode", "plrmode", "objmode"): the
// row's name in capitals without its spaces ("Get Hit": GETHIT).
std::string sModeWord(const std::string& sRow)
{
    std::string sWords = sRow;
    sWords.erase(std::remove(sWords.begin(), sWords.end(), ' '), sWords.end());
    return katest::RowNameInCapitals(sWords);
}

// The quests of the quest chart, which pairs each quest id with its record:
// a quest id and its record take the same name after their prefixes. A record
// that follows an act's quest and that no quest keeps is the act's travel record.
std::optional<katest::SROWNAME> sQuestRow(int64_t nValue, bool bById, const std::string& sPrefix)
{
    static const katest::SHEADERCONSTANTS stHeader =
        katest::HeaderConstants(sSourceText("KaCommon/QuestRecord/QuestIds.h"));
    for (const SQUESTINITROW& tRow : QUESTSInitTables().tRows)
    {
        if ((bById ? tRow.Id : tRow.nRecord) != nValue)
        {
            continue;
        }
        // The partner is the constant of the other prefix with the row's other number.
        const std::string sPartner = bById ? "QUESTINDEX_" : "QUESTID_";
        const int64_t nPartner = bById ? tRow.nRecord : tRow.Id;
        for (const katest::SHEADERCONSTANT& tConstant : stHeader.vConstants)
        {
            if (tConstant.sName.starts_with(sPartner) && tConstant.sRepeats.empty() &&
                tConstant.nValue == nPartner)
            {
                const std::string sWord = tConstant.sName.substr(sPartner.size());
                return katest::SROWNAME{sPartner + sWord, sPrefix + sWord};
            }
        }
        return katest::SROWNAME{"a quest whose " + sPartner + " constant is missing", ""};
    }
    // A record no quest keeps after one an act's quest keeps: the act's travel record.
    for (const SQUESTINITROW& tRow : QUESTSInitTables().tRows)
    {
        if (!bById && tRow.nRecord == nValue - 1)
        {
            const std::string sWord = "A" + std::to_string(tRow.bAct + 1) + "_TRAVEL";
            return katest::SROWNAME{"the travel record of act " + std::to_string(tRow.bAct + 1),
                                    sPrefix + sWord};
        }
    }
    return std::nullopt;
}

// The kinds of row ids: a prefix each, and where its rows are named.
const std::vector<katest::SROWIDKIND>& sKinds()
{
    using katest::RowNameInCapitals;
    static const std::vector<katest::SROWIDKIND> svKinds = {
        katest::TableRowKind("STATE_", "states", "state", RowNameInCapitals),
        katest::TableRowKind("STAT_", "itemstatcost", "stat", RowNameInCapitals),
        katest::TableRowKind("OBJECT_", "objects", "Name",
                             [](const std::string& sRow) { return katest::RowWordsInCapitals(sRow, "Obj"); }),
        katest::TableRowKind("MISSILE_", "missiles", "Missile", RowNameInCapitals),
        katest::TableRowKind("SKILL_", "skills", "skill", RowNameInCapitals),
        katest::TableRowKind("MONSTER_", "monstats", "Id", RowNameInCapitals),
        katest::TableRowKind("ITEMTYPE_", "itemtypes", "name", RowNameInCapitals),
        katest::TableRowKind("ELEMTYPE_", "elemtypes", "code", sElementWord),
        katest::TableRowKind("LEVEL_", "levels", "Name", RowNameInCapitals),
        katest::TableRowKind("LVLTYPE_", "lvltypes", "Name", RowNameInCapitals),
        katest::TableRowKind("SUPERUNIQUE_", "superuniques", "Superunique", RowNameInCapitals, "hcIdx"),
        katest::TableRowKind("MONMODE_", "monmode", "name", sModeWord),
        katest::TableRowKind("PMODE_", "plrmode", "name", sModeWord),
        katest::TableRowKind("OBJECTMODE_", "objmode", "name", sModeWord),
        katest::TableKeyedRowKind("PRESET_", "lvlprest", "Def", "Name", RowNameInCapitals),
        katest::TableRowKind("MONUMOD_", "monumod", "uniquemod", RowNameInCapitals),
        {"QUESTID_", "the quest chart (Id)", [](int64_t n) { return sQuestRow(n, true, "QUESTID_"); }},
        {"QUESTINDEX_", "the quest chart (record)",
         [](int64_t n) { return sQuestRow(n, false, "QUESTINDEX_"); }},
    };
    return svKinds;
}

// The constants of the shared headers that are not row ids: flags, counts,
// the quest id no quest has, and the numbers the level presets of a maze
// count from (held to their rows below).
const std::vector<std::string> kNotRowIds = {"STATLIST_",       "NUM_",          "QUESTFLAG_",
                                             "QUESTID_NO_NEXT", "PRESETBASE_",   "PRESETCYCLE_",
                                             "PRESETNOROW_",    "PRESETOBJECT_", "PRESETPLACE_"};

} // namespace

// Rules every edit of the bundled tables must keep (ctest -L rules).
TEST(RowIdsRules, EveryConstantOfTheSharedHeadersIsItsRow)
{
    for (const char* szHeader :
         {"KaCommon/DATATBLS/RowIds.h", "KaCommon/DATATBLS/LevelRowIds.h", "KaCommon/QuestRecord/QuestIds.h"})
    {
        const std::string sText = sSourceText(szHeader);
        ASSERT_FALSE(katest::HeaderConstants(sText).vConstants.empty()) << szHeader;
        EXPECT_EQ(katest::RowIdFaults(sText, sKinds(), kNotRowIds), "") << szHeader;
    }
}

// Each base of maze rooms by exits is named after a level type, and the
// rows after it are that type's rooms by exits: the room of exits mask m has
// the map file E<m, two digits> first. A Def named as no row has none.
TEST(RowIdsRules, EveryPresetNumberThatIsNoRowIsWhatItsNameSays)
{
    const katest::BundledTableText tPresets = katest::ReadBundledTable("lvlprest");
    const katest::BundledTableText tTypes = katest::ReadBundledTable("lvltypes");
    std::map<std::string, std::string> mFirstFiles;
    for (const std::vector<std::string>& vRow : tPresets.vRows)
    {
        mFirstFiles[katest::BundledTableText::Cell(vRow, tPresets.Column("Def"))] =
            katest::BundledTableText::Cell(vRow, tPresets.Column("File1"));
    }
    std::vector<std::string> vTypes;
    for (const std::vector<std::string>& vRow : tTypes.vRows)
    {
        vTypes.push_back("PRESETBASE_" + katest::RowNameInCapitals(katest::BundledTableText::Cell(vRow, 0)));
    }
    int nBases = 0;
    for (const katest::SHEADERCONSTANT& tConstant :
         katest::HeaderConstants(sSourceText("KaCommon/DATATBLS/LevelRowIds.h")).vConstants)
    {
        if (tConstant.sName.starts_with("PRESETNOROW_"))
        {
            EXPECT_FALSE(mFirstFiles.contains(std::to_string(tConstant.nValue)))
                << tConstant.sName << " names a row of lvlprest";
        }
        if (!tConstant.sName.starts_with("PRESETBASE_"))
        {
            continue;
        }
        ++nBases;
        EXPECT_NE(std::find(vTypes.begin(), vTypes.end(), tConstant.sName), vTypes.end())
            << tConstant.sName << " names no level type";
        for (int nMask = 1; nMask <= 15; ++nMask)
        {
            const std::string sRoom = std::string("/E") + (nMask < 10 ? "0" : "") + std::to_string(nMask);
            const auto itFile = mFirstFiles.find(std::to_string(tConstant.nValue + nMask));
            const std::string sFile = itFile != mFirstFiles.end() ? itFile->second : "";
            EXPECT_NE(sFile.find(sRoom), std::string::npos)
                << tConstant.sName << " + " << nMask << ": the first map file is \"" << sFile << "\"";
        }
    }
    EXPECT_GT(nBases, 0);
}

// A level preset's name finds one row: the PRESET_ constants and a search
// of the table by name both rely on it.
TEST(RowIdsRules, NoTwoLevelPresetsShareAName)
{
    const katest::BundledTableText tPresets = katest::ReadBundledTable("lvlprest");
    std::map<std::string, std::string> mDefs;
    for (const std::vector<std::string>& vRow : tPresets.vRows)
    {
        const std::string sName = katest::BundledTableText::Cell(vRow, tPresets.Column("Name"));
        const std::string sDef = katest::BundledTableText::Cell(vRow, tPresets.Column("Def"));
        const auto [itName, bNew] = mDefs.emplace(sName, sDef);
        EXPECT_TRUE(bNew) << "\"" << sName << "\": Def " << itName->second << " and " << sDef;
    }
}

// The guard reads a constant however it is written and fails on one that
// names no row, a row of another name, or no kind.
TEST(RowIdsRules, TheGuardFindsEveryConstantHoweverItIsWritten)
{
    struct SCASE
    {
        const char* szHeader;
        const char* szFault; // a text the faults hold, or empty: none
    } const tCases[] = {
        {"constexpr int32_t MISSILE_FURNACE_WANDER =\n    568; // the ring's missile\n", ""},
        {"constexpr int32_t MISSILE_FURNACE_WANDER =\n    567; // the ring's missile\n",
         "line 1: MISSILE_FURNACE_WANDER = 567: row 567 of missiles"},
        {"constexpr int STATE_NO_SUCH_ROW = 9999;\n",
         "STATE_NO_SUCH_ROW = 9999: states (state) has no row 9999"},
        {"constexpr int STAT_LIFE = 7;\n",
         "row 7 of itemstatcost (stat) is \"max_life\", named STAT_MAX_LIFE"},
        {"constexpr\n    unsigned\n    STATE_POISONED\n    =\n    0x2u;\n", ""},
        {"\n\nconstexpr\n    int\n    STATE_FROZEN\n    =\n    2;\n",
         "line 3: STATE_FROZEN = 2: row 2 of states"},
        {"static constexpr uint16_t STATE_FROZEN{1};\n", ""},
        {"constexpr int STATE_FROZEN = 1 + 0;\n", "the value is neither an integer nor an earlier constant"},
        {"constexpr unsigned OTHER_THING = 3;\n", "OTHER_THING = 3: no kind of row id has its prefix"},
        {"// constexpr int NOT_READ = 1;\n/* constexpr int NOR_THIS = 2; */\n", ""},
        {"constexpr int STATE_FROZEN = 1;\nconstexpr int STAT_FROZEN = STATE_FROZEN;\n",
         "STAT_FROZEN = 1: repeats STATE_FROZEN, which is not of its kind"},
        {"constexpr int STATE_FROZEN = 1;\nconstexpr int STATE_COLD = STATE_FROZEN;\n", ""},
        {"constexpr int32_t STATLIST_ANY = 0x4;\nconstexpr int NUM_THINGS = 5;\n", ""},
        {"constexpr int32_t LEVEL_HEARTHOLD = 1;\nconstexpr int32_t OBJECT_TOMB_SIGN_66 = 313;\n", ""},
        {"constexpr int32_t ELEMTYPE_LIGHTNING = 2;\nconstexpr int32_t ELEMTYPE_COLD = 5;\n",
         "ELEMTYPE_COLD = 5: row 5 of elemtypes (code) is \"tox\", named ELEMTYPE_POISON"},
        {"constexpr int QUESTID_A2_GUIDE = 7;\nconstexpr int QUESTINDEX_A2_GUIDE = 9;\n",
         "QUESTINDEX_A2_GUIDE = 9: row 9 of the quest chart (record) is \"QUESTID_A2_BOOK\""},
        {"constexpr int32_t PRESET_LAVA_EXIT = 852;\nconstexpr int32_t PRESETBASE_ACT_4_LAVA = 836;\n", ""},
        {"constexpr int32_t PRESET_LAVA_EXIT = 851;\n",
         "row 851 of lvlprest (Name by Def) is \"Maze 851 L28\", named PRESET_MAZE_851_L28"},
        {"constexpr int32_t PRESET_WILD_PIECE_32 = 32;\n", "lvlprest (Name by Def) has no row 32"},
        {"constexpr int32_t LVLTYPE_ACT_1_CAVES = 4;\n",
         "row 4 of lvltypes (Name) is \"Act 1 Crypt\", named LVLTYPE_ACT_1_CRYPT"},
        {"constexpr int32_t MONSTER_WITH[] = {1, 2};\nconstexpr int32_t ARRAY_LIKE = 3;\n",
         "ARRAY_LIKE = 3: no kind"},
    };
    for (const SCASE& tCase : tCases)
    {
        const std::string sFaults = katest::RowIdFaults(tCase.szHeader, sKinds(), kNotRowIds);
        if (*tCase.szFault == '\0')
        {
            EXPECT_EQ(sFaults, "") << tCase.szHeader;
        }
        else
        {
            EXPECT_NE(sFaults.find(tCase.szFault), std::string::npos) << tCase.szHeader << "\n" << sFaults;
        }
    }
}

} // namespace RowIdsTestLocal
