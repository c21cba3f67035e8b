// The column-list builder: every way of naming columns gives the descriptors
// a hand-written list would hold, in column order and closed by the end
// descriptor.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ColumnListTestLocal
{

namespace
{

// The two members differ in size and the struct is padded to a multiple of its alignment, so
// groups of parts must step by sizeof(SPART) and not by the sum of the members.
struct SPART
{
    int16_t nLow;
    int8_t nHigh;
};

// The members cover the shapes a column can point at: a single value, a nested struct, and arrays
// of one, two and three dimensions. The loaders never fill this struct; just its offsets matter.
struct SROW
{
    char szName[8];
    uint32_t dwFlags;
    SPART tOne;
    int16_t anValue[3];
    int32_t anCalc[2];
    SPART atParts[2];
    SPART atLabeled[2][2];
    uint8_t anKinds[2];
    int16_t anLevel[3];
    int8_t anRows[2][3];
    int8_t anDeep[1][2][3];
};

// The descriptors hold the address of this handle, not its value, so it can stay null and still be
// told apart from a column without a link.
HPALULINK sghKeys = nullptr;

// The callbacks are never run here. The test compares the pointers stored in the descriptors.
void sFormula(const char*, void*, int32_t) {}
void sCustom(const char*, void*, int32_t) {}

struct SEXPECTED
{
    std::string sName;
    int32_t eType;
    int32_t nParam;
    size_t nOffset;
    void* pLink;
};

TEST(ColumnListTest, BuildsTheDescriptorsOfEveryColumnForm)
{
    // Both flags share the field dwFlags, and the number becomes the nParam of the descriptor.
    const SFLAGCOLUMN atFlags[] = {{"a", 0}, {"b", 5}};
    const char* const aszKinds[] = {"left", "right"};
    // One label for each element of the 2 by 2 array, row by row: h1 belongs to element [1][0].
    const char* const aszLabels[] = {"w1", "w2", "h1", "h2"};
    const char* const aszRowFormats[] = {"tc%d", "tc%d(N)"};
    SCOLUMNLIST<SPART> tPart;
    // The %s is replaced by the label of the element when the part is added as a group: the
    // element's number from 1, or a name from a list of labels.
    tPart.Add("low%s", FIELDTYPE_INT16, &SPART::nLow)
        .Link("high%s", FIELDTYPE_CODE_LOOKUP8, &SPART::nHigh, &sghKeys);

    // The formula callback is given once for the whole list, and NumberedFormula takes it from
    // there.
    SCOLUMNLIST<SROW> tColumns(&sFormula);
    // Numbering starts at 1 unless a start is given: value%d passes 0 and gives value0 to value2,
    // while link%d gives link1 to link3 over the same array. Columns may share a field.
    tColumns.Text("name", &SROW::szName)
        .Flags(atFlags, &SROW::dwFlags)
        .Add("one", FIELDTYPE_INT8, &SROW::tOne, &SPART::nHigh)
        .Numbered("value%d", FIELDTYPE_INT16, &SROW::anValue, 0)
        .NumberedLink("link%d", FIELDTYPE_NAME_LOOKUP16, &SROW::anValue, &sghKeys)
        .NumberedFormula("calc%d", &SROW::anCalc)
        .Group(&SROW::atParts, tPart)
        .Group(&SROW::atLabeled, tPart, aszLabels)
        .Named(aszKinds, FIELDTYPE_INT8, &SROW::anKinds)
        .Difficulties("lvl", FIELDTYPE_INT16, &SROW::anLevel, 0, &sghKeys)
        .Difficulties("aip%d", FIELDTYPE_INT8, &SROW::anRows)
        .Difficulties(aszKinds, FIELDTYPE_INT8, &SROW::anDeep)
        .Numbered(aszRowFormats, FIELDTYPE_INT8, &SROW::anRows)
        .Custom("place", 0, &sCustom)
        .NumberedCustom("in %d", 2, &sCustom)
        .NamedCustom(aszKinds, &sCustom);

    void* const pKeys = &sghKeys;
    void* const pFormula = PaluFieldCallback(&sFormula);
    const auto sPart = [](size_t nBase, const char* szLabel, void* pLink)
    {
        return std::vector<SEXPECTED>{
            {std::string("low") + szLabel, FIELDTYPE_INT16, 0, nBase + offsetof(SPART, nLow), nullptr},
            {std::string("high") + szLabel, FIELDTYPE_CODE_LOOKUP8, 0, nBase + offsetof(SPART, nHigh), pLink},
        };
    };
    // The text column has 7 as its parameter, one less than the 8 characters of szName, which
    // leaves room for the terminator. The column "one" adds the offset of tOne in the row to the
    // offset of nHigh in the part.
    std::vector<SEXPECTED> vExpected = {
        {"name", FIELDTYPE_STRING, 7, offsetof(SROW, szName), nullptr},
        {"a", FIELDTYPE_FLAG, 0, offsetof(SROW, dwFlags), nullptr},
        {"b", FIELDTYPE_FLAG, 5, offsetof(SROW, dwFlags), nullptr},
        {"one", FIELDTYPE_INT8, 0, offsetof(SROW, tOne) + offsetof(SPART, nHigh), nullptr},
        {"value0", FIELDTYPE_INT16, 0, offsetof(SROW, anValue), nullptr},
        {"value1", FIELDTYPE_INT16, 0, offsetof(SROW, anValue) + 2, nullptr},
        {"value2", FIELDTYPE_INT16, 0, offsetof(SROW, anValue) + 4, nullptr},
        {"link1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SROW, anValue), pKeys},
        {"link2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SROW, anValue) + 2, pKeys},
        {"link3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SROW, anValue) + 4, pKeys},
        {"calc1", FIELDTYPE_CALLBACK, 0, offsetof(SROW, anCalc), pFormula},
        {"calc2", FIELDTYPE_CALLBACK, 0, offsetof(SROW, anCalc) + 4, pFormula},
    };
    for (size_t nPart = 0; nPart < 2; ++nPart)
    {
        const auto vPart =
            sPart(offsetof(SROW, atParts) + nPart * sizeof(SPART), std::to_string(nPart + 1).c_str(), pKeys);
        vExpected.insert(vExpected.end(), vPart.begin(), vPart.end());
    }
    // The two dimensions are walked as one run of four parts, so h1 sits two parts after the start
    // of atLabeled.
    for (size_t nPart = 0; nPart < 4; ++nPart)
    {
        const auto vPart = sPart(offsetof(SROW, atLabeled) + nPart * sizeof(SPART), aszLabels[nPart], pKeys);
        vExpected.insert(vExpected.end(), vPart.begin(), vPart.end());
    }
    vExpected.push_back({"left", FIELDTYPE_INT8, 0, offsetof(SROW, anKinds), nullptr});
    vExpected.push_back({"right", FIELDTYPE_INT8, 0, offsetof(SROW, anKinds) + 1, nullptr});
    const std::string asTriple[] = {"", "(N)", "(H)"};
    for (size_t nDifficulty = 0; nDifficulty < 3; ++nDifficulty)
    {
        vExpected.push_back({"lvl" + asTriple[nDifficulty], FIELDTYPE_INT16, 0,
                             offsetof(SROW, anLevel) + 2 * nDifficulty, pKeys});
    }
    // The difficulty is the innermost dimension, so three int8 values lie side by side and the
    // next name starts 3 bytes later. The leading dimension of 1 in anDeep adds no columns of its
    // own.
    for (const auto& [szBase, nOffset] : {std::pair<const char*, size_t>{"aip1", offsetof(SROW, anRows)},
                                          {"aip2", offsetof(SROW, anRows) + 3},
                                          {"left", offsetof(SROW, anDeep)},
                                          {"right", offsetof(SROW, anDeep) + 3}})
    {
        for (size_t nDifficulty = 0; nDifficulty < 3; ++nDifficulty)
        {
            vExpected.push_back(
                {szBase + asTriple[nDifficulty], FIELDTYPE_INT8, 0, nOffset + nDifficulty, nullptr});
        }
    }
    // Each row has its own format and the number counts the columns within it, so tc2(N) is row 1,
    // column 1, at offset 3 * 1 + 1 = 4 in anRows.
    for (size_t nRow = 0; nRow < 2; ++nRow)
    {
        for (size_t nColumn = 0; nColumn < 3; ++nColumn)
        {
            vExpected.push_back({"tc" + std::to_string(nColumn + 1) + (nRow == 0 ? "" : "(N)"),
                                 FIELDTYPE_INT8, 0, offsetof(SROW, anRows) + 3 * nRow + nColumn, nullptr});
        }
    }
    // For custom columns nOffset carries an index and not a position in the row: "in 2" and
    // "right" both have 1.
    void* const pCustom = PaluFieldCallback(&sCustom);
    vExpected.push_back({"place", FIELDTYPE_CUSTOM, 0, 0, pCustom});
    vExpected.push_back({"in 1", FIELDTYPE_CUSTOM, 0, 0, pCustom});
    vExpected.push_back({"in 2", FIELDTYPE_CUSTOM, 0, 1, pCustom});
    vExpected.push_back({"left", FIELDTYPE_CUSTOM, 0, 0, pCustom});
    vExpected.push_back({"right", FIELDTYPE_CUSTOM, 0, 1, pCustom});

    const SFIELDDESC* ptFields = tColumns.Get();
    for (size_t nColumn = 0; nColumn < vExpected.size(); ++nColumn)
    {
        const SEXPECTED& tWant = vExpected[nColumn];
        const SFIELDDESC& tGot = ptFields[nColumn];
        // This has to stop the test and not just record a failure: if the list is too short, going
        // on would read past its end descriptor.
        ASSERT_NE(tGot.eType, FIELDTYPE_END) << "column " << nColumn << " missing";
        EXPECT_EQ(tGot.szName, tWant.sName) << nColumn;
        EXPECT_EQ(tGot.eType, tWant.eType) << tWant.sName;
        EXPECT_EQ(tGot.nParam, tWant.nParam) << tWant.sName;
        EXPECT_EQ(tGot.nOffset, static_cast<int32_t>(tWant.nOffset)) << tWant.sName;
        EXPECT_EQ(tGot.pLink, tWant.pLink) << tWant.sName;
    }
    // An end descriptor right after the last expected column also shows that the builder added no
    // extra ones.
    EXPECT_EQ(ptFields[vExpected.size()].eType, FIELDTYPE_END);
    // Reading the list again does not close it twice.
    EXPECT_EQ(tColumns.Get()[vExpected.size()].eType, FIELDTYPE_END);
}

} // namespace

} // namespace ColumnListTestLocal
