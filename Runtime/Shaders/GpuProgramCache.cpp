/*
 * Sorts GPU program texts by their leading marker, keeps one cache entry per distinct text and
 * collects the parameters of a program. Get enters an unknown text with no program behind it and
 * reports it once; later calls for the same text find the entry and stay silent. Release counts
 * references down and removes the entry with the last one. The parameter methods turn names into
 * interned IDs and add up the bytes the values need.
 */
#include "Runtime/Shaders/GpuProgramCache.h"
#include "External/kesrel/Library/ShaderErrors.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// Compared over exactly their own length.
const char* const kProgramKindMarkers[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL",
                                           "!!GLES",     "!!ATIfs1.0",     "vs_1_1",     "vs_2_0",         "vs_3_0",
                                           "ps_2_0",     "ps_3_0",         "vs_dx11",    "ps_dx11",        "vs_360",
                                           "ps_360",     "sce_vp_rsx",     "sce_fp_rsx"};

// Only the start of the text counts, so "!!ARBvp1.0" followed by instructions matches. A text
// shorter than a marker does not match it, and an empty text gives null.
const char* FindProgramKind(const std::string& text)
{
    for (const char* marker : kProgramKindMarkers)
        if (text.compare(0, std::strlen(marker), marker) == 0)
            return marker;
    return nullptr;
}

// A null value is meaningful: the text has been seen and has no program.
typedef std::map<std::string, SharedGpuProgram*> ProgramMap;

ProgramMap& Programs()
{
    // Made on first use, so the cache works even when called from another module's static
    // initialiser.
    static ProgramMap s_Programs;
    return s_Programs;
}

int g_NewTexts = 0;
int g_SharedHits = 0;
}

const char* const kBuiltinGLMatrixNames[kBuiltinGLMatrixCount] = {
    "glstate_matrix_mvp",        "glstate_matrix_modelview0", "_Object2World",
    "glstate_matrix_projection", "_World2Object",             "glstate_matrix_transpose_modelview0",
    "glstate_matrix_invtrans_modelview0", "glstate_matrix_texture0", "glstate_matrix_texture1",
    "glstate_matrix_texture2",   "glstate_matrix_texture3",   "glstate_matrix_texture4",
    "glstate_matrix_texture5",   "glstate_matrix_texture6",   "glstate_matrix_texture7"};

bool GetGpuProgramSupport(const std::string& text)
{
    const char* kind = FindProgramKind(text);
    if (kind && std::strcmp(kind, "!!ATIfs1.0") == 0)
        ConsolePrintf("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
    return kind == nullptr;
}

SharedGpuProgram* GpuProgramCache::Get(const std::string& text, ShaderErrors& errors)
{
    // One call both searches and enters. If the text is already there, insert leaves the stored
    // program untouched and only returns its position.
    std::pair<ProgramMap::iterator, bool> inserted = Programs().insert(std::make_pair(text, nullptr));
    if (!inserted.second)
    {
        SharedGpuProgram* program = inserted.first->second;
        // Only a real program counts as a shared hit and gains a reference; a remembered null does
        // neither.
        if (program)
        {
            ++g_SharedHits;
            ++program->refCount;
        }
        return program;
    }
    // No program object exists on this device for a recognised kind.
    if (!FindProgramKind(text))
    {
        // The match is with the whole text, and this case writes to the console only, leaving the
        // error list as it was. An unknown text is quoted by its first ten characters, or fully if
        // shorter.
        if (text == "!!error")
            ConsolePrintf("Shader had programs with errors, disabling subshader\n");
        else if (text.empty())
            errors.Add("Empty program string", -1, false);
        else
            errors.Add("Unrecognized program string: " + text.substr(0, 10) + " ...", -1, false);
    }
    ++g_NewTexts;
    return nullptr;
}

void GpuProgramCache::Release(SharedGpuProgram* program)
{
    if (!program)
        return;
    // The comparison sees the count before the decrement, so a count of 1 ends the program. The
    // entry goes first because its position is read from the program; map iterators stay valid
    // while other texts come and go.
    if (program->refCount-- <= 1)
    {
        Programs().erase(program->entry);
        delete program;
    }
}

int GpuProgramCache::GetNewTextCount()
{
    return g_NewTexts;
}

int GpuProgramCache::GetSharedHitCount()
{
    return g_SharedHits;
}

size_t GpuProgramCache::GetEntryCount()
{
    return Programs().size();
}

// Programs are deleted whatever their reference count, so pointers obtained from Get must not be
// used or released afterwards.
void GpuProgramCache::Clear()
{
    for (auto& entry : Programs())
        delete entry.second;
    Programs().clear();
    g_NewTexts = g_SharedHits = 0;
}

bool SetBuiltinMatrixParam(GpuProgramParameters::BuiltinMatrixSlot slots[kBuiltinGLMatrixCount], const char* name,
                           int index, int rows, int columns)
{
    for (int i = 0; i < kBuiltinGLMatrixCount; ++i)
    {
        if (std::strcmp(kBuiltinGLMatrixNames[i], name) == 0)
        {
            slots[i].index = int16_t(index);
            slots[i].rows = uint8_t(rows);
            slots[i].columns = uint8_t(columns);
            return true;
        }
    }
    return false;
}

void GpuProgramParameters::AddVectorParam(int index, int dimension, const char* name)
{
    const size_t length = std::strlen(name);
    // "_MainTex_ST" has 11 characters, so the first 8 give the texture name "_MainTex". The length
    // test keeps a bare "_ST" from naming an empty texture. The vector is also added as an
    // ordinary parameter below.
    if (dimension == 4 && length > 3 && std::strcmp(name + length - 3, "_ST") == 0)
    {
        const std::string texture(name, length - 3);
        scaleOffsetParams.push_back({index, FastPropertyName::Intern(texture.c_str())});
    }
    vectorParams.push_back({index, FastPropertyName::Intern(name), dimension});
    // Counted as four floats even when the dimension is smaller.
    valueSize += 16;
}

void GpuProgramParameters::AddMatrixParam(int index, const char* name, int rows, int columns)
{
    // A matrix the device supplies itself only fills its slot; it needs no property ID and no room
    // among the values.
    if (SetBuiltinMatrixParam(builtinMatrices, name, index, rows, columns))
        return;
    matrixParams.push_back({index, FastPropertyName::Intern(name), rows, columns});
    valueSize += 64;
}

void GpuProgramParameters::AddTextureParam(int index, const char* name, int dimension)
{
    textureParams.push_back({index, FastPropertyName::Intern(name), dimension});
    valueSize += 96;
}
