// Older item streams (versions 72 to 95): what each version wrote
// differently, as tables the reader consults, and the entries of the older
// stat forms converted into today's stats.
#include <array>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/ITEMS/ItemsPacked.h"
#include "KaCommon/ITEMS/ItemsStreamInternal.h"

namespace
{

// A part of the layout and the last version that still wrote its older form.
struct SOLDERFORM
{
    EITEMSTREAMCHANGE eChange;
    int32_t nLastVersion;
};

// One row per change, in the order of EITEMSTREAMCHANGE.
constexpr std::array<SOLDERFORM, NUM_ITEMSTREAMCHANGES> sgcOlderForms = {{
    // Owner data were added to the save form with version 87.
    {ITEMSTREAMCHANGE_NO_OWNER_DATA, 86},
    // The owner data's third, reserved word was added with version 94.
    {ITEMSTREAMCHANGE_NO_RESERVED_WORD, 93},
    // Compact quest items carry their difficulty from version 93.
    {ITEMSTREAMCHANGE_NO_QUEST_DIFFICULTY, 92},
    // Durability was 8 bits wide up to version 95.
    {ITEMSTREAMCHANGE_NARROW_DURABILITY, 95},
    // Quantity was 8 bits wide up to version 80.
    {ITEMSTREAMCHANGE_NARROW_QUANTITY, 80},
    // Set items had no bonus lists, so no mask, before version 85.
    {ITEMSTREAMCHANGE_NO_SET_MASK, 84},
    // The set field named the sets row, not the setitems row, up to version 92.
    {ITEMSTREAMCHANGE_SET_FIELD_NAMES_THE_SET, 92},
    // Automatic affix fields up to version 88 name rows no longer kept: dropped.
    {ITEMSTREAMCHANGE_NO_AUTO_AFFIX, 88},
    // Version 89 counted automatic affixes from 0.
    {ITEMSTREAMCHANGE_AUTO_AFFIX_FROM_ZERO, 89},
    // Rare and crafted affix slots counted from 0 up to version 89.
    {ITEMSTREAMCHANGE_RARE_AFFIXES_FROM_ZERO, 89},
    // Stats took the older width and add columns, without parameters, up to version 92.
    {ITEMSTREAMCHANGE_OLD_STAT_COLUMNS, 92},
    // Skill and class-skill stats were packed into combined ids up to version 92.
    {ITEMSTREAMCHANGE_COMBINED_STAT_FORMS, 92},
    // The freeze stat carried a 16-bit field up to version 89.
    {ITEMSTREAMCHANGE_FREEZE_FIELD, 89},
    // Stats 1 and 3 were followed by maximum mana and maximum life up to version 85.
    {ITEMSTREAMCHANGE_POOL_PAIRS, 85},
    // Charged skills were 29 bits wide up to version 73.
    {ITEMSTREAMCHANGE_NARROW_CHARGES, 73},
}};

// Widths (and adds) of single stats that older versions wrote otherwise.
struct SOLDERWIDTH
{
    int nStat;
    int32_t nLastVersion;
    int nBits;
    bool bAdd; // the add below replaces the stat's own
    int32_t nAdd;
};

constexpr SOLDERWIDTH sgcOlderWidths[] = {
    // Two-handed damage was narrower up to version 89.
    {23, 89, 5, false, 0},
    {24, 89, 6, false, 0},
    // These three had their own widths and adds up to version 89.
    {74, 89, 5, true, 10},
    {79, 89, 8, true, 20},
    {80, 89, 7, true, 20},
    // The five elemental lengths were 6 bits wide up to version 87.
    {93, 87, 6, false, 0},
    {96, 87, 6, false, 0},
    {99, 87, 6, false, 0},
    {102, 87, 6, false, 0},
    {105, 87, 6, false, 0},
    // The first grouped damage stats were narrower up to version 81.
    {48, 81, 6, false, 0},
    {49, 81, 7, false, 0},
    {51, 81, 7, false, 0},
    {55, 81, 7, false, 0},
    {57, 81, 7, false, 0},
    {58, 81, 8, false, 0},
};

// The offset of magic prefix fields by version; versions not listed add S.
struct SPREFIXOFFSET
{
    int32_t nFirstVersion;
    int32_t nLastVersion;
    int32_t nBelowSuffixes; // the offset is S less this
};

constexpr SPREFIXOFFSET sgcPrefixOffsets[] = {
    // Each range numbered prefixes after a suffix list of another length.
    {72, 73, 661}, {80, 82, 661}, {83, 84, 674}, {85, 87, 675}, {88, 88, 729},
};

// Ids up to version 92 that are stored under another stat.
struct SMERGEDSTAT
{
    int nRead;
    int nStored;
};

// Each element's second length stat was folded into its first.
constexpr SMERGEDSTAT sgcMergedStats[] = {
    {92, 93},  {94, 93},   {95, 96},   {97, 96},   {98, 99},
    {100, 99}, {101, 102}, {103, 102}, {104, 105}, {106, 105},
};

// The combined stat forms up to version 92: a range of ids read in one width
// and stored by a converter.
using PFNOLDERFORM = void (*)(SITEMREADER& rtReader, SSTATLIST* ptList, int nId, uint32_t dwField);

void sStoreClassSkillLevels(SITEMREADER&, SSTATLIST* ptList, int nId, uint32_t dwField)
{
    // Ids 83 to 87 held one class each, in another order, 179 and 180 the later classes.
    constexpr std::array<int, 5> anParams = {0, 3, 2, 1, 4};
    const int nParam = nId <= 87 ? anParams[nId - 83] : nId == 179 ? 5 : 6;
    StatsSetListStat(ptList, STAT_CLASS_SKILL_LEVELS, static_cast<int32_t>(dwField), nParam);
}

void sStoreStat126(SITEMREADER&, SSTATLIST* ptList, int, uint32_t dwField)
{
    StatsSetListStat(ptList, STAT_ELEMENTAL_SKILL_LEVEL, static_cast<int32_t>(dwField), 1);
}

void sStoreSkillLevel(SITEMREADER&, SSTATLIST* ptList, int, uint32_t dwField)
{
    int32_t nSkill = 0;
    int32_t nLevel = 0;
    ITEMSUnpackSkillLevel(static_cast<int32_t>(dwField), &nSkill, &nLevel);
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(STAT_CLASS_SKILL_LEVEL);
    const int32_t nMaxLevel = ptDesc != nullptr ? (1 << std::clamp<int>(ptDesc->nSaveBits, 0, 30)) - 1 : 7;
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
    if (nLevel >= 1 && nLevel <= nMaxLevel && ptSkill != nullptr &&
        DataTablesGetSkillDescStats(ptSkill->nSkillDesc) != nullptr)
    {
        StatsSetListStat(ptList, STAT_CLASS_SKILL_LEVEL, nLevel, nSkill);
    }
}

void sStoreSkillTab(SITEMREADER&, SSTATLIST* ptList, int, uint32_t dwField)
{
    int32_t nClass = 0;
    int32_t nTab = 0;
    int32_t nLevel = 0;
    ITEMSUnpackSkillTab(static_cast<int32_t>(dwField), &nClass, &nTab, &nLevel);
    StatsSetListStat(ptList, STAT_SKILL_TAB_LEVEL, std::min(nLevel, 7), nClass * 8 + nTab);
}

void sStoreSkillChance(SITEMREADER&, SSTATLIST* ptList, int nId, uint32_t dwField)
{
    int32_t nSkill = 0;
    int32_t nLevel = 0;
    int32_t nChance = 0;
    ITEMSUnpackSkillChance(static_cast<int32_t>(dwField), &nSkill, &nLevel, &nChance);
    const int nStat = nId <= 197 ? 195 : nId <= 200 ? 198 : 201;
    StatsSetListStat(ptList, nStat, nChance, nSkill * 64 + nLevel);
}

void sStoreChargedSkill(SITEMREADER&, SSTATLIST* ptList, int, uint32_t dwField)
{
    int32_t nSkill = 0;
    int32_t nLevel = 0;
    int32_t nCharges = 0;
    int32_t nMaxCharges = 0;
    ITEMSUnpackChargedSkill(static_cast<int32_t>(dwField), &nSkill, &nLevel, &nCharges, &nMaxCharges);
    const int32_t nParam =
        ITEMSStreamShiftLeft(nSkill, sgtDataTables.nStatParamBits) +
        static_cast<int32_t>(static_cast<uint32_t>(nLevel) & sgtDataTables.dwStatParamMask);
    StatsSetListStat(ptList, STAT_CHARGED_SKILL, nCharges + nMaxCharges * 256, nParam);
}

struct SOLDERSTATFORM
{
    int nFirstId;
    int nLastId;
    int nBits;
    PFNOLDERFORM pfnStore;
};

constexpr SOLDERSTATFORM sgcOlderStatForms[] = {
    // Class skill levels, one id per class.
    {83, 87, 3, &sStoreClassSkillLevels},
    {179, 180, 3, &sStoreClassSkillLevels},
    // Stat 126 kept only its first parameter.
    {126, 126, 4, &sStoreStat126},
    // Single skill levels: skill id and level.
    {107, 109, 14, &sStoreSkillLevel},
    {181, 187, 14, &sStoreSkillLevel},
    // Skill tab levels: class and tab, then level.
    {188, 193, 10, &sStoreSkillTab},
    // Skills cast by chance: skill, level, chance.
    {195, 203, 21, &sStoreSkillChance},
    // Charged skills: skill, level, charges, maximum (width by version, below).
    {204, 213, 30, &sStoreChargedSkill},
};

} // namespace

bool ITEMSStreamHasOlderForm(int32_t nVersion, EITEMSTREAMCHANGE eChange)
{
    const SOLDERFORM& tForm = sgcOlderForms[eChange];
    PALU_ASSERT(tForm.eChange == eChange);
    return nVersion <= tForm.nLastVersion;
}

SITEMSTREAMWIDTH ITEMSStreamStatWidth(int32_t nVersion, int nStat)
{
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
    if (ptDesc == nullptr)
    {
        return {0, 0};
    }
    SITEMSTREAMWIDTH tWidth = ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_OLD_STAT_COLUMNS)
                                  ? SITEMSTREAMWIDTH{ptDesc->nSaveBits109, ptDesc->nSaveAdd109}
                                  : SITEMSTREAMWIDTH{ptDesc->nSaveBits, ptDesc->nSaveAdd};
    for (const SOLDERWIDTH& tOlder : sgcOlderWidths)
    {
        if (tOlder.nStat == nStat && nVersion <= tOlder.nLastVersion)
        {
            tWidth.nBits = tOlder.nBits;
            tWidth.nAdd = tOlder.bAdd ? tOlder.nAdd : tWidth.nAdd;
        }
    }
    return tWidth;
}

int32_t ITEMSStreamPrefixOffset(int32_t nVersion, int32_t nSuffixes)
{
    for (const SPREFIXOFFSET& tOffset : sgcPrefixOffsets)
    {
        if (nVersion >= tOffset.nFirstVersion && nVersion <= tOffset.nLastVersion)
        {
            return nSuffixes - tOffset.nBelowSuffixes;
        }
    }
    return nSuffixes;
}

int64_t ITEMSStreamAutoAffixId(int32_t nVersion, uint32_t dwField, const SITEMSTREAMAFFIXES& tCounts)
{
    const int64_t nBefore = int64_t{tCounts.nSuffixes} + tCounts.nPrefixes;
    if (ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_NO_AUTO_AFFIX))
    {
        return 0;
    }
    if (ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_AUTO_AFFIX_FROM_ZERO))
    {
        return int64_t{dwField} + 1 + nBefore;
    }
    return dwField != 0 ? int64_t{dwField} + nBefore : 0;
}

bool ITEMSStreamReadOlderEntry(SITEMREADER& rtReader, SSTATLIST* ptList, int nId)
{
    const int32_t nVersion = rtReader.nVersion;
    if (ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_COMBINED_STAT_FORMS))
    {
        for (const SOLDERSTATFORM& tForm : sgcOlderStatForms)
        {
            if (nId < tForm.nFirstId || nId > tForm.nLastId)
            {
                continue;
            }
            const bool bNarrow = tForm.pfnStore == &sStoreChargedSkill &&
                                 ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_NARROW_CHARGES);
            tForm.pfnStore(rtReader, ptList, nId,
                           ITEMSStreamRead(rtReader, bNarrow ? tForm.nBits - 1 : tForm.nBits));
            return true;
        }
    }
    if (nId == STAT_FREEZE_TARGET && ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_FREEZE_FIELD))
    {
        ITEMSStreamRead(rtReader, 16);
        StatsSetListStat(ptList, STAT_FREEZE_TARGET, 1, 0);
        return true;
    }
    if ((nId == 1 || nId == 3) && ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_POOL_PAIRS))
    {
        StatsSetListStat(ptList, nId, ITEMSStreamToInt32(ITEMSStreamReadStatValue(rtReader, nId)), 0);
        if (nId == 1)
        {
            StatsSetListStat(ptList, STAT_MAX_MANA,
                             ITEMSStreamToInt32(ITEMSStreamReadStatValue(rtReader, STAT_MAX_MANA)), 0);
        }
        else
        {
            StatsSetListStat(ptList, STAT_MAX_LIFE,
                             ITEMSStreamShiftLeft(ITEMSStreamReadStatValue(rtReader, STAT_MAX_LIFE), 8), 0);
        }
        return true;
    }
    return false;
}

int ITEMSStreamStoredStat(int32_t nVersion, int nId)
{
    if (!ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_COMBINED_STAT_FORMS))
    {
        return nId;
    }
    for (const SMERGEDSTAT& tMerged : sgcMergedStats)
    {
        if (tMerged.nRead == nId)
        {
            return tMerged.nStored;
        }
    }
    return nId;
}

void ITEMSStreamMergeClassSkillLevels(int32_t nVersion, SSTATLIST* ptList)
{
    if (!ITEMSStreamHasOlderForm(nVersion, ITEMSTREAMCHANGE_COMBINED_STAT_FORMS))
    {
        return;
    }
    const int32_t nLevels = StatsGetListStat(ptList, STAT_CLASS_SKILL_LEVELS, 0);
    if (nLevels <= 0)
    {
        return;
    }
    for (int nParam = 1; nParam <= 4; ++nParam)
    {
        if (StatsGetListStat(ptList, STAT_CLASS_SKILL_LEVELS, nParam) != nLevels)
        {
            return;
        }
    }
    for (int nParam = 0; nParam <= 6; ++nParam)
    {
        StatsSetListStat(ptList, STAT_CLASS_SKILL_LEVELS, 0, nParam);
    }
    StatsSetListStat(ptList, STAT_ALL_SKILL_LEVELS, nLevels, 0);
}
