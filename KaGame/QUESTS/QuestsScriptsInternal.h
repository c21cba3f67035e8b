#pragma once
// What the quest framework calls of the scripts: the init function of every
// row of the quest tables, and the few script values and hooks it reaches
// directly. Each lives in its quest's script file (the small quests without a
// file of their own beside their act's scripts).
#include "KaGame/QUESTS/QuestsInternal.h"

// Act 1.
void A1IntroInit(SQUESTINFO* pQuest);
void Quest0Init(SQUESTINFO* pQuest);
void A1Q1Init(SQUESTINFO* pQuest);
void A1Q2Init(SQUESTINFO* pQuest);
void A1Q3Init(SQUESTINFO* pQuest);
void A1Q4Init(SQUESTINFO* pQuest);
void A1Q5Init(SQUESTINFO* pQuest);
void A1Q6Init(SQUESTINFO* pQuest);
void Quest25Init(SQUESTINFO* pQuest);

// Act 2.
void A2IntroInit(SQUESTINFO* pQuest);
void A2Q0Init(SQUESTINFO* pQuest);
void A2Q1Init(SQUESTINFO* pQuest);
void A2Q2Init(SQUESTINFO* pQuest);
void A2Q3Init(SQUESTINFO* pQuest);
void A2Q4Init(SQUESTINFO* pQuest);
void A2Q5Init(SQUESTINFO* pQuest);
void A2Q6Init(SQUESTINFO* pQuest);
void A2Q7Init(SQUESTINFO* pQuest);
void A2Q8Init(SQUESTINFO* pQuest);

// Act 3.
void A3IntroInit(SQUESTINFO* pQuest);
void A3Q0Init(SQUESTINFO* pQuest);
void A3Q1Init(SQUESTINFO* pQuest);
void A3Q2Init(SQUESTINFO* pQuest);
void A3Q3Init(SQUESTINFO* pQuest);
void A3Q4Init(SQUESTINFO* pQuest);
void A3Q5Init(SQUESTINFO* pQuest);
void A3Q6Init(SQUESTINFO* pQuest);
void A3Q7Init(SQUESTINFO* pQuest);

// Act 4.
void Quest21Init(SQUESTINFO* pQuest);
void A4Q1Init(SQUESTINFO* pQuest);
void A4Q2Init(SQUESTINFO* pQuest);
void A4Q3Init(SQUESTINFO* pQuest);
void Quest29Init(SQUESTINFO* pQuest);

// Act 5.
void A5IntroInit(SQUESTINFO* pQuest);
void A5Q1Init(SQUESTINFO* pQuest);
void A5Q2Init(SQUESTINFO* pQuest);
void A5Q3Init(SQUESTINFO* pQuest);
void A5Q4Init(SQUESTINFO* pQuest);
void A5Q5Init(SQUESTINFO* pQuest);
void A5Q6Init(SQUESTINFO* pQuest);

// Quest 1's monsters left in its level, quest 32's captives not yet freed:
// the values sent beside their status.
int32_t A1Q1GetMonstersLeft(SQUESTINFO* pQuest);
int32_t A5Q2CountRemaining(SQUESTINFO* pQuest);
// An object of class 61 is about to be linked to quest 4.
void A1Q4AttachPortalObject(SGAMEDATA* ptGame, HUNIT hObject);
