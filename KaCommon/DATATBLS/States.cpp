// The states table and the pet types table. Besides the rows, the states
// loader builds a bit mask over all states for each of the 40 state flags and
// short lists of the states that carry certain flags, so that run-time state
// queries are a few word operations.
#include "KaCommon/DATATBLS/States.h"

#include <algorithm>
#include <climits>

namespace
{

// Both loaders describe the columns of a table, have the shared row loader fill the rows in
// sgtDataTables, and then post-process those rows in place. For states, the second pass turns the
// flag words of the rows into one mask per flag and a set of index lists. The accessors at the end
// read the same globals, so they have data only between a load and the matching free. Masks and
// lists are snapshots: changing the flags or item type of a row after loading does not update
// them.
constexpr int BITS_PER_WORD = 32;

// Reads the flag from the row itself, which the builders need because the masks do not exist yet.
// Flag 35, for example, is bit 3 of dwFlags[1]. There is no range check, so nFlag must lie in 0 to
// NUM_STATE_FLAGS - 1.
int sStateHasFlag(const SSTATESTATS& tRow, int nFlag)
{
    return (tRow.dwFlags[nFlag / BITS_PER_WORD] >> (nFlag % BITS_PER_WORD)) & 1u;
}

// Transposes the flags: a row holds all flags of one state, a mask holds one flag of all states.
// It needs ptStateStats and nStateStats to be final, since the mask width is derived from the row
// count.
void sBuildStateFlagMasks()
{
    SDATATABLES& tTables = sgtDataTables;
    const int nStates = tTables.nStateStats;
    // Rounds up so that a partly used last word is still counted: 100 states give 131 / 32 = 4
    // words, and 96 give 127 / 32 = 3.
    const int nWords = (nStates + BITS_PER_WORD - 1) / BITS_PER_WORD;
    // One allocation holds the masks of all flags back to back. It must start out zeroed, because
    // the loop below only ever sets bits.
    tTables.pdwStateFlagBlock = DataTablesAllocZeroed<uint32_t>(NUM_STATE_FLAGS * nWords);
    for (int nFlag = 0; nFlag < NUM_STATE_FLAGS; ++nFlag)
    {
        // With 4 words per mask, the mask of flag 11 starts at word 44 of the block. These
        // pointers are views into the block and must not be freed one by one.
        uint32_t* pdwMask = tTables.pdwStateFlagBlock + static_cast<size_t>(nFlag) * nWords;
        tTables.pdwStateFlagMask[nFlag] = pdwMask;
        for (int nState = 0; nState < nStates; ++nState)
        {
            if (sStateHasFlag(tTables.ptStateStats[nState], nFlag))
            {
                // State 37 lands in word 1 with gdwBitMasks[5]. DataTablesTestStateFlag splits the
                // state number the same way, so the two must change together.
                pdwMask[nState / BITS_PER_WORD] |= gdwBitMasks[nState % BITS_PER_WORD];
            }
        }
    }
}

using PFNSTATEQUALIFIES = bool (*)(const SSTATESTATS& tRow);

// Ties a list to its count and to the test that admits a state. Building and freeing both walk the
// same array of these descriptors, so a list added there is handled on both sides.
struct SSTATELISTDESC
{
    // Pointers to members rather than addresses: they name a field of SDATATABLES and are applied
    // to sgtDataTables at the point of use.
    uint16_t* SDATATABLES::*ppwList;
    int16_t SDATATABLES::*pnCount;
    PFNSTATEQUALIFIES pfnQualifies;
};

// Bakes the flag number into the function, so that each flag yields a plain function pointer that
// fits PFNSTATEQUALIFIES.
template <int FLAG> bool sHasFlag(const SSTATESTATS& tRow)
{
    return sStateHasFlag(tRow, FLAG) != 0;
}

// The strict comparison leaves out item type 0 as well as the -1 of a cell that named nothing
// known.
bool sHasItemType(const SSTATESTATS& tRow)
{
    return tRow.nItemType > 0;
}

// The lists in the order in which they are built.
const SSTATELISTDESC sgcStateLists[] = {
    {&SDATATABLES::pwPgsvStates, &SDATATABLES::nPgsvStates, &sHasFlag<STATEFLAG_PGSV>},
    {&SDATATABLES::pwCurseStates, &SDATATABLES::nCurseStates, &sHasFlag<STATEFLAG_CURSE>},
    {&SDATATABLES::pwDisguiseStates, &SDATATABLES::nDisguiseStates, &sHasFlag<STATEFLAG_DISGUISE>},
    {&SDATATABLES::pwActiveStates, &SDATATABLES::nActiveStates, &sHasFlag<STATEFLAG_ACTIVE>},
    {&SDATATABLES::pwItemTypeStates, &SDATATABLES::nItemTypeStates, &sHasItemType},
};

// Makes one pass over the rows for each list, so the state numbers in a list are in ascending
// order. A state that passes several tests appears in several lists.
void sBuildStateLists()
{
    SDATATABLES& tTables = sgtDataTables;
    for (const SSTATELISTDESC& tList : sgcStateLists)
    {
        // Sized for the worst case in which every state qualifies, so the writes below need no
        // capacity check. Entries from nCount on stay zero, which is also a valid state number, so
        // readers must go by the count.
        uint16_t* pwList = DataTablesAllocZeroed<uint16_t>(tTables.nStateStats);
        int16_t nCount = 0;
        for (int nState = 0; nState < tTables.nStateStats; ++nState)
        {
            // The count is 16 bits wide; an oversized table cannot list more.
            if (nCount < INT16_MAX && tList.pfnQualifies(tTables.ptStateStats[nState]))
            {
                pwList[nCount++] = static_cast<uint16_t>(nState);
            }
        }
        tTables.*tList.ppwList = pwList;
        tTables.*tList.pnCount = nCount;
    }
}

// An icon name fills its whole field at most: the terminator of a name of
// full length would fall on the next field, so such names are cut.
void sTerminatePetTypeIcons()
{
    // Runs over the count already clamped by DataTablesLoadPetTypes.
    for (int nRow = 0; nRow < sgtDataTables.nPetTypeStats; ++nRow)
    {
        SPETTYPESTATS& tRow = sgtDataTables.ptPetTypeStats[nRow];
        // Index 31 is the last byte of the field, so 31 characters survive. Without the
        // terminator, reading a full base icon would run on into the first szMIcon entry, which
        // follows it directly.
        tRow.szBaseIcon[PET_TYPE_ICON_SIZE - 1] = '\0';
        for (char* szIcon : tRow.szMIcon)
        {
            szIcon[PET_TYPE_ICON_SIZE - 1] = '\0';
        }
    }
}

// The flag columns of the states table, in column order.
const SFLAGCOLUMN sgcStateFlagColumns[] = {
    {"nosend", STATEFLAG_NOSEND},
    {"aura", STATEFLAG_AURA},
    {"hide", STATEFLAG_HIDE},
    {"transform", STATEFLAG_TRANSFORM},
    {"pgsv", STATEFLAG_PGSV},
    {"active", STATEFLAG_ACTIVE},
    {"remhit", STATEFLAG_REMHIT},
    {"damblue", STATEFLAG_DAMBLUE},
    {"damred", STATEFLAG_DAMRED},
    {"attblue", STATEFLAG_ATTBLUE},
    {"attred", STATEFLAG_ATTRED},
    {"curse", STATEFLAG_CURSE},
    {"curable", STATEFLAG_CURABLE},
    {"plrstaydeath", STATEFLAG_PLRSTAYDEATH},
    {"monstaydeath", STATEFLAG_MONSTAYDEATH},
    {"bossstaydeath", STATEFLAG_BOSSSTAYDEATH},
    {"disguise", STATEFLAG_DISGUISE},
    {"restrict", STATEFLAG_RESTRICT},
    {"blue", STATEFLAG_BLUE},
    {"armblue", STATEFLAG_ARMBLUE},
    {"rfblue", STATEFLAG_RFBLUE},
    {"rcblue", STATEFLAG_RCBLUE},
    {"rlblue", STATEFLAG_RLBLUE},
    {"rpblue", STATEFLAG_RPBLUE},
    {"stambarblue", STATEFLAG_STAMBARBLUE},
    {"armred", STATEFLAG_ARMRED},
    {"rfred", STATEFLAG_RFRED},
    {"rcred", STATEFLAG_RCRED},
    {"rlred", STATEFLAG_RLRED},
    {"rpred", STATEFLAG_RPRED},
    {"exp", STATEFLAG_EXP},
    {"shatter", STATEFLAG_SHATTER},
    {"life", STATEFLAG_LIFE},
    {"udead", STATEFLAG_UDEAD},
    {"green", STATEFLAG_GREEN},
    {"nooverlays", STATEFLAG_NOOVERLAYS},
    {"noclear", STATEFLAG_NOCLEAR},
    {"bossinv", STATEFLAG_BOSSINV},
    {"meleeonly", STATEFLAG_MELEEONLY},
    {"notondead", STATEFLAG_NOTONDEAD},
};

} // namespace

// The builders store new blocks over the old pointers without releasing them, so a reload must be
// preceded by DataTablesFreeStates.
void DataTablesLoadStates(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    SCOLUMNLIST<SSTATESTATS> tColumns;
    // The "state" column is the key that fills this table's own link table; the lookup columns
    // translate names or codes through the link tables of other data tables into numbers.
    tColumns.Link("state", FIELDTYPE_NAME_KEY16, &SSTATESTATS::wState, &tTables.hStateStatsLink)
        .NumberedLink("overlay%d", FIELDTYPE_NAME_LOOKUP16, &SSTATESTATS::nOverlay,
                      &tTables.hOverlayStatsLink)
        .Link("castoverlay", FIELDTYPE_NAME_LOOKUP16, &SSTATESTATS::nCastOverlay, &tTables.hOverlayStatsLink)
        .Link("removerlay", FIELDTYPE_NAME_LOOKUP16, &SSTATESTATS::nRemOverlay, &tTables.hOverlayStatsLink)
        .Link("pgsvoverlay", FIELDTYPE_NAME_LOOKUP16, &SSTATESTATS::nPgsvOverlay, &tTables.hOverlayStatsLink)
        .Flags(sgcStateFlagColumns, &SSTATESTATS::dwFlags)
        .Link("stat", FIELDTYPE_NAME_LOOKUP16, &SSTATESTATS::nStat, &tTables.hStatsDescLink)
        .Add("setfunc", FIELDTYPE_INT16, &SSTATESTATS::nSetFunc)
        .Add("remfunc", FIELDTYPE_INT16, &SSTATESTATS::nRemFunc)
        .Add("group", FIELDTYPE_INT16, &SSTATESTATS::nGroup)
        .Add("colorpri", FIELDTYPE_INT8, &SSTATESTATS::nColorPri)
        .Add("colorshift", FIELDTYPE_INT8, &SSTATESTATS::nColorShift)
        .Add("light-r", FIELDTYPE_INT8, &SSTATESTATS::nLightR)
        .Add("light-g", FIELDTYPE_INT8, &SSTATESTATS::nLightG)
        .Add("light-b", FIELDTYPE_INT8, &SSTATESTATS::nLightB)
        .Link("onsound", FIELDTYPE_NAME_LOOKUP16, &SSTATESTATS::nOnSound, &tTables.hSoundsLink)
        .Link("offsound", FIELDTYPE_NAME_LOOKUP16, &SSTATESTATS::nOffSound, &tTables.hSoundsLink)
        .Link("itemtype", FIELDTYPE_CODE_LOOKUP16, &SSTATESTATS::nItemType, &tTables.hItemTypeStatsLink)
        .Link("itemtrans", FIELDTYPE_CODE_LOOKUP8, &SSTATESTATS::nItemTrans, &tTables.hColorsLink)
        .Add("gfxtype", FIELDTYPE_INT8, &SSTATESTATS::nGfxType)
        .Add("gfxclass", FIELDTYPE_INT16, &SSTATESTATS::nGfxClass)
        .Link("cltevent", FIELDTYPE_NAME_LOOKUP16, &SSTATESTATS::nCltEvent, &tTables.hEventsLink)
        .Add("clteventfunc", FIELDTYPE_INT16, &SSTATESTATS::nCltEventFunc)
        .Add("cltactivefunc", FIELDTYPE_INT16, &SSTATESTATS::nCltActiveFunc)
        .Add("srvactivefunc", FIELDTYPE_INT16, &SSTATESTATS::nSrvActiveFunc)
        .Link("skill", FIELDTYPE_NAME_LOOKUP16, &SSTATESTATS::nSkill, &tTables.hSkillCodesLink)
        .Link("missile", FIELDTYPE_NAME_LOOKUP16, &SSTATESTATS::nMissile, &tTables.hMissileStatsLink);

    DataTablesLoadRows(pArchive, "states", tColumns, tTables.ptStateStats, tTables.nStateStats,
                       tTables.hStateStatsLink, MAX_STATES, "Exceeded maximum allowable number of states");
    // Both builders read the finished rows and their count, so they must come after the row
    // loader. They do not depend on each other.
    sBuildStateFlagMasks();
    sBuildStateLists();
}

void DataTablesFreeStates()
{
    SDATATABLES& tTables = sgtDataTables;
    DataTablesFreeBlock(tTables.pdwStateFlagBlock);
    for (const SSTATELISTDESC& tList : sgcStateLists)
    {
        DataTablesFreeBlock(tTables.*tList.ppwList);
        // The count is reset along with its list, so that a loop bounded by it does not touch the
        // released block.
        tTables.*tList.pnCount = 0;
    }
    // The masks point into the block released above, so they are only cleared here.
    // DataTablesTestStateFlag treats a null mask as flag not set.
    for (uint32_t*& pdwMask : tTables.pdwStateFlagMask)
    {
        pdwMask = nullptr;
    }
    DataTablesFreeRows(tTables.ptStateStats, tTables.nStateStats, tTables.hStateStatsLink);
}

// No column is bound to nSkillCount or wSkills, since the skills loader fills them later.
void DataTablesLoadPetTypes(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    SCOLUMNLIST<SPETTYPESTATS> tColumns;
    tColumns.Link("pet type", FIELDTYPE_NAME_KEY32, &SPETTYPESTATS::dwPetType, &tTables.hPetTypeStatsLink)
        .Flag("warp", PETTYPEFLAG_WARP, &SPETTYPESTATS::dwFlags)
        .Flag("range", PETTYPEFLAG_RANGE, &SPETTYPESTATS::dwFlags)
        .Flag("partysend", PETTYPEFLAG_PARTYSEND, &SPETTYPESTATS::dwFlags)
        .Flag("unsummon", PETTYPEFLAG_UNSUMMON, &SPETTYPESTATS::dwFlags)
        .Flag("automap", PETTYPEFLAG_AUTOMAP, &SPETTYPESTATS::dwFlags)
        .Flag("drawhp", PETTYPEFLAG_DRAWHP, &SPETTYPESTATS::dwFlags)
        .Add("group", FIELDTYPE_INT16, &SPETTYPESTATS::nGroup)
        .Add("basemax", FIELDTYPE_INT16, &SPETTYPESTATS::nBaseMax)
        .Callback("name", FIELDTYPE_STRING_KEY, &SPETTYPESTATS::wName, &sDataTablesStringKeyToId)
        .Add("icontype", FIELDTYPE_INT8, &SPETTYPESTATS::nIconType)
        .Add("baseicon", FIELDTYPE_STRING, &SPETTYPESTATS::szBaseIcon, PET_TYPE_ICON_SIZE)
        .Numbered("micon%d", FIELDTYPE_STRING, &SPETTYPESTATS::szMIcon, 1, PET_TYPE_ICON_SIZE)
        .Numbered("mclass%d", FIELDTYPE_INT16, &SPETTYPESTATS::nMClass);

    // The limit passed is 255, one below the hard cap of 256 applied next.
    DataTablesLoadRows(pArchive, "pettype", tColumns, tTables.ptPetTypeStats, tTables.nPetTypeStats,
                       tTables.hPetTypeStatsLink, MAX_PET_TYPES - 1,
                       "Pet types table exceeded maximum number of entries.");
    // Cuts only the count, not the rows: with 300 rows loaded, the count becomes 256 and rows 256
    // to 299 are no longer reached through it. This has to precede the icon pass, which loops up
    // to the count.
    tTables.nPetTypeStats = std::clamp(tTables.nPetTypeStats, 0, MAX_PET_TYPES);
    sTerminatePetTypeIcons();
}

void DataTablesFreePetTypes()
{
    DataTablesFreeRows(sgtDataTables.ptPetTypeStats, sgtDataTables.nPetTypeStats,
                       sgtDataTables.hPetTypeStatsLink);
}

const SSTATESTATS* DataTablesGetStateStats(int nState)
{
    return DataTablesGetRow(sgtDataTables.ptStateStats, sgtDataTables.nStateStats, nState);
}

// Answers from the masks without touching the row: state 37 is looked up in word 1 with
// gdwBitMasks[5]. The result is normalised to 0 or 1, whatever the bit position.
int DataTablesTestStateFlag(int nState, int nFlag)
{
    // The state is checked against the row count and not the mask width, because a mask has just
    // enough words for the loaded states and an index past them would read the mask of the next
    // flag.
    if (nFlag < 0 || nFlag >= NUM_STATE_FLAGS || nState < 0 || nState >= sgtDataTables.nStateStats)
    {
        return 0;
    }
    const uint32_t* pdwMask = sgtDataTables.pdwStateFlagMask[nFlag];
    if (pdwMask == nullptr)
    {
        return 0;
    }
    return (pdwMask[nState / BITS_PER_WORD] & gdwBitMasks[nState % BITS_PER_WORD]) != 0 ? 1 : 0;
}

const SPETTYPESTATS* DataTablesGetPetTypeStats(int nPetType)
{
    return DataTablesGetRow(sgtDataTables.ptPetTypeStats, sgtDataTables.nPetTypeStats, nPetType);
}
