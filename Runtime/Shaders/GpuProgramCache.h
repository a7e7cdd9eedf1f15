#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ShaderErrors;

// GPU program texts start with a kind marker. This fixed-function device runs none of the
// kinds: every recognised text is declined, and passes run on the fixed-function state.
// Only texts of no known kind reach the cache, which reports them once per text.

// False for a text that starts with a recognised kind marker, true for any other text
// (including "!!error" and the empty text).
bool GetGpuProgramSupport(const std::string& text);

// A program object shared by every pass with the same program text.
struct SharedGpuProgram
{
    int refCount = 1;
    std::map<std::string, SharedGpuProgram*>::iterator entry;
};

// The cache of program objects by program text, for the life of the process.
class GpuProgramCache
{
public:
    // The shared program of the text, or null. A text seen for the first time is entered
    // and, unless it has a recognised kind, reported: "!!error" on the console, an empty
    // text and any other text as an error in the list (line -1). A text seen before that
    // has no program answers null again without a second report.
    static SharedGpuProgram* Get(const std::string& text, ShaderErrors& errors);
    // One reference less; the last one erases the entry and deletes the program.
    static void Release(SharedGpuProgram* program);

    static int GetNewTextCount();
    static int GetSharedHitCount();
    static size_t GetEntryCount();
    // Forgets every entry and both counters (tests).
    static void Clear();
};

enum
{
    kBuiltinGLMatrixCount = 15
};
// "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", ... the matrix
// parameters that a program receives from the device's own matrices.
extern const char* const kBuiltinGLMatrixNames[kBuiltinGLMatrixCount];

// The parameters of one sub-program, by register index and interned property name.
struct GpuProgramParameters
{
    struct VectorParam
    {
        int index;
        int nameID;
        int dimension;
    };
    struct MatrixParam
    {
        int index;
        int nameID;
        int rows;
        int columns;
    };
    struct TextureParam
    {
        int index;
        int nameID;
        int dimension;
    };
    // A vector named after a texture property and "_ST" receives that texture's scale
    // and offset.
    struct ScaleOffsetParam
    {
        int index;
        int textureNameID;
    };
    struct BuiltinMatrixSlot
    {
        int16_t index = -1;  // -1: the program has no such parameter
        uint8_t rows = 0;
        uint8_t columns = 0;
    };

    std::vector<VectorParam> vectorParams;
    std::vector<MatrixParam> matrixParams;
    std::vector<TextureParam> textureParams;
    std::vector<ScaleOffsetParam> scaleOffsetParams;
    BuiltinMatrixSlot builtinMatrices[kBuiltinGLMatrixCount];
    int valueSize = 0;  // bytes: 16 per vector, 64 per matrix, 96 per texture

    void AddVectorParam(int index, int dimension, const char* name);
    void AddMatrixParam(int index, const char* name, int rows, int columns);
    void AddTextureParam(int index, const char* name, int dimension);
};

// Stores {index, rows, columns} in the slot of a built-in GL matrix name; false for any
// other name.
bool SetBuiltinMatrixParam(GpuProgramParameters::BuiltinMatrixSlot slots[kBuiltinGLMatrixCount], const char* name,
                           int index, int rows, int columns);
