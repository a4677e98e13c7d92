// The front of a build without the dialog.
#include "app/dialog/dialog_front.h"

std::unique_ptr<DialogFront> OpenDialogFront(int& /*argc*/, char** /*argv*/,
                                             std::string* why) {
  *why = "this build has no dialog";
  return nullptr;
}
