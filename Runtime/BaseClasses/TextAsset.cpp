/*
 * Stores a text asset's content, dropping bytes from text that fails the UTF-8 check unless the
 * caller wants them all.
 */
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/UTF8.h"

#include <vector>

TextAsset::TextAsset(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

bool TextAsset::SetScript(const std::string& text, bool keepAllBytes)
{
    m_Script = text;
    if (keepAllBytes || IsValidUTF8(text))
        return true;
    // Built apart from m_Script, so the loop reads the caller's text while the stored copy still
    // holds all of it.
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
    {
        if (static_cast<unsigned char>(c) <= 126)
            kept.push_back(c);
    }
    m_Script.swap(kept);
    return true;
}

const std::string& TextAsset::GetScriptClassName() const
{
    // Allocated once and not deleted, so the returned reference stays valid even while other
    // statics are destroyed at exit.
    static const std::string* empty = new std::string();
    return *empty;
}

bool IsValidUTF8(const std::string& text)
{
    if (text.empty())
        return true;
    // One unit per byte is always enough room.
    std::vector<UTF16> units(text.size());
    const UTF8* source = reinterpret_cast<const UTF8*>(text.data());
    UTF16* target = units.data();
    return ConvertUTF8ToUTF16(&source, source + text.size(), &target, target + units.size(), false) == kConversionOK;
}

IMPLEMENT_CLASS(TextAsset)
IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
