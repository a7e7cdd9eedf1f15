#pragma once
// What the last successful SetPass of a material left for a script's immediate drawing: the
// shader it set up and the vertex channel assignment of that pass. Main thread only; never
// cleared, so any earlier successful SetPass satisfies later draws.
class VertexChannelBindings;

struct ScriptPassState
{
    int shaderInstanceID = 0;
    const VertexChannelBindings* channels = nullptr;
};

ScriptPassState& GetScriptPassState();
