/*
 * Brings up enough of the engine and the script runtime in one process for C# loops and native
 * floors to be timed side by side. Two function-local statics drive it: the first request for the
 * Loops class runs the whole set-up, and the first request for the device runs that set-up before
 * making a GL context. Raw calls are only collected while static objects are constructed, then
 * handed to Mono during set-up, before a runner can look up a loop that uses them. A check that
 * fails prints one line and ends the process with status 1.
 */
#include "GraphicsBenchSetup.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include "Common/LinkedClasses.h"
#include "MesaContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
int g_PointerOffset = 0;

// A function-local static, because constructors in other source files add to the list during
// static initialisation, whose order between files is not fixed. The names are kept as bare
// pointers, so they must live until set-up, as string literals do.
std::vector<std::pair<const char*, const void*>>& RawCalls()
{
    static std::vector<std::pair<const char*, const void*>> calls;
    return calls;
}

[[noreturn]] void Fail(const char* what)
{
    fprintf(stderr, "%s\n", what);
    exit(1);
}

MonoClass* SetUp()
{
    if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        Fail("the script runtime did not start");
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    CreateBehaviourManagers();
    GameObject::InitializeMessageIdentifiers();
    Object::CallClassInitCallbacks();
    GameObject::BuildMessageHandlerTable();
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/tolvu-graphicsbench-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/Managed");
    std::filesystem::copy_file(TOLVU_MANAGED_DIR "/TolvuEngine.dll", folder + "/Managed/TolvuEngine.dll");
    std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded)
        Fail("the scripting API did not load");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    // An entry named "RawFieldOfView" is registered as "TolvuGraphicsBench.Loops::RawFieldOfView",
    // which must match the C# namespace, class and method.
    for (const auto& [name, function] : RawCalls())
        mono_dangerous_add_raw_internal_call((std::string("TolvuGraphicsBench.Loops::") + name).c_str(), function);
    MonoAssembly* bench = mono_domain_assembly_open(mono_domain_get(), TOLVU_GRAPHICS_BENCH_ASSEMBLY);
    // Null is passed down the chain, so the one check below covers a missing assembly, image or
    // class.
    MonoImage* image = bench ? mono_assembly_get_image(bench) : nullptr;
    MonoClass* loops = image ? mono_class_from_name(image, "TolvuGraphicsBench", "Loops") : nullptr;
    if (!loops)
        Fail("cannot load " TOLVU_GRAPHICS_BENCH_ASSEMBLY);
    MonoClassField* pointer = mono_class_get_field_from_name(manager->GetEngineClass("Object"), "cachedNativePointer");
    g_PointerOffset = int(mono_field_get_offset(pointer));

    SetScreenManager(new ScreenManagerIPhone());
    RenderManager* renderManager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
    GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = renderManager;
    renderManager->SetWindowRect(Rectf(0, 0, 320, 480));
    GameObject* gameObject = CreateGameObject("Bench Camera", "Transform", "Camera", nullptr);
    gameObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 2, -10));
    // For a reference-type parameter mono_runtime_invoke takes the object pointer itself, not its
    // address.
    void* args[] = {NativeObjectToManaged(gameObject->QueryComponent<Camera>())};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(loops, "Setup", 1), nullptr, args, &exception);
    if (exception || args[0] == nullptr)
        Fail("the set-up failed");
    return loops;
}

// The shape of the thunk for a static method with no parameters and a float result: Mono adds the
// exception pointer as the last argument.
typedef float (*FloatLoop)(MonoException**);
} // namespace

GraphicsBenchRawCall::GraphicsBenchRawCall(const char* name, const void* function)
{
    RawCalls().emplace_back(name, function);
}

// SetUp must not call this, even indirectly, as re-entering the initialiser of a static is
// undefined.
MonoClass* GetGraphicsBenchLoops()
{
    static MonoClass* loops = SetUp();
    return loops;
}

// The offset counts bytes from the start of the object, header included, hence the char pointer:
// with an offset of 16, the pointer is read from byte 16. It is valid only after set-up has filled
// the offset, and the wrapper must not be null.
void* GraphicsBenchNativePointer(MonoObject* wrapper)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + g_PointerOffset);
}

GfxDevice& GraphicsBenchDevice()
{
    static GfxDevice* device = [] {
        GetGraphicsBenchLoops();
        MesaContext* context = new MesaContext(32, 32);
        if (!context->IsReady())
            Fail(("no headless GL context: " + context->Error()).c_str());
        InitGraphicsCaps(GetGraphicsCaps());
        GfxDevice* made = new GfxDevice();
        SetGfxDevice(made);
        InitializeRenderBufferManager();
        return made;
    }();
    return *device;
}

// Lookup and thunk creation happen once here, outside the timed calls. This does not make the
// device, so a loop that draws needs GraphicsBenchDevice called first.
std::function<void()> GraphicsBenchRunner(const char* loop)
{
    MonoMethod* method = mono_class_get_method_from_name(GetGraphicsBenchLoops(), loop, 0);
    if (method == nullptr)
        Fail("a loop is missing");
    FloatLoop run = reinterpret_cast<FloatLoop>(mono_method_get_unmanaged_thunk(method));
    return [run] {
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(run(&exception));
    };
}
