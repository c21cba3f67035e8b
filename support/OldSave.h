#pragma once
// A writer of character saves in the old forms (versions 71 to 91), built
// from listed fields, for tests, benchmarks and fuzz seeds.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace katest
{

// Offsets of the sections that follow the 130-byte header.
constexpr size_t kOldQuests = 130;
constexpr size_t kOldWaypoints = kOldQuests + 298;
constexpr size_t kOldIntro = kOldWaypoints + 80;
constexpr size_t kOldStats = kOldIntro + 52;

struct OldSaveFields
{
    uint32_t dwVersion = 89;
    std::string sName = "Tester";
    uint32_t dwStatus = 0;
    uint16_t wHeaderSize = 130;
    uint16_t wClass = 0;
    uint16_t wStatCount = 16;
    uint16_t wSkillCount = 0;
    uint8_t bHotkeys[16] = {255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0};
    uint8_t bLeftSkill = 0;
    uint8_t bRightSkill = 0;
    uint8_t bActByte = 0;
    uint32_t dwSeed = 0;
    std::vector<std::pair<int32_t, int32_t>> vStats; // {stat id 0..15, value}, in id order
    std::vector<uint8_t> vSkillLevels;               // one byte per column of the class skill list
    std::vector<uint8_t> vItems{0x4A, 0x4D, 0, 0};
    std::vector<uint8_t> vCorpses{0x4A, 0x4D, 0, 0};
    std::vector<uint8_t> vMerc{0};
    std::vector<uint8_t> vTrailing;
};

std::vector<uint8_t> OldSaveBuild(const OldSaveFields& tFields);

// The trailing hotkey records (8 x {code, left flag, 4 zero bytes}) and,
// with bSwitch, the two switch-skill words.
std::vector<uint8_t> OldSaveTrailing(const std::vector<uint8_t>& vCodes, bool bSwitch, uint32_t dwLeft,
                                     uint32_t dwRight);

// A hireling block of versions 72 and up, followed by the item list.
std::vector<uint8_t> OldSaveMerc(uint32_t dwFlags, uint32_t dwSeed, uint16_t wName, uint16_t wId,
                                 uint32_t dwExperience, const std::vector<uint8_t>& vItems);

// A corpse section: a count and, per corpse, 12 bytes and its item list.
std::vector<uint8_t> OldSaveCorpses(uint16_t wCount, const std::vector<uint8_t>& vList);

} // namespace katest
