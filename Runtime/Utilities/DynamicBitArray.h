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

    // Assigning to a bit sets or clears it.
    class BitReference
    {
    public:
        BitReference(uint32_t* word, uint32_t mask) : m_Word(word), m_Mask(mask) {}
        BitReference& operator=(bool value)
        {
            *m_Word = value ? (*m_Word | m_Mask) : (*m_Word & ~m_Mask);
            return *this;
        }
        BitReference& operator=(const BitReference& other) { return *this = bool(other); }
        operator bool() const { return (*m_Word & m_Mask) != 0; }

    private:
        uint32_t* m_Word;
        uint32_t m_Mask;
    };
    BitReference operator[](uint32_t i)
    {
        assert(i < m_BitCount);
        return BitReference(&m_Words[i >> 5], 1u << (i & 31));
    }
    bool operator[](uint32_t i) const { return Test(i); }

    // Clears the bits of the last word that lie beyond the bit count.
    void ClearUnusedBits()
    {
        if (m_WordCount != 0 && (m_BitCount & 31) != 0)
            m_Words[m_WordCount - 1] &= (1u << (m_BitCount & 31)) - 1u;
    }

    // Grows or shrinks to the given number of bits; bits gained take the fill value.
    void Resize(uint32_t bits, bool fill = false)
    {
        const uint32_t words = WordCount(bits);
        uint32_t* newWords = words != 0 ? new uint32_t[words] : nullptr;
        const uint32_t kept = m_WordCount < words ? m_WordCount : words;
        for (uint32_t i = 0; i < kept; ++i)
            newWords[i] = m_Words[i];
        for (uint32_t i = kept; i < words; ++i)
            newWords[i] = fill ? ~0u : 0u;
        if (bits > m_BitCount && m_WordCount != 0 && (m_BitCount & 31) != 0)
        {
            // The old last word's bits above the old count are gained too.
            const uint32_t high = ~((1u << (m_BitCount & 31)) - 1u);
            uint32_t& last = newWords[m_WordCount - 1];
            last = fill ? (last | high) : (last & ~high);
        }
        delete[] m_Words;
        m_Words = newWords;
        m_BitCount = bits;
        m_WordCount = words;
        ClearUnusedBits();
    }

private:
    uint32_t* m_Words;
    uint32_t m_BitCount;
    uint32_t m_WordCount;
};
