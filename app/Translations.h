#pragma once
// The program's own messages in the user's language: Traditional Chinese for a Chinese
// locale, English (the source) for every other. Texts the window's description fixes are
// not translated.

#include <QLocale>

class QCoreApplication;

// Installs the translations for Locale into the application; true when any was found.
bool InstallMorvaneTranslations(const QLocale& Locale = QLocale());
