// Internal calls of Behaviour, MonoBehaviour, ScriptableObject, Debug and TextAsset.
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool Behaviour_get_enabled(StrictObject<Behaviour> self)
{
    return self->GetEnabled();
}

void Behaviour_set_enabled(StrictObject<Behaviour> self, bool value)
{
    self->SetEnabled(value);
}

bool MonoBehaviour_get_useGUILayout(StrictObject<MonoBehaviour> self)
{
    return self->GetUseGUILayout();
}

void MonoBehaviour_set_useGUILayout(StrictObject<MonoBehaviour> self, bool value)
{
    self->SetUseGUILayout(value);
}

// A script's new: the native side warns and gives the object its behaviour.
void ScriptableObject_ctor(LenientObject<MonoBehaviour> self)
{
    CheckScriptableObjectConstructor(self.managed);
}

MonoBehaviour* ScriptableObject_CreateInstance(MonoString* className)
{
    return CreateScriptableObjectFromName(ManagedStringToStdString(className));
}

MonoBehaviour* ScriptableObject_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectFromType(type);
}

// Only checks that the object still exists: there is nothing to mark dirty in a player.
void ScriptableObject_INTERNAL_CALL_SetDirty(StrictObject<MonoBehaviour>)
{
}

// Debug's three severities: 0 log, 1 warning, anything else error. A destroyed context still
// names its instance ID.
void Debug_Internal_Log(int level, MonoString* message, LenientObject<Object> context)
{
    int mode = level == 0 ? 0x4400 : level == 1 ? 0x4200 : 0x4100;
    int instanceID = ManagedWrapperInstanceID(context.managed);
    LogMessage(ManagedStringToStdString(message), 0, __FILE__, __LINE__, mode, instanceID, 0);
}

bool Debug_get_isDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->isDebugBuild;
}

// A player has no debugger to break into and draws no debug lines.
void Debug_Break()
{
}

void Debug_DebugBreak()
{
}

void Debug_INTERNAL_CALL_DrawLine(Vector3f*, Vector3f*, ColorRGBA*)
{
}

MonoString* TextAsset_get_text(StrictObject<TextAsset> self)
{
    return NewManagedStringFromUtf8(self->GetScript().c_str());
}

// Every stored byte, a zero byte included.
MonoArray* TextAsset_get_bytes(StrictObject<TextAsset> self)
{
    const std::string& bytes = self->GetScript();
    return CreateManagedArrayCopy(bytes.data(), int(bytes.size()), mono_get_byte_class());
}

const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Behaviour", "public partial class Behaviour"),
    TOLVU_INTERNAL_CALL("get_enabled", "public extern bool enabled", Behaviour_get_enabled),
    TOLVU_INTERNAL_CALL("set_enabled", "public extern bool enabled", Behaviour_set_enabled),

    TOLVU_BINDING_TYPE("TolvuEngine.MonoBehaviour", "public partial class MonoBehaviour"),
    TOLVU_INTERNAL_CALL("get_useGUILayout", "public extern bool useGUILayout", MonoBehaviour_get_useGUILayout),
    TOLVU_INTERNAL_CALL("set_useGUILayout", "public extern bool useGUILayout", MonoBehaviour_set_useGUILayout),

    TOLVU_BINDING_TYPE("TolvuEngine.ScriptableObject", "public partial class ScriptableObject"),
    TOLVU_INTERNAL_CALL(".ctor", "public extern ScriptableObject()", ScriptableObject_ctor),
    TOLVU_INTERNAL_CALL("CreateInstance", "public static extern ScriptableObject CreateInstance(string className)",
                        ScriptableObject_CreateInstance),
    TOLVU_INTERNAL_CALL("CreateInstanceFromType", "public static extern ScriptableObject CreateInstanceFromType(System.Type type)",
                        ScriptableObject_CreateInstanceFromType),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SetDirty", "private static extern void INTERNAL_CALL_SetDirty(ScriptableObject self)",
                        ScriptableObject_INTERNAL_CALL_SetDirty),

    TOLVU_BINDING_TYPE("TolvuEngine.Debug", "public sealed partial class Debug"),
    TOLVU_INTERNAL_CALL("Internal_Log", "private static extern void Internal_Log(int level, string msg, Object obj)",
                        Debug_Internal_Log),
    TOLVU_INTERNAL_CALL("get_isDebugBuild", "public static extern bool isDebugBuild", Debug_get_isDebugBuild),
    TOLVU_INTERNAL_CALL("Break", "public static extern void Break()", Debug_Break),
    TOLVU_INTERNAL_CALL("DebugBreak", "public static extern void DebugBreak()", Debug_DebugBreak),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_DrawLine",
                        "private static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color)",
                        Debug_INTERNAL_CALL_DrawLine),

    TOLVU_BINDING_TYPE("TolvuEngine.TextAsset", "public partial class TextAsset"),
    TOLVU_INTERNAL_CALL("get_text", "public extern string text", TextAsset_get_text),
    TOLVU_INTERNAL_CALL("get_bytes", "public extern byte[] bytes", TextAsset_get_bytes),
};
}

TOLVU_BINDING_TABLE(Behaviour, kEntries)
