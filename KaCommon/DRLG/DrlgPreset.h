#pragma once
// The shared cache of parsed preset map files and the working areas of the
// tile-substitution rows.
#include <cstdint>

#include "Platform/Palu/Palu.h"

struct STILESUB;

// A parsed map file. Only what the table loaders read is here yet: the map
// file parser comes with the preset maps and fills the rest.
struct SDRLGFILE
{
    int32_t nSubstType; // substitution type of the file (0, 1, 2)
    int32_t nClusters;  // substitution clusters of the file
};

// Stores the record of the named file in the slot, making it on first use;
// every call takes one reference. The cache compares names exactly and runs
// under gptSubsFilesCS when that lock exists. Until the map file parser
// comes, a new record holds no content (no clusters).
void PresetLoadFile(SDRLGFILE** ppFile, HPALUPOOL hPool, const char* szName);
// Drops the slot's reference; the last one frees the record and clears the
// slot. An empty slot does nothing.
void PresetFreeFile(SDRLGFILE** ppFile);
// Releases a substitution row's working area: its file reference (the grids
// come with the map generator's substitutions).
void DrlgFreeSubstitution(STILESUB* ptRow);
// Records in the cache (for tests).
int32_t PresetGetCachedFileCount();
