// Internal calls of MaterialPropertyBlock: a plain managed class whose one field holds its
// native block. The finalizer gives up the managed share of the block on the collector's
// thread; the block's own mutex guards its reference count.
#include "Runtime/Export/MaterialPropertyBlockBindings.h"

#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <atomic>

namespace
{
// Where the class keeps the block's address: looked up once, the class is sealed.
std::atomic<int> g_BlockFieldOffset{-1};

// Gives the address of the field inside the managed object, so that callers can both read and
// replace the block pointer. Null means that the class has no field of that name.
MaterialPropertyBlock** BlockField(MonoObject* block)
{
    // -1 stands for "not looked up yet". Relaxed order is enough, even with the finalizer on
    // another thread: the number publishes no other data, and threads that race here all compute
    // the same offset.
    int offset = g_BlockFieldOffset.load(std::memory_order_relaxed);
    if (offset < 0)
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(block), "m_Ptr");
        // The failure is not cached, so the next call looks again.
        if (field == nullptr)
            return nullptr;
        offset = int(mono_field_get_offset(field));
        g_BlockFieldOffset.store(offset, std::memory_order_relaxed);
    }
    // Mono counts a field's offset from the start of the object, header included, so it is added
    // to the object's address unchanged. The char pointer makes the sum count bytes: an offset of
    // 16 lands 16 bytes past block.
    return reinterpret_cast<MaterialPropertyBlock**>(reinterpret_cast<char*>(block) + offset);
}

// A full block drops the value; the first value dropped says so once for the block.
void Append(MaterialPropertyBlock* block, bool added)
{
    // The order matters: MarkOverflowReported runs only for a dropped value, so a value that fits
    // does not use up the one report.
    if (!added && block->MarkOverflowReported())
        ErrorString(Format("MaterialPropertyBlock is full (%d bytes); further values are dropped",
                           int(MaterialPropertyBlock::kBufferBytes)));
}

void MaterialPropertyBlock_InitBlock(MonoObject* self)
{
    // The reference that comes with Create belongs to the managed object until
    // MaterialPropertyBlock_DestroyBlock releases it.
    if (MaterialPropertyBlock** field = BlockField(self))
        *field = MaterialPropertyBlock::Create();
}

void MaterialPropertyBlock_DestroyBlock(MonoObject* self)
{
    MaterialPropertyBlock** field = BlockField(self);
    // A second call finds the null left by the first and returns, so the managed share is released
    // once.
    if (field == nullptr || *field == nullptr)
        return;
    MaterialPropertyBlock* block = *field;
    *field = nullptr;
    // Released after the field is cleared, so the managed object does not point at a block that
    // may be gone. Other holders of a reference keep the block alive.
    block->Release();
}

// The receiver's block; a receiver without one (its constructor did not run) raises.
MaterialPropertyBlock* Receiver(MonoObject* self)
{
    MaterialPropertyBlock* block = ManagedPropertyBlock(self);
    // Null is still returned after the raise, which is why every caller tests the result before
    // using it.
    if (block == nullptr)
        RaiseNullReferenceException();
    return block;
}

void MaterialPropertyBlock_AddFloat(MonoObject* self, int nameID, float value)
{
    if (MaterialPropertyBlock* block = Receiver(self))
        Append(block, block->AddFloat(nameID, value));
}

void MaterialPropertyBlock_INTERNAL_CALL_AddVector(MonoObject* self, int nameID, Vector4f* value)
{
    // Hands over the address of the first of four consecutive floats. Colours take the same route
    // from r, so a vector and a colour are added by one native call.
    if (MaterialPropertyBlock* block = Receiver(self))
        Append(block, block->AddVector(nameID, &value->x));
}

void MaterialPropertyBlock_INTERNAL_CALL_AddColor(MonoObject* self, int nameID, ColorRGBA* value)
{
    if (MaterialPropertyBlock* block = Receiver(self))
        Append(block, block->AddVector(nameID, &value->r));
}

void MaterialPropertyBlock_INTERNAL_CALL_AddMatrix(MonoObject* self, int nameID, Matrix4x4f* value)
{
    if (MaterialPropertyBlock* block = Receiver(self))
        Append(block, block->AddMatrix(nameID, *value));
}

void MaterialPropertyBlock_Clear(MonoObject* self)
{
    // Empties the block but leaves it attached, so the same managed object can be filled again.
    if (MaterialPropertyBlock* block = Receiver(self))
        block->Clear();
}

// Properties are named by an int nameID here, not by a string as in most of Material's rows. The
// value types larger than a float come as ref and so as pointers.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.MaterialPropertyBlock", "public sealed partial class MaterialPropertyBlock"),
    TOLVU_INTERNAL_CALL("InitBlock", "internal extern void InitBlock()", MaterialPropertyBlock_InitBlock),
    TOLVU_INTERNAL_CALL("DestroyBlock", "internal extern void DestroyBlock()", MaterialPropertyBlock_DestroyBlock),
    TOLVU_INTERNAL_CALL("AddFloat", "public extern void AddFloat(int nameID, float value)",
                        MaterialPropertyBlock_AddFloat),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_AddVector",
                        "private static extern void INTERNAL_CALL_AddVector(MaterialPropertyBlock self, int nameID, "
                        "ref Vector4 value)",
                        MaterialPropertyBlock_INTERNAL_CALL_AddVector),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_AddColor",
                        "private static extern void INTERNAL_CALL_AddColor(MaterialPropertyBlock self, int nameID, "
                        "ref Color value)",
                        MaterialPropertyBlock_INTERNAL_CALL_AddColor),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_AddMatrix",
                        "private static extern void INTERNAL_CALL_AddMatrix(MaterialPropertyBlock self, int nameID, "
                        "ref Matrix4x4 value)",
                        MaterialPropertyBlock_INTERNAL_CALL_AddMatrix),
    TOLVU_INTERNAL_CALL("Clear", "public extern void Clear()", MaterialPropertyBlock_Clear),
};
} // namespace

// Outside the unnamed namespace because the header declares it for other files. Unlike Receiver it
// raises nothing: a null object, a class without the field and an object without a block all give
// null.
MaterialPropertyBlock* ManagedPropertyBlock(MonoObject* block)
{
    MaterialPropertyBlock** field = block != nullptr ? BlockField(block) : nullptr;
    return field != nullptr ? *field : nullptr;
}

// Hands over the rows above, which have internal linkage and cannot be named from another file.
TOLVU_BINDING_TABLE(MaterialPropertyBlock, kEntries)
