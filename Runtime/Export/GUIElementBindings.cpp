// Internal calls of the screen elements: GUIElement's hit test and screen rectangle, the GUI
// layer's hit test, and the properties of GUIText and GUITexture. No setter rebuilds
// anything: the next draw uses the new values. A camera argument that is null or not a
// camera means none.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"

#include <string>

namespace
{
// --- GUIElement and GUILayer ---------------------------------------------------------------

bool GUIElement_INTERNAL_CALL_HitTest(StrictObject<GUIElement> self, Vector3f* screenPosition,
                                      LenientObject<Camera> camera)
{
    // Only x and y take part; the z of the script's Vector3 is ignored. The camera may be null and
    // is passed on that way, while self is used without a test because a StrictObject is expected
    // to hold an object.
    return self->HitTest(screenPosition->x, screenPosition->y, camera.native);
}

// Returns the rectangle by value, unlike the pixelInset getter below, which writes to an out
// parameter.
Rectf GUIElement_GetScreenRect(StrictObject<GUIElement> self, LenientObject<Camera> camera)
{
    // A null camera is a valid argument to GetScreenRect and is not replaced by another one here.
    return self->GetScreenRect(camera.native);
}

// Takes no camera, unlike the element's own hit test above: the layer decides by itself which of
// its elements lies under the point.
GUIElement* GUILayer_INTERNAL_CALL_HitTest(StrictObject<GUILayer> self, Vector3f* screenPosition)
{
    // The native pointer that comes back is turned into the managed GUIElement by the binding
    // layer, so nothing is converted here.
    return self->HitTest(screenPosition->x, screenPosition->y);
}

// --- GUIText ---------------------------------------------------------------------------------

std::string GUIText_get_text(StrictObject<GUIText> self) { return self->GetText(); }
// The string arrives as a native copy made for this call, so nothing of the managed string has to
// stay alive after it.
void GUIText_set_text(StrictObject<GUIText> self, std::string text) { self->SetText(text); }

// The struct is copied into the script's variable; changing that variable later moves nothing
// until the setter is called.
void GUIText_Internal_GetPixelOffset(StrictObject<GUIText> self, Vector2f* offset) { *offset = self->GetPixelOffset(); }
// The doubled prefix follows the managed method's name, which the table entry below has to match.
void GUIText_INTERNAL_CALL_Internal_SetPixelOffset(StrictObject<GUIText> self, Vector2f* offset)
{
    self->SetPixelOffset(*offset);
}

// Gives the font set on the text itself; the material getter below instead asks which font and
// material the text is drawn with.
Font* GUIText_get_font(StrictObject<GUIText> self) { return self->GetFont(); }
// Null is a valid value here and takes the text's own font away.
void GUIText_set_font(StrictObject<GUIText> self, LenientObject<Font> font) { self->SetFont(font.native); }
// The material the text is drawn with: its own, else a copy of its font's that becomes its own,
// so that a script changing its colour changes this text only; null when there is none.
Material* GUIText_get_material(StrictObject<GUIText> self)
{
    // Once the text has its own material, each read returns that same one, so a script may read
    // the property again and again without making more copies.
    if (Material* own = self->GetMaterial())
        return own;
    // Both start as null so that the test below has a defined value to look at whatever the call
    // fills in.
    Font* font = nullptr;
    Material* drawnWith = nullptr;
    // The font comes along because the call reports the pair; only the material is used here.
    self->GetFontAndMaterial(font, drawnWith);
    // With nothing to copy, the text is left without a material of its own and a later read tries
    // again.
    if (drawnWith == nullptr)
        return nullptr;
    // The copy is made for this text, whose instance ID goes with the request. Handing out
    // drawnWith itself would let a colour change reach every text that uses the same font.
    Material* copy = Material::GetInstantiatedMaterial(drawnWith, self->GetInstanceID());
    // Storing the copy is what makes the script's changes show on screen, and what sends the next
    // read out through the first return. Without it each read would come down here again, and the
    // text would not draw with the material the script holds.
    self->SetMaterial(copy);
    return copy;
}

// Null takes the text's own material away; the next read of the property then makes a fresh copy
// of the font's.
void GUIText_set_material(StrictObject<GUIText> self, LenientObject<Material> material)
{
    // The script's material is set as it is, with no copy, so texts given the same material share
    // later changes to it.
    self->SetMaterial(material.native);
}

// The managed side declares TextAlignment; here the enum is a plain int both ways.
int GUIText_get_alignment(StrictObject<GUIText> self) { return self->GetAlignment(); }
// No range check is made at this level, so a number cast to the enum in a script is passed on as
// it is.
void GUIText_set_alignment(StrictObject<GUIText> self, int value) { self->SetAlignment(value); }
// An int stands for the managed TextAnchor, in the same way as the alignment above.
int GUIText_get_anchor(StrictObject<GUIText> self) { return self->GetAnchor(); }
void GUIText_set_anchor(StrictObject<GUIText> self, int value) { self->SetAnchor(value); }
// A float, as is the tab size, while the font size below is a whole number.
float GUIText_get_lineSpacing(StrictObject<GUIText> self) { return self->GetLineSpacing(); }
void GUIText_set_lineSpacing(StrictObject<GUIText> self, float value) { self->SetLineSpacing(value); }
float GUIText_get_tabSize(StrictObject<GUIText> self) { return self->GetTabSize(); }
void GUIText_set_tabSize(StrictObject<GUIText> self, float value) { self->SetTabSize(value); }
int GUIText_get_fontSize(StrictObject<GUIText> self) { return self->GetFontSize(); }
// Handed on unchecked, zero and negative values included.
void GUIText_set_fontSize(StrictObject<GUIText> self, int value) { self->SetFontSize(value); }
// The managed FontStyle, again as an int.
int GUIText_get_fontStyle(StrictObject<GUIText> self) { return self->GetFontStyle(); }
void GUIText_set_fontStyle(StrictObject<GUIText> self, int value) { self->SetFontStyle(value); }

// --- GUITexture ------------------------------------------------------------------------------

void GUITexture_INTERNAL_get_color(StrictObject<GUITexture> self, ColorRGBA* color) { *color = self->GetColor(); }
// The value is copied out of the script's storage, so the pointer isn't needed after the call.
void GUITexture_INTERNAL_set_color(StrictObject<GUITexture> self, ColorRGBA* color) { self->SetColor(*color); }
Texture* GUITexture_get_texture(StrictObject<GUITexture> self) { return self->GetTexture(); }
// Any kind of Texture is taken, and null leaves the element without one.
void GUITexture_set_texture(StrictObject<GUITexture> self, LenientObject<Texture> texture)
{
    self->SetTexture(texture.native);
}
// The rectangle passes through pointers both ways, which is why this property has INTERNAL_
// entries in the table and not plain get_ and set_ ones.
void GUITexture_INTERNAL_get_pixelInset(StrictObject<GUITexture> self, Rectf* inset) { *inset = self->GetPixelInset(); }
void GUITexture_INTERNAL_set_pixelInset(StrictObject<GUITexture> self, Rectf* inset) { self->SetPixelInset(*inset); }

// Makes the two entries of one property: GUITEXT_PROPERTY(fontSize, "int") gives "get_fontSize"
// with GUIText_get_fontSize and "set_fontSize" with GUIText_set_fontSize. Both functions must
// exist under exactly those names or the table won't compile. Both entries carry the same
// declaration, since a managed property is declared once for its two accessors. The macro ends
// without a comma, so each use has to add one.
#define GUITEXT_PROPERTY(name, Type)                                                                      \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " Type " " #name, GUIText_get_##name),                \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " Type " " #name, GUIText_set_##name)

// An entry belongs to the nearest TOLVU_BINDING_TYPE above it, so the order matters:
// INTERNAL_CALL_HitTest appears twice, once for GUIElement and once for GUILayer, and only its
// place tells them apart. Vector2, Color and Rect properties are written out by hand because their
// accessors take pointers, which the macro's declaration doesn't fit.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.GUIElement", "public partial class GUIElement"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_HitTest",
                        "private static extern bool INTERNAL_CALL_HitTest(GUIElement self, ref Vector3 screenPosition, "
                        "Camera camera)",
                        GUIElement_INTERNAL_CALL_HitTest),
    TOLVU_INTERNAL_CALL("GetScreenRect", "public extern Rect GetScreenRect(Camera camera)", GUIElement_GetScreenRect),

    TOLVU_BINDING_TYPE("TolvuEngine.GUILayer", "public sealed partial class GUILayer"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_HitTest",
                        "private static extern GUIElement INTERNAL_CALL_HitTest(GUILayer self, ref Vector3 screenPosition)",
                        GUILayer_INTERNAL_CALL_HitTest),

    TOLVU_BINDING_TYPE("TolvuEngine.GUIText", "public partial class GUIText"),
    GUITEXT_PROPERTY(text, "string"),
    TOLVU_INTERNAL_CALL("Internal_GetPixelOffset", "private extern void Internal_GetPixelOffset(out Vector2 output)",
                        GUIText_Internal_GetPixelOffset),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_SetPixelOffset",
                        "private static extern void INTERNAL_CALL_Internal_SetPixelOffset(GUIText self, ref Vector2 p)",
                        GUIText_INTERNAL_CALL_Internal_SetPixelOffset),
    GUITEXT_PROPERTY(font, "Font"),
    GUITEXT_PROPERTY(material, "Material"),
    GUITEXT_PROPERTY(alignment, "TextAlignment"),
    GUITEXT_PROPERTY(anchor, "TextAnchor"),
    GUITEXT_PROPERTY(lineSpacing, "float"),
    GUITEXT_PROPERTY(tabSize, "float"),
    GUITEXT_PROPERTY(fontSize, "int"),
    GUITEXT_PROPERTY(fontStyle, "FontStyle"),

    TOLVU_BINDING_TYPE("TolvuEngine.GUITexture", "public partial class GUITexture"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_color", "private extern void INTERNAL_get_color(out Color value)",
                        GUITexture_INTERNAL_get_color),
    TOLVU_INTERNAL_CALL("INTERNAL_set_color", "private extern void INTERNAL_set_color(ref Color value)",
                        GUITexture_INTERNAL_set_color),
    TOLVU_INTERNAL_CALL("get_texture", "public extern Texture texture", GUITexture_get_texture),
    TOLVU_INTERNAL_CALL("set_texture", "public extern Texture texture", GUITexture_set_texture),
    TOLVU_INTERNAL_CALL("INTERNAL_get_pixelInset", "private extern void INTERNAL_get_pixelInset(out Rect value)",
                        GUITexture_INTERNAL_get_pixelInset),
    TOLVU_INTERNAL_CALL("INTERNAL_set_pixelInset", "private extern void INTERNAL_set_pixelInset(ref Rect value)",
                        GUITexture_INTERNAL_set_pixelInset),
};
}

// One table serves four managed types, though it is registered under the name of the first.
TOLVU_BINDING_TABLE(GUIElement, kEntries)
