// The graphics scripting tests share one script runtime per process (it cannot be restarted).
#include "GraphicsScriptSupport.h"

#include "../../Runtime/GfxDevice/MesaContext.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

// Entry point of the graphics scripting tests, with helpers shared by their suites: a call into
// the managed probe class, cleanup of created objects by instance ID, and the graphics device
// brought up and taken down on a small Mesa context.
MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    return CallStaticMethod(AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "Probes"), method,
                            argCount, args, exception);
}

void DestroyTestObjects(std::vector<int>& instanceIDs)
{
    // Newest first, so a thing goes before what it was built from. An ID that no longer resolves
    // is skipped.
    for (auto it = instanceIDs.rbegin(); it != instanceIDs.rend(); ++it)
        if (Object* object = PPtr<Object>::FromInstanceID(*it))
        {
            if (object->GetClassID() == ClassID(GameObject))
                DestroyObjectImmediateChecked(object);
            else
                DestroySingleObject(object);
        }
    instanceIDs.clear();
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv, {.managedFolder = TOLVU_MANAGED_DIR, .tag = "graphics", .classInitialisation = true});
}

void StartSuiteDevice(MesaContext*& mesa, GfxDevice*& device)
{
    mesa = new MesaContext(32, 32);
    // An unready context leaves device untouched and mesa allocated, so callers must check before
    // using the device.
    if (!mesa->IsReady())
        return;
    InitGraphicsCaps(GetGraphicsCaps());
    device = new GfxDevice();
    SetGfxDevice(device);
    InitializeRenderBufferManager();
}

void StopSuiteDevice(MesaContext*& mesa, GfxDevice*& device)
{
    // Reverse of the start: buffers go while the device is still set, and the context outlives the
    // device.
    CleanupRenderBufferManager();
    SetGfxDevice(nullptr);
    delete device;
    device = nullptr;
    delete mesa;
    mesa = nullptr;
}
