// The bundled tables and item units for the fuzz targets and their tools.
#include "fuzz/support/FuzzTables.h"

#include <cstdlib>
#include <string>

#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/ITEMS/ItemsStream.h"
#include "support/BundledTables.h"
#include "support/ItemUnits.h"

namespace kafuzz
{
namespace
{

constexpr SFUZZTABLE sgcItemStreamTables[] = {
    {"itemstatcost", offsetof(SSTATSDESC, nOp), offsetof(SSTATSDESC, awBaseList) - offsetof(SSTATSDESC, nOp)},
    {"itemtypes", offsetof(SITEMTYPESTATS, nEquiv1), 2 * sizeof(int16_t)},
    {"weapons", offsetof(SITEMSTATS, nMinAc), 2 * sizeof(int32_t)},
    {"armor", offsetof(SITEMSTATS, nMinAc), 2 * sizeof(int32_t)},
    {"misc", offsetof(SITEMSTATS, nMinAc), 2 * sizeof(int32_t)},
    {"magicsuffix", 0, 0},
    {"magicprefix", 0, 0},
    {"automagic", 0, 0},
    {"rareprefix", 0, 0},
    {"raresuffix", 0, 0},
    {"uniqueitems", 0, 0},
    {"sets", 0, 0},
    {"setitems", 0, 0},
    {"books", 0, 0},
    {"lowqualityitems", 0, 0},
    {"qualityitems", 0, 0},
    {"gems", 0, 0},
    {"runes", 0, 0},
    {"properties", 0, 0},
    {"skills", 0, 0},
    {"skilldesc", 0, 0},
};

} // namespace

namespace
{

// The folder that the saves of leaving clients go to.
const katest::ScratchDir& sSaveFolder()
{
    // Scratch tables and the saves that leaving clients write go to memory
    // when the machine has a memory folder and no other was asked for: a save
    // renamed over the one before waits for the disk, every input again.
    static const bool sbMemory = []
    {
        std::error_code tError;
        if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", tError))
        {
            setenv("TMPDIR", "/dev/shm", 0);
        }
        return true;
    }();
    static_cast<void>(sbMemory);
    static const katest::ScratchDir stSaves;
    static const bool sbSaves = []
    {
        PaluSetSavePath(stSaves.Path().c_str());
        return true;
    }();
    static_cast<void>(sbSaves);
    return stSaves;
}

} // namespace

const std::filesystem::path& LoadBundledTables()
{
    sSaveFolder();
    static const katest::BundledTables stTables;
    return stTables.OutputDir();
}

void ForgetSaves()
{
    std::error_code tError;
    for (const auto& tEntry : std::filesystem::directory_iterator(sSaveFolder().Path(), tError))
    {
        std::filesystem::remove_all(tEntry.path(), tError);
    }
}

std::filesystem::path CompiledTablePath(const char* szTable)
{
    return LoadBundledTables() / "DATA" / "GLOBAL" / "EXCEL" / (std::string(szTable) + ".bin");
}

std::span<const SFUZZTABLE> ItemStreamTables()
{
    return sgcItemStreamTables;
}

HUNIT NewItemForStream(HPALUPOOL hPool, const uint8_t* pData, uint32_t nSize, BOOL bSave)
{
    SITEMSTREAMHEADER tHeader{};
    const bool bKnown = ITEMSPeekBitStreamHeader(pData, nSize, bSave, &tHeader) && tHeader.nItemIndex >= 0;
    return katest::NewItem(hPool, bKnown ? tHeader.nItemIndex : 0);
}

void RunWithoutLeaks(void (*pfnRun)(const uint8_t* pData, size_t nSize), const uint8_t* pData, size_t nSize)
{
    LoadBundledTables();
    const size_t nBlocksBefore = PaluGetPoolBlockCount(nullptr);
    pfnRun(pData, nSize);
    if (PaluGetPoolBlockCount(nullptr) != nBlocksBefore)
    {
        std::abort();
    }
}

} // namespace kafuzz
