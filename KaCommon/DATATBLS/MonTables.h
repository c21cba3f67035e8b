#pragma once
// The small monster tables: sounds per class ("monsounds" with the sound
// names of "sounds"), skill sequences ("monseq"), starting equipment
// ("monequip") and the monsters of preset rooms per act ("monpreset").
#include <cstddef>
#include <cstdint>

#include "KaCommon/DATATBLS/DataTbls.h"

constexpr int NUM_MONSOUND_SKILLS = 4;
constexpr int NUM_MONSOUND_CONVERSIONS = 3;
constexpr int NUM_MONEQUIP_SLOTS = 3;
constexpr int MONEQUIP_MAX_ROWS = 32767;
constexpr int MONEQUIP_FIRST_LOCATION = 1;
constexpr int MONEQUIP_LAST_LOCATION = 10;

// One mode conversion of a monster's sounds.
struct SMONSOUNDCONVERSION
{
    int8_t nMode;   // "CvtMo<c>"
    int8_t nTarget; // "CvtTgt<c>"
    uint8_t nPad[2];
    int32_t nSkill; // "CvtSk<c>"
};
static_assert(sizeof(SMONSOUNDCONVERSION) == 8);

// One row of "monsounds"; sounds are rows of "sounds", -1 none.
struct SMONSOUNDSTATS
{
    int16_t wId;                                                // 0
    uint8_t nPad2[2];                                           // 2
    int32_t nAttack1;                                           // 4
    int32_t nAtt1Del;                                           // 8
    int32_t nAtt1Prb;                                           // 12
    int32_t nWeapon1;                                           // 16
    int32_t nWea1Del;                                           // 20
    int32_t nWea1Vol;                                           // 24
    int32_t nAttack2;                                           // 28
    int32_t nAtt2Del;                                           // 32
    int32_t nAtt2Prb;                                           // 36
    int32_t nWeapon2;                                           // 40
    int32_t nWea2Del;                                           // 44
    int32_t nWea2Vol;                                           // 48
    int32_t nHitSound;                                          // 52
    int32_t nHitDelay;                                          // 56
    int32_t nDeathSound;                                        // 60
    int32_t nDeaDelay;                                          // 64
    int32_t nSkill[NUM_MONSOUND_SKILLS];                        // 68
    int32_t nFootstep;                                          // 84
    int32_t nFootstepLayer;                                     // 88
    int32_t nFsCnt;                                             // 92
    int32_t nFsOff;                                             // 96
    int32_t nFsPrb;                                             // 100
    int32_t nNeutral;                                           // 104
    int32_t nNeuTime;                                           // 108
    int32_t nInit;                                              // 112
    int32_t nTaunt;                                             // 116
    int32_t nFlee;                                              // 120
    SMONSOUNDCONVERSION tConversions[NUM_MONSOUND_CONVERSIONS]; // 124
};
static_assert(sizeof(SMONSOUNDSTATS) == 148);
static_assert(offsetof(SMONSOUNDSTATS, nHitSound) == 52);
static_assert(offsetof(SMONSOUNDSTATS, nSkill) == 68);
static_assert(offsetof(SMONSOUNDSTATS, nFootstep) == 84);
static_assert(offsetof(SMONSOUNDSTATS, nNeutral) == 104);
static_assert(offsetof(SMONSOUNDSTATS, nFlee) == 120);
static_assert(offsetof(SMONSOUNDSTATS, tConversions) == 124);

// One frame of a monster skill sequence.
struct SMONSEQSTATS
{
    int16_t wSequence; // 0 "sequence": rows of one sequence share the index
    int8_t nMode;      // 2 "mode"
    uint8_t nFrame;    // 3 "frame"
    uint8_t nDir;      // 4 "dir"
    uint8_t nEvent;    // 5 "event", 0 none
};
static_assert(sizeof(SMONSEQSTATS) == 6);

// The frames of one sequence.
struct SSEQUENCE
{
    const SMONSEQSTATS* ptFrames; // the first row of the sequence
    int32_t nLength;
    int32_t nFrames;
};

// One row of "monequip".
struct SMONEQUIPSTATS
{
    int16_t nMonster;                    // 0  monstats row
    int16_t nLevel;                      // 2
    uint8_t nOnInit;                     // 4
    uint8_t nPad5[3];                    // 5
    uint32_t dwItem[NUM_MONEQUIP_SLOTS]; // 8  base item codes
    int8_t nLoc[NUM_MONEQUIP_SLOTS];     // 20 body locations, 0 when unusable
    uint8_t nMod[NUM_MONEQUIP_SLOTS];    // 23
    uint8_t nPad26[2];                   // 26
};
static_assert(sizeof(SMONEQUIPSTATS) == 28);
static_assert(offsetof(SMONEQUIPSTATS, dwItem) == 8);
static_assert(offsetof(SMONEQUIPSTATS, nLoc) == 20);
static_assert(offsetof(SMONEQUIPSTATS, nMod) == 23);

// What a monpreset row's place names.
enum MONPRESETPLACE : uint8_t
{
    MONPRESET_MONPLACE = 0,
    MONPRESET_CLASS = 1,
    MONPRESET_SUPERUNIQUE = 2,
};

// One row of "monpreset".
struct SMONPRESETSTATS
{
    uint8_t nAct;   // 0 "Act", 1..5
    uint8_t nPlace; // 1 MONPRESETPLACE
    int16_t nIndex; // 2 the index in that list
};
static_assert(sizeof(SMONPRESETSTATS) == 4);

const SMONSOUNDSTATS* DataTablesGetMonSoundStats(int nRow);
const SMONSOUNDSTATS* DataTablesGetMonSoundStatsByClass(int nClass);
const SSEQUENCE* DataTablesGetMonSequence(int nSequence);
// The first row of an act (0..4) with its count in the out.
const SMONPRESETSTATS* DataTablesGetActMonPresets(int nAct, int* pnCount);
// One numbering of classes, super uniques and monplace entries.
int DataTablesGetCombinedMonsterIndex(int nPlace, int nIndex);

void DataTablesLoadSounds(void* pArchive);
void DataTablesFreeSounds();
void DataTablesLoadMonSounds(void* pArchive);
void DataTablesLoadMonSeqs(void* pArchive);
void DataTablesLoadMonEquip(void* pArchive);
void DataTablesLoadMonPresets(void* pArchive);
void DataTablesFreeMonSounds();
void DataTablesFreeMonSeqs();
void DataTablesFreeMonEquip();
void DataTablesFreeMonPresets();

void sDataTablesParseMonPresetPlace(const char* szText, void* pRow, int32_t nOffset, int32_t nRow);
