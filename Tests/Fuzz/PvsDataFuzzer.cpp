// Fuzz target for a level's occlusion data: the bytes are a scene's "m_PVSData", decoded as
// loading does it (with every engine class registered), and when the scene accepted them
// the decoded form answers its four queries at points and boxes taken from the input's
// tail and at the corners of its bounds, and the scene culls through it.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes a few valid
// streams (with and without a matrix, code trees, cell and box trees) into the folder it is
// given.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/PvsDataDecoder.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Camera/PvsStreamWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(TOLVU_FUZZ_SEED_WRITER)

namespace
{
// A small level: cells split along x and z, objects in columns, a box tree along y.
std::vector<uint8_t> MakeStream(uint32_t columns, uint32_t rows, bool boxTree)
{
    PvsStreamWriter w;
    const uint32_t cells = rows + 1, objects = columns + 1;
    w.Header(columns, rows, objects, cells, objects, 5, boxTree ? 3 : 0, 12);
    std::vector<int> cellRows, objectColumns, table;
    for (uint32_t i = 0; i < cells; ++i)
        cellRows.push_back(i < rows ? int(i) : -1);
    for (uint32_t i = 0; i < objects; ++i)
    {
        objectColumns.push_back(i < columns ? int(columns - 1 - i) : -1);
        table.push_back(int(i * 2));
    }
    w.IndexArray(cellRows, 12);
    w.IndexArray(objectColumns, 12);
    w.ObjectTable(table, 12);
    if (columns * rows > 0)
        w.Matrix(columns, rows, [](uint32_t c, uint32_t r) { return (c + 2 * r) % 3 != 0; });
    w.Bounds(-8, -8, -8, 8, 8, 8);
    w.Inner(1, 2, 0, 0.0f);
    w.Inner(3, 4, 2, -1.0f);
    w.Leaf(0);
    w.Leaf(1);
    w.Leaf(rows > 1 ? 2 : 0);
    if (boxTree)
    {
        w.Inner(1, 2, 1, 0.5f);
        w.Leaf(0);
        w.Leaf(columns > 1 ? 1 : 0);
    }
    return w.Bytes();
}

}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    struct Shape
    {
        uint32_t columns, rows;
        bool boxTree;
    } shapes[] = {{0, 0, false}, {1, 1, true}, {3, 2, true}, {7, 5, false}, {19, 9, true}, {33, 17, true}};
    int written = 0, wanted = 0;
    for (const Shape& shape : shapes)
    {
        ++wanted;
        const std::vector<uint8_t> bytes = MakeStream(shape.columns, shape.rows, shape.boxTree);
        // A seed the decoder refuses would start the fuzzing from nothing.
        std::vector<uint32_t> decoded(PvsDataDecoder::GetDecodedSize(bytes.data(), bytes.size()) / 4 + 1);
        if (PvsDataDecoder::Decode(decoded.data(), decoded.size() * 4, bytes.data(), bytes.size()) !=
            PvsDataDecoder::kDecoded)
        {
            std::fprintf(stderr, "seed %d does not decode\n", wanted);
            continue;
        }
        const std::string path = std::string(argv[1]) + "/pvs-" + std::to_string(wanted);
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            written += std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            std::fclose(f);
        }
    }
    return written == wanted ? 0 : 1;
}

#else

namespace
{
void RegisterClasses()
{
    RegisterAllClasses();
    Object::InitializeClasses();
}

float FloatAt(const uint8_t* data, size_t size, size_t& offset)
{
    if (offset + 4 > size)
        return 0.0f;
    float value;
    std::memcpy(&value, data + offset, 4);
    offset += 4;
    return value;
}

void Query(const PvsDataDecoder& pvs, const Vector3f& a, const Vector3f& b, std::vector<int>& out)
{
    const int cell = pvs.FindCell(a);
    for (int c : {cell, 0, 1, -1, int(pvs.GetHeader().cellCount)})
    {
        const int count = pvs.CountVisibleObjects(c);
        out.assign(size_t(count > 0 ? count : 0) + 1, -1);
        const int written = pvs.GetVisibleObjects(c, out.data());
        if (written != count)
            __builtin_trap();
        // The fast form, into exactly the room it asks for, finds the same objects.
        std::vector<int> all(pvs.GetHeader().objectCount);
        const int fast = pvs.GetVisibleObjectsWithRoomForAll(c, all.data());
        if (fast != count || !std::equal(all.begin(), all.begin() + fast, out.begin()))
            __builtin_trap();
        for (int object = -1; object < 4; ++object)
            pvs.IsObjectVisible(object, c);
        pvs.IsBoxVisible(c, a, b);
        pvs.IsBoxVisible(c, b, a);
    }
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterClasses();
    // Refusals are logged; the run does not need to see them.
    SetConsoleStream(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    Tolvu::Scene* scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
    scene->SetPVSData(std::vector<UInt8>(data, data + size), std::vector<PPtr<Renderer>>(3));
    if (const void* decoded = scene->GetDecodedPVS())
    {
        const PvsDataDecoder pvs(decoded);
        const PvsDataDecoder::Header& h = pvs.GetHeader();
        std::vector<int> out;
        // Points from the last 24 bytes, then the bounds' corners and centre.
        size_t offset = size >= 24 ? size - 24 : size;
        const Vector3f a(FloatAt(data, size, offset), FloatAt(data, size, offset), FloatAt(data, size, offset));
        const Vector3f b(FloatAt(data, size, offset), FloatAt(data, size, offset), FloatAt(data, size, offset));
        Query(pvs, a, b, out);
        Query(pvs, h.boundsMin, h.boundsMax, out);
        Query(pvs, h.boundsMax, h.boundsMin, out);
        const Vector3f centre((h.boundsMin.x + h.boundsMax.x) * 0.5f, (h.boundsMin.y + h.boundsMax.y) * 0.5f,
                              (h.boundsMin.z + h.boundsMax.z) * 0.5f);
        Query(pvs, centre, h.boundsMax, out);

        // The scene's culling through the decoded form, with nothing to find.
        Plane planes[6];
        for (int i = 0; i < 6; ++i)
            planes[i] = Plane(Vector3f(0, 0, 0), 1.0f);
        float far[32] = {};
        scene->Cull(centre, [](void*, SceneNode&, const Plane*, int, bool) {}, nullptr, planes, ~0u, far, nullptr,
                    true, 1);
    }
    DestroySingleObject(scene);
    return 0;
}

#endif
