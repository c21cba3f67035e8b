// The bundled tables and item units for the fuzz targets and their tools.
#include "fuzz/support/FuzzTables.h"

#include "KaCommon/ITEMS/ItemsStream.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"

namespace kafuzz
{

const std::filesystem::path& LoadBundledTables()
{
    static const katest::BundledTables stTables;
    return stTables.OutputDir();
}

HUNIT NewItemForStream(HPALUPOOL hPool, const uint8_t* pData, uint32_t nSize, BOOL bSave)
{
    SITEMSTREAMHEADER tHeader{};
    const bool bKnown = ITEMSPeekBitStreamHeader(pData, nSize, bSave, &tHeader) && tHeader.nItemIndex >= 0;
    return katest::NewItem(hPool, bKnown ? tHeader.nItemIndex : 0);
}

} // namespace kafuzz
