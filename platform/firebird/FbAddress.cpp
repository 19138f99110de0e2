/*
 * Tells from the text alone whether a database name points to a server, by its URL scheme, a
 * leading double backslash or the part before the first colon.
 */
#include "platform/firebird/FbAddress.h"

#include <QRegularExpression>

namespace fbi {

bool IsRemoteAddress(const QString& database) {
    static const QRegularExpression url(QStringLiteral("^(inet[46]?|xnet|wnet)://"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (url.match(database).hasMatch() || database.startsWith(QLatin1String("\\\\"))) return true;
    const int colon = int(database.indexOf(QLatin1Char(':')));
    if (colon <= 0) return false;
    const QString prefix = database.left(colon);
    // A drive letter ("C:/data/x.fdb") is a local path.
    if (prefix.size() == 1 && prefix.at(0).isLetter()) return false;
    // host, host/port, host/service, [ipv6], [ipv6]/port
    static const QRegularExpression host(
        QStringLiteral("^(\\[[^\\]]+\\]|[^/\\\\\\[\\]]+)(/[^/\\\\]+)?$"));
    // "srv/3050:/data/x.fdb" gives the prefix "srv/3050" and is remote; "/data/a:b.fdb" gives
    // "/data/a", which starts with a slash and is local.
    return host.match(prefix).hasMatch();
}

} // namespace fbi
