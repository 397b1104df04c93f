// The overlay's lines as a picture of their own: white text in a small font of this host's,
// on a dark, half-transparent box, to lay over the picture on screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Glyphs are 5 x 7 font pixels in cells of 6 x 9; each font pixel is scale x scale screen pixels.
constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 7;
constexpr int CELL_WIDTH = 6;
constexpr int CELL_HEIGHT = 9;

struct OverlayImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, not premultiplied
};

// The box holding lines at scale, with a margin of one cell's width.
OverlayImage overlayImage(const std::vector<std::string>& lines, int scale);

// The 7 rows of character c's glyph, bit 4 the leftmost pixel; '?' for a character it has none of.
const uint8_t* glyphRows(char c);

// Lays image over the 0x00RRGGBB pixels of an area (pitch words a row) at its top-left corner,
// as much of it as fits.
void blendOverlay(const OverlayImage& image, uint32_t* pixels, int width, int height, int pitch);
