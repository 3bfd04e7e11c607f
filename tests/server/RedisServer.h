#pragma once
// A redis-server of the test's own on a free loopback port, with no
// persistence and its folder in a temporary directory; stopped with the test.
#include "engine/testing/TempDir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace zk::server::testing {

class RedisServer {
public:
    RedisServer() { start(); }
    ~RedisServer() { stop(); }
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    // Starts it (again, on the same port when it ran before); true once it answers.
    bool start() {
        if (_pid > 0) return true;
        if (_port == 0) _port = freePort();
        std::string port = std::to_string(_port);
        std::string dir = _dir.path();
        _pid = fork();
        if (_pid == 0) {
            // Its start-up notes go to a file in its folder, not into the test's output.
            std::string log = dir + "/redis.log";
            if (FILE* f = std::freopen(log.c_str(), "a", stdout)) dup2(fileno(f), 2);
            execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
                   "--appendonly", "no", "--dir", dir.c_str(), "--loglevel", "warning", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            if (command("PING") == "+PONG") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void stop() {
        if (_pid <= 0) return;
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = 0;
    }

    int port() const { return _port; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(_port); }
    bool running() const { return _pid > 0; }

    // One inline command; the first line of the reply ("" when nothing answers).
    std::string command(const std::string& line) const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return {};
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(_port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string reply;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            std::string out = line + "\r\n";
            if (write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size())) {
                char c;
                while (read(fd, &c, 1) == 1 && c != '\n') reply.push_back(c);
            }
        }
        close(fd);
        if (!reply.empty() && reply.back() == '\r') reply.pop_back();
        return reply;
    }

private:
    static int freePort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        close(fd);
        return ntohs(addr.sin_port);
    }

    engine::TempDir _dir{"zk-redis"};
    int _port = 0;
    pid_t _pid = 0;
};

}  // namespace zk::server::testing
