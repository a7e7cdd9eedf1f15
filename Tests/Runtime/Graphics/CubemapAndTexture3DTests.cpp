/*
 * Drives cube and volume textures through creation, sizing and upload requests while a recording
 * GL and a counting upload callback watch. The fixture sets up the class registry, the graphics
 * caps and the device in that order, and its Make creates objects by class id and keeps them for
 * TearDown to destroy. The tests check which message a bad size logs, and that an upload request
 * leaves both the counter and the recorded texImage2D calls at zero.
 */
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture3D.h"
#include "../GfxDevice/RecordingGLES.h"
#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Common/LinkedClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Cube maps and volume textures on a device that has neither: the size rules of their
// initialisation, and that nothing reaches GL.
namespace
{
int gUploads = 0;
void CountUpload(const Texture2DUpload&)
{
    ++gUploads;
}

class CubemapAndTexture3D : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        // Set before InitGraphicsCaps, so that the value is in place when the caps are gathered.
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        gUploads = 0;
        SetUploadTexture2DFunction(&CountUpload);
        // Drops whatever the set-up above recorded, so that a test counts its own calls alone.
        gl.Clear();
    }
    void TearDown() override
    {
        // Textures go while the device and the upload function are still installed; unhooking
        // those first would run the destruction without them.
        for (Object* object : made)
            DestroySingleObject(object);
        SetUploadTexture2DFunction(nullptr);
        SetGfxDevice(nullptr);
    }
    template<class T>
    T* Make()
    {
        T* texture = static_cast<T*>(Object::CreateByClassID(T::GetClassIDStatic()));
        made.push_back(texture);
        return texture;
    }

    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
    std::vector<Object*> made;
};

TEST_F(CubemapAndTexture3D, ClassesAndDimensions)
{
    EXPECT_EQ(ClassID(Cubemap), 89);
    EXPECT_EQ(ClassID(Texture3D), 117);
    EXPECT_EQ(Make<Cubemap>()->GetDimension(), 4);
    EXPECT_EQ(Make<Texture3D>()->GetDimension(), 3);
    EXPECT_TRUE(Object::IsDerivedFromClassID(ClassID(Cubemap), ClassID(Texture2D)));
}

TEST_F(CubemapAndTexture3D, CubemapFacesMustBeSquareAndPowersOfTwo)
{
    // 64x32 passes the power-of-two rule and fails on squareness alone. 64x48 breaks both rules
    // and must report the power of two, which fixes the order of the two checks.
    const struct
    {
        int width, height;
        const char* error;
    } cases[] = {{64, 32, "Cubemap faces must be square"},
                 {48, 48, "Texture has non-power of two size"},
                 {64, 48, "Texture has non-power of two size"}};
    for (const auto& c : cases)
    {
        Cubemap* cube = Make<Cubemap>();
        LogCapture log;
        EXPECT_FALSE(cube->InitTexture(c.width, c.height, kTexFormatRGB24, 0, 6));
        ASSERT_EQ(log.Count(), 1u) << c.width << "x" << c.height;
        EXPECT_EQ(log.Entries()[0].message, c.error);
        EXPECT_EQ(cube->GetRawImageData(), nullptr);
    }

    // Six faces whatever count is asked for. 64x64 RGB24 with mip levels down to 1x1:
    // 3 x (4096 + 1024 + 256 + 64 + 16 + 4 + 1) = 3 x 5461 = 16383 bytes a face.
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(64, 64, kTexFormatRGB24, Texture2D::kMipmapMask, 1));
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetCompleteImageSize(), 16383);
}

TEST_F(CubemapAndTexture3D, ACubemapIsNeverUploadedAndKeepsItsPixels)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, 0, 6));
    // Even with readability off, the pixels must survive Awake and UpdateImageData, because no
    // upload takes them over.
    cube->SetIsReadable(false);
    LogCapture log;
    cube->Awake(kDidLoadFromDisk);
    cube->UpdateImageData();
    EXPECT_EQ(gUploads, 0);
    EXPECT_NE(cube->GetRawImageData(), nullptr);
    EXPECT_EQ(gl.Count("texImage2D"), 0u);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(CubemapAndTexture3D, VolumeSidesMustBePowersOfTwoAndItsUploadIsRefused)
{
    Texture3D* volume = Make<Texture3D>();
    {
        LogCapture log;
        // Width and height are valid here, so the refusal comes from the depth of 12.
        EXPECT_FALSE(volume->InitTexture(32, 32, kTexFormatAlpha8, 0, 12));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Texture has non-power of two size");
    }
    // The sides differ but each is a power of two: a volume need not have equal sides.
    ASSERT_TRUE(volume->InitTexture(8, 4, kTexFormatAlpha8, 0, 2));
    EXPECT_EQ(volume->GetImageCount(), 2);
    LogCapture log;
    volume->UpdateImageData();
    EXPECT_EQ(gUploads, 0);
    EXPECT_EQ(gl.Count("texImage2D"), 0u);
    EXPECT_TRUE(log.Contains("3D textures are not supported by OpenGLES!"));
}
}
