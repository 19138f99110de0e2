/*
 * A single thread relays between each client and a server connection of its own, tallying what
 * passes. The constructor opens the listening socket and a wake pipe, then starts Run, which polls
 * both along with the sockets of each pair until the destructor writes to the pipe. The pairs
 * belong to that thread alone, while FCounts and FGeneration are shared with Take and touched
 * under FMutex. With one thread for all pairs, a delay on one connection holds back the others
 * too.
 */
#include "NetProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Sends small packets at once; holding them until earlier ones are acknowledged would add waits of
// the kernel's own to the measured round trips.
void NoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A write may take only part of the bytes, so it is repeated for the rest. On false the caller
// closes the pair.
bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// One client's connection and the one to the server made for it.
struct Pair {
    int client, server;
    long generation; // of the counts it was opened in
    size_t slot;     // its place in their turnsPerConnection
    int last = 0;    // direction of the last burst: 0 none, 1 up, 2 down
};

} // namespace

NetProxy::NetProxy(uint16_t serverPort, int delayMs) : FServerPort(serverPort), FDelayMs(delayMs) {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Port 0 lets the kernel pick a free port; getsockname then writes it into the same address.
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(FListen, 16) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ::pipe2(FWake, O_CLOEXEC) != 0)
        throw std::runtime_error("the proxy cannot listen on 127.0.0.1");
    FPort = ntohs(a.sin_port);
    FTrace = qEnvironmentVariableIsSet("NETPROXY_TRACE");
    FThread = std::thread([this] { Run(); });
}

// Joins before closing, as Run polls these descriptors until the byte arrives.
NetProxy::~NetProxy() {
    const char c = 0;
    (void)!::write(FWake[1], &c, 1);
    FThread.join();
    ::close(FListen);
    ::close(FWake[0]);
    ::close(FWake[1]);
}

NetCounts NetProxy::Take() {
    std::lock_guard lock(FMutex);
    NetCounts c = FCounts;
    FCounts = {};
    // Connections still open hold slots of the list just emptied. One opened as slot 0 before this
    // call must not add to the next connection given slot 0; the new generation tells them apart.
    ++FGeneration;
    return c;
}

void NetProxy::Run() {
    std::vector<Pair> pairs;
    std::vector<char> buf(1 << 16);
    for (;;) {
        std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        const size_t polled = pairs.size(); // a pair accepted now waits for the next poll
        if (fds[1].revents & POLLIN) {
            const int c = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in a = Loopback(FServerPort);
                if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
                    NoDelay(c);
                    NoDelay(s);
                    std::lock_guard lock(FMutex);
                    ++FCounts.connections;
                    pairs.push_back({c, s, FGeneration, FCounts.turnsPerConnection.size()});
                    FCounts.turnsPerConnection.push_back(0);
                } else {
                    ::close(s);
                    ::close(c);
                }
            }
        }
        std::vector<size_t> closed;
        for (size_t i = 0; i < polled; ++i) {
            Pair& p = pairs[i];
            for (int dir = 1; dir <= 2; ++dir) {
                // Pair i has its client at 2 + 2i and its server one further: pair 1 is at 4 and
                // 5.
                const pollfd& f = fds[2 + 2 * i + size_t(dir - 1)];
                if (!(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(f.fd, buf.data(), buf.size());
                // Leaving the inner loop keeps i from entering closed twice.
                if (n <= 0) {
                    closed.push_back(i);
                    break;
                }
                // A burst larger than the buffer comes in several reads of the same direction, and
                // so counts and waits once.
                if (p.last != dir) {
                    // A new burst: the line's delay, once per direction change.
                    if (const int ms = FDelayMs)
                        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    p.last = dir;
                    if (dir == 1) {
                        std::lock_guard lock(FMutex);
                        ++FCounts.turns;
                        if (p.generation == FGeneration) ++FCounts.turnsPerConnection[p.slot];
                    }
                    if (FTrace && n >= 4)
                        std::fprintf(stderr, "%s conn %zu op %u (%zd bytes)\n",
                                     dir == 1 ? ">>" : "  <<", i,
                                     unsigned(uint8_t(buf[2])) << 8 | uint8_t(buf[3]), n);
                }
                {
                    // Counted before forwarding, so a client that has its answer finds those bytes
                    // in the next Take.
                    std::lock_guard lock(FMutex);
                    (dir == 1 ? FCounts.bytesUp : FCounts.bytesDown) += n;
                }
                if (!WriteAll(dir == 1 ? p.server : p.client, buf.data(), size_t(n))) {
                    closed.push_back(i);
                    break;
                }
            }
        }
        // Indices were added in rising order; erasing from the back keeps the earlier ones valid.
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            ::close(pairs[*it].client);
            ::close(pairs[*it].server);
            pairs.erase(pairs.begin() + long(*it));
        }
    }
    for (const Pair& p : pairs) {
        ::close(p.client);
        ::close(p.server);
    }
}

} // namespace bench
