#pragma once
// What every test program shares: catching a failure as text, failing a test with the
// words of whatever was thrown (the database's own, for its errors), and a scratch
// folder. Folder kits (tests/*/…TestKit.h, tests/firebird/PipelineKit.h) build on it.

#include "platform/data/DbDriver.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <exception>
#include <memory>

namespace testkit {

// The message of what F throws; empty when it throws nothing.
template <typename F> QString errorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A failure as a test reports it: a database error with its kind, e.g.
// "Conflict: The record was changed ...", anything else with its message.
inline QByteArray Describe(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::DbError*>(&e)) {
        static const char* names[] = {"Other",    "NotFound",   "Unreachable", "Login",
                                      "Conflict", "Constraint", "Lost",        "Cancelled"};
        return QByteArray(names[int(d->kind)]) + ": " + e.what();
    }
    return QByteArray(e.what());
}

// Describe() of what F throws; empty when it throws nothing.
template <typename F> QByteArray FailureOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return Describe(e);
    }
    return {};
}

// A scratch folder below MORVANE_TEST_TMP (else the system's temporary folder), named
// after Prefix and removed with the object. Fails the program when it cannot be made.
inline std::unique_ptr<QTemporaryDir> ScratchDir(const char* Prefix) {
    const QString base = qEnvironmentVariable("MORVANE_TEST_TMP", QDir::tempPath());
    QDir().mkpath(base);
    auto dir = std::make_unique<QTemporaryDir>(base + QLatin1Char('/') + QLatin1String(Prefix) +
                                               QStringLiteral("-XXXXXX"));
    if (!dir->isValid()) qFatal("cannot create a scratch folder under %s", qPrintable(base));
    return dir;
}

} // namespace testkit

// Runs the statements in Body; whatever they throw fails the test with Describe() of it.
#define TRY_OR_FAIL(...)                                                                           \
    do {                                                                                           \
        try {                                                                                      \
            __VA_ARGS__;                                                                           \
        } catch (const std::exception& e_) {                                                       \
            QFAIL(testkit::Describe(e_).constData());                                              \
        }                                                                                          \
    } while (0)

// Calls the callable Step; a failure it throws fails the test with Describe() of it,
// not with a bare "returned FALSE".
#define VERIFY_STEP(...)                                                                           \
    do {                                                                                           \
        const QByteArray failure_ = testkit::FailureOf(__VA_ARGS__);                               \
        QVERIFY2(failure_.isEmpty(), failure_.constData());                                        \
    } while (0)
