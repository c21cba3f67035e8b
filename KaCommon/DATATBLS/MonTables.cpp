// Monster sounds, skill sequences, starting equipment and preset monsters.
#include "KaCommon/DATATBLS/MonTables.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "KaCommon/DATATBLS/MonStats.h"

namespace
{

// Loads four small monster tables plus the sound names into sgtDataTables and answers lookups on
// them. Each loader describes its columns, lets DataTablesLoadRows fill the rows, then may derive
// more: sequence records from monseq, each class's first equipment row from monequip, and a
// per-act index from monpreset. Names in one table resolve through link tables of others, so
// sounds must load before monsounds, and monster classes before monequip and monpreset. The
// sequence records and the act index point into the loaded rows and are valid only as long as
// those rows.
constexpr uint32_t sgcEmptyCode = 0x20202020;

// The sound column pairs of monsounds, in column order.
struct SSOUNDCOLUMN
{
    const char* szName;
    // A pointer to member, so that a constant table can name the target field without having a
    // row; sAddSoundColumns passes it on to the column list.
    int32_t SMONSOUNDSTATS::*pnField;
    bool bSound; // a sounds lookup, else a number
};

const SSOUNDCOLUMN sgcSoundColumns[] = {
    {"Attack1", &SMONSOUNDSTATS::nAttack1, true},       {"Att1Del", &SMONSOUNDSTATS::nAtt1Del, false},
    {"Att1Prb", &SMONSOUNDSTATS::nAtt1Prb, false},      {"Weapon1", &SMONSOUNDSTATS::nWeapon1, true},
    {"Wea1Del", &SMONSOUNDSTATS::nWea1Del, false},      {"Wea1Vol", &SMONSOUNDSTATS::nWea1Vol, false},
    {"Attack2", &SMONSOUNDSTATS::nAttack2, true},       {"Att2Del", &SMONSOUNDSTATS::nAtt2Del, false},
    {"Att2Prb", &SMONSOUNDSTATS::nAtt2Prb, false},      {"Weapon2", &SMONSOUNDSTATS::nWeapon2, true},
    {"Wea2Del", &SMONSOUNDSTATS::nWea2Del, false},      {"Wea2Vol", &SMONSOUNDSTATS::nWea2Vol, false},
    {"HitSound", &SMONSOUNDSTATS::nHitSound, true},     {"HitDelay", &SMONSOUNDSTATS::nHitDelay, false},
    {"DeathSound", &SMONSOUNDSTATS::nDeathSound, true}, {"DeaDelay", &SMONSOUNDSTATS::nDeaDelay, false},
};

// Kept apart from the first list because the Skill columns are added between the two, matching the
// row layout: nDeaDelay at 64, nSkill at 68, nFootstep at 84.
const SSOUNDCOLUMN sgcLaterSoundColumns[] = {
    {"Footstep", &SMONSOUNDSTATS::nFootstep, true}, {"FootstepLayer", &SMONSOUNDSTATS::nFootstepLayer, true},
    {"FsCnt", &SMONSOUNDSTATS::nFsCnt, false},      {"FsOff", &SMONSOUNDSTATS::nFsOff, false},
    {"FsPrb", &SMONSOUNDSTATS::nFsPrb, false},      {"Neutral", &SMONSOUNDSTATS::nNeutral, true},
    {"NeuTime", &SMONSOUNDSTATS::nNeuTime, false},  {"Init", &SMONSOUNDSTATS::nInit, true},
    {"Taunt", &SMONSOUNDSTATS::nTaunt, true},       {"Flee", &SMONSOUNDSTATS::nFlee, true},
};

// N is deduced from the array, so a column added to either list is picked up without a count to
// maintain. Both lists only hold int32_t fields, which is why one pointer type and the two 32-bit
// field types are enough.
template <size_t N>
void sAddSoundColumns(SCOLUMNLIST<SMONSOUNDSTATS>& tColumns, const SSOUNDCOLUMN (&atColumns)[N])
{
    for (const SSOUNDCOLUMN& tColumn : atColumns)
    {
        if (tColumn.bSound)
        {
            tColumns.Link(tColumn.szName, FIELDTYPE_NAME_LOOKUP32, tColumn.pnField,
                          &sgtDataTables.hSoundsLink);
        }
        else
        {
            tColumns.Add(tColumn.szName, FIELDTYPE_INT32, tColumn.pnField);
        }
    }
}

// Guards direct indexing of ptMonsterStats. Negative rows are turned away as well as those past
// the end.
bool sIsValidClass(int nClass)
{
    return nClass >= 0 && nClass < sgtDataTables.nMonsterStats;
}

} // namespace

// ---------------------------------------------------------------------------
// sounds and monsounds
// ---------------------------------------------------------------------------

void DataTablesLoadSounds(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    // The sound names are loaded only when tables are compiled from text, where hSoundsLink turns
    // the names in monsounds into row numbers. Otherwise ptSounds is left as it was, hence the
    // null test in DataTablesFreeSounds.
    if (!tTables.bCompileTxt)
    {
        return;
    }
    SCOLUMNLIST<SKEYLIST> tColumns;
    tColumns.Link("Sound", FIELDTYPE_NAME_KEY16, &SKEYLIST::wKey, &tTables.hSoundsLink);
    DataTablesLoadRows(pArchive, "sounds", tColumns, tTables.ptSounds, tTables.nSounds, tTables.hSoundsLink);
}

void DataTablesFreeSounds()
{
    SDATATABLES& tTables = sgtDataTables;
    if (tTables.ptSounds != nullptr)
    {
        DataTablesFreeRows(tTables.ptSounds, tTables.nSounds, tTables.hSoundsLink);
    }
    PaluFreeLinkTable(tTables.hSoundsLink);
    tTables.hSoundsLink = nullptr;
    tTables.nSounds = 0;
}

void DataTablesLoadMonSounds(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    using ROW = SMONSOUNDSTATS;
    SCOLUMNLIST<ROW> tColumns;
    tColumns.Link("Id", FIELDTYPE_NAME_KEY16, &ROW::wId, &tTables.hMonSoundStatsLink);
    sAddSoundColumns(tColumns, sgcSoundColumns);
    tColumns.Numbered("Skill%d", FIELDTYPE_NAME_LOOKUP32, &ROW::nSkill, 1, 0, &tTables.hSoundsLink);
    sAddSoundColumns(tColumns, sgcLaterSoundColumns);
    // The three column families fill one array of structs: CvtMo1, CvtTgt1 and CvtSk1 all land in
    // tConversions[0]. Mode and target share the monster mode codes, while the skill goes through
    // the skill codes link.
    tColumns
        .Numbered("CvtMo%d", FIELDTYPE_CODE_LOOKUP8, &ROW::tConversions, &SMONSOUNDCONVERSION::nMode, 1, 0,
                  &tTables.hMonModeLink)
        .Numbered("CvtTgt%d", FIELDTYPE_CODE_LOOKUP8, &ROW::tConversions, &SMONSOUNDCONVERSION::nTarget, 1, 0,
                  &tTables.hMonModeLink)
        .Numbered("CvtSk%d", FIELDTYPE_NAME_LOOKUP32, &ROW::tConversions, &SMONSOUNDCONVERSION::nSkill, 1, 0,
                  &tTables.hSkillCodesLink);
    DataTablesLoadRows(pArchive, "monsounds", tColumns, tTables.ptMonSoundStats, tTables.nMonSoundStats,
                       tTables.hMonSoundStatsLink);
}

void DataTablesFreeMonSounds()
{
    DataTablesFreeRows(sgtDataTables.ptMonSoundStats, sgtDataTables.nMonSoundStats,
                       sgtDataTables.hMonSoundStatsLink);
}

const SMONSOUNDSTATS* DataTablesGetMonSoundStats(int nRow)
{
    return DataTablesGetRow(sgtDataTables.ptMonSoundStats, sgtDataTables.nMonSoundStats, nRow);
}

const SMONSOUNDSTATS* DataTablesGetMonSoundStatsByClass(int nClass)
{
    // Two steps: the class gives its monstats row, and that row's nMonSound gives the monsounds
    // row. A class without a monstats row yields null.
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    return ptRow != nullptr ? DataTablesGetMonSoundStats(ptRow->nMonSound) : nullptr;
}

// ---------------------------------------------------------------------------
// monseq
// ---------------------------------------------------------------------------

void DataTablesLoadMonSeqs(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    using ROW = SMONSEQSTATS;
    SCOLUMNLIST<ROW> tColumns;
    tColumns.Link("sequence", FIELDTYPE_NAME_KEY16, &ROW::wSequence, &tTables.hMonSeqStatsLink)
        .Link("mode", FIELDTYPE_CODE_LOOKUP8, &ROW::nMode, &tTables.hMonModeLink)
        .Add("frame", FIELDTYPE_INT8, &ROW::nFrame)
        .Add("dir", FIELDTYPE_INT8, &ROW::nDir)
        .Add("event", FIELDTYPE_INT8, &ROW::nEvent);
    DataTablesLoadRows(pArchive, "monseq", tColumns, tTables.ptMonSeqStats, tTables.nMonSeqStats,
                       tTables.hMonSeqStatsLink);
    // Without rows there is nothing to group, and the sequence records are left untouched.
    if (tTables.nMonSeqStats <= 0)
    {
        return;
    }
    // One record per sequence index; the largest index counts, so that rows
    // out of order (or a compiled file that says so) stay inside the records.
    int nRecords = 0;
    for (int nRow = 0; nRow < tTables.nMonSeqStats; ++nRow)
    {
        // The +1 turns the largest index into a count. A row with index -1 contributes 0 and so
        // cannot enlarge the array.
        nRecords = std::max(nRecords, tTables.ptMonSeqStats[nRow].wSequence + 1);
    }
    tTables.nMonSeqRecords = nRecords;
    // At least one record is requested, so the allocation is never of size zero even if every row
    // has a negative index; nMonSeqRecords still says 0 then.
    tTables.ptMonSeqRecords = static_cast<SSEQUENCE*>(
        PaluAllocMemory(sizeof(SSEQUENCE) * static_cast<size_t>(std::max(nRecords, 1)), __FILE__, __LINE__));
    PALU_ASSERT(tTables.ptMonSeqRecords);
    // The second pass relies on the zeroing: a null ptFrames marks a sequence not met yet, and
    // both counters start from 0. An index that no row uses keeps an empty record.
    std::memset(static_cast<void*>(tTables.ptMonSeqRecords), 0,
                sizeof(SSEQUENCE) * static_cast<size_t>(std::max(nRecords, 1)));
    // Groups the rows by sequence index. Indexes 0, 0, 1, 1, 1 give record 0 starting at row 0
    // with length 2, and record 1 starting at row 2 with length 3. A record holds just a start and
    // a count, so it describes its frames correctly only if rows of one sequence are adjacent.
    for (int nRow = 0; nRow < tTables.nMonSeqStats; ++nRow)
    {
        const SMONSEQSTATS& tRow = tTables.ptMonSeqStats[nRow];
        // A negative index would address memory before the first record.
        if (tRow.wSequence < 0)
        {
            continue;
        }
        SSEQUENCE& tRecord = tTables.ptMonSeqRecords[tRow.wSequence];
        if (tRecord.ptFrames == nullptr)
        {
            tRecord.ptFrames = &tRow;
        }
        ++tRecord.nLength;
        ++tRecord.nFrames;
    }
}

void DataTablesFreeMonSeqs()
{
    SDATATABLES& tTables = sgtDataTables;
    // The records point into the monseq rows, so both are released together; pointers obtained
    // from DataTablesGetMonSequence are invalid from here on.
    PaluFreeMemory(tTables.ptMonSeqRecords, __FILE__, __LINE__);
    tTables.ptMonSeqRecords = nullptr;
    tTables.nMonSeqRecords = 0;
    DataTablesFreeRows(tTables.ptMonSeqStats, tTables.nMonSeqStats, tTables.hMonSeqStatsLink);
}

const SSEQUENCE* DataTablesGetMonSequence(int nSequence)
{
    return DataTablesGetRow(sgtDataTables.ptMonSeqRecords, sgtDataTables.nMonSeqRecords, nSequence);
}

// ---------------------------------------------------------------------------
// monequip
// ---------------------------------------------------------------------------

void DataTablesLoadMonEquip(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    using ROW = SMONEQUIPSTATS;
    SCOLUMNLIST<ROW> tColumns;
    tColumns.Link("monster", FIELDTYPE_NAME_LOOKUP16, &ROW::nMonster, &tTables.hMonsterStatsLink)
        .Add("level", FIELDTYPE_INT16, &ROW::nLevel)
        .Add("oninit", FIELDTYPE_INT8, &ROW::nOnInit)
        .Numbered("item%d", FIELDTYPE_CODE, &ROW::dwItem)
        .NumberedLink("loc%d", FIELDTYPE_CODE_LOOKUP8, &ROW::nLoc, &tTables.hBodyLocsLink)
        .Numbered("mod%d", FIELDTYPE_INT8, &ROW::nMod);
    DataTablesLoadRows(pArchive, "monequip", tColumns, tTables.ptMonEquipStats, tTables.nMonEquipStats,
                       MONEQUIP_MAX_ROWS - 1, "Monequip.txt exceeded maximum number of allowable rows");

    // -1 means a class has no equipment rows. Every class is reset first, because the next loop
    // takes a negative value as the sign that no row was recorded yet.
    for (int nClass = 0; nClass < tTables.nMonsterStats; ++nClass)
    {
        tTables.ptMonsterStats[nClass].wFirstEquip = -1;
    }
    for (int nRow = 0; nRow < tTables.nMonEquipStats; ++nRow)
    {
        SMONEQUIPSTATS& tRow = tTables.ptMonEquipStats[nRow];
        if (!sIsValidClass(tRow.nMonster))
        {
            continue;
        }
        SMONSTERSTATS& tClass = tTables.ptMonsterStats[tRow.nMonster];
        if (tClass.wFirstEquip < 0)
        {
            // Only the first row of a class is recorded; later rows of that class leave it alone.
            // The cap of 32766 keeps the value within int16_t, where an overflow would turn
            // negative and read as no equipment.
            tClass.wFirstEquip = static_cast<int16_t>(std::min(nRow, MONEQUIP_MAX_ROWS - 1));
        }
        for (int nSlot = 0; nSlot < NUM_MONEQUIP_SLOTS; ++nSlot)
        {
            // Slots are checked once here, so a reader only has to test the location for 0.
            // Locations outside 1 to 10 are cleared, and so is a slot whose item code is not in
            // the item link table. A slot with the empty code skips the item lookup and keeps its
            // location.
            const int nLocation = tRow.nLoc[nSlot];
            if (nLocation < MONEQUIP_FIRST_LOCATION || nLocation > MONEQUIP_LAST_LOCATION)
            {
                tRow.nLoc[nSlot] = 0;
            }
            else if (tRow.dwItem[nSlot] != sgcEmptyCode &&
                     PaluFindLinkCode(tTables.hItemStatsLink, tRow.dwItem[nSlot], 1) < 0)
            {
                tRow.nLoc[nSlot] = 0;
            }
        }
    }
}

void DataTablesFreeMonEquip()
{
    DataTablesFreeRows(sgtDataTables.ptMonEquipStats, sgtDataTables.nMonEquipStats);
}

// ---------------------------------------------------------------------------
// monpreset
// ---------------------------------------------------------------------------

void sDataTablesParseMonPresetPlace(const char* szText, void* pRow, int32_t /*nOffset*/, int32_t /*nRow*/)
{
    if (pRow == nullptr)
    {
        return;
    }
    SMONPRESETSTATS& tRow = *static_cast<SMONPRESETSTATS*>(pRow);
    // Place and index start as entry 0 of monplace, and this is what an empty or unknown text
    // leaves behind.
    tRow.nPlace = MONPRESET_MONPLACE;
    tRow.nIndex = 0;
    if (szText == nullptr || szText[0] == '\0')
    {
        return;
    }
    const SDATATABLES& tTables = sgtDataTables;
    // The order of the three lookups decides what a name means when several lists contain it:
    // super uniques win over classes, and classes over monplace entries. The link tables of all
    // three must be filled before monpreset is parsed.
    int nIndex = PaluFindLinkName(tTables.hSuperUniqueStatsLink, szText, 0);
    if (nIndex >= 0)
    {
        tRow.nPlace = MONPRESET_SUPERUNIQUE;
        tRow.nIndex = static_cast<int16_t>(nIndex);
        return;
    }
    nIndex = PaluFindLinkName(tTables.hMonsterStatsLink, szText, 0);
    if (nIndex >= 0)
    {
        tRow.nPlace = MONPRESET_CLASS;
        tRow.nIndex = static_cast<int16_t>(nIndex);
        return;
    }
    nIndex = PaluFindLinkName(tTables.hMonPlaceLink, szText, 1);
    if (nIndex >= 0)
    {
        // nPlace already says monplace from the start of the function, so only the index is
        // stored.
        tRow.nIndex = static_cast<int16_t>(nIndex);
    }
}

void DataTablesLoadMonPresets(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    int32_t nRows = 0;
    SCOLUMNLIST<SMONPRESETSTATS> tColumns;
    // Place goes through a custom parser because one text sets two fields, nPlace and nIndex.
    tColumns.Add("Act", FIELDTYPE_INT8, &SMONPRESETSTATS::nAct)
        .Custom("Place", 0, &sDataTablesParseMonPresetPlace);
    DataTablesLoadRows(pArchive, "monpreset", tColumns, tTables.ptMonPresetStats, nRows);

    int nSlot = 0;
    int32_t nCount = 0;
    // Act slot 0 starts at the first row whatever act that row has. If the first row belongs to a
    // later act, the loop closes slot 0 with a count of 0.
    tTables.aptMonPresetByAct[0] = nRows > 0 ? tTables.ptMonPresetStats : nullptr;
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        SMONPRESETSTATS* ptRow = &tTables.ptMonPresetStats[nRow];
        // Closes the current act and opens the next until the row's act is reached. Rows of acts
        // 1, 1, 3 give slot 0 two rows, slot 1 none and slot 2 one. This needs rows sorted by act,
        // since a lower act after a higher one is counted into the open slot. The bound on nSlot
        // keeps larger act numbers in the last slot.
        while (ptRow->nAct > nSlot + 1 && nSlot < NUM_ACTS - 1)
        {
            tTables.anMonPresetByAct[nSlot] = nCount;
            ++nSlot;
            tTables.aptMonPresetByAct[nSlot] = ptRow;
            nCount = 0;
        }
        ++nCount;
    }
    // The loop stores a count only when a later act begins, so the last open act is stored here.
    // With no rows this writes 0 for the first act.
    tTables.anMonPresetByAct[nSlot] = nCount;
}

void DataTablesFreeMonPresets()
{
    SDATATABLES& tTables = sgtDataTables;
    int32_t nRows = 0;
    DataTablesFreeRows(tTables.ptMonPresetStats, nRows);
    // The act pointers aim into the rows just released and must not outlive them.
    std::fill(std::begin(tTables.aptMonPresetByAct), std::end(tTables.aptMonPresetByAct), nullptr);
    std::fill(std::begin(tTables.anMonPresetByAct), std::end(tTables.anMonPresetByAct), 0);
}

const SMONPRESETSTATS* DataTablesGetActMonPresets(int nAct, int* pnCount)
{
    if (pnCount == nullptr)
    {
        return nullptr;
    }
    const SDATATABLES& tTables = sgtDataTables;
    // nAct counts from 0 here, while the Act column counts from 1. A bad act or an unloaded table
    // gives null with a count of 0, so a loop over the count does nothing.
    if (nAct < 0 || nAct >= NUM_ACTS || tTables.ptMonPresetStats == nullptr)
    {
        *pnCount = 0;
        return nullptr;
    }
    *pnCount = tTables.anMonPresetByAct[nAct];
    return tTables.aptMonPresetByAct[nAct];
}

int DataTablesGetCombinedMonsterIndex(int nPlace, int nIndex)
{
    const SDATATABLES& tTables = sgtDataTables;
    // Lays the three lists end to end: classes, then super uniques, then monplace entries. With
    // 700 classes and 60 super uniques, monplace entry 5 becomes 700 + 60 + 5 = 765. The result
    // depends on the loaded row counts, so it holds only for the same tables.
    switch (nPlace)
    {
    case MONPRESET_CLASS:
        return nIndex;
    case MONPRESET_SUPERUNIQUE:
        return tTables.nMonsterStats + nIndex;
    case MONPRESET_MONPLACE:
        return tTables.nMonsterStats + tTables.nSuperUniqueStats + nIndex;
    default:
        return nIndex;
    }
}
