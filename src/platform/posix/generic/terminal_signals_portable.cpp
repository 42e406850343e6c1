// The channel on any POSIX system: a handler writes the number of each signal into a pipe
// whose other end the host waits on.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/posix/owned_descriptor.hpp"
#include "platform/posix/terminal_signals.hpp"

namespace veltra::platform {

namespace {

// A signal handler can reach nothing but a static; it holds the pipe's write end while a
// channel lives (there is one per process), -1 otherwise.
volatile sig_atomic_t pipe_write_end = -1;

void Forward(int signal_number) {
  int saved_errno = errno;
  unsigned char byte = static_cast<unsigned char>(signal_number);
  // A full pipe drops the signal; dozens are already waiting to be read by then.
  [[maybe_unused]] ssize_t ignored = ::write(pipe_write_end, &byte, 1);
  errno = saved_errno;
}

void SetFlags(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

void Install(int signal_number, void (*handler)(int), struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, saved);
}

}  // namespace

struct SignalChannel::State {
  OwnedDescriptor read_end;
  OwnedDescriptor write_end;
  std::vector<struct sigaction> saved;
};

SignalChannel::SignalChannel() : state_(std::make_unique<State>()) {
  int ends[2];
  if (::pipe(ends) != 0) {
    throw std::system_error(errno, std::generic_category(), "creating the signal pipe");
  }
  state_->read_end = OwnedDescriptor(ends[0]);
  state_->write_end = OwnedDescriptor(ends[1]);
  SetFlags(ends[0]);
  SetFlags(ends[1]);
  pipe_write_end = ends[1];
  auto signals = ChannelSignals();
  state_->saved.resize(signals.size());
  for (std::size_t i = 0; i < signals.size(); ++i) Install(signals[i], Forward, &state_->saved[i]);
}

SignalChannel::~SignalChannel() {
  auto signals = ChannelSignals();
  for (std::size_t i = 0; i < signals.size(); ++i)
    ::sigaction(signals[i], &state_->saved[i], nullptr);
  pipe_write_end = -1;
  if (resend_) ::kill(::getpid(), *resend_);
}

int SignalChannel::fd() const {
  return state_->read_end.get();
}

std::optional<int> SignalChannel::Next() {
  unsigned char byte = 0;
  if (::read(state_->read_end.get(), &byte, 1) != 1) return std::nullopt;
  return static_cast<int>(byte);
}

void SignalChannel::StopProcess(int signal_number) {
  struct sigaction forwarding {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, &forwarding);
  ::kill(::getpid(), signal_number);
  ::sigaction(signal_number, &forwarding, nullptr);
}

}  // namespace veltra::platform
