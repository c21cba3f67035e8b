#pragma once
// The missiles table: every missile class with its behaviour flags, the
// numbers of the server and client functions that move it and make it hit,
// parameters, formulas, sub-missiles, damage by level, light, animation and
// collision. Its formula columns compile into the "misscode" buffer.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// Flag bits of a missiles row (dwFlags).
enum MISSILEFLAG : uint32_t
{
    MISSILEFLAG_LASTCOLLIDE = 0x1,
    MISSILEFLAG_EXPLOSION = 0x2,
    MISSILEFLAG_PIERCE = 0x4,
    MISSILEFLAG_CANSLOW = 0x8,
    MISSILEFLAG_CANDESTROY = 0x10,
    MISSILEFLAG_CLIENTSEND = 0x20,
    MISSILEFLAG_GETHIT = 0x40,
    MISSILEFLAG_SOFTHIT = 0x80,
    MISSILEFLAG_APPLYMASTERY = 0x100,
    MISSILEFLAG_RETURNFIRE = 0x200,
    MISSILEFLAG_TOWN = 0x400,
    MISSILEFLAG_SRCTOWN = 0x800,
    MISSILEFLAG_NOMULTISHOT = 0x1000,
    MISSILEFLAG_NOUNIQUEMOD = 0x2000,
    MISSILEFLAG_HALF2HSRC = 0x4000,
    MISSILEFLAG_MISSILESKILL = 0x8000,
};

constexpr int MISSILE_CELFILE_SIZE = 64;
constexpr int MISSILE_LEVEL_BANDS = 5;
constexpr int MISSILE_MAX_COLLIDE_TYPE = 8;

// One row of "missiles" (420 bytes, the compiled file format). The missile
// class is the row index. Lookup fields hold -1 for none; formula fields the
// position of their code in the missile code buffer, or -1.
struct SMISSILESTATS
{
    uint16_t wMissile;                       // 0   "Missile": own index
    uint8_t nPad2[2];                        // 2
    uint32_t dwFlags;                        // 4   MISSILEFLAG bits
    int16_t nCltDoFunc;                      // 8   "pCltDoFunc"
    int16_t nCltHitFunc;                     // 10  "pCltHitFunc"
    int16_t nSrvDoFunc;                      // 12  "pSrvDoFunc"
    int16_t nSrvHitFunc;                     // 14  "pSrvHitFunc"
    int16_t nSrvDmgFunc;                     // 16  "pSrvDmgFunc"
    int16_t nTravelSound;                    // 18  "TravelSound"
    int16_t nHitSound;                       // 20  "HitSound"
    int16_t nExplosionMissile;               // 22  "ExplosionMissile"
    int16_t nSubMissile[3];                  // 24  "SubMissile1".."SubMissile3"
    int16_t nCltSubMissile[3];               // 30  "CltSubMissile1".."CltSubMissile3"
    int16_t nHitSubMissile[4];               // 36  "HitSubMissile1".."HitSubMissile4"
    int16_t nCltHitSubMissile[4];            // 44  "CltHitSubMissile1".."CltHitSubMissile4"
    int16_t nProgSound;                      // 52  "ProgSound"
    int16_t nProgOverlay;                    // 54  "ProgOverlay"
    int32_t nParam[5];                       // 56  "Param1".."Param5"
    int32_t nSHitPar[3];                     // 76  "sHitPar1".."sHitPar3"
    int32_t nCltParam[5];                    // 88  "CltParam1".."CltParam5"
    int32_t nCHitPar[3];                     // 108 "cHitPar1".."cHitPar3"
    int32_t nDParam[2];                      // 120 "dParam1", "dParam2"
    int32_t nSrvCalc1;                       // 128 "SrvCalc1"
    int32_t nCltCalc1;                       // 132 "CltCalc1"
    int32_t nSHitCalc1;                      // 136 "SHitCalc1"
    int32_t nCHitCalc1;                      // 140 "CHitCalc1"
    int32_t nDmgCalc1;                       // 144 "DmgCalc1"
    uint8_t nHitClass;                       // 148 "HitClass"
    uint8_t nPad149;                         // 149
    int16_t nRange;                          // 150 "Range"
    int16_t nLevRange;                       // 152 "LevRange"
    uint8_t nVel;                            // 154 "Vel"
    uint8_t nVelLev;                         // 155 "VelLev"
    uint8_t nMaxVel;                         // 156 "MaxVel"
    uint8_t nPad157;                         // 157
    int16_t nAccel;                          // 158 "Accel"
    int16_t nAnimRate;                       // 160 "animrate"
    int16_t nXOffset;                        // 162 "xoffset"
    int16_t nYOffset;                        // 164 "yoffset"
    int16_t nZOffset;                        // 166 "zoffset"
    uint32_t dwHitFlags;                     // 168 "HitFlags"
    int16_t nResultFlags;                    // 172 "ResultFlags"
    uint8_t nKnockBack;                      // 174 "KnockBack"
    uint8_t nPad175;                         // 175
    int32_t nMinDamage;                      // 176 "MinDamage"
    int32_t nMaxDamage;                      // 180 "MaxDamage"
    int32_t nMinLevDam[MISSILE_LEVEL_BANDS]; // 184 "MinLevDam1".."MinLevDam5"
    int32_t nMaxLevDam[MISSILE_LEVEL_BANDS]; // 204 "MaxLevDam1".."MaxLevDam5"
    int32_t nDmgSymPerCalc;                  // 224 "DmgSymPerCalc"
    int8_t nEType;                           // 228 "EType" (elemtypes)
    uint8_t nPad229[3];                      // 229
    int32_t nEMin;                           // 232 "EMin"
    int32_t nEMax;                           // 236 "EMax"
    int32_t nMinELev[MISSILE_LEVEL_BANDS];   // 240 "MinELev1".."MinELev5"
    int32_t nMaxELev[MISSILE_LEVEL_BANDS];   // 260 "MaxELev1".."MaxELev5"
    int32_t nEDmgSymPerCalc;                 // 280 "EDmgSymPerCalc"
    int32_t nELen;                           // 284 "ELen"
    int32_t nELevLen[3];                     // 288 "ELevLen1".."ELevLen3"
    uint8_t nCltSrcTown;                     // 300 "CltSrcTown"
    uint8_t nSrcDamage;                      // 301 "SrcDamage"
    uint8_t nSrcMissDmg;                     // 302 "SrcMissDmg"
    uint8_t nHoly;                           // 303 "Holy"
    uint8_t nLight;                          // 304 "Light"
    uint8_t nFlicker;                        // 305 "Flicker"
    uint8_t nRed;                            // 306 "Red"
    uint8_t nGreen;                          // 307 "Green"
    uint8_t nBlue;                           // 308 "Blue"
    uint8_t nInitSteps;                      // 309 "InitSteps"
    uint8_t nActivate;                       // 310 "Activate"
    uint8_t nLoopAnim;                       // 311 "LoopAnim"
    char szCelFile[MISSILE_CELFILE_SIZE];    // 312 "CelFile"
    uint8_t nAnimLen;                        // 376 "AnimLen"
    uint8_t nPad377[3];                      // 377
    int32_t nRandStart;                      // 380 "RandStart"
    uint8_t nSubLoop;                        // 384 "SubLoop"
    uint8_t nSubStart;                       // 385 "SubStart"
    uint8_t nSubStop;                        // 386 "SubStop"
    uint8_t nCollideType;                    // 387 "CollideType", 0 to 8
    uint8_t nCollision;                      // 388 "Collision"
    uint8_t nClientCol;                      // 389 "ClientCol"
    uint8_t nCollideKill;                    // 390 "CollideKill"
    uint8_t nCollideFriend;                  // 391 "CollideFriend"
    uint8_t nNextHit;                        // 392 "NextHit"
    uint8_t nNextDelay;                      // 393 "NextDelay"
    uint8_t nSize;                           // 394 "Size"
    uint8_t nToHit;                          // 395 "ToHit"
    uint8_t nAlwaysExplode;                  // 396 "AlwaysExplode"
    uint8_t nTrans;                          // 397 "Trans"
    uint8_t nQty;                            // 398 "Qty"
    uint8_t nPad399;                         // 399
    int32_t nSpecialSetup;                   // 400 "SpecialSetup"
    int16_t nSkill;                          // 404 "Skill"
    uint8_t nHitShift;                       // 406 "HitShift"
    uint8_t nPad407[5];                      // 407
    int32_t nDamageRate;                     // 412 "DamageRate"
    uint8_t nNumDirections;                  // 416 "NumDirections"
    uint8_t nAnimSpeed;                      // 417 "AnimSpeed"
    uint8_t nLocalBlood;                     // 418 "LocalBlood"
    uint8_t nPad419;                         // 419
};
static_assert(sizeof(SMISSILESTATS) == 420);
static_assert(offsetof(SMISSILESTATS, dwFlags) == 4);
static_assert(offsetof(SMISSILESTATS, nCltDoFunc) == 8);
static_assert(offsetof(SMISSILESTATS, nSrvDoFunc) == 12);
static_assert(offsetof(SMISSILESTATS, nSrvDmgFunc) == 16);
static_assert(offsetof(SMISSILESTATS, nTravelSound) == 18);
static_assert(offsetof(SMISSILESTATS, nExplosionMissile) == 22);
static_assert(offsetof(SMISSILESTATS, nSubMissile) == 24);
static_assert(offsetof(SMISSILESTATS, nCltSubMissile) == 30);
static_assert(offsetof(SMISSILESTATS, nHitSubMissile) == 36);
static_assert(offsetof(SMISSILESTATS, nCltHitSubMissile) == 44);
static_assert(offsetof(SMISSILESTATS, nProgSound) == 52);
static_assert(offsetof(SMISSILESTATS, nProgOverlay) == 54);
static_assert(offsetof(SMISSILESTATS, nParam) == 56);
static_assert(offsetof(SMISSILESTATS, nSHitPar) == 76);
static_assert(offsetof(SMISSILESTATS, nCltParam) == 88);
static_assert(offsetof(SMISSILESTATS, nCHitPar) == 108);
static_assert(offsetof(SMISSILESTATS, nDParam) == 120);
static_assert(offsetof(SMISSILESTATS, nSrvCalc1) == 128);
static_assert(offsetof(SMISSILESTATS, nCltCalc1) == 132);
static_assert(offsetof(SMISSILESTATS, nSHitCalc1) == 136);
static_assert(offsetof(SMISSILESTATS, nCHitCalc1) == 140);
static_assert(offsetof(SMISSILESTATS, nDmgCalc1) == 144);
static_assert(offsetof(SMISSILESTATS, nHitClass) == 148);
static_assert(offsetof(SMISSILESTATS, nRange) == 150);
static_assert(offsetof(SMISSILESTATS, nLevRange) == 152);
static_assert(offsetof(SMISSILESTATS, nVel) == 154);
static_assert(offsetof(SMISSILESTATS, nVelLev) == 155);
static_assert(offsetof(SMISSILESTATS, nMaxVel) == 156);
static_assert(offsetof(SMISSILESTATS, nAccel) == 158);
static_assert(offsetof(SMISSILESTATS, nAnimRate) == 160);
static_assert(offsetof(SMISSILESTATS, nXOffset) == 162);
static_assert(offsetof(SMISSILESTATS, nZOffset) == 166);
static_assert(offsetof(SMISSILESTATS, dwHitFlags) == 168);
static_assert(offsetof(SMISSILESTATS, nResultFlags) == 172);
static_assert(offsetof(SMISSILESTATS, nKnockBack) == 174);
static_assert(offsetof(SMISSILESTATS, nMinDamage) == 176);
static_assert(offsetof(SMISSILESTATS, nMaxDamage) == 180);
static_assert(offsetof(SMISSILESTATS, nMinLevDam) == 184);
static_assert(offsetof(SMISSILESTATS, nMaxLevDam) == 204);
static_assert(offsetof(SMISSILESTATS, nDmgSymPerCalc) == 224);
static_assert(offsetof(SMISSILESTATS, nEType) == 228);
static_assert(offsetof(SMISSILESTATS, nEMin) == 232);
static_assert(offsetof(SMISSILESTATS, nEMax) == 236);
static_assert(offsetof(SMISSILESTATS, nMinELev) == 240);
static_assert(offsetof(SMISSILESTATS, nMaxELev) == 260);
static_assert(offsetof(SMISSILESTATS, nEDmgSymPerCalc) == 280);
static_assert(offsetof(SMISSILESTATS, nELen) == 284);
static_assert(offsetof(SMISSILESTATS, nELevLen) == 288);
static_assert(offsetof(SMISSILESTATS, nCltSrcTown) == 300);
static_assert(offsetof(SMISSILESTATS, nSrcDamage) == 301);
static_assert(offsetof(SMISSILESTATS, nSrcMissDmg) == 302);
static_assert(offsetof(SMISSILESTATS, nHoly) == 303);
static_assert(offsetof(SMISSILESTATS, nLight) == 304);
static_assert(offsetof(SMISSILESTATS, nInitSteps) == 309);
static_assert(offsetof(SMISSILESTATS, nLoopAnim) == 311);
static_assert(offsetof(SMISSILESTATS, szCelFile) == 312);
static_assert(offsetof(SMISSILESTATS, nAnimLen) == 376);
static_assert(offsetof(SMISSILESTATS, nRandStart) == 380);
static_assert(offsetof(SMISSILESTATS, nSubLoop) == 384);
static_assert(offsetof(SMISSILESTATS, nCollideType) == 387);
static_assert(offsetof(SMISSILESTATS, nCollision) == 388);
static_assert(offsetof(SMISSILESTATS, nCollideFriend) == 391);
static_assert(offsetof(SMISSILESTATS, nNextHit) == 392);
static_assert(offsetof(SMISSILESTATS, nSize) == 394);
static_assert(offsetof(SMISSILESTATS, nQty) == 398);
static_assert(offsetof(SMISSILESTATS, nSpecialSetup) == 400);
static_assert(offsetof(SMISSILESTATS, nSkill) == 404);
static_assert(offsetof(SMISSILESTATS, nHitShift) == 406);
static_assert(offsetof(SMISSILESTATS, nDamageRate) == 412);
static_assert(offsetof(SMISSILESTATS, nNumDirections) == 416);
static_assert(offsetof(SMISSILESTATS, nAnimSpeed) == 417);
static_assert(offsetof(SMISSILESTATS, nLocalBlood) == 418);

// Functions of missile formulas, in the numbering of the compiled code.
enum MISSILEFORMULAFUNC : int32_t
{
    MISSFUNC_MIN = 0,
    MISSFUNC_MAX = 1,
    MISSFUNC_RAND = 2,
    MISSFUNC_SKILL = 3,
    MISSFUNC_MISS = 4,
    NUM_MISSFUNCS = 5,
};

// Step 9 of load-all: the missiles rows (needs overlay, sounds, "elemtypes",
// the skill key list and, for formulas, "skillcalc" and "misscalc"), then the
// "misscode" code file.
void DataTablesLoadMissiles(void* pArchive);
// Frees the code buffer, the rows and the link table, clearing them.
void DataTablesFreeMissiles();

// A missiles row, or null for a class outside the table.
const SMISSILESTATS* DataTablesGetMissileStats(int32_t nMissile);
// Vel + VelLev x level / 8; 0 for a class outside the table.
int32_t DataTablesGetMissileVelocity(int32_t nMissile, int32_t nLevel);

// The compile callbacks of the missile formula columns.
int sMissilesFormulaFunction(const char* szWord);
int sMissilesFormulaArgs(int nFunction);
int sMissilesFormulaReference(const char* szReference, int* pbIsRow, int nPosition, int nFunction);
void sMissilesFormulaColumn(const char* szText, void* pRow, int32_t nOffset);
