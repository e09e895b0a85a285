#pragma once
// The screen as a frame of video: the 320x200 picture enlarged as the window
// shows it (nearest pixels to 1280x1000, four columns and five rows each,
// then linear to 1280x960 for the 4:3 of the screen) in the Y'CbCr 4:2:0 of
// HD video (BT.709, limited range), which every player takes. Done here it
// costs less than ffmpeg's scale filters, runs beside the encoder instead of
// in front of it, and gives each chroma sample the mean of the two rows it
// stands for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host::tuvrik {

class VideoFrame {
 public:
  static constexpr int Width = 1280;
  static constexpr int Height = 960;
  static constexpr int SourceWidth = 320;
  static constexpr int SourceHeight = 200;
  // The planes Y (Width x Height), then Cb and Cr (half as wide and high).
  static constexpr size_t Bytes = size_t{Width} * Height * 3 / 2;

  VideoFrame();
  // Takes a 320x200 screen of 0x..RRGGBB pixels (the top byte is ignored).
  void convert(const uint32_t* pixels);
  std::span<const uint8_t> bytes() const { return frame_; }

 private:
  // Output row y shows source rows row0 and row1 mixed, row1 weighing
  // weight1 / 4096.
  struct RowBlend {
    int row0;
    int row1;
    int weight1;
  };

  std::array<RowBlend, Height> rows_;
  // The same for a row of Cb and Cr, the mean of two output rows: row1
  // weighs weight1 / 8192.
  std::array<RowBlend, Height / 2> chromaRows_;
  // Rows of Y' and of Cb and Cr that are the same as the one above.
  std::array<bool, Height> lumaRepeats_{};
  std::array<bool, Height / 2> chromaRepeats_{};
  // The source in Y', Cb, Cr, 256 units to a step of the 8-bit result.
  std::vector<int32_t> luma_, blue_, red_;
  std::vector<uint8_t> frame_;
};

// How many frames are due once machine time has reached `machineNs`: frame k
// shows the screen at machine time k / fps, so it is due from then on.
int64_t framesDue(int64_t machineNs, int fps);

}  // namespace host::tuvrik
