// Internal calls of TextMesh: a getter and a setter per stored field. The component's setters
// rebuild the text only for a changed value; alignment and anchor keep their low 16 bits.
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"

#include <string>

namespace
{
std::string TextMesh_get_text(StrictObject<TextMesh> self) { return self->GetText(); }
void TextMesh_set_text(StrictObject<TextMesh> self, std::string value) { self->SetText(value); }
Font* TextMesh_get_font(StrictObject<TextMesh> self) { return self->GetFont(); }
void TextMesh_set_font(StrictObject<TextMesh> self, MonoObject* value)
{
    // Refers to the font by instance ID, so nothing here checks that the object still exists or is
    // a font. A null argument gives ID 0, the empty reference.
    self->SetFont(PPtr<Font>::FromInstanceID(value != nullptr ? ManagedWrapperInstanceID(value) : 0));
}
int TextMesh_get_fontSize(StrictObject<TextMesh> self) { return self->GetFontSize(); }
void TextMesh_set_fontSize(StrictObject<TextMesh> self, int value) { self->SetFontSize(value); }
int TextMesh_get_fontStyle(StrictObject<TextMesh> self) { return self->GetFontStyle(); }
// Passed on at full width, unlike alignment and anchor below.
void TextMesh_set_fontStyle(StrictObject<TextMesh> self, int value) { self->SetFontStyle(value); }
float TextMesh_get_offsetZ(StrictObject<TextMesh> self) { return self->GetOffsetZ(); }
void TextMesh_set_offsetZ(StrictObject<TextMesh> self, float value) { self->SetOffsetZ(value); }
int TextMesh_get_alignment(StrictObject<TextMesh> self) { return self->GetAlignment(); }
// The cast keeps the low 16 bits as a signed number: 1 stays 1, 65537 also becomes 1, and 40000
// becomes -25536. The getter then reports the narrowed value, not the one the script passed.
void TextMesh_set_alignment(StrictObject<TextMesh> self, int value) { self->SetAlignment(SInt16(value)); }
int TextMesh_get_anchor(StrictObject<TextMesh> self) { return self->GetAnchor(); }
// Narrowed in the same way as alignment, so values outside -32768 to 32767 change.
void TextMesh_set_anchor(StrictObject<TextMesh> self, int value) { self->SetAnchor(SInt16(value)); }
float TextMesh_get_characterSize(StrictObject<TextMesh> self) { return self->GetCharacterSize(); }
void TextMesh_set_characterSize(StrictObject<TextMesh> self, float value) { self->SetCharacterSize(value); }
float TextMesh_get_lineSpacing(StrictObject<TextMesh> self) { return self->GetLineSpacing(); }
void TextMesh_set_lineSpacing(StrictObject<TextMesh> self, float value) { self->SetLineSpacing(value); }
float TextMesh_get_tabSize(StrictObject<TextMesh> self) { return self->GetTabSize(); }
void TextMesh_set_tabSize(StrictObject<TextMesh> self, float value) { self->SetTabSize(value); }

// Makes both entries of one property from its name: tabSize gives get_tabSize and set_tabSize,
// bound to TextMesh_get_tabSize and TextMesh_set_tabSize. The declarations are not static, which
// is why each of those functions takes the component as its first parameter.
#define TEXT_MESH_PROPERTY(name, Type)                                                        \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " Type " " #name, TextMesh_get_##name), \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " Type " " #name, TextMesh_set_##name)

// The heading entry comes first, since the entries after it do not name their class.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.TextMesh", "public sealed partial class TextMesh"),
    TEXT_MESH_PROPERTY(text, "string"),
    TEXT_MESH_PROPERTY(font, "Font"),
    TEXT_MESH_PROPERTY(fontSize, "int"),
    TEXT_MESH_PROPERTY(fontStyle, "FontStyle"),
    TEXT_MESH_PROPERTY(offsetZ, "float"),
    TEXT_MESH_PROPERTY(alignment, "TextAlignment"),
    TEXT_MESH_PROPERTY(anchor, "TextAnchor"),
    TEXT_MESH_PROPERTY(characterSize, "float"),
    TEXT_MESH_PROPERTY(lineSpacing, "float"),
    TEXT_MESH_PROPERTY(tabSize, "float"),
};

#undef TEXT_MESH_PROPERTY
} // namespace

// Has to follow the array it names; kEntries is visible only inside this file.
TOLVU_BINDING_TABLE(TextMesh, kEntries)
