#pragma once
// String, settings, named memory and file-error utilities.
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------

// Compares two texts over at most nMaxChars characters, ignoring the case of
// the ASCII letters; a negative count compares the whole texts. Null reads as
// the empty text. Answers <0, 0 or >0 like strcmp.
int TesselCompareString(const char* szFirst, const char* szSecond, int nMaxChars = -1);

// Copies at most nDestSize - 1 characters and always terminates (nothing is
// written for a size of 0). Null reads as the empty text. Answers the number
// of characters copied.
size_t TesselCopyString(char* szDest, const char* szSource, size_t nDestSize);

// Bounded printf into a buffer of nSize bytes, always terminated. Answers the
// number of characters written (a cut text counts what was kept).
int TesselFormatString(char* szBuffer, size_t nSize, const char* szFormat, ...)
    __attribute__((format(printf, 3, 4)));

// The number of characters before the terminator; 0 for null.
size_t TesselStringLength(const char* szText);

// ---------------------------------------------------------------------------
// Named memory blocks
// ---------------------------------------------------------------------------

// Asks a reallocation to keep the block where it is; it fails instead of moving.
constexpr uint32_t TESSEL_REALLOC_IN_PLACE = 0x10;

// A zero-filled block tagged with a name and a line for diagnostics (16-byte
// aligned); null on failure.
void* TesselAllocMemory(size_t nBytes, const char* szName, int nLine);
// Resizes a block, keeping its contents up to the smaller size; bytes added are
// zero-filled. A null block allocates. With TESSEL_REALLOC_IN_PLACE the block
// is only resized where it lies; when that is not possible the answer is null
// and the block is unchanged. Without it the block may move; null on failure
// leaves the old block valid.
void* TesselReallocMemory(void* pBlock, size_t nBytes, const char* szName, int nLine, uint32_t dwFlags);
// Frees a block from TesselAllocMemory or TesselReallocMemory; null does nothing.
void TesselFreeMemory(void* pBlock, const char* szName, int nLine);

// ---------------------------------------------------------------------------
// File errors and settings
// ---------------------------------------------------------------------------

// Size of the buffer callers hand to TesselGetFileErrorText.
constexpr size_t TESSEL_ERROR_TEXT_SIZE = 260;

// Writes the text of this thread's last file error (PaluGetLastFileError)
// into the buffer, always terminated. Answers the characters written.
size_t TesselGetFileErrorText(char* szBuffer, size_t nSize);

// Reads a numeric host setting (decimal, or hexadecimal after "0x").
// Sources, first match wins:
//   1. the environment variable KA_<KEY>_<NAME> (upper case, characters other
//      than letters and digits become '_'), e.g. KA_VORN_PLAYERPOS;
//   2. the file "kaserver.ini" in the working directory: "[Key]" section lines
//      and "name=value" lines; section and value names match without regard to
//      case; blank lines and lines starting with ';' or '#' are skipped.
// Answers true and stores the value when found; false (value untouched) when
// absent. A value that is not a number, or a malformed settings file, is
// logged and answers false; so is a settings file that is not a regular file
// (a device, a FIFO, a folder) or holds more than 64 KiB.
bool TesselReadRegistryValue(const char* szKey, const char* szName, uint32_t* pdwValue);
