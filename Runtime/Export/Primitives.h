#pragma once

class GameObject;

// A new, active game object of a built-in shape (0 sphere, 1 capsule, 2 cylinder, 3 cube,
// 4 plane): its mesh filter holds the shape's built-in mesh, a collider of a fitting kind is
// sized to it and a mesh renderer draws it with the default material. Null for other types.
GameObject* CreatePrimitive(int type);
