#pragma once
#include <string>

// Shader property names interned to 32-bit IDs. Names of the device's built-in vectors,
// matrices and textures carry a tag in the top two bits, so that lookups reach the device's
// built-in block without any sheet.
namespace ShaderPropertyIDs
{
enum
{
    kPropertyTagMask = 0xC0000000u,
    kPropertyIndexMask = 0x3FFFFFFF,
    kBuiltinVectorTag = 0x40000000,
    kBuiltinMatrixTag = 0x80000000u,
    kBuiltinTextureTag = 0xC0000000u
};

enum
{
    kBuiltinVectorCount = 74,
    kBuiltinMatrixNameCount = 16,
    kBuiltinMatrixCount = 12,
    kBuiltinTextureCount = 13
};

inline bool IsBuiltinPropertyID(int id)
{
    return id != -1 && (unsigned(id) & kPropertyTagMask) != 0;
}
inline unsigned BuiltinPropertyTag(int id)
{
    return unsigned(id) & kPropertyTagMask;
}
inline int BuiltinPropertyIndex(int id)
{
    return id & kPropertyIndexMask;
}

// Linear searches of the built-in name tables; the index is written when asked for. The
// matrix search maps its four aliases onto the matrices they stand for.
bool FindBuiltinVectorParam(const char* name, int* outIndex = nullptr);
bool FindBuiltinMatrixParam(const char* name, int* outIndex = nullptr);
bool FindBuiltinTextureParam(const char* name, int* outIndex = nullptr);

extern const char* const kBuiltinVectorNames[kBuiltinVectorCount];
extern const char* const kBuiltinMatrixNames[kBuiltinMatrixNameCount];
extern const char* const kBuiltinTextureNames[kBuiltinTextureCount];

// Frees the registry and every name copy; nothing may be interned afterwards until the
// registry is made again on the next interning.
void CleanupFastPropertyNames();

// Makes the shader language's parser use the real property names, tags and keywords.
void InstallShaderNameFunctions();
}

// One interned property name. IDs are only meaningful within a run: stored data keeps the
// name and interns it again when read.
struct FastPropertyName
{
    int index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Interns the name (once per run) and keeps its ID.
    void Init(const char* name);
    static int Intern(const char* name);
    // The name for messages and stored data; "<noninit>" for -1 and IDs no name has.
    const char* GetName() const { return GetName(index); }
    static const char* GetName(int id);

    bool operator<(const FastPropertyName& other) const { return index < other.index; }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }

    static const char* GetTypeString() { return "FastPropertyName"; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
void FastPropertyName::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        return;
    }
    else
    {
        std::string name;
        if constexpr (!TransferFunction::IsReading())
            name = GetName();
        transfer.Transfer(name, "name");
        if constexpr (TransferFunction::IsReading())
            Init(name.c_str());
    }
}
