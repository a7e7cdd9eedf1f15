#pragma once
#include "Runtime/Animation/AnimationBlending.h"

#include <string>
#include <unordered_map>
#include <vector>

class AnimationState;
class Transform;

// The identity of one animated property: transform path, class, attribute and script.
struct CurveID
{
    std::string path;
    int classID = 0;
    std::string attribute;
    int scriptID = 0;
    int hash = 0;

    bool operator==(const CurveID& other) const
    {
        return hash == other.hash && classID == other.classID && scriptID == other.scriptID && path == other.path &&
               attribute == other.attribute;
    }
};

struct CurveIDHash
{
    size_t operator()(const CurveID& id) const { return size_t(UInt32(id.hash)); }
};

// An Animation's table of bound curves, shared by its states: one slot per distinct animated
// property of their clips, each state pointing per slot at its own clip's curve. Rebuilt when
// clips, states or mixing transforms change; sampling then writes through raw targets.
class AnimationBindings
{
public:
    // Binds every property of the states' clips under the root (properties naming no
    // transform, component or field are dropped), and gives each state its curve array.
    void Rebuild(Transform* root, AnimationState* const* states, int count);
    // Empties the table (the states' arrays stay until the next rebuild).
    void Clear();
    bool IsEmpty() const { return m_Curves.empty(); }

    // False when a script behaviour written to has a new managed instance since the binding:
    // its fields moved with it, so the table must be built again before a sample.
    bool ScriptInstancesCurrent() const;
    // Blends the states into the targets, then tells the topmost animated transforms.
    void Sample(AnimationState* const* states, int count, bool animatePhysics);

    const std::vector<BoundCurve>& GetCurves() const { return m_Curves; }
    // The slot of a property, or −1.
    int SlotOf(const CurveID& id) const;
    const std::vector<Transform*>& GetAffectedTransforms() const { return m_AffectedTransforms; }
    // Bit 0 position, bit 1 rotation, bit 3 scale.
    int GetTransformChannelMask() const { return m_ChannelMask; }
    // The components written, for their destroy notifications.
    std::vector<Object*> GetTargetObjects() const;

private:
    std::unordered_map<CurveID, int, CurveIDHash> m_IDs;
    std::vector<BoundCurve> m_Curves;
    // The transform each slot's path names (null for a dropped slot).
    std::vector<Transform*> m_SlotTransforms;
    std::vector<Transform*> m_AffectedTransforms;
    // The slots writing script fields.
    std::vector<int> m_ScriptSlots;
    int m_ChannelMask = 0;
};
