// The quest record: a bit buffer over 96 flag bytes from the owner's pool.
#include "KaCommon/QuestRecord/QuestRecord.h"

#include <cstring>

namespace
{

void sQuestRecordCheck(HQUESTRECORD hQuestRecord)
{
    if (hQuestRecord == nullptr)
    {
        PaluAssertFail("hQuestRecord != NULL", __FILE__, __LINE__);
    }
}

// The bit of a flag, or -1 for numbers that would leave the 96 bytes.
int sQuestRecordBit(int nQuest, int nFlag)
{
    // Both numbers are tested apart, because a bad flag can still give a bit inside the buffer:
    // quest 0 with flag 16 would be bit 16, which is flag 0 of quest 1.
    if (nQuest < 0 || nQuest >= NUM_QUEST_WORDS || nFlag < 0 || nFlag >= QUEST_FLAGS_PER_QUEST)
    {
        return -1;
    }
    // Quest 2 with flag 5 is bit 2 * 16 + 5 = 37. The highest pair, quest 47 with flag 15, is bit
    // 767, the last one of the 96 bytes.
    return nQuest * QUEST_FLAGS_PER_QUEST + nFlag;
}

void sQuestRecordCheckSize(uint16_t wBufSize)
{
    if (wBufSize != QUEST_RECORD_SIZE)
    {
        PaluAssertFail("wBufSize == NUM_QUEST_WORDS*sizeof(WORD)", __FILE__, __LINE__);
    }
}

} // namespace

HQUESTRECORD QuestRecordAlloc(HPALUPOOL hPool)
{
    auto* hQuestRecord =
        static_cast<HQUESTRECORD>(PaluAllocPoolMemory(hPool, sizeof(SQUESTRECORD), __FILE__, __LINE__));
    auto* pFlags = static_cast<uint8_t*>(PaluAllocPoolMemory(hPool, QUEST_RECORD_SIZE, __FILE__, __LINE__));
    PALU_ASSERT(hQuestRecord);
    PALU_ASSERT(pFlags);
    std::memset(pFlags, 0, QUEST_RECORD_SIZE);
    // The bit buffer holds the flag bytes from here on, and QuestRecordFree returns them through
    // tBits.pData, so both allocations must come from the pool that is later passed to it.
    PaluInitBitBuffer(&hQuestRecord->tBits, pFlags, QUEST_RECORD_SIZE);
    return hQuestRecord;
}

void QuestRecordFree(HPALUPOOL hPool, HQUESTRECORD hQuestRecord)
{
    if (hQuestRecord == nullptr)
    {
        return;
    }
    // The flag bytes go first, since their address is read out of the record that the next call
    // frees.
    PaluFreePoolMemory(hPool, hQuestRecord->tBits.pData, __FILE__, __LINE__);
    PaluFreePoolMemory(hPool, hQuestRecord, __FILE__, __LINE__);
}

int QuestRecordGetFlag(HQUESTRECORD hQuestRecord, int nQuest, int nFlag)
{
    sQuestRecordCheck(hQuestRecord);
    const int nBit = sQuestRecordBit(nQuest, nFlag);
    // The range test comes before PaluTestBit, so a refused pair (-1) never reaches the buffer and
    // reads as a clear flag.
    return nBit >= 0 && PaluTestBit(hQuestRecord->tBits.pData, nBit) ? 1 : 0;
}

void QuestRecordSetFlag(HQUESTRECORD hQuestRecord, int nQuest, int nFlag)
{
    sQuestRecordCheck(hQuestRecord);
    const int nBit = sQuestRecordBit(nQuest, nFlag);
    if (nBit >= 0)
    {
        PaluSetBit(hQuestRecord->tBits.pData, nBit);
    }
}

void QuestRecordClearFlag(HQUESTRECORD hQuestRecord, int nQuest, int nFlag)
{
    sQuestRecordCheck(hQuestRecord);
    const int nBit = sQuestRecordBit(nQuest, nFlag);
    if (nBit >= 0)
    {
        PaluClearBit(hQuestRecord->tBits.pData, nBit);
    }
}

void QuestRecordResetQuest(HQUESTRECORD hQuestRecord, int nQuest)
{
    sQuestRecordCheck(hQuestRecord);
    // Both ends are included. Flags 0, 1 and 12..15 keep their values, and a quest number out of
    // range changes nothing because each clear is refused.
    for (int nFlag = QUESTFLAG_FIRST_PROGRESS; nFlag <= QUESTFLAG_LAST_RESET; ++nFlag)
    {
        QuestRecordClearFlag(hQuestRecord, nQuest, nFlag);
    }
}

BOOL QuestRecordLoad(HQUESTRECORD hQuestRecord, const void* pSource, uint16_t wBufSize, int bReset)
{
    // A save is outside input: a record of another size is the caller's load error.
    if (hQuestRecord == nullptr || pSource == nullptr || wBufSize != QUEST_RECORD_SIZE)
    {
        return 0;
    }
    std::memcpy(hQuestRecord->tBits.pData, pSource, QUEST_RECORD_SIZE);
    if (!bReset)
    {
        return 1;
    }
    // Runs after the copy, on the loaded flags. A quest saved with flags 1, 13 and 14 ends up with
    // 1 and 15: flag 1 itself stays, and a flag 15 that was already saved is not cleared.
    for (int nQuest = 0; nQuest < NUM_QUESTS_RESET_ON_LOAD; ++nQuest)
    {
        QuestRecordClearFlag(hQuestRecord, nQuest, QUESTFLAG_CREDITED);
        QuestRecordClearFlag(hQuestRecord, nQuest, QUESTFLAG_SAW_COMPLETED);
        if (QuestRecordGetFlag(hQuestRecord, nQuest, QUESTFLAG_REWARD_DUE))
        {
            QuestRecordSetFlag(hQuestRecord, nQuest, QUESTFLAG_CLOSED);
        }
    }
    return 1;
}

void QuestRecordSave(HQUESTRECORD hQuestRecord, void* pDest, uint16_t wBufSize, int /*nIgnored*/)
{
    sQuestRecordCheck(hQuestRecord);
    // The copy length is fixed, so the size only confirms that the caller's buffer has the
    // expected form. A mismatch asserts here, while QuestRecordLoad answers 0.
    sQuestRecordCheckSize(wBufSize);
    PALU_ASSERT(pDest);
    std::memcpy(pDest, hQuestRecord->tBits.pData, QUEST_RECORD_SIZE);
}
