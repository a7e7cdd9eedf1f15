#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

// A fixed number of bits in 32-bit words, all cleared at construction. Bit i is bit
// i % 32 of word i / 32. No storage for 0 bits.
class DynamicBitArray
{
public:
    static uint32_t WordCount(uint32_t bits) { return uint32_t((uint64_t(bits) + 31) / 32); }

    explicit DynamicBitArray(uint32_t bits = 0)
        : m_Words(nullptr), m_BitCount(bits), m_WordCount(WordCount(bits))
    {
        if (m_WordCount != 0)
            m_Words = new uint32_t[m_WordCount]();
    }
    ~DynamicBitArray() { delete[] m_Words; }

    DynamicBitArray(const DynamicBitArray& other) : DynamicBitArray(other.m_BitCount)
    {
        for (uint32_t i = 0; i < m_WordCount; ++i)
            m_Words[i] = other.m_Words[i];
    }
    DynamicBitArray(DynamicBitArray&& other) noexcept
        : m_Words(std::exchange(other.m_Words, nullptr)), m_BitCount(std::exchange(other.m_BitCount, 0)),
          m_WordCount(std::exchange(other.m_WordCount, 0))
    {
    }
    DynamicBitArray& operator=(DynamicBitArray other) noexcept
    {
        std::swap(m_Words, other.m_Words);
        std::swap(m_BitCount, other.m_BitCount);
        std::swap(m_WordCount, other.m_WordCount);
        return *this;
    }

    uint32_t GetBitCount() const { return m_BitCount; }
    uint32_t GetWordCount() const { return m_WordCount; }
    uint32_t* GetWords() { return m_Words; }
    const uint32_t* GetWords() const { return m_Words; }

    bool Test(uint32_t i) const
    {
        assert(i < m_BitCount);
        return (m_Words[i >> 5] >> (i & 31)) & 1u;
    }
    void Set(uint32_t i)
    {
        assert(i < m_BitCount);
        m_Words[i >> 5] |= 1u << (i & 31);
    }
    void Clear(uint32_t i)
    {
        assert(i < m_BitCount);
        m_Words[i >> 5] &= ~(1u << (i & 31));
    }
    void Set(uint32_t i, bool value) { value ? Set(i) : Clear(i); }

private:
    uint32_t* m_Words;
    uint32_t m_BitCount;
    uint32_t m_WordCount;
};
