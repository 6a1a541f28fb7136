#include "app/CQuillboxApp.h"

#include "app/CQuillboxDlg.h"

bool CQuillboxApp::InitInstance() {
    CQuillboxDlg dlg;
    dlg.m_startPaths = m_startPaths;
    // How the dialog ended makes no difference: the save prompts have run by now either way.
    m_host.RunModalDialog(dlg);

    // The store is opened only now, after the window has gone; nothing reads the value back,
    // and a value that cannot be written is skipped without a word.
    if (auto store = m_host.OpenSettingsStore("Quillbox")) {
        store->WriteProfileString("1234", "2345", "1236");
    }
    return false;
}
