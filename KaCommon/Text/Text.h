#pragma once
// Text lists: the text ids an NPC has to say to a player, and the fixed
// message list of at most eight entries that carries them in a packet.
#include <cstddef>
#include <cstdint>

#include "Platform/Palu/Palu.h"

constexpr int MAX_TEXT_LIST_NODES = 8;
// The answer of TextGetKind2Entry when there are not that many kind-2 nodes.
constexpr uint16_t TEXT_KIND2_NOT_FOUND = 3724;
constexpr uint16_t TEXT_NOT_FOUND = 0xFFFF;

struct STEXTNODE
{
    uint16_t wTextId;
    int32_t nKind; // 0, 1 or 2
    STEXTNODE* ptNext;
};

struct STEXTLIST
{
    HPALUPOOL hPool;
    uint16_t nCount;
    STEXTNODE* ptHead; // newest first
};

// One entry of a message list.
#pragma pack(push, 1)
struct STEXTMSGENTRY
{
    uint8_t bKind;
    uint8_t bPad;
    uint16_t wTextId;
};

// The 34-byte message list carried as is in the NPC text packet; entries
// beyond bCount are zero.
struct STEXTMSGLIST
{
    uint8_t bCount;
    uint8_t bPad;
    STEXTMSGENTRY tEntries[MAX_TEXT_LIST_NODES];
};
#pragma pack(pop)
static_assert(sizeof(STEXTMSGENTRY) == 4);
static_assert(sizeof(STEXTMSGLIST) == 34);
static_assert(offsetof(STEXTMSGLIST, tEntries) == 2);
static_assert(offsetof(STEXTMSGENTRY, wTextId) == 2);

STEXTLIST* TextAllocList(HPALUPOOL hPool);
void TextFreeList(STEXTLIST* pTextHead);
void TextAddEntry(STEXTLIST* pTextHead, uint32_t dwTextId, int32_t nKind);
// Removes the first node (from the front) with the id's low 16 bits.
void TextRemoveEntry(STEXTLIST* pTextHead, uint32_t dwTextId);
int32_t TextCountKind2Entries(const STEXTLIST* pTextHead);
// The id of the n-th node of that kind from the front, counted from 0.
uint16_t TextGetKind2Entry(const STEXTLIST* pTextHead, int32_t nIndex);
uint16_t TextGetKind0Entry(const STEXTLIST* pTextHead, int32_t nIndex);
uint16_t TextGetKind1Entry(const STEXTLIST* pTextHead, int32_t nIndex);
// Writes the first eight nodes (front first) into the message list; bCount is
// the number of entries written.
void TextFillMessageList(const STEXTLIST* pTextHead, STEXTMSGLIST* pMsgList);
// Empties the list and adds the message list's entries in order, so the list
// reads in reverse. A count above eight is refused: the list stays empty and
// the answer is 0; otherwise 1.
int32_t TextLoadMessageList(STEXTLIST* pTextHead, const STEXTMSGLIST* pMsgList);
// Sorts the (id, kind) pairs by id ascending, stably; the nodes stay in place.
void TextSortList(STEXTLIST* pTextHead);
