#pragma once
#include <cstdint>
#include <vector>

// A frame of colour numbers shown smaller than it is. Pixel (x, y) of the width x height
// frame falls in (x * w / width, y * h / height) of the w x h one (at most the frame's
// size), which takes the highest colour number of the pixels that fall in it. The figures
// are drawn in one colour on colour 0, so the rule is that a shown pixel is lit when any
// pixel under it is, and every line keeps a lit pixel at its place; taking the highest
// rather than the last lit makes it depend on no order of the walk. The browser's page
// shows a frame too large for its room by the same rule.
std::vector<uint8_t> reduce_frame(const std::vector<uint8_t>& frame, int width, int height, int w, int h);
