#include "Runtime/Mono/MonoInternalCallCheck.h"

#include <set>

namespace
{
std::string ClassName(MonoClass* klass)
{
    if (MonoClass* outer = mono_class_get_nesting_type(klass))
        return ClassName(outer) + "/" + mono_class_get_name(klass);
    std::string nameSpace = mono_class_get_namespace(klass);
    return nameSpace.empty() ? std::string(mono_class_get_name(klass)) : nameSpace + "." + mono_class_get_name(klass);
}
}

std::vector<std::string> ListInternalCallMethods(MonoImage* image)
{
    std::vector<std::string> names;
    int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Row 1 is the module's pseudo type.
    for (int row = 2; row <= rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row));
        if (!klass)
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementation = 0;
            mono_method_get_flags(method, &implementation);
            if (implementation & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL)
                names.push_back(ClassName(klass) + "::" + mono_method_get_name(method));
        }
    }
    return names;
}

InternalCallCheck CheckInternalCalls(const std::vector<MonoImage*>& images,
                                     const std::vector<InternalCallName>& registered)
{
    InternalCallCheck check;
    std::set<std::string> registeredNames;
    for (const InternalCallName& call : registered)
    {
        if (!registeredNames.insert(call.name).second)
            check.duplicates.push_back(call.name);
    }
    std::set<std::string> declared;
    for (MonoImage* image : images)
    {
        if (!image)
            continue;
        for (const std::string& name : ListInternalCallMethods(image))
        {
            // Overloads share one registered name.
            if (!declared.insert(name).second)
                continue;
            if (!registeredNames.count(name))
                check.withoutBody.push_back(name);
        }
    }
    for (const std::string& name : registeredNames)
    {
        if (!declared.count(name))
            check.withoutMethod.push_back(name);
    }
    return check;
}
