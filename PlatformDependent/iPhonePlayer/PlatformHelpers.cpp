/*
 * Holds the small services that the platform layer shares: extension queries, the main window,
 * folder paths, console output, messages to scripts, and set-up and clean-up. Native code adds
 * messages to the one ScriptMessageQueue; ProcessScriptMessages drains it through the installed
 * ScriptMessageDelivery, which finds the target, builds the managed argument and makes the call.
 * The static g_PlatformLoad runs PlatformSetup before main, and that registers PlatformCleanup for
 * exit. The state sits in file-level variables, and the window, delivery and extension string are
 * held as plain pointers that are never freed here.
 */
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Host/HostClock.h"
#include "Host/HostFolders.h"
#include "Host/HostWindow.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

bool IsWorldPlaying()
{
    return true;
}

// ---- Extensions ----

namespace
{
std::atomic<GLExtensionStringSource> g_ExtensionSource{nullptr};
// Caches the source's pointer, not a copy of the text, so the string has to stay valid while it is
// cached.
std::atomic<const char*> g_Extensions{nullptr};
}

bool ExtensionStringHas(const char* extensions, const char* name)
{
    // A name with a space could match across two neighbouring words. An empty name would match at
    // the terminator too, and the search would then step past the end of the string.
    if (!extensions || !name || name[0] == '\0' || strchr(name, ' '))
        return false;
    const size_t length = strlen(name);
    // Tries each occurrence until one stands alone. For "GL_OES_depth" in "GL_OES_depth24
    // GL_OES_depth", the match at 0 is followed by '2' and rejected; the one at 15 has a space
    // before it and the terminator after it, so the answer is true.
    for (const char* at = strstr(extensions, name); at; at = strstr(at + 1, name))
    {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool HasGLExtension(const char* name)
{
    const char* extensions = g_Extensions.load(std::memory_order_acquire);
    if (!extensions)
    {
        // Before a context exists the driver answers nothing; ask again next time.
        if (GLExtensionStringSource source = g_ExtensionSource.load())
            extensions = source();
        if (!extensions)
            return false;
        g_Extensions.store(extensions, std::memory_order_release);
    }
    return ExtensionStringHas(extensions, name);
}

void SetGLExtensionStringSource(GLExtensionStringSource source)
{
    // The source is replaced before the cache is dropped; in the opposite order, a query in
    // between could refill the cache from the old source.
    g_ExtensionSource.store(source);
    g_Extensions.store(nullptr);
}

// ---- Window ----

namespace
{
HostWindow* g_MainWindow = nullptr;
}

void SetMainWindow(HostWindow* window)
{
    g_MainWindow = window;
}

HostWindow* GetMainWindow()
{
    return g_MainWindow;
}

HostView* GetGLView()
{
    if (!g_MainWindow)
        return nullptr;
    for (HostView* view : g_MainWindow->GetSubviews())
        if (view->GetLayerKind() == HostLayerKind::kGLSurface)
            return view;
    return nullptr;
}

// ---- Folders ----

std::string GetDocumentsFolderPath()
{
    return HostDocumentsFolder();
}

std::string GetCachesFolderPath()
{
    return HostCachesFolder();
}

// ---- Console ----

void PlatformPrintf(const char* format, ...)
{
    FILE* stream = GetConsoleStream();
    if (!stream)
        stream = stdout;
    va_list args;
    va_start(args, format);
    vfprintf(stream, format, args);
    va_end(args);
    // Flushed at once, so the line is not left in the buffer if the process ends abruptly.
    fflush(stream);
}

// ---- Script messages ----

ScriptMessageArgument ScriptMessageArgument::Integer(int32_t value)
{
    // The kind decides which field the conversion reads; the others keep their defaults.
    ScriptMessageArgument argument;
    argument.kind = kInteger;
    argument.integer = value;
    return argument;
}

ScriptMessageArgument ScriptMessageArgument::Float(float value)
{
    ScriptMessageArgument argument;
    argument.kind = kFloat;
    argument.real = value;
    return argument;
}

ScriptMessageArgument ScriptMessageArgument::String(std::string value)
{
    ScriptMessageArgument argument;
    argument.kind = kString;
    argument.text = std::move(value);
    return argument;
}

ScriptMessageArgument ScriptMessageArgument::Array(std::vector<ScriptMessageArgument> elements)
{
    ScriptMessageArgument argument;
    argument.kind = kArray;
    argument.elements = std::move(elements);
    return argument;
}

namespace
{
std::atomic<ScriptMessageDelivery*> g_Delivery{nullptr};
}

void SetScriptMessageDelivery(ScriptMessageDelivery* delivery)
{
    g_Delivery.store(delivery);
}

ScriptMessageDelivery* GetScriptMessageDelivery()
{
    return g_Delivery.load();
}

MonoObject* ConvertScriptMessageArgument(const ScriptMessageArgument& argument, ScriptMessageDelivery& delivery,
                                         int depth)
{
    // The outermost value has depth 1 and each array adds one. An integer inside nine nested
    // arrays is at depth 10 and is boxed; inside ten it is at 11 and becomes a null element.
    if (depth > kMaxScriptArgumentDepth)
        return nullptr;
    switch (argument.kind)
    {
    case ScriptMessageArgument::kInteger:
        return delivery.BoxInteger(argument.integer);
    case ScriptMessageArgument::kFloat:
        return delivery.BoxFloat(argument.real);
    case ScriptMessageArgument::kString:
        return delivery.NewString(argument.text);
    case ScriptMessageArgument::kArray:
    {
        MonoObject* array = delivery.NewObjectArray(argument.elements.size());
        if (array)
            for (size_t i = 0; i < argument.elements.size(); ++i)
                delivery.SetArrayElement(array, i,
                                         ConvertScriptMessageArgument(argument.elements[i], delivery, depth + 1));
        return array;
    }
    // kNone and unlisted kinds are passed to the script as a null argument.
    default:
        return nullptr;
    }
}

void ScriptMessageQueue::Add(const std::string& objectName, const std::string& methodName,
                             const ScriptMessageArgument& argument)
{
    MutexAutoLock lock(m_Mutex);
    m_Messages.push_back(ScriptMessage{objectName, methodName, argument});
}

size_t ScriptMessageQueue::Count()
{
    MutexAutoLock lock(m_Mutex);
    return m_Messages.size();
}

void ScriptMessageQueue::Process(ScriptMessageDelivery& delivery)
{
    // Held through all deliveries, so an Add from another thread blocks until the drain ends.
    MutexAutoLock lock(m_Mutex);
    // The lock is recursive: a receiver on this thread that adds a message appends to
    // the emptied list, so it waits for the next drain instead of running in this one.
    m_Delivering.swap(m_Messages);
    for (const ScriptMessage& message : m_Delivering)
    {
        GameObject* target = delivery.FindActiveGameObject(message.objectName);
        // The message is dropped, not queued again, and its argument is never converted.
        if (!target)
        {
            PlatformPrintf("SendMessage: object %s not found!\n", message.objectName.c_str());
            continue;
        }
        MonoObject* argument = ConvertScriptMessageArgument(message.argument, delivery);
        if (!delivery.SendMessage(*target, message.methodName, argument))
            PlatformPrintf("SendMessage: object %s does not have receiver for function %s!\n",
                           message.objectName.c_str(), message.methodName.c_str());
    }
    // Keep both arrays' storage for the next frames.
    m_Delivering.clear();
}

ScriptMessageQueue& GetScriptMessageQueue()
{
    static ScriptMessageQueue* s_Queue = new ScriptMessageQueue();  // lives to exit, never torn down under a caller
    return *s_Queue;
}

void ProcessScriptMessages()
{
    // Loaded once, so the null test and the call use the same delivery.
    if (ScriptMessageDelivery* delivery = GetScriptMessageDelivery())
        GetScriptMessageQueue().Process(*delivery);
}

// ---- Set-up and clean-up ----

namespace
{
// These four have constant initialisers, so they hold their values before any constructor runs,
// including the one of g_PlatformLoad below.
void (*g_CreateGUIClipState)() = nullptr;
void (*g_ReleaseGUIClipState)() = nullptr;
bool g_SetUp = false;
bool g_CleanupRegistered = false;

void CleanupAtExit()
{
    PlatformCleanup();
}

// Program load: the one static initialiser of the platform layer.
struct PlatformLoad
{
    PlatformLoad() { PlatformSetup(); }
} g_PlatformLoad;
}

void SetGUIClipStateLifetime(void (*create)(), void (*release)())
{
    g_CreateGUIClipState = create;
    g_ReleaseGUIClipState = release;
    // Makes the order of static initialisation irrelevant: functions registered before set-up are
    // called by PlatformSetup, later ones here.
    if (g_SetUp && create)
        create();
}

void PlatformSetup()
{
    if (g_SetUp)
        return;
    g_SetUp = true;
    if (g_CreateGUIClipState)
        g_CreateGUIClipState();
    InitScreenManager();
    // Never reset, so a set-up that follows a clean-up does not register the exit handler twice.
    if (!g_CleanupRegistered)
    {
        g_CleanupRegistered = true;
        atexit(&CleanupAtExit);
    }
}

void PlatformCleanup()
{
    // After an explicit clean-up, the call at exit finds nothing to do.
    if (!g_SetUp)
        return;
    g_SetUp = false;
    if (g_ReleaseGUIClipState)
        g_ReleaseGUIClipState();
    ReleaseScreenManager();
    CleanupLogHandlers();
}
