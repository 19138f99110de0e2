#include "app/AppIcon.h"

#include <QApplication>

static void InitMorvaneIconResources() {
    Q_INIT_RESOURCE(resources);
}

QIcon MorvaneBuiltInIcon() {
    InitMorvaneIconResources();
    QIcon icon;
    for (const char* size : {"48", "128"})
        icon.addFile(QStringLiteral(":/icons/morvane-%1.png").arg(QLatin1String(size)));
    return icon;
}

void InstallMorvaneIcon() {
    // The theme's first: a desktop that themes icons may have its own picture for it.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("morvane"), MorvaneBuiltInIcon()));
}
