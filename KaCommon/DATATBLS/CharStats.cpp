// Character stats, experience and difficulty levels: the player side of the
// rules tables, with their exported accessors.
#include "KaCommon/DATATBLS/CharStats.h"

#include <algorithm>
#include <cstring>

namespace
{

// The experience table's row count: the record keeps none, but the accessors
// must not read past the rows.
int sgnExperienceRows = 0;

// Room for "<", a key of at most 15 characters, ">" and the terminator.
constexpr int CLASS_FALLBACK_CHARS = CHARSTATS_CLASS_KEY_CHARS + 3;

// The order must follow CHARCLASS, because the name at position i fills dwClass[i]: "Templar"
// fills dwClass[3].
constexpr const char* sgcszClassColumns[NUM_CHARSTATS_CLASSES] = {"Ranger",  "Mage",   "Warlock", "Templar",
                                                                  "Warrior", "Shaman", "Shade"};

// The class name in the player's language; an unknown key shows as "<key>".
void sLocaliseClassName(SCHARSTATS& tRow)
{
    // Clears the whole field first, so nothing from the loaded row remains behind a shorter name.
    std::fill(std::begin(tRow.wszClassName), std::end(tRow.wszClassName), Unicode{0});
    // The key field is read from the compiled file: never trust a terminator.
    char szKey[CHARSTATS_CLASS_KEY_CHARS + 1];
    // Takes 15 of the 16 bytes; the last place in szKey is kept for the terminator set below.
    std::memcpy(szKey, tRow.szClass, CHARSTATS_CLASS_KEY_CHARS);
    szKey[CHARSTATS_CLASS_KEY_CHARS] = '\0';

    const Unicode* pwszText = KaLangGetStringByKey(szKey);
    if (pwszText != nullptr)
    {
        Unicode::strncpy(tRow.wszClassName, pwszText, CHARSTATS_NAME_CHARS);
        return;
    }
    // No text exists for the key, so the name is built as "<", the key and ">". A key of 15
    // characters makes 17, which with the terminator fills the 18 places of awszFallback exactly.
    Unicode awszKey[CHARSTATS_CLASS_KEY_CHARS + 1];
    Unicode::toUnicode(awszKey, szKey, CHARSTATS_CLASS_KEY_CHARS);
    const Unicode awszOpen[] = {Unicode{u'<'}, Unicode{0}};
    const Unicode awszClose[] = {Unicode{u'>'}, Unicode{0}};
    Unicode awszFallback[CLASS_FALLBACK_CHARS];
    Unicode::strcpy(awszFallback, awszOpen);
    Unicode::strcat(awszFallback, awszKey);
    Unicode::strcat(awszFallback, awszClose);
    // The class name field holds 16 characters, fewer than the longest fallback, so the copy is
    // limited to the field's size.
    Unicode::strncpy(tRow.wszClassName, awszFallback, CHARSTATS_NAME_CHARS);
}

// Keeps the index inside the seven dwClass columns: 3 stays 3, while -1 and 7 both become 0.
int sClassOrFirst(int nClass)
{
    return nClass >= 0 && nClass < NUM_CHARSTATS_CLASSES ? nClass : CHARCLASS_RANGER;
}

} // namespace

// Item locations and skill names are resolved through hBodyLocsLink and hSkillStatsLink, so the
// tables behind these links have to be loaded before this one. The language strings must be
// available too, for the class names.
void DataTablesLoadCharStats(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    // Describes the columns of a single starting item. The Group call below repeats them for the
    // elements of tItems, giving "item1", "item1loc", "item1count" and so on up to item 10.
    SCOLUMNLIST<SCHARSTARTITEM> tItem;
    tItem.Add("item%s", FIELDTYPE_CODE, &SCHARSTARTITEM::dwItemCode)
        .Link("item%sloc", FIELDTYPE_CODE_LOOKUP8, &SCHARSTARTITEM::nItemLoc, &tTables.hBodyLocsLink)
        .Add("item%scount", FIELDTYPE_INT8, &SCHARSTARTITEM::nItemCount);
    SCOLUMNLIST<SCHARSTATS> tColumns;
    tColumns.Add("class", FIELDTYPE_STRING, &SCHARSTATS::szClass, CHARSTATS_CLASS_KEY_CHARS)
        .Add("str", FIELDTYPE_INT8, &SCHARSTATS::nStr)
        .Add("dex", FIELDTYPE_INT8, &SCHARSTATS::nDex)
        .Add("int", FIELDTYPE_INT8, &SCHARSTATS::nInt)
        .Add("vit", FIELDTYPE_INT8, &SCHARSTATS::nVit)
        .Add("stamina", FIELDTYPE_INT8, &SCHARSTATS::nStamina)
        .Add("hpadd", FIELDTYPE_INT8, &SCHARSTATS::nHpAdd)
        .Add("PercentStr", FIELDTYPE_INT8, &SCHARSTATS::nPercentStr)
        .Add("PercentInt", FIELDTYPE_INT8, &SCHARSTATS::nPercentInt)
        .Add("PercentDex", FIELDTYPE_INT8, &SCHARSTATS::nPercentDex)
        .Add("PercentVit", FIELDTYPE_INT8, &SCHARSTATS::nPercentVit)
        .Add("ManaRegen", FIELDTYPE_INT8, &SCHARSTATS::nManaRegen)
        .Add("ToHitFactor", FIELDTYPE_INT32, &SCHARSTATS::nToHitFactor)
        .Add("WalkVelocity", FIELDTYPE_INT8, &SCHARSTATS::nWalkVelocity)
        .Add("RunVelocity", FIELDTYPE_INT8, &SCHARSTATS::nRunVelocity)
        .Add("RunDrain", FIELDTYPE_INT8, &SCHARSTATS::nRunDrain)
        .Add("LifePerLevel", FIELDTYPE_INT8, &SCHARSTATS::nLifePerLevel)
        .Add("StaminaPerLevel", FIELDTYPE_INT8, &SCHARSTATS::nStaminaPerLevel)
        .Add("ManaPerLevel", FIELDTYPE_INT8, &SCHARSTATS::nManaPerLevel)
        .Add("LifePerVitality", FIELDTYPE_INT8, &SCHARSTATS::nLifePerVitality)
        .Add("StaminaPerVitality", FIELDTYPE_INT8, &SCHARSTATS::nStaminaPerVitality)
        .Add("ManaPerMagic", FIELDTYPE_INT8, &SCHARSTATS::nManaPerMagic)
        .Add("BlockFactor", FIELDTYPE_INT8, &SCHARSTATS::nBlockFactor)
        .Add("basewclass", FIELDTYPE_CODE, &SCHARSTATS::dwBaseWClass)
        .Add("StatPerLevel", FIELDTYPE_INT8, &SCHARSTATS::nStatPerLevel)
        .Callback("StrAllSkills", FIELDTYPE_STRING_KEY, &SCHARSTATS::wStrAllSkills, &sDataTablesStringKeyToId)
        .NumberedCallback("StrSkillTab%d", FIELDTYPE_STRING_KEY, &SCHARSTATS::wStrSkillTab,
                          &sDataTablesStringKeyToId)
        .Callback("StrClassOnly", FIELDTYPE_STRING_KEY, &SCHARSTATS::wStrClassOnly, &sDataTablesStringKeyToId)
        .Group(&SCHARSTATS::tItems, tItem)
        .Link("StartSkill", FIELDTYPE_NAME_LOOKUP16, &SCHARSTATS::nStartSkill, &tTables.hSkillStatsLink)
        .NumberedLink("Skill %d", FIELDTYPE_NAME_LOOKUP16, &SCHARSTATS::nSkill, &tTables.hSkillStatsLink);
    DataTablesLoadRows(pArchive, "charstats", tColumns, tTables.ptCharStats, tTables.nCharStats);
    // Names are looked up once per load and stored in the rows, so this loop must follow the read
    // that fills szClass.
    for (int nRow = 0; nRow < tTables.nCharStats; ++nRow)
    {
        sLocaliseClassName(tTables.ptCharStats[nRow]);
    }
}

// The row pointer goes into sgtDataTables but the count stays in sgnExperienceRows. The two belong
// together: the accessors below test both before they read a row.
void DataTablesLoadExperience(void* pArchive)
{
    SCOLUMNLIST<SEXPERIENCESTATS> tColumns;
    tColumns.Named(sgcszClassColumns, FIELDTYPE_INT32, &SEXPERIENCESTATS::dwClass)
        .Add("ExpRatio", FIELDTYPE_INT32, &SEXPERIENCESTATS::nExpRatio);
    DataTablesLoadRows(pArchive, "experience", tColumns, sgtDataTables.ptExperienceStats, sgnExperienceRows);
}

void DataTablesLoadDifficultyLevels(void* pArchive)
{
    SCOLUMNLIST<SDIFFICULTYLEVEL> tColumns;
    tColumns.Add("ResistPenalty", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nResistPenalty)
        .Add("DeathExpPenalty", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nDeathExpPenalty)
        .Add("UberCodeOddsNormal", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nUberCodeOddsNormal)
        .Add("UberCodeOddsGood", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nUberCodeOddsGood)
        .Add("MonsterSkillBonus", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nMonsterSkillBonus)
        .Add("MonsterFreezeDivisor", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nMonsterFreezeDivisor)
        .Add("MonsterColdDivisor", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nMonsterColdDivisor)
        .Add("AiCurseDivisor", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nAiCurseDivisor)
        .Add("UltraCodeOddsNormal", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nUltraCodeOddsNormal)
        .Add("UltraCodeOddsGood", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nUltraCodeOddsGood)
        .Add("LifeStealDivisor", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nLifeStealDivisor)
        .Add("ManaStealDivisor", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nManaStealDivisor)
        .Add("UniqueDamageBonus", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nUniqueDamageBonus)
        .Add("ChampionDamageBonus", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nChampionDamageBonus)
        .Add("HireableBossDamagePercent", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nHireableBossDamagePercent)
        .Add("MonsterCEDamagePercent", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nMonsterCEDamagePercent)
        .Add("StaticFieldMin", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nStaticFieldMin)
        .Add("GambleRare", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nGambleRare)
        .Add("GambleSet", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nGambleSet)
        .Add("GambleUnique", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nGambleUnique)
        .Add("GambleUber", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nGambleUber)
        .Add("GambleUltra", FIELDTYPE_INT32, &SDIFFICULTYLEVEL::nGambleUltra);
    DataTablesLoadRows(pArchive, "difficultylevels", tColumns, sgtDataTables.ptDifficultyLevel,
                       sgtDataTables.nNumDifficultyLevels);
    // The count is settled before the rows are examined, so the loop below works on a table of the
    // required size.
    DataTablesRequireRowCount("difficultylevels", sgtDataTables.nNumDifficultyLevels, NUM_DIFFICULTY_LEVELS);
    // Monster freezes divide by this: a zero is refused here, so no hit meets it.
    for (int nRow = 0; nRow < sgtDataTables.nNumDifficultyLevels; ++nRow)
    {
        if (sgtDataTables.ptDifficultyLevel[nRow].nMonsterFreezeDivisor == 0)
        {
            DataTablesRefuseRow("difficultylevels", nRow, "MonsterFreezeDivisor is 0");
        }
    }
}

// Pointers obtained from DataTablesGetCharStatsTable lead into these rows and must not be used
// after this call.
void DataTablesFreeCharStats()
{
    DataTablesFreeRows(sgtDataTables.ptCharStats, sgtDataTables.nCharStats);
}

void DataTablesFreeExperience()
{
    DataTablesFreeRows(sgtDataTables.ptExperienceStats, sgnExperienceRows);
}

void DataTablesFreeDifficultyLevels()
{
    DataTablesFreeRows(sgtDataTables.ptDifficultyLevel, sgtDataTables.nNumDifficultyLevels);
}

// Hands out the live rows without their count; a caller has to keep its index below
// sgtDataTables.nCharStats.
SCHARSTATS* DataTablesGetCharStatsTable()
{
    return sgtDataTables.ptCharStats;
}

uint32_t DataTablesGetExperienceForLevel(int nClass, int nLevel)
{
    const SEXPERIENCESTATS* ptRows = sgtDataTables.ptExperienceStats;
    // Row 0 holds the maximum levels and level L sits in row L + 1, so the last level is two less
    // than the row count: 101 rows hold levels 0 to 99.
    const int nLastLevel = sgnExperienceRows - 2;
    // With fewer than two rows there is no level to read, and the clamp below would get an upper
    // bound under its lower one.
    if (ptRows == nullptr || nLastLevel < 0)
    {
        return 0;
    }
    // With 101 rows, level 150 is clamped to 99 and reads row 100, while level -5 is clamped to 0
    // and reads row 1.
    const int nRow = std::clamp(nLevel, 0, nLastLevel) + 1;
    return ptRows[nRow].dwClass[sClassOrFirst(nClass)];
}

// Row 0 is enough here, so a table with a single row still answers, unlike
// DataTablesGetExperienceForLevel.
int DataTablesGetMaxLevel(int nClass)
{
    if (sgtDataTables.ptExperienceStats == nullptr || sgnExperienceRows < 1)
    {
        return 0;
    }
    return static_cast<int>(sgtDataTables.ptExperienceStats[0].dwClass[sClassOrFirst(nClass)]);
}

// Climbs one level for each threshold reached and stops at the first one that is not, so a class's
// column must rise from row 1 on. The entry of level L is the amount at which that level is left:
// with 0, 500 and 1500 in rows 1 to 3, an experience of 600 passes 0 and 500 and gives level 2, if
// the maximum allows it.
int DataTablesGetLevelFromExperience(int nClass, uint32_t dwExperience)
{
    const int nMaxLevel = DataTablesGetMaxLevel(nClass);
    const int nColumn = sClassOrFirst(nClass);
    int nLevel = 0;
    // The order of the tests matters. Without a table the maximum level is 0, so the first test
    // ends the loop before the null pointer is used; the second keeps the row index inside the
    // table.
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
    // Level 0 and below take the ratio beside the maximum levels. Level 1 already reads row 2, so
    // the ratio in row 1 is not used by this function.
    if (nLevel <= 0)
    {
        return ptRows[0].nExpRatio;
    }
    // The ratio column is shared by the classes, so one class's maximum level serves as the limit
    // for all of them. The second test covers a table that ends before that level.
    if (nLevel > DataTablesGetMaxLevel(CHARCLASS_RANGER) || nLevel + 1 >= sgnExperienceRows)
    {
        return 0;
    }
    return ptRows[nLevel + 1].nExpRatio;
}

SDIFFICULTYLEVEL* DataTablesGetDifficultyLevel(int nDifficulty)
{
    // An empty table must leave here, because std::clamp needs an upper bound that is not below
    // the lower one, and a count of 0 would make it -1.
    if (sgtDataTables.ptDifficultyLevel == nullptr || sgtDataTables.nNumDifficultyLevels <= 0)
    {
        return nullptr;
    }
    // With three rows, difficulty 5 answers row 2 and -1 answers row 0. The result points into the
    // table itself, so a write through it changes the rule for every later reader.
    return &sgtDataTables
                .ptDifficultyLevel[std::clamp(nDifficulty, 0, sgtDataTables.nNumDifficultyLevels - 1)];
}

// A result of 0 can also come from a row whose code is 0, so it does not prove that the index was
// out of range.
uint32_t DataTablesGetCompCode(int nIndex)
{
    const SCODELIST* ptRow = DataTablesGetRow(sgtDataTables.ptCompCode, sgtDataTables.nCompCode, nIndex);
    return ptRow != nullptr ? ptRow->dwCode : 0;
}
