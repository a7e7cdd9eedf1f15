/*
 * Builds PNG files from hand-packed rows and decodes 8-bit RGB or RGBA files back into rows. Write
 * emits the signature and then passes the header, the extra chunks, the compressed pixels and the
 * end marker through Chunk, which adds length and checksum. Read walks the same chunk layout,
 * verifies each checksum, inflates the joined pixel data and undoes the row filters. Failures in
 * Read are reported through Decoded::error, and the functions share no state.
 */
#pragma once
// A small PNG reader and writer over zlib alone, independent of the engine's codecs:
// the writer makes hand-specified inputs (any colour type and depth, extra chunks), the
// reader checks what the engine wrote (8-bit, not interlaced, all five row filters).
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace PNGTest
{
typedef std::vector<uint8_t> Bytes;

// PNG stores integers with the highest byte first, so 0x00000102 is written as 00 00 01 02.
inline void Put32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}
// The caller must make sure that four bytes are readable at p. Each byte is widened to uint32_t
// before shifting, because a plain int could overflow when a byte of 0x80 or more moves up by 24.
inline uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// type must have at least four characters, since exactly four are copied. The stored length counts
// the data alone, while the checksum covers the type and the data, which is why both are first
// joined in one buffer.
inline void Chunk(Bytes& out, const char* type, const Bytes& data)
{
    Put32(out, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// rows: each file row's packed samples, without the filter byte (filter 0 is added).
// extra: chunks placed between the header and the pixels, (type, data).
inline Bytes Write(uint32_t width, uint32_t height, int bitDepth, int colorType, const std::vector<Bytes>& rows,
                   const std::vector<std::pair<std::string, Bytes>>& extra = {})
{
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    Put32(header, width);
    Put32(header, height);
    // The three zeros after depth and colour type select the standard compression, the standard
    // filter set and no interlacing.
    header.insert(header.end(), {uint8_t(bitDepth), uint8_t(colorType), 0, 0, 0});
    Chunk(out, "IHDR", header);
    for (const auto& chunk : extra)
        Chunk(out, chunk.first.c_str(), chunk.second);
    Bytes raw;
    for (const Bytes& row : rows)
    {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // compressBound gives the worst-case size for the buffer. compress then replaces packedSize
    // with the real size, and the buffer must be cut to it or the chunk would carry trailing
    // garbage.
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
    packed.resize(packedSize);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

// An empty error means that decoding succeeded. After a failure the other fields may hold whatever
// was read before it, so check error first.
struct Decoded
{
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    std::vector<Bytes> rows;  // file order, top first
    std::string error;
};

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c =
// 15 the estimate is 15, the distances are 5, 5 and 0, and c is returned.
inline int PaethPredictor(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

inline Decoded Read(const Bytes& file)
{
    Decoded d;
    if (file.size() < 8 || file[0] != 0x89 || file[1] != 'P')
    {
        d.error = "no signature";
        return d;
    }
    // The compressed stream may be split over several IDAT chunks, so their data is joined here
    // and inflated once after the loop.
    Bytes idat;
    // Twelve bytes is the smallest chunk: length, type and checksum of four bytes each with no
    // data. Fewer bytes left at the end simply stop the loop.
    for (size_t at = 8; at + 12 <= file.size();)
    {
        const uint32_t length = Get32(&file[at]);
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const uint8_t* data = &file[at + 8];
        // This has to come before the checksum test, which reads length bytes of data and the four
        // bytes after them.
        if (at + 12 + length > file.size())
        {
            d.error = "chunk past the end";
            return d;
        }
        if (Get32(data + length) != uint32_t(crc32(0, &file[at + 4], uInt(length + 4))))
        {
            d.error = "bad crc in " + type;
            return d;
        }
        if (type == "IHDR")
        {
            d.width = Get32(data);
            d.height = Get32(data + 4);
            d.bitDepth = data[8];
            d.colorType = data[9];
        }
        else if (type == "IDAT")
            idat.insert(idat.end(), data, data + length);
        at += 12 + length;
    }
    // Other colour types give 0 channels and are refused below. A file without a header also ends
    // there, because its depth is still 0.
    const int channels = d.colorType == 6 ? 4 : d.colorType == 2 ? 3 : 0;
    if (d.bitDepth != 8 || channels == 0)
    {
        d.error = "only 8-bit RGB and RGBA are read";
        return d;
    }
    const size_t stride = size_t(d.width) * channels;
    uLongf rawSize = uLongf((stride + 1) * d.height);
    Bytes raw(rawSize);
    // uncompress sets rawSize to the bytes it produced, so comparing it with the buffer size also
    // catches a stream that is too short for the image.
    if (uncompress(raw.data(), &rawSize, idat.data(), uLong(idat.size())) != Z_OK || rawSize != raw.size())
    {
        d.error = "bad pixel data";
        return d;
    }
    // The row above the first one counts as all zeros for the filters.
    Bytes previous(stride, 0);
    for (uint32_t y = 0; y < d.height; ++y)
    {
        const uint8_t filter = raw[y * (stride + 1)];
        // Each stored row takes stride + 1 bytes, and the extra 1 in the start offset skips its
        // filter byte.
        Bytes row(raw.begin() + y * (stride + 1) + 1, raw.begin() + (y + 1) * (stride + 1));
        for (size_t i = 0; i < stride; ++i)
        {
            // Here a is the same channel one pixel to the left, b the one above and c the one
            // above left, with 0 outside the image. The row is rebuilt in place from left to
            // right, so a is already decoded when it is read.
            const int a = i >= size_t(channels) ? row[i - channels] : 0, b = previous[i],
                      c = i >= size_t(channels) ? previous[i - channels] : 0;
            const int add = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? PaethPredictor(a, b, c) : 0;
            // Filter sums wrap modulo 256, so 250 + 10 becomes 4.
            row[i] = uint8_t(row[i] + add);
        }
        d.rows.push_back(row);
        previous = row;
    }
    return d;
}
} // namespace PNGTest
