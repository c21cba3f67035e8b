// The arena score rules and the character templates with their level index.
#include "KaCommon/DATATBLS/Arena.h"

#include <array>

#include "KaCommon/DATATBLS/ItemProperty.h"

namespace
{

// Keeps two loaded tables in file-level state: the arena score rules, read by arena type, and the
// character templates, read by level and a 1-based number within that level. Loading the templates
// also builds an array with the first row of each level, and the lookups add the template number
// to that start. The index is only as good as the rows it was built from, so loading rebuilds it
// and freeing clears it.
SARENASTATS* sgptArenaStats = nullptr;
int32_t sgnArenaStats = 0;
SCHARTEMPLATE* sgptCharTemplates = nullptr;
int32_t sgnCharTemplates = 0;
std::array<int32_t, CHAR_TEMPLATE_LEVELS> sganCharTemplateLevelStart = {};

// The first row of each level; rows must come in non-decreasing level order.
void sIndexCharTemplates()
{
    // Starts of an earlier load are wiped first; a level without rows keeps the start 0.
    sganCharTemplateLevelStart.fill(0);
    int32_t nMaxLevel = 0;
    for (int32_t nRow = 0; nRow < sgnCharTemplates; ++nRow)
    {
        SCHARTEMPLATE& tRow = sgptCharTemplates[nRow];
        DataTablesTerminateText(tRow.szName);
        const int32_t nLevel = tRow.nLevel;
        // The level is used as an index into the start array below, so one past its end is refused
        // before anything is written.
        if (nLevel >= CHAR_TEMPLATE_LEVELS)
        {
            DataTablesRefuseRow("chartemplate", nRow, "a template level must stay below 64");
        }
        // A start plus an offset finds the right row only if the rows of a level lie together,
        // which the non-decreasing order guarantees.
        PALU_ASSERT(nLevel >= nMaxLevel);
        if (nLevel > nMaxLevel)
        {
            // Only the first row of a higher level is recorded. Levels 1, 1, 6, 6, 6 in rows 0 to
            // 4 give level 1 the start 0 and level 6 the start 2.
            sganCharTemplateLevelStart[static_cast<size_t>(nLevel)] = nRow;
            nMaxLevel = nLevel;
        }
    }
}

int32_t sCharTemplateIndex(int32_t nTemplate, int32_t nLevel)
{
    PALU_ASSERT(nTemplate > 0);
    // Template numbers begin at 1, hence the subtraction: with level 6 starting at row 2, its
    // template 2 is row 2 + 2 - 1 = 3.
    const int32_t nIndex = DataTablesGetCharTemplateLevelStart(nLevel) + nTemplate - 1;
    // The bound is the end of the whole table, not of the level's rows; keeping the number within
    // its level is up to the caller.
    PALU_ASSERT(nIndex < sgnCharTemplates);
    return nIndex;
}

} // namespace

void DataTablesLoadArena(void* pArchive)
{
    SCOLUMNLIST<SARENASTATS> tColumns;
    tColumns.Add("Suicide", FIELDTYPE_INT32, &SARENASTATS::nSuicide)
        .Add("PlayerKill", FIELDTYPE_INT32, &SARENASTATS::nPlayerKill)
        .Add("PlayerKillPercent", FIELDTYPE_INT32, &SARENASTATS::nPlayerKillPercent)
        .Add("MonsterKill", FIELDTYPE_INT32, &SARENASTATS::nMonsterKill)
        .Add("PlayerDeath", FIELDTYPE_INT32, &SARENASTATS::nPlayerDeath)
        .Add("PlayerDeathPercent", FIELDTYPE_INT32, &SARENASTATS::nPlayerDeathPercent)
        .Add("MonsterDeath", FIELDTYPE_INT32, &SARENASTATS::nMonsterDeath);
    DataTablesLoadRows(pArchive, "arena", tColumns, sgptArenaStats, sgnArenaStats);
    // Every game keeps its scores by the row of its arena kind.
    if (sgnArenaStats < NUM_ARENA_TYPES)
    {
        // The count doubles as the number of the first absent row: a table of three rows has rows
        // 0 to 2, so row 3 is reported. Extra rows are accepted.
        DataTablesRefuseRow(
            "arena", sgnArenaStats,
            "missing: every game scores its kills by the row of its arena kind, and the table "
            "ends before it");
    }
}

void DataTablesFreeArena()
{
    DataTablesFreeRows(sgptArenaStats, sgnArenaStats);
}

void DataTablesLoadCharTemplates(void* pArchive)
{
    SCOLUMNLIST<SCHARTEMPLATE> tColumns;
    // The name is given one byte less than its field so that the last byte is left for the
    // terminator. The three item patterns at the end fill different members of the same tItems
    // element: code, location and count.
    tColumns.Add("Name", FIELDTYPE_STRING, &SCHARTEMPLATE::szName, CHAR_TEMPLATE_NAME_SIZE - 1)
        .Link("class", FIELDTYPE_CODE_LOOKUP8, &SCHARTEMPLATE::nClass, &sgtDataTables.hPlayerClassLink)
        .Add("act", FIELDTYPE_INT8, &SCHARTEMPLATE::nAct)
        .Add("level", FIELDTYPE_INT8, &SCHARTEMPLATE::nLevel)
        .Add("str", FIELDTYPE_INT8, &SCHARTEMPLATE::nStr)
        .Add("dex", FIELDTYPE_INT8, &SCHARTEMPLATE::nDex)
        .Add("vit", FIELDTYPE_INT8, &SCHARTEMPLATE::nVit)
        .Add("int", FIELDTYPE_INT8, &SCHARTEMPLATE::nInt)
        .Add("Hitpoints", FIELDTYPE_INT8, &SCHARTEMPLATE::nHitpoints)
        .Add("Mana", FIELDTYPE_INT8, &SCHARTEMPLATE::nMana)
        .Add("ManaRegenBonus", FIELDTYPE_INT8, &SCHARTEMPLATE::nManaRegenBonus)
        .Add("Velocity", FIELDTYPE_INT8, &SCHARTEMPLATE::nVelocity)
        .Add("AttackRate", FIELDTYPE_INT8, &SCHARTEMPLATE::nAttackRate)
        .Add("OtherRate", FIELDTYPE_INT8, &SCHARTEMPLATE::nOtherRate)
        .Add("RightSkill", FIELDTYPE_INT32, &SCHARTEMPLATE::nRightSkill)
        .Numbered("Skill%d", FIELDTYPE_INT32, &SCHARTEMPLATE::nSkill)
        .Numbered("SkillLevel%d", FIELDTYPE_INT32, &SCHARTEMPLATE::nSkillLevel)
        .Numbered("item%d", FIELDTYPE_CODE, &SCHARTEMPLATE::tItems, &SCHARTEMPLATEITEM::dwCode)
        .Numbered("item%dloc", FIELDTYPE_INT8, &SCHARTEMPLATE::tItems, &SCHARTEMPLATEITEM::nLoc)
        .Numbered("item%dcount", FIELDTYPE_INT8, &SCHARTEMPLATE::tItems, &SCHARTEMPLATEITEM::nCount);
    DataTablesLoadRows(pArchive, "chartemplate", tColumns, sgptCharTemplates, sgnCharTemplates);
    // Indexing needs the final rows and count, so it has to follow the load; it also terminates
    // the names.
    sIndexCharTemplates();
}

void DataTablesFreeCharTemplates()
{
    DataTablesFreeRows(sgptCharTemplates, sgnCharTemplates);
    // The starts refer to the rows just freed, so they are cleared with them.
    sganCharTemplateLevelStart.fill(0);
}

// The arena type is the row number itself. Before the table is loaded the count is 0, so the
// second assertion fails for any type.
SARENASTATS* DataTablesGetArenaStats(int32_t nArenaType)
{
    PALU_ASSERT(nArenaType < NUM_ARENA_TYPES);
    // A negative type or a missing row is as wrong as a type too large.
    PALU_ASSERT(nArenaType >= 0 && nArenaType < sgnArenaStats);
    return &sgptArenaStats[nArenaType];
}

int32_t DataTablesGetCharTemplateCount()
{
    return sgnCharTemplates;
}

// Answers a pointer into the loaded table, not a copy, so it must not be kept past
// DataTablesFreeCharTemplates.
SCHARTEMPLATE* DataTablesGetCharTemplate(int32_t nTemplate, int32_t nLevel)
{
    return &sgptCharTemplates[sCharTemplateIndex(nTemplate, nLevel)];
}

uint8_t DataTablesGetCharTemplateClass(int32_t nTemplate, int32_t nLevel)
{
    return sgptCharTemplates[sCharTemplateIndex(nTemplate, nLevel)].nClass;
}

// A level outside the array gives 0 instead of failing, so in the template lookups the number then
// counts from the top of the table: level -1 with template 5 is row 4.
int32_t DataTablesGetCharTemplateLevelStart(int32_t nLevel)
{
    return nLevel >= 0 && nLevel < CHAR_TEMPLATE_LEVELS
               ? sganCharTemplateLevelStart[static_cast<size_t>(nLevel)]
               : 0;
}
