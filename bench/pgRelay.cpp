/*
 * A loopback TCP relay between a PostgreSQL client and its server that holds every chunk read in
 * either direction for a fixed delay before writing it on, while counting the client's protocol
 * messages, statements, parses and round trips into a shared tally. The constructor binds a
 * kernel-chosen loopback port and starts a thread in run(), which polls a wake pipe, the listener
 * and both sockets of each Connection. Client bytes are parsed as they arrive, not when they are
 * delivered. take() waits for traffic to settle, then swaps the tally out under mutex_. The
 * destructor sets stop_ and writes to the wake pipe so that poll returns before the join.
 */
#include "pgRelay.h"

#include "benchSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace brevix::bench {

namespace {

void setNonBlocking(int fd)
{
    // Adds O_NONBLOCK to the existing flags; TCP_NODELAY keeps small protocol messages from being
    // held back by Nagle's algorithm on top of the relay's own delay.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

quint32 readInt32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // Big-endian, as the protocol sends lengths: bytes 00 00 01 02 give 258.
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

// The text up to the next NUL from offset (which moves past it).
QByteArray cString(const QByteArray& payload, int& offset)
{
    const int end = payload.indexOf('\0', offset);
    // With no NUL the rest of the payload is taken and offset ends past the end, so any further
    // cString call on it returns empty text.
    const int stop = end < 0 ? static_cast<int>(payload.size()) : end;
    QByteArray text = payload.mid(offset, stop - offset);
    offset = stop + 1;
    return text;
}

// The statements of a simple query: split at semicolons outside quotes.
std::vector<QByteArray> splitStatements(const QByteArray& sql)
{
    std::vector<QByteArray> out;
    QByteArray current;
    char quote = 0;
    // A doubled quote closes and reopens the quote, so 'it''s' stays one quoted run; "select 1;
    // select ';'" gives two statements, the second keeping its quoted semicolon.
    for (const char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            if (!current.trimmed().isEmpty()) out.push_back(current.trimmed());
            current.clear();
            continue;
        }
        // Only the separating semicolons are dropped; quotes and spacing inside a statement are
        // kept.
        current += c;
    }
    if (!current.trimmed().isEmpty()) out.push_back(current.trimmed());
    return out;
}

// Start-up codes after which the client still sends another untyped message, so started stays
// false for them.
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;
constexpr quint32 kCancelRequest = 80877102;

}  // namespace

struct PgRelay::Connection {
    struct Chunk {
        // Time on the nowMs clock from which the bytes may be written on.
        double due;
        QByteArray bytes;
    };
    // One direction: chunks waiting for their time, then bytes due and not yet written.
    struct Lane {
        std::deque<Chunk> waiting;
        QByteArray out;
        bool closed = false;   // the reading side ended
    };

    int client = -1;
    int server = -1;
    Lane toServer, toClient;

    // The client's side of the protocol.
    QByteArray parse;              // bytes not yet making a whole message
    bool started = false;          // past the untyped start-up messages
    // Set by each client message except Terminate and cleared by the next server bytes, which then
    // count one round trip.
    bool awaiting = false;         // the client sent something the server has not answered yet
    std::map<QByteArray, QByteArray> prepared;   // statement name -> text
    std::map<QByteArray, QByteArray> portals;    // portal name -> text

    ~Connection()
    {
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }

    // Reads the complete client messages in parse and counts them into tally.
    void readClientMessages(Tally& tally)
    {
        for (;;) {
            if (!started) {
                // An untyped message is a 4-byte length that counts itself, then a 4-byte code, so
                // 8 bytes are the least that can be read.
                if (parse.size() < 8) return;
                const quint32 length = readInt32(parse.constData());
                if (parse.size() < qsizetype(length)) return;
                const quint32 code = readInt32(parse.constData() + 4);
                parse.remove(0, length);
                ++tally.messages;
                awaiting = true;
                if (code != kSslRequest && code != kGssRequest && code != kCancelRequest) started = true;
                continue;
            }
            if (parse.size() < 5) return;
            const quint32 length = readInt32(parse.constData() + 1);
            // A typed message is one type byte plus a length that counts itself but not the type:
            // 'Q' with length 13 takes 14 bytes and has a 9-byte payload.
            if (parse.size() < qsizetype(length) + 1) return;
            const char type = parse.at(0);
            const QByteArray payload = parse.mid(5, length - 4);
            parse.remove(0, length + 1);
            ++tally.messages;
            if (type != 'X') awaiting = true;   // Terminate gets no answer
            int offset = 0;
            switch (type) {
            case 'Q':
                // A simple query may hold several statements; each is recorded with false, meaning
                // it came unprepared.
                for (QByteArray& s : splitStatements(cString(payload, offset))) tally.statements.push_back({false, s});
                break;
            case 'P': {
                const QByteArray name = cString(payload, offset);
                // Parse carries the statement name (empty for the unnamed one) then its text; a
                // repeated name overwrites the earlier text.
                prepared[name] = cString(payload, offset);
                ++tally.parses;
                break;
            }
            case 'B': {
                const QByteArray portal = cString(payload, offset);
                // Bind carries the portal name then the statement name; an unknown statement is
                // inserted by operator[] and gives the portal empty text.
                portals[portal] = prepared[cString(payload, offset)];
                break;
            }
            // Execute records the text bound to the portal, marked true as a prepared run.
            case 'E': tally.statements.push_back({true, portals[cString(payload, offset)]}); break;
            case 'C': {
                // Close names 'S' for a statement; any other kind byte removes a portal.
                const char what = payload.isEmpty() ? 0 : payload.at(0);
                offset = 1;
                const QByteArray name = cString(payload, offset);
                if (what == 'S') prepared.erase(name);
                else portals.erase(name);
                break;
            }
            default: break;
            }
        }
    }
};

PgRelay::PgRelay(int serverPort, int delayMs, int idleTimeoutMs)
    : serverPort_(serverPort), delayMs_(delayMs), idleTimeoutMs_(idleTimeoutMs)
{
    // Port 0 lets the kernel choose; getsockname below reads the chosen port back into address.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);   // loopback only
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0
        || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("relay: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    setNonBlocking(listener_);
    // The thread starts last, once the listener and wake pipe exist.
    thread_ = std::thread([this] { run(); });
}

PgRelay::~PgRelay()
{
    stop_ = true;
    const char byte = 0;
    (void)::write(wake_[1], &byte, 1);
    thread_.join();
    if (listener_ >= 0) ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

Tally PgRelay::take()
{
    // Messages the client sends after its last answer come within a delay or so.
    const auto settle = std::chrono::milliseconds(2 * delayMs_ + 20);
    std::this_thread::sleep_for(settle);
    for (int i = 0; i < 5000 && inFlight_ > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lock(mutex_);
    Tally out = std::move(tally_);
    tally_ = Tally();
    return out;
}

void PgRelay::run()
{
    double lastActivity = nowMs();
    char buffer[65536];
    while (!stop_) {
        std::vector<pollfd> fds;
        fds.push_back({wake_[0], POLLIN, 0});
        fds.push_back({listener_, POLLIN, 0});
        // The poll wakes at the idle deadline or the earliest chunk due, whichever comes first.
        double next = lastActivity + idleTimeoutMs_;
        for (const auto& c : connections_) {
            // Reading stops once that direction has closed; writing is asked for only while bytes
            // are pending.
            fds.push_back({c->client, short((c->toServer.closed ? 0 : POLLIN) | (c->toClient.out.isEmpty() ? 0 : POLLOUT)), 0});
            fds.push_back({c->server, short((c->toClient.closed ? 0 : POLLIN) | (c->toServer.out.isEmpty() ? 0 : POLLOUT)), 0});
            for (const Connection::Lane* lane : {&c->toServer, &c->toClient}) {
                if (!lane->waiting.empty()) next = std::min(next, lane->waiting.front().due);
            }
        }
        // Adding 0.999 rounds up, so 3.2 ms left gives 4 and poll does not return just before the
        // chunk is due.
        const int timeout = std::max(0, static_cast<int>(next - nowMs() + 0.999));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        const double now = nowMs();
        if (fds[0].revents) {
            // The pipe's bytes carry nothing; they are drained so it stops reporting readable.
            while (::read(wake_[0], buffer, sizeof buffer) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                // The listener is non-blocking, so this accepts every pending client and stops at
                // EAGAIN.
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) break;
                auto c = std::make_unique<Connection>();
                c->client = client;
                c->server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                address.sin_port = htons(static_cast<quint16>(serverPort_));
                // The connect blocks because the server socket is not yet non-blocking; on failure
                // the Connection is destroyed, closing both sockets.
                if (c->server < 0 || ::connect(c->server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                    continue;   // the client sees its connection closed
                setNonBlocking(c->client);
                setNonBlocking(c->server);
                connections_.push_back(std::move(c));
                lastActivity = now;
            }
        }
        const double delay = delayMs_;
        for (size_t i = 0; i < connections_.size(); ++i) {
            Connection& c = *connections_[i];
            const pollfd& clientPoll = fds[2 + 2 * i];
            const pollfd& serverPoll = fds[3 + 2 * i];
            // Reads what arrived; the client's messages are counted as they arrive.
            if (clientPoll.revents & (POLLIN | POLLHUP | POLLERR) && !c.toServer.closed) {
                const ssize_t n = ::recv(c.client, buffer, sizeof buffer, 0);
                if (n > 0) {
                    const QByteArray bytes(buffer, n);
                    // inFlight_ counts bytes read but not yet written, which take() waits on.
                    inFlight_ += n;
                    c.toServer.waiting.push_back({now + delay, bytes});
                    c.parse += bytes;
                    std::lock_guard<std::mutex> lock(mutex_);
                    // Counting happens on arrival, before the delay, under the lock that take()
                    // also holds.
                    c.readClientMessages(tally_);
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    c.toServer.closed = true;
                }
                lastActivity = now;
            }
            if (serverPoll.revents & (POLLIN | POLLHUP | POLLERR) && !c.toClient.closed) {
                const ssize_t n = ::recv(c.server, buffer, sizeof buffer, 0);
                if (n > 0) {
                    inFlight_ += n;
                    c.toClient.waiting.push_back({now + delay, QByteArray(buffer, n)});
                    // Only the first server read after a client message counts, however many reads
                    // the answer takes.
                    if (c.awaiting) {
                        // The server answers the client's burst: one round trip.
                        c.awaiting = false;
                        std::lock_guard<std::mutex> lock(mutex_);
                        ++tally_.roundTrips;
                    }
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    c.toClient.closed = true;
                }
                lastActivity = now;
            }
            // Hands on what is due.
            for (auto [lane, to] : {std::pair{&c.toServer, c.server}, std::pair{&c.toClient, c.client}}) {
                // nowMs is read again so chunks that fell due during this pass are written now.
                while (!lane->waiting.empty() && lane->waiting.front().due <= nowMs()) {
                    lane->out += lane->waiting.front().bytes;
                    lane->waiting.pop_front();
                }
                if (lane->out.isEmpty()) continue;
                // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a partial
                // send leaves the rest in out.
                const ssize_t n = ::send(to, lane->out.constData(), lane->out.size(), MSG_NOSIGNAL);
                if (n > 0) {
                    lane->out.remove(0, n);
                    inFlight_ -= n;
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    // On a send error the pending bytes are dropped and taken off inFlight_ so
                    // take() does not wait for them.
                    inFlight_ -= lane->out.size();
                    lane->out.clear();
                    lane->closed = true;
                }
            }
        }
        // A connection ends once either side has closed and nothing is left to hand on.
        for (size_t i = connections_.size(); i-- > 0;) {
            Connection& c = *connections_[i];
            const bool drained = c.toServer.waiting.empty() && c.toServer.out.isEmpty() && c.toClient.waiting.empty()
                                 && c.toClient.out.isEmpty();
            // Erasing destroys the Connection, which closes both its sockets.
            if ((c.toServer.closed || c.toClient.closed) && drained) connections_.erase(connections_.begin() + i);
        }
        // Nobody connected and nothing sent for the idle time: the relay stops by itself.
        if (connections_.empty() && nowMs() - lastActivity >= idleTimeoutMs_) break;
    }
    // Closing the listener here and setting -1 keeps the destructor from closing it twice.
    connections_.clear();
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

}  // namespace brevix::bench
