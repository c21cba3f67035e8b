// The monster statistics table and the loader of the set of monster tables.
// After loading, each row learns its place in the chain of related classes
// (BaseId, NextInClass) and its walk and run animation rates, which come from
// the animation data of its base class scaled by the speeds.
#include "KaCommon/DATATBLS/MonStats.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/Npcs.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/MonTypes.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/DATATBLS/TreasureClasses.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// A skill mode text of up to this many characters is first tried as a mode code; a longer one can
// only be a sequence name.
constexpr size_t sgcMaxModeCodeLength = 3;
// The largest value of a signed 16-bit field, so a clamped rate survives the narrowing in
// sClampRate.
constexpr int32_t sgcMaxRate = 32767;

// Each entry ties a column to one bit of dwFlags. "NoShldBlock" sets a bit of the same field but
// is bound on its own in DataTablesLoadMonStats, so a search for a flag column has to look in both
// places.
const SFLAGCOLUMN sgcMonStatsFlags[] = {
    {"enabled", MONSTATSFLAG_ENABLED},
    {"rangedtype", MONSTATSFLAG_RANGEDTYPE},
    {"placespawn", MONSTATSFLAG_PLACESPAWN},
    {"isSpawn", MONSTATSFLAG_ISSPAWN},
    {"isMelee", MONSTATSFLAG_ISMELEE},
    {"noRatio", MONSTATSFLAG_NORATIO},
    {"opendoors", MONSTATSFLAG_OPENDOORS},
    {"SetBoss", MONSTATSFLAG_SETBOSS},
    {"BossXfer", MONSTATSFLAG_BOSSXFER},
    {"boss", MONSTATSFLAG_BOSS},
    {"archfiend", MONSTATSFLAG_ARCHFIEND},
    {"npc", MONSTATSFLAG_NPC},
    {"interact", MONSTATSFLAG_INTERACT},
    {"inTown", MONSTATSFLAG_INTOWN},
    {"lUndead", MONSTATSFLAG_LUNDEAD},
    {"hUndead", MONSTATSFLAG_HUNDEAD},
    {"demon", MONSTATSFLAG_DEMON},
    {"flying", MONSTATSFLAG_FLYING},
    {"killable", MONSTATSFLAG_KILLABLE},
    {"switchai", MONSTATSFLAG_SWITCHAI},
    {"nomultishot", MONSTATSFLAG_NOMULTISHOT},
    {"neverCount", MONSTATSFLAG_NEVERCOUNT},
    {"petIgnore", MONSTATSFLAG_PETIGNORE},
    {"deathDmg", MONSTATSFLAG_DEATHDMG},
    {"genericSpawn", MONSTATSFLAG_GENERICSPAWN},
    {"zoo", MONSTATSFLAG_ZOO},
    {"inventory", MONSTATSFLAG_INVENTORY},
    {"noaura", MONSTATSFLAG_NOAURA},
};

// The position of a name here is the index of its missile in nMissile, so reordering the names
// would move missiles to other slots.
const char* const sgcszMissileColumns[NUM_MONSTER_MISSILES] = {"MissA1", "MissA2", "MissS1", "MissS2",
                                                               "MissS3", "MissS4", "MissC",  "MissSQ"};
const char* const sgcszResistColumns[NUM_MONSTER_RESISTANCES] = {"ResDm", "ResMa", "ResFi",
                                                                 "ResLi", "ResCo", "ResPo"};

// Looks the name up by the row's own id. The row must be inside the table, as there is no check
// here; a missing name becomes an empty string, so the result can go straight into a "%s".
const char* sMonsterName(int nRow)
{
    const SDATATABLES& tTables = sgtDataTables;
    const char* szName = PaluGetLinkName(tTables.hMonsterStatsLink, tTables.ptMonsterStats[nRow].wId);
    return szName != nullptr ? szName : "";
}

// Chain messages appear only while the tables are compiled from text. The format must take a
// string and then a number, and the row must be valid because its id is read.
void sLogChain(const char* szFormat, int nRow)
{
    if (sgtDataTables.bCompileTxt)
    {
        PaluWriteLog(szFormat, sMonsterName(nRow), sgtDataTables.ptMonsterStats[nRow].wId);
    }
}

// Also serves as the end test of a chain: a next row of -1, or any index outside the table, is no
// row and stops the walk.
bool sIsRow(int nRow)
{
    return nRow >= 0 && nRow < sgtDataTables.nMonsterStats;
}

// Walks the chain once for each row, starting at the row's base, to find the row's position and
// the chain's length. If rows 5, 6 and 7 all have base 5 and link 5 to 6 to 7, row 6 gets position
// 1 and size 3. Bad links are logged and do not stop the load.
void sBuildChains()
{
    SDATATABLES& tTables = sgtDataTables;
    for (int nRow = 0; nRow < tTables.nMonsterStats; ++nRow)
    {
        SMONSTERSTATS& tRow = tTables.ptMonsterStats[nRow];
        const int nBase = tRow.nBaseId;
        int nCount = 0;
        bool bFound = false;
        // A base outside the table means no step at all: the size becomes 0 and the row is
        // reported as not found.
        for (int nAt = nBase; sIsRow(nAt);)
        {
            const SMONSTERSTATS& tAt = tTables.ptMonsterStats[nAt];
            // A row with another base is only reported; it still counts towards the size and the
            // walk goes on through it.
            if (tAt.nBaseId != nBase)
            {
                sLogChain("BaseId/NextInClass chain -- unexpected baseid for monster '%s' (%d)", nAt);
            }
            if (nAt == nRow)
            {
                // Taken before the count goes up, so the base row itself has position 0.
                tRow.nChainPos = static_cast<uint8_t>(nCount);
                bFound = true;
            }
            ++nCount;
            const int nNext = tAt.nNextInClass;
            // A row naming itself as the next would repeat forever. It has already been counted,
            // so a single row linked to itself has size 1.
            if (nNext == nAt)
            {
                sLogChain("BaseId/NextInClass chain -- monster '%s' (%d) pointing to itself", nAt);
                break;
            }
            // Stops a loop through two or more rows, which the self test above cannot see.
            if (nCount > MONSTATS_MAX_CHAIN)
            {
                // The next row is named only when it is one; a row outside the
                // table has no name to give.
                if (sIsRow(nNext))
                {
                    sLogChain("BaseId/NextInClass chain exceeded 255 entries at monster '%s' (%d)", nNext);
                }
                break;
            }
            nAt = nNext;
        }
        if (!bFound)
        {
            sLogChain("BaseId/NextInClass monster '%s' (%d) not found in chain", nRow);
        }
        // Written even when the row was not met on the walk, so a row can carry the size of a
        // chain that does not contain it.
        tRow.nChainSize = static_cast<uint8_t>(nCount);
    }
}

// The limits are applied while the value is still 32 bits wide; narrowing first could turn a large
// rate negative.
int16_t sClampRate(int32_t nRate)
{
    return static_cast<int16_t>(std::clamp(nRate, 0, sgcMaxRate));
}

// r × own speed / base speed, the product divided as an unsigned number.
int32_t sScaleRate(int32_t nRate, int nRow, int nBase, int16_t SMONSTERSTATS::*pnSpeed)
{
    const SMONSTERSTATS* ptRows = sgtDataTables.ptMonsterStats;
    const int32_t nBaseSpeed = ptRows[nBase].*pnSpeed;
    // The base row keeps its rate unchanged. A base speed of zero or less also leaves the rate
    // unscaled, which keeps the division below from dividing by zero.
    if (nBase == nRow || nBaseSpeed <= 0)
    {
        return nRate;
    }
    // With a rate of 256, an own speed of 6 and a base speed of 4, the result is 1536 / 4 = 384.
    const uint32_t dwProduct = static_cast<uint32_t>(nRate) * static_cast<uint32_t>(ptRows[nRow].*pnSpeed);
    return static_cast<int32_t>(dwProduct / static_cast<uint32_t>(nBaseSpeed));
}

// Asks for the animation speed by class and mode alone, without a unit. A class with no animation
// data for the mode gets the default speed, so the callers need no failure case.
int32_t sAnimRate(int nClass, int nMode)
{
    const SANIMDATA* ptAnim = DataTablesGetUnitAnimData(nullptr, nClass, nMode, UNIT_MONSTER, nullptr);
    return ptAnim != nullptr ? ptAnim->dwAnimSpeed : ANIMDATA_DEFAULT_SPEED;
}

// Every walk rate first, so that a run rate taken from a base row's walk rate
// reads the computed rate whether the base row comes before or after.
void sBuildRates()
{
    SDATATABLES& tTables = sgtDataTables;
    for (int nRow = 0; nRow < tTables.nMonsterStats; ++nRow)
    {
        SMONSTERSTATS& tRow = tTables.ptMonsterStats[nRow];
        // A row without a valid base becomes its own base. The second loop relies on this, as it
        // indexes the table with nBaseId and makes no check of its own.
        if (!sIsRow(tRow.nBaseId))
        {
            tRow.nBaseId = static_cast<int16_t>(nRow);
        }
        // The rate comes from the animation data of the base class and not from the base row's
        // wWalkRate, so the order of the rows does not matter in this loop.
        const int32_t nRate = sAnimRate(tRow.nBaseId, MONMODE_WALK);
        tRow.wWalkRate = sClampRate(sScaleRate(nRate, nRow, tRow.nBaseId, &SMONSTERSTATS::nVelocity));
    }
    for (int nRow = 0; nRow < tTables.nMonsterStats; ++nRow)
    {
        SMONSTERSTATS& tRow = tTables.ptMonsterStats[nRow];
        const int nBase = tRow.nBaseId;
        // Classes below the limit take half the base row's finished walk rate: 256 gives 128.
        // Later classes read the base's own run animation. Either result is then scaled by the
        // ratio of the Run speeds, not the walk speeds.
        const int32_t nRate = nRow < MONSTATS_FIRST_ANIMATED_RUN ? tTables.ptMonsterStats[nBase].wWalkRate / 2
                                                                 : sAnimRate(nBase, MONMODE_RUN);
        tRow.wRunRate = sClampRate(sScaleRate(nRate, nRow, nBase, &SMONSTERSTATS::nRun));
    }
}

using PFNMONSTERSTEP = void (*)(void* pArchive);

// Gives the free of the rows and their link table the plain signature the step list needs.
void sDataTablesFreeMonStats()
{
    DataTablesFreeRows(sgtDataTables.ptMonsterStats, sgtDataTables.nMonsterStats,
                       sgtDataTables.hMonsterStatsLink);
}

// One table of the monster set, in the binding order, with its load and
// free.
struct SMONSTERSTEP
{
    const char* szName;
    // Either pointer may be null; the load and free loops skip a step that lacks the one they
    // need.
    PFNMONSTERSTEP pfnLoad;
    void (*pfnFree)();
};

// Loading runs top to bottom, freeing bottom to top.
const SMONSTERSTEP sgcMonsterSteps[] = {
    {"uniquetitle", [](void* pArchive) { DataTablesLoadUniqueNames(pArchive, UNIQUENAME_TITLE); },
     [] { DataTablesFreeUniqueNames(UNIQUENAME_TITLE); }},
    {"uniqueprefix", [](void* pArchive) { DataTablesLoadUniqueNames(pArchive, UNIQUENAME_PREFIX); },
     [] { DataTablesFreeUniqueNames(UNIQUENAME_PREFIX); }},
    {"uniquesuffix", [](void* pArchive) { DataTablesLoadUniqueNames(pArchive, UNIQUENAME_SUFFIX); },
     [] { DataTablesFreeUniqueNames(UNIQUENAME_SUFFIX); }},
    {"uniqueappellation", [](void* pArchive) { DataTablesLoadUniqueNames(pArchive, UNIQUENAME_APPELLATION); },
     [] { DataTablesFreeUniqueNames(UNIQUENAME_APPELLATION); }},
    {"monlvl", &DataTablesLoadMonLevels, &DataTablesFreeMonLevels},
    {"treasure classes", &DataTablesLoadAllTreasureClasses, &DataTablesFreeTreasureClasses},
    {"monstats2", &DataTablesLoadMonStats2, &DataTablesFreeMonStats2},
    {"monprop", &DataTablesLoadMonProps, &DataTablesFreeMonProps},
    {"monsounds", &DataTablesLoadMonSounds, &DataTablesFreeMonSounds},
    {"monseq", &DataTablesLoadMonSeqs, &DataTablesFreeMonSeqs},
    {"monstats", &DataTablesLoadMonStats, &sDataTablesFreeMonStats},
    {"monumod", &DataTablesLoadMonUMods, &DataTablesFreeMonUMods},
    {"superuniques", &DataTablesLoadSuperUniques, &DataTablesFreeSuperUniques},
    {"monpreset", &DataTablesLoadMonPresets, &DataTablesFreeMonPresets},
    {"hireling", &DataTablesLoadHirelings, &DataTablesFreeHirelings},
    {"npc", &DataTablesLoadNpcs, &DataTablesFreeNpcs},
    {"monequip", &DataTablesLoadMonEquip, &DataTablesFreeMonEquip},
};

} // namespace

// Turns the text of a skill's mode column into either a plain monster mode or a sequence. The
// skill of the same slot must already be in the row, since a slot without a skill is left at its
// defaults. "monseq" must be loaded too, because sequence names are looked up through its link
// table.
void sDataTablesParseMonSkillMode(const char* szText, void* pRow, int32_t nSlot, int32_t /*nRow*/)
{
    if (pRow == nullptr || nSlot < 0 || nSlot >= NUM_MONSTER_SKILLS)
    {
        return;
    }
    SMONSTERSTATS& tRow = *static_cast<SMONSTERSTATS*>(pRow);
    // The defaults are set before any early return, so a slot with no skill or no text holds mode
    // 0 and sequence -1 and nothing left over.
    tRow.nSkillMode[nSlot] = 0;
    tRow.wSkillSeq[nSlot] = -1;
    if (tRow.nSkill[nSlot] < 0 || szText == nullptr)
    {
        return;
    }
    // Length alone does not decide: a short text that is no known mode code falls through and is
    // tried as a sequence name.
    if (std::strlen(szText) <= sgcMaxModeCodeLength)
    {
        const int nMode = PaluFindLinkCode(sgtDataTables.hMonModeLink, PaluMakeCode(szText), 1);
        tRow.nSkillMode[nSlot] = static_cast<uint8_t>(nMode);
        // A plain mode ends here with the sequence still at -1. An unknown code, or the code of
        // the sequence mode itself, goes on, and the value stored just above is then replaced.
        if (nMode >= 0 && nMode != MONMODE_SEQUENCE)
        {
            return;
        }
    }
    tRow.nSkillMode[nSlot] = MONMODE_SEQUENCE;
    // Holds the result of looking the text up by name among the sequences. The field has meaning
    // only beside MONMODE_SEQUENCE; for other modes it stays -1.
    tRow.wSkillSeq[nSlot] = static_cast<int16_t>(PaluFindLinkName(sgtDataTables.hMonSeqStatsLink, szText, 1));
}

// Binds the columns to the row's fields, loads the rows, then derives the chains and the animation
// rates from them. The tables named by the lookup columns, such as monster sounds, "monstats2",
// treasure classes, missiles and skill codes, have to be in place first, because their link tables
// turn names into indices here.
void DataTablesLoadMonStats(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    // Created before the columns are described, because "BaseId", "NextInClass", "spawn" and the
    // minions look up names in this same table.
    tTables.hMonsterStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    HPALULINK* phSelf = &tTables.hMonsterStatsLink;

    using ROW = SMONSTERSTATS;
    // Every column is tied to a field by its member pointer. A renamed column must be changed here
    // and in the source table together.
    SCOLUMNLIST<ROW> tColumns;
    tColumns.Link("Id", FIELDTYPE_NAME_KEY16, &ROW::wId, phSelf)
        .Link("BaseId", FIELDTYPE_NAME_LOOKUP16, &ROW::nBaseId, phSelf)
        .Link("NextInClass", FIELDTYPE_NAME_LOOKUP16, &ROW::nNextInClass, phSelf)
        .Callback("NameStr", FIELDTYPE_STRING_KEY, &ROW::wNameStr, &sDataTablesStringKeyToId)
        .Callback("DescStr", FIELDTYPE_STRING_KEY, &ROW::wDescStr, &sDataTablesStringKeyToId)
        .Add("Code", FIELDTYPE_CODE, &ROW::dwCode)
        .Add("TransLvl", FIELDTYPE_INT8, &ROW::nTransLvl)
        .Link("MonSound", FIELDTYPE_NAME_LOOKUP16, &ROW::nMonSound, &tTables.hMonSoundStatsLink)
        .Link("UMonSound", FIELDTYPE_NAME_LOOKUP16, &ROW::nUMonSound, &tTables.hMonSoundStatsLink)
        .Link("MonStatsEx", FIELDTYPE_NAME_LOOKUP16, &ROW::nMonStatsEx, &tTables.hMonsterStats2Link)
        .Link("MonType", FIELDTYPE_NAME_LOOKUP16, &ROW::nMonType, &tTables.hMonTypeStatsLink)
        .Link("MonProp", FIELDTYPE_NAME_LOOKUP16, &ROW::nMonProp, &tTables.hMonPropStatsLink)
        .Link("AI", FIELDTYPE_NAME_LOOKUP16, &ROW::nAI, &tTables.hMonAiLink)
        .Link("spawn", FIELDTYPE_NAME_LOOKUP16, &ROW::nSpawn, phSelf)
        .Add("spawnx", FIELDTYPE_INT8, &ROW::nSpawnX)
        .Add("spawny", FIELDTYPE_INT8, &ROW::nSpawnY)
        .Link("spawnmode", FIELDTYPE_CODE_LOOKUP8, &ROW::nSpawnMode, &tTables.hMonModeLink)
        .Numbered("minion%d", FIELDTYPE_NAME_LOOKUP16, &ROW::nMinion, 1, 0, phSelf)
        .Add("PartyMin", FIELDTYPE_INT8, &ROW::nPartyMin)
        .Add("PartyMax", FIELDTYPE_INT8, &ROW::nPartyMax)
        .Add("Rarity", FIELDTYPE_INT8, &ROW::nRarity)
        .Add("MinGrp", FIELDTYPE_INT8, &ROW::nMinGrp)
        .Add("MaxGrp", FIELDTYPE_INT8, &ROW::nMaxGrp)
        .Add("sparsePopulate", FIELDTYPE_INT8, &ROW::nSparsePopulate)
        .Add("Velocity", FIELDTYPE_INT16, &ROW::nVelocity)
        .Add("Run", FIELDTYPE_INT16, &ROW::nRun)
        .Add("Align", FIELDTYPE_INT8, &ROW::nAlign)
        .Flags(sgcMonStatsFlags, &ROW::dwFlags);
    // One pattern for each difficulty, in the order of the field's difficulty index; the number of
    // the treasure class replaces "%d".
    const char* const aszTreasureClasses[NUM_DIFFICULTIES] = {"TreasureClass%d", "TreasureClass%d(N)",
                                                              "TreasureClass%d(H)"};
    tColumns
        .Named(sgcszMissileColumns, FIELDTYPE_NAME_LOOKUP16, &ROW::nMissile, 0, &tTables.hMissileStatsLink)
        .Numbered(aszTreasureClasses, FIELDTYPE_NAME_LOOKUP16, &ROW::nTreasureClass, 0,
                  &tTables.hTreasureClassLink)
        .Add("TCQuestId", FIELDTYPE_INT8, &ROW::nTCQuestId)
        .Add("TCQuestCP", FIELDTYPE_INT8, &ROW::nTCQuestCP)
        .Add("threat", FIELDTYPE_INT8, &ROW::nThreat)
        .Difficulties("aidel", FIELDTYPE_INT8, &ROW::nAiDel)
        .Difficulties("aidist", FIELDTYPE_INT8, &ROW::nAiDist)
        .Difficulties("aip%d", FIELDTYPE_INT16, &ROW::nAiParam)
        .Difficulties("Level", FIELDTYPE_INT16, &ROW::nLevel)
        .Link("SkillDamage", FIELDTYPE_NAME_LOOKUP16, &ROW::nSkillDamage, &tTables.hSkillCodesLink)
        .Flag("NoShldBlock", MONSTATSFLAG_NOSHLDBLOCK, &ROW::dwFlags)
        .Difficulties("Drain", FIELDTYPE_INT8, &ROW::nDrain)
        .Difficulties("ToBlock", FIELDTYPE_INT8, &ROW::nToBlock)
        .Add("Crit", FIELDTYPE_INT8, &ROW::nCrit)
        .Difficulties("MinHP", FIELDTYPE_INT16, &ROW::nMinHP)
        .Difficulties("MaxHP", FIELDTYPE_INT16, &ROW::nMaxHP)
        .Difficulties("AC", FIELDTYPE_INT16, &ROW::nAC)
        .Difficulties("Exp", FIELDTYPE_INT16, &ROW::nExp)
        .Difficulties("A1MinD", FIELDTYPE_INT16, &ROW::nA1MinD)
        .Difficulties("A1MaxD", FIELDTYPE_INT16, &ROW::nA1MaxD)
        .Difficulties("A1TH", FIELDTYPE_INT16, &ROW::nA1TH)
        .Difficulties("A2MinD", FIELDTYPE_INT16, &ROW::nA2MinD)
        .Difficulties("A2MaxD", FIELDTYPE_INT16, &ROW::nA2MaxD)
        .Difficulties("A2TH", FIELDTYPE_INT16, &ROW::nA2TH)
        .Difficulties("S1MinD", FIELDTYPE_INT16, &ROW::nS1MinD)
        .Difficulties("S1MaxD", FIELDTYPE_INT16, &ROW::nS1MaxD)
        .Difficulties("S1TH", FIELDTYPE_INT16, &ROW::nS1TH)
        .NumberedLink("El%dMode", FIELDTYPE_CODE_LOOKUP8, &ROW::nElMode, &tTables.hMonModeLink)
        .NumberedLink("El%dType", FIELDTYPE_CODE_LOOKUP8, &ROW::nElType, &tTables.hElemTypesLink)
        .Difficulties("El%dPct", FIELDTYPE_INT8, &ROW::nElPct)
        .Difficulties("El%dMinD", FIELDTYPE_INT16, &ROW::nElMinD)
        .Difficulties("El%dMaxD", FIELDTYPE_INT16, &ROW::nElMaxD)
        .Difficulties("El%dDur", FIELDTYPE_INT16, &ROW::nElDur)
        .Difficulties("ColdEffect", FIELDTYPE_INT8, &ROW::nColdEffect)
        .Difficulties(sgcszResistColumns, FIELDTYPE_INT16, &ROW::nResist)
        .Add("SendSkills", FIELDTYPE_BITS32, &ROW::dwSendSkills)
        .NumberedLink("Skill%d", FIELDTYPE_NAME_LOOKUP16, &ROW::nSkill, &tTables.hSkillCodesLink)
        .NumberedCustom("Sk%dmode", NUM_MONSTER_SKILLS, &sDataTablesParseMonSkillMode)
        .Numbered("Sk%dlvl", FIELDTYPE_INT8, &ROW::nSkillLevel)
        .Add("DamageRegen", FIELDTYPE_INT32, &ROW::nDamageRegen)
        .Add("SplEndDeath", FIELDTYPE_INT8, &ROW::nSplEndDeath)
        .Add("SplGetModeChart", FIELDTYPE_INT8, &ROW::nSplGetModeChart)
        .Add("SplEndGeneric", FIELDTYPE_INT8, &ROW::nSplEndGeneric)
        .Add("SplClientEnd", FIELDTYPE_INT8, &ROW::nSplClientEnd);

    // Chains, spawns and minions name rows below their own: every name gets
    // its row's index before the real conversion.
    if (tTables.bCompileTxt)
    {
        DataTablesPreloadKeyList<SKEYLIST>(pArchive, "monstats", "Id", *phSelf);
    }
    DataTablesLoadRows(pArchive, "monstats", tColumns, tTables.ptMonsterStats, tTables.nMonsterStats);
    // Row indices are stored in signed 16-bit fields such as nBaseId, so the table may hold at
    // most 32,766 rows.
    if (!(tTables.nMonsterStats < SHRT_MAX))
    {
        PaluAssertFail("sgtDataTables.nMonsterStats < SHRT_MAX", __FILE__, __LINE__);
    }
    // The chains must be built before the rates. sBuildRates replaces an invalid base with the row
    // itself; done first, that would give a row without a base a chain of size 1 and hide the
    // message about it, where now it gets size 0.
    sBuildChains();
    sBuildRates();
}

// Runs the steps in list order, which is a dependency order: "monstats" follows treasure classes,
// "monstats2", "monprop", "monsounds" and "monseq" because its columns look names up in them. A
// new table belongs after the ones it refers to and before those that refer to it.
void DataTablesLoadMonsterTables(void* pArchive)
{
    for (const SMONSTERSTEP& tStep : sgcMonsterSteps)
    {
        if (tStep.pfnLoad != nullptr)
        {
            tStep.pfnLoad(pArchive);
        }
    }
}

void DataTablesFreeMonsterTables()
{
    // Going backwards frees a table before the ones it was built from, so no step runs after
    // something it depended on has gone.
    for (auto itStep = std::rbegin(sgcMonsterSteps); itStep != std::rend(sgcMonsterSteps); ++itStep)
    {
        if (itStep->pfnFree != nullptr)
        {
            itStep->pfnFree();
        }
    }
}

// The result can be null for a class without a row; DataTablesGetMonStatsChainPos and the scaled
// values both test for it. The pointer leads into the table itself, so it must not be kept past
// DataTablesFreeMonsterTables.
const SMONSTERSTATS* DataTablesGetMonStats(int nClass)
{
    return DataTablesGetRow(sgtDataTables.ptMonsterStats, sgtDataTables.nMonsterStats, nClass);
}

// Reads the values stored by sBuildChains. Either output pointer may be null, and the position is
// also the return value. An unknown class gives position 0 just as a base row does; the size tells
// them apart, being 0 for the unknown class and at least 1 for a row that heads its chain.
int DataTablesGetMonStatsChainPos(int nClass, int* pnChainSize, int* pnChainPos)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    const int nSize = ptRow != nullptr ? ptRow->nChainSize : 0;
    const int nPos = ptRow != nullptr ? ptRow->nChainPos : 0;
    if (pnChainSize != nullptr)
    {
        *pnChainSize = nSize;
    }
    if (pnChainPos != nullptr)
    {
        *pnChainPos = nPos;
    }
    return nPos;
}

// Changes the speed in the shared row, so it affects every later reader of that class. The walk
// and run rates were computed from the speeds at load and are not recomputed here.
void DataTablesSetMonsterVelocity(int nClass, int nVelocity)
{
    if (sgtDataTables.ptMonsterStats == nullptr)
    {
        PaluAssertFail("sgtDataTables.ptMonsterStats", __FILE__, __LINE__);
    }
    // A class outside the table is ignored without a message, unlike a table that is not loaded,
    // which raises the assertion above.
    if (sIsRow(nClass))
    {
        sgtDataTables.ptMonsterStats[nClass].nVelocity = static_cast<int16_t>(nVelocity);
    }
}
