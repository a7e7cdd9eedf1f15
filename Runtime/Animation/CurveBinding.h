#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

#include <string>

class Transform;
class Renderer;

// The kinds of target a bound curve writes.
enum BoundCurveKind
{
    kUnbound = 0,
    kBindFloat = 1,
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,
    kBindFloatToBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialColor = 7,
    kBindMaterialUVRotation = 8,
    kBindMaterialUVScaleOffset = 9
};

// A bound curve's type word: bits 0-3 the kind, 4-23 the shader property ID, 28-31 the
// component.
inline UInt32 MakeBoundCurveType(int kind, int propertyID, int component)
{
    return (UInt32(kind) & 0xFu) | ((UInt32(propertyID) & 0xFFFFFu) << 4) | ((UInt32(component) & 0xFu) << 28);
}
inline int BoundCurveKindOf(UInt32 type)
{
    return int(type & 0xFu);
}
inline int BoundCurvePropertyOf(UInt32 type)
{
    return int((type >> 4) & 0xFFFFFu);
}
inline int BoundCurveComponentOf(UInt32 type)
{
    return int(type >> 28);
}

// The ELF hash of the bytes taken as signed chars.
UInt32 HashCurveString(const std::string& text);
// The identity hash of an animated property: path, attribute and class; never 0 or 1.
int HashCurveID(const std::string& path, const std::string& attribute, int classID);

// A material attribute: "[N]." prefix (material N, else 0), the property name and an
// optional suffix after a dot. False when it names no material target.
struct MaterialAttribute
{
    int materialIndex = 0;
    std::string property;
    int kind = kUnbound;
    int component = 0;
};
bool ParseMaterialAttribute(const std::string& attribute, MaterialAttribute& out);

// Where one animated property writes: the value's address (or, for material kinds, the
// material index), its type word, and the component it belongs to.
struct BoundTarget
{
    void* target = nullptr;
    UInt32 type = 0;
    Object* targetObject = nullptr;
    int materialIndex = 0;
    // For a script field, the managed instance it lies in: a behaviour whose instance was made
    // anew since the binding is not written through the old address.
    const void* instance = nullptr;
};

// Binds an attribute of a component (for class 21, the renderer holding the materials):
// Transform channels, material properties, and float or bool fields found through the
// component's type tree (for a script behaviour, fields of its managed instance too). False,
// silently, when the attribute names nothing writable.
bool BindAttribute(int classID, Object& component, const std::string& attribute, BoundTarget& out);

class TypeTreeNode;
// Binds a script field's node of a behaviour's type tree to the field's address, which must lie
// inside the fields of the managed instance (instanceSize bytes from instance, the object
// header first). False for any other address or a field that is not a float or a bool.
bool BindScriptFieldNode(Object& behaviour, const void* instance, size_t instanceSize, const TypeTreeNode& node,
                         BoundTarget& out);

class GameObject;
// The component of a game object a clip curve of the class (and script, for class 114)
// animates: for class 21 the renderer holding the materials.
Object* FindCurveTargetComponent(GameObject& gameObject, int classID, int scriptID);

class AnimationClip;
// Writes the clip, evaluated at the time mapped by the wrap mode, into the game object and
// the hierarchy below it once: each curve of two keys or more is bound anew and written, and
// each object written is woken (mode 0). Curves that bind nothing are skipped silently.
void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);

// Writes one value through a bound target (kinds 1 to 9); a material index past the
// renderer's materials writes nothing.
void WriteBoundFloat(const BoundTarget& target, float value);
