#pragma once

#include "platform/IDialogHost.h"
#include "platform/WinTypes.h"

#include <exception>

// The base of the program's dialogs. A host builds the dialog's window from its template, binds
// itself with AttachHost, calls OnInitDialog, and from then on turns every widget event into
// one (message, notification code, control id) triple handed to SendMessage.
class CDialog {
public:
    explicit CDialog(int nIDTemplate) : m_nIDTemplate(nIDTemplate) {}
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;
    virtual ~CDialog() = default;

    int GetTemplateId() const { return m_nIDTemplate; }

    void AttachHost(IDialogHost* pHost) { m_pHost = pHost; }
    IDialogHost* GetHost() const { return m_pHost; }

    // Binds the controls (DoDataExchange); returns TRUE to let the host focus the first tab stop.
    virtual bool OnInitDialog();

    // Delivers one event. A file error or any other failure that a handler lets escape ends
    // that handler only: it is shown in one message box naming the file and the reason, as the
    // framework's message pump always did, and the dialog goes on.
    void SendMessage(UINT message, int nCode, int nId);

protected:
    virtual void DoDataExchange() {}

    // Dispatches through the dialog's message map; returns whether an entry took the event.
    // The base map ends the dialog on IDOK and IDCANCEL.
    virtual bool OnWndMsg(UINT message, int nCode, int nId);

    virtual void OnOK();
    virtual void OnCancel();

    // Shows a failure the way SendMessage does, for a handler that reports one and goes on.
    void ReportException(const std::exception& e);

    IDialogHost* m_pHost = nullptr;

private:
    int m_nIDTemplate;
};
