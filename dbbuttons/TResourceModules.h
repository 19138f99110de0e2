#pragma once
// The resource modules loaded in the process, by module name. A module is a root in
// Qt's resource system (":/vcldb30/" for instance) under which its named resources
// live; the program's own module is the root ":/". A package of resources registers
// itself when it is loaded and unregisters when it goes; module names ignore case.
// User-interface thread only.

#include <QString>

class TResourceModules {
public:
    static constexpr QStringView ProgramRoot = u":/";

    // Registers (or re-registers) a module; Root ends with '/'.
    static void Register(const QString& ModuleName, const QString& Root);
    static void Unregister(const QString& ModuleName);
    // The root of the module of that name; empty when no such module is loaded.
    static QString Find(const QString& ModuleName);
    // The path of the named resource in the module under Root: Root + Name, or
    // Root + Name + ".png"; empty when neither exists.
    static QString ResourcePath(const QString& Root, const QString& Name);
};
