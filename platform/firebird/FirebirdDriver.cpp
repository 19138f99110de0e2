#include "platform/firebird/FirebirdDriver.h"

#include "platform/firebird/FbApi.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbCharset.h"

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
    if (fbi::IsRemoteAddress(p.database)) {
        // The wire to a server is encrypted unless the settings relax it for an old one.
        const char* crypt = p.wireCrypt == db::ConnectParams::WireCrypt::Required  ? "Required"
                            : p.wireCrypt == db::ConnectParams::WireCrypt::Enabled ? "Enabled"
                                                                                   : "Disabled";
        dpb.p->insertString(
            &st, isc_dpb_config,
            QByteArray("Providers = Remote\nWireCrypt = ").append(crypt).constData());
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

// What failed, leading the database's words; in context "db" (db::UserText).
QString AttachContext(const db::ConnectParams& p, bool creating) {
    static const char* const formats[2][2] = {
        {QT_TRANSLATE_NOOP("db", "Cannot open database \"%1\""),
         QT_TRANSLATE_NOOP("db", "Cannot open database \"%1\" as user \"%2\"")},
        {QT_TRANSLATE_NOOP("db", "Cannot create database \"%1\""),
         QT_TRANSLATE_NOOP("db", "Cannot create database \"%1\" as user \"%2\"")}};
    const QString format = db::UserText(formats[creating][!p.user.isEmpty()]);
    return p.user.isEmpty() ? format.arg(p.database) : format.arg(p.database, p.user);
}

// The database's default character set (RDB$DATABASE), "NONE" when it has none.
QString DefaultCharset(fbi::Status& st, IAttachment* att) {
    fbi::Released<ITransaction> tra{att->startTransaction(&st, 0, nullptr)};
    static const char* sql = "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE";
    fbi::Released<IMetadataBuilder> out{fbi::Master()->getMetadataBuilder(&st, 1)};
    out.p->setType(&st, 0, SQL_VARYING + 1);
    out.p->setCharSet(&st, 0, fbi::CS_UTF8);
    out.p->setLength(&st, 0, 252);
    fbi::Released<IMessageMetadata> meta{out.p->getMetadata(&st)};
    std::vector<unsigned char> row(meta.p->getMessageLength(&st), 0);
    fbi::Released<IStatement> statement{att->prepare(&st, tra.p, 0, sql, 3, 0)};
    statement.p->execute(&st, tra.p, nullptr, nullptr, meta.p, row.data());
    statement.p->free(&st);
    statement.p = nullptr;
    tra.p->commit(&st);
    tra.p = nullptr;
    ISC_SHORT null = 0;
    std::memcpy(&null, &row[meta.p->getNullOffset(&st, 0)], sizeof null);
    if (null) return QStringLiteral("NONE");
    const QString name =
        QString::fromUtf8(fbi::VarcharAt(&row[meta.p->getOffset(&st, 0)])).trimmed();
    return name.isEmpty() ? QStringLiteral("NONE") : name;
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

std::unique_ptr<db::Attachment> Connect(const db::ConnectParams& params,
                                        const QString& newDatabaseCharset) {
    const bool creating = !newDatabaseCharset.isEmpty();
    if (params.database.trimmed().isEmpty())
        throw db::DbError(db::DbError::Kind::NotFound,
                          db::UserText(QT_TRANSLATE_NOOP(
                              "db", "No database is named in the connection settings")));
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
            attachment = AttachOrCreate(st, effective, newDatabaseCharset);
            if (effective.charset.isEmpty()) {
                // No character set named: the database's own default, which is only
                // known once attached.
                effective.charset = DefaultCharset(st, attachment);
                if (effective.charset.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0) {
                    IAttachment* first = attachment;
                    try {
                        attachment = AttachOrCreate(st, effective, {});
                    } catch (...) {
                        attachment = nullptr;
                        first->release();
                        throw;
                    }
                    first->detach(&st);
                }
            }
            if (effective.charset.trimmed().compare(QLatin1String("BIG_5"), Qt::CaseInsensitive) ==
                    0 &&
                !fbi::Big5CodecIfRead()) {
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
    // once: a cancelled attach is left to end by itself, and what it attached is let go.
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
    std::thread([run, attach, effective]() mutable {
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
    }).detach();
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
                throw db::DbError(db::DbError::Kind::Cancelled, db::UserText(db::kCallCancelled));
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
    if (!fb)
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("Not an attachment of the Firebird driver"));
    fb->Drop();
}
