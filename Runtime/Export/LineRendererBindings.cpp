// Internal calls of LineRenderer and TrailRenderer. The line's geometry calls leave its bounds
// to the next scene update, which SetVertexCount, SetPosition and useWorldSpace request and
// SetWidth does not; the trail's are plain field accesses read at its next update.
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// The INTERNAL_CALL_ rows are declared static in C# with the renderer as an explicit first
// argument, and that argument arrives here as self. The useWorldSpace accessors are instance
// members and get self from the call.
void LineRenderer_INTERNAL_CALL_SetWidth(StrictObject<LineRenderer> self, float start, float end)
{
    self->SetWidth(start, end);
}
void LineRenderer_INTERNAL_CALL_SetColors(StrictObject<LineRenderer> self, ColorRGBA* start, ColorRGBA* end)
{
    // Both colours come by ref, so the pointers lead to the caller's own variables; they are only
    // read here.
    self->SetColors(*start, *end);
}
// A negative count from a script is an empty line rather than a huge unsigned size.
void LineRenderer_INTERNAL_CALL_SetVertexCount(StrictObject<LineRenderer> self, int count)
{
    if (count < 0)
    {
        // The message has to be built before count is reset, or it would report 0. With -3 the log
        // names -3 and the call goes on with 0; no exception reaches the script.
        ErrorString(Format("LineRenderer.SetVertexCount: the vertex count %d is negative; the line gets none.", count));
        count = 0;
    }
    self->SetVertexCount(count);
}
void LineRenderer_INTERNAL_CALL_SetPosition(StrictObject<LineRenderer> self, int index, Vector3f* position)
{
    // The position is passed by value from the caller's record, so the script's vector is not
    // changed.
    self->SetPosition(index, *position);
}
bool LineRenderer_get_useWorldSpace(StrictObject<LineRenderer> self) { return self->GetUseWorldSpace(); }
void LineRenderer_set_useWorldSpace(StrictObject<LineRenderer> self, bool value) { self->SetUseWorldSpace(value); }

// The trail's four properties are instance accessors of plain types, so one macro can make their
// rows; no record has to cross by reference.
float TrailRenderer_get_time(StrictObject<TrailRenderer> self) { return self->GetTime(); }
void TrailRenderer_set_time(StrictObject<TrailRenderer> self, float value) { self->SetTime(value); }
float TrailRenderer_get_startWidth(StrictObject<TrailRenderer> self) { return self->GetStartWidth(); }
void TrailRenderer_set_startWidth(StrictObject<TrailRenderer> self, float value) { self->SetStartWidth(value); }
float TrailRenderer_get_endWidth(StrictObject<TrailRenderer> self) { return self->GetEndWidth(); }
void TrailRenderer_set_endWidth(StrictObject<TrailRenderer> self, float value) { self->SetEndWidth(value); }
bool TrailRenderer_get_autodestruct(StrictObject<TrailRenderer> self) { return self->GetAutodestruct(); }
void TrailRenderer_set_autodestruct(StrictObject<TrailRenderer> self, bool value) { self->SetAutodestruct(value); }

// Each use yields a get_ and a set_ row with identical declaration text, which merges them into
// one C# property. TRAIL_PROPERTY(time, "float") pairs TrailRenderer_get_time with
// TrailRenderer_set_time.
#define TRAIL_PROPERTY(name, Type)                                                                \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " Type " " #name, TrailRenderer_get_##name), \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " Type " " #name, TrailRenderer_set_##name)

// A call row belongs to the nearest type row above it, so a new trail property must go below the
// TrailRenderer row.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.LineRenderer", "public sealed partial class LineRenderer"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetWidth",
                        "private static extern void INTERNAL_CALL_SetWidth(LineRenderer self, float start, float end)",
                        LineRenderer_INTERNAL_CALL_SetWidth),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetColors",
                        "private static extern void INTERNAL_CALL_SetColors(LineRenderer self, ref Color start, ref "
                        "Color end)",
                        LineRenderer_INTERNAL_CALL_SetColors),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetVertexCount",
                        "private static extern void INTERNAL_CALL_SetVertexCount(LineRenderer self, int count)",
                        LineRenderer_INTERNAL_CALL_SetVertexCount),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetPosition",
                        "private static extern void INTERNAL_CALL_SetPosition(LineRenderer self, int index, ref "
                        "Vector3 position)",
                        LineRenderer_INTERNAL_CALL_SetPosition),
    TOLVU_INTERNAL_CALL("get_useWorldSpace", "public extern bool useWorldSpace", LineRenderer_get_useWorldSpace),
    TOLVU_INTERNAL_CALL("set_useWorldSpace", "public extern bool useWorldSpace", LineRenderer_set_useWorldSpace),

    TOLVU_BINDING_TYPE("TolvuEngine.TrailRenderer", "public sealed partial class TrailRenderer"),
    TRAIL_PROPERTY(time, "float"),
    TRAIL_PROPERTY(startWidth, "float"),
    TRAIL_PROPERTY(endWidth, "float"),
    TRAIL_PROPERTY(autodestruct, "bool"),
};

#undef TRAIL_PROPERTY
} // namespace

// One getter, GetLineRendererBindings(), covers both types: it is named after the file, and the
// type rows inside the table separate the line's calls from the trail's.
TOLVU_BINDING_TABLE(LineRenderer, kEntries)
