/*
 * Turns QtKeychain's asynchronous jobs into plain calls that return a TSecretAnswer. Read, Write
 * and Remove each set up a job on their own stack and hand it to Run, which waits in a local event
 * loop and sorts the job's error into a status.
 */
#include "app/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace {

constexpr char kService[] = "morvane";

TSecretAnswer Run(QKeychain::Job& Job) {
    // The job lives on the caller's stack and is read after it finishes, so QtKeychain must not
    // delete it.
    Job.setAutoDelete(false);
    Job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&Job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    Job.start();
    // Timers and repaints still run here, so other code may be entered during the call; clicks and
    // keys are held back until later.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    TSecretAnswer answer;
    switch (Job.error()) {
    case QKeychain::NoError:
        answer.Status = TSecretAnswer::TStatus::Done;
        break;
    case QKeychain::EntryNotFound:
        answer.Status = TSecretAnswer::TStatus::NotFound;
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::CouldNotDeleteEntry:
        answer.Status = TSecretAnswer::TStatus::Failed;
        break;
    default: // no session bus, no secret service on it, no collection to keep secrets in
        answer.Status = TSecretAnswer::TStatus::NoStore;
        break;
    }
    answer.Error = Job.errorString();
    return answer;
}

} // namespace

namespace SecretStore {

QString KeyOf(const QString& Connection, const QString& User, const QString& Database) {
    return Connection + u'/' + User + u'@' + Database;
}

TSecretAnswer Read(const QString& Key) {
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
    job.setKey(Key);
    TSecretAnswer answer = Run(job);
    if (answer.Ok()) answer.Password = job.textData();
    return answer;
}

TSecretAnswer Write(const QString& Key, const QString& Password) {
    QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
    job.setKey(Key);
    job.setTextData(Password);
    return Run(job);
}

TSecretAnswer Remove(const QString& Key) {
    QKeychain::DeletePasswordJob job(QString::fromLatin1(kService));
    job.setKey(Key);
    return Run(job);
}

} // namespace SecretStore
