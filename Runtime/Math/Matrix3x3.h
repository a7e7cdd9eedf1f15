#pragma once
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

// Nine floats, column-major: element (row, column) at index column·3 + row.
class Matrix3x3f
{
public:
    float m_Data[9];

    // Left uninitialised: set it before use.
    Matrix3x3f() {}
    struct IdentityTag {};
    constexpr explicit Matrix3x3f(IdentityTag) : m_Data{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    explicit Matrix3x3f(const Matrix4x4f& m);
    // From three column vectors.
    Matrix3x3f(const Vector3f& c0, const Vector3f& c1, const Vector3f& c2);
    // From nine values in row order.
    Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int c) const { return Vector3f(m_Data + c * 3); }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // Rows 0, 1, 2 are a, b, c.
    Matrix3x3f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix3x3f& SetScale(const Vector3f& s);
    // Rotation by angle (radians) about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);

    Matrix3x3f& Transpose();
    Matrix3x3f& operator*=(const Matrix3x3f& b);
    Matrix3x3f& operator*=(float s);
    bool Invert();
    // The normal matrix: transpose of the inverse.
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                        m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
    }

    static const Matrix3x3f identity;
};

inline constexpr Matrix3x3f Matrix3x3f::identity{Matrix3x3f::IdentityTag{}};

static_assert(sizeof(Matrix3x3f) == 36, "Matrix3x3f is nine packed floats");

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// The rotation taking unit vector from onto unit vector to.
void FromToRotationToMatrix3x3(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);
// Columns side, up', view; false (out unchanged) when degenerate.
bool LookRotationToMatrix3x3(const Vector3f& view, const Vector3f& up, Matrix3x3f* out);
// Angles for R = Ry·Rx·Rz, each in [0, 2π); false at the poles, where z is set to 0.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);


bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon = 1e-5f);
