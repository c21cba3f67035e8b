// The objects, object groups and shrines tables with their accessors.
#include "KaCommon/DATATBLS/Objects.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "KaCommon/DATATBLS/ItemProperty.h"

// Loads three tables of fixed level things from an archive, keeps their rows in the globals here,
// and hands out pointers into those rows. Each loader describes its columns as name, type and
// struct member, lets the shared row loader fill the pointer and count, then tidies or checks the
// rows. Objects must be loaded before object groups, because the group check looks classes up in
// the objects table. Pointers from the accessors lead straight into the tables, so they hold only
// until the matching free function runs.
SOBJECTDATATABLE sgtObjectDataTable = {};
SSHRINEDATATABLE sgtShrineDataTable = {};

namespace
{

// Kept private to this source, unlike the objects and shrines tables, so other code reaches a
// group row through DataTablesGetObjGroup.
struct SOBJECTGROUPTABLE
{
    SOBJECTGROUP* ptRows;
    int32_t nCount;
};
SOBJECTGROUPTABLE sgtObjectGroupTable = {};

// Shift that turns whole frames into 1/256 frames: 10 frames become 10 << 8 = 2560.
constexpr int FRAME_FRACTION_BITS = 8;

// The localised name, cut to what the field holds with its terminator.
void sFillObjectName(SOBJECTDATA& tRow)
{
    // Clearing the whole field first wipes bytes a compiled row brought along and leaves the zero
    // that ends the copy below, which writes at most 63 of the 64 characters. It also means a key
    // without a text gives an empty name.
    std::fill(std::begin(tRow.wszName), std::end(tRow.wszName), Unicode{0});
    if (const Unicode* pwszText = KaLangGetStringByKey(tRow.szName); pwszText != nullptr)
    {
        Unicode::strncpy(tRow.wszName, pwszText, OBJECT_NAME_SIZE - 1);
    }
}

// Must run once per load: the shift works in place, so a second pass would scale the frame counts
// by 256 again.
void sPrepareObjectRows()
{
    for (int nRow = 0; nRow < sgtObjectDataTable.nObjectCount; ++nRow)
    {
        // The name is terminated first because sFillObjectName uses it as the lookup key and would
        // otherwise read on past the field.
        SOBJECTDATA& tRow = sgtObjectDataTable.ptRows[nRow];
        // Rows read from a compiled file carry whatever bytes it held.
        DataTablesTerminateText(tRow.szName);
        DataTablesTerminateText(tRow.szToken);
        sFillObjectName(tRow);
        for (int32_t& nFrames : tRow.nFrameCnt)
        {
            // Shifting as unsigned keeps a negative count well defined: -1 becomes 0xFFFFFF00,
            // which is -256. The top eight bits are lost, so counts from 8388608 (2^23) up no
            // longer come out as their value times 256.
            nFrames = static_cast<int32_t>(static_cast<uint32_t>(nFrames) << FRAME_FRACTION_BITS);
        }
    }
}

// A well that regains charges needs the frames between two of them: a row
// with Parm2 above 0 and Parm0 not above 0 ends the process, naming the row.
void sCheckWellRows()
{
    for (int nRow = 0; nRow < sgtObjectDataTable.nObjectCount; ++nRow)
    {
        const SOBJECTDATA& tRow = sgtObjectDataTable.ptRows[nRow];
        // The subclass is a set of bits, so a row with 0x24 is a well too. Parm2 3 with Parm0 0
        // stops the load, while Parm2 0 passes whatever Parm0 holds, as such a well regains
        // nothing.
        if ((tRow.nSubClass & OBJECT_SUBCLASS_WELL) != 0 && tRow.nParm[2] > 0 && tRow.nParm[0] <= 0)
        {
            // Room for the longest case: 63 characters of fixed text, a name of up to 63 and three
            // numbers of up to 31 together make 157, plus the terminator.
            char szMessage[160];
            std::snprintf(szMessage, sizeof(szMessage),
                          "objects: well row %d '%s' has Parm2 %d but Parm0 %d (frames per charge)", nRow,
                          tRow.szName, tRow.nParm[2], tRow.nParm[0]);
            PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
        }
    }
}

// A group slot's class is an objects row (population passes over one that is
// not, placing nothing for its share): a class that names no row is logged
// naming its cell, as a name that matches no row is.
void sReportObjectGroupClasses()
{
    // Only reports: the slot keeps its class, so readers of the group must still cope with a class
    // that has no row.
    for (int nRow = 0; nRow < sgtObjectGroupTable.nCount; ++nRow)
    {
        const SOBJECTGROUP& tRow = sgtObjectGroupTable.ptRows[nRow];
        for (int nSlot = 0; nSlot < OBJECT_GROUP_SLOTS; ++nSlot)
        {
            const int32_t nClass = tRow.nID[nSlot];
            // Zero marks an unused slot and is skipped, although 0 is also a valid row index. With
            // 100 objects rows, class 99 passes, while 100 or -1 is reported.
            if (nClass != 0 && DataTablesFindObjectData(nClass) == nullptr)
            {
                char szColumn[8];
                // Rebuilds the column name the loader used, so slot 3 is reported as "ID3".
                std::snprintf(szColumn, sizeof(szColumn), "ID%d", nSlot);
                PaluReportUnmatchedCell("objgroup", nRow, szColumn, std::to_string(nClass).c_str());
            }
        }
    }
}

} // namespace

// Fills the objects table, then converts and checks it, so callers see only rows with frame counts
// already scaled.
void DataTablesLoadObjects(void* pArchive)
{
    // The order of the columns need not follow the struct, since each one names its member. A
    // numbered column given 0 starts there, as in "Mode0"; "S%d" leaves that argument out and
    // starts at "S1". The localised name has no column, because it is worked out after loading.
    SCOLUMNLIST<SOBJECTDATA> tColumns;
    tColumns.Text("Name", &SOBJECTDATA::szName)
        .Text("Token", &SOBJECTDATA::szToken)
        .Add("SpawnMax", FIELDTYPE_INT8, &SOBJECTDATA::nSpawnMax)
        .Numbered("Selectable%d", FIELDTYPE_INT8, &SOBJECTDATA::nSelectable, 0)
        .Add("TrapProb", FIELDTYPE_INT8, &SOBJECTDATA::nTrapProb)
        .Add("SizeX", FIELDTYPE_INT32, &SOBJECTDATA::nSizeX)
        .Add("SizeY", FIELDTYPE_INT32, &SOBJECTDATA::nSizeY)
        .Numbered("FrameCnt%d", FIELDTYPE_INT32, &SOBJECTDATA::nFrameCnt, 0)
        .Numbered("FrameDelta%d", FIELDTYPE_INT16, &SOBJECTDATA::nFrameDelta, 0)
        .Numbered("CycleAnim%d", FIELDTYPE_INT8, &SOBJECTDATA::nCycleAnim, 0)
        .Numbered("Lit%d", FIELDTYPE_INT8, &SOBJECTDATA::nLit, 0)
        .Numbered("BlocksLight%d", FIELDTYPE_INT8, &SOBJECTDATA::nBlocksLight, 0)
        .Numbered("HasCollision%d", FIELDTYPE_INT8, &SOBJECTDATA::nHasCollision, 0)
        .Add("IsAttackable0", FIELDTYPE_INT8, &SOBJECTDATA::nIsAttackable)
        .Numbered("Start%d", FIELDTYPE_INT8, &SOBJECTDATA::nStart, 0)
        .Numbered("OrderFlag%d", FIELDTYPE_INT8, &SOBJECTDATA::nOrderFlag, 0)
        .Add("EnvEffect", FIELDTYPE_INT8, &SOBJECTDATA::nEnvEffect)
        .Add("IsDoor", FIELDTYPE_INT8, &SOBJECTDATA::nIsDoor)
        .Add("BlocksVis", FIELDTYPE_INT8, &SOBJECTDATA::nBlocksVis)
        .Add("Orientation", FIELDTYPE_INT8, &SOBJECTDATA::nOrientation)
        .Add("Trans", FIELDTYPE_INT8, &SOBJECTDATA::nTrans)
        .Add("PreOperate", FIELDTYPE_INT8, &SOBJECTDATA::nPreOperate)
        .Numbered("Mode%d", FIELDTYPE_INT8, &SOBJECTDATA::nMode, 0)
        .Add("Xoffset", FIELDTYPE_INT32, &SOBJECTDATA::nXOffset)
        .Add("Yoffset", FIELDTYPE_INT32, &SOBJECTDATA::nYOffset)
        .Add("Draw", FIELDTYPE_INT8, &SOBJECTDATA::nDraw)
        .Add("HD", FIELDTYPE_INT8, &SOBJECTDATA::nHD)
        .Add("TR", FIELDTYPE_INT8, &SOBJECTDATA::nTR)
        .Add("LG", FIELDTYPE_INT8, &SOBJECTDATA::nLG)
        .Add("RA", FIELDTYPE_INT8, &SOBJECTDATA::nRA)
        .Add("LA", FIELDTYPE_INT8, &SOBJECTDATA::nLA)
        .Add("RH", FIELDTYPE_INT8, &SOBJECTDATA::nRH)
        .Add("LH", FIELDTYPE_INT8, &SOBJECTDATA::nLH)
        .Add("SH", FIELDTYPE_INT8, &SOBJECTDATA::nSH)
        .Numbered("S%d", FIELDTYPE_INT8, &SOBJECTDATA::nS)
        .Add("TotalPieces", FIELDTYPE_INT8, &SOBJECTDATA::nTotalPieces)
        .Add("XSpace", FIELDTYPE_INT8, &SOBJECTDATA::nXSpace)
        .Add("YSpace", FIELDTYPE_INT8, &SOBJECTDATA::nYSpace)
        .Add("Red", FIELDTYPE_INT8, &SOBJECTDATA::nRed)
        .Add("Green", FIELDTYPE_INT8, &SOBJECTDATA::nGreen)
        .Add("Blue", FIELDTYPE_INT8, &SOBJECTDATA::nBlue)
        .Add("SubClass", FIELDTYPE_INT8, &SOBJECTDATA::nSubClass)
        .Add("NameOffset", FIELDTYPE_INT32, &SOBJECTDATA::nNameOffset)
        .Add("MonsterOK", FIELDTYPE_INT8, &SOBJECTDATA::nMonsterOK)
        .Add("OperateRange", FIELDTYPE_INT8, &SOBJECTDATA::nOperateRange)
        .Add("ShrineFunction", FIELDTYPE_INT8, &SOBJECTDATA::nShrineFunction)
        .Add("Act", FIELDTYPE_INT8, &SOBJECTDATA::nAct)
        .Add("Restore", FIELDTYPE_INT8, &SOBJECTDATA::nRestore)
        .Add("RestoreVirgins", FIELDTYPE_INT8, &SOBJECTDATA::nRestoreVirgins)
        .Numbered("Parm%d", FIELDTYPE_INT32, &SOBJECTDATA::nParm, 0)
        .Add("Lockable", FIELDTYPE_INT8, &SOBJECTDATA::nLockable)
        .Add("Gore", FIELDTYPE_INT8, &SOBJECTDATA::nGore)
        .Add("Sync", FIELDTYPE_INT8, &SOBJECTDATA::nSync)
        .Add("Beta", FIELDTYPE_INT8, &SOBJECTDATA::nBeta)
        .Add("nTgtFX", FIELDTYPE_INT8, &SOBJECTDATA::nTgtFX)
        .Add("nTgtFY", FIELDTYPE_INT8, &SOBJECTDATA::nTgtFY)
        .Add("nTgtBX", FIELDTYPE_INT8, &SOBJECTDATA::nTgtBX)
        .Add("nTgtBY", FIELDTYPE_INT8, &SOBJECTDATA::nTgtBY)
        .Add("Damage", FIELDTYPE_INT8, &SOBJECTDATA::nDamage)
        .Add("CollisionSubst", FIELDTYPE_INT8, &SOBJECTDATA::nCollisionSubst)
        .Add("Left", FIELDTYPE_INT32, &SOBJECTDATA::nLeft)
        .Add("Top", FIELDTYPE_INT32, &SOBJECTDATA::nTop)
        .Add("Width", FIELDTYPE_INT32, &SOBJECTDATA::nWidth)
        .Add("Height", FIELDTYPE_INT32, &SOBJECTDATA::nHeight)
        .Add("OperateFn", FIELDTYPE_INT8, &SOBJECTDATA::nOperateFn)
        .Add("PopulateFn", FIELDTYPE_INT8, &SOBJECTDATA::nPopulateFn)
        .Add("ClientFn", FIELDTYPE_INT8, &SOBJECTDATA::nClientFn)
        .Add("InitFn", FIELDTYPE_INT8, &SOBJECTDATA::nInitFn)
        .Add("Overlay", FIELDTYPE_INT8, &SOBJECTDATA::nOverlay)
        .Add("BlockMissile", FIELDTYPE_INT8, &SOBJECTDATA::nBlockMissile)
        .Add("DrawUnder", FIELDTYPE_INT8, &SOBJECTDATA::nDrawUnder)
        .Add("OpenWarp", FIELDTYPE_INT8, &SOBJECTDATA::nOpenWarp)
        .Add("AutoMap", FIELDTYPE_INT32, &SOBJECTDATA::nAutoMap);

    DataTablesLoadRows(pArchive, "objects", tColumns, sgtObjectDataTable.ptRows,
                       sgtObjectDataTable.nObjectCount);
    // Comes before the well check, which prints the row's name and so needs it terminated.
    sPrepareObjectRows();
    sCheckWellRows();
}

// Call after DataTablesLoadObjects: against an empty objects table every nonzero class would be
// reported as unmatched.
void DataTablesLoadObjGroups(void* pArchive)
{
    SCOLUMNLIST<SOBJECTGROUP> tColumns;
    tColumns.Numbered("ID%d", FIELDTYPE_INT32, &SOBJECTGROUP::nID, 0)
        .Numbered("DENSITY%d", FIELDTYPE_INT8, &SOBJECTGROUP::nDensity, 0)
        .Numbered("PROB%d", FIELDTYPE_INT8, &SOBJECTGROUP::nProb, 0)
        .Add("SHRINES", FIELDTYPE_INT8, &SOBJECTGROUP::nShrines)
        .Add("WELLS", FIELDTYPE_INT8, &SOBJECTGROUP::nWells);
    DataTablesLoadRows(pArchive, "objgroup", tColumns, sgtObjectGroupTable.ptRows,
                       sgtObjectGroupTable.nCount);
    sReportObjectGroupClasses();
}

// Needs neither of the other two tables. Durations stay in whole frames here, without the 1/256
// scaling that the objects' frame counts get.
void DataTablesLoadShrines(void* pArchive)
{
    SCOLUMNLIST<SSHRINEDATA> tColumns;
    tColumns.Add("Code", FIELDTYPE_INT8, &SSHRINEDATA::nCode)
        .Add("Arg0", FIELDTYPE_INT32, &SSHRINEDATA::nArg0)
        .Add("Arg1", FIELDTYPE_INT32, &SSHRINEDATA::nArg1)
        .Add("Duration in frames", FIELDTYPE_INT32, &SSHRINEDATA::nDurationInFrames)
        .Add("reset time in minutes", FIELDTYPE_INT8, &SSHRINEDATA::nResetTimeInMinutes)
        .Add("rarity", FIELDTYPE_INT8, &SSHRINEDATA::nRarity)
        .Text("view name", &SSHRINEDATA::szViewName)
        .Text("niftyphrase", &SSHRINEDATA::szNiftyPhrase)
        .Add("effectclass", FIELDTYPE_INT8, &SSHRINEDATA::nEffectClass)
        .Add("LevelMin", FIELDTYPE_INT32, &SSHRINEDATA::nLevelMin);
    DataTablesLoadRows(pArchive, "shrines", tColumns, sgtShrineDataTable.ptRows,
                       sgtShrineDataTable.nShrineCount);
    // Both texts are fixed-size fields that a compiled file may have filled to the last byte, so
    // each is terminated before anyone reads it as a string.
    for (int nRow = 0; nRow < sgtShrineDataTable.nShrineCount; ++nRow)
    {
        DataTablesTerminateText(sgtShrineDataTable.ptRows[nRow].szViewName);
        DataTablesTerminateText(sgtShrineDataTable.ptRows[nRow].szNiftyPhrase);
    }
}

// The localised names lie inside the rows and go with them, so there is nothing else to release.
void DataTablesFreeObjects()
{
    DataTablesFreeRows(sgtObjectDataTable.ptRows, sgtObjectDataTable.nObjectCount);
}

void DataTablesFreeObjGroups()
{
    DataTablesFreeRows(sgtObjectGroupTable.ptRows, sgtObjectGroupTable.nCount);
}

void DataTablesFreeShrines()
{
    DataTablesFreeRows(sgtShrineDataTable.ptRows, sgtShrineDataTable.nShrineCount);
}

// For callers that already know the class is valid; DataTablesFindObjectData is the one to use for
// an index that may be out of range.
const SOBJECTDATA* DataTablesGetObjectData(int32_t nIndex)
{
    // The index is signed, so both ends need a test. With 10 rows, 10 fails here, while -1 passes
    // here and fails the next test. In an empty table no index passes both.
    if (!(nIndex < sgtObjectDataTable.nObjectCount))
    {
        PaluAssertFail("(int)nIndex < sgtObjectDataTable.nObjectCount", __FILE__, __LINE__);
    }
    if (!(nIndex >= 0))
    {
        PaluAssertFail("(int)nIndex >= 0", __FILE__, __LINE__);
    }
    return &sgtObjectDataTable.ptRows[nIndex];
}

// The group check relies on the null answer to spot classes without a row, so this must not
// assert.
const SOBJECTDATA* DataTablesFindObjectData(int32_t nIndex)
{
    return DataTablesGetRow(sgtObjectDataTable.ptRows, sgtObjectDataTable.nObjectCount, nIndex);
}

// An index outside the table is an ordinary answer here, not an error, so callers must test for
// null.
const SOBJECTGROUP* DataTablesGetObjGroup(int32_t nIndex)
{
    return DataTablesGetRow(sgtObjectGroupTable.ptRows, sgtObjectGroupTable.nCount, nIndex);
}

// Takes a row index, not the shrine's "Code" value, which is a separate field of the row.
const SSHRINEDATA* DataTablesGetShrineData(int32_t nIndex)
{
    if (!(nIndex < sgtShrineDataTable.nShrineCount))
    {
        PaluAssertFail("(int)nIndex < sgtShrineDataTable.nShrineCount", __FILE__, __LINE__);
    }
    if (!(nIndex >= 0))
    {
        PaluAssertFail("(int)nIndex >= 0", __FILE__, __LINE__);
    }
    return &sgtShrineDataTable.ptRows[nIndex];
}

// Valid indexes for DataTablesGetShrineData run from 0 to one less than this. It is 0 until the
// shrines are loaded and again once they are freed.
int32_t DataTablesGetShrineCount()
{
    return sgtShrineDataTable.nShrineCount;
}
