// The managed value types of vectors, colours, matrices, rectangles, boxes, rays and planes:
// their C# case tables, their layouts against the native types, and the matrix and box
// internal calls against the engine's math.
#include "ManagedMathSupport.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{
// Checks the managed value types in three ways. The parameterised suite runs one C# table per
// name; the layout test walks a list of types and compares size, field count and field offsets
// with the native structs; the remaining tests pass native values straight to managed methods and
// compare the answers with the native routines called on the same input. That last step reads
// native memory as managed values, so it depends on the layouts agreeing.
class ValueTable : public testing::TestWithParam<const char*>
{
};

TEST_P(ValueTable, EveryCaseHolds)
{
    ExpectTableHolds("ValueTables", GetParam());
}

// The parameter doubles as the test's name, so a new table name may hold only characters that
// gtest accepts there.
INSTANTIATE_TEST_SUITE_P(Cases, ValueTable,
                         testing::Values("Vector2", "Vector4", "Color", "Rect", "Matrix4x4", "BoundsRayPlane"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

struct FieldOffset
{
    // Borrowed, not owned: it points to a literal or to a string kept alive by MatrixFields.
    const char* managedField;
    size_t nativeOffset;
};

struct Layout
{
    const char* managedType;
    size_t nativeSize;
    // Must list the instance fields completely, since its length is compared with the number the
    // runtime reports.
    std::vector<FieldOffset> fields;
};

std::vector<FieldOffset> MatrixFields()
{
    std::vector<FieldOffset> fields;
    // Static, because the returned entries point into these strings after the function has
    // returned. Another call clears them and leaves the pointers of an earlier result dangling.
    static std::vector<std::string> names;
    names.clear();
    // Row runs fastest, so the name at index column * 4 + row is m<row><column>: index 6 is row 2
    // of column 1, "m21", expected 24 bytes into the data.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            names.push_back("m" + std::to_string(row) + std::to_string(column));
    // The pointers are taken only once the names are complete; a push_back that grew the vector
    // would move the strings and invalidate them.
    for (int i = 0; i < 16; ++i)
        fields.push_back({names[size_t(i)].c_str(), offsetof(Matrix4x4f, m_Data) + sizeof(float) * size_t(i)});
    return fields;
}
}

// Internal calls read and write the managed values as the native types: every field sits at
// the native member's offset, and the sizes agree (looked up from the runtime, 64-bit build).
TEST(ManagedMathLayout, EveryValueTypeHasItsNativeLayout)
{
    const Layout layouts[] = {
        {"Vector2", sizeof(Vector2f), {{"x", offsetof(Vector2f, x)}, {"y", offsetof(Vector2f, y)}}},
        {"Vector3", sizeof(Vector3f),
         {{"x", offsetof(Vector3f, x)}, {"y", offsetof(Vector3f, y)}, {"z", offsetof(Vector3f, z)}}},
        {"Vector4", sizeof(Vector4f),
         {{"x", offsetof(Vector4f, x)}, {"y", offsetof(Vector4f, y)}, {"z", offsetof(Vector4f, z)},
          {"w", offsetof(Vector4f, w)}}},
        {"Quaternion", sizeof(Quaternionf),
         {{"x", offsetof(Quaternionf, x)}, {"y", offsetof(Quaternionf, y)}, {"z", offsetof(Quaternionf, z)},
          {"w", offsetof(Quaternionf, w)}}},
        {"Color", sizeof(ColorRGBA),
         {{"r", offsetof(ColorRGBA, r)}, {"g", offsetof(ColorRGBA, g)}, {"b", offsetof(ColorRGBA, b)},
          {"a", offsetof(ColorRGBA, a)}}},
        {"Color32", sizeof(ColorRGBA32),
         {{"r", offsetof(ColorRGBA32, r)}, {"g", offsetof(ColorRGBA32, g)}, {"b", offsetof(ColorRGBA32, b)},
          {"a", offsetof(ColorRGBA32, a)}}},
        {"Matrix4x4", sizeof(Matrix4x4f), MatrixFields()},
        {"Rect", sizeof(Rectf),
         {{"m_XMin", offsetof(Rectf, x)}, {"m_YMin", offsetof(Rectf, y)}, {"m_Width", offsetof(Rectf, width)},
          {"m_Height", offsetof(Rectf, height)}}},
        {"Bounds", sizeof(AABB), {{"m_Center", offsetof(AABB, m_Center)}, {"m_Extents", offsetof(AABB, m_Extent)}}},
        {"Ray", sizeof(Ray), {{"m_Origin", offsetof(Ray, origin)}, {"m_Direction", offsetof(Ray, direction)}}},
        {"Plane", sizeof(Plane), {{"m_Normal", offsetof(Plane, normal)}, {"m_Distance", offsetof(Plane, distance)}}},
    };
    for (const Layout& layout : layouts)
    {
        MonoClass* klass = mono_class_from_name(EngineImage(), "TolvuEngine", layout.managedType);
        // A missing class ends the whole test, so later types go unchecked, while a wrong size,
        // count or offset is recorded and the loop goes on.
        ASSERT_NE(klass, nullptr) << layout.managedType;
        uint32_t alignment = 0;
        EXPECT_EQ(size_t(mono_class_value_size(klass, &alignment)), layout.nativeSize) << layout.managedType;
        // A value type's field offsets count from the start of its boxed form.
        const size_t header = sizeof(MonoObject);
        size_t instanceFields = 0;
        // The runtime keeps its place in this variable: null starts the walk, and the call returns
        // null after the last field.
        void* iterator = nullptr;
        // Static fields take no room in a value, so they are left out. The count catches a managed
        // field that the list above lacks, which the lookups by name would not notice.
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
            instanceFields += (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) ? 0 : 1;
        EXPECT_EQ(instanceFields, layout.fields.size()) << layout.managedType;
        for (const FieldOffset& field : layout.fields)
        {
            MonoClassField* managed = mono_class_get_field_from_name(klass, field.managedField);
            ASSERT_NE(managed, nullptr) << layout.managedType << "." << field.managedField;
            // With a 16-byte object header, a Vector3 y reported at 20 becomes 4, the native
            // offset.
            EXPECT_EQ(size_t(mono_field_get_offset(managed)) - header, field.nativeOffset)
                << layout.managedType << "." << field.managedField;
        }
    }
}

TEST(ManagedMathNativeCalls, MatrixCallsRunTheEngineRoutines)
{
    Matrix4x4f general;
    // Mixed values with no affine structure: element 0 is -4.5, element 1 is 2.5, and element 5 is
    // 2 - 4.5 + 3 = 0.5.
    for (int i = 0; i < 16; ++i)
        general.m_Data[i] = float((i * 7) % 11) - 4.5f + (i == 5 ? 3.0f : 0.0f);
    Matrix4x4f trs;
    trs.SetTRS(Vector3f(1, -2, 3), Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f)), Vector3f(2, 0.5f, 1.5f));
    // One zero on the diagonal of an identity makes the determinant 0, so this matrix has no
    // inverse though most of it looks ordinary.
    Matrix4x4f singular = Matrix4x4f::identity;
    singular.Get(2, 2) = 0.0f;
    Matrix4x4f zero;
    zero.SetZero();
    for (const Matrix4x4f& m : {general, trs, singular, zero, Matrix4x4f::identity})
    {
        Matrix4x4f in = m;
        Matrix4x4f expected = m;
        bool invertible = InvertMatrix4x4_Full(m.m_Data, expected.m_Data);
        // The managed calls are expected to answer the zero matrix when there is no inverse,
        // whatever the native routine left in its output.
        if (!invertible)
            expected.SetZero();
        EXPECT_TRUE(SameBits(CallEngine<Matrix4x4f>("Matrix4x4", "Inverse", &in), expected)) << "Inverse " << Show(m);
        // Starts as the identity so that, for a matrix without an inverse, the zeros compared
        // below must have been written by the call.
        Matrix4x4f dest = Matrix4x4f::identity;
        EXPECT_EQ(CallEngine<MonoBoolean>("Matrix4x4", "Invert", &in, &dest) != 0, invertible) << "Invert " << Show(m);
        EXPECT_TRUE(SameBits(dest, expected)) << "Invert " << Show(m);
        Matrix4x4f transposed = m;
        transposed.Transpose();
        EXPECT_TRUE(SameBits(CallEngine<Matrix4x4f>("Matrix4x4", "Transpose", &in), transposed));
        // An instance getter needs the matrix as its receiver. CallEngine passes a null receiver,
        // so the method is invoked directly here and in the Bounds test.
        MonoObject* identity = Invoke(EngineMethod("Matrix4x4", "get_isIdentity", 0), &in, nullptr);
        ASSERT_NE(identity, nullptr);
        EXPECT_EQ(Unbox<MonoBoolean>(identity) != 0, m.IsIdentity(1e-5f)) << "isIdentity " << Show(m);
    }

    struct TrsCase
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
    };
    // The second rotation has squared length 1 + 4 + 9 + 16 = 30 and is passed without
    // normalising, so both sides must treat a non-unit quaternion alike. The third case has a
    // mirrored and a flattened axis.
    const TrsCase trsCases[] = {{{1, 2, 3}, Normalize(Quaternionf(0.3f, 0.1f, -0.5f, 0.8f)), {1, 2, 3}},
                                {{0, 0, 0}, Quaternionf(1, 2, 3, 4), {1, 1, 1}},
                                {{-5, 0.25f, 8}, Quaternionf(0, 0, 0, 1), {-1, 0, 2}}};
    for (const TrsCase& c : trsCases)
    {
        Vector3f position = c.position, scale = c.scale;
        Quaternionf rotation = c.rotation;
        Matrix4x4f expected;
        expected.SetTRS(c.position, c.rotation, c.scale);
        EXPECT_TRUE(SameBits(CallEngine<Matrix4x4f>("Matrix4x4", "TRS", &position, &rotation, &scale), expected))
            << "TRS " << Show(c.rotation);
    }

    // The last row has equal left and right, a view of zero width. Comparing bits still works if a
    // result holds a NaN, which would not equal itself under ==.
    const float orthos[][6] = {{-1, 1, -1, 1, -1, 1}, {0, 640, 0, 480, 0.3f, 1000}, {2, 2, 0, 1, 0, 1}};
    for (const auto& o : orthos)
    {
        float l = o[0], r = o[1], b = o[2], t = o[3], n = o[4], f = o[5];
        Matrix4x4f expected;
        expected.SetOrtho(l, r, b, t, n, f);
        EXPECT_TRUE(SameBits(CallEngine<Matrix4x4f>("Matrix4x4", "Ortho", &l, &r, &b, &t, &n, &f), expected))
            << "Ortho " << l << " " << r;
    }
    // The last row has a field of view of 0, the degenerate case.
    const float perspectives[][4] = {{60, 1.5f, 0.3f, 1000}, {90, 1, 1, 10}, {0, 1, 1, 10}};
    for (const auto& p : perspectives)
    {
        float fov = p[0], aspect = p[1], n = p[2], f = p[3];
        Matrix4x4f expected;
        expected.SetPerspective(fov, aspect, n, f);
        EXPECT_TRUE(SameBits(CallEngine<Matrix4x4f>("Matrix4x4", "Perspective", &fov, &aspect, &n, &f), expected))
            << "Perspective " << fov;
    }
}

TEST(ManagedMathNativeCalls, BoundsCallsRunTheEngineRoutines)
{
    // Centre and half size: the second box spans 1.5 to 2.5 in x and -4 to 2 in y, and is flat at
    // z = 5.
    const AABB boxes[] = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(2, -1, 5), Vector3f(0.5f, 3, 0))};
    // (1, 1, 1) and (2.5, 2, 5) are exact corners of the first and second box, and the last point
    // lies just off the flat one, so the edge comparisons are exercised.
    const Vector3f points[] = {{0, 0, 0}, {1, 1, 1}, {3, 0, 0}, {2.5f, 2, 5}, {-7, 4, 9.5f}, {2, -1, 5.0001f}};
    for (const AABB& box : boxes)
    {
        for (Vector3f point : points)
        {
            AABB self = box;
            // The temporary vector lives until the end of the full expression, so the argument
            // list stays valid throughout the call.
            MonoObject* inside = Invoke(EngineMethod("Bounds", "Contains", 1), &self, std::vector<void*>{&point}.data());
            ASSERT_NE(inside, nullptr);
            EXPECT_EQ(Unbox<MonoBoolean>(inside) != 0, box.IsInside(point)) << "Contains " << Show(point);
            MonoObject* distance = Invoke(EngineMethod("Bounds", "SqrDistance", 1), &self, std::vector<void*>{&point}.data());
            ASSERT_NE(distance, nullptr);
            EXPECT_TRUE(SameBits(Unbox<float>(distance), box.SqrDistance(point))) << "SqrDistance " << Show(point);
        }
    }
    // Against the first box, the first ray enters at z = -1 after 4 units, the second starts
    // inside, the third points away and the last comes down onto y = 1 after 2 units. The fourth
    // is given a direction that is not of unit length.
    const Ray rays[] = {Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), Ray(Vector3f(0, 0, 0), Vector3f(0.6f, 0.8f, 0)),
                        Ray(Vector3f(0, 0, -5), Vector3f(0, 0, -1)), Ray(Vector3f(4, 4, 4), Vector3f(-1, -1, -1)),
                        Ray(Vector3f(0.5f, 3, 0), Vector3f(0, -1, 0))};
    for (const AABB& box : boxes)
    {
        for (const Ray& r : rays)
        {
            AABB self = box;
            Ray ray = r;
            // The native distance below starts at the same 123, so the two still agree if neither
            // side writes on a miss, and differ if just one does.
            float managedDistance = 123.0f;
            MonoObject* hit = Invoke(EngineMethod("Bounds", "IntersectRay", 2), &self,
                                     std::vector<void*>{&ray, &managedDistance}.data());
            ASSERT_NE(hit, nullptr);
            float nativeDistance = 123.0f;
            EXPECT_EQ(Unbox<MonoBoolean>(hit) != 0, IntersectRayAABB(r, box, &nativeDistance)) << Show(r);
            // Compared for misses too, not only for hits.
            EXPECT_TRUE(SameBits(managedDistance, nativeDistance)) << managedDistance << " " << nativeDistance;
        }
    }
}
