/*
 * Works out the unturned direction of each pixel of a fisheye or equirect eye, both afresh and
 * from a table made once per size. keepEyeRays rebuilds the table only when the projection, the
 * fov's bits or the size change. makeFisheye fills a folded quarter of scales and cosines and each
 * quarter row's first inside column. makeEquirect fills longitude sines and cosines per column and
 * latitude ones per row. eyeRayFromTable multiplies these with the same coordinates and in the
 * same order as eyeRayDefinition, and insideColumns and clearOutside bound or zero what lies
 * outside the fisheye's circle.
 */
#include "render/eye_rays.h"

#include <algorithm>
#include <cmath>

#include "render/correct_trig.h"
#include "render/float_bits.h"

namespace {

constexpr float PI = 3.14159274f;  // the float nearest to pi

// x of pixel centre c of size columns, from -1 to 1: a whole-number numerator below 2^24, so
// columns c and size - 1 - c get exactly opposite values.
float centreCoordinate(int c, int size) {
    // Example: size 4 gives -0.75, -0.25, 0.25, 0.75; with size 5 the middle column 2 is exactly
    // 0.
    return static_cast<float>(2 * c + 1 - size) / static_cast<float>(size);
}

// The equirect's longitude coordinate: the middle column (size / 2) is exactly 0, column 0 -1.
float longitudeCoordinate(int c, int size) { return static_cast<float>(2 * c - size) / static_cast<float>(size); }

// One pixel's fisheye result; a pixel outside the circle has inside false and scale and axial 0.
struct Fisheye {
    bool inside;
    float scale;  // sin(theta) / rho
    float axial;  // cos(theta)
};

// theta is rho times half the fov in radians, so the circle's edge (rho 1) lies fov/2 from the
// axis: with fov 180 it is 90 degrees. At rho 0 the scale is 0 rather than a division by zero, and
// axial is cos 0 = 1.
Fisheye fisheyeAt(float x, float y, float fov) {
    const float rho = std::sqrt(x * x + y * y);
    if (rho > 1.0f) return {false, 0.0f, 0.0f};
    const float theta = rho * (fov * (PI / 360.0f));
    return {true, rho > 0.0f ? correctSin(theta) / rho : 0.0f, correctCos(theta)};
}

}  // namespace

// Any projection other than fisheye takes the equirect formula below.
bool eyeRayDefinition(Projection projection, float fov, int c, int r, int width, int height, float w[3]) {
    if (projection == Projection::Fisheye) {
        const float x = centreCoordinate(c, width);
        const float y = centreCoordinate(r, height);
        const Fisheye f = fisheyeAt(x, y, fov);
        w[0] = x * f.scale;
        w[1] = y * f.scale;
        w[2] = f.axial;
        return f.inside;
    }
    // Column 0 is longitude -pi and column width/2 is 0. Rows never reach the poles: with height 2
    // the latitudes are -pi/4 and pi/4. The middle row of an odd height at column width/2 gives
    // (0, 0, 1).
    const float longitude = longitudeCoordinate(c, width) * PI;
    const float latitude = centreCoordinate(r, height) * (PI / 2.0f);
    const float cosLatitude = correctCos(latitude);
    w[0] = cosLatitude * correctSin(longitude);
    w[1] = correctSin(latitude);
    w[2] = cosLatitude * correctCos(longitude);
    return true;
}

// across is indexed by the unfolded column and row, so x and y take their sign from the side of
// the middle; only scale and axial are folded. Rows use across too because the fisheye eye is
// square. Inside is read from insideColumns, which rests on the same rho test as fisheyeAt.
bool eyeRayFromTable(const EyeRays& rays, int c, int r, float w[3]) {
    if (rays.projection == Projection::Fisheye) {
        int first, end;
        insideColumns(rays, r, &first, &end);
        // Example: width 5 has half 3, and pixel (4, 1) folds to column 0, row 1: entry 3.
        const size_t at = static_cast<size_t>(foldedIndex(r, rays.height)) * static_cast<size_t>(rays.half) +
                          static_cast<size_t>(foldedIndex(c, rays.width));
        const float s = rays.scale[at];
        w[0] = rays.across[static_cast<size_t>(c)] * s;
        w[1] = rays.across[static_cast<size_t>(r)] * s;
        w[2] = rays.axial[at];
        return c >= first && c < end;
    }
    const float cosLatitude = rays.cosLatitude[static_cast<size_t>(r)];
    w[0] = cosLatitude * rays.sinLongitude[static_cast<size_t>(c)];
    w[1] = rays.sinLatitude[static_cast<size_t>(r)];
    w[2] = cosLatitude * rays.cosLongitude[static_cast<size_t>(c)];
    return true;
}

// The row's end mirrors its first inside column. A quarter row with no inside column holds half,
// and the max then makes first == end: width 5, in 3 gives [3, 3). With in 1, columns 1 to 3 are
// inside.
void insideColumns(const EyeRays& rays, int r, int* first, int* end) {
    if (rays.projection != Projection::Fisheye) {
        *first = 0;
        *end = rays.width;
        return;
    }
    const int in = rays.firstInside[static_cast<size_t>(foldedIndex(r, rays.height))];
    *first = in;
    *end = std::max(in, rays.width - in);
}

// Other projections see everywhere and are left untouched.
void clearOutside(const EyeRays& rays, uint32_t* pixels) {
    if (rays.projection != Projection::Fisheye) return;
    for (int r = 0; r < rays.height; ++r) {
        uint32_t* const line = pixels + static_cast<size_t>(r) * static_cast<size_t>(rays.width);
        int first, end;
        insideColumns(rays, r, &first, &end);
        std::fill(line, line + first, 0u);
        std::fill(line + end, line + rays.width, 0u);
    }
}

namespace {

// Reads width only. half rounds up, so an odd size keeps its middle column and row. firstInside
// starts at half, meaning no column inside, until the scan below sets it.
void makeFisheye(EyeRays* rays) {
    const int size = rays->width;  // the eye is square
    const int half = (size + 1) / 2;
    rays->half = half;
    // The padding entries stay 0.
    rays->across.assign(static_cast<size_t>(size) + EYE_RAY_PAD, 0.0f);
    for (int c = 0; c < size; ++c) rays->across[static_cast<size_t>(c)] = centreCoordinate(c, size);
    const size_t cells = static_cast<size_t>(half) * static_cast<size_t>(half);
    rays->scale.assign(cells, 0.0f);
    rays->axial.assign(cells, 0.0f);
    rays->firstInside.assign(static_cast<size_t>(half), half);
    float* const scale = rays->scale.data();
    float* const axial = rays->axial.data();
    const float* const across = rays->across.data();
    const float fov = rays->fov;
    // x * x + y * y is the same sum either way round, so each pair of the quarter below its
    // diagonal is worked out once; the sines and cosines are the table's whole cost.
#pragma omp parallel for schedule(dynamic, 16)
    for (int r = 0; r < half; ++r) {
        // Each cell is written only in the iteration of row max(r, c), so no two threads ever
        // write the same entry.
        for (int c = 0; c <= r; ++c) {
            const Fisheye f = fisheyeAt(across[c], across[r], fov);
            const size_t below = static_cast<size_t>(r) * static_cast<size_t>(half) + static_cast<size_t>(c);
            const size_t above = static_cast<size_t>(c) * static_cast<size_t>(half) + static_cast<size_t>(r);
            scale[below] = scale[above] = f.scale;
            axial[below] = axial[above] = f.axial;
        }
    }
    // rho falls from the edge to the middle column, so the inside is the quarter row's end.
    for (int r = 0; r < half; ++r) {
        // Steps left from the middle while column c - 1 is inside, using the same sqrt(x*x + y*y)
        // <= 1 as fisheyeAt, so the table's inside matches the definition's.
        int c = half;
        while (c > 0 && std::sqrt(across[c - 1] * across[c - 1] + across[r] * across[r]) <= 1.0f) --c;
        rays->firstInside[static_cast<size_t>(r)] = c;
    }
}

// Only the per-column arrays are padded; the per-row ones hold exactly height entries.
void makeEquirect(EyeRays* rays) {
    const size_t columns = static_cast<size_t>(rays->width);
    const size_t rows = static_cast<size_t>(rays->height);
    rays->sinLongitude.assign(columns + EYE_RAY_PAD, 0.0f);
    rays->cosLongitude.assign(columns + EYE_RAY_PAD, 0.0f);
    rays->sinLatitude.assign(rows, 0.0f);
    rays->cosLatitude.assign(rows, 0.0f);
    for (int c = 0; c < rays->width; ++c) {
        const float longitude = longitudeCoordinate(c, rays->width) * PI;
        rays->sinLongitude[static_cast<size_t>(c)] = correctSin(longitude);
        rays->cosLongitude[static_cast<size_t>(c)] = correctCos(longitude);
    }
    for (int r = 0; r < rays->height; ++r) {
        const float latitude = centreCoordinate(r, rays->height) * (PI / 2.0f);
        rays->sinLatitude[static_cast<size_t>(r)] = correctSin(latitude);
        rays->cosLatitude[static_cast<size_t>(r)] = correctCos(latitude);
    }
}

}  // namespace

// A perspective fov is set to 0 so that a fov change never rebuilds its empty table. Comparing
// bits lets a NaN fov match itself, while 0.0 and -0.0 count as different.
void keepEyeRays(EyeRays* rays, Projection projection, float fov, int width, int height) {
    if (projection == Projection::Perspective) fov = 0.0f;
    if (rays->projection == projection && bitsOf(rays->fov) == bitsOf(fov) && rays->width == width &&
        rays->height == height) {
        return;
    }
    *rays = EyeRays{};
    rays->projection = projection;
    rays->fov = fov;
    rays->width = width;
    rays->height = height;
    if (projection == Projection::Fisheye) makeFisheye(rays);
    if (projection == Projection::Equirect) makeEquirect(rays);
}
