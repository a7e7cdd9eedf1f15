#pragma once
// The engine's value types that internal calls pass by pointer or return, with the managed
// value types of the same layout.
#include "Runtime/Mono/ScriptingBinding.h"

struct Vector2f;
struct Vector3f;
struct Quaternionf;
class Matrix4x4f;
class AABB;
class Ray;
class Plane;
template <class T>
class RectT;
struct ColorRGBA;
struct ColorRGBA32;
struct Vector4f;

TOLVU_MANAGED_STRUCT(Vector2f, "TolvuEngine.Vector2");
TOLVU_MANAGED_STRUCT(Vector3f, "TolvuEngine.Vector3");
TOLVU_MANAGED_STRUCT(Quaternionf, "TolvuEngine.Quaternion");
TOLVU_MANAGED_STRUCT(Vector4f, "TolvuEngine.Vector4");
TOLVU_MANAGED_STRUCT(Matrix4x4f, "TolvuEngine.Matrix4x4");
TOLVU_MANAGED_STRUCT(AABB, "TolvuEngine.Bounds");
TOLVU_MANAGED_STRUCT(Ray, "TolvuEngine.Ray");
TOLVU_MANAGED_STRUCT(Plane, "TolvuEngine.Plane");
TOLVU_MANAGED_STRUCT(RectT<float>, "TolvuEngine.Rect");
TOLVU_MANAGED_STRUCT(ColorRGBA, "TolvuEngine.Color");
TOLVU_MANAGED_STRUCT(ColorRGBA32, "TolvuEngine.Color32");
