// The monster display statistics table. Its sixteen variant columns list the
// composite variants of each component as "compcode" indexes.
#include "KaCommon/DATATBLS/MonStats2.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "KaCommon/DATATBLS/MonStats.h"

namespace
{

// Pairs a column heading with its bit in dwFlags. The bit comes from the enum and not from the
// position here, so readers and loader agree on it.
const SFLAGCOLUMN sgcMonStats2Flags[] = {
    {"noGfxHitTest", MONSTATS2FLAG_NOGFXHITTEST},
    {"noMap", MONSTATS2FLAG_NOMAP},
    {"noOvly", MONSTATS2FLAG_NOOVLY},
    {"isSel", MONSTATS2FLAG_ISSEL},
    {"alSel", MONSTATS2FLAG_ALSEL},
    {"noSel", MONSTATS2FLAG_NOSEL},
    {"shiftSel", MONSTATS2FLAG_SHIFTSEL},
    {"corpseSel", MONSTATS2FLAG_CORPSESEL},
    {"revive", MONSTATS2FLAG_REVIVE},
    {"isAtt", MONSTATS2FLAG_ISATT},
    {"small", MONSTATS2FLAG_SMALL},
    {"large", MONSTATS2FLAG_LARGE},
    {"soft", MONSTATS2FLAG_SOFT},
    {"critter", MONSTATS2FLAG_CRITTER},
    {"shadow", MONSTATS2FLAG_SHADOW},
    {"noUniqueShift", MONSTATS2FLAG_NOUNIQUESHIFT},
    {"compositeDeath", MONSTATS2FLAG_COMPOSITEDEATH},
    {"inert", MONSTATS2FLAG_INERT},
    {"objCol", MONSTATS2FLAG_OBJCOL},
    {"deadCol", MONSTATS2FLAG_DEADCOL},
    {"unflatDead", MONSTATS2FLAG_UNFLATDEAD},
};

// The bit is the component number, which also indexes nVariantCount and nVariants: "LG" is bit 2
// and its variants are in nVariants[2].
const SFLAGCOLUMN sgcComponentFlags[] = {
    {"HD", 0}, {"TR", 1}, {"LG", 2},  {"RA", 3},  {"LA", 4},  {"RH", 5},  {"LH", 6},  {"SH", 7},
    {"S1", 8}, {"S2", 9}, {"S3", 10}, {"S4", 11}, {"S5", 12}, {"S6", 13}, {"S7", 14}, {"S8", 15},
};

// The position is the component number handed to the callback, so "RHv" at position 5 fills
// nVariants[5]. "Rav" and "Lav" differ in case from the "RA" and "LA" flag headings.
const char* const sgcszVariantColumns[NUM_COMPONENTS] = {
    "HDv", "TRv", "LGv", "Rav", "Lav", "RHv", "LHv", "SHv",
    "S1v", "S2v", "S3v", "S4v", "S5v", "S6v", "S7v", "S8v",
};

// These mode numbers also index nDirections and number the bits of dwMoveModes.
const SFLAGCOLUMN sgcModeFlags[NUM_MONSTER_MODES] = {
    {"mDT", 0}, {"mNU", 1}, {"mWL", 2},  {"mGH", 3},  {"mA1", 4},  {"mA2", 5},  {"mBL", 6},  {"mSC", 7},
    {"mS1", 8}, {"mS2", 9}, {"mS3", 10}, {"mS4", 11}, {"mDD", 12}, {"mKB", 13}, {"mSQ", 14}, {"mRN", 15},
};

const char* const sgcszDirectionColumns[NUM_MONSTER_MODES] = {
    "dDT", "dNU", "dWL", "dGH", "dA1", "dA2", "dBL", "dSC",
    "dS1", "dS2", "dS3", "dS4", "dDD", "dKB", "dSQ", "dRN",
};

// Only seven modes have such a column, but they keep their full mode numbers, so "SCmv" is bit 7
// here just as "mSC" is in dwModes.
const SFLAGCOLUMN sgcMoveFlags[] = {
    {"A1mv", 4}, {"A2mv", 5}, {"SCmv", 7}, {"S1mv", 8}, {"S2mv", 9}, {"S3mv", 10}, {"S4mv", 11},
};

constexpr size_t sgcMaxPieceLength = 4;

} // namespace

void sDataTablesParseCompVariants(const char* szText, void* pRow, int32_t nComponent, int32_t /*nRow*/)
{
    // The component indexes fixed arrays in the row, so a number out of range must leave before
    // anything is written.
    if (pRow == nullptr || nComponent < 0 || nComponent >= NUM_COMPONENTS)
    {
        return;
    }
    SMONSTERSTATS2& tRow = *static_cast<SMONSTERSTATS2*>(pRow);
    // Clearing first means that null or empty text leaves a count of 0 and all slots at 0xFF,
    // whatever the row held before.
    tRow.nVariantCount[nComponent] = 0;
    std::fill(std::begin(tRow.nVariants[nComponent]), std::end(tRow.nVariants[nComponent]),
              MONSTATS2_NO_VARIANT);
    if (szText != nullptr)
    {
        std::string sText(szText);
        if (!sText.empty() && sText.front() == '"')
        {
            sText.erase(0, 1);
        }
        // Cuts at the closing quote. Without one, find returns npos and substr keeps the whole
        // text.
        sText = sText.substr(0, sText.find('"'));
        int nCount = 0;
        size_t nStart = 0;
        // A start equal to the size is still allowed: after a trailing comma, or for empty text,
        // it yields an empty piece that ends the loop below.
        while (nCount < MONSTATS2_MAX_VARIANTS && nStart <= sText.size())
        {
            // Clamping npos to the size lets the last piece run to the end of the text, and keeps
            // nComma + 1 from wrapping to 0 and starting over.
            const size_t nComma = std::min(sText.find(',', nStart), sText.size());
            const std::string sPiece = sText.substr(nStart, nComma - nStart);
            if (sPiece.empty() || sPiece.size() > sgcMaxPieceLength)
            {
                // Ends the list instead of skipping the piece: "a,,b" keeps only "a".
                break;
            }
            // The "compcode" link must already be loaded. The cast below keeps the low byte, so an
            // index of -1 would be stored as 0xFF and still be counted.
            const int nIndex = PaluFindLinkCode(sgtDataTables.hCompCodeLink, PaluMakeCode(sPiece.c_str()), 1);
            tRow.nVariants[nComponent][nCount++] = static_cast<uint8_t>(nIndex);
            nStart = nComma + 1;
        }
        tRow.nVariantCount[nComponent] = static_cast<uint8_t>(nCount);
    }
    // Totals the row once the last component is done, which relies on the columns being parsed in
    // component order. It stands outside the text check so that a null last cell still triggers
    // it.
    if (nComponent == NUM_COMPONENTS - 1)
    {
        int nExtra = 0;
        for (const uint8_t nCount : tRow.nVariantCount)
        {
            // Counts of 3, 1, 0 and 2 add 2 + 0 + 0 + 1 = 3. The test keeps an absent component
            // from subtracting one.
            nExtra += nCount > 1 ? nCount - 1 : 0;
        }
        // Sixteen components with twelve variants each give at most 16 * 11 = 176, so the cap
        // matters only if those limits grow.
        tRow.nExtraVariants = static_cast<uint8_t>(std::min(nExtra, MONSTATS2_MAX_EXTRA_VARIANTS));
    }
}

// The mode, skill and "compcode" links are only looked up here, so they have to be filled before
// this runs.
void DataTablesLoadMonStats2(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;

    using ROW = SMONSTERSTATS2;
    SCOLUMNLIST<ROW> tColumns;
    tColumns.Link("Id", FIELDTYPE_NAME_KEY16, &ROW::wId, &tTables.hMonsterStats2Link)
        .Flags(sgcMonStats2Flags, &ROW::dwFlags)
        .Add("SizeX", FIELDTYPE_INT8, &ROW::nSizeX)
        .Add("SizeY", FIELDTYPE_INT8, &ROW::nSizeY)
        .Add("spawnCol", FIELDTYPE_INT8, &ROW::nSpawnCol)
        .Add("Height", FIELDTYPE_INT8, &ROW::nHeight)
        .Add("overlayHeight", FIELDTYPE_INT8, &ROW::nOverlayHeight)
        .Add("pixHeight", FIELDTYPE_INT8, &ROW::nPixHeight)
        .Add("MeleeRng", FIELDTYPE_INT8, &ROW::nMeleeRng)
        .Add("BaseW", FIELDTYPE_CODE, &ROW::dwBaseW)
        .Add("HitClass", FIELDTYPE_INT8, &ROW::nHitClass);
    // A variant cell writes both a count and a list, hence a callback on the whole row instead of
    // a single member.
    tColumns.NamedCustom(sgcszVariantColumns, &sDataTablesParseCompVariants)
        .Flags(sgcComponentFlags, &ROW::dwComponents)
        .Add("TotalPieces", FIELDTYPE_INT8, &ROW::nTotalPieces)
        .Flags(sgcModeFlags, &ROW::dwModes)
        .Named(sgcszDirectionColumns, FIELDTYPE_INT8, &ROW::nDirections)
        .Flags(sgcMoveFlags, &ROW::dwMoveModes)
        .Add("InfernoLen", FIELDTYPE_INT8, &ROW::nInfernoLen)
        .Add("InfernoAnim", FIELDTYPE_INT8, &ROW::nInfernoAnim)
        .Add("InfernoRollback", FIELDTYPE_INT8, &ROW::nInfernoRollback)
        .Link("ResurrectMode", FIELDTYPE_CODE_LOOKUP8, &ROW::nResurrectMode, &tTables.hMonModeLink)
        .Link("ResurrectSkill", FIELDTYPE_NAME_LOOKUP16, &ROW::nResurrectSkill, &tTables.hSkillCodesLink)
        .Add("htTop", FIELDTYPE_INT16, &ROW::nHtTop)
        .Add("htLeft", FIELDTYPE_INT16, &ROW::nHtLeft)
        .Add("htWidth", FIELDTYPE_INT16, &ROW::nHtWidth)
        .Add("htHeight", FIELDTYPE_INT16, &ROW::nHtHeight)
        .Add("automapCel", FIELDTYPE_INT32, &ROW::nAutomapCel)
        .Add("localBlood", FIELDTYPE_INT8, &ROW::nLocalBlood)
        .Add("bleed", FIELDTYPE_INT8, &ROW::nBleed)
        .Add("light", FIELDTYPE_INT8, &ROW::nLight)
        .Add("light-r", FIELDTYPE_INT8, &ROW::nLightR)
        .Add("light-g", FIELDTYPE_INT8, &ROW::nLightG)
        .Add("light-b", FIELDTYPE_INT8, &ROW::nLightB)
        .Difficulties("Utrans", FIELDTYPE_INT8, &ROW::nUtrans)
        .Add("Heart", FIELDTYPE_CODE, &ROW::dwHeart)
        .Add("BodyPart", FIELDTYPE_CODE, &ROW::dwBodyPart)
        .Add("restore", FIELDTYPE_INT8, &ROW::nRestore);

    // The row pointer, count and link named here are the same three that DataTablesFreeMonStats2
    // releases.
    DataTablesLoadRows(pArchive, "monstats2", tColumns, tTables.ptMonsterStats2, tTables.nMonsterStats2,
                       tTables.hMonsterStats2Link);
}

void DataTablesFreeMonStats2()
{
    DataTablesFreeRows(sgtDataTables.ptMonsterStats2, sgtDataTables.nMonsterStats2,
                       sgtDataTables.hMonsterStats2Link);
}

const SMONSTERSTATS2* DataTablesGetMonStats2(int nIndex)
{
    return DataTablesGetRow(sgtDataTables.ptMonsterStats2, sgtDataTables.nMonsterStats2, nIndex);
}

const SMONSTERSTATS2* DataTablesGetMonStats2ByClass(int nClass)
{
    // A class number is not a "monstats2" index. If class 5 has nMonStatsEx 9, the result is
    // display row 9.
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    if (ptRow == nullptr)
    {
        return nullptr;
    }
    return DataTablesGetRow(sgtDataTables.ptMonsterStats2, sgtDataTables.nMonsterStats2, ptRow->nMonStatsEx);
}
