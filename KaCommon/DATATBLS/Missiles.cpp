// The missiles table, its velocity accessor and the compile callbacks of its
// formula columns.
#include "KaCommon/DATATBLS/Missiles.h"

#include <array>

#include "KaCommon/DATATBLS/ItemProperty.h"

#include "Platform/Tessel/Tessel.h"

namespace
{

// Upper limit of characters compared when a formula word is matched against a function name.
constexpr int FORMULA_NAME_CHARS = 32;
constexpr int MISSFUNC_ARGS = 2;
// The per-level velocity column is counted in eighths: a VelLev of 8 adds one whole unit of
// velocity per level.
constexpr int VELOCITY_LEVELS_PER_STEP = 8;

// The index of a name is the function number that sMissilesFormulaFunction returns and that the
// reference callback compares with MISSFUNC_SKILL and MISSFUNC_MISS, so the order must follow
// those constants. If NUM_MISSFUNCS grows without a new name here, the array ends in a null
// pointer that the name search would pass on.
constexpr std::array<const char*, NUM_MISSFUNCS> sgcszMissileFunctions = {"min", "max", "rand", "skill",
                                                                          "miss"};

// The behaviour flag columns, in their place of the column order.
const SFLAGCOLUMN sgcMissileFlagColumns[] = {
    {"LastCollide", 0},  {"Explosion", 1},    {"Pierce", 2},     {"CanSlow", 3},  {"CanDestroy", 4},
    {"NoMultiShot", 12}, {"NoUniqueMod", 13}, {"ClientSend", 5}, {"GetHit", 6},   {"SoftHit", 7},
    {"ApplyMastery", 8}, {"ReturnFire", 9},   {"Town", 10},      {"SrcTown", 11},
};
// These two flags stand apart from the table above because their columns come later in the column
// order. The table uses bits 0 to 13, so 14 and 15 complete the low 16 bits of dwFlags without a
// clash.
constexpr int MISSILEFLAGBIT_HALF2HSRC = 14;
constexpr int MISSILEFLAGBIT_MISSILESKILL = 15;

// Brings each collide type above the maximum down to it, so that later users of the rows find no
// larger value. It reads the loaded rows and must therefore run after them.
void sClampCollideTypes(const SFIELDDESC* ptFields)
{
    // The field's offset tells the range report which of the described columns is meant.
    const int32_t nOffset = DataTablesFieldOffset(&SMISSILESTATS::nCollideType);
    for (int nRow = 0; nRow < sgtDataTables.nMissileStats; ++nRow)
    {
        SMISSILESTATS& tRow = sgtDataTables.ptMissileStats[nRow];
        if (tRow.nCollideType > MISSILE_MAX_COLLIDE_TYPE)
        {
            // The report comes before the change, while the row still holds the value that was
            // read. Loading then goes on with the corrected row.
            DataTablesReportRangeError(nRow, "missiles", ptFields, nOffset, 0, MISSILE_MAX_COLLIDE_TYPE);
            tRow.nCollideType = MISSILE_MAX_COLLIDE_TYPE;
        }
    }
}

} // namespace

void DataTablesLoadMissiles(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    // The columns receive the address of this link, not its present value. The same link serves as
    // the key of the table and as the target of its references, since a missile can name other
    // missiles as its explosion or sub-missiles.
    HPALULINK* phMissiles = &tTables.hMissileStatsLink;
    HPALULINK* phSounds = &tTables.hSoundsLink;
    constexpr FIELDTYPE LOOKUP = FIELDTYPE_NAME_LOOKUP16;

    // The callback given here handles the cells of the Formula columns: it compiles their text
    // into the shared missile code buffer instead of reading a plain number.
    SCOLUMNLIST<SMISSILESTATS> tColumns(&sMissilesFormulaColumn);
    // The Missile column gives each row its name in the missile link, by which the
    // ExplosionMissile and sub-missile columns refer to rows. Sounds, overlays, skill codes and
    // element types come from links of other tables. Flags and the two later Flag entries all set
    // bits of the one field dwFlags, so a new flag needs a bit that none of them uses.
    tColumns.Link("Missile", FIELDTYPE_NAME_KEY16, &SMISSILESTATS::wMissile, phMissiles)
        .Flags(sgcMissileFlagColumns, &SMISSILESTATS::dwFlags)
        .Add("pCltDoFunc", FIELDTYPE_INT16, &SMISSILESTATS::nCltDoFunc)
        .Add("pCltHitFunc", FIELDTYPE_INT16, &SMISSILESTATS::nCltHitFunc)
        .Add("pSrvDoFunc", FIELDTYPE_INT16, &SMISSILESTATS::nSrvDoFunc)
        .Add("pSrvHitFunc", FIELDTYPE_INT16, &SMISSILESTATS::nSrvHitFunc)
        .Add("pSrvDmgFunc", FIELDTYPE_INT16, &SMISSILESTATS::nSrvDmgFunc)
        .Numbered("Param%d", FIELDTYPE_INT32, &SMISSILESTATS::nParam)
        .Formula("SrvCalc1", &SMISSILESTATS::nSrvCalc1)
        .Numbered("CltParam%d", FIELDTYPE_INT32, &SMISSILESTATS::nCltParam)
        .Formula("CltCalc1", &SMISSILESTATS::nCltCalc1)
        .Numbered("sHitPar%d", FIELDTYPE_INT32, &SMISSILESTATS::nSHitPar)
        .Formula("SHitCalc1", &SMISSILESTATS::nSHitCalc1)
        .Numbered("cHitPar%d", FIELDTYPE_INT32, &SMISSILESTATS::nCHitPar)
        .Formula("CHitCalc1", &SMISSILESTATS::nCHitCalc1)
        .Numbered("dParam%d", FIELDTYPE_INT32, &SMISSILESTATS::nDParam)
        .Formula("DmgCalc1", &SMISSILESTATS::nDmgCalc1)
        .Link("TravelSound", LOOKUP, &SMISSILESTATS::nTravelSound, phSounds)
        .Link("HitSound", LOOKUP, &SMISSILESTATS::nHitSound, phSounds)
        .Link("ProgSound", LOOKUP, &SMISSILESTATS::nProgSound, phSounds)
        .Link("ProgOverlay", LOOKUP, &SMISSILESTATS::nProgOverlay, &tTables.hOverlayStatsLink)
        .Link("ExplosionMissile", LOOKUP, &SMISSILESTATS::nExplosionMissile, phMissiles)
        .NumberedLink("SubMissile%d", LOOKUP, &SMISSILESTATS::nSubMissile, phMissiles)
        .NumberedLink("HitSubMissile%d", LOOKUP, &SMISSILESTATS::nHitSubMissile, phMissiles)
        .NumberedLink("CltSubMissile%d", LOOKUP, &SMISSILESTATS::nCltSubMissile, phMissiles)
        .NumberedLink("CltHitSubMissile%d", LOOKUP, &SMISSILESTATS::nCltHitSubMissile, phMissiles)
        .Add("ResultFlags", FIELDTYPE_INT16, &SMISSILESTATS::nResultFlags)
        .Add("HitFlags", FIELDTYPE_BITS32, &SMISSILESTATS::dwHitFlags)
        .Add("HitClass", FIELDTYPE_INT8, &SMISSILESTATS::nHitClass)
        .Add("Range", FIELDTYPE_INT16, &SMISSILESTATS::nRange)
        .Add("LevRange", FIELDTYPE_INT16, &SMISSILESTATS::nLevRange)
        .Add("KnockBack", FIELDTYPE_INT8, &SMISSILESTATS::nKnockBack)
        .Add("animrate", FIELDTYPE_INT16, &SMISSILESTATS::nAnimRate)
        .Add("xoffset", FIELDTYPE_INT16, &SMISSILESTATS::nXOffset)
        .Add("yoffset", FIELDTYPE_INT16, &SMISSILESTATS::nYOffset)
        .Add("zoffset", FIELDTYPE_INT16, &SMISSILESTATS::nZOffset)
        .Flag("MissileSkill", MISSILEFLAGBIT_MISSILESKILL, &SMISSILESTATS::dwFlags)
        .Link("Skill", LOOKUP, &SMISSILESTATS::nSkill, &tTables.hSkillCodesLink)
        .Add("MinDamage", FIELDTYPE_INT32, &SMISSILESTATS::nMinDamage)
        .Numbered("MinLevDam%d", FIELDTYPE_INT32, &SMISSILESTATS::nMinLevDam)
        .Add("MaxDamage", FIELDTYPE_INT32, &SMISSILESTATS::nMaxDamage)
        .Numbered("MaxLevDam%d", FIELDTYPE_INT32, &SMISSILESTATS::nMaxLevDam)
        .Formula("DmgSymPerCalc", &SMISSILESTATS::nDmgSymPerCalc)
        .Link("EType", FIELDTYPE_CODE_LOOKUP8, &SMISSILESTATS::nEType, &tTables.hElemTypesLink)
        .Add("EMin", FIELDTYPE_INT32, &SMISSILESTATS::nEMin)
        .Numbered("MinELev%d", FIELDTYPE_INT32, &SMISSILESTATS::nMinELev)
        .Add("EMax", FIELDTYPE_INT32, &SMISSILESTATS::nEMax)
        .Numbered("MaxELev%d", FIELDTYPE_INT32, &SMISSILESTATS::nMaxELev)
        .Formula("EDmgSymPerCalc", &SMISSILESTATS::nEDmgSymPerCalc)
        .Add("ELen", FIELDTYPE_INT32, &SMISSILESTATS::nELen)
        .Numbered("ELevLen%d", FIELDTYPE_INT32, &SMISSILESTATS::nELevLen)
        .Add("CltSrcTown", FIELDTYPE_INT8, &SMISSILESTATS::nCltSrcTown)
        .Add("SrcDamage", FIELDTYPE_INT8, &SMISSILESTATS::nSrcDamage)
        .Add("SrcMissDmg", FIELDTYPE_INT8, &SMISSILESTATS::nSrcMissDmg)
        .Flag("Half2HSrc", MISSILEFLAGBIT_HALF2HSRC, &SMISSILESTATS::dwFlags)
        .Add("Vel", FIELDTYPE_INT8, &SMISSILESTATS::nVel)
        .Add("VelLev", FIELDTYPE_INT8, &SMISSILESTATS::nVelLev)
        .Add("MaxVel", FIELDTYPE_INT8, &SMISSILESTATS::nMaxVel)
        .Add("Accel", FIELDTYPE_INT16, &SMISSILESTATS::nAccel)
        .Add("Holy", FIELDTYPE_INT8, &SMISSILESTATS::nHoly)
        .Add("Light", FIELDTYPE_INT8, &SMISSILESTATS::nLight)
        .Add("Flicker", FIELDTYPE_INT8, &SMISSILESTATS::nFlicker)
        .Add("Red", FIELDTYPE_INT8, &SMISSILESTATS::nRed)
        .Add("Green", FIELDTYPE_INT8, &SMISSILESTATS::nGreen)
        .Add("Blue", FIELDTYPE_INT8, &SMISSILESTATS::nBlue)
        .Add("InitSteps", FIELDTYPE_INT8, &SMISSILESTATS::nInitSteps)
        .Add("Activate", FIELDTYPE_INT8, &SMISSILESTATS::nActivate)
        .Add("LoopAnim", FIELDTYPE_INT8, &SMISSILESTATS::nLoopAnim)
        .Text("CelFile", &SMISSILESTATS::szCelFile)
        .Add("AnimLen", FIELDTYPE_INT8, &SMISSILESTATS::nAnimLen)
        .Add("RandStart", FIELDTYPE_INT32, &SMISSILESTATS::nRandStart)
        .Add("SubLoop", FIELDTYPE_INT8, &SMISSILESTATS::nSubLoop)
        .Add("SubStart", FIELDTYPE_INT8, &SMISSILESTATS::nSubStart)
        .Add("SubStop", FIELDTYPE_INT8, &SMISSILESTATS::nSubStop)
        .Add("CollideType", FIELDTYPE_INT8, &SMISSILESTATS::nCollideType)
        .Add("CollideKill", FIELDTYPE_INT8, &SMISSILESTATS::nCollideKill)
        .Add("CollideFriend", FIELDTYPE_INT8, &SMISSILESTATS::nCollideFriend)
        .Add("Collision", FIELDTYPE_INT8, &SMISSILESTATS::nCollision)
        .Add("ClientCol", FIELDTYPE_INT8, &SMISSILESTATS::nClientCol)
        .Add("NextHit", FIELDTYPE_INT8, &SMISSILESTATS::nNextHit)
        .Add("NextDelay", FIELDTYPE_INT8, &SMISSILESTATS::nNextDelay)
        .Add("Size", FIELDTYPE_INT8, &SMISSILESTATS::nSize)
        .Add("ToHit", FIELDTYPE_INT8, &SMISSILESTATS::nToHit)
        .Add("AlwaysExplode", FIELDTYPE_INT8, &SMISSILESTATS::nAlwaysExplode)
        .Add("Trans", FIELDTYPE_INT8, &SMISSILESTATS::nTrans)
        .Add("Qty", FIELDTYPE_INT8, &SMISSILESTATS::nQty)
        .Add("SpecialSetup", FIELDTYPE_INT32, &SMISSILESTATS::nSpecialSetup)
        .Add("HitShift", FIELDTYPE_INT8, &SMISSILESTATS::nHitShift)
        .Add("NumDirections", FIELDTYPE_INT8, &SMISSILESTATS::nNumDirections)
        .Add("AnimSpeed", FIELDTYPE_INT8, &SMISSILESTATS::nAnimSpeed)
        .Add("LocalBlood", FIELDTYPE_INT8, &SMISSILESTATS::nLocalBlood)
        .Add("DamageRate", FIELDTYPE_INT32, &SMISSILESTATS::nDamageRate);

    // Besides the rows and their count, this load takes the missile link, which
    // DataTablesFreeMissiles has to hand back together with them.
    DataTablesLoadRows(pArchive, "missiles", tColumns, tTables.ptMissileStats, tTables.nMissileStats,
                       tTables.hMissileStatsLink);
    // The check runs on the finished rows, so it covers both rows translated from text and rows
    // read from a compiled file.
    sClampCollideTypes(tColumns.Get());
    // Rows read from a compiled file carry whatever bytes it held.
    for (int nRow = 0; nRow < tTables.nMissileStats; ++nRow)
    {
        // Without a terminator inside the field, a reader of the file name would run on into the
        // fields that follow it.
        DataTablesTerminateText(tTables.ptMissileStats[nRow].szCelFile);
    }
    // The buffer, size and capacity named here are the ones that sMissilesFormulaColumn hands to
    // the formula compiler. The call therefore stands after the row load, when the formula cells
    // have been dealt with.
    sDataTablesOpenBin(pArchive, "misscode", &tTables.pMissilesCode, &tTables.nMissilesCodeSize,
                       &tTables.nMissilesCodeCapacity);
}

void DataTablesFreeMissiles()
{
    SDATATABLES& tTables = sgtDataTables;
    // The formula fields of the rows belong to this code buffer, so code and rows are given up
    // together; neither is of use without the other.
    DataTablesFreeCode(tTables.pMissilesCode, tTables.nMissilesCodeSize, tTables.nMissilesCodeCapacity);
    DataTablesFreeRows(tTables.ptMissileStats, tTables.nMissileStats, tTables.hMissileStatsLink);
}

const SMISSILESTATS* DataTablesGetMissileStats(int32_t nMissile)
{
    return DataTablesGetRow(sgtDataTables.ptMissileStats, sgtDataTables.nMissileStats, nMissile);
}

// The velocity is the base value plus the level's share, with the division applied to the share
// alone and its fraction dropped. For nVel 10, nVelLev 6 and level 5 the gain is 30 / 8 = 3 and
// the result 13; at level 1 the gain is 6 / 8 = 0 and the result stays 10.
int32_t DataTablesGetMissileVelocity(int32_t nMissile, int32_t nLevel)
{
    const SMISSILESTATS* ptRow = DataTablesGetMissileStats(nMissile);
    if (ptRow == nullptr)
    {
        // A missile number without a row gives velocity 0 rather than an error, so callers need no
        // check of their own before asking.
        return 0;
    }
    // In 64 bits, so that no level overflows the product.
    const int64_t nGain = static_cast<int64_t>(ptRow->nVelLev) * nLevel / VELOCITY_LEVELS_PER_STEP;
    return static_cast<int32_t>(ptRow->nVel + nGain);
}

// Turns a word of a formula into its function number by a linear search: "rand" gives 2, and a
// word that is not in the list gives -1.
int sMissilesFormulaFunction(const char* szWord)
{
    for (size_t nFunction = 0; nFunction < sgcszMissileFunctions.size(); ++nFunction)
    {
        if (TesselCompareString(szWord, sgcszMissileFunctions[nFunction], FORMULA_NAME_CHARS) == 0)
        {
            return static_cast<int>(nFunction);
        }
    }
    return -1;
}

// Each known function takes two arguments. A number outside the list gives 0, which includes the
// -1 that sMissilesFormulaFunction returns for an unknown word.
int sMissilesFormulaArgs(int nFunction)
{
    return nFunction >= 0 && nFunction < NUM_MISSFUNCS ? MISSFUNC_ARGS : 0;
}

// Resolves a name inside a formula to a number. The number is a table row when *pbIsRow is 1 and
// otherwise the result of a calc code lookup, so a caller must read both together. The flag starts
// at 0 and is set only where a row name was found.
int sMissilesFormulaReference(const char* szReference, int* pbIsRow, int nPosition, int nFunction)
{
    *pbIsRow = 0;
    // At position 1 of skill() the name is tried as a skill first, then as a skill calc code.
    // Other positions of skill() do not enter this branch and use the missile calc codes at the
    // end.
    if (nPosition == 1 && nFunction == MISSFUNC_SKILL)
    {
        // The skills table loads after the missiles; while it is absent its
        // key list names the same rows.
        const HPALULINK hSkills = sgtDataTables.hSkillStatsLink != nullptr ? sgtDataTables.hSkillStatsLink
                                                                           : sgtDataTables.hSkillCodesLink;
        // If neither link exists the result is -1, the same as for a name not found, and the code
        // lookup below takes over.
        const int nSkill = hSkills != nullptr ? PaluFindLinkName(hSkills, szReference, 0) : -1;
        // Row 0 is a valid skill, so the test has to be for a negative number and not for zero.
        if (nSkill >= 0)
        {
            *pbIsRow = 1;
            return nSkill;
        }
        // Returning here keeps a reference at this place out of the missile calc codes, so a code
        // present in both lists takes its skill meaning.
        return PaluFindLinkCode(sgtDataTables.hSkillCalcLink, PaluMakeCode(szReference), 1);
    }
    // At position 1 of miss() a missile name wins over a calc code of the same spelling. Unlike
    // the skill branch, a name that is not found falls through to the missile calc codes below.
    if (nPosition == 1 && nFunction == MISSFUNC_MISS)
    {
        const HPALULINK hMissiles = sgtDataTables.hMissileStatsLink;
        // The formulas are compiled while this same table loads, so the link is checked for null
        // before the search.
        const int nMissile = hMissiles != nullptr ? PaluFindLinkName(hMissiles, szReference, 0) : -1;
        if (nMissile >= 0)
        {
            *pbIsRow = 1;
            return nMissile;
        }
    }
    // The common end for references in min, max and rand, for those outside position 1, and for
    // miss() names that match no row.
    return PaluFindLinkCode(sgtDataTables.hMissCalcLink, PaluMakeCode(szReference), 1);
}

// Joins the parts for one formula cell: the compiler gets the text and the row field to fill, and
// calls the three functions above to recognise a function, learn its argument count and resolve a
// reference.
void sMissilesFormulaColumn(const char* szText, void* pRow, int32_t nOffset)
{
    // Buffer, size and capacity go by address, so the compiler can update them as the code of one
    // cell after another is added. All formula columns of all missile rows share this one buffer.
    DataTablesCompileFormulaCell(szText, pRow, nOffset, &sgtDataTables.pMissilesCode,
                                 &sgtDataTables.nMissilesCodeSize, &sgtDataTables.nMissilesCodeCapacity,
                                 &sMissilesFormulaFunction, &sMissilesFormulaArgs,
                                 &sMissilesFormulaReference);
}
