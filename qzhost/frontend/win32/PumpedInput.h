// PumpedInput: command lines for the window thread. A second thread reads the lines of the
// real input (a script, a pipe, the console), one when asked, while the window thread waits
// for it with its message loop running: the windows keep answering, and a menu click that
// comes in meanwhile runs at once. A modal loop that reads its answers from the input while
// the outer read is still waiting (a message box opened by such a click) takes the line that
// the outer read asked for, and the outer read then asks for another.
//
// Borrows the input; owns the reader thread. The input must outlive the object, and a reader
// still blocked in the input when the object goes is left to end with the process.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "qzhost/script/LineSource.h"

namespace qzhost::win32 {

class PumpedInput final : public LineSource {
 public:
  explicit PumpedInput(LineSource& input);
  PumpedInput(const PumpedInput&) = delete;
  PumpedInput& operator=(const PumpedInput&) = delete;
  ~PumpedInput() override;

  // Runs the calling thread's messages until the next line has been read.
  std::optional<std::string> ReadLine(std::string_view prompt) override;
  bool interactive() const override { return input_.interactive(); }
  // From now on the input has ended (the main window was closed).
  void Close();
  // Asked after the messages of each wait are handled: true gives the read up (ReadAbandoned),
  // as when the modal window the line was awaited for has been closed by its user.
  void SetStop(std::function<bool()> stop) { stopRead_ = std::move(stop); }
  // Sees each message before it is translated and dispatched; true when it took it.
  void SetFilter(std::function<bool(const MSG&)> filter) { filter_ = std::move(filter); }
  // Handles the messages waiting now, through the filter, then returns.
  void DispatchWaiting();

 private:
  enum class State { kIdle, kAsked, kReading, kRead };
  void Reader();

  LineSource& input_;
  std::mutex mutex_;
  std::condition_variable asked_;
  State state_ = State::kIdle;
  std::string prompt_;
  std::optional<std::string> line_;
  bool ended_ = false;   // the input has ended
  bool closed_ = false;  // Close() was called
  bool stop_ = false;    // the object is going
  HANDLE read_;          // set when a line has been read; owned
  std::thread reader_;
  std::function<bool()> stopRead_;
  std::function<bool(const MSG&)> filter_;
};

}  // namespace qzhost::win32
