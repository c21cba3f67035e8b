// Rules on monster classes and monster units. They keep no state and read
// the rules tables directly.
#include "KaCommon/Monsters/Monsters.h"

#include <algorithm>
#include <array>
#include <limits>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Sequences.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitMode.h"

namespace
{

// A unit flag the game server sets on monsters that behave like town folk.
constexpr uint32_t UNITFLAG_TOWNLIKE = 0x80000000;
constexpr int32_t MONSTER_ACT_OF_OVERRIDES = 1; // counted from 0
constexpr int32_t MONSTER_SPECIAL_CLASS_HIRELING = 4;
constexpr int32_t LEVEL_COST_FACTOR = 15;
// MonsterGetLevelCost reaches this cap at level 82: 82 * 82 / 2 * 15 is 50430, while level 81
// still costs 49200.
constexpr uint32_t LEVEL_COST_CAP = 50000;
// Size of sgcModeMissile and also the upper bound sSpawnMode accepts, so both change together when
// it does.
constexpr int32_t NUM_MONSTER_MODES_WITH_MISSILES = 16;
constexpr int32_t ANIM_EVENT_ATTACK = 1;
constexpr int32_t ANIM_EVENT_MISSILE = 2;

// A null result means the class is outside the table. The helpers below rely on that instead of
// checking the id themselves.
const SMONSTERSTATS* sClassRow(int32_t nClass)
{
    return DataTablesGetMonStats(nClass);
}

// The class row of a monster unit; null for anything else.
const SMONSTERSTATS* sMonsterRow(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? sClassRow(hUnit->nClass) : nullptr;
}

// False for a null unit, for a unit that is no monster and for a class without a row, so the flag
// tests built on it need no checks of their own.
bool sMonsterHasFlag(HUNIT hUnit, int nFlag)
{
    const SMONSTERSTATS* ptRow = sMonsterRow(hUnit);
    return ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, nFlag);
}

// The base of a class; a class without a row is its own base.
int32_t sBaseOf(int32_t nClass)
{
    const SMONSTERSTATS* ptRow = sClassRow(nClass);
    return ptRow != nullptr ? ptRow->nBaseId : nClass;
}

// K when the table has a row K, else -1.
int32_t sIfPresent(int32_t nClass)
{
    return nClass >= 0 && nClass < sgtDataTables.nMonsterStats ? nClass : -1;
}

// Walk (K, n): the base of K for n = 0, else n steps along NextInClass; a
// step outside the table ends the walk with that value.
int32_t sWalk(int32_t nClass, int32_t nSteps)
{
    // A start class outside the table becomes -1 here and the walk answers -1. Callers must
    // therefore expect a result that names no class.
    const SMONSTERSTATS* ptRow = sClassRow(sIfPresent(nClass));
    if (ptRow == nullptr)
    {
        return -1;
    }
    // Zero steps give the base of the class, not the class itself, so a walk that starts in the
    // middle of a chain goes back to its head.
    if (nSteps == 0)
    {
        return ptRow->nBaseId;
    }
    int32_t nAt = nClass;
    for (int32_t nStep = 0; nStep < nSteps; ++nStep)
    {
        nAt = sClassRow(nAt)->nNextInClass;
        // This test also guards the next round, which reads the row of nAt without checking it.
        if (sClassRow(nAt) == nullptr)
        {
            return nAt;
        }
    }
    return nAt;
}

// Reads hUnit->nClass without a check, so the caller must already know that the unit is not null.
int32_t sChainPos(HUNIT hUnit)
{
    return DataTablesGetMonStatsChainPos(hUnit->nClass, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Fixed tables
// ---------------------------------------------------------------------------

constexpr int NUM_DIRECTIONS_A = 64;
constexpr int NUM_DIRECTIONS_B = 64;
constexpr int NUM_DIRECTIONS_C = 8;
constexpr int NUM_DIRECTION_PAIRS = 32;
constexpr int scnDirectionTableSize = 4;

// Builds a byte table at compile time from a formula on the index. The formula's values must fit a
// byte; the largest one used below is 8 * 7 + 4 = 60.
template <int N, typename FN> constexpr std::array<uint8_t, N> sTable(FN fnEntry)
{
    std::array<uint8_t, N> anTable{};
    for (int nIndex = 0; nIndex < N; ++nIndex)
    {
        anTable[nIndex] = static_cast<uint8_t>(fnEntry(nIndex));
    }
    return anTable;
}

// Rounds 64 directions to the nearest of 16. Indices 2 to 5 give 1, and the modulo wraps 62 and 63
// back to 0, where 0 and 1 already are.
constexpr auto sgcDirectionsA = sTable<NUM_DIRECTIONS_A>([](int i) { return ((i + 2) / 4) % 16; });
// Rounds 64 directions to the nearest of 8. Indices 4 to 11 give 1, and 60 to 63 wrap to 0
// together with 0 to 3.
constexpr auto sgcDirectionsB = sTable<NUM_DIRECTIONS_B>([](int i) { return ((i + 4) / 8) % 8; });
// Goes from 8 steps up to 64, giving 4, 12 and so on to 60. It does not invert table B, which
// takes 4 to 1.
constexpr auto sgcDirectionsC = sTable<NUM_DIRECTIONS_C>([](int i) { return 8 * i + 4; });

struct SDIRECTIONPAIR
{
    int8_t nDx;
    int8_t nDy;
};

// Entries 0 to 7 are the neighbours at distance 1, 8 to 23 the full ring at distance 2, and 24 to
// 31 the corners and axis points at distance 3. Callers address entries by number, so the order
// has to stay.
constexpr SDIRECTIONPAIR sgcDirectionPairs[NUM_DIRECTION_PAIRS] = {
    {0, -1},  {-1, -1}, {-1, 0}, {-1, 1},  {0, 1},  {1, 1},  {1, 0}, {1, -1}, {0, -2}, {-1, -2}, {-2, -2},
    {-2, -1}, {-2, 0},  {-2, 1}, {-2, 2},  {-1, 2}, {0, 2},  {1, 2}, {2, 2},  {2, 1},  {2, 0},   {2, -1},
    {2, -2},  {1, -2},  {0, -3}, {-3, -3}, {-3, 0}, {-3, 3}, {0, 3}, {3, 3},  {3, 0},  {3, -3},
};

constexpr SDIRECTIONPAIR sgcDirectionOffsets[scnDirectionTableSize] = {{0, 1}, {1, 0}, {1, 0}, {-1, 0}};

// Only the low byte of the index counts, and an entry past the table's end reads as 0. For a
// 64-entry table, 256 reads entry 0, while -1 becomes 255 and gives 0.
template <size_t N> uint8_t sTableEntry(const std::array<uint8_t, N>& anTable, int32_t nIndex)
{
    const size_t nEntry = static_cast<size_t>(nIndex & 0xFF);
    return nEntry < N ? anTable[nEntry] : 0;
}

// Missile column (index into SMONSTERSTATS::nMissile: MissA1, MissA2,
// MissS1 .. MissS4, MissC, MissSQ) by monster mode, -1 for none.
constexpr int8_t sgcModeMissile[NUM_MONSTER_MODES_WITH_MISSILES] = {-1, -1, -1, -1, 0,  1,  -1, 6,
                                                                    2,  3,  4,  5,  -1, -1, 7,  -1};

// Component code overrides of two bases in act 1 (counted from 0): lists by
// component, indexed by the variant; 0 stands for no code.
constexpr uint32_t sgcCodeLit = KaCode("lit ");
constexpr uint32_t sgcCodeMed = KaCode("med ");
constexpr uint32_t sgcCodeHvy = KaCode("hvy ");
constexpr uint32_t sgcCodeDes = KaCode("des ");

// The codes of one component of one base. An initializer_list does not own its elements: they last
// here because the table is static, and a list filled from a temporary at run time would dangle.
struct SOVERRIDELIST
{
    int32_t nBase;
    int32_t nComponent;
    std::initializer_list<uint32_t> tCodes;
};

// MonsterGetComponentCode takes the first list that matches base and component, so a second list
// for the same pair would have no effect. Leading zeros keep the position of a variant: component
// 8 of MONSTER_KESTREL has no code for variants 0 to 8 and "lit " for variant 9.
const SOVERRIDELIST sgcOverrides[] = {
    {MONSTER_KESTREL,
     0,
     {sgcCodeLit, sgcCodeLit, sgcCodeDes, sgcCodeDes, sgcCodeHvy, sgcCodeHvy, sgcCodeHvy}},
    {MONSTER_KESTREL, 1, {sgcCodeLit, sgcCodeMed, sgcCodeHvy}},
    {MONSTER_KESTREL, 2, {sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
    {MONSTER_KESTREL, 3, {sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
    {MONSTER_KESTREL, 4, {sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
    {MONSTER_KESTREL,
     5,
     {KaCode("axe "), KaCode("axe "), KaCode("fla "), KaCode("fla "), KaCode("hax "), KaCode("hax "),
      KaCode("mac "), KaCode("mac "), KaCode("scm "), KaCode("scm ")}},
    {MONSTER_KESTREL, 7, {0, KaCode("buc "), KaCode("lrg "), KaCode("kit "), KaCode("sml ")}},
    {MONSTER_KESTREL, 8, {0, 0, 0, 0, 0, 0, 0, 0, 0, sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
    {MONSTER_KESTREL, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0, sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
    {MONSTER_RATTLE_ARCHER, 0, {sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
    {MONSTER_RATTLE_ARCHER, 1, {sgcCodeLit, sgcCodeMed, sgcCodeHvy}},
    {MONSTER_RATTLE_ARCHER, 2, {sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
    {MONSTER_RATTLE_ARCHER, 3, {sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
    {MONSTER_RATTLE_ARCHER, 4, {sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
    {MONSTER_RATTLE_ARCHER, 6, {KaCode("sbw "), 0}},
    {MONSTER_RATTLE_ARCHER, 8, {0, 0, 0, 0, 0, 0, 0, 0, sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
    {MONSTER_RATTLE_ARCHER, 9, {0, 0, 0, 0, 0, 0, 0, 0, sgcCodeLit, sgcCodeDes, sgcCodeHvy}},
};

// A stat is multiplied by anMul and divided by anDiv, with index 0 for the second difficulty and 1
// for the third.
struct SDIFFICULTYSCALE
{
    int32_t nStat;
    int32_t anMul[2]; // second, third difficulty
    int32_t anDiv[2];
};

// Life is halved on both higher difficulties and defense goes to 10/12. Experience goes to 10/17
// and then 10/26, so 340 becomes 200 on the second, and 260 becomes 100 on the third.
constexpr SDIFFICULTYSCALE sgcDifficultyScales[] = {
    {STAT_MAX_LIFE, {1, 1}, {2, 2}},
    {STAT_DEFENSE, {10, 10}, {12, 12}},
    {STAT_EXPERIENCE, {10, 10}, {17, 26}},
};

// Preset roll tables by kind.
struct SPRESETGROUP
{
    // A roll picks one of anCount rows starting at row anFirst, both chosen by the record's kind.
    // In group B, kind 1 has first row 2 and count 2, so it picks row 2 or 3. First plus count
    // must stay within the group's entry table.
    int32_t anFirst[NUM_PRESET_ROLL_KINDS];
    int32_t anCount[NUM_PRESET_ROLL_KINDS];
};

constexpr int32_t sgcPresetBase13[NUM_PRESET_ROLL_KINDS] = {150, 300, 600, 0};
constexpr int32_t sgcPresetBase8[NUM_PRESET_ROLL_KINDS] = {3, 9, 15, 0};
constexpr SPRESETGROUP sgcGroupB = {{0, 2, 4, 0}, {2, 2, 2, 0}};
constexpr int32_t sgcEntriesB[][4] = {{0, 30, 0, 0},    {0, 60, 100, 2}, {0, 120, 0, 0},
                                      {1, 180, 110, 3}, {0, 240, 0, 0},  {1, 400, 170, 3}};
constexpr SPRESETGROUP sgcGroupC = {{0, 2, 4, 0}, {2, 2, 2, 0}};
constexpr int32_t sgcEntriesC[][4] = {{0, 15, 0, 0},  {1, 45, 80, 1}, {0, 25, 0, 0},
                                      {1, 60, 90, 2}, {0, 80, 0, 0},  {1, 150, 125, 2}};
constexpr SPRESETGROUP sgcGroupD = {{0, 2, 4, 0}, {2, 2, 2, 0}};
// Columns in order: value 3 or 5 depending on the kind, the flag column tested against 0, value 9,
// value 10, the amount added to value 13 and the amount added to value 8.
constexpr int32_t sgcEntriesD[][6] = {{0, 1, 1, 3, 0, 0},   {1, 1, 2, 4, 75, 2},   {0, 1, 2, 6, 0, 0},
                                      {1, 1, 3, 8, 125, 2}, {1, 1, 4, 10, 200, 4}, {0, 1, 3, 8, 0, 0}};
constexpr SPRESETGROUP sgcGroupE = {{0, 3, 6, 0}, {3, 3, 6, 0}};
// Columns in order: value 11, the amount added to value 13, the amount added to value 8, and value
// 12. The first column equals the row number, and the test for value 4 depends on that.
constexpr int32_t sgcEntriesE[][4] = {{0, 0, 0, 0},  {1, 55, 2, 0},  {2, 85, 2, 0},   {3, 0, 0, 0},
                                      {4, 65, 1, 3}, {5, 75, 1, 0},  {6, 0, 0, 2},    {7, 50, 1, 2},
                                      {8, 0, 0, 2},  {9, 145, 1, 3}, {10, 190, 2, 3}, {11, 130, 1, 3}};
// The row is the difficulty minus 1. The columns add to values 6, 7 and 8, multiply 9 and 10, add
// to 12 and multiply 13.
constexpr int32_t sgcPresetDifficulty[2][7] = {{80, 40, 25, 2, 2, 3, 2}, {120, 60, 40, 3, 3, 5, 3}};

constexpr uint16_t sgcPresetTypeNames[NUM_PRESET_TYPE_NAMES] = {0,     3371, 3372, 11090, 11088,
                                                                11089, 3377, 3376, 3375};

// The spawners whose spawn is a class of the table at an offset from the
// spawner or from its path's target.
enum SPAWNCLASSKIND : int32_t
{
    SPAWN_FIXED,   // the class itself
    SPAWN_WALK,    // walk (class, the spawner's chain position)
    SPAWN_VARIANT, // the class the spawner's level uses for it
};

// One spawner whose class, place and mode follow from fixed data. Spawners that need a callback or
// random rolls are handled in the switch of MonsterChooseSpawnClass instead.
struct SSPAWNCASE
{
    int32_t nSpawner; // base of the spawner
    SPAWNCLASSKIND eKind;
    int32_t nClass;
    bool bAtTarget; // offset from the path's target, else from the spawner
    int32_t nDx;
    int32_t nDy;
    int32_t nMode;
};

// Searched by the base of the spawner, so one line serves its whole class chain, and the first
// match wins. For example, a MONSTER_COLUMN_NEST unit at (100, 50) spawns at (108, 50) in
// MONMODE_SKILL1.
constexpr SSPAWNCASE sgcSpawnCases[] = {
    {MONSTER_SUN_WHELP, SPAWN_WALK, MONSTER_DUSK_DOUBLE, false, 0, 3, MONMODE_NEUTRAL},
    {MONSTER_SUN_CUB, SPAWN_VARIANT, MONSTER_HIVE_DRONE, false, 0, 2, MONMODE_NEUTRAL},
    {MONSTER_DROWNED_MATRON, SPAWN_FIXED, MONSTER_SCRAP_COLOSSUS, true, 0, 0, MONMODE_SKILL1},
    {MONSTER_COLUMN_NEST, SPAWN_WALK, MONSTER_COLUMN_HATCHLING, false, 8, 0, MONMODE_SKILL1},
    {MONSTER_SUN_HATCHLING, SPAWN_WALK, MONSTER_SUN_BROOD, true, 0, 0, MONMODE_NEUTRAL},
    {MONSTER_WISP_FONT, SPAWN_FIXED, MONSTER_ECHO_WISP, false, 0, 0, MONMODE_NEUTRAL},
    {MONSTER_CLIFF_NEST, SPAWN_WALK, MONSTER_CLIFF_HATCHLING, false, -2, -2, MONMODE_NEUTRAL},
    {MONSTER_HUSK_CRADLE, SPAWN_WALK, MONSTER_SHIFTING_HUSK, false, 0, 3, MONMODE_NEUTRAL},
    {MONSTER_PIT_KEEPER, SPAWN_WALK, MONSTER_PIT_JUMPER, false, 0, 2, MONMODE_NEUTRAL},
};

// Seeds a local seed as the hireling and preset rolls do.
SSEED sLocalSeed(uint32_t dwSeed)
{
    // The seed is returned by value, so rolls made from it do not advance the seed of any unit.
    SSEED tSeed{};
    SeedInitDefault(&tSeed);
    SeedInit(&tSeed, dwSeed);
    return tSeed;
}

int32_t sSpawnCaseClass(const SSPAWNCASE& tCase, HUNIT hUnit)
{
    switch (tCase.eKind)
    {
    case SPAWN_WALK:
        return sWalk(tCase.nClass, sChainPos(hUnit));
    case SPAWN_VARIANT:
        return MonsterGetLevelVariant(UnitGetRoom(hUnit), sIfPresent(tCase.nClass));
    default:
        return sIfPresent(tCase.nClass);
    }
}

// The roll's values numbered from 1, as the roll tables name them.
struct SPRESETVALUES
{
    // Points into the caller's record, so writing v[13] changes nValue[12] there. Valid indices
    // start at 1, and v[0] would lie before the array.
    int32_t* pnValue;
    int32_t& operator[](int32_t nValue) const { return pnValue[nValue - 1]; }
};

// Groups B and C of a preset roll: {e0, e1, e2, e3} set two values and add
// to values 13 and 8.
void sApplyPairGroup(const SPRESETVALUES& v, int nFirst, int nSecond, const int32_t (&e)[4])
{
    v[nFirst] = e[0];
    v[nSecond] = e[1];
    v[13] += e[2];
    v[8] += e[3];
}

int32_t sAtLeast(int32_t nValue, int32_t nFloor)
{
    return std::max(nValue, nFloor);
}

int32_t sPositive(int32_t nValue)
{
    return nValue > 0 ? nValue : 0;
}

// The byte of a spawn mode: a negative value or one of 16 and more is mode 1.
int32_t sSpawnMode(int8_t nMode)
{
    return nMode < 0 || nMode >= NUM_MONSTER_MODES_WITH_MISSILES ? 1 : nMode;
}

} // namespace

// ---------------------------------------------------------------------------
// Flag tests
// ---------------------------------------------------------------------------

int32_t MonsterIsBaseClass78(HUNIT hUnit, int32_t nFlag)
{
    // Comparing bases makes the whole chain of MONSTER_CRAG_LEAPER match, not just that class. Any
    // nFlag other than 0 answers 0.
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER && nFlag == 0 &&
                   sBaseOf(hUnit->nClass) == sIfPresent(MONSTER_CRAG_LEAPER)
               ? 1
               : 0;
}

int32_t MonsterIsDemon(HUNIT hUnit)
{
    return sMonsterHasFlag(hUnit, MONSTATSFLAG_DEMON) ? 1 : 0;
}

// Either of the two undead flags is enough.
int32_t MonsterIsUndead(HUNIT hUnit)
{
    return sMonsterHasFlag(hUnit, MONSTATSFLAG_LUNDEAD) || sMonsterHasFlag(hUnit, MONSTATSFLAG_HUNDEAD) ? 1
                                                                                                        : 0;
}

// The result is the masked flag bit, not 1, so test it against 0. A given ptRow takes precedence
// over the unit's own class row, but the unit must still be a monster.
uint32_t MonsterIsBoss(const SMONSTERSTATS* ptRow, HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_MONSTER)
    {
        return 0;
    }
    const SMONSTERSTATS* ptTested = ptRow != nullptr ? ptRow : sClassRow(hUnit->nClass);
    return ptTested != nullptr ? ptTested->dwFlags & (1u << MONSTATSFLAG_BOSS) : 0;
}

// Like MonsterIsBoss, this returns the flag bit itself rather than 1.
uint32_t MonsterIsArchfiend(HUNIT hUnit)
{
    const SMONSTERSTATS* ptRow = sMonsterRow(hUnit);
    return ptRow != nullptr ? ptRow->dwFlags & (1u << MONSTATSFLAG_ARCHFIEND) : 0;
}

// Both modes count, so a monster that has entered MONMODE_DEATH but not yet MONMODE_DEAD is
// already dead for callers.
int32_t MonsterIsDead(HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER &&
                   (hUnit->nMode == MONMODE_DEATH || hUnit->nMode == MONMODE_DEAD)
               ? 1
               : 0;
}

// Compares the exact class, not its base. Two of the classes share the value 4, so that value does
// not identify a class, and 0 means no special class.
int32_t MonsterGetSpecialClass(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_MONSTER)
    {
        return 0;
    }
    switch (hUnit->nClass)
    {
    case MONSTER_BOW_HIRELING:
        return 1;
    case MONSTER_SPEAR_HIRELING:
        return 2;
    case MONSTER_SHIELD_HIRELING:
        return 3;
    case MONSTER_GUARD_HIRELING:
    case MONSTER_WARDEN_HIRELING:
        return MONSTER_SPECIAL_CLASS_HIRELING;
    default:
        return 0;
    }
}

int32_t MonsterIsNpcOrInTown(HUNIT hUnit)
{
    const SMONSTERSTATS* ptRow = sMonsterRow(hUnit);
    // This comes before the test of the unit flag, so a monster whose class has no row answers 0
    // even with UNITFLAG_TOWNLIKE set.
    if (ptRow == nullptr)
    {
        return 0;
    }
    if (DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NPC) ||
        DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTOWN))
    {
        return 1;
    }
    // The unit flag lets a single monster count as town folk although its class does not.
    return (hUnit->dwFlags & UNITFLAG_TOWNLIKE) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Components, equipment light and mode missiles
// ---------------------------------------------------------------------------

int32_t MonsterGetComponentCount(HUNIT hUnit, int32_t nComponent)
{
    // The class needs a monstats row as well as a monstats2 row; without either of them the count
    // is 0.
    if (hUnit == nullptr || nComponent < 0 || nComponent >= NUM_COMPONENTS ||
        sClassRow(hUnit->nClass) == nullptr)
    {
        return 0;
    }
    const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(hUnit->nClass);
    return ptRow2 != nullptr ? ptRow2->nVariantCount[nComponent] : 0;
}

uint32_t MonsterGetClassComponentCode(int32_t nClass, int32_t nComponent, int32_t nVariant)
{
    if (nComponent < 0 || nComponent >= NUM_COMPONENTS)
    {
        return 0;
    }
    const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(nClass);
    // The variant is checked against both limits because the count comes from table data: the
    // second limit keeps the read inside nVariants even when the count is larger than the array.
    if (ptRow2 == nullptr || nVariant < 0 || nVariant >= ptRow2->nVariantCount[nComponent] ||
        nVariant >= MONSTATS2_MAX_VARIANTS)
    {
        return 0;
    }
    return DataTablesGetCompCode(ptRow2->nVariants[nComponent][nVariant]);
}

uint32_t MonsterGetComponentCode(HUNIT hUnit, int32_t nComponent, int32_t nVariant)
{
    if (sMonsterRow(hUnit) == nullptr)
    {
        return 0;
    }
    const uint32_t dwCode = MonsterGetClassComponentCode(hUnit->nClass, nComponent, nVariant);
    // A class without a code of its own stops here, so an override can replace or remove a code
    // but not add one to a variant the class lacks.
    if (dwCode == 0)
    {
        return 0;
    }
    const HROOM hRoom = UnitGetRoom(hUnit);
    // A unit that is in no room keeps the code of its class, since the act is known only through
    // the room's level.
    if (hRoom == nullptr || DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) != MONSTER_ACT_OF_OVERRIDES)
    {
        return dwCode;
    }
    const int32_t nBase = sBaseOf(hUnit->nClass);
    // The variant was found to be non-negative above, so the cast to size_t below cannot wrap.
    // Variant 2 of component 5 on MONSTER_KESTREL gives "fla ". A 0 inside a list is returned as
    // it is and means no code.
    for (const SOVERRIDELIST& tList : sgcOverrides)
    {
        if (tList.nBase == nBase && tList.nComponent == nComponent && sClassRow(nBase) != nullptr)
        {
            // A variant past the list's end keeps the class's own code.
            return static_cast<size_t>(nVariant) < tList.tCodes.size() ? tList.tCodes.begin()[nVariant]
                                                                       : dwCode;
        }
    }
    return dwCode;
}

// Takes the largest light radius among the components, not the sum: items with radii 2 and 3 give
// 3.
int32_t MonsterGetEquipmentLightRadius(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_MONSTER || hUnit->uTypeData.ptMonsterData == nullptr)
    {
        return 0;
    }
    const SMONSTERDATA* ptData = hUnit->uTypeData.ptMonsterData;
    int32_t nRadius = 0;
    for (int32_t nComponent = 0; nComponent < NUM_COMPONENTS; ++nComponent)
    {
        const uint32_t dwCode = MonsterGetComponentCode(hUnit, nComponent, ptData->abComponents[nComponent]);
        // These codes are left out before the item lookup. Other codes, "des " among them, go
        // through it and count only when an item row is found.
        if (dwCode == 0 || dwCode == sgcCodeLit || dwCode == sgcCodeMed || dwCode == sgcCodeHvy)
        {
            continue;
        }
        int32_t nIndex = 0;
        const SITEMSTATS* ptItem = DataTablesGetItemStatsByCode(dwCode, &nIndex);
        if (ptItem != nullptr)
        {
            nRadius = std::max<int32_t>(nRadius, ptItem->nLightRadius);
        }
    }
    return nRadius;
}

// With bCheckFrame set, the missile is reported only in the step whose animation reaches an attack
// or missile event. Otherwise the answer depends on mode and class alone.
int32_t MonsterGetModeMissile(HUNIT hUnit, int32_t bCheckFrame)
{
    if (bCheckFrame)
    {
        if (hUnit == nullptr || hUnit->bFrameEvent == 0)
        {
            return -1;
        }
        int32_t nFrame = 0;
        int32_t nLength = 0;
        UnitGetAnimFrameAndLengthRaw(hUnit, &nFrame, &nLength);
        // Positions are fixed-point, so the shift leaves whole frames. Subtracting the rate gives
        // the position one step earlier.
        const int32_t nPrevious = (nFrame - hUnit->nAnimRate) >> SEQUENCE_POSITION_SHIFT;
        const int32_t nCurrent = nFrame >> SEQUENCE_POSITION_SHIFT;
        // The step stayed within one frame, so it cannot have reached a new event.
        if (nPrevious >= nCurrent)
        {
            return -1;
        }
        int32_t nEventFrame = -1;
        for (int32_t nAt = nPrevious; nAt <= nCurrent && nEventFrame < 0; ++nAt)
        {
            const int32_t nEvent = UnitGetFrameEvent(hUnit, nAt);
            if (nEvent == ANIM_EVENT_MISSILE || nEvent == ANIM_EVENT_ATTACK)
            {
                nEventFrame = nAt;
            }
        }
        // An event on the previous frame belongs to the step before, and counting it again would
        // report the missile twice. With previous frame 4 and current frame 6, an event on 5 or 6
        // passes and one on 4 gives -1. The search ends at the first event it meets.
        if (nEventFrame < 0 || nEventFrame == nPrevious)
        {
            return -1;
        }
    }
    // A null unit counts as mode 0, whose table entry is -1, so it leaves at the next test. As an
    // example of a mode with a missile, mode 7 uses column 6, MissC.
    const int32_t nMode = hUnit != nullptr ? hUnit->nMode : 0;
    if (nMode < 0 || nMode >= NUM_MONSTER_MODES_WITH_MISSILES || sgcModeMissile[nMode] < 0)
    {
        return -1;
    }
    const SMONSTERSTATS* ptRow = hUnit != nullptr ? sClassRow(hUnit->nClass) : nullptr;
    return ptRow != nullptr ? ptRow->nMissile[sgcModeMissile[nMode]] : -1;
}

// ---------------------------------------------------------------------------
// Direction tables
// ---------------------------------------------------------------------------

uint8_t MonsterGetDirectionTableA(int32_t nIndex)
{
    return sTableEntry(sgcDirectionsA, nIndex);
}

uint8_t MonsterGetDirectionTableB(int32_t nIndex)
{
    return sTableEntry(sgcDirectionsB, nIndex);
}

uint8_t MonsterGetDirectionTableC(int32_t nIndex)
{
    return sTableEntry(sgcDirectionsC, nIndex);
}

// Returns the same value it stores in pnDy. As in the byte tables, only the low byte of the index
// counts: 32 gives (0, 0), and 256 reads entry 0, which is (0, -1).
int32_t MonsterGetDirectionPair(int32_t nIndex, int32_t* pnDx, int32_t* pnDy)
{
    PALU_ASSERT(pnDx);
    PALU_ASSERT(pnDy);
    const size_t nEntry = static_cast<size_t>(nIndex & 0xFF);
    const SDIRECTIONPAIR tPair =
        nEntry < std::size(sgcDirectionPairs) ? sgcDirectionPairs[nEntry] : SDIRECTIONPAIR{};
    *pnDx = tPair.nDx;
    *pnDy = tPair.nDy;
    return *pnDy;
}

void MonsterGetDirectionOffset(HUNIT hMonster, int32_t* pnDx, int32_t* pnDy)
{
    if (hMonster == nullptr || hMonster->eType != UNIT_MONSTER)
    {
        PaluAssertFail("UnitGetType (hMonster) == UNIT_MONSTER", __FILE__, __LINE__);
    }
    // The position of the class in its chain selects the offset, so the table covers chains of up
    // to four classes. The two range checks have to stay ahead of the table read, which uses
    // nIndex unchecked.
    const int32_t nIndex = sChainPos(hMonster);
    if (!(nIndex < scnDirectionTableSize))
    {
        PaluAssertFail("nIndex < scnDirectionTableSize", __FILE__, __LINE__);
    }
    if (!(nIndex >= 0))
    {
        PaluAssertFail("nIndex >= 0", __FILE__, __LINE__);
    }
    *pnDx = sgcDirectionOffsets[nIndex].nDx;
    *pnDy = sgcDirectionOffsets[nIndex].nDy;
}

// ---------------------------------------------------------------------------
// Spawns, summons and level variants
// ---------------------------------------------------------------------------

void MonsterChooseSpawnClass(HUNIT hUnit, int32_t* pnClass, int32_t* pnX, int32_t* pnY, int32_t* pnMode,
                             int32_t n, PFNSPAWNCLASS pfnSpawnClass)
{
    const bool bMonster = hUnit != nullptr && hUnit->eType == UNIT_MONSTER;
    // A unit that is no monster gets base -1, which matches no spawner. The outputs are then class
    // 0, position (0, 0) and MONMODE_NEUTRAL.
    const int32_t nBase = bMonster ? sIfPresent(sBaseOf(hUnit->nClass)) : -1;
    const int32_t nX = bMonster ? UnitGetPosX(hUnit) : 0;
    const int32_t nY = bMonster ? UnitGetPosY(hUnit) : 0;
    const HPATH hPath = bMonster ? hUnit->hPath : nullptr;
    // Without a path the target counts as (0, 0), and a spawner that places at its target would
    // use that point.
    const int32_t nTargetX = hPath != nullptr ? PathGetTargetX(hPath) : 0;
    const int32_t nTargetY = hPath != nullptr ? PathGetTargetY(hPath) : 0;
    int32_t nClass = 0;
    int32_t nOutX = 0;
    int32_t nOutY = 0;
    int32_t nMode = MONMODE_NEUTRAL;
    const auto itCase = std::find_if(std::begin(sgcSpawnCases), std::end(sgcSpawnCases),
                                     [nBase](const SSPAWNCASE& tCase) { return tCase.nSpawner == nBase; });
    if (itCase != std::end(sgcSpawnCases))
    {
        nClass = sSpawnCaseClass(*itCase, hUnit);
        nOutX = (itCase->bAtTarget ? nTargetX : nX) + itCase->nDx;
        nOutY = (itCase->bAtTarget ? nTargetY : nY) + itCase->nDy;
        nMode = itCase->nMode;
    }
    switch (nBase)
    {
    case MONSTER_BROOD_NEST:
    case MONSTER_BROOD_CALLER:
        // These two spawners leave the choice of class to the caller's callback, which is
        // therefore required for them. Other spawners may come with a null callback.
        if (pfnSpawnClass == nullptr)
        {
            *pnClass = 0;
            PaluAssertFail("pfnSpawnClass", __FILE__, __LINE__);
        }
        nClass = pfnSpawnClass(hUnit);
        nOutX = nX + 2;
        nOutY = nY + 2;
        break;
    case MONSTER_HORDE_CALLER:
    {
        constexpr int32_t SCATTER_SIZE = 24;
        constexpr int32_t SCATTER_HALF = 12;
        SSEED* ptSeed = &hUnit->tSeed;
        // For this spawner *pnClass is also an input, so the caller must set it before the call.
        // If it already names the double, that class is kept, no class roll is made and the mode
        // stays neutral.
        if (*pnClass == sIfPresent(MONSTER_EMBERHULK_DOUBLE))
        {
            nClass = *pnClass;
        }
        else
        {
            // The roll picks among 2 + n step counts, from 0 to n + 1. Zero steps give the base of
            // MONSTER_HORDE_RUNNER.
            nClass = sWalk(MONSTER_HORDE_RUNNER, static_cast<int32_t>(SeedRandomRange(ptSeed, 2 + n)));
            nMode = MONMODE_ATTACK1;
        }
        // The rolls come from the unit's own seed in the order class, x, y. Reordering them
        // changes the outcome for the same seed. A roll of 0 to 23 minus 12 places the spawn -12
        // to +11 from the spawner.
        const int32_t nP = static_cast<int32_t>(SeedRandomRange(ptSeed, SCATTER_SIZE));
        const int32_t nQ = static_cast<int32_t>(SeedRandomRange(ptSeed, SCATTER_SIZE));
        nOutX = nX + nP - SCATTER_HALF;
        nOutY = nY + nQ - SCATTER_HALF;
        break;
    }
    default:
        break;
    }
    *pnClass = nClass;
    *pnX = nOutX;
    *pnY = nOutY;
    *pnMode = nMode;
    // Choosing a spawn also changes the spawner here, so for this base the call is not a pure
    // query.
    if (nBase == MONSTER_PIT_KEEPER)
    {
        StatsSetState(hUnit, STATE_VEILED, 1);
    }
}

// Takes the spawn from the monster's own row, or else from the summon of nSkill. A set
// bFromMonster with a unit that is no monster also ends up at the skill. On -1 the outputs are
// left untouched, and any output pointer may be null.
int32_t MonsterGetSummonSpawn(HUNIT hUnit, int32_t bFromMonster, int32_t nSkill, int32_t /*nIgnored*/,
                              int32_t* pnMode, int32_t* pnX, int32_t* pnY)
{
    if (bFromMonster && hUnit != nullptr && hUnit->eType == UNIT_MONSTER)
    {
        const SMONSTERSTATS* ptRow = sClassRow(hUnit->nClass);
        // The spawn must name a class of the table: callers create it.
        if (ptRow == nullptr || sClassRow(ptRow->nSpawn) == nullptr)
        {
            return -1;
        }
        // The offsets are read as signed bytes, so a stored 254 moves the spawn by -2.
        if (pnX != nullptr)
        {
            *pnX = UnitGetPosX(hUnit) + static_cast<int8_t>(ptRow->nSpawnX);
        }
        if (pnY != nullptr)
        {
            *pnY = UnitGetPosY(hUnit) + static_cast<int8_t>(ptRow->nSpawnY);
        }
        if (pnMode != nullptr)
        {
            *pnMode = sSpawnMode(ptRow->nSpawnMode);
        }
        return ptRow->nSpawn;
    }
    const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
    if (ptSkill == nullptr || sClassRow(ptSkill->nSummon) == nullptr)
    {
        return -1;
    }
    // The unit is needed only for its position, so a caller that wants just the class and mode of
    // a skill's summon may pass null.
    if (pnX != nullptr || pnY != nullptr)
    {
        PALU_ASSERT(hUnit);
    }
    if (pnX != nullptr)
    {
        *pnX = UnitGetPosX(hUnit);
    }
    if (pnY != nullptr)
    {
        *pnY = UnitGetPosY(hUnit);
    }
    if (pnMode != nullptr)
    {
        *pnMode = sSpawnMode(ptSkill->nSumMode);
    }
    return ptSkill->nSummon;
}

// Finds the member of nClass's chain that fits the level of the room: first one the level lists
// itself, then one chosen by monster level. Without a room, level data or listed monsters, nClass
// comes back unchanged.
int32_t MonsterGetLevelVariant(HROOM hRoom, int32_t nClass)
{
    const SLEVELDATA* ptLevel =
        hRoom != nullptr ? DataTablesGetLevelData(DungeonGetRoomLevelId(hRoom)) : nullptr;
    if (ptLevel == nullptr || ptLevel->nMonCount == 0)
    {
        return nClass;
    }
    const int32_t nBase = sBaseOf(nClass);
    if (sClassRow(nBase) == nullptr)
    {
        return nClass;
    }
    // The count comes from the table, so it is limited to the number of slots the row holds.
    const int32_t nEntries = std::min<int32_t>(ptLevel->nMonCount, LEVEL_MONSTER_SLOTS);
    for (int32_t nEntry = 0; nEntry < nEntries; ++nEntry)
    {
        if (sBaseOf(ptLevel->nMon[nEntry]) == nBase)
        {
            return ptLevel->nMon[nEntry];
        }
    }
    const SMONSTERSTATS* ptClassRow = sClassRow(nClass);
    // The chain size bounds the climb, so a chain that links back to itself cannot loop forever.
    const int32_t nSteps = ptClassRow != nullptr ? ptClassRow->nChainSize : 0;
    int32_t nResult = nClass;
    int32_t nNext = sClassRow(nBase)->nNextInClass;
    for (int32_t nStep = 0; nStep < nSteps; ++nStep)
    {
        const SMONSTERSTATS* ptNext = sClassRow(nNext);
        // Climbs while the next class is at most one level above the area. With an area level of 9
        // and chain levels 3, 8 and 14, the class of level 8 is taken and 14 ends the climb. If
        // the first step is already too high, the result is nClass itself, not the base.
        if (ptNext == nullptr || ptNext->nLevel[0] > ptLevel->nMonLvlEx[0] + 1)
        {
            break;
        }
        nResult = nNext;
        nNext = ptNext->nNextInClass;
    }
    return nResult;
}

// ---------------------------------------------------------------------------
// Difficulty, level costs and hirelings
// ---------------------------------------------------------------------------

void MonsterApplyDifficulty(HUNIT hUnit, int32_t bExpansion, int32_t nDifficulty)
{
    // Only the low byte holds the difficulty, and 0 means the first one, where nothing is scaled.
    const int32_t nLevel = nDifficulty & 0xFF;
    const SMONSTERSTATS* ptRow = sMonsterRow(hUnit);
    if (bExpansion || nLevel == 0 || ptRow == nullptr || ptRow->nAlign == 1)
    {
        return;
    }
    const int32_t nPair = nLevel == 1 ? 0 : 1;
    for (const SDIFFICULTYSCALE& tScale : sgcDifficultyScales)
    {
        // The current stat is scaled in place, so this must run once per monster: a second call
        // would take a life of 100 from 50 down to 25.
        const int32_t nValue = StatsGetUnitStat(hUnit, tScale.nStat, 0);
        StatsSetUnitStat(hUnit, tScale.nStat, MonsterMulDiv(nValue, tScale.anMul[nPair], tScale.anDiv[nPair]),
                         0);
    }
    // The level is computed from the class row, not from the current stat: a row level of 10
    // becomes 35 on the second difficulty and 60 on the third.
    StatsSetUnitStat(hUnit, STAT_LEVEL, ptRow->nLevel[0] + 25 * nLevel, 0);
}

uint32_t MonsterGetLevelCost(HUNIT hUnit)
{
    const int32_t nLevel = StatsGetUnitStat(hUnit, STAT_LEVEL, 0);
    // Signed 32-bit arithmetic that wraps, then compared as unsigned.
    const int32_t nSquare =
        static_cast<int32_t>(static_cast<uint32_t>(nLevel) * static_cast<uint32_t>(nLevel));
    // The square is halved before the multiplication, which drops the remainder: level 5 gives 25
    // / 2 = 12 and a cost of 180, level 20 gives 3000.
    const uint32_t dwCost = static_cast<uint32_t>(nSquare / 2) * LEVEL_COST_FACTOR;
    return std::min(dwCost, LEVEL_COST_CAP);
}

int32_t MonsterPickRandomRow(int32_t bExpansion, HUNIT hPlayer, uint32_t dwSeed, int32_t nAct,
                             int32_t nDifficulty, SHIRELINGOFFER* ptOffer)
{
    SSEED tSeed = sLocalSeed(dwSeed);
    std::array<const SHIRELINGSTATS*, NUM_HIRELING_CANDIDATES> aptCandidates{};
    int32_t nCandidates = 0;
    // Further rows of the same act, difficulty and level are not offered.
    for (const SHIRELINGSTATS* ptRow =
             DataTablesGetNextHirelingByActAndDifficulty(bExpansion, nAct, nDifficulty, nullptr);
         ptRow != nullptr && nCandidates < NUM_HIRELING_CANDIDATES;
         ptRow = DataTablesGetNextHirelingByActAndDifficulty(bExpansion, nAct, nDifficulty, ptRow))
    {
        aptCandidates[nCandidates++] = ptRow;
    }
    if (nCandidates == 0 || ptOffer == nullptr)
    {
        return 0;
    }
    // The first roll picks the row and the second the level bonus. Swapping them would give other
    // offers for the same seed.
    const SHIRELINGSTATS& tRow = *aptCandidates[SeedRandomRange(&tSeed, nCandidates)];
    const int32_t nPlayerLevel = StatsGetUnitStat(hPlayer, STAT_LEVEL, 0);
    int32_t g = static_cast<int32_t>(SeedRandomRange(&tSeed, 5));
    // Keeps the hireling from exceeding the player's level: row level 10, bonus 4 and player level
    // 12 give a bonus of 2. When the row is above the player, g turns negative, and a row of level
    // 15 for the same player gives -3.
    if (tRow.nLevel + g >= nPlayerLevel)
    {
        g = nPlayerLevel - tRow.nLevel;
    }
    const int32_t nLevel = tRow.nLevel + g;
    SHIRELINGOFFER& tOffer = *ptOffer;
    tOffer.nId = tRow.nId;
    tOffer.nLevel = nLevel;
    // g can be negative, so the growth terms may subtract. The floors here and below keep the
    // offered values usable in that case.
    tOffer.nLife = sAtLeast(tRow.nHp + g * tRow.nHpPerLvl, 40);
    // Growth per level is stored in eighths: 12 per level over 4 levels adds 48 >> 3 = 6.
    tOffer.nStrength = sAtLeast(tRow.nStr + ((g * tRow.nStrPerLvl) >> 3), 10);
    tOffer.nDexterity = sAtLeast(tRow.nDex + ((g * tRow.nDexPerLvl) >> 3), 10);
    // Adds 15 percent of the row's price per bonus level, so 4 levels cost 160 percent. A negative
    // bonus gives no discount, because the row's price is the floor.
    tOffer.nGold = sAtLeast((15 * g + 100) * tRow.nGold / 100, tRow.nGold);
    // The hireling's own experience formula (64-bit, saturated), so that the
    // offer agrees with the hire and its level-ups.
    tOffer.nExperience = static_cast<int32_t>(std::min<uint32_t>(
        DataTablesGetHirelingExperience(nLevel, tRow.nExpPerLvl), std::numeric_limits<int32_t>::max()));
    tOffer.nDefense = sPositive(tRow.nDefense + g * tRow.nDefPerLvl);
    tOffer.nMinDamage = sPositive(tRow.nDmgMin + ((g * tRow.nDmgPerLvl) >> 3));
    tOffer.nMaxDamage = sAtLeast(tRow.nDmgMax + ((g * tRow.nDmgPerLvl) >> 3), 1);
    tOffer.nShare = sPositive(tRow.nShare);
    tOffer.nResist = sPositive(tRow.nResist);
    tOffer.nHireDesc = static_cast<uint8_t>(tRow.nHireDesc);
    tOffer.nOne = 1;
    tOffer.wZero = 0;
    return 1;
}

// Looks up the class first and falls back to the name id. The act is counted from 0, and 0 is also
// the answer when neither lookup finds a row, so callers cannot tell that case from the first act.
int32_t MonsterGetHirelingAct(int32_t bExpansion, int32_t nClass, int32_t nStringId)
{
    const SHIRELINGSTATS* ptRow = DataTablesGetNextHirelingByClass(bExpansion, nClass, nullptr);
    if (ptRow == nullptr)
    {
        ptRow = DataTablesGetHirelingByNameId(bExpansion, nStringId, nullptr);
    }
    return ptRow != nullptr ? ptRow->nAct - 1 : 0;
}

// ---------------------------------------------------------------------------
// Preset rolls and names
// ---------------------------------------------------------------------------

int32_t MonsterRollPresetRecord(uint32_t dwSeed, SPRESETROLL* ptRecord, int32_t nDifficulty)
{
    const int32_t nLevel = nDifficulty & 0xFF;
    // Seed 0 is refused like a bad kind or difficulty, and the record is left as it was. The
    // caller must set nKind beforehand, since it is an input.
    if (dwSeed == 0 || ptRecord == nullptr || nLevel > 2 || ptRecord->nKind < 0 ||
        ptRecord->nKind >= NUM_PRESET_ROLL_KINDS)
    {
        return 0;
    }
    const int32_t nKind = ptRecord->nKind;
    const SPRESETVALUES v{ptRecord->nValue}; // v[1] .. v[13]
    ptRecord->wFlags = 0;
    SSEED tSeed = sLocalSeed(dwSeed);
    // One roll per group, made in the order B, C, D, E. Changing that order changes the record a
    // given seed produces.
    const auto sPick = [&](const SPRESETGROUP& tGroup)
    { return tGroup.anFirst[nKind] + static_cast<int32_t>(SeedRandomRange(&tSeed, tGroup.anCount[nKind])); };
    // Values 13 and 8 are running sums, so their bases must be in place before the groups add to
    // them. With kind 0 and the second row in all four groups, value 13 is 150 + 100 + 80 + 75 +
    // 55 = 460 and value 8 is 3 + 2 + 1 + 2 + 2 = 10.
    v[13] = sgcPresetBase13[nKind];
    v[8] = sgcPresetBase8[nKind];
    sApplyPairGroup(v, 1, 6, sgcEntriesB[sPick(sgcGroupB)]);
    sApplyPairGroup(v, 2, 7, sgcEntriesC[sPick(sgcGroupC)]);
    const int32_t* e = sgcEntriesD[sPick(sgcGroupD)];
    // The same column goes to value 3 for kinds 0 to 2 and to value 5 for kind 3. The other of the
    // two is cleared, so nothing is left from an earlier use of the record.
    v[3] = nKind < 3 ? e[0] : 0;
    v[5] = nKind < 3 ? 0 : e[0];
    v[9] = e[2];
    v[10] = e[3];
    if (e[1] == 0)
    {
        ptRecord->wFlags |= 1;
    }
    v[8] += e[5];
    v[13] += e[4];
    e = sgcEntriesE[sPick(sgcGroupE)];
    v[11] = e[0];
    v[12] = e[3];
    // Rows 9 to 11 of group E are within reach of kind 2 only, so value 4 stays 0 for the other
    // kinds.
    v[4] = e[0] >= 9 && e[0] <= 11 ? 1 : 0;
    v[8] += e[2];
    v[13] += e[1];
    // This comes after all groups because it multiplies the finished sums. In the example above,
    // the second difficulty turns value 13 from 460 into 920 and value 8 from 10 into 35.
    if (nLevel >= 1)
    {
        const int32_t* f = sgcPresetDifficulty[nLevel - 1];
        v[6] += f[0];
        v[7] += f[1];
        v[8] += f[2];
        v[9] *= f[3];
        v[10] *= f[4];
        v[12] += f[5];
        v[13] *= f[6];
    }
    return 1;
}

const Unicode* MonsterGetPresetTypeName(int32_t nIndex)
{
    // Index 0 is within range but has string id 0, so it gives null like an index outside the
    // table.
    if (nIndex < 0 || nIndex >= NUM_PRESET_TYPE_NAMES || sgcPresetTypeNames[nIndex] == 0)
    {
        return nullptr;
    }
    return KaLangGetStringById(sgcPresetTypeNames[nIndex]);
}

Unicode* MonsterSetName(HUNIT hUnit, const Unicode* pText)
{
    if (hUnit == nullptr || hUnit->eType != UNIT_MONSTER || hUnit->uTypeData.ptMonsterData == nullptr ||
        pText == nullptr)
    {
        return nullptr;
    }
    SMONSTERDATA* ptData = hUnit->uTypeData.ptMonsterData;
    // The length leaves out the terminator, so the allocation below adds one character for it.
    const size_t nLength = Unicode::strlen(pText);
    auto* pName = static_cast<Unicode*>(
        PaluAllocPoolMemory(hUnit->hPool, sizeof(Unicode) * (nLength + 1), "Monsters\\MONSTERS", __LINE__));
    PALU_ASSERT(pName);
    // The copy is made before the old name is freed, so pText may point to the monster's current
    // name.
    Unicode::strcpy(pName, pText);
    // The name lives in the unit's pool and goes with the unit; a renamed
    // monster gives its old name back at once.
    if (ptData->pwszName != nullptr)
    {
        PaluFreePoolMemory(hUnit->hPool, ptData->pwszName, __FILE__, __LINE__);
    }
    ptData->pwszName = pName;
    // The monster keeps ownership of the returned text. The pointer is valid until the next rename
    // or the end of the unit, and the caller must not free it.
    return pName;
}
