// The overlay of the live view and the page: what it says, and its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/overlay_image.h"
#include "host/overlay_text.h"
#include "render/fixed_path.h"

namespace {

TEST(Overlay, ClockSpeedAgainstThePace) {
    struct {
        double fps;
        int pace;
        const char* text;
    } cases[] = {
        {60.0, 60, "1.00x: the intended pace"},
        {59.6, 60, "1.00x: the intended pace"},  // a rate measured over a second wobbles
        {22.2, 60, "0.37x: the machine renders 22 of 60 frames a second"},
        {58.9, 60, "0.98x: the machine renders 59 of 60 frames a second"},
        {240.0, 0, "as fast as it renders"},
    };
    for (const auto& c : cases) EXPECT_EQ(clockSpeedText(c.fps, c.pace), c.text) << c.fps;
}

bool has(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST(Overlay, SaysWhereTheCameraIsAndWhatWasWritten) {
    OverlayFacts facts;
    facts.frame = 1234;
    facts.pose = framePose(20.0f);
    facts.framesPerSecond = 30.0;
    facts.keys = "first keys\nsecond keys";
    std::vector<std::string> lines = overlayLines(facts);
    EXPECT_EQ(lines[0], "frame 1234  30.0 fps");
    EXPECT_EQ(lines[1], "0.50x: the machine renders 30 of 60 frames a second");
    EXPECT_TRUE(has(lines, "fixed path"));
    EXPECT_TRUE(has(lines, "first keys") && has(lines, "second keys"));
    EXPECT_FALSE(has(lines, "INSIDE MATTER"));
    EXPECT_FALSE(has(lines, "fly"));
    for (const std::string& line : lines) EXPECT_LE(line.size(), 52u) << line;

    facts.camera = "free flight";
    facts.speedLevel = -2;
    facts.flightKeys = true;
    facts.lastFile = "sponge-00001234.png";
    facts.pose.position[0] = facts.pose.position[1] = facts.pose.position[2] = 0.1f;  // in a solid corner
    facts.insideMatter = cameraInsideMatter(facts.pose);
    lines = overlayLines(facts);
    EXPECT_TRUE(has(lines, "free flight, speed level -2 (0.25x)"));
    EXPECT_TRUE(has(lines, "INSIDE MATTER"));
    EXPECT_TRUE(has(lines, "last written: sponge-00001234.png"));
    EXPECT_TRUE(has(lines, "W S A D Q E fly"));
    EXPECT_FALSE(cameraInsideMatter(framePose(20.0f)));  // the fixed path keeps to the tunnels
}

TEST(Overlay, PictureIsWhiteTextOnAHalfDarkBox) {
    const OverlayImage image = overlayImage({"H1", "x"}, 2);
    // Two cells of text, a margin of one cell all round; the last line without its gap below.
    EXPECT_EQ(image.width, 2 * CELL_WIDTH * 2 + 2 * CELL_WIDTH * 2);
    EXPECT_EQ(image.height, 2 * CELL_HEIGHT * 2 + 2 * CELL_WIDTH * 2 - (CELL_HEIGHT - GLYPH_HEIGHT) * 2);
    const int margin = CELL_WIDTH * 2;
    // H's top-left pixel is lit, at twice the size; the gap in its middle is not.
    EXPECT_EQ(image.argb[static_cast<size_t>(margin * image.width + margin)], 0xFFFFFFFFu);
    EXPECT_EQ(image.argb[static_cast<size_t>((margin + 1) * image.width + margin + 1)], 0xFFFFFFFFu);
    EXPECT_EQ(image.argb[static_cast<size_t>(margin * image.width + margin + 4)], 0xB0000000u);
    EXPECT_EQ(image.argb[0], 0xB0000000u);
    EXPECT_TRUE(std::equal(glyphRows('$'), glyphRows('$') + GLYPH_HEIGHT, glyphRows('?')));  // no glyph of its own

    // Over a grey picture: the box darkens it, the text is white; beyond the box it is as it was.
    std::vector<uint32_t> pixels(100 * 60, 0x00808080u);
    blendOverlay(image, pixels.data(), 100, 60, 100);
    EXPECT_EQ(pixels[static_cast<size_t>(margin * 100 + margin)], 0x00FFFFFFu);
    EXPECT_EQ(pixels[0], 0x00272727u);  // 128 x (255 - 176) / 255, truncated
    EXPECT_EQ(pixels[59 * 100 + 99], 0x00808080u);
}

}  // namespace
