// Text lists of NPC texts and their fixed message list.
#include "KaCommon/Text/Text.h"

#include <cstring>

namespace
{

constexpr const char* sgcTextSource = "Text";

// Failures are reported under the fixed source name and with the line of the calling check, since
// each caller passes its own __LINE__.
void sTextAssert(bool bCondition, const char* szExpression, int nLine)
{
    if (!bCondition)
    {
        PaluAssertFail(szExpression, sgcTextSource, nLine);
    }
}

// Returns each node to the list's pool but keeps the header, which ends up empty and ready for new
// entries. TextLoadMessageList relies on this to refill the same list.
void sTextFreeNodes(STEXTLIST* pTextHead)
{
    STEXTNODE* ptNode = pTextHead->ptHead;
    while (ptNode != nullptr)
    {
        // The link has to be read before the free, because the node's memory must not be touched
        // afterwards.
        STEXTNODE* const ptNext = ptNode->ptNext;
        PaluFreePoolMemory(pTextHead->hPool, ptNode, __FILE__, __LINE__);
        ptNode = ptNext;
    }
    pTextHead->ptHead = nullptr;
    pTextHead->nCount = 0;
}

// Counts only nodes of the wanted kind while walking from the front. With kinds 2, 0, 2 and ids
// 10, 11, 12, kind 2 at index 1 passes id 10, skips id 11 and answers 12. A negative index matches
// nothing and gives wNotFound.
uint16_t sTextGetKindEntry(const STEXTLIST* pTextHead, int32_t nKind, int32_t nIndex, uint16_t wNotFound)
{
    // A null list reads as one without entries, so the three public getters built on this accept
    // null.
    if (pTextHead == nullptr)
    {
        return wNotFound;
    }
    int32_t nSeen = 0;
    for (const STEXTNODE* ptNode = pTextHead->ptHead; ptNode != nullptr; ptNode = ptNode->ptNext)
    {
        if (ptNode->nKind == nKind)
        {
            if (nSeen == nIndex)
            {
                return ptNode->wTextId;
            }
            ++nSeen;
        }
    }
    return wNotFound;
}

// The payload of a node without its link, so TextSortList can reorder values while the chain stays
// as it is.
struct STEXTPAIR
{
    uint16_t wTextId;
    int32_t nKind;
};

} // namespace

STEXTLIST* TextAllocList(HPALUPOOL hPool)
{
    auto* const pTextHead =
        static_cast<STEXTLIST*>(PaluAllocPoolMemory(hPool, sizeof(STEXTLIST), __FILE__, __LINE__));
    // The pool is remembered in the header because adding, removing, sorting and freeing all take
    // it from there.
    pTextHead->hPool = hPool;
    pTextHead->nCount = 0;
    pTextHead->ptHead = nullptr;
    return pTextHead;
}

void TextFreeList(STEXTLIST* pTextHead)
{
    if (pTextHead == nullptr)
    {
        return;
    }
    // Nodes go first: the header holds both the chain and the pool handle needed to free them.
    sTextFreeNodes(pTextHead);
    PaluFreePoolMemory(pTextHead->hPool, pTextHead, __FILE__, __LINE__);
}

void TextAddEntry(STEXTLIST* pTextHead, uint32_t dwTextId, int32_t nKind)
{
    auto* const ptNode =
        static_cast<STEXTNODE*>(PaluAllocPoolMemory(pTextHead->hPool, sizeof(STEXTNODE), __FILE__, __LINE__));
    // Only the low 16 bits are kept, so 0x10005 is stored as 5. TextRemoveEntry cuts its argument
    // the same way and therefore finds it again.
    ptNode->wTextId = static_cast<uint16_t>(dwTextId);
    ptNode->nKind = nKind;
    // The old chain is hooked behind the new node before the head moves; the other order would
    // lose it. Duplicate ids are not looked for.
    ptNode->ptNext = pTextHead->ptHead;
    pTextHead->ptHead = ptNode;
    ++pTextHead->nCount;
}

void TextRemoveEntry(STEXTLIST* pTextHead, uint32_t dwTextId)
{
    const uint16_t wTextId = static_cast<uint16_t>(dwTextId);
    // pptLink addresses the link that leads to the current node, either ptHead or the previous
    // node's ptNext, so removing the front node needs no special case.
    for (STEXTNODE** pptLink = &pTextHead->ptHead; *pptLink != nullptr; pptLink = &(*pptLink)->ptNext)
    {
        STEXTNODE* const ptNode = *pptLink;
        if (ptNode->wTextId == wTextId)
        {
            *pptLink = ptNode->ptNext;
            // The saved ptNode is needed here, since *pptLink already names the successor.
            PaluFreePoolMemory(pTextHead->hPool, ptNode, __FILE__, __LINE__);
            --pTextHead->nCount;
            return;
        }
    }
}

// Indexes from 0 up to one below this count are the ones TextGetKind2Entry can answer from a node.
int32_t TextCountKind2Entries(const STEXTLIST* pTextHead)
{
    int32_t nCount = 0;
    for (const STEXTNODE* ptNode = pTextHead->ptHead; ptNode != nullptr; ptNode = ptNode->ptNext)
    {
        nCount += ptNode->nKind == 2 ? 1 : 0;
    }
    return nCount;
}

uint16_t TextGetKind2Entry(const STEXTLIST* pTextHead, int32_t nIndex)
{
    return sTextGetKindEntry(pTextHead, 2, nIndex, TEXT_KIND2_NOT_FOUND);
}

uint16_t TextGetKind0Entry(const STEXTLIST* pTextHead, int32_t nIndex)
{
    return sTextGetKindEntry(pTextHead, 0, nIndex, TEXT_NOT_FOUND);
}

uint16_t TextGetKind1Entry(const STEXTLIST* pTextHead, int32_t nIndex)
{
    return sTextGetKindEntry(pTextHead, 1, nIndex, TEXT_NOT_FOUND);
}

void TextFillMessageList(const STEXTLIST* pTextHead, STEXTMSGLIST* pMsgList)
{
    sTextAssert(pTextHead != nullptr, "pTextHead != NULL", __LINE__);
    sTextAssert(pMsgList != nullptr, "pMsgList != NULL", __LINE__);
    // Clearing the whole record also sets the pad bytes and unused entries, which nothing below
    // writes, so no leftover memory ends up in the packet.
    std::memset(pMsgList, 0, sizeof(STEXTMSGLIST));
    // Only eight entries travel; the count says how many were written, so a
    // longer list never leaves a count the receiver cannot match.
    int nOffset = 0;
    for (const STEXTNODE* ptNode = pTextHead->ptHead; ptNode != nullptr && nOffset < MAX_TEXT_LIST_NODES;
         ptNode = ptNode->ptNext, ++nOffset)
    {
        // The kind shrinks to one byte, which holds the kinds 0 to 2 unchanged.
        pMsgList->tEntries[nOffset].bKind = static_cast<uint8_t>(ptNode->nKind);
        pMsgList->tEntries[nOffset].wTextId = ptNode->wTextId;
    }
    // With ten nodes the loop stops at offset 8, so the count is 8 and the two oldest nodes at the
    // tail are left out.
    pMsgList->bCount = static_cast<uint8_t>(nOffset);
}

int32_t TextLoadMessageList(STEXTLIST* pTextHead, const STEXTMSGLIST* pMsgList)
{
    sTextAssert(pTextHead != nullptr, "pTextHead != NULL", __LINE__);
    sTextAssert(pMsgList != nullptr, "pMsgList != NULL", __LINE__);
    sTextFreeNodes(pTextHead);
    // A count of eight is what a full fill writes; anything above comes from a
    // malformed packet and is refused.
    if (pMsgList->bCount > MAX_TEXT_LIST_NODES)
    {
        return 0;
    }
    for (int nEntry = 0; nEntry < pMsgList->bCount; ++nEntry)
    {
        // Each entry is put at the front, so a message reading A, B, C becomes the list C, B, A.
        // Filling from one list and loading into another thus reverses the order.
        TextAddEntry(pTextHead, pMsgList->tEntries[nEntry].wTextId, pMsgList->tEntries[nEntry].bKind);
    }
    return 1;
}

// Copies the values into a temporary array, sorts them there and writes them back along the same
// chain. Node pointers stay valid, but a node may hold a different id and kind afterwards.
void TextSortList(STEXTLIST* pTextHead)
{
    sTextAssert(pTextHead != nullptr, "pTextHead != NULL", __LINE__);
    const int nCount = pTextHead->nCount;
    if (nCount < 2)
    {
        return;
    }
    auto* const ptPairs = static_cast<STEXTPAIR*>(PaluAllocPoolMemory(
        pTextHead->hPool, sizeof(STEXTPAIR) * static_cast<size_t>(nCount), __FILE__, __LINE__));
    int nPairs = 0;
    // The array has room for nCount pairs, so the second condition keeps the writes inside it
    // whatever the chain's length.
    for (const STEXTNODE* ptNode = pTextHead->ptHead; ptNode != nullptr && nPairs < nCount;
         ptNode = ptNode->ptNext)
    {
        // Stable insertion: move only past strictly greater ids.
        int nPlace = nPairs;
        // Ids 7, 3, 7, 5 grow as 7, then 3 7, then 3 7 7, then 3 5 7 7. An equal id stops the
        // shifting, so the later node lands behind the earlier one.
        while (nPlace > 0 && ptPairs[nPlace - 1].wTextId > ptNode->wTextId)
        {
            ptPairs[nPlace] = ptPairs[nPlace - 1];
            --nPlace;
        }
        ptPairs[nPlace] = STEXTPAIR{ptNode->wTextId, ptNode->nKind};
        ++nPairs;
    }
    int nPair = 0;
    // The second walk visits the nodes in the same order, giving the front node the smallest id.
    for (STEXTNODE* ptNode = pTextHead->ptHead; ptNode != nullptr && nPair < nPairs;
         ptNode = ptNode->ptNext, ++nPair)
    {
        ptNode->wTextId = ptPairs[nPair].wTextId;
        ptNode->nKind = ptPairs[nPair].nKind;
    }
    PaluFreePoolMemory(pTextHead->hPool, ptPairs, __FILE__, __LINE__);
}
