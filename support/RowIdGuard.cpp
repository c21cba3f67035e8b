// The row id guard: a small reader of constexpr declarations (enough for
// headers of constants, not for C++ at large) and the check of each constant
// against the row its kind gives its id.
#include "support/RowIdGuard.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>
#include <map>

#include "support/BundledTables.h"

namespace katest
{

namespace
{

// The cast matters: std::isalnum is undefined for a negative char, which a byte above 127 can be.
bool sIsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The text with its comments and string literals turned into spaces, line
// ends kept, so that positions and line numbers stay those of the text.
std::string sWithoutComments(const std::string& sText)
{
    std::string sOut = sText;
    size_t n = 0;
    while (n < sOut.size())
    {
        if (sOut.compare(n, 2, "//") == 0)
        {
            for (; n < sOut.size() && sOut[n] != '\n'; ++n)
            {
                sOut[n] = ' ';
            }
        }
        else if (sOut.compare(n, 2, "/*") == 0)
        {
            const size_t nEnd = std::min(sOut.find("*/", n + 2), sOut.size() - 2) + 2;
            for (; n < nEnd; ++n)
            {
                sOut[n] = sOut[n] == '\n' ? '\n' : ' ';
            }
        }
        else if (sOut[n] == '"' || sOut[n] == '\'')
        {
            const char cQuote = sOut[n];
            // A quote between digits separates them (1'000), it opens nothing.
            if (cQuote == '\'' && n > 0 && std::isxdigit(static_cast<unsigned char>(sOut[n - 1])) != 0)
            {
                ++n;
                continue;
            }
            size_t nEnd = n + 1;
            while (nEnd < sOut.size() && sOut[nEnd] != cQuote && sOut[nEnd] != '\n')
            {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the literal. This step can carry nEnd past the text, which is why the loop below
                // also tests the size.
                nEnd += sOut[nEnd] == '\\' ? 2 : 1;
            }
            // Blanks both quotes and what is between them. A literal left open stops at its line
            // end, which is kept, so the next line is read as code again.
            for (; n <= nEnd && n < sOut.size(); ++n)
            {
                sOut[n] = sOut[n] == '\n' ? '\n' : ' ';
            }
        }
        else
        {
            ++n;
        }
    }
    return sOut;
}

// Text of nothing but white space gives an empty string; the early return keeps npos out of the
// substr below.
std::string sTrimmed(const std::string& sText)
{
    const size_t nFirst = sText.find_first_not_of(" \t\r\n");
    if (nFirst == std::string::npos)
    {
        return "";
    }
    return sText.substr(nFirst, sText.find_last_not_of(" \t\r\n") - nFirst + 1);
}

// The end of a bracketed part that opens at nOpen: the position after its close.
size_t sAfterClose(const std::string& sText, size_t nOpen)
{
    // One depth counts all three bracket kinds together, so which kind closes which is not
    // checked: in "{(1)}" it goes 1, 2, 1, 0 and the answer is 5. A bracket that never closes
    // gives npos.
    int nDepth = 0;
    for (size_t n = nOpen; n < sText.size(); ++n)
    {
        if (sText[n] == '(' || sText[n] == '{' || sText[n] == '[')
        {
            ++nDepth;
        }
        else if ((sText[n] == ')' || sText[n] == '}' || sText[n] == ']') && --nDepth == 0)
        {
            return n + 1;
        }
    }
    return std::string::npos;
}

// The first ';' at nesting depth 0 from nFrom on.
size_t sStatementEnd(const std::string& sText, size_t nFrom)
{
    for (size_t n = nFrom; n < sText.size(); ++n)
    {
        if (sText[n] == '(' || sText[n] == '{' || sText[n] == '[')
        {
            n = sAfterClose(sText, n);
            if (n == std::string::npos)
            {
                return n;
            }
            // sAfterClose answers the position after the bracket and the loop adds one more, so
            // step back; otherwise a ';' right after a '}' would be missed.
            --n;
        }
        else if (sText[n] == ';')
        {
            return n;
        }
    }
    return std::string::npos;
}

// An integer literal: decimal, hexadecimal, octal or binary, with digit
// separators, a sign and the unsigned and long suffixes.
std::optional<int64_t> sIntegerLiteral(std::string sValue)
{
    // The parameter is a copy, cut down in place: separators first, then the sign, then the
    // suffixes, so that only the base prefix and the digits are left. For "-1'000u" that leaves
    // "1000" with bNegative set.
    sValue.erase(std::remove(sValue.begin(), sValue.end(), '\''), sValue.end());
    bool bNegative = false;
    if (!sValue.empty() && (sValue[0] == '-' || sValue[0] == '+'))
    {
        bNegative = sValue[0] == '-';
        sValue = sTrimmed(sValue.substr(1));
    }
    // Neither 'u' nor 'l' is a digit in any of the bases read here, so this loop cannot eat part
    // of the number.
    while (!sValue.empty() &&
           (sValue.back() == 'u' || sValue.back() == 'U' || sValue.back() == 'l' || sValue.back() == 'L'))
    {
        sValue.pop_back();
    }
    // The prefix is stepped over by nDigits because std::from_chars takes none. "0x1F" is read as
    // "1F" in base 16 and gives 31, "010" as "10" in base 8 and gives 8. A lone "0" is too short
    // for the prefix branches and stays decimal.
    int nBase = 10;
    size_t nDigits = 0;
    if (sValue.size() > 2 && sValue[0] == '0' && (sValue[1] == 'x' || sValue[1] == 'X'))
    {
        nBase = 16;
        nDigits = 2;
    }
    else if (sValue.size() > 2 && sValue[0] == '0' && (sValue[1] == 'b' || sValue[1] == 'B'))
    {
        nBase = 2;
        nDigits = 2;
    }
    else if (sValue.size() > 1 && sValue[0] == '0')
    {
        nBase = 8;
        nDigits = 1;
    }
    uint64_t nValue = 0;
    const char* pFirst = sValue.data() + nDigits;
    const char* pLast = sValue.data() + sValue.size();
    const auto tResult = std::from_chars(pFirst, pLast, nValue, nBase);
    // The whole text must be used up: "4 + 1" stops at the space and is refused, as are an empty
    // text and a number too large for 64 bits.
    if (pFirst == pLast || tResult.ec != std::errc() || tResult.ptr != pLast)
    {
        return std::nullopt;
    }
    const int64_t nSigned = static_cast<int64_t>(nValue);
    return bNegative ? -nSigned : nSigned;
}

// An entry that ends in '_' stands for every name that starts with it, and other entries for the
// one equal name: "AB_" matches "AB_C", while "AB" does not.
bool sMatchesEntry(const std::string& sName, const std::string& sEntry)
{
    return sName == sEntry || (!sEntry.empty() && sEntry.back() == '_' && sName.starts_with(sEntry));
}

// The kind of a constant: the one whose prefix is the longest that starts its name.
const SROWIDKIND* sKindOf(const std::string& sName, const std::vector<SROWIDKIND>& vKinds)
{
    // With prefixes "AB_" and "AB_C_" the name "AB_C_D" gets the second, whatever their order; of
    // two equal prefixes the first listed wins. The result points into vKinds, so the vector must
    // stay unchanged while it is used, and it is null when no prefix fits.
    const SROWIDKIND* ptKind = nullptr;
    for (const SROWIDKIND& tKind : vKinds)
    {
        if (sName.starts_with(tKind.sPrefix) &&
            (ptKind == nullptr || tKind.sPrefix.size() > ptKind->sPrefix.size()))
        {
            ptKind = &tKind;
        }
    }
    return ptKind;
}

} // namespace

// Walks from one "constexpr" to the next, finds each declaration's name and value, and keeps the
// values in mKnown so that later constants may refer to them. What it cannot read becomes a fault
// with its line, so a constant is not dropped in silence.
SHEADERCONSTANTS HeaderConstants(const std::string& sText)
{
    const std::string sCode = sWithoutComments(sText);
    SHEADERCONSTANTS tOut;
    std::map<std::string, int64_t> mKnown;
    const auto nLineAt = [&sCode](size_t nAt)
    {
        return 1 +
               static_cast<int>(std::count(sCode.begin(), sCode.begin() + static_cast<ptrdiff_t>(nAt), '\n'));
    };
    static const std::string ssKeyword = "constexpr";
    for (size_t nAt = sCode.find(ssKeyword); nAt != std::string::npos; nAt = sCode.find(ssKeyword, nAt + 1))
    {
        const size_t nAfter = nAt + ssKeyword.size();
        // Only the whole word counts, not one that is part of a longer name.
        if ((nAt > 0 && sIsWordChar(sCode[nAt - 1])) || (nAfter < sCode.size() && sIsWordChar(sCode[nAfter])))
        {
            continue;
        }
        // The declarator ends at the first character that is no part of a
        // type or a name: '=' or '{' for a value, '[' for an array, '(' for a
        // function.
        size_t nEnd = nAfter;
        std::string sName;
        while (nEnd < sCode.size())
        {
            const char c = sCode[nEnd];
            if (sIsWordChar(c))
            {
                const size_t nWord = nEnd;
                while (nEnd < sCode.size() && sIsWordChar(sCode[nEnd]))
                {
                    ++nEnd;
                }
                // Each word overwrites the one before, so the last word ahead of the stopping
                // character is the name: "int32_t AB_C =" leaves "AB_C".
                sName = sCode.substr(nWord, nEnd - nWord);
            }
            else if (c == '<')
            {
                // Template arguments are skipped up to the first '>', so that their words are not
                // taken for the name.
                const size_t nClose = sCode.find('>', nEnd);
                nEnd = nClose == std::string::npos ? sCode.size() : nClose + 1;
            }
            else if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '*' || c == '&')
            {
                ++nEnd;
            }
            else
            {
                break;
            }
        }
        const int nLine = nLineAt(nAt);
        // Text that ends inside the declarator counts as ';' here; the search for the statement's
        // end then fails and reports it.
        const char cStop = nEnd < sCode.size() ? sCode[nEnd] : ';';
        if (cStop == '(')
        {
            // nAt stays on this word, so the search goes on right after it and constants declared
            // inside the function's body are read too. An "if constexpr (" passes through here as
            // well.
            continue; // a function, not a constant
        }
        const size_t nSemicolon = sStatementEnd(sCode, nEnd);
        if (nSemicolon == std::string::npos)
        {
            tOut.vFaults.push_back("line " + std::to_string(nLine) + ": a declaration without an end");
            // With no end found there is no position from which to go on reading, so the constants
            // read so far are the result.
            break;
        }
        if (cStop == '[')
        {
            // Going on from the ';' skips the whole initializer.
            nAt = nSemicolon;
            continue; // an array: it lists constants declared on their own
        }
        std::string sValue;
        if (cStop == '=')
        {
            sValue = sTrimmed(sCode.substr(nEnd + 1, nSemicolon - nEnd - 1));
        }
        else if (cStop == '{')
        {
            sValue = sCode.substr(nEnd, nSemicolon - nEnd);
        }
        else
        {
            tOut.vFaults.push_back("line " + std::to_string(nLine) + ": " + sName + " has no value");
            nAt = nSemicolon;
            continue;
        }
        sValue = sTrimmed(sValue);
        // Takes the braces off both forms, "{5}" and "= {5}", so that each is read as 5.
        if (sValue.size() >= 2 && sValue.front() == '{' && sValue.back() == '}')
        {
            sValue = sTrimmed(sValue.substr(1, sValue.size() - 2));
        }
        SHEADERCONSTANT tConstant{sName, 0, "", nLine};
        // A literal is tried first, then the name of a constant read earlier. After "A = 7", "B =
        // A" gets the value 7 and sRepeats "A". A name declared further down is not known yet and
        // ends as a fault, and so does an expression such as "A + 1".
        if (const std::optional<int64_t> nLiteral = sIntegerLiteral(sValue))
        {
            tConstant.nValue = *nLiteral;
        }
        else if (const auto itKnown = mKnown.find(sValue); itKnown != mKnown.end())
        {
            tConstant.nValue = itKnown->second;
            tConstant.sRepeats = sValue;
        }
        else
        {
            tOut.vFaults.push_back("line " + std::to_string(nLine) + ": " + sName + " = " + sValue +
                                   ": the value is neither an integer nor an earlier constant");
            nAt = nSemicolon;
            continue;
        }
        // Scopes are not told apart: a name declared twice is listed twice, and later references
        // get the value of the latest.
        mKnown[sName] = tConstant.nValue;
        tOut.vConstants.push_back(tConstant);
        nAt = nSemicolon;
    }
    return tOut;
}

// Each character gives exactly one character, so "Two-Handed 2" becomes "TWO_HANDED_2" and two
// marks in a row give two underscores.
std::string RowNameInCapitals(const std::string& sRow)
{
    std::string sOut;
    for (const char c : sRow)
    {
        const auto u = static_cast<unsigned char>(c);
        sOut += std::isalnum(u) != 0 ? static_cast<char>(std::toupper(u)) : '_';
    }
    return sOut;
}

// Splits a row name written in joined words after its lead is taken off. With the lead "Act",
// "ActDenLevel2" gives "DEN_LEVEL_2". A row without the lead gives an empty string.
std::string RowWordsInCapitals(const std::string& sRow, const std::string& sLead)
{
    if (!sRow.starts_with(sLead))
    {
        return "";
    }
    std::string sOut;
    char cLast = 0;
    for (const char c : sRow.substr(sLead.size()))
    {
        const auto u = static_cast<unsigned char>(c);
        const bool bAfterSmall = std::islower(static_cast<unsigned char>(cLast)) != 0;
        const bool bAfterDigit = std::isdigit(static_cast<unsigned char>(cLast)) != 0;
        // A word starts at a capital after a small letter or a digit, and at a digit after a small
        // letter. A run of capitals stays one word: "ABCover" gives "ABCOVER", while "2Den" gives
        // "2_DEN".
        if (!sOut.empty() &&
            ((std::isupper(u) != 0 && (bAfterSmall || bAfterDigit)) || (std::isdigit(u) != 0 && bAfterSmall)))
        {
            sOut += '_';
        }
        sOut += std::isalnum(u) != 0 ? static_cast<char>(std::toupper(u)) : '_';
        // The character as it stood in the row is kept, not its capital, since the test above
        // depends on its case.
        cLast = c;
    }
    return sOut;
}

// Makes a kind whose ids are row positions counted from 0. The lambda holds copies of all
// arguments, because the kind is used after this call has returned.
SROWIDKIND TableRowKind(const std::string& sPrefix, const std::string& sTable, const std::string& sColumn,
                        const std::function<std::string(const std::string&)>& fnRule,
                        const std::string& sKeyColumn)
{
    return {sPrefix, sTable + " (" + sColumn + ")",
            [sPrefix, sTable, sColumn, fnRule, sKeyColumn](int64_t nId) -> std::optional<SROWNAME>
            {
                // One cache serves all kinds made by this function, so two kinds over one table
                // read it once. It has no lock, so lookups belong on one thread at a time.
                static std::map<std::string, BundledTableText> smTables;
                auto itTable = smTables.find(sTable);
                if (itTable == smTables.end())
                {
                    itTable = smTables.emplace(sTable, ReadBundledTable(sTable)).first;
                }
                const BundledTableText& tText = itTable->second;
                const size_t nColumn = tText.Column(sColumn);
                // The sign is tested before the cast, which would turn -1 into a huge number. A
                // name column outside the header also gives no row.
                if (nId < 0 || static_cast<uint64_t>(nId) >= tText.vRows.size() ||
                    nColumn >= tText.vHeader.size())
                {
                    return std::nullopt;
                }
                const std::vector<std::string>& vRow = tText.vRows[static_cast<size_t>(nId)];
                // With a key column the row must carry its own position as plain decimal text: row
                // 7 has to hold "7", and "07" does not count. An empty sKeyColumn leaves this
                // check out.
                if (!sKeyColumn.empty() &&
                    BundledTableText::Cell(vRow, tText.Column(sKeyColumn)) != std::to_string(nId))
                {
                    return std::nullopt;
                }
                const std::string sRow = BundledTableText::Cell(vRow, nColumn);
                return SROWNAME{sRow, sPrefix + fnRule(sRow)};
            }};
}

// Unlike TableRowKind, this finds the row by the number in its key cell, so the order of the rows
// and gaps between the keys do not matter.
SROWIDKIND TableKeyedRowKind(const std::string& sPrefix, const std::string& sTable,
                             const std::string& sKeyColumn, const std::string& sColumn,
                             const std::function<std::string(const std::string&)>& fnRule)
{
    return {sPrefix, sTable + " (" + sColumn + " by " + sKeyColumn + ")",
            [sPrefix, sTable, sKeyColumn, sColumn, fnRule](int64_t nId) -> std::optional<SROWNAME>
            {
                // The table's rows by key, read once; a key held twice names no row.
                static std::map<std::string, std::map<int64_t, std::optional<std::string>>> smKeys;
                // The line ends keep the three names apart, so that "ab" with "c" and "a" with
                // "bc" do not share an entry.
                auto itTable = smKeys.find(sTable + "\n" + sKeyColumn + "\n" + sColumn);
                if (itTable == smKeys.end())
                {
                    const BundledTableText tText = ReadBundledTable(sTable);
                    const size_t nKey = tText.Column(sKeyColumn);
                    const size_t nColumn = tText.Column(sColumn);
                    std::map<int64_t, std::optional<std::string>> mRows;
                    for (const std::vector<std::string>& vRow : tText.vRows)
                    {
                        const std::optional<int64_t> nRowKey =
                            sIntegerLiteral(BundledTableText::Cell(vRow, nKey));
                        // Rows whose key cell is empty or no integer are passed over. Without the
                        // name column the map stays empty, and no id has a row.
                        if (nRowKey && nColumn < tText.vHeader.size())
                        {
                            const auto [itRow, bNew] =
                                mRows.emplace(*nRowKey, BundledTableText::Cell(vRow, nColumn));
                            if (!bNew)
                            {
                                // The emptied entry stays in the map, so a third row with this key
                                // finds it taken and cannot bring a name back.
                                itRow->second.reset();
                            }
                        }
                    }
                    itTable =
                        smKeys.emplace(sTable + "\n" + sKeyColumn + "\n" + sColumn, std::move(mRows)).first;
                }
                const auto itRow = itTable->second.find(nId);
                if (itRow == itTable->second.end() || !itRow->second)
                {
                    return std::nullopt;
                }
                return SROWNAME{*itRow->second, sPrefix + fnRule(*itRow->second)};
            }};
}

// Answers one line of text per fault, those of the reading first, then those of the constants in
// the order of the header. An empty string means that every constant passed.
std::string RowIdFaults(const std::string& sText, const std::vector<SROWIDKIND>& vKinds,
                        const std::vector<std::string>& vNotRowIds)
{
    const SHEADERCONSTANTS tConstants = HeaderConstants(sText);
    std::string sOut;
    for (const std::string& sFault : tConstants.vFaults)
    {
        sOut += sFault + "\n";
    }
    const auto bNotRowId = [&vNotRowIds](const std::string& sName)
    {
        return std::any_of(vNotRowIds.begin(), vNotRowIds.end(),
                           [&](const std::string& s) { return sMatchesEntry(sName, s); });
    };
    for (const SHEADERCONSTANT& tConstant : tConstants.vConstants)
    {
        const std::string sWhere = "line " + std::to_string(tConstant.nLine) + ": " + tConstant.sName +
                                   " = " + std::to_string(tConstant.nValue) + ": ";
        const SROWIDKIND* ptKind = sKindOf(tConstant.sName, vKinds);
        if (bNotRowId(tConstant.sName))
        {
            // A constant listed as no row id may hold any literal, but must not take its value
            // from a constant that is a row id.
            if (!tConstant.sRepeats.empty() && !bNotRowId(tConstant.sRepeats))
            {
                sOut += sWhere + "repeats the row id " + tConstant.sRepeats + "\n";
            }
            continue;
        }
        if (ptKind == nullptr)
        {
            sOut += sWhere + "no kind of row id has its prefix\n";
            continue;
        }
        if (!tConstant.sRepeats.empty())
        {
            // Checked where it is declared: it must only be of the same kind.
            if (sKindOf(tConstant.sRepeats, vKinds) != ptKind || bNotRowId(tConstant.sRepeats))
            {
                sOut += sWhere + "repeats " + tConstant.sRepeats + ", which is not of its kind\n";
            }
            continue;
        }
        // Only a literal value reaches the table. First the row must exist, then the name built
        // from it must equal the constant's name exactly, so both a wrong number and a misspelt
        // name are reported.
        const std::optional<SROWNAME> tRow = ptKind->fnRow(tConstant.nValue);
        if (!tRow)
        {
            sOut += sWhere + ptKind->sRows + " has no row " + std::to_string(tConstant.nValue) + "\n";
        }
        else if (tRow->sConstant != tConstant.sName)
        {
            sOut += sWhere + "row " + std::to_string(tConstant.nValue) + " of " + ptKind->sRows + " is \"" +
                    tRow->sRow + "\", named " + tRow->sConstant + "\n";
        }
    }
    return sOut;
}

} // namespace katest
