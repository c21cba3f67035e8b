// The walk field: any bytes as the image of "expfield.ka", then walks from
// points around the field position when the image is taken.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "KaCommon/DATATBLS/ExpField.h"
#include "Platform/Palu/Palu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > 1 << 20)
    {
        return 0;
    }
    void* pImage = PaluAllocMemory(nSize > 0 ? nSize : 1, __FILE__, __LINE__);
    if (nSize > 0)
    {
        std::memcpy(pImage, pData, nSize);
    }
    if (DataTablesInitExpField(pImage, static_cast<uint32_t>(nSize)))
    {
        SFIELDPOS* ptField = DataTablesAllocFieldPos();
        DataTablesSetFieldPos(ptField, 100, 100);
        const int32_t nLimit = DataTablesGetExpFieldStepLimit();
        for (int32_t nStart = -3; nStart <= 3; ++nStart)
        {
            int32_t nX = 100 + nStart * 7;
            int32_t nY = 100 - nStart * 5;
            for (int32_t nStep = 0; nStep <= nLimit && DataTablesStepExpField(ptField, &nX, &nY); ++nStep)
            {
            }
            DataTablesGetExpFieldCell(ptField, nX, nY);
        }
        DataTablesFreeFieldPos(ptField);
    }
    DataTablesFreeExpField();
    return 0;
}
