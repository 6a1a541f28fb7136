#pragma once

#include "platform/ISettingsStore.h"

#include <QSettings>

#include <string>

// The per-user store in QSettings' native form: organisation and application name make the
// file, $XDG_CONFIG_HOME/<organisation>/<application>.conf (~/.config when unset); a value
// lands under "section/entry".
class QtSettingsStore : public ISettingsStore {
public:
    QtSettingsStore(const std::string& organisation, const std::string& application);

    bool WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value) override;

    QString FileName() const { return m_settings.fileName(); }

private:
    QSettings m_settings;
};
