#pragma once
// The animation data file "AnimData.ka": frames per direction, animation rate
// and frame events of every composite animation, looked up by its CMF name.
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaHeaders/KaTypes.h"

constexpr int ANIMDATA_NAME_SIZE = 8;
constexpr int ANIMDATA_MAX_FRAMES = 144;
constexpr int ANIMDATA_BUCKETS = 256;
constexpr uint32_t ANIMDATA_DEFAULT_FRAMES = 2048;
constexpr int32_t ANIMDATA_DEFAULT_SPEED = 256;

// One record of the file (its layout there).
struct SANIMDATA
{
    char szCmfName[ANIMDATA_NAME_SIZE];       // 0  upper case, zero-padded
    uint32_t dwFramesPerDir;                  // 8
    int32_t dwAnimSpeed;                      // 12 256 is the normal rate
    uint8_t nFrameEvent[ANIMDATA_MAX_FRAMES]; // 16 event code of each frame, 0 none
};
static_assert(sizeof(SANIMDATA) == 160);
static_assert(offsetof(SANIMDATA, dwFramesPerDir) == 8);
static_assert(offsetof(SANIMDATA, dwAnimSpeed) == 12);
static_assert(offsetof(SANIMDATA, nFrameEvent) == 16);

// The loaded file, used in place.
struct SANIMDATATABLE
{
    uint8_t* pFileImage;                  // the whole file, owned
    int32_t* ptBuckets[ANIMDATA_BUCKETS]; // each bucket's record count inside the image
    SANIMDATA tDefault;                   // answered for names not in the file
};

// The bucket of a name: the sum of its bytes up to the first zero (at most 8) AND 0xFF.
int DataTablesAnimDataBucket(const char* szName);

// Loads "DATA\GLOBAL\AnimData.ka" whole. A missing file, or one whose bucket
// counts do not account for its size exactly, ends the process.
SANIMDATATABLE* DataTablesLoadAnimData(void* pArchive);
// Makes a file image the table's (not owned until the table is loaded by
// DataTablesLoadAnimData): its buckets and the default record. False, with the
// table untouched, unless the 256 buckets and their records fill exactly
// nSize bytes.
bool DataTablesAnimDataAttachImage(SANIMDATATABLE* ptTable, uint8_t* pImage, size_t nSize);
void DataTablesFreeAnimData(SANIMDATATABLE* ptTable);

// 1 with the record's frames, rate and first event frame when the name (an
// 8-byte zero-padded buffer, upper-cased in place) is in the file; else 0
// with 2048, 256 and 2048.
int DataTablesGetAnimDataFrameInfo(char* szName, int32_t* pnFrames, int32_t* pnRate, int32_t* pnFirstEvent);
// The record of a unit's animation by class, mode and unit type, or the default.
const SANIMDATA* DataTablesGetUnitAnimData(HUNIT hUnit, int32_t nClass, int32_t nMode, int32_t eUnitType,
                                           struct SINVENTORY* hInventory);
// Sets the rate of the unit's current animation's record; the record must exist.
void DataTablesUnitAnimInfoDebugSet(HUNIT hUnit, int32_t nRate);
