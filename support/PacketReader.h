#pragma once
// Reads what the server sent a client: splits a game-channel buffer into its
// server commands by their lengths (a fixed length per command id, or the
// length field of the variable ones). No GoogleTest in here.
#include <cstddef>
#include <cstdint>
#include <vector>

struct SCLIENT;

namespace katest
{

using ServerCommand = std::vector<uint8_t>;

// The length of the command that starts at pData, or 0 when its id is
// unknown or the bytes end before its length can be told.
size_t ServerCommandLength(const uint8_t* pData, size_t nAvailable);

// Appends the commands of the buffer to *pvCommands. False when an id is
// unknown or a command runs past the end (the commands before it are kept).
bool SplitServerCommands(const uint8_t* pData, size_t nSize, std::vector<ServerCommand>* pvCommands);

// Takes every game-channel message the transport holds for the client and
// splits them; *pbValid (may be null) becomes false when they did not split.
std::vector<ServerCommand> TakeServerCommands(uint32_t dwClientId, bool* pbValid = nullptr);

// Bytes written as hex digit pairs; spaces between pairs are ignored.
ServerCommand HexBytes(const char* szHex);

// Takes every buffer queued for the client (they go to its spare list, as a
// send does) and splits them; *pbValid as above.
std::vector<ServerCommand> TakeQueuedCommands(SCLIENT* ptClient, bool* pbValid = nullptr);

} // namespace katest
