#pragma once
// What the rules keep for a missile unit: its missile data record with the
// skill and level it was fired with, its lifetime, the unit it last hit and
// its target; and its damage: the damage record the game server writes onto
// the missile, the damage-by-level of missile classes and the missile
// formulas with their calc codes.
//
// Null handles: every accessor of the missile data answers a neutral value
// (0, or the one named) and every setter does nothing for a null unit, a unit
// that is not a missile or a missile without data.
#include <cstddef>
#include <cstdint>

#include "KaCommon/UNITS/Units.h"

struct SMISSTREAM;

constexpr uint32_t MISSILE_NO_UNIT_ID = 0xFFFFFFFF;

// Bits of the missile data's damage flags.
constexpr uint32_t MISSILEDAMAGE_WEAPON = 0x1; // the record carried weapon damage
constexpr uint32_t MISSILEDAMAGE_FLAG4 = 0x2;  // the record had its flag 0x4

struct SMISSILEDATA
{
    // What a flying missile reads every frame comes first: the record's
    // first 16 bytes never straddle two cache lines.
    // The last room the missile was found in out of town, so that the town
    // test runs only when the missile has changed rooms; null before the first.
    HROOM hOutOfTownRoom;
    int16_t nCurrentFrame;  // frames lived
    int16_t nActivateFrame; // frames after which the missile activates
    uint32_t dwFlags;       // behaviour flags of the game server's missile functions
    int16_t nTotalFrames;   // lifetime in frames
    int16_t nExtraA;        // a value kept for the missile
    int16_t nExtraB;        // a second value
    int16_t nSkill;         // skill whose damage it carries (rows with MissileSkill)
    int16_t nLevel;         // skill level it was fired at; default level of its formulas
    uint32_t dwDamageFlags; // MISSILEDAMAGE bits
    int32_t eLastHitType;   // unit type of the last unit hit (rows with LastCollide)
    uint32_t dwLastHitId;   // its id; MISSILE_NO_UNIT_ID when none
    int32_t eTargetType;    // type of the target unit
    uint32_t dwTargetId;    // its id; MISSILE_NO_UNIT_ID when none
    int32_t nParam;         // free value of the missile's functions
    int32_t nCounter;       // free counter of the missile's functions
    SMISSTREAM* ptStream;   // the missile's stream record, or null
};

// ---------------------------------------------------------------------------
// Missile data
// ---------------------------------------------------------------------------

// For a missile without data: a zero-filled record from the unit's pool with
// no last hit.
void MissileAllocData(HUNIT hUnit);
void MissileFreeData(HUNIT hUnit);
uint32_t MissileGetFlags(HUNIT hUnit);
void MissileSetFlags(HUNIT hUnit, uint32_t dwFlags);
// The skill is stored clamped to 0..32767.
int32_t MissileGetSkill(HUNIT hUnit);
void MissileSetSkill(HUNIT hUnit, int32_t nSkill);
// The level keeps its low 16 bits.
int32_t MissileGetLevel(HUNIT hUnit);
void MissileSetLevel(HUNIT hUnit, int32_t nLevel);
// Frame counts are saturated to -32768..32767.
int32_t MissileGetTotalFrames(HUNIT hUnit);
void MissileSetTotalFrames(HUNIT hUnit, int32_t nFrames);
int32_t MissileGetCurrentFrame(HUNIT hUnit);
// The room last found out of town (null: none yet, or no data).
HROOM MissileGetOutOfTownRoom(HUNIT hUnit);
void MissileSetOutOfTownRoom(HUNIT hUnit, HROOM hRoom);
void MissileSetCurrentFrame(HUNIT hUnit, int32_t nFrame);
int32_t MissileGetRemainingFrames(HUNIT hUnit);
int32_t MissileGetActivateFrame(HUNIT hUnit);
void MissileSetActivateFrame(HUNIT hUnit, int32_t nFrame);
// Extra A reads -1 without data; both keep their low 16 bits.
int32_t MissileGetExtraA(HUNIT hUnit);
void MissileSetExtraA(HUNIT hUnit, int32_t nValue);
int32_t MissileGetExtraB(HUNIT hUnit);
void MissileSetExtraB(HUNIT hUnit, int32_t nValue);
int32_t MissileGetParam(HUNIT hUnit);
void MissileSetParam(HUNIT hUnit, int32_t nValue);
int32_t MissileGetCounter(HUNIT hUnit);
void MissileSetCounter(HUNIT hUnit, int32_t nValue);
// The missile unit's animation rate, saturated like the frame counts.
int32_t MissileGetAnimRate(HUNIT hUnit);
void MissileSetAnimRate(HUNIT hUnit, int32_t nRate);
// A null target records type 0 and no id.
void MissileSetTargetUnit(HUNIT hUnit, HUNIT hTarget);
void MissileGetTargetUnit(HUNIT hUnit, int32_t* peType, uint32_t* pdwId);
// Only for missiles whose row has LastCollide: a null unit forgets the id and
// keeps the type.
void MissileRecordHitUnit(HUNIT hUnit, HUNIT hHit);
BOOL MissileWasUnitHit(HUNIT hUnit, HUNIT hOther);
// The missiles row index of a missile; 0 for other units.
int32_t MissileGetClass(HUNIT hUnit);
// HitClass of the missile's row; 0 for a class outside the table.
int32_t MissileGetHitClass(HUNIT hUnit);
void MissileSetStream(HUNIT hUnit, SMISSTREAM* ptStream);
SMISSTREAM* MissileGetStream(HUNIT hUnit);

// ---------------------------------------------------------------------------
// Missile damage
// ---------------------------------------------------------------------------

// Words of a missile damage record (SMISSILEDAMAGE::nWords).
enum MISSILEDAMAGEWORD : int32_t
{
    MDW_FLAGS = 0,
    MDW_MIN = 1,
    MDW_MAX = 2,
    MDW_FIRE_MIN = 3, // type 1 minimum, maximum, length
    MDW_FIRE_MAX = 4,
    MDW_FIRE_LEN = 5,
    MDW_TYPE2_MIN = 6,
    MDW_TYPE2_MAX = 7,
    MDW_TYPE3_MIN = 8,
    MDW_TYPE3_MAX = 9,
    MDW_TYPE4_MIN = 10, // type 4 (and 12) minimum, maximum, length
    MDW_TYPE4_MAX = 11,
    MDW_TYPE4_LEN = 12,
    MDW_TYPE5_MIN = 13, // type 5 minimum, maximum, length
    MDW_TYPE5_MAX = 14,
    MDW_TYPE5_LEN = 15,
    MDW_TYPE5_DIVISOR = 16, // stat 326 of the damage unit
    MDW_TYPE6_MIN = 17,
    MDW_TYPE6_MAX = 18,
    MDW_TYPE7_MIN = 19,
    MDW_TYPE7_MAX = 20,
    MDW_TYPE8_MIN = 21,
    MDW_TYPE8_MAX = 22,
    MDW_TYPE9_LEN = 23,
    MDW_TYPE11_MIN = 24,
    MDW_TYPE11_MAX = 25,
    MDW_TYPE11_LEN = 26,
    MDW_STAT121 = 27, // sums of stats 121, 122 and 120 of the damage unit
    MDW_STAT122 = 28,
    MDW_STAT120 = 29,
    MDW_PERCENT = 30, // damage percent, at least -90
    NUM_MISSILE_DAMAGE_WORDS = 31,
};

// Flags of a missile damage record's first word.
constexpr int32_t MISSILEDMG_WEAPON = 0x1;  // weapon damage carried
constexpr int32_t MISSILEDMG_SPECIAL = 0x2; // the special-hit roll succeeded
constexpr int32_t MISSILEDMG_FLAG4 = 0x4;
constexpr int32_t MISSILEDMG_HOLY1 = 0x100;
constexpr int32_t MISSILEDMG_HOLY2 = 0x200;
constexpr int32_t MISSILEDMG_HOLY4 = 0x400;
constexpr int32_t MISSILE_MIN_DAMAGE_PERCENT = -90;

// The damage of a missile as the game server hands it over (124 bytes).
struct SMISSILEDAMAGE
{
    int32_t nWords[NUM_MISSILE_DAMAGE_WORDS];
};
static_assert(sizeof(SMISSILEDAMAGE) == 124);

// Fills the record with the damage of the missile fired by the owner at the
// level: the skill's or missile class's damage, the owner's weapon share or
// the source's missile share, bonuses and elemental stats.
void MissileCalcDamage(SMISSILEDAMAGE* ptDamage, HUNIT hOwner, HUNIT hSource, HUNIT hMissile, int32_t nLevel);
// Writes the record onto the missile as stats.
void MissileCalcElemDamage(HUNIT hOwner, HUNIT hMissile, const SMISSILEDAMAGE* ptDamage, int32_t nLevel);
// Damage of a missile class at a level (missile may be null; a negative class
// takes the missile's, a level of 0 or less the missile's level).
int32_t MissileGetMinDamage(HUNIT hMissile, HUNIT hOwner, int32_t nMissile, int32_t nLevel);
int32_t MissileGetMaxDamage(HUNIT hMissile, HUNIT hOwner, int32_t nMissile, int32_t nLevel);
int32_t MissileGetElemMinDamage(HUNIT hMissile, HUNIT hOwner, int32_t nMissile, int32_t nLevel);
int32_t MissileGetElemMaxDamage(HUNIT hMissile, HUNIT hOwner, int32_t nMissile, int32_t nLevel);
int32_t MissileGetElemLength(HUNIT hIgnored, int32_t nMissile, int32_t nLevel);
int32_t MissileGetElemType(int32_t nMissile);
// A missile calc code's value (the code modulo 256).
int32_t MissileGetCalcParam(HUNIT hMissile, HUNIT hOwner, int32_t nCode, int32_t nMissile, int32_t nLevel);
// Evaluates the missile formula at a code position; 0 without code there.
int32_t MissileEvalCalc(HUNIT hMissile, HUNIT hOwner, int32_t nPosition, int32_t nMissile, int32_t nLevel);
// x plus p percent of x, without overflow for large values.
int32_t MissileAddPercent(int32_t nValue, int32_t nPercent);
