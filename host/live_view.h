// sponge-render --window: the frames shown in a window as they are rendered, at the
// animation's own pace (one clock step per frame, 60 frames a second) or as fast as they come.
#pragma once

#include "tools/sponge-render/plan.h"

// Shows frames --from to plan.lastFrame (the earlier ones are rendered unseen) until then, or
// until Escape, the window's close button or a stopping signal; prints the frame-rate line
// once a second unless --quiet. F11 toggles fullscreen, F12 writes the frame on screen to
// sponge-NNNNNNNN.png in the current folder. Returns the exit status: 0, 1 when no window
// could be opened or --record could not be written (said on standard error), or the
// interruption's status; when the display goes away, the program ends with DISPLAY_LOST,
// the recording so far kept.
int runLiveView(const RenderPlan& plan);
