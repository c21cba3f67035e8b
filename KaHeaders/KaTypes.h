#pragma once
// Handles and numbers that both libraries share: the unit, room, path and act
// records are passed around by these names long before their own headers are
// needed.
#include <cstdint>

struct SUNIT;
struct SPATH;
struct SROOM;
struct SACT;
struct SCLIENT;
struct SGAMEDATA;

using HUNIT = SUNIT*;
using HPATH = SPATH*;
using HROOM = SROOM*;

// The kind of a unit, kept as a 32-bit value in the unit record.
enum UNITTYPE : int32_t
{
    UNIT_PLAYER = 0,
    UNIT_MONSTER = 1,
    UNIT_OBJECT = 2,
    UNIT_MISSILE = 3,
    UNIT_ITEM = 4,
    UNIT_TILE = 5,
    NUM_UNITTYPE = 6, // also the type of a released unit and of "no unit"
};

// A level id: the row of leveldefs; LEVEL_ID_NONE means no level.
using LEVELID = int32_t;
constexpr LEVELID LEVEL_ID_NONE = 0;

// A four-character code as the tables store it: the first character in the
// low byte ("hth " for the hand-to-hand weapon class).
constexpr uint32_t KaCode(const char (&szCode)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(szCode[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(szCode[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(szCode[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(szCode[3])) << 24;
}
