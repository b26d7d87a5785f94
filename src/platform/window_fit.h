// SPDX-License-Identifier: GPL-3.0-or-later
// How the 640 x 480 frame sits in a window: the window's first scale, and the
// integer scale and centred place of the frame in a window of any size.
#pragma once

#include <algorithm>
#include <charconv>
#include <string_view>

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

// The integer scale the desktop asks applications for: GDK_SCALE when it is a
// whole number from 1 to 8, else the Xft.dpi resource of the X resource
// database (96 dots an inch for 1x, rounded to the nearest whole scale).
// 0 when the desktop states none.
inline int desktop_scale(std::string_view gdk_scale, std::string_view x_resources) {
  auto whole = [](std::string_view text, int& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
      text.remove_suffix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
  };
  int value = 0;
  if (!gdk_scale.empty() && whole(gdk_scale, value) && value >= 1 && value <= 8) return value;
  std::size_t start = 0;
  while (start < x_resources.size()) {
    std::size_t end = x_resources.find('\n', start);
    if (end == std::string_view::npos) end = x_resources.size();
    std::string_view line = x_resources.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with("Xft.dpi:")) continue;
    line.remove_prefix(8);
    double dpi = 0;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), dpi);
    if (error != std::errc() || stop == line.data() || dpi < 48 || dpi > 96 * 8) return 0;
    return std::max(1, static_cast<int>(dpi / 96.0 + 0.5));
  }
  return 0;
}

// The window's first scale: the desktop's own scale when it states one, no
// larger than the largest that fits; else the largest that fits.
constexpr int start_window_scale(int desktop, int largest_fit) {
  if (desktop <= 0) return largest_fit;
  return std::max(1, std::min(desktop, largest_fit));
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
