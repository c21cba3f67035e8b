#pragma once
// The quest record: sixteen yes/no flags for each of 48 quests, kept per
// player and difficulty and per game, with its 96-byte save form.
//
// Null handles: QuestRecordFree ignores a null record and QuestRecordLoad
// answers 0 for a null record or source; the other functions take a record
// and outputs that exist (they assert).
#include <cstdint>

#include "Platform/Palu/Palu.h"

constexpr int NUM_QUEST_WORDS = 48;
constexpr int QUEST_FLAGS_PER_QUEST = 16;
// The save form: the flag bytes as they are, byte 0 first.
constexpr int QUEST_RECORD_SIZE = NUM_QUEST_WORDS * 2;

// The flags of each quest, the same for every quest.
constexpr int QUESTFLAG_COMPLETED = 0;
constexpr int QUESTFLAG_REWARD_DUE = 1;     // reward or report due; a save loaded with it closes the quest
constexpr int QUESTFLAG_FIRST_PROGRESS = 2; // 2..11: the quest script's own progress marks (QuestIds.h)
constexpr int QUESTFLAG_LAST_RESET = 11;    // marks 2..11 are cleared by QuestRecordResetQuest
constexpr int QUESTFLAG_CLIENT_MARK = 12;   // the client's own mark, set by its quest-flag command
constexpr int QUESTFLAG_CREDITED = 13;      // credited in this game (game record: completed in this game)
constexpr int QUESTFLAG_SAW_COMPLETED = 14; // saw it completed in this game without being credited
constexpr int QUESTFLAG_CLOSED = 15;        // closed (game record: removed from this game's set)
// Quests 0..40 take part in the load reset; later ones are kept as read.
constexpr int NUM_QUESTS_RESET_ON_LOAD = 41;

// A bit buffer over the 96 flag bytes; flag f of quest q is bit q * 16 + f.
struct SQUESTRECORD
{
    SBITBUFFER tBits; // its pData: the flag bytes, owned by the record
};
using HQUESTRECORD = SQUESTRECORD*;

// A new record from the pool (null: the general heap), all flags clear.
HQUESTRECORD QuestRecordAlloc(HPALUPOOL hPool);
// Returns the flag bytes and the record to the pool; null is ignored.
void QuestRecordFree(HPALUPOOL hPool, HQUESTRECORD hQuestRecord);
// Flag f (0..15) of quest q (0..47); a null record fails "hQuestRecord != NULL".
// Numbers outside those ranges are refused: get answers 0, set and clear do nothing.
int QuestRecordGetFlag(HQUESTRECORD hQuestRecord, int nQuest, int nFlag);
void QuestRecordSetFlag(HQUESTRECORD hQuestRecord, int nQuest, int nFlag);
void QuestRecordClearFlag(HQUESTRECORD hQuestRecord, int nQuest, int nFlag);
// Clears flags 2..11 of the quest.
void QuestRecordResetQuest(HQUESTRECORD hQuestRecord, int nQuest);
// Replaces the flags with the 96 bytes of a save. With the reset switch, for
// quests 0..40 flags 13 and 14 are cleared and flag 15 is set where flag 1
// is. A save of another size, or a null record or source, is refused: the
// answer is 0 and the record is unchanged. 1 when loaded.
BOOL QuestRecordLoad(HQUESTRECORD hQuestRecord, const void* pSource, uint16_t wBufSize, int bReset);
// Copies the 96 flag bytes; the size must be 96 (assertion
// "wBufSize == NUM_QUEST_WORDS*sizeof(WORD)"). The fourth value is not used.
void QuestRecordSave(HQUESTRECORD hQuestRecord, void* pDest, uint16_t wBufSize, int nIgnored);
