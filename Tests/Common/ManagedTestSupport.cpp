#include "Common/ManagedTestSupport.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Mono/MonoManager.h"

#include <cstdlib>
#include <filesystem>

bool LoadScriptingAPI(const std::string& managedFolder, const char* tag)
{
    std::string pattern = std::string("/tmp/tolvu-") + tag + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    const std::string folder = pattern;
    std::filesystem::create_directories(folder + "/Managed");
    for (const char* name : {"TolvuEngine.dll", "TolvuEngine.dll.mdb"})
        std::filesystem::copy_file(managedFolder + "/" + name, folder + "/Managed/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    MonoManager* manager = NewObject<MonoManager>();
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    const AssemblyReloadResult result = manager->ReloadAssemblies(manager->GetAvailableAssemblies());
    std::filesystem::current_path(previous);
    return result == kAssembliesLoaded;
}

std::string ManagedText(MonoObject* string)
{
    if (!string)
        return "<null>";
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(string));
    std::string text = utf8 ? utf8 : "";
    mono_free(utf8);
    return text;
}

std::string ExceptionClassName(MonoObject* exception)
{
    if (!exception)
        return "";
    MonoClass* klass = mono_object_get_class(exception);
    return std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
}

std::string ExceptionMessage(MonoObject* exception)
{
    if (!exception)
        return "";
    MonoProperty* property = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoObject* text = mono_property_get_value(property, exception, nullptr, nullptr);
    return text ? ManagedText(text) : std::string();
}
