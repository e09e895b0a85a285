// Recording the show as a video: which frames are sent, what a frame holds,
// what ffmpeg is asked to do, and the progress line on the terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/tuvrik/record_progress.h"
#include "host/tuvrik/video_frame.h"
#include "host/tuvrik/video_recorder.h"

namespace {

using host::tuvrik::VideoFrame;

TEST(VideoFrames, FrameKShowsMachineTimeKOverFps) {
  struct Case {
    int64_t machineNs;
    int fps;
    int64_t due;  // frames 0..due-1 have their time
  } cases[] = {
      {-1, 70, 0},                   // before the machine starts: nothing
      {0, 70, 1},                    // frame 0 shows time 0
      {14'285'714, 70, 1},           // 1/70 s is 14,285,714.3 ns: frame 1 not yet
      {14'285'715, 70, 2},           // ... and now it is
      {16'666'666, 60, 1},           // 1/60 s is 16,666,666.7 ns
      {16'666'667, 60, 2},           //
      {1'000'000'000, 70, 71},       // one second: frames 0..70
      {1'000'000'000, 60, 61},       // one second: frames 0..60
      {999'999'999, 60, 60},         //
      {1'000'000'000, 24, 25},       //
      {174'285'714'286, 70, 12201},  // the show's 6100 ticks at 35 a second
      {174'285'714'286, 60, 10458},  // 174.2857 s * 60 = 10457.1
      {5'000'000'000, 0, 0},         // no frame rate, no frames
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::tuvrik::framesDue(c.machineNs, c.fps), c.due)
        << c.machineNs << " ns at " << c.fps << " fps";
  }
}

// BT.709 in limited range, from its definition: Y' = 16 + 219 (0.2126 R +
// 0.7152 G + 0.0722 B), Cb = 128 + 224 (B - Y) / 1.8556, Cr = 128 + 224 (R -
// Y) / 1.5748, with R, G, B in 0..1.
TEST(VideoFrames, FlatColoursInBt709LimitedRange) {
  struct Case {
    const char* name;
    uint32_t rgb;
    int y, cb, cr;
  } cases[] = {
      {"black", 0x000000, 16, 128, 128},
      {"white", 0xFFFFFF, 235, 128, 128},
      {"red", 0xFF0000, 63, 102, 240},
      {"green", 0x00FF00, 173, 42, 26},
      {"blue", 0x0000FF, 32, 240, 118},
      {"grey 50%", 0x808080, 126, 128, 128},
      {"opaque white", 0xFFFFFFFF, 235, 128, 128},  // the top byte is not a colour
  };
  VideoFrame frame;
  std::vector<uint32_t> screen(320 * 200);
  for (const Case& c : cases) {
    std::fill(screen.begin(), screen.end(), c.rgb);
    frame.convert(screen.data());
    const auto bytes = frame.bytes();
    ASSERT_EQ(bytes.size(), 1280u * 960 * 3 / 2);
    const size_t lumaBytes = 1280 * 960;
    const size_t chromaBytes = 640 * 480;
    const auto count = [&](size_t from, size_t n, int value) {
      return std::count(bytes.begin() + from, bytes.begin() + from + n, value);
    };
    EXPECT_EQ(count(0, lumaBytes, c.y), static_cast<long>(lumaBytes)) << c.name << ": Y'";
    EXPECT_EQ(count(lumaBytes, chromaBytes, c.cb), static_cast<long>(chromaBytes))
        << c.name << ": Cb";
    EXPECT_EQ(count(lumaBytes + chromaBytes, chromaBytes, c.cr), static_cast<long>(chromaBytes))
        << c.name << ": Cr";
  }
}

// The enlargement from its rule, in floating point: nearest pixels to
// 1280x1000 (4 columns, 5 rows a pixel), then linear to 960 rows, sampling
// row y of the result at (y + 1/2) * 1000/960 - 1/2 of the 1000.
double enlargedRow(const std::vector<double>& column, int y) {
  const double at = (y + 0.5) * 1000.0 / 960.0 - 0.5;
  const int upper = static_cast<int>(std::floor(at));
  const int lower = std::min(upper + 1, 999);
  const double f = at - upper;
  return (1 - f) * column[upper / 5] + f * column[lower / 5];
}

TEST(VideoFrames, EnlargedAsTheWindowShowsIt) {
  // Grey levels that differ from row to row and column to column.
  std::vector<uint32_t> screen(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint32_t level = (y * 37 + x * 11) % 256;
      screen[y * 320 + x] = level * 0x010101;
    }
  }
  VideoFrame frame;
  frame.convert(screen.data());
  const uint8_t* luma = frame.bytes().data();
  const uint8_t* blue = luma + 1280 * 960;
  int failures = 0;
  for (int x = 0; x < 320 && failures < 5; ++x) {
    std::vector<double> column(200);
    for (int y = 0; y < 200; ++y) column[y] = 16 + 219.0 * ((y * 37 + x * 11) % 256) / 255.0;
    for (int y = 0; y < 960 && failures < 5; ++y) {
      const double expected = enlargedRow(column, y);
      for (int dx = 0; dx < 4; ++dx) {
        const int got = luma[y * 1280 + 4 * x + dx];
        // Rounded to a whole step, the weights of the rows in 1/4096.
        if (std::abs(got - expected) > 0.55) {
          ADD_FAILURE() << "Y' at column " << 4 * x + dx << ", row " << y << ": " << got
                        << ", expected " << expected;
          ++failures;
        }
      }
      // Grey has no colour, however the rows mix.
      if (y % 2 == 0 && blue[(y / 2) * 640 + 2 * x] != 128) {
        ADD_FAILURE() << "Cb at column " << 2 * x << ", row " << y / 2;
        ++failures;
      }
    }
  }
}

TEST(VideoFrames, ChromaIsTheMeanOfItsTwoRows) {
  // Reds that differ from row to row: where rows meet they mix, and a chroma
  // row holds the mean of the two output rows it stands for. Cr of pure red
  // R is 128 + 112 R / 255.
  std::vector<uint32_t> screen(320 * 200);
  std::vector<double> column(200);
  for (int y = 0; y < 200; ++y) {
    const uint32_t level = (y * 37) % 256;
    std::fill(screen.begin() + y * 320, screen.begin() + (y + 1) * 320, level << 16);
    column[y] = 128 + 112.0 * level / 255.0;
  }
  VideoFrame frame;
  frame.convert(screen.data());
  const uint8_t* red = frame.bytes().data() + 1280 * 960 + 640 * 480;
  for (int row = 0; row < 480; ++row) {
    const double expected = (enlargedRow(column, 2 * row) + enlargedRow(column, 2 * row + 1)) / 2;
    for (int x : {0, 321, 639}) {
      EXPECT_NEAR(red[row * 640 + x], expected, 0.55) << "Cr row " << row << ", column " << x;
    }
  }
}

TEST(VideoFrames, EdgesOfPixelsLandOnTheirColumnsAndRows) {
  // One white pixel on black at (10, 100): columns 40..43; row 100 of 200
  // starts at output row 480 exactly (100 * 4.8).
  std::vector<uint32_t> screen(320 * 200, 0);
  screen[100 * 320 + 10] = 0xFFFFFF;
  VideoFrame frame;
  frame.convert(screen.data());
  const uint8_t* luma = frame.bytes().data();
  for (int y = 470; y < 490; ++y) {
    for (int x = 36; x < 48; ++x) {
      const bool inColumn = x >= 40 && x < 44;
      const int value = luma[y * 1280 + x];
      if (!inColumn) {
        EXPECT_EQ(value, 16) << "column " << x << ", row " << y;
      } else if (y < 480) {
        EXPECT_EQ(value, 16) << "above the pixel: row " << y;
      } else if (y < 484) {
        EXPECT_EQ(value, 235) << "inside the pixel: row " << y;
      }
    }
  }
  // Its bottom edge (row 101 at 484.8) is a row that mixes the two.
  EXPECT_GT(luma[484 * 1280 + 40], 16);
  EXPECT_LT(luma[484 * 1280 + 40], 235);
  EXPECT_EQ(luma[485 * 1280 + 40], 16);
}

TEST(RecordProgressLine, SaysHowMuchHowFastAndHowLong) {
  struct Case {
    uint32_t tick, endTick;
    double speed;
    const char* text;
  } cases[] = {
      {0, 6100, 0.0, "recording: 0% of the show"},
      {2562, 6100, 0.0, "recording: 42% of the show"},  // 42.0%, speed not known yet
      {2562, 6100, -1.0, "recording: 42% of the show"},
      // 3538 ticks left = 101.09 s of show; at 1.6x, 63.2 s: 1:04 (rounded up)
      {2562, 6100, 1.6, "recording: 42% of the show, 1.6x real time, 1:04 left"},
      // at half speed, 202.2 s: 3:23
      {2562, 6100, 0.5, "recording: 42% of the show, 0.50x real time, 3:23 left"},
      {6100, 6100, 2.0, "recording: 100% of the show, 2.0x real time, 0:00 left"},
      {6150, 6100, 2.0, "recording: 100% of the show, 2.0x real time, 0:00 left"},
      // --escape-at=350: 175 ticks = 5 s left at 10x: 0.5 s, shown as 0:01
      {175, 350, 10.0, "recording: 50% of the show, 10.0x real time, 0:01 left"},
      {0, 0, 1.0, "recording: 100% of the show, 1.0x real time, 0:00 left"},
      // so slow that the estimate means nothing: no estimate
      {1, 6100, 1e-9, "recording: 0% of the show, 0.00x real time"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::tuvrik::formatRecordProgress(c.tick, c.endTick, c.speed), c.text)
        << "tick " << c.tick << " of " << c.endTick << " at " << c.speed;
  }
}

// What a RecordProgress writes, read back from memory.
class ProgressOutput {
 public:
  ProgressOutput() : file_(open_memstream(&data_, &size_)) {}
  ~ProgressOutput() {
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

TEST(RecordProgressLine, RewrittenInPlaceAndCleared) {
  using Clock = host::tuvrik::RecordProgress::WallClock;
  using std::chrono::milliseconds;
  ProgressOutput out;
  const Clock::time_point t0{};
  {
    host::tuvrik::RecordProgress progress(out.file(), 6100);
    progress.update(0, 0, t0 + milliseconds(500));
    EXPECT_EQ(out.text(), "") << "before the first tick the show may write on the terminal";
    progress.update(1, 1'000'000'000, t0 + milliseconds(1000));
    EXPECT_EQ(out.text(), "") << "the first tick only starts the measure";
    progress.update(100, 3'000'000'000, t0 + milliseconds(1100));
    EXPECT_EQ(out.text(), "") << "at most four lines a second";
    // 3 machine seconds in 1.5 wall seconds: 2x; 6100 - 1220 ticks = 139.4 s
    // of show, 69.7 s of wall time.
    progress.update(1220, 4'000'000'000, t0 + milliseconds(2500));
    EXPECT_EQ(out.text(), "\rrecording: 20% of the show, 2.0x real time, 1:10 left\x1b[K");
    progress.clear();
    EXPECT_EQ(out.text(), "\rrecording: 20% of the show, 2.0x real time, 1:10 left\x1b[K\r\x1b[K");
    progress.status("recording: joining the picture and the sound");
  }
  EXPECT_TRUE(out.text().ends_with("\rrecording: joining the picture and the sound\x1b[K\r\x1b[K"))
      << "the last line is cleared when the progress ends";
}

TEST(RecordProgressLine, NothingShownNothingCleared) {
  ProgressOutput out;
  {
    host::tuvrik::RecordProgress progress(out.file(), 6100);
    progress.clear();
  }
  EXPECT_EQ(out.text(), "");
}

TEST(VideoEncoder, AskedForTheFrameRateAndTheFramesAsSent) {
  const std::vector<std::string> args =
      host::tuvrik::VideoRecorder::encoderArguments(60, "out.mkv");
  auto after = [&args](const std::string& option) {
    const auto it = std::find(args.begin(), args.end(), option);
    return it == args.end() || it + 1 == args.end() ? std::string() : *(it + 1);
  };
  EXPECT_EQ(after("-r"), "60");
  EXPECT_EQ(after("-s"), "1280x960");
  EXPECT_EQ(after("-pix_fmt"), "yuv420p");
  EXPECT_EQ(after("-i"), "-") << "frames come on standard input";
  EXPECT_EQ(after("-colorspace"), "bt709") << "the stream says the colours it holds";
  EXPECT_EQ(after("-color_range"), "tv");
  EXPECT_EQ(args.back(), "out.mkv");
}

TEST(VideoEncoder, JoinKeepsThePictureAndEncodesTheSoundForTheContainer) {
  using host::tuvrik::VideoRecorder;
  struct Case {
    const char* output;
    const char* sound;
    std::vector<std::string> args;
  } cases[] = {
      {"show.mp4",
       "s.wav",
       {"-y", "-loglevel", "error", "-i", "p.mkv", "-i", "s.wav", "-c:a", "aac", "-c:v", "copy",
        "-movflags", "+faststart", "-f", "mp4", "t"}},
      {"show.MKV",
       "s.wav",
       {"-y", "-loglevel", "error", "-i", "p.mkv", "-i", "s.wav", "-c:a", "flac", "-c:v", "copy",
        "-f", "matroska", "t"}},
      {"show.mkv",
       "",
       {"-y", "-loglevel", "error", "-i", "p.mkv", "-c:v", "copy", "-f", "matroska", "t"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VideoRecorder::joinArguments("p.mkv", c.sound, c.output, "t"), c.args) << c.output;
  }
}

}  // namespace
