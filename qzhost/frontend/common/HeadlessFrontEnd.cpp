// The front end without windows, on every platform.
#include "qzhost/frontend/FrontEnd.h"
#include "qzhost/frontend/WindowText.h"
#include "qzhost/ide/Ide.h"

namespace qzhost {

namespace {

class HeadlessFrontEnd final : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(LineSource& input) : input_(input) {}

  LineSource& Input() override { return input_; }

  void Attach(Ide& ide) override {
    AddWindowText(ide.output());
    CommandTable& table = ide.interpreter().commands();
    table.Add({"screenshot", "screenshot FILE [PATH...]",
               "saves a picture of the IDE's window as a BMP file, with the menu at PATH open",
               true,
               [](CommandCall&) {
                 throw CommandError(
                     "there are no windows to take a picture of: the host runs headless (this "
                     "platform has no windows, no display, or --headless)");
               },
               false});
    for (const char* name : {"native-menu", "native-click", "native-splash", "native-dialog",
                             "native-input", "native-window", "native-cursor"}) {
      table.Add({name, name, "", true,
                 [](CommandCall&) {
                   throw CommandError(
                       "needs the IDE's window, which qzhost.exe opens on Windows when there is "
                       "a display and --headless is not given; this host runs without windows");
                 },
                 false});
    }
  }

 private:
  LineSource& input_;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(LineSource& input) {
  return std::make_unique<HeadlessFrontEnd>(input);
}

}  // namespace qzhost
