/*
 * Keeps one process-wide table from upper-cased module name to slash-terminated root, and
 * separately probes for resource files under whatever root the caller passes.
 */
#include "dbbuttons/TResourceModules.h"

#include <QFileInfo>
#include <QHash>

namespace {
// Built on the first call, so a module registering during static initialisation finds it ready.
QHash<QString, QString>& Modules() {
    static QHash<QString, QString> modules;
    return modules;
}
QString Key(const QString& ModuleName) {
    return ModuleName.toUpper();
}
} // namespace

void TResourceModules::Register(const QString& ModuleName, const QString& Root) {
    Modules().insert(Key(ModuleName), Root.endsWith(u'/') ? Root : Root + u'/');
}

void TResourceModules::Unregister(const QString& ModuleName) {
    Modules().remove(Key(ModuleName));
}

QString TResourceModules::Find(const QString& ModuleName) {
    return Modules().value(Key(ModuleName));
}

QString TResourceModules::ResourcePath(const QString& Root, const QString& Name) {
    // The exact name wins: "OK" under ":/" tries ":/OK", then ":/OK.png"; a directory doesn't
    // count.
    for (const QString& Candidate : {Root + Name, Root + Name + QStringLiteral(".png")})
        if (QFileInfo(Candidate).isFile()) return Candidate;
    return {};
}
