#pragma once
class Animation;
class AnimationState;
struct AnimationEvent;

// Delivers one clip event to the script behaviours of the owner's game object, in component
// order: each behaviour whose script has a method of the event's function name is called
// with the parameter its signature asks for (none, an int, a float, a string, an enum, an
// engine object, or the event itself, lent read-only with its state until the call returns).
// Unsupported signatures and exceptions are logged per behaviour and the
// next one still gets the event; an inactive game object gets nothing.
void DeliverAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* owner);
