// LoopbackHttpServer: a small HTTP/1.1 server on 127.0.0.1 for tests. It records each
// request and answers with a preset reply, or, when silent, accepts and never answers.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ovra::Testing {

class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string target; // path and query as sent
        std::string body;
        std::string headers;
    };

    // Listens on an ephemeral port of the loopback address; port() is 0 when it cannot.
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string address(const std::string& path) const;

    void setReply(int status, const std::string& body);
    // Accept connections, read the request and never answer.
    void setSilent(bool silent);

    std::vector<Request> requests() const;

private:
    void serve();
    void handle(int client);

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    int m_status = 200;
    std::string m_body;
    bool m_silent = false;
    std::vector<Request> m_requests;
    std::vector<int> m_heldClients;
};

} // namespace Ovra::Testing
