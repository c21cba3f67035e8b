#pragma once
// The walk field: a grid of directions read from "expfield.ka" that leads
// every cell one step at a time toward the grid's centre. Laid over the map
// with its centre on a field position, it gives a cheap path from any nearby
// subtile to that position.
//
// File format (little-endian): 2 bytes not read, int32 height H, int32 width
// W, then W x H direction bytes row by row. A direction 0..7 steps to a
// neighbouring cell (0 up, 2 right, 4 down, 6 left, odd values diagonally);
// 8 marks the centre, where every walk ends.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

constexpr int32_t EXPFIELD_HEADER_SIZE = 10;
constexpr int32_t EXPFIELD_HEIGHT_OFFSET = 2;
constexpr int32_t EXPFIELD_WIDTH_OFFSET = 6;
constexpr uint8_t EXPFIELD_CENTRE = 8;
constexpr const char* EXPFIELD_FILE_NAME = "expfield.ka";

// A field position: the point (subtiles) on which the grid's centre lies.
struct SFIELDPOS
{
    int32_t nX;
    int32_t nY;
};

// Why an image is refused (EXPFIELD_OK when it is taken).
enum EXPFIELDCHECK : int32_t
{
    EXPFIELD_OK = 0,
    EXPFIELD_TOO_SHORT = 1,     // no room for the header
    EXPFIELD_BAD_SIZES = 2,     // a size not above 0, or W x H not what the file holds
    EXPFIELD_BAD_DIRECTION = 3, // a cell above 8
    EXPFIELD_LOOPS = 4,         // a walk from some cell never ends
};

// Checks a file image without taking it.
EXPFIELDCHECK DataTablesCheckExpField(const uint8_t* pbImage, uint32_t nSize);

// Load-all: loads "DATA\GLOBAL\expfield.ka" whole and takes its grid. A
// missing or malformed file ends the process with a report.
void DataTablesLoadExpField(void* pArchive);
// Copies the grid out of a file image (replacing any grid) and frees the
// image. Answers 1; a malformed image is logged, freed and refused with 0,
// leaving no grid.
int32_t DataTablesInitExpField(void* pImage, uint32_t nSize);
// Frees the grid and sets every size to 0; harmless without a grid.
int32_t DataTablesFreeExpField();
// Writes W / 2 and H / 2; answers H / 2.
int32_t DataTablesGetExpFieldCentre(int32_t* pnColumn, int32_t* pnRow);
int32_t DataTablesGetExpFieldWidth();
int32_t DataTablesGetExpFieldHeight();

// Field positions, owned by their callers; null fails "tField".
SFIELDPOS* DataTablesAllocFieldPos();
void DataTablesFreeFieldPos(SFIELDPOS* tField);
void DataTablesSetFieldPos(SFIELDPOS* tField, int32_t nX, int32_t nY);
// The direction of the cell on which (x, y) lies with the grid's centre on
// the field position; 8 for a point outside the grid or without a grid.
int32_t DataTablesGetExpFieldCell(SFIELDPOS* tField, int32_t nX, int32_t nY);
// One step from (x, y) along its cell's direction; TRUE while the walk goes
// on, FALSE once the new point's cell is the centre (or outside the grid).
BOOL DataTablesStepExpField(SFIELDPOS* tField, int32_t* pnX, int32_t* pnY);
// TRUE when the walk from (x, y) toward the field position meets a subtile
// whose collision word shares a bit with the mask; the centre is not tested.
// A null room answers FALSE.
BOOL DataTablesTestExpFieldPath(SFIELDPOS* tField, HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask);
// The most steps any walk takes before it is given up as endless.
int32_t DataTablesGetExpFieldStepLimit();
