// The jukebox page's entry points for its script (s3m_page.js): a module
// handed over from the page, played on a card in slices of machine time as
// the page's audio worklet needs them, the song's position as heard, and
// what the card played as a WAV file. The page drives it: nothing here
// waits, so the module needs no Asyncify.

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/common/version.h"
#include "host/s3m/jukebox_song.h"
#include "host/s3m/module_info.h"
#include "player/module.h"
#include "player/module_prepare.h"

namespace {

using host::s3m::JukeboxSong;
using host::s3m::ModuleFile;

std::vector<uint8_t> incoming;
std::unique_ptr<ModuleFile> module;
std::unique_ptr<JukeboxSong> song;
std::string error;
std::string answer;
std::vector<uint8_t> wav;

// Text as a JSON string: module text is printable ASCII already.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + '"';
}

int64_t msToNs(double ms) {
  return static_cast<int64_t>(ms * 1e6);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* s3mVersion() {
  return TUVRIK_VERSION;
}

// The most bytes a module file may have, and what is said of a larger one
// (which the page does not read).
EMSCRIPTEN_KEEPALIVE double s3mMaxModuleBytes() {
  return static_cast<double>(host::s3m::MaxModuleBytes);
}
EMSCRIPTEN_KEEPALIVE const char* s3mTooLarge(const char* name) {
  answer = host::s3m::tooLargeMessage(name);
  return answer.c_str();
}

// Where the page writes the next module's bytes: room for `size` of them.
EMSCRIPTEN_KEEPALIVE uint8_t* s3mModuleBuffer(double size) {
  incoming.assign(static_cast<size_t>(size), 0);
  return incoming.data();
}

// Prepares the bytes written to the buffer as the module `name`; the song
// playing ends. 0 with s3mError() set when they are no module the player
// takes.
EMSCRIPTEN_KEEPALIVE int s3mLoad(const char* name) {
  song.reset();
  module = std::make_unique<ModuleFile>();
  module->path = name;
  module->bytes = std::move(incoming);
  incoming.clear();
  if (!host::s3m::prepareModuleFile(*module, error)) {
    module.reset();
    return 0;
  }
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* s3mError() {
  return error.c_str();
}

// The loaded module, as JSON: its title, the info text, its order list
// (pattern numbers, 254 skip and 255 end) and its instruments' names.
EMSCRIPTEN_KEEPALIVE const char* s3mModule() {
  if (!module) return "null";
  const std::span<const uint8_t> bytes = module->bytes;
  const player::S3mLayout layout = player::readS3mLayout(bytes);
  answer = "{\"title\":" + jsonString(host::s3m::moduleTitle(bytes)) +
           ",\"info\":" + jsonString(host::s3m::moduleInfo(*module)) + ",\"orders\":[";
  for (uint32_t i = 0; i < layout.orderCount; ++i) {
    if (i > 0) answer += ',';
    answer += std::to_string(bytes[player::headerOrderList + i]);
  }
  answer += "],\"instruments\":[";
  for (uint32_t i = 0; i < layout.instrumentCount; ++i) {
    if (i > 0) answer += ',';
    answer += jsonString(host::s3m::printable(player::readS3mInstrument(bytes, layout, i).name));
  }
  answer += "]}";
  return answer.c_str();
}

// Starts the loaded module on a card (0 sb, 1 sbpro, 2 gus) from its
// start; 0 with s3mError() set when it cannot play.
EMSCRIPTEN_KEEPALIVE int s3mPlay(int card) {
  song.reset();
  if (!module || card < 0 || card >= static_cast<int>(sound::AllCards.size())) {
    error = "no module to play";
    return 0;
  }
  song = JukeboxSong::open(*module, sound::AllCards[static_cast<size_t>(card)], error);
  return song ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void s3mStop() {
  song.reset();
}

// Runs the card on to `leadMs` past the moment of the recording's frame
// `heardFrame`, no further than where the song stops; the bytes recorded
// so far (s3mRecording).
EMSCRIPTEN_KEEPALIVE double s3mRunAhead(double heardFrame, double leadMs) {
  if (!song) return 0;
  song->runUntil(song->frameNs(static_cast<uint64_t>(heardFrame)) + msToNs(leadMs));
  return static_cast<double>(song->recording().data().size());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* s3mRecording() {
  return song ? song->recording().data().data() : nullptr;
}

// One order entry on (1) or back (-1), or to entry `order` (from 0); 1
// when the song goes there.
EMSCRIPTEN_KEEPALIVE int s3mSeekOrder(int step) {
  return song && song->seekOrder(step > 0) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int s3mSeekToOrder(int order) {
  return song && order >= 0 && song->seekToOrder(static_cast<uint32_t>(order)) ? 1 : 0;
}

// The song as JSON: the recording's format and size, the length, where it
// stops, whether the card has played to there, and where it stands at the
// recording's frame `heardFrame`.
EMSCRIPTEN_KEEPALIVE const char* s3mStatus(double heardFrame) {
  if (!song) return "null";
  const host::s3m::SongTimes& times = song->times();
  const host::native::WavFormat& format = song->recording().format();
  const int64_t heardNs = song->frameNs(static_cast<uint64_t>(heardFrame));
  const host::s3m::SongPosition& at = song->positionAt(heardNs);
  char buffer[512];
  std::snprintf(
      buffer, sizeof buffer,
      "{\"card\":\"%s\",\"cardTitle\":\"%s\",\"rateHz\":%u,\"channels\":%u,\"bits\":%u,"
      "\"frames\":%llu,\"nowMs\":%.3f,\"heardMs\":%.3f,\"lengthMs\":%.3f,\"lengthFound\":%s,"
      "\"stopMs\":%.3f,\"ended\":%s,\"order\":%u,\"orderCount\":%u,\"row\":%u,\"pattern\":%u,"
      "\"speed\":%u,\"tickHz\":%u,\"time\":\"%s\",\"length\":\"%s\",\"voices\":[",
      sound::cardName(song->card()), sound::cardTitle(song->card()), format.rateHz, format.channels,
      format.bitsPerSample, static_cast<unsigned long long>(song->recording().frames()),
      static_cast<double>(song->nowNs()) / 1e6, static_cast<double>(heardNs) / 1e6,
      static_cast<double>(times.length.ns) / 1e6, times.length.found ? "true" : "false",
      static_cast<double>(times.stopNs) / 1e6, song->ended() ? "true" : "false", at.order,
      song->orderCount(), at.row, at.pattern, at.speed, at.tickHz,
      host::s3m::formatDuration(heardNs).c_str(),
      times.length.found ? host::s3m::formatDuration(times.length.ns).c_str() : "--:--");
  answer = buffer;
  for (size_t c = 0; c < at.channels.size(); ++c) {
    if (c > 0) answer += ',';
    answer += "{\"volume\":" + std::to_string(at.channels[c].volume) +
              ",\"instrument\":" + std::to_string(at.channels[c].instrument) + "}";
  }
  answer += "]}";
  return answer.c_str();
}

// What the card has played of the song, as a WAV file (s3mWavBytes long).
EMSCRIPTEN_KEEPALIVE const uint8_t* s3mWav() {
  wav = song ? song->recording().wavFile() : std::vector<uint8_t>{};
  return wav.data();
}
EMSCRIPTEN_KEEPALIVE double s3mWavBytes() {
  return static_cast<double>(wav.size());
}

}  // extern "C"
