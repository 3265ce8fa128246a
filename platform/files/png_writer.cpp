#include "platform/files/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/base/threads.h"
#include "platform/files/output_file.h"

namespace {

constexpr uint8_t line_colour = 15;
// Packed rows are compressed in bands of about this many bytes, each band on one thread.
constexpr size_t band_bytes = size_t(128) << 10;
// An image of fewer packed bytes than two bands is one band on the calling thread, and is
// scanned there: a millisecond or so, of which other threads would take a good part to start.
constexpr size_t least_banded_bytes = 2 * band_bytes;
// Bands compressed and not yet written, a thread: enough that a thread seldom waits for
// the band before its own to be written, few enough to bound the memory.
constexpr int bands_in_flight_per_thread = 2;

// Whether the pixels in [first, end) are all the background (0) or the lines' colour, as
// in every figure the programs draw: then one bit a pixel holds the image.
bool black_and_lines(const uint8_t* first, const uint8_t* end) {
    static_assert(line_colour == 15, "a colour of four equal bits");
    // p is 0 or 15 exactly when its high bits are clear and its four low bits are equal;
    // in bit operations only, so that the compiler takes many pixels at a time.
    unsigned other = 0;
    for (const uint8_t* p = first; p != end; ++p) other |= (*p & 0xf0u) | ((*p ^ (*p >> 1)) & 7u);
    return other == 0;
}

bool black_and_lines(const framebuffer& fb, int threads) {
    // In turns of a band's pixels at one bit each; an image that would be one band, at once.
    const size_t pixels = fb.pixels.size(), share = pixels < least_banded_bytes * 8 ? pixels : band_bytes * 8;
    const size_t shares = (pixels + share - 1) / share;
    std::atomic<bool> other = false;
    crew(int(std::min(size_t(std::max(threads, 1)), shares)), 0).run(shares, [&](size_t i, int) {
        const uint8_t* first = fb.pixels.data() + i * share;
        if (!other.load(std::memory_order_relaxed) &&
            !black_and_lines(first, first + std::min(share, pixels - i * share)))
            other = true;
    });
    return !other;
}

// One row at `bits` a pixel (1: background or line colour; 4: a palette index), packed
// from the high bits of each byte down; the last byte is padded with background.
template <int bits>
void pack_row(const uint8_t* src, int width, uint8_t* row) {
    constexpr int per_byte = 8 / bits;
    const auto code = [](uint8_t p) { return bits == 1 ? p & 1u : p & 15u; };  // 1 bit: p is 0 or 15
    const int whole = width / per_byte;
    for (int i = 0; i < whole; ++i, src += per_byte) {
        unsigned byte = 0;
        for (int k = 0; k < per_byte; ++k) byte = byte << bits | code(src[k]);
        row[i] = uint8_t(byte);
    }
    if (const int rest = width - whole * per_byte) {
        unsigned byte = 0;
        for (int k = 0; k < per_byte; ++k) byte = byte << bits | (k < rest ? code(src[k]) : 0u);
        row[whole] = uint8_t(byte);
    }
}

void put_32(uint8_t* to, uint32_t value) {
    for (int i = 0; i < 4; ++i) to[i] = uint8_t(value >> (24 - 8 * i));
}

uLong crc_of_type(const char* type) { return crc32(0, reinterpret_cast<const Bytef*>(type), 4); }

bool put(FILE* out, const uint8_t* bytes, size_t size) { return size == 0 || std::fwrite(bytes, 1, size, out) == size; }

// A chunk of `size` bytes of data (and `tail`, when given, after them) whose CRC over
// its type and data is `crc`.
bool write_chunk(FILE* out, const char* type, const uint8_t* data, size_t size, uLong crc,
                 const uint8_t* tail = nullptr, size_t tail_size = 0) {
    uint8_t head[8], end[4];
    put_32(head, uint32_t(size + tail_size));
    std::copy(type, type + 4, head + 4);
    put_32(end, uint32_t(crc));
    return put(out, head, 8) && put(out, data, size) && put(out, tail, tail_size) && put(out, end, 4);
}

bool write_chunk(FILE* out, const char* type, const uint8_t* data, size_t size) {
    // crc32 of no data would start the CRC again, not go on.
    return write_chunk(out, type, data, size, size ? crc32(crc_of_type(type), data, uInt(size)) : crc_of_type(type));
}

// The signature, the header and the palette: 2 colours at 1 bit a pixel, else all 16.
bool write_head(const framebuffer& fb, FILE* out, int bits) {
    static const uint8_t signature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
    uint8_t header[13];
    put_32(header, uint32_t(fb.width));
    put_32(header + 4, uint32_t(fb.height));
    // The bits, palette colours, deflate, no filtering beyond each row's own, not interlaced.
    const uint8_t rest[5] = {uint8_t(bits), 3, 0, 0, 0};
    std::copy(rest, rest + 5, header + 8);
    uint8_t colours[3 * palette_size];
    const int count = bits == 1 ? 2 : palette_size;
    for (int i = 0; i < count; ++i) {
        const uint32_t rgb = palette[bits == 1 && i == 1 ? line_colour : i];
        for (int c = 0; c < 3; ++c) colours[3 * i + c] = uint8_t(rgb >> (16 - 8 * c));
    }
    return put(out, signature, 8) && write_chunk(out, "IHDR", header, sizeof header) &&
           write_chunk(out, "PLTE", colours, size_t(3 * count));
}

// The image data is one zlib stream cut into bands of rows: each band is compressed on
// its own as raw deflate, from an empty window, and ends on a byte boundary (a sync
// flush; the last band a final block), so that the bands joined after the zlib header
// make one deflate stream. Each band is an IDAT chunk of its own; the last one also
// holds the stream's Adler-32, combined from the bands'.
class banded_image {
public:
    banded_image(const framebuffer& fb, int bits)
        : fb_(fb),
          bits_(bits),
          row_bytes_(1 + (size_t(fb.width) * size_t(bits) + 7) / 8),
          band_rows_(row_bytes_ * size_t(fb.height) < least_banded_bytes
                         ? fb.height
                         : int(std::max<size_t>(band_bytes / row_bytes_, 1))),
          bands_((fb.height + band_rows_ - 1) / band_rows_) {}

    // Compresses the bands on up to `threads` threads and writes them in order; false
    // with `error` when zlib or the stream fails.
    bool write(FILE* out, int threads, int& error) {
        threads = std::clamp(threads, 1, bands_);
        const int slots = std::min(bands_, threads * bands_in_flight_per_thread);
        const size_t packed_size = row_bytes_ * size_t(band_rows_);
        // Made here, before any thread starts, so that the threads allocate nothing; the
        // bands' room is touched only as far as their compressed data reaches.
        std::vector<compressor> compressors(static_cast<size_t>(threads));
        for (compressor& c : compressors) {
            // A line drawing is mostly background, which the fastest level packs nearly
            // as well as the best.
            if (deflateInit2(&c.stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                error = ENOMEM;
                return false;
            }
            c.ready = true;
            c.packed.reset(new uint8_t[packed_size]);
        }
        // The zlib header, the most deflate makes of the rows, and room to spare for the
        // empty block that a sync flush ends with.
        room_ = 2 + deflateBound(&compressors[0].stream, uLong(packed_size)) + 16;
        slots_.resize(size_t(slots));
        for (band& b : slots_) b.data.reset(new uint8_t[room_]);
        out_ = out;
        // Compressed on every thread, written in order on this one.
        crew(threads, 0)
            .run_in_order(
                size_t(bands_), size_t(slots),
                [&](size_t k, int worker) {
                    band& b = slots_[k % slots_.size()];
                    b.compressed = compress(compressors[size_t(worker)], int(k), b);
                },
                [&](size_t k) {
                    const band& b = slots_[k % slots_.size()];
                    errno = 0;
                    if (!b.compressed) {
                        error = EIO;
                        return false;
                    }
                    if (!write_band(b, int(k) == bands_ - 1)) {
                        error = errno ? errno : EIO;
                        return false;
                    }
                    return true;
                });
        return error == 0;
    }

private:
    struct compressor {
        z_stream stream = {};
        bool ready = false;  // deflateInit2 succeeded
        std::unique_ptr<uint8_t[]> packed;  // a band's rows, packed, each after its filter byte
        ~compressor() {
            if (ready) deflateEnd(&stream);
        }
    };
    struct band {
        std::unique_ptr<uint8_t[]> data;  // the IDAT chunk's data
        size_t size = 0;
        uLong crc = 0;  // of the chunk's type and data
        uLong adler = 0;  // of the band's packed rows
        size_t packed_size = 0;
        bool compressed = false;
    };

    bool compress(compressor& c, int k, band& b) const {
        const int first = k * band_rows_, end = std::min(fb_.height, first + band_rows_);
        uint8_t* row = c.packed.get();
        for (int y = first; y < end; ++y, row += row_bytes_) {
            const uint8_t* src = &fb_.pixels[size_t(y) * size_t(fb_.width)];
            row[0] = 0;  // unfiltered: palette images compress best so, and it is the fastest
            if (bits_ == 1)
                pack_row<1>(src, fb_.width, row + 1);
            else
                pack_row<4>(src, fb_.width, row + 1);
        }
        b.packed_size = size_t(row - c.packed.get());
        b.adler = adler32(adler32(0, nullptr, 0), c.packed.get(), uInt(b.packed_size));
        size_t head = 0;
        if (k == 0) {  // the zlib header: deflate, a 32 KiB window, the fastest level
            b.data[0] = 0x78;
            b.data[1] = 0x01;
            head = 2;
        }
        z_stream& z = c.stream;
        if (deflateReset(&z) != Z_OK) return false;
        z.next_in = c.packed.get();
        z.avail_in = uInt(b.packed_size);
        z.next_out = b.data.get() + head;
        z.avail_out = uInt(room_ - head);
        const bool last = k == bands_ - 1;
        const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        // A flush that fills the room may not have ended: never, with the room given.
        if (last ? result != Z_STREAM_END : result != Z_OK || z.avail_in != 0 || z.avail_out == 0) return false;
        b.size = room_ - z.avail_out;
        b.crc = crc32(crc_of_type("IDAT"), b.data.get(), uInt(b.size));
        return true;
    }

    bool write_band(const band& b, bool last) {
        adler_ = adler32_combine(adler_, b.adler, z_off_t(b.packed_size));
        if (!last) return write_chunk(out_, "IDAT", b.data.get(), b.size, b.crc);
        uint8_t check[4];
        put_32(check, uint32_t(adler_));
        return write_chunk(out_, "IDAT", b.data.get(), b.size, crc32(b.crc, check, 4), check, 4);
    }

    const framebuffer& fb_;
    const int bits_;
    const size_t row_bytes_;  // a filter byte and the packed pixels
    const int band_rows_;
    const int bands_;
    size_t room_ = 0;  // in each band's data, for the most that compressing its rows can give
    std::vector<band> slots_;  // band k in slot k % size: those compressed and not yet written
    FILE* out_ = nullptr;
    uLong adler_ = adler32(0, nullptr, 0);  // of the packed rows written so far
};

}  // namespace

refusal write_png(const framebuffer& fb, FILE* out, int threads, const std::string& path) {
    const int bits = black_and_lines(fb, threads) ? 1 : 4;
    int error = 0;
    if (!write_head(fb, out, bits)) {
        error = errno ? errno : EIO;
    } else if (banded_image(fb, bits).write(out, threads, error)) {
        if (write_chunk(out, "IEND", nullptr, 0)) return "";
        error = errno ? errno : EIO;
    }
    return cannot_write(path, error);
}
