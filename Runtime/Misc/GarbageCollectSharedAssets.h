#pragma once
#include "Runtime/Serialize/GenerateIDFunctor.h"

#include <vector>

class Object;

// What the unused-asset collection asks of the script runtime; tests install doubles.
// The default runs the runtime's collector once it is started; an entry left null is
// work this build has no script behaviours for yet:
// no script collection runs, a stand-alone script behaviour is deleted at once, and a
// behaviour whose wrapper was collected gets no new one.
struct ScriptCollectionHooks
{
    // One full collection of the script runtime's garbage collector.
    void (*collectGarbage)();
    // Runs a script behaviour's disable calls before it is unloaded; answers whether it
    // may be deleted (its script instance still refers to it).
    bool (*teardownBeforeUnload)(Object& behaviour);
    // Gives a script behaviour on a game object a new script instance.
    void (*rebuildScriptInstance)(Object& behaviour);
};

// Null restores the default.
void SetScriptCollectionHooks(const ScriptCollectionHooks* hooks);
const ScriptCollectionHooks* GetScriptCollectionHooks();

// Marks what the collection reaches: every reference an object's remap pass visits
// that names a loaded object not yet marked. Follows references with an explicit stack.
// The remap passes only resolve the references they visit; MarkFromRoots marks them after
// each batch of passes, so that the reads of a batch's objects overlap in memory.
class GarbageCollector : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags) override;

    std::vector<Object*> m_Stack;
    std::vector<Object*> m_Resolved;
};

void MarkObject(GarbageCollector& collector, Object& object);
// Marks the objects (a non-persistent game object with its components when
// followComponents is set), then follows the references of everything on the stack.
void MarkFromRoots(GarbageCollector& collector, const std::vector<Object*>& objects, bool followComponents);

// Unloads every loaded object that nothing needs: neither the scene's game objects, the
// global managers, loaded asset bundles nor objects with the DontSave hide flag reach
// it; with keepScriptReferenced, neither do scripts. Prints how many objects it unloaded
// and how many remain, then closes the files nothing holds open. Main thread only; level
// loading and the scripts' request to unload unused assets call it.
void GarbageCollectSharedAssets(bool keepScriptReferenced);
