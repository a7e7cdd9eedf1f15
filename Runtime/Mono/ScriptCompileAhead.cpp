#include "Runtime/Mono/ScriptCompileAhead.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"

#include <mono/metadata/row-indexes.h>

#include <cstdint>
#include <cstring>

namespace
{
const uint32_t kAbstract = 0x0400, kPInvoke = 0x2000;              // method attributes
const uint32_t kCodeTypeMask = 0x0003, kInternalCall = 0x1000;      // method implementation attributes
const uint8_t kGenericCallingConvention = 0x10;

bool HasStaticInitializer(MonoClass* klass)
{
    return mono_class_get_method_from_name(klass, ".cctor", 0) != nullptr;
}

// A generic type definition, or a type nested in one.
bool IsInGenericDefinition(MonoClass* klass)
{
    for (MonoClass* k = klass; k; k = mono_class_get_nesting_type(k))
        if (std::strchr(mono_class_get_name(k), '`'))
            return true;
    return false;
}

bool IsGenericMethodDefinition(MonoMethod* method)
{
    MonoImage* image = mono_class_get_image(mono_method_get_class(method));
    const uint32_t token = mono_method_get_token(method);
    const MonoTableInfo* table = mono_image_get_table_info(image, MONO_TABLE_METHOD);
    const int row = int(token & 0x00FFFFFF) - 1;
    if ((token >> 24) != MONO_TABLE_METHOD || row < 0 || row >= mono_table_info_get_rows(table))
        return true; // not a definition of this image: leave it alone
    uint32_t columns[MONO_METHOD_SIZE];
    mono_metadata_decode_row(table, row, columns, MONO_METHOD_SIZE);
    const char* signature = mono_metadata_blob_heap(image, columns[MONO_METHOD_SIGNATURE]);
    mono_metadata_decode_blob_size(signature, &signature);
    return (uint8_t(*signature) & kGenericCallingConvention) != 0;
}

// Bytes of the operand of each one-byte opcode (0xFF: the switch's table), and of each
// two-byte one after 0xFE.
uint8_t OneByteOperand(uint8_t op)
{
    if (op >= 0x0E && op <= 0x13)
        return 1; // ldarg.s .. stloc.s
    if (op == 0x1F || (op >= 0x2B && op <= 0x37) || op == 0xDE)
        return 1; // ldc.i4.s, short branches, leave.s
    if (op == 0x20 || op == 0x22 || op == 0x27 || op == 0x28 || op == 0x29 || (op >= 0x38 && op <= 0x44) ||
        op == 0xDD)
        return 4; // ldc.i4, ldc.r4, jmp, call, calli, branches, leave
    if (op == 0x21 || op == 0x23)
        return 8; // ldc.i8, ldc.r8
    if (op == 0x45)
        return 0xFF; // switch
    if ((op >= 0x6F && op <= 0x75) || op == 0x79 || (op >= 0x7B && op <= 0x81) || op == 0x8C || op == 0x8D ||
        op == 0x8F || (op >= 0xA3 && op <= 0xA5) || op == 0xC2 || op == 0xC6 || op == 0xD0)
        return 4; // tokens
    return 0;
}

uint8_t TwoByteOperand(uint8_t op)
{
    if (op == 0x06 || op == 0x07 || op == 0x15 || op == 0x16 || op == 0x1C)
        return 4; // ldftn, ldvirtftn, initobj, constrained., sizeof
    if (op >= 0x09 && op <= 0x0E)
        return 2; // ldarg .. stloc
    if (op == 0x12 || op == 0x19)
        return 1; // unaligned., no.
    return 0;
}

uint32_t ReadToken(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Whether compiling the body would run another class's static initializer: an access to a
// static field of a class that has one (or a field the image cannot resolve, or a body
// that cannot be read to its end).
bool BodyTouchesInitializedStatics(MonoMethod* method, MonoClass* own)
{
    MonoMethodHeader* header = mono_method_get_header(method);
    if (!header)
        return true;
    uint32_t size = 0, maxStack = 0;
    const unsigned char* code = mono_method_header_get_code(header, &size, &maxStack);
    MonoImage* image = mono_class_get_image(own);
    bool touches = code == nullptr;
    for (uint32_t at = 0; !touches && at < size;)
    {
        const uint8_t op = code[at++];
        uint32_t operand;
        if (op == 0xFE)
        {
            if (at >= size)
            {
                touches = true;
                break;
            }
            operand = TwoByteOperand(code[at++]);
        }
        else if ((op == 0x7E || op == 0x7F || op == 0x80) && at + 4 <= size) // ldsfld, ldsflda, stsfld
        {
            MonoClass* parent = nullptr;
            MonoClassField* field = mono_field_from_token(image, ReadToken(code + at), &parent, nullptr);
            if (!field)
                touches = true;
            else if (MonoClass* declaring = mono_field_get_parent(field); declaring != own && HasStaticInitializer(declaring))
                touches = true;
            operand = 4;
        }
        else if (op == 0x45)
        {
            if (at + 4 > size)
            {
                touches = true;
                break;
            }
            operand = 4 + 4 * ReadToken(code + at);
        }
        else
            operand = OneByteOperand(op);
        if (uint64_t(at) + operand > size)
            touches = true;
        at += operand;
    }
    mono_metadata_free_mh(header);
    return touches;
}
} // namespace

bool CanCompileMethodAhead(MonoMethod* method)
{
    if (!method)
        return false;
    MonoClass* klass = mono_method_get_class(method);
    uint32_t implementation = 0;
    const uint32_t flags = mono_method_get_flags(method, &implementation);
    if ((flags & (kAbstract | kPInvoke)) || (implementation & (kCodeTypeMask | kInternalCall)))
        return false;
    if (IsInGenericDefinition(klass) || HasStaticInitializer(klass) || IsGenericMethodDefinition(method))
        return false;
    return !BodyTouchesInitializedStatics(method, klass);
}

size_t CompileImageAhead(MonoImage* image)
{
    if (!image)
        return 0;
    size_t compiled = 0;
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Row 1 is the module's own pseudo-type.
    for (int row = 2; row <= types; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row));
        if (!klass)
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
            if (CanCompileMethodAhead(method) && mono_compile_method(method))
                ++compiled;
    }
    return compiled;
}

size_t CompileScriptAssembliesAhead()
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return 0;
    const std::vector<MonoImage*>& images = manager->GetScriptImages();
    size_t compiled = 0;
    for (size_t i = 1; i < images.size(); ++i)
        compiled += CompileImageAhead(images[i]);
    return compiled;
}
