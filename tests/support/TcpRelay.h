#pragma once
// A TCP relay on loopback between the code under test and a server, which loses one answer of the
// server on purpose: before each chunk of the server's answer goes on to the client, the relay asks
// the armed condition, and when it holds, the chunk is dropped and the client's connection closed
// (the link died after the server had done its work, before the client heard of it). Once cut,
// the relay passes everything again, so that the client's next connection works.
//
// Each connection is relayed by a thread of its own; the destructor closes every socket and joins
// the threads. POSIX sockets only.
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kvor::testing {

class TcpRelay {
public:
    explicit TcpRelay(int targetPort) : m_target(targetPort) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        socklen_t size = sizeof a;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            throw std::runtime_error("the relay cannot listen");
        m_port = ntohs(a.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~TcpRelay() {
        m_stop = true;
        m_acceptor.join();
        ::close(m_listener);
        for (std::thread& t : m_relays)
            t.join();
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return m_port; }

    // Called from the relay's threads, one at a time, before each chunk the server sends.
    void cutWhen(std::function<bool()> condition) {
        std::lock_guard lock(m_mutex);
        m_condition = std::move(condition);
    }
    bool cut() const { return m_cut; }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    void acceptLoop() {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0) continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in a = loopback(m_target);
            if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
                ::close(client);
                if (server >= 0) ::close(server);
                continue;
            }
            m_relays.emplace_back([this, client, server] { relay(client, server); });
        }
    }

    // Whether this chunk of the server's answer is the one to lose.
    bool loseThisAnswer() {
        std::lock_guard lock(m_mutex);
        if (!m_condition || !m_condition()) return false;
        m_condition = nullptr;
        m_cut = true;
        return true;
    }

    void relay(int client, int server) {
        char buffer[16384];
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!m_stop) {
            if (::poll(p, 2, 50) <= 0) continue;
            if (p[0].revents) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0 || ::send(server, buffer, size_t(n), MSG_NOSIGNAL) != n) break;
            }
            if (p[1].revents) {
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                if (n <= 0 || loseThisAnswer() || ::send(client, buffer, size_t(n), MSG_NOSIGNAL) != n) break;
            }
        }
        ::close(client);
        ::close(server);
    }

    int m_target;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cut{false};
    std::mutex m_mutex;
    std::function<bool()> m_condition;
    std::thread m_acceptor;
    std::list<std::thread> m_relays; // touched by the acceptor only, until it is joined
};

} // namespace kvor::testing
