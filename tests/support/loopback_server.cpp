#include "support/loopback_server.h"

#include <algorithm>
#include <chrono>

#include "base/text_codes.h"
#include "support/watchdog.h"

namespace {
// Every wait is cut into steps this long so that each loop sees stopping_ soon after Stop sets it.
constexpr int kPollMs = 20;

sockaddr_in Loopback(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// True when the socket has bytes (or an end) to read within the poll interval.
bool Readable(SOCKET s) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait{0, kPollMs * 1000};
    // A select error (-1) counts as not ready, just like a timeout.
    return select(0, &set, nullptr, nullptr, &wait) > 0;
}

// True when the socket takes more bytes within the poll interval.
bool Writable(SOCKET s) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait{0, kPollMs * 1000};
    return select(0, nullptr, &set, nullptr, &wait) > 0;
}

// Bytes the whole request takes, or 0 while its headers are incomplete.
size_t RequestLength(const std::string& received) {
    // Headers are matched in lower case so any spelling of Content-Length is found. The 17 skips
    // "\r\ncontent-length:", and strtoul skips the spaces after it. Example: headers ending at
    // offset 100 with "Content-Length: 12" give 100 + 4 + 12 = 116.
    size_t end = received.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::string head = LowerAscii(received.substr(0, end));
    size_t body = 0;
    size_t at = head.find("\r\ncontent-length:");
    if (at != std::string::npos) body = std::strtoul(head.c_str() + at + 17, nullptr, 10);
    return end + 4 + body;
}
}  // namespace

std::string HttpResponse(const std::string& body, const std::vector<std::string>& headers,
                         const std::string& statusLine) {
    // Status line, each header, a blank line, then the body. No Content-Length is added unless a
    // header gives it.
    std::string text = statusLine + "\r\n";
    for (const auto& line : headers) text += line + "\r\n";
    return text + "\r\n" + body;
}

ScriptedResponse SilentResponse() {
    ScriptedResponse silent;
    // Sends no bytes and holds the connection until ReleaseHeldConnections or Stop.
    silent.keepOpen = true;
    return silent;
}

ScriptedResponse DrippingResponse(unsigned pauseMs) {
    ScriptedResponse drip{HttpResponse(std::string(100000, 'x'))};
    // dripFrom is the length of the head (status line and blank line), which goes out in one
    // piece. The 100000 body bytes then follow one at a time with the pause between them.
    drip.dripFrom = drip.bytes.size() - 100000;
    drip.dripBytes = 1;
    drip.dripPauseMs = pauseMs;
    return drip;
}

LoopbackServer::LoopbackServer(std::vector<ScriptedResponse> script, unsigned short port)
    : script_(std::move(script)) {
    WSADATA data;
    winsock_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    // With Winsock down or an empty script, no listener is made and no acceptor thread starts.
    if (!winsock_ || script_.empty()) return;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener_ == INVALID_SOCKET) return;
    sockaddr_in address = Loopback(port);
    int size = sizeof(address);
    // A fixed port may still be held by the previous test's closed connections.
    BOOL reuse = TRUE;
    if (port != 0) setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof(reuse));
    // getsockname reads back the port the system picked when port was 0. Any failure leaves the
    // acceptor unstarted.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_, SOMAXCONN) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    Stop();
    if (winsock_) WSACleanup();
}

std::wstring LoopbackServer::Url(const std::wstring& path) const {
    return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
}

size_t LoopbackServer::ConnectionCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_.size();
}

std::string LoopbackServer::Request(size_t index) const {
    std::lock_guard<std::mutex> hold(lock_);
    // An index past the connections gives an empty string.
    return index < requests_.size() ? requests_[index] : std::string();
}

void LoopbackServer::ReleaseHeldConnections() {
    std::lock_guard<std::mutex> hold(lock_);
    released_ = true;
    changed_.notify_all();
}

void LoopbackServer::WaitUntilIdle() {
    WaitNote note("the loopback server on port " + std::to_string(port_) + " to end its connections");
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return active_ == 0; });
}

void LoopbackServer::Stop() {
    // exchange lets only the first call run, so the destructor's call after an explicit Stop does
    // nothing.
    if (stopping_.exchange(true)) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Wakes connections held by keepOpen, whose wait also ends on stopping_.
        changed_.notify_all();
    }
    // The acceptor is joined before the listener is closed, because AcceptLoop still selects on
    // that socket.
    if (acceptor_.joinable()) {
        WaitNote note("the loopback server on port " + std::to_string(port_) + " to stop accepting");
        acceptor_.join();
    }
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    listener_ = INVALID_SOCKET;
    WaitUntilIdle();
    // Joined, not only counted: a connection's thread still leaving its last lock must be through
    // before the server it uses is gone.
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> hold(lock_);
        connections.swap(connections_);
    }
    for (std::thread& connection : connections) connection.join();
}

void LoopbackServer::AcceptLoop() {
    while (!stopping_.load()) {
        // The 20 ms timeout lets the loop recheck stopping_.
        if (!Readable(listener_)) continue;
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        // Never blocking: a client that stops reading without closing must not hold Stop for ever.
        u_long nonBlocking = 1;
        ioctlsocket(client, FIONBIO, &nonBlocking);
        size_t index;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // The index is reserved and active_ raised before the thread exists, so WaitUntilIdle
            // and ConnectionCount already include a connection that has sent nothing yet.
            index = requests_.size();
            requests_.emplace_back();
            ++active_;
        }
        // Past the script's end the last response repeats. With two responses, connection 2 gets
        // min(2, 1) = 1.
        ScriptedResponse response = script_[std::min(index, script_.size() - 1)];
        // connections_ changes only under lock_, since Stop swaps it out under the same lock.
        std::lock_guard<std::mutex> hold(lock_);
        connections_.emplace_back([this, client, index, response] { Serve(client, index, response); });
    }
}

void LoopbackServer::Record(size_t index, const char* data, size_t size) {
    std::lock_guard<std::mutex> hold(lock_);
    requests_[index].append(data, size);
}

// Keeps reading and recording the client's bytes for ms milliseconds. Once the client ends or
// errors, it only sleeps out the time. With ms 0 the loop never runs. Returns false when Stop
// interrupted it.
bool LoopbackServer::PauseReading(SOCKET client, size_t index, unsigned ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool open = true;
    while (!stopping_.load() && std::chrono::steady_clock::now() < end) {
        if (!open) {
            Sleep(kPollMs);
            continue;
        }
        if (!Readable(client)) continue;
        char buffer[4096];
        int got = recv(client, buffer, sizeof(buffer), 0);
        // The socket is non-blocking, so WSAEWOULDBLOCK only means no bytes yet.
        if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
        if (got <= 0) open = false;
        else Record(index, buffer, got);
    }
    return !stopping_.load();
}

void LoopbackServer::ReadRequest(SOCKET client, size_t index) {
    while (!stopping_.load()) {
        size_t need = RequestLength(Request(index));
        // Returns once the headers and the Content-Length body have arrived. On close or error it
        // returns early, and Serve answers anyway.
        if (need != 0 && Request(index).size() >= need) return;
        if (!Readable(client)) continue;
        char buffer[4096];
        int got = recv(client, buffer, sizeof(buffer), 0);
        if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
        if (got <= 0) return;
        Record(index, buffer, got);
    }
}

void LoopbackServer::Serve(SOCKET client, size_t index, ScriptedResponse response) {
    if (response.waitForRequest) ReadRequest(client, index);
    bool going = PauseReading(client, index, response.delayMs);
    const size_t total = response.bytes.size();
    const size_t piece = response.dripBytes ? response.dripBytes : total;
    for (size_t at = 0; going && at < total;) {
        // Bytes before dripFrom go in a single send. After it, each send takes dripBytes, or the
        // rest when dripBytes is 0.
        size_t take = at < response.dripFrom ? std::min(response.dripFrom, total) - at : std::min(piece, total - at);
        int sent = send(client, response.bytes.data() + at, static_cast<int>(take), 0);
        // Full send buffer: wait up to 20 ms for room, then retry unless stopping.
        if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            going = !stopping_.load();
            if (going) Writable(client);
            continue;
        }
        if (sent <= 0) break;
        at += sent;
        // Pauses only between dripped pieces, never after the last byte.
        if (at < total && at >= response.dripFrom && response.dripPauseMs) going = PauseReading(client, index, response.dripPauseMs);
    }
    if (response.keepOpen) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return released_ || stopping_.load(); });
    }
    if (response.reset) {
        // Linger on with a zero timeout makes closesocket send a reset. The other branch sends an
        // orderly end with shutdown.
        linger abortive{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof(abortive));
    } else {
        shutdown(client, SD_SEND);
    }
    closesocket(client);
    std::lock_guard<std::mutex> hold(lock_);
    // Lowered under the lock and notified so WaitUntilIdle can see the count reach zero.
    --active_;
    changed_.notify_all();
}

unsigned short UnusedLoopbackPort() {
    WSADATA data;
    // Returns 0 when Winsock or the socket fails.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    unsigned short port = 0;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s != INVALID_SOCKET) {
        sockaddr_in address = Loopback(0);
        int size = sizeof(address);
        // Port 0 makes the system choose a free port. The socket is closed afterwards, so nothing
        // holds that port once this returns.
        if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        closesocket(s);
    }
    WSACleanup();
    return port;
}
