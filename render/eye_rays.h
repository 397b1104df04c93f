// The unturned directions of an eye's pixels for the fisheye and equirect cameras. They depend
// on the pixel and the size only, and each needs a correctly rounded sine and cosine, which
// cost far more than the view's turn: so they are worked out once per size into a table that
// every frame then turns by its own view.
#pragma once

#include <cstdint>
#include <vector>

#include "render/camera.h"

// Entries past the last column of the per-column arrays: whole vectors are loaded.
constexpr size_t EYE_RAY_PAD = 64;

struct EyeRays {
    Projection projection = Projection::Perspective;  // perspective: no table
    float fov = 0.0f;
    int width = 0;
    int height = 0;

    // Fisheye. Its directions are symmetric about the middle row and column (and the diagonal),
    // so the table holds the top-left quarter, `half` x `half` pixels, and columns and rows
    // past the middle fold onto it: c and width - 1 - c share an entry.
    int half = 0;
    std::vector<float> across;         // x of each column, from -1 to 1; padded
    std::vector<float> scale;          // sin(theta) / rho of each quarter pixel (0 at the centre)
    std::vector<float> axial;          // cos(theta)
    std::vector<int32_t> firstInside;  // per quarter row: its first column inside the circle

    // Equirect: longitude per column (padded), latitude per row.
    std::vector<float> sinLongitude, cosLongitude;
    std::vector<float> sinLatitude, cosLatitude;
};

// The table of an eye of width x height; nothing when the projection is perspective. Made
// again only when one of the four changed.
void keepEyeRays(EyeRays* rays, Projection projection, float fov, int width, int height);

// The direction through pixel (c, r) of an eye of width x height, before the view turns it, as
// the camera defines it: worked out afresh, in this order, from the project's own sine and
// cosine. False where the eye sees nothing (outside a fisheye's circle).
bool eyeRayDefinition(Projection projection, float fov, int c, int r, int width, int height, float w[3]);

// The same from the table.
bool eyeRayFromTable(const EyeRays& rays, int c, int r, float w[3]);

// The fisheye's fold: the column or row of the quarter that c or r shares.
inline int foldedIndex(int i, int size) { return i < size - 1 - i ? i : size - 1 - i; }

// Columns [first, end) of row r lie inside the fisheye's circle (first == end: none); every
// column for the other projections.
void insideColumns(const EyeRays& rays, int r, int* first, int* end);

// Zeroes the pixels of an eye outside the fisheye's circle, which see nothing.
void clearOutside(const EyeRays& rays, uint32_t* pixels);
