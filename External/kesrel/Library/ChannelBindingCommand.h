#pragma once
#include "Runtime/Camera/VertexChannelBindings.h"

class ShaderErrors;

namespace Kesrel
{
// Whether a "BindChannels" entry may feed the source to the target: any source into a generic
// attribute, otherwise only the channel's own kind of input.
bool IsValidChannelBinding(int source, int target);

// Collects the entries of one "BindChannels" block and merges them into a pass's bindings.
class ChannelBindingCommand
{
public:
    // Binds a valid pair; an invalid one adds "Invalid channel binding (<source> to <target>)"
    // to the errors (line 0) and binds nothing.
    void Add(const char* sourceName, int target, ShaderErrors* errors);
    // Binds into `bindings` every target this block bound to a known source; other targets
    // keep what `bindings` had.
    void MergeInto(VertexChannelBindings& bindings) const;

    const VertexChannelBindings& GetBindings() const { return m_Bindings; }

private:
    VertexChannelBindings m_Bindings;
};
}
