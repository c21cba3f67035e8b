// The cube recipes table and the parsers of its input and output cells.
#include "KaCommon/DATATBLS/CubeMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <strings.h>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaHell/SRC/Archive/Archive.h"

namespace
{

// Translates the rows of the cube table into fixed records, so that recipe cells are parsed once
// at load time. DataTablesLoadCubeMain describes the columns and hands the list to the row loader;
// the column callbacks then split a cell with SCUBECELL, resolve its item part through the link
// tables of the other data tables, and apply its modifiers to the row. Those link tables therefore
// have to be filled beforehand, or names and codes find nothing. Input cells that cannot be
// resolved are noted in sgtUnknownInput, which is reset before the rows are read and checked after
// them. The accessors at the end hand out pointers into the loaded rows.
SCUBERECIPE* sgptCubeRecipes = nullptr;
// Stays 0 until a load, so no index passes the range check of DataTablesGetCubeRecipe before then.
int sgnNumCubeRecipes = 0;

// Item codes are packed into a uint32_t, one byte per character. Longer text cannot be a code and
// is left to the name lookups.
constexpr size_t sgcnMaxCodeLength = 4;

struct SCUBEWORDVALUE
{
    const char* szWord;
    uint8_t nValue;
};

// Words match exactly, including case. The values go straight into nQuality; "set" (5) and "uni"
// (7) are the same numbers that sCubeFindNamed assigns to named items.
const SCUBEWORDVALUE sgcQualityWords[] = {
    {"low", 1}, {"nor", 2}, {"hiq", 3}, {"mag", 4}, {"set", 5},
    {"rar", 6}, {"uni", 7}, {"crf", 8}, {"tmp", 9},
};

// Flag words of inputs: the bit, and whether it lies in the second byte.
struct SCUBEFLAGWORD
{
    const char* szWord;
    uint8_t nBit;
    bool bSecondByte;
};

// None of these words takes a value here, "sock" included. In an input "sock=3" the 3 would be
// read as the next word, match nothing and end the parse; only outputs read a count after "sock".
const SCUBEFLAGWORD sgcInputFlagWords[] = {
    {"nos", CUBEINPUT_NOSOCKET, false},   {"sock", CUBEINPUT_SOCKETED, false},
    {"eth", CUBEINPUT_ETHEREAL, false},   {"noe", CUBEINPUT_NOTETHEREAL, false},
    {"upg", CUBEINPUT_UPGRADED, false},   {"bas", CUBEINPUT_BASIC, true},
    {"exc", CUBEINPUT_EXCEPTIONAL, true}, {"eli", CUBEINPUT_ELITE, true},
    {"nru", CUBEINPUT_NORUNES, true},
};

// Flag words of outputs that take no value ("sock" and "reg" are apart).
const SCUBEFLAGWORD sgcOutputFlagWords[] = {
    {"eth", CUBEOUTPUT_ETHEREAL, false},    {"mod", CUBEOUTPUT_MOD, false},
    {"uns", CUBEOUTPUT_UNSOCKET, false},    {"rem", CUBEOUTPUT_REMOVE, false},
    {"exc", CUBEOUTPUT_EXCEPTIONAL, false}, {"eli", CUBEOUTPUT_ELITE, true},
    {"rep", CUBEOUTPUT_REPAIR, true},       {"rch", CUBEOUTPUT_RECHARGE, true},
};

// A cell split into its item part and a cursor over its modifiers, which are
// separated by "=" or ",". A leading double quote is skipped and the text
// ends at the next one.
class SCUBECELL
{
public:
    // Both parts are views into szText, nothing is copied, so the text must outlive the cell
    // object. A null pointer is treated as empty text.
    explicit SCUBECELL(const char* szText)
    {
        std::string_view sText = szText != nullptr ? szText : "";
        if (!sText.empty() && sText.front() == '"')
        {
            sText.remove_prefix(1);
            // Without a closing quote find answers npos and substr keeps the whole remainder. The
            // quotes let a cell contain commas: "any,qty=3" in quotes becomes the item any and the
            // rest qty=3.
            sText = sText.substr(0, sText.find('"'));
        }
        const size_t nComma = sText.find(',');
        m_sItem = sText.substr(0, nComma);
        // Only the first comma separates the item, so names with spaces stay whole. Without a
        // comma the rest is empty and NextWord ends at once.
        m_sRest = nComma == std::string_view::npos ? std::string_view() : sText.substr(nComma + 1);
    }
    std::string_view Item() const { return m_sItem; }
    // Both parts must be empty: a cell such as ",qty=3" has no item but is not empty, so it still
    // goes through the item lookups.
    bool Empty() const { return m_sItem.empty() && m_sRest.empty(); }
    // The next modifier word, up to the next "=" or ","; false at the end.
    bool NextWord(std::string_view& sWord)
    {
        if (m_sRest.empty())
        {
            return false;
        }
        const size_t nEnd = m_sRest.find_first_of("=,");
        sWord = m_sRest.substr(0, nEnd);
        // The separator is consumed but not reported. From "qty=3,mag" the first call gives "qty"
        // and leaves "3,mag"; the caller must then call NextValue, which takes 3 and leaves "mag",
        // or "3" would come back as a word.
        m_sRest = nEnd == std::string_view::npos ? std::string_view() : m_sRest.substr(nEnd + 1);
        return true;
    }
    // The value after a word: the text up to the next "," as an integer.
    int32_t NextValue()
    {
        const size_t nEnd = m_sRest.find(',');
        // strtol needs a terminated string, while the view may end in the middle of the cell,
        // hence the copy. Text without leading digits gives 0.
        const std::string sValue(m_sRest.substr(0, nEnd));
        m_sRest = nEnd == std::string_view::npos ? std::string_view() : m_sRest.substr(nEnd + 1);
        return static_cast<int32_t>(std::strtol(sValue.c_str(), nullptr, 10));
    }

private:
    std::string_view m_sItem;
    std::string_view m_sRest;
};

bool sCubeEqualsNoCase(std::string_view sText, const char* szWord)
{
    // Comparing the lengths first keeps strncasecmp inside the view, which has no terminator of
    // its own, and stops a mere beginning such as "an" from matching "any".
    return sText.size() == std::strlen(szWord) && strncasecmp(sText.data(), szWord, sText.size()) == 0;
}

// The code of an item part of at most four characters.
bool sCubeMakeCode(std::string_view sItem, uint32_t& dwCode)
{
    if (sItem.size() > sgcnMaxCodeLength)
    {
        return false;
    }
    const std::string sCode(sItem);
    dwCode = PaluMakeCode(sCode.c_str());
    return true;
}

int sCubeFindItemType(std::string_view sItem)
{
    uint32_t dwCode = 0;
    // A text too long for a code and a missing link table both answer -1, the same as an unknown
    // code, so callers simply try their next lookup.
    if (!sCubeMakeCode(sItem, dwCode) || sgtDataTables.hItemTypeStatsLink == nullptr)
    {
        return -1;
    }
    return PaluFindLinkCode(sgtDataTables.hItemTypeStatsLink, dwCode, 0);
}

int sCubeFindBaseItem(std::string_view sItem)
{
    uint32_t dwCode = 0;
    int nIndex = 0;
    // The returned record only tells whether the code exists; the row number comes back through
    // nIndex.
    if (!sCubeMakeCode(sItem, dwCode) || DataTablesGetItemStatsByCode(dwCode, &nIndex) == nullptr)
    {
        return -1;
    }
    return nIndex;
}

// A unique or set item named by the item part.
struct SCUBENAMED
{
    uint16_t wNamedId; // row + 1
    // 7 for a unique item, 5 for a set item.
    uint8_t nQuality;
    int16_t nItem;  // the base item row of its code
    // Used by outputs as their starting item level; inputs ignore it.
    int16_t nLevel; // its `lvl`
};

// Searches the unique items before the set items, so a name present in both resolves to the unique
// one. tNamed is written only on success.
bool sCubeFindNamed(std::string_view sItem, SCUBENAMED& tNamed)
{
    const std::string sName(sItem);
    int nBaseIndex = 0;
    if (sgtDataTables.hUniqueItemStatsLink != nullptr)
    {
        const int nRow = PaluFindLinkName(sgtDataTables.hUniqueItemStatsLink, sName.c_str(), 0);
        if (const SUNIQUEITEMSTATS* ptUnique = DataTablesGetUniqueItemStats(nRow))
        {
            DataTablesGetItemStatsByCode(ptUnique->dwCode, &nBaseIndex);
            // Storing the row plus one keeps 0 free for "no named item": row 0 is stored as 1.
            tNamed = {static_cast<uint16_t>(nRow + 1), 7, static_cast<int16_t>(nBaseIndex), ptUnique->nLevel};
            return true;
        }
    }
    if (sgtDataTables.hSetItemStatsLink != nullptr)
    {
        const int nRow = PaluFindLinkName(sgtDataTables.hSetItemStatsLink, sName.c_str(), 0);
        if (const SSETITEMSTATS* ptSetItem = DataTablesGetSetItemStats(nRow))
        {
            DataTablesGetItemStatsByCode(ptSetItem->dwItemCode, &nBaseIndex);
            tNamed = {static_cast<uint16_t>(nRow + 1), 5, static_cast<int16_t>(nBaseIndex),
                      ptSetItem->nLevel};
            return true;
        }
    }
    return false;
}

// The result points into the static word table and needs no release. Null means the word is no
// quality, and the parsers go on to their flag words.
const SCUBEWORDVALUE* sCubeQualityWord(std::string_view sWord)
{
    for (const SCUBEWORDVALUE& tQuality : sgcQualityWords)
    {
        if (sWord == tQuality.szWord)
        {
            return &tQuality;
        }
    }
    return nullptr;
}

// Taking the array by reference lets one function serve both word tables with their lengths
// deduced. Bits are added with OR, so flags set by the item part or by earlier words survive.
template <size_t N>
bool sCubeSetFlagWord(const SCUBEFLAGWORD (&atWords)[N], std::string_view sWord, uint8_t& nFlags,
                      uint8_t& nFlags2)
{
    for (const SCUBEFLAGWORD& tFlag : atWords)
    {
        if (sWord == tFlag.szWord)
        {
            (tFlag.bSecondByte ? nFlags2 : nFlags) |= tFlag.nBit;
            return true;
        }
    }
    return false;
}

// Answers 1 when the cell was understood (an empty one too), else 0 with
// the record unchanged.
int sCubeParseInput(SCUBEINPUT& tInput, const char* szText)
{
    SCUBECELL tCell(szText);
    if (tCell.Empty())
    {
        // Reached for a cell that holds only a pair of quotes, since the column callback already
        // skips truly empty text. The whole record is cleared.
        tInput = SCUBEINPUT{};
        return 1;
    }
    const std::string_view sItem = tCell.Item();
    SCUBENAMED tNamed{};
    if (sItem.size() <= sgcnMaxCodeLength && sCubeEqualsNoCase(sItem, "any"))
    {
        tInput.nFlags |= CUBEINPUT_ITEM;
        tInput.nItem = CUBEINPUT_ANY_ITEM;
    }
    else if (const int nType = sCubeFindItemType(sItem); nType >= 0)
    {
        // Item types are tried before base items, so a code known to both tables means the type.
        // Outputs use the opposite order, because there a concrete item is preferred.
        tInput.nFlags |= CUBEINPUT_ITEMTYPE;
        tInput.nItem = static_cast<int16_t>(nType);
    }
    else if (const int nIndex = sCubeFindBaseItem(sItem); nIndex >= 0)
    {
        tInput.nFlags |= CUBEINPUT_ITEM;
        tInput.nItem = static_cast<int16_t>(nIndex);
    }
    else if (sCubeFindNamed(sItem, tNamed))
    {
        // A named input carries both bits: nItem gives the base item, while wNamedId and nQuality
        // narrow it down to the one unique or set item.
        tInput.nFlags |= CUBEINPUT_ITEM | CUBEINPUT_NAMED;
        tInput.nQuality = tNamed.nQuality;
        tInput.wNamedId = tNamed.wNamedId;
        tInput.nItem = tNamed.nItem;
    }
    else
    {
        return 0;
    }

    std::string_view sWord;
    while (tCell.NextWord(sWord))
    {
        if (sWord == "qty")
        {
            // Only the low eight bits are kept, so quantities must lie in 0 to 255; 256 would
            // become 0.
            tInput.nQuantity = static_cast<uint8_t>(tCell.NextValue());
        }
        else if (const SCUBEWORDVALUE* ptQuality = sCubeQualityWord(sWord))
        {
            // Overwrites a quality set by a named item or by an earlier word; the last one wins.
            tInput.nQuality = ptQuality->nValue;
        }
        else if (!sCubeSetFlagWord(sgcInputFlagWords, sWord, tInput.nFlags, tInput.nFlags2))
        {
            // An unknown word ends the loop without a report. Modifiers already applied stay, and
            // the answer is still 1, because only the item part decides whether an input is
            // refused.
            break;
        }
    }
    return 1;
}

// Appends a "pre" or "suf" row; a fourth one finds no slot and is refused.
bool sCubeAppendAffix(uint16_t (&awRows)[CUBE_OUTPUT_AFFIXES], int& nCount, int32_t nRow)
{
    if (nCount >= CUBE_OUTPUT_AFFIXES)
    {
        return false;
    }
    // Slots fill from the front in cell order; nCount belongs to the caller and starts at 0 for
    // each cell.
    awRows[nCount++] = static_cast<uint16_t>(nRow);
    return true;
}

bool sCubeParseOutputItem(SCUBEOUTPUT& tOutput, std::string_view sItem)
{
    SCUBENAMED tNamed{};
    // This name is compared without regard to case, while "usetype" and "useitem" must match
    // exactly. All three are longer than a code, so they cannot hide an item code.
    if (sCubeEqualsNoCase(sItem, "Hidden Portal"))
    {
        tOutput.nType = CUBEOUTPUT_TYPE_PORTAL;
    }
    else if (sItem == "usetype")
    {
        tOutput.nType = CUBEOUTPUT_TYPE_USETYPE;
    }
    else if (sItem == "useitem")
    {
        tOutput.nType = CUBEOUTPUT_TYPE_USEITEM;
    }
    else if (const int nIndex = sCubeFindBaseItem(sItem); nIndex >= 0)
    {
        tOutput.nType = CUBEOUTPUT_TYPE_ITEM;
        tOutput.nItem = static_cast<int16_t>(nIndex);
    }
    else if (const int nType = sCubeFindItemType(sItem); nType >= 0)
    {
        tOutput.nType = CUBEOUTPUT_TYPE_ITEMTYPE;
        tOutput.nItem = static_cast<int16_t>(nType);
    }
    else if (sCubeFindNamed(sItem, tNamed))
    {
        tOutput.nFlags |= CUBEOUTPUT_NAMED;
        tOutput.nType = CUBEOUTPUT_TYPE_ITEM;
        tOutput.nQuality = tNamed.nQuality;
        tOutput.wNamedId = tNamed.wNamedId;
        tOutput.nItem = tNamed.nItem;
        // Gives the output a level of its own; a filled `ilvl` cell replaces it through
        // sCubeItemLevelColumn.
        tOutput.nILvl = static_cast<uint8_t>(tNamed.nLevel);
    }
    else
    {
        return false;
    }
    return true;
}

// The table and the cells of a recipe's outputs.
constexpr const char* sgcszCubeTable = "cubemain";
// Indexed by output number, both to register the columns and to name them in reports, so the order
// must match tOutputs.
const char* const sgcszOutputColumns[CUBE_OUTPUTS] = {"output", "output b", "output c"};

// Parses output nOutput (0 to 2) of row nRow.
int sCubeParseOutput(SCUBEOUTPUT& tOutput, const char* szText, int nRow, int nOutput)
{
    SCUBECELL tCell(szText);
    // An unresolved output is reported here and its modifiers are not read. Unlike a bad input, it
    // does not make the load refuse the row.
    if (!sCubeParseOutputItem(tOutput, tCell.Item()))
    {
        const std::string sItem(tCell.Item());
        PaluReportUnmatchedCell(sgcszCubeTable, nRow, sgcszOutputColumns[nOutput], sItem.c_str(),
                                "Couldn't parse cube output!  ");
        return 0;
    }
    int nPrefixes = 0;
    int nSuffixes = 0;
    std::string_view sWord;
    while (tCell.NextWord(sWord))
    {
        bool bKnown = true;
        if (sWord == "qty")
        {
            tOutput.nQuantity = static_cast<uint8_t>(tCell.NextValue());
        }
        else if (sWord == "pre")
        {
            // NextValue runs before the call, so the number is consumed even when no slot is free.
            // With four "pre" words the first three are stored and the fourth makes bKnown false.
            bKnown = sCubeAppendAffix(tOutput.wPrefix, nPrefixes, tCell.NextValue());
        }
        else if (sWord == "suf")
        {
            bKnown = sCubeAppendAffix(tOutput.wSuffix, nSuffixes, tCell.NextValue());
        }
        else if (const SCUBEWORDVALUE* ptQuality = sCubeQualityWord(sWord))
        {
            tOutput.nQuality = ptQuality->nValue;
        }
        else if (sWord == "sock")
        {
            tOutput.nFlags |= CUBEOUTPUT_SOCKET;
            // Shares its byte with "qty", so the later of the two wins: "qty=2,sock=3" leaves 3,
            // and CUBEOUTPUT_SOCKET marks it as a socket count.
            tOutput.nQuantity = static_cast<uint8_t>(tCell.NextValue());
        }
        else if (sWord == "reg")
        {
            tOutput.nFlags |= CUBEOUTPUT_REGENERATE;
            // Replaces the type chosen by the item part: "useitem,reg" ends as
            // CUBEOUTPUT_TYPE_USETYPE.
            tOutput.nType = CUBEOUTPUT_TYPE_USETYPE;
        }
        else
        {
            bKnown = sCubeSetFlagWord(sgcOutputFlagWords, sWord, tOutput.nFlags, tOutput.nFlags2);
        }
        if (!bKnown)
        {
            const std::string sShown(sWord);
            const std::string sLead = "Couldn't parse cube output modifier '" + sShown + "'!  ";
            PaluReportCell(
                sgcszCubeTable, nRow, sgcszOutputColumns[nOutput], szText,
                "holds a modifier that is unknown or has no slot left; the rest of the cell is skipped",
                sLead.c_str());
            // What was applied before the bad word is kept, and the function still answers 1.
            break;
        }
    }
    return 1;
}

// The first input cell of a translation that names nothing: its input would
// stay empty and match any item, so the load refuses the row after reading.
struct SCUBEUNKNOWNINPUT
{
    // -1 means that no bad input has been seen; any row number from 0 up marks the record as
    // taken.
    int32_t nRow = -1;
    int32_t nInput = 0;
    // A copy of the cell for the later message, cut to 47 characters and a terminator.
    char szText[48] = {};
};
// Shared by the input callback and DataTablesLoadCubeMain without a lock, so two loads must not
// run at the same time.
SCUBEUNKNOWNINPUT sgtUnknownInput;

void sCubeInputColumn(const char* szText, void* pRow, int32_t nInput, int32_t nRow)
{
    // Empty cells return before the parser and leave the record as it is. The range check protects
    // the index into tInputs.
    if (pRow == nullptr || szText == nullptr || szText[0] == '\0' || nInput < 0 || nInput >= CUBE_INPUTS)
    {
        return;
    }
    // The parse comes first in the condition, so later cells are still translated once a bad one
    // is on record; the row test only keeps the first failure from being overwritten.
    if (sCubeParseInput(static_cast<SCUBERECIPE*>(pRow)->tInputs[nInput], szText) == 0 &&
        sgtUnknownInput.nRow < 0)
    {
        sgtUnknownInput.nRow = nRow;
        sgtUnknownInput.nInput = nInput;
        std::snprintf(sgtUnknownInput.szText, sizeof(sgtUnknownInput.szText), "%s", szText);
    }
}

void sCubeOutputColumn(const char* szText, void* pRow, int32_t nOutput, int32_t nRow)
{
    if (pRow == nullptr || szText == nullptr || szText[0] == '\0' || nOutput < 0 || nOutput >= CUBE_OUTPUTS)
    {
        return;
    }
    // The result can be dropped because the parser reports its own failures.
    sCubeParseOutput(static_cast<SCUBERECIPE*>(pRow)->tOutputs[nOutput], szText, nRow, nOutput);
}

// `param`: a number, or the name of a stat (its itemstatcost row).
void sCubeParamColumn(const char* szText, void* pDest, int32_t nOffset)
{
    if (pDest == nullptr || szText == nullptr || szText[0] == '\0')
    {
        return;
    }
    int32_t nValue = 0;
    // The first character decides: a digit or a minus sign means a number, anything else is looked
    // up as a stat name.
    if (szText[0] == '-' || (szText[0] >= '0' && szText[0] <= '9'))
    {
        nValue = static_cast<int32_t>(std::strtol(szText, nullptr, 10));
    }
    else if (const int nStat = sgtDataTables.hStatsDescLink != nullptr
                                   ? PaluFindLinkName(sgtDataTables.hStatsDescLink, szText, 0)
                                   : -1;
             nStat >= 0)
    {
        nValue = nStat;
    }
    else
    {
        // After the log entry nValue is still 0, and that is what gets stored.
        PaluWriteLog("Failed to parse '%s' line %d", szText, PaluGetTextTableRow());
    }
    // The destination is a byte offset into the row, so the value is copied as bytes instead of
    // through a typed pointer.
    std::memcpy(static_cast<uint8_t*>(pDest) + nOffset, &nValue, sizeof(nValue));
}

// `ilvl`: the level a named output already carries stays unless the cell
// gives one.
void sCubeItemLevelColumn(const char* szText, void* pDest, int32_t nOffset)
{
    // Returning on an empty cell is what preserves the level of a named output; writing 0 here
    // would erase it.
    if (pDest == nullptr || szText == nullptr || szText[0] == '\0')
    {
        return;
    }
    static_cast<uint8_t*>(pDest)[nOffset] = static_cast<uint8_t>(std::strtol(szText, nullptr, 10));
}

const char* const sgcszServerFiles[][2] = {
    {"cubeserver.bin", "Found cubeserver.bin in data path.  This file should only be on the server\n"},
    {"cubeserver.txt", "Found cubeserver.txt in data path.  This file should only be on the server\n"},
};

void sCubeProbeServerFiles(void* pArchive)
{
    for (const auto& aszFile : sgcszServerFiles)
    {
        char szPath[260];
        std::snprintf(szPath, sizeof(szPath), "%s\\%s", DATA_TABLES_FOLDER, aszFile[0]);
        HPALUFILE hFile = nullptr;
        // Opening serves only as an existence test: the handle is closed at once, nothing is read,
        // and loading continues after the warning.
        if (ARCHIVEOpenFile(pArchive, szPath, &hFile, 1))
        {
            ARCHIVECloseFile(pArchive, hFile);
            PaluAssertWarn(aszFile[1], __FILE__, __LINE__);
        }
    }
}

// The columns of an output after its cell: its levels and its five
// properties. "%s" stands for the output's prefix ("", "b " or "c "); the
// properties keep it ("%%s") through their own numbering.
SCOLUMNLIST<SCUBEOUTPUT> sCubeOutputColumns()
{
    // These names are formatted twice. "%%smod %s chance" first takes the property number and
    // becomes "%smod 2 chance", then the output prefix "b " turns it into "b mod 2 chance".
    SCOLUMNLIST<SCUBEMOD> tMod;
    tMod.Link("%%smod %s", FIELDTYPE_NAME_LOOKUP32, &SCUBEMOD::nProperty, &sgtDataTables.hPropertyStatsLink)
        .Add("%%smod %s chance", FIELDTYPE_INT8, &SCUBEMOD::nChance)
        .Add("%%smod %s param", FIELDTYPE_INT16, &SCUBEMOD::nParam)
        .Add("%%smod %s min", FIELDTYPE_INT16, &SCUBEMOD::nMin)
        .Add("%%smod %s max", FIELDTYPE_INT16, &SCUBEMOD::nMax);
    SCOLUMNLIST<SCUBEOUTPUT> tOutput;
    // Formatted once, with the output prefix only: "%splvl" becomes "plvl" for the first output
    // and "c plvl" for the third.
    tOutput.Add("%slvl", FIELDTYPE_INT8, &SCUBEOUTPUT::nLvl)
        .Add("%splvl", FIELDTYPE_INT8, &SCUBEOUTPUT::nPLvl)
        .Callback("%silvl", FIELDTYPE_CALLBACK, &SCUBEOUTPUT::nILvl, &sCubeItemLevelColumn)
        .Group(&SCUBEOUTPUT::tMods, tMod);
    return tOutput;
}

} // namespace

void DataTablesLoadCubeMain(void* pArchive)
{
    sCubeProbeServerFiles(pArchive);

    SCOLUMNLIST<SCUBERECIPE> tColumns;
    tColumns.Add("enabled", FIELDTYPE_INT8, &SCUBERECIPE::nEnabled)
        .Add("ladder", FIELDTYPE_INT8, &SCUBERECIPE::nLadder)
        .Add("min diff", FIELDTYPE_INT8, &SCUBERECIPE::nMinDiff)
        .Add("op", FIELDTYPE_INT8, &SCUBERECIPE::nOp)
        .Callback("param", FIELDTYPE_CALLBACK, &SCUBERECIPE::nParam, &sCubeParamColumn)
        .Add("value", FIELDTYPE_INT32, &SCUBERECIPE::nValue)
        .Link("class", FIELDTYPE_CODE_LOOKUP8, &SCUBERECIPE::nClass, &sgtDataTables.hPlayerClassLink)
        .Add("numinputs", FIELDTYPE_INT8, &SCUBERECIPE::nNumInputs)
        .Add("version", FIELDTYPE_INT16, &SCUBERECIPE::nVersion);
    // In the order of tOutputs. The first prefix is empty because the columns of the first output
    // have plain names such as "lvl".
    static const char* const sgcszOutputPrefixes[CUBE_OUTPUTS] = {"", "b ", "c "};
    tColumns.NumberedCustom("input %d", CUBE_INPUTS, &sCubeInputColumn)
        .NamedCustom(sgcszOutputColumns, &sCubeOutputColumn)
        .Group(&SCUBERECIPE::tOutputs, sCubeOutputColumns(), sgcszOutputPrefixes);
    // Must precede the load, or a failure noted by an earlier load would refuse a row of this one.
    sgtUnknownInput = SCUBEUNKNOWNINPUT{};
    DataTablesLoadRows(pArchive, sgcszCubeTable, tColumns, sgptCubeRecipes, sgnNumCubeRecipes);
    if (sgtUnknownInput.nRow >= 0)
    {
        char szWhy[224];
        std::snprintf(
            szWhy, sizeof(szWhy),
            "input %d '%s' names no row of itemtypes, weapons, armor, misc, uniqueitems or setitems (it "
            "would match any item)",
            sgtUnknownInput.nInput + 1, sgtUnknownInput.szText);
        // Runs after all rows are read and names only the first bad input. The message adds 1
        // because inputs are stored from 0 but their columns count from 1.
        DataTablesRefuseRow(sgcszCubeTable, sgtUnknownInput.nRow, szWhy);
    }
}

void DataTablesFreeCubeMain()
{
    // Pointers obtained from DataTablesGetCubeRecipe lead into these rows and must not be used
    // afterwards.
    DataTablesFreeRows(sgptCubeRecipes, sgnNumCubeRecipes);
}

SCUBERECIPE* DataTablesGetCubeRecipe(int nIndex)
{
    PALU_ASSERT(sgptCubeRecipes);
    // A negative index is refused as well: it would read before the rows.
    if (nIndex < 0 || nIndex >= sgnNumCubeRecipes)
    {
        PaluAssertFail("nIndex < (int)sgnNumCubeRecipes", __FILE__, __LINE__);
    }
    // The row stays owned by the table; callers must not free it.
    return &sgptCubeRecipes[nIndex];
}

int DataTablesGetCubeRecipeCount()
{
    return sgnNumCubeRecipes;
}
