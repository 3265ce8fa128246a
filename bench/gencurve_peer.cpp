// gencurve_peer: the gencurve figure as a straightforward program draws it, the bench's
// peer for whole runs. It reads the same answers from standard input (no prompts) and
// writes SELFSIM_OUTPUT (.png or .svg) on a SELFSIM_SIZE screen: the programs' arithmetic
// written plainly (floats stored, expressions in long double, so the same pixels), each
// line's ends mapped to pixels, a textbook Bresenham walk into a byte a pixel that a
// std::vector zeroes, libpng at its defaults (8-bit grey), and the SVG of the programs'
// own bytes, one fprintf a segment. Single-threaded; nothing shown.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int width = 640, height = 480;
float scale_x, scale_y;
// Row by row from the top, 0 or 255 a pixel; stays empty when the output is SVG.
std::vector<unsigned char> pixels;
FILE* svg = nullptr;
int svg_x = -1, svg_y = -1;  // where the open path ends; -1: none open
int in_path = 0;  // segments in it, at most 1000

int segments;
// Points 1 to segments are used, the last being (1, 0). At most 28 points are read, so segments is
// at most 29 and fits.
float generator_x[30], generator_y[30];

void line(int x1, int y1, int x2, int y2) {
    if (svg) {
        if (x1 == svg_x && y1 == svg_y && in_path < 1000) {
            std::fprintf(svg, "L%d %d", x2, y2);
            ++in_path;
        } else {
            // A path's closing tag waits until the next path begins, or until main ends the
            // drawing, because later segments may still extend it.
            std::fprintf(svg, "%s<path d=\"M%d %dL%d %d", svg_x < 0 ? "" : "\"/>\n", x1, y1, x2, y2);
            in_path = 1;
        }
        svg_x = x2;
        svg_y = y2;
        return;
    }
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1), sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // dy is negative, so error weighs the two directions against each other. From (0,0) to (3,1),
    // dx = 3, dy = -1 and error starts at 2; the walk lights (0,0), (1,0), (2,1) and (3,1).
    for (int error = dx + dy;;) {
        // Clipping is this test alone: the walk also steps through the pixels off the screen.
        if (x1 >= 0 && x1 < width && y1 >= 0 && y1 < height) pixels[size_t(y1) * size_t(width) + size_t(x1)] = 255;
        // Tested after the store, so a line of no length still lights one pixel.
        if (x1 == x2 && y1 == y2) break;
        // Both tests below use this one value, taken before error changes, so a step can move in x
        // and y at once.
        const int e2 = 2 * error;
        if (e2 >= dy) error += dy, x1 += sx;
        if (e2 <= dx) error += dx, y1 += sy;
    }
}

using extended = long double;

// Adding a half before the cut rounds to the nearest pixel: at 640 wide the scale is 63.9, so x =
// 2 gives 127.8 + 0.5, pixel 128.
int pixel_x(float x) { return int(extended(x) * scale_x + 0.5f); }
// World y grows upwards and rows grow downwards, so y = 0 lands on row height - 1.
int pixel_y(float y) { return height - 1 - int(extended(y) * scale_y + 0.5f); }

// Replaces the segment by a copy of the generator and recurs on each piece, so one call draws
// segments to the power depth lines, in order from start to end.
void curve(float x1, float y1, float x2, float y2, int depth) {
    if (depth == 0) {
        line(pixel_x(x1), pixel_y(y1), pixel_x(x2), pixel_y(y2));
        return;
    }
    const float dx = float(extended(x2) - x1), dy = float(extended(y2) - y1);
    float px = x1, py = y1;
    for (int i = 1; i <= segments; ++i) {
        // Turns and scales the generator point onto the segment: x runs along (dx, dy), y along
        // (-dy, dx). On (0,0) to (2,0), the point (0.5, 0.45) becomes (1, 0.9).
        const float qx = float(extended(generator_x[i]) * dx + x1 - extended(generator_y[i]) * dy);
        const float qy = float(extended(generator_x[i]) * dy + y1 + extended(generator_y[i]) * dx);
        curve(px, py, qx, qy, depth - 1);
        // The next piece starts from the very floats this one ended on, so their pixels meet and
        // an SVG path can go on.
        px = qx;
        py = qy;
    }
}

bool write_png(FILE* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back here, so a failure in any call below ends in this
    // cleanup. Testing info first keeps png_jmpbuf from a null png.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &pixels[size_t(y) * size_t(width)]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The SVG's head, or the pixels of the PNG, all 0.
void start_screen(FILE* out, bool as_svg) {
    if (as_svg) {
        svg = out;
        std::fprintf(out,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n"
                     "<rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n"
                     "<g transform=\"translate(0.5 0.5)\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"1\" "
                     "stroke-linecap=\"square\" shape-rendering=\"crispEdges\">\n",
                     width, height, width, height, width, height);
    } else {
        pixels.assign(size_t(width) * size_t(height), 0);
    }
}

// The base, a segment (k below 3) or a k-gon, each of its edges a curve of `depth` levels.
void draw_base(int k, float size, int depth, float world_width, float world_height) {
    if (k < 3) {
        const float x0 = float((extended(world_width) - (extended(world_width) - 1) * size) * 0.5f);
        const float y = float(extended(world_height) * 0.5f);
        curve(x0, y, float(extended(world_width) - x0), y, depth);
    } else {
        const float cx = float(extended(world_width) / 2.0f), cy = float(extended(world_height) / 2.0f);
        const float radius = float(extended(cy) * 0.9 * size), pi = float(extended(std::atan(1.0)) * 4.0f);
        const float step = float((2.0f * extended(pi)) / k);
        float angle = float(extended(step) * -0.5);
        float px = float(extended(radius) * std::cos(double(angle)) + cx);
        float py = float(extended(radius) * std::sin(double(angle)) + cy);
        for (int i = 0; i < k; ++i) {
            const float qx = px, qy = py;
            angle = float(extended(angle) + step);
            px = float(extended(radius) * std::cos(double(angle)) + cx);
            py = float(extended(radius) * std::sin(double(angle)) + cy);
            curve(qx, qy, px, py, depth);
        }
    }
}

}  // namespace

int main() {
    int k = 0, depth = 0, points = 0;
    float size = 1;
    if (std::scanf("%d %d %d", &k, &depth, &points) != 3 || points < 0 || points > 28) return 2;
    segments = points + 1;
    for (int i = 1; i < segments; ++i)
        if (std::scanf("%f %f", &generator_x[i], &generator_y[i]) != 2) return 2;
    generator_x[segments] = 1;
    if (std::scanf("%f", &size) != 1) return 2;

    const char* size_setting = std::getenv("SELFSIM_SIZE");
    if (size_setting && std::sscanf(size_setting, "%dx%d", &width, &height) != 2) return 2;
    const char* output = std::getenv("SELFSIM_OUTPUT");
    if (!output) return 2;
    FILE* out = std::fopen(output, "wb");
    if (!out) return 1;
    const bool as_svg = std::strstr(output, ".svg") != nullptr;

    const float world_width = 10, world_height = float(extended(height - 1) * world_width / (width - 1));
    scale_x = float(extended(width - 1) / world_width);
    scale_y = float(extended(height - 1) / world_height);
    start_screen(out, as_svg);

    draw_base(k, size, depth, world_width, world_height);

    bool written = true;
    if (as_svg) {
        if (svg_x >= 0) std::fputs("\"/>\n", out);
        std::fputs("</g>\n</svg>\n", out);
    } else {
        written = write_png(out);
    }
    written = written && !std::ferror(out);
    return std::fclose(out) == 0 && written ? 0 : 1;
}
