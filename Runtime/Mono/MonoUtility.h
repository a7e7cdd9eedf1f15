#pragma once
#include "Runtime/Mono/MonoIncludes.h"

#include <cstdint>
#include <string>

// Conversions between engine values and managed strings, arrays and type objects.
// Managed objects are made in the current domain.

// UTF-8 copy of a managed string with all its characters, NULs included; null gives the empty
// string. Short ASCII strings (at most 256 units, all below 128) are narrowed on the stack.
std::string ManagedStringToStdString(MonoString* string);
// The general path of ManagedStringToStdString (also the slow path there).
std::string ManagedStringToStdStringSlow(MonoString* string);

// A managed string of NUL-terminated UTF-8 text; null gives the empty managed string.
MonoString* NewManagedStringFromUtf8(const char* text);
// The same text as one managed string shared between calls, for texts read again and again
// (object names in every trigger and collision handler): strings are immutable, so a caller
// cannot tell it from a fresh one. At most kMaxSharedManagedStrings texts are kept, made on
// their first read; past that a text gets a fresh string each time.
MonoString* SharedManagedStringFromUtf8(const char* text);
const size_t kMaxSharedManagedStrings = 1024;
// Makes the shared string of the text ahead of its first read; true when the text is kept.
// Texts made ahead fill at most half the room, so that they never crowd out texts read.
bool MakeSharedManagedStringAhead(const char* text);
// Every byte of the text, NULs included.
MonoString* NewManagedStringFromStdString(const std::string& text);
// The bytes read as UTF-8, NULs included; bytes that are not UTF-8 are read up to the first NUL.
MonoString* NewManagedStringFromBytes(const char* bytes, size_t length);

// Element count of a managed array (which must not be null); 0 for null in the OrZero form.
int GetManagedArrayLength(MonoArray* array);
int GetManagedArrayLengthOrZero(MonoArray* array);
// A new managed array of count elements of the class whose every element the caller writes
// before the array is seen by anything else: a large array of plain values (no managed
// references at any depth) is then not zeroed first. Null for a null class, and where the
// runtime's allocation fails.
MonoArray* NewManagedArrayToFill(MonoClass* elementClass, int count);
// True for a value type with no managed reference in it at any depth: primitives, pointers,
// enums and structs of those.
bool IsPlainValueElementClass(MonoClass* elementClass);
// A new managed array of count elements of the class, filled with one memcpy from source
// (which must hold count elements of the class's element size); a null source gives an
// empty array.
MonoArray* CreateManagedArrayCopy(const void* source, int count, MonoClass* elementClass);
// Start of a managed array's elements.
template <class T>
inline T* GetManagedArrayData(MonoArray* array)
{
    return reinterpret_cast<T*>(mono_array_addr_with_size(array, sizeof(T), 0));
}

// The managed class behind a System.Type object; null stays null.
MonoClass* ReflectionTypeToClass(MonoReflectionType* type);

// True for a boxed boolean true; false for null and for any other type.
bool IsBoxedTrue(MonoObject* object);

// A full collection of the managed heap.
void CollectAllGarbage();
// Bytes of the managed heap in use (live objects, and garbage not yet collected).
int64_t GetManagedHeapUsedSize();

// Direct-call pointer of a method's ahead-of-time code: always null in this build, which
// runs everything under the JIT; callers invoke through mono_runtime_invoke.
void* GetCompiledMethodCode(MonoDomain* domain, MonoMethod* method);
