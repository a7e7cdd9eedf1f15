#pragma once
#include "Kits/Network/BitStream.h"

#include <string>

// Strings on the wire: a 16-bit byte count, then the UTF-8 bytes (at most 4096). The
// reader refuses a count above the limit or above the bits left, so a hostile count never
// makes it read or allocate beyond the packet.
class StringCompressor
{
public:
    static constexpr size_t kMaxStringBytes = 4096;

    static StringCompressor* Instance();

    // Writes at most min(maxBytes, kMaxStringBytes) bytes of text (0: the limit); false
    // when the text had to be cut.
    bool EncodeString(const std::string& text, size_t maxBytes, BitStream* output);
    bool EncodeString(const char* text, size_t maxBytes, BitStream* output);
    // False, leaving the stream where it was and the text empty, on a count past the
    // limit (or past maxBytes when not 0) or past the end of the stream.
    bool DecodeString(std::string* text, size_t maxBytes, BitStream* input);
};
