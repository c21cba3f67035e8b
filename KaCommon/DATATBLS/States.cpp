// The states table and the pet types table. Besides the rows, the states
// loader builds a bit mask over all states for each of the 40 state flags and
// short lists of the states that carry certain flags, so that run-time state
// queries are a few word operations.
#include "KaCommon/DATATBLS/States.h"

#include <climits>
#include <cstring>

namespace
{

constexpr int BITS_PER_WORD = 32;

int sStateHasFlag(const SSTATESTATS& tRow, int nFlag)
{
    return (tRow.dwFlags[nFlag / BITS_PER_WORD] >> (nFlag % BITS_PER_WORD)) & 1u;
}

// A zeroed block of at least one element, so that an empty table still has
// its masks and lists.
template <typename T> T* sAllocZeroed(int nCount)
{
    const size_t nBytes = sizeof(T) * static_cast<size_t>(nCount > 0 ? nCount : 1);
    void* pBlock = PaluAllocMemory(nBytes, __FILE__, __LINE__);
    PALU_ASSERT(pBlock);
    std::memset(pBlock, 0, nBytes);
    return static_cast<T*>(pBlock);
}

void sFreeBlock(void* pBlock)
{
    if (pBlock != nullptr)
    {
        PaluFreePoolMemory(nullptr, pBlock, __FILE__, __LINE__);
    }
}

void sBuildStateFlagMasks()
{
    SDATATABLES& tTables = sgtDataTables;
    const int nStates = tTables.nStateStats;
    const int nWords = (nStates + BITS_PER_WORD - 1) / BITS_PER_WORD;
    tTables.pdwStateFlagBlock = sAllocZeroed<uint32_t>(NUM_STATE_FLAGS * nWords);
    for (int nFlag = 0; nFlag < NUM_STATE_FLAGS; ++nFlag)
    {
        uint32_t* pdwMask = tTables.pdwStateFlagBlock + static_cast<size_t>(nFlag) * nWords;
        tTables.pdwStateFlagMask[nFlag] = pdwMask;
        for (int nState = 0; nState < nStates; ++nState)
        {
            if (sStateHasFlag(tTables.ptStateStats[nState], nFlag))
            {
                pdwMask[nState / BITS_PER_WORD] |= gdwBitMasks[nState % BITS_PER_WORD];
            }
        }
    }
}

using PFNSTATEQUALIFIES = bool (*)(const SSTATESTATS& tRow);

struct SSTATELISTDESC
{
    uint16_t* SDATATABLES::*ppwList;
    int16_t SDATATABLES::*pnCount;
    PFNSTATEQUALIFIES pfnQualifies;
};

template <int FLAG> bool sHasFlag(const SSTATESTATS& tRow)
{
    return sStateHasFlag(tRow, FLAG) != 0;
}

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

void sBuildStateLists()
{
    SDATATABLES& tTables = sgtDataTables;
    for (const SSTATELISTDESC& tList : sgcStateLists)
    {
        uint16_t* pwList = sAllocZeroed<uint16_t>(tTables.nStateStats);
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
    for (int nRow = 0; nRow < sgtDataTables.nPetTypeStats; ++nRow)
    {
        SPETTYPESTATS& tRow = sgtDataTables.ptPetTypeStats[nRow];
        tRow.szBaseIcon[PET_TYPE_ICON_SIZE - 1] = '\0';
        for (char* szIcon : tRow.szMIcon)
        {
            szIcon[PET_TYPE_ICON_SIZE - 1] = '\0';
        }
    }
}

} // namespace

void DataTablesLoadStates(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    tTables.hStateStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);

    const SFIELDDESC atFields[] = {
        {"state", FIELDTYPE_NAME_KEY16, 0, offsetof(SSTATESTATS, wState),
         DataTablesLinkSlot(&tTables.hStateStatsLink)},
        {"overlay1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nOverlay) + 0,
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"overlay2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nOverlay) + 2,
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"overlay3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nOverlay) + 4,
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"overlay4", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nOverlay) + 6,
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"castoverlay", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nCastOverlay),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"removerlay", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nRemOverlay),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"pgsvoverlay", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nPgsvOverlay),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"nosend", FIELDTYPE_FLAG, STATEFLAG_NOSEND, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"aura", FIELDTYPE_FLAG, STATEFLAG_AURA, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"hide", FIELDTYPE_FLAG, STATEFLAG_HIDE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"transform", FIELDTYPE_FLAG, STATEFLAG_TRANSFORM, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"pgsv", FIELDTYPE_FLAG, STATEFLAG_PGSV, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"active", FIELDTYPE_FLAG, STATEFLAG_ACTIVE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"remhit", FIELDTYPE_FLAG, STATEFLAG_REMHIT, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"damblue", FIELDTYPE_FLAG, STATEFLAG_DAMBLUE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"damred", FIELDTYPE_FLAG, STATEFLAG_DAMRED, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"attblue", FIELDTYPE_FLAG, STATEFLAG_ATTBLUE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"attred", FIELDTYPE_FLAG, STATEFLAG_ATTRED, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"curse", FIELDTYPE_FLAG, STATEFLAG_CURSE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"curable", FIELDTYPE_FLAG, STATEFLAG_CURABLE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"plrstaydeath", FIELDTYPE_FLAG, STATEFLAG_PLRSTAYDEATH, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"monstaydeath", FIELDTYPE_FLAG, STATEFLAG_MONSTAYDEATH, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"bossstaydeath", FIELDTYPE_FLAG, STATEFLAG_BOSSSTAYDEATH, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"disguise", FIELDTYPE_FLAG, STATEFLAG_DISGUISE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"restrict", FIELDTYPE_FLAG, STATEFLAG_RESTRICT, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"blue", FIELDTYPE_FLAG, STATEFLAG_BLUE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"armblue", FIELDTYPE_FLAG, STATEFLAG_ARMBLUE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"rfblue", FIELDTYPE_FLAG, STATEFLAG_RFBLUE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"rcblue", FIELDTYPE_FLAG, STATEFLAG_RCBLUE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"rlblue", FIELDTYPE_FLAG, STATEFLAG_RLBLUE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"rpblue", FIELDTYPE_FLAG, STATEFLAG_RPBLUE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"stambarblue", FIELDTYPE_FLAG, STATEFLAG_STAMBARBLUE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"armred", FIELDTYPE_FLAG, STATEFLAG_ARMRED, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"rfred", FIELDTYPE_FLAG, STATEFLAG_RFRED, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"rcred", FIELDTYPE_FLAG, STATEFLAG_RCRED, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"rlred", FIELDTYPE_FLAG, STATEFLAG_RLRED, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"rpred", FIELDTYPE_FLAG, STATEFLAG_RPRED, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"exp", FIELDTYPE_FLAG, STATEFLAG_EXP, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"shatter", FIELDTYPE_FLAG, STATEFLAG_SHATTER, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"life", FIELDTYPE_FLAG, STATEFLAG_LIFE, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"udead", FIELDTYPE_FLAG, STATEFLAG_UDEAD, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"green", FIELDTYPE_FLAG, STATEFLAG_GREEN, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"nooverlays", FIELDTYPE_FLAG, STATEFLAG_NOOVERLAYS, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"noclear", FIELDTYPE_FLAG, STATEFLAG_NOCLEAR, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"bossinv", FIELDTYPE_FLAG, STATEFLAG_BOSSINV, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"meleeonly", FIELDTYPE_FLAG, STATEFLAG_MELEEONLY, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"notondead", FIELDTYPE_FLAG, STATEFLAG_NOTONDEAD, offsetof(SSTATESTATS, dwFlags), nullptr},
        {"stat", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nStat),
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"setfunc", FIELDTYPE_INT16, 0, offsetof(SSTATESTATS, nSetFunc), nullptr},
        {"remfunc", FIELDTYPE_INT16, 0, offsetof(SSTATESTATS, nRemFunc), nullptr},
        {"group", FIELDTYPE_INT16, 0, offsetof(SSTATESTATS, nGroup), nullptr},
        {"colorpri", FIELDTYPE_INT8, 0, offsetof(SSTATESTATS, nColorPri), nullptr},
        {"colorshift", FIELDTYPE_INT8, 0, offsetof(SSTATESTATS, nColorShift), nullptr},
        {"light-r", FIELDTYPE_INT8, 0, offsetof(SSTATESTATS, nLightR), nullptr},
        {"light-g", FIELDTYPE_INT8, 0, offsetof(SSTATESTATS, nLightG), nullptr},
        {"light-b", FIELDTYPE_INT8, 0, offsetof(SSTATESTATS, nLightB), nullptr},
        {"onsound", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nOnSound),
         DataTablesLinkSlot(&tTables.hSoundsLink)},
        {"offsound", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nOffSound),
         DataTablesLinkSlot(&tTables.hSoundsLink)},
        {"itemtype", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSTATESTATS, nItemType),
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"itemtrans", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSTATESTATS, nItemTrans),
         DataTablesLinkSlot(&tTables.hColorsLink)},
        {"gfxtype", FIELDTYPE_INT8, 0, offsetof(SSTATESTATS, nGfxType), nullptr},
        {"gfxclass", FIELDTYPE_INT16, 0, offsetof(SSTATESTATS, nGfxClass), nullptr},
        {"cltevent", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nCltEvent),
         DataTablesLinkSlot(&tTables.hEventsLink)},
        {"clteventfunc", FIELDTYPE_INT16, 0, offsetof(SSTATESTATS, nCltEventFunc), nullptr},
        {"cltactivefunc", FIELDTYPE_INT16, 0, offsetof(SSTATESTATS, nCltActiveFunc), nullptr},
        {"srvactivefunc", FIELDTYPE_INT16, 0, offsetof(SSTATESTATS, nSrvActiveFunc), nullptr},
        {"skill", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nSkill),
         DataTablesLinkSlot(&tTables.hSkillCodesLink)},
        {"missile", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSTATESTATS, nMissile),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"end", FIELDTYPE_END, 0, 0, nullptr},
    };

    int nCount = 0;
    tTables.ptStateStats = static_cast<SSTATESTATS*>(
        DataTablesLoadTable(pArchive, "states", atFields, &nCount, sizeof(SSTATESTATS)));
    tTables.nStateStats = nCount;
    if (tTables.nStateStats > MAX_STATES)
    {
        PaluAssertWarn("Exceeded maximum allowable number of states", __FILE__, __LINE__);
    }

    sBuildStateFlagMasks();
    sBuildStateLists();
}

void DataTablesFreeStates()
{
    SDATATABLES& tTables = sgtDataTables;
    sFreeBlock(tTables.pdwStateFlagBlock);
    tTables.pdwStateFlagBlock = nullptr;
    for (const SSTATELISTDESC& tList : sgcStateLists)
    {
        sFreeBlock(tTables.*tList.ppwList);
        tTables.*tList.ppwList = nullptr;
        tTables.*tList.pnCount = 0;
    }
    for (uint32_t*& pdwMask : tTables.pdwStateFlagMask)
    {
        pdwMask = nullptr;
    }
    DataTablesFreeRows(tTables.ptStateStats, tTables.nStateStats);
    PaluFreeLinkTable(tTables.hStateStatsLink);
    tTables.hStateStatsLink = nullptr;
}

void DataTablesLoadPetTypes(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    tTables.hPetTypeStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);

    const SFIELDDESC atFields[] = {
        {"pet type", FIELDTYPE_NAME_KEY32, 0, offsetof(SPETTYPESTATS, dwPetType),
         DataTablesLinkSlot(&tTables.hPetTypeStatsLink)},
        {"warp", FIELDTYPE_FLAG, PETTYPEFLAG_WARP, offsetof(SPETTYPESTATS, dwFlags), nullptr},
        {"range", FIELDTYPE_FLAG, PETTYPEFLAG_RANGE, offsetof(SPETTYPESTATS, dwFlags), nullptr},
        {"partysend", FIELDTYPE_FLAG, PETTYPEFLAG_PARTYSEND, offsetof(SPETTYPESTATS, dwFlags), nullptr},
        {"unsummon", FIELDTYPE_FLAG, PETTYPEFLAG_UNSUMMON, offsetof(SPETTYPESTATS, dwFlags), nullptr},
        {"automap", FIELDTYPE_FLAG, PETTYPEFLAG_AUTOMAP, offsetof(SPETTYPESTATS, dwFlags), nullptr},
        {"drawhp", FIELDTYPE_FLAG, PETTYPEFLAG_DRAWHP, offsetof(SPETTYPESTATS, dwFlags), nullptr},
        {"group", FIELDTYPE_INT16, 0, offsetof(SPETTYPESTATS, nGroup), nullptr},
        {"basemax", FIELDTYPE_INT16, 0, offsetof(SPETTYPESTATS, nBaseMax), nullptr},
        {"name", FIELDTYPE_STRING_KEY, 0, offsetof(SPETTYPESTATS, wName),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"icontype", FIELDTYPE_INT8, 0, offsetof(SPETTYPESTATS, nIconType), nullptr},
        {"baseicon", FIELDTYPE_STRING, PET_TYPE_ICON_SIZE, offsetof(SPETTYPESTATS, szBaseIcon), nullptr},
        {"micon1", FIELDTYPE_STRING, PET_TYPE_ICON_SIZE,
         offsetof(SPETTYPESTATS, szMIcon) + 0 * PET_TYPE_ICON_SIZE, nullptr},
        {"micon2", FIELDTYPE_STRING, PET_TYPE_ICON_SIZE,
         offsetof(SPETTYPESTATS, szMIcon) + 1 * PET_TYPE_ICON_SIZE, nullptr},
        {"micon3", FIELDTYPE_STRING, PET_TYPE_ICON_SIZE,
         offsetof(SPETTYPESTATS, szMIcon) + 2 * PET_TYPE_ICON_SIZE, nullptr},
        {"micon4", FIELDTYPE_STRING, PET_TYPE_ICON_SIZE,
         offsetof(SPETTYPESTATS, szMIcon) + 3 * PET_TYPE_ICON_SIZE, nullptr},
        {"mclass1", FIELDTYPE_INT16, 0, offsetof(SPETTYPESTATS, nMClass) + 0, nullptr},
        {"mclass2", FIELDTYPE_INT16, 0, offsetof(SPETTYPESTATS, nMClass) + 2, nullptr},
        {"mclass3", FIELDTYPE_INT16, 0, offsetof(SPETTYPESTATS, nMClass) + 4, nullptr},
        {"mclass4", FIELDTYPE_INT16, 0, offsetof(SPETTYPESTATS, nMClass) + 6, nullptr},
        {"end", FIELDTYPE_END, 0, 0, nullptr},
    };

    int nCount = 0;
    tTables.ptPetTypeStats = static_cast<SPETTYPESTATS*>(
        DataTablesLoadTable(pArchive, "pettype", atFields, &nCount, sizeof(SPETTYPESTATS)));
    tTables.nPetTypeStats = nCount;
    if (tTables.nPetTypeStats >= MAX_PET_TYPES)
    {
        PaluAssertWarn("Pet types table exceeded maximum number of entries.", __FILE__, __LINE__);
    }
    if (tTables.nPetTypeStats <= 0)
    {
        tTables.nPetTypeStats = 0;
    }
    else if (tTables.nPetTypeStats > MAX_PET_TYPES)
    {
        tTables.nPetTypeStats = MAX_PET_TYPES;
    }
    sTerminatePetTypeIcons();
}

void DataTablesFreePetTypes()
{
    DataTablesFreeTable(sgtDataTables.ptPetTypeStats);
    PaluFreeLinkTable(sgtDataTables.hPetTypeStatsLink);
}

const SSTATESTATS* DataTablesGetStateStats(int nState)
{
    return DataTablesGetRow(sgtDataTables.ptStateStats, sgtDataTables.nStateStats, nState);
}

int DataTablesTestStateFlag(int nState, int nFlag)
{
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
