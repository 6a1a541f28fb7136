#pragma once

#include "platform/WinTypes.h"

#include <string>

class QWidget;

// A message box from a text, a caption and a style: the buttons of MB_OK, MB_OKCANCEL or
// MB_YESNO (the first one is the default), the icon of MB_ICONHAND, MB_ICONQUESTION,
// MB_ICONEXCLAMATION or MB_ICONINFORMATION, no icon without one. Returns IDOK, IDCANCEL,
// IDYES or IDNO.
class QtMessageBox {
public:
    static int Show(QWidget* parent, const std::string& text, const std::string& caption,
                    UINT nType);
};
