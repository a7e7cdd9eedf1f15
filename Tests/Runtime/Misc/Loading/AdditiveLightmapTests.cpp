// An additively loaded level's lightmaps follow the current ones, and its lightmapped
// renderers are moved past the current lightmaps.
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"

#include <gtest/gtest.h>

namespace
{
TEST(AdditiveLightmaps, TheLoadedRenderersMovePastTheCurrentLightmapsWhichGainTheLoadedOnes)
{
    Object::ClearClassRegistry();
    RegisterAllClasses();
    Object::InitializeClasses();
    LightmapSettings* current = static_cast<LightmapSettings*>(Object::CreateByClassID(ClassID(LightmapSettings)));
    LightmapSettings* loaded = static_cast<LightmapSettings*>(Object::CreateByClassID(ClassID(LightmapSettings)));
    current->SetLightmaps(LightmapSettings::LightmapArray(2));
    loaded->SetLightmaps(LightmapSettings::LightmapArray(3));

    const int indices[] = {0, 2, -1, 254};
    const int shifted[] = {2, 4, -1, 254};  // no lightmap and 254 are not real lightmaps
    std::vector<Renderer*> renderers;
    std::vector<int> levelObjects = {loaded->GetInstanceID()};
    for (int index : indices)
    {
        Renderer* renderer = static_cast<Renderer*>(Object::CreateByClassID(ClassID(MeshRenderer)));
        renderer->SetLightmapIndex(index);
        renderers.push_back(renderer);
        levelObjects.push_back(renderer->GetInstanceID());
    }

    AppendLevelLightmaps(*current, *loaded, levelObjects);
    EXPECT_EQ(current->GetLightmaps().size(), 5u);
    EXPECT_EQ(current->GetTextureIDs().size(), 5u);
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        EXPECT_EQ(renderers[i]->GetLightmapIndex(), shifted[i]) << indices[i];
        DestroySingleObject(renderers[i]);
    }
    DestroySingleObject(current);
    DestroySingleObject(loaded);
}
}
