/*
 * Checks the containers that hold shader property values: PropertySheet with its floats, vectors,
 * matrices and texture environments, TexEnv on its own, and the fixed-size MaterialPropertyBlock.
 * Setting a texture in a sheet also writes a texel size vector and makes the environment a user of
 * that texture, so several tests follow these two links through copying, reassignment and
 * destruction. A texture reaches its environments through its user list, which is how a changed
 * mip bias or its destruction arrives there.
 */
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include "Common/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Textures from Make are noted in `made` and destroyed in TearDown. A test that destroys one
// itself has to take it out of `made` first, or it would be destroyed twice.
class PropertySheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        InitShaderGlobals();
    }
    void TearDown() override
    {
        // Sheets and environments local to a test body are gone by now, so these textures have no
        // users left from the body.
        for (Object* o : made)
            DestroySingleObject(o);
    }
    Texture2D* Make(int width, int height)
    {
        Texture2D* t = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        t->InitTexture(width, height, kTexFormatARGB32, 0);
        made.push_back(t);
        return t;
    }
    static int ID(const char* name) { return FastPropertyName::Intern(name); }
    std::vector<Object*> made;
};

TEST_F(PropertySheetTest, SetAndGetOfEveryKind)
{
    PropertySheet sheet;
    const int f = ID("_SheetFloat"), v = ID("_SheetVector"), m = ID("_SheetMatrix"), t = ID("_SheetTex");
    // GetFloat cannot tell a missing property from one that is 0, as both read 0; FindFloat
    // answers null for the missing one. GetVector likewise hands out four readable zeros instead
    // of null.
    EXPECT_EQ(sheet.GetFloat(f), 0.0f);
    EXPECT_EQ(sheet.FindFloat(f), nullptr);
    const float* zero = sheet.GetVector(v);
    EXPECT_EQ(zero[0] + zero[1] + zero[2] + zero[3], 0.0f);
    // Reading must not create the property: after the getters above the sheet still has none.
    EXPECT_FALSE(sheet.HasProperty(f));

    sheet.SetFloat(f, 1.5f);
    sheet.SetFloat(f, 2.5f);
    // The second SetFloat replaced the value under the same key, so there is one entry and not
    // two.
    EXPECT_EQ(sheet.GetFloatsMap().size(), 1u);
    EXPECT_EQ(sheet.GetFloat(f), 2.5f);

    // The vector does not exist yet. Setting one component creates it with the others at zero,
    // giving (0, 0, 7, 0).
    sheet.SetVectorComponent(v, 2, 7.0f);
    const float* vec = sheet.GetVector(v);
    EXPECT_EQ(vec[0], 0.0f);
    EXPECT_EQ(vec[2], 7.0f);
    sheet.SetVector(v, 1, 2, 3, 4);
    EXPECT_EQ(sheet.GetVector(v)[3], 4.0f);

    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, 3, 4));
    sheet.SetMatrix(m, matrix);
    ASSERT_NE(sheet.FindMatrix(m), nullptr);
    // Element 5 is the second diagonal entry, where the y scale of 3 ends up.
    EXPECT_EQ((*sheet.FindMatrix(m))[5], 3.0f);

    EXPECT_EQ(sheet.GetTexEnv(t), nullptr);
    // Setting a scale is enough to create the texture environment, with no texture in it, and the
    // property then counts as present.
    sheet.SetTextureScale(t, 2, 2);
    ASSERT_NE(sheet.GetTexEnv(t), nullptr);
    for (int id : {f, v, m, t})
        EXPECT_TRUE(sheet.HasProperty(id));
}

TEST_F(PropertySheetTest, TexelSizeCompanionInTheSheetOrTheDevice)
{
    PropertySheet sheet;
    Texture2D* texture = Make(64, 32);
    LogCapture log;
    TexEnv* env = sheet.SetTexture(ID("_MainTex"), texture);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(log.Count(), 0u);  // a property the sheet did not have accepts any dimension
    EXPECT_EQ(env->GetDeclaredDimension(), kTexDimAny);
    EXPECT_EQ(env->GetEffectiveTextureID(), texture->GetTextureID());
    // The companion's name is the texture property's name plus _TexelSize, and it holds 1/width,
    // 1/height, width and height: (1/64, 1/32, 64, 32) here.
    const float* texel = sheet.FindVector(ID("_MainTex_TexelSize"));
    ASSERT_NE(texel, nullptr);
    EXPECT_FLOAT_EQ(texel[0], 1.0f / 64);
    EXPECT_FLOAT_EQ(texel[1], 1.0f / 32);
    EXPECT_EQ(texel[2], 64.0f);
    EXPECT_EQ(texel[3], 32.0f);

    // Clearing leaves the vector at its last value.
    sheet.SetTexture(ID("_MainTex"), nullptr);
    EXPECT_EQ(sheet.FindVector(ID("_MainTex_TexelSize"))[2], 64.0f);
    // The environment itself stays in the sheet after clearing; only its texture is gone, so the
    // ID to bind is 0.
    EXPECT_EQ(sheet.GetTexEnv(ID("_MainTex"))->GetEffectiveTextureID(), 0);

    // "white_TexelSize" is a built-in vector: the device's slot takes it, not the sheet.
    const size_t vectors = sheet.GetVectorMap().size();
    sheet.SetTexture(ID("white"), Make(16, 8));
    EXPECT_EQ(sheet.GetVectorMap().size(), vectors);
    int index;
    // index has no value until the lookup succeeds, so this must be an ASSERT: going on after a
    // failure would index the array with garbage.
    ASSERT_TRUE(ShaderPropertyIDs::FindBuiltinVectorParam("white_TexelSize", &index));
    EXPECT_EQ(GetBuiltinShaderParams().vectors[index][2], 16.0f);
    EXPECT_EQ(GetBuiltinShaderParams().vectors[index][3], 8.0f);
}

TEST_F(PropertySheetTest, DimensionMismatchIsLoggedAndTheTextureStaysBound)
{
    PropertySheet sheet;
    // The sheet keeps this very object, so the pointer stays useful after AddTexEnv and shows
    // below what SetTexture bound.
    TexEnv* declared = new TexEnv();
    declared->InitFromParsedProperty("", "white", kTexDimCUBE, 0);
    sheet.AddTexEnv(ID("_Cube"), declared);
    Texture2D* texture = Make(4, 4);
    LogCapture log;
    sheet.SetTexture(ID("_Cube"), texture);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    // A mismatch only produces the message. The assignment is carried out all the same, so the 2D
    // texture is bound on the cube property.
    EXPECT_EQ(declared->GetBoundTextureID(), texture->GetTextureID());
}

TEST_F(PropertySheetTest, EnvironmentDimensionMessage)
{
    // Cube maps do not report their dimension yet; a 2D texture on a 3D property shows the
    // same message.
    Texture2D* cube = Make(4, 4);
    // In spite of its name this environment is declared as 3D, which is what makes the 2D texture
    // below a mismatch.
    TexEnv declared2D;
    declared2D.InitFromParsedProperty("", "white", kTexDim3D, 0);
    float texel[4] = {};
    {
        // The inner block ends this capture before the next one starts, so the count of 0 further
        // down concerns only the second environment.
        LogCapture log;
        // Called on a bare environment, with no sheet around it to supply a name, so the message
        // lacks the quoted property name seen in the test above. The texel size goes straight into
        // the array passed in.
        declared2D.SetTexture(cube, texel);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Error assigning 2D texture to 3D texture property: Dimensions must match");
        EXPECT_EQ(declared2D.GetCurrentDimension(), kTexDim2D);
        EXPECT_EQ(texel[2], 4.0f);
        EXPECT_EQ(declared2D.GetBoundTextureID(), cube->GetTextureID());
    }
    TexEnv any;
    LogCapture log;
    any.SetTexture(cube);
    EXPECT_EQ(log.Count(), 0u);
    // Two users: declared2D from the block above, which kept the texture in spite of the message,
    // and this one. Clearing this one takes only its own entry away.
    EXPECT_EQ(TexEnv::CountUsersOf(cube->GetInstanceID()), 2);
    any.SetTexture(nullptr);
    EXPECT_EQ(TexEnv::CountUsersOf(cube->GetInstanceID()), 1);
    EXPECT_EQ(any.GetCurrentDimension(), kTexDimNone);
}

TEST_F(PropertySheetTest, CopiedLinksPointIntoTheCopy)
{
    // On the heap so that it can be deleted while the copy lives on.
    PropertySheet* source = new PropertySheet();
    Texture2D* texture = Make(8, 8);
    source->SetTexture(ID("_CopyTex"), texture);
    source->SetFloat(ID("_CopyFloat"), 3.0f);
    // Each environment keeps a link to the vector that takes its texel size. The copy has to aim
    // its links at its own vectors, or the SetTexture below would write into the source, which is
    // deleted by then.
    PropertySheet copy(*source);
    const float* sourceTexel = source->FindVector(ID("_CopyTex_TexelSize"));
    const float* copyTexel = copy.FindVector(ID("_CopyTex_TexelSize"));
    ASSERT_NE(copyTexel, nullptr);
    EXPECT_NE(copyTexel, sourceTexel);
    EXPECT_EQ(copyTexel[2], 8.0f);
    EXPECT_NE(copy.GetTexEnv(ID("_CopyTex")), source->GetTexEnv(ID("_CopyTex")));
    // Both environments are users of the texture; deleting the source leaves the copy's.
    EXPECT_EQ(TexEnv::CountUsersOf(texture->GetInstanceID()), 2);
    delete source;
    EXPECT_EQ(TexEnv::CountUsersOf(texture->GetInstanceID()), 1);

    // A new texture written through the copy's link lands in the copy only.
    copy.SetTexture(ID("_CopyTex"), Make(32, 2));
    EXPECT_EQ(copy.FindVector(ID("_CopyTex_TexelSize"))[2], 32.0f);
    EXPECT_EQ(copy.GetFloat(ID("_CopyFloat")), 3.0f);
}

TEST_F(PropertySheetTest, TexturesReachTheirEnvironments)
{
    PropertySheet sheet;
    Texture2D* texture = Make(4, 4);
    TexEnv* env = sheet.SetTexture(ID("_BiasTex"), texture);
    PropertySheet copy(sheet);
    // The bias is changed after the copy was made, so it can reach the copy's environment only if
    // copying registered that one as a user as well.
    texture->SetMipMapBias(0.5f);
    EXPECT_EQ(env->GetMipBias(), 0.5f);
    EXPECT_EQ(copy.GetTexEnv(ID("_BiasTex"))->GetMipBias(), 0.5f);
    // Kept aside because the texture cannot be asked for its ID once it is destroyed.
    const int instanceID = texture->GetInstanceID();
    made.erase(std::find(made.begin(), made.end(), texture));
    DestroySingleObject(texture);
    EXPECT_EQ(TexEnv::CountUsersOf(instanceID), 0);
    // The environment forgets the texture instead of keeping a link to a destroyed object.
    EXPECT_EQ(env->GetBoundTextureInstanceID(), 0);
}

// Setting the texture an environment already has (every GUI draw does) keeps its one link:
// the texture's mip bias still reaches it and its destruction still unbinds it.
TEST_F(PropertySheetTest, TheSameTextureAgainKeepsItsOneLink)
{
    PropertySheet sheet;
    Texture2D* texture = Make(4, 4);
    TexEnv* env = sheet.SetTexture(ID("_AgainTex"), texture);
    // The same environment comes back, so setting again neither replaces it nor loses its scale
    // and offset holder.
    EXPECT_EQ(sheet.SetTexture(ID("_AgainTex"), texture), env);
    EXPECT_EQ(sheet.SetTexture(ID("_AgainTex"), texture), env);
    const int instanceID = texture->GetInstanceID();
    // Three assignments, one entry in the user list. A second entry would survive the unlinking of
    // the first.
    EXPECT_EQ(TexEnv::CountUsersOf(instanceID), 1);
    texture->SetMipMapBias(0.25f);
    EXPECT_EQ(env->GetMipBias(), 0.25f);
    made.erase(std::find(made.begin(), made.end(), texture));
    DestroySingleObject(texture);
    EXPECT_EQ(TexEnv::CountUsersOf(instanceID), 0);
    EXPECT_EQ(env->GetBoundTextureInstanceID(), 0);
}

// Environments moving between textures (a GUI draw alternates its skin's textures) leave
// and join the textures' user lists from any place in them: a texture's mip bias reaches its
// users only, and its destruction unbinds its users only.
TEST_F(PropertySheetTest, EnvironmentsMovingBetweenTexturesStayInTheRightUserLists)
{
    Texture2D* a = Make(4, 4);
    Texture2D* b = Make(8, 8);
    TexEnv first, middle, last;
    first.SetTexture(a);
    middle.SetTexture(a);
    last.SetTexture(a);
    // The middle one leaves from the middle of the list, then from its front.
    for (int i = 0; i < 3; ++i)
    {
        // Rejoining puts the environment at the front of the list. Only the first round therefore
        // takes it from between two neighbours; the later rounds and the move after the loop take
        // it from the front.
        middle.SetTexture(b);
        middle.SetTexture(a);
    }
    middle.SetTexture(b);
    EXPECT_EQ(TexEnv::CountUsersOf(a->GetInstanceID()), 2);
    EXPECT_EQ(TexEnv::CountUsersOf(b->GetInstanceID()), 1);
    // Two different biases show a wrong list at once: an environment left behind in the other
    // texture's list would read the other value.
    a->SetMipMapBias(0.5f);
    b->SetMipMapBias(-1.0f);
    EXPECT_EQ(first.GetMipBias(), 0.5f);
    EXPECT_EQ(last.GetMipBias(), 0.5f);
    EXPECT_EQ(middle.GetMipBias(), -1.0f);

    // The first one joined first: it leaves from the back.
    first.SetTexture(b);
    EXPECT_EQ(TexEnv::CountUsersOf(a->GetInstanceID()), 1);
    const int instanceID = a->GetInstanceID();
    made.erase(std::find(made.begin(), made.end(), a));
    DestroySingleObject(a);
    EXPECT_EQ(TexEnv::CountUsersOf(instanceID), 0);
    // `last` was the one user left on the destroyed texture and is unbound. The two that had moved
    // to the other texture keep it.
    EXPECT_EQ(last.GetBoundTextureInstanceID(), 0);
    EXPECT_EQ(first.GetBoundTextureInstanceID(), b->GetInstanceID());
    EXPECT_EQ(middle.GetBoundTextureInstanceID(), b->GetInstanceID());
    EXPECT_EQ(TexEnv::CountUsersOf(b->GetInstanceID()), 2);
}

TEST_F(PropertySheetTest, PlacementWithoutTextureKeepsTheDefaultMatrix)
{
    PropertySheet sheet;
    const int id = ID("_PlacedTex");
    sheet.SetTextureScale(id, 2, 3);
    // With no texture the placement values are dropped: element 0 keeps the scale of 2 set before,
    // and the x offset in element 12 stays 0.
    sheet.SetTextureWithPlacement(id, nullptr, 5, 5, 1, 1, 0, 0, 45);
    EXPECT_EQ(sheet.GetTexEnv(id)->GetMatrix()[0], 2.0f);
    EXPECT_EQ(sheet.GetTexEnv(id)->GetMatrix()[12], 0.0f);

    sheet.SetTextureWithPlacement(id, Make(4, 4), 2, 4, 0.5f, 0.25f, 0, 0, 0);
    // With a texture they are taken: the y scale 4 is in element 5 and the y offset 0.25 in
    // element 13.
    EXPECT_EQ(sheet.GetTexEnv(id)->GetMatrix()[5], 4.0f);
    EXPECT_EQ(sheet.GetTexEnv(id)->GetMatrix()[13], 0.25f);
}

TEST_F(PropertySheetTest, LerpAtTheEnds)
{
    PropertySheet start, end, target;
    const int a = ID("_LerpA"), b = ID("_LerpB"), c = ID("_LerpC");
    start.SetFloat(a, 2.0f);
    start.SetFloat(b, 4.0f);  // end lacks b
    end.SetFloat(a, 6.0f);
    start.SetVector(c, 1, 2, 3, 4);
    end.SetVector(c, 3, 4, 5, 6);
    target.SetFloat(ID("_LerpOnlyTarget"), 9.0f);

    target.LerpProperties(start, end, 0.0f);
    EXPECT_EQ(target.GetFloat(a), 2.0f);
    EXPECT_EQ(target.GetFloat(b), 4.0f);
    EXPECT_EQ(target.GetVector(c)[0], 1.0f);
    // At 1 the property b reads 0 and not the start's 4, because a float the end sheet lacks
    // counts as 0 there. At 0 above, the start's value came through whole.
    target.LerpProperties(start, end, 1.0f);
    EXPECT_EQ(target.GetFloat(a), 6.0f);
    EXPECT_EQ(target.GetFloat(b), 0.0f);
    EXPECT_EQ(target.GetVector(c)[3], 6.0f);
    target.LerpProperties(start, end, 0.25f);
    EXPECT_FLOAT_EQ(target.GetFloat(a), 3.0f);      // 2 * 0.75 + 6 * 0.25
    EXPECT_FLOAT_EQ(target.GetVector(c)[1], 2.5f);  // 2 * 0.75 + 4 * 0.25
    // Neither start nor end has this property, so three lerps have left the target's own value
    // alone.
    EXPECT_EQ(target.GetFloat(ID("_LerpOnlyTarget")), 9.0f);
}

TEST_F(PropertySheetTest, PropertyBlockHoldsAt192Bytes)
{
    MaterialPropertyBlock* block = MaterialPropertyBlock::Create();
    // A float takes 12 bytes: name index, type and value, 4 each. Sixteen of them fill 192
    // exactly. The name is the same each time, so adding appends a record and does not replace the
    // earlier one.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(block->AddFloat(ID("_BlockFloat"), float(i)));
    EXPECT_EQ(block->GetUsedBytes(), 192);
    EXPECT_FALSE(block->AddFloat(ID("_BlockFloat"), 99.0f));
    // A record that does not fit is refused whole: the call returns false and the used size stays
    // as it was.
    EXPECT_EQ(block->GetUsedBytes(), 192);
    block->Clear();
    EXPECT_TRUE(block->AddFloat(ID("_BlockFloat"), 1.0f));
    Matrix4x4f m;
    m.SetScale(Vector3f(5, 5, 5));
    EXPECT_TRUE(block->AddMatrix(ID("_BlockMatrix"), m));
    EXPECT_TRUE(block->AddMatrix(ID("_BlockMatrix2"), m));
    EXPECT_FALSE(block->AddMatrix(ID("_BlockMatrix3"), m));  // 12 + 72 + 72 + 72 > 192

    // A record of an unknown type ends the walk; what came before stays applied.
    block->Clear();
    const float color[4] = {1, 0.5f, 0.25f, 1};
    block->AddVector(ID("_BlockColor"), color);
    // Laid out like a float record, name index, type, value, but with a type that ApplyTo does not
    // know. A record's length follows from its type, so there is no telling where the next one
    // begins.
    const int32_t bogus[3] = {ID("_BlockAfter"), 7, 0};
    block->AddData(bogus, sizeof(bogus));
    block->AddFloat(ID("_BlockAfter2"), 1.0f);
    PropertySheet sheet;
    block->ApplyTo(sheet);
    EXPECT_EQ(sheet.GetVector(ID("_BlockColor"))[1], 0.5f);
    EXPECT_FALSE(sheet.HasProperty(ID("_BlockAfter2")));

    // Create hands out the first reference and Retain adds one, hence 2. The second Release gives
    // up the creator's own, so the block must not be used after it.
    block->Retain();
    EXPECT_EQ(block->GetReferenceCount(), 2);
    block->Release();
    block->Release();
}
}
