#pragma once
// The fixed things of a level: the objects table (one row per object class),
// the object groups that levels place, and the shrine effects.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "Platform/KaLang/KaLang.h"

constexpr int NUM_OBJECT_MODES = 8;
constexpr int OBJECT_NAME_SIZE = 64;
constexpr int OBJECT_TOKEN_SIZE = 3;
constexpr int OBJECT_PARMS = 8;
constexpr int OBJECT_PIECES = 8; // "S1".."S8"

// One row of "objects" (448 bytes, the compiled file format). The object
// class is the row index. Frame counts are held in 1/256 frames once loaded.
struct SOBJECTDATA
{
    char szName[OBJECT_NAME_SIZE];           // 0   "Name": string key
    Unicode wszName[OBJECT_NAME_SIZE];       // 64  localised name, filled after loading
    char szToken[OBJECT_TOKEN_SIZE];         // 192 "Token"
    uint8_t nSpawnMax;                       // 195 "SpawnMax"
    uint8_t nSelectable[NUM_OBJECT_MODES];   // 196 "Selectable0".."Selectable7"
    uint8_t nTrapProb;                       // 204 "TrapProb"
    uint8_t nPad205[3];                      // 205
    int32_t nSizeX;                          // 208 "SizeX"
    int32_t nSizeY;                          // 212 "SizeY"
    int32_t nFrameCnt[NUM_OBJECT_MODES];     // 216 "FrameCnt0".."FrameCnt7"
    int16_t nFrameDelta[NUM_OBJECT_MODES];   // 248 "FrameDelta0".."FrameDelta7"
    uint8_t nCycleAnim[NUM_OBJECT_MODES];    // 264 "CycleAnim0".."CycleAnim7"
    uint8_t nLit[NUM_OBJECT_MODES];          // 272 "Lit0".."Lit7"
    uint8_t nBlocksLight[NUM_OBJECT_MODES];  // 280 "BlocksLight0".."BlocksLight7"
    uint8_t nHasCollision[NUM_OBJECT_MODES]; // 288 "HasCollision0".."HasCollision7"
    uint8_t nIsAttackable;                   // 296 "IsAttackable0"
    uint8_t nStart[NUM_OBJECT_MODES];        // 297 "Start0".."Start7"
    uint8_t nOrderFlag[NUM_OBJECT_MODES];    // 305 "OrderFlag0".."OrderFlag7"
    uint8_t nEnvEffect;                      // 313 "EnvEffect"
    uint8_t nIsDoor;                         // 314 "IsDoor"
    uint8_t nBlocksVis;                      // 315 "BlocksVis"
    uint8_t nOrientation;                    // 316 "Orientation"
    uint8_t nPreOperate;                     // 317 "PreOperate"
    uint8_t nTrans;                          // 318 "Trans"
    uint8_t nMode[NUM_OBJECT_MODES];         // 319 "Mode0".."Mode7"
    uint8_t nPad327;                         // 327
    int32_t nXOffset;                        // 328 "Xoffset"
    int32_t nYOffset;                        // 332 "Yoffset"
    uint8_t nDraw;                           // 336 "Draw"
    uint8_t nHD;                             // 337 "HD": composite piece flags from here
    uint8_t nTR;                             // 338 "TR"
    uint8_t nLG;                             // 339 "LG"
    uint8_t nRA;                             // 340 "RA"
    uint8_t nLA;                             // 341 "LA"
    uint8_t nRH;                             // 342 "RH"
    uint8_t nLH;                             // 343 "LH"
    uint8_t nSH;                             // 344 "SH"
    uint8_t nS[OBJECT_PIECES];               // 345 "S1".."S8"
    uint8_t nTotalPieces;                    // 353 "TotalPieces"
    uint8_t nXSpace;                         // 354 "XSpace"
    uint8_t nYSpace;                         // 355 "YSpace"
    uint8_t nRed;                            // 356 "Red"
    uint8_t nGreen;                          // 357 "Green"
    uint8_t nBlue;                           // 358 "Blue"
    uint8_t nSubClass;                       // 359 "SubClass"
    int32_t nNameOffset;                     // 360 "NameOffset"
    uint8_t nPad364;                         // 364
    uint8_t nMonsterOK;                      // 365 "MonsterOK"
    uint8_t nOperateRange;                   // 366 "OperateRange"
    uint8_t nShrineFunction;                 // 367 "ShrineFunction"
    uint8_t nAct;                            // 368 "Act"
    uint8_t nLockable;                       // 369 "Lockable"
    uint8_t nGore;                           // 370 "Gore"
    uint8_t nRestore;                        // 371 "Restore"
    uint8_t nRestoreVirgins;                 // 372 "RestoreVirgins"
    uint8_t nSync;                           // 373 "Sync"
    uint8_t nPad374[2];                      // 374
    int32_t nParm[OBJECT_PARMS];             // 376 "Parm0".."Parm7"
    uint8_t nTgtFX;                          // 408 "nTgtFX"
    uint8_t nTgtFY;                          // 409 "nTgtFY"
    uint8_t nTgtBX;                          // 410 "nTgtBX"
    uint8_t nTgtBY;                          // 411 "nTgtBY"
    uint8_t nDamage;                         // 412 "Damage"
    uint8_t nCollisionSubst;                 // 413 "CollisionSubst"
    uint8_t nPad414[2];                      // 414
    int32_t nLeft;                           // 416 "Left"
    int32_t nTop;                            // 420 "Top"
    int32_t nWidth;                          // 424 "Width"
    int32_t nHeight;                         // 428 "Height"
    uint8_t nBeta;                           // 432 "Beta"
    uint8_t nInitFn;                         // 433 "InitFn"
    uint8_t nPopulateFn;                     // 434 "PopulateFn"
    uint8_t nOperateFn;                      // 435 "OperateFn"
    uint8_t nClientFn;                       // 436 "ClientFn"
    uint8_t nOverlay;                        // 437 "Overlay"
    uint8_t nBlockMissile;                   // 438 "BlockMissile"
    uint8_t nDrawUnder;                      // 439 "DrawUnder"
    uint8_t nOpenWarp;                       // 440 "OpenWarp"
    uint8_t nPad441[3];                      // 441
    int32_t nAutoMap;                        // 444 "AutoMap"
};
static_assert(sizeof(SOBJECTDATA) == 448);
static_assert(offsetof(SOBJECTDATA, wszName) == 64);
static_assert(offsetof(SOBJECTDATA, szToken) == 192);
static_assert(offsetof(SOBJECTDATA, nSpawnMax) == 195);
static_assert(offsetof(SOBJECTDATA, nSelectable) == 196);
static_assert(offsetof(SOBJECTDATA, nTrapProb) == 204);
static_assert(offsetof(SOBJECTDATA, nSizeX) == 208);
static_assert(offsetof(SOBJECTDATA, nSizeY) == 212);
static_assert(offsetof(SOBJECTDATA, nFrameCnt) == 216);
static_assert(offsetof(SOBJECTDATA, nFrameDelta) == 248);
static_assert(offsetof(SOBJECTDATA, nCycleAnim) == 264);
static_assert(offsetof(SOBJECTDATA, nLit) == 272);
static_assert(offsetof(SOBJECTDATA, nBlocksLight) == 280);
static_assert(offsetof(SOBJECTDATA, nHasCollision) == 288);
static_assert(offsetof(SOBJECTDATA, nIsAttackable) == 296);
static_assert(offsetof(SOBJECTDATA, nStart) == 297);
static_assert(offsetof(SOBJECTDATA, nOrderFlag) == 305);
static_assert(offsetof(SOBJECTDATA, nEnvEffect) == 313);
static_assert(offsetof(SOBJECTDATA, nIsDoor) == 314);
static_assert(offsetof(SOBJECTDATA, nBlocksVis) == 315);
static_assert(offsetof(SOBJECTDATA, nOrientation) == 316);
static_assert(offsetof(SOBJECTDATA, nPreOperate) == 317);
static_assert(offsetof(SOBJECTDATA, nTrans) == 318);
static_assert(offsetof(SOBJECTDATA, nMode) == 319);
static_assert(offsetof(SOBJECTDATA, nXOffset) == 328);
static_assert(offsetof(SOBJECTDATA, nYOffset) == 332);
static_assert(offsetof(SOBJECTDATA, nDraw) == 336);
static_assert(offsetof(SOBJECTDATA, nHD) == 337);
static_assert(offsetof(SOBJECTDATA, nSH) == 344);
static_assert(offsetof(SOBJECTDATA, nS) == 345);
static_assert(offsetof(SOBJECTDATA, nTotalPieces) == 353);
static_assert(offsetof(SOBJECTDATA, nSubClass) == 359);
static_assert(offsetof(SOBJECTDATA, nNameOffset) == 360);
static_assert(offsetof(SOBJECTDATA, nMonsterOK) == 365);
static_assert(offsetof(SOBJECTDATA, nShrineFunction) == 367);
static_assert(offsetof(SOBJECTDATA, nSync) == 373);
static_assert(offsetof(SOBJECTDATA, nParm) == 376);
static_assert(offsetof(SOBJECTDATA, nTgtFX) == 408);
static_assert(offsetof(SOBJECTDATA, nDamage) == 412);
static_assert(offsetof(SOBJECTDATA, nCollisionSubst) == 413);
static_assert(offsetof(SOBJECTDATA, nLeft) == 416);
static_assert(offsetof(SOBJECTDATA, nHeight) == 428);
static_assert(offsetof(SOBJECTDATA, nBeta) == 432);
static_assert(offsetof(SOBJECTDATA, nInitFn) == 433);
static_assert(offsetof(SOBJECTDATA, nClientFn) == 436);
static_assert(offsetof(SOBJECTDATA, nBlockMissile) == 438);
static_assert(offsetof(SOBJECTDATA, nOpenWarp) == 440);
static_assert(offsetof(SOBJECTDATA, nAutoMap) == 444);

// Bit of an objects row's "SubClass".
constexpr uint8_t OBJECT_SUBCLASS_1 = 0x1;
constexpr uint8_t OBJECT_SUBCLASS_4 = 0x4;
constexpr uint8_t OBJECT_SUBCLASS_WELL = 0x20; // regains a charge every Parm0 frames, up to 2 x Parm2

constexpr int OBJECT_GROUP_SLOTS = 8;

// One row of "objgroup" (52 bytes, the compiled file format).
struct SOBJECTGROUP
{
    int32_t nID[OBJECT_GROUP_SLOTS];      // 0  "ID0".."ID7": object class of each slot
    uint8_t nDensity[OBJECT_GROUP_SLOTS]; // 32 "DENSITY0".."DENSITY7"
    uint8_t nProb[OBJECT_GROUP_SLOTS];    // 40 "PROB0".."PROB7"
    uint8_t nShrines;                     // 48 "SHRINES"
    uint8_t nWells;                       // 49 "WELLS"
    uint8_t nPad50[2];                    // 50
};
static_assert(sizeof(SOBJECTGROUP) == 52);
static_assert(offsetof(SOBJECTGROUP, nDensity) == 32);
static_assert(offsetof(SOBJECTGROUP, nProb) == 40);
static_assert(offsetof(SOBJECTGROUP, nShrines) == 48);
static_assert(offsetof(SOBJECTGROUP, nWells) == 49);

constexpr int SHRINE_VIEW_NAME_SIZE = 32;
constexpr int SHRINE_PHRASE_SIZE = 128;

// One row of "shrines" (184 bytes, the compiled file format).
struct SSHRINEDATA
{
    uint8_t nCode;                          // 0   "Code": shrine effect code
    uint8_t nPad1[3];                       // 1
    int32_t nArg0;                          // 4   "Arg0"
    int32_t nArg1;                          // 8   "Arg1"
    int32_t nDurationInFrames;              // 12  "Duration in frames"
    uint8_t nResetTimeInMinutes;            // 16  "reset time in minutes"
    uint8_t nRarity;                        // 17  "rarity"
    char szViewName[SHRINE_VIEW_NAME_SIZE]; // 18  "view name"
    char szNiftyPhrase[SHRINE_PHRASE_SIZE]; // 50  "niftyphrase"
    uint8_t nEffectClass;                   // 178 "effectclass"
    uint8_t nPad179;                        // 179
    int32_t nLevelMin;                      // 180 "LevelMin"
};
static_assert(sizeof(SSHRINEDATA) == 184);
static_assert(offsetof(SSHRINEDATA, nArg0) == 4);
static_assert(offsetof(SSHRINEDATA, nArg1) == 8);
static_assert(offsetof(SSHRINEDATA, nDurationInFrames) == 12);
static_assert(offsetof(SSHRINEDATA, nResetTimeInMinutes) == 16);
static_assert(offsetof(SSHRINEDATA, nRarity) == 17);
static_assert(offsetof(SSHRINEDATA, szViewName) == 18);
static_assert(offsetof(SSHRINEDATA, szNiftyPhrase) == 50);
static_assert(offsetof(SSHRINEDATA, nEffectClass) == 178);
static_assert(offsetof(SSHRINEDATA, nLevelMin) == 180);

// The objects rows and their count.
struct SOBJECTDATATABLE
{
    SOBJECTDATA* ptRows;
    int32_t nObjectCount;
};
extern SOBJECTDATATABLE sgtObjectDataTable;

// The shrines rows and their count.
struct SSHRINEDATATABLE
{
    SSHRINEDATA* ptRows;
    int32_t nShrineCount;
};
extern SSHRINEDATATABLE sgtShrineDataTable;

// Step 24 of load-all, in this order. The objects loader fills the localised
// names and turns frame counts into 1/256 frames.
void DataTablesLoadObjects(void* pArchive);
void DataTablesLoadObjGroups(void* pArchive);
void DataTablesLoadShrines(void* pArchive);
// Each frees its rows and clears the pointer and count.
void DataTablesFreeObjects();
void DataTablesFreeObjGroups();
void DataTablesFreeShrines();

// The objects row of a class; an index outside the table fails an assertion.
const SOBJECTDATA* DataTablesGetObjectData(int32_t nIndex);
// The objects row of a class, or null outside the table (for the unit rules,
// which answer neutral values for such units).
const SOBJECTDATA* DataTablesFindObjectData(int32_t nIndex);
// The objgroup row, or null outside the table.
const SOBJECTGROUP* DataTablesGetObjGroup(int32_t nIndex);
// The shrines row; an index outside the table fails an assertion.
const SSHRINEDATA* DataTablesGetShrineData(int32_t nIndex);
int32_t DataTablesGetShrineCount();
