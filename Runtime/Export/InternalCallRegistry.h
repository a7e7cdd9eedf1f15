#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

// Internal calls: managed methods of the scripting API whose bodies are native.
//
// Each binding file holds one table: a type row names a managed type and gives the C#
// header of its generated part; the call rows after it give the registered method name,
// the C# member declaration and the native body. From these tables the runtime start-up
// registers every body (RegisterAllInternalCalls) and the managed build generates the C#
// extern declarations (WriteManagedBindings), so the two sides come from one source.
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
    const void* function;    // call row: the native body
};

#define TOLVU_BINDING_TYPE(fullName, header) InternalCallEntry{fullName, header, nullptr, nullptr}
#define TOLVU_INTERNAL_CALL(method, declaration, function) \
    InternalCallEntry{nullptr, declaration, method, reinterpret_cast<const void*>(&(function))}

struct BindingTable
{
    const char* file;
    const InternalCallEntry* entries;
    size_t count;
};

struct InternalCallName
{
    std::string name; // "TolvuEngine.Object::GetInstanceID"
    const void* function;
    const char* file;
};

// Every binding file's table, in registration order.
const std::vector<const BindingTable*>& GetAllBindingTables();

// The registered names and bodies of the given tables, in table order.
std::vector<InternalCallName> ListInternalCalls(const std::vector<const BindingTable*>& tables);

// Registers one binding file's calls with the runtime (the file's registration function).
void RegisterBindingTable(const BindingTable& table);
// Registers every internal call; run once by the runtime start-up before any managed code.
void RegisterAllInternalCalls();

// Writes the generated C# part of every type of the tables. False (with a message in
// error) when a table is malformed: a call row before any type row, a nested type, or an
// accessor whose property name does not match its declaration.
bool WriteManagedBindings(std::ostream& out, const std::vector<const BindingTable*>& tables, std::string& error);
