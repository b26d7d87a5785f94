// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window opens and how the frame sits in it.
#include "platform/window_fit.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(WindowFit, InitialScaleIsTheLargestThatFitsTheUsableArea) {
  struct Case {
    int usable_width, usable_height, frame_width, frame_height;
    int scale;
  };
  const Case cases[] = {
      {1366, 768, 0, 0, 1},    // 960 rows at 2x would not fit
      {1366, 740, 2, 30, 1},   // the same with a panel and a title bar
      {1280, 1024, 0, 0, 2},   // 1280 x 960 fits exactly in width
      {1280, 994, 0, 30, 2},   // 960 + 30 rows of title bar in 994
      {1280, 980, 0, 30, 1},   // ... but not in 980
      {1920, 1050, 2, 30, 2},  // a full-HD desktop with a panel
      {2560, 1600, 0, 0, 3},   // 1920 x 1440
      {3840, 2160, 0, 0, 4},   // 2560 x 1920 fits, 3200 x 2400 does not
      {640, 480, 0, 0, 1},     // exactly 1x
      {600, 400, 0, 0, 1},     // smaller than the frame: still 1x
      {0, 0, 0, 0, 1},         // no usable area reported
  };
  for (const Case& c : cases) {
    EXPECT_EQ(initial_window_scale(c.usable_width, c.usable_height, c.frame_width, c.frame_height),
              c.scale)
        << c.usable_width << "x" << c.usable_height << " frame " << c.frame_width << "x"
        << c.frame_height;
  }
}

TEST(WindowFit, FrameIsIntegerScaledAndCentredOnBlack) {
  struct Case {
    int width, height;
    FramePlace place;
  };
  const Case cases[] = {
      {640, 480, {1, 0, 0}},      {1280, 960, {2, 0, 0}},
      {1279, 960, {1, 319, 240}},  // one pixel short of 2x: 1x in the middle
      {1920, 1080, {2, 320, 60}},  // full screen on a wide display
      {700, 1000, {1, 30, 260}},   // tall window: bars above and below
  };
  for (const Case& c : cases) {
    const FramePlace place = place_frame(c.width, c.height);
    EXPECT_EQ(place.scale, c.place.scale) << c.width << "x" << c.height;
    EXPECT_EQ(place.left, c.place.left) << c.width << "x" << c.height;
    EXPECT_EQ(place.top, c.place.top) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace mivo

namespace mivo {
namespace {

TEST(WindowFit, DesktopScaleFromGdkScaleOrXftDpi) {
  struct Case {
    const char* gdk_scale;
    const char* resources;
    int scale;
  };
  const Case cases[] = {
      {"", "", 0},                  // nothing stated
      {"2", "", 2},                 // GDK_SCALE
      {"2", "Xft.dpi:\t96\n", 2},   // ... comes first
      {"0", "Xft.dpi:\t192\n", 2},  // not a scale: the resource
      {"1.5", "", 0},               // GDK_SCALE is whole or nothing
      {"", "Xft.dpi:\t96\n", 1},
      {"", "Xcursor.size:\t24\nXft.dpi:\t192\n", 2},
      {"", "Xft.dpi: 144\n", 2},   // 1.5 rounds to 2
      {"", "Xft.dpi:\t120\n", 1},  // 1.25 rounds to 1
      {"", "Xft.dpi:\t288", 3},    // last line without an end
      {"", "Xft.dpi:\tlarge\n", 0},
      {"", "Xft.dpi:\t5\n", 0},  // not a real screen
      {"", "MyXft.dpi:\t192\n", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop_scale(c.gdk_scale, c.resources), c.scale)
        << "GDK_SCALE=" << c.gdk_scale << " resources=" << c.resources;
  }
}

TEST(WindowFit, StartScaleIsTheDesktopsAsFarAsItFits) {
  EXPECT_EQ(start_window_scale(0, 3), 3);  // unstated: the largest that fits
  EXPECT_EQ(start_window_scale(1, 3), 1);
  EXPECT_EQ(start_window_scale(2, 3), 2);
  EXPECT_EQ(start_window_scale(4, 3), 3);
  EXPECT_EQ(start_window_scale(2, 1), 1);
}

}  // namespace
}  // namespace mivo
