/*
 * Turns the path, class and attribute of an animation curve into a writable target, and writes
 * sampled values through it. SampleAnimation maps the time once, then hands each curve with at
 * least two keys to SampleProperty, which finds the transform, picks the component with
 * FindCurveTargetComponent, resolves the attribute with BindAttribute and runs the caller's write.
 * A BoundTarget carries the result: a raw address for fields, or a renderer plus material index
 * and packed type word for material properties. Native classes share one lasting cache of type
 * trees, while script behaviours get a fresh tree for each binding.
 */
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

#include <map>
#include <memory>

UInt32 HashCurveString(const std::string& text)
{
    UInt32 h = 0;
    for (char c : text)
    {
        // The cast keeps the sign whatever the platform's plain char is: byte 0xE9 adds -23, not
        // 233. Dropping it would change the hash of non-ASCII names.
        h = (h << 4) + UInt32(SInt32(static_cast<signed char>(c)));
        UInt32 g = h & 0xF0000000u;
        // Folds the top nibble into bits 4-7 and clears it: a top nibble of 0xA is XORed in as
        // 0xA0. The hash therefore stays below 2^28, and the next shift by 4 loses no bits.
        h = h ^ g ^ (g >> 24);
    }
    return h;
}

// Plain XOR of the three parts: an empty path (0), attribute "a" (0x61) and class 4 give 0x65.
// Different properties can share a hash.
int HashCurveID(const std::string& path, const std::string& attribute, int classID)
{
    UInt32 hash = HashCurveString(path) ^ HashCurveString(attribute) ^ UInt32(classID);
    // 0 marks a hash not made yet; the hash set keeps 1 for itself.
    return hash == 0 || hash == 1 ? 2 : int(hash);
}

// Worked example: "[2]._Color.g" gives material 2, property "_Color" and color component 1. When
// this returns false, `out` may already hold an index or a property name, so use it only after
// true.
bool ParseMaterialAttribute(const std::string& attribute, MaterialAttribute& out)
{
    out = MaterialAttribute();
    size_t at = 0;
    if (!attribute.empty() && attribute[0] == '[')
    {
        // "[N]." with a decimal N.
        size_t close = attribute.find(']');
        if (attribute.find('.') == std::string::npos || close == std::string::npos || close < 2 ||
            close + 1 >= attribute.size() || attribute[close + 1] != '.')
            return false;
        int index = 0;
        for (size_t i = 1; i < close; ++i)
        {
            char c = attribute[i];
            // The bound is tested before the multiplication: an index of at most 100000000 grows
            // to at most 1000000009, which still fits an int.
            if (c < '0' || c > '9' || index > 100000000)
                return false;
            index = index * 10 + (c - '0');
        }
        out.materialIndex = index;
        // Skips "]." and may land exactly at the end of the string, as for "[0]."; substr then
        // yields an empty name, which is rejected below.
        at = close + 2;
    }
    size_t dot = attribute.find('.', at);
    out.property = attribute.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    if (out.property.empty())
        return false;
    if (dot == std::string::npos)
    {
        out.kind = kBindMaterialFloat;
        return true;
    }
    if (dot + 1 >= attribute.size())
        return false;
    // Only the first character after the dot selects the kind; the string's last character then
    // tells x from y for scale and offset.
    const char selector = attribute[dot + 1];
    const bool moreAfterSelector = dot + 2 < attribute.size();
    const char last = attribute.back();
    switch (selector)
    {
    case 'a':
    case 'w': out.kind = kBindMaterialColor, out.component = 3; return true;
    case 'b':
    case 'z': out.kind = kBindMaterialColor, out.component = 2; return true;
    case 'g':
    case 'y': out.kind = kBindMaterialColor, out.component = 1; return true;
    case 'r':
        // A lone 'r' is the red component, while a longer word such as "rotation" means texture
        // rotation.
        if (moreAfterSelector)
            out.kind = kBindMaterialUVRotation;
        else
            out.kind = kBindMaterialColor, out.component = 0;
        return true;
    case 'x': out.kind = kBindMaterialColor, out.component = 0; return true;
    // Scale and offset share one component range: scale x and y are 0 and 1, offset x and y are 2
    // and 3. "_MainTex.offset.x" thus gives component 2.
    case 'o': out.kind = kBindMaterialUVScaleOffset, out.component = last == 'x' ? 2 : 3; return true;
    case 's': out.kind = kBindMaterialUVScaleOffset, out.component = last == 'x' ? 0 : 1; return true;
    default: return false;
    }
}

namespace
{
// Type trees by class, made from the first object bound of each; script behaviours'
// differ per script and are made for each binding.
class CurveBindingCache
{
public:
    // One tree serves every object of the class, so users may take only byte offsets from it, not
    // addresses belonging to the object it was made from.
    const TypeTreeNode& TreeOf(Object& object)
    {
        std::unique_ptr<TypeTreeNode>& tree = m_Trees[object.GetClassID()];
        if (!tree)
        {
            tree.reset(new TypeTreeNode());
            GenerateTypeTree(object, tree.get());
        }
        return *tree;
    }

private:
    std::map<int, std::unique_ptr<TypeTreeNode>> m_Trees;
};

CurveBindingCache& GetCurveBindingCache()
{
    // Allocated once and never freed, and entries are never removed, so references returned by
    // TreeOf stay valid.
    static CurveBindingCache* cache = new CurveBindingCache();
    return *cache;
}

// The node an attribute names, its parts split at dots, each part a child's exact name.
const TypeTreeNode* FindAttributeNode(const TypeTreeNode& root, const std::string& attribute)
{
    const TypeTreeNode* node = &root;
    size_t at = 0;
    while (node)
    {
        size_t dot = attribute.find('.', at);
        std::string part = attribute.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        node = node->FindChild(part.c_str());
        // The last part returns whatever FindChild gave, null included; a missing earlier part
        // ends the loop instead.
        if (dot == std::string::npos)
            return node;
        at = dot + 1;
    }
    return nullptr;
}

// A float field binds as kind 1, a bool (or a byte used as one) as kind 5.
bool FieldKind(const TypeTreeNode& node, int& kind, size_t& size)
{
    if (node.m_Type == "float")
        kind = kBindFloat, size = sizeof(float);
    else if (node.m_Type == "bool" || (node.m_Type == "UInt8" && (node.m_MetaFlag & kTreatIntegerValueAsBoolean)))
        kind = kBindFloatToBool, size = 1;
    else
        return false;
    return true;
}

bool BindField(Object& component, const TypeTreeNode& root, const std::string& attribute, BoundTarget& out)
{
    const TypeTreeNode* node = FindAttributeNode(root, attribute);
    int kind;
    size_t size;
    // The order matters: FieldKind fills kind and size only when it returns true, and the offset
    // must be known non-negative before the cast to size_t below.
    if (!node || node->m_ByteOffset < 0 || !FieldKind(*node, kind, size))
        return false;
    // The field must lie inside the object the offsets were taken from.
    const Object::RTTI* rtti = Object::FindRTTIByClassID(component.GetClassID());
    // The end of the field is tested, not just its start: in a 64-byte object a float at offset 60
    // passes and one at 61 fails.
    if (!rtti || size_t(node->m_ByteOffset) + size > size_t(rtti->size))
        return false;
    out.target = reinterpret_cast<char*>(&component) + node->m_ByteOffset;
    out.type = MakeBoundCurveType(kind, 0, 0);
    out.targetObject = &component;
    return true;
}

// A script behaviour's own fields by offset, its script's fields inside its managed instance.
bool BindBehaviourField(MonoBehaviour& behaviour, const std::string& attribute, BoundTarget& out)
{
    TypeTreeNode tree;
    GenerateTypeTree(behaviour, &tree);
    const TypeTreeNode* node = FindAttributeNode(tree, attribute);
    if (!node)
        return false;
    // A non-negative offset marks a field of the native behaviour itself; a negative one sends the
    // node on to the managed instance.
    if (node->m_ByteOffset >= 0)
        return BindField(behaviour, tree, attribute, out);
    MonoObject* instance = behaviour.GetInstance();
    MonoClass* klass = instance ? behaviour.GetClass() : nullptr;
    if (!klass)
        return false;
    // The instance size from Mono counts the object header, which is what BindScriptFieldNode
    // expects.
    return BindScriptFieldNode(behaviour, instance, size_t(mono_class_instance_size(klass)), *node, out);
}
}

bool BindScriptFieldNode(Object& behaviour, const void* instance, size_t instanceSize, const TypeTreeNode& node,
                         BoundTarget& out)
{
    int kind;
    size_t size;
    if (!instance || !node.m_DirectPtr || !FieldKind(node, kind, size))
        return false;
    // The collector does not move objects, so the address stays the field's while the instance
    // lives; it must lie past the object header and end inside the instance.
    const char* begin = static_cast<const char*>(instance);
    const char* address = static_cast<const char*>(node.m_DirectPtr);
    // instanceSize is compared with size first so that the subtraction cannot wrap. With a 16-byte
    // header and a 24-byte instance, a float may start at offsets 16 to 20.
    if (address < begin + sizeof(MonoObject) || instanceSize < size || address > begin + (instanceSize - size))
        return false;
    out.target = node.m_DirectPtr;
    out.type = MakeBoundCurveType(kind, 0, 0);
    out.targetObject = &behaviour;
    // Kept so that WriteBoundFloat can compare it with the behaviour's current instance before
    // using the address.
    out.instance = instance;
    return true;
}

Object* FindCurveTargetComponent(GameObject& gameObject, int classID, int scriptID)
{
    // A material is not a component, so the renderer stands in for it; BindAttribute relies on the
    // same substitution.
    if (classID == ClassID(Material))
        return gameObject.FindComponentOfClass(ClassID(Renderer));
    // The first behaviour with this script wins when several carry it. A script ID of 0 skips this
    // search and takes the lookup by class below.
    if (classID == ClassID(MonoBehaviour) && scriptID != 0)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component && IsDerivedFromClassID(component, ClassID(MonoBehaviour)) &&
                static_cast<MonoBehaviour*>(component)->GetScript().GetInstanceID() == scriptID)
                return component;
        }
        return nullptr;
    }
    return gameObject.FindComponentOfClass(classID);
}

bool BindAttribute(int classID, Object& component, const std::string& attribute, BoundTarget& out)
{
    // Reset first, and filled only once a binding succeeds, so a false return leaves the target
    // unbound.
    out = BoundTarget();
    if (classID == ClassID(Transform))
    {
        int kind = attribute == "m_LocalPosition" ? kBindTransformPosition
                   : attribute == "m_LocalScale"  ? kBindTransformScale
                   : attribute == "m_LocalRotation" ? kBindTransformRotation
                                                    : kUnbound;
        // Only these three names bind a whole vector or quaternion. Other Transform attributes
        // fall through to BindField at the end, which accepts single floats and bools.
        if (kind != kUnbound)
        {
            const TypeTreeNode* node = GetCurveBindingCache().TreeOf(component).FindChild(attribute.c_str());
            if (!node || node->m_ByteOffset < 0)
                return false;
            out.target = reinterpret_cast<char*>(&component) + node->m_ByteOffset;
            out.type = MakeBoundCurveType(kind, 0, 0);
            out.targetObject = &component;
            return true;
        }
    }
    if (classID == ClassID(Material))
    {
        // The materials' holder is the renderer.
        if (!IsDerivedFromClassID(&component, ClassID(Renderer)))
            return false;
        MaterialAttribute parsed;
        if (!ParseMaterialAttribute(attribute, parsed))
            return false;
        // Kind 7 with property ID 5 and component 3 packs to 0x30000057. The address stays null
        // for material kinds, so they must be written through WriteBoundFloat.
        out.type = MakeBoundCurveType(parsed.kind, FastPropertyName::Intern(parsed.property.c_str()), parsed.component);
        out.materialIndex = parsed.materialIndex;
        out.targetObject = &component;
        return true;
    }
    if (classID == ClassID(MonoBehaviour))
    {
        // Type trees of scripts differ per script: made for each binding, never cached.
        if (!IsDerivedFromClassID(&component, ClassID(MonoBehaviour)))
            return false;
        return BindBehaviourField(static_cast<MonoBehaviour&>(component), attribute, out);
    }
    return BindField(component, GetCurveBindingCache().TreeOf(component), attribute, out);
}

void WriteBoundFloat(const BoundTarget& target, float value)
{
    const UInt32 type = target.type;
    switch (BoundCurveKindOf(type))
    {
    // A null instance means a native field, which is written without the check. Otherwise the
    // write is dropped once the behaviour's cached script object is no longer the one bound.
    case kBindFloat:
        if (!target.instance || target.targetObject->GetCachedScriptObject() == target.instance)
            *static_cast<float*>(target.target) = value;
        return;
    case kBindFloatToBool:
        // Values from -0.001 to 0.001 count as false, so 0.0005 stores 0 and -0.5 stores 1.
        // Exactly one byte is written, matching the size FieldKind gave.
        if (!target.instance || target.targetObject->GetCachedScriptObject() == target.instance)
            *static_cast<UInt8*>(target.target) = (value > 0.001f || value < -0.001f) ? 1 : 0;
        return;
    case kBindMaterialFloat:
    case kBindMaterialColor:
    case kBindMaterialUVRotation:
    case kBindMaterialUVScaleOffset:
    {
        // The cast holds because BindAttribute gives material kinds only to a Renderer. The index
        // is checked here, not at binding, against the material count at the time of the write.
        Renderer* renderer = static_cast<Renderer*>(target.targetObject);
        if (!renderer || target.materialIndex < 0 || target.materialIndex >= renderer->GetMaterialCount())
            return;
        Tolvu::Material* material = renderer->GetInstantiatedMaterial(target.materialIndex, false);
        if (!material)
            return;
        const int property = BoundCurvePropertyOf(type);
        const int component = BoundCurveComponentOf(type);
        switch (BoundCurveKindOf(type))
        {
        case kBindMaterialFloat: material->SetFloat(property, value); break;
        case kBindMaterialColor: material->SetColorComponent(property, component, value); break;
        case kBindMaterialUVRotation: material->SetTextureRotation(property, value); break;
        // Only the scale and offset kind reaches this default, since the outer cases admit just
        // the four material kinds.
        default: material->SetTextureMatrixComponent(property, component, value); break;
        }
        return;
    }
    // Whole Transform channels (kinds 2 to 4) end here and write nothing: one float cannot fill
    // them, and SampleAnimation stores them itself.
    default: return;
    }
}

namespace
{
// Binds one curve's property under the root and writes it through write(target), then wakes
// the object written.
template<class Write>
void SampleProperty(Transform& root, const std::string& path, int classID, int scriptID, const std::string& attribute,
                    Write write)
{
    Transform* transform = path.empty() ? &root : root.Find(path.c_str());
    GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
    Object* component = gameObject ? FindCurveTargetComponent(*gameObject, classID, scriptID) : nullptr;
    BoundTarget target;
    if (!component || !BindAttribute(classID, *component, attribute, target))
        return;
    write(target);
    // Materials are told by their setters.
    const int kind = BoundCurveKindOf(target.type);
    // Relies on the four material kinds being contiguous in BoundCurveKind; a new kind placed
    // between them would not be woken.
    if (kind < kBindMaterialFloat || kind > kBindMaterialUVScaleOffset)
        target.targetObject->Awake(kDefaultAwakeFromLoad);
}
}

// Float curves are written last, so one that targets a single channel of a Transform overrides
// what the vector curves stored there.
void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    Transform* root = gameObject.QueryComponent<Transform>();
    if (!root)
        return;
    const float t = WrapTime(time, clip.GetRange(), wrapMode);
    const int transformClass = ClassID(Transform);
    // The cast in the callback is valid because this exact attribute name binds only to the
    // rotation kind. The callback runs inside SampleProperty, so the references it captures are
    // still live.
    for (QuaternionCurve& c : clip.GetRotationCurves())
        if (c.curve.GetKeyCount() >= 2)
            SampleProperty(*root, c.path, transformClass, 0, "m_LocalRotation", [&](const BoundTarget& target) {
                *static_cast<Quaternionf*>(target.target) = NormalizeSafe(c.curve.EvaluateHoldingEnds(t));
            });
    for (auto* curves : {&clip.GetPositionCurves(), &clip.GetScaleCurves()})
    {
        // Both lists hold Vector3 curves, so comparing addresses is what tells positions from
        // scales.
        const char* attribute = curves == &clip.GetPositionCurves() ? "m_LocalPosition" : "m_LocalScale";
        for (Vector3Curve& c : *curves)
            if (c.curve.GetKeyCount() >= 2)
                SampleProperty(*root, c.path, transformClass, 0, attribute, [&](const BoundTarget& target) {
                    *static_cast<Vector3f*>(target.target) = c.curve.EvaluateHoldingEnds(t);
                });
    }
    for (FloatCurve& c : clip.GetFloatCurves())
        if (c.curve.GetKeyCount() >= 2)
        {
            // The script ID tells apart several behaviours on one game object; other classes are
            // found by class alone and pass 0.
            const int scriptID = c.classID == ClassID(MonoBehaviour) ? c.script.GetInstanceID() : 0;
            SampleProperty(*root, c.path, c.classID, scriptID, c.attribute, [&](const BoundTarget& target) {
                WriteBoundFloat(target, c.curve.EvaluateHoldingEnds(t));
            });
        }
}
