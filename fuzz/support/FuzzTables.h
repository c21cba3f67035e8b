#pragma once
// What the fuzz targets and their corpus tool add to the shared support: the
// bundled tables loaded once per process, the tables the item stream reads
// through, and item units made as the callers of the item reader make them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "KaCommon/UNITS/Units.h"
#include "Platform/Palu/Palu.h"

namespace kafuzz
{

// Once per process: the bundled tables translated into a scratch folder and
// loaded again from the compiled files, as a normal start does; freed and
// removed at exit. Returns the folder.
const std::filesystem::path& LoadBundledTables();

// Removes every save that leaving clients wrote since the tables were
// loaded, so that no input loads a character an earlier input saved.
void ForgetSaves();

// The compiled file of a table in the folder that LoadBundledTables filled.
std::filesystem::path CompiledTablePath(const char* szTable);

// A table the item stream reads and writes through, and the bytes of each
// row that a damaged copy keeps: the loaders refuse op relations and item
// type equivalents that form a cycle, and a base item whose minac lies above
// its maxac, by ending the process.
struct SFUZZTABLE
{
    const char* szName;
    size_t nKeptOffset;
    size_t nKeptSize;
};
std::span<const SFUZZTABLE> ItemStreamTables();

// The unit a reader's caller makes for stream data: a new item of the class
// the header names when it is known.
HUNIT NewItemForStream(HPALUPOOL hPool, const uint8_t* pData, uint32_t nSize, BOOL bSave);

// Runs one input with the bundled tables loaded and ends the process when the
// run leaves a pool block behind.
void RunWithoutLeaks(void (*pfnRun)(const uint8_t* pData, size_t nSize), const uint8_t* pData, size_t nSize);

} // namespace kafuzz
