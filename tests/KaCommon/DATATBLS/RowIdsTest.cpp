// Every row id the shared headers name (RowIds.h, QuestIds.h) is the row of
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
        katest::TableRowKind("SUPERUNIQUE_", "superuniques", "Superunique", RowNameInCapitals, "hcIdx"),
        katest::TableRowKind("MONMODE_", "monmode", "name", sModeWord),
        katest::TableRowKind("PMODE_", "plrmode", "name", sModeWord),
        katest::TableRowKind("OBJECTMODE_", "objmode", "name", sModeWord),
        katest::TableRowKind("MONUMOD_", "monumod", "uniquemod", RowNameInCapitals),
        {"QUESTID_", "the quest chart (Id)", [](int64_t n) { return sQuestRow(n, true, "QUESTID_"); }},
        {"QUESTINDEX_", "the quest chart (record)",
         [](int64_t n) { return sQuestRow(n, false, "QUESTINDEX_"); }},
    };
    return svKinds;
}

// The constants of the shared headers that are not row ids: flags, counts,
// and the quest id no quest has.
const std::vector<std::string> kNotRowIds = {"STATLIST_", "NUM_", "QUESTFLAG_", "QUESTID_NO_NEXT"};

} // namespace

// Rules every edit of the bundled tables must keep (ctest -L rules).
TEST(RowIdsRules, EveryConstantOfTheSharedHeadersIsItsRow)
{
    for (const char* szHeader : {"KaCommon/DATATBLS/RowIds.h", "KaCommon/QuestRecord/QuestIds.h"})
    {
        const std::string sText = sSourceText(szHeader);
        ASSERT_FALSE(katest::HeaderConstants(sText).vConstants.empty()) << szHeader;
        EXPECT_EQ(katest::RowIdFaults(sText, sKinds(), kNotRowIds), "") << szHeader;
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
