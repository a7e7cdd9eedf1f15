#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

#include <string>

// A piece of imported text with the path it came from; the base of the script, shader
// and program-text assets, which keep their source in it.
class TextAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(TextAsset)
public:
    TextAsset(BaseAllocator* allocator, ObjectCreationMode mode);

    // Nothing of its own; the derived classes call it.
    void Awake(int awakeMode) override {}

    // Stores the text. Unless keepAllBytes, text that is not valid UTF-8 (which scripts
    // could not turn into a string) keeps only its bytes up to 126.
    virtual bool SetScript(const std::string& text, bool keepAllBytes);
    virtual bool SetScriptText(const std::string& text) { return SetScript(text, false); }
    // The class the text defines; empty for a plain text asset.
    virtual const std::string& GetScriptClassName() const;

    // Stores the text unchanged.
    void AssignScript(const std::string& text) { m_Script = text; }

    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& pathName) { m_PathName = pathName; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    std::string m_Script;
    std::string m_PathName;
};

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kHideInEditorMask);
    transfer.Transfer(m_PathName, "m_PathName", kHideInEditorMask);
}

// Whether the bytes are complete, well-formed UTF-8.
bool IsValidUTF8(const std::string& text);
