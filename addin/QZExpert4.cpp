// The add-in's main file: the entry point through which the IDE loads it.
#include "Exprt.h"
#include "classlib/Forms.h"
#include "ide/ExptIntf.h"
#include "ide/ToolIntf.h"

// Stores the tool services, makes the IDE's window the owner of the add-in's windows, builds
// the expert and hands it to the IDE. The expert is not kept here: the IDE holds it from now
// on and ends it with Release().
QZ_EXPERT_ENTRY_POINT {
  static_cast<void>(terminate);
  ide::ToolServices = toolServices;
  if (toolServices != nullptr && classlib::Application != nullptr) {
    classlib::Application->SetHandle(toolServices->GetParentHandle());
  }
  auto* expert = new qz::TQZExpert();
  if (registerProc == nullptr) {
    // Nobody to take the expert: end it here rather than leave its menus behind.
    expert->Release();
    return false;
  }
  return registerProc(expert);
}
