// A recorded frame's cost in this program: the screen enlarged to 1280x960
// and converted to 4:2:0, and the frame sent through a pipe as to ffmpeg.
// The encoder's own speed is measured by scripts/record-speed.sh.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "host/tuvrik/video_frame.h"

namespace {

std::vector<uint32_t> busyScreen() {
  std::vector<uint32_t> screen(320 * 200);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint32_t>(i * 2654435761u);
  return screen;
}

void BM_VideoFrameConvert(benchmark::State& state) {
  const std::vector<uint32_t> screen = busyScreen();
  host::tuvrik::VideoFrame frame;
  for (auto _ : state) {
    frame.convert(screen.data());
    benchmark::DoNotOptimize(frame.bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * host::tuvrik::VideoFrame::Bytes);
}
BENCHMARK(BM_VideoFrameConvert)->Unit(benchmark::kMillisecond);

// A frame through a pipe of the recorder's size to a reader that throws it
// away, as ffmpeg's input does before it encodes.
void BM_VideoFrameThroughPipe(benchmark::State& state) {
  int fds[2];
  if (pipe(fds) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  std::thread reader([fd = fds[0]] {
    std::vector<char> buffer(1 << 20);
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
  });
  host::tuvrik::VideoFrame frame;
  const std::vector<uint32_t> screen = busyScreen();
  frame.convert(screen.data());
  for (auto _ : state) {
    size_t done = 0;
    while (done < frame.bytes().size()) {
      const ssize_t n = write(fds[1], frame.bytes().data() + done, frame.bytes().size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  close(fds[1]);
  reader.join();
  close(fds[0]);
  state.SetBytesProcessed(state.iterations() * host::tuvrik::VideoFrame::Bytes);
}
BENCHMARK(BM_VideoFrameThroughPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
