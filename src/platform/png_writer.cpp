// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/png_writer.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>

#include "platform/shared_library.h"

namespace mivo {

namespace {

#define MIVO_STRINGIFY2(x) #x
#define MIVO_STRINGIFY(x) MIVO_STRINGIFY2(x)
// The run-time library of the headers the program was built with.
constexpr const char* kPngLibrary =
    "libpng" MIVO_STRINGIFY(PNG_LIBPNG_VER_DLLNUM) ".so." MIVO_STRINGIFY(PNG_LIBPNG_VER_SONUM);

// The libpng calls the writer makes, looked up once.
struct PngCalls {
  decltype(&png_create_write_struct) create_write_struct = nullptr;
  decltype(&png_create_info_struct) create_info_struct = nullptr;
  decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
  decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
  decltype(&png_init_io) init_io = nullptr;
  decltype(&png_set_IHDR) set_IHDR = nullptr;
  decltype(&png_set_PLTE) set_PLTE = nullptr;
  decltype(&png_write_info) write_info = nullptr;
  decltype(&png_write_row) write_row = nullptr;
  decltype(&png_write_end) write_end = nullptr;
  bool loaded = false;
};

const PngCalls& png_calls(std::string& error) {
  static PngCalls calls;
  static std::string load_error;
  static bool tried = false;
  if (!tried) {
    tried = true;
    void* library = open_library(kPngLibrary, load_error);
    if (library != nullptr) {
      calls.loaded = look_up(library, "png_create_write_struct", calls.create_write_struct) &&
                     look_up(library, "png_create_info_struct", calls.create_info_struct) &&
                     look_up(library, "png_destroy_write_struct", calls.destroy_write_struct) &&
                     look_up(library, "png_set_longjmp_fn", calls.set_longjmp_fn) &&
                     look_up(library, "png_init_io", calls.init_io) &&
                     look_up(library, "png_set_IHDR", calls.set_IHDR) &&
                     look_up(library, "png_set_PLTE", calls.set_PLTE) &&
                     look_up(library, "png_write_info", calls.write_info) &&
                     look_up(library, "png_write_row", calls.write_row) &&
                     look_up(library, "png_write_end", calls.write_end);
      if (!calls.loaded) load_error = std::string(kPngLibrary) + " lacks a writer call";
    }
  }
  if (!calls.loaded) error = load_error;
  return calls;
}

}  // namespace

bool write_indexed_png(const std::string& path, std::span<const std::uint8_t> pixels, int width,
                       int height, std::span<const std::uint32_t, 16> palette, std::string& error) {
  const PngCalls& png_lib = png_calls(error);
  if (!png_lib.loaded) return false;
  if (pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = "image smaller than its size";
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot create the file";
    return false;
  }
  png_structp png = png_lib.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_lib.create_info_struct(png) : nullptr;
  std::jmp_buf* jump = png != nullptr && info != nullptr
                           ? png_lib.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf))
                           : nullptr;
  if (jump == nullptr) {
    png_lib.destroy_write_struct(&png, &info);
    std::fclose(file);
    error = "cannot start libpng";
    return false;
  }
  // libpng reports its errors by a long jump back here; nothing with a
  // destructor is made between this point and the calls below.
  if (setjmp(*jump) != 0) {
    png_lib.destroy_write_struct(&png, &info);
    std::fclose(file);
    error = "cannot write the file";
    return false;
  }
  png_lib.init_io(png, file);
  png_lib.set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                   PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {static_cast<png_byte>(palette[i] >> 16), static_cast<png_byte>(palette[i] >> 8),
                  static_cast<png_byte>(palette[i])};
  }
  png_lib.set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_lib.write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_lib.write_row(png, &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)]);
  }
  png_lib.write_end(png, nullptr);
  png_lib.destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) {
    error = "cannot write the file";
    return false;
  }
  return true;
}

}  // namespace mivo
