// Character stats, experience and difficulty levels: the player side of the
// rules tables, with their exported accessors.
#include "KaCommon/DATATBLS/CharStats.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// The experience table's row count: the record keeps none, but the accessors
// must not read past the rows.
int sgnExperienceRows = 0;

// Room for "<", a key of at most 15 characters, ">" and the terminator.
constexpr int CLASS_FALLBACK_CHARS = CHARSTATS_CLASS_KEY_CHARS + 3;

constexpr const char* sgcszItemColumns[CHARSTATS_START_ITEMS] = {
    "item1", "item2", "item3", "item4", "item5", "item6", "item7", "item8", "item9", "item10"};
constexpr const char* sgcszItemLocColumns[CHARSTATS_START_ITEMS] = {
    "item1loc", "item2loc", "item3loc", "item4loc", "item5loc",
    "item6loc", "item7loc", "item8loc", "item9loc", "item10loc"};
constexpr const char* sgcszItemCountColumns[CHARSTATS_START_ITEMS] = {
    "item1count", "item2count", "item3count", "item4count", "item5count",
    "item6count", "item7count", "item8count", "item9count", "item10count"};
constexpr const char* sgcszSkillColumns[CHARSTATS_START_SKILLS] = {"Skill 1", "Skill 2", "Skill 3", "Skill 4",
                                                                   "Skill 5", "Skill 6", "Skill 7", "Skill 8",
                                                                   "Skill 9", "Skill 10"};
constexpr const char* sgcszClassColumns[NUM_CHARSTATS_CLASSES] = {"Ranger",  "Mage",   "Warlock", "Templar",
                                                                  "Warrior", "Shaman", "Shade"};
constexpr const char* sgcszDifficultyColumns[] = {"ResistPenalty",
                                                  "DeathExpPenalty",
                                                  "UberCodeOddsNormal",
                                                  "UberCodeOddsGood",
                                                  "MonsterSkillBonus",
                                                  "MonsterFreezeDivisor",
                                                  "MonsterColdDivisor",
                                                  "AiCurseDivisor",
                                                  "UltraCodeOddsNormal",
                                                  "UltraCodeOddsGood",
                                                  "LifeStealDivisor",
                                                  "ManaStealDivisor",
                                                  "UniqueDamageBonus",
                                                  "ChampionDamageBonus",
                                                  "HireableBossDamagePercent",
                                                  "MonsterCEDamagePercent",
                                                  "StaticFieldMin",
                                                  "GambleRare",
                                                  "GambleSet",
                                                  "GambleUnique",
                                                  "GambleUber",
                                                  "GambleUltra"};
static_assert(std::size(sgcszDifficultyColumns) * sizeof(int32_t) == sizeof(SDIFFICULTYLEVEL));

SFIELDDESC sField(const char* szName, int32_t eType, size_t nOffset, void* pLink = nullptr,
                  int32_t nParam = 0)
{
    return SFIELDDESC{szName, eType, nParam, static_cast<int32_t>(nOffset), pLink};
}

std::vector<SFIELDDESC> sCharStatsFields()
{
    SDATATABLES& tTables = sgtDataTables;
    void* const pStringKey = PaluFieldCallback(&sDataTablesStringKeyToId);
    std::vector<SFIELDDESC> vFields = {
        sField("class", FIELDTYPE_STRING, offsetof(SCHARSTATS, szClass), nullptr, CHARSTATS_CLASS_KEY_CHARS),
        sField("str", FIELDTYPE_INT8, offsetof(SCHARSTATS, nStr)),
        sField("dex", FIELDTYPE_INT8, offsetof(SCHARSTATS, nDex)),
        sField("int", FIELDTYPE_INT8, offsetof(SCHARSTATS, nInt)),
        sField("vit", FIELDTYPE_INT8, offsetof(SCHARSTATS, nVit)),
        sField("stamina", FIELDTYPE_INT8, offsetof(SCHARSTATS, nStamina)),
        sField("hpadd", FIELDTYPE_INT8, offsetof(SCHARSTATS, nHpAdd)),
        sField("PercentStr", FIELDTYPE_INT8, offsetof(SCHARSTATS, nPercentStr)),
        sField("PercentInt", FIELDTYPE_INT8, offsetof(SCHARSTATS, nPercentInt)),
        sField("PercentDex", FIELDTYPE_INT8, offsetof(SCHARSTATS, nPercentDex)),
        sField("PercentVit", FIELDTYPE_INT8, offsetof(SCHARSTATS, nPercentVit)),
        sField("ManaRegen", FIELDTYPE_INT8, offsetof(SCHARSTATS, nManaRegen)),
        sField("ToHitFactor", FIELDTYPE_INT32, offsetof(SCHARSTATS, nToHitFactor)),
        sField("WalkVelocity", FIELDTYPE_INT8, offsetof(SCHARSTATS, nWalkVelocity)),
        sField("RunVelocity", FIELDTYPE_INT8, offsetof(SCHARSTATS, nRunVelocity)),
        sField("RunDrain", FIELDTYPE_INT8, offsetof(SCHARSTATS, nRunDrain)),
        sField("LifePerLevel", FIELDTYPE_INT8, offsetof(SCHARSTATS, nLifePerLevel)),
        sField("StaminaPerLevel", FIELDTYPE_INT8, offsetof(SCHARSTATS, nStaminaPerLevel)),
        sField("ManaPerLevel", FIELDTYPE_INT8, offsetof(SCHARSTATS, nManaPerLevel)),
        sField("LifePerVitality", FIELDTYPE_INT8, offsetof(SCHARSTATS, nLifePerVitality)),
        sField("StaminaPerVitality", FIELDTYPE_INT8, offsetof(SCHARSTATS, nStaminaPerVitality)),
        sField("ManaPerMagic", FIELDTYPE_INT8, offsetof(SCHARSTATS, nManaPerMagic)),
        sField("BlockFactor", FIELDTYPE_INT8, offsetof(SCHARSTATS, nBlockFactor)),
        sField("basewclass", FIELDTYPE_CODE, offsetof(SCHARSTATS, dwBaseWClass)),
        sField("StatPerLevel", FIELDTYPE_INT8, offsetof(SCHARSTATS, nStatPerLevel)),
        sField("StrAllSkills", FIELDTYPE_STRING_KEY, offsetof(SCHARSTATS, wStrAllSkills), pStringKey),
        sField("StrSkillTab1", FIELDTYPE_STRING_KEY, offsetof(SCHARSTATS, wStrSkillTab) + 0, pStringKey),
        sField("StrSkillTab2", FIELDTYPE_STRING_KEY, offsetof(SCHARSTATS, wStrSkillTab) + 2, pStringKey),
        sField("StrSkillTab3", FIELDTYPE_STRING_KEY, offsetof(SCHARSTATS, wStrSkillTab) + 4, pStringKey),
        sField("StrClassOnly", FIELDTYPE_STRING_KEY, offsetof(SCHARSTATS, wStrClassOnly), pStringKey),
    };
    for (int nItem = 0; nItem < CHARSTATS_START_ITEMS; ++nItem)
    {
        const size_t nItemOffset = offsetof(SCHARSTATS, tItems) + nItem * sizeof(SCHARSTARTITEM);
        vFields.push_back(sField(sgcszItemColumns[nItem], FIELDTYPE_CODE,
                                 nItemOffset + offsetof(SCHARSTARTITEM, dwItemCode)));
        vFields.push_back(sField(sgcszItemLocColumns[nItem], FIELDTYPE_CODE_LOOKUP8,
                                 nItemOffset + offsetof(SCHARSTARTITEM, nItemLoc),
                                 DataTablesLinkSlot(&tTables.hBodyLocsLink)));
        vFields.push_back(sField(sgcszItemCountColumns[nItem], FIELDTYPE_INT8,
                                 nItemOffset + offsetof(SCHARSTARTITEM, nItemCount)));
    }
    vFields.push_back(sField("StartSkill", FIELDTYPE_NAME_LOOKUP16, offsetof(SCHARSTATS, nStartSkill),
                             DataTablesLinkSlot(&tTables.hSkillStatsLink)));
    for (int nSkill = 0; nSkill < CHARSTATS_START_SKILLS; ++nSkill)
    {
        vFields.push_back(sField(sgcszSkillColumns[nSkill], FIELDTYPE_NAME_LOOKUP16,
                                 offsetof(SCHARSTATS, nSkill) + nSkill * sizeof(int16_t),
                                 DataTablesLinkSlot(&tTables.hSkillStatsLink)));
    }
    vFields.push_back(sField("end", FIELDTYPE_END, 0));
    return vFields;
}

// The class name in the player's language; an unknown key shows as "<key>".
void sLocaliseClassName(SCHARSTATS& tRow)
{
    std::fill(std::begin(tRow.wszClassName), std::end(tRow.wszClassName), Unicode{0});
    // The key field is read from the compiled file: never trust a terminator.
    char szKey[CHARSTATS_CLASS_KEY_CHARS + 1];
    std::memcpy(szKey, tRow.szClass, CHARSTATS_CLASS_KEY_CHARS);
    szKey[CHARSTATS_CLASS_KEY_CHARS] = '\0';

    const Unicode* pwszText = KaLangGetStringByKey(szKey);
    if (pwszText != nullptr)
    {
        Unicode::strncpy(tRow.wszClassName, pwszText, CHARSTATS_NAME_CHARS);
        return;
    }
    Unicode awszKey[CHARSTATS_CLASS_KEY_CHARS + 1];
    Unicode::toUnicode(awszKey, szKey, CHARSTATS_CLASS_KEY_CHARS);
    const Unicode awszOpen[] = {Unicode{u'<'}, Unicode{0}};
    const Unicode awszClose[] = {Unicode{u'>'}, Unicode{0}};
    Unicode awszFallback[CLASS_FALLBACK_CHARS];
    Unicode::strcpy(awszFallback, awszOpen);
    Unicode::strcat(awszFallback, awszKey);
    Unicode::strcat(awszFallback, awszClose);
    Unicode::strncpy(tRow.wszClassName, awszFallback, CHARSTATS_NAME_CHARS);
}

int sClassOrFirst(int nClass)
{
    return nClass >= 0 && nClass < NUM_CHARSTATS_CLASSES ? nClass : CHARCLASS_RANGER;
}

} // namespace

void DataTablesLoadCharStats(void* pArchive)
{
    const std::vector<SFIELDDESC> vFields = sCharStatsFields();
    int nCount = 0;
    sgtDataTables.ptCharStats = static_cast<SCHARSTATS*>(
        DataTablesLoadTable(pArchive, "charstats", vFields.data(), &nCount, sizeof(SCHARSTATS)));
    sgtDataTables.nCharStats = nCount;
    for (int nRow = 0; nRow < nCount; ++nRow)
    {
        sLocaliseClassName(sgtDataTables.ptCharStats[nRow]);
    }
}

void DataTablesLoadExperience(void* pArchive)
{
    std::vector<SFIELDDESC> vFields;
    for (int nClass = 0; nClass < NUM_CHARSTATS_CLASSES; ++nClass)
    {
        vFields.push_back(sField(sgcszClassColumns[nClass], FIELDTYPE_INT32,
                                 offsetof(SEXPERIENCESTATS, dwClass) + nClass * sizeof(uint32_t)));
    }
    vFields.push_back(sField("ExpRatio", FIELDTYPE_INT32, offsetof(SEXPERIENCESTATS, nExpRatio)));
    vFields.push_back(sField("end", FIELDTYPE_END, 0));
    sgtDataTables.ptExperienceStats = static_cast<SEXPERIENCESTATS*>(DataTablesLoadTable(
        pArchive, "experience", vFields.data(), &sgnExperienceRows, sizeof(SEXPERIENCESTATS)));
}

void DataTablesLoadDifficultyLevels(void* pArchive)
{
    std::vector<SFIELDDESC> vFields;
    for (size_t nColumn = 0; nColumn < std::size(sgcszDifficultyColumns); ++nColumn)
    {
        vFields.push_back(
            sField(sgcszDifficultyColumns[nColumn], FIELDTYPE_INT32, nColumn * sizeof(int32_t)));
    }
    vFields.push_back(sField("end", FIELDTYPE_END, 0));
    int nCount = 0;
    sgtDataTables.ptDifficultyLevel = static_cast<SDIFFICULTYLEVEL*>(
        DataTablesLoadTable(pArchive, "difficultylevels", vFields.data(), &nCount, sizeof(SDIFFICULTYLEVEL)));
    sgtDataTables.nNumDifficultyLevels = nCount;
    DataTablesRequireRowCount("difficultylevels", nCount, NUM_DIFFICULTY_LEVELS);
}

void DataTablesFreeCharStats()
{
    DataTablesFreeTable(sgtDataTables.ptCharStats);
}

void DataTablesFreeExperience()
{
    DataTablesFreeTable(sgtDataTables.ptExperienceStats);
    sgnExperienceRows = 0;
}

void DataTablesFreeDifficultyLevels()
{
    DataTablesFreeTable(sgtDataTables.ptDifficultyLevel);
}

SCHARSTATS* DataTablesGetCharStatsTable()
{
    return sgtDataTables.ptCharStats;
}

uint32_t DataTablesGetExperienceForLevel(int nClass, int nLevel)
{
    const SEXPERIENCESTATS* ptRows = sgtDataTables.ptExperienceStats;
    const int nLastLevel = sgnExperienceRows - 2;
    if (ptRows == nullptr || nLastLevel < 0)
    {
        return 0;
    }
    const int nRow = std::clamp(nLevel, 0, nLastLevel) + 1;
    return ptRows[nRow].dwClass[sClassOrFirst(nClass)];
}

int DataTablesGetMaxLevel(int nClass)
{
    if (sgtDataTables.ptExperienceStats == nullptr || sgnExperienceRows < 1)
    {
        return 0;
    }
    return static_cast<int>(sgtDataTables.ptExperienceStats[0].dwClass[sClassOrFirst(nClass)]);
}

int DataTablesGetLevelFromExperience(int nClass, uint32_t dwExperience)
{
    const int nMaxLevel = DataTablesGetMaxLevel(nClass);
    const int nColumn = sClassOrFirst(nClass);
    int nLevel = 0;
    while (nLevel < nMaxLevel && nLevel + 1 < sgnExperienceRows &&
           dwExperience >= sgtDataTables.ptExperienceStats[nLevel + 1].dwClass[nColumn])
    {
        ++nLevel;
    }
    return nLevel;
}

int DataTablesGetExpRatio(int nLevel)
{
    const SEXPERIENCESTATS* ptRows = sgtDataTables.ptExperienceStats;
    if (ptRows == nullptr || sgnExperienceRows < 1)
    {
        return 0;
    }
    if (nLevel <= 0)
    {
        return ptRows[0].nExpRatio;
    }
    if (nLevel > DataTablesGetMaxLevel(CHARCLASS_RANGER) || nLevel + 1 >= sgnExperienceRows)
    {
        return 0;
    }
    return ptRows[nLevel + 1].nExpRatio;
}

SDIFFICULTYLEVEL* DataTablesGetDifficultyLevel(int nDifficulty)
{
    if (sgtDataTables.ptDifficultyLevel == nullptr || sgtDataTables.nNumDifficultyLevels <= 0)
    {
        return nullptr;
    }
    return &sgtDataTables
                .ptDifficultyLevel[std::clamp(nDifficulty, 0, sgtDataTables.nNumDifficultyLevels - 1)];
}

uint32_t DataTablesGetCompCode(int nIndex)
{
    const SCODELIST* ptRow = DataTablesGetRow(sgtDataTables.ptCompCode, sgtDataTables.nCompCode, nIndex);
    return ptRow != nullptr ? ptRow->dwCode : 0;
}
