#pragma once
#include <cstddef>
#include <string>

class Shader;
struct TransformInfo;

// Draws the visible list with another shader in place of each material's own: per material
// slot the replacement sub-shader whose tag (by name) has the value the material's shader
// has in its first sub-shader, or the first sub-shader with an empty tag; slots with no
// match are skipped. Lower sub-shader first, nearer first within one; every pass of the
// sub-shader with the material's properties. No queues, lights, lightmaps, batching, skybox
// or queue callbacks. The render manager's current camera gives the view.
void RenderWithReplacementShader(TransformInfo* const* visible, size_t visibleCount, Shader& shader,
                                 const std::string& tag);
