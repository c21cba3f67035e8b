#pragma once
// The frames of the TCP transport. A frame is a 16-bit little-endian length L
// of what follows, one channel byte (0 system, 1 game, 2 monitor), then
// L - 1 bytes of message. A client's message is 1 to 508 bytes (the receive
// buffer also holds the 4-byte client id); the server's is 1 to 512 bytes.
#include <cstddef>
#include <cstdint>

constexpr size_t KANET_FRAME_HEAD = 3;
constexpr int KANET_MAX_CLIENT_MESSAGE = 508;
constexpr int KANET_MAX_SERVER_MESSAGE = 512;
constexpr size_t KANET_MAX_CLIENT_FRAME = KANET_FRAME_HEAD + KANET_MAX_CLIENT_MESSAGE;
constexpr size_t KANET_MAX_SERVER_FRAME = KANET_FRAME_HEAD + KANET_MAX_SERVER_MESSAGE;

enum class KaNetFrameResult
{
    Whole,      // a frame was read
    Incomplete, // the bytes end inside the frame
    ZeroLength, // the length is 0
    Empty,      // the length leaves no message byte
    TooLong,    // the message passes the limit
    BadChannel, // the channel is not 0, 1 or 2
};

struct SKANETFRAME
{
    int nChannel;
    const uint8_t* pbMessage;
    int nLength;
};

// Reads the frame at the front of the bytes; nMaxMessage is the largest message
// allowed. On Whole, *ptFrame points into the bytes and *pnUsed is the frame's
// size; the bad results are told as soon as the head shows them.
KaNetFrameResult KaNetParseFrame(const uint8_t* pbData, size_t nSize, int nMaxMessage, SKANETFRAME* ptFrame,
                                 size_t* pnUsed);

// Writes the head of a frame carrying nLength message bytes on the channel.
void KaNetWriteFrameHead(uint8_t* pbHead, int nChannel, int nLength);

// The text a log line names a bad frame by.
const char* KaNetFrameResultText(KaNetFrameResult eResult);
