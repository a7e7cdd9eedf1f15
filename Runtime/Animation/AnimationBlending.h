#pragma once
#include "Runtime/Animation/CurveBinding.h"

class AnimationState;

// One animated property of an Animation: where it writes and, on the fast path, which of
// the active states have a curve for it.
struct BoundCurve
{
    void* target = nullptr;
    UInt32 type = 0;
    UInt32 stateMask = 0;
    Object* targetObject = nullptr;
    int materialIndex = 0;
    // A script field's managed instance (CurveBinding.h).
    const void* instance = nullptr;
};

// At most this many states blend through the fast path's masks.
const int kMaxFastPathStates = 32;

// The weights of the states that contribute to one property, states in their sorted order
// (descending layer): higher layers take weight first, each layer's weights divided by their
// sum when it is 1 or more, the rest left to the layers below, and the result renormalised
// to 1 (all 0 when the total is not above 1e-4). Non-contributing states get 0.
void ComputeLayerWeights(AnimationState* const* states, int count, const bool* contributes, float* weights);

// Blends the enabled states of weight above the sampling threshold into the bound curves:
// the normal states per layer, then the additive ones on top of rotations, positions and
// scales. Each state's curve array has one entry per bound curve. `states` are sorted.
void BlendStates(AnimationState* const* states, int count, BoundCurve* curves, int curveCount);
