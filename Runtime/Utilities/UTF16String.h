#pragma once
#include "Runtime/Utilities/UTF8.h"

// UTF-16 text: either a view of characters held elsewhere (a managed string) or an
// owned copy.
class UTF16String
{
public:
    UTF16String() : text(nullptr), length(0), owns(false) {}
    // A view of units owned by someone else (the script runtime's string objects).
    UTF16String(const UTF16* units, int count)
        : text(count > 0 ? const_cast<UTF16*>(units) : nullptr), length(count > 0 ? count : 0), owns(false) {}
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    static UTF16String FromUTF8(const std::string& utf8);

    UTF16* text;
    int length;
    bool owns;
};
