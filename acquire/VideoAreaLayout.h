#pragma once
// Where the live video area of the Video Capture dialog lies. Maximised, it reaches to the right
// and bottom of the dialog and is narrowed to about 4:3 (a wide dialog trims both sides, a tall
// one the bottom); otherwise it keeps its place in the template.

#include "platform/geometry/Rect.h"

#include <optional>

using VideoAreaRect = Rect;

// The video area for a dialog whose client area ends at `clientRight`, `clientBottom`, starting
// from the template's area. None while that area is still all zero (the dialog is not set up).
// Maximised, with W and H the width and height up to the client's edges: when W / H is above 4/3,
// e = trunc((W - H * 4/3) / 2) and the area runs from left + e - 8 to right - e - 8; otherwise its
// bottom rises by trunc(H - (W - 16) * 0.75) and its right edge moves 16 pixels left.
std::optional<VideoAreaRect> VideoAreaForSize(const VideoAreaRect& templateArea, int clientRight,
                                              int clientBottom, bool maximised);
