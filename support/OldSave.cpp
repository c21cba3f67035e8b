/*
 * Writes character saves in the old layout as plain byte vectors. OldSaveBuild patches fields into
 * a zero-filled header at fixed offsets and then appends the sections in order, so each section's
 * place follows from the sizes before it. The other builders make blocks that a caller can put
 * into the fields beforehand. Values go in as given, low byte first, with no check that they
 * agree.
 */
#include "support/OldSave.h"

#include <algorithm>

namespace katest
{
namespace
{

void sPut(std::vector<uint8_t>* pv, uint32_t dwValue, int nWidth)
{
    for (int i = 0; i < nWidth; ++i)
    {
        pv->push_back(static_cast<uint8_t>(dwValue >> (8 * i)));
    }
}

// Overwrites bytes that exist already: nAt + nWidth must not pass the vector's size.
void sPutAt(std::vector<uint8_t>* pv, size_t nAt, uint32_t dwValue, int nWidth)
{
    for (int i = 0; i < nWidth; ++i)
    {
        (*pv)[nAt + static_cast<size_t>(i)] = static_cast<uint8_t>(dwValue >> (8 * i));
    }
}

void sAppend(std::vector<uint8_t>* pv, const std::vector<uint8_t>& vMore)
{
    pv->insert(pv->end(), vMore.begin(), vMore.end());
}

} // namespace

std::vector<uint8_t> OldSaveBuild(const OldSaveFields& t)
{
    std::vector<uint8_t> v(kOldQuests, 0);
    sPutAt(&v, 0, 0xAA55AA55, 4);
    sPutAt(&v, 4, t.dwVersion, 4);
    // At most 16 bytes are copied. A shorter name is followed by the zeros already there, a
    // 16-byte one by no terminator.
    std::copy_n(t.sName.begin(), std::min<size_t>(t.sName.size(), 16), v.begin() + 8);
    sPutAt(&v, 24, t.dwStatus, 4);
    sPutAt(&v, 28, t.wSkillCount, 2);
    sPutAt(&v, 30, t.wStatCount, 2);
    sPutAt(&v, 32, t.wHeaderSize, 2);
    sPutAt(&v, 34, t.wClass, 2);
    std::copy(std::begin(t.bHotkeys), std::end(t.bHotkeys), v.begin() + 70);
    v[86] = t.bLeftSkill;
    v[87] = t.bRightSkill;
    v[88] = t.bActByte;
    sPutAt(&v, 126, t.dwSeed, 4);

    // The sizes 298, 80 and 52 must stay equal to the steps between the kOld offsets, or the later
    // sections shift.
    std::vector<uint8_t> vQuests(298, 0);
    sPutAt(&vQuests, 0, 0x216F6F57, 4);
    sPutAt(&vQuests, 4, 6, 4);
    sAppend(&v, vQuests);
    std::vector<uint8_t> vWaypoints(80, 0);
    sPutAt(&vWaypoints, 0, 0x5357, 2);
    for (size_t i = 0; i < 3; ++i)
    {
        sPutAt(&vWaypoints, 8 + 24 * i, 0x102, 2);
    }
    sAppend(&v, vWaypoints);
    std::vector<uint8_t> vIntro(52, 0);
    sPutAt(&vIntro, 0, 0x7701, 2);
    sAppend(&v, vIntro);

    sPut(&v, 0x6667, 2);
    uint32_t dwMask = 0;
    for (const auto& tStat : t.vStats)
    {
        // Ids 0 and 3 give the mask 9. The values follow without their ids, so only the order of
        // vStats ties them to the bits.
        dwMask |= 1u << tStat.first;
    }
    sPut(&v, dwMask, 3);
    for (const auto& tStat : t.vStats)
    {
        sPut(&v, static_cast<uint32_t>(tStat.second), 4);
    }
    sPut(&v, 0x6669, 2);
    sAppend(&v, t.vSkillLevels);
    sAppend(&v, t.vItems);
    sAppend(&v, t.vCorpses);
    // Version 71 ends with the corpses; vMerc and vTrailing are left out whatever they hold.
    if (t.dwVersion == 71)
    {
        return v;
    }
    sAppend(&v, t.vMerc);
    sAppend(&v, t.vTrailing);
    return v;
}

std::vector<uint8_t> OldSaveTrailing(const std::vector<uint8_t>& vCodes, bool bSwitch, uint32_t dwLeft,
                                     uint32_t dwRight)
{
    std::vector<uint8_t> v;
    for (size_t i = 0; i < 8; ++i)
    {
        // Codes missing from vCodes become 255 and those past the eighth are dropped, so the
        // records take 48 bytes, or 56 with the switch words.
        v.push_back(i < vCodes.size() ? vCodes[i] : 255);
        v.push_back(static_cast<uint8_t>(i % 2));
        sPut(&v, 0, 4);
    }
    if (bSwitch)
    {
        sPut(&v, dwLeft, 4);
        sPut(&v, dwRight, 4);
    }
    return v;
}

std::vector<uint8_t> OldSaveMerc(uint32_t dwFlags, uint32_t dwSeed, uint16_t wName, uint16_t wId,
                                 uint32_t dwExperience, const std::vector<uint8_t>& vItems)
{
    std::vector<uint8_t> v{1, 0};
    sPut(&v, dwFlags, 4);
    sPut(&v, dwSeed, 4);
    sPut(&v, wName, 2);
    sPut(&v, wId, 2);
    sPut(&v, dwExperience, 4);
    sAppend(&v, vItems);
    return v;
}

std::vector<uint8_t> OldSaveCorpses(uint16_t wCount, const std::vector<uint8_t>& vList)
{
    std::vector<uint8_t> v;
    sPut(&v, 0x4D4A, 2);
    sPut(&v, wCount, 2);
    for (uint16_t i = 0; i < wCount; ++i)
    {
        sPut(&v, 0, 4);
        sPut(&v, 0, 4);
        sPut(&v, 0, 4);
        sAppend(&v, vList);
    }
    return v;
}

} // namespace katest
