#pragma once
// Server commands that the joining, leaving and ping paths queue for a client.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

constexpr uint8_t SCMD_GAME_INIT = 0x01;
constexpr uint8_t SCMD_SYSTEM_MESSAGE = 0x5A;
constexpr uint8_t SCMD_PLAYER_LEFT = 0x5C;
constexpr uint8_t SCMD_PONG = 0x8F;
constexpr int SCMD_GAME_INIT_SIZE = 8;
constexpr int SCMD_PLAYER_LEFT_SIZE = 5;
constexpr int SCMD_PONG_SIZE = 33;
constexpr int SCMD_SYSTEM_MESSAGE_SIZE = 40;

// Game init 0x01: difficulty, arena flags, expansion and ladder bytes.
void SCmdSendGameInit(SCLIENT* ptClient, SGAMEDATA* ptGame);
// Pong 0x8F: 32 zero bytes.
void SCmdSendPong(SCLIENT* ptClient);
// Player left 0x5C with the leaving player's unit id.
void SCmdSendPlayerLeft(SCLIENT* ptClient, uint32_t dwUnitId);
// Event message 0x5A: the 40-byte record as the caller built it.
void SCmdSendSystemMessage(SCLIENT* ptClient, const uint8_t* pbMessage);
