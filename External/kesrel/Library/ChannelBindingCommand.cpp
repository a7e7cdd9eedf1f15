/*
 * Checks each source and target pair before storing it in the block's own bindings, which are
 * later laid over those of a pass.
 */
#include "External/kesrel/Library/ChannelBindingCommand.h"
#include "External/kesrel/Library/ShaderErrors.h"
#include "Runtime/Utilities/StringUtility.h"

namespace Kesrel
{
bool IsValidChannelBinding(int source, int target)
{
    // Decided before the source is looked at, so the switch below never restricts generic
    // attributes.
    if (target >= kTargetAttr0 && target < kTargetAttr0 + 16)
        return true;
    switch (source)
    {
    case kSourcePosition: return target == kTargetVertex;
    case kSourceNormal: return target == kTargetNormal;
    case kSourceColor: return target == kTargetColor;
    case kSourceUV:
    case kSourceUV1:
    // The range test relies on the texture coordinate targets having consecutive values.
    case kSourceTangent: return target >= kTargetTexCoord && target <= kTargetTexCoord0 + 7;
    default: return false;
    }
}

void ChannelBindingCommand::Add(const char* sourceName, int target, ShaderErrors* errors)
{
    const int source = ParseVertexChannelName(sourceName);
    if (!IsValidChannelBinding(source, target))
    {
        if (errors)
            errors->Add(Format("Invalid channel binding (%d to %d)", source, target), 0, false);
        return;
    }
    m_Bindings.Bind(source, target);
}

void ChannelBindingCommand::MergeInto(VertexChannelBindings& bindings) const
{
    // A source of -1 marks an unbound target; skipping it preserves what the pass already had
    // there.
    for (int target = 0; target < kTargetChannelCount; ++target)
        if (m_Bindings.GetSource(target) != -1)
            bindings.Bind(m_Bindings.GetSource(target), target);
}
}
