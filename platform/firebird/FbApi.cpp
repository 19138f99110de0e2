#include "platform/firebird/FbApi.h"

#include "platform/firebird/FbConsts.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace fbi {

using namespace Firebird;

IMaster* Master() {
    static IMaster* master = fb_get_master_interface();
    return master;
}

IUtil* Util() {
    static IUtil* util = Master()->getUtilInterface();
    return util;
}

IProvider* Provider() {
    static IProvider* provider = Master()->getDispatcher();
    return provider;
}

namespace {

struct ParsedStatus {
    std::vector<ISC_STATUS> codes;
    std::vector<ISC_STATUS> osErrors;
    bool has(ISC_STATUS code) const {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    template <typename... C> bool hasAny(C... c) const { return (has(c) || ...); }
};

ParsedStatus Parse(const IStatus* status) {
    ParsedStatus parsed;
    const ISC_STATUS* v = const_cast<IStatus*>(status)->getErrors();
    while (v && *v != isc_arg_end) {
        const ISC_STATUS type = *v++;
        switch (type) {
        case isc_arg_gds:
            parsed.codes.push_back(*v++);
            break;
        case isc_arg_cstring: // length, then the text
            v += 2;
            break;
        case isc_arg_unix:
            parsed.osErrors.push_back(*v++);
            break;
        default: // one value: a text, a number, an SQL state, a warning code...
            ++v;
            break;
        }
    }
    return parsed;
}

} // namespace

bool HasError(const IStatus* status, ISC_STATUS code) {
    return Parse(status).has(code);
}

namespace {

// One text of a status vector, read as `texts` says.
QString DecodeText(const char* text, size_t size, const StatusTexts& texts) {
    const QByteArrayView bytes(text, qsizetype(size));
    if (texts.utf8WhenValid) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8(bytes);
        if (!utf8.hasError()) return decoded;
    }
    return texts.codec->Decode(text, int(size));
}

// The key of a refused unique or primary key as the engine words it,
// ("NAME" = 'value', "NAME2" = 'value2'): the column names are UTF-8 whatever the
// connection, the values are texts of the connection (over NONE: as their column holds
// them). No byte of a Big5 or UTF-8 character is a '"', so the names are found by
// their quotes.
QString DecodeKey(const char* text, size_t size, const StatusTexts& texts) {
    const QByteArrayView bytes(text, qsizetype(size));
    const QByteArrayView nameEnd("\" = ");
    QString out;
    qsizetype done = 0;
    for (qsizetype open = bytes.indexOf('"'); open >= 0; open = bytes.indexOf('"', open + 1)) {
        const qsizetype close = bytes.indexOf('"', open + 1);
        if (close < 0) break;
        if (bytes.sliced(close).startsWith(nameEnd)) {
            out += DecodeText(text + done, size_t(open - done), texts);
            done = close + nameEnd.size();
            out += QString::fromUtf8(bytes.sliced(open, done - open));
            open = done - 1;
        }
    }
    return out + DecodeText(text + done, size - size_t(done), texts);
}

// The status with every text argument re-encoded as UTF-8 (held by `keep`), so that
// the formatted message is UTF-8 throughout.
std::vector<ISC_STATUS> Utf8Arguments(const IStatus* status, const StatusTexts& texts,
                                      std::deque<QByteArray>& keep) {
    std::vector<ISC_STATUS> out;
    const ISC_STATUS* v = const_cast<IStatus*>(status)->getErrors();
    ISC_STATUS code = 0; // the message the texts belong to
    // An argument of the message before it (isc_arg_string), or a line of its own
    // (isc_arg_interpreted: the operating system's words).
    const auto text = [&](ISC_STATUS type, const char* data, size_t size) {
        const QString decoded = code == isc_idx_key_value ? DecodeKey(data, size, texts)
                                                          : DecodeText(data, size, texts);
        keep.push_back(decoded.toUtf8());
        out.push_back(type);
        out.push_back(ISC_STATUS(keep.back().constData()));
    };
    while (v && *v != isc_arg_end) {
        const ISC_STATUS type = *v++;
        switch (type) {
        case isc_arg_string:
        case isc_arg_interpreted: {
            const char* s = reinterpret_cast<const char*>(*v++);
            text(type, s, s ? std::strlen(s) : 0);
            break;
        }
        case isc_arg_cstring: { // length, then the text
            const size_t size = size_t(v[0]);
            text(isc_arg_string, reinterpret_cast<const char*>(v[1]), size);
            v += 2;
            break;
        }
        case isc_arg_gds:
            code = *v;
            [[fallthrough]];
        default: // one value: a code, a number, an SQL state (ASCII), an OS error...
            out.push_back(type);
            out.push_back(*v++);
            break;
        }
    }
    out.push_back(isc_arg_end);
    return out;
}

QString Format(const IStatus* status, const StatusTexts& texts) {
    std::deque<QByteArray> keep;
    const std::vector<ISC_STATUS> errors = Utf8Arguments(status, texts, keep);
    IStatus* utf8 = Master()->getStatus();
    utf8->setErrors(errors.data());
    std::vector<char> buffer(8192);
    const unsigned length = Util()->formatStatus(buffer.data(), unsigned(buffer.size()), utf8);
    utf8->dispose();
    QString text = QString::fromUtf8(buffer.data(), int(std::min<size_t>(length, buffer.size())));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

db::DbError Translate(const IStatus* status, Phase phase, const QString& context,
                      const StatusTexts& texts) {
    using Kind = db::DbError::Kind;
    const ParsedStatus s = Parse(status);
    QString message = Format(status, texts);
    if (message.isEmpty()) message = DriverMessage(FbConsts::SUnknownError);

    Kind kind = Kind::Other;
    QString lead;
    const bool network =
        s.hasAny(isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err,
                 isc_net_lookup_err, isc_net_connect_listen_err, isc_lost_db_connection,
                 isc_conn_lost, isc_net_server_shutdown);
    const bool shutdown = s.hasAny(isc_att_shutdown, isc_shutdown);
    if (s.has(isc_wirecrypt_incompatible)) {
        // Refused before anything else could be said: not a server that is away.
        lead = DriverMessage(FbConsts::SWireNotEncrypted);
    } else if (s.hasAny(isc_login, isc_login_error)) {
        kind = Kind::Login;
    } else if (s.has(isc_io_error) && s.has(isc_io_open_err) &&
               (std::find(s.osErrors.begin(), s.osErrors.end(), ENOENT) != s.osErrors.end() ||
                message.contains(QLatin1String("No such file or directory")))) {
        kind = Kind::NotFound;
    } else if (network || shutdown) {
        kind = phase == Phase::Attach ? Kind::Unreachable : Kind::Lost;
    } else if (phase == Phase::Work && s.has(isc_io_error)) {
        // The embedded engine's file went away under it (a removed disk, a share gone):
        // as lost as a server that went away.
        kind = Kind::Lost;
    } else if (s.hasAny(isc_update_conflict, isc_deadlock, isc_lock_conflict, isc_lock_timeout)) {
        kind = Kind::Locked;
        lead = DriverMessage(FbConsts::SRowLocked);
    } else if (s.hasAny(isc_unique_key_violation, isc_no_dup)) {
        kind = Kind::Constraint;
        lead = DriverMessage(FbConsts::SDuplicateKey);
    } else if (s.hasAny(isc_foreign_key, isc_not_valid, isc_not_valid_for, isc_not_valid_for_var,
                        isc_check_constraint)) {
        kind = Kind::Constraint;
        lead = DriverMessage(FbConsts::SRuleBroken);
    } else if (s.has(isc_no_priv)) {
        lead = DriverMessage(FbConsts::SNoPermission);
    } else if (s.has(isc_already_opened)) {
        // The embedded engine opens a database file for one process at a time.
        lead = DriverMessage(FbConsts::SFileInUse);
    } else if (s.has(isc_transliteration_failed)) {
        lead = DriverMessage(FbConsts::SCharacterNotStored);
    } else if (s.hasAny(isc_string_truncation, isc_trunc_limits)) {
        lead = DriverMessage(FbConsts::SValueTooLong);
    }

    // In words a user understands first; the database's own on a line of their own.
    if (kind == Kind::Lost) return db::LostError(message);
    QStringList first;
    if (!context.isEmpty()) first << context;
    if (!lead.isEmpty()) first << lead;
    if (first.isEmpty()) return db::DbError(kind, message);
    return db::DbError(kind, db::WithDatabaseWords(first.join(QStringLiteral(": ")), message));
}

} // namespace fbi
