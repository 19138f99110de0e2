/*
 * Holds the parts of the driver boundary that are common to all databases: the UTF-8 codec, a
 * registry from driver name to factory, the slot for the call waiter and the test for server-style
 * database names. Register fills the registry; Create looks a name up in it, ignoring case, and
 * runs the stored factory. The waiter and the thread it serves belong together, so both are read
 * and written under one mutex.
 */
#include "platform/data/DbDriver.h"

#include "platform/data/DbConsts.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace db {

int TextCodec::TextLength(QStringView Text) const {
    QByteArray bytes;
    char32_t bad = 0;
    // Counts code points, so a character outside the basic plane, held as two QChars, counts once.
    if (!Encode(Text, bytes, bad)) return int(Text.toUcs4().size());
    return Length(bytes.constData(), int(bytes.size()));
}

namespace {
bool Continues(char byte) {
    // Continuation bytes have the form 10xxxxxx, so counting the other bytes counts characters: C3
    // A9 is two bytes but one character.
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

class Utf8 final : public TextCodec {
public:
    QString Name() const override { return QStringLiteral("UTF8"); }
    QString Decode(const char* data, int size) const override {
        return QString::fromUtf8(data, size);
    }
    bool Encode(QStringView Text, QByteArray& Out, char32_t&) const override {
        Out += Text.toUtf8();
        return true;
    }
    int Length(const char* data, int size) const override {
        return int(std::count_if(data, data + size, [](char b) { return !Continues(b); }));
    }
    int Prefix(const char* data, int size, int chars) const override {
        int i = 0;
        // Stops at the first byte of the character after the wanted ones, so none is cut in half.
        // For the bytes 61 C3 A9 62 and chars 2, n is 2 when the loop meets 62, and the result is
        // 3.
        for (int n = 0; i < size; ++i)
            if (!Continues(data[i]) && n++ == chars) break;
        return i;
    }
    int Id() const override { return -1; }
};
} // namespace

const TextCodec* Utf8Codec() {
    static const Utf8* const codec = new Utf8; // never destroyed, as every codec
    return codec;
}

namespace {
struct Entry {
    QString name;
    std::function<std::unique_ptr<Driver>()> factory;
};

// A function-local registry: drivers may register from static initialisers of other
// libraries, which run in no particular order relative to ours.
std::vector<Entry>& registry() {
    static std::vector<Entry> entries;
    return entries;
}

std::vector<Entry>::iterator find(const QString& name) {
    auto& r = registry();
    return std::find_if(r.begin(), r.end(), [&](const Entry& e) {
        return e.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}
} // namespace

void Driver::Register(const QString& name, std::function<std::unique_ptr<Driver>()> factory) {
    // An empty name or factory is ignored without an error, which lets Create call whatever
    // factory it finds unchecked.
    if (name.isEmpty() || !factory) return;
    auto it = find(name);
    if (it != registry().end())
        it->factory = std::move(factory); // the newest registration wins
    else
        registry().push_back({name, std::move(factory)});
}

namespace {
std::mutex waiterMutex;
CallWaiter* callWaiter = nullptr; // under waiterMutex
std::thread::id waiterThread;     // the thread callWaiter serves; under waiterMutex
} // namespace

CallWaiter* SetCallWaiter(CallWaiter* Waiter) {
    std::lock_guard lock(waiterMutex);
    // One slot serves the whole process: the latest caller becomes the served thread, and gets the
    // previous waiter back so that it can restore it.
    waiterThread = std::this_thread::get_id();
    return std::exchange(callWaiter, Waiter);
}

CallWaiter* CurrentCallWaiter() {
    std::lock_guard lock(waiterMutex);
    return waiterThread == std::this_thread::get_id() ? callWaiter : nullptr;
}

bool NamesServer(const QString& database) {
    static const QRegularExpression url(QStringLiteral("^(inet[46]?|xnet|wnet)://"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (url.match(database).hasMatch() || database.startsWith(QLatin1String("\\\\"))) return true;
    const int colon = int(database.indexOf(QLatin1Char(':')));
    // No colon, or one in first place, leaves no host part, so the name is local.
    if (colon <= 0) return false;
    const QString prefix = database.left(colon);
    // A drive letter ("C:/data/x.fdb") is a local path.
    if (prefix.size() == 1 && prefix.at(0).isLetter()) return false;
    // host, host/port, host/service, [ipv6], [ipv6]/port
    static const QRegularExpression host(
        QStringLiteral("^(\\[[^\\]]+\\]|[^/\\\\\\[\\]]+)(/[^/\\\\]+)?$"));
    // "srv/3050:/data/a.fdb" gives the prefix "srv/3050", which matches; "/data/a:b.fdb" gives
    // "/data/a", which starts with a slash and so stays a local path.
    return host.match(prefix).hasMatch();
}

std::unique_ptr<Driver> Driver::Create(const QString& name) {
    auto it = find(name);
    if (it == registry().end()) {
        const QStringList known = Names();
        throw DbError(DbError::Kind::NotFound, known.isEmpty()
                                                   ? DbMessage(DbConsts::SNoDrivers, name)
                                                   : DbMessage(DbConsts::SUnknownDriver, name,
                                                               known.join(QStringLiteral(", "))));
    }
    return it->factory();
}

QStringList Driver::Names() {
    QStringList names;
    for (const Entry& e : registry())
        names << e.name;
    return names;
}

} // namespace db
