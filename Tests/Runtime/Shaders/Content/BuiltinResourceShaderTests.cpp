/*
 * Builds the default resource bundle from a copy of the content folder, opens the resulting
 * resource file and loads each listed shader by its local ID. Each object is compared with the
 * source text before it is awakened; its support flag and parsed name are checked afterwards. The
 * class registry has to be filled before the build, because both building and reading create
 * objects by class. The console is watched during loading.
 */
#include "Common/LogCapture.h"
#include "Common/ScriptlessContent.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

// The data builder writes the engine's shaders into the default resources under the local
// IDs the built-in resource table gives their file names; read back, each parses into a
// usable shader.
namespace
{
struct Entry
{
    // The ID under which the object is stored, which is the only key the read uses.
    SInt32 localID;
    const char* file;
    // Name declared inside the shader text, which may differ from the file name: Normal-Diffuse
    // declares "Diffuse".
    const char* parsedName;
};
const Entry kEntries[] = {
    {7, "Normal-Diffuse", "Diffuse"},
    {101, "Flare", "Unlit/Texture"},
    {105, "Internal-Halo", "Hidden/Internal Halo"},
    {102, "Internal-Flare", "Hidden/Internal-Flare"},
    {66, "Internal-BlitCopy", "Hidden/BlitCopy"},
    {200, "Particle Add", "Particles/Additive"},
    {203, "Particle Alpha Blend", "Particles/Alpha Blended"},
    {104, "skybox", "RenderFX/Skybox"},
    {10101, "Font", "GUI/Text Shader"},
    {9002, "Internal-GUITexture", "Hidden/Internal-GUITexture"},
};

std::string ReadText(const std::string& path)
{
    // Binary mode prevents newline translation, which would upset the exact text comparison. A
    // file that can't be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BuiltinResourceShaders, BuiltIntoTheDefaultResourcesAndParse)
{
    // Clearing first drops registrations left by other tests in the process.
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    TemporaryFolder bundle, content;
    DataBuildOptions options;
    options.contentFolder = CopyContentWithoutScriptFields(TOLVU_CONTENT_DIR, content.Path());
    options.bundleFolder = bundle.Path();
    ASSERT_TRUE(BuildBundleData(options));

    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(bundle / (std::string("Data/") + BundleLayout::kBuiltinResourcesFile),
                                    ResourceImageGroup(), 4096, 4, kNoTransferOptions));
    // Capture starts after the build, so the final search covers only messages from loading and
    // awakening.
    LogCapture log(true);
    for (const Entry& entry : kEntries)
    {
        Object* object = nullptr;
        file.ReadObject(entry.localID, 0, kCreateDefault, false, object);
        ASSERT_NE(object, nullptr) << entry.file;
        Shader* shader = dynamic_pptr_cast<Shader>(object);
        ASSERT_NE(shader, nullptr) << entry.file;
        // The stored text is the file's, unchanged.
        EXPECT_EQ(shader->GetScript(), ReadText(std::string(TOLVU_CONTENT_DIR) + "/Shaders/" + entry.file + ".shader"))
            << entry.file;
        shader->Awake(kDidLoadFromDisk);
        EXPECT_TRUE(shader->IsSupported()) << entry.file;
        EXPECT_STREQ(shader->GetName(), entry.parsedName);
        DestroySingleObject(object);
    }
    EXPECT_EQ(log.Console().find("Unsupported"), std::string::npos) << log.Console();
}
}
