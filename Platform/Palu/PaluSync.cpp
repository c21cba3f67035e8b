// Critical sections for the libraries, over the Win32 layer. The caller's
// line is part of the interface for lock diagnostics; this platform keeps none.
#include "Platform/Palu/Palu.h"

void PaluEnterCriticalSection(CRITICAL_SECTION* ptSection, int)
{
    PALU_ASSERT(ptSection != nullptr);
    EnterCriticalSection(ptSection);
}

void PaluLeaveCriticalSection(CRITICAL_SECTION* ptSection, int)
{
    PALU_ASSERT(ptSection != nullptr);
    LeaveCriticalSection(ptSection);
}

uint32_t PaluGetTime()
{
    return GetTickCount() / 1000;
}
