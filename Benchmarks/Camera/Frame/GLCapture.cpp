/*
 * Puts a switchable table of function pointers between the engine and the GL driver, so that one
 * frame can be forwarded, recorded or dropped without the engine noticing. While recording, a call
 * is written to a flat stream of 8-byte words with its borrowed data copied aside, then still
 * passed to the driver. Replay walks that stream and issues the calls straight to the driver.
 * Templates generate the recording, dropping and replaying functions from one list of entries.
 * Install must come first, as it sets the driver pointer and fills the tables; Clear belongs
 * before each new recording, since calls are otherwise appended to the old one.
 */
#include "GLCapture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>

// Every entry of the table, for the templates below.
#define TOLVU_GLES_ENTRIES(X)                                                                                     \
    X(genFramebuffers) X(deleteFramebuffers) X(bindFramebuffer) X(checkFramebufferStatus)                         \
    X(framebufferRenderbuffer) X(framebufferTexture2D) X(genRenderbuffers) X(deleteRenderbuffers)                 \
    X(bindRenderbuffer) X(renderbufferStorage) X(getRenderbufferParameteriv) X(renderbufferStorageMultisample)    \
    X(resolveMultisampleFramebuffer) X(discardFramebuffer) X(getIntegerv) X(getError) X(getString) X(viewport)   \
    X(pixelStorei) X(readPixels) X(clearColor) X(clear) X(enable) X(disable) X(blendFunc) X(alphaFunc)           \
    X(colorMask) X(depthFunc) X(depthMask) X(cullFace) X(frontFace) X(polygonOffset) X(clearDepthf)              \
    X(clearStencil) X(scissor) X(hint) X(lightModelf) X(lightModelfv) X(lightf) X(lightfv) X(materialf)          \
    X(materialfv) X(fogf) X(fogfv) X(fogx) X(color4f) X(activeTexture) X(clientActiveTexture)                    \
    X(enableClientState) X(disableClientState) X(matrixMode) X(loadMatrixf) X(loadIdentity) X(rotatef)           \
    X(multMatrixf) X(getFloatv) X(genTextures) X(deleteTextures) X(isTexture) X(bindTexture) X(texParameteri)    \
    X(texParameterf) X(texImage2D) X(texSubImage2D) X(compressedTexImage2D) X(copyTexSubImage2D) X(texEnvi)     \
    X(texEnvf) X(texEnvfv) X(vertexPointer) X(normalPointer) X(colorPointer) X(texCoordPointer) X(drawArrays)    \
    X(drawElements) X(genBuffers) X(deleteBuffers) X(bindBuffer) X(bufferData) X(bufferSubData) X(flush)         \
    X(finish) X(genVertexArrays) X(bindVertexArray) X(deleteVertexArrays) X(generateMipmap)

namespace GLCapture
{
namespace
{
#define TOLVU_COUNT_ENTRY(name) +1
// The table holds nothing but function pointers, so its size divided by a pointer's gives the
// number of entries. A field added to the table but not to the list stops the build here, rather
// than leaving a null entry at run time.
static_assert(sizeof(GLESFunctions) == (0 TOLVU_GLES_ENTRIES(TOLVU_COUNT_ENTRY)) * sizeof(void*),
              "every entry of the table is listed");
#undef TOLVU_COUNT_ENTRY

// The engine is given this table's address, so a mode change overwrites its contents and leaves
// the address alone.
GLESFunctions g_Table = {};
GLESFunctions g_Pass = {}, g_Record = {}, g_Drop = {};
const GLESFunctions* g_Driver = nullptr;

// The recording: each call is its replay function, then one 8-byte slot per argument.
using ReplayFunction = const uint64_t* (*)(const uint64_t* slots);
// A call with three arguments takes four words: at index 0 its replay function, at 1 to 3 the
// arguments, and the next call starts at 4.
std::vector<uint64_t> g_Stream;
size_t g_Calls = 0, g_Draws = 0;
// Owns the memory that pointer slots in the stream refer to. The blocks stay where they are when
// the vector grows, so a stored address holds until Clear.
std::vector<std::unique_ptr<uint8_t[]>> g_Copies;
// A set, so an entry called many times in the frame is reported once.
std::set<std::string> g_Unreplayable;
// Where replayed queries write their answers, in place of the caller's (long gone) memory.
alignas(16) uint8_t g_Scratch[256];

template<class T>
uint64_t ToSlot(T value)
{
    static_assert(sizeof(T) <= sizeof(uint64_t) && std::is_trivially_copyable_v<T>, "an argument fits a slot");
    // Zeroed first because a narrower argument fills part of the word: a GLfloat writes 4 of the 8
    // bytes. FromSlot reads the same leading bytes back, whatever the byte order.
    uint64_t slot = 0;
    std::memcpy(&slot, &value, sizeof(T));
    return slot;
}

template<class T>
T FromSlot(uint64_t slot)
{
    T value;
    std::memcpy(&value, &slot, sizeof(T));
    return value;
}

uint64_t Copy(const void* data, size_t bytes)
{
    // Null must stay null, as it has a meaning of its own: bufferData with null reserves storage
    // without filling it. With zero bytes there is nothing to copy, and the original pointer is
    // kept.
    if (data == nullptr || bytes == 0)
        return ToSlot(data);
    g_Copies.emplace_back(new uint8_t[bytes]);
    std::memcpy(g_Copies.back().get(), data, bytes);
    return ToSlot(static_cast<const void*>(g_Copies.back().get()));
}

uint64_t Scratch()
{
    // Replayed queries share this one buffer and overwrite each other's answers, which nothing
    // reads.
    return ToSlot(static_cast<void*>(g_Scratch));
}

// The client vertex arrays of the default vertex-array object as the recorded calls set them:
// a draw copies the part it reads, so that a replay draws what the frame drew even where the
// engine reused the memory for a later draw (the dynamic buffer does, batch after batch).
struct ClientArray
{
    size_t slot = 0;  // the pointer argument's slot in the stream; 0 for none
    const uint8_t* pointer = nullptr;
    size_t elementBytes = 0;
    size_t stride = 0;
    bool enabled = false;
    const uint8_t* copy = nullptr;
    size_t copied = 0;
};
const int kTextureUnits = 8;
ClientArray g_Position, g_Normal, g_Colour, g_TexCoords[kTextureUnits];
int g_ClientUnit = 0;
// The bindings as recorded calls last set them. They decide whether a pointer argument is client
// memory, which must be copied, or an offset into a buffer, which must not be followed.
GLuint g_ArrayBuffer = 0, g_VertexArray = 0;
bool g_DataChanged = false;

size_t TypeBytes(GLenum type)
{
    switch (type)
    {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    // Covers the four-byte types, GL_FLOAT and GL_FIXED.
    default:
        return 4;
    }
}

ClientArray* ArrayOf(GLenum array)
{
    switch (array)
    {
    case GL_VERTEX_ARRAY:
        return &g_Position;
    case GL_NORMAL_ARRAY:
        return &g_Normal;
    case GL_COLOR_ARRAY:
        return &g_Colour;
    case GL_TEXTURE_COORD_ARRAY:
        // The texture coordinate array has one state per client unit, so the answer depends on the
        // last recorded clientActiveTexture.
        return &g_TexCoords[g_ClientUnit];
    default:
        return nullptr;
    }
}

// A pointer call at the slot (counted from the end of the stream before the call is added).
void SetArray(ClientArray& array, size_t argument, GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    // With a named vertex-array object bound, the call changes that object's arrays and not the
    // default ones followed here.
    if (g_VertexArray != 0)
        return;
    // Size counts components: 3 floats give 12 bytes, 4 unsigned bytes give 4. normalPointer has
    // no size argument, so its caller passes 3.
    array.elementBytes = size_t(size) * TypeBytes(type);
    // In GL a stride of 0 means tightly packed, so the step becomes the element's own size.
    array.stride = stride != 0 ? size_t(stride) : array.elementBytes;
    array.pointer = g_ArrayBuffer == 0 ? static_cast<const uint8_t*>(pointer) : nullptr;
    // The call is not in the stream yet: its function goes to index size() and its arguments
    // follow. For vertexPointer on an empty stream, argument 3 lands at 0 + 1 + 3 = 4. Index 0
    // always holds a function, which leaves 0 free to mean none.
    array.slot = array.pointer != nullptr ? g_Stream.size() + 1 + argument : 0;
    // A new pointer call has its own slot to patch, so a copy made for the previous call no longer
    // counts.
    array.copy = nullptr;
    array.copied = 0;
}

// Before a draw reading vertices 0..last: each enabled client array's part is copied once and
// its pointer call made to point at the copy.
void KeepVertices(size_t last)
{
    if (g_VertexArray != 0)
        return;
    ClientArray* arrays[3 + kTextureUnits] = {&g_Position, &g_Normal, &g_Colour};
    for (int unit = 0; unit < kTextureUnits; ++unit)
        arrays[3 + unit] = &g_TexCoords[unit];
    for (ClientArray* array : arrays)
    {
        // Slot 0 covers arrays sourced from a buffer object and arrays whose pointer was not set
        // in this recording; neither has a slot to patch.
        if (!array->enabled || array->slot == 0)
            continue;
        // The last vertex counts for its element only, not a full stride, so an interleaved array
        // is not read past its end. With last 23, stride 32 and a 12-byte element this is 23 * 32
        // + 12 = 748 bytes.
        const size_t bytes = last * array->stride + array->elementBytes;
        if (array->copy != nullptr)
        {
            // Drawn again through the same call: the replay holds only if the data stayed.
            if (std::memcmp(array->copy, array->pointer, std::min(bytes, array->copied)) != 0)
                g_DataChanged = true;
            // The copy already reaches far enough. A draw that reads further takes a new, longer
            // copy, and the patched slot then serves the earlier draws too.
            if (bytes <= array->copied)
                continue;
        }
        const uint64_t copy = Copy(array->pointer, bytes);
        // Patched by index, since the stream may have been reallocated after the pointer call was
        // added.
        g_Stream[array->slot] = copy;
        array->copy = FromSlot<const uint8_t*>(copy);
        array->copied = bytes;
    }
}

size_t LastIndex(GLsizei count, GLenum type, const void* indices)
{
    // Starts at 0, so a draw without indices still yields vertex 0. Types other than
    // GL_UNSIGNED_BYTE are read as 16-bit.
    size_t last = 0;
    for (GLsizei i = 0; i < count; ++i)
        last = std::max<size_t>(last, type == GL_UNSIGNED_BYTE ? static_cast<const uint8_t*>(indices)[i]
                                                                : static_cast<const uint16_t*>(indices)[i]);
    return last;
}

// Compares table members at compile time. Members with different signatures have different types,
// which == would refuse to compile; here they just give false.
template<auto A, auto B>
constexpr bool kSame = false;
template<auto A>
constexpr bool kSame<A, A> = true;

size_t FloatValues(GLenum name, std::initializer_list<GLenum> fours)
{
    // The count must match what GL reads for that name: GL_POSITION gives 4 floats,
    // GL_SPOT_DIRECTION 3, a single factor such as GL_CONSTANT_ATTENUATION 1. Too many would read
    // past the caller's array.
    for (GLenum four : fours)
        if (name == four)
            return 4;
    return name == GL_SPOT_DIRECTION ? 3 : 1;
}

// Points the slots of data the call only lends at copies or at the scratch answer; false for
// a call that a replay cannot repeat.
template<auto M, class Arguments>
bool KeepData(uint64_t* slots, const Arguments& a)
{
    using F = GLESFunctions;
    using std::get;
    // The chain is settled at compile time, so a branch may use argument positions that other
    // entries lack.
    if constexpr (kSame<M, &F::loadMatrixf> || kSame<M, &F::multMatrixf>)
        slots[0] = Copy(get<0>(a), 16 * sizeof(GLfloat));
    else if constexpr (kSame<M, &F::lightModelfv> || kSame<M, &F::fogfv>)
        slots[1] = Copy(get<1>(a), FloatValues(get<0>(a), {GL_LIGHT_MODEL_AMBIENT, GL_FOG_COLOR}) * sizeof(GLfloat));
    else if constexpr (kSame<M, &F::lightfv>)
        slots[2] = Copy(get<2>(a),
                        FloatValues(get<1>(a), {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION}) * sizeof(GLfloat));
    else if constexpr (kSame<M, &F::materialfv>)
        slots[2] = Copy(get<2>(a), (get<1>(a) == GL_SHININESS ? 1 : 4) * sizeof(GLfloat));
    else if constexpr (kSame<M, &F::texEnvfv>)
        slots[2] = Copy(get<2>(a), FloatValues(get<1>(a), {GL_TEXTURE_ENV_COLOR}) * sizeof(GLfloat));
    else if constexpr (kSame<M, &F::bufferData>)
        slots[2] = Copy(get<2>(a), size_t(get<1>(a)));
    else if constexpr (kSame<M, &F::bufferSubData>)
        slots[3] = Copy(get<3>(a), size_t(get<2>(a)));
    else if constexpr (kSame<M, &F::discardFramebuffer>)
        slots[2] = Copy(get<2>(a), size_t(get<1>(a)) * sizeof(GLenum));
    // The device draws indices from client memory only (it binds no element buffer).
    else if constexpr (kSame<M, &F::drawElements>)
    {
        // The highest index, not the count, bounds the vertices read. The indices are copied as
        // well: 36 short ones take 72 bytes.
        KeepVertices(LastIndex(get<1>(a), get<2>(a), get<3>(a)));
        slots[3] = Copy(get<3>(a), size_t(get<1>(a)) * (get<2>(a) == GL_UNSIGNED_BYTE ? 1 : 2));
    }
    else if constexpr (kSame<M, &F::drawArrays>)
    {
        // First 4 and count 6 read up to vertex 9. Without the guard, first 0 and count 0 would
        // wrap round to a huge last vertex.
        if (get<2>(a) > 0)
            KeepVertices(size_t(get<1>(a)) + size_t(get<2>(a)) - 1);
    }
    else if constexpr (kSame<M, &F::vertexPointer>)
        SetArray(g_Position, 3, get<0>(a), get<1>(a), get<2>(a), get<3>(a));
    else if constexpr (kSame<M, &F::colorPointer>)
        SetArray(g_Colour, 3, get<0>(a), get<1>(a), get<2>(a), get<3>(a));
    else if constexpr (kSame<M, &F::texCoordPointer>)
        SetArray(g_TexCoords[g_ClientUnit], 3, get<0>(a), get<1>(a), get<2>(a), get<3>(a));
    else if constexpr (kSame<M, &F::normalPointer>)
        SetArray(g_Normal, 2, 3, get<0>(a), get<1>(a), get<2>(a));
    else if constexpr (kSame<M, &F::enableClientState> || kSame<M, &F::disableClientState>)
    {
        if (ClientArray* array = g_VertexArray == 0 ? ArrayOf(get<0>(a)) : nullptr)
            array->enabled = kSame<M, &F::enableClientState>;
    }
    else if constexpr (kSame<M, &F::clientActiveTexture>)
        g_ClientUnit = std::clamp(int(get<0>(a)) - GL_TEXTURE0, 0, kTextureUnits - 1);
    else if constexpr (kSame<M, &F::bindBuffer>)
    {
        if (get<0>(a) == GL_ARRAY_BUFFER)
            g_ArrayBuffer = get<1>(a);
    }
    else if constexpr (kSame<M, &F::bindVertexArray>)
        g_VertexArray = get<0>(a);
    else if constexpr (kSame<M, &F::getIntegerv> || kSame<M, &F::getFloatv>)
        slots[1] = Scratch();
    else if constexpr (kSame<M, &F::getRenderbufferParameteriv>)
        slots[2] = Scratch();
    else if constexpr (kSame<M, &F::genFramebuffers> || kSame<M, &F::deleteFramebuffers> ||
                       kSame<M, &F::genRenderbuffers> || kSame<M, &F::deleteRenderbuffers> ||
                       kSame<M, &F::genTextures> || kSame<M, &F::deleteTextures> || kSame<M, &F::genBuffers> ||
                       kSame<M, &F::deleteBuffers> || kSame<M, &F::genVertexArrays> ||
                       kSame<M, &F::deleteVertexArrays> || kSame<M, &F::texImage2D> ||
                       kSame<M, &F::texSubImage2D> || kSame<M, &F::compressedTexImage2D> ||
                       kSame<M, &F::readPixels> || kSame<M, &F::renderbufferStorage> ||
                       kSame<M, &F::renderbufferStorageMultisample>)
        return false;
    (void)slots;
    (void)a;
    // Calls that carry plain values match no branch above and replay from their slots as they
    // stand.
    return true;
}

template<auto M, class Function>
struct Entry;

// M is part of the type, so two entries with the same signature still get separate functions and
// names. The functions are plain static ones, as the table needs, and M tells them which driver
// entry to call.
template<auto M, class R, class... A>
struct Entry<M, R (*)(A...)>
{
    static constexpr size_t kArguments = sizeof...(A);
    static inline const char* s_Name = "";

    static R GL_APIENTRY Record(A... a)
    {
        // The extra element keeps the array from having zero length for calls without arguments,
        // such as flush. It is not written to the stream.
        uint64_t slots[kArguments + 1] = {ToSlot(a)...};
        // Must run before the stream grows, because SetArray works out its slot from the current
        // end.
        if (!KeepData<M>(slots, std::tuple<A...>(a...)))
            g_Unreplayable.insert(s_Name);
        const ReplayFunction replay = &Replay;
        uint64_t head = 0;
        static_assert(sizeof(replay) == sizeof(head), "a function pointer fits a slot");
        std::memcpy(&head, &replay, sizeof(head));
        g_Stream.push_back(head);
        g_Stream.insert(g_Stream.end(), slots, slots + kArguments);
        ++g_Calls;
        if constexpr (kSame<M, &GLESFunctions::drawElements> || kSame<M, &GLESFunctions::drawArrays>)
            ++g_Draws;
        // The driver gets the caller's own arguments, not the copies, so the recorded frame is
        // drawn normally and its queries answer the engine.
        return (g_Driver->*M)(a...);
    }

    static R GL_APIENTRY Drop(A...)
    {
        if constexpr (!std::is_void_v<R>)
            return R();
    }

    static const uint64_t* Replay(const uint64_t* slots)
    {
        Call(slots, std::index_sequence_for<A...>());
        // Steps over this call's arguments to the next call's function, which is how Replay finds
        // its way without stored lengths.
        return slots + kArguments;
    }

    template<size_t... I>
    static void Call(const uint64_t* slots, std::index_sequence<I...>)
    {
        (void)slots;
        (g_Driver->*M)(FromSlot<std::tuple_element_t<I, std::tuple<A...>>>(slots[I])...);
    }
};

// Naming a member through an lvalue gives a reference type; the reference is removed so that
// Entry's function pointer specialisation matches.
template<auto M>
using EntryOf = Entry<M, std::remove_cvref_t<decltype(std::declval<GLESFunctions&>().*M)>>;

// Queries keep their answers in the dropping table: the engine's logic may depend on them.
template<auto M>
constexpr bool IsQuery()
{
    using F = GLESFunctions;
    return kSame<M, &F::getIntegerv> || kSame<M, &F::getFloatv> || kSame<M, &F::getError> ||
           kSame<M, &F::getString> || kSame<M, &F::checkFramebufferStatus> ||
           kSame<M, &F::getRenderbufferParameteriv> || kSame<M, &F::isTexture>;
}

template<auto M>
void Fill(const char* name)
{
    EntryOf<M>::s_Name = name;
    g_Pass.*M = g_Driver->*M;
    // A missing extension entry stays missing in every table.
    g_Record.*M = g_Driver->*M ? &EntryOf<M>::Record : nullptr;
    // A dropped call returns a zero value of its type, or nothing if it is void.
    g_Drop.*M = !(g_Driver->*M) ? nullptr : IsQuery<M>() ? g_Driver->*M : &EntryOf<M>::Drop;
}
}  // namespace

void Install()
{
    g_Driver = &GetDriverGLESFunctions();
#define TOLVU_FILL_ENTRY(name) Fill<&GLESFunctions::name>(#name);
    TOLVU_GLES_ENTRIES(TOLVU_FILL_ENTRY)
#undef TOLVU_FILL_ENTRY
    g_Table = g_Pass;
    InstallGLESFunctions(&g_Table);
}

void SetMode(Mode mode)
{
    // Copies a whole table over the installed one, so the change takes effect from the engine's
    // next GL call. Before Install the three sources are still empty.
    g_Table = mode == Mode::kRecord ? g_Record : mode == Mode::kDrop ? g_Drop : g_Pass;
}

void Clear()
{
    // The stream and the copies go together, as pointer slots in the stream refer to the copies.
    g_Stream.clear();
    g_Copies.clear();
    g_Unreplayable.clear();
    g_Calls = g_Draws = 0;
    g_DataChanged = false;
    // Arrays set before the recording are not in it; whether one is enabled is not known
    // until the recording says, so an array it sets counts as enabled until disabled.
    for (ClientArray* array : {&g_Position, &g_Normal, &g_Colour})
        *array = ClientArray{0, nullptr, 0, 0, true, nullptr, 0};
    for (ClientArray& array : g_TexCoords)
        array = ClientArray{0, nullptr, 0, 0, true, nullptr, 0};
}

size_t CallCount()
{
    return g_Calls;
}

size_t DrawCount()
{
    return g_Draws;
}

std::vector<std::string> Unreplayable()
{
    std::vector<std::string> names(g_Unreplayable.begin(), g_Unreplayable.end());
    // Reported beside the call names, because a replay from one copy could not give both draws
    // their own data.
    if (g_DataChanged)
        names.push_back("a client vertex array changed between two draws of one pointer");
    return names;
}

void Replay()
{
    // Replaying leaves the stream unchanged, so it can be repeated. The calls go to the driver
    // directly, past the installed table, and start from whatever state the context holds.
    const uint64_t* at = g_Stream.data();
    const uint64_t* const end = at + g_Stream.size();
    // Each step moves past one whole call, so the walk lands exactly on the end. An empty
    // recording does nothing.
    while (at != end)
    {
        ReplayFunction replay;
        std::memcpy(&replay, at, sizeof(replay));
        at = replay(at + 1);
    }
}
}  // namespace GLCapture
