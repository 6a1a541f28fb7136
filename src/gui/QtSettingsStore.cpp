/*
 * Writes strings to a per-user QSettings store. Each write is synced at once, so the returned bool
 * reflects access to the file and not just the change in memory.
 */
#include "gui/QtSettingsStore.h"
#include "gui/Utf8.h"

QtSettingsStore::QtSettingsStore(const std::string& organisation, const std::string& application)
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, Utf8(organisation),
                 Utf8(application)) {}

bool QtSettingsStore::WriteProfileString(const std::string& section, const std::string& entry,
                                         const std::string& value) {
    m_settings.setValue(Utf8(section) + QLatin1Char('/') + Utf8(entry), Utf8(value));
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}
