#pragma once

// Four consecutive floats; the stored form and the managed Vector4 share this layout.
struct Vector4f
{
    float x, y, z, w;

    constexpr Vector4f() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    static const char* GetTypeString() { return "Vector4f"; }
    // Its type-tree node is marked as a one-line record.
    static constexpr unsigned kTypeTreeNodeFlags = 0x2000;
    static constexpr bool MightContainPPtr() { return false; }
    // The stored form is the memory layout, so arrays of it are copied in bulk.
    static constexpr bool AllowTransferOptimization() { return true; }
};

static_assert(sizeof(Vector4f) == 16, "Vector4f is four packed floats");
