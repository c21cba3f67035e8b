#pragma once
// The join errors: why a client may not enter a game, as the join error
// message (0xB3) carries it to the client. The numbers are the wire values;
// 0 is no error.
#include <cstdint>

enum SYSERROR : int32_t
{
    SYSERROR_NONE = 0,
    SYSERROR_BADSAVEVERSION = 1, // a save version not read here, or a save of another character
    SYSERROR_BADQUESTS = 2,      // the save's quest section
    SYSERROR_BADWAYPOINTS = 3,   // its waypoint section
    SYSERROR_BADSTATS = 4,       // its stats section
    SYSERROR_BADSKILLS = 5,      // its skills section
    SYSERROR_BADGAMEORNAME = 6,  // no such game, or a character name it does not take
    SYSERROR_BADITEMS = 7,       // the player's item list
    SYSERROR_BADCORPSE = 8,      // the corpse section
    SYSERROR_BADHEADER = 9,      // the save's header: its size, class, act or difficulty
    SYSERROR_BADHIRELING = 10,   // the hireling's items or the golem
    SYSERROR_BADINTRO = 11,      // the section of the characters met
    SYSERROR_BADSAVE = 14,       // a save that cannot be read: length, checksum, list, no client
    SYSERROR_GAMEFULL = 15,
    SYSERROR_BADCLIENTVERSION = 16,
    SYSERROR_NIGHTMARELOCKED = 17, // the second difficulty is not open to the character
    SYSERROR_HELLLOCKED = 18,      // the third difficulty is not open to the character
    SYSERROR_SOFTCOREJOINHARDCORE = 19,
    SYSERROR_HARDCOREJOINSOFTCORE = 20,
    SYSERROR_DEADHARDCORE = 21,
    SYSERROR_EXPANSIONGAME = 23,    // a classic character in an expansion game
    SYSERROR_NOTEXPANSIONGAME = 24, // an expansion character in a classic game
    SYSERROR_LADDERGAME = 25,       // a non-ladder character in a ladder game
    SYSERROR_NOTLADDERGAME = 26,    // a ladder character in a non-ladder game
};
