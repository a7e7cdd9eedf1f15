#include "Runtime/Filters/Misc/TextMesh.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <vector>

namespace
{
// The owned mesh is the engine's own: not saved, not shown, not unloaded with the level.
const int kTextMeshHideFlags = 13;
} // namespace

TextMesh::TextMesh(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

TextMesh::~TextMesh()
{
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

void TextMesh::InitializeClass()
{
    // A renderer added after the text shows it at once.
    REGISTER_MESSAGE_VOID(TextMesh, kDidAddComponent, AssignMeshToRenderer);
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0;
    m_CharacterSize = 1;
    m_LineSpacing = 1;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4;
}

void TextMesh::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (IsActive())
    {
        AssignMeshToRenderer();
        RebuildMesh();
    }
}

Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        m_Mesh->Reset();
        m_Mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Mesh->SetHideFlags(kTextMeshHideFlags);
    }
    return m_Mesh;
}

Font* TextMesh::GetFont()
{
    if (Font* font = m_Font)
        return font;
    return GetDefaultFont();
}

void TextMesh::HandMeshToRenderer()
{
    if (MeshRenderer* renderer = QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
}

void TextMesh::AssignMeshToRenderer()
{
    if (IsActive())
        HandMeshToRenderer();
}

void TextMesh::RebuildMesh()
{
    Mesh& mesh = *GetMesh();
    ++m_RebuildCount;

    // Kept between rebuilds with the scratch buffers below, so that its text storage is reused.
    static TextQuadGenerator generator;
    Font* font = GetFont();
    generator.SetFont(font);
    generator.SetText(m_Text);
    generator.offsetZ = m_OffsetZ;
    generator.alignment = m_Alignment;
    generator.anchor = m_Anchor;
    generator.lineSpacing = m_LineSpacing;
    generator.fontSize = m_FontSize;
    generator.fontStyle = m_FontStyle;
    generator.pixelCorrect = false;
    // Grid fonts are laid out one unit a cell; other fonts' pixel sizes are a tenth of a unit.
    float characterSize = m_CharacterSize;
    if (font == nullptr || !font->IsGridFont())
        characterSize *= 0.1f;
    generator.characterSize = characterSize;
    generator.tabSize = font != nullptr ? m_TabSize * font->GetTabAdvance() * characterSize : 0.0f;

    HandMeshToRenderer();
    // Emptied as a cleared mesh is, but keeping the positions' storage and count: a text of
    // the same length copies its positions over the old ones without resizing anything.
    mesh.SetSubMeshCount(0);

    // Scratch space kept between rebuilds (main thread only): a changed text allocates nothing.
    static std::vector<TextVertex> vertices;
    static std::vector<uint16_t> indices;
    static std::vector<Vector3f> positions;
    static std::vector<Vector2f> uv;
    const size_t units = generator.GetText().size();
    vertices.resize(units * 4);
    indices.resize(units * 6);
    int vertexCount = 0, indexCount = 0;
    AABB bounds(Vector3f(0, 0, m_OffsetZ), Vector3f::zero);
    if (units > 0)
        generator.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);

    positions.resize(size_t(vertexCount));
    uv.resize(size_t(vertexCount));
    for (size_t i = 0; i < positions.size(); ++i)
    {
        positions[i] = vertices[i].position;
        uv[i] = vertices[i].uv;
    }
    mesh.SetVertices(positions.data(), vertexCount);
    mesh.SetUV(uv.data(), vertexCount);
    mesh.SetUV1(nullptr, 0);
    mesh.SetNormals(nullptr, 0);
    mesh.SetTangents(nullptr, 0);
    mesh.SetColors(nullptr, 0);
    mesh.SetBoneWeights(nullptr, 0);
    // The layout's box, which also holds the empty text's zero box at its offset; the one
    // sub-mesh spans every vertex and takes the same box. Text is never collided with: no
    // collision triangles to rebuild.
    mesh.SetBounds(bounds);
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(indices.data(), indexCount, 0, kIndices16Bit | kIndicesWholeMeshRange);
    mesh.SetChannelsDirty(true, true);
}

void TextMesh::RebuildAll()
{
    std::vector<Object*> texts;
    Object::FindAllDerivedObjects(ClassID(TextMesh), &texts);
    for (Object* text : texts)
        static_cast<TextMesh*>(text)->RebuildMesh();
}

// Each setter rebuilds only for a value that differs from the stored one.
#define TEXT_MESH_SETTER(Name, Type, field)  \
    void TextMesh::Set##Name(Type value)     \
    {                                        \
        if (field == value)                  \
            return;                          \
        field = value;                       \
        RebuildMesh();                       \
    }

TEXT_MESH_SETTER(Text, const std::string&, m_Text)
TEXT_MESH_SETTER(FontSize, int, m_FontSize)
TEXT_MESH_SETTER(FontStyle, int, m_FontStyle)
TEXT_MESH_SETTER(OffsetZ, float, m_OffsetZ)
TEXT_MESH_SETTER(Alignment, SInt16, m_Alignment)
TEXT_MESH_SETTER(Anchor, SInt16, m_Anchor)
TEXT_MESH_SETTER(CharacterSize, float, m_CharacterSize)
TEXT_MESH_SETTER(LineSpacing, float, m_LineSpacing)
TEXT_MESH_SETTER(TabSize, float, m_TabSize)

#undef TEXT_MESH_SETTER

void TextMesh::SetFont(PPtr<Font> font)
{
    if (m_Font.GetInstanceID() == font.GetInstanceID())
        return;
    m_Font = font;
    RebuildMesh();
}

IMPLEMENT_CLASS_HAS_INIT(TextMesh)
IMPLEMENT_OBJECT_SERIALIZE(TextMesh)
