#pragma once
// What the fuzz targets and their corpus tool add to the shared support: the
// bundled tables loaded once per process, and item units made as the callers
// of the item reader make them.
#include <cstdint>
#include <filesystem>

#include "KaCommon/UNITS/Units.h"
#include "Platform/Palu/Palu.h"

namespace kafuzz
{

// Once per process: the bundled tables translated into a scratch folder and
// loaded again from the compiled files, as a normal start does; freed and
// removed at exit. Returns the folder.
const std::filesystem::path& LoadBundledTables();

// The unit a reader's caller makes for stream data: a new item of the class
// the header names when it is known.
HUNIT NewItemForStream(HPALUPOOL hPool, const uint8_t* pData, uint32_t nSize, BOOL bSave);

} // namespace kafuzz
