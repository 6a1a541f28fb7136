#include "gui/QtSettingsStore.h"

namespace {

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QtSettingsStore::QtSettingsStore(const std::string& organisation, const std::string& application)
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, Text(organisation),
                 Text(application)) {}

bool QtSettingsStore::WriteProfileString(const std::string& section, const std::string& entry,
                                         const std::string& value) {
    m_settings.setValue(Text(section) + QLatin1Char('/') + Text(entry), Text(value));
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}
