/*
 * Keeps paths and numbers under string keys in a per-user INI file through QSettings, giving
 * nullopt for a value that is absent or cannot be converted.
 */
#include "qt_settings_store.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace korvel::ui {

QtSettingsStore::QtSettingsStore()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KORVEL"),
                 QStringLiteral("korvel")) {}

std::optional<fs::NativeString> QtSettingsStore::ReadPath(const char* key) const {
    const QVariant value = m_settings.value(QLatin1String(key));
    // A value edited by hand into text is taken as UTF-8, as names are.
    if (!value.isValid() || !value.canConvert<QByteArray>()) {
        return std::nullopt;
    }
    const QByteArray bytes = value.toByteArray();
    return fs::NativeString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QtSettingsStore::WritePath(const char* key, const fs::NativeString& path) {
    // Stored as a byte array with its explicit length; going through QString would change bytes
    // that are not valid UTF-8.
    m_settings.setValue(QLatin1String(key),
                        QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::optional<int> QtSettingsStore::ReadNumber(const char* key) const {
    const QVariant value = m_settings.value(QLatin1String(key));
    bool number = false;
    // An INI file gives numbers back as text, which toInt parses. It returns 0 on failure, so the
    // flag tells a stored 0 from text such as "abc".
    const int read = value.toInt(&number);
    return value.isValid() && number ? std::optional<int>(read) : std::nullopt;
}

void QtSettingsStore::WriteNumber(const char* key, int value) {
    m_settings.setValue(QLatin1String(key), value);
}

}  // namespace korvel::ui
