// The largest frames the programs take: sponge-render's sides, and the page's, whose memory is
// the browser's (a 3840 x 2160 frame with its enlargement on a 4K screen).
#pragma once

constexpr int LARGEST_SIDE = 16384;
constexpr int PAGE_LARGEST_SIDE = 3840;
constexpr int PAGE_LARGEST_AREA = 3840 * 2160;
