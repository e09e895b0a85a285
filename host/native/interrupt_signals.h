#pragma once
// Ctrl+C, SIGTERM and SIGHUP: the handlers only note the signal and wake
// whoever waits on interruptFd(); the program then ends its own way (the
// question stops asking, the show ends as by Escape), with the terminal put
// back as it was.

namespace host::native {

// Installs the handlers once; later calls do nothing.
void installInterruptHandlers();
// A write to a closed pipe (SIGPIPE) or past the file size limit (SIGXFSZ)
// fails with an error that the program reports and survives, keeping what
// it has finished, instead of the signal ending it then and there.
void ignoreOutputSignals();
// The signal that asked the program to end, or 0.
int interruptSignal();
// Becomes readable when a signal has come: for poll() beside other inputs.
int interruptFd();
// The exit status of a process ended by `signal`, as shells report it.
inline int interruptedStatus(int signal) {
  return 128 + signal;
}

}  // namespace host::native
