/*
 * Feeds a shader name table to ScriptMapper as stored bytes, then looks names up, removes shaders,
 * writes the table back and remaps it. The fixture puts a fresh mapper into the manager context,
 * which the last test needs because FindParsedShaderByName is not handed a mapper. Tests make
 * their shaders first, since the table refers to them by instance ID, then call Load, then query.
 * What the fixture makes is destroyed in TearDown, so a test that destroys an object itself has to
 * take it off that list first.
 */
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Shaders/Shader.h"
#include "SettingsTestSupport.h"

#include <utility>

namespace
{
class ScriptMapperTest : public SettingsTest
{
protected:
    // The base SetUp has to run first: it registers the classes that MakeManager creates by class
    // ID and sets up the context the mapper is put into.
    void SetUp() override
    {
        SettingsTest::SetUp();
        mapper = &MakeManager<ScriptMapper>(kScriptMapperIndex);
    }

    Shader& MakeShader(int hideFlags = 0)
    {
        Shader& shader = Make<Shader>();
        shader.SetHideFlags(hideFlags);
        return shader;
    }

    // Reads the table (instance ID, name) pairs as stored outside a file.
    void Load(const std::vector<std::pair<int, std::string>>& entries)
    {
        // The layout is a count, then per entry an eight-byte reference and a length-prefixed
        // string padded to four bytes. One entry named "Diffuse" takes 4 + 8 + 4 + 7 = 23 bytes,
        // padded to 24.
        StoredBytes b;
        b.Int(int32_t(entries.size()));
        for (const auto& entry : entries)
            b.Reference(entry.first).String(entry.second);
        // The reader must consume exactly what was built, which catches a wrong layout before any
        // lookup. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(b.Bytes().size(), ReadStored(*mapper, b.Bytes()));
    }

    ScriptMapper* mapper = nullptr;
};

// Records the references a remap pass hands it and answers other IDs.
class ShiftingFunctor : public GenerateIDFunctor
{
public:
    // Each answer differs from the ID passed in, so a mapper that stored the answers would lose
    // its shaders and fail the lookups after the remap.
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags) override
    {
        seen.push_back(oldInstanceID);
        return oldInstanceID + 1000;
    }
    std::vector<SInt32> seen;
};
}

TEST_F(ScriptMapperTest, TheStoredTableIsNamedAsTheFileFormatHasIt)
{
    TypeTreeNode tree;
    GenerateTypeTree(*mapper, &tree);
    EXPECT_EQ("ScriptMapper", tree.m_Type);
    // The stored map goes from shader reference to name, the reverse of what its type name
    // suggests, so "first" is the reference and "second" the string.
    const TypeTreeNode* table = tree.FindPath("m_Shaders.m_ObjectToName");
    ASSERT_NE(nullptr, table);
    EXPECT_EQ("NameToObjectMap", tree.FindChild("m_Shaders")->m_Type);
    EXPECT_EQ("map", table->m_Type);
    const TypeTreeNode* pair = table->FindPath("Array.data");
    ASSERT_NE(nullptr, pair);
    EXPECT_EQ("pair", pair->m_Type);
    EXPECT_EQ("PPtr<Shader>", pair->FindChild("first")->m_Type);
    EXPECT_EQ("string", pair->FindChild("second")->m_Type);
    EXPECT_TRUE(mapper->SkipsReferenceTraversal());
}

TEST_F(ScriptMapperTest, ShadersAreFoundByNameAndOldNamesByTheirCurrentOnes)
{
    Shader& diffuse = MakeShader();
    Shader& transparent = MakeShader();
    Shader& legacyDiffuse = MakeShader();
    Load({{diffuse.GetInstanceID(), "Diffuse"},
          {transparent.GetInstanceID(), "Transparent/Diffuse"},
          {legacyDiffuse.GetInstanceID(), " Diffuse"}});

    EXPECT_EQ(&diffuse, mapper->FindShader("Diffuse"));
    // "Alpha/Diffuse" is not in the table. It is found by translating the old name to
    // "Transparent/Diffuse", which is.
    EXPECT_EQ(&transparent, mapper->FindShader("Alpha/Diffuse"));
    // A name that is itself in the table wins over its translation.
    EXPECT_EQ(&legacyDiffuse, mapper->FindShader(" Diffuse"));
    // Old names compare exactly: no blank, no translation.
    EXPECT_EQ(nullptr, mapper->FindShader("alpha/diffuse"));
    EXPECT_EQ(nullptr, mapper->FindShader("Alpha/Glossy"));
    EXPECT_EQ(nullptr, mapper->FindShader("Specular"));
}

TEST_F(ScriptMapperTest, EveryOldNameLeadsToItsCurrentName)
{
    std::vector<std::pair<int, std::string>> entries;
    std::vector<Shader*> shaders;
    // One shader per row, so a current name that occurs in two rows is loaded twice with different
    // instance IDs.
    for (const LegacyShaderName& legacy : kLegacyShaderNames)
    {
        Shader& shader = MakeShader();
        shaders.push_back(&shader);
        entries.push_back({shader.GetInstanceID(), legacy.currentName});
    }
    Load(entries);
    for (size_t i = 0; i < std::size(kLegacyShaderNames); ++i)
    {
        // Two old names share a current name: the later entry of it holds the name.
        Shader* found = mapper->FindShader(kLegacyShaderNames[i].oldName);
        ASSERT_NE(nullptr, found) << kLegacyShaderNames[i].oldName;
        // Compared with a lookup of the current name instead of shaders[i], because where two rows
        // share a name only one of their shaders can be the answer.
        EXPECT_EQ(mapper->FindShader(kLegacyShaderNames[i].currentName), found) << kLegacyShaderNames[i].oldName;
    }
    // These two rows are pinned by index, so inserting or reordering rows ahead of them breaks the
    // test.
    EXPECT_STREQ(" Decal", kLegacyShaderNames[35].oldName);
    EXPECT_STREQ("Legacy Shaders/Diffuse Fast", kLegacyShaderNames[27].currentName);
}

TEST_F(ScriptMapperTest, AVisibleShaderWinsOverAHiddenOneOfTheSameName)
{
    // Only the three flags together count as hidden; the shader called partly has two of them.
    const int kHidden = kHideInHierarchy | kDontSave | kNotEditable;
    Shader& visible = MakeShader();
    Shader& hidden = MakeShader(kHidden);
    Shader& partly = MakeShader(kHideInHierarchy | kDontSave);
    Load({{visible.GetInstanceID(), "Same"}, {hidden.GetInstanceID(), "Same"}, {hidden.GetInstanceID(), "Dropped"},
          {partly.GetInstanceID(), "Pair"}});
    EXPECT_EQ(&visible, mapper->FindShader("Same"));
    // An instance ID keeps its first name.
    EXPECT_EQ(nullptr, mapper->FindShader("Dropped"));
    // Hidden, but the only one of its name; not all three flags is not hidden.
    mapper->RemoveShader(visible);
    EXPECT_EQ(&hidden, mapper->FindShader("Same"));
    EXPECT_EQ(&partly, mapper->FindShader("Pair"));
}

TEST_F(ScriptMapperTest, EntriesThatDoNotResolveToAShaderArePassedOver)
{
    Shader& shader = MakeShader();
    Object& notAShader = Make<ScriptMapper>();
    // The second entry's ID belongs to a live object of another class, the negative ones to no
    // object. Three entries claim "Name", so the unusable ones must not displace the real shader.
    Load({{shader.GetInstanceID(), "Name"}, {notAShader.GetInstanceID(), "Name"}, {-123456, "Name"},
          {-654321, "Gone"}});
    EXPECT_EQ(&shader, mapper->FindShader("Name"));
    EXPECT_EQ(nullptr, mapper->FindShader("Gone"));
}

TEST_F(ScriptMapperTest, RemovingAShaderAnswersWhetherTheTableHeldIt)
{
    Shader& shader = MakeShader();
    Load({{shader.GetInstanceID(), "Diffuse"}});
    EXPECT_TRUE(mapper->RemoveShader(shader));
    EXPECT_FALSE(mapper->RemoveShader(shader));
    EXPECT_EQ(nullptr, mapper->FindShader("Diffuse"));
    // An emptied table is written as a bare zero count, so no trace of the removed pair is left.
    EXPECT_EQ(StoredBytes().Int(0).Bytes(), WriteStored(*mapper));
}

TEST_F(ScriptMapperTest, ADestroyedShaderLeavesTheTable)
{
    Shader* shader = &MakeShader();
    const int id = shader->GetInstanceID();
    Load({{id, "Diffuse"}});
    // Taken off the fixture's list before it is destroyed, otherwise TearDown would destroy it a
    // second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), shader));
    DestroySingleObject(shader);
    EXPECT_EQ(nullptr, mapper->FindShader("Diffuse"));
    // The table itself is checked too, because a null lookup could also come from a leftover entry
    // that no longer resolves.
    EXPECT_TRUE(mapper->GetShaders().GetObjectToName().empty());
}

TEST_F(ScriptMapperTest, TheTableIsWrittenInInstanceIDOrderAndRemapsWithoutRewriting)
{
    Shader& first = MakeShader();
    Shader& second = MakeShader();
    Load({{second.GetInstanceID(), "B"}, {first.GetInstanceID(), "A"}});
    // Run-time IDs count down: the later shader has the lower ID and comes first.
    EXPECT_EQ(StoredBytes()
                  .Int(2)
                  .Reference(second.GetInstanceID()).String("B")
                  .Reference(first.GetInstanceID()).String("A")
                  .Bytes(),
              WriteStored(*mapper));

    ShiftingFunctor functor;
    PPtrRemapTransfer remap(functor, true);
    mapper->TransferPPtrRemap(remap);
    // The pass hands over each reference once, in the table's order. The lookups below show that
    // the shifted IDs were not taken into the table.
    EXPECT_EQ((std::vector<SInt32>{second.GetInstanceID(), first.GetInstanceID()}), functor.seen);
    EXPECT_EQ(&first, mapper->FindShader("A"));
    EXPECT_EQ(&second, mapper->FindShader("B"));
}

TEST_F(ScriptMapperTest, TheParsedShaderIsLookedUpThroughTheMapper)
{
    Shader& shader = MakeShader();
    Load({{shader.GetInstanceID(), "Transparent/Diffuse"}});
    SInt32 id = -1;
    // The shader is found; its empty source parses into nothing usable: the error shader.
    EXPECT_EQ(Shader::GetErrorShader(), FindParsedShaderByName("Alpha/Diffuse", &id));
    EXPECT_EQ(shader.GetInstanceID(), id);
    // The lookup itself triggers the parse, and a parse that fails still counts as done.
    EXPECT_FALSE(shader.IsParsePending());
    EXPECT_EQ(nullptr, FindParsedShaderByName("Missing", &id));
    // The ID still held the shader's value from the call before, so zero shows that a miss
    // overwrites it.
    EXPECT_EQ(0, id);
    EXPECT_EQ(nullptr, FindParsedShaderByName("Missing"));
}
