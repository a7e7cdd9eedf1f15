#pragma once
#include "Runtime/Serialize/SerializeTypes.h"

// Per-field bits given by a class's transfer routine. Type trees keep all of them;
// the remap functors and the type tree itself interpret the ones named here.
typedef UInt32 TransferMetaFlags;
enum : TransferMetaFlags
{
    kNoTransferFlags = 0,
    kHideInEditorMask = 1 << 0,
    kNotEditableMask = 1 << 4,
    kStrongPPtrMask = 1 << 6,
    kTreatIntegerValueAsBoolean = 1 << 8,
    kDebugPropertyMask = 1 << 11,
    kTransferUsingFlowMappingStyle = 1 << 13,
    kAlignBytesFlag = 1 << 14,
    kAnyChildUsesAlignBytesFlag = 1 << 15,
    kIgnoreWithInspectorUndoMask = 1 << 16,

    // Reference remapping (RemapFunctorVectorMap).
    kDontRemapPPtrMask = 1 << 1,
    kClearPPtrIfRemapFlagMask = 1 << 2,
    kClearPPtrIfNotInMapMask = 1 << 7
};

// Per-transfer bits.
typedef UInt32 TransferOptions;
enum : TransferOptions
{
    kNoTransferOptions = 0,
    // References are stored as (file ID, path ID) and converted through the persistent manager.
    kReadWriteFromSerializedFile = 1 << 0,
    kSerializedFileOpenedForRead = 1 << 8,
    kSwapEndianess = 1 << 9,
    kThreadedSerialization = 1 << 23,
    kIsBuiltinResourcesFile = 1 << 24
};
