// Starts a program as services, scheduled tasks and CI runners do: with
// CREATE_NO_WINDOW, so that it has a console nobody can type at, and with
// standard input from a file. Standard output and error are this launcher's
// own. Exits with the program's exit status; a program that has not ended
// within the time limit is ended (status 124), since a process of its own
// console outlives whatever stops this launcher.
//
// With --nowait-pipes, standard input and output are pipes whose ends on
// the program's side are in PIPE_NOWAIT mode, as MSYS2, Git Bash and Cygwin
// hand them to native programs: the input file's first line is written at
// once and the rest after PAUSE-MS, so that the program meets an empty pipe;
// the output is read only PAUSE-MS after the input is closed, through a
// small pipe buffer (4,096 bytes, or BYTES with --pipe-buffer), so that the
// program meets a full pipe. This launcher's end of the output pipe is in
// PIPE_NOWAIT mode too, as Cygwin's is, so that no read waits on the pipe
// to take a write that its buffer cannot. What the program wrote is copied
// to this launcher's standard output.
//
// With --hidden-station, the program is started as a service's or a
// scheduled task's console program is: on a window station of its own that
// is not shown to anyone (not WinSta0), without CREATE_NO_WINDOW, in this
// launcher's console. Its console window then is a real window, but nobody
// can see it or type at it.
//
// With --cygwin-station or --cygwin-message, the program gets a console as
// Cygwin (and so Git Bash in mintty, MSYS2) gives one to a native program
// when it has none to give: this launcher leaves its own console, makes a
// window station of its own (not shown), allocates a console there and goes
// back to WinSta0, or, with --cygwin-message, allocates a console on WinSta0
// and parents its window to HWND_MESSAGE. The program inherits that console:
// it has a window handle that IsWindow takes, on a visible station, but
// nobody can see the window or type at it.
//
// Usage: velmor_no_window_launcher [--nowait-pipes PAUSE-MS [--pipe-buffer BYTES]] [--hidden-station |
//        --cygwin-station | --cygwin-message] INPUT-FILE TIME-LIMIT-MS COMMAND-LINE
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

HANDLE inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

int fail(const char* what) {
    std::fprintf(stderr, "launcher: %s (error %lu)\n", what, GetLastError());
    return 125;
}

bool write_all(HANDLE handle, const char* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, data, size, &written, nullptr)) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// The whole input file.
std::string contents(HANDLE file) {
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) {
        bytes.append(block, got);
    }
    return bytes;
}

struct Feed {
    HANDLE pipe;
    std::string input;
    DWORD pause_ms;
};

// The first line at once, the rest after the pause, then the end of input.
DWORD WINAPI feed(void* argument) {
    const auto* f = static_cast<const Feed*>(argument);
    const std::size_t first = std::min(f->input.find('\n') + 1, f->input.size());
    write_all(f->pipe, f->input.data(), static_cast<DWORD>(first));
    Sleep(f->pause_ms);
    write_all(f->pipe, f->input.data() + first, static_cast<DWORD>(f->input.size() - first));
    CloseHandle(f->pipe);
    return 0;
}

// A console made as Cygwin makes the one it hides: on a window station of
// its own, or with its window parented to HWND_MESSAGE.
enum class Hiding { station, message };

bool make_hidden_console(Hiding hiding) {
    FreeConsole();
    if (hiding == Hiding::station) {
        const HWINSTA own = GetProcessWindowStation();
        const HWINSTA hidden = CreateWindowStationW(nullptr, 0, WINSTA_ALL_ACCESS, nullptr);
        if (hidden == nullptr || !SetProcessWindowStation(hidden)) {
            return false;
        }
        const bool made = AllocConsole() != FALSE;
        SetProcessWindowStation(own);
        return made;
    }
    if (!AllocConsole()) {
        return false;
    }
    // A console without a window (Wine's, where no display is) has nothing
    // to hide.
    const HWND window = GetConsoleWindow();
    return window == nullptr || SetParent(window, HWND_MESSAGE) != nullptr;
}

bool make_nowait(HANDLE pipe) {
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    return SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) != FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    bool nowait = false;
    bool hidden_station = false;
    std::optional<Hiding> cygwin;
    DWORD pause_ms = 0;
    DWORD pipe_buffer = 4096;
    const char* const name = argv[0];
    for (;;) {
        if (argc >= 3 && std::strcmp(argv[1], "--nowait-pipes") == 0) {
            nowait = true;
            pause_ms = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
            argv += 2;
            argc -= 2;
        } else if (argc >= 3 && std::strcmp(argv[1], "--pipe-buffer") == 0) {
            pipe_buffer = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
            argv += 2;
            argc -= 2;
        } else if (argc >= 2 && std::strcmp(argv[1], "--hidden-station") == 0) {
            hidden_station = true;
            argv += 1;
            argc -= 1;
        } else if (argc >= 2 && std::strcmp(argv[1], "--cygwin-station") == 0) {
            cygwin = Hiding::station;
            argv += 1;
            argc -= 1;
        } else if (argc >= 2 && std::strcmp(argv[1], "--cygwin-message") == 0) {
            cygwin = Hiding::message;
            argv += 1;
            argc -= 1;
        } else {
            break;
        }
    }
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: %s [--nowait-pipes PAUSE-MS [--pipe-buffer BYTES]]\n"
                     "       [--hidden-station | --cygwin-station | --cygwin-message] INPUT-FILE TIME-LIMIT-MS "
                     "COMMAND-LINE\n",
                     name);
        return 125;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE input = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        return fail("cannot open the input file");
    }
    const auto limit = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    std::string command = argv[3];

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
    Feed fed{};
    HANDLE output_read = nullptr;
    if (nowait) {
        HANDLE input_read = nullptr;
        HANDLE output_write = nullptr;
        fed.input = contents(input);
        fed.pause_ms = pause_ms;
        if (!CreatePipe(&input_read, &fed.pipe, nullptr, 0) ||
            !CreatePipe(&output_read, &output_write, nullptr, pipe_buffer)) {
            return fail("cannot make the pipes");
        }
        if (!make_nowait(input_read) || !make_nowait(output_write) || !make_nowait(output_read)) {
            return fail("cannot put the pipes in PIPE_NOWAIT mode");
        }
        CloseHandle(input);
        startup.hStdInput = inheritable(input_read);
        CloseHandle(startup.hStdOutput);
        startup.hStdOutput = inheritable(output_write);
        CloseHandle(input_read);
        CloseHandle(output_write);
    }
    std::string desktop = "velmor-hidden\\Default";
    DWORD creation = CREATE_NO_WINDOW;
    if (hidden_station) {
        // A window station made here is not visible: only WinSta0 is.
        const HWINSTA station = CreateWindowStationA("velmor-hidden", 0, WINSTA_ALL_ACCESS, nullptr);
        const HWINSTA own = GetProcessWindowStation();
        if (station == nullptr || !SetProcessWindowStation(station)) {
            return fail("cannot make a window station");
        }
        const HDESK made = CreateDesktopA("Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        SetProcessWindowStation(own);
        if (made == nullptr) {
            return fail("cannot make a desktop");
        }
        startup.lpDesktop = desktop.data();
        creation = 0;
    }
    if (cygwin) {
        // The program's standard handles are taken already; its console is
        // the one made here.
        if (!make_hidden_console(*cygwin)) {
            return fail("cannot make the hidden console");
        }
        creation = 0;
    }
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, creation, nullptr, nullptr, &startup,
                        &started)) {
        return fail("cannot start the program");
    }
    CloseHandle(started.hThread);
    if (nowait) {
        // Only the program holds its ends now, so that the pipes end when it does.
        CloseHandle(startup.hStdInput);
        CloseHandle(startup.hStdOutput);
        const HANDLE feeder = CreateThread(nullptr, 0, feed, &fed, 0, nullptr);
        if (feeder == nullptr) {
            return fail("cannot start the feeding thread");
        }
        WaitForSingleObject(feeder, limit);
        Sleep(pause_ms);
        char block[4096];
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        // Until the program's end is closed; an empty pipe is tried again,
        // within the time limit.
        const ULONGLONG give_up = GetTickCount64() + limit;
        while (GetTickCount64() < give_up) {
            DWORD got = 0;
            if (ReadFile(output_read, block, sizeof block, &got, nullptr) && got > 0) {
                write_all(out, block, got);
            } else if (GetLastError() == ERROR_NO_DATA) {
                Sleep(1);
            } else {
                break;
            }
        }
    }
    if (WaitForSingleObject(started.hProcess, limit) != WAIT_OBJECT_0) {
        TerminateProcess(started.hProcess, 124);
        std::fprintf(stderr, "launcher: the program did not end by itself\n");
        return 124;
    }
    DWORD status = 0;
    GetExitCodeProcess(started.hProcess, &status);
    return static_cast<int>(status);
}
