// The skills and skill descriptions tables. One loader reads both, keeps
// their formula code files and derives the lists that the skill rules read:
// the skills of each character class, the skills with a passive state and
// the skills of each pet type (stored in the pettype rows).
#include "KaCommon/DATATBLS/Skills.h"

#include <algorithm>

#include "KaCommon/DATATBLS/States.h"

namespace
{

// Width of one element of the uint32_t dwFlags array in a skills row. DataTablesTestSkillFlag
// divides by it to find the word and takes the remainder for the bit, so it has to change together
// with the element type.
constexpr int BITS_PER_WORD = 32;

// Link tables that exist only while "skills" is translated: the range codes,
// the monster keys (for "summon") and the skill description keys.
HPALULINK sghRangeLink = nullptr;
// Filled from the "Id" column of monstats by DataTablesLoadKeyList, so "summon" can be turned into
// a row index without relying on the monstats table itself being loaded at that point.
HPALULINK sghMonsterLink = nullptr;
// Kept apart from hSkillDescStatsLink in the shared tables, because that one belongs to the
// skilldesc load, which runs after the skills rows have already needed these keys.
HPALULINK sghSkillDescLink = nullptr;

// The "range" codes in index order.
constexpr const char* sgcszRangeCodes[] = {"none", "h2h ", "rng ", "both", "loc "};

// The flag columns of the skills table, in column order.
const SFLAGCOLUMN sgcSkillFlagColumns[] = {
    {"decquant", SKILLFLAG_DECQUANT},
    {"lob", SKILLFLAG_LOB},
    {"progressive", SKILLFLAG_PROGRESSIVE},
    {"finishing", SKILLFLAG_FINISHING},
    {"passive", SKILLFLAG_PASSIVE},
    {"aura", SKILLFLAG_AURA},
    {"periodic", SKILLFLAG_PERIODIC},
    {"prgstack", SKILLFLAG_PRGSTACK},
    {"InTown", SKILLFLAG_INTOWN},
    {"Kick", SKILLFLAG_KICK},
    {"InGame", SKILLFLAG_INGAME},
    {"repeat", SKILLFLAG_REPEAT},
    {"stsuccessonly", SKILLFLAG_STSUCCESSONLY},
    {"stsounddelay", SKILLFLAG_STSOUNDDELAY},
    {"weaponsnd", SKILLFLAG_WEAPONSND},
    {"immediate", SKILLFLAG_IMMEDIATE},
    {"noammo", SKILLFLAG_NOAMMO},
    {"enhanceable", SKILLFLAG_ENHANCEABLE},
    {"durability", SKILLFLAG_DURABILITY},
    {"UseAttackRate", SKILLFLAG_USEATTACKRATE},
    {"TargetableOnly", SKILLFLAG_TARGETABLEONLY},
    {"SearchEnemyXY", SKILLFLAG_SEARCHENEMYXY},
    {"SearchEnemyNear", SKILLFLAG_SEARCHENEMYNEAR},
    {"SearchOpenXY", SKILLFLAG_SEARCHOPENXY},
    {"TargetCorpse", SKILLFLAG_TARGETCORPSE},
    {"TargetPet", SKILLFLAG_TARGETPET},
    {"TargetAlly", SKILLFLAG_TARGETALLY},
    {"TargetItem", SKILLFLAG_TARGETITEM},
    {"AttackNoMana", SKILLFLAG_ATTACKNOMANA},
    {"ItemTgtDo", SKILLFLAG_ITEMTGTDO},
    {"leftskill", SKILLFLAG_LEFTSKILL},
    {"interrupt", SKILLFLAG_INTERRUPT},
    {"TgtPlaceCheck", SKILLFLAG_TGTPLACECHECK},
    {"ItemCheckStart", SKILLFLAG_ITEMCHECKSTART},
    {"ItemCltCheckStart", SKILLFLAG_ITEMCLTCHECKSTART},
    {"general", SKILLFLAG_GENERAL},
    {"scroll", SKILLFLAG_SCROLL},
    {"usemanaondo", SKILLFLAG_USEMANAONDO},
    {"warp", SKILLFLAG_WARP},
};

// Describes how the columns of "skills" map to the fields of SSKILLSTATS and hands that list to
// DataTablesLoadRows. The lookup columns resolve against link tables owned by other tables (item
// types, missiles, overlays, states, events, sounds, pet types and so on), so when text is
// translated those have to be filled first; a cell that matches nothing ends up as -1.
void sLoadSkillStats(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    // The formula handler passed here decides which code buffer the formula positions refer to.
    // Skills and skilldesc each have their own, so exchanging the two would leave fields pointing
    // into the wrong buffer.
    SCOLUMNLIST<SSKILLSTATS> tColumns(&sDataTablesSkillsFormula);
    // The "skill" column is the key that fills hSkillStatsLink, and "sumskill" and "reqskill"
    // further down look up names in that same table, so skills refer to each other by row index.
    // The number in a field type matches the width of the member it writes, for example
    // CODE_LOOKUP8 for the int8_t nCharClass and CODE_LOOKUP16 for the int16_t entries of nITypeA.
    // Numbered columns pass no count; the member's array type carries it, so the three entries of
    // nITypeA stand for "itypea1" to "itypea3".
    tColumns.Link("skill", FIELDTYPE_NAME_KEY16, &SSKILLSTATS::wSkillId, &tTables.hSkillStatsLink)
        .Flags(sgcSkillFlagColumns, &SSKILLSTATS::dwFlags)
        .Link("charclass", FIELDTYPE_CODE_LOOKUP8, &SSKILLSTATS::nCharClass, &tTables.hPlayerClassLink)
        .Link("anim", FIELDTYPE_CODE_LOOKUP8, &SSKILLSTATS::nAnim, &tTables.hPlrModeLink)
        .Link("monanim", FIELDTYPE_CODE_LOOKUP8, &SSKILLSTATS::nMonAnim, &tTables.hMonModeLink)
        .Link("seqtrans", FIELDTYPE_CODE_LOOKUP8, &SSKILLSTATS::nSeqTrans, &tTables.hPlrModeLink)
        .Add("seqnum", FIELDTYPE_INT8, &SSKILLSTATS::nSeqNum)
        .Link("range", FIELDTYPE_CODE_LOOKUP8, &SSKILLSTATS::nRange, &sghRangeLink)
        .Add("SelectProc", FIELDTYPE_INT8, &SSKILLSTATS::nSelectProc)
        .Add("seqinput", FIELDTYPE_INT8, &SSKILLSTATS::nSeqInput)
        .NumberedLink("itypea%d", FIELDTYPE_CODE_LOOKUP16, &SSKILLSTATS::nITypeA, &tTables.hItemTypeStatsLink)
        .NumberedLink("itypeb%d", FIELDTYPE_CODE_LOOKUP16, &SSKILLSTATS::nITypeB, &tTables.hItemTypeStatsLink)
        .NumberedLink("etypea%d", FIELDTYPE_CODE_LOOKUP16, &SSKILLSTATS::nETypeA, &tTables.hItemTypeStatsLink)
        .NumberedLink("etypeb%d", FIELDTYPE_CODE_LOOKUP16, &SSKILLSTATS::nETypeB, &tTables.hItemTypeStatsLink)
        .Add("srvstfunc", FIELDTYPE_INT16, &SSKILLSTATS::nSrvStFunc)
        .Add("srvdofunc", FIELDTYPE_INT16, &SSKILLSTATS::nSrvDoFunc)
        .Numbered("srvprgfunc%d", FIELDTYPE_INT16, &SSKILLSTATS::nSrvPrgFunc)
        .NumberedFormula("prgcalc%d", &SSKILLSTATS::nPrgCalc)
        .Add("prgdam", FIELDTYPE_INT8, &SSKILLSTATS::nPrgDam)
        .Link("srvmissile", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nSrvMissile, &tTables.hMissileStatsLink)
        .Link("srvmissilea", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nSrvMissileA, &tTables.hMissileStatsLink)
        .Link("srvmissileb", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nSrvMissileB, &tTables.hMissileStatsLink)
        .Link("srvmissilec", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nSrvMissileC, &tTables.hMissileStatsLink)
        .Link("srvoverlay", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nSrvOverlay, &tTables.hOverlayStatsLink)
        .Add("aurafilter", FIELDTYPE_INT32, &SSKILLSTATS::nAuraFilter)
        .NumberedLink("aurastat%d", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nAuraStat, &tTables.hStatsDescLink)
        .Formula("auralencalc", &SSKILLSTATS::nAuraLenCalc)
        .Formula("aurarangecalc", &SSKILLSTATS::nAuraRangeCalc)
        .NumberedFormula("aurastatcalc%d", &SSKILLSTATS::nAuraStatCalc)
        .Link("aurastate", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nAuraState, &tTables.hStateStatsLink)
        .Link("auratargetstate", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nAuraTargetState,
              &tTables.hStateStatsLink)
        .NumberedLink("auraevent%d", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nAuraEvent, &tTables.hEventsLink)
        .Numbered("auraeventfunc%d", FIELDTYPE_INT16, &SSKILLSTATS::nAuraEventFunc)
        .Link("auratgtevent", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nAuraTgtEvent, &tTables.hEventsLink)
        .Add("auratgteventfunc", FIELDTYPE_INT16, &SSKILLSTATS::nAuraTgtEventFunc)
        .Link("passivestate", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nPassiveState, &tTables.hStateStatsLink)
        .Link("passiveitype", FIELDTYPE_CODE_LOOKUP16, &SSKILLSTATS::nPassiveIType,
              &tTables.hItemTypeStatsLink)
        .NumberedLink("passivestat%d", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nPassiveStat,
                      &tTables.hStatsDescLink)
        .NumberedFormula("passivecalc%d", &SSKILLSTATS::nPassiveCalc)
        .Link("passiveevent", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nPassiveEvent, &tTables.hEventsLink)
        .Add("passiveeventfunc", FIELDTYPE_INT16, &SSKILLSTATS::nPassiveEventFunc)
        .Link("summon", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nSummon, &sghMonsterLink)
        .Link("pettype", FIELDTYPE_NAME_LOOKUP8, &SSKILLSTATS::nPetType, &tTables.hPetTypeStatsLink)
        .Link("summode", FIELDTYPE_CODE_LOOKUP8, &SSKILLSTATS::nSumMode, &tTables.hMonModeLink)
        .Formula("petmax", &SSKILLSTATS::nPetMax)
        .NumberedLink("sumskill%d", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nSumSkill,
                      &tTables.hSkillStatsLink)
        .NumberedFormula("sumsk%dcalc", &SSKILLSTATS::nSumSkCalc)
        .Add("sumumod", FIELDTYPE_INT16, &SSKILLSTATS::nSumUMod)
        .Link("sumoverlay", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nSumOverlay, &tTables.hOverlayStatsLink)
        .Link("cltmissile", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nCltMissile, &tTables.hMissileStatsLink)
        .Link("cltmissilea", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nCltMissileA, &tTables.hMissileStatsLink)
        .Link("cltmissileb", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nCltMissileB, &tTables.hMissileStatsLink)
        .Link("cltmissilec", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nCltMissileC, &tTables.hMissileStatsLink)
        .Link("cltmissiled", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nCltMissileD, &tTables.hMissileStatsLink)
        .Add("cltstfunc", FIELDTYPE_INT16, &SSKILLSTATS::nCltStFunc)
        .Add("cltdofunc", FIELDTYPE_INT16, &SSKILLSTATS::nCltDoFunc)
        .Numbered("cltprgfunc%d", FIELDTYPE_INT16, &SSKILLSTATS::nCltPrgFunc)
        .Link("stsound", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nStSound, &tTables.hSoundsLink)
        .Link("stsoundclass", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nStSoundClass, &tTables.hSoundsLink)
        .Link("dosound", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nDoSound, &tTables.hSoundsLink)
        .Link("dosound a", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nDoSoundA, &tTables.hSoundsLink)
        .Link("dosound b", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nDoSoundB, &tTables.hSoundsLink)
        .Link("castoverlay", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nCastOverlay, &tTables.hOverlayStatsLink)
        .Link("tgtoverlay", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nTgtOverlay, &tTables.hOverlayStatsLink)
        .Link("tgtsound", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nTgtSound, &tTables.hSoundsLink)
        .Link("prgoverlay", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nPrgOverlay, &tTables.hOverlayStatsLink)
        .Link("prgsound", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nPrgSound, &tTables.hSoundsLink)
        .Link("cltoverlaya", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nCltOverlayA, &tTables.hOverlayStatsLink)
        .Link("cltoverlayb", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nCltOverlayB, &tTables.hOverlayStatsLink)
        .NumberedFormula("cltcalc%d", &SSKILLSTATS::nCltCalc)
        .Add("ItemTarget", FIELDTYPE_INT8, &SSKILLSTATS::nItemTarget)
        .Link("ItemCastSound", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nItemCastSound, &tTables.hSoundsLink)
        .Link("ItemCastOverlay", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nItemCastOverlay,
              &tTables.hOverlayStatsLink)
        .Formula("perdelay", &SSKILLSTATS::nPerDelay)
        .Add("maxlvl", FIELDTYPE_INT16, &SSKILLSTATS::nMaxLvl)
        .Add("ResultFlags", FIELDTYPE_INT16, &SSKILLSTATS::nResultFlags)
        .Add("HitFlags", FIELDTYPE_BITS32, &SSKILLSTATS::dwHitFlags)
        .Add("HitClass", FIELDTYPE_BITS32, &SSKILLSTATS::dwHitClass)
        .NumberedFormula("calc%d", &SSKILLSTATS::nCalc)
        .Numbered("Param%d", FIELDTYPE_INT32, &SSKILLSTATS::nParam)
        .Add("weapsel", FIELDTYPE_INT8, &SSKILLSTATS::nWeapSel)
        .Add("ItemEffect", FIELDTYPE_INT16, &SSKILLSTATS::nItemEffect)
        .Add("ItemCltEffect", FIELDTYPE_INT16, &SSKILLSTATS::nItemCltEffect)
        .Formula("skpoints", &SSKILLSTATS::nSkPoints)
        .Add("reqlevel", FIELDTYPE_INT16, &SSKILLSTATS::nReqLevel)
        .Add("reqstr", FIELDTYPE_INT16, &SSKILLSTATS::nReqStr)
        .Add("reqdex", FIELDTYPE_INT16, &SSKILLSTATS::nReqDex)
        .Add("reqint", FIELDTYPE_INT16, &SSKILLSTATS::nReqInt)
        .Add("reqvit", FIELDTYPE_INT16, &SSKILLSTATS::nReqVit)
        .NumberedLink("reqskill%d", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nReqSkill,
                      &tTables.hSkillStatsLink)
        .Add("startmana", FIELDTYPE_INT16, &SSKILLSTATS::nStartMana)
        .Add("minmana", FIELDTYPE_INT16, &SSKILLSTATS::nMinMana)
        .Add("manashift", FIELDTYPE_INT16, &SSKILLSTATS::nManaShift)
        .Add("mana", FIELDTYPE_INT16, &SSKILLSTATS::nMana)
        .Add("lvlmana", FIELDTYPE_INT16, &SSKILLSTATS::nLvlMana)
        .Add("attackrank", FIELDTYPE_INT8, &SSKILLSTATS::nAttackRank)
        .Add("lineofsight", FIELDTYPE_INT8, &SSKILLSTATS::nLineOfSight)
        .Formula("delay", &SSKILLSTATS::nDelay)
        .Link("skilldesc", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nSkillDesc, &sghSkillDescLink)
        .Add("ToHit", FIELDTYPE_INT32, &SSKILLSTATS::nToHit)
        .Add("LevToHit", FIELDTYPE_INT32, &SSKILLSTATS::nLevToHit)
        .Formula("ToHitCalc", &SSKILLSTATS::nToHitCalc)
        .Add("HitShift", FIELDTYPE_INT8, &SSKILLSTATS::nHitShift)
        .Add("SrcDam", FIELDTYPE_INT8, &SSKILLSTATS::nSrcDam)
        .Add("MinDam", FIELDTYPE_INT32, &SSKILLSTATS::nMinDam)
        .Add("MaxDam", FIELDTYPE_INT32, &SSKILLSTATS::nMaxDam)
        .Numbered("MinLevDam%d", FIELDTYPE_INT32, &SSKILLSTATS::nMinLevDam)
        .Numbered("MaxLevDam%d", FIELDTYPE_INT32, &SSKILLSTATS::nMaxLevDam)
        .Formula("DmgSymPerCalc", &SSKILLSTATS::nDmgSymPerCalc)
        .Link("EType", FIELDTYPE_CODE_LOOKUP8, &SSKILLSTATS::nEType, &tTables.hElemTypesLink)
        .Add("EMin", FIELDTYPE_INT32, &SSKILLSTATS::nEMin)
        .Add("EMax", FIELDTYPE_INT32, &SSKILLSTATS::nEMax)
        .Numbered("EMinLev%d", FIELDTYPE_INT32, &SSKILLSTATS::nEMinLev)
        .Numbered("EMaxLev%d", FIELDTYPE_INT32, &SSKILLSTATS::nEMaxLev)
        .Formula("EDmgSymPerCalc", &SSKILLSTATS::nEDmgSymPerCalc)
        .Add("ELen", FIELDTYPE_INT32, &SSKILLSTATS::nELen)
        .Numbered("ELevLen%d", FIELDTYPE_INT32, &SSKILLSTATS::nELevLen)
        .Formula("ELenSymPerCalc", &SSKILLSTATS::nELenSymPerCalc)
        .Add("restrict", FIELDTYPE_INT8, &SSKILLSTATS::nRestrict)
        .NumberedLink("state%d", FIELDTYPE_NAME_LOOKUP16, &SSKILLSTATS::nState, &tTables.hStateStatsLink)
        .Add("aitype", FIELDTYPE_INT8, &SSKILLSTATS::nAiType)
        .Add("aibonus", FIELDTYPE_INT16, &SSKILLSTATS::nAiBonus)
        .Add("cost mult", FIELDTYPE_INT32, &SSKILLSTATS::nCostMult)
        .Add("cost add", FIELDTYPE_INT32, &SSKILLSTATS::nCostAdd);
    // The limit passed is 32766, one below MAX_SKILL_ROWS, so that the message starts at 32767
    // rows. Skill numbers are stored in 16-bit fields such as nReqSkill, where -1 is reserved for
    // no skill; that is why the row count matters here.
    DataTablesLoadRows(pArchive, "skills", tColumns, tTables.ptSkillStats, tTables.nSkillStats,
                       tTables.hSkillStatsLink, MAX_SKILL_ROWS - 1,
                       "Skills table exceeded maximum number of entries.");
}

// Does the same for "skilldesc" with its own formula handler and key table. Text columns go
// through sDataTablesStringKeyToId, so a row keeps string ids and not the texts. The three line
// groups have 6, 4 and 7 entries, and the line, text and formula arrays of a group share that
// size; a change to one array of a group therefore has to be made in all five of them and in the
// compiled row layout.
void sLoadSkillDescStats(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    SCOLUMNLIST<SSKILLDESCSTATS> tColumns(&sDataTablesSkillDescFormula);
    tColumns
        .Link("skilldesc", FIELDTYPE_NAME_KEY16, &SSKILLDESCSTATS::wSkillDesc, &tTables.hSkillDescStatsLink)
        .Add("skillpage", FIELDTYPE_INT8, &SSKILLDESCSTATS::nSkillPage)
        .Add("skillrow", FIELDTYPE_INT8, &SSKILLDESCSTATS::nSkillRow)
        .Add("skillcolumn", FIELDTYPE_INT8, &SSKILLDESCSTATS::nSkillColumn)
        .Add("ListRow", FIELDTYPE_INT8, &SSKILLDESCSTATS::nListRow)
        .Add("ListPool", FIELDTYPE_INT8, &SSKILLDESCSTATS::nListPool)
        .Add("iconcel", FIELDTYPE_INT8, &SSKILLDESCSTATS::nIconCel)
        .Callback("str name", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wStrName, &sDataTablesStringKeyToId)
        .Callback("str short", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wStrShort, &sDataTablesStringKeyToId)
        .Callback("str long", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wStrLong, &sDataTablesStringKeyToId)
        .Callback("str alt", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wStrAlt, &sDataTablesStringKeyToId)
        .Callback("str mana", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wStrMana, &sDataTablesStringKeyToId)
        .Add("descdam", FIELDTYPE_INT16, &SSKILLDESCSTATS::nDescDam)
        .Add("descatt", FIELDTYPE_INT16, &SSKILLDESCSTATS::nDescAtt)
        .NumberedFormula("ddam calc%d", &SSKILLDESCSTATS::nDDamCalc)
        .NumberedLink("p%ddmelem", FIELDTYPE_CODE_LOOKUP8, &SSKILLDESCSTATS::nPDmElem,
                      &tTables.hElemTypesLink)
        .NumberedFormula("p%ddmmin", &SSKILLDESCSTATS::nPDmMin)
        .NumberedFormula("p%ddmmax", &SSKILLDESCSTATS::nPDmMax)
        .NumberedLink("descmissile%d", FIELDTYPE_NAME_LOOKUP16, &SSKILLDESCSTATS::nDescMissile,
                      &tTables.hMissileStatsLink)
        .Numbered("descline%d", FIELDTYPE_INT8, &SSKILLDESCSTATS::nDescLine)
        .Numbered("dsc2line%d", FIELDTYPE_INT8, &SSKILLDESCSTATS::nDsc2Line)
        .Numbered("dsc3line%d", FIELDTYPE_INT8, &SSKILLDESCSTATS::nDsc3Line)
        .NumberedCallback("desctexta%d", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wDescTextA,
                          &sDataTablesStringKeyToId)
        .NumberedCallback("dsc2texta%d", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wDsc2TextA,
                          &sDataTablesStringKeyToId)
        .NumberedCallback("dsc3texta%d", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wDsc3TextA,
                          &sDataTablesStringKeyToId)
        .NumberedCallback("desctextb%d", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wDescTextB,
                          &sDataTablesStringKeyToId)
        .NumberedCallback("dsc2textb%d", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wDsc2TextB,
                          &sDataTablesStringKeyToId)
        .NumberedCallback("dsc3textb%d", FIELDTYPE_STRING_KEY, &SSKILLDESCSTATS::wDsc3TextB,
                          &sDataTablesStringKeyToId)
        .NumberedFormula("desccalca%d", &SSKILLDESCSTATS::nDescCalcA)
        .NumberedFormula("dsc2calca%d", &SSKILLDESCSTATS::nDsc2CalcA)
        .NumberedFormula("dsc3calca%d", &SSKILLDESCSTATS::nDsc3CalcA)
        .NumberedFormula("desccalcb%d", &SSKILLDESCSTATS::nDescCalcB)
        .NumberedFormula("dsc2calcb%d", &SSKILLDESCSTATS::nDsc2CalcB)
        .NumberedFormula("dsc3calcb%d", &SSKILLDESCSTATS::nDsc3CalcB);
    // Uses the same limit as the skills table, since a skills row refers to a description through
    // the 16-bit nSkillDesc.
    DataTablesLoadRows(pArchive, "skilldesc", tColumns, tTables.ptSkillDescStats, tTables.nSkillDescStats,
                       tTables.hSkillDescStatsLink, MAX_SKILL_ROWS - 1,
                       "SkillDesc table exceeded maximum number of entries.");
}

// Guards the indexing of the per-class arrays. Both passes of sBuildClassSkillLists and the count
// accessor use this one test, so they agree on which rows belong to a class; -1 (no class) and 7
// are both rejected, 0 and 6 are accepted.
bool sIsClass(int nClass)
{
    return nClass >= 0 && nClass < NUM_CHARACTER_CLASSES;
}

// The skills of each class in table order, and the skills with a passive state.
void sBuildClassSkillLists()
{
    SDATATABLES& tTables = sgtDataTables;
    // The counters have to start at zero because the loop below increments them. They are used
    // twice: first to find the size of the longest list, then as write positions while the lists
    // are filled.
    tTables.pnClassSkillCount = DataTablesAllocZeroed<int32_t>(NUM_CHARACTER_CLASSES);
    tTables.nPassiveStateSkills = 0;
    for (int nSkill = 0; nSkill < tTables.nSkillStats; ++nSkill)
    {
        const SSKILLSTATS& tRow = tTables.ptSkillStats[nSkill];
        if (sIsClass(tRow.nCharClass))
        {
            ++tTables.pnClassSkillCount[tRow.nCharClass];
        }
        // State row 0 is a valid state, so the test is for not negative and not for non-zero. It
        // does not depend on the class test above: a skill may be in a class list and in the
        // passive list, in one of them or in neither.
        if (tRow.nPassiveState >= 0)
        {
            ++tTables.nPassiveStateSkills;
        }
    }

    // The lists share one block with a fixed stride, the length of the longest class list. With 3
    // skills for class 0, 5 for class 1 and none for the others, the stride is 5 and the block
    // holds 7 * 5 = 35 entries. If no skill has a class the stride is 0, and the second pass
    // writes nothing into the block.
    tTables.nClassSkillListSize =
        *std::max_element(tTables.pnClassSkillCount, tTables.pnClassSkillCount + NUM_CHARACTER_CLASSES);
    // Shorter lists leave zeros at the end of their part of the block. Zero is also a valid skill
    // number, so the end of a list can be told only from pnClassSkillCount, not from its contents.
    tTables.pwClassSkillList =
        DataTablesAllocZeroed<uint16_t>(NUM_CHARACTER_CLASSES * tTables.nClassSkillListSize);
    tTables.pwPassiveStateSkills = DataTablesAllocZeroed<uint16_t>(tTables.nPassiveStateSkills);
    // The second pass uses the counts as write positions, so they go back to zero here. Without
    // this, each class would start writing behind its own part, into that of the next class or
    // past the end of the block.
    std::fill(tTables.pnClassSkillCount, tTables.pnClassSkillCount + NUM_CHARACTER_CLASSES, 0);

    // Next free slot in pwPassiveStateSkills. The second pass applies the same test to the same
    // rows as the first, so this ends equal to nPassiveStateSkills and stays within the allocated
    // size.
    int nPassive = 0;
    for (int nSkill = 0; nSkill < tTables.nSkillStats; ++nSkill)
    {
        const SSKILLSTATS& tRow = tTables.ptSkillStats[nSkill];
        if (sIsClass(tRow.nCharClass))
        {
            // A reference, so the increment below updates the stored count. After the loop each
            // count is back at the value the first pass found.
            int32_t& nCount = tTables.pnClassSkillCount[tRow.nCharClass];
            // Class times stride gives the start of the class's part, and the running count gives
            // the slot in it. With a stride of 5, the third skill of class 1 goes to 1 * 5 + 2 =
            // 7. Rows are visited in ascending order, so each list is sorted by skill number.
            tTables.pwClassSkillList[tRow.nCharClass * tTables.nClassSkillListSize + nCount] =
                static_cast<uint16_t>(nSkill);
            ++nCount;
        }
        if (tRow.nPassiveState >= 0)
        {
            tTables.pwPassiveStateSkills[nPassive++] = static_cast<uint16_t>(nSkill);
        }
    }
}

// Each pet type lists the first skills that name it, in table order. The
// lists are rebuilt from empty, so a pettype file holding anything else there
// cannot make a list run past its 15 entries.
void sBuildPetTypeSkillLists()
{
    SDATATABLES& tTables = sgtDataTables;
    // With no pettype rows there is nowhere to store the lists, so the step is skipped and the
    // skills remain usable without them.
    if (tTables.ptPetTypeStats == nullptr)
    {
        return;
    }
    for (int nPetType = 0; nPetType < tTables.nPetTypeStats; ++nPetType)
    {
        SPETTYPESTATS& tPetType = tTables.ptPetTypeStats[nPetType];
        // The loop over the skills appends at nSkillCount, so every pet type has to be emptied
        // before the first skill is added. This is why clearing and filling are two separate
        // loops.
        tPetType.nSkillCount = 0;
        std::fill(std::begin(tPetType.wSkills), std::end(tPetType.wSkills), uint16_t{0});
    }
    for (int nSkill = 0; nSkill < tTables.nSkillStats; ++nSkill)
    {
        const int nPetType = tTables.ptSkillStats[nSkill].nPetType;
        // Skips skills without a pet type (-1) and also an index beyond the loaded pettype rows,
        // which could otherwise come from a skills file that does not match the pettype table.
        if (nPetType < 0 || nPetType >= tTables.nPetTypeStats)
        {
            continue;
        }
        SPETTYPESTATS& tPetType = tTables.ptPetTypeStats[nPetType];
        // When a list is full, further skills naming that pet type are left out without a message.
        // The fifteenth goes into slot 14 and raises the count to 15; a sixteenth fails this test,
        // though its own row still names the pet type.
        if (tPetType.nSkillCount < PET_TYPE_MAX_SKILLS)
        {
            tPetType.wSkills[tPetType.nSkillCount++] = static_cast<uint16_t>(nSkill);
        }
    }
}

} // namespace

// Runs in a fixed order: prepare the temporary link tables, load both tables, release the
// temporary tables, open the code files, then derive the lists from the finished skills rows. The
// temporary tables are needed only when bCompileTxt is set; otherwise they stay null and the key
// counts stay 0.
void DataTablesLoadSkills(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    SKEYLIST* ptMonsterKeys = nullptr;
    SKEYLIST* ptSkillDescKeys = nullptr;
    int nMonsterKeys = 0;
    int nSkillDescKeys = 0;
    if (tTables.bCompileTxt)
    {
        // The column list in sLoadSkillStats takes the address of this variable, so the table has
        // to be created and filled before that function loads its rows.
        sghRangeLink = PaluCreateLinkTable(__FILE__, __LINE__);
        // The codes are added in array order, so a code's position in the link table is the value
        // stored in nRange and has to agree with SKILLRANGE. For example "rng " is added third and
        // gives 2, which is SKILLRANGE_RNG. The trailing spaces are part of the four-character
        // codes.
        for (const char* szCode : sgcszRangeCodes)
        {
            PaluAddLinkCode(sghRangeLink, PaluMakeCode(szCode));
        }
        nMonsterKeys = DataTablesLoadKeyList(pArchive, "monstats", "Id", ptMonsterKeys, sghMonsterLink);
        // Reads just the key column of "skilldesc" ahead of the real load. The skills rows store
        // the index found here as a skilldesc row number, so the keys have to be in the same order
        // as the rows that sLoadSkillDescStats loads later.
        nSkillDescKeys =
            DataTablesLoadKeyList(pArchive, "skilldesc", "skilldesc", ptSkillDescKeys, sghSkillDescLink);
    }

    // Skills come first and resolve their description names through the key list above. The
    // descriptions hold no reference back to the skills table, so they can follow.
    sLoadSkillStats(pArchive);
    sLoadSkillDescStats(pArchive);

    if (tTables.bCompileTxt)
    {
        // The temporary tables have served their purpose once the rows hold plain indexes. The
        // range table has no row array and is freed directly, with its pointer cleared by hand;
        // the other two are released together with the key arrays they were built from.
        PaluFreeLinkTable(sghRangeLink);
        sghRangeLink = nullptr;
        DataTablesFreeRows(ptMonsterKeys, nMonsterKeys, sghMonsterLink);
        DataTablesFreeRows(ptSkillDescKeys, nSkillDescKeys, sghSkillDescLink);
    }

    // Formula fields in the rows are positions in these buffers, so a code file has to belong to
    // the same build as its table. A prgcalc1 of 120, for example, means position 120 in
    // pSkillsCode.
    sDataTablesOpenBin(pArchive, "skillscode", &tTables.pSkillsCode, &tTables.nSkillsCodeSize,
                       &tTables.nSkillsCodeCapacity);
    sDataTablesOpenBin(pArchive, "skilldesccode", &tTables.pSkillDescCode, &tTables.nSkillDescCodeSize,
                       &tTables.nSkillDescCodeCapacity);

    // Both builders read the loaded skills rows, so they come after the load, and they run whether
    // the rows came from text or from a compiled file. The second one writes into the pettype
    // rows, which have to be in memory already.
    sBuildClassSkillLists();
    sBuildPetTypeSkillLists();
}

// Releases what DataTablesLoadSkills set up in the shared tables. The skill lists inside the
// pettype rows belong to that table and are not touched here.
void DataTablesFreeSkills()
{
    SDATATABLES& tTables = sgtDataTables;
    DataTablesFreeBlock(tTables.pnClassSkillCount);
    DataTablesFreeBlock(tTables.pwClassSkillList);
    // DataTablesFreeBlock receives just the pointer, so the sizes that go with the lists are reset
    // separately. The code and row helpers below are passed their counts as well.
    tTables.nClassSkillListSize = 0;
    DataTablesFreeBlock(tTables.pwPassiveStateSkills);
    tTables.nPassiveStateSkills = 0;
    DataTablesFreeCode(tTables.pSkillsCode, tTables.nSkillsCodeSize, tTables.nSkillsCodeCapacity);
    DataTablesFreeCode(tTables.pSkillDescCode, tTables.nSkillDescCodeSize, tTables.nSkillDescCodeCapacity);
    DataTablesFreeRows(tTables.ptSkillStats, tTables.nSkillStats, tTables.hSkillStatsLink);
    DataTablesFreeRows(tTables.ptSkillDescStats, tTables.nSkillDescStats, tTables.hSkillDescStatsLink);
}

// The pointer leads into the table's own array, so it must not be kept or used after
// DataTablesFreeSkills.
const SSKILLSTATS* DataTablesGetSkillStats(int nSkill)
{
    return DataTablesGetRow(sgtDataTables.ptSkillStats, sgtDataTables.nSkillStats, nSkill);
}

const SSKILLDESCSTATS* DataTablesGetSkillDescStats(int nSkillDesc)
{
    return DataTablesGetRow(sgtDataTables.ptSkillDescStats, sgtDataTables.nSkillDescStats, nSkillDesc);
}

int DataTablesTestSkillFlag(int nSkill, int nFlag)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    // The flag range is checked before the word index is computed, so a negative flag or one from
    // 39 up cannot read outside the two words of dwFlags.
    if (ptRow == nullptr || nFlag < 0 || nFlag >= NUM_SKILL_FLAGS)
    {
        return 0;
    }
    // Flag 35 (SKILLFLAG_GENERAL) is bit 3 of word 1, since 35 / 32 = 1 and 35 % 32 = 3. The mask
    // reduces the result to exactly 0 or 1.
    return (ptRow->dwFlags[nFlag / BITS_PER_WORD] >> (nFlag % BITS_PER_WORD)) & 1u;
}

int DataTablesGetClassSkillCount(int nClass)
{
    // The null test covers calls made before the skills are loaded or after they are freed; the
    // class then simply has no skills.
    if (!sIsClass(nClass) || sgtDataTables.pnClassSkillCount == nullptr)
    {
        return 0;
    }
    return sgtDataTables.pnClassSkillCount[nClass];
}

int DataTablesGetClassSkill(int nClass, int nIndex)
{
    // The class needs no test of its own: for a class outside 0 to 6 the count is 0, so no index
    // passes. The count also keeps callers away from the unused zeros behind a shorter list.
    if (nIndex < 0 || nIndex >= DataTablesGetClassSkillCount(nClass) ||
        sgtDataTables.pwClassSkillList == nullptr)
    {
        return -1;
    }
    // Uses the same stride as sBuildClassSkillLists: with a list size of 30, entry 4 of class 2 is
    // at 2 * 30 + 4 = 64. The stored value is unsigned, so a found skill can never be mistaken for
    // the -1 returned above.
    return sgtDataTables.pwClassSkillList[nClass * sgtDataTables.nClassSkillListSize + nIndex];
}
