// The skills and skill descriptions tables. One loader reads both, keeps
// their formula code files and derives the lists that the skill rules read:
// the skills of each character class, the skills with a passive state and
// the skills of each pet type (stored in the pettype rows).
#include "KaCommon/DATATBLS/Skills.h"

#include <algorithm>
#include <cstring>

#include "KaCommon/DATATBLS/States.h"

namespace
{

constexpr int BITS_PER_WORD = 32;

// Link tables that exist only while "skills" is translated: the range codes,
// the monster keys (for "summon") and the skill description keys.
HPALULINK sghRangeLink = nullptr;
HPALULINK sghMonsterLink = nullptr;
HPALULINK sghSkillDescLink = nullptr;

// The "range" codes in index order.
constexpr const char* sgcszRangeCodes[] = {"none", "h2h ", "rng ", "both", "loc "};

// A zeroed block of at least one element, so that empty lists still exist.
template <typename T> T* sAllocZeroed(int nCount)
{
    const size_t nBytes = sizeof(T) * static_cast<size_t>(nCount > 0 ? nCount : 1);
    void* pBlock = PaluAllocMemory(nBytes, __FILE__, __LINE__);
    PALU_ASSERT(pBlock);
    std::memset(pBlock, 0, nBytes);
    return static_cast<T*>(pBlock);
}

template <typename T> void sFreeBlock(T*& pBlock)
{
    if (pBlock != nullptr)
    {
        PaluFreePoolMemory(nullptr, pBlock, __FILE__, __LINE__);
        pBlock = nullptr;
    }
}

// A one-column key list of a table: its rows (2 bytes each) and a new link
// table that maps each row's name to its index.
void* sLoadKeyList(void* pArchive, const char* szTable, const char* szColumn, HPALULINK* phLink)
{
    *phLink = PaluCreateLinkTable(__FILE__, __LINE__);
    const SFIELDDESC atFields[] = {
        {szColumn, FIELDTYPE_NAME_KEY16, 0, 0, DataTablesLinkSlot(phLink)},
        {"end", FIELDTYPE_END, 0, 0, nullptr},
    };
    return DataTablesLoadTable(pArchive, szTable, atFields, nullptr, sizeof(SKEYLIST));
}

void sLoadSkillStats(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    tTables.hSkillStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    const SFIELDDESC atFields[] = {
        {"skill", FIELDTYPE_NAME_KEY16, 0, offsetof(SSKILLSTATS, wSkillId),
         DataTablesLinkSlot(&tTables.hSkillStatsLink)},
        {"decquant", FIELDTYPE_FLAG, SKILLFLAG_DECQUANT, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"lob", FIELDTYPE_FLAG, SKILLFLAG_LOB, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"progressive", FIELDTYPE_FLAG, SKILLFLAG_PROGRESSIVE, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"finishing", FIELDTYPE_FLAG, SKILLFLAG_FINISHING, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"passive", FIELDTYPE_FLAG, SKILLFLAG_PASSIVE, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"aura", FIELDTYPE_FLAG, SKILLFLAG_AURA, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"periodic", FIELDTYPE_FLAG, SKILLFLAG_PERIODIC, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"prgstack", FIELDTYPE_FLAG, SKILLFLAG_PRGSTACK, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"InTown", FIELDTYPE_FLAG, SKILLFLAG_INTOWN, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"Kick", FIELDTYPE_FLAG, SKILLFLAG_KICK, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"InGame", FIELDTYPE_FLAG, SKILLFLAG_INGAME, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"repeat", FIELDTYPE_FLAG, SKILLFLAG_REPEAT, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"stsuccessonly", FIELDTYPE_FLAG, SKILLFLAG_STSUCCESSONLY, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"stsounddelay", FIELDTYPE_FLAG, SKILLFLAG_STSOUNDDELAY, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"weaponsnd", FIELDTYPE_FLAG, SKILLFLAG_WEAPONSND, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"immediate", FIELDTYPE_FLAG, SKILLFLAG_IMMEDIATE, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"noammo", FIELDTYPE_FLAG, SKILLFLAG_NOAMMO, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"enhanceable", FIELDTYPE_FLAG, SKILLFLAG_ENHANCEABLE, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"durability", FIELDTYPE_FLAG, SKILLFLAG_DURABILITY, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"UseAttackRate", FIELDTYPE_FLAG, SKILLFLAG_USEATTACKRATE, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"TargetableOnly", FIELDTYPE_FLAG, SKILLFLAG_TARGETABLEONLY, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"SearchEnemyXY", FIELDTYPE_FLAG, SKILLFLAG_SEARCHENEMYXY, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"SearchEnemyNear", FIELDTYPE_FLAG, SKILLFLAG_SEARCHENEMYNEAR, offsetof(SSKILLSTATS, dwFlags),
         nullptr},
        {"SearchOpenXY", FIELDTYPE_FLAG, SKILLFLAG_SEARCHOPENXY, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"TargetCorpse", FIELDTYPE_FLAG, SKILLFLAG_TARGETCORPSE, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"TargetPet", FIELDTYPE_FLAG, SKILLFLAG_TARGETPET, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"TargetAlly", FIELDTYPE_FLAG, SKILLFLAG_TARGETALLY, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"TargetItem", FIELDTYPE_FLAG, SKILLFLAG_TARGETITEM, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"AttackNoMana", FIELDTYPE_FLAG, SKILLFLAG_ATTACKNOMANA, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"ItemTgtDo", FIELDTYPE_FLAG, SKILLFLAG_ITEMTGTDO, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"leftskill", FIELDTYPE_FLAG, SKILLFLAG_LEFTSKILL, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"interrupt", FIELDTYPE_FLAG, SKILLFLAG_INTERRUPT, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"TgtPlaceCheck", FIELDTYPE_FLAG, SKILLFLAG_TGTPLACECHECK, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"ItemCheckStart", FIELDTYPE_FLAG, SKILLFLAG_ITEMCHECKSTART, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"ItemCltCheckStart", FIELDTYPE_FLAG, SKILLFLAG_ITEMCLTCHECKSTART, offsetof(SSKILLSTATS, dwFlags),
         nullptr},
        {"general", FIELDTYPE_FLAG, SKILLFLAG_GENERAL, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"scroll", FIELDTYPE_FLAG, SKILLFLAG_SCROLL, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"usemanaondo", FIELDTYPE_FLAG, SKILLFLAG_USEMANAONDO, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"warp", FIELDTYPE_FLAG, SKILLFLAG_WARP, offsetof(SSKILLSTATS, dwFlags), nullptr},
        {"charclass", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSKILLSTATS, nCharClass),
         DataTablesLinkSlot(&tTables.hPlayerClassLink)},
        {"anim", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSKILLSTATS, nAnim),
         DataTablesLinkSlot(&tTables.hPlrModeLink)},
        {"monanim", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSKILLSTATS, nMonAnim),
         DataTablesLinkSlot(&tTables.hMonModeLink)},
        {"seqtrans", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSKILLSTATS, nSeqTrans),
         DataTablesLinkSlot(&tTables.hPlrModeLink)},
        {"seqnum", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nSeqNum), nullptr},
        {"range", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSKILLSTATS, nRange),
         DataTablesLinkSlot(&sghRangeLink)},
        {"SelectProc", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nSelectProc), nullptr},
        {"seqinput", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nSeqInput), nullptr},
        {"itypea1", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nITypeA),
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"itypea2", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nITypeA) + 2,
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"itypea3", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nITypeA) + 4,
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"itypeb1", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nITypeB),
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"itypeb2", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nITypeB) + 2,
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"itypeb3", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nITypeB) + 4,
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"etypea1", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nETypeA),
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"etypea2", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nETypeA) + 2,
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"etypeb1", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nETypeB),
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"etypeb2", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nETypeB) + 2,
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"srvstfunc", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nSrvStFunc), nullptr},
        {"srvdofunc", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nSrvDoFunc), nullptr},
        {"srvprgfunc1", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nSrvPrgFunc), nullptr},
        {"srvprgfunc2", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nSrvPrgFunc) + 2, nullptr},
        {"srvprgfunc3", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nSrvPrgFunc) + 4, nullptr},
        {"prgcalc1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nPrgCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"prgcalc2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nPrgCalc) + 4,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"prgcalc3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nPrgCalc) + 8,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"prgdam", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nPrgDam), nullptr},
        {"srvmissile", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSrvMissile),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"srvmissilea", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSrvMissileA),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"srvmissileb", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSrvMissileB),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"srvmissilec", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSrvMissileC),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"srvoverlay", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSrvOverlay),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"aurafilter", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nAuraFilter), nullptr},
        {"aurastat1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraStat),
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"aurastat2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraStat) + 2,
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"aurastat3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraStat) + 4,
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"aurastat4", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraStat) + 6,
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"aurastat5", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraStat) + 8,
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"aurastat6", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraStat) + 10,
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"auralencalc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nAuraLenCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"aurarangecalc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nAuraRangeCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"aurastatcalc1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nAuraStatCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"aurastatcalc2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nAuraStatCalc) + 4,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"aurastatcalc3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nAuraStatCalc) + 8,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"aurastatcalc4", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nAuraStatCalc) + 12,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"aurastatcalc5", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nAuraStatCalc) + 16,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"aurastatcalc6", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nAuraStatCalc) + 20,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"aurastate", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraState),
         DataTablesLinkSlot(&tTables.hStateStatsLink)},
        {"auratargetstate", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraTargetState),
         DataTablesLinkSlot(&tTables.hStateStatsLink)},
        {"auraevent1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraEvent),
         DataTablesLinkSlot(&tTables.hEventsLink)},
        {"auraevent2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraEvent) + 2,
         DataTablesLinkSlot(&tTables.hEventsLink)},
        {"auraevent3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraEvent) + 4,
         DataTablesLinkSlot(&tTables.hEventsLink)},
        {"auraeventfunc1", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nAuraEventFunc), nullptr},
        {"auraeventfunc2", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nAuraEventFunc) + 2, nullptr},
        {"auraeventfunc3", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nAuraEventFunc) + 4, nullptr},
        {"auratgtevent", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nAuraTgtEvent),
         DataTablesLinkSlot(&tTables.hEventsLink)},
        {"auratgteventfunc", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nAuraTgtEventFunc), nullptr},
        {"passivestate", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nPassiveState),
         DataTablesLinkSlot(&tTables.hStateStatsLink)},
        {"passiveitype", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SSKILLSTATS, nPassiveIType),
         DataTablesLinkSlot(&tTables.hItemTypeStatsLink)},
        {"passivestat1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nPassiveStat),
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"passivestat2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nPassiveStat) + 2,
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"passivestat3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nPassiveStat) + 4,
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"passivestat4", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nPassiveStat) + 6,
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"passivestat5", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nPassiveStat) + 8,
         DataTablesLinkSlot(&tTables.hStatsDescLink)},
        {"passivecalc1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nPassiveCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"passivecalc2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nPassiveCalc) + 4,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"passivecalc3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nPassiveCalc) + 8,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"passivecalc4", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nPassiveCalc) + 12,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"passivecalc5", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nPassiveCalc) + 16,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"passiveevent", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nPassiveEvent),
         DataTablesLinkSlot(&tTables.hEventsLink)},
        {"passiveeventfunc", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nPassiveEventFunc), nullptr},
        {"summon", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSummon),
         DataTablesLinkSlot(&sghMonsterLink)},
        {"pettype", FIELDTYPE_NAME_LOOKUP8, 0, offsetof(SSKILLSTATS, nPetType),
         DataTablesLinkSlot(&tTables.hPetTypeStatsLink)},
        {"summode", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSKILLSTATS, nSumMode),
         DataTablesLinkSlot(&tTables.hMonModeLink)},
        {"petmax", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nPetMax),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"sumskill1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSumSkill),
         DataTablesLinkSlot(&tTables.hSkillStatsLink)},
        {"sumskill2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSumSkill) + 2,
         DataTablesLinkSlot(&tTables.hSkillStatsLink)},
        {"sumskill3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSumSkill) + 4,
         DataTablesLinkSlot(&tTables.hSkillStatsLink)},
        {"sumskill4", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSumSkill) + 6,
         DataTablesLinkSlot(&tTables.hSkillStatsLink)},
        {"sumskill5", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSumSkill) + 8,
         DataTablesLinkSlot(&tTables.hSkillStatsLink)},
        {"sumsk1calc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nSumSkCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"sumsk2calc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nSumSkCalc) + 4,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"sumsk3calc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nSumSkCalc) + 8,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"sumsk4calc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nSumSkCalc) + 12,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"sumsk5calc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nSumSkCalc) + 16,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"sumumod", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nSumUMod), nullptr},
        {"sumoverlay", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSumOverlay),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"cltmissile", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nCltMissile),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"cltmissilea", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nCltMissileA),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"cltmissileb", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nCltMissileB),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"cltmissilec", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nCltMissileC),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"cltmissiled", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nCltMissileD),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"cltstfunc", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nCltStFunc), nullptr},
        {"cltdofunc", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nCltDoFunc), nullptr},
        {"cltprgfunc1", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nCltPrgFunc), nullptr},
        {"cltprgfunc2", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nCltPrgFunc) + 2, nullptr},
        {"cltprgfunc3", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nCltPrgFunc) + 4, nullptr},
        {"stsound", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nStSound),
         DataTablesLinkSlot(&tTables.hSoundsLink)},
        {"stsoundclass", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nStSoundClass),
         DataTablesLinkSlot(&tTables.hSoundsLink)},
        {"dosound", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nDoSound),
         DataTablesLinkSlot(&tTables.hSoundsLink)},
        {"dosound a", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nDoSoundA),
         DataTablesLinkSlot(&tTables.hSoundsLink)},
        {"dosound b", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nDoSoundB),
         DataTablesLinkSlot(&tTables.hSoundsLink)},
        {"castoverlay", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nCastOverlay),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"tgtoverlay", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nTgtOverlay),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"tgtsound", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nTgtSound),
         DataTablesLinkSlot(&tTables.hSoundsLink)},
        {"prgoverlay", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nPrgOverlay),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"prgsound", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nPrgSound),
         DataTablesLinkSlot(&tTables.hSoundsLink)},
        {"cltoverlaya", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nCltOverlayA),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"cltoverlayb", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nCltOverlayB),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"cltcalc1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nCltCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"cltcalc2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nCltCalc) + 4,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"cltcalc3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nCltCalc) + 8,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"ItemTarget", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nItemTarget), nullptr},
        {"ItemCastSound", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nItemCastSound),
         DataTablesLinkSlot(&tTables.hSoundsLink)},
        {"ItemCastOverlay", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nItemCastOverlay),
         DataTablesLinkSlot(&tTables.hOverlayStatsLink)},
        {"perdelay", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nPerDelay),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"maxlvl", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nMaxLvl), nullptr},
        {"ResultFlags", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nResultFlags), nullptr},
        {"HitFlags", FIELDTYPE_BITS32, 0, offsetof(SSKILLSTATS, dwHitFlags), nullptr},
        {"HitClass", FIELDTYPE_BITS32, 0, offsetof(SSKILLSTATS, dwHitClass), nullptr},
        {"calc1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"calc2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nCalc) + 4,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"calc3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nCalc) + 8,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"calc4", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nCalc) + 12,
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"Param1", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nParam), nullptr},
        {"Param2", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nParam) + 4, nullptr},
        {"Param3", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nParam) + 8, nullptr},
        {"Param4", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nParam) + 12, nullptr},
        {"Param5", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nParam) + 16, nullptr},
        {"Param6", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nParam) + 20, nullptr},
        {"Param7", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nParam) + 24, nullptr},
        {"Param8", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nParam) + 28, nullptr},
        {"weapsel", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nWeapSel), nullptr},
        {"ItemEffect", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nItemEffect), nullptr},
        {"ItemCltEffect", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nItemCltEffect), nullptr},
        {"skpoints", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nSkPoints),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"reqlevel", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nReqLevel), nullptr},
        {"reqstr", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nReqStr), nullptr},
        {"reqdex", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nReqDex), nullptr},
        {"reqint", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nReqInt), nullptr},
        {"reqvit", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nReqVit), nullptr},
        {"reqskill1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nReqSkill),
         DataTablesLinkSlot(&tTables.hSkillStatsLink)},
        {"reqskill2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nReqSkill) + 2,
         DataTablesLinkSlot(&tTables.hSkillStatsLink)},
        {"reqskill3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nReqSkill) + 4,
         DataTablesLinkSlot(&tTables.hSkillStatsLink)},
        {"startmana", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nStartMana), nullptr},
        {"minmana", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nMinMana), nullptr},
        {"manashift", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nManaShift), nullptr},
        {"mana", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nMana), nullptr},
        {"lvlmana", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nLvlMana), nullptr},
        {"attackrank", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nAttackRank), nullptr},
        {"lineofsight", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nLineOfSight), nullptr},
        {"delay", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nDelay),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"skilldesc", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nSkillDesc),
         DataTablesLinkSlot(&sghSkillDescLink)},
        {"ToHit", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nToHit), nullptr},
        {"LevToHit", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nLevToHit), nullptr},
        {"ToHitCalc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nToHitCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"HitShift", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nHitShift), nullptr},
        {"SrcDam", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nSrcDam), nullptr},
        {"MinDam", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMinDam), nullptr},
        {"MaxDam", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMaxDam), nullptr},
        {"MinLevDam1", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMinLevDam), nullptr},
        {"MinLevDam2", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMinLevDam) + 4, nullptr},
        {"MinLevDam3", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMinLevDam) + 8, nullptr},
        {"MinLevDam4", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMinLevDam) + 12, nullptr},
        {"MinLevDam5", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMinLevDam) + 16, nullptr},
        {"MaxLevDam1", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMaxLevDam), nullptr},
        {"MaxLevDam2", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMaxLevDam) + 4, nullptr},
        {"MaxLevDam3", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMaxLevDam) + 8, nullptr},
        {"MaxLevDam4", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMaxLevDam) + 12, nullptr},
        {"MaxLevDam5", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nMaxLevDam) + 16, nullptr},
        {"DmgSymPerCalc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nDmgSymPerCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"EType", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSKILLSTATS, nEType),
         DataTablesLinkSlot(&tTables.hElemTypesLink)},
        {"EMin", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMin), nullptr},
        {"EMax", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMax), nullptr},
        {"EMinLev1", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMinLev), nullptr},
        {"EMinLev2", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMinLev) + 4, nullptr},
        {"EMinLev3", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMinLev) + 8, nullptr},
        {"EMinLev4", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMinLev) + 12, nullptr},
        {"EMinLev5", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMinLev) + 16, nullptr},
        {"EMaxLev1", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMaxLev), nullptr},
        {"EMaxLev2", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMaxLev) + 4, nullptr},
        {"EMaxLev3", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMaxLev) + 8, nullptr},
        {"EMaxLev4", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMaxLev) + 12, nullptr},
        {"EMaxLev5", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nEMaxLev) + 16, nullptr},
        {"EDmgSymPerCalc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nEDmgSymPerCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"ELen", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nELen), nullptr},
        {"ELevLen1", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nELevLen), nullptr},
        {"ELevLen2", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nELevLen) + 4, nullptr},
        {"ELevLen3", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nELevLen) + 8, nullptr},
        {"ELenSymPerCalc", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLSTATS, nELenSymPerCalc),
         PaluFieldCallback(&sDataTablesSkillsFormula)},
        {"restrict", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nRestrict), nullptr},
        {"state1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nState),
         DataTablesLinkSlot(&tTables.hStateStatsLink)},
        {"state2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nState) + 2,
         DataTablesLinkSlot(&tTables.hStateStatsLink)},
        {"state3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLSTATS, nState) + 4,
         DataTablesLinkSlot(&tTables.hStateStatsLink)},
        {"aitype", FIELDTYPE_INT8, 0, offsetof(SSKILLSTATS, nAiType), nullptr},
        {"aibonus", FIELDTYPE_INT16, 0, offsetof(SSKILLSTATS, nAiBonus), nullptr},
        {"cost mult", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nCostMult), nullptr},
        {"cost add", FIELDTYPE_INT32, 0, offsetof(SSKILLSTATS, nCostAdd), nullptr},
        {"end", FIELDTYPE_END, 0, 0, nullptr},
    };

    int nCount = 0;
    tTables.ptSkillStats = static_cast<SSKILLSTATS*>(
        DataTablesLoadTable(pArchive, "skills", atFields, &nCount, sizeof(SSKILLSTATS)));
    tTables.nSkillStats = nCount;
    if (tTables.nSkillStats >= MAX_SKILL_ROWS)
    {
        PaluAssertWarn("Skills table exceeded maximum number of entries.", __FILE__, __LINE__);
    }
}

void sLoadSkillDescStats(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    tTables.hSkillDescStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    const SFIELDDESC atFields[] = {
        {"skilldesc", FIELDTYPE_NAME_KEY16, 0, offsetof(SSKILLDESCSTATS, wSkillDesc),
         DataTablesLinkSlot(&tTables.hSkillDescStatsLink)},
        {"skillpage", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nSkillPage), nullptr},
        {"skillrow", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nSkillRow), nullptr},
        {"skillcolumn", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nSkillColumn), nullptr},
        {"ListRow", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nListRow), nullptr},
        {"ListPool", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nListPool), nullptr},
        {"iconcel", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nIconCel), nullptr},
        {"str name", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wStrName),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"str short", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wStrShort),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"str long", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wStrLong),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"str alt", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wStrAlt),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"str mana", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wStrMana),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"descdam", FIELDTYPE_INT16, 0, offsetof(SSKILLDESCSTATS, nDescDam), nullptr},
        {"descatt", FIELDTYPE_INT16, 0, offsetof(SSKILLDESCSTATS, nDescAtt), nullptr},
        {"ddam calc1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDDamCalc),
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"ddam calc2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDDamCalc) + 4,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"p1dmelem", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSKILLDESCSTATS, nPDmElem),
         DataTablesLinkSlot(&tTables.hElemTypesLink)},
        {"p2dmelem", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSKILLDESCSTATS, nPDmElem) + 1,
         DataTablesLinkSlot(&tTables.hElemTypesLink)},
        {"p3dmelem", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SSKILLDESCSTATS, nPDmElem) + 2,
         DataTablesLinkSlot(&tTables.hElemTypesLink)},
        {"p1dmmin", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nPDmMin),
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"p2dmmin", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nPDmMin) + 4,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"p3dmmin", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nPDmMin) + 8,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"p1dmmax", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nPDmMax),
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"p2dmmax", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nPDmMax) + 4,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"p3dmmax", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nPDmMax) + 8,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"descmissile1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLDESCSTATS, nDescMissile),
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"descmissile2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLDESCSTATS, nDescMissile) + 2,
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"descmissile3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SSKILLDESCSTATS, nDescMissile) + 4,
         DataTablesLinkSlot(&tTables.hMissileStatsLink)},
        {"descline1", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDescLine), nullptr},
        {"descline2", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDescLine) + 1, nullptr},
        {"descline3", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDescLine) + 2, nullptr},
        {"descline4", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDescLine) + 3, nullptr},
        {"descline5", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDescLine) + 4, nullptr},
        {"descline6", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDescLine) + 5, nullptr},
        {"dsc2line1", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc2Line), nullptr},
        {"dsc2line2", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc2Line) + 1, nullptr},
        {"dsc2line3", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc2Line) + 2, nullptr},
        {"dsc2line4", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc2Line) + 3, nullptr},
        {"dsc3line1", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc3Line), nullptr},
        {"dsc3line2", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc3Line) + 1, nullptr},
        {"dsc3line3", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc3Line) + 2, nullptr},
        {"dsc3line4", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc3Line) + 3, nullptr},
        {"dsc3line5", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc3Line) + 4, nullptr},
        {"dsc3line6", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc3Line) + 5, nullptr},
        {"dsc3line7", FIELDTYPE_INT8, 0, offsetof(SSKILLDESCSTATS, nDsc3Line) + 6, nullptr},
        {"desctexta1", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextA),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctexta2", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextA) + 2,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctexta3", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextA) + 4,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctexta4", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextA) + 6,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctexta5", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextA) + 8,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctexta6", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextA) + 10,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc2texta1", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc2TextA),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc2texta2", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc2TextA) + 2,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc2texta3", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc2TextA) + 4,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc2texta4", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc2TextA) + 6,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3texta1", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextA),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3texta2", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextA) + 2,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3texta3", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextA) + 4,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3texta4", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextA) + 6,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3texta5", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextA) + 8,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3texta6", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextA) + 10,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3texta7", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextA) + 12,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctextb1", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextB),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctextb2", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextB) + 2,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctextb3", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextB) + 4,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctextb4", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextB) + 6,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctextb5", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextB) + 8,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desctextb6", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDescTextB) + 10,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc2textb1", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc2TextB),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc2textb2", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc2TextB) + 2,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc2textb3", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc2TextB) + 4,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc2textb4", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc2TextB) + 6,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3textb1", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextB),
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3textb2", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextB) + 2,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3textb3", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextB) + 4,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3textb4", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextB) + 6,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3textb5", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextB) + 8,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3textb6", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextB) + 10,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"dsc3textb7", FIELDTYPE_STRING_KEY, 0, offsetof(SSKILLDESCSTATS, wDsc3TextB) + 12,
         PaluFieldCallback(&sDataTablesStringKeyToId)},
        {"desccalca1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcA),
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalca2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcA) + 4,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalca3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcA) + 8,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalca4", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcA) + 12,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalca5", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcA) + 16,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalca6", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcA) + 20,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc2calca1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc2CalcA),
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc2calca2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc2CalcA) + 4,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc2calca3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc2CalcA) + 8,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc2calca4", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc2CalcA) + 12,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calca1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcA),
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calca2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcA) + 4,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calca3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcA) + 8,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calca4", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcA) + 12,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calca5", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcA) + 16,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calca6", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcA) + 20,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calca7", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcA) + 24,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalcb1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcB),
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalcb2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcB) + 4,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalcb3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcB) + 8,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalcb4", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcB) + 12,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalcb5", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcB) + 16,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"desccalcb6", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDescCalcB) + 20,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc2calcb1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc2CalcB),
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc2calcb2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc2CalcB) + 4,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc2calcb3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc2CalcB) + 8,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc2calcb4", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc2CalcB) + 12,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calcb1", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcB),
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calcb2", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcB) + 4,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calcb3", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcB) + 8,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calcb4", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcB) + 12,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calcb5", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcB) + 16,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calcb6", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcB) + 20,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"dsc3calcb7", FIELDTYPE_CALLBACK, 0, offsetof(SSKILLDESCSTATS, nDsc3CalcB) + 24,
         PaluFieldCallback(&sDataTablesSkillDescFormula)},
        {"end", FIELDTYPE_END, 0, 0, nullptr},
    };

    int nCount = 0;
    tTables.ptSkillDescStats = static_cast<SSKILLDESCSTATS*>(
        DataTablesLoadTable(pArchive, "skilldesc", atFields, &nCount, sizeof(SSKILLDESCSTATS)));
    tTables.nSkillDescStats = nCount;
    if (tTables.nSkillDescStats >= MAX_SKILL_ROWS)
    {
        PaluAssertWarn("SkillDesc table exceeded maximum number of entries.", __FILE__, __LINE__);
    }
}

bool sIsClass(int nClass)
{
    return nClass >= 0 && nClass < NUM_CHARACTER_CLASSES;
}

// The skills of each class in table order, and the skills with a passive state.
void sBuildClassSkillLists()
{
    SDATATABLES& tTables = sgtDataTables;
    tTables.pnClassSkillCount = sAllocZeroed<int32_t>(NUM_CHARACTER_CLASSES);
    tTables.nPassiveStateSkills = 0;
    for (int nSkill = 0; nSkill < tTables.nSkillStats; ++nSkill)
    {
        const SSKILLSTATS& tRow = tTables.ptSkillStats[nSkill];
        if (sIsClass(tRow.nCharClass))
        {
            ++tTables.pnClassSkillCount[tRow.nCharClass];
        }
        if (tRow.nPassiveState >= 0)
        {
            ++tTables.nPassiveStateSkills;
        }
    }

    tTables.nClassSkillListSize =
        *std::max_element(tTables.pnClassSkillCount, tTables.pnClassSkillCount + NUM_CHARACTER_CLASSES);
    tTables.pwClassSkillList = sAllocZeroed<uint16_t>(NUM_CHARACTER_CLASSES * tTables.nClassSkillListSize);
    tTables.pwPassiveStateSkills = sAllocZeroed<uint16_t>(tTables.nPassiveStateSkills);
    std::fill(tTables.pnClassSkillCount, tTables.pnClassSkillCount + NUM_CHARACTER_CLASSES, 0);

    int nPassive = 0;
    for (int nSkill = 0; nSkill < tTables.nSkillStats; ++nSkill)
    {
        const SSKILLSTATS& tRow = tTables.ptSkillStats[nSkill];
        if (sIsClass(tRow.nCharClass))
        {
            int32_t& nCount = tTables.pnClassSkillCount[tRow.nCharClass];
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
    if (tTables.ptPetTypeStats == nullptr)
    {
        return;
    }
    for (int nPetType = 0; nPetType < tTables.nPetTypeStats; ++nPetType)
    {
        SPETTYPESTATS& tPetType = tTables.ptPetTypeStats[nPetType];
        tPetType.nSkillCount = 0;
        std::fill(std::begin(tPetType.wSkills), std::end(tPetType.wSkills), uint16_t{0});
    }
    for (int nSkill = 0; nSkill < tTables.nSkillStats; ++nSkill)
    {
        const int nPetType = tTables.ptSkillStats[nSkill].nPetType;
        if (nPetType < 0 || nPetType >= tTables.nPetTypeStats)
        {
            continue;
        }
        SPETTYPESTATS& tPetType = tTables.ptPetTypeStats[nPetType];
        if (tPetType.nSkillCount < PET_TYPE_MAX_SKILLS)
        {
            tPetType.wSkills[tPetType.nSkillCount++] = static_cast<uint16_t>(nSkill);
        }
    }
}

} // namespace

void DataTablesLoadSkills(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    void* pMonsterKeys = nullptr;
    void* pSkillDescKeys = nullptr;
    if (tTables.bCompileTxt)
    {
        sghRangeLink = PaluCreateLinkTable(__FILE__, __LINE__);
        for (const char* szCode : sgcszRangeCodes)
        {
            PaluAddLinkCode(sghRangeLink, PaluMakeCode(szCode));
        }
        pMonsterKeys = sLoadKeyList(pArchive, "monstats", "Id", &sghMonsterLink);
        pSkillDescKeys = sLoadKeyList(pArchive, "skilldesc", "skilldesc", &sghSkillDescLink);
    }

    sLoadSkillStats(pArchive);
    sLoadSkillDescStats(pArchive);

    if (tTables.bCompileTxt)
    {
        PaluFreeLinkTable(sghRangeLink);
        PaluFreeLinkTable(sghMonsterLink);
        PaluFreeLinkTable(sghSkillDescLink);
        sghRangeLink = nullptr;
        sghMonsterLink = nullptr;
        sghSkillDescLink = nullptr;
        DataTablesFreeTable(pMonsterKeys);
        DataTablesFreeTable(pSkillDescKeys);
    }

    sDataTablesOpenBin(pArchive, "skillscode", &tTables.pSkillsCode, &tTables.nSkillsCodeSize,
                       &tTables.nSkillsCodeCapacity);
    sDataTablesOpenBin(pArchive, "skilldesccode", &tTables.pSkillDescCode, &tTables.nSkillDescCodeSize,
                       &tTables.nSkillDescCodeCapacity);

    sBuildClassSkillLists();
    sBuildPetTypeSkillLists();
}

void DataTablesFreeSkills()
{
    SDATATABLES& tTables = sgtDataTables;
    sFreeBlock(tTables.pnClassSkillCount);
    sFreeBlock(tTables.pwClassSkillList);
    tTables.nClassSkillListSize = 0;
    sFreeBlock(tTables.pwPassiveStateSkills);
    tTables.nPassiveStateSkills = 0;

    sFreeBlock(tTables.pSkillsCode);
    tTables.nSkillsCodeSize = 0;
    tTables.nSkillsCodeCapacity = 0;
    sFreeBlock(tTables.pSkillDescCode);
    tTables.nSkillDescCodeSize = 0;
    tTables.nSkillDescCodeCapacity = 0;

    DataTablesFreeRows(tTables.ptSkillStats, tTables.nSkillStats);
    PaluFreeLinkTable(tTables.hSkillStatsLink);
    tTables.hSkillStatsLink = nullptr;

    DataTablesFreeRows(tTables.ptSkillDescStats, tTables.nSkillDescStats);
    PaluFreeLinkTable(tTables.hSkillDescStatsLink);
    tTables.hSkillDescStatsLink = nullptr;
}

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
    if (ptRow == nullptr || nFlag < 0 || nFlag >= NUM_SKILL_FLAGS)
    {
        return 0;
    }
    return (ptRow->dwFlags[nFlag / BITS_PER_WORD] >> (nFlag % BITS_PER_WORD)) & 1u;
}

int DataTablesGetClassSkillCount(int nClass)
{
    if (!sIsClass(nClass) || sgtDataTables.pnClassSkillCount == nullptr)
    {
        return 0;
    }
    return sgtDataTables.pnClassSkillCount[nClass];
}

int DataTablesGetClassSkill(int nClass, int nIndex)
{
    if (nIndex < 0 || nIndex >= DataTablesGetClassSkillCount(nClass) ||
        sgtDataTables.pwClassSkillList == nullptr)
    {
        return -1;
    }
    return sgtDataTables.pwClassSkillList[nClass * sgtDataTables.nClassSkillListSize + nIndex];
}
