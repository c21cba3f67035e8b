#pragma once
// The shared cache of parsed preset map files and the working areas of the
// tile-substitution rows.
#include "Platform/Palu/Palu.h"

struct SDRLGFILE;
struct STILESUB;

// Declared only: the preset files and tile substitutions are not built yet,
// so these have no body and nothing calls them until they come.

// Stores the parsed record of the named file in the slot, parsing it on first
// use; every call takes one reference.
void PresetLoadFile(SDRLGFILE** ppFile, HPALUPOOL hPool, const char* szName);
// Drops the slot's reference; the last one frees the file and clears the slot.
void PresetFreeFile(SDRLGFILE** ppFile);
// Frees a substitution row's grids and its file reference.
void DrlgFreeSubstitution(STILESUB* ptRow);
