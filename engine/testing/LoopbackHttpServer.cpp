// LoopbackHttpServer on POSIX sockets: one thread, one request per connection.
#include "testing/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string.h>
#include <strings.h>

namespace Ovra::Testing {

// Answers HTTP requests on a loopback port with a reply the test sets, and records what clients
// sent. The constructor opens the listener and starts a thread in serve(), which passes
// connections one after another to handle(). m_lock guards the reply, the silent flag and the
// request log shared with the test's thread. The destructor wakes the thread through a pipe, joins
// it and only then closes the descriptors.
LoopbackHttpServer::LoopbackHttpServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || ::pipe(m_wake) != 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname() below finds out which.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // Started last, once listener, pipe and port are ready; a failed setup returns earlier and
    // leaves no thread to join.
    m_thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    if (m_wake[1] >= 0) {
        // Nobody reads this byte, so the pipe stays readable: it ends a wait in handle() and then
        // the next one in serve().
        const char byte = 0;
        (void)!::write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    // The thread has ended, so the list needs no lock here.
    for (int client : m_heldClients)
        ::close(client);
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

std::string LoopbackHttpServer::address(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackHttpServer::setReply(int status, const std::string& body)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_status = status;
    m_body = body;
}

void LoopbackHttpServer::setSilent(bool silent)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_silent = silent;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void LoopbackHttpServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            return;
        // Checked before the listener, so stopping wins over a waiting connection.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                handle(client);
        }
    }
}

void LoopbackHttpServer::handle(int client)
{
    // Reads until the headers and the announced body are in, or the peer or the wake pipe ends it.
    std::string data;
    std::size_t headerEnd = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and a body of 20, it waits for
        // 124 bytes.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + wanted)
            break;
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents) {
            ::close(client);
            return;
        }
        char buffer[4096];
        const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        // The peer closed or failed before the request was complete, so nothing is recorded.
        if (got <= 0) {
            ::close(client);
            return;
        }
        data.append(buffer, static_cast<std::size_t>(got));
        // Searches all the data so far, so an end split between two reads is still found; the
        // headers are parsed just once.
        if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            const std::string headers = data.substr(0, headerEnd);
            // Starting at the first line break skips the request line. A header begins at + 2, and
            // the 15 characters of the name put its value at + 17.
            for (std::size_t at = headers.find("\r\n"); at != std::string::npos;
                 at = headers.find("\r\n", at + 2))
                if (strncasecmp(headers.c_str() + at + 2, "Content-Length:", 15) == 0)
                    wanted = std::strtoul(headers.c_str() + at + 17, nullptr, 10);
            // Such a client may hold its body back until it sees this interim reply.
            if (wanted > 0 && strcasestr(headers.c_str(), "Expect: 100-continue") != nullptr) {
                const char proceed[] = "HTTP/1.1 100 Continue\r\n\r\n";
                (void)!::send(client, proceed, sizeof(proceed) - 1, MSG_NOSIGNAL);
            }
        }
    }
    Request request;
    const std::string head = data.substr(0, headerEnd);
    // "GET /a HTTP/1.1" splits into the method "GET" and the target "/a".
    const std::size_t firstSpace = head.find(' ');
    const std::size_t secondSpace = head.find(' ', firstSpace + 1);
    request.method = head.substr(0, firstSpace);
    request.target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    request.headers = head;
    request.body = data.substr(headerEnd + 4, wanted);

    std::lock_guard<std::mutex> guard(m_lock);
    // Recorded before the reply is sent, so a client that has its answer finds its request in
    // requests().
    m_requests.push_back(request);
    if (m_silent) {
        // Kept open, so the client waits for an answer instead of seeing the connection close; the
        // destructor closes it.
        m_heldClients.push_back(client);
        return;
    }
    const std::string reply = "HTTP/1.1 " + std::to_string(m_status) +
                              " Status\r\nContent-Length: " + std::to_string(m_body.size()) +
                              "\r\nConnection: close\r\n\r\n" + m_body;
    std::size_t sent = 0;
    while (sent < reply.size()) {
        // send() may take only part, hence the loop. MSG_NOSIGNAL makes a vanished peer an error
        // here instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(client);
}

} // namespace Ovra::Testing
