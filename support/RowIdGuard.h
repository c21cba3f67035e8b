#pragma once
// The guard of the shared row id headers: reads every constexpr integer
// constant of a header's text, whatever its type and however it is wrapped,
// and holds each one to its row by the naming rule of its kind. A kind is one
// entry: the prefix of its constants and how a row names its constant.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace katest
{

// A constexpr integer constant of a header's text.
struct SHEADERCONSTANT
{
    std::string sName;
    int64_t nValue = 0;
    std::string sRepeats; // the earlier constant its value names, or empty
    int nLine = 0;        // where its declaration starts
};

// The constants of a text, and what could not be read as one (a value that
// is neither an integer nor an earlier constant, a declaration without an
// end): one line each.
struct SHEADERCONSTANTS
{
    std::vector<SHEADERCONSTANT> vConstants;
    std::vector<std::string> vFaults;
};

// Every constexpr integer constant of the text; comments are skipped, arrays
// (lists of other constants) are left out.
SHEADERCONSTANTS HeaderConstants(const std::string& sText);

// The row of an id as a kind sees it: its own name (for messages) and the
// constant name that name gives.
struct SROWNAME
{
    std::string sRow;
    std::string sConstant;
};

// A kind of row id: the constants whose names start with the prefix; the row
// of an id, or none when no row has it.
struct SROWIDKIND
{
    std::string sPrefix;
    std::string sRows; // where the rows are, for messages ("states", ...)
    std::function<std::optional<SROWNAME>(int64_t nId)> fnRow;
};

// A kind whose rows are the lines of a bundled table: row n is id n, named by
// its cell of the column through the rule. With a key column, row n is id n
// only where that column holds n too (a table keyed twice).
SROWIDKIND TableRowKind(const std::string& sPrefix, const std::string& sTable, const std::string& sColumn,
                        const std::function<std::string(const std::string&)>& fnRule,
                        const std::string& sKeyColumn = "");
// A kind whose ids are the cells of a key column of a bundled table (not the
// line numbers): id n is the row whose key holds n, named by its cell of the
// column through the rule; none when no row, or more than one, holds n.
SROWIDKIND TableKeyedRowKind(const std::string& sPrefix, const std::string& sTable,
                             const std::string& sKeyColumn, const std::string& sColumn,
                             const std::function<std::string(const std::string&)>& fnRule);

// The naming rules: the name in capitals, each character other than a letter
// or a digit as '_' ("Body Armor": BODY_ARMOR); a name of capitalised words
// after a lead ("ObjTombSign66" after "Obj": TOMB_SIGN_66), a word starting at
// each capital after a small letter or a digit and at each digit after a small
// letter; empty when the name does not start with the lead.
std::string RowNameInCapitals(const std::string& sRow);
std::string RowWordsInCapitals(const std::string& sRow, const std::string& sLead);

// What the guard finds in a header's text, one line each, or an empty text:
// a constant it cannot read, one that belongs to no kind and is not named as
// something other than a row id (by prefix or whole name), one whose id has
// no row, one whose name is not its row's. A constant that repeats an earlier
// one is held to the kind of the one it repeats.
std::string RowIdFaults(const std::string& sText, const std::vector<SROWIDKIND>& vKinds,
                        const std::vector<std::string>& vNotRowIds);

} // namespace katest
