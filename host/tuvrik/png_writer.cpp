#include "host/tuvrik/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/native/output_file.h"

namespace host::tuvrik {

namespace {

// What libpng says goes into the run's own message instead of onto the
// terminal; its writes go through the file, which keeps the system's reason
// for a failed one.
struct PngReport {
  native::OutputFile* file;
  std::string message;
};

[[noreturn]] void pngError(png_structp png, png_const_charp message) {
  auto* report = static_cast<PngReport*>(png_get_error_ptr(png));
  if (report->message.empty()) report->message = message;
  png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp message) {
  auto* report = static_cast<PngReport*>(png_get_error_ptr(png));
  if (report->message.empty()) report->message = message;
}

void pngWrite(png_structp png, png_bytep data, size_t length) {
  auto* report = static_cast<PngReport*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, report->file->stream()) != length) {
    report->file->noteFailure();
    png_error(png, "write failed");
  }
}

void pngFlush(png_structp) {}

// The picture through libpng as 8-bit RGB; false when libpng gave up.
bool encode(png_structp png, png_infop info, const uint32_t* pixels, int width, int height,
            std::vector<png_byte>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[y * width + x];
      row[3 * x] = static_cast<png_byte>(p >> 16);
      row[3 * x + 1] = static_cast<png_byte>(p >> 8);
      row[3 * x + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error) {
  native::OutputFile file;
  if (!file.open(path, error)) return false;
  PngReport report{&file, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &report, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  bool ok = png && info;
  if (ok) {
    png_set_write_fn(png, &report, pngWrite, pngFlush);
    ok = encode(png, info, pixels, width, height, row);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // A failed write is said with the system's reason; a failure of libpng's
  // own with its words. Either way nothing of the picture reaches the target.
  if (ok && file.commit()) return true;
  if (file.failed()) {
    error = file.error();
  } else {
    error = "cannot write " + path + ": " +
            (report.message.empty() ? "PNG encoding failed" : report.message);
  }
  file.discard();
  return false;
}

}  // namespace host::tuvrik
