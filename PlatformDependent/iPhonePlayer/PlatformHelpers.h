#pragma once
#include "Runtime/Utilities/TimeSinceStartup.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <string>
#include <vector>

class GameObject;
class HostView;
class HostWindow;
typedef struct _MonoObject MonoObject;

// Always true in the player: play-mode work is never skipped.
bool IsWorldPlaying();

// ---- OpenGL ES extensions ----

// True when the driver's extension string holds the name as a whole, space-separated
// word. Names that are empty or hold a space are never extensions.
bool HasGLExtension(const char* name);
// The matching rule alone, over a given extension string (null holds nothing).
bool ExtensionStringHas(const char* extensions, const char* name);
// Where the extension string comes from (the graphics device installs glGetString's
// answer). The string is asked for until the driver gives one, then kept.
typedef const char* (*GLExtensionStringSource)();
void SetGLExtensionStringSource(GLExtensionStringSource source);

// ---- The application window ----

void SetMainWindow(HostWindow* window);
HostWindow* GetMainWindow();
// The first view of the main window drawn by OpenGL ES; null without a window or view.
HostView* GetGLView();

// ---- Folders (never empty; not created here) ----

std::string GetDocumentsFolderPath();
std::string GetCachesFolderPath();

// ---- Messages from native code to scripts ----

struct ScriptMessageArgument
{
    enum Kind : int32_t
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5
    };
    int32_t kind = kNone;
    int32_t integer = 0;
    float real = 0.0f;
    std::string text;
    std::vector<ScriptMessageArgument> elements;

    static ScriptMessageArgument None() { return ScriptMessageArgument(); }
    static ScriptMessageArgument Integer(int32_t value);
    static ScriptMessageArgument Float(float value);
    static ScriptMessageArgument String(std::string value);
    static ScriptMessageArgument Array(std::vector<ScriptMessageArgument> elements);
};

struct ScriptMessage
{
    std::string objectName;
    std::string methodName;
    ScriptMessageArgument argument;
};

// What delivering a message needs of the object model and the script runtime, filled
// by those subsystems: the game-object path lookup, managed values, and sending a
// method to the scripts of a game object.
class ScriptMessageDelivery
{
public:
    virtual ~ScriptMessageDelivery() {}
    // The active game object at the path, or null.
    virtual GameObject* FindActiveGameObject(const std::string& path) = 0;
    virtual MonoObject* BoxInteger(int32_t value) = 0;
    virtual MonoObject* BoxFloat(float value) = 0;
    virtual MonoObject* NewString(const std::string& utf8) = 0;
    // A managed array of System.Object with count null elements.
    virtual MonoObject* NewObjectArray(size_t count) = 0;
    virtual void SetArrayElement(MonoObject* array, size_t index, MonoObject* value) = 0;
    // True when at least one script of the object had the method.
    virtual bool SendMessage(GameObject& target, const std::string& method, MonoObject* argument) = 0;
};
void SetScriptMessageDelivery(ScriptMessageDelivery* delivery);
ScriptMessageDelivery* GetScriptMessageDelivery();

// Arrays nest at most this deep; a deeper level becomes no value.
const int kMaxScriptArgumentDepth = 10;
MonoObject* ConvertScriptMessageArgument(const ScriptMessageArgument& argument, ScriptMessageDelivery& delivery,
                                         int depth = 1);

// A queue that any thread may add to; the main thread drains it once per frame.
class ScriptMessageQueue
{
public:
    void Add(const std::string& objectName, const std::string& methodName,
             const ScriptMessageArgument& argument = ScriptMessageArgument());
    size_t Count();
    // Delivers every waiting message in order of arrival, holding the queue's lock
    // throughout; messages added while delivering wait for the next drain.
    void Process(ScriptMessageDelivery& delivery);

private:
    Mutex m_Mutex;
    std::vector<ScriptMessage> m_Messages;
    std::vector<ScriptMessage> m_Delivering;
};

ScriptMessageQueue& GetScriptMessageQueue();
// Once per frame: drains the queue through the installed delivery. Without one the
// messages wait, as nothing could receive them yet.
void ProcessScriptMessages();

// ---- Console ----

// The platform layer's own lines go straight to standard output (or to the console's
// redirection, when a test has set one), even before the player's console is ready.
void PlatformPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Platform set-up at load and clean-up at exit ----

// The GUI side's clip state lives from program load to exit. Its subsystem hands its
// two lifetime functions here; when set-up has already run, create runs at once.
void SetGUIClipStateLifetime(void (*create)(), void (*release)());

// Run once at program load (before main): the GUI clip state, the screen manager, and
// the registration of PlatformCleanup at exit. Both are safe to call again.
void PlatformSetup();
// Releases the GUI clip state, the screen manager and the log's handler list.
void PlatformCleanup();
