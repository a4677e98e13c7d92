// Where the shell's error texts are shown while a dialog stands: the one
// seam of the dialog that the reporter needs, so it sits below the dialog.
#pragma once

#include <string>

// Modal message boxes.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // Shows `text` in a modal box with a warning icon and one OK button, and
  // returns when the user has closed it.
  virtual void ShowWarning(const std::string& text) = 0;
};
