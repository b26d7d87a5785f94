// How the 640 x 480 frame sits in a window: the window's first scale, and the
// integer scale and centred place of the frame in a window of any size.
#pragma once

#include <algorithm>

namespace mivo {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 480;

// The largest integer scale whose window, with the frame the window manager
// puts around it (0 where it reports none), fits the desktop's usable area;
// at least 1.
constexpr int initial_window_scale(int usable_width, int usable_height, int frame_width,
                                   int frame_height) {
  const int by_width = (usable_width - frame_width) / kFrameWidth;
  const int by_height = (usable_height - frame_height) / kFrameHeight;
  return std::max(1, std::min(by_width, by_height));
}

struct FramePlace {
  int scale = 1;
  int left = 0;  // of the scaled frame in the window; black around it
  int top = 0;
};

// Letterboxing: the largest integer scale that fits (at least 1), centred.
constexpr FramePlace place_frame(int window_width, int window_height) {
  FramePlace place;
  place.scale = std::max(1, std::min(window_width / kFrameWidth, window_height / kFrameHeight));
  place.left = (window_width - kFrameWidth * place.scale) / 2;
  place.top = (window_height - kFrameHeight * place.scale) / 2;
  return place;
}

}  // namespace mivo
