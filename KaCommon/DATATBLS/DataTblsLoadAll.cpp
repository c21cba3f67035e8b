// Load-all and free-all: every rules table in one fixed sequence, and the
// code lists that give names and codes their indexes while tables are
// translated. Later tables resolve names through the link tables of earlier
// ones, so the order below is binding.
#include <array>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/Arena.h"
#include "KaCommon/DATATBLS/Automap.h"
#include "KaCommon/DATATBLS/Belts.h"
#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/CubeMain.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ExpField.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/InventoryTable.h"
#include "KaCommon/DATATBLS/ItemRatio.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/LevelTypes.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/Overlay.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/MonTypes.h"
#include "KaCommon/DATATBLS/Properties.h"
#include "KaCommon/DATATBLS/RuneWords.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DATATBLS/Tokens.h"
#include "KaCommon/DATATBLS/UniqueItems.h"

namespace
{

// A code list: one column that gives each row's code or name its index.
struct SCODELISTDESC
{
    const char* szTable;
    const char* szColumn;
    int32_t eType; // code key (4-byte rows) or 16-bit name key (2-byte rows)
    bool bAlways;  // loaded in normal mode too
    void** ppRows;
    HPALULINK* phLink;
    int32_t* pnCount; // null when the count is not kept
};

constexpr int32_t CODE_KEY = FIELDTYPE_CODE_KEY;
constexpr int32_t NAME_KEY = FIELDTYPE_NAME_KEY16;

template <typename ROW> void** sRowsSlot(ROW** pptRows)
{
    return reinterpret_cast<void**>(pptRows);
}

// "compcode" first; the others in the order in which free-all releases them.
const std::array<SCODELISTDESC, 16> sgcCodeLists = {{
    {"compcode", "code", CODE_KEY, true, sRowsSlot(&sgtDataTables.ptCompCode), &sgtDataTables.hCompCodeLink,
     &sgtDataTables.nCompCode},
    {"playerclass", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptPlayerClass),
     &sgtDataTables.hPlayerClassLink, nullptr},
    {"bodylocs", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptBodyLocs), &sgtDataTables.hBodyLocsLink,
     nullptr},
    {"storepage", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptStorePage),
     &sgtDataTables.hStorePageLink, nullptr},
    {"elemtypes", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptElemTypes),
     &sgtDataTables.hElemTypesLink, nullptr},
    {"hitclass", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptHitClass), &sgtDataTables.hHitClassLink,
     nullptr},
    {"colors", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptColors), &sgtDataTables.hColorsLink,
     nullptr},
    {"hiredesc", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptHireDesc), &sgtDataTables.hHireDescLink,
     nullptr},
    {"monmode", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptMonMode), &sgtDataTables.hMonModeLink,
     nullptr},
    {"plrmode", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptPlrMode), &sgtDataTables.hPlrModeLink,
     nullptr},
    {"monai", "AI", NAME_KEY, false, sRowsSlot(&sgtDataTables.ptMonAi), &sgtDataTables.hMonAiLink,
     &sgtDataTables.nMonAi},
    {"monplace", "code", NAME_KEY, false, sRowsSlot(&sgtDataTables.ptMonPlace), &sgtDataTables.hMonPlaceLink,
     &sgtDataTables.nMonPlace},
    {"skillcalc", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptSkillCalc),
     &sgtDataTables.hSkillCalcLink, nullptr},
    {"misscalc", "code", CODE_KEY, false, sRowsSlot(&sgtDataTables.ptMissCalc), &sgtDataTables.hMissCalcLink,
     nullptr},
    {"skills", "skill", NAME_KEY, false, sRowsSlot(&sgtDataTables.ptSkillCodes),
     &sgtDataTables.hSkillCodesLink, nullptr},
    {"events", "event", NAME_KEY, false, sRowsSlot(&sgtDataTables.ptEvents), &sgtDataTables.hEventsLink,
     nullptr},
}};

void sDataTablesLoadCodeList(void* pArchive, const SCODELISTDESC& tList)
{
    *tList.phLink = PaluCreateLinkTable(__FILE__, __LINE__);
    const SFIELDDESC atFields[] = {
        {tList.szColumn, tList.eType, 0, 0, tList.phLink},
        {"end", FIELDTYPE_END, 0, 0, nullptr},
    };
    const int nRowSize = tList.eType == CODE_KEY ? sizeof(SCODELIST) : sizeof(SKEYLIST);
    int nCount = 0;
    *tList.ppRows = DataTablesLoadTable(pArchive, tList.szTable, atFields, &nCount, nRowSize);
    if (tList.pnCount != nullptr)
    {
        *tList.pnCount = nCount;
    }
}

void sDataTablesLoadCodeLists(void* pArchive)
{
    for (const SCODELISTDESC& tList : sgcCodeLists)
    {
        if (tList.bAlways || sgtDataTables.bCompileTxt)
        {
            sDataTablesLoadCodeList(pArchive, tList);
        }
    }
}

void sDataTablesFreeCodeList(const SCODELISTDESC& tList)
{
    DataTablesFreeTable(*tList.ppRows);
    PaluFreeLinkTable(*tList.phLink);
}

void sDataTablesFreeCodeLists()
{
    sDataTablesFreeCodeList(sgcCodeLists[0]);
    if (!sgtDataTables.bCompileTxt)
    {
        return;
    }
    for (size_t nList = 1; nList < sgcCodeLists.size(); ++nList)
    {
        sDataTablesFreeCodeList(sgcCodeLists[nList]);
    }
}

void sDataTablesLoadAnimDataStep(void* pArchive)
{
    sgtDataTables.pAnimData = DataTablesLoadAnimData(pArchive);
}

void sDataTablesFreeAnimDataStep()
{
    DataTablesFreeAnimData(sgtDataTables.pAnimData);
    sgtDataTables.pAnimData = nullptr;
}

using PFNLOADSTEP = void (*)(void* pArchive, int bLoadMaps, int bTileSubs);
using PFNFREESTEP = void (*)();

// One step of load-all, in the fixed order; where one step of the sequence
// loads several tables, each table is an entry of its own in that order. A
// step whose table is not built yet has no function.
struct SLOADSTEP
{
    const char* szName;
    PFNLOADSTEP pfnLoad;
};

struct SFREESTEP
{
    const char* szName;
    PFNFREESTEP pfnFree;
};

template <void (*FN)(void*)> void sArchiveOnly(void* pArchive, int, int)
{
    FN(pArchive);
}

template <void (*FN)()> void sNoArguments(void*, int, int)
{
    FN();
}

// The level-type tile files are loaded only with the load-map-files flag.
void sLoadLevelTypeTiles(void*, int bLoadMaps, int)
{
    if (bLoadMaps)
    {
        DataTablesLoadLevelTypeTiles();
    }
}

void sLoadLevelPresets(void* pArchive, int bLoadMaps, int)
{
    DataTablesLoadLevelPresets(pArchive, bLoadMaps);
}

// A free step whose function answers a value nobody reads.
template <int32_t (*FN)()> void sNoResult()
{
    FN();
}

const SLOADSTEP sgcLoadSteps[] = {
    {"code lists", &sArchiveOnly<sDataTablesLoadCodeLists>},
    {"itemtypes", &sArchiveOnly<DataTablesLoadItemTypes>},
    {"montype", &sArchiveOnly<DataTablesLoadMonTypes>},
    {"sounds", &sArchiveOnly<DataTablesLoadSounds>},
    {"pettype", &sArchiveOnly<DataTablesLoadPetTypes>},
    {"overlay", &sArchiveOnly<DataTablesLoadOverlays>},
    {"itemstatcost", &sArchiveOnly<DataTablesLoadItemStatCost>},
    {"properties", &sArchiveOnly<DataTablesLoadProperties>},
    {"missiles", &sArchiveOnly<DataTablesLoadMissiles>},
    {"states", &sArchiveOnly<DataTablesLoadStates>},
    {"skills and skilldesc", &sArchiveOnly<DataTablesLoadSkills>},
    {"charstats", &sArchiveOnly<DataTablesLoadCharStats>},
    {"arena", &sArchiveOnly<DataTablesLoadArena>},
    {"chartemplate", &sArchiveOnly<DataTablesLoadCharTemplates>},
    {"weapons, armor, misc", &sArchiveOnly<DataTablesLoadItems>},
    {"magic affixes", &sArchiveOnly<DataTablesLoadMagicAffixes>},
    {"rare affixes", &sArchiveOnly<DataTablesLoadRareAffixes>},
    {"unique items", &sArchiveOnly<DataTablesLoadUniqueItems>},
    {"sets and set items", &sArchiveOnly<DataTablesLoadSets>},
    {"gems", &sArchiveOnly<DataTablesLoadGems>},
    {"books", &sArchiveOnly<DataTablesLoadBooks>},
    {"quality items", &sArchiveOnly<DataTablesLoadQualityItems>},
    {"low quality items", &sArchiveOnly<DataTablesLoadLowQualityItems>},
    {"rune words", &sArchiveOnly<DataTablesLoadRuneWords>},
    {"item ratio", &sArchiveOnly<DataTablesLoadItemRatio>},
    {"gamble", &sArchiveOnly<DataTablesLoadGamble>},
    {"plrtype and plrmode", &sArchiveOnly<DataTablesLoadPlayerTokens>},
    {"monmode", &sArchiveOnly<DataTablesLoadMonsterModes>},
    {"objtype and objmode", &sArchiveOnly<DataTablesLoadObjectTokens>},
    {"composit", &sArchiveOnly<DataTablesLoadCompositTokens>},
    {"armtype", &sArchiveOnly<DataTablesLoadArmorTypes>},
    {"experience", &sArchiveOnly<DataTablesLoadExperience>},
    {"AnimData.ka", &sArchiveOnly<sDataTablesLoadAnimDataStep>},
    {"monster tables", &sArchiveOnly<DataTablesLoadMonsterTables>},
    {"levels", &sArchiveOnly<DataTablesLoadLevels>},
    {"leveldefs", &sArchiveOnly<DataTablesLoadLevelDefs>},
    {"lvltypes", &sArchiveOnly<DataTablesLoadLevelTypes>},
    {"level-type tile files", &sLoadLevelTypeTiles},
    {"lvlprest", &sLoadLevelPresets},
    {"lvlwarp", &sArchiveOnly<DataTablesLoadWarpDefs>},
    {"lvlmaze", &sArchiveOnly<DataTablesLoadMazeDefs>},
    {"lvlsub", &DataTablesLoadTileSubs},
    {"automap", &sArchiveOnly<DataTablesLoadAutomap>},
    {"objects", &sArchiveOnly<DataTablesLoadObjects>},
    {"objgroup", &sArchiveOnly<DataTablesLoadObjGroups>},
    {"shrines", &sArchiveOnly<DataTablesLoadShrines>},
    {"inventory", &sArchiveOnly<DataTablesLoadInventory>},
    {"expfield.ka", &sArchiveOnly<DataTablesLoadExpField>},
    {"belts", &sArchiveOnly<DataTablesLoadBelts>},
    {"monitempercent", nullptr},
    {"CommonNullFunction", nullptr},
    {"cubemain", &sArchiveOnly<DataTablesLoadCubeMain>},
    {"difficultylevels", &sArchiveOnly<DataTablesLoadDifficultyLevels>},
    {"drop sounds", &sNoArguments<DataTablesFreeSounds>},
};

const SFREESTEP sgcFreeSteps[] = {
    {"code lists", &sDataTablesFreeCodeLists},
    {"charstats", &DataTablesFreeCharStats},
    {"missiles", &DataTablesFreeMissiles},
    {"overlay", &DataTablesFreeOverlays},
    {"skills and skilldesc", &DataTablesFreeSkills},
    {"itemstatcost", &DataTablesFreeItemStatCost},
    {"states", &DataTablesFreeStates},
    {"pettype", &DataTablesFreePetTypes},
    {"base item tables", &DataTablesFreeItems},
    {"properties", &DataTablesFreeProperties},
    {"magic affixes", &DataTablesFreeMagicAffixes},
    {"rare affixes", &DataTablesFreeRareAffixes},
    {"unique items", &DataTablesFreeUniqueItems},
    {"sets", &DataTablesFreeSets},
    {"quality items", &DataTablesFreeQualityItems},
    {"low quality items", &DataTablesFreeLowQualityItems},
    {"gems", &DataTablesFreeGems},
    {"books", &DataTablesFreeBooks},
    {"item ratio", &DataTablesFreeItemRatio},
    {"gamble", &DataTablesFreeGamble},
    {"itemtypes", &DataTablesFreeItemTypes},
    {"montype", &DataTablesFreeMonTypes},
    {"token tables", &DataTablesFreeTokens},
    {"experience", &DataTablesFreeExperience},
    {"AnimData.ka", &sDataTablesFreeAnimDataStep},
    {"monster tables", &DataTablesFreeMonsterTables},
    {"levels", &DataTablesFreeLevels},
    {"leveldefs", &DataTablesFreeLevelDefs},
    {"lvltypes", &DataTablesFreeLevelTypes},
    {"lvlprest", &DataTablesFreeLevelPresets},
    {"lvlwarp", &DataTablesFreeWarpDefs},
    {"lvlmaze", &DataTablesFreeMazeDefs},
    {"level-type tile files", &DataTablesFreeLevelTypeTiles},
    {"lvlsub", &DataTablesFreeTileSubs},
    {"automap", &DataTablesFreeAutomap},
    {"objects", &DataTablesFreeObjects},
    {"objgroup", &DataTablesFreeObjGroups},
    {"shrines", &DataTablesFreeShrines},
    {"inventory", &DataTablesFreeInventory},
    {"rune words", &DataTablesFreeRuneWords},
    {"expfield.ka", &sNoResult<DataTablesFreeExpField>},
    {"belts", &DataTablesFreeBelts},
    {"monitempercent", nullptr},
    {"arena", &DataTablesFreeArena},
    {"cubemain", &DataTablesFreeCubeMain},
    {"chartemplate", &DataTablesFreeCharTemplates},
    {"CommonNullFunction", nullptr},
    {"difficultylevels", &DataTablesFreeDifficultyLevels},
};

} // namespace

void DataTablesLoadAll(void* pArchive, int bLoadMaps, int bTileSubs)
{
    for (const SLOADSTEP& tStep : sgcLoadSteps)
    {
        if (tStep.pfnLoad != nullptr)
        {
            tStep.pfnLoad(pArchive, bLoadMaps, bTileSubs);
        }
    }
}

void DataTablesFreeAll()
{
    for (const SFREESTEP& tStep : sgcFreeSteps)
    {
        if (tStep.pfnFree != nullptr)
        {
            tStep.pfnFree();
        }
    }
    // Nothing may read the tables now; a clean record lets them be loaded again.
    const int32_t bCompileTxt = sgtDataTables.bCompileTxt;
    sgtDataTables = SDATATABLES{};
    sgtDataTables.bCompileTxt = bCompileTxt;
}

int DataTablesTransformStub(int, int)
{
    PaluAssertWarn("0", "DATATBLS\\TransformTbls", __LINE__);
    return 0;
}
