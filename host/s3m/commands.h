#pragma once
// tuvrik-s3m's commands: render, info, trace and playing, behind one entry
// that takes the command line and the two output streams.

#include <ostream>
#include <string>
#include <vector>

#include "host/s3m/s3m_options.h"
#include "host/s3m/status_line.h"

namespace host::s3m {

// The whole program: its exit status (0, 1 when a module could not be
// handled, 2 for a bad command line).
int runS3m(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int renderCommand(const S3mOptions& o, std::ostream& out, std::ostream& err);
int infoCommand(const S3mOptions& o, std::ostream& out, std::ostream& err);
int traceCommand(const S3mOptions& o, std::ostream& out, std::ostream& err);
// Realtime playing, in play.cpp.
int playCommand(const S3mOptions& o, std::ostream& out, std::ostream& err);

// At most how many bytes of sound a render of lengthNs writes, from the
// card's format or the asked rate: enough to choose RF64 beforehand.
uint64_t renderBytesAtMost(const S3mOptions& o, int64_t lengthNs);

}  // namespace host::s3m
