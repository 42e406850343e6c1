// The channel on Linux: the signals stay blocked and are read from a signalfd.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/posix/owned_descriptor.hpp"
#include "platform/posix/terminal_signals.hpp"

namespace veltra::platform {

namespace {

sigset_t ChannelSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : ChannelSignals()) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

struct SignalChannel::State {
  sigset_t saved_mask{};
  OwnedDescriptor fd;
};

SignalChannel::SignalChannel() : state_(std::make_unique<State>()) {
  sigset_t set = ChannelSet();
  if (int error = ::pthread_sigmask(SIG_BLOCK, &set, &state_->saved_mask); error != 0) {
    throw std::system_error(error, std::generic_category(), "blocking the stop signals");
  }
  int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &state_->saved_mask, nullptr);
    throw std::system_error(error, std::generic_category(), "creating the signal descriptor");
  }
  state_->fd = OwnedDescriptor(fd);
}

SignalChannel::~SignalChannel() {
  // Signals that came after the last look are not lost: the run is over by now, and a stop
  // signal still pending (or sent again) takes its default action once it is unblocked,
  // which is what the sender asked for.
  state_->fd = OwnedDescriptor();
  if (resend_) ::kill(::getpid(), *resend_);
  if (!discard_) {
    ::pthread_sigmask(SIG_SETMASK, &state_->saved_mask, nullptr);
    return;
  }
  // Ignored while they are unblocked: a pending signal that is ignored is dropped.
  std::vector<std::pair<int, struct sigaction>> saved;
  for (int signal_number : ChannelSignals()) {
    if (!IsStopSignal(signal_number)) continue;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    saved.emplace_back(signal_number, ignore);
    ::sigaction(signal_number, &ignore, &saved.back().second);
  }
  ::pthread_sigmask(SIG_SETMASK, &state_->saved_mask, nullptr);
  for (const auto& [signal_number, action] : saved) ::sigaction(signal_number, &action, nullptr);
}

int SignalChannel::fd() const {
  return state_->fd.get();
}

std::optional<int> SignalChannel::Next() {
  signalfd_siginfo info{};
  ssize_t got = ::read(state_->fd.get(), &info, sizeof info);
  if (got != static_cast<ssize_t>(sizeof info)) return std::nullopt;
  return static_cast<int>(info.ssi_signo);
}

void SignalChannel::StopProcess(int signal_number) {
  // Sent while blocked, the signal waits; unblocked, its default action stops the process
  // before the call returns; continued, the process carries on here.
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal_number);
  ::kill(::getpid(), signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
}

}  // namespace veltra::platform
