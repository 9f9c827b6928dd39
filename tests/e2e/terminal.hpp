// A pseudo-terminal for the end-to-end tests: the program gets its slave as
// controlling terminal (and, if the test wants, as standard input), while the
// test types on the master and reads the slave's mode. What the terminal
// shows is read all the time, so that the program never blocks on a full
// screen.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "harness.hpp"

namespace velmor::e2e {

class Terminal {
public:
    enum class Suspend { key, undefined };

    // With Suspend::undefined, Ctrl+Z reaches the program as the byte 0x1A
    // instead of stopping it.
    explicit Terminal(Suspend suspend = Suspend::key);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int slave() const { return slave_; }
    struct termios mode() const;
    // Line input is off: the program (or Wine's console) has taken the
    // terminal for single keys.
    bool canonical() const { return (mode().c_lflag & ICANON) != 0; }
    void type(const std::string& keys) const;
    std::string screen();
    // Whatever input the program left unread, taken with the terminal
    // briefly made non-canonical.
    std::string unread_input() const;

private:
    void read_screen();

    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string screen_;
    std::thread reader_;
};

bool same_mode(const struct termios& a, const struct termios& b);

// The process has not ended yet (it is not reaped by this check).
bool running(const Process& process);

}  // namespace velmor::e2e
