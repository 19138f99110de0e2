#pragma once
// A counting TCP proxy on loopback, between a Firebird client and a server: it
// forwards every byte unchanged and counts the request/answer turns (a round trip is
// a burst from the client followed by the server's answer) and the bytes each way.
// With a delay, each burst is held that long before it is forwarded, as a slow line
// would (a 10 ms delay makes a 20 ms round trip).
//
// It only ever listens on and connects to 127.0.0.1.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

struct NetCounts {
    long turns = 0;     // round trips
    long bytesUp = 0;   // client to server
    long bytesDown = 0; // server to client
    long connections = 0;
    // Round trips on each connection opened since the last Take, in the order opened.
    std::vector<long> turnsPerConnection;
};

class NetProxy {
public:
    // Forwards to 127.0.0.1:serverPort; listens on a free port of its own.
    NetProxy(uint16_t serverPort, int delayMs = 0);
    ~NetProxy();
    NetProxy(const NetProxy&) = delete;
    NetProxy& operator=(const NetProxy&) = delete;

    uint16_t Port() const { return FPort; }
    void SetDelay(int ms) { FDelayMs = ms; }
    // The counts since the last Take, and starts counting afresh.
    NetCounts Take();

private:
    void Run();

    uint16_t FServerPort;
    uint16_t FPort = 0;
    int FListen = -1;
    int FWake[2] = {-1, -1};
    std::atomic<int> FDelayMs;
    bool FTrace = false; // NETPROXY_TRACE set: each burst's first operation on stderr
    std::mutex FMutex;
    NetCounts FCounts;
    long FGeneration = 0; // Takes so far; under FMutex
    std::thread FThread;
};

} // namespace bench
