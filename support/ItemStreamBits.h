#pragma once
// Item streams built bit by bit, for the tests and the corpus tool that need
// streams the writer does not make (older versions, damaged fields).
#include <cstdint>
#include <string>
#include <vector>

#include "KaCommon/ITEMS/ItemsStream.h"
#include "Platform/Palu/Palu.h"

namespace katest
{

// Bits appended least significant first, each byte filled from bit 0, as the
// item stream packs them.
class BitPacker
{
public:
    BitPacker& Put(uint64_t qwValue, int nBits)
    {
        for (int nBit = 0; nBit < nBits; ++nBit, ++m_nBit)
        {
            if (m_nBit / 8 >= m_vBytes.size())
            {
                m_vBytes.push_back(0);
            }
            if (((qwValue >> nBit) & 1) != 0)
            {
                m_vBytes[m_nBit / 8] |= static_cast<uint8_t>(1u << (m_nBit % 8));
            }
        }
        return *this;
    }
    // A name, 7 bits a character, and its terminating 0.
    BitPacker& Name(const std::string& sName)
    {
        for (char c : sName)
        {
            Put(static_cast<uint8_t>(c), 7);
        }
        return Put(0, 7);
    }
    // Goes on at the next byte boundary.
    BitPacker& Align()
    {
        m_nBit = m_vBytes.size() * 8;
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_vBytes; }

private:
    std::vector<uint8_t> m_vBytes;
    size_t m_nBit = 0;
};

// The first fields of every item: the marker in the save form, the flag
// word, the version, mode 0 and an inventory position.
inline void PutItemHead(BitPacker& rtBits, bool bSave, uint32_t dwFlags, int nVersion, int nBody, int nX,
                        int nY, int nPageField)
{
    if (bSave)
    {
        rtBits.Put(ITEMS_STREAM_MARKER, 16);
    }
    rtBits.Put(dwFlags, 32)
        .Put(nVersion, 10)
        .Put(0, 3)
        .Put(nBody, 4)
        .Put(nX, 4)
        .Put(nY, 4)
        .Put(nPageField, 3);
}

// The first fields of a saved item's full body: the code, no socketed items,
// creation seed 5, the item level and the quality, no graphics index and no
// auto affix.
inline void PutSavedBodyStart(BitPacker& rtBits, const char* szCode, int nLevel, int nQuality)
{
    rtBits.Put(PaluMakeCode(szCode), 32)
        .Put(0, 3)
        .Put(5, 32)
        .Put(nLevel, 7)
        .Put(nQuality, 4)
        .Put(0, 1)
        .Put(0, 1);
}

} // namespace katest
