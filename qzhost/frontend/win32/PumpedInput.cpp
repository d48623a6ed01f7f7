#include "PumpedInput.h"

namespace qzhost::win32 {

PumpedInput::PumpedInput(LineSource& input)
    : input_(input), read_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
  reader_ = std::thread([this] { Reader(); });
}

PumpedInput::~PumpedInput() {
  bool reading = false;
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    reading = state_ == State::kReading;
  }
  asked_.notify_all();
  // A reader blocked in the console cannot be woken: it ends with the process.
  if (reading)
    reader_.detach();
  else
    reader_.join();
  if (!reading) CloseHandle(read_);
}

void PumpedInput::Reader() {
  for (;;) {
    std::string prompt;
    {
      std::unique_lock lock(mutex_);
      asked_.wait(lock, [&] { return stop_ || state_ == State::kAsked; });
      if (stop_) return;
      state_ = State::kReading;
      prompt = prompt_;
    }
    std::optional<std::string> line = input_.ReadLine(prompt);
    {
      const std::lock_guard lock(mutex_);
      if (stop_) return;
      line_ = std::move(line);
      state_ = State::kRead;
      SetEvent(read_);
      if (!line_) return;  // the end of the input: nothing more to read
    }
  }
}

void PumpedInput::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  SetEvent(read_);
}

std::optional<std::string> PumpedInput::ReadLine(std::string_view prompt) {
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (closed_ || ended_) return std::nullopt;
      if (state_ == State::kRead) {
        state_ = State::kIdle;
        if (!line_) ended_ = true;
        return std::exchange(line_, std::nullopt);
      }
      if (state_ == State::kIdle) {
        prompt_ = prompt;
        state_ = State::kAsked;
        asked_.notify_one();
      }
    }
    MsgWaitForMultipleObjectsEx(1, &read_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    DispatchWaiting();
    if (stopRead_ && stopRead_()) throw ReadAbandoned();
  }
}

void PumpedInput::DispatchWaiting() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      Close();
      break;
    }
    if (filter_ && filter_(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (stopRead_ && stopRead_()) return;
  }
}

}  // namespace qzhost::win32
