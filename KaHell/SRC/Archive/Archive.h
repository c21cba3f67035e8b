#pragma once
// Data-file access for the table loaders: open, measure, read and close data
// files, and load a whole file into a heap buffer. Every operation takes the
// host's archive context first; it is carried through and never consulted.
#include <cstddef>
#include <cstdint>

#include "Platform/Palu/Palu.h"

// Bytes allocated past the end of a loaded file's contents.
constexpr uint32_t ARCHIVE_LOAD_SLACK = 800;

// 1 when opened, else 0. A failure is logged as "Error opening file: %s",
// except that with bAllowMissing a file that does not exist fails silently.
int ARCHIVEOpenFile(void* pArchive, const char* szPath, HPALUFILE* phFile, int bAllowMissing);
void ARCHIVECloseFile(void* pArchive, HPALUFILE hFile);
// The size in bytes (low 32 bits, the high part through pdwHigh when not null).
// A size of 0 is fatal.
uint32_t ARCHIVEGetFileSize(void* pArchive, HPALUFILE hFile, uint32_t* pdwHigh);
// Reads exactly nBytes; a failed or short read is fatal.
void ARCHIVEReadFile(void* pArchive, HPALUFILE hFile, void* pBuffer, uint32_t nBytes);
// The whole file in a general-heap buffer of size + ARCHIVE_LOAD_SLACK bytes
// (the slack is zero), or null when the file cannot be opened or allocated.
// The caller frees it with PaluFreePoolMemory on the null pool.
void* ARCHIVELoadFile(void* pArchive, const char* szPath, uint32_t* pnSize, const char* szFile, int nLine);

// The number of bytes before the terminating zero.
size_t StringLength(const char* szText);
