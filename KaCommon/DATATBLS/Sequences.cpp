// Skill animation sequences. The players' sequences are written below as
// runs of animation frames; they are expanded into frame rows at compile
// time, which also checks each sequence's frame count.
#include "KaCommon/DATATBLS/Sequences.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "KaCommon/COMPOSIT/Composit.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/SKILLS/Skills.h"

namespace
{

// Frames mode/first .. mode/last, one per animation frame (downwards when
// last is below first).
struct SSEQRUN
{
    // The field order is part of the run notation: a list such as {7, 0, 12} reads as mode 7,
    // first frame 0, last frame 12, with both ends included.
    uint8_t nMode;
    uint8_t nFirst;
    uint8_t nLast;
};

// One frame mode/frame.
constexpr SSEQRUN sFrame(uint8_t nMode, uint8_t nFrame)
{
    // Equal ends make sExpand write one row and leave its inner loop on the first pass.
    return SSEQRUN{nMode, nFrame, nFrame};
}

struct SSEQEVENT
{
    // Counts rows of the expanded sequence from 0, not frame numbers within a mode. In
    // sgcSeq1OneHandThrust position 7 is the row 8/6, because the runs before it fill rows 0 to 6.
    uint8_t nPosition;
    uint8_t nEvent;
};

// The frame rows of a sequence of N frames. A run list that does not give N
// frames, or an event past the end, stops the compilation.
template <size_t N>
constexpr std::array<SMONSEQSTATS, N> sExpand(std::initializer_list<SSEQRUN> tRuns,
                                              std::initializer_list<SSEQEVENT> tEvents)
{
    // Zeroed, so a row that no event names keeps nEvent 0, which the readers further down take as
    // "no event".
    std::array<SMONSEQSTATS, N> atFrames{};
    size_t nPosition = 0;
    for (const SSEQRUN& tRun : tRuns)
    {
        const int nStep = tRun.nFirst <= tRun.nLast ? 1 : -1;
        // The exit test comes after the write, so the last frame is included and a run with equal
        // ends still gives a row. {13, 15, 0} gives 16 rows, frames 15 down to 0, and stops there
        // without stepping to -1.
        for (int nFrame = tRun.nFirst;; nFrame += nStep)
        {
            if (nPosition >= N)
            {
                // A throw cannot be part of a constant expression, so reaching it while a
                // constexpr sequence is built is a compile error. Testing before the write also
                // keeps nPosition inside the array.
                throw "a sequence has more frames than its count";
            }
            // Only the mode and frame come from the run. The other fields start at 0, so built-in
            // rows have direction 0, and nEvent is filled in by the event loop below.
            atFrames[nPosition++] =
                SMONSEQSTATS{0, static_cast<int8_t>(tRun.nMode), static_cast<uint8_t>(nFrame), 0, 0};
            if (nFrame == tRun.nLast)
            {
                break;
            }
        }
    }
    if (nPosition != N)
    {
        throw "a sequence has fewer frames than its count";
    }
    for (const SSEQEVENT& tEvent : tEvents)
    {
        if (tEvent.nPosition >= N)
        {
            throw "a sequence event lies past the last frame";
        }
        // Runs after the rows are complete, since the position refers to the finished list. Two
        // events on the same position would leave the later one.
        atFrames[tEvent.nPosition].nEvent = tEvent.nEvent;
    }
    return atFrames;
}

// Weapon class indexes (CompositGetWeaponClassCode) as bits.
enum SEQWEAPONCLASS : uint16_t
{
    // Bit n stands for weapon class index n, which is how sBuildPlayerTable tests it with 1u <<
    // nClass. The order has to match the indexes and not the column order of sgcWeaponClassColumn.
    WC_HTH = 1 << 0,
    WC_BOW = 1 << 1,
    WC_1HS = 1 << 2,
    WC_1HT = 1 << 3,
    WC_STF = 1 << 4,
    WC_2HS = 1 << 5,
    WC_2HT = 1 << 6,
    WC_XBW = 1 << 7,
    WC_1JS = 1 << 8,
    WC_1JT = 1 << 9,
    WC_1SS = 1 << 10,
    WC_1ST = 1 << 11,
    WC_HT1 = 1 << 12,
    WC_HT2 = 1 << 13,
    // Sets bits 0 to 13, one for each of the NUM_SEQUENCE_WEAPON_CLASSES indexes. Masks of the
    // form WC_ALL & ~(...) stay within these bits, so they fit the 16-bit field.
    WC_ALL = (1 << 14) - 1,
    WC_ONE_HAND_OTHER = WC_1JS | WC_1JT | WC_1SS | WC_1ST,
};

// The column of each weapon class index in a sequence number's entry.
constexpr int sgcWeaponClassColumn[NUM_SEQUENCE_WEAPON_CLASSES] = {0, 5, 3, 1,  7,  4,  2,
                                                                   6, 8, 9, 10, 11, 12, 13};

// Shared by the WC_HTH entries of sequences 1, 7, 8 and 9, so an edit here changes all four.
constexpr auto sgcSeq1Hth = sExpand<13>({{7, 0, 12}}, {{8, 1}});
// Three rounds of event 3 followed two rows later by event 1: rows 1 and 3, 7 and 9, 13 and 15.
// Adding or removing a frame early in the list shifts the later rounds, so the event positions
// must move with it.
constexpr auto sgcSeq1OneHandThrust = sExpand<18>({{7, 5, 6},
                                                   {7, 8, 11},
                                                   sFrame(7, 13),
                                                   sFrame(8, 6),
                                                   {8, 8, 9},
                                                   {7, 10, 11},
                                                   sFrame(7, 13),
                                                   sFrame(8, 6),
                                                   {8, 8, 10},
                                                   sFrame(8, 13)},
                                                  {{1, 3}, {3, 1}, {7, 3}, {9, 1}, {13, 3}, {15, 1}});
constexpr auto sgcSeq1TwoHandThrust = sExpand<21>({sFrame(7, 2),
                                                   sFrame(7, 7),
                                                   {7, 9, 10},
                                                   {7, 12, 13},
                                                   sFrame(7, 15),
                                                   sFrame(8, 4),
                                                   sFrame(8, 6),
                                                   {8, 9, 10},
                                                   {7, 12, 13},
                                                   sFrame(7, 15),
                                                   sFrame(8, 4),
                                                   sFrame(8, 6),
                                                   {8, 9, 11},
                                                   sFrame(8, 13),
                                                   sFrame(8, 15)},
                                                  {{1, 3}, {3, 1}, {8, 3}, {10, 1}, {15, 3}, {17, 1}});
// Shared by the WC_HTH entries of sequences 2, 3 and 5.
constexpr auto sgcSeqHth14 = sExpand<14>({{7, 0, 13}}, {{7, 1}});
constexpr auto sgcSeq2OneHandSwing =
    sExpand<7>({sFrame(8, 0), sFrame(8, 2), sFrame(8, 4), {8, 7, 8}, sFrame(8, 10), sFrame(8, 13)}, {{3, 1}});
constexpr auto sgcSeq2TwoHandSwing = sExpand<8>({sFrame(7, 0), sFrame(7, 2), sFrame(7, 4), sFrame(7, 6),
                                                 sFrame(7, 8), sFrame(7, 10), sFrame(7, 13), sFrame(7, 15)},
                                                {{4, 1}});
constexpr auto sgcSeq3OneHandSwing = sExpand<16>(
    {{13, 3, 8}, sFrame(13, 10), {8, 1, 2}, sFrame(8, 4), {8, 6, 8}, {8, 10, 11}, sFrame(8, 13)}, {{11, 1}});
// Each of the eight mode 3 rows carries event 1. The mode 7 part starts at row 8, which puts event
// 3 on frame 7/5 (row 10) and event 1 on 7/6 (row 11).
constexpr auto sgcSeq4 =
    sExpand<15>({{3, 0, 7}, sFrame(7, 1), {7, 4, 6}, sFrame(7, 8), sFrame(7, 10), sFrame(7, 12)},
                {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {10, 3}, {11, 1}});
constexpr auto sgcSeq5OneHandSwing = sExpand<6>({{8, 5, 8}, sFrame(8, 10), sFrame(8, 12)}, {{2, 1}});
// Frame 10/9 ends the first run and starts the second, so it is held for two rows, 9 and 10. The
// event sits on the second of them.
constexpr auto sgcSeq6 = sExpand<15>({{10, 0, 9}, {10, 9, 13}}, {{10, 1}});
constexpr auto sgcSeq7Bow = sExpand<13>({{7, 0, 4}, {7, 6, 13}}, {{5, 1}});
constexpr auto sgcSeq7Crossbow = sExpand<20>({{7, 0, 19}}, {{11, 1}});
// Overlapping runs slow the start: the frames go 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4 and then on to 14
// one by one. The event at row 13 therefore falls on frame 7/7.
constexpr auto sgcSeq8OneHandThrust = sExpand<21>(
    {{7, 0, 1}, sFrame(7, 1), {7, 1, 2}, sFrame(7, 2), {7, 2, 3}, {7, 3, 4}, {7, 4, 14}}, {{13, 1}});
constexpr auto sgcSeq8TwoHandThrust = sExpand<24>(
    {{7, 0, 1}, sFrame(7, 1), {7, 1, 2}, sFrame(7, 2), {7, 2, 3}, {7, 3, 4}, {7, 4, 17}}, {{15, 1}});
constexpr auto sgcSeq9OneHandThrust = sExpand<16>({{7, 0, 6},
                                                   sFrame(8, 6),
                                                   sFrame(7, 8),
                                                   sFrame(8, 8),
                                                   sFrame(7, 9),
                                                   sFrame(8, 9),
                                                   sFrame(7, 12),
                                                   sFrame(8, 12),
                                                   {7, 13, 14}},
                                                  {{13, 1}});
constexpr auto sgcSeq9TwoHandThrust = sExpand<16>({{7, 0, 2},
                                                   sFrame(8, 2),
                                                   sFrame(7, 6),
                                                   sFrame(8, 6),
                                                   sFrame(7, 9),
                                                   sFrame(8, 9),
                                                   sFrame(7, 12),
                                                   sFrame(8, 10),
                                                   sFrame(7, 14),
                                                   sFrame(8, 14),
                                                   {7, 15, 17},
                                                   sFrame(0, 0)},
                                                  {});
constexpr auto sgcSeq10 = sExpand<8>({{7, 0, 3}, {7, 3, 6}}, {{3, 1}, {7, 1}});
constexpr auto sgcSeq11 = sExpand<17>({{7, 1, 2},
                                       sFrame(7, 4),
                                       {7, 6, 7},
                                       sFrame(7, 9),
                                       sFrame(7, 11),
                                       {7, 13, 14},
                                       sFrame(15, 2),
                                       {15, 4, 6},
                                       {15, 8, 11}},
                                      {{4, 1}, {9, 1}});
// Holds the pose around frame 10/9 from row 7 to row 14, with a single 10/10 at row 11. The event
// is on the first of these rows, so the hold follows it.
constexpr auto sgcSeq12 = sExpand<19>({{10, 0, 1},
                                       {10, 3, 5},
                                       {10, 7, 9},
                                       sFrame(10, 9),
                                       sFrame(10, 9),
                                       {10, 9, 10},
                                       sFrame(10, 9),
                                       sFrame(10, 9),
                                       {10, 9, 13}},
                                      {{7, 1}});
constexpr auto sgcSeq13 = sExpand<15>({{13, 0, 14}}, {{5, 1}, {11, 1}, {14, 1}});
// The four lists for sequence 14 share the 15 rows of mode 13 and differ in the mode 7 part, so
// their last event moves with the weapon: row 16 is 7/6 here but 7/7 in sgcSeq14OneHand.
constexpr auto sgcSeq14Short = sExpand<22>({{13, 0, 14}, {7, 5, 11}}, {{5, 1}, {11, 1}, {16, 1}});
constexpr auto sgcSeq14OneHand = sExpand<25>({{13, 0, 14}, {7, 6, 15}}, {{5, 1}, {11, 1}, {16, 1}});
constexpr auto sgcSeq14TwoHandThrust = sExpand<28>({{13, 0, 14}, {7, 6, 18}}, {{5, 1}, {11, 1}, {18, 1}});
constexpr auto sgcSeq14TwoHandSwing = sExpand<27>({{13, 0, 14}, {7, 6, 17}}, {{5, 1}, {11, 1}, {17, 1}});
constexpr auto sgcSeq15 = sExpand<12>(
    {{11, 2, 4}, {11, 6, 8}, sFrame(15, 2), {15, 4, 5}, {15, 7, 8}, sFrame(15, 10)}, {{5, 1}, {9, 1}});
constexpr auto sgcSeq16 = sExpand<12>({{8, 0, 11}}, {{6, 1}});
// Switches from mode 8 to mode 16 at row 7, so the second event, at row 10, falls on frame 16/6.
constexpr auto sgcSeq16SecondClaw = sExpand<16>({{8, 0, 6}, {16, 3, 11}}, {{6, 1}, {10, 1}});
// The closing 0/0 is a full row and counts towards the 19.
constexpr auto sgcSeq17 = sExpand<19>({{10, 0, 11}, {10, 13, 18}, sFrame(0, 0)}, {{7, 1}, {11, 1}, {17, 1}});
constexpr auto sgcSeq18 = sExpand<15>({{13, 0, 9}, {13, 9, 13}}, {{10, 1}});
// Frames 12/2 to 12/5 are played again from row 6 and once more from row 10, each pass with its
// own event.
constexpr auto sgcSeq19 = sExpand<20>({{12, 0, 5}, {12, 2, 5}, {12, 2, 11}}, {{4, 1}, {8, 1}, {13, 1}});
constexpr auto sgcSeq20 =
    sExpand<17>({{13, 0, 12}, {13, 12, 13}, {13, 13, 14}}, {{8, 1}, {10, 1}, {12, 1}, {14, 1}});
constexpr auto sgcSeq21 = sExpand<23>({{10, 0, 9}, {12, 0, 12}}, {{9, 1}, {14, 1}});
// Played backwards, so position 13 is frame 13/2.
constexpr auto sgcSeq22 = sExpand<16>({{13, 15, 0}}, {{13, 1}});
constexpr auto sgcSeq23 = sExpand<19>({{10, 0, 9}, sFrame(10, 9), {10, 9, 16}}, {{12, 1}});

// One frame list of the built-in table and the weapon classes that share it.
struct SPLAYERSEQUENCE
{
    int32_t nSequence;
    uint16_t wWeaponClasses;
    const SMONSEQSTATS* ptFrames;
    int32_t nFrames;
};

// Takes the frame array by reference and keeps a pointer into it, so the argument has to be one of
// the namespace-scope constants, which live as long as the program. The row count comes from the
// array type and cannot drift from the data.
template <size_t N>
constexpr SPLAYERSEQUENCE sEntry(int32_t nSequence, uint16_t wClasses,
                                 const std::array<SMONSEQSTATS, N>& atFrames)
{
    return SPLAYERSEQUENCE{nSequence, wClasses, atFrames.data(), static_cast<int32_t>(N)};
}

// sBuildPlayerTable applies these entries in order, so if two of them named the same sequence and
// weapon class the later would win. A class left out of a sequence gets an empty record, as the
// bow and crossbow do in sequence 14.
constexpr SPLAYERSEQUENCE sgcPlayerSequences[] = {
    sEntry(1, WC_HTH, sgcSeq1Hth),
    sEntry(1, WC_1HT, sgcSeq1OneHandThrust),
    sEntry(1, WC_2HT, sgcSeq1TwoHandThrust),
    sEntry(2, WC_HTH, sgcSeqHth14),
    sEntry(2, WC_1HS, sgcSeq2OneHandSwing),
    sEntry(2, WC_2HS, sgcSeq2TwoHandSwing),
    sEntry(3, WC_HTH, sgcSeqHth14),
    sEntry(3, WC_1HS, sgcSeq3OneHandSwing),
    sEntry(4, WC_HTH | WC_1HT | WC_2HT | WC_1HS | WC_2HS | WC_STF, sgcSeq4),
    sEntry(5, WC_HTH, sgcSeqHth14),
    sEntry(5, WC_1HS, sgcSeq5OneHandSwing),
    sEntry(6, WC_ALL, sgcSeq6),
    sEntry(7, WC_HTH, sgcSeq1Hth),
    sEntry(7, WC_BOW, sgcSeq7Bow),
    sEntry(7, WC_XBW, sgcSeq7Crossbow),
    sEntry(8, WC_HTH, sgcSeq1Hth),
    sEntry(8, WC_1HT, sgcSeq8OneHandThrust),
    sEntry(8, WC_2HT, sgcSeq8TwoHandThrust),
    sEntry(9, WC_HTH, sgcSeq1Hth),
    sEntry(9, WC_1HT, sgcSeq9OneHandThrust),
    sEntry(9, WC_2HT, sgcSeq9TwoHandThrust),
    sEntry(10, WC_ALL & ~(WC_BOW | WC_XBW), sgcSeq10),
    sEntry(11, WC_ALL, sgcSeq11),
    sEntry(12, WC_ALL, sgcSeq12),
    sEntry(13, WC_ALL, sgcSeq13),
    sEntry(14, WC_HTH | WC_ONE_HAND_OTHER | WC_HT1 | WC_HT2, sgcSeq14Short),
    sEntry(14, WC_1HT | WC_1HS, sgcSeq14OneHand),
    sEntry(14, WC_2HT | WC_STF, sgcSeq14TwoHandThrust),
    sEntry(14, WC_2HS, sgcSeq14TwoHandSwing),
    sEntry(15, WC_ALL, sgcSeq15),
    sEntry(16, WC_HTH | WC_HT1, sgcSeq16),
    sEntry(16, WC_HT2, sgcSeq16SecondClaw),
    sEntry(17, WC_ALL & ~WC_ONE_HAND_OTHER, sgcSeq17),
    sEntry(18, WC_ALL, sgcSeq18),
    sEntry(19, WC_ALL & ~WC_ONE_HAND_OTHER, sgcSeq19),
    sEntry(20, WC_ALL & ~(WC_STF | WC_ONE_HAND_OTHER), sgcSeq20),
    sEntry(21, WC_ALL, sgcSeq21),
    sEntry(22, WC_ALL, sgcSeq22),
    sEntry(23, WC_ALL, sgcSeq23),
};

using PLAYERSEQUENCETABLE =
    std::array<std::array<SSEQUENCE, NUM_SEQUENCE_WEAPON_CLASSES>, NUM_PLAYER_SEQUENCES>;

// The table by sequence number and column; columns no list names stay empty.
constexpr PLAYERSEQUENCETABLE sBuildPlayerTable()
{
    PLAYERSEQUENCETABLE atTable{};
    for (const SPLAYERSEQUENCE& tEntry : sgcPlayerSequences)
    {
        for (int nClass = 0; nClass < NUM_SEQUENCE_WEAPON_CLASSES; ++nClass)
        {
            if ((tEntry.wWeaponClasses & (1u << nClass)) != 0)
            {
                // An entry is copied once per class bit: WC_1HT | WC_1HS for sequence 14 fills
                // columns 1 and 3 with the same frame pointer. The remap must be the one
                // DataTablesGetPlayerSequence uses, or lookups would land on another class.
                atTable[tEntry.nSequence][sgcWeaponClassColumn[nClass]] =
                    SSEQUENCE{tEntry.ptFrames, tEntry.nFrames, tEntry.nFrames};
            }
        }
    }
    return atTable;
}

constexpr PLAYERSEQUENCETABLE sgcPlayerSequenceTable = sBuildPlayerTable();

// Resolves the unit's used skill to a sequence number and then to a record: players through the
// built-in table by weapon class, monsters through "monseq". Null means no unit, no skill, a
// number of 0 or less, a monster without a monstats row, or another unit type.
const SSEQUENCE* sDataTablesGetUnitSequenceRecord(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return nullptr;
    }
    const HSKILL hSkill = UnitGetUsedSkill(hUnit);
    if (hSkill == nullptr)
    {
        return nullptr;
    }
    const int32_t nSequence = SkillsGetSeqNum(hUnit, hSkill);
    if (nSequence <= 0)
    {
        return nullptr;
    }
    if (hUnit->eType == UNIT_PLAYER)
    {
        // Starts outside the valid range, so a call that leaves it untouched is caught by the
        // check below.
        int32_t nWClassIndex = -1;
        CompositGetWeaponClassCode(hUnit, hUnit->ptInventory, &nWClassIndex, hUnit->nMode, 0);
        if (nWClassIndex < 0 || nWClassIndex >= NUM_SEQUENCE_WEAPON_CLASSES)
        {
            PaluAssertFail("nWClassIndex != -1", __FILE__, __LINE__);
        }
        return DataTablesGetPlayerSequence(nSequence, nWClassIndex);
    }
    if (hUnit->eType == UNIT_MONSTER && DataTablesGetMonStats(hUnit->nClass) != nullptr)
    {
        return DataTablesGetMonSequence(nSequence);
    }
    return nullptr;
}

// Drops the fraction of a position: 767 >> 8 is row 2. The list carries no length here, so the
// caller has to keep the position at 0 or above and below the sequence length.
const SMONSEQSTATS* sFrameAt(const SMONSEQSTATS* ptFrames, int32_t nPosition)
{
    return &ptFrames[nPosition >> SEQUENCE_POSITION_SHIFT];
}

} // namespace

const SSEQUENCE* DataTablesGetPlayerSequence(int32_t nSequence, int32_t nWeaponClass)
{
    if (nSequence <= 0 || nSequence >= NUM_PLAYER_SEQUENCES || nWeaponClass < 0 ||
        nWeaponClass >= NUM_SEQUENCE_WEAPON_CLASSES)
    {
        return nullptr;
    }
    // The record can be empty: sequence 7 with the WC_STF index gives a non-null record with null
    // frames and length 0. Test ptFrames, not just the returned pointer.
    return &sgcPlayerSequenceTable[nSequence][sgcWeaponClassColumn[nWeaponClass]];
}

// Null covers both a missing record and an empty one, so callers need no separate test. The record
// is looked up again on each call, so the result follows changes of skill, mode or weapon.
const SMONSEQSTATS* DataTablesGetUnitSequence(HUNIT hUnit)
{
    const SSEQUENCE* ptRecord = sDataTablesGetUnitSequenceRecord(hUnit);
    return ptRecord != nullptr ? ptRecord->ptFrames : nullptr;
}

int32_t DataTablesGetUnitSequenceLength(HUNIT hUnit)
{
    const SSEQUENCE* ptRecord = sDataTablesGetUnitSequenceRecord(hUnit);
    // Scales whole frames to position units: 13 frames become 3328.
    return ptRecord != nullptr ? ptRecord->nLength << SEQUENCE_POSITION_SHIFT : 0;
}

int32_t DataTablesGetUnitSequenceFrames(HUNIT hUnit)
{
    const SSEQUENCE* ptRecord = sDataTablesGetUnitSequenceRecord(hUnit);
    return ptRecord != nullptr ? ptRecord->nFrames : 0;
}

void DataTablesGetSequenceFrameInfo(const SMONSEQSTATS* ptFrames, int32_t nPosition, int32_t nPrevious,
                                    int32_t* pnMode, int32_t* pnFrame, int32_t* pnDirection, int32_t* pnEvent)
{
    // The outputs are written on this path too, so callers may pass uninitialised variables.
    if (ptFrames == nullptr || nPosition < 0)
    {
        *pnMode = 0;
        *pnFrame = 0;
        *pnDirection = 0;
        *pnEvent = 0;
        return;
    }
    const SMONSEQSTATS* ptFrame = sFrameAt(ptFrames, nPosition);
    *pnMode = ptFrame->nMode;
    *pnFrame = ptFrame->nFrame;
    *pnDirection = ptFrame->nDir;
    // A position that has not moved reports its frame's event on every call, while a move inside
    // one frame reports 0.
    if (nPosition == nPrevious)
    {
        *pnEvent = ptFrame->nEvent;
        return;
    }
    *pnEvent = 0;
    const int32_t nLast = nPosition >> SEQUENCE_POSITION_SHIFT;
    // Starts at the row after the previous one, so an event already passed is not given again.
    // From 384 (row 1) to 1152 (row 4) it scans rows 2 to 4. A negative previous position starts
    // at row 0, and a backward move scans nothing.
    for (int32_t nRow = std::max(0, (nPrevious >> SEQUENCE_POSITION_SHIFT) + 1); nRow <= nLast; ++nRow)
    {
        // A later event replaces an earlier one: passing rows 10 and 11 of sgcSeq4 in one step
        // reports 1, not 3.
        if (ptFrames[nRow].nEvent != 0)
        {
            *pnEvent = ptFrames[nRow].nEvent;
        }
    }
}

// Looks at the one frame under the position and ignores frames passed on the way, unlike
// DataTablesGetSequenceFrameInfo. A negative position also gives 0.
void DataTablesGetSequenceFrameEvent(const SMONSEQSTATS* ptFrames, int32_t nPosition, int32_t* pnEvent)
{
    *pnEvent = ptFrames != nullptr && nPosition >= 0 ? sFrameAt(ptFrames, nPosition)->nEvent : 0;
}
