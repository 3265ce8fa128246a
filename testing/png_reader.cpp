/*
 * Decodes a PNG with libpng's simplified interface, header first and pixels second, and changes
 * `image` only after both have succeeded.
 */
#include "testing/png_reader.h"

#include <png.h>

#include <cstring>

bool read_png(const std::string& path, rgb_image& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Set between the two steps, this makes libpng convert whatever the file holds to three bytes
    // a pixel.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return false;
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    // The bytes 0x12, 0x34, 0x56 become 0x123456.
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}
