// The AI control record of a monster: allocation, parameters, the ring of
// queued commands, the owner link and the minion list of group leaders.
#include "KaGame/Ai/AiServices.h"

#include <array>
#include <vector>

#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Stands for "no unit" in the id fields. sFindMonster and AIGetOwner test for it before they look
// a unit up, and sPushMinion refuses to store it.
constexpr uint32_t sgcNoId = 0xFFFFFFFF;

// The public functions below that take a unit reach its record through here, so a null unit, a
// unit of another type or a monster without its data gives null, and they then do nothing or
// return a neutral value. The type is tested before ptMonsterData is read, and that order must
// stay.
SAICONTROL* sControl(HUNIT hUnit)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER || hUnit->uTypeData.ptMonsterData == nullptr)
    {
        return nullptr;
    }
    return hUnit->uTypeData.ptMonsterData->ptAi;
}

// A null unit gives a null game, which sFindMonster accepts in turn and answers with null.
SGAMEDATA* sGameOf(HUNIT hUnit)
{
    return hUnit != nullptr ? hUnit->ptGame : nullptr;
}

// Links between monsters are kept as ids and looked up at each use. A null answer is how the lists
// learn that a minion has left the game.
HUNIT sFindMonster(SGAMEDATA* ptGame, uint32_t dwId)
{
    return ptGame != nullptr && dwId != sgcNoId ? SUnitFindUnit(ptGame, UNIT_MONSTER, dwId) : nullptr;
}

// The cleared id is what makes AIGetOwner return null afterwards. The game is set to what the
// caller passes, and the flags in wFlags stay as they were.
void sResetOwnerLink(SAICONTROL* ptAi, SGAMEDATA* ptGame)
{
    ptAi->dwOwnerId = sgcNoId;
    ptAi->eOwnerType = UNIT_MONSTER;
    ptAi->ptOwnerGame = ptGame;
}

void sFreeNode(SGAMEDATA* ptGame, SAIMINIONNODE* ptNode)
{
    SrvFreeGameMemory(ptGame, ptNode, __LINE__);
}

// Walks the whole list if need be; sPushMinion relies on it to keep an id from being listed twice.
bool sListHolds(const SAICONTROL* ptAi, uint32_t dwId)
{
    for (const SAIMINIONNODE* ptNode = ptAi->ptMinions; ptNode != nullptr; ptNode = ptNode->ptNext)
    {
        if (ptNode->dwUnitId == dwId)
        {
            return true;
        }
    }
    return false;
}

// Adds at the head, so the newest minion is visited first. An id already listed and sgcNoId are
// dropped without a word: pushing 5, 7 and 5 again leaves the list 7, 5.
void sPushMinion(SGAMEDATA* ptGame, SAICONTROL* ptAi, uint32_t dwId)
{
    if (dwId == sgcNoId || sListHolds(ptAi, dwId))
    {
        return;
    }
    auto* ptNode = static_cast<SAIMINIONNODE*>(SrvAllocGameMemory(ptGame, sizeof(SAIMINIONNODE), __LINE__));
    PALU_ASSERT(ptNode != nullptr);
    ptNode->dwUnitId = dwId;
    ptNode->ptNext = ptAi->ptMinions;
    ptAi->ptMinions = ptNode;
}

// Drops the nodes whose minion is no longer in the game, so that lists of
// long-lived leaders do not grow with their dead.
void sPruneMinions(SGAMEDATA* ptGame, SAICONTROL* ptAi)
{
    // Holds the address of the link that leads to the node, so dropping the head needs no case of
    // its own.
    SAIMINIONNODE** pptLink = &ptAi->ptMinions;
    while (SAIMINIONNODE* ptNode = *pptLink)
    {
        if (sFindMonster(ptGame, ptNode->dwUnitId) == nullptr)
        {
            *pptLink = ptNode->ptNext;
            sFreeNode(ptGame, ptNode);
        }
        else
        {
            // The step is taken past a kept node alone. After a removal the same link already
            // leads to the next node, and stepping then would skip it.
            pptLink = &ptNode->ptNext;
        }
    }
}

// Calls fnVisit for every minion of the leader's list still in the game. The
// ids are taken before the first call, and each is looked up again just
// before its call, so a visit may free units or change the list.
template <typename FN> void sVisitMinions(SGAMEDATA* ptGame, SAICONTROL* ptAi, FN&& fnVisit)
{
    sPruneMinions(ptGame, ptAi);
    // Up to 32 ids fit on the stack; the vector allocates from the 33rd on.
    std::array<uint32_t, 32> adwFixed{};
    std::vector<uint32_t> vMore;
    size_t nCount = 0;
    for (const SAIMINIONNODE* ptNode = ptAi->ptMinions; ptNode != nullptr; ptNode = ptNode->ptNext)
    {
        if (nCount < adwFixed.size())
        {
            adwFixed[nCount] = ptNode->dwUnitId;
        }
        else
        {
            vMore.push_back(ptNode->dwUnitId);
        }
        ++nCount;
    }
    for (size_t i = 0; i < nCount; ++i)
    {
        // With 40 minions, index 35 reads vMore[3].
        const uint32_t dwId = i < adwFixed.size() ? adwFixed[i] : vMore[i - adwFixed.size()];
        if (HUNIT hMinion = sFindMonster(ptGame, dwId))
        {
            fnVisit(hMinion);
        }
    }
}

// Links a blank command in just before the current one, which is the end of the ring when read
// from the current one on. The current one stays current unless the ring was empty. The caller
// fills in type and arguments.
SAICOMMAND* sNewCommand(SGAMEDATA* ptGame, SAICONTROL* ptAi)
{
    auto* ptCommand = static_cast<SAICOMMAND*>(SrvAllocGameMemory(ptGame, sizeof(SAICOMMAND), __LINE__));
    PALU_ASSERT(ptCommand != nullptr);
    // An empty ring has both pointers null. A lone command links to itself, so code that walks the
    // ring needs no null tests.
    if (ptAi->ptCurrentCommand == nullptr)
    {
        ptCommand->ptNext = ptCommand;
        ptCommand->ptPrev = ptCommand;
        ptAi->ptCurrentCommand = ptCommand;
        ptAi->ptFirstCommand = ptCommand;
        return ptCommand;
    }
    // With A current in the ring A, B, C, the new N goes between C and A and gives A, B, C, N.
    SAICOMMAND* ptCurrent = ptAi->ptCurrentCommand;
    ptCommand->ptPrev = ptCurrent->ptPrev;
    ptCommand->ptNext = ptCurrent;
    // Must run before ptCurrent->ptPrev is overwritten on the next line, since it still needs the
    // old neighbour.
    ptCurrent->ptPrev->ptNext = ptCommand;
    ptCurrent->ptPrev = ptCommand;
    if (ptAi->ptFirstCommand == ptCurrent)
    {
        ptAi->ptFirstCommand = ptCommand;
    }
    return ptCommand;
}

// Removes and frees the current command and makes the one after it current. An empty ring is left
// alone.
void sPopCommand(SGAMEDATA* ptGame, SAICONTROL* ptAi)
{
    SAICOMMAND* ptCurrent = ptAi->ptCurrentCommand;
    if (ptCurrent == nullptr)
    {
        return;
    }
    // A command that is its own neighbour is the last one, so both pointers go null and the ring
    // counts as empty again.
    if (ptCurrent->ptNext == ptCurrent)
    {
        ptAi->ptCurrentCommand = nullptr;
        ptAi->ptFirstCommand = nullptr;
    }
    else
    {
        ptCurrent->ptPrev->ptNext = ptCurrent->ptNext;
        ptCurrent->ptNext->ptPrev = ptCurrent->ptPrev;
        ptAi->ptCurrentCommand = ptCurrent->ptNext;
        if (ptAi->ptFirstCommand == ptCurrent)
        {
            ptAi->ptFirstCommand = ptCurrent->ptNext;
        }
    }
    SrvFreeGameMemory(ptGame, ptCurrent, __LINE__);
}

// Copies type and arguments but not the links, which belong to the ring the command is in. The
// ring owns the copy and the template stays with the caller.
SAICOMMAND* sPushCopy(SGAMEDATA* ptGame, SAICONTROL* ptAi, const SAICOMMAND* ptTemplate)
{
    SAICOMMAND* ptCommand = sNewCommand(ptGame, ptAi);
    ptCommand->eType = ptTemplate->eType;
    for (size_t i = 0; i < std::size(ptCommand->anArgs); ++i)
    {
        ptCommand->anArgs[i] = ptTemplate->anArgs[i];
    }
    // Makes the newest command the first to be obeyed. As it sits right before the old current
    // one, popping it brings that one back: A, then a pushed B, then a pop leaves A current.
    ptAi->ptCurrentCommand = ptCommand;
    return ptCommand;
}

void sFreeMinionNodes(SGAMEDATA* ptGame, SAIMINIONNODE* ptFirst)
{
    while (ptFirst != nullptr)
    {
        // The next node is read before this one is freed.
        SAIMINIONNODE* ptNext = ptFirst->ptNext;
        sFreeNode(ptGame, ptFirst);
        ptFirst = ptNext;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------

SAICONTROL* AIAllocControl(SGAMEDATA* ptGame)
{
    auto* ptAi = static_cast<SAICONTROL*>(SrvAllocGameMemory(ptGame, sizeof(SAICONTROL), __LINE__));
    PALU_ASSERT(ptAi != nullptr);
    // "No unit" is not zero here, so both ids have to be set by hand.
    ptAi->dwForcedTargetId = sgcNoId;
    ptAi->eForcedTargetType = UNIT_MONSTER;
    ptAi->dwOwnerId = sgcNoId;
    ptAi->eOwnerType = UNIT_MONSTER;
    return ptAi;
}

// Frees what hangs on the record before the record itself: the script, the minion nodes and the
// command ring. Null is accepted.
void AIFreeControl(SGAMEDATA* ptGame, SAICONTROL* ptAi)
{
    if (ptAi == nullptr)
    {
        return;
    }
    if (ptAi->ptNpcScript != nullptr)
    {
        // The script goes back to the game's memory pool through its own routine, unlike the nodes
        // and commands.
        PresetFreeUnitList(ptGame->hMemPool, ptAi->ptNpcScript);
        ptAi->ptNpcScript = nullptr;
    }
    sFreeMinionNodes(ptGame, ptAi->ptMinions);
    ptAi->ptMinions = nullptr;
    // Ends because sPopCommand nulls ptCurrentCommand along with the last command.
    while (ptAi->ptCurrentCommand != nullptr)
    {
        sPopCommand(ptGame, ptAi);
    }
    SrvFreeGameMemory(ptGame, ptAi, __LINE__);
}

// The record must exist; unlike AISetParams this reads it without a test.
int32_t AIGetState(SAICONTROL* ptAi)
{
    return ptAi->eState;
}

// AI_PARAM_KEEP leaves a parameter as it is: 0, AI_PARAM_KEEP, 5 clears the first, keeps the
// second and sets the third to 5.
void AISetParams(SAICONTROL* ptAi, int32_t nA, int32_t nB, int32_t nC)
{
    if (ptAi == nullptr)
    {
        return;
    }
    ptAi->nParam1 = nA != AI_PARAM_KEEP ? nA : ptAi->nParam1;
    ptAi->nParam2 = nB != AI_PARAM_KEEP ? nB : ptAi->nParam2;
    ptAi->nParam3 = nC != AI_PARAM_KEEP ? nC : ptAi->nParam3;
}

// Parameters are numbered from 1 to 3 and another number changes nothing. AI_PARAM_KEEP has no
// special meaning here and is stored like other values.
void AISetParam(HUNIT hUnit, int32_t nParam, int32_t nValue)
{
    SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr)
    {
        return;
    }
    switch (nParam)
    {
    case 1:
        ptAi->nParam1 = nValue;
        break;
    case 2:
        ptAi->nParam2 = nValue;
        break;
    case 3:
        ptAi->nParam3 = nValue;
        break;
    default:
        break;
    }
}

// Returns 0 for a unit without a record and for an unknown number, which a caller cannot tell from
// a parameter that holds 0.
int32_t AIGetParam(HUNIT hUnit, int32_t nParam)
{
    const SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr)
    {
        return 0;
    }
    switch (nParam)
    {
    case 1:
        return ptAi->nParam1;
    case 2:
        return ptAi->nParam2;
    case 3:
        return ptAi->nParam3;
    default:
        return 0;
    }
}

// Hands out the address of the field so that the caller can put a script in. Whatever is there
// when the record goes is freed by AIFreeControl.
SPRESETPATH** AIGetNpcScriptSlot(HUNIT hUnit)
{
    SAICONTROL* ptAi = sControl(hUnit);
    return ptAi != nullptr ? &ptAi->ptNpcScript : nullptr;
}

int32_t AIGetSpawnClass(HUNIT hMonster)
{
    const SAICONTROL* ptAi = sControl(hMonster);
    return ptAi != nullptr ? ptAi->nSpawnClass : 0;
}

// Stores id and type, not the handle. A null target restores the pair that AIAllocControl sets.
void AISetForcedTarget(HUNIT hUnit, HUNIT hTarget)
{
    SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr)
    {
        return;
    }
    ptAi->dwForcedTargetId = hTarget != nullptr ? UnitGetId(hTarget) : sgcNoId;
    ptAi->eForcedTargetType = hTarget != nullptr ? UnitGetType(hTarget) : UNIT_MONSTER;
}

// ---------------------------------------------------------------------------
// The command ring
// ---------------------------------------------------------------------------

SAICOMMAND* AIAllocCommand(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // The new command joins at the end of the ring and belongs to it; it becomes current at once
    // if the ring was empty.
    SAICONTROL* ptAi = sControl(hUnit);
    return ptAi != nullptr ? sNewCommand(ptGame, ptAi) : nullptr;
}

// Frees the command, so a pointer taken from AIGetCurrentCommand must not be read after this.
void AIPopCommand(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (SAICONTROL* ptAi = sControl(hUnit))
    {
        sPopCommand(ptGame, ptAi);
    }
}

void AIClearCommands(SGAMEDATA* ptGame, HUNIT hUnit)
{
    SAICONTROL* ptAi = sControl(hUnit);
    while (ptAi != nullptr && ptAi->ptCurrentCommand != nullptr)
    {
        sPopCommand(ptGame, ptAi);
    }
}

SAICOMMAND* AIGetCurrentCommand(HUNIT hUnit)
{
    const SAICONTROL* ptAi = sControl(hUnit);
    return ptAi != nullptr ? ptAi->ptCurrentCommand : nullptr;
}

// Looks from the command after the current one and tests the current one last. With bMakeCurrent,
// repeated calls thus step through commands of one type: in the ring A1 (current), B, A2 a search
// for A gives A2, and the next gives A1.
SAICOMMAND* AIFindCommand(HUNIT hUnit, int32_t eType, BOOL bMakeCurrent)
{
    SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr || ptAi->ptCurrentCommand == nullptr)
    {
        return nullptr;
    }
    SAICOMMAND* ptCurrent = ptAi->ptCurrentCommand;
    SAICOMMAND* ptCommand = ptCurrent;
    do
    {
        // Steps before it tests. A lone command links to itself and is tested once.
        ptCommand = ptCommand->ptNext;
        if (ptCommand->eType == eType)
        {
            if (bMakeCurrent)
            {
                ptAi->ptCurrentCommand = ptCommand;
            }
            return ptCommand;
        }
    } while (ptCommand != ptCurrent);
    return nullptr;
}

void AIPushCommand(SGAMEDATA* ptGame, HUNIT hUnit, const SAICOMMAND* ptTemplate)
{
    SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi != nullptr && ptTemplate != nullptr)
    {
        sPushCopy(ptGame, ptAi, ptTemplate);
    }
}

// Finds a command of the type or adds one, so null comes back only when the unit has no record.
// bMakeCurrent decides for a command already there; a new one becomes current either way.
SAICOMMAND* AIGetCommand(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eType, BOOL bMakeCurrent)
{
    SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr)
    {
        return nullptr;
    }
    if (SAICOMMAND* ptFound = AIFindCommand(hUnit, eType, bMakeCurrent))
    {
        return ptFound;
    }
    SAICOMMAND* ptCommand = sNewCommand(ptGame, ptAi);
    ptCommand->eType = eType;
    ptAi->ptCurrentCommand = ptCommand;
    return AIFindCommand(hUnit, eType, bMakeCurrent);
}

void AIBroadcastCommand(SGAMEDATA* ptGame, HUNIT hUnit, const SAICOMMAND* ptTemplate)
{
    // The order goes to the list of the sender's owner, so a minion can call its group as well as
    // a leader can. Without an owner nothing is sent, and a leader not on its own list gets no
    // copy.
    HUNIT hOwner = AIGetOwner(hUnit);
    SAICONTROL* ptOwnerAi = sControl(hOwner);
    if (ptOwnerAi == nullptr || ptTemplate == nullptr)
    {
        return;
    }
    sVisitMinions(sGameOf(hOwner), ptOwnerAi,
                  [&](HUNIT hMinion)
                  {
                      if (SAICONTROL* ptAi = sControl(hMinion))
                      {
                          sPushCopy(ptGame, ptAi, ptTemplate);
                      }
                  });
}

// ---------------------------------------------------------------------------
// Owner and minion links
// ---------------------------------------------------------------------------

void AISetOwner(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwOwnerId, int32_t eOwnerType, BOOL bGroup,
                BOOL bPassLeader)
{
    // Sets the minion's side of the link. The owner's list is not touched; AIAddMinion sees to
    // that side.
    SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr)
    {
        return;
    }
    // Flags are added but not removed: passing 0 keeps a flag set earlier.
    ptAi->wFlags |= bGroup ? AIFLAG_GROUP : 0;
    ptAi->wFlags |= bPassLeader ? AIFLAG_PASS_LEADER : 0;
    ptAi->dwOwnerId = dwOwnerId;
    ptAi->eOwnerType = eOwnerType;
    ptAi->ptOwnerGame = ptGame;
}

// Without a record or an owner game just the id is written, and *peType keeps what the caller put
// there.
void AIGetOwnerId(HUNIT hUnit, uint32_t* pdwId, int32_t* peType)
{
    const SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr || ptAi->ptOwnerGame == nullptr)
    {
        *pdwId = sgcNoId;
        return;
    }
    *pdwId = ptAi->dwOwnerId;
    *peType = ptAi->eOwnerType;
}

// A leader is its own owner, so comparing the result with the unit itself is the test for
// leadership used here and by the thinks.
HUNIT AIGetOwner(HUNIT hUnit)
{
    const SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr || ptAi->ptOwnerGame == nullptr || ptAi->dwOwnerId == sgcNoId)
    {
        return nullptr;
    }
    return SUnitFindUnit(ptAi->ptOwnerGame, ptAi->eOwnerType, ptAi->dwOwnerId);
}

void AIAddMinion(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hMinion)
{
    SAICONTROL* ptAi = sControl(hOwner);
    if (ptAi != nullptr && hMinion != nullptr)
    {
        sPushMinion(ptGame, ptAi, UnitGetId(hMinion));
    }
}

// Works from the owner's list: the unit's own link is cleared only if its id is found there.
void AIRemoveFromOwner(HUNIT hUnit)
{
    HUNIT hOwner = AIGetOwner(hUnit);
    SAICONTROL* ptOwnerAi = sControl(hOwner);
    if (ptOwnerAi == nullptr || hUnit == nullptr)
    {
        return;
    }
    SGAMEDATA* ptGame = sGameOf(hOwner);
    const uint32_t dwId = UnitGetId(hUnit);
    for (SAIMINIONNODE** pptLink = &ptOwnerAi->ptMinions; *pptLink != nullptr; pptLink = &(*pptLink)->ptNext)
    {
        SAIMINIONNODE* ptNode = *pptLink;
        if (ptNode->dwUnitId != dwId)
        {
            continue;
        }
        *pptLink = ptNode->ptNext;
        sFreeNode(ptGame, ptNode);
        // Looked up by id after the node is gone. The owner game stays set in the record.
        if (SAICONTROL* ptAi = sControl(sFindMonster(ptGame, dwId)))
        {
            ptAi->dwOwnerId = sgcNoId;
            ptAi->eOwnerType = UNIT_MONSTER;
        }
        return;
    }
}

// Acts for a leader alone, a unit that is its own owner, and leaves it with an empty list.
void AIReleaseMinions(HUNIT hUnit)
{
    SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr || AIGetOwner(hUnit) != hUnit)
    {
        return;
    }
    SGAMEDATA* ptGame = sGameOf(hUnit);
    while (SAIMINIONNODE* ptNode = ptAi->ptMinions)
    {
        // Unlinks the head before the minion is dealt with, so the leader's list stays whole
        // throughout and the loop moves on.
        ptAi->ptMinions = ptNode->ptNext;
        if (SAICONTROL* ptMinionAi = sControl(sFindMonster(ptGame, ptNode->dwUnitId)))
        {
            sResetOwnerLink(ptMinionAi, ptMinionAi->ptOwnerGame);
        }
        sFreeNode(ptGame, ptNode);
    }
}

void AIFreeMinionList(SGAMEDATA* ptGame, SAIMINIONNODE* ptFirst)
{
    sFreeMinionNodes(ptGame, ptFirst);
}

void AIForEachMinion(HUNIT hUnit, void* pArgument, int32_t* pnResult, PFNAIMINIONCALLBACK pfnParty)
{
    PALU_ASSERT_TEXT(pfnParty != nullptr, "pfnParty");
    // Starts from the owner, so calling this on a minion visits its whole group.
    HUNIT hOwner = AIGetOwner(hUnit);
    SAICONTROL* ptOwnerAi = sControl(hOwner);
    if (ptOwnerAi == nullptr)
    {
        return;
    }
    sVisitMinions(sGameOf(hOwner), ptOwnerAi, [&](HUNIT hMinion) { pfnParty(hMinion, pArgument, pnResult); });
}

void AIDetachOwnerLinks(HUNIT hUnit, uint32_t* pdwId, int32_t* peType, BOOL* pbGroup, BOOL* pbPassLeader,
                        SAIMINIONNODE** pptMinions)
{
    // Hands the link, the flags and the minion nodes to the caller, who must pass the nodes to
    // AIAttachOwnerLinks or AIFreeMinionList. If the owner is not a monster or there is no record,
    // just *pdwId is written and the list stays.
    SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr || ptAi->eOwnerType != UNIT_MONSTER)
    {
        *pdwId = sgcNoId;
        return;
    }
    *pdwId = ptAi->dwOwnerId;
    *peType = ptAi->eOwnerType;
    *pbGroup = (ptAi->wFlags & AIFLAG_GROUP) != 0;
    *pbPassLeader = (ptAi->wFlags & AIFLAG_PASS_LEADER) != 0;
    *pptMinions = ptAi->ptMinions;
    ptAi->dwOwnerId = sgcNoId;
    // Without this AIFreeControl would free nodes that the caller now holds.
    ptAi->ptMinions = nullptr;
}

void AIAttachOwnerLinks(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwId, int32_t eType, BOOL bGroup,
                        BOOL bPassLeader, SAIMINIONNODE* ptMinions)
{
    // Takes over ptMinions in both cases: the nodes go into the record or are freed when there is
    // none.
    SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr)
    {
        AIFreeMinionList(ptGame, ptMinions);
        return;
    }
    // Nodes the record already has are freed first, as the pointer to them is overwritten below.
    sFreeMinionNodes(ptGame, ptAi->ptMinions);
    ptAi->wFlags |= bGroup ? AIFLAG_GROUP : 0;
    ptAi->wFlags |= bPassLeader ? AIFLAG_PASS_LEADER : 0;
    ptAi->dwOwnerId = dwId;
    ptAi->eOwnerType = eType;
    ptAi->ptOwnerGame = ptGame;
    ptAi->ptMinions = ptMinions;
    // A minion back from storage rejoins the list of a leader still in the
    // game, which dropped it while it was away.
    HUNIT hOwner = AIGetOwner(hUnit);
    // A leader is its own owner and must not end up on its own list.
    if (hOwner != nullptr && hOwner != hUnit)
    {
        AIAddMinion(ptGame, hOwner, hUnit);
    }
}

void AIPassLeadership(HUNIT hUnit)
{
    // Without AIFLAG_PASS_LEADER the minions are set free. With it the first living minion on the
    // list takes over, and the old leader becomes one of its minions.
    SAICONTROL* ptAi = sControl(hUnit);
    if (ptAi == nullptr || (ptAi->wFlags & AIFLAG_GROUP) == 0)
    {
        return;
    }
    SGAMEDATA* ptGame = sGameOf(hUnit);
    if ((ptAi->wFlags & AIFLAG_PASS_LEADER) == 0)
    {
        sVisitMinions(ptGame, ptAi,
                      [&](HUNIT hMinion)
                      {
                          if (SAICONTROL* ptMinionAi = sControl(hMinion))
                          {
                              sResetOwnerLink(ptMinionAi, ptAi->ptOwnerGame);
                          }
                      });
        return;
    }
    sPruneMinions(ptGame, ptAi);
    HUNIT hLeader = nullptr;
    // The list has the newest first, so the latest minion added is the heir.
    for (const SAIMINIONNODE* ptNode = ptAi->ptMinions; ptNode != nullptr && hLeader == nullptr;
         ptNode = ptNode->ptNext)
    {
        hLeader = sFindMonster(ptGame, ptNode->dwUnitId);
    }
    SAICONTROL* ptLeaderAi = sControl(hLeader);
    if (ptLeaderAi == nullptr)
    {
        return;
    }
    const uint32_t dwLeaderId = UnitGetId(hLeader);
    // The heir gets both flags, so it can pass the group on in its turn.
    ptLeaderAi->wFlags |= AIFLAG_GROUP | AIFLAG_PASS_LEADER;
    // Owning itself is what marks it as the leader.
    ptLeaderAi->dwOwnerId = dwLeaderId;
    ptLeaderAi->eOwnerType = UNIT_MONSTER;
    ptLeaderAi->ptOwnerGame = ptGame;
    ptAi->dwOwnerId = dwLeaderId;
    ptAi->eOwnerType = UNIT_MONSTER;
    ptAi->ptOwnerGame = ptGame;
    sPushMinion(ptGame, ptLeaderAi, UnitGetId(hUnit));
    sVisitMinions(ptGame, ptAi,
                  [&](HUNIT hMinion)
                  {
                      // The heir already owns itself, and a second link would put it on its own
                      // list.
                      if (hMinion != hLeader)
                      {
                          AISetOwner(ptGame, hMinion, dwLeaderId, UNIT_MONSTER, 0, 0);
                          AIAddMinion(ptGame, hLeader, hMinion);
                      }
                  });
}
