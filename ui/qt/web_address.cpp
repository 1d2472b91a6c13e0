#include "web_address.h"

#include <QString>

namespace korvel::ui {

std::optional<QUrl> WebAddress(const std::string& address) {
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                   QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme();
    if (scheme.compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0 &&
        scheme.compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return url;
}

}  // namespace korvel::ui
