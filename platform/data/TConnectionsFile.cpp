/*
 * Turns INI text into named lists of "Name=Value" strings and merges one entry from several files
 * by precedence. SearchPaths ranks the places; FindEntry loads each file present there and lets
 * the first one that sets a parameter win. Load does the checking, so Find, Names and Entry work
 * on sections whose names are unique, ignoring case. RemoveParam works apart from that parsed
 * form, on the file's own bytes. Errors leave through DatabaseErrorFmt, which does not return.
 */
#include "platform/data/TConnectionsFile.h"

#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Splits at the first '=' only: "A=b=c" gives "A". A line without '=' comes back whole.
QString paramName(const QString& line) {
    return line.section(u'=', 0, 0).trimmed();
}
} // namespace

QStringList TConnectionsFile::SearchPaths() {
    const QString over = qEnvironmentVariable("MORVANE_CONNECTIONS");
    // The override is returned as given, relative or not.
    if (!over.isEmpty()) return {over};
    QStringList paths;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value counts as unset, so the home folder's default applies.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    paths << QDir::cleanPath(config + QStringLiteral("/morvane/connections.ini"));
    // The office's, as the desktop's base directories name them; relative ones count
    // for nothing.
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/etc/xdg");
    // Empty pieces are dropped: "/a::/b" gives two folders. When the variable is set but holds
    // only relative folders, /etc/xdg is not put back.
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        if (!QDir::isRelativePath(dir))
            paths << QDir::cleanPath(dir + QStringLiteral("/morvane/connections.ini"));
    // A folder can be both the clerk's and in the office list; the first occurrence stays, and
    // with it the higher rank.
    paths.removeDuplicates();
    // applicationDirPath needs an application object, so without one this place is left out.
    if (QCoreApplication::instance())
        paths << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/connections.ini"));
    return paths;
}

QString TConnectionsFile::Locate() {
    const QStringList paths = SearchPaths();
    for (const QString& p : paths)
        if (QFileInfo(p).isFile()) return p;
    DatabaseErrorFmt(DbConsts::SNoConnectionsFile, paths.join(QStringLiteral(", ")));
}

QStringList TConnectionsFile::FindEntry(const QString& Name) {
    std::vector<TConnectionsFile> files;
    // Each file present is loaded in full, so a malformed one fails the lookup even when an
    // earlier file has the whole entry.
    for (const QString& p : SearchPaths())
        if (QFileInfo(p).isFile()) files.push_back(Load(p));
    if (files.empty()) Locate(); // fails, naming where it looked
    QStringList params, names;
    bool found = false;
    for (const TConnectionsFile& file : files) {
        const Section* s = file.Find(Name);
        if (!s) continue;
        found = true;
        for (const QString& p : s->params) {
            const QString name = paramName(p);
            // With Database=a in the first file and Database=b, Role=c in the second, the result
            // is Database=a, Role=c. An empty value counts as set and hides later ones too.
            if (names.contains(name, Qt::CaseInsensitive)) continue;
            names << name;
            params << p;
        }
    }
    if (!found) files.front().Entry(Name); // fails: no file has it
    return params;
}

TConnectionsFile TConnectionsFile::Load(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        DatabaseErrorFmt(DbConsts::SConnectionsFileUnreadable, Path, file.errorString());
    QString text = QString::fromUtf8(file.readAll());
    // trimmed() does not remove a byte order mark, and one left here would hide the '[' of the
    // first line.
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
            // A lone "[" fails here too, so the name's length below is never negative; "[]" gets
            // through and fails as nameless.
            if (!line.endsWith(u']')) DatabaseErrorFmt(DbConsts::SSectionUnclosed, Path, lineNo);
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name.size() > kMaxNameLength)
                DatabaseErrorFmt(DbConsts::SSectionNameTooLong, Path, lineNo, kMaxNameLength);
            if (name.isEmpty()) DatabaseErrorFmt(DbConsts::SSectionNoName, Path, lineNo);
            if (result.Find(name))
                DatabaseErrorFmt(DbConsts::SSectionTwice, Path, lineNo, ShownInMessage(name));
            result.FSections.push_back({name, {}});
            continue;
        }
        // The first '=' divides the line, so a value may contain more of them.
        const int eq = line.indexOf(u'=');
        if (eq < 0) DatabaseErrorFmt(DbConsts::SLineMalformed, Path, lineNo);
        const QString name = line.left(eq).trimmed();
        if (name.isEmpty()) DatabaseErrorFmt(DbConsts::SParamNoName, Path, lineNo);
        if (name.size() > kMaxNameLength)
            DatabaseErrorFmt(DbConsts::SParamNameTooLong, Path, lineNo, kMaxNameLength);
        // Counts blanks after the '=' too: for "Database=  x" that is 12 - 8 - 1 = 3.
        if (line.size() - eq - 1 > kMaxValueLength)
            DatabaseErrorFmt(DbConsts::SParamValueTooLong, Path, lineNo, ShownInMessage(name),
                             line.size() - eq - 1, kMaxValueLength);
        // Must come before back(), which needs at least one section.
        if (result.FSections.empty())
            DatabaseErrorFmt(DbConsts::SParamOutsideSection, Path, lineNo, ShownInMessage(name));
        Section& s = result.FSections.back();
        for (const QString& p : s.params)
            if (paramName(p).compare(name, Qt::CaseInsensitive) == 0)
                DatabaseErrorFmt(DbConsts::SParamTwice, Path, lineNo, ShownInMessage(name),
                                 ShownInMessage(s.name));
        const QString value = line.mid(eq + 1).trimmed();
        if (name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
            hasPassword = true;
        // Stored without blanks around the '=', so "Role = x" becomes "Role=x".
        s.params << name + u'=' + value;
    }

    if (hasPassword) {
        // Whoever may write the file can point Database at a server of their own and
        // receive the password; whoever may read it has the password. Any bit for the
        // group or others is one too many.
        constexpr QFileDevice::Permissions others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Applies to a password in any section, whichever entry is wanted: mode 0600 passes, 0640
        // fails on ReadGroup.
        if (QFileInfo(Path).permissions() & others)
            DatabaseErrorFmt(DbConsts::SPasswordFileNotPrivate, Path);
    }
    return result;
}

void TConnectionsFile::RemoveParam(const QString& Path, const QString& Name, const QString& Param) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        DatabaseErrorFmt(DbConsts::SConnectionsFileUnreadable, Path, file.errorString());
    const QByteArray text = file.readAll();
    file.close();
    QByteArray kept;
    bool inEntry = false;
    // Lines are decoded only to compare them; the raw bytes are what is kept, so CRs and bytes
    // that are not UTF-8 survive. "a\nb\n" splits into "a", "b" and an empty piece.
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Each header switches inEntry on or off and is itself kept, even when its section ends up
        // empty.
        if (line.startsWith(u'['))
            inEntry =
                line.mid(1, line.size() - 2).trimmed().compare(Name, Qt::CaseInsensitive) == 0;
        else if (inEntry && !line.startsWith(u';') && !line.startsWith(u'#') &&
                 paramName(line).compare(Param, Qt::CaseInsensitive) == 0)
            continue;
        kept += raw + '\n';
    }
    kept.chop(1); // the split's last piece had no line end of its own
    // QSaveFile writes to a temporary file and replaces Path only on commit, so a failure before
    // that leaves the old content in place.
    QSaveFile out(Path);
    if (!out.open(QIODevice::WriteOnly))
        DatabaseErrorFmt(DbConsts::SConnectionsFileUnwritable, Path, out.errorString());
    // The replacement is a new file, so the old one's permissions are carried over before content
    // goes in; Load refuses a password under wider ones.
    out.setPermissions(QFileInfo(Path).permissions());
    out.write(kept);
    // A failed write also surfaces here, since commit then returns false.
    if (!out.commit())
        DatabaseErrorFmt(DbConsts::SConnectionsFileUnwritable, Path, out.errorString());
}

// The pointer is into FSections and holds only until that vector changes; null means no such
// section.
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
    // Both branches fail, so s is not null below; the first serves a file without sections, where
    // there are no names to list.
    if (!s)
        FSections.empty() ? DatabaseErrorFmt(DbConsts::SConnectionUndefinedNone, Name, FPath)
                          : DatabaseErrorFmt(DbConsts::SConnectionUndefined, Name, FPath,
                                             Names().join(QStringLiteral(", ")));
    return s->params;
}
