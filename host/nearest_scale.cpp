/*
 * Builds the per-column and per-row source maps of a nearest-pixel scale and writes scaled rows
 * into a destination area. nearestScale and nearestScaleKeepingAspect differ only in where the
 * frame lands, and both go through placed, which fills the two maps once. scaleFrameRows then
 * reads only those maps and the placement, so one NearestScale serves every frame of the same
 * sizes.
 */
#include "host/nearest_scale.h"

#include <algorithm>
#include <cstring>

#include "host/window_geometry.h"

namespace {

// floor((d + 0.5) * src / dst), in whole numbers: floor((2d + 1) src / 2 dst).
std::vector<int> centres(int src, int dst) {
    // A destination size of zero or less gives an empty map rather than a negative vector size.
    std::vector<int> map(static_cast<size_t>(dst > 0 ? dst : 0));
    for (int d = 0; d < dst; ++d) {
        // The products are taken in 64 bits so that (2d + 1) * src cannot overflow. Since 2d + 1 <
        // 2 dst, each entry stays below src. For example, src 320 and dst 960 give entries 0, 0, 0
        // for d = 0 to 2 and 1 for d = 3, so each source column fills three destination columns.
        map[static_cast<size_t>(d)] =
            static_cast<int>((2 * static_cast<int64_t>(d) + 1) * src / (2 * static_cast<int64_t>(dst)));
    }
    return map;
}

NearestScale placed(int srcWidth, int srcHeight, int areaWidth, int areaHeight, int x, int y, int width,
                    int height) {
    return {srcWidth, srcHeight, areaWidth,      areaHeight,      x, y,
            width,    height,    centres(srcWidth, width), centres(srcHeight, height)};
}

}  // namespace

NearestScale nearestScale(int srcWidth, int srcHeight, int areaWidth, int areaHeight) {
    return placed(srcWidth, srcHeight, areaWidth, areaHeight, 0, 0, areaWidth, areaHeight);
}

NearestScale nearestScaleKeepingAspect(int srcWidth, int srcHeight, int areaWidth, int areaHeight) {
    const FrameSize fit = fitAspect(srcWidth, srcHeight, areaWidth, areaHeight);
    // Half the spare space goes before the frame. With an odd remainder, the extra pixel falls on
    // the right or bottom bar.
    return placed(srcWidth, srcHeight, areaWidth, areaHeight, (areaWidth - fit.width) / 2,
                  (areaHeight - fit.height) / 2, fit.width, fit.height);
}

void scaleFrame(const NearestScale& scale, const uint32_t* src, uint32_t* dst, int dstPitch) {
    scaleFrameRows(scale, src, dst, dstPitch, 0, scale.areaHeight);
}

void scaleFrameRows(const NearestScale& scale, const uint32_t* src, uint32_t* dst, int dstPitch, int firstRow,
                    int endRow) {
    const size_t areaBytes = static_cast<size_t>(scale.areaWidth) * sizeof(uint32_t);
    const int right = scale.x + scale.width;
    for (int y = firstRow; y < endRow; ++y) {
        uint32_t* const out = dst + static_cast<int64_t>(y) * dstPitch;
        const int frameRow = y - scale.y;
        // Rows above or below the frame are black across the whole area width.
        if (frameRow < 0 || frameRow >= scale.height) {
            std::memset(out, 0, areaBytes);
            continue;
        }
        const int sy = scale.row[static_cast<size_t>(frameRow)];
        // The row above is copied only when this same call wrote it (y > firstRow), so split row
        // ranges never read each other's rows. The frameRow > 0 check keeps the map index in
        // range.
        if (y > firstRow && frameRow > 0 && scale.row[static_cast<size_t>(frameRow - 1)] == sy) {
            std::memcpy(out, out - dstPitch, areaBytes);
            continue;
        }
        const uint32_t* const in = src + static_cast<int64_t>(sy) * scale.srcWidth;
        // The columns left of scale.x and from right onwards are the black bars.
        std::fill(out, out + scale.x, 0u);
        for (int x = 0; x < scale.width; ++x) out[scale.x + x] = in[scale.column[static_cast<size_t>(x)]];
        std::fill(out + right, out + scale.areaWidth, 0u);
    }
}
