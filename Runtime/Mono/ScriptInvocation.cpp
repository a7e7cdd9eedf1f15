/*
 * Carries calls from the engine into managed code and turns what goes wrong there into log
 * messages. A call by name finds its method by walking up the class chain, then InvokeScriptMethod
 * checks the argument, takes a nesting guard and invokes. An exception that comes back goes
 * through LogManagedException, which has managed helpers extract and shorten the trace and then
 * picks the file and line to report. The raise functions work the other way, from native code into
 * the calling script. The helper methods come from the script manager, so the code here copes with
 * their absence.
 */
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Utilities/AddressSanitizer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace
{
// The formatted raises print into a buffer of this size on the stack.
const int kRaiseBufferSize = 5120;

// Formats the message first, so that both the wanted exception and its substitute carry the same
// text. A message of more than 5119 bytes is cut there, as the last byte of the buffer holds the
// NUL.
void RaiseFormatted(MonoImage* image, const char* nameSpace, const char* name, const char* format, va_list args)
{
    char buffer[kRaiseBufferSize];
    vsnprintf(buffer, sizeof(buffer), format, args);
    // The runtime aborts on an exception class it cannot find: without it the script gets
    // the class library's InvalidOperationException with the message, and the log says why.
    if (!image || !mono_class_from_name(image, nameSpace, name))
    {
        ErrorString(Format("%s.%s cannot be raised: the scripting API assembly is not loaded. It was raised with: %s",
                           nameSpace, name, buffer));
        RaiseManagedException(
            mono_exception_from_name_msg(mono_get_corlib(), "System", "InvalidOperationException", buffer));
        return;
    }
    RaiseManagedException(mono_exception_from_name_msg(image, nameSpace, name, buffer));
}

void LogInvocationError(const std::string& message, MonoObject* context)
{
    LogMessage(message, 0, __FILE__, __LINE__, kError, ManagedWrapperInstanceID(context), 0);
}

// Null until a script manager exists; the members of the result may be null as well, so callers
// test both.
const CommonManagedClasses* CommonClassesIfAny()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// Relies on the order of the runtime's type codes: boolean, char, the sized integers, float and
// double are contiguous. Native-sized integers and strings lie outside the range.
bool IsPrimitiveTypeCode(int type)
{
    return type >= MONO_TYPE_BOOLEAN && type <= MONO_TYPE_R8;
}

// One step of the file-and-line search: the next "(at " from position, then the next ':'.
bool NextLocation(const char* trace, size_t& position, int& line, std::string& file)
{
    const char* at = strstr(trace + position, "(at ");
    if (!at)
        return false;
    const char* colon = strchr(at + 4, ':');
    if (!colon)
        return false;
    file.assign(at + 4, size_t(colon - (at + 4)));
    line = atoi(colon + 1);
    position = size_t(colon - trace);
    return true;
}
}

void RaiseNullReferenceExceptionFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(mono_get_corlib(), "System", "NullReferenceException", format, args);
    va_end(args);
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(mono_get_corlib(), "System", "IndexOutOfRangeException", format, args);
    va_end(args);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(mono_get_corlib(), "System.Security", "SecurityException", format, args);
    va_end(args);
}

void RaiseTolvuException(const char* format, ...)
{
    // Without a manager the image is null, and RaiseFormatted then raises its substitute
    // exception.
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* image = manager ? manager->GetEngineImage() : nullptr;
    va_list args;
    va_start(args, format);
    RaiseFormatted(image, "TolvuEngine", "TolvuException", format, args);
    va_end(args);
}

// Each thread starts with the highest address as its floor, which no stack frame lies above.
// CheckStackSlow puts the thread's own floor in its place.
constinit thread_local ScriptCallNesting::State ScriptCallNesting::t_State = {0, UINTPTR_MAX};

namespace
{
#if defined(TOLVU_ADDRESS_SANITIZER)
// The sanitizer's frames are several times larger.
const size_t kStackMargin = 2u << 20;
#else
const size_t kStackMargin = 512u << 10;
#endif
}

// Finds the calling thread's stack floor on the first call and tests the frame against it. Later
// calls on the same thread answer false without a new search, whatever the frame.
bool ScriptCallNesting::CheckStackSlow(uintptr_t frame)
{
    static thread_local bool searched = false;
    if (searched)
        return false;
    searched = true;
    // A floor of 0 means no limit. It stays in force when the stack bounds cannot be read or the
    // stack is too small for the margin.
    t_State.stackFloor = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return true;
    void* start = nullptr;
    size_t size = 0;
    const bool found = pthread_attr_getstack(&attributes, &start, &size) == 0 && start != nullptr;
    pthread_attr_destroy(&attributes);
    // The start is the lowest address and the stack grows down towards it. With the 512 KB margin
    // an 8 MB stack leaves 7.5 MB above the floor, while a stack of 1 MB or less gets no floor,
    // since the margin would take half of it or more.
    if (found && size > 2 * kStackMargin)
        t_State.stackFloor = reinterpret_cast<uintptr_t>(start) + kStackMargin;
    return frame > t_State.stackFloor;
}

void ScriptCallNesting::Refuse(MonoMethod* method, int contextInstanceID)
{
    Object* context = FindLoadedObjectByInstanceID(contextInstanceID);
    const char* methodName = method != nullptr ? mono_method_get_name(method) : "a script method";
    // The depth tells the two causes apart: a depth within the limit means that the stack check
    // refused the call.
    const std::string reason = t_State.depth > kMaxScriptCallNesting
                                   ? Format("%d levels", kMaxScriptCallNesting)
                                   : std::string("the end of the native stack");
    LogMessage(Format("Calls into scripts nest too deeply (%s): %s of \"%s\" was not called. Does a script recurse "
                      "through the engine (a message sent from its handler, activation toggled from OnEnable or "
                      "OnDisable)?",
                      reason.c_str(), methodName, context != nullptr ? context->GetName() : ""),
               0, __FILE__, __LINE__, kError, contextInstanceID, 0);
}

// Invokes a method with at most one argument. Null comes back for a void method, a null result, a
// refused call and an exception alike, so a caller cannot tell failure from the return value; the
// log can.
MonoObject* InvokeScriptMethod(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                               MonoObject* context)
{
    if (!method)
    {
        LogInvocationError("Failed to call function because it was null", context);
        return nullptr;
    }
    const char* methodName = mono_method_get_name(method);
    MonoMethodSignature* signature = mono_method_signature(method);
    if (mono_signature_is_instance(signature))
    {
        if (!instance)
        {
            LogInvocationError(Format("Failed to call function %s because the instance was null", methodName), context);
            return nullptr;
        }
        // The object's actual class replaces the one passed in, so callers with an instance may
        // pass a null class.
        klass = mono_object_get_class(instance);
    }
    else
    {
        if (!klass)
        {
            LogInvocationError(Format("Failed to call function %s because the class was null", methodName), context);
            return nullptr;
        }
        instance = nullptr;
    }

    int count = int(mono_signature_get_param_count(signature));
    void* arguments[3] = {nullptr, nullptr, nullptr};
    void** passed = nullptr;
    MonoMethod* target = method;
    MonoObject* targetInstance = instance;
    // An argument for a method that takes none is no error: count is 0, passed stays null and the
    // argument is dropped. Only a missing argument, or more than one parameter, is refused.
    if (count > 1 || (count == 1 && !argument))
    {
        std::string message = Format("Failed to call function %s of class %s\n", methodName, mono_class_get_name(klass));
        if (argument)
            message += Format("Calling function %s with 1 parameter but the function requires %d.", methodName, count);
        else
            message += Format("Calling function %s with no parameters but the function requires %d.", methodName, count);
        LogInvocationError(message, context);
        return nullptr;
    }
    if (count == 1)
    {
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        int type = mono_type_get_type(parameter);
        MonoClass* parameterClass = mono_class_from_mono_type(parameter);
        MonoClass* argumentClass = mono_object_get_class(argument);
        int argumentType = mono_type_get_type(mono_class_get_type(argumentClass));
        bool byValue = false;
        bool matches = false;
        // Primitive codes must be equal, so a boxed int for a float parameter does not match and
        // goes to the binder. Value types, enums among them, need the very same class. Arrays and
        // generic instances match no branch here and take the binder's path too.
        if (IsPrimitiveTypeCode(type))
            matches = byValue = argumentType == type;
        else if (type == MONO_TYPE_VALUETYPE)
            matches = byValue = argumentClass == parameterClass;
        else if (type == MONO_TYPE_CLASS)
            matches = mono_class_is_subclass_of(argumentClass, parameterClass, false) != 0;
        else if (type == MONO_TYPE_STRING)
            matches = argumentType == MONO_TYPE_STRING;
        else if (type == MONO_TYPE_OBJECT)
            matches = true;

        if (matches)
        {
            // The runtime expects a pointer to the raw value for a value type but the object
            // itself for a reference type.
            arguments[0] = byValue ? mono_object_unbox(argument) : static_cast<void*>(argument);
            passed = arguments;
        }
        else
        {
            // The class library's binder converts what the engine cannot.
            const CommonManagedClasses* common = CommonClassesIfAny();
            MonoString* name = NewManagedStringFromUtf8(methodName);
            // Both binder methods take three arguments: the target, the method name and the
            // argument. The target is the instance for an instance method and the System.Type
            // object for a static one.
            if (instance)
            {
                target = common ? common->invokeMember : nullptr;
                arguments[0] = instance;
            }
            else
            {
                target = common ? common->invokeStatic : nullptr;
                arguments[0] = mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
            }
            arguments[1] = name;
            arguments[2] = argument;
            passed = arguments;
            // The binder methods are static, so the instance travels in the argument array
            // instead.
            targetInstance = nullptr;
            if (!target)
            {
                LogInvocationError(Format("Failed to call function %s of class %s\n"
                                          "The argument does not match the parameter, and the scripting API that "
                                          "would convert it is not loaded.",
                                          methodName, mono_class_get_name(klass)),
                                   context);
                return nullptr;
            }
        }
    }

    // The guard must outlive the invoke, so that script calls made from inside the method count as
    // deeper levels. It is taken after the checks above, so calls that fail there do not reach it.
    const ScriptCallNesting nesting(method, ManagedWrapperInstanceID(instance ? instance : context));
    if (nesting.Refused())
        return nullptr;
    MonoObject* exception = nullptr;
    // Given a place for the exception, the runtime stores it there instead of unwinding through
    // the native frames.
    MonoObject* result = mono_runtime_invoke(target, targetInstance, passed, &exception);
    if (exception)
    {
        LogManagedException(reinterpret_cast<MonoException*>(exception), ManagedWrapperInstanceID(instance));
        return nullptr;
    }
    return result;
}

MonoObject* CallMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument, MonoObject* context)
{
    if (!instance)
    {
        LogInvocationError(Format("Failed to call function %s because the instance was null", methodName), context);
        return nullptr;
    }
    // A name that is not found gives a null method, which InvokeScriptMethod reports.
    MonoMethod* method = FindMethodByName(mono_object_get_class(instance), methodName, false);
    return InvokeScriptMethod(nullptr, instance, method, argument, context);
}

// Checks neither the argument count nor the types, and takes no nesting guard. The array must
// already have the form the runtime expects: value types by address, references as object
// pointers.
MonoObject* CallStaticManagedMethod(MonoMethod* method, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception)
    {
        LogManagedException(reinterpret_cast<MonoException*>(exception));
        return nullptr;
    }
    return result;
}

MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments)
{
    MonoMethod* method = FindMethodInEngineNamespaces(className, methodName);
    if (!method)
    {
        LogMessage(Format("Couldn't call method %s because the class %s couldn't be found.", methodName, className), 0,
                   __FILE__, __LINE__, kError, 0, 0);
        return nullptr;
    }
    return CallStaticManagedMethod(method, arguments);
}

// Null means that the constructor ran without an exception, or that the class has no parameterless
// one. The runtime lists only the methods the class itself declares, so a base class's constructor
// is not picked by mistake.
MonoException* InvokeDefaultConstructor(MonoObject* object)
{
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (strcmp(mono_method_get_name(method), ".ctor") != 0)
            continue;
        if (mono_signature_get_param_count(mono_method_signature(method)) != 0)
            continue;
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, object, nullptr, &exception);
        return reinterpret_cast<MonoException*>(exception);
    }
    return nullptr;
}

void InvokeDefaultConstructorLogged(MonoObject* object)
{
    if (MonoException* exception = InvokeDefaultConstructor(object))
        LogManagedException(exception);
}

// The most derived class wins, and within a class the first method listed under the name.
// Parameters are not compared: if Foo(int) is listed before Foo(), the result is Foo(int), which
// InvokeScriptMethod refuses when there is no argument.
MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic)
{
    for (MonoClass* c = klass; c; c = mono_class_get_parent(c))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(c, &iterator))
        {
            if (strcmp(mono_method_get_name(method), name) != 0)
                continue;
            bool instance = mono_signature_is_instance(mono_method_signature(method)) != 0;
            if (instance == !isStatic)
                return method;
        }
    }
    return nullptr;
}

// An overload with parameters does not end the search: with Foo(int) in the class and Foo() in its
// base, the base's Foo() is found.
MonoMethod* FindInstanceMethodWithoutParameters(MonoClass* klass, const char* name)
{
    for (MonoClass* c = klass; c; c = mono_class_get_parent(c))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(c, &iterator))
        {
            if (strcmp(mono_method_get_name(method), name) != 0)
                continue;
            MonoMethodSignature* signature = mono_method_signature(method);
            if (mono_signature_is_instance(signature) && mono_signature_get_param_count(signature) == 0)
                return method;
        }
    }
    return nullptr;
}

// Finds explicitly implemented interface methods, whose names carry the interface in front:
// ".Reset" matches "Foo.Reset" by comparing from index 9 - 6 = 3.
MonoMethod* FindMethodBySuffix(MonoClass* klass, const char* suffix)
{
    size_t suffixLength = strlen(suffix);
    for (MonoClass* c = klass; c; c = mono_class_get_parent(c))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(c, &iterator))
        {
            const char* name = mono_method_get_name(method);
            size_t length = strlen(name);
            // The length test comes first because the lengths are unsigned, and the subtraction
            // would wrap for a name shorter than the suffix.
            if (length < suffixLength || strcmp(name + length - suffixLength, suffix) != 0)
                continue;
            if (mono_signature_is_instance(mono_method_signature(method)))
                return method;
        }
    }
    return nullptr;
}

void LogManagedException(MonoException* exception, int objectInstanceID, const char* prefix)
{
    MonoString* managedMessage = nullptr;
    MonoString* managedTrace = nullptr;
    const CommonManagedClasses* common = CommonClassesIfAny();
    if (common && common->extractStringFromExceptionInternal)
    {
        // The two strings are passed by address, and the managed method writes its results into
        // the locals.
        void* arguments[] = {exception, &managedMessage, &managedTrace};
        MonoObject* formattingException = nullptr;
        mono_runtime_invoke(common->extractStringFromExceptionInternal, nullptr, arguments, &formattingException);
        if (formattingException)
        {
            // Not recursed into: the first exception stays unlogged.
            MonoClass* klass = mono_object_get_class(formattingException);
            LogMessage(std::string("Couldn't extract exception string from exception (another exception of class '") +
                           mono_class_get_name(klass) + "' was thrown while processing the stack trace)",
                       0, __FILE__, __LINE__, kError, 0, 0);
            return;
        }
    }

    // These copies belong to this function and are freed at its end, after the log has read the
    // raw trace. Without the extracting method both are null, and the exception is still logged,
    // with only the prefix as text.
    char* message = managedMessage ? mono_string_to_utf8(managedMessage) : nullptr;
    char* rawTrace = managedTrace ? mono_string_to_utf8(managedTrace) : nullptr;
    std::string text = message ? message : "";
    if (prefix && *prefix)
        text = prefix + text;

    std::string file;
    int line = -1;
    std::string processed;
    if (rawTrace && *rawTrace)
    {
        PostprocessStackTrace(rawTrace, processed);
        // The location is read from the processed trace, not the raw one. If processing gave
        // nothing, the line is -1 and the file is empty.
        ExtractFileAndLine(processed.c_str(), line, file);
    }
    // The log callbacks get the compact trace, the console the raw one.
    EmitLogMessage(text.c_str(), processed.c_str(), rawTrace, 0, file.c_str(), line, kManagedException,
                   objectInstanceID, 0);
    mono_free(message);
    mono_free(rawTrace);
}

// Leaves trace as it was when the managed helper is absent or throws.
void PostprocessStackTrace(const char* rawTrace, std::string& trace)
{
    const CommonManagedClasses* common = CommonClassesIfAny();
    if (!common || !common->postprocessStacktrace)
        return;
    MonoBoolean strip = 1;
    void* arguments[] = {NewManagedStringFromUtf8(rawTrace), &strip};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(common->postprocessStacktrace, nullptr, arguments, &exception);
    if (exception)
    {
        // Not logged through LogManagedException, which calls this function and could recurse
        // without end.
        ConsolePrintf("Failed to postprocess stacktrace\n");
        return;
    }
    trace = ManagedStringToStdString(reinterpret_cast<MonoString*>(result));
}

// Prefers a location inside the project. With the current directory /home/p, a trace of "(at
// /lib/x.cs:10)" followed by "(at Assets/A.cs:12)" gives Assets/A.cs and 12. If no later path is
// relative, the first location stands.
void ExtractFileAndLine(const char* trace, int& line, std::string& file)
{
    size_t position = 0;
    std::string first;
    int firstLine = -1;
    if (!trace || !NextLocation(trace, position, firstLine, first))
    {
        line = -1;
        file.clear();
        return;
    }
    line = firstLine;
    file = first;
    const std::string current = GetCurrentDirectory();
    // An empty current directory is ruled out first, since an empty prefix would match every path.
    bool local = (!current.empty() && first.compare(0, current.size(), current) == 0) || !IsAbsolutePath(first);
    if (local)
        return;
    std::string later;
    int laterLine = -1;
    while (NextLocation(trace, position, laterLine, later))
    {
        if (!IsAbsolutePath(later))
        {
            line = laterLine;
            file = later;
            return;
        }
    }
}

void InstallManagedConsoleWriter(MonoManager& manager)
{
    // Each lookup depends on the one before; if any finds nothing, the console output stays as it
    // is.
    MonoImage* image = manager.GetEngineImage();
    MonoClass* writer = image ? mono_class_from_name(image, "TolvuEngine", "TolvuLogWriter") : nullptr;
    MonoMethod* install = writer ? mono_class_get_method_from_name(writer, "InstallAsConsoleOutput", 0) : nullptr;
    if (install)
        CallStaticManagedMethod(install, nullptr);
}
