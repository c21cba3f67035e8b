#pragma once
// Platform services shared by both libraries: reports and the log, memory
// pools, critical sections, data files, text tables, link tables, bit buffers
// and table formulas.
#include <cstddef>
#include <cstdint>

#include "Platform/Win32/Win32.h"

// ---------------------------------------------------------------------------
// Reports and the log
// ---------------------------------------------------------------------------

// Writes the expression, file and line to stderr and the log, then ends the
// process with exit code -1.
[[noreturn]] void PaluAssertFail(const char* szExpression, const char* szFile, int nLine);
// Writes the text, file and line to stderr and the log and returns.
void PaluAssertWarn(const char* szText, const char* szFile, int nLine);
// Reports the message and ends the process with exit code -1.
[[noreturn]] void PaluFatalError(const char* szMessage, const char* szFile, int nLine);
[[noreturn]] void PaluFatalErrorEx(int nLevel, const char* szText, const char* szFile, int nLine);
// Told of every fatal error after its report, before the process ends: a
// handler that leaves by an exception keeps the process (a fuzz target that
// refuses damaged data as the loaders do, and goes on). Null: none.
using PALUFATALHANDLER = void (*)(const char* szLine);
void PaluSetFatalHandler(PALUFATALHANDLER pfnHandler);
// Run once when an assertion or a fatal error ends the process, just before
// it ends without its destructors: a test program removes its scratch
// folders. Null: none.
using PALUEXITHOOK = void (*)();
void PaluSetExitHook(PALUEXITHOOK pfnHook);

// One printf-style log line (a line end is added when missing).
void PaluWriteLog(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
// The same with a leading channel text: "<channel> <text>" (no channel: the
// text alone).
void PaluWriteChannelLog(const char* szChannel, const char* szFormat, ...)
    __attribute__((format(printf, 2, 3)));

// A log sink sees every finished line (without its line end). Tests install
// one to read the log; null removes it. The sink is called under the log lock.
using PALULOGSINK = void (*)(const char* szLine, void* pContext);
void PaluSetLogSink(PALULOGSINK pfnSink, void* pContext);
// Where the log lines go besides the sink: a file path, lines appended, or
// null for none (the default: lines go to the sink only). Answers 0, or the
// error number (errno) of a file that cannot be opened; lines then go to the
// sink only.
int PaluSetLogFile(const char* szPath);
// How many lines the log file set last could not take (a full disk, a device
// gone), and in *pnFirstError the error number (errno) of the first; 0 and 0
// while every line was written. Setting the file starts the count again.
long long PaluGetLogLinesLost(int* pnFirstError);

// printf-style formatting into the caller's buffer of nSize bytes, always
// terminated (a longer text is cut); answers the characters kept.
int PaluFormatString(char* szBuffer, size_t nSize, const char* szFormat, ...)
    __attribute__((format(printf, 3, 4)));

// Checks an invariant; a failure reports the expression text with file and line.
#define PALU_ASSERT(expr) ((expr) ? static_cast<void>(0) : PaluAssertFail(#expr, __FILE__, __LINE__))
// The same with a fixed text of its own where the reported text is not the
// expression as written.
#define PALU_ASSERT_TEXT(expr, text)                                                                         \
    ((expr) ? static_cast<void>(0) : PaluAssertFail(text, __FILE__, __LINE__))

// ---------------------------------------------------------------------------
// Memory: the general heap and named pools
// ---------------------------------------------------------------------------

struct PALUPOOL;
using HPALUPOOL = PALUPOOL*;

// General heap. Blocks are zero-filled; null on failure.
void* PaluAllocMemory(size_t nBytes, const char* szFile, int nLine);
void PaluFreeMemory(void* pBlock, const char* szFile, int nLine);

// A named pool; every block is tagged with the allocating file and line.
HPALUPOOL PaluCreatePool(const char* szName);
// Frees the pool together with every block still allocated from it.
void PaluFreePool(HPALUPOOL hPool);
// A null pool means the general heap. New blocks are zero-filled; null on failure.
void* PaluAllocPoolMemory(HPALUPOOL hPool, size_t nBytes, const char* szFile, int nLine);
void PaluFreePoolMemory(HPALUPOOL hPool, void* pBlock, const char* szFile, int nLine);
// Keeps the contents up to the smaller size; bytes added are zero-filled.
// A null block allocates; a size of 0 frees and answers null.
void* PaluReallocPoolMemory(HPALUPOOL hPool, void* pBlock, size_t nBytes, const char* szFile, int nLine);
// Bytes currently allocated from the pool (the general heap for null).
size_t PaluGetPoolUsage(HPALUPOOL hPool);
// Blocks currently allocated from the pool (the general heap for null).
size_t PaluGetPoolBlockCount(HPALUPOOL hPool);
// Records made together and read together: from PaluBeginPoolRun to
// PaluEndPoolRun the pool's small blocks are carved one after another out of
// one block of its own while they fit, so that they share a few neighbouring
// cache lines instead of lying apart by size. Each is freed as any block; the
// run's block goes back once the run ended and all of them are freed. Runs
// nest (the outermost counts); the general heap has none.
void PaluBeginPoolRun(HPALUPOOL hPool);
void PaluEndPoolRun(HPALUPOOL hPool);
// A run for the scope that holds it.
class CPaluPoolRun
{
public:
    explicit CPaluPoolRun(HPALUPOOL hPool) : m_hPool(hPool) { PaluBeginPoolRun(hPool); }
    ~CPaluPoolRun() { PaluEndPoolRun(m_hPool); }
    CPaluPoolRun(const CPaluPoolRun&) = delete;
    CPaluPoolRun& operator=(const CPaluPoolRun&) = delete;

private:
    HPALUPOOL m_hPool;
};
// Whether a pool hands its freed blocks out again (it does unless told
// otherwise). With reuse off, until a pool is freed every block it gives
// gets an address none of its blocks had before, as under the address
// sanitizer: a test plays the same game both ways to see that nothing
// depends on where a freed record lay. The freed memory stays with the pool
// meanwhile. The setting holds for every pool of the process.
void PaluSetPoolReuse(bool bReuse);
bool PaluGetPoolReuse();
// Hands the process's wholly free pages back to the system: with bAll always,
// otherwise only once freed pools gave back enough to be worth it. It may take
// a while on a large heap, so call it without holding locks others wait for.
void PaluReturnFreeMemory(bool bAll);

// ---------------------------------------------------------------------------
// Critical sections
// ---------------------------------------------------------------------------

void PaluEnterCriticalSection(CRITICAL_SECTION* ptSection, int nLine);
void PaluLeaveCriticalSection(CRITICAL_SECTION* ptSection, int nLine);
// The input clock in whole seconds, read from the same clock as GetTickCount.
uint32_t PaluGetTime();

// ---------------------------------------------------------------------------
// Data files
// ---------------------------------------------------------------------------

struct PALUFILE;
using HPALUFILE = PALUFILE*;

// Why the last file operation of this thread failed.
enum class PaluFileError
{
    None,
    NotFound,
    Access,
    Read,
    Other,
};

// Data paths are written with '\' or '/'. They resolve under the output root
// first and then under the data root; where the exact name is absent, file and
// folder names match without regard to case. Paths that climb out of their
// root ("..") or are absolute do not resolve.
void PaluSetDataRoot(const char* szRoot);
// Where written data files go (compiled tables, code files). Defaults to the data root.
void PaluSetOutputRoot(const char* szRoot);
const char* PaluGetDataRoot();
const char* PaluGetOutputRoot();
// Counts the settings of either root: what was read under other roots is stale.
uint32_t PaluGetRootChangeCount();

// Resolves a data path for reading to a real path. Returns false when no file
// of that name exists under either root.
bool PaluResolveReadPath(const char* szPath, char* szOut, size_t nOutSize);
// Resolves a data path for writing under the output root, creating missing
// folders. Returns false when the path is unsafe or too long.
bool PaluResolveWritePath(const char* szPath, char* szOut, size_t nOutSize);

// Writes the bytes as the whole file at a real path (made, or emptied when
// there). Answers 0, or the error number (errno) of the step that failed; a
// file cut short by a failed write (a full disk, a file size limit) is
// removed, so none is left half written. *pbMade, when given, tells whether
// the file could be made at all (false: the error is that of making it).
int PaluWriteWholeFile(const char* szPath, const void* pData, size_t nBytes, bool* pbMade = nullptr);

bool PaluOpenFile(const char* szPath, HPALUFILE* phFile);
// The size in bytes (low 32 bits; the high part through pdwHigh when not null). 0 is an error.
uint32_t PaluGetFileSize(HPALUFILE hFile, uint32_t* pdwHigh);
bool PaluReadFile(HPALUFILE hFile, void* pBuffer, uint32_t nBytes, uint32_t* pnRead);
void PaluCloseFile(HPALUFILE hFile);
PaluFileError PaluGetLastFileError();

// ---------------------------------------------------------------------------
// Text tables and column descriptors
// ---------------------------------------------------------------------------

// Column kinds of a descriptor list.
enum FIELDTYPE : int32_t
{
    FIELDTYPE_END = 0,
    FIELDTYPE_STRING = 1,
    FIELDTYPE_INT32 = 2,
    FIELDTYPE_INT16 = 3,
    FIELDTYPE_INT8 = 4,
    FIELDTYPE_INT8_ALT = 6,
    FIELDTYPE_BITS32 = 8,
    FIELDTYPE_CODE = 9,
    FIELDTYPE_CODE_KEY = 10,
    FIELDTYPE_CODE_LOOKUP32 = 11,
    FIELDTYPE_CODE_LOOKUP8 = 13,
    FIELDTYPE_CODE_LOOKUP16 = 15,
    FIELDTYPE_NAME_KEY16 = 17,
    FIELDTYPE_NAME_KEY32 = 18,
    FIELDTYPE_NAME_LOOKUP32 = 19,
    FIELDTYPE_NAME_LOOKUP16 = 20,
    FIELDTYPE_NAME_LOOKUP8 = 21,
    FIELDTYPE_STRING_KEY = 22,
    FIELDTYPE_CUSTOM = 23,
    FIELDTYPE_CALLBACK = 25,
    FIELDTYPE_FLAG = 26,
};

// Callbacks of the callback kinds. Empty cells pass an empty text.
using PFNFIELDSTRINGKEY = uint16_t (*)(const char* szText);
using PFNFIELDCUSTOM = void (*)(const char* szText, void* pRow, int32_t nOffset, int32_t nRow);
using PFNFIELDCALLBACK = void (*)(const char* szText, void* pRow, int32_t nOffset);

// One column descriptor; a list ends with { "end", 0, 0, 0, null }.
struct SFIELDDESC
{
    const char* szName;
    int32_t eType;
    int32_t nParam;
    int32_t nOffset;
    // Kinds 10, 11, 13, 15, 17 to 21: the address of the link-table handle.
    // Kinds 22, 23, 25: the callback.
    void* pLink;
};

// Casts a column callback to the descriptor's link field.
template <typename FN> void* PaluFieldCallback(FN pfnCallback)
{
    return reinterpret_cast<void*>(pfnCallback);
}

struct PALUTEXTTABLE;
using HPALUTEXTTABLE = PALUTEXTTABLE*;

// Parses tab-separated text (first line the column names). The bytes are
// copied; the caller keeps its buffer. Null when the header is missing.
HPALUTEXTTABLE PaluOpenTextTable(const void* pData, size_t nBytes);
int PaluGetTextTableRowCount(HPALUTEXTTABLE hTable);
// The table's name in the log lines about its cells (a copy is kept; "?" until
// set). An integer cell that is not an integer, or holds a value its field
// cannot, converts as always and logs one line naming the table, the row, the
// column and the text.
void PaluSetTextTableName(HPALUTEXTTABLE hTable, const char* szName);
// Converts the rows by the descriptor list into nRows zero-filled records of nRowSize bytes.
void PaluReadTextTableRecords(HPALUTEXTTABLE hTable, const SFIELDDESC* ptFields, void* pRows, int nRows,
                              int nRowSize);
void PaluCloseTextTable(HPALUTEXTTABLE hTable);
// Logs a cell that names a row its column's table does not hold:
// "Table '<table>' row <row> (line <line>) column '<column>': '<text>' matches
// no row", after szLead when given (a loader's own words). Lookup columns log
// it themselves while converting; loaders that resolve a column later call
// it. The cell keeps its -1 and the load goes on.
void PaluReportUnmatchedCell(const char* szTable, int nRow, const char* szColumn, const char* szText,
                             const char* szLead = nullptr);
// Logs a cell the rules cannot use, in the same form: "Table '<table>' row
// <row> (line <line>) column '<column>': '<text>' <why>", after szLead when
// given.
void PaluReportCell(const char* szTable, int nRow, const char* szColumn, const char* szText,
                    const char* szWhy, const char* szLead = nullptr);
// The 0-based row that PaluReadTextTableRecords is converting on this thread,
// or -1 outside a conversion. Callbacks of kind 25, which are not handed the
// row number, read it for their messages.
int PaluGetTextTableRow();

// Packs up to four characters into a code: first character in the low byte,
// missing characters blank (0x20). An empty text gives 0x20202020.
uint32_t PaluMakeCode(const char* szText);

// ---------------------------------------------------------------------------
// Link tables: codes or names to indexes in the order of addition
// ---------------------------------------------------------------------------

struct PALULINKTABLE;
using HPALULINK = PALULINKTABLE*;

HPALULINK PaluCreateLinkTable(const char* szFile, int nLine);
void PaluFreeLinkTable(HPALULINK hLink);
// Appends a key; answers its index (the number of keys before it), -1 on failure.
int PaluAddLinkCode(HPALULINK hLink, uint32_t dwCode);
int PaluAddLinkName(HPALULINK hLink, const char* szName);
// Index of the first key equal to the code or name (names compare exactly),
// negative when absent; a nonzero report flag logs the miss.
int PaluFindLinkCode(HPALULINK hLink, uint32_t dwCode, int bReport);
int PaluFindLinkName(HPALULINK hLink, const char* szName, int bReport);
// The key at an index; 0 or null when out of range.
uint32_t PaluGetLinkCode(HPALULINK hLink, int nIndex);
const char* PaluGetLinkName(HPALULINK hLink, int nIndex);
int PaluGetLinkCount(HPALULINK hLink);

// ---------------------------------------------------------------------------
// Bit buffers: least significant bit first, each byte filled from bit 0
// ---------------------------------------------------------------------------

struct SBITBUFFER
{
    uint8_t* pData;
    uint32_t nBytes;    // capacity in bytes
    uint32_t nBitPos;   // next bit to read or write
    uint32_t bOverflow; // set when a read or write ran past the capacity
};

void PaluInitBitBuffer(SBITBUFFER* ptBuffer, void* pData, uint32_t nBytes);
// Appends the low nBits (1 to 32) of the value. Bits past the capacity are
// dropped and set the overflow flag.
void PaluWriteBits(SBITBUFFER* ptBuffer, uint32_t dwValue, int nBits);
// Reads nBits (1 to 32). Bits past the capacity read 0 and set the overflow flag.
uint32_t PaluReadBits(SBITBUFFER* ptBuffer, int nBits);
int32_t PaluReadSignedBits(SBITBUFFER* ptBuffer, int nBits);
void PaluAlignBitBuffer(SBITBUFFER* ptBuffer);
// Bytes used so far (a partial byte counts).
uint32_t PaluGetBitBufferSize(const SBITBUFFER* ptBuffer);
// Bit n mod 8 of byte n / 8 of a plain byte array.
void PaluSetBit(void* pBits, int nBit);
int PaluTestBit(const void* pBits, int nBit);
void PaluClearBit(void* pBits, int nBit);
// The index of a set bit of the word (the lowest), -1 for 0.
int PaluFindSetBit(uint32_t dwWord);

extern const uint32_t gdwBitMasks[32];    // 1 << n
extern const uint32_t gdwInvBitMasks[32]; // ~(1 << n)

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

int PaluIsExpansion();
void PaluSetExpansion(int bExpansion);

// ---------------------------------------------------------------------------
// Table formulas
// ---------------------------------------------------------------------------

constexpr int PALU_FORMULA_MAX_CODE = 1024;

// Compile-time callbacks: function number by name (-1 when none), the
// function's argument count, and the value of a named reference (the out flag
// set to 1 for a constant, such as a table row, 0 for a named parameter). The
// position is 1, with the function's number, for a reference that stands as a
// whole argument of a function call (a bare name or a part of a quoted
// reference), 0 with function -1 otherwise.
using PFNFORMULAFUNCINDEX = int (*)(const char* szName);
using PFNFORMULAFUNCARGS = int (*)(int nFunction);
using PFNFORMULAREFRESOLVE = int (*)(const char* szReference, int* pbIsRow, int nPosition, int nFunction);

// Run-time callbacks: a named parameter's value, and a formula function.
using PFNFORMULAPARAM = int32_t (*)(int32_t nParam, void* pContext);
using PFNFORMULAFUNCTION = int32_t (*)(const int32_t* pnArgs, void* pContext);

struct SFORMULAFUNCTION
{
    PFNFORMULAFUNCTION pfnFunction;
    int32_t nArgs;
};

// Compiles a formula into at most nCapacity bytes of code. Answers the code
// length, 0 or less on failure (logged with the text and position).
int PaluCompileFormula(const char* szText, uint8_t* pCode, int nCapacity, PFNFORMULAFUNCINDEX pfnFuncIndex,
                       PFNFORMULAFUNCARGS pfnFuncArgs, PFNFORMULAREFRESOLVE pfnRefResolve);
// Evaluates code of nLength bytes. Malformed or truncated code answers 0 and
// never reads outside the code.
int32_t PaluEvaluateFormula(const uint8_t* pCode, uint32_t nLength, PFNFORMULAPARAM pfnParam,
                            const SFORMULAFUNCTION* ptFunctions, int nFunctions, void* pContext);

// ---------------------------------------------------------------------------
// Small encodings
// ---------------------------------------------------------------------------

// A one-byte hash of a name over at most 16 characters, without regard to
// case (names that compare equal hash equal).
uint8_t PaluHashString(const char* szText);
// Stores a word in two bytes, neither of which is 0; PaluDecodeWord reads
// back its low 14 bits (two nonzero bytes cannot hold every 16-bit value).
void PaluEncodeWord(uint16_t wValue, uint8_t* pbOut);
uint16_t PaluDecodeWord(const uint8_t* pbIn);

// The save checksum of a character save: 32-bit FNV-1a over the bytes
// (start 0x811C9DC5; for each byte: xor the byte, multiply by 0x01000193).
// Clients keep their saves, so this never changes.
uint32_t PaluComputeChecksum(const void* pData, uint32_t nSize);

// The folder character saves go to, with its trailing separator (empty: the
// working folder). The host sets it; the copy is cut to nSize bytes.
void PaluSetSavePath(const char* szFolder);
void PaluGetSavePath(char* szBuffer, uint32_t nSize);

// ---------------------------------------------------------------------------
// Angles
// ---------------------------------------------------------------------------

// Cosine and sine of an angle counted 512 to a full turn (any integer; it is
// taken modulo 512).
float PaluGetCosine(int32_t nAngle);
float PaluGetSine(int32_t nAngle);
