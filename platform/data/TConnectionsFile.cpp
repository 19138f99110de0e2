#include "platform/data/TConnectionsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {
[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

QString paramName(const QString& line) {
    return line.section(u'=', 0, 0).trimmed();
}
} // namespace

QStringList TConnectionsFile::SearchPaths() {
    const QString over = qEnvironmentVariable("MORVANE_CONNECTIONS");
    if (!over.isEmpty()) return {over};
    QStringList paths;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    paths << QDir::cleanPath(config + QStringLiteral("/morvane/connections.ini"));
    if (QCoreApplication::instance())
        paths << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/connections.ini"));
    return paths;
}

QString TConnectionsFile::Locate() {
    const QStringList paths = SearchPaths();
    for (const QString& p : paths)
        if (QFileInfo(p).isFile()) return p;
    fail(QStringLiteral("No connection configuration found; looked for %1")
             .arg(paths.join(QStringLiteral(" and "))));
}

TConnectionsFile TConnectionsFile::Load(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read the connection configuration %1: %2")
                 .arg(Path, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    TConnectionsFile result;
    result.FPath = Path;
    const QStringList lines = text.split(u'\n');
    bool hasPassword = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed(); // also drops the CR of CR LF files
        const int lineNo = i + 1;
        // Messages name the line but never quote it: it might hold a password.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                fail(QStringLiteral("%1, line %2: a section header must end with ']'")
                         .arg(Path)
                         .arg(lineNo));
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name.size() > kMaxNameLength)
                fail(QStringLiteral("%1, line %2: the section name is longer than %3 characters")
                         .arg(Path)
                         .arg(lineNo)
                         .arg(kMaxNameLength));
            if (name.isEmpty())
                fail(QStringLiteral("%1, line %2: the section has no name").arg(Path).arg(lineNo));
            if (result.Find(name))
                fail(QStringLiteral("%1, line %2: connection '%3' is defined a second time")
                         .arg(Path)
                         .arg(lineNo)
                         .arg(name));
            result.FSections.push_back({name, {}});
            continue;
        }
        const int eq = line.indexOf(u'=');
        if (eq < 0)
            fail(QStringLiteral("%1, line %2: expected '[Connection name]' or 'Name=Value'")
                     .arg(Path)
                     .arg(lineNo));
        const QString name = line.left(eq).trimmed();
        if (name.isEmpty())
            fail(QStringLiteral("%1, line %2: the parameter has no name").arg(Path).arg(lineNo));
        if (name.size() > kMaxNameLength)
            fail(QStringLiteral("%1, line %2: the parameter name is longer than %3 characters")
                     .arg(Path)
                     .arg(lineNo)
                     .arg(kMaxNameLength));
        if (line.size() - eq - 1 > kMaxValueLength)
            fail(QStringLiteral("%1, line %2: the value of %3 is %4 characters long; at most %5 "
                                "are allowed")
                     .arg(Path)
                     .arg(lineNo)
                     .arg(name)
                     .arg(line.size() - eq - 1)
                     .arg(kMaxValueLength));
        if (result.FSections.empty())
            fail(QStringLiteral(
                     "%1, line %2: parameter '%3' comes before any [Connection name] section")
                     .arg(Path)
                     .arg(lineNo)
                     .arg(name));
        Section& s = result.FSections.back();
        for (const QString& p : s.params)
            if (paramName(p).compare(name, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("%1, line %2: parameter '%3' is given twice in connection '%4'")
                         .arg(Path)
                         .arg(lineNo)
                         .arg(name, s.name));
        const QString value = line.mid(eq + 1).trimmed();
        if (name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
            hasPassword = true;
        s.params << name + u'=' + value;
    }

    if (hasPassword) {
        // Whoever may write the file can point Database at a server of their own and
        // receive the password; whoever may read it has the password. Any bit for the
        // group or others is one too many.
        constexpr QFileDevice::Permissions others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        if (QFileInfo(Path).permissions() & others)
            fail(QString::fromLatin1(kPasswordFileNotPrivate).arg(Path));
    }
    return result;
}

const TConnectionsFile::Section* TConnectionsFile::Find(const QString& Name) const {
    for (const Section& s : FSections)
        if (s.name.compare(Name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

QStringList TConnectionsFile::Names() const {
    QStringList names;
    for (const Section& s : FSections)
        names << s.name;
    return names;
}

QStringList TConnectionsFile::Entry(const QString& Name) const {
    const Section* s = Find(Name);
    if (!s)
        fail(FSections.empty()
                 ? QStringLiteral(
                       "Connection '%1' is not defined in %2, which defines no connections")
                       .arg(Name, FPath)
                 : QStringLiteral("Connection '%1' is not defined in %2 (it defines: %3)")
                       .arg(Name, FPath, Names().join(QStringLiteral(", "))));
    return s->params;
}
