#pragma once
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <vector>

class Object;
class Transform;

// (source instance ID, clone instance ID) per cloned object, sorted by source ID once
// the clones exist; it is also the map the references are remapped through.
typedef RemapPPtrMap CloneMap;

// Cloning copies objects through their stored form: each member of the set is written to
// an in-memory stream and read back into a fresh object of its class, then references to
// members are redirected to their clones. A game object, or any of its components, always
// brings its whole hierarchy along. Main thread only.

// The clone of source, named with "(Clone)" and awake.
Object* InstantiateObject(Object& source);
// As InstantiateObject, and a clone that is or belongs to a game object is placed at the
// world position and rotation.
Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation);
// InstantiateObjectAt without the awake: the caller keeps the map and must call
// AwakeClonedObjects with it before the clones are used.
Object* CloneObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneMap& map);
// Clears the hide flags of every clone of the map and awakes them in class order.
void AwakeClonedObjects(CloneMap& map);
// Makes the clones and copies their state; fills the map and returns the clone of source.
Object* CloneObjectSet(Object& source, CloneMap& map);
// Pre-order: each game object, then its components in list order, then its children.
void CollectHierarchyObjects(Transform* root, std::vector<Object*>& objects);
