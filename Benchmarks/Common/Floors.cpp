/*
 * Hands out a near-empty implementation whose type stays local to this unit, so callers see the
 * abstract class alone.
 */
#include "Common/Floors.h"

FloorCallee::~FloorCallee() = default;

namespace
{
class EmptyCallee final : public FloorCallee
{
public:
    void Update() override {}
    int Increment(int value) override { return value + 1; }
    Object* Identity(Object* object) override { return object; }
};
}

FloorCallee* NewFloorCallee()
{
    return new EmptyCallee();
}
