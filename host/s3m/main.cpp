/*
 * Hands the arguments after the program's name, standard output and error to runS3m, whose status
 * is returned.
 */
#include <iostream>
#include <string>
#include <vector>

#include "host/native/interrupt_signals.h"
#include "host/s3m/commands.h"

int main(int argc, char** argv) {
  host::native::ignoreOutputSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return host::s3m::runS3m(args, std::cout, std::cerr);
}
