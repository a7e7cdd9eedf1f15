/*
 * Copies, assigns and frees UTF-16 text; the owns flag decides whether the destructor deletes the
 * buffer.
 */
#include "Runtime/Utilities/UTF16String.h"
#include <cstring>

UTF16String::UTF16String(const UTF16String& other) : text(nullptr), length(other.length), owns(false)
{
    if (length != 0)
    {
        text = new UTF16[size_t(length)];
        memcpy(text, other.text, sizeof(UTF16) * size_t(length));
        owns = true;
    }
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
    {
        // The swap leaves the old buffer in copy, whose destructor frees it if owned.
        UTF16String copy(other);
        std::swap(text, copy.text);
        std::swap(length, copy.length);
        std::swap(owns, copy.owns);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    if (owns)
        delete[] text;
}

UTF16String UTF16String::FromUTF8(const std::string& utf8)
{
    std::vector<UTF16> units;
    UTF8ToUTF16(utf8, units);
    UTF16String view(units.data(), int(units.size()));
    // The view points into units, which dies on return, so the text must be copied here.
    return UTF16String(view);
}
