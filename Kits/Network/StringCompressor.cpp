/*
 * Packs a string into a bit stream as a 16-bit byte count and the raw bytes, and unpacks it again.
 * Both directions treat a maxBytes of 0 or above kMaxStringBytes as kMaxStringBytes. The reader
 * checks the count before it touches the bytes, and puts the read offset back when it refuses the
 * count.
 */
#include "Kits/Network/StringCompressor.h"

#include <cstring>

StringCompressor* StringCompressor::Instance()
{
    static StringCompressor instance;
    return &instance;
}

bool StringCompressor::EncodeString(const std::string& text, size_t maxBytes, BitStream* output)
{
    size_t limit = maxBytes == 0 || maxBytes > kMaxStringBytes ? kMaxStringBytes : maxBytes;
    // With maxBytes 4, "abcé" is five bytes and the fifth continues the é, so three bytes are
    // written and the result is false.
    size_t bytes = text.size() < limit ? text.size() : limit;
    // Never cut inside a UTF-8 sequence.
    if (bytes < text.size())
        while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
            --bytes;
    output->Write(uint16_t(bytes));
    output->Write(text.data(), bytes);
    return bytes == text.size();
}

bool StringCompressor::EncodeString(const char* text, size_t maxBytes, BitStream* output)
{
    return EncodeString(std::string(text != nullptr ? text : ""), maxBytes, output);
}

bool StringCompressor::DecodeString(std::string* text, size_t maxBytes, BitStream* input)
{
    text->clear();
    const size_t start = input->GetReadOffset();
    uint16_t count = 0;
    if (!input->Read(count))
        return false;
    const size_t limit = maxBytes == 0 || maxBytes > kMaxStringBytes ? kMaxStringBytes : maxBytes;
    if (count > limit || size_t(count) * 8 > input->GetNumberOfUnreadBits())
    {
        input->SetReadOffset(start);
        return false;
    }
    if ((input->GetReadOffset() & 7) == 0)
    {
        // At a byte boundary the text is the stream's bytes as they stand.
        const BitStream& stream = *input;
        text->assign(reinterpret_cast<const char*>(stream.GetData()) + (stream.GetReadOffset() >> 3), count);
        input->IgnoreBytes(count);
        return true;
    }
    text->resize(count);
    input->Read(text->data(), count);
    return true;
}
