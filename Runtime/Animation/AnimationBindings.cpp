/*
 * Turns the curves of several clips into one flat table of bound properties and samples the states
 * through it. Rebuild gathers the distinct property ids, binds them under the root to raw write
 * targets, finds the topmost animated transforms, then gives each state a curve array indexed by
 * slot. Sample relies on those indexes and raw pointers, so a rebuild has to come first whenever
 * clips, hierarchy or script instances have changed. Slot numbers hold just until the next
 * rebuild.
 */
#include "Runtime/Animation/AnimationBindings.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <set>

namespace
{
const char* const kRotationAttribute = "m_LocalRotation";
const char* const kPositionAttribute = "m_LocalPosition";
const char* const kScaleAttribute = "m_LocalScale";

// Zero means not yet computed. The reference reaches into the clip's own curve, so the hash is
// worked out once and later rebuilds reuse it; a hash that really comes out as zero is merely
// computed again.
int CachedHash(int& hash, const std::string& path, const char* attribute, int classID)
{
    if (hash == 0)
        hash = HashCurveID(path, attribute, classID);
    return hash;
}

CurveID TransformCurveID(const std::string& path, const char* attribute, int& hash)
{
    CurveID id;
    id.path = path;
    id.classID = ClassID(Transform);
    id.attribute = attribute;
    id.hash = CachedHash(hash, path, attribute, id.classID);
    return id;
}

CurveID FloatCurveID(FloatCurve& curve)
{
    CurveID id;
    id.path = curve.path;
    id.classID = curve.classID;
    id.attribute = curve.attribute;
    // Two scripts on one object may have a field of the same name; the script id keeps their slots
    // apart. It stays 0 for other classes, so a script reference on such a curve can't split one
    // property into two slots.
    id.scriptID = curve.classID == ClassID(MonoBehaviour) ? curve.script.GetInstanceID() : 0;
    id.hash = CachedHash(curve.hash, curve.path, curve.attribute.c_str(), curve.classID);
    return id;
}

// Calls visit(id, clip curve, key count) for every curve of the clip: rotations, positions,
// scales, then floats.
template<class Visit> void ForEachCurve(AnimationClip& clip, Visit visit)
{
    for (QuaternionCurve& c : clip.GetRotationCurves())
        visit(TransformCurveID(c.path, kRotationAttribute, c.hash), static_cast<const void*>(&c.curve),
              c.curve.GetKeyCount());
    for (Vector3Curve& c : clip.GetPositionCurves())
        visit(TransformCurveID(c.path, kPositionAttribute, c.hash), static_cast<const void*>(&c.curve),
              c.curve.GetKeyCount());
    for (Vector3Curve& c : clip.GetScaleCurves())
        visit(TransformCurveID(c.path, kScaleAttribute, c.hash), static_cast<const void*>(&c.curve),
              c.curve.GetKeyCount());
    for (FloatCurve& c : clip.GetFloatCurves())
        visit(FloatCurveID(c), static_cast<const void*>(&c.curve), c.curve.GetKeyCount());
}

}

// The states keep arrays sized for the old table, which is harmless to Sample because it returns
// at once while there are no bound curves.
void AnimationBindings::Clear()
{
    m_IDs.clear();
    m_Curves.clear();
    m_SlotTransforms.clear();
    m_AffectedTransforms.clear();
    m_ScriptSlots.clear();
    m_ChannelMask = 0;
}

bool AnimationBindings::ScriptInstancesCurrent() const
{
    for (int slot : m_ScriptSlots)
    {
        const BoundCurve& curve = m_Curves[size_t(slot)];
        // Compares the instance captured at binding with the behaviour's present one; a single
        // mismatch is enough, since the stored field pointers belong to the old instance.
        if (curve.targetObject->GetCachedScriptObject() != curve.instance)
            return false;
    }
    return true;
}

int AnimationBindings::SlotOf(const CurveID& id) const
{
    auto found = m_IDs.find(id);
    return found == m_IDs.end() ? -1 : found->second;
}

std::vector<Object*> AnimationBindings::GetTargetObjects() const
{
    std::vector<Object*> objects;
    for (const BoundCurve& curve : m_Curves)
        if (curve.targetObject && std::find(objects.begin(), objects.end(), curve.targetObject) == objects.end())
            objects.push_back(curve.targetObject);
    return objects;
}

void AnimationBindings::Rebuild(Transform* root, AnimationState* const* states, int count)
{
    Clear();
    std::vector<CurveID> order;
    if (root)
    {
        for (int s = 0; s < count; ++s)
        {
            if (!states[s]->GetClip())
                continue;
            ForEachCurve(*states[s]->GetClip(), [&](const CurveID& id, const void*, int) {
                // The first clip naming a property fixes its place, and repeats are ignored: clips
                // with {x, y} and {y, z} give the order x, y, z. With a null root nothing is
                // gathered and the table stays empty.
                if (m_IDs.emplace(id, int(order.size())).second)
                    order.push_back(id);
            });
        }
    }

    // Bind every property; one that names nothing is dropped and the others close up.
    std::set<Transform*> marked;
    // The first numbering counted properties that may fail to bind, so the ids are numbered again
    // as slots are kept. If the second of three ids fails, the third moves from 2 to 1.
    m_IDs.clear();
    for (const CurveID& id : order)
    {
        Transform* transform = id.path.empty() ? root : root->Find(id.path.c_str());
        GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
        Object* component = gameObject ? FindCurveTargetComponent(*gameObject, id.classID, id.scriptID) : nullptr;
        BoundTarget target;
        if (!component || !BindAttribute(id.classID, *component, id.attribute, target))
            continue;
        if (id.classID == ClassID(Transform))
        {
            marked.insert(transform);
            if (BeginsWith(id.attribute, kRotationAttribute))
                m_ChannelMask |= kRotationChanged;
            if (BeginsWith(id.attribute, kPositionAttribute))
                m_ChannelMask |= kPositionChanged;
            if (BeginsWith(id.attribute, kScaleAttribute))
                m_ChannelMask |= kScaleChanged;
        }
        BoundCurve curve;
        curve.target = target.target;
        curve.type = target.type;
        curve.targetObject = target.targetObject;
        curve.materialIndex = target.materialIndex;
        curve.instance = target.instance;
        // The table's size before the push is the new slot's index; the push into the curves and
        // the one into the slot transforms must stay paired, or the mixing test below would look
        // at the wrong transform.
        m_IDs.emplace(id, int(m_Curves.size()));
        if (curve.instance)
            m_ScriptSlots.push_back(int(m_Curves.size()));
        m_Curves.push_back(curve);
        m_SlotTransforms.push_back(transform);
    }

    // The topmost animated transforms: their change notices reach the ones below.
    if (root)
    {
        // Walks down from the root with an explicit stack and stops at each animated transform,
        // leaving its descendants unvisited. If A and its child B are both animated, just A is
        // listed.
        std::vector<Transform*> pending(1, root);
        while (!pending.empty())
        {
            Transform* t = pending.back();
            pending.pop_back();
            if (marked.count(t))
            {
                m_AffectedTransforms.push_back(t);
                continue;
            }
            for (int i = t->GetChildrenCount() - 1; i >= 0; --i)
                pending.push_back(&t->GetChild(i));
        }
    }

    // Each state's curve per slot; a curve of fewer than two keys never writes, and a
    // state's transform channels keep to its mixing transforms.
    for (int s = 0; s < count; ++s)
    {
        AnimationState& state = *states[s];
        state.AllocateCurves(int(m_Curves.size()));
        if (!state.GetClip())
            continue;
        ForEachCurve(*state.GetClip(), [&](const CurveID& id, const void* curve, int keys) {
            if (keys < 2)
                return;
            // Properties dropped during binding have no slot, so their curves are skipped here.
            int slot = SlotOf(id);
            if (slot < 0)
                return;
            int kind = BoundCurveKindOf(m_Curves[size_t(slot)].type);
            bool channel = kind == kBindTransformRotation || kind == kBindTransformPosition || kind == kBindTransformScale;
            // The mixing filter applies to position, rotation and scale alone; float curves on an
            // excluded transform's components still reach the state.
            if (channel && !state.ShouldMixTransform(*m_SlotTransforms[size_t(slot)]))
                return;
            state.SetCurve(slot, curve);
        });
        state.ClearDirty(AnimationState::kRebindDirty);
    }
}

void AnimationBindings::Sample(AnimationState* const* states, int count, bool animatePhysics)
{
    if (m_Curves.empty())
        return;
    // The values go straight into the transforms' fields, so the notices follow once all slots are
    // written and listeners see the finished pose.
    BlendStates(states, count, m_Curves.data(), int(m_Curves.size()));
    const int mask = m_ChannelMask | (animatePhysics ? 16 : 0);
    for (Transform* transform : m_AffectedTransforms)
        transform->SendTransformChanged(mask);
}
