#pragma once
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingStructs.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Internal calls: managed methods of the scripting API whose bodies are native.
//
// Each binding file holds one table: a type row names a managed type and gives the C#
// header of its generated part; the call rows after it give the registered method name,
// the C# member declaration and the native body. A call row is made from the body itself,
// so it knows the body's parameter and result types (ScriptingBinding.h) and registers the
// body's wrapper. From these tables the runtime start-up registers every wrapper
// it is started with (RegisterInternalCalls; the engine's are every binding file's,
// GetAllBindingTables) and the managed build generates the C# extern declarations
// (WriteManagedBindings), with a hash of all rows that the assembly loading compares; the
// mono tests check every declaration's parameter and result types against its row.
//
// A binding file is named <Name>Bindings.cpp in Runtime/Export and ends with
// TOLVU_BINDING_TABLE(<Name>, rows): the build lists those files itself, for the engine and
// for the bindings generator, which links them as the engine does.
//
// A call row's declaration is the C# member without its attribute, for example
//   "public extern string get_name()"            -> a method
//   "public static extern int frameCount"         -> for get_frameCount / set_frameCount:
// a declaration without a parameter list on a get_ or set_ name declares that property's
// accessor; the rows of one property are merged into one property declaration.
struct InternalCallEntry
{
    const char* type;        // type row: full managed name, "TolvuEngine.Object"; call row: null
    const char* declaration; // type row: C# header, "public partial class Object"; call row: the member
    const char* method;      // call row: the method name as registered ("GetInstanceID", "get_name")
    const void* function;    // call row: the wrapper of the native body
    const InternalCallSignature* signature; // call row: the body's parameter and result types
    bool raw = false; // call row: TOLVU_RAW_INTERNAL_CALL
};

#define TOLVU_BINDING_TYPE(fullName, header) InternalCallEntry{fullName, header, nullptr, nullptr, nullptr}
#define TOLVU_CALL_ROW(method, declaration, function, raw)                                                   \
    InternalCallEntry{nullptr, declaration, method,                                                          \
                      reinterpret_cast<const void*>(&InternalCallWrapper<&(function)>::Call),                \
                      &InternalCallTraits<decltype(function)>::signature, raw}
#define TOLVU_INTERNAL_CALL(method, declaration, function) TOLVU_CALL_ROW(method, declaration, function, false)
// A row registered raw: the runtime calls the wrapper straight from managed code, without the
// thread-state switch around it that costs more than a short body does. Only for bodies that
// return quickly and never wait (no lock another thread may hold while it waits for the
// collector, no file work, no script callbacks). Raised exceptions are thrown on return as for
// any row.
#define TOLVU_RAW_INTERNAL_CALL(method, declaration, function) TOLVU_CALL_ROW(method, declaration, function, true)
// A raw row that registers a hand-written fast path of the body instead of its wrapper: it
// takes the body's managed arguments, finishes the usual call itself and hands every other
// to InternalCallWrapper<&function>::Call. The signature checked is the body's.
#define TOLVU_RAW_INTERNAL_CALL_WITH_FAST_PATH(method, declaration, function, fastPath)                   \
    InternalCallEntry{nullptr, declaration, method, FastPathOfBody<&(function)>(&(fastPath)),             \
                      &InternalCallTraits<decltype(function)>::signature, true}
// Takes only a fast path with the managed parameters and result of the body's wrapper.
template <auto Function>
const void* FastPathOfBody(decltype(&InternalCallWrapper<Function>::Call) fastPath)
{
    return reinterpret_cast<const void*>(fastPath);
}

struct BindingTable
{
    const char* file;
    const InternalCallEntry* entries;
    size_t count;
};

// Ends a binding file <Name>Bindings.cpp: defines the table getter the build's list calls.
#define TOLVU_BINDING_TABLE(Name, rows)                                                   \
    const BindingTable& Get##Name##Bindings()                                             \
    {                                                                                     \
        static const BindingTable table = {#Name, rows, sizeof(rows) / sizeof((rows)[0])}; \
        return table;                                                                     \
    }

struct InternalCallName
{
    std::string name; // "TolvuEngine.Object::GetInstanceID"
    const void* function;
    const char* file;
    const InternalCallSignature* signature;
    bool raw = false;
};

// The registered names and bodies of the given tables, in table order.
std::vector<InternalCallName> ListInternalCalls(const std::vector<const BindingTable*>& tables);

// Registers one binding file's calls with the runtime (the file's registration function).
void RegisterBindingTable(const BindingTable& table);
// Registers every call of the tables; run once by the runtime start-up, before any managed
// code, with the tables the runtime is started with.
void RegisterInternalCalls(const std::vector<const BindingTable*>& tables);

// A hash of every call row's registered name, declaration and signature, in order.
uint64_t HashInternalCalls(const std::vector<const BindingTable*>& tables);

// Where the generated bindings keep their hash: a constant UInt64 field.
#define TOLVU_BINDINGS_HASH_NAMESPACE "TolvuEngineInternal"
#define TOLVU_BINDINGS_HASH_CLASS "InternalCallBindings"
#define TOLVU_BINDINGS_HASH_FIELD "RowsHash"

// Writes the generated C# part of every type of the tables. False (with a message in
// error) when a table is malformed: a call row before any type row, a nested type, or an
// accessor whose property name does not match its declaration. The hash of the rows is
// written as TolvuEngineInternal.InternalCallBindings.RowsHash.
bool WriteManagedBindings(std::ostream& out, const std::vector<const BindingTable*>& tables, std::string& error);
