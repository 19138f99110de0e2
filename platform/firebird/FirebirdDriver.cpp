#include "platform/firebird/FirebirdDriver.h"

#include "platform/classes/TBackground.h"

#include "platform/firebird/FbConsts.h"

#include "platform/firebird/FbApi.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbCharset.h"
#include "platform/firebird/FbProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace Firebird;

namespace {

// Builds the attachment parameters. A plain path is served by the embedded engine only,
// a server address by the network client only: no silent fallback from one to the
// other, so an error names the place that was meant.
QByteArray DatabaseParameters(fbi::Status& st, const db::ConnectParams& p,
                              const QString& newDatabaseCharset) {
    fbi::Released<IXpbBuilder> dpb{fbi::Util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0)};
    dpb.p->insertTag(&st, isc_dpb_utf8_filename);
    if (!p.user.isEmpty()) dpb.p->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty())
        dpb.p->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
    if (!p.role.isEmpty())
        dpb.p->insertString(&st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
    if (!p.charset.isEmpty())
        dpb.p->insertString(&st, isc_dpb_lc_ctype, p.charset.toUtf8().constData());
    dpb.p->insertInt(&st, isc_dpb_sql_dialect, p.dialect);
    if (db::NamesServer(p.database)) {
        // The wire to a server is encrypted unless the settings relax it for an old one.
        const char* crypt = p.wireCrypt == db::ConnectParams::WireCrypt::Required  ? "Required"
                            : p.wireCrypt == db::ConnectParams::WireCrypt::Enabled ? "Enabled"
                                                                                   : "Disabled";
        dpb.p->insertString(&st, isc_dpb_config,
                            QByteArray("Providers = Remote\nWireCrypt = ")
                                .append(crypt)
                                .append("\nWireCompression = ")
                                .append(p.wireCompression ? "true" : "false")
                                .constData());
        // Bounds both the TCP connect and the server's answer to the attach: a server
        // that accepts connections but does not answer fails after this long.
        dpb.p->insertInt(&st, isc_dpb_connect_timeout, std::max(1, p.connectTimeoutSeconds));
    } else {
        dpb.p->insertString(&st, isc_dpb_config, "Providers = Engine12");
    }
    if (!newDatabaseCharset.isEmpty())
        dpb.p->insertString(&st, isc_dpb_set_db_charset, newDatabaseCharset.toUtf8().constData());
    return QByteArray(reinterpret_cast<const char*>(dpb.p->getBuffer(&st)),
                      int(dpb.p->getBufferLength(&st)));
}

// What failed, leading the database's words.
QString AttachContext(const db::ConnectParams& p, bool creating) {
    if (p.user.isEmpty())
        return fbi::DriverMessage(creating ? FbConsts::SCannotCreate : FbConsts::SCannotOpen,
                                  p.database);
    return fbi::DriverMessage(creating ? FbConsts::SCannotCreateAs : FbConsts::SCannotOpenAs,
                              p.database, p.user);
}

// The database's default character set (RDB$DATABASE), "NONE" when it has none: one
// statement executed at once, in a transaction of its own.
QString DefaultCharset(fbi::Status& st, IAttachment* att) {
    static const char* sql = "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE";
    fbi::Released<IMetadataBuilder> out{fbi::Master()->getMetadataBuilder(&st, 1)};
    out.p->setType(&st, 0, SQL_VARYING + 1);
    out.p->setCharSet(&st, 0, fbi::CS_UTF8);
    out.p->setLength(&st, 0, 252);
    fbi::Released<IMessageMetadata> meta{out.p->getMetadata(&st)};
    std::vector<unsigned char> row(meta.p->getMessageLength(&st), 0);
    fbi::Released<ITransaction> tra{att->startTransaction(&st, 0, nullptr)};
    att->execute(&st, tra.p, 0, sql, 3, nullptr, nullptr, meta.p, row.data());
    tra.p->commit(&st);
    tra.p = nullptr;
    ISC_SHORT null = 0;
    std::memcpy(&null, &row[meta.p->getNullOffset(&st, 0)], sizeof null);
    if (null) return QStringLiteral("NONE");
    const QString name =
        QString::fromUtf8(fbi::VarcharAt(&row[meta.p->getOffset(&st, 0)])).trimmed();
    return name.isEmpty() ? QStringLiteral("NONE") : name.toUpper();
}

// The default character set a database had when this user last attached to it, kept
// in the cache folder by the database's name as the settings give it. Only a guess
// that saves attaching twice: it is checked at every attach.
QString KeptCharsetFile(const QString& database) {
    const QByteArray key = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha256);
    return fbi::CacheFolder() + QStringLiteral("/charset-") +
           QString::fromLatin1(key.toHex().left(32));
}

bool NamesUnknownCharset(IStatus* status) {
    for (const ISC_STATUS* v = status->getErrors(); v && *v != isc_arg_end; v += 2)
        if (v[0] == isc_arg_gds && v[1] == isc_charset_not_found) return true;
    return false;
}

QString KeptCharset(const QString& database) {
    QFile f(KeptCharsetFile(database));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString name = QString::fromLatin1(f.read(64)).trimmed();
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80u) && c != u'_') return {};
    return name;
}

void KeepCharset(const QString& database, const QString& charset) {
    QDir().mkpath(fbi::CacheFolder());
    QSaveFile f(KeptCharsetFile(database));
    if (!f.open(QIODevice::WriteOnly)) return; // not kept: found out again next time
    f.write(charset.toLatin1());
    f.commit();
}

IAttachment* AttachOrCreate(fbi::Status& st, const db::ConnectParams& params,
                            const QString& newDatabaseCharset) {
    const QByteArray dpb = DatabaseParameters(st, params, newDatabaseCharset);
    const QByteArray path = params.database.toUtf8();
    const auto* buffer = reinterpret_cast<const unsigned char*>(dpb.constData());
    return newDatabaseCharset.isEmpty()
               ? fbi::Provider()->attachDatabase(&st, path.constData(), unsigned(dpb.size()),
                                                 buffer)
               : fbi::Provider()->createDatabase(&st, path.constData(), unsigned(dpb.size()),
                                                 buffer);
}

// No character set named: attaches in the database's own default, which is only known
// once attached. The one it had last time is tried first and checked; otherwise, or
// when it changed, the database is asked on an attachment without one and attached to
// again. Fills in Effective's character set.
IAttachment* AttachInDefaultCharset(fbi::Status& st, db::ConnectParams& effective) {
    const QString kept = KeptCharset(effective.database);
    IAttachment* attachment = nullptr;
    if (!kept.isEmpty()) {
        effective.charset = kept;
        try {
            attachment = AttachOrCreate(st, effective, {});
        } catch (const FbException& e) {
            // A kept name the server does not know (a cache file gone wrong): asked anew.
            if (!NamesUnknownCharset(e.getStatus())) throw;
        }
    }
    if (attachment) {
        QString actual;
        try {
            actual = DefaultCharset(st, attachment);
        } catch (...) {
            attachment->release();
            throw;
        }
        if (actual == kept) return attachment;
        attachment->detach(&st);
    }
    effective.charset.clear();
    attachment = AttachOrCreate(st, effective, {});
    try {
        effective.charset = DefaultCharset(st, attachment);
    } catch (...) {
        attachment->release();
        throw;
    }
    if (!fbi::NamesCharset(effective.charset, fbi::CS_NONE)) {
        IAttachment* first = attachment;
        try {
            attachment = AttachOrCreate(st, effective, {});
        } catch (...) {
            first->release();
            throw;
        }
        first->detach(&st);
    }
    if (effective.charset != kept) KeepCharset(effective.database, effective.charset);
    return attachment;
}

std::unique_ptr<db::Attachment> Connect(const db::ConnectParams& params,
                                        const QString& newDatabaseCharset) {
    const bool creating = !newDatabaseCharset.isEmpty();
    if (params.database.trimmed().isEmpty())
        throw fbi::DriverError(db::DbError::Kind::NotFound, FbConsts::SNoDatabaseNamed);
    fbi::NoneCodec(params.noneCodePage); // a code page iconv does not know fails here
    fbi::PrepareEnvironment();
    db::ConnectParams effective = params;
    if (creating && effective.charset.isEmpty()) effective.charset = newDatabaseCharset;
    const fbi::KeepSignalHandlers keepSignals;
    // Attaches with Effective's settings (its character set filled in when it names
    // none); the attachment, or a DbError.
    const auto attach = [params, creating,
                         newDatabaseCharset](db::ConnectParams& effective) -> IAttachment* {
        IAttachment* attachment = nullptr;
        try {
            fbi::Status st;
            if (effective.charset.isEmpty()) {
                attachment = AttachInDefaultCharset(st, effective);
            } else {
                attachment = AttachOrCreate(st, effective, newDatabaseCharset);
            }
            if (fbi::NamesCharset(effective.charset, fbi::CS_BIG_5) &&
                !fbi::Big5CodecIfKept(st, attachment)) {
                // The engine's messages on this connection come in its BIG_5: read it
                // while the connection is sound, not when a message needs it.
                fbi::Released<ITransaction> tra{attachment->startTransaction(&st, 0, nullptr)};
                fbi::Big5Codec(st, attachment, tra.p);
                tra.p->commit(&st);
                tra.p = nullptr;
            }
        } catch (const FbException& e) {
            if (attachment) attachment->release();
            attachment = nullptr;
            // Names come as UTF-8 (the file name too), values as the users' code page.
            throw fbi::Translate(e, fbi::Phase::Attach, AttachContext(params, creating),
                                 {fbi::NoneCodec(params.noneCodePage), true});
        }
        return attachment;
    };
    db::CallWaiter* waiter = db::CurrentCallWaiter();
    if (!waiter) {
        IAttachment* attachment = attach(effective);
        return std::make_unique<fbi::FbAttachment>(
            std::make_shared<fbi::FbSession>(attachment, effective));
    }
    // The engine has nothing to cancel an attach with (there is no attachment yet), and
    // a server that does not answer holds it for the whole connect timeout. So the
    // attach runs on a thread of its own, and cancelling stops the waiting for it at
    // once: a cancelled attach is left to end by itself (the program's end does not wait
    // long for it), and what it attached is let go.
    struct AttachRun {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool abandoned = false;
        IAttachment* attachment = nullptr;
        db::ConnectParams effective;
        std::exception_ptr error;
    };
    auto run = std::make_shared<AttachRun>();
    background::Start([run, attach, effective]() mutable {
        IAttachment* attachment = nullptr;
        std::exception_ptr error;
        try {
            attachment = attach(effective);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(run->mutex);
        if (run->abandoned && attachment) {
            try {
                fbi::Status st;
                attachment->detach(&st);
            } catch (const FbException&) {
                attachment->release();
            }
            attachment = nullptr;
        }
        run->attachment = attachment;
        run->effective = std::move(effective);
        run->error = error;
        run->done = true;
        run->changed.notify_all();
    });
    waiter->Wait(
        [run] {
            std::unique_lock lock(run->mutex);
            run->changed.wait(lock, [&run] { return run->done || run->abandoned; });
            if (run->abandoned) {
                // Cancelled as the attach ended: what it attached goes too.
                if (IAttachment* late = std::exchange(run->attachment, nullptr)) {
                    try {
                        fbi::Status st;
                        late->detach(&st);
                    } catch (const FbException&) {
                        late->release();
                    }
                }
                throw db::CancelledError({});
            }
            if (run->error) std::rethrow_exception(run->error);
        },
        [run](db::CancelMode) {
            std::lock_guard lock(run->mutex);
            run->abandoned = true;
            run->changed.notify_all();
        });
    IAttachment* attachment = nullptr;
    {
        std::lock_guard lock(run->mutex);
        attachment = std::exchange(run->attachment, nullptr);
        effective = run->effective;
    }
    return std::make_unique<fbi::FbAttachment>(
        std::make_shared<fbi::FbSession>(attachment, effective));
}

class FirebirdDriver : public db::Driver {
public:
    std::unique_ptr<db::Attachment> Attach(const db::ConnectParams& params) override {
        return Connect(params, {});
    }
};

} // namespace

void RegisterFirebirdDriver() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto factory = [] { return std::make_unique<FirebirdDriver>(); };
        db::Driver::Register(QStringLiteral("Interbase"), factory);
        db::Driver::Register(QStringLiteral("Firebird"), factory);
    });
}

std::unique_ptr<db::Attachment> CreateFirebirdDatabase(const db::ConnectParams& params,
                                                       const QString& defaultCharset) {
    return Connect(params, defaultCharset.isEmpty() ? QStringLiteral("NONE") : defaultCharset);
}

void DropFirebirdDatabase(db::Attachment& attachment) {
    auto* fb = dynamic_cast<fbi::FbAttachment*>(&attachment);
    if (!fb) throw fbi::DriverError(db::DbError::Kind::Other, FbConsts::SNotFirebirdAttachment);
    fb->Drop();
}
