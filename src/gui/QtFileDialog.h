#pragma once

#include "platform/IDialogHost.h"

#include <optional>
#include <string>

class QWidget;

// The file-open and file-save dialog. The filter's descriptions are shown exactly as written
// and its patterns match names without regard to case. In save mode OFN_OVERWRITEPROMPT asks
// before an existing file is chosen. Returns the full path chosen, or nothing on cancel.
class QtFileDialog {
public:
    static std::optional<std::string> Run(const FileDialogRequest& request, QWidget* parent);
};
