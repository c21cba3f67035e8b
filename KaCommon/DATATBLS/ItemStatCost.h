#pragma once
// The item stat cost table "itemstatcost": one row per stat (a stat's number
// is its row index). A row says how the stat is sent, saved and described,
// which item events it fires and how it feeds other stats through its op.
// After loading, the op relations are stored in both directions in the rows
// themselves, and the description order is built.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

// The most rows the table may hold.
constexpr int MAX_STATS = 511;
// Stats whose op base is a stat, listed in that stat's row.
constexpr int STATSDESC_BASE_LIST_SIZE = 64;
// Ops that feed a stat, listed in that stat's row.
constexpr int STATSDESC_OP_ENTRIES = 16;
// The stats that one stat's op feeds (`op stat1` .. `op stat3`).
constexpr int STATSDESC_OP_STATS = 3;
// The highest valid op; any other value is cleared to 0 (no op).
constexpr int STATSDESC_MAX_OP = 13;
// An empty stat cell, and a free entry of a base list.
constexpr uint16_t STATSDESC_NO_STAT = 0xFFFF;
// Row 0's `stuff` outside 1..8 gives this parameter shift.
constexpr int STATSDESC_DEFAULT_PARAM_BITS = 6;
// The widest `valshift`: stat values are 32 bits wide, so the loader lowers
// a wider shift to this one and names the stat in the log.
constexpr int STATSDESC_MAX_VALSHIFT = 31;

// Bits of the flag word. Bits 5 to 8 are derived after loading.
enum STATSDESCFLAG : uint32_t
{
    STATSDESCFLAG_SENDOTHER = 1u << 0,
    STATSDESCFLAG_SIGNED = 1u << 1,
    STATSDESCFLAG_DAMAGERELATED = 1u << 2,
    STATSDESCFLAG_ITEMSPECIFIC = 1u << 3,
    STATSDESCFLAG_DIRECT = 1u << 4,
    STATSDESCFLAG_OPMAXPOOL = 1u << 5,    // the op feeds or comes from stat 7, 9 or 11
    STATSDESCFLAG_OPMAXLIFE = 1u << 6,    // ... stat 7
    STATSDESCFLAG_OPMAXMANA = 1u << 7,    // ... stat 9
    STATSDESCFLAG_OPMAXSTAMINA = 1u << 8, // ... stat 11
    STATSDESCFLAG_UPDATEANIMRATE = 1u << 9,
    STATSDESCFLAG_FMIN = 1u << 10,
    STATSDESCFLAG_FCALLBACK = 1u << 11,
    STATSDESCFLAG_SAVED = 1u << 12,
    STATSDESCFLAG_CSVSIGNED = 1u << 13,
};

// The derived flag bits, cleared and set again on every load.
constexpr uint32_t STATSDESCFLAG_DERIVED =
    STATSDESCFLAG_OPMAXPOOL | STATSDESCFLAG_OPMAXLIFE | STATSDESCFLAG_OPMAXMANA | STATSDESCFLAG_OPMAXSTAMINA;

// One op that feeds a stat: entries are filled in the order added; an entry
// with op 0 is free.
struct SSTATOPENTRY
{
    uint16_t wOpBase; // the source's op base (0xFFFF none)
    uint16_t wStat;   // the source stat, whose op this is
    uint8_t nOp;
    uint8_t nOpParam;
};
static_assert(sizeof(SSTATOPENTRY) == 6);

// One row of "itemstatcost", 324 bytes; also the compiled file's row layout.
struct SSTATSDESC
{
    uint16_t wStat;                        // 0   `stat`, the row's own index
    uint8_t abUnused2[2];                  // 2
    uint32_t dwFlags;                      // 4   STATSDESCFLAG_*
    uint8_t nSendBits;                     // 8   `send bits`
    uint8_t nSendParamBits;                // 9   `send param bits`
    uint8_t nCsvBits;                      // 10  `csvbits`
    uint8_t nCsvParam;                     // 11  `csvparam`
    int32_t nDivide;                       // 12  `divide`
    int32_t nMultiply;                     // 16  `multiply`
    int32_t nAdd;                          // 20  `add`
    uint8_t nValShift;                     // 24  `valshift`
    uint8_t nSaveBits;                     // 25  `save bits`
    uint8_t nSaveBits109;                  // 26  `1.09-save bits`
    uint8_t bUnused27;                     // 27
    int32_t nSaveAdd;                      // 28  `save add`
    int32_t nSaveAdd109;                   // 32  `1.09-save add`
    int32_t nSaveParamBits;                // 36  `save param bits`
    uint8_t abUnused40[4];                 // 40
    int32_t nMinAccr;                      // 44  `minaccr`
    uint8_t nEncode;                       // 48  `encode`
    uint8_t bUnused49;                     // 49
    int16_t nMaxStat;                      // 50  `maxstat` (-1 none)
    int16_t nDescPriority;                 // 52  `descpriority`
    uint8_t nDescFunc;                     // 54  `descfunc` (0: not described)
    uint8_t nDescVal;                      // 55  `descval`
    uint16_t wDescStrPos;                  // 56  `descstrpos`
    uint16_t wDescStrNeg;                  // 58  `descstrneg`
    uint16_t wDescStr2;                    // 60  `descstr2`
    int16_t nDgrp;                         // 62  `dgrp`
    uint8_t nDgrpFunc;                     // 64  `dgrpfunc`
    uint8_t nDgrpVal;                      // 65  `dgrpval`
    uint16_t wDgrpStrPos;                  // 66  `dgrpstrpos`
    uint16_t wDgrpStrNeg;                  // 68  `dgrpstrneg`
    uint16_t wDgrpStr2;                    // 70  `dgrpstr2`
    int16_t nItemEvent1;                   // 72  `itemevent1` (-1 none)
    int16_t nItemEvent2;                   // 74  `itemevent2`
    int16_t nItemEventFunc1;               // 76  `itemeventfunc1`
    int16_t nItemEventFunc2;               // 78  `itemeventfunc2`
    uint8_t nKeepZero;                     // 80  `keepzero`
    uint8_t bInOp;                         // 81  derived: op base of another stat, or has a valid op stat
    uint8_t bOpTarget;                     // 82  derived: at least one op entry stored in this row
    uint8_t bOpBaseOfUnit;                 // 83  derived: op 4 or 5 with a valid op base
    uint8_t nOp;                           // 84  `op` (1..13, else 0)
    uint8_t nOpParam;                      // 85  `op param`
    uint16_t wOpBase;                      // 86  `op base` (0xFFFF none)
    uint16_t awOpStat[STATSDESC_OP_STATS]; // 88  `op stat1` .. `op stat3`
    uint16_t awBaseList[STATSDESC_BASE_LIST_SIZE];  // 94  derived: stats whose op base is this one
    SSTATOPENTRY atOpEntries[STATSDESC_OP_ENTRIES]; // 222 derived: ops that feed this stat
    uint8_t abUnused318[2];                         // 318
    int32_t nStuff;                                 // 320 `stuff` (row 0 only: the parameter shift)
};
static_assert(sizeof(SSTATSDESC) == 324);
static_assert(offsetof(SSTATSDESC, wStat) == 0);
static_assert(offsetof(SSTATSDESC, dwFlags) == 4);
static_assert(offsetof(SSTATSDESC, nSendBits) == 8);
static_assert(offsetof(SSTATSDESC, nSendParamBits) == 9);
static_assert(offsetof(SSTATSDESC, nCsvBits) == 10);
static_assert(offsetof(SSTATSDESC, nCsvParam) == 11);
static_assert(offsetof(SSTATSDESC, nDivide) == 12);
static_assert(offsetof(SSTATSDESC, nMultiply) == 16);
static_assert(offsetof(SSTATSDESC, nAdd) == 20);
static_assert(offsetof(SSTATSDESC, nValShift) == 24);
static_assert(offsetof(SSTATSDESC, nSaveBits) == 25);
static_assert(offsetof(SSTATSDESC, nSaveBits109) == 26);
static_assert(offsetof(SSTATSDESC, nSaveAdd) == 28);
static_assert(offsetof(SSTATSDESC, nSaveAdd109) == 32);
static_assert(offsetof(SSTATSDESC, nSaveParamBits) == 36);
static_assert(offsetof(SSTATSDESC, nMinAccr) == 44);
static_assert(offsetof(SSTATSDESC, nEncode) == 48);
static_assert(offsetof(SSTATSDESC, nMaxStat) == 50);
static_assert(offsetof(SSTATSDESC, nDescPriority) == 52);
static_assert(offsetof(SSTATSDESC, nDescFunc) == 54);
static_assert(offsetof(SSTATSDESC, nDescVal) == 55);
static_assert(offsetof(SSTATSDESC, wDescStrPos) == 56);
static_assert(offsetof(SSTATSDESC, wDescStrNeg) == 58);
static_assert(offsetof(SSTATSDESC, wDescStr2) == 60);
static_assert(offsetof(SSTATSDESC, nDgrp) == 62);
static_assert(offsetof(SSTATSDESC, nDgrpFunc) == 64);
static_assert(offsetof(SSTATSDESC, nDgrpVal) == 65);
static_assert(offsetof(SSTATSDESC, wDgrpStrPos) == 66);
static_assert(offsetof(SSTATSDESC, wDgrpStrNeg) == 68);
static_assert(offsetof(SSTATSDESC, wDgrpStr2) == 70);
static_assert(offsetof(SSTATSDESC, nItemEvent1) == 72);
static_assert(offsetof(SSTATSDESC, nItemEvent2) == 74);
static_assert(offsetof(SSTATSDESC, nItemEventFunc1) == 76);
static_assert(offsetof(SSTATSDESC, nItemEventFunc2) == 78);
static_assert(offsetof(SSTATSDESC, nKeepZero) == 80);
static_assert(offsetof(SSTATSDESC, bInOp) == 81);
static_assert(offsetof(SSTATSDESC, bOpTarget) == 82);
static_assert(offsetof(SSTATSDESC, bOpBaseOfUnit) == 83);
static_assert(offsetof(SSTATSDESC, nOp) == 84);
static_assert(offsetof(SSTATSDESC, nOpParam) == 85);
static_assert(offsetof(SSTATSDESC, wOpBase) == 86);
static_assert(offsetof(SSTATSDESC, awOpStat) == 88);
static_assert(offsetof(SSTATSDESC, awBaseList) == 94);
static_assert(offsetof(SSTATSDESC, atOpEntries) == 222);
static_assert(offsetof(SSTATSDESC, nStuff) == 320);

// Load-all step: loads "itemstatcost" into sgtDataTables (rows, count, name
// link table), derives the op relations, the description order and the
// parameter shift and mask. Op relations that form a cycle end the process.
void DataTablesLoadItemStatCost(void* pArchive);
// Free-all step: frees the rows, the link table and the description order;
// the row count and the order's length become 0.
void DataTablesFreeItemStatCost();

// The row of a stat, or null for a number outside the table.
const SSTATSDESC* DataTablesGetStatsDesc(int nStat);
// The stat at a position of the description order, or -1 outside it.
int DataTablesGetStatsDescOrder(int nIndex);
