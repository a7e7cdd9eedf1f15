#pragma once
// Managed handles of asynchronous operations (AsyncOperation, AssetBundleRequest): the
// handle's native-pointer field holds one reference of the operation.
#include "Runtime/Mono/MonoIncludes.h"

#include <cstddef>

class AsyncOperation;

// A new managed AsyncOperation that takes over the caller's reference; null for null (and
// the reference goes back when the scripting API has no handle class).
MonoObject* NewManagedAsyncOperation(AsyncOperation* operation);
// The operation a handle holds; null for a null handle, one a script made, or one released.
AsyncOperation* GetManagedAsyncOperation(MonoObject* handle);

// Handles finalized off the main thread hand their reference over; the main thread gives
// them back here (every operation call does it first).
void ReleasePendingAsyncOperations();
size_t GetPendingAsyncOperationCount();
