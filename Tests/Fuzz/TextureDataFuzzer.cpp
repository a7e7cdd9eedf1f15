// Fuzz target for the stored form of Texture2D, as a file or a download delivers it: the
// bytes are read into a texture through its binary transfer with every engine class
// registered. A texture that accepted its data then has every level referenced, extracted
// scaled and unscaled (compressed levels through the software decoders), uploaded to a
// recorder that reads every byte it is handed, and written back.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes the stored
// forms of a few valid textures (uncompressed and compressed, with and without mip chains,
// power-of-two and not) into the folder it is given.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void RegisterClasses()
{
    RegisterAllClasses();
    Object::InitializeClasses();
}

Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
}

std::vector<UInt8> WriteStoredForm(Texture2D& texture)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, false);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(cache);
    texture.TransferBinaryWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Every byte of an upload is read, so that a level handed over short is found.
volatile uint32_t gSink = 0;
void ReadEveryByte(const Texture2DUpload& upload)
{
    const int64_t bytes = CalculateMipMapOffset64(upload.width, upload.height, upload.format, upload.mipCount);
    uint32_t sum = 0;
    for (int64_t i = 0; i < bytes; ++i)
        sum += upload.data[i];
    gSink = gSink + sum;
}
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    RegisterClasses();
    struct Seed
    {
        int width, height;
        TextureFormat format;
        bool mips;
    };
    const Seed seeds[] = {{4, 4, kTexFormatRGBA32, false},  {5, 3, kTexFormatRGB24, true},
                          {8, 8, kTexFormatDXT1, true},     {12, 4, kTexFormatDXT5, false},
                          {8, 4, kTexFormatETC_RGB4, false}, {3, 2, kTexFormatAlpha8, true},
                          {6, 6, kTexFormatARGB4444, false}};
    int written = 0;
    for (const Seed& s : seeds)
    {
        Texture2D* texture = NewTexture();
        if (texture->InitTexture(s.width, s.height, s.format, s.mips ? Texture2D::kMipmapMask : 0))
        {
            for (int i = 0; i < texture->GetCompleteImageSize(); ++i)
                texture->GetRawImageData()[i] = uint8_t(i * 37 + 11);
            const std::vector<UInt8> bytes = WriteStoredForm(*texture);
            const std::string path = std::string(argv[1]) + "/texture-" + std::to_string(written);
            if (FILE* f = std::fopen(path.c_str(), "wb"))
            {
                written += std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
                std::fclose(f);
            }
        }
        DestroySingleObject(texture);
    }
    return written == int(sizeof(seeds) / sizeof(seeds[0])) ? 0 : 1;
}

#else

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterClasses();
    SetUploadTexture2DFunction(&ReadEveryByte);
    // Refusals are logged; the run does not need to see them.
    SetConsoleStream(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::vector<UInt8> bytes(data, data + size);
    Texture2D* texture = NewTexture();
    {
        MemoryCacher cache(bytes, true);
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Init(cache, 0, bytes.size());
        texture->TransferBinaryRead(transfer);
        transfer.GetCachedReader().End();
    }
    texture->CheckConsistency();
    if (texture->GetRawImageData() != nullptr)
    {
        for (int image = 0; image < texture->GetImageCount(); ++image)
        {
            for (int level = 0; level < texture->CountMipMaps(); ++level)
            {
                ImageReference reference;
                if (texture->GetWriteImageReference(&reference, image, level))
                    reference.ClearImage(ColorRGBA32(1, 2, 3, 4), ImageReference::CLEAR_ALPHA);
            }
            ImageBuffer small(7, 5, kTexFormatRGBA32);
            texture->ExtractImage(&small, true, image);
            texture->ExtractImage(&small, false, image);
        }
        // Large textures make the padded upload copies slow; the reading is what is fuzzed.
        if (int64_t(texture->GetGLWidth()) * texture->GetGLHeight() <= 512 * 512)
        {
            texture->SetIsReadable(true);
            texture->UploadTexture(false);
        }
        WriteStoredForm(*texture);
    }
    DestroySingleObject(texture);
    return 0;
}

#endif
