#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Dialog templates and menus as plain data. Texts are UTF-8; rectangles are in dialog units.

enum class ControlKind { ListView, GroupBox, PushButton, DefPushButton, RadioButton, Edit, Static };

struct ControlTemplate {
    int id; // -1 for a static text without an id
    ControlKind kind;
    std::string text;
    int x, y, cx, cy;      // dialog units
    std::uint32_t style;   // WS_*, BS_*, ES_*, LVS_*, SS_* bits
    std::uint32_t exStyle; // WS_EX_* bits
};

// A key that gives a command wherever the focus is in the window: Ctrl and a letter.
struct AcceleratorTemplate {
    char ctrlKey; // upper-case letter
    int command;  // sent as WM_COMMAND with notification code 1, as accelerators are
};

struct DialogTemplate {
    int id;
    std::string caption;
    int cx, cy; // dialog units
    std::string fontName;
    int fontPointSize;
    std::uint32_t style;
    std::vector<ControlTemplate> controls; // template order, which is also the tab order
    std::vector<AcceleratorTemplate> accelerators = {};
};

struct MenuItemTemplate {
    int id;
    std::string text;
    bool bGrayed = false; // shown but not to be chosen
};

struct PopupMenuTemplate {
    std::string text;
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate {
    int id;
    std::vector<PopupMenuTemplate> popups;
};
