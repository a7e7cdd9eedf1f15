/*
 * Turns the binding tables into two matching halves: native functions registered with Mono, and C#
 * source that declares them as extern members. Both halves read the same rows, in which a type row
 * sets the owner of the call rows that follow it. Registration goes through a flat list of full
 * names, while the generator first groups and checks the rows and then prints them. The generated
 * source ends with a hash of the declarations and signatures, which ties a managed assembly to the
 * tables it was built from.
 */
#include "Runtime/Export/InternalCallRegistry.h"

#include "Runtime/Mono/MonoIncludes.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ostream>

// Flattens the tables into one list in row order, joining each method to the latest type row above
// it. A type row TolvuEngine.Time followed by a row get_time yields the name
// TolvuEngine.Time::get_time. Type rows produce no item of their own.
std::vector<InternalCallName> ListInternalCalls(const std::vector<const BindingTable*>& tables)
{
    std::vector<InternalCallName> names;
    for (const BindingTable* table : tables)
    {
        // Reset for each table, so calls at the top of one table can never be attached to the last
        // type of the table before.
        const char* type = nullptr;
        for (size_t i = 0; i < table->count; ++i)
        {
            const InternalCallEntry& entry = table->entries[i];
            if (entry.type)
            {
                type = entry.type;
                continue;
            }
            if (!type)
                continue; // malformed; WriteManagedBindings reports it at build time
            names.push_back(
                {std::string(type) + "::" + entry.method, entry.function, table->file, entry.signature, entry.raw});
        }
    }
    return names;
}

// Wraps the one table in a list so that names are built by the same code as for a full listing.
void RegisterBindingTable(const BindingTable& table)
{
    for (const InternalCallName& call : ListInternalCalls({&table}))
    {
        // A raw call skips the thread state transition that Mono makes for a normal one. That is
        // cheaper, but the function must then not block or run long, as it could hold up a garbage
        // collection.
        if (call.raw)
            mono_dangerous_add_raw_internal_call(call.name.c_str(), call.function);
        else
            mono_add_internal_call(call.name.c_str(), call.function);
    }
}

void RegisterInternalCalls(const std::vector<const BindingTable*>& tables)
{
    for (const BindingTable* table : tables)
        RegisterBindingTable(*table);
}

namespace
{
// A running 64-bit FNV-1a hash: each byte is XORed in and the result multiplied by the prime,
// wrapping modulo 2^64. Since every step depends on the value so far, the order of the Add calls
// is part of the result.
struct Fnv1a
{
    uint64_t value = 14695981039346656037ull;
    void Add(const void* data, size_t size)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
    // With its terminating NUL, so that "ab","c" and "a","bc" differ.
    void Add(const char* text)
    {
        // A null string hashes like an empty one, as a single zero byte, so optional fields of a
        // row need no check by the caller.
        text = text ? text : "";
        Add(text, strlen(text) + 1);
    }
    void Add(const ScriptingTypeInfo& type)
    {
        unsigned char head[2] = {static_cast<unsigned char>(type.kind), static_cast<unsigned char>(type.byRef)};
        Add(head, sizeof(head));
        Add(type.structName);
        // Written out byte by byte, lowest first, so the result does not depend on the byte order
        // of the machine. A size of 12 adds 12, 0, 0, 0.
        unsigned char size[4] = {static_cast<unsigned char>(type.size), static_cast<unsigned char>(type.size >> 8),
                                 static_cast<unsigned char>(type.size >> 16),
                                 static_cast<unsigned char>(type.size >> 24)};
        Add(size, sizeof(size));
    }
};
}

// Covers what managed code depends on: type names, method names, declarations and signatures, in
// table and row order. Reordering rows therefore changes the hash, while the function address, the
// raw flag and the table's file name do not affect it.
uint64_t HashInternalCalls(const std::vector<const BindingTable*>& tables)
{
    Fnv1a hash;
    for (const BindingTable* table : tables)
    {
        for (size_t i = 0; i < table->count; ++i)
        {
            const InternalCallEntry& entry = table->entries[i];
            hash.Add(entry.type);
            hash.Add(entry.method);
            hash.Add(entry.declaration);
            if (!entry.signature)
                continue;
            hash.Add(entry.signature->result);
            // The count goes in before the parameters, so that the end of one parameter list
            // cannot be confused with the start of the next row.
            uint32_t count = entry.signature->parameterCount;
            hash.Add(&count, sizeof(count));
            for (uint32_t p = 0; p < count; ++p)
                hash.Add(entry.signature->parameters[p]);
        }
    }
    return hash.value;
}

namespace
{
// Tells whether the text ends with the word as a separate token. "float deltaTime" ends with
// "deltaTime" but not with "Time", because the character before "Time" is 'a' and not a blank.
bool EndsWithWord(const std::string& text, const std::string& word)
{
    if (text.size() < word.size() || text.compare(text.size() - word.size(), word.size(), word) != 0)
        return false;
    // Without this case the index below would wrap around, as there is no character before the
    // word.
    if (text.size() == word.size())
        return true;
    char before = text[text.size() - word.size() - 1];
    return before == ' ' || before == '\t';
}

struct PropertyDeclaration
{
    std::string declaration;
    bool getter = false;
    bool setter = false;
};

// One item of the generated class body, either a method or a property. Properties are referred to
// by index because their vector may move its elements as it grows.
struct Member
{
    std::string method;      // set for a method
    std::string declaration; // the method's declaration
    int property = -1;       // index into the chunk's properties
};

// Collects everything that follows one type row. Two rows for the same type give two chunks and so
// two class blocks, which C# accepts only when the headers say partial.
struct TypeChunk
{
    std::string nameSpace;
    std::string name;
    std::string header;
    std::vector<Member> members;
    std::vector<PropertyDeclaration> properties;
};

const char* const kAttribute = "[MethodImpl(MethodImplOptions.InternalCall)]";
}

// Works in two passes: all rows are checked and grouped first, and only then is anything printed.
// On a bad row it returns false with the reason in error and leaves the stream untouched.
bool WriteManagedBindings(std::ostream& out, const std::vector<const BindingTable*>& tables, std::string& error)
{
    std::vector<TypeChunk> chunks;
    for (const BindingTable* table : tables)
    {
        TypeChunk* chunk = nullptr;
        for (size_t i = 0; i < table->count; ++i)
        {
            const InternalCallEntry& entry = table->entries[i];
            if (entry.type)
            {
                std::string full = entry.type;
                if (full.find('/') != std::string::npos)
                {
                    error = std::string(table->file) + ": nested types are not supported: " + full;
                    return false;
                }
                // Splits at the last dot, so TolvuEngine.Input becomes namespace TolvuEngine and
                // name Input. A name without a dot goes into the global namespace.
                size_t dot = full.rfind('.');
                TypeChunk next;
                next.nameSpace = dot == std::string::npos ? std::string() : full.substr(0, dot);
                next.name = dot == std::string::npos ? full : full.substr(dot + 1);
                next.header = entry.declaration ? entry.declaration : "";
                if (!EndsWithWord(next.header, next.name))
                {
                    error = std::string(table->file) + ": the header of " + full + " must end with its name: " +
                            next.header;
                    return false;
                }
                chunks.push_back(next);
                // Taken again after every push_back, since growing the vector may move the chunks
                // and leave an older pointer dangling.
                chunk = &chunks.back();
                continue;
            }
            if (!chunk)
            {
                error = std::string(table->file) + ": internal call " + (entry.method ? entry.method : "?") +
                        " comes before any type row";
                return false;
            }
            std::string method = entry.method ? entry.method : "";
            std::string declaration = entry.declaration ? entry.declaration : "";
            // The declaration decides together with the prefix: a method called get_ something
            // whose declaration has a parenthesis stays an ordinary method.
            bool accessor = (method.rfind("get_", 0) == 0 || method.rfind("set_", 0) == 0) &&
                            declaration.find('(') == std::string::npos;
            if (!accessor)
            {
                chunk->members.push_back({method, declaration, -1});
                continue;
            }
            // Both prefixes are four characters long, so get_timeScale and set_timeScale both give
            // timeScale and meet in one property.
            std::string propertyName = method.substr(4);
            if (!EndsWithWord(declaration, propertyName))
            {
                error = std::string(table->file) + ": accessor " + method + " does not match its declaration: " +
                        declaration;
                return false;
            }
            int index = -1;
            for (size_t p = 0; p < chunk->properties.size(); ++p)
            {
                if (EndsWithWord(chunk->properties[p].declaration, propertyName))
                    index = int(p);
            }
            // The first accessor creates the property and fixes its place in the class; the second
            // finds it and only adds its flag, even if other rows lie between them.
            if (index < 0)
            {
                index = int(chunk->properties.size());
                chunk->properties.push_back({declaration});
                chunk->members.push_back({std::string(), std::string(), index});
            }
            PropertyDeclaration& property = chunk->properties[size_t(index)];
            if (property.declaration != declaration)
            {
                error = std::string(table->file) + ": the accessors of " + propertyName +
                        " have different declarations";
                return false;
            }
            (method[0] == 'g' ? property.getter : property.setter) = true;
        }
    }

    out << "// Generated from the binding tables of Runtime/Export; edit those, not this file.\n";
    out << "using System.Runtime.CompilerServices;\n";
    for (const TypeChunk& chunk : chunks)
    {
        std::string indent = chunk.nameSpace.empty() ? "" : "    ";
        out << "\n";
        if (!chunk.nameSpace.empty())
            out << "namespace " << chunk.nameSpace << "\n{\n";
        out << indent << chunk.header << "\n" << indent << "{\n";
        for (const Member& member : chunk.members)
        {
            if (member.property < 0)
            {
                out << indent << "    " << kAttribute << "\n";
                out << indent << "    " << member.declaration << ";\n";
                continue;
            }
            const PropertyDeclaration& property = chunk.properties[size_t(member.property)];
            out << indent << "    " << property.declaration << "\n" << indent << "    {\n";
            if (property.getter)
                out << indent << "        " << kAttribute << " get;\n";
            if (property.setter)
                out << indent << "        " << kAttribute << " set;\n";
            out << indent << "    }\n";
        }
        out << indent << "}\n";
        if (!chunk.nameSpace.empty())
            out << "}\n";
    }
    // The assembly loading refuses an assembly whose hash is not the engine's.
    char hash[32];
    // Padded to 16 hex digits, so the literal is always 20 characters and fits the buffer. The UL
    // suffix makes it a ulong constant in C#.
    snprintf(hash, sizeof(hash), "0x%016" PRIx64 "UL", HashInternalCalls(tables));
    out << "\nnamespace " TOLVU_BINDINGS_HASH_NAMESPACE "\n{\n"
        << "    internal static class " TOLVU_BINDINGS_HASH_CLASS "\n    {\n"
        << "        public const ulong " TOLVU_BINDINGS_HASH_FIELD " = " << hash << ";\n    }\n}\n";
    return true;
}
