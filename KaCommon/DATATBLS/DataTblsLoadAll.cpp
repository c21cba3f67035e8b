// Load-all and free-all: every rules table in one fixed sequence, and the
// code lists that give names and codes their indexes while tables are
// translated. Later tables resolve names through the link tables of earlier
// ones, so the order below is binding.
#include <cstring>
#include <strings.h>
#include <span>

#include "KaCommon/COMPOSIT/Appearance.h"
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
#include "KaCommon/DATATBLS/TableChecks.h"
#include "KaCommon/DATATBLS/TileSubs.h"
#include "KaCommon/DATATBLS/Tokens.h"
#include "KaCommon/DATATBLS/TreasureClasses.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/Monsters/Common.h"

namespace
{

// A code list: one column that gives each row's code (4-byte rows) or name
// (2-byte rows) its index. One of the two rows fields is set.
struct SCODELISTDESC
{
    const char* szTable;
    const char* szColumn;
    bool bAlways; // loaded in normal mode too
    // Pointers to members let this constant table name fields of sgtDataTables. Load and free test
    // pptCodes for null to choose the row type, so an entry must set exactly one of pptCodes and
    // pptNames.
    SCODELIST* SDATATABLES::*pptCodes;
    SKEYLIST* SDATATABLES::*pptNames;
    HPALULINK SDATATABLES::*phLink;
    int32_t SDATATABLES::*pnCount; // null when the count is not kept
};

// For lists with 4-byte codes, whose column is "code" in each case. Leaving out pnCount means that
// the row count is dropped after loading, and leaving out bAlways limits the list to compile mode.
constexpr SCODELISTDESC sCodes(const char* szTable, SCODELIST* SDATATABLES::*pptRows,
                               HPALULINK SDATATABLES::*phLink, int32_t SDATATABLES::*pnCount = nullptr,
                               bool bAlways = false)
{
    return {szTable, "code", bAlways, pptRows, nullptr, phLink, pnCount};
}

// For lists with 2-byte names, where the column differs by table: "AI", "skill", "event", and for
// monplace "code". These lists load in compile mode only, since bAlways is fixed at false.
constexpr SCODELISTDESC sNames(const char* szTable, const char* szColumn, SKEYLIST* SDATATABLES::*pptRows,
                               HPALULINK SDATATABLES::*phLink, int32_t SDATATABLES::*pnCount = nullptr)
{
    return {szTable, szColumn, false, nullptr, pptRows, phLink, pnCount};
}

// "compcode" first; the others in the order in which free-all releases them.
const SCODELISTDESC sgcCodeLists[] = {
    sCodes("compcode", &SDATATABLES::ptCompCode, &SDATATABLES::hCompCodeLink, &SDATATABLES::nCompCode, true),
    sCodes("playerclass", &SDATATABLES::ptPlayerClass, &SDATATABLES::hPlayerClassLink),
    sCodes("bodylocs", &SDATATABLES::ptBodyLocs, &SDATATABLES::hBodyLocsLink),
    sCodes("storepage", &SDATATABLES::ptStorePage, &SDATATABLES::hStorePageLink),
    sCodes("elemtypes", &SDATATABLES::ptElemTypes, &SDATATABLES::hElemTypesLink),
    sCodes("hitclass", &SDATATABLES::ptHitClass, &SDATATABLES::hHitClassLink),
    sCodes("colors", &SDATATABLES::ptColors, &SDATATABLES::hColorsLink),
    sCodes("hiredesc", &SDATATABLES::ptHireDesc, &SDATATABLES::hHireDescLink),
    sCodes("monmode", &SDATATABLES::ptMonMode, &SDATATABLES::hMonModeLink),
    sCodes("plrmode", &SDATATABLES::ptPlrMode, &SDATATABLES::hPlrModeLink),
    sNames("monai", "AI", &SDATATABLES::ptMonAi, &SDATATABLES::hMonAiLink, &SDATATABLES::nMonAi),
    sNames("monplace", "code", &SDATATABLES::ptMonPlace, &SDATATABLES::hMonPlaceLink,
           &SDATATABLES::nMonPlace),
    sCodes("skillcalc", &SDATATABLES::ptSkillCalc, &SDATATABLES::hSkillCalcLink),
    sCodes("misscalc", &SDATATABLES::ptMissCalc, &SDATATABLES::hMissCalcLink),
    sNames("skills", "skill", &SDATATABLES::ptSkillCodes, &SDATATABLES::hSkillCodesLink),
    sNames("events", "event", &SDATATABLES::ptEvents, &SDATATABLES::hEventsLink),
};

void sDataTablesLoadCodeList(void* pArchive, const SCODELISTDESC& tList)
{
    SDATATABLES& tTables = sgtDataTables;
    HPALULINK& hLink = tTables.*tList.phLink;
    // The two calls look alike but pass different row types, SCODELIST in one and SKEYLIST in the
    // other, so the branch cannot be folded into one pointer.
    const int nCount =
        tList.pptCodes != nullptr
            ? DataTablesLoadKeyList(pArchive, tList.szTable, tList.szColumn, tTables.*tList.pptCodes, hLink)
            : DataTablesLoadKeyList(pArchive, tList.szTable, tList.szColumn, tTables.*tList.pptNames, hLink);
    if (tList.pnCount != nullptr)
    {
        tTables.*tList.pnCount = nCount;
    }
}

void sDataTablesLoadCodeLists(void* pArchive)
{
    for (const SCODELISTDESC& tList : sgcCodeLists)
    {
        // In normal mode only compcode passes this test. The other lists serve to turn names into
        // indexes while text tables are compiled; the skill formula resolver, for one, looks its
        // codes up in skillcalc and misscalc.
        if (tList.bAlways || sgtDataTables.bCompileTxt)
        {
            sDataTablesLoadCodeList(pArchive, tList);
        }
    }
}

void sDataTablesFreeCodeList(const SCODELISTDESC& tList)
{
    SDATATABLES& tTables = sgtDataTables;
    int32_t nCount = 0;
    // A list without a kept count uses the local zero in place of a field: monai works on nMonAi,
    // while playerclass works on nCount.
    int32_t& nRows = tList.pnCount != nullptr ? tTables.*tList.pnCount : nCount;
    if (tList.pptCodes != nullptr)
    {
        DataTablesFreeRows(tTables.*tList.pptCodes, nRows, tTables.*tList.phLink);
    }
    else
    {
        DataTablesFreeRows(tTables.*tList.pptNames, nRows, tTables.*tList.phLink);
    }
}

void sDataTablesFreeCodeLists()
{
    // The list that loads in both modes is taken by its position, not by bAlways, so compcode has
    // to stay the first entry, and another list marked bAlways would need its own handling here.
    sDataTablesFreeCodeList(sgcCodeLists[0]);
    // The remaining lists were loaded only if bCompileTxt was set, so the flag must have the same
    // value now as it had at load time.
    if (!sgtDataTables.bCompileTxt)
    {
        return;
    }
    for (const SCODELISTDESC& tList : std::span(sgcCodeLists).subspan(1))
    {
        sDataTablesFreeCodeList(tList);
    }
}

void sDataTablesLoadAnimDataStep(void* pArchive)
{
    // This loader hands its data back as a return value, so the wrapper stores it in the shared
    // record, where the matching free step finds it.
    sgtDataTables.pAnimData = DataTablesLoadAnimData(pArchive);
}

void sDataTablesFreeAnimDataStep()
{
    DataTablesFreeAnimData(sgtDataTables.pAnimData);
    // Clearing the pointer keeps the record from referring to released data.
    sgtDataTables.pAnimData = nullptr;
}

using PFNLOADSTEP = void (*)(void* pArchive, int bLoadMaps, int bTileSubs);
using PFNFREESTEP = void (*)();

// One step of load-all, in the fixed order; where one step of the sequence
// loads several tables, each table is an entry of its own in that order.
// Every step has its function (DataTablesGetEmptySteps lists any that lacks
// one, so that a test sees it).
struct SLOADSTEP
{
    // DataTablesLoadFirstSteps compares this name exactly, including case, to decide where to
    // stop, so renaming a step also changes what its callers must pass.
    const char* szName;
    PFNLOADSTEP pfnLoad;
};

// Free steps are not paired with load steps by name: "weapons, armor, misc" is released by "base
// item tables", and "sets and set items" by "sets". A new load step therefore needs its free step
// added by hand.
struct SFREESTEP
{
    const char* szName;
    PFNFREESTEP pfnFree;
};

// Adapts a loader that needs only the archive to the common step signature. The function is a
// template argument, so each use becomes a plain function that fits in the table, with the two
// flags ignored.
template <void (*FN)(void*)> void sArchiveOnly(void* pArchive, int, int)
{
    FN(pArchive);
}

// The same adaptation for functions without parameters, such as the row and link check; the
// archive is ignored too.
template <void (*FN)()> void sNoArguments(void*, int, int)
{
    FN();
}

// The level-type tile files are loaded only with the load-map-files flag.
void sLoadLevelTypeTiles(void*, int bLoadMaps, int)
{
    // With the flag at 0 the step does nothing, yet free-all still runs the free step for the tile
    // files, which must cope with none being loaded.
    if (bLoadMaps)
    {
        DataTablesLoadLevelTypeTiles();
    }
}

void sLoadLevelPresets(void* pArchive, int bLoadMaps, int)
{
    // Unlike the tile files, the presets load in either case, and the flag is passed on to their
    // loader.
    DataTablesLoadLevelPresets(pArchive, bLoadMaps);
}

// A free step whose function answers a value nobody reads.
template <int32_t (*FN)()> void sNoResult()
{
    FN();
}

// Code lists come first because compiling reads them: the skills step, for example, resolves
// formula references through the skillcalc link. Tile subs take all three arguments and so need no
// adapter. Dropping the sounds has to stay behind every step that still looks a sound up.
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
    // The tables the generator and the games read together are loaded: the
    // rows the code names and the links between them are checked here,
    // before any game follows them.
    {"rows and links", &sNoArguments<DataTablesCheckRowsAndLinks>},
    {"inventory", &sArchiveOnly<DataTablesLoadInventory>},
    {"expfield.ka", &sArchiveOnly<DataTablesLoadExpField>},
    {"belts", &sArchiveOnly<DataTablesLoadBelts>},
    {"monitempercent", &sArchiveOnly<DataTablesLoadMonItemPercent>},
    {"CommonNullFunction", &sNoArguments<CommonNullFunction>},
    {"cubemain", &sArchiveOnly<DataTablesLoadCubeMain>},
    {"difficultylevels", &sArchiveOnly<DataTablesLoadDifficultyLevels>},
    {"drop sounds", &sNoArguments<DataTablesFreeSounds>},
    // Built once here, before any game thread reads it.
    {"appearance tokens", &sNoArguments<INVENTORYBuildAppearanceTokens>},
};

// This order is its own and not the load order reversed. The code lists go first, so no later free
// function may rely on them. All steps run whatever was loaded, so each must accept a table that
// never was; after a full load the sounds are freed here for a second time.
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
    // Load-all drops the sounds near its end: a load refused before that
    // leaves them to free-all.
    {"sounds", &DataTablesFreeSounds},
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
    {"monitempercent", &DataTablesFreeMonItemPercent},
    {"arena", &DataTablesFreeArena},
    {"cubemain", &DataTablesFreeCubeMain},
    {"chartemplate", &DataTablesFreeCharTemplates},
    {"CommonNullFunction", &CommonNullFunction},
    {"difficultylevels", &DataTablesFreeDifficultyLevels},
    {"appearance tokens", &INVENTORYClearAppearanceTokens},
};

// One step that a single table's reload runs again, with its free.
struct SRELOADSTEP
{
    // Takes only the archive, so loaders that also need the map or tile flags, such as those for
    // lvlprest and lvlsub, do not fit here as they are.
    void (*pfnLoad)(void* pArchive);
    PFNFREESTEP pfnFree;
};

// These steps are constants at namespace scope so that the constexpr reload table can hold their
// addresses, and tables that share a step point to the same one.
constexpr SRELOADSTEP sgcItemStatCostStep{&DataTablesLoadItemStatCost, &DataTablesFreeItemStatCost};
constexpr SRELOADSTEP sgcItemTypesStep{&DataTablesLoadItemTypes, &DataTablesFreeItemTypes};
constexpr SRELOADSTEP sgcPropertiesStep{&DataTablesLoadProperties, &DataTablesFreeProperties};
// One loader covers skills and skilldesc, so asking for either table reloads both.
constexpr SRELOADSTEP sgcSkillsStep{&DataTablesLoadSkills, &DataTablesFreeSkills};
// Covers weapons, armor and misc together; none of the three can be reloaded alone.
constexpr SRELOADSTEP sgcItemsStep{&DataTablesLoadItems, &DataTablesFreeItems};
constexpr SRELOADSTEP sgcMagicAffixesStep{&DataTablesLoadMagicAffixes, &DataTablesFreeMagicAffixes};
constexpr SRELOADSTEP sgcRareAffixesStep{&DataTablesLoadRareAffixes, &DataTablesFreeRareAffixes};
constexpr SRELOADSTEP sgcUniqueItemsStep{&DataTablesLoadUniqueItems, &DataTablesFreeUniqueItems};
constexpr SRELOADSTEP sgcSetsStep{&DataTablesLoadSets, &DataTablesFreeSets};
constexpr SRELOADSTEP sgcGemsStep{&DataTablesLoadGems, &DataTablesFreeGems};
constexpr SRELOADSTEP sgcBooksStep{&DataTablesLoadBooks, &DataTablesFreeBooks};
constexpr SRELOADSTEP sgcQualityItemsStep{&DataTablesLoadQualityItems, &DataTablesFreeQualityItems};
constexpr SRELOADSTEP sgcLowQualityItemsStep{&DataTablesLoadLowQualityItems, &DataTablesFreeLowQualityItems};
constexpr SRELOADSTEP sgcRuneWordsStep{&DataTablesLoadRuneWords, &DataTablesFreeRuneWords};
constexpr SRELOADSTEP sgcGambleStep{&DataTablesLoadGamble, &DataTablesFreeGamble};

// The longest chain is items, gems, gamble. A table that needs a fourth step will not compile
// until this is raised.
constexpr size_t sgcMostReloadSteps = 3;

// The steps that load a table, in load order: its own step, then every later
// step that reads its rows while loading or writes into them. The gems mark
// their base item rows and gamble takes the base items' levels, so a base
// item table and the gems reload the three together; a step that only holds
// another table's row numbers needs nothing when that table changes.
struct SRELOADTABLE
{
    const char* szTable;
    // Filled from the front in load order; slots not given are null and are skipped by the reload.
    const SRELOADSTEP* aptSteps[sgcMostReloadSteps];
};

// Only the tables named here can be reloaded singly; for others, such as "missiles" or "levels",
// the reload answers 0 and changes nothing. If a loader starts to read another table's rows, its
// step has to be added to that table's entry, after the step it depends on.
constexpr SRELOADTABLE sgcReloadTables[] = {
    {"itemstatcost", {&sgcItemStatCostStep}},
    {"itemtypes", {&sgcItemTypesStep}},
    {"properties", {&sgcPropertiesStep}},
    {"skills", {&sgcSkillsStep}},
    {"skilldesc", {&sgcSkillsStep}},
    {"weapons", {&sgcItemsStep, &sgcGemsStep, &sgcGambleStep}},
    {"armor", {&sgcItemsStep, &sgcGemsStep, &sgcGambleStep}},
    {"misc", {&sgcItemsStep, &sgcGemsStep, &sgcGambleStep}},
    {"gems", {&sgcItemsStep, &sgcGemsStep, &sgcGambleStep}},
    {"gamble", {&sgcGambleStep}},
    {"magicsuffix", {&sgcMagicAffixesStep}},
    {"magicprefix", {&sgcMagicAffixesStep}},
    {"automagic", {&sgcMagicAffixesStep}},
    {"rareprefix", {&sgcRareAffixesStep}},
    {"raresuffix", {&sgcRareAffixesStep}},
    {"uniqueitems", {&sgcUniqueItemsStep}},
    {"sets", {&sgcSetsStep}},
    {"setitems", {&sgcSetsStep}},
    {"books", {&sgcBooksStep}},
    {"qualityitems", {&sgcQualityItemsStep}},
    {"lowqualityitems", {&sgcLowQualityItemsStep}},
    {"runes", {&sgcRuneWordsStep}},
};

} // namespace

void DataTablesLoadAll(void* pArchive, int bLoadMaps, int bTileSubs)
{
    // A null last step never matches, so the whole sequence runs.
    DataTablesLoadFirstSteps(pArchive, bLoadMaps, bTileSubs, nullptr);
}

// Runs the sequence up to and including the named step: "itemtypes" loads the code lists and the
// item types, then stops. A name that matches no step stops nothing and gives a full load.
void DataTablesLoadFirstSteps(void* pArchive, int bLoadMaps, int bTileSubs, const char* szLastStep)
{
    for (const SLOADSTEP& tStep : sgcLoadSteps)
    {
        if (tStep.pfnLoad != nullptr)
        {
            tStep.pfnLoad(pArchive, bLoadMaps, bTileSubs);
        }
        // Tested after the load, so the named step itself has already run when the loop ends.
        if (szLastStep != nullptr && std::strcmp(tStep.szName, szLastStep) == 0)
        {
            return;
        }
    }
}

// Runs every free step in table order and then resets the shared record. No reader may still hold
// a row or a link, since the steps release them while this runs.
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
    // The reset also clears fields that a free step left set. The compile flag is saved around it
    // because it is a mode and not table data; without that, the next load would always run in
    // normal mode.
    sgtDataTables = SDATATABLES{};
    sgtDataTables.bCompileTxt = bCompileTxt;
}

// Frees and reloads one table along with the steps that depend on it. Rows are loaded anew, so row
// pointers taken before the call must not be used after it. The name is matched without regard to
// case.
int DataTablesReloadTable(void* pArchive, const char* szTable)
{
    for (const SRELOADTABLE& tTable : sgcReloadTables)
    {
        // A null name skips every entry, so the function falls through to 0 without touching a
        // table.
        if (szTable == nullptr || strcasecmp(tTable.szTable, szTable) != 0)
        {
            continue;
        }
        // Frees go backwards so that dependent tables are released before the rows they were built
        // from. The test comes before the decrement, so the body sees 2, 1, 0 and the unsigned
        // counter never wraps inside it. For "armor" that means gamble, gems, items.
        for (size_t nStep = sgcMostReloadSteps; nStep-- > 0;)
        {
            if (tTable.aptSteps[nStep] != nullptr)
            {
                tTable.aptSteps[nStep]->pfnFree();
            }
        }
        // Loads go forwards, for "armor" items, gems, gamble, because the gems mark the new item
        // rows and gamble reads their levels.
        for (const SRELOADSTEP* ptStep : tTable.aptSteps)
        {
            if (ptStep != nullptr)
            {
                ptStep->pfnLoad(pArchive);
            }
        }
        // Says that the name was found and its steps ran; the loaders return nothing, so it tells
        // nothing about the data.
        return 1;
    }
    return 0;
}

// Returns how many steps lack a function, even beyond nMax: with three such steps and nMax 2, two
// names are stored and 3 is returned. A null array just counts. The names point at the step
// tables' own strings, so the caller must not free them.
int DataTablesGetEmptySteps(const char** ppszNames, int nMax)
{
    int nCount = 0;
    const auto sAdd = [&](const char* szName)
    {
        if (ppszNames != nullptr && nCount < nMax)
        {
            ppszNames[nCount] = szName;
        }
        ++nCount;
    };
    for (const SLOADSTEP& tStep : sgcLoadSteps)
    {
        if (tStep.pfnLoad == nullptr)
        {
            sAdd(tStep.szName);
        }
    }
    // Free steps follow the load steps in the result, so a name used in both tables, such as
    // "charstats", could appear twice.
    for (const SFREESTEP& tStep : sgcFreeSteps)
    {
        if (tStep.pfnFree == nullptr)
        {
            sAdd(tStep.szName);
        }
    }
    return nCount;
}

int DataTablesTransformStub(int, int)
{
    PaluAssertWarn("0", "DATATBLS\\TransformTbls", __LINE__);
    return 0;
}
