/*
 * Binds each trail filter's name to its reference and fast variants, and turns names, including
 * the no-filter name, into those variants or into a list of choices.
 */
#include "filters/trail_filters.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "filters/cross/cross_smear.h"
#include "filters/quad/quad_blend.h"

namespace {

// The quad blend reads only pixels its pass has not rewritten, so it needs no working memory;
// it is quick enough alone.
void quadBlendWithoutScratch(PixelBuffer pixels, int width, int height, std::vector<uint64_t>&, WorkerTeam*) {
    // The scratch vector and team are ignored; the fast quad blend always runs on the caller's
    // thread.
    quadBlendFilterFast(pixels, width, height);
}

}  // namespace

// The order here is the index callers use, such as the bench's filter argument: cross is 0, quad
// is 1.
const NamedTrailFilter TRAIL_FILTERS[] = {
    {"cross", {crossSmearFilter, crossSmearFilterFast}},
    {"quad", {quadBlendFilter, quadBlendWithoutScratch}},
};
const size_t TRAIL_FILTER_COUNT = sizeof TRAIL_FILTERS / sizeof TRAIL_FILTERS[0];

// Gives true with a null filter for NO_TRAIL_FILTER, true with the entry's variants for a listed
// name, and false with *filter untouched for any other name.
bool findTrailFilter(const std::string& name, const TrailFilterVariants** filter) {
    if (name == NO_TRAIL_FILTER) {
        *filter = nullptr;
        return true;
    }
    for (size_t i = 0; i < TRAIL_FILTER_COUNT; ++i) {
        if (name == TRAIL_FILTERS[i].name) {
            *filter = &TRAIL_FILTERS[i].variants;
            return true;
        }
    }
    return false;
}

const TrailFilterVariants& trailFilterNamed(const char* name) {
    const TrailFilterVariants* filter = nullptr;
    // The no-filter name fails here too, since a reference needs a real filter; the process aborts
    // instead of returning.
    if (!findTrailFilter(name, &filter) || filter == nullptr) {
        std::fprintf(stderr, "no trail filter is called '%s'\n", name);
        std::abort();
    }
    return *filter;
}

std::string trailFilterChoices() {
    std::string text;
    // With these two entries the text is "cross, quad, " before the cut, and the result is "cross,
    // quad or " followed by the no-filter name.
    for (size_t i = 0; i < TRAIL_FILTER_COUNT; ++i) text += std::string(TRAIL_FILTERS[i].name) + ", ";
    // "a, b, " -> "a, b or none"
    text.resize(text.size() - 2);
    return text + " or " + NO_TRAIL_FILTER;
}
