// The string table: any bytes loaded as a string file, then looked up.
#include <cstddef>
#include <cstdint>

#include "Platform/KaLang/KaLang.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (KaLangLoadStringsFromMemory(pData, nSize, "fuzz"))
    {
        uint32_t dwId = 0;
        KaLangGetStringId("MissingText", &dwId);
        KaLangGetStringByKey("UnnamedItem");
        KaLangGetStringById(5382);
    }
    KaLangFreeStrings();
    return 0;
}
