#pragma once
// The skills table "skills" and the skill descriptions table "skilldesc",
// loaded together with their formula code files and the derived lists: the
// skills of each character class, the skills that carry a passive state and
// the skills of each pet type.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// Character classes 0 to 6 have class skill lists.
constexpr int NUM_CHARACTER_CLASSES = 7;
// From this many rows on the skills and skill description tables only warn.
constexpr int MAX_SKILL_ROWS = 32767;
// An empty formula cell (or one that did not compile).
constexpr int32_t SKILL_FORMULA_NONE = -1;

// Flag bits of a skills row: bit n of the 64-bit flag array at offset 4.
enum SKILLFLAG : int32_t
{
    SKILLFLAG_DECQUANT = 0,
    SKILLFLAG_LOB = 1,
    SKILLFLAG_PROGRESSIVE = 2,
    SKILLFLAG_FINISHING = 3,
    SKILLFLAG_PASSIVE = 4,
    SKILLFLAG_AURA = 5,
    SKILLFLAG_PERIODIC = 6,
    SKILLFLAG_PRGSTACK = 7,
    SKILLFLAG_INTOWN = 8,
    SKILLFLAG_KICK = 9,
    SKILLFLAG_INGAME = 10,
    SKILLFLAG_REPEAT = 11,
    SKILLFLAG_STSUCCESSONLY = 12,
    SKILLFLAG_STSOUNDDELAY = 13,
    SKILLFLAG_WEAPONSND = 14,
    SKILLFLAG_IMMEDIATE = 15,
    SKILLFLAG_NOAMMO = 16,
    SKILLFLAG_ENHANCEABLE = 17,
    SKILLFLAG_DURABILITY = 18,
    SKILLFLAG_USEATTACKRATE = 19,
    SKILLFLAG_TARGETABLEONLY = 20,
    SKILLFLAG_SEARCHENEMYXY = 21,
    SKILLFLAG_SEARCHENEMYNEAR = 22,
    SKILLFLAG_SEARCHOPENXY = 23,
    SKILLFLAG_TARGETCORPSE = 24,
    SKILLFLAG_TARGETPET = 25,
    SKILLFLAG_TARGETALLY = 26,
    SKILLFLAG_TARGETITEM = 27,
    SKILLFLAG_ATTACKNOMANA = 28,
    SKILLFLAG_ITEMTGTDO = 29,
    SKILLFLAG_LEFTSKILL = 30,
    SKILLFLAG_INTERRUPT = 31,
    SKILLFLAG_TGTPLACECHECK = 32,
    SKILLFLAG_ITEMCHECKSTART = 33,
    SKILLFLAG_ITEMCLTCHECKSTART = 34,
    SKILLFLAG_GENERAL = 35,
    SKILLFLAG_SCROLL = 36,
    SKILLFLAG_USEMANAONDO = 37,
    SKILLFLAG_WARP = 38,
};
constexpr int NUM_SKILL_FLAGS = SKILLFLAG_WARP + 1;

// The "range" column: a code looked up among these five (-1 for any other).
enum SKILLRANGE : int8_t
{
    SKILLRANGE_NONE = 0, // "none"
    SKILLRANGE_H2H = 1,  // "h2h "
    SKILLRANGE_RNG = 2,  // "rng "
    SKILLRANGE_BOTH = 3, // "both"
    SKILLRANGE_LOC = 4,  // "loc "
};

// One row of "skills" (572 bytes, the compiled file format). The skill number
// is the row index. Lookup fields hold -1 where the cell named nothing known;
// formula fields hold a position in the skills code buffer, or -1.
struct SSKILLSTATS
{
    uint16_t wSkillId;         // 0   "skill": own index, key of hSkillStatsLink
    uint8_t nPad2[2];          // 2
    uint32_t dwFlags[2];       // 4   the 39 flag bits (SKILLFLAG)
    int8_t nCharClass;         // 12  "charclass" (0-6, -1 for none)
    uint8_t nPad13[3];         // 13
    int8_t nAnim;              // 16  "anim" (plrmode)
    int8_t nMonAnim;           // 17  "monanim" (monmode)
    int8_t nSeqTrans;          // 18  "seqtrans" (plrmode)
    uint8_t nSeqNum;           // 19  "seqnum"
    int8_t nRange;             // 20  "range" (SKILLRANGE)
    uint8_t nSelectProc;       // 21  "SelectProc"
    uint8_t nSeqInput;         // 22  "seqinput"
    uint8_t nPad23;            // 23
    int16_t nITypeA[3];        // 24  "itypea1".."itypea3"
    int16_t nITypeB[3];        // 30  "itypeb1".."itypeb3"
    int16_t nETypeA[2];        // 36  "etypea1", "etypea2"
    int16_t nETypeB[2];        // 40  "etypeb1", "etypeb2"
    int16_t nSrvStFunc;        // 44  "srvstfunc"
    int16_t nSrvDoFunc;        // 46  "srvdofunc"
    int16_t nSrvPrgFunc[3];    // 48  "srvprgfunc1".."srvprgfunc3"
    uint8_t nPad54[2];         // 54
    int32_t nPrgCalc[3];       // 56  "prgcalc1".."prgcalc3" (formula)
    uint8_t nPrgDam;           // 68  "prgdam"
    uint8_t nPad69;            // 69
    int16_t nSrvMissile;       // 70  "srvmissile"
    int16_t nSrvMissileA;      // 72  "srvmissilea"
    int16_t nSrvMissileB;      // 74  "srvmissileb"
    int16_t nSrvMissileC;      // 76  "srvmissilec"
    int16_t nSrvOverlay;       // 78  "srvoverlay"
    int32_t nAuraFilter;       // 80  "aurafilter"
    int16_t nAuraStat[6];      // 84  "aurastat1".."aurastat6"
    int32_t nAuraLenCalc;      // 96  "auralencalc" (formula)
    int32_t nAuraRangeCalc;    // 100 "aurarangecalc" (formula)
    int32_t nAuraStatCalc[6];  // 104 "aurastatcalc1".."aurastatcalc6" (formula)
    int16_t nAuraState;        // 128 "aurastate"
    int16_t nAuraTargetState;  // 130 "auratargetstate"
    int16_t nAuraEvent[3];     // 132 "auraevent1".."auraevent3"
    int16_t nAuraEventFunc[3]; // 138 "auraeventfunc1".."auraeventfunc3"
    int16_t nAuraTgtEvent;     // 144 "auratgtevent"
    int16_t nAuraTgtEventFunc; // 146 "auratgteventfunc"
    int16_t nPassiveState;     // 148 "passivestate"
    int16_t nPassiveIType;     // 150 "passiveitype"
    int16_t nPassiveStat[5];   // 152 "passivestat1".."passivestat5"
    uint8_t nPad162[2];        // 162
    int32_t nPassiveCalc[5];   // 164 "passivecalc1".."passivecalc5" (formula)
    int16_t nPassiveEvent;     // 184 "passiveevent"
    int16_t nPassiveEventFunc; // 186 "passiveeventfunc"
    int16_t nSummon;           // 188 "summon" (monster class)
    int8_t nPetType;           // 190 "pettype" (-1 for none)
    int8_t nSumMode;           // 191 "summode" (monmode)
    int32_t nPetMax;           // 192 "petmax" (formula)
    int16_t nSumSkill[5];      // 196 "sumskill1".."sumskill5"
    uint8_t nPad206[2];        // 206
    int32_t nSumSkCalc[5];     // 208 "sumsk1calc".."sumsk5calc" (formula)
    int16_t nSumUMod;          // 228 "sumumod"
    int16_t nSumOverlay;       // 230 "sumoverlay"
    int16_t nCltMissile;       // 232 "cltmissile"
    int16_t nCltMissileA;      // 234 "cltmissilea"
    int16_t nCltMissileB;      // 236 "cltmissileb"
    int16_t nCltMissileC;      // 238 "cltmissilec"
    int16_t nCltMissileD;      // 240 "cltmissiled"
    int16_t nCltStFunc;        // 242 "cltstfunc"
    int16_t nCltDoFunc;        // 244 "cltdofunc"
    int16_t nCltPrgFunc[3];    // 246 "cltprgfunc1".."cltprgfunc3"
    int16_t nStSound;          // 252 "stsound"
    int16_t nStSoundClass;     // 254 "stsoundclass"
    int16_t nDoSound;          // 256 "dosound"
    int16_t nDoSoundA;         // 258 "dosound a"
    int16_t nDoSoundB;         // 260 "dosound b"
    int16_t nCastOverlay;      // 262 "castoverlay"
    int16_t nTgtOverlay;       // 264 "tgtoverlay"
    int16_t nTgtSound;         // 266 "tgtsound"
    int16_t nPrgOverlay;       // 268 "prgoverlay"
    int16_t nPrgSound;         // 270 "prgsound"
    int16_t nCltOverlayA;      // 272 "cltoverlaya"
    int16_t nCltOverlayB;      // 274 "cltoverlayb"
    int32_t nCltCalc[3];       // 276 "cltcalc1".."cltcalc3" (formula)
    uint8_t nItemTarget;       // 288 "ItemTarget"
    uint8_t nPad289;           // 289
    int16_t nItemCastSound;    // 290 "ItemCastSound"
    int16_t nItemCastOverlay;  // 292 "ItemCastOverlay"
    uint8_t nPad294[2];        // 294
    int32_t nPerDelay;         // 296 "perdelay" (formula)
    int16_t nMaxLvl;           // 300 "maxlvl"
    int16_t nResultFlags;      // 302 "ResultFlags"
    uint32_t dwHitFlags;       // 304 "HitFlags"
    uint32_t dwHitClass;       // 308 "HitClass"
    int32_t nCalc[4];          // 312 "calc1".."calc4" (formula)
    int32_t nParam[8];         // 328 "Param1".."Param8"
    uint8_t nWeapSel;          // 360 "weapsel"
    uint8_t nPad361;           // 361
    int16_t nItemEffect;       // 362 "ItemEffect"
    int16_t nItemCltEffect;    // 364 "ItemCltEffect"
    uint8_t nPad366[2];        // 366
    int32_t nSkPoints;         // 368 "skpoints" (formula)
    int16_t nReqLevel;         // 372 "reqlevel"
    int16_t nReqStr;           // 374 "reqstr"
    int16_t nReqDex;           // 376 "reqdex"
    int16_t nReqInt;           // 378 "reqint"
    int16_t nReqVit;           // 380 "reqvit"
    int16_t nReqSkill[3];      // 382 "reqskill1".."reqskill3"
    int16_t nStartMana;        // 388 "startmana"
    int16_t nMinMana;          // 390 "minmana"
    int16_t nManaShift;        // 392 "manashift"
    int16_t nMana;             // 394 "mana"
    int16_t nLvlMana;          // 396 "lvlmana"
    uint8_t nAttackRank;       // 398 "attackrank"
    uint8_t nLineOfSight;      // 399 "lineofsight"
    int32_t nDelay;            // 400 "delay" (formula)
    int16_t nSkillDesc;        // 404 "skilldesc" (skilldesc row)
    uint8_t nPad406[2];        // 406
    int32_t nToHit;            // 408 "ToHit"
    int32_t nLevToHit;         // 412 "LevToHit"
    int32_t nToHitCalc;        // 416 "ToHitCalc" (formula)
    uint8_t nHitShift;         // 420 "HitShift"
    uint8_t nSrcDam;           // 421 "SrcDam"
    uint8_t nPad422[2];        // 422
    int32_t nMinDam;           // 424 "MinDam"
    int32_t nMaxDam;           // 428 "MaxDam"
    int32_t nMinLevDam[5];     // 432 "MinLevDam1".."MinLevDam5"
    int32_t nMaxLevDam[5];     // 452 "MaxLevDam1".."MaxLevDam5"
    int32_t nDmgSymPerCalc;    // 472 "DmgSymPerCalc" (formula)
    int8_t nEType;             // 476 "EType" (elemtypes)
    uint8_t nPad477[3];        // 477
    int32_t nEMin;             // 480 "EMin"
    int32_t nEMax;             // 484 "EMax"
    int32_t nEMinLev[5];       // 488 "EMinLev1".."EMinLev5"
    int32_t nEMaxLev[5];       // 508 "EMaxLev1".."EMaxLev5"
    int32_t nEDmgSymPerCalc;   // 528 "EDmgSymPerCalc" (formula)
    int32_t nELen;             // 532 "ELen"
    int32_t nELevLen[3];       // 536 "ELevLen1".."ELevLen3"
    int32_t nELenSymPerCalc;   // 548 "ELenSymPerCalc" (formula)
    uint8_t nRestrict;         // 552 "restrict"
    uint8_t nPad553;           // 553
    int16_t nState[3];         // 554 "state1".."state3"
    uint8_t nAiType;           // 560 "aitype"
    uint8_t nPad561;           // 561
    int16_t nAiBonus;          // 562 "aibonus"
    int32_t nCostMult;         // 564 "cost mult"
    int32_t nCostAdd;          // 568 "cost add"
};
static_assert(sizeof(SSKILLSTATS) == 572);
static_assert(offsetof(SSKILLSTATS, wSkillId) == 0);
static_assert(offsetof(SSKILLSTATS, dwFlags) == 4);
static_assert(offsetof(SSKILLSTATS, nCharClass) == 12);
static_assert(offsetof(SSKILLSTATS, nAnim) == 16);
static_assert(offsetof(SSKILLSTATS, nMonAnim) == 17);
static_assert(offsetof(SSKILLSTATS, nSeqTrans) == 18);
static_assert(offsetof(SSKILLSTATS, nSeqNum) == 19);
static_assert(offsetof(SSKILLSTATS, nRange) == 20);
static_assert(offsetof(SSKILLSTATS, nSelectProc) == 21);
static_assert(offsetof(SSKILLSTATS, nSeqInput) == 22);
static_assert(offsetof(SSKILLSTATS, nITypeA) == 24);
static_assert(offsetof(SSKILLSTATS, nITypeB) == 30);
static_assert(offsetof(SSKILLSTATS, nETypeA) == 36);
static_assert(offsetof(SSKILLSTATS, nETypeB) == 40);
static_assert(offsetof(SSKILLSTATS, nSrvStFunc) == 44);
static_assert(offsetof(SSKILLSTATS, nSrvDoFunc) == 46);
static_assert(offsetof(SSKILLSTATS, nSrvPrgFunc) == 48);
static_assert(offsetof(SSKILLSTATS, nPrgCalc) == 56);
static_assert(offsetof(SSKILLSTATS, nPrgDam) == 68);
static_assert(offsetof(SSKILLSTATS, nSrvMissile) == 70);
static_assert(offsetof(SSKILLSTATS, nSrvMissileA) == 72);
static_assert(offsetof(SSKILLSTATS, nSrvMissileB) == 74);
static_assert(offsetof(SSKILLSTATS, nSrvMissileC) == 76);
static_assert(offsetof(SSKILLSTATS, nSrvOverlay) == 78);
static_assert(offsetof(SSKILLSTATS, nAuraFilter) == 80);
static_assert(offsetof(SSKILLSTATS, nAuraStat) == 84);
static_assert(offsetof(SSKILLSTATS, nAuraLenCalc) == 96);
static_assert(offsetof(SSKILLSTATS, nAuraRangeCalc) == 100);
static_assert(offsetof(SSKILLSTATS, nAuraStatCalc) == 104);
static_assert(offsetof(SSKILLSTATS, nAuraState) == 128);
static_assert(offsetof(SSKILLSTATS, nAuraTargetState) == 130);
static_assert(offsetof(SSKILLSTATS, nAuraEvent) == 132);
static_assert(offsetof(SSKILLSTATS, nAuraEventFunc) == 138);
static_assert(offsetof(SSKILLSTATS, nAuraTgtEvent) == 144);
static_assert(offsetof(SSKILLSTATS, nAuraTgtEventFunc) == 146);
static_assert(offsetof(SSKILLSTATS, nPassiveState) == 148);
static_assert(offsetof(SSKILLSTATS, nPassiveIType) == 150);
static_assert(offsetof(SSKILLSTATS, nPassiveStat) == 152);
static_assert(offsetof(SSKILLSTATS, nPassiveCalc) == 164);
static_assert(offsetof(SSKILLSTATS, nPassiveEvent) == 184);
static_assert(offsetof(SSKILLSTATS, nPassiveEventFunc) == 186);
static_assert(offsetof(SSKILLSTATS, nSummon) == 188);
static_assert(offsetof(SSKILLSTATS, nPetType) == 190);
static_assert(offsetof(SSKILLSTATS, nSumMode) == 191);
static_assert(offsetof(SSKILLSTATS, nPetMax) == 192);
static_assert(offsetof(SSKILLSTATS, nSumSkill) == 196);
static_assert(offsetof(SSKILLSTATS, nSumSkCalc) == 208);
static_assert(offsetof(SSKILLSTATS, nSumUMod) == 228);
static_assert(offsetof(SSKILLSTATS, nSumOverlay) == 230);
static_assert(offsetof(SSKILLSTATS, nCltMissile) == 232);
static_assert(offsetof(SSKILLSTATS, nCltMissileD) == 240);
static_assert(offsetof(SSKILLSTATS, nCltStFunc) == 242);
static_assert(offsetof(SSKILLSTATS, nCltDoFunc) == 244);
static_assert(offsetof(SSKILLSTATS, nCltPrgFunc) == 246);
static_assert(offsetof(SSKILLSTATS, nStSound) == 252);
static_assert(offsetof(SSKILLSTATS, nStSoundClass) == 254);
static_assert(offsetof(SSKILLSTATS, nDoSound) == 256);
static_assert(offsetof(SSKILLSTATS, nDoSoundA) == 258);
static_assert(offsetof(SSKILLSTATS, nDoSoundB) == 260);
static_assert(offsetof(SSKILLSTATS, nCastOverlay) == 262);
static_assert(offsetof(SSKILLSTATS, nTgtOverlay) == 264);
static_assert(offsetof(SSKILLSTATS, nTgtSound) == 266);
static_assert(offsetof(SSKILLSTATS, nPrgOverlay) == 268);
static_assert(offsetof(SSKILLSTATS, nPrgSound) == 270);
static_assert(offsetof(SSKILLSTATS, nCltOverlayA) == 272);
static_assert(offsetof(SSKILLSTATS, nCltOverlayB) == 274);
static_assert(offsetof(SSKILLSTATS, nCltCalc) == 276);
static_assert(offsetof(SSKILLSTATS, nItemTarget) == 288);
static_assert(offsetof(SSKILLSTATS, nItemCastSound) == 290);
static_assert(offsetof(SSKILLSTATS, nItemCastOverlay) == 292);
static_assert(offsetof(SSKILLSTATS, nPerDelay) == 296);
static_assert(offsetof(SSKILLSTATS, nMaxLvl) == 300);
static_assert(offsetof(SSKILLSTATS, nResultFlags) == 302);
static_assert(offsetof(SSKILLSTATS, dwHitFlags) == 304);
static_assert(offsetof(SSKILLSTATS, dwHitClass) == 308);
static_assert(offsetof(SSKILLSTATS, nCalc) == 312);
static_assert(offsetof(SSKILLSTATS, nParam) == 328);
static_assert(offsetof(SSKILLSTATS, nWeapSel) == 360);
static_assert(offsetof(SSKILLSTATS, nItemEffect) == 362);
static_assert(offsetof(SSKILLSTATS, nItemCltEffect) == 364);
static_assert(offsetof(SSKILLSTATS, nSkPoints) == 368);
static_assert(offsetof(SSKILLSTATS, nReqLevel) == 372);
static_assert(offsetof(SSKILLSTATS, nReqStr) == 374);
static_assert(offsetof(SSKILLSTATS, nReqDex) == 376);
static_assert(offsetof(SSKILLSTATS, nReqInt) == 378);
static_assert(offsetof(SSKILLSTATS, nReqVit) == 380);
static_assert(offsetof(SSKILLSTATS, nReqSkill) == 382);
static_assert(offsetof(SSKILLSTATS, nStartMana) == 388);
static_assert(offsetof(SSKILLSTATS, nMinMana) == 390);
static_assert(offsetof(SSKILLSTATS, nManaShift) == 392);
static_assert(offsetof(SSKILLSTATS, nMana) == 394);
static_assert(offsetof(SSKILLSTATS, nLvlMana) == 396);
static_assert(offsetof(SSKILLSTATS, nAttackRank) == 398);
static_assert(offsetof(SSKILLSTATS, nLineOfSight) == 399);
static_assert(offsetof(SSKILLSTATS, nDelay) == 400);
static_assert(offsetof(SSKILLSTATS, nSkillDesc) == 404);
static_assert(offsetof(SSKILLSTATS, nToHit) == 408);
static_assert(offsetof(SSKILLSTATS, nLevToHit) == 412);
static_assert(offsetof(SSKILLSTATS, nToHitCalc) == 416);
static_assert(offsetof(SSKILLSTATS, nHitShift) == 420);
static_assert(offsetof(SSKILLSTATS, nSrcDam) == 421);
static_assert(offsetof(SSKILLSTATS, nMinDam) == 424);
static_assert(offsetof(SSKILLSTATS, nMaxDam) == 428);
static_assert(offsetof(SSKILLSTATS, nMinLevDam) == 432);
static_assert(offsetof(SSKILLSTATS, nMaxLevDam) == 452);
static_assert(offsetof(SSKILLSTATS, nDmgSymPerCalc) == 472);
static_assert(offsetof(SSKILLSTATS, nEType) == 476);
static_assert(offsetof(SSKILLSTATS, nEMin) == 480);
static_assert(offsetof(SSKILLSTATS, nEMax) == 484);
static_assert(offsetof(SSKILLSTATS, nEMinLev) == 488);
static_assert(offsetof(SSKILLSTATS, nEMaxLev) == 508);
static_assert(offsetof(SSKILLSTATS, nEDmgSymPerCalc) == 528);
static_assert(offsetof(SSKILLSTATS, nELen) == 532);
static_assert(offsetof(SSKILLSTATS, nELevLen) == 536);
static_assert(offsetof(SSKILLSTATS, nELenSymPerCalc) == 548);
static_assert(offsetof(SSKILLSTATS, nRestrict) == 552);
static_assert(offsetof(SSKILLSTATS, nState) == 554);
static_assert(offsetof(SSKILLSTATS, nAiType) == 560);
static_assert(offsetof(SSKILLSTATS, nAiBonus) == 562);
static_assert(offsetof(SSKILLSTATS, nCostMult) == 564);
static_assert(offsetof(SSKILLSTATS, nCostAdd) == 568);

// One row of "skilldesc" (288 bytes, the compiled file format): what the
// skill screens show. Texts are string ids; formula fields hold a position in
// the skill description code buffer, or -1.
struct SSKILLDESCSTATS
{
    uint16_t wSkillDesc;     // 0   "skilldesc": own index, key of hSkillDescStatsLink
    uint8_t nSkillPage;      // 2   "skillpage"
    uint8_t nSkillRow;       // 3   "skillrow"
    uint8_t nSkillColumn;    // 4   "skillcolumn"
    uint8_t nListRow;        // 5   "ListRow"
    uint8_t nListPool;       // 6   "ListPool"
    uint8_t nIconCel;        // 7   "iconcel"
    uint16_t wStrName;       // 8   "str name"
    uint16_t wStrShort;      // 10  "str short"
    uint16_t wStrLong;       // 12  "str long"
    uint16_t wStrAlt;        // 14  "str alt"
    uint16_t wStrMana;       // 16  "str mana"
    int16_t nDescDam;        // 18  "descdam"
    int16_t nDescAtt;        // 20  "descatt"
    uint8_t nPad22[2];       // 22
    int32_t nDDamCalc[2];    // 24  "ddam calc1", "ddam calc2" (formula)
    int8_t nPDmElem[3];      // 32  "p1dmelem".."p3dmelem" (elemtypes)
    uint8_t nPad35;          // 35
    int32_t nPDmMin[3];      // 36  "p1dmmin".."p3dmmin" (formula)
    int32_t nPDmMax[3];      // 48  "p1dmmax".."p3dmmax" (formula)
    int16_t nDescMissile[3]; // 60  "descmissile1".."descmissile3"
    uint8_t nDescLine[6];    // 66  "descline1".."descline6"
    uint8_t nDsc2Line[4];    // 72  "dsc2line1".."dsc2line4"
    uint8_t nDsc3Line[7];    // 76  "dsc3line1".."dsc3line7"
    uint8_t nPad83;          // 83
    uint16_t wDescTextA[6];  // 84  "desctexta1".."desctexta6"
    uint16_t wDsc2TextA[4];  // 96  "dsc2texta1".."dsc2texta4"
    uint16_t wDsc3TextA[7];  // 104 "dsc3texta1".."dsc3texta7"
    uint16_t wDescTextB[6];  // 118 "desctextb1".."desctextb6"
    uint16_t wDsc2TextB[4];  // 130 "dsc2textb1".."dsc2textb4"
    uint16_t wDsc3TextB[7];  // 138 "dsc3textb1".."dsc3textb7"
    int32_t nDescCalcA[6];   // 152 "desccalca1".."desccalca6" (formula)
    int32_t nDsc2CalcA[4];   // 176 "dsc2calca1".."dsc2calca4" (formula)
    int32_t nDsc3CalcA[7];   // 192 "dsc3calca1".."dsc3calca7" (formula)
    int32_t nDescCalcB[6];   // 220 "desccalcb1".."desccalcb6" (formula)
    int32_t nDsc2CalcB[4];   // 244 "dsc2calcb1".."dsc2calcb4" (formula)
    int32_t nDsc3CalcB[7];   // 260 "dsc3calcb1".."dsc3calcb7" (formula)
};
static_assert(sizeof(SSKILLDESCSTATS) == 288);
static_assert(offsetof(SSKILLDESCSTATS, wSkillDesc) == 0);
static_assert(offsetof(SSKILLDESCSTATS, nSkillPage) == 2);
static_assert(offsetof(SSKILLDESCSTATS, nIconCel) == 7);
static_assert(offsetof(SSKILLDESCSTATS, wStrName) == 8);
static_assert(offsetof(SSKILLDESCSTATS, wStrMana) == 16);
static_assert(offsetof(SSKILLDESCSTATS, nDescDam) == 18);
static_assert(offsetof(SSKILLDESCSTATS, nDescAtt) == 20);
static_assert(offsetof(SSKILLDESCSTATS, nDDamCalc) == 24);
static_assert(offsetof(SSKILLDESCSTATS, nPDmElem) == 32);
static_assert(offsetof(SSKILLDESCSTATS, nPDmMin) == 36);
static_assert(offsetof(SSKILLDESCSTATS, nPDmMax) == 48);
static_assert(offsetof(SSKILLDESCSTATS, nDescMissile) == 60);
static_assert(offsetof(SSKILLDESCSTATS, nDescLine) == 66);
static_assert(offsetof(SSKILLDESCSTATS, nDsc2Line) == 72);
static_assert(offsetof(SSKILLDESCSTATS, nDsc3Line) == 76);
static_assert(offsetof(SSKILLDESCSTATS, wDescTextA) == 84);
static_assert(offsetof(SSKILLDESCSTATS, wDsc2TextA) == 96);
static_assert(offsetof(SSKILLDESCSTATS, wDsc3TextA) == 104);
static_assert(offsetof(SSKILLDESCSTATS, wDescTextB) == 118);
static_assert(offsetof(SSKILLDESCSTATS, wDsc2TextB) == 130);
static_assert(offsetof(SSKILLDESCSTATS, wDsc3TextB) == 138);
static_assert(offsetof(SSKILLDESCSTATS, nDescCalcA) == 152);
static_assert(offsetof(SSKILLDESCSTATS, nDsc2CalcA) == 176);
static_assert(offsetof(SSKILLDESCSTATS, nDsc3CalcA) == 192);
static_assert(offsetof(SSKILLDESCSTATS, nDescCalcB) == 220);
static_assert(offsetof(SSKILLDESCSTATS, nDsc2CalcB) == 244);
static_assert(offsetof(SSKILLDESCSTATS, nDsc3CalcB) == 260);

// Step 11 of load-all: "skills" and "skilldesc" with their code files
// "skillscode" and "skilldesccode", the class skill lists, the passive-state
// list and the skill lists of the pet types (pettype must be loaded first).
void DataTablesLoadSkills(void* pArchive);
// Frees the lists, the code buffers, both tables and their link tables,
// clearing the pointers and counts.
void DataTablesFreeSkills();

// A skills row, or null for a number outside the table.
const SSKILLSTATS* DataTablesGetSkillStats(int nSkill);
// A skilldesc row, or null for a number outside the table.
const SSKILLDESCSTATS* DataTablesGetSkillDescStats(int nSkillDesc);
// Whether the skill has the flag; 0 for a skill or flag outside the table.
int DataTablesTestSkillFlag(int nSkill, int nFlag);
// The number of skills of a character class (0 for a class outside 0-6).
int DataTablesGetClassSkillCount(int nClass);
// Skill nIndex of a class's list, or -1 outside the class or its count.
int DataTablesGetClassSkill(int nClass, int nIndex);
