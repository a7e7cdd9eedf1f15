#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <string>

class Font;
class Mesh;

// 3D text in the scene: owns a mesh holding the laid-out text and hands it to the
// MeshRenderer of its game object, which draws it with its own material. The mesh is rebuilt
// when a property changes, when the component awakes and when a font awakes; never per frame.
class TextMesh : public Component
{
    REGISTER_DERIVED_CLASS(TextMesh, Component)
    DECLARE_OBJECT_SERIALIZE(TextMesh)
public:
    TextMesh(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Awake(int awakeMode) override;

    // The owned mesh, made on first use.
    Mesh* GetMesh();
    // The assigned font, else the default font.
    Font* GetFont();
    void RebuildMesh();
    // Gives the owned mesh to the game object's MeshRenderer while the component is active.
    void AssignMeshToRenderer();
    // Rebuilds every text mesh (a font changed under them).
    static void RebuildAll();
    // How many times this component's mesh was rebuilt.
    int GetRebuildCount() const { return m_RebuildCount; }

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<Font> font);
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size);
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style);
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float offset);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(SInt16 alignment);
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(SInt16 anchor);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);

protected:
    ~TextMesh() override;

private:
    void HandMeshToRenderer();

    std::string m_Text;
    float m_OffsetZ = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    SInt16 m_Anchor = 0;
    SInt16 m_Alignment = 0;
    float m_TabSize = 4;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    PPtr<Font> m_Font;
    Mesh* m_Mesh = nullptr;
    int m_RebuildCount = 0;
};

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Font, "m_Font");
}
