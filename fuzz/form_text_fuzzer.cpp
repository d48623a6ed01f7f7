// The form-text reader (ReadComponentText) on any text, read into a fresh form that publishes
// the configuration dialog's handlers, so that the dialog's own resource is a valid input.
//
// Checked besides not crashing: a text is either read or refused with EReadError (any other
// exception escapes and counts as a failure), and a refused text leaves the form without a
// component, as the reader promises. With QZ_FUZZ_ECHO set, the reader's error is printed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "classlib/FormReader.h"
#include "classlib/Forms.h"

namespace {

class TFuzzForm : public classlib::TForm, public classlib::TPublishedMethods {
 public:
  TFuzzForm() : TForm(nullptr) {
    for (const char* name :
         {"FormCreate", "RecordChanged", "AboutBtnClick", "BrowsePBTClick",
          "CreateListofDelphimenuitems1Click", "DeleteBTNClick", "DownBTNClick", "NewBTNClick",
          "OKBtnClick", "RegStrGridClick", "UndoBTNClick", "UpBTNClick", "UpdateBTNClick"})
      PublishedMethods().Add(name, [](classlib::TObject*) {});
    PublishedMethods().AddMouse(
        "ProgramIcon2MouseDown",
        [](classlib::TObject*, classlib::TMouseButton, classlib::TShiftState, int, int) {});
  }
  std::string ClassName() const override { return "TConfigAboutFRM"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TFuzzForm form;
  try {
    classlib::ReadComponentText(form, text);
  } catch (const classlib::EReadError& error) {
    if (std::getenv("QZ_FUZZ_ECHO") != nullptr) std::printf("%s\n", error.what());
    if (form.ComponentCount() != 0) std::abort();
  }
  return 0;
}
