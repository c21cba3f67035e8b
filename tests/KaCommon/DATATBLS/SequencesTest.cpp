// Skill animation sequences: the built-in player table, the frame and event
// readers across positions, and the sequence of a unit's current skill.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Sequences.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "support/UnitRulesFixture.h"

namespace
{

// Weapon class indexes as CompositGetWeaponClassCode reports them.
constexpr int32_t kHandToHand = 0;
constexpr int32_t kBow = 1;
constexpr int32_t kStaff = 4;
constexpr int32_t kCrossbow = 7;
constexpr int32_t kSecondClaw = 13;

TEST(SequencesTest, BuiltInRecordsAreWellFormed)
{
    // Numbering starts at 1: sequence 0 is checked further down as a number without a record, so
    // the loop leaves it out.
    for (int32_t nSequence = 1; nSequence < NUM_PLAYER_SEQUENCES; ++nSequence)
    {
        for (int32_t nClass = 0; nClass < NUM_SEQUENCE_WEAPON_CLASSES; ++nClass)
        {
            const SSEQUENCE* ptRecord = DataTablesGetPlayerSequence(nSequence, nClass);
            // Stops the test here on null, since the next lines read through the pointer.
            ASSERT_NE(ptRecord, nullptr);
            EXPECT_EQ(ptRecord->nLength, ptRecord->nFrames);
            // An absent row is a record with a null frame pointer and a count of 0, not a null
            // record. The two must agree, because readers use the count alone to decide whether
            // ptFrames may be indexed, as the loop below does.
            EXPECT_EQ(ptRecord->ptFrames == nullptr, ptRecord->nFrames == 0);
            for (int32_t nFrame = 0; nFrame < ptRecord->nFrames; ++nFrame)
            {
                EXPECT_EQ(ptRecord->ptFrames[nFrame].wSequence, 0);
                EXPECT_EQ(ptRecord->ptFrames[nFrame].nDir, 0);
            }
        }
    }
    // One pair beyond each end of both ranges. Sequence 24 and weapon class 14 are already too
    // high; class 13 is still used as a valid index below.
    for (const auto& [nSequence, nClass] :
         {std::pair{0, 0}, std::pair{24, 0}, std::pair{1, -1}, std::pair{1, 14}})
    {
        EXPECT_EQ(DataTablesGetPlayerSequence(nSequence, nClass), nullptr) << nSequence << " " << nClass;
    }
}

TEST(SequencesTest, WeaponClassesShareOrLackTheirRow)
{
    // Sequence 4: a staff shares the hand-to-hand frames; a bow has none.
    const SSEQUENCE* ptStaff = DataTablesGetPlayerSequence(4, kStaff);
    EXPECT_EQ(ptStaff->nFrames, 15);
    // Compares addresses, not contents: both weapon classes must point at one and the same frame
    // array.
    EXPECT_EQ(ptStaff->ptFrames, DataTablesGetPlayerSequence(4, kHandToHand)->ptFrames);
    const SSEQUENCE* ptBow = DataTablesGetPlayerSequence(4, kBow);
    EXPECT_EQ(ptBow->ptFrames, nullptr);
    EXPECT_EQ(ptBow->nFrames, 0);
    EXPECT_EQ(DataTablesGetPlayerSequence(7, kCrossbow)->nFrames, 20);
    EXPECT_EQ(DataTablesGetPlayerSequence(16, kSecondClaw)->nFrames, 16);
    // Sequence 22 runs mode 13 backwards from frame 15, its event at position 13.
    const SSEQUENCE* ptBackwards = DataTablesGetPlayerSequence(22, kBow);
    ASSERT_EQ(ptBackwards->nFrames, 16);
    for (int32_t nFrame = 0; nFrame < 16; ++nFrame)
    {
        EXPECT_EQ(ptBackwards->ptFrames[nFrame].nMode, 13);
        // Position 0 shows frame 15 and position 15 shows frame 0, so the event at position 13
        // falls on frame 2.
        EXPECT_EQ(ptBackwards->ptFrames[nFrame].nFrame, 15 - nFrame);
        EXPECT_EQ(ptBackwards->ptFrames[nFrame].nEvent, nFrame == 13 ? 1 : 0);
    }
}

TEST(SequencesTest, EventsAcrossPositions)
{
    // The last column is the event: row 3 carries 1, row 5 carries 3 and the others 0.
    const SMONSEQSTATS atFrames[] = {{0, 7, 0, 0, 0}, {0, 7, 1, 0, 0}, {0, 7, 2, 1, 0},
                                     {0, 7, 3, 2, 1}, {0, 8, 4, 3, 0}, {0, 8, 5, 4, 3}};
    struct SCASE
    {
        // Positions count in 1/256 of a row: the bits above the low eight pick the row, the rest
        // is the way through it. 0x4FF is still row 4, so coming from 0x300 it passes only row 4
        // and gives 0. The starting row is not counted, which is why 0x300 to 0x500 gives 3 and
        // not row 3's event. A negative previous position still finds row 3's event.
        int32_t nPosition;
        int32_t nPrevious;
        int32_t nEvent;
    };
    // Passing rows 4 and 5 gives 3; a position that did not move gives its
    // row's own event; no row passed gives 0.
    for (const SCASE& tCase :
         {SCASE{0x500, 0x300, 3}, SCASE{0x500, 0x500, 3}, SCASE{0x300, 0x300, 1}, SCASE{0x200, 0x200, 0},
          SCASE{0x4FF, 0x300, 0}, SCASE{0x3FF, 0x200, 1}, SCASE{0x480, 0x410, 0}, SCASE{0x300, -0x500, 1}})
    {
        // No row holds -1, so an output that the reader fails to write shows up as a mismatch.
        int32_t nMode = -1;
        int32_t nFrame = -1;
        int32_t nDirection = -1;
        int32_t nEvent = -1;
        DataTablesGetSequenceFrameInfo(atFrames, tCase.nPosition, tCase.nPrevious, &nMode, &nFrame,
                                       &nDirection, &nEvent);
        const SMONSEQSTATS& tRow = atFrames[tCase.nPosition >> 8];
        EXPECT_EQ(nMode, tRow.nMode);
        EXPECT_EQ(nFrame, tRow.nFrame);
        EXPECT_EQ(nDirection, tRow.nDir);
        EXPECT_EQ(nEvent, tCase.nEvent) << tCase.nPosition << " " << tCase.nPrevious;
    }
    // Without a frame table the reader must still write all four outputs. Starting from 9, the sum
    // reaches 0 only if they were overwritten.
    int32_t anOut[4] = {9, 9, 9, 9};
    DataTablesGetSequenceFrameInfo(nullptr, 0x100, 0, &anOut[0], &anOut[1], &anOut[2], &anOut[3]);
    EXPECT_EQ(anOut[0] + anOut[1] + anOut[2] + anOut[3], 0);
    int32_t nEvent = 9;
    // 0x5FF is the last position inside row 5, so the fraction must not push the lookup on to a
    // sixth row.
    DataTablesGetSequenceFrameEvent(atFrames, 0x5FF, &nEvent);
    EXPECT_EQ(nEvent, 3);
    DataTablesGetSequenceFrameEvent(nullptr, 0x500, &nEvent);
    EXPECT_EQ(nEvent, 0);
}

using UnitSequencesTest = katest::UnitRulesTest;

TEST_F(UnitSequencesTest, APlayersSkillPlaysTheSequenceOfItsWeaponClass)
{
    const HUNIT hPlayer = SkillUnit(UNIT_PLAYER, 0);
    EXPECT_EQ(DataTablesGetUnitSequence(hPlayer), nullptr); // no skill in use
    const HSKILL hSkill = SkillsAddSkill(hPlayer, SKILL_PLAIN_BLOW);
    ASSERT_NE(hSkill, nullptr);
    UnitSetUsedSkill(hPlayer, hSkill);
    // The accessor returns a const row, so the cast is needed to change nSeqNum in the very row
    // that the unit functions read.
    katest::ScopedRow<SSKILLSTATS> tSkill(
        const_cast<SSKILLSTATS*>(DataTablesGetSkillStats(SKILL_PLAIN_BLOW)));
    tSkill->nSeqNum = 0;
    EXPECT_EQ(DataTablesGetUnitSequence(hPlayer), nullptr);
    EXPECT_EQ(DataTablesGetUnitSequenceLength(hPlayer), 0);
    tSkill->nSeqNum = 4; // bare hands: the hand-to-hand column
    EXPECT_EQ(DataTablesGetUnitSequence(hPlayer), DataTablesGetPlayerSequence(4, kHandToHand)->ptFrames);
    // The length uses the same 1/256 scale as the positions: 15 frames make 3840.
    EXPECT_EQ(DataTablesGetUnitSequenceLength(hPlayer), 15 * 256);
    EXPECT_EQ(DataTablesGetUnitSequenceFrames(hPlayer), 15);
    // A number beyond the player table gives null; it must not index past the end.
    tSkill->nSeqNum = 30;
    EXPECT_EQ(DataTablesGetUnitSequence(hPlayer), nullptr);

    const HUNIT hObject = SkillUnit(UNIT_OBJECT, OBJECT_WOODEN_CHEST);
    UnitSetUsedSkill(hObject, hSkill);
    // Back to a valid sequence number, so that the null below can only come from the unit not
    // being a player.
    tSkill->nSeqNum = 4;
    EXPECT_EQ(DataTablesGetUnitSequence(hObject), nullptr);
    EXPECT_EQ(DataTablesGetUnitSequenceFrames(nullptr), 0);
}

} // namespace
