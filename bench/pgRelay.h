#pragma once
// A loopback TCP relay between the program and a PostgreSQL server that delays each direction by
// a fixed time (a server across a network) and reads the client's side of the wire protocol, so
// that every statement the program and its driver send is seen, and every round trip counted.
//
// It listens on 127.0.0.1 only, on a port of the system's choosing, and stops by itself: when
// its owner destroys it, or after an idle time-out without any connection or traffic.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace brevix::bench {

// One statement the client had the server run: the text of a simple query (each statement of
// it), or of the prepared statement behind an Execute.
struct SentStatement {
    bool extended = false;   // Parse/Bind/Execute rather than a simple query
    QByteArray text;
};

// What the client sent since the last take().
struct Tally {
    int roundTrips = 0;      // bursts of client messages, each waiting for the server's answer
    int messages = 0;        // frontend messages of every kind
    int parses = 0;          // Parse messages (statements prepared on the server)
    std::vector<SentStatement> statements;
};

class PgRelay {
public:
    // Relays to 127.0.0.1:serverPort. Throws std::runtime_error when it cannot listen.
    PgRelay(int serverPort, int delayMs, int idleTimeoutMs = 120000);
    ~PgRelay();
    PgRelay(const PgRelay&) = delete;
    PgRelay& operator=(const PgRelay&) = delete;

    int port() const { return port_; }
    void setDelay(int ms) { delayMs_ = ms; }
    int delay() const { return delayMs_; }
    // Waits until nothing is in flight (every byte delivered) for a moment, then hands over and
    // clears what was counted, so that messages the client sends after its last answer (a
    // Close, a Terminate) fall to the action that caused them.
    Tally take();

private:
    struct Connection;
    void run();

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    int serverPort_ = 0;
    std::atomic<int> delayMs_;
    int idleTimeoutMs_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long long> inFlight_{0};   // bytes read and not yet written on
    std::mutex mutex_;                     // guards tally_
    Tally tally_;
    std::vector<std::unique_ptr<Connection>> connections_;   // the relay thread's own
    std::thread thread_;
};

}  // namespace brevix::bench
